/*
 * Keeps a player's named saved games in a SavedGameStore and answers through callbacks. A game is
 * a set of versions, each a data blob and a small metadata text under the game's name: opening
 * lists the metadata, keeps one version and deletes the rest, while committing writes a new
 * version and then deletes the one it grew from. Sign-in has to succeed before these operations
 * reach the store. Pending callbacks hold the shared State rather than the service, so they stay
 * valid if the service is replaced while a request is under way.
 */
#include "platform/services/StoredSavedGames.h"

#include "platform/engine/Log.h"
#include "platform/services/DirectoryStore.h"
#include "platform/services/MainThreadQueue.h"
#include "platform/services/WebDavStore.h"
#include "platform/settings/Settings.h"
#include "platform/store/Files.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <random>
#include <sstream>

namespace kami {
namespace {

using StatePtr = std::shared_ptr<StoredSavedGames::State>;

// NotFound has no case of its own and ends in InternalError. Callers for whom an absent key is
// normal, such as ReadMetas, test for it before they convert.
SavedGameStatus FromStore(StoreStatus s) {
    switch (s) {
    case StoreStatus::Ok:
        return SavedGameStatus::Success;
    case StoreStatus::Unauthorized:
        return SavedGameStatus::AuthenticationError;
    case StoreStatus::TimedOut:
        return SavedGameStatus::TimeoutError;
    default:
        return SavedGameStatus::InternalError;
    }
}

std::int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Ids sort by time as plain text, because the milliseconds are padded to fifteen digits:
// 1700000000000 becomes 001700000000000, then a dash and eight hex digits. The random part makes
// it unlikely that two machines writing in the same millisecond use the same key.
std::string NewVersionId(std::int64_t ms) {
    static std::mt19937_64 rng(std::random_device{}());
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%015lld-%08llx", static_cast<long long>(ms),
                  static_cast<unsigned long long>(rng() & 0xffffffffull));
    return buffer;
}

// Later entries win ties, so that of two equally long games the later write stays.
bool Better(const SavedGameMetadata& a, const SavedGameMetadata& b) {
    // The better game orders first: 90 minutes beat 60 whatever their dates. The comparisons are
    // strict, so an entry never orders before itself, as a standard algorithm requires.
    if (a.playedTime != b.playedTime) return a.playedTime > b.playedTime;
    if (a.modifiedMs != b.modifiedMs) return a.modifiedMs > b.modifiedMs;
    // Versions of one game differ, so the result does not depend on the listing order, and two
    // machines that settle the same set keep the same one.
    return a.version > b.version;
}

// Deletes the keys one after another in the given order, by calling itself from the store's
// callback with the rest of the list; `then` runs once the list is empty, and at once if it was
// empty to begin with. The status of a delete is not looked at, so a key already removed by
// another machine does not stop the rest. Callers rely on the order to have metadata go before
// data.
void DeleteVersions(const StatePtr& st, std::vector<std::string> keys, std::function<void()> then) {
    if (keys.empty()) return then();
    auto key = keys.front();
    keys.erase(keys.begin());
    st->store->Delete(key, [st, keys = std::move(keys), then = std::move(then)](StoreStatus) mutable {
        DeleteVersions(st, std::move(keys), std::move(then));
    });
}

// Collects the metadata from versions[index] onwards into `found`, one request at a time. The
// vector is shared because the caller's lambda reads it after the last answer. Success does not
// mean that all versions were read: broken and vanished ones are skipped, so `found` can be
// shorter than `versions`, or empty.
void ReadMetas(const StatePtr& st, std::string name, std::vector<std::string> versions, std::size_t index,
               std::shared_ptr<std::vector<SavedGameMetadata>> found,
               std::function<void(SavedGameStatus)> then) {
    if (index == versions.size()) return then(SavedGameStatus::Success);
    // Copied out first, since the list itself is moved into the callback.
    auto version = versions[index];
    st->store->Get(name + "/" + version + ".meta",
                   [st, name, versions = std::move(versions), index, found, then = std::move(then),
                    version](StoreStatus s, std::string text) mutable {
                       if (s == StoreStatus::Ok) {
                           if (auto meta = StoredSavedGames::DecodeMetadata(name, version, text))
                               found->push_back(*meta);
                           else
                               LogWarning("Saved game " + name + " has a broken version; it is left out");
                       } else if (s != StoreStatus::NotFound) {
                           // Removed meanwhile by another machine settling the same conflict:
                           // harmless. Anything else ends the open.
                           return then(FromStore(s));
                       }
                       ReadMetas(st, std::move(name), std::move(versions), index + 1, found, std::move(then));
                   });
}

// Lists, reads and settles the versions of one game; `done` gets the survivor.
void Resolve(const StatePtr& st, const std::string& name, StoredSavedGames::OpenCallback done) {
    st->store->List(name + "/", [st, name, done = std::move(done)](StoreStatus s,
                                                                   std::vector<std::string> names) mutable {
        // A game never written has a name and an empty version. The same value goes along with an
        // error status, so the caller still sees which game it was about.
        SavedGameMetadata fresh;
        fresh.name = name;
        if (s != StoreStatus::Ok) return done(FromStore(s), fresh);
        std::vector<std::string> versions;
        for (const auto& entry : names) {
            constexpr std::string_view suffix = ".meta";
            // An entry "12-ab.meta" gives the version "12-ab"; data blobs do not match. The strict
            // size test drops an entry named just ".meta", whose version would be empty, the mark
            // of a game never written.
            if (entry.size() > suffix.size() &&
                entry.compare(entry.size() - suffix.size(), suffix.size(), suffix) == 0)
                versions.push_back(entry.substr(0, entry.size() - suffix.size()));
        }
        auto found = std::make_shared<std::vector<SavedGameMetadata>>();
        ReadMetas(st, name, versions, 0, found,
                  [st, name, found, fresh, done = std::move(done)](SavedGameStatus status) mutable {
                      if (status != SavedGameStatus::Success) return done(status, fresh);
                      // Finding nothing is a success, because Open also serves for creating a
                      // game; the first Commit writes its first version.
                      if (found->empty()) return done(SavedGameStatus::Success, fresh);
                      // Better puts the best entry lowest, hence the minimum.
                      auto best = std::min_element(found->begin(), found->end(), Better);
                      SavedGameMetadata winner = *best;
                      // Each loser gives its metadata key before its data key, so metadata is not
                      // left announcing data that is already deleted.
                      std::vector<std::string> losers;
                      for (const auto& m : *found) {
                          if (m.version == winner.version) continue;
                          losers.push_back(name + "/" + m.version + ".meta");
                          losers.push_back(name + "/" + m.version + ".data");
                      }
                      if (!losers.empty())
                          LogInfo("Saved game " + name + ": kept the version with the longest play time of " +
                                  std::to_string(found->size()));
                      // The winner is reported after the last delete has been answered, whatever
                      // the answers were. A loser that could not be deleted is settled again by
                      // the next Open.
                      DeleteVersions(st, std::move(losers), [winner, done = std::move(done)] {
                          done(SavedGameStatus::Success, winner);
                      });
                  });
    });
}

} // namespace

StoredSavedGames::StoredSavedGames(std::shared_ptr<SavedGameStore> store, std::string playerName,
                                   std::string playerPictureFile)
    : state(std::make_shared<State>()) {
    state->store = std::move(store);
    state->playerName = std::move(playerName);
    state->pictureFile = std::move(playerPictureFile);
}

// Chooses the store by savedGames.store. The branches for "none" and for refused settings fill in
// an UnavailableStore, so `store` is still null further down only for "directory", which is also
// the default. A refused setting does not reach the caller as an error: the service is built all
// the same and fails at sign-in.
std::unique_ptr<StoredSavedGames> StoredSavedGames::FromSettings() {
    auto kind = Settings::GetString("savedGames.store", "directory");
    std::shared_ptr<SavedGameStore> store;
    if (kind == "webdav") {
        auto url = Settings::GetString("savedGames.webdavUrl");
        // With position 0, rfind is a prefix test: the scheme must stand at the very start of the
        // setting.
        bool https = url.rfind("https://", 0) == 0;
        bool http = url.rfind("http://", 0) == 0;
        if (!https && !(http && Settings::GetBool("savedGames.allowPlainHttp", false))) {
            // Not the local directory instead: saves that silently go elsewhere than configured
            // would split the player's games between two places.
            std::string reason =
                http ? "savedGames.webdavUrl is a plain http address (a password would go out in "
                       "the clear); use https or set savedGames.allowPlainHttp"
                     : "savedGames.webdavUrl is not an https address";
            LogError("Saved games: " + reason + "; sign-in will fail");
            store = std::make_shared<UnavailableStore>(reason);
        } else {
            store =
                std::make_shared<WebDavStore>(url, Settings::GetString("savedGames.webdavUser"),
                                              Settings::GetString("savedGames.webdavPassword"),
                                              Settings::GetDoubleIn("savedGames.timeout", 15.0, 0.1, 600));
        }
    } else if (kind == "none" || kind.empty()) {
        // No cloud copy on this machine: sign-in fails, quietly for the automatic one.
        store = std::make_shared<UnavailableStore>("no saved-games store is configured (savedGames.store)");
    } else if (kind != "directory") {
        // Not a directory instead: saves would go where nobody configured them.
        LogError("savedGames.store is neither directory, webdav nor none; sign-in will fail");
        store = std::make_shared<UnavailableStore>("savedGames.store \"" + kind + "\" is not a known store");
    }
    if (!store) {
        auto dir = Settings::GetString("savedGames.directory");
        store = std::make_shared<DirectoryStore>(dir.empty() ? PersistentData::Directory() / "saved-games"
                                                             : std::filesystem::path(dir));
    }
    return std::make_unique<StoredSavedGames>(store, Settings::GetString("savedGames.player"),
                                              Settings::GetString("savedGames.playerPicture"));
}

// The five operations of this store answer Failed whatever their arguments. They post the answer
// instead of giving it inside the call, so the caller's own call returns first. As Verify fails,
// SignIn leaves the player signed out, and the service's other calls stop at their sign-in check.
void UnavailableStore::Verify(Done done) {
    MainThreadQueue::Post([done = std::move(done)] { done(StoreStatus::Failed); });
}
void UnavailableStore::List(const std::string&, Listed done) {
    MainThreadQueue::Post([done = std::move(done)] { done(StoreStatus::Failed, {}); });
}
void UnavailableStore::Get(const std::string&, Got done) {
    MainThreadQueue::Post([done = std::move(done)] { done(StoreStatus::Failed, {}); });
}
void UnavailableStore::Put(const std::string&, std::string, Done done) {
    MainThreadQueue::Post([done = std::move(done)] { done(StoreStatus::Failed); });
}
void UnavailableStore::Delete(const std::string&, Done done) {
    MainThreadQueue::Post([done = std::move(done)] { done(StoreStatus::Failed); });
}

// Names become part of store keys, so a slash or any other character that could add a path step
// must not pass. "." and ".." consist of allowed characters and are therefore refused by name. The
// limit is 100 characters.
bool StoredSavedGames::IsValidName(const std::string& name) {
    if (name.empty() || name.size() > 100 || name == "." || name == "..") return false;
    // The ranges are spelled out so that the result does not depend on the locale; the bytes of
    // accented UTF-8 letters fall outside them.
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
               c == '-' || c == '_';
    });
}

// Writes one key=value pair per line; ten minutes become "playedTimeMs=600000". Line breaks in the
// description turn into spaces, since a second line such as "playedTimeMs=0" would be read back as
// a field.
std::string StoredSavedGames::EncodeMetadata(const SavedGameMetadata& meta) {
    std::string description = meta.description;
    std::replace(description.begin(), description.end(), '\n', ' ');
    std::replace(description.begin(), description.end(), '\r', ' ');
    return "playedTimeMs=" + std::to_string(meta.playedTime.count()) +
           "\nmodifiedMs=" + std::to_string(meta.modifiedMs) + "\ndescription=" + description + "\n";
}

// Reads what EncodeMetadata writes, with the fields in any order; unknown keys and lines without
// '=' are passed over. Name and version are not in the text but come from the key. The play time
// is the one required field, because it decides conflicts: without a valid one the result is
// nullopt and ReadMetas leaves the version out.
std::optional<SavedGameMetadata> StoredSavedGames::DecodeMetadata(const std::string& name,
                                                                  const std::string& version,
                                                                  const std::string& text) {
    SavedGameMetadata meta;
    meta.name = name;
    meta.version = version;
    bool played = false;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        // The first '=' splits the line, so "description=a=b" keeps the value "a=b".
        auto eq = line.find('=');
        if (eq == std::string::npos) continue;
        auto key = line.substr(0, eq);
        auto value = line.substr(eq + 1);
        char* end = nullptr;
        if (key == "playedTimeMs") {
            long long v = std::strtoll(value.c_str(), &end, 10);
            // strtoll reads "12x" as 12 and stops at the x, so the end has to be the terminator.
            // An empty value ends there too and needs its own test.
            if (value.empty() || *end != '\0' || v < 0) return std::nullopt;
            meta.playedTime = std::chrono::milliseconds(v);
            played = true;
        } else if (key == "modifiedMs") {
            // Read leniently, unlike the play time: text that is not a number counts as 0. Better
            // uses this value only between equal play times.
            meta.modifiedMs = std::strtoll(value.c_str(), &end, 10);
        } else if (key == "description") {
            meta.description = value;
        }
    }
    if (!played) return std::nullopt;
    return meta;
}

// Takes the first name that is not empty: the configured one, the store's account, the USER
// variable, then "Player". An empty result therefore means signed out.
std::string StoredSavedGames::PlayerName() const {
    if (!state->signedIn) return {};
    if (!state->playerName.empty()) return state->playerName;
    auto account = state->store->AccountName();
    if (!account.empty()) return account;
    const char* user = std::getenv("USER");
    return user && *user ? user : "Player";
}

// The file is read again on each call. Signed out, no file configured and a failed read all give
// the same empty string.
std::string StoredSavedGames::PlayerPicture() const {
    if (!state->signedIn || state->pictureFile.empty()) return {};
    auto bytes = ReadFile(state->pictureFile, 4u << 20);
    return bytes ? *bytes : std::string();
}

// Records the outcome of the store's check in the shared State, where the other methods look it
// up. A failed attempt also ends an earlier sign-in. `done` may be empty.
void StoredSavedGames::SignIn(SignInCallback done) {
    state->store->Verify([st = state, done = std::move(done)](StoreStatus s) {
        st->signedIn = s == StoreStatus::Ok;
        if (!st->signedIn) {
            // Indexed by the numeric value of StoreStatus, so the texts must stay in the order of
            // that enum. They are used when the store offers no reason of its own.
            static const char* names[] = {"ok", "not found", "user name or password refused", "timed out",
                                          "failed"};
            auto reason = st->store->LastError();
            LogWarning("Saved games: sign-in failed: " +
                       (reason.empty() ? std::string(names[static_cast<int>(s)]) : reason));
        }
        if (done) done(st->signedIn);
    });
}

// A desktop has no sign-in dialog: the account comes from the settings, so both ways check it.
void StoredSavedGames::SignInSilently(SignInCallback done) {
    SignIn(std::move(done));
}
void StoredSavedGames::SignInInteractively(SignInCallback done) {
    SignIn(std::move(done));
}

// Source and resolution are not consulted: the store is asked each time, and Better is the one
// rule. The name is checked before the sign-in, so a bad name gives BadInputError even when signed
// out, whereas Read and Commit then report AuthenticationError. Rejections are posted, which keeps
// the promise that callbacks run after the call has returned.
void StoredSavedGames::Open(const std::string& name, SavedGameSource, ConflictResolution, OpenCallback done) {
    SavedGameMetadata fresh;
    fresh.name = name;
    if (!IsValidName(name)) {
        MainThreadQueue::Post(
            [done = std::move(done), fresh] { done(SavedGameStatus::BadInputError, fresh); });
        return;
    }
    if (!state->signedIn) {
        MainThreadQueue::Post(
            [done = std::move(done), fresh] { done(SavedGameStatus::AuthenticationError, fresh); });
        return;
    }
    Resolve(state, name, std::move(done));
}

// Fetches the data of exactly the version named in `game`, without listing or settling again. If
// that version is gone, the store's NotFound arrives as InternalError.
void StoredSavedGames::Read(const SavedGameMetadata& game, ReadCallback done) {
    if (!state->signedIn || !IsValidName(game.name)) {
        auto status = state->signedIn ? SavedGameStatus::BadInputError : SavedGameStatus::AuthenticationError;
        MainThreadQueue::Post([done = std::move(done), status] { done(status, {}); });
        return;
    }
    if (!game.IsWritten()) {
        MainThreadQueue::Post([done = std::move(done)] { done(SavedGameStatus::Success, {}); });
        return;
    }
    state->store->Get(game.name + "/" + game.version + ".data",
                      [done = std::move(done)](StoreStatus s, std::string bytes) {
                          // The version was replaced since it was opened: the caller opens again.
                          done(FromStore(s), bytes);
                      });
}

// Writes a new version beside the old one and only then deletes the old. If either write fails, no
// delete is sent, and `done` gets the old metadata with the error. After a success the caller has
// to base its next Commit on the metadata it was given; based on the old one, that Commit would
// leave two versions, a conflict.
void StoredSavedGames::Commit(const SavedGameMetadata& game, const SavedGameUpdate& update, std::string bytes,
                              OpenCallback done) {
    if (!state->signedIn || !IsValidName(game.name)) {
        auto status = state->signedIn ? SavedGameStatus::BadInputError : SavedGameStatus::AuthenticationError;
        MainThreadQueue::Post([done = std::move(done), status, game] { done(status, game); });
        return;
    }
    // Starting from a copy carries over the description and play time that the update leaves
    // unset.
    SavedGameMetadata next = game;
    next.modifiedMs = NowMs();
    next.version = NewVersionId(next.modifiedMs);
    if (update.description) next.description = *update.description;
    if (update.playedTime) next.playedTime = *update.playedTime;
    auto st = state;
    auto base = game.name + "/";
    // The data goes first: a version exists for readers only once its metadata is there.
    st->store->Put(base + next.version + ".data", std::move(bytes),
                   [st, base, next, old = game, done = std::move(done)](StoreStatus s) mutable {
                       if (s != StoreStatus::Ok) return done(FromStore(s), old);
                       st->store->Put(base + next.version + ".meta", EncodeMetadata(next),
                                      [st, base, next, old, done = std::move(done)](StoreStatus s2) mutable {
                                          if (s2 != StoreStatus::Ok) return done(FromStore(s2), old);
                                          std::vector<std::string> replaced;
                                          // A first version replaces nothing. Two machines that
                                          // both commit a first version therefore leave two for
                                          // the next Open to settle.
                                          if (old.IsWritten()) {
                                              replaced.push_back(base + old.version + ".meta");
                                              replaced.push_back(base + old.version + ".data");
                                          }
                                          DeleteVersions(st, std::move(replaced),
                                                         [next, done = std::move(done)] {
                                                             done(SavedGameStatus::Success, next);
                                                         });
                                      });
                   });
}

// Lists the top level of the store, lets the presenter choose and opens the chosen game through
// Resolve, so the caller gets settled metadata. The entries offered carry only their names; no
// metadata is read for the list, so description and play time stay at their defaults.
void StoredSavedGames::ShowPicker(const std::string& title, int maxShown, bool allowCreate, bool allowDelete,
                                  PickerCallback done) {
    if (!state->signedIn) {
        MainThreadQueue::Post([done = std::move(done)] { done(PickerStatus::Failed, {}); });
        return;
    }
    auto st = state;
    st->store->List("", [st, title, maxShown, allowCreate, allowDelete,
                         done = std::move(done)](StoreStatus s, std::vector<std::string> names) mutable {
        if (s != StoreStatus::Ok) return done(PickerStatus::Failed, {});
        PickerRequest request{title, maxShown, allowCreate, allowDelete, {}, {}};
        for (auto& n : names) {
            // Games are folders, listed with a trailing slash: "slot1/" becomes "slot1", and plain
            // files are skipped.
            if (n.empty() || n.back() != '/') continue;
            n.pop_back();
            if (!IsValidName(n) || static_cast<int>(request.games.size()) >= std::max(0, maxShown)) continue;
            SavedGameMetadata m;
            m.name = n;
            request.games.push_back(m);
        }
        if (allowDelete) {
            // The panel can call this long after the listing, so sign-in is checked again.
            request.remove = [st](const std::string& game, std::function<void(bool)> removed) {
                if (!st->signedIn || !IsValidName(game)) {
                    MainThreadQueue::Post([removed = std::move(removed)] { removed(false); });
                    return;
                }
                st->store->List(game + "/", [st, game, removed = std::move(removed)](
                                                StoreStatus s, std::vector<std::string> entries) mutable {
                    if (s != StoreStatus::Ok) return removed(false);
                    std::vector<std::string> keys;
                    for (const auto& e : entries)
                        if (!e.empty() && e.back() != '/') keys.push_back(game + "/" + e);
                    // The metadata first: a version without it is no longer seen by readers.
                    std::stable_partition(keys.begin(), keys.end(),
                                          [](const std::string& k) { return k.ends_with(".meta"); });
                    // The folder goes last, after its contents. For versions 1 and 2 the order is
                    // 1.meta, 2.meta, 1.data, 2.data, folder.
                    keys.push_back(game + "/");
                    DeleteVersions(st, std::move(keys), [removed = std::move(removed)] { removed(true); });
                });
            };
        }
        if (!st->presenter) return done(PickerStatus::Closed, {});
        // `request` lives only until this callback returns, so a presenter that keeps its panel
        // open has to copy what it needs. It may answer once: a valid choice moves `done` out of
        // the lambda.
        st->presenter(request, [st, done = std::move(done)](PickerChoice choice) mutable {
            // The name of a new game has not been checked before this point. A bad one turns
            // Selected into Failed, while Closed and Failed pass through unchanged.
            if (choice.status != PickerStatus::Selected || !IsValidName(choice.name)) {
                SavedGameMetadata none;
                return done(choice.status == PickerStatus::Selected ? PickerStatus::Failed : choice.status,
                            none);
            }
            Resolve(st, choice.name,
                    [done = std::move(done)](SavedGameStatus status, const SavedGameMetadata& meta) {
                        done(status == SavedGameStatus::Success ? PickerStatus::Selected
                                                                : PickerStatus::Failed,
                             meta);
                    });
        });
    });
}

std::unique_ptr<SavedGames>& CurrentSavedGames() {
    static std::unique_ptr<SavedGames> current;
    return current;
}

// The first call builds the service from the settings unless Install came before it, so the
// settings have to be ready by then; later changes to them do not alter the store.
SavedGames& SavedGames::Get() {
    auto& current = CurrentSavedGames();
    if (!current) current = StoredSavedGames::FromSettings();
    return *current;
}

// Destroys the previous service, so a reference obtained from Get before this call must not be
// used after it. Null is ignored and keeps the current service.
void SavedGames::Install(std::unique_ptr<SavedGames> games) {
    if (games) CurrentSavedGames() = std::move(games);
}

} // namespace kami
