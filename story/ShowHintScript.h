#pragma once

#include "platform/engine/Component.h"
#include "puzzles/GameItem.h"
#include "story/NewNotify.h"
#include "story/SituationScript.h"

#include <vector>

class DialogueScript;
class NewDialogueManager;

// A tappable object that shows a few lines of thoughts in a thought bubble, one per tap, and may
// mark a mission and queue a hint at the end.
class ShowHintScript final : public kami::Component {
public:
    kami::Ref<NewDialogueManager> linkeddialogueManager;
    std::vector<kami::Ref<DialogueScript>> monologues;
    int clickCount = 0;
    static inline bool startReading = false;
    bool disablesMenuTitle = true;
    kami::Ref<kami::Node> rT;
    SituationScript::SituationNames situationName = SituationScript::SituationNames::None;
    SituationScript::SituationNames condition = SituationScript::SituationNames::None;
    NewNotify::HintType hintType = NewNotify::HintType::None;
    NewNotify::HintType obviousHint = NewNotify::HintType::None;
    GameItem::GameItemNames itemObtained = GameItem::GameItemNames::None;
    kami::Ref<SituationScript> scnScript;
    // False for a moment after a monologue ends, so that the tap that closed it cannot open one.
    static inline bool canShowHint = true;
    static inline kami::Ref<ShowHintScript> currentScript;

    void ReadMonologue();
    void NextMonologue();

    void Awake() override { canShowHint = true; }
    void Update() override;
    // Switched off while it is being read (its chapter left through a question of the box), it
    // lets go of the reading, or no thought nor situation would take a tap again.
    void OnDisable() override;

private:
    void ShowLine();
    void EndMonologue();
};

// On enable, when the end-scene mission it names is assigned and its chapter is done, makes that
// mission's group due and queues its hint; once.
class EndScnShortcut final : public kami::Component {
public:
    SituationScript::SituationNames missionName = SituationScript::SituationNames::None;
    SituationScript::SituationNames chapterRequirement = SituationScript::SituationNames::None;
    NewNotify::HintType hintType = NewNotify::HintType::None;
    bool enabledOnce = false;

    void OnEnable() override;
};

// Names a hint for the designer; it does nothing by itself.
class TipManager final : public kami::Component {
public:
    NewNotify::HintType hintType = NewNotify::HintType::None;
};
