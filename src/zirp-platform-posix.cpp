// The platform interface on POSIX systems (Linux, the BSDs, macOS).
#include "zirp-platform.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

int main(int argc, char **argv) { return zirp_main(argc, argv); }

input_open open_input(const char *name, FILE **file) {
    // Opening a FIFO for reading waits for a writer, and opening a device can
    // have effects of its own: look before opening, and open without waiting.
    struct stat st;
    if (stat(name, &st) == 0 && !S_ISREG(st.st_mode)) return INPUT_NOT_REGULAR;
    int fd = open(name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return INPUT_CANNOT_OPEN;
    // It may have been replaced since it was looked at.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return INPUT_NOT_REGULAR;
    }
    int flags = fcntl(fd, F_GETFL);
    if (flags != -1) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    *file = fdopen(fd, "rb");
    if (!*file) {
        close(fd);
        return INPUT_CANNOT_OPEN;
    }
    return INPUT_OPENED;
}

bool is_open_file(FILE *file, const char *name) {
    struct stat open_st, named_st;
    if (fstat(fileno(file), &open_st) != 0 || stat(name, &named_st) != 0) return false;
    return open_st.st_dev == named_st.st_dev && open_st.st_ino == named_st.st_ino;
}

bool is_standard_stream(int fd, const char *name) {
    struct stat stream_st, named_st;
    if (fstat(fd, &stream_st) != 0 || stat(name, &named_st) != 0) return false;
    if (stream_st.st_dev != named_st.st_dev || stream_st.st_ino != named_st.st_ino) return false;
    return !S_ISCHR(stream_st.st_mode) || isatty(fd);
}

bool seek_file(FILE *file, long long offset, int whence) {
    return fseeko(file, static_cast<off_t>(offset), whence) == 0;
}

long long tell_file(FILE *file) { return static_cast<long long>(ftello(file)); }

namespace {

// The temporary output of this run and the name it is to take. The signal
// handler reads only pending_temp, set once both strings are complete.
std::string temp_path;
std::string target_path;
const char *volatile pending_temp = nullptr;

void remove_pending_temp() {
    const char *temp = pending_temp;
    pending_temp = nullptr;
    if (temp) unlink(temp);
}

// An interrupted run must not leave its temporary file behind either.
extern "C" void on_fatal_signal(int sig) {
    const char *temp = pending_temp;
    if (temp) unlink(temp);
    signal(sig, SIG_DFL);
    raise(sig);
}

void guard_pending_temp() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    // The fatal internal errors end the process with exit().
    std::atexit(remove_pending_temp);
    struct sigaction action {};
    action.sa_handler = on_fatal_signal;
    sigemptyset(&action.sa_mask);
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaction(sig, &action, nullptr);
}

std::string directory_of(const std::string &path) {
    std::string::size_type slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The file a chain of symbolic links leads to (or would create), so that the
// link itself stays a link. through_fd: the chain passes through a process's
// open file (/dev/stdout, /dev/fd/N lead to /proc/self/fd/N).
std::string link_target(const char *name, bool &through_fd) {
    std::string path = name;
    through_fd = false;
    for (int hops = 0; hops < 40; ++hops) {
        if (path.starts_with("/proc/")) through_fd = true;
        struct stat st;
        if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) break;
        std::vector<char> buffer(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 1);
        ssize_t got;
        while ((got = readlink(path.c_str(), buffer.data(), buffer.size())) == static_cast<ssize_t>(buffer.size()))
            buffer.resize(buffer.size() * 2);
        if (got <= 0) break;
        std::string next(buffer.data(), static_cast<std::size_t>(got));
        path = next[0] == '/' ? next : directory_of(path) + next;
    }
    return path;
}

}  // namespace

FILE *create_output(const char *name) {
    struct stat st;
    bool existed = stat(name, &st) == 0;
    if (!existed && errno != ENOENT) return nullptr;
    bool through_fd;
    const std::string target = link_target(name, through_fd);
    if (existed) {
        if (S_ISDIR(st.st_mode)) return nullptr;
        // Standard output stays the file the shell opened, even when that is a regular file.
        if (!S_ISREG(st.st_mode) || through_fd) return std::fopen(name, "wb");
        // Opening it for writing would have been refused.
        if (access(name, W_OK) != 0) return nullptr;
    }

    std::string temp = directory_of(target) + ".zirp-XXXXXX";
    int fd = mkstemp(temp.data());
    if (fd < 0) return nullptr;
    if (existed) {
        // The replacement keeps the mode and, where allowed, the owner of the file it replaces.
        fchmod(fd, st.st_mode & 07777);
        [[maybe_unused]] const int owner_kept = fchown(fd, st.st_uid, st.st_gid);
    } else {
        mode_t mask = umask(0);
        umask(mask);
        fchmod(fd, 0666 & ~mask);
    }
    FILE *file = fdopen(fd, "wb");
    if (!file) {
        close(fd);
        unlink(temp.c_str());
        return nullptr;
    }
    temp_path = temp;
    target_path = target;
    guard_pending_temp();
    pending_temp = temp_path.c_str();
    return file;
}

bool close_output(FILE *file, bool keep) {
    bool closed = std::fclose(file) == 0;
    if (!pending_temp) return closed || !keep;
    if (keep && closed && rename(temp_path.c_str(), target_path.c_str()) == 0) {
        pending_temp = nullptr;
        return true;
    }
    remove_pending_temp();
    return !keep;
}
