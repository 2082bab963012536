/*
 * Keeps the log text in memory, saves it whole to disk and sends the saved file by FTP. An entry
 * passes through DebugOnly into the static debugTxt and is cut to size by Trim; WriteNewDebug then
 * starts a routine that writes the file, waits for the disk and calls UploadFile. Initiate has to
 * run before that, as it loads the earlier text and sets filePath, so Instance() calls it as soon
 * as the writer exists. FTPDebug shares none of this state and only sends data.xml.
 */
#include "services/WriteDebug.h"

#include "platform/content/Assets.h"
#include "platform/engine/Clock.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/TypeRegistry.h"
#include "platform/net/FtpUpload.h"
#include "platform/os/OsServices.h"
#include "platform/store/DiskWriter.h"
#include "platform/store/Files.h"

#include <cstdio>

std::filesystem::path WriteDebug::LogFile() {
    return kami::PersistentData::Directory() / "debug.dat";
}

std::string WriteDebug::Stamp() {
    const kami::CivilTime t = kami::Clock::ToLocal(kami::Clock::Now());
    // Hours 0 and 12 both leave remainder 0 and are shown as 12; hour 14 gives 2, with PM chosen
    // from the 24-hour value below.
    const int hour12 = t.hour % 12 == 0 ? 12 : t.hour % 12;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%d/%d/%d %d:%02d:%02d %s", t.month, t.day, t.year, hour12, t.minute,
                  t.second, t.hour < 12 ? "AM" : "PM");
    return buf;
}

WriteDebug& WriteDebug::Instance() {
    if (!instance) {
        kami::Node* node = kami::Engine::Current()->CreateRoot("WriteDebug");
        instance = node->AddComponent<WriteDebug>();
        instance->Initiate();
    }
    return *instance;
}

// When this runs on the writer that Instance() made, instance is already set, so no further node
// is created.
void WriteDebug::Start() {
    (void)Instance();
}

void WriteDebug::OnDestroy() {
    // A component that is not the registered writer leaves the pointer alone. Once cleared, the
    // next Instance() call builds a new writer.
    if (instance == this) instance = nullptr;
    // The upload goes on by itself; this writer is no longer there to hear of its end.
    if (client) client->OnCompleted({});
}

void WriteDebug::Trim() {
    if (debugTxt.size() <= maxLogBytes) return;
    // With 10 bytes too many, cut starts at 10; if bytes 10 and 11 continue a UTF-8 character, it
    // moves to 12 and slightly less than the limit is kept.
    std::size_t cut = debugTxt.size() - maxLogBytes;
    // Never in the middle of a character.
    while (cut < debugTxt.size() && (static_cast<unsigned char>(debugTxt[cut]) & 0xC0) == 0x80)
        ++cut;
    debugTxt.erase(0, cut);
}

void WriteDebug::Initiate() {
    filePath = kami::PersistentData::Directory();
    if (auto text = kami::ReadFile(LogFile())) {
        debugTxt = *text;
    } else {
        debugTxt.clear();
        if (!kami::WriteFileAtomic(LogFile(), "")) kami::LogWarning("The debug log could not be created");
    }
    Trim();
    WriteNewDebug(GetEngine().CurrentScreen() + ". Scene started and running...");
}

void WriteDebug::DebugOnly(const std::string& txt) {
    debugTxt += "\r\n" + txt + " " + Stamp();
    Trim();
}

void WriteDebug::WriteNewDebug(const std::string& txt) {
    DebugOnly(txt);
    StartRoutine(WriteAndUpload());
}

kami::Routine WriteDebug::WriteAndUpload() {
    co_await kami::NextFrame{};
    // Holds the write back while an upload is under way. debugTxt is read only after this wait, so
    // entries added meanwhile are written too.
    while (uploading)
        co_await kami::NextFrame{};
    kami::DiskWriter::Write(LogFile(), debugTxt, std::nullopt, [](const kami::WriteResult& result) {
        if (!result.ok) kami::LogWarning("The debug log could not be written: " + result.error);
    });
    // The upload reads the file, once the disk writer has written it.
    while (kami::DiskWriter::Busy(LogFile()))
        co_await kami::NextFrame{};
    UploadFile({});
}

void WriteDebug::UploadFile(std::filesystem::path path) {
    if (path.empty()) path = filePath / "debug.dat";
    FilePath = path;
    const std::string name = "debug_" + kami::FileNameSafe(kami::Os::Get().DeviceModel()) + ".txt";
    kami::FtpUploadRequest request = kami::FtpUpload::FromSettings(FilePath, name);
    // Without a configured server there is nowhere to send it; the file is still kept.
    if (request.url.empty() || request.url == name) return;
    // Set only past the return above: without a server it stays false, and WriteAndUpload never
    // waits for an upload that did not start.
    uploading = true;
    client = kami::FtpUpload::Start(std::move(request));
    // The callback uses this writer, which is why OnDestroy swaps it for an empty one. It reads
    // done before client.reset(), which may drop the last reference to it.
    client->OnCompleted([this](kami::FtpUpload& done) {
        if (!done.Succeeded()) kami::LogInfo("The debug log was not uploaded: " + done.Error());
        client.reset();
        uploading = false;
    });
}

void FTPDebug::Start() {
    UploadFile();
}

void FTPDebug::UploadFile() {
    FilePath = kami::Assets::ContentRoot() / "data.xml";
    kami::FtpUploadRequest request = kami::FtpUpload::FromSettings(FilePath, "data.xml");
    if (request.url.empty() || request.url == "data.xml") return;
    (void)kami::FtpUpload::Start(std::move(request));
}

KAMI_REGISTER_TYPES {
    kami::Register<WriteDebug>("WriteDebug")
        .KAMI_STATIC(sendDebug)
        .KAMI_STATIC(debugTxt)
        .KAMI_RUNTIME(uploading);
    kami::Register<FTPDebug>("FTPDebug");
}
