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

// Set once the namespaces are in place; a child of this process (a death test re-running the
// program) is already inside them.
constexpr const char* kReady = "KAMI_SILENT_DNS_READY";

std::optional<std::string> Enter() {
    if (const char* ready = std::getenv(kReady); ready && std::string(ready) == "1") return std::nullopt;
    uid_t uid = ::getuid();
    gid_t gid = ::getgid();
    if (uid == 0) {
        if (::unshare(CLONE_NEWNS | CLONE_NEWNET) != 0)
            return Errno("cannot make network and mount namespaces");
    } else {
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS | CLONE_NEWNET) != 0)
            return Errno(
                "cannot make user, network and mount namespaces (unprivileged user namespaces off?)");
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
    std::string dir = (std::filesystem::temp_directory_path() / "kami-dns-XXXXXX").string();
    if (!::mkdtemp(dir.data())) return Errno("cannot make a directory for resolv.conf");
    std::string conf = dir + "/resolv.conf";
    {
        // The resolver's usual waiting: five seconds a try, two tries.
        std::ofstream out(conf);
        out << "nameserver 127.0.0.1\noptions timeout:5 attempts:2\n";
        if (!out) return std::string("cannot write ") + conf;
    }
    auto target = std::filesystem::canonical("/etc/resolv.conf");
    bool bound = ::mount(conf.c_str(), target.c_str(), nullptr, MS_BIND, nullptr) == 0;
    // The file stays readable through the mount; its directory is not needed any more.
    std::error_code ec;
    std::filesystem::remove(conf, ec);
    std::filesystem::remove(dir, ec);
    if (!bound) return Errno("cannot put a resolv.conf of its own over " + target.string());
    // A bound socket that is never read: queries are taken and never answered (no "port
    // unreachable" either, which would end the wait at once).
    int dns = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(53);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (dns < 0 || ::bind(dns, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0)
        return Errno("cannot take port 53 on the loopback");
    int tcp = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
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
