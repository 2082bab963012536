/*
 * Checks FTP uploads against local servers: delivery of callbacks, the choice between TLS and
 * plain, and secrecy of the password. Each test starts a server on a shared root directory, builds
 * a request for it, and polls until the upload ends. The outcome is then judged twice, by the
 * upload's own flags and by whether the file exists under that root. One test also captures the
 * log and searches it for passwords.
 */
#include "platform/net/FtpUpload.h"
#include "platform/engine/Log.h"
#include "platform/net/Network.h"
#include "platform/settings/Settings.h"
#include "platform/store/Files.h"
#include "tests/net/TestServers.h"

#include <gtest/gtest.h>

#include <mutex>
#include <thread>

using kami::FtpUpload;
using kami::Settings;

namespace {

// Held for each append and for the final search, so a line logged from another thread cannot race
// with the check.
std::mutex logMutex;
std::string logged;
void Capture(kami::LogLevel, std::string_view line) {
    std::lock_guard lock(logMutex);
    logged += std::string(line) + "\n";
}

class FtpUploadTest : public ::testing::Test {
protected:
    void SetUp() override {
        Settings::Clear();
        auto py = kamitest::PythonWith("pyftpdlib, OpenSSL");
        // A skip here returns from SetUp and the test body does not run, but TearDown still does,
        // so TearDown must not rely on the fields set below.
        if (!py)
            GTEST_SKIP() << "python3-pyftpdlib and python3-openssl are not installed (tools/test-packages)";
        python = *py;
        std::filesystem::create_directories(root());
        cert = kamitest::MakeCertificate(dir.Path(), "ftp");
        // This must be fatal, because Serve and the tests dereference cert without checking it.
        ASSERT_TRUE(cert) << "openssl could not make a certificate";
        local = dir.Path() / "debug.dat";
        ASSERT_TRUE(
            kami::WriteFileAtomic(local, "\r\nStartScene. Scene started and running... 23/12/2026 10:00:00"));
    }
    void TearDown() override {
        // Uploads are cancelled first, so one left over from a failed wait does not run on into
        // the next test or outlive the temporary directory, which goes after TearDown.
        FtpUpload::CancelAll();
        kami::Log::SetSink(nullptr);
        Settings::Clear();
    }
    std::filesystem::path root() const { return dir.Path() / "ftproot"; }

    // tlsRequired has an effect only together with tls; without tls the server gets no certificate
    // arguments at all.
    int Serve(kamitest::ServerProcess& server, bool tls, bool tlsRequired = false) {
        std::vector<std::string> argv{python,       kamitest::ServerScript("ftp_server.py").string(),
                                      "--root",     root().string(),
                                      "--user",     "maker",
                                      "--password", "s3cret-pass"};
        if (tls) {
            argv.insert(argv.end(), {"--tls", "--cert", cert->cert.string(), "--key", cert->key.string()});
            if (tlsRequired) argv.push_back("--tls-required");
        }
        std::string error;
        EXPECT_TRUE(server.Start(argv, &error)) << error;
        return server.Port();
    }
    // Leaves allowPlain and caFile at their defaults, so each test states its own TLS policy. The
    // file name in the address is the one the tests look for under root().
    kami::FtpUploadRequest Request(int port, std::string password = "s3cret-pass") {
        kami::FtpUploadRequest r;
        r.localFile = local;
        r.url = "ftp://127.0.0.1:" + std::to_string(port) + "/debug_Model_X.txt";
        r.user = "maker";
        r.password = std::move(password);
        r.timeoutSeconds = 5;
        return r;
    }
    static void Finish(const std::shared_ptr<FtpUpload>& u) {
        // IsDone alone is not enough: waiting for the active count to reach zero as well means no
        // upload is still running when the files are inspected. A failed ASSERT leaves only this
        // helper, and the caller carries on.
        ASSERT_TRUE(kamitest::PollUntil([&] { return u->IsDone() && FtpUpload::ActiveCount() == 0; }, 20));
    }

    std::string python;
    kamitest::TempDir dir;
    std::optional<kamitest::Certificate> cert;
    std::filesystem::path local;
};

TEST_F(FtpUploadTest, UploadReportsOnTheMainThreadAndStoresTheFile) {
    kamitest::ServerProcess server;
    int port = Serve(server, true);
    auto request = Request(port);
    // The server's own certificate serves as the CA file, which is what makes it trusted here.
    request.caFile = cert->cert.string();
    auto upload = FtpUpload::Start(request);
    auto mainThread = std::this_thread::get_id();
    int completions = 0;
    std::uint64_t lastProgress = 0;
    // The handlers are set after Start, which works only if nothing is delivered before this
    // thread first polls.
    upload->OnProgress([&](std::uint64_t sent, std::uint64_t) {
        EXPECT_EQ(std::this_thread::get_id(), mainThread);
        lastProgress = sent;
    });
    upload->OnCompleted([&](FtpUpload& u) {
        EXPECT_EQ(std::this_thread::get_id(), mainThread);
        ++completions;
        EXPECT_TRUE(u.Succeeded()) << u.Error();
    });
    // Once the caller's pointer is gone, the upload must be kept alive elsewhere until it
    // completes and then released; the weak pointer shows that release without delaying it.
    std::weak_ptr<FtpUpload> watch = upload;
    upload.reset(); // the caller need not keep it
    ASSERT_TRUE(kamitest::PollUntil([&] { return completions == 1; }, 20));
    EXPECT_EQ(lastProgress, std::filesystem::file_size(local));
    EXPECT_EQ(kami::ReadFile(root() / "debug_Model_X.txt"), kami::ReadFile(local));
    EXPECT_TRUE(watch.expired());
}

TEST_F(FtpUploadTest, TlsIsUsedWhenOfferedAndPlainOnlyWhenAllowed) {
    kamitest::ServerProcess plain, tls, tlsOnly;
    int plainPort = Serve(plain, false);
    int tlsPort = Serve(tls, true);
    int tlsOnlyPort = Serve(tlsOnly, true, true);
    // usedTls is compared only when ok is true. In the last case plain is allowed but the
    // certificate is not trusted, and failure is expected: a failed TLS check must not fall back
    // to plain.
    struct Case {
        std::string name;
        int port;
        bool allowPlain;
        std::string caFile;
        bool ok;
        bool usedTls;
    } cases[] = {
        {"plain server, plain allowed", plainPort, true, "", true, false},
        {"plain server, plain refused", plainPort, false, "", false, false},
        {"TLS offered", tlsPort, false, cert->cert.string(), true, true},
        {"TLS offered and required, plain allowed", tlsOnlyPort, true, cert->cert.string(), true, true},
        {"TLS with an untrusted certificate", tlsPort, true, "", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The servers share one root, so a file left by the first, successful case would make the
        // refused second case look as if it had stored something.
        std::filesystem::remove(root() / "debug_Model_X.txt");
        auto request = Request(c.port);
        request.allowPlain = c.allowPlain;
        request.caFile = c.caFile;
        auto upload = FtpUpload::Start(request);
        Finish(upload);
        EXPECT_EQ(upload->Succeeded(), c.ok) << upload->Error();
        if (c.ok) EXPECT_EQ(upload->UsedTls(), c.usedTls);
        EXPECT_EQ(std::filesystem::exists(root() / "debug_Model_X.txt"), c.ok);
    }
}

TEST_F(FtpUploadTest, WrongPasswordOrNoServerFailsWithoutRevealingTheCredentials) {
    kamitest::ServerProcess server;
    int port = Serve(server, false);
    kami::Log::SetSink(&Capture);
    // The server offers no TLS, so plain must be allowed for the wrong password to be what fails.
    Settings::Set("ftp.allowPlain", "true");
    Settings::Set("ftp.url", "ftp://127.0.0.1:" + std::to_string(port));
    Settings::Set("ftp.user", "maker");
    Settings::Set("ftp.password", "wrong-password-123");
    Settings::Set("ftp.timeout", "5");
    auto wrong = FtpUpload::Start(FtpUpload::FromSettings(local, "debug_Model_X.txt"));
    Finish(wrong);
    EXPECT_FALSE(wrong->Succeeded());
    EXPECT_EQ(wrong->Error().find("wrong-password-123"), std::string::npos);

    // This request carries the right password, so the log search below covers that one too.
    auto refused = Request(kamitest::UnusedPort());
    refused.allowPlain = true;
    auto none = FtpUpload::Start(refused);
    Finish(none);
    EXPECT_FALSE(none->Succeeded());
    EXPECT_FALSE(none->Error().empty());

    // The lock is released when the test body ends, before TearDown cancels uploads and removes
    // the sink.
    std::lock_guard lock(logMutex);
    EXPECT_EQ(logged.find("wrong-password-123"), std::string::npos);
    EXPECT_EQ(logged.find("s3cret-pass"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(root() / "debug_Model_X.txt"));
}

} // namespace
