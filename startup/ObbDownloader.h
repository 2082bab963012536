#pragma once

#include "platform/engine/Component.h"
#include "platform/net/PlainHttpTransfer.h"

#include <cstdint>
#include <functional>
#include <string>

// The game's own expansion-file downloader: fetches the main expansion file over plain HTTP from
// the `expansion.host` server ("/obbfile/" + file name), writes it into the expansion directory
// and restarts the start screen as a first run. The network work runs on the transfer's thread;
// once a frame this component takes over its progress, so the screen keeps drawing.
class ObbDownloader final : public kami::Component {
public:
    // The single downloader, on a node "ObbDownloader" of its own that lives across screens.
    [[nodiscard]] static ObbDownloader& Instance();
    // Nulls the instance when its node goes (a test's engine ends, the game exits).
    void OnDestroy() override;

    std::string bundleIdentifier;
    int bundleVersionCode = 0;
    std::string host;
    std::string uri;
    std::string diskLocation;
    std::string fileName;
    kami::Node* requester = nullptr;
    std::uint64_t totalBytes = 0;
    std::uint64_t downloadedBytes = 0;
    std::uint64_t read = 0;
    bool isDownloading = false;
    // The last download ended without the file (why in `error`); cleared by the next start.
    bool failed = false;
    // ... because what arrived is not the expected file (its size or checksum, `expansion.*`).
    bool mismatched = false;
    std::string error;

    // Sets the file name and directory from the package id and the one version source and, with a
    // server configured, asks it for the file's length (UpdatePatchInfo); true when the main file of
    // that version is there.
    bool HasExpansionpack();
    // Asks the server for the header of the file and takes its length into `totalBytes` once it
    // answers; the exchange runs on the transfer's thread, so the frame is never held up.
    void UpdatePatchInfo();
    [[nodiscard]] bool IsQuerying() const { return query.IsRunning(); }
    // Starts the download; `ended` runs on the main thread with true once the file is in place.
    // False when it could not start (no server, no storage): nothing is written.
    bool DownloadExpansion(kami::Node* requesterNode, std::function<void(bool)> ended = {});
    void Cancel();
    // The downloader if one was made, without making it.
    [[nodiscard]] static ObbDownloader* Existing() { return instance; }
    // A requester that goes away before the end is not told of it.
    void Forget(const kami::Node* requesterNode);
    // 0 when nothing is announced yet.
    [[nodiscard]] float PercentageDone() const {
        return totalBytes == 0 ? 0.0f
                               : static_cast<float>(static_cast<double>(downloadedBytes) /
                                                    static_cast<double>(totalBytes));
    }
    [[nodiscard]] float GetDownloadSize() const { return static_cast<float>(totalBytes); }

    void Update() override;

private:
    void RunOnce();
    void SetTarget();
    [[nodiscard]] kami::PlainHttpSource Source();
    void Finish(bool ok);

    kami::PlainHttpTransfer transfer;
    kami::PlainHttpTransfer query;
    std::function<void(bool)> endedHandler;
    bool ranOnce = false;
    static inline ObbDownloader* instance = nullptr;
};

// Removes the stored keys whose absence makes the next start screen a first run.
void ForgetFirstRunKeys();
