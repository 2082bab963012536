/*
 * Runs the demon fight from its start to the return to the game. OnEnable starts the attack
 * animation, HitDemon counts taps, and Update compares the count and the animation's progress to
 * decide the result. EndGameNow then starts the EndGame routine, which plays the result, may offer
 * another fight after a loss, and finally closes the mini-game. gameEnds stops both tapping and
 * judging while that routine runs, and deflected tells it who won.
 */
#include "minigames/AdAttackScript.h"

#include "core/GeneralUIScript.h"
#include "core/NewGameManager.h"
#include "core/RandomScnManager.h"
#include "core/SFXManager.h"
#include "core/SaveLoadManager.h"
#include "core/ScnGroups.h"
#include "platform/anim/Animator.h"
#include "platform/audio/AudioSource.h"
#include "platform/engine/Engine.h"
#include "platform/engine/TypeRegistry.h"
#include "platform/input/Input.h"
#include "platform/ui/RectGeometry.h"
#include "services/AdManager.h"
#include "story/NewNotify.h"

#include <algorithm>

namespace {

bool Completed(SituationScript::SituationNames name) {
    const PlayerData& data = SaveLoadManager::LatestData();
    if (!data.completedSituations) return false;
    const auto& list = *data.completedSituations;
    return std::find(list.begin(), list.end(), static_cast<std::int32_t>(name)) != list.end();
}

AdManager* Gate() {
    NewGameManager* gm = NewGameManager::instance.Get();
    return gm ? gm->adManager.Get() : nullptr;
}

bool TapOn() {
    NewGameManager* gm = NewGameManager::instance.Get();
    GeneralUIScript* ui = gm ? gm->generalUIScript.Get() : nullptr;
    // showTapBtn stands in when there is no UI object to ask.
    return ui ? ui->IsTapOn() : GeneralUIScript::showTapBtn;
}

void PlayClip(const std::shared_ptr<kami::AudioClipAsset>& clip, float pitch) {
    NewGameManager* gm = NewGameManager::instance.Get();
    if (gm && gm->SFXManager && clip) gm->SFXManager->PlaySFX(clip, pitch);
}

} // namespace

void AdAttackScript::OnEnable() {
    StartFight();
}

void AdAttackScript::OnDisable() {
    if (GetEngine().Routines().IsRunning(endGameCO)) StopRoutine(endGameCO);
    endGameCO = {};
}

void AdAttackScript::StartFight() {
    playedCount += 1;
    hitCount = 0;
    deflected = false;
    gameEnds = false;
    if (NewGameManager* gm = NewGameManager::instance.Get())
        gm->SetBGM(DialogueScript::BGMName::Danger, true, 2.0f);
    // The faster attack would be for a play count below 1, which the count just raised never is.
    if (kami::Animator* a = anim.Get()) a->Play(playedCount < 1 ? "AdAttackFast" : "AdAttackNow", 0, 0);
}

float AdAttackScript::AttackTime() const {
    const kami::Animator* a = anim.Get();
    return a ? a->GetCurrentAnimatorStateInfo(0).normalizedTime : 0;
}

void AdAttackScript::HitDemon() {
    if (gameEnds) return;
    if (kami::Animator* a = hitAnim.Get()) a->SetTrigger("Hit");
    if (kami::Node* r = hitAnimRect.Get()) kami::SetWorldPosition(*r, kami::Input::PointerPosition());
    PlayClip(hitSfx, 1.5f);
    hitCount += 1;
}

void AdAttackScript::Update() {
    if (gameEnds) return;
    // Judged before the time limit, so a last tap in the frame that passes 97 % still wins. With
    // hitDifficulty 20 the 21st tap decides it.
    if (hitCount > hitDifficulty) {
        deflected = true;
        EndGameNow();
        gameEnds = true;
    } else if (AttackTime() > 0.97f) {
        EndGameNow();
        gameEnds = true;
    }
}

void AdAttackScript::EndGameNow() {
    // EndGameNow is also registered by name, so a running ending is stopped first to keep two from
    // overlapping.
    if (GetEngine().Routines().IsRunning(endGameCO)) StopRoutine(endGameCO);
    endGameCO = StartRoutine(EndGame());
}

kami::Routine AdAttackScript::WaitForPrompt() {
    proceed = true;
    GeneralUIScript::ShowTap(true, false);
    // Leaves the request a frame to show before the first check; a prompt not yet up would count
    // as tapped away.
    co_await kami::NextFrame{};
    co_await kami::WaitUntil([this] {
        if (!TapOn()) proceed = false;
        return !proceed;
    });
}

kami::Routine AdAttackScript::EndGame() {
    co_await kami::NextFrame{};
    NewGameManager* gm = NewGameManager::instance.Get();
    const bool won = deflected;
    const bool askReplay = !won && !Completed(situationToAskToReplay);
    if (won) {
        if (kami::Animator* a = anim.Get()) a->Play("Win", 0, 0);
        PlayClip(balloonSfx, 1.0f);
        if (gm) gm->SetBGM(DialogueScript::BGMName::Stop, true, 2.0f);
    } else {
        PlayClip(damageSfx, 1.5f);
        if (kami::Animator* a = anim.Get()) a->Play("Lose", 0, 0);
        if (AdManager* gate = Gate()) gate->SponsorAd(AdManager::RunActions::DoNothing);
    }
    if (askReplay)
        if (AdManager* gate = Gate()) gate->RemovePlayerInput();
    // The play request takes effect at the animator's next update.
    co_await kami::NextFrame{};
    // AttackTime counts passes of the current state: a win goes on after one pass, a loss after
    // two.
    co_await kami::WaitUntil([this] { return AttackTime() >= 1; });
    if (!won) {
        co_await kami::WaitUntil([this] { return AttackTime() >= 2; });
        if (askReplay) {
            if (AdManager* gate = Gate()) gate->RemovePlayerInput();
            co_await kami::WaitForRoutine{StartRoutine(WaitForPrompt())};
            NewNotify* box = gm ? gm->notifyScript.Get() : nullptr;
            if (box) {
                box->ReplayAdAttack();
                co_await kami::WaitUntil([box] {
                    // Input is taken away again on each check for as long as the box is shown.
                    if (box->IsShown())
                        if (AdManager* gate = Gate()) gate->RemovePlayerInput();
                    return !box->IsShown();
                });
            }
        }
    }
    // A replay restarts in place: StartFight lowers gameEnds, so Update judges again, and the
    // routine leaves before the closing prompt and StopMiniGame. The flag is static and has to be
    // cleared, or the next ending would replay too.
    if (reset) {
        GeneralUIScript::LoadingScene(GeneralUIScript::LoadingState::End);
        StartFight();
        reset = false;
        endGameCO = {};
        co_return;
    }
    co_await kami::WaitForRoutine{StartRoutine(WaitForPrompt())};
    // Fetched again, since the manager may have changed during the waits.
    gm = NewGameManager::instance.Get();
    if (won) {
        if (gm) gm->BackToMainMenu(true, NewGameManager::UIType::SelectStory);
    } else if (gm && gm->endScnManager) {
        if (ScnGroups* group = gm->endScnManager->CurrentScnGroup(false))
            group->EndStartScn(ScnGroups::CheckEnd::Completed);
    }
    co_await kami::WaitForSeconds{0.5};
    // No wait lies between these resets and StopMiniGame, so Update cannot run in between with
    // gameEnds lowered and judge the finished animation again.
    deflected = false;
    gameEnds = false;
    hitCount = 0;
    // Emptied before StopMiniGame: should that disable this component, OnDisable finds no routine
    // to stop and leaves the one still running alone.
    endGameCO = {};
    if ((gm = NewGameManager::instance.Get())) gm->StopMiniGame(NewGameManager::MiniGameType::AdAttack);
}

KAMI_REGISTER_TYPES {
    kami::Register<AdAttackScript>("AdAttackScript")
        .Check([](const AdAttackScript& s, std::vector<std::string>& problems) {
            // Without an animator AttackTime stays 0, so neither the 97 % limit nor the waits in
            // EndGame would be reached.
            if (!s.anim) problems.push_back("the fight has no animator (anim)");
        })
        .KAMI_FIELD(anim)
        .KAMI_FIELD(hitAnim)
        .KAMI_FIELD(hitAnimRect)
        .KAMI_FIELD(hitSfx)
        .KAMI_FIELD(balloonSfx)
        .KAMI_FIELD(damageSfx)
        .KAMI_FIELD(situationToAskToReplay)
        .KAMI_FIELD(hitDifficulty)
        .KAMI_RUNTIME(playedCount)
        .KAMI_RUNTIME(gameEnds)
        .KAMI_RUNTIME(hitCount)
        .KAMI_STATIC(reset)
        .KAMI_RUNTIME(replay)
        .KAMI_RUNTIME(deflected)
        .KAMI_RUNTIME(proceed)
        .KAMI_METHOD(HitDemon)
        .KAMI_METHOD(EndGameNow);
}
