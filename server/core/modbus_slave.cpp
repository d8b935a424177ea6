/*
 * Answers Modbus/TCP masters that read input registers (function 4) with the current values of
 * engine variables. A configuration section maps "address:type" keys to variable names; starting
 * loads that map, indexes it by address and opens a side server, whose connections each loop over
 * reading a request, building the answer and writing it. The connections share one map, so its
 * index is built before the server listens, and the variable lookups cached in it are used and
 * renewed while the variables table is locked. At most one slave runs, and starting and stopping
 * it are serialized by a mutex.
 */
#include "core/modbus_slave.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "common/byteorder.h"
#include "common/comm/comm.h"
#include "common/comm/server_common.h"
#include "common/convert.h"
#include "common/sys/sync.h"
#include "base/config.h"
#include "core/side_server.h"
#include "core/services.h"
#include "base/status.h"
#include "core/vars.h"
#include "db/infostr.h"

namespace {

// The running slave.
struct mbs_state_t {
    std::string path;
    vqxs_mbs_map_t map;
    vqxs_vars_t *vars = nullptr;
    vqxs_side_server_t server;
    comm_peer_guard_t guard{"modbus/tcp slave", vqxs_log};
};

// Held through the whole of a start or stop, so the two cannot overlap. g_mbs is set once a server
// listens and is NULL while none runs.
std::mutex g_mbs_life;
mbs_state_t *g_mbs = nullptr;

// Rounds of 1 ms in which a new server must listen or end.
constexpr int mbs_ready_rounds = 10000;

bool mbs_digit(char c) {
    return c >= '0' && c <= '9';
}

// The registers an entry of the type fills.
uint32_t mbs_width(uint32_t type) {
    // Types 1 and 2 fill one register; 0, 3 and 4 fill two. mbs_write_entry must write the same
    // number, because mbs_read advances by this width.
    return type == 1 || type == 2 ? 1 : 2;
}

// The variable's value is valid and in its info's terms.
bool mbs_valid(const vqxs_mbs_slot_t *slot) {
    if (slot == nullptr || slot->var == nullptr || !slot->var->valid || !slot->info_ok)
        return false;
    return vqxdb_value_is_valid(slot->var->value, &slot->info);
}

// One entry's registers at out (mbs_width(type) registers); slot NULL: the variable is missing.
void mbs_write_entry(const vqxs_mbs_register_t &e, const vqxs_mbs_slot_t *slot, uint8_t *out) {
    bool valid = mbs_valid(slot);
    switch (e.type) {
    case 1:
    case 2: {
        int32_t v = 0;
        if (!valid || !vqxdb_value_to_int(slot->var->value, &slot->info, &v)) {
            // 0x8000 is sent for a value that is missing, invalid or not convertible; a real
            // -32768 produces the same register.
            vqx::put_be16(out, 0x8000);
        } else {
            // The low 16 bits are sent: -2 goes out as 0xFFFE, and 70000 (0x11170) as 0x1170,
            // which is 4464.
            vqx::put_be16(out, static_cast<uint16_t>(static_cast<uint32_t>(v) & 0xFFFFu));
        }
        return;
    }
    case 3:
    case 4: {
        int32_t v = 0;
        if (!valid || !vqxdb_value_to_int(slot->var->value, &slot->info, &v)) {
            vqx::put_be16(out, 0x8000);
            vqx::put_be16(out + 2, 0x0000);
        } else {
            uint32_t u = static_cast<uint32_t>(v);
            // High half first, unlike the floats below: 100000 is 0x000186A0 and goes out as
            // 0x0001, 0x86A0.
            vqx::put_be16(out, static_cast<uint16_t>(u >> 16));
            vqx::put_be16(out + 2, static_cast<uint16_t>(u & 0xFFFFu));
        }
        return;
    }
    default: {
        double d = 0;
        uint32_t bits = 0x7FC00000u; // quiet NaN
        if (valid && vqxdb_value_to_double(slot->var->value, &slot->info, &d, false)) {
            float f = static_cast<float>(d);
            // Copies the bit pattern, not a converted number: 1.5 is 0x3FC00000 and is sent as
            // 0x0000, 0x3FC0.
            std::memcpy(&bits, &f, sizeof bits);
        }
        // Word order of the masters this serves: the low half first.
        vqx::put_be16(out, static_cast<uint16_t>(bits & 0xFFFFu));
        vqx::put_be16(out + 2, static_cast<uint16_t>(bits >> 16));
        return;
    }
    }
}

// The address index of the map's entries (may throw std::bad_alloc).
void mbs_build_index(vqxs_mbs_map_t *map) {
    // Pairs of an address and a position in map->entries. They are built aside and moved in at the
    // end, so running out of memory leaves the map as it was.
    std::vector<std::pair<uint32_t, uint32_t>> index;
    index.reserve(map->entries.size());
    for (size_t i = 0; i < map->entries.size(); ++i)
        index.emplace_back(map->entries[i].address, uint32_t(i));
    // Stable: of the entries of one address the first key stays first.
    std::stable_sort(index.begin(), index.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    // Later entries of a repeated address leave the index but stay in entries, so the stored
    // positions remain right. With 10:1 naming a and then 10:2 naming b, a is served.
    index.erase(std::unique(index.begin(), index.end(),
                            [](const auto &a, const auto &b) { return a.first == b.first; }),
                index.end());
    map->by_address = std::move(index);
    map->indexed = true;
}

// Looks each entry's variable up by name and parses its info; the caller holds the table's
// lock (may throw std::bad_alloc, leaving nothing resolved).
void mbs_resolve(vqxs_mbs_map_t *map, vqxs_vars_t *vars) {
    vqxs_mbs_resolved_t &r = map->resolved;
    // Cleared first and set last: if the resize throws, vars matches no table and the next read
    // resolves again.
    r.vars = nullptr;
    r.slots.resize(map->entries.size());
    for (size_t i = 0; i < map->entries.size(); ++i) {
        vqxs_mbs_slot_t &slot = r.slots[i];
        slot.var = vqxs_var_find(vars, map->entries[i].name.c_str());
        slot.info_ok =
            slot.var != nullptr && vqxdb_info_parse(&slot.info, slot.var->info.c_str()) == 0;
    }
    r.counter = vars->change_counter;
    r.vars = vars;
}

// Unlocks the variables table when the read ends, however it ends.
struct mbs_vars_hold {
    vqxs_vars_t *vars = nullptr;
    // vars is set only after the lock was obtained, so a failed lock is not unlocked.
    ~mbs_vars_hold() {
        if (vars != nullptr) vqxs_var_unlock(vars);
    }
};

// Returns 0 with quantity * 2 bytes at out, or a Modbus exception code with out untouched. A read
// must begin at an entry's first register, and one unmapped address refuses the whole range.
int mbs_read(vqxs_mbs_map_t *map, vqxs_vars_t *vars, uint16_t start, uint16_t quantity,
             uint8_t *out) {
    // A map fresh from vqxs_mbs_load_map is indexed on its first read. The running slave's map
    // already has its index, so connection threads do not build it here.
    if (!map->indexed) mbs_build_index(map);
    // A two-register entry at the end of the range is written whole: one register more.
    uint8_t room[VQXS_MBS_QUANTITY_MAX * 2 + 2];
    std::vector<uint8_t> large;
    uint8_t *scratch = room;
    if (quantity > VQXS_MBS_QUANTITY_MAX) {
        large.resize(size_t(quantity) * 2 + 2);
        scratch = large.data();
    }
    mbs_vars_hold hold;
    if (vars != nullptr) {
        // A failed lock does not fail the read: without slots, each entry is written as a missing
        // variable.
        if (vqxs_var_lock(vars) == 0)
            hold.vars = vars;
        else
            vqxs_log(SYS_LOG_ERROR, "cannot lock variables table");
    }
    // The slots when the table is locked; the resolution is made again when the table
    // changed (a variable created, its info changed, the table cleared) since it was made.
    const vqxs_mbs_slot_t *slots = nullptr;
    if (hold.vars != nullptr) {
        const vqxs_mbs_resolved_t &r = map->resolved;
        if (r.vars != vars || r.counter != vars->change_counter ||
            r.slots.size() != map->entries.size())
            mbs_resolve(map, vars);
        slots = map->resolved.slots.data();
    }
    const auto &index = map->by_address;
    int rc = 0;
    uint32_t address = start;
    uint32_t left = quantity;
    size_t at = 0;
    size_t pos = 0; // index position of the last entry read
    bool first = true;
    // With a type 0 entry at 100 and a type 1 entry at 102, start 100 and quantity 3 write 4
    // bytes, then 2, while left goes 3, 1, 0. Start 101 finds no entry and ends in the exception.
    while (left > 0) {
        // The entries of a range mostly follow one another in the index.
        if (first || pos + 1 >= index.size() || index[pos + 1].first != address) {
            // Taken for the first entry, at a gap, and when entries overlap: after a two-register
            // entry at 100, an entry at 101 is next in the index but address is already 102.
            auto it = std::lower_bound(
                index.begin(), index.end(), address,
                [](const std::pair<uint32_t, uint32_t> &p, uint32_t a) { return p.first < a; });
            if (it == index.end() || it->first != address) {
                rc = VQXS_MBS_EX_ILLEGAL_ADDRESS;
                break;
            }
            pos = size_t(it - index.begin());
        } else {
            ++pos;
        }
        first = false;
        const uint32_t entry = index[pos].second;
        const vqxs_mbs_register_t &e = map->entries[entry];
        mbs_write_entry(e, slots != nullptr ? &slots[entry] : nullptr, scratch + at);
        uint32_t width = mbs_width(e.type);
        address += width;
        at += size_t(width) * 2;
        // left is unsigned, so a two-register entry met with one register left must not be
        // subtracted: 1 - 2 would wrap and the loop would run on.
        left = width >= left ? 0 : left - width;
    }
    // Copied only on success, and without the second half of an entry that reaches past the range.
    if (rc == 0) std::memcpy(out, scratch, size_t(quantity) * 2);
    return rc;
}

int mbs_handle(vqxs_mbs_map_t *map, vqxs_vars_t *vars, const uint8_t *header,
               const uint8_t *rest, uint32_t size, std::vector<uint8_t> *answer) {
    if (size < 1 || rest == nullptr) return VQXS_MBS_CLOSE;
    uint8_t function = rest[0];
    // The answer: the header, the function, then its data.
    constexpr size_t data_at = VQXS_MBS_HEADER_SIZE + 1;
    if (function == 4) {
        if (size != 5) return VQXS_MBS_CLOSE_LOGGED;
        uint16_t start = vqx::get_be16(rest + 1);
        uint16_t quantity = vqx::get_be16(rest + 3);
        // Zero is tested first because with start 0 the sum would wrap. Start 65535 passes with
        // quantity 1; with quantity 2 the range reaches 65536 and the connection is closed without
        // an answer.
        if (quantity == 0 || quantity > VQXS_MBS_QUANTITY_MAX ||
            uint32_t(start) + quantity - 1 > 0xFFFFu)
            return VQXS_MBS_CLOSE;
        answer->resize(data_at + 1 + size_t(quantity) * 2);
        int ex = mbs_read(map, vars, start, quantity, answer->data() + data_at + 1);
        if (ex == 0) {
            (*answer)[data_at - 1] = function;
            (*answer)[data_at] = static_cast<uint8_t>(quantity * 2);
        } else {
            answer->resize(data_at + 1);
            (*answer)[data_at - 1] = 0x84;
            (*answer)[data_at] = static_cast<uint8_t>(ex);
        }
    } else {
        answer->resize(data_at + 1);
        // The function as received with its top bit set: one already set stays set (adding
        // 0x80 would turn 0x84 into 4, which a master takes for an answer).
        (*answer)[data_at - 1] = static_cast<uint8_t>(function | 0x80);
        (*answer)[data_at] = VQXS_MBS_EX_ILLEGAL_FUNCTION;
    }
    uint8_t *a = answer->data();
    std::memcpy(a, header, VQXS_MBS_HEADER_SIZE); // transaction, protocol and unit ids
    // Overwrites the request's length copied with the header. The field counts the bytes after
    // itself, hence minus 6: two registers under the standard 7-byte header make 13 bytes and a
    // length of 7.
    vqx::put_be16(a + 4, static_cast<uint16_t>(answer->size() - 6));
    return VQXS_MBS_SEND;
}

// A failed or broken request: the thread's last error always, the log line when the master's
// log limit lets it pass.
int mbs_io_failure(mbs_state_t *s, const char *peer, int rc) {
    char text[SYS_ERROR_TEXT_SIZE];
    snprintf(text, sizeof text, "cannot read modbus/tcp query: %s", peer);
    if (s->guard.log.admit(peer))
        return vqxs_error_set_sys(SYS_LOG_ERROR, VQXS_E_SYSTEM, rc, "%s", text);
    sys_error_set(VQXS_E_SYSTEM, SYS_ERROR_KIND_SYSTEM, rc, "%s", text);
    return VQXS_E_SYSTEM;
}

// The requests of one master's connection, each awaited for at most timeout_ms (its rest and
// the answer have VQXS_MBS_IO_TIMEOUT_MS).
void mbs_serve(mbs_state_t *s, comm_device_t *channel, const char *peer, uint32_t timeout_ms) {
    std::vector<uint8_t> rest, answer;
    for (;;) {
        uint8_t header[VQXS_MBS_HEADER_SIZE];
        uint32_t n = sizeof header;
        int rc = comm_device_read(channel, &n, header, timeout_ms);
        // Tested before rc after each transfer, so a shutdown that breaks off the transfer is not
        // reported as the master's failure.
        if (channel->closing) return;
        // A master that hangs up between requests has just finished.
        if (rc == COMM_E_PEER_CLOSED && n == 0) return;
        if (rc == COMM_E_TIMEOUT && n == 0) {
            // Idle: the place goes to another master (this one connects again when it asks).
            comm_peer_guard_note(&s->guard, peer, SYS_LOG_INFO,
                                 "modbus/tcp slave: no query from <%s> within %u s: closed", peer,
                                 timeout_ms / 1000);
            return;
        }
        // A hang-up or timeout in the middle of a header also ends here, since n is then not 0.
        if (rc != 0) return static_cast<void>(mbs_io_failure(s, peer, rc));
        uint32_t size = vqxs_mbs_request_rest(header);
        // The length field is out of range, so there is no telling where the next request starts;
        // the connection closes without an answer.
        if (size == 0) return;
        rest.resize(size);
        n = size;
        rc = comm_device_read(channel, &n, rest.data(), VQXS_MBS_IO_TIMEOUT_MS);
        if (channel->closing) return;
        if (rc != 0) return static_cast<void>(mbs_io_failure(s, peer, rc));
        int action;
        try {
            action = mbs_handle(&s->map, s->vars, header, rest.data(), size, &answer);
        } catch (const std::bad_alloc &) {
            vqxs_error_no_memory();
            return;
        }
        if (action == VQXS_MBS_CLOSE) return;
        if (action == VQXS_MBS_CLOSE_LOGGED)
            return static_cast<void>(mbs_io_failure(s, peer, SYS_ERROR_INVALID_DATA));
        n = static_cast<uint32_t>(answer.size());
        rc = comm_device_write(channel, &n, answer.data(), VQXS_MBS_IO_TIMEOUT_MS);
        if (channel->closing) return;
        if (rc != 0) return static_cast<void>(mbs_io_failure(s, peer, rc));
    }
}

// One master's connection: admitted under the caps beside the client access points, then
// served.
int mbs_connection(comm_device_t *channel, void *user) {
    auto *s = static_cast<mbs_state_t *>(user);
    char peer[128];
    if (!comm_peer_guard_enter(&s->guard, channel, peer, sizeof peer)) return 0;
    vqxs_set_thread_language();
    // Nothing may escape before comm_peer_guard_leave below, or the master's place would stay
    // taken.
    try {
        mbs_serve(s, channel, peer, comm_peer_caps_get().timeout_ms);
    } catch (...) {
        vqxs_exception_to_status();
    }
    comm_peer_guard_leave(&s->guard, peer);
    return 0;
}

int mbs_server_thread(void *arg) {
    auto *s = static_cast<mbs_state_t *>(arg);
    sys_thread_set_name("vqxs::mbs");
    vqxs_log(SYS_LOG_NOTICE, "modbus/tcp slave start");
    vqxs_set_thread_language();
    return vqxs_side_server_run(&s->server, mbs_connection, s);
}

void mbs_release(mbs_state_t *s) {
    // The server's threads use s and its guard, so the server is released before the log limit is
    // flushed and s deleted.
    vqxs_side_server_release(&s->server);
    s->guard.log.flush();
    delete s;
}

int mbs_start(vqxs::config *config, vqxs_vars_t *vars) {
    auto s = std::make_unique<mbs_state_t>();
    s->vars = vars;
    {
        // Held for this block only. The start then works from s, so the wait for the server to
        // listen, up to 10000 rounds of 1 ms, does not hold the configuration.
        vqxs::config_hold hold(config);
        cfg_node_t *tree = hold.tree();
        if (cfg_get_int_at(tree, VQXS_MBS_SECTION, "enable", 0) == 0) return 0;
        int port = cfg_get_int_at(tree, VQXS_MBS_SECTION, "port", VQXS_MBS_DEFAULT_PORT);
        const char *address = cfg_get_value_at(tree, VQXS_MBS_SECTION, "address");
        if (!vqxs_side_server_path("tcp", address, port, &s->path))
            return vqxs_error_set(SYS_LOG_CRITICAL, VQXS_E_ACCESS_POINT,
                                  "cannot open modbus/tcp server: invalid port %d or address <%s>",
                                  port, address != nullptr ? address : "");
        int rc = vqxs_mbs_load_map(tree, &s->map);
        if (rc != 0) return rc;
    }
    // Built before the masters' threads share the map (they read it without a variables
    // table too).
    mbs_build_index(&s->map);

    int rc = vqxs_side_server_create(&s->server, s->path.c_str());
    if (rc != 0)
        return vqxs_error_set_sys(SYS_LOG_CRITICAL, VQXS_E_ACCESS_POINT, rc,
                                  "cannot create modbus/tcp server channel <%s>", s->path.c_str());
    rc = vqxs_side_server_listen(&s->server, mbs_server_thread, s.get(), mbs_ready_rounds);
    if (rc == 0) {
        g_mbs = s.release();
        return 0;
    }
    vqxs_error_set_sys(SYS_LOG_ERROR, VQXS_E_ACCESS_POINT, rc, "cannot open modbus/tcp server");
    vqxs_log(SYS_LOG_NOTICE, "modbus/tcp slave stop");
    // Not left to the unique_ptr, which would delete the state without releasing the server first.
    mbs_release(s.release());
    return VQXS_E_ACCESS_POINT;
}

} // namespace

int vqxs_mbs_start(vqxs::config *config, vqxs_vars_t *vars) {
    if (config == nullptr)
        return vqxs_error_set(SYS_LOG_ERROR, VQXS_E_INTERNAL, "modbus/tcp slave: no configuration");
    std::lock_guard<std::mutex> life(g_mbs_life);
    // A start replaces the running slave, which is released first so that the new one can use the
    // same port. If the new start fails or the slave is disabled, none runs afterwards.
    if (g_mbs != nullptr) {
        vqxs_log(SYS_LOG_NOTICE, "modbus/tcp slave stop");
        mbs_release(g_mbs);
        // Cleared before mbs_start, which can fail and would otherwise leave a pointer to deleted
        // state.
        g_mbs = nullptr;
    }
    try {
        return mbs_start(config, vars);
    } catch (const std::bad_alloc &) {
        return vqxs_error_no_memory();
    } catch (...) {
        return vqxs_exception_to_status();
    }
}

void vqxs_mbs_stop(void) {
    std::lock_guard<std::mutex> life(g_mbs_life);
    vqxs_log(SYS_LOG_NOTICE, "modbus/tcp slave stop");
    if (g_mbs == nullptr) return;
    mbs_release(g_mbs);
    g_mbs = nullptr;
}

bool vqxs_mbs_running(void) {
    std::lock_guard<std::mutex> life(g_mbs_life);
    return g_mbs != nullptr;
}

// "100:3" gives address 100 and type 3; "100:f", with no digit after the colon, gives type 0. NONE
// means the key does not have the form of a register, such as "port". The outputs may be NULL and
// are written only for OK.
int vqxs_mbs_parse_key(const char *key, uint32_t *address, uint32_t *type) {
    if (key == nullptr || !mbs_digit(key[0])) return VQXS_MBS_KEY_NONE;
    uint32_t a = 0;
    size_t i = 0;
    bool too_big = false;
    for (; mbs_digit(key[i]); ++i) {
        a = a * 10 + uint32_t(key[i] - '0');
        if (a > 0xFFFFu) {
            too_big = true;
            a = 0x10000u; // stays above the limit however many digits follow
        }
    }
    if (key[i] != ':' || key[i + 1] == '\0') return VQXS_MBS_KEY_NONE;
    const char *t = key + i + 1;
    uint32_t kind = 0;
    if (mbs_digit(t[0])) {
        for (size_t j = 0; mbs_digit(t[j]); ++j) {
            kind = kind * 10 + uint32_t(t[j] - '0');
            if (kind > 4) kind = 5; // no overflow, whatever follows
        }
    }
    // Decided after the form and before the type: "70000" is NONE, "70000:9" is BAD_ADDRESS and
    // "100:9" is BAD_TYPE.
    if (too_big) return VQXS_MBS_KEY_BAD_ADDRESS;
    if (kind > 4) return VQXS_MBS_KEY_BAD_TYPE;
    if (address != nullptr) *address = a;
    if (type != nullptr) *type = kind;
    return VQXS_MBS_KEY_OK;
}

int vqxs_mbs_load_map(const cfg_node_t *tree, vqxs_mbs_map_t *map) {
    if (map == nullptr) return VQXS_E_INTERNAL;
    // The index and the resolution hold positions in the old entries, so they are dropped together
    // with them.
    map->entries.clear();
    map->by_address.clear();
    map->indexed = false;
    map->resolved = vqxs_mbs_resolved_t{};
    try {
        cfg_iter_t it;
        if (!cfg_values_begin(tree, VQXS_MBS_SECTION, &it)) return 0;
        for (const char *value = cfg_iter_next(&it); value != nullptr;
             value = cfg_iter_next(&it)) {
            const char *key = cfg_iter_key(&it);
            uint32_t address = 0, type = 0;
            switch (vqxs_mbs_parse_key(key, &address, &type)) {
            case VQXS_MBS_KEY_NONE:
                // Settings such as enable and port share the section and are passed over silently;
                // the faulty registers below are logged and skipped, so one bad line does not stop
                // the slave.
                continue;
            case VQXS_MBS_KEY_BAD_ADDRESS:
                vqxs_log(SYS_LOG_ERROR, "mbs: invalid register address <%s>", key);
                continue;
            case VQXS_MBS_KEY_BAD_TYPE:
                vqxs_log(SYS_LOG_ERROR, "mbs: invalid register type <%s>", key);
                continue;
            default:
                break;
            }
            if (value[0] == '\0') {
                vqxs_log(SYS_LOG_ERROR, "mbs: missing variable name for register <%s>", key);
                continue;
            }
            // The section's order is kept, and it decides which entry wins when an address is
            // repeated.
            map->entries.push_back({address, type, value});
        }
    } catch (const std::bad_alloc &) {
        map->entries.clear();
        return vqxs_error_no_memory();
    }
    return 0;
}

int vqxs_mbs_read_registers(vqxs_mbs_map_t *map, vqxs_vars_t *vars, uint16_t start,
                            uint16_t quantity, uint8_t *out) {
    if (map == nullptr || out == nullptr) return VQXS_MBS_EX_ILLEGAL_ADDRESS;
    return mbs_read(map, vars, start, quantity, out);
}

uint32_t vqxs_mbs_request_rest(const uint8_t header[VQXS_MBS_HEADER_SIZE]) {
    uint16_t length = vqx::get_be16(header + 4);
    // The length includes the unit id, already read with the header, so 1 would leave no function
    // code. For a function 4 request it is 6, and 5 bytes remain to be read.
    if (length <= 1 || length > VQXS_MBS_LENGTH_MAX) return 0;
    return length - 1u;
}

int vqxs_mbs_handle(vqxs_mbs_map_t *map, vqxs_vars_t *vars,
                    const uint8_t header[VQXS_MBS_HEADER_SIZE], const uint8_t *rest, uint32_t size,
                    std::vector<uint8_t> *answer) {
    if (map == nullptr || header == nullptr || answer == nullptr) return VQXS_MBS_CLOSE;
    return mbs_handle(map, vars, header, rest, size, answer);
}

int vqxs_mbs_config_convert(cfg_node_t *tree) {
    cfg_iter_t it;
    if (!cfg_values_begin(tree, VQXS_MBS_SECTION, &it)) return 0;
    // The keys and values are copied first: writing a value changes the section.
    std::vector<std::pair<std::string, std::string>> keys;
    for (const char *value = cfg_iter_next(&it); value != nullptr; value = cfg_iter_next(&it)) {
        const char *key = cfg_iter_key(&it);
        if (key != nullptr && mbs_digit(key[0])) keys.emplace_back(key, value);
    }
    cfg_node_t *section = cfg_find_node(tree, nullptr, VQXS_MBS_SECTION);
    for (const auto &[key, value] : keys) {
        uint32_t address = 0, type = 0;
        int parsed = vqxs_mbs_parse_key(key.c_str(), &address, &type);
        // A key without a colon, such as "100", parses as NONE and gets past the address test, so
        // colon may be NULL here. Only an exact ":f" is converted; "100:1" is logged and left
        // alone.
        const char *colon = strchr(key.c_str(), ':');
        if (parsed == VQXS_MBS_KEY_BAD_ADDRESS) {
            vqxs_log(SYS_LOG_ERROR, "mbs: invalid register address <%s>", key.c_str());
            continue;
        }
        // Older versions knew floats only.
        if (colon == nullptr || strcmp(colon, ":f") != 0) {
            vqxs_log(SYS_LOG_ERROR, "mbs: invalid register type <%s>", key.c_str());
            continue;
        }
        if (value.empty()) {
            vqxs_log(SYS_LOG_ERROR, "mbs: missing variable name for register <%s>", key.c_str());
            continue;
        }
        std::vector<char> stripped(value.size() + 1);
        // A name that cannot be stripped, or that has nothing left, keeps its old value, and the
        // conversion goes on with the next key.
        if (vqxs_var_name_strip_site(tree, value.c_str(), stripped.data(), stripped.size()) != 0)
            continue;
        if (stripped[0] != '\0') cfg_set_string(tree, section, key.c_str(), stripped.data());
    }
    return 0;
}
