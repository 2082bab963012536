/*
 * Turns marked-up UTF-8 into positioned, coloured glyphs in two stages. ParseRichText decodes the
 * string into one StyledChar per character, with colour tags already resolved; LayoutText measures
 * those characters, breaks them into lines, and places the visible ones in the rectangle.
 * BreakLines does the breaking and asks BreakBefore how good each position is, which in turn rests
 * on the character classes. Line breaking sees only code points and advances. LayoutText keeps its
 * working buffers per thread, so a GlyphMetrics must not lay out other text on the same thread
 * while it is being asked.
 */
#include "platform/ui/TextLayout.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace kami {
namespace {

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Accepts six or eight hex digits without the `#`. On failure `out` is left as it was.
bool ParseHexColor(std::string_view s, Color& out) {
    if (s.size() != 6 && s.size() != 8) return false;
    // The last two digits default to 15, so a colour without alpha is opaque: 15 * 16 + 15 = 255.
    // `ff8000` gives 255, 128 and 0, each divided by 255.
    int v[8] = {0, 0, 0, 0, 0, 0, 15, 15};
    for (std::size_t i = 0; i < s.size(); ++i)
        if ((v[i] = HexDigit(s[i])) < 0) return false;
    out = {(v[0] * 16 + v[1]) / 255.0f, (v[2] * 16 + v[3]) / 255.0f, (v[4] * 16 + v[5]) / 255.0f,
           (v[6] * 16 + v[7]) / 255.0f};
    return true;
}

// Names must match exactly, in lower case; `Red` is not found.
bool NamedColor(std::string_view name, Color& out) {
    struct Entry {
        const char* name;
        unsigned rgb;
    };
    static constexpr Entry table[] = {
        {"aqua", 0x00ffff},   {"black", 0x000000},     {"blue", 0x0000ff},    {"brown", 0xa52a2a},
        {"cyan", 0x00ffff},   {"darkblue", 0x0000a0},  {"fuchsia", 0xff00ff}, {"green", 0x008000},
        {"grey", 0x808080},   {"lightblue", 0xadd8e6}, {"lime", 0x00ff00},    {"magenta", 0xff00ff},
        {"maroon", 0x800000}, {"navy", 0x000080},      {"olive", 0x808000},   {"orange", 0xffa500},
        {"purple", 0x800080}, {"red", 0xff0000},       {"silver", 0xc0c0c0},  {"teal", 0x008080},
        {"white", 0xffffff},  {"yellow", 0xffff00},
    };
    for (const Entry& e : table)
        if (name == e.name) {
            out = {((e.rgb >> 16) & 255) / 255.0f, ((e.rgb >> 8) & 255) / 255.0f, (e.rgb & 255) / 255.0f, 1};
            return true;
        }
    return false;
}

// Length of an opening colour tag at the start of `s` (0: not one) and its colour.
std::size_t OpeningTag(std::string_view s, Color& color) {
    constexpr std::string_view head = "<color=";
    if (!s.starts_with(head)) return 0;
    std::size_t close = s.find('>');
    if (close == std::string_view::npos) return 0;
    std::string_view value = s.substr(head.size(), close - head.size());
    // The value may be wrapped in a matching pair of single or double quotes, which are dropped.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    bool ok = !value.empty() && value.front() == '#' ? ParseHexColor(value.substr(1), color)
                                                     : NamedColor(value, color);
    // The length counts the closing bracket: `<color=red>` gives 11. An unknown colour gives 0, so
    // the caller keeps the tag as plain text.
    return ok ? close + 1 : 0;
}

// Decodes one UTF-8 sequence; malformed input yields U+FFFD and consumes one byte.
char32_t DecodeUtf8(std::string_view s, std::size_t& i) {
    auto b = static_cast<unsigned char>(s[i]);
    // The high bits of the first byte give the sequence length; a stray continuation byte gives 0.
    // For E3 81 82 the length is 3, and the payload bits 3, 1 and 2 join up to U+3042.
    int len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    if (len == 0 || i + len > s.size()) {
        ++i;
        return 0xFFFD;
    }
    char32_t c = len == 1 ? b : len == 2 ? (b & 0x1f) : len == 3 ? (b & 0x0f) : (b & 0x07);
    for (int k = 1; k < len; ++k) {
        auto n = static_cast<unsigned char>(s[i + k]);
        if ((n >> 6) != 2) {
            ++i;
            return 0xFFFD;
        }
        c = (c << 6) | (n & 0x3f);
    }
    // The smallest code point each length may encode. C0 80 decodes to 0, below the 0x80 needed
    // for two bytes, so it becomes U+FFFD, as do surrogates and values past U+10FFFF.
    static constexpr char32_t minimum[5] = {0, 0, 0x80, 0x800, 0x10000};
    i += len;
    if (c < minimum[len] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0xFFFD;
    return c;
}

// A line feed is not a space here, because BreakLines treats it as a forced break.
bool IsSpace(char32_t c) {
    return c == ' ' || c == '\t' || c == 0x3000 || c == 0xA0;
}

bool InList(char32_t c, std::u32string_view list) {
    return list.find(c) != std::u32string_view::npos;
}

// The middle dot U+30FB is left out, while the long-vowel mark U+30FC and the half-width forms
// count.
bool IsKatakana(char32_t c) {
    return (c >= 0x30A1 && c <= 0x30FA) || c == 0x30FC || (c >= 0x31F0 && c <= 0x31FF) ||
           (c >= 0xFF66 && c <= 0xFF9F);
}
bool IsHiragana(char32_t c) {
    return c >= 0x3041 && c <= 0x309F;
}
// The iteration mark U+3005 counts as kanji, since it stands for a repeated one.
bool IsKanji(char32_t c) {
    return (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0x3400 && c <= 0x4DBF) || c == 0x3005 ||
           (c >= 0xF900 && c <= 0xFAFF) || (c >= 0x20000 && c <= 0x3FFFF);
}

// How good a break before chars[i] is. Japanese (a text with kana in it) is broken at phrase
// starts: where a word of kanji or katakana begins after kana or after another script. Inside a
// katakana word, between a kanji and the kana that follow it (okurigana, particles), inside a
// run of kana or of kanji, a break is only taken when the line offers no phrase start.
enum class Break { None, Weak, Good };

// Needs `i` of at least 1. The order of the tests matters: a closing mark is refused even after a
// space. In Japanese text a break between kana and a following kanji is Good, between two kanji
// Weak, and between a kanji and following hiragana Weak.
Break BreakBefore(const std::vector<StyledChar>& chars, std::size_t i, bool japanese) {
    char32_t prev = chars[i - 1].codepoint, cur = chars[i].codepoint;
    if (IsSpace(cur)) return Break::None;
    if (IsNoLineStart(cur)) return Break::None;
    if (IsSpace(prev)) return Break::Good;
    if (IsNoLineEnd(prev)) return Break::None;
    if (IsCjkBreakable(prev) || IsCjkBreakable(cur)) {
        if (!japanese) return Break::Good;
        const bool prevWord = IsKanji(prev) || IsKatakana(prev) || IsHiragana(prev);
        if (!prevWord) return Break::Good; // after punctuation or a Latin word
        if (IsKatakana(cur)) return IsKatakana(prev) ? Break::Weak : Break::Good;
        if (IsKanji(cur)) return IsKanji(prev) ? Break::Weak : Break::Good;
        if (IsHiragana(cur)) return Break::Weak; // okurigana, particles, the rest of a kana word
        return Break::Good;
    }
    // Between other characters only a hyphen allows a break: `well-known` may split after it, but
    // a run of hyphens stays together.
    return prev == '-' && cur != '-' ? Break::Good : Break::None;
}

// Covers characters from `begin` up to but not including `end`. The range may end in spaces, which
// `width` leaves out.
struct Line {
    std::size_t begin, end;
    float width;
};

// Breaks the text into lines no wider than `maxWidth` (when wrapping): at the last good break
// that fits, else the last weak one, else inside the word. Returns how many breaks were not good.
int BreakLines(const std::vector<StyledChar>& chars, const std::vector<float>& advances, bool wrap,
               float maxWidth, bool japanese, std::vector<Line>& lines) {
    const std::size_t n = chars.size();
    lines.clear();
    auto visibleWidth = [&](std::size_t b, std::size_t e) {
        while (e > b && IsSpace(chars[e - 1].codepoint))
            --e;
        float w = 0;
        for (std::size_t k = b; k < e; ++k)
            w += advances[k];
        return w;
    };
    int poor = 0;
    std::size_t lineStart = 0;
    // Indices of the latest break candidates on this line. They count only when greater than
    // `lineStart`, so older values need no clearing.
    std::size_t lastGood = 0, lastWeak = 0;
    float width = 0;
    bool wrapped = false; // the current line began at a wrap (leading spaces are dropped)
    for (std::size_t i = 0; i < n; ++i) {
        if (wrapped && i == lineStart && IsSpace(chars[i].codepoint)) {
            ++lineStart;
            continue;
        }
        char32_t c = chars[i].codepoint;
        // The line feed belongs to neither line. One at the very end of the text still leaves an
        // empty last line.
        if (c == '\n') {
            lines.push_back({lineStart, i, visibleWidth(lineStart, i)});
            lineStart = i + 1;
            lastGood = lastWeak = lineStart;
            width = 0;
            wrapped = false;
            continue;
        }
        if (i > lineStart) {
            const Break b = BreakBefore(chars, i, japanese);
            if (b == Break::Good) lastGood = i;
            if (b == Break::Weak) lastWeak = i;
        }
        // A line takes at least one character however narrow the width, which keeps the loop
        // moving forward. Spaces never cause a wrap, and the small tolerance absorbs rounding in
        // the summed widths.
        if (wrap && i > lineStart && !IsSpace(c) && width + advances[i] > maxWidth + 0.01f) {
            std::size_t brk;
            // With advances of 10 and a width of 35, `ab cd` overflows at `c`, where 30 + 10
            // passes the limit. The good break is at index 3, so the first line holds `ab` and its
            // space, with a width of 20.
            if (lastGood > lineStart)
                brk = lastGood;
            else if (lastWeak > lineStart)
                brk = lastWeak, ++poor;
            else if (IsNoLineStart(c)) {
                width += advances[i]; // hangs past the edge rather than starting the next line
                continue;
            } else
                brk = i, ++poor;
            lines.push_back({lineStart, brk, visibleWidth(lineStart, brk)});
            lineStart = lastGood = lastWeak = brk;
            wrapped = true;
            width = 0;
            i = brk - 1; // re-measure the carried characters on the new line
            continue;
        }
        width += advances[i];
    }
    // Runs even for empty text, so there is at least one line.
    lines.push_back({lineStart, n, visibleWidth(lineStart, n)});
    return poor;
}

} // namespace

// Covers kana, ideographs, CJK punctuation, Hangul syllables and the full-width and half-width
// forms: scripts where a line may break without a space.
bool IsCjkBreakable(char32_t c) {
    return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFFEF) || (c >= 0x20000 && c <= 0x3FFFF);
}

// Besides refusing a break, this class lets BreakLines hang such a character past the edge when
// the line offers no earlier break.
bool IsNoLineStart(char32_t c) {
    static constexpr std::u32string_view list = U",.!?:;)]}%"
                                                U"、。，．・：；？！ヽヾゝゞ々〻ーぁぃぅぇぉっゃゅょゎゕゖァ"
                                                U"ィゥェォッャュョヮヵヶㇰㇱㇲㇳㇴㇵㇶㇷㇸㇹㇺㇻㇼㇽㇾㇿ"
                                                U"」』）〕］｝〉》】〙〗〟’”｠»～…‥％゛゜‐゠–〜｡､｣ｰﾞﾟ";
    return InList(c, list);
}

bool IsNoLineEnd(char32_t c) {
    static constexpr std::u32string_view list = U"([{「『（〔［｛〈《【〘〖〝‘“｟«｢";
    return InList(c, list);
}

// The innermost open tag sets the colour, and closing it brings back the one outside. A closing
// tag with nothing open stays as text, and a tag left open lasts to the end.
void ParseRichText(std::string_view s, bool richText, Color baseColor, std::vector<StyledChar>& out) {
    out.clear();
    std::vector<Color> stack;
    std::size_t i = 0;
    while (i < s.size()) {
        if (richText && s[i] == '<') {
            Color c;
            if (std::size_t n = OpeningTag(s.substr(i), c)) {
                stack.push_back(c);
                i += n;
                continue;
            }
            if (!stack.empty() && s.substr(i).starts_with("</color>")) {
                stack.pop_back();
                i += 8;
                continue;
            }
        }
        char32_t cp = DecodeUtf8(s, i);
        // Dropped so that a CR LF pair counts as one line break.
        if (cp == '\r') continue;
        out.push_back({cp, stack.empty() ? baseColor : stack.back()});
    }
}

void LayoutText(const std::vector<StyledChar>& chars, GlyphMetrics& metrics,
                const TextLayoutSettings& settings, TextLayoutResult& result) {
    result.glyphs.clear();
    const std::size_t n = chars.size();
    const bool wrap = settings.horizontalOverflow == HorizontalWrapMode::Wrap;
    // A negative width is treated as zero.
    const float maxWidth = std::max(0.0f, settings.size.x);

    // Kept across calls on this thread: no allocation once warmed up.
    thread_local std::vector<Line> lines;
    // Holds trial layouts, so that `lines` stays intact until a balanced one is accepted.
    thread_local std::vector<Line> tried;
    thread_local std::vector<float> advances;
    advances.resize(n);
    bool japanese = false;
    // Advances are measured once here and reused by every trial layout. A single kana anywhere
    // makes the whole text Japanese for the breaker.
    for (std::size_t i = 0; i < n; ++i) {
        const char32_t c = chars[i].codepoint;
        advances[i] = c == '\n' ? 0 : metrics.Advance(c);
        japanese = japanese || IsHiragana(c) || IsKatakana(c);
    }
    const int poor = BreakLines(chars, advances, wrap, maxWidth, japanese, lines);
    if (wrap && settings.balance && lines.size() > 1) {
        // The narrowest width that still needs no more lines and no worse breaks: every line as
        // long as the others allow, so that no last line is left with a single word.
        auto fits = [&](float w) {
            // Each call overwrites `tried` with the layout for `w`.
            return BreakLines(chars, advances, true, w, japanese, tried) <= poor &&
                   tried.size() <= lines.size();
        };
        // Binary search in which `hi` is the narrowest width known to fit; the full width fits by
        // definition. From 400 it takes 10 halvings to bring the gap under half a unit.
        float lo = 0, hi = maxWidth;
        for (int step = 0; step < 16 && hi - lo > 0.5f; ++step) {
            const float mid = (lo + hi) * 0.5f;
            (fits(mid) ? hi : lo) = mid;
        }
        // The last probe may have been a width that failed, so `tried` is laid out again at `hi`
        // before the swap.
        if (fits(hi) && tried.size() == lines.size()) std::swap(lines, tried);
    }

    const float fontLine = metrics.LineHeight();
    const float step = fontLine * settings.lineSpacing;
    const float ascent = metrics.Ascent();
    const int count = static_cast<int>(lines.size());
    // Spacing applies between lines only: with a line height of 20 and a spacing of 1.5, three
    // lines take 2 * 30 + 20 = 80.
    auto blockHeight = [&](int k) { return k <= 0 ? 0.0f : (k - 1) * step + fontLine; };
    int shown = count;
    // The first line is kept even when it is taller than the rectangle.
    if (settings.verticalOverflow == VerticalWrapMode::Truncate) {
        while (shown > 1 && blockHeight(shown) > settings.size.y + 0.01f)
            --shown;
    }
    float widest = 0;
    for (auto& l : lines)
        widest = std::max(widest, l.width);
    result.lineCount = count;
    result.shownLines = shown;
    result.preferredSize = {widest, blockHeight(count)};

    // Relies on TextAnchor being declared row by row, three to a row: MiddleRight is 5, so column
    // 2 and row 1.
    const int column = static_cast<int>(settings.alignment) % 3;
    const int row = static_cast<int>(settings.alignment) / 3;
    const float block = blockHeight(shown);
    // Height of the block's top above the bottom edge. For a rectangle 100 high and a block of 80,
    // it is 100 for upper, 90 for middle and 80 for lower.
    float top = row == 0 ? settings.size.y : row == 1 ? (settings.size.y + block) * 0.5f : block;
    float baseline = std::round(top - ascent);
    for (int li = 0; li < shown; ++li, baseline -= step) {
        const Line& l = lines[li];
        // Trailing spaces are not in `l.width`, so a right-aligned line ends with its last visible
        // character at the edge. A line wider than the rectangle gets a negative start when
        // centred or right-aligned.
        float x = column == 0 ? 0 : column == 1 ? (maxWidth - l.width) * 0.5f : maxWidth - l.width;
        x = std::round(x);
        float y = std::round(baseline);
        for (std::size_t k = l.begin; k < l.end; ++k) {
            char32_t c = chars[k].codepoint;
            // Spaces give no glyph but still move the pen.
            if (!IsSpace(c) && c != '\n') result.glyphs.push_back({c, x, y, advances[k], chars[k].color, li});
            x += advances[k];
        }
    }
}

} // namespace kami
