#include "story/NewNotify.h"

#include "platform/engine/Node.h"
#include "platform/engine/TypeRegistry.h"

void NewNotify::Start() {
    if (initiated) return;
    initiated = true;
    if (rectTransform) rectTransform->SetActive(false);
}

bool NewNotify::IsShown() const {
    return rectTransform && rectTransform->ActiveInHierarchy();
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
    kami::Register<NewNotify>("NewNotify")
        .Field("rectTransform", &NewNotify::rectTransform)
        .Runtime("notifySource", &NewNotify::notifySource)
        .Runtime("initiated", &NewNotify::initiated);
}
