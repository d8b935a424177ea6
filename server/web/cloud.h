// The cloud link: in cloud mode the export database (web/odbc_export.h) is the database of a
// measurement cloud service, and once a second the link refreshes the JSON documents of table
// "JSON_DATA" that describe the site (devices, device status, variables, current data,
// variable aliases, variable alarm definitions, active alarms, server). Each document has its own
// trigger; the marks and texts of the last stored documents live in the thread object, and a reset
// clears them so that every document is sent again after a start.
//
// Ownership: the server core owns the thread object; it borrows the export object, the
// configuration object (through the export) and the site's parts it reads. A failed store sets
// the export's error flag, which makes the export's worker reconnect.
//
// Locks: the builders run on the link's thread and take, one at a time and never nested, the
// configuration lock (devices), the variables table's lock, the alarm manager's lock and the
// active-alarm list's lock;
// the store takes the export database's lock without waiting.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "common/sync_thread.h"

namespace vqxs {
class config;
class alarm_manager;
} // namespace vqxs

struct vqxs_odbc_t;
struct vqxs_site_order_t;
struct vqxdb_external_order_t;
struct vqxs_vars_t;
struct vqxs_alarm_active_list_t;
struct vqxs_device_t;

// Document types of "JSON_DATA".
#define VQXS_CLOUD_DOC_DEVICES 2
#define VQXS_CLOUD_DOC_ALIASES 3
#define VQXS_CLOUD_DOC_VARIABLES 4
#define VQXS_CLOUD_DOC_DATA 5
#define VQXS_CLOUD_DOC_ACTIVE_ALARMS 6
#define VQXS_CLOUD_DOC_DEVICE_STATUS 7
#define VQXS_CLOUD_DOC_SERVER 8
#define VQXS_CLOUD_DOC_VAR_ALARMS 9
// Seconds between two looks at the device status and at the server's texts, and the shortest
// period of the current-data document.
#define VQXS_CLOUD_CHECK_SEC 10

// One device's status as last sent.
struct vqxs_cloud_device_status_t {
    uint32_t id;
    uint8_t firmware;
    uint8_t connected;
    int32_t serial; // -1: the device type has none
};

// Where the builders read the site and where the orders run (tests replace them); each NULL
// entry is the open engine's part.
struct vqxs_cloud_sources_t {
    vqxs_vars_t *vars;
    vqxs_alarm_active_list_t *active;
    const std::vector<vqxs_device_t *> *devices;
    // The site's order executor (vqxs_site_external_order).
    int (*execute)(void *ctx, const vqxs_site_order_t *order);
    void *execute_ctx;
    // The store of a document into "JSON_DATA" (text NULL: the removal of every document but
    // the devices'); 0 or a code. NULL: the export database.
    int (*store)(void *ctx, int32_t type, const char *text);
    void *store_ctx;
};

// An order is run only within this many seconds of the time the cloud service gave it; the ids
// of executed orders are remembered as long, so that an order whose "done" update and delete
// both failed is not run a second time when its row is read again.
#define VQXS_CLOUD_ORDER_AGE_SEC 1200
// Executed ids remembered at most (the oldest go first).
#define VQXS_CLOUD_EXECUTED_MAX 4096

namespace vqxs::cloud {

class thread : public vqx::sync_thread {
  public:
    explicit thread(vqxs_odbc_t *odbc);
    ~thread() override;

    int64_t period = 1000;
    vqxs_odbc_t *odbc;
    vqxs::alarm_manager *alarm_manager = nullptr;
    uint8_t started = 0;
    uint8_t devices_pending = 0;
    uint32_t active_alarm_mark = 0;
    uint32_t alias_mark = 0;
    uint32_t data_time = 0;
    uint32_t variables_mark = 0;
    uint32_t alarm_def_mark = 0;
    uint32_t alarm_def_vars_mark = 0;
    std::vector<vqxs_cloud_device_status_t> status;
    std::string server_version;
    std::string server_name;
    std::string server_system;
    uint32_t server_step = 0;
    uint64_t server_tick = 0;
    uint64_t status_tick = 0;
    bool server_checked = false;
    bool server_sent = false; // the server document was stored since the last reset
    bool status_checked = false;
    vqxs_cloud_sources_t sources{};
    // Executed order ids and the monotonic second of their execution.
    std::map<uint32_t, uint64_t> executed;

  protected:
    bool init() override;
    uint64_t step(int64_t elapsed_ms) override;
};

} // namespace vqxs::cloud

// Clears the marks and texts and sets the devices document pending.
void vqxs_cloud_reset(vqxs::cloud::thread *c);
// The document builders: 0, or the code of a lock or of the removal of old documents; a failed
// store sets the export's error flag and answers 0. Nothing is done while the export is not
// open.
int vqxs_cloud_json_devices(vqxs::cloud::thread *c);
int vqxs_cloud_json_device_status(vqxs::cloud::thread *c);
int vqxs_cloud_json_variables(vqxs::cloud::thread *c);
int vqxs_cloud_json_data(vqxs::cloud::thread *c);
int vqxs_cloud_json_var_aliases(vqxs::cloud::thread *c);
int vqxs_cloud_json_var_alarms(vqxs::cloud::thread *c);
int vqxs_cloud_json_active_alarms(vqxs::cloud::thread *c);
int vqxs_cloud_json_server(vqxs::cloud::thread *c);
// Deletes every document but the devices'.
int vqxs_cloud_remove_json(vqxs::cloud::thread *c);
// Copies the device's status into the entry; *changed is set when a field differed.
void vqxs_cloud_device_status_update(const vqxs_device_t *device, vqxs_cloud_device_status_t *e,
                                     bool *changed);
// Compares the server's texts and the export's interval with those last sent and keeps them;
// *changed is set when one differed.
void vqxs_cloud_server_info_update(vqxs::cloud::thread *c, bool *changed);
// A device type as the documents write it: "ZT" and a digit become "ZT-" and the digit.
std::string vqxs_cloud_type_text(const char *type);
// One step: the orders of "EXTERNAL_ORDER", the documents in their order while each answers 0,
// then the rows read are deleted. The first document error, else 0.
int vqxs_cloud_step(vqxs::cloud::thread *c);

// The engine's one link (made by the server core's "cloud link" member, NULL before).
vqxs::cloud::thread *vqxs_cloud_engine(void);
void vqxs_cloud_create(vqxs_odbc_t *odbc);
void vqxs_cloud_free(void);
// Reads "cloud_mode" of section "odbc" (an integer; a word is 0 with a warning) and, when it is
// set, resets the marks and starts the thread. Throws when the configuration lock fails.
void vqxs_cloud_start(vqxs::cloud::thread *c, vqxs::config *config,
                      vqxs::alarm_manager *alarm_manager);
// Stops the thread when it was started.
void vqxs_cloud_destroy(vqxs::cloud::thread *c);
// Runs the rows read from "EXTERNAL_ORDER": an order that is not done, is younger than
// 1,200 s by the server time now and whose id was not executed in the last 1,200 s goes to
// the executor (a refusal or failure is logged); every row comes back with done set.
void vqxs_cloud_run_orders(vqxs::cloud::thread *c, std::vector<vqxdb_external_order_t> *rows,
                           uint32_t now);
// Reads the orders, runs them and writes each row back done; the rows read go to *processed.
int vqxs_cloud_read_orders(vqxs::cloud::thread *c, std::vector<vqxdb_external_order_t> *processed);
// Deletes the processed rows by their ids.
int vqxs_cloud_remove_orders(vqxs::cloud::thread *c,
                             const std::vector<vqxdb_external_order_t> &processed);
