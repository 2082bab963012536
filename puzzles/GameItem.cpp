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

std::string ByLanguage(const std::vector<std::string>& texts) {
    const int i = LanguageSetting::languageInt;
    return i >= 0 && i < static_cast<int>(texts.size()) ? texts[i] : std::string();
}

} // namespace

std::string GameItem::GetName() {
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
        drag->SetOriRect();
        dragScript = nullptr;
    }
}

void GameItem::RemoveFromArchive() {
    archiveButton = false;
    isHidden = false;
    isUnlocked = false;
    inBag = nullptr;
}

void GameItem::ShowItemInfo() {
    if (NewGameManager::kamishibaiCut || !archiveButton || Draggable::currentDrag) return;
    BagSlot* slot = inBag.Get();
    if (!slot || !slot->isArchiveSlot) return;
    NewGameManager* gm = NewGameManager::instance.Get();
    if (NewNotify* box = gm ? gm->notifyScript.Get() : nullptr) box->GetItemFromArchive(this);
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
    kami::Register<GameItem>("GameItem")
        .Field("rT", &GameItem::rT)
        .Field("img", &GameItem::img)
        .Field("itemName", &GameItem::itemName)
        .Field("itemNameE", &GameItem::itemNameE)
        .Field("itemNameC", &GameItem::itemNameC)
        .Field("itemNameJ", &GameItem::itemNameJ)
        .Field("itemDesE", &GameItem::itemDesE)
        .Field("itemDesC", &GameItem::itemDesC)
        .Field("itemDesJ", &GameItem::itemDesJ)
        .Runtime("itemNameStr", &GameItem::itemNameStr)
        .Runtime("itemDesStr", &GameItem::itemDesStr)
        .Runtime("dragScript", &GameItem::dragScript)
        .Runtime("inBag", &GameItem::inBag)
        .Runtime("isHidden", &GameItem::isHidden)
        .Runtime("isUnlocked", &GameItem::isUnlocked)
        .Runtime("archiveButton", &GameItem::archiveButton)
        .Runtime("inArchiveSet", &GameItem::inArchiveSet)
        .Method("ShowItemInfo", &GameItem::ShowItemInfo);
}
