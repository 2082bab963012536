/*
 * Turns YAML text and command-line pairs into one flat, process-wide table of key and text, and
 * converts that text to a number or boolean when it is asked for. Loading parses into a separate
 * map first and then merges it over the table, so the order of loading decides which value of a
 * key stands. The getters go through Find, which copies the value out while the mutex is held, so
 * a caller keeps no reference into the table. The mutex is not recursive: code that holds it must
 * not call another Settings method.
 */
#include "platform/settings/Settings.h"

#include "platform/engine/Log.h"

#include <yaml-cpp/yaml.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

namespace kami {
namespace {

// The transparent comparator std::less<> lets a string_view be looked up without first building a
// std::string. Every access to `values` holds `mutex`.
struct Store {
    std::mutex mutex;
    std::map<std::string, std::string, std::less<>> values;
};

// Built at the first call, so settings can be used during the start-up of other static objects
// too.
Store& TheStore() {
    static Store store;
    return store;
}

// Walks the tree depth first and joins the names on the way with dots: `net: {port: 80}` gives the
// key "net.port" with the text "80". Scalars stay text, whatever they look like, and are converted
// only by the getters. An empty map adds no key.
void Flatten(const YAML::Node& node, const std::string& prefix,
             std::map<std::string, std::string, std::less<>>& out) {
    if (node.IsMap()) {
        for (const auto& item : node) {
            auto key = item.first.as<std::string>();
            Flatten(item.second, prefix.empty() ? key : prefix + "." + key, out);
        }
    } else if (node.IsScalar()) {
        out[prefix] = node.Scalar();
    } else if (node.IsNull()) {
        // A key written without a value is stored as empty text: Has() finds it, while the number
        // and boolean getters treat it as unset.
        out[prefix] = "";
    } else if (node.IsSequence()) {
        // Lists are kept as comma-separated text; every list setting is a list of plain words.
        std::string joined;
        // [a, b, c] becomes "a,b,c". An element that is itself a list or a map contributes empty
        // text.
        for (const auto& element : node) {
            if (!joined.empty()) joined += ',';
            joined += element.IsScalar() ? element.Scalar() : std::string();
        }
        out[prefix] = joined;
    }
}

// The stream's short form suits messages: 0.25 prints as "0.25", where std::to_string would give
// "0.250000".
std::string Number(double v) {
    std::ostringstream out;
    out << v;
    return out.str();
}

std::string Lower(std::string_view s) {
    std::string r(s);
    // std::tolower is undefined for negative values, which a plain char can hold for bytes above
    // 127, hence the unsigned char.
    std::transform(r.begin(), r.end(), r.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return r;
}

} // namespace

std::filesystem::path Settings::UserFile() {
    // A variable that is set but empty counts as unset. With neither variable usable the path is
    // empty, and Initialize skips it.
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg)
        return std::filesystem::path(xdg) / "kamishibai" / "settings.yaml";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::filesystem::path(home) / ".config" / "kamishibai" / "settings.yaml";
    return {};
}

void Settings::Initialize(const std::filesystem::path& contentSettings,
                          const std::vector<std::pair<std::string, std::string>>& commandLine,
                          std::vector<std::string>* errors) {
    // The user's file comes second so that its keys replace those of the content; the command line
    // follows below and replaces both. Earlier values are not cleared, so a second call merges
    // over them.
    for (const auto& file : {contentSettings, UserFile()}) {
        if (file.empty()) continue;
        std::string error;
        if (!LoadFile(file, &error)) {
            LogError(error);
            if (errors) errors->push_back(error);
        }
    }
    for (const auto& [key, value] : commandLine)
        Set(key, value);
}

// Puts the path before the message of LoadText, which starts with a line number, giving
// "settings.yaml:3: ..." for an error on the third line.
bool Settings::LoadFile(const std::filesystem::path& path, std::string* error) {
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) return true;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (error) *error = path.string() + ": cannot be read";
        return false;
    }
    std::stringstream text;
    text << in.rdbuf();
    std::string inner;
    if (!LoadText(text.str(), &inner)) {
        if (error) *error = path.string() + ":" + inner;
        return false;
    }
    return true;
}

bool Settings::LoadText(std::string_view yaml, std::string* error) {
    // Filled completely before the shared table is touched, so text that fails to parse changes
    // nothing, and the lock is not held while parsing.
    std::map<std::string, std::string, std::less<>> loaded;
    try {
        YAML::Node root = YAML::Load(std::string(yaml));
        if (!root.IsNull() && !root.IsMap()) {
            if (error) *error = "1: the settings must be a map of keys";
            return false;
        }
        Flatten(root, "", loaded);
    } catch (const YAML::Exception& e) {
        // yaml-cpp counts lines from zero.
        if (error) *error = std::to_string(e.mark.line + 1) + ": " + e.msg;
        return false;
    }
    auto& store = TheStore();
    std::lock_guard lock(store.mutex);
    // The merge is key by key: a file that gives only "net.port" leaves an earlier "net.host" in
    // place.
    for (auto& [k, v] : loaded)
        store.values[k] = std::move(v);
    return true;
}

bool Settings::Has(std::string_view key) {
    return Find(key).has_value();
}

std::optional<std::string> Settings::Find(std::string_view key) {
    auto& store = TheStore();
    std::lock_guard lock(store.mutex);
    auto it = store.values.find(key);
    if (it == store.values.end()) return std::nullopt;
    return it->second;
}

// The default stands in only for a missing key. A key set to empty text returns that empty text,
// unlike in the number and boolean getters.
std::string Settings::GetString(std::string_view key, std::string_view defaultValue) {
    auto v = Find(key);
    return v ? *v : std::string(defaultValue);
}

long long Settings::GetInt(std::string_view key, long long defaultValue) {
    auto v = Find(key);
    if (!v || v->empty()) return defaultValue;
    long long out = 0;
    auto [end, ec] = std::from_chars(v->data(), v->data() + v->size(), out);
    // The whole text must be used up, so "12abc" and "1.5" give the default, as does a number too
    // large for long long. from_chars also refuses leading spaces and a plus sign.
    if (ec != std::errc() || end != v->data() + v->size()) {
        Log::Once("settings-int-" + std::string(key), LogLevel::Warning,
                  "Setting " + std::string(key) + " is not a whole number; using its default " +
                      std::to_string(defaultValue));
        return defaultValue;
    }
    return out;
}

double Settings::GetDouble(std::string_view key, double defaultValue) {
    auto v = Find(key);
    if (!v || v->empty()) return defaultValue;
    char* end = nullptr;
    double out = std::strtod(v->c_str(), &end);
    // As with whole numbers, trailing text gives the default. strtod also accepts "inf" and "nan",
    // so callers that need an ordinary number should use GetDoubleIn with finite limits.
    if (end != v->c_str() + v->size()) {
        Log::Once("settings-double-" + std::string(key), LogLevel::Warning,
                  "Setting " + std::string(key) + " is not a number; using its default " +
                      Number(defaultValue));
        return defaultValue;
    }
    return out;
}

// Refuses an outlying value instead of clamping it: 70000 within 1..65535 and a default of 8080
// gives 8080, not 65535. The default itself is returned even if it lies outside the limits.
long long Settings::GetIntIn(std::string_view key, long long defaultValue, long long min, long long max) {
    long long v = GetInt(key, defaultValue);
    if (v >= min && v <= max) return v;
    // The value is part of the identifier, so a different bad value of the same key counts as a
    // new warning.
    Log::Once("settings-range-" + std::string(key) + "=" + std::to_string(v), LogLevel::Warning,
              "Setting " + std::string(key) + " = " + std::to_string(v) + " is outside " +
                  std::to_string(min) + ".." + std::to_string(max) + "; using its default " +
                  std::to_string(defaultValue));
    return defaultValue;
}

double Settings::GetDoubleIn(std::string_view key, double defaultValue, double min, double max) {
    double v = GetDouble(key, defaultValue);
    // NaN fails both comparisons and is refused with the rest.
    if (v >= min && v <= max) return v;
    Log::Once("settings-range-" + std::string(key) + "=" + Number(v), LogLevel::Warning,
              "Setting " + std::string(key) + " = " + Number(v) + " is outside " + Number(min) + ".." +
                  Number(max) + "; using its default " + Number(defaultValue));
    return defaultValue;
}

bool Settings::GetBool(std::string_view key, bool defaultValue) {
    auto v = Find(key);
    if (!v || v->empty()) return defaultValue;
    auto s = Lower(*v);
    if (s == "true" || s == "yes" || s == "on" || s == "1") return true;
    if (s == "false" || s == "no" || s == "off" || s == "0") return false;
    Log::Once("settings-bool-" + std::string(key), LogLevel::Warning,
              "Setting " + std::string(key) + " is not true or false; using its default " +
                  (defaultValue ? "true" : "false"));
    return defaultValue;
}

void Settings::Set(std::string_view key, std::string_view value) {
    auto& store = TheStore();
    std::lock_guard lock(store.mutex);
    store.values[std::string(key)] = std::string(value);
}

void Settings::Remove(std::string_view key) {
    auto& store = TheStore();
    std::lock_guard lock(store.mutex);
    // Finds first and erases by iterator, since erasing directly by string_view needs a newer
    // standard library than lookup does.
    if (auto it = store.values.find(key); it != store.values.end()) store.values.erase(it);
}

void Settings::Clear() {
    auto& store = TheStore();
    std::lock_guard lock(store.mutex);
    store.values.clear();
}

// Looks only at the part after the last dot, ignoring case: "cloud.Password" is a secret,
// "tokens.url" is not. A key without a dot is examined whole.
bool Settings::IsSecret(std::string_view key) {
    auto last = Lower(key.substr(key.rfind('.') == std::string_view::npos ? 0 : key.rfind('.') + 1));
    return last.find("password") != std::string::npos || last.find("secret") != std::string::npos ||
           last.find("token") != std::string::npos;
}

std::string Settings::Describe(std::string_view key) {
    auto v = Find(key);
    std::string shown;
    if (!v)
        shown = "(not set)";
    else if (IsSecret(key))
        shown = v->empty() ? "(empty)" : "(set)";
    else
        shown = *v;
    return std::string(key) + " = " + shown;
}

} // namespace kami
