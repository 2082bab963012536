/*
 * Holds one GameItem and keeps the link in both directions: isContained on the slot and inBag on
 * the item. AddToInventory and RemoveItem change the content and then call SetBagState, which
 * renews the back link, the tint and the bag count shared by all slots through static fields.
 * Whether isArchiveSlot is set decides which of these steps apply. PullOut is a separate scale
 * animation that depends on the sizes stored by Create.
 */
#include "puzzles/BagSlot.h"

#include "core/NewGameManager.h"
#include "core/SFXManager.h"
#include "platform/engine/Engine.h"
#include "platform/engine/TypeRegistry.h"
#include "platform/ui/Image.h"
#include "puzzles/Draggable.h"
#include "puzzles/GameItem.h"

#include <algorithm>
#include <cmath>

namespace {

// Gives the plain distance, not its square, and ignores z.
float Distance2(kami::Vector3 a, kami::Vector2 b) {
    const float dx = a.x - b.x, dy = a.y - b.y;
    return std::sqrt(dx * dx + dy * dy);
}

} // namespace

// Runs once, so oriScale is taken from the untouched node and not from one that PullOut is halfway
// through scaling.
void BagSlot::Create() {
    if (init) return;
    rT = GetNode();
    oriScale = {GetNode()->rect.localScale.x, GetNode()->rect.localScale.y};
    pullScale = oriScale * 0.5f;
    if (isArchiveSlot && GetNode()->ChildCount() > 0)
        unknownImg = GetNode()->Child(0)->GetComponent<kami::Image>();
    init = true;
}

void BagSlot::Awake() {
    Create();
}

// Only the first activation looks for an item already lying beneath the slot; later ones leave
// isContained as it is.
void BagSlot::OnEnable() {
    if (activated) return;
    activated = true;
    std::vector<GameItem*> found;
    GetNode()->GetComponentsInChildren<GameItem>(found, true);
    isContained = found.empty() ? nullptr : found.front();
    SetBagState();
}

// The caller must first take the item out of its former slot, as SetToArchive does, because
// nothing here clears that slot's isContained.
void BagSlot::AddToInventory(GameItem* gameItem, bool silent) {
    if (!gameItem) return;
    if (!silent)
        if (SFXManager* sfx = SFXManager::instance.Get()) sfx->PlaySFX(SFXManager::SFXName::AddToBag, 2);
    gameItem->isHidden = false;
    isContained = gameItem;
    kami::Node* itemNode = gameItem->GetNode();
    itemNode->SetActive(true);
    kami::Node* holder = bagSlotImg ? bagSlotImg->GetNode() : GetNode();
    itemNode->SetParent(holder);
    itemNode->rect.localScale = {inSlotScale.x, inSlotScale.y, 1};
    itemNode->rect.anchoredPosition = inSlotPos;
    Draggable* drag = gameItem->dragScript.Get();
    if (!drag) {
        drag = itemNode->GetComponent<Draggable>();
        gameItem->dragScript = drag;
    }
    // Called once parent, scale and position are set, so it sees the item's final placement in the
    // slot.
    if (drag) drag->SetOriRect();
    if (isArchiveSlot) {
        gameItem->archiveButton = true;
        // The item is back: the slot no longer shows it lifted out.
        isArchiveSlot->SetActive(false);
    }
    SetBagState();
}

// With changeSets the item is only put out of view for a page change, and an unlocked one is
// flagged to return. Without it the item really leaves, so it stops being an archive button.
void BagSlot::RemoveItem(bool changeSets) {
    if (GameItem* item = isContained.Get()) {
        if (isArchiveSlot) {
            if (changeSets) {
                item->GetNode()->SetActive(false);
                if (item->isUnlocked) item->isHidden = true;
            } else {
                item->archiveButton = false;
            }
            if (kami::Image* shadow = unknownImg.Get()) shadow->GetNode()->SetActive(true);
        }
        item->inBag = nullptr;
        isContained = nullptr;
    }
    SetBagState();
}

void BagSlot::SetBagState() {
    const bool bag = IsBagSlot();
    kami::Image* tint = bagSlotImg.Get();
    if (GameItem* item = isContained.Get()) {
        if (bag) {
            if (itemCount < maxCount) ++itemCount;
            if (tint) tint->color = containColor;
        }
        item->inBag = this;
    } else if (bag) {
        if (itemCount > 0) --itemCount;
        if (tint) tint->color = emptyColor;
    }
    // Archive slots stop here and so never touch the shared count.
    if (!bag) return;
    // The count follows the pockets themselves: a refresh that is not an add or a removal (a
    // slot's first activation after an item was put into it) would otherwise count twice.
    if (NewGameManager* gm = NewGameManager::instance.Get()) {
        const auto& slots = gm->inventory;
        if (std::any_of(slots.begin(), slots.end(),
                        [this](const kami::Ref<BagSlot>& s) { return s.Get() == this; })) {
            // With two pockets filled, a repeated refresh would raise the count from 2 to 3;
            // counting the pockets brings it back to 2. A slot outside the inventory keeps the
            // stepwise count from above.
            int filled = 0;
            for (auto& s : slots)
                if (BagSlot* slot = s.Get(); slot && slot->isContained) ++filled;
            itemCount = std::min(filled, maxCount);
        }
    }
    bagFull = itemCount == maxCount;
}

void BagSlot::Reset() {
    if (GameItem* item = isContained.Get()) item->RemoveFromBag();
    isContained = nullptr;
    SetBagState();
}

void BagSlot::DetectedBag(bool detected) {
    // A filled slot keeps its colour; only an empty one lights up under a drag.
    if (isContained) return;
    if (kami::Image* tint = bagSlotImg.Get()) tint->color = detected ? containColor : emptyColor;
}

bool BagSlot::IsPulling() const {
    return GetEngine().Routines().IsRunning(pullOutCo);
}

void BagSlot::Pull() {
    if (!GetNode()->ActiveInHierarchy()) return;
    pullOutCo = StartRoutine(PullOut());
}

kami::Routine BagSlot::PullOut() {
    kami::RectTransform& r = GetNode()->rect;
    // Shrinks to half size, swells to 1.1 times and settles at the original scale. At 60 frames a
    // second t is 0.5, so each frame halves the gap: from scale 1 to 0.5 the distance of 0.707
    // falls below 0.01 after seven frames.
    for (kami::Vector2 goal : {pullScale, oriScale * 1.1f, oriScale}) {
        while (Distance2(r.localScale, goal) > 0.01f) {
            const float t = GetEngine().time.deltaTime * 30;
            r.localScale.x += (goal.x - r.localScale.x) * t;
            r.localScale.y += (goal.y - r.localScale.y) * t;
            co_await kami::NextFrame{};
        }
    }
    // The loop stops within 0.01 of the goal, so the exact scale is set here and small errors do
    // not add up over repeated pulls.
    r.localScale.x = oriScale.x;
    r.localScale.y = oriScale.y;
    pullOutCo = {};
}

void BagSlot::Update() {
    if (!Draggable::currentDrag) return;
    NewGameManager* gm = NewGameManager::instance.Get();
    if (!gm || !gm->archiveRT || !gm->archiveRT->ActiveInHierarchy()) return;
    // Takes the highlight off an empty slot once the drag has moved on to another one; the
    // detected slot keeps its tint.
    if (!isContained && Draggable::detectedBagSlot.Get() != this)
        if (kami::Image* tint = bagSlotImg.Get()) tint->color = emptyColor;
}

KAMI_REGISTER_TYPES {
    kami::Register<BagSlot>("BagSlot")
        .KAMI_FIELD(bagSlotImg)
        .KAMI_RUNTIME(isContained)
        .KAMI_STATIC(bagFull)
        .KAMI_STATIC(itemCount)
        .KAMI_STATIC(maxCount)
        .KAMI_FIELD(isArchiveSlot)
        .KAMI_FIELD(inSlotScale)
        .KAMI_FIELD(inSlotPos)
        .KAMI_FIELD(containColor)
        .KAMI_FIELD(emptyColor)
        .KAMI_RUNTIME(rT)
        .KAMI_RUNTIME(oriScale)
        .KAMI_RUNTIME(pullScale)
        .KAMI_RUNTIME(unknownImg)
        .KAMI_RUNTIME(init);
}
