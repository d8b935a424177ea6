// The DEPOT-LOGGER's datagrams and answers as the logger (or anyone reaching its server path)
// sends them: the verify's checks, the report words, the 493-byte configuration, catalogue and
// records answers, and a whole service fed with a sequence of packets.
//
// Input: byte 0 chooses the reader; the rest is the payload (for the service: packets, each
// after its 16-bit big-endian length).
//
// Checked: the recent-sample count is at most 90 and at most the samples the report carried; a
// catalogue name is terminated within 32 bytes; a records answer gives no more records than it
// announces or carries; a service ends and leaves no service running.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <deque>
#include <vector>

#include "fuzz.h"
#include "ztlog_line.h"
#include "common/driver_object.h"
#include "ztdp/depot_logger.h"

namespace {

int fuzz_depot_send(void *, const uint8_t *, uint32_t, uint32_t) {
    return 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1 || size > 20000) return 0;
    const uint8_t *body = data + 1;
    const uint32_t n = uint32_t(size - 1);
    switch (data[0] % 6) {
    case 0: {
        uint8_t block[DEPOT_LOGGER_REPORT_SIZE];
        depot_logger_report_decode(body, n, block);
        const uint32_t words = std::min<uint32_t>(n / 2, DEPOT_LOGGER_REPORT_WORDS);
        const uint32_t carried = words >= 118 ? (words - 118) / 3 + 1 : 0;
        FUZZ_CHECK(block[DEPOT_R_RECENT_COUNT] <= DEPOT_LOGGER_INPUTS);
        FUZZ_CHECK(block[DEPOT_R_RECENT_COUNT] <= carried);
        break;
    }
    case 1: {
        uint8_t record[DEPOT_LOGGER_DATA_SIZE] = {};
        int rc = depot_logger_config_decode(body, n, record);
        FUZZ_CHECK(rc == 0 || rc == 13);
        if (rc == 0) FUZZ_CHECK(record[DEPOT_D_ACTIVE] <= DEPOT_LOGGER_INPUTS);
        break;
    }
    case 2: {
        depot_logger_log_info_t info{};
        bool end = false;
        if (depot_logger_catalogue_decode(body, n, &info, &end) == 0 && !end)
            FUZZ_CHECK(strnlen(info.name, sizeof info.name) < sizeof info.name);
        break;
    }
    case 3: {
        uint32_t announced = 0;
        std::vector<depot_logger_record_t> out;
        depot_logger_records_decode(body, n, &announced, &out);
        FUZZ_CHECK(out.size() <= announced);
        FUZZ_CHECK(out.size() * 6 + 1 <= std::max<size_t>(n, 1));
        break;
    }
    case 4:
        ztlog_datagram_serial(&depot_logger_member, body, n);
        break;
    default: {
        fuzz::ztlog_line f;
        f.load(body, n);
        void *context = nullptr;
        if (driver_object_create(&context, &dev_depot_logger_driver) != 0) {
            driver_object_destroy(&context, &dev_depot_logger_driver);
            return 0;
        }
        auto *ctx = static_cast<depot_logger_ctx_t *>(context);
        ztlog_io_t io = f.io(fuzz_depot_send);
        // Two contacts: the second sees what the first left.
        for (int contact = 0; contact < 2; ++contact) {
            depot_logger_service(ctx, &io);
            depot_logger_close_contact(ctx, &io);
            FUZZ_CHECK(ctx->state.service_running == 0);
        }
        driver_object_destroy(&context, &dev_depot_logger_driver);
        break;
    }
    }
    return 0;
}
