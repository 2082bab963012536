#pragma once

#include "platform/engine/Engine.h"
#include "platform/engine/Math.h"
#include "platform/ui/Sprite.h"

#include <SDL_rect.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct SDL_Renderer;
struct SDL_Texture;

namespace kami {

struct RenderStats {
    std::int64_t framesBuilt = 0;
    std::int64_t framesDrawn = 0;
    std::int64_t textLayouts = 0; // texts laid out anew (a changed text, size or font)
    std::int64_t glyphsRasterised = 0;
    std::int64_t spritesRasterised = 0;    // SVG rasterisations and PNG decodes
    std::int64_t drawCalls = 0;            // of the last drawn frame
    std::int64_t framesDrawnInRegions = 0; // drawn only where they changed (the rest drawn whole)
    std::int64_t cachedTextureBytes = 0;   // picture rasters, colour tiles and glyph pages kept
    int picturesMissing = 0; // in the last built frame: pictures not drawn, their first raster on its way
};

// Draws the engine's world with an SDL renderer: every active graphic in tree order (a later
// sibling over an earlier one), as copies and fills of whole-pixel rectangles where the graphic is
// upright, as textured triangles whose vertex colours carry tint and alpha where it is not. Each
// graphic's share of a frame is remembered, so a frame redraws only where something changed.
// Pictures are rasterised at the size they are drawn (SVG again when that size changes a lot),
// text layouts and glyphs are cached, so a frame that changes nothing costs little, and one
// whose draw list equals the last one need not be drawn at all.
class Renderer final {
public:
    explicit Renderer(SDL_Renderer* renderer); // not owned; must outlive this
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Builds this frame's draw list; true when it differs from the list drawn last. Rasterising
    // in the background, a picture shown for the first time may not be ready yet: the list
    // leaves it out (`Stats().picturesMissing`) until a Prepare finds it ready.
    bool Prepare(const Engine& engine);
    // For a renderer that draws every frame (the window's): what the last frame drew is still on
    // screen, so it is not dropped from the rasters' budget while a frame is built, and the
    // budget is kept once the frame is. Off, as for a renderer drawing now and then
    // (screenshots), the budget is kept whenever a picture is rasterised.
    void SetDrawsEveryFrame(bool on);
    // For the window's renderer: pictures are rasterised on a thread of their own, not in the
    // frame. A picture drawn at a new size is drawn from the raster it has, scaled, until the
    // new one is ready; one drawn for the first time is left out until its first is (see
    // Prepare), which the caller may hold its frame back for. Screenshots, read pixels and panels still get
    // every picture at once, rasterised as a renderer without the thread would, so they show the same pixels.
    // Off by default.
    void SetRasterInBackground(bool on);
    // Waits until the pictures asked of the thread are rasterised, at most `seconds`; true when
    // they are (they are taken in by the next Prepare).
    bool WaitForRasters(double seconds);
    // Clears the current target and draws the prepared list (Prepare first).
    void Draw();
    // Draws the prepared list into a target that still shows what the last call drew: only the
    // regions where the picture changed are cleared and drawn again, clipped, with the same
    // pixels a full draw gives there. Everything is drawn when `full`, after Invalidate, or when
    // the changes cover most of the screen. Returns the regions drawn (in the target's pixels from
    // the viewport's origin; the whole screen for a full draw; none when nothing changed). The
    // target must not be drawn into by anything else between two calls.
    const std::vector<SDL_Rect>& DrawChanges(bool full = false);
    // Prepare + Draw.
    void DrawFrame(const Engine& engine);
    // Forget the last drawn list, so the next Prepare reports a change (window exposed or resized).
    void Invalidate() {
        lastHash = 0;
        fullNext = true;
    }

    // Renders the world at full screen size into a texture and reads it back as RGBA rows,
    // top row first. False with `error` when the renderer cannot do it.
    bool ReadPixels(const Engine& engine, std::vector<std::uint8_t>& rgba, int& width, int& height,
                    std::string& error);
    bool SaveScreenshot(const Engine& engine, const std::string& file, std::string& error);
    // The same for the list prepared last, as it is, without building it anew: what the last
    // DrawChanges put on its target, drawn whole.
    bool ReadPreparedPixels(std::vector<std::uint8_t>& rgba, int& width, int& height, std::string& error);

    // The texture of a picture rasterised for about `pixelSize` (for immediate-mode panels).
    SDL_Texture* SpriteTexture(const Sprite& sprite, Vector2 pixelSize);

    [[nodiscard]] const RenderStats& Stats() const { return stats; }
    [[nodiscard]] SDL_Renderer* Sdl() const { return renderer; }
    Color clearColor{0, 0, 0, 1};

private:
    bool ReadBack(const Engine* engine, std::vector<std::uint8_t>& rgba, int& width, int& height,
                  std::string& error);
    struct Impl;
    SDL_Renderer* renderer;
    std::unique_ptr<Impl> impl;
    RenderStats stats;
    std::uint64_t lastHash = 0;
    std::uint64_t preparedHash = 0;
    bool fullNext = true;
    Color shownClear{};
    int shownW = 0, shownH = 0;
    std::vector<SDL_Rect> regions;
};

// Writes RGBA rows (top first) as a PNG file.
bool WritePng(const std::string& file, const std::uint8_t* rgba, int width, int height, std::string& error);

} // namespace kami
