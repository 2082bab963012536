#pragma once

#include "core/NewGameManager.h"
#include "platform/engine/Node.h"
#include "story/NewMainMenuScript.h"

// What a monologue read over the main menu does with it: situations and thought monologues take
// the menu's buttons while they read, and give them back when they end.
namespace monologue_menu {

inline NewMainMenuScript* Menu() {
    NewGameManager* gm = NewGameManager::instance.Get();
    return gm ? gm->mainMenuScript.Get() : nullptr;
}

// On screen: shown, and not parked off-screen as hidden panels are.
inline bool OnScreen(NewMainMenuScript* menu) {
    return menu && menu->GetNode()->ActiveInHierarchy() && menu->GetNode()->rect.anchoredPosition.x < 9000;
}

// The story card is up: the menu's buttons are put away under it and stay so.
inline bool UnderStoryCard(NewMainMenuScript* menu) {
    return menu && (menu->currentAnim == NewMainMenuScript::AnimName::ToShowStory ||
                    menu->currentAnim == NewMainMenuScript::AnimName::ShowStoryStill);
}

inline void TakeButtons(bool removeTitle) {
    NewMainMenuScript* menu = Menu();
    if (OnScreen(menu) && !UnderStoryCard(menu) && menu->CheckMenuButtons())
        menu->DisableAllButtons(nullptr, removeTitle);
}

inline void GiveButtonsBack() {
    NewMainMenuScript* menu = Menu();
    if (OnScreen(menu) && !UnderStoryCard(menu) && !menu->CheckMenuButtons())
        menu->SetAnim(NewMainMenuScript::AnimName::None, 0);
}

} // namespace monologue_menu
