#include "platform/store/Preferences.h"

#include "platform/store/DiskWriter.h"
#include "platform/store/Files.h"

#include <charconv>
#include <string_view>

namespace kami {

// File format: one entry per line, "<value>\t<key>"; the key runs to the end of the line, so any
// key without a line break is stored as it is. Lines that do not parse are skipped.
Preferences& Preferences::Instance() {
    return Owned<Preferences>::Current();
}

std::filesystem::path Preferences::FilePath() {
    return PersistentData::Directory() / "prefs.txt";
}

void Preferences::EnsureLoaded() {
    if (loaded) return;
    // Set before reading, so a missing file is not tried again on each access.
    loaded = true;
    values.clear();
    auto text = ReadFile(FilePath());
    if (!text) return;
    std::string_view rest(*text);
    while (!rest.empty()) {
        std::size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
        std::size_t tab = line.find('\t');
        if (tab == std::string_view::npos) continue;
        int value = 0;
        auto [ptr, ec] = std::from_chars(line.data(), line.data() + tab, value);
        // The number must fill everything before the first tab. "7\tbest\tscore" stores 7 under
        // "best\tscore", while "7x\tbest" is skipped.
        if (ec != std::errc{} || ptr != line.data() + tab) continue;
        values.insert_or_assign(std::string(line.substr(tab + 1)), value);
    }
}

bool Preferences::HasKey(const std::string& key) {
    auto& p = Instance();
    p.EnsureLoaded();
    return p.values.count(key) != 0;
}

int Preferences::GetInt(const std::string& key, int defaultValue) {
    auto& p = Instance();
    p.EnsureLoaded();
    auto it = p.values.find(key);
    return it == p.values.end() ? defaultValue : it->second;
}

void Preferences::SetInt(const std::string& key, int value) {
    // A line break would split the entry in two when the file is read back, so such a key is
    // ignored.
    if (key.find('\n') != std::string::npos) return;
    auto& p = Instance();
    p.EnsureLoaded();
    auto [it, inserted] = p.values.try_emplace(key, value);
    // Storing the value already held leaves the flag alone and so causes no disk write.
    if (!inserted && it->second == value) return;
    it->second = value;
    p.dirty = true;
}

void Preferences::DeleteKey(const std::string& key) {
    auto& p = Instance();
    p.EnsureLoaded();
    if (p.values.erase(key) != 0) p.dirty = true;
}

void Preferences::DeleteAll() {
    auto& p = Instance();
    p.EnsureLoaded();
    if (!p.values.empty()) p.dirty = true;
    p.values.clear();
}

void Preferences::Save() {
    auto& p = Instance();
    if (!p.dirty) return;
    std::string text;
    for (const auto& [key, value] : p.values) {
        text += std::to_string(value);
        text += '\t';
        text += key;
        text += '\n';
    }
    // Written by the disk writer; a failed write marks them unsaved again, and the next Save retries.
    p.dirty = false;
    DiskWriter::Write(FilePath(), std::move(text), std::nullopt, [](const WriteResult& result) {
        auto& now = Instance();
        if (!ReportRetriedWrite(result, now.failure, "preferences")) now.dirty = true;
    });
}

void Preferences::Reload() {
    auto& p = Instance();
    p.loaded = false;
    // Clearing the flag keeps a later Save from writing the emptied map over the file.
    p.dirty = false;
    p.values.clear();
}

} // namespace kami
