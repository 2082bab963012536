#include "minigames/PitchTracker.h"
#include "minigames/NoteGame.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/AudioSystem.h"
#include "platform/audio/HeadlessAudio.h"
#include "platform/engine/Engine.h"
#include "platform/ui/Text.h"

#include "tests/audio/AudioTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <vector>

using namespace kami;
using Note = PitchTracker::Note;

namespace {

constexpr int Rate = 48000;

// `harmonics` amplitudes of the fundamental and its overtones (1, 2, 3, ... times `hz`).
std::shared_ptr<AudioClipAsset> Tone(double hz, std::vector<float> harmonics, double seconds = 4) {
    std::vector<float> s(static_cast<std::size_t>(seconds * Rate));
    for (std::size_t i = 0; i < s.size(); ++i) {
        double v = 0;
        for (std::size_t h = 0; h < harmonics.size(); ++h)
            v += harmonics[h] *
                 std::sin(2 * M_PI * hz * static_cast<double>(h + 1) * static_cast<double>(i) / Rate);
        s[i] = static_cast<float>(v);
    }
    auto asset = std::make_shared<AudioClipAsset>();
    asset->clip = AudioClip::FromSamples(std::move(s), 1, Rate, "tone");
    return asset;
}

std::shared_ptr<AudioClipAsset> Samples(std::vector<float> s) {
    auto asset = std::make_shared<AudioClipAsset>();
    asset->clip = AudioClip::FromSamples(std::move(s), 1, Rate, "samples");
    return asset;
}

// A canvas with the tracker on a node of its own, its analysed source playing into a silenced
// group, the note pattern and the two readouts.
struct TrackerFixture {
    Engine engine;
    AudioSystem audio{engine, false};
    Node* canvas = engine.CreateRoot("Canvas");
    Node* node = canvas->CreateChild("Tracker");
    AudioSource* source = nullptr;
    PitchTracker* tracker = nullptr;
    Node* pattern = nullptr;
    Text* display = nullptr;
    Text* name = nullptr;

    explicit TrackerFixture(std::shared_ptr<AudioClipAsset> clip, float threshold = 0.01f) {
        engine.screenSize = {1080, 1920};
        node->SetActive(false);
        source = node->AddComponent<AudioSource>();
        source->outputGroup = "analysis";
        source->clip = std::move(clip);
        source->loop = true;
        pattern = canvas->CreateChild("Note");
        pattern->SetActive(false);
        display = canvas->CreateChild("Display")->AddComponent<Text>();
        name = canvas->CreateChild("Name")->AddComponent<Text>();
        tracker = node->AddComponent<PitchTracker>();
        tracker->threshold = threshold;
        tracker->pos = pattern;
        tracker->display = display;
        tracker->displaPitch = name;
        tracker->masterMixer = "analysis";
        node->SetActive(true);
        source->Play();
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i)
            engine.Step(1.0 / 60);
    }
    [[nodiscard]] std::vector<Node*> Copies() const {
        std::vector<Node*> out;
        for (const auto& child : canvas->Children())
            if (child->name == "Note" && child.get() != pattern && !child->IsBeingDestroyed())
                out.push_back(child.get());
        return out;
    }
};

TEST(PitchTracker, SilenceMeasuresNothingAndNamesNothing) {
    TrackerFixture f(Samples(std::vector<float>(Rate, 0.0f)));
    f.Frames(10);
    EXPECT_EQ(f.tracker->rmsValue, 0.0f);
    EXPECT_EQ(f.tracker->dbValue, -160.0f);
    EXPECT_EQ(f.tracker->pitchValue, 0.0f);
    EXPECT_FALSE(f.tracker->CheckPitchCO);
    EXPECT_EQ(f.tracker->musicNote, Note::None);
    EXPECT_TRUE(f.Copies().empty());
    EXPECT_EQ(f.display->text, "RMS: 0.00 (-160.0 dB)\nPitch: 0 Hz");
}

// One candidate at either end of the spectrum is taken as it is: there is no neighbour on both
// sides to refine it with.
TEST(PitchTracker, ACandidateAtEitherEndIsThePitchOfItsBin) {
    {
        // A constant (a mono source reads -3 dB on each channel): bins 0 to 3, and with so few
        // candidates the lowest leads, though bin 1 is the strongest.
        TrackerFixture f(Samples(std::vector<float>(Rate, 0.5f)));
        f.Frames(10);
        const float rms = 0.5f * std::sqrt(0.5f);
        EXPECT_NEAR(f.tracker->rmsValue, rms, 1e-5);
        EXPECT_NEAR(f.tracker->dbValue, 20 * std::log10(rms / 0.1f), 1e-3);
        EXPECT_GT(f.tracker->spectrum[1], f.tracker->spectrum[0]);
        EXPECT_EQ(f.tracker->pitchValue, 0.0f);
        EXPECT_FALSE(f.tracker->CheckPitchCO);
    }
    {
        std::vector<float> nyquist(Rate);
        for (std::size_t i = 0; i < nyquist.size(); ++i)
            nyquist[i] = i % 2 ? -0.5f : 0.5f; // all of it in the last bin
        TrackerFixture f(Samples(std::move(nyquist)), 0.4f);
        f.Frames(10);
        EXPECT_FLOAT_EQ(f.tracker->pitchValue, 1023.0f * 24000.0f / 1024.0f);
        EXPECT_EQ(f.tracker->musicNote, Note::C) << "every pitch above the table is a C";
    }
}

struct ToneCase {
    double hz;
    Note note;
    const char* text;
    Vector2 at; // where its copy appears, from the point half a screen up
};

TEST(PitchTracker, RenderedTonesAreNamedAndPutUpAtTheirNotesPlace) {
    const ToneCase cases[] = {
        {100, Note::G, "G", {-560, 0}},  {112, Note::A, "A", {-400, 0}}, {640, Note::DS, "DS", {240, 0}},
        {1350, Note::E, "E#", {320, 0}}, {262, Note::C, "C", {-160, 0}}, {440, Note::A, "A", {-400, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hz);
        TrackerFixture f(Tone(c.hz, {0.8f}));
        f.Frames(6);
        EXPECT_EQ(f.tracker->musicNote, c.note) << "measured " << f.tracker->pitchValue << " Hz";
        EXPECT_EQ(f.name->text, c.text);
        auto copies = f.Copies();
        ASSERT_FALSE(copies.empty());
        EXPECT_TRUE(copies.back()->ActiveSelf());
        EXPECT_EQ(copies.back()->rect.anchoredPosition, (Vector2{0, 960} + c.at));
    }
}

// The last note stands: a pitch below the table after a C puts up another C.
TEST(PitchTracker, APitchOutsideTheTableRepeatsTheLastNote) {
    TrackerFixture f(Tone(262, {0.8f}));
    f.Frames(6);
    ASSERT_EQ(f.tracker->musicNote, Note::C);
    const std::size_t before = f.Copies().size();
    f.source->Stop();
    f.source->clip = Tone(50, {0.8f});
    f.source->Play();
    f.Frames(8);
    EXPECT_LT(f.tracker->pitchValue, 65.0f);
    EXPECT_GT(f.tracker->pitchValue, 0.0f);
    EXPECT_EQ(f.tracker->musicNote, Note::C);
    EXPECT_EQ(f.name->text, "C");
    EXPECT_GT(f.Copies().size(), before);
    EXPECT_EQ(f.Copies().back()->rect.anchoredPosition, (Vector2{-160, 960}));
}

TEST(PitchTracker, TheNoteTableAndItsEdges) {
    struct {
        float hz;
        Note note;
        const char* text;
    } cases[] = {
        {64.99f, Note::None, nullptr}, {65, Note::C, "C"},      {68.99f, Note::C, "C"},
        {69, Note::CS, "C#"},          {77.8f, Note::DS, "D#"}, {621.9f, Note::D, "D"},
        {622, Note::DS, "DS"},         {1244, Note::DS, "D#"},  {659, Note::E, "E"},
        {1318, Note::E, "E#"},         {739, Note::FS, "FS"},   {1479, Note::FS, "F#"},
        {391.8f, Note::G, "G"},        {438.5f, Note::A, "A"},  {2092.9f, Note::B, "B"},
        {2093, Note::None, nullptr},   {2093.5f, Note::C, "C"}, {20000, Note::C, "C"},
        {0, Note::None, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hz);
        const auto n = PitchTracker::NoteOf(c.hz);
        EXPECT_EQ(n.note, c.note);
        EXPECT_STREQ(n.text, c.text);
    }
    // A sensitivity widens every range upwards; the lower range, tested first, wins the overlap.
    EXPECT_EQ(PitchTracker::NoteOf(70, 2).note, Note::C);
    EXPECT_EQ(PitchTracker::NoteOf(71, 2).note, Note::CS);
}

TEST(PitchTracker, TheReadout) {
    EXPECT_EQ(PitchTracker::Readout(0.1f, 0.0f, 440.4f), "RMS: 0.10 (0.0 dB)\nPitch: 440 Hz");
    EXPECT_EQ(PitchTracker::Readout(0.0f, -160.0f, 0.0f), "RMS: 0.00 (-160.0 dB)\nPitch: 0 Hz");
    EXPECT_EQ(PitchTracker::Readout(0.5678f, 15.08f, 1975.6f), "RMS: 0.57 (15.1 dB)\nPitch: 1976 Hz");
}

// How far the measured pitch is from the true one, for pure tones and for tones with overtones
// (a plucked string's 1, 1/2, 1/3 ...), from 70 Hz to 1.9 kHz: within 5 % (bins are 23 Hz wide),
// within 0.5 % from 250 Hz. The exception is the candidate rule's: where a low tone spreads over
// five bins or fewer, the lowest of them leads and its refinement lands far off.
TEST(PitchTracker, MeasuredPitchAgainstTheTrueOne) {
    const double tones[] = {70,  82.4,  98,  110, 146.8,  196,  261.6, 329.6,
                            440, 587.3, 784, 988, 1318.5, 1568, 1900};
    const std::vector<float> kinds[] = {{0.8f}, {0.5f, 0.25f, 0.16f, 0.12f}};
    for (const auto& harmonics : kinds) {
        const bool pure = harmonics.size() == 1;
        for (double hz : tones) {
            TrackerFixture f(Tone(hz, harmonics));
            f.Frames(6);
            const double error = (f.tracker->pitchValue - hz) / hz;
            std::printf("%-9s %7.1f Hz measured %7.1f Hz (%+.1f %%)\n", pure ? "pure" : "harmonic", hz,
                        f.tracker->pitchValue, 100 * error);
            if (pure && hz == 70) {
                // Bins 1 to 5 are candidates: bin 1 leads, and bin 2's weight pulls it to 6.8.
                EXPECT_NEAR(f.tracker->pitchValue, 159.8, 0.5);
                continue;
            }
            EXPECT_LT(std::fabs(error), hz < 250 ? 0.05 : 0.005) << hz << " Hz";
        }
    }
}

// What the tracker listens to is not heard: its group is silenced, the rest of the game is not.
// The tracker's other source plays half a second at every call.
TEST(PitchTracker, TheAnalysedSoundIsSilencedInItsGroupAndTheOtherSourcePlaysHalfSeconds) {
    TrackerFixture f(Tone(440, {0.8f}));
    auto& out = dynamic_cast<HeadlessAudio&>(f.audio.Output());
    out.SetRecording(true);
    f.Frames(30);
    EXPECT_EQ(kami::test::MaxAbs(out.Recorded()), 0.0f) << "the analysed tone reached the speakers";
    EXPECT_FLOAT_EQ(f.audio.GetMixer().GroupVolume("analysis"), -80.0f);
    EXPECT_FLOAT_EQ(f.audio.GetMixer().MasterVolume(), 0.0f);
    EXPECT_EQ(f.tracker->musicNote, Note::A);

    Node* other = f.canvas->CreateChild("Song");
    auto* song = other->AddComponent<AudioSource>();
    song->clip = Tone(220, {0.5f}, 10);
    f.tracker->aS = song;
    f.tracker->PlayAudioSource(); // not started yet: nothing to resume
    EXPECT_FALSE(song->isPlaying());
    song->Play();
    song->Pause();
    out.ClearRecorded();
    f.tracker->PlayAudioSource();
    f.Frames(15);
    EXPECT_TRUE(song->isPlaying());
    EXPECT_GT(kami::test::MaxAbs(out.Recorded()), 0.3f) << "the other source is heard";
    f.tracker->PlayAudioSource(); // again before the half second is out: a new half second
    f.Frames(27);
    EXPECT_TRUE(song->isPlaying());
    f.Frames(5);
    EXPECT_FALSE(song->isPlaying());
    EXPECT_EQ(song->volume, 0.0f);
    EXPECT_NEAR(song->time(), 0.25 + 0.5, 0.05);
}

// Copies fall and go below the screen or when tapped, and never more than 64 are alive at once.
TEST(PitchTracker, NotesFallScoreWhenTappedAndStayFewerThanTheCap) {
    TrackerFixture f(Tone(440, {0.8f}, 30));
    f.pattern->rect.sizeDelta = {80, 80};
    auto* fall = f.pattern->AddComponent<FallingNote>();
    fall->speed = 0; // they stay where they appear
    Node* gameNode = f.canvas->CreateChild("Game");
    auto* game = gameNode->AddComponent<NoteGame>();
    game->listened = f.source;
    game->Begin();
    std::size_t most = 0;
    for (int i = 0; i < 60 * 4; ++i) {
        f.Frames(1);
        most = std::max(most, f.Copies().size());
    }
    EXPECT_EQ(most, static_cast<std::size_t>(PitchTracker::maxLiveNotes));
    EXPECT_EQ(f.tracker->LiveNotes(), PitchTracker::maxLiveNotes);

    auto copies = f.Copies();
    auto* tapped = copies[0]->GetComponent<FallingNote>();
    ASSERT_NE(tapped, nullptr);
    tapped->Tap();
    tapped->Tap(); // a second tap on the way out scores nothing
    EXPECT_EQ(game->score, 1);
    f.Frames(1);
    EXPECT_LE(f.Copies().size(), static_cast<std::size_t>(PitchTracker::maxLiveNotes));

    // Falling: gone once wholly below the screen, 960 + 80 under the centre.
    f.source->Stop();
    fall->speed = 1000;
    for (Node* n : f.Copies())
        n->GetComponent<FallingNote>()->speed = 1000;
    f.Frames(60 * 3);
    EXPECT_TRUE(f.Copies().empty());
    EXPECT_EQ(f.tracker->LiveNotes(), 0);
}

} // namespace
