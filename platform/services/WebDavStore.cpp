/*
 * Maps store keys to WebDAV requests below a base address and turns the HTTP answers into
 * StoreStatus values. The operations all go through Send, which adds credentials and timeout,
 * encodes the key and notes the reason of a failure; FromHttp then classifies the answer. Folders
 * are WebDAV collections: Verify makes the base one if needed, and Put makes those inside it when
 * a write is turned down for lack of them. Follow-up requests are sent from callbacks, which hold
 * the shared Connection and so do not need the store object.
 */
#include "platform/services/WebDavStore.h"

#include "platform/net/HttpRequest.h"

#include <algorithm>
#include <memory>
#include <regex>

namespace kami {
namespace {

// The timeout is tested first, so a request flagged both as timed out and as a network error
// counts as TimedOut. Redirects, 405 and 409 all end as Failed; callers that treat one of them
// specially have to look at the raw status.
StoreStatus FromHttp(long status, bool networkError, bool timedOut) {
    if (timedOut) return StoreStatus::TimedOut;
    if (networkError) return StoreStatus::Failed;
    if (status == 401 || status == 403) return StoreStatus::Unauthorized;
    if (status == 404) return StoreStatus::NotFound;
    if (status >= 200 && status < 300) return StoreStatus::Ok;
    return StoreStatus::Failed;
}

// Encodes a key for use in an address but keeps '/', which separates folders: "a b/c" becomes
// "a%20b/c". The loop variable is unsigned because a negative char would give a negative index
// into the hex table.
std::string PercentEncodePath(const std::string& path) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : path) {
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                     c == '_' || c == '.' || c == '~' || c == '/';
        if (plain) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

std::string PercentDecode(std::string_view s) {
    auto hexValue = [](char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        // An incomplete or malformed escape is copied as it stands. "%2F" gives 2 * 16 + 15 = 47,
        // the slash.
        if (s[i] == '%' && i + 2 < s.size() && hexValue(s[i + 1]) >= 0 && hexValue(s[i + 2]) >= 0) {
            out += static_cast<char>(hexValue(s[i + 1]) * 16 + hexValue(s[i + 2]));
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

} // namespace

WebDavStore::WebDavStore(std::string baseUrl_, std::string user_, std::string password_,
                         double timeoutSeconds_)
    : connection(std::make_shared<Connection>()) {
    auto& c = *connection;
    c.baseUrl = std::move(baseUrl_);
    c.user = std::move(user_);
    c.password = std::move(password_);
    c.timeoutSeconds = timeoutSeconds_;
    // Keys are appended directly to the base, so it has to end in a slash.
    if (c.baseUrl.empty() || c.baseUrl.back() != '/') c.baseUrl += '/';
    auto scheme = c.baseUrl.find("://");
    // The search starts behind "://", whose own slashes would match otherwise. A base ending in
    // host/dav has become host/dav/ by now and gives the path "/dav/".
    auto slash = scheme == std::string::npos ? std::string::npos : c.baseUrl.find('/', scheme + 3);
    c.basePath = slash == std::string::npos ? "/" : c.baseUrl.substr(slash);
}

// Sends one request and passes status, network error, timeout and body to `done`. Static, with the
// connection as an argument, so that callbacks can send the next request without a store object.
void WebDavStore::Send(const ConnectionPtr& connection, const std::string& method, const std::string& key,
                       std::string body, std::vector<std::pair<std::string, std::string>> headers,
                       std::function<void(long, bool, bool, const std::string&)> done) {
    const auto& c = *connection;
    const auto& baseUrl = c.baseUrl;
    HttpOptions options;
    options.method = method;
    options.body = std::move(body);
    options.headers = std::move(headers);
    options.user = c.user;
    options.password = c.password;
    options.timeoutSeconds = c.timeoutSeconds;
    options.followRedirects = false; // credentials are never sent on to another address
    auto request = HttpRequest::Create(baseUrl + PercentEncodePath(key), std::move(options));
    request->OnCompleted([done = std::move(done), lastError = c.lastError, method](HttpRequest& r) {
        long status = r.Status();
        // 404 and 405 are answers the store expects (a missing folder, one that exists).
        bool failed = r.IsNetworkError() || status < 200 || (status > 299 && status != 404 && status != 405);
        if (failed) {
            // Stored before `done` runs, because a callback such as the one in SignIn asks for the
            // reason at once. A success does not clear it.
            std::string why = r.Error();
            if (status == 401 || status == 403)
                why = "user name or password refused (HTTP " + std::to_string(status) + ")";
            *lastError = method + " " + RedactUrl(r.Url()) + ": " + why;
        }
        done(status, r.IsNetworkError(), r.TimedOut(), r.Text());
    });
    request->Send();
}

// Asks for the base collection itself (Depth 0), which tests address and credentials together. On
// 404 it tries to create the collection; MKCOL makes one level only, so if the parent is absent
// too the result is Failed.
void WebDavStore::Verify(Done done) {
    Send(connection, "PROPFIND", "", {}, {{"Depth", "0"}},
         [c = connection, done = std::move(done)](long status, bool net, bool timedOut,
                                                  const std::string&) mutable {
             auto s = FromHttp(status, net, timedOut);
             if (s != StoreStatus::NotFound) return done(s);
             // A collection that does not exist yet is made on first use.
             Send(c, "MKCOL", "", {}, {},
                  [done = std::move(done)](long st, bool n, bool t, const std::string&) {
                      done(FromHttp(st, n, t));
                  });
         });
}

// Picks the direct children of a folder out of a PROPFIND answer. For "/dav/", the address "/dav/"
// is the folder itself and is skipped, "/dav/slot1/" gives "slot1/", and "/dav/slot1/x.meta" lies
// too deep. The trailing slash is kept on folders because ShowPicker tells games from files by it.
std::vector<std::string> WebDavStore::ParseListing(const std::string& xml, const std::string& folderPath) {
    // Servers choose their own namespace prefix, so both <D:href> and <href> have to match.
    static const std::regex href(R"(<(?:[A-Za-z0-9]+:)?href>([^<]*)</(?:[A-Za-z0-9]+:)?href>)",
                                 std::regex::icase);
    std::vector<std::string> names;
    std::string folder = folderPath;
    if (folder.empty() || folder.back() != '/') folder += '/';
    for (auto it = std::sregex_iterator(xml.begin(), xml.end(), href); it != std::sregex_iterator(); ++it) {
        std::string path = PercentDecode((*it)[1].str());
        // Some servers answer with absolute addresses.
        if (auto scheme = path.find("://"); scheme != std::string::npos) {
            auto slash = path.find('/', scheme + 3);
            path = slash == std::string::npos ? "/" : path.substr(slash);
        }
        if (path.rfind(folder, 0) != 0) continue;
        std::string rest = path.substr(folder.size());
        if (rest.empty()) continue;
        bool isFolder = rest.back() == '/';
        if (isFolder) rest.pop_back();
        if (rest.empty() || rest.find('/') != std::string::npos) continue;
        names.push_back(isFolder ? rest + "/" : rest);
    }
    // unique removes only neighbouring duplicates, hence the sort before it.
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

void WebDavStore::List(const std::string& folder, Listed done) {
    std::string key = folder.empty() || folder.back() == '/' ? folder : folder + "/";
    // Decoded because ParseListing compares it with decoded addresses; the key is still plain text
    // at this point.
    std::string folderPath = PercentDecode(connection->basePath) + key;
    Send(
        connection, "PROPFIND", key,
        R"(<?xml version="1.0" encoding="utf-8"?><propfind xmlns="DAV:"><prop><resourcetype/></prop></propfind>)",
        {{"Depth", "1"}, {"Content-Type", "application/xml"}},
        [done = std::move(done), folderPath](long status, bool net, bool timedOut, const std::string& text) {
            auto s = FromHttp(status, net, timedOut);
            // A folder that does not exist lists as empty. This is what lets a game never written
            // open as a new one instead of failing.
            if (s == StoreStatus::NotFound) return done(StoreStatus::Ok, {});
            if (s != StoreStatus::Ok) return done(s, {});
            done(StoreStatus::Ok, ParseListing(text, folderPath));
        });
}

void WebDavStore::Get(const std::string& key, Got done) {
    Send(connection, "GET", key, {}, {},
         [done = std::move(done)](long status, bool net, bool timedOut, const std::string& text) {
             auto s = FromHttp(status, net, timedOut);
             // The body of an error answer is dropped, so a server's error page cannot pass for
             // saved bytes.
             done(s, s == StoreStatus::Ok ? text : std::string());
         });
}

// Creates the folders one by one in the given order, so parents have to come before their
// children. The first real failure ends the chain.
void WebDavStore::MakeFolders(const ConnectionPtr& connection, std::vector<std::string> folders, Done done) {
    if (folders.empty()) return done(StoreStatus::Ok);
    auto first = folders.front();
    folders.erase(folders.begin());
    Send(connection, "MKCOL", first, {}, {},
         [connection, folders = std::move(folders), done = std::move(done)](long status, bool net, bool t,
                                                                            const std::string&) mutable {
             // 405: the collection exists already.
             if (net || (status != 405 && FromHttp(status, net, t) != StoreStatus::Ok))
                 return done(FromHttp(status, net, t));
             MakeFolders(connection, std::move(folders), std::move(done));
         });
}

void WebDavStore::Put(const std::string& key, std::string bytes, Done done) {
    // A server stores a PUT body whole or not at all, so the blob is never seen half-written.
    auto body = std::make_shared<std::string>(std::move(bytes));
    // The bytes are copied into the request, and the shared original stays for a second attempt.
    Send(connection, "PUT", key, *body, {},
         [c = connection, key, body, done = std::move(done)](long status, bool net, bool timedOut,
                                                             const std::string&) mutable {
             // A missing parent collection is answered with 409 by the standard and with other
             // errors by some servers: make the collections and try once more.
             auto first = FromHttp(status, net, timedOut);
             bool missingParent = status == 409 || status == 404 || status == 500;
             if (first == StoreStatus::Ok || !missingParent) return done(first);
             // Collects each parent, outermost first: "a/b/c" gives "a/" and "a/b/".
             std::vector<std::string> folders;
             for (auto slash = key.find('/'); slash != std::string::npos; slash = key.find('/', slash + 1))
                 folders.push_back(key.substr(0, slash + 1));
             MakeFolders(c, std::move(folders),
                         [c, key, body, done = std::move(done)](StoreStatus s) mutable {
                             if (s != StoreStatus::Ok) return done(s);
                             // The second answer is final, so a server that keeps refusing does
                             // not cause a loop.
                             Send(c, "PUT", key, *body, {},
                                  [done = std::move(done)](long st, bool n, bool t, const std::string&) {
                                      done(FromHttp(st, n, t));
                                  });
                         });
         });
}

// An absent key is reported as NotFound; DeleteVersions goes on regardless. By the WebDAV
// standard, deleting a collection also removes what is in it.
void WebDavStore::Delete(const std::string& key, Done done) {
    Send(connection, "DELETE", key, {}, {},
         [done = std::move(done)](long status, bool net, bool timedOut, const std::string&) {
             done(FromHttp(status, net, timedOut));
         });
}

} // namespace kami
