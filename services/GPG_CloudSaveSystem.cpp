/*
 * Moves the player's record between this device and the platform's saved games. A request goes
 * through OpenSavedGame to Opened, which either commits the serialised live record or reads the
 * stored bytes and hands them to Process. `manualLoad` and `m_saving` describe the request in
 * hand; the open and read callbacks carry their own copies of what they need and write them back
 * before going on. Callbacks also hold `self`, emptied by OnDestroy, because an answer can arrive
 * after the component is gone.
 */
#include "services/GPG_CloudSaveSystem.h"

#include "core/NewGameManager.h"
#include "core/SaveLoadManager.h"
#include "platform/engine/Log.h"
#include "platform/engine/TypeRegistry.h"

#include <cstdio>
#include <utility>

namespace {

using kami::SavedGames;
using kami::SavedGameStatus;

void LoadAll(PlayerData& record) {
    ChapterProgress chapters{NewGameManager::currentLevel, NewGameManager::ublockedLevels};
    record.LoadData(PlayerData::DataType::All, chapters);
}

bool NoSlots(const PlayerData& record) {
    return record.otherSaveFiles.empty();
}

// An index past the end is ignored, so lists of different lengths can share one loop; a slot
// already filled is kept.
void FillEmpty(std::vector<std::shared_ptr<PlayerData>>& slots, std::size_t i) {
    if (i < slots.size() && !slots[i]) slots[i] = std::make_shared<PlayerData>();
}

std::string SavedAtNow() {
    const auto t = kami::DateTime::Now().ToCivil();
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "Saved at %02d/%02d/%04d %02d:%02d:%02d", t.day, t.month, t.year,
                  t.hour, t.minute, t.second);
    return buffer;
}

} // namespace

bool GPG_CloudSaveSystem::Authenticated() {
    return SavedGames::Get().IsSignedIn();
}

void GPG_CloudSaveSystem::OnDestroy() {
    *self = nullptr;
    // Only the registered instance clears the pointer, so destroying another one does not
    // unregister it.
    if (_instance == this) _instance = nullptr;
}

// The first component to call this is registered, and later calls do nothing while it stays so. A
// silent sign-in that succeeds leads to an automatic read; one that fails is not reported.
void GPG_CloudSaveSystem::Initiate() {
    if (_instance) return;
    _instance = this;
    SavedGames::Get().SignInSilently([alive = self](bool ok) {
        if (ok && *alive) (*alive)->LoadFromCloud(false);
    });
}

void GPG_CloudSaveSystem::Authenticate(bool authenticateWithLoad) {
    tryingAuthenticate = true;
    // With a load, the sign-in goes on to a read on the player's behalf. Without one, it resumes
    // the request that OpenSavedGame left in `manualLoad` and `m_saving`.
    if (authenticateWithLoad) {
        if (!_instance) Initiate();
        m_saving = false;
        manualLoad = true;
    }
    SavedGames::Get().SignInInteractively([alive = self](bool ok) {
        GPG_CloudSaveSystem* me = *alive;
        if (!me) return;
        if (!ok) {
            me->tryingAuthenticate = false;
            replaceSaveFile = false;
            // The request is dropped; both copies stay as they were. Only the player's own
            // request is answered with a message.
            if (me->manualLoad) Report(Failure::SignIn);
            // An upload that never got started must also give up the empty record ReplaceCloudData
            // may have made for it.
            if (me->m_saving) me->UploadFailed();
            return;
        }
        if (me->m_saving)
            me->SaveToCloud(me->manualLoad);
        else
            me->LoadFromCloud(me->manualLoad);
    });
}

void GPG_CloudSaveSystem::LoadFromCloud(bool manual) {
    OpenSavedGame(manual, false);
}

void GPG_CloudSaveSystem::SaveToCloud(bool manual) {
    OpenSavedGame(manual, true);
}

// Opens the saved game for a read or a write (`Opened` goes on); signed out, only a request of
// the player's asks for the sign-in.
void GPG_CloudSaveSystem::OpenSavedGame(bool manual, bool saving) {
    // Stored before the sign-in check, because Authenticate(false) relies on both to know what to
    // resume.
    manualLoad = manual;
    m_saving = saving;
    if (Authenticated()) {
        SavedGames::Get().Open(
            m_saveName, kami::SavedGameSource::CacheOrNetwork, kami::ConflictResolution::LongestPlaytime,
            [alive = self, manual, saving](SavedGameStatus s, const kami::SavedGameMetadata& m) {
                GPG_CloudSaveSystem* me = *alive;
                if (!me) return;
                // Another request may have started meanwhile (the automatic read
                // after sign-in, a tap): this answer goes on as the request it
                // belongs to, so the player's own request is never taken for an
                // automatic one, nor a read for a write.
                me->manualLoad = manual;
                me->m_saving = saving;
                me->Opened(s, m);
            });
    } else if (manual) {
        Authenticate(false);
    }
}

void GPG_CloudSaveSystem::Opened(SavedGameStatus status, const kami::SavedGameMetadata& game) {
    if (status != SavedGameStatus::Success) {
        savingToCloud = false;
        replaceSaveFile = false;
        if (m_saving) lastWriteError = "the cloud save could not be opened";
        // A failed write is always reported, a failed read only when the player asked for it.
        if (manualLoad || m_saving) Report(m_saving ? Failure::Write : Failure::Read);
        if (m_saving) UploadFailed();
        return;
    }
    if (m_saving) {
        savingToCloud = true;
        auto bytes = ToBytes();
        // Stops before Commit, so a record that cannot be serialised leaves the cloud copy as it
        // was.
        if (!bytes) {
            replaceSaveFile = false;
            lastWriteError = "the record could not be serialised";
            kami::LogError("Cloud save: " + lastWriteError);
            Report(Failure::Write);
            UploadFailed();
            return;
        }
        kami::SavedGameUpdate update;
        update.description = SavedAtNow();
        // Ten thousand ticks make a millisecond: 600,000,000 ticks become 60,000 ms, one minute.
        // OpenSavedGame asks for conflicts to be settled by the longest playtime, so this value
        // matters for which copy wins.
        update.playedTime = std::chrono::milliseconds(SaveLoadManager::LatestData().playTime.ticks / 10'000);
        // Copied before `bytes` is moved into Commit. The callback parses exactly what was sent,
        // while the live record may have changed in the meantime.
        auto written = std::make_shared<const std::string>(*bytes);
        SavedGames::Get().Commit(game, update, std::move(*bytes),
                                 [alive = self, written](SavedGameStatus s, const kami::SavedGameMetadata&) {
                                     // The static state is updated whether or not the component
                                     // still exists; only `lastWriteError` and `madeForUpload`
                                     // need it alive.
                                     replaceSaveFile = false;
                                     if (s == SavedGameStatus::Success) {
                                         // The cloud copy is now the record as written.
                                         if (auto stored = FromBytes(*written))
                                             SaveLoadManager::cloudData = stored;
                                     }
                                     if (GPG_CloudSaveSystem* me = *alive) {
                                         if (s == SavedGameStatus::Success) {
                                             me->lastWriteError.clear();
                                             me->madeForUpload.reset();
                                         } else {
                                             me->UploadFailed();
                                             // The previous cloud copy and the local record are
                                             // both untouched; one line says why.
                                             me->lastWriteError = "the cloud save was not written";
                                         }
                                     }
                                     if (s != SavedGameStatus::Success) {
                                         kami::LogError("Cloud save: the write failed; the cloud copy "
                                                        "and this device's record are unchanged");
                                         Report(Failure::Write);
                                     }
                                 });
        return;
    }
    // `manual` is captured now, because `manualLoad` may belong to another request when the bytes
    // arrive. It is put back before Process, which reads the member, as does PickData.
    SavedGames::Get().Read(game,
                           [alive = self, manual = manualLoad](SavedGameStatus s, const std::string& bytes) {
                               if (s != SavedGameStatus::Success) {
                                   if (manual) Report(Failure::Read);
                                   return;
                               }
                               if (GPG_CloudSaveSystem* me = *alive) {
                                   me->manualLoad = manual;
                                   me->Process(bytes);
                               }
                           });
}

// Empty bytes mean there is no record in the saved game: a read the player asked for then becomes
// an upload of the local record, and an automatic one does nothing. Bytes that cannot be parsed
// leave `cloudData` as it was.
void GPG_CloudSaveSystem::Process(const std::string& bytes) {
    if (!bytes.empty()) {
        auto record = FromBytes(bytes);
        if (!record) {
            kami::LogError("Cloud save: the saved game is not a readable record; it was left alone");
            if (manualLoad) Report(Failure::Read);
            return;
        }
        SaveLoadManager::cloudData = record;
        PickData(record, false);
    } else if (manualLoad) {
        ReplaceCloudData();
        // The upload just requested is not affected: its open callback holds its own `manual`,
        // which is true.
        manualLoad = false;
    }
}

// Copies no cloud progress into the live record. A manual or `changeSave` call saves the local
// record if there is no `progress`; an automatic one keeps `progress` in `cloudData` if its
// playtime is the longer.
void GPG_CloudSaveSystem::PickData(const std::shared_ptr<PlayerData>& progress, bool changeSave) {
    if (manualLoad || changeSave) {
        if (!progress) SaveLoadManager::SavePlayer(PlayerData::DataType::All);
    } else if (progress && SaveLoadManager::LatestData().playTime < progress->playTime) {
        SaveLoadManager::cloudData = progress;
    }
}

void GPG_CloudSaveSystem::UploadFailed() {
    // `cloudData` is dropped only while it is still the empty record made for this upload, which
    // would otherwise pass for a real cloud copy. A record read from the cloud since then is a
    // different object and stays.
    if (madeForUpload && SaveLoadManager::cloudData == madeForUpload) SaveLoadManager::cloudData.reset();
    madeForUpload.reset();
}

void GPG_CloudSaveSystem::ReplaceCloudData() {
    // With no cloud record known, an empty one is made and remembered in `madeForUpload`. This has
    // to precede SaveToCloud, whose failure paths look at both pointers.
    if (!SaveLoadManager::cloudData) {
        SaveLoadManager::cloudData = std::make_shared<PlayerData>();
        madeForUpload = SaveLoadManager::cloudData;
    }
    replaceSaveFile = true;
    PlayerData& cloud = *SaveLoadManager::cloudData;
    PlayerData& live = SaveLoadManager::LatestData();
    // A record without slots gets three. The loop then follows the live record: with five live
    // slots and three in the cloud, indices 3 and 4 are filled on the live side only.
    if (NoSlots(cloud)) cloud.otherSaveFiles = std::vector<std::shared_ptr<PlayerData>>(3);
    if (NoSlots(live)) live.otherSaveFiles = std::vector<std::shared_ptr<PlayerData>>(3);
    for (std::size_t i = 0; i < live.otherSaveFiles.size(); ++i) {
        FillEmpty(cloud.otherSaveFiles, i);
        FillEmpty(live.otherSaveFiles, i);
    }
    SaveToCloud(true);
    LoadAll(*SaveLoadManager::cloudData);
}

void GPG_CloudSaveSystem::ReplaceLocalData() {
    // Without a cloud record in memory nothing is touched, and `replaceSaveFile` is not raised.
    if (!SaveLoadManager::cloudData) return;
    replaceSaveFile = true;
    PlayerData& cloud = *SaveLoadManager::cloudData;
    PlayerData& live = SaveLoadManager::LatestData();
    if (NoSlots(cloud)) cloud.otherSaveFiles = std::vector<std::shared_ptr<PlayerData>>(3);
    if (NoSlots(live)) live.otherSaveFiles = std::vector<std::shared_ptr<PlayerData>>(3);
    // Here the cloud's slot count sets the range, the reverse of ReplaceCloudData.
    for (std::size_t i = 0; i < cloud.otherSaveFiles.size(); ++i) {
        FillEmpty(live.otherSaveFiles, i);
        FillEmpty(cloud.otherSaveFiles, i);
    }
    LoadAll(SaveLoadManager::LatestData());
    // Saved last, so that the filled slots and the effect of LoadAll are included.
    SaveLoadManager::SavePlayer(PlayerData::DataType::All);
}

// The growing count lets an observer notice a failure of the same kind as the one before.
void GPG_CloudSaveSystem::Report(Failure failure) {
    lastFailure = failure;
    ++failures;
}

void GPG_CloudSaveSystem::showUI() {
    if (!Authenticated()) return;
    ShowSaveSystemUI(SavedGames::Get().PlayerName(),
                     [](kami::PickerStatus, const kami::SavedGameMetadata&) {});
}

void GPG_CloudSaveSystem::ShowSaveSystemUI(const std::string& user, PickerDone callback) {
    // The saved-game client of the platform exists for a signed-in player only.
    if (!Authenticated()) {
        kami::LogError("Save Game client is null...");
        return;
    }
    pickerShown = 0;
    // Two retries allow at most three showings, which `pickerShown`, reset just above, counts.
    ShowPicker(user + "'s saves", std::move(callback), 2);
}

// A selection goes to the callback and the player's cancel closes the picker. An error (the
// store could not be listed, the chosen game not opened) shows it again, at most `retriesLeft`
// more times, so that a store that keeps failing cannot hold the player in it.
void GPG_CloudSaveSystem::ShowPicker(const std::string& title, PickerDone callback, int retriesLeft) {
    ++pickerShown;
    SavedGames::Get().ShowPicker(title, 3, true, true,
                                 [alive = self, title, callback = std::move(callback), retriesLeft](
                                     kami::PickerStatus status, const kami::SavedGameMetadata& game) mutable {
                                     // The callback hears of a selection only: a cancel, or a
                                     // failure with no retries left, ends without calling it.
                                     if (status == kami::PickerStatus::Selected) {
                                         if (callback) callback(status, game);
                                         return;
                                     }
                                     // The callback moves on to the next picker, which is why the
                                     // lambda is mutable. A destroyed component ends the chain.
                                     if (status == kami::PickerStatus::Failed && retriesLeft > 0 && *alive)
                                         (*alive)->ShowPicker(title, std::move(callback), retriesLeft - 1);
                                 });
}

std::optional<std::string> GPG_CloudSaveSystem::ToBytes() {
    return SaveLoadManager::Serialize(SaveLoadManager::LatestData());
}

std::shared_ptr<PlayerData> GPG_CloudSaveSystem::FromBytes(const std::string& bytes) {
    // Empty input gives null without reaching Deserialize; Process treats null as an unreadable
    // record.
    if (bytes.empty()) return nullptr;
    return SaveLoadManager::Deserialize(bytes);
}

// Equal means equal playtimes, not equal contents, and two nulls are equal. If both records have
// slots, the local ones are compared one by one with a missing slot taken as zero; otherwise the
// records' own playtimes decide. Local slots of 10 and 0 minutes match a cloud record with a
// single slot of 10.
bool GPG_CloudSaveSystem::FileEquals(const PlayerData* cloud, const PlayerData* local) {
    if (!cloud || !local) return cloud == local;
    if (!NoSlots(*cloud) && !NoSlots(*local)) {
        for (std::size_t i = 0; i < local->otherSaveFiles.size(); ++i) {
            const PlayerData* c = i < cloud->otherSaveFiles.size() ? cloud->otherSaveFiles[i].get() : nullptr;
            const PlayerData* l = local->otherSaveFiles[i].get();
            const kami::TimeSpan ct = c ? c->playTime : kami::TimeSpan{};
            const kami::TimeSpan lt = l ? l->playTime : kami::TimeSpan{};
            if (ct != lt) return false;
        }
        return true;
    }
    return cloud->playTime == local->playTime;
}

bool GPG_CloudSaveSystem::CloudFileMoreThan(const PlayerData* cloud, const PlayerData* local) {
    if (!local || NoSlots(*local)) return cloud == nullptr;
    if (!cloud || NoSlots(*cloud)) return false;
    for (const auto& slot : cloud->otherSaveFiles)
        totalCloudTimeSpan = slot ? slot->playTime : kami::TimeSpan{};
    for (const auto& slot : local->otherSaveFiles)
        totalLocalTimeSpan = slot ? slot->playTime : kami::TimeSpan{};
    return totalCloudTimeSpan > totalLocalTimeSpan;
}

KAMI_REGISTER_TYPES {
    kami::Register<GPG_CloudSaveSystem>("GPG_CloudSaveSystem")
        .KAMI_STATIC(m_saveName)
        .KAMI_STATIC(savingToCloud)
        .KAMI_STATIC(replaceSaveFile)
        .KAMI_RUNTIME(m_saving)
        .KAMI_RUNTIME(tryingAuthenticate)
        .KAMI_RUNTIME(manualLoad)
        .KAMI_STATIC(failures)
        .KAMI_RUNTIME(lastWriteError)
        .KAMI_RUNTIME(pickerShown)
        .KAMI_METHOD(Initiate)
        .KAMI_METHOD(Authenticate)
        .KAMI_METHOD(LoadFromCloud)
        .KAMI_METHOD(SaveToCloud)
        .KAMI_METHOD(ReplaceCloudData)
        .KAMI_METHOD(ReplaceLocalData)
        .KAMI_METHOD(showUI);
}
