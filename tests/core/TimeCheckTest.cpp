/*
 * Tests how the game asks an online service for the time and turns the answer into a time stamp.
 * The first test hands texts straight to GetDateTime; the others run CheckInternet, which first
 * fetches a connectivity page and then asks the time service. Servers starts both as local
 * processes and points the network settings at them, so it has to run before CheckInternet.
 * NetworkPoll must be attached to the engine for replies to arrive while frames run. Results are
 * read from the static timeStr and timeStamp and from the state of the check's routine.
 */
#include "tests/core/GameFixture.h"
#include "tests/net/TestServers.h"

#include "platform/net/Network.h"
#include "platform/settings/Settings.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using G = NewGameManager;

namespace {

kami::DateTime::Civil Civil(const kami::DateTime& t) {
    return t.ToCivil();
}

TEST(TimeCheck, TheAnswerIsReadByItsLengthAndOneMinuteIsAdded) {
    GameFixture f;
    struct Case {
        // Rows for rejected answers leave the date fields at zero; the loop moves on before
        // comparing them.
        const char* answer;
        bool valid;
        int year = 0, month = 0, day = 0, hour = 0, minute = 0;
    };
    // The first row has 12 digits and a line break, so 13 characters: hour 12, minute 59, and one
    // minute more gives 13:00. The second is one character shorter, so its hour is the single
    // digit 9, and 9:59 becomes 10:00.
    const Case cases[] = {
        {"202012311259\n", true, 2020, 12, 31, 13, 0}, // 13 characters: two-digit hour
        {"20201231959\n", true, 2020, 12, 31, 10, 0},  // 12 characters: one-digit hour
        {"202012312359\n", true, 2021, 1, 1, 0, 0},    // the year carries
        {"  202402282359 ", true, 2024, 2, 29, 0, 0},  // white space counts for the layout, a leap day
        {"999912312359\n", false},                     // one minute later cannot be represented
        {"202013011200\n", false},                     // month 13
        {"202002301200\n", false},                     // 30 February
        {"twelve o'clock", false},
        {"", false},
        {"-202012311259", false},
    };
    for (const Case& c : cases) {
        // A recognisable value is set before each row, so a rejected answer can be shown to have
        // left the stamp alone instead of clearing it.
        G::timeStamp = kami::DateTime{12345, kami::DateTime::Kind::Unspecified};
        const bool ok = f.gm().GetDateTime(c.answer);
        EXPECT_EQ(ok, c.valid) << '"' << c.answer << '"';
        if (!c.valid) {
            EXPECT_EQ(G::timeStamp.ticks, 12345) << '"' << c.answer << "\" leaves the time stamp";
            continue;
        }
        auto t = Civil(G::timeStamp);
        EXPECT_EQ(t.year, c.year) << c.answer;
        EXPECT_EQ(t.month, c.month) << c.answer;
        EXPECT_EQ(t.day, c.day) << c.answer;
        EXPECT_EQ(t.hour, c.hour) << c.answer;
        EXPECT_EQ(t.minute, c.minute) << c.answer;
    }
    EXPECT_FALSE(f.gm().GetDateTime(std::string(65, '1'))) << "an answer longer than 64 bytes";
}

// Two local servers: one plays the connectivity page, the other the time service. Only the time
// server records its requests, so TimeRequests is not disturbed by page fetches.
struct Servers {
    kamitest::ServerProcess page, time;
    std::filesystem::path record;
    // `timeArgs` replace the time server's plain answer (a server that misbehaves).
    bool Start(const std::string& answer, const std::filesystem::path& dir, std::string& error,
               std::vector<std::string> timeArgs = {}) {
        auto python = kamitest::PythonWith();
        if (!python) {
            error = "no python";
            return false;
        }
        record = dir / "time-requests.txt";
        const std::string script = kamitest::ServerScript("http_server.py").string();
        // The page has to answer properly in every test that uses it, because the check goes on to
        // the time service only when the connection seems to work.
        if (!page.Start({*python, script, "--mode", "ok", "--body", "online"}, &error)) return false;
        if (timeArgs.empty()) timeArgs = {"--mode", "ok", "--body", answer};
        std::vector<std::string> argv{*python, script, "--record", record.string()};
        argv.insert(argv.end(), timeArgs.begin(), timeArgs.end());
        if (!time.Start(argv, &error)) return false;
        // The addresses can be set only now, since each server's port is known once it has
        // started.
        kami::Settings::Set("net.connectivityUrl", "http://127.0.0.1:" + std::to_string(page.Port()) + "/");
        kami::Settings::Set("net.timeServiceHost", "127.0.0.1");
        kami::Settings::Set("net.timeServicePort", std::to_string(time.Port()));
        kami::Settings::Set("net.timeServiceTimeout", "3");
        kami::Settings::Set("net.connectivityTimeout", "3");
        return true;
    }
    // Counts the time requests in the record by searching for their request line. A record that
    // does not exist reads as empty text and gives 0.
    int TimeRequests() const {
        std::ifstream in(record);
        std::stringstream s;
        s << in.rdbuf();
        std::string all = s.str();
        int n = 0;
        for (std::size_t at = all.find("GET /gettime.php"); at != std::string::npos;
             at = all.find("GET /gettime.php", at + 1))
            ++n;
        return n;
    }
};

// The network is polled once a frame, as the game does.
class NetworkPoll final : public kami::EngineSystem {
public:
    void BeginFrame() override { kami::Network::Poll(); }
};

TEST(TimeCheck, AgainstARealTimeServiceOnLoopback) {
    struct Case {
        const char* answer;
        bool stamped;
    };
    for (const Case c :
         {Case{"202012311259\n", true}, Case{"20201231959\n", true}, Case{"not a time", false}}) {
        GameFixture f;
        NetworkPoll poll;
        f.engine.AddSystem(&poll);
        Servers servers;
        std::string error;
        ASSERT_TRUE(servers.Start(c.answer, f.dataDir, error)) << error;
        f.Frames(1);
        // Zero ticks stand for no stamp, which is how the last check of the round tells whether
        // the answer was accepted.
        G::timeStamp = {};
        f.gm().CheckInternet(false);
        // timeStr receives the raw answer even when it is not a time, so it marks the end of the
        // exchange for all three answers.
        ASSERT_TRUE(f.Until([] { return !G::timeStr.empty(); }, 60 * 10)) << c.answer;
        EXPECT_EQ(G::timeStr, c.answer);
        EXPECT_EQ(G::timeStamp.ticks != 0, c.stamped) << c.answer;
        // The engine holds only a pointer to poll, which is destroyed before the fixture declared
        // above it, so it has to be taken out first.
        f.engine.RemoveSystem(&poll);
    }
}

// Starts two checks in the same frame. The second must cancel the first, or the time service would
// be asked twice.
TEST(TimeCheck, ASecondCheckReplacesTheFirst) {
    GameFixture f;
    NetworkPoll poll;
    f.engine.AddSystem(&poll);
    Servers servers;
    std::string error;
    ASSERT_TRUE(servers.Start("202012311259\n", f.dataDir, error)) << error;
    f.Frames(1);
    f.gm().CheckInternet(false);
    f.gm().CheckInternet(false);
    ASSERT_TRUE(f.Until([] { return !G::timeStr.empty(); }, 60 * 10));
    // Half a second more gives a request from the first check the chance to turn up in the record
    // before it is counted.
    f.Frames(30);
    EXPECT_EQ(servers.TimeRequests(), 1) << "only the second check ran to its end";
    f.engine.RemoveSystem(&poll);
}

// A redirect that cannot be followed or an error status is no time, whatever its body holds.
TEST(TimeCheck, OnlyAWhole2xxAnswerIsTaken) {
    // Two of the cases carry a body that would be a valid time, so only the status can be the
    // reason for refusing them.
    struct Case {
        const char* name;
        std::vector<std::string> args;
    };
    const Case cases[] = {
        {"3xx without location", {"--mode", "nolocation", "--status", "302"}},
        {"404 with digits", {"--status", "404", "--body", "202012311259\n"}},
        {"500 with digits", {"--status", "500", "--body", "202012311259\n"}},
    };
    for (const auto& c : cases) {
        GameFixture f;
        NetworkPoll poll;
        f.engine.AddSystem(&poll);
        Servers servers;
        std::string error;
        ASSERT_TRUE(servers.Start("", f.dataDir, error, c.args)) << error;
        f.Frames(1);
        G::timeStr = "previous";
        G::timeStamp = kami::DateTime{12345, kami::DateTime::Kind::Unspecified};
        f.gm().CheckInternet(false);
        // timeStr is expected not to change here, so the wait is for the check's routine to end.
        ASSERT_TRUE(f.Until([&] { return !f.engine.Routines().IsRunning(f.gm().internetCO); }, 60 * 10))
            << c.name;
        // Shows that the request was really made; otherwise the unchanged values below could
        // simply mean that the check stopped early.
        EXPECT_EQ(servers.TimeRequests(), 1) << c.name << ": the time service was asked";
        EXPECT_EQ(G::timeStr, "previous") << c.name;
        EXPECT_EQ(G::timeStamp.ticks, 12345) << c.name;
        f.engine.RemoveSystem(&poll);
    }
}

// The same failed connection is checked twice: one the player did not ask for ends without a word,
// and a manual one opens the notification box with NoInternet as its source.
TEST(TimeCheck, NoConnectionIsSilentUnlessManual) {
    for (const bool manual : {false, true}) {
        GameFixture f;
        NetworkPoll poll;
        f.engine.AddSystem(&poll);
        kami::Settings::Set("net.connectivityUrl", "http://127.0.0.1:1/"); // nothing listens there
        f.Frames(1);
        f.gm().CheckInternet(manual);
        ASSERT_TRUE(f.Until([&] { return !f.engine.Routines().IsRunning(f.gm().internetCO); }, 60 * 10));
        auto* box = f.Get<NewNotify>("/Canvas/Notify");
        EXPECT_EQ(box->IsShown(), manual);
        if (manual) EXPECT_EQ(box->notifySource, NewNotify::Source::NoInternet);
        f.engine.RemoveSystem(&poll);
    }
}

} // namespace
