// The ZT645, ZT647 and ZT643v3 drivers reading their answers: every request (identification, clock,
// status, values, pressure, logging settings and pages, settings registers) against a channel
// that delivers the input as the panel's lines, so each decoder meets lines of any length and
// content that passed the receiver.
//
// Input: byte 0 the model (bit 7 the ZT643v3, else bit 0 the ZT647 or the ZT645), whether the
// panel counts as identified (bit 1) and the log read's sweep, reset and start; byte 1
// the request code; byte 2 the page count for the logging memory; the rest is what the channel
// delivers, in order, across the attempts.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "ahex/panel.h"
#include "ahex/zt645.h"
#include "ahex/zt647.h"
#include "ahex/zt643v3.h"
#include "common/comm/comm.h"
#include "common/sys/time.h"
#include "fuzz.h"
#include "fuzz_channel.h"

namespace {

const comm_transport_t fuzz_panel_transport = {
    .prefix = "fuzzpanel:",
    .read_ex = fuzz::channel_read,
    .write_ex = fuzz::channel_write,
    .flush = fuzz::channel_flush,
    .control = fuzz::channel_control,
};

comm_device_t *fuzz_panel_channel() {
    static comm_device_t dev;
    static comm_device_t *const open =
        fuzz::open_channel(&dev, &fuzz_panel_transport, "fuzzpanel:x", true);
    return open;
}

// Records large enough for any request of the two panels.
union fuzz_panel_records {
    panel_ident_t ident;
    uint32_t u32;
    panel_status_t status;
    panel_values_t values;
    panel_pressure_t pressure;
    panel_log_settings_t log_settings;
    panel_settings_t settings;
    panel_alarm_settings_t alarm;
    panel_alarm2_settings_t alarm2;
    panel_display_settings_t display;
    panel_register_0238_t r0238;
    panel_register_0244_t r0244;
    panel_register_0271_t r0271;
    panel_pap_t pap;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 3) return 0;
    comm_device_t *channel = fuzz_panel_channel();
    const bool zt643v3 = (data[0] & 0x80) != 0;
    const dev_driver_t &driver = zt643v3               ? dev_zt643v3_driver
                                 : (data[0] & 1) != 0 ? dev_zt647_driver
                                                      : dev_zt645_driver;
    void *ctx = nullptr;
    FUZZ_CHECK(driver_object_create(&ctx, &driver) == 0);
    dev_driver_open_t args{channel, "fuzzpanel:x", nullptr};
    FUZZ_CHECK(driver.open(ctx, &args) == 0);
    auto *panel = static_cast<panel_ctx_t *>(ctx);
    panel->link.identified = (data[0] & 2) != 0;
    panel->ident.firmware = 210; // every firmware gate open
    panel->page_count = data[2] % 5;
    fuzz::channel_in.at = data + 3;
    fuzz::channel_in.left = size - 3;

    const uint32_t code = data[1] % 40 + 1;
    fuzz_panel_records in{}, out{};
    panel_log_read_t log_read{uint8_t(data[0] >> 2 & 1), uint8_t(data[0] >> 3 & 1),
                              uint16_t(data[0] >> 4 & 7), 0};
    panel_log_list_t list{};
    zt643v3_log_t list643{};
    dev_driver_request_t request{code, &in, &out, nullptr, nullptr, nullptr};
    const uint32_t log_code = zt643v3 ? uint32_t(ZT643V3_REQ_LOG_READ) : uint32_t(PANEL_REQ_LOG_READ);
    if (code == log_code) {
        request.param1 = &log_read;
        request.param2 = zt643v3 ? static_cast<void *>(&list643) : &list;
    }
    // The records with the sizes of the code's row (a code without one is refused unsent).
    if (const dev_request_row_t *row = dev_request_find(panel->model->requests, code)) {
        FUZZ_CHECK(row->size1 <= sizeof in && row->size2 <= sizeof out);
        request.size1 = row->size1;
        request.size2 = row->size2;
        if (row->size1 == 0) request.param1 = nullptr;
        if (row->size2 == 0) request.param2 = nullptr;
    }
    driver.call(ctx, &request);
    if (zt643v3 && code == log_code) {
        FUZZ_CHECK(list643.count == 0 || list643.records != nullptr);
        for (uint32_t i = 1; i < list643.count; i++) {
            FUZZ_CHECK(list643.records[i - 1].time <= list643.records[i].time);
        }
        free(list643.records);
    } else if (code == log_code) {
        FUZZ_CHECK(list.count == 0 || list.records != nullptr);
        for (uint32_t i = 1; i < list.count; i++) {
            FUZZ_CHECK(list.records[i - 1].time <= list.records[i].time);
        }
        free(list.records);
    }
    if (code == PANEL_REQ_INFO && panel->model->zt647) {
        FUZZ_CHECK(memchr(out.ident.name, 0, sizeof out.ident.name) != nullptr);
    }
    driver.close(ctx);
    driver_object_destroy(&ctx, &driver);
    return 0;
}
