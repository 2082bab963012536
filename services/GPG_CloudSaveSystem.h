#pragma once

#include "core/PlayerData.h"
#include "platform/engine/Component.h"
#include "platform/services/SavedGames.h"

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

    // ---- runtime, readable by tests: why the last write failed (empty after one that was stored)
    std::string lastWriteError;

    [[nodiscard]] static bool Authenticated();

    void Initiate();
    void Authenticate(bool authenticateWithLoad);
    void LoadFromCloud(bool manual);
    void SaveToCloud(bool manual);
    void ReplaceCloudData();
    void ReplaceLocalData();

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
    // Callbacks reach this object only while it lives.
    std::shared_ptr<GPG_CloudSaveSystem*> self = std::make_shared<GPG_CloudSaveSystem*>(this);
};
