#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace kami {

// What became of one replacement of a file.
struct WriteResult {
    bool ok = true;
    std::string error; // why it failed
    int errorNumber = 0;
};

// For a file written again each frame until it is saved (the preferences, the read lines): reports
// a failure once for each reason, and the recovery after one, on the standard error as `what`.
// Returns whether the write succeeded; `failure` keeps the reason last reported.
bool ReportRetriedWrite(const WriteResult& result, std::string& failure, const char* what);

// Replaces files the way WriteFileAtomic does (temporary file, flush, rename, directory flush,
// backup link), on a thread of its own when the game plays in a window, so that a slow disk never
// holds a frame up. Writes happen in the order they were asked for; a newer write of a path
// replaces one of the same path still waiting (its callers hear the newer one's result). Each
// caller's `done` runs on the main thread: at once when the writes run inline (headless runs,
// tests, tools: the default), else in the frame after the write (Deliver, called once a frame).
// Reading a file waits for its pending write (ReadFile does), so a read sees the newest bytes.
class DiskWriter final {
public:
    using Done = std::function<void(const WriteResult&)>;

    static void Write(std::filesystem::path path, std::string bytes,
                      std::optional<std::filesystem::path> backup = std::nullopt, Done done = {});
    // Waits until every write asked for so far is on disk and runs their callers' `done`.
    static void Flush();
    // Waits until no write of `path` (as the file or as its backup) waits or runs. The callers'
    // `done` run at the next Deliver.
    static void Flush(const std::filesystem::path& path);
    // Whether a write of `path` (as the file or as its backup) waits or runs.
    [[nodiscard]] static bool Busy(const std::filesystem::path& path);
    // On: writes go to the writer thread. Off: everything pending is written and delivered, the
    // thread ends, and later writes run inline.
    static void SetBackground(bool on);
    // Runs the `done` of the writes finished since the last call (main thread).
    static void Deliver();
};

} // namespace kami
