/*
 * Checks the parts that keep data between runs (preferences, read lines, atomic file writes),
 * together with input ownership, random draws and the command line. The stores are reached through
 * static functions, so a StoreDir at the head of a test points them at an empty folder and reloads
 * them. A restart is played by calling Reload, which drops what is in memory and leaves just what
 * was saved. Input and the random generator are static too, so tests reset or seed them before
 * relying on them.
 */
#include "platform/app/App.h"
#include "platform/app/CommandLine.h"
#include "platform/engine/Random.h"
#include "platform/input/Input.h"
#include "platform/store/Files.h"
#include "platform/store/Preferences.h"
#include "platform/store/ReadLines.h"

#include "tests/engine/StoreDir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <set>
#include <sys/wait.h>
#include <unistd.h>

using namespace kami;
namespace fs = std::filesystem;

namespace {

TEST(Preferences, SurviveARestartAndReturnDefaultsForMissingKeys) {
    StoreDir dir;
    EXPECT_FALSE(Preferences::HasKey("Language"));
    // A missing key reads as 0, or as the default handed in, and asking does not create it.
    EXPECT_EQ(Preferences::GetInt("Language"), 0);
    EXPECT_EQ(Preferences::GetInt("Language", 2), 2);
    Preferences::SetInt("Language", 1);
    Preferences::SetInt("with space and 中文", -7);
    Preferences::SetInt("Hints", 3);
    // Set and deleted before the save, so the key must not come back from the file after the
    // reload.
    Preferences::DeleteKey("Hints");
    Preferences::Save();

    Preferences::Reload(); // as a new process would
    EXPECT_TRUE(Preferences::HasKey("Language"));
    // The default differs from the stored value, so a 1 can only have come from the file.
    EXPECT_EQ(Preferences::GetInt("Language", 5), 1);
    EXPECT_EQ(Preferences::GetInt("with space and 中文"), -7);
    EXPECT_FALSE(Preferences::HasKey("Hints"));
}

TEST(Preferences, AFileIsNeverLeftHalfWritten) {
    StoreDir dir;
    // A child process rewrites fifty keys over and over and is killed at some moment; whatever
    // the moment, the file holds one whole generation of values.
    for (int round = 0; round < 5; ++round) {
        // The child starts with a copy of the parent's memory and so writes to the same folder. It
        // must not leave its loop: returning would run the rest of the test in two processes and
        // remove the folder under the parent.
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            for (int gen = 1;; ++gen) {
                for (int k = 0; k < 50; ++k)
                    Preferences::SetInt("key" + std::to_string(k), gen);
                // All fifty keys hold the same number at each save, so a file with two different
                // numbers in it would be a mix of two saves.
                Preferences::Save();
            }
        }
        ::usleep(20000 + round * 7000);
        ::kill(pid, SIGKILL);
        // Waiting for the killed child to be gone ensures that no write of its is still under way
        // when the file is read, and leaves no zombie process behind.
        int status = 0;
        ::waitpid(pid, &status, 0);

        Preferences::Reload();
        if (!Preferences::HasKey("key0")) continue; // killed before the first write finished
        // The first key tells which generation reached the disk; which one it is does not matter,
        // as long as the other keys agree.
        int gen = Preferences::GetInt("key0");
        // Generations start at 1, so the default of -1 cannot match and a lost key fails the
        // check.
        for (int k = 0; k < 50; ++k)
            EXPECT_EQ(Preferences::GetInt("key" + std::to_string(k), -1), gen) << k;
    }
}

// The app writes what changed at the end of the frame; an engine on its own never touches the file.
TEST(Preferences, AreWrittenAtTheEndOfTheAppsFrameAndNotByTheEngine) {
    StoreDir dir;
    {
        Engine bare;
        Preferences::SetInt("volume", 3);
        bare.Step(1.0 / 60.0);
        EXPECT_FALSE(fs::exists(Preferences::FilePath()));
    }
    // Drops the unsaved 3 left in memory by the first half, so the file found later is owed to the
    // app's frame alone.
    Preferences::Reload();
    AppOptions options;
    options.headless = true;
    // Gives the app the test's own folder, so that it does not write its data elsewhere.
    options.dataDir = dir.path.string();
    App app(options);
    Preferences::SetInt("volume", 7);
    // The test itself does not call Save: the frame has to notice the change and write it.
    app.RunFrame(1.0 / 60.0);
    ASSERT_TRUE(fs::exists(Preferences::FilePath()));
    // Forgets the value in memory, so the 7 has to come from the disk.
    Preferences::Reload();
    EXPECT_EQ(Preferences::GetInt("volume"), 7);
}

// The lines read survive a restart; the file stays small (a line costs its 8-byte hash).
TEST(ReadLines, SurviveARestartCompactly) {
    StoreDir dir;
    EXPECT_FALSE(ReadLines::Has("/Canvas/Chapter1/Scn1/Line#0"));
    for (int i = 0; i < 500; ++i)
        ReadLines::Mark("/Canvas/Chapter1/Scn1/Line#" + std::to_string(i));
    ReadLines::Mark("/Canvas/Chapter1/Scn1/Line#7"); // twice is once
    ReadLines::Save();
    ReadLines::Reload();
    EXPECT_TRUE(ReadLines::Has("/Canvas/Chapter1/Scn1/Line#0"));
    EXPECT_TRUE(ReadLines::Has("/Canvas/Chapter1/Scn1/Line#499"));
    EXPECT_FALSE(ReadLines::Has("/Canvas/Chapter1/Scn1/Line#500"));
    // 500 hashes of 8 bytes and 16 bytes around them make 4016 bytes. Had the repeated Line#7 been
    // stored twice, the file would be 8 bytes longer.
    EXPECT_EQ(fs::file_size(ReadLines::FilePath()), 8u + 500u * 8u + 8u);
}

// A damaged record is an empty one (said in the log); the next write replaces it, and nothing else
// in the data directory is touched (the save and the preferences stay as they were).
TEST(ReadLines, ADamagedFileIsAnEmptyRecordAndIsReplaced) {
    const std::string good = ReadLines::Encode({ReadLines::HashOf("a"), ReadLines::HashOf("b")});
    std::string flipped = good;
    // Changes a single bit and leaves the length as it was, so the size of the file cannot give
    // the damage away.
    flipped[10] = static_cast<char>(flipped[10] ^ 0x40);
    std::string unsorted = ReadLines::Encode({5, 3});
    std::string bigCount = good;
    bigCount[7] = '\x7f';
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"text", "0\tLanguage\n"},
        {"truncated", good.substr(0, good.size() - 3)},
        {"a byte changed", flipped},
        {"a huge count", bigCount},
        {"out of order", unsorted},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case has its own folder, so a record repaired in one case cannot help the next.
        StoreDir dir;
        ASSERT_TRUE(WriteFileAtomic(ReadLines::FilePath(), c.bytes));
        ASSERT_TRUE(WriteFileAtomic(dir.path / "sp.orvanta", "the save"));
        Preferences::SetInt("Language", 2);
        Preferences::Save();
        // The bytes are kept before the record is touched and compared at the end, so even a
        // rewrite with different bytes would be noticed.
        const auto prefs = ReadFile(Preferences::FilePath());
        EXPECT_FALSE(ReadLines::Has("a"));
        // Marking a line and saving must work on top of the damaged file. After the reload "c" is
        // there and "a" is not, so nothing was salvaged from the old bytes.
        ReadLines::Mark("c");
        ReadLines::Save();
        ReadLines::Reload();
        EXPECT_TRUE(ReadLines::Has("c")) << "the record was written whole again";
        EXPECT_FALSE(ReadLines::Has("a"));
        EXPECT_EQ(ReadFile(dir.path / "sp.orvanta"), std::optional<std::string>("the save"));
        EXPECT_EQ(ReadFile(Preferences::FilePath()), prefs);
    }
    // The counterpart to the cases above: the unchanged bytes decode to both hashes, so it is the
    // damage that makes a record unreadable and not the sample itself.
    std::vector<std::uint64_t> back;
    std::string why;
    ASSERT_TRUE(ReadLines::Decode(good, back, why)) << why;
    EXPECT_EQ(back.size(), 2u);
}

// The input a running game reads is its own: an owner (the app's, or a test's) starts fresh, and
// the state around it comes back untouched when it ends.
TEST(Input, AnOwnerHasFreshInputAndGivesTheOuterOneBack) {
    // The input state is static, so whatever an earlier test fed is cleared first.
    Input::Reset();
    Input::FeedPointerDown({10, 20});
    // Fed events are taken up by BeginFrame; the state is read after it.
    Input::BeginFrame();
    ASSERT_TRUE(Input::PointerHeld());
    {
        // Sets the outer state aside for the length of this block. The back press fed inside it
        // must not be seen once the block ends, while the held pointer and its position must
        // return.
        Input::Owner fresh;
        EXPECT_FALSE(Input::PointerHeld());
        Input::FeedBack();
        Input::BeginFrame();
        EXPECT_TRUE(Input::BackPressedThisFrame());
    }
    EXPECT_TRUE(Input::PointerHeld());
    EXPECT_EQ(Input::PointerPosition(), (Vector2{10, 20}));
    EXPECT_FALSE(Input::BackPressedThisFrame());
    {
        StoreDir dir;
        AppOptions options;
        options.headless = true;
        App app(options);
        EXPECT_FALSE(Input::PointerHeld()) << "a new app starts with no finger down";
        // Quit is static and may come before the first Tick. That Tick then returns false to end
        // the loop, and the code is kept for the caller to read.
        App::Quit(3);
        EXPECT_FALSE(app.Tick());
        EXPECT_EQ(app.QuitCode(), 3);
    }
    EXPECT_TRUE(Input::PointerHeld());
    // Leaves no held pointer behind for tests that run later in the same process.
    Input::Reset();
}

TEST(Files, AtomicWriteKeepsABackupOfThePreviousFile) {
    StoreDir dir;
    fs::path file = dir.path / "data.bin";
    fs::path backup = dir.path / "data.bin.bak";
    ASSERT_TRUE(WriteFileAtomic(file, "first", nullptr, &backup));
    // There was no earlier file to keep, so the first write makes no backup. The second one does,
    // with the bytes it replaced.
    EXPECT_FALSE(fs::exists(backup));
    ASSERT_TRUE(WriteFileAtomic(file, "second", nullptr, &backup));
    EXPECT_EQ(ReadFile(file).value(), "second");
    EXPECT_EQ(ReadFile(backup).value(), "first");
    std::string error;
    // The folder is not created on the way: the write returns false and puts its reason in the
    // string.
    EXPECT_FALSE(WriteFileAtomic(dir.path / "missing-dir" / "x", "y", &error));
    EXPECT_NE(error.find("cannot create"), std::string::npos);
}

TEST(Random, IntegerDrawsExcludeTheUpperBoundAndRealDrawsIncludeBoth) {
    Random::InitState(42);
    // With 2000 draws over ten values, missing one is practically impossible, and the fixed seed
    // makes each run draw the same numbers.
    std::set<int> seen;
    for (int i = 0; i < 2000; ++i) {
        int v = Random::Range(0, 10);
        ASSERT_GE(v, 0);
        ASSERT_LT(v, 10);
        seen.insert(v);
        // The bounds are given high to low on purpose: real draws accept either order and stay
        // between the two.
        float f = Random::Range(2.0f, -1.0f);
        ASSERT_GE(f, -1.0f);
        ASSERT_LE(f, 2.0f);
    }
    EXPECT_EQ(seen.size(), 10u);
    // An empty range gives its first bound, and so does a reversed one: Range(3, 1) is 3. This is
    // unlike real draws, where the order of the bounds makes no difference.
    EXPECT_EQ(Random::Range(5, 5), 5);
    EXPECT_EQ(Random::Range(3, 1), 3);

    Random::InitState(7);
    int a = Random::Range(0, 1000000);
    Random::InitState(7);
    EXPECT_EQ(Random::Range(0, 1000000), a) << "the same seed gives the same draws";
}

TEST(CommandLine, ParsesOptionsAndRejectsUnknownOnes) {
    // The error part is compared just for the cases that must fail, and as a piece of the message,
    // so the wording around it may change.
    struct Case {
        std::vector<const char*> args;
        bool ok;
        const char* errorPart;
    };
    const Case cases[] = {
        {{"k", "--headless", "--frames", "120", "--seed", "7"}, true, ""},
        {{"k", "--frames=30", "--data-dir", "/tmp/x"}, true, ""},
        {{"k", "--bogus"}, false, "unknown option \"--bogus\""},
        {{"k", "--frames"}, false, "needs a value"},
        {{"k", "--frames", "ten"}, false, "whole number"},
        {{"k", "--headless=1"}, false, "takes no value"},
        {{"k", "--size", "540x960", "--set", "time.host=127.0.0.1"}, true, ""},
        {{"k", "--size", "big"}, false, "WIDTHxHEIGHT"},
        {{"k", "--test-language", "fr"}, false, "en, zh or ja"},
        {{"k", "--dev=yes"}, false, "takes no value"},
    };
    for (const Case& c : cases) {
        // New options for each case, so a value parsed in one cannot leak into the next.
        AppOptions o;
        std::string error;
        bool ok = ParseCommandLine(static_cast<int>(c.args.size()), c.args.data(), o, error);
        EXPECT_EQ(ok, c.ok) << c.args[1];
        if (!c.ok) EXPECT_NE(error.find(c.errorPart), std::string::npos) << error;
    }
    AppOptions o;
    std::string error;
    // Two values that are easy to misread: "-3" begins with a dash but is the seed's value, and
    // "a=b=c" is split at its first equals sign, leaving "b=c" as the value.
    const char* args[] = {"k", "--headless", "--frames", "120", "--seed", "-3", "--set", "a=b=c"};
    // The count must match the array above, program name included.
    ASSERT_TRUE(ParseCommandLine(8, args, o, error));
    EXPECT_TRUE(o.headless);
    EXPECT_EQ(o.frames, 120);
    EXPECT_EQ(o.seed.value(), -3);
    ASSERT_EQ(o.settings.size(), 1u);
    EXPECT_EQ(o.settings[0].second, "b=c");
    EXPECT_FALSE(o.dev);
    EXPECT_EQ(o.testLanguage, -1) << "no language given: the stored one";

    struct Language {
        const char* arg;
        int index;
    };
    // The language is stored as an index, and two spellings may share one: "ja" and "japanese"
    // both give 2.
    for (const Language l :
         {Language{"en", 0}, Language{"zh", 1}, Language{"ja", 2}, Language{"japanese", 2}}) {
        AppOptions d;
        const char* dev[] = {"k", "--dev", "--test-language", l.arg};
        ASSERT_TRUE(ParseCommandLine(4, dev, d, error)) << error;
        EXPECT_TRUE(d.dev);
        EXPECT_EQ(d.testLanguage, l.index) << l.arg;
    }
}

} // namespace
