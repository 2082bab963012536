/*
 * Forwards two calls, registered by name with the engine, to the game manager's dialogue
 * presenter, and does nothing when either is absent.
 */
#include "story/HideDialogueAnim.h"

#include "core/NewGameManager.h"
#include "platform/engine/TypeRegistry.h"
#include "story/NewDialogueManager.h"

namespace {
NewDialogueManager* Presenter() {
    NewGameManager* gm = NewGameManager::instance.Get();
    return gm ? gm->dialogueManager.Get() : nullptr;
}
} // namespace

void HideDialogueAnim::HideDialogue() {
    // Clears the text but leaves the bubble's node active and the shared typing flag untouched.
    if (NewDialogueManager* dm = Presenter()) dm->HideDialogue(false, true);
}

void HideDialogueAnim::ContinueDialogue() {
    if (NewDialogueManager* dm = Presenter()) dm->ContinueDialogue(true);
}

KAMI_REGISTER_TYPES {
    kami::Register<HideDialogueAnim>("HideDialogueAnim")
        .KAMI_METHOD(HideDialogue)
        .KAMI_METHOD(ContinueDialogue);
}
