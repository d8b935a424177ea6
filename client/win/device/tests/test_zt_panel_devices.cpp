// The panel controllers ZT416 and ZT418, the ZT420 logger and the ZT428 converter over a
// scripted device port: a site that is not connected, library devices whose current-data
// records the test codes with the models' own codecs, and device objects whose calls answer
// from a script (the replies coded and decoded by the functions' codecs). The enabling by state
// and record fields, each settings routine's read, dialog and write (nothing written on
// Cancel), the identity texts and the ZT420 state file (compared byte for byte with the file an
// independent script writes from the same image and words).
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "client/site_exchange.h"
#include "common/pbuf.h"
#include "device/device_factory.h"
#include "device/device_generic.h"
#include "device/device_string_ids.h"
#include "device/zt416_device.h"
#include "device/zt420_device.h"
#include "device/zt428_device.h"
#include "records/device_records.h"
#include "site/site.h"
#include "site/site_config.h"
#include "site/site_menu.h"
#include "ui/app_version.h"
#include "ui/message_box.h"
#include "ui/strings.h"
#include "site_engine_fixture.h"
#include "device_test_support.h"
#include "vqx_test.h"

namespace {

// The dialogs of the families, each answering OK (after its edit) or Cancel as told; taken
// back at the end.
struct panel_dialogs {
    // Each handler holds the address of this object, so it must stay in place and alive while the
    // hooks are set. The editing handlers change the form before they return ok, so on Cancel the
    // routine still gets an edited form back. A routine that wrote it anyway would show up as an
    // extra call.
    panel_dialogs()
    {
        zt416_info_dialog.set([this](QWidget *, const zt_panel_info_form_t &f) {
            info = f;
            return true;
        });
        zt420_info_dialog.set([this](QWidget *, const zt_panel_info_form_t &f) {
            info = f;
            return true;
        });
        zt428_info_dialog.set([this](QWidget *, const zt_panel_info_form_t &f) {
            info = f;
            return true;
        });
        zt418_info_dialog.set([](QWidget *, const zt418_info_form_t &) { return true; });
        zt416_alarm_mode_dialog.set([this](QWidget *, zt416_alarm_mode_form_t &f) {
            ++runs;
            f.buzzer_mode = 2;
            f.relay_mode = 1;
            return ok;
        });
        // The track choice does not add to runs. A count of 1 therefore means exactly one editing
        // dialog, whether or not a track was asked for first.
        zt418_track_dialog.set([this](QWidget *, int &t) {
            t = track;
            return track_ok;
        });
        // The edit goes to the row of the track that the routine passed in the form, and
        // seen_track keeps that number. A test can so tell that the choice made in the track
        // dialog reached the editing dialog.
        zt418_pid_dialog.set([this](QWidget *, zt418_control_form_t &f) {
            ++runs;
            seen_track = f.track;
            f.control.value[f.track][1] = 4242;
            return ok;
        });
        zt418_cv_dialog.set([this](QWidget *, zt418_cv_form_t &f) {
            ++runs;
            seen_track = f.track;
            f.enable[1] = 1;
            f.cv[1] = 37.5;
            return ok;
        });
        zt418_sp_dialog.set([this](QWidget *, zt418_sp_form_t &f) {
            ++runs;
            f.sp.set_point[0] = 2150;
            return ok;
        });
        zt418_param_b_dialog.set([this](QWidget *, zt418_param_b_form_t &f) {
            ++runs;
            seen_track = f.track;
            extended = f.extended;
            f.params.value[f.track][4] = 77;
            return ok;
        });
        zt418_param_t_dialog.set([this](QWidget *, zt418_control_form_t &f) {
            ++runs;
            seen_track = f.track;
            f.control.value[f.track][2] = 88;
            return ok;
        });
        // The new value is built from the one received, so the written word proves the read as
        // well: a reply of 1013 must go out as 1014. The display handler below adds 2 in the same
        // way, turning 2 into 4.
        zt418_pressure_dialog.set([this](QWidget *, zt418_word_form_t &f) {
            ++runs;
            f.value = static_cast<uint16_t>(f.value + 1);
            return ok;
        });
        zt418_display_dialog.set([this](QWidget *, zt418_word_form_t &f) {
            ++runs;
            f.value = static_cast<uint16_t>(f.value + 2);
            return ok;
        });
        zt420_alarms_dialog.set([this](QWidget *, zt420_alarms_form_t &f) {
            ++runs;
            special3 = f.special[3];
            f.alarms.input[2].high_threshold[1] = 12.5f;
            return ok;
        });
        zt420_input_types_dialog.set([this](QWidget *, zt420_input_types_form_t &f) {
            ++runs;
            f.types.kind[5] = 9;
            return ok;
        });
        zt420_log_settings_dialog.set([this](QWidget *, zt420_log_settings_form_t &f) {
            ++runs;
            f.settings.interval = 15;
            return ok;
        });
        // A negative new_period or new_coefficient means the user left that field alone, so the
        // form keeps the value read from the device. Otherwise the number replaces it.
        zt428_settings_dialog.set([this](QWidget *, zt428_settings_form_t &f) {
            ++runs;
            old_firmware = f.old_firmware;
            f.period = new_period < 0 ? f.period : uint32_t(new_period);
            f.coefficient = new_coefficient < 0 ? f.coefficient : uint32_t(new_coefficient);
            return ok;
        });
        zt428_serial_dialog.set([this](QWidget *, zt428_serial_form_t &f) {
            ++runs;
            f.serial = 4321;
            return ok;
        });
        zt428_address_dialog.set([this](QWidget *, zt428_address_form_t &f) {
            ++runs;
            old_address = f.old_address;
            f.new_address = 17;
            f.update_config = true;
            return ok;
        });
        device_log_settings_dialog.set([](QWidget *, device_log_settings_form_t &) { return true; });
        device_comm_settings_dialog.set([](QWidget *, device_comm_settings_form_t &) { return true; });
    }
    // The hooks outlive a single test while the lambdas point into this object. A hook left set
    // would be called through a dangling pointer by the next test that opens that dialog.
    ~panel_dialogs()
    {
        zt416_info_dialog.clear();
        zt420_info_dialog.clear();
        zt428_info_dialog.clear();
        zt418_info_dialog.clear();
        zt416_alarm_mode_dialog.clear();
        zt418_track_dialog.clear();
        zt418_pid_dialog.clear();
        zt418_cv_dialog.clear();
        zt418_sp_dialog.clear();
        zt418_param_b_dialog.clear();
        zt418_param_t_dialog.clear();
        zt418_pressure_dialog.clear();
        zt418_display_dialog.clear();
        zt420_alarms_dialog.clear();
        zt420_input_types_dialog.clear();
        zt420_log_settings_dialog.clear();
        zt428_settings_dialog.clear();
        zt428_serial_dialog.clear();
        zt428_address_dialog.clear();
        device_log_settings_dialog.clear();
        device_comm_settings_dialog.clear();
    }
    // The answer of the editing dialogs and that of the track choice are separate, so a test can
    // accept the track and cancel the edit, or end the routine at the track already.
    bool ok = true;
    bool track_ok = true;
    int track = 1;
    int runs = 0;
    // -1 stands for no dialog having reported a track yet; valid tracks count from 0.
    int seen_track = -1;
    bool extended = false;
    bool special3 = false;
    bool old_firmware = false;
    int old_address = -1;
    // Signed 64-bit fields hold the whole uint32_t range of the form and still leave -1 free as
    // the mark for no change.
    int64_t new_period = -1, new_coefficient = -1;
    zt_panel_info_form_t info;
};

// Makes an otherwise zeroed record with the two values that the enabling rules look at: the mode
// in byte 12 of the identity block and the firmware value in bytes 16 to 19.
zt418_data_t zt418_record(int mode, int32_t firmware)
{
    zt418_data_t r{};
    r.ident[12] = static_cast<uint8_t>(mode);
    // The bytes are copied in the machine's own order. The copy also avoids writing an int32_t
    // through a pointer into a byte array.
    std::memcpy(r.ident + 16, &firmware, sizeof firmware);
    return r;
}

// Makes a zeroed record with a version and a nonzero address. Address 0 has a text of its own in
// the information dialog, so the test of that text sets it explicitly.
zt428_data_t zt428_record(int major, int minor)
{
    zt428_data_t r{};
    r.address = 5;
    r.version_major = static_cast<uint8_t>(major);
    r.version_minor = static_cast<uint8_t>(minor);
    return r;
}

} // namespace

// The ZT418's commands by state, mode and firmware value: the regulator's PID, CV and SP only
// in mode 2; the parameters and service view in modes 1-3; the display from 101 on in mode 1,
// always in mode 3; everything that talks to the device greyed without communication.
TEST(ZtPanelDevices, ZT418EnablingByModeAndFirmware)
{
    panel_dialogs dialogs;
    device_test::offline_site<> s({{1, "ZT418"}});
    CDeviceZT418 device(s.library[1], &s.site);
    // The order here fixes the meaning of each character in the table below: position 0 is the
    // information command and position 7 the logging command. A command added here needs a
    // character in every row.
    const int commands[] = {ZT418_CMD_INFO, ZT418_CMD_PRESSURE, ZT418_CMD_PID, ZT418_CMD_CV,
                            ZT418_CMD_SP,   ZT418_CMD_PARAMS,   ZT418_CMD_DISPLAY,
                            ZT418_CMD_LOGGING};
    // Example: mode 1 with firmware 100 gives "11000101", that is information, pressure,
    // parameters and logging. Firmware 101 adds only position 6, the display. In state 3 just
    // position 7 stays, whatever the mode.
    const struct {
        int mode;
        int32_t firmware;
        int32_t state;
        const char *enabled; // per command above: 1 enabled
    } cases[] = {
        {2, 100, 0, "11111101"}, {1, 100, 0, "11000101"}, {1, 101, 0, "11000111"},
        {3, 0, 0, "11000111"},   {3, 500, 0, "11000111"}, {0, 200, 0, "11000001"},
        {2, 200, 3, "00000001"}, {3, 200, 3, "00000001"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE("mode " + std::to_string(c.mode) + " firmware " + std::to_string(c.firmware) +
                     " state " + std::to_string(c.state));
        // The device object was made once, before any record. Putting a new record for each row
        // also checks that the enabling follows the current record and not one seen at
        // construction.
        device_test::record(s.library[1], zt418_record(c.mode, c.firmware), c.state);
        // The answers are gathered into one string so that a failure shows the whole pattern of
        // the row and not a single command.
        std::string got;
        for (int command : commands)
            got += device.IsCommandEnabled(command, 0) ? '1' : '0';
        EXPECT_EQ(got, c.enabled);
    }
    // No template with factories in this program: the views stay greyed.
    device_test::record(s.library[1], zt418_record(2, 0));
    EXPECT_FALSE(device.IsCommandEnabled(ZT418_CMD_DATA, 0));
    EXPECT_FALSE(device.IsCommandEnabled(ZT418_CMD_SERVICE, 0));
    EXPECT_EQ(device.ExecuteCommand(ZT418_CMD_DATA, 0, 0), 0);
    // A dialog missing greys its command.
    zt418_sp_dialog.clear();
    // The record is still one of mode 2, in which the set value command belongs to the enabled
    // ones, so only the missing dialog can grey it here. ExecuteCommand must refuse it too, with
    // 0, and not rely on the menu alone.
    EXPECT_FALSE(device.IsCommandEnabled(ZT418_CMD_SP, 0));
    EXPECT_EQ(device.ExecuteCommand(ZT418_CMD_SP, 0, 0), 0);
}

// The ZT428's firmware-bound commands: 1.04 greys all three, 1.05 enables the rain reset, 1.09
// the address too, 1.13 the erase too; the refusals below the versions come before any call.
TEST(ZtPanelDevices, ZT428EnablingByFirmware)
{
    panel_dialogs dialogs;
    device_test::offline_site<> s({{1, "ZT428"}});
    device_test::scripted<CDeviceZT428> device(s.library[1], &s.site);
    // The rows lie on the version limits themselves, and 2.0 checks that a higher major version
    // wins although its minor number is below 5, 9 and 13.
    const struct {
        int major, minor;
        const char *enabled; // reset rain, address, erase
    } cases[] = {{1, 4, "000"}, {1, 5, "100"}, {1, 9, "110"}, {1, 13, "111"}, {2, 0, "111"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.major) + "." + std::to_string(c.minor));
        device_test::record(s.library[1], zt428_record(c.major, c.minor));
        // The version is one number with the major part in the upper byte: 1.13 gives 269 and 2.0
        // gives 512. Comparing these numbers orders the versions correctly as long as the minor
        // part stays below 256.
        EXPECT_EQ(device.GetFirmwareVersion(), c.major * 256 + c.minor);
        std::string got;
        for (int command : {ZT428_CMD_RESET_RAIN, ZT428_CMD_ADDRESS, ZT428_CMD_ERASE})
            got += device.IsCommandEnabled(command, 0) ? '1' : '0';
        EXPECT_EQ(got, c.enabled);
    }
    device_test::record(s.library[1], zt428_record(1, 4));
    {
        // Two answers are scripted, one for each refused routine. The record is version 1.04 here,
        // below the limits of both the rain reset and the address change.
        vqxw::message_box_script boxes({vqxw::IDOK, vqxw::IDOK});
        EXPECT_FALSE(device.ResetRainCounter());
        EXPECT_FALSE(device.ChangeAddress());
        // The count is asserted and not just expected, because the next check takes the first box
        // by index.
        ASSERT_EQ(boxes.boxes().size(), 2u) << device_test::boxes(boxes);
        EXPECT_EQ(boxes.boxes()[0].text.toStdString(),
                  "W tej wersji urządzenia zadana funkcja nie jest obsługiwana");
        // The refusal must come from the version in the record alone, so nothing may have been
        // sent to the device.
        EXPECT_TRUE(device.sent.empty());
    }
    // Without communication every device command is greyed; the views' command stays as its
    // template says.
    device_test::record(s.library[1], zt428_record(1, 13), 3);
    // Version 1.13 would enable all the firmware-bound commands, so state 3 is the only reason
    // left for them to be greyed.
    for (int command : {ZT428_CMD_INFO, ZT428_CMD_SETTINGS, ZT428_CMD_CLOCK, ZT428_CMD_SERIAL,
                        ZT428_CMD_RESET_RAIN, ZT428_CMD_ADDRESS, ZT428_CMD_ERASE})
        EXPECT_FALSE(device.IsCommandEnabled(command, 0)) << command;
    EXPECT_TRUE(device.IsCommandEnabled(ZT428_CMD_COMM, 0));
}

// The information dialogs' texts: the ZT416's version letter, the ZT420's type, the ZT428's
// version with its date and "< bez adresu >" for address 0.
TEST(ZtPanelDevices, InformationTexts)
{
    panel_dialogs dialogs;
    device_test::offline_site<> s({{1, "ZT416"}, {2, "ZT420"}, {3, "ZT428"}});
    // Each row puts its record only when its turn comes and then shows the dialog. The lambdas
    // capture the records and devices by reference, so these must be declared before the table and
    // live until the loop ends.
    struct info_case {
        const char *what;
        std::function<void()> put;
        std::function<int()> show;
        const char *type, *version, *serial, *address, *compat;
    };
    CDeviceZT416 zt416(s.library[1], &s.site);
    CDeviceZT420 zt420(s.library[2], &s.site);
    CDeviceZT428 zt428(s.library[3], &s.site);
    zt416_data_t d416{};
    d416.address = 12;
    // Letter 3 is shown as C in front of the version numbers, so 3, 2 and 7 together give "C.2.7".
    d416.version_letter = 3;
    d416.major = 2;
    d416.minor = 7;
    d416.compat_major = 1;
    d416.compat_minor = 4;
    d416.serial = 40016;
    zt420_data_t d420{};
    d420.address = 9;
    d420.major = 3;
    d420.minor = 1;
    d420.compat_major = 2;
    d420.compat_minor = 0;
    d420.serial = 420;
    zt428_data_t d428 = zt428_record(1, 13);
    // Replaces the address 5 that zt428_record sets, to reach the text for a device without an
    // address.
    d428.address = 0;
    // The date is shown with two digits for month and day: 2019, 3 and 7 become "2019.03.07" after
    // the version 1.13.
    d428.fw_year = 2019;
    d428.fw_month = 3;
    d428.fw_day = 7;
    d428.serial = 2801;
    const info_case cases[] = {
        {"ZT416 letter 3", [&] { device_test::record(s.library[1], d416); },
         [&] { return zt416.ShowInfo(); }, "ZT-416", "C.2.7", "40016", "12", "1.4"},
        {"ZT420 without a letter", [&] { device_test::record(s.library[2], d420); },
         [&] { return zt420.ShowInfo(); }, "ZT-420", "3.1", "420", "9", "2.0"},
        {"ZT428 address 0", [&] { device_test::record(s.library[3], d428); },
         [&] { return zt428.ShowInfo(); }, "ZT-428", "1.13 / 2019.03.07", "2801",
         "< bez adresu >", ""},
    };
    for (const info_case &c : cases) {
        SCOPED_TRACE(c.what);
        c.put();
        // The texts of the row before are dropped first. Otherwise a dialog that was never shown
        // could pass on old values, and the empty compatibility text expected of the ZT428 could
        // be hidden by the ZT420's "2.0".
        dialogs.info = {};
        EXPECT_EQ(c.show(), 1);
        EXPECT_EQ(dialogs.info.type.toStdString(), c.type);
        EXPECT_EQ(dialogs.info.version.toStdString(), c.version);
        EXPECT_EQ(dialogs.info.serial.toStdString(), c.serial);
        EXPECT_EQ(dialogs.info.address.toStdString(), c.address);
        EXPECT_EQ(dialogs.info.compat.toStdString(), c.compat);
        EXPECT_FALSE(dialogs.info.title.isEmpty());
    }
}

// Each settings routine: the read, the dialog with the read values, the write of the edited
// record; Cancel writes nothing.
TEST(ZtPanelDevices, SettingsRoutinesReadEditWrite)
{
    panel_dialogs dialogs;
    device_test::offline_site<> s({{1, "ZT416"}, {2, "ZT418"}, {3, "ZT420"}, {4, "ZT428"}});
    device_test::scripted<CDeviceZT416> zt416(s.library[1], &s.site);
    device_test::scripted<CDeviceZT418> zt418(s.library[2], &s.site);
    device_test::scripted<CDeviceZT420> zt420(s.library[3], &s.site);
    device_test::scripted<CDeviceZT428> zt428(s.library[4], &s.site);
    device_test::record(s.library[1], zt416_data_t{});
    zt420_data_t d420{};
    // The alarms dialog gets a flag for each input that needs special treatment. This kind
    // together with the counter mark on input 3 is what must make special[3] true, which the
    // alarms case checks.
    d420.input[3].reading.kind = 11;
    d420.input[3].has_counter = 1;
    device_test::record(s.library[3], d420);
    device_test::record(s.library[4], zt428_record(1, 13));

    // This record is the source of the ZT418 values that are not read from the device before the
    // dialog. The numbers differ from each other and from the dialogs' edits, so a written value
    // shows where it came from.
    zt418_data_t d418 = zt418_record(2, 120);
    d418.param[1][ZT418_P_KP] = 31;
    d418.param_valid[1][ZT418_P_KP] = 1;
    d418.pid[0][ZT418_PID_CV] = 12.25;
    d418.sp2 = 1875;
    d418.single[ZT418_S_TM_PER] = 60;

    // The values sit in the very cells that the dialogs overwrite on track 1: 5 becomes 77 and 6
    // becomes 88. Had the reply been written back unedited, the checks would see the old numbers.
    zt418_param_b_t param_b{};
    param_b.value[1][4] = 5;
    zt418_control_t control{};
    control.value[1][2] = 6;
    zt420_alarm_mode_t alarms{};
    alarms.alarm_enabled = 1;
    zt420_input_types_t types{};
    types.kind[0] = 6;
    zt420_log_settings_t log{};
    log.interval = 5;
    // The replies are keyed by function number. The write functions have no entry here, and the
    // routines still succeed with them, so only the reads need a scripted answer.
    zt416.replies[VQXC_ZT416_FUNC_GET_ALARM_MODE] = device_test::reply(zt416_alarm_mode_t{1, 0});
    zt418.replies[ZT418_FN_PARAM_B_READ] = device_test::reply(param_b);
    zt418.replies[ZT418_FN_CONTROL_READ] = device_test::reply(control);
    zt418.replies[ZT418_FN_PRESSURE_READ] = device_test::reply(zt418_word_t{1013});
    zt418.replies[ZT418_FN_DISPLAY_READ] = device_test::reply(zt418_word_t{2});
    zt420.replies[VQXC_ZT420_FUNC_GET_ALARMS] = device_test::reply(alarms);
    zt420.replies[VQXC_ZT420_FUNC_GET_TYPES] = device_test::reply(types);
    zt420.replies[VQXC_ZT420_FUNC_GET_LOGGING] = device_test::reply(log);
    // Function 1 answers the address question with 23, which differs from the 5 in the record. The
    // address dialog must show the device's answer, not the recorded value.
    zt428.replies[1] = device_test::reply(zt428_value_t{23});
    zt428.replies[5] = device_test::reply(zt428_value_t{1234});

    // One row runs twice, on OK and on Cancel. The two lists give the exact order of the function
    // numbers sent. In a row that reads first, Cancel leaves the read alone in the list; in a row
    // that starts from the record, the list is empty.
    struct routine_case {
        const char *what;
        std::function<void()> before;
        std::function<bool()> run;
        std::vector<int> functions_ok;     // on OK
        std::vector<int> functions_cancel; // on Cancel
        std::function<void(const device_test::call &)> check; // of the last call on OK
        // Returns a reference to the device's own list of calls, because the loop both empties it
        // before the run and reads it afterwards.
        std::function<std::vector<device_test::call> &()> sent;
    };
    // The order of the rows matters: a row without a preparing step runs on the record left by the
    // row above it. The default pressure and display rows of the ZT418 so run on the record of
    // mode 1 with firmware 101.
    const routine_case cases[] = {
        {"ZT416 alarm mode", nullptr, [&] { return zt416.EditAlarmMode(); }, {3, 4}, {3},
         [](const device_test::call &c) {
             const auto m = c.as<zt416_alarm_mode_t>();
             EXPECT_EQ(m.buzzer_mode, 2);
             EXPECT_EQ(m.relay_mode, 1);
         },
         [&]() -> std::vector<device_test::call> & { return zt416.sent; }},
        {"ZT418 PID from the record", [&] { device_test::record(s.library[2], d418); },
         [&] { return zt418.EditPid(); }, {10}, {},
         [&](const device_test::call &c) {
             // The edit lands in row 1 because the track dialog chose track 1. The period of 60
             // was never edited and no read precedes function 10, so it can only come from the
             // current-data record.
             const auto m = c.as<zt418_control_t>();
             EXPECT_EQ(dialogs.seen_track, 1);
             EXPECT_EQ(m.value[1][1], 4242);
             EXPECT_EQ(m.single[ZT418_S_TM_PER], 60);
         },
         [&]() -> std::vector<device_test::call> & { return zt418.sent; }},
        {"ZT418 manual output", [&] { device_test::record(s.library[2], d418); },
         [&] { return zt418.EditManualOutput(); }, {9}, {},
         [](const device_test::call &c) {
             // The request carries both tracks although only track 1 was edited. Track 0 goes out
             // with 12.25 taken from the record, and both apply marks are set, so a wrong value
             // for the other track would reach the device as well.
             const auto m = c.as<zt418_cv_request_t>();
             EXPECT_EQ(m.cv_lock[1], 1);
             EXPECT_EQ(m.cv[0], 12.25);
             EXPECT_EQ(m.cv[1], 37.5);
             EXPECT_EQ(m.apply[0], 1);
             EXPECT_EQ(m.apply[1], 1);
         },
         [&]() -> std::vector<device_test::call> & { return zt418.sent; }},
        {"ZT418 set value", [&] { device_test::record(s.library[2], d418); },
         [&] { return zt418.EditSetValue(); }, {8}, {},
         [](const device_test::call &c) {
             // The dialog changes the first set value to 2150. The second must be filled from sp2
             // of the record, since both go out in one call and a zero there would change it.
             const auto m = c.as<zt418_sp_t>();
             EXPECT_EQ(m.set_point[0], 2150);
             EXPECT_EQ(m.set_point[1], 1875);
         },
         [&]() -> std::vector<device_test::call> & { return zt418.sent; }},
        {"ZT418 regulator parameters in mode 2", [&] { device_test::record(s.library[2], d418); },
         [&] { return zt418.EditParameters(); }, {6, 7}, {6},
         [](const device_test::call &c) {
             // In mode 2 the parameters go through the control record with functions 6 and 7; in
             // mode 1, in the next row, through functions 4 and 5 with another record type.
             const auto m = c.as<zt418_control_t>();
             EXPECT_EQ(m.value[1][2], 88);
         },
         [&]() -> std::vector<device_test::call> & { return zt418.sent; }},
        {"ZT418 indicator parameters in mode 1",
         [&] { device_test::record(s.library[2], zt418_record(1, 101)); },
         [&] { return zt418.EditParameters(); }, {4, 5}, {4},
         [&](const device_test::call &c) {
             // With firmware 101 in mode 1 the dialog must offer the extended set.
             EXPECT_TRUE(dialogs.extended);
             // The call before the last is the read, and its request must name the chosen track.
             // Both calls were sent by this run, so the index size minus 2 is 0.
             EXPECT_EQ(zt418.sent[zt418.sent.size() - 2].as<zt418_track_t>().track, 1);
             EXPECT_EQ(c.as<zt418_param_b_t>().value[1][4], 77);
         },
         [&]() -> std::vector<device_test::call> & { return zt418.sent; }},
        {"ZT418 default pressure", nullptr, [&] { return zt418.EditDefaultPressure(); },
         {14, 15}, {14},
         [](const device_test::call &c) { EXPECT_EQ(c.as<zt418_word_t>().value, 1014); },
         [&]() -> std::vector<device_test::call> & { return zt418.sent; }},
        {"ZT418 display", nullptr, [&] { return zt418.EditDisplay(); }, {16, 17}, {16},
         [](const device_test::call &c) { EXPECT_EQ(c.as<zt418_word_t>().value, 4); },
         [&]() -> std::vector<device_test::call> & { return zt418.sent; }},
        {"ZT420 alarms", nullptr, [&] { return zt420.EditAlarms(); }, {4, 5}, {4},
         [&](const device_test::call &c) {
             // Set from input 3 of the record, not from the alarm settings read from the device.
             EXPECT_TRUE(dialogs.special3);
             const auto m = c.as<zt420_alarm_mode_t>();
             // This flag came with the read and was not touched by the dialog. Its presence in the
             // write shows that the whole record goes back with the edit merged in, and not the
             // edit alone.
             EXPECT_EQ(m.alarm_enabled, 1);
             EXPECT_EQ(m.input[2].high_threshold[1], 12.5f);
         },
         [&]() -> std::vector<device_test::call> & { return zt420.sent; }},
        {"ZT420 input types", nullptr, [&] { return zt420.EditInputTypes(); }, {6, 7}, {6},
         [](const device_test::call &c) {
             const auto m = c.as<zt420_input_types_t>();
             // Kind 6 of input 0 is from the read and kind 9 of input 5 from the dialog, so the
             // untouched inputs keep their types.
             EXPECT_EQ(m.kind[0], 6);
             EXPECT_EQ(m.kind[5], 9);
         },
         [&]() -> std::vector<device_test::call> & { return zt420.sent; }},
        {"ZT420 logging settings", nullptr, [&] { return zt420.EditLogSettings(); }, {13, 14},
         {13},
         [](const device_test::call &c) {
             EXPECT_EQ(c.as<zt420_log_settings_t>().interval, 15);
         },
         [&]() -> std::vector<device_test::call> & { return zt420.sent; }},
        {"ZT428 serial number", nullptr, [&] { return zt428.EditSerialNumber(); }, {5, 6}, {5},
         [](const device_test::call &c) { EXPECT_EQ(c.as<zt428_value_t>().value, 4321u); },
         [&]() -> std::vector<device_test::call> & { return zt428.sent; }},
        {"ZT428 address", nullptr, [&] { return zt428.ChangeAddress(); }, {1, 1000}, {1},
         [&](const device_test::call &c) {
             // 23 is the reply of function 1. The write then carries the new address 17 along with
             // the dialog's choice to update the configuration.
             EXPECT_EQ(dialogs.old_address, 23);
             const auto m = c.as<zt428_address_t>();
             EXPECT_EQ(m.address, 17);
             EXPECT_EQ(m.update_config, 1);
         },
         [&]() -> std::vector<device_test::call> & { return zt428.sent; }},
    };
    for (const routine_case &c : cases) {
        for (bool ok : {true, false}) {
            SCOPED_TRACE(std::string(c.what) + (ok ? " OK" : " Cancel"));
            // An empty std::function must not be called, as that throws. The preparing step is
            // repeated for the Cancel run too, so both runs start from the same record.
            if (c.before)
                c.before();
            dialogs.ok = ok;
            dialogs.runs = 0;
            // The devices are shared by all the rows, so earlier calls have to go before the
            // function numbers of this run can be compared.
            c.sent().clear();
            // No answers are scripted: neither a finished nor a cancelled routine may show a
            // message, which is checked at the end of the run.
            vqxw::message_box_script boxes;
            // The routine reports whether the settings were written: true on OK, false on Cancel.
            EXPECT_EQ(c.run(), ok);
            EXPECT_EQ(dialogs.runs, 1);
            std::vector<int> functions;
            for (const device_test::call &call : c.sent())
                functions.push_back(call.function);
            EXPECT_EQ(functions, ok ? c.functions_ok : c.functions_cancel);
            // The checks look at the written record, which exists only on OK. The test for an
            // empty list guards back(), which has no defined result on an empty vector.
            if (ok && !c.sent().empty())
                c.check(c.sent().back());
            EXPECT_TRUE(boxes.boxes().empty()) << device_test::boxes(boxes);
        }
    }

    // Cancel in the track choice ends the ZT418's routines before any dialog or call.
    device_test::record(s.library[2], d418);
    dialogs.track_ok = false;
    dialogs.runs = 0;
    zt418.sent.clear();
    EXPECT_FALSE(zt418.EditPid());
    EXPECT_FALSE(zt418.EditManualOutput());
    EXPECT_FALSE(zt418.EditParameters());
    EXPECT_EQ(dialogs.runs, 0);
    EXPECT_TRUE(zt418.sent.empty());
}

// The ZT428's settings write only what changed, the period first; a failed period write ends
// the routine before the coefficient.
TEST(ZtPanelDevices, ZT428SettingsWriteOnlyWhatChanged)
{
    panel_dialogs dialogs;
    device_test::offline_site<> s({{1, "ZT428"}});
    device_test::scripted<CDeviceZT428> device(s.library[1], &s.site);
    // The present settings are 10 and 200. The rows below use 30 and 250 as new values, which
    // differ from both, so a field counts as changed exactly when its dialog value is not -1.
    device.replies[9] = device_test::reply(zt428_value_t{10});
    device.replies[14] = device_test::reply(zt428_value_t{200});
    // The reads 9 and 14 come first in every row; 10 writes the period and 15 the coefficient.
    // With nothing changed the routine still returns true, having only read.
    const struct {
        const char *what;
        int major, minor;
        int64_t period, coefficient;
        bool period_fails;
        bool result;
        std::vector<int> functions;
    } cases[] = {
        {"nothing changed", 1, 13, -1, -1, false, true, {9, 14}},
        {"only the coefficient", 1, 13, -1, 250, false, true, {9, 14, 15}},
        {"only the period", 1, 13, 30, -1, false, true, {9, 14, 10}},
        {"both", 1, 1, 30, 250, false, true, {9, 14, 10, 15}},
        {"the period fails", 1, 13, 30, 250, true, false, {9, 14, 10}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        device_test::record(s.library[1], zt428_record(c.major, c.minor));
        dialogs.new_period = c.period;
        dialogs.new_coefficient = c.coefficient;
        // The device object is shared by the rows, so a failing reply has to be taken out again.
        // Without the entry, function 10 succeeds.
        if (c.period_fails)
            device.replies[10] = [](CDeviceRequest *) { return false; };
        else
            device.replies.erase(10);
        device.sent.clear();
        EXPECT_EQ(device.EditSettings(), c.result);
        EXPECT_EQ(device.functions(), c.functions);
        // 258 is version 1.02 in the form major * 256 + minor. The row with version 1.1 gives 257
        // and must reach the dialog as old firmware, while 1.13 gives 269 and must not.
        EXPECT_EQ(dialogs.old_firmware, c.major * 256 + c.minor < 258);
        // The coefficient is written last, so it is the last call of a run that succeeded. After a
        // failed period write the last call is the period, which is why that row is left out.
        if (c.coefficient >= 0 && c.result) {
            EXPECT_EQ(device.sent.back().as<zt428_value_t>().value, uint32_t(c.coefficient));
        }
    }
}

// The questions before the clock, the erase and the rain reset: No sends nothing, Yes the
// function; the ZT420's clock question follows its synchronisation flag.
TEST(ZtPanelDevices, QuestionsBeforeClockEraseAndReset)
{
    panel_dialogs dialogs;
    device_test::offline_site<> s({{1, "ZT420"}, {2, "ZT428"}});
    device_test::scripted<CDeviceZT420> zt420(s.library[1], &s.site);
    device_test::scripted<CDeviceZT428> zt428(s.library[2], &s.site);
    zt420_data_t d420{};
    // With this flag set the ZT420 must ask its question in the wording for a device that
    // synchronises its clock automatically. The ZT428 row expects the plain clock question.
    d420.clock_sync = 1;
    device_test::record(s.library[1], d420);
    device_test::record(s.library[2], zt428_record(1, 13));
    // The expected texts are made from the program's own string table with the device's name, so
    // the test checks which question is asked and not its wording.
    const QString auto_sync = vqxw::format_string(vqxw::IDS_DEVICE_CLOCK_AUTO_SYNC, zt420.GetName());
    const device_test::asked_command cases[] = {
        {"ZT420 clock", [&] { return zt420.SetClock(); }, [&] { return zt420.functions(); }, 9,
         auto_sync},
        {"ZT420 erase", [&] { return zt420.EraseMemory(); }, [&] { return zt420.functions(); },
         15, vqxw::load_string(vqxw::IDS_ZTP_Q_ERASE_ZT420)},
        {"ZT428 clock", [&] { return zt428.SetClock(); }, [&] { return zt428.functions(); }, 8,
         vqxw::format_string(vqxw::IDS_DEVICE_CLOCK_ASK, zt428.GetName())},
        {"ZT428 erase", [&] { return zt428.EraseMemory(); }, [&] { return zt428.functions(); },
         16, vqxw::load_string(vqxw::IDS_ZTP_Q_ERASE_ZT428)},
        {"ZT428 rain reset", [&] { return zt428.ResetRainCounter(); },
         [&] { return zt428.functions(); }, 13, vqxw::load_string(vqxw::IDS_ZTP_Q_RESET_RAIN)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Both lists are emptied, whichever device the row uses, since the row counts the
        // functions found in one of them.
        zt420.sent.clear();
        zt428.sent.clear();
        device_test::expect_asks_first(c);
    }
    // The clock is the computer's time.
    zt420.sent.clear();
    vqxw::message_box_script boxes({vqxw::IDYES});
    // Taken before the call, so the time sent can be equal or later but not earlier. The allowance
    // of 5 seconds in the upper limit covers a slow run.
    const uint32_t before = static_cast<uint32_t>(time(nullptr));
    ASSERT_TRUE(zt420.SetClock());
    const uint32_t sent = zt420.sent.back().as<uint32_t>();
    EXPECT_GE(sent, before);
    EXPECT_LE(sent, before + 5);
}

// The ZT420's alarm clearing and memory modes: one alarm as {n / 8, n mod 8}; with the server
// reading the memory and no position, the database opens the cached data without a call; with
// a position the server is asked to go on from it.
TEST(ZtPanelDevices, ZT420AlarmsAndMemoryModes)
{
    panel_dialogs dialogs;
    device_test::offline_site<> s({{1, "ZT420"}});
    device_test::scripted<CDeviceZT420> device(s.library[1], &s.site);
    device_test::record(s.library[1], zt420_data_t{});
    // 21 / 8 = 2 and 21 mod 8 = 5, so the request must carry group 2 and bit 5.
    EXPECT_TRUE(device.ClearAlarm(21));
    EXPECT_TRUE(device.ClearAllAlarms());
    // A number out of range is refused before any call. The list checked next therefore holds only
    // function 17 for the single alarm and 16 for all of them.
    EXPECT_FALSE(device.ClearAlarm(1000));
    ASSERT_EQ(device.functions(), (std::vector<int>{17, 16}));
    const auto ack = device.sent[0].as<zt420_alarm_ack_t>();
    EXPECT_EQ(ack.group, 2);
    EXPECT_EQ(ack.bit, 5);

    // Records the windows that the memory commands open, so the test can count them and look at
    // their parameters without showing any.
    device_test::opened_windows opened;
    zt420_data_t d{};
    d.log_auto = 1;
    d.log_position = VQXC_ZT420_NO_LOG_POSITION;
    device_test::record(s.library[1], d);
    device.sent.clear();
    EXPECT_EQ(device.ExecuteCommand(DEVICE_CMD_DATABASE, 0, 0), 1);
    EXPECT_TRUE(device.sent.empty());
    ASSERT_EQ(opened.size(), 1u);
    // An empty image path means that no freshly read memory image is handed over; the window works
    // on the cached data.
    EXPECT_TRUE(opened[0].image_path.isEmpty());

    // Two different bytes, so that a swapped order would show in the request.
    d.log_position = 0x0102;
    device_test::record(s.library[1], d);
    EXPECT_EQ(device.ExecuteCommand(DEVICE_CMD_GRAPH_24H, 0, 0), 1);
    ASSERT_EQ(device.functions(), std::vector<int>{10});
    // The position 0x0102 goes out with its high byte first, as 01 02, followed by three more
    // bytes. The length is given because the text contains zero bytes, at which a plain C string
    // would end.
    EXPECT_EQ(device.sent[0].request, std::string("\x01\x02\x01\x00\x00", 5));
    EXPECT_EQ(opened.size(), 2u);
    // A failed request ends it without opening anything.
    device.replies[10] = [](CDeviceRequest *) { return false; };
    EXPECT_EQ(device.ExecuteCommand(DEVICE_CMD_DATABASE, 0, 0), 0);
    // Still the two windows of the earlier commands, so the failed one opened nothing.
    EXPECT_EQ(opened.size(), 2u);
    // The opener is a hook shared by the whole program and must not stay set for the tests that
    // follow.
    device_log_data_opener.clear();
}

namespace {

// A memory image and words that reach every byte value and both halves of each word.
void fill_diagnostic(zt420_diagnostic_t &d)
{
    d.image = std::make_unique<uint8_t[]>(VQXC_ZT420_IMAGE_BYTES);
    // 131 is odd, so any 256 bytes from an aligned start take every value once. The part i >> 12
    // changes the pattern every 4096 bytes: byte 0 is 0 but byte 4096 is 1. Blocks written in the
    // wrong order would so be noticed.
    for (uint32_t i = 0; i < VQXC_ZT420_IMAGE_BYTES; ++i)
        d.image[i] = static_cast<uint8_t>((i * 131u) ^ (i >> 12));
    // Values are cut to 16 bits. Word 0 is 3 and word 1 is 980, or 0x03D4, with different halves,
    // so a swap of the bytes changes the file.
    for (int i = 0; i < VQXC_ZT420_DIAG_ALARM_WORDS; ++i)
        d.alarm_words[i] = static_cast<uint16_t>(i * 977u + 3);
    // Counts down by 0x0101 from 0xF00D: word 1 is 0xEF0C and word 25 is 0xD6F4. The test of the
    // file's last line relies on these numbers.
    for (int i = 0; i < VQXC_ZT420_DIAG_REGULATION_WORDS; ++i)
        d.regulation_words[i] = static_cast<uint16_t>(0xF00D - i * 0x0101);
}

// Reads in binary mode, so line endings are compared as they stand on the disk. A file that cannot
// be opened gives an empty text, and its absence has to be tested separately.
std::string panel_file_text(const std::filesystem::path &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

} // namespace

// The state file: the diagnostic read, then the file written whole; its bytes are those an
// independent script writes from the same image and words by the file's format. A failed read
// leaves no file, and an old file stays as it was.
TEST(ZtPanelDevices, ZT420StateFileMatchesTheReferenceScript)
{
    panel_dialogs dialogs;
    device_test::offline_site<> s({{1, "ZT420"}});
    device_test::scripted<CDeviceZT420> device(s.library[1], &s.site);
    zt420_data_t d{};
    // The version and serial number appear in each header line of the file and are repeated as
    // arguments of the reference script. A change here must be made there and in the expected
    // headers too.
    d.major = 4;
    d.minor = 12;
    d.serial = 5123;
    device_test::record(s.library[1], d);

    // The reply function shares ownership and keeps the image alive as long as it is stored. The
    // structure holds its image in a unique_ptr and cannot be copied into the lambda.
    auto diagnostic = std::make_shared<zt420_diagnostic_t>();
    fill_diagnostic(*diagnostic);
    device.replies[VQXC_ZT420_FUNC_DIAGNOSTIC] = [diagnostic](CDeviceRequest *r) {
        // The reply buffer is filled as a zt420_diagnostic_t below, so a request with another size
        // or without a codec is answered as failed before anything is written into it.
        if (r->reply_codec == nullptr || r->reply_length != sizeof(zt420_diagnostic_t))
            return false;
        pbuf_t pb;
        pbuf_init(&pb);
        // The data goes through the request's own codec in both directions, as it would over the
        // line. A field that the codec leaves out is then missing from the state file too and
        // shows in the comparison.
        bool ok = r->reply_codec(&pb, PBUF_MODE_ENCODE, diagnostic.get(), 1, nullptr) == 0;
        // Decoding has to start at the first encoded byte, so the buffer is rewound between the
        // two steps. It is freed after them on success and failure alike.
        pbuf_rewind(&pb);
        ok = ok && r->reply_codec(&pb, PBUF_MODE_DECODE, r->reply, 1, nullptr) == 0;
        pbuf_free(&pb);
        return ok;
    };

    vqx_test::temp_dir dir("zt420-state-");
    const std::filesystem::path target = dir.path() / "stan.hex";
    std::vector<QString> filters;
    // The chooser replaces the save dialog for the whole program and refers to locals of this
    // test, so it is taken back at the end. It also notes how often and with which filter it was
    // asked.
    SiteSetSaveFileChooser([&](QWidget *, const QString &filter, const QString &suffix) {
        filters.push_back(filter + QLatin1Char('|') + suffix);
        return QString::fromStdString(target.string());
    });
    {
        vqxw::message_box_script boxes;
        ASSERT_TRUE(device.SaveStateFile()) << device_test::boxes(boxes);
        EXPECT_TRUE(boxes.boxes().empty()) << device_test::boxes(boxes);
    }
    ASSERT_EQ(filters.size(), 1u);
    EXPECT_EQ(filters[0].toStdString(), "Plik hex (*.hex);;Wszystkie pliki (*.*)|hex");
    EXPECT_EQ(device.functions(), std::vector<int>{VQXC_ZT420_FUNC_DIAGNOSTIC});
    const std::string written = panel_file_text(target);

    // The reference: the script over the same image and words.
    const std::filesystem::path input = dir.path() / "diagnostic.bin";
    {
        std::ofstream out(input, std::ios::binary);
        out.write(reinterpret_cast<const char *>(diagnostic->image.get()),
                  VQXC_ZT420_IMAGE_BYTES);
        // The script's input has the image first, then the alarm words, then the regulation words,
        // with the low byte of each word first. The two shifts make this order independent of the
        // machine.
        for (uint16_t w : diagnostic->alarm_words)
            out.put(static_cast<char>(w & 0xFF)).put(static_cast<char>(w >> 8));
        for (uint16_t w : diagnostic->regulation_words)
            out.put(static_cast<char>(w & 0xFF)).put(static_cast<char>(w >> 8));
    }
    // The headers of the two configuration parts contain the program's version. It is taken from
    // the running program so that the test does not depend on a particular release.
    const std::string version = Zt420ClientVersionText(g_app_version.major, g_app_version.minor,
                                                       g_app_version.build, g_app_version.beta);
    const std::filesystem::path reference = dir.path() / "reference.hex";
    // The script gets the input, the output, the major and minor version, the serial number and
    // the program's version text. Quotes keep paths with spaces in one argument.
    const std::string command = std::string("/usr/bin/python3 '") + VQX_TEST_DATA_DIR +
                                "/zt420_state_file.py' '" + input.string() + "' '" +
                                reference.string() + "' 4 12 5123 '" + version + "'";
    const int rc = std::system(command.c_str());
    // Without a normal end and exit code 0 there is no reference to compare with, so the test
    // stops here and shows the command.
    ASSERT_TRUE(WIFEXITED(rc) && WEXITSTATUS(rc) == 0) << command;
    const std::string expected = panel_file_text(reference);
    ASSERT_EQ(written.size(), expected.size());
    // The comparison is made outside the macro, so a difference does not print both files, each of
    // more than 63000 lines. The sizes are checked first and give a short first hint.
    EXPECT_TRUE(written == expected);

    // Its shape: the first line, 124 block headers 513 lines apart, seven Regconf lines.
    EXPECT_EQ(written.rfind("# ZT-420/4.12/5123 File #0\n", 0), 0u);
    std::vector<std::string> lines;
    {
        std::istringstream in(written);
        // The limit of 70000 bounds the work on a damaged file. It lies above the expected 63766
        // lines, so surplus lines still make the count wrong.
        for (std::string line; std::getline(in, line) && lines.size() < 70000;)
            lines.push_back(line);
    }
    // 124 blocks of one header and 512 lines give 63612. Then follow the Almconf header with 145
    // lines and the Regconf header with 7, 63766 in all.
    ASSERT_EQ(lines.size(), 124u * 513u + 1u + 145u + 1u + 7u);
    EXPECT_EQ(lines[123 * 513], "# ZT-420/4.12/5123 File #123");
    EXPECT_EQ(lines[124 * 513], "# ZT-420/4.12/5123 Almconf (" + version + ")");
    // The Almconf header has index 63612 and is followed by 145 lines, so the next header is 146
    // further on.
    EXPECT_EQ(lines[124 * 513 + 146], "# ZT-420/4.12/5123 Regconf (" + version + ")");
    // These are the regulation words 24 and 25, 0xD7F5 and 0xD6F4, written with the high byte
    // first.
    EXPECT_EQ(lines.back(), "0xD7 0xF5 0xD6 0xF4");

    // A failed read leaves no new file and the old one as it was.
    device.replies[VQXC_ZT420_FUNC_DIAGNOSTIC] = [](CDeviceRequest *) { return false; };
    const std::filesystem::path fresh = dir.path() / "nowy.hex";
    SiteSetSaveFileChooser([&](QWidget *, const QString &, const QString &) {
        return QString::fromStdString(fresh.string());
    });
    // The file name is chosen before the device is read, so the routine knows the target when the
    // read fails. It must not have created the file by then.
    EXPECT_FALSE(device.SaveStateFile());
    EXPECT_FALSE(std::filesystem::exists(fresh));
    SiteSetSaveFileChooser([&](QWidget *, const QString &, const QString &) {
        return QString::fromStdString(target.string());
    });
    EXPECT_FALSE(device.SaveStateFile());
    // The target still holds the text of the first, successful save. A file opened for writing
    // before the read had finished would be empty now.
    EXPECT_EQ(panel_file_text(target), written);
    // Cancel in the file dialog asks nothing of the device.
    SiteSetSaveFileChooser([](QWidget *, const QString &, const QString &) { return QString(); });
    // The failed attempts above are recorded too, so the list is emptied before the check that
    // nothing was sent.
    device.sent.clear();
    EXPECT_FALSE(device.SaveStateFile());
    EXPECT_TRUE(device.sent.empty());
    SiteSetSaveFileChooser(nullptr);
}

// The version text of the state file, with and without a beta number.
TEST(ZtPanelDevices, ZT420ClientVersionText)
{
    // A beta number of 0 means a normal release and adds nothing to the text.
    EXPECT_EQ(Zt420ClientVersionText(3, 2, 15, 0), "vqx/3.2.15");
    EXPECT_EQ(Zt420ClientVersionText(3, 2, 15, 4), "vqx/3.2.15b4");
}

// The function texts of the progress lines.
TEST(ZtPanelDevices, FunctionTexts)
{
    device_test::offline_site<> s({{1, "ZT416"}, {2, "ZT418"}, {3, "ZT420"}, {4, "ZT428"}});
    CDeviceZT416 zt416(s.library[1], &s.site);
    CDeviceZT418 zt418(s.library[2], &s.site);
    CDeviceZT420 zt420(s.library[3], &s.site);
    CDeviceZT428 zt428(s.library[4], &s.site);
    // An empty expected text stands for a function number without a text in that class: the string
    // passed in must come back as it was.
    const struct {
        const CDeviceGeneric *device;
        int function;
        const char *text; // "" unchanged
    } cases[] = {
        {&zt416, 3, "odczyt danych"},   {&zt416, 4, "zapis danych"},  {&zt416, 5, ""},
        {&zt418, 10, "zapis danych"},   {&zt418, 11, "odczyt danych"}, {&zt418, 18, ""},
        {&zt420, 8, "odczyt czasu"},    {&zt420, 9, "zapis czasu"},   {&zt420, 10, "odczyt pamięci"},
        {&zt420, 15, "kasowanie pamięci"}, {&zt420, 19, "oczyszczanie danych"},
        {&zt420, 21, "zapis danych"},   {&zt420, 22, ""},
        {&zt428, 7, "odczyt czasu"},    {&zt428, 12, "odczyt pamięci"},
        {&zt428, 17, "oczyszczanie danych"}, {&zt428, 13, "zapis danych"}, {&zt428, 11, "odczyt danych"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.device->GetType()) + " function " + std::to_string(c.function));
        // A fresh string for each row, since an unknown function leaves it alone and the text of
        // the row before would otherwise remain.
        QString text;
        c.device->GetFunctionText(c.function, text);
        EXPECT_EQ(text.toStdString(), c.text);
    }
}

// The factory makes the families' classes by type code.
TEST(ZtPanelDevices, FactoryRows)
{
    // The registrations have to precede CreateDevices, which makes the objects for the site's
    // library entries. Three calls cover the four types; the ZT418 has none of its own here.
    DeviceRegisterZT416();
    DeviceRegisterZT420();
    DeviceRegisterZT428();
    device_test::offline_site<> s({{1, "ZT416"}, {2, "ZT418"}, {3, "ZT420"}, {4, "ZT428"}});
    s.parts.MenuOf(s.site)->CreateDevices();
    // A dynamic_cast of a null pointer gives null, so this fails both for a device that was not
    // made and for one of the wrong class.
    EXPECT_NE(dynamic_cast<CDeviceZT416 *>(FindDevice(s.site, 1, false)), nullptr);
    EXPECT_NE(dynamic_cast<CDeviceZT418 *>(FindDevice(s.site, 2, false)), nullptr);
    EXPECT_NE(dynamic_cast<CDeviceZT420 *>(FindDevice(s.site, 3, false)), nullptr);
    EXPECT_NE(dynamic_cast<CDeviceZT428 *>(FindDevice(s.site, 4, false)), nullptr);
    CDeviceGeneric *zt416 = FindDevice(s.site, 1, false);
    ASSERT_NE(zt416, nullptr);
    const device_alarm_entry_t *alarms = zt416->GetAlarmTable();
    ASSERT_NE(alarms, nullptr);
    // Entry 7 is shown as input 8, so this table counts the inputs from 1. The ZT428's table below
    // counts from 0, with input 0 in entry 0.
    EXPECT_EQ(CDeviceGeneric::GetAlarmEntryText(&alarms[7]).toStdString(),
              "Brak czujnika na wejściu 8");
    const device_alarm_entry_t *zt428 = FindDevice(s.site, 4, false)->GetAlarmTable();
    EXPECT_EQ(CDeviceGeneric::GetAlarmEntryText(&zt428[0]).toStdString(),
              "Brak czujnika na wejściu 0");
    // The table has no length of its own and is ended by this mark. For the ZT428 it stands at
    // index 5, after five alarms.
    EXPECT_EQ(zt428[5].id, DEVICE_ALARM_END);
    // The rows are taken out again so that other tests of the program do not find these types
    // registered.
    DeviceUnregisterZT416();
    DeviceUnregisterZT420();
    DeviceUnregisterZT428();
}
