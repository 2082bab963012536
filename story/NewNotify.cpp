#include "story/NewNotify.h"

#include "platform/engine/Node.h"
#include "platform/engine/TypeRegistry.h"
#include "puzzles/GameItem.h"

void NewNotify::Start() {
    if (initiated) return;
    initiated = true;
    if (rectTransform) rectTransform->SetActive(false);
}

bool NewNotify::IsShown() const {
    return rectTransform && rectTransform->ActiveInHierarchy();
}

void NewNotify::GetReward(GameItem* reward, bool showItem) {
    notifySource = Source::GetReward;
    currentReward = reward;
    showNewItem = showItem;
}

void NewNotify::GetItemFromArchive(GameItem* gItem) {
    notifySource = Source::GetItemFromArchive;
    currentReward = gItem;
}

void NewNotify::Open(Source source) {
    notifySource = source;
    if (rectTransform) rectTransform->SetActive(true);
}

KAMI_REGISTER_TYPES {
    kami::RegisterEnum<NewNotify::Source>("NewNotify.Source", {{"Default", 0},
                                                               {"ExitGame", 1},
                                                               {"AskSponsor", 2},
                                                               {"Tutorial", 4},
                                                               {"NoInternet", 5},
                                                               {"ShowWaitTime", 6},
                                                               {"GetReward", 7},
                                                               {"InventoryFull", 8},
                                                               {"EndChapter", 9},
                                                               {"YesNo", 10},
                                                               {"BackToMainMenu", 11},
                                                               {"GetItemFromArchive", 12},
                                                               {"AdProblem", 13},
                                                               {"ResetChapter", 14},
                                                               {"AdOption", 15},
                                                               {"HintBackToMainMenu", 16},
                                                               {"AskReplayAdAttack", 17},
                                                               {"HintMode", 18}});
    kami::RegisterEnum<NewNotify::HintType>("NewNotify.HintType", {{"None", 0},
                                                                   {"GoToMainMenu", 1},
                                                                   {"GoToEndScene", 2},
                                                                   {"T_TapEverywhere", 3},
                                                                   {"T_FindCluesInOtherChapter", 4},
                                                                   {"NewClue", 5},
                                                                   {"Tips", 6},
                                                                   {"T_C1_FindTheGirls", 7},
                                                                   {"T_C1_VisitC4", 8},
                                                                   {"T_C2_SayNoToAds", 9},
                                                                   {"T_C2_FindTheSign", 10},
                                                                   {"T_C3_DollWithBottle", 11},
                                                                   {"T_C3_DollWithGlasses", 12},
                                                                   {"T_C3_DefeatTheDemon", 13},
                                                                   {"T_C4_GetRice", 14},
                                                                   {"T_C4_GetJossStick", 15},
                                                                   {"LookInInventory", 16}});
    kami::Register<NewNotify>("NewNotify")
        .Field("rectTransform", &NewNotify::rectTransform)
        .Runtime("notifySource", &NewNotify::notifySource)
        .Runtime("initiated", &NewNotify::initiated)
        .Runtime("currentReward", &NewNotify::currentReward)
        .Runtime("showNewItem", &NewNotify::showNewItem);
}
