#include "story/HintManager.h"

#include "platform/engine/TypeRegistry.h"

KAMI_REGISTER_TYPES {
    kami::Register<HintManager>("HintManager")
        .KAMI_RUNTIME(resetCount)
        .KAMI_RUNTIME(hintBtnUpdates)
        .KAMI_METHOD(ResetHint)
        .KAMI_METHOD(SetHintBtn);
}
