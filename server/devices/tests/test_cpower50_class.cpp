// The road-weather display's class: the display record from the five variables (valid only when
// the variable exists, is valid and holds a valid value), the general alarm once the inputs stay
// unavailable for more than 120 s (fake clock), the settings functions (1002 refuses a short
// request or a name that does not end in its field with 87 before the configuration changes),
// and a poll against the board emulator on loopback TCP.
#include "devices/cpower50.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "../../drivers/cpower/tests/cpower50_board.h"
#include "base/config.h"
#include "base/status.h"
#include "common/byteorder.h"
#include "common/cfg.h"
#include "common/sys/time.h"
#include "config_home.h"
#include "cpower/cpower50.h"
#include "devices/device_services.h"
#include "devices/registry.h"
#include "records/cpower50_record.h"
#include "records/device_records.h"
#include "support_device_wiring.h"
#include "support_line_device.h"

namespace cpower50_class_test {

// Temperatures in tenths (32767 marks an invalid reading); flags as bytes (255 invalid).
constexpr const char *k_temp_info = "x3.1|°C|888.8|6|4|f830|157c|7fff|7fff|7";
constexpr const char *k_flag_info = "b1||8|0|4|00|fe|ff|ff|7";

// One entry of the variable table. Validity and raw value are separate, so a valid variable can
// still hold the invalid marker, such as 0x7FFF. An entry kept in g_vars needs a non-null info,
// because read_var formats it with %s.
struct var_state {
    bool valid;
    uint32_t raw;
    const char *info;
};
// A name absent from this map is a variable that does not exist, which is how the tests make one
// go missing. The map outlives each test, so it is cleared before it is filled.
std::map<std::string, var_state> g_vars;

// Answers the device services from g_vars. An unknown name returns before the output is touched; a
// known one returns 0 even when the variable is invalid, and the valid flag carries that.
int read_var(void *, const char *name, bool, vqxs_device_var_reading_t *out) {
    auto it = g_vars.find(name);
    if (it == g_vars.end()) return VQXS_E_UNKNOWN;
    *out = vqxs_device_var_reading_t{};
    out->valid = it->second.valid ? 1 : 0;
    // The raw value goes out as four little-endian bytes: 215 (0xD7) becomes D7 00 00 00, which
    // the class scales to 21.5.
    vqx::put_le32(out->value, it->second.raw);
    std::snprintf(out->info, sizeof out->info, "%s", it->second.info);
    return 0;
}

// What the scripted driver saw and what it should answer. The tests set rc to make the next show
// fail and read shown to see which record reached the driver.
struct board_script {
    cpower50_display_t shown{};
    int shows = 0, resets = 0;
    int rc = 0;
} g_board;

int board_open(void *, const dev_driver_open_t *) { return 0; }
int board_close(void *) { return 0; }
// Takes the two request codes the script knows and answers 87 to any other, so an unexpected
// request shows up as a failed call.
int board_call(void *, dev_driver_request_t *r) {
    if (r->code == CPOWER50_SHOW) {
        // The record is copied, so it can be compared after the request is over. It is stored
        // before rc is returned, so a show scripted to fail still updates it.
        g_board.shown = *static_cast<const cpower50_display_t *>(r->param1);
        ++g_board.shows;
        return g_board.rc;
    }
    if (r->code == CPOWER50_RESET) {
        ++g_board.resets;
        return 0;
    }
    return 87;
}
// This has to be a named object at namespace scope, because its address is a template argument of
// the query below.
const dev_driver_t board_driver = vqx_test::stand_in_driver(board_open, board_close, board_call);
// The class under test with the scripted driver underneath. The last test of this file uses
// cpower50_device_query directly and so goes through to the emulated board.
const vqxs_device_query_t query = vqx_test::class_on_driver<cpower50_device_query, &board_driver>;

class Cpower50Class : public vqx_test::line_device_test {
  protected:
    void SetUp() override {
        line_device_test::SetUp();
        // A fatal assertion in the base SetUp ends just that function, so the failure has to be
        // checked here before going on.
        if (HasFatalFailure()) return;
        g_vars.clear();
        g_board = {};
        vqxs_device_set_var_reader(read_var, nullptr);
        // The order must follow vqxc_cpower50_keys, since name i is stored under key i.
        const char *names[] = {"Stacja/TP", "Stacja/TD", "Stacja/W", "Stacja/S", "Stacja/G"};
        for (int i = 0; i < VQXC_CPOWER50_NAMES; ++i)
            cfg_set_string_at(&tree_, "device/1", vqxc_cpower50_keys[i], names[i]);
        all_valid();
    }
    void TearDown() override {
        line_device_test::TearDown();
        vqxs_device_set_var_reader(nullptr, nullptr);
    }
    // Writes all five entries again, which also brings back one that a case erased or replaced.
    // The values read as air 21.5, road 3.0, snow on, wind and slipperiness off.
    void all_valid() {
        g_vars["Stacja/TP"] = {true, 215, k_temp_info};
        g_vars["Stacja/TD"] = {true, 30, k_temp_info};
        g_vars["Stacja/W"] = {true, 0, k_flag_info};
        g_vars["Stacja/S"] = {true, 1, k_flag_info};
        g_vars["Stacja/G"] = {true, 0, k_flag_info};
    }
    // Opens the line, creates the device and wires it with the names in tree_. The first failing
    // step's code is returned, so callers assert on 0. Variables a test wants missing from the
    // start must be erased before this call.
    int make() {
        if (int rc = open_line("fake:board"); rc != 0) return rc;
        device_ = std::make_unique<vqxs::device>(query, 4, nullptr, nullptr, nullptr, "Tablica",
                                                 "CPOWER50");
        return vqx_test::device_wire(*device_, wiring(), "CPOWER50", &tree_, "fake:board");
    }
    // Looks for the alarm with event 1 and param 0 while holding the list's mutex. An entry may be
    // listed without being active, so its flag decides, and a list without the entry counts as no
    // alarm.
    bool alarm_active() {
        bool active = false;
        sys_mutex_lock(&device_->general_alarm_mutex);
        for (list_node_t *n = list_first(&device_->general_alarms); n != nullptr;
             n = list_node_next(&device_->general_alarms, n)) {
            auto *e = static_cast<vqxs_device_general_alarm_t *>(n->data);
            if (e->event == 1 && e->param == 0) active = e->active != 0;
        }
        sys_mutex_unlock(&device_->general_alarm_mutex);
        return active;
    }
    // Decodes the device's current snapshot and checks its length: a 4-byte prefix and 32 bytes of
    // record. EXPECT is used because a fatal assertion cannot stand in a function that returns a
    // value.
    vqxc_cpower50_data_t published() {
        vqxc_cpower50_data_t r{};
        uint32_t total = 0;
        EXPECT_EQ(vqx_test::device_snapshot_decode(*device_, vqxc_cpower50_data_serialize, 1, &r,
                                                   &total),
                  0);
        EXPECT_EQ(total, 4u + 32u);
        return r;
    }
};

TEST_F(Cpower50Class, DisplayRecordFromTheVariables) {
    ASSERT_EQ(make(), 0);
    struct input_case {
        const char *name;
        const char *var; // the variable changed from the all-valid state
        var_state state; // .info NULL: the variable is missing
        vqxc_cpower50_data_t expected;
    };
    // The expected values come in pairs of value and validity: air, road, wind, snow,
    // slipperiness. An invalid input gives 0 in both, and a wind reading of 2 becomes the flag 1.
    const input_case cases[] = {
        {"all valid", nullptr, {}, {21.5, 1, 3.0, 1, 0, 1, 1, 1, 0, 1}},
        {"wind above 0", "Stacja/W", {true, 2, k_flag_info}, {21.5, 1, 3.0, 1, 1, 1, 1, 1, 0, 1}},
        {"air temperature invalid", "Stacja/TP", {false, 215, k_temp_info},
         {0, 0, 3.0, 1, 0, 1, 1, 1, 0, 1}},
        {"road temperature holds the invalid marker", "Stacja/TD", {true, 0x7FFF, k_temp_info},
         {21.5, 1, 0, 0, 0, 1, 1, 1, 0, 1}},
        {"slipperiness missing", "Stacja/G", {false, 0, nullptr},
         {21.5, 1, 3.0, 1, 0, 1, 1, 1, 0, 0}},
        {"snow holds the invalid marker", "Stacja/S", {true, 0xFF, k_flag_info},
         {21.5, 1, 3.0, 1, 0, 1, 0, 0, 0, 1}},
    };
    for (const input_case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from the full set, so a variable erased or changed by the case before
        // does not carry over.
        all_valid();
        if (c.var != nullptr) {
            if (c.state.info == nullptr)
                g_vars.erase(c.var);
            else
                g_vars[c.var] = c.state;
        }
        ASSERT_EQ(poll(), 0);
        const vqxc_cpower50_data_t r = published();
        const vqxc_cpower50_data_t &e = c.expected;
        EXPECT_DOUBLE_EQ(r.air, e.air);
        EXPECT_EQ(r.air_valid, e.air_valid);
        EXPECT_DOUBLE_EQ(r.road, e.road);
        EXPECT_EQ(r.road_valid, e.road_valid);
        EXPECT_EQ(r.wind, e.wind);
        EXPECT_EQ(r.wind_valid, e.wind_valid);
        EXPECT_EQ(r.snow, e.snow);
        EXPECT_EQ(r.snow_valid, e.snow_valid);
        EXPECT_EQ(r.slippery, e.slippery);
        EXPECT_EQ(r.slippery_valid, e.slippery_valid);
        // The driver is given the same record.
        EXPECT_DOUBLE_EQ(g_board.shown.air, e.air);
        EXPECT_EQ(g_board.shown.slippery_valid, e.slippery_valid);
    }
    // A board that does not answer is a communication error and publishes nothing new.
    g_board.rc = 1460;
    // The driver's 1460 has to come out as the device timeout code, with the device status and the
    // poll interval checked to match.
    EXPECT_EQ(poll(), VQXS_E_DEVICE_TIMEOUT);
    EXPECT_EQ(device_->status, uint32_t(VQXS_DEVICE_STATUS_TIMEOUT));
    EXPECT_EQ(interval_ms_, 1000u);
}

TEST_F(Cpower50Class, AlarmAfter120SecondsWithoutAllInputs) {
    // The input is missing before the device is wired, so the unavailable time runs from the very
    // start.
    g_vars.erase("Stacja/W");
    ASSERT_EQ(make(), 0);
    struct step {
        uint32_t advance_s;
        bool inputs; // all five valid
        bool alarm;
    };
    // Polls fall at 0, 120, 121, 131, 251 and 252 s. The good poll at 131 s restarts the count, so
    // 251 s is exactly 120 s later and still quiet, while 252 s raises the alarm again.
    const step steps[] = {
        {0, false, false},   {120, false, false}, // 120 s after the start: not yet
        {1, false, true},                         // 121 s
        {10, true, false},                        // all valid clears it at once
        {120, false, false}, {1, false, true},
    };
    for (size_t i = 0; i < std::size(steps); ++i) {
        SCOPED_TRACE(testing::Message() << "step " << i);
        // The clock moves before the poll, so the poll sees the new time. The fake clock takes
        // milliseconds.
        sys_fake_clock_advance(uint64_t(steps[i].advance_s) * 1000);
        all_valid();
        // One missing input out of five is enough to count as unavailable.
        if (!steps[i].inputs) g_vars.erase("Stacja/W");
        ASSERT_EQ(poll(), 0);
        EXPECT_EQ(alarm_active(), steps[i].alarm);
    }
}

TEST_F(Cpower50Class, SettingsAreReadAndWrittenWhole) {
    vqx_test::config_home home;
    {
        // The hold lasts for this block only; the commands run after it has ended, and configured
        // takes a hold of its own each time.
        vqxs::config_hold hold(home.cfg());
        cfg_node_t *node = cfg_add_node(hold.tree(), nullptr, "device/1");
        ASSERT_NE(node, nullptr);
        // The stored configuration gets names that differ from those in tree_, so the checks can
        // tell the names the device was wired with from the names in the configuration.
        for (int i = 0; i < VQXC_CPOWER50_NAMES; ++i)
            cfg_set_string_at(hold.tree(), "device/1", vqxc_cpower50_keys[i], "Stary/V");
        ASSERT_EQ(open_line("fake:board"), 0);
        device_ = std::make_unique<vqxs::device>(query, 4, home.cfg(), hold.tree(), node,
                                                 "Tablica", "CPOWER50");
    }
    vqx_test::device_wiring wired = wiring();
    // The write function needs the configuration to store into, so it is added to the fixture's
    // wiring. The names the class starts with still come from tree_.
    wired.config = home.cfg();
    ASSERT_EQ(vqx_test::device_wire(*device_, wired, "CPOWER50", &tree_, "fake:board"), 0);

    // Sends one settings command as a client would: a 4-byte total that counts itself, then the
    // raw bytes, so an empty input has a total of 4. The reply's own 4-byte prefix is cut off, and
    // output stays untouched when the command fails.
    auto run = [&](int32_t code, const std::string &input, std::string *output) {
        pbuf_t in, out;
        pbuf_init(&in);
        pbuf_init(&out);
        uint32_t total = uint32_t(4 + input.size());
        pbuf_field_u32(&in, PBUF_MODE_ENCODE, &total, nullptr);
        pbuf_field_bytes(&in, PBUF_MODE_ENCODE, const_cast<char *>(input.data()),
                         uint32_t(input.size()), nullptr);
        // Encoding left the cursor at the end; the command has to read from the total at the
        // start.
        in.cursor = 0;
        vqxs_device_command_t command{};
        command.code = code;
        command.input = &in;
        command.output = &out;
        // Both rights are granted, so a refusal below comes from the input and not from a missing
        // right.
        command.rights = VQXS_RIGHT_READ | VQXS_RIGHT_CONFIGURE;
        command.user_name = "anna";
        int rc = device_->query(VQXS_QUERY_COMMAND, &command);
        if (output != nullptr && rc == 0 && out.length >= 4)
            *output = std::string(reinterpret_cast<const char *>(out.data) + 4, out.length - 4);
        pbuf_free(&in);
        pbuf_free(&out);
        return rc;
    };
    // Builds the settings block: each name at its index times VQXC_CPOWER50_NAME in a zero-filled
    // buffer. The zeros after a name are its terminator and padding.
    auto names = [](const char *const (&n)[5]) {
        std::string raw(VQXC_CPOWER50_SETTINGS_SIZE, '\0');
        for (int i = 0; i < VQXC_CPOWER50_NAMES; ++i)
            std::memcpy(&raw[size_t(i) * VQXC_CPOWER50_NAME], n[i], std::strlen(n[i]));
        return raw;
    };
    // Reads the stored name back and copies it while the hold lasts. A missing key gives "(none)",
    // so a deleted name cannot pass for an unchanged one.
    auto configured = [&](int i) {
        vqxs::config_hold hold(home.cfg());
        const char *v = cfg_get_value_at(hold.tree(), "device/1", vqxc_cpower50_keys[i]);
        return std::string(v != nullptr ? v : "(none)");
    };

    std::string read;
    ASSERT_EQ(run(VQXC_CPOWER50_FUNC_READ, "", &read), 0);
    EXPECT_EQ(read.size(), size_t(VQXC_CPOWER50_SETTINGS_SIZE));
    EXPECT_STREQ(read.c_str() + 2 * VQXC_CPOWER50_NAME, "Stacja/W"); // as configured

    const char *const fresh[5] = {"A/TP", "A/TD", "A/W", "A/S", "A/G"};
    std::string unterminated = names(fresh);
    // The fourth field is filled to its last byte, leaving no room for a terminator. The block
    // keeps its full size, so the length check cannot be what refuses it.
    std::memset(&unterminated[3 * VQXC_CPOWER50_NAME], 'x', VQXC_CPOWER50_NAME);
    struct refusal_case {
        const char *name;
        std::string input;
    };
    const refusal_case refusals[] = {
        {"short by one byte", names(fresh).substr(0, VQXC_CPOWER50_SETTINGS_SIZE - 1)},
        {"the fourth name fills its field", unterminated},
        {"empty", ""},
    };
    for (const refusal_case &c : refusals) {
        SCOPED_TRACE(c.name);
        EXPECT_NE(run(VQXC_CPOWER50_FUNC_WRITE, c.input, nullptr), 0);
        int code = 0, kind = 0, sys = 0;
        const char *text = nullptr;
        sys_error_get(&code, &kind, &sys, &text);
        EXPECT_EQ(sys, 87);
        // All five names are compared, because a refused write must not store even the names that
        // precede the bad one.
        for (int i = 0; i < VQXC_CPOWER50_NAMES; ++i) EXPECT_EQ(configured(i), "Stary/V");
    }
    ASSERT_EQ(run(VQXC_CPOWER50_FUNC_WRITE, names(fresh), nullptr), 0);
    for (int i = 0; i < VQXC_CPOWER50_NAMES; ++i) EXPECT_EQ(configured(i), fresh[i]);
    // Reading again shows that the write also replaced the names the running device reports, not
    // just the stored ones.
    ASSERT_EQ(run(VQXC_CPOWER50_FUNC_READ, "", &read), 0);
    EXPECT_EQ(read, names(fresh));
}

// A plain test without the fixture, so it sets up the transports, the clock and the variable
// reader itself and undoes them at the end.
TEST(Cpower50ClassOnBoard, PollShowsTheTemperaturesAndStopResetsTheBoard) {
    comm_device_library_init();
    comm_register_standard_transports();
    sys_fake_clock_install(100000, 1797577689, 0);
    g_vars.clear();
    g_vars["Stacja/TP"] = {true, 215, k_temp_info};
    g_vars["Stacja/TD"] = {true, 30, k_temp_info};
    vqxs_device_set_var_reader(read_var, nullptr);
    {
        cpower50_test::cpower50_board board;
        ASSERT_NE(board.port(), 0);
        const std::string path = "inet:127.0.0.1:" + std::to_string(board.port());
        access_queue_t queue{};
        access_request_t node{};
        ASSERT_EQ(access_queue_init(&queue), 0);
        ASSERT_EQ(access_request_init(&node), 0);
        cfg_node_t tree;
        cfg_init(&tree);
        // Just the two temperatures are configured; the other three names stay unset, and the poll
        // must still succeed.
        cfg_set_string_at(&tree, "device/1", "t_air", "Stacja/TP");
        cfg_set_string_at(&tree, "device/1", "t_road", "Stacja/TD");
        comm_device_t dev;
        comm_device_init(&dev);
        ASSERT_EQ(comm_device_create(&dev, path.c_str()), 0);
        {
            // The device lives in an inner block so that it is gone before the line, queue,
            // request and tree it was wired to are destroyed.
            vqxs::device device(cpower50_device_query, 4, nullptr, nullptr, nullptr, "Tablica",
                                "CPOWER50");
            vqx_test::device_wiring w{&dev, &queue, &node};
            ASSERT_EQ(vqx_test::device_wire(device, w, "CPOWER50", &tree, path.c_str()), 0);
            ASSERT_EQ(comm_device_open(&dev, path.c_str(), 0), 0);
            ASSERT_EQ(vqx_test::device_poll(device, w), 0);
            EXPECT_EQ(device.status, 0u);
            // The stop goes out while the line is still open; closing the driver first would leave
            // no way to send the reset.
            EXPECT_EQ(device.query(VQXS_QUERY_COMM_STOP, nullptr), 0);
            device.close_driver();
        }
        const std::vector<cpower50_test::bytes> got = board.payloads();
        // The temperatures program and the two temperatures in their windows, then the reset.
        ASSERT_GE(got.size(), 5u);
        // Each temperature is split over two windows: 215 tenths shows as "21," and "5", and 30
        // tenths as "3," and "0".
        EXPECT_EQ(got[1], cpower50_window_payload(1, "21,"));
        EXPECT_EQ(got[2], cpower50_window_payload(2, "5"));
        EXPECT_EQ(got[3], cpower50_window_payload(5, "3,"));
        EXPECT_EQ(got[4], cpower50_window_payload(6, "0"));
        EXPECT_GT(got.size(), 5u) << "the stop resets the board";
        comm_device_destroy(&dev);
        cfg_destroy(&tree);
        access_request_destroy(&node);
        access_queue_destroy(&queue);
    }
    vqxs_device_set_var_reader(nullptr, nullptr);
    sys_fake_clock_remove();
    comm_device_library_cleanup();
}

} // namespace cpower50_class_test
