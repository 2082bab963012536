#include "tests/dialogue/DialogueFixture.h"

#include "platform/audio/AudioSource.h"
#include "platform/os/DesktopOs.h"
#include "platform/ui/Image.h"
#include "story/DialogueSituationScript.h"
#include "story/HideDialogueAnim.h"

#include <gtest/gtest.h>

using G = NewGameManager;
using D = DialogueScript;
using kami::Vector2;

namespace {

kami::Vector2 Scale(const kami::Node& n) {
    return n.rect.localScale.xy();
}

// ---- texts ------------------------------------------------------------------------------------

TEST(Texts, EmptyTranslationsFallBackToEnglish) {
    struct Case {
        std::string c, jp;
        int language;
        std::string shown;
    };
    const Case cases[] = {
        {"", "", 1, "Hello"},
        {"", "", 2, "Hello"},
        {"你好", "", 1, "你好"},
        {"你好", "", 2, "Hello"},
        {"", "こんにちは", 2, "こんにちは"},
        {"你好", "こんにちは", 0, "Hello"},
    };
    for (const Case& c : cases) {
        Dialogues d;
        d.dialogueE = "Hello";
        d.dialogueC = c.c;
        d.dialogueJP = c.jp;
        LanguageSetting::languageInt = c.language;
        EXPECT_EQ(d.GetLanguage(), c.shown) << c.c << "/" << c.jp << " in " << c.language;
    }
    Dialogues d;
    d.dialogueE = "Hello";
    d.dialogueC = "你好";
    LanguageSetting::languageInt = 1;
    EXPECT_EQ(d.GetLanguage(), "你好");
    d.dialogueC = "changed";
    EXPECT_EQ(d.GetLanguage(), "你好") << "the list is built once";
    LanguageSetting::languageInt = 0;
    EXPECT_EQ(d.GetLanguage(), "Hello") << "a change of language is seen";
}

// ---- character business -------------------------------------------------------------------------

TEST(Characters, AZoomIsUndoneByTheCharactersNextLine) {
    DialogueFixture f;
    kami::Node* chapter = f.Find("/Canvas/Chapter");
    D* zoom = f.AddLine("", "Shae");
    zoom->zoomFloat = 1.5f;
    D* plain = f.AddLine("", "Shae");
    f.Frames(1);
    zoom->Actions();
    EXPECT_FLOAT_EQ(Scale(*chapter).x, 1.5f);
    EXPECT_FLOAT_EQ(Scale(*chapter).y, 1.5f);
    EXPECT_FLOAT_EQ(f.Speaker("Shae")->GetFloat("zoomFloat"), 1.5f);
    plain->Actions();
    EXPECT_FLOAT_EQ(Scale(*chapter).x, 1.0f);
    EXPECT_FLOAT_EQ(Scale(*chapter).y, 1.0f);
    EXPECT_FLOAT_EQ(f.Speaker("Shae")->GetFloat("zoomFloat"), 0.0f);
}

TEST(Characters, TwoTurnsTurnTheCharacterBack) {
    DialogueFixture f;
    D* one = f.AddLine("", "Yu");
    D* two = f.AddLine("", "Yu");
    one->switchDirection = two->switchDirection = true;
    f.Frames(1);
    kami::Node* yu = f.Find("/Canvas/Chapter/Yu");
    one->Actions();
    EXPECT_FLOAT_EQ(yu->rect.localScale.x, -1);
    EXPECT_EQ(f.Speaker("Yu")->GetInteger("facing"), -1);
    two->Actions();
    EXPECT_FLOAT_EQ(yu->rect.localScale.x, 1);
    EXPECT_FLOAT_EQ(yu->rect.localScale.y, 1);
    EXPECT_EQ(f.Speaker("Yu")->GetInteger("facing"), 1);
}

TEST(Characters, AHopComesBackToWhereItStarted) {
    DialogueFixture f;
    D* hop = f.AddLine("", "Shae");
    hop->characterHop = true;
    f.Frames(1);
    kami::Node* shae = f.Find("/Canvas/Chapter/Shae");
    const Vector2 at = shae->rect.anchoredPosition;
    hop->Actions();
    EXPECT_TRUE(f.Speaker("Shae")->GetBool("Pause"));
    float highest = at.y;
    ASSERT_TRUE(f.Until([&] {
        highest = std::max(highest, shae->rect.anchoredPosition.y);
        return !f.engine.Routines().IsRunning(hop->chrHopCo);
    }));
    EXPECT_GT(highest, at.y + 15);
    EXPECT_EQ(shae->rect.anchoredPosition, at);
    EXPECT_EQ(Scale(*shae), Vector2(1, 1));
    EXPECT_FALSE(f.Speaker("Shae")->GetBool("Pause"));
}

TEST(Characters, ResetOnAnyLineEndsATremble) {
    DialogueFixture f;
    D* anxious = f.AddLine("", "Shae");
    anxious->actionTriggers = D::ActionTrigger::Anxious;
    D* reset = f.AddLine("", "Shae");
    reset->actionTriggers = D::ActionTrigger::Reset;
    f.Frames(1);
    kami::Node* shae = f.Find("/Canvas/Chapter/Shae");
    anxious->Actions();
    EXPECT_TRUE(anxious->Anxious());
    EXPECT_TRUE(reset->Anxious()) << "the flag belongs to the character";
    EXPECT_TRUE(f.Speaker("Shae")->GetBool("Anxious"));
    bool stretched = false;
    for (int i = 0; i < 30; ++i) {
        f.Frames(1);
        stretched |= shae->rect.localScale.y > 1.005f;
    }
    EXPECT_TRUE(stretched);
    reset->Actions();
    EXPECT_FALSE(f.Speaker("Shae")->GetBool("Anxious"));
    ASSERT_TRUE(f.Until([&] { return !f.engine.Routines().IsRunning(anxious->anxiousCo); }, 120));
    EXPECT_EQ(Scale(*shae), Vector2(1, 1));
    EXPECT_EQ(shae->rect.anchoredPosition, Vector2(-300, -400));
}

TEST(Characters, ANarratorNeitherHopsNorTurnsNorTrembles) {
    DialogueFixture f;
    D* narrator = f.AddLine("Meanwhile");
    narrator->characterHop = true;
    narrator->switchDirection = true;
    narrator->actionTriggers = D::ActionTrigger::Anxious;
    f.Frames(1);
    narrator->Actions();
    EXPECT_FALSE(narrator->rect);
    EXPECT_FALSE(f.engine.Routines().IsRunning(narrator->chrHopCo));
    EXPECT_FALSE(f.engine.Routines().IsRunning(narrator->anxiousCo));
}

TEST(Characters, APictureCharacterChangesItsPicture) {
    DialogueFixture f;
    D* line = f.AddLine("");
    line->useSpriteInstead = f.Get<kami::Image>("/Canvas/Chapter/Yu");
    line->spriteToChange = std::make_shared<kami::Sprite>();
    f.Frames(1);
    EXPECT_EQ(line->anim.Get(), f.Speaker("Yu")) << "the picture's animation is taken at start-up";
    EXPECT_EQ(line->rect.Get(), f.Find("/Canvas/Chapter/Yu"));
    line->Actions();
    EXPECT_EQ(line->useSpriteInstead->sprite, line->spriteToChange);
    EXPECT_FALSE(f.Speaker("Yu")->Enabled()) << "the animation would paint over the picture";
}

// ---- sounds, music, vibration -----------------------------------------------------------------

kami::AudioSource& SfxChannel(DialogueFixture&) {
    return *SFXManager::instance->currentAs;
}

TEST(Sounds, ASoundWithoutCuePlaysAtOnce) {
    for (const D::CueSound cue : {D::CueSound::None, D::CueSound::PlayBeforeDialogue}) {
        DialogueFixture f;
        D* line = f.AddLine("Hello", "Shae");
        line->sound = f.gm().bgmClips[0];
        line->soundPitch = 0.75f;
        line->cuesSoundAt = cue;
        f.Frames(1);
        line->Actions();
        EXPECT_TRUE(SfxChannel(f).isPlaying());
        EXPECT_FLOAT_EQ(SfxChannel(f).pitch, 0.75f);
        EXPECT_FALSE(line->waitAndPlaySound);
    }
}

TEST(Sounds, PlayAfterDialoguePlaysOnceWhenTypingEndsAndNeverOnASituationLine) {
    for (const bool situation : {false, true}) {
        SCOPED_TRACE(situation);
        DialogueFixture f;
        D* line =
            situation ? f.AddLine<DialogueSituationScript>("Hello", "Shae") : f.AddLine("Hello", "Shae");
        line->sound = f.gm().bgmClips[0];
        line->soundPitch = 0.75f;
        line->cuesSoundAt = D::CueSound::PlayAfterDialogue;
        f.Frames(1);
        f.dm().StartDialogue(DialogueFixture::List({line}));
        EXPECT_TRUE(line->waitAndPlaySound);
        int played = 0;
        bool typedWhenPlayed = false;
        for (int i = 0; i < 120; ++i) {
            const bool wasWaiting = line->waitAndPlaySound;
            f.Frames(1);
            if (wasWaiting && !line->waitAndPlaySound) {
                ++played;
                typedWhenPlayed = !NewDialogueManager::typing && f.text() == "Hello";
                EXPECT_FLOAT_EQ(SfxChannel(f).pitch, 0.75f);
            }
        }
        EXPECT_EQ(played, situation ? 0 : 1);
        EXPECT_EQ(typedWhenPlayed, !situation);
        EXPECT_EQ(line->waitAndPlaySound, situation);
    }
}

TEST(Music, PitySongIsRequestedAtPitchOneWithoutLoopAndTheRestLoopedAtTwo) {
    struct Case {
        D::BGMName name;
        bool loop;
        float pitch;
    };
    for (const Case c : {Case{D::BGMName::PitySong, false, 1}, Case{D::BGMName::Danger, true, 2},
                         Case{D::BGMName::SadSong, true, 2}}) {
        DialogueFixture f;
        D* line = f.AddLine("");
        line->bgmName = c.name;
        f.Frames(1);
        line->Actions();
        kami::AudioSource& music = *f.Get<kami::AudioSource>("/Canvas/Manager/Music");
        EXPECT_TRUE(music.isPlaying());
        EXPECT_EQ(music.loop, c.loop);
        EXPECT_FLOAT_EQ(music.pitch, c.pitch);
    }
}

TEST(Music, MusicOutsideTheListOfClipsStopsTheMusic) {
    DialogueFixture f;
    kami::AudioSource& music = *f.Get<kami::AudioSource>("/Canvas/Manager/Music");
    f.gm().bgmClips.resize(2);
    D* line = f.AddLine("");
    line->bgmName = D::BGMName::PitySong;
    f.Frames(1);
    music.clip = f.gm().bgmClips[1];
    music.Play();
    kami::Log::SetQuiet(true);
    line->Actions();
    kami::Log::SetQuiet(false);
    EXPECT_FALSE(music.isPlaying());
    EXPECT_FALSE(music.clip);
}

TEST(Effects, AnEffectPlaysItsStateAndNoneHidesIt) {
    DialogueFixture f;
    kami::Node* fx = f.Find("/Canvas/Chapter")->CreateChild("Fx");
    auto* anim = fx->AddComponent<kami::Animator>();
    D* line = f.AddLine("");
    line->effectAnim = anim;
    f.Frames(1);
    fx->SetActive(false);
    line->effectType = D::ChrEffect::Sweat;
    kami::Log::SetQuiet(true);
    line->Actions();
    EXPECT_TRUE(fx->ActiveSelf());
    line->effectType = D::ChrEffect::None;
    line->Actions();
    EXPECT_FALSE(fx->ActiveSelf());
    line->effectType = static_cast<D::ChrEffect>(42); // not an effect: nothing to do
    line->Actions();
    kami::Log::SetQuiet(false);
    EXPECT_FALSE(fx->ActiveSelf());
    EXPECT_STREQ(D::EffectName(D::ChrEffect::SweatAnxious), "SweatAnxious");
    EXPECT_STREQ(D::EffectName(D::ChrEffect::Sleep), "Sleep");
}

// ---- the chain of actions ---------------------------------------------------------------------

TEST(Chain, OtherLinesRunInOrderAndACycleRunsEachOnce) {
    DialogueFixture f;
    kami::Node* chapter = f.Find("/Canvas/Chapter");
    kami::Node* lampA = chapter->CreateChild("LampA");
    kami::Node* lampB = chapter->CreateChild("LampB");
    D* a = f.AddLine("");
    D* b = f.AddLine("");
    D* empty = f.AddLine("");
    a->goToAffect = lampA;
    b->goToAffect = lampB;
    a->triggerOtherDialogueActions = DialogueFixture::List({b, a});
    b->triggerOtherDialogueActions = DialogueFixture::List({a, b});
    f.Frames(1);
    lampA->SetActive(true);
    lampB->SetActive(true);
    kami::Log::SetQuiet(true);
    a->Actions(); // would recurse without end
    kami::Log::SetQuiet(false);
    EXPECT_FALSE(lampA->ActiveSelf());
    EXPECT_FALSE(lampB->ActiveSelf());
    empty->Actions(); // an empty list does nothing
}

TEST(EndOfList, SetIndividualEndResetsTheCharacterAndRunsTheEndActions) {
    DialogueFixture f;
    kami::Node* lamp = f.Find("/Canvas/Chapter")->CreateChild("Lamp");
    lamp->SetActive(false);
    D* end = f.AddLine("");
    end->goToAffect = lamp;
    end->enableOrDisable = true;
    D* line = f.AddLine("", "Shae");
    line->endActions = end;
    f.Frames(1);
    f.Speaker("Shae")->SetEnabled(false);
    line->SetIndividualEnd();
    EXPECT_TRUE(f.Speaker("Shae")->Enabled());
    EXPECT_TRUE(f.Speaker("Shae")->GetBool("Normal"));
    EXPECT_TRUE(lamp->ActiveSelf());
}

TEST(Vibration, VibratesOnlyWhenTheLineAndBothSwitchesSayYes) {
    DialogueFixture f;
    D* line = f.AddLine("");
    f.Frames(1);
    auto* os = dynamic_cast<kami::DesktopOs*>(&kami::Os::Get());
    ASSERT_NE(os, nullptr);
    struct Case {
        bool vibrates, enabled;
        int setting;
        int vibrations;
    };
    for (const Case c : {Case{true, true, 1, 1}, Case{true, false, 1, 0}, Case{true, true, -1, 0},
                         Case{false, true, 1, 0}}) {
        line->vibrates = c.vibrates;
        G::enableVibrate = c.enabled;
        NewSettingsScrip::hasVibrate = c.setting;
        const int before = os->VibrationCount();
        line->Actions();
        EXPECT_EQ(os->VibrationCount() - before, c.vibrations) << c.vibrates << c.enabled << c.setting;
    }
    NewSettingsScrip::hasVibrate = 1;
    G::enableVibrate = true;
}

TEST(HideDialogueAnim, SceneAnimationsHideTheBubbleAndLetTheDialogueGoOn) {
    DialogueFixture f;
    D* one = f.AddLine("One", "Shae");
    D* two = f.AddLine("Two", "Shae");
    f.Frames(1);
    G::SetCurrentScene(&f.scene());
    auto* events = f.Find("/Canvas/Chapter/Stage")->AddComponent<HideDialogueAnim>();
    f.dm().StartDialogue(DialogueFixture::List({one, two}));
    ASSERT_TRUE(f.Until([] { return !NewDialogueManager::typing; }));
    events->HideDialogue();
    EXPECT_EQ(f.text(), "");
    events->ContinueDialogue();
    EXPECT_EQ(f.dm().clickCount, 1);
    EXPECT_TRUE(NewDialogueManager::typing) << "the next line types without a tap";
}

} // namespace
