/*
 * Checks saved games end to end over two kinds of storage, a local directory and a WebDAV server
 * run by nginx, with the same test bodies for both. The fixture prepares the storage, and its
 * helpers turn the callback calls into blocking ones: start the operation, poll until the callback
 * has filled an optional, then return the value. Clients in a test share nothing but the storage
 * behind them, which is how two machines are imitated. Further tests cover WebDAV sign-in
 * failures, the parsing of a folder listing, and the refusal of plain HTTP.
 */
#include "platform/engine/Log.h"
#include "platform/net/HttpRequest.h"
#include "platform/net/Network.h"
#include "platform/services/DirectoryStore.h"
#include "platform/services/MainThreadQueue.h"
#include "platform/services/StoredSavedGames.h"
#include "platform/services/WebDavStore.h"
#include "platform/settings/Settings.h"
#include "platform/store/Files.h"
#include "tests/net/TestServers.h"

#include <gtest/gtest.h>

using kami::SavedGameMetadata;
using kami::SavedGameStatus;
using kami::Settings;
using kami::StoredSavedGames;
using namespace std::chrono_literals;

namespace {

enum class Kind { Directory, WebDav };

// The parameter picks the storage, and SetUp and Store() both branch on it. A test that goes
// through Store() or SignedIn() therefore needs no branch of its own.
class SavedGamesTest : public ::testing::TestWithParam<Kind> {
protected:
    // StartWebDav may skip or fail, which returns from that helper alone. It is the last step
    // here, and gtest then leaves out the test body, so no test runs against a server that did not
    // start.
    void SetUp() override {
        Settings::Clear();
        if (GetParam() == Kind::WebDav) StartWebDav();
    }
    // Runs before the fixture's members are destroyed, so the server is still up while the queue
    // drains. The wait gives up after five seconds and its result is not checked.
    void TearDown() override {
        // Let requests still in flight end before their server goes.
        kamitest::PollUntil([] { return kami::MainThreadQueue::Pending() == 0; }, 5);
        Settings::Clear();
    }

    // Makes a certificate for this run, starts the server with a root folder inside the temporary
    // directory, and points the client's settings at that certificate. Leaving the last step out
    // would make each WebDAV sign-in fail, as UntrustedServerFailsSignIn shows.
    void StartWebDav() {
        auto python = kamitest::PythonWith();
        if (!python || !std::filesystem::exists("/usr/sbin/nginx") ||
            !std::filesystem::exists("/usr/lib/nginx/modules/ngx_http_dav_ext_module.so"))
            GTEST_SKIP() << "nginx and libnginx-mod-http-dav-ext are not installed (tools/test-packages)";
        cert = kamitest::MakeCertificate(dir.Path(), "dav");
        ASSERT_TRUE(cert) << "openssl could not make a certificate";
        auto work = dir.Path() / "nginx";
        std::filesystem::create_directories(work);
        std::filesystem::create_directories(dir.Path() / "davroot");
        std::string error;
        ASSERT_TRUE(server.Start({*python, kamitest::ServerScript("webdav_server.py").string(), "--work",
                                  work.string(), "--root", (dir.Path() / "davroot").string(), "--cert",
                                  cert->cert.string(), "--key", cert->key.string(), "--user", "player",
                                  "--password", "dav-pass"},
                                 &error))
            << error;
        Settings::Set("net.caFile", cert->cert.string());
    }
    std::string BaseUrl() const { return "https://127.0.0.1:" + std::to_string(server.Port()) + "/saves/"; }

    // Each call builds a new store object over the same folder or URL, so what one client wrote
    // reaches another through the storage and not through shared memory. The password matters to
    // the WebDAV kind alone; the directory kind ignores it.
    std::shared_ptr<kami::SavedGameStore> Store(const std::string& password = "dav-pass") {
        if (GetParam() == Kind::Directory)
            return std::make_shared<kami::DirectoryStore>(dir.Path() / "saves");
        return std::make_shared<kami::WebDavStore>(BaseUrl(), "player", password, 5.0);
    }
    // A null store means the fixture's default one. Failures are recorded with EXPECT, so the
    // object is returned even when sign-in failed and the test goes on.
    std::unique_ptr<StoredSavedGames> SignedIn(std::shared_ptr<kami::SavedGameStore> store = nullptr) {
        auto games = std::make_unique<StoredSavedGames>(store ? store : Store(), "Yu");
        // Empty until the callback runs, which keeps "no answer yet" apart from an answer of
        // false.
        std::optional<bool> ok;
        games->SignInSilently([&](bool signedIn) { ok = signedIn; });
        EXPECT_TRUE(kamitest::PollUntil([&] { return ok.has_value(); }, 15));
        EXPECT_TRUE(ok.value_or(false));
        return games;
    }
    // Opens with the longest-playtime rule for conflicts, on which
    // ConflictingWritesKeepTheLongestPlayTime depends. A timeout is returned as InternalError with
    // blank metadata, so a caller that expects another status fails on its own check as well.
    static std::pair<SavedGameStatus, SavedGameMetadata> Open(kami::SavedGames& games,
                                                              const std::string& name) {
        std::optional<std::pair<SavedGameStatus, SavedGameMetadata>> result;
        games.Open(name, kami::SavedGameSource::CacheOrNetwork, kami::ConflictResolution::LongestPlaytime,
                   [&](SavedGameStatus s, const SavedGameMetadata& m) { result.emplace(s, m); });
        EXPECT_TRUE(kamitest::PollUntil([&] { return result.has_value(); }, 15));
        return result.value_or(std::make_pair(SavedGameStatus::InternalError, SavedGameMetadata{}));
    }
    static std::string Read(kami::SavedGames& games, const SavedGameMetadata& meta) {
        std::optional<std::string> bytes;
        games.Read(meta, [&](SavedGameStatus s, const std::string& b) {
            EXPECT_EQ(s, SavedGameStatus::Success);
            bytes = b;
        });
        EXPECT_TRUE(kamitest::PollUntil([&] { return bytes.has_value(); }, 15));
        return bytes.value_or("<none>");
    }
    // The metadata passed in says which version the write follows on from. Passing the result of
    // the last commit continues the line; two commits from the same metadata make a conflict.
    static SavedGameMetadata Commit(kami::SavedGames& games, const SavedGameMetadata& meta, std::string bytes,
                                    std::chrono::milliseconds played) {
        std::optional<SavedGameMetadata> result;
        kami::SavedGameUpdate update;
        update.description = "Saved at 23/12/2026 10:00:00";
        update.playedTime = played;
        games.Commit(meta, update, std::move(bytes), [&](SavedGameStatus s, const SavedGameMetadata& m) {
            EXPECT_EQ(s, SavedGameStatus::Success);
            result = m;
        });
        EXPECT_TRUE(kamitest::PollUntil([&] { return result.has_value(); }, 15));
        return result.value_or(SavedGameMetadata{});
    }
    // Counts the entries in the game's folder and halves them, since a version is stored as a
    // .data and a .meta file: four entries are two versions. The division rounds down, so a lone
    // file adds nothing to an even count. It asks the store directly, because Open would settle a
    // conflict and change the number.
    std::size_t VersionsOf(const std::string& name) {
        std::optional<std::vector<std::string>> names;
        Store()->List(name + "/",
                      [&](kami::StoreStatus, std::vector<std::string> n) { names = std::move(n); });
        EXPECT_TRUE(kamitest::PollUntil([&] { return names.has_value(); }, 15));
        return names ? names->size() / 2 : 0;
    }

    // Declared before the server so that it is destroyed after it: the server's work folder, root
    // and certificate lie in here.
    kamitest::TempDir dir;
    kamitest::ServerProcess server;
    std::optional<kamitest::Certificate> cert;
};

TEST_P(SavedGamesTest, SignedOutOrBadNamesAreRefused) {
    StoredSavedGames signedOut(Store());
    EXPECT_FALSE(signedOut.IsSignedIn());
    EXPECT_EQ(signedOut.PlayerName(), "");
    // The name is a valid one, so the refusal comes from the missing sign-in and not from the
    // name.
    EXPECT_EQ(Open(signedOut, "default").first, SavedGameStatus::AuthenticationError);
    auto picture = dir.Path() / "yu.png";
    std::filesystem::create_directories(dir.Path());
    ASSERT_TRUE(kami::WriteFileAtomic(picture, "\x89PNG picture bytes"));
    auto games = std::make_unique<StoredSavedGames>(Store(), "Yu", picture.string());
    EXPECT_EQ(games->PlayerPicture(), ""); // nothing before sign-in
    std::optional<bool> ok;
    games->SignInInteractively([&](bool s) { ok = s; });
    ASSERT_TRUE(kamitest::PollUntil([&] { return ok.has_value(); }, 15));
    ASSERT_TRUE(*ok);
    EXPECT_EQ(games->PlayerName(), "Yu");
    EXPECT_EQ(games->PlayerPicture(), "\x89PNG picture bytes");
    // A game's name becomes a folder in the store, so a separator or a parent reference would lead
    // to another place. Signing in first matters: before that, the answer would be
    // AuthenticationError.
    for (const char* bad : {"../escape", "", "..", "a/b"})
        EXPECT_EQ(Open(*games, bad).first, SavedGameStatus::BadInputError) << bad;
    games->SignOut();
    EXPECT_FALSE(games->IsSignedIn());
}

TEST_P(SavedGamesTest, NeverWrittenThenCommittedAndReadBack) {
    auto games = SignedIn();
    auto [status, fresh] = Open(*games, "default");
    ASSERT_EQ(status, SavedGameStatus::Success);
    EXPECT_FALSE(fresh.IsWritten());
    EXPECT_EQ(Read(*games, fresh), "");

    // The length is given because the text starts with a zero byte, at which a plain C string
    // would end. Twelve bytes are spelled out and the thirteenth is the literal's own terminator,
    // so zeros are tested at both ends, and \xff stands for bytes that are not valid UTF-8.
    std::string payload("\x00\x01\x02 record \xff", 13);
    auto written = Commit(*games, fresh, payload, 90s);
    EXPECT_TRUE(written.IsWritten());
    // Follows on from written, not from fresh, so it replaces that version and causes no conflict;
    // one version is left at the end.
    auto second = Commit(*games, written, payload + "more", 120s);

    auto [again, meta] = Open(*games, "default");
    ASSERT_EQ(again, SavedGameStatus::Success);
    EXPECT_EQ(meta.version, second.version);
    EXPECT_EQ(meta.description, "Saved at 23/12/2026 10:00:00");
    EXPECT_EQ(meta.playedTime, 120s);
    EXPECT_EQ(Read(*games, meta), payload + "more");
    EXPECT_EQ(VersionsOf("default"), 1u); // the replaced version is gone
}

// Two machines write from the same version: the next open keeps the longest play time, whichever
// wrote last, and removes the other version.
TEST_P(SavedGamesTest, ConflictingWritesKeepTheLongestPlayTime) {
    for (bool longerFirst : {true, false}) {
        SCOPED_TRACE(longerFirst ? "longer written first" : "longer written last");
        // Both rounds use the same storage, so each has its own name; otherwise the first round's
        // surviving version would take part in the second.
        std::string name = longerFirst ? "conflict-a" : "conflict-b";
        auto phone = SignedIn();
        auto tablet = SignedIn();
        auto base = Commit(*phone, Open(*phone, name).second, "base", 10s);
        // Both views must be taken before either side commits. Had the tablet opened after the
        // phone's write, it would follow on from that version and there would be no conflict.
        auto phoneView = Open(*phone, name).second;
        auto tabletView = Open(*tablet, name).second;
        ASSERT_EQ(phoneView.version, base.version);
        ASSERT_EQ(tabletView.version, base.version);
        if (longerFirst) {
            Commit(*phone, phoneView, "phone: long game", 500s);
            Commit(*tablet, tabletView, "tablet: short game", 200s);
        } else {
            Commit(*tablet, tabletView, "tablet: short game", 200s);
            Commit(*phone, phoneView, "phone: long game", 500s);
        }
        // Three commits leave two versions: the base has been replaced, and its two successors
        // stand side by side until someone opens the game.
        EXPECT_EQ(VersionsOf(name), 2u);
        // The tablet opens and still gets the phone's game, since 500s beats 200s whichever client
        // asks. The same call removes the loser, so the count below drops from two to one.
        auto [status, winner] = Open(*tablet, name);
        ASSERT_EQ(status, SavedGameStatus::Success);
        EXPECT_EQ(winner.playedTime, 500s);
        EXPECT_EQ(Read(*tablet, winner), "phone: long game");
        EXPECT_EQ(VersionsOf(name), 1u);
    }
}

// A version whose metadata cannot be read is left out and left alone; the good one is opened.
TEST_P(SavedGamesTest, BrokenVersionIsSkippedAndKept) {
    auto games = SignedIn();
    auto good = Commit(*games, Open(*games, "default").second, "good", 40s);
    std::optional<kami::StoreStatus> put;
    kami::Log::SetQuiet(true);
    // Goes to the store directly, past the commit path, to plant a .meta file whose play time is
    // not a number and which has no .data beside it.
    Store()->Put("default/999999999999999-broken.meta", "played=lots", [&](kami::StoreStatus s) { put = s; });
    ASSERT_TRUE(kamitest::PollUntil([&] { return put.has_value(); }, 15));
    auto [status, meta] = Open(*games, "default");
    kami::Log::SetQuiet(false);
    ASSERT_EQ(status, SavedGameStatus::Success);
    EXPECT_EQ(meta.version, good.version);
    EXPECT_EQ(Read(*games, meta), "good");
    std::optional<std::vector<std::string>> names;
    Store()->List("default/", [&](kami::StoreStatus, std::vector<std::string> n) { names = std::move(n); });
    ASSERT_TRUE(kamitest::PollUntil([&] { return names.has_value(); }, 15));
    // The listing gives names relative to the folder, so the "default/" used in the Put is absent
    // here.
    EXPECT_EQ(std::count(names->begin(), names->end(), "999999999999999-broken.meta"), 1);
}

// Asks for the picker twice: first with no presenter, where the callback must still come and
// report Closed, then with one that picks a game by name.
TEST_P(SavedGamesTest, PickerOffersGamesAndOpensTheChosenOne) {
    auto games = SignedIn();
    Commit(*games, Open(*games, "default").second, "picked", 30s);
    std::optional<kami::PickerStatus> closed;
    games->ShowPicker("Yu's saves", 3, true, true,
                      [&](kami::PickerStatus s, const SavedGameMetadata&) { closed = s; });
    ASSERT_TRUE(kamitest::PollUntil([&] { return closed.has_value(); }, 15));
    EXPECT_EQ(*closed, kami::PickerStatus::Closed); // no panel to show it

    kami::PickerRequest seen;
    games->SetPickerPresenter(
        [&](const kami::PickerRequest& r, std::function<void(kami::PickerChoice)> answer) {
            // Copied because the checks run after the presenter has returned. The answer is given
            // from inside the presenter and carries just a name; the metadata handed to the second
            // callback must be good enough to read the game with.
            seen = r;
            answer({kami::PickerStatus::Selected, "default"});
        });
    std::optional<std::pair<kami::PickerStatus, SavedGameMetadata>> chosen;
    games->ShowPicker("Yu's saves", 3, true, true,
                      [&](kami::PickerStatus s, const SavedGameMetadata& m) { chosen.emplace(s, m); });
    ASSERT_TRUE(kamitest::PollUntil([&] { return chosen.has_value(); }, 15));
    EXPECT_EQ(seen.title, "Yu's saves");
    ASSERT_EQ(seen.games.size(), 1u);
    EXPECT_EQ(seen.games[0].name, "default");
    EXPECT_EQ(chosen->first, kami::PickerStatus::Selected);
    EXPECT_EQ(Read(*games, chosen->second), "picked");
}

INSTANTIATE_TEST_SUITE_P(Stores, SavedGamesTest, ::testing::Values(Kind::Directory, Kind::WebDav),
                         [](const auto& info) {
                             return info.param == Kind::Directory ? "Directory" : "WebDav";
                         });

// Adds nothing to the fixture. A suite name of its own lets these tests be instantiated for WebDAV
// alone, as a directory has neither password nor certificate.
class WebDavOnlyTest : public SavedGamesTest {};

TEST_P(WebDavOnlyTest, WrongPasswordFailsSignIn) {
    StoredSavedGames games(Store("not-the-password"));
    std::optional<bool> ok;
    games.SignInInteractively([&](bool signedIn) { ok = signedIn; });
    ASSERT_TRUE(kamitest::PollUntil([&] { return ok.has_value(); }, 15));
    EXPECT_FALSE(*ok);
    EXPECT_FALSE(games.IsSignedIn());
}

TEST_P(WebDavOnlyTest, UntrustedServerFailsSignIn) {
    // Withdraws the certificate that SetUp configured. Store() still uses the right password, so
    // the sign-in has to fail on the certificate.
    Settings::Set("net.caFile", "");
    StoredSavedGames games(Store());
    std::optional<bool> ok;
    games.SignInSilently([&](bool signedIn) { ok = signedIn; });
    ASSERT_TRUE(kamitest::PollUntil([&] { return ok.has_value(); }, 15));
    EXPECT_FALSE(*ok);
}

INSTANTIATE_TEST_SUITE_P(Stores, WebDavOnlyTest, ::testing::Values(Kind::WebDav),
                         [](const auto&) { return "WebDav"; });

// Of the five entries three remain. The folder itself and the path outside it are dropped, a full
// URL counts by its path, %20 becomes a space, and a subfolder keeps its closing slash. The result
// is sorted: the .data name comes first although the listing has it second.
TEST(WebDavStore, ListingNamesTheEntriesOfTheFolderOnly) {
    std::string xml = R"(<?xml version="1.0"?><D:multistatus xmlns:D="DAV:">)"
                      R"(<D:response><D:href>/saves/default/</D:href></D:response>)"
                      R"(<D:response><D:href>/saves/default/0001-a.meta</D:href></D:response>)"
                      R"(<D:response><D:href>https://host/saves/default/0001-a.data</D:href></D:response>)"
                      R"(<D:response><D:href>/saves/default/sub%20dir/</D:href></D:response>)"
                      R"(<D:response><D:href>/elsewhere/x</D:href></D:response></D:multistatus>)";
    EXPECT_EQ(kami::WebDavStore::ParseListing(xml, "/saves/default/"),
              (std::vector<std::string>{"0001-a.data", "0001-a.meta", "sub dir/"}));
}

// At namespace scope because the sink below is a plain function, with no captures to hold the text
// in.
std::string warnings;
void KeepWarnings(kami::LogLevel, std::string_view line) {
    // The view is copied at once, as it may not outlive the call.
    warnings += std::string(line) + "\n";
}

TEST(StoredSavedGames, PlainHttpWebDavIsRefusedUnlessAllowed) {
    Settings::Clear();
    Settings::Set("savedGames.store", "webdav");
    Settings::Set("savedGames.webdavUrl", "http://127.0.0.1:1/saves/");
    Settings::Set("savedGames.webdavPassword", "dav-secret-1");
    kamitest::TempDir dir;
    Settings::Set("savedGames.directory", (dir.Path() / "local").string());
    warnings.clear();
    kami::Log::SetSink(&KeepWarnings);
    // Quiet mode does not cut off the sink: the check for the sign-in warning relies on the line
    // still arriving there.
    kami::Log::SetQuiet(true);
    auto games = StoredSavedGames::FromSettings();
    std::optional<bool> ok;
    games->SignInSilently([&](bool s) { ok = s; });
    ASSERT_TRUE(kamitest::PollUntil([&] { return ok.has_value(); }, 5));
    kami::Log::SetQuiet(false);
    kami::Log::SetSink(nullptr);
    // Not signed in, and not quietly on the local directory either: no request with the password
    // went out in the clear, and the reason names the setting.
    EXPECT_FALSE(*ok);
    EXPECT_FALSE(games->IsSignedIn());
    EXPECT_EQ(kami::HttpRequest::ActiveCount(), 0u);
    // The directory setting above names this path, so a silent switch to local saves would have
    // created it.
    EXPECT_FALSE(std::filesystem::exists(dir.Path() / "local"));
    EXPECT_NE(warnings.find("sign-in failed: savedGames.webdavUrl"), std::string::npos) << warnings;
    // The log must explain the refusal without repeating the password.
    EXPECT_EQ(warnings.find("dav-secret-1"), std::string::npos) << warnings;
    Settings::Clear();
}

} // namespace
