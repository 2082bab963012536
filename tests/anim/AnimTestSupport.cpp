/*
 * Shared support for the animation tests: it registers the probe components, parses controllers
 * from text and collects log messages. LogCapture installs a log sink for its own lifetime, and
 * the messages sit in one static list, so two captures should not overlap.
 */
#include "tests/anim/AnimTestSupport.h"

#include "platform/content/Assets.h"
#include "platform/engine/Log.h"

#include <gtest/gtest.h>

KAMI_REGISTER_TYPES {
    kami::Register<Probe>("Probe")
        .KAMI_FIELD(value)
        .KAMI_FIELD(count)
        .KAMI_FIELD(flag)
        .KAMI_FIELD(offset)
        .KAMI_FIELD(color)
        .KAMI_FIELD(sprite)
        .KAMI_METHOD(Hit)
        .KAMI_METHOD(Ping)
        .KAMI_METHOD(Say)
        .KAMI_METHOD(Leave)
        .KAMI_METHOD(Wipe);
    kami::Register<OtherProbe>("OtherProbe").KAMI_METHOD(Ping);
    kami::Register<Driver>("Driver");
    if (!kami::Assets::HasLoader("sprite"))
        kami::Assets::RegisterLoader("sprite", [](const std::filesystem::path&, std::string&) {
            // The path is ignored, so any sprite reference in a fixture loads as a fresh
            // TestSprite without a file.
            return std::static_pointer_cast<kami::Asset>(std::make_shared<TestSprite>());
        });
}

std::string FixtureRoot() {
    return ANIM_FIXTURES;
}

std::shared_ptr<kami::AnimatorController> ParseOrFail(const std::string& yaml) {
    std::string error;
    auto c = kami::AnimationLoader::ParseController(yaml, "test.yaml", error);
    // A failed expectation does not stop the test, so the caller can still receive null.
    EXPECT_TRUE(c) << error;
    return c;
}

namespace {
std::vector<std::string>& Lines() {
    static std::vector<std::string> lines;
    return lines;
}
} // namespace

LogCapture::LogCapture() {
    Lines().clear();
    kami::Log::SetQuiet(true);
    kami::Log::SetSink([](kami::LogLevel level, std::string_view m) {
        // Info messages are dropped; only the other levels are kept for Take.
        if (level != kami::LogLevel::Info) Lines().emplace_back(m);
    });
}

LogCapture::~LogCapture() {
    kami::Log::SetSink(nullptr);
    kami::Log::SetQuiet(false);
    Lines().clear();
}

std::vector<std::string> LogCapture::Take() {
    auto out = std::move(Lines());
    // A moved-from vector has no guaranteed contents, so it is emptied explicitly.
    Lines().clear();
    return out;
}
