// Writes lettering as SVG paths: the glyph outlines of a font face, laid out on one line and
// scaled to a box. The title artwork's lettering is drawn as paths (the rasteriser draws no text).
//
//   kamishibai-titleart FONT FACE-INDEX TEXT WIDTH HEIGHT FILL STROKE > out.svg
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Collects the path data of one glyph while FreeType walks its outline. X and Y map font
// coordinates to the SVG box; Y subtracts because font y grows upwards and SVG y downwards. The
// division by 64 is matched by a factor of 64 in the scale that main sets, so change both
// together.
struct Pen {
    std::string d;
    double ox = 0, scale = 1, baseline = 0;
    double X(const FT_Vector* v) const { return ox + v->x / 64.0 * scale; }
    double Y(const FT_Vector* v) const { return baseline - v->y / 64.0 * scale; }
    void Add(const char* op, const FT_Vector* a, const FT_Vector* b = nullptr, const FT_Vector* c = nullptr) {
        char buf[160];
        std::snprintf(buf, sizeof buf, "%s%.1f %.1f", op, X(a), Y(a));
        d += buf;
        if (b) {
            std::snprintf(buf, sizeof buf, " %.1f %.1f", X(b), Y(b));
            d += buf;
        }
        if (c) {
            std::snprintf(buf, sizeof buf, " %.1f %.1f", X(c), Y(c));
            d += buf;
        }
    }
};

// FreeType reports no end of contour, so each new contour first closes the one before it; main
// adds the final Z. Like the other callbacks, it gets the Pen through the user pointer and returns
// 0, since any other value would stop the decomposition.
int MoveTo(const FT_Vector* to, void* u) {
    auto* p = static_cast<Pen*>(u);
    if (!p->d.empty()) p->d += "Z";
    p->Add("M", to);
    return 0;
}
int LineTo(const FT_Vector* to, void* u) {
    static_cast<Pen*>(u)->Add("L", to);
    return 0;
}
int ConicTo(const FT_Vector* c, const FT_Vector* to, void* u) {
    static_cast<Pen*>(u)->Add("Q", c, to);
    return 0;
}
int CubicTo(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* u) {
    static_cast<Pen*>(u)->Add("C", c1, c2, to);
    return 0;
}

// Turns UTF-8 into code points, taking the sequence length from the lead byte. For E3 81 82, n is
// 3 and the mask 0x0F leaves 3; adding six bits per following byte gives 0xC1, then 0x3042. The
// check against s.size() keeps a sequence cut off at the end from reading past the string.
std::vector<char32_t> Decode(const std::string& s) {
    std::vector<char32_t> out;
    for (std::size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        int n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        char32_t cp = n == 1 ? c : c & (0xFF >> (n + 1));
        for (int k = 1; k < n && i + k < s.size(); ++k)
            cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        out.push_back(cp);
        i += n;
    }
    return out;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 8) {
        std::fprintf(stderr, "usage: %s FONT FACE-INDEX TEXT WIDTH HEIGHT FILL STROKE\n", argv[0]);
        return 2;
    }
    FT_Library lib;
    FT_Face face;
    if (FT_Init_FreeType(&lib) || FT_New_Face(lib, argv[1], std::atoi(argv[2]), &face)) {
        std::fprintf(stderr, "cannot open %s\n", argv[1]);
        return 1;
    }
    const double w = std::atof(argv[4]), h = std::atof(argv[5]);
    FT_Set_Char_Size(face, 0, 1000 * 64, 72, 72);
    const auto text = Decode(argv[3]);
    double advance = 0;
    for (char32_t c : text) {
        // FT_LOAD_NO_SCALE keeps advances and outlines in font units, the same units as the
        // ascender and descender used below. Characters that fail to load are skipped here and in
        // the drawing loop alike, so the measured width matches what is drawn.
        if (FT_Load_Char(face, c, FT_LOAD_NO_SCALE | FT_LOAD_NO_BITMAP)) continue;
        advance += face->glyph->advance.x;
    }
    const double em = face->units_per_EM;
    const double ascent = face->ascender, descent = -face->descender;
    const double margin = 16;
    // The tighter direction decides the size. In a 632 by 132 box, an advance of 3000 allows 600 /
    // 3000 = 0.2, but ascent 800 plus descent 200 allows only 100 / 1000 = 0.1, so scale is 6.4.
    const double scale = std::min((w - 2 * margin) / advance, (h - 2 * margin) / (ascent + descent)) * 64;
    Pen pen;
    pen.scale = scale;
    pen.ox = (w - advance * scale / 64) / 2;
    // Centres the span from ascent to descent: with those numbers the baseline is 66 + 30 = 96, so
    // the text reaches from 16 to 116.
    pen.baseline = h / 2 + (ascent - descent) * scale / 64 / 2;
    (void)em;
    FT_Outline_Funcs funcs{MoveTo, LineTo, ConicTo, CubicTo, 0, 0};
    std::string paths;
    for (char32_t c : text) {
        if (FT_Load_Char(face, c, FT_LOAD_NO_SCALE | FT_LOAD_NO_BITMAP)) continue;
        pen.d.clear();
        FT_Outline_Decompose(&face->glyph->outline, &funcs, &pen);
        // A glyph without contours, such as a space, writes no path but still moves the pen by its
        // advance.
        if (!pen.d.empty()) paths += "  <path d=\"" + pen.d + "Z\"/>\n";
        pen.ox += face->glyph->advance.x * scale / 64;
    }
    std::printf(
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%g\" height=\"%g\" viewBox=\"0 0 %g %g\">\n"
        "<g fill=\"%s\" fill-rule=\"nonzero\" stroke=\"%s\" stroke-width=\"3\" stroke-linejoin=\"round\">\n"
        "%s</g>\n</svg>\n",
        w, h, w, h, argv[6], argv[7], paths.c_str());
    FT_Done_Face(face);
    FT_Done_FreeType(lib);
    return 0;
}
