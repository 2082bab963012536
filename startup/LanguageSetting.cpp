/*
 * Settles the language and the consent answer while the game screen loads behind the animations.
 * SetCurrent keeps the static languageInt and language in step, and the text helpers at the end
 * read them. LoadMainMenu loads the screen but holds its activation until setupComplete is true.
 * SetLanguage sets that directly; LoadMainMenu and FadeButtonsCO set it once settingLanguage and
 * gettingConsent are both false.
 */
#include "startup/LanguageSetting.h"

#include "platform/anim/Animator.h"
#include "platform/engine/Clock.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Math.h"
#include "platform/engine/TypeRegistry.h"
#include "platform/os/OsServices.h"
#include "platform/store/Preferences.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "startup/AnimatorNames.h"
#include "startup/ObbDetectGoogle.h"

#include <chrono>

namespace {

// A missing animator counts as finished, so the routines that wait on one go on without it.
bool Finished(const kami::Animator* a) {
    return !a || a->GetCurrentAnimatorStateInfo(0).normalizedTime >= 1;
}

// The expansion-file check reports a missing file or a running download.
bool ExpansionPending() {
    return ObbDetectGoogle::needsExpand || ObbDetectGoogle::downloading;
}

} // namespace

void LanguageSetting::SetCurrent(int index) {
    // An index out of range, such as a stored 7, falls back to 0 so that both values stay valid.
    if (index < 0 || index >= languageCount) index = 0;
    languageInt = index;
    language = static_cast<Language>(index);
}

void LanguageSetting::CheckLanguage() {
    SetCurrent(kami::Preferences::GetInt("Language", 0));
}

bool LanguageSetting::AnimFinished() const {
    return Finished(anim.Get());
}

bool LanguageSetting::ConsentShown() const {
    return consentAnim && consentAnim->GetNode()->ActiveInHierarchy();
}

void LanguageSetting::SetLanguageButtons(bool interactable) {
    for (auto* b : {enBtn.Get(), cnBtn.Get(), jpBtn.Get()})
        if (b) b->interactable = interactable;
}

void LanguageSetting::Awake() {
    CheckLanguage();
    // Started before the early return below, so the game screen loads for a player with a stored
    // language as well as on a first run.
    StartRoutine(LoadMainMenu());
    const int consent = kami::Preferences::GetInt("result_gdpr_sdk", 0);
    if (kami::Preferences::HasKey("Language")) return;
    // Keeps setupComplete from being set by the routines until SetLanguage has cleared this.
    settingLanguage = true;
    SetLanguageButtons(false);
    if (anim) anim->SetTrigger("enterLanguage");
    StartRoutine(WaitForLanguageAnim());
    SetDate();
    if (consent == 0) gettingConsent = false;
}

void LanguageSetting::SetDate() {
    // oneDay is added as seconds before the conversion to local time, so the calendar rolls over
    // by itself: a sum that falls on 1 February is stored as day 1, month 2.
    const auto tomorrow = kami::Clock::Now() + std::chrono::seconds(static_cast<long long>(oneDay));
    const kami::CivilTime t = kami::Clock::ToLocal(tomorrow);
    day = t.day;
    month = t.month;
    year = t.year;
    kami::Preferences::SetInt("DayEntered", t.day);
    kami::Preferences::SetInt("MonthEntered", t.month);
    kami::Preferences::SetInt("YearEntered", t.year);
}

kami::Routine LanguageSetting::WaitForLanguageAnim() {
    // Gives the trigger time to take effect; read at once, the animator could still report an
    // earlier state as finished and free the buttons too soon.
    co_await kami::WaitForSeconds{1};
    while (!AnimFinished())
        co_await kami::NextFrame{};
    SetLanguageButtons(true);
}

void LanguageSetting::SetLanguage(int dir) {
    // Both values change together, so nothing that reads the enumeration before the game
    // screen's own check sees the old language.
    SetCurrent(dir);
    SetLanguageButtons(false);
    // SetCurrent has corrected its own copy, but dir is still the raw value; when it is out of
    // range no button counts as picked and none shrinks.
    if (dir >= 0 && dir < languageCount) {
        kami::Button* buttons[] = {enBtn.Get(), cnBtn.Get(), jpBtn.Get()};
        for (int i = 0; i < languageCount; ++i)
            if (i != dir && buttons[i]) {
                // A reference into the node, so the assignment changes the button itself: the
                // buttons not picked go from scale 1 to 0.8.
                kami::Vector3& s = buttons[i]->GetNode()->rect.localScale;
                s = {s.x - 0.2f, s.y - 0.2f, s.z - 0.2f};
            }
    }
    if (anim) anim->Play("ShowLanguageReverse");
    // Saves the corrected index rather than dir. Once the key exists, Awake skips the language
    // choice on later runs.
    kami::Preferences::SetInt("Language", languageInt);
    settingLanguage = false;
    gettingConsent = false;
    // Set so that LoadMainMenu skips its own logo exit, as ShowLanguageReverse is already playing;
    // setupComplete then lets the screen open.
    exitLogo = true;
    setupComplete = true;
    StartRoutine(LoadMainMenu());
}

void LanguageSetting::Answer(int value) {
    kami::Animator* a = consentAnim.Get();
    if (!a) return;
    const kami::AnimatorStateInfo s = a->GetCurrentAnimatorStateInfo(0);
    // An answer counts only once the current state has played through at speed 1, so a tap while
    // the panel is still coming in is dropped and nothing is stored.
    if (s.normalizedTime < 1 || s.speed != 1) return;
    kami::Preferences::SetInt("result_gdpr_sdk", value);
    a->Play("Exit");
    // Ends the wait in FadeButtonsCO, which then hides the panel after its exit.
    gettingConsent = false;
}

void LanguageSetting::ConsentYes() {
    Answer(1);
}

void LanguageSetting::ConsentNo() {
    Answer(0);
}

void LanguageSetting::SkipAnimation() {
    if (anim) anim->SetTrigger("skip");
}

void LanguageSetting::GoToLink() {
    kami::Os::Get().OpenLink(privacyPolicyLink);
}

kami::Routine LanguageSetting::LoadMainMenu() {
    co_await kami::NextFrame{};
    // A state with speed 0 never reaches its end, so it must not hold the load back. anim is not
    // null here, because AnimFinished is true without one.
    while (!AnimFinished() && anim->GetCurrentAnimatorStateInfo(0).speed != 0)
        co_await kami::NextFrame{};
    while (ExpansionPending())
        co_await kami::NextFrame{};
    loadScene = "KamishibaiStory";
    while (ExpansionPending())
        co_await kami::NextFrame{};
    // Both the routine started at creation and the one a language pick starts come here: they
    // share one load, whoever asks first.
    if (!gameScreenLoad || gameScreenLoad->isDone || gameScreenLoad->failed ||
        gameScreenLoad->screen != loadScene) {
        gameScreenLoad = GetEngine().LoadScreenAsync(loadScene);
        // Lets the screen load without opening; the loop below allows it once setupComplete is
        // true.
        gameScreenLoad->allowSceneActivation = false;
    }
    // Its own reference keeps this routine on the same load even if gameScreenLoad is replaced
    // later.
    const std::shared_ptr<kami::AsyncOperation> load = gameScreenLoad;
    while (true) {
        if (load->isDone || load->failed) co_return;
        if (load->progress >= 0.9f && !exitLogo) {
            if (anim) anim->SetTrigger("exitLogo");
            // Set before the waits, so the logo exit is triggered once even when a second
            // LoadMainMenu runs alongside.
            exitLogo = true;
            co_await kami::WaitForSeconds{1};
            while (!AnimFinished()) {
                const bool blending =
                    anim->IsInTransition(0) && anim->GetAnimatorTransitionInfo(0).normalizedTime > 0;
                // Polls at a slower pace while a transition is blending: two seconds instead of
                // one.
                co_await kami::WaitForSeconds{blending ? 2.0f : 1.0f};
            }
            // If a language or consent is still outstanding, the loop keeps turning about once a
            // second until SetLanguage or FadeButtonsCO sets setupComplete.
            if (!settingLanguage && !gettingConsent) setupComplete = true;
            co_await kami::WaitForSeconds{1};
        } else {
            co_await kami::WaitForSeconds{1};
        }
        if (setupComplete) load->allowSceneActivation = true;
        co_await kami::NextFrame{};
    }
}

void LanguageSetting::FadeButtons() {
    StartRoutine(FadeButtonsCO());
}

kami::Routine LanguageSetting::FadeButtonsCO() {
    co_await kami::NextFrame{};
    // Takes the button of the language not in use: index 0 fades cnBtn, any other fades enBtn.
    kami::Button* button = languageInt == 0 ? cnBtn.Get() : enBtn.Get();
    kami::Text* label = languageInt == 0 ? cnTxt.Get() : enTxt.Get();
    kami::Image* image = button ? button->GetComponent<kami::Image>() : nullptr;
    if (image) {
        // Each frame removes a share of the remaining alpha, so it never quite reaches 0. At 0.05
        // s a frame the share is 0.5 and alpha runs 1, 0.5, 0.25 and so on, passing 0.01 after
        // seven frames; the rest is then cut to 0.
        while (image->color.a > 0.01f) {
            const float f = GetEngine().time.deltaTime * 10;
            image->color =
                kami::Color::Lerp(image->color, {image->color.r, image->color.g, image->color.b, 0}, f);
            if (label)
                label->color =
                    kami::Color::Lerp(label->color, {label->color.r, label->color.g, label->color.b, 0}, f);
            co_await kami::NextFrame{};
        }
        image->color.a = 0;
        co_await kami::WaitForSeconds{1};
    }
    while (!AnimFinished())
        co_await kami::WaitForSeconds{0.5f};
    if (gettingConsent && consentAnim) consentAnim->GetNode()->SetActive(true);
    co_await kami::WaitForSeconds{0.5f};
    // Waits first for Answer to clear gettingConsent, then for the panel's current animation to
    // end while it is still shown.
    while (gettingConsent || (ConsentShown() && !Finished(consentAnim.Get())))
        co_await kami::NextFrame{};
    if (consentAnim) co_await kami::WaitForSeconds{consentAnim->GetCurrentAnimatorStateInfo(0).length};
    if (consentAnim) consentAnim->GetNode()->SetActive(false);
    co_await kami::WaitForSeconds{1};
    while (!AnimFinished())
        co_await kami::WaitForSeconds{0.5f};
    // The same condition as in LoadMainMenu: a language still to be picked leaves the completion
    // to SetLanguage.
    if (!settingLanguage && !gettingConsent) setupComplete = true;
}

void LanguageSetting::Apply(int index) {
    // Unlike SetCurrent, a bad index changes nothing here instead of falling back to 0. The choice
    // is not saved to the preferences.
    if (index < 0 || index >= languageCount) return;
    SetCurrent(index);
}

const std::string& LanguageSetting::FontFamily() {
    // Static, because the function returns a reference; the family names are copied on the first
    // call and kept. Every language but Chinese, English included, gets the Japanese family.
    static const std::string chinese = kami::Text::chineseFamily;
    static const std::string japanese = kami::Text::japaneseFamily;
    return language == Language::Chinese ? chinese : japanese;
}

void LanguageSetting::SetLabel(const kami::Ref<kami::Text>& label,
                               const std::vector<std::string>& perLanguage, const std::string& after) {
    // A list too short for the language leaves the label as it is: with languageInt 2 and two
    // entries nothing is written. InLanguage returns an empty string in that case.
    const int i = languageInt;
    if (kami::Text* t = label.Get())
        if (i >= 0 && i < static_cast<int>(perLanguage.size()))
            t->text = perLanguage[static_cast<std::size_t>(i)] + after;
}

std::string LanguageSetting::InLanguage(const std::vector<std::string>& perLanguage) {
    const int i = languageInt;
    return i >= 0 && i < static_cast<int>(perLanguage.size()) ? perLanguage[static_cast<std::size_t>(i)] : "";
}

// Besides the fields, this installs FontFamily as the chooser of the default text face, so that
// face follows the language.
KAMI_REGISTER_TYPES {
    kami::Text::SetDefaultFamilyChooser(&LanguageSetting::FontFamily);
    kami::RegisterEnum<LanguageSetting::Language>("LanguageSetting.Language");
    kami::Register<LanguageSetting>("LanguageSetting")
        .Check([](const LanguageSetting& l, std::vector<std::string>& problems) {
            // The names must match the states and triggers this class asks for in code; an
            // animator that is not set passes the check.
            animator_names::Require(l.anim, "anim", {"ShowLanguageReverse"},
                                    {"enterLanguage", "exitLogo", "skip"}, problems);
            animator_names::Require(l.consentAnim, "consentAnim", {"Exit"}, {}, problems);
        })
        .KAMI_STATIC(languageInt)
        .KAMI_STATIC(language)
        .KAMI_FIELD(anim)
        .KAMI_FIELD(enBtn)
        .KAMI_FIELD(cnBtn)
        .KAMI_FIELD(jpBtn)
        .KAMI_FIELD(enTxt)
        .KAMI_FIELD(cnTxt)
        .KAMI_FIELD(continueText)
        .KAMI_FIELD(loadingGO)
        .KAMI_FIELD(consentAnim)
        .KAMI_FIELD(gettingConsent)
        .KAMI_FIELD(privacyPolicyLink)
        .KAMI_RUNTIME(settingLanguage)
        .KAMI_RUNTIME(exitLogo)
        .KAMI_RUNTIME(loadScene)
        .KAMI_RUNTIME(setupComplete)
        .KAMI_METHOD(SetLanguage)
        .KAMI_METHOD(ConsentYes)
        .KAMI_METHOD(ConsentNo)
        .KAMI_METHOD(SkipAnimation)
        .KAMI_METHOD(ActivateBtn)
        .KAMI_METHOD(GoToLink)
        .KAMI_METHOD(FadeButtons);
}
