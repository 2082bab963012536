#pragma once

#include <cstdint>
#include <string>

namespace kami {

class Engine;

// Where frames come from and go to: a window with its events and clock, or nothing at all.
class Backend {
public:
    virtual ~Backend() = default;
    [[nodiscard]] virtual bool Open(Engine& engine) = 0;
    // Handles pending OS events; returns false when the user closed the game.
    virtual bool PumpEvents(Engine& engine) = 0;
    // Shows the picture of the world as the last frame left it (its destroys and screen change
    // done), if it changed since the picture shown before. Nothing to show without a window.
    virtual void Present(Engine&) {}
    // Blocks until the next frame is due and returns its real duration in seconds.
    virtual double WaitForNextFrame() = 0;
    virtual void Close() {}
    // Frames put on screen so far, and when the first one was (seconds after the process
    // started, negative before it); a backend without a screen presents none.
    [[nodiscard]] virtual std::int64_t PresentedFrames() const { return 0; }
    [[nodiscard]] virtual double FirstPresentAt() const { return -1; }

    // The window as the desktop sees it, for scripted runs; a backend without one has none.
    struct WindowState {
        int x = 0, y = 0, width = 0, height = 0;
        bool fullscreen = false;
    };
    [[nodiscard]] virtual bool GetWindowState(WindowState&) const { return false; }
    // Resizes the window as a player dragging its corner would (false: there is no window).
    virtual bool ResizeWindow(int, int) { return false; }
    // Writes a PNG of the window's own pixels, bars beside the picture included.
    virtual bool SaveWindowPicture(const std::string&, std::string& error) {
        error = "there is no window";
        return false;
    }
};

// No window, no sound device, a fixed frame time: every run is the same.
class HeadlessBackend final : public Backend {
public:
    explicit HeadlessBackend(double frameTime) : frameTime(frameTime) {}
    bool Open(Engine&) override { return true; }
    bool PumpEvents(Engine&) override { return true; }
    double WaitForNextFrame() override { return frameTime; }

private:
    double frameTime;
};

} // namespace kami
