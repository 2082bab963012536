/*
 * Runs the helper servers the network tests talk to and supplies what they need: scratch
 * directories, an interpreter, certificates and ports. Start forks the program, reads its port
 * line through a pipe, then connects until it is accepted; Stop signals the child and reaps it.
 * Both share pid, which is positive from the fork until the child is reaped. PollUntil pumps the
 * network and main-thread queues on the calling thread while a test waits.
 */
#include "tests/net/TestServers.h"

#include "platform/net/Network.h"
#include "platform/services/MainThreadQueue.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace kamitest {

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kami-net-XXXXXX").string();
    // mkdtemp fills in the X's in place, so pattern then holds the real name. On failure path
    // stays empty and the destructor removes nothing.
    if (::mkdtemp(pattern.data())) path = pattern;
}

TempDir::~TempDir() {
    // With an error_code a failed removal is ignored instead of throwing out of the destructor.
    std::error_code ec;
    if (!path.empty()) std::filesystem::remove_all(path, ec);
}

bool ServerProcess::Start(const std::vector<std::string>& argv, std::string* error) {
    // Everything the child needs is made before fork: only async-signal-safe calls after it.
    std::vector<char*> args;
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    int devnull = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    int out[2];
    // The program keeps only the dup2 copies, which lose the close-on-exec flag.
    if (::pipe2(out, O_CLOEXEC) != 0) {
        if (devnull >= 0) ::close(devnull);
        return false;
    }
    pid_t parent = ::getpid();
    pid = ::fork();
    if (pid == 0) {
        // Dies with the test, even when the test crashes before its teardown.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // If the parent died before prctl took effect, no death signal would ever come; a changed
        // parent id reveals that.
        if (::getppid() != parent) ::_exit(1);
        ::setpgid(0, 0);
        ::dup2(out[1], STDOUT_FILENO);
        if (devnull >= 0) ::dup2(devnull, STDIN_FILENO);
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    ::close(out[1]);
    if (devnull >= 0) ::close(devnull);
    if (pid < 0) {
        ::close(out[0]);
        return false;
    }
    std::string text;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (text.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        // The 100 ms limit lets the loop recheck its deadline while the server is silent.
        pollfd p{out[0], POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0) continue;
        char buffer[256];
        ssize_t n = ::read(out[0], buffer, sizeof buffer);
        // 0 means the output was closed, for instance because exec failed and the child left with
        // 127.
        if (n <= 0) break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(out[0]);
    // "PORT 8080" gives 8080: the digits start at offset 5 and atoi stops at the newline.
    if (text.rfind("PORT ", 0) == 0) port = std::atoi(text.c_str() + 5);
    if (port <= 0) {
        if (error) *error = "server " + argv[0] + " did not start: " + text;
        Stop();
        return false;
    }
    // Wait until it accepts connections (nginx reports its port before it listens).
    for (int i = 0; i < 200; ++i) {
        // Each try needs a new socket, as one whose connect failed cannot portably be reused. 200
        // tries 25 ms apart give about 5 seconds.
        int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<std::uint16_t>(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
        ::close(fd);
        if (ok) return true;
        int status = 0;
        // This call also reaps the child, so pid must be cleared or Stop would signal an id the
        // system may have reused.
        if (::waitpid(pid, &status, WNOHANG) == pid) {
            pid = -1;
            if (error) *error = "server " + argv[0] + " exited";
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    if (error) *error = "server " + argv[0] + " does not accept connections";
    Stop();
    return false;
}

void ServerProcess::Stop() {
    // Makes a second Stop harmless; kill with 0 or -1 would reach far more than the server.
    if (pid <= 0) return;
    ::kill(-pid, SIGTERM);
    ::kill(pid, SIGTERM);
    // Up to 100 waits of 20 ms: about 2 seconds to end in order before SIGKILL.
    for (int i = 0; i < 100; ++i) {
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) == pid) {
            ::kill(-pid, SIGKILL); // anything it left in its group
            pid = -1;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ::kill(-pid, SIGKILL);
    ::kill(pid, SIGKILL);
    // SIGKILL cannot be caught, so this blocking wait ends and leaves no zombie.
    int status = 0;
    ::waitpid(pid, &status, 0);
    pid = -1;
}

std::optional<std::string> PythonWith(const std::string& module) {
    // Debian's modules belong to Debian's interpreter, which may not be the first on PATH.
    for (std::string python : {"/usr/bin/python3", "python3"}) {
        // For "ssl" this runs "import sys, ssl"; sys keeps the statement valid when module is
        // empty.
        std::string command =
            python + " -c \"import sys" + (module.empty() ? "" : ", " + module) + "\" >/dev/null 2>&1";
        if (std::system(command.c_str()) == 0) return python;
    }
    return std::nullopt;
}

std::filesystem::path ServerScript(const std::string& name) {
    return std::filesystem::path(KAMI_SOURCE_DIR) / "tests" / "net" / "servers" / name;
}

std::optional<Certificate> MakeCertificate(const std::filesystem::path& dir, const std::string& name,
                                           bool forLoopback) {
    Certificate c{dir / (name + ".pem"), dir / (name + ".key")};
    std::string subject = forLoopback ? "/CN=127.0.0.1" : "/CN=elsewhere.invalid";
    // Clients match the host against this list, so the second form fails verification on
    // 127.0.0.1.
    std::string san =
        forLoopback ? "subjectAltName=IP:127.0.0.1,DNS:localhost" : "subjectAltName=DNS:elsewhere.invalid";
    std::string command = "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2"
                          " -subj '" +
                          subject + "' -addext '" + san + "' -keyout '" + c.key.string() + "' -out '" +
                          c.cert.string() + "' >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) return std::nullopt;
    return c;
}

bool PollUntil(const std::function<bool()>& done, double seconds) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    // Checked before the deadline, so done runs at least once, even with 0 seconds.
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        kami::Network::Poll();
        kami::PlatformServices::Poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

int UnusedPort() {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The port stays 0, which makes bind pick a free one; getsockname reads it back.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(fd);
    return ntohs(a.sin_port);
}

} // namespace kamitest
