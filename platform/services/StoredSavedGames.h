#pragma once

#include "platform/services/SavedGameStore.h"
#include "platform/services/SavedGames.h"

#include <memory>

namespace kami {

// The desktop saved-games service over a store (a directory or a WebDAV server).
//
// Each write adds a new version of the game ("<name>/<version>.data" and its ".meta") and then
// removes the version it was based on. Two machines that write from the same version therefore
// leave two versions behind: a conflict, which the next Open settles by the resolution rule
// (the longest play time wins; then the later write) and removes the losers.
class StoredSavedGames final : public SavedGames {
public:
    explicit StoredSavedGames(std::shared_ptr<SavedGameStore> store, std::string playerName = {},
                              std::string playerPictureFile = {});
    // From the `savedGames.*` settings; a WebDAV address must be https unless
    // `savedGames.allowPlainHttp` is true (basic authentication would go out in the clear).
    [[nodiscard]] static std::unique_ptr<StoredSavedGames> FromSettings();

    void SignInSilently(SignInCallback done) override;
    void SignInInteractively(SignInCallback done) override;
    [[nodiscard]] bool IsSignedIn() const override { return state->signedIn; }
    [[nodiscard]] std::string PlayerName() const override;
    [[nodiscard]] std::string PlayerPicture() const override;
    void SignOut() override { state->signedIn = false; }

    void Open(const std::string& name, SavedGameSource source, ConflictResolution resolution,
              OpenCallback done) override;
    void Read(const SavedGameMetadata& game, ReadCallback done) override;
    void Commit(const SavedGameMetadata& game, const SavedGameUpdate& update, std::string bytes,
                OpenCallback done) override;
    void ShowPicker(const std::string& title, int maxShown, bool allowCreate, bool allowDelete,
                    PickerCallback done) override;

    // The game's own picker panel; without one the picker closes at once with Closed.
    void SetPickerPresenter(PickerPresenter presenter) { state->presenter = std::move(presenter); }

    // Saved game names are plain words: letters, digits, '.', '-', '_' (never "." or "..").
    [[nodiscard]] static bool IsValidName(const std::string& name);
    [[nodiscard]] static std::string EncodeMetadata(const SavedGameMetadata& meta);
    [[nodiscard]] static std::optional<SavedGameMetadata>
    DecodeMetadata(const std::string& name, const std::string& version, const std::string& text);

    struct State {
        std::shared_ptr<SavedGameStore> store;
        bool signedIn = false;
        std::string playerName;
        std::string pictureFile;
        PickerPresenter presenter;
    };

private:
    void SignIn(SignInCallback done);
    std::shared_ptr<State> state;
};

} // namespace kami
