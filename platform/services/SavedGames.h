#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kami {

enum class SavedGameStatus { Success, AuthenticationError, BadInputError, TimeoutError, InternalError };
enum class SavedGameSource { CacheOrNetwork, NetworkOnly };
enum class ConflictResolution { LongestPlaytime };
enum class PickerStatus { Selected, Closed, Failed };

struct SavedGameMetadata {
    std::string name;
    std::string version; // empty: never written
    std::string description;
    std::chrono::milliseconds playedTime{0};
    std::int64_t modifiedMs = 0; // Unix time of the write
    [[nodiscard]] bool IsWritten() const { return !version.empty(); }
};

struct SavedGameUpdate {
    std::optional<std::string> description;
    std::optional<std::chrono::milliseconds> playedTime;
};

struct PickerRequest {
    std::string title;
    int maxShown = 3;
    bool allowCreate = true;
    bool allowDelete = true;
    std::vector<SavedGameMetadata> games;
    // Removes a saved game with all its versions (set when deleting is allowed); `done` tells
    // whether it went.
    std::function<void(const std::string& name, std::function<void(bool removed)> done)> remove;
};
struct PickerChoice {
    PickerStatus status = PickerStatus::Closed;
    std::string name; // the chosen game (or the name of a new one)
};

// The game-services platform: sign-in and a per-player store of named saved games. Every
// callback runs on the main thread, after the call that asked for it has returned.
class SavedGames {
public:
    using SignInCallback = std::function<void(bool signedIn)>;
    using OpenCallback = std::function<void(SavedGameStatus, const SavedGameMetadata&)>;
    using ReadCallback = std::function<void(SavedGameStatus, const std::string& bytes)>;
    using PickerCallback = std::function<void(PickerStatus, const SavedGameMetadata&)>;
    using PickerPresenter =
        std::function<void(const PickerRequest&, std::function<void(PickerChoice)> answer)>;

    virtual ~SavedGames() = default;

    virtual void SignInSilently(SignInCallback done) = 0;
    virtual void SignInInteractively(SignInCallback done) = 0;
    [[nodiscard]] virtual bool IsSignedIn() const = 0;
    [[nodiscard]] virtual std::string PlayerName() const = 0;
    // Encoded picture (PNG or the like); empty when there is none.
    [[nodiscard]] virtual std::string PlayerPicture() const = 0;
    virtual void SignOut() = 0;

    // Opens (or creates) a saved game. Versions written concurrently from elsewhere are reduced
    // to one by `resolution` before the callback sees the metadata.
    virtual void Open(const std::string& name, SavedGameSource source, ConflictResolution resolution,
                      OpenCallback done) = 0;
    // The bytes of the opened version; empty for a game never written.
    virtual void Read(const SavedGameMetadata& game, ReadCallback done) = 0;
    virtual void Commit(const SavedGameMetadata& game, const SavedGameUpdate& update, std::string bytes,
                        OpenCallback done) = 0;
    virtual void ShowPicker(const std::string& title, int maxShown, bool allowCreate, bool allowDelete,
                            PickerCallback done) = 0;

    [[nodiscard]] static SavedGames& Get();
    static void Install(std::unique_ptr<SavedGames> games);
};

} // namespace kami
