/*
 * Plays an object's thoughts line by line and, at the end, may assign a mission with its hint.
 * ReadMonologue opens the reading, Update passes each later press to NextMonologue, and
 * EndMonologue closes it. The reading flag and the current script are static, so one object reads
 * at a time, and whatever ends a reading must clear both and give the menu buttons back.
 */
#include "story/ShowHintScript.h"

#include "core/GeneralUIScript.h"
#include "core/NewGameManager.h"
#include "core/RandomScnManager.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Node.h"
#include "platform/engine/TypeRegistry.h"
#include "platform/input/Input.h"
#include "puzzles/Draggable.h"
#include "story/HintManager.h"
#include "story/MonologueMenu.h"
#include "story/NewDialogueManager.h"

using Names = SituationScript::SituationNames;

void ShowHintScript::ReadMonologue() {
    NewDialogueManager* dm = linkeddialogueManager.Get();
    NewGameManager* gm = NewGameManager::instance.Get();
    // A tap during a reading is refused here, whichever object it hits; further lines come through
    // Update.
    if (!canShowHint || !dm || NewGameManager::inGameArchive || Draggable::currentDrag || startReading)
        return;
    // The linked situation is reading its own monologue with taps, so this one stays out of the
    // way.
    if (SituationScript* s = scnScript.Get(); s && s->readDialogueOnTap) return;
    if (gm && gm->storyOnGoing) return;
    if (gm)
        if (kami::Node* shaken = rT.Get()) gm->HitObjectNow(shaken, false, 0.2f);
    startReading = true;
    NewGameManager::PauseGame(true);
    currentScript = this;
    monologue_menu::TakeButtons(disablesMenuTitle);
    if (clickCount < static_cast<int>(monologues.size())) {
        ShowLine();
        NewDialogueManager::typing = true;
        GeneralUIScript::ShowTap(false, true);
    } else {
        // Reached when there is no line to show, as with an empty list: everything taken above is
        // handed back at once.
        dm->HideDialogue(true, false);
        dm->dialogues.clear();
        NewGameManager::PauseGame(false);
        monologue_menu::GiveButtonsBack();
        startReading = false;
        clickCount = 0;
        currentScript = nullptr;
    }
}

// Callers make sure the dialogue manager exists. clickCount is the index of the next line: with
// two lines, presses show 0 and 1, and the third finds 2 and ends the reading.
void ShowHintScript::ShowLine() {
    NewDialogueManager* dm = linkeddialogueManager.Get();
    if (!dm->GetNode()->ActiveSelf()) dm->GetNode()->SetActive(true);
    dm->ShowHint(monologues, clickCount);
    clickCount += 1;
}

void ShowHintScript::Update() {
    if (startReading && currentScript == this && kami::Input::PointerPressedThisFrame()) NextMonologue();
}

void ShowHintScript::OnDisable() {
    // Only the object being read may release the shared state; another one being switched off must
    // not end its reading.
    if (!startReading || currentScript.Get() != this) return;
    if (NewDialogueManager* dm = linkeddialogueManager.Get()) {
        dm->HideDialogue(true, false);
        dm->dialogues.clear();
    }
    startReading = false;
    clickCount = 0;
    currentScript = nullptr;
    monologue_menu::GiveButtonsBack();
}

void ShowHintScript::NextMonologue() {
    if (Draggable::currentDrag || !linkeddialogueManager) return;
    if (!startReading) {
        startReading = true;
        NewGameManager::PauseGame(true);
    }
    if (clickCount < static_cast<int>(monologues.size())) {
        ShowLine();
        GeneralUIScript::ShowTap(false, false);
        return;
    }
    EndMonologue();
}

void ShowHintScript::EndMonologue() {
    // The flag is static, so for half a second no object of this type can open a monologue.
    canShowHint = false;
    GetEngine().Invoke(
        this, [] { canShowHint = true; }, 0.5f);
    // A condition of None counts as met. The hint is queued only if the mission was assigned.
    if (situationName != Names::None &&
        (condition == Names::None || SituationScript::IsCompleted(condition))) {
        // One mission is swapped: finishing the glasses situation assigns the water bottle
        // instead.
        RandomScnManager::missionAssigned = situationName == Names::GetGlassesFromDabBattleSRank
                                                ? Names::WaterBottleFromDollARank
                                                : situationName;
        if (static_cast<int>(hintType) > 0 || static_cast<int>(obviousHint) > 0)
            HintManager::SetHintType(hintType, obviousHint, itemObtained);
    }
    GeneralUIScript::SetStateForTap();
    NewDialogueManager* dm = linkeddialogueManager.Get();
    dm->HideDialogue(true, false);
    dm->dialogues.clear();
    NewGameManager::PauseGame(false);
    startReading = false;
    clickCount = 0;
    currentScript = nullptr;
    monologue_menu::GiveButtonsBack();
}

// enabledOnce is set only after every check has passed, so an enable that comes too early can
// succeed later. None is refused first because an unset missionName would match it.
void EndScnShortcut::OnEnable() {
    if (enabledOnce) return;
    const Names mission = RandomScnManager::missionAssigned;
    if (mission == Names::None || mission != missionName) return;
    if (!SituationScript::IsCompleted(chapterRequirement) || SituationScript::IsCompleted(missionName))
        return;
    RandomScnManager::SetMissionCount(0);
    HintManager::SetHintType(hintType, NewNotify::HintType::None, GameItem::GameItemNames::None);
    enabledOnce = true;
}

// ReadMonologue is the registered way in; the later steps are reached from Update.
KAMI_REGISTER_TYPES {
    kami::Register<ShowHintScript>("ShowHintScript")
        .KAMI_FIELD(linkeddialogueManager)
        .KAMI_FIELD(monologues)
        .KAMI_RUNTIME(clickCount)
        .KAMI_STATIC(startReading)
        .KAMI_FIELD(disablesMenuTitle)
        .KAMI_FIELD(rT)
        .KAMI_FIELD(situationName)
        .KAMI_FIELD(condition)
        .KAMI_FIELD(hintType)
        .KAMI_FIELD(obviousHint)
        .KAMI_FIELD(itemObtained)
        .KAMI_FIELD(scnScript)
        .KAMI_STATIC(canShowHint)
        .KAMI_STATIC(currentScript)
        .KAMI_METHOD(ReadMonologue);
    kami::Register<EndScnShortcut>("EndScnShortcut")
        .KAMI_FIELD(missionName)
        .KAMI_FIELD(chapterRequirement)
        .KAMI_FIELD(hintType)
        .KAMI_RUNTIME(enabledOnce);
    kami::Register<TipManager>("TipManager").KAMI_FIELD(hintType);
}
