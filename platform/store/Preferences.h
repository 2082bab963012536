#pragma once

#include "platform/engine/Owned.h"

#include <filesystem>
#include <map>
#include <string>

namespace kami {

// The player's integer key-value store. Kept in memory and written to one file in the
// persistent data directory, atomically, whenever it changed (at the end of the frame or on
// Save): a crash loses at most the last frame's changes and never leaves a half-written file.
class Preferences final {
public:
    [[nodiscard]] static bool HasKey(const std::string& key);
    [[nodiscard]] static int GetInt(const std::string& key, int defaultValue = 0);
    static void SetInt(const std::string& key, int value);
    static void DeleteKey(const std::string& key);
    static void DeleteAll();
    // Writes the store if it changed since the last write.
    static void Save();
    // Drops what is in memory and reads the file again (the next access reads it).
    static void Reload();
    [[nodiscard]] static std::filesystem::path FilePath();

    // The store of one running game (the app owns one; a test may make a fresh one), read from
    // the file on first use.
    using Owner = Owned<Preferences>::Owner;

private:
    static Preferences& Instance();
    void EnsureLoaded();

    std::map<std::string, int, std::less<>> values;
    bool loaded = false;
    bool dirty = false;
    // The last failure reported, so that a write retried every frame reports it once.
    std::string failure;
};

} // namespace kami
