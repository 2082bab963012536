/*
 * Stages the animation of one scene and hands control back to the dialogue when it is over.
 * PlayScene stores a request together with what should follow it, Update watches the animator
 * frame by frame until the request is current and, where asked, played through, and the private
 * ContinueDialogue then acts on the stored choice and clears the watch. The playingScene and
 * continueDirect flags are static and shared between scenes, while the request itself belongs to
 * the scene that was asked. The puzzle methods switch the same animator off and on around a
 * puzzle.
 */
#include "core/NewSceneScript.h"

#include "core/NewGameManager.h"
#include "core/SceneObjectActions.h"
#include "core/SceneSettings.h"
#include "platform/anim/Animator.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/TypeRegistry.h"
#include "platform/input/Input.h"
#include "story/NewDialogueManager.h"

#include <vector>

kami::Animator* NewSceneScript::GetAnim() {
    // The first match is remembered, so the search below runs again only while the reference is
    // empty.
    if (anim) return anim.Get();
    // The object tagged "scnAnim" inside this scene's chapter copy, else anywhere active.
    kami::Node* root = GetNode()->Parent() ? GetNode()->Parent() : GetNode();
    std::vector<kami::Animator*> found;
    root->GetComponentsInChildren<kami::Animator>(found, true);
    for (kami::Animator* a : found)
        if (a->GetNode()->tag == "scnAnim") {
            anim = a;
            return a;
        }
    if (kami::Node* tagged = GetEngine().FindWithTag("scnAnim"))
        anim = tagged->GetComponent<kami::Animator>();
    return anim.Get();
}

// `continues` decides what follows the animation: 0 ends the scene, 1 resumes the dialogue, and
// another value only clears the watch. One request is held at a time, so a second call replaces
// the first.
void NewSceneScript::PlayScene(std::string scnName, int continues, bool cDirect) {
    kami::Animator* a = GetAnim();
    playingScene = true;
    continueDialogue = continues;
    continueDirect = cDirect;
    requestSeen = false;
    requestedState = scnName;
    if (!a || !a->HasState(scnName)) {
        // Nothing to wait for: the dialogue goes on at once.
        kami::Log::Once("scene-state:" + scnName, kami::LogLevel::Warning,
                        "scene animation \"" + scnName + "\" not found; the dialogue goes on");
        // An empty requestedState with playingScene still set makes the next Update call
        // ContinueDialogue, so the dialogue is not resumed from inside this call.
        requestedState.clear();
        return;
    }
    a->Play(scnName, 0, 0);
    requestFrame = GetEngine().time.frameCount;
}

void NewSceneScript::Update() {
    if (!playingScene) return;
    NewSceneScript* current = NewGameManager::currentScene.Get();
    if (current && current != this) return; // the watch belongs to the scene playing
    kami::Animator* a = GetAnim();
    if (requestedState.empty() || !a) {
        ContinueDialogue();
        return;
    }
    if (!a->IsActiveAndEnabled()) {
        // A stage that stands still never plays the request: nothing to wait for.
        kami::Log::Once("scene-still:" + requestedState, kami::LogLevel::Warning,
                        "scene animation \"" + requestedState +
                            "\" cannot play on a still stage; the dialogue goes on");
        ContinueDialogue();
        return;
    }
    const kami::AnimatorStateInfo info = a->GetCurrentAnimatorStateInfo(0);
    // For a request made in frame 100 nothing read in frame 100 counts; from frame 101 on the name
    // must match. Once seen, the request is not checked by name again.
    if (!requestSeen) {
        // Until the requested state is current the old state's time says nothing (also when it
        // is the same state, long played through, that is being restarted).
        if (GetEngine().time.frameCount <= requestFrame || !info.IsName(requestedState)) return;
        requestSeen = true;
    }
    // Without pauseClick the dialogue goes on as soon as the requested state is seen; with it,
    // normalizedTime must first reach 1, one full pass. A press during that wait hides the
    // dialogue, unless a line is still being typed.
    const bool waitForEnd = current && current->pauseClick;
    if (waitForEnd && info.normalizedTime < 1) {
        if (kami::Input::PointerPressedThisFrame() && !NewDialogueManager::typing)
            if (NewGameManager* gm = NewGameManager::instance.Get())
                if (gm->dialogueManager) gm->dialogueManager->HideDialogue(false, true);
        return;
    }
    ContinueDialogue();
}

// continueDirect has to be handed over before it is reset below.
void NewSceneScript::ContinueDialogue() {
    if (NewSceneScript* current = NewGameManager::currentScene.Get()) current->pauseClick = false;
    NewGameManager* gm = NewGameManager::instance.Get();
    if (continueDialogue == 0) {
        if (gm) gm->EndScene();
    } else if (continueDialogue == 1) {
        if (gm && gm->dialogueManager) gm->dialogueManager->ContinueDialogue(continueDirect);
    }
    continueDirect = false;
    pauseClick = false;
    playingScene = false;
}

// Drops the watch without calling EndScene or the dialogue; Update returns at once while
// playingScene is false.
void NewSceneScript::SkipScene(int dialogueInt) {
    continueDialogue = dialogueInt;
    if (NewSceneScript* current = NewGameManager::currentScene.Get()) current->pauseClick = false;
    pauseClick = false;
    continueDirect = false;
    playingScene = false;
}

// The animator stays off until SolvedPuzzle. Enabling runs before disabling, so a node in both
// lists ends up off.
void NewSceneScript::SetUpPuzzle() {
    kami::Animator* a = GetAnim();
    GetNode()->SetActive(true);
    if (a) a->SetEnabled(false);
    if (SceneSettings* level = NewGameManager::currentLevelSetting.Get())
        level->chaptersActions = scnChaptersActions;
    for (auto& n : puzzlesToEnable)
        if (n) n->SetActive(true);
    for (auto& n : puzzlesToDisable)
        if (n) n->SetActive(false);
}

// The following scene is only noted in the level's extraScn; nothing is played here.
void NewSceneScript::SolvedPuzzle() {
    if (kami::Animator* a = GetAnim()) a->SetEnabled(true);
    if (continueScene)
        if (SceneSettings* level = NewGameManager::currentLevelSetting.Get()) level->extraScn = continueScene;
    for (auto& n : puzzlesToDisableAfter)
        if (n) n->SetActive(false);
}

// On an inactive node the request is dropped, not postponed.
void NewSceneScript::DelaySetPuzzle() {
    if (GetNode()->ActiveInHierarchy()) StartRoutine(SetUpPuzzleLater());
}

kami::Routine NewSceneScript::SetUpPuzzleLater() {
    co_await kami::WaitForSeconds{1};
    SetUpPuzzle();
}

KAMI_REGISTER_TYPES {
    kami::Register<NewSceneScript>("NewSceneScript")
        .KAMI_FIELD(dialogues)
        .KAMI_FIELD(hasPuzzle)
        .KAMI_FIELD(scnChaptersActions)
        .KAMI_FIELD(puzzlesToEnable)
        .KAMI_FIELD(puzzlesToDisable)
        .KAMI_FIELD(puzzlesToDisableAfter)
        .KAMI_FIELD(continueScene)
        .KAMI_FIELD(pauseClick)
        .KAMI_STATIC(playingScene)
        .KAMI_STATIC(continueDirect)
        .KAMI_METHOD(SetUpPuzzle)
        .KAMI_METHOD(SolvedPuzzle)
        .KAMI_METHOD(DelaySetPuzzle);
}
