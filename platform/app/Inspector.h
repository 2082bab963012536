#pragma once

#include "platform/engine/Engine.h"
#include "platform/engine/Object.h"
#include "platform/ui/ImmediateGui.h"

#include <array>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace kami {

class Component;
struct FieldInfo;
class Value;

// The developer inspector of a development run (--dev), a panel over the game: the frame time,
// the node tree of the current screen, the selected node's components with their designer and
// runtime fields (numbers, booleans, texts and enumerations editable through the type registry),
// its animator's states and parameters, the routines running, and the sections the game adds
// (the player record).
class Inspector final : public EngineSystem {
public:
    explicit Inspector(Engine& engine);
    ~Inspector() override;
    Inspector(const Inspector&) = delete;
    Inspector& operator=(const Inspector&) = delete;

    [[nodiscard]] static Inspector* Current();

    void BeginFrame() override;
    // Shows this node's components, its place in the tree opened (false: there is none at `path`).
    bool Select(const std::string& path);
    // Opens a section of the panel by its title ("Routines running", "Player record", ...).
    void Open(const std::string& title) { opening.push_back(title); }
    [[nodiscard]] Node* Selected() const { return selected.Get(); }

    // A section of the panel added by the game, drawn under the engine's own.
    using Section = std::function<void(ImmediateGui&)>;
    static int AddSection(std::string title, Section section);
    static void RemoveSection(int id);

    // Sets a field of a component from a value, as the panel does when it is edited; false with
    // `error` when the value does not fit the field.
    static bool SetField(Component& component, const FieldInfo& field, const Value& value,
                         std::string& error);

    // Draws the panel (the registered panel calls this).
    void Draw(ImmediateGui& gui);

private:
    void DrawTree(ImmediateGui& gui, Node& node, int depth);
    void DrawComponent(ImmediateGui& gui, Component& component);
    void DrawField(ImmediateGui& gui, Component& component, const FieldInfo& field);
    void DrawAnimator(ImmediateGui& gui, Component& component);
    void DrawRoutines(ImmediateGui& gui);

    Engine& engine;
    ImmediateGui::PanelId panel = 0;
    Ref<Node> selected;
    std::vector<Ref<Node>> revealing; // the selected node's ancestors, to be opened once
    std::vector<std::string> opening;
    std::string lastError;
    std::array<float, 120> frameMs{};
    int frameAt = 0;
    std::chrono::steady_clock::time_point lastFrame{};
    Inspector* previous = nullptr;
};

} // namespace kami
