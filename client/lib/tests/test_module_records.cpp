// The records of the maker's Modbus modules, transmitters, loggers, converter and display boards
// as the client's device reads them from the site
// data: picked by model name, decoded at the engine's record version and encoded again to the
// same bytes; a version above the model row's leaves the record unread (state 19).
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "client/device.h"
#include "client/server_channel.h"
#include "records/device_records.h"
#include "records/zt230_record.h"
#include "records/zt416_record.h"
#include "records/zt432_record.h"
#include "records/zt436_record.h"
#include "records/zt691_record.h"
#include "records/zt310_record.h"
#include "records/zt420_record.h"
#include "records/zt667_record.h"
#include "records/zt672_record.h"
#include "records/zt820_record.h"
#include "records/zt826_record.h"

namespace {

// Ties a pbuf to a scope. A failing ASSERT returns from the test at once, and the destructor still
// frees the buffer then.
struct clmod_buffer {
    pbuf_t pb{};
    clmod_buffer() { pbuf_init(&pb); }
    ~clmod_buffer() { pbuf_free(&pb); }
};

// Every row goes through two passes, each with its own buffer, channel and device. The bytes are
// written at the row's version both times; what changes is the version announced to the device.
TEST(ClientModuleRecords, DecodedByModelAndEncodedAgainEqual) {
    zt432_data_t zt432{};
    zt432.head.type_number = 432;
    zt432.head.version = 9;
    std::strcpy(zt432.name, "KONC");
    zt432.inputs[0].kind = 1;
    zt432.inputs[0].value16 = -5;
    zt432.inputs[1].kind = 2;
    zt432.inputs[1].k480.kind = 6;
    zt432.inputs[1].k480.serial = 77;
    // Copied after the fields above are set, so the two records differ only in head.version. The
    // later check compares encoded bytes, not structures, so it would hold even for a field that
    // version 1 leaves out.
    zt432_data_t zt432_v1 = zt432;
    zt432_v1.head.version = 1;
    zt434_data_t zt434{};
    zt434.head.version = 2;
    // The lowest value of a signed 16-bit integer, an edge case for the round trip.
    zt434.temperature[2] = -32768;
    std::strcpy(zt434.name, "ANALOG");
    zt436_data_t zt436{};
    std::strcpy(zt436.name, "ZT436");
    zt436.log_read_progress = 0xFFFF;
    zt230_data_t zt230{};
    zt230.serial = 42;
    zt236_data_t zt236{};
    zt236.serial = 43;
    zt416_data_t zt416{};
    zt416.serial = 1234;
    zt416.input[3].reading.kind = 6;
    // The values are given by position, so they depend on the order of the structure's fields.
    zt691_values_t zt691{321, 2, 3, 0x1234, 10132};
    zt826_data_t zt826{};
    zt826.serial = 826;
    zt826.inputs[4].kind = 5;
    zt826.inputs[4].k480.kind = 6;
    zt826.log_read_progress = 0xFFFF;
    zt420_data_t zt420{};
    zt420.serial = 77;
    zt420.input[4].reading.kind = 6;
    zt420.alarm[1][0][0] = 1;
    zt420.log_read_progress = VQXC_ZT420_NO_LOG_READ;
    zt420.clock_sync = 1;
    zt420.log_position = VQXC_ZT420_NO_LOG_POSITION;
    zt667_data_t zt667{};
    zt667.serial = 667;
    zt667.t = -55;
    zt827_data_t zt827{};
    zt827.words[0] = 850;
    zt820_data_t zt820{};
    zt820.serial = 820;
    zt820_data_t zt824 = zt820;
    zt310_data_t zt310{310};
    zt672_data_t zt672{};
    zt672.serial = 672;
    // For these two models the whole record is a bare 16-bit number, passed by address like the
    // structures.
    uint16_t zt140 = 3, zt145 = 4; // the list's revisions
    const struct {
        const char *model;
        void *record;
        // The version to encode at, which may be lower than the model row's: ZT432 is listed at
        // both 9 and 1.
        int32_t version;
    } rows[] = {
        {"ZT432", &zt432, 9}, {"ZT432", &zt432_v1, 1}, {"ZT434", &zt434, 2},
        {"ZT436", &zt436, 2}, {"ZT230", &zt230, 1},    {"ZT236", &zt236, 1},
        {"ZT416", &zt416, 1}, {"ZT691", &zt691, 1},    {"ZT826", &zt826, 1},
        {"ZT420", &zt420, 1}, {"ZT667", &zt667, 1},    {"ZT827", &zt827, 1},
        {"ZT820", &zt820, 1}, {"ZT824", &zt824, 1},    {"ZT310", &zt310, 1},
        {"ZT672", &zt672, 1}, {"ZT140", &zt140, 1},    {"ZT145", &zt145, 1},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(std::string(r.model) + " v" + std::to_string(r.version));
        const vqxc_device_model_t *row = vqxc_device_model_find(r.model);
        ASSERT_NE(row, nullptr);
        // The codec is called through this pointer right below, so a null one has to end the test
        // here.
        ASSERT_NE(row->codec, nullptr);
        // The second version is counted from the model row, not from r.version. For ZT432 at 1,
        // r.version + 1 would be 2, which is still below the 9 that the same model also reads.
        for (int32_t version : {r.version, row->version + 1}) {
            uint32_t size = 4;
            ASSERT_EQ(row->codec(nullptr, PBUF_MODE_SIZE, r.record, r.version, &size), 0);
            clmod_buffer b;
            ASSERT_EQ(pbuf_put_u32(&b.pb, size), 0);
            ASSERT_EQ(row->codec(&b.pb, PBUF_MODE_ENCODE, r.record, r.version, nullptr), 0);
            // The length is given explicitly because the record holds zero bytes, which would
            // otherwise end the string early. With a size of 44, the 40 bytes after the prefix are
            // kept.
            const std::string sent(reinterpret_cast<const char *>(b.pb.data) + 4, size - 4);
            // Back to the size prefix, where the device starts reading.
            pbuf_rewind(&b.pb);
            vqxc_server_t ch;
            vqxc_server_init(&ch, nullptr);
            {
                vqxc::device dev(nullptr, &ch, nullptr, "1", 1, "d", r.model);
                ASSERT_EQ(dev.update(version, 0, 0, &b.pb), 0);
                // Starts at -1 so that a state of 0 below can only come from get_state.
                int32_t state = -1, flags = 0;
                dev.get_state(&state, &flags);
                if (version > row->version) {
                    EXPECT_EQ(state, VQXC_DEVICE_STATE_UNREADABLE);
                } else {
                    EXPECT_EQ(state, 0);
                    clmod_buffer again;
                    // Encoded from the device's own decoded record, so a value lost in decoding
                    // shows up as a difference from the bytes sent.
                    ASSERT_EQ(row->codec(&again.pb, PBUF_MODE_ENCODE, dev.record(), version,
                                         nullptr),
                              0);
                    EXPECT_EQ(std::string(reinterpret_cast<const char *>(again.pb.data),
                                          again.pb.length),
                              sent);
                }
            }
            // The block above has ended by now, so the device is destroyed before the channel it
            // was given.
            vqxc_server_destroy(&ch, nullptr);
        }
    }
}

} // namespace
