#include "story/NewNotify.h"

#include "core/NewGameManager.h"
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
    // Until the box asks, an offered reward is put away at once, as its "Close" answer does: the
    // item waits in the archive, from where the player takes it into the bag.
    if (NewGameManager* gm = NewGameManager::instance.Get(); gm && reward) gm->AddToInventory(reward, false);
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
    kami::RegisterEnum<NewNotify::Source>("NewNotify.Source");
    kami::RegisterEnum<NewNotify::HintType>("NewNotify.HintType");
    kami::Register<NewNotify>("NewNotify")
        .KAMI_FIELD(rectTransform)
        .KAMI_RUNTIME(notifySource)
        .KAMI_RUNTIME(initiated)
        .KAMI_RUNTIME(currentReward)
        .KAMI_RUNTIME(showNewItem);
}
