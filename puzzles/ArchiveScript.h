#pragma once

#include "platform/engine/Component.h"

#include <vector>

class GameItem;

// The collection archive; the rest of it is still to be built. The game core hands it items.
class ArchiveScript final : public kami::Component {
public:
    std::vector<kami::Ref<GameItem>> archived;
    void SetToArchive(GameItem* gameItem);
    bool backToMenuUsable = true;
    int resets = 0;
    void ShowBackToMenuButton(bool interactable) { backToMenuUsable = interactable; }
    void ResetAllItems() { ++resets; }
};
