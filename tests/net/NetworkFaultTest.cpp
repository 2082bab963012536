// Every network client of the game against servers that misbehave on purpose, all on loopback:
// each call must end within its time-out with the sound outcome, leave nothing partial on disk,
// keep secrets out of every log line, and never hold up the frame loop.
#include "platform/engine/Log.h"
#include "platform/net/FtpUpload.h"
#include "platform/net/HttpRequest.h"
#include "platform/net/Network.h"
#include "platform/services/ExpansionFiles.h"
#include "platform/services/MainThreadQueue.h"
#include "platform/services/StoredSavedGames.h"
#include "platform/services/WebDavStore.h"
#include "platform/settings/Settings.h"
#include "platform/store/Files.h"
#include "tests/net/SilentDns.h"
#include "tests/net/TestServers.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>

using kami::Settings;
using Clock = std::chrono::steady_clock;

namespace {

std::mutex logMutex;
std::string logged;
void Capture(kami::LogLevel, std::string_view line) {
    std::lock_guard lock(logMutex);
    logged += std::string(line) + "\n";
}

double Since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The game's per-frame network work, timed: what a player would wait for between two frames.
struct FrameLoop {
    double longestMs = 0;
    int frames = 0;
    // Runs frames until `done` holds or `bound` seconds passed (a bound that keeps a broken case
    // from hanging the suite, not a speed check).
    bool Run(const std::function<bool()>& done, double bound, const std::function<void()>& perFrame = {}) {
        auto deadline =
            Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(bound));
        for (;;) {
            auto start = Clock::now();
            kami::Network::Poll();
            kami::PlatformServices::Poll();
            if (perFrame) perFrame();
            bool finished = done();
            longestMs = std::max(longestMs, Since(start) * 1000.0);
            ++frames;
            if (finished) return true;
            if (Clock::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
};

enum class F {
    Refused,
    Silent,
    Slow,
    Drip,
    NoLength,
    LowerLength,
    RedirectNoLocation,
    NotFound,
    ServerError,
    Truncated,
    HugeHeader,
    Garbage,
    BadCertificate,
    RedirectLoop,
    OtherScheme,
    UnansweredDns,
};

const char* const kBody = "202012311259\n";

struct Fault {
    const char* name;
    F kind;
    std::vector<std::string> args; // of the test server
};

const std::vector<Fault>& Faults() {
    static const std::vector<Fault> faults = {
        {"refused", F::Refused, {}},
        {"silent", F::Silent, {"--mode", "silent"}},
        {"slow to answer", F::Slow, {"--mode", "late", "--delay", "0.4", "--body", kBody}},
        {"drip-feeding", F::Drip, {"--mode", "drip", "--size", "100000", "--delay", "0.2"}},
        {"no length", F::NoLength, {"--mode", "nolength", "--body", kBody}},
        {"lower-case length", F::LowerLength, {"--mode", "lower", "--body", kBody}},
        {"3xx without location", F::RedirectNoLocation, {"--mode", "nolocation", "--status", "302"}},
        {"404", F::NotFound, {"--status", "404", "--body", "missing"}},
        {"500", F::ServerError, {"--status", "500", "--body", "broken"}},
        {"truncated", F::Truncated, {"--mode", "truncated", "--size", "1000", "--send", "500"}},
        {"huge header", F::HugeHeader, {"--mode", "hugeheader"}},
        {"garbage", F::Garbage, {"--mode", "garbage"}},
        {"bad certificate", F::BadCertificate, {"--body", kBody}},
        {"redirect loop", F::RedirectLoop, {"--mode", "redirect"}},
        {"redirect to another scheme",
         F::OtherScheme,
         {"--mode", "redirect", "--location", "ftp://127.0.0.1:1/x"}},
    };
    return faults;
}

// Needs the process's own namespaces (see SilentDns.h), so it has a test of its own that is
// skipped, with the reason, where they cannot be made.
const Fault kUnansweredDns{"unanswered name server", F::UnansweredDns, {}};

class NetworkFaultTest : public ::testing::Test {
protected:
    void SetUp() override {
        Settings::Clear();
        auto py = kamitest::PythonWith();
        if (!py) GTEST_SKIP() << "no python3 interpreter";
        python = *py;
        // Short limits, so that the whole suite stays quick; every case must end within them.
        for (auto [key, value] : std::initializer_list<std::pair<const char*, const char*>>{
                 {"net.connectTimeout", "1"},
                 {"net.idleTimeout", "1"},
                 {"net.minRate", "100"},
                 {"net.rateWindow", "1"},
                 {"net.connectivityTimeout", "2"},
                 {"net.timeServiceTimeout", "2"},
                 {"expansion.connectTimeout", "1"},
                 {"expansion.headerTimeout", "1"},
                 {"expansion.bodyTimeout", "1"},
                 {"expansion.deadline", "3"},
                 {"expansion.minRate", "100"},
                 {"expansion.rateWindow", "1"},
             })
            Settings::Set(key, value);
        logged.clear();
        kami::Log::SetSink(&Capture);
        kami::Log::SetQuiet(true);
    }
    void TearDown() override {
        kami::FtpUpload::CancelAll();
        kami::Log::SetQuiet(false);
        kami::Log::SetSink(nullptr);
        Settings::Clear();
    }

    // Starts the server of `fault` (if it has one); the host and port to reach it, or nothing
    // when the fault cannot be arranged here (the test is then marked skipped for that case).
    std::optional<std::pair<std::string, int>> Arrange(const Fault& fault, kamitest::ServerProcess& server) {
        if (fault.kind == F::Refused) return std::make_pair(std::string("127.0.0.1"), kamitest::UnusedPort());
        // Only reached where the name server is in place (see UnansweredNameServer).
        if (fault.kind == F::UnansweredDns)
            return std::make_pair(std::string(kamitest::kUnansweredName), kamitest::UnusedPort());
        std::vector<std::string> argv{python, kamitest::ServerScript("http_server.py").string()};
        argv.insert(argv.end(), fault.args.begin(), fault.args.end());
        if (fault.kind == F::BadCertificate) {
            // A certificate nobody trusts: net.caFile stays empty.
            if (!untrusted) untrusted = kamitest::MakeCertificate(dir.Path(), "untrusted");
            if (!untrusted) {
                skipped.push_back(std::string(fault.name) + ": openssl could not make a certificate");
                return std::nullopt;
            }
            argv.insert(argv.end(), {"--cert", untrusted->cert.string(), "--key", untrusted->key.string()});
        }
        std::string error;
        if (!server.Start(argv, &error)) {
            ADD_FAILURE() << fault.name << ": " << error;
            return std::nullopt;
        }
        return std::make_pair(std::string("127.0.0.1"), server.Port());
    }

    void Report(const char* target, const Fault& fault, bool ok, double seconds, const FrameLoop& loop,
                const std::string& error) {
        std::printf("[network fault] %-12s %-27s %-7s in %5.2f s, longest frame %5.1f ms  %s\n", target,
                    fault.name, ok ? "success" : "failed", seconds, loop.longestMs, error.c_str());
        std::fflush(stdout);
        // The frame loop never waits for the network: a generous bound that still catches the
        // seconds-long stall of a transfer that blocks it.
        EXPECT_LT(loop.longestMs, 1000.0) << target << " / " << fault.name;
    }
    void ExpectNoSecretLogged(const std::vector<std::string>& secrets) {
        std::lock_guard lock(logMutex);
        for (const auto& s : secrets)
            EXPECT_EQ(logged.find(s), std::string::npos) << "a secret in the log:\n" << logged;
    }
    void ReportSkips() {
        if (!skipped.empty()) {
            std::string all;
            for (const auto& s : skipped)
                all += "\n  " + s;
            GTEST_SKIP() << "cases that could not be arranged here:" << all;
        }
    }

    std::string python;
    kamitest::TempDir dir;
    std::optional<kamitest::Certificate> untrusted;
    std::vector<std::string> skipped;
};

// The sound outcome of each fault for the clients that speak HTTP through the transfer engine:
// only a whole 2xx answer is a success.
bool HttpSucceeds(F f) {
    return f == F::Slow || f == F::NoLength || f == F::LowerLength;
}

// One case of the FTP upload: the server's fault, or the FTP server itself with a password.
struct FtpCase {
    Fault fault;
    bool ownServer; // the FTP server the test started, with `password`
    std::string password;
    bool ok;
};

class ClientFaultTest : public NetworkFaultTest {
protected:
    void Connectivity(const Fault& fault) {
        SCOPED_TRACE(fault.name);
        kamitest::ServerProcess server;
        auto at = Arrange(fault, server);
        if (!at) return;
        std::string scheme = fault.kind == F::BadCertificate ? "https" : "http";
        // Credentials in the address must not reach a log line or a message either.
        Settings::Set("net.connectivityUrl", scheme + "://probe:probe-secret-1@" + at->first + ":" +
                                                 std::to_string(at->second) + "/");
        auto probe = kami::MakeConnectivityProbe();
        FrameLoop loop;
        auto start = Clock::now();
        probe->Send();
        ASSERT_TRUE(loop.Run([&] { return probe->IsDone(); }, 30));
        double took = Since(start);
        Report("connectivity", fault, !probe->IsError(), took, loop, probe->Error());
        EXPECT_EQ(!probe->IsError(), HttpSucceeds(fault.kind)) << probe->Error();
        EXPECT_LT(took, probe->Options().timeoutSeconds + 3) << "ends within its time-out";
        EXPECT_EQ(probe->Error().find("probe-secret-1"), std::string::npos) << probe->Error();
        ExpectNoSecretLogged({"probe-secret-1"});
    }

    void Time(const Fault& fault) {
        SCOPED_TRACE(fault.name);
        kamitest::ServerProcess server;
        auto at = Arrange(fault, server);
        if (!at) return;
        Settings::Set("net.timeServiceHost", at->first);
        Settings::Set("net.timeServicePort", std::to_string(at->second));
        auto time = kami::MakeTimeServiceRequest();
        FrameLoop loop;
        auto start = Clock::now();
        time->Send();
        ASSERT_TRUE(loop.Run([&] { return time->IsDone(); }, 30));
        double took = Since(start);
        Report("time", fault, !time->IsError(), took, loop, time->Error());
        EXPECT_EQ(!time->IsError(), HttpSucceeds(fault.kind)) << time->Error();
        // What the time check takes over as the time: only the answer of a success.
        if (!time->IsError()) EXPECT_EQ(time->Text(), kBody);
        EXPECT_LT(took, time->Options().timeoutSeconds + 3) << "ends within its time-out";
    }

    void Expansion(const Fault& fault) {
        SCOPED_TRACE(fault.name);
        auto obb = dir.Path() / "obb";
        Settings::Set("expansion.directory", obb.string());
        Settings::Set("os.externalStorage", (dir.Path() / "external").string());
        Settings::Set("app.packageId", "com.Quonvel.Orvanta");
        Settings::Set("app.versionCode", "39");
        auto target = obb / "main.39.com.Quonvel.Orvanta.obb";
        kamitest::ServerProcess server;
        auto at = Arrange(fault, server);
        if (!at) return;
        std::filesystem::remove_all(obb);
        std::filesystem::create_directories(obb);
        ASSERT_TRUE(kami::WriteFileAtomic(target, "previous"));
        Settings::Set("expansion.host", at->first);
        Settings::Set("expansion.port", std::to_string(at->second));
        kami::DesktopExpansionFiles files;
        std::optional<bool> ended;
        files.OnFetchEnded([&](bool ok) { ended = ok; });
        FrameLoop loop;
        auto start = Clock::now();
        files.StartFetch();
        ASSERT_TRUE(loop.Run([&] { return ended.has_value(); }, 30, [&] { files.Step(); }));
        double took = Since(start);
        Report("expansion", fault, *ended, took, loop, files.Transfer().Error());
        bool expected = fault.kind == F::Slow || fault.kind == F::LowerLength;
        EXPECT_EQ(*ended, expected) << files.Transfer().Error();
        EXPECT_LT(took, 3 + 3) << "ends within its deadline";
        // The previous file stays until a whole new one replaces it; nothing else is left.
        EXPECT_EQ(kami::ReadFile(target).value_or(""), expected ? kBody : "previous");
        for (const auto& entry : std::filesystem::directory_iterator(obb))
            EXPECT_EQ(entry.path(), target) << "left behind";
    }

    void WebDav(const Fault& fault) {
        SCOPED_TRACE(fault.name);
        kamitest::ServerProcess server;
        auto at = Arrange(fault, server);
        if (!at) return;
        std::string scheme = fault.kind == F::BadCertificate ? "https" : "http";
        std::string url =
            scheme + "://owner:url-secret-4@" + at->first + ":" + std::to_string(at->second) + "/saves/";
        kami::StoredSavedGames games(std::make_shared<kami::WebDavStore>(url, "player", "dav-secret-2", 2.0),
                                     "Yu");
        std::optional<bool> signedIn;
        FrameLoop loop;
        auto start = Clock::now();
        games.SignInSilently([&](bool ok) { signedIn = ok; });
        ASSERT_TRUE(loop.Run([&] { return signedIn.has_value(); }, 30));
        double took = Since(start);
        Report("webdav", fault, *signedIn, took, loop, "");
        EXPECT_EQ(*signedIn, HttpSucceeds(fault.kind));
        // A failed sign-in may make a second request (the collection is made when missing).
        EXPECT_LT(took, 2 * 2.0 + 3) << "ends within its time-outs";
        ExpectNoSecretLogged({"url-secret-4", "dav-secret-2"});
    }

    // Starts the FTP server the cases with `ownServer` use; false (the test skipped) without it.
    bool StartFtp() {
        auto ftpPython = kamitest::PythonWith("pyftpdlib");
        if (!ftpPython) return false;
        ftpRoot = dir.Path() / "ftproot";
        std::filesystem::create_directories(ftpRoot);
        local = dir.Path() / "debug.dat";
        EXPECT_TRUE(
            kami::WriteFileAtomic(local, "\r\nStartScene. Scene started and running... 25/12/2026 03:00:00"));
        std::string error;
        bool started = ftp.Start({*ftpPython, kamitest::ServerScript("ftp_server.py").string(), "--root",
                                  ftpRoot.string(), "--user", "maker", "--password", "ftp-secret-3"},
                                 &error);
        EXPECT_TRUE(started) << error;
        return started;
    }

    void Ftp(const FtpCase& c) {
        SCOPED_TRACE(c.fault.name);
        std::filesystem::remove(ftpRoot / "debug_Model_X.txt");
        kamitest::ServerProcess stalled;
        std::pair<std::string, int> at{"127.0.0.1", ftp.Port()};
        if (!c.ownServer) {
            auto arranged = Arrange(c.fault, stalled);
            if (!arranged) return;
            at = *arranged;
        }
        kami::FtpUploadRequest request;
        request.localFile = local;
        request.url = "ftp://" + at.first + ":" + std::to_string(at.second) + "/debug_Model_X.txt";
        request.user = "maker";
        request.password = c.password;
        request.allowPlain = true;
        request.timeoutSeconds = 3;
        auto upload = kami::FtpUpload::Start(request);
        bool completed = false;
        upload->OnCompleted([&](kami::FtpUpload&) { completed = true; });
        FrameLoop loop;
        auto start = Clock::now();
        ASSERT_TRUE(loop.Run([&] { return completed; }, 30));
        double took = Since(start);
        Report("ftp", c.fault, upload->Succeeded(), took, loop, upload->Error());
        EXPECT_EQ(upload->Succeeded(), c.ok) << upload->Error();
        EXPECT_LT(took, request.timeoutSeconds + 3) << "ends within its time-out";
        EXPECT_EQ(std::filesystem::exists(ftpRoot / "debug_Model_X.txt"), c.ok);
        if (c.ok) EXPECT_EQ(kami::ReadFile(ftpRoot / "debug_Model_X.txt"), kami::ReadFile(local));
        for (const char* secret : {"ftp-secret-3", "wrong-secret-5"})
            EXPECT_EQ(upload->Error().find(secret), std::string::npos) << upload->Error();
        ExpectNoSecretLogged({"ftp-secret-3", "wrong-secret-5"});
    }

    kamitest::ServerProcess ftp;
    std::filesystem::path ftpRoot, local;
};

TEST_F(ClientFaultTest, ConnectivityCheck) {
    for (const auto& fault : Faults())
        Connectivity(fault);
    ReportSkips();
}

TEST_F(ClientFaultTest, TimeCheck) {
    for (const auto& fault : Faults())
        if (fault.kind != F::BadCertificate) Time(fault); // the time service is plain http
    ReportSkips();
}

TEST_F(ClientFaultTest, ExpansionDownload) {
    for (const auto& fault : Faults())
        if (fault.kind != F::BadCertificate) Expansion(fault); // plain http by its wire bytes
    ReportSkips();
}

TEST_F(ClientFaultTest, WebDavSavedGames) {
    for (const auto& fault : Faults())
        WebDav(fault);
    {
        std::lock_guard lock(logMutex);
        EXPECT_NE(logged.find("Saved games: sign-in failed: PROPFIND http://***@127.0.0.1:"),
                  std::string::npos)
            << "the reason is logged, the address without its credentials:\n"
            << logged;
    }
    ReportSkips();
}

TEST_F(ClientFaultTest, FtpUpload) {
    if (!StartFtp()) GTEST_SKIP() << "python3-pyftpdlib is not installed (tools/test-packages)";
    const FtpCase cases[] = {
        {{"right password", F::Refused, {}}, true, "ftp-secret-3", true},
        {{"wrong password", F::Refused, {}}, true, "wrong-secret-5", false},
        {{"stalled server", F::Silent, {"--mode", "silent"}}, false, "ftp-secret-3", false},
        {{"refused", F::Refused, {}}, false, "ftp-secret-3", false},
    };
    for (const auto& c : cases)
        Ftp(c);
    ReportSkips();
}

// Every client while the name server takes the query and never answers: the lookup itself must
// be bounded, and giving it up must not wait for it.
TEST_F(ClientFaultTest, UnansweredNameServer) {
    if (const auto& why = kamitest::SilentDnsUnavailable())
        GTEST_SKIP() << "no name server that never answers can be arranged here: " << *why;
    Connectivity(kUnansweredDns);
    Time(kUnansweredDns);
    Expansion(kUnansweredDns);
    WebDav(kUnansweredDns);
    if (StartFtp()) Ftp({kUnansweredDns, false, "ftp-secret-3", false});
}

// At exit the game waits a short, fixed time for network work, even when every kind of transfer
// is stuck on a name server that never answers. Run in a child process: the network stays shut
// down afterwards.
TEST_F(NetworkFaultTest, ExitDoesNotWaitForStuckTransfers) {
    if (const auto& why = kamitest::SilentDnsUnavailable()) GTEST_SKIP() << *why;
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            Settings::Set("net.connectTimeout", "30");
            Settings::Set("expansion.connectTimeout", "30");
            auto probe = kami::HttpRequest::Get(std::string("http://") + kamitest::kUnansweredName + "/", 30);
            kami::PlainHttpTransfer transfer;
            kami::PlainHttpLimits limits;
            limits.connectTimeout = 30;
            bool began = transfer.Begin({kamitest::kUnansweredName, 80, "/obbfile/x.obb"}, limits,
                                        dir.Path() / "x.obb");
            kami::FtpUploadRequest request;
            request.localFile = dir.Path() / "nothing";
            began = kami::WriteFileAtomic(request.localFile, "x") && began;
            request.url = std::string("ftp://") + kamitest::kUnansweredName + "/x";
            request.allowPlain = true;
            request.timeoutSeconds = 30;
            auto upload = kami::FtpUpload::Start(request);
            // Let every transfer reach its name lookup.
            FrameLoop loop;
            loop.Run([] { return false; }, 0.5, [&] { transfer.Step(); });
            auto start = Clock::now();
            kami::Network::Shutdown(0.5);
            double took = Since(start);
            std::fprintf(stderr, "shutdown took %.2f s\n", took);
            std::exit(began && took < 3 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "shutdown took");
}

} // namespace

int main(int argc, char** argv) {
    // Before anything starts a thread: the unanswered name server is this process's alone.
    auto why = kamitest::EnterSilentDnsNamespace();
    ::testing::InitGoogleTest(&argc, argv);
    if (why) std::fprintf(stderr, "no unanswered name server here: %s\n", why->c_str());
    return RUN_ALL_TESTS();
}
