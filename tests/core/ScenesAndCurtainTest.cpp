/*
 * Runs the game's chapters, curtain, sound and overlay inside a GameFixture, stepping frames by
 * hand and reading the state left behind. The chapter tests go in through EnterChapter, tap
 * through dialogue with ReadAllLines and then wait with Until for the curtain to hand over to the
 * next scene. Much of the state is static (the current level, scene and flags of NewGameManager,
 * Draggable::interactablePuzzle, the tap prompt), so a test sets what it depends on before the
 * call that reads it. Times are counted in frames of a sixtieth of a second, and waits on a
 * condition have a frame limit, so a hang shows up as a failed expectation.
 */
#include "tests/core/GameFixture.h"

#include "core/PlayAudio.h"
#include "core/RevealAlternateStory.h"
#include "core/SceneObjectActions.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "puzzles/ScenePuzzles.h"

#include <gtest/gtest.h>

#include <functional>

using G = NewGameManager;
using UIType = G::UIType;
using BGM = DialogueScript::BGMName;

namespace {

// Enters chapter `number` as the story selection does, and waits for the curtain to open.
bool EnterChapter(GameFixture& f, int number) {
    f.Frames(1);
    // The level number must be set before the two manager calls below, because neither is told
    // which chapter is meant.
    G::currentLevel = number;
    f.gm().CheckAllLevelSetting();
    G::SetCurrentUI(UIType::MainMenu);
    f.gm().InitiateStoryMode();
    // Both conditions are needed: playKamishibai is also false when no curtain is running, so
    // inzGame has to show that the chapter was really entered. False comes back if the frame limit
    // passes first.
    return f.Until([&] { return G::inzGame && !f.gm().playKamishibai; });
}

kami::AudioSource& Music(GameFixture& f) {
    return *f.Get<kami::AudioSource>("/Canvas/Manager/Music");
}

// Taps through the presenter's lines (screen taps) until the scene ends.
void ReadAllLines(GameFixture& f) {
    // Ten taps are the limit, so a scene that never ends leaves the loop with storyOnGoing still
    // true and the caller's next check fails instead of hanging.
    for (int i = 0; i < 10 && f.gm().storyOnGoing; ++i) {
        // Press and release each get a frame of their own, since a tap is noticed as a press new
        // in that frame; without the release the next round would not count as a new press.
        kami::Input::FeedPointerDown({10, 10});
        f.Frames(1);
        kami::Input::FeedPointerUp({10, 10});
        f.Frames(1);
    }
}

// Checks the resting state right after entry: the chapter node is visible, its music loops at
// pitch 2 and the inventory bar is chosen, but no scene or story runs yet.
TEST(Chapters, EnteringShowsTheChapterBehindTheCurtainWithItsMusic) {
    GameFixture f;
    ASSERT_TRUE(EnterChapter(f, 1));
    SceneSettings* chapter = f.Chapter(1);
    EXPECT_EQ(G::currentLevelSetting.Get(), chapter);
    EXPECT_TRUE(chapter->GetNode()->ActiveInHierarchy());
    EXPECT_FALSE(G::currentScene) << "no scene until an action requests one";
    EXPECT_FALSE(f.gm().storyOnGoing);
    EXPECT_EQ(f.Get<UIAnim>("/Canvas/BottomUI")->setoState, UIAnim::SetTo::ShowInventory);
    EXPECT_TRUE(Music(f).isPlaying());
    EXPECT_TRUE(Music(f).loop);
    EXPECT_FLOAT_EQ(Music(f).pitch, 2.0f);
    EXPECT_EQ(Music(f).clip.get(), f.gm().bgmClips[static_cast<int>(BGM::SillyFriends)].get());
}

// Follows a chapter of two scenes from the opening action to the end screen. Ending scene 1
// promotes its continueScene to chapterScn, and ending scene 2, with nothing after it, tears the
// chapter down.
TEST(Chapters, TheSceneChainRunsToTheEndSceneGroup) {
    GameFixture f;
    ASSERT_TRUE(EnterChapter(f, 1));
    SceneSettings* chapter = f.Chapter(1);
    // This reference turns empty when the chapter object is destroyed, which lets the end of the
    // test check the destruction without touching freed memory.
    kami::Ref<SceneSettings> copy = chapter;
    // Both scenes are fetched up front because chapterScn is overwritten as the chain advances;
    // after the first ending it already points to scene 2.
    NewSceneScript* scene1 = chapter->chapterScn.Get();
    NewSceneScript* scene2 = scene1->continueScene.Get();
    auto* begin = chapter->GetNode()->Find("Actions/Begin")->GetComponent<SceneObjectActions>();
    begin->RunActions();
    EXPECT_TRUE(begin->sceneSituation);
    // The action marks itself as run at once, while the scene it requests is only looked for after
    // these frames.
    f.Frames(2);
    EXPECT_EQ(G::currentScene.Get(), scene1);
    EXPECT_TRUE(f.gm().storyOnGoing);

    ReadAllLines(f);
    // ending stays true from the end of the dialogue until the next scene has taken over, and it
    // is what turns the repeated EndScene below into a no-op. Without that guard one ending could
    // advance the chain twice.
    EXPECT_TRUE(f.gm().ending);
    f.gm().EndScene(); // a second call before the curtain opens does nothing
    ASSERT_TRUE(f.Until([&] { return G::currentScene.Get() == scene2 && f.gm().storyOnGoing; }));
    EXPECT_EQ(chapter->chapterScn.Get(), scene2) << "the next scene becomes the chapter's main scene";
    EXPECT_FALSE(f.gm().ending);

    ReadAllLines(f);
    // The end group is the last thing to wait for; the chapter, level, scene and in-game flag are
    // all expected to be cleared by the time it shows.
    ASSERT_TRUE(f.Until([&] { return f.Find("/Canvas/EndGroups")->ActiveSelf(); }));
    EXPECT_FALSE(copy) << "the chapter's copy is gone";
    EXPECT_FALSE(G::currentLevelSetting);
    EXPECT_FALSE(G::inzGame);
    EXPECT_FALSE(G::currentScene);
}

// Guards the order of curtain and dialogue: storyOnGoing alone does not prove that the player can
// see the stage, so the curtain's animator is inspected in the very frame the lines appear.
TEST(Chapters, TheNextScenesFirstLineWaitsForTheCurtainToBeOpen) {
    GameFixture f;
    ASSERT_TRUE(EnterChapter(f, 1));
    SceneSettings* chapter = f.Chapter(1);
    NewSceneScript* scene2 = chapter->chapterScn->continueScene.Get();
    chapter->GetNode()->Find("Actions/Begin")->GetComponent<SceneObjectActions>()->RunActions();
    f.Frames(2);
    ReadAllLines(f);
    auto* curtain = f.Get<kami::Animator>("/Canvas/Curtain");
    // The first frame in which the next scene's dialogue runs: the curtain has finished opening.
    auto* presenter = f.Get<NewDialogueManager>("/Canvas/Dialogue");
    // Until stops at the first frame that satisfies the condition, so the animator state read next
    // belongs to that frame. A filled dialogues list is the sign that the presenter has begun.
    ASSERT_TRUE(f.Until([&] { return G::currentScene.Get() == scene2 && !presenter->dialogues.empty(); }));
    const kami::AnimatorStateInfo state = curtain->GetCurrentAnimatorStateInfo(0);
    EXPECT_TRUE(state.IsName("Open"));
    // A normalized time of 1 means the state has played through once; 0.8, for example, would be a
    // curtain still a fifth of its way from open.
    EXPECT_GE(state.normalizedTime, 1.0f) << "the line started while the curtain was still opening";
    EXPECT_TRUE(f.gm().storyOnGoing);
}

// Covers the second way to a following scene: with continueScene empty, EndScene takes extraScn
// and clears it, so the same extra scene cannot be chosen again.
TEST(Chapters, ExtraSceneFollowsWhenNoChainedSceneWaits) {
    GameFixture f;
    ASSERT_TRUE(EnterChapter(f, 1));
    SceneSettings* chapter = f.Chapter(1);
    NewSceneScript* scene1 = chapter->chapterScn.Get();
    NewSceneScript* scene2 = scene1->continueScene.Get();
    scene1->continueScene = nullptr; // the chain goes through extraScn instead
    chapter->extraScn = scene2;
    // The scene is made current directly and ended by hand, which skips the dialogue because only
    // the choice of the follower matters here.
    G::SetCurrentScene(scene1);
    f.gm().EndScene();
    ASSERT_TRUE(f.Until([&] { return G::currentScene.Get() == scene2 && f.gm().storyOnGoing; }));
    EXPECT_FALSE(chapter->extraScn);
}

// Two actions share one target and one lamp but set the lamp to opposite states, so the lamp tells
// which of them ran. The list order decides: first turns it off, second turns it on, and a third
// attempt finds both already used.
TEST(Chapters, AnActionRunsOnceAndTheFirstUnrunActionIsChosen) {
    GameFixture f;
    ASSERT_TRUE(EnterChapter(f, 1));
    SceneSettings* chapter = f.Chapter(1);
    kami::Node* target = chapter->GetNode()->CreateChild("Target");
    auto* puzzle = target->AddComponent<ScenePuzzles>();
    kami::Node* actions = chapter->GetNode()->Find("Actions");
    auto* first = actions->CreateChild("First")->AddComponent<SceneObjectActions>();
    auto* second = actions->CreateChild("Second")->AddComponent<SceneObjectActions>();
    first->linkedObjects = {target};
    second->linkedObjects = {target};
    first->goToAffect = second->goToAffect = actions->CreateChild("Lamp");
    first->enableOrDisable = false;
    second->enableOrDisable = true;
    chapter->chaptersActions = {first, second};

    // The manager learns which object was used from this static pointer and clears it afterwards,
    // so it has to be set again before each attempt.
    Draggable::interactablePuzzle = puzzle;
    f.gm().CheckInteractableObject(nullptr);
    EXPECT_TRUE(first->sceneSituation);
    EXPECT_FALSE(second->sceneSituation);
    EXPECT_FALSE(target->ActiveSelf());
    EXPECT_FALSE(Draggable::interactablePuzzle);
    EXPECT_FALSE(actions->Find("Lamp")->ActiveSelf());

    // Running an action hides the linked target. It is shown again before the next round so that
    // its being hidden, or left alone, is visible as a fresh result.
    target->SetActive(true);
    Draggable::interactablePuzzle = puzzle;
    f.gm().CheckInteractableObject(nullptr);
    EXPECT_TRUE(second->sceneSituation) << "the action that ran is skipped";
    EXPECT_TRUE(actions->Find("Lamp")->ActiveSelf());

    target->SetActive(true);
    Draggable::interactablePuzzle = puzzle;
    f.gm().CheckInteractableObject(nullptr);
    EXPECT_TRUE(target->ActiveSelf()) << "nothing is left to run";
}

// Only the stored CP value differs between the two rounds, so it alone decides the outcome. With 1
// the extra scene replaces the main one, extraScn empties and the gate is hidden; with 3
// everything stays as it was.
TEST(Chapters, CheckpointOpensTheChapterInItsAlternateState) {
    for (const bool same : {true, false}) {
        GameFixture f;
        f.Frames(1);
        SaveLoadManager::LatestData().chapter[0] = 1;
        kami::Preferences::SetInt("CP", same ? 1 : 3);
        SceneSettings* chapter = f.Chapter(1);
        NewSceneScript* scene1 = chapter->chapterScn.Get();
        NewSceneScript* scene2 = scene1->continueScene.Get();
        chapter->extraScn = scene2;
        kami::Node* gate = chapter->GetNode()->CreateChild("Gate");
        kami::Node* cp = chapter->GetNode()->CreateChild("Checkpoint");
        // The node stays inactive while the component's fields are filled in, because the
        // component acts on being activated and would otherwise find them empty.
        cp->SetActive(false);
        auto* reveal = cp->AddComponent<RevealAlternateStory>();
        reveal->scnSettings = chapter;
        reveal->gOToDisable = {gate};
        // The parent comes first: a child set active under an inactive parent is not active in the
        // hierarchy, so its component would not be woken by the next line.
        chapter->GetNode()->SetActive(true);
        cp->SetActive(true);
        EXPECT_EQ(chapter->chapterScn.Get(), same ? scene2 : scene1);
        EXPECT_EQ(static_cast<bool>(chapter->extraScn), !same);
        EXPECT_EQ(gate->ActiveSelf(), !same);
        EXPECT_EQ(scene2->GetNode()->ActiveSelf(), same) << "the alternate scene's puzzle is set up";
    }
}

// Runs the same animation with and without pauseClick. playingScene is true right after PlayScene
// in both rounds; the flag decides whether it drops within two frames or holds until the animation
// has played.
TEST(Scenes, SceneAnimationInsideADialogueWaitsOnlyWithPauseClick) {
    for (const bool pauseClick : {false, true}) {
        GameFixture f;
        ASSERT_TRUE(EnterChapter(f, 1));
        NewSceneScript* scene = f.Chapter(1)->chapterScn.Get();
        G::SetCurrentScene(scene);
        scene->pauseClick = pauseClick;
        scene->SolvedPuzzle(); // as the scene's start does: its stage moves
        kami::Text* text = f.Get<kami::Text>("/Canvas/Dialogue/Bubble/Text");
        kami::Node* next = f.Find("/Canvas/BottomUI/NextBtn");
        // Known starting values for the bubble text and the button, so that a cleared text and a
        // shown button can only come from the code under test.
        text->text = "line";
        next->SetActive(false);
        scene->PlayScene("Wave", 1, false);
        EXPECT_TRUE(NewSceneScript::playingScene);
        f.Frames(2);
        if (!pauseClick) {
            EXPECT_FALSE(NewSceneScript::playingScene) << "without pauseClick the dialogue goes on at once";
            EXPECT_TRUE(next->ActiveSelf()) << "the presenter waits for its button";
            continue;
        }
        EXPECT_TRUE(NewSceneScript::playingScene);
        kami::Input::FeedPointerDown({5, 5});
        f.Frames(1);
        EXPECT_EQ(text->text, "") << "a tap during the animation hides the bubble's text";
        EXPECT_TRUE(NewSceneScript::playingScene);
        EXPECT_FALSE(next->ActiveSelf());
        // Sixty frames, one second, is the limit for the animation to finish by itself; no further
        // tap is fed.
        ASSERT_TRUE(f.Until([] { return !NewSceneScript::playingScene; }, 60));
        EXPECT_TRUE(next->ActiveSelf()) << "the dialogue goes on once it has played through";
        // pauseClick serves one animation only and is reset when that one ends, so a later
        // animation has to ask for the wait again.
        EXPECT_FALSE(scene->pauseClick);
    }
}

// With pauseClick set the dialogue would wait for a state to finish, and a state that does not
// exist never finishes. playingScene must therefore drop within a frame.
TEST(Scenes, AnUnknownSceneAnimationDoesNotHoldTheDialogue) {
    GameFixture f;
    ASSERT_TRUE(EnterChapter(f, 1));
    NewSceneScript* scene = f.Chapter(1)->chapterScn.Get();
    G::SetCurrentScene(scene);
    scene->pauseClick = true;
    kami::Log::SetQuiet(true);
    scene->PlayScene("NoSuchState", 1, false);
    f.Frames(1);
    kami::Log::SetQuiet(false);
    EXPECT_FALSE(NewSceneScript::playingScene);
}

// While the curtain runs, a music request silences what is playing and is kept in bgmDelayed. A
// newer request overwrites the kept one, so SadSong plays after the opening and Danger is never
// heard.
TEST(Curtain, MusicRequestedWhileItRunsWaitsAndOnlyTheLastPlays) {
    GameFixture f;
    f.Frames(1);
    f.gm().KamishibaiAnim(G::KTriggers::Close, G::KTriggers::Open, UIType::None);
    // The clip is started on the audio source itself, because a SetBGM call at this point would
    // only be put off until the curtain is done.
    Music(f).clip = f.gm().bgmClips[1];
    Music(f).Play();
    f.gm().SetBGM(BGM::Danger, true, 2.0f);
    EXPECT_FALSE(Music(f).isPlaying()) << "the music stops at once";
    f.gm().SetBGM(BGM::SadSong, false, 1.0f);
    EXPECT_EQ(f.gm().bgmDelayed, BGM::SadSong);
    ASSERT_TRUE(f.Until([&] { return !f.gm().playKamishibai; }));
    EXPECT_TRUE(Music(f).isPlaying());
    EXPECT_FALSE(Music(f).loop);
    EXPECT_FLOAT_EQ(Music(f).pitch, 1.0f);
    // Stop doubles as the value for no request waiting, and delayedLoop returns to true although
    // the last request asked for no loop, so neither carries over to the next curtain.
    EXPECT_EQ(f.gm().bgmDelayed, BGM::Stop);
    EXPECT_TRUE(f.gm().delayedLoop);
}

// Without a controller the animator can never report the closed state, so the curtain must give up
// waiting for it. Eight seconds of frames are allowed for that.
TEST(Curtain, AMissingCloseStateNeverKeepsTheGameBehindIt) {
    GameFixture f;
    f.Frames(1);
    f.Get<kami::Animator>("/Canvas/Curtain")->controller = nullptr;
    kami::Log::SetQuiet(true);
    f.gm().KamishibaiAnim(G::KTriggers::Close, G::KTriggers::Open, UIType::None);
    const bool opened = f.Until([&] { return !f.gm().playKamishibai; }, 60 * 8);
    kami::Log::SetQuiet(false);
    EXPECT_TRUE(opened);
}

// The window may still be rasterising pictures of the stage set up behind the curtain: the
// curtain stays closed until they are drawn, or at most two seconds longer.
TEST(Curtain, OpensOnlyOnceThePicturesSetUpBehindItAreReady) {
    // How long it takes to open with every picture ready.
    auto opensAfter = [](GameFixture& f, int pending, std::function<void(double)> meanwhile) {
        f.Frames(1);
        auto* curtain = f.Get<kami::Animator>("/Canvas/Curtain");
        f.engine.picturesPending = pending;
        f.gm().KamishibaiAnim(G::KTriggers::Close, G::KTriggers::Open, UIType::None);
        // Time is counted from the request, not from the closed state, so the results of the three
        // runs can be compared directly.
        const double start = f.engine.time.unscaledTime;
        f.Frames(2); // the close has begun
        const bool opened = f.Until(
            [&] {
                // The callback runs before the state is looked at, with the seconds since the
                // request, which lets a run change the number of pending pictures at a chosen
                // moment.
                meanwhile(f.engine.time.unscaledTime - start);
                return curtain->GetCurrentAnimatorStateInfo(0).IsName("Open");
            },
            60 * 10);
        // The -1 for a curtain that never opened lies below every lower bound checked later, so a
        // timeout fails those checks by itself.
        return opened ? f.engine.time.unscaledTime - start : -1.0;
    };
    double plain = 0;
    {
        GameFixture f;
        plain = opensAfter(f, 0, [](double) {});
        // An assertion rather than an expectation, since the limits of both later runs are built
        // on this time.
        ASSERT_GT(plain, 1.0) << "closed, then a second behind the curtain";
    }
    {
        // Ready half a second after the curtain would have opened: it opens then.
        GameFixture f;
        // If the plain run took 1.5 s, the pictures become ready at 2.0 s and the curtain has to
        // open between 2.0 and 2.1 s.
        const double opened = opensAfter(f, 2, [&](double t) {
            if (t >= plain + 0.5) f.engine.picturesPending = 0;
        });
        EXPECT_GE(opened, plain + 0.5);
        EXPECT_LE(opened, plain + 0.6);
    }
    {
        // Never ready: it opens two seconds late all the same.
        GameFixture f;
        const double opened = opensAfter(f, 1, [](double) {});
        // The count never reaches zero here, so only the time limit can open the curtain; the
        // tenth of a second on either side leaves room for frame steps.
        EXPECT_GE(opened, plain + 1.9);
        EXPECT_LE(opened, plain + 2.1);
    }
}

// The mini-game is not ended by the test. The curtain itself has to hide its node and reset
// miniGameRunning, or it would still cover the stage after the opening.
TEST(Curtain, AMiniGameStillShownIsHiddenBehindIt) {
    GameFixture f;
    f.Frames(1);
    f.gm().StartMiniGame(G::MiniGameType::DabGame);
    EXPECT_TRUE(f.Find("/Canvas/DabGame")->ActiveSelf());
    f.gm().KamishibaiAnim(G::KTriggers::Close, G::KTriggers::Open, UIType::None);
    ASSERT_TRUE(f.Until([&] { return !f.gm().playKamishibai; }));
    EXPECT_FALSE(f.Find("/Canvas/DabGame")->ActiveSelf());
    EXPECT_EQ(f.gm().miniGameRunning, G::MiniGameType::None);
}

TEST(Music, StartThemeNeverLoopsAndStopStopsEverything) {
    GameFixture f;
    f.Frames(1);
    // Looping is requested here on purpose; the start theme has to ignore that argument.
    f.gm().SetBGM(BGM::StartTheme, true, 2.0f);
    EXPECT_TRUE(Music(f).isPlaying());
    EXPECT_FALSE(Music(f).loop);
    f.gm().SetBGM(BGM::Stop, true, 2.0f);
    EXPECT_FALSE(Music(f).isPlaying());
    kami::Log::SetQuiet(true);
    f.gm().SetBGM(static_cast<BGM>(42), true, 2.0f); // outside the list: as Stop
    kami::Log::SetQuiet(false);
    EXPECT_FALSE(Music(f).isPlaying());
}

// The volume falls in a straight line: 30 frames are half a second and leave 0.5, and 32 more make
// 62, just past the full second, when the source stops and the fade flag clears.
TEST(Music, FadeOutLowersTheVolumeOverASecondThenStops) {
    GameFixture f;
    f.Frames(1);
    // As in a chapter, the main menu is hidden: on screen it brings its own music back as soon as
    // nothing plays.
    f.Find("/Canvas/MainMenu")->SetActive(false);
    f.gm().SetBGM(BGM::SillyFriends, true, 2.0f);
    f.gm().FadeOutBGMNow(true);
    f.Frames(30);
    EXPECT_NEAR(Music(f).volume, 0.5f, 0.02f);
    EXPECT_TRUE(Music(f).isPlaying());
    f.Frames(32);
    EXPECT_FALSE(Music(f).isPlaying());
    EXPECT_FALSE(f.gm().fadeOutBGM);
}

// Follows how SFXManager shares its two sources: the main one takes an effect when idle, and the
// fourth takes one whose pitch differs from that of an effect still playing.
TEST(SoundEffects, ChannelChoiceAndPitchReset) {
    GameFixture f;
    f.Frames(1);
    auto* sfx = f.Get<SFXManager>("/Canvas/Sfx");
    using N = SFXManager::SFXName;
    // The same effect does not start twice over itself: the second call, half-way through the
    // 0.2 s effect, starts nothing, so the channel is quiet once the first has played out.
    sfx->PlaySFX(N::Reward, 1);
    EXPECT_TRUE(sfx->aS->isPlaying());
    // Six frames are 0.1 s, and the nine after the second call bring the total to 0.25 s. The
    // first effect is over by then, while one restarted at 0.1 s would sound until 0.3 s.
    f.Frames(6);
    sfx->PlaySFX(N::Reward, 1);
    f.Frames(9);
    EXPECT_FALSE(sfx->aS->isPlaying()) << "a second Reward was started over the first";

    // Both calls fall in the same frame, so the main source is still busy at pitch 1. Changing its
    // pitch to 2 would bend the Reward already playing.
    sfx->PlaySFX(N::Reward, 1);
    sfx->PlaySFX(N::NewClue, 2);
    EXPECT_TRUE(sfx->aS4->isPlaying()) << "channel 4 takes an effect at another pitch";
    EXPECT_FLOAT_EQ(sfx->aS->pitch, 1.0f);
    EXPECT_FLOAT_EQ(sfx->aS4->pitch, 2.0f);

    // Half a second lets both sources fall silent, so the next effect finds the main one free and
    // may set its pitch.
    f.Frames(30);
    sfx->PlaySFX(N::AddToBag, 1.5f);
    EXPECT_FLOAT_EQ(sfx->aS->pitch, 1.5f);
    f.Frames(30);
    EXPECT_FLOAT_EQ(sfx->aS->pitch, 1.0f) << "an idle main channel goes back to pitch 1";
    EXPECT_EQ(sfx->currentAs.Get(), sfx->aS.Get());

    sfx->PlaySFX(N::KamishiabaiClick, 1);
    EXPECT_EQ(sfx->currentSFX, N::None);
}

// PlayAudio has two modes. By default it sounds only when the animator is in a reversed state;
// with dontWait set and nextAudioOnReverse off it plays on every call here and swaps between its
// two clips.
TEST(SoundEffects, PlayAudioPlaysOnTheWayBackOrAlternates) {
    GameFixture f;
    f.Frames(1);
    kami::Node* n = f.Find("/Canvas")->CreateChild("Sounder");
    auto* anim = n->AddComponent<kami::Animator>();
    std::string error;
    anim->controller = kami::Assets::Load<kami::AnimatorController>("anim/stage.yaml", error);
    auto* play = n->AddComponent<PlayAudio>();
    play->sfxName = SFXManager::SFXName::Reward;
    f.Frames(2);
    auto* sfx = f.Get<SFXManager>("/Canvas/Sfx");
    play->PlayCertainAudio();
    EXPECT_FALSE(sfx->aS->isPlaying()) << "forward animation, no sound";
    anim->Play("Rewind");
    // The animator needs a frame to enter the requested state before the component can see that it
    // runs backwards.
    f.Frames(1);
    play->PlayCertainAudio();
    EXPECT_TRUE(sfx->aS->isPlaying());

    play->dontWait = true;
    play->nextAudioOnReverse = false;
    play->audioClip = f.gm().bgmClips[1];
    play->audioClip2 = sfx->rewardClip;
    play->PlayCertainAudio();
    EXPECT_EQ(play->currentClip, play->audioClip);
    play->PlayCertainAudio();
    EXPECT_EQ(play->currentClip, play->audioClip2);
    play->PlayCertainAudio();
    EXPECT_EQ(play->currentClip, play->audioClip);
}

// dir is the animator's direction: -1 for the inventory played in reverse, 0 for the dialogue
// button and 1 for the inventory played forward.
TEST(UIAnimator, DirFollowsTheStatesAndQuickFlashIsFast) {
    GameFixture f;
    f.Frames(1);
    auto* ui = f.Get<UIAnim>("/Canvas/BottomUI");
    auto* anim = f.Get<kami::Animator>("/Canvas/BottomUI");
    ui->PlayUIAnim(UIAnim::SetTo::ShowInventory, true, false);
    EXPECT_EQ(anim->GetInteger("dir"), -1);
    ui->PlayUIAnim(UIAnim::SetTo::ShowDialogueButton, false, false);
    EXPECT_EQ(anim->GetInteger("dir"), 0);
    ui->PlayUIAnim(UIAnim::SetTo::ShowInventory, false, false);
    EXPECT_EQ(anim->GetInteger("dir"), 1);
    EXPECT_EQ(ui->setoState, UIAnim::SetTo::ShowInventory);

    ui->QuickFlash();
    EXPECT_FLOAT_EQ(ui->fadePerc, 8.0f);
    EXPECT_TRUE(ui->fadeToWhite);
    // The flash also sets the manager's start delay to half a second. Once the fade is over the
    // white image is disabled, so it no longer lies over the screen.
    EXPECT_FLOAT_EQ(f.gm().delayedStartScene, 0.5f);
    ASSERT_TRUE(f.Until([&] { return !ui->fadeToWhite; }, 400));
    EXPECT_FALSE(f.Get<kami::Image>("/Canvas/White")->Enabled());
}

// Asks for the tap prompt when the pointer is pressed, in its Update between the manager's and
// the overlay's.
class TapPromptAsker final : public kami::Component {
public:
    void Update() override {
        // Asks only while no prompt is up, so a press meant to dismiss one does not count as a new
        // request.
        if (kami::Input::PointerPressedThisFrame() && !GeneralUIScript::showTapBtn)
            GeneralUIScript::ShowTap(true, false);
    }
};
// The -95 is the place in the update order. Placed after the overlay, the request would come too
// late for the overlay to meet prompt and press in the same frame, which is the case to be tested.
KAMI_REGISTER_TYPES {
    kami::Register<TapPromptAsker>("TapPromptAsker", -95);
}

// Tries one press position against three situations: the press that raised the prompt, a press
// while the notification box is open, and a press with nothing in the way. Only the last may
// dismiss it.
TEST(Overlay, TapPromptIgnoresTapsUnderTheNotificationBoxAndItsOwnFrame) {
    GameFixture f;
    f.Frames(1);
    auto* overlay = f.Get<GeneralUIScript>("/Canvas/Overlay");
    kami::Node* asker = f.Find("/Canvas")->CreateChild("Asker");
    asker->AddComponent<TapPromptAsker>();
    kami::Input::FeedPointerDown({1, 1});
    f.Frames(1);
    EXPECT_TRUE(GeneralUIScript::showTapBtn) << "the press that asked for the prompt does not dismiss it";
    // Switched off so that later presses can only dismiss the prompt and never raise it again.
    asker->SetActive(false);
    f.Get<NewNotify>("/Canvas/Notify")->AskExitGame();
    // The pointer is still down from the first press; without this release the next one would not
    // be a new press.
    kami::Input::FeedPointerUp({1, 1});
    f.Frames(1);
    kami::Input::FeedPointerDown({1, 1});
    f.Frames(1);
    EXPECT_TRUE(GeneralUIScript::showTapBtn) << "a tap under the box does not dismiss the prompt";
    EXPECT_TRUE(overlay->IsTapOn());
    f.Find("/Canvas/Notify/Box")->SetActive(false);
    kami::Input::FeedPointerUp({1, 1});
    f.Frames(1);
    kami::Input::FeedPointerDown({1, 1});
    f.Frames(1);
    EXPECT_FALSE(GeneralUIScript::showTapBtn);
    EXPECT_FALSE(GeneralUIScript::endScene);

    // Asked for at the end of a frame (a typewriter routine that just finished): the press of the
    // next frame dismisses it.
    kami::Input::FeedPointerUp({1, 1});
    f.Frames(1);
    // Called between frames, so the prompt is already up when the next frame starts. The rule
    // about the prompt's own frame must not swallow the press that follows.
    GeneralUIScript::ShowTap(false, false);
    kami::Input::FeedPointerDown({1, 1});
    f.Frames(1);
    EXPECT_FALSE(GeneralUIScript::showTapBtn);
}

// A secondary press in a chapter opens the archive and pauses the game, and the back button's
// slide must still advance during that pause. BackBtn clears the three flags at once, and the
// button then slides back to its hidden offset.
TEST(Overlay, BackButtonSlidesWhilePausedAndClosesTheInGameArchive) {
    GameFixture f;
    ASSERT_TRUE(EnterChapter(f, 1));
    f.Frames(30); // the bag has slid in
    kami::Input::FeedSecondaryPress({1, 1});
    f.Frames(1);
    EXPECT_TRUE(G::inGameArchive);
    EXPECT_TRUE(G::gamePaused);
    EXPECT_TRUE(G::archiveActive);
    auto* overlay = f.Get<GeneralUIScript>("/Canvas/Overlay");
    f.Frames(1);
    EXPECT_TRUE(f.engine.Routines().IsRunning(overlay->backBtnCO)) << "the back button slides in";
    EXPECT_FALSE(overlay->backBtn->interactable) << "the button takes no press while it slides";
    // Two seconds is ample for the slide; only at its end does the button accept presses and rest
    // exactly at its reveal position.
    f.Frames(120);
    EXPECT_TRUE(overlay->backBtn->interactable);
    EXPECT_EQ(f.Find("/Canvas/Overlay/Back")->rect.anchoredPosition, overlay->backBtnRevealPos);
    overlay->BackBtn();
    EXPECT_FALSE(G::inGameArchive);
    EXPECT_FALSE(G::archiveActive);
    EXPECT_FALSE(G::gamePaused);
    f.Frames(120);
    EXPECT_EQ(f.Find("/Canvas/Overlay/Back")->rect.anchoredPosition, overlay->backBtnOffset);
    EXPECT_FALSE(G::gamePaused) << "the slide that paused the game unpaused it";
}

} // namespace
