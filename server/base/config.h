// The configuration store: the one owner of the engine's persistent settings.
//
// It holds the main configuration tree ("vqxs.cfg") and the nvs tree ("device.dat" in the
// host's cache directory, where device models keep values that must survive a restart),
// converts an old main configuration up to the current revision, derives the settings record
// (directories, archive settings) from the main tree, and records every change made by a new
// configuration as user events.
//
// Ownership: the server object owns the store (created by its open, destroyed by its close
// after vqxs_config_write_files). The store owns both trees, the settings record and the
// texts it points to; those stay valid until the settings are read again (new configuration).
//
// Locks: one recursive, first-come first-served mutex guards both trees, the settings record
// and the change counter. Every access happens between a lock and an unlock; the mutex is
// taken inside the server lock, never before it. Lock failures and write failures are thrown
// as std::system_error carrying the system code.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/status.h"
#include "base/vqxs.h"
#include "common/cfg.h"
#include "common/sys/sync.h"

// The revision the store converts every configuration to.
#define VQXS_CONFIG_REVISION 8

// Archive period letter codes of vqxs_config_settings_t::archive_period.
#define VQXS_ARCHIVE_DAILY 'd'
#define VQXS_ARCHIVE_WEEKLY 'w'
#define VQXS_ARCHIVE_MONTHLY 'm'

// Subject of the user events that record configuration changes.
#define VQXS_CONFIG_EVENT_SUBJECT "Konfiguracja"
// Longest user name and event text of such an event, in characters.
#define VQXS_CONFIG_EVENT_USER_MAX 32
#define VQXS_CONFIG_EVENT_TEXT_MAX 256

namespace vqxs {
class config;
class watchdog;
} // namespace vqxs

// The settings derived from the main tree. The texts belong to the store.
struct vqxs_config_settings_t {
    int auto_log_read;    // "site"/"auto_log_read", 1
    int auto_log_archive; // "site"/"auto_log_archive", 1
    int auto_sync_clock;  // "site"/"auto_sync_clock", 1: system clock, 2: GPS device
    int archive_period;   // VQXS_ARCHIVE_*
    int archive_delay;    // minutes, 0..20160
    int purge_time;       // days, at most 1000, at least 2/8/32 by period
    bool archive_backup_enable;
    int language; // "site"/"language", 1
    double mkt_activation_energy;
    double mkt_gas_constant;
    const char *dir_archive;
    const char *dir_lib;
    const char *dir_log;
    const char *dir_data; // the engine's working data: main database, cache data files
    const char *dir_keys;
    const char *dir_sounds;
    const char *dir_backup;
    const char *dir_user_screens;
    const char *dir_etc;
    const char *dir_archive_backup;
    const char *dir_spool;
    const char *dir_www;
    const char *dir_images;
    const char *dir_camera;
    const char *dir_locale;
};

// Conversions of other modules run by the revision steps; each takes the main tree (under the
// configuration mutex) and answers 0 or a status it has reported. A NULL entry is a module
// that is not part of this build: the steps still run and end at the current revision, and
// that module's part of each step is left out with a warning.
typedef int (*vqxs_config_convert_fn)(cfg_node_t *tree);
struct vqxs_config_converters_t {
    // Step 0: numbers the "device" sections without an id (the store's own, by default).
    vqxs_config_convert_fn device_ids;
    // Alarm actions of "alarm/action", steps 0, 2, 3, 4 and 5 (revision is the step's).
    int (*alarms)(cfg_node_t *tree, int revision);
    vqxs_config_convert_fn zt605_to_modbus_universal;  // step 1
    vqxs_config_convert_fn cumulative_var_names;       // step 2
    vqxs_config_convert_fn var_names_strip_site;       // step 2
    vqxs_config_convert_fn modbus_slave_var_names;     // step 2
    vqxs_config_convert_fn heliograph_var_name;        // step 2
    vqxs_config_convert_fn modbus_universal_registers; // step 6
};

// Where a batch of configuration-change records goes: one buffered user event per call of
// write (time in seconds since 1970, user, subject, text), then one flush. The server object
// hands in the database's user-event writer; with no sink the records only reach the log.
struct vqxs_config_event_sink_t {
    int (*write)(void *ctx, uint32_t time, const char *user, const char *subject, const char *text);
    int (*flush)(void *ctx);
    void *ctx;
};

// What the store is created from.
struct vqxs_config_create_t {
    // VQXS_PATH_COUNT texts in the order of VQXS_PATH_*: the configuration file (NULL or empty:
    // "vqxs.cfg" in the etc directory), then the 14 directory defaults (NULL: empty).
    const char *const *paths;
    const vqxs_host_sink_t *sink; // receives host event 201; may be NULL
    vqxs::watchdog *watchdog;     // holds an action entry around the conversion; may be NULL
    // NULL: the engine's own table (vqxs_config_converters_default).
    const vqxs_config_converters_t *converters;
};

namespace vqxs {

class config {
  public:
    // Initialises the mutex and both trees, copies the directory defaults, reads both files,
    // converts the revision and reads the settings, in this order. Failures are thrown as
    // vqxs::error (reported) or std::system_error.
    explicit config(const vqxs_config_create_t &args);
    // Frees the trees without writing them (the close writes first).
    ~config();
    config(const config &) = delete;
    config &operator=(const config &) = delete;

    // The members are public for the module's functions below; other modules use those.
    sys_mutex_t mutex;
    std::string path; // the configuration file
    cfg_node_t tree;
    std::string nvs_path;
    cfg_node_t nvs;
    uint32_t changes = 0;
    vqxs_config_settings_t settings{};
    std::string dirs[VQXS_PATH_COUNT];     // resolved texts the settings record points to
    std::string defaults[VQXS_PATH_COUNT]; // host's directories (index 0 unused)
    // Warnings of the revision conversion, kept for vqxs_config_log_notes: the store is made
    // before the engine's logs are open.
    std::vector<std::string> notes;
};

} // namespace vqxs

// The engine's conversion table: the store's own device numbering and the conversions of the
// modules present in this build.
const vqxs_config_converters_t *vqxs_config_converters_default(void);

// The main tree with the mutex held; unlock writes "vqxs.cfg" when the tree was modified
// (save-if-modified), then releases the mutex (also when the write throws).
cfg_node_t *vqxs_config_lock(vqxs::config *cfg);
void vqxs_config_unlock(vqxs::config *cfg);
// The nvs tree with the mutex held; unlock writes both files when modified, then releases.
cfg_node_t *vqxs_config_lock_nvs(vqxs::config *cfg);
void vqxs_config_unlock_nvs(vqxs::config *cfg);
// The settings record with the mutex held; unlock releases without writing.
const vqxs_config_settings_t *vqxs_config_lock_paths(vqxs::config *cfg);
void vqxs_config_unlock_paths(vqxs::config *cfg);

namespace vqxs {
// The main tree's mutex for a scope: a failing lock is thrown; release() unlocks, saving a
// modified tree (its failure is thrown); a scope left by an exception unlocks and drops a
// second failure.
class config_hold {
  public:
    explicit config_hold(vqxs::config *cfg) : cfg_(cfg), tree_(vqxs_config_lock(cfg)) {
        if (tree_ == nullptr)
            throw vqxs::error(SYS_LOG_ERROR, VQXS_E_SYSTEM, 0, "cannot lock the configuration");
    }
    ~config_hold() {
        if (tree_ == nullptr) return;
        try {
            vqxs_config_unlock(cfg_);
        } catch (...) {
            vqxs_exception_to_status();
        }
    }
    config_hold(const config_hold &) = delete;
    config_hold &operator=(const config_hold &) = delete;
    cfg_node_t *tree() const { return tree_; }
    void release() {
        tree_ = nullptr;
        vqxs_config_unlock(cfg_);
    }

  private:
    vqxs::config *cfg_;
    cfg_node_t *tree_;
};
} // namespace vqxs

// Caller holds the mutex: when the main tree is modified, counts a change and writes it.
void vqxs_config_save_if_modified(vqxs::config *cfg);
// Takes the mutex and writes each modified tree (with a notice line each). Both writes are
// tried; the first failure is thrown afterwards.
void vqxs_config_write_files(vqxs::config *cfg);
// Replaces the main tree by a copy of new_tree (command 12's restart): writes the file, reads
// the settings again and records the changes as user events of user (may be NULL) through
// sink (may be NULL). The nvs tree is not touched. On a failed copy or write the previous tree
// is kept and the failure thrown.
void vqxs_config_set_new(vqxs::config *cfg, const cfg_node_t *new_tree,
                         const vqxs_config_event_sink_t *sink, const char *user);
// Creates, when missing, the data, archive, spool, camera and user-screen directories of the
// settings, under the mutex; then writes the configuration if it was modified. A directory
// that cannot be made is thrown as std::system_error.
void vqxs_config_create_dirs(vqxs::config *cfg);

// Writes the warnings the revision conversion kept (config::notes) to the log and forgets
// them; the engine calls it once its logs are open. Takes the mutex.
void vqxs_config_log_notes(vqxs::config *cfg);

// The change counter (command 9 sends it to clients); takes the mutex.
uint32_t vqxs_config_change_counter(vqxs::config *cfg);
// The configuration file's path; fixed for the life of the store.
const char *vqxs_config_path(const vqxs::config *cfg);

// Building blocks, exposed for the tests and the backups of configuration files.

// Runs the revision steps from the tree's "version"/"revision" up to VQXS_CONFIG_REVISION,
// each followed by writing its new number. A conversion whose module is absent (NULL in the
// table) is left out with a warning: appended to notes, or written to the log when notes is
// NULL. A failing conversion ends the run (thrown as vqxs::error with its status).
void vqxs_config_convert(cfg_node_t *tree, const vqxs_config_converters_t *converters,
                         std::vector<std::string> *notes = nullptr);
// The store's device numbering of step 0: every section under "device" without a nonzero
// "id" gets the next number after the highest id in use, in section order.
int vqxs_config_convert_device_ids(cfg_node_t *tree);
// Resolves every field of settings from tree (write-backs of "archive"/"dir" and
// "archive"/"purge_time" mark it modified); dirs receives the texts the record points to.
void vqxs_config_read_settings(cfg_node_t *tree, const std::string defaults[VQXS_PATH_COUNT],
                               std::string dirs[VQXS_PATH_COUNT], vqxs_config_settings_t *settings);
// Records the differences between two trees (old walked first, then new) through sink.
// Values of secret keys (passwords, PINs, keys) are written as "***", channel paths with
// their password masked.
void vqxs_config_log_changes(const cfg_node_t *old_tree, const cfg_node_t *new_tree,
                             const char *user, const vqxs_config_event_sink_t *sink);
// True for a key whose value must never be logged.
bool vqxs_config_key_is_secret(const char *key);
