#include "story/HintManager.h"

#include "platform/engine/TypeRegistry.h"

KAMI_REGISTER_TYPES {
    kami::Register<HintManager>("HintManager")
        .Runtime("resetCount", &HintManager::resetCount)
        .Runtime("hintBtnUpdates", &HintManager::hintBtnUpdates)
        .Method("ResetHint", &HintManager::ResetHint)
        .Static("hintType", &HintManager::hintType)
        .Static("obviousHint", &HintManager::obviousHint)
        .Method("SetHintBtn", &HintManager::SetHintBtn);
}
