#include "platform/engine/Node.h"
#include "platform/engine/TypeRegistry.h"
#include "puzzles/ArchiveScript.h"
#include "puzzles/BagSlot.h"
#include "puzzles/Draggable.h"
#include "puzzles/GameItem.h"
#include "puzzles/GetItemScript.h"
#include "puzzles/ScenePuzzles.h"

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

KAMI_REGISTER_TYPES {
    kami::RegisterEnum<GameItem::GameItemNames>("GameItem.GameItemNames");
    kami::RegisterEnum<Draggable::InteractWith>("Draggable.InteractWith");
    kami::Register<GameItem>("GameItem").KAMI_FIELD(itemName).KAMI_RUNTIME(inBag);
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
