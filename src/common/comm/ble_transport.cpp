// The "ble:" transport: a channel onto the process-wide Bluetooth LE scanning service. It has
// no read or write; data reaches drivers through the listeners they add with control codes
// 100 and 101 (a sys_ble_listener_t record).
#include "common/comm/ble.h"
#include "common/comm/comm.h"

// The process-wide service lives here, beside its channel transport: one object file holds
// both, so a program that uses the service links the "ble:" row with it.
sys_ble_t *sys_ble_default(void) {
    static sys_ble_t ble; // zero: not initialised
    return &ble;
}

namespace {

int ble_create(void *, const char *) {
    return sys_ble_start(sys_ble_default());
}

int ble_destroy(void *) {
    return sys_ble_stop(sys_ble_default());
}

int ble_open(void *, const char *) {
    return sys_ble_state(sys_ble_default());
}

int ble_close(void *) {
    return 0;
}

int ble_control(void *, uint32_t code, uint32_t length, void *buf) {
    if (code != COMM_CTL_BLE_ADD_LISTENER && code != COMM_CTL_BLE_REMOVE_LISTENER)
        return COMM_E_UNKNOWN_CODE;
    if (!buf || length < sizeof(sys_ble_listener_t)) return SYS_ERROR_INVALID_PARAMETER;
    const auto *l = static_cast<const sys_ble_listener_t *>(buf);
    if (code == COMM_CTL_BLE_ADD_LISTENER)
        return sys_ble_subscribe(sys_ble_default(), l->address, l->callback, l->user);
    return sys_ble_unsubscribe(sys_ble_default(), l->address, l->callback, l->user);
}

} // namespace

extern const comm_transport_t comm_transport_ble = {
    .prefix = "ble:",
    .context_size = 0,
    .create = ble_create,
    .destroy = ble_destroy,
    .lock = nullptr,
    .unlock = nullptr,
    .open = ble_open,
    .close = ble_close,
    .server_open = nullptr,
    .server_close = nullptr,
    .client_attach = nullptr,
    .client_close = nullptr,
    .server_is_ready = nullptr,
    .read_ex = nullptr,
    .write_ex = nullptr,
    .flush = nullptr,
    .control = ble_control,
    .abort = nullptr,
};
