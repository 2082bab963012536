#pragma once

#include "platform/engine/EnumList.h"
#include "platform/engine/Math.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace kami {

// How to measure glyphs of one font at one pixel size (the renderer supplies it).
class GlyphMetrics {
public:
    virtual ~GlyphMetrics() = default;
    [[nodiscard]] virtual float Advance(char32_t codepoint) = 0;
    [[nodiscard]] virtual float Ascent() = 0;
    // Distance from one baseline to the next at a line spacing of 1.
    [[nodiscard]] virtual float LineHeight() = 0;
};

KAMI_NAMESPACE_ENUM(TextAnchor, UpperLeft, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight,
                    LowerLeft, LowerCenter, LowerRight);
KAMI_NAMESPACE_ENUM(HorizontalWrapMode, Wrap, Overflow);
KAMI_NAMESPACE_ENUM(VerticalWrapMode, Truncate, Overflow);

struct StyledChar {
    char32_t codepoint = 0;
    Color color;
};

// Decodes UTF-8 (invalid bytes become U+FFFD) and, with `richText`, turns <color=#RRGGBB> /
// <color=#RRGGBBAA> ... </color> (nested) into per-character colours. Anything that is not a
// well-formed colour tag stays as text. Characters outside tags take `baseColor`.
void ParseRichText(std::string_view utf8, bool richText, Color baseColor, std::vector<StyledChar>& out);

struct LaidGlyph {
    char32_t codepoint = 0;
    float x = 0;        // left of the pen position, from the rect's left edge
    float baseline = 0; // from the rect's bottom edge, y up
    float advance = 0;
    Color color;
    int line = 0;
};

struct TextLayoutSettings {
    Vector2 size; // the rectangle to lay out in, pixels
    TextAnchor alignment = TextAnchor::UpperLeft;
    HorizontalWrapMode horizontalOverflow = HorizontalWrapMode::Wrap;
    VerticalWrapMode verticalOverflow = VerticalWrapMode::Truncate;
    float lineSpacing = 1;
    // Wrapped lines as even as the width allows (the fewest lines, the widest as narrow as it
    // can be) instead of each filled in turn.
    bool balance = false;
};

struct TextLayoutResult {
    std::vector<LaidGlyph> glyphs; // every visible-or-not character that takes space, in order
    int lineCount = 0;             // lines laid out (before truncation)
    int shownLines = 0;            // lines that fit (all of them unless truncated)
    Vector2 preferredSize;         // the size the text needs without truncation
};

// Lays out styled characters: explicit line breaks, wrapping inside the width at spaces and
// between CJK characters, never inside a Latin word (a word longer than a line is split),
// with the usual CJK rules: closing punctuation and small kana never start a line, opening
// brackets never end one. A text with kana in it is Japanese: it breaks where a word of kanji or
// katakana begins, and inside a katakana word or between a kanji and its okurigana only when the
// line offers no such place. Colours never change where lines break.
void LayoutText(const std::vector<StyledChar>& chars, GlyphMetrics& metrics,
                const TextLayoutSettings& settings, TextLayoutResult& result);

// Character classes used by the line breaker (exposed for tests and tools).
[[nodiscard]] bool IsCjkBreakable(char32_t c);
[[nodiscard]] bool IsNoLineStart(char32_t c);
[[nodiscard]] bool IsNoLineEnd(char32_t c);

} // namespace kami
