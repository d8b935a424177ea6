// Radio core of the base-station drivers.
#include "radio/radio_core.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "common/comm/comm.h"
#include "common/log.h"
#include "common/sys/error.h"
#include "common/sys/time.h"
#include "modbus/modbus.h"
#include "modbus_instruments/identity.h"
#include "ztmod/module_channels.h"

namespace {

constexpr int k_core_no_memory = SYS_ERROR_NOT_ENOUGH_MEMORY;   // 8
constexpr int k_core_invalid = SYS_ERROR_INVALID_DATA;          // 13
constexpr int k_core_bad_request = SYS_ERROR_INVALID_PARAMETER; // 87
constexpr int k_core_timeout = SYS_ERROR_TIMEOUT;               // 1460

constexpr uint32_t k_cfg_life = 60;         // s the base station configuration is cached
constexpr uint32_t k_failed_relay = 30;     // s a relay that failed its poll blocks its route
constexpr uint32_t k_mode_margin = 8;       // s before a wake mode's hold ends
constexpr uint32_t k_idle_sleep = 5;        // s of inactivity before a node is put back to sleep
constexpr uint32_t k_silence_again = 80;    // s after which a found node is silenced again
constexpr uint32_t k_silenced_recent = 120; // s within which a found node is woken at the end
constexpr int k_answer_attempts = 3;
// Transaction repeats end on the node's counter (one less per failure); this only bounds the
// loop against a counter that something else keeps raising.
constexpr int k_loops_max = 16;

// Hold of wake modes 1, 2, 3 in seconds.
constexpr uint32_t k_mode_hold[4] = {0, 120, 60, 30};

uint32_t radio_now() {
    return static_cast<uint32_t>(sys_tick_sec());
}

bool radio_channel_open(const radio_ctx_t *ctx) {
    return ctx->channel != nullptr && ctx->channel->open.load() != 0;
}

void radio_lower(radio_node_t *node) {
    if (node != nullptr && node->attempts > 0) --node->attempts;
}

// Every walk along the parent or child links takes at most this many steps: a loop that got
// into the records ends there instead of running forever.
size_t radio_walk_max(const radio_ctx_t *ctx) {
    return ctx->nodes->size() + 1;
}

bool radio_is_ancestor(radio_ctx_t *ctx, uint16_t ancestor, uint16_t address) {
    const radio_node_t *n = radio_node_find(ctx, address);
    for (size_t i = 0; n != nullptr && !n->direct && n->parent != 0 && i < radio_walk_max(ctx);
         ++i) {
        if (n->parent == ancestor) return true;
        n = radio_node_find(ctx, n->parent);
    }
    return false;
}

bool radio_same_route(radio_ctx_t *ctx, uint16_t a, uint16_t b) {
    return a == b || radio_is_ancestor(ctx, a, b) || radio_is_ancestor(ctx, b, a);
}

// The answer wait of a node: its per-hop wait plus its ancestors'.
uint32_t radio_route_wait(radio_ctx_t *ctx, const radio_node_t *node) {
    uint32_t wait = 0;
    const radio_node_t *n = node;
    for (size_t i = 0; n != nullptr && i < radio_walk_max(ctx); ++i) {
        wait += radio_wake_wait_ms(radio_effective_mode(n));
        if (n->direct || n->parent == 0) break;
        n = radio_node_find(ctx, n->parent);
    }
    return wait;
}

radio_addr_t radio_node_addr(const radio_ctx_t *ctx, const radio_node_t *node) {
    radio_addr_t a{};
    a.node = node->address;
    a.own = ctx->own;
    a.direct = node->direct;
    a.first_relay = node->first_relay;
    a.hops = static_cast<uint8_t>(node->hops2 / 2);
    a.wake_mode = node->direct ? node->wake_mode : node->relay_wake_mode;
    return a;
}

bool radio_configuring(int id) {
    switch (id) {
    case RADIO_CMD_SET_TIME:
    case RADIO_CMD_WRITE_BLOCK:
    case RADIO_CMD_CLEAR_ALARM:
    case RADIO_CMD_CLEAR_LOGGER:
    case RADIO_CMD_SET_POWER_SETTINGS:
    case RADIO_CMD_SET_SIMULATOR_DATA:
        return true;
    default:
        return false;
    }
}

void radio_debug_bytes(const radio_ctx_t *ctx, const char *head, const uint8_t *p, size_t n) {
    std::string line;
    char b[4];
    for (size_t i = 0; i < n; ++i) {
        std::snprintf(b, sizeof b, "%02x ", p[i]);
        line += b;
    }
    sys_log_debug(nullptr, ctx->debug_name, "%s%s", head, line.c_str());
}

int radio_set_wor_at(radio_ctx_t *ctx, uint16_t address, uint8_t mode, bool keep, bool force,
                     int direction, size_t depth);

} // namespace

int radio_core_init(radio_ctx_t *ctx, int family) {
    ctx->family = family;
    ctx->log_name = family == RADIO_FAMILY_ZT529 ? "ZT529" : "ZT516";
    ctx->debug_name = family == RADIO_FAMILY_ZT529 ? "zt516lr" : "zt516";
    ctx->nodes = new (std::nothrow) std::map<uint16_t, radio_node_t>();
    ctx->found = new (std::nothrow) std::vector<radio_found_t>();
    if (ctx->nodes == nullptr || ctx->found == nullptr) return k_core_no_memory;
    return driver_object_create(&ctx->modbus, &modbus_driver);
}

int radio_core_fini(radio_ctx_t *ctx) {
    delete ctx->nodes;
    ctx->nodes = nullptr;
    delete ctx->found;
    ctx->found = nullptr;
    if (ctx->modbus != nullptr) driver_object_destroy(&ctx->modbus, &modbus_driver);
    return 0;
}

int radio_core_open(radio_ctx_t *ctx, const dev_driver_open_t *open) {
    ctx->channel = open->comm;
    ctx->cfg_valid = false;
    ctx->own_known = false;
    const dev_driver_open_t o{open->comm, open->path, modbus_open_param(RADIO_UNIT)};
    const int rc = modbus_open(ctx->modbus, &o);
    (void)radio_routes_update(ctx);
    return rc;
}

radio_node_t *radio_node_find(radio_ctx_t *ctx, uint16_t address) {
    auto it = ctx->nodes->find(address);
    return it == ctx->nodes->end() ? nullptr : &it->second;
}

radio_node_t *radio_node_get(radio_ctx_t *ctx, uint16_t address) {
    try {
        auto [it, made] = ctx->nodes->try_emplace(address);
        radio_node_t &n = it->second;
        if (made) {
            n.address = address;
            n.source = ctx->own;
            n.mode_time = radio_now();
            n.route_capability = ctx->family == RADIO_FAMILY_ZT529;
            n.temperature =
                radio_limiter_make(RADIO_TEMPERATURE_LOW, RADIO_TEMPERATURE_HIGH, false);
            if (ctx->family == RADIO_FAMILY_ZT516)
                n.analog = radio_limiter_make(RADIO_ANALOG_LOW, RADIO_ANALOG_HIGH, true);
            n.humidity = radio_limiter_make(RADIO_HUMIDITY_LOW, RADIO_HUMIDITY_HIGH, true);
        }
        return &n;
    } catch (const std::bad_alloc &) {
        return nullptr;
    }
}

// ---- wake-on-radio ---------------------------------------------------------------------------

uint8_t radio_effective_mode(const radio_node_t *node) {
    const uint8_t m = node->wake_mode & 3;
    if (m == 0) return 0;
    // Timed on the monotonic clock: a step of the wall clock neither wakes nor sleeps a node.
    const uint32_t age = radio_now() - node->mode_time;
    return age + k_mode_margin < k_mode_hold[m] ? m : 0;
}

void radio_refresh_mode(radio_ctx_t *ctx, radio_node_t *node) {
    node->wake_mode = radio_effective_mode(node);
    if (!node->direct) return;
    node->relay_wake_mode = node->wake_mode;
    for (auto &[address, n] : *ctx->nodes)
        if (!n.direct && n.first_relay == node->address) n.relay_wake_mode = node->wake_mode;
}

namespace {

int radio_set_wor_at(radio_ctx_t *ctx, uint16_t address, uint8_t mode, bool keep, bool force,
                     int direction, size_t depth) {
    if (depth > radio_walk_max(ctx)) return RADIO_E_INTERNAL;
    radio_node_t *node = radio_node_get(ctx, address);
    if (node == nullptr) return k_core_no_memory;
    if (node->route_capability && !force) return 0;
    if (mode == 0) {
        if (!force || node->wake_mode == 0) return 0;
        if (radio_effective_mode(node) == 0) {
            radio_refresh_mode(ctx, node);
            return 0;
        }
    }
    if ((direction == RADIO_WOR_BOTH || direction == RADIO_WOR_UP) && !node->direct &&
        mode >= node->wake_mode) {
        radio_node_t *parent = radio_node_find(ctx, node->parent);
        if (parent == nullptr) return k_core_no_memory;
        const bool parent_force = keep && radio_effective_mode(parent) == mode ? force : true;
        const int rc = radio_set_wor_at(ctx, parent->address, mode, keep, parent_force,
                                        RADIO_WOR_UP, depth + 1);
        if (rc != 0) return rc;
    }
    if ((direction == RADIO_WOR_BOTH || direction == RADIO_WOR_DOWN) && !node->direct &&
        mode < node->wake_mode && node->child != 0) {
        const radio_node_t *child = radio_node_find(ctx, node->child);
        if (child != nullptr && child->online) {
            const int rc =
                radio_set_wor_at(ctx, child->address, mode, keep, force, RADIO_WOR_DOWN, depth + 1);
            if (rc != 0) return rc;
        }
    }
    if (keep && !force && radio_effective_mode(node) == mode) return 0;
    uint8_t payload[4];
    const size_t n = radio_payload_set_wor(payload, mode);
    radio_answer_t answer{};
    node->in_wake_command = true;
    const int rc = radio_node_command(ctx, address, RADIO_CMD_SET_WOR, payload, n, false, &answer);
    node->in_wake_command = false;
    if (rc != 0) return rc;
    node->wake_mode = mode;
    node->mode_time = radio_now();
    radio_refresh_mode(ctx, node);
    return 0;
}

} // namespace

int radio_set_wor(radio_ctx_t *ctx, uint16_t address, uint8_t mode, bool keep, bool force,
                  int direction) {
    return radio_set_wor_at(ctx, address, static_cast<uint8_t>(mode & 3), keep, force, direction,
                            0);
}

void radio_sleep_others(radio_ctx_t *ctx, uint16_t address, bool force, bool route_mode) {
    std::vector<uint16_t> awake;
    for (const auto &[a, n] : *ctx->nodes)
        if (n.wake_mode != 0) awake.push_back(a);
    const uint32_t now = radio_now();
    for (uint16_t a : awake) {
        const radio_node_t *n = radio_node_find(ctx, a);
        if (n == nullptr) continue;
        bool sleep;
        if (route_mode)
            sleep = a != ctx->selected && !radio_same_route(ctx, ctx->selected, a);
        else
            sleep =
                force || (a == address && n->child == 0) || now - n->activity_time > k_idle_sleep;
        if (sleep) (void)radio_set_wor(ctx, a, 0, false, true, RADIO_WOR_BOTH);
    }
}

// ---- routes ----------------------------------------------------------------------------------

int radio_set_next(radio_ctx_t *ctx, uint16_t relay, uint16_t next, bool force) {
    radio_node_t *r = radio_node_get(ctx, relay);
    if (r == nullptr) return k_core_no_memory;
    if (!force && r->next_sent == next) return 0;
    uint8_t payload[4];
    const size_t n = radio_payload_set_next(payload, next);
    radio_answer_t answer{};
    const int rc = radio_node_command(ctx, relay, RADIO_CMD_SET_NEXT, payload, n, true, &answer);
    r->next_sent = rc == 0 ? next : 0;
    return rc;
}

namespace {

int radio_set_route_at(radio_ctx_t *ctx, uint16_t address, bool recursive, size_t depth) {
    if (depth > radio_walk_max(ctx)) return RADIO_E_INTERNAL;
    const radio_node_t *node = radio_node_find(ctx, address);
    if (node == nullptr) return k_core_no_memory;
    if (node->direct || node->parent == 0) return 0;
    const uint16_t parent = node->parent;
    if (radio_node_find(ctx, parent) == nullptr) return k_core_no_memory;
    if (recursive) {
        const int rc = radio_set_route_at(ctx, parent, true, depth + 1);
        if (rc != 0) return rc;
    }
    return radio_set_next(ctx, parent, address, recursive);
}

} // namespace

int radio_set_route(radio_ctx_t *ctx, uint16_t address, bool recursive) {
    return radio_set_route_at(ctx, address, recursive, 0);
}

void radio_route_touch(radio_ctx_t *ctx, uint16_t address, bool not_wake, bool stay_mark) {
    radio_node_t *n = radio_node_find(ctx, address);
    const uint32_t now = radio_now();
    for (size_t i = 0; n != nullptr && i < radio_walk_max(ctx); ++i) {
        n->activity_time = now;
        if (not_wake && n->route_capability && stay_mark) {
            if (n->wake_mode != 3) {
                n->wake_mode = 3;
                radio_refresh_mode(ctx, n);
            }
            n->mode_time = now;
        }
        if (n->direct || n->parent == 0) break;
        n = radio_node_find(ctx, n->parent);
    }
}

void radio_link_quality(radio_ctx_t *ctx, uint16_t address, bool success) {
    radio_node_t *n = radio_node_find(ctx, address);
    if (n == nullptr) return;
    if (n->quality_samples < 20) {
        n->quality = n->quality * 0.9f + (success ? 100.0f : 0.0f);
        ++n->quality_samples;
    } else {
        n->quality = n->quality * 0.995f + (success ? 5.0f : 0.0f);
    }
    n->quality = std::min(n->quality, 1000.0f);
}

uint16_t radio_link_quality_value(const radio_node_t *node) {
    const double q = static_cast<double>(node->quality) + 0.0009;
    if (q <= 0) return 0;
    return static_cast<uint16_t>(std::min(q, 1000.0));
}

int radio_node_set_parent(radio_ctx_t *ctx, uint16_t address, uint16_t parent) {
    radio_node_t *node = radio_node_get(ctx, address);
    if (node == nullptr) return k_core_no_memory;
    if (parent != 0) {
        // The parent must not be the node or lie behind it: the route would close a loop.
        if (parent == address || radio_is_ancestor(ctx, address, parent)) return RADIO_E_INTERNAL;
        radio_node_t *p = radio_node_get(ctx, parent);
        if (p == nullptr) return k_core_no_memory;
        node = radio_node_find(ctx, address);
        p->child = address;
    }
    if (node->parent != 0 && node->parent != parent) {
        radio_node_t *old = radio_node_find(ctx, node->parent);
        if (old != nullptr && old->child == address) old->child = 0;
    }
    node->parent = parent;
    node->direct = parent == 0;
    node->next_sent = 0;
    return radio_routes_update(ctx);
}

int radio_routes_update(radio_ctx_t *ctx) {
    int result = 0;
    const size_t max = radio_walk_max(ctx);
    for (auto &[address, node] : *ctx->nodes) {
        if (node.direct || node.parent == 0) {
            node.direct = true;
            node.parent = 0;
            node.hops2 = 0;
            node.first_relay = 0;
            continue;
        }
        uint8_t hops = 1;
        const radio_node_t *top = radio_node_find(ctx, node.parent);
        bool loop = false;
        size_t i = 0;
        while (top != nullptr && !top->direct && top->parent != 0) {
            if (top->address == address || ++i >= max) {
                loop = true;
                break;
            }
            ++hops;
            top = radio_node_find(ctx, top->parent);
        }
        if (loop) {
            sys_log_print(nullptr, SYS_LOG_INFO, ctx->log_name, "%s: previous device address error",
                          ctx->family == RADIO_FAMILY_ZT529 ? "ZT529" : "zt516");
            node.parent = 0;
            node.direct = true;
            node.hops2 = 0;
            node.first_relay = 0;
            result = RADIO_E_INTERNAL;
            continue;
        }
        node.hops2 = static_cast<uint8_t>(2 * hops);
        node.first_relay = top != nullptr ? top->address : node.parent;
    }
    return result;
}

void radio_route_capability(radio_ctx_t *ctx, uint16_t address, uint8_t firmware) {
    radio_node_t *node = radio_node_find(ctx, address);
    if (node == nullptr) return;
    node->firmware = firmware;
    node->new_firmware = firmware % 100 > 5;
    if (firmware % 100 <= 3 || node->route_capability) return;
    // Granted only when every ancestor has it; then the nodes behind it are examined again.
    std::vector<uint16_t> pending{address};
    for (size_t step = 0; !pending.empty() && step < radio_walk_max(ctx); ++step) {
        const uint16_t a = pending.back();
        pending.pop_back();
        radio_node_t *n = radio_node_find(ctx, a);
        if (n == nullptr) continue;
        bool all = true;
        const radio_node_t *p = n;
        for (size_t i = 0; !p->direct && p->parent != 0 && i < radio_walk_max(ctx); ++i) {
            p = radio_node_find(ctx, p->parent);
            if (p == nullptr || !p->route_capability) {
                all = false;
                break;
            }
        }
        n->route_capability = all;
        if (!all) continue;
        for (const auto &[ca, c] : *ctx->nodes)
            if (c.parent == a && !c.direct && !c.route_capability && c.firmware % 100 > 3)
                pending.push_back(ca);
    }
}

// ---- transactions ----------------------------------------------------------------------------

int radio_transact(radio_ctx_t *ctx, dev_driver_request_t request, uint16_t address,
                   const char *text, bool route_check) {
    radio_node_t *node = nullptr;
    if (address != 0) {
        node = radio_node_get(ctx, address);
        if (node == nullptr) return k_core_no_memory;
        if (!node->in_wake_command && ctx->selected != address) {
            ctx->selected = address;
            radio_sleep_others(ctx, address, false, true);
        }
        if (route_check) {
            const radio_node_t *n = node;
            const uint32_t now = radio_now();
            for (size_t i = 0; !n->direct && n->parent != 0 && i < radio_walk_max(ctx); ++i) {
                n = radio_node_find(ctx, n->parent);
                if (n == nullptr) {
                    radio_lower(node);
                    return k_core_no_memory;
                }
                // A relay that failed its status poll lately: no radio traffic behind it.
                if (!n->online && now - n->poll_time <= k_failed_relay) {
                    radio_lower(node);
                    return k_core_timeout;
                }
            }
        }
        if (ctx->family == RADIO_FAMILY_ZT516 && !node->route_capability &&
            !node->in_wake_command && node->online && (!node->direct || node->child != 0)) {
            const int rc = radio_set_wor(ctx, address, 3, true, false, RADIO_WOR_UP);
            if (rc != 0) {
                sys_log_print(nullptr, SYS_LOG_INFO, ctx->log_name, "addr: %d, ERROR SET_WOR_UP",
                              address);
                radio_lower(node);
                return rc;
            }
        }
        const int rc = radio_set_route(ctx, address, false);
        if (rc != 0) {
            sys_log_print(nullptr, SYS_LOG_INFO, ctx->log_name, "addr: %d, ERROR SET_ROUTE",
                          address);
            radio_lower(node);
            return rc;
        }
    }
    const modbus_raw_t *raw = request.code == MODBUS_TRANSACT
                                  ? static_cast<const modbus_raw_t *>(request.param1)
                                  : nullptr;
    if (text != nullptr) {
        if (node != nullptr)
            sys_log_print(nullptr, SYS_LOG_INFO, ctx->log_name, "addr: %d, wor: %d, %s", address,
                          node->wake_mode, text);
        else
            sys_log_print(nullptr, SYS_LOG_INFO, ctx->log_name, "addr: %d, %s", address, text);
        if (ctx->debug && raw != nullptr && raw->data != nullptr)
            radio_debug_bytes(ctx, "", raw->data, raw->length);
    }
    // Base stations on one radio channel take turns: the lock's index is the channel.
    const bool locked = ctx->cfg_valid && ctx->channel != nullptr;
    const int bus = ctx->cfg.channel;
    int rc = locked ? comm_device_bus_lock(ctx->channel, bus) : 0;
    if (rc == 0) {
        rc = modbus_call(ctx->modbus, &request);
        if (locked) comm_device_bus_unlock(ctx->channel, bus);
    }
    if (rc == 0) {
        if (node != nullptr) {
            if (ctx->debug && raw != nullptr && raw->answer != nullptr &&
                raw->answer_length != nullptr) {
                char head[96];
                std::snprintf(head, sizeof head, "addr: %d, wor: %d, %s, received data ", address,
                              node->wake_mode, text != nullptr ? text : "");
                radio_debug_bytes(ctx, head, raw->answer,
                                  std::min<uint32_t>(*raw->answer_length, MODBUS_DATA_MAX));
            }
            radio_link_quality(ctx, address, true);
            radio_route_touch(ctx, address, !node->in_wake_command, node->stay_mark);
            node->attempts = RADIO_ATTEMPTS_OK;
        }
        return 0;
    }
    if (node != nullptr) {
        radio_link_quality(ctx, address, false);
        radio_lower(node);
        if (!radio_channel_open(ctx)) node->attempts = 0;
    }
    sys_log_print(nullptr, SYS_LOG_INFO, ctx->log_name, "addr: <%d>, ERROR MODBUS_CMD: <%d>",
                  address, rc);
    if (node != nullptr)
        sys_log_print(nullptr, SYS_LOG_INFO, ctx->log_name,
                      "addr: <%d>, ERROR MODBUS_CMD repeat: <%d>", address, node->attempts);
    const uint32_t exception = static_cast<modbus_ctx_t *>(ctx->modbus)->last_exception;
    if (rc == k_core_timeout) {
        sys_log_print(nullptr, SYS_LOG_INFO, ctx->log_name, "addr: <%d>, timeout - FLUSH", address);
        sys_sleep(1000);
        if (ctx->channel != nullptr) {
            comm_device_flush(ctx->channel);
            // A base station behind a module's serial port: the module holds the line's bytes
            // too and is asked to clear them. Channels of other kinds ignore or refuse it.
            (void)comm_device_control(ctx->channel, ZTMOD_CTL_CLEAR_PORT, 0, nullptr);
        }
    } else if (rc == MODBUS_E_EXCEPTION && exception == 3) {
        // The base station's way of saying that the node did not answer in time.
        sys_log_print(nullptr, SYS_LOG_INFO, ctx->log_name, "addr: <%d>, ERROR TIMEOUT", address);
        sys_sleep(500);
        rc = k_core_timeout;
    } else if (rc != SYS_E_CLOSING) {
        sys_log_print(nullptr, SYS_LOG_INFO, ctx->log_name, "addr: <%d>, FLUSH COMMAND", address);
        if (address == 0 && ctx->channel != nullptr) comm_device_flush(ctx->channel);
        sys_sleep(500);
    }
    if (node != nullptr && node->attempts == 3) (void)radio_set_route(ctx, address, true);
    return rc;
}

int radio_node_command_ex(radio_ctx_t *ctx, uint16_t address, int id, const uint8_t *payload,
                          size_t payload_length, bool more, uint32_t answer_length,
                          radio_answer_t *answer) {
    const radio_command_t *c = radio_command(id);
    if (c == nullptr) return k_core_bad_request;
    radio_node_t *node = radio_node_get(ctx, address);
    if (node == nullptr) return k_core_no_memory;
    // Nodes answer only frames that come from their base station's address: before the first
    // request to a node the station's configuration tells it (every request, not only GET_STATUS,
    // may be the first after an open).
    if (!ctx->own_known) {
        const int rc = radio_iface_config(ctx, nullptr);
        if (rc != 0) return rc;
    }
    const uint8_t keep_going = id == RADIO_CMD_GET_STATUS ? 1 : 2;
    int tries = 0;
    for (int loops = 0; tries < k_answer_attempts && loops < k_loops_max; ++loops) {
        radio_refresh_mode(ctx, node);
        const radio_addr_t addr = radio_node_addr(ctx, node);
        uint8_t frame[RADIO_FRAME_MAX];
        const bool marked = c->mark && node->route_capability;
        const size_t n =
            radio_frame_encode(&addr, frame, sizeof frame, radio_command_kind(id, ctx->family),
                               payload, payload_length, more, marked);
        if (n == 0) return k_core_bad_request;
        node->stay_mark = marked && more;
        const radio_request_t req{
            frame,        n, radio_route_wait(ctx, node), c->extra_wait_ms, true, node->direct,
            answer_length};
        modbus_raw_t raw{};
        uint8_t data[RADIO_FRAME_MAX + 2];
        uint8_t buf[MODBUS_DATA_MAX];
        uint32_t got = 0;
        int rc = radio_request_build(&req, &raw, data, sizeof data, buf, &got);
        if (rc != 0) return rc;
        rc = radio_transact(ctx, dev_request_make<modbus_transact_request>(&raw), address, c->name,
                            true);
        if (rc != 0) {
            if (radio_channel_open(ctx) && node->attempts >= keep_going) continue;
            return rc;
        }
        const size_t size = std::min<size_t>(got, sizeof buf);
        std::memcpy(ctx->answer, buf, size);
        ctx->answer_length = static_cast<uint32_t>(size);
        rc = radio_answer_check(&addr, id, ctx->family, ctx->answer, size, answer);
        if (rc == 0) {
            if (node->direct) node->wake_mode = answer->wake_mode;
            if (radio_configuring(id)) node->pending = true;
            return 0;
        }
        if (ctx->debug)
            sys_log_debug(nullptr, ctx->debug_name, "decode error, address: <%d>", address);
        ++tries;
    }
    return k_core_invalid;
}

int radio_node_command(radio_ctx_t *ctx, uint16_t address, int id, const uint8_t *payload,
                       size_t payload_length, bool more, radio_answer_t *answer) {
    return radio_node_command_ex(ctx, address, id, payload, payload_length, more,
                                 radio_command_answer_length(id, ctx->family), answer);
}

// ---- base station ----------------------------------------------------------------------------

int radio_iface_config(radio_ctx_t *ctx, radio_iface_cfg_t *out) {
    const uint32_t now = radio_now();
    if (!ctx->cfg_valid || now - ctx->cfg_time >= k_cfg_life) {
        const uint8_t request[2] = {0x01, 0x80};
        uint8_t answer[MODBUS_DATA_MAX];
        uint32_t length = RADIO_CONFIG_SIZE;
        modbus_raw_t raw{RADIO_FN_READ_CONFIG,
                         request,
                         sizeof request,
                         answer,
                         &length,
                         RADIO_CONFIG_SIZE,
                         0,
                         0};
        int rc =
            radio_transact(ctx, dev_request_make<modbus_transact_request>(&raw), 0, nullptr, false);
        if (rc != 0) return rc;
        radio_iface_cfg_t cfg{};
        rc = radio_config_decode(answer, length, &cfg);
        if (rc != 0) return rc;
        ctx->cfg = cfg;
        ctx->cfg_valid = true;
        ctx->cfg_time = now;
        ctx->own = cfg.own;
        ctx->own_known = true;
        for (auto &[a, n] : *ctx->nodes)
            n.source = cfg.own;
    }
    if (out != nullptr) *out = ctx->cfg;
    return 0;
}

int radio_iface_write_config(radio_ctx_t *ctx, const radio_iface_cfg_t *cfg) {
    uint8_t request[RADIO_CONFIG_SIZE];
    radio_config_encode(cfg, ctx->family, request);
    uint8_t answer[MODBUS_DATA_MAX];
    uint32_t length = 2;
    modbus_raw_t raw{RADIO_FN_WRITE_CONFIG, request, sizeof request, answer, &length, 2, 0, 0};
    const int rc =
        radio_transact(ctx, dev_request_make<modbus_transact_request>(&raw), 0, nullptr, false);
    ctx->cfg_valid = false;
    return rc;
}

int radio_iface_set_channel(radio_ctx_t *ctx, uint8_t channel) {
    modbus_value_t v{};
    v.reg = 0;
    v.type = MODBUS_TYPE_U16;
    v.value.u16 = channel;
    return radio_transact(ctx, dev_request_make<modbus_write_value_request>(&v), 0, nullptr, false);
}

int radio_iface_change_channel(radio_ctx_t *ctx, uint8_t channel) {
    if (channel > RADIO_CHANNEL_MAX) return k_core_bad_request;
    int rc = radio_iface_set_channel(ctx, channel);
    if (rc != 0) return rc;
    ctx->cfg_valid = false;
    radio_iface_cfg_t cfg{};
    rc = radio_iface_config(ctx, &cfg);
    if (rc != 0) return rc;
    cfg.channel = channel;
    return radio_iface_write_config(ctx, &cfg);
}

int radio_iface_set_power(radio_ctx_t *ctx, uint8_t power) {
    modbus_value_t v{};
    v.reg = 1;
    v.type = MODBUS_TYPE_U16;
    v.value.u16 = power;
    int rc =
        radio_transact(ctx, dev_request_make<modbus_write_value_request>(&v), 0, nullptr, false);
    if (rc != 0) return rc;
    ctx->cfg_valid = false;
    radio_iface_cfg_t cfg{};
    rc = radio_iface_config(ctx, &cfg);
    if (rc != 0) return rc;
    cfg.power = power;
    return radio_iface_write_config(ctx, &cfg);
}

int radio_iface_identity(radio_ctx_t *ctx, uint16_t regs[3], radio_iface_cfg_t *cfg) {
    modbus_device_id_t id{};
    int rc = radio_transact(ctx, dev_request_make<modbus_read_device_id_request>(&id), 0, nullptr,
                            false);
    if (rc != 0) return rc;
    const bool zt529 = ctx->family == RADIO_FAMILY_ZT529;
    uint32_t version = 0;
    if (std::strcmp(id.vendor, "TOVRAN") != 0 ||
        std::strcmp(id.product, zt529 ? "ZT-531" : "DO-519") != 0 ||
        !instr_revision_number(id.revision, &version))
        return RADIO_E_IDENTITY;
    modbus_range_t range{0, 4};
    modbus_block_t block{};
    rc = radio_transact(ctx, dev_request_make<modbus_read_input_registers_request>(&range, &block),
                        0, nullptr, false);
    if (rc != 0) return rc;
    if (block.values[0] != (zt529 ? 0x0531 : 0x0519) || block.values[3] < block.values[1] ||
        block.values[3] != version)
        return RADIO_E_IDENTITY;
    regs[0] = block.values[1];
    regs[1] = block.values[2];
    regs[2] = block.values[3];
    ctx->cfg_valid = false;
    return radio_iface_config(ctx, cfg);
}

void radio_iface_reset(radio_ctx_t *ctx) {
    const uint8_t request[1] = {0x01};
    uint8_t answer[MODBUS_DATA_MAX];
    uint32_t length = 1;
    modbus_raw_t raw{RADIO_FN_RESET, request, sizeof request, answer, &length, 1, 0, 0};
    (void)radio_transact(ctx, dev_request_make<modbus_transact_request>(&raw), 0, nullptr, false);
}

int32_t radio_iface_noise(radio_ctx_t *ctx, uint8_t channel) {
    if (radio_iface_set_channel(ctx, channel) != 0) return RADIO_SIGNAL_NONE;
    modbus_value_t in{};
    in.reg = RADIO_NOISE_REGISTER;
    in.type = MODBUS_TYPE_U8;
    modbus_value_t out{};
    if (radio_transact(ctx, dev_request_make<modbus_read_input_value_request>(&in, &out), 0,
                       nullptr, false) != 0)
        return RADIO_SIGNAL_NONE;
    return radio_signal_dbm(out.value.u8);
}

// ---- log pages -------------------------------------------------------------------------------

int radio_read_page(radio_ctx_t *ctx, uint16_t address, uint16_t page, int hint, uint8_t *buffer,
                    bool header_only, bool more) {
    if (page >= RADIO_PAGES) return k_core_bad_request;
    radio_node_t *node = radio_node_get(ctx, address);
    if (node == nullptr) return k_core_no_memory;
    if (header_only && buffer[0] != 0) return 0;
    if (hint >= 0 && hint < 4 && node->page_valid && node->page_number == page)
        std::memcpy(buffer, node->page, RADIO_PAGE_SIZE);
    const bool alone = node->direct && node->child == 0;
    auto read_part = [&](int part, bool last) {
        // The node may go back to sleep after the last part when nothing else follows and it
        // relays for nobody.
        const bool stay = more || !alone || !last;
        uint8_t payload[4];
        const size_t n = radio_payload_read_page(payload, page, static_cast<uint8_t>(part));
        radio_answer_t answer{};
        int rc = radio_node_command(ctx, address, RADIO_CMD_READ_PAGE, payload, n, stay, &answer);
        if (rc != 0) return rc;
        radio_page_part_t got{};
        rc = radio_decode_page_part(&answer, &got);
        if (rc != 0) return rc;
        std::memcpy(buffer + RADIO_PAGE_PART_SIZE * part, got.bytes, RADIO_PAGE_PART_SIZE);
        if (node->route_capability) {
            node->wake_mode = stay ? 3 : 0;
            node->mode_time = radio_now();
        }
        if (!header_only) {
            node->page_valid = true;
            node->page_number = page;
            std::memcpy(node->page, buffer, RADIO_PAGE_SIZE);
        }
        return 0;
    };
    if (header_only) return read_part(0, true);
    for (int reading = 0; reading < 3; ++reading) {
        const bool all = hint < 0 || reading > 0;
        int rc = read_part(0, false);
        if (rc != 0) return rc;
        if ((buffer[0] & 0x80) == 0) return 0; // page not in use
        uint8_t count = buffer[5];
        if (!node->new_firmware && buffer[6] == buffer[7] && buffer[6] != buffer[5])
            count = buffer[6];
        std::vector<int> parts;
        if (all) {
            parts = {1, 2, 3};
        } else {
            // The hinted part and the one in which the page's next record would begin.
            const uint8_t offset = static_cast<uint8_t>((count * (1 + (buffer[0] & 1)) + 4) * 2);
            const int next_part = offset / RADIO_PAGE_PART_SIZE;
            for (int i = 1; i < 4; ++i)
                if (i == hint || i == next_part) parts.push_back(i);
        }
        for (size_t i = 0; i < parts.size(); ++i) {
            rc = read_part(parts[i], i + 1 == parts.size());
            if (rc != 0) return rc;
        }
        if (!node->new_firmware || count == 0) return 0;
        radio_page_t p{};
        if (radio_page_decode(buffer, true, &p) == 0) return 0;
        sys_log_print(nullptr, SYS_LOG_NOTICE, ctx->log_name,
                      "decode page sum error, address: <%d>, page: <%d>", address, page);
    }
    // After three readings the page is taken as it is.
    return 0;
}

// ---- discovery -------------------------------------------------------------------------------

namespace {

// One broadcast-form exchange (short form, no node record, 3000 ms wait) with the given
// destination address; the answer may come from any node when `any` is set.
int radio_broadcast(radio_ctx_t *ctx, uint16_t to, int id, const uint8_t *payload,
                    size_t payload_length, bool any, radio_answer_t *answer) {
    const radio_command_t *c = radio_command(id);
    radio_addr_t addr{};
    addr.node = to;
    addr.own = ctx->own;
    addr.direct = true;
    addr.broadcast = any;
    uint8_t frame[RADIO_FRAME_MAX];
    // Broadcasts count as nodes with the route capability in the long-range system only.
    const bool marked = c->mark && ctx->family == RADIO_FAMILY_ZT529;
    const size_t n =
        radio_frame_encode(&addr, frame, sizeof frame, radio_command_kind(id, ctx->family), payload,
                           payload_length, false, marked);
    const radio_request_t req{frame,
                              n,
                              RADIO_WAIT_NO_NODE,
                              c->extra_wait_ms,
                              false,
                              true,
                              radio_command_answer_length(id, ctx->family)};
    modbus_raw_t raw{};
    uint8_t data[RADIO_FRAME_MAX + 2];
    uint32_t got = 0;
    int rc = radio_request_build(&req, &raw, data, sizeof data, ctx->answer, &got);
    if (rc != 0) return rc;
    rc = radio_transact(ctx, dev_request_make<modbus_transact_request>(&raw), 0, c->name, false);
    if (rc != 0) return rc;
    ctx->answer_length = got;
    return radio_answer_check(&addr, id, ctx->family, ctx->answer, got, answer) != 0 ? -1 : 0;
}

} // namespace

int radio_discover(radio_ctx_t *ctx, uint16_t *address, int32_t *node_signal,
                   int32_t *base_signal) {
    *address = 0;
    *node_signal = RADIO_SIGNAL_NONE;
    *base_signal = RADIO_SIGNAL_NONE;
    const uint32_t now = radio_now();
    for (radio_found_t &f : *ctx->found) {
        if (f.time != 0 && now - f.time < k_silence_again) continue;
        uint8_t payload[2];
        const size_t n = radio_payload_listening(payload, true);
        int errors = 0, invalid = 0;
        for (int i = 0; i < 4; ++i) {
            radio_answer_t a{};
            const int rc = radio_broadcast(ctx, f.address, RADIO_CMD_BROADCAST_LISTENING_MODE,
                                           payload, n, false, &a);
            if (rc == 0) {
                f.time = radio_now();
                break;
            }
            if (rc == -1 ? ++invalid >= 3 : (!radio_channel_open(ctx) || ++errors > 1)) break;
        }
    }
    const int id =
        ctx->family == RADIO_FAMILY_ZT529 ? RADIO_CMD_BROADCAST_READ_ALL : RADIO_CMD_GET_STATUS;
    int errors = 0, invalid = 0;
    for (int i = 0; i < 7; ++i) {
        radio_answer_t a{};
        const int rc = radio_broadcast(ctx, 0, id, nullptr, 0, true, &a);
        if (rc == 0) {
            *address = a.node;
            *base_signal = a.base_signal;
            if (id == RADIO_CMD_GET_STATUS) {
                radio_status_t s{};
                if (radio_decode_status(&a, &s) == 0) *node_signal = s.node_signal;
            }
            try {
                ctx->found->push_back({a.node, 0});
            } catch (const std::bad_alloc &) {
                return k_core_no_memory;
            }
            return 0;
        }
        if (rc == -1 ? ++invalid >= 3 : (!radio_channel_open(ctx) || ++errors >= 4)) break;
    }
    return 0;
}

int radio_discover_end(radio_ctx_t *ctx) {
    const uint32_t now = radio_now();
    for (const radio_found_t &f : *ctx->found) {
        if (f.time == 0 || now - f.time > k_silenced_recent) continue;
        uint8_t payload[2];
        const size_t n = radio_payload_listening(payload, false);
        radio_answer_t a{};
        (void)radio_broadcast(ctx, f.address, RADIO_CMD_BROADCAST_LISTENING_MODE, payload, n, false,
                              &a);
    }
    ctx->found->clear();
    return 0;
}

int radio_progress(radio_ctx_t *ctx, int64_t done, int64_t total) {
    int percent;
    if (total <= 0 || done >= total)
        percent = 100;
    else if (done <= 0)
        percent = 0;
    else
        percent = static_cast<int>((done * 1000 / total + 5) / 10);
    return dev_driver_progress(ctx->request, percent);
}
