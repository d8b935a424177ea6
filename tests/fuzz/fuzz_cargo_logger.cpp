// The CARGO-LOGGER's datagrams and answers as the logger (or anyone reaching its server path)
// sends them: the verify's checks, the data notification, metadata, report, GPS and comment
// answers, and a whole service fed with a sequence of packets, the logger's own comment and
// settings requests among them.
//
// Input: byte 0 chooses the reader; the rest is the payload (for the service: packets, each
// after its 16-bit big-endian length).
//
// Checked: a cargo name is terminated within 8 bytes; the downloads give no more entries than
// announced; every comment text is at most 255 characters; every packet the driver sends is at
// most 1200 bytes and a comment answer at most 960 bytes of payload.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <deque>
#include <vector>

#include "fuzz.h"
#include "ztlog_line.h"
#include "common/driver_object.h"
#include "ztdp/cargo_logger.h"

namespace {

// What the service sends: whole packets within the size limit, comment requests within the
// answer's.
int fuzz_cargo_send(void *, const uint8_t *p, uint32_t n, uint32_t) {
    FUZZ_CHECK(n <= ZTDP_PACKET_MAX);
    const uint8_t *payload = nullptr;
    uint32_t pn = 0;
    FUZZ_CHECK(ztdp_check_packet(p, n, &payload, &pn));
    if (ztdp_packet_type(p) == CARGO_TYPE_COMMENT_REQUEST)
        FUZZ_CHECK(pn <= CARGO_COMMENT_ANSWER_MAX);
    return 0;
}

void fuzz_cargo_comments(void *, uint32_t, uint32_t, uint32_t,
                         std::vector<cargo_logger_comment_t> *out) {
    for (int i = 0; i < 20; ++i)
        out->push_back({int32_t(CARGO_LOGGER_EPOCH + 100 * i), std::string(size_t(i * 17), 'c')});
}

void fuzz_cargo_settings(void *, uint32_t, uint32_t, cargo_logger_settings_t *out) {
    *out = cargo_logger_settings_t{{1, 2}, {-100, 0}, {300, 900}};
}

void fuzz_cargo_check_entries(const cargo_logger_log_t &log) {
    for (const cargo_logger_entry_t &e : log.entries) FUZZ_CHECK(e.text.size() <= CARGO_TEXT_MAX);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1 || size > 20000) return 0;
    const uint8_t *body = data + 1;
    const uint32_t n = uint32_t(size - 1);
    cargo_logger_log_t log;
    uint32_t announced = 0, taken = 0, newest = 0;
    switch (data[0] % 7) {
    case 0: {
        cargo_logger_data_t d{};
        cargo_logger_notification_decode(body, n, &d);
        FUZZ_CHECK(d.data_valid == 1);
        break;
    }
    case 1: {
        bool end = false;
        if (cargo_logger_metadata_decode(body, n, &log, &end) == 0 && !end)
            FUZZ_CHECK(strnlen(log.cargo_name, sizeof log.cargo_name) < sizeof log.cargo_name);
        break;
    }
    case 2:
        cargo_logger_reports_decode(body, n, n ? body[0] % 2 : 0, &log, &announced, &taken,
                                    &newest);
        FUZZ_CHECK(taken <= announced && log.entries.size() == taken);
        break;
    case 3: {
        int32_t last_fix = 0;
        cargo_logger_gps_decode(body, n, &last_fix, &log, &announced, &taken, &newest);
        FUZZ_CHECK(taken <= announced && log.entries.size() <= 2 * size_t(taken));
        break;
    }
    case 4:
        cargo_logger_comments_decode(body, n, &log, &announced, &taken, &newest);
        FUZZ_CHECK(taken <= announced && log.entries.size() <= taken);
        fuzz_cargo_check_entries(log);
        break;
    case 5:
        ztlog_datagram_serial(&cargo_logger_member, body, n);
        break;
    default: {
        fuzz::ztlog_line f;
        f.load(body, n);
        void *context = nullptr;
        if (driver_object_create(&context, &dev_cargo_logger_driver) != 0) {
            driver_object_destroy(&context, &dev_cargo_logger_driver);
            return 0;
        }
        auto *ctx = static_cast<cargo_logger_ctx_t *>(context);
        cargo_logger_callbacks_t cb{fuzz_cargo_comments, nullptr, fuzz_cargo_settings, nullptr};
        dev_driver_request_t r = dev_request_make<cargo_callbacks_request>(&cb);
        dev_cargo_logger_driver.call(ctx, &r);
        cargo_logger_client_t *client = cargo_logger_test_client(ctx, 31);
        ztlog_io_t io = f.io(fuzz_cargo_send);
        for (int contact = 0; client && contact < 3; ++contact)
            cargo_logger_service(ctx, client, &io);
        std::vector<cargo_logger_taken_t> logs;
        r = dev_request_make<cargo_logs_request>(&logs);
        dev_cargo_logger_driver.call(ctx, &r);
        for (const cargo_logger_taken_t &t : logs)
            for (const cargo_logger_log_t &l : t.logs) fuzz_cargo_check_entries(l);
        driver_object_destroy(&context, &dev_cargo_logger_driver);
        break;
    }
    }
    return 0;
}
