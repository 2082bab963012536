#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/EnumList.h"

// A hidden situation placed in a scene. The game core completes situations and reads their
// monologues through it; the rest is still to be built.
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

    SituationNames situationName = SituationNames::None;
    bool completed = false;
    int monologueReads = 0;

    // Records the situation as completed.
    void Completed();
    void ReadMonologue(bool fromAction) {
        (void)fromAction;
        ++monologueReads;
    }
};
