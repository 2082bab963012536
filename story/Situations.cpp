/*
 * Runs the story's situations: a situation shows its objects, has a monologue read line by line on
 * taps, and at its end pays out its reward and switches itself off. EnableSituation puts the
 * objects up, ReadMonologue opens the reading, Update hands later taps to ReadDialogueOnTap, and
 * Finish leads to Completed. The manager matches the completed situations in the save against each
 * requirement and enables those that are due. The reading state is split between the situation's
 * own flags and the list held by its dialogue manager, so the two have to change together.
 */
#include "core/GeneralUIScript.h"
#include "core/NewGameManager.h"
#include "core/RandomScnManager.h"
#include "core/SaveLoadManager.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Node.h"
#include "platform/engine/TypeRegistry.h"
#include "platform/input/Input.h"
#include "platform/ui/EventSystem.h"
#include "puzzles/ArchiveScript.h"
#include "story/DialogueScript.h"
#include "story/HintManager.h"
#include "story/MonologueMenu.h"
#include "story/NewDialogueManager.h"
#include "story/NewMainMenuScript.h"
#include "story/ShowHintScript.h"
#include "story/SituationManager.h"
#include "story/SituationScript.h"

#include <algorithm>

using Names = SituationScript::SituationNames;

using monologue_menu::Menu;

namespace {
// Pairs with the TakeButtons call in ReadDialogueOnTap: the ways a reading ends (gate, cut-off,
// last line) come through here to return the buttons.
void MenuBack() {
    monologue_menu::GiveButtonsBack();
}
} // namespace

// The save keeps names as plain integers, and its list may be absent altogether, which counts as
// nothing completed.
bool SituationScript::IsCompleted(Names name) {
    const PlayerData& data = SaveLoadManager::LatestData();
    if (!data.completedSituations) return false;
    const auto& list = *data.completedSituations;
    return std::find(list.begin(), list.end(), static_cast<std::int32_t>(name)) != list.end();
}

// A requirement of None gives false, not true: a situation that waits for nothing has to be
// started through justEnable instead.
bool SituationScript::CheckRequirements() const {
    return requireThisSituation != Names::None && IsCompleted(requireThisSituation);
}

void SituationScript::SetObjects(bool on) const {
    for (auto& n : goToEnableOnInit)
        if (kami::Node* node = n.Get()) node->SetActive(on);
}

namespace {
// The reward is the archive's own copy, so that taking it updates the collection. Without one
// there the situation keeps its own item rather than award nothing.
void UseArchiveCopy(kami::Ref<GameItem>& reward) {
    if (GameItem* own = reward.Get())
        if (NewGameManager* gm = NewGameManager::instance.Get(); gm && gm->archiveScript)
            if (GameItem* archived = gm->archiveScript->GetFromArchive(own->itemName)) reward = archived;
}
} // namespace

void SituationScript::Start() {
    UseArchiveCopy(gItemReward);
}

// The live list is what AnyReading and TakesPress search, so joining it comes first, before
// Completed below can switch the node off again.
void SituationScript::OnEnable() {
    live.emplace_back(this);
    const bool completed = IsCompleted(situationName);
    if (enableObjectsWhenEnabled && (justEnable || CheckRequirements())) {
        if (completed) return;
        SetObjects(true);
    }
    // A situation completed on an earlier visit does not complete (nor reward) again.
    if (solveWhenEnabled && !completed) Completed();
}

// Entries whose component is gone are swept out along with this one, so the shared list does not
// fill up with dead references.
void SituationScript::OnDisable() {
    std::erase_if(live, [this](const kami::Ref<SituationScript>& r) { return !r || r.Get() == this; });
}

// Climbs from the node through its parents, so a press on a child of a listed object counts as a
// press on that object. Listed objects that are not visible in the hierarchy are passed over.
bool SituationScript::HoldsShown(const kami::Node* node) const {
    for (const auto& r : goToEnableOnInit) {
        const kami::Node* object = r.Get();
        if (!object || !object->ActiveInHierarchy()) continue;
        for (const kami::Node* n = node; n; n = n->Parent())
            if (n == object) return true;
    }
    return false;
}

bool SituationScript::AnyReading() {
    return std::any_of(live.begin(), live.end(), [](const kami::Ref<SituationScript>& r) {
        const SituationScript* s = r.Get();
        return s && s->readDialogueOnTap;
    });
}

// Tells whether the current press belongs to a situation: a tap already read in this frame, a
// reading in progress, or a press on the shown object of an uncompleted situation.
bool SituationScript::TakesPress() {
    const kami::Engine* engine = kami::Engine::Current();
    // The tap that ends a reading has already cleared readDialogueOnTap, so AnyReading alone would
    // miss it; the frame number still claims it. A negative frame means no tap has been read yet.
    if (engine && tapReadFrame >= 0 && tapReadFrame == engine->time.frameCount) return true;
    if (AnyReading()) return true;
    const kami::EventSystem* events = kami::EventSystem::Current();
    const kami::Node* pressed = events ? events->CurrentPointer().pointerPress.Get() : nullptr;
    if (!pressed) return false;
    return std::any_of(live.begin(), live.end(), [pressed](const kami::Ref<SituationScript>& r) {
        const SituationScript* s = r.Get();
        return s && !IsCompleted(s->situationName) && s->HoldsShown(pressed);
    });
}

// Hides the objects without completing: no reward is paid and goToDisableAtEnd is left alone.
void SituationScript::PutAway() {
    SetObjects(false);
    initiated = false;
}

// Starts the situation, or hands over to its partner when this one is already running or
// completed. With A running and B neither running nor completed, calling A shows B and puts A
// away; calling B then brings A back if B's partner is A and A is not completed.
void SituationScript::EnableSituation() {
    SituationScript* partner = switchBetweenThisScript.Get();
    if (initiated || IsCompleted(situationName)) {
        if (partner && !partner->initiated && !IsCompleted(partner->situationName)) {
            partner->EnableSituation();
            SetObjects(false);
            initiated = false;
        }
        return;
    }
    // The partner is put away before the own objects are shown, so an object listed by both ends
    // up active.
    if (partner && partner->initiated) {
        partner->SetObjects(false);
        partner->initiated = false;
    }
    SetObjects(true);
    if (DialogueScript* action = initiateAction.Get()) action->Actions();
    initiated = true;
}

// Opens the reading from a click on an object, or, with puzzleSolved, from the gate onwards. It
// shows the first line itself; later lines come from Update.
void SituationScript::ReadMonologue(bool puzzleSolved) {
    NewDialogueManager* dm = privateDM.Get();
    if (!dm || dScripts.empty()) return;
    // The tap that has just ended the reading (at the gate, a cut-off mark or the end) is released
    // over the object that started it: its click must not start the monologue over.
    if (!puzzleSolved && tapEndedReading) {
        tapEndedReading = false;
        return;
    }
    // A further click while this monologue is open is ignored. The gate and Finish clear the
    // manager's list, so a later call passes; a cut-off leaves the list alone, and the cutOff flag
    // lets the call through instead.
    if (dm->dialogues == dScripts && !dm->dialogues.empty() && !cutOff) return;
    // A step that ended the reading (the gate, a cut-off mark, the last line) leaves no tap lock
    // behind: the situation may already be switched off, and nothing would release it.
    if (!ReadDialogueOnTap(puzzleSolved)) return;
    GeneralUIScript::ShowTap(false, true);
    NewDialogueManager::typing = true;
    readDialogueOnTap = true;
}

// A new press clears tapEndedReading, so the mark lasts only for the click that belongs to the
// press which ended the reading.
void SituationScript::Update() {
    if (!kami::Input::PointerPressedThisFrame()) return;
    tapEndedReading = false;
    if (!readDialogueOnTap || ShowHintScript::startReading) return;
    // Recorded before the line is read, because reading may finish the situation and clear the
    // flag that TakesPress would otherwise see.
    tapReadFrame = GetEngine().time.frameCount;
    tapEndedReading = !ReadDialogueOnTap(false);
}

void SituationScript::EndReading() {
    if (NewDialogueManager* dm = privateDM.Get()) dm->HideDialogue(true, false);
    MenuBack();
    GeneralUIScript::SetStateForTap();
    readDialogueOnTap = false;
}

bool SituationScript::ReadDialogueOnTap(bool puzzleSolved) {
    NewDialogueManager* dm = privateDM.Get();
    if (!dm || dScripts.empty()) return false;
    // While the game is paused with another monologue in the manager, this one must not replace
    // it.
    if (NewGameManager::gamePaused && !dm->dialogues.empty() && dm->dialogues != dScripts) return false;
    cutOff = false;
    if (!dm->GetNode()->ActiveSelf()) dm->GetNode()->SetActive(true);
    NewMainMenuScript* menu = Menu();
    if (disableMainMenuTitle && menu && menu->mainTitleGO && menu->mainTitleGO->ActiveSelf())
        menu->mainTitleGO->SetActive(false);
    monologue_menu::TakeButtons(disableMainMenuTitle);
    const int count = static_cast<int>(dScripts.size());
    if (puzzleSolved) {
        solved = true;
        int gate = 0;
        while (gate < count && !(dScripts[gate] && dScripts[gate]->checkSituation))
            ++gate;
        // Without a gate the whole monologue is the reading after the puzzle.
        dialogueClicks = gate < count ? gate : 0;
    }
    if (!NewGameManager::gamePaused) NewGameManager::PauseGame(true);
    // The last line stays up until the tap after it: that tap ends the reading and completes.
    if (dialogueClicks >= count) {
        Finish();
        return false;
    }
    if (dialogueClicks < 0) dialogueClicks = 0;
    DialogueScript* line = dScripts[dialogueClicks].Get();
    // The gate: reading stops until the puzzle is solved. The counter returns to 0, so another
    // click before then reads the opening lines again, and the mission and any hint are set for
    // the player to go on with.
    if (line && line->checkSituation && !solved) {
        dm->HideDialogue(true, false);
        MenuBack();
        if (static_cast<int>(hasHint) > 0 || static_cast<int>(obviousHint) > 0)
            HintManager::SetHintType(hasHint, obviousHint, itemObtained);
        // Left filled, this list would make ReadMonologue take the monologue for one still open
        // and ignore the next click.
        dm->dialogues.clear();
        GeneralUIScript::SetStateForTap();
        NewGameManager::PauseGame(false);
        dialogueClicks = 0;
        // One situation assigns a different mission from its own name; the others assign
        // themselves.
        RandomScnManager::missionAssigned = situationName == Names::GetGlassesFromDabBattleSRank
                                                ? Names::WaterBottleFromDollARank
                                                : situationName;
        readDialogueOnTap = false;
        return false;
    }
    // A line with an arrow direction uses the "Show" style and tilts the arrow by 40 degrees;
    // without one the arrow is set back to 0, so an earlier tilt does not linger.
    const bool show = line && line->arrowDir != 0;
    dm->ReadMonologue(dScripts, dialogueClicks, show ? "Show" : "Thoughts");
    if (kami::Node* arrow = dm->arrowDirection.Get())
        arrow->rect.localEulerAngles = {0, 0, show ? 40.0f : 0.0f};
    bool going = true;
    // A cut-off ends the reading without completing: the game resumes and the buttons return, but
    // the counter still advances below.
    if (line && line->cutOff) {
        dm->HideDialogue(true, false);
        NewGameManager::PauseGame(false);
        GeneralUIScript::SetStateForTap();
        readDialogueOnTap = false;
        MenuBack();
        cutOff = true;
        going = false;
    }
    // After a cut-off too: the next start resumes at the following line.
    dialogueClicks += 1;
    // Skipped for the opening line, since ReadMonologue sets the flag and shows the tap only after
    // this returns, and after a cut-off, which has just cleared it.
    if (readDialogueOnTap) GeneralUIScript::ShowTap(false, false);
    return going;
}

// The manager's list is emptied only after the dialogue is hidden, and the game stays paused until
// the reward has been handed out.
void SituationScript::Finish() {
    EndReading();
    if (NewDialogueManager* dm = privateDM.Get()) dm->dialogues.clear();
    Completed();
    NewGameManager::PauseGame(false);
    dialogueClicks = 0;
}

// Pays the reward, records the situation and then switches things off. There is no check for an
// earlier completion here, so callers must make sure it runs once.
void SituationScript::Completed() {
    NewGameManager* gm = NewGameManager::instance.Get();
    // A situation solved as it is first shown completes before its Start.
    UseArchiveCopy(gItemReward);
    if (GameItem* item = gItemReward.Get()) {
        if (gm && gm->notifyScript) gm->notifyScript->GetReward(item, true);
        item->AddItemToSaveFile();
    }
    if (gm) gm->RewardSituaiton(situationName);
    for (auto& n : goToDisableAtEnd)
        if (kami::Node* node = n.Get()) node->SetActive(false);
    GetNode()->SetActive(false);
}

// ---- the manager --------------------------------------------------------------------------------

void SituationManager::CopyCompleted() {
    // Adds the save's completed names to the preview list without duplicates. Names already there
    // stay, so a caller that wants an exact copy clears the list first, as CheckPuzzlesToInit
    // does.
    const PlayerData& data = SaveLoadManager::LatestData();
    if (!data.completedSituations) return;
    for (std::int32_t v : *data.completedSituations) {
        const auto name = static_cast<Names>(v);
        if (std::find(previewSituationNames.begin(), previewSituationNames.end(), name) ==
            previewSituationNames.end())
            previewSituationNames.push_back(name);
    }
}

void SituationManager::EnableYuOnLoadingScreen() {
    NewGameManager* gm = NewGameManager::instance.Get();
    GeneralUIScript* ui = gm ? gm->generalUIScript.Get() : nullptr;
    if (!ui || !ui->CheckYuImg()) return;
    // The enum value serves as the index, so Situations has to be kept in the order of the names;
    // a list too short for it is left alone.
    const auto entry = static_cast<std::size_t>(Names::FindYuOnLoadingScreen);
    if (entry < Situations.size())
        if (SituationScript* s = Situations[entry].Get()) s->EnableSituation();
}

void SituationManager::Start() {
    EnableYuOnLoadingScreen();
    CopyCompleted();
}

// Does nothing until the main menu has been started. Then it rebuilds the preview list and enables
// each situation whose requirement is in it, or which is marked justEnable; doNotEnableThis
// overrides both. Entry 0 is skipped by the loop.
void SituationManager::CheckPuzzlesToInit() {
    NewMainMenuScript* menu = Menu();
    if (!menu || !menu->startClicked) return;
    previewSituationNames.clear();
    EnableYuOnLoadingScreen();
    CopyCompleted();
    for (std::size_t i = 1; i < Situations.size(); ++i) {
        SituationScript* s = Situations[i].Get();
        if (!s || s->doNotEnableThis) continue;
        const bool required = std::find(previewSituationNames.begin(), previewSituationNames.end(),
                                        s->requireThisSituation) != previewSituationNames.end();
        if (required || s->justEnable) s->EnableSituation();
    }
}

// Works on request: whoever sets the static setPreview gets one refresh in the next Update, and
// the flag is lowered again.
void SituationManager::Update() {
    if (!setPreview) return;
    CopyCompleted();
    setPreview = false;
    // A situation completed by something other than its own objects (the loading screen's Yu,
    // caught peeking in chapter 1) puts them away: otherwise they would complete it, and pay out
    // its reward, a second time.
    for (std::size_t i = 1; i < Situations.size(); ++i)
        if (SituationScript* s = Situations[i].Get();
            s && s->initiated && !s->readDialogueOnTap && SituationScript::IsCompleted(s->situationName))
            s->PutAway();
}

// Most members listed as KAMI_RUNTIME are progress that the code itself changes. solved and
// gItemReward are listed as KAMI_FIELD although ReadDialogueOnTap and UseArchiveCopy write to them
// as well.
KAMI_REGISTER_TYPES {
    kami::RegisterEnum<SituationScript::SituationNames>("SituationScript.SituationNames");
    kami::RegisterEnum<SituationScript::SituationCondition>("SituationScript.SituationCondition");
    kami::Register<SituationScript>("SituationScript")
        .KAMI_FIELD(privateDM)
        .KAMI_FIELD(dScripts)
        .KAMI_FIELD(condition)
        .KAMI_FIELD(requireThisSituation)
        .KAMI_FIELD(justEnable)
        .KAMI_FIELD(initiateAction)
        .KAMI_FIELD(goToEnableOnInit)
        .KAMI_FIELD(hasHint)
        .KAMI_FIELD(obviousHint)
        .KAMI_FIELD(itemObtained)
        .KAMI_FIELD(enableObjectsWhenEnabled)
        .KAMI_FIELD(solveWhenEnabled)
        .KAMI_FIELD(gItemReward)
        .KAMI_FIELD(situationName)
        .KAMI_FIELD(goToDisableAtEnd)
        .KAMI_FIELD(solved)
        .KAMI_FIELD(switchBetweenThisScript)
        .KAMI_FIELD(doNotEnableThis)
        .KAMI_RUNTIME(initiated)
        .KAMI_RUNTIME(dialogueClicks)
        .KAMI_RUNTIME(readDialogueOnTap)
        .KAMI_FIELD(disableMainMenuTitle)
        .KAMI_RUNTIME(cutOff)
        .KAMI_RUNTIME(tapEndedReading)
        .KAMI_METHOD(EnableSituation)
        .KAMI_METHOD(ReadMonologue)
        .KAMI_METHOD(Completed);
    kami::Register<SituationManager>("SituationManager")
        .KAMI_FIELD(Situations)
        .KAMI_RUNTIME(previewSituationNames)
        .KAMI_STATIC(setPreview)
        .KAMI_METHOD(CheckPuzzlesToInit);
}
