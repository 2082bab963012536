/*
 * Resolves font families to files, opens and resizes the faces, picks a face per codepoint and
 * packs coloured glyphs into texture pages. A text's primary face leads to its Chain, FaceOf
 * chooses a face from it, and Advance or GlyphFor measures or rasterises with that face;
 * ChainMetrics offers the same path to the layout. Face ids are positions in `faces`, which only
 * grows, so they can be kept in the chains and cache keys. Results are cached for the library's
 * life, failed ones included, and Open is the shared gate to a usable font.
 */
#include "platform/render/FontLibrary.h"

#include "platform/engine/Log.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>

namespace kami {
namespace {

// Side of a square atlas page in pixels, and so also the largest glyph width or height that can be
// placed.
constexpr int kPageSize = 1024;

// Families tried after a text's own face: the Japanese face covers Latin, kana and most
// ideographs, the Traditional Chinese one the rest of Chinese; the last is a wide fallback.
const char* const kFallbackFamilies[] = {"Noto Sans CJK JP", "Noto Sans CJK TC", "Droid Sans Fallback",
                                         "sans-serif"};

// The static runs its initialiser once, so a failed start is logged once and remembered; Open then
// returns null for every face not yet open.
bool TtfReady() {
    static bool ready = [] {
        if (TTF_WasInit() == 0 && TTF_Init() != 0) {
            LogError(std::string("text cannot be drawn: ") + TTF_GetError());
            return false;
        }
        return true;
    }();
    return ready;
}

} // namespace

FontLibrary::FontLibrary(SDL_Renderer* r) : renderer(r) {
    TtfReady();
}

// The pages belong to the SDL renderer, so the library must be destroyed before it.
FontLibrary::~FontLibrary() {
    for (auto& f : faces)
        if (f.font) TTF_CloseFont(f.font);
    for (auto& p : pages)
        SDL_DestroyTexture(p.texture);
}

// `index` picks a face inside a collection file, so one file may give several ids. Adding a face
// can move the vector: do not hold a Face reference across this call.
int FontLibrary::FaceForFile(const std::string& file, int index) {
    for (std::size_t i = 0; i < faces.size(); ++i)
        if (faces[i].file == file && faces[i].index == index) return static_cast<int>(i);
    faces.push_back({file, index});
    return static_cast<int>(faces.size() - 1);
}

int FontLibrary::FaceForFamily(const std::string& family) {
    if (auto it = familyFaces.find(family); it != familyFaces.end()) return it->second;
    std::string file;
    int index = 0;
    if (FcInit()) {
        FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(family.c_str()));
        if (pattern) {
            // Fontconfig expects both substitutions on a pattern before it is matched.
            FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
            FcDefaultSubstitute(pattern);
            FcResult result = FcResultNoMatch;
            if (FcPattern* match = FcFontMatch(nullptr, pattern, &result)) {
                FcChar8* path = nullptr;
                // The path belongs to `match`, so it is copied into `file` before the pattern is
                // destroyed.
                if (FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path)
                    file = reinterpret_cast<const char*>(path);
                FcPatternGetInteger(match, FC_INDEX, 0, &index);
                FcPatternDestroy(match);
            }
            FcPatternDestroy(pattern);
        }
    }
    if (file.empty()) Log::Once("font:" + family, LogLevel::Warning, "no font found for \"" + family + "\"");
    int id = FaceForFile(file, index);
    // A family without a file still gets an id, under the empty file name. Marking it broken makes
    // Open return null, and FaceOf moves on to the next face.
    if (file.empty()) faces[id].broken = true;
    familyFaces[family] = id;
    return id;
}

// Chains are held by unique_ptr, so a returned reference stays valid while others are added;
// ChainMetrics keeps one.
FontLibrary::Chain& FontLibrary::ChainFor(int primary) {
    auto& slot = chains[primary];
    if (!slot) {
        slot = std::make_unique<Chain>();
        slot->faces.push_back(primary);
        for (const char* family : kFallbackFamilies) {
            int f = FaceForFamily(family);
            // Several families can resolve to the same file; each face is tried only once.
            if (std::find(slot->faces.begin(), slot->faces.end(), f) == slot->faces.end())
                slot->faces.push_back(f);
        }
    }
    return *slot;
}

TTF_Font* FontLibrary::Open(int face, int size) {
    Face& f = faces[face];
    if (f.font) {
        if (f.size != size) {
            if (TTF_SetFontSize(f.font, size) != 0) {
                Log::Once("fontsize:" + f.file + ":" + std::to_string(size), LogLevel::Warning,
                          "cannot set font " + f.file + " to " + std::to_string(size) +
                              " px: " + TTF_GetError());
                return nullptr;
            }
            f.size = size;
        }
        return f.font;
    }
    if (f.broken || !TtfReady()) return nullptr;
    f.font = TTF_OpenFontIndex(f.file.c_str(), size, f.index);
    if (!f.font) {
        // Remembered so that a bad file is not opened again for every glyph.
        f.broken = true;
        Log::Once("fontfile:" + f.file, LogLevel::Warning,
                  "cannot open font " + f.file + ": " + TTF_GetError());
        return nullptr;
    }
    TTF_SetFontHinting(f.font, TTF_HINTING_LIGHT);
    f.size = size;
    return f.font;
}

TTF_Font* FontLibrary::OpenAnySize(int face) {
    Face& f = faces[face];
    return f.font ? f.font : Open(face, 16);
}

// Returns a face id but caches the position in the chain: with faces {3, 0, 1} and a codepoint
// first covered by the second, 1 is stored and face 0 returned. When no face covers it, position 0
// stands, so the primary face draws its own missing-glyph shape.
int FontLibrary::FaceOf(Chain& chain, char32_t c) {
    if (auto it = chain.faceOf.find(c); it != chain.faceOf.end()) return chain.faces[it->second];
    int chosen = 0;
    for (std::size_t i = 0; i < chain.faces.size(); ++i) {
        // Coverage does not depend on the size; whatever size the face is at answers.
        TTF_Font* font = OpenAnySize(chain.faces[i]);
        if (font && TTF_GlyphIsProvided32(font, c)) {
            chosen = static_cast<int>(i);
            break;
        }
    }
    chain.faceOf[c] = chosen;
    return chain.faces[chosen];
}

float FontLibrary::Advance(int face, int size, char32_t c) {
    // Face, size and codepoint take separate bits: face 2, size 16, 'A' gives 0x0002001000000041.
    std::uint64_t key = Key(face, size, c);
    if (auto it = advances.find(key); it != advances.end()) return it->second;
    float adv = 0;
    if (TTF_Font* font = Open(face, size)) {
        int minx, maxx, miny, maxy, a = 0;
        if (TTF_GlyphMetrics32(font, c, &minx, &maxx, &miny, &maxy, &a) == 0) adv = static_cast<float>(a);
    }
    advances[key] = adv;
    return adv;
}

std::int64_t FontLibrary::PageBytes() const {
    // Four bytes per pixel, so each page counts 4,194,304 bytes however full it is.
    return static_cast<std::int64_t>(pages.size()) * kPageSize * kPageSize * 4;
}

// Fills shelves from left to right, downwards, on the newest page only. On an empty page a 20x30
// glyph gets (0, 0), leaving shelfX 21 and shelfHeight 31; the extra pixel keeps neighbours apart.
// If shelfX has reached 1010, another 20 wide glyph would end at 1030, so it starts a new shelf 31
// lower.
bool FontLibrary::Place(int w, int h, SDL_Texture*& page, SDL_Rect& rect) {
    if (w > kPageSize || h > kPageSize) return false;
    // The first pass tries the current page, the second the fresh one, where any glyph that passed
    // the size check fits.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (!pages.empty()) {
            Page& p = pages.back();
            if (p.shelfX + w > kPageSize) {
                p.shelfY += p.shelfHeight;
                p.shelfX = 0;
                p.shelfHeight = 0;
            }
            if (p.shelfY + h <= kPageSize) {
                rect = {p.shelfX, p.shelfY, w, h};
                p.shelfX += w + 1;
                p.shelfHeight = std::max(p.shelfHeight, h + 1);
                page = p.texture;
                return true;
            }
        }
        SDL_Texture* t = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC,
                                           kPageSize, kPageSize);
        if (!t) return false;
        SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
        pages.push_back({t, 0, 0, 0});
    }
    return false;
}

// The reference stays valid as the cache grows, because unordered_map does not move its elements.
// A glyph that could not be drawn or placed is cached with a null page and keeps its advance.
const FontLibrary::Glyph& FontLibrary::GlyphFor(int face, int size, char32_t c, std::uint32_t rgb) {
    GlyphKey key{Key(face, size, c), rgb};
    if (auto it = glyphs.find(key); it != glyphs.end()) return it->second;
    Glyph g;
    g.advance = Advance(face, size, c);
    if (TTF_Font* font = Open(face, size)) {
        int minx = 0, maxx, miny, maxy, a;
        TTF_GlyphMetrics32(font, c, &minx, &maxx, &miny, &maxy, &a);
        SDL_Color colour{static_cast<Uint8>(rgb >> 16), static_cast<Uint8>(rgb >> 8), static_cast<Uint8>(rgb),
                         255};
        SDL_Surface* s = TTF_RenderGlyph32_Blended(font, c, colour);
        if (s && s->w > 0 && s->h > 0) {
            SDL_Surface* argb = s->format->format == SDL_PIXELFORMAT_ARGB8888
                                    ? s
                                    : SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
            if (argb && Place(argb->w, argb->h, g.page, g.rect)) {
                SDL_UpdateTexture(g.page, &g.rect, argb->pixels, argb->pitch);
                // A glyph reaching left of the pen is shifted by that much: minx -2 gives -2,
                // while minx 3 gives 0.
                g.offsetX = std::min(minx, 0);
                g.top = TTF_FontAscent(font);
                ++glyphsRasterised;
            }
            // `argb` may be `s` itself; only a converted copy is freed here, so nothing is freed
            // twice.
            if (argb && argb != s) SDL_FreeSurface(argb);
        }
        if (s) SDL_FreeSurface(s);
    }
    return glyphs.emplace(key, g).first->second;
}

ChainMetrics::ChainMetrics(FontLibrary& l, FontLibrary::Chain& c, int s) : lib(l), chain(c), size(s) {}

// Measures with the face that FaceOf picks, so a fallback glyph gets its own face's width.
float ChainMetrics::Advance(char32_t c) {
    return lib.Advance(lib.FaceOf(chain, c), size, c);
}

// Taken from the primary face alone, so fallback glyphs do not move the baseline. If it cannot be
// opened, size 20 gives an ascent of 20 and a line height of 24.
float ChainMetrics::Ascent() {
    TTF_Font* f = lib.Open(chain.faces[0], size);
    return f ? static_cast<float>(TTF_FontAscent(f)) : static_cast<float>(size);
}

float ChainMetrics::LineHeight() {
    TTF_Font* f = lib.Open(chain.faces[0], size);
    return f ? static_cast<float>(TTF_FontLineSkip(f)) : static_cast<float>(size) * 1.2f;
}

} // namespace kami
