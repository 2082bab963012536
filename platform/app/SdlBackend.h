#pragma once

#include "platform/app/Backend.h"
#include "platform/app/CommandLine.h"
#include "platform/app/WindowPlacement.h"
#include "platform/engine/Math.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <SDL_rect.h>

struct SDL_Window;
struct SDL_Renderer;

namespace kami {

class Renderer;
class DevGui;
class EventWait;
class SdlInput;

// The desktop (and later Android) window: SDL2, portrait, resizable. The game's area keeps at
// most the reference aspect: a window wider than 9:16 shows bars at the sides, a taller one
// gives the game its full height (the tall-screen layout). Engine::screenSize is that area in
// drawable pixels. Presents only frames whose picture changed, paced by vsync or a 60 Hz cap,
// sleeping between frames.
class SdlBackend final : public Backend {
public:
    explicit SdlBackend(const AppOptions& options);
    ~SdlBackend() override;

    bool Open(Engine& engine) override;
    bool PumpEvents(Engine& engine) override;
    void Present(Engine& engine) override;
    double WaitForNextFrame() override;
    void Close() override;

    bool Screenshot(const std::string& file, std::string& error);
    bool GetWindowState(WindowState& state) const override;
    bool ResizeWindow(int width, int height) override;
    bool SaveWindowPicture(const std::string& file, std::string& error) override;
    [[nodiscard]] Renderer* GetRenderer() const { return renderer.get(); }
    [[nodiscard]] SDL_Window* Window() const { return window; }
    // The game's area in the window's pixels (bars may flank it).
    [[nodiscard]] SDL_Rect GameArea() const { return {areaX, areaY, areaW, areaH}; }
    // Frames actually presented (the rest were unchanged).
    [[nodiscard]] std::int64_t PresentedFrames() const override { return presented; }
    [[nodiscard]] double FirstPresentAt() const override { return firstPresentAt; }
    [[nodiscard]] bool Fullscreen() const { return fullscreen; }

    static constexpr int defaultWidth = 540, defaultHeight = 960;

private:
    void UpdateGameArea(Engine& engine);
    Vector2 ToScreen(float windowX, float windowY) const;
    [[nodiscard]] static bool OnADisplay(int x, int y, int w, int h);
    void SetFullscreen(bool on);
    void RememberPlacement();
    void ShowCursorAgain();
    void HideIdleCursor();

    AppOptions options;
    Engine* engine = nullptr;
    SDL_Window* window = nullptr;
    SDL_Renderer* sdl = nullptr;
    std::unique_ptr<Renderer> renderer;
    std::unique_ptr<DevGui> devGui;
    std::unique_ptr<EventWait> eventWait;
    std::unique_ptr<SdlInput> desktopInput;
    WindowPlacement placement;
    bool fullscreen = false;
    bool cursorHidden = false;
    std::uint64_t lastPointerMotion = 0;
    std::uint64_t settleUntil = 0;
    bool vsync = false;
    bool software = false;
    std::vector<SDL_Rect> windowRects;
    bool sdlStarted = false;
    // Game area inside the drawable, pixels, top-left origin.
    int areaX = 0, areaY = 0, areaW = 0, areaH = 0;
    float pixelsPerPoint = 1;
    bool dirty = true;
    bool presentedLast = false; // the last Present showed a new picture (vsync then paces the wait)
    int quietFrames = 0;        // frames in a row with nothing new drawn, no event, no picture awaited
    int fingersDown = 0;
    int fingersPressedThisPump = 0;
    std::int64_t primaryFinger = -1;
    std::uint64_t lastTick = 0;
    std::uint64_t frameStart = 0;
    std::int64_t presented = 0;
    std::int64_t shownScreen = 0; // the screen switch the window shows a frame of
    std::uint64_t heldSince = 0;  // when the first frame of a new screen was first held back
    double firstPresentAt = -1;
};

// Makes the window backend for the options (the headless one when they ask for it).
[[nodiscard]] std::unique_ptr<Backend> MakeBackend(const AppOptions& options);

} // namespace kami
