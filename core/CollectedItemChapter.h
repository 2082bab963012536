#pragma once

#include <optional>
#include <vector>

// A record of the save file (an entry of PlayerData::collectedItemList).
class CollectedItemChapter {
public:
    std::optional<std::vector<bool>> collectedItem;

    // Replaces collectedItem with a new array as long as `data`, true where `data` is true.
    void SetCollectedState(const std::vector<bool>& data);
    void ChangeCollectedState(int dir);
};
