#include "platform/render/DevGui.h"

#include "platform/render/Renderer.h"

#include <SDL.h>
#include <imgui.h>
#include <imgui_impl_sdl.h>
#include <imgui_impl_sdlrenderer.h>

#include <string>

namespace kami {

DevGui::DevGui(Renderer& r, SDL_Window* w) : renderer(r), window(w) {
    IMGUI_CHECKVERSION();
    context = ImGui::CreateContext();
    ImGui::SetCurrentContext(context);
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr; // panels never write files behind the game's back
    ImGui::StyleColorsDark();
    if (window) ImGui_ImplSDL2_InitForSDLRenderer(window);
    ImGui_ImplSDLRenderer_Init(renderer.Sdl());
}

DevGui::~DevGui() {
    ImGui::SetCurrentContext(context);
    ImGui_ImplSDLRenderer_Shutdown();
    if (window) ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext(context);
}

bool DevGui::ProcessEvent(const SDL_Event& event) {
    ImGui::SetCurrentContext(context);
    if (window) ImGui_ImplSDL2_ProcessEvent(&event);
    if (!HasPanels()) return false;
    const ImGuiIO& io = ImGui::GetIO();
    switch (event.type) {
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    case SDL_MOUSEMOTION:
    case SDL_MOUSEWHEEL:
        return io.WantCaptureMouse;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
    case SDL_TEXTINPUT:
        return io.WantCaptureKeyboard;
    default:
        return false;
    }
}

void DevGui::Frame(int width, int height, float dt) {
    if (!HasPanels()) return;
    ImGui::SetCurrentContext(context);
    ImGui_ImplSDLRenderer_NewFrame();
    if (window) {
        ImGui_ImplSDL2_NewFrame();
    } else {
        ImGuiIO& io = ImGui::GetIO();
        io.DisplaySize = ImVec2(static_cast<float>(width), static_cast<float>(height));
        io.DeltaTime = dt > 0 ? dt : 1.0f / 60.0f;
    }
    ImGui::NewFrame();
    float y = 10;
    RunPanels(
        *this,
        [&](const std::string& title) {
            ImGui::SetNextWindowPos(ImVec2(10, y), ImGuiCond_FirstUseEver);
            ImGui::Begin(title.c_str(), nullptr, ImGuiWindowFlags_AlwaysAutoResize);
            y += 40;
        },
        [] { ImGui::End(); });
    ImGui::Render();
    SDL_Rect viewport;
    SDL_RenderGetViewport(renderer.Sdl(), &viewport);
    SDL_RenderSetViewport(renderer.Sdl(), nullptr);
    ImGui_ImplSDLRenderer_RenderDrawData(ImGui::GetDrawData());
    SDL_RenderSetViewport(renderer.Sdl(), &viewport);
}

void DevGui::Label(std::string_view text) {
    ImGui::TextUnformatted(text.data(), text.data() + text.size());
}

bool DevGui::Button(std::string_view label) {
    return ImGui::Button(std::string(label).c_str());
}

void DevGui::Picture(const std::shared_ptr<Sprite>& sprite, Vector2 size) {
    SDL_Texture* t = sprite ? renderer.SpriteTexture(*sprite, size) : nullptr;
    if (t)
        ImGui::Image(reinterpret_cast<ImTextureID>(t), ImVec2(size.x, size.y));
    else
        ImGui::Dummy(ImVec2(size.x, size.y));
}

} // namespace kami
