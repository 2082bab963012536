/*
 * Takes pictures of the world with the developer panels over it, drawn in memory and written as
 * PNG. The renderer and the gui built on it are kept between calls and replaced together when the
 * rounded screen size changes.
 */
#include "platform/render/PanelScreenshots.h"

#include "platform/render/DevGui.h"
#include "platform/render/OffscreenRenderer.h"

#include <SDL.h>

#include <cmath>
#include <memory>
#include <vector>

namespace kami {

std::function<bool(const std::string&, std::string&)> MakePanelScreenshots(Engine& engine) {
    // Members are destroyed in reverse order, so `gui` goes before the renderer it was made with.
    struct Held {
        std::unique_ptr<OffscreenRenderer> renderer;
        std::unique_ptr<DevGui> gui;
    };
    auto held = std::make_shared<Held>();
    return [held, &engine](const std::string& file, std::string& error) {
        const int w = static_cast<int>(std::lround(engine.screenSize.x));
        const int h = static_cast<int>(std::lround(engine.screenSize.y));
        if (!held->renderer || held->renderer->Width() != w || held->renderer->Height() != h) {
            held->gui.reset();
            held->renderer = std::make_unique<OffscreenRenderer>(w, h);
            if (!held->renderer->Ok()) {
                error = held->renderer->Error();
                // Dropping the failed renderer makes the next call try again; a kept renderer thus
                // has its gui.
                held->renderer.reset();
                return false;
            }
            held->gui = std::make_unique<DevGui>(held->renderer->GetRenderer(), nullptr);
        }
        Renderer& r = held->renderer->GetRenderer();
        // The panels size themselves to what they hold over their first frames.
        for (int i = 0; i < 3; ++i) {
            // Clears the target first, wiping the previous round's panels.
            r.DrawFrame(engine);
            held->gui->Frame(w, h, 1.0f / 60);
        }
        std::vector<std::uint8_t> rgba(static_cast<std::size_t>(w) * h * 4);
        // Reads the target directly, since Renderer::ReadPixels would draw the world afresh
        // without panels.
        if (SDL_RenderReadPixels(r.Sdl(), nullptr, SDL_PIXELFORMAT_RGBA32, rgba.data(), w * 4) != 0) {
            error = std::string("cannot read the screen back: ") + SDL_GetError();
            return false;
        }
        return WritePng(file, rgba.data(), w, h, error);
    };
}

} // namespace kami
