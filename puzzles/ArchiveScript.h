#pragma once

#include "platform/engine/Component.h"
#include "puzzles/GameItem.h"

#include <vector>

// The collection archive; the rest of it is still to be built. The game core hands it items.
class ArchiveScript final : public kami::Component {
public:
    std::vector<kami::Ref<GameItem>> archived;
    void SetToArchive(GameItem* gameItem);
    // The archive's own copy of the item with that number (none when it has none).
    [[nodiscard]] GameItem* GetFromArchive(GameItem::GameItemNames gItemName) const;
    // True when the collection holds that item.
    [[nodiscard]] bool CheckItems(GameItem::GameItemNames gItemName) const;
    // The archive has no back-to-menu button of its own yet.
    void ShowBackToMenuButton(bool) {}
    // The collection forgets a story's items with the story's reset; it keeps none of its own yet.
    void ResetAllItems() {}
};
