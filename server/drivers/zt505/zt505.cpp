// The ZT505 Bluetooth LE sensor driver.
#include "zt505/zt505.h"

#include <sys/time.h>

#include <cstdlib>
#include <cstring>

#include "common/byteorder.h"
#include "common/comm/comm.h"
#include "common/sys/error.h"
#include "common/sys/time.h"

namespace {

constexpr uint8_t k_zt505_ad_flags = 0x01;
constexpr uint8_t k_zt505_ad_short_name = 0x08;
constexpr uint8_t k_zt505_ad_service_data = 0x16;
constexpr uint32_t k_zt505_sensor_data_size = 19;
constexpr uint16_t k_zt505_model_humidity = 0x3903;
constexpr uint16_t k_zt505_model_temperature = 0x3A01;

zt505_ctx_t *zt505_of(void *user) { return static_cast<zt505_ctx_t *>(user); }

class zt505_lock {
  public:
    explicit zt505_lock(zt505_ctx_t *ctx) : ctx_(ctx->lock_ready ? ctx : nullptr) {
        if (ctx_) sys_mutex_lock(&ctx_->lock);
    }
    ~zt505_lock() {
        if (ctx_) sys_mutex_unlock(&ctx_->lock);
    }
    zt505_lock(const zt505_lock &) = delete;
    zt505_lock &operator=(const zt505_lock &) = delete;

  private:
    zt505_ctx_t *ctx_;
};

// Scan response: the sensor's readings. Reports of other sensors leave the reading alone.
int zt505_scan_response(zt505_ctx_t *ctx, const sys_ble_device_t *dev) {
    if (!dev->have_scan_response) return SYS_ERROR_FILE_NOT_FOUND;
    const uint8_t *data = nullptr;
    uint32_t length = 0;
    if (!ble_report_find_ad(&dev->scan_response, SYS_BLE_KIND_SCAN_RESPONSE,
                            k_zt505_ad_service_data, &data, &length))
        return SYS_ERROR_FILE_NOT_FOUND;
    zt505_reading_t r{};
    uint32_t serial = 0;
    if (!zt505_sensor_data(data, length, &r, &serial) || serial != ctx->serial)
        return SYS_ERROR_FILE_NOT_FOUND;
    zt505_reading_t &k = ctx->reading;
    std::memcpy(k.address, sys_ble_report_address(&dev->scan_response), 6);
    k.rssi = sys_ble_report_rssi(&dev->scan_response);
    k.serial = serial;
    k.firmware = r.firmware;
    k.battery = r.battery;
    k.temperature = r.temperature;
    k.humidity = r.humidity;
    k.flags = r.flags;
    k.serial_match = 1;
    struct timeval tv {};
    gettimeofday(&tv, nullptr);
    k.seconds = sys_time_now();
    k.microseconds = uint32_t(tv.tv_usec);
    k.valid = k.name_seen;
    std::memcpy(ctx->address, k.address, 6);
    ctx->have_address = 1;
    // The age of a reading is the age of its values: a scan response's, named or not yet.
    ctx->last_good_ms = sys_tick_ms();
    return 0;
}

// An advertisement: the sensor's short name, once its scan response was seen.
int zt505_named(zt505_ctx_t *ctx, const sys_ble_device_t *dev) {
    zt505_reading_t &k = ctx->reading;
    if (!dev->have_advertising || !k.serial_match) return SYS_ERROR_FILE_NOT_FOUND;
    const sys_ble_report_t *report = &dev->advertising;
    if (!k.name_seen && std::memcmp(sys_ble_report_address(report), k.address, 6) != 0)
        return SYS_ERROR_FILE_NOT_FOUND;
    const uint8_t *flags = nullptr, *name = nullptr;
    uint32_t flags_length = 0, name_length = 0;
    if (ble_report_find_ad(report, 0, k_zt505_ad_flags, &flags, &flags_length) &&
        flags_length == 1 && flags[0] == 6 &&
        ble_report_find_ad(report, 0, k_zt505_ad_short_name, &name, &name_length)) {
        const uint32_t n = name_length < sizeof k.name - 1 ? name_length : sizeof k.name - 1;
        std::memset(k.name, 0, sizeof k.name);
        std::memcpy(k.name, name, n);
        k.name_seen = 1;
    }
    k.valid = k.serial_match && k.name_seen;
    return k.valid ? 0 : SYS_ERROR_FILE_NOT_FOUND;
}

int zt505_init(void *context) {
    zt505_ctx_t *ctx = zt505_of(context);
    sys_mutex_clear(&ctx->lock);
    int rc = sys_mutex_init(&ctx->lock);
    if (rc == 0) ctx->lock_ready = 1;
    return rc;
}

int zt505_fini(void *context) {
    zt505_ctx_t *ctx = zt505_of(context);
    if (ctx->lock_ready) sys_mutex_destroy(&ctx->lock);
    ctx->lock_ready = 0;
    return 0;
}

// 1 to 8 hexadecimal digits and nothing else.
bool zt505_parse_serial(const char *text, uint32_t *out) {
    if (!text) return false;
    const size_t n = std::strlen(text);
    if (n == 0 || n > 8) return false;
    uint32_t v = 0;
    for (size_t i = 0; i < n; ++i) {
        const char c = text[i];
        const int d = c >= '0' && c <= '9'   ? c - '0'
                      : c >= 'a' && c <= 'f' ? c - 'a' + 10
                      : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                             : -1;
        if (d < 0) return false;
        v = v << 4 | uint32_t(d);
    }
    *out = v;
    return true;
}

int zt505_open(void *context, const dev_driver_open_t *open) {
    zt505_ctx_t *ctx = zt505_of(context);
    uint32_t serial = 0;
    if (!zt505_parse_serial(static_cast<const char *>(open->param), &serial))
        return SYS_ERROR_INVALID_PARAMETER;
    zt505_lock lock(ctx);
    ctx->channel = open->comm;
    ctx->serial = serial;
    ctx->reading = zt505_reading_t{};
    ctx->have_address = 0;
    if (!ctx->channel) return 0;
    sys_ble_listener_t listener{nullptr, zt505_advertisement, ctx};
    return comm_device_control(ctx->channel, COMM_CTL_BLE_ADD_LISTENER, sizeof listener, &listener);
}

int zt505_close(void *context) {
    zt505_ctx_t *ctx = zt505_of(context);
    if (!ctx->channel) return 0;
    // Outside the lock: the removal waits for the scan thread's callback, which takes it.
    uint8_t address[6];
    bool known = false;
    {
        zt505_lock lock(ctx);
        known = ctx->have_address;
        std::memcpy(address, ctx->address, 6);
    }
    sys_ble_listener_t listener{known ? address : nullptr, zt505_advertisement, ctx};
    comm_device_control(ctx->channel, COMM_CTL_BLE_REMOVE_LISTENER, sizeof listener, &listener);
    ctx->channel = nullptr;
    return 0;
}

int zt505_read(zt505_ctx_t *ctx, zt505_record_t &record) {
    if (sys_ble_state(sys_ble_default()) != SYS_BLE_STATE_RUNNING) return ZT505_E_NO_BLE;
    zt505_lock lock(ctx);
    zt505_reading_t &k = ctx->reading;
    if (!k.valid) return ZT505_E_NO_READING;
    if (sys_tick_ms() - ctx->last_good_ms >= ZT505_STALE_MS) {
        // Stale: the next scan response of the sensor must refresh it.
        k.serial_match = 0;
        k.valid = 0;
        return ZT505_E_NO_READING;
    }
    zt505_reading_encode(&k, record.bytes);
    return 0;
}

using zt505_rows = dev_requests<zt505_ctx_t>;
constexpr dev_request_row_t zt505_request_rows[] = {
    zt505_rows::row<zt505_read_request, zt505_read>(),
};
constexpr dev_request_table_t zt505_requests = dev_request_table("zt505", zt505_request_rows);

int zt505_call(void *context, dev_driver_request_t *request) {
    return dev_request_call(&zt505_requests, zt505_of(context), request);
}

} // namespace

int16_t zt505_tenths(int32_t hundredths) {
    return int16_t(hundredths >= 0 ? (hundredths + 5) / 10 : (hundredths - 5) / 10);
}

bool zt505_sensor_data(const uint8_t *d, uint32_t length, zt505_reading_t *r, uint32_t *serial) {
    if (!d || length != k_zt505_sensor_data_size) return false;
    if (d[0] != 0xFF || d[1] != 0xCB || d[2] != 0x11) return false;
    const uint16_t model = vqx::get_be16(d + 3);
    if (model != k_zt505_model_humidity && model != k_zt505_model_temperature) return false;
    const uint8_t mode = d[11];
    if (mode != 0 && mode != 2 && mode != 4) return false;
    r->firmware = d[5];
    r->battery = d[10];
    *serial = vqx::get_be32(d + 6);
    r->temperature = r->humidity = ZT505_NONE;
    uint8_t flags = 0;
    if (mode != 0) {
        r->temperature = zt505_tenths(int16_t(vqx::get_be16(d + 12)));
        flags |= ZT505_F_TEMPERATURE;
    }
    if (mode == 4 && model == k_zt505_model_humidity) {
        r->humidity = zt505_tenths(int16_t(vqx::get_be16(d + 14)));
        flags |= ZT505_F_HUMIDITY;
    }
    if (d[18] & 0x80) flags |= ZT505_F_BATTERY_ALARM;
    if (d[18] & 0x40) flags |= ZT505_F_TEMPERATURE_ALARM;
    r->flags = flags;
    return true;
}

void zt505_reading_encode(const zt505_reading_t *r, uint8_t out[ZT505_RECORD_SIZE]) {
    std::memset(out, 0, ZT505_RECORD_SIZE);
    out[ZT505_R_NAME_SEEN] = r->name_seen;
    out[ZT505_R_SERIAL_MATCH] = r->serial_match;
    out[ZT505_R_VALID] = r->valid;
    std::memcpy(out + ZT505_R_NAME, r->name, sizeof r->name);
    out[ZT505_R_NAME + sizeof r->name - 1] = 0;
    vqx::put_le32(out + ZT505_R_SERIAL, r->serial);
    vqx::put_le16(out + ZT505_R_TEMPERATURE, uint16_t(r->temperature));
    vqx::put_le16(out + ZT505_R_HUMIDITY, uint16_t(r->humidity));
    vqx::put_le16(out + ZT505_R_RSSI, uint16_t(r->rssi));
    std::memcpy(out + ZT505_R_ADDRESS, r->address, 6);
    out[ZT505_R_FIRMWARE] = r->firmware;
    out[ZT505_R_BATTERY] = r->battery;
    out[ZT505_R_FLAGS] = r->flags;
    vqx::put_le32(out + ZT505_R_SECONDS, r->seconds);
    vqx::put_le32(out + ZT505_R_MICROSECONDS, r->microseconds);
}

int zt505_advertisement(void *user, sys_ble_device_t *device) {
    zt505_ctx_t *ctx = zt505_of(user);
    if (!ctx || !device) return SYS_ERROR_FILE_NOT_FOUND;
    zt505_lock lock(ctx);
    return device->kind == SYS_BLE_KIND_SCAN_RESPONSE ? zt505_scan_response(ctx, device)
                                                      : zt505_named(ctx, device);
}

const dev_driver_t dev_zt505_driver = {
    .name = "",
    VQX_CONTEXT(zt505_ctx_t),
    .init = zt505_init,
    .fini = zt505_fini,
    .open = zt505_open,
    .close = zt505_close,
    .call = zt505_call,
};
