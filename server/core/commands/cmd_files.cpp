/*
 * Carries out client commands on files in configured directories and makes the configuration
 * backup that saving or deleting a screen takes first. Client-supplied names go through
 * cmd_files_resolve or cmd_files_resolve_screen_file, which check the name, join it to a directory
 * copied from the settings and confirm, links resolved, that the result stays there. Handlers then
 * work on the returned path and give back 0 or an error code, with data going into the call's
 * reply. The shared state is the configuration: single directories are read under its path lock,
 * while backups and tree edits run under a config_hold.
 */
#include "core/commands/cmd_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <set>
#include <system_error>
#include <vector>

#include "base/config.h"
#include "base/config_secrets.h"
#include "base/status.h"
#include "base/watchdog.h"
#include "common/call_data.h"
#include "common/cfg.h"
#include "common/log.h"
#include "common/pbuf.h"
#include "common/sys/error.h"
#include "common/sys/file.h"
#include "common/sys/time.h"
#include "common/zip.h"
#include "core/server.h"
#include "devices/db_cache.h"
#include "devices/db_files.h"
#include "devices/db_recovery.h"
#include "records/command_records.h"

namespace fs = std::filesystem;

namespace {

// Turns a std::filesystem status into the system codes the rest of the program returns; an unset
// error_code gives 0, so a walk can end with one call of this whether it failed or not.
int cmd_files_fs_code(const std::error_code &ec) {
    return ec ? sys_errno_to_code(ec.value()) : 0;
}

// "YY.MM.DD_hh.mm" of the local time, "_" when it cannot be formed.
std::string cmd_files_backup_stamp() {
    // The stamp names a backup folder, so its fields run from year to minute and are zero-padded:
    // sorting the names as text then sorts them by time within a century. Seconds are left out,
    // which is why cmd_files_backup_folder must cope with names already taken.
    uint32_t now = sys_time_now();
    struct tm tm {};
    if (sys_localtime(&tm, &now) != 0) return "_";
    char text[32];
    // tm_year counts from 1900 and tm_mon from 0: a tm_year of 125 gives 125 % 100 = "25", and a
    // tm_mon of 0 gives "01".
    snprintf(text, sizeof text, "%02u.%02u.%02u_%02u.%02u", static_cast<unsigned>(tm.tm_year % 100),
             static_cast<unsigned>(tm.tm_mon + 1), static_cast<unsigned>(tm.tm_mday),
             static_cast<unsigned>(tm.tm_hour), static_cast<unsigned>(tm.tm_min));
    return text;
}

// Makes a new folder for the backup; the name is taken by making it, so that two backups in
// the same minute never share a folder.
int cmd_files_backup_folder(const std::string &backup_dir, std::string *folder) {
    // The parents are made first because the plain mkdir below makes one level only and would fail
    // if the backup directory did not exist yet.
    int rc = sys_mkdir_recursive(backup_dir.c_str());
    if (rc != 0) return rc;
    const std::string base = backup_dir + "/backup_" + cmd_files_backup_stamp();
    // The first try uses the bare name and later ones add a suffix: "backup_X", then "backup_Xv2",
    // "backup_Xv3" and so on up to VQXS_CONFIG_BACKUP_ATTEMPTS. mkdir both tests and claims the
    // name in one step, so no separate existence check is needed.
    for (int attempt = 1; attempt <= VQXS_CONFIG_BACKUP_ATTEMPTS; ++attempt) {
        std::string name = attempt == 1 ? base : base + "v" + std::to_string(attempt);
        if (mkdir(name.c_str(), 0777) == 0) {
            *folder = name;
            return 0;
        }
        // Only a name already taken is worth another try; for other errors, such as a full disk or
        // missing rights, a different suffix would not help.
        if (errno != EEXIST) return sys_errno_to_code(errno);
    }
    return SYS_ERROR_ALREADY_EXISTS;
}

// Copies every "*.cfg" file of etc into folder; the first failure ends the walk.
int cmd_files_backup_cfg_files(const std::string &etc, const std::string &folder) {
    std::error_code ec;
    fs::directory_iterator it(etc, ec);
    if (ec) return cmd_files_fs_code(ec);
    // increment(ec) turns the iterator into the end iterator when it fails, so an error while
    // reading the directory also leaves the loop. The return after the loop looks at ec to tell
    // that apart from a finished walk.
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        const fs::path &p = it->path();
        if (p.extension() != ".cfg" || !it->is_regular_file(ec)) continue;
        std::string target = folder + "/" + p.filename().string();
        int rc = sys_file_copy(p.c_str(), target.c_str());
        if (rc != 0) return rc;
    }
    return cmd_files_fs_code(ec);
}

// True for a folder the backups themselves live in: the backup directory (when it lies inside
// the copied tree) and the "backup_*" folders made in it (when it is the tree itself).
bool cmd_files_is_backup(const fs::path &p, const fs::path &root, const fs::path &backup_dir) {
    // The two tests cover two layouts. With screens in /s and backups in /s/b, the first matches
    // /s/b itself. With both in /s, the first can't match an entry, and the second picks out
    // /s/backup_X by its prefix and its parent. The prefix alone is not enough: a folder called
    // backup_X elsewhere in the tree is a normal part of it and is copied. A comparison that fails
    // sets ec and counts as no match.
    std::error_code ec;
    if (!fs::equivalent(p, root, ec) && fs::equivalent(p, backup_dir, ec)) return true;
    return p.filename().string().rfind("backup_", 0) == 0 &&
           fs::equivalent(p.parent_path(), backup_dir, ec);
}

// Copies the user-screen tree into folder under its own name, leaving out the backups: a
// backup directory inside the tree (the console layout keeps every directory in one) would
// otherwise be copied into itself. Links and special files are not configuration: left out.
int cmd_files_backup_screens(const std::string &screens, const std::string &backup_dir,
                             const std::string &folder) {
    std::error_code ec;
    const fs::path root(screens);
    // A path with a trailing slash has an empty filename: for "/a/screens/" the name comes from
    // the parent path instead, so both spellings give "screens".
    fs::path name = root.filename().empty() ? root.parent_path().filename() : root.filename();
    const fs::path target = fs::path(folder) / name;
    fs::create_directories(target, ec);
    if (ec) return cmd_files_fs_code(ec);
    fs::recursive_directory_iterator it(root, ec);
    if (ec) return cmd_files_fs_code(ec);
    for (; it != fs::recursive_directory_iterator(); it.increment(ec)) {
        const fs::path &p = it->path();
        // symlink_status does not follow links, so a link to a directory or file is reported as a
        // link and matches neither branch below. Using status here would copy what the link points
        // to.
        const fs::file_status st = it->symlink_status(ec);
        if (ec) return cmd_files_fs_code(ec);
        // The path below the root is kept: with root /s, the file /s/1/x/screen.cfg goes to
        // <target>/1/x/screen.cfg. The walk yields a directory before its contents, so the folder
        // for a file has been made by the time the file is copied.
        const fs::path to = target / p.lexically_relative(root);
        if (fs::is_directory(st)) {
            if (cmd_files_is_backup(p, root, backup_dir)) {
                // Skipping the entry is not enough, since the next increment would still descend
                // into it. This call cancels the descent, and continue then moves on to the next
                // sibling.
                it.disable_recursion_pending();
                continue;
            }
            fs::create_directories(to, ec);
        } else if (fs::is_regular_file(st)) {
            fs::copy_file(p, to, fs::copy_options::overwrite_existing, ec);
        }
        if (ec) return cmd_files_fs_code(ec);
    }
    return cmd_files_fs_code(ec);
}

} // namespace

// Reports a failed copy, with what naming the source; the caller keeps rc and returns it itself.
static void cmd_files_backup_copy_failed(int rc, const char *what) {
    vqxs_error_set_sys(SYS_LOG_ERROR, VQXS_E_SYSTEM, rc, "configuration backup: cannot copy %s",
                       what);
}

// Makes one dated folder under the backup directory and copies into it the etc *.cfg files, the
// configuration file if it lies elsewhere, and the user-screen tree. The result is 0 or the code
// of the first failed step; *folder is set on success only and may be null. A failed copy leaves
// the folder with what was copied before it.
int vqxs_config_backup(vqxs::config *cfg, std::string *folder) {
    vqxs::config_hold hold(cfg);
    // The copies are taken from disk, so changes that so far exist only in the tree have to be
    // written out before the first file is copied. The hold stays in place until the last copy,
    // which keeps the settings read below and the files in step.
    vqxs_config_save_if_modified(cfg);
    const std::string backup_dir = cfg->settings.dir_backup ? cfg->settings.dir_backup : "";
    const std::string etc = cfg->settings.dir_etc ? cfg->settings.dir_etc : "";
    const std::string screens =
        cfg->settings.dir_user_screens ? cfg->settings.dir_user_screens : "";
    if (backup_dir.empty()) {
        vqxs_error_set_sys(SYS_LOG_ERROR, VQXS_E_SYSTEM, SYS_ERROR_PATH_NOT_FOUND,
                           "configuration backup: no backup directory");
        return SYS_ERROR_PATH_NOT_FOUND;
    }

    std::string made;
    int rc = cmd_files_backup_folder(backup_dir, &made);
    if (rc != 0) {
        vqxs_error_set_sys(SYS_LOG_ERROR, VQXS_E_SYSTEM, rc,
                           "configuration backup: cannot make a folder in %s", backup_dir.c_str());
        return rc;
    }
    rc = cmd_files_backup_cfg_files(etc, made);
    if (rc != 0) {
        vqxs_error_set_sys(SYS_LOG_ERROR, VQXS_E_SYSTEM, rc,
                           "configuration backup: cannot copy %s/*.cfg", etc.c_str());
    }
    // The host may keep the configuration file outside the etc directory.
    const fs::path cfg_file = vqxs_config_path(cfg);
    std::error_code ec;
    // When the configuration file sits in etc, the walk above has dealt with that directory and no
    // second copy is made. If the two directories cannot be compared, equivalent returns false and
    // the file is copied on its own, provided it exists.
    if (rc == 0 && !fs::equivalent(cfg_file.parent_path(), etc, ec) && fs::exists(cfg_file, ec)) {
        rc = sys_file_copy(cfg_file.c_str(), (made + "/" + cfg_file.filename().string()).c_str());
        if (rc != 0) {
            cmd_files_backup_copy_failed(rc, cfg_file.c_str());
        }
    }
    // A failed copy skips the rest; a missing user-screen directory holds nothing to keep.
    if (rc == 0 && !screens.empty() && sys_is_directory(screens.c_str())) {
        rc = cmd_files_backup_screens(screens, backup_dir, made);
        if (rc != 0) {
            cmd_files_backup_copy_failed(rc, screens.c_str());
        }
    }
    // Released once, whether the copies succeeded or not; a modified tree is written first.
    hold.release();
    if (rc == 0) {
        vqxs_log(SYS_LOG_NOTICE, "configuration backup: %s", made.c_str());
        if (folder != nullptr) *folder = made;
    }
    return rc;
}

// The one test of a client's name as a single path component; vqxs_file_join and the resolve
// functions build on it, so loosening it widens what clients can reach.
bool vqxs_file_name_valid(const char *name) {
    return sys_file_name_plain(name);
}

// Joins a plain name to dir and confirms where the result really lies. VQXS_E_INTERNAL means the
// name or the place was refused, while other non-zero codes come from the file system;
// cmd_files_resolve relies on that difference. *out is written on success only.
int vqxs_file_join(const std::string &dir, const char *name, std::string *out) {
    if (!vqxs_file_name_valid(name)) return VQXS_E_INTERNAL;
    std::error_code ec;
    // canonical needs an existing path, so a missing dir ends here with its system code. Callers
    // that may be the first to use a directory have to make it beforehand.
    fs::path real_dir = fs::canonical(dir, ec);
    if (ec) return cmd_files_fs_code(ec);
    std::string joined = dir + "/" + name;
    // A link in the folder must not lead out of it.
    fs::path real = fs::weakly_canonical(joined, ec);
    // weakly_canonical resolves the part that exists and appends the rest, so a file about to be
    // created passes. Example: in /d, a new name x gives /d/x with parent /d and is accepted,
    // while an x that links to /e/y gives parent /e and is refused.
    if (ec) return cmd_files_fs_code(ec);
    if (real.parent_path() != real_dir) return VQXS_E_INTERNAL;
    *out = joined;
    return 0;
}

namespace {

// Folder number of the screens every user shares.
constexpr unsigned cmd_files_screen_folder_number = 1;
// The configuration section that lists the shared screens. An entry holds a screen's name, its
// version and its users, while the screen's own content is in the file named next, in a folder
// that carries the screen's name.
constexpr const char *cmd_files_screen_section = "collective_screen";
constexpr const char *cmd_files_screen_file = "screen.cfg";

// A name from a client as it may appear in a log line: control characters replaced, cut.
std::string cmd_files_printable(const char *name) {
    // The length limit of 80 counts bytes of the output, so a long UTF-8 name may be cut inside a
    // character.
    std::string out;
    for (const char *p = name; *p != '\0' && out.size() < 80; ++p) {
        // The cast matters where char is signed: bytes from 0x80 up would be negative, fall below
        // 0x20 and be replaced. With it, UTF-8 text passes unchanged and "a\nb" becomes "a?b",
        // which keeps the log entry on one line.
        unsigned char c = static_cast<unsigned char>(*p);
        out += (c < 0x20 || c == 0x7f) ? '?' : *p;
    }
    return out;
}

// Reports a folder kind the command does not serve and returns the code for the handler to pass
// on.
int cmd_files_folder_refused(uint32_t command, unsigned kind) {
    return vqxs_error_set(SYS_LOG_ERROR, VQXS_E_INTERNAL, "command %u: folder kind %u", command,
                          kind);
}

// Reports a refused client name or path and returns VQXS_E_INTERNAL's report. The name goes
// through cmd_files_printable first, as it is raw client input; it must not be null.
int cmd_files_refuse(uint32_t command, const char *what, const char *name) {
    return vqxs_error_set(SYS_LOG_ERROR, VQXS_E_INTERNAL, "command %u: %s refused: \"%s\"", command,
                          what, cmd_files_printable(name).c_str());
}

// A request record that does not decode (or whose total differs).
int cmd_files_bad_request(const vqxs_dispatch_ctx_t *ctx, int rc) {
    // Undecodable requests are answered with SYS_E_INTERNAL, whereas refused names and folder
    // kinds use VQXS_E_INTERNAL.
    return vqxs_cmd_bad_request(ctx, SYS_LOG_ERROR, SYS_E_INTERNAL, rc);
}

int cmd_files_config(const vqxs_dispatch_ctx_t *ctx, vqxs::config **cfg) {
    return vqxs_cmd_config(ctx, SYS_LOG_ERROR, VQXS_E_INTERNAL, cfg);
}

// One directory of the settings, read under the configuration mutex.
int cmd_files_dir(vqxs::config *cfg, const char *vqxs_config_settings_t::*field, std::string *dir) {
    // The setting is a pointer into the shared settings, so its text is copied into *dir before
    // the unlock; keeping the pointer would let it be read after another thread had changed the
    // setting. An unset directory comes back as an empty string.
    const vqxs_config_settings_t *s = vqxs_config_lock_paths(cfg);
    if (s == nullptr)
        return vqxs_error_set(SYS_LOG_ERROR, VQXS_E_SYSTEM, "cannot lock the configuration paths");
    *dir = s->*field ? s->*field : "";
    vqxs_config_unlock_paths(cfg);
    return 0;
}

// The folder of the shared screens: "<user-screen directory>/1".
int cmd_files_screens_dir(vqxs::config *cfg, std::string *dir) {
    int rc = cmd_files_dir(cfg, &vqxs_config_settings_t::dir_user_screens, dir);
    if (rc == 0) *dir += "/" + std::to_string(cmd_files_screen_folder_number);
    return rc;
}

// Registers the handler's work with the watchdog under the given action code. The handler keeps
// the guard in a local variable, so it covers the work up to whichever return is taken. A server
// without a watchdog gives a null guard, which callers hold without using it.
std::unique_ptr<vqxs::watchdog::action_guard> cmd_files_watch(const vqxs_dispatch_ctx_t *ctx,
                                                              int32_t code) {
    vqxs::watchdog *wd = ctx->server->wdog();
    if (wd == nullptr) return nullptr;
    return std::make_unique<vqxs::watchdog::action_guard>(
        *wd, code, 0, static_cast<uint16_t>(ctx->call->command));
}

// Makes dir with its parents: 0, or the system code (reported naming the command).
int cmd_files_make_dir(uint32_t command, const std::string &dir) {
    int rc = sys_mkdir_recursive(dir.c_str());
    if (rc != 0)
        vqxs_error_set_sys(SYS_LOG_ERROR, VQXS_E_SYSTEM, rc, "command %u: cannot make %s", command,
                           dir.c_str());
    return rc;
}

// Resolves a client's name inside dir (made first when make_dir): 0 and *out, a refusal
// (0x30000002, reported naming the command) or the folder's system code (reported).
int cmd_files_resolve(uint32_t command, const std::string &dir, const char *name, bool make_dir,
                      std::string *out) {
    // The name is judged before anything is made, so a refused name leaves no new folder behind.
    if (!vqxs_file_name_valid(name)) return cmd_files_refuse(command, "file name", name);
    if (make_dir) {
        if (int rc = cmd_files_make_dir(command, dir); rc != 0) return rc;
    }
    int rc = vqxs_file_join(dir, name, out);
    if (rc == VQXS_E_INTERNAL) return cmd_files_refuse(command, "path", name);
    if (rc != 0) {
        return vqxs_error_resources(rc);
    }
    return 0;
}

// A file of the screen folder named by a client (commands 20 with the screen kinds, 71, 72):
// a plain name directly in dir, or "<screen>\<file>" (also with '/') for a file in the
// folder of one screen, both components plain. create makes the screen's folder; the
// folder, links resolved, must lie directly in dir.
int cmd_files_resolve_screen_file(uint32_t command, const std::string &dir, const char *name,
                                  bool create, std::string *out) {
    const std::string text = name != nullptr ? name : "";
    // Only the first separator splits the name. "abc\x.cfg" gives screen "abc" and file "x.cfg";
    // "a/b/c" gives file "b/c", whose leftover separator is then up to the plain-name check. Both
    // parts are checked before a folder is made, and a refusal logs the name as the client sent
    // it.
    const size_t sep = text.find_first_of("\\/");
    if (sep == std::string::npos) return cmd_files_resolve(command, dir, name, create, out);
    const std::string screen = text.substr(0, sep);
    const std::string file = text.substr(sep + 1);
    if (!vqxs_file_name_valid(screen.c_str()) || !vqxs_file_name_valid(file.c_str()))
        return cmd_files_refuse(command, "file name", name);
    std::string folder;
    // The screen's folder is itself resolved as a name inside dir, so a link that leads elsewhere
    // is refused before the file is looked at. With create this makes dir, not yet the screen's
    // folder.
    int rc = cmd_files_resolve(command, dir, screen.c_str(), create, &folder);
    if (rc != 0) return rc;
    if (create) {
        rc = cmd_files_make_dir(command, folder);
        if (rc != 0) return rc;
        // The folder made must still be the one checked (no link put in its place).
        rc = cmd_files_resolve(command, dir, screen.c_str(), false, &folder);
        if (rc != 0) return rc;
    }
    // The folder needs no making here: with create it was made above, and without it a missing
    // folder is meant to come back as an error.
    return cmd_files_resolve(command, folder, file.c_str(), false, out);
}

// ---- command 40 ----

// A scratch folder of its own in the temporary directory, removed with everything in it.
class cmd_files_scratch {
  public:
    // mkdtemp replaces the trailing XXXXXX in place, hence the writable string, and makes a folder
    // that its owner alone can enter. path_ is set only after that has worked, so the destructor
    // deletes nothing when make failed.
    int make() {
        char base[SYS_PATH_MAX + 1];
        int rc = sys_temp_file_name(base, sizeof base, "vqx_diag.d");
        if (rc != 0) return rc;
        std::string pattern = std::string(base) + ".XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr) return sys_errno_to_code(errno);
        path_ = pattern;
        return 0;
    }
    ~cmd_files_scratch() {
        if (!path_.empty()) sys_delete_tree(path_.c_str());
    }
    std::string file(const char *name) const { return path_ + "/" + name; }

  private:
    std::string path_;
};

// Ties the zip library's unload to the end of the handler. The constructor initialises the
// structure before anything can fail, so the destructor has a defined one to work on even when
// loading it did not succeed.
class cmd_files_zip_lib {
  public:
    cmd_files_zip_lib() { zip_library_init(&lib_); }
    ~cmd_files_zip_lib() { zip_library_unload(&lib_); }
    zip_library_t *get() { return &lib_; }

  private:
    zip_library_t lib_;
};

int cmd_files_diag_fail(int rc, const char *what) {
    return vqxs_error_set_sys(SYS_LOG_ERROR, VQXS_E_SYSTEM, rc,
                              "error accessing system resources (diagnostic archive: %s)", what);
}

// Adds a configuration file; for a caller without the administer bit a copy whose secrets are
// replaced. A missing file is left out.
int cmd_files_diag_add_config(zip_library_t *lib, zip_handle_t zip, const cmd_files_scratch &tmp,
                              const std::string &path, const char *name, bool admin) {
    if (!sys_file_exists(path.c_str(), 0)) return 0;
    std::string source = path;
    // The file's bytes are copied by length into a std::string, which supplies the terminator the
    // masking function needs. The buffer is freed before the status is looked at, so the failed
    // load frees it too. The masked text goes into the scratch folder with mode 0600, and the
    // archive entry keeps its usual name whichever source is used.
    if (!admin) {
        pbuf_t text{};
        int rc = pbuf_load_file(&text, path.c_str());
        std::string raw;
        if (rc == 0) raw.assign(reinterpret_cast<const char *>(text.data), text.length);
        pbuf_free(&text);
        if (rc != 0) return cmd_files_diag_fail(rc, name);
        std::string masked;
        rc = vqxs_config_mask_secrets_text(raw.c_str(), &masked);
        if (rc != 0) return cmd_files_diag_fail(rc, name);
        source = tmp.file(name);
        rc = sys_file_write_atomic(source.c_str(), masked.data(), masked.size(), 0600);
        if (rc != 0) return cmd_files_diag_fail(rc, name);
    }
    int rc = zip_add_file(lib, zip, source.c_str(), name);
    return rc != 0 ? cmd_files_diag_fail(rc, name) : 0;
}

// Adds a log file, or its last bytes when it is larger than that.
int cmd_files_diag_add_log(zip_library_t *lib, zip_handle_t zip, const cmd_files_scratch &tmp,
                           const sys_log_t *log, const char *name) {
    // A log that is closed, goes somewhere other than a file or has no path adds nothing and is no
    // error. A file that has vanished is treated the same way, so the archive is still made
    // without it.
    if (!log->open || log->sink != SYS_LOG_SINK_FILE || log->path == nullptr) return 0;
    uint64_t size = 0;
    int rc = sys_file_size(log->path, &size);
    if (rc == SYS_ERROR_FILE_NOT_FOUND) return 0;
    if (rc != 0) return cmd_files_diag_fail(rc, name);
    std::string source = log->path;
    // A log of exactly VQXS_DIAG_LOG_TAIL bytes is still added whole; one byte more and only the
    // last VQXS_DIAG_LOG_TAIL bytes go in, by way of a scratch copy.
    if (size > VQXS_DIAG_LOG_TAIL) {
        source = tmp.file("vqx_temp.dat");
        rc = sys_file_copy_tail(log->path, source.c_str(), VQXS_DIAG_LOG_TAIL);
        if (rc != 0) return cmd_files_diag_fail(rc, name);
    }
    rc = zip_add_file(lib, zip, source.c_str(), name);
    // Both logs use the same scratch name, so the tail copy is removed once added. The comparison
    // with the log's own path keeps the real log from being deleted when it was added directly.
    if (source != log->path) sys_file_delete(source.c_str());
    return rc != 0 ? cmd_files_diag_fail(rc, name) : 0;
}

// ---- command 50 ----

void cmd_files_test_progress(void *user, uint8_t percent) {
    // Passes the test's progress to the calling client as a one-byte event. user is the dispatch
    // context that vqxs_cmd_data_dir_test handed over.
    auto *ctx = static_cast<const vqxs_dispatch_ctx_t *>(user);
    ctx->server->notify_host(ctx->sink, VQXS_EVENT_PROGRESS, 1, &percent);
}

// ---- command 69 ----

cfg_node_t *cmd_files_find_screen(cfg_node_t *tree, const char *name) {
    // Entries are stored under generated keys, so a screen is found by comparing its "name" value,
    // with case counting. Null means that the section is missing or no entry matches; an entry
    // without a name is passed over. The node belongs to the tree, so the caller must keep its
    // hold while using it.
    cfg_node_t *list = cfg_find_node(tree, nullptr, cmd_files_screen_section);
    if (list == nullptr) return nullptr;
    cfg_iter_t it;
    cfg_node_children_begin(tree, list, &it);
    while (void *item = cfg_iter_next_item(&it)) {
        auto *node = static_cast<cfg_node_t *>(item);
        const char *n = cfg_get_value(tree, node, "name");
        if (n != nullptr && strcmp(n, name) == 0) return node;
    }
    return nullptr;
}

int cmd_files_set_failed(int rc, const char *what) {
    return vqxs_error_set_sys(SYS_LOG_ERROR, VQXS_E_SYSTEM, rc, "save user screen: cannot set %s",
                              what);
}

// A setting of the saved screen; the first that cannot be made ends the save.
#define CMD_FILES_SET(expr, what)                                                                  \
    do {                                                                                           \
        int set_rc_ = (expr);                                                                      \
        if (set_rc_ != 0) return cmd_files_set_failed(set_rc_, what);                              \
    } while (0)

// The screen's entry in "collective_screen": name, version and exactly the users of ids.
int cmd_files_screen_entry(cfg_node_t *tree, const char *name, uint32_t version,
                           std::vector<std::string> ids) {
    // An entry of that name is updated in place, so saving a screen again does not add a second
    // one. The caller holds the configuration, and a failure part way leaves the values set so far
    // in the tree.
    cfg_node_t *screen = cmd_files_find_screen(tree, name);
    if (screen == nullptr) {
        cfg_node_t *list = cfg_add_node(tree, nullptr, cmd_files_screen_section);
        if (list != nullptr) screen = cfg_add_node_unique(tree, list);
        if (screen == nullptr)
            return cmd_files_set_failed(SYS_ERROR_NOT_ENOUGH_MEMORY, "the screen");
    }
    CMD_FILES_SET(cfg_set_string(tree, screen, "name", name), "name");
    CMD_FILES_SET(cfg_set_uint(tree, screen, "version", version), "version");

    cfg_node_t *users = cfg_add_node(tree, screen, "user");
    if (users == nullptr) return cmd_files_set_failed(SYS_ERROR_NOT_ENOUGH_MEMORY, "user");
    // Unwanted nodes are collected first and deleted after the walk, because deleting one during
    // it would take away the node the iterator stands on.
    std::vector<cfg_node_t *> drop;
    std::set<std::string> present;
    cfg_iter_t it;
    cfg_node_children_begin(tree, users, &it);
    while (void *item = cfg_iter_next_item(&it)) {
        auto *node = static_cast<cfg_node_t *>(item);
        const char *id = cfg_get_value(tree, node, "id");
        // A user node without an id matches nothing and is dropped. Example: with stored users 2
        // and 3 and ids {1, 2, 2}, node 3 is dropped and present becomes {2}.
        bool wanted = false;
        for (const std::string &i : ids)
            wanted = wanted || (id != nullptr && i == id);
        if (!wanted)
            drop.push_back(node);
        else
            present.insert(id);
    }
    for (cfg_node_t *node : drop)
        cfg_node_delete(tree, node);
    for (const std::string &id : ids) {
        // insert reports whether the id was new, which skips users already stored as well as
        // repeats in ids. In the example above 1 is added and both 2s are skipped, leaving users 2
        // and 1.
        if (!present.insert(id).second) continue;
        cfg_node_t *node = cfg_add_node_unique(tree, users);
        if (node == nullptr) return cmd_files_set_failed(SYS_ERROR_NOT_ENOUGH_MEMORY, "user");
        CMD_FILES_SET(cfg_set_string(tree, node, "id", id.c_str()), "id");
    }
    return 0;
}

} // namespace

// Answers one chunk of a file. The folder kind selects the directory, the name is resolved inside
// it, and the chunk is loaded into the reply; the client asks again with the next chunk number for
// more.
int vqxs_cmd_file_read(const vqxs_dispatch_ctx_t *ctx) {
    const uint32_t command = ctx->call->command;
    auto watch = cmd_files_watch(ctx, VQXS_ACTION_FILE_IO);
    vqx_file_read_request_t r;
    int rc = vqxs_cmd_request<vqx_file_read_request>(ctx, &r, SYS_E_INTERNAL);
    if (rc != 0) return cmd_files_bad_request(ctx, rc);
    vqxs::config *cfg = nullptr;
    rc = cmd_files_config(ctx, &cfg);
    if (rc != 0) return rc;
    std::string dir;
    switch (r.folder) {
    case VQXS_FILE_FOLDER_ARCHIVE:
        rc = cmd_files_dir(cfg, &vqxs_config_settings_t::dir_archive, &dir);
        break;
    case VQXS_FILE_FOLDER_CAMERA:
        rc = cmd_files_dir(cfg, &vqxs_config_settings_t::dir_camera, &dir);
        break;
    case VQXS_FILE_FOLDER_SCREEN:
    case VQXS_FILE_FOLDER_SCREEN_2:
        rc = cmd_files_screens_dir(cfg, &dir);
        break;
    default:
        return cmd_files_folder_refused(command, r.folder);
    }
    if (rc != 0) return rc;
    std::string path;
    rc = r.folder == VQXS_FILE_FOLDER_SCREEN || r.folder == VQXS_FILE_FOLDER_SCREEN_2
             ? cmd_files_resolve_screen_file(command, dir, r.name, false, &path)
             : cmd_files_resolve(command, dir, r.name, false, &path);
    if (rc != 0) return rc;
    // The answer's form is vqx_file_chunk_answer's: the file's size, then the chunk, read
    // straight from the file into the reply.
    rc = pbuf_load_file_chunk(ctx->call->reply, path.c_str(), r.chunk);
    if (rc != 0) {
        // A failed load may have put part of the answer into the reply; emptying it keeps those
        // bytes from going out with the error.
        pbuf_reset(ctx->call->reply, 0);
        return vqxs_error_resources(rc);
    }
    return 0;
}

// Builds a zip of the two configuration files and the two logs in a scratch folder and returns it
// as the reply. Locals are destroyed in reverse order, so the scratch folder goes first and the
// zip library is unloaded after it.
int vqxs_cmd_diag_archive(const vqxs_dispatch_ctx_t *ctx) {
    auto watch = cmd_files_watch(ctx, VQXS_ACTION_DIAG_ARCHIVE);
    vqxs::config *cfg = nullptr;
    int rc = cmd_files_config(ctx, &cfg);
    if (rc != 0) return rc;
    // Callers without this right still get the archive, but with the secrets in the configuration
    // files masked; the logs are added the same way for both.
    const bool admin = (ctx->rights & VQXS_RIGHT_ADMIN) != 0;
    cmd_files_zip_lib lib;
    rc = zip_library_load(lib.get());
    if (rc != 0) return cmd_files_diag_fail(rc, "zip library");
    cmd_files_scratch tmp;
    rc = tmp.make();
    if (rc != 0) return cmd_files_diag_fail(rc, "temporary folder");
    const std::string zip_path = tmp.file("vqx_data.zip");
    zip_handle_t zip = nullptr;
    rc = zip_open(lib.get(), zip_path.c_str(), &zip);
    if (rc != 0) return cmd_files_diag_fail(rc, "vqx_data.zip");

    const std::string cfg_path = vqxs_config_path(cfg);
    std::string cfg_dir = fs::path(cfg_path).parent_path().string();
    // A bare file name has an empty parent path. Without the dot, the path built below would be
    // "/vqxc.cfg" in the root directory instead of the file in the current one.
    if (cfg_dir.empty()) cfg_dir = ".";
    rc = cmd_files_diag_add_config(lib.get(), zip, tmp, cfg_path, "vqxs.cfg", admin);
    if (rc == 0) {
        rc = cmd_files_diag_add_config(lib.get(), zip, tmp, cfg_dir + "/vqxc.cfg", "vqxc.cfg",
                                       admin);
    }
    if (rc == 0)
        rc = cmd_files_diag_add_log(lib.get(), zip, tmp, ctx->server->main_log(), "vqxs.log");
    if (rc == 0) {
        rc =
            cmd_files_diag_add_log(lib.get(), zip, tmp, ctx->server->debug_log(), "vqxs_debug.log");
    }
    // The archive is closed even when adding a file failed, so that the handle is released; the
    // earlier error is then the one returned. After success the close itself must also succeed
    // before the file is read back, because closing completes the archive.
    int close_rc = zip_close(lib.get(), zip);
    if (rc != 0) return rc;
    if (close_rc != 0) return cmd_files_diag_fail(close_rc, "vqx_data.zip");
    // The answer's form is vqx_file_bytes': the archive, read straight into the reply.
    rc = pbuf_load_file(ctx->call->reply, zip_path.c_str());
    if (rc != 0) {
        pbuf_reset(ctx->call->reply, 0);
        return cmd_files_diag_fail(rc, "vqx_data.zip");
    }
    return 0;
}

// Copies the open main database to a file the client names in the archive directory. That
// directory is made if missing, since resolving a name needs it to exist.
int vqxs_cmd_db_copy(const vqxs_dispatch_ctx_t *ctx) {
    const uint32_t command = ctx->call->command;
    vqx_db_copy_request::record r;
    int rc = vqxs_cmd_request<vqx_db_copy_request>(ctx, &r, SYS_E_INTERNAL);
    if (rc != 0) return cmd_files_bad_request(ctx, rc);
    // The copy goes into the archive directory, where command 20 hands it out.
    vqxs::config *cfg = nullptr;
    rc = cmd_files_config(ctx, &cfg);
    std::string dir;
    if (rc == 0) rc = cmd_files_dir(cfg, &vqxs_config_settings_t::dir_archive, &dir);
    if (rc != 0) return rc;
    std::string target;
    rc = cmd_files_resolve(command, dir, r.text, true, &target);
    if (rc != 0) return rc;
    vqxdb_t *db = vqxs_db_main();
    // No operations table means that no database is open at the moment; the client gets
    // VQXS_E_RETRY rather than a final failure.
    if (db->ops == nullptr) {
        return vqxs_error_set(SYS_LOG_ERROR, VQXS_E_RETRY, "command %u: the database is not open",
                              command);
    }
    return vqxs_db_copy(db, target.c_str(), ctx->server->db_path().c_str());
}

// The answer's form is vqx_archive_files_answer's.
int vqxs_cmd_db_files(const vqxs_dispatch_ctx_t *ctx) {
    vqxs::config *cfg = nullptr;
    int rc = cmd_files_config(ctx, &cfg);
    if (rc != 0) return rc;
    return vqxs_db_archive_files(cfg, ctx->call->reply);
}

// Runs the backup test on the archive directory and returns its fixed-size result. The assertion
// keeps the record's buffer as large as the block the test fills, and progress reaches the client
// through cmd_files_test_progress while the test runs.
int vqxs_cmd_data_dir_test(const vqxs_dispatch_ctx_t *ctx) {
    static_assert(VQXS_DB_BACKUP_TEST_SIZE == VQX_DIR_TEST_SIZE, "the answer of command 50");
    vqxs::config *cfg = nullptr;
    int rc = cmd_files_config(ctx, &cfg);
    if (rc != 0) return rc;
    vqx_dir_test_answer::record answer;
    // The cast only fits the context into the callback's void pointer; the callback turns it back
    // into a const one and changes nothing in it.
    rc = vqxs_db_archive_backup_test(cfg, answer.bytes, cmd_files_test_progress,
                                     const_cast<vqxs_dispatch_ctx_t *>(ctx));
    if (rc != 0) return rc;
    return vqxs_cmd_put(ctx, vqx_record_encode<vqx_dir_test_answer>(ctx->call->reply, &answer));
}

// Saves a shared screen: a backup, then the screen's file, then its entry in the configuration.
// The backup comes before the request is decoded, so a request that turns out to be bad has
// already made one. A failed backup ends the command with nothing changed.
int vqxs_cmd_screen_save(const vqxs_dispatch_ctx_t *ctx) {
    const uint32_t command = ctx->call->command;
    vqxs::config *cfg = nullptr;
    int rc = cmd_files_config(ctx, &cfg);
    if (rc == 0) rc = vqxs_config_backup(cfg);
    if (rc != 0) return rc;

    vqx_screen_save_request_t r;
    rc = vqxs_cmd_request<vqx_screen_save_request>(ctx, &r, SYS_E_INTERNAL);
    if (rc != 0) return vqxs_cmd_bad_request(ctx, SYS_LOG_ERROR, VQXS_E_INTERNAL, rc);
    std::vector<std::string> ids;
    for (list_node_t *n = r.site.ids.head; n != nullptr; n = n->next)
        ids.emplace_back(static_cast<const char *>(n->data));

    std::string dir, folder;
    rc = cmd_files_screens_dir(cfg, &dir);
    // This makes the shared-screens directory, while the screen's own folder is only named here
    // and made by the next step.
    if (rc == 0) rc = cmd_files_resolve(command, dir, r.site.name, true, &folder);
    if (rc != 0) return rc;
    rc = sys_mkdir_recursive(folder.c_str());
    if (rc != 0)
        return vqxs_error_set_sys(SYS_LOG_ERROR, VQXS_E_SYSTEM, rc, "cannot make %s",
                                  folder.c_str());
    // One time value is written both to the screen's file and to its configuration entry, so the
    // two carry the same version; reading the clock twice could give them different ones.
    const uint32_t version = sys_time_now();
    CMD_FILES_SET(cfg_set_string_at(&r.tree, "options", "version", std::to_string(version).c_str()),
                  "version");
    std::string file = folder + "/" + cmd_files_screen_file;
    // The file is saved before the entry is touched, so a failed save does not leave the
    // configuration announcing a version that is not on disk.
    rc = cfg_save(&r.tree, file.c_str());
    if (rc != 0)
        return vqxs_error_set_sys(SYS_LOG_ERROR, VQXS_E_SYSTEM, rc, "cannot save %s", file.c_str());

    // The hold is taken for the tree edit alone. vqxs_config_backup took and released its own
    // earlier, and the file work above needs none.
    vqxs::config_hold hold(cfg);
    rc = cmd_files_screen_entry(hold.tree(), r.site.name, version, std::move(ids));
    hold.release();
    return rc;
}

// Deletes a shared screen: its configuration entry first, then its folder. The name is resolved
// before the backup is made, so a refused name costs no backup.
int vqxs_cmd_screen_delete(const vqxs_dispatch_ctx_t *ctx) {
    const uint32_t command = ctx->call->command;
    vqx_screen_name_request::record r;
    int rc = vqxs_cmd_request<vqx_screen_name_request>(ctx, &r, SYS_E_INTERNAL);
    // A name cut to fit would name another screen's folder: a longer one is refused.
    if (rc != 0) return cmd_files_bad_request(ctx, rc);
    const char *name = r.text;
    vqxs::config *cfg = nullptr;
    rc = cmd_files_config(ctx, &cfg);
    std::string dir, folder;
    if (rc == 0) rc = cmd_files_screens_dir(cfg, &dir);
    // Making the parent directory lets the name resolve even if no screen was ever saved; the
    // screen's folder itself is not made.
    if (rc == 0) rc = cmd_files_resolve(command, dir, name, true, &folder);
    if (rc != 0) return rc;
    rc = vqxs_config_backup(cfg);
    if (rc != 0) return rc;
    {
        vqxs::config_hold hold(cfg);
        cfg_node_t *screen = cmd_files_find_screen(hold.tree(), name);
        // A missing entry is no error. If deleting the folder fails afterwards, the entry is
        // already gone, and sending the command again skips this step and tries the folder once
        // more.
        if (screen != nullptr) cfg_node_delete(hold.tree(), screen);
        hold.release();
    }
    // Deleted for good: a server keeps no recycle bin (the backup above holds a copy).
    rc = sys_delete_tree(folder.c_str());
    // A folder that does not exist is already in the wanted state, so the command succeeds.
    if (rc != 0 && rc != SYS_ERROR_FILE_NOT_FOUND) {
        return vqxs_error_set_sys(SYS_LOG_ERROR, VQXS_E_SYSTEM, rc, "cannot delete %s",
                                  folder.c_str());
    }
    return 0;
}

namespace {

// The screen-folder path of a decoded request's file name (commands 71 and 72): the decode's
// status, then the folder kind (the screen folder only), then the name's check; create makes
// the folder.
int cmd_files_screen_path(const vqxs_dispatch_ctx_t *ctx, int decoded, uint8_t kind,
                          const char *name, bool create, std::string *path) {
    const uint32_t command = ctx->call->command;
    // The decode status comes first because the kind and name have no meaning when decoding
    // failed. Unlike the read command, which takes both screen kinds, this accepts
    // VQXS_FILE_FOLDER_SCREEN alone.
    if (decoded != 0) return cmd_files_bad_request(ctx, decoded);
    if (kind != VQXS_FILE_FOLDER_SCREEN) return cmd_files_folder_refused(command, kind);
    vqxs::config *cfg = nullptr;
    int rc = cmd_files_config(ctx, &cfg);
    std::string dir;
    if (rc == 0) rc = cmd_files_screens_dir(cfg, &dir);
    if (rc != 0) return rc;
    return cmd_files_resolve_screen_file(command, dir, name, create, path);
}

// The request of codec C (71, 72) and the path of the file it names.
template <class C>
int cmd_files_screen_request(const vqxs_dispatch_ctx_t *ctx, typename C::record *r, bool create,
                             std::string *path) {
    // The template is kept to the decoding, the one step that depends on the codec; a record type
    // needs a folder and a name member to be used here.
    int decoded = vqxs_cmd_request<C>(ctx, r, SYS_E_INTERNAL);
    return cmd_files_screen_path(ctx, decoded, r->folder, r->name, create, path);
}

} // namespace

// Writes one chunk of a screen file, creating the file and its folder as needed. Chunks must
// arrive in order, as each is appended to what is there.
int vqxs_cmd_file_write(const vqxs_dispatch_ctx_t *ctx) {
    static_assert(VQXS_FILE_CHUNK_SIZE == VQX_FILE_CHUNK_SIZE, "the chunks of commands 20 and 71");
    const uint32_t command = ctx->call->command;
    auto watch = cmd_files_watch(ctx, VQXS_ACTION_FILE_IO);
    vqx_file_write_request_t r;
    std::string path;
    int rc = cmd_files_screen_request<vqx_file_write_request>(ctx, &r, true, &path);
    if (rc != 0) return rc;

    uint64_t size = 0;
    rc = sys_file_size(path.c_str(), &size);
    if (rc == SYS_ERROR_FILE_NOT_FOUND) {
        size = 0;
    } else if (rc != 0) {
        return vqxs_error_set_sys(SYS_LOG_ERROR, rc, rc, "command %u: cannot size %s", command,
                                  path.c_str());
    }
    // The file must be exactly as long as the full chunks before this one: chunk 3 needs 3 *
    // VQXS_FILE_CHUNK_SIZE bytes. A skipped chunk, a repeated one that had data, or one after a
    // shorter chunk therefore fails, and the client starts over with chunk 0. The cast makes the
    // product 64 bits wide, so large files do not wrap it.
    if (r.chunk > 0 && size != static_cast<uint64_t>(r.chunk) * VQXS_FILE_CHUNK_SIZE) {
        return vqxs_error_set(SYS_LOG_ERROR, SYS_E_INTERNAL,
                              "command %u: chunk %u does not follow a file of %llu bytes", command,
                              r.chunk, static_cast<unsigned long long>(size));
    }
    // O_NOFOLLOW refuses a link as the last path component, even one that stays in the folder and
    // so passed the resolving. O_APPEND writes at the end of the file, which the size check has
    // tied to the chunk's position.
    int flags = O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW;
    // Chunk 0 starts the file anew.
    if (r.chunk == 0) flags |= O_TRUNC;
    int fd = open(path.c_str(), flags, 0666);
    if (fd < 0) {
        rc = sys_errno_to_code(errno);
        return vqxs_error_set_sys(SYS_LOG_ERROR, rc, rc, "command %u: cannot open %s", command,
                                  path.c_str());
    }
    const uint8_t *p = static_cast<const uint8_t *>(r.data);
    uint32_t left = r.length;
    rc = 0;
    // write may take fewer bytes than asked, so the loop goes on from where it stopped, and a call
    // interrupted by a signal is repeated. A result of 0 is turned into EIO, since retrying it
    // could loop forever.
    while (left > 0) {
        ssize_t n = write(fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            rc = sys_errno_to_code(n < 0 ? errno : EIO);
            break;
        }
        p += n;
        left -= static_cast<uint32_t>(n);
    }
    // close can report a write error that came late, so its result counts, but it does not replace
    // an earlier one. A chunk that failed part way leaves the file at an odd length, which the
    // size check then refuses to continue.
    if (close(fd) != 0 && rc == 0) rc = sys_errno_to_code(errno);
    if (rc != 0) {
        return vqxs_error_set_sys(SYS_LOG_ERROR, rc, rc, "command %u: cannot write %s", command,
                                  path.c_str());
    }
    return 0;
}

// Deletes one file of the shared screens; no folder is made for it. A missing file is reported as
// an error here, unlike a missing folder when a whole screen is deleted.
int vqxs_cmd_file_delete(const vqxs_dispatch_ctx_t *ctx) {
    const uint32_t command = ctx->call->command;
    auto watch = cmd_files_watch(ctx, VQXS_ACTION_FILE_DELETE);
    vqx_file_delete_request_t r;
    std::string path;
    int rc = cmd_files_screen_request<vqx_file_delete_request>(ctx, &r, false, &path);
    if (rc != 0) return rc;
    rc = sys_file_delete(path.c_str());
    if (rc != 0) {
        return vqxs_error_set_sys(SYS_LOG_ERROR, rc, rc, "command %u: cannot delete %s", command,
                                  path.c_str());
    }
    return 0;
}
