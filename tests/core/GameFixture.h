#pragma once

#include "core/GeneralUIScript.h"
#include "core/NewGameManager.h"
#include "core/NewSceneScript.h"
#include "core/RandomScnManager.h"
#include "core/ResizeToFit.h"
#include "core/SFXManager.h"
#include "core/SaveFailureNotice.h"
#include "core/SaveLoadManager.h"
#include "core/SceneSettings.h"
#include "core/StartMusicSingleton.h"
#include "core/UIAnim.h"
#include "platform/anim/AnimationSystem.h"
#include "platform/anim/Animator.h"
#include "platform/app/PreferencesSystem.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/AudioSystem.h"
#include "platform/content/Assets.h"
#include "platform/content/ContentLoader.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/input/Input.h"
#include "platform/store/Files.h"
#include "platform/store/Preferences.h"
#include "platform/store/ReadLines.h"
#include "platform/ui/RectGeometry.h"
#include "puzzles/BagSlot.h"
#include "puzzles/Draggable.h"
#include "startup/LanguageSetting.h"
#include "story/NewDialogueManager.h"
#include "story/NewNotify.h"
#include "story/NewSettingsScrip.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

// A screen of tests/fixtures/<folder> (the game screen of tests/fixtures/core by default; an
// absolute folder is a content root of its own) on a fresh engine, with a fresh data directory and
// the game-wide statics back at their initial values (as in a new process). With `show` false the
// screen waits for ShowScreen, so a test can set what a process would have before it.
class GameFixture {
public:
    explicit GameFixture(const std::string& screen = "Game", const std::string& folder = "core",
                         bool show = true) {
        ResetStatics();
        char tmpl[] = "/tmp/kamishibai-game-XXXXXX";
        dataDir = ::mkdtemp(tmpl);
        kami::PersistentData::SetDirectory(dataDir);
        kami::Preferences::Reload();
        kami::ReadLines::Reload();
        kami::Assets::SetContentRoot(folder.starts_with('/')
                                         ? folder
                                         : std::string(KAMISHIBAI_SOURCE_DIR) + "/tests/fixtures/" + folder);
        kami::ContentLoader::RegisterAssetKinds();
        kami::InstallAnimation(engine);
        kami::InstallPreferences(engine);
        engine.AddSystem(&input);
        engine.SetScreenBuilder(kami::ContentLoader::MakeScreenBuilder());
        if (show) ok = engine.ShowScreen(screen);
    }
    ~GameFixture() {
        std::error_code ec;
        std::filesystem::remove_all(dataDir, ec);
        kami::Assets::SetContentRoot(kami::Assets::DefaultContentRoot());
    }

    static void ResetStatics() {
        using G = NewGameManager;
        G::allLevelsInst.clear();
        G::currentLevelSetting = nullptr;
        G::instance = nullptr;
        G::currentScene = nullptr;
        G::enableVibrate = true;
        G::gamePaused = false;
        G::kamishibaiCut = false;
        G::canvasRect = nullptr;
        G::currentLevel = 1;
        G::ublockedLevels = 1;
        G::currentStoryInt = 1;
        G::backBeforeCompleted = false;
        G::dialogueInitated = false;
        G::startConditionMet = false;
        G::currentUI = G::UIType::None;
        G::timeStr.clear();
        G::timeStamp = {};
        G::inzGame = G::inGameArchive = G::inventoryMM = G::archiveActive = false;
        NewDialogueManager::typing = false;
        NewSceneScript::playingScene = false;
        NewSceneScript::continueDirect = false;
        ResizeToFit::isOffset = false;
        GeneralUIScript::showBackBtnBool = GeneralUIScript::BackBtnState::None;
        GeneralUIScript::loadingState = GeneralUIScript::LoadingState::None;
        GeneralUIScript::showTapBtn = GeneralUIScript::endScene = false;
        GeneralUIScript::getState = UIAnim::SetTo::None;
        BagSlot::bagFull = false;
        BagSlot::itemCount = 0;
        Draggable::currentDrag = nullptr;
        Draggable::interactablePuzzle = nullptr;
        Draggable::detectedBagSlot = nullptr;
        RandomScnManager::sceneObtained = false;
        NewSettingsScrip::hasVibrate = 1;
        LanguageSetting::languageInt = 0;
        SaveLoadManager::latestData.reset();
        SaveLoadManager::lastFailure = SaveLoadManager::SaveFailure::None;
        SaveFailureNotice::shown = false;
        G::developmentChapter = 0;
        G::developmentLanguage = -1;
        G::developmentRun = false;
        kami::Input::Reset();
    }

    void Frames(int n) {
        for (int i = 0; i < n; ++i)
            engine.Step(1.0 / 60.0);
    }
    // Runs frames until `done` holds, at most `limit`; returns whether it did.
    template <class F> bool Until(F&& done, int limit = 600) {
        for (int i = 0; i < limit; ++i) {
            if (done()) return true;
            engine.Step(1.0 / 60.0);
        }
        return done();
    }

    // Enters chapter `number` as the story selection does, and waits for the curtain to open.
    bool EnterChapter(int number) {
        Frames(1);
        NewGameManager::currentLevel = number;
        gm().CheckAllLevelSetting();
        NewGameManager::SetCurrentUI(NewGameManager::UIType::MainMenu);
        gm().InitiateStoryMode();
        return Until([&] { return NewGameManager::inzGame && !gm().playKamishibai; });
    }

    NewGameManager& gm() { return *NewGameManager::instance; }
    kami::Node* Find(const std::string& path) { return engine.Find(path); }
    // A finger down and up over the middle of the node at `path`, a frame each.
    void Tap(const std::string& path) {
        kami::Node* n = Find(path);
        ASSERT_NE(n, nullptr) << path;
        auto c = kami::WorldCorners(*n);
        const kami::Vector2 p = (c[0] + c[2]) * 0.5f;
        kami::Input::FeedPointerDown(p);
        Frames(1);
        kami::Input::FeedPointerUp(p);
        Frames(1);
    }
    template <class T> T* Get(const std::string& path) {
        kami::Node* n = engine.Find(path);
        return n ? n->GetComponent<T>() : nullptr;
    }
    SceneSettings* Chapter(int number) { return NewGameManager::allLevelsInst.at(number - 1).Get(); }

    // Latches fed input at the start of each frame, as the app does.
    struct InputLatch final : kami::EngineSystem {
        void BeginFrame() override { kami::Input::BeginFrame(); }
    } input;
    // Member order matters: input stands before the engine it is added to and is therefore
    // destroyed after it, while audio stands behind the engine because its constructor takes it.
    kami::Engine engine;
    kami::AudioSystem audio{engine, false};
    std::filesystem::path dataDir;
    bool ok = false;
};
