/*
 * Shows the collected items twelve at a time in BagSlots and keeps one list, allGItemInst, where
 * an item's index is its number. SetUp has to run before that list is used: it makes the copies,
 * files those that fit the slots and then applies the save record. It runs on the first enable, or
 * earlier when GetFromArchive or CheckItems asks. Update watches the opening animation and has
 * InitArchive pick up newly collected numbers. SwitchArchiveSets empties the slots and refills
 * them for another set, with isHidden marking unlocked items that wait for their turn.
 */
#include "puzzles/ArchiveScript.h"

#include "core/NewGameManager.h"
#include "core/SaveLoadManager.h"
#include "platform/anim/Animator.h"
#include "platform/engine/Engine.h"
#include "platform/engine/TypeRegistry.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "puzzles/BagSlot.h"
#include "puzzles/GameItem.h"

#include <algorithm>

namespace {

void ShowNode(kami::Image* image, bool on) {
    if (image) image->GetNode()->SetActive(on);
}

void Picture(kami::Image* shadow, const GameItem* item) {
    if (shadow && item && item->img) shadow->sprite = item->img->sprite;
}

} // namespace

// The limits are plain numbers, not the values of the enum: 24 gives B and 25 gives C. They must
// stay in step with SlotInSet, MakeCopies and AddToArchiveSlot. Zero also gives A, which is why
// InShownSet rules it out first.
ArchiveScript::ArchiveSets ArchiveScript::SetOf(int n) {
    return n > 24 ? ArchiveSets::C : n > 12 ? ArchiveSets::B : ArchiveSets::A;
}

// Subtracts the numbers of the earlier sets, so 15 gives 3 and 24 gives 12. Set C has no upper
// limit here: 37 gives 13, and the lookups below return null if the slot list ends at 12.
int ArchiveScript::SlotInSet(int n) {
    return n > 24 ? n - 24 : n > 12 ? n - 12 : n;
}

bool ArchiveScript::InShownSet(int n) const {
    return n != 0 && SetOf(n) == archiveSet;
}

// Slot, Shadow and Question turn an index outside their list into null, the same result as an
// empty reference, so callers test the pointer and need no range check of their own.
BagSlot* ArchiveScript::Slot(int s) const {
    return s >= 0 && s < static_cast<int>(allArchiveSlots.size()) ? allArchiveSlots[s].Get() : nullptr;
}

kami::Image* ArchiveScript::Shadow(int s) const {
    return s >= 0 && s < static_cast<int>(unknownGItem.size()) ? unknownGItem[s].Get() : nullptr;
}

kami::Image* ArchiveScript::Question(int s) const {
    return s >= 0 && s < static_cast<int>(questionMarks.size()) ? questionMarks[s].Get() : nullptr;
}

// Create returns at once on a second call, so it does not matter whether a slot's own Awake comes
// before or after this one.
void ArchiveScript::Awake() {
    for (auto& s : allArchiveSlots)
        if (BagSlot* slot = s.Get()) slot->Create();
}

void ArchiveScript::OnEnable() {
    if (!setUpDone) SetUp();
}

// Works only while instantiate is true. SetUp clears that flag at its end, so a later SetUp from
// ResetAllItems files the existing copies again instead of making a second lot.
void ArchiveScript::MakeCopies() {
    if (!instantiate) return;
    allGItemInst.clear();
    unknownGItem.clear();
    // Entry 0 is the template itself, not a copy. It holds the place, so that item 1 lands at
    // index 1.
    allGItemInst.emplace_back(allGItem.empty() ? nullptr : allGItem[0].Get());
    questionMarks.clear();
    for (auto& s : allArchiveSlots) {
        kami::Image* shadow = nullptr;
        kami::Image* question = nullptr;
        if (BagSlot* slot = s.Get()) {
            kami::Node* n = slot->GetNode();
            // The tree expected under a slot is the shadow image as first child and the question
            // mark as the shadow's own first child.
            if (n->ChildCount() > 0) {
                shadow = n->Child(0)->GetComponent<kami::Image>();
                if (n->Child(0)->ChildCount() > 0)
                    question = n->Child(0)->Child(0)->GetComponent<kami::Image>();
            }
        }
        // Nulls are stored too, one entry per slot, so index s means the same slot in
        // allArchiveSlots, unknownGItem and questionMarks.
        unknownGItem.emplace_back(shadow);
        questionMarks.emplace_back(question);
    }
    for (std::size_t k = 1; k < allGItem.size(); ++k) {
        GameItem* tmpl = allGItem[k].Get();
        GameItem* copy = nullptr;
        // A missing template keeps its place, so every later item stays at its own number.
        if (tmpl && tmpl->itemName != GameItem::GameItemNames::None) {
            kami::Node* node = GetEngine().Instantiate(*tmpl->GetNode(), GetNode());
            copy = node ? node->GetComponent<GameItem>() : nullptr;
            if (copy) {
                const int n = static_cast<int>(copy->itemName);
                copy->inArchiveSet = n > 24 ? ArchiveSets::C : n > 12 ? ArchiveSets::B : ArchiveSets::A;
            }
        }
        allGItemInst.emplace_back(copy);
    }
    // One more set circle for every further twelve items.
    if (!setCircles.empty() && setCircles[0]) {
        // The limits tried are 12, 24 and 36, so at most three circles are added. A list of 30
        // entries passes 12 and 24 and gets two.
        for (std::size_t limit = 12; allGItemInst.size() > limit && limit <= 36; limit += 12) {
            kami::Image* last = setCircles.back().Get();
            kami::Node* parent = circleParent ? circleParent.Get() : setCircles[0]->GetNode()->Parent();
            kami::Node* circle = GetEngine().Instantiate(*setCircles[0]->GetNode(), parent);
            if (!circle) break;
            // Each new circle sits 55 beyond the last one while the parent moves back 27, about
            // half a step, which keeps the row nearly centred.
            if (last)
                circle->rect.anchoredPosition = last->GetNode()->rect.anchoredPosition + kami::Vector2{55, 0};
            setCircles.emplace_back(circle->GetComponent<kami::Image>());
            if (kami::Node* p = circleParent.Get()) p->rect.anchoredPosition += kami::Vector2{-27, 0};
        }
    }
}

// The order matters: copies must exist before they are filed, filing sets their inBag, and
// CheckCollectables reads inBag to decide what to show.
void ArchiveScript::SetUp() {
    const bool making = instantiate;
    MakeCopies();
    setUpDone = true;
    const int slots = static_cast<int>(allArchiveSlots.size());
    for (std::size_t k = 0; k < allGItem.size(); ++k) {
        const int ki = static_cast<int>(k);
        if (!allGItem[k]) {
            if (BagSlot* slot = Slot(ki)) slot->GetNode()->SetActive(false);
            continue;
        }
        GameItem* copy = k < allGItemInst.size() ? allGItemInst[k].Get() : nullptr;
        if (!copy) {
            if (k == 0)
                if (BagSlot* slot = Slot(0)) slot->GetNode()->SetActive(false);
            continue;
        }
        // With 13 slots, entries 1 to 12 are filed under their item number and entries from 13 on
        // are parked at offsetPos until SwitchArchiveSets brings up their set.
        if (ki < slots) {
            Picture(Shadow(ki), copy);
            const int n = static_cast<int>(copy->itemName);
            if (n != 0 && n < slots && Slot(n))
                Slot(n)->AddToInventory(copy, true);
            else
                copy->GetNode()->rect.anchoredPosition = offsetPos;
            // AddToInventory has just activated the item. Switching it off again keeps an
            // uncollected one out of sight; CheckCollectables turns the collected ones back on.
            copy->GetNode()->SetActive(false);
        } else {
            copy->GetNode()->rect.anchoredPosition = offsetPos;
        }
    }
    (void)making;
    if (!setCircles.empty())
        if (kami::Image* c = setCircles[0].Get()) c->color = darkerClear;
    // The record has to be loaded before CheckCollectables reads LatestData.
    SaveLoadManager::LoadPlayer(PlayerData::DataType::DudodoruzoGame);
    CheckCollectables();
    // GetFromArchive and CheckItems run SetUp for as long as this flag is true.
    instantiate = false;
}

// Rebuilds allCollectableItems number for number, because OpenArchive later compares its size with
// the record's. A number without a copy is still listed, but nothing is shown for it.
void ArchiveScript::CheckCollectables() {
    allCollectableItems.clear();
    const auto& collected = SaveLoadManager::LatestData().collecatableItems;
    if (!collected || collected->empty()) return;
    const int slots = static_cast<int>(allArchiveSlots.size());
    for (std::int32_t n : *collected) {
        allCollectableItems.push_back(n);
        if (n <= 0 || n >= static_cast<int>(allGItemInst.size())) continue;
        GameItem* copy = allGItemInst[n].Get();
        if (!copy) continue;
        copy->isUnlocked = true;
        if (slots > 0 && n < slots) {
            copy->GetNode()->SetActive(true);
            // inBag tells where the copy is. Null means no slot holds it, so it is hidden. In an
            // archive slot it replaces its shadow. In a bag pocket it is away, so the shadow keeps
            // its place, without the question mark because the item is known.
            BagSlot* in = copy->inBag.Get();
            if (!in) {
                copy->GetNode()->SetActive(false);
                copy->isHidden = true;
            } else if (in->isArchiveSlot) {
                ShowNode(Shadow(n), false);
                ShowNode(Question(n), false);
            } else {
                ShowNode(Shadow(n), true);
                ShowNode(Question(n), false);
            }
        } else {
            // Beyond the slots an item is only flagged; isHidden is what makes SwitchArchiveSets
            // file it when its set comes up.
            copy->GetNode()->SetActive(false);
            copy->isHidden = true;
        }
    }
}

void ArchiveScript::Update() {
    kami::Animator* a = anim.Get();
    if (!a) return;
    const kami::AnimatorStateInfo info = a->GetCurrentAnimatorStateInfo(0);
    const bool opening = info.IsName("ShowArchive_MainMenu");
    // A new play of the opening starts again from 0; within one play the time only grows. Each
    // play refreshes once, also when an earlier one was cut short before its flag was cleared.
    if (!opening || info.normalizedTime < lastOpeningTime) lastOpeningTime = -1;
    if (opening && lastOpeningTime < 0) setArchive = false;
    if (opening && !setArchive && lastOpeningTime < 0) {
        // Refreshed once per opening, as early as a frame lets it: a long frame that jumps past
        // the first half of the animation still refreshes.
        InitArchive();
        setArchive = true;
    }
    // Stored as 0 or more, because a negative value means "not refreshed yet". After 0.85 is
    // stored, a frame at 0.9 belongs to the same play, while one at 0.02 starts a new play and
    // refreshes.
    if (opening) lastOpeningTime = std::max(info.normalizedTime, 0.0f);
    // Clearing the flag here causes no second refresh, since lastOpeningTime is no longer negative
    // in this play.
    if (setArchive && info.normalizedTime > 0.75f) setArchive = false;
}

void ArchiveScript::OnDisable() {
    // The panel's animator starts its opening afresh when the panel is shown again.
    lastOpeningTime = -1;
}

void ArchiveScript::InitArchive() {
    ShowBackToMenuButton(true);
    OpenArchive();
    NewGameManager::PauseGame(false);
}

// While inzGame is false the button is disabled whatever the argument says, and its animation is
// not played.
void ArchiveScript::ShowBackToMenuButton(bool interactable) {
    kami::Button* b = backToMainMenuBtn.Get();
    if (!b) return;
    if (!NewGameManager::inzGame) {
        b->interactable = false;
        return;
    }
    b->interactable = interactable;
    if (kami::Animator* a = b->GetComponent<kami::Animator>()) a->Play("Show");
}

void ArchiveScript::OpenArchive() {
    if (!setUpDone) SetUp();
    const auto& collected = SaveLoadManager::LatestData().collecatableItems;
    // Equal sizes are taken to mean nothing new, which relies on the record only gaining numbers
    // between refreshes.
    if (!collected || allCollectableItems.size() == collected->size()) return;
    for (std::int32_t n : *collected) {
        if (std::find(allCollectableItems.begin(), allCollectableItems.end(), n) != allCollectableItems.end())
            continue;
        allCollectableItems.push_back(n);
        if (n <= 0 || n >= static_cast<int>(allGItemInst.size())) continue;
        if (GameItem* copy = allGItemInst[n].Get()) copy->isUnlocked = true;
        // An item of another set gets only its unlocked flag here; its slot is brought up to date
        // when that set is shown.
        if (InShownSet(n)) AddToArchiveSlot(SlotInSet(n));
    }
}

// Takes a slot of the shown set, not an item number: slot 3 on set B leads to item 15.
void ArchiveScript::AddToArchiveSlot(int i) {
    const int n = i + (archiveSet == ArchiveSets::B ? 12 : archiveSet == ArchiveSets::C ? 24 : 0);
    if (n <= 0 || n >= static_cast<int>(allGItemInst.size())) return;
    GameItem* copy = allGItemInst[n].Get();
    if (!copy) return;
    copy->GetNode()->SetActive(true);
    BagSlot* in = copy->inBag.Get();
    if (!in) {
        copy->GetNode()->SetActive(false);
        copy->isHidden = true;
        return;
    }
    ShowNode(Shadow(i), !in->isArchiveSlot);
    ShowNode(Question(i), false);
}

void ArchiveScript::SetToArchive(GameItem* gameItem) {
    if (!gameItem) return;
    // The old slot must let go first. RemoveItem clears inBag and AddToInventory sets it again
    // through SetBagState; in the reverse order the item would end up with no slot.
    if (BagSlot* in = gameItem->inBag.Get()) in->RemoveItem(false);
    const int n = static_cast<int>(gameItem->itemName);
    // An item put away is one the player has: its slot shows it, not a question mark.
    gameItem->isUnlocked = true;
    if (!InShownSet(n)) {
        gameItem->isHidden = true;
        gameItem->GetNode()->rect.anchoredPosition = offsetPos;
        return;
    }
    const int s = SlotInSet(n);
    if (BagSlot* slot = Slot(s)) {
        slot->AddToInventory(gameItem, true);
        slot->GetNode()->SetActive(true);
    }
    ShowNode(Shadow(s), false);
}

// A nonzero i names the slot directly, while 0 means the slot is worked out from the item's own
// number and the shown set is checked.
void ArchiveScript::ReturnToArchive(GameItem* gItem, int i, bool silent) {
    if (!gItem) return;
    if (BagSlot* in = gItem->inBag.Get()) in->RemoveItem(false);
    int s = i;
    if (i == 0) {
        // The slot of the item within its own set; an item of a set not shown waits, parked, for
        // its set to be shown (as SetToArchive puts it away).
        const int n = static_cast<int>(gItem->itemName);
        if (!InShownSet(n)) {
            gItem->isHidden = true;
            gItem->isUnlocked = true;
            gItem->GetNode()->rect.anchoredPosition = offsetPos;
            return;
        }
        s = SlotInSet(n);
    }
    // The flag counts the other way round when a slot is given: SwitchArchiveSets passes false
    // with slots 1 to 12, and the refill makes no sound.
    const bool quiet = (i == 0 && silent) || (i != 0 && !silent);
    if (BagSlot* slot = Slot(s)) {
        slot->AddToInventory(gItem, quiet);
        slot->GetNode()->SetActive(true);
    }
    ShowNode(Shadow(s), false);
}

void ArchiveScript::SwitchArchiveSets(int dir) {
    for (auto& s : allArchiveSlots) {
        BagSlot* slot = s.Get();
        if (!slot) continue;
        // Must come before archiveSet changes below, since the item belongs to the set being left.
        if (GameItem* item = slot->isContained.Get()) item->inArchiveSet = archiveSet;
        // Passing true marks unlocked items as hidden, which the refill loop below relies on to
        // put them back later.
        slot->RemoveItem(true);
        slot->GetNode()->SetActive(false);
    }
    const int circles = static_cast<int>(setCircles.size());
    // Wraps at both ends: with three circles, going on from 2 gives 0 and going back from 0 gives
    // 2.
    archiveDir += dir;
    if (archiveDir >= circles) archiveDir = 0;
    if (archiveDir < 0) archiveDir = circles - 1;
    if (kami::Animator* a = archiveSlotAnim.Get()) a->Play("Switch", 0, 0);
    // Only positions 0 to 2 have a set. Without circles, a step back leaves -1 and also ends here.
    if (archiveDir < 0 || archiveDir > 2) return;
    archiveSet = archiveDir == 0 ? ArchiveSets::A : archiveDir == 1 ? ArchiveSets::B : ArchiveSets::C;
    for (int c = 0; c < circles; ++c)
        if (kami::Image* circle = setCircles[c].Get())
            circle->color = c == archiveDir ? darkerClear : lighterClear;
    // Position 1 gives a base of 12, so slot 3 shows item 15. A number without a copy is skipped
    // and its slot stays switched off from the loop above.
    const int base = archiveDir * 12;
    for (int s = 1; s <= 12; ++s) {
        const int n = s + base;
        if (n >= static_cast<int>(allGItemInst.size())) continue;
        GameItem* copy = allGItemInst[n].Get();
        if (!copy) continue;
        BagSlot* slot = Slot(s);
        if (slot) slot->GetNode()->SetActive(true);
        // The lifted mark shows where an item out in the bag belongs, on its own page only.
        if (kami::Node* lifted = slot ? slot->isArchiveSlot.Get() : nullptr) {
            const BagSlot* in = copy->inBag.Get();
            lifted->SetActive(in && !in->isArchiveSlot);
        }
        // A hidden item is unlocked and waiting, so it goes into the slot and covers the shadow.
        // Otherwise the slot shows the item's outline picture, with a question mark only while it
        // is still locked.
        if (copy->isHidden) {
            ReturnToArchive(copy, s, false);
            Picture(Shadow(s), copy);
            ShowNode(Question(s), false);
            ShowNode(Shadow(s), false);
        } else {
            Picture(Shadow(s), copy);
            ShowNode(Question(s), !copy->isUnlocked);
        }
    }
}

// May be called before the archive was ever enabled; the copies are then made on the spot. An
// unknown number or a missing template gives null.
GameItem* ArchiveScript::GetFromArchive(int gItemName) {
    if (instantiate) SetUp();
    return gItemName >= 0 && gItemName < static_cast<int>(allGItemInst.size()) ? allGItemInst[gItemName].Get()
                                                                               : nullptr;
}

bool ArchiveScript::CheckItems(int gItemName) {
    if (gItemName == 0) return false;
    if (instantiate) SetUp();
    // The save record knows an item collected since the archive last refreshed its display.
    const auto& collected = SaveLoadManager::LatestData().collecatableItems;
    if (collected && std::find(collected->begin(), collected->end(), gItemName) != collected->end())
        return true;
    // Not in the record, so the copy's own flag decides; SetToArchive, for one, sets it without
    // touching the record.
    for (auto& r : allGItemInst)
        if (GameItem* copy = r.Get(); copy && static_cast<int>(copy->itemName) == gItemName)
            return copy->isUnlocked;
    return false;
}

// Slots are emptied and all shadows and question marks turned on before SetUp, because its
// CheckCollectables step only turns them off again for collected items.
void ArchiveScript::ResetAllItems() {
    for (auto& s : allArchiveSlots)
        if (BagSlot* slot = s.Get()) slot->RemoveItem(false);
    for (auto& r : allGItemInst)
        if (GameItem* copy = r.Get()) copy->RemoveFromArchive();
    for (auto& i : unknownGItem)
        ShowNode(i.Get(), true);
    for (auto& i : questionMarks)
        ShowNode(i.Get(), true);
    allCollectableItems.clear();
    SetUp();
}

KAMI_REGISTER_TYPES {
    kami::RegisterEnum<ArchiveScript::ArchiveSets>("ArchiveScript.ArchiveSets");
    kami::Register<ArchiveScript>("ArchiveScript")
        .KAMI_RUNTIME(setArchive)
        .KAMI_RUNTIME(allCollectableItems)
        .KAMI_FIELD(allGItem)
        .KAMI_RUNTIME(allGItemInst)
        .KAMI_FIELD(allArchiveSlots)
        .KAMI_RUNTIME(unknownGItem)
        .KAMI_RUNTIME(questionMarks)
        .KAMI_FIELD(setCircles)
        .KAMI_FIELD(circleParent)
        .KAMI_FIELD(backToMainMenuBtn)
        .KAMI_FIELD(anim)
        .KAMI_FIELD(archiveSlotAnim)
        .KAMI_FIELD(btnL)
        .KAMI_FIELD(btnR)
        .KAMI_FIELD(offsetPos)
        .KAMI_RUNTIME(instantiate)
        .KAMI_FIELD(lighterClear)
        .KAMI_FIELD(darkerClear)
        .KAMI_RUNTIME(archiveDir)
        .KAMI_RUNTIME(archiveSet)
        .KAMI_METHOD(SwitchArchiveSets)
        .KAMI_METHOD(InitArchive)
        .KAMI_METHOD(ResetAllItems)
        .Check([](const ArchiveScript& a, std::vector<std::string>& problems) {
            // GetFromArchive uses the item number as an index, so a template out of place would
            // hand out the wrong item.
            for (std::size_t k = 1; k < a.allGItem.size(); ++k)
                if (const GameItem* item = a.allGItem[k].Get();
                    item && static_cast<std::size_t>(item->itemName) != k)
                    problems.push_back("allGItem entry " + std::to_string(k) + " carries item number " +
                                       std::to_string(static_cast<int>(item->itemName)) + ", not " +
                                       std::to_string(k));
            // Thirteen entries are needed because index 0 is not one of the twelve shown slots.
            if (a.allArchiveSlots.size() < 13)
                problems.push_back("allArchiveSlots lists " + std::to_string(a.allArchiveSlots.size()) +
                                   " entries; the archive shows slots 1 to 12");
            for (std::size_t s = 1; s < a.allArchiveSlots.size() && s <= 12; ++s) {
                const BagSlot* slot = a.allArchiveSlots[s].Get();
                const kami::Node* n = slot ? slot->GetNode() : nullptr;
                const kami::Node* shadow = n && n->ChildCount() > 0 ? n->Child(0) : nullptr;
                if (!slot)
                    problems.push_back("archive slot " + std::to_string(s) + " is missing");
                else if (!shadow || !shadow->GetComponent<kami::Image>())
                    problems.push_back("archive slot " + std::to_string(s) +
                                       " has no shadow image as its first child");
                else if (shadow->ChildCount() == 0 || !shadow->Child(0)->GetComponent<kami::Image>())
                    problems.push_back("the shadow of archive slot " + std::to_string(s) +
                                       " has no question-mark image as its first child");
            }
        });
}
