// The save-slot screen on the game's own screen: the slot summaries, picking and clearing a slot
// and the side-by-side cloud mode, driven by taps where a player taps.
#include "tests/core/GameFixture.h"

#include "platform/services/DirectoryStore.h"
#include "platform/services/MainThreadQueue.h"
#include "platform/services/StoredSavedGames.h"
#include "platform/settings/Settings.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectGeometry.h"
#include "platform/ui/Text.h"
#include "services/GPG_CloudSaveSystem.h"
#include "services/GetSavesScript.h"
#include "services/MainGui.h"
#include "services/SavedGamePicker.h"
#include "tests/net/TestServers.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

using L = LanguageSetting;

namespace {

const std::string kContent = std::string(KAMISHIBAI_SOURCE_DIR) + "/content";
constexpr std::int64_t kSecond = kami::DateTime::TicksPerSecond;

// Builds a slot whose saved date and chapters are fixed, so summaries differ only by what is
// passed in. Zero seconds makes a slot that the screen offers as a new save, whatever its counters
// hold.
std::shared_ptr<PlayerData> Slot(std::int64_t seconds, int coins, int film, int diamonds) {
    auto s = std::make_shared<PlayerData>();
    s->playTime.ticks = seconds * kSecond;
    s->consumable = {coins, film, diamonds};
    s->chapter = {2, 3};
    // FromCivil writes the time through its last argument and returns whether it could. EXPECT is
    // used because an ASSERT cannot return from a function that has a result.
    EXPECT_TRUE(
        kami::DateTime::FromCivil({2026, 12, 5, 18, 30, 0}, kami::DateTime::Kind::Local, s->savedTime));
    return s;
}

// Puts the game screen on a fresh engine with a player record chosen by the test. The caller keeps
// its own pointer to that record, so it can look at the very object the game changes.
struct SaveSlots {
    explicit SaveSlots(std::shared_ptr<PlayerData> live, bool development = false)
        : f("KamishibaiStory", kContent, false) {
        // Language and run mode are process-wide and are set before ShowScreen, so the screen's
        // components find them in place as they are made.
        L::language = L::Language::English;
        NewGameManager::developmentRun = development;
        f.engine.AddSystem(&events);
        f.ok = f.engine.ShowScreen("KamishibaiStory");
        f.Frames(2);
        // The record the game loaded at start is replaced by the test's own.
        SaveLoadManager::latestData = std::move(live);
        // No cloud copy is left over from an earlier test. A test that wants one must set it after
        // this constructor has run.
        SaveLoadManager::cloudData.reset();
    }
    // Both records are static and would outlive the fixture. The development flag is not put back
    // here, because the constructor sets it anew for each fixture.
    ~SaveSlots() {
        SaveLoadManager::latestData.reset();
        SaveLoadManager::cloudData.reset();
    }
    // Shows the screen directly, without the way through the settings, and runs one frame so that
    // its texts are filled in before a test reads them.
    void Open() {
        f.Find("/Canvas/SaveSlots")->SetActive(true);
        f.Frames(1);
    }
    bool Shown() { return f.Find("/Canvas/SaveSlots")->ActiveSelf(); }
    // A missing or hidden target fails here with its path. The ASSERT leaves just this function,
    // so the calling test goes on to its next line.
    void Tap(const std::string& path) {
        kami::Node* n = f.Find(path);
        ASSERT_NE(n, nullptr) << path;
        ASSERT_TRUE(n->ActiveInHierarchy()) << path;
        f.Tap(path);
    }
    // A missing text comes back as a message with the path, so the comparison in the test fails
    // readably instead of following a null pointer.
    std::string Text(const std::string& path) {
        auto* t = f.Get<kami::Text>(path);
        return t ? t->text : "<no text at " + path + ">";
    }
    kami::Color Outline(int box) {
        return f.Get<kami::Image>("/Canvas/SaveSlots/Sheet/Box" + std::to_string(box) + "/Outline")->color;
    }
    // Boxes count from 1, while otherSaveFiles, chosenSave and showSaveSlot count from 0: Box(2)
    // belongs to otherSaveFiles[1].
    static std::string Box(int n) { return "/Canvas/SaveSlots/Sheet/Box" + std::to_string(n); }

    // The fixture must stay declared before `events`, which is built from its engine. Members are
    // destroyed in reverse, so the event system goes before the engine it refers to.
    GameFixture f;
    kami::EventSystem events{f.engine};
};

// Outline colours as the tests below expect them: red for the slot in use, yellow for one just
// picked, grey for the rest.
constexpr kami::Color kRed{1, 0, 0, 1}, kGrey{0.5f, 0.5f, 0.5f, 1}, kYellow{1, 0.92f, 0.016f, 1};

} // namespace

TEST(SlotSummary, LabelsSpacingAndOrderInEachLanguage) {
    // 25 h 3 min 7 s is more than a day. The full day drops out and the summary shows 01:03:07.
    const auto slot = Slot(25 * 3600 + 3 * 60 + 7, 1200, 34, 5);
    struct Case {
        L::Language language;
        std::string expected;
    };
    // The whole string is compared, so the spaces after each label count too. Japanese expects the
    // same text as Chinese. Of the pair {2, 3} set by Slot, the 2 is the current chapter and the 3
    // the chapters played.
    const Case cases[] = {
        {L::Language::English, "Play Time:  01:03:07\nSaved On:   05/12/2026\nChapters:    3\nCurrent:      2"
                               "\nFilmstrips:  34\nCoins:          1200\nDiamonds:  5"},
        {L::Language::Chinese,
         "遊玩時間:    01:03:07\n記錄時間:    05/12/2026\n已玩章節:    3\n當前章節:    2"
         "\n電影膠片:    34\n遊戲金幣:    1200\n遊戲鑽石:    5"},
        {L::Language::Japanese,
         "遊玩時間:    01:03:07\n記錄時間:    05/12/2026\n已玩章節:    3\n當前章節:    2"
         "\n電影膠片:    34\n遊戲金幣:    1200\n遊戲鑽石:    5"},
    };
    for (const auto& c : cases) {
        L::language = c.language;
        EXPECT_EQ(GetSavesScript::Summary(slot.get()), c.expected) << static_cast<int>(c.language);
        // For an absent slot the first part carries the message and the others are empty, so
        // nothing of an earlier slot can stay on show.
        const auto parts = GetSavesScript::SummaryParts(nullptr);
        EXPECT_EQ(parts[0], c.language == L::Language::English ? "Empty" : "無存檔");
        for (std::size_t i = 1; i < parts.size(); ++i)
            EXPECT_TRUE(parts[i].empty());
    }
    L::language = L::Language::English;
    // Half a second is cut off, not rounded: 59 min 59.5 s stays 00:59:59 and does not become
    // 01:00:00.
    EXPECT_EQ(GetSavesScript::FormatPlayTime({(59 * 60 + 59) * kSecond + kSecond / 2}), "00:59:59");
    EXPECT_EQ(GetSavesScript::FormatPlayTime({48 * 3600 * kSecond}), "00:00:00")
        << "whole days are not shown";
}

// Slot 1 in use and played, slot 2 never played but with counters, slot 3 absent.
TEST(SaveSlotScreen, LocalModeSummariesPickingAndClearing) {
    auto live = std::make_shared<PlayerData>();
    // Three different states in one record: a played slot, a slot with 500 coins but no play time,
    // and no slot at all. The last two must look alike on the screen.
    live->otherSaveFiles = {Slot(3 * 3600 + 5, 10, 2, 1), Slot(0, 500, 9, 9), nullptr};
    live->currentSaveInt = 0;
    SaveSlots s(live);
    ASSERT_TRUE(s.f.ok);
    EXPECT_FALSE(s.Shown());

    // The settings lead to it.
    s.f.Find("/Canvas/Settings")->SetActive(true);
    s.f.Frames(1);
    s.Tap("/Canvas/Settings/Page/Saves");
    ASSERT_TRUE(s.Shown());
    auto* screen = s.f.Get<GetSavesScript>("/Canvas/SaveSlots");
    EXPECT_FALSE(screen->cloudSavesShowing);
    EXPECT_EQ(s.Text(SaveSlots::Box(1) + "/Text"), GetSavesScript::Summary(live->otherSaveFiles[0].get()));
    EXPECT_EQ(s.Text(SaveSlots::Box(2) + "/Text"), "Create New Save") << "play time zero is a new save";
    EXPECT_EQ(s.Text(SaveSlots::Box(3) + "/Text"), "Create New Save");
    EXPECT_EQ(s.Text("/Canvas/SaveSlots/Sheet/CloudBtn/Label"), "Check Cloud Save");
    EXPECT_EQ(s.Outline(1), kRed);
    EXPECT_EQ(s.Outline(2), kGrey);
    EXPECT_EQ(s.f.Find(SaveSlots::Box(2))->rect.anchoredPosition, (kami::Vector2{-3, -24}));
    for (int n = 1; n <= 3; ++n)
        EXPECT_EQ(s.Text(SaveSlots::Box(n) + "/Badge/Number"), std::to_string(n));

    // The slot in use: the screen closes and nothing changes.
    s.Tap(SaveSlots::Box(1));
    EXPECT_FALSE(s.Shown());
    EXPECT_EQ(live->otherSaveFiles[0]->playTime.ticks, (3 * 3600 + 5) * kSecond);
    // This check has to come before the clearing below, which creates the file.
    EXPECT_FALSE(std::filesystem::exists(SaveLoadManager::SaveFilePath())) << "nothing was written";

    // Another slot: it stays highlighted, the others grey, the cloud button goes.
    s.Open();
    s.Tap(SaveSlots::Box(2));
    ASSERT_TRUE(s.Shown());
    // Box 2 is index 1.
    EXPECT_EQ(screen->chosenSave, 1);
    EXPECT_EQ(s.Outline(2), kYellow);
    // Slot 1 loses its red outline too, so the picked slot is the one that stands out.
    EXPECT_EQ(s.Outline(1), kGrey);
    EXPECT_EQ(s.Outline(3), kGrey);
    EXPECT_EQ(s.f.Get<kami::Text>(SaveSlots::Box(3) + "/Text")->color, kGrey);
    EXPECT_FALSE(s.f.Find("/Canvas/SaveSlots/Sheet/CloudBtn")->ActiveSelf());

    // Clearing slot 1 writes the file at once; shown again it is a new save.
    s.Open();
    s.Tap(SaveSlots::Box(1) + "/Clear");
    EXPECT_FALSE(s.Shown());
    ASSERT_TRUE(std::filesystem::exists(SaveLoadManager::SaveFilePath()));
    // The file is read back and decoded rather than the record in memory, so this proves what a
    // later start of the game would find.
    std::ifstream in(SaveLoadManager::SaveFilePath(), std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), {}};
    auto stored = SaveLoadManager::Deserialize(bytes);
    ASSERT_NE(stored, nullptr);
    ASSERT_EQ(stored->otherSaveFiles.size(), 3u);
    ASSERT_NE(stored->otherSaveFiles[0], nullptr);
    // A cleared slot stays in the list as a record with no play time. It does not become null, and
    // the list keeps its three entries.
    EXPECT_EQ(stored->otherSaveFiles[0]->playTime.ticks, 0);
    EXPECT_EQ(stored->otherSaveFiles[1]->consumable[0], 500) << "the other slots are kept";
    s.Open();
    EXPECT_EQ(s.Text(SaveSlots::Box(1) + "/Text"), "Create New Save");

    // The back button closes.
    s.Tap("/Canvas/SaveSlots/Sheet/Back");
    EXPECT_FALSE(s.Shown());
}

// In cloud mode box 1 shows the cloud copy and box 2 the local record of one and the same slot,
// and Next moves both on together.
TEST(SaveSlotScreen, CloudModeStepsThroughTheSlotsSideBySide) {
    auto live = std::make_shared<PlayerData>();
    live->otherSaveFiles = {Slot(100, 1, 1, 1), Slot(200, 2, 2, 2), Slot(300, 3, 3, 3)};
    SaveSlots s(live);
    ASSERT_TRUE(s.f.ok);
    auto cloud = std::make_shared<PlayerData>();
    // The gap in the middle tests an absent cloud slot beside a used local one. In this mode it
    // reads "Empty", not "Create New Save".
    cloud->otherSaveFiles = {Slot(7, 7, 7, 7), nullptr, Slot(9, 9, 9, 9)};
    SaveLoadManager::cloudData = cloud;
    s.Open();
    s.Tap("/Canvas/SaveSlots/Sheet/CloudBtn");
    auto* screen = s.f.Get<GetSavesScript>("/Canvas/SaveSlots");
    ASSERT_TRUE(screen->cloudSavesShowing);
    EXPECT_EQ(s.Text("/Canvas/SaveSlots/Sheet/Title"), "Select Game Save");
    // The button that read "Check Cloud Save" now serves as the heading of the cloud side.
    EXPECT_EQ(s.Text("/Canvas/SaveSlots/Sheet/CloudBtn/Label"), "Cloud Save");
    EXPECT_EQ(s.Text("/Canvas/SaveSlots/Sheet/LocalBtn/Label"), "Local Save");
    // With the back button hidden, the way out of this mode is the local button, as the end of the
    // test shows.
    EXPECT_FALSE(s.f.Find("/Canvas/SaveSlots/Sheet/Back")->ActiveSelf());
    EXPECT_FALSE(s.f.Get<kami::Image>(SaveSlots::Box(3) + "/Badge")->Enabled());

    // Indices, not box numbers: the fourth step shows that Next goes from the last slot round to
    // the first.
    const int order[] = {0, 1, 2, 0};
    for (int step = 0; step < 4; ++step) {
        // The first pass looks at the screen as it opened, before Next is pressed.
        if (step > 0) s.Tap("/Canvas/SaveSlots/Sheet/LocalBtn/Next");
        const int slot = order[step];
        EXPECT_EQ(screen->showSaveSlot, slot);
        EXPECT_EQ(s.Text(SaveSlots::Box(1) + "/Badge/Number"), std::to_string(slot + 1)) << step;
        EXPECT_EQ(s.Text(SaveSlots::Box(2) + "/Badge/Number"), std::to_string(slot + 1)) << step;
        EXPECT_EQ(s.Text(SaveSlots::Box(1) + "/Text"),
                  slot == 1 ? "Empty" : GetSavesScript::Summary(cloud->otherSaveFiles[slot].get()));
        EXPECT_EQ(s.Text(SaveSlots::Box(2) + "/Text"),
                  GetSavesScript::Summary(live->otherSaveFiles[slot].get()));
    }

    // Picking and clearing do nothing in cloud mode: no slot of either record changes, nothing is written.
    screen->ChooseSaveFile(1);
    // The call asked for index 1, so 0 shows that it was ignored.
    EXPECT_EQ(screen->chosenSave, 0);
    s.Tap(SaveSlots::Box(2) + "/Clear");
    EXPECT_TRUE(s.Shown());
    EXPECT_EQ(live->otherSaveFiles[0]->playTime.ticks, 100 * kSecond);
    EXPECT_EQ(live->otherSaveFiles[1]->playTime.ticks, 200 * kSecond);
    EXPECT_FALSE(std::filesystem::exists(SaveLoadManager::SaveFilePath()));
    // Stepping does nothing in local mode.
    s.Tap("/Canvas/SaveSlots/Sheet/LocalBtn");
    EXPECT_FALSE(s.Shown());
    s.Open();
    // Leaving through the local button also ends cloud mode, so the screen opens again on the
    // local slots.
    EXPECT_FALSE(screen->cloudSavesShowing);
    screen->UpdateShowSaveSlots();
    // The loop above ended on index 0, so a step that took effect would show as 1 here.
    EXPECT_EQ(screen->showSaveSlot, 0);
    EXPECT_EQ(s.Text(SaveSlots::Box(1) + "/Text"), GetSavesScript::Summary(live->otherSaveFiles[0].get()));
}

namespace {

// A signed-in service over a directory, as the desktop game has it.
kami::StoredSavedGames* InstallDirectoryGames(const std::filesystem::path& root,
                                              const std::string& picture = {}) {
    auto games =
        std::make_unique<kami::StoredSavedGames>(std::make_shared<kami::DirectoryStore>(root), "Yu", picture);
    // An optional tells "no answer yet" from "answered with false". The wait ends on either
    // answer.
    std::optional<bool> ok;
    games->SignInSilently([&](bool s) { ok = s; });
    EXPECT_TRUE(kamitest::PollUntil([&] { return ok.has_value(); }, 5));
    // The plain pointer is taken before ownership moves to the installed service. Callers may use
    // it while that service stays installed, but must not delete it.
    auto* raw = games.get();
    kami::SavedGames::Install(std::move(games));
    return raw;
}

// Waits until no call is pending on the main-thread queue, through which the service's answers
// reach the game. The result is dropped, so a queue that stays busy shows up in the checks that
// follow. Tests that look at the screen run a frame or two after it.
void Settle() {
    kamitest::PollUntil([] { return kami::MainThreadQueue::Pending() == 0; }, 5);
}

} // namespace

// In a development run the save-slot screen has a button for the saved-game picker: it lists the
// player's games, deletes one with its cross, and closes on the close button without coming back.
TEST(SaveSlotScreen, DevelopmentPickerListsDeletesAndCloses) {
    kamitest::TempDir dir;
    auto live = std::make_shared<PlayerData>();
    SaveSlots s(live);
    ASSERT_TRUE(s.f.ok);
    auto* games = InstallDirectoryGames(dir.Path());
    for (const char* name : {"default", "spare"}) {
        std::optional<kami::SavedGameMetadata> meta;
        // Commit needs the metadata that Open delivers by callback, so the two must run one after
        // the other. The callbacks write to locals of this loop, which is why each answer is
        // waited for before the pass ends.
        games->Open(name, kami::SavedGameSource::CacheOrNetwork, kami::ConflictResolution::LongestPlaytime,
                    [&](kami::SavedGameStatus, const kami::SavedGameMetadata& m) { meta = m; });
        ASSERT_TRUE(kamitest::PollUntil([&] { return meta.has_value(); }, 5));
        bool done = false;
        games->Commit(*meta, {}, "bytes",
                      [&](kami::SavedGameStatus, const kami::SavedGameMetadata&) { done = true; });
        ASSERT_TRUE(kamitest::PollUntil([&] { return done; }, 5));
    }

    // Not in a plain run.
    s.Open();
    EXPECT_FALSE(s.f.Find("/Canvas/SaveSlots/Sheet/SavedGamesBtn")->ActiveSelf());
    s.Tap("/Canvas/SaveSlots/Sheet/Back");

    // Setting the flag now is enough for this button: it follows the flag when the screen is
    // opened again, with no new engine.
    NewGameManager::developmentRun = true;
    s.Open();
    s.Tap("/Canvas/SaveSlots/Sheet/SavedGamesBtn");
    Settle();
    s.f.Frames(1);
    auto* cloud = s.f.Get<GPG_CloudSaveSystem>("/Canvas/SaveSlots");
    auto* picker = s.f.Get<SavedGamePicker>("/Canvas/SaveSlots/Picker");
    const std::string sheet = "/Canvas/SaveSlots/Picker/Box/Sheet";
    ASSERT_TRUE(s.f.Find("/Canvas/SaveSlots/Picker/Box")->ActiveSelf());
    // The name comes from the sign-in that InstallDirectoryGames sets up.
    EXPECT_EQ(s.Text(sheet + "/Title"), "Yu's saves");
    EXPECT_EQ(picker->names, (std::vector<std::string>{"default", "spare"}));
    // Rows count from 1 and follow `names`, so row 2 is the second entry. Rows without a game are
    // hidden.
    EXPECT_EQ(s.Text(sheet + "/Game2/Label"), "spare");
    EXPECT_FALSE(s.f.Find(sheet + "/Game3")->ActiveSelf());

    s.Tap(sheet + "/Game2/Delete");
    Settle();
    s.f.Frames(1);
    // The store keeps a game under its name in the directory, so the disk itself shows that one
    // was deleted and the other left alone.
    EXPECT_FALSE(std::filesystem::exists(dir.Path() / "spare"));
    EXPECT_TRUE(std::filesystem::exists(dir.Path() / "default"));
    EXPECT_FALSE(s.f.Find(sheet + "/Game2")->ActiveSelf());

    s.Tap(sheet + "/Close");
    Settle();
    s.f.Frames(2);
    EXPECT_FALSE(s.f.Find("/Canvas/SaveSlots/Picker/Box")->ActiveSelf());
    EXPECT_EQ(cloud->pickerShown, 1) << "the player's cancel is not answered with the picker again";
    EXPECT_TRUE(s.Shown()) << "the save-slot screen stays";

    // Picking a game closes it too.
    s.Tap("/Canvas/SaveSlots/Sheet/SavedGamesBtn");
    Settle();
    s.f.Frames(1);
    s.Tap(sheet + "/Game1");
    Settle();
    s.f.Frames(1);
    EXPECT_FALSE(s.f.Find("/Canvas/SaveSlots/Picker/Box")->ActiveSelf());
    // The picker was asked for twice in this test and the count is 1 again, so it does not add up
    // over the player's requests.
    EXPECT_EQ(cloud->pickerShown, 1);
}

// A cloud request of the player's that fails is told on the game's screen, once.
TEST(SaveSlotScreen, FailedCloudRequestIsToldOnScreen) {
    auto live = std::make_shared<PlayerData>();
    live->otherSaveFiles = {Slot(100, 1, 1, 1), nullptr, nullptr};
    SaveSlots s(live);
    ASSERT_TRUE(s.f.ok);
    // The service is built from this setting, and the settings are cleared straight after, so the
    // choice of no store does not reach later tests.
    kami::Settings::Set("savedGames.store", "none");
    kami::SavedGames::Install(kami::StoredSavedGames::FromSettings());
    kami::Settings::Clear();
    s.Open();
    EXPECT_FALSE(s.f.Find("/Canvas/CloudSave/Box")->ActiveSelf());
    // The failure is expected here, so the log is silenced for as long as it takes and then turned
    // on again.
    kami::Log::SetQuiet(true);
    s.Tap("/Canvas/SaveSlots/Sheet/CloudBtn");
    Settle();
    s.f.Frames(2);
    kami::Log::SetQuiet(false);
    ASSERT_TRUE(s.f.Find("/Canvas/CloudSave/Box")->ActiveSelf());
    EXPECT_EQ(s.Text("/Canvas/CloudSave/Box/Text"),
              "Could not sign in to the cloud save.\nNothing was changed.");
    EXPECT_EQ(live->otherSaveFiles[0]->playTime.ticks, 100 * kSecond);
    EXPECT_FALSE(std::filesystem::exists(SaveLoadManager::SaveFilePath())) << "nothing was written";
}

// Cloud mode shows the cloud copy once its read or upload ends: after the first upload, the record
// as written; after a failed one, "Empty" again (nothing was stored).
TEST(SaveSlotScreen, CloudModeShowsTheCopyWhenTheRequestEnds) {
    // Both outcomes go through the same steps on a fresh fixture and folder, so the stored copy of
    // the first pass cannot show up in the second.
    for (bool blocked : {false, true}) {
        SCOPED_TRACE(blocked ? "the upload fails" : "the upload is stored");
        kamitest::TempDir dir;
        auto live = std::make_shared<PlayerData>();
        live->otherSaveFiles = {Slot(100, 1, 1, 1), Slot(200, 2, 2, 2), nullptr};
        SaveSlots s(live);
        ASSERT_TRUE(s.f.ok);
        // A plain file with the game's name keeps a folder of that name from being made, which
        // makes the upload fail. The unnamed stream closes at the end of the statement, so the
        // file is complete before the service starts.
        if (blocked) std::ofstream(dir.Path() / "default") << "a file where the game's folder would go";
        InstallDirectoryGames(dir.Path());
        s.Open();
        // At once, while the automatic read of the first show is still on its way.
        kami::Log::SetQuiet(true);
        s.Tap("/Canvas/SaveSlots/Sheet/CloudBtn");
        // Must be read before Settle, which lets the pending answers in.
        EXPECT_EQ(s.Text(SaveSlots::Box(1) + "/Text"), "Empty") << "nothing was read yet";
        Settle();
        s.f.Frames(2);
        kami::Log::SetQuiet(false);
        if (blocked) {
            EXPECT_EQ(SaveLoadManager::cloudData, nullptr);
            EXPECT_EQ(s.Text(SaveSlots::Box(1) + "/Text"), "Empty");
            EXPECT_TRUE(s.f.Find("/Canvas/CloudSave/Box")->ActiveSelf());
        } else {
            EXPECT_EQ(s.Text(SaveSlots::Box(1) + "/Text"),
                      GetSavesScript::Summary(live->otherSaveFiles[0].get()));
            // Next is pressed just in the stored case, so from here on the two cases show
            // different slots.
            s.Tap("/Canvas/SaveSlots/Sheet/LocalBtn/Next");
            EXPECT_EQ(s.Text(SaveSlots::Box(1) + "/Text"),
                      GetSavesScript::Summary(live->otherSaveFiles[1].get()));
        }
        // Box 2 must show the local slot at the current index: 1 after the step above, 0 where the
        // upload failed.
        EXPECT_EQ(s.Text(SaveSlots::Box(2) + "/Text"),
                  GetSavesScript::Summary(live->otherSaveFiles[blocked ? 0 : 1].get()));
    }
}

namespace {

// The developer panel's drawing surface, played by the test: it records what the panel drew and
// clicks the button named in `click`.
struct PanelSurface final : kami::ImmediateGui {
    std::vector<std::string> drawn;
    std::string click;
    void Label(std::string_view text) override { drawn.push_back("label:" + std::string(text)); }
    // Every button is recorded, clicked or not. Returning true for the matching label is how an
    // immediate-mode panel learns of a click.
    bool Button(std::string_view label) override {
        drawn.push_back("button:" + std::string(label));
        return label == click;
    }
    void Picture(const std::shared_ptr<kami::Sprite>&, kami::Vector2 size) override {
        drawn.push_back("picture:" + std::to_string(static_cast<int>(size.x)) + "x" +
                        std::to_string(static_cast<int>(size.y)));
    }
    // One Draw is one frame. Both the record and the click are set anew, so a press lasts for a
    // single frame.
    std::vector<std::string> Frame(MainGui& gui, const std::string& press = {}) {
        drawn.clear();
        click = press;
        gui.Draw(*this);
        return drawn;
    }
};

} // namespace

// The sign-in panel is among the developer panels in development runs only; it signs in and out.
TEST(SignInPanel, DevelopmentRunsOnlySignsInAndOut) {
    kamitest::TempDir dir;
    {
        // The block ends this fixture before the next one starts, as both use the same
        // process-wide records and flag.
        SaveSlots plain(std::make_shared<PlayerData>());
        ASSERT_TRUE(plain.f.ok);
        EXPECT_FALSE(kami::ImmediateGui::HasPanels());
    }
    // The development flag goes in through the constructor, so it is already set when the screen
    // is made.
    SaveSlots s(std::make_shared<PlayerData>(), true);
    ASSERT_TRUE(s.f.ok);
    EXPECT_TRUE(kami::ImmediateGui::HasPanels());
    auto* games = InstallDirectoryGames(dir.Path());
    // The helper leaves the player signed in, and the panel's signed-out state is to be seen
    // first.
    games->SignOut();
    auto* gui = s.f.Get<MainGui>("/Canvas/CloudSave");
    ASSERT_NE(gui, nullptr);
    PanelSurface panel;
    using V = std::vector<std::string>;
    EXPECT_EQ(panel.Frame(*gui), (V{"label:Ready.", "button:Authenticate"}));
    // The frame with the click still shows the old state, because the status line was drawn before
    // the button reported the click. The new status appears in the next frame.
    EXPECT_EQ(panel.Frame(*gui, "Authenticate"), (V{"label:Ready.", "button:Authenticate"}));
    EXPECT_EQ(panel.Frame(*gui), (V{"label:Authenticating..."})) << "only the status while it is pending";
    Settle();
    EXPECT_EQ(gui->status, "Welcome Yu");
    EXPECT_EQ(panel.Frame(*gui), (V{"label:Welcome Yu", "label:No image available", "button:Sign Out"}));
    panel.Frame(*gui, "Sign Out");
    EXPECT_FALSE(games->IsSignedIn());
    EXPECT_EQ(panel.Frame(*gui), (V{"label:Signing out.", "button:Authenticate"}));

    // A player with a picture: it is fitted into its square.
    InstallDirectoryGames(dir.Path(),
                          std::string(KAMISHIBAI_SOURCE_DIR) + "/tests/fixtures/ui/quadrants.png");
    // The new service is signed in already, but the status line is drawn before the panel brings
    // its status up to date. The old line therefore shows once more and "Ready" is found after the
    // frame.
    EXPECT_EQ(panel.Frame(*gui), (V{"label:Signing out.", "picture:200x200", "button:Sign Out"}));
    EXPECT_EQ(gui->status, "Ready");
}
