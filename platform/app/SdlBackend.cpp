#include "platform/app/SdlBackend.h"

#include "platform/app/EventWait.h"
#include "platform/app/ProcessStats.h"
#include "platform/app/SdlInput.h"
#include "platform/app/WindowPlacement.h"

#include "platform/content/Assets.h"

#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/input/Input.h"
#include "platform/render/DevGui.h"
#include "platform/render/Renderer.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <charconv>
#include <cmath>

namespace kami {
namespace {

constexpr double kFramePeriod = 1.0 / 60.0;
// Once nothing has been drawn anew, no event has come and no picture is awaited for this many
// frames, the game is waiting for the player: frames come at half the rate, and the wait between
// them ends as soon as an event arrives, so a tap is handled at once.
constexpr int kQuietFramesBeforeIdle = 30;
constexpr double kIdleFramePeriod = 1.0 / 30.0;
// Used only as the 9:16 ratio that limits the game area's width, not as a size in pixels.
constexpr int kReferenceWidth = 1080, kReferenceHeight = 1920;

// Changes w and h only when both numbers parse and are at least 16, so the caller's defaults
// survive bad text. `800x600` is taken, while `800` and `8x600` are ignored. Parsing stops at the
// first non-digit, so `800x600px` also works.
void ParseSize(const std::string& text, int& w, int& h) {
    auto x = text.find('x');
    if (x == std::string::npos) return;
    int pw = 0, ph = 0;
    auto r1 = std::from_chars(text.data(), text.data() + x, pw);
    auto r2 = std::from_chars(text.data() + x + 1, text.data() + text.size(), ph);
    if (r1.ec == std::errc{} && r2.ec == std::errc{} && pw >= 16 && ph >= 16) w = pw, h = ph;
}

// The game's icon for the window's title bar and the task switcher, rasterised from the content's
// picture. A missing or broken picture leaves the system's default icon.
void SetWindowIcon(SDL_Window* window) {
    const auto file = Assets::ContentRoot() / "sprites" / "icon" / "kamishibai.svg";
    SDL_RWops* rw = SDL_RWFromFile(file.c_str(), "rb");
    SDL_Surface* icon = rw ? IMG_LoadSizedSVG_RW(rw, 128, 128) : nullptr;
    if (rw) SDL_RWclose(rw);
    if (!icon) {
        LogWarning("no window icon: cannot rasterise " + file.string());
        return;
    }
    SDL_SetWindowIcon(window, icon);
    SDL_FreeSurface(icon);
}

} // namespace

SdlBackend::SdlBackend(const AppOptions& o) : options(o) {}

SdlBackend::~SdlBackend() {
    Close();
}

bool SdlBackend::Open(Engine& e) {
    engine = &e;
    SDL_SetHint(SDL_HINT_ANDROID_TRAP_BACK_BUTTON, "1");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        LogError(std::string("cannot open the window: ") + SDL_GetError());
        return false;
    }
    sdlStarted = true;
    placement = WindowPlacement::Load(defaultWidth, defaultHeight);
    int w = placement.width, h = placement.height;
    ParseSize(options.size, w, h); // the command line wins over the remembered size
    int x = SDL_WINDOWPOS_CENTERED, y = SDL_WINDOWPOS_CENTERED;
    if (placement.hasPosition && OnADisplay(placement.x, placement.y, w, h)) x = placement.x, y = placement.y;
    window = SDL_CreateWindow("Davodedere Zada", x, y, w, h, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window) {
        LogError(std::string("cannot open the window: ") + SDL_GetError());
        return false;
    }
    SetWindowIcon(window);
    if (placement.fullscreen) SetFullscreen(true);
    // Measured on machines without a GPU, the software renderer costs a fraction of GL on a
    // software rasteriser per frame; accelerated is there for real GPUs.
    bool accelerated = options.renderer == "accelerated";
    if (accelerated) {
        sdl = SDL_CreateRenderer(
            window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC | SDL_RENDERER_TARGETTEXTURE);
        if (!sdl) LogWarning(std::string("no accelerated renderer, drawing in software: ") + SDL_GetError());
    }
    if (!sdl) {
        // Drawing in software, the window's pixels would otherwise go through a GL texture, which on a
        // machine without a GPU is a software rasteriser of its own: a dozen threads, a whole-window
        // upload per present and about half the CPU. The hint must be set before the window surface
        // exists, which the software renderer creates.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        sdl = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE | SDL_RENDERER_TARGETTEXTURE);
    }
    if (!sdl) {
        LogError(std::string("cannot draw into the window: ") + SDL_GetError());
        return false;
    }
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(sdl, &info);
    software = (info.flags & SDL_RENDERER_SOFTWARE) != 0;
    // The software renderer's vsync is a wait inside its present, which the partial presents
    // below do not go through: software frames are paced here.
    vsync = !software && (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
    const bool throughGl = software && SDL_GetHintBoolean(SDL_HINT_FRAMEBUFFER_ACCELERATION, SDL_TRUE);
    LogInfo(std::string("drawing with the ") + info.name + " renderer" +
            (software ? (throughGl ? ", the window surface through GL" : ", the window surface without GL")
                      : ""));
    desktopInput = std::make_unique<SdlInput>();
    renderer = std::make_unique<Renderer>(sdl);
    renderer->SetDrawsEveryFrame(true);
    // A large picture takes longer to rasterise than a frame lasts; the frame loop does not wait for it.
    renderer->SetRasterInBackground(true);
    devGui = std::make_unique<DevGui>(*renderer, window);
    eventWait = std::make_unique<EventWait>(window);
    UpdateGameArea(e);
    lastTick = frameStart = SDL_GetPerformanceCounter();
    return true;
}

void SdlBackend::UpdateGameArea(Engine& e) {
    int dw = 0, dh = 0, ww = 0, wh = 0;
    SDL_GetRendererOutputSize(sdl, &dw, &dh);
    SDL_GetWindowSize(window, &ww, &wh);
    pixelsPerPoint = ww > 0 ? static_cast<float>(dw) / static_cast<float>(ww) : 1;
    areaX = areaY = 0;
    areaW = dw;
    areaH = dh;
    if (static_cast<long long>(dw) * kReferenceHeight > static_cast<long long>(dh) * kReferenceWidth) {
        areaW = std::max(
            1, static_cast<int>(std::lround(static_cast<double>(dh) * kReferenceWidth / kReferenceHeight)));
        areaX = (dw - areaW) / 2;
    }
    e.screenSize = {static_cast<float>(areaW), static_cast<float>(areaH)};
    dirty = true;
    if (renderer) renderer->Invalidate();
}

// Converts window points to game pixels and flips y, because SDL counts down from the top and the
// game up from the bottom. With scale 2 and a 1080x1920 area, (270, 240) becomes (540, 1440).
// Points on the side bars fall outside the area's width.
Vector2 SdlBackend::ToScreen(float wx, float wy) const {
    float px = wx * pixelsPerPoint - static_cast<float>(areaX);
    float py = wy * pixelsPerPoint - static_cast<float>(areaY);
    return {px, static_cast<float>(areaH) - py};
}

bool SdlBackend::PumpEvents(Engine& e) {
    engine = &e;
    fingersPressedThisPump = 0;
    SDL_Event ev;
    bool keepRunning = true;
    while (SDL_PollEvent(&ev)) {
        quietFrames = 0;
        if (devGui && devGui->ProcessEvent(ev)) continue;
        switch (ev.type) {
        case SDL_QUIT:
            keepRunning = false;
            break;
        case SDL_WINDOWEVENT:
            switch (ev.window.event) {
            case SDL_WINDOWEVENT_SIZE_CHANGED:
            case SDL_WINDOWEVENT_RESIZED:
                UpdateGameArea(e);
                RememberPlacement();
                break;
            case SDL_WINDOWEVENT_MOVED:
                RememberPlacement();
                break;
            case SDL_WINDOWEVENT_EXPOSED:
                dirty = true;
                break;
            case SDL_WINDOWEVENT_FOCUS_GAINED:
                e.SendApplicationFocus(true);
                break;
            case SDL_WINDOWEVENT_FOCUS_LOST:
                e.SendApplicationFocus(false);
                break;
            case SDL_WINDOWEVENT_MINIMIZED:
                e.SendApplicationPause(true);
                break;
            case SDL_WINDOWEVENT_RESTORED:
                e.SendApplicationPause(false);
                dirty = true;
                break;
            default:
                break;
            }
            break;
        case SDL_APP_WILLENTERBACKGROUND:
            e.SendApplicationPause(true);
            break;
        case SDL_APP_DIDENTERFOREGROUND:
            e.SendApplicationPause(false);
            dirty = true;
            break;
        case SDL_MOUSEBUTTONDOWN:
            if (ev.button.which == SDL_TOUCH_MOUSEID) break; // fingers are handled as fingers
            Input::FeedPointerIsTouch(false);
            if (ev.button.button == SDL_BUTTON_LEFT)
                Input::FeedPointerDown(ToScreen(ev.button.x, ev.button.y));
            else if (ev.button.button == SDL_BUTTON_RIGHT)
                Input::FeedSecondaryPress(ToScreen(ev.button.x, ev.button.y));
            break;
        case SDL_MOUSEBUTTONUP:
            if (ev.button.which == SDL_TOUCH_MOUSEID) break;
            if (ev.button.button == SDL_BUTTON_LEFT) Input::FeedPointerUp(ToScreen(ev.button.x, ev.button.y));
            break;
        case SDL_MOUSEMOTION:
            if (ev.motion.which == SDL_TOUCH_MOUSEID) break;
            ShowCursorAgain();
            Input::FeedPointerIsTouch(false);
            Input::FeedPointerMove(ToScreen(ev.motion.x, ev.motion.y));
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            int ww = 0, wh = 0;
            SDL_GetWindowSize(window, &ww, &wh);
            Vector2 p =
                ToScreen(ev.tfinger.x * static_cast<float>(ww), ev.tfinger.y * static_cast<float>(wh));
            Input::FeedPointerIsTouch(true);
            if (ev.type == SDL_FINGERDOWN) {
                ++fingersDown;
                // Two fingers landing in the same frame are the secondary pointer.
                if (++fingersPressedThisPump == 2) Input::FeedSecondaryPress(p);
                if (primaryFinger < 0) {
                    primaryFinger = ev.tfinger.fingerId;
                    Input::FeedPointerDown(p);
                }
            } else if (ev.type == SDL_FINGERMOTION) {
                if (ev.tfinger.fingerId == primaryFinger) Input::FeedPointerMove(p);
            } else {
                fingersDown = std::max(0, fingersDown - 1);
                if (ev.tfinger.fingerId == primaryFinger) {
                    primaryFinger = -1;
                    Input::FeedPointerUp(p);
                }
            }
            break;
        }
        default:
            if (desktopInput) desktopInput->Handle(ev);
            break;
        }
    }
    if (Input::TakeToggleFullscreen()) SetFullscreen(!fullscreen);
    HideIdleCursor();
    return keepRunning;
}

// ---- the window's geometry --------------------------------------------------------------------

bool SdlBackend::OnADisplay(int x, int y, int w, int h) {
    // At least a corner's worth of the title bar on some display, or the window opens centred.
    const SDL_Rect want{x, y, std::min(w, 64), std::min(h, 32)};
    for (int i = 0, n = SDL_GetNumVideoDisplays(); i < n; ++i) {
        SDL_Rect bounds{};
        if (SDL_GetDisplayBounds(i, &bounds) == 0 && SDL_HasIntersection(&want, &bounds)) return true;
    }
    return false;
}

void SdlBackend::SetFullscreen(bool on) {
    // A window the size of the desktop, without a change of video mode.
    if (SDL_SetWindowFullscreen(window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
        LogWarning(std::string("cannot change to fullscreen: ") + SDL_GetError());
        return;
    }
    fullscreen = on;
    lastPointerMotion = SDL_GetTicks64();
    // The resizes of the change itself arrive later; they are not the player's window.
    settleUntil = SDL_GetTicks64() + 500;
    if (!on) {
        SDL_ShowCursor(SDL_ENABLE);
        cursorHidden = false;
        if (placement.width > 0 && placement.height > 0)
            SDL_SetWindowSize(window, placement.width, placement.height);
        if (placement.hasPosition) SDL_SetWindowPosition(window, placement.x, placement.y);
    }
    placement.fullscreen = on;
    placement.Store();
    if (engine) UpdateGameArea(*engine);
}

void SdlBackend::RememberPlacement() {
    const Uint32 flags = SDL_GetWindowFlags(window);
    // Only a plain window's geometry is the player's; fullscreen and maximised are states of it.
    if (!fullscreen && SDL_GetTicks64() >= settleUntil &&
        !(flags & (SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_MAXIMIZED | SDL_WINDOW_MINIMIZED))) {
        SDL_GetWindowPosition(window, &placement.x, &placement.y);
        SDL_GetWindowSize(window, &placement.width, &placement.height);
        placement.hasPosition = true;
    }
    placement.fullscreen = fullscreen;
    placement.Store();
}

void SdlBackend::ShowCursorAgain() {
    lastPointerMotion = SDL_GetTicks64();
    if (cursorHidden) SDL_ShowCursor(SDL_ENABLE);
    cursorHidden = false;
}

void SdlBackend::HideIdleCursor() {
    constexpr std::uint64_t kIdleMs = 3000;
    if (fullscreen && !cursorHidden && SDL_GetTicks64() - lastPointerMotion >= kIdleMs) {
        SDL_ShowCursor(SDL_DISABLE);
        cursorHidden = true;
    }
}

void SdlBackend::Present(Engine& world) {
    const bool panels = ImmediateGui::HasPanels();
    const bool prepared = renderer && renderer->Prepare(world);
    world.picturesPending = renderer ? renderer->Stats().picturesMissing : 0;
    presentedLast = false;
    quietFrames = world.picturesPending > 0 ? 0 : quietFrames + 1;
    // Nothing of a new screen is shown before its pictures are ready: until they are (for half
    // a second at most) the window keeps what it showed, so the game's first frame leaves it
    // blank a little longer. Later, what comes into view waits for its pictures (see Renderer).
    if (world.ScreenSwitches() != shownScreen) {
        const std::uint64_t now = SDL_GetPerformanceCounter();
        if (heldSince == 0) heldSince = now;
        const double held =
            static_cast<double>(now - heldSince) / static_cast<double>(SDL_GetPerformanceFrequency());
        if (world.picturesPending > 0 && held < 0.5) return;
        shownScreen = world.ScreenSwitches();
        heldSince = 0;
        dirty = true;
    }
    const bool changed = prepared || dirty || panels;
    if (changed) quietFrames = 0;
    if (changed && renderer) {
        SDL_Rect area{areaX, areaY, areaW, areaH};
        if (software && !dirty && !panels) {
            // The window surface keeps the last frame: only the regions that changed are drawn
            // and put on screen.
            SDL_RenderSetViewport(sdl, &area);
            const std::vector<SDL_Rect>& regions = renderer->DrawChanges();
            if (!regions.empty()) {
                SDL_RenderFlush(sdl);
                windowRects.clear();
                for (const SDL_Rect& r : regions)
                    windowRects.push_back({r.x + areaX, r.y + areaY, r.w, r.h});
                if (SDL_UpdateWindowSurfaceRects(window, windowRects.data(),
                                                 static_cast<int>(windowRects.size())) != 0) {
                    dirty = true; // the surface went away (a resize on its way): all of it next frame
                } else {
                    if (presented++ == 0) firstPresentAt = ReadProcessStats().sinceStart;
                    presentedLast = true;
                }
            }
        } else {
            SDL_RenderSetViewport(sdl, nullptr);
            SDL_SetRenderDrawColor(sdl, 0, 0, 0, 255);
            SDL_RenderClear(sdl);
            SDL_RenderSetViewport(sdl, &area);
            renderer->DrawChanges(true);
            if (panels) {
                int dw = 0, dh = 0;
                SDL_GetRendererOutputSize(sdl, &dw, &dh);
                devGui->Frame(dw, dh, static_cast<float>(kFramePeriod));
            }
            SDL_RenderPresent(sdl);
            if (presented++ == 0) firstPresentAt = ReadProcessStats().sinceStart;
            // Panels draw over the game outside the renderer's knowledge: the frame after them is whole.
            dirty = panels;
            presentedLast = true;
        }
    }
}

double SdlBackend::WaitForNextFrame() {
    const double freq = static_cast<double>(SDL_GetPerformanceFrequency());
    // Vsync paces presented frames; every other frame sleeps out the rest of its 60th of a second,
    // or of its 30th while the game waits for the player.
    if (!(vsync && presentedLast)) {
        // A recording steps each frame by the fixed frame time: its frames keep the full rate so
        // that its game time keeps pace with the player's.
        const bool idle = quietFrames >= kQuietFramesBeforeIdle && options.record.empty();
        const double period = idle ? kIdleFramePeriod : kFramePeriod;
        const double elapsed = static_cast<double>(SDL_GetPerformanceCounter() - frameStart) / freq;
        if (elapsed < period) {
            const auto ms = static_cast<Uint32>((period - elapsed) * 1000.0);
            // An attached joystick is only heard by pumping SDL's events: then it simply sleeps.
            if (idle && eventWait && SDL_NumJoysticks() <= 0)
                eventWait->Wait(static_cast<int>(ms));
            else
                SDL_Delay(ms);
        }
    }
    std::uint64_t now = SDL_GetPerformanceCounter();
    double dt = static_cast<double>(now - lastTick) / freq;
    lastTick = frameStart = now;
    return std::clamp(dt, 1e-4, 0.25);
}

bool SdlBackend::Screenshot(const std::string& file, std::string& error) {
    if (!renderer || !engine) {
        error = "the window is not open";
        return false;
    }
    if (!ImmediateGui::HasPanels()) return renderer->SaveScreenshot(*engine, file, error);
    // With the developer panels open the window's own picture is taken, panels and all: drawn
    // whole as the next present will draw it, and read back before it is shown.
    int dw = 0, dh = 0;
    SDL_GetRendererOutputSize(sdl, &dw, &dh);
    SDL_Rect area{areaX, areaY, areaW, areaH};
    renderer->Prepare(*engine);
    SDL_RenderSetViewport(sdl, nullptr);
    SDL_SetRenderDrawColor(sdl, 0, 0, 0, 255);
    SDL_RenderClear(sdl);
    SDL_RenderSetViewport(sdl, &area);
    renderer->DrawChanges(true);
    devGui->Frame(dw, dh, static_cast<float>(kFramePeriod));
    SDL_RenderSetViewport(sdl, nullptr);
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(dw) * dh * 4);
    const bool read = SDL_RenderReadPixels(sdl, nullptr, SDL_PIXELFORMAT_RGBA32, rgba.data(), dw * 4) == 0;
    dirty = true; // the next present draws the whole window again
    if (!read) {
        error = std::string("cannot read the window back: ") + SDL_GetError();
        return false;
    }
    return WritePng(file, rgba.data(), dw, dh, error);
}

bool SdlBackend::GetWindowState(WindowState& state) const {
    if (!window) return false;
    SDL_GetWindowPosition(window, &state.x, &state.y);
    SDL_GetWindowSize(window, &state.width, &state.height);
    state.fullscreen =
        (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN_DESKTOP;
    return true;
}

bool SdlBackend::ResizeWindow(int width, int height) {
    if (!window || fullscreen) return false;
    SDL_SetWindowSize(window, width, height);
    return true;
}

bool SdlBackend::SaveWindowPicture(const std::string& file, std::string& error) {
    if (!sdl) {
        error = "the window is not open";
        return false;
    }
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(sdl, &w, &h);
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ABGR8888);
    if (!s) {
        error = SDL_GetError();
        return false;
    }
    // The whole output, outside the game's area too.
    SDL_Rect viewport{};
    SDL_RenderGetViewport(sdl, &viewport);
    SDL_RenderSetViewport(sdl, nullptr);
    bool ok = SDL_RenderReadPixels(sdl, nullptr, SDL_PIXELFORMAT_ABGR8888, s->pixels, s->pitch) == 0;
    SDL_RenderSetViewport(sdl, &viewport);
    if (ok) ok = IMG_SavePNG(s, file.c_str()) == 0;
    if (!ok) error = SDL_GetError();
    SDL_FreeSurface(s);
    return ok;
}

void SdlBackend::Close() {
    eventWait.reset();
    devGui.reset();
    desktopInput.reset();
    renderer.reset();
    if (sdl) SDL_DestroyRenderer(sdl);
    if (window) SDL_DestroyWindow(window);
    sdl = nullptr;
    window = nullptr;
    if (sdlStarted) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    sdlStarted = false;
}

std::unique_ptr<Backend> MakeBackend(const AppOptions& options) {
    // Only the headless backend takes the fixed frame time; the window measures its own.
    if (options.headless) return std::make_unique<HeadlessBackend>(options.frameTime);
    return std::make_unique<SdlBackend>(options);
}

} // namespace kami
