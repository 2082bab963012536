#pragma once

#include "platform/engine/Component.h"
#include "puzzles/GameItem.h"
#include "story/NewNotify.h"

// The hint service. The game core resets the hint state and updates the hint button; both
// are still to be built. Until then they count their calls.
class HintManager final : public kami::Component {
public:
    int resetCount = 0;
    int hintBtnUpdates = 0;
    void ResetHint() { ++resetCount; }
    void SetHintBtn() { ++hintBtnUpdates; }

    static inline bool hintToMM = false;
    static inline bool hintsEnabled = true;
    static inline NewNotify::HintType hintType = NewNotify::HintType::None;
    static inline NewNotify::HintType obviousHint = NewNotify::HintType::None;
    static inline int hintsQueued = 0;
    static void SetHintType(NewNotify::HintType type, NewNotify::HintType obviousType,
                            GameItem::GameItemNames) {
        hintType = type;
        obviousHint = obviousType;
        ++hintsQueued;
    }
    static void SetHintMM(bool b) { hintToMM = b; }
};
