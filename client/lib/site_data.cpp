#include "client/site_data.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "client/commands.h"
#include "client/last_error.h"
#include "common/log.h"
#include "common/sys/error.h"
#include "common/sys/file.h"
#include "common/sys/time.h"
#include "records/command_records.h"

namespace {

const char site_data_log_name[] = "vqxc cache";

// A cache-change value older than this is taken again (and the index forced).
constexpr int64_t site_data_change_age = 29;

int site_data_cache_lock_failed() {
    return vqxc_error(VQXC_E_CACHE, 0, "cannot lock cache data access");
}

int site_data_cache_unlock_failed(int rc) {
    return vqxc_error(VQXC_E_CACHE, rc, "cannot unlock cache data access");
}

int site_data_reload_failed(int rc) {
    return vqxc_error(VQXC_E_CACHE, rc, "cache data reload failed");
}

int site_data_no_cache() {
    return vqxc_error(VQXC_E_CACHE, VQXDB_E_CLOSED, "cache copy: no cache database");
}

int site_data_invalid(const char *what) {
    return vqxc_error(VQXC_E_INVALID_DATA, 0, "site data: invalid server data (%s)", what);
}

void site_data_report(const vqxs_host_sink_t *host, int kind, int code) {
    if (host != nullptr && host->callback != nullptr)
        host->callback(host->user_data, kind, code, 0, nullptr);
}

// A server text cut into a fixed field.
int site_data_name(pbuf_t *pb, char *field, size_t size) {
    const char *s = nullptr;
    uint32_t n = 0;
    int rc = pbuf_get_string_ref(pb, &s, &n);
    if (rc != 0) return rc;
    snprintf(field, size, "%.*s", static_cast<int>(n), s);
    return 0;
}

// The fixed part of the answer (read with its codec) and the lease, under the site-data lock.
int site_data_head(vqxc_site_data_t *d, const vqx_site_data_head_t &head, pbuf_t *pb) {
    if (d->start_mark > 0 && head.start != d->start_mark)
        return vqxc_error(VQXC_E_SHUTDOWN, 0, "the server was restarted");
    d->server_time = head.time;
    d->start_mark = head.start;
    d->config_revision = head.counter;
    d->new_cache_data = head.database;
    d->cache_transfer = head.broken;
    d->maintenance = head.exclusive;
    const int32_t change = head.change_time;
    const int64_t now = static_cast<int64_t>(sys_tick_sec());
    if (change == -1 || d->cache_change == -1 || change != d->cache_change ||
        d->cache_change_time == -1 || now - d->cache_change_time > site_data_change_age) {
        d->cache_change = change;
        d->cache_change_time = static_cast<int32_t>(now);
        d->forced_index = 1;
    }
    vqxc_lease_t lease;
    if (pbuf_get_u8(pb, &lease.state) != 0) return site_data_invalid("lease");
    if (lease.state != 0) {
        if (site_data_name(pb, lease.holder, sizeof lease.holder) != 0 ||
            site_data_name(pb, lease.releaser, sizeof lease.releaser) != 0 ||
            pbuf_get_i32(pb, &lease.remaining) != 0 || pbuf_get_u8(pb, &lease.own) != 0)
            return site_data_invalid("lease");
    }
    d->lease = lease;
    return 0;
}

} // namespace

int vqxc_site_data_create(vqxc_site_data_t *d) {
    int rc = sys_mutex_init(&d->mutex);
    if (rc != 0) return vqxc_error(VQXC_E_SYSTEM, rc, "cannot create the site data lock");
    d->ready = true;
    vqxdb_init(&d->cache);
    return 0;
}

void vqxc_site_data_destroy(vqxc_site_data_t *d) {
    vqxc_site_close_cache(d);
    if (d->ready) sys_mutex_destroy(&d->mutex);
    d->ready = false;
}

int vqxc_site_data_request(const vqxc_site_data_t *d, const vqxc_site_tables_t *t,
                           pbuf_t *request) {
    const uint32_t size = 4 * VQX_SITE_LIST_COUNTERS +
                          VQX_SITE_DEVICE_ENTRY_BYTES * static_cast<uint32_t>(d->devices.size());
    vqx_site_data_request_t ask;
    ask.counters[0] = t->alarms.revision;
    ask.counters[1] = t->actions.revision;
    ask.counters[2] = t->warnings.revision;
    ask.counters[3] = t->water.revision;
    int rc = 0;
    try {
        ask.devices.reserve(d->devices.size());
        for (const vqxc_site_device_t &dev : d->devices)
            ask.devices.push_back({dev.number, dev.request_flags});
    } catch (const std::bad_alloc &) {
        rc = SYS_ERROR_NOT_ENOUGH_MEMORY;
    }
    if (rc == 0) rc = pbuf_reset(request, size);
    if (rc == 0) rc = vqx_record_encode<vqx_site_data_request>(request, &ask);
    if (rc != 0) return vqxc_error_mem_size(VQXC_E_SYSTEM, VQXC_E_MEMORY, size);
    return 0;
}

int vqxc_site_data_decode(vqxc_site_data_t *d, vqxc_site_tables_t *t, pbuf_t *reply) {
    if (pbuf_cursor(reply) >= reply->length) return site_data_invalid("status");
    vqx_site_data_head_t head;
    int rc = vqx_record_decode<vqx_site_data_head>(reply, &head);
    const uint8_t status = head.state;
    // A state without the fields (a database update's progress, the shutdown) is the whole
    // answer: anything after it is not an answer of this command.
    if (!vqx_site_data_is_full(status) && reply->length != 1)
        return site_data_invalid("bytes after a state without fields");
    if (status == VQX_SITE_DATA_SHUTDOWN)
        return vqxc_error(VQXC_E_SHUTDOWN, 0, "the server is shutting down");
    if (!vqx_site_data_is_full(status)) {
        // The server's database is being updated: its progress, nothing else.
        d->status = status;
        return 0;
    }
    if (!d->ready || sys_mutex_lock(&d->mutex) != 0)
        return vqxc_error(VQXC_E_SYSTEM, 0, "cannot lock site data access");
    d->status = status;
    rc = rc != 0 ? site_data_invalid("state") : site_data_head(d, head, reply);
    sys_mutex_unlock(&d->mutex);
    if (rc != 0) return rc;

    if ((rc = vqxc_alarms_lock(&t->alarms)) != 0) return rc;
    rc = vqxc_alarms_decode(&t->alarms, reply);
    int unlock = vqxc_alarms_unlock(&t->alarms);
    if (rc != 0 || (rc = unlock) != 0) return rc;

    if ((rc = vqxc_actions_lock(&t->actions)) != 0) return rc;
    rc = vqxc_actions_decode(&t->actions, reply);
    unlock = vqxc_actions_unlock(&t->actions);
    if (rc != 0 || (rc = unlock) != 0) return rc;

    if ((rc = vqxc_warnings_decode(&t->warnings, reply)) != 0) return rc;
    if ((rc = vqxc_col_water_decode(&t->water, reply)) != 0) return rc;

    // The devices' records, each read by its device: a record carries no length.
    while (pbuf_cursor(reply) < reply->length) {
        uint32_t head[4] = {};
        for (uint32_t &v : head)
            if (pbuf_get_u32(reply, &v) != 0) return site_data_invalid("device entry");
        if (d->device_update == nullptr)
            return vqxc_error(VQXC_E_INVALID_DATA, 0, "site data: device %u is not known",
                              head[0]);
        rc = d->device_update(d->device_user, head[0], head[1], head[2], head[3], reply);
        if (rc != 0) return rc;
    }
    return 0;
}

int vqxc_site_get_data(vqxc_site_data_t *d, vqxc_site_tables_t *t, vqxc_server_t *ch,
                       const vqxs_host_sink_t *host) {
    int rc = vqxc_site_data_request(d, t, &ch->request1);
    if (rc != 0) return rc;
    rc = vqxc_server_call(ch, host, VQXC_CMD_SITE_DATA, &ch->request1, &ch->reply1,
                          VQXC_PRIORITY_NEUTRAL);
    if (rc != 0) return rc;
    pbuf_rewind(&ch->reply1);
    rc = vqxc_site_data_decode(d, t, &ch->reply1);
    if (ch->in_process) vqxc_server_free_reply(ch, &ch->reply1);
    return rc;
}

int vqxc_site_get_variables(vqxc_site_tables_t *t, vqxc_server_t *ch, const vqxs_host_sink_t *host,
                            const char *site_name) {
    int rc = vqxc_vars_lock(&t->vars);
    if (rc != 0) return rc;
    uint32_t revision = t->vars.revision;
    vqxc_vars_unlock(&t->vars);
    vqx_number_request_t ask;
    ask.number = revision;
    if (pbuf_reset(&ch->request2, 4) != 0 ||
        vqx_record_encode<vqx_number_request>(&ch->request2, &ask) != 0)
        return vqxc_error_mem_size(VQXC_E_SYSTEM, VQXC_E_MEMORY, 4);
    rc = vqxc_server_call(ch, host, VQXC_CMD_VARIABLES, &ch->request2, &ch->reply2,
                          VQXC_PRIORITY_NEUTRAL);
    if (rc != 0) return rc;
    pbuf_rewind(&ch->reply2);
    if ((rc = vqxc_vars_lock(&t->vars)) == 0) {
        rc = vqxc_vars_decode(&t->vars, &ch->reply2, site_name);
        int unlock = vqxc_vars_unlock(&t->vars);
        if (rc == 0) rc = unlock;
    }
    if (ch->in_process) vqxc_server_free_reply(ch, &ch->reply2);
    return rc;
}

int vqxc_site_get_cache_index(vqxc_site_data_t *d, vqxc_server_t *ch, const vqxs_host_sink_t *host) {
    if (!d->forced_index || !d->cache_open) return 0;
    if (ch->open.load() && !d->new_cache_data) return 0;
    vqx_number_request_t ask;
    ask.number = d->cache_index_mark;
    if (pbuf_reset(&ch->request1, 4) != 0 ||
        vqx_record_encode<vqx_number_request>(&ch->request1, &ask) != 0)
        return vqxc_error_mem_size(VQXC_E_SYSTEM, VQXC_E_MEMORY, 4);
    int rc = vqxc_server_call(ch, host, VQXC_CMD_CACHE_INDEX, &ch->request1, &ch->reply1,
                              VQXC_PRIORITY_NEUTRAL);
    if (rc != 0) return rc;
    pbuf_t *reply = &ch->reply1;
    pbuf_rewind(reply);
    if (vqxdb_lock(&d->cache, false) != 0) {
        if (ch->in_process) vqxc_server_free_reply(ch, reply);
        return site_data_cache_lock_failed();
    }
    // The head through its codec, the table list that follows by the database layer. An empty
    // answer counts as a changed index without its counter.
    vqx_cache_index_head_t head;
    int head_rc = SYS_ERROR_INVALID_DATA;
    if (pbuf_cursor(reply) < reply->length)
        head_rc = vqx_record_decode<vqx_cache_index_head>(reply, &head);
    else
        head.changed = 1;
    if (head.changed != 0) {
        if (head_rc != 0) {
            rc = site_data_reload_failed(SYS_ERROR_INVALID_DATA);
        } else {
            site_data_report(host, VQXC_HOST_INFO, VQXC_REPORT_CACHE_RELOAD);
            int r = vqxdb_reload(&d->cache, reply);
            if (r != 0)
                rc = site_data_reload_failed(r);
            else
                d->cache_index_mark = head.writes;
        }
    }
    if (vqxdb_unlock(&d->cache) != 0 && rc == 0) rc = site_data_cache_unlock_failed(0);
    if (ch->in_process) vqxc_server_free_reply(ch, reply);
    if (rc == 0) d->forced_index = 0;
    return rc;
}

int vqxc_site_poll_data(vqxc_site_data_t *d, vqxc_site_tables_t *t, vqxc_server_t *ch,
                        const vqxs_host_sink_t *host) {
    int rc = vqxc_site_get_data(d, t, ch, host);
    if (rc != 0) return rc;
    if (vqx_site_data_is_full(d->status) && d->new_cache_data && !d->cache_transfer)
        rc = vqxc_site_get_cache_index(d, ch, host);
    return rc;
}

// ---- the cache database --------------------------------------------------------------------

std::string vqxc_site_safe_name(const char *name) {
    std::string out;
    for (const char *p = name; p != nullptr && *p != 0 && out.size() < VQXC_USER_NAME_MAX; ++p) {
        unsigned char c = static_cast<unsigned char>(*p);
        bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        out += keep ? static_cast<char>(c) : '_';
    }
    return out.empty() ? std::string("User") : out;
}

int vqxc_site_cache_path(vqxc_site_data_t *d) {
    d->cache_path.clear();
    if (d->local_kind) {
        d->cache_path = "fake:";
        return 0;
    }
    if (d->site_name.empty() || d->cache_dir.empty()) return 0;
    std::string user = d->user_name;
    if (user.empty()) {
        const struct passwd *pw = getpwuid(getuid());
        if (pw != nullptr && pw->pw_name != nullptr) user = pw->pw_name;
    }
    char path[4096];
    snprintf(path, sizeof path, "%s%s%c%s%c%s%c%s", "fdb:", d->cache_dir.c_str(), '/',
             vqxc_site_safe_name(d->site_name.c_str()).c_str(), '/',
             vqxc_site_safe_name(user.c_str()).c_str(), '/', "cache_local.dat");
    d->cache_path = path;
    return 0;
}

namespace {

int site_data_open_db(vqxc_site_data_t *d, uint32_t flags) {
    vqxdb_open_options_t options;
    vqxdb_open_options_init(&options);
    // A new cache of a remote server keeps per-day checksums, so that the days the server
    // reports altered with the records it sends stay marked in the cache and the windows that
    // read them warn (a cache made before keeps its own setting).
    if (!d->local_kind) options.checksum_default = 1;
    vqxdb_init(&d->cache);
    return vqxdb_open(&d->cache, d->cache_path.c_str(), 0, &options, flags);
}

std::string site_data_file(const std::string &path) {
    return path.rfind("fdb:", 0) == 0 ? path.substr(4) : std::string();
}

} // namespace

int vqxc_site_open_cache(vqxc_site_data_t *d) {
    if (d->cache_open) return 0;
    vqxc_site_cache_path(d);
    if (d->cache_path.empty()) return 0;
    vqxdb_global_init();
    if (d->local_kind) {
        d->cache_flags = VQXDB_OPEN_CACHE | VQXDB_OPEN_KEEP_PERIODS | VQXDB_OPEN_NO_SLOW_COUNT;
        int rc = site_data_open_db(d, d->cache_flags);
        if (rc != 0) return vqxc_error(VQXC_E_CACHE_OPEN, rc, "cannot open the cache database");
        d->cache_open = true;
        return 0;
    }
    const std::string file = site_data_file(d->cache_path);
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(file).parent_path(), ec);
    d->cache_flags = VQXDB_OPEN_CACHE | VQXDB_OPEN_KEEP_PERIODS;
    d->cache_set_aside.clear();
    int rc = site_data_open_db(d, d->cache_flags);
    if (rc == VQXDB_E_BROKEN) {
        // A file the database layer cannot use is set aside beside itself, for whoever wants
        // to look at what it held, and the cache starts again empty.
        char aside[4200];
        int moved = sys_file_set_aside(file.c_str(), aside, sizeof aside);
        if (moved != 0) {
            sys_log_with_error(nullptr, SYS_LOG_ERROR, SYS_ERROR_KIND_SYSTEM, moved,
                               site_data_log_name,
                               "cache database %s is damaged and could not be set aside",
                               file.c_str());
            rc = moved;
        } else {
            sys_log_print(nullptr, SYS_LOG_ERROR, site_data_log_name,
                          "cache database %s is damaged; kept as %s", file.c_str(), aside);
            d->cache_set_aside = aside;
            rc = site_data_open_db(d, d->cache_flags);
        }
    }
    if (rc != 0) {
        std::string path = d->cache_path;
        d->cache_path.clear();
        return vqxc_error(VQXC_E_CACHE_OPEN, rc, "cannot open the cache database %s",
                          path.c_str());
    }
    d->cache_open = true;
    return 0;
}

int vqxc_site_close_cache(vqxc_site_data_t *d) {
    if (!d->cache_open) return 0;
    d->cache_open = false;
    return vqxdb_close(&d->cache);
}

int vqxc_site_recreate_cache(vqxc_site_data_t *d) {
    if (d->local_kind || !d->cache_open || !d->cache.broken) return 0;
    const uint32_t flags = d->cache_flags;
    vqxc_site_close_cache(d);
    const std::string file = site_data_file(d->cache_path);
    if (!file.empty()) unlink(file.c_str());
    int rc = site_data_open_db(d, flags);
    if (rc != 0) return vqxc_error(VQXC_E_CACHE_OPEN, rc, "cannot open the cache database again");
    d->cache_open = true;
    return 0;
}

bool vqxc_site_cache_is_open(const vqxc_site_data_t *d) { return d->cache_open; }

// ---- cache ranges --------------------------------------------------------------------------

std::vector<std::vector<vqxc_cache_range_t>>
vqxc_cache_plan_batches(const std::vector<vqxc_cache_range_t> &ranges,
                        const std::vector<uint32_t> *counts) {
    std::vector<std::vector<vqxc_cache_range_t>> batches;
    if (ranges.empty()) return batches;
    if (counts == nullptr || counts->size() != ranges.size()) {
        batches.push_back(ranges);
        return batches;
    }
    std::vector<std::pair<vqxc_cache_range_t, uint32_t>> parts;
    for (size_t i = 0; i < ranges.size(); ++i) {
        const vqxc_cache_range_t &r = ranges[i];
        const uint32_t count = (*counts)[i];
        if (count <= VQXC_CACHE_BATCH_RECORDS || r.to <= r.from) {
            parts.emplace_back(r, count);
            continue;
        }
        const uint32_t k = (count + VQXC_CACHE_BATCH_RECORDS - 1) / VQXC_CACHE_BATCH_RECORDS;
        const int64_t span = (static_cast<int64_t>(r.to) - r.from) / k;
        int64_t from = r.from;
        for (uint32_t j = 0; j < k && from <= r.to; ++j) {
            vqxc_cache_range_t p = r;
            p.from = static_cast<int32_t>(from);
            p.to = j + 1 == k ? r.to : static_cast<int32_t>(std::min<int64_t>(from + span, r.to));
            parts.emplace_back(p, VQXC_CACHE_BATCH_RECORDS);
            from += span + 1;
        }
    }
    std::vector<vqxc_cache_range_t> batch;
    uint64_t records = 0;
    for (auto &[range, count] : parts) {
        batch.push_back(range);
        records += count;
        if (records >= VQXC_CACHE_BATCH_RECORDS) {
            batches.push_back(std::move(batch));
            batch.clear();
            records = 0;
        }
    }
    if (!batch.empty()) batches.push_back(std::move(batch));
    return batches;
}

int vqxc_site_cache_missing_ranges(vqxc_site_data_t *d, const std::vector<vqxc_cache_range_t> &wanted,
                                   std::vector<vqxc_cache_range_t> *missing) {
    missing->clear();
    if (d->local_kind || !d->cache_open || wanted.empty()) return 0;
    std::vector<vqxdb_cache_request_t> requests;
    for (const vqxc_cache_range_t &r : wanted)
        requests.push_back({r.type, r.name.c_str(), r.from, r.to, r.flag, 0});
    if (vqxdb_lock(&d->cache, false) != 0) return site_data_cache_lock_failed();
    vqxdb_cache_missing_t m{requests.data(), nullptr, static_cast<uint32_t>(requests.size())};
    int rc = vqxdb_cache_control(&d->cache, VQXDB_CACHE_MISSING_RANGES, 0, &m);
    if (rc == 0) {
        for (uint32_t i = 0; i < m.count; ++i) {
            vqxc_cache_range_t r;
            r.type = m.out[i].type;
            r.name = m.out[i].name != nullptr ? m.out[i].name : "";
            r.from = m.out[i].from;
            r.to = m.out[i].to;
            r.flag = static_cast<uint8_t>(m.out[i].count_wanted);
            missing->push_back(std::move(r));
        }
    }
    free(m.out);
    int unlock = vqxdb_unlock(&d->cache);
    if (rc != 0) return vqxc_error(VQXC_E_CACHE, rc, "extracting missing cache data range failed");
    if (unlock != 0) return site_data_cache_unlock_failed(unlock);
    return 0;
}

std::vector<vqx_cache_table_request_t>
vqxc_cache_table_requests(const std::vector<vqxc_cache_range_t> &ranges) {
    std::vector<vqx_cache_table_request_t> out;
    out.reserve(ranges.size());
    for (const vqxc_cache_range_t &r : ranges) {
        vqx_cache_table_request_t t{};
        t.type = r.type;
        const size_t n = std::min<size_t>(r.name.size(), VQX_CACHE_TABLE_NAME_MAX);
        std::memcpy(t.name, r.name.data(), n);
        t.name[n] = '\0';
        t.from = r.from;
        t.to = r.to;
        t.only_changed = r.flag;
        t.known_count = r.known;
        out.push_back(t);
    }
    return out;
}

int vqxc_site_update_cache(vqxc_site_data_t *d, vqxc_server_t *ch, const vqxs_host_sink_t *host,
                           const std::vector<vqxc_cache_range_t> &ranges,
                           const std::vector<uint32_t> *counts) {
    if (d->local_kind || ranges.empty()) return 0;
    if (!d->cache_open)
        return vqxc_error(VQXC_E_CACHE, VQXDB_E_CLOSED, "cache update: no cache database");
    const auto batches = vqxc_cache_plan_batches(ranges, counts);
    size_t total = 0;
    for (const auto &batch : batches)
        total += batch.size();
    size_t done = 0;
    for (const auto &batch : batches) {
        uint8_t percent = static_cast<uint8_t>(total == 0 ? 0 : done * 100 / total);
        if (host != nullptr && host->callback != nullptr &&
            host->callback(host->user_data, VQXC_HOST_PROGRESS, VQXC_REPORT_CACHE_BATCH, 1,
                           &percent) != 0)
            return vqxc_error(VQXC_E_CANCELLED, 0, "cache update cancelled");
        std::vector<vqxdb_cache_request_t> entries;
        entries.reserve(batch.size());
        for (const vqxc_cache_range_t &r : batch)
            entries.push_back({r.type, r.name.c_str(), r.from, r.to, r.flag, 0});
        int rc = vqxc_cmd_get_cache_batch(
            ch, host, vqxc_cache_table_requests(batch), [&](pbuf_t *answer) {
                if (vqxdb_lock(&d->cache, false) != 0) return site_data_cache_lock_failed();
                vqxdb_cache_update_t update{static_cast<uint32_t>(entries.size()), entries.data(),
                                            answer};
                int stored = vqxdb_cache_control(&d->cache, VQXDB_CACHE_UPDATE_DATA, 0, &update);
                int unlock = vqxdb_unlock(&d->cache);
                if (stored != 0)
                    return vqxc_error(VQXC_E_CACHE, stored, "storing the cache data failed");
                if (unlock != 0) return site_data_cache_unlock_failed(unlock);
                return 0;
            });
        if (rc != 0) return rc;
        done += batch.size();
    }
    return 0;
}

// ---- copying out of the cache ----------------------------------------------------------------

namespace {

constexpr int site_data_bad_target = 87;

// The database layer's progress as the host's kind-1 report.
int site_data_copy_report(void *user, int, int percent, int, void *) {
    const auto *host = static_cast<const vqxs_host_sink_t *>(user);
    if (host->callback == nullptr) return 0;
    int answer = host->callback(host->user_data, VQXC_HOST_INFO, percent, 0, nullptr);
    return answer == VQXDB_E_CANCELLED ? VQXDB_E_CANCELLED : 0;
}

int site_data_refuse_target(const char *path, const char *why) {
    return vqxc_error(VQXC_E_CACHE, site_data_bad_target, "cache copy: target %s refused (%s)",
                      path != nullptr ? path : "(none)", why);
}

// A private folder beside the target, removed with whatever it still holds.
struct site_data_temp_folder {
    std::string path;
    ~site_data_temp_folder() {
        if (path.empty()) return;
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};

} // namespace

int vqxc_site_copy_cache(vqxc_site_data_t *d, const vqxc_copy_progress_t *progress, vqxdb_t *target,
                         int32_t from, int32_t to, bool check_range) {
    if (!d->cache_open) return site_data_no_cache();
    if (target == nullptr || target->ops == nullptr)
        return vqxc_error(VQXC_E_CACHE, VQXDB_E_ARGUMENT, "cache copy: no target database");
    vqxdb_copy_progress_t p{};
    if (progress != nullptr && progress->host != nullptr) {
        p.callback = site_data_copy_report;
        p.user = const_cast<vqxs_host_sink_t *>(progress->host);
        p.first = progress->first;
        p.last = progress->last;
    }
    if (vqxdb_lock(&d->cache, false) != 0) return site_data_cache_lock_failed();
    int rc = vqxdb_copy(target, &d->cache, nullptr, from, to, check_range, &p);
    int unlock = vqxdb_unlock(&d->cache);
    if (rc == VQXDB_E_CANCELLED) return vqxc_error(VQXDB_E_CANCELLED, 0, "cache copy cancelled");
    if (rc != 0) return vqxc_error(VQXC_E_CACHE, rc, "copying the cache data failed");
    if (unlock != 0) return site_data_cache_unlock_failed(unlock);
    return 0;
}

int vqxc_site_copy_cache_file(vqxc_site_data_t *d, const vqxc_copy_progress_t *progress,
                              const char *path, int32_t from, int32_t to, bool check_range) {
    namespace fs = std::filesystem;
    if (path == nullptr || path[0] != '/') return site_data_refuse_target(path, "not absolute");
    const fs::path target(path);
    std::error_code ec;
    if (!target.has_filename() || fs::is_directory(target, ec))
        return site_data_refuse_target(path, "a folder");
    if (!fs::is_directory(target.parent_path(), ec))
        return site_data_refuse_target(path, "no such folder");
    const std::string cache_file = site_data_file(d->cache_path);
    if (!cache_file.empty() && fs::equivalent(target, cache_file, ec))
        return site_data_refuse_target(path, "the cache itself");
    if (!d->cache_open) return site_data_no_cache();

    site_data_temp_folder temp;
    std::string pattern = (target.parent_path() / ".vqxc-copy-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr)
        return vqxc_error(VQXC_E_CACHE, errno, "cache copy: cannot make a folder beside %s", path);
    temp.path = pattern;
    const std::string file = temp.path + "/copy.dat";

    vqxdb_global_init();
    vqxdb_t db;
    vqxdb_init(&db);
    vqxdb_open_options_t options;
    vqxdb_open_options_init(&options);
    int rc = vqxdb_open(&db, ("fdb:" + file).c_str(), 0, &options, 0);
    if (rc != 0) return vqxc_error(VQXC_E_CACHE, rc, "cache copy: cannot make %s", path);
    rc = vqxc_site_copy_cache(d, progress, &db, from, to, check_range);
    int closed = vqxdb_close(&db);
    if (rc != 0) return rc;
    if (closed != 0) return vqxc_error(VQXC_E_CACHE, closed, "cache copy: cannot close %s", path);
    if (rename(file.c_str(), path) != 0)
        return vqxc_error(VQXC_E_CACHE, errno, "cache copy: cannot write %s", path);
    return 0;
}
