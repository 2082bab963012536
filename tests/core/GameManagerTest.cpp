/*
 * Drives the game's manager on a small test screen and checks what it leaves in the node tree, the
 * game-wide statics and the player record. The tests mostly build a GameFixture, set statics or
 * call the manager directly, step frames of 1/60 s and then look up nodes by path. Because much of
 * the state is static, table-driven cases build a new fixture inside the loop, which resets the
 * statics and gives each case its own data directory. The tall screen test is the exception: it
 * builds a bare engine and resets the statics by hand.
 */
#include "tests/core/GameFixture.h"

#include "core/PlayAudio.h"
#include "core/SceneObjectActions.h"
#include "platform/engine/Clock.h"
#include "platform/engine/Random.h"
#include "platform/ui/Image.h"
#include "puzzles/ArchiveScript.h"
#include "puzzles/GameItem.h"
#include "puzzles/ScenePuzzles.h"
#include "story/NewMainMenuScript.h"
#include "story/SelectStoryScript.h"

#include <gtest/gtest.h>

#include <set>

using G = NewGameManager;
using UIType = G::UIType;

namespace {

// No frame is stepped here, so everything checked must already be in place when ShowScreen
// returns.
TEST(GameManager, StartsWithTheRecordLoadedAndHiddenChapterCopies) {
    GameFixture f;
    ASSERT_TRUE(f.ok);
    EXPECT_EQ(G::instance.Get(), f.Get<NewGameManager>("/Canvas/Manager"));
    ASSERT_NE(SaveLoadManager::latestData, nullptr) << "the record exists before the first frame";
    ASSERT_EQ(G::allLevelsInst.size(), 2u);
    for (int c = 1; c <= 2; ++c) {
        SceneSettings* copy = f.Chapter(c);
        ASSERT_NE(copy, nullptr);
        EXPECT_FALSE(copy->GetNode()->ActiveSelf());
        EXPECT_EQ(copy->GetNode()->Parent(), f.Find("/Canvas"));
        // Two copies fill the two lowest sibling indexes, 0 and 1, in either order, which puts
        // them before every other child of the canvas.
        EXPECT_EQ(copy->GetNode()->SiblingIndex() <= 1, true) << "copies are drawn behind every panel";
    }
    EXPECT_EQ(G::currentLevelSetting.Get(), f.Chapter(1));
    EXPECT_EQ(f.Find("/Canvas/MainMenu")->rect.anchoredPosition, kami::Vector2(9999, 0));
    EXPECT_FALSE(f.Find("/Canvas/BottomUI/NextBtn")->ActiveSelf());
}

// A paused game ignores the key altogether. A chapter with no running scene still flashes but asks
// nothing, so the flash and the question are checked separately.
TEST(GameManager, BackKeyInEachMode) {
    struct Case {
        const char* mode;
        bool paused, story, inGame;
        bool flash;
        NewNotify::Source asked; // Default: nothing asked
    };
    const Case cases[] = {
        {"paused", true, false, false, false, NewNotify::Source::Default},
        {"scene running", false, true, true, true, NewNotify::Source::BackToMainMenu},
        {"main menu", false, false, false, true, NewNotify::Source::ExitGame},
        {"chapter, no scene", false, false, true, true, NewNotify::Source::Default},
    };
    for (const Case& c : cases) {
        GameFixture f;
        f.Frames(2);
        G::gamePaused = c.paused;
        f.gm().storyOnGoing = c.story;
        G::inzGame = c.inGame;
        // Fed input is latched at the start of the next frame, so the key has no effect until one
        // frame has run.
        kami::Input::FeedBack();
        f.Frames(1);
        auto* ui = f.Get<UIAnim>("/Canvas/BottomUI");
        auto* box = f.Get<NewNotify>("/Canvas/Notify");
        EXPECT_EQ(ui->fadeToWhite, c.flash) << c.mode;
        // Default stands for "no question", so the box must be shown exactly when another source
        // is expected. The source is compared only for a shown box, since a hidden one may hold
        // any value.
        EXPECT_EQ(box->IsShown(), c.asked != NewNotify::Source::Default) << c.mode;
        if (box->IsShown()) EXPECT_EQ(box->notifySource, c.asked) << c.mode;
    }
}

// The countdown takes 0.01 off per frame whatever the frame's length: 0.5 lasts 50 frames, which
// is about 0.83 s at 60 frames a second, not half a second.
TEST(GameManager, DelayedSceneStartCountsFramesNotSeconds) {
    struct Case {
        float delay;
        int framesLater;
    };
    for (const Case c : {Case{0.5f, 50}, Case{0.3f, 30}, Case{-1.0f, 0}, Case{0.0f, 0}}) {
        GameFixture f;
        f.Frames(1);
        NewSceneScript* scene = f.Chapter(1)->chapterScn.Get();
        G::currentScene = scene;
        f.gm().delayedStartScene = c.delay;
        G::startConditionMet = true;
        int frames = 0;
        // The cap of 200 frames keeps a scene that never starts from hanging the test; the frame
        // count then fails the check below.
        while (!f.gm().storyOnGoing && frames < 200) {
            f.Frames(1);
            ++frames;
        }
        // The frame that starts the scene is counted too, so it is taken off: with no delay the
        // loop runs once and gives 0, with 0.5 it runs 51 times and gives 50.
        EXPECT_EQ(frames - 1, c.framesLater) << "delay " << c.delay;
        // Matters for the case of -1, which must start at once and not leave a negative delay
        // behind for the next scene.
        EXPECT_GE(f.gm().delayedStartScene, 0.0f);
    }
}

TEST(GameManager, HitFeedbackShakesAndPutsTheElementBack) {
    GameFixture f;
    f.Frames(1);
    kami::Node* slot = f.Find("/Canvas/BottomUI/Bag/Slot1");
    slot->rect.anchoredPosition = {100, 50};
    // With false the shake is the remembered one, of which a single run exists at a time; with
    // true each call starts a shake of its own.
    f.gm().HitObjectNow(slot, false, 1.0f);
    EXPECT_EQ(slot->rect.anchoredPosition, kami::Vector2(80, 30)) << "the first step runs at once";
    f.gm().HitObjectNow(slot, false, 0.5f); // the remembered shake runs: only the strength changes
    EXPECT_FLOAT_EQ(f.gm().hitPerc, 0.5f);
    f.Frames(2);
    // The first step moved it by -20 to (80, 30). The second is +40 at full strength, so +20 here,
    // which brings it back to (100, 50) although the shake has not ended.
    EXPECT_EQ(slot->rect.anchoredPosition, kami::Vector2(100, 50)) << "step 2 at half strength: +20";
    // Two repeated shakes over the remembered one: all end where they began.
    f.gm().HitObjectNow(slot, true, 1.0f);
    f.gm().HitObjectNow(slot, true, 2.0f);
    f.Frames(30);
    EXPECT_EQ(slot->rect.anchoredPosition, kami::Vector2(100, 50))
        << "overlapping shakes end where they began";
    // The handle of the remembered shake must be cleared when it ends, not only when it is
    // replaced.
    EXPECT_TRUE(f.gm().HitCo.IsNull());

    // Two repeated shakes started together, each with its own strength at every step.
    f.gm().HitObjectNow(slot, true, 1.0f);
    f.gm().HitObjectNow(slot, true, 2.0f);
    // Both first steps run inside the calls and add up: 100 - 20 - 40 = 40 and 50 - 20 - 40 = -10.
    // Steps are added to the current position, which is why overlapping shakes can cancel out.
    EXPECT_EQ(slot->rect.anchoredPosition, kami::Vector2(40, -10)) << "step 1: -20 and -40";
    f.Frames(2);
    // 40 + 40 + 80 = 160 and -10 + 40 + 80 = 110. With a shared strength x would be 40 + 80 + 80 =
    // 200.
    EXPECT_EQ(slot->rect.anchoredPosition, kami::Vector2(160, 110))
        << "step 2: +40 and +80; one shared strength would make it +80 twice";
    f.Frames(30);
    EXPECT_EQ(slot->rect.anchoredPosition, kami::Vector2(100, 50));
}

// The seed follows the clock's milliseconds, the variation and (by the first draw) one of six
// rows; every row depends on the variation once the clocks have run a little.
TEST(GameManager, RandomizerSeedsFromTheClockAndTheVariation) {
    GameFixture f;
    f.Frames(200); // 3.3 s: fixed time and game time are 3 when truncated
    const auto fixedTime = static_cast<std::uint32_t>(static_cast<std::int64_t>(f.engine.time.fixedTime));
    const auto gameTime = static_cast<std::uint32_t>(static_cast<std::int64_t>(f.engine.time.time));
    // With a clock still at 0 the two product rows would be 0 and the last two plain ms, so the
    // variation would no longer change the seed there.
    ASSERT_GE(fixedTime, 1u);
    ASSERT_GE(gameTime, 1u);
    auto draws = [] {
        std::vector<int> out;
        for (int i = 0; i < 5; ++i)
            out.push_back(kami::Random::Range(0, 1000000));
        return out;
    };
    std::set<int> rows;
    // The seed table, as unsigned words read back as signed (local and UTC milliseconds agree).
    auto expected = [&](int variation, std::uint32_t ms) {
        // A variation of 0 would turn every product into 0 and lose the milliseconds, so it counts
        // as 1.
        const std::uint32_t v = static_cast<std::uint32_t>(variation == 0 ? 1 : variation);
        kami::Random::InitState(static_cast<std::int32_t>(v * ms));
        const int k = kami::Random::Range(0, 6);
        rows.insert(k);
        // The arithmetic is unsigned so that it wraps: with ms 1, variation 1 and fixed time 3 the
        // last row is 1 - 3, which wraps to 4294967294 and is read back as -2.
        const std::uint32_t seeds[] = {
            v * ms, v * ms, v * ms * fixedTime, v * ms * gameTime, ms + v * fixedTime, ms - v * fixedTime};
        kami::Random::InitState(static_cast<std::int32_t>(seeds[k]));
        return draws();
    };
    for (const std::uint32_t ms : {1u, 123u, 500u, 777u, 999u}) {
        // The base is a whole number of seconds, so the millisecond part of the pinned time is
        // exactly ms.
        kami::Clock::Pin(kami::Clock::TimePoint{} + std::chrono::milliseconds(1'700'000'000'000 + ms));
        std::vector<std::vector<int>> byVariation;
        for (const int variation : {0, 1, 2, 7, 100000}) {
            G::Randomizer(variation);
            // Must be drawn before expected() is called, because that reseeds the same generator.
            const auto got = draws();
            EXPECT_EQ(got, expected(variation, ms)) << "variation " << variation << ", ms " << ms;
            byVariation.push_back(got);
        }
        EXPECT_EQ(byVariation[0], byVariation[1]) << "0 behaves as 1";
        EXPECT_NE(byVariation[1], byVariation[2]) << "the variation changes the seed";
    }
    // The pinned time is not among the statics the fixture resets, so it has to be released here
    // or it would reach later tests.
    kami::Clock::Pin(std::nullopt);
    EXPECT_GE(rows.size(), 3u) << "the cases reach several rows of the table";
}

TEST(GameManager, AddToInventoryUsesTheFirstFreeSlotOrTheArchive) {
    GameFixture f;
    f.Frames(1);
    std::vector<GameItem*> items;
    kami::Node* shelf = f.Find("/Canvas/Archive");
    for (int i = 0; i < 5; ++i)
        items.push_back(shelf->CreateChild("Item" + std::to_string(i))->AddComponent<GameItem>());
    // Slots are numbered from 1 and items from 0, so item i is expected in slot i + 1.
    auto slot = [&](int i) { return f.Get<BagSlot>("/Canvas/BottomUI/Bag/Slot" + std::to_string(i)); };
    auto* archive = f.Get<ArchiveScript>("/Canvas/Archive");
    auto* box = f.Get<NewNotify>("/Canvas/Notify");

    f.gm().AddToInventory(items[0], true);
    EXPECT_EQ(slot(1)->isContained.Get(), items[0]);
    EXPECT_FALSE(items[0]->isHidden) << "not put away into the archive";
    // An item already in a slot leaves it and takes the first free one (here the same slot).
    f.gm().AddToInventory(items[0], true);
    EXPECT_EQ(slot(1)->isContained.Get(), items[0]);
    for (int i = 1; i < 4; ++i)
        f.gm().AddToInventory(items[i], true);
    EXPECT_EQ(slot(4)->isContained.Get(), items[3]);
    EXPECT_FALSE(box->IsShown());
    // All four slots are taken by now, so the fifth item brings up the notice and goes to the
    // archive.
    f.gm().AddToInventory(items[4], true);
    EXPECT_TRUE(box->IsShown());
    EXPECT_EQ(box->notifySource, NewNotify::Source::InventoryFull);
    // Put away: the fixture's archive shows no page for it, so it waits there, parked.
    EXPECT_TRUE(items[4]->isHidden);
    EXPECT_TRUE(items[4]->isUnlocked);
    EXPECT_FALSE(items[4]->inBag);
    EXPECT_EQ(items[4]->GetNode()->rect.anchoredPosition, archive->offsetPos);
}

// The chapter moves on only from 1 to 2 when chapter 1 was selected and finished. Level 2 is the
// last and stays, leaving early keeps 1, and so does a selected chapter of 0.
TEST(GameManager, BackToMainMenuCountsProgressUpToTheLastChapter) {
    struct Case {
        int level, selectChapter;
        bool backBefore;
        int expected;
    };
    // The story has two chapters (three pages, the cover included).
    for (const Case c :
         {Case{1, 1, false, 2}, Case{2, 2, false, 2}, Case{1, 1, true, 1}, Case{1, 0, false, 1}}) {
        GameFixture f;
        f.Frames(1);
        G::currentLevel = c.level;
        G::backBeforeCompleted = c.backBefore;
        f.Get<SelectStoryScript>("/Canvas/SelectStory")->selectChapter = c.selectChapter;
        f.gm().BackToMainMenu(false, UIType::None);
        EXPECT_EQ(G::currentLevel, c.expected) << c.level << "/" << c.backBefore;
        // The flag holds for one return only; left set, it would keep the next finished chapter
        // from counting.
        EXPECT_FALSE(G::backBeforeCompleted);
        EXPECT_EQ(SaveLoadManager::LatestData().chapter[0], c.expected);
        EXPECT_TRUE(G::kamishibaiCut) << "the curtain takes the player back";
    }
}

TEST(GameManager, SetUISceneShowsAndParksPanels) {
    struct Case {
        UIType type;
        const char* shown;  // panel that ends up shown at (0, 0), or null
        const char* hidden; // panel that ends up hidden, or null
        int tiles;          // 1 shown, 0 hidden, -1 untouched
    };
    const Case cases[] = {
        {UIType::EndScene, "/Canvas/EndGroups", nullptr, 1},
        {UIType::DisableEndScene, nullptr, "/Canvas/EndGroups", -1},
        {UIType::Archive, "/Canvas/Archive", nullptr, 1},
        {UIType::DisableArchive, nullptr, "/Canvas/Archive", -1},
        {UIType::MainMenu, "/Canvas/MainMenu", nullptr, 0},
        {UIType::DisableMainMenu, nullptr, "/Canvas/MainMenu", -1},
        {UIType::StoryMode, nullptr, "/Canvas/MainMenu", 0},
        {UIType::DisableStoryMode, nullptr, nullptr, -1},
        {UIType::SelectStory, "/Canvas/SelectStory", nullptr, 0},
        {UIType::DisableSelectStory, nullptr, "/Canvas/SelectStory", -1},
        {UIType::Credits, "/Canvas/Credits", nullptr, 1},
        {UIType::DisableCredits, nullptr, "/Canvas/Credits", -1},
        {UIType::None, nullptr, nullptr, 0},
        {UIType::FirstMainMenu, nullptr, nullptr, 0},
    };
    for (const Case& c : cases) {
        GameFixture f;
        f.Frames(1);
        kami::Node* tiles = f.Find("/Canvas/Tiles");
        // Neither showing nor hiding leaves the tiles at (5, 5), so finding them there later
        // proves that the context did not touch them.
        tiles->rect.anchoredPosition = {5, 5};
        f.gm().SetUIScene(c.type, false);
        if (c.shown) {
            EXPECT_TRUE(f.Find(c.shown)->ActiveSelf()) << static_cast<int>(c.type);
            // These two panels are checked only for being active, not for their position. The
            // std::string makes the comparison one of text, not of pointers.
            if (std::string(c.shown) != "/Canvas/EndGroups" && std::string(c.shown) != "/Canvas/MainMenu")
                EXPECT_EQ(f.Find(c.shown)->rect.anchoredPosition, kami::Vector2(0, 0))
                    << static_cast<int>(c.type);
        }
        if (c.hidden) EXPECT_FALSE(f.Find(c.hidden)->ActiveSelf()) << static_cast<int>(c.type);
        if (c.tiles == 1) {
            EXPECT_TRUE(tiles->ActiveSelf()) << static_cast<int>(c.type);
        } else if (c.tiles == 0) {
            EXPECT_FALSE(tiles->ActiveSelf()) << static_cast<int>(c.type);
            EXPECT_EQ(tiles->rect.anchoredPosition, kami::Vector2(0, -1300)) << static_cast<int>(c.type);
        } else {
            EXPECT_EQ(tiles->rect.anchoredPosition, kami::Vector2(5, 5)) << static_cast<int>(c.type);
        }
    }
    // With isTiled the background is shown even for a context that does nothing else.
    GameFixture f;
    f.Frames(1);
    // The same context without isTiled hides the tiles, as the None row of the table shows, so
    // only the flag makes the difference.
    f.gm().SetUIScene(UIType::None, true);
    EXPECT_TRUE(f.Find("/Canvas/Tiles")->ActiveSelf());
    EXPECT_EQ(f.Find("/Canvas/Tiles")->rect.anchoredPosition, kami::Vector2(0, 0));
}

TEST(GameManager, SituationsAreRecordedOnceAndNoneIsNoSituation) {
    GameFixture f;
    f.Frames(1);
    using S = SituationScript::SituationNames;
    f.gm().RewardSituaiton(S::None);
    // The list is optional in the record, so it must be known to exist before it is dereferenced
    // below.
    ASSERT_TRUE(SaveLoadManager::LatestData().completedSituations.has_value());
    EXPECT_TRUE(SaveLoadManager::LatestData().completedSituations->empty()) << "None never enters the list";
    f.gm().RewardSituaiton(S::Q01Done);
    f.gm().RewardSituaiton(S::Q01Done);
    EXPECT_EQ(*SaveLoadManager::LatestData().completedSituations, std::vector<std::int32_t>{17});
    // Dropping the record in memory forces LoadPlayer to bring it back from storage; otherwise the
    // check would only see the list that was just changed.
    SaveLoadManager::latestData.reset();
    SaveLoadManager::LoadPlayer(PlayerData::DataType::DudodoruzoGame);
    EXPECT_EQ(*SaveLoadManager::LatestData().completedSituations, std::vector<std::int32_t>{17})
        << "and saved";
}

// The limit lies between the ratios 2100 / 1080 = 1.94 and 2160 / 1080 = 2. A width of 0 must
// count as not tall instead of giving an endless ratio.
TEST(GameManager, TallScreenRule) {
    struct Case {
        float w, h;
        bool tall;
    };
    for (const Case c : {Case{1080, 2160, true}, Case{1080, 2100, false}, Case{0, 1920, false}}) {
        GameFixture::ResetStatics();
        kami::Engine engine;
        engine.screenSize = {c.w, c.h};
        kami::Node* root = engine.CreateRoot("Canvas");
        kami::Node* panel = root->CreateChild("Panel");
        kami::Node* fit = root->CreateChild("Fit");
        // The node is switched off while the component is added and filled in, so that the rule
        // runs on activation with its fields already set.
        fit->SetActive(false);
        auto* r = fit->AddComponent<ResizeToFit>();
        r->downScaleSize = {0.1f, 0.1f, 0};
        r->uiRT = {panel};
        fit->SetActive(true);
        EXPECT_EQ(ResizeToFit::isOffset, c.tall) << c.w << "x" << c.h;
        // On a tall screen downScaleSize is subtracted from the scale: 1 - 0.1 = 0.9.
        EXPECT_FLOAT_EQ(panel->rect.localScale.x, c.tall ? 0.9f : 1.0f);
    }
    ResizeToFit::isOffset = false;
}

} // namespace
