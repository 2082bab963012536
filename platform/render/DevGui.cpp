/*
 * Draws developer panels with Dear ImGui on the renderer's SDL target, turning each widget call
 * into its ImGui counterpart. Events are fed to ImGui first; Frame then starts an ImGui frame,
 * runs the panels, which call the widget methods, and renders the recorded draw data. The ImGui
 * context is shared state: the constructor, destructor, ProcessEvent and Frame make it current,
 * and the widget methods rely on that, so they belong inside Frame's panel run. With no window the
 * SDL platform backend is never started, and Frame supplies size and time itself.
 */
#include "platform/render/DevGui.h"

#include "platform/render/Renderer.h"

#include <SDL.h>
#include <imgui.h>
#include <imgui_impl_sdl.h>
#include <imgui_impl_sdlrenderer.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace kami {

// The context must exist and be current before either backend starts, because the backends store
// their data in it.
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

// Reverse order of the constructor: the backends go before the context that holds their data. The
// renderer must still be alive here, since its backend releases textures.
DevGui::~DevGui() {
    ImGui::SetCurrentContext(context);
    ImGui_ImplSDLRenderer_Shutdown();
    if (window) ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext(context);
}

bool DevGui::ProcessEvent(const SDL_Event& event) {
    ImGui::SetCurrentContext(context);
    if (window) ImGui_ImplSDL2_ProcessEvent(&event);
    // Without panels Frame starts no ImGui frame, so the capture flags could be left over from the
    // last one drawn; the game gets the event.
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
        // ImGui needs a positive time step, so a zero or negative dt counts as one sixtieth of a
        // second.
        io.DeltaTime = dt > 0 ? dt : 1.0f / 60.0f;
    }
    ImGui::NewFrame();
    // The first panel opens at the top left, the others down the right edge, so that two panels
    // (the inspector and a component's own) do not open over each other.
    int index = 0;
    const float right = static_cast<float>(width) - 10;
    RunPanels(
        *this,
        [&](const std::string& title) {
            // FirstUseEver leaves a panel where the user dragged it. The pivot (1, 0) anchors a
            // window by its top right corner: at width 1280 panel 1 has that corner at (1270, 10)
            // and panel 2 at (1270, 50).
            if (index == 0)
                ImGui::SetNextWindowPos(ImVec2(10, 10), ImGuiCond_FirstUseEver);
            else
                ImGui::SetNextWindowPos(ImVec2(right, 10 + 40.0f * static_cast<float>(index - 1)),
                                        ImGuiCond_FirstUseEver, ImVec2(1, 0));
            ImGui::Begin(title.c_str(), nullptr, ImGuiWindowFlags_AlwaysAutoResize);
            ++index;
        },
        [] { ImGui::End(); });
    ImGui::Render();
    // The panels cover the whole target, so the viewport is reset for the draw and then put back
    // for the game's own drawing.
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

// ImGui only records the texture here and draws it at the end of Frame, so it must live until
// then. Without a texture an empty item of the same size keeps the layout steady.
void DevGui::Picture(const std::shared_ptr<Sprite>& sprite, Vector2 size) {
    SDL_Texture* t = sprite ? renderer.SpriteTexture(*sprite, size) : nullptr;
    if (t)
        ImGui::Image(reinterpret_cast<ImTextureID>(t), ImVec2(size.x, size.y));
    else
        ImGui::Dummy(ImVec2(size.x, size.y));
}

bool DevGui::Header(std::string_view label, bool openAtFirst) {
    return ImGui::CollapsingHeader(std::string(label).c_str(),
                                   openAtFirst ? ImGuiTreeNodeFlags_DefaultOpen : 0);
}

// True means the node is open and needs a matching TreePop; a leaf counts as open too. With
// OpenOnArrow a click on the label does not toggle the node, which leaves it free for selection.
bool DevGui::Tree(std::string_view label, bool leaf, bool selected, bool openAtFirst) {
    ImGuiTreeNodeFlags flags = ImGuiTreeNodeFlags_OpenOnArrow | ImGuiTreeNodeFlags_SpanAvailWidth;
    if (leaf) flags |= ImGuiTreeNodeFlags_Leaf;
    if (selected) flags |= ImGuiTreeNodeFlags_Selected;
    if (openAtFirst) flags |= ImGuiTreeNodeFlags_DefaultOpen;
    return ImGui::TreeNodeEx(std::string(label).c_str(), flags);
}

void DevGui::TreePop() {
    ImGui::TreePop();
}

void DevGui::OpenNext() {
    ImGui::SetNextItemOpen(true);
}

// Refers to the item submitted just before. A click that opened or closed a tree node does not
// count.
bool DevGui::ItemClicked() {
    return ImGui::IsItemClicked() && !ImGui::IsItemToggledOpen();
}

bool DevGui::Checkbox(std::string_view label, bool& value) {
    return ImGui::Checkbox(std::string(label).c_str(), &value);
}

bool DevGui::InputInt(std::string_view label, std::int64_t& value) {
    // Taken when the field is left or Return pressed, not at every key.
    return ImGui::InputScalar(std::string(label).c_str(), ImGuiDataType_S64, &value, nullptr, nullptr,
                              nullptr, ImGuiInputTextFlags_EnterReturnsTrue) ||
           ImGui::IsItemDeactivatedAfterEdit();
}

bool DevGui::InputFloat(std::string_view label, double& value) {
    return ImGui::InputDouble(std::string(label).c_str(), &value, 0, 0, "%.4g",
                              ImGuiInputTextFlags_EnterReturnsTrue) ||
           ImGui::IsItemDeactivatedAfterEdit();
}

// Edits go through a local buffer, so the caller's string keeps its old text until the edit is
// committed by Return or by leaving the field.
bool DevGui::InputText(std::string_view label, std::string& value) {
    char buffer[1024];
    const std::size_t n = std::min(value.size(), sizeof buffer - 1);
    std::memcpy(buffer, value.data(), n);
    buffer[n] = 0;
    const bool changed = ImGui::InputText(std::string(label).c_str(), buffer, sizeof buffer,
                                          ImGuiInputTextFlags_EnterReturnsTrue) ||
                         ImGui::IsItemDeactivatedAfterEdit();
    if (changed) value = buffer;
    return changed;
}

// An index outside the list shows an empty preview. Picking the entry that is already selected
// returns false.
bool DevGui::Choice(std::string_view label, int& index, const std::vector<std::string>& items) {
    const char* preview = index >= 0 && index < static_cast<int>(items.size()) ? items[index].c_str() : "";
    bool changed = false;
    if (ImGui::BeginCombo(std::string(label).c_str(), preview)) {
        for (int i = 0; i < static_cast<int>(items.size()); ++i)
            if (ImGui::Selectable(items[i].c_str(), i == index)) {
                changed = i != index;
                index = i;
            }
        ImGui::EndCombo();
    }
    return changed;
}

// The scale is fixed from 0 to `top`, so the curve does not rescale as values change.
void DevGui::Graph(std::string_view label, const float* values, int count, float top, Vector2 size) {
    ImGui::PlotLines(std::string(label).c_str(), values, count, 0, nullptr, 0.0f, top,
                     ImVec2(size.x, size.y));
}

void DevGui::BeginScroll(std::string_view id, Vector2 size) {
    ImGui::BeginChild(std::string(id).c_str(), ImVec2(size.x, size.y), true);
}

// Needed after every BeginScroll, even when the child is clipped away.
void DevGui::EndScroll() {
    ImGui::EndChild();
}

void DevGui::SameLine() {
    ImGui::SameLine();
}

void DevGui::Separator() {
    ImGui::Separator();
}

void DevGui::PushId(std::string_view id) {
    ImGui::PushID(id.data(), id.data() + id.size());
}

void DevGui::PopId() {
    ImGui::PopID();
}

} // namespace kami
