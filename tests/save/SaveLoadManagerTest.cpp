// The save service on a real data directory: first start, the story's save and load, the
// checkpoint reset, and what happens to files that cannot be read or saves that are cut short.
#include "core/SaveLoadManager.h"
#include "platform/engine/Log.h"
#include "platform/store/DiskWriter.h"
#include "platform/store/Files.h"
#include "platform/store/Preferences.h"
#include "tests/save/SaveTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <optional>
#include <random>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;
using DataType = PlayerData::DataType;
using savetest::Fixture;

namespace {

// A function-local static, because Capture is handed to the log as a plain function pointer and
// has no fixture to write to. It outlives each test, so SetUp empties it and line counts start
// from zero.
std::vector<std::string>& LogLines() {
    static std::vector<std::string> lines;
    return lines;
}

void Capture(kami::LogLevel, std::string_view line) {
    LogLines().emplace_back(line);
}

class SaveLoadManagerTest : public ::testing::Test {
protected:
    // Builds an empty world for one test. The directory name carries the process id and the test
    // name, so test processes running side by side do not share files. SetDirectory must come
    // before Preferences::Reload, or the preferences would be read again from the previous test's
    // directory. One test also calls this by hand for each of its cases, so it has to work when
    // run repeatedly.
    void SetUp() override {
        dir = fs::temp_directory_path() / ("kami-save-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        kami::PersistentData::SetDirectory(dir);
        kami::Preferences::Reload();
        // The service keeps its records in static members, which survive from test to test. With
        // latestData null, a test starts as a process that has loaded nothing yet.
        SaveLoadManager::latestData.reset();
        SaveLoadManager::cloudData.reset();
        SaveLoadManager::chapterCount = 4;
        chapters = {};
        LogLines().clear();
        kami::Log::SetSink(&Capture);
        kami::Log::SetQuiet(true);
    }

    // Takes the log sink back and drops the record, so later tests in the process do not inherit
    // them. The removal uses the error_code form, which reports a failure without throwing.
    void TearDown() override {
        kami::Log::SetSink(nullptr);
        kami::Log::SetQuiet(false);
        SaveLoadManager::latestData.reset();
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    fs::path File(const std::string& name) const { return dir / name; }

    ChapterProgress chapters; // the game manager's chapters, as the record sets and reads them

    void Put(const std::string& name, const std::string& bytes) const {
        std::ofstream(File(name), std::ios::binary) << bytes;
    }

    // A file that cannot be read gives the text "<missing>", not an empty string, so a comparison
    // can tell an absent file from an empty one.
    std::string Get(const std::string& name) const {
        return kami::ReadFile(File(name)).value_or("<missing>");
    }

    // Parses the file afresh, independent of the record in memory. A failure is recorded with
    // EXPECT, since ASSERT cannot be used in a function that returns a value. The test then goes
    // on with a null pointer, which callers must check before they rely on it.
    std::shared_ptr<PlayerData> OnDisk(const std::string& name = "sp.orvanta") const {
        std::string error;
        auto r = SaveLoadManager::Deserialize(Get(name), &error);
        EXPECT_TRUE(r) << name << ": " << error;
        return r;
    }

    // Directory order is unspecified, so callers may use the number of names and search among
    // them, but not expect a certain one first.
    std::vector<std::string> Unreadable() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir))
            if (e.path().filename().string().find(".unreadable-") != std::string::npos)
                names.push_back(e.path().filename().string());
        return names;
    }

    fs::path dir;
};

} // namespace

// A fresh record holds chapter {0, 0} while the game itself stands at chapter 1. The save then
// copies the game's chapter into both entries, hence {1, 1} on disk. The slots are filled one
// level deep only: a slot's own first slot stays empty, which keeps the nesting finite.
TEST_F(SaveLoadManagerTest, FirstStartMakesAFreshRecordAndTheFirstSaveWritesIt) {
    SaveLoadManager::LoadPlayer(DataType::DudodoruzoGame, chapters);
    auto& r = *SaveLoadManager::latestData;
    EXPECT_EQ(r.chapter, (std::vector<std::int32_t>{0, 0}));
    EXPECT_EQ(r.currentSaveInt, 0);
    for (const auto& slot : r.otherSaveFiles) {
        ASSERT_TRUE(slot);
        EXPECT_EQ(slot->chapter, (std::vector<std::int32_t>{0, 0}));
        EXPECT_FALSE(slot->otherSaveFiles[0]);
    }
    EXPECT_EQ(chapters.current, 1);
    EXPECT_FALSE(fs::exists(File("sp.orvanta"))) << "a load writes nothing";
    EXPECT_TRUE(LogLines().empty());

    // Taken before the save, so that a filmDay at or after it shows that the stamp was set by this
    // save.
    kami::DateTime before = kami::DateTime::Now();
    ASSERT_TRUE(SaveLoadManager::SavePlayer(DataType::DudodoruzoGame, chapters));
    auto saved = OnDisk();
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->chapter, (std::vector<std::int32_t>{1, 1}));
    EXPECT_GE(saved->filmDay.ticks, before.ticks);
    EXPECT_EQ(saved->filmDay.kind, kami::DateTime::Kind::Local);
    EXPECT_TRUE(saved->otherSaveFiles[2]);
}

// A story save writes the current chapter into both entries: with current at 3, the 6 put into
// chapter[1] is overwritten and {3, 3} reaches the disk. A Consumables save leaves the pair alone,
// so {4, 6} comes back as current 4 and unlocked 6.
TEST_F(SaveLoadManagerTest, StorySaveAndLoadCarryTheChapters) {
    SaveLoadManager::LoadPlayer(DataType::DudodoruzoGame, chapters);
    SaveLoadManager::latestData->chapter[1] = 6;
    chapters.current = 3;
    ASSERT_TRUE(SaveLoadManager::SavePlayer(DataType::DudodoruzoGame, chapters));
    EXPECT_EQ(OnDisk()->chapter, (std::vector<std::int32_t>{3, 3}));

    SaveLoadManager::latestData->chapter = {4, 6};
    SaveLoadManager::latestData->SaveData(DataType::Consumables, chapters);
    ASSERT_TRUE(SaveLoadManager::SavePlayer(DataType::Consumables, chapters));
    // With the record in memory gone, the chapters checked below can only have come from the file.
    SaveLoadManager::latestData.reset();
    SaveLoadManager::LoadPlayer(DataType::DudodoruzoGame, chapters);
    EXPECT_EQ(chapters.current, 4);
    EXPECT_EQ(chapters.unlocked, 6);
}

TEST_F(SaveLoadManagerTest, SavingEverythingResetsTheCheckpointButNotItsChapter) {
    Put("cp.cps", "checkpoint");
    kami::Preferences::SetInt("CPStage", 2);
    kami::Preferences::SetInt("CPSceneName", 5);
    kami::Preferences::SetInt("CP", 3);
    ASSERT_TRUE(SaveLoadManager::SavePlayer(DataType::All, chapters));
    EXPECT_FALSE(fs::exists(File("cp.cps")));
    EXPECT_FALSE(kami::Preferences::HasKey("CPStage"));
    EXPECT_FALSE(kami::Preferences::HasKey("CPSceneName"));
    EXPECT_EQ(kami::Preferences::GetInt("CP"), 3);
    // Drops the values held in memory and reads the stored ones, so a reset made only in memory
    // would show up here.
    kami::Preferences::Reload();
    EXPECT_FALSE(kami::Preferences::HasKey("CPStage")) << "the reset is on disk too";
}

// With no record in memory and no file, the save does not take the chapter from the game and does
// not stamp the time. Either would break the match with a fixed fixture. This differs from a save
// after LoadPlayer, which writes {1, 1} and filled slots.
TEST_F(SaveLoadManagerTest, SaveBeforeAnyLoadWithNoFileWritesTheDefaults) {
    ASSERT_TRUE(SaveLoadManager::SavePlayer(DataType::DudodoruzoGame, chapters));
    // Constructor defaults, three empty slots, no section rule: byte for byte the reference record.
    EXPECT_EQ(Get("sp.orvanta"), Fixture("a-defaults.bin"));
}

// A save with nothing loaded must first take in the file. Otherwise the game's chapter 1 and
// default values would replace the player's chapter 3 and items. The backup holds the earlier file
// byte for byte.
TEST_F(SaveLoadManagerTest, SaveBeforeAnyLoadKeepsThePlayersFile) {
    Put("sp.orvanta", Fixture("c-progress.bin"));
    chapters.current = 1; // nothing loaded yet
    ASSERT_TRUE(SaveLoadManager::SavePlayer(DataType::DudodoruzoGame, chapters));
    auto saved = OnDisk();
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->chapter, (std::vector<std::int32_t>{3, 3}));
    EXPECT_EQ(saved->collecatableItems, (std::vector<std::int32_t>{4, 13, 2}));
    EXPECT_EQ(saved->moreAdPass, 14);
    EXPECT_EQ(Get("sp.orvanta.bak"), Fixture("c-progress.bin"));
}

// LatestData loads the file when there is no record yet, and passes the chapter on to the game's
// chapters as LoadPlayer does.
TEST_F(SaveLoadManagerTest, TheRecordLoadsOnFirstNeed) {
    Put("sp.orvanta", Fixture("c-progress.bin"));
    EXPECT_EQ(SaveLoadManager::LatestData(chapters).collecatableItems, (std::vector<std::int32_t>{4, 13, 2}));
    EXPECT_EQ(chapters.current, 3);
}

// The first file's bytes are read between the two saves. After the second save the backup must
// equal them exactly, while the main file has moved on from chapter 2 to 3.
TEST_F(SaveLoadManagerTest, EachSaveKeepsThePreviousFileAsBackup) {
    SaveLoadManager::LoadPlayer(DataType::DudodoruzoGame, chapters);
    chapters.current = 2;
    ASSERT_TRUE(SaveLoadManager::SavePlayer(DataType::DudodoruzoGame, chapters));
    const std::string first = Get("sp.orvanta");
    chapters.current = 3;
    ASSERT_TRUE(SaveLoadManager::SavePlayer(DataType::DudodoruzoGame, chapters));
    EXPECT_EQ(Get("sp.orvanta.bak"), first);
    EXPECT_EQ(OnDisk()->chapter[0], 3);
}

TEST_F(SaveLoadManagerTest, UnreadableFilesAreKeptAsideAndReplacedByTheBackupOrAFreshRecord) {
    const std::string garbage = "\x00\x01\x00\x00\x00 definitely not a record";
    // Object 1 is the root by Header's default id. Its one member refers to object 3, whose single
    // entry refers back to object 1. Following the references would never end, so the reader has
    // to detect the loop and name it in the log.
    const std::string cycle = savetest::Bytes()
                                  .Header()
                                  .Library(2)
                                  .ObjectClass(1, "PlayerData", {"otherSaveFiles"})
                                  .Ref(3)
                                  .U8(16)
                                  .I32(3)
                                  .I32(1)
                                  .Ref(1)
                                  .End()
                                  .str();
    struct Case {
        const char* name;
        std::string main;
        // No value means that no backup file is written at all, which differs from a backup with
        // unreadable content.
        std::optional<std::string> backup;
        int chapter; // of the record loaded; 0 for a fresh one
        const char* logged;
    };
    const std::vector<Case> cases = {
        {"garbage, no backup", garbage, std::nullopt, 0, "starting with a fresh record"},
        {"reference cycle, no backup", cycle, std::nullopt, 0, "cycle"},
        {"cut short, good backup", Fixture("c-progress.bin").substr(0, 1000), Fixture("c-progress.bin"), 3,
         "loaded the backup"},
        {"empty, unreadable backup", "", garbage, 0, "the backup cannot be read either"},
    };
    // Each case gets its own empty directory, log and chapters by calling SetUp and TearDown
    // directly. The framework calls both once more around the whole test, which also cleans up
    // when an ASSERT leaves the loop early.
    for (const Case& c : cases) {
        SetUp();
        Put("sp.orvanta", c.main);
        if (c.backup) Put("sp.orvanta.bak", *c.backup);
        SaveLoadManager::LoadPlayer(DataType::DudodoruzoGame, chapters);

        ASSERT_TRUE(SaveLoadManager::latestData) << c.name;
        EXPECT_EQ(SaveLoadManager::latestData->chapter[0], c.chapter) << c.name;
        // A fresh record stores chapter 0, but the game starts at 1, so 0 is expected to become 1
        // while the backup's 3 stays 3.
        EXPECT_EQ(chapters.current, std::max(c.chapter, 1)) << c.name;
        if (c.chapter == 0) EXPECT_TRUE(SaveLoadManager::latestData->otherSaveFiles[0]) << c.name;
        // One load gives one line, even when both the file and its backup fail.
        ASSERT_EQ(LogLines().size(), 1u) << c.name;
        EXPECT_NE(LogLines()[0].find(c.logged), std::string::npos) << c.name << ": " << LogLines()[0];
        EXPECT_NE(LogLines()[0].find("sp.orvanta"), std::string::npos) << c.name;

        // The unreadable bytes are kept under a name that says so; nothing is lost on the next save.
        auto aside = Unreadable();
        // Two files are set aside only when a backup exists and the record is still fresh, meaning
        // that the backup failed as well. A good backup stays under its own name, so the case that
        // loads chapter 3 expects one.
        ASSERT_EQ(aside.size(), c.backup && c.chapter == 0 ? 2u : 1u) << c.name;
        bool kept = false;
        for (const auto& name : aside)
            kept = kept || Get(name) == c.main;
        EXPECT_TRUE(kept) << c.name;
        // The load has moved the bad file away from its own name, so the save that follows cannot
        // turn it into the backup. That save must not add another set-aside file either, which the
        // unchanged count shows.
        EXPECT_FALSE(fs::exists(File("sp.orvanta"))) << c.name;
        ASSERT_TRUE(SaveLoadManager::SavePlayer(DataType::DudodoruzoGame, chapters)) << c.name;
        EXPECT_EQ(Unreadable().size(), aside.size()) << c.name;
        EXPECT_TRUE(OnDisk()) << c.name;
        TearDown();
    }
}

TEST_F(SaveLoadManagerTest, StaleTemporariesGoAtStartAndAfterASaveAndNothingElseDoes) {
    Put("sp.orvanta", Fixture("c-progress.bin"));
    Put("sp.orvanta.bak", Fixture("a-defaults.bin"));
    Put("sp.orvanta.unreadable-20260101-120000", "kept aside");
    Put("prefs.txt.tmp", "x");
    // What writers killed before their rename leave: half a record under a temporary name.
    const std::vector<std::string> stale = {"sp.orvanta.tmp.12345", "sp.orvanta.bak.tmp.12345",
                                            "prefs.txt.tmp.99999", "sp.orvanta.bak.tmp",
                                            "sp.orvanta.tmp." + std::to_string(::getpid())};
    // A running process may be writing its own right now (pid 1 always runs), and names that only
    // look alike belong to someone else.
    const std::vector<std::string> kept = {
        "sp.orvanta",       "sp.orvanta.bak",     "sp.orvanta.unreadable-20260101-120000",
        "sp.orvanta.tmp.1", "sp.orvanta.tmp.12x", "sp.orvanta.tmpfile",
        "other.tmp.12345"};
    // Called before the load and again before the save, since the first clean-up has removed the
    // stale names. The real save and its backup are not rewritten, so the second half works on
    // what the load left.
    auto putAll = [&] {
        for (const auto& name : stale)
            Put(name, Fixture("b-first-start.bin").substr(0, 2000));
        for (const auto& name :
             {"sp.orvanta.tmp.1", "sp.orvanta.tmp.12x", "sp.orvanta.tmpfile", "other.tmp.12345"})
            Put(name, "someone else's");
    };
    putAll();
    SaveLoadManager::LoadPlayer(DataType::DudodoruzoGame, chapters);
    EXPECT_EQ(chapters.current, 3);
    for (const auto& name : stale)
        EXPECT_FALSE(fs::exists(File(name))) << name << " is left after the start";
    for (const auto& name : kept)
        EXPECT_TRUE(fs::exists(File(name))) << name << " was removed";
    EXPECT_EQ(Get("sp.orvanta.unreadable-20260101-120000"), "kept aside");

    putAll();
    ASSERT_TRUE(SaveLoadManager::SavePlayer(DataType::DudodoruzoGame, chapters));
    EXPECT_EQ(OnDisk()->chapter[0], 3);
    // The backup put there at the start was the defaults record. The save has replaced it with the
    // file that stood before it.
    EXPECT_EQ(Get("sp.orvanta.bak"), Fixture("c-progress.bin"));
    for (const auto& name : stale)
        EXPECT_FALSE(fs::exists(File(name))) << name << " is left after a save";
    for (const auto& name : kept)
        EXPECT_TRUE(fs::exists(File(name))) << name << " was removed";
}

// A process saving over and over, killed at random moments, a thousand times: the file or its
// backup always holds a whole record at least as new as the last save that completed, and the
// next start leaves no temporary file behind.
TEST_F(SaveLoadManagerTest, SavesKilledAThousandTimesLoseNothingAndLeaveNothing) {
    // One completed save before the first kill, so that even the first round has a whole file to
    // fall back on.
    SaveLoadManager::LoadPlayer(DataType::DudodoruzoGame, chapters);
    ASSERT_TRUE(SaveLoadManager::SavePlayer(DataType::DudodoruzoGame, chapters));
    // The fixed seed repeats the same series of delays in each run. Where a kill falls within a
    // save still depends on how the processes are scheduled.
    std::mt19937 rng(7);
    // lastCompleted is the last counter a child reported, newest the highest one found on disk.
    // newest may be ahead, because a child can be killed after its save landed but before it
    // reported.
    std::int32_t lastCompleted = 0, newest = 0;
    int cutShort = 0;
    // Reads the counter that the child stores in consumable[0]. An absent or unreadable file gives
    // no value and no test failure, since one of the two files may be missing as long as the other
    // is whole.
    auto counterIn = [&](const std::string& name) -> std::optional<std::int32_t> {
        std::string error;
        auto r = SaveLoadManager::Deserialize(Get(name), &error);
        if (!r) return std::nullopt;
        return r->consumable[0];
    };
    for (int round = 0; round < 1000; ++round) {
        int report[2];
        ASSERT_EQ(::pipe(report), 0);
        // Counters go on from what is on disk, not from what was reported. If 40 was reported but
        // 41 is in the file, the next child starts at 42, so no number is used for two different
        // saves.
        const std::int32_t first = newest + 1;
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        // The child never returns into the test framework: it loops until it is killed, or leaves
        // through _exit when a report cannot be written. It works on its own copy of the loaded
        // record, so the parent's stays unchanged.
        if (child == 0) {
            ::close(report[0]);
            for (std::int32_t i = first;; ++i) {
                SaveLoadManager::latestData->consumable[0] = i;
                // The record's size changes from save to save: counter 2999 gives a string of 2999
                // characters, 3000 an empty one.
                SaveLoadManager::latestData->hintStrings[0] =
                    std::string(static_cast<std::size_t>(i % 3000), 'x');
                // The report is written only after SavePlayer has returned true, so a number in
                // the pipe stands for a completed save. A failed save is skipped and the loop
                // tries the next number.
                if (SaveLoadManager::SavePlayer(DataType::DudodoruzoGame, chapters) &&
                    ::write(report[1], &i, sizeof i) != static_cast<ssize_t>(sizeof i))
                    ::_exit(1);
            }
        }
        ::close(report[1]);
        // Once the child is saving (its first save reported), the kill falls anywhere in the
        // next few saves.
        std::int32_t done = 0;
        // Blocks until the first report. If the child ended without one, read returns 0 and
        // lastCompleted keeps its value from the round before.
        if (::read(report[0], &done, sizeof done) == static_cast<ssize_t>(sizeof done)) lastCompleted = done;
        std::this_thread::sleep_for(std::chrono::microseconds(rng() % 6000));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        // False when the child left by itself through _exit, in which case the round would have
        // tested no kill.
        ASSERT_TRUE(WIFSIGNALED(status)) << "round " << round;
        // Reports written before the kill are still in the pipe. The loop ends because the child
        // is dead and the parent has closed its own write end. With that end open, read would wait
        // forever.
        while (::read(report[0], &done, sizeof done) == static_cast<ssize_t>(sizeof done))
            lastCompleted = done;
        ::close(report[0]);

        for (const auto& e : fs::directory_iterator(dir))
            if (e.path().filename().string().find(".tmp.") != std::string::npos) {
                // Counts a round once, however many temporaries it left. They must come from this
                // round's kill, since each round ends by checking that none remain.
                ++cutShort;
                break;
            }

        auto main = counterIn("sp.orvanta"), backup = counterIn("sp.orvanta.bak");
        ASSERT_TRUE(main || backup) << "round " << round << ": neither the file nor its backup reads";
        newest = std::max(main.value_or(0), backup.value_or(0));
        ASSERT_GE(newest, lastCompleted) << "round " << round << ": a completed save was lost";

        // The next start.
        SaveLoadManager::latestData.reset();
        SaveLoadManager::LoadPlayer(DataType::DudodoruzoGame, chapters);
        // The main file wins when it reads. When it does not, it counted as 0 above, so newest is
        // the backup's counter and the backup must be what was loaded.
        ASSERT_EQ(SaveLoadManager::latestData->consumable[0], main.value_or(newest));
        for (const auto& e : fs::directory_iterator(dir))
            ASSERT_EQ(e.path().filename().string().find(".tmp"), std::string::npos)
                << "round " << round << ": " << e.path().filename() << " is left after the next start";
    }
    // Without kills inside a write the rounds above would prove nothing about them.
    EXPECT_GT(cutShort, 0) << "no kill fell while a save was being written";
    RecordProperty("saves_completed", lastCompleted);
    RecordProperty("kills_inside_a_write", cutShort);
}

TEST_F(SaveLoadManagerTest, AFailedSaveLeavesTheFileAsItWas) {
    Put("sp.orvanta", Fixture("c-progress.bin"));
    SaveLoadManager::LoadPlayer(DataType::DudodoruzoGame, chapters);
    // Making the record its own slot creates a cycle that cannot be written, which forces the save
    // to fail before it touches the file.
    SaveLoadManager::latestData->otherSaveFiles[0] = SaveLoadManager::latestData;
    EXPECT_FALSE(SaveLoadManager::SavePlayer(DataType::DudodoruzoGame, chapters));
    // Breaks the cycle again, as a record that owns itself would not be freed when TearDown drops
    // latestData.
    SaveLoadManager::latestData->otherSaveFiles[0].reset();
    EXPECT_EQ(Get("sp.orvanta"), Fixture("c-progress.bin"));
    ASSERT_EQ(LogLines().size(), 1u);
    EXPECT_NE(LogLines()[0].find("left as it was"), std::string::npos);
}

// A game in a window saves through the disk writer: the save is handed over at once, and its
// outcome (a failure, the log line, the notice's reason) comes when the writer's results are
// taken in, the frame after; the files end as an inline save leaves them.
TEST_F(SaveLoadManagerTest, ASaveInTheBackgroundIsToldWhenItsOutcomeIsTakenIn) {
    Put("sp.orvanta", Fixture("c-progress.bin"));
    SaveLoadManager::LoadPlayer(DataType::DudodoruzoGame, chapters);
    kami::DiskWriter::SetBackground(true);
    fs::remove(SaveLoadManager::SaveFilePath());
    // A directory with something in it now stands at the save's path, and a file cannot be renamed
    // over it. The old file has to go first, since a directory cannot be created where a file is.
    fs::create_directories(SaveLoadManager::SaveFilePath() / "in-the-way");
    EXPECT_TRUE(SaveLoadManager::SavePlayer(DataType::DudodoruzoGame, chapters)) << "handed to the writer";
    EXPECT_EQ(SaveLoadManager::lastFailure, SaveLoadManager::SaveFailure::None);
    EXPECT_TRUE(LogLines().empty());
    // Flush comes first, because Deliver can only hand over the outcome of a write that has ended.
    // Until then lastFailure and the log must show nothing.
    kami::DiskWriter::Flush(SaveLoadManager::SaveFilePath());
    kami::DiskWriter::Deliver();
    EXPECT_EQ(SaveLoadManager::lastFailure, SaveLoadManager::SaveFailure::Other);
    ASSERT_EQ(LogLines().size(), 1u);
    EXPECT_NE(LogLines()[0].find("the next save tries again"), std::string::npos) << LogLines()[0];

    // The way clear, two saves in a row: the second replaces the first, the backup is the file before.
    fs::remove_all(SaveLoadManager::SaveFilePath());
    Put("sp.orvanta", Fixture("c-progress.bin"));
    chapters.current = 2;
    EXPECT_TRUE(SaveLoadManager::SavePlayer(DataType::DudodoruzoGame, chapters));
    chapters.current = 3;
    EXPECT_TRUE(SaveLoadManager::SavePlayer(DataType::DudodoruzoGame, chapters));
    // Taken after the second save, when the record in memory holds chapter 3, so it is what the
    // file must end up with whether or not the first save was written.
    const auto expected = SaveLoadManager::Serialize(*SaveLoadManager::latestData);
    // The files are read below with no Flush, so this switch has to finish the saves still
    // waiting. The failure recorded earlier must also be gone once they have succeeded.
    kami::DiskWriter::SetBackground(false);
    EXPECT_EQ(SaveLoadManager::lastFailure, SaveLoadManager::SaveFailure::None);
    ASSERT_TRUE(expected);
    EXPECT_EQ(Get("sp.orvanta"), *expected);
    const std::string backup = Get("sp.orvanta.bak");
    // The first save, or the file before it when the second came while the first still waited.
    EXPECT_NE(backup, *expected) << "the backup is an earlier record";
    EXPECT_TRUE(SaveLoadManager::Deserialize(backup)) << "a whole one";
}
