// The notice that progress could not be saved, on the game screen: a save that fails shows it once
// per run in the current language with the failure's reason, it goes after a few seconds, and the
// next saves keep trying.
#include "tests/core/GameFixture.h"

#include "platform/ui/Text.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::vector<std::string>& Lines() {
    static std::vector<std::string> lines;
    return lines;
}

void Keep(kami::LogLevel, std::string_view line) {
    Lines().emplace_back(line);
}

TEST(SaveFailureNotice, AFailedSaveIsShownOnceInTheLanguageAndLaterSavesRetry) {
    GameFixture f;
    f.Frames(1);
    kami::Node* host = f.Find("/Canvas")->CreateChild("Notice");
    kami::Node* box = host->CreateChild("Box");
    auto* text = box->AddComponent<kami::Text>();
    box->SetActive(false);
    auto* notice = host->AddComponent<SaveFailureNotice>();
    notice->box = box;
    notice->message = text;
    notice->holdSeconds = 2;
    LanguageSetting::languageInt = 2;

    // Something in the way of the save file: a directory of the same name.
    const fs::path blocked = SaveLoadManager::SaveFilePath();
    fs::create_directories(blocked / "in-the-way");
    Lines().clear();
    kami::Log::SetSink(&Keep);
    kami::Log::SetQuiet(true);
    EXPECT_FALSE(SaveLoadManager::SavePlayer(PlayerData::DataType::DudodoruzoGame));
    kami::Log::SetSink(nullptr);
    kami::Log::SetQuiet(false);
    EXPECT_EQ(SaveLoadManager::lastFailure, SaveLoadManager::SaveFailure::Other);
    ASSERT_EQ(Lines().size(), 1u);
    EXPECT_NE(Lines()[0].find("a save needs "), std::string::npos) << Lines()[0];
    EXPECT_NE(Lines()[0].find(" bytes free in "), std::string::npos) << Lines()[0];

    f.Frames(2);
    EXPECT_TRUE(box->ActiveSelf()) << "the player is told";
    EXPECT_EQ(text->text, "進行状況を保存できませんでした\nセーブファイルを書き込めませんでした。\nセーブのた"
                          "びに再試行します。");
    f.Frames(150);
    EXPECT_FALSE(box->ActiveSelf()) << "the notice goes after its time";

    // The next save, with the way clear, is written; a later failure is not shown again.
    fs::remove_all(blocked);
    EXPECT_TRUE(SaveLoadManager::SavePlayer(PlayerData::DataType::DudodoruzoGame));
    EXPECT_EQ(SaveLoadManager::lastFailure, SaveLoadManager::SaveFailure::None);
    std::string error;
    EXPECT_TRUE(SaveLoadManager::Deserialize(kami::ReadFile(blocked).value_or(""), &error)) << error;
    fs::remove(blocked);
    fs::create_directories(blocked / "in-the-way");
    kami::Log::SetQuiet(true);
    EXPECT_FALSE(SaveLoadManager::SavePlayer(PlayerData::DataType::DudodoruzoGame));
    kami::Log::SetQuiet(false);
    f.Frames(30);
    EXPECT_FALSE(box->ActiveSelf()) << "once per run";
}

} // namespace
