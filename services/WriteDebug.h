#pragma once

#include "platform/engine/Component.h"

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>

namespace kami {
class FtpUpload;
}

// A small text log of the game's run ("debug.dat" in the persistent data directory), sent whole to
// the FTP server of the `ftp.*` settings after every entry as "debug_<device model>.txt". Only a
// screen that carries this component logs anything.
class WriteDebug final : public kami::Component {
public:
    static inline bool sendDebug = false;
    static inline WriteDebug* instance = nullptr;
    static inline std::string debugTxt;
    // The log keeps only its newest part.
    static constexpr std::size_t maxLogBytes = 256 * 1024;

    std::filesystem::path filePath;
    bool uploading = false;
    std::filesystem::path FilePath;

    // The log writer of this screen, made (and initiated) on first use.
    [[nodiscard]] static WriteDebug& Instance();

    void Start() override;
    void OnDestroy() override;

    void Initiate();
    void WriteNewDebug(const std::string& txt);
    void DebugOnly(const std::string& txt);
    void UploadFile(std::filesystem::path path);
    // The local date and time as the log writes it ("1/3/2027 2:05:09 PM").
    [[nodiscard]] static std::string Stamp();
    [[nodiscard]] static std::filesystem::path LogFile();

private:
    kami::Routine WriteAndUpload();
    static void Trim();

    std::shared_ptr<kami::FtpUpload> client;
};

// Uploads the data file of the content once when its screen starts (a developer aid).
class FTPDebug final : public kami::Component {
public:
    std::filesystem::path FilePath;
    void Start() override;
    void UploadFile();
};
