#pragma once

#include "platform/engine/Engine.h"
#include "platform/render/OffscreenRenderer.h"
#include "platform/ui/Image.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

// A small screen drawn off-screen with the software renderer and read back for pixel probes.
// The root has no canvas, so canvas units are screen pixels.
class Screen {
public:
    explicit Screen(int w = 200, int h = 200) : offscreen(w, h) {
        engine.screenSize = {static_cast<float>(w), static_cast<float>(h)};
        root = engine.CreateRoot("Root");
    }

    kami::Node* AddImage(kami::Node* parent, const std::string& name, kami::Color color) {
        kami::Node* n = parent->CreateChild(name);
        n->AddComponent<kami::Image>()->color = color;
        return n;
    }

    // Draws the world and reads it back.
    void Render() {
        std::string error;
        ASSERT_TRUE(offscreen.Ok()) << offscreen.Error();
        ASSERT_TRUE(offscreen.GetRenderer().ReadPixels(engine, pixels, width, height, error)) << error;
    }

    struct Rgba {
        int r, g, b, a;
        bool operator==(const Rgba&) const = default;
    };
    // Screen coordinates: origin bottom-left, as the game sees them.
    [[nodiscard]] Rgba At(int x, int y) const {
        std::size_t i = (static_cast<std::size_t>(height - 1 - y) * width + x) * 4;
        return {pixels[i], pixels[i + 1], pixels[i + 2], pixels[i + 3]};
    }
    [[nodiscard]] bool Lit(int x, int y) const {
        Rgba p = At(x, y);
        return p.r + p.g + p.b > 60;
    }
    // Pixels brighter than the black background inside [x0,x1)×[y0,y1).
    [[nodiscard]] int CountLit(int x0, int y0, int x1, int y1) const {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                n += Lit(x, y);
        return n;
    }

    kami::Engine engine;
    kami::OffscreenRenderer offscreen;
    kami::Node* root = nullptr;
    std::vector<std::uint8_t> pixels;
    int width = 0, height = 0;
};
