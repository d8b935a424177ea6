// Files, directories, processes, host information and run-time libraries.
//
// Thin wrappers over POSIX services, each returning 0 or a result code (error.h). Paths use
// "/". The listing, mapping and library records are owned by the caller and hold no lock;
// a record is used by one thread at a time. sys_dll_open writes its failure to the default
// log (which takes the log's own lock).
#pragma once

#include <cstddef>
#include <cstdint>

#define SYS_PATH_MAX 260 // longest path handled in a caller's buffer, without the terminator

// sys_file_exists flag: true only when the file may be written.
#define SYS_FILE_WRITABLE 2

bool sys_file_exists(const char *path, int flags);
bool sys_is_directory(const char *path);
// 2 when the file does not exist.
int sys_file_size(const char *path, uint64_t *size);
int sys_file_mtime(const char *path, uint32_t *t);
int sys_file_ctime(const char *path, uint32_t *t);
// Copies one file, replacing the target.
int sys_file_copy(const char *from, const char *to);
// Copies the last n bytes of a file (the whole file when n is at least its size).
int sys_file_copy_tail(const char *from, const char *to, uint64_t n);
int sys_file_delete(const char *path);
// Moves or renames without replacing an existing target (183); across file systems a file is
// copied and the source deleted.
int sys_file_move(const char *from, const char *to);
// Renames on one file system without replacing an existing target: 183 when to exists (also on
// a file system that cannot refuse by itself, where the check and the rename are two steps).
int sys_file_rename_noreplace(const char *from, const char *to);
// Sets a damaged file aside beside itself: renames it to "<path>.damaged-<UTC time>" (time as
// "%Y%m%d-%H%M%S"; "-1" ... "-99" added when that name is taken), never replacing a file. The
// name it got into aside (may be NULL; cut to size - 1). 0 or the rename's code.
int sys_file_set_aside(const char *path, char *aside, size_t size);

// sys_file_write_atomic mode: the replaced file's permissions and owner stay (a writer that
// cannot give the new content the old owner fails); a new file gets 0666 less the umask.
#define SYS_FILE_MODE_KEEP 0xFFFFFFFFu

// Replaces the file path by size bytes of data so that, whatever happens, it holds either its
// old or its new content: the data go to a new temporary file in the same folder, which is
// synced and renamed over path, then the folder is synced so that the rename lasts. mode is
// the permission bits the file gets, exactly (the umask does not apply), or SYS_FILE_MODE_KEEP.
// Every failing step gives its code; on failure the temporary file is removed and path is left
// as it was (only a failing sync of the folder comes after the rename).
int sys_file_write_atomic(const char *path, const void *data, size_t size, unsigned mode);
// As sys_file_write_atomic, with check called on the synced and closed temporary file before
// the rename: a nonzero answer removes the temporary file, leaves path as it was and is
// returned. check may be NULL.
int sys_file_write_atomic_checked(const char *path, const void *data, size_t size, unsigned mode,
                                  int (*check)(const char *temporary, void *context),
                                  void *context);
// Copies a file or a whole directory tree into the folder to (made when missing), under its
// own name, replacing files that exist there.
int sys_copy_tree(const char *from, const char *to);
// Copies dir/name into the folder to.
int sys_file_copy_into(const char *dir, const char *name, const char *to);
// Deletes a file or a directory tree permanently.
int sys_delete_tree(const char *path);
// A file name a peer gives is one plain component: not empty, no leading dot, no "/", "\",
// "..", control character or DEL.
bool sys_file_name_plain(const char *name);
// Creates a directory and its missing parents; 87 for a NULL or empty path.
int sys_mkdir_recursive(const char *path);
// A name with a dot: the temporary directory, "/" and the name (nothing is created).
// Otherwise a new empty unique file "<first 3 chars of name>XXXXXX.tmp" is created there.
int sys_temp_file_name(char *out, size_t size, const char *name);

typedef struct sys_dir_t {
    void *handle;                // the open listing, none before the first read
    char path[SYS_PATH_MAX + 1]; // the directory
} sys_dir_t;

// Prepares a listing; it is started by the first read.
int sys_dir_open(sys_dir_t *d, const char *dir);
// *name is the next entry ("." and ".." included; valid until the next read) or NULL at the
// end (result 0).
int sys_dir_read(sys_dir_t *d, const char **name);
void sys_dir_close(sys_dir_t *d);

typedef struct sys_file_map_t {
    int fd;     // -1 when closed
    void *data; // the whole-file view
    uint32_t size;
} sys_file_map_t;

// Maps a whole existing file, read-only or read-write, holding an exclusive lock on it
// (32 when another holder has it). An empty file gives 38. Initialise the record with
// sys_file_map_init or zero.
void sys_file_map_init(sys_file_map_t *m);
int sys_file_map_open(sys_file_map_t *m, const char *path, int writable);
void *sys_file_map_data(const sys_file_map_t *m);
uint32_t sys_file_map_size(const sys_file_map_t *m);
void sys_file_map_close(sys_file_map_t *m);

// Byte counts of the file system holding dir; on failure all 0 and 0x20000004.
int sys_disk_free(const char *dir, uint64_t *available, uint64_t *total, uint64_t *free_bytes);

// The number of the whole disk that holds path: the device of the nearest existing folder on
// the way up from path (path itself when it exists), mapped through the block devices' folder
// of the system (/sys/dev/block/<major>:<minor>) from a partition to the disk it is on, given as
// makedev(major, minor) of that disk. A file system on no block device (tmpfs, a network file
// system) is its own disk: its device number. -1 when unknown: a path that is not absolute or
// of which no part can be read.
long long sys_drive_disk_number(const char *path);
// The mapping step of sys_drive_disk_number with the block devices' folder given
// (sys_block_dir, "/sys/dev/block" on the system): the whole disk of device major:minor as
// makedev; the device itself when the folder has no entry of it; -1 when an entry names a
// partition whose disk cannot be read.
long long sys_block_whole_disk(const char *sys_block_dir, unsigned major, unsigned minor);

// Runs argv[0] (searched in PATH when it has no "/") with the argument vector argv (NULL
// terminated), never through a shell. With wait the exit code is stored (a program ended by
// a signal gives 128 + the signal number).
int sys_run_program(const char *const argv[], int wait, int *exit_code);
// The same, waiting at most timeout_ms: standard input comes from /dev/null and the program
// runs in a process group of its own. 0 and *exit_code when it ended in time; when the time
// is up the whole group is killed, reaped, and SYS_ERROR_TIMEOUT answered. A program that
// cannot be started gives its start error (2 not found, 5 no right to run it).
int sys_run_program_bounded(const char *const argv[], uint32_t timeout_ms, int *exit_code);
// There is no elevation prompt on a server: the service is set up by an administrator with
// systemctl. Returns 0 and stores 50 (not supported) in *result.
int sys_run_program_elevated(const char *file, const char *params, const char *dir, int *result);

// Host information. The buffers are always terminated.
int sys_host_name(char *buf, size_t size);
// With size 0, *out receives a new string (free it with free()); else *out is the buffer.
int sys_machine_name(char **out, size_t size);
int sys_os_version_name(char **out, size_t size);
bool sys_is_windows10_or_later(void);
bool sys_is_vista_or_later(void);
char sys_decimal_separator(void);

typedef struct sys_dll_t {
    void *handle; // none when not loaded
} sys_dll_t;

void sys_dll_init(sys_dll_t *d);
// 126 when the library cannot be loaded (logged at error level under "dll").
int sys_dll_open(sys_dll_t *d, const char *path);
// *fn is NULL and the result 127 when the name is missing.
int sys_dll_symbol(sys_dll_t *d, const char *name, void **fn);
// Opens and looks up every name in order; the first missing one closes the library again.
int sys_dll_open_symbols(sys_dll_t *d, const char *path, int count, const char *const names[],
                         void *fns[]);
void sys_dll_close(sys_dll_t *d);

#ifdef __cplusplus
namespace sys {

// Library holder; failures are thrown as std::system_error carrying the result code.
class dll {
  public:
    dll() { sys_dll_init(&rec_); }
    explicit dll(const char *path) : dll() { open(path); }
    ~dll() { sys_dll_close(&rec_); }
    dll(const dll &) = delete;
    dll &operator=(const dll &) = delete;

    void open(const char *path);
    void *symbol(const char *name);
    void close() { sys_dll_close(&rec_); }
    bool is_open() const { return rec_.handle != nullptr; }

  private:
    sys_dll_t rec_;
};

} // namespace sys
#endif
