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

void Draggable::RemoveFromBag() {
    if (GameItem* item = gItem.Get())
        if (BagSlot* slot = item->inBag.Get()) slot->RemoveItem(true);
}

void ArchiveScript::SetToArchive(GameItem* gameItem) {
    if (!gameItem) return;
    for (auto& a : archived)
        if (a == gameItem) return;
    archived.push_back(gameItem);
}

GameItem* ArchiveScript::GetFromArchive(GameItem::GameItemNames gItemName) const {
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
    if (!data.collecatableItems) data.collecatableItems.emplace();
    auto& list = *data.collecatableItems;
    const auto value = static_cast<std::int32_t>(itemName);
    if (std::find(list.begin(), list.end(), value) == list.end()) list.push_back(value);
    SaveLoadManager::SavePlayer(PlayerData::DataType::DudodoruzoGame);
}

KAMI_REGISTER_TYPES {
    kami::RegisterEnum<GameItem::GameItemNames>("GameItem.GameItemNames", {{"None", 0},
                                                                           {"Virus", 1},
                                                                           {"Shae", 2},
                                                                           {"Yu", 3},
                                                                           {"Battery", 4},
                                                                           {"Flashlight", 5},
                                                                           {"WaterBottle", 6},
                                                                           {"MeasuringTape", 7},
                                                                           {"BoxOfMask", 8},
                                                                           {"Hand", 9},
                                                                           {"Glasses", 10},
                                                                           {"ToiletPaper", 11},
                                                                           {"Icecream", 12},
                                                                           {"Rice", 13},
                                                                           {"JossStick", 14},
                                                                           {"AlarmClock", 15}});
    kami::RegisterEnum<Draggable::InteractWith>("Draggable.InteractWith", {{"None", 0},
                                                                           {"Shae", 1},
                                                                           {"Yu", 2},
                                                                           {"Demon", 3},
                                                                           {"Ghost", 4},
                                                                           {"Battery", 5},
                                                                           {"Flashlight", 6},
                                                                           {"WaterBottle", 7},
                                                                           {"Hand", 8},
                                                                           {"BoxOfMask", 9},
                                                                           {"MeasuringTape", 10},
                                                                           {"Glasses", 11},
                                                                           {"ToiletPaper", 12},
                                                                           {"Icecream", 13},
                                                                           {"Rice", 14},
                                                                           {"JossStick", 15},
                                                                           {"AlarmClock", 16}});
    kami::Register<GameItem>("GameItem")
        .Field("img", &GameItem::img)
        .Field("itemName", &GameItem::itemName)
        .Field("itemNameE", &GameItem::itemNameE)
        .Field("itemNameC", &GameItem::itemNameC)
        .Field("itemNameJ", &GameItem::itemNameJ)
        .Field("itemDesE", &GameItem::itemDesE)
        .Field("itemDesC", &GameItem::itemDesC)
        .Field("itemDesJ", &GameItem::itemDesJ)
        .Runtime("inBag", &GameItem::inBag)
        .Runtime("archiveButton", &GameItem::archiveButton);
    kami::Register<BagSlot>("BagSlot")
        .Runtime("isContained", &BagSlot::isContained)
        .Static("bagFull", &BagSlot::bagFull)
        .Static("itemCount", &BagSlot::itemCount)
        .Static("maxCount", &BagSlot::maxCount);
    kami::Register<Draggable>("Draggable")
        .Field("gItem", &Draggable::gItem)
        .Field("interactionName", &Draggable::interactionName)
        .Static("currentDrag", &Draggable::currentDrag)
        .Static("interactablePuzzle", &Draggable::interactablePuzzle)
        .Static("detectedBagSlot", &Draggable::detectedBagSlot);
    kami::Register<ArchiveScript>("ArchiveScript").Runtime("archived", &ArchiveScript::archived);
    kami::Register<GetItemScript>("GetItemScript");
    kami::Register<ScenePuzzles>("ScenePuzzles");
}
