// The debug log of a screen that carries a WriteDebug: its file, its entries and its upload to a
// real FTP server on loopback (with TLS), and a server that never answers.
#include "tests/core/GameFixture.h"

#include "platform/engine/Clock.h"
#include "platform/engine/Log.h"
#include "platform/net/FtpUpload.h"
#include "platform/net/Network.h"
#include "platform/os/DesktopOs.h"
#include "platform/settings/Settings.h"
#include "platform/store/Files.h"
#include "services/WriteDebug.h"
#include "tests/net/TestServers.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <mutex>

using kami::Settings;

namespace {

std::mutex logMutex;
std::string logged;

struct DebugLog : ::testing::Test {
    void SetUp() override {
        Settings::Clear();
        WriteDebug::debugTxt.clear();
        auto py = kamitest::PythonWith("pyftpdlib, OpenSSL");
        if (!py) GTEST_SKIP() << "python3-pyftpdlib and python3-openssl are not installed";
        python = *py;
        std::filesystem::create_directories(root());
        cert = kamitest::MakeCertificate(dir.Path(), "ftp");
        ASSERT_TRUE(cert);
        dynamic_cast<kami::DesktopOs&>(kami::Os::Get()).SetDeviceModel("Pixel 7/Pro (ß)");
        logged.clear();
        kami::Log::SetSink([](kami::LogLevel, std::string_view line) {
            std::lock_guard lock(logMutex);
            logged += std::string(line) + "\n";
        });
        f.engine.AddSystem(&net);
    }
    void TearDown() override {
        kami::FtpUpload::CancelAll();
        kami::Log::SetSink(nullptr);
        kami::Clock::Pin(std::nullopt);
        Settings::Clear();
    }
    std::filesystem::path root() const { return dir.Path() / "ftproot"; }
    void UseFtp(int port) {
        Settings::Set("ftp.url", "ftp://127.0.0.1:" + std::to_string(port) + "/");
        Settings::Set("ftp.user", "maker");
        Settings::Set("ftp.password", "s3cret-pass");
        Settings::Set("net.caFile", cert->cert.string());
    }
    int ServeFtp(kamitest::ServerProcess& server) {
        std::string error;
        EXPECT_TRUE(
            server.Start({python, kamitest::ServerScript("ftp_server.py").string(), "--root", root().string(),
                          "--user", "maker", "--password", "s3cret-pass", "--tls", "--cert",
                          cert->cert.string(), "--key", cert->key.string(), "--tls-required"},
                         &error))
            << error;
        return server.Port();
    }
    WriteDebug* Place() {
        kami::Node* n = f.engine.CreateRoot("Logged");
        auto* w = n->AddComponent<WriteDebug>();
        f.Frames(1);
        return w;
    }
    bool Until(const std::function<bool()>& done, double seconds = 20) {
        return kamitest::PollUntil(
            [&] {
                f.Frames(1);
                return done();
            },
            seconds);
    }
    std::string Uploaded() const {
        return kami::ReadFile(root() / "debug_Pixel_7_Pro_____.txt").value_or("");
    }

    struct NetPoll final : kami::EngineSystem {
        void BeginFrame() override { kami::Network::Poll(); }
    } net;
    std::string python;
    kamitest::TempDir dir;
    std::optional<kamitest::Certificate> cert;
    GameFixture f{"StartScene", std::string(KAMISHIBAI_SOURCE_DIR) + "/content"};
};

} // namespace

// A first start: the file is made, one frame later it holds the start entry, and it is uploaded
// over TLS under the device model with every character outside [A-Za-z0-9._-] made "_". No log line
// carries the password.
TEST_F(DebugLog, TheFirstEntryIsWrittenAndUploaded) {
    kamitest::ServerProcess server;
    UseFtp(ServeFtp(server));
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    using namespace std::chrono;
    kami::Clock::Pin(sys_days{year{2027} / 1 / 3} + hours{14} + minutes{5} + seconds{9});
    Place();
    ASSERT_TRUE(WriteDebug::instance);
    EXPECT_EQ(WriteDebug::instance->GetNode()->name, "WriteDebug");
    const std::string first = "\r\nStartScene. Scene started and running... 1/3/2027 2:05:09 PM";
    ASSERT_TRUE(Until([&] { return kami::ReadFile(WriteDebug::LogFile()).value_or("") == first; }));
    ASSERT_TRUE(Until([&] { return Uploaded() == first && !WriteDebug::instance->uploading; }));
    std::lock_guard lock(logMutex);
    EXPECT_EQ(logged.find("s3cret-pass"), std::string::npos) << logged;
}

// Two entries in one frame: both are in the log, one upload runs at a time, and the second routine
// waits for the first upload before writing and sending the whole log again.
TEST_F(DebugLog, TwoEntriesInOneFrameUploadOneAfterTheOther) {
    kamitest::ServerProcess server;
    UseFtp(ServeFtp(server));
    WriteDebug* w = Place();
    ASSERT_TRUE(Until([&] { return !WriteDebug::instance->uploading && !Uploaded().empty(); }));
    w = WriteDebug::instance;
    w->WriteNewDebug("first");
    w->WriteNewDebug("second");
    EXPECT_NE(WriteDebug::debugTxt.find("\r\nfirst "), std::string::npos);
    EXPECT_NE(WriteDebug::debugTxt.find("\r\nsecond "), std::string::npos);
    std::size_t most = 0;
    bool sawSecondWait = false;
    ASSERT_TRUE(Until([&] {
        most = std::max(most, kami::FtpUpload::ActiveCount());
        sawSecondWait |= w->uploading;
        return sawSecondWait && !w->uploading && kami::FtpUpload::ActiveCount() == 0 &&
               Uploaded() == WriteDebug::debugTxt;
    }));
    EXPECT_EQ(most, 1u) << "never two uploads at once";
    EXPECT_EQ(kami::ReadFile(WriteDebug::LogFile()).value_or(""), WriteDebug::debugTxt);
}

// A server that accepts and never answers: the upload ends in its time-out as a failure, so the
// writer is free again and the next entry is written.
TEST_F(DebugLog, AStalledServerEndsInTheTimeOut) {
    kamitest::ServerProcess silent;
    std::string error;
    ASSERT_TRUE(
        silent.Start({python, kamitest::ServerScript("http_server.py").string(), "--mode", "silent"}, &error))
        << error;
    UseFtp(silent.Port());
    Settings::Set("ftp.timeout", "2");
    WriteDebug* w = Place();
    ASSERT_TRUE(Until([&] { return WriteDebug::instance->uploading; }));
    w = WriteDebug::instance;
    ASSERT_TRUE(Until([&] { return !w->uploading; }, 30)) << "the upload completes as a failure";
    w->WriteNewDebug("after the time-out");
    ASSERT_TRUE(Until([&] {
        return kami::ReadFile(WriteDebug::LogFile()).value_or("").find("after the time-out") !=
               std::string::npos;
    }));
}

// The log keeps its newest 256 KiB: an old, long file is cut from the front and the new entry is at
// its end.
TEST_F(DebugLog, TheLogKeepsItsNewestPart) {
    ASSERT_TRUE(kami::WriteFileAtomic(WriteDebug::LogFile(), std::string(300 * 1024, 'x')));
    Place();
    ASSERT_TRUE(Until([&] {
        auto text = kami::ReadFile(WriteDebug::LogFile()).value_or("");
        return text.find("Scene started") != std::string::npos;
    }));
    const std::string text = *kami::ReadFile(WriteDebug::LogFile());
    EXPECT_LE(text.size(), WriteDebug::maxLogBytes);
    EXPECT_NE(text.find("\r\nStartScene. Scene started and running... "), std::string::npos);
    EXPECT_EQ(text.substr(0, 10), std::string(10, 'x'));
}
