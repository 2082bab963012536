#pragma once

#include "core/PlayerData.h"
#include "platform/engine/Component.h"
#include "platform/services/SavedGames.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

// The cloud copy of the player's record: one saved game of the game-services platform holding the
// record serialised as in the save file. A read puts the copy into SaveLoadManager::cloudData for
// the save-slot screen; nothing here brings it into the game.
class GPG_CloudSaveSystem final : public kami::Component {
public:
    static inline GPG_CloudSaveSystem* _instance = nullptr;
    static inline std::string m_saveName = "default";
    static inline kami::TimeSpan totalCloudTimeSpan{}, totalLocalTimeSpan{};
    static inline bool savingToCloud = false;
    static inline bool replaceSaveFile = false;

    bool m_saving = false;
    bool tryingAuthenticate = false;
    bool manualLoad = false;

    // What the player is told about a request of theirs that failed (CloudSaveNotice shows it):
    // the kind of the last failure, and how many there were this run.
    enum class Failure { None, SignIn, Read, Write };
    static inline Failure lastFailure = Failure::None;
    static inline int failures = 0;

    // ---- runtime, readable by tests: why the last write failed (empty after one that was stored)
    std::string lastWriteError;
    // How many times the saved-game picker was shown by the last showUI.
    int pickerShown = 0;

    [[nodiscard]] static bool Authenticated();

    void Initiate();
    void Authenticate(bool authenticateWithLoad);
    void LoadFromCloud(bool manual);
    void SaveToCloud(bool manual);
    void ReplaceCloudData();
    void ReplaceLocalData();
    // The platform's saved-game picker for the signed-in player (development builds only).
    void showUI();
    using PickerDone = std::function<void(kami::PickerStatus, const kami::SavedGameMetadata&)>;
    // The picker itself: `callback` gets a selection; the player's cancel closes the picker, and
    // after an error it is shown again at most twice.
    void ShowSaveSystemUI(const std::string& user, PickerDone callback);

    [[nodiscard]] static std::optional<std::string> ToBytes();
    // A blob that is not a whole, valid record gives no record.
    [[nodiscard]] static std::shared_ptr<PlayerData> FromBytes(const std::string& bytes);
    void PickData(const std::shared_ptr<PlayerData>& progress, bool changeSave);
    [[nodiscard]] static bool FileEquals(const PlayerData* cloudData, const PlayerData* localData);
    [[nodiscard]] static bool CloudFileMoreThan(const PlayerData* cloudData, const PlayerData* localData);

    // The first show of the screen it sits on registers the service.
    void OnEnable() override { Initiate(); }
    void OnDestroy() override;

private:
    void OpenSavedGame(bool manual, bool saving);
    void Opened(kami::SavedGameStatus status, const kami::SavedGameMetadata& game);
    void Process(const std::string& bytes);
    void ShowPicker(const std::string& title, PickerDone callback, int retriesLeft);
    void UploadFailed();
    // The record ReplaceCloudData made to stand for a cloud copy that was never written: it goes
    // again if the upload fails, so that the cloud side does not show what was not stored.
    std::shared_ptr<PlayerData> madeForUpload;
    static void Report(Failure failure);
    // Callbacks reach this object only while it lives.
    std::shared_ptr<GPG_CloudSaveSystem*> self = std::make_shared<GPG_CloudSaveSystem*>(this);
};
