#pragma once

#include "tests/core/GameFixture.h"

#include "platform/ui/Button.h"
#include "platform/ui/Text.h"
#include "platform/ui/TextLayout.h"
#include "startup/LanguageSetting.h"
#include "story/DialogueScript.h"
#include "story/NewSettingsScrip.h"

#include <string>
#include <vector>

// The dialogue screen of tests/fixtures/dialogue on a fresh engine, with the chapter shown and
// a helper to add lines to it.
class DialogueFixture {
  public:
    DialogueFixture() {
        GameFixture::ResetStatics();
        NewSettingsScrip::hasVibrate = 1;
        LanguageSetting::languageInt = 0;
        char tmpl[] = "/tmp/kamishibai-dialogue-XXXXXX";
        dataDir = ::mkdtemp(tmpl);
        kami::PersistentData::SetDirectory(dataDir);
        kami::Preferences::Reload();
        kami::Assets::SetContentRoot(std::string(KAMISHIBAI_SOURCE_DIR) + "/tests/fixtures/dialogue");
        kami::ContentLoader::RegisterAssetKinds();
        kami::InstallAnimation(engine);
        engine.AddSystem(&input);
        engine.SetScreenBuilder(kami::ContentLoader::MakeScreenBuilder());
        ok = engine.ShowScreen("Dialogue");
        if (ok) {
            Find("/Canvas/Chapter")->SetActive(true);
            Frames(1);
        }
    }
    ~DialogueFixture() {
        std::error_code ec;
        std::filesystem::remove_all(dataDir, ec);
        kami::Assets::SetContentRoot(kami::Assets::DefaultContentRoot());
        LanguageSetting::languageInt = 0;
    }

    void Frames(int n) {
        for (int i = 0; i < n; ++i)
            engine.Step(1.0 / 60.0);
    }
    template <class F> bool Until(F&& done, int limit = 600) {
        for (int i = 0; i < limit; ++i) {
            if (done()) return true;
            engine.Step(1.0 / 60.0);
        }
        return done();
    }
    kami::Node* Find(const std::string& path) { return engine.Find(path); }
    template <class T> T* Get(const std::string& path) {
        kami::Node* n = engine.Find(path);
        return n ? n->GetComponent<T>() : nullptr;
    }

    NewGameManager& gm() { return *NewGameManager::instance; }
    NewDialogueManager& dm() { return *Get<NewDialogueManager>("/Canvas/Dialogue"); }
    NewSceneScript& scene() { return *Get<NewSceneScript>("/Canvas/Chapter/Scene"); }
    kami::Animator& bubbleAnim() { return *Get<kami::Animator>("/Canvas/Dialogue/Bubble"); }
    kami::Node& bubble() { return *Find("/Canvas/Dialogue/Bubble"); }
    std::string& text() { return Get<kami::Text>("/Canvas/Dialogue/Bubble/Text")->text; }
    kami::Node& nextBtn() { return *Find("/Canvas/NextBtn"); }
    kami::Animator* Speaker(const std::string& name) {
        return Get<kami::Animator>("/Canvas/Chapter/" + name);
    }

    // A line in the chapter; its start-up (taking the speaker's rectangle) runs in the next frame.
    template <class T = DialogueScript>
    T* AddLine(const std::string& text, const std::string& speaker = "", float arrowDir = 40) {
        kami::Node* n = Find("/Canvas/Chapter/Lines")->CreateChild("L" + std::to_string(++lineCount));
        T* line = n->AddComponent<T>();
        line->dialogues.dialogueE = text;
        line->arrowDir = arrowDir;
        if (!speaker.empty()) line->anim = Speaker(speaker);
        return line;
    }
    static std::vector<kami::Ref<DialogueScript>> List(std::initializer_list<DialogueScript*> lines) {
        std::vector<kami::Ref<DialogueScript>> out;
        for (DialogueScript* l : lines)
            out.emplace_back(l);
        return out;
    }

    struct InputLatch final : kami::EngineSystem {
        void BeginFrame() override { kami::Input::BeginFrame(); }
    } input;
    kami::Engine engine;
    kami::AudioSystem audio{engine, false};
    std::filesystem::path dataDir;
    bool ok = false;
    int lineCount = 0;
};
