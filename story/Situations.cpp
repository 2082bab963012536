#include "core/NewGameManager.h"
#include "platform/engine/TypeRegistry.h"
#include "story/SituationManager.h"
#include "story/SituationScript.h"

void SituationScript::Completed() {
    completed = true;
    if (NewGameManager::instance) NewGameManager::instance->RewardSituaiton(situationName);
}

KAMI_REGISTER_TYPES {
    kami::RegisterEnum<SituationScript::SituationNames>("SituationScript.SituationNames");
    kami::RegisterEnum<SituationScript::SituationCondition>("SituationScript.SituationCondition");
    kami::Register<SituationScript>("SituationScript")
        .KAMI_FIELD(situationName)
        .KAMI_RUNTIME(completed)
        .KAMI_RUNTIME(monologueReads);
    kami::Register<SituationManager>("SituationManager").KAMI_RUNTIME(refreshes);
}
