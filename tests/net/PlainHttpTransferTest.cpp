/*
 * Drives PlainHttpTransfer against a scripted Python server on the loopback address, and checks
 * request building, length parsing and expected values without a network. A transfer test starts
 * the server, builds a source from its port, calls Begin and then steps until the transfer stops
 * running. The fixture holds the time limits and a temporary directory, which tests inspect
 * afterwards for the finished file and for leftovers.
 */
#include "platform/net/PlainHttpTransfer.h"
#include "platform/settings/Settings.h"
#include "platform/store/Files.h"
#include "tests/net/TestServers.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

using kami::PlainHttpTransfer;

namespace {

// Builds the body the server is expected to send. Bytes run 3, 10, 17 and so on, wrapping after
// index 36 (36 * 7 + 3 = 255) to 6 at index 37. As 7 is odd, each value occurs once per 256 bytes,
// so lost, swapped or shifted bytes show up in a comparison.
std::string Pattern(std::size_t size) {
    std::string s(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        s[i] = static_cast<char>((i * 7 + 3) % 256);
    return s;
}

class PlainHttpTransferTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Skipping in SetUp returns at once and keeps the test body from running, so no test sees
        // an empty interpreter path or unset limits.
        auto py = kamitest::PythonWith();
        if (!py) GTEST_SKIP() << "no python3 interpreter";
        python = *py;
        // Generous for exchanges that must succeed on a loaded machine; the failure cases
        // shorten them.
        limits.connectTimeout = 5.0;
        limits.headerTimeout = 5.0;
        limits.bodyTimeout = 5.0;
        limits.maxHeaderBytes = 8192;
    }
    // Starts the script with the given arguments and returns its port. The caller owns the server
    // object and must keep it alive for the whole transfer. EXPECT is used because ASSERT needs a
    // function returning void.
    int Serve(kamitest::ServerProcess& server, std::vector<std::string> args) {
        std::vector<std::string> argv{python, kamitest::ServerScript("http_server.py").string()};
        argv.insert(argv.end(), args.begin(), args.end());
        std::string error;
        EXPECT_TRUE(server.Start(argv, &error)) << error;
        return server.Port();
    }
    kami::PlainHttpSource Source(int port, std::string uri = "/obbfile/main.39.com.Quonvel.Orvanta.obb") {
        return {"127.0.0.1", static_cast<std::uint16_t>(port), std::move(uri)};
    }
    // Steps like the frame loop does, with a bound far above the body time-out.
    PlainHttpTransfer::State RunToEnd(PlainHttpTransfer& t) {
        // If the deadline passes, the state returned is still Running, so a hung transfer fails
        // the caller's comparison instead of blocking the test run.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (t.IsRunning() && std::chrono::steady_clock::now() < deadline) {
            t.Step();
            // Gives the server process time to run between steps rather than spinning on the
            // socket.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return t.GetState();
    }

    std::string python;
    kami::PlainHttpLimits limits;
    kamitest::TempDir dir;
};

TEST(PlainHttpRequest, RequestBytesAndLengthPattern) {
    // Spaces in the path become %20 while slashes stay, and the text must match byte for byte,
    // including the order of the headers.
    EXPECT_EQ(kami::BuildPlainHttpRequest("files.example", "/obbfile/main 39 x.obb"),
              "GET /obbfile/main%2039%20x.obb HTTP/1.1\r\nHost: files.example\r\nUser-Agent: undefined\r\n"
              "Connection: close\r\n\r\n");
    // The header name matches in any case, and the first of two lengths wins. The value must fit
    // 32 bits: 4294967295 is accepted, and one more yields no length instead of wrapping to 0.
    struct Case {
        const char* header;
        std::optional<std::uint32_t> length;
    } cases[] = {
        {"HTTP/1.1 200 OK\r\nContent-Length: 1234\r\n\r\n", 1234u},
        {"HTTP/1.1 200 OK\r\ncontent-length: 1234\r\n\r\n", 1234u},
        {"HTTP/1.1 200 OK\r\nCONTENT-LENGTH:\t77\r\n\r\n", 77u},
        {"HTTP/1.1 200 OK\r\nContent-Length:12\r\n\r\n",
         std::nullopt}, // one white-space character is required
        {"HTTP/1.1 200 OK\r\nContent-Length: 5\r\nContent-Length: 9\r\n\r\n", 5u},
        {"HTTP/1.1 200 OK\r\nContent-Length: 4294967295\r\n\r\n", 4294967295u},
        {"HTTP/1.1 200 OK\r\nContent-Length: 4294967296\r\n\r\n", std::nullopt},
        {"HTTP/1.1 200 OK\r\nServer: x\r\n\r\n", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(kami::FindContentLength(c.header), c.length) << c.header;
}

TEST_F(PlainHttpTransferTest, DownloadsBodyUnchangedInBoundedStepsWithTheExactRequest) {
    kamitest::ServerProcess server;
    auto record = dir.Path() / "request.bin";
    int port = Serve(server, {"--size", "10000", "--record", record.string()});
    // The obb directory does not exist yet, so the transfer has to create it. It also keeps the
    // recorded request out of the directory that is searched for leftovers below.
    auto target = dir.Path() / "obb" / "main.39.com.Quonvel.Orvanta.obb";
    PlainHttpTransfer t;
    ASSERT_TRUE(t.Begin(Source(port, "/obbfile/with space.obb"), limits, target)) << t.Error();
    EXPECT_FALSE(std::filesystem::exists(target)); // only once complete
    std::uint64_t summed = 0;
    // Each poll steps until some bytes arrive or the transfer ends, then adds that step's count.
    // The last step is added too, because IsRunning is only asked again afterwards.
    while (t.IsRunning() &&
           kamitest::PollUntil(
               [&] { return t.Step() != PlainHttpTransfer::State::Running || t.LastRead() > 0; }, 20))
        summed += t.LastRead();
    EXPECT_EQ(t.GetState(), PlainHttpTransfer::State::Complete) << t.Error();
    EXPECT_EQ(t.TotalBytes(), 10000u);
    EXPECT_EQ(t.StatusCode(), 200);
    EXPECT_EQ(t.DownloadedBytes(), 10000u);
    EXPECT_EQ(summed, 10000u) << "the steps' LastRead add up to the body";
    EXPECT_TRUE(t.Error().empty()) << t.Error();
    EXPECT_FLOAT_EQ(t.PercentageDone(), 1.0f);
    EXPECT_EQ(kami::ReadFile(target).value_or(""), Pattern(10000));
    for (const auto& entry : std::filesystem::directory_iterator(target.parent_path()))
        EXPECT_EQ(entry.path(), target) << "left behind";
    // The server saved the raw request. The Host line carries the bare address without the port,
    // since the builder is given only host and path.
    EXPECT_EQ(kami::ReadFile(record).value_or(""),
              kami::BuildPlainHttpRequest("127.0.0.1", "/obbfile/with space.obb"));
    // A query takes no target path; it is run to learn the total size from the server.
    PlainHttpTransfer query;
    ASSERT_TRUE(query.BeginQuery(Source(port), limits));
    EXPECT_EQ(RunToEnd(query), PlainHttpTransfer::State::Complete) << query.Error();
    EXPECT_EQ(query.TotalBytes(), 10000u);
}

TEST_F(PlainHttpTransferTest, LowerCaseLengthHeaderIsAccepted) {
    kamitest::ServerProcess server;
    int port = Serve(server, {"--mode", "lower", "--size", "1234"});
    auto target = dir.Path() / "main.obb";
    PlainHttpTransfer t;
    ASSERT_TRUE(t.Begin(Source(port), limits, target)) << t.Error();
    // Completing at all shows that the length was found: a response without one ends as Failed in
    // the failure test below.
    EXPECT_EQ(RunToEnd(t), PlainHttpTransfer::State::Complete);
    EXPECT_EQ(std::filesystem::file_size(target), 1234u);
}

// The body time-out is about a stalled body, not a slow one.
TEST_F(PlainHttpTransferTest, SlowButSteadyBodyCompletes) {
    kamitest::ServerProcess server;
    // With one byte per delay the body takes about 8 * 0.35 = 2.8 s, while each gap stays far
    // below the limit set next. A limit on the whole body would fail here.
    int port = Serve(server, {"--mode", "slow", "--size", "8", "--delay", "0.35"});
    limits.bodyTimeout = 2.0; // less than the whole body takes
    PlainHttpTransfer t;
    ASSERT_TRUE(t.Begin(Source(port), limits, dir.Path() / "main.obb")) << t.Error();
    EXPECT_EQ(RunToEnd(t), PlainHttpTransfer::State::Complete) << t.Error();
    EXPECT_EQ(kami::ReadFile(dir.Path() / "main.obb").value_or(""), Pattern(8));
}

// Requests that cannot be made are refused at once, before anything is sent or written.
TEST_F(PlainHttpTransferTest, RequestsThatCannotBeMadeAreRefusedAtBegin) {
    struct Case {
        const char* name;
        kami::PlainHttpSource source;
    } cases[] = {
        {"no host", {"", 80, "/obbfile/x.obb"}},
        {"credentials in the host", {"user:secretpw@127.0.0.1", 80, "/obbfile/x.obb"}},
        {"a path in the host", {"127.0.0.1/evil", 80, "/obbfile/x.obb"}},
        {"header injection in the path", {"127.0.0.1", 80, "/obbfile/x.obb\r\nX-Evil: 1"}},
        {"port 0", {"127.0.0.1", 0, "/obbfile/x.obb"}},
    };
    for (const auto& c : cases) {
        PlainHttpTransfer t;
        EXPECT_FALSE(t.Begin(c.source, limits, dir.Path() / "main.obb")) << c.name;
        // A refused Begin leaves the object in Failed, so code that looks only at the state sees
        // the refusal as well.
        EXPECT_EQ(t.GetState(), PlainHttpTransfer::State::Failed) << c.name;
        // Error text may end up in logs, so it must not repeat the password part of the host.
        EXPECT_EQ(t.Error().find("secretpw"), std::string::npos) << c.name;
    }
    // Covers temporary files as well as the target, since neither may be created for a refused
    // request.
    EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
}

// Every way a server can fail leaves the previous file as it was and no partial file.
TEST_F(PlainHttpTransferTest, FailuresWriteNoFileAndEndWithinTheirTimeOuts) {
    struct Case {
        std::string name;
        std::vector<std::string> args; // empty: nothing listens
    } cases[] = {
        {"refused", {}},
        {"accepts and never answers", {"--mode", "silent"}},
        {"no length header", {"--mode", "nolength", "--size", "100"}},
        {"404", {"--status", "404", "--size", "100"}},
        {"huge header", {"--mode", "hugeheader"}},
        {"truncated body", {"--mode", "truncated", "--size", "1000", "--send", "500"}},
        {"body stalls", {"--mode", "stall", "--size", "1000", "--send", "10"}},
    };
    // gtest builds a new fixture for each test, so these short limits do not carry over to the
    // others.
    limits.connectTimeout = limits.headerTimeout = limits.bodyTimeout = 1.0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        kamitest::ServerProcess server;
        int port = c.args.empty() ? kamitest::UnusedPort() : Serve(server, c.args);
        auto target = dir.Path() / "main.obb";
        // Written anew for each row, so every failure starts with an existing file that it could
        // damage.
        ASSERT_TRUE(kami::WriteFileAtomic(target, "previous"));
        PlainHttpTransfer t;
        auto started = std::chrono::steady_clock::now();
        // Begin succeeds even when nothing listens on the port; a refused connection is reported
        // later, through the state.
        ASSERT_TRUE(t.Begin(Source(port), limits, target)) << t.Error();
        // Failed, as opposed to Running, shows that the transfer ended by itself and not through
        // the loop's 20 s deadline.
        EXPECT_EQ(RunToEnd(t), PlainHttpTransfer::State::Failed);
        EXPECT_EQ(t.GetState(), PlainHttpTransfer::State::Failed);
        EXPECT_FALSE(t.Error().empty());
        // Liveness bound, not a speed check: connect, header and body limits are 1 s each.
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
        EXPECT_EQ(kami::ReadFile(target).value_or(""), "previous");
        // The rows share the directory, so a partial file from an earlier row would be caught here
        // too.
        for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
            EXPECT_EQ(entry.path(), target) << "left behind";
    }
}

// With an expected size and checksum the file is moved into place only when both hold; a wrong
// file is removed like a broken transfer, the previous file stays, and the failure says it was the
// file, not the network.
TEST_F(PlainHttpTransferTest, TheFileIsCheckedBeforeItIsMovedIntoPlace) {
    // The server sends the same pattern, so hashing it locally gives the checksum a good download
    // must have.
    const std::string body = Pattern(10000);
    kami::Sha256 hash;
    hash.Update(body);
    const auto right = hash.Final();
    auto wrong = right;
    // Flips one bit in the last of the 32 bytes, so a comparison that covered only the start of
    // the checksum would wrongly accept it.
    wrong[31] ^= 1;
    // The last flag separates a wrong file from a broken transfer. The truncated row fails with
    // mismatched false, because its body never arrived in full and the checksum says nothing about
    // the file.
    struct Case {
        std::string name;
        std::vector<std::string> args;
        kami::PlainHttpExpect expect;
        bool complete, mismatched;
    } cases[] = {
        {"size and checksum hold", {"--size", "10000"}, {10000u, right}, true, false},
        {"the checksum alone holds", {"--size", "10000"}, {std::nullopt, right}, true, false},
        {"a wrong checksum", {"--size", "10000"}, {10000u, wrong}, false, true},
        {"another length announced", {"--size", "10000"}, {9999u, right}, false, true},
        {"truncated, with a checksum",
         {"--mode", "truncated", "--size", "10000", "--send", "500"},
         {10000u, right},
         false,
         false},
    };
    limits.bodyTimeout = 2.0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        kamitest::ServerProcess server;
        int port = Serve(server, c.args);
        auto target = dir.Path() / "main.obb";
        ASSERT_TRUE(kami::WriteFileAtomic(target, "previous"));
        PlainHttpTransfer t;
        ASSERT_TRUE(t.Begin(Source(port), limits, target, c.expect)) << t.Error();
        EXPECT_EQ(RunToEnd(t),
                  c.complete ? PlainHttpTransfer::State::Complete : PlainHttpTransfer::State::Failed)
            << t.Error();
        EXPECT_EQ(t.Mismatched(), c.mismatched) << t.Error();
        EXPECT_EQ(kami::ReadFile(target).value_or(""), c.complete ? body : "previous");
        // The message must name the check that failed. The row expecting 9999 bytes carries the
        // right checksum, so only the announced length of 10000 can reject it.
        if (c.mismatched)
            EXPECT_NE(t.Error().find(c.expect.size == 9999u ? "9999" : "SHA-256"), std::string::npos)
                << t.Error();
        for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
            EXPECT_EQ(entry.path(), target) << "left behind";
    }
}

// The expected values come from the settings; one that is set but malformed does not quietly turn
// its check off.
TEST(PlainHttpExpect, FromSettings) {
    // Only its form matters here, 64 hex digits, as nothing is hashed in this test. Dropping two
    // digits or adding a prefix makes it malformed.
    const std::string sha = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
    // A size of 0 is valid and means no size check. The upper bound is the same as for the length
    // header: 4294967295 passes and 4294967296 is refused, as are a space or a sign.
    const struct {
        const char* size;
        std::string sha256;
        bool valid;
        std::optional<std::uint64_t> expectSize;
        bool expectSha;
    } cases[] = {
        {"", "", true, std::nullopt, false},
        {"0", "", true, std::nullopt, false},
        {"60000", sha, true, 60000u, true},
        {"4294967295", "", true, 4294967295u, false},
        {"4294967296", "", false, std::nullopt, false},
        {"60 000", "", false, std::nullopt, false},
        {"-1", "", false, std::nullopt, false},
        {"", sha.substr(2), false, std::nullopt, false},
        {"", "sha256:" + sha, false, std::nullopt, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.size) + " / " + c.sha256);
        kami::Settings::Clear();
        kami::Settings::Set("expansion.size", c.size);
        kami::Settings::Set("expansion.sha256", c.sha256);
        std::string error;
        const auto e = kami::PlainHttpExpect::FromSettings(error);
        // ASSERT stops the test here if validity differs, so the value is not read further down
        // when it is absent.
        ASSERT_EQ(e.has_value(), c.valid) << error;
        if (!e) {
            // The message has to point to the setting at fault by its key.
            EXPECT_NE(error.find("expansion."), std::string::npos) << error;
            continue;
        }
        EXPECT_EQ(e->size, c.expectSize);
        EXPECT_EQ(e->sha256.has_value(), c.expectSha);
        // Turning the parsed bytes back into hex must give the original text, which proves that no
        // digit was lost or reordered.
        if (c.expectSha) EXPECT_EQ(kami::Sha256::Hex(*e->sha256), sha);
    }
    // This test has no fixture to clean up after it, so it empties the shared settings itself
    // before other tests run.
    kami::Settings::Clear();
}

} // namespace
