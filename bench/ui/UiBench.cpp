// Drawing a full 1080 × 1920 screen of 300 images and 50 text widgets with the software renderer.
#include "platform/engine/Engine.h"
#include "platform/render/OffscreenRenderer.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

using namespace kami;

namespace {

const char* const kLines[] = {
    "Once upon a time, a storyteller came to town.", "背包沒空間。已放入收藏庫。",   "スペースが足りない！",
    "The demon's ad minions pop up like banners.",   "「你好」他說，然後跳了起來。",
};

struct BenchScreen {
    BenchScreen() : offscreen(1080, 1920) {
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        engine.screenSize = {1080, 1920};
        Node* canvas = engine.CreateRoot("Canvas");
        canvas->AddComponent<Canvas>();
        std::string error;
        auto badge = Sprite::FromFile(
            std::filesystem::path(KAMISHIBAI_SOURCE_DIR) / "tests/fixtures/ui/badge.svg", error);
        for (int i = 0; i < 300; ++i) {
            Node* n = canvas->CreateChild("Image");
            n->rect.anchoredPosition = {static_cast<float>((i % 15) * 70 - 490),
                                        static_cast<float>((i / 15) * 90 - 860)};
            n->rect.sizeDelta = {120, 60};
            if (i % 10 == 5) n->rect.localEulerAngles = {0, 0, 8}; // a few tilted cards
            auto* img = n->AddComponent<Image>();
            // Pictures keep their own colours (white, opaque); plain panels are tinted, some
            // translucent.
            if (i % 3 == 0)
                img->sprite = badge;
            else
                img->color = {0.5f + (i % 5) * 0.1f, 0.4f, 0.3f, i % 4 == 0 ? 0.7f : 1.0f};
            if (i % 10 == 0) {
                img->type = Image::Type::Filled;
                img->fillMethod = Image::FillMethod::Radial360;
                img->fillAmount = 0.6f;
            }
            images.push_back(n);
        }
        for (int i = 0; i < 50; ++i) {
            Node* n = canvas->CreateChild("Text");
            n->rect.anchoredPosition = {static_cast<float>((i % 2) * 500 - 250),
                                        static_cast<float>(i * 36 - 900)};
            n->rect.sizeDelta = {480, 120};
            auto* t = n->AddComponent<Text>();
            t->text = kLines[i % 5];
            t->fontSize = 36;
            t->color = {0.17f, 0.13f, 0.09f, 1};
            texts.push_back(t);
        }
    }
    Engine engine;
    OffscreenRenderer offscreen;
    std::vector<Node*> images;
    std::vector<Text*> texts;
};

void Report(benchmark::State& state, const RenderStats& before, const RenderStats& after) {
    double frames = static_cast<double>(state.iterations());
    state.counters["textLayouts/frame"] =
        static_cast<double>(after.textLayouts - before.textLayouts) / frames;
    state.counters["rasters/frame"] =
        static_cast<double>(after.spritesRasterised - before.spritesRasterised) / frames;
    state.counters["drawCalls"] = static_cast<double>(after.drawCalls);
}

// An animated frame as the window draws it: one picture moves, so only the regions it left and
// entered are drawn again; texts are unchanged and their layouts come from the cache.
void BM_AnimatedFrame(benchmark::State& state) {
    BenchScreen s;
    Renderer& r = s.offscreen.GetRenderer();
    for (int i = 0; i < 30; ++i) {
        r.Prepare(s.engine); // warm: rasters settle, glyphs, layouts
        r.DrawChanges();
    }
    RenderStats before = r.Stats();
    float x = 0;
    for (auto _ : state) {
        s.images[7]->rect.anchoredPosition.x = (x = x < 200 ? x + 1 : 0); // back and forth on screen
        r.Prepare(s.engine);
        r.DrawChanges();
    }
    Report(state, before, r.Stats());
    state.counters["inRegions"] =
        static_cast<double>(r.Stats().framesDrawnInRegions - before.framesDrawnInRegions) /
        static_cast<double>(state.iterations());
}
BENCHMARK(BM_AnimatedFrame)->Unit(benchmark::kMillisecond);

// The same frame drawn whole (what a screenshot, a resize or a scene switch costs).
void BM_AnimatedFrameWhole(benchmark::State& state) {
    BenchScreen s;
    Renderer& r = s.offscreen.GetRenderer();
    for (int i = 0; i < 30; ++i)
        r.DrawFrame(s.engine);
    RenderStats before = r.Stats();
    float x = 0;
    for (auto _ : state) {
        s.images[7]->rect.anchoredPosition.x = (x = x < 200 ? x + 1 : 0); // back and forth on screen
        r.DrawFrame(s.engine);
    }
    Report(state, before, r.Stats());
}
BENCHMARK(BM_AnimatedFrameWhole)->Unit(benchmark::kMillisecond);

// A fade: the animated frame under a full-screen translucent veil whose alpha changes every frame.
void BM_FadeFrame(benchmark::State& state) {
    BenchScreen s;
    Node* veil = s.engine.Roots().front()->CreateChild("Veil");
    veil->rect.anchorMin = {0, 0};
    veil->rect.anchorMax = {1, 1};
    veil->rect.sizeDelta = {0, 0};
    auto* img = veil->AddComponent<Image>();
    img->color = {1, 1, 1, 0.5f};
    Renderer& r = s.offscreen.GetRenderer();
    for (int i = 0; i < 30; ++i)
        r.DrawFrame(s.engine);
    int step = 0;
    for (auto _ : state) {
        img->color.a = 0.2f + 0.6f * static_cast<float>(++step % 50) / 50.0f;
        r.DrawFrame(s.engine);
    }
}
BENCHMARK(BM_FadeFrame)->Unit(benchmark::kMillisecond);

// A frame in which nothing changed: the draw list is built and compared, nothing is drawn.
void BM_UnchangedFrame(benchmark::State& state) {
    BenchScreen s;
    Renderer& r = s.offscreen.GetRenderer();
    for (int i = 0; i < 30; ++i)
        r.DrawFrame(s.engine);
    RenderStats before = r.Stats();
    std::int64_t redraws = 0;
    for (auto _ : state)
        redraws += r.Prepare(s.engine);
    Report(state, before, r.Stats());
    state.counters["redraws"] = static_cast<double>(redraws);
}
BENCHMARK(BM_UnchangedFrame)->Unit(benchmark::kMicrosecond);

// The worst case for text: every widget's text changes every frame (fifty typewriters at once).
void BM_EveryTextChanges(benchmark::State& state) {
    BenchScreen s;
    Renderer& r = s.offscreen.GetRenderer();
    for (int i = 0; i < 30; ++i)
        r.DrawFrame(s.engine);
    RenderStats before = r.Stats();
    // Character boundaries of each line, so every frame reveals one more character.
    std::vector<std::vector<std::size_t>> cuts;
    for (const char* l : kLines) {
        std::string line = l;
        std::vector<std::size_t> c;
        for (std::size_t i = 0; i < line.size(); ++i)
            if ((static_cast<unsigned char>(line[i]) & 0xC0) != 0x80) c.push_back(i);
        cuts.push_back(c);
    }
    int step = 0;
    for (auto _ : state) {
        ++step;
        for (std::size_t i = 0; i < s.texts.size(); ++i) {
            std::string line = kLines[i % 5];
            const auto& c = cuts[i % 5];
            std::size_t cut = c[static_cast<std::size_t>(step) % c.size()];
            s.texts[i]->text = line.substr(0, cut) + "<color=#00000000>" + line.substr(cut) + "</color>";
        }
        r.DrawFrame(s.engine);
    }
    Report(state, before, r.Stats());
}
BENCHMARK(BM_EveryTextChanges)->Unit(benchmark::kMillisecond);

} // namespace

namespace {
// The same animated frame without the texts and without the pictures, to see what each costs.
void BM_AnimatedFrameImagesOnly(benchmark::State& state) {
    BenchScreen s;
    for (Text* t : s.texts)
        t->GetNode()->SetActive(false);
    Renderer& r = s.offscreen.GetRenderer();
    for (int i = 0; i < 30; ++i)
        r.DrawFrame(s.engine);
    float x = 0;
    for (auto _ : state) {
        s.images[7]->rect.anchoredPosition.x = (x = x < 200 ? x + 1 : 0); // back and forth on screen
        r.DrawFrame(s.engine);
    }
}
BENCHMARK(BM_AnimatedFrameImagesOnly)->Unit(benchmark::kMillisecond);

void BM_AnimatedFrameTextsOnly(benchmark::State& state) {
    BenchScreen s;
    for (Node* n : s.images)
        n->SetActive(false);
    Renderer& r = s.offscreen.GetRenderer();
    for (int i = 0; i < 30; ++i)
        r.DrawFrame(s.engine);
    float x = 0;
    for (auto _ : state) {
        s.texts[7]->GetNode()->rect.anchoredPosition.x =
            (x = x < 200 ? x + 1 : 0); // back and forth on screen
        r.DrawFrame(s.engine);
    }
}
BENCHMARK(BM_AnimatedFrameTextsOnly)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
