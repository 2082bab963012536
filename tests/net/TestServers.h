#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kamitest {

// A fresh directory, removed with everything in it when the object goes.
class TempDir final {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    [[nodiscard]] const std::filesystem::path& Path() const { return path; }

private:
    std::filesystem::path path;
};

// A server program the test runs on 127.0.0.1. It prints "PORT <n>" on its standard output once
// it listens. The process is stopped with the object, and dies with the test if the test dies.
class ServerProcess final {
public:
    ServerProcess() = default;
    ~ServerProcess() { Stop(); }
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    // False (with `error`) when it could not start or did not report its port in time.
    bool Start(const std::vector<std::string>& argv, std::string* error = nullptr);
    void Stop();
    [[nodiscard]] int Port() const { return port; }
    [[nodiscard]] bool Running() const { return pid > 0; }
    // The server's process (the test may signal it: stop it, kill it mid-request).
    [[nodiscard]] int Pid() const { return pid; }

private:
    int pid = -1;
    int port = 0;
};

// A python interpreter that can import `module` (empty: any); nothing when there is none.
[[nodiscard]] std::optional<std::string> PythonWith(const std::string& module = {});
[[nodiscard]] std::filesystem::path ServerScript(const std::string& name);

// A self-signed certificate for 127.0.0.1 and localhost (or for `commonName` alone), made with
// openssl. Returns {cert, key}.
struct Certificate {
    std::filesystem::path cert;
    std::filesystem::path key;
};
[[nodiscard]] std::optional<Certificate> MakeCertificate(const std::filesystem::path& dir,
                                                         const std::string& name, bool forLoopback = true);

// Calls the per-frame polls until `done` holds or `seconds` of real time passed (a bound
// that keeps a broken test from hanging, not a timing check). Returns done().
bool PollUntil(const std::function<bool()>& done, double seconds);

// A TCP port on 127.0.0.1 that nothing listens on (bound and released).
[[nodiscard]] int UnusedPort();

} // namespace kamitest
