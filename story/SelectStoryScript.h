#pragma once

#include "platform/engine/Component.h"
#include "story/StoryScript.h"

#include <memory>
#include <string>
#include <vector>

class NewGameManager;
namespace kami {
class Animator;
class Button;
class Image;
class Text;
struct AudioClipAsset;
} // namespace kami

// The story card: leafs through a story's chapters, shows which are complete, enters the chosen
// chapter, and resets the story. Steps that wait for an animation are flags carried out by the
// per-frame step once the animation has reached their point.
class SelectStoryScript final : public kami::Component {
public:
    kami::Ref<NewGameManager> gameManager;
    kami::Ref<kami::Animator> mainMenuAnim;
    kami::Ref<kami::Animator> selectStoryAnim;
    StoryScript::StoryName selectStory = StoryScript::StoryName::Dudodoruzo;
    int selectChapter = 0;
    static inline kami::Ref<StoryScript> currentStory;
    kami::Ref<kami::Text> chapterTxt, storyNameTxt;
    kami::Ref<kami::Button> btnLeft, btnRight;
    kami::Ref<kami::Image> completedChapter, compltedStory;
    std::string chapterEn = "Chapter ", chapterEn2, chapterCn = "第 ", chapterCn2 = " 章", chapterJP1 = "第 ",
                chapterJP2 = " 話";
    std::vector<std::string> chapterStr, chapterStr2;
    std::vector<kami::Ref<StoryScript>> stories;
    bool clickedKamishibai = false, exitKamishibai = false, initiateStory = false, setContent = false;
    // The story has been started from the board: it is put away once the chapter is set up behind the
    // closed curtain, so that nothing of it can be pressed under the chapter.
    bool putAwayWhenEntered = false;
    std::shared_ptr<kami::AudioClipAsset> pageTurnSFX;
    bool noSuchStory = false;
    int checkStoryInt = 0;

    void GoToStorySelect(int dir);
    void SwitchChapter(int dir);
    void SwitchStory(bool reset);
    void StartStory();
    void ResetStory();
    void ReturnToStorySelect();
    void Nudge();
    void SetContents();
    // The story shown (entry selectStory of `stories`), if there is one.
    [[nodiscard]] StoryScript* ShownStory() const;
    [[nodiscard]] std::string ChapterTitle(int chapter) const;

    void Start() override;
    void LateUpdate() override;

private:
    void ShowCompletion();
    void SetButtons(bool left, bool right);
    [[nodiscard]] int LastChapter() const;
    // The state the card (or the menu) is expected in before a waiting step may fire.
    std::string cardStateAwaited;
};
