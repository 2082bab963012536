#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/EnumList.h"
#include "platform/engine/Node.h"

namespace kami {
class Animator;
}

// The main menu. The game core reads whether it animates and whether the title was passed,
// disables its buttons and sets its animation; the rest is still to be built.
class NewMainMenuScript final : public kami::Component {
public:
    KAMI_ENUM(AnimName, None = 0, ShowTitle = 1, Static = 2, Show = 3, ToShowStory = 4, ShowStoryStill = 5,
              RollUp = 6, RollDown = 7, ShowSettings = 8, HideSettings = 9, ToShowStoryReverse = 10,
              ShowCredits = 11, EnterStory = 12);

    kami::Ref<kami::Animator> anim;
    // The title; hidden while a monologue is read over the menu.
    kami::Ref<kami::Node> mainTitleGO;
    bool startClicked = false;
    bool buttonsDisabled = false;
    AnimName currentAnim = AnimName::None;

    // True while the menu's animation has not played through.
    [[nodiscard]] bool isAnimating() const;
    void DisableAllButtons() { buttonsDisabled = true; }
    // The buttons unusable (all of them: there is none to keep yet), the title shown exactly
    // when `removeMainTitle` is false.
    void DisableAllButtons(kami::Component* dontDisableThis, bool removeMainTitle) {
        (void)dontDisableThis;
        buttonsDisabled = true;
        if (mainTitleGO) mainTitleGO->SetActive(!removeMainTitle);
    }
    // True when the menu's buttons are usable.
    [[nodiscard]] bool CheckMenuButtons() const { return !buttonsDisabled; }
    // Plays the state named after `name` from `normalizedTime`.
    void SetAnim(AnimName name, float normalizedTime = 0);
};
