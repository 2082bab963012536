/*
 * Stores saved games as files, each key being a path relative to the root. The file work happens
 * inside the call itself; only the result goes through the main thread queue, so a callback runs
 * in a later Drain. Results carry a StoreStatus, and the filesystem calls take error codes instead
 * of throwing on a disk error.
 */
#include "platform/services/DirectoryStore.h"

#include "platform/services/MainThreadQueue.h"
#include "platform/store/Files.h"

#include <algorithm>

namespace kami {

DirectoryStore::DirectoryStore(std::filesystem::path root_) : root(std::move(root_)) {}

void DirectoryStore::Verify(Done done) {
    std::error_code ec;
    std::filesystem::create_directories(root, ec);
    // Judged by the directory being there, since create_directories returns false for one that
    // already exists.
    bool ok = std::filesystem::is_directory(root, ec);
    MainThreadQueue::Post([done = std::move(done), ok] { done(ok ? StoreStatus::Ok : StoreStatus::Failed); });
}

void DirectoryStore::List(const std::string& folder, Listed done) {
    std::vector<std::string> names;
    std::error_code ec;
    auto dir = root / folder;
    StoreStatus status = StoreStatus::Ok;
    // A folder that does not exist lists as empty with Ok; Put creates folders only when something
    // is written.
    if (std::filesystem::is_directory(dir, ec)) {
        for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
            auto name = it->path().filename().string();
            // Temporaries of an atomic write in progress are not entries.
            if (name.find(".tmp.") != std::string::npos) continue;
            // The trailing slash tells a folder from a file: a folder "slot1" is listed as
            // "slot1/".
            names.push_back(it->is_directory(ec) ? name + "/" : name);
        }
        if (ec) status = StoreStatus::Failed;
    }
    // Directory iteration has no specified order, so sorting keeps the result stable.
    std::sort(names.begin(), names.end());
    MainThreadQueue::Post([done = std::move(done), status, names = std::move(names)]() mutable {
        done(status, std::move(names));
    });
}

void DirectoryStore::Get(const std::string& key, Got done) {
    auto path = root / key;
    std::error_code ec;
    StoreStatus status = StoreStatus::Ok;
    std::string bytes;
    if (!std::filesystem::exists(path, ec)) {
        status = StoreStatus::NotFound;
    } else if (auto read = ReadFile(path)) {
        bytes = std::move(*read);
    } else {
        status = StoreStatus::Failed;
    }
    MainThreadQueue::Post([done = std::move(done), status, bytes = std::move(bytes)]() mutable {
        done(status, std::move(bytes));
    });
}

void DirectoryStore::Put(const std::string& key, std::string bytes, Done done) {
    auto path = root / key;
    std::error_code ec;
    // An error here is not checked, because the write below then fails and reports it.
    std::filesystem::create_directories(path.parent_path(), ec);
    bool ok = WriteFileAtomic(path, bytes);
    MainThreadQueue::Post([done = std::move(done), ok] { done(ok ? StoreStatus::Ok : StoreStatus::Failed); });
}

void DirectoryStore::Delete(const std::string& key, Done done) {
    std::error_code ec;
    bool removed = std::filesystem::remove(root / key, ec);
    // With no error, a false result from remove means that there was nothing to delete.
    auto status = ec ? StoreStatus::Failed : removed ? StoreStatus::Ok : StoreStatus::NotFound;
    // A folder left empty by its last version goes too.
    auto parent = (root / key).parent_path();
    // The status is already settled, so reusing ec cannot change it. Only the direct parent is
    // tried: deleting "a/b/c" may remove "a/b" but leaves "a".
    if (parent != root && std::filesystem::is_empty(parent, ec)) std::filesystem::remove(parent, ec);
    MainThreadQueue::Post([done = std::move(done), status] { done(status); });
}

} // namespace kami
