#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/EnumList.h"
#include "puzzles/GameItem.h"
#include "story/NewNotify.h"

#include <vector>

class DialogueScript;
class NewDialogueManager;

// A hidden situation placed in a scene: the objects it switches on when it becomes available, a
// private monologue read one whole line per tap, the gate in that monologue where it waits for
// its puzzle, and the item it awards when completed. Only the completed names persist.
class SituationScript final : public kami::Component {
public:
    KAMI_ENUM(SituationNames, None = 0, FindShaeOnTitle = 1, EnteredKamishibai = 2, GetFlashlightWinDemon = 3,
              FindYuOnLoadingScreen = 4, ToiletPaperForIcecream = 5, GetToiletPaperFromSign = 6,
              GetBatteryIcecream = 7, WaterBottleFromDollARank = 8, MeasuringTapeHitDemonMessWithDoll = 9,
              BoxOfMaskHiddenWithShaeInKamishibai = 10, GetGlassesFromDabBattleSRank = 11,
              GetHandFromRice = 12, GetJossstickOnKamishibai = 13, GetRiceFromStory = 14,
              PlaceJossstickOnRice = 15, GetClockAboveWashingMachine = 16, Q01Done = 17, Q02Done = 18,
              Q03_A_Done = 19, Q03Done = 20, Q04_A_Done = 21, Q04Done = 22);
    KAMI_ENUM(SituationCondition, None = 0, HitCounts = 1, SolvePuzzle = 2, GetItem = 3);

    // ---- designer fields, in the order the designer sees them
    kami::Ref<NewDialogueManager> privateDM;
    std::vector<kami::Ref<DialogueScript>> dScripts;
    SituationCondition condition = SituationCondition::None;
    SituationNames requireThisSituation = SituationNames::None;
    bool justEnable = false;
    kami::Ref<DialogueScript> initiateAction;
    std::vector<kami::Ref<kami::Node>> goToEnableOnInit;
    NewNotify::HintType hasHint = NewNotify::HintType::None;
    NewNotify::HintType obviousHint = NewNotify::HintType::None;
    GameItem::GameItemNames itemObtained = GameItem::GameItemNames::None;
    bool enableObjectsWhenEnabled = false;
    bool solveWhenEnabled = false;
    kami::Ref<GameItem> gItemReward;
    SituationNames situationName = SituationNames::None;
    std::vector<kami::Ref<kami::Node>> goToDisableAtEnd;
    bool solved = false;
    kami::Ref<SituationScript> switchBetweenThisScript;
    bool doNotEnableThis = false;
    // ---- runtime fields
    bool initiated = false;
    int dialogueClicks = 0;
    bool readDialogueOnTap = false;
    bool disableMainMenuTitle = true;
    bool cutOff = false;
    // Set by a tap that ended the reading, until the next press.
    bool tapEndedReading = false;
    // The frame a tap last read a line of a monologue (or ended it): that press belongs to it.
    static inline int tapReadFrame = -1;

    // Whether this frame's press belongs to a situation rather than to a dialogue that reads on
    // with screen taps: it read (or ended) a monologue's line, a monologue is being read, or it
    // went down on one of the shown objects of a situation that is not completed.
    [[nodiscard]] static bool TakesPress();
    // Whether a situation's monologue is being read now.
    [[nodiscard]] static bool AnyReading();

    void EnableSituation();
    // Takes an available situation back: its objects go and it is no longer available.
    void PutAway();
    // Starts or resumes the monologue; `puzzleSolved` resumes it at its gate.
    void ReadMonologue(bool puzzleSolved);
    void Completed();
    [[nodiscard]] bool CheckRequirements() const;
    // True when `name` is in the player's completed situations.
    [[nodiscard]] static bool IsCompleted(SituationNames name);

    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

private:
    // One step of reading; returns false when the step ended the reading (at the gate, at a
    // cut-off mark, or at the end).
    bool ReadDialogueOnTap(bool puzzleSolved);
    void SetObjects(bool on) const;
    void EndReading();
    // Ends the reading after the last line and completes the situation.
    void Finish();
    // Whether `node` lies inside one of the situation's objects that is shown now.
    [[nodiscard]] bool HoldsShown(const kami::Node* node) const;
    // The situations whose components are enabled, for TakesPress.
    static inline std::vector<kami::Ref<SituationScript>> live;
};
