#pragma once

#include "platform/engine/Component.h"

#include <vector>

class DialogueScript;
class NewDialogueManager;

// Lets scene content (animation events, buttons) switch a presenter to another list of lines.
class ChangeDialogue final : public kami::Component {
public:
    kami::Ref<NewDialogueManager> dialogueManager;
    std::vector<kami::Ref<DialogueScript>> dialogue;

    // Restarts the presenter on this list, if it is in the middle of another one.
    void ChangeDialogueNow();
    // Starts the presenter on this list when it has none.
    void SetDialogueNow();
};
