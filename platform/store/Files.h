#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace kami {

// Where the game keeps what it writes: $XDG_DATA_HOME/kamishibai (default ~/.local/share/kamishibai),
// or the directory given on the command line. Created on first use.
class PersistentData final {
public:
    [[nodiscard]] static const std::filesystem::path& Directory();
    static void SetDirectory(const std::filesystem::path& dir);
    // The platform's default, ignoring any override.
    [[nodiscard]] static std::filesystem::path DefaultDirectory();
};

// Replaces `path` with `bytes` so that a crash at any moment leaves either the old or the new
// file whole: write a temporary file beside it, flush it to disk, rename it over the old one,
// flush the directory. With `backup`, the file being replaced is first kept as `backup`
// (hard link, so the old bytes survive even if the rename is interrupted).
// Returns false (and leaves the old file untouched) when any step fails; `error` says why and
// `errorNumber` gets the system's error number. A write of `path` the disk writer still has is
// finished first, so this one comes last.
[[nodiscard]] bool WriteFileAtomic(const std::filesystem::path& path, std::string_view bytes,
                                   std::string* error = nullptr,
                                   const std::filesystem::path* backup = nullptr, int* errorNumber = nullptr);
// The same without waiting for the disk writer (what the disk writer itself runs).
[[nodiscard]] bool WriteFileAtomicNow(const std::filesystem::path& path, std::string_view bytes,
                                      std::string* error = nullptr,
                                      const std::filesystem::path* backup = nullptr,
                                      int* errorNumber = nullptr);

// Removes what interrupted replacements of `path` left beside it: the temporary files
// "<name>.tmp.<pid>" of processes that no longer run (or of this one, which is not replacing the
// file while it calls this: those of a path the disk writer has are left). Never touches `path`
// itself or any other name. Returns how many went.
std::size_t RemoveStaleTemporaryFiles(const std::filesystem::path& path);

// The whole file, or nothing when it cannot be read. Refuses files above `maxBytes`. Waits for a
// write of it the disk writer has, so it reads the newest bytes.
[[nodiscard]] std::optional<std::string> ReadFile(const std::filesystem::path& path,
                                                  std::size_t maxBytes = 64u << 20);

// Appends text, creating the file when needed.
bool AppendFile(const std::filesystem::path& path, std::string_view text);

} // namespace kami
