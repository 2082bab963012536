/*
 * Puts a sign-in panel on the immediate-mode GUI while the component is enabled in a development
 * run. The GUI calls Draw through a callback, and Draw shows either the signed-in player or a
 * sign-in button. Signing in ends in a second callback that updates status and pending. Both
 * callbacks hold the shared self pointer, which OnDestroy sets to null, so a late one finds no
 * object and does nothing.
 */
#include "services/MainGui.h"

#include "core/NewGameManager.h"
#include "platform/engine/TypeRegistry.h"
#include "platform/services/SavedGames.h"
#include "platform/ui/Sprite.h"

#include <algorithm>

namespace {

// The side of the square the player's picture is fitted into.
constexpr float kPictureSide = 200;

} // namespace

void MainGui::Awake() {
    // Activates the game services (made from the settings on first use).
    (void)kami::SavedGames::Get();
}

void MainGui::OnEnable() {
    // A panel id of 0 means none is registered, so enabling twice does not add a second panel.
    if (panel || !NewGameManager::developmentRun) return;
    panel = kami::ImmediateGui::AddPanel("Sign-in", [alive = self](kami::ImmediateGui& gui) {
        if (MainGui* me = *alive) me->Draw(gui);
    });
}

void MainGui::OnDisable() {
    if (panel) kami::ImmediateGui::RemovePanel(panel);
    panel = 0;
}

void MainGui::OnDestroy() {
    OnDisable();
    *self = nullptr;
}

std::shared_ptr<kami::Sprite> MainGui::Picture() {
    std::string bytes = kami::SavedGames::Get().PlayerPicture();
    // The sprite is kept between frames and decoded again only when the bytes differ or no sprite
    // exists for bytes that are there.
    if (bytes != pictureBytes || (!picture && !bytes.empty())) {
        pictureBytes = std::move(bytes);
        picture.reset();
        if (!pictureBytes.empty()) {
            std::string error;
            picture =
                kami::Sprite::FromBytes({pictureBytes.begin(), pictureBytes.end()}, "player picture", error);
        }
    }
    return picture;
}

void MainGui::Draw(kami::ImmediateGui& gui) {
    auto& games = kami::SavedGames::Get();
    gui.Label(status);
    // While a sign-in is running only the status label is drawn, so a second one cannot be
    // started.
    if (pending) return;
    if (games.IsSignedIn()) {
        // Sizes of zero are ruled out because the scale divides by them. The smaller ratio keeps
        // the proportions: 400 by 100 gives min(0.5, 2) and is drawn 200 by 50, while a small
        // picture is enlarged.
        if (auto sprite = Picture(); sprite && sprite->nativeSize.x > 0 && sprite->nativeSize.y > 0) {
            const float scale =
                std::min(kPictureSide / sprite->nativeSize.x, kPictureSide / sprite->nativeSize.y);
            gui.Picture(sprite, {sprite->nativeSize.x * scale, sprite->nativeSize.y * scale});
        } else {
            gui.Label("No image available");
        }
        // Set before the button is handled, so that "Signing out." is not overwritten in the same
        // frame.
        status = "Ready";
        if (gui.Button("Sign Out")) {
            games.SignOut();
            status = "Signing out.";
        }
        return;
    }
    if (gui.Button("Authenticate")) {
        // Set before the call: should the callback run at once, setting it afterwards would leave
        // the panel waiting for good.
        pending = true;
        status = "Authenticating...";
        games.SignInInteractively([alive = self](bool ok) {
            MainGui* me = *alive;
            if (!me) return;
            me->pending = false;
            me->status = ok ? "Welcome " + kami::SavedGames::Get().PlayerName() : "Authentication failed.";
        });
    }
}

KAMI_REGISTER_TYPES {
    kami::Register<MainGui>("MainGui").KAMI_RUNTIME(status).KAMI_RUNTIME(pending);
}
