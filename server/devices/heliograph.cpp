// The heliograph: sunshine sums of one radiation variable per local day, week and month.
#include "devices/heliograph.h"

#include <cmath>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>
#include <vector>

#include "base/config.h"
#include "base/status.h"
#include "common/cfg.h"
#include "common/list.h"
#include "common/sys/error.h"
#include "common/sys/time.h"
#include "db/buffered.h"
#include "db/infostr.h"
#include "db/record.h"
#include "db/tablelist.h"
#include "db/vqxdb.h"
#include "devices/db_cache.h"
#include "devices/time_source.h"

namespace {

enum { helio_day = 0, helio_week = 1, helio_month = 2, helio_kinds = 3 };

struct helio_kind_t {
    const char *key;         // name of the start in the table "log"
    const char *sum_suffix;  // radiation series
    const char *time_suffix; // sunshine-time series
};

constexpr helio_kind_t k_helio_kinds[helio_kinds] = {
    {"heliograph_24h", "_24h", "_24h_time"},
    {"heliograph_7days", "_7d", "_7d_time"},
    {"heliograph_1month", "_1m", "_1m_time"},
};

struct helio_state_t {
    std::mutex mutex;
    bool active = false;
    std::string name; // "<site>/<var>"
    int32_t start[helio_kinds] = {0, 0, 0};
    double threshold = VQXS_HELIOGRAPH_THRESHOLD;
};

helio_state_t &helio_state() {
    static helio_state_t s;
    return s;
}

void helio_clear(helio_state_t &s) {
    s.active = false;
    s.name.clear();
    for (int32_t &t : s.start)
        t = 0;
    s.threshold = VQXS_HELIOGRAPH_THRESHOLD;
}

// ---- local calendar -------------------------------------------------------------------------

int helio_local(int64_t t, struct tm *out) {
    uint32_t u = static_cast<uint32_t>(t);
    int rc = t < 0 || t > 0x7FFFFFFF ? SYS_ERROR_INVALID_PARAMETER : sys_localtime(out, &u);
    if (rc != 0)
        return vqxs_error_set_sys(SYS_LOG_ERROR, VQXS_E_INTERNAL, rc,
                                  "heliograph: cannot form the local time of %lld",
                                  static_cast<long long>(t));
    return 0;
}

// The local time of the fields (the daylight-saving flag found by the library).
int helio_compose(struct tm *tm, int64_t *out) {
    tm->tm_isdst = -1;
    time_t t = mktime(tm);
    if (t == static_cast<time_t>(-1) || t < 0 || t > 0x7FFFFFFF)
        return vqxs_error_set_sys(SYS_LOG_ERROR, VQXS_E_INTERNAL, SYS_ERROR_INVALID_PARAMETER,
                                  "heliograph: cannot form the local time %04d-%02d-%02d",
                                  tm->tm_year + 1900, tm->tm_mon + 1, tm->tm_mday);
    *out = static_cast<int64_t>(t);
    return 0;
}

// The local midnight `days` days after the date of t.
int helio_midnight(int64_t t, int days, int64_t *out) {
    struct tm tm {};
    int rc = helio_local(t, &tm);
    if (rc != 0) return rc;
    tm.tm_hour = tm.tm_min = tm.tm_sec = 0;
    tm.tm_mday += days;
    return helio_compose(&tm, out);
}

// The start of the period of the kind that holds t: its day's midnight, the Monday before it
// (or that day), day 1 of its month.
int helio_period_start(int kind, int64_t t, int64_t *out) {
    struct tm tm {};
    int rc = helio_local(t, &tm);
    if (rc != 0) return rc;
    tm.tm_hour = tm.tm_min = tm.tm_sec = 0;
    if (kind == helio_week) tm.tm_mday -= (tm.tm_wday + 6) % 7;
    if (kind == helio_month) tm.tm_mday = 1;
    return helio_compose(&tm, out);
}

// The end of the period that starts at s: the next midnight, seven days on, day 1 of the next
// month.
int helio_period_end(int kind, int64_t s, int64_t *out) {
    if (kind == helio_day) return helio_midnight(s, 1, out);
    if (kind == helio_week) return helio_midnight(s, 7, out);
    struct tm tm {};
    int rc = helio_local(s, &tm);
    if (rc != 0) return rc;
    tm.tm_hour = tm.tm_min = tm.tm_sec = 0;
    tm.tm_mday = 1;
    tm.tm_mon += 1;
    return helio_compose(&tm, out);
}

// Whether the period holding s may be over at r: a later year, or in the same year a later
// day, 7-day block from 1 January, or month. The end of the period decides.
bool helio_may_be_over(int kind, const struct tm &s, const struct tm &r) {
    if (s.tm_year != r.tm_year) return s.tm_year < r.tm_year;
    switch (kind) {
    case helio_day:
        return s.tm_yday < r.tm_yday;
    case helio_week:
        return s.tm_yday / 7 < r.tm_yday / 7;
    default:
        return s.tm_mon < r.tm_mon;
    }
}

// ---- sums -----------------------------------------------------------------------------------

int32_t helio_round(double v) {
    double r = std::trunc(v * 1000.0 / 3600.0 + 0.5);
    if (r > 2147483646.0) return 2147483646; // the series' maximum
    if (r < 0) return 0;
    return static_cast<int32_t>(r);
}

int helio_append(vqxdb_t *db, const std::string &name, int64_t end, int32_t value) {
    vqxdb_info_t info;
    vqxdb_info_parse(&info, VQXS_HELIOGRAPH_INFO);
    uint8_t record[VQXDB_DATA_RECORD_SIZE] = {};
    vqxdb_record_set_time(record, static_cast<int32_t>(end));
    vqxdb_value_set_int(value, &info, record + 4);
    // Direct, not through the engine's measurement write: that write runs this update, and a
    // sum handed back to it would come back here.
    int rc = vqxdb_data_append(db, name.c_str(), VQXS_HELIOGRAPH_INFO, record, true);
    if (rc != 0)
        return vqxs_error_set_sys(SYS_LOG_ERROR, VQXS_E_WRITE_DATA_FILE, rc,
                                  "heliograph: cannot write <%s>", name.c_str());
    return 0;
}

// Reads the variable's valid records of [from, to].
int helio_read(vqxdb_t *db, vqxdb_table_t *table, const vqxdb_info_t &info, int64_t from,
               int64_t to, std::vector<vqxs_heliograph_sample_t> *out) {
    out->clear();
    list_t records;
    list_init(&records, true);
    int rc = vqxdb_table_read(db, table, static_cast<int32_t>(from), static_cast<int32_t>(to),
                              &records, nullptr);
    if (rc == 0) {
        list_node_t *node = list_first(&records);
        while (node != nullptr) {
            auto *rec = static_cast<const uint8_t *>(list_next(&records, &node));
            double v = 0;
            // An invalid reading breaks the run: neither neighbour pairs with it.
            bool valid = vqxdb_value_is_valid(rec + 4, &info) &&
                         vqxdb_value_to_double(rec + 4, &info, &v, false) && std::isfinite(v);
            out->push_back({vqxdb_record_time(rec), valid ? v : NAN});
        }
    }
    list_destroy(&records);
    if (rc != 0)
        return vqxs_error_set_sys(SYS_LOG_ERROR, VQXS_E_READ_DATA_FILE, rc,
                                  "heliograph: cannot read <%s>", table->name);
    return 0;
}

// Closes the periods of the kind from *start up to the record's midnight.
int helio_close_periods(helio_state_t &s, vqxdb_t *db, int kind, int64_t record_midnight) {
    int64_t start = s.start[kind], end = 0;
    int rc = helio_period_end(kind, start, &end);
    if (rc != 0 || record_midnight < end) return rc;

    vqxs::db_cache_hold hold(db, VQXS_DB_LOCK_SHARED);
    // While maintenance holds the file the period stays open: a later record closes it.
    if (hold.status() == VQXS_E_BUSY) return 0;
    if (hold.status() != 0) return hold.status();
    // The variable's latest records may still wait in the append buffer.
    rc = vqxdb_buffer_flush(db, s.name.c_str());
    if (rc != 0)
        return vqxs_error_set_sys(SYS_LOG_ERROR, VQXS_E_WRITE_DATA_FILE, rc,
                                  "heliograph: cannot write <%s>", s.name.c_str());
    vqxdb_table_t *table = vqxdb_table_find(db, VQXDB_TYPE_DATA, s.name.c_str());
    if (table == nullptr) return 0; // nothing logged yet: the period stays open
    vqxdb_info_t info;
    if (vqxdb_info_parse(&info, table->info != nullptr ? table->info : "") != 0)
        return vqxs_error_set(SYS_LOG_ERROR, VQXS_E_READ_DATA_FILE,
                              "heliograph: unreadable info string of <%s>", s.name.c_str());
    const helio_kind_t &k = k_helio_kinds[kind];
    const std::string sum_name = s.name + k.sum_suffix, time_name = s.name + k.time_suffix;
    std::vector<vqxs_heliograph_sample_t> samples;
    while (record_midnight >= end) {
        rc = helio_read(db, table, info, start, end, &samples);
        if (rc != 0) return rc;
        double seconds = 0, integral = 0;
        vqxs_heliograph_integrate(samples.data(), samples.size(), &seconds, &integral);
        rc = helio_append(db, sum_name, end, helio_round(integral));
        if (rc == 0) rc = helio_append(db, time_name, end, helio_round(seconds));
        if (rc != 0) return rc;
        start = end;
        s.start[kind] = static_cast<int32_t>(start);
        rc = helio_period_end(kind, start, &end);
        if (rc != 0) return rc;
    }
    return 0;
}

int helio_store_start(vqxdb_t *db, int kind, int32_t start) {
    int rc = vqxdb_name_time_set(db, VQXS_HELIOGRAPH_LOG_TABLE, k_helio_kinds[kind].key, start);
    if (rc != 0)
        return vqxs_error_set_sys(SYS_LOG_ERROR, VQXS_E_WRITE_DATA_FILE, rc,
                                  "heliograph: cannot store %s", k_helio_kinds[kind].key);
    return 0;
}

} // namespace

void vqxs_heliograph_integrate(const vqxs_heliograph_sample_t *samples, size_t count,
                               double *seconds, double *integral) {
    const double t = VQXS_HELIOGRAPH_THRESHOLD;
    double time = 0, sum = 0;
    for (size_t i = 1; i < count; ++i) {
        const vqxs_heliograph_sample_t &a = samples[i - 1], &b = samples[i];
        const double dt = static_cast<double>(b.time) - static_cast<double>(a.time);
        if (dt <= 0 || dt > VQXS_HELIOGRAPH_GAP_MAX) continue;
        if (std::isnan(a.value) || std::isnan(b.value)) continue;
        const double xa = a.value, xb = b.value;
        if (xa >= t && xb >= t) {
            time += dt;
            sum += (xa + xb) / 2 * dt;
        } else if (xa >= t) {
            const double d = (xa - t) / (xa - xb) * dt;
            time += d;
            sum += d * xa / 2;
        } else if (xb >= t) {
            const double d = (xb - t) / (xb - xa) * dt;
            time += d;
            sum += d * xb / 2;
        }
    }
    *seconds = time;
    *integral = sum;
}

void vqxs_heliograph_reset(void) {
    helio_state_t &s = helio_state();
    std::lock_guard<std::mutex> g(s.mutex);
    helio_clear(s);
}

int vqxs_heliograph_init(vqxs::config *config, vqxdb_t *db) {
    helio_state_t &s = helio_state();
    std::lock_guard<std::mutex> g(s.mutex);
    helio_clear(s);
    if (config == nullptr) return 0;
    std::string site, var;
    int enable = 0;
    try {
        vqxs::config_hold hold(config);
        enable = cfg_get_int_at(hold.tree(), VQXS_HELIOGRAPH_SECTION, "enable", 0);
        const char *v = cfg_get_value_at(hold.tree(), VQXS_HELIOGRAPH_SECTION, "var_name");
        var = v != nullptr ? v : "";
        const char *n = cfg_get_value_at(hold.tree(), "site", "name");
        site = n != nullptr ? n : "";
    } catch (...) {
        return vqxs_exception_to_status();
    }
    if (enable == 0 || var.empty()) return 0;
    std::string name = site + "/" + var;
    // Every series name must fit the catalogue, or its sums could never be written. The
    // heliograph then stays off; the engine runs on.
    bool fits = name.size() <= VQXS_HELIOGRAPH_NAME_MAX;
    for (const helio_kind_t &k : k_helio_kinds)
        for (const char *suffix : {k.sum_suffix, k.time_suffix})
            fits = fits && vqxdb_table_names_check((name + suffix).c_str(), nullptr) == 0;
    if (!fits) {
        vqxs_error_set(SYS_LOG_ERROR, VQXS_E_CONFIG_INVALID,
                       "heliograph: variable name <%s> too long for its series, heliograph off",
                       name.c_str());
        return 0;
    }
    if (db == nullptr || db->ops == nullptr)
        return vqxs_error_set_sys(SYS_LOG_ERROR, VQXS_E_READ_DATA_FILE, VQXDB_E_CLOSED,
                                  "heliograph: data cache not open");
    const int64_t now = vqxs_time_now();
    for (int kind = 0; kind < helio_kinds; ++kind) {
        int32_t t = 0;
        int rc = vqxdb_name_time_get(db, VQXS_HELIOGRAPH_LOG_TABLE, k_helio_kinds[kind].key, &t,
                                     true);
        if (rc != 0)
            return vqxs_error_set_sys(SYS_LOG_ERROR, VQXS_E_READ_DATA_FILE, rc,
                                      "heliograph: cannot read %s", k_helio_kinds[kind].key);
        if (t <= 0) {
            int64_t begin = 0;
            rc = helio_period_start(kind, now, &begin);
            if (rc == 0) rc = helio_store_start(db, kind, static_cast<int32_t>(begin));
            if (rc != 0) return rc;
            t = static_cast<int32_t>(begin);
        }
        s.start[kind] = t;
    }
    s.name = std::move(name);
    s.active = true;
    return 0;
}

int vqxs_heliograph_update(vqxdb_t *db, const char *table_name, const void *record) {
    helio_state_t &s = helio_state();
    std::lock_guard<std::mutex> g(s.mutex);
    if (!s.active || table_name == nullptr || record == nullptr || s.name != table_name) return 0;
    if (db == nullptr || db->ops == nullptr) return VQXDB_E_CLOSED;
    const int64_t r = vqxdb_record_time(record);
    struct tm tm_r {};
    int64_t midnight = 0;
    int rc = helio_local(r, &tm_r);
    if (rc == 0) rc = helio_midnight(r, 0, &midnight);
    if (rc != 0) return rc;
    for (int kind = 0; kind < helio_kinds; ++kind) {
        const int32_t before = s.start[kind];
        struct tm tm_s {};
        rc = helio_local(before, &tm_s);
        if (rc != 0) return rc;
        if (!helio_may_be_over(kind, tm_s, tm_r)) continue;
        rc = helio_close_periods(s, db, kind, midnight);
        // What was closed stays closed, also when a later period failed.
        int src = s.start[kind] != before ? helio_store_start(db, kind, s.start[kind]) : 0;
        if (rc == 0) rc = src;
        if (rc != 0) return rc;
    }
    return 0;
}

int vqxs_heliograph_config_convert(cfg_node_t *tree, vqxs_heliograph_strip_fn strip) {
    if (tree == nullptr || strip == nullptr) return 0;
    const char *name = cfg_get_value_at(tree, VQXS_HELIOGRAPH_SECTION, "var_name");
    if (name == nullptr || name[0] == '\0') return 0;
    char out[VQXS_HELIOGRAPH_NAME_MAX + 1];
    int rc = strip(tree, name, out, sizeof out);
    if (rc != 0 || out[0] == '\0') return rc;
    rc = cfg_set_string_at(tree, VQXS_HELIOGRAPH_SECTION, "var_name", out);
    if (rc != 0)
        return vqxs_error_set_sys(SYS_LOG_ERROR, VQXS_E_SYSTEM, rc,
                                  "heliograph: cannot write the variable name");
    return 0;
}

int32_t vqxs_heliograph_period_start(int kind) {
    helio_state_t &s = helio_state();
    std::lock_guard<std::mutex> g(s.mutex);
    return kind >= 0 && kind < helio_kinds ? s.start[kind] : 0;
}
