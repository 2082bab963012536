#pragma once

#include "platform/services/SavedGameStore.h"

#include <memory>

namespace kami {

// Saved games on a WebDAV server (HTTPS with basic authentication), through the asynchronous HTTP
// client: GET, PUT, DELETE, MKCOL and PROPFIND of depth 1.
class WebDavStore final : public SavedGameStore {
public:
    // `baseUrl` names a collection ("https://host/dav/saves/"); a missing final '/' is added.
    WebDavStore(std::string baseUrl, std::string user, std::string password, double timeoutSeconds);
    void Verify(Done done) override;
    void List(const std::string& folder, Listed done) override;
    void Get(const std::string& key, Got done) override;
    void Put(const std::string& key, std::string bytes, Done done) override;
    void Delete(const std::string& key, Done done) override;
    [[nodiscard]] std::string AccountName() const override { return connection->user; }
    [[nodiscard]] std::string LastError() const override { return *connection->lastError; }

    // The names inside `folderPath` listed by a PROPFIND answer (the folder itself left out).
    [[nodiscard]] static std::vector<std::string> ParseListing(const std::string& xml,
                                                               const std::string& folderPath);

private:
    // Shared with the requests in flight, so that their completions stay valid after the store
    // itself is gone.
    struct Connection {
        std::string baseUrl;
        std::string basePath; // the path part of baseUrl, as the server writes it in listings
        std::string user;
        std::string password;
        double timeoutSeconds = 15;
        std::shared_ptr<std::string> lastError = std::make_shared<std::string>();
    };
    using ConnectionPtr = std::shared_ptr<const Connection>;
    static void
    Send(const ConnectionPtr& connection, const std::string& method, const std::string& key, std::string body,
         std::vector<std::pair<std::string, std::string>> headers,
         std::function<void(long status, bool networkError, bool timedOut, const std::string& text)> done);
    static void MakeFolders(const ConnectionPtr& connection, std::vector<std::string> folders, Done done);

    std::shared_ptr<Connection> connection;
};

} // namespace kami
