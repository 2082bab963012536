#pragma once

#include "platform/ui/ImmediateGui.h"

struct SDL_Renderer;
struct SDL_Window;
union SDL_Event;
struct ImGuiContext;

namespace kami {

class Renderer;

// The developer panels (ImmediateGui) drawn with Dear ImGui on the game's SDL renderer.
class DevGui final : public ImmediateGui {
public:
    // `window` may be null (off-screen): the display size then comes from Frame.
    DevGui(Renderer& renderer, SDL_Window* window);
    ~DevGui() override;
    DevGui(const DevGui&) = delete;
    DevGui& operator=(const DevGui&) = delete;

    // Gives an OS event to the panels; true when a panel takes the pointer or keyboard, so the
    // game should not see it.
    bool ProcessEvent(const SDL_Event& event);
    // Draws every registered panel over the current target (whole target, not the letterbox).
    void Frame(int width, int height, float deltaSeconds);

    void Label(std::string_view text) override;
    bool Button(std::string_view label) override;
    void Picture(const std::shared_ptr<Sprite>& sprite, Vector2 size) override;
    bool Header(std::string_view label, bool openAtFirst) override;
    bool Tree(std::string_view label, bool leaf, bool selected, bool openAtFirst) override;
    void TreePop() override;
    void OpenNext() override;
    bool ItemClicked() override;
    bool Checkbox(std::string_view label, bool& value) override;
    bool InputInt(std::string_view label, std::int64_t& value) override;
    bool InputFloat(std::string_view label, double& value) override;
    bool InputText(std::string_view label, std::string& value) override;
    bool Choice(std::string_view label, int& index, const std::vector<std::string>& items) override;
    void Graph(std::string_view label, const float* values, int count, float top, Vector2 size) override;
    void BeginScroll(std::string_view id, Vector2 size) override;
    void EndScroll() override;
    void SameLine() override;
    void Separator() override;
    void PushId(std::string_view id) override;
    void PopId() override;

private:
    Renderer& renderer;
    SDL_Window* window;
    ImGuiContext* context = nullptr;
};

} // namespace kami
