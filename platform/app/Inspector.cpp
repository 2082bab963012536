/*
 * Draws a debugging panel over the running engine and writes edits made there straight into live
 * nodes and components. The constructor registers a panel whose callback is Draw, and BeginFrame
 * fills the ring of frame times that Draw graphs. Select and Open only leave requests behind,
 * which a later Draw takes up. Field values go out through ToValue and come back through SetField;
 * a refused edit stays in lastError and is shown at the top from the next Draw on. Added sections
 * are kept in a list for the whole program, not in one inspector.
 */
#include "platform/app/Inspector.h"

#include "platform/anim/Animator.h"
#include "platform/anim/AnimatorController.h"
#include "platform/engine/Component.h"
#include "platform/engine/TypeRegistry.h"
#include "platform/engine/Value.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <vector>

namespace kami {
namespace {

// The inspector made last. Each one keeps its predecessor in `previous`, so destroying the newest
// hands the role back.
Inspector* current = nullptr;

struct SectionEntry {
    int id;
    std::string title;
    Inspector::Section draw;
};
// Built at first use, so a section can be added from another file's static initialiser whatever
// order those run in.
std::vector<SectionEntry>& Sections() {
    static std::vector<SectionEntry> sections;
    return sections;
}
// Ids only count up, so removing a section a second time cannot hit one added later.
int nextSection = 1;

// Values typed into the panel: references and assets are not typed, so asking for one is an error.
class EditContext final : public LoadContext {
public:
    // Joins the messages with "; ", since one value may fail in several places. The line number is
    // dropped because a typed value comes from no file.
    void Error(int, std::string message) override { errors += (errors.empty() ? "" : "; ") + message; }
    void DeferReference(void*, const TypeDesc*, std::string, int) override {
        Error(0, "a reference is not set from the inspector");
    }
    std::shared_ptr<void> LoadAsset(std::string_view, const std::string&, int) override {
        Error(0, "an asset is not set from the inspector");
        return nullptr;
    }
    std::string errors;
};

std::string Describe(const Value& v) {
    std::string s = DescribeValue(v);
    // Longer texts are cut to 117 bytes plus three dots, which makes 120 again.
    if (s.size() > 120) s = s.substr(0, 117) + "...";
    return s;
}

// Index 12 and generation 3 give "12.3". Put after "##" in a label, it tells apart nodes or
// components that share a name.
std::string IdOf(const Object& o) {
    const ObjectId id = o.GetInstanceId();
    return std::to_string(id.index) + "." + std::to_string(id.generation);
}

} // namespace

Inspector::Inspector(Engine& e) : engine(e) {
    previous = current;
    current = this;
    panel = ImmediateGui::AddPanel("Inspector", [this](ImmediateGui& gui) { Draw(gui); });
}

Inspector::~Inspector() {
    // The panel's callback holds `this`, so it has to go before the object does.
    ImmediateGui::RemovePanel(panel);
    if (current == this) current = previous;
}

Inspector* Inspector::Current() {
    return current;
}

void Inspector::BeginFrame() {
    const auto now = std::chrono::steady_clock::now();
    // A zero time point means no frame came before. The first call then only stores the time, or
    // the ring would begin with the whole span since the clock's epoch.
    if (lastFrame.time_since_epoch().count() != 0) {
        frameMs[static_cast<std::size_t>(frameAt)] =
            static_cast<float>(std::chrono::duration<double, std::milli>(now - lastFrame).count());
        frameAt = (frameAt + 1) % static_cast<int>(frameMs.size());
    }
    lastFrame = now;
}

// A path that finds nothing also clears the earlier selection. Only the ancestors are queued for
// opening: a row is drawn only when all those above it are open, while the node itself may stay
// closed.
bool Inspector::Select(const std::string& path) {
    Node* node = engine.Find(path);
    selected = node;
    revealing.clear();
    for (Node* up = node ? node->Parent() : nullptr; up; up = up->Parent())
        revealing.emplace_back(up);
    return node != nullptr;
}

int Inspector::AddSection(std::string title, Section section) {
    Sections().push_back({nextSection, std::move(title), std::move(section)});
    return nextSection++;
}

void Inspector::RemoveSection(int id) {
    std::erase_if(Sections(), [id](const SectionEntry& s) { return s.id == id; });
}

bool Inspector::SetField(Component& component, const FieldInfo& field, const Value& value,
                         std::string& error) {
    EditContext ctx;
    // Success needs both a true result and no message, so whatever EditContext reports makes the
    // edit a failure even if the conversion returned true.
    const bool ok = FromValue(*field.type, field.address(TypeInfo::Storage(&component)), value, ctx);
    error = ctx.errors;
    return ok && error.empty();
}

void Inspector::Draw(ImmediateGui& gui) {
    // The frame time, oldest first.
    std::array<float, 120> ordered{};
    float longest = 0, sum = 0;
    for (std::size_t i = 0; i < ordered.size(); ++i) {
        // frameAt is the slot written next and so the oldest one. With frameAt at 5, ordered[0] is
        // slot 5 and ordered[119] is slot 124 % 120 = 4, the newest.
        ordered[i] = frameMs[(static_cast<std::size_t>(frameAt) + i) % frameMs.size()];
        longest = std::max(longest, ordered[i]);
        sum += ordered[i];
    }
    char line[160];
    std::snprintf(line, sizeof line, "frame %lld, %zu routines; %.1f ms a frame, %.1f at most",
                  static_cast<long long>(engine.time.frameCount), engine.Routines().Count(),
                  sum / static_cast<float>(ordered.size()), longest);
    gui.Label(line);
    gui.Graph("##frames", ordered.data(), static_cast<int>(ordered.size()), std::max(33.4f, longest),
              {360, 40});
    if (!lastError.empty()) gui.Label("! " + lastError);

    // Sections asked open (by title) open once.
    auto header = [&](const std::string& title, bool openAtFirst) {
        // Requests are matched against the visible part of the title: "Root/Menu###selected"
        // compares as "Root/Menu", and a title without "###" compares whole. A request whose
        // header is not drawn yet stays queued.
        const std::string shown = title.substr(0, title.find("###"));
        if (auto it = std::find(opening.begin(), opening.end(), shown); it != opening.end()) {
            opening.erase(it);
            gui.OpenNext();
        }
        return gui.Header(title, openAtFirst);
    };
    if (header("Nodes of " + engine.CurrentScreen(), true)) {
        gui.BeginScroll("tree", {360, 170});
        for (const auto& root : engine.Roots())
            DrawTree(gui, *root, 0);
        gui.EndScroll();
        // Cleared once the tree has been drawn, so that branches can be closed again by hand.
        // While this header is closed, the request waits.
        revealing.clear();
    }
    if (Node* node = selected.Get()) {
        if (header(node->Path() + "###selected", true)) {
            gui.BeginScroll("components", {360, 230});
            bool active = node->ActiveSelf();
            if (gui.Checkbox("active", active)) node->SetActive(active);
            gui.SameLine();
            gui.Label(node->ActiveInHierarchy() ? "(shown)" : "(hidden in the hierarchy)");
            for (const auto& c : node->Components())
                DrawComponent(gui, *c);
            gui.EndScroll();
        }
    }
    if (header("Routines running", false)) DrawRoutines(gui);
    // Drawn from a copy, since a section's callback may add or remove sections and so move the
    // list under the loop. One removed meanwhile may still be drawn this once. An entry with an
    // empty function shows its header only, as calling it would throw.
    for (const auto& section : std::vector<SectionEntry>(Sections()))
        if (header(section.title, false) && section.draw) section.draw(gui);
}

void Inspector::DrawTree(ImmediateGui& gui, Node& node, int depth) {
    const bool leaf = node.ChildCount() == 0;
    std::string label = node.name;
    if (!node.ActiveSelf()) label += "  (off)";
    label += "##" + IdOf(node);
    // The request to open has to come before the Tree call it applies to.
    if (std::any_of(revealing.begin(), revealing.end(), [&](const Ref<Node>& r) { return r.Get() == &node; }))
        gui.OpenNext();
    const bool open = gui.Tree(label, leaf, selected.Get() == &node, depth == 0);
    // Asked right after the row and before the return below, so that a click on a closed row
    // selects it too.
    if (gui.ItemClicked()) selected = &node;
    // A closed row is not popped; TreePop belongs only to a Tree call that returned true.
    if (!open) return;
    for (const auto& child : node.Children())
        DrawTree(gui, *child, depth + 1);
    gui.TreePop();
}

void Inspector::DrawComponent(ImmediateGui& gui, Component& component) {
    const TypeInfo* info = component.GetTypeInfo();
    const std::string title = component.TypeName() + "##" + IdOf(component);
    if (!gui.Tree(title, false, false, true)) return;
    // Labels such as "enabled" repeat from component to component, and the pushed id keeps their
    // widgets apart. Nothing may return between here and the end, or PopId and TreePop would be
    // missed.
    gui.PushId(IdOf(component));
    bool enabled = component.Enabled();
    if (gui.Checkbox("enabled", enabled)) component.SetEnabled(enabled);
    if (info) {
        bool runtimeShown = false;
        // Designer fields first (what the screen file sets), then what the component keeps as it runs.
        info->ForEachField([&](const FieldInfo& f) {
            if (f.designer) DrawField(gui, component, f);
        });
        info->ForEachField([&](const FieldInfo& f) {
            if (f.designer) return;
            // The heading waits for the first runtime field, so a component without any gets no
            // empty heading.
            if (!runtimeShown) {
                gui.Separator();
                gui.Label("at run time");
                runtimeShown = true;
            }
            DrawField(gui, component, f);
        });
    }
    if (dynamic_cast<Animator*>(&component)) DrawAnimator(gui, component);
    gui.PopId();
    gui.TreePop();
}

// The field is read afresh on each draw and the widget edits a copy. Only a reported change is
// written back, so the game can go on changing the field while it is shown.
void Inspector::DrawField(ImmediateGui& gui, Component& component, const FieldInfo& field) {
    const Value v = ToValue(*field.type, field.address(TypeInfo::Storage(&component)));
    std::string error;
    // An accepted edit clears lastError even when another field had left it.
    auto set = [&](const Value& value) {
        if (!SetField(component, field, value, error))
            lastError = component.TypeName() + "." + field.name + ": " + error;
        else
            lastError.clear();
    };
    switch (field.type->kind) {
    case TypeDesc::Kind::Bool: {
        bool b = v.boolean;
        if (gui.Checkbox(field.name, b)) set(Value::Bool(b));
        return;
    }
    case TypeDesc::Kind::Int: {
        std::int64_t i = v.integer;
        if (gui.InputInt(field.name, i)) set(Value::Int(i));
        return;
    }
    case TypeDesc::Kind::Float: {
        double d = v.AsNumber();
        if (gui.InputFloat(field.name, d)) set(Value::Float(d));
        return;
    }
    case TypeDesc::Kind::String: {
        std::string s = v.text;
        if (gui.InputText(field.name, s)) set(Value::String(s));
        return;
    }
    case TypeDesc::Kind::Enum: {
        std::vector<std::string> names;
        // Stays -1 when the stored number has no name. If two names share the number, the later
        // one is chosen. `names` runs parallel to the enumerators, so the index picked below fits
        // both.
        int index = -1;
        for (const auto& [name, number] : field.type->enumerators) {
            if (number == v.integer) index = static_cast<int>(names.size());
            names.push_back(name);
        }
        if (!names.empty()) {
            if (gui.Choice(field.name, index, names)) {
                const auto& chosen = field.type->enumerators[static_cast<std::size_t>(index)];
                set(Value::Enum(chosen.first, chosen.second));
            }
            return;
        }
        std::int64_t i = v.integer; // an enumeration without names: its number
        if (gui.InputInt(field.name, i)) set(Value::Int(i));
        return;
    }
    // The remaining kinds are shown as text and cannot be edited.
    default:
        gui.Label(field.name + ": " + Describe(v));
        return;
    }
}

void Inspector::DrawAnimator(ImmediateGui& gui, Component& component) {
    // The cast relies on DrawComponent having tested the type with dynamic_cast.
    auto& animator = static_cast<Animator&>(component);
    gui.Separator();
    const std::shared_ptr<AnimatorController>& controller = animator.controller;
    if (!controller) {
        gui.Label("no controller");
        return;
    }
    char line[200];
    const AnimatorStateInfo now = animator.GetCurrentAnimatorStateInfo(0);
    std::snprintf(line, sizeof line, "state %.*s at %.2f%s", static_cast<int>(now.name.size()),
                  now.name.data(), now.normalizedTime, now.loop ? " (loops)" : "");
    gui.Label(line);
    if (animator.IsInTransition(0)) {
        const AnimatorStateInfo next = animator.GetNextAnimatorStateInfo(0);
        const AnimatorTransitionInfo t = animator.GetAnimatorTransitionInfo(0);
        // A normalizedTime of 0.25 and a duration of 0.4 read "25% of 0.40 s". The name is printed
        // by its length, so it needs no terminating null.
        std::snprintf(line, sizeof line, "  fading to %.*s, %.0f%% of %.2f s",
                      static_cast<int>(next.name.size()), next.name.data(), t.normalizedTime * 100,
                      t.duration);
        gui.Label(line);
    }
    // The controller supplies the names and types, while the values are read from and written to
    // this animator.
    for (const AnimatorParameter& p : controller->parameters) {
        switch (p.type) {
        case AnimatorParameterType::Bool: {
            bool b = animator.GetBool(p.name);
            if (gui.Checkbox(p.name, b)) animator.SetBool(p.name, b);
            break;
        }
        case AnimatorParameterType::Int: {
            std::int64_t i = animator.GetInteger(p.name);
            if (gui.InputInt(p.name, i)) animator.SetInteger(p.name, static_cast<int>(i));
            break;
        }
        case AnimatorParameterType::Float: {
            double d = animator.GetFloat(p.name);
            if (gui.InputFloat(p.name, d)) animator.SetFloat(p.name, static_cast<float>(d));
            break;
        }
        // Read through GetBool like a Bool, but from here it can be set and not cleared. The name
        // after "##" keeps apart the buttons that all read "set".
        case AnimatorParameterType::Trigger:
            gui.Label(p.name + (animator.GetBool(p.name) ? " (set)" : ""));
            gui.SameLine();
            if (gui.Button("set##" + p.name)) animator.SetTrigger(p.name);
            break;
        }
    }
}

void Inspector::DrawRoutines(ImmediateGui& gui) {
    // Equal texts are counted together: three routines of one component make one row ending in
    // "x3". Nested ones count apart because the suffix is part of the key. The map's sorting keeps
    // the rows in a steady order.
    std::map<std::string, int> byOwner;
    engine.Routines().ForEachRunning([&](ObjectId owner, bool nested) {
        // An owner that does not resolve to a component on a node is counted under "(no owner)".
        Object* o = ObjectTable::Resolve(owner);
        auto* c = dynamic_cast<Component*>(o);
        std::string who = c && c->GetNode() ? c->GetNode()->Path() + "#" + c->TypeName() : "(no owner)";
        if (nested) who += ", waiting on a nested routine";
        ++byOwner[who];
    });
    if (byOwner.empty()) gui.Label("none");
    for (const auto& [who, n] : byOwner)
        gui.Label(n > 1 ? who + "  x" + std::to_string(n) : who);
}

} // namespace kami
