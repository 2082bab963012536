/*
 * Gives story tests a running screen and short calls to drive and inspect it. Construction happens
 * in a fixed order: story-wide statics are reset, the screen is loaded, then two frames run before
 * a test body begins. From there a test acts through button presses, taps or direct edits of the
 * save data and the bag, and reads the outcome back from nodes looked up by path. The paths are
 * written out here, so a node renamed or moved in the screen has to be changed here too.
 */
#pragma once

#include "core/RandomScnManager.h"
#include "minigames/AdAttackScript.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "puzzles/ArchiveScript.h"
#include "puzzles/GameItem.h"
#include "story/HintManager.h"
#include "story/NewMainMenuScript.h"
#include "story/NewNotify.h"
#include "story/SelectStoryScript.h"
#include "story/ShowHintScript.h"
#include "story/SituationManager.h"
#include "story/SituationScript.h"
#include "story/StoryScript.h"
#include "tests/core/GameFixture.h"

#include <algorithm>
#include <string>

// The statics of the box, the situations and the hints back at their initial values; a base of
// the fixture so that they are reset before its screen starts.
struct StoryStatics {
    StoryStatics() {
        HintManager::hintToMM = false;
        HintManager::hintsEnabled = true;
        HintManager::hintType = HintManager::obviousHint = NewNotify::HintType::None;
        ShowHintScript::startReading = false;
        ShowHintScript::canShowHint = true;
        // Statics outlive a single test, so a pointer left by an earlier one could refer to a
        // script of a screen that is gone.
        ShowHintScript::currentScript = nullptr;
        SituationManager::setPreview = false;
        RandomScnManager::missionAssigned = SituationScript::SituationNames::None;
        RandomScnManager::missionCount = 1;
        AdAttackScript::reset = false;
        SelectStoryScript::currentStory = nullptr;
    }
};

// The story fixture screen (tests/fixtures/core/screens/Story.yaml), started and settled.
class StoryFixture : private StoryStatics, public GameFixture {
public:
    using Names = SituationScript::SituationNames;
    using Hint = NewNotify::HintType;
    using Source = NewNotify::Source;

    StoryFixture() : GameFixture("Story") { Frames(2); }

    // The lookup runs afresh on each call and its result is dereferenced unchecked, so the path
    // must exist in the screen; the accessors below work the same way.
    NewNotify& box() { return *Get<NewNotify>("/Canvas/Notify"); }
    HintManager& hints() { return *Get<HintManager>("/Canvas/Hints"); }
    SituationScript& sit() { return *Get<SituationScript>("/Canvas/Stage/Sit"); }
    ShowHintScript& thought() { return *Get<ShowHintScript>("/Canvas/Stage/Thought"); }
    NewDialogueManager& monologue() { return *Get<NewDialogueManager>("/Canvas/Monologue"); }
    // The name is appended to the path of the situation node: line("A") looks up
    // "/Canvas/Stage/Sit/A".
    DialogueScript& line(const std::string& name) {
        return *Get<DialogueScript>("/Canvas/Stage/Sit/" + name);
    }
    [[nodiscard]] std::string BubbleText() { return Get<kami::Text>("/Canvas/Monologue/Bubble/Text")->text; }
    [[nodiscard]] bool BubbleShown() { return Find("/Canvas/Monologue/Bubble")->ActiveSelf(); }

    [[nodiscard]] bool Shown() { return box().IsShown(); }
    [[nodiscard]] std::string Message() { return Get<kami::Text>("/Canvas/Notify/Box/Text")->text; }
    [[nodiscard]] std::string YesLabel() { return Get<kami::Text>("/Canvas/Notify/Box/Yes/Label")->text; }
    [[nodiscard]] std::string NoLabel() { return Get<kami::Text>("/Canvas/Notify/Box/No/Label")->text; }
    [[nodiscard]] bool YesShown() { return Find("/Canvas/Notify/Box/Yes")->ActiveSelf(); }
    [[nodiscard]] bool HintButtonShown() { return Find("/Canvas/Hints/HintBtn")->ActiveSelf(); }
    // Presses the button component directly instead of feeding pointer input as Tap does, and runs
    // no frame itself.
    void Yes() { Get<kami::Button>("/Canvas/Notify/Box/Yes")->Press(); }
    void No() { Get<kami::Button>("/Canvas/Notify/Box/No")->Press(); }

    // A press and release somewhere with no button, one frame each.
    void Tap() {
        kami::Input::FeedPointerDown({5, 5});
        // A frame between down and up lets the press be processed before the release arrives.
        Frames(1);
        kami::Input::FeedPointerUp({5, 5});
        Frames(1);
    }

    void Complete(Names name) {
        // Held by reference so that the entry lands in the save data and not in a copy.
        PlayerData& data = SaveLoadManager::LatestData();
        // The list may not exist yet, and it has to before anything is pushed into it.
        if (!data.completedSituations) data.completedSituations.emplace();
        // Appends without looking for duplicates, so completing the same situation twice stores it
        // twice.
        data.completedSituations->push_back(static_cast<std::int32_t>(name));
    }
    [[nodiscard]] static bool IsCompleted(Names name) { return SituationScript::IsCompleted(name); }

    // Fills the four bag pockets with new items.
    void FillBag() {
        for (int i = 1; i <= 4; ++i) {
            // Names run from Filler1 to Filler4, which keeps the new nodes distinct under their
            // shared parent.
            kami::Node* n = Find("/Canvas/Archive")->CreateChild("Filler" + std::to_string(i));
            gm().AddToInventory(n->AddComponent<GameItem>(), true);
        }
    }
    // Hands back the pointer as found, without dereferencing it as the reference accessors do.
    GameItem* Icecream() { return Get<GameItem>("/Canvas/Stage/Icecream"); }
};
