// A logger's stored series as the image of a database file.
#include "devices/log_image.h"

#include <cerrno>
#include <fstream>
#include <iterator>

#include <stdlib.h>
#include <unistd.h>

#include "base/config.h"
#include "base/vqxs.h"
#include "common/list.h"
#include "common/log.h"
#include "db/buffered.h"
#include "db/tablelist.h"
#include "db/vqxdb.h"
#include "devices/db_cache.h"
#include "devices/device_services.h"

namespace {

// State handed through the writer's untyped user pointer. The series list is borrowed, so it must
// outlive the write; rows grows only after a series has been appended.
struct log_image_job {
    const std::vector<log_image_series_t> *series;
    uint32_t rows = 0;
};

// Copies the series one after another from the main database into the new file and stops at the
// first error, leaving later series uncopied.
int log_image_writer(vqxs_device_t *, vqxdb_t *file, void *user, uint32_t *) {
    auto *job = static_cast<log_image_job *>(user);
    vqxdb_t *cache = vqxs_db_main();
    if (cache == nullptr || !cache->opened) return VQXS_E_DATA_FILE;
    for (const log_image_series_t &s : *job->series) {
        list_t records;
        list_init(&records, true);
        int rc = 0;
        {
            // The hold lives in its own block, so the lock is released before the slower append to
            // the file; the table pointer is used only inside it.
            vqxs::db_cache_hold hold(cache, VQXS_DB_LOCK_WAIT);
            rc = hold.status();
            // Rows still waiting in the buffer would be missing from the table read below.
            if (rc == 0) rc = vqxdb_buffer_flush(cache, s.name.c_str());
            vqxdb_table_t *table =
                rc == 0 ? vqxdb_table_find(cache, s.type, s.name.c_str()) : nullptr;
            // A series without a table is no error: rc stays 0, the list stays empty and the
            // series is skipped.
            if (table != nullptr) rc = vqxdb_table_read(cache, table, 0, 0, &records, nullptr);
        }
        const uint32_t n = list_count(&records);
        if (rc == 0 && n != 0) {
            rc = vqxdb_append_list(file, s.type, s.name.c_str(), s.info, &records, true);
            if (rc == 0) job->rows += n;
        }
        list_destroy(&records);
        if (rc != 0) return rc;
    }
    return 0;
}

} // namespace

// Once the folder exists, every outcome falls through to the clean-up, where the file goes first
// because rmdir removes only an empty folder.
int log_image_make_with(vqxs_device_t *device, const char *prefix,
                        vqxs_device_log_writer_t writer, void *user, std::vector<uint8_t> *bytes) {
    if (device == nullptr || device->config == nullptr || bytes == nullptr) return VQXS_E_INTERNAL;
    std::string folder;
    {
        const vqxs_config_settings_t *st = vqxs_config_lock_paths(device->config);
        // Copied while the paths are locked, so the text no longer depends on the settings after
        // the unlock.
        folder = st != nullptr && st->dir_data != nullptr ? st->dir_data : "";
        vqxs_config_unlock_paths(device->config);
    }
    folder += "/" + std::string(prefix) + "_image_XXXXXX";
    // mkdtemp replaces the six X in place, so folder then holds the real name.
    if (::mkdtemp(folder.data()) == nullptr)
        return vqxs_error_set_sys(SYS_LOG_ERROR, VQXS_E_DATA_FILE, errno,
                                  "%s: cannot make a folder for the memory image", device->name);
    const std::string path = folder + "/image.fdb";
    int rc = vqxs_device_write_log_data(device, writer, user, nullptr, false, path.c_str());
    bytes->clear();
    // Nothing copied may leave no file at all.
    if (rc == 0 && ::access(path.c_str(), F_OK) == 0) {
        std::ifstream in(path, std::ios::binary);
        bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        // A file that could not be opened sets failbit without eofbit and ends here as EIO.
        if (!in.good() && !in.eof())
            rc = vqxs_error_set_sys(SYS_LOG_ERROR, VQXS_E_DATA_FILE, EIO,
                                    "%s: cannot read the memory image %s", device->name,
                                    path.c_str());
    }
    ::unlink(path.c_str());
    ::rmdir(folder.c_str());
    return rc;
}

int log_image_make(vqxs_device_t *device, const char *prefix,
                   const std::vector<log_image_series_t> &series, std::vector<uint8_t> *bytes,
                   uint32_t *rows) {
    log_image_job job{&series};
    int rc = log_image_make_with(device, prefix, log_image_writer, &job, bytes);
    // Set on failure too: if series of 100 and 50 rows are appended and the third fails, *rows is
    // 150 beside the error.
    if (rows != nullptr) *rows = job.rows;
    return rc;
}
