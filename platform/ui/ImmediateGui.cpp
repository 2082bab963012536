/*
 * Keeps one process-wide list of developer panels and runs them in the order they were added.
 */
#include "platform/ui/ImmediateGui.h"

#include <string>
#include <vector>

namespace kami {
namespace {

struct Entry {
    ImmediateGui::PanelId id;
    std::string title;
    ImmediateGui::Panel panel;
};
// Built on first use, so a static initialiser elsewhere can already add a panel.
std::vector<Entry>& Panels() {
    static std::vector<Entry> panels;
    return panels;
}
ImmediateGui::PanelId nextPanel = 1;

} // namespace

ImmediateGui::PanelId ImmediateGui::AddPanel(std::string title, Panel panel) {
    Panels().push_back({nextPanel, std::move(title), std::move(panel)});
    return nextPanel++;
}

void ImmediateGui::RemovePanel(PanelId id) {
    std::erase_if(Panels(), [id](const Entry& e) { return e.id == id; });
}

bool ImmediateGui::HasPanels() {
    return !Panels().empty();
}

void ImmediateGui::RunPanels(ImmediateGui& gui, const std::function<void(const std::string&)>& begin,
                             const std::function<void()>& end) {
    // Panels may add or remove panels while they run.
    std::vector<Entry> snapshot = Panels();
    // A panel added during the pass first runs in the next one.
    for (auto& e : snapshot) {
        // The id keeps windows with equal titles apart: "Stats" with id 3 becomes "Stats##3".
        begin(e.title + "##" + std::to_string(e.id));
        if (e.panel) e.panel(gui);
        end();
    }
}

} // namespace kami
