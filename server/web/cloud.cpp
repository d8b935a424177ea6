// The cloud link's life (the engine's one link, start and destroy) and its external orders.
#include "web/cloud.h"

#include <cstring>
#include <memory>
#include <vector>

#include "base/config.h"
#include "base/status.h"
#include "common/cfg.h"
#include "common/list.h"
#include "common/log.h"
#include "common/sys/time.h"
#include "core/services.h"
#include "core/site.h"
#include "db/odbc/odbc.h"
#include "db/tablelist.h"
#include "db/vqxdb.h"
#include "web/odbc_export.h"

namespace {

// Holds the engine's single cloud link and carries external orders from the export database to the
// site. A row is read, run at most once within the order age, written back as done and handed to
// the caller, which later passes it to the removal. The map of executed ids in the link bridges
// the case where the row itself could not be updated. Creation comes before start, and start
// decides from the configuration whether the thread runs at all.
std::unique_ptr<vqxs::cloud::thread> &cloud_engine_slot() {
    static std::unique_ptr<vqxs::cloud::thread> link;
    return link;
}

int cloud_execute(vqxs::cloud::thread *c, const vqxs_site_order_t *order) {
    if (c->sources.execute != nullptr) return c->sources.execute(c->sources.execute_ctx, order);
    // Taken before the site is fetched and kept until the order has returned.
    vqxs::site_hold hold;
    vqxs::site *site = vqxs_get_site();
    if (site == nullptr) return VQXS_E_NOT_SUPPORTED;
    return vqxs_site_external_order(site, order);
}

// Forgets executed ids older than the order age, and the oldest beyond the bound.
void cloud_forget_executed(vqxs::cloud::thread *c, uint64_t tick) {
    // The erase call returns the next iterator, so the loop header has no increment of its own.
    for (auto it = c->executed.begin(); it != c->executed.end();)
        it = tick - it->second >= VQXS_CLOUD_ORDER_AGE_SEC ? c->executed.erase(it) : std::next(it);
    // Leaves at most 4095 ids before the batch adds its own. The map is sorted by id, not by time,
    // so the oldest has to be searched for.
    while (c->executed.size() >= VQXS_CLOUD_EXECUTED_MAX) {
        auto oldest = c->executed.begin();
        for (auto it = c->executed.begin(); it != c->executed.end(); ++it)
            if (it->second < oldest->second) oldest = it;
        c->executed.erase(oldest);
    }
}

} // namespace

vqxs::cloud::thread *vqxs_cloud_engine(void) {
    return cloud_engine_slot().get();
}

void vqxs_cloud_create(vqxs_odbc_t *odbc) {
    cloud_engine_slot() = std::make_unique<vqxs::cloud::thread>(odbc);
}

void vqxs_cloud_free(void) {
    cloud_engine_slot().reset();
}

void vqxs_cloud_start(vqxs::cloud::thread *c, vqxs::config *config,
                      vqxs::alarm_manager *alarm_manager) {
    if (c == nullptr) return;
    c->alarm_manager = alarm_manager;
    vqxs::config_hold hold(config);
    c->started = vqxs_odbc_config_int(hold.tree(), "cloud_mode") != 0 ? 1 : 0;
    if (c->started) {
        // The marks are reset before the thread exists, so it cannot read them half cleared.
        vqxs_cloud_reset(c);
        c->start(c);
    }
}

void vqxs_cloud_destroy(vqxs::cloud::thread *c) {
    vqxs_log(SYS_LOG_NOTICE, "vqxs: cloud destroy");
    // A link that was not in cloud mode has no running thread to stop.
    if (c == nullptr || !c->started) return;
    c->stop();
    c->status.clear();
}

void vqxs_cloud_run_orders(vqxs::cloud::thread *c, std::vector<vqxdb_external_order_t> *rows,
                           uint32_t now) {
    const uint64_t tick = sys_tick_sec();
    // Expired ids go first, so the lookup below sees only those still within the order age.
    cloud_forget_executed(c, tick);
    for (vqxdb_external_order_t &o : *rows) {
        // Texts of a row are NUL-terminated within their fields whatever the row held.
        o.command[sizeof o.command - 1] = '\0';
        o.param_str1[sizeof o.param_str1 - 1] = '\0';
        o.param_str2[sizeof o.param_str2 - 1] = '\0';
        o.username[sizeof o.username - 1] = '\0';
        // The sum is taken in 64 bits so that it cannot wrap. An order given at 1000 is still due
        // at 2199 and no longer at 2200.
        const bool due = int64_t(o.t) + VQXS_CLOUD_ORDER_AGE_SEC > int64_t(now);
        if (!o.done && due && c->executed.count(o.id) == 0) {
            vqxs_site_order_t order{o.command,    o.param1,     o.param2,
                                    o.param_str1, o.param_str2, o.username};
            int rc = cloud_execute(c, &order);
            // Remembered whatever the answer: a refused or failed order is not tried again.
            c->executed[o.id] = tick;
            if (rc != 0)
                vqxs_log(SYS_LOG_WARNING, "ODBC: command cannot be executed: %s", o.command);
        }
        o.done = 1;
    }
}

int vqxs_cloud_read_orders(vqxs::cloud::thread *c, std::vector<vqxdb_external_order_t> *processed) {
    if (c->odbc == nullptr || !c->odbc->open.load()) return 0;
    vqxdb_t *db = &c->odbc->database;
    vqxdb_table_t *table = vqxdb_table_find(db, VQXDB_TYPE_EXTERNAL_ORDER, "EXTERNAL_ORDER");
    if (table == nullptr) {
        sys_log_debug(nullptr, "cloud", "ODBC: missing table %s", "EXTERNAL_ORDER");
        return 0;
    }
    // One time serves the whole batch, so all rows are judged by the same age limit.
    const uint32_t now = sys_time_now();
    list_t rows;
    list_init(&rows, true);
    std::vector<vqxdb_external_order_t> orders;
    // A failed read leaves the batch empty; the executed ids are still aged below, and the answer
    // stays 0.
    if (vqxdb_table_read(db, table, 0, 0, &rows, nullptr) == 0) {
        for (list_node_t *n = list_first(&rows); n != nullptr;) {
            vqxdb_external_order_t o;
            // Each row is decoded into a structure of its own before the list is destroyed. The
            // call to list_next also advances the loop.
            vqxdb_external_order_decode(static_cast<const uint8_t *>(list_next(&rows, &n)), &o);
            orders.push_back(o);
        }
    }
    list_destroy(&rows);
    vqxs_cloud_run_orders(c, &orders, now);
    for (const vqxdb_external_order_t &o : orders) {
        uint8_t rec[VQXDB_EXTERNAL_ORDER_SIZE];
        vqxdb_external_order_encode(&o, rec);
        if (vqxdb_update_record(db, VQXDB_TYPE_EXTERNAL_ORDER, "EXTERNAL_ORDER", rec) != 0)
            vqxs_log(SYS_LOG_WARNING, "ODBC: error while updating command: %s", o.command);
        // The row is handed on even when its update failed, so that the delete is still attempted.
        processed->push_back(o);
    }
    return 0;
}

int vqxs_cloud_remove_orders(vqxs::cloud::thread *c,
                             const std::vector<vqxdb_external_order_t> &processed) {
    if (c->odbc == nullptr || !c->odbc->open.load()) return 0;
    // A failed delete is logged and the remaining rows are still tried.
    for (const vqxdb_external_order_t &o : processed) {
        uint8_t rec[VQXDB_EXTERNAL_ORDER_SIZE];
        vqxdb_external_order_encode(&o, rec);
        if (vqxdb_delete_record(&c->odbc->database, VQXDB_TYPE_EXTERNAL_ORDER, "EXTERNAL_ORDER",
                                rec) != 0)
            vqxs_log(SYS_LOG_WARNING, "ODBC: error while removing command: %s", o.command);
    }
    return 0;
}
