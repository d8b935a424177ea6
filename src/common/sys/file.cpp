// Files, directories, processes, host information and run-time libraries on POSIX.
#include "common/sys/file.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <csignal>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <langinfo.h>
#include <spawn.h>
#include <string>
#include <sys/file.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <system_error>
#include <thread>
#include <unistd.h>

#include "common/log.h"
#include "common/sys/error.h"
#include "common/sys/fault.h"
#include "common/sys/sync.h"
#include "common/sys/time.h"

// POSIX leaves it to the program to declare environ; both spawn functions below pass it on so that
// a child inherits this process's environment.
extern char **environ;

namespace fs = std::filesystem;

namespace {

// The code of a call that failed: never 0, even when errno says nothing.
int failure_code() {
    // Reads the thread's last error, so it must be called before a close() or other call that may
    // overwrite errno. An empty code becomes SYS_E_SYSTEM because callers take 0 as success.
    int code = sys_last_error();
    return code ? code : SYS_E_SYSTEM;
}

int fs_code(const std::error_code &ec) {
    // In these two categories the value is an errno number and can be translated; a value from
    // another category has no such meaning and gets the general code.
    if (ec.category() == std::generic_category() || ec.category() == std::system_category()) {
        int code = sys_errno_to_code(ec.value());
        return code ? code : SYS_E_SYSTEM;
    }
    return SYS_E_SYSTEM;
}

// Copies text into a caller's buffer, cut to size - 1 and terminated.
void copy_cut(char *out, size_t size, const char *text) {
    // size must be at least 1, since size - 1 would wrap around at 0. With size 4, "Linux" becomes
    // "Lin" and the terminator.
    size_t len = strnlen(text, size - 1);
    memcpy(out, text, len);
    out[len] = '\0';
}

// The out/size convention of the host-name queries: size 0 allocates a new string.
int give_text(char **out, size_t size, const char *text) {
    if (!out) return SYS_ERROR_INVALID_PARAMETER;
    if (size == 0) {
        // strdup allocates with malloc, so the caller releases the string with free(). *out is
        // assigned only once the copy exists.
        char *copy = strdup(text);
        if (!copy) return SYS_ERROR_NOT_ENOUGH_MEMORY;
        *out = copy;
        return 0;
    }
    if (!*out) return SYS_ERROR_INVALID_PARAMETER;
    copy_cut(*out, size, text);
    return 0;
}

int stat_path(const char *path, struct stat *st) {
    if (!path || !*path) return SYS_ERROR_INVALID_PARAMETER;
    // stat follows symbolic links, so the answers built on this describe the link's target.
    // ENOTDIR, a file used as a folder within the path, counts as "not found" just like ENOENT.
    if (stat(path, st) != 0)
        return errno == ENOENT || errno == ENOTDIR ? SYS_ERROR_FILE_NOT_FOUND : failure_code();
    return 0;
}

// write() and fsync() of the file functions, with the fault simulation's hooks (fault.h).
ssize_t file_write(int fd, const void *p, size_t n) {
    // A simulated fault sets errno and returns -1 exactly as a full disk would, so it takes the
    // same error path through write_all as a real failure.
    if (sys_fault_hit(SYS_FAULT_WRITE)) {
        errno = ENOSPC;
        return -1;
    }
    return write(fd, p, n);
}

int file_sync(int fd) {
    // Covers the syncs of both the temporary file and its folder in sys_file_write_atomic_checked,
    // so a simulated fault can strike before or after the rename.
    if (sys_fault_hit(SYS_FAULT_SYNC)) {
        errno = EIO;
        return -1;
    }
    return fsync(fd);
}

int write_all(int fd, const char *p, size_t n) {
    // write() may accept fewer bytes than asked; the loop goes on with the rest. With n of 0
    // nothing is touched, so a null p is allowed then.
    while (n > 0) {
        ssize_t w = file_write(fd, p, n);
        if (w < 0) {
            // A signal that interrupts the call before anything was written is no failure; the
            // same bytes are tried again.
            if (errno == EINTR) continue;
            return failure_code();
        }
        p += w;
        n -= static_cast<size_t>(w);
    }
    return 0;
}

} // namespace

// ---------------------------------------------------------------------------------------
// Files and directories

bool sys_file_exists(const char *path, int flags) {
    struct stat st;
    // Any stat failure counts as absent, a folder without search permission included. A directory
    // counts as existing.
    if (stat_path(path, &st) != 0) return false;
    // The owner's write bit plays the part of the read-only attribute.
    if ((flags & SYS_FILE_WRITABLE) && !(st.st_mode & S_IWUSR)) return false;
    return true;
}

bool sys_is_directory(const char *path) {
    struct stat st;
    return stat_path(path, &st) == 0 && S_ISDIR(st.st_mode);
}

int sys_file_size(const char *path, uint64_t *size) {
    struct stat st;
    int rc = stat_path(path, &st);
    // size is optional and stays untouched on failure, so a caller's earlier value survives an
    // error.
    if (rc == 0 && size) *size = static_cast<uint64_t>(st.st_size);
    return rc;
}

int sys_file_mtime(const char *path, uint32_t *t) {
    struct stat st;
    int rc = stat_path(path, &st);
    if (rc == 0 && t) *t = static_cast<uint32_t>(st.st_mtime);
    return rc;
}

int sys_file_ctime(const char *path, uint32_t *t) {
    if (!path || !*path) return SYS_ERROR_INVALID_PARAMETER;
    struct statx stx;
    // statx is used because struct stat carries no birth time. The kernel reports in stx_mask
    // which of the requested fields it really filled in.
    if (statx(AT_FDCWD, path, 0, STATX_BTIME | STATX_CTIME, &stx) != 0)
        return errno == ENOENT || errno == ENOTDIR ? SYS_ERROR_FILE_NOT_FOUND : failure_code();
    // Not every file system records a birth time; the change time stands in for it.
    if (t)
        *t = static_cast<uint32_t>((stx.stx_mask & STATX_BTIME) ? stx.stx_btime.tv_sec
                                                                : stx.stx_ctime.tv_sec);
    return 0;
}

int sys_file_copy(const char *from, const char *to) {
    if (!from || !*from || !to || !*to) return SYS_ERROR_INVALID_PARAMETER;
    std::error_code ec;
    fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
    return ec ? fs_code(ec) : 0;
}

int sys_file_copy_tail(const char *from, const char *to, uint64_t n) {
    uint64_t size = 0;
    int rc = sys_file_size(from, &size);
    if (rc != 0) return rc;
    if (!to || !*to) return SYS_ERROR_INVALID_PARAMETER;
    // Also covers an empty source, where size is 0 and any n is enough. After this line n is
    // smaller than size, so size - n below cannot wrap.
    if (n >= size) return sys_file_copy(from, to);

    int in = open(from, O_RDONLY | O_CLOEXEC);
    if (in < 0) return failure_code();
    int out = open(to, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (out < 0) {
        // The code is taken before close(in), which could change errno.
        rc = failure_code();
        close(in);
        return rc;
    }
    // Example: with a size of 20000 and n of 10000, reading starts at offset 10000 and takes 8192
    // bytes, then 1808. With n of 0 the loop is skipped and the target is left empty.
    if (lseek(in, static_cast<off_t>(size - n), SEEK_SET) < 0) rc = failure_code();
    char buf[8192];
    while (rc == 0 && n > 0) {
        size_t want = n < sizeof buf ? static_cast<size_t>(n) : sizeof buf;
        ssize_t got = read(in, buf, want);
        if (got < 0) {
            if (errno == EINTR) continue;
            rc = failure_code();
            break;
        }
        if (got == 0) // the source was cut short meanwhile: what was there is copied
            break;
        rc = write_all(out, buf, static_cast<size_t>(got));
        n -= static_cast<uint64_t>(got);
    }
    close(in);
    // close() can report a write that failed late, as on network file systems, so its result
    // counts, but it does not replace an earlier error. The source was only read, so its close is
    // not checked.
    if (close(out) != 0 && rc == 0) rc = failure_code();
    return rc;
}

int sys_file_write_atomic(const char *path, const void *data, size_t size, unsigned mode) {
    return sys_file_write_atomic_checked(path, data, size, mode, nullptr, nullptr);
}

int sys_file_write_atomic_checked(const char *path, const void *data, size_t size, unsigned mode,
                                  int (*check)(const char *temporary, void *context),
                                  void *context) {
    // Null data is accepted with size 0, which replaces the file by an empty one.
    if (!path || !*path || (!data && size != 0)) return SYS_ERROR_INVALID_PARAMETER;
    // Same idea as failure_code, but takes the error number as an argument; an errno of 0 still
    // gives a nonzero result.
    auto code_of = [](int err) { return err != 0 ? sys_errno_to_code(err) : SYS_E_SYSTEM; };
    // A name no other writer uses: the process, and a counter for the threads of this one.
    static std::atomic<unsigned> counter{0};
    std::string target(path);
    std::string temp;
    int fd = -1;
    // O_EXCL makes open fail with EEXIST when the name is taken, for instance by a file left
    // behind by an earlier process with the same id. The counter then gives the next name, for at
    // most 100 tries; another error ends the loop at once.
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        // The temporary name is the target's path plus a suffix, which keeps both in one folder.
        // rename() replaces atomically only within one file system.
        temp = target + ".tmp" + std::to_string(getpid()) + "-" + std::to_string(++counter);
        fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) return code_of(errno);

    int rc = 0;
    if (mode != SYS_FILE_MODE_KEEP) {
        // fchmod is needed because the mode given to open() is reduced by the umask. 07777 keeps
        // the permission, set-id and sticky bits and drops the rest.
        if (fchmod(fd, mode & 07777) != 0) rc = code_of(errno);
    } else {
        // A replaced file keeps its permissions and its owner (a configuration may be private
        // to its owner, a service's file stays the service's): a writer that cannot give the
        // new file the old owner leaves the old file as it was.
        struct stat old_stat, new_stat;
        // Without an existing regular file there is nothing to keep, and the new file stays with
        // what open() gave it.
        if (stat(path, &old_stat) == 0 && S_ISREG(old_stat.st_mode)) {
            // The owner is changed only when it differs, because an ordinary process may lack the
            // right to call fchown with another owner, yet must still be able to replace its own
            // files.
            if (fstat(fd, &new_stat) != 0)
                rc = code_of(errno);
            else if ((new_stat.st_uid != old_stat.st_uid || new_stat.st_gid != old_stat.st_gid) &&
                     fchown(fd, old_stat.st_uid, old_stat.st_gid) != 0)
                rc = code_of(errno);
            // Must come after fchown, which can clear the set-user-ID and set-group-ID bits.
            if (rc == 0 && fchmod(fd, old_stat.st_mode & 07777) != 0) rc = code_of(errno);
        }
    }
    // From here each step runs only while rc is 0, so the first failure is the one returned. Only
    // close() runs regardless, so that the descriptor is not leaked.
    if (rc == 0) rc = write_all(fd, static_cast<const char *>(data), size);
    // The data must reach the disk before the rename. Otherwise a crash could leave the new name
    // in place with its content missing.
    if (rc == 0 && file_sync(fd) != 0) rc = code_of(errno);
    if (close(fd) != 0 && rc == 0) rc = code_of(errno);
    // check opens the file by name, after close, and so sees what later readers would see. Its own
    // nonzero value is handed back unchanged.
    if (rc == 0 && check != nullptr) rc = check(temp.c_str(), context);
    if (rc == 0 && rename(temp.c_str(), path) != 0) rc = code_of(errno);
    // A nonzero rc here means that the rename did not happen, so the temporary name still belongs
    // to this call and can be removed.
    if (rc != 0) {
        unlink(temp.c_str());
        return rc;
    }

    // The rename itself lasts only once the folder is synced.
    size_t slash = target.rfind('/');
    // "a.cfg" gives ".", "/a.cfg" gives "/" and "/etc/app/a.cfg" gives "/etc/app".
    std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : target.substr(0, slash);
    int dir_fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // The new content is already in place at this point. An error from here on means that the
    // rename may not survive a crash, not that the old file is still there.
    if (dir_fd < 0) return code_of(errno);
    if (file_sync(dir_fd) != 0 && errno != EINVAL) rc = code_of(errno); // EINVAL: nothing to sync
    close(dir_fd);
    return rc;
}

int sys_file_delete(const char *path) {
    if (!path || !*path) return SYS_ERROR_INVALID_PARAMETER;
    return unlink(path) == 0 ? 0 : failure_code();
}

int sys_file_rename_noreplace(const char *from, const char *to) {
    if (!from || !*from || !to || !*to) return SYS_ERROR_INVALID_PARAMETER;
    // With RENAME_NOREPLACE the kernel tests and renames in one step, so no other process can
    // create the target in between.
    if (renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return 0;
    if (errno == EINVAL || errno == ENOSYS) {
        // The file system (or kernel) cannot refuse to replace: check first.
        struct stat st;
        // lstat does not follow links, so even a symbolic link that points nowhere counts as
        // taken.
        if (lstat(to, &st) == 0) return SYS_ERROR_ALREADY_EXISTS;
        return rename(from, to) == 0 ? 0 : failure_code();
    }
    return failure_code();
}

int sys_file_set_aside(const char *path, char *aside, size_t size) {
    if (!path || !*path) return SYS_ERROR_INVALID_PARAMETER;
    uint32_t now = sys_time_now();
    struct tm tm_now {};
    sys_gmtime(&tm_now, &now);
    char stamp[32];
    strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tm_now);
    std::string name = std::string(path) + ".damaged-" + stamp;
    int rc = sys_file_rename_noreplace(path, name.c_str());
    // Only a taken name leads to another try: first the plain stamp, then "-1" up to "-99", 100
    // names in all. Another error, such as a missing file, ends the search with that code.
    for (int i = 1; rc == SYS_ERROR_ALREADY_EXISTS && i < 100; i++) {
        name = std::string(path) + ".damaged-" + stamp + "-" + std::to_string(i);
        rc = sys_file_rename_noreplace(path, name.c_str());
    }
    // An empty string tells the caller that the file was not moved.
    if (aside != nullptr && size > 0) snprintf(aside, size, "%s", rc == 0 ? name.c_str() : "");
    return rc;
}

int sys_file_move(const char *from, const char *to) {
    if (!from || !*from || !to || !*to) return SYS_ERROR_INVALID_PARAMETER;
    int rc = sys_file_rename_noreplace(from, to);
    // Success and every other error are final; only a target on another file system needs the copy
    // below.
    if (rc != SYS_ERROR_NOT_SAME_DEVICE) return rc;
    // Another file system: a file is moved by copy and delete (a directory is not).
    struct stat st;
    if (stat(from, &st) != 0) return failure_code();
    if (!S_ISREG(st.st_mode)) return SYS_ERROR_NOT_SAME_DEVICE;
    std::error_code ec;
    // copy_options::none makes an existing target an error, which keeps the no-replace rule across
    // file systems.
    if (!fs::copy_file(from, to, fs::copy_options::none, ec))
        return ec ? fs_code(ec) : SYS_ERROR_ALREADY_EXISTS;
    // The source goes only after the copy succeeded. If unlink fails, both files exist and the
    // code is returned.
    return unlink(from) == 0 ? 0 : failure_code();
}

int sys_copy_tree(const char *from, const char *to) {
    if (!from || !*from || !to || !*to) return SYS_ERROR_INVALID_PARAMETER;
    std::error_code ec;
    fs::path source(from);
    fs::file_status st = fs::status(source, ec);
    if (ec) return fs_code(ec);
    // The target is a folder (made when missing); the source lands inside it by its name.
    fs::create_directories(to, ec);
    if (ec) return fs_code(ec);
    // A path ending in "/" has an empty filename(), so the name is taken from the part before it:
    // "/etc/app/" copied to "/backup" lands in "/backup/app".
    fs::path name = source.filename().empty() ? source.parent_path().filename() : source.filename();
    fs::path target = fs::path(to) / name;
    if (fs::is_directory(st)) {
        // The tree is merged into an existing target: files of the same name are overwritten, and
        // files found only in the target stay.
        fs::copy(source, target, fs::copy_options::recursive | fs::copy_options::overwrite_existing,
                 ec);
    } else {
        fs::copy_file(source, target, fs::copy_options::overwrite_existing, ec);
    }
    return ec ? fs_code(ec) : 0;
}

int sys_file_copy_into(const char *dir, const char *name, const char *to) {
    if (!dir || !name) return SYS_ERROR_INVALID_PARAMETER;
    std::string path = std::string(dir) + "/" + name;
    return sys_copy_tree(path.c_str(), to);
}

int sys_delete_tree(const char *path) {
    if (!path || !*path) return SYS_ERROR_INVALID_PARAMETER;
    // Deleted permanently: a server has no recycle bin to undo from.
    std::error_code ec;
    // symlink_status looks at a link itself, so a link that points nowhere can still be deleted.
    // remove_all likewise removes a link and not what it points to.
    if (!fs::exists(fs::symlink_status(path, ec)))
        return ec ? fs_code(ec) : SYS_ERROR_FILE_NOT_FOUND;
    fs::remove_all(path, ec);
    return ec ? fs_code(ec) : 0;
}

bool sys_file_name_plain(const char *name) {
    if (name == nullptr || name[0] == '\0' || name[0] == '.') return false;
    for (const char *p = name; *p != '\0'; ++p) {
        // The unsigned cast matters: where char is signed, the bytes of a UTF-8 name above 0x7f
        // would be negative, fall below 0x20 and be refused.
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c < 0x20 || c == 0x7f || c == '/' || c == '\\') return false;
    }
    // Two dots are refused at any position, so "a..b" is turned down while "a.b.c" passes.
    return strstr(name, "..") == nullptr;
}

int sys_mkdir_recursive(const char *path) {
    if (!path || !*path) return SYS_ERROR_INVALID_PARAMETER;
    if (sys_is_directory(path)) return 0;
    if (mkdir(path, 0777) == 0) return 0;
    if (errno == EEXIST)
        // Something else of that name is in the way (a directory was checked above, but may
        // have been made meanwhile).
        return sys_is_directory(path) ? 0 : SYS_ERROR_ALREADY_EXISTS;
    // ENOENT means that a parent is missing, which the recursion below can cure; other errors
    // would come back again.
    if (errno != ENOENT) return failure_code();

    const char *slash = strrchr(path, '/');
    // No slash, or only the leading one, leaves no parent to create, which also ends the
    // recursion.
    if (!slash || slash == path) return SYS_ERROR_FILE_NOT_FOUND;
    std::string parent(path, static_cast<size_t>(slash - path));
    int rc = sys_mkdir_recursive(parent.c_str());
    if (rc != 0) return rc;
    // The second test covers another process making the folder first, and a trailing slash: for
    // "a/b/" the recursion on "a/b" has already made the folder, so this mkdir reports EEXIST.
    if (mkdir(path, 0777) == 0 || (errno == EEXIST && sys_is_directory(path))) return 0;
    return failure_code();
}

int sys_temp_file_name(char *out, size_t size, const char *name) {
    if (!out || size == 0 || !name) return SYS_ERROR_INVALID_PARAMETER;
    out[0] = '\0';
    std::error_code ec;
    std::string dir = fs::temp_directory_path(ec).string();
    // The current directory stands in when the system names no usable temporary directory.
    if (ec || dir.empty() || dir.size() > SYS_PATH_MAX) dir = ".";
    // Trailing slashes go so that the joined path has just one; the size test keeps a lone "/".
    while (dir.size() > 1 && dir.back() == '/')
        dir.pop_back();

    if (strchr(name, '.')) {
        std::string path = dir;
        path += '/';
        path += name;
        copy_cut(out, size, path.c_str());
        return 0;
    }

    std::string path = dir;
    path += '/';
    // For the name "report" and the directory "/tmp" the template is "/tmp/repXXXXXX.tmp"; names
    // shorter than three characters are used whole.
    path.append(name, strnlen(name, 3));
    path += "XXXXXX.tmp";
    // Checked before the file is created, so a buffer that is too small leaves no stray file. An
    // equal size is too small as well, because the terminator needs a byte.
    if (path.size() >= size) return SYS_ERROR_INSUFFICIENT_BUFFER;
    // 4 is the length of ".tmp", which mkstemps leaves alone while it replaces the six X's. It
    // creates the file as well, which reserves the name after the descriptor is closed.
    int fd = mkstemps(path.data(), 4);
    if (fd < 0) return failure_code();
    close(fd);
    copy_cut(out, size, path.c_str());
    return 0;
}

int sys_dir_open(sys_dir_t *d, const char *dir) {
    if (!d) return SYS_ERROR_INVALID_PARAMETER;
    // The record is reset before the other checks, so sys_dir_close can follow a failed open. A
    // listing still open in d must be closed first, since its handle is overwritten here.
    d->handle = nullptr;
    d->path[0] = '\0';
    if (!dir) return SYS_ERROR_INVALID_PARAMETER;
    // The path array has one byte more than SYS_PATH_MAX, so a directory of exactly that length
    // still fits with its terminator.
    if (strlen(dir) > SYS_PATH_MAX) return SYS_ERROR_FILENAME_EXCED_RANGE;
    strcpy(d->path, dir);
    return 0;
}

int sys_dir_read(sys_dir_t *d, const char **name) {
    if (!d || !name) return SYS_ERROR_INVALID_PARAMETER;
    *name = nullptr;
    if (!d->handle) {
        // Because the directory is opened here, a missing or unreadable one is reported by the
        // first read and not by sys_dir_open. An empty path lists the current directory.
        d->handle = opendir(d->path[0] ? d->path : ".");
        if (!d->handle) return failure_code();
    }
    // readdir returns null both at the end and on an error, and sets errno only for an error, so
    // it has to be cleared beforehand.
    errno = 0;
    struct dirent *entry = readdir(static_cast<DIR *>(d->handle));
    if (!entry) return errno == 0 ? 0 : failure_code();
    *name = entry->d_name;
    return 0;
}

void sys_dir_close(sys_dir_t *d) {
    if (!d) return;
    if (d->handle) closedir(static_cast<DIR *>(d->handle));
    // The path stays in the record, so a later read would start the listing again from the
    // beginning.
    d->handle = nullptr;
}

void sys_file_map_init(sys_file_map_t *m) {
    if (!m) return;
    m->fd = -1;
    m->data = nullptr;
    m->size = 0;
}

int sys_file_map_open(sys_file_map_t *m, const char *path, int writable) {
    if (!m) return SYS_ERROR_INVALID_PARAMETER;
    // The record is overwritten without being closed, so an open mapping must be closed before the
    // record is used again. In return, each failure below leaves a closed record.
    sys_file_map_init(m);
    if (!path || !*path) return SYS_ERROR_INVALID_PARAMETER;
    int fd = open(path, (writable ? O_RDWR : O_RDONLY) | O_CLOEXEC);
    if (fd < 0) return failure_code();
    int rc = 0;
    struct stat st;
    // The exclusive lock stands in for opening without sharing.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0)
        rc = errno == EWOULDBLOCK ? SYS_ERROR_SHARING_VIOLATION : failure_code();
    else if (fstat(fd, &st) != 0)
        rc = failure_code();
    else if (st.st_size == 0)
        rc = SYS_ERROR_HANDLE_EOF; // nothing to map
    else if (static_cast<uint64_t>(st.st_size) > 0xFFFFFFFFu)
        rc = SYS_ERROR_FILE_TOO_LARGE;
    // Closing the descriptor also gives up the lock, if it was obtained. The size is read under
    // the lock and must fit the record's 32-bit field, so a file of exactly 4 GiB is refused.
    if (rc != 0) {
        close(fd);
        return rc;
    }
    size_t len = static_cast<size_t>(st.st_size);
    void *data =
        mmap(nullptr, len, writable ? PROT_READ | PROT_WRITE : PROT_READ, MAP_SHARED, fd, 0);
    if (data == MAP_FAILED) {
        rc = failure_code();
        close(fd);
        return rc;
    }
    // The descriptor stays open as long as the mapping because the lock hangs on it; mmap itself
    // would not need it any more.
    m->fd = fd;
    m->data = data;
    m->size = static_cast<uint32_t>(len);
    return 0;
}

void *sys_file_map_data(const sys_file_map_t *m) {
    return m ? m->data : nullptr;
}

uint32_t sys_file_map_size(const sys_file_map_t *m) {
    return m ? m->size : 0;
}

void sys_file_map_close(sys_file_map_t *m) {
    if (!m) return;
    if (m->data) munmap(m->data, m->size);
    if (m->fd >= 0) close(m->fd);
    // Resetting the record makes a second close do nothing.
    sys_file_map_init(m);
}

int sys_disk_free(const char *dir, uint64_t *available, uint64_t *total, uint64_t *free_bytes) {
    uint64_t a = 0, t = 0, f = 0;
    struct statvfs st;
    int rc = SYS_E_UNKNOWN;
    if (dir && statvfs(dir, &st) == 0) {
        // f_bavail leaves out the blocks reserved for the superuser and f_bfree includes them, so
        // available can be smaller than free_bytes. The counts are in units of f_frsize: 1000
        // blocks of 4096 bytes are 4096000. The cast makes the product 64 bits wide.
        a = static_cast<uint64_t>(st.f_bavail) * st.f_frsize;
        t = static_cast<uint64_t>(st.f_blocks) * st.f_frsize;
        f = static_cast<uint64_t>(st.f_bfree) * st.f_frsize;
        rc = 0;
    }
    if (available) *available = a;
    if (total) *total = t;
    if (free_bytes) *free_bytes = f;
    return rc;
}

long long sys_block_whole_disk(const char *sys_block_dir, unsigned major, unsigned minor) {
    if (!sys_block_dir) return -1;
    const std::string entry = std::string(sys_block_dir) + "/" + std::to_string(major) + ":" +
                              std::to_string(minor);
    struct stat st;
    if (lstat(entry.c_str(), &st) != 0) return static_cast<long long>(makedev(major, minor));
    // A partition's entry holds "partition"; its folder lies in the disk's, whose "dev" reads
    // "<major>:<minor>".
    if (access((entry + "/partition").c_str(), F_OK) != 0)
        return static_cast<long long>(makedev(major, minor));
    // The entry is a symbolic link and the system resolves ".." from the folder it leads to, so
    // this reaches the disk's folder. If 8:1 is a partition and the file read here holds "8:0",
    // the result is makedev(8, 0).
    std::ifstream dev(entry + "/../dev");
    unsigned disk_major = 0, disk_minor = 0;
    char colon = 0;
    if (!(dev >> disk_major >> colon >> disk_minor) || colon != ':') return -1;
    return static_cast<long long>(makedev(disk_major, disk_minor));
}

long long sys_drive_disk_number(const char *path) {
    if (!path || path[0] != '/') return -1;
    std::string at(path);
    struct stat st;
    // For "/data/new/file" with only "/data" present, the loop tries the full path, "/data/new"
    // and then "/data". Each round shortens the path, so it ends at "/" at the latest.
    while (stat(at.c_str(), &st) != 0) {
        if (at == "/") return -1;
        const size_t slash = at.find_last_of('/');
        at = slash == 0 ? std::string("/") : at.substr(0, slash);
    }
    return sys_block_whole_disk("/sys/dev/block", major(st.st_dev), minor(st.st_dev));
}

// ---------------------------------------------------------------------------------------
// Processes

int sys_run_program(const char *const argv[], int wait, int *exit_code) {
    if (!argv || !argv[0] || !*argv[0]) return SYS_ERROR_INVALID_PARAMETER;
    // The program starts with no blocked signals and the default SIGPIPE action, whatever
    // the calling thread (which may ignore SIGPIPE for its sockets) has set.
    posix_spawnattr_t attr;
    int err = posix_spawnattr_init(&attr);
    if (err != 0) return sys_errno_to_code(err);
    sigset_t none, pipe;
    sigemptyset(&none);
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    // A blocked signal mask and ignored signals survive the start of a new program, so both have
    // to be reset explicitly. The flags below are what puts these two settings into effect.
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &pipe);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    pid_t pid;
    // The spawn functions take pointers to non-const characters but do not change the strings, so
    // the cast is sound.
    char *const *args = const_cast<char *const *>(argv);
    err = strchr(argv[0], '/') ? posix_spawn(&pid, argv[0], nullptr, &attr, args, environ)
                               : posix_spawnp(&pid, argv[0], nullptr, &attr, args, environ);
    posix_spawnattr_destroy(&attr);
    if (err != 0) {
        int code = sys_errno_to_code(err);
        return code ? code : SYS_E_SYSTEM;
    }
    if (!wait) {
        // Someone must collect the child's exit status, or it stays a zombie.
        try {
            // The thread is detached and may outlive this call, so it holds its own copy of pid.
            // If it cannot be started, the result is still 0, because the program is already
            // running.
            std::thread([pid] {
                while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
                }
            }).detach();
        } catch (const std::system_error &) {
        }
        return 0;
    }
    int status = 0;
    // A signal handled by this thread may interrupt the wait; it is then simply resumed.
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return failure_code();
    }
    if (exit_code) {
        if (WIFEXITED(status))
            *exit_code = WEXITSTATUS(status);
        else if (WIFSIGNALED(status))
            *exit_code = 128 + WTERMSIG(status);
        else
            *exit_code = -1;
    }
    return 0;
}

namespace {

int run_exit_code(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    // Follows the shell's convention, as sys_run_program does: a program ended by SIGKILL, signal
    // 9, gives 137.
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

// Waits for the child of pid at most timeout_ms; true when it ended (its status in *status).
bool run_wait_bounded(pid_t pid, uint32_t timeout_ms, int *status) {
    // The descriptor becomes readable when the process ends, so poll can wait for the child and
    // the time limit together. On failure fd is negative and the loop falls back to short sleeps.
    int fd = int(syscall(SYS_pidfd_open, pid, 0));
    // The steady clock is not affected by changes to the system time, which could otherwise
    // stretch or cut the limit.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        // The child is checked before the clock, so a program that has already ended is recognised
        // even when the time is up or timeout_ms is 0.
        pid_t r = waitpid(pid, status, WNOHANG);
        if (r == pid || (r < 0 && errno != EINTR)) break;
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                        deadline - std::chrono::steady_clock::now())
                        .count();
        if (left <= 0) {
            if (fd >= 0) close(fd);
            return false;
        }
        if (fd >= 0) {
            struct pollfd p = {fd, POLLIN, 0};
            // The cap of 1000 ms keeps the value within an int; a longer wait just takes more
            // rounds, each with a fresh look at the child and the clock.
            poll(&p, 1, int(std::min<long long>(left, 1000)));
        } else {
            // Kernels without process descriptors: look again every 10 ms.
            struct timespec ts = {0, 10 * 1000 * 1000};
            nanosleep(&ts, nullptr);
        }
    }
    if (fd >= 0) close(fd);
    return true;
}

} // namespace

int sys_run_program_bounded(const char *const argv[], uint32_t timeout_ms, int *exit_code) {
    if (!argv || !argv[0] || !*argv[0]) return SYS_ERROR_INVALID_PARAMETER;
    posix_spawnattr_t attr;
    int err = posix_spawnattr_init(&attr);
    if (err != 0) return sys_errno_to_code(err);
    posix_spawn_file_actions_t actions;
    err = posix_spawn_file_actions_init(&actions);
    if (err != 0) {
        posix_spawnattr_destroy(&attr);
        return sys_errno_to_code(err);
    }
    // The program reads end of file at once instead of waiting for input or taking what is meant
    // for the caller.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    sigset_t none, pipe;
    sigemptyset(&none);
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &pipe);
    // Group 0 means a new group numbered like the child's own pid, which is what the kill below
    // relies on.
    posix_spawnattr_setpgroup(&attr, 0);
    posix_spawnattr_setflags(&attr,
                             POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
    pid_t pid;
    char *const *args = const_cast<char *const *>(argv);
    err = strchr(argv[0], '/') ? posix_spawn(&pid, argv[0], &actions, &attr, args, environ)
                               : posix_spawnp(&pid, argv[0], &actions, &attr, args, environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (err != 0) {
        int code = sys_errno_to_code(err);
        return code ? code : SYS_E_SYSTEM;
    }
    int status = 0;
    if (!run_wait_bounded(pid, timeout_ms, &status)) {
        // The negative pid addresses the whole group, so helpers started by the program end too,
        // unless they moved to another group. The child has not been collected yet, so its number
        // cannot have been reused.
        kill(-pid, SIGKILL);
        // SIGKILL cannot be caught or ignored, so this wait has no limit of its own; it collects
        // the child so that no zombie remains.
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        return SYS_ERROR_TIMEOUT;
    }
    if (exit_code) *exit_code = run_exit_code(status);
    return 0;
}

int sys_run_program_elevated(const char *, const char *, const char *, int *result) {
    // The return value alone looks like success, so a caller has to examine *result to learn that
    // nothing was started.
    if (result) *result = SYS_ERROR_NOT_SUPPORTED;
    return 0;
}

// ---------------------------------------------------------------------------------------
// Host information

int sys_host_name(char *buf, size_t size) {
    if (!buf || size == 0) return SYS_ERROR_INVALID_PARAMETER;
    char name[256];
    if (gethostname(name, sizeof name) == 0) {
        // gethostname need not terminate a name that it had to cut, so the last byte is set by
        // hand.
        name[sizeof name - 1] = '\0';
        copy_cut(buf, size, name);
        return 0;
    }
    struct utsname uts;
    if (uname(&uts) != 0) {
        buf[0] = '\0';
        return failure_code();
    }
    uts.nodename[15] = '\0'; // the computer name is at most 15 characters
    copy_cut(buf, size, uts.nodename);
    return 0;
}

int sys_machine_name(char **out, size_t size) {
    return give_text(out, size, "PC");
}

int sys_os_version_name(char **out, size_t size) {
    std::string name = "Linux";
    std::ifstream in("/etc/os-release");
    std::string line;
    while (std::getline(in, line)) {
        // rfind with position 0 can match only at the start of the line, so this skips lines that
        // do not begin with the key.
        if (line.rfind("PRETTY_NAME=", 0) != 0) continue;
        std::string value = line.substr(12);
        // The key is 12 characters long; one pair of matching quotes is then removed, so "Some
        // Linux" in quotes loses both. The size test keeps a single quote character from being
        // taken as its own partner.
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
            value.back() == value.front())
            value = value.substr(1, value.size() - 2);
        // An empty value, like a missing file or a missing line, leaves the plain "Linux".
        if (!value.empty()) name = value;
        break;
    }
    return give_text(out, size, name.c_str());
}

// The version tests gate features that every supported Linux system has.
bool sys_is_windows10_or_later(void) {
    return true;
}

bool sys_is_vista_or_later(void) {
    return true;
}

char sys_decimal_separator(void) {
    // Reads the calling thread's locale (sys_thread_set_language).
    const char *radix = nl_langinfo(RADIXCHAR);
    return radix && radix[0] ? radix[0] : '.';
}

// ---------------------------------------------------------------------------------------
// Libraries

void sys_dll_init(sys_dll_t *d) {
    if (d) d->handle = nullptr;
}

int sys_dll_open(sys_dll_t *d, const char *path) {
    if (!d || !path || !*path) return SYS_ERROR_INVALID_PARAMETER;
    // A library already held is released first, so a failed open leaves the record empty and not
    // with the old library. Invalid arguments return earlier and keep it.
    sys_dll_close(d);
    // RTLD_NOW resolves the library's functions at once, so an unresolved one fails here and not
    // at its first call. RTLD_LOCAL keeps its symbols from serving libraries loaded later.
    d->handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (!d->handle) {
        sys_log_print(nullptr, SYS_LOG_ERROR, "dll", "unable to open dll file: %s", path);
        return SYS_ERROR_MOD_NOT_FOUND;
    }
    return 0;
}

int sys_dll_symbol(sys_dll_t *d, const char *name, void **fn) {
    // Cleared before the other checks, so the caller never keeps an old address after a failure.
    if (fn) *fn = nullptr;
    if (!d || !d->handle || !name || !fn) return SYS_ERROR_INVALID_PARAMETER;
    dlerror();
    void *p = dlsym(d->handle, name);
    if (!p) return SYS_ERROR_PROC_NOT_FOUND;
    *fn = p;
    return 0;
}

int sys_dll_open_symbols(sys_dll_t *d, const char *path, int count, const char *const names[],
                         void *fns[]) {
    if (count < 0 || (count > 0 && (!names || !fns))) return SYS_ERROR_INVALID_PARAMETER;
    int rc = sys_dll_open(d, path);
    if (rc != 0) return rc;
    // The entries of fns may be used only when the result is 0: after a missing name the library
    // is closed, and the addresses found before it no longer count.
    for (int i = 0; i < count; i++) {
        rc = sys_dll_symbol(d, names[i], &fns[i]);
        if (rc != 0) {
            sys_dll_close(d);
            return rc;
        }
    }
    return 0;
}

void sys_dll_close(sys_dll_t *d) {
    if (!d || !d->handle) return;
    dlclose(d->handle);
    // Clearing the handle lets sys_dll_close be called repeatedly, as happens when close() is
    // followed by the destructor of sys::dll.
    d->handle = nullptr;
}

namespace sys {

void dll::open(const char *path) {
    int rc = sys_dll_open(&rec_, path);
    // The code travels in the exception together with the module's own category, so a catcher can
    // compare it with the result codes of the plain functions.
    if (rc != 0) throw std::system_error(rc, error_category(), "library open");
}

void *dll::symbol(const char *name) {
    void *fn = nullptr;
    int rc = sys_dll_symbol(&rec_, name, &fn);
    if (rc != 0) throw std::system_error(rc, error_category(), "library symbol");
    // The address is valid only while this object keeps the library open; close(), another open()
    // or the destructor ends that.
    return fn;
}

} // namespace sys
