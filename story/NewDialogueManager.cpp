#include "story/NewDialogueManager.h"

#include "core/NewGameManager.h"
#include "core/NewSceneScript.h"
#include "platform/engine/TypeRegistry.h"
#include "platform/input/Input.h"
#include "story/DialogueScript.h"

void NewDialogueManager::StartDialogue(const std::vector<kami::Ref<DialogueScript>>& lines) {
    dialogues = lines;
    clickCount = 0;
    hidden = false;
}

void NewDialogueManager::ContinueDialogue(bool) { hidden = false; }

void NewDialogueManager::HideDialogue(bool clearTyping, bool) {
    hidden = true;
    if (clearTyping) typing = false;
}

void NewDialogueManager::Reset() {
    dialogues.clear();
    clickCount = 0;
    typing = false;
}

void NewDialogueManager::Update() {
    if (dialogues.empty() || NewGameManager::gamePaused || typing || NewSceneScript::playingScene) return;
    if (!kami::Input::PointerPressedThisFrame()) return;
    if (++clickCount < static_cast<int>(dialogues.size())) return;
    dialogues.clear();
    clickCount = 0;
    if (!privateDM && NewGameManager::instance) NewGameManager::instance->EndScene();
}

KAMI_REGISTER_TYPES {
    kami::Register<NewDialogueManager>("NewDialogueManager")
        .Field("privateDM", &NewDialogueManager::privateDM)
        .Runtime("clickCount", &NewDialogueManager::clickCount)
        .Static("typing", &NewDialogueManager::typing);
}
