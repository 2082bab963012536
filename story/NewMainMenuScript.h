#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/EnumList.h"
#include "platform/engine/Node.h"
#include "story/DialogueScript.h"

#include <memory>
#include <string>
#include <vector>

class ArchiveScript;
class NewSettingsScrip;
class SelectStoryScript;
class SFXManager;
class SituationManager;
namespace kami {
class Animator;
class AudioSource;
class Button;
class Image;
class Text;
struct Sprite;
} // namespace kami

// The title screen and the main menu. Every transition is an animation of the menu; the menu
// watches its progress each frame and takes the next step at fixed points of it.
class NewMainMenuScript final : public kami::Component {
public:
    KAMI_ENUM(AnimName, None = 0, ShowTitle = 1, Static = 2, Show = 3, ToShowStory = 4, ShowStoryStill = 5,
              RollUp = 6, RollDown = 7, ShowSettings = 8, HideSettings = 9, ToShowStoryReverse = 10,
              ShowCredits = 11, EnterStory = 12);

    // ---- designer fields
    kami::Ref<kami::Animator> anim;
    kami::Ref<kami::Button> archiveBtn, settingsBtn, storyBtn;
    kami::Ref<kami::Text> startTxt, subtitleTxt, storyTxt, archiveTxt, archiveTitleTxt, settingsTxt,
        settingTitleTxt, settingsLanguageTxt, settingsVibrateTxt, settingsCreditsTxt, settingsRateTxt,
        donateTxt, backToMMTxt, hintsTxt;
    std::shared_ptr<kami::Sprite> titleSpriteEN, titleSpriteCN, titleSpriteGoldEN, titleSpriteGoldCN;
    kami::Ref<kami::Image> titleImg, titleGlowImg;
    kami::Ref<kami::Image> titleEmblemImg, titleEmblemGlowImg;
    std::shared_ptr<kami::Sprite> titleEmblemGlowSprite;
    kami::Ref<kami::Node> starsGO, glowGO;
    kami::Ref<SituationManager> situationManager;
    DialogueScript::BGMName mmBGM = DialogueScript::BGMName::OrvantaTheme;
    kami::Ref<kami::AudioSource> gameManagerAs;
    kami::Ref<::SFXManager> sfxManager;
    kami::Ref<kami::Node> testStartMusicGO;
    kami::Ref<kami::Node> mainTitleGO;

    // ---- runtime
    kami::Ref<SelectStoryScript> selectStoryScript;
    kami::Ref<ArchiveScript> archiveScript;
    kami::Ref<NewSettingsScrip> settingsScript;
    std::vector<std::string> startStr, subtitleStr, storyStr, archiveStr, archiveTitleStr, settingsStr,
        languageStr, vibrateStr, vibrateOffStr, creditsStr, rateStr, ssStr, backToMMStr, hintsONStr,
        hintsOFFStr;
    bool isInitiated = false, canStartGame = false, showArchive = false, backFromSelectStory = false,
         showStorySelect = false, initiateButtons = false, menuHidden = false;
    bool startClicked = false;
    // Set while the menu's buttons are switched off, cleared when they come back.
    bool buttonsDisabled = false;
    // The consent form is being asked for (the menu does not wait for it).
    bool waitingForConsent = false;
    AnimName currentAnim = AnimName::ShowTitle;
    bool hasFocus = true;

    // True while the menu's animation has not played through.
    [[nodiscard]] bool isAnimating() const;
    // Cross-fades to the member's state over `time` (normalised to the current state's length),
    // then the member's own effect.
    void SetAnim(AnimName animName, float time);
    void SetButton(int dir);
    [[nodiscard]] bool CheckMenuButtons() const;
    void DisableAllButtons(kami::Button* dontDisableThis, bool removeMainTitle);
    void DisableAllButtons() { DisableAllButtons(nullptr, false); }
    void CheckAllText();
    void InitiateButtons();
    void ChangeTitleToGold(bool toPlain);
    [[nodiscard]] static const char* StateName(AnimName name);

    void Awake() override;
    void Start() override;
    void LateUpdate() override;
    void OnApplicationFocus(bool focused) override { hasFocus = focused; }

private:
    void FillLabels();
    [[nodiscard]] bool Reached(AnimName state, float from) const;
    void StopAnim();
};
