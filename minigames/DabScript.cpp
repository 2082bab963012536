/*
 * Runs a round of the dance battle from OnEnable to StopMiniGame as a set of coroutines over
 * shared counters. OnEnable resets the round and starts StartGame, which plays the intro and then
 * starts CountDown; meanwhile Update launches FireAway, one routine per flying button. Hits and
 * misses come in through DanceNow, and DabNow weighs them by how far the bar has run down.
 * CountDown drains the bar, waits for the last flights and shows the result, unless missCount
 * passes 50 and WaitForShock takes over the ending. Both endings clear their routine handle and
 * then call StopMiniGame.
 */
#include "minigames/DabScript.h"

#include "core/GeneralUIScript.h"
#include "core/NewGameManager.h"
#include "core/RandomScnManager.h"
#include "core/SFXManager.h"
#include "core/SaveLoadManager.h"
#include "core/ScnGroups.h"
#include "platform/anim/Animator.h"
#include "platform/audio/AudioSource.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Random.h"
#include "platform/engine/TypeRegistry.h"
#include "platform/input/Input.h"
#include "platform/physics2d/Collider2D.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectGeometry.h"
#include "platform/ui/Text.h"
#include "puzzles/ArchiveScript.h"
#include "puzzles/GameItem.h"
#include "puzzles/GetItemScript.h"
#include "story/NewNotify.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace {

using Names = SituationScript::SituationNames;

// A save without a list of completed situations counts as nothing completed, so OnEnable then
// picks easyDifficulty and hides the reward object.
bool Completed(Names name) {
    const PlayerData& data = SaveLoadManager::LatestData();
    if (!data.completedSituations) return false;
    const auto& list = *data.completedSituations;
    return std::find(list.begin(), list.end(), static_cast<std::int32_t>(name)) != list.end();
}

// Can be null, so callers check it. Routines ask again after a co_await instead of keeping the
// pointer, since the manager may be gone by then.
NewGameManager* Gm() {
    return NewGameManager::instance.Get();
}

void PlayClip(const std::shared_ptr<kami::AudioClipAsset>& clip, float pitch) {
    NewGameManager* gm = Gm();
    if (gm && gm->SFXManager && clip) gm->SFXManager->PlaySFX(clip, pitch);
}

void Shake(kami::Node* node, float perc) {
    if (NewGameManager* gm = Gm(); gm && node) gm->HitObjectNow(node, false, perc);
}

// Measured in the canvas's own units. Without a canvas, or with one whose width is still zero,
// 1080 stands in so that Awake still gets a flight path of real length.
float ScreenWidth() {
    if (kami::Node* canvas = NewGameManager::canvasRect.Get()) {
        const float w = kami::LocalRect(*canvas).width;
        if (w > 0) return w;
    }
    return 1080;
}

} // namespace

// The negated test also catches NaN, so the division never runs on it. Rounding matters at the
// rank borders: a result of exactly 80.5 becomes 80, index 2, where rounding halves up would give
// 81, index 1.
int DabScript::FinalPoints(float playerPoints, float totalPoints) {
    if (!(totalPoints > 0)) return 0;
    return static_cast<int>(std::nearbyint(playerPoints / totalPoints * 100));
}

// Index 1 starts at 81 but CountDown counts a win from 80, so a result of 80 wins with index 2 and
// gets no reward.
int DabScript::RankIndex(int points) {
    if (points >= 96) return 0;
    if (points >= 81) return 1;
    if (points >= 70) return 2;
    if (points >= 60) return 3;
    if (points >= 50) return 4;
    return 5;
}

void DabScript::Awake() {
    const float w = ScreenWidth();
    // A position of exactly (0, 0) means unset; other values from the scene are kept. On a canvas
    // 1080 wide the buttons fly from x = 1296 to x = -648.
    if (startPos == kami::Vector2{}) startPos = {1.2f * w, 0};
    if (endPos == kami::Vector2{}) endPos = {-0.6f * w, 0};
    // FireAway keeps raising launchSpeed, so the starting value is saved here for OnEnable to
    // restore. Awake must therefore run before the first OnEnable.
    defaultSpeed = launchSpeed;
    privatehitbtns = hitButtons;
    privateCanShoot.assign(hitButtons.size(), false);
}

// Without a bar this stays at 1: DabNow then gives every event zero weight, and CountDown leaves
// its loop on the first pass.
float DabScript::Fill() const {
    const kami::Image* bar = countdownBar.Get();
    return bar ? bar->fillAmount : 1;
}

// A missing animator counts as finished, so the routines that wait on an animation do not hang
// when none is assigned.
bool DabScript::StateDone(const kami::Animator* a) const {
    return !a || a->GetCurrentAnimatorStateInfo(0).normalizedTime >= 1;
}

// Moves only the node. A running FireAway reads the position back each frame, so a button reset in
// mid-flight goes on from the start position unless its flight is ended too.
void DabScript::PutAtStart(kami::Button& btn) const {
    btn.GetNode()->rect.anchoredPosition = startPos;
}

void DabScript::OnEnable() {
    if (shockAnim) shockAnim->GetNode()->SetActive(false);
    // The object's active state doubles as the reward's condition: CountDown calls Reward only
    // while it is active.
    if (kami::Node* r = rewardGO.Get())
        r->SetActive(Completed(Names::WaterBottleFromDollARank) &&
                     !Completed(Names::GetGlassesFromDabBattleSRank));
    launchSpeed = defaultSpeed;
    difficulty = Completed(Names::WaterBottleFromDollARank) ? defaultDifficulty : easyDifficulty;
    gameEnds = false;
    playerPoints = totalPoints = 0;
    greatCount = missCount = 0;
    for (auto& b : hitButtons)
        if (kami::Button* btn = b.Get()) btn->interactable = false;
    if (kami::Image* bar = countdownBar.Get()) bar->fillAmount = 1;
    if (kami::Text* t = resultPointTxt.Get()) t->GetNode()->SetActive(false);
    if (kami::Animator* a = comboAnim.Get()) a->Play("Static", 0, 0);
    if (NewGameManager* gm = Gm()) gm->SetBGM(DialogueScript::BGMName::SadSong, true, 2.0f);
    if (kami::Collider2D* zone = hitZone.Get()) zone->GetNode()->SetActive(true);
    // Routines left from an earlier round are stopped before StartGame begins, otherwise two
    // countdowns could drain the same bar.
    auto& routines = GetEngine().Routines();
    if (routines.IsRunning(countDownCO)) StopRoutine(countDownCO);
    if (routines.IsRunning(startGameCO)) StopRoutine(startGameCO);
    countDownCO = {};
    for (auto& b : hitButtons)
        if (kami::Button* btn = b.Get()) PutAtStart(*btn);
    canLaunch = true;
    startGameCO = StartRoutine(StartGame());
    NewGameManager::Randomizer(1);
    const int r = kami::Random::Range(0, 10);
    if (kami::Animator* d = dollAnim.Get()) {
        d->SetEnabled(true);
        d->Play(r >= 6 ? "DanceMove" : "DanceMove2", 0, 0);
    }
}

// The frame's wait after Play gives the animator time to enter the new state; polled at once,
// StateDone could still see the finished one.
kami::Routine DabScript::StartGame() {
    co_await kami::NextFrame{};
    co_await kami::WaitUntil([this] { return StateDone(anim.Get()); });
    if (kami::Animator* a = anim.Get()) a->Play("StartGame", 0, 0);
    co_await kami::NextFrame{};
    co_await kami::WaitUntil([this] { return StateDone(anim.Get()); });
    canLaunch = true;
    countDownCO = StartRoutine(CountDown());
    co_await kami::WaitForSeconds{1};
    // The extra item appears a second into the countdown, and only between its two situations: the
    // requirement completed, the reward not yet. CountDown hides it again.
    if (GetItemScript* item = hasGetItem.Get();
        item && Completed(getItemRequirement) && !Completed(getItemReward)) {
        item->Init();
        item->GetNode()->SetActive(true);
    }
    startGameCO = {};
}

// The interactable flag marks a button as in flight: FireAway raises it at launch and drops it
// after the return, so a button is not launched twice at once.
void DabScript::Update() {
    if (gameEnds || !canLaunch) return;
    if (buttonInt < 0 || buttonInt >= static_cast<int>(hitButtons.size())) return;
    kami::Button* btn = hitButtons[buttonInt].Get();
    if (btn && !btn->interactable && btn->Enabled()) StartRoutine(FireAway());
}

kami::Routine DabScript::FireAway() {
    // The index is copied because buttonInt is redrawn while this flight is still running.
    const int i = buttonInt;
    kami::Ref<kami::Button> ref = hitButtons[i];
    launchAnother = false;
    if (kami::Button* btn = ref.Get()) {
        btn->interactable = true;
        btn->SetEnabled(true);
        PutAtStart(*btn);
    }
    co_await kami::WaitForSeconds{waitTime};
    launchAnother = true;
    // Flights speed up as the bar empties: at half a bar and a difficulty of 25 this adds 12.5
    // units a second. The speed is shared, so buttons already in the air get faster too.
    launchSpeed += (1 - Fill()) * difficulty;
    fireCount += 1;
    if (buttonInt >= 0 && buttonInt < static_cast<int>(privateCanShoot.size()))
        privateCanShoot[buttonInt] = true;
    while (true) {
        kami::Button* btn = ref.Get();
        if (!btn || btn->GetNode()->rect.anchoredPosition.x <= endPos.x) break;
        btn->GetNode()->rect.anchoredPosition.x -= GetEngine().time.deltaTime * launchSpeed;
        // Once the pause after a launch is over, buttonInt is redrawn each frame until it lands on
        // an idle button, which Update then launches. That launch lowers launchAnother, which
        // stops the redrawing in all flights for another waitTime.
        if (launchAnother) {
            NewGameManager::Randomizer(1);
            buttonInt = kami::Random::Range(0, static_cast<int>(hitButtons.size()));
        }
        // Disabling the button component from outside ends its flight early; it is enabled again
        // below, after the pause.
        if (!btn->Enabled() || missCount > 50) break;
        co_await kami::NextFrame{};
    }
    fireCount -= 1;
    if (i < static_cast<int>(privateCanShoot.size())) privateCanShoot[i] = false;
    if (kami::Button* btn = ref.Get()) PutAtStart(*btn);
    NewGameManager::Randomizer(1);
    co_await kami::WaitForSeconds{waitTime};
    waitTime = kami::Random::Range(0.5f, 1.0f);
    if (kami::Button* btn = ref.Get()) {
        btn->interactable = false;
        btn->SetEnabled(true);
    }
    canLaunch = true;
}

// Without canDab the call is a miss. With canDab but no tap the doll only dances and nothing is
// scored. canDabNow must be set first because DabNow reads it to tell a hit from a miss.
void DabScript::DanceNow(kami::Button* btn, bool canDab, bool tapped) {
    canDabNow = canDab;
    if (!canDab) {
        DabNow();
        if (kami::Animator* d = dollAnim.Get()) d->Play("Silent==", 0, 0);
        return;
    }
    if (tapped) {
        DabNow();
        if (btn) PutAtStart(*btn);
    }
    NewGameManager::Randomizer(1);
    const int r = kami::Random::Range(0, 10);
    if (kami::Animator* d = dollAnim.Get()) d->Play(r < 6 ? "DabGame2" : "DabGame", 0, 0);
}

// The weight w grows from 0 to 1 as the bar empties. With half a bar left and a multiplier of 100,
// a hit adds 50 to both sums, while a miss takes 12.5 from playerPoints and still adds 50 to
// totalPoints. One of each gives 37.5 of 100, shown as 38.
void DabScript::DabNow() {
    const float w = 1 - Fill();
    if (canDabNow) {
        playerPoints += w * multiplier;
        PlayClip(correctSFX, 1);
        comboCount += 1;
        greatCount += 1;
    } else {
        playerPoints += multiplier * (w * -0.25f);
        NewGameManager* gm = Gm();
        const kami::AudioSource* channel = gm && gm->SFXManager ? gm->SFXManager->currentAs.Get() : nullptr;
        // While the current sound channel still holds the miss clip it is not started again, so
        // quick misses do not pile up.
        if (!channel || channel->clip != wrongSfx) PlayClip(wrongSfx, 1);
        comboCount = 0;
        missCount += 1;
        if (kami::Animator* c = comboAnim.Get()) c->SetTrigger("miss");
        if (kami::Text* t = resultPointTxt.Get()) t->GetNode()->SetActive(false);
        if (missCount > 50) {
            ShockPlayer();
            return;
        }
    }
    // During the battle resultPointTxt shows the combo, from the second hit in a row; a miss hides
    // it.
    if (comboCount > 1) {
        if (kami::Animator* c = comboAnim.Get()) c->SetTrigger(StateDone(c) ? "combo" : "comboStay");
        if (kami::Text* t = resultPointTxt.Get()) {
            t->text = std::to_string(comboCount);
            t->GetNode()->SetActive(true);
            Shake(t->GetNode(), 0.1f);
        }
    }
    if (playerPoints <= 0) playerPoints = 0;
    totalPoints += w * multiplier;
}

kami::Routine DabScript::CountDown() {
    if (kami::Image* bar = countdownBar.Get()) bar->fillAmount = 1;
    while (Fill() > 0) {
        if (kami::Image* bar = countdownBar.Get())
            bar->fillAmount -= GetEngine().time.deltaTime * timeSpeed;
        else
            break;
        // Past 50 misses ShockPlayer has already started the other ending, so this routine stops
        // without showing a result.
        if (missCount > 50) {
            if (GetItemScript* item = hasGetItem.Get()) item->GetNode()->SetActive(false);
            countDownCO = {};
            co_return;
        }
        co_await kami::NextFrame{};
    }
    // Must be raised before the wait: it stops Update from launching, so fireCount can run down to
    // zero.
    gameEnds = true;
    co_await kami::WaitUntil([this] { return fireCount <= 0; });
    if (GetItemScript* item = hasGetItem.Get()) item->GetNode()->SetActive(false);
    PlayClip(whistleSFX, 1.5f);
    co_await kami::WaitForSeconds{1.5};
    const int points = FinalPoints(playerPoints, totalPoints);
    if (kami::Text* t = missTxt.Get()) t->text = std::to_string(missCount / 2);
    if (kami::Text* t = greatTxt.Get()) t->text = std::to_string(greatCount);
    // Misses made while the last buttons were landing can still start the shock. The ending is
    // then left to WaitForShock, and finalPoints keeps its earlier value.
    if (shockDone) {
        countDownCO = {};
        co_return;
    }
    finalPoints = points;
    const int rank = RankIndex(points);
    if (rank == 0)
        if (kami::Animator* a = anim.Get()) a->SetTrigger("great");
    if (kami::Image* img = resultRankImg.Get(); img && rank < static_cast<int>(rankSprites.size()))
        img->sprite = rankSprites[rank];
    if (kami::Text* t = resultPointTxt.Get()) t->GetNode()->SetActive(false);
    if (kami::Animator* a = anim.Get()) a->Play("ShowRank", 0, 0);
    GeneralUIScript::LoadingScene(GeneralUIScript::LoadingState::NowLoading);
    co_await kami::NextFrame{};
    co_await kami::WaitUntil([this] { return StateDone(anim.Get()); });
    GeneralUIScript::LoadingScene(GeneralUIScript::LoadingState::End);
    proceedFromResult = true;
    co_await kami::NextFrame{};
    if (points >= 81 && rewardGO && rewardGO->ActiveSelf()) Reward();
    GeneralUIScript::ShowTap(false, false);
    // The reward's box is answered first: a press while it is open, or the one that closed it,
    // belongs to the box and leaves the rank (and the tap prompt) up for a tap of its own.
    std::int64_t boxSeen = -2;
    // The box is checked before the press within the same frame. If it was last seen on frame 200,
    // presses on 200 and 201 are ignored and one on 202 closes the rank. The starting value of -2
    // lets a press count at once when no box appears.
    co_await kami::WaitUntil([this, &boxSeen] {
        const std::int64_t frame = GetEngine().time.frameCount;
        NewGameManager* manager = Gm();
        if (manager && manager->notifyScript && manager->notifyScript->IsShown()) boxSeen = frame;
        if (kami::Input::PointerPressedThisFrame() && frame > boxSeen + 1) proceedFromResult = false;
        return !proceedFromResult;
    });
    if (kami::Animator* a = anim.Get()) a->Play("HideRank", 0, 0);
    co_await kami::NextFrame{};
    co_await kami::WaitUntil([this] { return StateDone(anim.Get()); });
    NewGameManager* gm = Gm();
    if (gm && gm->endScnManager)
        if (ScnGroups* group = gm->endScnManager->CurrentScnGroup(false))
            group->Actions(points < 80 ? ScnGroups::CheckEnd::Lose : ScnGroups::CheckEnd::Win);
    countDownCO = {};
    if ((gm = Gm())) gm->StopMiniGame(NewGameManager::MiniGameType::DabGame);
}

// Without an item nothing is granted, not even the situation. An archived copy replaces the
// scene's item in the field, so later calls use the copy as well.
void DabScript::Reward() {
    GameItem* item = gItemRewardSRank.Get();
    if (!item) return;
    NewGameManager* gm = Gm();
    if (gm && gm->archiveScript)
        if (GameItem* copy = gm->archiveScript->GetFromArchive(static_cast<int>(item->itemName))) {
            gItemRewardSRank = copy;
            item = copy;
        }
    if (gm && gm->notifyScript) gm->notifyScript->GetReward(item, true);
    item->AddItemToSaveFile();
    if (gm) gm->RewardSituaiton(rewardSituationS);
}

// A shock still running is stopped first, so a further miss restarts the sequence instead of
// running two side by side.
void DabScript::ShockPlayer() {
    if (GetEngine().Routines().IsRunning(shockCO)) StopRoutine(shockCO);
    if (NewGameManager* gm = Gm()) gm->SetBGM(DialogueScript::BGMName::Stop, true, 2.0f);
    shockCO = StartRoutine(WaitForShock());
}

kami::Routine DabScript::WaitForShock() {
    if (shockAnim) shockAnim->GetNode()->SetActive(true);
    shockDone = true;
    co_await kami::WaitForSeconds{2};
    // Presses during the two seconds before this are not polled. The condition itself lowers
    // shockDone on a press, which ends the wait.
    co_await kami::WaitUntil([this] {
        if (kami::Input::PointerPressedThisFrame()) shockDone = false;
        return !shockDone;
    });
    if (kami::Animator* s = shockAnim.Get()) s->Play("ShockNow", 0, 0);
    co_await kami::WaitForSeconds{1.8};
    if (kami::Node* tv = tvBadConnectionGO.Get()) tv->SetActive(true);
    if (NewGameManager* gm = Gm(); gm && gm->endScnManager) (void)gm->endScnManager->CurrentScnGroup(true);
    // The bad-connection screen stays until its "tap to continue" has led back to the main menu:
    // the menu may already count as current behind the end scene, and the screen must not vanish
    // before it has been tapped (the player would be left on the group's empty stage).
    leftForMainMenu = false;
    co_await kami::WaitUntil([this] {
        return leftForMainMenu && NewGameManager::currentUI == NewGameManager::UIType::MainMenu &&
               !NewGameManager::kamishibaiCut;
    });
    if (kami::Node* tv = tvBadConnectionGO.Get()) tv->SetActive(false);
    if (shockAnim) shockAnim->GetNode()->SetActive(false);
    shockDone = false;
    shockCO = {};
    if (NewGameManager* gm = Gm()) gm->StopMiniGame(NewGameManager::MiniGameType::DabGame);
}

// The flag is raised before leaving, so repeated taps start only one return to the menu.
// WaitForShock waits for this flag before it takes the screen down.
void DabScript::BackFromBadConnection() {
    if (leftForMainMenu || NewGameManager::kamishibaiCut) return;
    leftForMainMenu = true;
    if (NewGameManager* gm = Gm()) gm->BackToMainMenu(true, NewGameManager::UIType::SelectStory);
}

// The check reports setups that the code survives but cannot play properly: without buttons Update
// launches nothing, and with too few pictures CountDown leaves the rank image as it was. Six
// matches the indices 0 to 5 of RankIndex.
KAMI_REGISTER_TYPES {
    kami::Register<DabScript>("DabScript")
        .Check([](const DabScript& s, std::vector<std::string>& problems) {
            if (s.hitButtons.empty()) problems.push_back("the dance battle has no hit buttons (hitButtons)");
            if (s.rankSprites.size() != 6)
                problems.push_back("the dance battle needs six rank pictures S to E (rankSprites), has " +
                                   std::to_string(s.rankSprites.size()));
        })
        .KAMI_FIELD(hitButtons)
        .KAMI_RUNTIME(buttonInt)
        .KAMI_FIELD(hitZone)
        .KAMI_FIELD(anim)
        .KAMI_FIELD(dollAnim)
        .KAMI_FIELD(missTxt)
        .KAMI_FIELD(greatTxt)
        .KAMI_FIELD(resultPointTxt)
        .KAMI_FIELD(resultRankImg)
        .KAMI_FIELD(rankSprites)
        .KAMI_FIELD(comboAnim)
        .KAMI_FIELD(correctSFX)
        .KAMI_FIELD(wrongSfx)
        .KAMI_FIELD(whistleSFX)
        .KAMI_FIELD(startPos)
        .KAMI_FIELD(endPos)
        .KAMI_FIELD(launchSpeed)
        .KAMI_FIELD(timeSpeed)
        .KAMI_FIELD(waitTime)
        .KAMI_FIELD(countdownBar)
        .KAMI_RUNTIME(playerPoints)
        .KAMI_FIELD(multiplier)
        .KAMI_RUNTIME(totalPoints)
        .KAMI_RUNTIME(greatCount)
        .KAMI_RUNTIME(missCount)
        .KAMI_RUNTIME(comboCount)
        .KAMI_RUNTIME(canLaunch)
        .KAMI_RUNTIME(gameEnds)
        .KAMI_FIELD(hasGetItem)
        .KAMI_FIELD(getItemRequirement)
        .KAMI_FIELD(getItemReward)
        .KAMI_FIELD(gItemRewardSRank)
        .KAMI_FIELD(rewardSituationS)
        .KAMI_FIELD(rewardGO)
        .KAMI_FIELD(tvBadConnectionGO)
        .KAMI_FIELD(defaultDifficulty)
        .KAMI_FIELD(easyDifficulty)
        .KAMI_RUNTIME(difficulty)
        .KAMI_RUNTIME(proceedFromResult)
        .KAMI_RUNTIME(canDabNow)
        .KAMI_FIELD(shockAnim)
        .KAMI_RUNTIME(shockDone)
        .KAMI_RUNTIME(launchAnother)
        .KAMI_RUNTIME(fireCount)
        .KAMI_RUNTIME(finalPoints)
        .KAMI_RUNTIME(leftForMainMenu)
        .KAMI_METHOD(BackFromBadConnection);
}
