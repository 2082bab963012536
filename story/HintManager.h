#pragma once

#include "platform/engine/Component.h"

// The hint service. The game core resets the hint state and updates the hint button; both
// are still to be built. Until then they count their calls.
class HintManager final : public kami::Component {
public:
    int resetCount = 0;
    int hintBtnUpdates = 0;
    void ResetHint() { ++resetCount; }
    void SetHintBtn() { ++hintBtnUpdates; }
};
