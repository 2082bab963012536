/*
 * Supplies an item's texts in the current language, records it as collected in the save data, and
 * resets its state when it leaves the bag or the archive. The texts are gathered on first use and
 * then picked by language number. ShowItemInfo passes an item lying in an archive slot to the
 * notification box.
 */
#include "puzzles/GameItem.h"

#include "core/NewGameManager.h"
#include "core/SaveLoadManager.h"
#include "platform/engine/TypeRegistry.h"
#include "platform/ui/Image.h"
#include "puzzles/BagSlot.h"
#include "puzzles/Draggable.h"
#include "startup/LanguageSetting.h"
#include "story/NewNotify.h"

#include <algorithm>

namespace {

// An index outside the list gives an empty string instead of reading past the end.
std::string ByLanguage(const std::vector<std::string>& texts) {
    const int i = LanguageSetting::languageInt;
    return i >= 0 && i < static_cast<int>(texts.size()) ? texts[i] : std::string();
}

} // namespace

std::string GameItem::GetName() {
    // Filled once, in the order E, C, J for languages 0, 1 and 2; later changes to the single
    // strings do not show.
    if (itemNameStr.empty()) itemNameStr = {itemNameE, itemNameC, itemNameJ};
    return ByLanguage(itemNameStr);
}

std::string GameItem::GetDes() {
    if (itemDesStr.empty()) itemDesStr = {itemDesE, itemDesC, itemDesJ};
    return ByLanguage(itemDesStr);
}

void GameItem::AddItemToSaveFile() {
    PlayerData& data = SaveLoadManager::LatestData();
    if (!data.collecatableItems) data.collecatableItems.emplace();
    auto& list = *data.collecatableItems;
    const auto n = static_cast<std::int32_t>(itemName);
    // Each number is stored once, but the save below runs even when nothing was added.
    if (std::find(list.begin(), list.end(), n) == list.end()) list.push_back(n);
    SaveLoadManager::SavePlayer(PlayerData::DataType::DudodoruzoGame);
}

void GameItem::RemoveFromBag() {
    isHidden = false;
    kami::Node* node = GetNode();
    node->SetParent(nullptr);
    node->rect.localScale = {0, 0, 0};
    node->rect.anchoredPosition = {0, 0};
    if (Draggable* drag = dragScript.Get()) {
        // Must follow the zeroing above and precede the clearing of dragScript, as SetOriRect
        // reads the rect as it stands then.
        drag->SetOriRect();
        dragScript = nullptr;
    }
}

void GameItem::RemoveFromArchive() {
    archiveButton = false;
    isHidden = false;
    isUnlocked = false;
    // Clears the item's side of the link; the slot's isContained is not touched here.
    inBag = nullptr;
}

void GameItem::ShowItemInfo() {
    // Ignored while any item is being dragged, so a drag does not also open the information.
    if (NewGameManager::kamishibaiCut || !archiveButton || Draggable::currentDrag) return;
    BagSlot* slot = inBag.Get();
    if (!slot || !slot->isArchiveSlot) return;
    NewGameManager* gm = NewGameManager::instance.Get();
    if (NewNotify* box = gm ? gm->notifyScript.Get() : nullptr) box->GetItemFromArchive(this);
}

KAMI_REGISTER_TYPES {
    kami::RegisterEnum<GameItem::GameItemNames>("GameItem.GameItemNames");
    kami::Register<GameItem>("GameItem")
        .KAMI_FIELD(rT)
        .KAMI_FIELD(img)
        .KAMI_FIELD(itemName)
        .KAMI_FIELD(itemNameE)
        .KAMI_FIELD(itemNameC)
        .KAMI_FIELD(itemNameJ)
        .KAMI_FIELD(itemDesE)
        .KAMI_FIELD(itemDesC)
        .KAMI_FIELD(itemDesJ)
        .KAMI_RUNTIME(itemNameStr)
        .KAMI_RUNTIME(itemDesStr)
        .KAMI_RUNTIME(dragScript)
        .KAMI_RUNTIME(inBag)
        .KAMI_RUNTIME(isHidden)
        .KAMI_RUNTIME(isUnlocked)
        .KAMI_RUNTIME(archiveButton)
        .KAMI_RUNTIME(inArchiveSet)
        .KAMI_METHOD(ShowItemInfo);
}
