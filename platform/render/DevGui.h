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

private:
    Renderer& renderer;
    SDL_Window* window;
    ImGuiContext* context = nullptr;
};

} // namespace kami
