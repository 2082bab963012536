#pragma once

#include "platform/engine/Component.h"

#include <vector>

class DialogueScript;

// The dialogue presenter. The game core starts, continues, hides and resets it; the dialogue
// issue builds the typewriter and the bubble. Until then a tap moves to the next line, and the
// main presenter ends the scene after the last one.
class NewDialogueManager final : public kami::Component {
public:
    // True while a typewriter runs; also the tap lock of monologues, scenes, situations and hints.
    static inline bool typing = false;

    bool privateDM = false;

    void StartDialogue(const std::vector<kami::Ref<DialogueScript>>& lines);
    void ContinueDialogue(bool direct);
    void HideDialogue(bool clearTyping, bool keepList);
    void Reset();

    void Update() override;

    // Runtime: what the presenter is showing.
    std::vector<kami::Ref<DialogueScript>> dialogues;
    int clickCount = 0;
    bool hidden = false;
};
