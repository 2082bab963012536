#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/EnumList.h"

#include <cstdint>
#include <memory>

namespace kami {
class HttpRequest;
class Image;
} // namespace kami
class NewNotify;

// The advertising gate. No advertisement is ever shown here: every request for one completes at
// once with the tap prompt, and the next tap returns to the main menu with the chapter's progress
// unless the caller takes that back with RemovePlayerInput. It also builds the connectivity test.
class AdManager final : public kami::Component {
public:
    KAMI_ENUM(RunActions, None = 0, Run = 1, DoNothing = 2);
    KAMI_ENUM(Result, Waiting = 0, Finished = 1, Failed = 2, Skipped = 3, None = 4);

    kami::Ref<kami::Image> countDownImg;
    kami::Ref<kami::Image> countDownImg2;
    kami::Ref<NewNotify> notifyPlayer;
    std::int32_t gdpr = 1;
    kami::RoutineHandle finishCO;
    RunActions actions = RunActions::None;
    bool loadCP = false;
    bool doNotInform = false;
    Result adResult = Result::Waiting;
    bool waitForPlayerInput = false;

    static inline bool watchingAd = false;
    static inline bool isAppoAd = true;
    static inline bool adsInitialized = false;
    static inline bool adIsReady = false;
    static inline std::shared_ptr<kami::HttpRequest> probeSite;

    void SponsorAd(RunActions type);
    void DontShowAd();
    void RemovePlayerInput();
    void SkipAd();
    // A GET of the connectivity-test page with its time-out, not yet sent; also kept in probeSite.
    static std::shared_ptr<kami::HttpRequest> wwwProbe();

    void Start() override;
    void Update() override;

private:
    void FinishStep();
    void Arm();
    // The frame the handler was armed in: the press that led to the request (a tap that ended a
    // line, say) must not also be the tap that answers the prompt.
    std::int64_t armedFrame = -1;
};
