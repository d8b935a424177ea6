/*
 * Loads cached records from a file in the data directory into one allocated block, and writes the
 * version header that such a file starts with. The reader checks the name, the file size and the
 * version before it allocates anything, and hands over the buffer only after a complete read and
 * close. A file of the wrong size or version is deleted, so the next start finds no file and
 * begins with an empty cache.
 */
#include "base/cache_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/config.h"
#include "base/status.h"
#include "common/log.h"
#include "common/sys/error.h"
#include "common/sys/file.h"

namespace {

// The path of a cache data file: the data directory, "/" and the name.
std::string cache_file_path(vqxs::config *cfg, const char *name) {
    // The string copies dir_data while the lock is held, so the settings pointer is not used after
    // the unlock.
    const vqxs_config_settings_t *st = vqxs_config_lock_paths(cfg);
    std::string path = st->dir_data != nullptr ? st->dir_data : "";
    vqxs_config_unlock_paths(cfg);
    path += '/';
    path += name;
    return path;
}

// Owners name their files in code; a name that could leave the data directory is a fault.
bool cache_file_name_ok(const char *name) {
    return name != nullptr && name[0] != '\0' && strchr(name, '/') == nullptr &&
           strcmp(name, ".") != 0 && strcmp(name, "..") != 0;
}

// Reads exactly n bytes; false on a short read or an error (errno kept).
bool cache_file_read_all(int fd, void *buf, size_t n) {
    auto *p = static_cast<uint8_t *>(buf);
    while (n > 0) {
        ssize_t got = ::read(fd, p, n);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            // End of file leaves errno as it was; 0 lets cache_file_sys_code report it as end of
            // file and not as some earlier error.
            if (got == 0) errno = 0;
            return false;
        }
        p += got;
        n -= static_cast<size_t>(got);
    }
    return true;
}

// Call this before close or free, which may change errno.
int cache_file_sys_code() {
    int code = sys_errno_to_code(errno);
    return code != 0 ? code : SYS_ERROR_HANDLE_EOF;
}

} // namespace

static int cache_file_read_failed(int code, const char *path) {
    return vqxs_error_set_sys(SYS_LOG_ERROR, VQXS_E_DATA_FILE, code,
                              "unable to read cache data file %s", path);
}

// On entry *size is the size of one record, on return the number of data bytes. The caller frees
// *buffer. A result of 0 with a null buffer means no usable data: no file, another version or no
// records.
int vqxs_cache_file_read(vqxs::config *cfg, const char *name, void **buffer, uint32_t *size,
                         uint16_t version) {
    if (buffer == nullptr || size == nullptr) return VQXS_E_INTERNAL;
    *buffer = nullptr;
    uint32_t record_size = *size;
    *size = 0;
    if (cfg == nullptr || !cache_file_name_ok(name) || record_size <= VQXS_CACHE_FILE_HEADER) {
        return vqxs_error_set(SYS_LOG_ERROR, VQXS_E_INTERNAL,
                              "cache data file: invalid name or record size %u", record_size);
    }
    std::string path = cache_file_path(cfg, name);
    const char *p = path.c_str();
    SYS_LOG_TRACE(0, "cache_file", "open cache data file: %s", p);

    int fd = ::open(p, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) {
            // Expected on a first start: nothing has been cached yet.
            vqxs_log(SYS_LOG_NOTICE, "cache data file not found: %s", p);
            return 0;
        }
        return vqxs_error_set_sys(SYS_LOG_WARNING, VQXS_E_DATA_FILE, cache_file_sys_code(),
                                  "unable to open cache data file %s", p);
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        int code = cache_file_sys_code();
        ::close(fd);
        return vqxs_error_set_sys(SYS_LOG_ERROR, VQXS_E_DATA_FILE, code,
                                  "unable to get size of cache data file %s", p);
    }
    // With 12-byte records a 26-byte file passes, as 26 % 12 is 2, and holds two records; 27 bytes
    // leave 3 and fail.
    uint64_t file_size = static_cast<uint64_t>(st.st_size);
    // The remainder must be the version's two bytes; the record size is above 2, so a file
    // shorter than the version fails here too.
    if (file_size % record_size != VQXS_CACHE_FILE_HEADER || file_size > UINT32_MAX) {
        ::close(fd);
        sys_file_delete(p);
        return vqxs_error_set(SYS_LOG_WARNING, VQXS_E_DATA_FILE,
                              "invalid size of cache data file %s", p);
    }
    uint8_t head[VQXS_CACHE_FILE_HEADER];
    if (!cache_file_read_all(fd, head, sizeof head)) {
        int code = cache_file_sys_code();
        ::close(fd);
        return cache_file_read_failed(code, p);
    }
    // High byte first, as vqxs_cache_file_write_version stores it: bytes 1 and 2 give 258.
    uint16_t found = static_cast<uint16_t>(head[0] << 8 | head[1]);
    if (found != version) {
        ::close(fd);
        sys_file_delete(p);
        vqxs_log(SYS_LOG_WARNING, "cache file invalid version: %s", p);
        return 0;
    }
    // The size check left a value between 2 and UINT32_MAX, so this neither wraps nor loses bits.
    uint32_t data_size = static_cast<uint32_t>(file_size - VQXS_CACHE_FILE_HEADER);
    // A bare header is a valid empty cache; malloc(0) may return null and would look like lack of
    // memory.
    if (data_size == 0) {
        ::close(fd);
        return 0;
    }
    void *data = malloc(data_size);
    if (data == nullptr) {
        ::close(fd);
        return vqxs_error_no_memory();
    }
    // A file that shrank after fstat ends here as a failed read, not as a partly filled buffer.
    if (!cache_file_read_all(fd, data, data_size)) {
        int code = cache_file_sys_code();
        free(data);
        ::close(fd);
        return cache_file_read_failed(code, p);
    }
    if (::close(fd) != 0) {
        int code = cache_file_sys_code();
        free(data);
        return vqxs_error_set_sys(SYS_LOG_ERROR, VQXS_E_DATA_FILE, code,
                                  "unable to close cache data file %s", p);
    }
    *buffer = data;
    *size = data_size;
    return 0;
}

// Must be the first write to the file. True means only that stdio took both bytes; a disk error
// may still appear at flush or close.
bool vqxs_cache_file_write_version(FILE *file, uint16_t version) {
    if (file == nullptr) return false;
    const uint8_t bytes[VQXS_CACHE_FILE_HEADER] = {static_cast<uint8_t>(version >> 8),
                                                   static_cast<uint8_t>(version & 0xFF)};
    return fwrite(bytes, 1, sizeof bytes, file) == sizeof bytes;
}
