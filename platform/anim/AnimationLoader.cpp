/*
 * Turns YAML text into animation clips and animator controllers and checks the settings on the
 * way. The file functions read the text, choose a source name for messages and pass both to
 * ParseController or ParseClip, which use a new Parser per document. The Parser builds what it can
 * and gathers problems in one error text; if that is not empty at the end, the result is dropped
 * and null returned. In a controller, parameters and clips are read before the states that name
 * them, and transition targets are resolved once the states are known. Loaders for both kinds are
 * registered with Assets.
 */
#include "platform/anim/AnimationLoader.h"

#include "platform/content/Assets.h"
#include "platform/content/YamlValue.h"
#include "platform/engine/Component.h"

#include <yaml-cpp/yaml.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

namespace kami {
namespace fs = std::filesystem;
namespace {

int LineOf(const YAML::Node& n) {
    return YamlLine(n);
}

// Where key values that are assets come from, and where their errors go.
class KeyContext final : public LoadContext {
public:
    explicit KeyContext(std::string& message) : message(message) {}
    void Error(int, std::string m) override {
        // The first message wins: it is closest to the cause, and ParseKeyValue reports one error
        // per key.
        if (message.empty()) message = std::move(m);
    }
    // A sample holds floats and an asset, so a reference to be resolved later has no place in it
    // and makes the key invalid.
    void DeferReference(void*, const TypeDesc*, std::string, int) override {
        Error(0, "a key value cannot be a reference");
    }
    std::shared_ptr<void> LoadAsset(std::string_view kind, const std::string& path, int) override {
        std::string error;
        auto asset = Assets::Load(kind, path, error);
        if (!asset) Error(0, error);
        return asset;
    }
    // Belongs to the caller, which reads it after the conversion, so it must outlive this context.
    std::string& message;
};

// Holds the state of one parse. A rejected list entry is skipped and the next one still read, so
// one run reports many problems at once. The objects returned may therefore be incomplete, and
// count only while `errors` is empty.
class Parser {
public:
    explicit Parser(std::string source) : source(std::move(source)) {}

    std::string source;
    // Empty means the document was accepted; otherwise one line or more per problem, in the order
    // they were found.
    std::string errors;

    void Error(int line, const std::string& message) {
        if (!errors.empty()) errors += '\n';
        errors += source + (line > 0 ? ":" + std::to_string(line) : std::string()) + ": " + message;
    }
    void Error(const YAML::Node& at, const std::string& message) { Error(LineOf(at), message); }

    bool Parse(std::string_view text, YAML::Node& out) {
        try {
            out = YAML::Load(std::string(text));
            return true;
        } catch (const YAML::ParserException& e) {
            // yaml-cpp counts lines from 0, the messages from 1.
            Error(e.mark.line + 1, "not valid YAML: " + e.msg);
        }
        return false;
    }

    // Reads an optional setting. False means either that the key is absent, which is no error, or
    // that its value is bad, which has been reported. In both cases `out` is untouched, so callers
    // put the default there first. The map is const because a lookup in a const yaml-cpp node does
    // not add the key.
    template <class T> bool Scalar(const YAML::Node& map, const char* key, T& out) {
        const YAML::Node n = map[key];
        if (!n) return false;
        if (!n.IsScalar()) {
            Error(n, std::string(key) + " must be a single value");
            return false;
        }
        try {
            out = n.as<T>();
            return true;
        } catch (const YAML::Exception&) {
            Error(n, std::string("bad value for ") + key + ": \"" + n.Scalar() + "\"");
        }
        return false;
    }

    // Reports the keys that are not in `allowed`. Since Scalar treats an absent key as "use the
    // default", a misspelt "lenght" would otherwise go unnoticed. The node must be a map, which
    // the callers check before.
    void CheckKeys(const YAML::Node& map, std::initializer_list<const char*> allowed, const char* what) {
        for (const auto& kv : map) {
            const std::string& k = kv.first.Scalar();
            if (std::none_of(allowed.begin(), allowed.end(), [&](const char* a) { return k == a; }))
                Error(kv.first, std::string(what) + " has no setting \"" + k + "\"");
        }
    }

    // ---- clips

    bool ParseProperty(const YAML::Node& at, const std::string& text, AnimatedProperty& p) {
        // Splits the text at the dots: "Image.color.a" gives "Image", "color" and "a". An empty
        // text gives no parts, and a doubled or leading dot gives an empty one; both are refused.
        std::vector<std::string> parts;
        std::stringstream ss(text);
        for (std::string part; std::getline(ss, part, '.');)
            parts.push_back(part);
        if (parts.empty() || std::any_of(parts.begin(), parts.end(), [](auto& s) { return s.empty(); })) {
            Error(at, "bad property \"" + text + "\"");
            return false;
        }
        // Index of a component letter: x, y, z are 0 to 2 and r, g, b, a are 0 to 3. Other letters
        // and longer texts give -1.
        auto channelOf = [&](const std::string& c, bool colour) {
            static const std::string xyz = "xyz", rgba = "rgba";
            const std::string& set = colour ? rgba : xyz;
            return c.size() == 1 && set.find(c[0]) != std::string::npos ? static_cast<int>(set.find(c[0]))
                                                                        : -1;
        };
        struct RectName {
            const char* name;
            AnimatedTarget target;
            AnimatedType type;
        };
        // The node's own properties. They are matched before component types, so these names
        // cannot be used to reach a type of the same name.
        static const RectName rectNames[] = {
            {"anchoredPosition", AnimatedTarget::AnchoredPosition, AnimatedType::Vector2},
            {"sizeDelta", AnimatedTarget::SizeDelta, AnimatedType::Vector2},
            {"localScale", AnimatedTarget::LocalScale, AnimatedType::Vector3},
            {"localEulerAngles", AnimatedTarget::LocalEulerAngles, AnimatedType::Vector3},
        };
        for (auto& r : rectNames) {
            if (parts[0] != r.name) continue;
            p.target = r.target;
            p.type = r.type;
            if (parts.size() == 2) {
                p.channel = channelOf(parts[1], false);
                // The letters are shared by both vector sizes, so z has to be refused for the
                // two-part ones: "sizeDelta.z" gives channel 2, which is more than 1.
                // "anchoredPosition.y" gives channel 1 and passes.
                if (p.channel < 0 || (p.type == AnimatedType::Vector2 && p.channel > 1)) {
                    Error(at, "\"" + parts[0] + "\" has no component \"" + parts[1] + "\"");
                    return false;
                }
            } else if (parts.size() > 2) {
                Error(at, "bad property \"" + text + "\"");
                return false;
            }
            return true;
        }
        // Matches the bare word alone. "active.x" goes on to the type lookup below and is treated
        // as a field of a type called "active".
        if (parts[0] == "active" && parts.size() == 1) {
            p.target = AnimatedTarget::NodeActive;
            p.type = AnimatedType::Bool;
            return true;
        }
        // What is left must be Type.field, or Type.field.component for one part of a vector or
        // colour.
        if (parts.size() < 2 || parts.size() > 3) {
            Error(at, "unknown property \"" + text +
                          "\" (expected anchoredPosition, sizeDelta, localScale, localEulerAngles, active, "
                          "Type.enabled or Type.field)");
            return false;
        }
        const TypeInfo* type = TypeRegistry::Find(parts[0]);
        if (!type || !type->isComponent) {
            Error(at, "unknown component type \"" + parts[0] + "\" in property \"" + text + "\"");
            return false;
        }
        p.typeName = parts[0];
        const FieldInfo* field = type->FindField(parts[1]);
        // A registered field called "enabled" comes first; the component's own switch is meant
        // only when the type has no such field.
        if (!field && parts[1] == "enabled" && parts.size() == 2) {
            p.target = AnimatedTarget::ComponentEnabled;
            p.type = AnimatedType::Bool;
            return true;
        }
        if (!field) {
            Error(at, parts[0] + " has no field \"" + parts[1] + "\"");
            return false;
        }
        p.target = AnimatedTarget::Field;
        p.fieldName = parts[1];
        const TypeDesc* d = field->type;
        switch (d->kind) {
        case TypeDesc::Kind::Bool:
            p.type = AnimatedType::Bool;
            break;
        case TypeDesc::Kind::Int:
            // Descriptors are compared by address. An integer field whose type is not int is
            // animated as Int64.
            p.type = d == DescOf<int>() ? AnimatedType::Int : AnimatedType::Int64;
            break;
        case TypeDesc::Kind::Enum:
            // An enumeration is animated as its number. ParseKeyValue accepts the member's name as
            // well.
            p.type = AnimatedType::Int;
            break;
        case TypeDesc::Kind::Float:
            p.type = d == DescOf<double>() ? AnimatedType::Double : AnimatedType::Float;
            break;
        case TypeDesc::Kind::Vector2:
            p.type = AnimatedType::Vector2;
            break;
        case TypeDesc::Kind::Vector3:
            p.type = AnimatedType::Vector3;
            break;
        case TypeDesc::Kind::Color:
            p.type = AnimatedType::Color;
            break;
        case TypeDesc::Kind::Asset:
            p.type = AnimatedType::Asset;
            p.assetKind = d->assetKind;
            break;
        default:
            Error(at, "the field " + parts[0] + "." + parts[1] +
                          " cannot be animated (only numbers, bools, vectors, "
                          "colours and assets)");
            return false;
        }
        // Without a third part the channel stays -1 and a key carries the whole value. With
        // "Image.color.a" the channel becomes 3 and a key carries one number. A third part on a
        // number, bool or asset leaves -1 and is an error.
        if (parts.size() == 3) {
            const bool colour = p.type == AnimatedType::Color;
            p.channel = (p.type == AnimatedType::Vector2 || p.type == AnimatedType::Vector3 || colour)
                            ? channelOf(parts[2], colour)
                            : -1;
            if (p.channel < 0 || (p.type == AnimatedType::Vector2 && p.channel > 1)) {
                Error(at, parts[0] + "." + parts[1] + " has no component \"" + parts[2] + "\"");
                return false;
            }
        }
        return true;
    }

    bool ParseInterpolation(const YAML::Node& n, KeyInterpolation& out) {
        // A list or map becomes an empty text here, which matches none of the names and is
        // reported below.
        const std::string s = n.IsScalar() ? n.Scalar() : std::string();
        if (s == "constant")
            out = KeyInterpolation::Constant;
        else if (s == "linear")
            out = KeyInterpolation::Linear;
        else if (s == "smooth")
            out = KeyInterpolation::Smooth;
        else {
            Error(n, "interpolation must be constant, linear or smooth, not \"" + s + "\"");
            return false;
        }
        return true;
    }

    // Converts the YAML value of a key to the property's type and stores it in the sample's floats
    // or asset. Conversion problems reach `message` through the context, and the error reported
    // for the key carries the property's description.
    bool ParseKeyValue(const YAML::Node& n, const AnimatedProperty& p, AnimationSample& out) {
        Value v = YamlToValue(n);
        std::string message;
        KeyContext ctx(message);
        bool ok = false;
        // A key of one component is a plain number and goes to v[0] whatever the channel is; the
        // track's `channel` says which component it is for.
        if (p.channel >= 0) {
            float f = 0;
            ok = FromValue(*DescOf<float>(), &f, v, ctx);
            out.v[0] = f;
        } else {
            switch (p.type) {
            case AnimatedType::Float:
            case AnimatedType::Double: {
                float f = 0;
                ok = FromValue(*DescOf<float>(), &f, v, ctx);
                out.v[0] = f;
                break;
            }
            case AnimatedType::Int:
            case AnimatedType::Int64: {
                std::int64_t i = 0;
                // ParseProperty has already found this type and field, so the lookups are used
                // without a check. The field's own descriptor turns the name into a number; a
                // value that is not a string takes the other branch.
                if (v.kind == Value::Kind::String && p.target == AnimatedTarget::Field) {
                    // An enumeration member by name.
                    const FieldInfo* f = TypeRegistry::Find(p.typeName)->FindField(p.fieldName);
                    int e = 0;
                    ok = FromValue(*f->type, &e, v, ctx);
                    i = e;
                } else {
                    ok = FromValue(*DescOf<std::int64_t>(), &i, v, ctx);
                }
                out.v[0] = static_cast<float>(i);
                break;
            }
            case AnimatedType::Bool: {
                bool b = false;
                ok = FromValue(*DescOf<bool>(), &b, v, ctx);
                // Bools are stored as 1 or 0, because a sample has no other place for them than
                // its floats.
                out.v[0] = b ? 1.0f : 0.0f;
                break;
            }
            case AnimatedType::Vector2: {
                Vector2 x;
                ok = FromValue(*DescOf<Vector2>(), &x, v, ctx);
                // A vector or colour fills the floats from the front and the rest is 0: [10, 20]
                // becomes {10, 20, 0, 0}.
                out.v = {x.x, x.y, 0, 0};
                break;
            }
            case AnimatedType::Vector3: {
                Vector3 x;
                ok = FromValue(*DescOf<Vector3>(), &x, v, ctx);
                out.v = {x.x, x.y, x.z, 0};
                break;
            }
            case AnimatedType::Color: {
                Color c;
                ok = FromValue(*DescOf<Color>(), &c, v, ctx);
                out.v = {c.r, c.g, c.b, c.a};
                break;
            }
            case AnimatedType::Asset: {
                if (v.kind != Value::Kind::String) {
                    // Leaves `ok` false, so the check after the switch reports this text.
                    message = "expected the path of a " + p.assetKind + ", got " + v.ToString();
                    break;
                }
                std::string error;
                out.asset = Assets::Load(p.assetKind, v.text, error);
                if (!out.asset) message = error;
                ok = out.asset != nullptr;
                break;
            }
            }
        }
        // A message counts as a failure even when the conversion returned true, since the context
        // may have reported an error in a part of the value.
        if (!ok || !message.empty()) {
            Error(n, p.Describe() + ": " + (message.empty() ? "bad key value" : message));
            return false;
        }
        return true;
    }

    // Adds one track to the clip. A bad path of control (no map, property, interpolation or key
    // list) drops the track at once; a bad key is skipped alone, so the remaining keys are still
    // checked.
    void ParseTrack(const YAML::Node& y, AnimationClip& clip) {
        if (!y.IsMap()) {
            Error(y, "a track is a map with path, property and keys");
            return;
        }
        CheckKeys(y, {"path", "property", "interpolation", "keys"}, "a track");
        AnimationTrack track;
        std::string path, property;
        Scalar(y, "path", path);
        // A single dot is another way to write the animator's own node, which is stored as an
        // empty path.
        if (path == ".") path.clear();
        track.property.path = path;
        if (!Scalar(y, "property", property)) {
            Error(y, "a track needs a property");
            return;
        }
        if (!ParseProperty(y["property"], property, track.property)) return;
        // Applies to the keys of this track that name no interpolation of their own. Linear is
        // used when the track names none either.
        KeyInterpolation defaultInterp = KeyInterpolation::Linear;
        if (y["interpolation"] && !ParseInterpolation(y["interpolation"], defaultInterp)) return;
        const YAML::Node keys = y["keys"];
        if (!keys || !keys.IsSequence() || keys.size() == 0) {
            Error(y, track.property.Describe() + ": a track needs a list of keys");
            return;
        }
        for (const auto& k : keys) {
            AnimationKey key;
            key.interpolation = defaultInterp;
            // yaml-cpp nodes are handles: rebind them with reset(), never assign (that writes).
            YAML::Node timeNode, valueNode, interpNode;
            // A default-constructed yaml-cpp node already counts as defined, so testing interpNode
            // would not show whether the key had an interpolation.
            bool hasInterp = false;
            // The short form. [0.5, [10, 20], smooth] on anchoredPosition is a key at 0.5 s with
            // the value (10, 20), moving smoothly toward the next key; without the third entry the
            // track's default holds.
            if (k.IsSequence() && (k.size() == 2 || k.size() == 3)) {
                timeNode.reset(k[0]);
                valueNode.reset(k[1]);
                if (k.size() == 3) {
                    interpNode.reset(k[2]);
                    hasInterp = true;
                }
            } else if (k.IsMap() && k["time"] && k["value"]) {
                CheckKeys(k, {"time", "value", "interpolation"}, "a key");
                timeNode.reset(k["time"]);
                valueNode.reset(k["value"]);
                if (k["interpolation"]) {
                    interpNode.reset(k["interpolation"]);
                    hasInterp = true;
                }
            } else {
                Error(k, "a key is [time, value] or {time: ..., value: ...}");
                continue;
            }
            try {
                key.time = timeNode.as<float>();
            } catch (const YAML::Exception&) {
                Error(timeNode, "a key time must be a number");
                continue;
            }
            // YAML can spell infinity and not-a-number as valid floats, so the range check alone
            // is not enough: infinity would pass it.
            if (!std::isfinite(key.time) || key.time < 0) {
                Error(timeNode, "a key time must be 0 or more");
                continue;
            }
            if (hasInterp && !ParseInterpolation(interpNode, key.interpolation)) continue;
            if (!ParseKeyValue(valueNode, track.property, key.value)) continue;
            // Keeps the keys sorted, as AnimationTrack demands. The comparison is with the last
            // accepted key, and equal times pass: 0, 1, 1 is accepted, while in 0, 2, 1, 1.5 both
            // of the last two are refused.
            if (!track.keys.empty() && key.time < track.keys.back().time) {
                Error(timeNode, "keys must be in time order");
                continue;
            }
            track.keys.push_back(std::move(key));
        }
        // A track whose keys were all refused is left out. This keeps the rule of at least one key
        // per track, on which ParseClipNode relies when it calls keys.back().
        if (!track.keys.empty()) clip.tracks.push_back(std::move(track));
    }

    // Adds one event to the clip, or nothing if a part of it is bad. The order in the file does
    // not matter, as ParseClipNode sorts the events afterwards.
    void ParseEvent(const YAML::Node& y, AnimationClip& clip) {
        if (!y.IsMap()) {
            Error(y, "an event is a map with time and method");
            return;
        }
        CheckKeys(y, {"time", "method", "type", "argument"}, "an event");
        AnimationEvent e;
        if (!Scalar(y, "time", e.time) || !Scalar(y, "method", e.method) || e.method.empty()) {
            Error(y, "an event needs a time and a method");
            return;
        }
        if (!std::isfinite(e.time) || e.time < 0) {
            Error(y["time"], "an event time must be 0 or more");
            return;
        }
        // The type is optional: when absent, typeName stays empty and the event is for components
        // of any type. A given name must be registered.
        if (Scalar(y, "type", e.typeName) && !TypeRegistry::Find(e.typeName)) {
            Error(y["type"], "unknown component type \"" + e.typeName + "\"");
            return;
        }
        // When absent, the argument keeps its default value, which stands for none.
        if (y["argument"]) e.argument = YamlToValue(y["argument"]);
        clip.events.push_back(std::move(e));
    }

    // Builds a clip from a map, for a clip file as well as for an entry under a controller's
    // `clips`. `name` is the fallback for a clip that sets no name itself. Null comes back only
    // when the node is not a map; after other errors the clip is still returned and the entry
    // point drops it.
    std::shared_ptr<AnimationClip> ParseClipNode(const YAML::Node& y, const std::string& name) {
        if (!y.IsMap()) {
            Error(y, "a clip is a map with tracks and events");
            return nullptr;
        }
        CheckKeys(y, {"name", "length", "loop", "tracks", "events"}, "a clip");
        auto clip = std::make_shared<AnimationClip>();
        clip->name = name;
        Scalar(y, "name", clip->name);
        Scalar(y, "loop", clip->loop);
        if (const YAML::Node tracks = y["tracks"]) {
            if (!tracks.IsSequence())
                Error(tracks, "tracks must be a list");
            else
                for (const auto& t : tracks)
                    ParseTrack(t, *clip);
        }
        if (const YAML::Node events = y["events"]) {
            if (!events.IsSequence())
                Error(events, "events must be a list");
            else
                for (const auto& e : events)
                    ParseEvent(e, *clip);
        }
        // The sort is stable so that events at the same time keep their order in the file.
        std::stable_sort(clip->events.begin(), clip->events.end(),
                         [](const AnimationEvent& a, const AnimationEvent& b) { return a.time < b.time; });
        // The latest moment used by a key or an event. Since a track's keys are sorted, its last
        // key is enough. Keys up to 1.5 s and an event at 2 s give 2.
        float last = 0;
        for (auto& t : clip->tracks)
            last = std::max(last, t.keys.back().time);
        for (auto& e : clip->events)
            last = std::max(last, e.time);
        float length = 0;
        if (Scalar(y, "length", length)) {
            // Written as a negation so that not-a-number is refused too. The value 1 merely lets
            // the parse go on; the reported error already rejects the document.
            if (!(length > 0) || !std::isfinite(length)) {
                Error(y["length"], "a clip length must be more than 0");
                length = 1;
            } else if (length < last) {
                // A length beyond the last key is allowed and holds the final values until the
                // end; a shorter one would cut off keys or events.
                Error(y["length"], "the clip is " + std::to_string(length) +
                                       " s long but has keys or events up to " + std::to_string(last) + " s");
            }
            clip->length = length;
        } else {
            // A pose (keys at 0 only) lasts one frame at 60 fps.
            clip->length = last > 0 ? last : 1.0f / 60.0f;
        }
        return clip;
    }

    // ---- controllers

    bool ParseCondition(const YAML::Node& y, const AnimatorController& c, AnimatorCondition& out) {
        // Accepts a bare parameter name or a map with one comparison, and checks it against the
        // parameter's declared type. The condition refers to the parameter by index, so the
        // controller's parameters must be complete before this runs.
        std::string name;
        YAML::Node op;
        bool hasOp = false;
        std::string opName;
        if (y.IsScalar()) {
            name = y.Scalar();
        } else if (y.IsMap()) {
            CheckKeys(y, {"param", "equals", "notEquals", "greater", "less"}, "a condition");
            if (!Scalar(y, "param", name)) {
                Error(y, "a condition needs a param");
                return false;
            }
            // Goes through the possible comparisons and remembers the one found. A second one is
            // an error, since a condition stores a single mode and threshold.
            for (const char* k : {"equals", "notEquals", "greater", "less"})
                if (y[k]) {
                    if (hasOp) {
                        Error(y, "a condition has one comparison");
                        return false;
                    }
                    op.reset(y[k]);
                    hasOp = true;
                    opName = k;
                }
        } else {
            Error(y,
                  "a condition is a parameter name or {param: NAME, equals|notEquals|greater|less: VALUE}");
            return false;
        }
        out.parameter = c.FindParameter(name);
        if (out.parameter < 0) {
            Error(y, "no parameter named \"" + name + "\"");
            return false;
        }
        const AnimatorParameter& p = c.parameters[out.parameter];
        switch (p.type) {
        case AnimatorParameterType::Trigger:
            if (hasOp) {
                Error(y, "the trigger \"" + name + "\" is a condition by itself (no comparison)");
                return false;
            }
            out.mode = ConditionMode::If;
            return true;
        case AnimatorParameterType::Bool: {
            // A bare name means "is true". The value and the comparison fold into one flag:
            // {param: Open, notEquals: true} turns true into false and becomes IfNot.
            bool value = true;
            if (hasOp) {
                if (opName != "equals" && opName != "notEquals") {
                    Error(op, "the bool \"" + name + "\" is compared with equals or notEquals");
                    return false;
                }
                try {
                    value = op.as<bool>();
                } catch (const YAML::Exception&) {
                    Error(op, "expected true or false");
                    return false;
                }
                if (opName == "notEquals") value = !value;
            }
            out.mode = value ? ConditionMode::If : ConditionMode::IfNot;
            return true;
        }
        case AnimatorParameterType::Int: {
            if (!hasOp) {
                Error(y, "the int \"" + name + "\" needs a comparison (equals, notEquals, greater or less)");
                return false;
            }
            int value = 0;
            try {
                value = op.as<int>();
            } catch (const YAML::Exception&) {
                Error(op, "expected a whole number");
                return false;
            }
            // Conditions have one threshold, a float, for ints and floats alike.
            out.threshold = static_cast<float>(value);
            out.mode = opName == "equals"      ? ConditionMode::Equals
                       : opName == "notEquals" ? ConditionMode::NotEqual
                       : opName == "greater"   ? ConditionMode::Greater
                                               : ConditionMode::Less;
            return true;
        }
        case AnimatorParameterType::Float: {
            // Equality is not offered for floats, where a computed value seldom matches exactly.
            if (!hasOp || (opName != "greater" && opName != "less")) {
                Error(y, "the float \"" + name + "\" is compared with greater or less");
                return false;
            }
            try {
                out.threshold = op.as<float>();
            } catch (const YAML::Exception&) {
                Error(op, "expected a number");
                return false;
            }
            out.mode = opName == "greater" ? ConditionMode::Greater : ConditionMode::Less;
            return true;
        }
        }
        return false;
    }

    // A transition's target by name, with the node to blame if no state has that name.
    struct PendingTarget {
        std::string name;
        YAML::Node at;
    };

    // Reads the transitions of one state, or the any-state ones, into `out`. A target may be a
    // state further down the file, so its name goes to `targets` under the owner's key, and
    // ParseControllerNode fills in `to` later. Conditions look up parameters of `c`, so those must
    // be read first.
    void ParseTransitions(const YAML::Node& list, AnimatorController& c, std::vector<AnimatorTransition>& out,
                          std::vector<std::pair<std::size_t, PendingTarget>>& targets, bool anyState,
                          std::size_t ownerKey) {
        if (!list.IsSequence()) {
            Error(list, "transitions must be a list");
            return;
        }
        for (const auto& y : list) {
            if (!y.IsMap()) {
                Error(y, "a transition is a map with at least \"to\"");
                continue;
            }
            CheckKeys(y,
                      {"to", "conditions", "exitTime", "duration", "fixedDuration", "offset",
                       "canTransitionToSelf"},
                      "a transition");
            AnimatorTransition t;
            std::string to;
            if (!Scalar(y, "to", to)) {
                Error(y, "a transition needs a target state (to)");
                continue;
            }
            if (Scalar(y, "exitTime", t.exitTime)) {
                t.hasExitTime = true;
                // Negated so that not-a-number is refused as well. Values above 1 are allowed.
                if (!(t.exitTime >= 0)) Error(y["exitTime"], "exitTime must be 0 or more");
            }
            Scalar(y, "duration", t.duration);
            if (!(t.duration >= 0)) Error(y["duration"], "duration must be 0 or more");
            Scalar(y, "fixedDuration", t.fixedDuration);
            Scalar(y, "offset", t.offset);
            if (y["canTransitionToSelf"]) {
                if (!anyState)
                    Error(y["canTransitionToSelf"], "canTransitionToSelf applies to any-state transitions");
                Scalar(y, "canTransitionToSelf", t.canTransitionToSelf);
            }
            if (const YAML::Node conds = y["conditions"]) {
                if (!conds.IsSequence())
                    Error(conds, "conditions must be a list");
                else
                    for (const auto& cy : conds) {
                        AnimatorCondition cond;
                        if (ParseCondition(cy, c, cond)) t.conditions.push_back(cond);
                    }
            }
            // Needs a condition that was accepted: if the one condition given was refused, this
            // message follows the one about the condition.
            if (!t.hasExitTime && t.conditions.empty())
                Error(y,
                      "a transition without exitTime needs conditions (it would fire at once, every frame)");
            // Both lists grow together, and the skipped entries above add to neither. So an
            // owner's n-th entry in `targets` belongs to its n-th transition, which the resolving
            // loop depends on.
            out.push_back(std::move(t));
            targets.push_back({ownerKey, PendingTarget{to, y["to"]}});
        }
    }

    // Builds the controller in the order its parts depend on each other: parameters for conditions
    // and speeds, clips for states, states for transition targets and the default state. Null
    // comes back when the root is not a map or there is no list of states.
    std::shared_ptr<AnimatorController> ParseControllerNode(const YAML::Node& root) {
        if (!root.IsMap()) {
            Error(root, "a controller is a map with parameters, states and clips");
            return nullptr;
        }
        CheckKeys(root, {"parameters", "defaultState", "states", "anyState", "clips"}, "a controller");
        auto c = std::make_shared<AnimatorController>();

        if (const YAML::Node params = root["parameters"]) {
            if (!params.IsSequence())
                Error(params, "parameters must be a list");
            else
                for (const auto& y : params) {
                    if (!y.IsMap()) {
                        Error(y, "a parameter is {name: NAME, type: trigger|bool|int|float, default: VALUE}");
                        continue;
                    }
                    CheckKeys(y, {"name", "type", "default"}, "a parameter");
                    AnimatorParameter p;
                    std::string type;
                    if (!Scalar(y, "name", p.name) || p.name.empty() || !Scalar(y, "type", type)) {
                        Error(y, "a parameter needs a name and a type");
                        continue;
                    }
                    // Conditions find parameters by name, so a name must stand for one parameter.
                    if (c->FindParameter(p.name) >= 0) {
                        Error(y, "parameter \"" + p.name + "\" is declared twice");
                        continue;
                    }
                    if (type == "trigger")
                        p.type = AnimatorParameterType::Trigger;
                    else if (type == "bool")
                        p.type = AnimatorParameterType::Bool;
                    else if (type == "int")
                        p.type = AnimatorParameterType::Int;
                    else if (type == "float")
                        p.type = AnimatorParameterType::Float;
                    else {
                        Error(y["type"],
                              "a parameter type is trigger, bool, int or float, not \"" + type + "\"");
                        continue;
                    }
                    // The value is read as the declared type; when absent, the default built into
                    // AnimatorParameter stays. A trigger has none to set.
                    if (y["default"]) {
                        if (p.type == AnimatorParameterType::Trigger)
                            Error(y["default"], "a trigger has no default");
                        else if (p.type == AnimatorParameterType::Bool)
                            Scalar(y, "default", p.defaultBool);
                        else if (p.type == AnimatorParameterType::Int)
                            Scalar(y, "default", p.defaultInt);
                        else
                            Scalar(y, "default", p.defaultFloat);
                    }
                    c->parameters.push_back(std::move(p));
                }
        }

        // Inline clips by name.
        std::vector<std::pair<std::string, std::shared_ptr<AnimationClip>>> inlineClips;
        if (const YAML::Node clips = root["clips"]) {
            // The key of an entry is the name by which states refer to the clip. It also becomes
            // the clip's own name unless the entry sets another.
            if (!clips.IsMap())
                Error(clips, "clips must be a map of clip names to clips");
            else
                for (const auto& kv : clips)
                    if (auto clip = ParseClipNode(kv.second, kv.first.Scalar()))
                        inlineClips.emplace_back(kv.first.Scalar(), std::move(clip));
        }

        std::vector<std::pair<std::size_t, PendingTarget>> targets; // owner: state index, or SIZE_MAX for any
        const YAML::Node states = root["states"];
        if (!states || !states.IsSequence() || states.size() == 0) {
            Error(root, "a controller needs a list of states");
            return nullptr;
        }
        c->states.reserve(states.size());
        for (const auto& y : states) {
            if (!y.IsMap()) {
                Error(y, "a state is a map with at least a name");
                continue;
            }
            CheckKeys(y, {"name", "clip", "speed", "loop", "speedParameter", "transitions"}, "a state");
            AnimatorState s;
            if (!Scalar(y, "name", s.name) || s.name.empty()) {
                Error(y, "a state needs a name");
                continue;
            }
            // Transitions and the default state find states by name, so a second state of the same
            // name is refused.
            if (c->FindState(s.name) >= 0) {
                Error(y, "state \"" + s.name + "\" is declared twice");
                continue;
            }
            std::string clipName;
            if (Scalar(y, "clip", clipName) && !clipName.empty()) {
                // Inline clips are tried first, and states naming the same one share a single
                // object. Otherwise a name ending in .yaml is loaded as a clip file through
                // Assets. A state without a clip is allowed.
                auto it = std::find_if(inlineClips.begin(), inlineClips.end(),
                                       [&](auto& p) { return p.first == clipName; });
                if (it != inlineClips.end()) {
                    s.clip = it->second;
                } else if (clipName.ends_with(".yaml")) {
                    std::string error;
                    s.clip = Assets::Load<AnimationClip>(clipName, error);
                    if (!s.clip) Error(y["clip"], error);
                } else {
                    Error(y["clip"],
                          "no clip named \"" + clipName + "\" in clips (a clip file ends in .yaml)");
                }
            }
            // The clip decides about looping unless the state sets `loop` itself: a looping clip
            // in a state with loop: false plays without looping. Without a clip the start value is
            // false.
            s.loop = s.clip && s.clip->loop;
            Scalar(y, "loop", s.loop);
            Scalar(y, "speed", s.speed);
            // Any finite speed is accepted, 0 and negative ones included.
            if (!std::isfinite(s.speed)) Error(y["speed"], "speed must be a number");
            std::string speedParam;
            if (Scalar(y, "speedParameter", speedParam)) {
                s.speedParameter = c->FindParameter(speedParam);
                // The index is tested first because -1 must not be used to look into the
                // parameters.
                if (s.speedParameter < 0 ||
                    c->parameters[s.speedParameter].type != AnimatorParameterType::Float)
                    Error(y["speedParameter"], "speedParameter must name a float parameter");
            }
            // The index this state will have once it is pushed below. It is counted from the
            // accepted states and not from the list: if the second of three entries is refused,
            // the third gets index 1. Nothing between here and the push may skip the state, or the
            // targets would name the wrong owner.
            const std::size_t index = c->states.size();
            if (y["transitions"])
                ParseTransitions(y["transitions"], *c, s.transitions, targets, false, index);
            c->states.push_back(std::move(s));
        }
        if (const YAML::Node any = root["anyState"])
            ParseTransitions(any, *c, c->anyStateTransitions, targets, true, SIZE_MAX);

        // Targets by name, now that every state is known.
        std::vector<std::size_t> seen(c->states.size() + 1, 0);
        // `seen` counts, for each owner, the transitions already resolved; its extra last slot is
        // for the any-state ones. Owners 0, 0, 1 reach transitions 0 and 1 of state 0, then
        // transition 0 of state 1.
        for (auto& [owner, pending] : targets) {
            auto& list = owner == SIZE_MAX ? c->anyStateTransitions : c->states[owner].transitions;
            std::size_t& i = seen[owner == SIZE_MAX ? c->states.size() : owner];
            AnimatorTransition& t = list[i++];
            t.to = c->FindState(pending.name);
            if (t.to < 0) Error(pending.at, "no state named \"" + pending.name + "\"");
        }

        std::string defaultState;
        // When the setting is absent, the controller keeps its built-in default. After an unknown
        // name the index is put back to 0, so that it stays valid for the step below.
        if (Scalar(root, "defaultState", defaultState)) {
            c->defaultState = c->FindState(defaultState);
            if (c->defaultState < 0) {
                Error(root["defaultState"], "no state named \"" + defaultState + "\"");
                c->defaultState = 0;
            }
        }
        // Comes last, when the states and their clips are in place.
        c->IndexProperties();
        return c;
    }
};

// Reads the whole file unchanged, without newline translation. `error` is set when the file cannot
// be opened. An empty file gives an empty text and no error here; the parser refuses it later
// because it is not a map.
std::string ReadText(const fs::path& file, std::string& error) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = "cannot read " + file.string();
        return {};
    }
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The name shown in messages: relative to the content root with forward slashes, such as
// "anim/bag.yaml", or the path as given when the file lies outside the root or no relative path
// can be formed.
std::string SourceName(const fs::path& file) {
    std::error_code ec;
    fs::path rel = fs::relative(file, Assets::ContentRoot(), ec);
    if (!ec && !rel.empty() && rel.native().rfind("..", 0) != 0) return rel.generic_string();
    return file.string();
}

} // namespace

// Returns a controller only if the document had no errors at all; otherwise null, with the
// collected lines in `error`. On success `error` is left as it was.
std::shared_ptr<AnimatorController>
AnimationLoader::ParseController(std::string_view yaml, const std::string& source, std::string& error) {
    Parser p(source);
    YAML::Node root;
    std::shared_ptr<AnimatorController> c;
    if (p.Parse(yaml, root)) c = p.ParseControllerNode(root);
    if (!p.errors.empty()) {
        error = p.errors;
        return nullptr;
    }
    return c;
}

std::shared_ptr<AnimationClip> AnimationLoader::ParseClip(std::string_view yaml, const std::string& source,
                                                          std::string& error) {
    Parser p(source);
    YAML::Node root;
    std::shared_ptr<AnimationClip> clip;
    // The file name without folder and extension serves as the clip's name: "anim/bag.yaml" gives
    // "bag". A `name` in the document replaces it.
    if (p.Parse(yaml, root)) clip = p.ParseClipNode(root, fs::path(source).stem().string());
    if (!p.errors.empty()) {
        error = p.errors;
        return nullptr;
    }
    return clip;
}

std::shared_ptr<AnimatorController> AnimationLoader::LoadControllerFile(const fs::path& file,
                                                                        std::string& error) {
    std::string text = ReadText(file, error);
    // `error` must be empty on entry: it is the only sign of a failed read, so text left from an
    // earlier call would stop the load here.
    if (!error.empty()) return nullptr;
    return ParseController(text, SourceName(file), error);
}

std::shared_ptr<AnimationClip> AnimationLoader::LoadClipFile(const fs::path& file, std::string& error) {
    std::string text = ReadText(file, error);
    // As for controllers, `error` must come in empty.
    if (!error.empty()) return nullptr;
    return ParseClip(text, SourceName(file), error);
}

// Tells Assets how to load both kinds from files. A kind that already has a loader is left alone,
// so calling this again is harmless. The casts are needed because a loader hands back the Asset
// base type.
void AnimationLoader::RegisterAssetKinds() {
    if (!Assets::HasLoader(AnimatorController::AssetKind))
        Assets::RegisterLoader(AnimatorController::AssetKind, [](const fs::path& file, std::string& error) {
            return std::static_pointer_cast<Asset>(LoadControllerFile(file, error));
        });
    if (!Assets::HasLoader(AnimationClip::AssetKind))
        Assets::RegisterLoader(AnimationClip::AssetKind, [](const fs::path& file, std::string& error) {
            return std::static_pointer_cast<Asset>(LoadClipFile(file, error));
        });
}

KAMI_REGISTER_TYPES {
    AnimationLoader::RegisterAssetKinds();
}

} // namespace kami
