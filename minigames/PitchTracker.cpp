#include "minigames/PitchTracker.h"

#include "platform/audio/AudioSource.h"
#include "platform/audio/AudioSystem.h"
#include "platform/audio/MixerSource.h"
#include "platform/engine/Clock.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/Random.h"
#include "platform/engine/TypeRegistry.h"
#include "platform/ui/RectGeometry.h"
#include "platform/ui/Text.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdio>

namespace {

using Note = PitchTracker::Note;

struct Range {
    float from; // the range runs to the next one's start
    Note note;
    const char* text;
};

// Five octaves of lower bounds, C2 to B6, as tuned for the game; the last B runs to `top`.
constexpr std::array<Range, 60> ranges = {{
    {65, Note::C, "C"},     {69, Note::CS, "C#"},   {73, Note::D, "D"},      {77.8f, Note::DS, "D#"},
    {82, Note::E, "E"},     {87, Note::F, "F"},     {92.5f, Note::FS, "F#"}, {98, Note::G, "G"},
    {103, Note::GS, "G#"},  {110, Note::A, "A"},    {116, Note::AS, "A#"},   {123, Note::B, "B"},
    {130, Note::C, "C"},    {138, Note::CS, "C#"},  {146, Note::D, "D"},     {155, Note::DS, "D#"},
    {164, Note::E, "E"},    {174, Note::F, "F"},    {185, Note::FS, "F#"},   {196, Note::G, "G"},
    {207, Note::GS, "G#"},  {220, Note::A, "A"},    {233, Note::AS, "A#"},   {246, Note::B, "B"},
    {260, Note::C, "C"},    {277, Note::CS, "C#"},  {293, Note::D, "D"},     {311, Note::DS, "D#"},
    {329, Note::E, "E"},    {349, Note::F, "F"},    {369, Note::FS, "F#"},   {391.8f, Note::G, "G"},
    {415, Note::GS, "G#"},  {438.5f, Note::A, "A"}, {466, Note::AS, "A#"},   {493, Note::B, "B"},
    {523, Note::C, "C"},    {554, Note::CS, "C#"},  {587, Note::D, "D"},     {622, Note::DS, "DS"},
    {659, Note::E, "E"},    {698, Note::F, "F"},    {739, Note::FS, "FS"},   {783, Note::G, "G"},
    {830, Note::GS, "G#"},  {879, Note::A, "A"},    {932, Note::AS, "A#"},   {987, Note::B, "B"},
    {1046, Note::C, "C"},   {1108, Note::CS, "C#"}, {1174, Note::D, "D"},    {1244, Note::DS, "D#"},
    {1318, Note::E, "E#"},  {1396, Note::F, "F"},   {1479, Note::FS, "F#"},  {1567, Note::G, "G"},
    {1661, Note::GS, "G#"}, {1759, Note::A, "A"},   {1864, Note::AS, "A#"},  {1975, Note::B, "B"},
}};
constexpr float top = 2093;

// What the source's spectrum can be asked for: a power of two in 64..8192 bins.
int ValidBins(int bins) {
    const int clamped = std::clamp(bins, 64, 8192);
    return static_cast<int>(std::bit_floor(static_cast<unsigned>(clamped)));
}

} // namespace

PitchTracker::Naming PitchTracker::NoteOf(float pitch, float sensitivity) {
    for (std::size_t i = 0; i < ranges.size(); ++i) {
        const float to = (i + 1 < ranges.size() ? ranges[i + 1].from : top) + sensitivity;
        if (pitch >= ranges[i].from && pitch < to) return {ranges[i].note, ranges[i].text};
    }
    if (pitch > top) return {Note::C, "C"};
    return {};
}

std::string PitchTracker::Readout(float rms, float db, float pitch) {
    char line[128];
    std::snprintf(line, sizeof line, "RMS: %.2f (%.1f dB)\nPitch: %.0f Hz", rms, db, pitch);
    return line;
}

void PitchTracker::OnEnable() {
    if (std::exchange(activated, true)) return;
    const int bins = ValidBins(binSize);
    if (bins != binSize) {
        kami::LogWarning("PitchTracker: " + std::to_string(binSize) +
                         " spectrum bins cannot be measured; using " + std::to_string(bins));
        binSize = bins;
    }
    qSamples = std::clamp(qSamples, 1, kami::MixerSource::HistoryFrames);
    samples.assign(static_cast<std::size_t>(qSamples), 0.0f);
    spectrum.assign(static_cast<std::size_t>(binSize), 0.0f);
    kami::AudioSystem* audio = kami::AudioSystem::Current();
    samplerate = audio ? audio->OutputSampleRate() : kami::Mixer::DefaultSampleRate;
    // The listened-to sound is silenced in its own group, never on the master: the rest of the
    // game goes on being heard.
    if (masterMixer.empty())
        kami::LogWarning("PitchTracker: no mixer group named for the analysed sound; the player hears it");
    else if (audio)
        audio->GetMixer().SetGroupVolume(masterMixer, kami::Mixer::SilentDecibels);
    if (kami::AudioSource* source = aS.Get()) {
        source->Play();
        source->Pause();
    }
}

void PitchTracker::Update() {
    AnalyzeSound();
    if (kami::Text* text = display.Get()) text->text = Readout(rmsValue, dbValue, pitchValue);
}

void PitchTracker::AnalyzeSound() {
    kami::AudioSource* source = GetComponent<kami::AudioSource>();
    // The block of this frame (`samples` keeps its zeros), in a buffer kept from frame to frame.
    block.assign(static_cast<std::size_t>(qSamples), 0.0f);
    if (source) source->GetOutputData(block, 0);
    double sum = 0;
    for (float s : block)
        sum += static_cast<double>(s) * s;
    rmsValue = static_cast<float>(std::sqrt(sum / qSamples));
    dbValue = std::max(20.0f * std::log10(rmsValue / refValue), -160.0f);
    if (std::isnan(dbValue)) dbValue = -160.0f;

    if (source)
        source->GetSpectrumData(spectrum, 0, kami::SpectrumWindow::BlackmanHarris);
    else
        std::fill(spectrum.begin(), spectrum.end(), 0.0f);

    // Candidates in ascending bins. Once there are more than five the list is kept strongest
    // first, so with few candidates the lowest one leads and with many the strongest does; one
    // stable sort at the end orders them as sorting after every addition would.
    for (int j = 0; j < binSize; ++j)
        if (spectrum[j] > 0 && spectrum[j] > threshold) peaks.emplace_back(spectrum[j], j);
    if (peaks.size() > 5) std::stable_sort(peaks.begin(), peaks.end(), AmpComparer{});

    float f = 0;
    if (!peaks.empty()) {
        const int i = peaks[0].index;
        f = static_cast<float>(i);
        if (i > 0 && i < binSize - 1) {
            const float dL = spectrum[i - 1] / spectrum[i];
            const float dR = spectrum[i + 1] / spectrum[i];
            f += 0.5f * (dR * dR - dL * dL);
        }
    }
    pitchValue = f * (samplerate * 0.5f) / binSize;

    // A routine stopped with its node counts as ended, so a tracker shown again goes on naming.
    if (!GetEngine().Routines().IsRunning(CheckPitchCO) && pitchValue > 0)
        CheckPitchCO = StartRoutine(GetNotes(pitchValue));
    peaks.clear();
}

kami::Routine PitchTracker::GetNotes(float pitch) {
    co_await kami::NextFrame{};
    const Naming naming = NoteOf(pitch, sensitivity);
    if (naming.note != Note::None) {
        if (kami::Text* text = displaPitch.Get()) text->text = naming.text;
        musicNote = naming.note;
    }
    // The last note stands until another is recognised: a pitch outside the table repeats it.
    if (musicNote != Note::None) ShowClickable();
    CheckPitchCO = {};
}

int PitchTracker::LiveNotes() {
    std::erase_if(liveNotes, [](const kami::Ref<kami::Node>& n) { return !n || n->IsBeingDestroyed(); });
    return static_cast<int>(liveNotes.size());
}

void PitchTracker::ShowClickable() {
    kami::Random::InitState(kami::Clock::LocalNow().millisecond);
    kami::Node* pattern = pos.Get();
    if (!pattern) {
        static bool said = false;
        if (!std::exchange(said, true)) kami::LogWarning("PitchTracker: no note object to copy (pos)");
        return;
    }
    // The oldest copy makes room: the player never has more than maxLiveNotes to follow.
    if (LiveNotes() >= maxLiveNotes) {
        GetEngine().Destroy(liveNotes.front().Get());
        liveNotes.erase(liveNotes.begin());
    }
    kami::Node* copy = GetEngine().Instantiate(*pattern, pattern->Parent());
    // The pattern may wait hidden; its copies are shown.
    copy->SetActive(true);
    // The top edge of the screen, in the units the notes stand in (the canvas's): half the screen's
    // height, which is its height in pixels only on a screen of the reference size.
    const kami::Node* root = pattern;
    while (root->Parent())
        root = root->Parent();
    const int halfHeight = static_cast<int>(kami::RectSize(*root).y) / 2;
    copy->rect.anchoredPosition = kami::Vector2{0, static_cast<float>(halfHeight)} + NotePosition();
    liveNotes.emplace_back(copy);
    mostLiveNotes = std::max(mostLiveNotes, static_cast<int>(liveNotes.size()));
}

kami::Vector2 PitchTracker::NotePosition() const {
    static constexpr int steps[] = {0, -2, 1, 2, 3, 4, 5, 6, -7, -6, -5, -4, -3};
    const int n = static_cast<int>(musicNote);
    const int step = n >= 0 && n < static_cast<int>(std::size(steps)) ? steps[n] : 0;
    return noteOffsetPos * static_cast<float>(step);
}

void PitchTracker::PlayAudioSource() {
    kami::AudioSource* source = aS.Get();
    if (!source) return;
    source->volume = 1;
    source->UnPause();
    if (PauseASCO) StopRoutine(PauseASCO);
    PauseASCO = {};
    if (source->isPlaying()) PauseASCO = StartRoutine(PauseAS(0));
}

kami::Routine PitchTracker::PauseAS(float) {
    co_await kami::WaitForSeconds{0.5f};
    if (kami::AudioSource* source = aS.Get()) {
        source->volume = 0;
        source->Pause();
    }
    PauseASCO = {};
}

KAMI_REGISTER_TYPES {
    kami::Register<Peak>("Peak").KAMI_FIELD(amplitude).KAMI_FIELD(index);
    kami::RegisterEnum<PitchTracker::Note>("PitchTracker.Note");
    kami::Register<PitchTracker>("PitchTracker")
        .KAMI_RUNTIME(rmsValue)
        .KAMI_RUNTIME(dbValue)
        .KAMI_RUNTIME(pitchValue)
        .KAMI_FIELD(qSamples)
        .KAMI_FIELD(binSize)
        .KAMI_FIELD(refValue)
        .KAMI_FIELD(threshold)
        .KAMI_RUNTIME(peaks)
        .KAMI_RUNTIME(samplerate)
        .KAMI_FIELD(display)
        .KAMI_FIELD(displaPitch)
        .KAMI_FIELD(mute)
        .KAMI_FIELD(masterMixer)
        .KAMI_FIELD(aS)
        .KAMI_FIELD(sensitivity)
        .KAMI_FIELD(pos)
        .KAMI_FIELD(offsetPos)
        .KAMI_FIELD(onlyMidAndHighNotes)
        .KAMI_FIELD(onlyMidNotes)
        .KAMI_FIELD(onlyHighNotes)
        .KAMI_FIELD(waitForSong)
        .KAMI_RUNTIME(musicNote)
        .KAMI_RUNTIME(mostLiveNotes)
        .KAMI_FIELD(noteOffsetPos)
        .KAMI_METHOD(PlayAudioSource);
}
