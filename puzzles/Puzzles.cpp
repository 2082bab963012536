/*
 * Keeps the record of which item lies in which slot, which items the archive knows, and which are
 * saved as collected. A slot and its item point at each other through isContained and inBag, and
 * the slot methods change both ends together. The archive is a plain list searched by item name,
 * and the texts of an item are chosen by the language number.
 */
#include "core/SaveLoadManager.h"
#include "platform/engine/Node.h"
#include "platform/engine/TypeRegistry.h"
#include "platform/ui/Image.h"
#include "puzzles/ArchiveScript.h"
#include "puzzles/BagSlot.h"
#include "puzzles/Draggable.h"
#include "puzzles/GameItem.h"
#include "puzzles/GetItemScript.h"
#include "puzzles/ScenePuzzles.h"
#include "startup/LanguageSetting.h"

#include <algorithm>

// Sets both ends of the link and hangs the item under the slot. It does not empty the item's
// former slot or check for an item already here, so callers do both beforehand.
void BagSlot::AddToInventory(GameItem* gameItem, bool) {
    if (!gameItem) return;
    isContained = gameItem;
    gameItem->inBag = this;
    gameItem->GetNode()->SetParent(GetNode());
}

void BagSlot::RemoveItem(bool) {
    if (GameItem* item = isContained.Get())
        if (item->inBag == this) item->inBag = nullptr;
    isContained = nullptr;
}

void BagSlot::Reset() {
    RemoveItem(false);
}

// Breaks the link between item and slot but leaves the picture where it is.
void Draggable::RemoveFromBag() {
    if (GameItem* item = gItem.Get())
        if (BagSlot* slot = item->inBag.Get()) slot->RemoveItem(true);
}

void ArchiveScript::SetToArchive(GameItem* gameItem) {
    if (!gameItem) return;
    // The same object is listed once; two different objects with equal names would both be kept.
    for (auto& a : archived)
        if (a == gameItem) return;
    archived.push_back(gameItem);
}

GameItem* ArchiveScript::GetFromArchive(GameItem::GameItemNames gItemName) const {
    // Returns the first match in the order of adding, skips entries whose item is gone, and gives
    // null if nothing fits.
    for (auto& a : archived)
        if (GameItem* item = a.Get(); item && item->itemName == gItemName) return item;
    return nullptr;
}

bool ArchiveScript::CheckItems(GameItem::GameItemNames gItemName) const {
    return GetFromArchive(gItemName) != nullptr;
}

namespace {
std::string InLanguage(std::vector<std::string>& list, const std::string& e, const std::string& c,
                       const std::string& j) {
    // The list belongs to the item and is filled on the first request, so later calls reuse it.
    if (list.empty()) list = {e, c, j};
    const int i = LanguageSetting::languageInt;
    return i >= 0 && i < static_cast<int>(list.size()) ? list[i] : std::string();
}
} // namespace

std::string GameItem::GetName() {
    return InLanguage(itemNameStr, itemNameE, itemNameC, itemNameJ);
}

std::string GameItem::GetDes() {
    return InLanguage(itemDesStr, itemDesE, itemDesC, itemDesJ);
}

void GameItem::AddItemToSaveFile() {
    PlayerData& data = SaveLoadManager::LatestData();
    // A save without any collected items has no list yet, so one is created before it is searched.
    if (!data.collecatableItems) data.collecatableItems.emplace();
    auto& list = *data.collecatableItems;
    const auto value = static_cast<std::int32_t>(itemName);
    if (std::find(list.begin(), list.end(), value) == list.end()) list.push_back(value);
    SaveLoadManager::SavePlayer(PlayerData::DataType::DudodoruzoGame);
}

KAMI_REGISTER_TYPES {
    kami::RegisterEnum<GameItem::GameItemNames>("GameItem.GameItemNames");
    kami::RegisterEnum<Draggable::InteractWith>("Draggable.InteractWith");
    kami::Register<GameItem>("GameItem")
        .KAMI_FIELD(img)
        .KAMI_FIELD(itemName)
        .KAMI_FIELD(itemNameE)
        .KAMI_FIELD(itemNameC)
        .KAMI_FIELD(itemNameJ)
        .KAMI_FIELD(itemDesE)
        .KAMI_FIELD(itemDesC)
        .KAMI_FIELD(itemDesJ)
        .KAMI_RUNTIME(inBag)
        .KAMI_RUNTIME(archiveButton);
    kami::Register<BagSlot>("BagSlot")
        .KAMI_RUNTIME(isContained)
        .KAMI_STATIC(bagFull)
        .KAMI_STATIC(itemCount)
        .KAMI_STATIC(maxCount);
    kami::Register<Draggable>("Draggable")
        .KAMI_FIELD(gItem)
        .KAMI_FIELD(interactionName)
        .KAMI_STATIC(currentDrag)
        .KAMI_STATIC(interactablePuzzle)
        .KAMI_STATIC(detectedBagSlot);
    kami::Register<ArchiveScript>("ArchiveScript").KAMI_RUNTIME(archived);
    kami::Register<GetItemScript>("GetItemScript");
    kami::Register<ScenePuzzles>("ScenePuzzles");
}
