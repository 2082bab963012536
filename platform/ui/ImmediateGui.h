#pragma once

#include "platform/ui/Sprite.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kami {

// Immediate-mode drawing for developer panels: labels, buttons and pictures laid out top to
// bottom in a window of their own. Panels run once per drawn frame, after the game's picture.
class ImmediateGui {
public:
    virtual ~ImmediateGui() = default;
    virtual void Label(std::string_view text) = 0;
    // True in the frame the button was clicked.
    virtual bool Button(std::string_view label) = 0;
    virtual void Picture(const std::shared_ptr<Sprite>& sprite, Vector2 size) = 0;

    // Widgets of the developer inspector. Each returns true when the player changed the value (or
    // opened the section) this frame; a drawing that has none draws nothing and changes nothing.
    // A section whose Tree returned true is closed with TreePop; a Scroll with EndScroll.
    virtual bool Header(std::string_view /*label*/, bool /*openAtFirst*/) { return false; }
    virtual bool Tree(std::string_view /*label*/, bool /*leaf*/, bool /*selected*/, bool /*openAtFirst*/) {
        return false;
    }
    virtual void TreePop() {}
    // The next header or tree entry opens (as if clicked open).
    virtual void OpenNext() {}
    // True in the frame the tree entry last drawn was clicked.
    virtual bool ItemClicked() { return false; }
    virtual bool Checkbox(std::string_view /*label*/, bool& /*value*/) { return false; }
    virtual bool InputInt(std::string_view /*label*/, std::int64_t& /*value*/) { return false; }
    virtual bool InputFloat(std::string_view /*label*/, double& /*value*/) { return false; }
    virtual bool InputText(std::string_view /*label*/, std::string& /*value*/) { return false; }
    virtual bool Choice(std::string_view /*label*/, int& /*index*/,
                        const std::vector<std::string>& /*items*/) {
        return false;
    }
    // A line graph of `values` from 0 to `top`.
    virtual void Graph(std::string_view /*label*/, const float* /*values*/, int /*count*/, float /*top*/,
                       Vector2 /*size*/) {}
    virtual void BeginScroll(std::string_view /*id*/, Vector2 /*size*/) {}
    virtual void EndScroll() {}
    virtual void SameLine() {}
    virtual void Separator() {}
    virtual void PushId(std::string_view /*id*/) {}
    virtual void PopId() {}

    using Panel = std::function<void(ImmediateGui&)>;
    using PanelId = int;
    // A panel with a title; it is drawn while it is registered. Safe to call from a panel.
    static PanelId AddPanel(std::string title, Panel panel);
    static void RemovePanel(PanelId id);
    // For the renderer: runs every panel, opening each window with `begin(title)` and closing it
    // with `end()`.
    static void RunPanels(ImmediateGui& gui, const std::function<void(const std::string&)>& begin,
                          const std::function<void()>& end);
    [[nodiscard]] static bool HasPanels();
};

} // namespace kami
