#include "core/commands/cmd_files.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "common/sys/error.h"
#include "common/sys/file.h"
#include "common/sys/time.h"
#include "core/config.h"
#include "core/status.h"

namespace fs = std::filesystem;

namespace {

int cmd_files_fs_code(const std::error_code &ec) {
    return ec ? sys_errno_to_code(ec.value()) : 0;
}

// "YY.MM.DD_hh.mm" of the local time, "_" when it cannot be formed.
std::string cmd_files_backup_stamp() {
    uint32_t now = sys_time_now();
    struct tm tm {};
    if (sys_localtime(&tm, &now) != 0) return "_";
    char text[32];
    snprintf(text, sizeof text, "%02u.%02u.%02u_%02u.%02u", static_cast<unsigned>(tm.tm_year % 100),
             static_cast<unsigned>(tm.tm_mon + 1), static_cast<unsigned>(tm.tm_mday),
             static_cast<unsigned>(tm.tm_hour), static_cast<unsigned>(tm.tm_min));
    return text;
}

// Makes a new folder for the backup; the name is taken by making it, so that two backups in
// the same minute never share a folder.
int cmd_files_backup_folder(const std::string &backup_dir, std::string *folder) {
    int rc = sys_mkdir_recursive(backup_dir.c_str());
    if (rc != 0) return rc;
    const std::string base = backup_dir + "/backup_" + cmd_files_backup_stamp();
    for (int attempt = 1; attempt <= VQXS_CONFIG_BACKUP_ATTEMPTS; ++attempt) {
        std::string name = attempt == 1 ? base : base + "v" + std::to_string(attempt);
        if (mkdir(name.c_str(), 0777) == 0) {
            *folder = name;
            return 0;
        }
        if (errno != EEXIST) return sys_errno_to_code(errno);
    }
    return SYS_ERROR_ALREADY_EXISTS;
}

// Copies every "*.cfg" file of etc into folder; the first failure ends the walk.
int cmd_files_backup_cfg_files(const std::string &etc, const std::string &folder) {
    std::error_code ec;
    fs::directory_iterator it(etc, ec);
    if (ec) return cmd_files_fs_code(ec);
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        const fs::path &p = it->path();
        if (p.extension() != ".cfg" || !it->is_regular_file(ec)) continue;
        std::string target = folder + "/" + p.filename().string();
        int rc = sys_file_copy(p.c_str(), target.c_str());
        if (rc != 0) return rc;
    }
    return cmd_files_fs_code(ec);
}

} // namespace

int vqxs_config_backup(vqxs::config *cfg, std::string *folder) {
    vqxs::config_hold hold(cfg);
    vqxs_config_save_if_modified(cfg);
    const std::string backup_dir = cfg->settings.dir_backup ? cfg->settings.dir_backup : "";
    const std::string etc = cfg->settings.dir_etc ? cfg->settings.dir_etc : "";
    const std::string screens = cfg->settings.dir_user_screens ? cfg->settings.dir_user_screens : "";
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
        vqxs_error_set_sys(SYS_LOG_ERROR, VQXS_E_SYSTEM, rc, "configuration backup: cannot copy %s/*.cfg",
                           etc.c_str());
    } else if (!screens.empty() && sys_is_directory(screens.c_str())) {
        // A missing user-screen directory holds nothing to keep.
        rc = sys_copy_tree(screens.c_str(), made.c_str());
        if (rc != 0) {
            vqxs_error_set_sys(SYS_LOG_ERROR, VQXS_E_SYSTEM, rc, "configuration backup: cannot copy %s",
                               screens.c_str());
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

bool vqxs_file_name_valid(const char *name) {
    if (name == nullptr || name[0] == '\0' || name[0] == '.') return false;
    for (const char *p = name; *p != '\0'; ++p) {
        unsigned char c = static_cast<unsigned char>(*p);
        if (c < 0x20 || c == 0x7f || c == '/' || c == '\\') return false;
    }
    return strstr(name, "..") == nullptr;
}

int vqxs_file_join(const std::string &dir, const char *name, std::string *out) {
    if (!vqxs_file_name_valid(name)) return VQXS_E_INTERNAL;
    std::error_code ec;
    fs::path real_dir = fs::canonical(dir, ec);
    if (ec) return cmd_files_fs_code(ec);
    std::string joined = dir + "/" + name;
    // A link in the folder must not lead out of it.
    fs::path real = fs::weakly_canonical(joined, ec);
    if (ec) return cmd_files_fs_code(ec);
    if (real.parent_path() != real_dir) return VQXS_E_INTERNAL;
    *out = joined;
    return 0;
}
