#pragma once

#include "platform/engine/Owned.h"
#include "platform/engine/TypeRegistry.h"

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace kami {

// Shared assets by kind ("sprite", "clip", "font", "controller", "prefab", ...) and by path
// relative to the content root. Each is loaded once and shared; a loader is registered per kind
// by the subsystem that owns that kind of asset.
class Assets final {
public:
    // Reads the file and returns the asset, or null with `error` saying what is wrong.
    using Loader =
        std::function<std::shared_ptr<Asset>(const std::filesystem::path& file, std::string& error)>;

    static void RegisterLoader(std::string kind, Loader loader);
    [[nodiscard]] static bool HasLoader(std::string_view kind);
    // Cached: the same kind and path give the same object. The asset's `path` is `relativePath`.
    [[nodiscard]] static std::shared_ptr<Asset> Load(std::string_view kind, const std::string& relativePath,
                                                     std::string& error);
    template <class T>
    [[nodiscard]] static std::shared_ptr<T> Load(const std::string& relativePath, std::string& error) {
        return std::static_pointer_cast<T>(Load(T::AssetKind, relativePath, error));
    }

    static void SetContentRoot(const std::filesystem::path& root);
    [[nodiscard]] static const std::filesystem::path& ContentRoot();
    // The content shipped with the game: the installed content of the running program when there is
    // one, else the source tree's content/.
    [[nodiscard]] static std::filesystem::path DefaultContentRoot();
    // Where an installed program finds its content: <prefix>/share/kamishibai/content for
    // <prefix>/bin/<program>.
    [[nodiscard]] static std::filesystem::path InstalledContentRoot(const std::filesystem::path& executable);
    static void ClearCache();
    // The file `relativePath` changed: every loaded asset of it is read again. Those that can take
    // the new content in place do (`inPlace`); the others leave the cache (`dropped`), to be read
    // anew by whoever loads them next. A file that no longer loads keeps its assets as they were
    // and says why in `error`.
    struct Refreshed {
        int inPlace = 0, dropped = 0;
        std::string error;
    };
    [[nodiscard]] static Refreshed Refresh(const std::string& relativePath);

    // What the facade uses: the loaders, the content root and the loaded assets.
    struct State {
        std::map<std::string, Loader, std::less<>> loaders;
        std::map<std::string, std::shared_ptr<Asset>, std::less<>> cache;
        std::filesystem::path root;
    };
    // The assets of one running game (the app owns one; a test may make a fresh one).
    using Owner = Owned<State>::Owner;
    // For a new owner: the loaders and the content root in use now, nothing loaded yet.
    [[nodiscard]] static State Configuration();
};

} // namespace kami
