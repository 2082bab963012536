#include "story/ChangeDialogue.h"

#include "core/NewGameManager.h"
#include "core/NewSceneScript.h"
#include "platform/engine/Log.h"
#include "platform/engine/Node.h"
#include "platform/engine/TypeRegistry.h"
#include "story/DialogueScript.h"
#include "story/NewDialogueManager.h"

void ChangeDialogue::ChangeDialogueNow() {
    NewDialogueManager* dm = dialogueManager.Get();
    if (!dm || dm->dialogues.empty() || dm->dialogues == dialogue) return;
    // A click count that has reached the list's size, such as 5 of 5, means the list is finished
    // and is left alone.
    if (dm->clickCount < static_cast<int>(dm->dialogues.size())) dm->ResetDialogue(dialogue);
}

void ChangeDialogue::SetDialogueNow() {
    NewDialogueManager* dm = dialogueManager.Get();
    if (!dm || !dm->dialogues.empty()) return;
    // The main presenter ends the scene when its list completes; outside a scene that would end
    // the chapter, so it only starts while a scene is current.
    if (dm->individualDialogue || NewGameManager::currentScene) {
        dm->StartDialogue(dialogue);
        return;
    }
    // The key holds the node's path, so one node's warning does not silence another's.
    kami::Log::Once("change-dialogue:" + GetNode()->Path(), kami::LogLevel::Warning,
                    GetNode()->Path() +
                        ": no scene is playing; the main presenter is not started on its list");
}

KAMI_REGISTER_TYPES {
    kami::Register<ChangeDialogue>("ChangeDialogue")
        .KAMI_FIELD(dialogueManager)
        .KAMI_FIELD(dialogue)
        .KAMI_METHOD(ChangeDialogueNow)
        .KAMI_METHOD(SetDialogueNow);
}
