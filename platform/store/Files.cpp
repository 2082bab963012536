/*
 * Finds the directory for the game's data and reads, replaces, appends to and tidies files. A
 * replacement is prepared under a temporary name carrying the process id and then renamed into
 * place, and the clean-up recognises leftovers by that same name. Reads and direct replacements
 * first wait for the disk writer to finish with the file, while the writer's own thread uses the
 * variant that does not wait.
 */
#include "platform/store/Files.h"

#include "platform/store/DiskWriter.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <unistd.h>

namespace kami {
namespace fs = std::filesystem;

namespace {

std::optional<fs::path>& OverrideDir() {
    static std::optional<fs::path> dir;
    return dir;
}

// write() may accept only part of the bytes: if 400 of 1000 are taken, the loop goes on with the
// other 600. A signal's interruption is retried; on failure errno is left for the caller's
// message.
bool WriteAll(int fd, std::string_view bytes) {
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}

// Makes the rename itself last through a power cut. A bare file name has an empty parent, which
// means the current directory.
void SyncDirectory(const fs::path& dir) {
    int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// Reads errno, so it must be called before any other system call can change it.
bool Fail(std::string* error, std::string what) {
    if (error) *error = std::move(what) + ": " + std::strerror(errno);
    return false;
}

} // namespace

fs::path PersistentData::DefaultDirectory() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return fs::path(xdg) / "kamishibai";
    if (const char* home = std::getenv("HOME"); home && *home)
        return fs::path(home) / ".local" / "share" / "kamishibai";
    return fs::current_path() / "kamishibai-data";
}

const fs::path& PersistentData::Directory() {
    // Each call works the path out again and stores it here, so the returned reference shows later
    // changes of directory; copy it to keep the old one.
    static fs::path cached;
    cached = OverrideDir() ? *OverrideDir() : DefaultDirectory();
    std::error_code ec;
    fs::create_directories(cached, ec);
    return cached;
}

void PersistentData::SetDirectory(const fs::path& dir) {
    OverrideDir() = dir;
}

bool WriteFileAtomic(const fs::path& path, std::string_view bytes, std::string* error, const fs::path* backup,
                     int* errorNumber) {
    // The disk writer's thread must not come through here: it would wait for its own running job
    // and never return.
    DiskWriter::Flush(path);
    if (backup) DiskWriter::Flush(*backup);
    return WriteFileAtomicNow(path, bytes, error, backup, errorNumber);
}

bool WriteFileAtomicNow(const fs::path& path, std::string_view bytes, std::string* error,
                        const fs::path* backup, int* errorNumber) {
    const fs::path dir = path.parent_path();
    // The temporary file lies beside the target because rename cannot cross file systems. Process
    // 4242 replacing "prefs.yaml" writes "prefs.yaml.tmp.4242"; RemoveStaleTemporaryFiles depends
    // on this form.
    fs::path tmp = path;
    tmp += ".tmp." + std::to_string(::getpid());
    auto failed = [&](const std::string& what) {
        if (errorNumber) *errorNumber = errno;
        return Fail(error, what);
    };

    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return failed("cannot create " + tmp.string());
    // The bytes must be on disk before the rename, or a crash could leave the new name on
    // incomplete contents.
    if (!WriteAll(fd, bytes) || ::fsync(fd) != 0) {
        // Reported before close and unlink, which could overwrite errno.
        failed("cannot write " + tmp.string());
        ::close(fd);
        ::unlink(tmp.c_str());
        return false;
    }
    ::close(fd);

    if (backup) {
        std::error_code ec;
        if (fs::exists(path, ec)) {
            fs::path backupTmp = *backup;
            backupTmp += ".tmp." + std::to_string(::getpid());
            // link() refuses an existing name, so a leftover must go first.
            fs::remove(backupTmp, ec);
            // A hard link keeps the old bytes under the backup name without copying them.
            if (::link(path.c_str(), backupTmp.c_str()) != 0) {
                // Some file systems have no hard links; there the old bytes are copied.
                fs::copy_file(path, backupTmp, fs::copy_options::overwrite_existing, ec);
            }
            // The previous backup is replaced only once its successor is complete.
            if (!ec) fs::rename(backupTmp, *backup, ec);
        }
    }

    // Until this moment `path` still names the old file; afterwards the old bytes remain only
    // under the backup's name, if one was made.
    if (::rename(tmp.c_str(), path.c_str()) != 0) {
        failed("cannot replace " + path.string());
        ::unlink(tmp.c_str());
        return false;
    }
    SyncDirectory(dir);
    return true;
}

// Matches only names built from `path` itself. Leftovers of a backup such as
// "prefs.yaml.bak.tmp.4242" need a call with the backup's path.
std::size_t RemoveStaleTemporaryFiles(const fs::path& path) {
    const std::string prefix = path.filename().string() + ".tmp";
    std::error_code ec;
    std::size_t removed = 0;
    // With the error code given, a directory that cannot be opened yields no entries, and the
    // result is 0.
    for (const auto& entry : fs::directory_iterator(path.parent_path(), ec)) {
        const std::string name = entry.path().filename().string();
        if (name.size() < prefix.size() || name.compare(0, prefix.size(), prefix) != 0) continue;
        const std::string rest = name.substr(prefix.size());
        // "<name>.tmp" without a process was the backup's temporary name of earlier builds.
        if (!rest.empty()) {
            // What follows the prefix must be a dot and one to ten digits: ".4242" passes, ".old"
            // and a lone "." do not.
            if (rest.size() < 2 || rest[0] != '.' ||
                rest.find_first_not_of("0123456789", 1) != std::string::npos || rest.size() > 11)
                continue;
            const long pid = std::stol(rest.substr(1));
            // Another running copy of the game may be writing it right now; this process is not.
            if (pid != ::getpid() && pid > 0 && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM))
                continue;
            // This process's disk writer may be writing it right now.
            if (pid == ::getpid() && DiskWriter::Busy(path)) continue;
        }
        std::error_code removeError;
        if (entry.is_regular_file(removeError) && fs::remove(entry.path(), removeError)) ++removed;
    }
    return removed;
}

std::optional<std::string> ReadFile(const fs::path& path, std::size_t maxBytes) {
    DiskWriter::Flush(path);
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    in.seekg(0, std::ios::end);
    std::streamoff size = in.tellg();
    // The size is checked before memory is taken for it. A file of exactly `maxBytes` is accepted,
    // and an empty one gives empty text, not nullopt.
    if (size < 0 || static_cast<std::size_t>(size) > maxBytes) return std::nullopt;
    in.seekg(0, std::ios::beg);
    std::string data(static_cast<std::size_t>(size), '\0');
    if (size > 0 && !in.read(data.data(), size)) return std::nullopt;
    return data;
}

// Writes in place, without a temporary file and without waiting for the disk writer. If the file
// cannot be opened, the write does nothing and the result is false.
bool AppendFile(const fs::path& path, std::string_view text) {
    std::ofstream out(path, std::ios::binary | std::ios::app);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    return static_cast<bool>(out);
}

} // namespace kami
