#include "platform/net/PlainHttpTransfer.h"
#include "platform/store/Files.h"
#include "tests/net/TestServers.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

using kami::PlainHttpTransfer;

namespace {

std::string Pattern(std::size_t size) {
    std::string s(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        s[i] = static_cast<char>((i * 7 + 3) % 256);
    return s;
}

class PlainHttpTransferTest : public ::testing::Test {
protected:
    void SetUp() override {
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
    PlainHttpTransfer::State RunToEnd(PlainHttpTransfer& t, std::uint32_t* largestStep = nullptr) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (t.IsRunning() && std::chrono::steady_clock::now() < deadline) {
            t.Step();
            if (largestStep) *largestStep = std::max(*largestStep, t.LastRead());
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return t.GetState();
    }

    std::string python;
    kami::PlainHttpLimits limits;
    kamitest::TempDir dir;
};

TEST(PlainHttpRequest, RequestBytesAndLengthPattern) {
    EXPECT_EQ(kami::BuildPlainHttpRequest("files.example", "/obbfile/main 39 x.obb"),
              "GET /obbfile/main%2039%20x.obb HTTP/1.1\r\nHost: files.example\r\nUser-Agent: undefined\r\n"
              "Connection: close\r\n\r\n");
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
    auto target = dir.Path() / "obb" / "main.39.com.Quonvel.Orvanta.obb";
    PlainHttpTransfer t;
    ASSERT_TRUE(t.Begin(Source(port, "/obbfile/with space.obb"), limits, target)) << t.Error();
    EXPECT_EQ(t.TotalBytes(), 10000u);
    EXPECT_EQ(t.StatusCode(), 200);
    EXPECT_FALSE(std::filesystem::exists(target)); // only once complete
    std::uint32_t largest = 0;
    EXPECT_EQ(RunToEnd(t, &largest), PlainHttpTransfer::State::Complete) << t.Error();
    EXPECT_LE(largest, 4096u);
    EXPECT_EQ(t.DownloadedBytes(), 10000u);
    EXPECT_FLOAT_EQ(t.PercentageDone(), 1.0f);
    EXPECT_EQ(kami::ReadFile(target).value_or(""), Pattern(10000));
    EXPECT_FALSE(std::filesystem::exists(target.string() + ".part"));
    EXPECT_EQ(kami::ReadFile(record).value_or(""),
              kami::BuildPlainHttpRequest("127.0.0.1", "/obbfile/with space.obb"));
    EXPECT_EQ(PlainHttpTransfer::QueryLength(Source(port), limits), 10000u);
}

TEST_F(PlainHttpTransferTest, LowerCaseLengthHeaderIsAccepted) {
    kamitest::ServerProcess server;
    int port = Serve(server, {"--mode", "lower", "--size", "1234"});
    auto target = dir.Path() / "main.obb";
    PlainHttpTransfer t;
    ASSERT_TRUE(t.Begin(Source(port), limits, target)) << t.Error();
    EXPECT_EQ(RunToEnd(t), PlainHttpTransfer::State::Complete);
    EXPECT_EQ(std::filesystem::file_size(target), 1234u);
}

// The body time-out is about a stalled body, not a slow one.
TEST_F(PlainHttpTransferTest, SlowButSteadyBodyCompletes) {
    kamitest::ServerProcess server;
    int port = Serve(server, {"--mode", "slow", "--size", "8", "--delay", "0.35"});
    limits.bodyTimeout = 2.0; // less than the whole body takes
    PlainHttpTransfer t;
    ASSERT_TRUE(t.Begin(Source(port), limits, dir.Path() / "main.obb")) << t.Error();
    EXPECT_EQ(RunToEnd(t), PlainHttpTransfer::State::Complete) << t.Error();
    EXPECT_EQ(kami::ReadFile(dir.Path() / "main.obb").value_or(""), Pattern(8));
}

// Every way a server can fail leaves the previous file as it was and no partial file.
TEST_F(PlainHttpTransferTest, FailuresWriteNoFileAndEndWithinTheirTimeOuts) {
    struct Case {
        std::string name;
        std::vector<std::string> args; // empty: nothing listens
        bool beginFails;
    } cases[] = {
        {"refused", {}, true},
        {"accepts and never answers", {"--mode", "silent"}, true},
        {"no length header", {"--mode", "nolength", "--size", "100"}, true},
        {"404", {"--status", "404", "--size", "100"}, true},
        {"huge header", {"--mode", "hugeheader"}, true},
        {"truncated body", {"--mode", "truncated", "--size", "1000", "--send", "500"}, false},
        {"body stalls", {"--mode", "stall", "--size", "1000", "--send", "10"}, false},
    };
    limits.connectTimeout = limits.headerTimeout = limits.bodyTimeout = 1.0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        kamitest::ServerProcess server;
        int port = c.args.empty() ? kamitest::UnusedPort() : Serve(server, c.args);
        auto target = dir.Path() / "main.obb";
        ASSERT_TRUE(kami::WriteFileAtomic(target, "previous"));
        PlainHttpTransfer t;
        auto started = std::chrono::steady_clock::now();
        bool began = t.Begin(Source(port), limits, target);
        EXPECT_EQ(!began, c.beginFails) << t.Error();
        if (began) EXPECT_EQ(RunToEnd(t), PlainHttpTransfer::State::Failed);
        EXPECT_EQ(t.GetState(), PlainHttpTransfer::State::Failed);
        EXPECT_FALSE(t.Error().empty());
        // Liveness bound, not a speed check: connect, header and body limits are 1 s each.
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
        EXPECT_EQ(kami::ReadFile(target).value_or(""), "previous");
        EXPECT_FALSE(std::filesystem::exists(target.string() + ".part"));
    }
}

} // namespace
