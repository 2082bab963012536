#include "story/HintManager.h"

#include "platform/engine/TypeRegistry.h"

KAMI_REGISTER_TYPES {
    kami::Register<HintManager>("HintManager")
        .Runtime("resetCount", &HintManager::resetCount)
        .Runtime("hintBtnUpdates", &HintManager::hintBtnUpdates)
        .Static("hintsEnabled", &HintManager::hintsEnabled)
        .Static("hintToMM", &HintManager::hintToMM)
        .Static("hintsQueued", &HintManager::hintsQueued)
        .Method("ResetHint", &HintManager::ResetHint)
        .Method("SetHintBtn", &HintManager::SetHintBtn);
}
