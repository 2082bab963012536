/*
 * Runs the settings, credits and reading pages of the menu and stores what the player changes. The
 * open and close methods switch the page nodes on and off, and the pages share one title text, so
 * the title has to follow each switch. Volumes and reading pace are loaded afresh, altered, stored
 * and then redrawn from another load, while vibration and hints keep a static flag in step with
 * their preference. The label lists must be filled before anything is drawn: Start does it, and
 * OpenSettings and SetReadingTexts check for it in case they run first.
 */
#include "platform/app/SoundVolumes.h"
#include "platform/engine/TypeRegistry.h"
#include "platform/store/Preferences.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"
#include "startup/LanguageSetting.h"
#include "story/HintManager.h"
#include "story/NewMainMenuScript.h"
#include "story/NewSettingsScrip.h"
#include "story/ReadingPace.h"

#include <algorithm>
#include <cstdio>

namespace {

// An unset page reference is skipped, so callers can switch pages without testing them first.
void Show(const kami::Ref<kami::Node>& n, bool on) {
    if (kami::Node* node = n.Get()) node->SetActive(on);
}

} // namespace

// Each list holds the English, Chinese and Japanese text in that order, and a new label needs all
// three. The credited names are not filled here; they are registered fields.
void NewSettingsScrip::FillLabels() {
    settings = {"Settings", "設定", "設定"};
    credits = {"Credits", "製作團隊", "クレジット"};
    language = {"English", "中文", "日本語"};
    vibrate = {"Vibrate ON", "震動ON", "振動ON"};
    vibrateOff = {"Vibrate OFF", "震動OFF", "振動OFF"};
    hintsOn = {"Hints ON", "提示ON", "ヒントON"};
    hintsOff = {"Hints OFF", "提示OFF", "ヒントOFF"};
    rate = {"Rate", "評價", "評価"};
    createdBy = {"Orvanta Created By", "【Orvanta】製作", "製作者"};
    artBy = {"Art", "藝術/設計", "ART"};
    musicBy = {"Music", "音樂", "MUSIC"};
    translationJPOnly = {"Japanese Translation", "日本語翻譯", "日本語翻譯"};
    reading = {"Sound & Text", "聲音與文字", "音と文字"};
    musicVolume = {"Music", "音樂", "音楽"};
    soundVolume = {"Sounds", "音效", "効果音"};
    textSpeed = {"Text speed", "文字速度", "文字速度"};
    autoOn = {"Auto ON", "自動ON", "オートON"};
    autoOff = {"Auto OFF", "自動OFF", "オートOFF"};
    autoDelay = {"Delay", "間隔", "間隔"};
    secondsUnit = {" s", "秒", "秒"};
}

// Redraws the reading page from the stored values rather than from what a caller has just
// computed, so the labels show what the next load will give.
void NewSettingsScrip::SetReadingTexts() {
    if (reading.empty()) FillLabels();
    LanguageSetting::SetLabel(readingBtnTxt, reading);
    // The title is shared, so it is taken over only while the reading page is up; otherwise a
    // refresh from CheckAllSettings would put this page's title on the settings page.
    if (readingGO && readingGO->ActiveSelf()) LanguageSetting::SetLabel(settingsTitleTxt, reading);
    const kami::SoundVolumes volumes = kami::SoundVolumes::Load();
    LanguageSetting::SetLabel(musicVolumeTxt, musicVolume, " " + std::to_string(volumes.music) + "%");
    LanguageSetting::SetLabel(soundVolumeTxt, soundVolume, " " + std::to_string(volumes.sounds) + "%");
    const ReadingPace::Settings pace = ReadingPace::Load();
    LanguageSetting::SetLabel(textSpeedTxt, textSpeed,
                              " " + std::to_string(pace.speed) + "/" +
                                  std::to_string(ReadingPace::Settings::kMaxSpeed));
    LanguageSetting::SetLabel(autoAdvanceTxt, pace.autoAdvance ? autoOn : autoOff);
    char delay[16];
    // One decimal is enough for half-second steps: 25 tenths give " 2.5", and English then adds "
    // s". The longest delay in range, " 10.0", fits the buffer easily.
    std::snprintf(delay, sizeof delay, " %.1f", static_cast<double>(pace.Delay()));
    LanguageSetting::SetLabel(autoDelayTxt, autoDelay, delay + LanguageSetting::InLanguage(secondsUnit));
}

void NewSettingsScrip::OpenReading() {
    // The page must be active before SetReadingTexts runs, or that method leaves the title alone.
    Show(readingGO, true);
    Show(settingsGO, false);
    Show(creditsGO, false);
    SetReadingTexts();
}

void NewSettingsScrip::CloseReading() {
    Show(readingGO, false);
    Show(settingsGO, true);
    LanguageSetting::SetLabel(settingsTitleTxt, settings);
}

// Loading first keeps the sound volume as it was, since both volumes travel in one object.
void NewSettingsScrip::ChangeMusicVolume(int step) {
    kami::SoundVolumes v = kami::SoundVolumes::Load();
    // A step of 1 from 95 gives 105, which is clamped to 100; a step of -1 from 0 stays at 0.
    v.music = std::clamp(v.music + 10 * step, 0, 100);
    v.Use();
    SetReadingTexts();
}

void NewSettingsScrip::ChangeSoundVolume(int step) {
    kami::SoundVolumes v = kami::SoundVolumes::Load();
    v.sounds = std::clamp(v.sounds + 10 * step, 0, 100);
    v.Use();
    SetReadingTexts();
}

// At speed 5 a step of 1 gives 6 and is clamped back to 5, so pressing on at either end changes
// nothing.
void NewSettingsScrip::ChangeTextSpeed(int step) {
    ReadingPace::Settings pace = ReadingPace::Load();
    pace.speed =
        std::clamp(pace.speed + step, ReadingPace::Settings::kMinSpeed, ReadingPace::Settings::kMaxSpeed);
    ReadingPace::Store(pace);
    SetReadingTexts();
}

void NewSettingsScrip::ChangeAutoDelay(int step) {
    ReadingPace::Settings pace = ReadingPace::Load();
    // The step counts in kDelayStep tenths: from 20, a step of 1 gives 25, which is 2.5 seconds.
    // At the minimum of 5, a step of -1 gives 0 and is clamped back to 5.
    pace.delayTenths = std::clamp(pace.delayTenths + step * ReadingPace::Settings::kDelayStep,
                                  ReadingPace::Settings::kMinDelay, ReadingPace::Settings::kMaxDelay);
    ReadingPace::Store(pace);
    SetReadingTexts();
}

void NewSettingsScrip::SetAutoAdvance(int on) {
    ReadingPace::Settings pace = ReadingPace::Load();
    pace.autoAdvance = on != 0;
    ReadingPace::Store(pace);
    SetReadingTexts();
}

// The lists come first because CheckAllSettings draws from them. The panel is placed and then
// hidden last, to wait for OpenSettings.
void NewSettingsScrip::Start() {
    FillLabels();
    SetCreditsSize();
    CheckAllSettings();
    GetNode()->rect.anchoredPosition = showPos;
    GetNode()->SetActive(false);
}

// Knows only the credits and settings titles. While the reading page is open it writes the
// settings title, so callers follow it with SetReadingTexts, which corrects that.
void NewSettingsScrip::SetCreditsTexts() {
    LanguageSetting::SetLabel(settingsTitleTxt, creditsGO && creditsGO->ActiveSelf() ? credits : settings);
    LanguageSetting::SetLabel(settingsRateTxt, rate);
    LanguageSetting::SetLabel(createdByTxt, createdBy);
    LanguageSetting::SetLabel(artByTxt, artBy);
    LanguageSetting::SetLabel(musicByTxt, musicBy);
    LanguageSetting::SetLabel(translatedJPTxt, translationJPOnly);
    LanguageSetting::SetLabel(createdByNameTxt, createdByName);
    LanguageSetting::SetLabel(artByNameTxt, artByName);
    LanguageSetting::SetLabel(musicByNameTxt, musicByName);
    LanguageSetting::SetLabel(translatedJPNameTxt, translatedJPName);
}

// The four credit headings are drawn at 0.8 of their size in English and at full size otherwise;
// the names under them are not scaled. It depends on the current language, so it must run again
// after a change.
void NewSettingsScrip::SetCreditsSize() {
    const float s = LanguageSetting::language == LanguageSetting::Language::English ? 0.8f : 1.0f;
    for (auto* t : {artByTxt.Get(), musicByTxt.Get(), createdByTxt.Get(), translatedJPTxt.Get()})
        if (t) t->GetNode()->rect.localScale = {s, s, s};
}

// Brings the flags and labels in line with the preferences. Vibration defaults to on when nothing
// is stored, hints to off.
void NewSettingsScrip::CheckAllSettings() {
    SetCreditsTexts();
    LanguageSetting::SetLabel(settingsLanguageTxt, language);
    hasVibrate = kami::Preferences::GetInt("Vibrate", 1);
    // Above 0 is on and anything else off, as the dialogue lines read it (a stored 0 included).
    LanguageSetting::SetLabel(settingsVibrateTxt, hasVibrate > 0 ? vibrate : vibrateOff);
    // Only an exact 1 turns hints on, unlike vibration, where anything above 0 counts.
    const bool hints = kami::Preferences::GetInt("Hints", 0) == 1;
    LanguageSetting::SetLabel(settingsHintTxt, hints ? hintsOn : hintsOff);
    HintManager::hintsEnabled = hints;
    SetReadingTexts();
}

// The pages are switched before CheckAllSettings because the title is chosen by which page is
// active. This also brings the panel back to its first page if it was closed on another one.
void NewSettingsScrip::OpenSettings() {
    Show(creditsGO, false);
    Show(readingGO, false);
    Show(settingsGO, true);
    if (settings.empty()) FillLabels();
    CheckAllSettings();
    GetNode()->SetActive(true);
}

// Only the panel's own node is switched off; the pages keep their state until OpenSettings resets
// them.
void NewSettingsScrip::CloseSettings() {
    if (NewMainMenuScript* mm = mmScipt.Get()) mm->SetAnim(NewMainMenuScript::AnimName::HideSettings, 0);
    GetNode()->SetActive(false);
}

void NewSettingsScrip::OpenCredits() {
    Show(creditsGO, true);
    Show(settingsGO, false);
    LanguageSetting::SetLabel(settingsTitleTxt, credits);
    if (NewMainMenuScript* mm = mmScipt.Get()) mm->SetAnim(NewMainMenuScript::AnimName::ShowCredits, 0.25f);
}

void NewSettingsScrip::CloseCredits() {
    Show(creditsGO, false);
    Show(settingsGO, true);
    LanguageSetting::SetLabel(settingsTitleTxt, settings);
}

// Flips the shared flag first and stores the result as 1 or 0, the form CheckAllSettings reads
// back.
void NewSettingsScrip::EnableHintsMode() {
    HintManager::hintsEnabled = !HintManager::hintsEnabled;
    kami::Preferences::SetInt("Hints", HintManager::hintsEnabled ? 1 : 0);
    LanguageSetting::SetLabel(settingsHintTxt, HintManager::hintsEnabled ? hintsOn : hintsOff);
}

void NewSettingsScrip::EnableVibrate() {
    // Above 0 is on and anything else off: a stored 0 switches on like -1 does.
    if (hasVibrate > 0) {
        // Off is stored as -1, not 0; readers have to test for above 0 rather than for non-zero,
        // as -1 would pass as true.
        kami::Preferences::SetInt("Vibrate", -1);
        hasVibrate = -1;
        LanguageSetting::SetLabel(settingsVibrateTxt, vibrateOff);
    } else {
        kami::Preferences::SetInt("Vibrate", 1);
        hasVibrate = 1;
        LanguageSetting::SetLabel(settingsVibrateTxt, vibrate);
    }
    hasVibrate = kami::Preferences::GetInt("Vibrate", 1);
}

void NewSettingsScrip::ChangeLanguage() {
    const int n = LanguageSetting::languageCount;
    const int current = static_cast<int>(LanguageSetting::language);
    // Steps to the next language and wraps after the last: with three languages, 0 goes to 1, 1 to
    // 2 and 2 back to 0. This comes before the labels below, which are drawn in the current
    // language.
    LanguageSetting::SetCurrent(current < n - 1 ? current + 1 : 0);
    kami::Preferences::SetInt("Language", LanguageSetting::languageInt);
    LanguageSetting::SetLabel(settingsLanguageTxt, language);
    SetCreditsTexts();
    // Must follow SetCreditsTexts, so that an open reading page gets its own title back.
    SetReadingTexts();
    if (NewMainMenuScript* mm = mmScipt.Get()) {
        mm->CheckAllText();
        mm->SetAnim(NewMainMenuScript::AnimName::ShowCredits, 0.25f);
    }
    SetCreditsSize();
}

// The credited names are registered as fields, but the lists written by FillLabels are not.
KAMI_REGISTER_TYPES {
    kami::Register<NewSettingsScrip>("NewSettingsScrip")
        .KAMI_STATIC(hasVibrate)
        .KAMI_FIELD(mmScipt)
        .KAMI_FIELD(settingsVibrateTxt)
        .KAMI_FIELD(settingsLanguageTxt)
        .KAMI_FIELD(settingsTitleTxt)
        .KAMI_FIELD(settingsRateTxt)
        .KAMI_FIELD(settingsHintTxt)
        .KAMI_FIELD(artByTxt)
        .KAMI_FIELD(createdByTxt)
        .KAMI_FIELD(musicByTxt)
        .KAMI_FIELD(translatedJPTxt)
        .KAMI_FIELD(createdByNameTxt)
        .KAMI_FIELD(artByNameTxt)
        .KAMI_FIELD(musicByNameTxt)
        .KAMI_FIELD(translatedJPNameTxt)
        .KAMI_FIELD(createdByName)
        .KAMI_FIELD(artByName)
        .KAMI_FIELD(musicByName)
        .KAMI_FIELD(translatedJPName)
        .KAMI_FIELD(creditsGO)
        .KAMI_FIELD(settingsGO)
        .KAMI_FIELD(closeBtn)
        .KAMI_FIELD(showPos)
        .KAMI_FIELD(readingGO)
        .KAMI_FIELD(readingBtnTxt)
        .KAMI_FIELD(musicVolumeTxt)
        .KAMI_FIELD(soundVolumeTxt)
        .KAMI_FIELD(textSpeedTxt)
        .KAMI_FIELD(autoAdvanceTxt)
        .KAMI_FIELD(autoDelayTxt)
        .KAMI_METHOD(OpenSettings)
        .KAMI_METHOD(CloseSettings)
        .KAMI_METHOD(OpenCredits)
        .KAMI_METHOD(CloseCredits)
        .KAMI_METHOD(ChangeLanguage)
        .KAMI_METHOD(EnableHintsMode)
        .KAMI_METHOD(EnableVibrate)
        .KAMI_METHOD(OpenReading)
        .KAMI_METHOD(CloseReading)
        .KAMI_METHOD(ChangeMusicVolume)
        .KAMI_METHOD(ChangeSoundVolume)
        .KAMI_METHOD(ChangeTextSpeed)
        .KAMI_METHOD(ChangeAutoDelay)
        .KAMI_METHOD(SetAutoAdvance);
}
