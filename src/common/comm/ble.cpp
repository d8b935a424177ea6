// Bluetooth LE scanning service: user count, scan thread, device table and listeners.
#include "common/comm/ble.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "common/byteorder.h"
#include "common/log.h"

namespace {

struct listener_record_t {
    sys_ble_callback_t callback;
    void *user;
};

// Addresses are hashed on their last four bytes (the first two vary least between devices
// of one maker) read big-endian.
uint32_t address_hash(const void *key) {
    return vqx::get_be32(static_cast<const uint8_t *>(key) + 2);
}

bool address_equal(const void *stored, const void *key) {
    return memcmp(stored, key, 4) == 0 && memcmp(static_cast<const uint8_t *>(stored) + 4,
                                                 static_cast<const uint8_t *>(key) + 4, 2) == 0;
}

// Fills ble->backend from the choice; 0, or the reason it cannot be had.
int load_backend(sys_ble_t *ble, std::string &name) {
    std::string text;
    if (ble->choice) {
        text = ble->choice;
    } else if (ble->given) {
        ble->backend = *ble->given;
        ble->backend.unload = nullptr; // the caller owns a given table
        name = ble->backend.name ? ble->backend.name : "given";
        return 0;
    } else if (const char *env = getenv("VQX_BLE_BACKEND"); env && *env) {
        text = env;
    } else {
        text = "bluez";
    }
    name = text;
    if (text == "bluez") return sys_ble_bluez_backend(&ble->backend);
    if (text.rfind("replay:", 0) == 0)
        return sys_ble_replay_backend(&ble->backend, text.c_str() + 7);
    if (text == "none") return SYS_ERROR_NOT_SUPPORTED;
    return SYS_ERROR_MOD_NOT_FOUND;
}

void unload_backend(sys_ble_t *ble) {
    if (ble->loaded && ble->backend.unload) ble->backend.unload(ble->backend.state);
    memset(&ble->backend, 0, sizeof ble->backend);
    ble->loaded = 0;
}

void on_report(const sys_ble_report_t *report, void *user) {
    auto *ble = static_cast<sys_ble_t *>(user);
    if (!report) {
        // The back end's scan has ended; the scan thread starts it again unless stopping.
        sys_semaphore_post(&ble->stop_semaphore);
        return;
    }
    if (sys_mutex_lock(&ble->lock) != 0) return;
    const uint8_t *address = sys_ble_report_address(report);
    auto *dev = static_cast<sys_ble_device_t *>(hashtab_find(&ble->devices, address));
    bool fresh = false;
    if (!dev) {
        dev = static_cast<sys_ble_device_t *>(calloc(1, sizeof *dev));
        if (!dev) {
            sys_mutex_unlock(&ble->lock);
            return;
        }
        memcpy(dev->address, address, SYS_BLE_ADDRESS_SIZE);
        fresh = true;
    }
    uint32_t kind = sys_ble_report_kind(report);
    if (kind == SYS_BLE_KIND_SCAN_RESPONSE) {
        dev->scan_response = *report;
        dev->have_scan_response = 1;
    } else {
        dev->advertising = *report;
        dev->have_advertising = 1;
    }
    dev->kind = kind;
    if (fresh && hashtab_insert(&ble->devices, dev->address, dev) != 0) {
        free(dev);
        sys_mutex_unlock(&ble->lock);
        return;
    }
    if (dev->callback) {
        dev->callback(dev->user, dev);
    } else {
        uint8_t key[SYS_BLE_ADDRESS_SIZE];
        memcpy(key, dev->address, sizeof key);
        // A callback may add or remove listeners (its own or others'), so the list is walked
        // through a copy of its records, each looked up again before and after its call.
        std::vector<const void *> waiting;
        list_node_t *it = list_first(&ble->listeners);
        while (it)
            waiting.push_back(list_next(&ble->listeners, &it));
        for (const void *record : waiting) {
            list_node_t *node = list_find_node(&ble->listeners, nullptr, record);
            if (!node) continue; // removed by an earlier callback
            auto *l = static_cast<const listener_record_t *>(record);
            sys_ble_callback_t cb = l->callback;
            void *cb_user = l->user;
            if (cb(cb_user, dev) != 0) continue;
            // A listener may have unsubscribed the address from inside its callback.
            dev = static_cast<sys_ble_device_t *>(hashtab_find(&ble->devices, key));
            node = list_find_node(&ble->listeners, nullptr, record);
            if (node) list_remove_node(&ble->listeners, node);
            if (!dev) break;
            dev->callback = cb;
            dev->user = cb_user;
        }
    }
    sys_mutex_unlock(&ble->lock);
}

int scan_thread_func(void *arg) {
    auto *ble = static_cast<sys_ble_t *>(arg);
    sys_thread_set_name("ble scan");
    do {
        int r = ble->backend.start(ble->backend.state, 1, on_report, ble);
        ble->state = r == SYS_ERROR_OPERATION_ABORTED ? SYS_BLE_STATE_UNAVAILABLE : r;
        int w = sys_semaphore_wait(&ble->stop_semaphore);
        if (w != 0) return w;
    } while (!ble->stop_flag);
    ble->backend.stop(ble->backend.state);
    return 0;
}

// Ends the scan of a loaded back end; called with the control lock held and the service's
// lock free.
void stop_scan(sys_ble_t *ble) {
    ble->stop_flag = 1;
    sys_semaphore_post(&ble->stop_semaphore);
    if (sys_thread_is_joinable(&ble->thread)) sys_thread_join(&ble->thread, nullptr);
    sys_thread_close(&ble->thread);
    sys_semaphore_destroy(&ble->stop_semaphore);
    ble->backend.destroy(ble->backend.state);
    unload_backend(ble);
}

// Takes the control lock, then the state lock (the order every start and stop follows); on a
// failure neither is held.
int lock_control_and_state(sys_ble_t *ble) {
    int r = sys_mutex_lock(&ble->control);
    if (r != 0) return r;
    r = sys_mutex_lock(&ble->lock);
    if (r != 0) sys_mutex_unlock(&ble->control);
    return r;
}

} // namespace

void sys_ble_report_make(sys_ble_report_t *r, uint32_t kind, const uint8_t address[6],
                         uint8_t address_type, int8_t rssi, const uint8_t *data, uint32_t length,
                         uint32_t tick_ms) {
    memset(r->bytes, 0, sizeof r->bytes);
    vqx::put_le32(r->bytes + SYS_BLE_REPORT_TICK, tick_ms);
    r->bytes[SYS_BLE_REPORT_ADDRESS_TYPE] = address_type;
    r->bytes[SYS_BLE_REPORT_RSSI] = uint8_t(rssi);
    vqx::put_le32(r->bytes + SYS_BLE_REPORT_KIND, kind);
    memcpy(r->bytes + SYS_BLE_REPORT_ADDRESS, address, SYS_BLE_ADDRESS_SIZE);
    uint32_t n = length > SYS_BLE_REPORT_SIZE - SYS_BLE_REPORT_DATA
                     ? SYS_BLE_REPORT_SIZE - SYS_BLE_REPORT_DATA
                     : length;
    vqx::put_le32(r->bytes + SYS_BLE_REPORT_DATA_LENGTH, n);
    if (n) memcpy(r->bytes + SYS_BLE_REPORT_DATA, data, n);
}

uint32_t sys_ble_report_kind(const sys_ble_report_t *r) {
    return vqx::get_le32(r->bytes + SYS_BLE_REPORT_KIND);
}

const uint8_t *sys_ble_report_address(const sys_ble_report_t *r) {
    return r->bytes + SYS_BLE_REPORT_ADDRESS;
}

uint32_t sys_ble_report_data_length(const sys_ble_report_t *r) {
    return vqx::get_le32(r->bytes + SYS_BLE_REPORT_DATA_LENGTH);
}

const uint8_t *sys_ble_report_data(const sys_ble_report_t *r, uint32_t *usable_length) {
    uint32_t n = sys_ble_report_data_length(r);
    const uint32_t room = SYS_BLE_REPORT_SIZE - SYS_BLE_REPORT_DATA;
    if (usable_length) *usable_length = n > room ? room : n;
    return r->bytes + SYS_BLE_REPORT_DATA;
}

int8_t sys_ble_report_rssi(const sys_ble_report_t *r) {
    return int8_t(r->bytes[SYS_BLE_REPORT_RSSI]);
}

int sys_ble_init(sys_ble_t *ble) {
    if (!ble) return SYS_ERROR_INVALID_PARAMETER;
    if (ble->initialised) return 0;
    char *choice = ble->choice;
    const sys_ble_backend_t *given = ble->given;
    // A plain record cleared bytewise: its atomic flags become 0 as well.
    memset(static_cast<void *>(ble), 0, sizeof *ble);
    ble->choice = choice; // a choice made before init stays
    ble->given = given;
    sys_mutex_clear(&ble->lock);
    sys_mutex_clear(&ble->control);
    sys_thread_init(&ble->thread);
    sys_semaphore_init(&ble->stop_semaphore);
    hashtab_init(&ble->devices);
    list_zero(&ble->listeners);
    int r = sys_mutex_init(&ble->lock);
    if (r == 0) r = sys_mutex_init(&ble->control);
    if (r == 0)
        r = hashtab_create(&ble->devices, 1, HASHTAB_DEFAULT_BUCKETS, address_hash, address_equal);
    if (r != 0) {
        sys_mutex_destroy(&ble->lock);
        sys_mutex_destroy(&ble->control);
        return r;
    }
    list_init(&ble->listeners, true);
    ble->state = SYS_BLE_STATE_UNAVAILABLE;
    ble->initialised = 1;
    return 0;
}

void sys_ble_fini(sys_ble_t *ble) {
    if (!ble || !ble->initialised) {
        if (ble) {
            free(ble->choice);
            ble->choice = nullptr;
            ble->given = nullptr;
        }
        return;
    }
    sys_mutex_lock(&ble->control);
    if (ble->loaded) stop_scan(ble);
    sys_mutex_unlock(&ble->control);
    hashtab_destroy(&ble->devices);
    list_destroy(&ble->listeners);
    sys_mutex_destroy(&ble->lock);
    sys_mutex_destroy(&ble->control);
    free(ble->choice);
    memset(static_cast<void *>(ble), 0, sizeof *ble);
}

int sys_ble_select_backend(sys_ble_t *ble, const char *choice) {
    if (!ble) return SYS_ERROR_INVALID_PARAMETER;
    char *copy = nullptr;
    if (choice && !(copy = strdup(choice))) return SYS_ERROR_NOT_ENOUGH_MEMORY;
    free(ble->choice);
    ble->choice = copy;
    return 0;
}

void sys_ble_set_backend(sys_ble_t *ble, const sys_ble_backend_t *backend) {
    if (ble) ble->given = backend;
}

int sys_ble_start(sys_ble_t *ble) {
    if (!ble || !ble->initialised) return 0;
    int r = lock_control_and_state(ble);
    if (r != 0) return r;
    sys_mutex_t *control = &ble->control;
    if (ble->users > 0) {
        ble->users++;
        sys_mutex_unlock(&ble->lock);
        sys_mutex_unlock(control);
        return 0;
    }
    ble->state = SYS_BLE_STATE_RUNNING;
    std::string name;
    r = load_backend(ble, name);
    if (r != 0) {
        // Without a radio the service stays unavailable; its users go on without it.
        if (name == "none")
            sys_log_print(NULL, SYS_LOG_NOTICE, "ble", "Bluetooth LE switched off");
        else
            sys_log_with_error(NULL, SYS_LOG_ERROR, SYS_ERROR_KIND_SYSTEM, r, "ble",
                               "unable to open library \"%s\"", name.c_str());
        memset(&ble->backend, 0, sizeof ble->backend);
        ble->state = SYS_BLE_STATE_UNAVAILABLE;
        sys_mutex_unlock(&ble->lock);
        sys_mutex_unlock(control);
        return 0;
    }
    ble->loaded = 1;
    r = ble->backend.create(ble->backend.state);
    if (r == 0) {
        r = sys_semaphore_create(&ble->stop_semaphore, 0, nullptr);
        if (r != 0) ble->backend.destroy(ble->backend.state);
    }
    if (r == 0) {
        ble->stop_flag = 0;
        r = sys_thread_create(&ble->thread, scan_thread_func, ble, 1);
        if (r != 0) {
            sys_semaphore_destroy(&ble->stop_semaphore);
            ble->backend.destroy(ble->backend.state);
        }
    }
    if (r != 0) {
        unload_backend(ble);
        ble->state = SYS_BLE_STATE_UNAVAILABLE;
    } else {
        ble->users = 1;
    }
    sys_mutex_unlock(&ble->lock);
    sys_mutex_unlock(control);
    return r;
}

int sys_ble_stop(sys_ble_t *ble) {
    if (!ble || !ble->initialised) return 0;
    int r = lock_control_and_state(ble);
    if (r != 0) return r;
    sys_mutex_t *control = &ble->control;
    // A start that found no back end counted no user; its stop has nothing to undo.
    bool last = ble->users == 1;
    if (ble->users > 0) ble->users--;
    sys_mutex_unlock(&ble->lock);
    if (last && ble->loaded) stop_scan(ble);
    sys_mutex_unlock(control);
    return 0;
}

int sys_ble_state(sys_ble_t *ble) {
    if (!ble || !ble->initialised || ble->users == 0) return SYS_BLE_STATE_UNAVAILABLE;
    return ble->state;
}

bool sys_ble_is_running(sys_ble_t *ble) {
    return ble && ble->initialised && ble->state == SYS_BLE_STATE_RUNNING;
}

// sys_ble_subscribe's answer for an address not seen before.
constexpr int ble_subscribed_new = 2;

int sys_ble_subscribe(sys_ble_t *ble, const uint8_t *address, sys_ble_callback_t callback,
                      void *user) {
    if (!ble || !ble->initialised) return 0;
    int r = sys_mutex_lock(&ble->lock);
    if (r != 0) return r;
    if (!address) {
        auto *l = static_cast<listener_record_t *>(malloc(sizeof(listener_record_t)));
        if (!l || !list_append(&ble->listeners, l)) {
            free(l);
            sys_mutex_unlock(&ble->lock);
            return SYS_ERROR_NOT_ENOUGH_MEMORY;
        }
        l->callback = callback;
        l->user = user;
        sys_mutex_unlock(&ble->lock);
        return 0;
    }
    auto *dev = static_cast<sys_ble_device_t *>(hashtab_find(&ble->devices, address));
    int result = 0;
    if (!dev) {
        dev = static_cast<sys_ble_device_t *>(calloc(1, sizeof *dev));
        if (!dev) {
            sys_mutex_unlock(&ble->lock);
            return SYS_ERROR_NOT_ENOUGH_MEMORY;
        }
        memcpy(dev->address, address, SYS_BLE_ADDRESS_SIZE);
        r = hashtab_insert(&ble->devices, dev->address, dev);
        if (r != 0) {
            free(dev);
            sys_mutex_unlock(&ble->lock);
            return r;
        }
        result = ble_subscribed_new;
    }
    dev->callback = callback;
    dev->user = user;
    sys_mutex_unlock(&ble->lock);
    return result;
}

int sys_ble_unsubscribe(sys_ble_t *ble, const uint8_t *address, sys_ble_callback_t callback,
                        void *user) {
    if (!ble || !ble->initialised) return 0;
    int r = sys_mutex_lock(&ble->lock);
    if (r != 0) return r;
    if (!address || hashtab_remove(&ble->devices, address) != 0) {
        list_node_t *it = list_first(&ble->listeners);
        while (it) {
            list_node_t *node = it;
            auto *l = static_cast<listener_record_t *>(list_next(&ble->listeners, &it));
            if (l->callback == callback && l->user == user) {
                list_remove_node(&ble->listeners, node);
                break;
            }
        }
    }
    sys_mutex_unlock(&ble->lock);
    return 0;
}

bool ble_report_find_ad(const sys_ble_report_t *report, uint32_t kind, uint8_t ad_type,
                        const uint8_t **data, uint32_t *length) {
    if (!report || kind > SYS_BLE_KIND_SCAN_RESPONSE) return false;
    uint32_t n = 0;
    const uint8_t *p = sys_ble_report_data(report, &n);
    uint32_t i = 0;
    while (i < n) {
        uint32_t len = p[i];
        if (len == 0 || i + 1 + len > n) break;
        if (p[i + 1] == ad_type) {
            if (data) *data = p + i + 2;
            if (length) *length = len - 1;
            return true;
        }
        i += 1 + len;
    }
    return false;
}

bool sys_ble_find_ad(const sys_ble_device_t *device, uint32_t kind, uint8_t ad_type,
                     const uint8_t **data, uint32_t *length) {
    if (!device || kind > SYS_BLE_KIND_SCAN_RESPONSE) return false;
    return ble_report_find_ad(kind == SYS_BLE_KIND_SCAN_RESPONSE ? &device->scan_response
                                                                 : &device->advertising,
                              kind, ad_type, data, length);
}
