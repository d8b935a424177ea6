// dev_bacnet_driver: discovery, object scan, ReadPropertyMultiple and WriteProperty over the
// process's BACnet/IP layer (see bacnet_driver.h).
#include "bacnet/bacnet_driver.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/comm/comm.h"
#include "common/log.h"
#include "common/sys/error.h"
#include "common/sys/time.h"

namespace {

sys_debug_category_t g_bacnet_debug;
[[maybe_unused]] const int g_bacnet_category = sys_debug_trace_register(&g_bacnet_debug, "bacnet");

#define BACNET_DEBUG(...) SYS_LOG_TRACE(g_bacnet_debug.number, "bacnet", __VA_ARGS__)

constexpr int bacnet_e_invalid = SYS_ERROR_INVALID_DATA;
constexpr int bacnet_e_parameter = SYS_ERROR_INVALID_PARAMETER;
constexpr int bacnet_e_path = SYS_ERROR_BAD_NET_NAME;
constexpr int bacnet_e_timeout = SYS_ERROR_TIMEOUT;
constexpr int bacnet_e_closing = SYS_E_CLOSING;
constexpr uint32_t bacnet_own_instance = BACNET_MAX_INSTANCE;
constexpr size_t bacnet_rpm_buffer = 1502;
constexpr size_t bacnet_receive_buffer = 1506;
constexpr unsigned bacnet_receive_ms = 100;
constexpr unsigned bacnet_discover_receive_ms = 200;
constexpr uint32_t bacnet_scan_instances = 5000;
constexpr uint32_t bacnet_scan_types = 6;
constexpr size_t bacnet_scan_batch = 11;
constexpr int bacnet_scan_failures = 3;

// One per process: the layer's table while any context is attached, the contexts, the mutex
// of the exchange passes and whether the layer is set up.
struct bacnet_module {
    const bacnet_stack_t *stack = nullptr;
    std::vector<bacnet_ctx_t *> contexts;
    sys_mutex_t lock{};
    bool ready = false;
};

bacnet_module g_bacnet;

bacnet_ctx_t *bacnet_context(void *ctx) { return static_cast<bacnet_ctx_t *>(ctx); }

// The attached context bound to this source address (first match).
bacnet_ctx_t *bacnet_find(const bacnet_address_t *src) {
    if (src->mac_len < 1 || src->mac_len > 6) return nullptr;
    for (bacnet_ctx_t *c : g_bacnet.contexts)
        if (c->address.mac_len == src->mac_len && memcmp(c->address.mac, src->mac, src->mac_len) == 0)
            return c;
    return nullptr;
}

bacnet_ctx_t *bacnet_find_pending(const bacnet_address_t *src, uint8_t invoke_id) {
    bacnet_ctx_t *c = bacnet_find(src);
    return c != nullptr && c->invoke_id != 0 && c->invoke_id == invoke_id ? c : nullptr;
}

// --- handlers, run inside npdu_handler under the module mutex ------------------------------

void bacnet_on_i_am(const uint8_t *data, size_t length, const bacnet_address_t *src) {
    uint32_t instance = 0, max_apdu = 0, vendor = 0;
    if (!g_bacnet.stack->iam_decode_service_request(data, length, &instance, &max_apdu, &vendor)) return;
    for (bacnet_ctx_t *c : g_bacnet.contexts) {
        if (c->discovery == 0 || c->discovered == nullptr) continue;
        char text[16];
        snprintf(text, sizeof text, "%lu", static_cast<unsigned long>(instance));
        char *copy = strdup(text);
        if (copy != nullptr && list_append(c->discovered, copy) == nullptr) free(copy);
        break;
    }
    g_bacnet.stack->address_add_binding(instance, max_apdu, src);
}

void bacnet_on_rpm_ack(const uint8_t *data, size_t length, const bacnet_address_t *src,
                       uint8_t invoke_id) {
    bacnet_ctx_t *c = bacnet_find_pending(src, invoke_id);
    if (c == nullptr || c->answers == nullptr) return;
    list_t got;
    list_init(&got, false);
    if (g_bacnet.stack->rpm_ack_decode_service_request(data, int(length), &got) < 0) {
        // An answer that cannot be read is no reading: the exchange ends as failed.
        BACNET_DEBUG("read multiple error 1");
        c->failed = 1;
    } else {
        for (list_node_t *n = list_first(&got); n != nullptr;) {
            auto *v = static_cast<bacnet_value_t *>(list_next(&got, &n));
            if (list_append(c->answers, v) == nullptr) {
                free(v->text);
                free(v);
            }
        }
    }
    list_destroy(&got);
}

void bacnet_on_error(const bacnet_address_t *src, uint8_t invoke_id, uint32_t error_class,
                     uint32_t error_code) {
    bacnet_ctx_t *c = bacnet_find_pending(src, invoke_id);
    if (c == nullptr) return;
    BACNET_DEBUG("error: %s: %s", g_bacnet.stack->bactext_error_class_name(error_class),
                 g_bacnet.stack->bactext_error_code_name(error_code));
    c->failed = 1;
}

void bacnet_on_abort(const bacnet_address_t *src, uint8_t invoke_id, uint8_t reason) {
    bacnet_ctx_t *c = bacnet_find_pending(src, invoke_id);
    if (c == nullptr) return;
    BACNET_DEBUG("abort: %s", g_bacnet.stack->bactext_abort_reason_name(reason));
    c->failed = 1;
}

void bacnet_on_reject(const bacnet_address_t *src, uint8_t invoke_id, uint8_t reason) {
    bacnet_ctx_t *c = bacnet_find_pending(src, invoke_id);
    if (c == nullptr) return;
    BACNET_DEBUG("reject: %s", g_bacnet.stack->bactext_reject_reason_name(reason));
    c->failed = 1;
}

// The simple ACK of WriteProperty needs nothing: the transaction's end shows in the loop.
void bacnet_on_write_ack(const bacnet_address_t *, uint8_t) {}

// --- set-up -----------------------------------------------------------------------------

int bacnet_stack_ensure(bacnet_ctx_t *c) {
    if (g_bacnet.ready) return 0;
    const uint64_t now = sys_tick_sec();
    if (c->setup_tried && now - c->setup_time < BACNET_SETUP_RETRY_S) return c->setup_result;
    c->setup_tried = true;
    c->setup_time = now;
    int r = 0;
    comm_device_global_lock();
    if (!g_bacnet.ready && g_bacnet.stack != nullptr) {
        const bacnet_stack_t *s = g_bacnet.stack;
        s->address_init();
        s->Device_Set_Object_Instance_Number(bacnet_own_instance);
        s->Device_Init(nullptr);
        s->apdu_set_unconfirmed_handler(BACNET_SERVICE_I_AM, bacnet_on_i_am);
        s->apdu_set_unrecognized_service_handler_handler(s->handler_unrecognized_service);
        s->apdu_set_confirmed_handler(BACNET_SERVICE_READ_PROPERTY, s->handler_read_property);
        s->apdu_set_confirmed_ack_handler(BACNET_SERVICE_READ_PROPERTY_MULTIPLE, bacnet_on_rpm_ack);
        s->apdu_set_error_handler(BACNET_SERVICE_READ_PROPERTY_MULTIPLE, bacnet_on_error);
        s->apdu_set_error_handler(BACNET_SERVICE_WRITE_PROPERTY, bacnet_on_error);
        s->apdu_set_confirmed_simple_ack_handler(BACNET_SERVICE_WRITE_PROPERTY, bacnet_on_write_ack);
        s->apdu_set_abort_handler(bacnet_on_abort);
        s->apdu_set_reject_handler(bacnet_on_reject);
        if (c->interface_name[0] != '\0' && !s->bip_init(c->interface_name)) {
            sys_log_print(NULL, SYS_LOG_WARNING, "BACnet", "setup error %s", c->interface_name);
            r = bacnet_e_path;
        }
        if (r == 0) r = s->dlenv_init();
        if (r == 0) g_bacnet.ready = true;
    } else if (g_bacnet.stack == nullptr) {
        r = SYS_E_INTERNAL;
    }
    comm_device_global_unlock();
    c->setup_result = r;
    return r;
}

// --- the exchange loop of a confirmed request ------------------------------------------

typedef uint8_t (*bacnet_send_fn)(bacnet_ctx_t *c, const void *what);

// Binds the device's address (Who-Is when it is unknown), sends the request once bound and
// passes until its transaction ends. Each pass holds the module mutex.
int bacnet_exchange(bacnet_ctx_t *c, bacnet_send_fn send, const void *what, const char *fail_text,
                    const char *bind_text) {
    const bacnet_stack_t *s = g_bacnet.stack;
    const unsigned budget = s->apdu_retries() * s->apdu_timeout() / 1000;
    const uint64_t start = sys_tick_sec();
    uint64_t last = start;
    unsigned unbound_seconds = 0;
    c->invoke_id = 0;
    sys_mutex_lock(&g_bacnet.lock);
    bool bound = s->address_bind_request(c->device_instance, nullptr, &c->address);
    if (!bound) s->Send_WhoIs(int32_t(c->device_instance), int32_t(c->device_instance));
    sys_mutex_unlock(&g_bacnet.lock);
    std::vector<uint8_t> buffer(bacnet_receive_buffer);
    int r = bacnet_e_timeout;
    // Bounded by the 15 s limit: every pass reads the clock.
    for (;;) {
        sys_mutex_lock(&g_bacnet.lock);
        const uint64_t now = sys_tick_sec();
        const unsigned elapsed = unsigned(now - last);
        last = now;
        bool end = false;
        if (now - start > BACNET_RPM_TIME_LIMIT_S) {
            BACNET_DEBUG("read_multiple too long reading, timeout");
            r = bacnet_e_timeout;
            end = true;
        }
        if (!end && elapsed > 0) s->tsm_timer_milliseconds(elapsed * 1000);
        if (!end && c->failed) {
            r = bacnet_e_invalid;
            end = true;
        }
        if (!end && !bound) {
            bound = s->address_bind_request(c->device_instance, nullptr, &c->address);
            if (!bound) {
                unbound_seconds += elapsed;
                if (unbound_seconds > budget) {
                    BACNET_DEBUG("%s", bind_text);
                    r = bacnet_e_timeout;
                    end = true;
                }
            }
        }
        if (!end && bound && c->invoke_id == 0) {
            c->invoke_id = send(c, what);
        } else if (!end && c->invoke_id != 0) {
            if (s->tsm_invoke_id_free(c->invoke_id)) {
                r = c->failed ? bacnet_e_invalid : 0;
                end = true;
            } else if (s->tsm_invoke_id_failed(c->invoke_id)) {
                BACNET_DEBUG("%s", fail_text);
                s->tsm_free_invoke_id(c->invoke_id);
                r = bacnet_e_timeout;
                end = true;
            }
        }
        if (!end) {
            bacnet_address_t src{};
            const size_t n = s->bip_receive(&src, buffer.data(), buffer.size(), bacnet_receive_ms);
            if (n > 0) s->npdu_handler(&src, buffer.data(), n);
            if (c->closing) {
                r = bacnet_e_closing;
                end = true;
            }
        }
        if (end) {
            // A transaction still open is given up: its answer, if any, is ignored.
            if (c->invoke_id != 0 && !s->tsm_invoke_id_free(c->invoke_id)) s->tsm_free_invoke_id(c->invoke_id);
            c->invoke_id = 0;
            sys_mutex_unlock(&g_bacnet.lock);
            return r;
        }
        sys_mutex_unlock(&g_bacnet.lock);
    }
}

struct bacnet_rpm_what {
    const bacnet_request_item_t *items;
    size_t count;
};

uint8_t bacnet_send_rpm(bacnet_ctx_t *c, const void *what) {
    const auto *w = static_cast<const bacnet_rpm_what *>(what);
    uint8_t buffer[bacnet_rpm_buffer];
    return g_bacnet.stack->Send_Read_Property_Multiple_Request(buffer, sizeof buffer,
                                                               c->device_instance, w->items, w->count);
}

uint8_t bacnet_send_write(bacnet_ctx_t *c, const void *what) {
    return g_bacnet.stack->Send_Write_Property_Request(c->device_instance,
                                                       static_cast<const bacnet_value_t *>(what), 16);
}

// One ReadPropertyMultiple exchange with the context's mutex held.
int bacnet_read_items(bacnet_ctx_t *c, const std::vector<bacnet_request_item_t> &items, list_t *answers) {
    c->failed = 0;
    for (const bacnet_request_item_t &i : items) {
        if (i.instance > BACNET_MAX_INSTANCE) {
            BACNET_DEBUG("invalid object instance: %d", int(i.instance));
            return bacnet_e_invalid;
        }
    }
    c->answers = answers;
    const bacnet_rpm_what what{items.data(), items.size()};
    const int r = bacnet_exchange(c, bacnet_send_rpm, &what, "tsm_invoke_id_failed, timeout", "APDU timeout");
    c->answers = nullptr;
    return r;
}

int bacnet_read_checks(bacnet_ctx_t *c) {
    if (c->closing) return bacnet_e_closing;
    const int r = bacnet_stack_ensure(c);
    if (r != 0) return r;
    if (c->device_instance > BACNET_MAX_INSTANCE - 1) {
        BACNET_DEBUG("read multiple: invalid device instance %u", c->device_instance);
        return bacnet_e_parameter;
    }
    return 0;
}

int bacnet_read_multiple(bacnet_ctx_t *c, const list_t *request, list_t *answers) {
    int r = bacnet_read_checks(c);
    if (r != 0) return r;
    if (request == nullptr || answers == nullptr) return SYS_E_INTERNAL;
    std::vector<bacnet_request_item_t> items;
    for (list_node_t *n = list_first(request); n != nullptr;)
        items.push_back(*static_cast<bacnet_request_item_t *>(list_next(request, &n)));
    sys_mutex_lock(&c->lock);
    r = bacnet_read_items(c, items, answers);
    sys_mutex_unlock(&c->lock);
    return r;
}

int bacnet_write_value(bacnet_ctx_t *c, const bacnet_value_t *value) {
    if (c->closing) return bacnet_e_closing;
    int r = bacnet_stack_ensure(c);
    if (r != 0) return r;
    if (value == nullptr) return SYS_E_INTERNAL;
    if (c->device_instance > BACNET_MAX_INSTANCE) {
        BACNET_DEBUG("write value instance error: %u", c->device_instance);
        return bacnet_e_parameter;
    }
    if (value->instance > BACNET_MAX_INSTANCE) {
        BACNET_DEBUG("write value object id error: %u", value->instance);
        return bacnet_e_parameter;
    }
    if (value->kind < BACNET_KIND_BOOLEAN || value->kind > BACNET_KIND_REAL) return bacnet_e_parameter;
    sys_mutex_lock(&c->lock);
    c->failed = 0;
    r = bacnet_exchange(c, bacnet_send_write, value, "write value invoke_id_failed, timeout",
                        "invoke_id_failed APDU timeout");
    sys_mutex_unlock(&c->lock);
    return r;
}

// The unit text of a units answer: by engineering units for numbers, the text itself (at most
// 15 characters) for a text; NULL when there is none.
char *bacnet_unit_of(const bacnet_value_t *v) {
    std::string text;
    if (v->kind == BACNET_KIND_UNSIGNED || v->kind == BACNET_KIND_SIGNED)
        text = bacnet_units_text(v->integer);
    else if (v->kind == BACNET_KIND_TEXT && v->text != nullptr)
        text = std::string(v->text).substr(0, 15);
    return text.empty() ? nullptr : strdup(text.c_str());
}

int bacnet_scan_objects(bacnet_ctx_t *c, dev_driver_request_t *request, list_t *objects) {
    if (c->closing) return bacnet_e_closing;
    int r = bacnet_stack_ensure(c);
    if (r != 0) return r;
    if (objects == nullptr) return SYS_E_INTERNAL;
    sys_mutex_lock(&c->lock);
    int failures = 0;
    int result = 0;
    std::vector<bacnet_request_item_t> pending;
    std::vector<bacnet_object_t *> found;
    list_t answers;
    list_init(&answers, true);
    auto run_batch = [&]() {
        const int rr = bacnet_read_items(c, pending, &answers);
        failures = rr != 0 ? failures + 1 : 0;
        pending.clear();
    };
    // Phase 1: the names of the analog and binary inputs, outputs and values.
    for (uint32_t i = 0; i < bacnet_scan_instances && failures < bacnet_scan_failures && result == 0; ++i) {
        for (uint32_t t = 0; t < bacnet_scan_types && failures < bacnet_scan_failures; ++t) {
            pending.push_back({i, uint8_t(t), BACNET_PROP_OBJECT_NAME});
            if (pending.size() < bacnet_scan_batch && i < bacnet_scan_instances - 1) continue;
            if (dev_driver_progress(request, int(((6 * i + t) * 100) / 30001)) == BACNET_E_CANCELLED) {
                result = BACNET_E_CANCELLED;
                break;
            }
            run_batch();
            for (list_node_t *n = list_first(&answers); n != nullptr;) {
                auto *v = static_cast<bacnet_value_t *>(list_next(&answers, &n));
                if (!v->valid || v->kind != BACNET_KIND_TEXT) continue;
                auto *o = static_cast<bacnet_object_t *>(calloc(1, sizeof(bacnet_object_t)));
                if (o == nullptr || list_append(objects, o) == nullptr) {
                    free(o);
                    result = SYS_ERROR_NOT_ENOUGH_MEMORY;
                    break;
                }
                o->instance = v->instance;
                o->type = v->type;
                o->name = strdup(v->text);
                found.push_back(o);
            }
            bacnet_value_list_clear(&answers);
            if (result != 0) break;
        }
    }
    // Phase 2: units and descriptions of what was found.
    if (result == 0 && failures < bacnet_scan_failures) {
        failures = 0;
        for (size_t k = 0; k < found.size() && failures < bacnet_scan_failures; ++k) {
            pending.push_back({found[k]->instance, found[k]->type, BACNET_PROP_UNITS});
            pending.push_back({found[k]->instance, found[k]->type, BACNET_PROP_DESCRIPTION});
            if (pending.size() <= 10 && k + 1 < found.size()) continue;
            run_batch();
            for (list_node_t *n = list_first(&answers); n != nullptr;) {
                auto *v = static_cast<bacnet_value_t *>(list_next(&answers, &n));
                if (!v->valid) continue;
                for (bacnet_object_t *o : found) {
                    if (o->instance != v->instance || o->type != v->type) continue;
                    if (v->property == BACNET_PROP_UNITS && o->unit == nullptr) {
                        o->unit = bacnet_unit_of(v);
                    } else if (v->property == BACNET_PROP_DESCRIPTION && v->kind == BACNET_KIND_TEXT &&
                               o->description == nullptr) {
                        o->description = strdup(v->text);
                    }
                    break;
                }
            }
            bacnet_value_list_clear(&answers);
        }
    }
    list_destroy(&answers);
    sys_mutex_unlock(&c->lock);
    return result;
}

int bacnet_discover(bacnet_ctx_t *c, list_t *texts) {
    int r = bacnet_stack_ensure(c);
    if (r != 0) return r;
    if (texts == nullptr) return SYS_E_INTERNAL;
    const bacnet_stack_t *s = g_bacnet.stack;
    sys_mutex_lock(&c->lock);
    sys_mutex_lock(&g_bacnet.lock);
    c->discovered = texts;
    c->discovery = 1;
    const bacnet_address_t everyone{};
    s->Send_WhoIs_To_Network(&everyone, -1, -1);
    sys_mutex_unlock(&g_bacnet.lock);
    const uint64_t start = sys_tick_sec();
    uint64_t last = start;
    std::vector<uint8_t> buffer(bacnet_receive_buffer);
    // Bounded by the clock: answers are collected for the transaction time-out.
    while (sys_tick_sec() - start <= s->apdu_timeout() / 1000 && !c->closing) {
        sys_mutex_lock(&g_bacnet.lock);
        bacnet_address_t src{};
        const size_t n = s->bip_receive(&src, buffer.data(), buffer.size(), bacnet_discover_receive_ms);
        if (n > 0) s->npdu_handler(&src, buffer.data(), n);
        const uint64_t now = sys_tick_sec();
        s->bvlc_maintenance_timer(unsigned(now - last));
        last = now;
        sys_mutex_unlock(&g_bacnet.lock);
    }
    sys_mutex_lock(&g_bacnet.lock);
    c->discovery = 0;
    c->discovered = nullptr;
    sys_mutex_unlock(&g_bacnet.lock);
    sys_mutex_unlock(&c->lock);
    return 0;
}

} // namespace

void bacnet_set_local_port(uint16_t port) {
    comm_device_global_lock();
    // One socket for the process: a layer already open stays on its port until its last
    // context closes.
    const uint16_t bound = g_bacnet.ready ? bacnet_stack_local_port() : 0;
    if (bound != 0 && port != 0 && bound != port)
        sys_log_print(NULL, SYS_LOG_WARNING, "BACnet", "the BACnet/IP layer is on UDP port %u, not %u",
                      unsigned(bound), unsigned(port));
    bacnet_stack_set_port(port);
    comm_device_global_unlock();
}

uint32_t bacnet_attached_count(void) {
    comm_device_global_lock();
    const uint32_t n = uint32_t(g_bacnet.contexts.size());
    comm_device_global_unlock();
    return n;
}

int dev_bacnet_init(void *ctx) {
    bacnet_ctx_t *c = bacnet_context(ctx);
    if (c == nullptr) return SYS_E_INTERNAL;
    sys_mutex_init(&c->lock);
    comm_device_global_lock();
    if (g_bacnet.stack == nullptr) {
        sys_log_print(NULL, SYS_LOG_NOTICE, "bacnet", "open the BACnet/IP layer");
        sys_mutex_init(&g_bacnet.lock);
        g_bacnet.stack = bacnet_stack_table();
        g_bacnet.contexts.clear();
    }
    g_bacnet.contexts.push_back(c);
    c->attached = true;
    comm_device_global_unlock();
    return 0;
}

int dev_bacnet_fini(void *ctx) {
    bacnet_ctx_t *c = bacnet_context(ctx);
    if (c == nullptr) return 0;
    comm_device_global_lock();
    if (c->attached) {
        auto &v = g_bacnet.contexts;
        v.erase(std::remove(v.begin(), v.end(), c), v.end());
        c->attached = false;
        if (v.empty()) {
            sys_log_print(NULL, SYS_LOG_NOTICE, "bacnet", "close the BACnet/IP layer");
            if (g_bacnet.ready) g_bacnet.stack->bip_cleanup();
            g_bacnet.ready = false;
            g_bacnet.stack = nullptr;
            sys_mutex_destroy(&g_bacnet.lock);
        }
    }
    comm_device_global_unlock();
    sys_mutex_destroy(&c->lock);
    return 0;
}

int dev_bacnet_open(void *ctx, const dev_driver_open_t *open) {
    bacnet_ctx_t *c = bacnet_context(ctx);
    if (c == nullptr || open == nullptr) return SYS_E_INTERNAL;
    c->closing = 0;
    const char *text = static_cast<const char *>(open->param);
    if (text == nullptr || strncmp(text, "bacnet:", 7) != 0) return bacnet_e_path;
    std::string path(text + 7);
    c->interface_name[0] = '\0';
    const size_t slash = path.rfind('/');
    if (slash != std::string::npos) {
        snprintf(c->interface_name, sizeof c->interface_name, "%s", path.c_str() + slash + 1);
        path.erase(slash);
    }
    c->device_instance = uint32_t(strtoul(path.c_str(), nullptr, 0));
    (void)bacnet_stack_ensure(c);
    return 0;
}

int dev_bacnet_close(void *ctx) {
    bacnet_ctx_t *c = bacnet_context(ctx);
    if (c == nullptr) return 0;
    comm_device_global_lock();
    if (g_bacnet.contexts.size() == 1 && g_bacnet.ready) {
        g_bacnet.stack->bip_cleanup();
        g_bacnet.ready = false;
    }
    comm_device_global_unlock();
    return 0;
}

namespace {

int bacnet_request_discover(bacnet_ctx_t *c, list_t &texts) { return bacnet_discover(c, &texts); }
int bacnet_request_scan(bacnet_ctx_t *c, list_t &objects, dev_driver_request_t *request) {
    return bacnet_scan_objects(c, request, &objects);
}
int bacnet_request_read(bacnet_ctx_t *c, const list_t &request, list_t &answers) {
    return bacnet_read_multiple(c, &request, &answers);
}
int bacnet_request_write(bacnet_ctx_t *c, const bacnet_value_t &value) {
    return bacnet_write_value(c, &value);
}
int bacnet_request_abort(bacnet_ctx_t *c) {
    c->closing = 1;
    return 0;
}

using bacnet_rows = dev_requests<bacnet_ctx_t>;
constexpr dev_request_row_t bacnet_request_rows[] = {
    bacnet_rows::row<bacnet_discover_request, bacnet_request_discover>(),
    bacnet_rows::row<bacnet_scan_request, bacnet_request_scan>(),
    bacnet_rows::row<bacnet_read_request, bacnet_request_read>(),
    bacnet_rows::row<bacnet_write_request, bacnet_request_write>(),
    bacnet_rows::row<bacnet_abort_request, bacnet_request_abort>(),
};
constexpr dev_request_table_t bacnet_requests = dev_request_table("bacnet", bacnet_request_rows);

} // namespace

int dev_bacnet_call(void *ctx, dev_driver_request_t *request) {
    bacnet_ctx_t *c = bacnet_context(ctx);
    if (c == nullptr || request == nullptr || g_bacnet.stack == nullptr) return SYS_E_INTERNAL;
    return dev_request_call(&bacnet_requests, c, request);
}

const dev_driver_t dev_bacnet_driver = {
    VQX_CONTEXT(bacnet_ctx_t),
    .init = dev_bacnet_init,
    .fini = dev_bacnet_fini,
    .open = dev_bacnet_open,
    .close = dev_bacnet_close,
    .call = dev_bacnet_call,
};
