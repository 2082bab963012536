#pragma once

// Internal to the renderer: includes SDL headers.
#include "platform/ui/TextLayout.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace kami {

// Font faces found through fontconfig or named by file, opened per pixel size, with a fallback
// chain per text so Latin, Chinese and Japanese all draw; and a glyph atlas in textures.
class FontLibrary final {
public:
    explicit FontLibrary(SDL_Renderer* renderer);
    ~FontLibrary();
    FontLibrary(const FontLibrary&) = delete;
    FontLibrary& operator=(const FontLibrary&) = delete;

    // A face by family name (fontconfig) or by file; the id is stable for the process.
    int FaceForFamily(const std::string& family);
    int FaceForFile(const std::string& file, int index);

    // Faces to try in order for a text whose own face is `primary`.
    struct Chain {
        std::vector<int> faces;
        std::unordered_map<char32_t, int> faceOf; // codepoint → position in `faces`
    };
    Chain& ChainFor(int primary);
    int FaceOf(Chain& chain, char32_t c);

    // The face set to `pixelSize`. A face is opened once and resized on demand: each opened size
    // of a large CJK face holds its own copy of the face's tables, and the layout asks for many.
    // The font stays at that size until the next call for the same face.
    TTF_Font* Open(int face, int pixelSize);

    struct Glyph {
        SDL_Texture* page = nullptr;
        SDL_Rect rect{}; // in the page
        int offsetX = 0; // from the pen position
        int top = 0;     // from the baseline up to the top of the rect
        float advance = 0;
    };
    // The glyph drawn in colour `rgb` (0xRRGGBB). The colour is baked into the glyph's pixels:
    // the software renderer copies unmodulated pixels many times faster than it modulates them.
    // Null page: the glyph draws nothing (space, empty outline).
    const Glyph& GlyphFor(int face, int pixelSize, char32_t c, std::uint32_t rgb);
    float Advance(int face, int pixelSize, char32_t c);

    std::int64_t glyphsRasterised = 0;
    [[nodiscard]] std::int64_t PageBytes() const;

private:
    struct Face {
        std::string file;
        int index = 0;
        bool broken = false;
        TTF_Font* font = nullptr; // opened on first use
        int size = 0;             // the size `font` is set to
    };
    TTF_Font* OpenAnySize(int face);
    struct Page {
        SDL_Texture* texture = nullptr;
        int shelfY = 0, shelfX = 0, shelfHeight = 0;
    };
    static std::uint64_t Key(int face, int size, char32_t c) {
        return (std::uint64_t(face) << 48) ^ (std::uint64_t(size) << 32) ^ c;
    }
    bool Place(int w, int h, SDL_Texture*& page, SDL_Rect& rect);

    SDL_Renderer* renderer;
    std::vector<Face> faces;
    std::map<std::string, int> familyFaces;
    std::map<int, std::unique_ptr<Chain>> chains;
    struct GlyphKey {
        std::uint64_t glyph;
        std::uint32_t rgb;
        bool operator==(const GlyphKey&) const = default;
    };
    struct GlyphKeyHash {
        std::size_t operator()(const GlyphKey& k) const noexcept {
            return k.glyph * 0x9E3779B97F4A7C15ull ^ k.rgb;
        }
    };
    std::unordered_map<GlyphKey, Glyph, GlyphKeyHash> glyphs;
    std::unordered_map<std::uint64_t, float> advances;
    std::vector<Page> pages;
};

// Glyph measurements of one text's fallback chain at one size, for the layout.
class ChainMetrics final : public GlyphMetrics {
public:
    ChainMetrics(FontLibrary& lib, FontLibrary::Chain& chain, int pixelSize);
    float Advance(char32_t c) override;
    float Ascent() override;
    float LineHeight() override;

private:
    FontLibrary& lib;
    FontLibrary::Chain& chain;
    int size;
};

} // namespace kami
