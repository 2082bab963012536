#pragma once

#include "platform/engine/Engine.h"
#include "platform/engine/Object.h"

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace kami {

// Development runs (--dev): watches the content folder and brings what changes into the running
// game at the next frame. A picture or a sound is replaced in place (everything showing or playing
// it takes the new one); a screen, a prefab or an animation controller reloads the current screen.
// What does not load is shown on screen, over the game, with its file, line and reason, and the
// game goes on as it was until the file is mended. Linux only (inotify); elsewhere it watches
// nothing.
class ContentWatcher final : public EngineSystem {
public:
    explicit ContentWatcher(Engine& engine);
    ~ContentWatcher() override;
    ContentWatcher(const ContentWatcher&) = delete;
    ContentWatcher& operator=(const ContentWatcher&) = delete;

    [[nodiscard]] bool Watching() const { return fd >= 0; }
    void BeginFrame() override;

    // The errors on screen now, by file.
    [[nodiscard]] const std::map<std::string, std::string>& Errors() const { return errors; }
    // How many changes were brought in so far (pictures and sounds in place, screen reloads).
    [[nodiscard]] int Reloads() const { return reloads; }

    // The node that shows the errors.
    static constexpr const char* overlayName = "ContentErrors";

private:
    void WatchTree(const std::filesystem::path& dir);
    void Changed(const std::string& relative);
    void ReloadScreen(const std::string& cause);
    void ShowErrors();

    Engine& engine;
    int fd = -1;
    std::map<int, std::filesystem::path> watches; // watch → folder
    std::map<std::string, std::string> errors;
    Ref<Node> overlay;
    int reloads = 0;
};

} // namespace kami
