#include "tests/dialogue/DialogueFixture.h"
#include "tests/ui/UiTestSupport.h"

#include "platform/ui/Text.h"
#include "startup/LanguageSetting.h"

#include <gtest/gtest.h>

using kami::Vector2;

namespace {

// ---- faces by language --------------------------------------------------------------------------

// Where the ink of one full-width character sits in its square, as fractions of the font size
// from the square's left and bottom edges.
Vector2 InkCentre(const std::string& glyph, LanguageSetting::Language language) {
    LanguageSetting::language = language;
    constexpr int size = 100;
    Screen s(size, size);
    kami::Node* n = s.root->CreateChild("Label");
    n->rect.sizeDelta = {size, size};
    auto* t = n->AddComponent<kami::Text>();
    t->color = {1, 1, 1, 1};
    t->fontSize = size;
    t->alignment = kami::TextAnchor::MiddleLeft;
    t->text = glyph;
    s.Render();
    LanguageSetting::language = LanguageSetting::Language::English;
    double sx = 0, sy = 0, count = 0;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            if (s.Lit(x, y)) {
                sx += x;
                sy += y;
                ++count;
            }
    if (count == 0) return {-1, -1};
    return {static_cast<float>(sx / count / size), static_cast<float>(sy / count / size)};
}

TEST(Faces, ChineseIsDrawnInItsOwnFormsAndJapaneseInTheJapaneseOnes) {
    // The full-width comma and full stop are where the two faces differ most plainly: centred in
    // the square in Taiwan's forms, in its lower left corner in Japan's.
    for (const char* mark : {"，", "。"}) {
        SCOPED_TRACE(mark);
        const Vector2 chinese = InkCentre(mark, LanguageSetting::Language::Chinese);
        const Vector2 japanese = InkCentre(mark, LanguageSetting::Language::Japanese);
        ASSERT_GE(chinese.x, 0) << "nothing drawn";
        ASSERT_GE(japanese.x, 0) << "nothing drawn";
        EXPECT_NEAR(chinese.x, 0.5f, 0.12f) << "Chinese: centred";
        EXPECT_LT(japanese.x, 0.35f) << "Japanese: to the left";
        EXPECT_LT(japanese.y, chinese.y) << "Japanese: lower";
    }
    EXPECT_EQ(LanguageSetting::FontFamily(), kami::Text::japaneseFamily) << "English takes the Japanese face";
    LanguageSetting::language = LanguageSetting::Language::Chinese;
    EXPECT_EQ(kami::Text::DefaultFamily(), kami::Text::chineseFamily) << "texts that name no face follow";
    LanguageSetting::language = LanguageSetting::Language::English;
}

} // namespace
