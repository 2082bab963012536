/*
 * Turns the input of a play session into scenario text and keeps the file on disk up to date with
 * it. KeepStartFiles and Begin record the starting state, Latched and Key add steps as frames go
 * by, and Finish adds the last checkpoint and closes the recording. An input's checkpoint is put
 * into the shared list of steps ahead of the input itself, so a replay compares the state the
 * input met before feeding it. Write then sorts that list by frame and replaces the file as a
 * whole.
 */
#include "platform/app/Recorder.h"

#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/input/Input.h"
#include "platform/store/Files.h"

#include <algorithm>
#include <cstdio>

namespace kami {
namespace fs = std::filesystem;
namespace {

std::string QuoteText(const std::string& s) {
    std::string out = "\"";
    // A quote or a backslash gets a backslash before it, and a newline becomes a backslash and an
    // n, so that a step stays on one line of the scenario.
    for (char c : s) {
        if (c == '"' || c == '\\') out += '\\';
        if (c == '\n') {
            out += "\\n";
            continue;
        }
        out += c;
    }
    return out + "\"";
}

std::string Quote(const std::string& s) {
    return QuoteText(s);
}

std::string List(const std::vector<std::string>& items) {
    std::string out = "[";
    for (std::size_t i = 0; i < items.size(); ++i)
        out += (i ? ", " : "") + Quote(items[i]);
    return out + "]";
}

} // namespace

std::string Recorder::Quote(const std::string& text) {
    return QuoteText(text);
}

Recorder::Recorder(fs::path f, Start s) : file(std::move(f)), start(std::move(s)) {}

Recorder::~Recorder() = default;

std::string Recorder::Point(const Engine& engine, Vector2 screen) const {
    const Vector2 r = ScreenToReference(engine, screen);
    char buf[64];
    std::snprintf(buf, sizeof buf, "[%.2f, %.2f]", r.x, r.y);
    return buf;
}

void Recorder::KeepStartFiles() {
    // The session starts from the data directory as it is now; the replay gets a copy of it.
    std::error_code ec;
    const fs::path dir = PersistentData::Directory();
    // For a recording out/run.yaml the copies go to out/run.yaml.start, while the list holds
    // run.yaml.start/name: relative to the scenario, which is how RunScenario looks the sources
    // up. The folder is removed first so that files of an earlier recording do not stay in it.
    const fs::path copies = file.string() + ".start";
    fs::remove_all(copies, ec);
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        const std::string name = it->path().filename().string();
        if (name.find(".tmp.") != std::string::npos) continue;
        std::error_code copyError;
        fs::create_directories(copies, copyError);
        fs::copy_file(it->path(), copies / name, fs::copy_options::overwrite_existing, copyError);
        if (copyError) {
            LogWarning("the recording cannot keep " + it->path().string() + ": " + copyError.message());
            continue;
        }
        startFiles.emplace_back(name, (fs::path(file.filename().string() + ".start") / name).string());
    }
    // The order of a directory listing is not specified; sorted, the same files give the same
    // section.
    std::sort(startFiles.begin(), startFiles.end());
}

void Recorder::Begin(const Engine& engine) {
    Checkpoint(engine, 1);
    Write();
}

void Recorder::Checkpoint(const Engine& engine, std::int64_t frame) {
    // Inputs in the same frame share one checkpoint, since they meet the same state. The one Begin
    // takes for frame 1 also serves an input latched in frame 1.
    if (frame == checkpointFrame) return;
    checkpointFrame = frame;
    const StateCheckpoint c = TakeCheckpoint(engine);
    std::set<std::string> now(c.active.begin(), c.active.end());
    std::string text = "checkpoint: {frame: " + std::to_string(frame) + ", screen: " + Quote(c.screen);
    if (lastActive) {
        // What changed since the checkpoint before, so that a replay can say which node differs.
        std::vector<std::string> shown, hidden;
        for (const auto& p : now)
            if (!lastActive->count(p)) shown.push_back(p);
        for (const auto& p : *lastActive)
            if (!now.count(p)) hidden.push_back(p);
        if (!shown.empty()) text += ", shown: " + List(shown);
        if (!hidden.empty()) text += ", hidden: " + List(hidden);
    }
    // Runner::Checkpoint builds the same string, a path and a newline for each active node in tree
    // order, and compares the digests, so the two must change together. The digest also covers
    // order and repeated paths, which the sets behind shown and hidden lose.
    std::string joined;
    for (const auto& p : c.active)
        joined += p + '\n';
    text += ", active: [" + std::to_string(c.active.size()) + ", \"" +
            DigestText(Digest(joined.data(), joined.size())) + "\"]";
    text += ", layout: \"" + DigestText(c.layout) + "\", texts: \"" + DigestText(c.texts) + "\", data: {";
    bool first = true;
    for (const auto& [name, digest] : c.data) {
        text += (first ? "" : ", ") + Quote(name) + ": \"" + DigestText(digest) + "\"";
        first = false;
    }
    text += "}, size: [" + std::to_string(static_cast<int>(engine.screenSize.x)) + ", " +
            std::to_string(static_cast<int>(engine.screenSize.y)) + "]}";
    lastActive = std::move(now);
    Add(frame, std::move(text));
}

void Recorder::Add(std::int64_t frame, std::string step) {
    steps.push_back({frame, std::move(step)});
}

void Recorder::Latched(const Engine& engine, std::int64_t frame) {
    if (finished) return;
    const Vector2 at = Input::PointerPosition();
    if (Input::PointerPressedThisFrame()) {
        pressFrame = frame;
        pressFromKeys = Input::PressFromKeysThisFrame();
        path.assign(1, Point(engine, at));
        // The state the press meets: a replay compares it before pressing.
        if (!pressFromKeys) Checkpoint(engine, frame);
    } else if (pressFrame >= 0 && (Input::PointerHeld() || Input::PointerReleasedThisFrame())) {
        // One point goes in per frame, the release included, so an index is the distance from the
        // press: pressed in frame 12 and released in 15 gives four points, and the replay feeds
        // point i in frame 12 + i.
        path.push_back(Point(engine, at));
    }
    if (pressFrame >= 0 && Input::PointerReleasedThisFrame()) {
        // A press made for a key is played again by the key; the pointer's own become a tap that
        // stayed where it went down, or a drag along the path it took.
        if (!pressFromKeys) {
            // Points are compared as text rounded to two decimals, so a movement lost in the
            // rounding still makes a tap. Pressed in frame 12 and released in 15, it is written
            // with hold 3.
            const bool still =
                std::all_of(path.begin(), path.end(), [&](const auto& p) { return p == path[0]; });
            const std::string f = std::to_string(pressFrame);
            if (still)
                Add(pressFrame, "tap-at: {at: " + path[0] + ", frame: " + f +
                                    ", hold: " + std::to_string(frame - pressFrame) + "}");
            else {
                std::string points;
                for (std::size_t i = 0; i < path.size(); ++i)
                    points += (i ? ", " : "") + path[i];
                Add(pressFrame, "drag: {frame: " + f + ", path: [" + points + "]}");
            }
            Write();
        }
        pressFrame = -1;
        path.clear();
    }
    if (Input::SecondaryPressedThisFrame()) {
        Checkpoint(engine, frame);
        Add(frame, "two-finger-tap: {at: " + Point(engine, at) + ", frame: " + std::to_string(frame) + "}");
        Write();
    }
    // A back that a key made is left out, as the key has a step of its own and the replay would
    // otherwise go back twice.
    if (Input::BackPressedThisFrame() && !Input::BackFromKeysThisFrame()) {
        Checkpoint(engine, frame);
        Add(frame, "back: {frame: " + std::to_string(frame) + "}");
        Write();
    }
}

void Recorder::Key(const Engine& engine, std::int64_t frame, const std::string& step) {
    if (finished) return;
    Checkpoint(engine, frame);
    Add(frame, step);
    Write();
}

void Recorder::Finish(const Engine& engine, std::int64_t lastFrame) {
    if (finished) return;
    // Where the session ended: the replay plays on to the same frame and compares once more.
    Checkpoint(engine, lastFrame + 1);
    finished = true;
    Write();
    if (failure.empty()) LogInfo("the session is recorded in " + file.string());
}

void Recorder::Write() {
    // A tap or drag is added at its release but carries the frame of its press, so it can stand
    // behind steps of later frames. The sort moves it back, and being stable it keeps a checkpoint
    // ahead of the input that was added after it for the same frame.
    std::stable_sort(steps.begin(), steps.end(),
                     [](const Step& a, const Step& b) { return a.frame < b.frame; });
    std::string out;
    out += "# A recorded session: play it again with --scenario. Positions are in reference units (the\n";
    out += "# game's design coordinates), so it plays at any window size; each checkpoint is compared with\n";
    out += "# the replay, which stops at the first step that differs and says what.\n";
    out += "screen: " + Quote(start.screen) + "\n";
    out += "data-dir: fresh\n";
    out += "seed: " + std::to_string(start.seed) + "\n";
    out += "clock: " + std::to_string(start.clockMs) + "\n";
    out += "units: reference\n";
    if (!start.arguments.empty()) out += "arguments: " + List(start.arguments) + "\n";
    if (!startFiles.empty()) {
        out += "files:\n";
        for (const auto& [name, copy] : startFiles)
            out += "  " + Quote(name) + ": " + Quote(copy) + "\n";
    }
    out += "steps:\n";
    for (const Step& s : steps)
        out += "  - " + s.text + "\n";
    std::string error;
    if (!WriteFileAtomic(file, out, &error)) {
        // A write follows every step, so just the first failure in a row is logged. A success
        // clears the text, and a failure after that is logged again.
        if (failure.empty()) LogError("cannot write the recording " + file.string() + ": " + error);
        failure = error;
    } else {
        failure.clear();
    }
}

} // namespace kami
