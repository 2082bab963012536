#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/EnumList.h"

// The modal message box. The game core opens it with the questions and messages below; the
// box itself, its texts and its answers are still to be built. Until then an opener records
// why the box was opened and shows the box object.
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

    kami::Ref<kami::Node> rectTransform;
    Source notifySource = Source::Default;
    bool initiated = false;

    void AskMainMenu() { Open(Source::BackToMainMenu); }
    void AskExitGame() { Open(Source::ExitGame); }
    void InventoryFull() { Open(Source::InventoryFull); }
    void ShowNoInternet() { Open(Source::NoInternet); }
    void NoStory() { Open(Source::Default); }
    void ResetChaptersInStory() { Open(Source::ResetChapter); }
    // The box's start routine, run by the game manager when the game starts.
    void Start() override;
    [[nodiscard]] bool IsShown() const;

private:
    void Open(Source source);
};
