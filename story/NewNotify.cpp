/*
 * Runs one modal message box from question to answer. An opener loads the texts if needed, picks a
 * message and passes it to ShowText2, which pauses the game unless told not to, chooses the button
 * layout and stores the reason in notifySource. YesBtn and NoBtn both lead to Answer, which acts
 * on that stored reason and then closes the box. The item openers set showItemImage and
 * showNewItem beforehand, because ShowText2 reads and clears them. showCount and answering cover
 * answers that open another box or arrive while one is still being handled.
 */
#include "story/NewNotify.h"

#include "core/GeneralUIScript.h"
#include "core/NewGameManager.h"
#include "core/RandomScnManager.h"
#include "core/SFXManager.h"
#include "core/SaveLoadManager.h"
#include "core/ScnGroups.h"
#include "core/UIAnim.h"
#include "minigames/AdAttackScript.h"
#include "platform/anim/Animator.h"
#include "platform/app/App.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/Node.h"
#include "platform/engine/TypeRegistry.h"
#include "platform/store/Preferences.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "puzzles/ArchiveScript.h"
#include "puzzles/BagSlot.h"
#include "puzzles/GameItem.h"
#include "startup/LanguageSetting.h"
#include "story/HintManager.h"
#include "story/NewDialogueManager.h"
#include "story/SelectStoryScript.h"
#include "story/StoryScript.h"

#include <algorithm>

using Names = SituationScript::SituationNames;

namespace {

// Accepts null, so optional nodes need no check at the call. SetActive runs only when the node's
// own flag really changes.
void ShowNode(kami::Node* n, bool on) {
    if (n && n->ActiveSelf() != on) n->SetActive(on);
}

// A button is the parent object of its label.
kami::Node* ButtonOf(kami::Text* label) {
    // A missing label gives null, which ShowNode ignores.
    return label ? label->GetNode()->Parent() : nullptr;
}

// Without a saved list nothing counts as completed. The list holds plain integers, hence the cast
// before the search.
bool Completed(Names name) {
    const PlayerData& data = SaveLoadManager::LatestData();
    if (!data.completedSituations) return false;
    const auto& list = *data.completedSituations;
    return std::find(list.begin(), list.end(), static_cast<std::int32_t>(name)) != list.end();
}

// Looked up afresh on each call and null while there is no game manager, so callers test the
// result.
UIAnim* Animator() {
    NewGameManager* gm = NewGameManager::instance.Get();
    return gm ? gm->uiAnimator.Get() : nullptr;
}

} // namespace

// Returns a reference, so the fallback has to be a static string that outlives the call. With
// three entries, languageInt 2 gives the third; 3 or -1 gives the empty text instead of reading
// outside the list.
const std::string& NewNotify::InLanguage(const TextList& list) {
    static const std::string none;
    const int i = LanguageSetting::languageInt;
    return i >= 0 && i < static_cast<int>(list.size()) ? list[i] : none;
}

bool NewNotify::IsShown() const {
    return rectTransform && rectTransform->ActiveInHierarchy();
}

// An opener may have initiated the box before Start runs; the check then leaves the open box
// alone.
void NewNotify::Start() {
    if (!initiated) Initiate();
}

void NewNotify::Initiate() {
    // Loads the texts before anything reads them. A repeated Initiate finds them loaded and does
    // not hide the box again.
    CheckLanguage();
    // The box starts hidden; every opener shows it.
    if (!initiated && rectTransform && showCount == 0) rectTransform->SetActive(false);
    initiated = true;
}

// ---- openers ------------------------------------------------------------------------------------

void NewNotify::AskMainMenu() {
    // ShowText2 has the same check, but that would come too late here: InLanguage reads the list
    // on the next line and would find it empty.
    if (!initiated) Initiate();
    notifyString = InLanguage(askMainMenuStr);
    // Two buttons, and the last argument leaves the pause state untouched. The "No" branch in
    // Answer matches this by not unpausing.
    ShowText2(notifyString, Source::BackToMainMenu, true, false, true);
}

void NewNotify::AskExitGame() {
    if (!initiated) Initiate();
    notifyString = InLanguage(exitGameStr);
    ShowText2(notifyString, Source::ExitGame, true, false, true);
}

void NewNotify::ShowNoInternet() {
    if (!initiated) Initiate();
    notifyString = InLanguage(noInternetStr);
    // Answer has no case for this source, so both buttons just close the box.
    ShowText2(notifyString, Source::NoInternet, true, false, false);
}

void NewNotify::InventoryFull() {
    if (!initiated) Initiate();
    // The message goes straight to ShowText2, so notifyString keeps the earlier text, which
    // AskHint can show again.
    ShowText2(InLanguage(bagFullStr), Source::InventoryFull, false, false, false);
}

void NewNotify::NoStory() {
    if (!initiated) Initiate();
    notifyString = InLanguage(noStoryStr);
    ShowText2(notifyString, Source::Default, false, false, false);
}

void NewNotify::AskSponsorAd() {
    if (!initiated) Initiate();
    // GetSponsorStr fills its own list on first use; CheckLanguage does not load it.
    notifyString = InLanguage(GetSponsorStr());
    ShowText2(notifyString, Source::AskSponsor, true, false, false);
}

void NewNotify::AskYesNo(const std::string& yesNoStr) {
    // Shares the sponsor source, so the answer goes to the current scene group whatever the
    // question was. The caller passes finished text; no language lookup happens here.
    ShowText2(yesNoStr, Source::AskSponsor, true, false, false);
}

void NewNotify::ResetChaptersInStory() {
    if (!initiated) Initiate();
    // The story's name goes between two halves of the sentence. With no current story the name
    // stays empty and the halves join directly.
    std::string story;
    if (StoryScript* s = SelectStoryScript::currentStory.Get()) story = s->GetName();
    notifyString = InLanguage(resetChaptersStr) + story + InLanguage(resetChaptersStr2);
    ShowText2(notifyString, Source::ResetChapter, true, false, false);
}

void NewNotify::ReplayAdAttack() {
    if (!initiated) Initiate();
    notifyString = InLanguage(replayAtkStr);
    ShowText2(notifyString, Source::AskReplayAdAttack, true, false, false);
}

void NewNotify::GetReward(GameItem* reward, bool showItem) {
    if (!initiated) Initiate();
    NewGameManager* gm = NewGameManager::instance.Get();
    ::SFXManager* sfx = gm ? gm->SFXManager.Get() : nullptr;
    if (sfx) sfx->PlaySFX(::SFXManager::SFXName::Reward, 1);
    // Kept until the answer, which decides where the item goes; each way through Answer for this
    // source clears it again.
    currentReward = reward;
    showNewItem = showItem;
    notifyTitle = reward ? reward->GetName() : std::string();
    notifyString = reward ? reward->GetDes() : std::string();
    // An item without an image sets the sprite to null, so the previous item's picture does not
    // stay in the box.
    if (kami::Image* picture = itemImage.Get())
        picture->sprite = reward && reward->img ? reward->img->sprite : nullptr;
    // Must be set before ShowText2, which picks the picture layout from it and then clears it.
    showItemImage = true;
    if (sfx) sfx->PlaySFX(::SFXManager::SFXName::NewClue, 2);
    ShowText2(notifyString, Source::GetReward, true, false, false);
    // The picture layout leaves the button labels as the last box had them, so they are set here.
    if (yesTxt) yesTxt->text = InLanguage(addToBagStr);
    if (noTxt) noTxt->text = InLanguage(putAwayStr);
    // ShowText2 hides the title for every box, so it can only be filled and shown after that call.
    if (kami::Text* t = title.Get()) {
        t->text = notifyTitle;
        ShowNode(t->GetNode(), true);
    }
}

void NewNotify::GetItemFromArchive(GameItem* gItem) {
    if (!initiated) Initiate();
    currentReward = gItem;
    // An item from the collection always gets the new-item mark, while GetReward lets its caller
    // decide. The different source also matters: Answer does not store a declined collection item
    // again.
    showNewItem = true;
    notifyTitle = gItem ? gItem->GetName() : std::string();
    notifyString = gItem ? gItem->GetDes() : std::string();
    if (kami::Image* picture = itemImage.Get())
        picture->sprite = gItem && gItem->img ? gItem->img->sprite : nullptr;
    showItemImage = true;
    ShowText2(notifyString, Source::GetItemFromArchive, true, false, false);
    if (yesTxt) yesTxt->text = InLanguage(addToBagStr);
    if (noTxt) noTxt->text = InLanguage(putAwayStr);
    if (kami::Text* t = title.Get()) {
        t->text = notifyTitle;
        ShowNode(t->GetNode(), true);
    }
}

void NewNotify::AskHint(HintType type) {
    if (!initiated) Initiate();
    using H = HintType;
    // The switch picks the text and, through endScene or backMM, the kind of box opened below.
    // Hints that offer a journey get Yes and No; the others get a plain message.
    switch (type) {
    case H::GoToEndScene:
    case H::T_C1_FindTheGirls:
    case H::T_C2_SayNoToAds:
    case H::T_C3_DollWithBottle:
    case H::T_C3_DollWithGlasses:
    case H::T_C3_DefeatTheDemon:
        notifyString = HintText(type);
        endScene = true;
        break;
    case H::GoToMainMenu:
        notifyString = HintText(type);
        backMM = true;
        break;
    case H::T_C2_FindTheSign:
        // The sign hint stays behind the hint button: the player may want to read it again.
        notifyString = HintText(type);
        RandomScnManager::SetMissionCount(0);
        ShowText2(notifyString, Source::HintBackToMainMenu, true, false, false);
        return;
    case H::T_TapEverywhere:
    case H::T_FindCluesInOtherChapter:
    case H::NewClue:
    case H::Tips:
    case H::T_C1_VisitC4:
    case H::T_C4_GetRice:
    case H::T_C4_GetJossStick:
    case H::LookInInventory:
        notifyString = HintText(type);
        break;
    default:
        break; // the previous message again
    }
    NewGameManager* gm = NewGameManager::instance.Get();
    if (gm && gm->hintManager) gm->hintManager->ResetHint();
    // endScene wins if both flags are set, and it also resets the mission count. Each flag is
    // cleared after its box opens, so the next hint does not inherit it.
    if (endScene) {
        RandomScnManager::SetMissionCount(0);
        ShowText2(notifyString, Source::HintBackToMainMenu, true, false, false);
        endScene = false;
    } else if (backMM) {
        ShowText2(notifyString, Source::HintBackToMainMenu, true, false, false);
        backMM = false;
    } else {
        ShowText2(notifyString, Source::Default, false, false, false);
    }
}

// ---- showing ------------------------------------------------------------------------------------

void NewNotify::ShowText2(const std::string& message, Source source, bool isYesNo, bool noBtns,
                          bool doNotPause) {
    if (!initiated) Initiate();
    // Counted on each opening. Answer compares the count before and after its work to see whether
    // the box was opened again.
    ++showCount;
    if (countdownImg) countdownImg->fillAmount = 0;
    if (countdownImg2) countdownImg2->fillAmount = 0;
    // Skipping the pause does not resume a game that is already paused.
    if (!doNotPause) NewGameManager::PauseGame(true);
    if (title) ShowNode(title->GetNode(), false);
    ShowNode(rectTransform.Get(), true);
    if (text) text->text = message;
    // A one-time request: cleared once used, so the next box hides the mark unless its opener asks
    // again.
    if (showNewItem) {
        ShowNode(newItem.Get(), true);
        showNewItem = false;
    } else if (newItem && newItem->ActiveSelf()) {
        newItem->SetActive(false);
    }
    kami::Node* yes = ButtonOf(yesTxt.Get());
    kami::Node* no = ButtonOf(noTxt.Get());
    kami::Node* box = rectTransform.Get();
    // The picture layout takes precedence over isYesNo and noBtns, and always shows both buttons.
    if (showItemImage) {
        if (text) text->alignment = kami::TextAnchor::UpperCenter;
        if (notifyAnim) notifyAnim->Play("ShowImage", 0, 0);
        showItemImage = false;
        ShowNode(yes, true);
        ShowNode(no, true);
        // With the initial values the picture box sits at y -475 and a text-only box at y -400,
        // with the same x. The position is set on each opening because the same node serves both
        // layouts.
        if (box) box->rect.anchoredPosition = defaultPos;
    } else {
        if (text) text->alignment = kami::TextAnchor::MiddleCenter;
        if (isYesNo) {
            if (notifyAnim) notifyAnim->Play("TwoButtons", 0, 0);
            if (yesTxt) yesTxt->text = InLanguage(yesStr);
            if (noTxt) noTxt->text = InLanguage(noStr);
            ShowNode(yes, true);
            ShowNode(no, true);
        } else {
            // Both button nodes follow noBtns here, but only the No label gets a new text.
            ShowNode(yes, !noBtns);
            ShowNode(no, !noBtns);
            if (notifyAnim) notifyAnim->Play("OneButton", 0, 0);
            if (noTxt) noTxt->text = InLanguage(putAwayStr);
        }
        if (box) box->rect.anchoredPosition = textOnlyPos;
    }
    // CloseBox makes the same call with the first two flags swapped.
    if (UIAnim* ui = Animator()) ui->FadeOutToWhite(false, true, 1);
    // Replaces the reason of a box that was still open, so an unanswered earlier question is
    // dropped.
    notifySource = source;
}

// ---- answers ------------------------------------------------------------------------------------

void NewNotify::YesBtn() {
    Answer(true);
}

void NewNotify::NoBtn() {
    Answer(false);
}

void NewNotify::Answer(bool yes) {
    // A finish step that lands while this box is still answering (the advertising gate closing
    // the box as a "No", say) is the same answer, not a second one.
    if (answering) return;
    answering = true;
    // If the count is 4 here and the answer calls ShowText2, it is 5 at the end, and the new box
    // must stay up.
    const unsigned shownBefore = showCount;
    NewGameManager* gm = NewGameManager::instance.Get();
    bool close = true;
    switch (notifySource) {
    case Source::ExitGame:
        // The normal closing still follows, so nothing here relies on the quit taking effect at
        // once.
        if (yes) kami::App::Quit();
        break;
    case Source::AskSponsor:
        // Without a manager or a current group the answer has no effect beyond closing the box.
        if (gm && gm->endScnManager)
            if (ScnGroups* group = gm->endScnManager->CurrentScnGroup(false))
                group->Actions(yes ? ScnGroups::CheckEnd::Yes : ScnGroups::CheckEnd::No);
        break;
    case Source::GetReward:
    case Source::GetItemFromArchive: {
        const bool fromArchive = notifySource == Source::GetItemFromArchive;
        if (yes) {
            // An item from the collection asks for a check at this moment; a reward reads the
            // stored flag.
            const bool full = fromArchive ? BagSlot::CheckBagFull() : BagSlot::bagFull;
            if (full) {
                // "Item sent to collection", as the message that follows says.
                if (!fromArchive && gm) gm->AddToInventory(currentReward.Get(), false);
                currentReward = nullptr;
                CloseBox();
                // The box was closed just above, so the common closing at the end must not fade
                // and unpause a second time.
                close = false;
                InventoryFullLater();
            } else {
                TakeItem(fromArchive);
            }
        } else {
            // A declined reward is still handed to the inventory code, with false where TakeItem
            // passes true. A declined collection item needs no such step.
            if (!fromArchive && gm) gm->AddToInventory(currentReward.Get(), false);
            currentReward = nullptr;
        }
        break;
    }
    case Source::BackToMainMenu:
        if (yes) {
            BackToMainMenuYes();
        } else {
            // Staying in the chapter brings back the menu button and story mode. Opening this
            // question did not pause the game, so closing it must not unpause either.
            if (gm && gm->archiveScript) gm->archiveScript->ShowBackToMenuButton(true);
            NewGameManager::SetCurrentUI(NewGameManager::UIType::StoryMode);
            doNotUnpause = true;
        }
        break;
    case Source::ResetChapter:
        if (yes)
            if (StoryScript* s = SelectStoryScript::currentStory.Get()) s->ResetAllChapters();
        break;
    case Source::HintBackToMainMenu:
        if (yes) {
            // Changed before the shared exit code runs, so anything reading the source meanwhile
            // sees an ordinary return to the menu.
            notifySource = Source::BackToMainMenu;
            HintManager::SetHintMM(true);
            BackToMainMenuYes();
        } else if (gm && gm->hintManager) {
            gm->hintManager->ResetHint();
        }
        break;
    case Source::AskReplayAdAttack:
        if (yes) AdAttackScript::reset = true;
        break;
    case Source::HintMode:
        // Sets the live switch and the saved preference together, as 1 or 0, so the two agree.
        HintManager::hintsEnabled = yes;
        kami::Preferences::SetInt("Hints", yes ? 1 : 0);
        break;
    default:
        break;
    }
    if (close) {
        if (showCount == shownBefore) {
            CloseBox();
        } else {
            // The answer opened the box again (the bag-full message, say): it stays up with its
            // own source and fade; only the unpause of the closing applies.
            if (!doNotUnpause) NewGameManager::PauseGame(false);
            doNotUnpause = false;
        }
    }
    // Lowered last, so an answer triggered by the closing itself is ignored too.
    answering = false;
}

void NewNotify::CloseBox() {
    if (UIAnim* ui = Animator()) ui->FadeOutToWhite(true, false, 1);
    // Back to Default before the game resumes: a late button press then finds no action to repeat.
    notifySource = Source::Default;
    if (!doNotUnpause) NewGameManager::PauseGame(false);
    // The flag holds for one closing only.
    doNotUnpause = false;
    ShowNode(rectTransform.Get(), false);
}

// The true passed to AddToInventory marks an item the player accepted. For a collection item its
// archiveButton flag is cleared as well.
void NewNotify::TakeItem(bool fromArchive) {
    GameItem* item = currentReward.Get();
    if (NewGameManager* gm = NewGameManager::instance.Get()) gm->AddToInventory(item, true);
    if (fromArchive && item) item->archiveButton = false;
    currentReward = nullptr;
}

// Holds a reference instead of a bare pointer, because the box may be gone when the call fires
// after 0.1. InventoryFull then pauses the game again, which CloseBox had resumed.
void NewNotify::InventoryFullLater() {
    // After the box has closed, so the message is a box of its own.
    GetEngine().Invoke(
        this,
        [ref = kami::Ref<NewNotify>(this)] {
            if (NewNotify* box = ref.Get()) box->InventoryFull();
        },
        0.1f);
}

// Shared by both sources that lead to the menu. Interface and state flags are set first, and the
// scene change comes near the end so that it starts from them.
void NewNotify::BackToMainMenuYes() {
    NewGameManager* gm = NewGameManager::instance.Get();
    NewGameManager::SetCurrentUI(NewGameManager::UIType::EndScene);
    GeneralUIScript::ShowBackBtn(GeneralUIScript::BackBtnState::GoBack, NewGameManager::UIType::Archive);
    if (gm && gm->dialogueButton) ShowNode(gm->dialogueButton->GetNode(), false);
    // Left in the middle of a scene: its line does not stay up over the menus.
    if (gm)
        if (NewDialogueManager* dm = gm->dialogueManager.Get()) dm->HideDialogue(true, false);
    NewGameManager::SetInGame(false);
    if (UIAnim* ui = Animator()) ui->PlayUIAnim(UIAnim::SetTo::HideAll, false, false);
    NewGameManager::backBeforeCompleted = true;
    if (gm && gm->hintManager) gm->hintManager->ResetHint();
    // Asked from the collection opened over a chapter: the collection goes away with the chapter,
    // or it would keep blocking monologues and drop targets through the end scenes.
    if (NewGameManager::inGameArchive || NewGameManager::archiveActive) {
        if (gm)
            if (kami::Node* archive = gm->archiveRT.Get()) {
                archive->SetActive(false);
                archive->rect.anchoredPosition = gm->uioffsetPos;
            }
        // Cleared even without a game manager, so the flags do not outlive the chapter.
        NewGameManager::archiveActive = false;
        NewGameManager::inGameArchive = false;
    }
    NewGameManager::currentLevelSetting = nullptr;
    if (gm) {
        // The saved progress decides the way out: once Q01Done is recorded the end scene plays,
        // otherwise the game goes straight to the menu.
        if (Completed(Names::Q01Done))
            gm->EndScene();
        else
            gm->ExitToMainMenu();
        gm->storyOnGoing = false;
    }
    // Drops any leftover request, so the closing that follows in Answer does unpause the game.
    doNotUnpause = false;
}

// Designer references are registered as fields and the changing state as runtime fields. The text
// lists, showCount and answering are not registered; the lists are filled in code.
KAMI_REGISTER_TYPES {
    kami::RegisterEnum<NewNotify::Source>("NewNotify.Source");
    kami::RegisterEnum<NewNotify::HintType>("NewNotify.HintType");
    kami::Register<NewNotify>("NewNotify")
        .KAMI_FIELD(rectTransform)
        .KAMI_FIELD(text)
        .KAMI_FIELD(title)
        .KAMI_FIELD(itemImage)
        .KAMI_FIELD(newItem)
        .KAMI_FIELD(notifyAnim)
        .KAMI_FIELD(countdownImg)
        .KAMI_FIELD(countdownImg2)
        .KAMI_FIELD(yesTxt)
        .KAMI_FIELD(noTxt)
        .KAMI_RUNTIME(initiated)
        .KAMI_RUNTIME(notifyString)
        .KAMI_RUNTIME(notifyTitle)
        .KAMI_RUNTIME(endScene)
        .KAMI_RUNTIME(backMM)
        .KAMI_RUNTIME(currentReward)
        .KAMI_RUNTIME(showNewItem)
        .KAMI_RUNTIME(showItemImage)
        .KAMI_RUNTIME(defaultPos)
        .KAMI_RUNTIME(textOnlyPos)
        .KAMI_RUNTIME(notifySource)
        .KAMI_RUNTIME(doNotUnpause)
        .KAMI_METHOD(YesBtn)
        .KAMI_METHOD(NoBtn)
        .KAMI_METHOD(AskMainMenu)
        .KAMI_METHOD(AskExitGame)
        .KAMI_METHOD(NoStory)
        .KAMI_METHOD(ResetChaptersInStory);
}
