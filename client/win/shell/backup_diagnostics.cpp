#include "shell/backup_diagnostics.h"

#include <fcntl.h>
#include <stdlib.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDesktopServices>
#include <QUrl>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "common/cfg.h"
#include "common/cfg_secrets.h"
#include "common/log.h"
#include "common/sys/file.h"
#include "common/zip.h"
#include "controls/client_config.h"
#include "controls/client_settings.h"
#include "controls/controls_string_ids.h"
#include "shell/app.h"
#include "shell/shell_string_ids.h"
#include "site/progress_dialog.h"
#include "site/site.h"
#include "site/site_list.h"
#include "ui/message_box.h"
#include "ui/strings.h"

namespace {

diag_mail_opener_t &diag_mail_opener() {
    static diag_mail_opener_t opener;
    return opener;
}

// The package's private folder: made with mode 0700 in the temporary directory, removed with
// everything in it when the package is done.
class diag_scratch {
  public:
    explicit diag_scratch(const QString &parent) {
        std::error_code ec;
        std::filesystem::path base = parent.isEmpty() ? std::filesystem::temp_directory_path(ec)
                                                      : std::filesystem::path(parent.toStdString());
        if (ec) base = "/tmp";
        std::string pattern = (base / "vqx-diag-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
    }
    ~diag_scratch() {
        if (!path_.empty()) sys_delete_tree(path_.c_str());
    }
    diag_scratch(const diag_scratch &) = delete;
    diag_scratch &operator=(const diag_scratch &) = delete;
    bool ok() const { return !path_.empty(); }
    std::string file(const std::string &name) const { return path_ + "/" + name; }

  private:
    std::string path_;
};

class diag_zip {
  public:
    diag_zip() { zip_library_init(&lib_); }
    ~diag_zip() {
        if (handle_ != nullptr) zip_close(&lib_, handle_);
        zip_library_unload(&lib_);
    }
    diag_zip(const diag_zip &) = delete;
    diag_zip &operator=(const diag_zip &) = delete;
    int open(const QString &path) {
        int rc = zip_library_load(&lib_);
        if (rc == 0) rc = zip_open(&lib_, path.toUtf8().constData(), &handle_);
        return rc;
    }
    bool add(const std::string &path, const std::string &name) {
        return zip_add_file(&lib_, handle_, path.c_str(), name.c_str()) == 0;
    }
    zip_library_t *library() { return &lib_; }
    int close() {
        zip_handle_t h = handle_;
        handle_ = nullptr;
        return zip_close(&lib_, h);
    }

  private:
    zip_library_t lib_;
    zip_handle_t handle_ = nullptr;
};

void diag_box(QWidget *parent, unsigned string_id, unsigned icon = vqxw::MB_ICONERROR) {
    vqxw::message_box(parent, vqxw::load_string(string_id), QString(), icon);
}

bool diag_ask(QWidget *parent, unsigned string_id, const QString &site) {
    return vqxw::message_box(parent, vqxw::format_text(vqxw::load_string(string_id), site),
                             QString(), vqxw::MB_YESNO | vqxw::MB_ICONQUESTION) == vqxw::IDYES;
}

// A server's archive goes into the private folder as it arrives: the file is made there new,
// readable by this user alone.
int diag_open_file(const std::string &path) {
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
}

// A server's diagnostic archive is copied entry by entry with every configuration entry masked
// (the server hands an administrator its configuration as stored, and the package leaves the
// installation by e-mail). An entry is at most this large unpacked: the server cuts its logs to
// their last 20,000,000 bytes, so a larger entry is not one of its own.
constexpr size_t kDiagEntryMax = size_t(64) << 20;

struct diag_repack_t {
    diag_zip *out;
    const diag_scratch *tmp;
    unsigned index;
};

bool diag_is_config_name(const char *name) {
    const size_t n = strlen(name);
    return n >= 4 && strcasecmp(name + n - 4, ".cfg") == 0;
}

int diag_repack_entry(void *ctx, const char *name, const void *data, size_t size) {
    auto *r = static_cast<diag_repack_t *>(ctx);
    std::string masked;
    if (diag_is_config_name(name)) {
        if (diag_mask_config(std::string(static_cast<const char *>(data), size), &masked) != 0)
            return ZIP_E_ENTRY;
        data = masked.data();
        size = masked.size();
    }
    const std::string copy = r->tmp->file("entry." + std::to_string(r->index++));
    if (sys_file_write_atomic(copy.c_str(), data, size, 0600) != 0) return ZIP_E_ENTRY;
    const bool added = r->out->add(copy, name);
    std::remove(copy.c_str());
    return added ? 0 : ZIP_E_ENTRY;
}

// The server's archive at path as its masked copy at masked; false when the archive cannot be
// read (damaged, a refused entry name), a configuration entry cannot be parsed, or the copy
// cannot be written: the archive is then left out of the package.
bool diag_mask_package(const diag_scratch &tmp, const std::string &path, const std::string &masked) {
    diag_zip out;
    if (out.open(QString::fromStdString(masked)) != 0) return false;
    diag_repack_t r{&out, &tmp, 0};
    const int rc = zip_read_entries(out.library(), path.c_str(), kDiagEntryMax, diag_repack_entry, &r);
    const int closed = out.close();
    if (rc != 0 || closed != 0) {
        sys_log_print(nullptr, SYS_LOG_ERROR, "diag",
                      "server archive %s left out of the package (0x%x)", path.c_str(),
                      unsigned(rc != 0 ? rc : closed));
        return false;
    }
    return true;
}

// A configuration file into the package as its masked copy; false when it cannot be read,
// masked or added.
bool diag_add_config(diag_zip &zip, const diag_scratch &tmp, const QString &path,
                     const char *name) {
    std::string text;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path.toStdString(), ec)) return false;
    FILE *f = fopen(path.toUtf8().constData(), "rb");
    if (f == nullptr) return false;
    char buf[8192];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0)
        text.append(buf, n);
    const bool read_ok = ferror(f) == 0;
    fclose(f);
    std::string masked;
    if (!read_ok || diag_mask_config(text, &masked) != 0) return false;
    const std::string copy = tmp.file(name);
    if (sys_file_write_atomic(copy.c_str(), masked.data(), masked.size(), 0600) != 0) return false;
    return zip.add(copy, name);
}

// A log into the package, cut to its last bytes when longer.
bool diag_add_log(diag_zip &zip, const diag_scratch &tmp, const std::string &path,
                  const std::string &name, uint64_t tail) {
    uint64_t size = 0;
    if (sys_file_size(path.c_str(), &size) != 0) return false;
    if (size <= tail) return zip.add(path, name);
    const std::string cut = tmp.file("vqx_temp.dat");
    sys_file_delete(cut.c_str());
    if (sys_file_copy_tail(path.c_str(), cut.c_str(), tail) != 0) return false;
    return zip.add(cut, name);
}

// The server's logs of the engine inside the client, by its configuration.
bool diag_add_server_logs(diag_zip &zip, const diag_scratch &tmp, const diag_env_t &env) {
    cfg_node_t config;
    cfg_init(&config);
    const std::string cfg_path = env.etc_dir.toStdString() + "/vqxs.cfg";
    if (cfg_load(&config, cfg_path.c_str()) != 0) {
        cfg_destroy(&config);
        return true;
    }
    const std::string log_name = diag_server_log_name(cfg_get_value_at(&config, "log", "out"));
    cfg_destroy(&config);
    const std::string log_dir = env.log_dir.toStdString();
    if (!log_name.empty() &&
        !diag_add_log(zip, tmp, log_dir + "/" + log_name, log_name, env.log_tail))
        return false;
    return diag_add_log(zip, tmp, log_dir + "/vqxs_debug.log", "vqxs_debug.log", env.log_tail);
}

} // namespace

std::string diag_server_log_name(const char *out) {
    if (out == nullptr || *out == '\0' || strcmp(out, "@off") == 0 ||
        strcmp(out, "@stderr") == 0 || strcmp(out, "@syslog") == 0)
        return "vqxs.log";
    if (strcmp(out, "@debug") == 0) return std::string();
    // Only the name: the file lies in the log folder whatever path the value gives.
    const std::string name = std::filesystem::path(out).filename().string();
    return name.empty() || name == "." || name == ".." ? "vqxs.log" : name;
}

int diag_mask_config(const std::string &text, std::string *out) {
    out->clear();
    cfg_node_t tree;
    cfg_init(&tree);
    int rc = cfg_parse_text(&tree, text.c_str());
    if (rc == 0) rc = vqxs_config_mask_secrets(&tree);
    // The administrator's digest of the client configuration is kept under a key the common
    // table does not know as a secret.
    if (rc == 0 &&
        cfg_get_value_at(&tree, client_cfg::kAdminDigest.section, client_cfg::kAdminDigest.key))
        rc = cfg_set_string_at(&tree, client_cfg::kAdminDigest.section,
                               client_cfg::kAdminDigest.key, VQXS_CONFIG_SECRET_PLACEHOLDER);
    char *masked = nullptr;
    if (rc == 0) rc = cfg_to_text(&tree, &masked);
    cfg_destroy(&tree);
    if (rc != 0) return rc;
    out->assign(masked);
    free(masked);
    return 0;
}

QString diag_dialog_filter(const QString &text) {
    const QStringList parts = text.split(QLatin1Char('|'), Qt::SkipEmptyParts);
    QStringList filters;
    for (int i = 0; i + 1 < parts.size(); i += 2)
        filters << parts[i];
    return filters.join(QStringLiteral(";;"));
}

void DiagSetMailOpener(diag_mail_opener_t opener) { diag_mail_opener() = std::move(opener); }

bool app_diagnostic_package(const diag_env_t &env) {
    diag_zip zip;
    if (zip.open(env.zip_path) != 0) {
        diag_box(env.parent, vqxw::IDS_DIAG_ZIP_OPEN_FAILED);
        return false;
    }
    diag_scratch tmp(env.scratch_parent);
    if (!tmp.ok()) {
        diag_box(env.parent, vqxw::IDS_DIAG_TEMP_FAILED);
        return false;
    }
    bool local_packed = false;
    for (CSite *site : env.sites) {
        if (!site->IsConnected()) {
            if (!diag_ask(env.parent, vqxw::IDS_DIAG_SERVER_DISCONNECTED, site->GetDisplayName()))
                return false;
            continue;
        }
        const std::string name = "vqx_" + std::to_string(site->GetId()) + ".zip";
        const std::string path = tmp.file(name);
        const int fd = diag_open_file(path);
        if (fd < 0) {
            diag_box(env.parent, vqxw::IDS_DEVICE_FILE_OPEN_WRITE);
            return false;
        }
        CSiteProgress progress(site, env.parent);
        const int rc = progress.Files().GetDiagnosticFiles(fd);
        struct stat st {};
        const bool sized = fstat(fd, &st) == 0;
        const bool closed = ::close(fd) == 0;
        if (rc != 0) {
            // What arrived of a broken answer is no archive.
            std::remove(path.c_str());
            if (!diag_ask(env.parent, vqxw::IDS_DIAG_SERVER_FAILED, site->GetDisplayName()))
                return false;
            continue;
        }
        if (!closed || !sized) {
            std::remove(path.c_str());
            diag_box(env.parent, vqxw::IDS_DEVICE_FILE_CLOSE);
            return false;
        }
        if (st.st_size > 0) {
            const std::string masked = tmp.file("masked_" + name);
            if (!diag_mask_package(tmp, path, masked)) {
                if (!diag_ask(env.parent, vqxw::IDS_DIAG_SERVER_FAILED, site->GetDisplayName()))
                    return false;
                continue;
            }
            if (!zip.add(masked, name)) {
                diag_box(env.parent, vqxw::IDS_DIAG_ZIP_WRITE_FAILED);
                return false;
            }
        } else {
            std::remove(path.c_str());
        }
        // The engine inside the client packed the local configuration and logs already.
        if (site->IsInProcess()) local_packed = true;
    }
    const bool added =
        (local_packed || diag_add_config(zip, tmp, env.etc_dir + QStringLiteral("/vqxs.cfg"),
                                         "vqxs.cfg")) &&
        diag_add_config(zip, tmp, env.client_config, "vqxc.cfg") &&
        (local_packed || !env.engine_in_client || diag_add_server_logs(zip, tmp, env));
    if (!added) {
        diag_box(env.parent, vqxw::IDS_DIAG_ZIP_WRITE_FAILED);
        return false;
    }
    if (zip.close() != 0) {
        diag_box(env.parent, vqxw::IDS_DIAG_ZIP_WRITE_FAILED);
        return false;
    }
    if (!env.support_address.isEmpty()) {
        const QString mailto =
            QStringLiteral("mailto:") + env.support_address + QStringLiteral("?subject=VQX");
        if (diag_mail_opener())
            diag_mail_opener()(mailto);
        else
            QDesktopServices::openUrl(QUrl(mailto));
    }
    vqxw::message_box(env.parent,
                      vqxw::format_text(vqxw::load_string(vqxw::IDS_DIAG_DONE),
                                        env.support_address, env.zip_path),
                      QString(), vqxw::MB_ICONINFORMATION);
    return true;
}

void CApp::OnSendDiagnostics() {
    const QString path = SiteChooseSaveFile(
        main_frame_, diag_dialog_filter(vqxw::load_string(vqxw::IDS_DIAG_ZIP_FILTER)),
        QStringLiteral("zip"), QStringLiteral("vqx_data.zip"));
    if (path.isEmpty()) return;
    diag_env_t env;
    env.zip_path = path;
    env.etc_dir = Path(APP_PATH_ETC);
    env.client_config = ClientConfigPath();
    env.log_dir = Path(APP_PATH_LOG);
    if (CSiteList *sites = GetSiteList()) {
        env.sites = sites->Sites();
        env.engine_in_client = sites->HasInProcessSite();
    }
    if (CClientConfig *config = GetClientConfig())
        env.support_address = QString::fromUtf8(config->Get(client_cfg::kSupportAddress));
    env.parent = main_frame_;
    app_diagnostic_package(env);
}
