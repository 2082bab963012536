#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/EnumList.h"
#include "puzzles/GameItem.h"
#include "story/SituationScript.h"

#include <memory>
#include <string>
#include <vector>

namespace kami {
class Image;
struct Sprite;
} // namespace kami

// One story of the story card: its names, one picture per chapter, the situations that mark its
// chapters complete, and what a reset of the story forgets.
class StoryScript final : public kami::Component {
public:
    KAMI_ENUM(StoryName, None = 0, Dudodoruzo = 1);

    std::string storyNameE, storyNameC, storyNameJP;
    std::vector<std::string> storyName;
    // One picture per chapter, indexed by chapter number; entry 0 is not a chapter.
    std::vector<std::shared_ptr<kami::Sprite>> contentSprite;
    std::vector<SituationScript::SituationNames> chapterCompletion;
    std::vector<SituationScript::SituationNames> situationsInStory;
    std::vector<GameItem::GameItemNames> itemsInStory;
    std::vector<kami::Ref<kami::Node>> contentGOs;
    kami::Ref<kami::Image> storyCardContentImg;

    // The number of the last chapter (the pictures less the cover).
    [[nodiscard]] int LastChapter() const { return static_cast<int>(contentSprite.size()) - 1; }
    [[nodiscard]] std::string GetName() const;
    void Setup();
    void ShowContents(int selectedInt);
    [[nodiscard]] bool isChapterComplete(int chapterNum) const;
    [[nodiscard]] bool isStoryComplete() const;
    void ResetAllChapters();

    void Awake() override;

private:
    void FillNames();
};
