/*
 * Packs files into zip archives through a record of function pointers, and reads archives back
 * entry by entry. Writing runs in a fixed order: zip_library_init, zip_library_load, zip_open,
 * zip_add_file for each file, zip_close. Reading is the single call zip_read_entries, which uses
 * minizip's unzip functions directly but still requires the loaded record. Both directions put
 * entry names through zip_entry_name_valid.
 */
#include "common/zip.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>
#include <ctime>
#include <minizip/unzip.h>
#include <minizip/zip.h>
#include <sys/stat.h>
#include <zlib.h>

#include "common/log.h"
#include "common/sys/error.h"
#include "common/sys/time.h"

// The library is linked: loading fills the record with its functions, so that the callers
// keep one way of reaching zlib whatever build of it is used.
namespace {

constexpr const char *ZIP_LOG_NAME = "zip";
constexpr size_t ZIP_COPY_BLOCK = 128;

// These wrappers trade zlib's and minizip's own types for plain pointers, so that their signatures
// match the record in zip.h, which includes neither library's headers.
void *zip_lib_gzopen(const char *path, const char *mode) {
    return gzopen(path, mode);
}
int zip_lib_gzclose(void *file) {
    return gzclose(static_cast<gzFile>(file));
}
int zip_lib_gzwrite(void *file, const void *buf, unsigned len) {
    return gzwrite(static_cast<gzFile>(file), buf, len);
}
int zip_lib_compress(unsigned char *dest, unsigned long *dest_len, const unsigned char *source,
                     unsigned long source_len) {
    return compress(dest, dest_len, source, source_len);
}
unsigned long zip_lib_compress_bound(unsigned long source_len) {
    return compressBound(source_len);
}
void *zip_lib_open(const char *path, int append) {
    return zipOpen(path, append);
}
// info loses its type on the way through the record and is cast back here, so the caller must pass
// a zip_fileinfo or null.
int zip_lib_open_new_file(void *file, const char *name, const void *info, const void *extra_local,
                          unsigned extra_local_size, const void *extra_global,
                          unsigned extra_global_size, const char *comment, int method, int level) {
    return zipOpenNewFileInZip(file, name, static_cast<const zip_fileinfo *>(info), extra_local,
                               extra_local_size, extra_global, extra_global_size, comment, method,
                               level);
}
int zip_lib_write(void *file, const void *buf, unsigned len) {
    return zipWriteInFileInZip(file, buf, len);
}
int zip_lib_close(void *file, const char *comment) {
    return zipClose(file, comment);
}

} // namespace

// A new record must pass through here before zip_library_load, which reads the loaded flag to
// decide whether there is anything to do.
void zip_library_init(zip_library_t *lib) {
    memset(lib, 0, sizeof *lib);
}

int zip_library_load(zip_library_t *lib) {
    if (lib == nullptr) return SYS_ERROR_INVALID_PARAMETER;
    if (lib->loaded) return 0;
    lib->fn_gzopen = zip_lib_gzopen;
    lib->fn_gzclose = zip_lib_gzclose;
    lib->fn_gzwrite = zip_lib_gzwrite;
    lib->fn_compress = zip_lib_compress;
    lib->fn_compressBound = zip_lib_compress_bound;
    lib->fn_zipOpen = zip_lib_open;
    lib->fn_zipOpenNewFileInZip = zip_lib_open_new_file;
    lib->fn_zipWriteInFileInZip = zip_lib_write;
    lib->fn_zipClose = zip_lib_close;
    lib->loaded = 1;
    return 0;
}

// Close open archives first: once the record is cleared, zip_close returns ZIP_E_NOT_LOADED and
// leaves the handle open.
void zip_library_unload(zip_library_t *lib) {
    if (lib != nullptr) zip_library_init(lib);
}

bool zip_entry_name_valid(const char *name) {
    if (name == nullptr || name[0] == 0 || name[0] == '/' || name[0] == '\\') return false;
    if (strchr(name, ':') != nullptr) return false;
    const char *p = name;
    for (;;) {
        // Measures one path component up to the next separator. For "a/../b" n is 1, then 2 on
        // "..", and the name is refused; "a..b" is one component of length 4 and passes. The ".."
        // test comes before the end test, so a trailing ".." as in "a/.." is caught too.
        size_t n = strcspn(p, "/\\");
        if (n == 2 && p[0] == '.' && p[1] == '.') return false;
        if (p[n] == 0) break;
        p += n + 1;
    }
    return true;
}

int zip_open(zip_library_t *lib, const char *path, zip_handle_t *out) {
    if (lib == nullptr || !lib->loaded) return ZIP_E_NOT_LOADED;
    if (path == nullptr || out == nullptr) return SYS_ERROR_INVALID_PARAMETER;
    *out = nullptr;
    // Cleared so that a value left by an earlier call is not reported as the cause. If the mapped
    // code is still 0, ZIP_E_ENTRY replaces it, because returning 0 would look like success with a
    // null handle.
    errno = 0;
    void *h = lib->fn_zipOpen(path, APPEND_STATUS_CREATE);
    if (h == nullptr) {
        int code = sys_errno_to_code(errno);
        if (code == 0) code = ZIP_E_ENTRY;
        sys_log_with_error(nullptr, SYS_LOG_ERROR, SYS_ERROR_KIND_SYSTEM, code, ZIP_LOG_NAME,
                           "unable to create zip archive %s", path);
        return code;
    }
    *out = h;
    return 0;
}

int zip_add_file(zip_library_t *lib, zip_handle_t handle, const char *path, const char *name) {
    if (lib == nullptr || !lib->loaded) return ZIP_E_NOT_LOADED;
    if (handle == nullptr || path == nullptr) return SYS_ERROR_INVALID_PARAMETER;
    if (!zip_entry_name_valid(name)) {
        sys_log_print(nullptr, SYS_LOG_ERROR, ZIP_LOG_NAME, "refused zip entry name \"%s\"",
                      name != nullptr ? name : "");
        return SYS_ERROR_INVALID_PARAMETER;
    }
    // Opened before the archive is touched, so a missing source file leaves no empty entry behind.
    FILE *f = fopen(path, "rb");
    if (f == nullptr) return -1;

    zip_fileinfo info;
    memset(&info, 0, sizeof info);
    struct stat st;
    struct tm tm {};
    // The range test keeps the cast to 32 bits from wrapping. When the time is unavailable or out
    // of range, tm stays all zero and the year test below supplies a date.
    if (fstat(fileno(f), &st) == 0 && st.st_mtime >= 0 && st.st_mtime <= UINT32_MAX) {
        uint32_t sec = uint32_t(st.st_mtime);
        if (sys_localtime(&tm, &sec) != 0) memset(&tm, 0, sizeof tm);
    }
    // tm_year counts from 1900, so 80 means 1980. A zeroed tm has year 0 and ends up here as well,
    // giving 1 January 1980, 00:00:00; the day is set because day 0 is no date.
    if (tm.tm_year < 80) { // the DOS date starts in 1980
        tm = {};
        tm.tm_year = 80;
        tm.tm_mday = 1;
    }
    info.tmz_date.tm_sec = unsigned(tm.tm_sec);
    info.tmz_date.tm_min = unsigned(tm.tm_min);
    info.tmz_date.tm_hour = unsigned(tm.tm_hour);
    info.tmz_date.tm_mday = unsigned(tm.tm_mday);
    info.tmz_date.tm_mon = unsigned(tm.tm_mon);
    info.tmz_date.tm_year = unsigned(tm.tm_year + 1900);

    if (lib->fn_zipOpenNewFileInZip(handle, name, &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                 9) != ZIP_OK) {
        fclose(f);
        sys_log_print(nullptr, SYS_LOG_ERROR, ZIP_LOG_NAME, "error open new file in zip");
        return ZIP_E_ENTRY;
    }
    unsigned char block[ZIP_COPY_BLOCK];
    int rc = 0;
    for (;;) {
        size_t n = fread(block, 1, sizeof block, f);
        // Data is written before the short count is examined, so the tail is not lost: a 300-byte
        // file arrives as 128, 128 and 44 bytes. A 256-byte file ends with a read of 0, which
        // skips the write.
        if (n > 0 && lib->fn_zipWriteInFileInZip(handle, block, unsigned(n)) < 0) {
            sys_log_print(nullptr, SYS_LOG_ERROR, ZIP_LOG_NAME, "error write file in zip");
            rc = ZIP_E_ENTRY;
            break;
        }
        if (n < sizeof block) {
            // A short count means either end of file or a read error, and only ferror tells them
            // apart. After an error the bytes already copied stay in the entry.
            if (ferror(f)) {
                sys_log_print(nullptr, SYS_LOG_ERROR, ZIP_LOG_NAME,
                              "error read file %s for zip", path);
                rc = ZIP_E_ENTRY;
            }
            break;
        }
    }
    fclose(f);
    return rc;
}

int zip_close(zip_library_t *lib, zip_handle_t handle) {
    if (lib == nullptr || !lib->loaded) return ZIP_E_NOT_LOADED;
    // Lets cleanup code pass the null handle that zip_open leaves when the archive cannot be
    // created.
    if (handle == nullptr) return 0;
    if (lib->fn_zipClose(handle, nullptr) != ZIP_OK) {
        sys_log_print(nullptr, SYS_LOG_ERROR, ZIP_LOG_NAME, "error close zip archive");
        return ZIP_E_ENTRY;
    }
    return 0;
}

int zip_read_entries(zip_library_t *lib, const char *path, size_t max_size, zip_entry_fn fn,
                     void *ctx) {
    if (lib == nullptr || !lib->loaded) return ZIP_E_NOT_LOADED;
    if (path == nullptr || fn == nullptr) return SYS_ERROR_INVALID_PARAMETER;
    unzFile z = unzOpen64(path);
    if (z == nullptr) {
        sys_log_print(nullptr, SYS_LOG_ERROR, ZIP_LOG_NAME, "unable to open zip archive %s", path);
        return ZIP_E_ENTRY;
    }
    int rc = 0;
    // Reused for each entry, so the pointer given to fn is good only during that call.
    std::vector<unsigned char> data;
    // rc is both the loop condition and the result. Failures inside leave by break, so that
    // unzClose below runs on every path.
    for (int step = unzGoToFirstFile(z); rc == 0; step = unzGoToNextFile(z)) {
        if (step == UNZ_END_OF_LIST_OF_FILE) break;
        char name[512];
        unz_file_info64 info;
        // minizip ends the name with a NUL only if it fits, so a name of 512 bytes or more must be
        // rejected before strlen runs on the buffer.
        if (step != UNZ_OK ||
            unzGetCurrentFileInfo64(z, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK ||
            info.size_filename >= sizeof name) {
            rc = ZIP_E_ENTRY;
            break;
        }
        const size_t length = strlen(name);
        if (length > 0 && name[length - 1] == '/') continue; // a folder
        // The length comparison finds a NUL inside the name: three stored bytes "a", NUL, "b" give
        // a strlen of 1. The size limit must be tested before data is resized to the size the
        // archive states.
        if (length != info.size_filename || !zip_entry_name_valid(name) ||
            info.uncompressed_size > max_size) {
            sys_log_print(nullptr, SYS_LOG_ERROR, ZIP_LOG_NAME,
                          "refused zip entry \"%s\" of %s (%llu bytes)", name, path,
                          static_cast<unsigned long long>(info.uncompressed_size));
            rc = SYS_ERROR_INVALID_PARAMETER;
            break;
        }
        if (unzOpenCurrentFile(z) != UNZ_OK) {
            rc = ZIP_E_ENTRY;
            break;
        }
        data.resize(size_t(info.uncompressed_size));
        size_t got = 0;
        // One byte beyond the stated size is asked for, so an entry longer than its header says
        // is seen.
        unsigned char extra;
        int n = 0;
        // A read may return less than asked, so got advances by the actual count. Requests are
        // capped at 1 MiB, which keeps the count within an int: 2.5 MiB is asked for as 1, 1 and
        // 0.5 MiB. The loop also stops on 0, a premature end, and on a negative error.
        while (got < data.size() &&
               (n = unzReadCurrentFile(z, data.data() + got, unsigned(std::min<size_t>(
                                                                  data.size() - got, 1u << 20)))) > 0)
            got += size_t(n);
        const bool whole = n >= 0 && got == data.size() && unzReadCurrentFile(z, &extra, 1) == 0;
        // Closing checks the entry's check word once all of it was read.
        const int closed = unzCloseCurrentFile(z);
        if (!whole || closed != UNZ_OK) {
            sys_log_print(nullptr, SYS_LOG_ERROR, ZIP_LOG_NAME,
                          "damaged zip entry \"%s\" of %s", name, path);
            rc = ZIP_E_ENTRY;
            break;
        }
        // fn sees an entry only after its size and check word have held. Entries are delivered as
        // the walk proceeds, so an error can still follow several successful calls.
        rc = fn(ctx, name, data.data(), data.size());
    }
    unzClose(z);
    return rc;
}
