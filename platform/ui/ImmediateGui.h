#pragma once

#include "platform/ui/Sprite.h"

#include <functional>
#include <memory>
#include <string_view>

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
