#pragma once

#include "platform/engine/Component.h"

#include <vector>

class StoryScript;
namespace kami {
class Animator;
}

// The story and chapter selection. The game core reads the chapter shown and the stories, and
// hides the story card; the rest is still to be built.
class SelectStoryScript final : public kami::Component {
public:
    kami::Ref<kami::Animator> selectStoryAnim;
    int selectChapter = 0;
    std::vector<kami::Ref<StoryScript>> stories;
    // The story on the story card.
    static inline kami::Ref<StoryScript> currentStory;
};
