#pragma once

#include "platform/engine/Component.h"

// Entry points for scene animations: hide the bubble while the animation plays, and let the
// dialogue go on as soon as it reaches a chosen frame.
class HideDialogueAnim final : public kami::Component {
public:
    void HideDialogue();
    void ContinueDialogue();
};
