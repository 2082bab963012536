#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Math.h"

namespace kami {
class Image;
}
class GameItem;

// A slot that holds one item: one of the four pockets of the bag, or a slot of the archive
// (marked by `isArchiveSlot`). Bag slots keep the bag's count and show their state by their tint.
class BagSlot final : public kami::Component {
public:
    kami::Ref<kami::Image> bagSlotImg;
    kami::Ref<GameItem> isContained;
    static inline bool bagFull = false;
    static inline int itemCount = 0;
    static inline int maxCount = 4;
    kami::Ref<kami::Node> isArchiveSlot;
    kami::Vector2 inSlotScale{1, 1};
    kami::Vector2 inSlotPos{0, 35};
    kami::Color containColor{1.0f, 0.8f, 0.0f, 1.0f};
    kami::Color emptyColor{0.35f, 0.35f, 0.35f, 0.45f};
    kami::Ref<kami::Node> rT;
    kami::Vector2 oriScale{1, 1};
    kami::Vector2 pullScale{0.5f, 0.5f};
    kami::Ref<kami::Image> unknownImg;
    bool init = false;
    kami::RoutineHandle pullOutCo;

    void AddToInventory(GameItem* gameItem, bool silent);
    void RemoveItem(bool changeSets);
    void SetBagState();
    void Reset();
    void DetectedBag(bool detected);
    [[nodiscard]] bool CheckBagEmpty() const { return !isContained; }
    [[nodiscard]] static bool CheckBagFull() { return bagFull; }
    void Pull();
    [[nodiscard]] bool IsPulling() const;
    // The slot's creation step; the archive runs it for its slots before it uses them.
    void Create();

    void Awake() override;
    void OnEnable() override;
    void Update() override;

private:
    kami::Routine PullOut();
    [[nodiscard]] bool IsBagSlot() const { return !isArchiveSlot; }
    bool activated = false;
};
