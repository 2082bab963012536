/*
 * Carries out the effects configured for one solved interaction, in a fixed order: progress and
 * checkpoint first, then object visibility, the scene request, situations, hints and dialogue, and
 * last the reward. Unset references skip their step, so an instance uses only the parts it fills
 * in. Once run, it marks itself through sceneSituation, which CheckLinkedObjects reads.
 */
#include "core/SceneObjectActions.h"

#include "core/NewGameManager.h"
#include "core/NewSceneScript.h"
#include "core/RevealAlternateStory.h"
#include "core/SceneSettings.h"
#include "core/UIAnim.h"
#include "platform/anim/Animator.h"
#include "platform/engine/Node.h"
#include "platform/engine/TypeRegistry.h"
#include "story/DialogueScript.h"
#include "story/HintManager.h"

void SceneObjectActions::RunActions() {
    NewGameManager* gm = NewGameManager::instance.Get();
    if (NewGameManager::inzGame)
        if (SceneSettings* level = NewGameManager::currentLevelSetting.Get())
            level->allSolvedCharacters.push_back(interactName);
    // Removal comes second, so with both flags set no checkpoint remains.
    if (saveCP) RevealAlternateStory::SaveCP();
    if (removeCP) RevealAlternateStory::RemoveCP();
    if (goToAffect) {
        goToAffect->SetActive(enableOrDisable);
        // The second object is touched only when the first one is set.
        if (goToAffect2) goToAffect2->SetActive(enableOrDisable2);
    }
    if (NewSceneScript* scene = enableScnScript.Get()) {
        scene->hasPuzzle = false;
        // A positive delay is handed to the game manager and the animator is not enabled here;
        // with no delay it is enabled at once.
        if (delay > 0) {
            if (gm) gm->delayedStartScene = delay;
        } else if (kami::Animator* a = scene->GetAnim()) {
            a->SetEnabled(true);
        }
        // Written for false as well, so a cut left over from an earlier action does not carry into
        // this scene.
        NewGameManager::kamishibaiCut = scnKamishibaiCut;
        if (scnKamishibaiCut && gm) {
            if (gm->uiAnimator) gm->uiAnimator->PlayUIAnim(UIAnim::SetTo::HideAll, true, false);
            gm->KamishibaiAnim(NewGameManager::KTriggers::Close, NewGameManager::KTriggers::Open,
                               NewGameManager::UIType::None);
        }
        // Raised only when this action names a scene, after the delay and the cut have been set.
        NewGameManager::startConditionMet = true;
    }
    if (SituationScript* s = solveSituation.Get()) s->Completed();
    if (SituationScript* s = runAMonologue.Get()) s->ReadMonologue(true);
    if (gm && gm->hintManager) gm->hintManager->ResetHint();
    if (DialogueScript* line = dialogueSettingsOnInitiate.Get()) line->Actions();
    if (rewardThisSituation != SituationScript::SituationNames::None && gm)
        gm->RewardSituaiton(rewardThisSituation);
    sceneSituation = true;
}

bool SceneObjectActions::CheckLinkedObjects(kami::Node* gO) const {
    // An action that has run matches whatever node is asked about, without looking at its links.
    if (sceneSituation) return true;
    for (auto& n : linkedObjects)
        if (n.Get() == gO) return true;
    return false;
}

KAMI_REGISTER_TYPES {
    kami::Register<SceneObjectActions>("SceneObjectActions")
        .KAMI_FIELD(interactName)
        .KAMI_FIELD(linkedObjects)
        .KAMI_FIELD(goToAffect)
        .KAMI_FIELD(enableOrDisable)
        .KAMI_FIELD(goToAffect2)
        .KAMI_FIELD(enableOrDisable2)
        .KAMI_FIELD(dialogueSettingsOnInitiate)
        .KAMI_FIELD(enableScnScript)
        .KAMI_FIELD(solveSituation)
        .KAMI_FIELD(runAMonologue)
        .KAMI_FIELD(saveCP)
        .KAMI_FIELD(removeCP)
        .KAMI_FIELD(scnKamishibaiCut)
        .KAMI_FIELD(delay)
        .KAMI_FIELD(prerequisiteInteraction)
        .KAMI_FIELD(sceneSituation)
        .KAMI_FIELD(rewardThisSituation)
        .KAMI_METHOD(RunActions);
}
