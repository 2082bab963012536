/*
 * Lets the pointer carry an item's picture and settles where it ends up on release. Drag claims
 * the shared currentDrag; while that claim holds, the trigger callbacks record a scene target or
 * fill a touched pocket, and Update watches for a bag column under the pointer. On release Update
 * runs Release, which tries the scene target first, then the detected slot, then the way back to
 * the archive or home slot. Most drops end in Bounce, which gives back canDrag, so an item cannot
 * be grabbed again while it is still settling.
 */
#include "puzzles/Draggable.h"

#include "core/NewGameManager.h"
#include "core/SFXManager.h"
#include "core/SceneObjectActions.h"
#include "platform/engine/Engine.h"
#include "platform/engine/TypeRegistry.h"
#include "platform/input/Input.h"
#include "platform/physics2d/Collider2D.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectGeometry.h"
#include "puzzles/ArchiveScript.h"
#include "puzzles/BagSlot.h"
#include "puzzles/GameItem.h"
#include "puzzles/ScenePuzzles.h"

namespace {

// Null when there is no manager or it has no archive; each caller tests the result before using
// it.
ArchiveScript* Archive() {
    NewGameManager* gm = NewGameManager::instance.Get();
    return gm ? gm->archiveScript.Get() : nullptr;
}

// Both the panel being active in the hierarchy and the archiveActive flag are needed; either alone
// does not count as open.
bool ArchiveOnScreen() {
    NewGameManager* gm = NewGameManager::instance.Get();
    return gm && gm->archiveRT && gm->archiveRT->ActiveInHierarchy() && NewGameManager::archiveActive;
}

} // namespace

void Draggable::Awake() {
    kami::Node* node = GetNode();
    rT = node;
    image = GetComponent<kami::Image>();
    gItem = GetComponent<GameItem>();
    // Gives the item its way back here, which GameItem::RemoveFromBag uses to refresh the home
    // position.
    if (GameItem* item = gItem.Get()) item->dragScript = this;
    oriScale = {node->rect.localScale.x, node->rect.localScale.y};
    // Despite the name this is half the resting scale: a picture at 1.0 is dragged at 0.5 and gets
    // oriScale back when it goes home to its slot.
    largerScale = oriScale * 0.5f;
    oriPos = node->rect.anchoredPosition;
}

void Draggable::OnDrag(kami::PointerEventData&) {
    Drag();
}

// Runs for every drag event, so everything before the last line must bear repeating. The second
// check keeps a second item from being picked up while another one is held.
void Draggable::Drag() {
    if (kami::Input::SecondaryPressedThisFrame() || !canDrag || NewGameManager::gamePaused) return;
    if (currentDrag && currentDrag.Get() != this) return;
    kami::Node* node = GetNode();
    // Reparenting comes before the position is set, because the slot's own placement no longer
    // applies once the picture hangs under the canvas.
    if (kami::Node* canvas = NewGameManager::canvasRect.Get()) node->SetParent(canvas);
    // Placed where the pointer is now, in the frame it moved, so the item never trails it.
    kami::SetWorldPosition(*node, kami::Input::PointerPosition());
    node->rect.localScale = {largerScale.x, largerScale.y, 1};
    GameItem* item = gItem.Get();
    BagSlot* slot = item ? item->inBag.Get() : nullptr;
    // currentDrag is set at the end of this method, so it differs from this only on the first
    // event of a drag; that keeps Pull from being called again on later events.
    if (currentDrag.Get() != this && slot && !slot->IsPulling()) slot->Pull();
    if (slot && slot->isArchiveSlot) slot->isArchiveSlot->SetActive(true);
    currentDrag = this;
}

// The comparisons are strict, so a pointer exactly on a border belongs to the lower column. With
// width 1080 the borders are 270, 540 and 810: x = 270 gives 0, 271 gives 1, 541 gives 2 and 811
// gives 3.
int Draggable::BagColumn(float x, int width) {
    const int quarter = width / 4, half = width / 2;
    if (x > static_cast<float>(width - quarter)) return 3;
    if (x > static_cast<float>(width - half)) return 2;
    if (x > static_cast<float>(quarter)) return 1;
    return 0;
}

void Draggable::Update() {
    if (kami::Input::PointerReleasedThisFrame() && currentDrag.Get() == this) {
        // Release runs while currentDrag still names this item; clearing it afterwards also makes
        // the slot search below stop for this frame.
        Release();
        currentDrag = nullptr;
    }
    GameItem* item = gItem.Get();
    if (currentDrag.Get() != this || !item || !item->archiveButton || !NewGameManager::archiveActive ||
        !kami::Input::PointerHeld())
        return;
    const kami::Vector2 screen = GetEngine().screenSize;
    const kami::Vector2 p = kami::Input::PointerPosition();
    // On a screen 1920 high the limit is about 1163.6: a pointer y above it picks a column,
    // anything else drops the slot found earlier, so a release there no longer goes into the bag.
    if (p.y > screen.y / 1.65f) {
        CheckBoxSlot(BagColumn(p.x, static_cast<int>(screen.x)), false);
    } else if (BagSlot* detected = detectedBagSlot.Get()) {
        detected->DetectedBag(false);
        detectedBagSlot = nullptr;
    }
}

// Called each frame while the pointer is in the bag zone. An empty slot is taken in two steps: the
// first call stores it in detectedBagSlot, the next call for the same slot passes true to
// DetectedBag. An occupied slot clears the stored one, so Release will not drop into it. The bool
// is ignored.
void Draggable::CheckBoxSlot(int i, bool) {
    NewGameManager* gm = NewGameManager::instance.Get();
    if (!gm || i < 0 || i >= static_cast<int>(gm->inventory.size())) return;
    BagSlot* s = gm->inventory[i].Get();
    if (!s) return;
    if (!s->CheckBagEmpty()) {
        if (detectedBagSlot) {
            s->DetectedBag(false);
            detectedBagSlot = nullptr;
        }
    } else if (detectedBagSlot.Get() == s) {
        s->DetectedBag(true);
    } else {
        s->DetectedBag(false);
        detectedBagSlot = s;
    }
}

void Draggable::Release() {
    // Blocks a new grab until Bounce finishes; the paths below that return without a bounce must
    // set it back themselves.
    canDrag = false;
    GameItem* item = gItem.Get();
    NewGameManager* gm = NewGameManager::instance.Get();
    // The scene target is tried before any slot handling, because some of the slot paths leave the
    // method early. It is cleared whether or not the item matched, so the next drag starts without
    // a target.
    if (ScenePuzzles* target = interactablePuzzle.Get(); target && !NewGameManager::inGameArchive) {
        const bool ok = target->CheckInteractionName(this);
        if (ok) {
            if (SceneObjectActions* action = target->isSituationPuzzle.Get())
                action->RunActions();
            else if (gm)
                gm->CheckInteractableObject(this);
        }
        interactablePuzzle = nullptr;
    }
    kami::Node* node = GetNode();
    if (BagSlot* into = detectedBagSlot.Get()) {
        if (item) {
            // The old slot must be read and emptied first, since AddToInventory overwrites inBag
            // and the old slot could then no longer be found from the item.
            if (BagSlot* from = item->inBag.Get()) from->RemoveItem(false);
            // Remembers which archive set was open when the item was taken; a later drop compares
            // it with the set then open.
            if (ArchiveScript* archive = Archive()) item->inArchiveSet = archive->archiveSet;
            into->AddToInventory(item, false);
        }
        into->DetectedBag(false);
        detectedBagSlot = nullptr;
    } else {
        BagSlot* slot = item ? item->inBag.Get() : nullptr;
        // Without a slot there is no home to bounce to, so the item goes straight to the archive.
        if (!slot) {
            if (ArchiveScript* archive = Archive(); archive && item) archive->ReturnToArchive(item, 0, false);
            canDrag = true;
            placedByContact = nullptr;
            return;
        }
        // A pocket this very drag has just filled by touching it keeps the item.
        const bool keptByContact = placedByContact.Get() == slot && bagSlot.Get() == slot;
        // With the archive open, an item dropped away from its bag pocket leaves the bag. Items
        // from an archive slot, and those kept by contact, go home instead.
        if (ArchiveOnScreen() && !slot->isArchiveSlot && !keptByContact) {
            ArchiveScript* archive = Archive();
            // The item's own set is not the one open, so it has no place to show: it is unlinked,
            // marked hidden and parked at offsetPos, without a bounce.
            if (archive && item->inArchiveSet != archive->archiveSet) {
                item->isHidden = true;
                slot->RemoveItem(false);
                node->rect.anchoredPosition = offsetPos;
                canDrag = true;
                currentDrag = nullptr;
                placedByContact = nullptr;
                return;
            }
            const int n = static_cast<int>(item->itemName);
            // Turns the item number into a place from 1 to 12 within its set of twelve: 12 stays
            // 12, 13 becomes 1 and 15 becomes 3.
            const int inSet = n > 36 ? n - 36 : n > 24 ? n - 24 : n > 12 ? n - 12 : n;
            if (archive) archive->ReturnToArchive(item, inSet, true);
        } else {
            // oriPos is relative to the slot, so the picture must be back under it before the
            // position is restored.
            if (kami::Node* home = slot->rT.Get()) node->SetParent(home);
            node->rect.localScale = {oriScale.x, oriScale.y, 1};
            node->rect.anchoredPosition = oriPos;
        }
        if (kami::Image* i = image.Get()) i->color = greyColor;
    }
    placedByContact = nullptr;
    // An older bounce would pull the same position towards other end points, so it is stopped
    // before the new one starts.
    StopRoutine(bounceCO);
    if (node->ActiveInHierarchy()) bounceCO = StartRoutine(Bounce());
}

// Starts 50 units up, falls, rises and falls again, each leg easing by a share of the remaining
// distance. At 60 frames per second the first leg covers two thirds per frame: 50, 16.7, 5.6, 1.9,
// 0.6, 0.2, then below 0.1, which ends it. An item that becomes hidden skips the remaining legs.
kami::Routine Draggable::Bounce() {
    kami::Node* node = GetNode();
    auto hidden = [this] { return gItem && gItem->isHidden; };
    fromPos = node->rect.anchoredPosition;
    toPos = fromPos + kami::Vector2{0, 50};
    node->rect.anchoredPosition = toPos;
    while ((node->rect.anchoredPosition - fromPos).Length() > 0.1f && !hidden()) {
        node->rect.anchoredPosition =
            kami::Vector2::Lerp(node->rect.anchoredPosition, fromPos, GetEngine().time.deltaTime * 40);
        co_await kami::NextFrame{};
    }
    while ((node->rect.anchoredPosition - toPos).Length() > 0.85f && !hidden()) {
        node->rect.anchoredPosition =
            kami::Vector2::Lerp(node->rect.anchoredPosition, toPos, GetEngine().time.deltaTime * 30);
        co_await kami::NextFrame{};
    }
    while ((node->rect.anchoredPosition - fromPos).Length() > 0.1f && !hidden()) {
        node->rect.anchoredPosition =
            kami::Vector2::Lerp(node->rect.anchoredPosition, fromPos, GetEngine().time.deltaTime * 30);
        co_await kami::NextFrame{};
    }
    // The easing stops just short of its goal, so the exact home position is set here, except
    // while a drag is under way.
    if (!currentDrag) node->rect.anchoredPosition = oriPos;
    if (kami::Image* i = image.Get()) i->color = whiteColor;
    canDrag = true;
    bounceCO = {};
}

// Takes the item's present place and scale as the home that later drops return to, so call it once
// the rect holds its final values.
void Draggable::SetOriRect() {
    if (GameItem* item = gItem.Get())
        if (kami::Node* r = item->rT ? item->rT.Get() : item->GetNode()) {
            oriPos = r->rect.anchoredPosition;
            oriScale = {r->rect.localScale.x, r->rect.localScale.y};
        }
}

void Draggable::RemoveFromBag(BagSlot*) {
    GameItem* item = gItem.Get();
    // The slot is fetched before RemoveItem, which clears inBag; it is still needed for the
    // archive test below. The parameter is not used.
    BagSlot* slot = item ? item->inBag.Get() : nullptr;
    if (!slot) return;
    slot->RemoveItem(false);
    GetNode()->rect.anchoredPosition = offsetPos;
    if (slot->isArchiveSlot && !item->inBag)
        if (ArchiveScript* archive = Archive()) archive->ReturnToArchive(item, 0, false);
}

// Handles contact with pockets in the in-game archive. Entering an empty one moves the item there
// at once, before the release; leaving forgets bagSlot, so Release no longer treats the item as
// kept by contact.
void Draggable::HitArchive(bool isEnter, kami::Collider2D* other) {
    if (!other || !other->CompareTag("bagSlot")) return;
    bagSlot = other->GetComponent<BagSlot>();
    BagSlot* slot = bagSlot.Get();
    if (!isEnter) {
        bagSlot = nullptr;
        return;
    }
    if (!slot) return;
    GameItem* item = gItem.Get();
    if (slot->CheckBagEmpty()) {
        if (!item) return;
        // Out of its archive slot for good (the slot shows the shadow), not back into it: the
        // item is on its way into the bag.
        if (BagSlot* from = item->inBag.Get()) from->RemoveItem(false);
        slot->AddToInventory(item, false);
        placedByContact = slot;
    } else {
        // An occupied pocket refuses the item with a sound and a hit effect, and the item's own
        // slot link stays as it was.
        if (SFXManager* sfx = SFXManager::instance.Get()) sfx->PlaySFX(SFXManager::SFXName::WrongMove, 1);
        if (NewGameManager* gm = NewGameManager::instance.Get())
            gm->HitObjectNow(slot->rT.Get(), false, 0.2f);
    }
}

void Draggable::OnTriggerEnter2D(kami::Collider2D* other) {
    // Only the item in the hand feels what it touches: items resting in their slots touch the
    // slots and each other whenever a panel moves them.
    if (currentDrag.Get() != this || !other) return;
    // While the in-game archive is open, contacts go to pockets and not to scene targets; a plain
    // pause ignores them.
    if (NewGameManager::gamePaused || NewGameManager::inGameArchive) {
        if (NewGameManager::inGameArchive) HitArchive(true, other);
        return;
    }
    if (!other->CompareTag("object")) return;
    ScenePuzzles* target = other->GetComponent<ScenePuzzles>();
    // Touching another collider of the same node would otherwise call InteractWith(true) on it a
    // second time.
    if (ScenePuzzles* current = interactablePuzzle.Get();
        current && target && current->GetNode() == target->GetNode())
        return;
    interactablePuzzle = target;
    if (target) target->InteractWith(true);
}

void Draggable::OnTriggerExit2D(kami::Collider2D* other) {
    if (currentDrag.Get() != this) return;
    if (NewGameManager::gamePaused || NewGameManager::inGameArchive) {
        if (NewGameManager::inGameArchive) HitArchive(false, other);
        return;
    }
    if (ScenePuzzles* current = interactablePuzzle.Get()) {
        current->InteractWith(false);
        interactablePuzzle = nullptr;
    }
}

KAMI_REGISTER_TYPES {
    kami::RegisterEnum<Draggable::InteractWith>("Draggable.InteractWith");
    kami::Register<Draggable>("Draggable")
        .KAMI_RUNTIME(rT)
        .KAMI_RUNTIME(image)
        .KAMI_RUNTIME(largerScale)
        .KAMI_RUNTIME(oriScale)
        .KAMI_RUNTIME(oriPos)
        .KAMI_FIELD(greyColor)
        .KAMI_FIELD(whiteColor)
        .KAMI_RUNTIME(gItem)
        .KAMI_FIELD(itemName)
        .KAMI_FIELD(interactionName)
        .KAMI_STATIC(currentDrag)
        .KAMI_RUNTIME(hidden)
        .KAMI_FIELD(offsetPos)
        .KAMI_RUNTIME(canDrag)
        .KAMI_STATIC(interactablePuzzle)
        .KAMI_RUNTIME(bagSlot)
        .KAMI_STATIC(detectedBagSlot)
        .KAMI_METHOD(Drag);
}
