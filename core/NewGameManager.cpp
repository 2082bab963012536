/*
 * Runs the game's flow: it builds the chapters, switches the panels, handles the input of each
 * frame and moves from scene to scene behind a curtain. InitiateStoryMode, ExitToMainMenu and the
 * end of a scene all lead to KamishibaiAnim, whose Curtain routine closes, changes the panel or
 * picks the next scene while nothing is seen, and opens again. Update starts requested scenes and
 * dialogues, fades music and reads the bag and back keys. Much of the state is static and shared
 * by these paths: kamishibaiCut tells Curtain which of its two jobs to do, and currentScene,
 * currentLevelSetting and currentLevel say where the player is. Those flags must be set before the
 * curtain starts, because the routine reads them over many frames.
 */
#include "core/NewGameManager.h"

#include "core/GeneralUIScript.h"
#include "core/NewSceneScript.h"
#include "core/RandomScnManager.h"
#include "core/SFXManager.h"
#include "core/SaveLoadManager.h"
#include "core/SceneObjectActions.h"
#include "core/SceneSettings.h"
#include "core/StartMusicSingleton.h"
#include "core/UIAnim.h"
#include "platform/anim/Animator.h"
#include "platform/audio/AudioSource.h"
#include "platform/content/Prefab.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/Random.h"
#include "platform/engine/TypeRegistry.h"
#include "platform/input/Input.h"
#include "platform/net/HttpRequest.h"
#include "platform/net/Network.h"
#include "platform/ui/Button.h"
#include "puzzles/ArchiveScript.h"
#include "puzzles/BagSlot.h"
#include "puzzles/Draggable.h"
#include "puzzles/GameItem.h"
#include "puzzles/ScenePuzzles.h"
#include "services/AdManager.h"
#include "startup/LanguageSetting.h"
#include "story/HintManager.h"
#include "story/NewDialogueManager.h"
#include "story/NewMainMenuScript.h"
#include "story/NewNotify.h"
#include "story/NewSettingsScrip.h"
#include "story/SelectStoryScript.h"
#include "story/SituationManager.h"
#include "story/StoryScript.h"

#include <algorithm>
#include <cctype>
#include <charconv>

using kami::Node;
using kami::Vector2;
using BGM = DialogueScript::BGMName;

namespace {

// Curtain hands these strings to the animator as state names, so they have to match the states of
// the curtain's animator letter for letter.
const char* TriggerName(NewGameManager::KTriggers t) {
    switch (t) {
    case NewGameManager::KTriggers::Still:
        return "Still";
    case NewGameManager::KTriggers::Close:
        return "Close";
    case NewGameManager::KTriggers::Open:
        return "Open";
    case NewGameManager::KTriggers::ShowUI:
        return "ShowUI";
    default:
        return "None";
    }
}

// An unassigned or dead reference is skipped, so a screen may leave out panels without the callers
// checking for it.
void Show(const kami::Ref<Node>& n, bool on) {
    if (Node* node = n.Get()) node->SetActive(on);
}

// Moves a panel without touching its active flag; SetUIScene uses zeroVector for a panel in view
// and uioffsetPos for one put aside.
void Park(const kami::Ref<Node>& n, Vector2 at) {
    if (Node* node = n.Get()) node->rect.anchoredPosition = at;
}

// Asks for activity in the whole hierarchy, so a node that is itself active under an inactive
// parent counts as not shown.
bool Shown(const kami::Ref<Node>& n) {
    return n && n->ActiveInHierarchy();
}

void ShowButton(const kami::Ref<kami::Button>& b, bool on) {
    if (kami::Button* button = b.Get()) button->GetNode()->SetActive(on);
}

} // namespace

// ---- start-up ---------------------------------------------------------------------------------

void NewGameManager::Awake() {
    LanguageSetting::CheckLanguage();
    instance = this;
    // MakeChapterCopy places the chapters under this node, so it has to be known before the first
    // OnEnable calls LoadPlayer. A root that is already set is kept.
    if (!canvasRect) canvasRect = GetNode()->Root();
    // Values given for a development run replace the ones set on the component. Chapters count
    // from 1, so 0 means none given, while languages count from 0 and use a negative number for
    // none.
    if (developmentChapter > 0) testChapters = developmentChapter;
    if (developmentLanguage >= 0) setTestLanguage = developmentLanguage;
}

bool NewGameManager::DevelopmentRun() {
    return developmentRun || developmentChapter > 0 || developmentLanguage >= 0;
}

// The start-up steps run in the first OnEnable (the manager runs before every other component),
// so the record exists before any component reads it.
void NewGameManager::OnEnable() {
    // Later enables must do nothing here, or switching the node off and on would load the record
    // again and push the open panels aside.
    if (!firstEnable) return;
    firstEnable = false;
    ShowButton(dialogueButton, false);
    LoadPlayer(false);
    OffsetUI();
    if (NewNotify* box = notifyScript.Get()) box->Start();
    // The development overrides of the screen are for development runs only: a player's game
    // never starts in a test chapter or language.
    if (!DevelopmentRun()) return;
    if (testChapters > 0) {
        currentLevel = ublockedLevels = testChapters;
        // Test settings win over the chapter list. With startConditionMet set and no current
        // scene, the next Update goes straight to StartStory without passing through the menu or
        // the curtain.
        if (testSettings) {
            currentLevelSetting = testSettings;
            startConditionMet = true;
        } else if (currentLevel >= 1 && currentLevel <= static_cast<int>(allLevelsInst.size())) {
            // Levels count from 1 and the list from 0, so level 3 is entry 2.
            currentLevelSetting = allLevelsInst[currentLevel - 1];
        }
    }
    // English is language 0, so a language given on the command line counts even when it is 0.
    if (setTestLanguage != 0 || developmentLanguage >= 0) LanguageSetting::Apply(setTestLanguage);
}

void NewGameManager::Start() {
    if (developmentChapter <= 0) return;
    // As the story selection enters a chapter; the chapter shown there is the one the progress
    // counts from when the chapter is left.
    if (SelectStoryScript* select = selectStoryScript.Get()) select->selectChapter = currentLevel;
    // Curtain looks for MainMenu when it opens: only then does it show the bag, put the game in
    // play and ask for the chapter's default music. This has to come before InitiateStoryMode.
    SetCurrentUI(UIType::MainMenu);
    CheckAllLevelSetting();
    InitiateStoryMode();
}

void NewGameManager::OnDestroy() {
    // A newer manager may already have put itself here in its Awake; it must not be cleared by the
    // old one going away.
    if (instance == this) instance = nullptr;
}

void NewGameManager::LoadPlayer(bool reinstantiate) {
    // With reinstantiate, all chapter copies are made anew and the current one is switched on.
    // Without it, copies are made only when none is left. The current chapter is picked after the
    // record is loaded, so that it follows the level the load leaves behind.
    const bool development = DevelopmentRun();
    if (development && testChapters > 0) currentLevel = ublockedLevels = testChapters;
    // Stays true only if no entry refers to a living copy; a single living one keeps the list as
    // it is, and CheckAllLevelSetting fills the gaps later.
    bool empty = true;
    for (auto& r : allLevelsInst)
        empty &= !r;
    if (reinstantiate || allLevelsInst.empty() || empty) {
        // The list gets one entry per template at the same index. A copy that can't be made leaves
        // its entry null rather than shifting the ones after it, since levels are looked up by
        // position.
        allLevelsInst.assign(allLevels.size(), nullptr);
        for (std::size_t i = 0; i < allLevels.size(); ++i)
            if (Node* copy = MakeChapterCopy(i)) allLevelsInst[i] = copy->GetComponent<SceneSettings>();
    }
    // The count is kept at 1 or more even without templates, and is set before the load that
    // follows.
    SaveLoadManager::chapterCount = static_cast<int>(std::max<std::size_t>(1, allLevels.size()));
    SaveLoadManager::LoadPlayer(PlayerData::DataType::DudodoruzoGame);
    if (currentLevel >= 1 && currentLevel <= static_cast<int>(allLevelsInst.size()))
        currentLevelSetting = allLevelsInst[currentLevel - 1];
    if (development && testSettings) currentLevelSetting = testSettings;
    if (reinstantiate)
        if (SceneSettings* level = currentLevelSetting.Get()) level->GetNode()->SetActive(true);
}

Node* NewGameManager::MakeChapterCopy(std::size_t index) {
    // Null comes back for an index past the templates, an empty template or a missing canvas.
    // Callers store that null as the chapter's entry, so it has to stay a normal result and not an
    // error.
    const kami::Prefab* prefab = index < allLevels.size() ? allLevels[index].get() : nullptr;
    Node* canvas = canvasRect.Get();
    if (!prefab || !prefab->root || !canvas) return nullptr;
    // Made hidden, so nothing of it wakes up before the chapter is entered.
    auto copy = GetEngine().CloneDetached(*prefab->root);
    copy->SetActive(false);
    Node* placed = canvas->AddChild(std::move(copy));
    placed->SetAsFirstSibling();
    return placed;
}

// The end-scene group is not moved here because SetUIScene shows and hides it by its active flag
// alone.
void NewGameManager::OffsetUI() {
    Park(archiveRT, uioffsetPos);
    Park(mainMenuRT, uioffsetPos);
    Park(selectStoryRT, uioffsetPos);
    Park(creditsRT, uioffsetPos);
    Park(tiledBGRT, uioffsetPos);
}

// ---- the frame ------------------------------------------------------------------------------

bool NewGameManager::GetDialogueManager() {
    // True means the presenter was already known on entry. A search that finds one still answers
    // false, so Update starts the dialogue one frame later, while StartScene ignores the answer
    // and reads dialogueManager itself.
    if (dialogueManager) return true;
    // The main presenter: private ones (end scenes, situations, hints) serve their own callers.
    for (auto& root : GetEngine().Roots()) {
        std::vector<NewDialogueManager*> found;
        root->GetComponentsInChildren<NewDialogueManager>(found);
        for (NewDialogueManager* p : found)
            if (!p->individualDialogue) {
                dialogueManager = p;
                return false;
            }
    }
    return false;
}

// The steps run in order and an early return drops the rest of the frame. A scene start that is
// still waiting therefore also holds up the music fade, the back key and the bag.
void NewGameManager::Update() {
    // 1. The dialogue of a scene that started last frame.
    if (dialogueInitated && currentScene && GetDialogueManager()) {
        if (uiAnimator) uiAnimator->PlayUIAnim(UIAnim::SetTo::ShowDialogueButton, false, false);
        dialogueManager->StartDialogue(currentScene->dialogues);
        dialogueInitated = false;
    }
    // 2. A requested scene start. The delay counts frames here: 0.01 a frame.
    if (startConditionMet) {
        // The request stays set while a cut is under way; Curtain clears kamishibaiCut at its end,
        // and the start goes ahead after that.
        if (kamishibaiCut) return;
        if (!currentScene) {
            StartStory();
        } else if (delayedStartScene > 0.0001f) {
            // Steps of 0.01 in floating point leave a few millionths over a whole number of frames;
            // such a remainder is no frame.
            delayedStartScene -= 0.01f;
            // With a delay of 0.03, three frames count it down to about zero and the scene starts
            // in the fourth. The request stays set meanwhile.
            return;
        } else {
            if (delayedStartScene < 0) delayedStartScene = 0;
            StartScene(currentScene.Get());
        }
        // Cleared after either start, so a chapter without a main scene is not tried again every
        // frame.
        startConditionMet = false;
    }
    // 3. Music fade.
    if (fadeOutBGM) FadeOutBGM();
    // 4. Back key.
    if (kami::Input::BackPressedThisFrame() && !gamePaused) {
        if (uiAnimator) uiAnimator->QuickFlash();
        if (storyOnGoing) {
            if (notifyScript) notifyScript->AskMainMenu();
            return;
        }
        // In a chapter with no story running, the back key only flashes the screen and the steps
        // below still run.
        if (!inzGame) {
            if (notifyScript) notifyScript->AskExitGame();
            return;
        }
    }
    // 5. Nothing else while a scene runs, a line types or the end-scene group is up.
    if (storyOnGoing || NewDialogueManager::typing || Shown(endScnGroup)) return;

    const bool secondary = kami::Input::SecondaryPressedThisFrame();
    NewMainMenuScript* menu = mainMenuScript.Get();
    const bool menuAnimating = menu && menu->isAnimating();
    UIAnim* ui = uiAnimator.Get();
    const bool uiAnimating = ui && ui->isAnimating();
    // This branch always ends in a return, so the archive step further down is reached only in a
    // chapter that is not paused and with a menu that is not animating.
    if (!inzGame || gamePaused || menuAnimating) {
        // 6. The bag over the main menu.
        if (menuAnimating || uiAnimating || !menu || !menu->startClicked || archiveActive) return;
        // inventoryMM remembers that the bag is open over the menu, so the same key opens and
        // closes it. A drag slides the bag away without clearing the flag, and that is how the
        // code below knows to bring it back once the drag ends.
        if (secondary && !inventoryMM) {
            if (ui) ui->PlayUIAnim(UIAnim::SetTo::ShowInventory, true, false);
            menu->DisableAllButtons();
            inventoryMM = true;
        } else if (secondary && inventoryMM) {
            if (ui) ui->PlayUIAnim(UIAnim::SetTo::HideInventory, true, false);
            menu->SetAnim(NewMainMenuScript::AnimName::None, 0);
            inventoryMM = false;
        } else if (!secondary && inventoryMM && ui) {
            // The bag slides away while an item is dragged out of it and comes back after.
            if (Draggable::currentDrag && ui->setoState == UIAnim::SetTo::ShowInventory)
                ui->PlayUIAnim(UIAnim::SetTo::HideInventory, true, false);
            else if (!Draggable::currentDrag && ui->setoState == UIAnim::SetTo::HideInventory)
                ui->PlayUIAnim(UIAnim::SetTo::ShowInventory, true, false);
        }
        return;
    }
    // 7. The archive opened from a chapter.
    if (inGameArchive || !secondary || uiAnimating) return;
    // The panel is set to StoryMode first because DisableArchive compares currentUI with MainMenu
    // to decide what returns when the archive closes. Any other value brings back the chapter's
    // own bag or dialogue button.
    PauseGame(true);
    SetCurrentUI(UIType::StoryMode);
    SetUIScene(UIType::Archive, false);
    GeneralUIScript::ShowBackBtn(GeneralUIScript::BackBtnState::ShowNow, UIType::Archive);
    if (hintManager) hintManager->SetHintBtn();
    // Forgets the puzzle under the item, so CheckInteractableObject finds no target and does
    // nothing while the archive covers the scene.
    Draggable::interactablePuzzle = nullptr;
    // Blocks a second opening; the DisableArchive case of SetUIScene clears it.
    inGameArchive = true;
}

// ---- panels ---------------------------------------------------------------------------------

void NewGameManager::PlaceTiles(bool show) {
    // tiledHasAnimation holds for one call: when set, the tiles are neither moved nor hidden here,
    // so that an animation can own their position. It is cleared at the end whatever happened, and
    // a caller that needs it must set it each time.
    Node* tiles = tiledBGRT.Get();
    if (show) {
        if (tiles) {
            if (!tiledHasAnimation) tiles->rect.anchoredPosition = zeroVector;
            tiles->SetActive(true);
        }
    } else if (tiles) {
        if (!tiledHasAnimation) {
            tiles->rect.anchoredPosition = offsetTilePos;
            tiles->SetActive(false);
        }
    }
    tiledHasAnimation = false;
}

void NewGameManager::SetUIScene(UIType type, bool isTiled) {
    // Says what happens to the tiled background after the panel change. The isTiled argument
    // counts only for the cases that leave this at ByIsTiled; the end scene, archive and credits
    // show the tiles regardless, and the closing cases leave them alone.
    enum class Tiles { Shown, ByIsTiled, Unchanged } tiles = Tiles::ByIsTiled;
    switch (type) {
    case UIType::EndScene:
        RandomScnManager::sceneObtained = false;
        SetInGame(false);
        Show(endScnGroup, true);
        tiles = Tiles::Shown;
        break;
    case UIType::DisableEndScene:
        Show(endScnGroup, false);
        tiles = Tiles::Unchanged;
        break;
    case UIType::Archive:
        Show(archiveRT, true);
        Park(archiveRT, zeroVector);
        if (uiAnimator) uiAnimator->PlayUIAnim(UIAnim::SetTo::ShowArchive, false, false);
        archiveActive = true;
        // Has to be set before PlaceTiles runs below, so that the tiles are switched on but not
        // snapped to the zero position.
        tiledHasAnimation = true;
        tiles = Tiles::Shown;
        break;
    case UIType::DisableArchive:
        archiveActive = false;
        Show(archiveRT, false);
        Park(archiveRT, uioffsetPos);
        if (uiAnimator) {
            // What comes back depends on where the player is: everything stays hidden over the
            // main menu, the dialogue button returns while a story runs, and otherwise the bag
            // does. currentUI must therefore already hold the place returned to.
            if (currentUI == UIType::MainMenu)
                uiAnimator->PlayUIAnim(UIAnim::SetTo::HideAll, false, false);
            else if (storyOnGoing)
                uiAnimator->PlayUIAnim(UIAnim::SetTo::ShowDialogueButton, true, false);
            else
                uiAnimator->PlayUIAnim(UIAnim::SetTo::ShowInventory, true, false);
        }
        inGameArchive = false;
        tiles = Tiles::Unchanged;
        break;
    case UIType::MainMenu:
        archiveActive = false;
        Show(mainMenuRT, true);
        // The first showing of the menu sets no animation here. Coming from the story selection
        // picks a different animation than coming from anywhere else and leaves inGameArchive as
        // it is.
        if (currentUI != UIType::FirstMainMenu) {
            // The archive flag is the game's own state: it is cleared with or without a menu
            // component to animate.
            if (currentUI == UIType::SelectStory) {
                if (mainMenuScript) mainMenuScript->SetAnim(NewMainMenuScript::AnimName::ShowStoryStill, 0);
            } else {
                if (mainMenuScript) mainMenuScript->SetAnim(NewMainMenuScript::AnimName::Static, 0);
                inGameArchive = false;
            }
        }
        break;
    case UIType::DisableMainMenu:
        Show(mainMenuRT, false);
        tiles = Tiles::Unchanged;
        break;
    case UIType::StoryMode:
        if (SelectStoryScript* select = selectStoryScript.Get())
            if (kami::Animator* a = select->selectStoryAnim.Get()) a->Play("SwitchStory_Hide", 0, 0);
        // The selection panel is only moved aside here and stays active, unlike in
        // DisableSelectStory, which also switches it off.
        Park(selectStoryRT, uioffsetPos);
        Show(mainMenuRT, false);
        Show(creditsRT, false);
        Show(endScnGroup, false);
        StartGame();
        break;
    case UIType::DisableStoryMode:
        // Leaving story mode throws the played chapter away and puts an untouched copy in its
        // place.
        ResetAllLevelSetting();
        tiles = Tiles::Unchanged;
        break;
    case UIType::SelectStory:
        Show(selectStoryRT, true);
        Park(selectStoryRT, zeroVector);
        break;
    case UIType::DisableSelectStory:
        Show(selectStoryRT, false);
        Park(selectStoryRT, uioffsetPos);
        tiles = Tiles::Unchanged;
        break;
    case UIType::Credits:
        Show(creditsRT, true);
        Park(creditsRT, zeroVector);
        tiles = Tiles::Shown;
        break;
    case UIType::DisableCredits:
        Show(creditsRT, false);
        Park(creditsRT, uioffsetPos);
        tiles = Tiles::Unchanged;
        break;
    // No panel changes for these two, but the tiles still follow isTiled.
    case UIType::None:
    case UIType::FirstMainMenu:
        break;
    }
    if (tiles == Tiles::Shown)
        PlaceTiles(true);
    else if (tiles == Tiles::ByIsTiled)
        PlaceTiles(isTiled);
}

// ---- entering and leaving chapters ------------------------------------------------------------

void NewGameManager::InitiateStoryMode() {
    ShowButton(dialogueButton, true);
    // Makes Curtain switch panels through SetUIScene instead of looking for the next scene, and
    // makes Update hold back requested starts until the curtain is done. It has to be set before
    // KamishibaiAnim.
    kamishibaiCut = true;
    // Only raises the flag; Update lowers the volume frame by frame while the curtain closes.
    fadeOutBGM = true;
    KamishibaiAnim(KTriggers::Close, KTriggers::Open, UIType::StoryMode);
    SavePlayer();
}

void NewGameManager::ShowBagOverMenu(bool show) {
    // Does nothing in a chapter, over the archive or when the bag is already in the asked state,
    // so repeated calls don't replay the slide. The flag changes even without an animator.
    if (inzGame || archiveActive || show == inventoryMM) return;
    if (UIAnim* ui = uiAnimator.Get())
        ui->PlayUIAnim(show ? UIAnim::SetTo::ShowInventory : UIAnim::SetTo::HideInventory, true, false);
    inventoryMM = show;
}

void NewGameManager::StartGame() {
    inventoryMM = false;
    // While a scene is current, its chapter is kept; otherwise the chapter is looked up again from
    // currentLevel, which picks up a copy that ResetAllLevelSetting has just replaced.
    if (!currentScene && currentLevel >= 1 && currentLevel <= static_cast<int>(allLevelsInst.size()))
        currentLevelSetting = allLevelsInst[currentLevel - 1];
    if (SceneSettings* level = currentLevelSetting.Get()) {
        // Copies are made hidden, so the chapter and its main scene have to be switched on here,
        // or the curtain would open on nothing.
        level->GetNode()->SetActive(true);
        if (NewSceneScript* main = level->chapterScn.Get()) main->GetNode()->SetActive(true);
    }
    if (uiAnimator) uiAnimator->PlayUIAnim(UIAnim::SetTo::ShowInventory, false, true);
    PauseGame(false);
}

void NewGameManager::ExitToMainMenu() {
    SetCurrentUI(UIType::None);
    kamishibaiCut = true;
    if (uiAnimator) uiAnimator->PlayUIAnim(UIAnim::SetTo::HideAll, false, false);
    fadeOutBGM = true;
    KamishibaiAnim(KTriggers::Close, KTriggers::Open, UIType::MainMenu);
    // Clears currentLevelSetting at once, while the curtain is still closing. When it opens,
    // Curtain finds no chapter and so neither shows the bag nor puts the game in play.
    ResetAllLevelSetting();
}

void NewGameManager::BackToMainMenu(bool, UIType) {
    ShowButton(dialogueButton, false);
    // Leaving a chapter early earns no progress. The flag serves one return only and is cleared
    // here, so the next finished chapter counts again.
    if (backBeforeCompleted) {
        backBeforeCompleted = false;
    } else {
        // The story's chapter count: its chapter pictures less the cover; without a story
        // selection, the chapter templates.
        int chapters = static_cast<int>(ChapterCount());
        SelectStoryScript* select = selectStoryScript.Get();
        if (select && currentStoryInt >= 0 && currentStoryInt < static_cast<int>(select->stories.size()))
            if (StoryScript* story = select->stories[currentStoryInt].Get())
                chapters = static_cast<int>(story->contentSprite.size()) - 1;
        // A story with 5 pictures has 4 chapters: finishing chapter 3 moves on to 4, while
        // finishing chapter 4 leaves the level where it is, since no fifth exists.
        if (currentLevel < chapters) {
            // Progress counts from the chapter chosen in the selection if that is the lower one:
            // with chapter 2 chosen while the level stands at 4, the next is 3.
            if (select && select->selectChapter < currentLevel) currentLevel = select->selectChapter;
            currentLevel = currentLevel + 1;
            ublockedLevels = currentLevel;
        }
    }
    SaveLoadManager::SavePlayer(PlayerData::DataType::DudodoruzoGame);
    ExitToMainMenu();
    SaveLoadManager::SavePlayer(PlayerData::DataType::DudodoruzoGame);
}

void NewGameManager::ResetGame() {
    StartRoutine(RestartScreen());
}

kami::Routine NewGameManager::RestartScreen() {
    co_await kami::NextFrame{};
    if (uiAnimator) uiAnimator->FadeOutToWhite(false, false, 1);
    // Gives the fade to white a second before the screen is loaded again. The start music's node
    // is destroyed ahead of that load.
    co_await kami::WaitForSeconds{1};
    if (StartMusicSingleton* music = StartMusicSingleton::instance.Get())
        GetEngine().Destroy(music->GetNode());
    GetEngine().LoadScreen(GetEngine().CurrentScreen());
}

// ---- items, mini-games, feedback ------------------------------------------------------------

void NewGameManager::AddToInventory(GameItem* gameItem, bool toBag) {
    if (!gameItem) return;
    // An item for the bag first leaves the slot it was in, then goes to the first free slot in
    // list order, and the return there skips the archive. If no slot takes it, the player is told
    // and the item goes to the archive, so it is not lost.
    if (toBag) {
        if (BagSlot* slot = gameItem->inBag.Get()) slot->RemoveItem(false);
        if (!BagSlot::bagFull)
            for (auto& s : inventory)
                if (BagSlot* slot = s.Get(); slot && !slot->isContained) {
                    slot->AddToInventory(gameItem, false);
                    return;
                }
        if (notifyScript) notifyScript->InventoryFull();
    }
    if (archiveScript) archiveScript->SetToArchive(gameItem);
}

void NewGameManager::ResetInventory() {
    for (auto& s : inventory)
        if (BagSlot* slot = s.Get()) slot->Reset();
}

void NewGameManager::StartMiniGame(MiniGameType m) {
    // The enum value is the position in miniGames. A value outside the list returns before
    // miniGameRunning is touched.
    const int i = static_cast<int>(m);
    if (i < 0 || i >= static_cast<int>(miniGames.size())) return;
    Show(miniGames[i], true);
    miniGameRunning = m;
}

void NewGameManager::StopMiniGame(MiniGameType m) {
    const int i = static_cast<int>(m);
    // The running mark is cleared even for a value outside the list, and whichever game was
    // marked.
    if (i >= 0 && i < static_cast<int>(miniGames.size())) Show(miniGames[i], false);
    miniGameRunning = MiniGameType::None;
}

void NewGameManager::HitObjectNow(Node* tr, bool repeated, float perc) {
    hitPerc = perc;
    if (!tr) return;
    // A repeated hit starts its own shake beside those already running, with its own strength, and
    // is not remembered in HitCo.
    if (repeated) {
        StartRoutine(Shake(tr, std::make_shared<float>(perc)));
        return;
    }
    // A second plain hit on the same element doesn't start another shake. The running one reads
    // its strength through the shared pointer, so writing there changes its remaining steps.
    if (GetEngine().Routines().IsRunning(HitCo) && rectTr.Get() == tr) {
        // The remembered shake of this element goes on with the new strength.
        if (hitCoPerc) *hitCoPerc = perc;
        return;
    }
    rectTr = tr;
    hitCoPerc = std::make_shared<float>(perc);
    HitCo = StartRoutine(Shake(tr, hitCoPerc));
}

// Each shake has its own strength, read at each step, so shakes that overlap never take each
// other's.
kami::Routine NewGameManager::Shake(Node* trPtr, std::shared_ptr<float> strength) {
    // Held as a reference and not as a bare pointer, because the element can be destroyed during
    // the waits; the loop checks it before each step.
    kami::Ref<Node> tr = trPtr;
    // Overlapping shakes of one element share its rest position, so the last one to end puts it
    // back exactly where it was.
    auto rest =
        std::find_if(shakeRests.begin(), shakeRests.end(), [&](const ShakeRest& r) { return r.node == tr; });
    if (rest == shakeRests.end()) {
        // The rest position is stored only by the first shake of an element. A later one would
        // read a position already pushed off its place and bring the element back to the wrong
        // spot.
        shakeRests.push_back({tr, tr->rect.anchoredPosition, 0});
        rest = shakeRests.end() - 1;
    }
    ++rest->running;
    struct Step {
        float d, wait;
    };
    // The steps are added up and don't cancel out: at strength 1 the element stands at -20, 20, 10
    // and then 30 from its rest, over 0.14 seconds in all. Putting it back to the stored position
    // at the end is therefore necessary.
    static constexpr Step steps[] = {{-20, 0.02f}, {40, 0.02f}, {-10, 0.05f}, {20, 0.05f}};
    for (const Step& s : steps) {
        if (!tr) break;
        tr->rect.anchoredPosition += Vector2{s.d, s.d} * *strength;
        co_await kami::WaitForSeconds{s.wait};
    }
    // Searched for again because other shakes may have added or erased entries during the waits,
    // which makes the earlier iterator invalid. Only the last shake running on the element
    // restores it and drops the entry.
    auto mine =
        std::find_if(shakeRests.begin(), shakeRests.end(), [&](const ShakeRest& r) { return r.node == tr; });
    if (mine != shakeRests.end() && --mine->running == 0) {
        if (Node* n = tr.Get()) n->rect.anchoredPosition = mine->rest;
        shakeRests.erase(mine);
    }
    HitCo = {};
}

void NewGameManager::Randomizer(int variation) {
    // A variation of 0 would wipe out the clock in every product below and always give the same
    // seed.
    if (variation == 0) variation = 1;
    const kami::CivilTime utc = kami::Clock::UtcNow();
    const kami::CivilTime local = kami::Clock::LocalNow();
    kami::Engine* engine = kami::Engine::Current();
    // The cast to a 64-bit integer drops the fraction of a second, and the second cast keeps the
    // low 32 bits. Without an engine the time counts as 0.
    const std::uint32_t fixedTime =
        engine ? static_cast<std::uint32_t>(static_cast<std::int64_t>(engine->time.fixedTime)) : 0;
    const std::uint32_t gameTime =
        engine ? static_cast<std::uint32_t>(static_cast<std::int64_t>(engine->time.time)) : 0;
    const std::uint32_t v = static_cast<std::uint32_t>(variation);
    const std::uint32_t utcMs = static_cast<std::uint32_t>(utc.millisecond);
    const std::uint32_t localMs = static_cast<std::uint32_t>(local.millisecond);
    // 32-bit signed arithmetic that wraps: done on unsigned words, read back as signed.
    kami::Random::InitState(static_cast<std::int32_t>(v * utcMs));
    // The generator is seeded twice: the first seed, for example 3 * 250 = 750 for variation 3 at
    // 250 milliseconds, only serves to draw which formula makes the final seed.
    const int k = kami::Random::Range(0, 6);
    std::uint32_t seed = 0;
    switch (k) {
    case 0:
        seed = v * utcMs;
        break;
    case 1:
        seed = v * localMs;
        break;
    case 2:
        seed = v * localMs * fixedTime;
        break;
    case 3:
        seed = v * utcMs * gameTime;
        break;
    case 4:
        seed = utcMs + v * fixedTime;
        break;
    default:
        // The difference may wrap: 5 milliseconds with variation 3 and a fixed time of 10 gives 5
        // - 30, stored as 4294967271 and read back as -25.
        seed = utcMs - v * fixedTime;
        break;
    }
    kami::Random::InitState(static_cast<std::int32_t>(seed));
}

void NewGameManager::ShowReward() {
    SavePlayer();
}

void NewGameManager::SavePlayer() {
    SaveLoadManager::SavePlayer(PlayerData::DataType::DudodoruzoGame);
}

// ---- chapters and scenes ----------------------------------------------------------------------

void NewGameManager::CheckAllLevelSetting() {
    bool empty = allLevelsInst.empty();
    // With no list at all, everything is built through LoadPlayer, which also loads the record
    // again and switches the current chapter on. Otherwise only missing copies are made, and
    // living ones keep their state.
    if (empty) {
        LoadPlayer(true);
        return;
    }
    // The list only grows here; cutting it would drop references to copies that are still in the
    // canvas.
    if (allLevelsInst.size() < allLevels.size()) allLevelsInst.resize(allLevels.size());
    for (std::size_t i = 0; i < allLevelsInst.size(); ++i)
        if (!allLevelsInst[i])
            if (Node* copy = MakeChapterCopy(i)) allLevelsInst[i] = copy->GetComponent<SceneSettings>();
    if (currentLevel >= 1 && currentLevel <= static_cast<int>(allLevelsInst.size()))
        currentLevelSetting = allLevelsInst[currentLevel - 1];
}

void NewGameManager::ResetAllLevelSetting() {
    // Only the copy of currentLevel is replaced; the other chapters stay as they are. The fresh
    // copy takes the same entry, because levels are found by position.
    const int i = currentLevel - 1;
    if (i >= 0 && i < static_cast<int>(allLevelsInst.size())) {
        if (SceneSettings* copy = allLevelsInst[i].Get()) GetEngine().Destroy(copy->GetNode());
        Node* fresh = MakeChapterCopy(static_cast<std::size_t>(i));
        allLevelsInst[i] = fresh ? fresh->GetComponent<SceneSettings>() : nullptr;
    }
    // Both are cleared together: StartGame looks the chapter up again only when no scene is
    // current, and that is how it reaches the fresh copy.
    currentLevelSetting = nullptr;
    currentScene = nullptr;
    if (dialogueManager) dialogueManager->Reset();
}

void NewGameManager::CheckInteractableObject(Draggable* obj) {
    ScenePuzzles* puzzle = Draggable::interactablePuzzle.Get();
    SceneSettings* level = currentLevelSetting.Get();
    if (!puzzle || !level) return;
    Node* target = puzzle->GetNode();
    // The first action in list order that is linked to the puzzle's node and has no sceneSituation
    // is taken, so the order of chaptersActions decides between several that match.
    SceneObjectActions* chosen = nullptr;
    for (auto& a : level->chaptersActions) {
        SceneObjectActions* action = a.Get();
        if (action && action->CheckLinkedObjects(target) && !action->sceneSituation) {
            chosen = action;
            break;
        }
    }
    // Without a matching action the item stays in the bag and the puzzle stays in the scene, ready
    // for another try.
    if (!chosen) return;
    chosen->RunActions();
    if (obj) obj->RemoveFromBag();
    target->SetActive(false);
    Draggable::interactablePuzzle = nullptr;
}

void NewGameManager::RewardSituaiton(SituationScript::SituationNames s) {
    // "None" is no situation: recording it would mark every chapter without a marker complete.
    if (s == SituationScript::SituationNames::None) return;
    PlayerData& data = SaveLoadManager::LatestData();
    // The list is optional in the record and is created with the first reward.
    if (!data.completedSituations) data.completedSituations.emplace();
    auto& list = *data.completedSituations;
    const auto value = static_cast<std::int32_t>(s);
    // A situation is recorded once; a second reward for it adds no entry but still saves and marks
    // the mission again.
    if (std::find(list.begin(), list.end(), value) == list.end()) list.push_back(value);
    SaveLoadManager::SavePlayer(PlayerData::DataType::DudodoruzoGame);
    RandomScnManager::SetMissionAssigned(s, true);
    if (SituationManager* manager = SituationManager::instance.Get()) manager->GetCompletedSituationNames();
}

// ---- music ------------------------------------------------------------------------------------

void NewGameManager::SetBGM(BGM bgmName, bool isLoop, float pitch) {
    kami::AudioSource* music = bgmAs.Get();
    // Both music sources are silenced before anything else, even when the new music has to wait
    // for the curtain or has no clip.
    if (music) music->Stop();
    if (StartMusicSingleton* start = StartMusicSingleton::instance.Get())
        if (start->aS) start->aS->Stop();
    // While the curtain plays, the request is only remembered and Curtain starts it at its end. A
    // later request replaces an earlier one, so only the last is heard.
    if (playKamishibai) {
        bgmDelayed = bgmName;
        delayedLoop = isLoop;
        delayedPitch = pitch;
        return;
    }
    if (!music) return;
    const int index = static_cast<int>(bgmName);
    std::shared_ptr<kami::AudioClipAsset> clip;
    if (index >= 0 && index < static_cast<int>(bgmClips.size())) {
        clip = bgmClips[index];
    } else {
        kami::Log::Once("bgm:" + std::to_string(index), kami::LogLevel::Warning,
                        "no music clip for music number " + std::to_string(index) +
                            "; the music stays stopped");
    }
    // Assigned even when it is null: StartScene restarts whatever clip is left on a silent
    // channel, so keeping the old one would bring back music that was meant to stop.
    music->clip = clip;
    // The start theme plays once, whatever the caller asks for.
    music->loop = isLoop && bgmName != BGM::StartTheme;
    music->pitch = pitch;
    if (!clip) return;
    music->volume = 1;
    music->Play();
}

void NewGameManager::FadeOutBGM() {
    kami::AudioSource* music = bgmAs.Get();
    StartMusicSingleton* start = StartMusicSingleton::instance.Get();
    const bool startPlays = start && start->aS && start->aS->isPlaying();
    // Called once a frame while fadeOutBGM is set. The early returns inside keep that flag, so the
    // fade goes on in the next frame; with nothing playing, the code falls through and ends the
    // fade at once.
    if ((music && music->isPlaying()) || startPlays) {
        if (start) start->FadeOut();
        if (music) {
            // Full volume takes about a second to fade: at 0.02 seconds a frame, some 50 frames.
            // The volume then stays at 0 until SetBGM or StartScene puts it back to 1.
            music->volume -= GetEngine().time.deltaTime;
            if (music->volume > 0) return;
            music->volume = 0;
        } else if (startPlays) {
            // No music channel to wait for: the fade goes on until the start music is out.
            return;
        }
    }
    if (music) music->Stop();
    fadeOutBGM = false;
}

// ---- time check -------------------------------------------------------------------------------

void NewGameManager::CheckInternet(bool manual) {
    // Only one check runs at a time, and a new request replaces the old. On an inactive node the
    // old one is still stopped but none is started.
    if (GetEngine().Routines().IsRunning(internetCO)) StopRoutine(internetCO);
    internetCO = {};
    if (!GetNode()->ActiveInHierarchy()) return;
    internetCO = StartRoutine(InternetCheck(manual));
}

kami::Routine NewGameManager::InternetCheck(bool manual) {
    std::shared_ptr<kami::HttpRequest> probe = kami::MakeConnectivityProbe();
    probe->Send();
    // The waiting condition holds a bare pointer. The shared pointer beside it lives in the
    // routine for the whole wait and keeps the request alive.
    const kami::HttpRequest* p = probe.get();
    co_await kami::WaitUntil([p] { return p->IsDone(); });
    if (probe->IsError()) {
        // Only a check the player asked for reports a missing connection; the one after each scene
        // fails quietly.
        if (manual && notifyScript) notifyScript->ShowNoInternet();
        internetCO = {};
        co_return;
    }
    std::shared_ptr<kami::HttpRequest> time = kami::MakeTimeServiceRequest();
    time->Send();
    const kami::HttpRequest* t = time.get();
    co_await kami::WaitUntil([t] { return t->IsDone(); });
    if (time->IsError()) co_return;
    timeStr = time->Text();
    GetDateTime(timeStr);
    if (manual) {
        PlayerData& data = SaveLoadManager::LatestData();
        // A wait that is still running is left alone, so asking again neither lengthens nor
        // restarts it.
        if (!(data.filmDay > timeStamp)) {
            // The wait: the record gets the time stamp plus the wait, but the save of the game's
            // section stamps the local time of saving, which is what the file keeps.
            data.filmDay = timeStamp;
            // waitTime counts in minutes: 30 becomes 1800 seconds, which are then turned into
            // ticks.
            data.filmDay.ticks += static_cast<std::int64_t>(waitTime * 60) * kami::DateTime::TicksPerSecond;
            SaveLoadManager::SavePlayer(PlayerData::DataType::DudodoruzoGame);
        }
    }
}

bool NewGameManager::GetDateTime(const std::string& text) {
    // An answer longer than any time stamp is not one.
    if (text.size() > 64) return false;
    std::size_t b = 0, e = text.size();
    while (b < e && std::isspace(static_cast<unsigned char>(text[b])))
        ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(text[e - 1])))
        --e;
    std::int64_t t = 0;
    const char* first = text.data() + b;
    // std::from_chars accepts a minus sign but no plus, so a leading plus is stepped over by hand.
    if (b < e && *first == '+') ++first;
    auto [ptr, ec] = std::from_chars(first, text.data() + e, t);
    // The number must reach the end of the trimmed text, so digits followed by anything else are
    // refused, as are an empty text and a number too big for 64 bits.
    if (b == e || ec != std::errc{} || ptr != text.data() + e) return false;
    // Stored as soon as the number is read, so it also changes when the date checks below refuse
    // the answer.
    checkTime = t;
    // The layout follows the length of the answer, white space included.
    std::int64_t year, month, day, hour, minute;
    // Twelve characters are 11 digits with a one-digit hour plus one white-space character:
    // 20240305907 splits into year 2024, month 3, day 5, hour 9 and minute 7.
    if (text.size() == 12) {
        year = t / 10000000;
        month = (t / 100000) % 100;
        day = (t / 1000) % 100;
        hour = (t / 100) % 10;
        minute = t % 100;
    } else {
        // Here the hour takes two digits: 202403051407 splits into year 2024, month 3, day 5, hour
        // 14 and minute 7.
        year = t / 100000000;
        month = (t / 1000000) % 100;
        day = (t / 10000) % 100;
        hour = (t / 100) % 100;
        minute = t % 100;
    }
    // Also keeps the values small enough for the casts to int below. A day up to 31 passes in any
    // month; whether the month has that day is left to FromCivil.
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 || hour > 23 ||
        minute < 0 || minute > 59)
        return false;
    kami::DateTime::Civil c{static_cast<int>(year),
                            static_cast<int>(month),
                            static_cast<int>(day),
                            static_cast<int>(hour),
                            static_cast<int>(minute),
                            0,
                            0};
    kami::DateTime stamp;
    if (!kami::DateTime::FromCivil(c, kami::DateTime::Kind::Unspecified, stamp)) return false;
    // Plus one minute, carried as on a calendar; a time stamp past the last representable
    // minute is no time stamp.
    stamp.ticks += 60 * kami::DateTime::TicksPerSecond;
    if (stamp.ticks > kami::DateTime::MaxTicks) return false;
    timeStamp = stamp;
    return true;
}

// ---- curtain and scenes -----------------------------------------------------------------------

void NewGameManager::KamishibaiAnim(KTriggers trigger, KTriggers playLater, UIType currentActiveUI) {
    // Set before the routine starts, so that any SetBGM call from here until the curtain has
    // opened is put off. changeToUI is read only when kamishibaiCut is set.
    playKamishibai = true;
    changeToUI = currentActiveUI;
    // One curtain runs at a time: a new call stops the old routine wherever it stands, and its
    // remaining steps are dropped.
    if (GetEngine().Routines().IsRunning(playlateCO)) StopRoutine(playlateCO);
    playlateCO = StartRoutine(Curtain(trigger, playLater));
}

// The curtain's current state has played through, or `deadline` has passed (a missing or looping
// state never keeps the game waiting on the curtain).
bool NewGameManager::CurtainPlayedThrough(double deadline, const char* state) const {
    // Without a curtain there is nothing to wait for. A normalized time of 1 means the state has
    // played once in full. The state name passed in serves only the log message.
    kami::Animator* curtain = kamishibaiAnim.Get();
    if (!curtain || curtain->GetCurrentAnimatorStateInfo(0).normalizedTime >= 1) return true;
    if (GetEngine().time.time < deadline) return false;
    kami::Log::Once(std::string("curtain-") + state, kami::LogLevel::Warning,
                    std::string("the curtain's \"") + state + "\" did not play through in time; going on");
    return true;
}

double NewGameManager::CurtainDeadline() const {
    // The limit is the length of the current state plus one second, capped at five: half a second
    // gives 1.5, and ten seconds still give 5. The length is read at the time of the call, so the
    // state in question must already be playing.
    kami::Animator* curtain = kamishibaiAnim.Get();
    const float length = curtain ? curtain->GetCurrentAnimatorStateInfo(0).length : 0;
    return GetEngine().time.time + std::min(5.0, static_cast<double>(length) + 1.0);
}

// Works in four stages: close, change what lies behind, open, then start what comes next. With
// kamishibaiCut set it switches to the panel in changeToUI; without it, it moves on to the
// chapter's next scene or to the end-scene group.
kami::Routine NewGameManager::Curtain(KTriggers trigger, KTriggers playLater) {
    if (generalUIScript) generalUIScript->HideTapBtn();
    // Here the delay is waited out in real units of seconds, whereas Update counts the same field
    // down by frames. It is zeroed afterwards so that Update doesn't wait for it a second time.
    if (delayedStartScene > 0) {
        co_await kami::WaitForSeconds{delayedStartScene};
        delayedStartScene = 0;
    }
    // Closing. The wait is bounded so that a missing or looping "Close" never keeps the game
    // behind the curtain.
    if (kamishibaiAnim) kamishibaiAnim->Play(TriggerName(trigger));
    // Play is given a frame to take effect, because CurtainDeadline reads the length of whatever
    // state the animator is in.
    co_await kami::NextFrame{};
    {
        const double deadline = CurtainDeadline();
        // The deadline is captured by reference; it lives in the routine's own frame, in a block
        // that isn't left before the wait is over.
        co_await kami::WaitUntil([this, &deadline] { return CurtainPlayedThrough(deadline, "Close"); });
    }
    // Behind the closed curtain.
    Show(mainMenuRT, false);
    if (kamishibaiCut) {
        if (generalUIScript) generalUIScript->HideTapBtn();
        // The end-scene group is taken down before the new panel is set up, since Update does
        // nothing past the back key while that group is shown.
        if (Shown(endScnGroup)) {
            SetUIScene(UIType::DisableEndScene, false);
            if (endScnManager) endScnManager->CurrentScnGroup(true);
        }
        SetUIScene(changeToUI, false);
    } else if (SceneSettings* level = currentLevelSetting.Get()) {
        level->allSolvedCharacters.clear();
        NewSceneScript* main = level->chapterScn.Get();
        // If scene A continues to B and B to C, this makes B current and the chapter's main scene
        // and keeps C as the extra one. At the next curtain B has no continuation left, so the
        // branch below takes C. After C nothing remains, and the chapter ends.
        if (main && main->continueScene) {
            currentScene = main->continueScene;
            level->chapterScn = currentScene;
            level->extraScn = currentScene->continueScene;
            currentScene->continueScene = nullptr;
        } else if (level->extraScn) {
            currentScene = level->extraScn;
            level->extraScn = nullptr;
        } else if (!currentScene) {
            // WaitAndEndScene has cleared currentScene, so reaching this point means the chapter
            // has run out of scenes. Its copy is destroyed, and with no scene set the opening
            // below shows the end-scene group.
            GetEngine().Destroy(level->GetNode());
            currentLevelSetting = nullptr;
        }
    }
    for (auto& m : miniGames)
        if (Shown(m)) m->SetActive(false);
    miniGameRunning = MiniGameType::None;
    co_await kami::WaitForSeconds{1};
    // The stage set up behind the curtain opens with all its pictures, not while the window is
    // still rasterising some (for at most two more seconds).
    if (GetEngine().picturesPending > 0) {
        // Measured in unscaled time, so a slowed or stopped game clock can't stretch the two
        // seconds.
        const double until = GetEngine().time.unscaledTime + 2.0;
        co_await kami::WaitUntil([this, until] {
            return GetEngine().picturesPending == 0 || GetEngine().time.unscaledTime >= until;
        });
    }

    // Opening.
    if (kamishibaiAnim) kamishibaiAnim->Play(TriggerName(playLater));
    if (!kamishibaiCut && currentScene) {
        // The next scene's first line is typed on an open stage, not over the curtain.
        storyOnGoing = false;
        co_await kami::NextFrame{};
        const double deadline = CurtainDeadline();
        co_await kami::WaitUntil([this, &deadline] { return CurtainPlayedThrough(deadline, "Open"); });
    }
    // Released before anything below starts, so a KamishibaiAnim call made from there begins a new
    // routine instead of stopping this one halfway.
    playlateCO = {};
    if (!kamishibaiCut) {
        if (NewSceneScript* scene = currentScene.Get()) {
            storyOnGoing = false;
            // The stage's animator is switched on before StartScene, which may start the dialogue
            // at once.
            if (kami::Animator* a = scene->GetAnim()) a->SetEnabled(true);
            StartScene(scene);
        } else {
            SetUIScene(UIType::EndScene, false);
        }
    } else if (SceneSettings* level = currentLevelSetting.Get()) {
        NewSceneScript* main = level->chapterScn.Get();
        kami::Animator* stage = main ? main->GetAnim() : nullptr;
        if (stage) stage->SetEnabled(true);
        // Entering from the main menu starts the chapter with the bag in view and no story
        // running, and the stage animator is switched off again. From any other panel only the
        // dialogue button is shown.
        if (currentUI == UIType::MainMenu) {
            if (uiAnimator) uiAnimator->PlayUIAnim(UIAnim::SetTo::ShowInventory, true, false);
            SetInGame(true);
            if (stage) stage->SetEnabled(false);
            // playKamishibai is still set at this point, so this call only stores the request; it
            // is played by the last lines of the routine.
            SetBGM(level->defaultBGM, true, 2.0f);
            storyOnGoing = false;
        } else if (uiAnimator) {
            uiAnimator->PlayUIAnim(UIAnim::SetTo::ShowDialogueButton, true, false);
        }
    }
    // EndScene refuses to run while ending is set, so a scene can't be ended twice under one
    // curtain.
    ending = false;
    kamishibaiCut = false;
    playKamishibai = false;
    // playKamishibai has to be cleared before this, or SetBGM would store the music again instead
    // of playing it. BGM::Stop marks that no request is waiting.
    if (bgmDelayed != BGM::Stop) {
        SetBGM(bgmDelayed, delayedLoop, delayedPitch);
        delayedLoop = true;
        bgmDelayed = BGM::Stop;
        delayedPitch = 0;
    }
}

void NewGameManager::StartStory() {
    ShowButton(dialogueButton, true);
    // Test settings count only in a development run; otherwise the chapter comes from
    // currentLevel, and a level outside the list gives none.
    SceneSettings* level = testSettings && DevelopmentRun() ? testSettings.Get()
                           : (currentLevel >= 1 && currentLevel <= static_cast<int>(allLevelsInst.size()))
                               ? allLevelsInst[currentLevel - 1].Get()
                               : nullptr;
    NewSceneScript* scene = level ? level->chapterScn.Get() : nullptr;
    if (!scene) {
        kami::Log::Once("no-chapter-scene", kami::LogLevel::Warning,
                        "the chapter has no main scene to start");
        return;
    }
    SetCurrentScene(scene);
    // The dialogue step of Update stands before the one that calls this, so the lines begin in the
    // next frame at the earliest.
    dialogueInitated = true;
    storyOnGoing = true;
}

void NewGameManager::StartScene(NewSceneScript* scene) {
    if (!scene) return;
    // A fade leaves the channel stopped at volume 0. The volume is restored, and a clip still on
    // the channel starts again.
    if (kami::AudioSource* music = bgmAs.Get()) {
        music->volume = 1;
        if (!music->isPlaying() && music->clip) music->Play();
    }
    if (::SFXManager* sfx = SFXManager.Get())
        if (kami::AudioSource* channel = sfx->currentAs.Get()) channel->volume = 1;
    if (hintManager) hintManager->ResetHint();
    // A puzzle scene only sets up its puzzle and shows the bag here; no dialogue starts and
    // storyOnGoing is not raised, so the player's input in Update stays open.
    if (scene->hasPuzzle) {
        if (uiAnimator) uiAnimator->PlayUIAnim(UIAnim::SetTo::ShowInventory, true, false);
        scene->SetUpPuzzle();
        return;
    }
    // A scene without a puzzle counts as solved straight away, before its dialogue begins.
    scene->SolvedPuzzle();
    if (uiAnimator) uiAnimator->PlayUIAnim(UIAnim::SetTo::ShowDialogueButton, true, false);
    SetCurrentScene(scene);
    // Set before the dialogue starts: a list without lines completes at once and ends the scene,
    // which clears it again.
    storyOnGoing = true;
    // Looked up and started in the same call (the lookup alone answers "not yet" for its frame);
    // without any presenter the frame loop retries the start.
    GetDialogueManager();
    if (NewDialogueManager* presenter = dialogueManager.Get())
        presenter->StartDialogue(currentScene->dialogues);
    else
        dialogueInitated = true;
}

void NewGameManager::SetCurrentScene(NewSceneScript* scn) {
    // Switches the new scene on but doesn't switch the previous one off. Passing null just forgets
    // the current scene.
    currentScene = scn;
    if (scn) scn->GetNode()->SetActive(true);
}

void NewGameManager::EndScene() {
    // Once set, ending stays up until Curtain has finished, so further calls during the wait and
    // the curtain have no effect.
    if (ending) return;
    storyOnGoing = false;
    ending = true;
    fadeOutBGM = true;
    WaitAndEndSceneCO = StartRoutine(WaitAndEndScene());
}

kami::Routine NewGameManager::WaitAndEndScene() {
    co_await kami::NextFrame{};
    // Must happen before the curtain runs: Curtain takes an empty currentScene together with no
    // follow-up scene as the end of the chapter.
    currentScene = nullptr;
    FadeOutBGM();
    SaveLoadManager::SavePlayer(PlayerData::DataType::DudodoruzoGame);
    // Not a manual check, so it shows no message and never starts a new wait; it only refreshes
    // the time stamp.
    CheckInternet(false);
    if (uiAnimator) uiAnimator->PlayUIAnim(UIAnim::SetTo::HideAll, false, false);
    // kamishibaiCut is not set here, so Curtain looks for the next scene and the None passed along
    // is not used as a panel.
    KamishibaiAnim(KTriggers::Close, KTriggers::Open, UIType::None);
    WaitAndEndSceneCO = {};
}

KAMI_REGISTER_TYPES {
    using G = NewGameManager;
    kami::RegisterEnum<G::UIType>("NewGameManager.UIType");
    kami::RegisterEnum<G::MiniGameType>("NewGameManager.MiniGameType");
    kami::RegisterEnum<G::KTriggers>("NewGameManager.KTriggers");
    kami::Register<G>("NewGameManager", -100)
        .Check([](const G& g, std::vector<std::string>& problems) {
            // Music is asked for by number: entry n plays music number n, up to StartTheme (7).
            const auto needed = static_cast<std::size_t>(DialogueScript::BGMName::StartTheme) + 1;
            // StartTheme is 7, so the list needs 8 entries. With fewer, SetBGM finds no clip for
            // the higher numbers, logs a warning and leaves the music stopped.
            if (g.bgmClips.size() < needed)
                problems.push_back("bgmClips holds " + std::to_string(g.bgmClips.size()) +
                                   " entries; the music numbers " + "go up to 7 (StartTheme), so it needs " +
                                   std::to_string(needed));
            const auto games = static_cast<std::size_t>(G::MiniGameType::AdAttack) + 1;
            // An empty list is accepted, as StartMiniGame ignores values outside it. A list that
            // is only partly filled is reported.
            if (!g.miniGames.empty() && g.miniGames.size() < games)
                problems.push_back("miniGames holds " + std::to_string(g.miniGames.size()) +
                                   " entries; it needs one per mini-game (2)");
        })
        .KAMI_FIELD(dialogueManager)
        .KAMI_FIELD(dialogueButton)
        .KAMI_FIELD(skipButton)
        .KAMI_FIELD(endScnManager)
        .KAMI_FIELD(adManager)
        .KAMI_FIELD(hintManager)
        .KAMI_FIELD(mainMenuScript)
        .KAMI_FIELD(archiveScript)
        .KAMI_FIELD(selectStoryScript)
        .KAMI_FIELD(generalUIScript)
        .KAMI_FIELD(settingsScript)
        .KAMI_FIELD(endScnGroup)
        .KAMI_FIELD(tiledBGRT)
        .KAMI_FIELD(mainMenuRT)
        .KAMI_FIELD(archiveRT)
        .KAMI_FIELD(selectStoryRT)
        .KAMI_FIELD(creditsRT)
        .KAMI_FIELD(miniGames)
        .KAMI_FIELD(inventory)
        .KAMI_FIELD(SFXManager)
        .KAMI_FIELD(bgmAs)
        .KAMI_FIELD(bgmClips)
        .KAMI_FIELD(notifyScript)
        .KAMI_FIELD(uiAnimator)
        .KAMI_FIELD(kamishibaiAnim)
        .KAMI_FIELD(allLevels)
        .KAMI_FIELD(testChapters)
        .KAMI_FIELD(testSettings)
        .KAMI_FIELD(setTestLanguage)
        .KAMI_RUNTIME(storyOnGoing)
        .KAMI_RUNTIME(delayedStartScene)
        .KAMI_RUNTIME(bgmDelayed)
        .KAMI_RUNTIME(delayedPitch)
        .KAMI_RUNTIME(delayedLoop)
        .KAMI_RUNTIME(fadeOutBGM)
        .KAMI_RUNTIME(ending)
        .KAMI_RUNTIME(playKamishibai)
        .KAMI_RUNTIME(changeToUI)
        .KAMI_RUNTIME(checkTime)
        .KAMI_RUNTIME(waitTime)
        .KAMI_RUNTIME(hitPerc)
        .KAMI_RUNTIME(miniGameRunning)
        .KAMI_RUNTIME(tiledHasAnimation)
        .KAMI_STATIC(allLevelsInst)
        .KAMI_STATIC(currentLevelSetting)
        .KAMI_STATIC(instance)
        .KAMI_STATIC(currentScene)
        .KAMI_STATIC(enableVibrate)
        .KAMI_STATIC(gamePaused)
        .KAMI_STATIC(kamishibaiCut)
        .KAMI_STATIC(canvasRect)
        .KAMI_STATIC(currentLevel)
        .KAMI_STATIC(ublockedLevels)
        .KAMI_STATIC(currentStoryInt)
        .KAMI_STATIC(backBeforeCompleted)
        .KAMI_STATIC(dialogueInitated)
        .KAMI_STATIC(startConditionMet)
        .KAMI_STATIC(currentUI)
        .KAMI_STATIC(timeStr)
        .KAMI_STATIC(inzGame)
        .KAMI_STATIC(inGameArchive)
        .KAMI_STATIC(inventoryMM)
        .KAMI_STATIC(archiveActive)
        .KAMI_METHOD(InitiateStoryMode)
        .KAMI_METHOD(ExitToMainMenu)
        .KAMI_METHOD(ResetGame)
        .KAMI_METHOD(ShowReward)
        .KAMI_METHOD(EndScene)
        .KAMI_METHOD(OffsetUI)
        .KAMI_METHOD(ResetInventory)
        .KAMI_METHOD(ShowBagOverMenu)
        .KAMI_METHOD(CheckAllLevelSetting)
        .KAMI_METHOD(CheckInternet)
        .KAMI_METHOD(StartMiniGame)
        .KAMI_METHOD(StopMiniGame)
        .KAMI_METHOD(FadeOutBGMNow);
}
