// The disk writer: files replaced on its thread read back at once with their newest bytes, every
// write lands (the waiting ones on exit too), a newer write of a path replaces one still waiting,
// and each outcome, failures with their reason, reaches its caller only when delivered.
#include "platform/store/DiskWriter.h"
#include "platform/store/Files.h"
#include "platform/store/Preferences.h"
#include "platform/store/ReadLines.h"

#include "tests/engine/StoreDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace kami;
namespace fs = std::filesystem;

namespace {

// The writer in the background for one test; off again (everything written) at its end.
struct InTheBackground {
    InTheBackground() { DiskWriter::SetBackground(true); }
    ~InTheBackground() { DiskWriter::SetBackground(false); }
};

std::vector<std::string> Leftovers(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().find(".tmp") != std::string::npos)
            names.push_back(e.path().filename().string());
    return names;
}

TEST(DiskWriter, InTheBackgroundReadsSeeTheNewestBytesAndEveryCallerHearsOnce) {
    StoreDir dir;
    InTheBackground background;
    const fs::path a = dir.path / "a.txt", b = dir.path / "b.txt";
    std::map<std::string, std::vector<int>> heard;
    for (int i = 0; i < 40; ++i) {
        const fs::path& path = i % 2 ? b : a;
        DiskWriter::Write(path, path.stem().string() + std::to_string(i), std::nullopt,
                          [&heard, i, path](const WriteResult& r) {
                              EXPECT_TRUE(r.ok) << r.error;
                              heard[path.stem().string()].push_back(i);
                          });
    }
    // A read waits for the write of its file; nobody has heard anything before a delivery.
    EXPECT_EQ(ReadFile(a).value_or("none"), "a38");
    EXPECT_EQ(ReadFile(b).value_or("none"), "b39");
    EXPECT_TRUE(heard.empty()) << "outcomes come only when delivered, on the caller's thread";

    DiskWriter::Flush();
    EXPECT_FALSE(DiskWriter::Busy(a) || DiskWriter::Busy(b));
    std::vector<int> wantA, wantB;
    for (int i = 0; i < 40; ++i)
        (i % 2 ? wantB : wantA).push_back(i);
    EXPECT_EQ(heard["a"], wantA) << "every caller, in the order they wrote";
    EXPECT_EQ(heard["b"], wantB);
    EXPECT_TRUE(Leftovers(dir.path).empty());

    // Idle a while, the writer's thread ends; a later write starts it again.
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    DiskWriter::Write(a, "again");
    EXPECT_EQ(ReadFile(a).value_or("none"), "again");
}

TEST(DiskWriter, AFailedWriteIsToldWithItsReasonInlineAtOnceInTheBackgroundWhenDelivered) {
    for (const bool inBackground : {false, true}) {
        SCOPED_TRACE(inBackground ? "in the background" : "inline");
        StoreDir dir;
        DiskWriter::SetBackground(inBackground);
        const fs::path nowhere = dir.path / "missing" / "file.txt";
        std::optional<WriteResult> heard;
        DiskWriter::Write(nowhere, "bytes", std::nullopt, [&heard](const WriteResult& r) { heard = r; });
        EXPECT_EQ(heard.has_value(), !inBackground);
        DiskWriter::Flush(nowhere);
        EXPECT_EQ(heard.has_value(), !inBackground) << "a path's flush does not deliver";
        DiskWriter::Deliver();
        ASSERT_TRUE(heard);
        EXPECT_FALSE(heard->ok);
        EXPECT_EQ(heard->errorNumber, ENOENT);
        EXPECT_NE(heard->error.find("cannot create"), std::string::npos) << heard->error;
        DiskWriter::SetBackground(false);
    }
}

TEST(DiskWriter, EndingTheBackgroundWritesWhatWaitsWithItsBackup) {
    StoreDir dir;
    const fs::path file = dir.path / "record", backup = dir.path / "record.bak";
    int heard = 0;
    DiskWriter::SetBackground(true);
    DiskWriter::Write(file, "first", backup, [&heard](const WriteResult& r) { heard += r.ok; });
    DiskWriter::Flush(file);
    DiskWriter::Write(file, "second", backup, [&heard](const WriteResult& r) { heard += r.ok; });
    DiskWriter::Write(dir.path / "other", "other", std::nullopt,
                      [&heard](const WriteResult& r) { heard += r.ok; });
    DiskWriter::SetBackground(false); // as the game does at its exit
    EXPECT_EQ(heard, 3);
    EXPECT_EQ(ReadFile(file).value_or(""), "second");
    EXPECT_EQ(ReadFile(backup).value_or(""), "first") << "the replaced file is kept as the backup";
    EXPECT_EQ(ReadFile(dir.path / "other").value_or(""), "other");
    EXPECT_TRUE(Leftovers(dir.path).empty());
    // Inline again: a write is on disk and heard when it returns.
    DiskWriter::Write(file, "third", backup, [&heard](const WriteResult& r) { heard += r.ok; });
    EXPECT_EQ(heard, 4);
}

TEST(DiskWriter, PreferencesAndReadLinesSavedInTheBackgroundLoadAgainAtOnce) {
    StoreDir dir;
    InTheBackground background;
    Preferences::SetInt("Language", 2);
    Preferences::Save();
    ReadLines::Mark("Shae trembles.");
    ReadLines::Save();
    // As a new start of the store would, before the writer has been waited for.
    Preferences::Reload();
    ReadLines::Reload();
    EXPECT_EQ(Preferences::GetInt("Language"), 2);
    EXPECT_TRUE(ReadLines::Has("Shae trembles."));

    // A failed write marks them unsaved again, and the next save retries.
    // Something in the way of the file: a directory of the same name.
    fs::remove(Preferences::FilePath());
    fs::create_directories(Preferences::FilePath() / "in-the-way");
    Preferences::SetInt("Language", 1);
    Preferences::Save();
    DiskWriter::Flush();
    fs::remove_all(Preferences::FilePath());
    Preferences::Save();
    Preferences::Reload();
    EXPECT_EQ(Preferences::GetInt("Language"), 1);
}

} // namespace
