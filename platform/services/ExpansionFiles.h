#pragma once

#include "platform/net/PlainHttpTransfer.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace kami {

// The platform's expansion-file downloader: where the large asset files of the game live and
// how they are fetched when missing.
class ExpansionFiles {
public:
    virtual ~ExpansionFiles() = default;
    [[nodiscard]] virtual bool IsAvailable() = 0;
    // None when external storage is unavailable.
    [[nodiscard]] virtual std::optional<std::filesystem::path> ExpansionDirectory() = 0;
    // The file of the current version, if it exists.
    [[nodiscard]] virtual std::optional<std::filesystem::path> MainFilePath() = 0;
    [[nodiscard]] virtual std::optional<std::filesystem::path> PatchFilePath() = 0;
    [[nodiscard]] virtual int ExpansionVersion() = 0;
    // Starts fetching the missing files; the platform reports back when it is done.
    virtual void StartFetch() = 0;
    [[nodiscard]] virtual bool IsFetching() const = 0;
    // Advances a fetch the game runs itself; called once a frame by PlatformServices::Poll.
    virtual void Step() {}

    [[nodiscard]] static ExpansionFiles& Get();
    static void Install(std::unique_ptr<ExpansionFiles> files);
    // "main." + version + "." + package id + ".obb" (or "patch.").
    [[nodiscard]] static std::string FileName(std::string_view kind, int version, std::string_view packageId);
};

// Desktop: the `expansion.directory` setting (default <external storage>/Android/obb/<package>/),
// fetched from the `expansion.host` server under "/obbfile/" with the plain HTTP transfer, whose
// thread does the network work; PlatformServices::Poll takes over its progress once a frame.
class DesktopExpansionFiles final : public ExpansionFiles {
public:
    // Only with a server and a directory to put the file in; otherwise the assets ship with the
    // game and there is nothing to check.
    [[nodiscard]] bool IsAvailable() override;
    [[nodiscard]] std::optional<std::filesystem::path> ExpansionDirectory() override;
    [[nodiscard]] std::optional<std::filesystem::path> MainFilePath() override;
    [[nodiscard]] std::optional<std::filesystem::path> PatchFilePath() override;
    [[nodiscard]] int ExpansionVersion() override;
    void StartFetch() override;
    [[nodiscard]] bool IsFetching() const override { return transfer.IsRunning(); }

    // Called with true once the file is in place, false when the fetch failed (main thread).
    void OnFetchEnded(std::function<void(bool)> handler) { fetchEnded = std::move(handler); }
    void Step() override;
    [[nodiscard]] const PlainHttpTransfer& Transfer() const { return transfer; }

private:
    std::optional<std::filesystem::path> Existing(std::string_view kind);

    PlainHttpTransfer transfer;
    std::function<void(bool)> fetchEnded;
};

} // namespace kami
