#pragma once

#include "platform/engine/Component.h"

#include <string>
#include <vector>

class DialogueScript;
class SceneObjectActions;
namespace kami {
class Animator;
}

// One scene of a chapter: a staged animation with its dialogue lines, optionally preceded by a
// puzzle the player solves first.
class NewSceneScript final : public kami::Component {
public:
    std::vector<kami::Ref<DialogueScript>> dialogues;
    static inline bool playingScene = false;
    static inline bool continueDirect = false;
    bool hasPuzzle = false;
    std::vector<kami::Ref<SceneObjectActions>> scnChaptersActions;
    std::vector<kami::Ref<kami::Node>> puzzlesToEnable;
    std::vector<kami::Ref<kami::Node>> puzzlesToDisable;
    std::vector<kami::Ref<kami::Node>> puzzlesToDisableAfter;
    kami::Ref<NewSceneScript> continueScene;
    bool pauseClick = false;

    void PlayScene(std::string scnName, int continues, bool cDirect);
    void SkipScene(int dialogueInt);
    void SetUpPuzzle();
    void SolvedPuzzle();
    void DelaySetPuzzle();
    // The scene's animation controller: the one on the object tagged "scnAnim".
    kami::Animator* GetAnim();

    void Update() override;

private:
    void ContinueDialogue();
    kami::Routine SetUpPuzzleLater();

    kami::Ref<kami::Animator> anim;
    int continueDialogue = 1;
    // The watch of a scene animation: the requested state becomes current at the animator's next
    // update, so the frame of the request still reads the state before it.
    std::string requestedState;
    bool requestSeen = false;
    std::int64_t requestFrame = 0;
};
