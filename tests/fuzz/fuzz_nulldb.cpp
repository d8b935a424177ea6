// The null backend's table-list packet: vqxdb_open("fake:") and vqxdb_reload with packets a
// server would send (a flag of per-day checksums, a count, then per table: type, name, info,
// record count, first and last time, the server's number, the change counter; texts as
// blocks with a u32 length).
//
// Input: one to three packets on the same handle, so that later ones merge into the list the
// earlier ones left. The first byte gives the number of packets (1 + byte % 3); every packet
// but the last is preceded by its u16 length (little-endian, cut to what is left).
//
// Checked against the packet decoded here: a packet taken in whole gives exactly its tables
// (the last entry of a name wins, names and infos cut to 80 bytes); a refused one leaves the
// list and the checksum flag as they were; a descriptor of a table still listed stays the same
// object when the packet is in the list's order; progress runs from 0 up to 100.
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "common/pbuf.h"
#include "db/tablelist.h"
#include "db/vqxdb.h"
#include "fuzz.h"

namespace {

struct entry {
    int32_t type = 0;
    std::string name, info;
    uint32_t rec_count = 0, t_min = 0, t_max = 0, id = 0, update_id = 0;
};

using key_t_ = std::pair<int32_t, std::string>;

// Order of the table list: type (signed), then name (bytes).
bool key_less(const key_t_ &a, const key_t_ &b) {
    if (a.first != b.first) return a.first < b.first;
    return std::strcmp(a.second.c_str(), b.second.c_str()) < 0;
}

struct key_order {
    bool operator()(const key_t_ &a, const key_t_ &b) const { return key_less(a, b); }
};

// The packet as the server meant it: false when it ends early.
struct decoder {
    const uint8_t *p;
    size_t left;
    bool u32(uint32_t *v) {
        if (left < 4) return false;
        *v = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
        p += 4;
        left -= 4;
        return true;
    }
    bool text(std::string *s, size_t cut) {
        uint32_t n = 0;
        if (!u32(&n) || n > left) return false;
        const char *c = reinterpret_cast<const char *>(p);
        *s = std::string(c, strnlen(c, n));
        if (s->size() > cut) s->resize(cut);
        p += n;
        left -= n;
        return true;
    }
};

bool decode(const uint8_t *data, size_t size, bool *checksums, std::vector<entry> *out) {
    decoder d{data, size};
    if (d.left < 1) return false;
    *checksums = *d.p != 0;
    d.p++;
    d.left--;
    uint32_t n = 0;
    if (!d.u32(&n)) return false;
    for (uint32_t i = 0; i < n; i++) {
        entry e;
        uint32_t type = 0;
        if (!d.u32(&type) || !d.text(&e.name, VQXDB_NAME_MAX) || !d.text(&e.info, VQXDB_INFO_MAX) ||
            !d.u32(&e.rec_count) || !d.u32(&e.t_min) || !d.u32(&e.t_max) || !d.u32(&e.id) ||
            !d.u32(&e.update_id))
            return false;
        e.type = int32_t(type);
        out->push_back(std::move(e));
    }
    return true;
}

struct snapshot_row {
    vqxdb_table_t *table;
    vqxdb_table_t copy;
};

std::vector<snapshot_row> snapshot(vqxdb_t *db) {
    std::vector<snapshot_row> rows;
    vqxdb_iter_t it;
    for (vqxdb_table_t *t = vqxdb_table_first(db, &it); t; t = vqxdb_table_next(db, &it))
        rows.push_back({t, *t});
    return rows;
}

bool same_descriptor(const vqxdb_table_t &a, const vqxdb_table_t &b) {
    return a.type == b.type && std::strcmp(a.name_buf, b.name_buf) == 0 &&
           std::strcmp(a.info_buf, b.info_buf) == 0 && a.rec_count == b.rec_count &&
           a.t_min == b.t_min && a.t_max == b.t_max && a.update_id == b.update_id;
}

struct progress_log {
    std::vector<int> percents;
    bool other = false;
};

int on_progress(void *user, int code, int a, int b, void *ptr) {
    auto log = static_cast<progress_log *>(user);
    if (code == 1 && a == 2000 && b == 4 && ptr)
        log->percents.push_back(*static_cast<int *>(ptr));
    else
        log->other = true;
    return 0;
}

void reload_one(vqxdb_t *db, const uint8_t *data, size_t size) {
    bool checksums = false;
    std::vector<entry> entries;
    bool whole = decode(data, size, &checksums, &entries);

    const std::vector<snapshot_row> before = snapshot(db);
    const uint8_t checksums_before = db->checksums;
    progress_log progress;
    vqxdb_set_progress_callback(db, on_progress, &progress);

    pbuf_t pb;
    pbuf_init(&pb);
    FUZZ_CHECK(pbuf_assign(&pb, data, uint32_t(size)) == 0);
    int rc = vqxdb_reload(db, &pb);
    pbuf_free(&pb);
    vqxdb_set_progress_callback(db, nullptr, nullptr);

    std::vector<snapshot_row> after = snapshot(db);
    FUZZ_CHECK(!progress.other);
    for (size_t i = 1; i < progress.percents.size(); i++)
        FUZZ_CHECK(progress.percents[i - 1] <= progress.percents[i]);
    for (int p : progress.percents)
        FUZZ_CHECK(p >= 0 && p <= 100);

    if (!whole) {
        // Refused with the list as it was.
        FUZZ_CHECK(rc != 0);
        FUZZ_CHECK(db->checksums == checksums_before);
        FUZZ_CHECK(after.size() == before.size());
        for (size_t i = 0; i < after.size(); i++) {
            FUZZ_CHECK(after[i].table == before[i].table);
            FUZZ_CHECK(same_descriptor(after[i].copy, before[i].copy));
        }
        return;
    }
    FUZZ_CHECK(rc == 0);
    FUZZ_CHECK(db->checksums == (checksums ? 1 : 0));
    FUZZ_CHECK(!progress.percents.empty() && progress.percents.back() == 100);

    // Exactly the tables of the packet, each as its last entry says, in the list's order.
    std::map<key_t_, const entry *, key_order> want;
    for (const entry &e : entries)
        want[{e.type, e.name}] = &e;
    FUZZ_CHECK(after.size() == want.size());
    FUZZ_CHECK(vqxdb_table_count(db) == want.size());
    size_t i = 0;
    for (const auto &[key, e] : want) {
        const vqxdb_table_t &t = after[i].copy;
        FUZZ_CHECK(t.type == key.first && key.second == t.name_buf);
        FUZZ_CHECK(after[i].table->name == after[i].table->name_buf);
        FUZZ_CHECK(e->info == t.info_buf);
        FUZZ_CHECK(t.rec_count == int32_t(e->rec_count));
        FUZZ_CHECK(t.t_min == int32_t(e->t_min) && t.t_max == int32_t(e->t_max));
        FUZZ_CHECK(t.update_id == int32_t(e->update_id));
        FUZZ_CHECK(vqxdb_table_find(db, t.type, t.name_buf) == after[i].table);
        int32_t v = 0;
        FUZZ_CHECK(vqxdb_table_get_time_min(db, after[i].table, &v) == 0);
        FUZZ_CHECK(vqxdb_table_get_time_max(db, after[i].table, &v) == 0);
        i++;
    }
    for (const auto &[key, e] : want) {
        int32_t v = 0;
        (void)vqxdb_type_get_time_min(db, key.first, &v);
        (void)vqxdb_type_get_time_max(db, key.first, &v);
        (void)vqxdb_type_rec_count(db, key.first);
    }

    // A packet in the list's order keeps the descriptors of the tables it still lists.
    bool ordered = true;
    for (size_t k = 1; k < entries.size(); k++)
        if (!key_less({entries[k - 1].type, entries[k - 1].name},
                      {entries[k].type, entries[k].name}))
            ordered = false;
    if (ordered) {
        for (const snapshot_row &old : before) {
            auto found = want.find({old.copy.type, old.copy.name_buf});
            if (found == want.end()) continue;
            FUZZ_CHECK(vqxdb_table_find(db, old.copy.type, old.copy.name_buf) == old.table);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz::reader in(data, size);
    int packets = 1 + in.u8() % 3;

    vqxdb_t db;
    vqxdb_init(&db);
    FUZZ_CHECK(vqxdb_open(&db, "fake:", 0, nullptr, 0) == 0);
    for (int k = 0; k < packets; k++) {
        size_t len = in.left();
        if (k + 1 < packets) {
            uint8_t lo = in.u8(), hi = in.u8();
            len = size_t(lo | hi << 8);
            if (len > in.left()) len = in.left();
        }
        // A copy of exactly the packet's size, so that reading past it is seen.
        std::vector<uint8_t> packet(len);
        in.bytes(packet.data(), len);
        reload_one(&db, packet.data(), packet.size());
    }
    // A reload without a packet empties the list.
    FUZZ_CHECK(vqxdb_reload(&db, nullptr) == 0);
    FUZZ_CHECK(vqxdb_table_count(&db) == 0);
    FUZZ_CHECK(vqxdb_close(&db) == 0);
    return 0;
}
