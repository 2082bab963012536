#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/EnumList.h"
#include "platform/engine/Math.h"

#include <string>
#include <vector>

namespace kami {
class Animator;
class Image;
class Text;
} // namespace kami
class GameItem;

// The game's one modal message box: a text (with an item's picture and name when an item is
// offered) and one, two or no buttons, over a white fade. It remembers why it was opened (its
// source); a button runs that source's answer and closes the box.
class NewNotify final : public kami::Component {
public:
    KAMI_ENUM(Source, Default = 0, ExitGame = 1, AskSponsor = 2, Tutorial = 4, NoInternet = 5,
              ShowWaitTime = 6, GetReward = 7, InventoryFull = 8, EndChapter = 9, YesNo = 10,
              BackToMainMenu = 11, GetItemFromArchive = 12, AdProblem = 13, ResetChapter = 14, AdOption = 15,
              HintBackToMainMenu = 16, AskReplayAdAttack = 17, HintMode = 18);
    KAMI_ENUM(HintType, None = 0, GoToMainMenu = 1, GoToEndScene = 2, T_TapEverywhere = 3,
              T_FindCluesInOtherChapter = 4, NewClue = 5, Tips = 6, T_C1_FindTheGirls = 7, T_C1_VisitC4 = 8,
              T_C2_SayNoToAds = 9, T_C2_FindTheSign = 10, T_C3_DollWithBottle = 11, T_C3_DollWithGlasses = 12,
              T_C3_DefeatTheDemon = 13, T_C4_GetRice = 14, T_C4_GetJossStick = 15, LookInInventory = 16);

    // ---- designer fields
    kami::Ref<kami::Node> rectTransform;
    kami::Ref<kami::Text> text;
    kami::Ref<kami::Text> title;
    kami::Ref<kami::Image> itemImage;
    kami::Ref<kami::Node> newItem;
    kami::Ref<kami::Animator> notifyAnim;
    kami::Ref<kami::Image> countdownImg, countdownImg2;
    kami::Ref<kami::Text> yesTxt, noTxt;

    // ---- the catalogue, one entry per language (English, Chinese, Japanese)
    using TextList = std::vector<std::string>;
    TextList yesStr, noStr, putAwayStr, addToBagStr;
    TextList bagFullStr, noInternetStr, askMainMenuStr, exitGameStr, noStoryStr, sponsorStr, replayAtkStr,
        resetChaptersStr, resetChaptersStr2;
    TextList goToMainMenuStr, goToEndSceneStr, tapEverywhereStr, findCluesStr, newClueStr, tipsStr,
        findTheGirlsStr, visitC4Str, noToAdsStr, findSignStr, dollWithBottleStr, dollGlassesStr,
        defeatDemonStr, riceStr, jossstickStr, lookInInventoryStr;

    // ---- runtime fields
    bool initiated = false;
    std::string notifyString;
    std::string notifyTitle;
    bool endScene = false;
    bool backMM = false;
    kami::Ref<GameItem> currentReward;
    bool showNewItem = false;
    bool showItemImage = false;
    kami::Vector2 defaultPos{-312, -475};
    kami::Vector2 textOnlyPos{-312, -400};
    Source notifySource = Source::Default;
    bool doNotUnpause = false;

    // ---- openers
    void AskMainMenu();
    void AskExitGame();
    void ShowNoInternet();
    void InventoryFull();
    void NoStory();
    void AskSponsorAd();
    void AskYesNo(const std::string& yesNoStr);
    void ResetChaptersInStory();
    void ReplayAdAttack();
    void GetReward(GameItem* reward, bool showItem);
    void GetItemFromArchive(GameItem* gItem);
    void AskHint(HintType type);

    void Initiate();
    // Fills every list of the catalogue with its three texts, once.
    void CheckLanguage();
    const TextList& GetSponsorStr();
    void ShowText2(const std::string& message, Source source, bool isYesNo, bool noBtns, bool doNotPause);
    void YesBtn();
    void NoBtn();

    // The entry of `list` for the current language (empty when the list has none).
    [[nodiscard]] static const std::string& InLanguage(const TextList& list);
    // The hint text of `type` (empty for None and for values without one).
    [[nodiscard]] const std::string& HintText(HintType type) const;
    [[nodiscard]] bool IsShown() const;

    void Start() override;

private:
    void Answer(bool yes);
    void CloseBox();
    void BackToMainMenuYes();
    void TakeItem(bool fromArchive);
    void InventoryFullLater();

    // Bumped by every ShowText2: an answer that opened the box again must not hide it.
    unsigned showCount = 0;
    // Inside YesBtn/NoBtn: a second answer arriving meanwhile is the same answer.
    bool answering = false;
};
