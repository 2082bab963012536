#include "platform/render/Renderer.h"

#include "platform/engine/Log.h"
#include "platform/render/FontLibrary.h"
#include "platform/render/SoftwareTriangles.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectGeometry.h"
#include "platform/ui/Text.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <unordered_set>

#ifdef __linux__
#include <pthread.h>
#endif

namespace kami {
namespace {

// Pictures are re-rasterised when the size drawn leaves this band around the raster's size:
// small changes (a hop, a pulse) reuse the raster, large ones get a sharp one.
constexpr float kReuseBelow = 0.8f, kReuseAbove = 1.6f;
constexpr float kMaxRaster = 4096;
constexpr std::int64_t kEvictAfterFrames = 300;
// Bytes of picture rasters kept at most, beyond those the current frame draws: two full screens.
constexpr std::size_t kRasterBudget = std::size_t{16} << 20;
// A picture drawn at the same size this many times gets a raster of exactly that size: a
// copy without scaling is the cheapest way the software renderer draws a picture.
constexpr int kSettleRequests = 20;

// Clamps before rounding, so out-of-range channels cannot wrap: 0.5 becomes 128 and 1.5 becomes
// 255.
SDL_Color ToSdl(Color c) {
    auto b = [](float v) { return static_cast<Uint8>(std::lround(Clamp01(v) * 255.0f)); };
    return {b(c.r), b(c.g), b(c.b), b(c.a)};
}

Color Multiply(Color a, Color b) {
    return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a};
}

std::uint64_t HashBytes(std::uint64_t h, const void* data, std::size_t n) {
    const auto* p = static_cast<const unsigned char*>(data);
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        std::uint64_t w;
        std::memcpy(&w, p + i, 8);
        h = (h ^ w) * 0x100000001b3ull;
        h ^= h >> 29;
    }
    for (; i < n; ++i)
        h = (h ^ p[i]) * 0x100000001b3ull;
    return h;
}

// A picture's pixels in ARGB at exactly the size asked for (the format the software renderer
// blends fastest). `argb` may share the pixels of `source`.
struct RasterPixels {
    SDL_Surface* source = nullptr;
    SDL_Surface* argb = nullptr;
};

void Free(RasterPixels& p) {
    if (p.argb && p.argb != p.source) SDL_FreeSurface(p.argb);
    if (p.source) SDL_FreeSurface(p.source);
    p = {};
}

// Rasterises SVG bytes at w × h; touches no renderer, so any thread may call it. Empty when the
// bytes cannot be rasterised.
RasterPixels RasteriseSvg(const std::uint8_t* bytes, std::size_t size, int w, int h) {
    RasterPixels out;
    SDL_RWops* rw = SDL_RWFromConstMem(bytes, static_cast<int>(size));
    SDL_Surface* s = rw ? IMG_LoadSizedSVG_RW(rw, w, h) : nullptr;
    if (rw) SDL_RWclose(rw);
    if (!s) return out;
    out.source = s;
    if (s->w == w && s->h == h && s->format->BytesPerPixel == 4) {
        // In place: a full-screen picture is megabytes, and one copy less at a time.
        if (SDL_ConvertPixels(w, h, s->format->format, s->pixels, s->pitch, SDL_PIXELFORMAT_ARGB8888,
                              s->pixels, s->pitch) == 0)
            out.argb =
                SDL_CreateRGBSurfaceWithFormatFrom(s->pixels, w, h, 32, s->pitch, SDL_PIXELFORMAT_ARGB8888);
    } else if ((out.argb = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888))) {
        // The rasteriser keeps the picture's proportions; a rect of other proportions
        // stretches it, once here rather than at every draw.
        SDL_SetSurfaceBlendMode(s, SDL_BLENDMODE_NONE);
        if (SDL_BlitScaled(s, nullptr, out.argb, nullptr) != 0) SDL_FreeSurface(out.argb), out.argb = nullptr;
    }
    if (!out.argb) Free(out);
    return out;
}

// One thread that rasterises pictures for the frame loop: first those not drawn at all yet, then
// new sizes of those drawn scaled meanwhile, the smallest first within each. A job not yet begun
// can be withdrawn.
class RasterWorker {
public:
    struct Job {
        const void* key = nullptr;     // the sprite
        const void* bytesId = nullptr; // its bytes when asked (identity check)
        std::vector<std::uint8_t> bytes;
        int w = 0, h = 0;
        bool first = false; // the picture has no raster yet: it is not drawn until this one is
    };
    struct Done {
        const void* key;
        const void* bytesId;
        int w, h;
        RasterPixels pixels; // empty: the picture cannot be rasterised
    };

    ~RasterWorker() {
        {
            std::lock_guard lock(mutex);
            stopping = true;
            queue.clear();
        }
        wake.notify_all();
        if (thread.joinable()) thread.join();
        for (auto& d : done)
            Free(d.pixels);
    }

    void Queue(Job job) {
        {
            std::lock_guard lock(mutex);
            auto after = [&](const Job& j) {
                if (j.first != job.first) return job.first;
                return static_cast<long long>(j.w) * j.h > static_cast<long long>(job.w) * job.h;
            };
            queue.insert(std::find_if(queue.begin(), queue.end(), after), std::move(job));
            if (!thread.joinable()) thread = std::thread([this] { Run(); });
        }
        wake.notify_all();
    }
    // Withdraws the jobs of `key` not yet begun.
    void Withdraw(const void* key) {
        {
            std::lock_guard lock(mutex);
            std::erase_if(queue, [&](const Job& j) { return j.key == key; });
        }
        finished.notify_all();
    }
    // The sizes asked for `key` and not yet handed back.
    void Asked(const void* key, std::vector<std::pair<int, int>>& sizes) {
        sizes.clear();
        std::lock_guard lock(mutex);
        for (auto& j : queue)
            if (j.key == key) sizes.emplace_back(j.w, j.h);
        if (running.key == key && busy) sizes.emplace_back(running.w, running.h);
        for (auto& d : done)
            if (d.key == key) sizes.emplace_back(d.w, d.h);
    }
    void Take(std::vector<Done>& out) {
        std::lock_guard lock(mutex);
        for (auto& d : done)
            out.push_back(d);
        done.clear();
    }
    // Waits until everything asked is finished, at most until `until`; true when it is.
    bool WaitIdle(std::chrono::steady_clock::time_point until) {
        std::unique_lock lock(mutex);
        return finished.wait_until(lock, until, [&] { return queue.empty() && !busy; });
    }

private:
    void Run() {
#ifdef __linux__
        pthread_setname_np(pthread_self(), "rasteriser");
#endif
        std::unique_lock lock(mutex);
        while (true) {
            wake.wait(lock, [&] { return stopping || !queue.empty(); });
            if (stopping) return;
            running = std::move(queue.front());
            queue.pop_front();
            busy = true;
            lock.unlock();
            RasterPixels pixels =
                RasteriseSvg(running.bytes.data(), running.bytes.size(), running.w, running.h);
            lock.lock();
            busy = false;
            if (stopping) {
                Free(pixels);
                return;
            }
            done.push_back({running.key, running.bytesId, running.w, running.h, pixels});
            running.bytes = {};
            finished.notify_all();
        }
    }

    std::mutex mutex;
    std::condition_variable wake, finished;
    std::deque<Job> queue;
    Job running;
    bool busy = false;
    std::vector<Done> done;
    bool stopping = false;
    std::thread thread;
};

} // namespace

struct Renderer::Impl {
    explicit Impl(SDL_Renderer* r) : sdl(r), fonts(r) {
        SDL_RendererInfo info{};
        software = r && SDL_GetRendererInfo(r, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
    }
    ~Impl() {
        for (auto& [k, e] : sprites)
            Release(e);
        for (auto& v : veils)
            SDL_DestroyTexture(v.texture);
    }

    // A translucent plain rectangle (a fade, a dimmed background) costs the software renderer
    // ten times more as a blended fill than as copies of an opaque texture of its colour with an
    // alpha modulation. One tile of each colour is kept and laid over the rectangle; a colour
    // that changes every frame (a tint fading) would otherwise leave a tile per frame behind, so
    // only the most recently used few are kept.
    static constexpr int kVeilTile = 256;
    static constexpr std::size_t kMaxVeils = 8;
    struct Veil {
        std::uint32_t rgb;
        SDL_Texture* texture;
        std::int64_t lastUsed;
    };
    std::vector<Veil> veils;

    SDL_Texture* VeilFor(SDL_Color c) {
        std::uint32_t rgb = (std::uint32_t(c.r) << 16) | (std::uint32_t(c.g) << 8) | c.b;
        for (auto& v : veils)
            if (v.rgb == rgb) {
                v.lastUsed = frame;
                return v.texture;
            }
        SDL_Texture* t =
            SDL_CreateTexture(sdl, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STATIC, kVeilTile, kVeilTile);
        if (!t) return nullptr;
        std::vector<std::uint32_t> pixels(static_cast<std::size_t>(kVeilTile) * kVeilTile, 0xFF000000u | rgb);
        SDL_UpdateTexture(t, nullptr, pixels.data(), kVeilTile * 4);
        SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
        if (veils.size() >= kMaxVeils) {
            auto oldest = std::min_element(veils.begin(), veils.end(), [](const Veil& a, const Veil& b) {
                return a.lastUsed < b.lastUsed;
            });
            if (oldest->lastUsed < frame) {
                SDL_DestroyTexture(oldest->texture);
                texturesDropped = true;
                veils.erase(oldest);
            }
        }
        veils.push_back({rgb, t, frame});
        return t;
    }

    // The veil's tiles over a screen rectangle (top-left origin), cut to the screen.
    void AddVeil(SDL_Texture* veil, int x0, int y0, int x1, int y1, Uint8 alpha) {
        x0 = std::max(x0, 0), y0 = std::max(y0, 0);
        x1 = std::min(x1, ScreenW()), y1 = std::min(y1, ScreenH());
        for (int y = y0; y < y1; y += kVeilTile)
            for (int x = x0; x < x1; x += kVeilTile) {
                const int w = std::min(kVeilTile, x1 - x), h = std::min(kVeilTile, y1 - y);
                Batch b{veil, 0, 0, 0, 0};
                b.kind = Kind::Copy;
                b.src = {0, 0, w, h};
                b.dst = {static_cast<float>(x), static_cast<float>(y), static_cast<float>(w),
                         static_cast<float>(h)};
                b.color = {255, 255, 255, alpha};
                b.item = static_cast<int>(items.size());
                batches.push_back(b);
            }
    }

    struct Raster {
        int w = 0, h = 0;
        SDL_Texture* texture = nullptr;
        std::int64_t lastUsed = 0;
    };
    std::size_t rasterBytes = 0; // of all rasters kept
    bool drawsEveryFrame = false;
    // Pictures are rasterised by the worker, not in the frame (the window's renderer); `now`
    // asks for what a frame needs at once all the same (screenshots, panels).
    bool background = false, now = false;
    std::unique_ptr<RasterWorker> worker;
    int missing = 0; // pictures this frame could not draw yet: their first raster is on its way
    std::vector<RasterWorker::Done> finished;
    std::unordered_set<ObjectId, ObjectIdHash> shownIds; // of `shown`, made when needed
    bool shownIdsFresh = false;
    ObjectId currentItem{}; // the graphic being walked
    std::vector<std::pair<int, int>> asked;
    struct SpriteEntry {
        const void* bytes = nullptr; // identity check: another sprite may reuse the address
        SDL_Texture* png = nullptr;
        std::vector<Raster> rasters;
        bool broken = false;
        Vector2 lastRequest; // drawn size asked for last, and for how many frames in a row
        int sameRequests = 0;
        std::int64_t lastRequestFrame = -1;
        bool askFailed = false; // a size the worker could not make: no more are asked
        std::string path;
    };
    struct TextEntry {
        std::string text;
        int face = -1, pixelSize = 0;
        Vector2 size;
        TextAnchor alignment{};
        HorizontalWrapMode horizontal{};
        VerticalWrapMode vertical{};
        float lineSpacing = 0;
        bool balance = false;
        bool rich = false;
        TextLayoutResult layout;
        std::vector<FontLibrary::Glyph> glyphs; // one per laid glyph, in its colour
        std::uint32_t baseRgb = 0xFFFFFFFFu;    // colour the untagged glyphs were baked in
        // Points into `fonts`, whose chains stay in place for its lifetime.
        FontLibrary::Chain* chain = nullptr;
        std::int64_t lastUsed = 0;
    };
    // Triangles, or an axis-aligned rectangle drawn as a copy or a fill: the software renderer
    // copies rectangles several times faster than it rasterises triangles.
    enum class Kind : int { Geometry, Copy, Fill };
    struct Batch {
        SDL_Texture* texture;
        int firstVertex, vertexCount, firstIndex, indexCount;
        Kind kind = Kind::Geometry;
        SDL_Rect src{};  // Copy: part of the texture (w == 0: all of it)
        SDL_FRect dst{}; // Copy, Fill: screen rectangle, top-left origin, whole pixels
        SDL_Color color{};
        int item = 0; // index of the item (the graphic) it belongs to
    };
    // What one graphic draws this frame: where, and a digest of how, so the next frame can tell
    // which parts of the screen changed.
    struct Item {
        ObjectId id;
        SDL_Rect box;       // the pixels it may touch, top-left origin
        std::uint64_t hash; // of its batches: textures, rectangles, colours, vertices
        bool exact;         // draws the same pixels clipped as unclipped (fills and unscaled copies)
    };

    void Release(SpriteEntry& e) {
        if (e.png || !e.rasters.empty()) texturesDropped = true;
        if (e.png) SDL_DestroyTexture(e.png);
        for (auto& r : e.rasters) {
            SDL_DestroyTexture(r.texture);
            rasterBytes -= static_cast<std::size_t>(r.w) * r.h * 4;
        }
        e.png = nullptr;
        e.rasters.clear();
    }

    SDL_Renderer* sdl;
    bool software = false;
    // Triangles made safe for the software rasteriser (see FitSoftwareTriangles).
    std::vector<SDL_Vertex> fitVertices;
    std::vector<int> fitIndices;
    FontLibrary fonts;
    std::unordered_map<const Sprite*, SpriteEntry> sprites;
    std::unordered_map<ObjectId, TextEntry, ObjectIdHash> texts;
    std::vector<SDL_Vertex> vertices;
    std::vector<int> indices;
    std::vector<Batch> batches;
    std::vector<Vector2> shape;
    std::vector<StyledChar> styled;
    float screenWidth = 0, screenHeight = 0;
    std::int64_t frame = 0;
    std::vector<Item> items, shown; // this frame's, and those the target shows
    std::size_t itemFirstBatch = 0;
    // A texture was destroyed: a new one may take its address, so what is on the target can no
    // longer be compared by texture; the next drawing of changes draws everything.
    bool texturesDropped = false;
    std::unordered_map<ObjectId, int, ObjectIdHash> shownIndex;
    std::vector<char> shownMatched;
    RenderStats* stats = nullptr;

    Batch& BatchFor(SDL_Texture* texture) {
        const int item = static_cast<int>(items.size());
        if (batches.empty() || batches.back().texture != texture || batches.back().kind != Kind::Geometry ||
            batches.back().item != item) {
            batches.push_back(
                {texture, static_cast<int>(vertices.size()), 0, static_cast<int>(indices.size()), 0});
            batches.back().item = item;
        }
        return batches.back();
    }

    // An unrotated, unmirrored frame maps its rect to a screen rectangle.
    static bool AxisAligned(const Affine2D& m) { return m.b == 0 && m.c == 0 && m.a > 0 && m.d > 0; }

    // Rectangles land on whole pixels; one within half a pixel of its source's size is drawn at
    // exactly that size, an unscaled copy.
    void AddRect(SDL_Texture* texture, const SDL_Rect& src, Vector2 worldMin, Vector2 worldMax, SDL_Color c) {
        Batch b{texture, 0, 0, 0, 0};
        b.kind = texture ? Kind::Copy : Kind::Fill;
        b.src = src;
        b.color = c;
        b.item = static_cast<int>(items.size());
        const float top = screenHeight - worldMax.y, w = worldMax.x - worldMin.x, h = worldMax.y - worldMin.y;
        int sw = src.w, sh = src.h;
        if (texture && sw <= 0) SDL_QueryTexture(texture, nullptr, nullptr, &sw, &sh);
        const float x = std::round(worldMin.x), y = std::round(top);
        float pw = std::round(worldMin.x + w) - x, ph = std::round(top + h) - y;
        if (texture && std::fabs(w - static_cast<float>(sw)) < 0.5f) pw = static_cast<float>(sw);
        if (texture && std::fabs(h - static_cast<float>(sh)) < 0.5f) ph = static_cast<float>(sh);
        if (pw < 1 || ph < 1) return;
        b.dst = {x, y, pw, ph};
        batches.push_back(b);
    }

    int ScreenW() const { return static_cast<int>(std::lround(screenWidth)); }
    int ScreenH() const { return static_cast<int>(std::lround(screenHeight)); }

    // Closes the item of one graphic: its box, digest and whether it clips exactly.
    void EndItem(ObjectId id) {
        if (batches.size() == itemFirstBatch) return;
        Item it{id, {}, 0xcbf29ce484222325ull, true};
        int x0 = INT32_MAX, y0 = INT32_MAX, x1 = INT32_MIN, y1 = INT32_MIN;
        for (std::size_t i = itemFirstBatch; i < batches.size(); ++i) {
            const Batch& b = batches[i];
            const int ints[] = {
                static_cast<int>(b.kind), b.src.x, b.src.y, b.src.w, b.src.h, b.vertexCount, b.indexCount};
            const float floats[] = {b.dst.x, b.dst.y, b.dst.w, b.dst.h};
            const Uint8 color[] = {b.color.r, b.color.g, b.color.b, b.color.a};
            it.hash = HashBytes(it.hash, &b.texture, sizeof b.texture);
            it.hash = HashBytes(it.hash, ints, sizeof ints);
            it.hash = HashBytes(it.hash, floats, sizeof floats);
            it.hash = HashBytes(it.hash, color, sizeof color);
            if (b.kind == Kind::Geometry) {
                it.exact = false;
                it.hash = HashBytes(it.hash, vertices.data() + b.firstVertex,
                                    static_cast<std::size_t>(b.vertexCount) * sizeof(SDL_Vertex));
                it.hash = HashBytes(it.hash, indices.data() + b.firstIndex,
                                    static_cast<std::size_t>(b.indexCount) * sizeof(int));
                for (int v = b.firstVertex; v < b.firstVertex + b.vertexCount; ++v) {
                    const SDL_FPoint p = vertices[static_cast<std::size_t>(v)].position;
                    x0 = std::min(x0, static_cast<int>(std::floor(p.x)) - 1);
                    y0 = std::min(y0, static_cast<int>(std::floor(p.y)) - 1);
                    x1 = std::max(x1, static_cast<int>(std::ceil(p.x)) + 1);
                    y1 = std::max(y1, static_cast<int>(std::ceil(p.y)) + 1);
                }
                continue;
            }
            const int bx = static_cast<int>(b.dst.x), by = static_cast<int>(b.dst.y);
            const int bw = static_cast<int>(b.dst.w), bh = static_cast<int>(b.dst.h);
            if (b.kind == Kind::Copy) {
                int sw = b.src.w, sh = b.src.h;
                if (sw <= 0) SDL_QueryTexture(b.texture, nullptr, nullptr, &sw, &sh);
                if (sw != bw || sh != bh) it.exact = false;
            }
            x0 = std::min(x0, bx), y0 = std::min(y0, by);
            x1 = std::max(x1, bx + bw), y1 = std::max(y1, by + bh);
        }
        x0 = std::max(x0, 0), y0 = std::max(y0, 0);
        x1 = std::min(x1, ScreenW()), y1 = std::min(y1, ScreenH());
        it.box = {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
        items.push_back(it);
    }

    SDL_Vertex Vertex(Vector2 world, Vector2 uv, SDL_Color c) const {
        return {{world.x, screenHeight - world.y}, c, {uv.x, uv.y}};
    }

    bool OffScreen(const NodeFrame& f, const Rect& r) const {
        Vector2 p[4] = {f.world.Apply({r.x, r.y}), f.world.Apply({r.x + r.width, r.y}),
                        f.world.Apply({r.x, r.y + r.height}), f.world.Apply({r.x + r.width, r.y + r.height})};
        float x0 = p[0].x, x1 = p[0].x, y0 = p[0].y, y1 = p[0].y;
        for (auto& q : p)
            x0 = std::min(x0, q.x), x1 = std::max(x1, q.x), y0 = std::min(y0, q.y), y1 = std::max(y1, q.y);
        return x1 < 0 || y1 < 0 || x0 > screenWidth || y0 > screenHeight;
    }

    SDL_Texture* SpriteTexture(const Sprite& sprite, Vector2 px) {
        SpriteEntry& e = sprites[&sprite];
        if (e.bytes != sprite.bytes.data()) {
            Release(e);
            e = SpriteEntry{};
            e.bytes = sprite.bytes.data();
        }
        if (e.broken) return nullptr;
        auto fail = [&](const char* what) -> SDL_Texture* {
            e.broken = true;
            Log::Once("sprite:" + sprite.path, LogLevel::Warning,
                      "cannot draw picture " + sprite.path + ": " + what + " (" + SDL_GetError() + ")");
            return nullptr;
        };
        if (sprite.format == Sprite::Format::Png) {
            if (e.png) return e.png;
            SDL_RWops* rw = SDL_RWFromConstMem(sprite.bytes.data(), static_cast<int>(sprite.bytes.size()));
            SDL_Surface* s = rw ? IMG_LoadTyped_RW(rw, 1, "PNG") : nullptr;
            if (!s) return fail("damaged PNG");
            e.png = SDL_CreateTextureFromSurface(sdl, s);
            SDL_FreeSurface(s);
            if (!e.png) return fail("no texture");
            SDL_SetTextureBlendMode(e.png, SDL_BLENDMODE_BLEND);
            SDL_SetTextureScaleMode(e.png, SDL_ScaleModeLinear);
            if (stats) ++stats->spritesRasterised;
            return e.png;
        }
        // A raster of exactly the drawn size makes the draw an unscaled copy. A size that keeps
        // changing (a hop, a pulse) is served by a raster near it, scaled, until it settles.
        const int w = std::clamp(static_cast<int>(std::lround(px.x)), 1, static_cast<int>(kMaxRaster));
        const int h = std::clamp(static_cast<int>(std::lround(px.y)), 1, static_cast<int>(kMaxRaster));
        if (Vector2{static_cast<float>(w), static_cast<float>(h)} == e.lastRequest) {
            if (e.lastRequestFrame != frame) ++e.sameRequests;
        } else {
            e.lastRequest = {static_cast<float>(w), static_cast<float>(h)}, e.sameRequests = 0;
        }
        e.lastRequestFrame = frame;
        Raster* best = nullptr;
        float bestDistance = 0;
        for (auto& r : e.rasters) {
            const float sx = static_cast<float>(r.w) / static_cast<float>(w);
            const float sy = static_cast<float>(r.h) / static_cast<float>(h);
            if (sx < kReuseBelow || sx > kReuseAbove || sy < kReuseBelow || sy > kReuseAbove) continue;
            const float distance = std::fabs(sx - 1) + std::fabs(sy - 1);
            if (!best || distance < bestDistance) best = &r, bestDistance = distance;
        }
        const bool exact = best && best->w == w && best->h == h;
        if (!best || (!exact && e.sameRequests >= kSettleRequests)) {
            // Meanwhile the nearest raster there is serves, scaled; with none yet, the picture
            // waits for its first. One that takes the place of another on a graphic already on
            // screen (a new face) cannot wait without the graphic vanishing: it is rasterised now.
            Raster* meanwhile = best ? best : (background && !now ? Nearest(e, w, h) : nullptr);
            if (background && !now && (meanwhile || !ShownLastTime(currentItem))) {
                e.path = sprite.path;
                Ask(sprite, e, w, h, /*exactOnly=*/best != nullptr);
                if (!meanwhile) {
                    ++missing;
                    return nullptr;
                }
                best = meanwhile;
            } else {
                SDL_Texture* t = Rasterise(sprite, w, h);
                if (!t) return fail("the SVG cannot be rasterised");
                best = &AddRaster(sprite, e, w, h, t);
            }
        }
        best->lastUsed = frame;
        return best->texture;
    }

    Raster& AddRaster(const Sprite& sprite, SpriteEntry& e, int w, int h, SDL_Texture* t) {
        if (stats) ++stats->spritesRasterised;
        e.rasters.push_back({w, h, t, frame});
        rasterBytes += static_cast<std::size_t>(w) * h * 4;
        // Mid-walk, what the last frame drew is still on screen and mostly drawn again
        // further on: dropping it would only rasterise it once more in this frame.
        if (rasterBytes > kRasterBudget) Trim(&sprite, drawsEveryFrame ? frame - 1 : frame);
        return e.rasters.back();
    }

    // Puts a raster of w × h in the worker's hands, unless one near enough is on its way (one of
    // exactly that size, with `exactOnly`). Older sizes not yet begun are withdrawn: the picture
    // has moved on from them.
    void Ask(const Sprite& sprite, SpriteEntry& e, int w, int h, bool exactOnly) {
        if (e.askFailed) return;
        if (!worker) worker = std::make_unique<RasterWorker>();
        worker->Asked(&sprite, asked);
        for (auto [aw, ah] : asked) {
            const float sx = static_cast<float>(aw) / static_cast<float>(w);
            const float sy = static_cast<float>(ah) / static_cast<float>(h);
            if (aw == w && ah == h) return;
            if (!exactOnly && sx >= kReuseBelow && sx <= kReuseAbove && sy >= kReuseBelow &&
                sy <= kReuseAbove)
                return;
        }
        worker->Withdraw(&sprite);
        worker->Queue({&sprite, e.bytes, sprite.bytes, w, h, e.rasters.empty()});
    }

    // The raster of the picture closest to w × h in scale, whatever its size.
    static Raster* Nearest(SpriteEntry& e, int w, int h) {
        Raster* best = nullptr;
        float bestDistance = 0;
        for (auto& r : e.rasters) {
            const float distance = std::fabs(std::log(static_cast<float>(r.w) / static_cast<float>(w))) +
                                   std::fabs(std::log(static_cast<float>(r.h) / static_cast<float>(h)));
            if (!best || distance < bestDistance) best = &r, bestDistance = distance;
        }
        return best;
    }

    // Takes in what the worker finished: textures made here, on the renderer's thread.
    void TakeFinished() {
        if (!worker) return;
        finished.clear();
        worker->Take(finished);
        for (auto& d : finished) {
            auto found = sprites.find(static_cast<const Sprite*>(d.key));
            SpriteEntry* e = found == sprites.end() ? nullptr : &found->second;
            const bool current = e && e->bytes == d.bytesId && !e->broken;
            const bool have =
                current && std::any_of(e->rasters.begin(), e->rasters.end(),
                                       [&](const Raster& r) { return r.w == d.w && r.h == d.h; });
            if (current && !have) {
                SDL_Texture* t = d.pixels.argb ? TextureFrom(d.pixels.argb) : nullptr;
                if (t) {
                    AddRaster(*found->first, *e, d.w, d.h, t);
                } else if (e->rasters.empty()) {
                    e->broken = true;
                    Log::Once("sprite:" + e->path, LogLevel::Warning,
                              "cannot draw picture " + e->path + ": the SVG cannot be rasterised");
                } else {
                    e->askFailed = true; // the rasters it has go on serving
                }
            }
            Free(d.pixels);
        }
        finished.clear();
    }

    SDL_Texture* TextureFrom(SDL_Surface* argb) {
        SDL_Texture* t = SDL_CreateTextureFromSurface(sdl, argb);
        if (!t) return nullptr;
        SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
        return t;
    }

    // The picture as an ARGB texture of exactly w × h pixels.
    SDL_Texture* Rasterise(const Sprite& sprite, int w, int h) {
        RasterPixels p = RasteriseSvg(sprite.bytes.data(), sprite.bytes.size(), w, h);
        SDL_Texture* t = p.argb ? TextureFrom(p.argb) : nullptr;
        Free(p);
        return t;
    }

    // Keeps the rasters within their budget: the least recently drawn go first, but none drawn
    // since frame `spared`, nor the last one of `keep`.
    void Trim(const Sprite* keep, std::int64_t spared) {
        while (rasterBytes > kRasterBudget) {
            SpriteEntry* oldestEntry = nullptr;
            std::size_t oldest = 0;
            for (auto& [key, e] : sprites)
                for (std::size_t i = 0; i < e.rasters.size(); ++i) {
                    const Raster& r = e.rasters[i];
                    if (r.lastUsed >= spared || (key == keep && i + 1 == e.rasters.size())) continue;
                    if (!oldestEntry || r.lastUsed < oldestEntry->rasters[oldest].lastUsed)
                        oldestEntry = &e, oldest = i;
                }
            if (!oldestEntry) return;
            DropRaster(*oldestEntry, oldest);
        }
    }

    void DropRaster(SpriteEntry& e, std::size_t i) {
        Raster& r = e.rasters[i];
        SDL_DestroyTexture(r.texture);
        rasterBytes -= static_cast<std::size_t>(r.w) * r.h * 4;
        texturesDropped = true;
        e.rasters.erase(e.rasters.begin() + static_cast<std::ptrdiff_t>(i));
    }

    void AddImage(const Image& img, const NodeFrame& f) {
        Color c = img.DrawColor();
        if (c.a <= 0) return;
        Rect r = img.DrawRect(f.local);
        if (r.width == 0 || r.height == 0 || OffScreen(f, r)) return;
        SDL_Texture* tex = nullptr;
        if (img.sprite) {
            float sx = f.world.ApplyVector({r.width, 0}).Length();
            float sy = f.world.ApplyVector({0, r.height}).Length();
            tex = SpriteTexture(*img.sprite, {sx, sy});
            if (!tex) return;
        }
        SDL_Color col = ToSdl(c);
        // Straight bars (horizontal and vertical fills) are rectangles too: the visible part.
        float u0 = 0, v0 = 0, u1 = 1, v1 = 1;
        bool straight = img.type != Image::Type::Filled || img.fillMethod == Image::FillMethod::Horizontal ||
                        img.fillMethod == Image::FillMethod::Vertical;
        if (img.type == Image::Type::Filled && straight) {
            float a = Clamp01(img.fillAmount);
            if (a <= 0) return;
            bool flip = img.fillOrigin == 1;
            if (img.fillMethod == Image::FillMethod::Horizontal)
                (flip ? u0 : u1) = flip ? 1 - a : a;
            else
                (flip ? v0 : v1) = flip ? 1 - a : a;
        }
        if (straight && AxisAligned(f.world)) {
            Rect part{r.x + u0 * r.width, r.y + v0 * r.height, (u1 - u0) * r.width, (v1 - v0) * r.height};
            Vector2 lo = f.world.Apply({part.x, part.y}),
                    hi = f.world.Apply({part.x + part.width, part.y + part.height});
            SDL_Rect src{};
            if (tex && (u0 > 0 || v0 > 0 || u1 < 1 || v1 < 1)) {
                int tw = 0, th = 0;
                SDL_QueryTexture(tex, nullptr, nullptr, &tw, &th);
                int x0 = static_cast<int>(std::lround(u0 * tw)), x1 = static_cast<int>(std::lround(u1 * tw));
                int y0 = static_cast<int>(std::lround((1 - v1) * th)),
                    y1 = static_cast<int>(std::lround((1 - v0) * th));
                if (x1 <= x0 || y1 <= y0) return;
                src = {x0, y0, x1 - x0, y1 - y0};
            }
            if (!tex && col.a < 255) {
                // Whole pixels as AddRect gives them.
                const int x0 = static_cast<int>(std::round(lo.x)), x1 = static_cast<int>(std::round(hi.x));
                const int y0 = static_cast<int>(std::round(screenHeight - hi.y)),
                          y1 = static_cast<int>(std::round(screenHeight - lo.y));
                if (x1 > x0 && y1 > y0 && static_cast<long>(x1 - x0) * (y1 - y0) >= 4096)
                    if (SDL_Texture* veil = VeilFor(col)) {
                        AddVeil(veil, x0, y0, x1, y1, col.a);
                        return;
                    }
            }
            AddRect(tex, src, lo, hi, col);
            return;
        }
        if (img.type != Image::Type::Filled) {
            Batch& b = BatchFor(tex);
            int base0 = static_cast<int>(vertices.size()) - b.firstVertex;
            for (Vector2 uv : {Vector2{0, 1}, Vector2{1, 1}, Vector2{1, 0}, Vector2{0, 0}})
                vertices.push_back(Vertex(f.world.Apply({r.x + uv.x * r.width, r.y + uv.y * r.height}),
                                          {uv.x, 1 - uv.y}, col));
            for (int k : {0, 1, 2, 0, 2, 3})
                indices.push_back(base0 + k);
            b.vertexCount += 4;
            b.indexCount += 6;
            return;
        }
        img.BuildShape(shape);
        if (shape.empty()) return;
        Batch& b = BatchFor(tex);
        for (Vector2 uv : shape) {
            indices.push_back(static_cast<int>(vertices.size()) - b.firstVertex);
            vertices.push_back(
                Vertex(f.world.Apply({r.x + uv.x * r.width, r.y + uv.y * r.height}), {uv.x, 1 - uv.y}, col));
        }
        b.vertexCount += static_cast<int>(shape.size());
        b.indexCount += static_cast<int>(shape.size());
    }

    // Leaves alpha out, so a fade does not change the colour glyphs are baked in.
    static std::uint32_t Rgb(Color c) {
        SDL_Color s = ToSdl(c);
        return (std::uint32_t(s.r) << 16) | (std::uint32_t(s.g) << 8) | s.b;
    }

    // Looks the glyphs up in their colours: tagged ones in the tag's, the rest in `base`.
    void ResolveGlyphs(TextEntry& e, Color tint, std::uint32_t baseRgb) {
        e.glyphs.clear();
        for (auto& g : e.layout.glyphs) {
            std::uint32_t rgb = g.color.r < 0 ? baseRgb : Rgb(Multiply(g.color, tint));
            e.glyphs.push_back(
                fonts.GlyphFor(fonts.FaceOf(*e.chain, g.codepoint), e.pixelSize, g.codepoint, rgb));
        }
        e.baseRgb = baseRgb;
    }

    TextEntry& Layout(const Text& t, int face, int pixelSize, Vector2 size) {
        TextEntry& e = texts[t.GetInstanceId()];
        e.lastUsed = frame;
        const std::uint32_t baseRgb = Rgb(t.DrawColor());
        if (e.face == face && e.pixelSize == pixelSize && e.size == size && e.alignment == t.alignment &&
            e.horizontal == t.horizontalOverflow && e.vertical == t.verticalOverflow &&
            e.lineSpacing == t.lineSpacing && e.balance == t.balanceLines && e.rich == t.supportRichText &&
            e.text == t.text) {
            // A new colour (not a fade of alpha) re-colours the glyphs; the layout stays.
            if (e.baseRgb != baseRgb) ResolveGlyphs(e, t.tint, baseRgb);
            return e;
        }
        e.text = t.text;
        e.face = face;
        e.pixelSize = pixelSize;
        e.size = size;
        e.alignment = t.alignment;
        e.horizontal = t.horizontalOverflow;
        e.vertical = t.verticalOverflow;
        e.lineSpacing = t.lineSpacing;
        e.balance = t.balanceLines;
        e.rich = t.supportRichText;
        // Characters outside any colour tag are marked, so a fade of the widget's alpha needs
        // no new layout.
        ParseRichText(t.text, t.supportRichText, Color{-1, -1, -1, -1}, styled);
        e.chain = &fonts.ChainFor(face);
        ChainMetrics metrics(fonts, *e.chain, pixelSize);
        TextLayoutSettings settings{size,          t.alignment,   t.horizontalOverflow, t.verticalOverflow,
                                    t.lineSpacing, t.balanceLines};
        LayoutText(styled, metrics, settings, e.layout);
        ResolveGlyphs(e, t.tint, baseRgb);
        if (stats) ++stats->textLayouts;
        return e;
    }

    void AddText(const Text& t, const NodeFrame& f, float canvasScale) {
        if (t.text.empty() || f.local.width <= 0 || OffScreen(f, f.local)) return;
        float s = canvasScale > 0 ? canvasScale : 1;
        int pixelSize = std::clamp(static_cast<int>(std::lround(t.fontSize * s)), 1, 512);
        int face = t.font ? fonts.FaceForFile(t.font->file.string(), t.font->faceIndex)
                          : fonts.FaceForFamily(t.fontFamily.empty() ? Text::DefaultFamily() : t.fontFamily);
        TextEntry& e = Layout(t, face, pixelSize, {f.local.width * s, f.local.height * s});
        Affine2D m = f.world * Affine2D::Translate({f.local.x, f.local.y}) * Affine2D::Scale(1 / s, 1 / s);
        Color base = t.DrawColor();
        const bool aligned = AxisAligned(m);
        for (std::size_t i = 0; i < e.glyphs.size(); ++i) {
            const FontLibrary::Glyph& g = e.glyphs[i];
            if (!g.page) continue;
            const LaidGlyph& lg = e.layout.glyphs[i];
            float alpha = lg.color.r < 0 ? base.a : lg.color.a * t.tint.a;
            if (alpha <= 0) continue;                // keeps its place in the layout, draws nothing
            SDL_Color col = ToSdl({1, 1, 1, alpha}); // the colour is in the glyph already
            float x0 = lg.x + static_cast<float>(g.offsetX), x1 = x0 + static_cast<float>(g.rect.w);
            float y1 = lg.baseline + static_cast<float>(g.top), y0 = y1 - static_cast<float>(g.rect.h);
            constexpr float inv = 1.0f / 1024.0f;
            float u0 = g.rect.x * inv, u1 = (g.rect.x + g.rect.w) * inv, v0 = g.rect.y * inv,
                  v1 = (g.rect.y + g.rect.h) * inv;
            if (aligned) {
                AddRect(g.page, g.rect, m.Apply({x0, y0}), m.Apply({x1, y1}), col);
                continue;
            }
            Batch& b = BatchFor(g.page);
            int base0 = static_cast<int>(vertices.size()) - b.firstVertex;
            vertices.push_back(Vertex(m.Apply({x0, y1}), {u0, v0}, col));
            vertices.push_back(Vertex(m.Apply({x1, y1}), {u1, v0}, col));
            vertices.push_back(Vertex(m.Apply({x1, y0}), {u1, v1}, col));
            vertices.push_back(Vertex(m.Apply({x0, y0}), {u0, v1}, col));
            for (int k : {0, 1, 2, 0, 2, 3})
                indices.push_back(base0 + k);
            b.vertexCount += 4;
            b.indexCount += 6;
        }
    }

    // What a frame walks, kept as long as the world's tree is as it was (Engine::StructureVersion):
    // the active nodes that hold an active and enabled picture or text, or lead to one, in the
    // order of the tree, each with its parent's place in the list (-1 for a root), its drawn
    // components and where its part of the tree ends in the list. A frame computes the nodes'
    // frames along it and draws the components, and never reaches the nodes and components that
    // draw nothing.
    struct WalkedNode {
        const Node* node;
        int parent;
        std::size_t firstDrawn, drawnCount;
        std::size_t end; // one past the last entry of the node's part of the tree
    };
    struct Drawn {
        const Component* component;
        bool text;
    };
    std::vector<WalkedNode> walk;
    std::vector<Drawn> walkDrawn;
    std::vector<NodeFrame> walkFrames;
    std::uint64_t walkVersion = 0;
    // The parts of the tree the frame's walk is inside, with what was drawn when each began.
    struct OpenPart {
        std::size_t end, firstItem, firstBatch, firstVertex, firstIndex;
        int missingBefore;
    };
    std::vector<OpenPart> openParts;

    // Adds `node` and what is drawn under it to the walk; leaves it out when nothing is.
    bool AddToWalk(const Node& node, int parent) {
        const std::size_t at = walk.size();
        walk.push_back({&node, parent, walkDrawn.size(), 0, 0});
        for (auto& c : node.Components()) {
            if (!c->IsActiveAndEnabled()) continue;
            if (dynamic_cast<const Image*>(c.get()))
                walkDrawn.push_back({c.get(), false});
            else if (dynamic_cast<const Text*>(c.get()))
                walkDrawn.push_back({c.get(), true});
        }
        walk[at].drawnCount = walkDrawn.size() - walk[at].firstDrawn;
        bool draws = walk[at].drawnCount > 0;
        for (auto& child : node.Children())
            if (child->ActiveInHierarchy()) draws = AddToWalk(*child, static_cast<int>(at)) || draws;
        if (!draws)
            walk.resize(at);
        else
            walk[at].end = walk.size();
        return draws;
    }

    // What comes into view comes whole: a part of the tree none of which was on screen, with a
    // picture not ready yet, stays out of the frame (all of it, up to where something of it was
    // shown) until the picture is.
    void ClosePart(const OpenPart& part) {
        if (missing > part.missingBefore && !ShownBefore(part.firstItem)) {
            items.resize(part.firstItem);
            batches.resize(part.firstBatch);
            vertices.resize(part.firstVertex);
            indices.resize(part.firstIndex);
        }
    }

    void Walk(const Engine& engine) {
        if (walkVersion != engine.StructureVersion()) {
            walk.clear();
            walkDrawn.clear();
            for (auto& root : engine.Roots())
                if (root->ActiveInHierarchy()) AddToWalk(*root, -1);
            walkVersion = engine.StructureVersion();
        }
        walkFrames.resize(walk.size());
        openParts.clear();
        float canvasScale = 1;
        for (std::size_t i = 0; i < walk.size(); ++i) {
            while (!openParts.empty() && openParts.back().end <= i) {
                ClosePart(openParts.back());
                openParts.pop_back();
            }
            const WalkedNode& w = walk[i];
            openParts.push_back(
                {w.end, items.size(), batches.size(), vertices.size(), indices.size(), missing});
            if (w.parent < 0) {
                walkFrames[i] = RootFrame(*w.node);
                canvasScale = CanvasScale(*w.node);
            } else {
                walkFrames[i] = ChildFrame(*w.node, walkFrames[static_cast<std::size_t>(w.parent)]);
            }
            const NodeFrame& f = walkFrames[i];
            for (std::size_t k = w.firstDrawn; k < w.firstDrawn + w.drawnCount; ++k) {
                const Drawn& d = walkDrawn[k];
                itemFirstBatch = batches.size();
                currentItem = d.component->GetInstanceId();
                if (d.text)
                    AddText(static_cast<const Text&>(*d.component), f, canvasScale);
                else
                    AddImage(static_cast<const Image&>(*d.component), f);
                EndItem(d.component->GetInstanceId());
            }
        }
        while (!openParts.empty()) {
            ClosePart(openParts.back());
            openParts.pop_back();
        }
    }

    // Whether any item from `first` on was on the target last time it was drawn.
    bool ShownBefore(std::size_t first) {
        for (std::size_t i = first; i < items.size(); ++i)
            if (ShownLastTime(items[i].id)) return true;
        return false;
    }
    bool ShownLastTime(ObjectId id) {
        if (!shownIdsFresh) {
            shownIds.clear();
            for (const Item& it : shown)
                shownIds.insert(it.id);
            shownIdsFresh = true;
        }
        return shownIds.count(id) > 0;
    }

    void Build(const Engine& engine) {
        ++frame;
        TakeFinished();
        missing = 0;
        shownIdsFresh = false;
        vertices.clear();
        indices.clear();
        batches.clear();
        items.clear();
        screenWidth = engine.screenSize.x;
        screenHeight = engine.screenSize.y;
        Walk(engine);
        // Once the frame is walked, what it did not draw is what goes over the budget.
        if (drawsEveryFrame && rasterBytes > kRasterBudget) Trim(nullptr, frame);
        if (frame % 120 == 0) Evict();
    }

    void Evict() {
        std::erase_if(texts, [&](auto& kv) { return frame - kv.second.lastUsed > kEvictAfterFrames; });
        std::erase_if(veils, [&](Veil& v) {
            if (frame - v.lastUsed <= kEvictAfterFrames) return false;
            SDL_DestroyTexture(v.texture);
            texturesDropped = true;
            return true;
        });
        for (auto& [k, e] : sprites)
            for (std::size_t i = e.rasters.size(); i-- > 0;)
                if (frame - e.rasters[i].lastUsed > kEvictAfterFrames) DropRaster(e, i);
    }

    static bool Touch(const SDL_Rect& a, const SDL_Rect& b) {
        return a.x <= b.x + b.w && b.x <= a.x + a.w && a.y <= b.y + b.h && b.y <= a.y + a.h;
    }
    static bool Inside(const SDL_Rect& in, const SDL_Rect& out) {
        return in.x >= out.x && in.y >= out.y && in.x + in.w <= out.x + out.w && in.y + in.h <= out.y + out.h;
    }

    // Adds a region to redraw; regions that touch become their bounding box, and past a dozen
    // regions all become one.
    static void AddRegion(std::vector<SDL_Rect>& regions, SDL_Rect r) {
        if (r.w <= 0 || r.h <= 0) return;
        for (std::size_t k = 0; k < regions.size();) {
            if (!Touch(r, regions[k])) {
                ++k;
                continue;
            }
            SDL_UnionRect(&r, &regions[k], &r);
            regions.erase(regions.begin() + static_cast<std::ptrdiff_t>(k));
            k = 0;
        }
        regions.push_back(r);
        if (regions.size() > 12) {
            SDL_Rect all = regions[0];
            for (auto& q : regions)
                SDL_UnionRect(&all, &q, &all);
            regions.assign(1, all);
        }
    }

    // The regions where this frame's items differ from those shown: items that came, went,
    // changed, or moved in the drawing order (each with its old and new box). A scaled copy or
    // triangles touching a region widen it to their whole box, since they are not drawn quite
    // the same clipped; so every region is drawn exactly as a full redraw would draw it.
    void ChangedRegions(std::vector<SDL_Rect>& regions) {
        shownIndex.clear();
        for (std::size_t j = 0; j < shown.size(); ++j)
            shownIndex.emplace(shown[j].id, static_cast<int>(j));
        shownMatched.assign(shown.size(), 0);
        int highest = -1;
        for (const Item& it : items) {
            auto found = shownIndex.find(it.id);
            if (found == shownIndex.end()) {
                AddRegion(regions, it.box);
                continue;
            }
            const int j = found->second;
            const Item& old = shown[static_cast<std::size_t>(j)];
            shownMatched[static_cast<std::size_t>(j)] = 1;
            const bool reordered = j < highest;
            highest = std::max(highest, j);
            if (old.hash != it.hash || reordered || std::memcmp(&old.box, &it.box, sizeof it.box) != 0) {
                AddRegion(regions, old.box);
                AddRegion(regions, it.box);
            }
        }
        for (std::size_t j = 0; j < shown.size(); ++j)
            if (!shownMatched[j]) AddRegion(regions, shown[j].box);
        for (bool widened = true; widened && !regions.empty();) {
            widened = false;
            for (const Item& it : items) {
                if (it.exact || it.box.w <= 0) continue;
                bool touches = false, within = false;
                for (auto& r : regions) {
                    if (!SDL_HasIntersection(&it.box, &r)) continue;
                    touches = true;
                    if (Inside(it.box, r)) within = true;
                }
                if (touches && !within) {
                    AddRegion(regions, it.box);
                    widened = true;
                }
            }
        }
    }

    // Draws the batches, those whose item touches `clip` only when it is given.
    void DrawBatches(const SDL_Rect* clip) {
        SDL_SetRenderDrawBlendMode(sdl, SDL_BLENDMODE_BLEND);
        for (auto& b : batches) {
            if (clip && !SDL_HasIntersection(&items[static_cast<std::size_t>(b.item)].box, clip)) continue;
            switch (b.kind) {
            case Kind::Geometry: {
                const SDL_Vertex* v = vertices.data() + b.firstVertex;
                const int* ix = indices.data() + b.firstIndex;
                int vertexCount = b.vertexCount, indexCount = b.indexCount, tw = 0, th = 0;
                if (software && b.texture && SDL_QueryTexture(b.texture, nullptr, nullptr, &tw, &th) == 0 &&
                    FitSoftwareTriangles(v, vertexCount, ix, indexCount, tw, th, fitVertices, fitIndices)) {
                    v = fitVertices.data(), vertexCount = static_cast<int>(fitVertices.size());
                    ix = fitIndices.data(), indexCount = static_cast<int>(fitIndices.size());
                }
                if (indexCount > 0) SDL_RenderGeometry(sdl, b.texture, v, vertexCount, ix, indexCount);
                break;
            }
            case Kind::Copy:
                SDL_SetTextureColorMod(b.texture, b.color.r, b.color.g, b.color.b);
                SDL_SetTextureAlphaMod(b.texture, b.color.a);
                SDL_RenderCopyF(sdl, b.texture, b.src.w > 0 ? &b.src : nullptr, &b.dst);
                break;
            case Kind::Fill:
                // Opaque fills need no blending, which halves their cost in software.
                SDL_SetRenderDrawBlendMode(sdl, b.color.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
                SDL_SetRenderDrawColor(sdl, b.color.r, b.color.g, b.color.b, b.color.a);
                SDL_RenderFillRectF(sdl, &b.dst);
                SDL_SetRenderDrawBlendMode(sdl, SDL_BLENDMODE_BLEND);
                break;
            }
        }
    }

    std::uint64_t Hash(Color clear) const {
        std::uint64_t h = 0xcbf29ce484222325ull;
        h = HashBytes(h, &clear, sizeof clear);
        h = HashBytes(h, &screenWidth, sizeof screenWidth);
        h = HashBytes(h, &screenHeight, sizeof screenHeight);
        for (auto& it : items) {
            h = HashBytes(h, &it.hash, sizeof it.hash);
            h = HashBytes(h, &it.box, sizeof it.box);
        }
        return h | 1; // 0 means "nothing drawn yet"
    }
};

namespace {

// Measures texts for layout decisions of game code (a bubble sized to its text), with a font
// library of its own: metrics need no renderer.
Vector2 MeasureText(const Text& t, float width) {
    static FontLibrary fonts(nullptr);
    thread_local std::vector<StyledChar> chars;
    thread_local TextLayoutResult result;
    int face = t.font ? fonts.FaceForFile(t.font->file.string(), t.font->faceIndex)
                      : fonts.FaceForFamily(t.fontFamily.empty() ? Text::DefaultFamily() : t.fontFamily);
    FontLibrary::Chain& chain = fonts.ChainFor(face);
    int size = std::clamp(t.fontSize, 1, 512);
    ChainMetrics metrics(fonts, chain, size);
    ParseRichText(t.text, t.supportRichText, {}, chars);
    TextLayoutSettings settings;
    settings.size = {width < 0 ? 0 : width, 0};
    settings.horizontalOverflow = width < 0 ? HorizontalWrapMode::Overflow : HorizontalWrapMode::Wrap;
    settings.verticalOverflow = VerticalWrapMode::Overflow;
    settings.balance = t.balanceLines;
    settings.lineSpacing = t.lineSpacing;
    LayoutText(chars, metrics, settings, result);
    return result.preferredSize;
}

// The comma expression registers MeasureText during static initialisation and then yields true for
// the constant.
[[maybe_unused]] const bool measurerInstalled = (Text::SetMeasurer(&MeasureText), true);

} // namespace

Renderer::Renderer(SDL_Renderer* r) : renderer(r), impl(std::make_unique<Impl>(r)) {
    impl->stats = &stats;
}

Renderer::~Renderer() = default;

bool Renderer::Prepare(const Engine& engine) {
    Impl& d = *impl;
    d.Build(engine);
    stats.picturesMissing = d.missing;
    ++stats.framesBuilt;
    stats.glyphsRasterised = impl->fonts.glyphsRasterised;
    stats.cachedTextureBytes =
        static_cast<std::int64_t>(impl->rasterBytes) + impl->fonts.PageBytes() +
        static_cast<std::int64_t>(impl->veils.size()) * Impl::kVeilTile * Impl::kVeilTile * 4;
    preparedHash = impl->Hash(clearColor);
    return preparedHash != lastHash;
}

void Renderer::Draw() {
    SDL_Color c = ToSdl(clearColor);
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(renderer, c.r, c.g, c.b, c.a);
    SDL_RenderClear(renderer);
    impl->DrawBatches(nullptr);
    stats.drawCalls = static_cast<std::int64_t>(impl->batches.size());
    ++stats.framesDrawn;
    lastHash = preparedHash;
}

const std::vector<SDL_Rect>& Renderer::DrawChanges(bool full) {
    Impl& d = *impl;
    regions.clear();
    const SDL_Rect screen{0, 0, d.ScreenW(), d.ScreenH()};
    full = full || fullNext || d.texturesDropped ||
           std::memcmp(&shownClear, &clearColor, sizeof clearColor) != 0 || shownW != screen.w ||
           shownH != screen.h;
    if (!full) {
        d.ChangedRegions(regions);
        long long changed = 0;
        for (auto& r : regions)
            changed += static_cast<long long>(r.w) * r.h;
        // When most of the screen changed, one pass over all of it is cheaper than several.
        full = changed * 10 > static_cast<long long>(screen.w) * screen.h * 6;
    }
    if (full) {
        Draw();
        regions.assign(1, screen);
    } else if (!regions.empty()) {
        SDL_Color c = ToSdl(clearColor);
        for (auto& r : regions) {
            SDL_RenderSetClipRect(renderer, &r);
            SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
            SDL_SetRenderDrawColor(renderer, c.r, c.g, c.b, c.a);
            SDL_RenderFillRect(renderer, &r);
            d.DrawBatches(&r);
        }
        SDL_RenderSetClipRect(renderer, nullptr);
        stats.drawCalls = static_cast<std::int64_t>(d.batches.size());
        ++stats.framesDrawn;
        ++stats.framesDrawnInRegions;
    }
    lastHash = preparedHash;
    fullNext = false;
    shownClear = clearColor;
    shownW = screen.w;
    shownH = screen.h;
    d.texturesDropped = false;
    d.shown = d.items;
    return regions;
}

void Renderer::DrawFrame(const Engine& engine) {
    Prepare(engine);
    Draw();
}

void Renderer::SetDrawsEveryFrame(bool on) {
    impl->drawsEveryFrame = on;
}

void Renderer::SetRasterInBackground(bool on) {
    impl->background = on;
}

bool Renderer::WaitForRasters(double seconds) {
    if (!impl->worker) return true;
    return impl->worker->WaitIdle(std::chrono::steady_clock::now() +
                                  std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                      std::chrono::duration<double>(seconds)));
}

SDL_Texture* Renderer::SpriteTexture(const Sprite& sprite, Vector2 pixelSize) {
    impl->now = true;
    SDL_Texture* t = impl->SpriteTexture(sprite, pixelSize);
    impl->now = false;
    return t;
}

bool Renderer::ReadPixels(const Engine& engine, std::vector<std::uint8_t>& rgba, int& w, int& h,
                          std::string& error) {
    return ReadBack(&engine, rgba, w, h, error);
}

bool Renderer::ReadPreparedPixels(std::vector<std::uint8_t>& rgba, int& w, int& h, std::string& error) {
    return ReadBack(nullptr, rgba, w, h, error);
}

bool Renderer::ReadBack(const Engine* engine, std::vector<std::uint8_t>& rgba, int& w, int& h,
                        std::string& error) {
    if (engine) {
        w = static_cast<int>(std::lround(engine->screenSize.x));
        h = static_cast<int>(std::lround(engine->screenSize.y));
    } else {
        w = impl->ScreenW();
        h = impl->ScreenH();
    }
    if (w <= 0 || h <= 0) {
        error = "the screen has no size";
        return false;
    }
    SDL_Texture* target =
        SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
    if (!target) {
        error = std::string("cannot make a screenshot target: ") + SDL_GetError();
        return false;
    }
    SDL_Texture* previousTarget = SDL_GetRenderTarget(renderer);
    SDL_Rect viewport;
    SDL_RenderGetViewport(renderer, &viewport);
    std::uint64_t drawn = lastHash;
    bool ok = SDL_SetRenderTarget(renderer, target) == 0;
    if (ok) {
        SDL_RenderSetViewport(renderer, nullptr);
        // A picture of the world is whole: what it needs is rasterised for it at once.
        impl->now = true;
        if (engine)
            DrawFrame(*engine);
        else
            Draw();
        impl->now = false;
        rgba.assign(static_cast<std::size_t>(w) * h * 4, 0);
        ok = SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_RGBA32, rgba.data(), w * 4) == 0;
    }
    if (!ok) error = std::string("cannot read the screen back: ") + SDL_GetError();
    SDL_SetRenderTarget(renderer, previousTarget);
    SDL_RenderSetViewport(renderer, &viewport);
    SDL_DestroyTexture(target);
    lastHash = drawn; // the window still shows what it showed
    return ok;
}

bool Renderer::SaveScreenshot(const Engine& engine, const std::string& file, std::string& error) {
    std::vector<std::uint8_t> rgba;
    int w = 0, h = 0;
    // The && stops at the first failure, so `error` describes the step that failed and no file is
    // written from missing pixels.
    return ReadPixels(engine, rgba, w, h, error) && WritePng(file, rgba.data(), w, h, error);
}

bool WritePng(const std::string& file, const std::uint8_t* rgba, int w, int h, std::string& error) {
    // The surface borrows the caller's pixels instead of copying them, so they must stay alive
    // until it is freed. The cast serves SDL's signature; saving only reads.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(rgba), w, h, 32, w * 4,
                                                        SDL_PIXELFORMAT_RGBA32);
    if (!s) {
        error = std::string("cannot wrap the pixels: ") + SDL_GetError();
        return false;
    }
    int rc = IMG_SavePNG(s, file.c_str());
    SDL_FreeSurface(s);
    if (rc != 0) {
        error = "cannot write " + file + ": " + IMG_GetError();
        return false;
    }
    return true;
}

} // namespace kami
