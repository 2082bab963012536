#pragma once

#include "core/NewGameManager.h"
#include "core/UIAnim.h"
#include "platform/engine/Component.h"
#include "platform/engine/EnumList.h"
#include "platform/engine/Math.h"

#include <vector>

namespace kami {
class Animator;
class Button;
class Image;
} // namespace kami

// The general overlay: the back button that slides in from the top, the loading indicator, the
// tap prompt and the notification icons. Other parts make requests through its statics; they are
// carried out on its next frame.
class GeneralUIScript final : public kami::Component {
public:
    KAMI_ENUM(BackBtnState, None = 0, GoBack = 1, ShowNow = 2);
    KAMI_ENUM(LoadingState, None = 0, NowLoading = 1, End = 2);
    KAMI_ENUM(ShowNotificationOn, None = -1, MMBackBtn = 0);

    kami::Ref<kami::Animator> loadingAnim;
    kami::Ref<kami::Image> yuImg;
    kami::Ref<kami::Button> backBtn;
    kami::Ref<kami::Node> tapNowAnim;
    std::vector<kami::Ref<kami::Image>> notificationIcons;
    static inline kami::Ref<UIAnim> uiAnimator;
    static inline NewGameManager::UIType backBtnFromUI = NewGameManager::UIType::None;
    static inline BackBtnState showBackBtnBool = BackBtnState::None;
    static inline LoadingState loadingState = LoadingState::None;
    static inline bool showTapBtn = false;
    static inline bool endScene = false;
    kami::RoutineHandle backBtnCO;
    kami::Vector2 backBtnOffset;
    kami::Vector2 backBtnRevealPos;
    bool gameWasPausedBefore = false;
    static inline UIAnim::SetTo getState = UIAnim::SetTo::None;

    static void ShowBackBtn(BackBtnState show, NewGameManager::UIType uiType);
    static void LoadingScene(LoadingState loadState);
    static void ShowTap(bool hasEndSceneRequest, bool setState);
    void HideTapBtn();
    [[nodiscard]] bool IsTapOn() const;
    static void SetStateForTap();
    void BackBtn();
    bool CheckYuImg();
    void HideNotification(int showNotification);
    void ShowNotification(int showNotification);

    void OnEnable() override;
    void Update() override;

private:
    void AnimateBackBtn(BackBtnState request);
    kami::Routine SlideBackBtn(kami::Vector2 target);
    bool firstEnable = true;
    // The frame in which the prompt was asked for: a press of that frame (the press that made
    // someone ask for it) must not also dismiss it; the press of any later frame does.
    static inline std::int64_t tapArmedFrame = -1;
};
