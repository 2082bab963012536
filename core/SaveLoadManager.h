#pragma once

#include "core/PlayerData.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

// The save service: the live record and its file "/sp.orvanta" in the persistent data directory.
// Every save replaces the file atomically and keeps the file it replaces as "/sp.orvanta.bak".
// A file that cannot be read as a record is never overwritten: it is moved aside under a name
// ending in ".unreadable-<UTC time>", the backup is loaded if it can be read, and otherwise the
// game starts from a fresh record; either way one line is logged.
class SaveLoadManager {
public:
    // Why the last save could not be written; None after a save that was.
    enum class SaveFailure { None, ReadOnly, DiskFull, Other };
    static inline SaveFailure lastFailure = SaveFailure::None;

    // The live record; absent until the first load or save.
    static inline std::shared_ptr<PlayerData> latestData;
    // The record last fetched from the cloud save; absent until then.
    static inline std::shared_ptr<PlayerData> cloudData;
    // How many chapters the game has (set by the game manager); a loaded record's current chapter
    // is kept within 1..chapterCount.
    static inline int chapterCount = 4;

    // Returns whether the file was written; a failure is logged (with the space a save needs),
    // leaves the old file whole and sets lastFailure; every later save tries again. When the
    // disk writer writes in the background (a game in a window), the record is handed to it and
    // this returns true unless it cannot be serialised; the outcome, logged and in lastFailure,
    // comes in the frame after the write.
    // A save before the first load loads the file first, which sets `chapters` from it.
    static bool SavePlayer(PlayerData::DataType type, ChapterProgress& chapters);
    static void LoadPlayer(PlayerData::DataType type, ChapterProgress& chapters);
    static void ResetCP();

    // The live record, loaded (with the story's section) on first need, so that a component
    // that reads it early never finds it absent.
    [[nodiscard]] static PlayerData& LatestData(ChapterProgress& chapters);

    // The same with the game manager's current and unlocked chapter; these are defined with the
    // game (GameSave.cpp), so the save library and its tools do not depend on it.
    static bool SavePlayer(PlayerData::DataType type);
    static void LoadPlayer(PlayerData::DataType type);
    [[nodiscard]] static PlayerData& LatestData();

    // The serialised record, as in the save file and the cloud save.
    [[nodiscard]] static std::optional<std::string> Serialize(const PlayerData& data,
                                                              std::string* error = nullptr);
    [[nodiscard]] static std::shared_ptr<PlayerData> Deserialize(std::string_view bytes,
                                                                 std::string* error = nullptr);

    // Removes the temporary files that interrupted saves of the record and of the preference
    // store left behind (never the save file, its backup or a file moved aside). Run at every load
    // (start-up) and after every save that was written.
    static void RemoveStaleTemporaryFiles();

    [[nodiscard]] static std::filesystem::path SaveFilePath();
    [[nodiscard]] static std::filesystem::path BackupFilePath();
};
