#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/EnumList.h"
#include "platform/engine/Math.h"

#include <type_traits>
#include <vector>

namespace kami {
class Animator;
class Button;
class Image;
} // namespace kami
class BagSlot;
class GameItem;

// The collection archive: one page (set) of twelve slots at a time, with a circle per set. It
// owns the one copy of every item that the game hands out; which items are collected comes from
// the save record.
class ArchiveScript final : public kami::Component {
public:
    KAMI_ENUM(ArchiveSets, A = 0, B = 13, C = 25);

    bool setArchive = false;
    std::vector<int> allCollectableItems;
    std::vector<kami::Ref<GameItem>> allGItem;
    std::vector<kami::Ref<GameItem>> allGItemInst;
    std::vector<kami::Ref<BagSlot>> allArchiveSlots;
    std::vector<kami::Ref<kami::Image>> unknownGItem;
    std::vector<kami::Ref<kami::Image>> questionMarks;
    std::vector<kami::Ref<kami::Image>> setCircles;
    kami::Ref<kami::Node> circleParent;
    kami::Ref<kami::Button> backToMainMenuBtn;
    kami::Ref<kami::Animator> anim;
    kami::Ref<kami::Animator> archiveSlotAnim;
    kami::Ref<kami::Button> btnL, btnR;
    kami::Vector2 offsetPos{9999, 9999};
    bool instantiate = true;
    kami::Color lighterClear{0, 0, 0, 0.17f};
    kami::Color darkerClear{0, 0, 0, 0.3f};
    int archiveDir = 0;
    ArchiveSets archiveSet = ArchiveSets::A;

    [[nodiscard]] GameItem* GetFromArchive(int gItemName);
    void SetToArchive(GameItem* gameItem);
    void ReturnToArchive(GameItem* gItem, int i, bool silent);
    void SwitchArchiveSets(int dir);
    void InitArchive();
    void OpenArchive();
    void AddToArchiveSlot(int i);
    void CheckCollectables();
    void ResetAllItems();
    void ShowBackToMenuButton(bool interactable);
    [[nodiscard]] bool CheckItems(int gItemName);
    // The same by item name (GameItem::GameItemNames).
    template <class Name>
    requires std::is_enum_v<Name>
    [[nodiscard]] GameItem* GetFromArchive(Name n) { return GetFromArchive(static_cast<int>(n)); }
    template <class Name>
    requires std::is_enum_v<Name>
    [[nodiscard]] bool CheckItems(Name n) { return CheckItems(static_cast<int>(n)); }

    // The set an item number belongs to, and its slot within that set (1..12).
    [[nodiscard]] static ArchiveSets SetOf(int n);
    [[nodiscard]] static int SlotInSet(int n);

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

private:
    void SetUp();
    // The copies are made the first time anything needs them: pop-ups and rewards may ask before
    // the archive has ever been shown.
    void MakeCopies();
    [[nodiscard]] BagSlot* Slot(int s) const;
    [[nodiscard]] kami::Image* Shadow(int s) const;
    [[nodiscard]] kami::Image* Question(int s) const;
    [[nodiscard]] bool InShownSet(int n) const;
    bool setUpDone = false;
    // The opening animation's play that has refreshed the archive (its normalised time only grows
    // within one play).
    float lastOpeningTime = -1;
};
