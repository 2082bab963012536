#pragma once

#include "platform/engine/Component.h"

class GameItem;

// A slot of the inventory bag (or of the archive). The game core fills and empties slots; its
// tints, counting and pulses are still to be built.
class BagSlot final : public kami::Component {
public:
    kami::Ref<GameItem> isContained;
    static inline bool bagFull = false;
    static inline int itemCount = 0;
    static inline int maxCount = 4;

    [[nodiscard]] static bool CheckBagFull() { return bagFull; }

    // Puts the item into this slot (as the slot's child).
    void AddToInventory(GameItem* gameItem, bool silent);
    // Empties the slot.
    void RemoveItem(bool setBagState);
    // Empties the slot without any effect.
    void Reset();
};
