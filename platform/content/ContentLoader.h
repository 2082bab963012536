#pragma once

#include "platform/engine/Engine.h"

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kami {

struct ContentError {
    std::string file; // relative to the content root when inside it
    int line = 0;
    std::string message;
    [[nodiscard]] std::string ToString() const;
};

// Reads screens (content/screens/NAME.yaml) and prefabs (content/prefabs/...) into detached node
// trees. Every problem is collected with its file and line; a file with any error yields nothing.
class ContentLoader final {
public:
    [[nodiscard]] static std::vector<std::unique_ptr<Node>> LoadScreen(std::string_view name,
                                                                       std::vector<ContentError>& errors);
    [[nodiscard]] static std::vector<std::unique_ptr<Node>> LoadScreenFile(const std::filesystem::path& file,
                                                                           std::vector<ContentError>& errors);
    [[nodiscard]] static std::unique_ptr<Node> LoadPrefabFile(const std::filesystem::path& file,
                                                              std::vector<ContentError>& errors);
    // Loads every screen and prefab under the content root; returns every error.
    [[nodiscard]] static std::vector<ContentError> CheckAll();
    // A screen builder for the engine that reads screens from the content root.
    [[nodiscard]] static ScreenBuilder MakeScreenBuilder();
    // Registers the "prefab" asset kind. Safe to call more than once.
    static void RegisterAssetKinds();
};

} // namespace kami
