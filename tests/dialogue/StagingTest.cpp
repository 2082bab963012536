#include "tests/dialogue/DialogueFixture.h"
#include "tests/ui/UiTestSupport.h"

#include "platform/ui/RectGeometry.h"
#include "platform/ui/Text.h"
#include "startup/LanguageSetting.h"
#include "story/BubbleLayout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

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

// ---- the bubble fitted to its line and aimed at its speaker -------------------------------------

namespace bubble {

kami::Node* Child(kami::Node* parent, const std::string& name, Vector2 anchor, Vector2 pivot, Vector2 pos,
                  Vector2 size) {
    kami::Node* n = parent->CreateChild(name);
    n->rect.anchorMin = n->rect.anchorMax = anchor;
    n->rect.pivot = pivot;
    n->rect.anchoredPosition = pos;
    n->rect.sizeDelta = size;
    return n;
}

kami::Node* Stretch(kami::Node* parent, const std::string& name) {
    kami::Node* n = parent->CreateChild(name);
    n->rect.anchorMin = {0, 0};
    n->rect.anchorMax = {1, 1};
    n->rect.sizeDelta = {0, 0};
    return n;
}

struct Box {
    float left, bottom, right, top;
};
Box BoxOf(const kami::Node& n) {
    const auto c = kami::WorldCorners(n);
    return {std::min(c[0].x, c[2].x), std::min(c[0].y, c[2].y), std::max(c[0].x, c[2].x),
            std::max(c[0].y, c[2].y)};
}
bool Inside(const Box& in, const Box& out) {
    return in.left >= out.left - 0.5f && in.right <= out.right + 0.5f && in.bottom >= out.bottom - 0.5f &&
           in.top <= out.top + 0.5f;
}

// The game screen's bubble in a 1080 x 1920 window: the stage opening, a bubble over it whose
// lower edge rests at y 620 from the top, its pointer and puffs, and a speaker with a head.
struct Stage {
    Screen s{1080, 1920};
    kami::Node* opening = Child(s.root, "Opening", {0, 1}, {0, 1}, {90, -282}, {900, 1008});
    kami::Node* bubble = Child(s.root, "Bubble", {0, 1}, {0.5f, 0}, {540, -620}, {780, 320});
    kami::Node* shaker = Stretch(bubble, "Shaker");
    kami::Node* pointer = Child(shaker, "Pointer", {0.5f, 0}, {0.5f, 1}, {0, 26}, {120, 150});
    kami::Node* end = Child(pointer, "End", {0.5f, 0}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    kami::Node* body = Stretch(shaker, "Body");
    kami::Node* tail = Child(body, "ThoughtTail", {0.5f, 0}, {0.5f, 1}, {-70, 10}, {160, 170});
    kami::Node* label = Child(body, "Text", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {650, 216});
    kami::Node* speaker = Child(s.root, "Speaker", {0, 1}, {0.5f, 0}, {390, -1230}, {300, 500});
    kami::Node* head = Child(speaker, "Head", {0.5f, 0.95f}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    kami::Text* text = nullptr;
    BubbleLayout* layout = nullptr;

    Stage() {
        text = label->AddComponent<kami::Text>();
        text->fontSize = 36;
        text->balanceLines = true;
        layout = bubble->AddComponent<BubbleLayout>();
        layout->opening = opening;
        layout->text = text;
        layout->pointer = pointer;
        layout->thoughtTail = tail;
        s.engine.Step(1.0 / 60);
    }
};

const std::string shortLine = "Huh?! It's bright already!";
const std::string longLine =
    "Beep. This is the city radio. Because of the new virus, everyone stays at home, "
    "starting today. Wash your hands. Do not panic. Four days at least. Beep.";

TEST(Bubble, IsSizedToItsLineWithinBoundsAndKeptInsideTheOpening) {
    Stage st;
    st.text->text = shortLine;
    ASSERT_GT(st.text->PreferredSize(-1).x, 0) << "texts are measured";
    // Wherever a line asks for its bubble, it ends up inside the opening, as near as it can.
    const struct {
        Vector2 wanted;
        const std::string* line;
    } cases[] = {{{540, -620}, &shortLine},  {{540, -620}, &longLine},  {{100, -300}, &longLine},
                 {{1000, -620}, &shortLine}, {{540, -200}, &shortLine}, {{540, -1500}, &longLine}};
    float shortWidth = 0, longWidth = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(*c.line + " at " + std::to_string(c.wanted.x) + ", " + std::to_string(c.wanted.y));
        const Vector2 at = st.layout->Fit(c.wanted, *c.line, false);
        EXPECT_EQ(st.bubble->rect.anchoredPosition, at);
        EXPECT_TRUE(Inside(BoxOf(*st.bubble), BoxOf(*st.opening)));
        const Vector2 size = st.bubble->rect.sizeDelta;
        EXPECT_GE(size.x, st.layout->minSize.x);
        EXPECT_LE(size.x, st.layout->maxSize.x);
        // The text needs no more room than it was given.
        const Vector2 room = st.label->rect.sizeDelta;
        const Vector2 needs = st.text->PreferredSize(room.x);
        EXPECT_LE(needs.y, room.y + 0.5f);
        (c.line == &shortLine ? shortWidth : longWidth) = size.x;
    }
    EXPECT_LT(shortWidth, 600) << "a short line has a small bubble, not the one box for all";
    EXPECT_GT(longWidth, shortWidth);
    // Asked for where it already fits, it stays there.
    EXPECT_EQ(st.layout->Fit({540, -620}, shortLine, false), (Vector2{540, -620}));
}

TEST(Bubble, ALinesAreaKeepsItsBubbleClearOfTheRestAndNarrowsIt) {
    Stage st;
    kami::Node* area = Child(st.s.root, "LeftOfShelf", {0, 1}, {0, 1}, {90, -282}, {470, 560});
    kami::Node* shelf = Child(st.s.root, "Shelf", {0, 1}, {0, 1}, {570, -455}, {140, 140});
    st.layout->Fit({420, -620}, "Only a clean circle in the dust. Someone took it.", true, area);
    const Box b = BoxOf(*st.bubble), s = BoxOf(*shelf);
    EXPECT_TRUE(Inside(b, BoxOf(*area)));
    EXPECT_TRUE(Inside(b, BoxOf(*st.opening)));
    EXPECT_FALSE(b.left < s.right && s.left < b.right && b.bottom < s.top && s.bottom < b.top)
        << "over the shelf";
}

TEST(Bubble, ThePointerEndsAtTheSpeakersHeadWhereverBubbleAndSpeakerAre) {
    Stage st;
    st.layout->Fit({540, -620}, shortLine, false);
    st.layout->Follow(st.speaker);
    // Below, below left and right, far and near, and the speaker moving after the line started.
    const Vector2 spots[] = {{540, -1230}, {200, -1230}, {900, -1250}, {640, -900}, {300, -1100}};
    for (const Vector2 spot : spots) {
        SCOPED_TRACE(std::to_string(spot.x) + ", " + std::to_string(spot.y));
        st.speaker->rect.anchoredPosition = spot;
        st.s.engine.Step(1.0 / 60);
        const Vector2 tip = kami::WorldPosition(*st.end), at = kami::WorldPosition(*st.head);
        EXPECT_NEAR((tip - at).Length(), st.layout->pointerGap, 2.0f);
        // Its root stays on the bubble's lower edge.
        const Box b = BoxOf(*st.bubble);
        const Vector2 root = kami::WorldPosition(*st.pointer);
        EXPECT_GE(root.x, b.left);
        EXPECT_LE(root.x, b.right);
        EXPECT_NEAR(root.y, b.bottom + st.layout->pointerRoot, 0.5f);
    }
    // Too far for the longest pointer: it still points at the head.
    st.speaker->rect.anchoredPosition = {200, -1900};
    st.s.engine.Step(1.0 / 60);
    {
        const Vector2 root = kami::WorldPosition(*st.pointer);
        const Vector2 along = kami::WorldPosition(*st.end) - root, to = kami::WorldPosition(*st.head) - root;
        EXPECT_NEAR(along.Length(), st.layout->maxPointer, 0.5f);
        EXPECT_NEAR((along.x * to.y - along.y * to.x) / (along.Length() * to.Length()), 0, 0.01f);
        EXPECT_GT(along.x * to.x + along.y * to.y, 0);
    }
    // A mirrored speaker (a turn) keeps its head where it was.
    st.speaker->rect.anchoredPosition = {390, -1230};
    st.s.engine.Step(1.0 / 60);
    const Vector2 before = kami::WorldPosition(*st.end);
    st.speaker->rect.localScale.x = -1;
    st.s.engine.Step(1.0 / 60);
    EXPECT_NEAR((kami::WorldPosition(*st.end) - before).Length(), 0, 1.0f);
    // A thought's puffs trail to the side the thinker is on.
    st.layout->Fit({540, -620}, shortLine, true);
    st.speaker->rect.anchoredPosition = {900, -1230};
    st.s.engine.Step(1.0 / 60);
    EXPECT_LT(st.tail->rect.localScale.x, 0) << "mirrored towards a thinker on the right";
    EXPECT_GT(kami::WorldPosition(*st.tail).x, 540);
    st.speaker->rect.anchoredPosition = {150, -1230};
    st.s.engine.Step(1.0 / 60);
    EXPECT_GT(st.tail->rect.localScale.x, 0);
    EXPECT_LT(kami::WorldPosition(*st.tail).x, 540);
    // A head close under the cloud: the puffs end above it, not on it.
    EXPECT_GT(BoxOf(*st.tail).bottom, kami::WorldPosition(*st.head).y);
    // Without a head the pointer keeps the length and place it was made with.
    st.layout->Follow(nullptr);
    EXPECT_EQ(st.pointer->rect.sizeDelta, (Vector2{120, 150}));
    EXPECT_EQ(st.pointer->rect.anchoredPosition, (Vector2{0, 26}));
}

} // namespace bubble

} // namespace

// ---- Chinese for Taiwan ---------------------------------------------------------------------------

namespace {

std::string ReadFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(Chinese, TheTextsAndTheStoryBibleUseTaiwansWordsAndForms) {
    const std::filesystem::path content = std::filesystem::path(KAMISHIBAI_SOURCE_DIR) / "content";
    // Hong Kong words and Cantonese particles, with the Taiwan word where there is one.
    const std::vector<std::string> words = {"廁紙" /* 衛生紙 */,
                                            "雪糕" /* 冰淇淋 */,
                                            "兩米" /* 兩公尺 */,
                                            "雪櫃" /* 冰箱 */,
                                            "士多" /* 雜貨店 */,
                                            "的士" /* 計程車 */,
                                            "嘅",
                                            "咗",
                                            "佢",
                                            "冇",
                                            "啲",
                                            "唔",
                                            "嘢"};
    // Character forms other than Taiwan's standard ones (the Japanese texts may use them).
    const std::vector<std::string> forms = {"裏", "着", "綫", "衞", "麪", "啓", "爲", "衆", "户", "牀"};
    std::vector<std::pair<std::string, std::string>> chinese; // where, text
    for (const auto& entry : std::filesystem::recursive_directory_iterator(content)) {
        if (entry.path().extension() != ".yaml") continue;
        std::istringstream lines(ReadFile(entry.path()));
        for (std::string line; std::getline(lines, line);)
            if (line.find("dialogueC:") != std::string::npos)
                chinese.emplace_back(entry.path().string(), line);
    }
    ASSERT_FALSE(chinese.empty()) << "no Chinese line found under " << content;
    const std::string bible = ReadFile(content / "STORY.md");
    ASSERT_FALSE(bible.empty());
    for (const std::string& w : words) {
        EXPECT_EQ(bible.find(w), std::string::npos) << "STORY.md: " << w;
        for (const auto& [where, text] : chinese)
            EXPECT_EQ(text.find(w), std::string::npos) << where << ": " << text;
    }
    for (const std::string& f : forms)
        for (const auto& [where, text] : chinese)
            EXPECT_EQ(text.find(f), std::string::npos) << where << ": " << text;
}

} // namespace
