// The air-flow probe and transmitter classes against the air-flow emulator on a pty pair: the
// poll's record as clients decode it with the shared codec, the published temperature and air
// velocity, and both lost when the instrument stops answering.
#include "base/vqxs.h"
#include "devices/flow_transmitter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>
#include <map>
#include <memory>
#include <string>

#include "channels.h"
#include "common/byteorder.h"
#include "common/cfg.h"
#include "common/comm/comm.h"
#include "common/sys/time.h"
#include "devices/device_services.h"
#include "devices/registry.h"
#include "flow_emu.h"
#include "pty_pair.h"
#include "records/device_records.h"
#include "records/flow_records.h"
#include "support_class_calls.h"
#include "support_serial_class.h"

namespace {

// Keeps what the device last published under one variable path. The fixture hands the engine a
// table of variable operations that write here, so a test can poll, call update_vars and then look
// the values up by path. A new entry starts as 0 and not valid.
struct published {
    int32_t value = 0;
    bool valid = false;
};
// Keyed by the full path, such as "Rura/T". It is shared by all cases, so it is cleared before
// each one; looking up a path that was never set adds an invalid entry.
std::map<std::string, published> g_flow_vars;

// Reads the value as four little-endian bytes, so D8 FF FF FF is recorded as -40. A null value is
// recorded as 0, and the validity is taken over in either case, which lets a test see a variable
// being lost.
int flow_vars_set(vqxs_vars_t *, void **, uint32_t, const char *path, const char *, uint16_t,
                  const char *, const void *value, bool valid) {
    published &p = g_flow_vars[path];
    p.value = value != nullptr ? int32_t(vqx::get_le32(static_cast<const uint8_t *>(value))) : 0;
    p.valid = valid;
    return 0;
}
// Groups are accepted and dropped; the tests look only at single variables.
int flow_vars_group(vqxs_vars_t *, void *, const char *, const char *, uint16_t) {
    return 0;
}
const vqxs_device_var_ops_t g_flow_ops = {flow_vars_set, nullptr, flow_vars_group, nullptr};

// Runs one instrument at a time on a pty line: start() builds the emulator, the line and the
// device, finish() takes the line and the emulator down. A test may repeat the pair, while the
// engine stays up from SetUp to TearDown.
class FlowTransmitter : public vqx_test::serial_class_test {
  protected:
    void SetUp() override {
        // start_engine reports fatal failures inside itself, which ends only that function; the
        // wrapper makes SetUp stop as well.
        ASSERT_NO_FATAL_FAILURE(start_engine(1700000000, &g_flow_ops));
        g_flow_vars.clear();
    }
    void TearDown() override {
        // After a test that ran to its end this is a second finish(), so close_line must accept a
        // null emulator pointer. The line goes down before the engine does.
        finish();
        stop_engine();
    }
    void start(flow_emu::model kind, uint16_t protocol, const char *type) {
        emu_ = std::make_unique<flow_emu::emu_server>();
        // The model and protocol are set before the line opens, so even the first request meets
        // the right instrument.
        emu_->with_device([&](flow_emu::emu_flow &d) {
            d.kind = kind;
            d.protocol = protocol;
        });
        // A failure here leaves only start(), so callers test HasFatalFailure() before they use
        // the device.
        ASSERT_NO_FATAL_FAILURE(open_line(*emu_));
        // "Rura" becomes the prefix of the published paths, as in "Rura/T".
        open_device(type, 2, "Rura");
    }
    void finish() {
        close_line(emu_.get());
        emu_.reset();
        pair_.reset();
    }
    // The snapshot decoded with the model table's codec into record.
    int decode(const char *type, void *record) {
        // Returns -1 when the model table has no row or codec for the type, the codec's own error
        // when it fails, -2 when bytes are left over, and 0 only when the whole record was
        // consumed.
        const vqxc_device_model_t *row = vqxc_device_model_find(type);
        if (row == nullptr || row->codec == nullptr) return -1;
        pbuf_t *snap = device_->snapshot();
        pbuf_t pb;
        pbuf_init(&pb);
        // The snapshot's first 4 bytes are not part of the record: a snapshot of 100 bytes gives
        // the codec 96. The snapshot must therefore hold at least 4 bytes.
        pbuf_assign(&pb, snap->data + 4, snap->length - 4);
        int rc = row->codec(&pb, PBUF_MODE_DECODE, record, device_->data_version, nullptr);
        bool whole = pb.cursor == pb.length;
        pbuf_free(&pb);
        return rc != 0 ? rc : whole ? 0 : -2;
    }

    std::unique_ptr<flow_emu::emu_server> emu_;
};

TEST_F(FlowTransmitter, PollPublishesTheReadingAndLosesItWithTheInstrument) {
    // The ZT702SER and ZT704SER rows share one record size and protocol; the probe has its own,
    // and its record has no dates.
    const struct {
        const char *type;
        flow_emu::model kind;
        uint16_t protocol;
        uint32_t data_size;
        uint16_t id_number; // the probe number or the serial number
        bool dates;         // the transmitters' record carries the dates
    } cases[] = {
        {"ZT548SER", flow_emu::model::zt548, 20, VQXS_ZT548SER_DATA_SIZE, 0x0123, false},
        {"ZT702SER", flow_emu::model::zt702, 21, VQXS_ZT702SER_DATA_SIZE, 0x1234, true},
        {"ZT704SER", flow_emu::model::zt704, 21, VQXS_ZT702SER_DATA_SIZE, 0x1234, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.type);
        g_flow_vars.clear();
        start(c.kind, c.protocol, c.type);
        if (HasFatalFailure()) return;
        EXPECT_EQ(device_->data_version, 2);
        EXPECT_EQ(device_->data_size(), c.data_size);
        // The class, its size constant and the shared model table must all agree on the record's
        // size.
        EXPECT_EQ(vqxc_device_model_find(c.type)->size, c.data_size);

        ASSERT_EQ(poll(), 0);
        EXPECT_EQ(device_->status, uint32_t(VQXS_DEVICE_STATUS_OK));
        // The probe's record is decoded into this larger type too, so its block and protocol must
        // lie where the transmitters' record has them. The dates and rr_value are read only where
        // the type carries them.
        zt702ser_data_t record{};
        ASSERT_EQ(decode(c.type, &record), 0);
        EXPECT_EQ(record.block.complete, 1);
        EXPECT_EQ(record.block.temperature1, 215);
        EXPECT_EQ(record.block.temperature2, -40);
        EXPECT_EQ(record.block.air_flow, 1234);
        EXPECT_EQ(record.block.air_flow_valid, 1);
        EXPECT_EQ(record.block.id_number, c.id_number);
        EXPECT_EQ(record.block.cal_factor.letter, 'K');
        EXPECT_FLOAT_EQ(record.block.cal_factor.factor1, 1.25f);
        EXPECT_EQ(record.protocol, c.protocol);
        if (c.dates) {
            EXPECT_EQ(record.dates[0].year, 2023);
            EXPECT_EQ(record.dates[1].month, 11);
            EXPECT_FLOAT_EQ(record.rr_value, 12.35f);
        }
        ASSERT_EQ(device_->update_vars(nullptr), 0);
        // The variables carry the record's integers unscaled: temperature1 215 appears as 215 and
        // air_flow 1234 as 1234.
        EXPECT_EQ(g_flow_vars["Rura/T"].value, 215);
        EXPECT_TRUE(g_flow_vars["Rura/T"].valid);
        EXPECT_EQ(g_flow_vars["Rura/V"].value, 1234);
        EXPECT_TRUE(g_flow_vars["Rura/V"].valid);

        // The instrument goes silent: a communication error, the variables invalid.
        emu_->spoil_next(flow_emu::spoil::bad_crc, 100);
        sys_fake_clock_advance(20000); // past every cached value
        EXPECT_NE(poll(), 0);
        EXPECT_NE(device_->status, uint32_t(VQXS_DEVICE_STATUS_OK));
        // update_vars succeeds even after a failed poll; the loss is told by the valid flag, not
        // by the return code.
        ASSERT_EQ(device_->update_vars(nullptr), 0);
        EXPECT_FALSE(g_flow_vars["Rura/T"].valid);
        EXPECT_FALSE(g_flow_vars["Rura/V"].valid);
        // Each case needs its own emulator and line, so this one is taken down before the next
        // start().
        finish();
    }
}

} // namespace

namespace {

// A calibration memory record of P table points as the client fills it.
template <unsigned P> flow_memory_t<P> flow_test_memory() {
    // Zero-initialised first, so fields not set below have a known value when the record is
    // encoded.
    flow_memory_t<P> m{};
    m.serial_number = 0x2345;
    m.temp_cal_year = 24;
    m.temp_cal_month = 3;
    m.flow_cal_year = 24;
    m.flow_cal_month = 4;
    m.TempCalFlow = 21.5f;
    m.b_Flow = 0.25f;
    m.a_Flow = 1.75f;
    m.a_R1 = 0.0039f;
    m.OPT2 = 1.5f;
    m.KPT2 = -2.25f;
    m.version_letter = 'A';
    for (unsigned i = 0; i < P; ++i) {
        // The two columns differ at every point, so an exchange of them would show: with 4 points
        // Vm ends at 400 and Vw at 420, with 12 at 1200 and 1260.
        m.Vm[i] = uint16_t(100 * (i + 1));
        m.Vw[i] = uint16_t(105 * (i + 1));
    }
    m.table_present = 1;
    m.header = 0xCC;
    return m;
}

// The transmitters' service functions on the emulator: the calibration memory written, read
// back equal and its checksum stored; the service record and the settings written; a memory that
// does not keep the bytes is an error; non-finite values, short records and missing rights are
// refused with nothing sent.
class FlowService : public FlowTransmitter {
  protected:
    // P is the number of table points and must match both codecs. Function 6 writes the
    // calibration memory, 5 reads it, 7 stores its checksum, 3 writes the service record, 2 reads
    // it and 4 writes the settings. The accepted calls come first; the refused ones follow once
    // the emulator's list of received requests is empty.
    template <unsigned P>
    void service_case(vqxs_record_serializer_t memory_codec, vqxs_record_serializer_t service_codec) {
    vqxs::device &d = *device_;
    flow_emu::emu_server &emu = *emu_;
    ASSERT_EQ(poll(), 0);
    flow_memory_t<P> m = flow_test_memory<P>();
    ASSERT_EQ(vqx_test::run_function(d, 6, memory_codec, &m, VQXS_RIGHT_ADMIN), 0);
    flow_memory_t<P> back{};
    std::vector<uint8_t> answer;
    ASSERT_EQ(vqx_test::run_function(d, 5, nullptr, nullptr, VQXS_RIGHT_READ, &answer), 0);
    pbuf_t pb;
    pbuf_init(&pb);
    pbuf_assign(&pb, answer.data(), uint32_t(answer.size()));
    ASSERT_EQ(memory_codec(&pb, PBUF_MODE_DECODE, &back, 2, nullptr), 0);
    // The codec must use up the whole answer; a longer one would mean that the two sides disagree
    // on the layout.
    EXPECT_EQ(pb.cursor, pb.length);
    pbuf_free(&pb);
    // Eight more points of two 16-bit values add 32 bytes, hence 96 and 128. The service record
    // grows by the same 32, from 112 to 144.
    EXPECT_EQ(answer.size(), P == 4 ? 96u : 128u);
    EXPECT_EQ(back.serial_number, 0x2345);
    EXPECT_FLOAT_EQ(back.KPT2, -2.25f);
    EXPECT_EQ(back.Vw[P - 1], 105 * P);
    EXPECT_EQ(back.header, 0xCC);
    // Storing the checksum is a separate step after the write, and its effect is seen only by
    // reading the memory again: checksum_ok is checked on that second reading.
    ASSERT_EQ(vqx_test::run_function(d, 7, nullptr, nullptr, VQXS_RIGHT_ADMIN), 0);
    ASSERT_EQ(vqx_test::run_function(d, 5, nullptr, nullptr, VQXS_RIGHT_READ, &answer), 0);
    pbuf_init(&pb);
    pbuf_assign(&pb, answer.data(), uint32_t(answer.size()));
    ASSERT_EQ(memory_codec(&pb, PBUF_MODE_DECODE, &back, 2, nullptr), 0);
    pbuf_free(&pb);
    EXPECT_EQ(back.checksum_ok, 1);

    flow_service_t<P> s{};
    s.serial_number = 0x4321;
    s.a_R1 = 1.5f;
    s.version[0] = 'A';
    s.version[1] = 13;
    s.version[2] = 'B';
    s.version[3] = 1;
    ASSERT_EQ(vqx_test::run_function(d, 3, service_codec, &s, VQXS_RIGHT_ADMIN), 0);
    ASSERT_EQ(vqx_test::run_function(d, 2, nullptr, nullptr, VQXS_RIGHT_READ, &answer), 0);
    EXPECT_EQ(answer.size(), P == 4 ? 112u : 144u);
    zt702ser_status_t settings{0, 0, 0, 0, 0, 1}; // the flow off
    // The settings need only the configure right, while functions 3, 6 and 7 need the admin right.
    ASSERT_EQ(vqx_test::run_function(d, 4, vqxs_flow_service_settings_serialize, &settings,
                                     VQXS_RIGHT_CONFIGURE),
              0);
    // Looks at the emulator's own state, so a write that was merely acknowledged would not pass.
    emu.with_device([](flow_emu::emu_flow &f) {
        EXPECT_EQ(f.serial, 0x4321);
        float r1 = 0;
        // The emulator keeps the float as raw bits, so they are copied into a float and not
        // converted: 0x3FC00000 is 1.5.
        std::memcpy(&r1, &f.rw_bits, sizeof r1);
        EXPECT_FLOAT_EQ(r1, 1.5f);
        // Only the last of the six settings is 1, and it arrives as bit 15 alone.
        EXPECT_EQ(f.sa, 0x8000);
    });

    // A memory that acknowledges but does not keep the bytes.
    emu.with_device([](flow_emu::emu_flow &f) { f.drop_memory_writes = true; });
    // The record must differ from what the memory already holds; writing m again would read back
    // equal even with the write dropped.
    flow_memory_t<P> other = m;
    other.serial_number = 0x1111;
    EXPECT_NE(vqx_test::run_function(d, 6, memory_codec, &other, VQXS_RIGHT_ADMIN), 0);
    emu.with_device([](flow_emu::emu_flow &f) {
        f.drop_memory_writes = false;
        // The dropped write did reach the instrument, so the list is emptied here; the last check
        // then covers the refused calls alone.
        f.received.clear();
    });

    flow_memory_t<P> nan = m;
    nan.a_Flow = std::nanf("");
    EXPECT_NE(vqx_test::run_function(d, 6, memory_codec, &nan, VQXS_RIGHT_ADMIN), 0);
    flow_memory_t<P> inf = m;
    inf.TempCalFlow = HUGE_VALF;
    EXPECT_NE(vqx_test::run_function(d, 6, memory_codec, &inf, VQXS_RIGHT_ADMIN), 0);
    // The record itself is valid; the trailing 1 is what makes it short.
    EXPECT_NE(vqx_test::run_function(d, 6, memory_codec, &m, VQXS_RIGHT_ADMIN, nullptr, 1), 0);
    EXPECT_NE(vqx_test::run_function(d, 6, memory_codec, &m, VQXS_RIGHT_CONFIGURE), 0);
    EXPECT_NE(vqx_test::run_function(d, 7, nullptr, nullptr, VQXS_RIGHT_CONFIGURE), 0);
    EXPECT_NE(vqx_test::run_function(d, 3, service_codec, &s, VQXS_RIGHT_CONFIGURE), 0);
    flow_service_t<P> bad = s;
    bad.a_R1 = std::nanf("");
    EXPECT_NE(vqx_test::run_function(d, 3, service_codec, &bad, VQXS_RIGHT_ADMIN), 0);
    EXPECT_NE(vqx_test::run_function(d, 4, vqxs_flow_service_settings_serialize, &settings,
                                     VQXS_RIGHT_READ),
              0);
    // An error code alone would not tell a refusal from a failed exchange; an empty list shows
    // that nothing was sent for any of these calls.
    emu.with_device([](flow_emu::emu_flow &f) { EXPECT_TRUE(f.received.empty()); });
}

};


TEST_F(FlowService, ServiceFunctionsOnBothTransmitters) {
    {
        SCOPED_TRACE("ZT702SER");
        start(flow_emu::model::zt702, 21, "ZT702SER");
        if (HasFatalFailure()) return;
        // The point count is given by hand and has to fit the model: 4 for ZT702SER, 12 for
        // ZT704SER. A fatal failure inside leaves only service_case, so finish() still runs.
        service_case<4>(vqxs_zt702ser_calibration_serialize,
                             vqxs_zt702ser_service_serialize);
        finish();
    }
    {
        SCOPED_TRACE("ZT704SER");
        start(flow_emu::model::zt704, 21, "ZT704SER");
        if (HasFatalFailure()) return;
        service_case<12>(vqxs_zt704ser_calibration_serialize,
                              vqxs_zt704ser_service_serialize);
        finish();
    }
}

} // namespace
