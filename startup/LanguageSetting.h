#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/EnumList.h"

#include <memory>
#include <string>
#include <vector>

namespace kami {
class Animator;
class Button;
class Text;
struct AsyncOperation;
} // namespace kami

// The start screen's controller, and the owner of the game-wide language. It plays the logo and
// intro, asks for the language on a first run (and, where the screen is set up for it, the
// consent question), loads the game screen in the background and lets it replace this screen
// once start-up is complete.
class LanguageSetting final : public kami::Component {
public:
    KAMI_ENUM(Language, English = 0, Chinese = 1, Japanese = 2);
    static constexpr int languageCount = 3;

    // The two always agree: every writer goes through SetCurrent or CheckLanguage.
    static inline Language language = Language::English;
    static inline bool isDemo = false;
    static inline int languageInt = 0;

    // ---- designer fields
    kami::Ref<kami::Animator> anim;
    kami::Ref<kami::Button> enBtn, cnBtn, jpBtn;
    kami::Ref<kami::Text> enTxt, cnTxt;
    kami::Ref<kami::Text> continueText;
    kami::Ref<kami::Node> loadingGO;
    kami::Ref<kami::Animator> consentAnim;
    bool gettingConsent = false;
    // The setting that holds the privacy-policy address (addresses come only from settings).
    std::string privacyPolicyLink = "links.privacyPolicy";

    // ---- runtime
    int day = 0, month = 0, year = 0;
    bool settingLanguage = false;
    bool exitLogo = false;
    std::string loadScene;
    bool setupComplete = false;
    double oneDay = 24 * 60 * 60; // seconds

    // Loads the stored "Language". An index outside 0-2 reads as English; the stored key is
    // left as it is.
    static void CheckLanguage();
    [[nodiscard]] static int GetInt() { return languageInt; }
    // Sets both values at once.
    static void SetCurrent(int index);
    // Applies `index` (0 English, 1 Chinese, 2 Japanese) for this run without storing it; any
    // other index leaves the language as it is.
    static void Apply(int index);

    // The face of every text that names none, for the current `language`: the Traditional
    // Chinese face for Chinese, the Japanese face for English and Japanese. Installed as the text
    // widgets' chooser, so whoever sets the language, the faces follow.
    [[nodiscard]] static const std::string& FontFamily();

    // Puts the current language's entry of a per-language list (English, Chinese, Japanese) into
    // `label`, followed by `after`; a list without that entry, or no label, leaves it as it is.
    static void SetLabel(const kami::Ref<kami::Text>& label, const std::vector<std::string>& perLanguage,
                         const std::string& after = {});
    // The entry of a per-language list for the current language ("" without one).
    [[nodiscard]] static std::string InLanguage(const std::vector<std::string>& perLanguage);

    void SetLanguage(int dir);
    void ConsentYes();
    void ConsentNo();
    void SkipAnimation();
    void ActivateBtn() { setupComplete = true; }
    void GoToLink();
    void FadeButtons();
    void SetDate();

    void Awake() override;

    // The one background load of the game screen, shared by every routine that asks for it.
    static inline std::shared_ptr<kami::AsyncOperation> gameScreenLoad;

private:
    kami::Routine LoadMainMenu();
    kami::Routine WaitForLanguageAnim();
    kami::Routine FadeButtonsCO();
    void Answer(int value);
    void SetLanguageButtons(bool interactable);
    [[nodiscard]] bool AnimFinished() const;
    [[nodiscard]] bool ConsentShown() const;
};
