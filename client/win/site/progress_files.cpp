// The wait dialog's operations on the server's files: archive files, folders, pictures, the
// database backup and the diagnostic files (progress_files.h).
#include "site/progress_files.h"

#include <cstdlib>

#include "client/commands.h"
#include "client/site.h"
#include "site/progress_dialog.h"

// The lambda runs on the worker thread and captures out by reference. That holds because run_call
// returns only when the operation has ended; the other wrappers rely on the same order.
int CSiteProgressFiles::ListArchiveFiles(std::vector<vqxc_archive_file_t> *out) {
    return progress_.run_call(false, [&](vqxc::site *s, const vqxs_host_sink_t *p) {
        return vqxc_cmd_list_archive_files(s->channel(), p, out);
    });
}

// The one operation here that passes true and so offers a cancel. The descriptor is neither opened
// nor closed in this method.
int CSiteProgressFiles::ReadFile(const char *name, uint8_t folder, int fd) {
    return progress_.run_call(true, [&](vqxc::site *s, const vqxs_host_sink_t *p) {
        return vqxc_cmd_read_file(s->channel(), p, name, folder, fd);
    });
}

// The array parameter is really a pointer, so its size is not checked: the caller must supply
// VQXC_TEST_FOLDER_SIZE bytes.
int CSiteProgressFiles::TestFolder(uint8_t result[VQXC_TEST_FOLDER_SIZE]) {
    return progress_.run_call(false, [&](vqxc::site *s, const vqxs_host_sink_t *p) {
        return vqxc_cmd_test_folder(s->channel(), p, result);
    });
}

int CSiteProgressFiles::ListImages(std::vector<std::string> *out) {
    return progress_.run_call(false, [&](vqxc::site *s, const vqxs_host_sink_t *p) {
        return vqxc_cmd_list_images(s->channel(), p, out);
    });
}

// Passes false for the cancel, unlike ReadFile, which also fills a descriptor.
int CSiteProgressFiles::GetDiagnosticFiles(int fd) {
    return progress_.run_call(false, [&](vqxc::site *s, const vqxs_host_sink_t *p) {
        return vqxc_cmd_get_diagnostic_files(s->channel(), p, fd);
    });
}

int CSiteProgressFiles::BackupDatabase(const char *target) {
    return progress_.run_call(false, [&](vqxc::site *s, const vqxs_host_sink_t *p) {
        return vqxc_cmd_backup_database(s->channel(), p, target);
    });
}
