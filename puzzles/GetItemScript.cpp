/*
 * Runs a loop of pop-up appearances that can be tapped for points, and pays a reward once enough
 * are collected. Create prepares the figures, the reward item and a hidden scene copy once; each
 * enabling then draws random values and starts Appearance, which ends by starting the next round.
 * A tap cuts the round short and leads either to another one or to Reward. A pause met before a
 * figure shows sets startOver, and Update begins again once the pause is over.
 */
#include "puzzles/GetItemScript.h"

#include "core/NewGameManager.h"
#include "core/NewSceneScript.h"
#include "core/SFXManager.h"
#include "core/SaveLoadManager.h"
#include "platform/anim/Animator.h"
#include "platform/audio/AudioSource.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Random.h"
#include "platform/engine/TypeRegistry.h"
#include "platform/input/Input.h"
#include "platform/ui/RectGeometry.h"
#include "platform/ui/Text.h"
#include "puzzles/ArchiveScript.h"
#include "puzzles/GameItem.h"
#include "story/HintManager.h"

#include <algorithm>
#include <string>

void GetItemScript::Create(bool hideSelf) {
    // Init and Awake both lead here; after Init has run, the later Awake stops at this line, so
    // nothing is copied twice or hidden again.
    if (init) return;
    for (auto& a : anim)
        if (kami::Animator* figure = a.Get()) figure->GetNode()->SetActive(false);
    NewGameManager* gm = NewGameManager::instance.Get();
    // Swaps the configured item for the archive's own one of the same number, so the reward acts
    // on the object the archive holds. If the archive has none, the reward item becomes null and
    // Reward skips it.
    if (GameItem* item = rewardItem.Get())
        if (ArchiveScript* archive = gm ? gm->archiveScript.Get() : nullptr)
            rewardItem = archive->GetFromArchive(static_cast<int>(item->itemName));
    if (NewSceneScript* scene = scnScript.Get())
        if (kami::Node* canvas = NewGameManager::canvasRect.Get()) {
            // From here on scnScript points at the copy, not at the scene it was made from. The
            // copy stays inactive until the reward starts it.
            kami::Node* copy = GetEngine().Instantiate(*scene->GetNode(), canvas);
            scnCopy = copy;
            scnScript = copy ? copy->GetComponent<NewSceneScript>() : nullptr;
            if (copy) copy->SetActive(false);
        }
    init = true;
    if (hideSelf) GetNode()->SetActive(false);
}

void GetItemScript::Awake() {
    // Chapter copies are made hidden, so a pop-up is first woken when it is shown: that is no
    // time to hide it again.
    Create(false);
}

void GetItemScript::OnEnable() {
    // Points are reset on the first enabling only, so hiding and showing the pop-up later keeps
    // the progress made.
    if (firstActivation) {
        firstActivation = false;
        playerPoints = 0;
    }
    if (!init) return;
    StartAnimation();
    // A pop-up tied to a situation that is already in the save data hides itself again. The saved
    // list is optional, and a missing one counts as nothing completed.
    if (disableAfterSituation != SituationScript::SituationNames::None) {
        const auto& done = SaveLoadManager::LatestData().completedSituations;
        if (done && std::find(done->begin(), done->end(), static_cast<std::int32_t>(disableAfterSituation)) !=
                        done->end())
            GetNode()->SetActive(false);
    }
}

void GetItemScript::OnDestroy() {
    // The copy hangs under the canvas, not under this node, so it would outlive the pop-up if it
    // were not destroyed here.
    if (kami::Node* copy = scnCopy.Get()) GetEngine().Destroy(copy);
}

void GetItemScript::StartAnimation() {
    if (bgmName != DialogueScript::BGMName::None)
        if (NewGameManager* gm = NewGameManager::instance.Get()) gm->SetBGM(bgmName, true, 2.0f);
    PlayRandomAnimation();
}

// Draws all values for one appearance and replaces any round still running. Besides the loop
// itself, it is called by OnEnable, by Update after a pause and by a tap that was not the last one
// needed.
void GetItemScript::PlayRandomAnimation() {
    NewGameManager::Randomizer(1);
    randomDelay = kami::Random::Range(1.0f, 5.0f);
    NewGameManager::Randomizer(1);
    if (anim.size() < 2)
        randomAnim = anim.empty() ? nullptr : anim[0].Get();
    else
        randomAnim = anim[kami::Random::Range(0, static_cast<int>(anim.size()))].Get();
    NewGameManager::Randomizer(1);
    randomSpeed = kami::Random::Range(1.0f, 2.0f);
    NewGameManager::Randomizer(1);
    randomWaitTime = kami::Random::Range(0.0f, 2.0f);
    NewGameManager::Randomizer(1);
    randomAction = kami::Random::Range(0, 10);
    StopRoutine(playAnimCO);
    playAnimCO = {};
    // A routine is not started on a hidden pop-up; OnEnable draws again when it is shown.
    if (GetNode()->ActiveInHierarchy()) playAnimCO = StartRoutine(Appearance());
}

// A missing or inactive figure counts as finished, otherwise the waits in Appearance could hang.
// For a live one the current state must have played through once, with no transition running.
bool GetItemScript::Finished(kami::Animator* a) const {
    return !a || !a->IsActiveAndEnabled() ||
           (a->GetCurrentAnimatorStateInfo(0).normalizedTime >= 1 && !a->IsInTransition(0));
}

kami::Routine GetItemScript::Appearance() {
    if (NewGameManager::gamePaused) {
        startOver = true;
        co_return;
    }
    if (!waitForAnimInstead) co_await kami::WaitForSeconds{randomDelay};
    // Checked again because the game may have been paused during the delay.
    if (NewGameManager::gamePaused) {
        startOver = true;
        co_return;
    }
    // Makes the figure tappable again; until this point taps on the previous one are ignored.
    hit = false;
    kami::Animator* figure = randomAnim.Get();
    if (figure) {
        figure->GetNode()->SetActive(true);
        figure->speed = randomSpeed;
        figure->Play("Show", 0, 0);
    }
    if (waitForAnimInstead) {
        // Gives the animator a frame to enter the state just requested, so that Finished does not
        // judge the one before it.
        co_await kami::NextFrame{};
        co_await kami::WaitUntil([this] { return Finished(randomAnim.Get()); });
        NewGameManager::Randomizer(1);
        const int r = kami::Random::Range(0, 10);
        // Values 6 to 9 choose Show2 and 0 to 5 choose Show3, four against six of the ten possible
        // draws.
        if (kami::Animator* a = randomAnim.Get()) a->Play(r >= 6 ? "Show2" : "Show3", 0, 0);
        co_await kami::NextFrame{};
        co_await kami::WaitUntil([this] { return Finished(randomAnim.Get()); });
    } else {
        co_await kami::WaitForSeconds{randomWaitTime};
    }
    if (DialogueScript* line = otherdialogueAction.Get()) line->Actions();
    if (kami::Animator* a = randomAnim.Get()) {
        // Three of the ten possible draws lead to idle, the rest to hide; during a pause it is
        // hide whatever was drawn.
        const bool idles = randomAction == 3 || randomAction == 6 || randomAction == 9;
        a->SetTrigger(idles && !NewGameManager::gamePaused ? "idle" : "hide");
    }
    if (waitForAnimInstead) {
        co_await kami::NextFrame{};
        co_await kami::WaitUntil([this] { return Finished(randomAnim.Get()); });
    }
    // The next appearance replaces this one, which ends here.
    playAnimCO = {};
    // PlayRandomAnimation stops whatever playAnimCO holds; with the handle empty, this routine is
    // not stopped from within itself.
    PlayRandomAnimation();
}

void GetItemScript::Update() {
    if (startOver && !NewGameManager::gamePaused) {
        PlayRandomAnimation();
        startOver = false;
    }
}

// One tap counts per appearance, guarded by hit. With requiredPoints 3 the first two taps leave 2
// and 1 and start new rounds; the third leaves 0 and goes to GetReward.
void GetItemScript::ClickToGetPoints() {
    if (hit || NewGameManager::gamePaused) return;
    hit = true;
    ++playerPoints;
    if (kami::Animator* effect = effectAnim.Get()) {
        effect->SetTrigger("Hit");
        kami::SetWorldPosition(*effect->GetNode(), kami::Input::PointerPosition());
        if (kami::Text* left = amountLeftTxt.Get())
            left->text = std::to_string(requiredPoints - playerPoints);
    }
    if (effectSFX)
        if (SFXManager* sfx = SFXManager::instance.Get()) sfx->PlaySFX(effectSFX, 1);
    // The running round is stopped first, so it cannot send its own trigger to a figure that is
    // already hiding.
    StopRoutine(playAnimCO);
    playAnimCO = {};
    // Must come before PlayRandomAnimation, which may choose another figure and would leave the
    // tapped one showing. The doubled speed lasts until that figure's next appearance sets its
    // own.
    if (kami::Animator* a = randomAnim.Get()) {
        a->speed = 2;
        a->Play("Hide", 0, 0);
    }
    if (playerPoints < requiredPoints)
        PlayRandomAnimation();
    else
        GetReward();
}

void GetItemScript::GetReward() {
    // Pausing first blocks further taps while the reward is paid out; Reward or the answered offer
    // lifts it.
    NewGameManager::PauseGame(true);
    StopRoutine(getRewardCO);
    getRewardCO = StartRoutine(Reward());
}

kami::Routine GetItemScript::Reward() {
    NewGameManager* gm = NewGameManager::instance.Get();
    NewNotify* box = gm ? gm->notifyScript.Get() : nullptr;
    bool offered = false;
    if (GameItem* item = rewardItem.Get()) {
        const auto& collected = SaveLoadManager::LatestData().collecatableItems;
        const auto n = static_cast<std::int32_t>(item->itemName);
        // Has to be worked out before AddItemToSaveFile below, after which the item would always
        // look already collected.
        isNewItem = !collected || std::find(collected->begin(), collected->end(), n) == collected->end();
        if (box) {
            box->GetReward(item, isNewItem);
            offered = true;
        }
        item->AddItemToSaveFile();
    }
    if (rewardASituation != SituationScript::SituationNames::None && gm)
        gm->RewardSituaiton(rewardASituation);
    co_await kami::NextFrame{};
    // A single extra frame, not a loop: the reward goes on after at most three frames even if the
    // game stays paused or the figure is still moving.
    if (NewGameManager::gamePaused || !Finished(randomAnim.Get())) co_await kami::NextFrame{};
    co_await kami::NextFrame{};
    // Fetched again because the manager may have changed during the frames waited.
    gm = NewGameManager::instance.Get();
    if (NewSceneScript* scene = scnScript.Get())
        if (gm) gm->StartScene(scene);
    if (static_cast<int>(hasHint) > 0 || static_cast<int>(obviousHint) > 0)
        HintManager::SetHintType(hasHint, obviousHint, GameItem::GameItemNames::None);
    getRewardCO = {};
    // A reward that asked nothing of the player would leave the game paused for good; an offer
    // still on screen unpauses when it is answered.
    box = gm ? gm->notifyScript.Get() : nullptr;
    if (!(offered && box && box->IsShown())) NewGameManager::PauseGame(false);
    GetNode()->SetActive(false);
}

// Zero is refused on both sides, and the test on n also prevents a division by zero: (6, 3) is
// true, (7, 3) and (0, 3) are false.
bool GetItemScript::IsDivisble(int x, int n) {
    return x != 0 && n != 0 && x % n == 0;
}

KAMI_REGISTER_TYPES {
    kami::Register<GetItemScript>("GetItemScript")
        .KAMI_FIELD(requiredPoints)
        .KAMI_RUNTIME(playerPoints)
        .KAMI_FIELD(bgmName)
        .KAMI_FIELD(anim)
        .KAMI_RUNTIME(randomAnim)
        .KAMI_RUNTIME(randomSpeed)
        .KAMI_RUNTIME(randomWaitTime)
        .KAMI_RUNTIME(randomAction)
        .KAMI_RUNTIME(randomDelay)
        .KAMI_FIELD(rewardItem)
        .KAMI_FIELD(rewardASituation)
        .KAMI_FIELD(disableAfterSituation)
        .KAMI_FIELD(scnScript)
        .KAMI_FIELD(hasHint)
        .KAMI_FIELD(obviousHint)
        .KAMI_FIELD(effectAnim)
        .KAMI_FIELD(effectSFX)
        .KAMI_FIELD(amountLeftTxt)
        .KAMI_FIELD(otherdialogueAction)
        .KAMI_FIELD(waitForAnimInstead)
        .KAMI_RUNTIME(init)
        .KAMI_RUNTIME(startOver)
        .KAMI_RUNTIME(isNewItem)
        .KAMI_RUNTIME(hit)
        .KAMI_METHOD(ClickToGetPoints)
        .KAMI_METHOD(Init)
        .Check([](const GetItemScript& g, std::vector<std::string>& problems) {
            // Without figures the rounds would still run, but with nothing to see.
            if (g.anim.empty()) problems.push_back("a pop-up needs at least one figure in anim");
            for (std::size_t i = 0; i < g.anim.size(); ++i)
                if (!g.anim[i]) problems.push_back("anim entry " + std::to_string(i) + " is empty");
            // With 0 the first tap would still pay out, but the number left would read -1.
            if (g.requiredPoints < 1)
                problems.push_back("requiredPoints is " + std::to_string(g.requiredPoints) +
                                   "; the reward needs at least one tap");
        });
}
