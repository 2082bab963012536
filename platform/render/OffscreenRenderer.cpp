/*
 * Renders the engine's world into a memory surface with SDL's software renderer, and supplies a
 * screenshot function that keeps one such renderer between calls.
 */
#include "platform/render/OffscreenRenderer.h"

#include <SDL.h>

#include <cmath>

namespace kami {

OffscreenRenderer::OffscreenRenderer(int w, int h) : width(w), height(h) {
    surface = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (surface) sdl = SDL_CreateSoftwareRenderer(surface);
    // A failed surface leaves sdl null as well, so this test covers both failures.
    if (!sdl) {
        error = std::string("no software renderer: ") + SDL_GetError();
        return;
    }
    renderer = std::make_unique<Renderer>(sdl);
}

OffscreenRenderer::~OffscreenRenderer() {
    // Textures go first, then the SDL renderer that owns them, then the surface it draws into.
    renderer.reset();
    if (sdl) SDL_DestroyRenderer(sdl);
    if (surface) SDL_FreeSurface(surface);
}

std::function<bool(const std::string&, std::string&)> MakeOffscreenScreenshots(Engine& engine) {
    auto holder = std::make_shared<std::unique_ptr<OffscreenRenderer>>();
    // Copies of the function share one renderer through the holder; the engine is held by
    // reference and must outlive them.
    return [holder, &engine](const std::string& file, std::string& error) {
        int w = static_cast<int>(std::lround(engine.screenSize.x));
        int h = static_cast<int>(std::lround(engine.screenSize.y));
        auto& r = *holder;
        if (!r || r->Width() != w || r->Height() != h) r = std::make_unique<OffscreenRenderer>(w, h);
        if (!r->Ok()) {
            error = r->Error();
            return false;
        }
        return r->GetRenderer().SaveScreenshot(engine, file, error);
    };
}

} // namespace kami
