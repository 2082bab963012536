/*
 * Drives a coroutine that awaits two HTTP requests, one after the other, while the test steps an
 * engine by hand against a local Python server. Each step polls the network first, so the
 * routine's wait conditions can see a finished request in that frame. The routine leaves its
 * outcome in a component, which the test reads once the finished flag is set or fifteen seconds
 * have passed.
 */
#include "platform/engine/Component.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Routine.h"
#include "platform/net/HttpRequest.h"
#include "platform/net/Network.h"
#include "platform/settings/Settings.h"
#include "tests/net/TestServers.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace kami;

namespace {

// What the frame loop does with the network layer: one poll before the frame's work.
class NetworkPoll final : public EngineSystem {
public:
    void BeginFrame() override { Network::Poll(); }
};

class Checker final : public Component {
public:
    std::string answer;
    bool failed = false;
    bool finished = false;
    // Stays -1 when the probe fails, because that path ends the routine before a frame is
    // recorded.
    std::int64_t resumedFrame = -1;
};

KAMI_REGISTER_TYPES {
    Register<Checker>("NetChecker");
}

// The shape of the game's time check: the probe first, then the time service, each awaited.
Routine CheckTime(Checker* c) {
    auto probe = MakeConnectivityProbe();
    probe->Send();
    // The reference capture holds across frames because probe is a local of the coroutine and
    // lives in its frame while it is suspended.
    co_await WaitUntil([&probe] { return probe->IsDone(); });
    if (probe->IsError()) {
        c->failed = true;
        c->finished = true;
        co_return;
    }
    auto time = MakeTimeServiceRequest();
    time->Send();
    co_await WaitUntil([&time] { return time->IsDone(); });
    c->resumedFrame = c->GetEngine().time.frameCount;
    c->failed = time->IsError();
    c->answer = time->Text();
    c->finished = true;
}

TEST(RoutineWait, RoutineAwaitsRequestsFrameByFrame) {
    auto python = kamitest::PythonWith();
    if (!python) GTEST_SKIP() << "no python3 interpreter";
    kamitest::ServerProcess server;
    std::string error;
    ASSERT_TRUE(server.Start(
        {*python, kamitest::ServerScript("http_server.py").string(), "--body", "12020123195"}, &error))
        << error;
    Settings::Clear();
    Settings::Set("net.connectivityUrl", "http://127.0.0.1:" + std::to_string(server.Port()) + "/");
    Settings::Set("net.timeServiceHost", "127.0.0.1");
    Settings::Set("net.timeServicePort", std::to_string(server.Port()));

    Engine engine;
    NetworkPoll poll;
    engine.AddSystem(&poll);
    auto* checker = engine.CreateRoot("Checker")->AddComponent<Checker>();
    checker->StartRoutine(CheckTime(checker));
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (!checker->finished && std::chrono::steady_clock::now() < deadline) {
        engine.Step(1.0 / 60.0);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // The engine was given the address of a local that is destroyed before it, so the system is
    // taken out first, ahead of the ASSERT that may return early.
    engine.RemoveSystem(&poll);
    ASSERT_TRUE(checker->finished);
    EXPECT_FALSE(checker->failed);
    EXPECT_EQ(checker->answer, "12020123195");
    EXPECT_GT(checker->resumedFrame, 1); // it waited across frames
    Settings::Clear();
}

} // namespace
