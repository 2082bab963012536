#include "core/NewGameManager.h"
#include "platform/engine/TypeRegistry.h"
#include "story/SituationManager.h"
#include "story/SituationScript.h"

void SituationScript::Completed() {
    completed = true;
    if (NewGameManager::instance) NewGameManager::instance->RewardSituaiton(situationName);
}

KAMI_REGISTER_TYPES {
    kami::RegisterEnum<SituationScript::SituationNames>("SituationScript.SituationNames",
                                                        {{"None", 0},
                                                         {"FindShaeOnTitle", 1},
                                                         {"EnteredKamishibai", 2},
                                                         {"GetFlashlightWinDemon", 3},
                                                         {"FindYuOnLoadingScreen", 4},
                                                         {"ToiletPaperForIcecream", 5},
                                                         {"GetToiletPaperFromSign", 6},
                                                         {"GetBatteryIcecream", 7},
                                                         {"WaterBottleFromDollARank", 8},
                                                         {"MeasuringTapeHitDemonMessWithDoll", 9},
                                                         {"BoxOfMaskHiddenWithShaeInKamishibai", 10},
                                                         {"GetGlassesFromDabBattleSRank", 11},
                                                         {"GetHandFromRice", 12},
                                                         {"GetJossstickOnKamishibai", 13},
                                                         {"GetRiceFromStory", 14},
                                                         {"PlaceJossstickOnRice", 15},
                                                         {"GetClockAboveWashingMachine", 16},
                                                         {"Q01Done", 17},
                                                         {"Q02Done", 18},
                                                         {"Q03_A_Done", 19},
                                                         {"Q03Done", 20},
                                                         {"Q04_A_Done", 21},
                                                         {"Q04Done", 22}});
    kami::RegisterEnum<SituationScript::SituationCondition>(
        "SituationScript.SituationCondition",
        {{"None", 0}, {"HitCounts", 1}, {"SolvePuzzle", 2}, {"GetItem", 3}});
    kami::Register<SituationScript>("SituationScript")
        .Field("situationName", &SituationScript::situationName)
        .Runtime("completed", &SituationScript::completed)
        .Runtime("monologueReads", &SituationScript::monologueReads);
    kami::Register<SituationManager>("SituationManager").Runtime("refreshes", &SituationManager::refreshes);
}
