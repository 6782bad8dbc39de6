// The real file calls behind FileSystem on Windows: the wide calls (names in
// UTF-8 converted to UTF-16), handles behind descriptor numbers, Windows's
// errors as -errno. Standard input, output and error are descriptors 0-2.
//
// Where Windows and POSIX differ:
//   - every file is opened sharing read, write and delete, so another
//     instance (and the rename that replaces SONGS.DAT) is never refused by
//     this program's own handles;
//   - a rename over a file that another program holds open without sharing
//     it (the game, DOSBox) is refused; it is tried again for a moment (an
//     indexer or a virus scanner lets go within milliseconds), then reported
//     as EBUSY, which the run-time error stop tells as "open in another program";
//   - a removed file that is still open keeps its name until the last handle
//     goes, unless the file system removes it at once (POSIX semantics,
//     Windows 10 1709 and later on NTFS): elsewhere it is first renamed to a
//     name no other file will ask for, so songs.Tmp can be made again at once;
//   - the directory lock is a named mutex (file_lock.h).

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "platform/files/file_system.h"
#include "platform/files/open_flags.h"
#include "platform/files/windows/windows_error.h"
#include "platform/text/windows/wide_text.h"

namespace quav {
namespace {

constexpr int kFirstOwnDescriptor = 3;
// The classes of Windows 10 1607's renames and removals with POSIX
// semantics, which this MinGW declares only for a version number it
// spells otherwise; their values are fixed by the system's interface.
constexpr auto kDispositionInfoEx = static_cast<FILE_INFO_BY_HANDLE_CLASS>(21);
constexpr auto kRenameInfoEx = static_cast<FILE_INFO_BY_HANDLE_CLASS>(22);
// How long a rename over a file another program holds waits for it: 40 tries
// 25 ms apart, a second in all.
constexpr int kBusyRetries = 40;
constexpr DWORD kBusyRetryMs = 25;
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

struct OpenFile {
  HANDLE handle = INVALID_HANDLE_VALUE;
  bool directory = false;
  HANDLE lock = nullptr;  // the directory's mutex, once Lock took it
};

std::wstring WidePath(const std::string& path) { return WideFromUtf8(path); }

// A full path Windows's own rename by handle takes.
std::wstring FullPath(const std::wstring& path) {
  const DWORD length = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (length == 0) return path;
  std::wstring full(length, L'\0');
  const DWORD written = GetFullPathNameW(path.c_str(), length, full.data(), nullptr);
  full.resize(written);
  return full;
}

// Renames the file open on `handle` to `target` with the flags given; false,
// with GetLastError set, when the system refuses.
bool RenameByHandle(HANDLE handle, const std::wstring& target, DWORD flags,
                    FILE_INFO_BY_HANDLE_CLASS kind) {
  const std::wstring full = FullPath(target);
  const std::size_t nameBytes = full.size() * sizeof(wchar_t);
  std::vector<unsigned char> buffer(sizeof(FILE_RENAME_INFO) + nameBytes);
  auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
  info->Flags = flags;
  info->RootDirectory = nullptr;
  info->FileNameLength = static_cast<DWORD>(nameBytes);
  std::memcpy(info->FileName, full.data(), nameBytes);
  return SetFileInformationByHandle(handle, kind, info, static_cast<DWORD>(buffer.size())) != 0;
}

// Whether the system has renames and removals with POSIX semantics; known
// after the first try.
bool posixRenameMissing = false;
bool posixDeleteMissing = false;

bool IsMissingFeature(DWORD error) {
  return error == ERROR_INVALID_PARAMETER || error == ERROR_NOT_SUPPORTED ||
         error == ERROR_INVALID_FUNCTION || error == ERROR_CALL_NOT_IMPLEMENTED;
}

// The rename that replaces an open file as POSIX's does, where Windows has it.
bool PosixRename(const std::wstring& from, const std::wstring& to) {
  if (posixRenameMissing) return false;
  const HANDLE handle = CreateFileW(from.c_str(), DELETE | SYNCHRONIZE, kShareAll, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  const bool renamed = RenameByHandle(
      handle, to, FILE_RENAME_FLAG_REPLACE_IF_EXISTS | FILE_RENAME_FLAG_POSIX_SEMANTICS,
      kRenameInfoEx);
  const DWORD error = GetLastError();
  CloseHandle(handle);
  if (!renamed && IsMissingFeature(error)) posixRenameMissing = true;
  SetLastError(error);
  return renamed;
}

// Something stands at `path` that a rename could replace: a plain file
// that is not read-only.
bool ReplaceableFileAt(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES &&
         (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) == 0;
}

// Windows says "path not found" both where a folder on the way is missing
// and where one is a file; POSIX tells them apart (ENOENT, ENOTDIR), and so
// does the message a user gets. The nearest part of the path that is there
// decides.
int MissingPathErrno(const std::wstring& path) {
  std::wstring part = path;
  for (;;) {
    const std::size_t slash = part.find_last_of(L"/\\");
    if (slash == std::wstring::npos || slash == 0) return ENOENT;
    part.resize(slash);
    if (!part.empty() && part.back() == L':') return ENOENT;  // a drive's root
    const DWORD attributes = GetFileAttributesW(part.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) {
      return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? ENOENT : ENOTDIR;
    }
  }
}

mode_t ModeOf(DWORD attributes) {
  const mode_t type = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? S_IFDIR : S_IFREG;
  const mode_t permissions = (attributes & FILE_ATTRIBUTE_READONLY) != 0 ? 0444 : 0666;
  return static_cast<mode_t>(type | permissions);
}

class WindowsFileSystem final : public FileSystem {
 public:
  int Open(const std::string& path, int flags, mode_t mode) override {
    const int access = flags & (O_RDONLY | O_WRONLY | O_RDWR);
    DWORD desired = 0;
    if (access == O_RDONLY) desired = GENERIC_READ;
    if (access == O_WRONLY) desired = GENERIC_WRITE;
    if (access == O_RDWR) desired = GENERIC_READ | GENERIC_WRITE;
    DWORD disposition = OPEN_EXISTING;
    if ((flags & O_CREAT) != 0) {
      if ((flags & O_EXCL) != 0) disposition = CREATE_NEW;
      else if ((flags & O_TRUNC) != 0) disposition = CREATE_ALWAYS;
      else disposition = OPEN_ALWAYS;
    } else if ((flags & O_TRUNC) != 0) {
      disposition = TRUNCATE_EXISTING;
    }
    DWORD attributes = FILE_ATTRIBUTE_NORMAL;
    if ((flags & O_CREAT) != 0 && (mode & 0222) == 0) attributes = FILE_ATTRIBUTE_READONLY;
    const bool directory = (flags & O_DIRECTORY) != 0;
    // A directory opens only with backup semantics; syncing it takes a
    // handle that may write, which a read-only directory refuses.
    if (directory) attributes = FILE_FLAG_BACKUP_SEMANTICS;
    if ((flags & O_NOFOLLOW) != 0) attributes |= FILE_FLAG_OPEN_REPARSE_POINT;
    const std::wstring wide = WidePath(path);
    HANDLE handle = CreateFileW(wide.c_str(), directory ? GENERIC_READ | GENERIC_WRITE : desired,
                                kShareAll, nullptr, disposition, attributes, nullptr);
    if (handle == INVALID_HANDLE_VALUE && directory) {
      handle = CreateFileW(wide.c_str(), GENERIC_READ, kShareAll, nullptr, disposition, attributes,
                           nullptr);
    }
    if (handle == INVALID_HANDLE_VALUE) {
      const DWORD error = GetLastError();
      // A directory opened as a file is refused as POSIX refuses it.
      if (error == ERROR_ACCESS_DENIED && !directory &&
          (GetFileAttributesW(wide.c_str()) & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
          GetFileAttributesW(wide.c_str()) != INVALID_FILE_ATTRIBUTES) {
        return -EISDIR;
      }
      if (error == ERROR_PATH_NOT_FOUND) return -MissingPathErrno(wide);
      return -ErrnoForWindowsError(error);
    }
    if (directory) {
      BY_HANDLE_FILE_INFORMATION info{};
      if (GetFileInformationByHandle(handle, &info) == 0 ||
          (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        CloseHandle(handle);
        return -ENOTDIR;
      }
    }
    std::lock_guard<std::mutex> hold(mutex_);
    for (std::size_t i = 0; i < files_.size(); ++i) {
      if (files_[i].handle == INVALID_HANDLE_VALUE) {
        files_[i] = OpenFile{handle, directory, nullptr};
        return static_cast<int>(i) + kFirstOwnDescriptor;
      }
    }
    files_.push_back(OpenFile{handle, directory, nullptr});
    return static_cast<int>(files_.size() - 1) + kFirstOwnDescriptor;
  }

  long Read(int fd, void* buffer, std::size_t size) override {
    const HANDLE handle = HandleOf(fd);
    if (handle == INVALID_HANDLE_VALUE) return -EBADF;
    DWORD got = 0;
    const DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
    if (ReadFile(handle, buffer, wanted, &got, nullptr) == 0) {
      const DWORD error = GetLastError();
      // The writer of a pipe closed its end: the end of the input.
      if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF) return 0;
      return -ErrnoForWindowsError(error);
    }
    return static_cast<long>(got);
  }

  long Write(int fd, const void* buffer, std::size_t size) override {
    const HANDLE handle = HandleOf(fd);
    if (handle == INVALID_HANDLE_VALUE) return -EBADF;
    DWORD mode = 0;
    if (fd < kFirstOwnDescriptor && GetConsoleMode(handle, &mode) != 0) {
      // A console shows UTF-8 right whatever its code page when written wide.
      const std::wstring wide =
          WideFromUtf8(std::string_view(static_cast<const char*>(buffer), size));
      DWORD written = 0;
      if (WriteConsoleW(handle, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr) ==
          0) {
        return -LastErrno();
      }
      return static_cast<long>(size);
    }
    DWORD put = 0;
    const DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
    if (WriteFile(handle, buffer, wanted, &put, nullptr) == 0) return -LastErrno();
    return static_cast<long>(put);
  }

  long long Seek(int fd, long long offset, int whence) override {
    const HANDLE handle = HandleOf(fd);
    if (handle == INVALID_HANDLE_VALUE) return -EBADF;
    const DWORD method = whence == SEEK_SET   ? FILE_BEGIN
                         : whence == SEEK_CUR ? FILE_CURRENT
                                              : FILE_END;
    LARGE_INTEGER distance{};
    distance.QuadPart = offset;
    LARGE_INTEGER moved{};
    if (SetFilePointerEx(handle, distance, &moved, method) == 0) return -LastErrno();
    return moved.QuadPart;
  }

  int Fstat(int fd, struct stat* info) override {
    const HANDLE handle = HandleOf(fd);
    if (handle == INVALID_HANDLE_VALUE) return -EBADF;
    *info = {};
    const DWORD type = GetFileType(handle);
    if (type != FILE_TYPE_DISK) {
      info->st_mode = static_cast<mode_t>((type == FILE_TYPE_PIPE ? _S_IFIFO : _S_IFCHR) | 0666);
      return 0;
    }
    BY_HANDLE_FILE_INFORMATION data{};
    if (GetFileInformationByHandle(handle, &data) == 0) return -LastErrno();
    info->st_mode = ModeOf(data.dwFileAttributes);
    info->st_nlink = static_cast<short>(data.nNumberOfLinks);
    info->st_dev = static_cast<_dev_t>(data.dwVolumeSerialNumber);
    info->st_size = static_cast<_off_t>(
        (static_cast<unsigned long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow);
    return 0;
  }

  // The volume's serial number and the file's 64-bit index on it: the C
  // runtime's st_ino is 16 bits, too few to tell files apart.
  FileIdentity Identify(int fd, const struct stat& info) override {
    BY_HANDLE_FILE_INFORMATION data{};
    const HANDLE handle = HandleOf(fd);
    if (handle == INVALID_HANDLE_VALUE || GetFileInformationByHandle(handle, &data) == 0) {
      return FileSystem::Identify(fd, info);
    }
    return {data.dwVolumeSerialNumber,
            (static_cast<unsigned long long>(data.nFileIndexHigh) << 32) | data.nFileIndexLow};
  }

  int Ftruncate(int fd, long long length) override {
    const HANDLE handle = HandleOf(fd);
    if (handle == INVALID_HANDLE_VALUE) return -EBADF;
    FILE_END_OF_FILE_INFO end{};
    end.EndOfFile.QuadPart = length;
    if (SetFileInformationByHandle(handle, FileEndOfFileInfo, &end, sizeof end) == 0) {
      return -LastErrno();
    }
    return 0;
  }

  // Windows keeps one permission of POSIX's: whether a file may be written.
  int Fchmod(int fd, mode_t mode) override {
    const HANDLE handle = HandleOf(fd);
    if (handle == INVALID_HANDLE_VALUE) return -EBADF;
    FILE_BASIC_INFO basic{};
    if (GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof basic) == 0) {
      return -LastErrno();
    }
    DWORD attributes = basic.FileAttributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_NORMAL);
    if ((mode & 0200) == 0) attributes |= FILE_ATTRIBUTE_READONLY;
    else attributes &= ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY);
    if (attributes == 0) attributes = FILE_ATTRIBUTE_NORMAL;
    basic.FileAttributes = attributes;
    if (SetFileInformationByHandle(handle, FileBasicInfo, &basic, sizeof basic) == 0) {
      return -LastErrno();
    }
    return 0;
  }

  int Fsync(int fd) override {
    const HANDLE handle = HandleOf(fd);
    if (handle == INVALID_HANDLE_VALUE) return -EBADF;
    if (FlushFileBuffers(handle) != 0) return 0;
    // A directory opened only for reading, or one on a file system that
    // keeps no directory to flush, has nothing this program can sync.
    if (IsDirectory(fd)) return -EINVAL;
    return -LastErrno();
  }

  int Close(int fd) override {
    if (fd < kFirstOwnDescriptor) return 0;  // the standard streams stay
    std::lock_guard<std::mutex> hold(mutex_);
    const auto index = static_cast<std::size_t>(fd - kFirstOwnDescriptor);
    if (index >= files_.size() || files_[index].handle == INVALID_HANDLE_VALUE) return -EBADF;
    OpenFile& file = files_[index];
    if (file.lock != nullptr) {
      ReleaseMutex(file.lock);
      CloseHandle(file.lock);
    }
    const bool closed = CloseHandle(file.handle) != 0;
    file = OpenFile{};
    return closed ? 0 : -LastErrno();
  }

  int Rename(const std::string& from, const std::string& to) override {
    const std::wstring source = WidePath(from);
    const std::wstring target = WidePath(to);
    for (int attempt = 0;; ++attempt) {
      if (PosixRename(source, target)) return 0;
      if (MoveFileExW(source.c_str(), target.c_str(),
                      MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0) {
        return 0;
      }
      const DWORD error = GetLastError();
      const bool held = error == ERROR_SHARING_VIOLATION ||
                        (error == ERROR_ACCESS_DENIED && ReplaceableFileAt(target));
      if (!held) return -ErrnoForWindowsError(error);
      if (attempt == kBusyRetries) return -EBUSY;
      Sleep(kBusyRetryMs);
    }
  }

  int Unlink(const std::string& path) override {
    const std::wstring wide = WidePath(path);
    const HANDLE handle = CreateFileW(wide.c_str(), DELETE, kShareAll, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
      const DWORD error = GetLastError();
      if (error == ERROR_ACCESS_DENIED &&
          (GetFileAttributesW(wide.c_str()) & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
          GetFileAttributesW(wide.c_str()) != INVALID_FILE_ATTRIBUTES) {
        return -EISDIR;
      }
      return -ErrnoForWindowsError(error);
    }
    const int removed = RemoveOpened(handle, wide);
    CloseHandle(handle);
    return removed;
  }

  int Link(const std::string& from, const std::string& to) override {
    if (CreateHardLinkW(WidePath(to).c_str(), WidePath(from).c_str(), nullptr) != 0) return 0;
    return -LastErrno();  // a file system without hard links (FAT): ENOTSUP
  }

  // Windows cannot give a name to a file that has none.
  int LinkOpenFile(int, const std::string&) override { return -ENOSYS; }

  // Symbolic links are followed by every call here (Lstat reports what they
  // lead to), so there is none to read.
  int Readlink(const std::string&, std::string&) override { return -EINVAL; }

  int Lstat(const std::string& path, struct stat* info) override {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    const std::wstring wide = WidePath(path);
    if (GetFileAttributesExW(wide.c_str(), GetFileExInfoStandard, &data) == 0) {
      const DWORD error = GetLastError();
      return error == ERROR_PATH_NOT_FOUND ? -MissingPathErrno(wide) : -ErrnoForWindowsError(error);
    }
    *info = {};
    info->st_mode = ModeOf(data.dwFileAttributes);
    info->st_nlink = 1;
    info->st_size = static_cast<_off_t>(
        (static_cast<unsigned long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow);
    return 0;
  }

  // The C runtime's stat has neither the file's identity (its st_ino is 16
  // bits) nor the time of its last write below the second: both are read
  // from the file itself, opened for its attributes only, which a program
  // holding it without sharing does not refuse.
  int Stamp(const std::string& path, PathStamp& stamp) override {
    const std::wstring wide = WidePath(path);
    const HANDLE handle = CreateFileW(wide.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
      const DWORD error = GetLastError();
      return error == ERROR_PATH_NOT_FOUND ? -MissingPathErrno(wide) : -ErrnoForWindowsError(error);
    }
    BY_HANDLE_FILE_INFORMATION data{};
    const bool read = GetFileInformationByHandle(handle, &data) != 0;
    const int error = read ? 0 : LastErrno();
    CloseHandle(handle);
    if (!read) return -error;
    stamp.identity = {
        data.dwVolumeSerialNumber,
        (static_cast<unsigned long long>(data.nFileIndexHigh) << 32) | data.nFileIndexLow};
    stamp.regular = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
    stamp.size = static_cast<long long>(
        (static_cast<unsigned long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow);
    // 100-nanosecond ticks since 1601.
    constexpr long long kTicksTo1970 = 116444736000000000LL;
    constexpr long long kTicksASecond = 10000000LL;
    const long long ticks =
        static_cast<long long>(
            (static_cast<unsigned long long>(data.ftLastWriteTime.dwHighDateTime) << 32) |
            data.ftLastWriteTime.dwLowDateTime) -
        kTicksTo1970;
    stamp.modifiedSeconds = ticks / kTicksASecond;
    stamp.modifiedNanoseconds = ticks % kTicksASecond * 100;
    return 0;
  }

  int ListDirectory(const std::string& directory, std::vector<std::string>& names) override {
    names.clear();
    WIN32_FIND_DATAW found{};
    const std::wstring pattern = directory == "." ? L"*" : WidePath(directory) + L"\\*";
    const HANDLE search = FindFirstFileW(pattern.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
      const DWORD error = GetLastError();
      return error == ERROR_FILE_NOT_FOUND ? 0 : -ErrnoForWindowsError(error);
    }
    do {
      const std::wstring_view name = found.cFileName;
      if (name != L"." && name != L"..") names.push_back(Utf8FromWide(name));
    } while (FindNextFileW(search, &found) != 0);
    const DWORD error = GetLastError();
    FindClose(search);
    return error == ERROR_NO_MORE_FILES ? 0 : -ErrnoForWindowsError(error);
  }

  // The mode is POSIX's; a Windows folder has no bits to take it.
  int MakeDirectory(const std::string& path, mode_t) override {
    if (CreateDirectoryW(WidePath(path).c_str(), nullptr) != 0) return 0;
    return -LastErrno();  // ERROR_ALREADY_EXISTS: EEXIST
  }

  // The lock on a directory is a mutex named after the directory's volume
  // and index, so every instance on this machine that works in it, by any
  // path, waits for the same one; the system releases it when its holder
  // ends, however it ends. Nothing is left in the folder.
  int Lock(int fd) override {
    const HANDLE handle = HandleOf(fd);
    BY_HANDLE_FILE_INFORMATION data{};
    if (handle == INVALID_HANDLE_VALUE || !IsDirectory(fd)) return -EBADF;
    if (GetFileInformationByHandle(handle, &data) == 0) return -LastErrno();
    wchar_t name[96];
    swprintf(name, sizeof name / sizeof name[0], L"Local\\quavedit-directory-%08lx-%08lx%08lx",
             static_cast<unsigned long>(data.dwVolumeSerialNumber),
             static_cast<unsigned long>(data.nFileIndexHigh),
             static_cast<unsigned long>(data.nFileIndexLow));
    const HANDLE mutex = CreateMutexW(nullptr, FALSE, name);
    if (mutex == nullptr) return -LastErrno();
    const DWORD waited = WaitForSingleObject(mutex, INFINITE);
    // WAIT_ABANDONED: the holder ended without letting go; it is ours now.
    if (waited != WAIT_OBJECT_0 && waited != WAIT_ABANDONED) {
      const int error = LastErrno();
      CloseHandle(mutex);
      return -error;
    }
    std::lock_guard<std::mutex> hold(mutex_);
    files_[static_cast<std::size_t>(fd - kFirstOwnDescriptor)].lock = mutex;
    return 0;
  }

 private:
  HANDLE HandleOf(int fd) {
    if (fd == 0) return GetStdHandle(STD_INPUT_HANDLE);
    if (fd == 1) return GetStdHandle(STD_OUTPUT_HANDLE);
    if (fd == 2) return GetStdHandle(STD_ERROR_HANDLE);
    std::lock_guard<std::mutex> hold(mutex_);
    const auto index = static_cast<std::size_t>(fd - kFirstOwnDescriptor);
    if (fd < kFirstOwnDescriptor || index >= files_.size()) return INVALID_HANDLE_VALUE;
    return files_[index].handle;
  }

  bool IsDirectory(int fd) {
    std::lock_guard<std::mutex> hold(mutex_);
    const auto index = static_cast<std::size_t>(fd - kFirstOwnDescriptor);
    return fd >= kFirstOwnDescriptor && index < files_.size() && files_[index].directory;
  }

  // Removes the file open on `handle` so that its name is free at once: by
  // POSIX semantics where the system has them, else by a rename to a name of
  // its own before the removal that waits for the last handle.
  int RemoveOpened(HANDLE handle, const std::wstring& path) {
    if (!posixDeleteMissing) {
      FILE_DISPOSITION_INFO_EX posix{};
      posix.Flags = FILE_DISPOSITION_FLAG_DELETE | FILE_DISPOSITION_FLAG_POSIX_SEMANTICS;
      if (SetFileInformationByHandle(handle, kDispositionInfoEx, &posix, sizeof posix) != 0) {
        return 0;
      }
      if (IsMissingFeature(GetLastError())) posixDeleteMissing = true;
    }
    // The removed file's stand-in name, unique to this process and removal.
    static unsigned long removals = 0;
    std::wstring aside = path + L".quav-removed-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                         std::to_wstring(++removals);
    RenameByHandle(handle, aside, 0, FileRenameInfo);  // kept under its name when refused
    FILE_DISPOSITION_INFO remove{};
    remove.DeleteFile = TRUE;
    if (SetFileInformationByHandle(handle, FileDispositionInfo, &remove, sizeof remove) == 0) {
      return -LastErrno();
    }
    return 0;
  }

  std::mutex mutex_;
  std::vector<OpenFile> files_;
};

// The C runtime's standard streams as POSIX has them: bytes as written, no
// CR put before each LF (the error lines go through stderr).
struct BinaryStandardStreams {
  BinaryStandardStreams() {
    for (int fd : {0, 1, 2}) _setmode(fd, _O_BINARY);
  }
};
const BinaryStandardStreams binaryStandardStreams;

}  // namespace

// MinGW's start-up code would expand * and ? in the arguments as a DOS
// shell does not; a pattern given to a command is the command's to read.
extern "C" int _CRT_glob = 0;

FileSystem& SystemFiles() {
  static WindowsFileSystem files;
  return files;
}

}  // namespace quav
