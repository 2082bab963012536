// Saving and loading the player record with three filled slots: the whole service (file written
// atomically with a backup, and flushed to disk), and the serialisation alone.
#include "core/SaveLoadManager.h"
#include "platform/store/Files.h"
#include "platform/store/Preferences.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Handed to both saving and loading; DataDirectory sets its current chapter before the first save.
ChapterProgress chapters;

// Builds a record with most kinds of member filled. At depth 0 it also fills the save slots with
// records made at depth 1, which leave their own slots alone, so the recursion stops after one
// level.
std::shared_ptr<PlayerData> FilledRecord(int depth) {
    auto r = std::make_shared<PlayerData>();
    r->chapter = {3, 4};
    r->consumable = {1200, 35, 7};
    // Sets items 0, 3, 6 and so on, giving a mix of true and false.
    for (std::size_t i = 0; i < r->savedItemList.size(); i += 3)
        r->savedItemList[i] = true;
    r->collecatableItems = std::vector<std::int32_t>{1, 4, 7, 9, 12, 13, 15, 18, 21, 22};
    r->completedSituations = std::vector<std::int32_t>{2, 3, 5, 8, 11, 17};
    r->hintStrings[0] = "找到手电筒";
    r->hintStrings[1] = "Look behind the curtain";
    r->playTime.ticks = 901870000000;
    r->filmDay = kami::DateTime::Now();
    if (depth == 0)
        for (auto& slot : r->otherSaveFiles)
            slot = FilledRecord(depth + 1);
    return r;
}

// Points the save service at a temporary folder for as long as the object lives, so a benchmark
// has to keep it in scope around its loop.
struct DataDirectory {
    DataDirectory() {
        // The process id keeps two runs at the same time out of each other's folder.
        dir = fs::temp_directory_path() / ("kami-save-bench-" + std::to_string(::getpid()));
        fs::create_directories(dir);
        // The directory is switched before the preferences are reloaded and anything is saved, so
        // that both use the temporary folder.
        kami::PersistentData::SetDirectory(dir);
        kami::Preferences::Reload();
        SaveLoadManager::latestData = FilledRecord(0);
        chapters.current = 3;
        // A first save, so that loading finds a file and a later save has an earlier one to back
        // up.
        SaveLoadManager::SavePlayer(PlayerData::DataType::DudodoruzoGame, chapters);
    }
    ~DataDirectory() {
        // With an error code remove_all reports a failure instead of throwing, which a destructor
        // must not do.
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    fs::path dir;
};

void BM_SavePlayer(benchmark::State& state) {
    DataDirectory data;
    for (auto _ : state)
        benchmark::DoNotOptimize(SaveLoadManager::SavePlayer(PlayerData::DataType::DudodoruzoGame, chapters));
    state.counters["bytes"] = static_cast<double>(fs::file_size(SaveLoadManager::SaveFilePath()));
}
BENCHMARK(BM_SavePlayer)->Unit(benchmark::kMicrosecond);

void BM_LoadPlayer(benchmark::State& state) {
    DataDirectory data;
    for (auto _ : state) {
        SaveLoadManager::LoadPlayer(PlayerData::DataType::DudodoruzoGame, chapters);
        benchmark::DoNotOptimize(SaveLoadManager::latestData.get());
    }
}
BENCHMARK(BM_LoadPlayer)->Unit(benchmark::kMicrosecond);

void BM_Serialize(benchmark::State& state) {
    auto record = FilledRecord(0);
    for (auto _ : state)
        benchmark::DoNotOptimize(SaveLoadManager::Serialize(*record));
}
BENCHMARK(BM_Serialize)->Unit(benchmark::kMicrosecond);

void BM_Deserialize(benchmark::State& state) {
    // Serialised once, outside the timed loop. If that fails, value() throws rather than letting
    // the loop time an empty input.
    auto bytes = SaveLoadManager::Serialize(*FilledRecord(0)).value();
    for (auto _ : state)
        benchmark::DoNotOptimize(SaveLoadManager::Deserialize(bytes));
    state.counters["bytes"] = static_cast<double>(bytes.size());
}
BENCHMARK(BM_Deserialize)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
