// The save service with the chapters the game manager keeps: the manager's current and unlocked
// chapter go into the record on save and come back from it on load.
#include "core/NewGameManager.h"
#include "core/SaveLoadManager.h"

namespace {

ChapterProgress ManagerChapters() {
    return {NewGameManager::currentLevel, NewGameManager::ublockedLevels};
}

void SetManagerChapters(const ChapterProgress& chapters) {
    NewGameManager::currentLevel = chapters.current;
    NewGameManager::ublockedLevels = chapters.unlocked;
}

} // namespace

bool SaveLoadManager::SavePlayer(PlayerData::DataType type) {
    ChapterProgress chapters = ManagerChapters();
    const bool saved = SavePlayer(type, chapters);
    SetManagerChapters(chapters);
    return saved;
}

void SaveLoadManager::LoadPlayer(PlayerData::DataType type) {
    ChapterProgress chapters = ManagerChapters();
    LoadPlayer(type, chapters);
    SetManagerChapters(chapters);
}

PlayerData& SaveLoadManager::LatestData() {
    ChapterProgress chapters = ManagerChapters();
    PlayerData& data = LatestData(chapters);
    SetManagerChapters(chapters);
    return data;
}
