/*
 * Looks up assets in a cache and reads them through loaders registered by kind. The state is
 * whatever Owned<State> holds as current, so loaders, cache and root change together with the
 * owner. Cache entries are keyed "kind:path", which lets Refresh find a changed file under several
 * kinds by its suffix. The content root is settled on first use; the keys do not mention it, so
 * setting another root has to empty the cache.
 */
#include "platform/content/Assets.h"

#include <map>
#include <unistd.h>

namespace kami {
namespace fs = std::filesystem;
namespace {

Assets::State& TheState() {
    return Owned<Assets::State>::Current();
}

} // namespace

Assets::State Assets::Configuration() {
    const State& now = TheState();
    State copy;
    copy.loaders = now.loaders;
    // Still empty if ContentRoot has not been asked for yet; the new state then finds the default
    // itself.
    copy.root = now.root;
    return copy;
}

void Assets::RegisterLoader(std::string kind, Loader loader) {
    TheState().loaders[std::move(kind)] = std::move(loader);
}

bool Assets::HasLoader(std::string_view kind) {
    return TheState().loaders.count(kind) != 0;
}

std::shared_ptr<Asset> Assets::Load(std::string_view kind, const std::string& relativePath,
                                    std::string& error) {
    State& s = TheState();
    std::string key = std::string(kind) + ":" + relativePath;
    // Only successful loads are cached, so a path that failed is tried afresh next time.
    if (auto it = s.cache.find(key); it != s.cache.end()) return it->second;
    auto loader = s.loaders.find(kind);
    if (loader == s.loaders.end()) {
        error = "no loader for assets of kind \"" + std::string(kind) + "\"";
        return nullptr;
    }
    // Content paths stay inside the content root.
    fs::path rel(relativePath);
    // Searches the text for ".." wherever it stands, so a name such as a..b.png is refused too.
    if (rel.is_absolute() || relativePath.find("..") != std::string::npos || relativePath.empty()) {
        error = "asset path \"" + relativePath + "\" must be relative to the content folder";
        return nullptr;
    }
    fs::path file = ContentRoot() / rel;
    std::error_code ec;
    if (!fs::exists(file, ec)) {
        error = "missing " + std::string(kind) + " \"" + relativePath + "\" (no file " + file.string() + ")";
        return nullptr;
    }
    if (!fs::is_regular_file(file, ec)) {
        error = std::string(kind) + " \"" + relativePath + "\" is not a file (" + file.string() + ")";
        return nullptr;
    }
    // A loader may call Load again, as the prefab loader does for nested assets; `loader` stays
    // valid because std::map insertions move no entries.
    std::shared_ptr<Asset> asset = loader->second(file, error);
    if (!asset) {
        if (error.empty()) error = "cannot read " + std::string(kind) + " \"" + relativePath + "\"";
        return nullptr;
    }
    asset->path = relativePath;
    s.cache.emplace(std::move(key), asset);
    return asset;
}

Assets::Refreshed Assets::Refresh(const std::string& relativePath) {
    Refreshed result;
    State& s = TheState();
    const std::string suffix = ":" + relativePath;
    for (auto it = s.cache.begin(); it != s.cache.end();) {
        const std::string& key = it->first;
        // The kind must not be empty, and the colon makes the whole path count: ":a.png" matches
        // "sprite:a.png" but not "sprite:ui/a.png".
        if (key.size() <= suffix.size() ||
            key.compare(key.size() - suffix.size(), suffix.size(), suffix) != 0) {
            ++it;
            continue;
        }
        const std::string kind = key.substr(0, key.size() - suffix.size());
        auto loader = s.loaders.find(kind);
        std::string error;
        std::shared_ptr<Asset> fresh =
            loader == s.loaders.end() ? nullptr : loader->second(ContentRoot() / relativePath, error);
        if (!fresh) {
            result.error = error.empty() ? "cannot read " + kind + " \"" + relativePath + "\"" : error;
            ++it;
            continue;
        }
        if (it->second->TakeFrom(*fresh)) {
            ++result.inPlace;
            ++it;
        } else {
            ++result.dropped;
            // Whoever holds the old object keeps it alive; the next Load makes a new one.
            it = s.cache.erase(it);
        }
    }
    return result;
}

void Assets::SetContentRoot(const fs::path& root) {
    TheState().root = root;
    ClearCache();
}

fs::path Assets::DefaultContentRoot() {
    // Installed, the content is <prefix>/share/kamishibai/content beside <prefix>/bin/kamishibai;
    // otherwise the source tree the program was built from. Never the current directory.
    char buf[4096];
    // readlink adds no terminator, so one byte is kept back for it.
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n > 0) {
        buf[n] = 0;
        fs::path installed = InstalledContentRoot(buf);
        std::error_code ec;
        if (fs::is_directory(installed, ec)) return installed;
    }
    return fs::path(KAMISHIBAI_SOURCE_DIR) / "content";
}

fs::path Assets::InstalledContentRoot(const fs::path& executable) {
    return executable.parent_path().parent_path() / "share" / "kamishibai" / "content";
}

const fs::path& Assets::ContentRoot() {
    State& s = TheState();
    if (s.root.empty()) s.root = DefaultContentRoot();
    return s.root;
}

void Assets::ClearCache() {
    TheState().cache.clear();
}

} // namespace kami
