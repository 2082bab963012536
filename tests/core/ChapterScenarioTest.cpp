#include "tests/core/GameFixture.h"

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
            gm->CheckAllLevelSetting();
            gm->InitiateStoryMode();
        }
    }
};

KAMI_REGISTER_TYPES { kami::Register<StorySelectionStandIn>("StorySelectionStandIn").Method("Enter", &StorySelectionStandIn::Enter); }

TEST(ChapterScenario, EntersPlaysBothScenesAndLandsOnTheEndSceneGroup) {
    GameFixture::ResetStatics();
    const std::string fixtures = std::string(KAMISHIBAI_SOURCE_DIR) + "/tests/fixtures/core/";
    kami::Assets::SetContentRoot(fixtures);
    kami::ContentLoader::RegisterAssetKinds();
    kami::AppOptions options;
    options.headless = true;
    std::ostringstream out;
    const int rc = kami::RunScenario(fixtures + "enter-and-play-chapter.yaml", options,
                                     [](kami::App& app) {
                                         kami::InstallAnimation(app.GetEngine());
                                         app.GetEngine().SetScreenBuilder(kami::ContentLoader::MakeScreenBuilder());
                                     },
                                     out);
    kami::Assets::SetContentRoot(kami::Assets::DefaultContentRoot());
    EXPECT_EQ(rc, 0) << out.str();
}

} // namespace
