#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Math.h"

#include <string>
#include <vector>

class NewMainMenuScript;
namespace kami {
class Button;
class Text;
} // namespace kami

// The settings panel of the main menu: language, hints and vibration, each stored in the
// preferences, and the credits page behind it.
class NewSettingsScrip final : public kami::Component {
public:
    kami::Ref<NewMainMenuScript> mmScipt;
    kami::Ref<kami::Text> settingsVibrateTxt, settingsLanguageTxt, settingsTitleTxt, settingsRateTxt,
        settingsHintTxt;
    kami::Ref<kami::Text> artByTxt, createdByTxt, musicByTxt, translatedJPTxt;
    // The four credited names (under created-by, art, music and translation), each with its
    // texts in the three languages.
    kami::Ref<kami::Text> createdByNameTxt, artByNameTxt, musicByNameTxt, translatedJPNameTxt;
    std::vector<std::string> createdByName, artByName, musicByName, translatedJPName;
    kami::Ref<kami::Node> creditsGO, settingsGO;
    kami::Ref<kami::Button> closeBtn;
    kami::Vector2 showPos{5.5f, -249};

    std::vector<std::string> settings, credits, language, vibrate, vibrateOff, hintsOn, hintsOff, rate,
        createdBy, artBy, musicBy, translationJPOnly;

    // The page of sound and reading pace: the music and sound volumes, the typewriter's speed and
    // auto-advance with its delay, each stored in the preferences at once.
    kami::Ref<kami::Node> readingGO;
    kami::Ref<kami::Text> readingBtnTxt, musicVolumeTxt, soundVolumeTxt, textSpeedTxt, autoAdvanceTxt,
        autoDelayTxt;
    std::vector<std::string> reading, musicVolume, soundVolume, textSpeed, autoOn, autoOff, autoDelay,
        secondsUnit;

    // Above 0: the device may vibrate; otherwise it may not. Mirrors the preference "Vibrate".
    static inline int hasVibrate = 1;
    [[nodiscard]] static bool CheckVibrate() { return hasVibrate > 0; }

    void OpenSettings();
    void CloseSettings();
    void OpenCredits();
    void CloseCredits();
    void ChangeLanguage();
    void EnableHintsMode();
    void EnableVibrate();
    void CheckAllSettings();
    void OpenReading();
    void CloseReading();
    // Steps of 10 %, of one speed, of half a second; clamped at the ends.
    void ChangeMusicVolume(int step);
    void ChangeSoundVolume(int step);
    void ChangeTextSpeed(int step);
    void ChangeAutoDelay(int step);
    // 0 off, anything else on.
    void SetAutoAdvance(int on);

    void Start() override;

private:
    void FillLabels();
    void SetCreditsTexts();
    void SetCreditsSize();
    void SetReadingTexts();
};
