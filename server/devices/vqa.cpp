// The receiver device classes of the mobile-app loggers (the VQA row; vgb.cpp has the other).
#include "devices/vqa.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <utility>

#include "base/config.h"
#include "base/vqxs.h"
#include "common/byteorder.h"
#include "common/cfg.h"
#include "common/list.h"
#include "common/log.h"
#include "common/sys/time.h"
#include "db/vqxdb.h"
#include "devices/device_services.h"
#include "devices/device_status.h"
#include "devices/log_image.h"
#include "records/device_records.h"
#include "records/radio_logger_records.h"
#include "records/receiver_record.h"

namespace {

constexpr uint32_t vqadev_poll_ms = 1000;
constexpr uint16_t vqadev_cache_version = 1;
// A unit that has not reported within this many of its intervals is missing.
constexpr uint32_t vqadev_interval_factor = 3;
constexpr uint32_t vqadev_default_interval_s = 600;
constexpr size_t vqadev_name_size = 64;
constexpr uint64_t vqadev_save_period_s = 60;
const char vqadev_position_info[] =
    "f3.5|°|888.88888|0|4|c3340000|43340000|7fc00000|7fc00000|7";

class vqadev_lock {
  public:
    explicit vqadev_lock(vqxs_device_t *device) : device_(device) { vqxs_device_lock(device_); }
    ~vqadev_lock() { vqxs_device_unlock(device_); }
    vqadev_lock(const vqadev_lock &) = delete;
    vqadev_lock &operator=(const vqadev_lock &) = delete;

  private:
    vqxs_device_t *device_;
};

// The class's bookkeeping of a unit, beside it in the list's order.
struct vqadev_seen {
    uint32_t serial = 0;
    const uint8_t *record = nullptr; // the record the published list points to
    uint32_t taken = 0;              // the driver's revision of the record taken in
    uint32_t activity = 0;           // the driver's last activity seen (nonzero)
    uint32_t driver_activity = 0;    // the driver's last activity of the record taken in
    // The last contact (Unix seconds, 0 none). The class keeps it here and writes it into the
    // record with every record taken in: the driver's copy of the class block does not follow
    // it (a contact with each report is not an edit request 1 takes back).
    uint32_t contact = 0;
    // What the link state follows from besides the contact, as of the record taken in last
    // (link_known), and the link state the record holds.
    bool link_known = false;
    bool level_off = false;
    uint32_t interval = 0;
    uint8_t link = 0;
    bool weighed = false;            // the events were last weighed on the record at:
    uint32_t weighed_revision = 0;   //   the driver's revision
    uint32_t weighed_edits = 0;      //   and the class's edits
    std::vector<uint8_t> raised;     // the events raised
};

// The units' records are the published ones: the current-data record's list points to them,
// and once the snapshot was made whole from them they are its own unit bytes (placed: each
// unit's bytes at its place in the snapshot, its record vector freed), so that request 1 and
// the class write the bytes clients read and only the fields before the units are patched.
// They are written under the device lock (request 1 takes it as the list's guard) and read
// without it on the poll thread, the only one that writes them; function 2 reads them under it.
// The snapshot is made anew apart from the placed bytes and takes their place whole.
struct vqadev_state {
    const vqadev_row_t *row = nullptr;
    vqa_logger_list_t list;                      // the driver's units, kept across polls
    std::vector<vqadev_seen> seen;               // per unit of the list
    vqxc_receiver_data_t published{};            // non-owning: the list's records
    std::vector<vqxc_receiver_unit_ref_t> changed; // the units made again by this poll
    bool relinked = false;                       // the published list changed its members
    bool placed = false;                         // units' bytes are in the snapshot
    uint32_t now = 0;                            // the poll's time (Unix seconds)
    uint32_t contact_at = 0, link_at = 0;        // the class's fields in a unit record
    uint32_t pack_revision = 0;
    uint32_t saved_changes = 0xFFFFFFFFu;
    uint32_t saved_visible = 0xFFFFFFFFu;
    uint64_t dirty_since = 0; // monotonic seconds of the first change not saved, 0 none
    std::string networks;
    ztlog_open_param_t param{};
};

struct vqadev_private_t {
    vqadev_state *state;
};

vqadev_state *vqadev_get(vqxs_device_t *device) {
    auto *p = static_cast<vqadev_private_t *>(device->private_data);
    return p != nullptr ? p->state : nullptr;
}

const vqa_unit_layout_t &vqadev_layout(const vqadev_state *st) { return *st->row->model->unit; }

uint8_t *vqadev_block(const vqadev_state *st, vqa_logger_t &l) {
    return vqa_logger_data(l) + vqadev_layout(st).class_block;
}

std::string vqadev_cache_name(const vqadev_state *st, const vqxs_device_t *device) {
    return std::string(st->row->cache_prefix) + "_" + std::to_string(device->id) + ".dat";
}

vqa_logger_t *vqadev_find(vqadev_state *st, uint32_t serial) {
    auto it = std::lower_bound(st->list.loggers.begin(), st->list.loggers.end(), serial,
                               [](const vqa_logger_t &l, uint32_t s) { return l.serial < s; });
    if (it != st->list.loggers.end() && it->serial == serial) return &*it;
    return nullptr;
}

// The unit of a serial, made (a zeroed record) when request 1 did not list it yet. Under the
// device lock.
vqa_logger_t *vqadev_unit(vqadev_state *st, uint32_t serial) {
    if (vqa_logger_t *l = vqadev_find(st, serial)) return l;
    auto at = std::lower_bound(st->list.loggers.begin(), st->list.loggers.end(), serial,
                               [](const vqa_logger_t &l, uint32_t s) { return l.serial < s; });
    vqa_logger_t fresh;
    fresh.serial = serial;
    fresh.record.assign(vqadev_layout(st).size, 0);
    vqx::put_le32(fresh.record.data(), serial);
    st->list.visible_changes++;
    return &*st->list.loggers.insert(at, std::move(fresh));
}

// The request 1 guard: the device lock.
void vqadev_guard(void *user, bool enter) {
    auto *device = static_cast<vqxs_device_t *>(user);
    if (enter)
        vqxs_device_lock(device);
    else
        vqxs_device_unlock(device);
}

// Under the device lock: the bookkeeping follows the list's units (by serial, units only come),
// and the published list points to their records; when its members changed, the next
// snapshot is made whole (relinked).
void vqadev_align(vqadev_state *st) {
    const std::vector<vqa_logger_t> &loggers = st->list.loggers;
    bool same = st->seen.size() == loggers.size() &&
                list_count(&st->published.units) == loggers.size();
    for (size_t i = 0; same && i < loggers.size(); ++i)
        same = st->seen[i].serial == loggers[i].serial &&
               st->seen[i].record == vqa_logger_data(loggers[i]);
    if (same) return;
    std::vector<vqadev_seen> seen(loggers.size());
    size_t from = 0;
    for (size_t i = 0; i < loggers.size(); ++i) {
        while (from < st->seen.size() && st->seen[from].serial < loggers[i].serial) from++;
        if (from < st->seen.size() && st->seen[from].serial == loggers[i].serial)
            seen[i] = std::move(st->seen[from++]);
        else // a unit new to the list: its record holds its last contact
            seen[i].contact = vqx::get_le32(vqa_logger_data(loggers[i]) + st->contact_at);
        seen[i].serial = loggers[i].serial;
        seen[i].record = vqa_logger_data(loggers[i]);
        seen[i].weighed = false;
        seen[i].link_known = false;
    }
    st->seen = std::move(seen);
    // The published list: one node per unit, in the list's order.
    list_t &units = st->published.units;
    while (list_count(&units) > loggers.size()) list_remove_node(&units, list_last(&units));
    list_node_t *node = list_first(&units);
    for (size_t i = 0; i < loggers.size(); ++i) {
        void *record = const_cast<uint8_t *>(vqa_logger_data(loggers[i]));
        if (node != nullptr) {
            list_node_set_data(&units, node, record);
            node = list_node_next(&units, node);
        } else if (list_append(&units, record) == nullptr) {
            throw std::bad_alloc();
        }
    }
    st->relinked = true;
}

// Under the device lock: the unit's link state by its last contact at the poll's time. What
// it follows from is read from the record once per record taken in; the record's link byte is
// read only then too (else it holds u.link).
void vqadev_link(vqadev_state *st, vqa_logger_t &l, vqadev_seen &u) {
    uint8_t *unit = vqa_logger_data(l);
    if (!u.link_known) {
        vqa_device_link_inputs(st->row->model, unit, &u.level_off, &u.interval);
        u.link = unit[st->link_at];
        u.link_known = true;
    }
    const uint8_t link =
        vqa_device_link_of(u.level_off, u.interval, u.contact != 0, st->now - u.contact);
    if (u.link == link) return;
    u.link = unit[st->link_at] = link;
    l.class_edits++;
    l.class_parts |= vqa_unit_parts_of(st->row->model, st->link_at, 1);
}

// Under the device lock, a record request 1 renewed taken in (once per driver revision): one
// whose driver record shows a newer activity made contact now; clients read the last contact
// (Unix seconds) in the activity's field, and the link state that follows from it.
void vqadev_take(vqadev_state *st, vqa_logger_t &l, vqadev_seen &u) {
    if (l.revision == u.taken) return;
    u.taken = l.revision;
    uint8_t *unit = vqa_logger_data(l);
    uint8_t *activity_at = unit + vqadev_layout(st).last_activity;
    const uint32_t activity = vqx::get_le32(activity_at);
    u.driver_activity = activity;
    if (activity != 0 && activity != u.activity) {
        u.activity = activity;
        u.contact = st->now;
        st->list.changes++;
    }
    vqx::put_le32(unit + st->contact_at, u.contact);
    vqx::put_le32(activity_at, u.contact);
    u.link_known = false;
    vqadev_link(st, l, u);
}

// Request 1's step on a record it renewed, in its hold of the device lock: taken in at once
// unless the unit came this poll (the poll takes it in once the bookkeeping follows the list).
void vqadev_renewed(void *user, vqa_logger_t *l, size_t index) {
    auto *st = static_cast<vqadev_state *>(user);
    // The fields the step writes and reads, of a unit a few places on, asked of the cache
    // ahead (request 1 renews the units mostly in the list's order).
    constexpr size_t ahead = 4;
    if (index + ahead < st->list.loggers.size() &&
        vqa_logger_sized(st->list.loggers[index + ahead], vqadev_layout(st).size)) {
        const uint8_t *next = vqa_logger_data(st->list.loggers[index + ahead]);
        __builtin_prefetch(next + st->contact_at, 1, 3);
        __builtin_prefetch(next + st->link_at, 1, 3);
        __builtin_prefetch(next + vqadev_layout(st).level, 0, 3);
        __builtin_prefetch(next + vqadev_layout(st).stored, 0, 3);
    }
    if (index < st->seen.size() && st->seen[index].serial == l->serial &&
        st->seen[index].record == vqa_logger_data(*l))
        vqadev_take(st, *l, st->seen[index]);
}

// On the poll thread (the one that writes the units) or at the stop.
int vqadev_cache_save(vqxs_device_t *device, vqadev_state *st) {
    const vqa_unit_layout_t &L = vqadev_layout(st);
    {
        vqadev_lock lock(device);
        vqadev_align(st);
    }
    // The units hold the last contact in the activity's field; the file keeps the driver's
    // activity there, as the driver gave it.
    std::vector<uint8_t> copies(st->list.loggers.size() * size_t(L.size));
    std::vector<std::pair<const void *, size_t>> blocks;
    for (size_t i = 0; i < st->list.loggers.size(); ++i) {
        const vqa_logger_t &l = st->list.loggers[i];
        if (l.serial == 0 || !vqa_logger_sized(l, L.size)) continue;
        uint8_t *copy = copies.data() + blocks.size() * size_t(L.size);
        std::memcpy(copy, vqa_logger_data(l), L.size);
        vqx::put_le32(copy + L.last_activity, st->seen[i].driver_activity);
        blocks.emplace_back(copy, L.size);
    }
    int rc = receiver_cache_save(device, st->row->keyword, vqadev_cache_name(st, device),
                                 vqadev_cache_version, blocks);
    if (rc == 0) {
        st->saved_changes = st->list.changes;
        st->saved_visible = st->list.visible_changes;
        st->dirty_since = 0;
    }
    return rc;
}

// ---- reports into the data cache ----

struct vqadev_write_job {
    const vqadev_state *st;
    const std::vector<vqa_report_set_t> *sets;
    std::string db_name;
};

int vqadev_write_report(vqxdb_t *db, const vqadev_write_job &job, uint32_t serial,
                        const vqa_report_t &r, uint32_t *newest) {
    const vqa_model_t *m = job.st->row->model;
    const std::string unit = vqa_device_unit_path(job.db_name.c_str(), serial);
    int32_t to = std::max<int32_t>(int32_t(r.meta.start), int32_t(r.meta.end));
    for (const vqa_sample_t &s : r.samples) to = std::max(to, s.time);
    const int32_t from = std::max<int32_t>(0, int32_t(r.meta.start ? r.meta.start : uint32_t(to)));
    char name[VQA_TEXT_SIZE] = {};
    if (const vqa_logger_t *l = vqadev_find(const_cast<vqadev_state *>(job.st), serial))
        std::memcpy(name, vqa_logger_data(*l) + m->unit->dev_name, 16);
    int rc = receiver_write_pack(db, unit, receiver_pack_id(serial, r.meta.id, int32_t(r.meta.start)),
                                 from, to, vqa_device_pack(serial, r, name));
    for (const vqa_sample_t &s : r.samples) {
        if (rc != 0) return rc;
        if (s.time < 0) continue;
        const std::string series = vqa_device_series(m, r.meta.config, s.input);
        if (series.empty()) continue;
        uint8_t record[9] = {};
        vqx::put_le32(record, uint32_t(s.time));
        const char *info = vqadev_position_info;
        if (s.input < m->inputs) {
            const logger_kind_t *k = logger_kind_of(s.kind);
            if (k == nullptr) continue;
            info = k->info;
            vqx::put_le32(record + 4, logger_kind_value(k, uint16_t(s.value)));
        } else {
            const float f = float(s.coordinate);
            uint32_t bits = 0;
            std::memcpy(&bits, &f, 4);
            vqx::put_le32(record + 4, bits);
        }
        rc = vqxs_device_data_write(db, (unit + "/" + series).c_str(), info, record);
        if (uint32_t(s.time) > *newest) *newest = uint32_t(s.time);
    }
    return rc;
}

int vqadev_writer(vqxs_device_t *, vqxdb_t *db, void *user, uint32_t *time) {
    const auto *job = static_cast<const vqadev_write_job *>(user);
    uint32_t newest = *time;
    for (const vqa_report_set_t &set : *job->sets)
        for (const vqa_report_t &r : set.reports) {
            int rc = vqadev_write_report(db, *job, set.serial, r, &newest);
            if (rc != 0) return rc;
        }
    *time = newest;
    return 0;
}

// The reports into the data cache (flushed), the units with the positions of the stored
// reports saved, then acknowledged: 0 or the first error (reports not acknowledged are offered
// again, and the packs and samples they rewrite replace what is there).
int vqadev_reports(vqxs_device_t *device, vqadev_state *st, const vqxs_device_request_t &base) {
    const vqa_model_t *m = st->row->model;
    std::vector<vqa_report_set_t> sets;
    int rc = vqxs_device_call_on<vqa_reports_request>(device, base, &sets);
    if (rc != 0) return rc;
    bool any = false;
    for (const vqa_report_set_t &s : sets) any = any || !s.reports.empty();
    if (any) {
        vqadev_write_job job{st, &sets, device->db_name};
        uint32_t t = 0;
        rc = vqxs_device_write_log_data(device, vqadev_writer, &job, &t, true, nullptr);
        if (rc != 0) return rc;
        st->pack_revision++;
    }
    if (!sets.empty()) {
        vqadev_lock lock(device);
        for (const vqa_report_set_t &s : sets) {
            if (s.serial == 0) continue;
            vqa_logger_t *l = vqadev_unit(st, s.serial);
            uint8_t *block = vqadev_block(st, *l);
            vqa_positions_put(m, &s.positions, vqa_logger_data(*l)[m->unit->hidden], block);
            for (const vqa_report_t &r : s.reports) vqa_device_note_report(m, block, r);
            l->class_edits++;
            const uint64_t block_parts =
                vqa_unit_parts_of(m, m->unit->class_block, m->unit->class_block_size);
            l->parts |= block_parts;
            l->class_parts |= block_parts;
            st->list.changes++;
        }
    }
    // Saved before reports are acknowledged (their positions must be on disk first) and when
    // units came or went; other changes of the units' current data at most once a minute.
    if (st->list.changes != st->saved_changes) {
        const uint64_t now = sys_tick_sec();
        if (st->dirty_since == 0) st->dirty_since = now;
        if (!sets.empty() || st->list.visible_changes != st->saved_visible ||
            now - st->dirty_since >= vqadev_save_period_s) {
            rc = vqadev_cache_save(device, st);
            if (rc != 0) return rc;
        }
    }
    if (sets.empty()) return 0;
    return vqxs_device_call_on<vqa_reports_taken_request>(device, base, &sets);
}


// ---- configuration and poll ----

int vqadev_config(const vqadev_row_t *row, vqxs_device_t *device, vqxs_device_config_t *config) {
    auto *p = static_cast<vqadev_private_t *>(device->private_data);
    device->data_version = VQXC_VQA_RECORD_VERSION;
    if (p->state == nullptr) {
        p->state = new (std::nothrow) vqadev_state();
        if (p->state == nullptr) return vqxs_error_no_memory();
        list_init(&p->state->published.units, false);
        p->state->list.guard = vqadev_guard;
        p->state->list.guard_user = device;
        p->state->list.renewed = vqadev_renewed;
        p->state->list.renewed_user = p->state;
    }
    vqadev_state *st = p->state;
    st->row = row;
    st->contact_at = row->model->unit->class_block + vqa_device_block_contact(row->model);
    st->link_at = row->model->unit->class_block + vqa_positions_end(row->model);
    const int max_clients = cfg_get_int_at(config->tree, config->section, "max_clients", 0);
    const char *networks = cfg_get_value_at(config->tree, config->section, "networks");
    st->networks = networks != nullptr ? networks : "";
    st->param = ztlog_open_param_t{};
    st->param.max_clients = max_clients > 0 ? uint32_t(max_clients) : 0;
    st->param.networks = st->networks.empty() ? nullptr : st->networks.c_str();
    int rc = vqxs_device_open(device, &st->param);
    if (rc != 0) return rc;

    // The units of the last run go back to the driver with where their readings stood, and
    // the logs known incomplete with them.
    std::vector<std::vector<uint8_t>> blocks;
    rc = receiver_cache_load(device, vqadev_cache_name(st, device), vqadev_cache_version,
                             row->model->unit->size, &blocks);
    if (rc != 0)
        vqxs_log(SYS_LOG_WARNING, "%s (%s): cache file not read (%08x), units start afresh",
                 row->keyword, device->name, unsigned(rc));
    std::vector<vqa_logger_t> saved;
    for (std::vector<uint8_t> &b : blocks) {
        vqa_logger_t l;
        l.serial = vqx::get_le32(b.data());
        l.record = std::move(b);
        if (l.serial != 0 && !vqadev_find(st, l.serial) &&
            std::none_of(saved.begin(), saved.end(),
                         [&](const vqa_logger_t &o) { return o.serial == l.serial; }))
            saved.push_back(std::move(l));
    }
    if (saved.empty()) return 0;
    rc = vqxs_device_call_direct<vqa_restore_request>(device, &saved);
    if (rc != 0) {
        vqxs_log(SYS_LOG_WARNING, "%s (%s): units not restored (%08x)", row->keyword,
                 device->name, unsigned(rc));
        return 0;
    }
    std::sort(saved.begin(), saved.end(),
              [](const vqa_logger_t &a, const vqa_logger_t &b) { return a.serial < b.serial; });
    // The driver took the records' last activity as its own (the same value is no contact);
    // clients read the last contact in that field.
    const vqa_unit_layout_t &L = *row->model->unit;
    const uint32_t contact_at = L.class_block + vqa_device_block_contact(row->model);
    std::vector<std::pair<uint32_t, uint32_t>> activity; // serial, the driver's
    for (vqa_logger_t &l : saved) {
        vqa_pending_set_t pending;
        pending.serial = l.serial;
        pending.logs = vqa_device_pending(row->model, vqadev_block(st, l));
        if (!pending.logs.empty())
            vqxs_device_call_direct<vqa_pending_request>(device, &pending);
        activity.emplace_back(l.serial, vqx::get_le32(l.record.data() + L.last_activity));
        vqx::put_le32(l.record.data() + L.last_activity, vqx::get_le32(l.record.data() + contact_at));
    }
    {
        vqadev_lock lock(device);
        for (vqa_logger_t &l : saved) st->list.loggers.push_back(std::move(l));
        std::sort(st->list.loggers.begin(), st->list.loggers.end(),
                  [](const vqa_logger_t &a, const vqa_logger_t &b) { return a.serial < b.serial; });
        vqadev_align(st);
        for (const auto &[serial, seen] : activity) {
            auto it = std::lower_bound(st->seen.begin(), st->seen.end(), serial,
                                       [](const vqadev_seen &u, uint32_t s) { return u.serial < s; });
            if (it != st->seen.end() && it->serial == serial)
                it->activity = it->driver_activity = seen;
        }
    }
    st->saved_changes = st->list.changes;
    st->saved_visible = st->list.visible_changes;
    return 0;
}

// The poll's view of the published list, handed to the snapshot's patch.
struct vqadev_publish_job {
    vqxs_device_t *device;
    vqadev_state *st;
    bool whole;
    bool failed; // the snapshot could not be made anew: it stays as it was
};

// Whether a snapshot holds the list's units where placing expects them.
bool vqadev_fits(const vqadev_state *st, const pbuf_t *snapshot) {
    const size_t count = std::min<size_t>(st->list.loggers.size(), 0xFFFFu);
    return snapshot->length == 4 + VQXC_RECEIVER_HEADER_SIZE + count * vqadev_layout(st).size;
}

// Under the device lock, with the snapshot just made whole from the units: their bytes are
// its own from now on (their records freed), as far as it holds them.
void vqadev_place(vqadev_state *st, pbuf_t *snapshot) {
    const uint32_t size = vqadev_layout(st).size;
    std::vector<vqa_logger_t> &loggers = st->list.loggers;
    const size_t count = std::min<size_t>(loggers.size(), 0xFFFFu);
    const uint32_t units_at = 4 + VQXC_RECEIVER_HEADER_SIZE;
    list_t &published = st->published.units;
    list_node_t *node = list_first(&published);
    for (size_t i = 0; i < count && node != nullptr; ++i, node = list_node_next(&published, node)) {
        vqa_logger_t &l = loggers[i];
        l.bytes = snapshot->data + units_at + i * size;
        std::vector<uint8_t>().swap(l.record);
        st->seen[i].record = l.bytes;
        list_node_set_data(&published, node, l.bytes);
    }
    st->placed = true;
}

// The snapshot brought up to date: the units' bytes are its own, so only the fields before
// them are written, unless the list's members changed (or the units are not placed yet):
// then it is made anew, apart from the bytes some of its units still read from, and takes
// their place. Never declines while units are placed (a rebuild in place would read the bytes
// it writes).
int vqadev_patch(pbuf_t *snapshot, void *record, int32_t, void *user) {
    auto *job = static_cast<vqadev_publish_job *>(user);
    vqadev_state *st = job->st;
    auto *data = static_cast<vqxc_receiver_data_t *>(record);
    if (!job->whole &&
        vqxc_receiver_data_patch(snapshot, 4, data, vqadev_layout(st).size, nullptr, 0) == 0)
        return 0;
    pbuf_t fresh;
    pbuf_init(&fresh);
    // A snapshot whose units are not where placing puts them is not taken either: the units
    // placed in the old one would be left pointing into freed bytes.
    if (vqxs_device_snapshot_encode(job->device, &fresh) != 0 || !vqadev_fits(st, &fresh)) {
        pbuf_free(&fresh);
        if (!st->placed) return 1;
        job->failed = true;
        return 0;
    }
    std::swap(*snapshot, fresh);
    pbuf_free(&fresh);
    vqadev_place(st, snapshot);
    return 0;
}

// The published units: their records, in the list's order, with their link states; a unit's
// events are weighed again only when the driver's record or the class's edits changed since.
int vqadev_publish(vqxs_device_t *device, vqadev_state *st) {
    vqadev_publish_job job{device, st, false, false};
    {
        vqadev_lock lock(device);
        vqadev_align(st);
        job.whole = st->relinked || !st->placed;
        st->relinked = false;
        st->changed.clear();
        for (size_t i = 0; i < st->list.loggers.size(); ++i) {
            vqa_logger_t &l = st->list.loggers[i];
            vqadev_seen &u = st->seen[i];
            vqadev_link(st, l, u);
            if (u.weighed && u.weighed_revision == l.revision && u.weighed_edits == l.class_edits)
                continue;
            l.parts = 0;
            u.weighed = true;
            u.weighed_revision = l.revision;
            u.weighed_edits = l.class_edits;
            st->changed.push_back({uint32_t(i), vqa_logger_data(l), 0, 0});
        }
        st->published.list_revision = st->list.visible_changes;
        st->published.revision2 = st->list.changes;
        st->published.pack_revision = st->pack_revision;
        st->published.now = st->now;
    }
    st->published.server_keeps_data = vqxs_device_get_auto_log_read(device) ? 1 : 0;
    // With the lock taken again: the status event is raised outside it.
    int rc = vqxs_device_set_status_patch(device, VQXS_DEVICE_STATUS_OK, &st->published,
                                          vqadev_patch, &job);
    if (job.failed) {
        st->relinked = true;
        if (rc == 0) rc = vqxs_error_no_memory();
    }
    return rc;
}

int vqadev_poll(vqxs_device_t *device, vqxs_device_poll_t *poll, bool *) {
    vqadev_state *st = vqadev_get(device);
    poll->interval_ms = device->poll_period != 0 ? device->poll_period : vqadev_poll_ms;
    if (st == nullptr) return VQXS_E_INTERNAL;
    const vqa_model_t *m = st->row->model;
    st->now = sys_time_now();
    int rc = vqxs_device_call_on<vqa_data_request>(device, poll->request, &st->list);
    if (rc != 0) {
        if (rc == VQXS_E_LOCKED) return rc;
        return vqxs_device_comm_error(device, rc);
    }
    {
        // The records request 1 renewed that its step did not take in (units that came).
        vqadev_lock lock(device);
        vqadev_align(st);
        for (size_t i = 0; i < st->list.loggers.size(); ++i)
            vqadev_take(st, st->list.loggers[i], st->seen[i]);
    }
    const int result = vqadev_reports(device, st, poll->request);
    vqxs_device_set_comm_time(device, 0, false);
    const int status_rc = vqadev_publish(device, st);
    // Events change only as the units' states do (a unit made again); a hidden unit's go off.
    const size_t link_at = st->link_at;
    for (const vqxc_receiver_unit_ref_t &c : st->changed) {
        const uint8_t *unit = vqa_logger_data(st->list.loggers[c.index]);
        std::vector<uint8_t> on;
        if (!unit[m->unit->hidden])
            on = vqa_device_alarms(st->row->keyword, m, unit, unit[link_at]);
        receiver_raise_changes(device, st->list.loggers[c.index].serial,
                               &st->seen[c.index].raised, on);
    }
    return result != 0 ? result : status_rc;
}

int vqadev_event_text(const vqadev_row_t *row, vqxs_device_event_text_t *text) {
    if (text->buffer == nullptr || text->size <= 0) return VQXS_E_NOT_SUPPORTED;
    int kind = 0;
    uint32_t channel = 0;
    if (!vqxc_receiver_alarm_of(vqxc_receiver_alarms(row->keyword), text->event, &kind, &channel))
        return VQXS_E_NOT_SUPPORTED;
    const unsigned serial = unsigned(uint32_t(text->param));
    if (kind == VQXC_RECEIVER_ALARM_MISSING)
        std::snprintf(text->buffer, size_t(text->size), "%s nr %u: brak komunikacji", row->keyword,
                      serial);
    else
        std::snprintf(text->buffer, size_t(text->size), "%s nr %u: kanał %u - %s", row->keyword,
                      serial, unsigned(channel + 1),
                      kind == VQXC_RECEIVER_ALARM_HIGH ? "próg górny" : "próg dolny");
    return 0;
}

void vqadev_stop(vqxs_device_t *device) {
    auto *p = static_cast<vqadev_private_t *>(device->private_data);
    if (p == nullptr || p->state == nullptr) return;
    // What changed since the last save (contacts, link states) is kept for the next start.
    if (p->state->row != nullptr && p->state->list.changes != p->state->saved_changes)
        vqadev_cache_save(device, p->state);
    vqadev_state *st = nullptr;
    {
        vqadev_lock lock(device);
        receiver_release_published(device, &p->state->published);
        st = p->state;
        p->state = nullptr;
    }
    delete st;
}

// ---- device functions ----

// Function 2: the unit's stored data (its series and report packs) as a database image.
int vqadev_read_memory(vqxs_device_t *device, const receiver_unit_request_t &unit_request,
                       receiver_image_t &image) {
    vqadev_state *st = vqadev_get(device);
    if (st == nullptr) return VQXS_E_INTERNAL;
    const vqa_model_t *m = st->row->model;
    const std::string unit = vqa_device_unit_path(device->db_name, unit_request.serial);
    std::vector<log_image_series_t> series;
    std::vector<std::string> seen;
    auto add = [&](const std::string &name, const char *info) {
        if (name.empty() || std::find(seen.begin(), seen.end(), name) != seen.end()) return;
        seen.push_back(name);
        series.push_back({unit + "/" + name, info, VQXDB_TYPE_DATA});
    };
    vqa_config_t c{};
    bool known = false;
    {
        // This runs on the client's thread: the poll's writes of the list are under the lock.
        vqadev_lock lock(device);
        if (const vqa_logger_t *l = vqadev_find(st, unit_request.serial)) {
            std::memcpy(c.kind, vqa_logger_data(*l) + m->unit->kind, m->inputs);
            known = true;
        }
    }
    if (known) {
        for (uint8_t i = 0; i < m->inputs; ++i)
            if (const logger_kind_t *k = logger_kind_of(c.kind[i])) add(vqa_device_series(m, c, i), k->info);
    }
    add("LAT", vqadev_position_info);
    add("LON", vqadev_position_info);
    series.push_back({unit, nullptr, VQXDB_TYPE_INFO_PACK});
    series.push_back({unit, nullptr, VQXDB_TYPE_PACK});
    return log_image_make(device, st->row->cache_prefix, series, &image.bytes, nullptr);
}

// Function 6: the unit leaves the device's list (hidden until it reports again).
int vqadev_remove(vqxs_device_t *device, const receiver_unit_request_t &,
                  vqxs_device_request_t *request) {
    return receiver_hide_unit(device, request, VQA_REQ_HIDE);
}

using vqadev_unit_record = vqxs_record<receiver_unit_request_t, vqxc_receiver_unit_serialize>;
using vqadev_image_record = vqxs_record<receiver_image_t, vqxc_receiver_image_serialize>;

const vqxs_device_command_entry_t vqadev_commands[] = {
    vqxs_device_function<vqadev_unit_record, vqadev_image_record, vqadev_read_memory>(
        VQA_DEV_READ_MEMORY, VQXS_RIGHT_READ | VQXS_RIGHT_OPERATE | VQXS_RIGHT_CONFIGURE,
        "Odczyt pamięci rejestracji"),
    vqxs_device_function<vqadev_unit_record, vqxs_no_record, vqadev_remove>(
        VQA_DEV_REMOVE, VQXS_RIGHT_CONFIGURE, "Usuwanie urządzenia z listy"),
    {-1, 0, nullptr, nullptr, nullptr, nullptr, 0},
};

uint32_t vqadev_block_extra(const vqa_model_t *m) {
    // After the link state and the name, on a 4-byte boundary.
    return (vqa_positions_end(m) + 1 + uint32_t(vqadev_name_size) + 3) & ~3u;
}

} // namespace

uint32_t vqa_device_block_contact(const vqa_model_t *m) { return vqadev_block_extra(m); }
uint32_t vqa_device_block_pending(const vqa_model_t *m) { return vqadev_block_extra(m) + 4; }

void vqa_device_link_inputs(const vqa_model_t *m, const uint8_t *unit, bool *level_off,
                            uint32_t *interval) {
    const vqa_unit_layout_t &L = *m->unit;
    const uint16_t level = vqx::get_le16(unit + L.level);
    *level_off = unit[L.version_valid] && (level < m->level_min || level > m->level_max);
    *interval = vqx::get_le16(unit + L.stored);
    if (*interval == 0) *interval = vqadev_default_interval_s;
}

uint8_t vqa_device_link_of(bool level_off, uint32_t interval, bool contact, uint32_t age) {
    if (level_off) return 3;
    if (!contact) return 0;
    return age <= interval * vqadev_interval_factor ? 2 : 0;
}

uint8_t vqa_device_link_state(const vqa_model_t *m, const uint8_t *unit, bool contact,
                              uint32_t age) {
    bool level_off = false;
    uint32_t interval = 0;
    vqa_device_link_inputs(m, unit, &level_off, &interval);
    return vqa_device_link_of(level_off, interval, contact, age);
}

std::vector<uint8_t> vqa_device_alarms(const char *keyword, const vqa_model_t *m,
                                       const uint8_t *unit, uint8_t link) {
    const vqa_unit_layout_t &L = *m->unit;
    const vqxc_receiver_alarms_t *row = vqxc_receiver_alarms(keyword);
    std::vector<uint8_t> on;
    if (row == nullptr) return on;
    auto set = [&on](int32_t id) {
        if (id < 0) return;
        if (on.size() <= size_t(id)) on.resize(size_t(id) + 1, 0);
        on[size_t(id)] = 1;
    };
    // Missing: a unit that reported once and not within its intervals since.
    if (link == 0 && vqx::get_le32(unit + L.class_block + vqa_device_block_contact(m)) != 0)
        set(vqxc_receiver_alarm_id(row, VQXC_RECEIVER_ALARM_MISSING, 0));
    if (!unit[L.data_valid] || !unit[L.valid]) return on;
    for (uint32_t c = 0; c < m->inputs && c < row->channels; ++c) {
        const bool present = unit[L.kind + c] != 0 && (L.enabled == 0 || unit[L.enabled + c] != 0);
        if (!present) continue;
        if (unit[L.flag_a + c]) set(vqxc_receiver_alarm_id(row, VQXC_RECEIVER_ALARM_LOW, c));
        if (unit[L.flag_b + c]) set(vqxc_receiver_alarm_id(row, VQXC_RECEIVER_ALARM_HIGH, c));
    }
    return on;
}

std::string vqa_device_unit_path(const char *db_name, uint32_t serial) {
    char full[400];
    vqxc_radio_series_name("", "", std::to_string(serial).c_str(), "", full, sizeof full);
    std::string name(full + 2); // past the empty site and device
    if (!name.empty() && name.back() == '/') name.pop_back();
    return std::string(db_name != nullptr ? db_name : "") + "/" + name;
}

std::string vqa_device_series(const vqa_model_t *m, const vqa_config_t &c, uint8_t input) {
    if (input == m->inputs) return "LAT";
    if (input == m->inputs + 1) return "LON";
    if (input > m->inputs) return "";
    return logger_kind_series(c.kind, 0, m->inputs, input);
}

std::vector<receiver_pack_entry_t> vqa_device_pack(uint32_t serial, const vqa_report_t &r,
                                                   const char *device_name) {
    int32_t to = std::max<int32_t>(int32_t(r.meta.start), int32_t(r.meta.end));
    for (const vqa_sample_t &s : r.samples) to = std::max(to, s.time);
    return {
        {"device_id", std::to_string(serial)},
        {"report_id", std::to_string(r.meta.id)},
        {"config_id", std::to_string(r.meta.config.values[0])},
        {"car", r.meta.text_a},
        {"route", r.meta.text_b},
        {"device_name", std::string(device_name, strnlen(device_name, 16))},
        {"time_from", std::to_string(r.meta.start)},
        {"time_to", std::to_string(to)},
    };
}

std::vector<vqa_pending_t> vqa_device_pending(const vqa_model_t *m, const uint8_t *block) {
    const uint8_t *p = block + vqa_device_block_pending(m);
    std::vector<vqa_pending_t> out;
    const uint8_t n = std::min<uint8_t>(p[0], VQA_DEV_PENDING_MAX);
    for (uint8_t i = 0; i < n; ++i)
        out.push_back({vqx::get_le32(p + 1 + 6 * i), vqx::get_le16(p + 5 + 6 * i)});
    return out;
}

void vqa_device_note_report(const vqa_model_t *m, uint8_t *block, const vqa_report_t &r) {
    if (r.meta.end == 0 || r.meta.records == 0 || r.meta.records == 0xFFFF) return;
    std::vector<uint32_t> per(m->inputs, 0);
    for (const vqa_sample_t &s : r.samples)
        if (s.input < m->inputs) per[s.input]++;
    const uint32_t most = per.empty() ? 0 : *std::max_element(per.begin(), per.end());
    std::vector<vqa_pending_t> list = vqa_device_pending(m, block);
    list.erase(std::remove_if(list.begin(), list.end(),
                              [&](const vqa_pending_t &p) { return p.log_id == r.meta.id; }),
               list.end());
    if (most < r.meta.records) {
        if (list.size() >= VQA_DEV_PENDING_MAX) list.erase(list.begin());
        list.push_back({r.meta.id, uint16_t(most)});
    }
    uint8_t *p = block + vqa_device_block_pending(m);
    p[0] = uint8_t(list.size());
    for (size_t i = 0; i < list.size(); ++i) {
        vqx::put_le32(p + 1 + 6 * i, list[i].log_id);
        vqx::put_le16(p + 5 + 6 * i, list[i].records);
    }
}

namespace {

int vqadev_stop_query(vqxs_device_t *device) {
    vqadev_stop(device);
    return 0;
}

template <const vqadev_row_t *Row>
int vqadev_configure(vqxs_device_t *device, vqxs_device_config_t *config) {
    return vqadev_config(Row, device, config);
}

// The texts of the units' events, the model's.
template <const vqadev_row_t *Row> int vqadev_row_query(vqxs_device_t *, int32_t code, void *arg) {
    if (code != VQXS_QUERY_EVENT_TEXT) return VQXS_E_NOT_SUPPORTED;
    return vqadev_event_text(Row, static_cast<vqxs_device_event_text_t *>(arg));
}

// A model's class row: its keyword, driver and record codec from its row, the family's functions.
template <const vqadev_row_t *Row> vqxs_device_class_ops_t vqadev_class() {
    return {
        .keyword = Row->keyword,
        .driver = Row->driver,
        .private_size = sizeof(vqadev_private_t),
        .data_size = sizeof(vqxc_receiver_data_t),
        .data_serializer = Row->data_serializer,
        .configure = vqadev_configure<Row>,
        .poll = vqadev_poll,
        .stop = vqadev_stop_query,
        .functions = vqadev_commands,
        .query = vqadev_row_query<Row>,
    };
}

} // namespace

const vqadev_row_t vqadev_vqa = {"VQA", &vqa_model_vqa, &dev_vqa_driver, "vqa",
                                 vqxc_vqa_data_serialize};
const vqxs_device_class_ops_t vqa_device_class = vqadev_class<&vqadev_vqa>();
const vqxs_device_class_ops_t vgb_device_class = vqadev_class<&vqadev_vgb>();

int vqa_device_query(vqxs_device_t *device, int32_t code, void *arg) {
    return vqxs_device_class_query(&vqa_device_class, device, code, arg);
}
