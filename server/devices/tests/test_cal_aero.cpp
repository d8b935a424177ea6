// The air-flow calibration stand on a scripted transmitter and fan: the reference velocities
// from the pressure variables (with the cases that must set a mode's error byte), the flow-mode
// counter, the comparison points, and the one-point and multi-point calibrations written into
// the transmitter, the fit checked against an independent computation (cal_aero_fit.py).
#include "devices/cal_aero.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/status.h"
#include "common/byteorder.h"
#include "common/cfg.h"
#include "devices/device_services.h"
#include "devices/flow_transmitter.h"
#include "devices/meter_class.h"
#include "flow/transmitter.h"
#include "modbus_instruments/ode2.h"
#include "records/cal_aero_record.h"
#include "support_line_device.h"

namespace {

// ---- the scripted transmitter and fan ----

struct scripted_tx {
    // The reading handed out on a poll. Changing it does not reach a device until tx_ is polled
    // again, which the tests do by hand.
    flow_data_t data{};
    flow_cal_factor_t factor{};
    // Factor records and modes are kept in the order they arrive, so a test can check both their
    // contents and that nothing was sent.
    std::vector<flow_cal_factor_t> written;
    std::vector<flow_mode_t> modes;
    uint8_t stale = 0; // what the last poll allowed
    std::vector<uint32_t> codes; // every request but the poll
    flow_cal_table_t table{};
    // The request codes of the type under test: mode, read factor, write factor, write table.
    uint32_t mode = FLOW_TX_REQ_MODE, read = FLOW_TX_REQ_CAL_FACTOR,
             write = FLOW_TX_REQ_WRITE_FACTOR, write_table = FLOW_TX_REQ_WRITE_TABLE;
} g_tx;

// Opening and closing succeed without doing anything, because the scripted state lives in globals.
// The fan's driver uses the same pair.
int tx_open(void *, const dev_driver_open_t *) {
    return 0;
}
int tx_close(void *) {
    return 0;
}
// Plays the transmitter: a poll copies out g_tx.data, and other requests are matched against the
// codes held in g_tx, since these differ between transmitter types.
int tx_call(void *, dev_driver_request_t *r) {
    if (r->code == FLOW_TX_REQ_POLL) {
        // A poll without a parameter counts as 0.
        g_tx.stale = r->param1 != nullptr ? *static_cast<const uint8_t *>(r->param1) : 0;
        *static_cast<flow_data_t *>(r->param2) = g_tx.data;
        return 0;
    }
    // Recorded before the dispatch, so a request with an unexpected code shows up in the list too.
    g_tx.codes.push_back(r->code);
    if (r->code == g_tx.mode) {
        g_tx.modes.push_back(*static_cast<const flow_mode_t *>(r->param1));
    } else if (r->code == g_tx.read) {
        *static_cast<flow_cal_factor_t *>(r->param2) = g_tx.factor;
    } else if (r->code == g_tx.write) {
        g_tx.written.push_back(*static_cast<const flow_cal_factor_t *>(r->param1));
        // Each write raises its own flag, 1 for the factor and 5 for the table. The tests find the
        // same position set in the six bytes the command returns.
        static_cast<flow_write_status_t *>(r->param2)->flag[1] = 1;
    } else if (r->code == g_tx.write_table) {
        g_tx.table = *static_cast<const flow_cal_table_t *>(r->param1);
        static_cast<flow_write_status_t *>(r->param2)->flag[5] = 1;
    } else {
        // A nonzero result for an unexpected code, so a request meant for another transmitter type
        // fails instead of passing unnoticed.
        return 87;
    }
    return 0;
}
const dev_driver_t tx_driver = vqx_test::stand_in_driver(tx_open, tx_close, tx_call);

ode2_speed_t g_fan{300, ODE2_MODE_RUN};
// Plays the inverter on g_fan: a report copies the state out, the two set requests change it, and
// other codes succeed without effect.
int fan_call(void *, dev_driver_request_t *r) {
    if (r->code == ODE2_REPORT) *static_cast<ode2_speed_t *>(r->param2) = g_fan;
    if (r->code == ODE2_SET_SPEED) g_fan.speed = static_cast<const ode2_speed_t *>(r->param1)->speed;
    if (r->code == ODE2_SET_MODE) g_fan.mode = *static_cast<const uint8_t *>(r->param1);
    return 0;
}
const dev_driver_t fan_driver = vqx_test::stand_in_driver(tx_open, tx_close, fan_call);

// ---- the pressure variables ----

struct pressure_var {
    int32_t value;
    const char *info;
    bool valid;
};
std::map<std::string, pressure_var> g_pressures;
// The two descriptions differ only in the unit. Values under either are in tenths: 1000 is 100 Pa,
// 10000 is 1000 hPa.
constexpr const char *pa_info = "s5.1|Pa|88888.8|0|4|80000001|7fffffff|80000000|80000000|7";
constexpr const char *hpa_info = "s5.1|hPa|88888.8|0|4|80000001|7fffffff|80000000|80000000|7";

int read_pressure(void *, const char *name, bool, vqxs_device_var_reading_t *out) {
    auto it = g_pressures.find(name);
    // A test leaves a variable out of g_pressures to make its name unknown to the stand.
    if (it == g_pressures.end()) return VQXS_E_UNKNOWN;
    *out = vqxs_device_var_reading_t{};
    out->valid = it->second.valid ? 1 : 0;
    // The sign survives the cast: -40 is stored as the bytes D8 FF FF FF.
    vqx::put_le32(out->value, uint32_t(it->second.value));
    out->value_size = 4;
    std::snprintf(out->info, sizeof out->info, "%s", it->second.info);
    return 0;
}

// Holds plain pointers into tx_ and fan_, which own the devices. make() fills it again whenever it
// builds new ones.
std::map<std::string, vqxs_device_t *> g_devices;
vqxs_device_t *find_device(vqxs_device_t *, const char *name) {
    auto it = g_devices.find(name);
    return it == g_devices.end() ? nullptr : it->second;
}

class CalAero : public vqx_test::line_device_test {
  protected:
    void SetUp() override {
        line_device_test::SetUp();
        // A fatal assertion in the base set-up returns only from that function, so the failure has
        // to be checked here before going on.
        if (HasFatalFailure()) return;
        // Restores the default request codes as well, which one of the tests replaces.
        g_tx = scripted_tx{};
        g_tx.data.temperature1 = 200; // 20.0 °C
        g_tx.data.air_flow = 1300;
        g_tx.data.air_flow_valid = 1;
        g_tx.data.voltage = 1500;
        g_tx.data.voltage_valid = 1;
        g_tx.data.complete = 1;
        g_fan = {300, ODE2_MODE_RUN};
        g_pressures.clear();
        g_devices.clear();
        cal_aero_set_finder(find_device);
        vqxs_device_set_var_reader(read_pressure, nullptr);
        ASSERT_EQ(open_line("fake:aero"), 0);
    }
    void TearDown() override {
        // A pointer is still null when the test never called make() or make() stopped early.
        for (auto *d : {&stand_, &tx_, &fan_})
            if (*d != nullptr) (*d)->close_driver();
        // The stand goes before the two devices it finds by name, and the finder is taken away
        // after them.
        stand_.reset();
        tx_.reset();
        fan_.reset();
        cal_aero_set_finder(nullptr);
        vqxs_device_set_var_reader(nullptr, nullptr);
        line_device_test::TearDown();
    }
    // The stand with its transmitter (ZT702SER) and fan, both polled once so they communicate.
    void make(std::initializer_list<std::pair<const char *, int>> keys = {},
              const char *tx_type = "ZT702SER",
              vqxs_device_query_t tx_query =
                  vqx_test::class_on_driver<zt702ser_device_query, &tx_driver>) {
        const char *s = "device/1";
        // The device and variable names must match the keys of g_devices and g_pressures, since
        // the stand reaches both through lookups by name.
        cfg_set_string_at(&tree_, s, "cal_aero_cal_dev", "Przetwornik");
        cfg_set_string_at(&tree_, s, "cal_aero_fan_dev", "Wentylator");
        cfg_set_string_at(&tree_, s, "cal_aero_p_in", "Tunel/P1");
        cfg_set_string_at(&tree_, s, "cal_aero_p_out", "Tunel/P2");
        cfg_set_string_at(&tree_, s, "cal_aero_p_nozzle", "Tunel/P3");
        cfg_set_string_at(&tree_, s, "cal_aero_p_static_nozzle", "Tunel/P4");
        // Written before the stand is wired, so that a test's own settings are in the tree by
        // then.
        for (const auto &k : keys) cfg_set_int_at(&tree_, s, k.first, k.second);
        // Differs from the 300 that g_fan starts with, so a test can tell the configured setpoint
        // from the scripted speed.
        cfg_set_int_at(&tree_, "device/3", "ode2_speed", 150);
        tx_ = std::make_unique<vqxs::device>(tx_query, 2, nullptr, nullptr, nullptr, "Przetwornik",
                                             tx_type);
        ASSERT_EQ(vqx_test::device_wire(*tx_, wiring(), tx_type, &tree_, "fake:aero", "device/2"),
                  0);
        ASSERT_EQ(vqx_test::device_poll(*tx_, wiring()), 0);
        fan_ = std::make_unique<vqxs::device>(
            vqx_test::class_on_driver<ode2_device_query, &fan_driver>, 3, nullptr, nullptr,
            nullptr, "Wentylator", "ODE2");
        ASSERT_EQ(vqx_test::device_wire(*fan_, wiring(), "ODE2", &tree_, "fake:aero", "device/3"),
                  0);
        ASSERT_EQ(vqx_test::device_poll(*fan_, wiring()), 0);
        // Filled before the stand is created, so its lookups find both devices.
        g_devices = {{"Przetwornik", tx_->view()}, {"Wentylator", fan_->view()}};
        stand_ = std::make_unique<vqxs::device>(cal_aero_device_query, 1, nullptr, nullptr,
                                                nullptr, "Stanowisko", "CAL_AERO");
        ASSERT_EQ(vqx_test::device_wire(*stand_, wiring(), "CAL_AERO", &tree_, "fake:aero"), 0);
    }
    // Polls the stand alone. After a change to g_tx.data the tests poll tx_ first, so that the
    // stand works from the new reading.
    int poll_stand() { return vqx_test::device_poll(*stand_, wiring()); }
    // The stand's current data as a client decodes it.
    cal_aero_data_t record() {
        auto r = std::make_unique<cal_aero_data_t>();
        pbuf_t *snap = stand_->snapshot();
        pbuf_t pb;
        pbuf_init(&pb);
        // The four bytes ahead of the encoded record are skipped.
        pbuf_assign(&pb, snap->data + 4, snap->length - 4);
        EXPECT_EQ(vqxs_cal_aero_data_serialize(&pb, PBUF_MODE_DECODE, r.get(),
                                               stand_->data_version, nullptr),
                  0);
        // Decoding must use up the whole snapshot; bytes left over would mean that writer and
        // reader disagree on the layout.
        EXPECT_EQ(pb.cursor, pb.length);
        pbuf_free(&pb);
        return *r;
    }
    // Runs a command with the input bytes (none: no input); the 6 output flags when out given.
    int command(int32_t code, const std::string &input = "", std::vector<uint8_t> *out = nullptr) {
        pbuf_t in, output;
        pbuf_init(&in);
        pbuf_init(&output);
        if (!input.empty()) {
            // The length prefix counts its own four bytes: a one-byte mode with a four-byte
            // counter makes 5 bytes of input and a prefix of 9.
            pbuf_put_u32(&in, uint32_t(4 + input.size()));
            pbuf_put_bytes(&in, input.data(), uint32_t(input.size()));
            // Puts the cursor back to the start, where the command begins reading.
            pbuf_rewind(&in);
        }
        vqxs_device_command_t cmd{};
        cmd.code = code;
        cmd.input = &in;
        cmd.output = &output;
        cmd.rights = 2;
        cmd.user_name = "anna";
        int rc = stand_->query(VQXS_QUERY_COMMAND, &cmd);
        // On a failed command or a short output, out keeps what it held before. The four leading
        // bytes are not part of the flags.
        if (out != nullptr && rc == 0 && output.length >= 4)
            out->assign(output.data + 4, output.data + output.length);
        pbuf_free(&in);
        pbuf_free(&output);
        return rc;
    }
    static std::string u8(uint8_t v) { return std::string(1, char(v)); }
    // Four bytes, lowest first, the order in which the commands take their numbers.
    static std::string u32(uint32_t v) {
        std::string s(4, '\0');
        vqx::put_le32(reinterpret_cast<uint8_t *>(s.data()), v);
        return s;
    }

    std::unique_ptr<vqxs::device> stand_, tx_, fan_;
};

TEST_F(CalAero, ReferencesFromThePressureVariables) {
    struct reference_case {
        const char *what;
        int p_default;  // Pa
        // Air temperature acts on the Pitot velocity through the density: from 20 to 90 °C it
        // grows by sqrt(363.15 / 293.15) = 1.113, taking 1291 to 1437. The orifice reference stays
        // at 792.
        int16_t t;      // transmitter temperature, 0.1 °C
        int32_t pitot;  // 0.1 Pa
        int32_t static_p; // 0.1 hPa
        // Velocities are in 0.01 m/s: 1.291 x sqrt(100) = 12.91 m/s is expected as 1291.
        uint32_t ref[3];
        uint8_t err[3];
    };
    // 20 °C, 1013.25 hPa and 100 Pa: Pitot 1.291 x sqrt(100); orifice 14 x 0.004 / 0.0225 / pi
    // x sqrt(100); nozzle at 1000 hPa and beta 0.6 with the humid-air density 1.18377 kg/m3.
    const reference_case cases[] = {
        {"at 20 °C", 101325, 200, 1000, 10000, {1291, 792, 502}, {0, 0, 0}},
        {"ambient pressure 0: Pitot 0, no error", 0, 200, 1000, 10000, {0, 792, 502}, {0, 0, 0}},
        {"negative Pitot difference", 101325, 200, -40, 10000, {0, 792, 502}, {1, 0, 0}},
        {"nozzle at 90 °C", 101325, 900, 1000, 10000, {1437, 792, 0}, {0, 0, 1}},
        {"nozzle at 1150 hPa", 101325, 200, 1000, 11500, {1291, 792, 0}, {0, 0, 1}},
    };
    for (const reference_case &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from an empty configuration, so no key of the previous one carries
        // over.
        cfg_destroy(&tree_);
        cfg_init(&tree_);
        g_tx.data.temperature1 = c.t;
        g_pressures = {{"Tunel/P1", {c.pitot, pa_info, true}},
                       {"Tunel/P2", {1000, pa_info, true}},
                       {"Tunel/P3", {1000, pa_info, true}},
                       {"Tunel/P4", {c.static_p, hpa_info, true}}};
        make({{"cal_aero_p_default", c.p_default}, {"cal_aero_flow4_default", 321}});
        ASSERT_EQ(poll_stand(), 0);
        EXPECT_EQ(stand_->status, uint32_t(VQXS_DEVICE_STATUS_OK));
        cal_aero_data_t d = record();
        EXPECT_EQ(d.kind, 'F');
        EXPECT_EQ(d.tx_error, 0);
        EXPECT_EQ(d.fan_error, 0);
        EXPECT_EQ(d.fan.frequency, 150); // the setpoint the inverter was sent
        EXPECT_EQ(g_tx.stale, 1);
        for (int m = 0; m < 3; ++m) {
            EXPECT_EQ(d.reference[m], c.ref[m]) << "mode " << m + 1;
            EXPECT_EQ(d.error[m], c.err[m]) << "mode " << m + 1;
        }
        // The fourth mode takes the configured velocity and depends on no pressure.
        EXPECT_EQ(d.reference[3], 321u);
        // The next pass replaces all three devices, so their drivers are closed first. After the
        // last pass TearDown closes them once more.
        for (auto *dev : {&stand_, &tx_, &fan_}) (*dev)->close_driver();
    }
}

TEST_F(CalAero, EachTransmitterTypeGetsItsOwnRequests) {
    struct type_case {
        const char *type;
        vqxs_device_query_t query;
        int16_t kind;
        uint32_t mode, read, write, write_table;
    };
    const type_case cases[] = {
        {"ZT702SER", vqx_test::class_on_driver<zt702ser_device_query, &tx_driver>, 'F', 8, 9, 10,
         11},
        {"ZT704SER", vqx_test::class_on_driver<zt704ser_device_query, &tx_driver>, 'd', 8, 9, 10,
         11},
        {"ZT548SER", vqx_test::class_on_driver<zt548ser_device_query, &tx_driver>, 'W', 2, 3, 4,
         5},
    };
    for (const type_case &c : cases) {
        SCOPED_TRACE(c.type);
        cfg_destroy(&tree_);
        cfg_init(&tree_);
        // g_tx is reset only once per test, so the recorded requests of the previous type have to
        // be dropped here.
        g_tx.codes.clear();
        g_tx.written.clear();
        g_tx.modes.clear();
        // The script now answers only to the codes expected of this type, and a request using
        // another type's code gets the error result.
        g_tx.mode = c.mode;
        g_tx.read = c.read;
        g_tx.write = c.write;
        g_tx.write_table = c.write_table;
        make({}, c.type, c.query);
        ASSERT_EQ(poll_stand(), 0);
        EXPECT_EQ(record().kind, c.kind);
        // The mode and counter given to this command go on to the transmitter unchanged, unlike
        // command 1002, which sets the stand's own mode.
        ASSERT_EQ(command(1009, u8(3) + u32(12)), 0);
        ASSERT_EQ(g_tx.modes.size(), 1u);
        EXPECT_EQ(g_tx.modes[0].mode, 3);
        EXPECT_EQ(g_tx.modes[0].counter, 12u);
        // The one-point calibration reads the factor and writes it back.
        ASSERT_EQ(command(1002, u8(4) + u32(0)), 0);
        // Takes the zero reference; the same command with 2 takes the second one. The new manual
        // velocity counts only after a poll, so the poll has to stand between 1020 and that second
        // call.
        ASSERT_EQ(command(1007, u8(1)), 0);
        ASSERT_EQ(command(1020, u32(500)), 0);
        ASSERT_EQ(poll_stand(), 0);
        ASSERT_EQ(command(1007, u8(2)), 0);
        std::vector<uint8_t> out;
        ASSERT_EQ(command(1010, "", &out), 0);
        EXPECT_EQ(out, (std::vector<uint8_t>{0, 1, 0, 0, 0, 0}));
        // The raw settings block: the table in its 104-byte layout.
        std::string block = std::string("\x0B\x0A", 2) + "T" + std::string(1, '\0');
        // 24 numbers, 1 to 24: the y values come first and the x values after them, so y[0] is 1
        // and x[11] is 24. With four bytes before and four after, the block is 4 + 96 + 4 = 104
        // bytes.
        for (uint32_t i = 0; i < 24; ++i) block += u32(i + 1);
        // The length is given because of the zero byte inside, where a plain literal would end.
        block += std::string("\x0C\x01\x00\x01", 4);
        ASSERT_EQ(command(1021, block, &out), 0);
        EXPECT_EQ(out, (std::vector<uint8_t>{0, 0, 0, 0, 0, 1}));
        EXPECT_EQ(g_tx.table.value_a, 0x0A0B);
        EXPECT_EQ(g_tx.table.letter, 'T');
        EXPECT_EQ(g_tx.table.y[0], 1u);
        EXPECT_EQ(g_tx.table.x[11], 24u);
        EXPECT_EQ(g_tx.table.count, 12);
        EXPECT_EQ(g_tx.table.valid, 1);
        // Exactly four requests in this order: commands 1002, 1007 and 1020 change only the stand
        // and send the transmitter nothing.
        EXPECT_EQ(g_tx.codes, (std::vector<uint32_t>{c.mode, c.read, c.write, c.write_table}));
        for (auto *dev : {&stand_, &tx_, &fan_}) (*dev)->close_driver();
    }
}

TEST_F(CalAero, FanCommandsGoThroughTheInverter) {
    make();
    ASSERT_EQ(poll_stand(), 0);
    // The inverter's limit (200 by default) lowers the speed asked.
    ASSERT_EQ(command(1013, std::string("\x2C\x01", 2)), 0); // 300
    EXPECT_EQ(g_fan.speed, 200);
    // The high byte is zero, so without the explicit length the string would be one byte long.
    ASSERT_EQ(command(1013, std::string("\x78\x00", 2)), 0); // 120
    EXPECT_EQ(g_fan.speed, 120);
    ASSERT_EQ(command(1014, u8(ODE2_MODE_STOP)), 0);
    EXPECT_EQ(g_fan.mode, ODE2_MODE_STOP);
}

TEST_F(CalAero, WithoutItsTransmitterTheStandReportsItMissing) {
    make();
    g_devices.erase("Przetwornik");
    // The poll itself succeeds; the absence of the transmitter is reported in the status alone.
    ASSERT_EQ(poll_stand(), 0);
    EXPECT_EQ(stand_->status, uint32_t(VQXS_DEVICE_STATUS_USB_MISSING));
    // The same code is expected when a point has no air velocity and when a one-point calibration
    // lacks its references.
    EXPECT_EQ(command(1010), 0x20000002);
    EXPECT_EQ(command(1009, u8(2) + u32(1)), int(VQXS_E_INTERNAL));
}

// The ambient pressure, the K factor and the manual velocity set by the commands are the
// record's from the next poll on (and the references follow them).
TEST_F(CalAero, DefaultsSetByCommandsTakeEffectAtTheNextPoll) {
    g_pressures = {{"Tunel/P1", {1000, pa_info, true}}, {"Tunel/P2", {1000, pa_info, true}}};
    make();
    ASSERT_EQ(poll_stand(), 0);
    EXPECT_EQ(record().pressure, 101325u);
    // Stored in hundredths: 1400 is the factor 14 of the orifice formula.
    EXPECT_EQ(record().kfactor, 1400);
    EXPECT_EQ(record().reference[1], 792u);
    ASSERT_EQ(command(1011, u32(0)), 0);
    ASSERT_EQ(command(1012, u32(2800)), 0);
    ASSERT_EQ(command(1020, u32(777)), 0);
    ASSERT_EQ(poll_stand(), 0);
    const cal_aero_data_t d = record();
    EXPECT_EQ(d.pressure, 0u);
    EXPECT_EQ(d.kfactor, 2800);
    EXPECT_EQ(d.reference[0], 0u); // no ambient pressure: Pitot 0, no error
    EXPECT_EQ(d.error[0], 0);
    EXPECT_EQ(d.reference[1], 1584u); // twice the K factor, twice the orifice's
    EXPECT_EQ(d.reference[3], 777u);
}

TEST_F(CalAero, FlowModeCounterAndComparisonPoints) {
    g_pressures = {{"Tunel/P1", {1000, pa_info, true}}};
    make();
    ASSERT_EQ(poll_stand(), 0);
    // The counter takes a given value above the held one, otherwise one more than held.
    const struct {
        uint32_t given, held;
    } counters[] = {{7, 7}, {5, 8}, {10, 10}};
    // The steps build on each other: 7 is taken, 5 is not above 7 and so gives 8, and 10 is above
    // 8 and is taken.
    for (const auto &c : counters) {
        ASSERT_EQ(command(1002, u8(1) + u32(c.given)), 0);
        ASSERT_EQ(poll_stand(), 0);
        EXPECT_EQ(record().mode_counter, c.held) << c.given;
    }
    // Modes run from 1 to 4, so 5 is refused whatever the counter.
    EXPECT_EQ(command(1002, u8(5) + u32(11)), int(VQXS_E_INTERNAL));

    // Mode 1 at 100 Pa: the point with its uncertainty 0.6455 / 10 x (5 + 0.3).
    ASSERT_EQ(command(1001), 0);
    ASSERT_EQ(command(1001), 0);
    ASSERT_EQ(poll_stand(), 0);
    cal_aero_data_t d = record();
    ASSERT_EQ(d.points.count, 2);
    EXPECT_EQ(d.points.items[0].reference, 1291u);
    EXPECT_EQ(d.points.items[0].transmitter, 1300u);
    // Transmitter minus reference, 1300 - 1291, so a transmitter reading high gives a positive
    // difference.
    EXPECT_EQ(d.points.items[0].difference, 9);
    // 0.06455 x 5.3 = 0.342 m/s, kept as 34 hundredths.
    EXPECT_EQ(d.points.items[0].uncertainty, 34);
    const uint32_t counter = d.points.counter;
    // Points are numbered from 0, so with two in the list the last one is 1.
    EXPECT_EQ(command(1004, u8(2)), int(VQXS_E_INTERNAL)); // beyond the list
    ASSERT_EQ(command(1004, u8(1)), 0);
    ASSERT_EQ(poll_stand(), 0);
    d = record();
    EXPECT_EQ(d.points.count, 1);
    // The list's counter moves by one for the removal; the refused removal before it left the
    // counter alone.
    EXPECT_EQ(d.points.counter, counter + 1);

    // Without an air velocity of the transmitter no point is taken.
    g_tx.data.air_flow_valid = 0;
    // The stand uses what the transmitter last polled, so both have to be polled, the transmitter
    // first.
    ASSERT_EQ(vqx_test::device_poll(*tx_, wiring()), 0);
    ASSERT_EQ(poll_stand(), 0);
    EXPECT_EQ(command(1001), 0x20000002);
}

TEST_F(CalAero, PointUncertaintiesByFlowMode) {
    struct uncertainty_case {
        const char *what;
        uint8_t mode;
        int32_t dp; // 0.1 Pa, the orifice's and the nozzle's
        uint32_t reference;
        // In 0.01 m/s, rounded to the nearest. Orifice at 100 Pa: 0.79223 x 0.5 / 10 x 5.3 =
        // 0.2099, plus 0.0018 x 7.92 / 5.5 = 0.0026, gives 0.2125, or 21. Nozzle at 0 Pa, counted
        // as 0.1: 0.6431 / sqrt(0.6667) = 0.788, or 79.
        int32_t uncertainty;
    };
    // Orifice: 0.79223 x 0.5 / sqrt(dp) x (0.05 dp + 0.3) + 0.18 % of the reference / 5.5;
    // nozzle: 2 / 1.2 / 2.59153 / sqrt(8 / 1.2 x dp); a zero difference counts 0.1 Pa.
    const uncertainty_case cases[] = {
        {"orifice at 100 Pa", 2, 1000, 792, 21},
        {"orifice at 0 Pa", 2, 0, 0, 38},
        {"nozzle at 100 Pa", 3, 1000, 502, 2},
        {"nozzle at 0 Pa", 3, 0, 0, 79},
        {"manual", 4, 1000, 0, 0},
    };
    for (const uncertainty_case &c : cases) {
        SCOPED_TRACE(c.what);
        cfg_destroy(&tree_);
        cfg_init(&tree_);
        g_pressures = {{"Tunel/P2", {c.dp, pa_info, true}},
                       {"Tunel/P3", {c.dp, pa_info, true}},
                       {"Tunel/P4", {10000, hpa_info, true}}};
        make();
        // The mode has to be set before the poll, and the poll done before the point is taken, for
        // the point to be one of this mode.
        ASSERT_EQ(command(1002, u8(c.mode) + u32(0)), 0);
        ASSERT_EQ(poll_stand(), 0);
        ASSERT_EQ(command(1001), 0);
        ASSERT_EQ(poll_stand(), 0);
        cal_aero_data_t d = record();
        ASSERT_EQ(d.points.count, 1);
        EXPECT_EQ(d.points.items[0].reference, c.reference);
        EXPECT_EQ(d.points.items[0].uncertainty, c.uncertainty);
        for (auto *dev : {&stand_, &tx_, &fan_}) (*dev)->close_driver();
    }
}

// The fit of the independent computation for the entries (zero entry first).
std::string python_fit(bool scale, const std::vector<cal_aero_entry_t> &entries) {
    const std::string dir = VQX_TEST_DATA_DIR;
    std::string input = std::string("scale ") + (scale ? "1" : "0") + "\n";
    // One line per entry with the raw reading before the reference, the reverse of the field order
    // in cal_aero_entry_t.
    for (const cal_aero_entry_t &e : entries)
        input += std::to_string(e.raw) + " " + std::to_string(e.reference) + " " +
                 std::to_string(e.temperature) + " " + std::to_string(e.pressure) + "\n";
    // The input is made of numbers, spaces, newlines and one fixed word, with no quote among them,
    // so single quotes carry it through the shell unchanged.
    std::string cmd = "printf '%s' '" + input + "' | /usr/bin/python3 " + dir + "/cal_aero_fit.py";
    FILE *f = popen(cmd.c_str(), "r");
    if (f == nullptr) return "";
    char line[256] = {};
    // Only the first output line is read. With no output the result is empty, and the caller's
    // check for five parsed values fails.
    std::string out = std::fgets(line, sizeof line, f) != nullptr ? line : "";
    pclose(f);
    return out;
}

// The written coefficients are those of the independent computation.
void expect_python_fit(const flow_cal_factor_t &w, bool scale,
                       const std::vector<cal_aero_entry_t> &entries) {
    float f1 = 0, f2 = 0, f4 = 0, f3 = 0;
    int value_b = 0;
    const std::string expected = python_fit(scale, entries);
    // The script prints factor4 before factor3, hence the order of the arguments.
    ASSERT_EQ(std::sscanf(expected.c_str(), "%f %f %f %f %d", &f1, &f2, &f4, &f3, &value_b), 5)
        << expected;
    EXPECT_FLOAT_EQ(w.factor1, f1);
    // The two fitted coefficients get a relative tolerance of 1e-5, as the two computations may
    // round differently along the way; the others must agree to float precision.
    EXPECT_NEAR(w.factor2, f2, 1e-5 * std::fabs(f2));
    EXPECT_NEAR(w.factor4, f4, 1e-5 * std::fabs(f4));
    EXPECT_FLOAT_EQ(w.factor3, f3);
    EXPECT_EQ(w.value_b, value_b);
}

TEST_F(CalAero, MultiPointCalibrationMatchesTheIndependentFit) {
    g_pressures = {{"Tunel/P1", {1000, pa_info, true}}};
    make({{"cal_aero_p_default", 100000}});
    ASSERT_EQ(command(1002, u8(4) + u32(0)), 0); // the manual reference
    // Entries: {raw, manual reference, temperature}.
    const struct {
        uint16_t raw;
        uint32_t reference;
        int16_t t;
    } steps[] = {{500, 0, 200}, {1500, 500, 210}, {2500, 1000, 220}, {3600, 2000, 215}};
    std::vector<cal_aero_entry_t> entries;
    for (const auto &s : steps) {
        g_tx.data.voltage = s.raw;
        g_tx.data.temperature1 = s.t;
        // Order matters: the transmitter is polled for the new voltage and temperature, the manual
        // velocity is set, the stand is polled to take up both, and only then is the entry
        // recorded.
        ASSERT_EQ(vqx_test::device_poll(*tx_, wiring()), 0);
        ASSERT_EQ(command(1020, u32(s.reference)), 0);
        ASSERT_EQ(poll_stand(), 0);
        // The argument 0 records the zero entry and 1 a further point.
        ASSERT_EQ(command(1016, u8(s.reference == 0 ? 0 : 1)), 0);
        // Mirrors what the stand should have recorded, with the pressure configured above, so the
        // independent fit gets the same input.
        entries.push_back({s.reference, s.raw, s.t, 100000, 1});
    }
    ASSERT_EQ(poll_stand(), 0);
    EXPECT_EQ(record().entries.count, 4);

    // These go out with the factor the stand reads before writing, and must come back in the
    // written record.
    g_tx.factor.letter = 'K';
    g_tx.factor.probe_number = 77;
    std::vector<uint8_t> out;
    // The argument 1 asks for the scaled fit, matching the true given to the comparison below.
    ASSERT_EQ(command(1019, u8(1), &out), 0);
    EXPECT_EQ(out, (std::vector<uint8_t>{0, 1, 0, 0, 0, 0}));
    ASSERT_EQ(g_tx.written.size(), 1u);
    const flow_cal_factor_t &w = g_tx.written[0];
    ASSERT_NO_FATAL_FAILURE(expect_python_fit(w, true, entries));
    EXPECT_EQ(w.has_factor4, 1);
    EXPECT_EQ(w.extended, 1);
    EXPECT_EQ(w.letter, 'K'); // the rest of the transmitter's record kept
    EXPECT_EQ(w.probe_number, 77);
    EXPECT_EQ(w.cal_year, 23); // the fake clock's 2023-11
    EXPECT_EQ(w.cal_month, 11);
}

// The fit itself against the independent computation: the fewest and the most entries taken,
// scaled and not, temperatures and pressures differing from entry to entry.
TEST(CalAeroFit, AgreesWithTheIndependentFit) {
    auto entries = [](size_t count) {
        std::vector<cal_aero_entry_t> e(count);
        // The zero entry: reference 0 and the lowest raw reading, 800, which all the others
        // exceed.
        e[0] = {0, 800, 195, 99500, 1};
        // The remainder terms keep the points off a smooth curve, so the fit has real residuals.
        // For i = 1 the entry is reference 67, raw 1010, 18.3 °C and 99025 Pa.
        for (size_t i = 1; i < count; ++i)
            e[i] = {uint32_t(60 * i + 7 * (i % 3)), uint32_t(900 + 97 * i + 13 * (i % 5)),
                    int32_t(180 + 3 * i), int32_t(99000 + 25 * i), 1};
        return e;
    };
    // 3 and 50 are the limits of what is accepted; the next test has 2 and 51 refused.
    for (const auto &[count, scale] :
         std::vector<std::pair<size_t, bool>>{{3, false}, {3, true}, {50, false}, {50, true}}) {
        SCOPED_TRACE(testing::Message() << count << " entries, scaled " << scale);
        const std::vector<cal_aero_entry_t> e = entries(count);
        flow_cal_factor_t f{};
        ASSERT_EQ(cal_aero_fit(e.data(), e.size(), scale, &f), 0);
        ASSERT_NO_FATAL_FAILURE(expect_python_fit(f, scale, e));
    }
}

TEST(CalAeroFit, RefusesWhatGivesNoFiniteCoefficients) {
    auto entries = [](size_t count) {
        std::vector<cal_aero_entry_t> e(count);
        e[0] = {0, 500, 200, 100000, 1};
        for (size_t i = 1; i < count; ++i)
            e[i] = {uint32_t(100 * i), uint32_t(600 + 100 * i), 200, 100000, 1};
        return e;
    };
    struct fit_case {
        const char *what;
        std::vector<cal_aero_entry_t> entries;
        int expect;
    };
    std::vector<fit_case> cases = {
        {"zero entry and one point", entries(2), VQXS_E_INTERNAL},
        {"zero entry and two points", entries(3), 0},
        {"50 entries", entries(50), 0},
        {"51 entries", entries(51), VQXS_E_INTERNAL},
    };
    // From here on each case takes four acceptable entries and spoils one thing, so the refusal
    // can have no other cause.
    auto invalid_zero = entries(4);
    invalid_zero[0].valid = 0;
    cases.push_back({"invalid zero entry", invalid_zero, VQXS_E_INTERNAL});
    auto at_zero = entries(4);
    at_zero[2].raw = 500; // not above the zero reading: log10(0)
    cases.push_back({"raw reading at the zero reading", at_zero, VQXS_E_INTERNAL});
    auto below = entries(4);
    below[3].raw = 400;
    cases.push_back({"raw reading below the zero reading", below, VQXS_E_INTERNAL});
    auto no_reference = entries(4);
    no_reference[1].reference = 0;
    cases.push_back({"reference 0", no_reference, VQXS_E_INTERNAL});
    auto same = entries(4);
    // Starts at 1 to leave the zero entry at reference 0. The three points then share 700 and give
    // no spread to fit over.
    for (size_t i = 1; i < 4; ++i) same[i].reference = 700;
    cases.push_back({"all points at one reference", same, VQXS_E_INTERNAL});
    for (const fit_case &c : cases) {
        SCOPED_TRACE(c.what);
        flow_cal_factor_t f{};
        // A nonzero value in the record, so that a refused fit that clears it is noticed as well
        // as one that fills it.
        f.letter = 'Q';
        const flow_cal_factor_t before = f;
        EXPECT_EQ(cal_aero_fit(c.entries.data(), c.entries.size(), false, &f), c.expect);
        if (c.expect != 0) EXPECT_EQ(std::memcmp(&f, &before, sizeof f), 0);
        else {
            // Only finiteness is checked here; the values themselves are compared in the test
            // above.
            EXPECT_TRUE(std::isfinite(f.factor2) && std::isfinite(f.factor4));
        }
    }
}

TEST_F(CalAero, ARefusedCalibrationWritesNothing) {
    make();
    ASSERT_EQ(poll_stand(), 0);
    ASSERT_EQ(command(1002, u8(4) + u32(0)), 0);
    ASSERT_EQ(command(1016, u8(0)), 0); // the zero entry at raw 1500
    // Points whose raw reading is not above the zero reading.
    for (uint32_t reference : {500u, 1000u}) {
        ASSERT_EQ(command(1020, u32(reference)), 0);
        ASSERT_EQ(poll_stand(), 0);
        ASSERT_EQ(command(1016, u8(1)), 0);
    }
    EXPECT_EQ(command(1019, u8(0)), int(VQXS_E_INTERNAL));
    EXPECT_TRUE(g_tx.written.empty());

    // One-point: both references needed, then (0.96 z)^2 and (f^2 - (0.96 z)^2) / sqrt(r).
    EXPECT_EQ(command(1010), 0x20000002);
    ASSERT_EQ(command(1007, u8(1)), 0);
    g_tx.data.voltage = 2500;
    // The zero reference was taken at 1500, and the second must see 2500, so the transmitter is
    // polled before the stand.
    ASSERT_EQ(vqx_test::device_poll(*tx_, wiring()), 0);
    ASSERT_EQ(command(1020, u32(400)), 0);
    ASSERT_EQ(poll_stand(), 0);
    ASSERT_EQ(command(1007, u8(2)), 0);
    ASSERT_EQ(command(1010), 0);
    ASSERT_EQ(g_tx.written.size(), 1u);
    // Voltages enter in volts: 1500 becomes 1.5, and z is 1.5 x 0.96 = 1.44, so factor1 is 2.0736.
    const double z = 1.5 * 0.96;
    EXPECT_FLOAT_EQ(g_tx.written[0].factor1, float(z * z));
    // The velocity 400 is 4.00 m/s, whose root is the 2.0 here: (6.25 - 2.0736) / 2 = 2.0882.
    EXPECT_FLOAT_EQ(g_tx.written[0].factor2, float((2.5 * 2.5 - z * z) / 2.0));
    // The transmitter's temperature of 200 tenths, stored in whole degrees.
    EXPECT_FLOAT_EQ(g_tx.written[0].factor3, 20.0f);
}

} // namespace
