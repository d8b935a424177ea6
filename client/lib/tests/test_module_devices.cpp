// The client's devices of the data-acquisition modules, the GPRS recorder, the ZT522 logger and
// the ZT516 and ZT529 radio systems with their loggers' lists (picked by model name): a record the engine wrote at the row's version is read and re-encodes
// byte-equal; a newer record version leaves the device unreadable (state 19).
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "client/device.h"
#include "client/server_channel.h"
#include "common/pbuf.h"
#include "records/device_records.h"
#include "records/radio_logger_records.h"
#include "records/zt522_record.h"
#include "records/zt647gprs_record.h"
#include "records/ztdm9_record.h"

namespace {

// A radio system's record with `count` loggers of distinct bytes.
template <class Record, class Logger>
void module_devices_radio(Record *r, size_t count) {
    list_init(&r->loggers, true);
    for (size_t i = 0; i < count; ++i) {
        // calloc returns zeroed memory, so a logger field outside `bytes` would start at zero. The
        // loggers outlive this helper and stay with the record until its free function is called.
        auto *l = static_cast<Logger *>(std::calloc(1, sizeof(Logger)));
        ASSERT_NE(l, nullptr);
        // The sum is cut to 8 bits and the factor 31 shifts each logger's pattern: logger 0 starts
        // 0, 1, 2 and logger 1 starts 31, 32, 33. Loggers that were swapped or repeated in
        // decoding would therefore change the encoded bytes.
        for (size_t k = 0; k < sizeof l->bytes; ++k) l->bytes[k] = uint8_t(i * 31 + k);
        ASSERT_NE(list_append(&r->loggers, l), nullptr);
    }
    r->revision = uint32_t(count + 7);
    r->check_period_s = 60;
    r->progress = VQXC_RADIO_PROGRESS_NONE;
}

// Each row is encoded once, and the same bytes are then offered to two fresh devices, first under
// their true version and then under one higher. The comparison is between encoded bytes, so the
// record types need no equality operator.
TEST(ClientModuleDevices, RecordsReadAtTheirVersionAndNewerOnesAreUnreadable) {
    auto ztdm9 = std::make_unique<vqxs_ztdm9_data_t>();
    for (size_t i = 0; i < sizeof ztdm9->bytes; ++i) ztdm9->bytes[i] = uint8_t(i * 13);
    vqxs_zt647gprs_data_t gprs{};
    gprs.read_time = 1767225600;
    gprs.panel_serial = 4660;
    auto zt522 = std::make_unique<zt522_data_t>();
    std::memset(zt522.get(), 0, sizeof *zt522);
    zt522->serial = 12345;
    zt522->temperature[1] = -35;
    std::strcpy(zt522->descriptions.inactive[3], "off");
    vqxc_zt516_data_t zt516{};
    module_devices_radio<vqxc_zt516_data_t, vqxc_zt516_logger_t>(&zt516, 3);
    vqxc_zt529_data_t zt529{};
    module_devices_radio<vqxc_zt529_data_t, vqxc_zt529_logger_t>(&zt529, 2);
    zt529.data_revision = 0x0A0B0C0D;
    // The record pointer carries no type, so it must point to the structure that the codec of the
    // named model expects. ZT424 and ZT438 share one record.
    struct row {
        const char *model;
        void *record;
    } rows[] = {{"ZT424", ztdm9.get()}, {"ZT438", ztdm9.get()}, {"ZT647GPRS", &gprs},
                {"ZT522", zt522.get()}, {"ZT516", &zt516}, {"ZT529", &zt529}};
    for (const row &r : rows) {
        SCOPED_TRACE(r.model);
        const vqxc_device_model_t *m = vqxc_device_model_find(r.model);
        ASSERT_NE(m, nullptr);
        // What the engine writes: {u32 size, record}.
        pbuf_t wire;
        pbuf_init(&wire);
        // The count starts at 4 because the prefix includes its own length: a record of 100 bytes
        // gives 104.
        uint32_t size = 4;
        ASSERT_EQ(0, m->codec(nullptr, PBUF_MODE_SIZE, r.record, m->version, &size));
        ASSERT_EQ(0, pbuf_put_u32(&wire, size));
        ASSERT_EQ(0, m->codec(&wire, PBUF_MODE_ENCODE, r.record, m->version, nullptr));
        // The prefix is left out here because the codec alone, used for the second encoding below,
        // doesn't write it.
        const std::vector<uint8_t> sent(wire.data + 4, wire.data + wire.length);
        for (int32_t version : {m->version, m->version + 1}) {
            SCOPED_TRACE(version);
            vqxc_server_t ch;
            vqxc_server_init(&ch, nullptr);
            vqxc::device dev(nullptr, &ch, nullptr, "1", 1, "d", r.model);
            // The device reads from the buffer's cursor, and the first pass has already moved it,
            // so the second pass needs it back at the prefix.
            pbuf_rewind(&wire);
            // A version that is too new still returns 0; the refusal shows only in the state read
            // below.
            EXPECT_EQ(0, dev.update(version, 0, 0, &wire));
            int32_t state = 0, flags = 0;
            dev.get_state(&state, &flags);
            if (version == m->version) {
                ASSERT_EQ(0, state);
                ASSERT_TRUE(dev.has_data());
                pbuf_t again;
                pbuf_init(&again);
                ASSERT_EQ(0, m->codec(&again, PBUF_MODE_ENCODE, dev.record(), version, nullptr));
                EXPECT_EQ(sent, std::vector<uint8_t>(again.data, again.data + again.length));
                pbuf_free(&again);
            } else {
                EXPECT_EQ(VQXC_DEVICE_STATE_UNREADABLE, state);
            }
            vqxc_server_destroy(&ch, nullptr);
        }
        pbuf_free(&wire);
    }
    // Freed only after the loop, since the rows point at these records and their logger lists
    // until then.
    vqxc_zt516_data_free(&zt516);
    vqxc_zt529_data_free(&zt529);
}

} // namespace
