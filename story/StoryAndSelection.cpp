/*
 * Drives the story card: choosing a story and chapter, showing which are complete, entering the
 * chapter and resetting a story. StoryScript holds one story's data and checks it against the
 * save, while SelectStoryScript owns the selection, buttons and animations. Its methods mostly
 * start an animation and raise a flag; LateUpdate watches the animators and does the rest when the
 * awaited state has run far enough. The selected chapter becomes the current level only in
 * StartStory, or when a reset puts both back to 1.
 */
#include "core/GeneralUIScript.h"
#include "core/NewGameManager.h"
#include "core/SFXManager.h"
#include "core/SaveLoadManager.h"
#include "core/UIAnim.h"
#include "platform/anim/Animator.h"
#include "platform/audio/AudioSource.h"
#include "platform/engine/Engine.h"
#include "platform/engine/TypeRegistry.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Sprite.h"
#include "platform/ui/Text.h"
#include "puzzles/ArchiveScript.h"
#include "startup/AnimatorNames.h"
#include "startup/LanguageSetting.h"
#include "story/NewNotify.h"
#include "story/SelectStoryScript.h"
#include "story/StoryScript.h"

#include <algorithm>

namespace {

// The save stores names as 32-bit integers, so the enum value is converted before the search.
template <class T> bool Contains(const std::vector<std::int32_t>& list, T value) {
    return std::find(list.begin(), list.end(), static_cast<std::int32_t>(value)) != list.end();
}

// Gives an empty list when there is no save or no list in it, so callers need no null check.
// Otherwise it refers to the save's own list, so it must not be kept across a change to the save.
const std::vector<std::int32_t>& CompletedSituations() {
    static const std::vector<std::int32_t> none;
    PlayerData* data = SaveLoadManager::latestData.get();
    return data && data->completedSituations ? *data->completedSituations : none;
}

// The lists are ordered by language number, and a number outside the list gives an empty text.
std::string AtLanguage(const std::vector<std::string>& list) {
    const int i = LanguageSetting::languageInt;
    return i >= 0 && i < static_cast<int>(list.size()) ? list[static_cast<std::size_t>(i)] : std::string();
}

// A step that waits for an animation fires once the state it waits for is the one playing and has
// reached `from`; there is no upper bound, so a long frame that jumps past the end still fires it.
bool Reached(const kami::Animator* a, std::string_view state, float from) {
    // A request not yet taken up means the animator still reports the old state, whose time could
    // already be past `from`; waiting for it prevents firing too early. An empty state name
    // accepts whichever state is playing.
    if (!a || a->HasPendingRequest()) return false;
    const kami::AnimatorStateInfo s = a->GetCurrentAnimatorStateInfo(0);
    return (state.empty() || s.IsName(state)) && s.normalizedTime >= from;
}

// Restarts the state from its beginning on layer 0, even if it is already playing, and restores
// normal speed in case the animator had been slowed or stopped.
void Play(kami::Animator* a, const char* state) {
    if (!a) return;
    a->speed = 1;
    a->Play(state, 0, 0);
}

} // namespace

// ---- StoryScript ------------------------------------------------------------------------------

void StoryScript::FillNames() {
    storyName = {storyNameE, storyNameC, storyNameJP};
}

void StoryScript::Awake() {
    // Filled this early so that a selection opened before the card's first frame has the names.
    FillNames();
}

std::string StoryScript::GetName() const {
    // Read from the three names themselves, so a name set after creation is the one given.
    return AtLanguage({storyNameE, storyNameC, storyNameJP});
}

// Activates the content node whose index matches and hides the others; an index without a node
// hides them all. The picture is handled separately: a number outside contentSprite leaves the
// previous one up.
void StoryScript::ShowContents(int selectedInt) {
    for (std::size_t i = 0; i < contentGOs.size(); ++i)
        if (kami::Node* n = contentGOs[i].Get()) n->SetActive(static_cast<int>(i) == selectedInt);
    kami::Image* img = storyCardContentImg.Get();
    if (!img || contentSprite.empty()) return;
    if (selectedInt < 0 || selectedInt >= static_cast<int>(contentSprite.size())) return;
    img->GetNode()->SetActive(true);
    img->sprite = contentSprite[static_cast<std::size_t>(selectedInt)];
    // The size is taken from the sprite, so this has to follow its assignment.
    img->SetNativeSize();
}

// Uses the level being played, which may differ from the chapter selected on the card until
// SetContents runs.
void StoryScript::Setup() {
    ShowContents(NewGameManager::currentLevel);
}

// chapterCompletion is indexed by chapter number, so chapter 1 reads entry 1; a number outside the
// list counts as not complete.
bool StoryScript::isChapterComplete(int chapterNum) const {
    if (chapterNum < 0 || chapterNum >= static_cast<int>(chapterCompletion.size())) return false;
    const auto marker = chapterCompletion[static_cast<std::size_t>(chapterNum)];
    // No situation marks such a chapter, so it never shows complete.
    if (marker == SituationScript::SituationNames::None) return false;
    return Contains(CompletedSituations(), marker);
}

// Entries of None are passed over here, whereas isChapterComplete answers false for them. With
// None, A and B the story is complete once A and B are both saved; a list with no markers at all
// counts as complete.
bool StoryScript::isStoryComplete() const {
    const auto& done = CompletedSituations();
    for (auto marker : chapterCompletion)
        if (marker != SituationScript::SituationNames::None && !Contains(done, marker)) return false;
    return true;
}

// Removes the story's situations and items from the save, returns the card to chapter 1, and only
// then saves and resets the archive, inventory and game. The order matters: SwitchStory refreshes
// the completion marks from the shortened lists.
void StoryScript::ResetAllChapters() {
    if (SFXManager* sfx = SFXManager::instance.Get()) sfx->PlaySFX(SFXManager::SFXName::Reward, 1.5f);
    if (PlayerData* data = SaveLoadManager::latestData.get()) {
        auto drop = [](std::optional<std::vector<std::int32_t>>& list, std::int32_t value) {
            // Removes every copy of the value, so a name saved twice does not leave the chapter
            // complete.
            if (list) list->erase(std::remove(list->begin(), list->end(), value), list->end());
        };
        for (auto s : situationsInStory)
            drop(data->completedSituations, static_cast<std::int32_t>(s));
        for (auto item : itemsInStory)
            drop(data->collecatableItems, static_cast<std::int32_t>(item));
    }
    // The checkpoint of a chapter ("CP") stays: the story card forgets secrets and items only.
    NewGameManager* gm = NewGameManager::instance.Get();
    if (gm)
        if (SelectStoryScript* select = gm->selectStoryScript.Get()) select->SwitchStory(true);
    SaveLoadManager::SavePlayer(PlayerData::DataType::DudodoruzoGame);
    if (gm) {
        if (ArchiveScript* archive = gm->archiveScript.Get()) archive->ResetAllItems();
        gm->ResetInventory();
        gm->ResetGame();
    }
}

// ---- SelectStoryScript ------------------------------------------------------------------------

void SelectStoryScript::Start() {
    chapterStr = {chapterEn, chapterCn, chapterJP1};
    chapterStr2 = {chapterEn2, chapterCn2, chapterJP2};
}

// The story's enum value is its index in stories, so Dudodoruzo is entry 1. An index outside the
// list gives null, which callers have to expect.
StoryScript* SelectStoryScript::ShownStory() const {
    const int i = static_cast<int>(selectStory);
    return i >= 0 && i < static_cast<int>(stories.size()) ? stories[static_cast<std::size_t>(i)].Get()
                                                          : nullptr;
}

// Falls back to 1 without a story. A story with no pictures gives -1, which is why callers that
// clamp raise the result to at least 1.
int SelectStoryScript::LastChapter() const {
    const StoryScript* story = ShownStory();
    return story ? story->LastChapter() : 1;
}

// The number stands between two texts of the current language: with "A" and "B", chapter 3 reads
// "A3B".
std::string SelectStoryScript::ChapterTitle(int chapter) const {
    return AtLanguage(chapterStr) + std::to_string(chapter) + AtLanguage(chapterStr2);
}

void SelectStoryScript::SetButtons(bool left, bool right) {
    if (btnLeft) btnLeft->interactable = left;
    if (btnRight) btnRight->interactable = right;
}

// Reads the current selection, so selectStory and selectChapter must be set beforehand. Without a
// story both marks are hidden.
void SelectStoryScript::ShowCompletion() {
    StoryScript* story = ShownStory();
    if (completedChapter)
        completedChapter->GetNode()->SetActive(story && story->isChapterComplete(selectChapter));
    if (compltedStory) compltedStory->GetNode()->SetActive(story && story->isStoryComplete());
}

// Opens the story card for dir of 0 or more and closes it for a negative one. Either way it only
// starts an animation and sets the two flags to opposite values; LateUpdate changes the UI scene
// when the main menu's animation has got far enough.
void SelectStoryScript::GoToStorySelect(int dir) {
    GetNode()->SetActive(true);
    if (dir >= 0) {
        selectStory = static_cast<StoryScript::StoryName>(NewGameManager::currentStoryInt);
        // The chapter shown is always one of the story's (a record may name a chapter it has not).
        selectChapter = std::clamp(NewGameManager::currentLevel, 1, std::max(1, LastChapter()));
        if (StoryScript* story = ShownStory()) story->Setup();
        Play(mainMenuAnim.Get(), "ToShowStory");
        clickedKamishibai = true;
        exitKamishibai = false;
        if (storyNameTxt)
            if (StoryScript* story = ShownStory()) storyNameTxt->text = story->GetName();
        SetContents();
    } else {
        Play(selectStoryAnim.Get(), "StoryIntroReverse");
        clickedKamishibai = false;
        exitKamishibai = true;
    }
}

// Brings title, picture, completion marks and buttons in line with selectChapter. On the last
// chapter the right button is off, on the first the left one.
void SelectStoryScript::SetContents() {
    if (chapterTxt) chapterTxt->text = ChapterTitle(selectChapter);
    if (StoryScript* story = ShownStory()) story->ShowContents(selectChapter);
    ShowCompletion();
    const int last = LastChapter();
    if (selectChapter < last)
        SetButtons(selectChapter > 1, true);
    else
        SetButtons(selectChapter > 1, false);
}

// Turns the card by dir chapters. The selection and buttons change at once, but title and picture
// wait for LateUpdate to find the turn halfway through. From chapter 2 of 3 with dir 1 the target
// is 3, so the right button goes off immediately.
void SelectStoryScript::SwitchChapter(int dir) {
    // A turn already asked for (its trigger not taken up yet) counts as animating too.
    kami::Animator* card = selectStoryAnim.Get();
    // setContent stays raised from the request until the new contents are shown, so a second press
    // cannot move the selection on during the turn.
    if (setContent) return;
    if (card && (card->HasPendingRequest() || card->GetCurrentAnimatorStateInfo(0).normalizedTime < 1))
        return;
    const int last = std::max(1, LastChapter());
    // Kept within the story: with one chapter a turn either way stays on chapter 1.
    const int target = std::clamp(selectChapter + dir, 1, last);
    if (target == selectChapter) return;
    setContent = true;
    // The trigger and the state it leads to share one name, so the same text is sent here and
    // awaited in LateUpdate.
    cardStateAwaited = dir > 0 ? "SwitchChapter" : "SwitchChapterReverse";
    if (card) card->SetTrigger(cardStateAwaited);
    selectChapter = target;
    SetButtons(selectChapter > 1, selectChapter < last);
    if (SFXManager* sfx = SFXManager::instance.Get())
        if (pageTurnSFX) sfx->PlaySFX(pageTurnSFX, 1);
}

// Moves to the next story, or with reset shows the current one again from chapter 1. From story 1,
// a reset gives target 1 and base 0, while a move gives target 2 and base 1, which also needs a
// third entry in stories. A base other than 0 or 1, or a target past the list, brings up the
// notice and a nudge and keeps the current story.
void SelectStoryScript::SwitchStory(bool reset) {
    const int s = NewGameManager::currentStoryInt;
    const int target = reset ? s : s + 1;
    checkStoryInt = target;
    const int base = s - (reset ? 1 : 0);
    if (base != 0 && base != 1) noSuchStory = true;
    kami::Animator* card = selectStoryAnim.Get();
    if (target >= static_cast<int>(stories.size()) || noSuchStory) {
        if (NewGameManager* gm = NewGameManager::instance.Get())
            if (NewNotify* box = gm->notifyScript.Get()) box->NoStory();
        if (card) card->SetTrigger("Nudge");
    } else {
        NewGameManager::currentStoryInt = target;
        selectStory = static_cast<StoryScript::StoryName>(target);
        if (storyNameTxt)
            if (StoryScript* story = ShownStory()) storyNameTxt->text = story->GetName();
        if (card) card->SetTrigger("SwitchStory");
    }
    ShowCompletion();
    if (reset) {
        selectChapter = 1;
        NewGameManager::currentLevel = 1;
        SetButtons(false, true);
        // The contents follow after a delay of 1, giving the card's animation time to run before
        // title and picture change. Until then the buttons are set as for a first chapter with
        // more to come.
        GetEngine().Invoke(
            this, [this] { SetContents(); }, 1);
    }
    // Cleared at the end so that a refused switch does not refuse the next one.
    noSuchStory = false;
}

// Enters the selected chapter. The level is set and saved before CheckAllLevelSetting runs, so
// that call finds the new chapter. The story itself begins in LateUpdate, once EnterStory has
// played to 0.7.
void SelectStoryScript::StartStory() {
    GeneralUIScript::ShowBackBtn(GeneralUIScript::BackBtnState::GoBack, NewGameManager::UIType::StoryMode);
    NewGameManager::currentLevel = selectChapter;
    if (PlayerData* data = SaveLoadManager::latestData.get())
        if (!data->chapter.empty()) data->chapter[0] = selectChapter;
    SaveLoadManager::SavePlayer(PlayerData::DataType::DudodoruzoGame);
    if (NewGameManager* gm = NewGameManager::instance.Get()) gm->CheckAllLevelSetting();
    initiateStory = true;
    Play(selectStoryAnim.Get(), "EnterStory");
    Play(mainMenuAnim.Get(), "EnterStory");
    if (NewGameManager* gm = NewGameManager::instance.Get())
        if (UIAnim* ui = gm->uiAnimator.Get()) ui->FadeOutToWhite(false, false, 1);
}

void SelectStoryScript::ResetStory() {
    const int i = NewGameManager::currentStoryInt;
    // The story is stored in the static currentStory before the notice opens, so it can be found
    // from there; nothing is erased in this method itself.
    currentStory =
        i >= 0 && i < static_cast<int>(stories.size()) ? stories[static_cast<std::size_t>(i)] : nullptr;
    if (NewGameManager* gm = NewGameManager::instance.Get())
        if (NewNotify* box = gm->notifyScript.Get()) box->ResetChaptersInStory();
}

void SelectStoryScript::ReturnToStorySelect() {
    Play(mainMenuAnim.Get(), "ExitStory");
    Play(selectStoryAnim.Get(), "ExitStory");
    if (NewGameManager* gm = NewGameManager::instance.Get())
        gm->SetUIScene(NewGameManager::UIType::SelectStory, false);
}

void SelectStoryScript::Nudge() {
    if (kami::Animator* card = selectStoryAnim.Get()) card->SetTrigger("Nudge");
}

// Carries out what the other methods have asked for, one flag per step, and lowers each flag as
// its step is done so that it runs once. Entering takes two steps: the story mode starts at 0.7 of
// EnterStory, and the board is put away when inzGame is set.
void SelectStoryScript::LateUpdate() {
    NewGameManager* gm = NewGameManager::instance.Get();
    if (initiateStory && Reached(selectStoryAnim.Get(), "EnterStory", 0.7f)) {
        NewGameManager::SetCurrentUI(NewGameManager::UIType::MainMenu);
        if (gm) gm->InitiateStoryMode();
        initiateStory = false;
        putAwayWhenEntered = true;
    }
    // The board would stay in the stage's opening under the chapter, its buttons reachable through
    // the stage's pictures; the way back to the story card shows it again.
    if (putAwayWhenEntered && NewGameManager::inzGame) {
        if (gm) gm->SetUIScene(NewGameManager::UIType::DisableSelectStory, false);
        putAwayWhenEntered = false;
    }
    // Opening has precedence over closing: while clickedKamishibai is set, the closing branch is
    // not looked at.
    if (clickedKamishibai) {
        if (Reached(mainMenuAnim.Get(), "ToShowStory", 0.25f)) {
            if (gm) gm->SetUIScene(NewGameManager::UIType::SelectStory, false);
            Play(selectStoryAnim.Get(), "StoryIntro");
            clickedKamishibai = false;
        }
    } else if (exitKamishibai && Reached(mainMenuAnim.Get(), "ToShowStoryReverse", 0.6f)) {
        exitKamishibai = false;
        if (gm) gm->SetUIScene(NewGameManager::UIType::DisableSelectStory, false);
    }
    // At half of the turn the old contents give way to the new, and clearing the flag lets
    // SwitchChapter accept another press.
    if (setContent && Reached(selectStoryAnim.Get(), cardStateAwaited, 0.5f)) {
        SetContents();
        setContent = false;
    }
}

KAMI_REGISTER_TYPES {
    kami::RegisterEnum<StoryScript::StoryName>("StoryScript.StoryName");
    kami::Register<StoryScript>("StoryScript")
        .KAMI_FIELD(storyNameE)
        .KAMI_FIELD(storyNameC)
        .KAMI_FIELD(storyNameJP)
        .KAMI_FIELD(contentSprite)
        .KAMI_FIELD(chapterCompletion)
        .KAMI_FIELD(situationsInStory)
        .KAMI_FIELD(itemsInStory)
        .KAMI_FIELD(contentGOs)
        .KAMI_FIELD(storyCardContentImg)
        .KAMI_RUNTIME(storyName)
        .KAMI_METHOD(ResetAllChapters);
    kami::Register<SelectStoryScript>("SelectStoryScript")
        .Check([](const SelectStoryScript& s, std::vector<std::string>& problems) {
            // The first list covers the states passed to Play and Reached, the second the triggers
            // passed to SetTrigger. A name changed in the code above has to be changed here too.
            animator_names::Require(
                s.selectStoryAnim, "selectStoryAnim",
                {"StoryIntro", "StoryIntroReverse", "SwitchChapter", "SwitchChapterReverse", "SwitchStory",
                 "Nudge", "EnterStory", "ExitStory", "SwitchStory_Hide"},
                {"SwitchChapter", "SwitchChapterReverse", "SwitchStory", "Nudge"}, problems);
            // The main menu is driven through Play alone, so its trigger list is empty.
            animator_names::Require(s.mainMenuAnim, "mainMenuAnim",
                                    {"ToShowStory", "ToShowStoryReverse", "EnterStory", "ExitStory"}, {},
                                    problems);
        })
        .KAMI_FIELD(gameManager)
        .KAMI_FIELD(mainMenuAnim)
        .KAMI_FIELD(selectStoryAnim)
        .KAMI_FIELD(chapterTxt)
        .KAMI_FIELD(storyNameTxt)
        .KAMI_FIELD(btnLeft)
        .KAMI_FIELD(btnRight)
        .KAMI_FIELD(completedChapter)
        .KAMI_FIELD(compltedStory)
        .KAMI_FIELD(chapterEn)
        .KAMI_FIELD(chapterEn2)
        .KAMI_FIELD(chapterCn)
        .KAMI_FIELD(chapterCn2)
        .KAMI_FIELD(chapterJP1)
        .KAMI_FIELD(chapterJP2)
        .KAMI_FIELD(stories)
        .KAMI_FIELD(pageTurnSFX)
        .KAMI_STATIC(currentStory)
        .KAMI_RUNTIME(selectStory)
        .KAMI_RUNTIME(selectChapter)
        .KAMI_RUNTIME(clickedKamishibai)
        .KAMI_RUNTIME(exitKamishibai)
        .KAMI_RUNTIME(initiateStory)
        .KAMI_RUNTIME(setContent)
        .KAMI_RUNTIME(noSuchStory)
        .KAMI_METHOD(GoToStorySelect)
        .KAMI_METHOD(SwitchChapter)
        .KAMI_METHOD(SwitchStory)
        .KAMI_METHOD(StartStory)
        .KAMI_METHOD(ResetStory)
        .KAMI_METHOD(ReturnToStorySelect)
        .KAMI_METHOD(Nudge);
}
