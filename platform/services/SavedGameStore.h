#pragma once

#include <functional>
#include <string>
#include <vector>

namespace kami {

enum class StoreStatus { Ok, NotFound, Unauthorized, TimedOut, Failed };

// Where saved games are kept: named blobs in folders, reached asynchronously. Keys are relative
// paths of plain names ("default/1700000000000-1a2b.meta"); every callback runs on the main thread
// after the call returned.
class SavedGameStore {
public:
    using Done = std::function<void(StoreStatus)>;
    using Listed = std::function<void(StoreStatus, std::vector<std::string> names)>;
    using Got = std::function<void(StoreStatus, std::string bytes)>;

    virtual ~SavedGameStore() = default;
    // Whether the store can be reached with its credentials (the desktop sign-in).
    virtual void Verify(Done done) = 0;
    // Names directly inside a folder ("" is the top); folders end with '/'. A missing folder
    // lists as empty.
    virtual void List(const std::string& folder, Listed done) = 0;
    virtual void Get(const std::string& key, Got done) = 0;
    // Replaces the blob whole; a reader sees the old or the new bytes, never a part.
    virtual void Put(const std::string& key, std::string bytes, Done done) = 0;
    virtual void Delete(const std::string& key, Done done) = 0;
    [[nodiscard]] virtual std::string AccountName() const = 0;
    // Why the last call that failed did (never holding a password); empty when none failed.
    [[nodiscard]] virtual std::string LastError() const { return {}; }
};

// A store that cannot be used (a setting refused): every call fails with its reason.
class UnavailableStore final : public SavedGameStore {
public:
    explicit UnavailableStore(std::string reason) : reason(std::move(reason)) {}
    void Verify(Done done) override;
    void List(const std::string& folder, Listed done) override;
    void Get(const std::string& key, Got done) override;
    void Put(const std::string& key, std::string bytes, Done done) override;
    void Delete(const std::string& key, Done done) override;
    [[nodiscard]] std::string AccountName() const override { return {}; }
    [[nodiscard]] std::string LastError() const override { return reason; }

private:
    std::string reason;
};

} // namespace kami
