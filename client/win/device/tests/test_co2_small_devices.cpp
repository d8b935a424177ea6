// The carbon-dioxide meters, the relay module, the maker's small models and the other makers'
// instruments over a scripted device port: a site that is not connected, library devices whose
// current-data records the test codes with the models' own codecs, and device objects whose
// calls answer from a script (the replies coded and decoded by the functions' codecs). The
// ZT820/ZT824 settings words, the clock, erase and factory-calibration questions, the logging
// memory's reader, the ZT821 relays, the ZT827 and ZT667 identity texts, the ZT672
// configuration's messages, the ODE2 and WXT520 routines, the WSH status text and the enabling.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "client/site_exchange.h"
#include "common/pbuf.h"
#include "device/co2_meter_device.h"
#include "device/device_factory.h"
#include "device/device_generic.h"
#include "device/device_string_ids.h"
#include "device/instrument_devices.h"
#include "device/small_model_devices.h"
#include "records/device_records.h"
#include "site/site.h"
#include "site/site_menu.h"
#include "ui/message_box.h"
#include "ui/strings.h"
#include "site_engine_fixture.h"
#include "device_test_support.h"
#include "vqx_test.h"

namespace co2_small_test {

// A request record as its codec writes it, decoded back into a T (the bytes the device gets).
template <class T> T co2_wire(const device_test::call &call, CDeviceCodec codec)
{
    // The request is coded and then decoded into a zeroed T, so the tests compare what the codec
    // carries and not the caller's struct. A field the codec leaves out reads as 0 here.
    T in = call.as<T>();
    T out{};
    pbuf_t pb;
    pbuf_init(&pb);
    EXPECT_EQ(codec(&pb, PBUF_MODE_ENCODE, &in, 1, nullptr), 0);
    // Decoding has to start at the first byte written, so the buffer is rewound between the two
    // passes.
    pbuf_rewind(&pb);
    EXPECT_EQ(codec(&pb, PBUF_MODE_DECODE, &out, 1, nullptr), 0);
    pbuf_free(&pb);
    return out;
}

// A dynamic_cast also accepts classes derived from T. CDeviceZT824 derives from CDeviceZT820, so a
// ZT824 object passes for both, and the ZT820 row of FactoryRows has to exclude the ZT824
// explicitly.
template <class T> bool co2_is(CDeviceGeneric *device)
{
    return dynamic_cast<T *>(device) != nullptr;
}

// The current-data record that both the ZT820 and the ZT824 use. The version holds two decimal
// digits per part, so 20202 is 2.02.02; the fields not set here stay 0, which means no logging, no
// automatic read and no clock synchronisation until a test sets them.
zt820_data_t co2_zt820_record(uint16_t version = 20202)
{
    zt820_data_t d{};
    d.version = version;
    d.serial = 820;
    return d;
}

// The settings words of both meters: the period's low byte with 0xFF00 when logging is on, 0 read
// as period 1, the averaged samples beside bit 8, the six flag bits set and cleared with the
// other bits of words 2 and 3 sent back, words 4 and 9 as read, alarm 2's thresholds signed by
// bit 12 of word 2. Cancel sends nothing after the read.
TEST(CO2Meters, SettingsWords)
{
    // The numbers given here are the keys of s.library, so the test picks its meter by number.
    device_test::offline_site<> s({{1, "ZT820"}, {2, "ZT824"}});
    struct settings_case {
        const char *what;
        zt820_settings_t read;
        bool running;
        // Runs inside the dialog's hook, on the form the device has filled from the words it read.
        std::function<void(zt820_settings_form_t &)> edit;
        // Shown.
        unsigned period;
        int32_t alarm2_low, alarm2_high;
        // Written.
        uint16_t words[10];
    };
    // Words 5 to 8 hold thresholds 0 to 3, so thresholds[2] is word 7. In the third case word 2 is
    // 0x1000, bit 12 is set and 0xFFF6 is shown as -10; the edit to -20 goes out as 0xFFEC, and
    // word 9 returns -120 as 0xFF88. In the fourth case bit 12 is clear, so the same 0xFFF6 is
    // shown as 65526 and is written back with the same bits.
    const settings_case cases[] = {
        {"logging on, period 10",
         {0x0005, 0x0304, 0x0001, 0x0020, 0x1234, 400, 1500, 300, 2000, 60},
         false,
         [](zt820_settings_form_t &f) {
             // The word read is 0x0005, so the dialog shows period 5. Period 10 is 0x0A, and
             // logging on puts 0xFF in the high byte, which gives 0xFF0A.
             f.logging_on = true;
             f.period = 10;
         },
         5, 300, 2000,
         {0xFF0A, 0x0304, 0x0001, 0x0020, 0x1234, 400, 1500, 300, 2000, 60}},
        {"logging off, period 10",
         {0xFF0A, 0x0104, 0, 0, 0, 0, 0, 0, 0, 0},
         true,
         [](zt820_settings_form_t &f) {
             // The reverse of the case before: the word read is 0xFF0A, and turning logging off
             // has to clear the high byte, which leaves 0x000A.
             f.logging_on = false;
             f.period = 10;
         },
         10, 0, 0,
         {0x000A, 0x0104, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"period 0 shows 1; alarm 2 on the temperature is signed",
         {0x0000, 0x0008, 0x1000, 0, 7, 0, 0, int16_t(0xFFF6), 250, -120},
         false,
         [](zt820_settings_form_t &f) { f.thresholds[2] = -20; },
         1, -10, 250,
         {0x0001, 0x0008, 0x1000, 0, 7, 0, 0, 0xFFEC, 250, 0xFF88}},
        {"alarm 2 on CO2 is unsigned",
         {0x0001, 0x0001, 0x0000, 0, 0, int16_t(0xFFF6), 0, int16_t(0xFFF6), 0, 0},
         false,
         [](zt820_settings_form_t &) {},
         1, 65526, 0,
         {0x0001, 0x0001, 0x0000, 0, 0, 0xFFF6, 0, 0xFFF6, 0, 0}},
        {"flags set and cleared, other bits kept",
         {0x0002, 0xA510, 0x8001, 0x00E8, 0, 1, 2, 3, 4, 5},
         false,
         [](zt820_settings_form_t &f) {
             // Word 1 is read as 0xA510. Its upper seven bits (0xA400) must survive, bit 8 is the
             // temperature flag and the low byte the number of samples: 0xA400 + 0x0100 + 16 is
             // 0xA510 again.
             f.temperature = true;
             f.samples = 16;
             // This flag is bit 12 of word 2, and the two buzzer flags below it are bits 13 and
             // 14. The word read is 0x8001, so 0xF001 is written, with bits 15 and 0 kept.
             f.alarm2_temperature = true;
             f.buzzer_alarm1 = true;
             f.buzzer_alarm2 = true;
             // Overwrite and the active buzzer are the two lowest bits of word 3, the backlight is
             // bit 4. From 0x00E8 the written word is 0x00EB: the two low bits added, bit 4 clear,
             // the rest as read.
             f.overwrite = true;
             f.buzzer_active = true;
             f.backlight = false;
         },
         2, 3, 4,
         {0x0002, (0xA510 & 0xFE00) | 0x0100 | 16, 0x8001 | 0x7000, (0x00E8 & ~0x0010) | 0x0003,
          0, 1, 2, 3, 4, 5}},
    };
    // Both meters go through the same cases, because they share the record, the form and the
    // settings codec. Only the class, the command number and the dialog hook differ.
    for (int number : {1, 2}) {
        const bool zt824 = number == 2;
        for (const settings_case &c : cases) {
            SCOPED_TRACE(std::string(zt824 ? "ZT824 " : "ZT820 ") + c.what);
            zt820_data_t record = co2_zt820_record();
            // The form's logging flag is compared with this one. In these cases it agrees with the
            // high byte of the word read: 0xFF goes with running, 0 with stopped.
            record.log_flags = c.running ? 2 : 0;
            device_test::record(s.library[number], record);
            // One owner serves both classes, since a ZT824 converts to its base. The typed
            // pointers are kept beside it because replies and sent belong to the scripted class
            // and cannot be reached through CDeviceZT820.
            std::unique_ptr<CDeviceZT820> device;
            device_test::scripted<CDeviceZT820> *zt820 = nullptr;
            device_test::scripted<CDeviceZT824> *zt824p = nullptr;
            if (zt824) {
                zt824p = new device_test::scripted<CDeviceZT824>(s.library[number], &s.site);
                device.reset(zt824p);
            } else {
                zt820 = new device_test::scripted<CDeviceZT820>(s.library[number], &s.site);
                device.reset(zt820);
            }
            // Only the chosen side of the conditional is evaluated, so the pointer that stayed
            // null is not dereferenced.
            auto &replies = zt824 ? zt824p->replies : zt820->replies;
            auto &sent = zt824 ? zt824p->sent : zt820->sent;
            // Function 3 is the read. The write, function 4, has no scripted reply and still
            // succeeds, so a test needs to script only the replies whose data or failure matters.
            replies[3] = device_test::reply(c.read);
            zt820_settings_form_t seen;
            bool ok = true;
            auto &dialog = zt824 ? zt824_settings_dialog : zt820_settings_dialog;
            // The form is copied before the edit, so seen holds what the dialog would have shown.
            // ok is captured by reference, which lets the same hook play OK first and Cancel
            // afterwards.
            dialog.set([&](QWidget *, zt820_settings_form_t &f) {
                seen = f;
                c.edit(f);
                return ok;
            });
            const int command = zt824 ? ZT824_CMD_SETTINGS : ZT820_CMD_SETTINGS;
            EXPECT_TRUE(device->IsCommandEnabled(command, 0));
            EXPECT_EQ(device->ExecuteCommand(command, 0, 0), 1);
            EXPECT_EQ(seen.period, c.period);
            EXPECT_EQ(seen.logging_on, c.running);
            EXPECT_EQ(seen.zt824, zt824);
            // Both records carry version 20202, yet only the ZT820 form gets this flag: on the
            // ZT824 the version does not raise it.
            EXPECT_EQ(seen.newer_firmware, !zt824);
            EXPECT_EQ(seen.thresholds[2], c.alarm2_low);
            EXPECT_EQ(seen.thresholds[3], c.alarm2_high);
            // A read and then one write: the edit is applied to the words just read, which is how
            // the bits the form does not show get back to the meter. The size is asserted because
            // sent[1] is used below.
            ASSERT_EQ(sent.size(), 2u);
            EXPECT_EQ(sent[0].function, 3);
            ASSERT_EQ(sent[1].function, 4);
            const zt820_settings_t w =
                co2_wire<zt820_settings_t>(sent[1], vqxc_zt820_settings_serialize);
            // The record is viewed as its ten 16-bit words, which relies on it being ten packed
            // words with nothing between them. Comparing unsigned words checks bit patterns, so a
            // signed field holding -120 matches 0xFF88.
            uint16_t words[10];
            std::memcpy(words, &w, sizeof words);
            for (int i = 0; i < 10; ++i)
                EXPECT_EQ(words[i], c.words[i]) << "word " << i;
            // Cancel: the read only.
            ok = false;
            sent.clear();
            EXPECT_EQ(device->ExecuteCommand(command, 0, 0), 0);
            ASSERT_EQ(sent.size(), 1u);
            EXPECT_EQ(sent[0].function, 3);
            // The dialog is a global hook that refers to locals of this round, so it is cleared
            // before they go out of scope.
            dialog.clear();
        }
    }
}

// Enabling: the data view needs its template, the settings their dialog, and everything that
// talks to the meter the communication; the ZT824 has no factory calibration.
TEST(CO2Meters, EnablingByState)
{
    // No view templates are registered in this test, which is why the data command is expected to
    // be disabled even while the meter works.
    device_test::offline_site<> s({{1, "ZT820"}, {2, "ZT824"}, {3, "ZT827"}, {4, "ZT821"}});
    // The hooks stay set through both passes of the state loop, so only the device's state differs
    // between them. Their return values do not matter, as the commands behind them are not run
    // here.
    zt820_settings_dialog.set([](QWidget *, zt820_settings_form_t &) { return false; });
    zt824_settings_dialog.set([](QWidget *, zt820_settings_form_t &) { return false; });
    zt827_info_dialog.set([](QWidget *, const zt827_info_form_t &) { return true; });
    zt827_flash_dialog.set([](QWidget *, zt827_flash_form_t &) { return false; });
    zt827_calibration_dialog.set([](QWidget *, zt827_calibration_form_t &) { return false; });
    device_log_settings_dialog.set([](QWidget *, device_log_settings_form_t &) { return false; });
    CDeviceZT820 zt820(s.library[1], &s.site);
    CDeviceZT824 zt824(s.library[2], &s.site);
    CDeviceZT827 zt827(s.library[3], &s.site);
    CDeviceZT821 zt821(s.library[4], &s.site);
    struct enable_case {
        CDeviceGeneric *device;
        std::vector<int> commands;
        // One digit per command, in the order of the list. The ZT820 row ends with a ZT824 command
        // and the ZT824 row with two ZT820 commands, all expected 0: the derived class does not
        // take over its base's numbers. For the ZT827, "01000" means that only 5903 stays enabled
        // without communication.
        const char *working, *broken;
    } cases[] = {
        {&zt820, {3301, 3302, 3303, 3304, 3306, 4702}, "011110", "000000"},
        {&zt824, {4701, 4702, 4703, 4705, 3304, 3302}, "011100", "000000"},
        {&zt827, {5901, 5903, 5904, 5905, 5906}, "01111", "01000"},
        {&zt821, {3501, 3503}, "01", "01"},
    };
    // State 0 is a working device and 3 one without communication. The device objects are made
    // once and follow the record loaded into the library, so they need not be built again for the
    // second state.
    for (int state : {0, 3}) {
        device_test::record(s.library[1], co2_zt820_record(), state);
        device_test::record(s.library[2], co2_zt820_record(), state);
        device_test::record(s.library[3], zt827_data_t{}, state);
        device_test::record(s.library[4], zt821_status_t{}, state);
        for (const enable_case &c : cases) {
            SCOPED_TRACE(std::string(c.device->GetModel()) + " state " + std::to_string(state));
            std::string got;
            for (int command : c.commands)
                got += c.device->IsCommandEnabled(command, 0) ? '1' : '0';
            EXPECT_EQ(got, state == 0 ? c.working : c.broken);
        }
    }
    // The default views run the data commands, whose templates have no factories here.
    for (const enable_case &c : cases) {
        // Opening the default view has no result to check; the call only has to cope with the
        // absent factory. The same command run directly then reports 0.
        c.device->OpenDefaultView();
        EXPECT_EQ(c.device->ExecuteCommand(c.commands[0], 0, 0), 0);
    }
    // The tables' default rows are the data commands.
    for (const enable_case &c : cases) {
        const site_command_row_t *row = c.device->GetCommandTable();
        ASSERT_NE(row, nullptr);
        // The row command is compared with the first number in the case's list, so the data
        // command has to stay first there.
        EXPECT_EQ(row->command, c.commands[0]);
        EXPECT_EQ(row->is_default, 1);
    }
    zt820_settings_dialog.clear();
    zt824_settings_dialog.clear();
    zt827_info_dialog.clear();
    zt827_flash_dialog.clear();
    zt827_calibration_dialog.clear();
    device_log_settings_dialog.clear();
    EXPECT_FALSE(zt820.IsCommandEnabled(3302, 0));
    EXPECT_FALSE(zt827.IsCommandEnabled(5904, 0));
}

// The questions: the clock asks with the automatic-synchronisation text when the record's flag is
// set and sends the time taken at Yes; factory calibration and erase declined count as done with
// nothing sent, answered Yes send their functions (erase: ZT820 9, ZT824 8).
TEST(CO2Meters, ClockEraseAndFactoryCalibration)
{
    device_test::offline_site<> s({{1, "ZT820"}, {2, "ZT824"}});
    device_test::scripted<CDeviceZT820> zt820(s.library[1], &s.site);
    device_test::scripted<CDeviceZT824> zt824(s.library[2], &s.site);
    zt820_data_t d = co2_zt820_record();
    // The one record is loaded twice with this flag changed in between, so the ZT820 asks with the
    // automatic-synchronisation text and the ZT824 with the plain one.
    d.clock_sync = 1;
    device_test::record(s.library[1], d);
    d.clock_sync = 0;
    device_test::record(s.library[2], d);
    {
        // The answers are used up in order: No and Yes for the ZT820, then Yes for the ZT824.
        vqxw::message_box_script boxes({vqxw::IDNO, vqxw::IDYES, vqxw::IDYES});
        // A declined clock question returns 0, unlike the declined calibration and erase below,
        // which return 1.
        EXPECT_EQ(zt820.ExecuteCommand(ZT820_CMD_CLOCK, 0, 0), 0);
        EXPECT_TRUE(zt820.sent.empty());
        // The times around the calls bound the one sent. Both bounds are inclusive, because the
        // whole exchange may fall within one second.
        const uint32_t before = static_cast<uint32_t>(time(nullptr));
        EXPECT_EQ(zt820.ExecuteCommand(ZT820_CMD_CLOCK, 0, 0), 1);
        EXPECT_EQ(zt824.ExecuteCommand(ZT824_CMD_CLOCK, 0, 0), 1);
        const uint32_t after = static_cast<uint32_t>(time(nullptr));
        ASSERT_EQ(boxes.boxes().size(), 3u);
        EXPECT_EQ(boxes.boxes()[1].text, vqxw::format_string(vqxw::IDS_DEVICE_CLOCK_AUTO_SYNC,
                                                             zt820.GetName()));
        EXPECT_EQ(boxes.boxes()[2].text,
                  vqxw::format_string(vqxw::IDS_DEVICE_CLOCK_ASK, zt824.GetName()));
        for (auto *device : {static_cast<device_test::scripted<CDeviceZT820> *>(&zt820)}) {
            ASSERT_EQ(device->functions(), std::vector<int>{5});
            const zt820_clock_t c =
                co2_wire<zt820_clock_t>(device->sent[0], vqxc_zt820_clock_serialize);
            EXPECT_GE(c.time, before);
            EXPECT_LE(c.time, after);
            EXPECT_EQ(c.value, 0);
        }
        ASSERT_EQ(zt824.functions(), std::vector<int>{5});
    }
    // The requests add up over a device's life, so they are dropped here to let the next part
    // expect an empty list.
    zt820.sent.clear();
    zt824.sent.clear();
    {
        vqxw::message_box_script boxes({vqxw::IDNO, vqxw::IDNO, vqxw::IDNO});
        EXPECT_EQ(zt820.ExecuteCommand(ZT820_CMD_FACTORY_CAL, 0, 0), 1);
        EXPECT_EQ(zt820.ExecuteCommand(ZT820_CMD_ERASE, 0, 0), 1);
        EXPECT_EQ(zt824.ExecuteCommand(ZT824_CMD_ERASE, 0, 0), 1);
        EXPECT_TRUE(zt820.sent.empty());
        EXPECT_TRUE(zt824.sent.empty());
        // Three boxes for three commands show that each question was really asked, so the empty
        // lists above come from the answers and not from a command that stopped earlier.
        ASSERT_EQ(boxes.boxes().size(), 3u);
        EXPECT_EQ(boxes.boxes()[0].text.toStdString(),
                  "Czy na pewno przywrócić kalibrację fabryczną ?");
        EXPECT_EQ(boxes.boxes()[1].text.toStdString(),
                  "Czy na pewno skasować pamięć rejestracji ?");
        EXPECT_EQ(boxes.boxes()[0].type, vqxw::MB_YESNO | vqxw::MB_ICONWARNING);
    }
    {
        vqxw::message_box_script boxes({vqxw::IDYES, vqxw::IDYES, vqxw::IDYES});
        EXPECT_EQ(zt820.ExecuteCommand(ZT820_CMD_FACTORY_CAL, 0, 0), 1);
        EXPECT_EQ(zt820.ExecuteCommand(ZT820_CMD_ERASE, 0, 0), 1);
        EXPECT_EQ(zt824.ExecuteCommand(ZT824_CMD_ERASE, 0, 0), 1);
        // The numbers are in the order sent, calibration (6) before erase (9). The ZT824 erases
        // with 8, so the derived class needs a function number of its own.
        EXPECT_EQ(zt820.functions(), (std::vector<int>{6, 9}));
        EXPECT_EQ(zt824.functions(), std::vector<int>{8});
    }
    // A failed erase is not done.
    zt824.replies[8] = [](CDeviceRequest *) { return false; };
    {
        // Yes answers the question. The two OKs are there for the error messages the failed
        // request may bring, whose number is not checked.
        vqxw::message_box_script boxes({vqxw::IDYES, vqxw::IDOK, vqxw::IDOK});
        EXPECT_EQ(zt824.ExecuteCommand(ZT824_CMD_ERASE, 0, 0), 0);
    }
    // Without communication nothing is asked.
    device_test::record(s.library[1], co2_zt820_record(), 3);
    zt820.sent.clear();
    {
        // A single box is expected although two answers are ready: the message about communication
        // replaces the question. It uses the display name, where the clock's question uses the
        // plain name.
        vqxw::message_box_script boxes({vqxw::IDOK, vqxw::IDOK});
        EXPECT_EQ(zt820.ExecuteCommand(ZT820_CMD_ERASE, 0, 0), 0);
        EXPECT_TRUE(zt820.sent.empty());
        ASSERT_EQ(boxes.boxes().size(), 1u);
        EXPECT_EQ(boxes.boxes()[0].text,
                  vqxw::format_string(vqxw::IDS_DEVICE_NO_COMMUNICATION, zt820.GetDisplayName()));
    }
}

// Who reads the logging memory: the meter directly while the server's automatic read is off;
// while it runs, the user may read directly (after 2442) once the memory marker is 0xFFFF (the
// ZT820 from firmware 2.02.02); otherwise the site's cached data opens. A group header opens
// nothing.
TEST(CO2Meters, LoggingMemoryReader)
{
    device_test::offline_site<> s({{1, "ZT820"}, {2, "ZT824"}});
    device_test::scripted<CDeviceZT820> zt820(s.library[1], &s.site);
    device_test::scripted<CDeviceZT824> zt824(s.library[2], &s.site);
    device_test::opened_windows opened;
    struct memory_case {
        const char *what;
        bool zt824;
        // The limit lies between 20201 and 20202 for the ZT820. The ZT824 has no such limit: with
        // version 100 it is still read directly.
        uint16_t version;
        uint8_t auto_read;
        // Signed here, so the marker 0xFFFF is written as -1. Values such as 12, 40 or 5 do not
        // count as the marker.
        int16_t marker;
        int answer; // to 2442, 0: not asked
        // Function 10 is the direct read of the ZT820 and 9 that of the ZT824. An empty list means
        // that the meter was not read, either because the user said No (result 0) or because the
        // cached data opened (result 1).
        std::vector<int> sent;
        int result;
        bool cached; // the site's cached data opened
    } cases[] = {
        {"ZT820 no automatic read", false, 20202, 0, 12, 0, {10}, 1, false},
        {"ZT820 automatic read, marker set, Yes", false, 20202, 1, -1, vqxw::IDYES, {10}, 1, false},
        {"ZT820 automatic read, marker set, No", false, 20202, 1, -1, vqxw::IDNO, {}, 0, false},
        {"ZT820 old firmware", false, 20201, 1, -1, 0, {}, 1, true},
        {"ZT820 marker not set", false, 20202, 1, 40, 0, {}, 1, true},
        {"ZT824 no automatic read", true, 100, 0, 5, 0, {9}, 1, false},
        {"ZT824 marker set, Yes", true, 100, 1, -1, vqxw::IDYES, {9}, 1, false},
        {"ZT824 marker not set", true, 100, 1, 5, 0, {}, 1, true},
    };
    // For example, the old-firmware case has automatic read on and the marker set, but 20201 is
    // too low, so nobody is asked and the cached data opens. With automatic read off the marker is
    // not looked at: 12 leads straight to function 10.
    for (const memory_case &c : cases) {
        SCOPED_TRACE(c.what);
        zt820_data_t d = co2_zt820_record(c.version);
        d.auto_read = c.auto_read;
        d.log_count = c.marker;
        device_test::record(s.library[c.zt824 ? 2 : 1], d);
        // Null in the ZT824 cases, where the check below takes its function numbers from zt824
        // instead.
        device_test::scripted<CDeviceZT820> *device =
            c.zt824 ? static_cast<device_test::scripted<CDeviceZT820> *>(nullptr) : &zt820;
        CDeviceGeneric *generic = c.zt824 ? static_cast<CDeviceGeneric *>(&zt824) : &zt820;
        zt820.sent.clear();
        zt824.sent.clear();
        opened.clear();
        // The script starts empty, so an answer to the question is put in only where one is
        // expected. Without it the OK below is the first answer and serves the message about an
        // empty image.
        vqxw::message_box_script boxes;
        if (c.answer != 0)
            boxes.push(c.answer);
        boxes.push(vqxw::IDOK); // an empty image's message
        EXPECT_EQ(generic->ExecuteCommand(DEVICE_CMD_DATABASE, 0, 0), c.result);
        EXPECT_EQ(c.zt824 ? zt824.functions() : device->functions(), c.sent);
        if (c.answer != 0) {
            // At least one box and not exactly one, since the message about an empty image may
            // follow the question.
            ASSERT_GE(boxes.boxes().size(), 1u);
            EXPECT_EQ(boxes.boxes()[0].text,
                      vqxw::format_string(vqxw::IDS_DEVICE_LOG_AUTO_READ_RUNNING,
                                          generic->GetName()));
        }
        // Cached data are recognised by exactly one opened window without an image path. A window
        // opened on an image would have a path and would not count.
        EXPECT_EQ(opened.size() == 1 && opened[0].image_path.isEmpty(), c.cached)
            << device_test::boxes(boxes);
    }
    // A group header does nothing and reports success.
    zt820.sent.clear();
    // The -1 marks a group header here. The result is 1, so the caller sees no failure although
    // nothing was read or opened.
    EXPECT_EQ(zt820.OpenData(1, -1, 0), 1);
    EXPECT_TRUE(zt820.sent.empty());
    // The opener is a global hook like the dialogs, so it is cleared before the test's own objects
    // go away.
    device_log_data_opener.clear();
}

// The ZT821's relays: a relay already in the wanted state is left alone and counts as done; any
// other change sends that relay alone selected; a relay number outside 0-7 and a failed request
// are failures.
TEST(CO2Meters, ZT821Relays)
{
    device_test::offline_site<> s({{1, "ZT821"}});
    device_test::scripted<CDeviceZT821> device(s.library[1], &s.site);
    // Relays 2 and 7 are on and the others off. Nothing updates this record between the cases, so
    // each one starts from the same state whatever the earlier ones sent.
    zt821_status_t status{};
    status.state[2] = 1;
    status.state[7] = 1;
    device_test::record(s.library[1], status);
    const struct {
        int relay;
        bool state;
        bool result;
        bool sent;
    } cases[] = {
        {2, true, true, false}, {0, false, true, false}, {7, true, true, false},
        {2, false, true, true}, {0, true, true, true},   {5, true, true, true},
        {8, true, false, false}, {-1, false, false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE("relay " + std::to_string(c.relay) + (c.state ? " on" : " off"));
        // Cleared for each case, so that sent[0] below is this case's request and the count is 0
        // or 1.
        device.sent.clear();
        EXPECT_EQ(device.SetRelay(c.relay, c.state), c.result);
        ASSERT_EQ(device.sent.size(), c.sent ? 1u : 0u);
        // Cases that send nothing have no request to decode: either the relay is already as wanted
        // or its number is out of range, and only the result tells the two apart.
        if (!c.sent)
            continue;
        EXPECT_EQ(device.sent[0].function, 2);
        const zt821_relay_request_t r =
            co2_wire<zt821_relay_request_t>(device.sent[0], vqxc_zt821_relays_serialize);
        for (int i = 0; i < ZT821_RELAYS; ++i) {
            // Switching relay 0 on sends change[0] = 1 and state[0] = 1 with zeros elsewhere.
            // Relay 7 is on at that moment and still goes out with state 0, so the change flag is
            // what tells the relay module which state to apply.
            EXPECT_EQ(r.change[i] != 0, i == c.relay) << i;
            EXPECT_EQ(r.state[i] != 0, i == c.relay && c.state) << i;
        }
    }
    device.replies[2] = [](CDeviceRequest *) { return false; };
    device.sent.clear();
    {
        vqxw::message_box_script boxes({vqxw::IDOK});
        EXPECT_FALSE(device.SetRelay(1, true));
        // The request did go out, so the false result comes from the scripted failure and not from
        // a check made before sending.
        EXPECT_EQ(device.sent.size(), 1u);
    }
    // Without communication nothing is sent.
    device_test::record(s.library[1], status, 3);
    device.sent.clear();
    {
        vqxw::message_box_script boxes({vqxw::IDOK});
        EXPECT_FALSE(device.SetRelay(1, true));
        EXPECT_TRUE(device.sent.empty());
    }
}

// The ZT827: its identity texts, the flash settings read, edited and written (Cancel writes
// nothing), the calibration value sent from the present reading.
TEST(CO2Meters, ZT827InfoFlashAndCalibration)
{
    device_test::offline_site<> s({{1, "ZT827"}});
    device_test::scripted<CDeviceZT827> device(s.library[1], &s.site);
    zt827_data_t d{};
    d.address = 7;
    d.serial = 34567;
    // Shown as 1.2.3: 10203 / 10000 is 1, then two digits each for 2 and 3, without leading zeros.
    // The space at the end belongs to the text.
    d.version = 10203;
    // Word 0 is the present CO2 reading. The flash and calibration dialogs get it as co2, which
    // the hooks below check or replace.
    d.words[0] = 812;
    device_test::record(s.library[1], d);
    zt827_info_form_t info;
    zt827_info_dialog.set([&](QWidget *, const zt827_info_form_t &f) {
        info = f;
        return true;
    });
    EXPECT_EQ(device.ExecuteCommand(ZT827_CMD_INFO, 0, 0), 1);
    EXPECT_EQ(info.type.toStdString(), "ZT-827 v1.2.3 ");
    EXPECT_EQ(info.serial.toStdString(), "34567");
    EXPECT_EQ(info.address.toStdString(), "7");
    EXPECT_EQ(info.title, device.GetDisplayName() + " - Informacje");
    // A two-digit first part and a zero in the middle: 120099 splits into 12, 0 and 99.
    EXPECT_EQ(Zt827TypeText(120099).toStdString(), "ZT-827 v12.0.99 ");
    // The identity texts come from the current-data record alone, with no request to the device.
    EXPECT_TRUE(device.sent.empty());

    // Each word gets a value of its own (100, 200, 300 and so on), so a word written to the wrong
    // place would show.
    zt827_flash_record_t flash{};
    for (int i = 0; i < VQXC_ZT827_FLASH_WORDS; ++i)
        flash.words[i] = static_cast<uint16_t>(100 * (i + 1));
    device.replies[3] = device_test::reply(flash);
    bool ok = false;
    uint16_t seen_co2 = 0;
    // The hook edits the record even when it then answers Cancel, so the first run also shows that
    // such an edit is dropped: only the read, function 3, is sent.
    zt827_flash_dialog.set([&](QWidget *, zt827_flash_form_t &f) {
        seen_co2 = f.co2;
        f.record.words[4] = 55;
        return ok;
    });
    EXPECT_EQ(device.ExecuteCommand(ZT827_CMD_FLASH, 0, 0), 0);
    EXPECT_EQ(device.functions(), std::vector<int>{3});
    EXPECT_EQ(seen_co2, 812);
    ok = true;
    device.sent.clear();
    EXPECT_EQ(device.ExecuteCommand(ZT827_CMD_FLASH, 0, 0), 1);
    ASSERT_EQ(device.functions(), (std::vector<int>{3, 4}));
    const zt827_flash_record_t w =
        co2_wire<zt827_flash_record_t>(device.sent[1], vqxc_zt827_flash_serialize);
    // Word 4 was read as 500 and must come back as the edited 55; the others return as read,
    // because the whole record is written and not just the changed word.
    for (int i = 0; i < VQXC_ZT827_FLASH_WORDS; ++i)
        EXPECT_EQ(w.words[i], i == 4 ? 55 : 100 * (i + 1)) << i;

    device.sent.clear();
    zt827_calibration_dialog.set([&](QWidget *, zt827_calibration_form_t &f) {
        seen_co2 = f.co2;
        f.co2 = 1000;
        return ok;
    });
    // ok is still true from the flash part. The value sent is the 1000 left in the form, not the
    // reading of 812 it was opened with, and no read goes before it.
    EXPECT_EQ(device.ExecuteCommand(ZT827_CMD_CALIBRATION, 0, 0), 1);
    ASSERT_EQ(device.functions(), std::vector<int>{5});
    EXPECT_EQ(co2_wire<uint16_t>(device.sent[0], vqxc_zt827_calibration_serialize), 1000);
    ok = false;
    device.sent.clear();
    EXPECT_EQ(device.ExecuteCommand(ZT827_CMD_CALIBRATION, 0, 0), 0);
    EXPECT_TRUE(device.sent.empty());
    zt827_info_dialog.clear();
    zt827_flash_dialog.clear();
    zt827_calibration_dialog.clear();
}

// The ZT667's information: the model text by its two variant bytes, the version after it, the
// calibration date, address and serial.
TEST(SmallModels, ZT667InformationTexts)
{
    // A missing humidity channel adds T and the second byte adds E after it, so {0, 1} gives
    // "ZT-667TE" and {1, 0} the bare "ZT-667".
    const struct {
        uint8_t humidity, e;
        const char *model;
    } cases[] = {{1, 1, "ZT-667E"}, {1, 0, "ZT-667"}, {0, 1, "ZT-667TE"}, {0, 0, "ZT-667T"}};
    device_test::offline_site<> s({{1, "ZT667"}});
    CDeviceZT667 device(s.library[1], &s.site);
    // The forms are collected over the cases, and back() is the one just shown.
    std::vector<zt667_info_form_t> seen;
    zt667_info_dialog.set([&](QWidget *, const zt667_info_form_t &f) {
        seen.push_back(f);
        return true;
    });
    for (const auto &c : cases) {
        SCOPED_TRACE(c.model);
        zt667_data_t d{};
        d.address = 6;
        d.serial = 4321;
        d.version = 10203;
        d.humidity_present = c.humidity;
        d.e_variant = c.e;
        d.year = 2024;
        d.month = 3;
        d.day = 9;
        device_test::record(s.library[1], d);
        EXPECT_TRUE(device.IsCommandEnabled(ZT667_CMD_INFO, 0));
        EXPECT_EQ(device.ExecuteCommand(ZT667_CMD_INFO, 0, 0), 1);
        ASSERT_FALSE(seen.empty());
        EXPECT_EQ(seen.back().model.toStdString(), c.model);
        EXPECT_EQ(seen.back().version.toStdString(), std::string(c.model) + " v1.2.3 ");
        // Month and day are padded to two digits, so 3 and 9 become "03-09", and the text ends
        // with a space.
        EXPECT_EQ(seen.back().date.toStdString(), "2024-03-09 ");
        EXPECT_EQ(seen.back().address.toStdString(), "6");
        EXPECT_EQ(seen.back().serial.toStdString(), "4321");
    }
    // Only with communication.
    device_test::record(s.library[1], zt667_data_t{}, 3);
    EXPECT_FALSE(device.IsCommandEnabled(ZT667_CMD_INFO, 0));
    // This command needs no communication: it stays enabled in state 3 and reports success.
    EXPECT_TRUE(device.IsCommandEnabled(ZT667_CMD_NOTHING, 0));
    EXPECT_EQ(device.ExecuteCommand(ZT667_CMD_NOTHING, 0, 0), 1);
    zt667_info_dialog.clear();
}

// The ZT672's configuration: a failed read shows 4968 after the request's own error, Cancel
// writes nothing and counts as done, OK writes the edited record, a failed write shows 4960.
TEST(SmallModels, ZT672Configuration)
{
    device_test::offline_site<> s({{1, "ZT672"}});
    device_test::scripted<CDeviceZT672> device(s.library[1], &s.site);
    device_test::record(s.library[1], zt672_data_t{});
    zt672_config_record_t config{};
    std::strcpy(config.name, "Klimat");
    config.rh_max = 80;
    int answer = 0; // 0 cancel, 1 OK
    // The name check shows that the dialog gets the record just read. The change from 80 to 85 is
    // made before the answer, so Cancel has an edit to discard.
    zt672_config_dialog.set([&](QWidget *, CDeviceGeneric &, zt672_config_record_t &c) {
        EXPECT_STREQ(c.name, "Klimat");
        c.rh_max = 85;
        return answer == 1;
    });
    EXPECT_TRUE(device.IsCommandEnabled(ZT672_CMD_CONFIG, 0));
    const struct {
        const char *what;
        bool read_ok, write_ok;
        int answer;
        bool result;
        // Function 4 reads the configuration and 2 writes it. A failed read must end the routine
        // there, even though the answer prepared for that case is OK.
        std::vector<int> sent;
        const char *box; // the routine's own message, "" none
    } cases[] = {
        {"read fails", false, true, 1, false, {4}, "Błąd odczytu konfiguracji"},
        {"cancel", true, true, 0, true, {4}, ""},
        {"written", true, true, 1, true, {4, 2}, ""},
        {"write fails", true, false, 1, false, {4, 2}, "Błąd w trakcie zapisu konfiguracji"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        device.sent.clear();
        // Both sides of the conditional need a common type, so the failing lambda is wrapped in
        // reply_t.
        device.replies[4] = c.read_ok ? device_test::reply(config)
                                      : device_test::reply_t([](CDeviceRequest *) {
                                            return false;
                                        });
        device.replies[2] = [&c](CDeviceRequest *) { return c.write_ok; };
        answer = c.answer;
        // A failed request shows an error of its own before the routine's message, so there are
        // more answers than one and the last box is the one compared.
        vqxw::message_box_script boxes({vqxw::IDOK, vqxw::IDOK, vqxw::IDOK});
        EXPECT_EQ(device.ExecuteCommand(ZT672_CMD_CONFIG, 0, 0), c.result ? 1 : 0);
        EXPECT_EQ(device.functions(), c.sent);
        const auto shown = boxes.boxes();
        if (*c.box != '\0') {
            ASSERT_FALSE(shown.empty());
            EXPECT_EQ(shown.back().text.toStdString(), c.box);
        } else {
            EXPECT_TRUE(shown.empty()) << device_test::boxes(boxes);
        }
        // Only the cases that got as far as the write. The one whose write fails is included, so
        // it too must have sent the edited record.
        if (c.sent.size() == 2) {
            const auto w =
                co2_wire<zt672_config_record_t>(device.sent[1], vqxc_zt672_config_serialize);
            EXPECT_EQ(w.rh_max, 85);
            EXPECT_STREQ(w.name, "Klimat");
        }
    }
    zt672_config_dialog.clear();
    // The record has not changed since the command was enabled above; only the dialog is gone, and
    // that alone disables it.
    EXPECT_FALSE(device.IsCommandEnabled(ZT672_CMD_CONFIG, 0));
}

// The commands of the small models and the instruments that only answer: enabled and done; the
// MPP04 and PCC50 logged data answer failure without a request; the WXT520 reset needs the
// communication and asks first; the camera's default view opens nothing.
TEST(SmallModels, InstrumentCommands)
{
    device_test::offline_site<> s({{1, "ZT691"}, {2, "MPP04"}, {3, "PCC50"}, {4, "SR50A"},
                                   {5, "ODE2"}, {6, "WXT520"}, {7, "PLANET_ICA102"},
                                   {8, "ZT548SER"}});
    device_test::scripted<CDeviceZT691> zt691(s.library[1], &s.site);
    device_test::scripted<CDeviceMPP04> mpp04(s.library[2], &s.site);
    device_test::scripted<CDevicePCC50> pcc50(s.library[3], &s.site);
    device_test::scripted<CDeviceSR50A> sr50a(s.library[4], &s.site);
    device_test::scripted<CDeviceODE2> ode2(s.library[5], &s.site);
    device_test::scripted<CDeviceWXT520> wxt520(s.library[6], &s.site);
    device_test::scripted<CDevicePlanetICA102> planet(s.library[7], &s.site);
    const struct {
        CDeviceModelBase *device;
        int command;
    } nothing[] = {{&zt691, ZT691_CMD_COMM}, {&mpp04, MPP04_CMD_COMM}, {&pcc50, PCC50_CMD_COMM},
                   {&sr50a, SR50A_CMD_NOTHING}, {&ode2, ODE2_CMD_NOTHING}};
    // No current-data record has been loaded for these devices, so their commands must not depend
    // on one.
    for (const auto &n : nothing) {
        SCOPED_TRACE(n.command);
        EXPECT_TRUE(n.device->IsCommandEnabled(n.command, 0));
        EXPECT_EQ(n.device->ExecuteCommand(n.command, 0, 0), 1);
    }
    device_test::opened_windows opened;
    for (CDeviceModelBase *d :
         {static_cast<CDeviceModelBase *>(&mpp04), static_cast<CDeviceModelBase *>(&pcc50)}) {
        EXPECT_EQ(d->ExecuteCommand(DEVICE_CMD_GRAPH_24H, 0, 0), 0);
        EXPECT_EQ(d->ExecuteCommand(DEVICE_CMD_DATABASE, 0, 0), 0);
    }
    EXPECT_TRUE(opened.empty());
    // Item 2 opens a window. The -1 of a group header also returns 1 but opens nothing, so the
    // count stays at 1.
    EXPECT_EQ(sr50a.ExecuteCommand(DEVICE_CMD_GRAPH_24H, 2, 0), 1);
    EXPECT_EQ(opened.size(), 1u);
    EXPECT_EQ(sr50a.ExecuteCommand(DEVICE_CMD_GRAPH_24H, -1, 0), 1);
    EXPECT_EQ(opened.size(), 1u);
    device_log_data_opener.clear();
    EXPECT_TRUE(mpp04.sent.empty());
    EXPECT_TRUE(pcc50.sent.empty());

    // This device's record is a plain array of bytes. Its content is all zero both times, so only
    // the state, 3 and then 0, changes the enabling.
    device_test::record(s.library[6], std::array<uint8_t, VQXS_WXT520_DATA_SIZE>{}, 3);
    EXPECT_FALSE(wxt520.IsCommandEnabled(WXT520_CMD_RESET, 0));
    device_test::record(s.library[6], std::array<uint8_t, VQXS_WXT520_DATA_SIZE>{}, 0);
    EXPECT_TRUE(wxt520.IsCommandEnabled(WXT520_CMD_RESET, 0));
    {
        vqxw::message_box_script boxes({vqxw::IDNO, vqxw::IDYES});
        // A declined reset returns 0, unlike the erase question of the CO2 meters, where No
        // returns 1.
        EXPECT_EQ(wxt520.ExecuteCommand(WXT520_CMD_RESET, 0, 0), 0);
        EXPECT_TRUE(wxt520.sent.empty());
        EXPECT_EQ(wxt520.ExecuteCommand(WXT520_CMD_RESET, 0, 0), 1);
        EXPECT_EQ(wxt520.functions(), std::vector<int>{2});
        // The reset is its function number alone, with no data in the request.
        EXPECT_TRUE(wxt520.sent[0].request.empty());
        ASSERT_EQ(boxes.boxes().size(), 2u);
        EXPECT_EQ(boxes.boxes()[0].text.toStdString(),
                  "Na pewno zresetować pomiary w urządzeniu?");
        EXPECT_EQ(boxes.boxes()[0].type, vqxw::MB_YESNO);
    }
    // "Podgląd" is the camera's default row, but its default view opens nothing.
    const site_command_row_t *rows = planet.GetCommandTable();
    // Here the default is the second row. Code that takes the first row of a table as its default
    // would be wrong for this device.
    EXPECT_EQ(rows[1].command, PLANET_CMD_PREVIEW);
    EXPECT_EQ(rows[1].is_default, 1);
    planet.OpenDefaultView();
    EXPECT_TRUE(planet.sent.empty());
    EXPECT_FALSE(planet.IsCommandEnabled(PLANET_CMD_STATUS, 0));
}

// The ODE2's routines: the speed limit starts from the present one, is sent with mode 0, and a
// value outside 1-600 is not sent; the mode is its byte alone.
TEST(SmallModels, ODE2SpeedLimitAndMode)
{
    device_test::offline_site<> s({{1, "ODE2"}});
    device_test::scripted<CDeviceODE2> device(s.library[1], &s.site);
    ode2_data_t d{};
    // The form counts in steps of one decimal place, so 345 is shown as 34.5 and the limits 1 and
    // 600 as 0.1 and 60.0.
    d.frequency = 345;
    d.mode = 2;
    device_test::record(s.library[1], d);
    int value = 0;
    ode2_speed_limit_form_t seen;
    ode2_speed_limit_dialog.set([&](QWidget *, ode2_speed_limit_form_t &f) {
        seen = f;
        f.value = value;
        return true;
    });
    // The hook accepts whatever it is given, so the range has to be checked after the dialog as
    // well. 0 and 601 lie just outside the limits.
    for (int v : {0, -5, 601}) {
        value = v;
        EXPECT_FALSE(device.EditSpeedLimit()) << v;
    }
    EXPECT_TRUE(device.sent.empty());
    EXPECT_EQ(seen.value, 345);
    EXPECT_EQ(seen.minimum, 1);
    EXPECT_EQ(seen.maximum, 600);
    EXPECT_EQ(seen.decimals, 1);
    // The upper limit itself is allowed.
    value = 600;
    EXPECT_TRUE(device.EditSpeedLimit());
    ASSERT_EQ(device.functions(), std::vector<int>{1000});
    const ode2_setting_t w = co2_wire<ode2_setting_t>(device.sent[0], vqxs_ode2_speed_serialize);
    EXPECT_EQ(w.speed, 600);
    // The device's present mode is 2, but the speed request does not carry it.
    EXPECT_EQ(w.mode, 0);
    device.sent.clear();
    EXPECT_TRUE(device.SetMode(3));
    // The mode goes out with a function of its own, 2, while the speed limit uses 1000. No dialog
    // takes part.
    ASSERT_EQ(device.functions(), std::vector<int>{2});
    EXPECT_EQ(co2_wire<ode2_setting_t>(device.sent[0], vqxs_ode2_mode_serialize).mode, 3);
    ode2_speed_limit_dialog.clear();
}

// The WSH status text: nothing while the status-valid byte is clear, whatever the flags hold;
// else one line per set flag in their order, "\r\n" between them.
TEST(SmallModels, WSHStatusText)
{
    const struct {
        // Byte 38 is the status-valid byte. Bytes 0, 1, 3, 5 and 6 have a text; 2, 4, 7 and 8 do
        // not, so the fourth case sets eight bytes and still gives three lines.
        std::vector<int> set; // bytes set
        int lines;
        const char *text;
    } cases[] = {
        {{0, 1, 3, 5, 6}, 0, ""},
        {{38}, 0, ""},
        {{38, 1}, 1, "Napięcie akumulatora jest zbyt niskie."},
        {{38, 0, 3, 6, 2, 4, 7, 8},
         3,
         "Napięcie akumulatora jest zbyt wysokie.\r\nZwarcie.\r\nRęczne ograniczenie prędkości."},
        {{38, 0, 1, 3, 5, 6},
         5,
         "Napięcie akumulatora jest zbyt wysokie.\r\nNapięcie akumulatora jest zbyt niskie.\r\n"
         "Zwarcie.\r\nHamulec przekroczenia prędkości.\r\nRęczne ograniczenie prędkości."},
    };
    for (const auto &c : cases) {
        uint8_t record[VQXS_WSH_DATA_SIZE] = {};
        for (int b : c.set)
            record[b] = 1;
        // Starting from a text that is not empty shows that the routine replaces it even when it
        // reports 0 lines.
        QString text = QStringLiteral("old");
        EXPECT_EQ(CDeviceWSH::GetStatusText(record, text), c.lines);
        EXPECT_EQ(text.toStdString(), c.text);
    }
}

// Every class of this issue is made by the factory for its type code, with its table, its
// default row and its alarm table where it has one.
TEST(SmallModels, FactoryRows)
{
    // The type codes have to be registered before CreateDevices below, which makes the objects
    // through them.
    DeviceRegisterCO2Meters();
    DeviceRegisterSmallModels();
    DeviceRegisterInstruments();
    const struct {
        const char *model;
        std::function<bool(CDeviceGeneric *)> is;
        int data_command;
    } rows[] = {
        {"ZT820",
         [](CDeviceGeneric *d) { return co2_is<CDeviceZT820>(d) && !co2_is<CDeviceZT824>(d); },
         3301},
        {"ZT824", co2_is<CDeviceZT824>, 4701},
        {"ZT827", co2_is<CDeviceZT827>, 5901},
        {"ZT821", co2_is<CDeviceZT821>, 3501},
        {"ZT548SER", co2_is<CDeviceZT548Ser>, 5802},
        {"ZT647GPRS", co2_is<CDeviceZT647GPRS>, 4001},
        {"ZT667", co2_is<CDeviceZT667>, 4801},
        {"ZT672", co2_is<CDeviceZT672>, 8601},
        {"ZT691", co2_is<CDeviceZT691>, 3001},
        {"MA500", co2_is<CDeviceMA500>, 6301},
        {"MEMMERT", co2_is<CDeviceMemmert>, 7601},
        {"MML16R", co2_is<CDeviceMML16R>, 6601},
        {"MPP04", co2_is<CDeviceMPP04>, 2601},
        {"ODE2", co2_is<CDeviceODE2>, 5501},
        {"PCC50", co2_is<CDevicePCC50>, 2901},
        {"PLANET_ICA102", co2_is<CDevicePlanetICA102>, 2101},
        {"SR50A", co2_is<CDeviceSR50A>, 4601},
        {"WSH", co2_is<CDeviceWSH>, 8201},
        {"WXT520", co2_is<CDeviceWXT520>, 5402},
    };
    // The site starts without devices. They are put straight into the exchange's map below, so
    // that the menu creates the objects from their type codes as it would for a site's own.
    device_test::offline_site<> s({});
    // A cast to a reference throws std::bad_cast if the exchange is of another class, so a wrong
    // set-up cannot go on with a null pointer.
    auto &map = dynamic_cast<vqxc::table_exchange &>(s.site.exchange()).device_map();
    int number = 1;
    for (const auto &r : rows) {
        // Devices are numbered from 1 in the order of the rows, and the second loop counts the
        // same way. Inserting a row shifts the numbers after it.
        map[static_cast<uint16_t>(number)] = std::make_unique<vqxc::device>(
            nullptr, nullptr, nullptr, "x", number, (std::string("P") + r.model).c_str(), r.model);
        ++number;
    }
    // Called once the map is complete, because the objects looked up below are made from its
    // entries.
    s.parts.MenuOf(s.site)->CreateDevices();
    number = 1;
    for (const auto &r : rows) {
        SCOPED_TRACE(r.model);
        CDeviceGeneric *device = FindDevice(s.site, number++, false);
        ASSERT_NE(device, nullptr);
        EXPECT_TRUE(r.is(device));
        const site_command_row_t *table = device->GetCommandTable();
        ASSERT_NE(table, nullptr);
        EXPECT_EQ(table->command, r.data_command);
    }
    // Number 6 is the sixth row, the ZT647GPRS. If the rows are reordered, this number has to
    // follow.
    const device_alarm_entry_t *alarms = FindDevice(s.site, 6, false)->GetAlarmTable();
    ASSERT_NE(alarms, nullptr);
    EXPECT_EQ(CDeviceGeneric::GetAlarmEntryText(&alarms[4]).toStdString(),
              "Wilgnotność względna - próg dolny");
    EXPECT_EQ(CDeviceGeneric::GetAlarmEntryText(&alarms[7]).toStdString(),
              "Ciśnienie - próg górny");
    // Sixteen alarms take indexes 0 to 15, the last with id 16, and the end mark follows at index
    // 16. A walk over the table depends on that mark to stop.
    EXPECT_EQ(alarms[15].id, 16);
    EXPECT_EQ(alarms[16].id, DEVICE_ALARM_END);
    // The registrations are global and are undone here, so that later tests in the same program do
    // not start with them.
    DeviceUnregisterCO2Meters();
    DeviceUnregisterSmallModels();
    DeviceUnregisterInstruments();
}

} // namespace co2_small_test
