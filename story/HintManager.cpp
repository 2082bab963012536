#include "story/HintManager.h"

#include "platform/engine/TypeRegistry.h"

KAMI_REGISTER_TYPES {
    kami::Register<HintManager>("HintManager")
        .KAMI_RUNTIME(resetCount)
        .KAMI_RUNTIME(hintBtnUpdates)
        .KAMI_STATIC(hintsEnabled)
        .KAMI_STATIC(hintToMM)
        .KAMI_STATIC(hintsQueued)
        .KAMI_METHOD(ResetHint)
        .KAMI_METHOD(SetHintBtn);
}
