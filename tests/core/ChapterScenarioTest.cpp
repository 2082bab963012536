#include "tests/core/GameFixture.h"

#include "story/SelectStoryScript.h"

#include "platform/app/App.h"
#include "platform/app/Scenario.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

// What the story selection does before it enters a chapter (declares the context, makes sure the
// chapter copies exist), so the fixture screen can enter chapter 1 from a button.
class StorySelectionStandIn final : public kami::Component {
public:
    void Enter() {
        NewGameManager::SetCurrentUI(NewGameManager::UIType::MainMenu);
        if (NewGameManager* gm = NewGameManager::instance.Get()) {
            if (SelectStoryScript* select = gm->selectStoryScript.Get())
                select->selectChapter = NewGameManager::currentLevel;
            gm->CheckAllLevelSetting();
            gm->InitiateStoryMode();
        }
    }
};

// The bottom-UI buttons of the theatre fixture: what the game's panels ask of the UI animator.
class UIAnimButtons final : public kami::Component {
public:
    void ShowInventory() { Play(UIAnim::SetTo::ShowInventory); }
    void ShowDialogueButton() { Play(UIAnim::SetTo::ShowDialogueButton); }

private:
    void Play(UIAnim::SetTo to) {
        if (auto* ui = GetComponent<UIAnim>()) ui->PlayUIAnim(to, false, false);
    }
};

KAMI_REGISTER_TYPES {
    kami::Register<StorySelectionStandIn>("StorySelectionStandIn").KAMI_METHOD(Enter);
    kami::Register<UIAnimButtons>("UIAnimButtons").KAMI_METHOD(ShowInventory).KAMI_METHOD(ShowDialogueButton);
}

int PlayScenario(const std::string& folder, const std::string& file, std::string& output) {
    GameFixture::ResetStatics();
    const std::string fixtures = std::string(KAMISHIBAI_SOURCE_DIR) + "/tests/fixtures/" + folder + "/";
    kami::Assets::SetContentRoot(fixtures);
    kami::ContentLoader::RegisterAssetKinds();
    kami::AppOptions options;
    options.headless = true;
    std::ostringstream out;
    const int rc = kami::RunScenario(
        fixtures + file, options,
        [](kami::App& app) { app.GetEngine().SetScreenBuilder(kami::ContentLoader::MakeScreenBuilder()); },
        out);
    kami::Assets::SetContentRoot(kami::Assets::DefaultContentRoot());
    output = out.str();
    return rc;
}

TEST(ChapterScenario, EntersPlaysBothScenesAndLandsOnTheEndSceneGroup) {
    std::string out;
    EXPECT_EQ(PlayScenario("core", "enter-and-play-chapter.yaml", out), 0) << out;
}

TEST(TheatreScenario, CurtainAndBottomUIPlayFromTheirButtons) {
    std::string out;
    EXPECT_EQ(PlayScenario("anim", "theatre.yaml", out), 0) << out;
}

} // namespace
