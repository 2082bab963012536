#include "tests/dialogue/DialogueFixture.h"

#include "platform/app/App.h"
#include "platform/app/Scenario.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

TEST(DialogueScenario, FiveLinesTwoSpeakersAThoughtASceneAnimationAndASkip) {
    GameFixture::ResetStatics();
    // The fixture screen enters its chapter through the development override, as `--dev` does.
    NewGameManager::developmentRun = true;
    const std::string fixtures = std::string(KAMISHIBAI_SOURCE_DIR) + "/tests/fixtures/dialogue/";
    kami::Assets::SetContentRoot(fixtures);
    kami::ContentLoader::RegisterAssetKinds();
    kami::AppOptions options;
    options.headless = true;
    std::ostringstream out;
    const int rc = kami::RunScenario(
        fixtures + "play-scene.yaml", options,
        [](kami::App& app) { app.GetEngine().SetScreenBuilder(kami::ContentLoader::MakeScreenBuilder()); },
        out);
    kami::Assets::SetContentRoot(kami::Assets::DefaultContentRoot());
    NewGameManager::developmentRun = false;
    EXPECT_EQ(rc, 0) << out.str();
}

} // namespace
