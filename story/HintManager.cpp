/*
 * Turns hint requests into a visible button. SetHintType stores an ordinary and an obvious hint in
 * static fields; Update moves one of them to displayHintType and empties both, and ShowHint passes
 * it to the notification box. There is one slot, so a second request before Update replaces the
 * first.
 */
#include "story/HintManager.h"

#include "core/NewGameManager.h"
#include "platform/engine/Node.h"
#include "platform/engine/TypeRegistry.h"
#include "platform/store/Preferences.h"
#include "platform/ui/Button.h"
#include "puzzles/ArchiveScript.h"

void HintManager::Start() {
    // A fresh installation starts with hints on.
    if (!kami::Preferences::HasKey("HintReset")) {
        kami::Preferences::SetInt("Hints", 1);
        kami::Preferences::SetInt("HintReset", 1);
        hintsEnabled = true;
    }
    if (NewGameManager* gm = NewGameManager::instance.Get()) notifyScript = gm->notifyScript;
    ShowButton(false);
    displayHintType = HintType::None;
    // The default 0 counts only if HintReset is stored without Hints; a first start has just
    // written 1.
    hintsEnabled = kami::Preferences::GetInt("Hints", 0) != 0;
}

void HintManager::SetHintType(HintType type, HintType obviousType, GameItem::GameItemNames itemName) {
    // With hints off, a request carrying only an obvious hint is dropped here; one with an
    // ordinary type passes, and Update ignores its obvious part.
    if (type == HintType::None && !hintsEnabled) return;
    // No hint about an item the player already has.
    NewGameManager* gm = NewGameManager::instance.Get();
    if (gm && gm->archiveScript && gm->archiveScript->CheckItems(itemName)) return;
    hintType = type;
    obviousHint = obviousType;
}

void HintManager::Update() {
    if (static_cast<int>(hintType) <= 0 && static_cast<int>(obviousHint) <= 0) return;
    displayHintType = hintsEnabled && obviousHint != HintType::None ? obviousHint : hintType;
    if (!ButtonShown()) ShowButton(true);
    hintType = obviousHint = HintType::None;
}

void HintManager::ShowHint() {
    // Copied first, so the test below does not depend on AskHint leaving displayHintType alone.
    const HintType shown = displayHintType;
    if (NewNotify* box = notifyScript.Get()) box->AskHint(shown);
    // The three first tips go away after one use; the box resets most others itself.
    if (shown == HintType::T_TapEverywhere || shown == HintType::T_FindCluesInOtherChapter ||
        shown == HintType::NewClue)
        ResetHint();
}

void HintManager::ResetHint() {
    displayHintType = HintType::None;
    ShowButton(false);
}

void HintManager::SetHintBtn() {
    // Toggles the button only while a hint is held; otherwise it stays as it is.
    if (static_cast<int>(displayHintType) > 0) ShowButton(!ButtonShown());
}

void HintManager::ShowButton(bool on) {
    if (kami::Button* b = newHintBtn.Get())
        if (b->GetNode()->ActiveSelf() != on) b->GetNode()->SetActive(on);
}

// A missing button counts as hidden.
bool HintManager::ButtonShown() const {
    kami::Button* b = newHintBtn.Get();
    return b && b->GetNode()->ActiveSelf();
}

KAMI_REGISTER_TYPES {
    kami::Register<HintManager>("HintManager")
        .KAMI_FIELD(newHintBtn)
        .KAMI_RUNTIME(notifyScript)
        .KAMI_STATIC(hintToMM)
        .KAMI_STATIC(hintsEnabled)
        .KAMI_STATIC(obviousHint)
        .KAMI_STATIC(hintType)
        .KAMI_RUNTIME(displayHintType)
        .KAMI_RUNTIME(displaySelfReset)
        .KAMI_METHOD(ShowHint)
        .KAMI_METHOD(ResetHint)
        .KAMI_METHOD(SetHintBtn);
}
