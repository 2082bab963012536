/*
 * Carries one end-scene group from its start scene to the main menu, an advertisement or a
 * mini-game. StartScn resets the run and plays the start scene. From then on Actions and
 * EndStartScn call each other: Actions picks the next step from its argument, the pending action
 * and the battle outcome, while EndStartScn picks the scene to play and notes what follows once it
 * has been read. They share setAction, gameOutcome and startScnCompleted, so the order in which
 * these are raised and cleared decides the path. StartScn has to run first, because it supplies
 * the manager whose presenter plays the scenes.
 */
#include "core/ScnGroups.h"

#include "core/GeneralUIScript.h"
#include "core/NewGameManager.h"
#include "core/NewSceneScript.h"
#include "core/SaveLoadManager.h"
#include "platform/engine/Log.h"
#include "platform/engine/Random.h"
#include "platform/engine/TypeRegistry.h"
#include "services/AdManager.h"
#include "story/NewDialogueManager.h"
#include "story/NewNotify.h"

#include <algorithm>
#include <string>

namespace {

NewDialogueManager* Presenter(const kami::Ref<RandomScnManager>& m) {
    RandomScnManager* manager = m.Get();
    return manager ? manager->indiDialogueManager.Get() : nullptr;
}

std::string GroupName(RandomScnManager::ScnNames name) {
    for (const auto& [member, value] : KamiEnumMembers(static_cast<RandomScnManager::ScnNames*>(nullptr)))
        if (value == static_cast<std::int64_t>(name)) return member;
    return std::to_string(static_cast<int>(name));
}

bool TapPromptPending() {
    NewGameManager* gm = NewGameManager::instance.Get();
    GeneralUIScript* ui = gm ? gm->generalUIScript.Get() : nullptr;
    return ui && ui->IsTapOn();
}

} // namespace

bool ScnGroups::CheckRequirement(const RandomScnManager* t) const {
    if (t && group == t->lastGroupName) return false;
    if (requireSituation == SituationScript::SituationNames::None) return true;
    const PlayerData& data = SaveLoadManager::LatestData();
    if (!data.completedSituations) return false;
    const auto& done = *data.completedSituations;
    return std::find(done.begin(), done.end(), static_cast<std::int32_t>(requireSituation)) != done.end();
}

void ScnGroups::StartScn(RandomScnManager* scnManager) {
    localScnManager = scnManager;
    startScnCompleted = false;
    setAction = SetAction::None;
    gameOutcome = GameOutcome::None;
    // The counter moves before it is read and stops at the last index: with three scenes, a
    // counter of 0 plays entry 1, then 2, then 2 again. The cast to int matters for an empty list,
    // where size() - 1 would wrap to a huge unsigned value instead of -1.
    if (appearedCount < static_cast<int>(startScns.size()) - 1) appearedCount += 1;
    NewSceneScript* start =
        appearedCount < static_cast<int>(startScns.size()) ? startScns[appearedCount].Get() : nullptr;
    if (!PlayScene(start)) {
        DeadEnd("it has no start scene to play");
        return;
    }
    if (NewDialogueManager* d = Presenter(localScnManager)) d->SetUpSkipButton();
}

bool ScnGroups::PlayScene(NewSceneScript* scene) {
    NewDialogueManager* d = Presenter(localScnManager);
    if (!scene || !d || scene->dialogues.empty()) return false;
    d->StartDialogue(scene->dialogues);
    return true;
}

bool ScnGroups::PlayRandom(const std::vector<kami::Ref<NewSceneScript>>& list) {
    if (list.empty()) return false;
    NewGameManager::Randomizer(1);
    // The upper bound has to be exclusive for this index to stay inside the list. A null entry
    // drawn here makes PlayScene return false, so EndStartScn ends in DeadEnd.
    return PlayScene(list[kami::Random::Range(0, static_cast<int>(list.size()))].Get());
}

void ScnGroups::ReturnToMainMenu() {
    if (!TapPromptPending())
        if (NewGameManager* gm = NewGameManager::instance.Get())
            gm->BackToMainMenu(false, NewGameManager::UIType::None);
    RandomScnManager::sceneObtained = false;
}

void ScnGroups::DeadEnd(const char* why) {
    kami::Log::Once("end-group-dead-end", kami::LogLevel::Warning,
                    "the end-scene group " + GroupName(group) + " cannot go on (" + why +
                        "); the tap prompt leads back to the main menu");
    NewGameManager* gm = NewGameManager::instance.Get();
    if (gm && gm->adManager)
        gm->adManager->DontShowAd();
    else if (gm)
        gm->BackToMainMenu(false, NewGameManager::UIType::None);
}

void ScnGroups::Actions(CheckEnd checkEnd) {
    if (NewDialogueManager* d = Presenter(localScnManager)) d->RemoveSkipButton();
    NewGameManager* gm = NewGameManager::instance.Get();
    // The battle outcome is judged before the argument, so a loss leads to the sponsor
    // advertisement whatever checkEnd says. It is cleared so that the next call does not repeat
    // it.
    if (gameOutcome == GameOutcome::Lose) {
        if (gm && gm->adManager)
            gm->adManager->SponsorAd(AdManager::RunActions::None);
        else
            DeadEnd("there is no advertising gate");
        gameOutcome = GameOutcome::None;
        return;
    }
    // A win skips the two blocks below, which both test !won, and goes straight to the closing
    // step. EndStartScn(Win) leaves startScnCompleted up, so that step returns to the main menu.
    bool won = false;
    if (gameOutcome == GameOutcome::Win) {
        gameOutcome = GameOutcome::None;
        won = true;
    }
    // Carries out what an earlier step left pending, once its scene has been read. A pending
    // MiniGame matches neither case and just returns, so a second None does not start the battle
    // again.
    if (!won && checkEnd == CheckEnd::None && setAction != SetAction::None) {
        if (setAction == SetAction::AdAttack) {
            if (gm) gm->StartMiniGame(NewGameManager::MiniGameType::AdAttack);
            setAction = SetAction::None;
        } else if (setAction == SetAction::ShowAd) {
            if (gm && gm->adManager)
                gm->adManager->DontShowAd();
            else
                DeadEnd("there is no advertising gate");
        }
        return;
    }
    if (!won && checkEnd != CheckEnd::Completed) {
        // This test comes before isMiniGame, so a mini-game group with all three scene lists empty
        // does not reach its mini-game: DabMiniGame falls into the default case here.
        if (HasNoFollowUp()) {
            switch (groupOutcome) {
            case Outcomes::MainMenu:
                ReturnToMainMenu();
                break;
            case Outcomes::ShowAd:
                if (gm && gm->adManager)
                    gm->adManager->SponsorAd(AdManager::RunActions::None);
                else
                    DeadEnd("there is no advertising gate");
                break;
            default:
                DeadEnd("its outcome has no scene to follow");
                break;
            }
        } else if (isMiniGame) {
            if (checkEnd != CheckEnd::None) {
                setAction = SetAction::None;
                EndStartScn(checkEnd);
            } else {
                setAction = SetAction::MiniGame;
                if (groupOutcome == Outcomes::DabMiniGame) {
                    gameOutcome = GameOutcome::Start;
                    if (gm) gm->StartMiniGame(NewGameManager::MiniGameType::DabGame);
                } else {
                    DeadEnd("its mini-game outcome starts no mini-game");
                }
            }
        } else if (checkEnd == CheckEnd::None) {
            if (gm && gm->notifyScript)
                gm->notifyScript->AskSponsorAd();
            else
                DeadEnd("there is no notification box to ask the sponsor question");
        } else {
            // Must be cleared before EndStartScn: a Yes stores ShowAd or AdAttack there, and
            // clearing it afterwards would lose that action.
            setAction = SetAction::None;
            EndStartScn(checkEnd);
            // If the flag was already up, EndStartScn has lowered it through Actions(Completed),
            // so it is raised again here.
            startScnCompleted = true;
        }
        return;
    }
    if (startScnCompleted || endScns.empty()) {
        setAction = SetAction::None;
        ReturnToMainMenu();
    } else {
        EndStartScn(CheckEnd::None);
    }
    // EndStartScn raises the flag, so lowering it has to come last.
    startScnCompleted = false;
}

void ScnGroups::EndStartScn(CheckEnd winOrLose) {
    if (NewDialogueManager* d = Presenter(localScnManager)) d->RemoveSkipButton();
    // A group already past its start phase plays nothing more: Actions(Completed) closes it, and
    // the end-scene counter moves on for the next time.
    if (startScnCompleted) {
        Actions(CheckEnd::Completed);
        EndSceneAdvance();
        return;
    }
    // Raised before the switch, since Actions(Completed) below reads it: with the flag up it goes
    // to the menu, with it down it could call back here to play an end scene.
    startScnCompleted = true;
    bool played = true;
    switch (winOrLose) {
    case CheckEnd::Yes:
        if (group == ScnNames::AdAttack) {
            setAction = SetAction::AdAttack;
            played = PlayRandom(winScn);
        } else {
            played = PlayRandom(winScn);
            setAction = SetAction::ShowAd;
        }
        break;
    case CheckEnd::No:
        if (group == ScnNames::AdAttack) setAction = SetAction::AdAttack;
        played = PlayRandom(loseScn);
        break;
    case CheckEnd::Win:
        gameOutcome = GameOutcome::Win;
        played = PlayRandom(winScn);
        break;
    case CheckEnd::Lose:
        gameOutcome = GameOutcome::Lose;
        played = PlayRandom(loseScn);
        break;
    case CheckEnd::Completed:
        Actions(CheckEnd::Completed);
        EndSceneAdvance();
        return;
    case CheckEnd::None:
        if (endScns.empty()) {
            Actions(CheckEnd::Completed);
        } else {
            // The list has at least one entry here, so the upper bound is not below 0, which
            // std::clamp requires.
            const int i = std::clamp(endAppearedCount, 0, static_cast<int>(endScns.size()) - 1);
            played = PlayScene(endScns[i].Get());
        }
        EndSceneAdvance();
        break;
    }
    // A missing scene would leave nothing to read and so nothing to carry out the pending action.
    if (!played) DeadEnd("the scene it draws from is missing");
}

void ScnGroups::EndSceneAdvance() {
    const int count = static_cast<int>(endScns.size());
    // The index chosen here is used by the next end scene. With three scenes, Sequental runs 0, 1,
    // 2 and stays at 2; Random draws a new index; Default keeps the same one.
    switch (type) {
    case ScnType::Sequental:
        if (endAppearedCount < count - 1) endAppearedCount += 1;
        break;
    case ScnType::Random:
        NewGameManager::Randomizer(1);
        endAppearedCount = kami::Random::Range(0, std::max(count, 1));
        break;
    case ScnType::Default:
        break;
    }
}

KAMI_REGISTER_TYPES {
    using G = ScnGroups;
    kami::RegisterEnum<G::CheckEnd>("ScnGroups.CheckEnd");
    kami::RegisterEnum<G::SetAction>("ScnGroups.SetAction");
    kami::RegisterEnum<G::ScnType>("ScnGroups.ScnType");
    kami::RegisterEnum<G::Outcomes>("ScnGroups.Outcomes");
    kami::RegisterEnum<G::GameOutcome>("ScnGroups.GameOutcome");
    kami::Register<G>("ScnGroups")
        .Check([](const G& g, std::vector<std::string>& problems) {
            if (g.startScns.empty()) problems.push_back("the group has no start scene");
            // A group with follow-up scenes must be able to answer both ways, so both lists are
            // wanted. One without any, and without a mini-game, runs on its groupOutcome alone and
            // is let through.
            const bool answers = !g.isMiniGame && !g.HasNoFollowUp();
            if ((answers || g.isMiniGame) && g.winScn.empty()) problems.push_back("winScn is empty");
            if ((answers || g.isMiniGame) && g.loseScn.empty()) problems.push_back("loseScn is empty");
        })
        .KAMI_FIELD(group)
        .KAMI_FIELD(type)
        .KAMI_FIELD(startScns)
        .KAMI_FIELD(endScns)
        .KAMI_FIELD(isMiniGame)
        .KAMI_FIELD(winScn)
        .KAMI_FIELD(loseScn)
        .KAMI_FIELD(groupOutcome)
        .KAMI_FIELD(missionName)
        .KAMI_FIELD(setAction)
        .KAMI_FIELD(requireSituation)
        .KAMI_RUNTIME(localScnManager)
        .KAMI_RUNTIME(startScnCompleted)
        .KAMI_RUNTIME(appearedCount)
        .KAMI_RUNTIME(endAppearedCount)
        .KAMI_RUNTIME(gameOutcome)
        .KAMI_METHOD(Actions)
        .KAMI_METHOD(EndStartScn);
}
