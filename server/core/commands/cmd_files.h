// Handlers of the file commands: the list of database files in the archive directory (19),
// reading a file in chunks (20), the diagnostic archive (40),
// the copy of the main database (41), the data directory write test (50), saving and deleting
// a user screen (69, 70), writing a user-screen file in chunks (71) and deleting one (72);
// and the configuration backup that runs before every command that changes configuration
// files (a new configuration, report sheets, notes, user screens).
//
// Names that come from a client (file names, screen names, the copy's target) are joined to
// their folder only when they are one plain path component: no '/', '\', "..", leading dot
// or control character, and the resolved parent stays inside the folder. Anything else is
// refused with 0x30000002 and a log line naming the command. The files of the screen folder
// (commands 20 with the screen kinds, 71 and 72) may also be named "<screen>\<file>" (or with
// '/'): two such components, the file in that screen's folder.
//
// Locks: the handlers run under the shared server lock the dispatcher took. The configuration
// mutex is taken to read directories and to change the "collective_screen" sections, and is
// released on every path. File writes of commands 71 and 72 take no lock of their own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/dispatch.h"

namespace vqxs {
class config;
}

// Bytes of one chunk of commands 20 and 71.
#define VQXS_FILE_CHUNK_SIZE 1000000u
// The part of a log file command 40 packs when the file is larger.
#define VQXS_DIAG_LOG_TAIL 20000000u
// Attempts at a free backup folder name.
#define VQXS_CONFIG_BACKUP_ATTEMPTS 99

// Folder kinds of commands 20, 71 and 72.
enum {
    VQXS_FILE_FOLDER_ARCHIVE = 0,
    VQXS_FILE_FOLDER_CAMERA = 1,
    VQXS_FILE_FOLDER_SCREEN = 2,
    VQXS_FILE_FOLDER_SCREEN_2 = 3,
};

// Dispatcher rows.
int vqxs_cmd_db_files(const vqxs_dispatch_ctx_t *ctx);      // 19
int vqxs_cmd_file_read(const vqxs_dispatch_ctx_t *ctx);     // 20
int vqxs_cmd_diag_archive(const vqxs_dispatch_ctx_t *ctx);  // 40
int vqxs_cmd_db_copy(const vqxs_dispatch_ctx_t *ctx);       // 41
int vqxs_cmd_data_dir_test(const vqxs_dispatch_ctx_t *ctx); // 50
int vqxs_cmd_screen_save(const vqxs_dispatch_ctx_t *ctx);   // 69
int vqxs_cmd_screen_delete(const vqxs_dispatch_ctx_t *ctx); // 70
int vqxs_cmd_file_write(const vqxs_dispatch_ctx_t *ctx);    // 71
int vqxs_cmd_file_delete(const vqxs_dispatch_ctx_t *ctx);   // 72

// Backs up the configuration files: a new folder "backup_YY.MM.DD_hh.mm" (then with "v2",
// "v3", ... behind it when taken) in the backup directory, holding every "*.cfg" file of the
// etc directory and a copy of the user-screen directory tree (its folders and regular files;
// the backups are left out when the backup directory lies inside the tree). Writes the
// configuration first when it is modified. Answers 0, or the system code of the failing step (reported; later
// copies are skipped). *folder (may be NULL) receives the folder made.
int vqxs_config_backup(vqxs::config *cfg, std::string *folder = nullptr);

// True when name may be joined to a folder as one file name (see above); empty is refused.
bool vqxs_file_name_valid(const char *name);
// *out = dir + "/" + name when name is valid and the resolved parent of the result is dir
// itself after resolving links: 0. A refused name: 0x30000002 (not reported); a folder that
// cannot be resolved: its system code.
int vqxs_file_join(const std::string &dir, const char *name, std::string *out);
