// The platform interface on Windows. Names travel through the program in
// UTF-8 and are handed to the wide-character API, so a name in any language
// works, not only those of the ANSI code page.
#include "zirp-platform.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

namespace {

std::wstring widen(const char *utf8) {
    int size = MultiByteToWideChar(CP_UTF8, 0, utf8, -1, nullptr, 0);
    if (size <= 0) return std::wstring();
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8, -1, wide.data(), size);
    wide.resize(static_cast<std::size_t>(size - 1));
    return wide;
}

std::string narrow(const wchar_t *wide) {
    int size = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 0) return std::string();
    std::string utf8(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide, -1, utf8.data(), size, nullptr, nullptr);
    utf8.resize(static_cast<std::size_t>(size - 1));
    return utf8;
}

constexpr DWORD SHARE_ALL = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Opens name for no access at all, to look at it; directories included.
HANDLE look_at(const std::wstring &name) {
    return CreateFileW(name.c_str(), 0, SHARE_ALL, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

bool is_regular(HANDLE handle, BY_HANDLE_FILE_INFORMATION &info) {
    return GetFileType(handle) == FILE_TYPE_DISK && GetFileInformationByHandle(handle, &info) &&
           !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
}

FILE *stream_of(HANDLE handle, int flags, const char *mode) {
    int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), flags | _O_BINARY);
    if (fd == -1) {
        CloseHandle(handle);
        return nullptr;
    }
    FILE *file = _fdopen(fd, mode);
    if (!file) _close(fd);
    return file;
}

UINT saved_console_cp = 0;

void restore_console() {
    if (saved_console_cp) SetConsoleOutputCP(saved_console_cp);
}

// The temporary output of this run and the name it is to take.
std::wstring temp_path;
std::wstring target_path;
std::atomic<bool> pending = false;

void remove_pending_temp() {
    if (!pending.exchange(false)) return;
    // Opened with FILE_SHARE_DELETE: removed once the last handle closes.
    DeleteFileW(temp_path.c_str());
}

// An interrupted run must not leave its temporary file behind either. The
// handler runs on a thread of its own; returning FALSE lets the process end.
BOOL WINAPI on_console_break(DWORD) {
    if (pending) DeleteFileW(temp_path.c_str());
    return FALSE;
}

std::wstring directory_of(const std::wstring &path) {
    std::wstring::size_type end = path.find_last_of(L"\\/:");
    return end == std::wstring::npos ? std::wstring() : path.substr(0, end + 1);
}

// The file a symbolic link leads to, so that the link itself stays a link.
std::wstring link_target(const std::wstring &name, HANDLE handle) {
    DWORD attributes = GetFileAttributesW(name.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) return name;
    std::vector<wchar_t> buffer(MAX_PATH);
    DWORD got = GetFinalPathNameByHandleW(handle, buffer.data(), static_cast<DWORD>(buffer.size()), 0);
    if (got >= buffer.size()) {
        buffer.resize(got + 1);
        got = GetFinalPathNameByHandleW(handle, buffer.data(), static_cast<DWORD>(buffer.size()), 0);
    }
    return got == 0 || got >= buffer.size() ? name : std::wstring(buffer.data(), got);
}

}  // namespace

int wmain(int argc, wchar_t **wargv) {
    // The console text and the summary on standard error are the same bytes
    // as on other systems, line ends included.
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    saved_console_cp = GetConsoleOutputCP();
    if (saved_console_cp) {
        SetConsoleOutputCP(CP_UTF8);
        std::atexit(restore_console);
    }
    std::vector<std::string> args;
    for (int i = 0; i < argc; ++i) args.push_back(narrow(wargv[i]));
    std::vector<char *> argv;
    for (std::string &arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    return zirp_main(argc, argv.data());
}

input_open open_input(const char *name, FILE **file) {
    // A named pipe or a device opened for reading can wait, or have effects
    // of its own: look before opening it for reading.
    const std::wstring wide = widen(name);
    HANDLE look = look_at(wide);
    if (look != INVALID_HANDLE_VALUE) {
        BY_HANDLE_FILE_INFORMATION info;
        bool regular = is_regular(look, info);
        CloseHandle(look);
        if (!regular) return INPUT_NOT_REGULAR;
    }
    HANDLE handle = CreateFileW(wide.c_str(), GENERIC_READ, SHARE_ALL, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return INPUT_CANNOT_OPEN;
    BY_HANDLE_FILE_INFORMATION info;
    if (!is_regular(handle, info)) {
        CloseHandle(handle);
        return INPUT_NOT_REGULAR;
    }
    *file = stream_of(handle, _O_RDONLY, "rb");
    return *file ? INPUT_OPENED : INPUT_CANNOT_OPEN;
}

namespace {

// True when name designates the file that handle is open on.
bool is_file_of(HANDLE handle, const char *name) {
    BY_HANDLE_FILE_INFORMATION open_info, named_info;
    if (handle == INVALID_HANDLE_VALUE || !GetFileInformationByHandle(handle, &open_info)) return false;
    HANDLE named = look_at(widen(name));
    if (named == INVALID_HANDLE_VALUE) return false;
    bool got = GetFileInformationByHandle(named, &named_info);
    CloseHandle(named);
    return got && open_info.dwVolumeSerialNumber == named_info.dwVolumeSerialNumber &&
                   open_info.nFileIndexHigh == named_info.nFileIndexHigh &&
                   open_info.nFileIndexLow == named_info.nFileIndexLow;
}

}  // namespace

bool is_open_file(FILE *file, const char *name) {
    return is_file_of(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file))), name);
}

namespace {

// What tells one file from another. A handle the process was started with
// may lack what GetFileInformationByHandle needs (under wine, a file the shell
// redirected to gives no volume serial number); these queries work on it.
struct file_identity {
    FILE_ID_INFO id;
    FILE_BASIC_INFO basic;
};

bool identity_of(HANDLE handle, file_identity &identity) {
    return GetFileInformationByHandleEx(handle, FileIdInfo, &identity.id, sizeof identity.id) &&
           GetFileInformationByHandleEx(handle, FileBasicInfo, &identity.basic, sizeof identity.basic);
}

}  // namespace

// Only a file on disk has an identity to compare; a console or a pipe has no name to give here.
bool is_standard_stream(int fd, const char *name) {
    HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    if (handle == INVALID_HANDLE_VALUE || GetFileType(handle) != FILE_TYPE_DISK) return false;
    HANDLE named = look_at(widen(name));
    if (named == INVALID_HANDLE_VALUE) return false;
    file_identity stream, file;
    const bool got = identity_of(handle, stream) && identity_of(named, file);
    CloseHandle(named);
    if (!got || std::memcmp(&stream.id.FileId, &file.id.FileId, sizeof stream.id.FileId) != 0) return false;
    if (stream.id.VolumeSerialNumber == file.id.VolumeSerialNumber) return true;
    // The volume unknown: the same file also has the same times.
    return stream.id.VolumeSerialNumber == 0 &&
           stream.basic.CreationTime.QuadPart == file.basic.CreationTime.QuadPart &&
           stream.basic.LastWriteTime.QuadPart == file.basic.LastWriteTime.QuadPart &&
           stream.basic.ChangeTime.QuadPart == file.basic.ChangeTime.QuadPart;
}

bool seek_file(FILE *file, long long offset, int whence) { return _fseeki64(file, offset, whence) == 0; }

long long tell_file(FILE *file) { return _ftelli64(file); }

FILE *create_output(const char *name) {
    const std::wstring wide = widen(name);
    std::wstring target = wide;
    HANDLE look = look_at(wide);
    if (look != INVALID_HANDLE_VALUE) {
        BY_HANDLE_FILE_INFORMATION info;
        const bool disk = GetFileType(look) == FILE_TYPE_DISK;
        const bool got = disk && GetFileInformationByHandle(look, &info);
        if (disk) target = link_target(wide, look);
        CloseHandle(look);
        if (!disk) return _wfopen(wide.c_str(), L"wb");
        // Opening it for writing would have been refused.
        if (!got || (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY))) return nullptr;
    }

    const std::wstring directory = directory_of(target);
    HANDLE handle = INVALID_HANDLE_VALUE;
    std::wstring temp;
    for (unsigned attempt = 0; attempt < 100 && handle == INVALID_HANDLE_VALUE; ++attempt) {
        wchar_t suffix[16];
        const unsigned mix = (GetCurrentProcessId() * 2654435761u) ^ GetTickCount() ^ (attempt * 40503u);
        std::swprintf(suffix, 16, L"%06X", mix & 0xFFFFFFu);
        temp = directory + L".zirp-" + suffix;
        handle = CreateFileW(temp.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) return nullptr;
    }
    if (handle == INVALID_HANDLE_VALUE) return nullptr;
    temp_path = temp;
    target_path = target;
    pending = true;
    static bool registered = false;
    if (!registered) {
        // The fatal internal errors end the process with exit().
        registered = true;
        std::atexit(remove_pending_temp);
        SetConsoleCtrlHandler(on_console_break, TRUE);
    }
    FILE *file = stream_of(handle, _O_WRONLY, "wb");
    if (!file) remove_pending_temp();
    return file;
}

bool close_output(FILE *file, bool keep) {
    bool closed = std::fclose(file) == 0;
    if (!pending) return closed || !keep;
    if (keep && closed && MoveFileExW(temp_path.c_str(), target_path.c_str(), MOVEFILE_REPLACE_EXISTING)) {
        pending = false;
        return true;
    }
    remove_pending_temp();
    return !keep;
}
