/*
 * Stores a chapter's collected flags by building a whole new array, so old flags are never merged
 * in.
 */
#include "core/CollectedItemChapter.h"

void CollectedItemChapter::SetCollectedState(const std::vector<bool>& data) {
    std::vector<bool> state(data.size(), false);
    for (std::size_t i = 0; i < data.size(); ++i)
        if (data[i]) state[i] = true;
    collectedItem = std::move(state);
}

void CollectedItemChapter::ChangeCollectedState(int) {}
