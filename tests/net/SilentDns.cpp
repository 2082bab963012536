#include "tests/net/SilentDns.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace kamitest {
namespace {

std::optional<std::string>& Reason() {
    static std::optional<std::string> reason = std::string("the test was not started in its own namespace");
    return reason;
}

bool WriteTo(const char* path, const std::string& text) {
    int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(fd);
    return ok;
}

std::string Errno(const std::string& what) {
    return what + ": " + std::strerror(errno);
}

// The machine's name-service switch with its hosts line replaced by "files dns".
std::string NsswitchWithPlainHosts() {
    std::ifstream in("/etc/nsswitch.conf");
    std::string text, line;
    while (std::getline(in, line))
        if (line.rfind("hosts:", 0) != 0) text += line + "\n";
    return text + "hosts: files dns\n";
}

// Writes `text` to `file` and mounts it over `target` (where a link points, if it is one).
std::optional<std::string> PutOver(const std::string& file, const char* target, const std::string& text) {
    {
        std::ofstream out(file);
        out << text;
        if (!out) return "cannot write " + file;
    }
    std::error_code ec;
    auto where = std::filesystem::canonical(target, ec);
    if (ec) {
        // Absent (or a dangling link): the resolver's defaults are what is wanted here, the name
        // server on 127.0.0.1 and the hosts file with it.
        return std::nullopt;
    }
    if (::mount(file.c_str(), where.c_str(), nullptr, MS_BIND, nullptr) != 0)
        return Errno("cannot put a file of its own over " + where.string());
    return std::nullopt;
}

// Set once the namespaces are in place; a child of this process (a death test re-running the
// program) is already inside them.
constexpr const char* kReady = "KAMI_SILENT_DNS_READY";

std::optional<std::string> Enter() {
    if (const char* ready = std::getenv(kReady); ready && std::string(ready) == "1") return std::nullopt;
    uid_t uid = ::getuid();
    gid_t gid = ::getgid();
    // Root makes the two namespaces directly; anyone else (or root without the capability, as
    // in most containers) inside a user namespace of its own.
    std::string direct;
    if (uid == 0) {
        if (::unshare(CLONE_NEWNS | CLONE_NEWNET) == 0)
            direct = "ok";
        else
            direct = Errno("cannot make network and mount namespaces as root");
    }
    if (direct != "ok") {
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS | CLONE_NEWNET) != 0)
            return (direct.empty() ? std::string() : direct + "; ") +
                   Errno("cannot make user, network and mount namespaces (user namespaces off or "
                         "blocked here?)");
        WriteTo("/proc/self/setgroups", "deny");
        if (!WriteTo("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1\n") ||
            !WriteTo("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1\n"))
            return Errno("cannot map the user into its namespace");
    }
    // The new network namespace starts with its loopback down.
    int s = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ifreq ifr{};
    std::strncpy(ifr.ifr_name, "lo", IFNAMSIZ - 1);
    if (s < 0 || ::ioctl(s, SIOCGIFFLAGS, &ifr) != 0) return Errno("cannot read the loopback's flags");
    ifr.ifr_flags = static_cast<short>(ifr.ifr_flags | IFF_UP | IFF_RUNNING);
    if (::ioctl(s, SIOCSIFFLAGS, &ifr) != 0) return Errno("cannot bring the loopback up");
    ::close(s);
    // Changes to mounts stay in this namespace.
    if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return Errno("cannot make mounts private");
    std::error_code ec;
    auto temp = std::filesystem::temp_directory_path(ec);
    std::string dir = ((ec ? std::filesystem::path("/tmp") : temp) / "kami-dns-XXXXXX").string();
    if (!::mkdtemp(dir.data())) return Errno("cannot make a directory for the resolver's files");
    auto remove = [&] { std::filesystem::remove_all(dir, ec); };
    // The resolver's usual waiting: five seconds a try, two tries.
    if (auto why = PutOver(dir + "/resolv.conf", "/etc/resolv.conf",
                           "nameserver 127.0.0.1\noptions timeout:5 attempts:2\n")) {
        remove();
        return why;
    }
    // Names are looked up in the hosts file and then by the name server only: no other service
    // of the machine (a local caching resolver, multicast names) answers in its place.
    if (auto why = PutOver(dir + "/nsswitch.conf", "/etc/nsswitch.conf", NsswitchWithPlainHosts())) {
        remove();
        return why;
    }
    // The files stay readable through their mounts; the directory is not needed any more.
    remove();
    // A bound socket that is never read: queries are taken and never answered (no "port
    // unreachable" either, which would end the wait at once).
    // Not closed on exec: a program started in these namespaces (SilentDnsRun) keeps them.
    int dns = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(53);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (dns < 0 || ::bind(dns, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0)
        return Errno("cannot take port 53 on the loopback");
    int tcp = ::socket(AF_INET, SOCK_STREAM, 0);
    if (tcp >= 0 && (::bind(tcp, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(tcp, 16) != 0))
        ::close(tcp);
    // The two sockets stay open for the life of the process.
    ::setenv(kReady, "1", 1);
    return std::nullopt;
}

} // namespace

std::optional<std::string> EnterSilentDnsNamespace() {
    Reason() = Enter();
    return Reason();
}

const std::optional<std::string>& SilentDnsUnavailable() {
    return Reason();
}

} // namespace kamitest
