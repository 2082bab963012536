/*
 * Declares a store whose keys and folders are paths below a root fixed at construction. Its
 * operations answer through callbacks run from the main thread queue, not through return values.
 */
#pragma once

#include "platform/services/SavedGameStore.h"

#include <filesystem>

namespace kami {

// Saved games as files under one directory on this machine.
class DirectoryStore final : public SavedGameStore {
public:
    explicit DirectoryStore(std::filesystem::path root);
    void Verify(Done done) override;
    void List(const std::string& folder, Listed done) override;
    void Get(const std::string& key, Got done) override;
    void Put(const std::string& key, std::string bytes, Done done) override;
    void Delete(const std::string& key, Done done) override;
    [[nodiscard]] std::string AccountName() const override { return {}; }

private:
    // Joined in front of every key and folder.
    std::filesystem::path root;
};

} // namespace kami
