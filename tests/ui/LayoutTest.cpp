#include "platform/ui/TextLayout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace kami;

namespace {

// Latin 10 px, CJK 20 px, ascent 8, lines 12 apart: easy numbers for line breaking.
class FixedMetrics final : public GlyphMetrics {
public:
    float Advance(char32_t c) override { return IsCjkBreakable(c) ? 20.0f : 10.0f; }
    float Ascent() override { return 8; }
    float LineHeight() override { return 12; }
};

std::string Utf8(char32_t c) {
    std::string s;
    if (c < 0x80)
        s += static_cast<char>(c);
    else if (c < 0x800)
        s += {static_cast<char>(0xC0 | (c >> 6)), static_cast<char>(0x80 | (c & 0x3F))};
    else if (c < 0x10000)
        s += {static_cast<char>(0xE0 | (c >> 12)), static_cast<char>(0x80 | ((c >> 6) & 0x3F)),
              static_cast<char>(0x80 | (c & 0x3F))};
    else
        s += {static_cast<char>(0xF0 | (c >> 18)), static_cast<char>(0x80 | ((c >> 12) & 0x3F)),
              static_cast<char>(0x80 | ((c >> 6) & 0x3F)), static_cast<char>(0x80 | (c & 0x3F))};
    return s;
}

TextLayoutResult Layout(const std::string& text, float width, TextLayoutSettings settings = {}) {
    std::vector<StyledChar> chars;
    ParseRichText(text, true, {1, 1, 1, 1}, chars);
    FixedMetrics m;
    // The width argument counts only when the caller gave no box; a box set in settings wins over
    // it. The default height of 1000 has room for 83 lines of 12, so wrapping tests never lose
    // lines to truncation.
    if (settings.size.x == 0) settings.size = {width, 1000};
    TextLayoutResult r;
    LayoutText(chars, m, settings, r);
    return r;
}

// The laid-out lines as text (spaces are not laid glyphs, so words run together per line).
std::vector<std::string> Lines(const TextLayoutResult& r) {
    std::vector<std::string> lines;
    for (auto& g : r.glyphs) {
        // Grows by line index, not by one, so a line without glyphs between two others stays as an
        // empty string and later lines keep their numbers.
        if (g.line >= static_cast<int>(lines.size())) lines.resize(g.line + 1);
        lines[g.line] += Utf8(g.codepoint);
    }
    return lines;
}

TEST(TextLayout, WrapsLatinAtSpacesAndCjkBetweenCharactersWithLineBreakRules) {
    struct Case {
        const char* text;
        float width;
        std::vector<std::string> lines;
    };
    const std::vector<Case> cases = {
        {"hello world foo", 60, {"hello", "world", "foo"}},
        {"hello world foo", 110, {"helloworld", "foo"}},
        {"abcdefghijkl", 50, {"abcde", "fghij", "kl"}}, // a word longer than a line
        {"あいうえおか", 100, {"あいうえお", "か"}},
        {"あいうえお。", 100, {"あいうえ", "お。"}},     // 。 never starts a line
        {"「あいうえ」お", 100, {"「あいう", "え」お"}}, // 」 pulls its character along
        {"あいう「えお", 80, {"あいう", "「えお"}},      // 「 never ends a line
        {"背包沒空間。已放入收藏庫。", 100, {"背包沒空", "間。已放入", "收藏庫。"}},
        {"あ。", 20, {"あ。"}},                                // hangs when nothing else can move
        {"見てInventoryを", 100, {"見て", "Inventory", "を"}}, // the Latin word stays whole
        {"line one\nline two", 1000, {"lineone", "linetwo"}},
        {"スペースが足りない", 40, {"ス", "ペー", "スが", "足り", "ない"}}, // ー never starts a line
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Lines(Layout(c.text, c.width)), c.lines);
    }
}

TEST(TextLayout, NoLineStartsWithClosingPunctuationWhateverTheWidth) {
    const std::string text = "「背包沒空間。」已放入收藏庫、スペースが足りない！ごめんなさい？はい。";
    // The narrowest width holds two CJK characters and each step adds one more, so the break falls
    // at a different place in the text from one width to the next.
    for (float width = 40; width <= 300; width += 20) {
        auto lines = Lines(Layout(text, width));
        // Starts at 1 because the first line begins where the text does, not at a break.
        for (std::size_t i = 1; i < lines.size(); ++i) {
            std::vector<StyledChar> first;
            // Rich text is off, as the line is parsed just to decode its first code point from
            // UTF-8.
            ParseRichText(lines[i], false, {}, first);
            EXPECT_FALSE(IsNoLineStart(first.front().codepoint)) << "width " << width << ": " << lines[i];
        }
    }
}

TEST(TextLayout, ColourTagsNeverMoveGlyphs) {
    const std::string plain = "The bag is full. 背包沒空間。The item went to the archive.";
    auto reference = Layout(plain, 120);
    ASSERT_GT(reference.lineCount, 2);
    std::vector<StyledChar> chars;
    ParseRichText(plain, false, {}, chars);
    // The typewriter's text at every step: the unrevealed tail wrapped in a transparent tag.
    for (std::size_t i = 0; i <= chars.size(); ++i) {
        std::string head, tail;
        for (std::size_t k = 0; k < chars.size(); ++k)
            (k < i ? head : tail) += Utf8(chars[k].codepoint);
        auto r = Layout(head + "<color=#00000000>" + tail + "</color>", 120);
        ASSERT_EQ(r.glyphs.size(), reference.glyphs.size()) << i;
        for (std::size_t g = 0; g < r.glyphs.size(); ++g) {
            EXPECT_EQ(r.glyphs[g].x, reference.glyphs[g].x);
            EXPECT_EQ(r.glyphs[g].baseline, reference.glyphs[g].baseline);
        }
    }
}

TEST(TextLayout, RichTextColoursNestAndMalformedTagsStayText) {
    std::vector<StyledChar> out;
    const Color base{0.5f, 0.5f, 0.5f, 1};
    ParseRichText("a<color=#FF0000>b<color=#00FF0080>c</color>d</color>e", true, base, out);
    ASSERT_EQ(out.size(), 5u);
    EXPECT_EQ(out[0].color, base);
    EXPECT_EQ(out[1].color, (Color{1, 0, 0, 1}));
    EXPECT_NEAR(out[2].color.a, 128 / 255.0f, 1e-6);
    EXPECT_EQ(out[2].color.g, 1);
    EXPECT_EQ(out[3].color, (Color{1, 0, 0, 1}));
    EXPECT_EQ(out[4].color, base);

    auto text = [&](const std::string& s, bool rich = true) {
        ParseRichText(s, rich, base, out);
        std::string r;
        for (auto& c : out)
            r += Utf8(c.codepoint);
        return r;
    };
    EXPECT_EQ(text("<color=#12>x</color>"), "<color=#12>x</color>");        // bad colour: all literal
    EXPECT_EQ(text("x</color>"), "x</color>");                              // nothing to close
    EXPECT_EQ(text("<color=#00000000>open to the end"), "open to the end"); // unclosed runs on
    EXPECT_EQ(text("<color=red>r</color>"), "r");
    EXPECT_EQ(text("<color=#FF0000>r</color>", false), "<color=#FF0000>r</color>");
    EXPECT_EQ(text("a\xff"
                   "b"),
              "a\xEF\xBF\xBD"
              "b"); // invalid UTF-8 becomes the replacement character
}

TEST(TextLayout, NineAnchorsPlaceTheBlock) {
    struct Case {
        TextAnchor anchor;
        float x, baseline;
    };
    // "ab" is 20 wide, one line 12 high (ascent 8) in a 100 × 100 box.
    const std::vector<Case> cases = {
        {TextAnchor::UpperLeft, 0, 92},     {TextAnchor::UpperCenter, 40, 92},
        {TextAnchor::UpperRight, 80, 92},   {TextAnchor::MiddleLeft, 0, 48},
        {TextAnchor::MiddleCenter, 40, 48}, {TextAnchor::MiddleRight, 80, 48},
        {TextAnchor::LowerLeft, 0, 4},      {TextAnchor::LowerCenter, 40, 4},
        {TextAnchor::LowerRight, 80, 4},
    };
    for (const auto& c : cases) {
        TextLayoutSettings s;
        s.size = {100, 100};
        s.alignment = c.anchor;
        auto r = Layout("ab", 100, s);
        ASSERT_EQ(r.glyphs.size(), 2u);
        EXPECT_EQ(r.glyphs[0].x, c.x) << static_cast<int>(c.anchor);
        EXPECT_EQ(r.glyphs[0].baseline, c.baseline) << static_cast<int>(c.anchor);
    }
}

TEST(TextLayout, OverflowAndLineSpacing) {
    TextLayoutSettings s;
    s.size = {50, 30}; // room for two lines of 12
    auto truncated = Layout("aaaa bbbb cccc", 50, s);
    // Two words need 90, so each gets its own line. lineCount and preferredSize describe the whole
    // text (3 × 12 = 36), while shownLines and the glyphs stop at what fits in 30.
    EXPECT_EQ(truncated.lineCount, 3);
    EXPECT_EQ(truncated.shownLines, 2);
    EXPECT_EQ(Lines(truncated), (std::vector<std::string>{"aaaa", "bbbb"}));
    EXPECT_EQ(truncated.preferredSize.y, 36);

    s.verticalOverflow = VerticalWrapMode::Overflow;
    EXPECT_EQ(Layout("aaaa bbbb cccc", 50, s).shownLines, 3);

    // Without a width limit nothing wraps, so the three words share one line.
    s.horizontalOverflow = HorizontalWrapMode::Overflow;
    EXPECT_EQ(Layout("aaaa bbbb cccc", 50, s).lineCount, 1);

    // Clears both overflow modes set above, so the text wraps again.
    s = {};
    s.size = {50, 1000};
    s.lineSpacing = 2;
    auto spaced = Layout("aaaa bbbb", 50, s);
    ASSERT_EQ(spaced.lineCount, 2);
    // Twice the 12 px line height; the first line has the larger baseline because y points up.
    EXPECT_EQ(spaced.glyphs.front().baseline - spaced.glyphs.back().baseline, 24);
}

} // namespace

namespace {

TEST(TextLayout, BalancedLinesLeaveNoWordAlone) {
    struct Case {
        const char* text;
        float width;
        std::vector<std::string> filled, balanced;
    };
    const std::vector<Case> cases = {
        // filled in turn, the last line takes the one word left over
        {"My alarm clock didn't ring. It always rings.",
         400,
         {"Myalarmclockdidn'tring.Italways", "rings."},
         {"Myalarmclockdidn't", "ring.Italwaysrings."}},
        {"aaaa bbbb cccc dddd eeee", 200, {"aaaabbbbccccdddd", "eeee"}, {"aaaabbbbcccc", "ddddeeee"}},
        {"我的鬧鐘沒有響。它每天都會響的。",
         300,
         {"我的鬧鐘沒有響。它每天都會響", "的。"},
         {"我的鬧鐘沒有響。", "它每天都會響的。"}},
        // one line stays one line; a line break the text asks for stays
        {"Stay at home?", 400, {"Stayathome?"}, {"Stayathome?"}},
        {"aaaa bbbb\ncc", 400, {"aaaabbbb", "cc"}, {"aaaabbbb", "cc"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        TextLayoutSettings s;
        s.size = {c.width, 1000};
        EXPECT_EQ(Lines(Layout(c.text, c.width, s)), c.filled);
        s.balance = true;
        const TextLayoutResult r = Layout(c.text, c.width, s);
        EXPECT_EQ(Lines(r), c.balanced);
        EXPECT_LE(r.preferredSize.x, c.width);
    }
}

TEST(TextLayout, JapaneseBreaksWherePhrasesStartWhenTheLineOffersOne) {
    struct Case {
        const char* text;
        float width;
        std::vector<std::string> lines;
    };
    const std::vector<Case> cases = {
        // not inside ウイルス (katakana word) when the phrase start before it fits
        {"新しいウイルスのため", 140, {"新しい", "ウイルスのため"}},
        // not between 鳴 and its okurigana らなかった
        {"時計が鳴らなかった", 120, {"時計が", "鳴らなかった"}},
        // a phrase start after punctuation is as good
        {"今はダメ、ユウ。目覚まし", 200, {"今はダメ、ユウ。", "目覚まし"}},
        // no phrase start in the line: the weak break is taken rather than overflowing
        {"ダヴォデデレザダ", 100, {"ダヴォデデ", "レザダ"}},
        // Chinese has no kana: any place between two characters is as good as any other
        {"由於新型病毒從今天起", 140, {"由於新型病毒從", "今天起"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Lines(Layout(c.text, c.width)), c.lines);
    }
}

} // namespace
