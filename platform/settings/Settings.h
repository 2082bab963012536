#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kami {

// Build and user settings: addresses of outside services, account names, store ids.
// Keys are dotted paths into the YAML files ("net.connectivityUrl"). Later sources win:
// content/settings.yaml, then the user's $XDG_CONFIG_HOME/kamishibai/settings.yaml, then
// `--set key=value` from the command line, then values set by code (tests).
// Values whose key names a password, secret or token are secrets: nothing here ever prints
// them, and Describe() masks them.
class Settings final {
public:
    // Loads the three sources in order. A missing file is not an error; a broken one is
    // reported in `errors` (file and line) and skipped, keeping what the other sources give.
    static void Initialize(const std::filesystem::path& contentSettings,
                           const std::vector<std::pair<std::string, std::string>>& commandLine,
                           std::vector<std::string>* errors = nullptr);
    // The user's settings file: $XDG_CONFIG_HOME/kamishibai/settings.yaml (~/.config when unset).
    [[nodiscard]] static std::filesystem::path UserFile();

    // Merges one YAML file over the current values. Returns false (with `error`) when it cannot
    // be parsed; a file that does not exist counts as empty.
    static bool LoadFile(const std::filesystem::path& path, std::string* error = nullptr);
    static bool LoadText(std::string_view yaml, std::string* error = nullptr);

    [[nodiscard]] static bool Has(std::string_view key);
    [[nodiscard]] static std::optional<std::string> Find(std::string_view key);
    [[nodiscard]] static std::string GetString(std::string_view key, std::string_view defaultValue = {});
    // Numbers and booleans that do not parse give the default (and one warning naming the key).
    [[nodiscard]] static long long GetInt(std::string_view key, long long defaultValue = 0);
    [[nodiscard]] static double GetDouble(std::string_view key, double defaultValue = 0.0);
    [[nodiscard]] static bool GetBool(std::string_view key, bool defaultValue = false);
    // A number that must lie within [min, max] (a port, a time-out): a value that does not parse or
    // lies outside gives the default, with one warning naming the key, the range and the default.
    [[nodiscard]] static long long GetIntIn(std::string_view key, long long defaultValue, long long min,
                                            long long max);
    [[nodiscard]] static double GetDoubleIn(std::string_view key, double defaultValue, double min,
                                            double max);

    static void Set(std::string_view key, std::string_view value);
    static void Remove(std::string_view key);
    static void Clear();

    [[nodiscard]] static bool IsSecret(std::string_view key);
    // "key = value" with secrets shown as "(set)" or "(empty)": safe to log.
    [[nodiscard]] static std::string Describe(std::string_view key);
};

} // namespace kami
