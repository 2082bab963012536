/*
 * Checks that the consent service reports through queued callbacks and keeps the player's answer.
 * Each listener callback appends a short word to one events vector, so a single comparison covers
 * both which callbacks ran and in what order. Nothing arrives until MainThreadQueue::Drain, so
 * each phase makes its calls, drains, and then compares; events is cleared between phases.
 */
#include "platform/services/Consent.h"
#include "platform/services/MainThreadQueue.h"
#include "platform/store/Files.h"
#include "tests/net/TestServers.h"

#include <gtest/gtest.h>

using kami::ConsentStatus;
using kami::DesktopConsent;

namespace {

class ConsentTest : public ::testing::Test {
protected:
    // Stored data goes to this test's own temporary directory, so an answer kept by one test
    // cannot become the starting consent of another.
    void SetUp() override { kami::PersistentData::SetDirectory(dir.Path()); }
    kamitest::TempDir dir;
    std::vector<std::string> events;
    kami::ConsentListener Listener() {
        kami::ConsentListener l;
        l.consentInfoUpdated = [this](ConsentStatus s) {
            // The status number is part of the expectation: an answer of NonPersonalized is
            // recorded as "closed:1".
            events.push_back("updated:" + std::to_string(int(s)));
        };
        l.consentInfoUpdateFailed = [this](const std::string&) { events.push_back("update-failed"); };
        l.formLoaded = [this] { events.push_back("loaded"); };
        l.formError = [this](const std::string&) { events.push_back("error"); };
        l.formOpened = [this] { events.push_back("opened"); };
        l.formClosed = [this](ConsentStatus s) { events.push_back("closed:" + std::to_string(int(s))); };
        return l;
    }
};

TEST_F(ConsentTest, InGamePanelDrivesTheFormAndTheAnswerIsKept) {
    DesktopConsent consent;
    std::shared_ptr<kami::DesktopConsentForm> shown;
    consent.SetPresenter([&](const std::shared_ptr<kami::DesktopConsentForm>& form) { shown = form; });

    consent.RequestConsentInfoUpdate("", Listener());
    consent.RequestConsentInfoUpdate("app-key", Listener());
    EXPECT_TRUE(events.empty()); // delivered on the next poll, never inside the call
    kami::MainThreadQueue::Drain();
    EXPECT_EQ(events, (std::vector<std::string>{"update-failed", "updated:0"}));

    events.clear();
    auto form = consent.BuildForm(Listener());
    // Showing before the load must produce the "error" that leads the expected list below.
    form->ShowAsActivity(); // not loaded yet
    form->Load();
    kami::MainThreadQueue::Drain();
    ASSERT_TRUE(form->IsLoaded());
    form->ShowAsDialog();
    kami::MainThreadQueue::Drain();
    ASSERT_TRUE(shown);
    EXPECT_TRUE(shown->IsShowing());
    shown->Answer(ConsentStatus::NonPersonalized);
    shown->Answer(ConsentStatus::Personalized); // a closed form takes no second answer
    kami::MainThreadQueue::Drain();
    EXPECT_EQ(events, (std::vector<std::string>{"error", "loaded", "opened", "closed:1"}));
    EXPECT_EQ(consent.CurrentConsent(), ConsentStatus::NonPersonalized);

    // A newly built object must report the earlier answer without any request or form of its own.
    DesktopConsent later;
    EXPECT_EQ(later.CurrentConsent(), ConsentStatus::NonPersonalized);
}

TEST_F(ConsentTest, WithoutAnAppKeyNoFormLoadsAndWithoutAPanelNoneShows) {
    DesktopConsent consent;
    auto form = consent.BuildForm(Listener());
    consent.RequestConsentInfoUpdate("", Listener());
    form->Load();
    kami::MainThreadQueue::Drain();
    EXPECT_FALSE(form->IsLoaded());
    EXPECT_EQ(events, (std::vector<std::string>{"update-failed", "error"}));

    events.clear();
    // The same form is tried again now that a key is given. No presenter was set, so the show ends
    // in "error" although the load succeeded.
    consent.RequestConsentInfoUpdate("app-key", Listener());
    form->Load();
    form->ShowAsActivity();
    kami::MainThreadQueue::Drain();
    EXPECT_EQ(events, (std::vector<std::string>{"updated:0", "loaded", "error"}));
}

} // namespace
