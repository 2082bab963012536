/*
 * Checks the HTTP client against local servers: delivery of answers, classification of failures,
 * limits, certificate checks, and the requests built from Settings. A typical test starts a server
 * in a chosen mode, creates and sends a request, polls until it is done, and then reads its flags,
 * status and text. Results are delivered by polling on the test's thread, so a handler cannot run
 * before the test polls. The last test needs no server and covers the removal of credentials from
 * addresses.
 */
#include "platform/net/HttpRequest.h"
#include "platform/net/Network.h"
#include "platform/settings/Settings.h"
#include "tests/net/TestServers.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using kami::HttpRequest;
using kami::Settings;

namespace {

class HttpRequestTest : public ::testing::Test {
protected:
    void SetUp() override {
        Settings::Clear();
        auto py = kamitest::PythonWith();
        if (!py) GTEST_SKIP() << "no python3 interpreter";
        python = *py;
    }
    void TearDown() override { Settings::Clear(); }

    // Starts the test HTTP server with extra arguments; returns its port.
    int Serve(kamitest::ServerProcess& server, std::vector<std::string> args) {
        std::vector<std::string> argv{python, kamitest::ServerScript("http_server.py").string()};
        argv.insert(argv.end(), args.begin(), args.end());
        std::string error;
        EXPECT_TRUE(server.Start(argv, &error)) << error;
        return server.Port();
    }
    static std::string Local(int port, const std::string& path = "/", const std::string& scheme = "http") {
        return scheme + "://127.0.0.1:" + std::to_string(port) + path;
    }
    // Waits for a request with a bound well above its own time-out.
    static void Finish(const std::shared_ptr<HttpRequest>& r) {
        // The margin lets the request's own time-out end it first: with a limit of 0.5 s the wait
        // gives up after 10.5 s. Being an ASSERT in a helper, it does not stop the calling test.
        ASSERT_TRUE(kamitest::PollUntil([&] { return r->IsDone(); }, r->Options().timeoutSeconds + 10))
            << "the request did not end within its time-out";
    }

    std::string python;
    kamitest::TempDir dir;
};

TEST_F(HttpRequestTest, GetDeliversBodyAndRunsHandlerInPollOnly) {
    kamitest::ServerProcess server;
    int port = Serve(server, {"--body", "hello kamishibai"});
    int handlerRuns = 0;
    auto request = HttpRequest::Create(Local(port, "/page"));
    request->OnCompleted([&](HttpRequest& r) {
        ++handlerRuns;
        EXPECT_TRUE(r.IsDone());
    });
    EXPECT_FALSE(request->IsSent());
    request->Send();
    EXPECT_EQ(handlerRuns, 0); // never inside Send
    Finish(request);
    // One more poll after the end shows that the handler does not run a second time.
    kami::Network::Poll();
    EXPECT_EQ(handlerRuns, 1);
    EXPECT_FALSE(request->IsError());
    EXPECT_EQ(request->Status(), 200);
    EXPECT_EQ(request->Text(), "hello kamishibai");
    EXPECT_EQ(request->ResponseHeader("content-type"), "application/octet-stream");
    // The finished request must leave the active set even though the test still holds a pointer to
    // it.
    EXPECT_EQ(HttpRequest::ActiveCount(), 0u);
}

TEST_F(HttpRequestTest, FailuresEndWithinTheirTimeOutAndAreFlagged) {
    kamitest::ServerProcess notFound, silent, slow;
    int notFoundPort = Serve(notFound, {"--status", "404", "--body", "missing"});
    int silentPort = Serve(silent, {"--mode", "silent"});
    int slowPort = Serve(slow, {"--mode", "slow", "--size", "100", "--delay", "0.2"});
    // An HTTP error is not a network error: a 404 is flagged by IsError but keeps IsNetworkError
    // false. The slow body shows that status and outcome are separate, since 200 had already
    // arrived when the time-out struck. Status 0 means that no answer came.
    struct Case {
        std::string name;
        std::string url;
        bool network;
        bool timedOut;
        long status;
    } cases[] = {
        {"404", Local(notFoundPort), false, false, 404},
        {"refused", Local(kamitest::UnusedPort()), true, false, 0},
        {"silent server", Local(silentPort), true, true, 0},
        {"slow body", Local(slowPort), true, true, 200},
        {"other scheme", "file:///etc/hostname", true, false, 0},
    };
    for (const auto& c : cases) {
        // Get also sends, so there is no Send call here, unlike with Create.
        auto r = HttpRequest::Get(c.url, 0.5);
        Finish(r);
        EXPECT_TRUE(r->IsError()) << c.name;
        EXPECT_EQ(r->IsNetworkError(), c.network) << c.name;
        EXPECT_EQ(r->TimedOut(), c.timedOut) << c.name;
        EXPECT_EQ(r->Status(), c.status) << c.name;
        EXPECT_FALSE(r->Error().empty()) << c.name;
    }
}

TEST_F(HttpRequestTest, AbortAndOversizedAnswerEndAsErrors) {
    kamitest::ServerProcess silent, big;
    int silentPort = Serve(silent, {"--mode", "silent"});
    int bigPort = Serve(big, {"--size", "100000"});

    // The 30 s limit is far beyond the length of this test, so only Abort can be what ends the
    // request.
    auto aborted = HttpRequest::Get(Local(silentPort), 30);
    bool handled = false;
    aborted->OnCompleted([&](HttpRequest&) { handled = true; });
    kami::Network::Poll();
    aborted->Abort();
    // The outcome is checked only after this poll, since that is when an aborted request may
    // deliver its handler.
    kami::Network::Poll();
    EXPECT_TRUE(aborted->IsDone());
    EXPECT_TRUE(handled);
    EXPECT_EQ(aborted->Error(), "aborted");

    kami::HttpOptions options;
    // The server sends 100000 bytes against this limit of 1000, so the request must fail, and the
    // text kept must not exceed the limit.
    options.maxBodyBytes = 1000;
    options.timeoutSeconds = 5;
    auto oversized = HttpRequest::Create(Local(bigPort), options);
    oversized->Send();
    Finish(oversized);
    EXPECT_TRUE(oversized->IsNetworkError());
    EXPECT_LE(oversized->Text().size(), 1000u);
}

TEST_F(HttpRequestTest, HttpsIsVerifiedAgainstTrustedCertificates) {
    auto good = kamitest::MakeCertificate(dir.Path(), "good");
    auto stranger = kamitest::MakeCertificate(dir.Path(), "stranger");
    auto otherName = kamitest::MakeCertificate(dir.Path(), "othername", false);
    ASSERT_TRUE(good && stranger && otherName) << "openssl could not make a certificate";
    kamitest::ServerProcess tls, wrongName;
    int port = Serve(tls, {"--body", "secure", "--cert", good->cert.string(), "--key", good->key.string()});
    int wrongNamePort = Serve(
        wrongName, {"--body", "x", "--cert", otherName->cert.string(), "--key", otherName->key.string()});

    // Each failing row breaks one condition. The second has no CA file, the third trusts a
    // certificate the server does not use, and the fourth trusts the right certificate, but it was
    // issued for a name other than the address called.
    struct Case {
        std::string name;
        std::string caFile;
        int port;
        bool ok;
    } cases[] = {
        {"trusted through the CA setting", good->cert.string(), port, true},
        {"not trusted (system store only)", "", port, false},
        {"trusted, but another certificate", stranger->cert.string(), port, false},
        {"trusted, but issued for another name", otherName->cert.string(), wrongNamePort, false},
    };
    for (const auto& c : cases) {
        // Set before the request is made, and on every round, so the CA file of the previous case
        // does not carry over.
        Settings::Set("net.caFile", c.caFile);
        auto r = HttpRequest::Get(Local(c.port, "/", "https"), 5);
        Finish(r);
        EXPECT_EQ(!r->IsError(), c.ok) << c.name << ": " << r->Error();
        if (c.ok) EXPECT_EQ(r->Text(), "secure");
    }
}

TEST_F(HttpRequestTest, ProbeAndTimeServiceUseTheirSettings) {
    kamitest::ServerProcess server;
    auto record = dir.Path() / "requests.txt";
    // The server writes down the requests it receives, so the test can check the paths asked for
    // and not just the answers.
    int port = Serve(server, {"--body", "202012311259\n", "--record", record.string()});

    Settings::Set("net.connectivityUrl", Local(port, "/probe"));
    auto probe = kami::MakeConnectivityProbe();
    // No time-out was set and SetUp cleared the settings, so this is the built-in default.
    EXPECT_DOUBLE_EQ(probe->Options().timeoutSeconds, 5.0);
    EXPECT_FALSE(probe->IsSent());
    probe->Send();
    Finish(probe);
    EXPECT_FALSE(probe->IsError());

    Settings::Set("net.timeServiceHost", "127.0.0.1");
    Settings::Set("net.timeServicePort", std::to_string(port));
    auto time = kami::MakeTimeServiceRequest();
    time->Send();
    Finish(time);
    EXPECT_FALSE(time->IsError()) << time->Error();
    // The trailing newline is expected, so the text must arrive untrimmed.
    EXPECT_EQ(time->Text(), "202012311259\n");
    std::stringstream seen;
    seen << std::ifstream(record).rdbuf();
    EXPECT_NE(seen.str().find("GET /probe HTTP/1.1"), std::string::npos);
    // The settings give only host and port; this path comes from the time service request itself.
    EXPECT_NE(seen.str().find("GET /gettime.php HTTP/1.1"), std::string::npos);

    // A host that would change the address, or none at all, never sends anything.
    for (const char* host : {"", "evil.example/steal?x=", "user@127.0.0.1"}) {
        Settings::Set("net.timeServiceHost", host);
        auto refused = kami::MakeTimeServiceRequest();
        refused->Send();
        Finish(refused);
        EXPECT_TRUE(refused->IsError()) << host;
    }
}

TEST(RedactUrl, HidesCredentialsOnly) {
    EXPECT_EQ(kami::RedactUrl("ftp://user:pw@host/dir"), "ftp://***@host/dir");
    EXPECT_EQ(kami::RedactUrl("https://host/a@b"), "https://host/a@b");
    EXPECT_EQ(kami::RedactUrl("no address"), "no address");
}

} // namespace
