// Large textured triangles in the software renderer: SDL's rasteriser wraps an integer product on
// them and reads far outside the texture unless they are handed to it turned or cut.
#include "platform/render/SoftwareTriangles.h"
#include "platform/render/OffscreenRenderer.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

using namespace kami;

namespace {

// The colours of a picture's four quarters, as in tests/fixtures/render/quarters.svg.
constexpr Uint32 kTopLeft = 0xC0392B, kTopRight = 0x27AE60, kBottomLeft = 0x2E4A7D, kBottomRight = 0xF1C40F;
constexpr Uint32 kBackground = 0x808080;

// Reads four bytes per pixel, so the surface must have a 32-bit format. A point off the surface
// gives a value with its top byte set, which no real colour has, so a misplaced probe fails its
// comparison instead of reading out of bounds.
Uint32 RgbAt(SDL_Surface* s, int x, int y) {
    if (x < 0 || y < 0 || x >= s->w || y >= s->h) return 0xFFFFFFFFu;
    // Rows are stepped by pitch, since a surface may pad them beyond width times four.
    const auto* row = static_cast<const Uint8*>(s->pixels) + static_cast<std::ptrdiff_t>(y) * s->pitch;
    Uint32 p = 0;
    std::memcpy(&p, row + static_cast<std::ptrdiff_t>(x) * 4, 4);
    Uint8 r, g, b;
    SDL_GetRGB(p, s->format, &r, &g, &b);
    return (Uint32{r} << 16) | (Uint32{g} << 8) | b;
}

// Colours are compared as text so that a failure prints readable hex. Six digits and the
// terminator fit the buffer; RgbAt's off-surface value is cut to seven digits and still equals no
// colour.
std::string Hex(Uint32 rgb) {
    char text[8];
    std::snprintf(text, sizeof text, "%06X", rgb);
    return text;
}

TEST(SoftwareTriangles, LargeTurnedPicturesInAPortraitWindowShowTheirOwnPixels) {
    constexpr int kWidth = 1080, kHeight = 1920;
    struct Case {
        const char* what;
        Vector2 size;
        float degrees; // counter-clockwise
        float scaleX;
        bool radialFill;
    };
    const Case cases[] = {
        {"a stage picture turned a little", {900, 1080}, -0.02f, 1, false},
        {"the stage picture nearly upside down", {900, 1080}, 179.97f, 1, false},
        {"the stage picture mirrored and turned", {900, 1080}, 0.5f, -1, false},
        {"a picture over the whole screen, turned", {1080, 1920}, 1, 1, false},
        {"a picture over the whole screen in a radial fill", {1080, 1920}, 0, 1, true},
    };
    std::string error;
    auto quarters =
        Sprite::FromFile(std::string(KAMISHIBAI_SOURCE_DIR) + "/tests/fixtures/render/quarters.svg", error);
    ASSERT_TRUE(quarters) << error;
    for (const Case& c : cases) {
        // Each case gets its own engine and renderer, so no raster or pixel of an earlier case can
        // stand in for this one's; only the sprite is shared.
        Engine engine;
        engine.screenSize = {kWidth, kHeight};
        Node* canvas = engine.CreateRoot("Canvas");
        canvas->AddComponent<Canvas>();
        Node* back = canvas->CreateChild("Back");
        back->rect.sizeDelta = {kWidth, kHeight};
        back->AddComponent<Image>()->color = {0.5f, 0.5f, 0.5f, 1};
        Node* picture = canvas->CreateChild("Picture");
        picture->rect.sizeDelta = c.size;
        picture->rect.localEulerAngles = {0, 0, c.degrees};
        picture->rect.localScale = {c.scaleX, 1, 1};
        Image* image = picture->AddComponent<Image>();
        image->sprite = quarters;
        if (c.radialFill) image->type = Image::Type::Filled;
        OffscreenRenderer target(kWidth, kHeight);
        ASSERT_TRUE(target.Ok()) << target.Error();
        target.GetRenderer().DrawFrame(engine);
        // The middle of each quarter, where the picture's own left is on the screen's right when
        // mirrored; and a point beyond the picture's corner.
        const float turn = c.degrees * 3.14159265f / 180;
        // Mirrors, turns about the screen's centre, then flips y because surface rows run
        // downwards. For the mirrored case, size 900 by 1080 at 0.5 degrees, probe(-225, 270)
        // first becomes x = 225, then lands at about (762.6, 688.0) and reads pixel (763, 688):
        // right of the centre, yet expected in the top left colour.
        auto probe = [&](float x, float y) { // from the picture's centre, y up, before the turn
            x *= c.scaleX;
            const float sx = kWidth / 2.0f + x * std::cos(turn) - y * std::sin(turn);
            const float sy = kHeight / 2.0f - (x * std::sin(turn) + y * std::cos(turn));
            return RgbAt(target.Surface(), static_cast<int>(std::lround(sx)),
                         static_cast<int>(std::lround(sy)));
        };
        const float qx = c.size.x / 4, qy = c.size.y / 4;
        EXPECT_EQ(Hex(probe(-qx, qy)), Hex(kTopLeft)) << c.what;
        EXPECT_EQ(Hex(probe(qx, qy)), Hex(kTopRight)) << c.what;
        EXPECT_EQ(Hex(probe(-qx, -qy)), Hex(kBottomLeft)) << c.what;
        EXPECT_EQ(Hex(probe(qx, -qy)), Hex(kBottomRight)) << c.what;
        // 2.2 quarters is 1.1 times the half size: for 900 by 1080 the point is 495 left and 594
        // up, past the corner at 450 and 540. A picture as wide as the screen is skipped, as that
        // point would fall off the surface.
        if (c.size.x < kWidth) EXPECT_EQ(Hex(probe(-2.2f * qx, 2.2f * qy)), Hex(kBackground)) << c.what;
    }
}

// Triangles with no vertex near the texture's origin cannot be turned to fit: they are cut, and
// still draw each point in its texel and nothing outside.
TEST(SoftwareTriangles, TrianglesFarFromTheTexturesOriginAreCutAndDrawTheirTexels) {
    constexpr int kWidth = 1080, kHeight = 1920, kTextureWidth = 900, kTextureHeight = 1080;
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, 32, SDL_PIXELFORMAT_ARGB8888);
    ASSERT_TRUE(surface);
    SDL_Renderer* sdl = SDL_CreateSoftwareRenderer(surface);
    ASSERT_TRUE(sdl) << SDL_GetError();
    SDL_Surface* picture =
        SDL_CreateRGBSurfaceWithFormat(0, kTextureWidth, kTextureHeight, 32, SDL_PIXELFORMAT_ARGB8888);
    ASSERT_TRUE(picture);
    const int hw = kTextureWidth / 2, hh = kTextureHeight / 2;
    // The order is top left, top right, bottom left, bottom right, the same as in colours; the
    // index computed for the expected colour below depends on it.
    const SDL_Rect quarter[4] = {{0, 0, hw, hh}, {hw, 0, hw, hh}, {0, hh, hw, hh}, {hw, hh, hw, hh}};
    const Uint32 colours[4] = {kTopLeft, kTopRight, kBottomLeft, kBottomRight};
    for (int q = 0; q < 4; ++q)
        SDL_FillRect(picture, &quarter[q], 0xFF000000u | colours[q]);
    SDL_Texture* texture = SDL_CreateTextureFromSurface(sdl, picture);
    SDL_FreeSurface(picture);
    ASSERT_TRUE(texture);
    // The texels are opaque and the vertices white, so blending leaves the texture's colours
    // exact.
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);

    struct Case {
        const char* what;
        // Positions are in screen pixels, uv in fractions of the texture from 0 to 1.
        SDL_FPoint at[3], uv[3];
        bool changed; // turned or cut
    };
    const Case cases[] = {
        {"a large triangle of the texture's right and bottom",
         {{1000, 100}, {1000, 1800}, {50, 1800}},
         {{1, 0}, {1, 1}, {0, 1}},
         true},
        {"the same, its vertices in another order",
         {{50, 1800}, {1000, 1800}, {1000, 100}},
         {{0, 1}, {1, 1}, {1, 0}},
         true},
        {"one reaching off the screen",
         {{-300, 1900}, {1070, -400}, {1060, 1910}},
         {{0, 1}, {1, 0}, {1, 1}},
         true},
        {"a small one, drawn as it is",
         {{100, 100}, {300, 120}, {150, 400}},
         {{1, 0}, {1, 1}, {0, 1}},
         false},
    };
    // Kept across the cases, so triangles left in them from one case would be drawn again in the
    // next.
    std::vector<SDL_Vertex> fitted;
    std::vector<int> fittedIndices;
    for (const Case& c : cases) {
        SDL_Vertex v[3];
        for (int i = 0; i < 3; ++i)
            v[i] = {c.at[i], {255, 255, 255, 255}, c.uv[i]};
        const int given[3] = {0, 1, 2};
        const bool changed =
            FitSoftwareTriangles(v, 3, given, 3, kTextureWidth, kTextureHeight, fitted, fittedIndices);
        EXPECT_EQ(changed, c.changed) << c.what;
        SDL_SetRenderDrawColor(sdl, 0x80, 0x80, 0x80, 255);
        SDL_RenderClear(sdl);
        // No indices would draw the vertices themselves as the triangles.
        if (changed && !fittedIndices.empty())
            SDL_RenderGeometry(sdl, texture, fitted.data(), static_cast<int>(fitted.size()),
                               fittedIndices.data(), static_cast<int>(fittedIndices.size()));
        else if (!changed)
            SDL_RenderGeometry(sdl, texture, v, 3, given, 3);
        // SDL may queue draw commands, and RgbAt reads the surface directly, so the queue must be
        // carried out first.
        SDL_RenderFlush(sdl);
        // Points inside, each in the quarter its texture coordinate falls in (away from the
        // quarters' borders, where a texel's rounding decides).
        const float weights[][3] = {{0.34f, 0.33f, 0.33f}, {0.7f, 0.15f, 0.15f}, {0.15f, 0.7f, 0.15f},
                                    {0.15f, 0.15f, 0.7f},  {0.45f, 0.45f, 0.1f}, {0.1f, 0.45f, 0.45f},
                                    {0.45f, 0.1f, 0.45f},  {0.05f, 0.9f, 0.05f}};
        // Each row of weights sums to 1, so the same blend of the vertices gives a point inside
        // and its texture coordinate. With 0.7, 0.15, 0.15 the first case gives (857.5, 610) with
        // u = 0.85 and t = 0.3, hence index 0 + 1, the top right colour.
        for (const auto& w : weights) {
            float x = 0, y = 0, u = 0, t = 0;
            for (int i = 0; i < 3; ++i)
                x += w[i] * c.at[i].x, y += w[i] * c.at[i].y, u += w[i] * c.uv[i].x, t += w[i] * c.uv[i].y;
            // The case reaching off the screen has inner points above it: weights 0.05, 0.9, 0.05
            // give y = -169.5.
            if (x < 0 || y < 0 || x >= kWidth || y >= kHeight) continue;
            if (std::fabs(u - 0.5f) * kTextureWidth < 4 || std::fabs(t - 0.5f) * kTextureHeight < 4) continue;
            const Uint32 expected = colours[(t < 0.5f ? 0 : 2) + (u < 0.5f ? 0 : 1)];
            EXPECT_EQ(Hex(RgbAt(surface, static_cast<int>(x), static_cast<int>(y))), Hex(expected))
                << c.what << " at " << x << "," << y;
        }
        // Points just beyond the middle of each edge show the background.
        for (int i = 0; i < 3; ++i) {
            // The line from the opposite vertex o through the edge's middle leaves the triangle
            // there, whichever way the vertices are ordered. In the first case the edge from
            // (1000, 100) to (1000, 1800) has its middle at (1000, 950); four pixels further from
            // (50, 1800) is pixel (1003, 947).
            const SDL_FPoint a = c.at[i], b = c.at[(i + 1) % 3], o = c.at[(i + 2) % 3];
            const float mx = (a.x + b.x) / 2, my = (a.y + b.y) / 2;
            const float dx = mx - o.x, dy = my - o.y, length = std::hypot(dx, dy);
            const int x = static_cast<int>(std::lround(mx + 4 * dx / length)),
                      y = static_cast<int>(std::lround(my + 4 * dy / length));
            if (x < 0 || y < 0 || x >= kWidth || y >= kHeight) continue;
            EXPECT_EQ(Hex(RgbAt(surface, x, y)), Hex(kBackground))
                << c.what << ", beyond an edge at " << x << "," << y;
        }
    }
    // The texture belongs to the renderer and the renderer draws into the surface without owning
    // it, so they are released in this order.
    SDL_DestroyTexture(texture);
    SDL_DestroyRenderer(sdl);
    SDL_FreeSurface(surface);
}

} // namespace
