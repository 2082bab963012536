// The cloud copy of the record on the desktop saved-games service, over a directory and over a
// real WebDAV server on loopback (HTTPS, basic authentication).
#include "tests/core/GameFixture.h"

#include "platform/services/DirectoryStore.h"
#include "platform/services/MainThreadQueue.h"
#include "platform/services/StoredSavedGames.h"
#include "platform/services/WebDavStore.h"
#include "platform/settings/Settings.h"
#include "services/GPG_CloudSaveSystem.h"
#include "tests/net/TestServers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <fstream>
#include <iterator>
#include <thread>

using kami::SavedGameStatus;
using Cloud = GPG_CloudSaveSystem;

namespace {

// Play times are kept in ticks; the tests state them in seconds and multiply by this.
constexpr std::int64_t kSecond = kami::DateTime::TicksPerSecond;

// Builds a record with its own play time and one slot per entry, a negative entry giving an empty
// (null) slot. For example, {10, -1, 30} makes a slot of 10 seconds, a null one and a slot of 30
// seconds. The slots a new PlayerData may come with are cleared first, so an empty list really
// means no slots.
std::shared_ptr<PlayerData> Record(std::int64_t seconds, std::vector<std::int64_t> slotSeconds) {
    auto r = std::make_shared<PlayerData>();
    r->playTime.ticks = seconds * kSecond;
    r->otherSaveFiles.clear();
    for (auto s : slotSeconds) {
        if (s < 0) {
            r->otherSaveFiles.push_back(nullptr);
            continue;
        }
        auto slot = std::make_shared<PlayerData>();
        slot->playTime.ticks = s * kSecond;
        r->otherSaveFiles.push_back(slot);
    }
    return r;
}

enum class Kind { Directory, WebDav };

// Runs each test once per kind of store. The test body talks to the game's cloud class and to the
// installed saved-games service, so the same expectations hold for both; the parameter matters
// just in SetUp and Store.
class CloudSaveTest : public ::testing::TestWithParam<Kind> {
protected:
    void SetUp() override {
        kami::Settings::Clear();
        if (GetParam() == Kind::WebDav) {
            auto python_ = kamitest::PythonWith();
            // Skipping here leaves SetUp at once and the test body doesn't run, but TearDown still
            // does, so it must cope with a server that was never started.
            if (!python_ || !std::filesystem::exists("/usr/sbin/nginx") ||
                !std::filesystem::exists("/usr/lib/nginx/modules/ngx_http_dav_ext_module.so"))
                GTEST_SKIP() << "nginx and libnginx-mod-http-dav-ext are not installed (tools/test-packages)";
            python = *python_;
            cert = kamitest::MakeCertificate(dir.Path(), "dav");
            // StartServer and the settings below dereference the certificate, so a failure has to
            // end the setup here.
            ASSERT_TRUE(cert);
            std::filesystem::create_directories(dir.Path() / "nginx");
            std::filesystem::create_directories(dir.Path() / "davroot");
            ASSERT_TRUE(StartServer());
            // The client is pointed at the certificate made for this run, since no public
            // authority signed it. TearDown clears the setting again.
            kami::Settings::Set("net.caFile", cert->cert.string());
        }
        // These are statics that outlive a test, so what an earlier one left must go before the
        // body starts.
        Cloud::_instance = nullptr;
        SaveLoadManager::cloudData.reset();
    }
    // nginx on the same folders (a new port after a restart).
    bool StartServer() {
        // Also called in the middle of a test to bring a killed server back. The folders and the
        // certificate stay the same, so stored copies survive, but a store made earlier still
        // holds the old port and Install has to be called again.
        std::string error;
        bool ok = server.Start({python, kamitest::ServerScript("webdav_server.py").string(), "--work",
                                (dir.Path() / "nginx").string(), "--root", (dir.Path() / "davroot").string(),
                                "--cert", cert->cert.string(), "--key", cert->key.string(), "--user",
                                "player", "--password", "dav-pass"},
                               &error);
        EXPECT_TRUE(ok) << error;
        return ok;
    }
    // The queue is drained before the statics are reset; a callback still waiting could otherwise
    // run afterwards and fill them again for the next test.
    void TearDown() override {
        kamitest::PollUntil([] { return kami::MainThreadQueue::Pending() == 0; }, 5);
        SaveLoadManager::latestData.reset();
        SaveLoadManager::cloudData.reset();
        Cloud::_instance = nullptr;
        kami::Settings::Clear();
    }
    std::shared_ptr<kami::SavedGameStore> Store(const std::string& password = "dav-pass") {
        // The directory store takes no password, so a wrong one makes a difference on WebDAV
        // alone.
        if (GetParam() == Kind::Directory)
            return std::make_shared<kami::DirectoryStore>(dir.Path() / "saves");
        // The port is read when the store is made, so the server must be running by now.
        return std::make_shared<kami::WebDavStore>(
            "https://127.0.0.1:" + std::to_string(server.Port()) + "/saves/", "player", password, 5.0);
    }
    // The service the game uses, signed in (or refused) by the store.
    bool Install(const std::string& password = "dav-pass") {
        // Returns whether the sign-in succeeded, but installs the service either way, so a test
        // can go on with a refused one. The wait has to come before the return because the
        // callback writes to a local by reference; no answer in time counts as a failed
        // expectation and as refused.
        auto games = std::make_unique<kami::StoredSavedGames>(Store(password), "Yu");
        std::optional<bool> ok;
        games->SignInSilently([&](bool s) { ok = s; });
        EXPECT_TRUE(kamitest::PollUntil([&] { return ok.has_value(); }, 15));
        kami::SavedGames::Install(std::move(games));
        return ok.value_or(false);
    }
    // Waits but asserts nothing: the poll's result is dropped. Tests that depend on a certain
    // outcome poll for that outcome as well.
    static void Settle() {
        kamitest::PollUntil([] { return kami::MainThreadQueue::Pending() == 0; }, 15);
    }
    // What the saved game holds now: its metadata and bytes (the status of the open when it failed).
    static std::pair<kami::SavedGameMetadata, std::string> Stored() {
        // Asks the installed service directly and not through the game's cloud class, so it shows
        // what is really stored. It needs a signed-in service: an open that fails is recorded as a
        // test failure.
        auto& games = kami::SavedGames::Get();
        std::optional<kami::SavedGameMetadata> meta;
        games.Open(Cloud::m_saveName, kami::SavedGameSource::CacheOrNetwork,
                   kami::ConflictResolution::LongestPlaytime,
                   [&](SavedGameStatus s, const kami::SavedGameMetadata& m) {
                       EXPECT_EQ(s, SavedGameStatus::Success);
                       meta = m;
                   });
        EXPECT_TRUE(kamitest::PollUntil([&] { return meta.has_value(); }, 15));
        std::optional<std::string> bytes;
        games.Read(meta.value_or(kami::SavedGameMetadata{}),
                   [&](SavedGameStatus, const std::string& b) { bytes = b; });
        EXPECT_TRUE(kamitest::PollUntil([&] { return bytes.has_value(); }, 15));
        return {meta.value_or(kami::SavedGameMetadata{}), bytes.value_or("<none>")};
    }

    GameFixture game{"Game", "core", false};
    // Members are destroyed in reverse order, so the server process goes before the folder it
    // works in.
    kamitest::TempDir dir;
    kamitest::ServerProcess server;
    std::string python;
    std::optional<kamitest::Certificate> cert;
};

} // namespace

// A read the player asked for, of a saved game never written, uploads the record at once; an
// automatic read writes nothing; the upload reads back byte for byte.
TEST_P(CloudSaveTest, FirstManualReadUploadsAndReadsBackByteIdentical) {
    ASSERT_TRUE(Install());
    SaveLoadManager::latestData = Record(3600, {});
    Cloud cloud;
    cloud.LoadFromCloud(false);
    Settle();
    EXPECT_EQ(SaveLoadManager::cloudData, nullptr);
    // Opening a game that doesn't exist yet succeeds too, so the written flag, not the status,
    // tells whether anything was uploaded.
    EXPECT_FALSE(Stored().first.IsWritten()) << "an automatic read writes nothing";

    cloud.LoadFromCloud(true);
    // Each poll opens and reads the saved game afresh, so this ends once the upload has reached
    // the store. The Settle after it lets the remaining callbacks finish before cloudData is
    // looked at.
    ASSERT_TRUE(kamitest::PollUntil([] { return Stored().first.IsWritten(); }, 15));
    Settle();
    const auto [meta, bytes] = Stored();
    EXPECT_TRUE(meta.description.starts_with("Saved at ")) << meta.description;
    EXPECT_EQ(bytes, SaveLoadManager::Serialize(*SaveLoadManager::latestData).value_or("?"));
    ASSERT_NE(SaveLoadManager::cloudData, nullptr);
    // The record was made without slots; by now both the local record and the cloud copy have
    // three.
    EXPECT_EQ(SaveLoadManager::cloudData->otherSaveFiles.size(), 3u);
    EXPECT_EQ(SaveLoadManager::latestData->otherSaveFiles.size(), 3u);
    EXPECT_TRUE(cloud.lastWriteError.empty());

    // Read back by a fresh process: the cloud copy is the record written, the local one untouched.
    SaveLoadManager::cloudData.reset();
    // Sets the local play time apart from the uploaded one, 10 seconds against 3600, so the checks
    // below can tell which copy each variable holds.
    SaveLoadManager::latestData->playTime.ticks = 10 * kSecond;
    cloud.LoadFromCloud(true);
    ASSERT_TRUE(kamitest::PollUntil([] { return SaveLoadManager::cloudData != nullptr; }, 15));
    EXPECT_EQ(SaveLoadManager::cloudData->playTime.ticks, 3600 * kSecond);
    EXPECT_EQ(SaveLoadManager::latestData->playTime.ticks, 10 * kSecond)
        << "no path brings the cloud copy in";
}

// A copy that is not a record is left alone and cloudData keeps what it held.
TEST_P(CloudSaveTest, UnreadableCopyIsLeftAlone) {
    ASSERT_TRUE(Install());
    auto& games = kami::SavedGames::Get();
    std::optional<kami::SavedGameMetadata> meta;
    games.Open(Cloud::m_saveName, kami::SavedGameSource::CacheOrNetwork,
               kami::ConflictResolution::LongestPlaytime,
               [&](SavedGameStatus, const kami::SavedGameMetadata& m) { meta = m; });
    ASSERT_TRUE(kamitest::PollUntil([&] { return meta.has_value(); }, 15));
    bool committed = false;
    // Commits through the service itself, past the game's cloud class, which gives a saved game
    // that counts as written but doesn't parse as a record.
    games.Commit(*meta, {}, "not a record",
                 [&](SavedGameStatus, const kami::SavedGameMetadata&) { committed = true; });
    ASSERT_TRUE(kamitest::PollUntil([&] { return committed; }, 15));
    auto previous = Record(5, {1, 2, 3});
    SaveLoadManager::cloudData = previous;
    // The local play time and slots differ from those in previous, so a mix-up of the two would
    // show.
    SaveLoadManager::latestData = Record(1, {});
    Cloud cloud;
    cloud.LoadFromCloud(true);
    Settle();
    // Compares the pointers, not the contents: even an equal record put in its place would fail.
    EXPECT_EQ(SaveLoadManager::cloudData, previous);
    EXPECT_EQ(Stored().second, "not a record") << "nothing overwrote it";
}

// Names the test instances after the store instead of by index, so a failure shows which one
// broke.
INSTANTIATE_TEST_SUITE_P(Stores, CloudSaveTest, ::testing::Values(Kind::Directory, Kind::WebDav),
                         [](const auto& info) {
                             return info.param == Kind::Directory ? "Directory" : "WebDav";
                         });

// A suite of its own, because these tests need a password to get wrong or a server process to
// kill, which the directory store doesn't have.
class CloudSaveWebDavTest : public CloudSaveTest {};

// A wrong password: sign-in is refused, the write the player asked for never happens and both
// copies stay as they were.
TEST_P(CloudSaveWebDavTest, WrongPasswordWritesNothing) {
    ASSERT_TRUE(Install());
    SaveLoadManager::latestData = Record(100, {});
    Cloud cloud;
    // Puts a good copy in place first, so there is something that a wrongful write would change.
    cloud.SaveToCloud(true);
    ASSERT_TRUE(kamitest::PollUntil([] { return Stored().first.IsWritten(); }, 15));
    Settle();
    const std::string before = Stored().second;

    // The refused service stays installed, so the next write goes through it signed out.
    EXPECT_FALSE(Install("wrong"));
    // With 999 seconds in place of the uploaded 100, any upload that did get through would change
    // the stored bytes.
    SaveLoadManager::latestData->playTime.ticks = 999 * kSecond;
    // The counter is static and may already be above zero from other tests, so only its growth is
    // compared.
    const int failures = Cloud::failures;
    cloud.SaveToCloud(true);
    // Checked straight after the call and before any polling, while the answer to the sign-in is
    // still to come.
    EXPECT_TRUE(cloud.tryingAuthenticate) << "the write the player asked for asks for a sign-in";
    EXPECT_TRUE(kamitest::PollUntil([&] { return !cloud.tryingAuthenticate; }, 15)) << "which is refused";
    Settle();
    EXPECT_EQ(Cloud::failures, failures + 1) << "the player is told once";
    EXPECT_EQ(Cloud::lastFailure, Cloud::Failure::SignIn);
    EXPECT_EQ(SaveLoadManager::latestData->playTime.ticks, 999 * kSecond);
    // Stored needs a signed-in service, so the right password is installed again before the
    // comparison.
    ASSERT_TRUE(Install());
    EXPECT_EQ(Stored().second, before);
}

// The server dies while the record's body is on its way: the write fails and the player is told;
// the server keeps its previous copy whole (a body is moved into place only once it is complete)
// and this device's file and record are untouched.
TEST_P(CloudSaveWebDavTest, ServerKilledMidUploadLosesNothing) {
    ASSERT_TRUE(Install());
    SaveLoadManager::latestData = Record(100, {});
    Cloud cloud;
    cloud.SaveToCloud(true);
    ASSERT_TRUE(kamitest::PollUntil([] { return Stored().first.IsWritten(); }, 15));
    Settle();
    const std::string before = Stored().second;
    // Writes this device's file, so that there is something to compare after the failed upload.
    SaveLoadManager::SavePlayer(PlayerData::DataType::All);
    // Reads the whole file as raw bytes. A missing file gives an empty string, which the assertion
    // below catches, as two empty reads would otherwise compare equal.
    const auto ReadLocal = [] {
        std::ifstream in(SaveLoadManager::SaveFilePath(), std::ios::binary);
        return std::string{std::istreambuf_iterator<char>(in), {}};
    };
    const std::string localBefore = ReadLocal();
    ASSERT_FALSE(localBefore.empty());

    // A record large enough that its body takes a while; the server is stopped as soon as it has
    // started storing the body, and killed.
    constexpr std::size_t kLong = 12u << 20;
    // The new play time and the long hint make this record differ from the stored one. The hint
    // alone has 12 × 1,048,576 = 12,582,912 characters, so a body file shorter than kLong can't be
    // complete.
    SaveLoadManager::latestData->playTime.ticks = 999 * kSecond;
    SaveLoadManager::latestData->hintStrings[0] = std::string(kLong, 'h');
    const auto bodies = dir.Path() / "nginx" / "tmp" / "body";
    // Taken before the thread starts, so the watcher needs nothing from the server object.
    const int pid = server.Pid();
    // Shared between the watcher and the test thread. cut says that a body was found and the
    // server killed, midBody that the body was still incomplete at that moment.
    std::atomic<bool> stop{false}, cut{false}, midBody{false};
    // Runs beside the test because the test thread is busy polling for the outcome of the upload.
    // It looks through the body folder again and again until it finds a file with data or is told
    // to stop.
    std::thread watcher([&] {
        while (!stop) {
            std::error_code ec;
            // The folder may not exist yet and files may vanish during the pass. The error code
            // turns this into an early end of the pass, and the next one tries again.
            for (std::filesystem::directory_iterator it(bodies, ec), end; !ec && it != end;
                 it.increment(ec)) {
                // An empty file means that none of the body is stored yet. Once there is data the
                // process is frozen before it is measured, so the file can neither grow nor be
                // moved between the check and the kill. A file already moved away leaves midBody
                // false.
                if (!it->is_regular_file(ec) || it->file_size(ec) == 0) continue;
                ::kill(pid, SIGSTOP);
                // nginx moves the body into place when it is complete.
                midBody =
                    std::filesystem::exists(it->path()) && std::filesystem::file_size(it->path(), ec) < kLong;
                ::kill(pid, SIGKILL);
                cut = true;
                return;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    const int failures = Cloud::failures;
    kami::Log::SetQuiet(true);
    cloud.SaveToCloud(true);
    // The result is kept instead of asserted here: a failed ASSERT would leave the function with
    // the watcher still joinable, and destroying such a thread ends the whole program.
    const bool reported = kamitest::PollUntil([&] { return Cloud::failures != failures; }, 30);
    // Without this the join would hang whenever no body ever turned up.
    stop = true;
    watcher.join();
    kami::Log::SetQuiet(false);
    // Checked before the rest, because without the kill the later expectations would say nothing
    // about an interrupted upload.
    ASSERT_TRUE(cut) << "the body never reached the server";
    EXPECT_TRUE(midBody) << "the server had the whole body before it was killed";
    ASSERT_TRUE(reported) << "the failed write is reported";
    EXPECT_EQ(Cloud::lastFailure, Cloud::Failure::Write);
    EXPECT_FALSE(cloud.lastWriteError.empty());

    EXPECT_EQ(ReadLocal(), localBefore) << "this device's file is untouched";
    // The hint is an optional value, so it is checked before being dereferenced.
    ASSERT_TRUE(SaveLoadManager::latestData->hintStrings[0]);
    EXPECT_EQ(SaveLoadManager::latestData->hintStrings[0]->size(), kLong) << "and the live record too";

    // The server again, on the same folders: the previous copy, and nothing beside it.
    ASSERT_TRUE(StartServer());
    // Signs in with a new store, since the one used for the upload still points at the server that
    // was killed.
    ASSERT_TRUE(Install());
    EXPECT_EQ(Stored().second, before);
    std::size_t entries = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir.Path() / "davroot" / "saves" / "default")) {
        ++entries;
        // A file of kLong bytes or more could only come from the interrupted upload, as the
        // earlier record had no long hint.
        EXPECT_LT(std::filesystem::file_size(e.path()), kLong) << e.path();
    }
    EXPECT_EQ(entries, 2u) << "one version: its data and its metadata";
}

INSTANTIATE_TEST_SUITE_P(Stores, CloudSaveWebDavTest, ::testing::Values(Kind::WebDav),
                         [](const auto&) { return std::string("WebDav"); });

TEST(CloudSaveCompare, FileEqualsSlotBySlotAndCloudFileMoreThan) {
    struct Case {
        std::shared_ptr<PlayerData> cloud, local;
        bool equals, more;
    };
    // The two comparisons look at different things. In the second case 21 against 20 makes the
    // files unequal, but the last slots tie at 30, so the cloud isn't more. In the third the cloud
    // is more because 31 beats 30, although its slots add up to 33 against 130. In the fifth the
    // cloud has no slots, so the own times are compared, 7 with 7, and the local slot of 1 second
    // is ignored.
    const Case cases[] = {
        // equal slots, different own play times
        {Record(1, {10, 20, 30}), Record(99, {10, 20, 30}), true, false},
        {Record(1, {10, 21, 30}), Record(1, {10, 20, 30}), false, false},
        // the last slots decide
        {Record(1, {1, 1, 31}), Record(1, {50, 50, 30}), false, true},
        // an empty slot counts as zero
        {Record(1, {10, -1, 30}), Record(1, {10, 0, 30}), true, false},
        // without slots, the records' own play times
        {Record(7, {}), Record(7, {1}), true, false},
        {Record(7, {1}), Record(8, {}), false, false},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(Cloud::FileEquals(cases[i].cloud.get(), cases[i].local.get()), cases[i].equals) << i;
        EXPECT_EQ(Cloud::CloudFileMoreThan(cases[i].cloud.get(), cases[i].local.get()), cases[i].more) << i;
    }
    EXPECT_TRUE(Cloud::CloudFileMoreThan(nullptr, Record(1, {}).get())) << "no local slots, no cloud record";
    // With a cloud record present the answer turns round: a slot of 5 seconds isn't more than a
    // local record without slots.
    EXPECT_FALSE(Cloud::CloudFileMoreThan(Record(1, {5}).get(), Record(1, {}).get()));
}

// The picker: a selection reaches the callback, the player's cancel closes it, and an error shows
// it again at most twice.
TEST(CloudSavePicker, CancelClosesAndErrorsAreRetriedTwice) {
    GameFixture game{"Game", "core", false};
    kamitest::TempDir dir;
    // shown is how often one request presents the picker, and selected is the name the callback
    // should get, or nothing if it must not be called.
    struct Case {
        const char* what;
        kami::PickerChoice answer;
        int shown;
        std::optional<std::string> selected;
    };
    const Case cases[] = {
        {"cancel", {kami::PickerStatus::Closed, {}}, 1, std::nullopt},
        {"an error every time", {kami::PickerStatus::Selected, "../outside"}, 3, std::nullopt},
        {"a game", {kami::PickerStatus::Selected, "default"}, 1, "default"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets its own service, so neither the presenter nor any picker state carries
        // over from the case before.
        auto games = std::make_unique<kami::StoredSavedGames>(
            std::make_shared<kami::DirectoryStore>(dir.Path() / "saves"), "Yu");
        std::optional<bool> ok;
        games->SignInSilently([&](bool s) { ok = s; });
        ASSERT_TRUE(kamitest::PollUntil([&] { return ok.has_value(); }, 5));
        int presented = 0;
        std::string title;
        // Takes the place of the picker window: it counts the showings, checks what the game asks
        // for and gives the case's answer.
        games->SetPickerPresenter([&](const kami::PickerRequest& r,
                                      std::function<void(kami::PickerChoice)> answer) {
            ++presented;
            title = r.title;
            EXPECT_EQ(r.maxShown, 3);
            EXPECT_TRUE(r.allowCreate);
            EXPECT_TRUE(r.remove != nullptr) << "deleting is allowed";
            // The answer is posted, not called on the spot, so it arrives after the presenter has
            // returned, as it would from a real window. The choice is copied because every retry
            // gets the same answer.
            kami::MainThreadQueue::Post([answer = std::move(answer), choice = c.answer] { answer(choice); });
        });
        kami::SavedGames::Install(std::move(games));
        Cloud cloud;
        std::optional<std::string> selected;
        kami::Log::SetQuiet(true);
        cloud.showUI();
        kamitest::PollUntil([] { return kami::MainThreadQueue::Pending() == 0; }, 5);
        kami::Log::SetQuiet(false);
        // For the failing name this is the first showing plus two retries, so 3. It is checked
        // before the second request below, which adds to the same counter.
        EXPECT_EQ(presented, c.shown);
        EXPECT_EQ(cloud.pickerShown, c.shown);
        EXPECT_EQ(title, "Yu's saves");
        // The callback is expected to run for a real selection alone. After a cancel or repeated
        // errors it must stay silent, so selected remains empty and matches the case.
        cloud.ShowSaveSystemUI("Yu", [&](kami::PickerStatus s, const kami::SavedGameMetadata& m) {
            EXPECT_EQ(s, kami::PickerStatus::Selected);
            selected = m.name;
        });
        // The presenter and the callback hold references to locals of this loop body, so the
        // posted answers have to run before it ends.
        kamitest::PollUntil([] { return kami::MainThreadQueue::Pending() == 0; }, 5);
        EXPECT_EQ(selected, c.selected);
    }
    // Signed out there is no saved-game client: nothing is shown.
    kami::SavedGames::Get().SignOut();
    // A new object, so its count of showings starts from zero and isn't mixed with those of the
    // cases above.
    Cloud cloud;
    kami::Log::SetQuiet(true);
    cloud.ShowSaveSystemUI("Yu", {});
    kami::Log::SetQuiet(false);
    EXPECT_EQ(cloud.pickerShown, 0);
}

// No store configured: the automatic sign-in fails and nothing happens; the player's own request
// fails with one message and writes nothing.
TEST(CloudSaveNoStore, SilentSignInDoesNothingAndTheRequestIsTold) {
    GameFixture game{"Game", "core", false};
    kami::Settings::Clear();
    // Has to be set before FromSettings is called, which picks the store from the settings.
    kami::Settings::Set("savedGames.store", "none");
    kami::SavedGames::Install(kami::StoredSavedGames::FromSettings());
    SaveLoadManager::latestData = Record(50, {10, 20, 30});
    Cloud::_instance = nullptr;
    const int failures = Cloud::failures;
    Cloud cloud;
    kami::Log::SetQuiet(true);
    cloud.Initiate();
    kamitest::PollUntil([] { return kami::MainThreadQueue::Pending() == 0; }, 5);
    EXPECT_FALSE(Cloud::Authenticated());
    EXPECT_EQ(Cloud::failures, failures) << "no message for the automatic sign-in";
    EXPECT_EQ(SaveLoadManager::cloudData, nullptr);

    cloud.LoadFromCloud(true);
    // Waits for the first message, then drains the queue and compares again, so that a second
    // message arriving late would be noticed.
    EXPECT_TRUE(kamitest::PollUntil([&] { return Cloud::failures == failures + 1; }, 5));
    kamitest::PollUntil([] { return kami::MainThreadQueue::Pending() == 0; }, 5);
    kami::Log::SetQuiet(false);
    EXPECT_EQ(Cloud::failures, failures + 1) << "one message";
    EXPECT_EQ(Cloud::lastFailure, Cloud::Failure::SignIn);
    EXPECT_EQ(SaveLoadManager::cloudData, nullptr);
    // The third slot still has its 30 seconds, so the failed request left the local record as it
    // was.
    EXPECT_EQ(SaveLoadManager::latestData->otherSaveFiles[2]->playTime.ticks, 30 * kSecond);
    EXPECT_TRUE(std::filesystem::is_empty(kami::PersistentData::Directory())) << "nothing was written";
    // This test has no fixture class with a TearDown, so it resets the shared statics and settings
    // itself.
    Cloud::_instance = nullptr;
    SaveLoadManager::latestData.reset();
    kami::Settings::Clear();
}
