/*
 * Plays a YAML scenario against a running game and reports the first step that fails. RunScenario
 * reads the file, prepares data directory, clock, files and preferences, starts an App and hands
 * the steps in order to a Runner. Run chooses a branch by the step's key, feeds input and runs
 * frames, while Check and Checkpoint compare what the game shows. A failure travels as an
 * exception up to the loop in RunScenario, which prints it with the step's line. The setup order
 * matters: the clock is pinned before the App is built, and files and preferences are in place
 * before it starts.
 */
#include "platform/app/Scenario.h"

#include "platform/engine/Clock.h"

#include "platform/app/App.h"
#include "platform/app/Inspector.h"
#include "platform/app/ProcessStats.h"
#include "platform/app/Replay.h"
#include "platform/content/ContentLoader.h"
#include "platform/content/YamlValue.h"
#include "platform/engine/Random.h"
#include "platform/engine/TypeRegistry.h"
#include "platform/input/Input.h"
#include "platform/input/InputMap.h"
#include "platform/store/DiskWriter.h"
#include "platform/store/Files.h"
#include "platform/store/Preferences.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/RectGeometry.h"

#include <yaml-cpp/yaml.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <ostream>
#include <set>

namespace kami {
namespace fs = std::filesystem;
namespace {

// The parser counts lines from 0, editors from 1.
int LineOf(const YAML::Node& n) {
    return n.Mark().line + 1;
}

Value YamlValue(const YAML::Node& n) {
    return YamlToValue(n);
}

// 2026-06-01 12:00:00 UTC, in milliseconds: the wall clock of a scenario that names none.
constexpr std::int64_t defaultScenarioClock = 1780315200000;

// Thrown from any depth of a step. An until step turns it into a reason to keep waiting once it
// has begun to poll, repeat adds the round and the inner step in front, and RunScenario prints it
// and ends the run.
struct StepFailure {
    std::string message;
};

// One Runner serves a whole scenario. What lasts from step to step is the unit of positions, the
// active nodes at the last checkpoint, and measurement lines not yet printed. It holds the App by
// reference, so the App has to outlive it.
class Runner {
public:
    explicit Runner(App& app) : app(app) {}

    // Runs one frame; false when the game stopped underneath the scenario.
    bool Frame() {
        if (!app.Tick()) {
            stopped = true;
            return false;
        }
        return true;
    }

    void Run(const YAML::Node& step);

    bool stopped = false;
    // Positions ([x, y]) are in reference units rather than screen pixels.
    bool reference = false;

private:
    Engine& engine() { return app.GetEngine(); }
    double FrameSeconds() const { return app.Options().frameTime; }

    // Callers may use the result without a null check, as a missing node throws. The exists
    // condition calls Find itself because there a missing node is an answer and not a failure.
    Node* NodeAt(const std::string& path) {
        Node* n = engine().Find(path);
        if (!n) throw StepFailure{"no node at " + path};
        return n;
    }
    Vector2 Centre(const std::string& path) {
        auto c = WorldCorners(*NodeAt(path));
        // Corners 0 and 2 lie on a diagonal, so their midpoint is the centre even when the node is
        // rotated. The result is handed to Input as it is; the scenario's unit does not apply to
        // node paths.
        return (c[0] + c[2]) * 0.5f;
    }
    Vector2 Point(const YAML::Node& y) {
        // A scalar is taken as a node path and looked up at the moment of the call, so a node that
        // moves is hit where it is now. Just a written [x, y] goes through the conversion from
        // reference units.
        if (y.IsScalar()) return Centre(y.Scalar());
        if (y.IsSequence() && y.size() == 2) {
            const Vector2 p{y[0].as<float>(), y[1].as<float>()};
            return reference ? ReferenceToScreen(engine(), p) : p;
        }
        throw StepFailure{"expected a node path or [x, y]"};
    }
    void Frames(long n) {
        // A count of zero or less runs nothing. Throwing when the game stops keeps a step from
        // feeding input or checking state after the game has ended.
        for (long i = 0; i < n; ++i)
            if (!Frame()) throw StepFailure{"the game stopped"};
    }
    // Plays on until frame `frame` is the next to run (a step written with its frame feeds its
    // input just before that frame).
    void ToFrame(std::int64_t frame) {
        // With 3 frames run, a step for frame 5 runs frame 4 and leaves 5 as the next; a step for
        // frame 4 runs nothing, and one for frame 3 fails because its input would come too late.
        // Several steps may name the same frame, as the frame itself is left for a later step to
        // run.
        if (app.FramesRun() >= frame)
            throw StepFailure{"this step is for frame " + std::to_string(frame) + ", but frame " +
                              std::to_string(app.FramesRun()) + " has run already"};
        while (app.FramesRun() < frame - 1)
            Frames(1);
    }
    // A step's frame, when it names one.
    static std::optional<std::int64_t> FrameOf(const YAML::Node& arg) {
        // A scalar argument or a map without frame: gives no value, and the step then runs its own
        // frames. With a frame the step feeds its input and leaves that frame to whatever comes
        // next.
        if (arg.IsMap() && arg["frame"]) return arg["frame"].as<std::int64_t>();
        return std::nullopt;
    }
    void Checkpoint(const YAML::Node& arg);
    // Empty until the first checkpoint has been compared, just as the recorder writes no shown or
    // hidden lists in its first one.
    std::optional<std::set<std::string>> replayedActive;

    // Reads `Type.field` (a static) or `path#Type.field` (a field of a component of a node).
    Value ReadValue(const std::string& spec) {
        std::string target = spec;
        std::string path;
        // The first # ends the node path, and the dot is searched for after it, so dots in node
        // names do no harm. Menu/Title#Text.text splits into the path Menu/Title, the type Text
        // and the field text.
        if (auto hash = spec.find('#'); hash != std::string::npos) {
            path = spec.substr(0, hash);
            target = spec.substr(hash + 1);
        }
        auto dot = target.find('.');
        if (dot == std::string::npos)
            throw StepFailure{"\"" + spec + "\" is not Type.field or path#Type.field"};
        std::string typeName = target.substr(0, dot), field = target.substr(dot + 1);
        const TypeInfo* info = TypeRegistry::Find(typeName);
        if (!info) throw StepFailure{"unknown type " + typeName};
        // Without a path the field has to be a static of the type, read from its fixed address.
        // With one it is read from the component's storage, so the same name can be valid in one
        // form and unknown in the other.
        if (path.empty()) {
            const StaticInfo* st = info->FindStatic(field);
            if (!st) throw StepFailure{typeName + " has no static field " + field};
            return ToValue(*st->type, st->address);
        }
        Node* node = NodeAt(path);
        Component* c = node->GetComponentByTypeName(typeName);
        if (!c) throw StepFailure{path + " has no " + typeName};
        const FieldInfo* f = info->FindField(field);
        if (!f) throw StepFailure{typeName + " has no field " + field};
        return ToValue(*f->type, f->address(TypeInfo::Storage(c)));
    }

    Value ComponentField(Node* node, const char* type, const char* field) {
        // Serves the text: and color: shorthands of Check, where the type and field are fixed. A
        // missing component, an unregistered type and an unknown field all give the same message.
        Component* c = node->GetComponentByTypeName(type);
        const TypeInfo* info = TypeRegistry::Find(type);
        const FieldInfo* f = info ? info->FindField(field) : nullptr;
        if (!c || !f) throw StepFailure{node->Path() + " has no " + type};
        return ToValue(*f->type, f->address(TypeInfo::Storage(c)));
    }

    // Evaluates a condition; returns an empty string when it holds, else what was found.
    std::string Check(const YAML::Node& y) {
        // The kinds are tried in a fixed order and the first key present decides. pixels has to
        // come before the node checks, because near: means a colour there and a node path further
        // down.
        double tolerance = y["tolerance"] ? y["tolerance"].as<double>() : 0.5;
        if (y["value"]) {
            Value actual = ReadValue(y["value"].Scalar());
            return Compare(actual, y, "");
        }
        if (y["pixels"]) return Pixels(y);
        if (y["focus"]) {
            // The button keys and controllers act on (null: none, or the focus is not shown).
            EventSystem* events = EventSystem::Current();
            Node* f = events && events->FocusShown() ? events->Focused() : nullptr;
            // A key written with null is still present in YAML, so focus: null gets here and asks
            // for no focus at all. Focus that exists but is not shown counts as none.
            const std::string want = y["focus"].IsNull() ? "null" : y["focus"].Scalar();
            const std::string at = f ? f->Path() : "null";
            return at == want ? "" : at;
        }
        // A stored preference; a missing key reads as null.
        if (y["pref"]) {
            const std::string key = y["pref"].Scalar();
            Value actual;
            if (Preferences::HasKey(key)) {
                actual.kind = Value::Kind::Int;
                actual.integer = Preferences::GetInt(key);
            }
            return Compare(actual, y, "");
        }
        if (!y["node"]) throw StepFailure{"a condition needs node:, value:, pref:, focus: or pixels:"};
        const std::string path = y["node"].Scalar();
        if (y["exists"]) {
            bool want = y["exists"].as<bool>();
            bool has = engine().Find(path) != nullptr;
            return has == want ? "" : has ? "it exists" : "no such node";
        }
        Node* node = NodeAt(path);
        if (y["active"]) {
            bool want = y["active"].as<bool>();
            return node->ActiveInHierarchy() == want
                       ? ""
                       : std::string("active in hierarchy ") + (node->ActiveInHierarchy() ? "true" : "false");
        }
        // position is the anchored position relative to the parent's layout, world the place on
        // screen; world wins if both are given. The wanted numbers are compared as written,
        // without the conversion that Point does. Tolerance applies per axis: at 0.5, wanting 100
        // accepts 100.4 and refuses 100.6.
        if (y["position"] || y["world"]) {
            const bool world = static_cast<bool>(y["world"]);
            const YAML::Node& want = world ? y["world"] : y["position"];
            Vector2 at = world ? WorldPosition(*node) : node->rect.anchoredPosition;
            Vector2 w{want[0].as<float>(), want[1].as<float>()};
            bool ok = std::fabs(at.x - w.x) <= tolerance && std::fabs(at.y - w.y) <= tolerance;
            return ok ? "" : "[" + std::to_string(at.x) + ", " + std::to_string(at.y) + "]";
        }
        if (y["text"]) return Compare(ComponentField(node, "Text", "text"), y, "text");
        if (y["color"]) return Compare(ComponentField(node, "Image", "color"), y, "color");
        // Where things are on screen, as a player sees them: a rectangle inside another, two
        // rectangles apart, or a point within some distance of another.
        if (y["inside"]) {
            // Tolerance widens the outer box on each side: at 0.5, an inner left edge of 9.6 still
            // counts as inside an outer one at 10.
            const Box in = BoxOf(*node), out = BoxOf(*NodeAt(y["inside"].Scalar()));
            const bool ok = in.left >= out.left - tolerance && in.right <= out.right + tolerance &&
                            in.bottom >= out.bottom - tolerance && in.top <= out.top + tolerance;
            return ok ? "" : "spans " + Describe(in) + ", outside " + Describe(out);
        }
        if (y["apart"]) {
            const Box a = BoxOf(*node), b = BoxOf(*NodeAt(y["apart"].Scalar()));
            // The comparisons are strict, so boxes that just touch are apart: a right edge at 100
            // beside a left edge at 100 passes. Tolerance plays no part here.
            const bool overlap = a.left < b.right && b.left < a.right && a.bottom < b.top && b.bottom < a.top;
            return overlap ? "spans " + Describe(a) + ", over " + Describe(b) : "";
        }
        if (y["near"]) {
            const Vector2 at = WorldPosition(*node), to = WorldPosition(*NodeAt(y["near"].Scalar()));
            // Without within: the allowed distance is the tolerance, 0.5 by default. The distance
            // is straight-line, unlike the per-axis test of position.
            const double within = y["within"] ? y["within"].as<double>() : tolerance;
            const double d = (at - to).Length();
            return d <= within ? "" : std::to_string(d) + " away";
        }
        throw StepFailure{
            "nothing to check (active, position, world, text, color, exists, inside, apart, near)"};
    }

    struct Box {
        float left, bottom, right, top;
    };
    static Box BoxOf(const Node& n) {
        const auto c = WorldCorners(n);
        // Starts from one corner and grows over the others, so the order of the corners does not
        // matter. A rotated node gets the upright box around it, which is larger than the node
        // itself.
        Box b{c[0].x, c[0].y, c[0].x, c[0].y};
        for (const Vector2& p : c)
            b = {std::min(b.left, p.x), std::min(b.bottom, p.y), std::max(b.right, p.x),
                 std::max(b.top, p.y)};
        return b;
    }
    static std::string Describe(const Box& b) {
        char buf[96];
        std::snprintf(buf, sizeof buf, "[%.0f, %.0f]-[%.0f, %.0f]", b.left, b.bottom, b.right, b.top);
        return buf;
    }

    // `pixels: [x0, y0, x1, y1]` (screen pixels, origin bottom-left, x1 and y1 excluded) with
    // `near: "#RRGGBB"` (every pixel within `tolerance` of it, per channel, 0..1; default 0.1) or
    // `not-near: "#RRGGBB"` (none): what a player sees there, drawn off-screen.
    std::string Pixels(const YAML::Node& y) {
        const YAML::Node& box = y["pixels"];
        if (!box.IsSequence() || box.size() != 4) throw StepFailure{"pixels: needs [x0, y0, x1, y1]"};
        const bool near = static_cast<bool>(y["near"]);
        // The two are equal when both or neither are given, and either case leaves it open what to
        // test.
        if (near == static_cast<bool>(y["not-near"])) throw StepFailure{"pixels: needs near: or not-near:"};
        const std::string hex = (near ? y["near"] : y["not-near"]).Scalar();
        unsigned rgb = 0;
        if (hex.size() != 7 || hex[0] != '#' || std::sscanf(hex.c_str() + 1, "%6x", &rgb) != 1)
            throw StepFailure{"a colour is written #RRGGBB, not " + hex};
        const double tolerance = y["tolerance"] ? y["tolerance"].as<double>() : 0.1;
        if (!app.readPixels)
            throw StepFailure{"pixel checks need the renderer, which this build does not have"};
        std::string error;
        if (!app.readPixels(pixels, pixelsWide, pixelsHigh, error)) throw StepFailure{error};
        // The box is cut to the picture, so one that hangs over an edge is checked on its visible
        // part. Failing on an empty rest matters: with no pixel to look at, the condition would
        // otherwise hold.
        const int x0 = std::max(0, box[0].as<int>()), y0 = std::max(0, box[1].as<int>());
        const int x1 = std::min(pixelsWide, box[2].as<int>()), y1 = std::min(pixelsHigh, box[3].as<int>());
        if (x0 >= x1 || y0 >= y1) throw StepFailure{"the pixel box lies outside the screen"};
        const int want[3] = {static_cast<int>(rgb >> 16) & 255, static_cast<int>(rgb >> 8) & 255,
                             static_cast<int>(rgb) & 255};
        int wrong = 0;
        std::string first;
        for (int py = y0; py < y1; ++py)
            for (int px = x0; px < x1; ++px) {
                // Rows are stored from the top while the box counts from the bottom: in a picture
                // 100 high, py 0 reads row 99. Each pixel takes four bytes, of which the first
                // three are compared.
                const std::uint8_t* p =
                    &pixels[(static_cast<std::size_t>(pixelsHigh - 1 - py) * pixelsWide + px) * 4];
                bool close = true;
                for (int c = 0; c < 3; ++c)
                    close = close && std::abs(p[c] - want[c]) <= tolerance * 255;
                // One test serves both forms: near: accepts pixels that are close, not-near: those
                // that are not. At tolerance 0.1 the limit is 25.5, so a channel off by 25 is
                // close and one off by 26 is not.
                if (close == near) continue;
                if (wrong++ == 0) {
                    char buf[64];
                    std::snprintf(buf, sizeof buf, "#%02X%02X%02X at [%d, %d]", p[0], p[1], p[2], px, py);
                    first = buf;
                }
            }
        return wrong == 0 ? "" : std::to_string(wrong) + " pixels off, the first " + first;
    }

    // A reference compares with a path: the node there, or a component on it.
    bool Same(const Value& actual, const Value& want) {
        // When the value refers to an object and the scenario gives a string, the string is a
        // path. If the path finds nothing, or the reference no longer resolves, the two are not
        // the same, so equals: fails and not: holds.
        if (actual.kind == Value::Kind::ObjectRef && want.kind == Value::Kind::String) {
            Object* target = ObjectTable::Resolve(actual.object);
            Node* node = engine().Find(want.text);
            if (!target || !node) return false;
            if (target == node) return true;
            auto* c = dynamic_cast<Component*>(target);
            return c && c->GetNode() == node;
        }
        return actual.LooseEquals(want);
    }
    std::string Compare(const Value& actual, const YAML::Node& y, const char* key) {
        // An enum is compared by its integer value. Other kinds that are not numbers fail the step
        // with what was found, instead of being compared as zero.
        auto num = [&](const char* k) {
            if (!actual.IsNumber() && !actual.isEnum)
                throw StepFailure{std::string(k) + " needs a number, found " + actual.ToString()};
            return actual.isEnum ? static_cast<double>(actual.integer) : actual.AsNumber();
        };
        // A key names the entry that holds the wanted value itself, as in text: or color:. An
        // empty key means the comparison is spelled out, and the first of equals, not, greater and
        // less that is present is the one tested.
        if (*key) {
            Value want = YamlValue(y[key]);
            return actual.LooseEquals(want) ? "" : actual.ToString();
        }
        if (y["equals"]) return Same(actual, YamlValue(y["equals"])) ? "" : DescribeValue(actual);
        if (y["not"]) return !Same(actual, YamlValue(y["not"])) ? "" : DescribeValue(actual);
        if (y["greater"]) return num("greater") > y["greater"].as<double>() ? "" : actual.ToString();
        if (y["less"]) return num("less") < y["less"].as<double>() ? "" : actual.ToString();
        throw StepFailure{"a value check needs equals, not, greater or less"};
    }

public:
    // Plays on for `seconds` and prints what the process cost meanwhile: CPU seconds per second,
    // frames presented per second, resident memory (now and its peak so far) and threads.
    void Measure(const YAML::Node& y) {
        const std::string label = y["label"] ? y["label"].Scalar() : "measure";
        const double seconds = y["seconds"] ? y["seconds"].as<double>() : 5.0;
        // Written as a negation so that a NaN is refused too; seconds <= 0 would let it through.
        if (!(seconds > 0)) throw StepFailure{"measure needs seconds > 0"};
        const Backend* backend = app.GetBackend();
        const ProcessStats before = ReadProcessStats();
        const std::int64_t presentedBefore = backend->PresentedFrames();
        // The length is counted in engine time, while the rates below divide by the process's own
        // elapsed time. If 5 s of play at 60 frames a second take 2.5 s to run, the line shows
        // 2.50 s and 120 frames/s.
        const double until = engine().time.unscaledTime + seconds;
        long frames = 0;
        // The small margin absorbs rounding in summed frame times: ten additions of 0.1 give
        // 0.9999999999999999, and without it an eleventh frame would run.
        for (; engine().time.unscaledTime + 1e-9 < until; ++frames)
            Frames(1);
        const ProcessStats after = ReadProcessStats();
        const double wall = after.sinceStart - before.sinceStart;
        const double presents = static_cast<double>(backend->PresentedFrames() - presentedBefore);
        char line[320];
        std::snprintf(line, sizeof line,
                      "measure %s: %.2f s, %.3f CPU s/s, %.1f presents/s, %.1f MiB resident (peak %.1f MiB), "
                      "%d threads, first present %.3f s after start, %.1f frames/s\n",
                      label.c_str(), wall, wall > 0 ? (after.cpuSeconds - before.cpuSeconds) / wall : 0.0,
                      wall > 0 ? presents / wall : 0.0, after.residentMiB, after.peakResidentMiB,
                      after.threads, backend->FirstPresentAt(),
                      wall > 0 ? static_cast<double>(frames) / wall : 0.0);
        measurements += line;
    }

    // Filled while a step runs and printed by RunScenario once the step has passed, then cleared.
    // A measure inside repeat adds a line per round, and they come out together.
    std::string measurements;

private:
    App& app;
    std::vector<std::uint8_t> pixels;
    int pixelsWide = 0, pixelsHigh = 0;
};

// Compares the state with the recording's: the first thing that differs is the failure.
void Runner::Checkpoint(const YAML::Node& arg) {
    const auto frame = FrameOf(arg);
    if (!frame) throw StepFailure{"a checkpoint needs its frame"};
    // Brings the game to the point where the recorder looked: every frame before this one has run
    // and the frame itself has not. Comparing one frame off would report animations as
    // differences.
    ToFrame(*frame);
    const StateCheckpoint now = TakeCheckpoint(engine());
    std::set<std::string> active(now.active.begin(), now.active.end());
    // This throws each time, so code after a call to it runs just when that check has passed. The
    // order of the checks therefore decides which difference is reported when there are several.
    auto fail = [&](const std::string& what) {
        replayedActive = active;
        throw StepFailure{"the replay differs from the recording at frame " + std::to_string(*frame) + ": " +
                          what};
    };
    if (arg["screen"] && arg["screen"].Scalar() != now.screen)
        fail("the screen is " + now.screen + ", recorded " + arg["screen"].Scalar());
    // The nodes shown and hidden since the checkpoint before, against the replay's own.
    if (replayedActive) {
        // The expected set is the replay's own previous one, less what the recording hid and plus
        // what it showed. From {A, B} with hidden B and shown C it is {A, C}; if B is still active
        // and C is not, both are named.
        std::set<std::string> expected = *replayedActive;
        if (arg["hidden"])
            for (const auto& p : arg["hidden"])
                expected.erase(p.Scalar());
        if (arg["shown"])
            for (const auto& p : arg["shown"])
                expected.insert(p.Scalar());
        std::vector<std::string> differ;
        for (const auto& p : active)
            if (!expected.count(p)) differ.push_back(p + " is active, in the recording it was not");
        for (const auto& p : expected)
            if (!active.count(p)) differ.push_back(p + " is not active, in the recording it was");
        if (!differ.empty()) {
            std::string list;
            // Five names at most are listed, so a wholly different screen stays readable: with 7
            // differences the text ends in "and 2 more".
            for (std::size_t i = 0; i < differ.size() && i < 5; ++i)
                list += (i ? "; " : "") + differ[i];
            if (differ.size() > 5) list += "; and " + std::to_string(differ.size() - 5) + " more";
            fail(list);
        }
    }
    // Catches what the sets cannot: another order of the nodes, a path that occurs more than once,
    // and differences at the first checkpoint, where there is no earlier set to build on. It can
    // give the counts but not the names.
    if (arg["active"] && arg["active"].IsSequence() && arg["active"].size() == 2) {
        std::string joined;
        for (const auto& p : now.active)
            joined += p + '\n';
        const std::string digest = DigestText(Digest(joined.data(), joined.size()));
        if (digest != arg["active"][1].Scalar())
            fail(std::to_string(now.active.size()) + " nodes are active, " + arg["active"][0].Scalar() +
                 " in the recording, and they are not the same");
    }
    if (arg["texts"] && arg["texts"].Scalar() != DigestText(now.texts)) fail("a text on screen differs");
    // Where things are depends on the screen's shape; it is compared on a screen of the same size.
    const bool sameSize = arg["size"] && arg["size"].IsSequence() && arg["size"].size() == 2 &&
                          arg["size"][0].as<int>() == static_cast<int>(engine().screenSize.x) &&
                          arg["size"][1].as<int>() == static_cast<int>(engine().screenSize.y);
    // A checkpoint without a size, or from another window size, skips this check; names, texts and
    // files are compared all the same.
    if (sameSize && arg["layout"] && arg["layout"].Scalar() != DigestText(now.layout))
        fail("something on screen is elsewhere (the layout differs)");
    if (arg["data"]) {
        // The first loop finds recorded files that are missing or changed, the second finds files
        // the recording did not have. Both are needed for the directories to count as equal.
        for (const auto& kv : arg["data"]) {
            const std::string name = kv.first.Scalar();
            auto it = now.data.find(name);
            if (it == now.data.end())
                fail("the data file " + name + " is missing");
            else if (DigestText(it->second) != kv.second.Scalar())
                fail("the data file " + name + " differs");
        }
        for (const auto& [name, digest] : now.data)
            if (!arg["data"][name]) fail("the data file " + name + " is there, in the recording it was not");
    }
    // The set becomes the base for the next checkpoint's shown and hidden lists, so every
    // checkpoint of a recording has to be played, in order.
    replayedActive = std::move(active);
}

void Runner::Run(const YAML::Node& step) {
    // The single key is the step's kind and its value the argument. Two keys in one step are
    // refused, since a mapping gives no order to run them in.
    if (!step.IsMap() || step.size() != 1) throw StepFailure{"a step is a mapping with one key"};
    const std::string kind = step.begin()->first.Scalar();
    const YAML::Node arg = step.begin()->second; // a copy: the iterator yields a temporary
    if (kind == "frames") {
        Frames(arg.as<long>());
    } else if (kind == "repeat") {
        // {times: N, steps: [...]}: the steps, N times over (a rhythm of taps, a wait polled).
        if (!arg.IsMap() || !arg["times"] || !arg["steps"] || !arg["steps"].IsSequence())
            throw StepFailure{"repeat needs times: and a list of steps:"};
        const long times = arg["times"].as<long>();
        if (times < 0 || times > 100000) throw StepFailure{"repeat needs times from 0 to 100000"};
        for (long round = 1; round <= times; ++round) {
            int inner = 0;
            for (const auto& s : arg["steps"]) {
                ++inner;
                try {
                    // The inner steps go through Run again, so a repeat can hold another one. Each
                    // level puts its own place in front of the message, as in "round 3, step 2:
                    // found false".
                    Run(s);
                } catch (const StepFailure& f) {
                    throw StepFailure{"round " + std::to_string(round) + ", step " + std::to_string(inner) +
                                      ": " + f.message};
                }
            }
        }
    } else if (kind == "seconds") {
        const double until = engine().time.unscaledTime + arg.as<double>();
        while (engine().time.unscaledTime + 1e-9 < until)
            Frames(1);
    } else if (kind == "until") {
        const double timeout = arg["timeout"] ? arg["timeout"].as<double>() : 10.0;
        const double deadline = engine().time.unscaledTime + timeout;
        std::string found = Check(arg);
        while (!found.empty()) {
            // The deadline is looked at after the condition, so something reached in the very last
            // frame still counts, and a timeout of 0 tests once without running a frame. Time is
            // the engine's unscaled time, which a slowed or paused game scale leaves alone.
            if (engine().time.unscaledTime >= deadline)
                throw StepFailure{"not reached within " + std::to_string(timeout) + " s; found " + found};
            Frames(1);
            try {
                found = Check(arg);
            } catch (const StepFailure& f) {
                found = f.message; // the node may appear later
            }
        }
    } else if (kind == "tap" || kind == "tap-at") {
        // A node path, [x, y], or {at: node or [x, y], frame: N, hold: frames held}.
        const YAML::Node at = arg.IsMap() ? arg["at"] : arg;
        // A scenario's taps and drags are a finger's; `hover:` moves a mouse.
        Input::FeedPointerIsTouch(true);
        if (!at) throw StepFailure{kind + " needs at:"};
        // Counts the frames between press and release. At least one has to run in between, or both
        // would be fed before the same frame.
        const long hold = arg.IsMap() && arg["hold"] ? arg["hold"].as<long>() : 1;
        if (hold < 1) throw StepFailure{"hold is at least 1 frame"};
        if (auto frame = FrameOf(arg)) {
            // For frame 12 and hold 3 the press is fed before frame 12 and the release before
            // frame 15. The position is looked up after the first wait, so a node is hit where it
            // stands in frame 12. The frame of the release is left to the next step, which may
            // have input for it as well.
            ToFrame(*frame);
            const Vector2 p = kind == "tap" && at.IsScalar() ? Centre(at.Scalar()) : Point(at);
            Input::FeedPointerDown(p);
            ToFrame(*frame + hold);
            Input::FeedPointerUp(p);
        } else {
            // Without a frame the tap completes itself: hold frames with the pointer down, then
            // one more so that the game has seen the release before the next step.
            const Vector2 p = kind == "tap" && at.IsScalar() ? Centre(at.Scalar()) : Point(at);
            Input::FeedPointerDown(p);
            Frames(hold);
            Input::FeedPointerUp(p);
            Frames(1);
        }
    } else if (kind == "drag" && arg["path"]) {
        // A recorded drag: the pointer's position in each frame from the press to the release.
        const YAML::Node path = arg["path"];
        if (!path.IsSequence() || path.size() < 2)
            throw StepFailure{"a drag's path needs two points or more"};
        const auto frame = FrameOf(arg);
        if (frame) ToFrame(*frame);
        Input::FeedPointerIsTouch(true);
        Input::FeedPointerDown(Point(path[0]));
        // Point i belongs to i frames after the press and the last one is the release: four points
        // from frame 12 give a press in 12, moves in 13 and 14 and the release in 15. Leaving a
        // point out would shorten the drag in time as well.
        for (std::size_t i = 1; i < path.size(); ++i) {
            if (frame)
                ToFrame(*frame + static_cast<std::int64_t>(i));
            else
                Frames(1);
            if (i + 1 < path.size())
                Input::FeedPointerMove(Point(path[i]));
            else
                Input::FeedPointerUp(Point(path[i]));
        }
        if (!frame) Frames(1);
    } else if (kind == "drag") {
        // Both ends are looked up before the press, so a node that follows the pointer does not
        // shift the target while it is dragged.
        Vector2 from = Point(arg["from"]), to = Point(arg["to"]);
        long frames = arg["frames"] ? arg["frames"].as<long>() : 10;
        if (frames < 1) frames = 1;
        Input::FeedPointerIsTouch(true);
        Input::FeedPointerDown(from);
        Frames(1);
        // The pointer covers equal parts of the way: with 10 frames, the fifth move is at the
        // middle and the tenth exactly at the end. Press and release take a frame each, 12 in all.
        // Raising frames to 1 above keeps the division from being by zero.
        for (long i = 1; i <= frames; ++i) {
            Input::FeedPointerMove(
                Vector2::Lerp(from, to, static_cast<float>(i) / static_cast<float>(frames)));
            Frames(1);
        }
        Input::FeedPointerUp(to);
        Frames(1);
    } else if (kind == "hover") {
        // A mouse moved over a node's centre (or to a point) and left resting there.
        const Vector2 p = arg.IsScalar() ? Centre(arg.Scalar()) : Point(arg);
        // Marks the pointer as a mouse until a tap or a drag marks it as a finger again.
        Input::FeedPointerIsTouch(false);
        Input::FeedPointerMove(p);
        Frames(1);
    } else if (kind == "two-finger-tap") {
        // true (where the pointer is), or {at: [x, y], frame: N}.
        const auto frame = FrameOf(arg);
        if (frame) ToFrame(*frame);
        // A scalar argument is not looked at; the press then lands where the pointer was last.
        Input::FeedSecondaryPress(arg.IsMap() && arg["at"] ? Point(arg["at"]) : Input::PointerPosition());
        if (!frame) Frames(1);
    } else if (kind == "back") {
        const auto frame = FrameOf(arg);
        if (frame) ToFrame(*frame);
        Input::FeedBack();
        if (!frame) Frames(1);
    } else if (kind == "inspect") {
        // The developer inspector (a development run) shows this node.
        Inspector* inspector = app.GetInspector();
        if (!inspector) throw StepFailure{"the inspector is there in a development run (--dev)"};
        // A node path, or {node: path, open: [section titles]}.
        const std::string path = arg.IsMap() ? arg["node"].Scalar() : arg.Scalar();
        if (!inspector->Select(path)) throw StepFailure{"no node at " + path};
        if (arg.IsMap() && arg["open"])
            for (const auto& title : arg["open"])
                inspector->Open(title.Scalar());
    } else if (kind == "checkpoint") {
        Checkpoint(arg);
    } else if (kind == "key" || kind == "key-down" || kind == "key-up") {
        // "Space", "Alt+Return", "Shift+Tab": the window's key names, modifiers before a +.
        // Recorded: {name: "Space", frame: N, repeat: true}, fed just before that frame.
        const auto frame = FrameOf(arg);
        std::string name = arg.IsMap() ? arg["name"].Scalar() : arg.Scalar();
        InputMap::Modifiers mods;
        // Takes modifiers off the front one at a time: Ctrl+Shift+Tab leaves Tab with two flags
        // set. A plus at the very end is not a separator, so Ctrl++ means the plus key with Ctrl.
        for (auto plus = name.find('+'); plus != std::string::npos && plus + 1 < name.size();
             plus = name.find('+')) {
            const std::string mod = name.substr(0, plus);
            if (mod == "Alt")
                mods.alt = true;
            else if (mod == "Ctrl")
                mods.ctrl = true;
            else if (mod == "Shift")
                mods.shift = true;
            else
                throw StepFailure{"unknown modifier " + mod + " (Alt, Ctrl, Shift)"};
            name = name.substr(plus + 1);
        }
        if (frame) {
            if (kind == "key") throw StepFailure{"a key written with its frame is a key-down or a key-up"};
            ToFrame(*frame);
            const bool repeat = arg["repeat"] && arg["repeat"].as<bool>();
            // A recorded key may be one the game ignores, so the result is not checked here, while
            // the handwritten form below fails on it. No frame is run, which lets several keys
            // land in the same frame.
            InputMap::FeedKey(name, kind == "key-down", repeat, mods);
            return;
        }
        if (kind != "key-up" && !InputMap::FeedKey(name, true, false, mods))
            throw StepFailure{"the game does nothing with the key " + name};
        // key holds for one frame, releases and runs another; key-down and key-up feed their half
        // and run one frame. The frame between press and release lets the game see the key as
        // held.
        if (kind == "key") Frames(1);
        if (kind != "key-down") InputMap::FeedKey(name, false, false, mods);
        Frames(1);
    } else if (kind == "button-down" || kind == "button-up") {
        // Recorded controller buttons: {name: "a", frame: N}.
        const auto frame = FrameOf(arg);
        if (!frame) throw StepFailure{kind + " needs name: and frame:"};
        ToFrame(*frame);
        InputMap::FeedControllerButton(arg["name"].Scalar(), kind == "button-down");
    } else if (kind == "wheel" && arg.IsMap()) {
        // This branch takes the recorded form, a map, and has to stand before the plain wheel
        // branch below, which reads the argument as a number.
        const auto frame = FrameOf(arg);
        if (!frame) throw StepFailure{"wheel needs notches: and frame:"};
        ToFrame(*frame);
        InputMap::FeedWheel(arg["notches"].as<float>());
    } else if (kind == "button") {
        const std::string name = arg.Scalar();
        if (!InputMap::FeedControllerButton(name, true))
            throw StepFailure{"the game does nothing with the controller button " + name};
        Frames(1);
        InputMap::FeedControllerButton(name, false);
        Frames(1);
    } else if (kind == "wheel") {
        InputMap::FeedWheel(arg.as<float>());
        Frames(1);
    } else if (kind == "expect") {
        // Tests once, at the present state, and runs no frame. For something that takes time to
        // come about, until polls the same conditions.
        std::string found = Check(arg);
        if (!found.empty()) throw StepFailure{"found " + found};
    } else if (kind == "measure") {
        Measure(arg);
    } else if (kind == "screenshot") {
        if (!app.screenshot)
            throw StepFailure{"screenshots need the renderer, which this build does not have"};
        std::string error;
        // A relative file lands under the working directory (a test's build folder).
        const fs::path file = arg.Scalar();
        std::error_code ec;
        // With an error code the call does not throw a filesystem error, which the loop in
        // RunScenario does not catch. A bare file name has no folder to make.
        if (file.has_parent_path()) fs::create_directories(file.parent_path(), ec);
        if (!app.screenshot(file.string(), error)) throw StepFailure{error};
    } else if (kind == "window-size") {
        // [w, h]: the window resized as a player would drag it (windowed runs only).
        Backend* b = app.GetBackend();
        if (!arg.IsSequence() || arg.size() != 2) throw StepFailure{"window-size needs [width, height]"};
        if (!b || !b->ResizeWindow(arg[0].as<int>(), arg[1].as<int>()))
            throw StepFailure{"no window to resize here (a run with a window, not in fullscreen)"};
        Frames(1);
    } else if (kind == "window") {
        // {size: [w, h], fullscreen: bool, timeout: s}: waits until the window is so (the desktop
        // carries changes out when it gets to them).
        Backend* b = app.GetBackend();
        Backend::WindowState w;
        if (!b || !b->GetWindowState(w)) throw StepFailure{"no window here (a run with a window)"};
        const double timeout = arg["timeout"] ? arg["timeout"].as<double>() : 3.0;
        const double deadline = engine().time.unscaledTime + timeout;
        // Asks for the window's state afresh on each call and compares just the keys the step
        // gives; position: [x, y] is accepted too. An empty string means that all of them match,
        // otherwise it is what was found, for the message.
        auto found = [&]() -> std::string {
            if (!b->GetWindowState(w)) return "gone";
            const std::string now = std::to_string(w.width) + "x" + std::to_string(w.height) + " at " +
                                    std::to_string(w.x) + "," + std::to_string(w.y) +
                                    (w.fullscreen ? ", fullscreen" : ", in a window");
            if (arg["size"] && (w.width != arg["size"][0].as<int>() || w.height != arg["size"][1].as<int>()))
                return now;
            if (arg["position"] &&
                (w.x != arg["position"][0].as<int>() || w.y != arg["position"][1].as<int>()))
                return now;
            if (arg["fullscreen"] && w.fullscreen != arg["fullscreen"].as<bool>()) return now;
            return {};
        };
        for (std::string now = found(); !now.empty(); now = found()) {
            // Frames go on running while waiting, so the game keeps handling the window's events;
            // the limit is in engine time, 3 s unless given.
            if (engine().time.unscaledTime >= deadline)
                throw StepFailure{"the window is " + now + " after " + std::to_string(timeout) + " s"};
            Frames(1);
        }
    } else if (kind == "window-shot") {
        // The window's own pixels (the bars beside the picture too), as a PNG.
        Backend* b = app.GetBackend();
        const fs::path file = arg.Scalar();
        std::error_code ec;
        if (file.has_parent_path()) fs::create_directories(file.parent_path(), ec);
        std::string error;
        if (!b || !b->SaveWindowPicture(file.string(), error)) throw StepFailure{error};
    } else {
        throw StepFailure{
            "unknown step \"" + kind +
            "\" (frames, repeat, seconds, until, tap, tap-at, drag, two-finger-tap, back, key, key-down, "
            "key-up, button, button-down, button-up, wheel, hover, expect, checkpoint, inspect, measure, "
            "screenshot, window-size, window, window-shot)"};
    }
}

// Gives the text shown for a step in the report, on one line whatever the layout in the file.
std::string Describe(const YAML::Node& step) {
    // A recorded checkpoint or path is long; its frame says which it is.
    if (step.IsMap() && step.size() == 1) {
        const std::string kind = step.begin()->first.Scalar();
        const YAML::Node arg = step.begin()->second;
        if (arg.IsMap() && arg["frame"] && (kind == "checkpoint" || (kind == "drag" && arg["path"])))
            return kind + ": frame " + arg["frame"].Scalar() +
                   (arg["path"] ? ", " + std::to_string(arg["path"].size()) + " points" : "");
    }
    YAML::Emitter e;
    e << YAML::Flow << step;
    std::string s = e.c_str();
    // Flow style puts the step in braces, and they are taken off: {frames: 3} is shown as frames:
    // 3.
    if (s.size() > 2 && s.front() == '{' && s.back() == '}') s = s.substr(1, s.size() - 2);
    return s;
}

// Removes the temporary data directory on every way out of RunScenario. The path is set just for a
// directory made there, so one named by the scenario or the command line is kept. It is declared
// before the App and so destroyed after it, when the game no longer uses the files.
struct TempData {
    fs::path path;
    ~TempData() {
        std::error_code ec;
        if (!path.empty()) fs::remove_all(path, ec);
    }
};

} // namespace

// Reads the file ahead of the run, for the command-line options a recording was made with. A file
// that cannot be read gives what was collected so far, usually an empty list.
std::vector<std::string> ScenarioArguments(const std::string& file) {
    std::vector<std::string> arguments;
    try {
        const YAML::Node doc = YAML::LoadFile(file);
        if (doc.IsMap() && doc["arguments"] && doc["arguments"].IsSequence())
            for (const auto& a : doc["arguments"])
                arguments.push_back(a.Scalar());
    } catch (const YAML::Exception&) {
        // RunScenario says what is wrong with the file.
    }
    return arguments;
}

int RunScenario(const std::string& file, AppOptions options, const std::function<void(App&)>& prepare,
                std::ostream& out) {
    // The result is 2 when the scenario or its setup is at fault, 1 when the game does not start
    // or a step fails, and 0 when all steps pass.
    YAML::Node doc;
    try {
        doc = YAML::LoadFile(file);
    } catch (const YAML::Exception& e) {
        out << file << ": cannot read the scenario: " << e.what() << "\n";
        return 2;
    }
    if (!doc.IsMap() || !doc["steps"] || !doc["steps"].IsSequence()) {
        out << file << ": a scenario needs a list of steps\n";
        return 2;
    }
    TempData temp;
    try {
        if (doc["screen"]) options.screen = doc["screen"].Scalar();
        if (doc["seed"]) options.seed = doc["seed"].as<std::int32_t>();
        // A data directory named on the command line is used instead of a fresh one (a test
        // that looks at what the scenario saved).
        if (doc["data-dir"] && !(doc["data-dir"].Scalar() == "fresh" && !options.dataDir.empty())) {
            std::string dir = doc["data-dir"].Scalar();
            if (dir == "fresh") {
                char tmpl[] = "/tmp/kamishibai-scenario-XXXXXX";
                // mkdtemp writes the chosen name over the X's, so the template has to be a
                // writable array and not a pointer to a literal.
                if (!::mkdtemp(tmpl)) {
                    out << file << ": cannot make a temporary data directory\n";
                    return 2;
                }
                temp.path = tmpl;
                dir = tmpl;
            }
            options.dataDir = dir;
        }
    } catch (const YAML::Exception& e) {
        out << file << ": " << e.what() << "\n";
        return 2;
    }

    // A pinned wall clock (milliseconds since 1970, UTC): the game re-seeds its random draws from
    // the clock, so a scenario that needs one particular draw pins it.
    struct ClockPin {
        // The destructor gives the clock back however RunScenario is left, so that later code in
        // the same process reads the real time. Declared before the App, it lets go after the App
        // is destroyed.
        bool pinned = false;
        ~ClockPin() {
            if (pinned) Clock::Pin(std::nullopt);
        }
    } clockPin;
    // Without one the wall clock is pinned all the same, to a fixed instant: random draws seeded
    // from it (pop-up figures, end-scene groups) must not depend on when the scenario runs.
    std::int64_t pinnedAt = defaultScenarioClock;
    if (doc["clock"]) {
        try {
            pinnedAt = doc["clock"].as<std::int64_t>();
        } catch (const YAML::Exception& e) {
            out << file << ": clock: " << e.what() << "\n";
            return 2;
        }
    }
    // Done before the App is built, so that nothing in its construction or start can read the real
    // time and draw other random numbers.
    Clock::Pin(Clock::TimePoint{std::chrono::milliseconds{pinnedAt}});
    clockPin.pinned = true;
    App app(options);
    // Files put into the data directory before the game starts (a save file to begin from): plain
    // names in the data directory, sources relative to the scenario.
    if (doc["files"]) {
        if (options.dataDir.empty()) {
            out << file << ": files: the scenario needs a data-dir\n";
            return 2;
        }
        for (const auto& kv : doc["files"]) {
            const std::string name = kv.first.Scalar();
            // A name with a slash, or one of the dot names, could put the copy outside the data
            // directory.
            if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) {
                out << file << ": files: \"" << name << "\" is not a plain file name\n";
                return 2;
            }
            std::error_code ec;
            // Resolving against the scenario's folder lets a recording and its .start folder be
            // moved together and played from any working directory.
            const fs::path from = fs::path(file).parent_path() / kv.second.Scalar();
            fs::copy_file(from, fs::path(options.dataDir) / name, fs::copy_options::overwrite_existing, ec);
            if (ec) {
                out << file << ": files: cannot copy " << from.string() << ": " << ec.message() << "\n";
                return 2;
            }
        }
    }
    // The preferences are read again after the files came (a recorded session brings its own).
    Preferences::Reload();
    if (doc["prefs"]) {
        // Set after the reload, so these values win over the ones in a copied preferences file,
        // and saved before the game starts.
        for (const auto& kv : doc["prefs"])
            Preferences::SetInt(kv.first.Scalar(), kv.second.as<int>());
        Preferences::Save();
    }
    // The caller's chance to set hooks on the App, before Start runs any of the game.
    if (prepare) prepare(app);
    if (!app.Start()) {
        out << file << ": the game did not start\n";
        return 1;
    }
    Runner runner(app);
    if (doc["units"]) {
        const std::string units = doc["units"].Scalar();
        if (units != "reference" && units != "pixels") {
            out << file << ": units is reference or pixels, not " << units << "\n";
            return 2;
        }
        runner.reference = units == "reference";
    }
    int index = 0;
    for (const auto& step : doc["steps"]) {
        // Counts the steps of the top level from 1; those inside a repeat have their own count in
        // its message.
        ++index;
        const std::string what = Describe(step);
        try {
            runner.Run(step);
        } catch (const StepFailure& f) {
            out << "FAIL step " << index << " (line " << LineOf(step) << "): " << what << ": " << f.message
                << "\n";
            return 1;
        } catch (const YAML::Exception& e) {
            out << "FAIL step " << index << " (line " << LineOf(step) << "): " << what
                << ": bad step: " << e.msg << "\n";
            return 1;
        }
        // Printed before the step's own ok line and cleared, so that no line appears again under
        // the next step.
        out << runner.measurements;
        runner.measurements.clear();
        out << "ok   step " << index << " (line " << LineOf(step) << "): " << what << "\n";
    }
    DiskWriter::Flush(); // the files are written by the scenario's end
    out << "scenario passed: " << index << " steps\n";
    return 0;
}

} // namespace kami
