#include "core/SaveLoadManager.h"

#include "platform/engine/Log.h"
#include "platform/nrbf/GraphBuilder.h"
#include "platform/nrbf/Reader.h"
#include "platform/nrbf/Writer.h"
#include "platform/store/DiskWriter.h"
#include "platform/store/Files.h"
#include "platform/store/Preferences.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// A save record is a few kilobytes; anything far larger is not one.
constexpr std::uintmax_t kMaxSaveFileBytes = 16u << 20;

// Joining with operator/ would not give the same path: on POSIX a right side that starts with a
// slash is absolute and replaces the directory.
fs::path InDataDirectory(const char* name) {
    // The name, slash included, is appended to the directory path, as the game always did.
    return fs::path(kami::PersistentData::Directory().string() + name);
}

// Returns null with `error` filled when the file cannot be read as a record. The file itself is
// left alone; moving it aside is up to ReadFromDisk().
std::shared_ptr<PlayerData> ReadRecord(const fs::path& path, std::string& error) {
    std::error_code ec;
    std::uintmax_t size = fs::file_size(path, ec);
    if (ec) {
        error = "cannot read it: " + ec.message();
        return nullptr;
    }
    // The size is checked before reading, so an oversized file is not pulled into memory. The
    // limit is 16 * 1048576 = 16777216 bytes, and a file of exactly that size still passes.
    if (size > kMaxSaveFileBytes) {
        error = "it is " + std::to_string(size) + " bytes, far more than a save record";
        return nullptr;
    }
    auto bytes = kami::ReadFile(path, kMaxSaveFileBytes);
    if (!bytes) {
        error = "cannot read it from disk";
        return nullptr;
    }
    return SaveLoadManager::Deserialize(*bytes, &error);
}

// Keeps an unreadable file under a name that says so, never over an earlier one.
std::string MoveAside(const fs::path& path) {
    kami::DateTime::Civil t = kami::DateTime::UtcNow().ToCivil();
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, ".unreadable-%04d%02d%02d-%02d%02d%02d", t.year, t.month, t.day,
                  t.hour, t.minute, t.second);
    std::error_code ec;
    // A name that is already taken gets a counter: a second file in the same second ends in "-1",
    // the next in "-2". After 1000 taken names it gives up and returns an empty string.
    for (int n = 0; n < 1000; ++n) {
        fs::path aside = path;
        aside += stamp;
        if (n > 0) aside += "-" + std::to_string(n);
        if (fs::exists(aside, ec)) continue;
        fs::rename(path, aside, ec);
        // When the rename fails the bytes are copied instead, which leaves the original in place.
        // An empty result means that neither worked.
        if (ec) fs::copy_file(path, aside, ec);
        if (ec) return {};
        return aside.filename().string();
    }
    return {};
}

std::string AsideText(const std::string& aside) {
    return aside.empty() ? "it could not be moved aside" : "kept as " + aside;
}

// The record the files on disk hold: the save file if it reads, else the backup.
std::shared_ptr<PlayerData> ReadFromDisk() {
    const fs::path main = SaveLoadManager::SaveFilePath();
    const fs::path backup = SaveLoadManager::BackupFilePath();
    const std::string mainName = main.filename().string();
    std::error_code ec;
    // Stays empty when the save file does not exist, which is how the messages below tell a
    // missing file from an unreadable one.
    std::string mainProblem;
    if (fs::exists(main, ec)) {
        std::string error;
        if (auto record = ReadRecord(main, error)) return record;
        // The bad file is moved away before the backup is tried. Left in place, it would be the
        // file the next save replaces, and so would be kept over the good backup.
        mainProblem = mainName + " cannot be read (" + error + "); " + AsideText(MoveAside(main));
    }
    if (fs::exists(backup, ec)) {
        std::string error;
        if (auto record = ReadRecord(backup, error)) {
            kami::LogWarning("Save file " + (mainProblem.empty() ? mainName + " is missing" : mainProblem) +
                             "; loaded the backup " + backup.filename().string());
            return record;
        }
        kami::LogError("Save file " + (mainProblem.empty() ? mainName + " is missing" : mainProblem) +
                       ", and the backup cannot be read either (" + error + "; " +
                       AsideText(MoveAside(backup)) + "); starting with a fresh record");
        return nullptr;
    }
    // With neither file on disk nothing is logged: that is an ordinary first start.
    if (!mainProblem.empty()) kami::LogError("Save file " + mainProblem + "; starting with a fresh record");
    return nullptr;
}

// Takes in the outcome of writing a save of `size` bytes: what failed, said and kept for the notice.
bool Written(const kami::WriteResult& result, std::size_t size) {
    if (!result.ok) {
        const int errorNumber = result.errorNumber;
        SaveLoadManager::lastFailure = errorNumber == EROFS || errorNumber == EACCES || errorNumber == EPERM
                                           ? SaveLoadManager::SaveFailure::ReadOnly
                                       : errorNumber == ENOSPC || errorNumber == EDQUOT
                                           ? SaveLoadManager::SaveFailure::DiskFull
                                           : SaveLoadManager::SaveFailure::Other;
        // The new file is written beside the old one before it replaces it (the backup is a link).
        const fs::path dir = SaveLoadManager::SaveFilePath().parent_path();
        std::error_code ec;
        const fs::space_info space = fs::space(dir, ec);
        kami::LogError("Cannot write the save file: " + result.error + "; a save needs " +
                       std::to_string(size) + " bytes free in " + dir.string() +
                       (ec ? std::string() : " (" + std::to_string(space.available) + " available)") +
                       "; the previous one is left as it was and the next save tries again");
        return false;
    }
    SaveLoadManager::lastFailure = SaveLoadManager::SaveFailure::None;
    SaveLoadManager::RemoveStaleTemporaryFiles();
    return true;
}

} // namespace

fs::path SaveLoadManager::SaveFilePath() {
    return InDataDirectory("/sp.orvanta");
}

fs::path SaveLoadManager::BackupFilePath() {
    return InDataDirectory("/sp.orvanta.bak");
}

// Works in two stages, record to graph and graph to bytes. Either may fail, and the result is then
// empty, with no partial bytes handed out.
std::optional<std::string> SaveLoadManager::Serialize(const PlayerData& data, std::string* error) {
    kami::nrbf::GraphBuilder builder;
    std::shared_ptr<kami::nrbf::Object> root;
    if (!data.ToGraph(builder, root, error)) return std::nullopt;
    std::string bytes;
    if (!kami::nrbf::Writer::Write(root, bytes, error)) return std::nullopt;
    return bytes;
}

std::shared_ptr<PlayerData> SaveLoadManager::Deserialize(std::string_view bytes, std::string* error) {
    auto graph = kami::nrbf::Reader::Read(bytes);
    if (!graph) {
        if (error) *error = graph.error;
        return nullptr;
    }
    return PlayerData::FromGraph(*graph.root, error);
}

bool SaveLoadManager::SavePlayer(PlayerData::DataType type, ChapterProgress& chapters) {
    if (type == PlayerData::DataType::All) ResetCP();
    bool fresh = false;
    if (!latestData) {
        kami::DiskWriter::Flush(); // what is on disk is what was last saved
        // A save before the first load must not replace the player's file with an empty record.
        std::error_code ec;
        if (fs::exists(SaveFilePath(), ec) || fs::exists(BackupFilePath(), ec)) {
            LoadPlayer(PlayerData::DataType::DudodoruzoGame, chapters);
        } else {
            latestData = std::make_shared<PlayerData>();
            fresh = true;
        }
    }
    if (!fresh) latestData->SaveData(type, chapters);
    std::string error;
    auto bytes = Serialize(*latestData, &error);
    if (!bytes) {
        kami::LogError("Cannot save the player record: " + error + "; the save file is left as it was");
        lastFailure = SaveFailure::Other;
        return false;
    }
    // The disk writer replaces the file; in a window the outcome (a failure to tell, the backup
    // kept) comes a frame later, and until then the save counts as made.
    auto written = std::make_shared<bool>(true);
    const std::size_t size = bytes->size();
    kami::DiskWriter::Write(
        SaveFilePath(), std::move(*bytes), BackupFilePath(),
        [written, size](const kami::WriteResult& result) { *written = Written(result, size); });
    return *written;
}

void SaveLoadManager::RemoveStaleTemporaryFiles() {
    for (const fs::path& file : {SaveFilePath(), BackupFilePath(), kami::Preferences::FilePath()})
        if (std::size_t n = kami::RemoveStaleTemporaryFiles(file))
            kami::LogInfo("Removed " + std::to_string(n) + " temporary file(s) that interrupted writes of " +
                          file.filename().string() + " left behind");
}

void SaveLoadManager::LoadPlayer(PlayerData::DataType type, ChapterProgress& chapters) {
    // Loads happen at start-up (and when the archive opens); what this process still writes goes first.
    kami::DiskWriter::Flush();
    RemoveStaleTemporaryFiles();
    if (auto record = ReadFromDisk()) {
        latestData = std::move(record);
        latestData->LoadData(type, chapters);
    } else {
        latestData = std::make_shared<PlayerData>();
        latestData->currentSaveInt = 0;
        for (auto& slot : latestData->otherSaveFiles)
            slot = std::make_shared<PlayerData>();
    }
    chapters.current = std::clamp(chapters.current, 1, std::max(1, chapterCount));
}

// Can run when there is nothing to delete: removing a missing file is not an error, and the error
// code overload reports other failures without throwing.
void SaveLoadManager::ResetCP() {
    std::error_code ec;
    fs::remove(InDataDirectory("/cp.cps"), ec);
    kami::Preferences::DeleteKey("CPStage");
    kami::Preferences::DeleteKey("CPSceneName");
    kami::Preferences::Save();
}

PlayerData& SaveLoadManager::LatestData(ChapterProgress& chapters) {
    if (!latestData) LoadPlayer(PlayerData::DataType::DudodoruzoGame, chapters);
    return *latestData;
}
