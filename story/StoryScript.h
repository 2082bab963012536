#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/EnumList.h"

#include "startup/LanguageSetting.h"

#include <memory>
#include <string>
#include <vector>

namespace kami {
struct Sprite;
}

// One story with its chapter pictures. The game core counts its chapters; the rest is still to
// be built.
class StoryScript final : public kami::Component {
public:
    KAMI_ENUM(StoryName, None = 0, Dudodoruzo = 1);
    // One picture per chapter, indexed by chapter number; entry 0 is not a chapter.
    std::vector<std::shared_ptr<kami::Sprite>> contentSprite;
    std::string storyNameE, storyNameC, storyNameJP;

    // The story's name in the current language.
    [[nodiscard]] std::string GetName() const {
        switch (LanguageSetting::languageInt) {
        case 1:
            return storyNameC;
        case 2:
            return storyNameJP;
        default:
            return storyNameE;
        }
    }
    // Forgetting the story's chapters is the story selection's; nothing to forget yet.
    void ResetAllChapters() {}
};
