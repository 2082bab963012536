#pragma once

#include "platform/engine/Owned.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace kami {

// The lines of dialogue the player has read, kept beside the preferences (never in the save
// record) so that fast-forward can skip them on a later pass. A line is known by a 64-bit hash
// of its name; the file is those hashes, sorted, under a small header and a checksum. A file
// that cannot be read as such is said in the log and taken as an empty record; it is replaced
// on the next write.
class ReadLines final {
public:
    [[nodiscard]] static bool Has(std::string_view line);
    static void Mark(std::string_view line);
    // Writes the record if it changed since the last write (atomically, like the preferences).
    static void Save();
    // Drops what is in memory; the next access reads the file again.
    static void Reload();
    [[nodiscard]] static std::filesystem::path FilePath();

    // The file's bytes for a set of hashes, and the hashes of a file's bytes (false: not a record).
    [[nodiscard]] static std::string Encode(const std::vector<std::uint64_t>& sortedHashes);
    [[nodiscard]] static bool Decode(std::string_view bytes, std::vector<std::uint64_t>& hashes,
                                     std::string& why);
    [[nodiscard]] static std::uint64_t HashOf(std::string_view line);

    using Owner = Owned<ReadLines>::Owner;

private:
    static ReadLines& Instance();
    void EnsureLoaded();

    std::vector<std::uint64_t> hashes; // sorted, unique
    bool loaded = false;
    bool dirty = false;
    std::string failure;
};

} // namespace kami
