#include "core/RandomScnManager.h"

#include "platform/engine/TypeRegistry.h"

void RandomScnManager::SetMissionAssigned(SituationScript::SituationNames assigned, bool removeMission) {
    using S = SituationScript::SituationNames;
    if (removeMission) {
        missionAssigned = S::None;
        return;
    }
    missionAssigned = assigned == S::GetGlassesFromDabBattleSRank ? S::WaterBottleFromDollARank : assigned;
}

kami::Component* RandomScnManager::CurrentScnGroup(bool setNull) {
    if (setNull) {
        currentGroup = nullptr;
        return nullptr;
    }
    return currentGroup.Get();
}

KAMI_REGISTER_TYPES {
    kami::Register<RandomScnManager>("RandomScnManager")
        .KAMI_STATIC(sceneObtained)
        .KAMI_STATIC(missionAssigned)
        .KAMI_STATIC(missionCount);
}
