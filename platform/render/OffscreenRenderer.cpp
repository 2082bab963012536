/*
 * Draws the engine's world into memory through SDL's software renderer, so pictures can be taken
 * without a window. Each factory returns a function that makes its renderer at the first call,
 * through SizedFor, and keeps it for later ones. Both functions hold the engine by reference, so
 * it must outlive them.
 */
#include "platform/render/OffscreenRenderer.h"

#include <SDL.h>

#include <cmath>

namespace kami {

OffscreenRenderer::OffscreenRenderer(int w, int h) : width(w), height(h) {
    surface = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (surface) sdl = SDL_CreateSoftwareRenderer(surface);
    // Catches both failures: without a surface `sdl` is still null. `renderer` then stays null,
    // which Ok() reports.
    if (!sdl) {
        error = std::string("no software renderer: ") + SDL_GetError();
        return;
    }
    renderer = std::make_unique<Renderer>(sdl);
}

OffscreenRenderer::~OffscreenRenderer() {
    // Renderer destroys its textures through `sdl`, which draws into `surface`, hence this order.
    renderer.reset();
    if (sdl) SDL_DestroyRenderer(sdl);
    if (surface) SDL_FreeSurface(surface);
}

namespace {

// An off-screen renderer at the engine's screen size, made on first use and again when the
// screen size changes. Null with `error` when none can be made.
OffscreenRenderer* SizedFor(Engine& engine, std::unique_ptr<OffscreenRenderer>& r, std::string& error) {
    int w = static_cast<int>(std::lround(engine.screenSize.x));
    int h = static_cast<int>(std::lround(engine.screenSize.y));
    // A failed renderer is kept too, so calls at the same size repeat its error without another
    // try.
    if (!r || r->Width() != w || r->Height() != h) r = std::make_unique<OffscreenRenderer>(w, h);
    if (!r->Ok()) {
        error = r->Error();
        return nullptr;
    }
    return r.get();
}

} // namespace

std::function<bool(const std::string&, std::string&)> MakeOffscreenScreenshots(Engine& engine) {
    // std::function needs a copyable callable, so copies share one holder.
    auto holder = std::make_shared<std::unique_ptr<OffscreenRenderer>>();
    return [holder, &engine](const std::string& file, std::string& error) {
        OffscreenRenderer* r = SizedFor(engine, *holder, error);
        return r && r->GetRenderer().SaveScreenshot(engine, file, error);
    };
}

std::function<bool(std::vector<std::uint8_t>&, int&, int&, std::string&)>
MakeOffscreenPixels(Engine& engine) {
    auto holder = std::make_shared<std::unique_ptr<OffscreenRenderer>>();
    return [holder, &engine](std::vector<std::uint8_t>& rgba, int& width, int& height, std::string& error) {
        OffscreenRenderer* r = SizedFor(engine, *holder, error);
        return r && r->GetRenderer().ReadPixels(engine, rgba, width, height, error);
    };
}

} // namespace kami
