/*
 * Draws small node trees off screen and checks the pixels that come out. A typical test puts nodes
 * under the root of a Screen, sets their rect and component fields, calls Render and then reads
 * single pixels with At or Lit, or counts them with CountLit. Coordinates start at the bottom left
 * with y pointing up, and the default screen is 200 × 200, so a centred node sits around (100,
 * 100). Renderer counters show what was cached, and a stale frame is a risk here: pixels describe
 * the last Render, so a change to a node needs another one before it is checked.
 */
#include "tests/ui/UiTestSupport.h"

#include "platform/app/App.h"
#include "platform/app/Scenario.h"
#include "platform/render/DevGui.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Text.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

using namespace kami;

namespace {

// Full red at full alpha, so a covered pixel can be compared exactly with 255, 0, 0, 255 instead
// of within a tolerance.
const Color kRed{1, 0, 0, 1};

// A screen pixel, y counted upwards from the bottom, and whether the shape under test must cover
// it.
struct Probe {
    int x, y;
    bool inside;
};

// One row of the placement table: build fills a fresh screen, and the probes are then read from
// the frame rendered from it.
struct PlacementCase {
    const char* name;
    std::function<Node*(Screen&)> build; // returns the red image's node
    std::vector<Probe> probes;
};

// Probes 2 px inside each corner and 2 px outside the middle of each edge of [x0,x1]×[y0,y1].
std::vector<Probe> Box(int x0, int y0, int x1, int y1) {
    // The 2 px margins let an edge land a pixel off without failing. Box(80, 90, 120, 110) has its
    // middle at (100, 100), so it expects (82, 92) to be covered and (78, 100) not to be. A box
    // needs to be more than 4 px on each side for the inner probes to stay inside it.
    int mx = (x0 + x1) / 2, my = (y0 + y1) / 2;
    return {{x0 + 2, y0 + 2, true}, {x1 - 2, y0 + 2, true}, {x0 + 2, y1 - 2, true}, {x1 - 2, y1 - 2, true},
            {x0 - 2, my, false},    {x1 + 2, my, false},    {mx, y0 - 2, false},    {mx, y1 + 2, false}};
}

// The size is a delta on top of the span between the anchors: with equal anchors it is the size
// itself, with spread anchors a negative value leaves a margin. The position moves the pivot away
// from its anchor point.
Node* Red(Screen& s, Vector2 anchorMin, Vector2 anchorMax, Vector2 pivot, Vector2 pos, Vector2 size) {
    Node* n = s.AddImage(s.root, "Red", kRed);
    n->rect.anchorMin = anchorMin;
    n->rect.anchorMax = anchorMax;
    n->rect.pivot = pivot;
    n->rect.anchoredPosition = pos;
    n->rect.sizeDelta = size;
    return n;
}

// Each expected box can be worked out by hand from a 200 × 200 root: find the anchor span, add the
// size delta, place the pivot, then scale and turn about that pivot.
TEST(Render, ImageLandsWhereItsRectTransformPutsIt) {
    const std::vector<PlacementCase> cases = {
        {"centred",
         [](Screen& s) {
             return Red(s, {.5f, .5f}, {.5f, .5f}, {.5f, .5f}, {0, 0}, {40, 20});
         },
         Box(80, 90, 120, 110)},
        {"bottom-left anchor and pivot, offset",
         [](Screen& s) {
             return Red(s, {0, 0}, {0, 0}, {0, 0}, {10, 20}, {30, 30});
         },
         Box(10, 20, 40, 50)},
        {"top-right anchor and pivot, inset",
         [](Screen& s) {
             // The pivot is the image's own top-right corner and lands at (195, 195), so 20 × 10
             // reaches back to (175, 185).
             return Red(s, {1, 1}, {1, 1}, {1, 1}, {-5, -5}, {20, 10});
         },
         Box(175, 185, 195, 195)},
        {"stretched over the lower half with margins",
         [](Screen& s) {
             // The anchors span 200 × 100. Taking 20 off each dimension leaves 180 × 80, centred
             // on (100, 50), which is a margin of 10 on all sides.
             return Red(s, {0, 0}, {1, .5f}, {.5f, .5f}, {0, 0}, {-20, -20});
         },
         Box(10, 10, 190, 90)},
        {"non-uniform scale about the centre",
         [](Screen& s) {
             Node* n = Red(s, {.5f, .5f}, {.5f, .5f}, {.5f, .5f}, {0, 0}, {40, 40});
             // 40 wide doubles to 80 and 40 high halves to 20, both about (100, 100), giving 60 to
             // 140 across and 90 to 110 up.
             n->rect.localScale = {2, 0.5f, 1};
             return n;
         },
         Box(60, 90, 140, 110)},
        {"scale about a corner pivot",
         [](Screen& s) {
             Node* n = Red(s, {.5f, .5f}, {.5f, .5f}, {0, 0}, {0, 0}, {20, 20});
             // The bottom-left corner is the pivot and stays at (100, 100); the image grows up and
             // to the right only, from 20 to 40.
             n->rect.localScale = {2, 2, 1};
             return n;
         },
         Box(100, 100, 140, 140)},
        {"quarter turn",
         [](Screen& s) {
             Node* n = Red(s, {.5f, .5f}, {.5f, .5f}, {.5f, .5f}, {0, 0}, {60, 20});
             // Width and height trade places about the centre: 60 × 20 covers 20 × 60.
             n->rect.localEulerAngles = {0, 0, 90};
             return n;
         },
         Box(90, 70, 110, 130)},
        {"quarter turn about the left edge",
         [](Screen& s) {
             Node* n = Red(s, {.5f, .5f}, {.5f, .5f}, {0, .5f}, {0, 0}, {60, 20});
             // The pivot, the middle of the left edge, stays at (100, 100). The 60 px length runs
             // up to y = 160 and the 20 px thickness spreads 10 to either side.
             n->rect.localEulerAngles = {0, 0, 90}; // counter-clockwise: the bar points up
             return n;
         },
         Box(90, 100, 110, 160)},
        {"eighth turn makes a diamond",
         [](Screen& s) {
             Node* n = Red(s, {.5f, .5f}, {.5f, .5f}, {.5f, .5f}, {0, 0}, {40, 40});
             // Half the diagonal of a 40 px square is about 28.3, so the tips lie between the
             // probes at 26 and 31 px from the centre. The probes at (117, 117) and (83, 83) would
             // be inside the unturned square, which shows that the turn really happened.
             n->rect.localEulerAngles = {0, 0, 45};
             return n;
         },
         {{100, 126, true},
          {126, 100, true},
          {100, 74, true},
          {100, 131, false},
          {131, 100, false},
          {117, 117, false},
          {83, 83, false}}},
        {"child stretched inside a scaled, moved parent",
         [](Screen& s) {
             Node* parent = s.root->CreateChild("Parent");
             parent->rect.sizeDelta = {100, 100};
             parent->rect.anchoredPosition = {20, 0};
             // The parent covers 50 × 50 on screen around (120, 100), since its scale halves its
             // size but not its own offset. The child's anchors span the parent and its delta is
             // zero, so it must fill exactly that area.
             parent->rect.localScale = {0.5f, 0.5f, 1};
             Node* n = s.AddImage(parent, "Red", kRed);
             n->rect.anchorMin = {0, 0};
             n->rect.anchorMax = {1, 1};
             n->rect.sizeDelta = {0, 0};
             return n;
         },
         Box(95, 75, 145, 125)},
    };
    // A new screen for each case keeps the images of earlier cases out of the frame; the trace
    // names the case when a probe fails.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Screen s;
        c.build(s);
        s.Render();
        for (const Probe& p : c.probes) {
            Screen::Rgba px = s.At(p.x, p.y);
            if (p.inside)
                EXPECT_EQ(px, (Screen::Rgba{255, 0, 0, 255})) << "at " << p.x << "," << p.y;
            else
                EXPECT_EQ(px, (Screen::Rgba{0, 0, 0, 255})) << "at " << p.x << "," << p.y;
        }
    }
}

// Blending is checked against the black background, so the expected channel is simply 255 times
// the alpha.
TEST(Render, TintAndAlphaReachThePixels) {
    Screen s;
    Node* n = s.AddImage(s.root, "Half", {0, 1, 0, 0.5f});
    n->rect.sizeDelta = {50, 50};
    // Fully transparent, covering the whole screen and drawn last: it must change neither the
    // green square nor the black around it.
    Node* hidden = s.AddImage(s.root, "Clear", {1, 1, 1, 0});
    hidden->rect.sizeDelta = {200, 200};
    s.Render();
    Screen::Rgba p = s.At(100, 100);
    EXPECT_EQ(p.r, 0);
    EXPECT_NEAR(p.g, 128, 2);
    EXPECT_EQ(s.At(10, 10), (Screen::Rgba{0, 0, 0, 255}));

    // A large translucent veil (a fade) looks the same in the first frame and once it is drawn
    // the cheaper way, and follows its alpha.
    Node* veil = s.AddImage(s.root, "Veil", {0, 0, 1, 0.5f});
    // The veil spans 25 to 175, so the pixel at (40, 40) lies under it but outside the green
    // square at 75 to 125. What is read there is the veil over black alone.
    veil->rect.sizeDelta = {150, 150};
    s.Render();
    Screen::Rgba first = s.At(40, 40);
    s.Render();
    s.Render();
    Screen::Rgba later = s.At(40, 40);
    EXPECT_NEAR(first.b, 128, 2);
    EXPECT_NEAR(later.b, first.b, 2);
    EXPECT_EQ(later.r + later.g, 0);
    // A quarter of 255 is about 64. If the drawing kept from the earlier frames ignored the new
    // alpha, this would still read 128.
    veil->GetComponent<Image>()->color.a = 0.25f;
    s.Render();
    EXPECT_NEAR(s.At(40, 40).b, 64, 2);
}

// Guards against a cache that grows with the number of colours shown, while checking that no frame
// is drawn with the colour of an earlier one.
TEST(Render, ATintFadingThroughManyColoursDrawsEachAndKeepsFewTiles) {
    Screen s;
    Node* veil = s.AddImage(s.root, "Veil", {0, 0, 0, 0.5f});
    veil->rect.sizeDelta = {150, 150};
    // A reference to the renderer's own counters, so it shows the current values after the loop
    // without being fetched again.
    const auto& stats = s.offscreen.GetRenderer().Stats();
    for (int step = 0; step < 40; ++step) {
        // Runs from 60 to 216, a different level in each of the 40 steps. At half alpha over black
        // the pixel reads half of it, 30 in the first step and 108 in the last.
        const int level = 60 + step * 4; // a new colour every frame, as a tint fading does
        veil->GetComponent<Image>()->color = {0, level / 255.0f, 0, 0.5f};
        s.Render();
        EXPECT_NEAR(s.At(100, 100).g, level / 2, 2) << "step " << step;
        EXPECT_EQ(s.At(10, 10), (Screen::Rgba{0, 0, 0, 255})) << "step " << step;
    }
    // No text, no pictures: what is kept is the colour tiles, a few of 256×256 at most.
    EXPECT_GT(stats.cachedTextureBytes, 0);
    // Eight tiles of four bytes a pixel are 2 MiB. Keeping one such tile for each of the 40
    // colours would take 10 MiB and fail here.
    EXPECT_LE(stats.cachedTextureBytes, 8 * 256 * 256 * 4);
}

struct FillCase {
    const char* name;
    Image::FillMethod method;
    // Its meaning depends on the method: in the cases below 0 is left and 1 right for Horizontal,
    // 1 is top for Vertical, and Radial360 has 0 for the bottom and 2 for the top.
    int origin;
    bool clockwise;
    float amount;
    float coverage;            // of the 100×100 image
    std::vector<Probe> probes; // screen pixels; the image spans [50,150]²
};

// The covered share proves the amount, and the probes prove the side. A half sweep clockwise from
// the bottom goes up the left side first, so (70, 100) is lit and (130, 100) is not;
// counter-clockwise the two swap, although the coverage is the same.
TEST(Render, FillAmountCoversItsShare) {
    const std::vector<FillCase> cases = {
        {"horizontal from the left, half",
         Image::FillMethod::Horizontal,
         0,
         true,
         0.5f,
         0.5f,
         {{60, 100, true}, {98, 100, true}, {102, 100, false}, {140, 100, false}}},
        {"horizontal from the right, quarter",
         Image::FillMethod::Horizontal,
         1,
         true,
         0.25f,
         0.25f,
         {{140, 100, true}, {120, 100, false}}},
        {"vertical from the top, half",
         Image::FillMethod::Vertical,
         1,
         true,
         0.5f,
         0.5f,
         {{100, 140, true}, {100, 60, false}}},
        {"radial 360 from the bottom, clockwise, half",
         Image::FillMethod::Radial360,
         0,
         true,
         0.5f,
         0.5f,
         {{70, 100, true}, {130, 100, false}}},
        {"radial 360 from the bottom, counter-clockwise, half",
         Image::FillMethod::Radial360,
         0,
         false,
         0.5f,
         0.5f,
         {{130, 100, true}, {70, 100, false}}},
        {"radial 360, a quarter from the top, clockwise",
         Image::FillMethod::Radial360,
         2,
         true,
         0.25f,
         0.25f,
         {{130, 130, true}, {70, 130, false}, {130, 70, false}}},
        {"radial 180 on the bottom edge, half",
         Image::FillMethod::Radial180,
         0,
         true,
         0.5f,
         0.5f,
         {{70, 120, true}, {130, 120, false}}},
        {"radial 90 in the bottom-left corner, half",
         Image::FillMethod::Radial90,
         0,
         false,
         0.5f,
         0.5f,
         {{140, 60, true}, {60, 140, false}}},
        {"nothing at zero", Image::FillMethod::Horizontal, 0, true, 0.0f, 0.0f, {{100, 100, false}}},
        {"everything at one",
         Image::FillMethod::Radial360,
         0,
         true,
         1.0f,
         1.0f,
         {{52, 52, true}, {148, 148, true}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Screen s;
        Node* n = s.AddImage(s.root, "Bar", kRed);
        n->rect.sizeDelta = {100, 100};
        auto* img = n->GetComponent<Image>();
        img->type = Image::Type::Filled;
        img->fillMethod = c.method;
        img->fillOrigin = c.origin;
        img->fillClockwise = c.clockwise;
        img->fillAmount = c.amount;
        s.Render();
        // The image has 10000 pixels, so the tolerance of 0.02 allows 200 of them for the slanted
        // edges of radial fills.
        EXPECT_NEAR(s.CountLit(50, 50, 150, 150) / 10000.0, c.coverage, 0.02);
        // Equal counts for the whole screen and for the image's square mean that no lit pixel lies
        // outside the square.
        EXPECT_EQ(s.CountLit(0, 0, 200, 200), s.CountLit(50, 50, 150, 150)) << "fill outside the image";
        for (const Probe& p : c.probes)
            EXPECT_EQ(s.Lit(p.x, p.y), p.inside) << "at " << p.x << "," << p.y;
    }
}

// Uses EXPECT because a fatal ASSERT cannot be used in a function that returns a value. A failed
// load is recorded and a null sprite comes back, so a test that goes on to use the sprite has to
// assert on it itself.
std::shared_ptr<Sprite> Fixture(const char* name) {
    std::string error;
    auto sprite = Sprite::FromFile(std::filesystem::path(KAMI_UI_FIXTURES) / name, error);
    EXPECT_TRUE(sprite) << error;
    return sprite;
}

// The four quadrants have different colours, so a picture that is flipped, mirrored or turned puts
// a wrong colour under at least one probe.
TEST(Render, PngDrawsUprightAndTinted) {
    Screen s;
    Node* n = s.AddImage(s.root, "Quadrants", {1, 1, 1, 1});
    auto* img = n->GetComponent<Image>();
    img->sprite = Fixture("quadrants.png");
    ASSERT_TRUE(img->sprite);
    // Takes the size from the picture, 4 × 4 here. The next size then stretches it to 80 × 80,
    // covering 60 to 140 both ways with the quadrants meeting at (100, 100).
    img->SetNativeSize();
    EXPECT_EQ(n->rect.sizeDelta, (Vector2{4, 4}));
    n->rect.sizeDelta = {80, 80};
    s.Render();
    EXPECT_EQ(s.At(70, 130), (Screen::Rgba{255, 0, 0, 255}));     // top left
    EXPECT_EQ(s.At(130, 130), (Screen::Rgba{0, 255, 0, 255}));    // top right
    EXPECT_EQ(s.At(70, 70), (Screen::Rgba{0, 0, 255, 255}));      // bottom left
    EXPECT_EQ(s.At(130, 70), (Screen::Rgba{255, 255, 255, 255})); // bottom right
    // Each texel gets its full share: the (smoothly filtered) split is at the middle.
    EXPECT_GT(s.At(98, 130).r, s.At(98, 130).g);
    EXPECT_LT(s.At(102, 130).r, s.At(102, 130).g);
    EXPECT_GT(s.At(70, 102).r, s.At(70, 102).b);
    EXPECT_LT(s.At(70, 98).r, s.At(70, 98).b);

    // The tint multiplies the picture, so the white quadrant at half alpha over black reads about
    // 128.
    img->color = {1, 1, 1, 0.5f};
    s.Render();
    EXPECT_NEAR(s.At(130, 70).r, 128, 2);

    // A bar filled from the top shows the top half of the picture, not a squeezed whole.
    img->color = {1, 1, 1, 1};
    // With the fill starting at the top and half the amount, rows from 100 up to 140 remain. The
    // probe at y = 80 falls in the part cut away and reads the background.
    img->type = Image::Type::Filled;
    img->fillMethod = Image::FillMethod::Vertical;
    img->fillOrigin = 1;
    img->fillAmount = 0.5f;
    s.Render();
    EXPECT_EQ(s.At(70, 130), (Screen::Rgba{255, 0, 0, 255}));
    EXPECT_EQ(s.At(130, 130), (Screen::Rgba{0, 255, 0, 255}));
    EXPECT_EQ(s.At(70, 80), (Screen::Rgba{0, 0, 0, 255}));
    // A half turn sends (x, y) to (200 - x, 200 - y): the red from (70, 130) appears at (130, 70),
    // and the cut-away part at (70, 80) appears at (130, 120).
    n->rect.localEulerAngles = {0, 0, 180}; // turned: drawn as triangles, same crop
    s.Render();
    EXPECT_EQ(s.At(130, 70), (Screen::Rgba{255, 0, 0, 255}));
    EXPECT_EQ(s.At(130, 120), (Screen::Rgba{0, 0, 0, 255}));
}

TEST(Render, SvgIsRasterisedForTheDrawnSizeAndAgainOnlyWhenThatChangesALot) {
    Screen s;
    Node* n = s.AddImage(s.root, "Badge", {1, 1, 1, 1});
    auto* img = n->GetComponent<Image>();
    img->sprite = Fixture("badge.svg");
    ASSERT_TRUE(img->sprite);
    EXPECT_EQ(img->sprite->nativeSize, (Vector2{40, 20}));
    // Four times the native size, covering 20 to 180 across with the colours meeting at x = 100.
    // Exact colours at 98 and 102 would not survive a small raster stretched to this size.
    n->rect.sizeDelta = {160, 80};
    s.Render();
    // Left half curtain red, right half indigo, edge sharp at the drawn size.
    EXPECT_EQ(s.At(30, 100), (Screen::Rgba{0xA8, 0x32, 0x2D, 255}));
    EXPECT_EQ(s.At(98, 100), (Screen::Rgba{0xA8, 0x32, 0x2D, 255}));
    EXPECT_EQ(s.At(102, 100), (Screen::Rgba{0x2E, 0x4A, 0x7D, 255}));
    EXPECT_EQ(s.At(170, 100), (Screen::Rgba{0x2E, 0x4A, 0x7D, 255}));
    const auto& stats = s.offscreen.GetRenderer().Stats();
    // A copy, unlike the reference above it, so the later counts can be compared with this
    // starting point.
    auto rasterised = stats.spritesRasterised;
    EXPECT_EQ(rasterised, 1);

    n->rect.localScale = {1.1f, 1.1f, 1}; // a hop: the same raster serves
    s.Render();
    EXPECT_EQ(stats.spritesRasterised, rasterised);
    // The scale goes back to 1 first, so that the sizes set next are the sizes drawn.
    n->rect.localScale = {1, 1, 1};
    n->rect.sizeDelta = {40, 20}; // much smaller: an extra, smaller raster is kept beside
    s.Render();
    n->rect.sizeDelta = {400, 200}; // much larger: rasterised again, sharp
    s.Render();
    // One more for the smaller raster and one for the larger.
    EXPECT_EQ(stats.spritesRasterised, rasterised + 2);
    n->rect.sizeDelta = {160, 80};
    s.Render();
    EXPECT_EQ(stats.spritesRasterised, rasterised + 2) << "the first raster is reused";
}

// Pictures on screen that together pass the rasters' budget stay rasterised while they stay on
// screen: a new one rasterised in front of them does not throw out those the walk has yet to reach,
// and what leaves the screen is let go once the frame is drawn.
TEST(Render, PicturesOnScreenOverTheBudgetAreNotRasterisedAgain) {
    Screen s;
    s.offscreen.GetRenderer().SetDrawsEveryFrame(true); // as the window's renderer
    // Adds a stretched badge larger than the screen. The pictures use the same file, yet the
    // counts below expect each node's picture to be rasterised on its own.
    auto big = [&](const char* name) {
        Node* n = s.AddImage(s.root, name, {1, 1, 1, 1});
        n->GetComponent<Image>()->sprite = Fixture("badge.svg");
        n->rect.sizeDelta = {1600, 1200}; // 7.3 MiB a raster, beyond the screen's edges
        return n;
    };
    big("A");
    big("B");
    const auto& stats = s.offscreen.GetRenderer().Stats();
    s.Render();
    // Taken after the first frame, so the checks that follow count only further work and do not
    // depend on how many rasters that frame needed.
    const auto rasterised = stats.spritesRasterised;
    s.Render();
    EXPECT_EQ(stats.spritesRasterised, rasterised);

    Node* c = big("C");
    // The new picture is reached before A and B. If making room for it dropped their rasters, both
    // would have to be made again in the same frame, and the count would rise by three instead of
    // one.
    c->SetSiblingIndex(0); // drawn before the others
    s.Render();
    EXPECT_EQ(stats.spritesRasterised, rasterised + 1) << "only the new picture is rasterised";
    s.Render();
    EXPECT_EQ(stats.spritesRasterised, rasterised + 1);

    // Gone from the screen, its raster is dropped; back, it is rasterised again.
    c->SetActive(false);
    s.Render();
    c->SetActive(true);
    s.Render();
    // One for C when it first appeared and one for its return; A and B stayed on screen throughout
    // and add nothing.
    EXPECT_EQ(stats.spritesRasterised, rasterised + 2);
}

TEST(Render, PreserveAspectFitsThePictureInsideItsRect) {
    Screen s;
    Node* n = s.AddImage(s.root, "Badge", {1, 1, 1, 1});
    auto* img = n->GetComponent<Image>();
    img->sprite = Fixture("badge.svg"); // 2 : 1
    // A 2 : 1 picture in a 100 px square becomes 100 × 50, centred from y = 75 to 125. The four
    // probes sit 3 px either side of those two edges.
    n->rect.sizeDelta = {100, 100};
    img->preserveAspect = true;
    s.Render();
    EXPECT_FALSE(s.Lit(100, 72));
    EXPECT_TRUE(s.Lit(100, 78));
    EXPECT_TRUE(s.Lit(100, 122));
    EXPECT_FALSE(s.Lit(100, 128));
    n->rect.pivot = {0.5f, 0}; // the spare room goes above a bottom pivot
    // Moving the pivot to the bottom and shifting down by 50 leaves the rect where it was, at 50
    // to 150. Only the picture moves, to 50 to 100.
    n->rect.anchoredPosition = {0, -50};
    s.Render();
    EXPECT_TRUE(s.Lit(100, 52));
    EXPECT_FALSE(s.Lit(100, 103));
}

TEST(Render, ABrokenPictureDrawsNothingAndTheRestStill) {
    std::string error;
    EXPECT_FALSE(Sprite::FromFile(std::filesystem::path(KAMI_UI_FIXTURES) / "broken.png", error));
    EXPECT_NE(error.find("neither a PNG nor an SVG"), std::string::npos) << error;
    // A PNG whose header is fine but whose data is cut off: loads as an asset, fails to draw.
    auto good = Fixture("quadrants.png");
    // The PNG signature and the header chunk take 33 bytes, so 40 keeps both whole and breaks off
    // within the chunk that follows.
    std::vector<std::uint8_t> cut(good->bytes.begin(), good->bytes.begin() + 40);
    auto damaged = Sprite::FromBytes(cut, "cut.png", error);
    ASSERT_TRUE(damaged);
    Screen s;
    Node* bad = s.AddImage(s.root, "Bad", {1, 1, 1, 1});
    bad->GetComponent<Image>()->sprite = damaged;
    // Covers the whole screen and comes before the red square in the tree. Black at (10, 10) shows
    // that it drew nothing, and red in the centre that its failure did not end the frame.
    bad->rect.sizeDelta = {200, 200};
    Node* ok = s.AddImage(s.root, "Ok", kRed);
    ok->rect.sizeDelta = {20, 20};
    s.Render();
    EXPECT_EQ(s.At(10, 10), (Screen::Rgba{0, 0, 0, 255}));
    EXPECT_EQ(s.At(100, 100), (Screen::Rgba{255, 0, 0, 255}));
}

TEST(Render, LaterSiblingsDrawOverEarlierOnesAndFirstSiblingGoesBack) {
    Screen s;
    Node* a = s.AddImage(s.root, "A", kRed);
    Node* b = s.AddImage(s.root, "B", {0, 0, 1, 1});
    // Same size and same place, so the centre pixel depends on sibling order alone.
    a->rect.sizeDelta = b->rect.sizeDelta = {50, 50};
    s.Render();
    EXPECT_EQ(s.At(100, 100), (Screen::Rgba{0, 0, 255, 255}));
    b->SetAsFirstSibling();
    s.Render();
    EXPECT_EQ(s.At(100, 100), (Screen::Rgba{255, 0, 0, 255}));
    // With A inactive, B shows again even though it is still the first sibling.
    a->SetActive(false);
    s.Render();
    EXPECT_EQ(s.At(100, 100), (Screen::Rgba{0, 0, 255, 255}));
}

TEST(Render, CanvasScalesTheReferenceResolutionToTheScreen) {
    Screen s(108, 192);
    // The reference is 1080 × 1920 and the screen a tenth of that, so the 540 × 960 image covers
    // 54 × 96 pixels from the bottom-left corner, just past the lit probe at (52, 94).
    s.root->AddComponent<Canvas>();
    Node* n = s.AddImage(s.root, "Corner", kRed);
    n->rect.anchorMin = n->rect.anchorMax = n->rect.pivot = {0, 0};
    n->rect.sizeDelta = {540, 960}; // a quarter of the reference screen
    s.Render();
    EXPECT_TRUE(s.Lit(52, 94));
    EXPECT_FALSE(s.Lit(56, 94));
    EXPECT_FALSE(s.Lit(52, 98));
}

// Expand takes the smaller of the width and height ratios, Shrink the larger. For 900 × 2400 the
// ratios are 0.83 and 1.25, so Expand gives 0.83 and Shrink 1.25.
TEST(Render, AnExpandingCanvasShowsTheWholeReferenceOnEveryShapeOfScreen) {
    Canvas c;
    c.screenMatchMode = Canvas::ScreenMatchMode::Expand;
    // Taller and narrower than the reference (a phone), wider, smaller, larger: the reference fits.
    const struct {
        Vector2 screen;
        float scale;
    } cases[] = {{{1080, 2340}, 1.0f},
                 {{1440, 1920}, 1.0f},
                 {{540, 960}, 0.5f},
                 {{900, 2400}, 900.0f / 1080},
                 {{2160, 1920}, 1.0f}};
    for (const auto& k : cases) {
        SCOPED_TRACE(std::to_string(k.screen.x) + " x " + std::to_string(k.screen.y));
        EXPECT_NEAR(c.ScaleFactor(k.screen), k.scale, 1e-4f);
        c.screenMatchMode = Canvas::ScreenMatchMode::Shrink;
        EXPECT_NEAR(c.ScaleFactor(k.screen), std::max(k.screen.x / 1080, k.screen.y / 1920), 1e-4f);
        // The canvas is shared by all cases, so the mode is put back for the next one.
        c.screenMatchMode = Canvas::ScreenMatchMode::Expand;
    }
    // Drawn: on a phone-shaped screen the reference's left and right edges are both on screen.
    Screen s(108, 234);
    s.root->AddComponent<Canvas>()->screenMatchMode = Canvas::ScreenMatchMode::Expand;
    Node* panel = s.root->CreateChild("Panel");
    panel->rect.anchorMin = panel->rect.anchorMax = panel->rect.pivot = {0.5f, 1};
    // The scale is 0.1, the smaller of 108 / 1080 and 234 / 1920, so the panel exactly fills the
    // width and hangs from the top edge. Scaled by the larger ratio it would be about 132 px wide
    // and both posts would fall off the screen.
    panel->rect.sizeDelta = {1080, 1920};
    Node* left = s.AddImage(panel, "LeftPost", kRed);
    left->rect.anchorMin = left->rect.anchorMax = left->rect.pivot = {0, 1};
    left->rect.sizeDelta = {40, 1000};
    Node* right = s.AddImage(panel, "RightPost", kRed);
    right->rect.anchorMin = right->rect.anchorMax = right->rect.pivot = {1, 1};
    right->rect.sizeDelta = {40, 1000};
    s.Render();
    EXPECT_TRUE(s.Lit(1, 200));
    EXPECT_TRUE(s.Lit(106, 200));
    EXPECT_FALSE(s.Lit(54, 200));
}

// ---- text ------------------------------------------------------------------------------------

Text* AddText(Screen& s, const std::string& content, Vector2 size, int fontSize = 20) {
    // The label is placed on the root with its default anchors, which centre it, and is white on
    // black so that its ink can be counted.
    Node* n = s.root->CreateChild("Label");
    n->rect.sizeDelta = size;
    auto* t = n->AddComponent<Text>();
    t->color = {1, 1, 1, 1};
    t->fontSize = fontSize;
    t->text = content;
    return t;
}

// Rows that have any lit pixel, as [first,last] bands from the top.
std::vector<std::pair<int, int>> InkBands(const Screen& s) {
    // Since y counts upwards and the scan runs down, the first number of a band is the larger: ink
    // on rows 140 to 150 gives {150, 140}. A screen without ink gives an empty list, which has no
    // front() to read.
    std::vector<std::pair<int, int>> bands;
    bool in = false;
    for (int y = s.height - 1; y >= 0; --y) {
        bool lit = s.CountLit(0, y, s.width, y + 1) > 0;
        // A band opens with both ends on the same row, and each further lit row then moves its
        // lower end down.
        if (lit && !in) bands.push_back({y, y});
        if (lit) bands.back().second = y;
        in = lit;
    }
    return bands;
}

TEST(Render, TransparentTailShowsOnlyTheHeadAndKeepsTheLineBreaks) {
    const std::string head = "Once upon a time ";
    const std::string tail = "a storyteller rode into town with a wooden stage on his bicycle.";
    Screen full, typed, alone;
    AddText(full, head + tail, {180, 190});
    AddText(typed, head + "<color=#00000000>" + tail + "</color>", {180, 190});
    Text* t = AddText(alone, head, {180, 190});
    // Centring is what gives the test its force: aligned to the left, the head would start at the
    // same x whether or not the tail was counted in the layout.
    t->alignment = TextAnchor::MiddleCenter;
    typed.root->Child(0)->GetComponent<Text>()->alignment = TextAnchor::MiddleCenter;
    full.root->Child(0)->GetComponent<Text>()->alignment = TextAnchor::MiddleCenter;
    full.Render();
    typed.Render();
    alone.Render();

    auto fullBands = InkBands(full);
    ASSERT_GE(fullBands.size(), 3u) << "the whole text wraps over several lines";
    int typedInk = typed.CountLit(0, 0, 200, 200);
    ASSERT_GT(typedInk, 0);
    EXPECT_LT(typedInk, full.CountLit(0, 0, 200, 200) / 2);
    // Every pixel of the typed text is the same as in the full text: the head sits where it sits
    // in the finished line, not re-centred as a shorter text would be.
    int differing = 0;
    // Compares only the pixels lit in the typed text. Elsewhere the full text shows its tail, so a
    // difference is expected there.
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 200; ++x)
            if (typed.Lit(x, y) && !(typed.At(x, y) == full.At(x, y))) ++differing;
    EXPECT_EQ(differing, 0);
    auto typedBands = InkBands(typed);
    ASSERT_FALSE(typedBands.empty());
    EXPECT_EQ(typedBands.front(), fullBands.front()) << "the head stays on the first line";
    auto aloneBands = InkBands(alone);
    // One line centred vertically in the box sits lower than the first line of a block of several,
    // which is why the bands must differ.
    ASSERT_EQ(aloneBands.size(), 1u);
    EXPECT_NE(aloneBands.front(), typedBands.front()) << "the head alone is centred differently";

    // Moving the tag (the next letter revealed) changes nothing but that letter.
    Screen next;
    // The opening tag moves one letter to the right: the "a" leaves the hidden tail, hence
    // substr(1), and the characters in total stay the same.
    AddText(next, head + "a<color=#00000000>" + tail.substr(1) + "</color>", {180, 190})->alignment =
        TextAnchor::MiddleCenter;
    next.Render();
    EXPECT_GT(next.CountLit(0, 0, 200, 200), typedInk);
    EXPECT_EQ(InkBands(next).front(), fullBands.front());
}

TEST(Render, ChineseAndJapaneseGlyphsDrawAndDifferFromTheMissingGlyphBox) {
    auto draw = [](const std::string& text) {
        Screen s(64, 64);
        AddText(s, text, {64, 64}, 40);
        s.Render();
        std::vector<bool> lit;
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
                lit.push_back(s.Lit(x, y));
        return lit;
    };
    // A private-use code point for which a font is not expected to have a glyph, so it yields
    // whatever is drawn for a missing one.
    const std::vector<bool> missing = draw("\U0010FFFD");
    for (const char* glyph : {"背", "庫", "ス", "が", "A", "é"}) {
        SCOPED_TRACE(glyph);
        std::vector<bool> lit = draw(glyph);
        int ink = 0, differing = 0;
        // Both vectors come from 64 × 64 screens and so have the same length. Each bool adds 0 or
        // 1, giving the number of lit pixels and of pixels that disagree with the missing glyph.
        for (std::size_t i = 0; i < lit.size(); ++i) {
            ink += lit[i];
            differing += lit[i] != missing[i];
        }
        EXPECT_GT(ink, 20);
        EXPECT_GT(differing, 40) << "looks like the missing-glyph box";
    }
}

TEST(Render, RotatedTextTurnsWithItsNode) {
    Screen upright, turned;
    AddText(upright, "Kamishibai", {180, 30});
    Text* t = AddText(turned, "Kamishibai", {180, 30});
    t->GetNode()->rect.localEulerAngles = {0, 0, 90};
    upright.Render();
    turned.Render();
    // Upright the ink is a wide, low band; turned a quarter it is a tall, narrow one.
    EXPECT_GT(upright.CountLit(0, 0, 200, 200), 100);
    // The 30 px high label spans rows 85 to 115, so nothing may be lit below 80 or from 120 up.
    // After the quarter turn the same limits apply to columns.
    EXPECT_EQ(upright.CountLit(0, 0, 200, 80) + upright.CountLit(0, 120, 200, 200), 0);
    // A turned glyph covers its edge pixels differently, so the ink may differ by up to a third.
    EXPECT_NEAR(turned.CountLit(0, 0, 200, 200), upright.CountLit(0, 0, 200, 200),
                upright.CountLit(0, 0, 200, 200) / 3);
    EXPECT_EQ(turned.CountLit(0, 0, 80, 200) + turned.CountLit(120, 0, 200, 200), 0);
}

// Sizes are asked for without rendering a frame, so a bubble can be fitted to its text before
// anything is drawn.
TEST(Render, PreferredSizeMeasuresTheTextForBubblesThatFitIt) {
    Screen s;
    Text* t = AddText(s, "背包沒空間", {1000, 100}, 20);
    EXPECT_EQ(t->PreferredWidth(), 100) << "an ideograph advances by the font size";
    float oneLine = t->PreferredHeight();
    EXPECT_GT(oneLine, 20);
    // At 40 px wide a line holds two 20 px ideographs, so five of them need three lines: 2, 2 and
    // 1.
    t->GetNode()->rect.sizeDelta = {40, 100};
    EXPECT_EQ(t->PreferredHeight(), 3 * oneLine);
    t->text = "背包<color=#00000000>沒空間</color>";
    EXPECT_EQ(t->PreferredHeight(), 3 * oneLine) << "hidden text still takes its room";
}

// Counts layouts across frames: one for the first frame, none for an unchanged frame or a new
// colour, then one each for a new text and a new box size.
TEST(Render, TextLayoutIsCachedUntilTheTextOrItsBoxChanges) {
    Screen s;
    Text* t = AddText(s, "背包沒空間。已放入收藏庫。", {180, 100});
    const auto& stats = s.offscreen.GetRenderer().Stats();
    s.Render();
    EXPECT_EQ(stats.textLayouts, 1);
    s.Render();
    t->color = {1, 1, 0, 0.5f}; // a fade re-colours without a new layout
    s.Render();
    EXPECT_EQ(stats.textLayouts, 1);
    t->text = "背包沒空間。";
    s.Render();
    EXPECT_EQ(stats.textLayouts, 2);
    t->GetNode()->rect.sizeDelta = {100, 100};
    s.Render();
    EXPECT_EQ(stats.textLayouts, 3);
}

TEST(Render, ATextDrawsTheSameAfterTheFontWasUsedAtOtherSizes) {
    Screen s;
    Text* t = AddText(s, "Shae 背包", {190, 100}, 20);
    const float width = t->PreferredWidth();
    s.Render();
    // A copy of the whole frame, kept to compare later frames with byte by byte.
    const std::vector<std::uint8_t> first = s.pixels;
    ASSERT_GT(s.CountLit(0, 0, 200, 200), 0);
    // Larger and smaller sizes take turns, and 20 px is drawn again after each. Anything a size
    // leaves behind in the font would then show as changed pixels or a changed width.
    for (int size : {36, 11, 48, 27}) {
        t->fontSize = size;
        s.Render();
        EXPECT_NE(s.pixels, first) << size << " px draws otherwise";
        EXPECT_NE(t->PreferredWidth(), width) << size << " px measures otherwise";
        t->fontSize = 20;
        s.Render();
        EXPECT_EQ(s.pixels, first) << "back at 20 px after " << size << " px";
        EXPECT_EQ(t->PreferredWidth(), width) << "back at 20 px after " << size << " px";
    }
}

TEST(Render, ScreenshotIsAPngOfTheWholeScreen) {
    Screen s(90, 160);
    s.AddImage(s.root, "Red", kRed)->rect.sizeDelta = {20, 20};
    std::string file = (std::filesystem::temp_directory_path() / "kami-ui-shot.png").string();
    std::string error;
    // Asks for the screenshot without a Render beforehand, so saving has to produce the frame by
    // itself.
    ASSERT_TRUE(s.offscreen.GetRenderer().SaveScreenshot(s.engine, file, error)) << error;
    SDL_Surface* png = IMG_Load(file.c_str());
    ASSERT_TRUE(png) << IMG_GetError();
    EXPECT_EQ(png->w, 90);
    EXPECT_EQ(png->h, 160);
    SDL_FreeSurface(png);
    std::filesystem::remove(file);
}

// Prepare tells whether a frame has to be drawn, and Draw then draws it. After that Prepare stays
// false until a node changes, here by a single pixel, or until Invalidate asks for a redraw with
// nothing changed.
TEST(Render, UnchangedFrameNeedsNoRedraw) {
    Screen s;
    Node* n = s.AddImage(s.root, "Red", kRed);
    Renderer& r = s.offscreen.GetRenderer();
    EXPECT_TRUE(r.Prepare(s.engine));
    r.Draw();
    EXPECT_FALSE(r.Prepare(s.engine));
    n->rect.anchoredPosition = {1, 0};
    EXPECT_TRUE(r.Prepare(s.engine));
    r.Draw();
    EXPECT_FALSE(r.Prepare(s.engine));
    r.Invalidate();
    EXPECT_TRUE(r.Prepare(s.engine));
}

} // namespace

namespace {

TEST(Render, DeveloperPanelDrawsLabelsButtonsAndPictures) {
    Screen s(320, 240);
    Renderer& r = s.offscreen.GetRenderer();
    DevGui gui(r, nullptr);
    int runs = 0;
    bool clicked = false;
    auto picture = Fixture("quadrants.png");
    // The body captures local variables by reference while the panel is registered outside this
    // function, so it has to be removed by its id before they go out of scope.
    auto id = ImmediateGui::AddPanel("Sign-in", [&](ImmediateGui& g) {
        ++runs;
        g.Label("Signed in: no");
        // Collects over all frames, so a click reported in any of the three would be noticed.
        clicked |= g.Button("Sign in");
        g.Picture(picture, {32, 32});
    });
    for (int i = 0; i < 3; ++i) {
        // The scene is drawn first and the panel over it, in the same order for each of the three
        // frames; the panel's body is expected to run once per frame.
        r.DrawFrame(s.engine);
        gui.Frame(320, 240, 1.0f / 60);
    }
    std::vector<std::uint8_t> rgba(320 * 240 * 4);
    ASSERT_EQ(SDL_RenderReadPixels(r.Sdl(), nullptr, SDL_PIXELFORMAT_RGBA32, rgba.data(), 320 * 4), 0);
    // When this variable names a directory, the frame is also written there for a person to look
    // at. The checks below do not depend on it.
    if (const char* dir = std::getenv("KAMI_UI_SHOT_DIR")) {
        std::string error;
        EXPECT_TRUE(WritePng((std::filesystem::path(dir) / "kami-devpanel.png").string(), rgba.data(), 320,
                             240, error));
    }
    int lit = 0, red = 0;
    for (std::size_t i = 0; i < rgba.size(); i += 4) {
        // The comparison is made before the addition, so this counts the pixels whose three
        // channels sum to more than 60.
        lit += rgba[i] + rgba[i + 1] + rgba[i + 2] > 60;
        red += rgba[i] == 255 && rgba[i + 1] == 0 && rgba[i + 2] == 0;
    }
    EXPECT_EQ(runs, 3);
    EXPECT_FALSE(clicked);
    EXPECT_GT(lit, 1000) << "the panel's window and text";
    // The red quadrant of a 32 × 32 picture is 16 × 16, or 256 pixels. Asking for 50 leaves room
    // for blended edges.
    EXPECT_GT(red, 50) << "the picture's red quadrant";
    ImmediateGui::RemovePanel(id);
    EXPECT_FALSE(ImmediateGui::HasPanels());
}

} // namespace

namespace {

TEST(Render, HeadlessScenarioScreenshotsNeedNoDisplay) {
    auto dir = std::filesystem::temp_directory_path();
    auto shot = dir / "kami-headless-shot.png";
    auto file = dir / "kami-headless-shot.yaml";
    {
        std::ofstream out(file);
        // Two frames run before the screenshot step, which writes to the path read back below.
        out << "screen: Shot\nsteps:\n  - frames: 2\n  - screenshot: " << shot.string() << "\n";
    }
    AppOptions options;
    options.headless = true;
    std::ostringstream log;
    int rc = RunScenario(
        file.string(), options,
        [](App& app) {
            // Supplies the screen in code whatever name is asked for, so the scenario needs no
            // screen file. The returned list owns the roots, and each root owns its children.
            app.GetEngine().SetScreenBuilder([](std::string_view, std::string&) {
                std::vector<std::unique_ptr<Node>> roots;
                roots.push_back(std::make_unique<Node>("Canvas"));
                roots.back()->AddComponent<Canvas>();
                Node* n = roots.back()->CreateChild("Red");
                // Half the reference size each way, centred: the card covers 270 to 810 across and
                // 480 to 1440 down, which includes (540, 960) but not (10, 10).
                n->rect.sizeDelta = {540, 960};
                n->AddComponent<Image>()->color = kRed;
                return roots;
            });
        },
        log);
    ASSERT_EQ(rc, 0) << log.str();
    SDL_Surface* png = IMG_Load(shot.string().c_str());
    ASSERT_TRUE(png) << IMG_GetError();
    EXPECT_EQ(png->w, 1080);
    EXPECT_EQ(png->h, 1920);
    // Converts to a known layout, with red, green, blue and alpha in that byte order, whatever
    // format the PNG was loaded in.
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(png, SDL_PIXELFORMAT_RGBA32, 0);
    ASSERT_TRUE(rgba);
    // Steps by the surface's pitch because a row may be longer than its pixels. Here y counts down
    // from the top, unlike Screen::At.
    auto at = [&](int x, int y) {
        return static_cast<const std::uint8_t*>(rgba->pixels) + y * rgba->pitch + x * 4;
    };
    EXPECT_EQ(at(540, 960)[0], 255) << "the red card in the middle";
    EXPECT_EQ(at(10, 10)[0], 0);
    SDL_FreeSurface(rgba);
    SDL_FreeSurface(png);
    std::filesystem::remove(shot);
    std::filesystem::remove(file);
}

} // namespace
