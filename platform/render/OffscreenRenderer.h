#pragma once

#include "platform/render/Renderer.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct SDL_Surface;

namespace kami {

// The renderer with no window at all: SDL's software renderer drawing into a memory surface.
// Headless runs and tests take screenshots with it.
class OffscreenRenderer final {
public:
    OffscreenRenderer(int width, int height);
    ~OffscreenRenderer();
    OffscreenRenderer(const OffscreenRenderer&) = delete;
    OffscreenRenderer& operator=(const OffscreenRenderer&) = delete;

    [[nodiscard]] bool Ok() const { return renderer != nullptr; }
    [[nodiscard]] const std::string& Error() const { return error; }
    [[nodiscard]] Renderer& GetRenderer() { return *renderer; }
    [[nodiscard]] int Width() const { return width; }
    [[nodiscard]] int Height() const { return height; }
    // The memory the renderer draws into (ARGB8888, `Width()` × `Height()`).
    [[nodiscard]] SDL_Surface* Surface() const { return surface; }

private:
    int width, height;
    SDL_Surface* surface = nullptr;
    SDL_Renderer* sdl = nullptr;
    std::unique_ptr<Renderer> renderer;
    std::string error;
};

// A screenshot function for a run without a window: renders the engine's world at its screen
// size off-screen when called.
[[nodiscard]] std::function<bool(const std::string& file, std::string& error)>
MakeOffscreenScreenshots(Engine& engine);
// The same for the pixels themselves: RGBA rows, top row first.
[[nodiscard]] std::function<bool(std::vector<std::uint8_t>& rgba, int& width, int& height,
                                 std::string& error)>
MakeOffscreenPixels(Engine& engine);

} // namespace kami
