// The ZT-681 data concentrator and the ZT-684 weather station over a scripted device port: a
// site that is not connected, library devices whose current-data records the test codes with
// the models' codecs, device objects whose calls answer from a script (records through the
// functions' codecs, raw replies framed as the engine frames them). The command tables and
// their enabling, the choice between the cached data, the server's read and the direct read,
// the extension inputs' output shift, the alarm output's acknowledgement, the settings sheet's
// texts and mode bytes, the ST62 calibration, the firmware request and its step texts, and the
// modules' series.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "client/site_exchange.h"
#include "common/pbuf.h"
#include "device/device_factory.h"
#include "device/device_generic.h"
#include "device/device_string_ids.h"
#include "device/zt681_device.h"
#include "device/zt684_device.h"
#include "site/site.h"
#include "site/site_config.h"
#include "site/site_menu.h"
#include "ui/message_box.h"
#include "ui/strings.h"
#include "site_engine_fixture.h"
#include "device_test_support.h"
#include "vqx_test.h"

namespace {

// The current-data record at the model's own record format.
template <class T> void zt68x_record(vqxc::device *device, const T &record, int32_t state = 0)
{
    // The format version is looked up from the library device itself, so one helper serves both
    // models. State 0, the default, is a device that communicates; the tests pass 5 for one that
    // is out of communication.
    device_test::record_at(device, record, device_test::model_version(device), state);
}

// The logged-data windows opened (their images removed at the end).
struct zt68x_opened {
    // The opener is one shared hook and the lambda keeps this object's address, so only one
    // instance may be alive at a time and it must not be moved. Instances made inside a loop end
    // with their pass, which frees the hook for the next one.
    zt68x_opened()
    {
        device_log_data_opener.set([this](CDeviceGeneric &, const device_log_open_t &open) {
            // The image is read while the window is being opened, because the tests compare its
            // bytes later. A window on the cached data has no image path and leaves this string
            // empty.
            std::string bytes;
            if (!open.image_path.isEmpty()) {
                std::ifstream in(open.image_path.toStdString(), std::ios::binary);
                bytes.assign(std::istreambuf_iterator<char>(in), {});
            }
            // Both vectors grow together on every call, even for a window without an image, so
            // images[i] always belongs to windows[i].
            windows.push_back(open);
            images.push_back(bytes);
            return true;
        });
    }
    ~zt68x_opened()
    {
        // The hook goes first, since its lambda points into this object and must not be callable
        // once the vectors are gone. The image files are then deleted from the recorded paths,
        // which are therefore kept for the whole life of the object.
        device_log_data_opener.clear();
        for (const auto &w : windows)
            if (!w.image_path.isEmpty())
                QFile::remove(w.image_path);
    }
    std::vector<device_log_open_t> windows;
    std::vector<std::string> images;
};

// Fields not named here stay zero. The automatic reading takes three values in these tests: 0 for
// off, 1 for on and -1 for the default, which is why it is narrowed to a signed byte.
vqxs_device_comm_settings_t zt68x_comm(int auto_read, int auto_clock = 0)
{
    vqxs_device_comm_settings_t c{};
    c.auto_log_read = static_cast<int8_t>(auto_read);
    c.auto_sync_clock = static_cast<int8_t>(auto_clock);
    c.poll_period = 1000;
    return c;
}

// Builds a request body word by word in little-endian order whatever the host's own order is. For
// example {1, 0} becomes the eight bytes 01 00 00 00 00 00 00 00.
std::string zt68x_bytes(const std::vector<uint32_t> &words)
{
    std::string out;
    for (uint32_t w : words) {
        char b[4];
        qToLittleEndian(w, b);
        out.append(b, 4);
    }
    return out;
}

// The rows of a table as {command, caption, tool bar, panel, default} up to its end.
std::vector<std::vector<int>> zt68x_rows(const site_command_row_t *rows)
{
    // The walk depends on the closing row and has no other bound. That row is not copied, while
    // rows with command 0 are, so their places in the table are compared too.
    std::vector<std::vector<int>> out;
    for (const site_command_row_t *r = rows; r->command != SITE_COMMAND_TABLE_END; ++r)
        out.push_back({r->command, r->caption_id, r->on_tool_bar, r->in_panel, r->is_default});
    return out;
}

} // namespace

TEST(Zt68xDevices, CommandTablesAlarmsAndFunctionTexts)
{
    // The devices are numbered 1 and 2, and the library array is indexed by these same numbers,
    // not from 0.
    device_test::offline_site<'M'> s({{1, "ZT681"}, {2, "ZT684"}});
    CDeviceZT681 zt681(s.library[1], &s.site);
    CDeviceZT684 zt684(s.library[2], &s.site);
    // A row with command 0 has no caption but still carries its own flags: {0, 0, 0, 1, 0} counts
    // for the panel only, {0, 0, 1, 1, 0} for the tool bar as well, and all zeros for neither.
    const std::vector<std::vector<int>> rows681 = {
        {1102, 1289, 0, 1, 1}, {1103, 1290, 1, 1, 0}, {0, 0, 0, 1, 0},
        {1106, 1092, 1, 1, 0}, {1105, 1091, 1, 1, 0}, {1104, 1074, 0, 0, 0},
        {0, 0, 1, 1, 0},       {4, 1470, 1, 1, 0},    {5, 1310, 1, 1, 0},
        {6, 1382, 1, 1, 0},    {7, 1287, 1, 0, 0},    {0, 0, 0, 0, 0},
        {1108, 1602, 0, 0, 0}, {1109, 1093, 0, 0, 0}, {1110, 2457, 0, 0, 0},
        {0, 0, 0, 0, 0},       {1101, 1295, 0, 0, 0},
    };
    EXPECT_EQ(zt68x_rows(zt681.GetCommandTable()), rows681);
    // Two rows are marked as default here, 1201 and 1202, against one in the table above. Commands
    // 4 to 7 have the same captions and flags in both tables.
    const std::vector<std::vector<int>> rows684 = {
        {1201, 1058, 0, 1, 1}, {1202, 1289, 0, 1, 1}, {0, 0, 0, 0, 0},
        {1205, 1073, 1, 1, 0}, {1210, 1076, 1, 1, 0}, {1206, 1074, 0, 0, 0},
        {1213, 1295, 0, 0, 0}, {0, 0, 1, 1, 0},       {4, 1470, 1, 1, 0},
        {5, 1310, 1, 1, 0},    {6, 1382, 1, 1, 0},    {7, 1287, 1, 0, 0},
        {1209, 1093, 0, 0, 0}, {0, 0, 0, 0, 0},       {1207, 1161, 0, 0, 0},
        {1204, 1605, 0, 0, 0}, {1212, 1606, 0, 0, 0}, {1211, 1607, 0, 0, 0},
        {1203, 1077, 0, 0, 0},
    };
    EXPECT_EQ(zt68x_rows(zt684.GetCommandTable()), rows684);
    // Every caption has its text.
    for (const auto *rows : {zt681.GetCommandTable(), zt684.GetCommandTable()})
        for (const site_command_row_t *r = rows; r->command != SITE_COMMAND_TABLE_END; ++r)
            if (r->command != 0) {
                // Rows with command 0 are passed over because their caption id is 0 and names no
                // text. The command number is printed on failure, as the caption alone would not
                // tell the row.
                EXPECT_FALSE(vqxw::load_string(unsigned(r->caption_id)).isEmpty()) << r->command;
            }

    // The ZT681's alarms: no sensor on input n is id 16 + n, its threshold id n.
    const device_alarm_entry_t *a = zt681.GetAlarmTable();
    // The checks below index straight into the table, so a null pointer has to end the test here.
    // The table holds 16 sensor alarms, then 16 threshold alarms, then the end row: index 15 is
    // input 16, with id 16 + 16 = 32.
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a[0].id, 17);
    EXPECT_EQ(CDeviceGeneric::GetAlarmEntryText(&a[0]).toStdString(), "Brak czujnika na wejściu 1");
    EXPECT_EQ(a[15].id, 32);
    EXPECT_EQ(CDeviceGeneric::GetAlarmEntryText(&a[15]).toStdString(),
              "Brak czujnika na wejściu 16");
    // The second half starts again at id 1, so the ids do not rise through the table and an
    // entry's index cannot be used as its id.
    EXPECT_EQ(a[16].id, 1);
    EXPECT_EQ(CDeviceGeneric::GetAlarmEntryText(&a[16]).toStdString(), "Próg alarmowy na wejściu 1");
    EXPECT_EQ(CDeviceGeneric::GetAlarmEntryText(&a[31]).toStdString(),
              "Próg alarmowy na wejściu 16");
    // Index 32 follows the two groups of 16, which fixes the length of the table as well as its
    // contents.
    EXPECT_EQ(a[32].id, DEVICE_ALARM_END);
    const device_alarm_entry_t *b = zt684.GetAlarmTable();
    EXPECT_EQ(b[0].id, 10);
    EXPECT_EQ(CDeviceGeneric::GetAlarmEntryText(&b[0]).toStdString(), "Otwarcie drzwi stacji");
    EXPECT_EQ(b[1].id, DEVICE_ALARM_END);

    // Function texts; a number outside the model's range leaves the text as it was.
    struct text_case {
        // The expected text "keep" marks a number the model does not know. The cases sit right at
        // the edges: 25 is known to the ZT681 and 26 is not, 23 is known to the ZT684 and 24 is
        // not.
        CDeviceGeneric *device;
        int function;
        const char *text;
    } cases[] = {
        {&zt681, 1, "zapis danych"},       {&zt681, 25, "zapis danych"},
        {&zt681, 3, "zapis czasu"},        {&zt681, 4, "odczyt czasu"},
        {&zt681, 5, "kasowanie pamięci"},  {&zt681, 11, "odczyt pamięci"},
        {&zt681, 2, "odczyt danych"},      {&zt681, 26, "keep"},
        {&zt681, 0, "keep"},               {&zt684, 9, "zapis danych"},
        {&zt684, 23, "zapis danych"},      {&zt684, 10, "odczyt czasu"},
        {&zt684, 11, "zapis czasu"},       {&zt684, 21, "kasowanie pamięci"},
        {&zt684, 22, "oczyszczanie danych"}, {&zt684, 19, "odczyt danych"},
        {&zt684, 24, "keep"},
    };
    for (const auto &c : cases) {
        // The text is seeded anew for each case, so a "keep" that survives shows the call did not
        // touch it; a call that cleared the text would fail.
        QString text = QStringLiteral("keep");
        c.device->GetFunctionText(c.function, text);
        EXPECT_EQ(text.toStdString(), c.text) << c.function;
    }
}

// Enabling: the ZT681's device commands while it communicates; the ZT684's station commands
// only with the station flag set, those that talk to the controller with the state alone. A
// station command run anyway shows 5082 and sends nothing.
TEST(Zt68xDevices, EnablingByStateAndStationFlag)
{
    device_test::offline_site<'M'> s({{1, "ZT681"}, {2, "ZT684"}});
    device_test::scripted<CDeviceZT681> zt681(s.library[1], &s.site);
    device_test::scripted<CDeviceZT684> zt684(s.library[2], &s.site);
    // The settings command is off whenever no dialog is installed, as the last check of this test
    // shows. One is installed up front so that only the state and the station flag decide in
    // between.
    zt684_settings_dialog.set([](QWidget *, zt684_settings_form_t &) { return true; });
    zt68x_record(s.library[1], zt681_data_t{}, 5);
    zt684_device_data_t station{};
    zt68x_record(s.library[2], station, 5);
    for (int c : {1103, 1104, 1108, 1109, 1110})
        EXPECT_FALSE(zt681.IsCommandEnabled(c, 0)) << c;
    for (int c : {1203, 1204, 1205, 1206, 1207, 1209, 1210})
        EXPECT_FALSE(zt684.IsCommandEnabled(c, 0)) << c;

    // The same records are stored again with state 0, so any difference from the checks above
    // comes from the state alone.
    zt68x_record(s.library[1], zt681_data_t{});
    zt68x_record(s.library[2], station); // communicating, the station flag clear
    for (int c : {1104, 1108, 1109, 1110})
        EXPECT_TRUE(zt681.IsCommandEnabled(c, 0)) << c;
    // The dialogs of other folders are not there: their commands stay off.
    EXPECT_FALSE(zt681.IsCommandEnabled(ZT681_CMD_ALARMS, 0));
    EXPECT_FALSE(zt681.IsCommandEnabled(ZT681_CMD_DATA, 0));
    // These two need only a communicating controller; the loop after it holds the commands that
    // stay off until the station flag is set.
    for (int c : {1204, 1207})
        EXPECT_TRUE(zt684.IsCommandEnabled(c, 0)) << c;
    for (int c : {1205, 1206, 1209, 1210, 1211, 1212})
        EXPECT_FALSE(zt684.IsCommandEnabled(c, 0)) << c;
    {
        // The scripted answers live in their own block, so they are gone before the rest of the
        // test. The command is run although it is disabled, which shows that it checks the station
        // by itself and does not rely on the menu.
        vqxw::message_box_script boxes({vqxw::IDOK});
        EXPECT_EQ(zt684.ExecuteCommand(ZT684_CMD_SETTINGS, 0, 0), 0);
        ASSERT_EQ(boxes.boxes().size(), 1u);
        EXPECT_EQ(boxes.boxes()[0].text.toStdString(),
                  "Brak połączenia ze stacją meteo lub brak właściwego oprogramowania w stacji "
                  "meteo");
        // The refusal comes before any exchange, so not even the settings read goes out.
        EXPECT_TRUE(zt684.sent.empty());
    }
    station.station_ok = 1;
    // Changing the local struct has no effect on the device. The record has to be coded into the
    // library device again before the commands are asked.
    zt68x_record(s.library[2], station);
    for (int c : {1205, 1206, 1209, 1210})
        EXPECT_TRUE(zt684.IsCommandEnabled(c, 0)) << c;
    zt684_settings_dialog.clear();
    EXPECT_FALSE(zt684.IsCommandEnabled(ZT684_CMD_SETTINGS, 0));
}

// The ZT681's logged data: who reads the memory, by the communication settings' automatic
// reading and the record's reading count, and what opens.
TEST(Zt68xDevices, ZT681LoggedDataDecision)
{
    device_test::offline_site<'M'> s({{1, "ZT681"}});
    const std::string image = "FDB image of the concentrator";
    // Each case fixes the inputs and the full list of functions expected in order. With automatic
    // reading on and a running count of 12, function 100 is asked, the question is shown, and Yes
    // leads to 1005 and the image, while No ends with result 0 and no window. A box id of 0 means
    // that a box is expected but its text is not compared.
    struct decision_case {
        const char *what;
        int32_t state;
        int auto_read;
        uint16_t read_count;
        std::vector<int> answers;
        std::string reply; // function 1005's raw reply
        int result;
        std::vector<int> functions;
        std::vector<unsigned> boxes;
        int opened; // 0 nothing, 1 the cached data, 2 the image
    } cases[] = {
        {"out of communication", 5, 0, 0, {}, "", 1, {}, {}, 1},
        {"automatic reading off", 0, 0, VQXS_ZT681_NO_READ, {}, device_test::framed(image), 1,
         {100, 1005}, {}, 2},
        {"automatic reading idle", 0, 1, VQXS_ZT681_NO_READ, {}, "", 1, {100}, {}, 1},
        {"default reading idle", 0, -1, VQXS_ZT681_NO_READ, {}, "", 1, {100}, {}, 1},
        {"reading running, read directly", 0, 1, 12, {vqxw::IDYES}, device_test::framed(image), 1,
         {100, 1005}, {vqxw::IDS_ZT681_Q_DIRECT_READ}, 2},
        {"reading running, wait", 0, 1, 12, {vqxw::IDNO}, "", 0, {100},
         {vqxw::IDS_ZT681_Q_DIRECT_READ}, 0},
        {"empty memory", 0, 0, VQXS_ZT681_NO_READ, {}, device_test::framed(""), 1, {100, 1005},
         {vqxw::IDS_DEVICE_LOG_EMPTY}, 0},
        {"a reply its length does not match", 0, 0, VQXS_ZT681_NO_READ, {vqxw::IDOK},
         device_test::framed(image).substr(0, 10), 0, {100, 1005}, {0}, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // A new device object for each case starts with no recorded calls and no replies, so the
        // list of functions belongs to this case alone.
        device_test::scripted<CDeviceZT681> device(s.library[1], &s.site);
        zt681_data_t d{};
        d.read_count = c.read_count;
        zt68x_record(s.library[1], d, c.state);
        // Both replies are scripted in every case, even where no call is expected. A call made by
        // mistake therefore shows up in the list of functions.
        device.replies[100] = device_test::reply(zt68x_comm(c.auto_read));
        device.replies[1005] = device_test::raw(c.reply);
        zt68x_opened opened;
        vqxw::message_box_script boxes;
        for (int a : c.answers)
            boxes.push(a);
        EXPECT_EQ(device.ExecuteCommand(DEVICE_CMD_DATABASE, 0, 0), c.result);
        EXPECT_EQ(device.functions(), c.functions);
        const auto shown = boxes.boxes();
        // The loop below reads c.boxes by the index of the shown box, so the two sizes must agree
        // before it starts.
        ASSERT_EQ(shown.size(), c.boxes.size()) << device_test::boxes(boxes);
        for (size_t i = 0; i < shown.size(); ++i) {
            // This question carries the device's name and has to be formatted the same way to
            // compare. The other texts are compared as loaded.
            if (c.boxes[i] == vqxw::IDS_ZT681_Q_DIRECT_READ) {
                EXPECT_EQ(shown[i].text, vqxw::format_string(c.boxes[i], device.GetName()));
            } else if (c.boxes[i] != 0) {
                EXPECT_EQ(shown[i].text, vqxw::load_string(c.boxes[i]));
            }
        }
        if (!c.functions.empty()) {
            // Where anything was sent, function 100 came first, and it asks with 0. The clock test
            // expects 1 from the same function, so the ask value tells the two uses apart.
            EXPECT_EQ(device.sent[0].as<vqxs_device_comm_ask_t>().ask, 0);
        }
        // A missing window must stop the test here, because the branches below read windows[0].
        ASSERT_EQ(opened.windows.size(), c.opened == 0 ? 0u : 1u);
        if (c.opened == 1) {
            EXPECT_TRUE(opened.windows[0].image_path.isEmpty());
            EXPECT_EQ(opened.windows[0].option, 7);
        } else if (c.opened == 2) {
            const device_log_open_t &w = opened.windows[0];
            EXPECT_TRUE(QFileInfo(w.image_path).fileName().startsWith(QStringLiteral("vqx.")));
            EXPECT_TRUE(w.image_path.endsWith(QStringLiteral(".fdb")));
            // Both sides are turned into absolute paths, so a relative spelling or a trailing
            // slash in the image directory does not matter.
            EXPECT_EQ(QFileInfo(w.image_path).absolutePath(),
                      QDir(DeviceLogImageDir()).absolutePath());
            EXPECT_EQ(w.title.toStdString(),
                      "MZT681: bezpośredni odczyt z pamięci rejestracji");
            // The reply was framed, yet the file equals the bare image, so the framing has been
            // taken off before the file is written.
            EXPECT_EQ(opened.images[0], image);
        }
    }
    // A group header does nothing; the direct read of its own command (1005) opens the image
    // with option -1.
    device_test::scripted<CDeviceZT681> device(s.library[1], &s.site);
    zt68x_record(s.library[1], zt681_data_t{});
    EXPECT_EQ(device.ExecuteCommand(DEVICE_CMD_GRAPH_24H, -1, 0), 1);
    EXPECT_TRUE(device.sent.empty());
    device.replies[1005] = device_test::raw(device_test::framed(image));
    zt68x_opened opened;
    EXPECT_EQ(device.ExecuteCommand(ZT681_CMD_DIRECT_READ, 0, 0), 1);
    // The direct command goes straight to 1005. It does not ask for the communication settings
    // with function 100 as the logged-data command does.
    EXPECT_EQ(device.functions(), std::vector<int>{1005});
    ASSERT_EQ(opened.windows.size(), 1u);
    EXPECT_EQ(opened.windows[0].option, -1);
    EXPECT_EQ(opened.images[0], image);
}

// The extension inputs count their outputs from 5: shown less 4, written plus 4 (0 stays 0);
// the other inputs as they are.
TEST(Zt68xDevices, ZT681ExtensionOutputsShiftedBy4)
{
    // The extension inputs are those with n below the count: with a count of 3, input 2 is shifted
    // and input 3 is not. On input 1 a stored 6 is shown as 6 - 4 = 2, and a chosen 6 is written
    // as 6 + 4 = 10. A stored 4 is shown as 4, since only outputs from 5 up are lowered. Writing
    // 255 gives 255 and does not wrap round to 3.
    struct shift_case {
        uint8_t selection;
        int n;
        bool extension;
        int count;
        uint8_t shown, written;
    } cases[] = {
        {6, 1, true, 3, 2, 10}, {6, 4, true, 3, 6, 6},   {0, 1, true, 3, 0, 0},
        {4, 2, true, 3, 4, 8},  {6, 1, false, 3, 6, 6},  {6, 3, true, 3, 6, 6},
        {255, 0, true, 1, 251, 255},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.selection) << " on " << c.n);
        EXPECT_EQ(Zt681OutputShown(c.selection, c.n, c.extension, c.count), c.shown);
        EXPECT_EQ(Zt681OutputWritten(c.selection, c.n, c.extension, c.count), c.written);
    }

    device_test::offline_site<'M'> s({{1, "ZT681"}});
    device_test::scripted<CDeviceZT681> device(s.library[1], &s.site);
    zt68x_record(s.library[1], zt681_data_t{});
    zt681_alarm_settings_t read{};
    for (int n = 0; n < 16; ++n) {
        // The numbers read are deliberately wrong for their places, so the written record shows
        // that each entry is renumbered to n. The reserved bytes differ from entry to entry, so
        // one that is lost or lands in another entry is noticed.
        read.entry[n].input = uint8_t(40 + n);
        read.entry[n].reserved3 = uint8_t(0xA0 + n);
        read.entry[n].reserved9 = uint8_t(0xB0 + n);
    }
    // Entries 1 and 4 hold the same output 6 on either side of the extension's count of 3. The
    // first is shown as 2, the second stays 6.
    read.entry[1].output[0] = 6;
    read.entry[1].output[1] = 0;
    read.entry[4].output[0] = 6;
    read.entry[4].threshold[0] = -250;
    read.entry[4].value = 33;
    read.setting = 2;
    read.reserved161 = 0x61;
    read.field[3] = 0x3333;
    read.extension = 1;
    read.extension_count = 3;
    read.output_mode = 1;
    read.ack_supported = 1;
    device.replies[1000] = device_test::reply(read);
    std::vector<zt681_alarm_form_t> seen;
    bool ok = true;
    // The form is copied before it is edited, so the checks on it see what the device supplied.
    // The result comes from ok by reference, which lets the same handler play the cancel further
    // down.
    zt681_alarm_dialog.set([&](QWidget *, zt681_alarm_form_t &f) {
        seen.push_back(f);
        f.input[1].output[1] = 3;
        f.input[4].threshold[1] = -1;
        f.setting = 7;
        f.output_mode = 0;
        f.ack_supported = 0; // shown only
        f.extension_count = 9; // shown only
        return ok;
    });
    ASSERT_TRUE(device.EditAlarms());
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].input[1].output[0], 2);
    EXPECT_EQ(seen[0].input[4].output[0], 6);
    EXPECT_EQ(seen[0].input[4].threshold[0], -250);
    EXPECT_EQ(seen[0].input[4].value, 33);
    EXPECT_EQ(seen[0].field[3], 0x3333);
    EXPECT_TRUE(seen[0].extension);
    EXPECT_EQ(seen[0].extension_count, 3);
    ASSERT_EQ(device.functions(), (std::vector<int>{1000, 1001}));
    // The written record: decoded from the request as the engine would.
    zt681_alarm_settings_t written = read;
    for (int n = 0; n < 16; ++n)
        written.entry[n].input = uint8_t(n);
    written.entry[1].output[1] = 7; // 3 on an extension input
    written.entry[4].threshold[1] = -1;
    written.setting = 7;
    written.output_mode = 0;
    const auto sent = device.sent[1].as<zt681_alarm_settings_t>();
    // Comparing the whole record takes in the reserved bytes as well. Output 0 of entry 1 is
    // covered too: it was shown as 2 and must return as 2 + 4 = 6.
    EXPECT_EQ(std::memcmp(&sent, &written, sizeof sent), 0);
    // Cancel sends nothing.
    ok = false;
    device.sent.clear();
    EXPECT_FALSE(device.EditAlarms());
    EXPECT_EQ(device.functions(), std::vector<int>{1000});
    // The handler refers to local variables of this test, so it must not stay installed after they
    // are gone.
    zt681_alarm_dialog.clear();
}

// The alarm output's acknowledgement: refused on hardware without it (2458, nothing written);
// else asked, then 2 for the relay mode or 0.
TEST(Zt68xDevices, ZT681AcknowledgementOfTheAlarmOutput)
{
    device_test::offline_site<'M'> s({{1, "ZT681"}});
    // Function 1000 is read in every case, because the settings record is what tells whether the
    // hardware supports the acknowledgement. Function 25 follows only after Yes: output mode 1
    // sends 2, output mode 0 sends 0.
    struct ack_case {
        uint8_t supported, mode;
        int answer;
        bool result;
        std::vector<int> functions;
        int sent; // -1 none
    } cases[] = {
        {0, 1, vqxw::IDOK, false, {1000}, -1},
        {1, 1, vqxw::IDYES, true, {1000, 25}, 2},
        {1, 0, vqxw::IDYES, true, {1000, 25}, 0},
        {1, 1, vqxw::IDNO, false, {1000}, -1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.supported) << "/" << int(c.mode));
        device_test::scripted<CDeviceZT681> device(s.library[1], &s.site);
        zt68x_record(s.library[1], zt681_data_t{});
        zt681_alarm_settings_t r{};
        r.ack_supported = c.supported;
        r.output_mode = c.mode;
        device.replies[1000] = device_test::reply(r);
        vqxw::message_box_script boxes({c.answer});
        // The command returns an integer, so it is reduced to zero or not before it is compared
        // with the expected bool.
        EXPECT_EQ(device.ExecuteCommand(ZT681_CMD_ACK_OUTPUT, 0, 0) != 0, c.result);
        EXPECT_EQ(device.functions(), c.functions);
        ASSERT_EQ(boxes.boxes().size(), 1u);
        if (c.supported == 0) {
            EXPECT_EQ(boxes.boxes()[0].text.toStdString(),
                      "Kwitowanie alarmów nie jest obsługiwane w tej wersji sprzętu");
        } else {
            EXPECT_EQ(boxes.boxes()[0].text.toStdString(),
                      "MZT681: Wyłączyć brzęczyk/przekaźnik urządzenia włączony przez alarmy "
                      "programowe VQX?");
        }
        if (c.sent >= 0) {
            // Index 1 is the write, since the settings read comes first. Cases that write nothing
            // carry -1 and skip this, as there is no second call to look at.
            EXPECT_EQ(device.sent[1].as<zt681_value_t>().value, uint32_t(c.sent));
        }
    }
}

// The logging mode: pair n goes back as {n, the dialog's mode}; the clock asks with the
// communication settings' synchronisation flag; erase asks first.
TEST(Zt68xDevices, ZT681LogModeClockAndErase)
{
    device_test::offline_site<'M'> s({{1, "ZT681"}});
    device_test::scripted<CDeviceZT681> device(s.library[1], &s.site);
    zt68x_record(s.library[1], zt681_data_t{});
    zt681_log_mode_t mode{};
    for (int n = 0; n < 16; ++n) {
        // The input numbers run backwards while the modes follow the index, so a mode looked up by
        // its input number would differ from one taken by its position. For input 4 the first way
        // gives 11 % 3 = 2, the second 4 % 3 = 1.
        mode.input[n] = uint8_t(15 - n);
        mode.mode[n] = uint8_t(n % 3);
    }
    mode.period = 10;
    mode.full_mode = 1;
    device.replies[1002] = device_test::reply(mode);
    zt681_log_mode_dialog.set([](QWidget *, zt681_log_mode_form_t &f) {
        // The value 1 shows that the form takes the modes by position and ignores the input
        // numbers in the record.
        EXPECT_EQ(f.mode[4], 1);
        EXPECT_EQ(f.period, 10);
        f.mode[15] = 2;
        f.period = 60;
        f.full_mode = 0;
        return true;
    });
    ASSERT_TRUE(device.EditLogMode());
    ASSERT_EQ(device.functions(), (std::vector<int>{1002, 1003}));
    const auto written = device.sent[1].as<zt681_log_mode_t>();
    for (int n = 0; n < 16; ++n) {
        // The reversed numbers that were read are not sent back: each pair is numbered by its own
        // index. Only mode 15 differs from what was read, changed from 15 % 3 = 0 to 2.
        EXPECT_EQ(written.input[n], n);
        EXPECT_EQ(written.mode[n], n == 15 ? 2 : n % 3);
    }
    EXPECT_EQ(written.period, 60);
    EXPECT_EQ(written.full_mode, 0);
    zt681_log_mode_dialog.clear();

    device.sent.clear();
    // Automatic reading is off and clock synchronisation on; it is the second flag that makes the
    // question appear.
    device.replies[100] = device_test::reply(zt68x_comm(0, 1));
    {
        vqxw::message_box_script boxes({vqxw::IDYES});
        ASSERT_TRUE(device.SetClock());
        ASSERT_EQ(boxes.boxes().size(), 1u);
        EXPECT_EQ(boxes.boxes()[0].text,
                  vqxw::format_string(vqxw::IDS_DEVICE_CLOCK_AUTO_SYNC, device.GetName()));
    }
    ASSERT_EQ(device.functions(), (std::vector<int>{100, 3}));
    EXPECT_EQ(device.sent[0].as<vqxs_device_comm_ask_t>().ask, 1);

    device.sent.clear();
    {
        // The No script ends with this block, so that the Yes script below starts with its own
        // answers and its own list of boxes.
        vqxw::message_box_script boxes({vqxw::IDNO});
        EXPECT_FALSE(device.EraseMemory());
        EXPECT_TRUE(device.sent.empty());
        EXPECT_TRUE(boxes.boxes()[0].text.startsWith(
            QStringLiteral("MZT681: skasowanie pamięci rejestracji")));
    }
    vqxw::message_box_script boxes({vqxw::IDYES});
    EXPECT_TRUE(device.EraseMemory());
    EXPECT_EQ(device.functions(), std::vector<int>{5});
}

// The settings sheet's values: the texts as far as their fields end, the seventh text written
// after the first into the PIN's field, every text cut to its field with its zero, the mode's
// bytes.
TEST(Zt68xDevices, ZT684SettingsTextsAndModeBytes)
{
    zt684_settings_t r{};
    // The copied lengths include the closing zero: eight characters and one more byte. The rest of
    // the record is zero from its initialisation.
    std::memcpy(r.station_id, "METEO-01", 9);
    std::memcpy(r.gsm_pin, "1234", 5);
    std::memcpy(r.smsc, "+48601000310", 13);
    std::memcpy(r.gprs_password, "tajne-haslo", 12);
    std::memcpy(r.target_port, "5000", 5);
    r.log_period = 600;
    r.rain_calibration = 200;
    // Six different values, so two options exchanged in the conversion would show in the ordered
    // comparison below.
    r.option108 = 1, r.switch_on_advance = 2, r.switch_off_delay = 3, r.option111 = 4;
    r.registration_mode = 5, r.snow_present = 6;
    // The UTC offset and the option word have no check in the form. They are set here to show
    // further down that writing the form back leaves them as they were.
    r.utc_offset = 1;
    r.option_word = 0x4242;
    r.snow_height = 1500;
    r.modem_port_mode = 3;
    zt684_settings_form_t form;
    Zt684SettingsToForm(r, form);
    EXPECT_EQ(form.name.toStdString(), "METEO-01");
    EXPECT_EQ(form.text[0].toStdString(), "1234");
    // The first and the seventh text are both filled from the PIN field, so the sheet shows the
    // same PIN twice.
    EXPECT_EQ(form.text[6].toStdString(), "1234");
    EXPECT_EQ(form.text[1].toStdString(), "+48601000310");
    EXPECT_EQ(form.text[9].toStdString(), "tajne-haslo");
    EXPECT_EQ(form.text[11].toStdString(), "5000");
    EXPECT_EQ(form.log_period, 600);
    EXPECT_EQ(form.rain_calibration, 200u);
    EXPECT_EQ(std::vector<int>(form.option, form.option + 6), (std::vector<int>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(form.snow_height, 1500);
    EXPECT_EQ(form.mode, 3);

    // An unended field reads to its width.
    zt684_settings_t full = r;
    // All 16 bytes are filled and no zero is left, so reading must stop at the width of the field
    // and not run on into the next one.
    std::memset(full.gprs_apn, 'a', sizeof full.gprs_apn);
    Zt684SettingsToForm(full, form);
    EXPECT_EQ(form.text[7].toStdString(), std::string(16, 'a'));

    // The two PIN texts are made different to see which one is kept. The seventh is written later
    // and wins, so the record ends with 4321.
    form.text[0] = QStringLiteral("9999");
    form.text[6] = QStringLiteral("4321");
    form.text[1] = QString(40, QLatin1Char('7')); // 21 bytes: 20 characters and the zero
    form.name = QStringLiteral("STACJA-DLUGA-NAZWA");
    // The target starts as the full record and not as an empty one, because the conversion only
    // overwrites what the form holds.
    zt684_settings_t back = full;
    Zt684SettingsFromForm(form, back);
    EXPECT_STREQ(back.gsm_pin, "4321");
    EXPECT_EQ(std::string(back.smsc), std::string(20, '7'));
    // The identifier field takes nine bytes, so the 18 characters of the name are cut to eight and
    // the zero.
    EXPECT_EQ(std::string(back.station_id), "STACJA-D");
    // The 16 characters that were read do not fit again once the zero needs its place, so an
    // unended field comes back one character shorter.
    EXPECT_EQ(std::string(back.gprs_apn), std::string(15, 'a'));
    EXPECT_TRUE(vqxs_zt684_settings_terminated(back));
    EXPECT_EQ(back.utc_offset, 1);
    EXPECT_EQ(back.option_word, 0x4242);

    // Modes 1 and 2 each set a byte of their own, modes 3 and 4 share byte 122, and modes 0 and 5
    // leave all three clear. The mode itself goes to byte 193, which is what still tells 3 from 4
    // and 0 from 5.
    struct mode_case {
        uint8_t mode, byte12, byte116, byte122;
    } modes[] = {{0, 0, 0, 0}, {1, 1, 0, 0}, {2, 0, 1, 0},
                 {3, 0, 0, 1}, {4, 0, 0, 1}, {5, 0, 0, 0}};
    for (const auto &m : modes) {
        SCOPED_TRACE(int(m.mode));
        zt684_settings_t w{};
        // The flags start from 9, a value no mode writes, so a flag that the conversion left alone
        // instead of clearing would be noticed.
        w.flag = w.option112 = w.option117 = 9;
        form.mode = m.mode;
        Zt684SettingsFromForm(form, w);
        // The bytes are checked by their offset and not by field name, so a shift in the record's
        // layout fails here too.
        const auto *bytes = reinterpret_cast<const uint8_t *>(&w);
        EXPECT_EQ(bytes[12], m.byte12);
        EXPECT_EQ(bytes[116], m.byte116);
        EXPECT_EQ(bytes[122], m.byte122);
        EXPECT_EQ(bytes[193], m.mode);
    }
    Zt684SettingsFormWipe(form);
    for (const QString &t : form.text)
        EXPECT_TRUE(t.isEmpty());
}

// The settings routine: read (13), the sheet, written (14) with the sheet's values; Cancel
// writes nothing. The serial number, the ST62 calibration (its last six bytes) and status.
TEST(Zt68xDevices, ZT684SettingsSerialAndST62)
{
    device_test::offline_site<'M'> s({{1, "ZT684"}});
    device_test::scripted<CDeviceZT684> device(s.library[1], &s.site);
    zt684_device_data_t station{};
    station.station_ok = 1;
    zt68x_record(s.library[1], station);
    zt684_settings_t r{};
    std::memcpy(r.gsm_pin, "1234", 5);
    r.modem_port_mode = 1;
    device.replies[13] = device_test::reply(r);
    // The handler returns this variable by reference, so the same dialog first accepts and then
    // cancels.
    bool ok = true;
    zt684_settings_dialog.set([&](QWidget *, zt684_settings_form_t &f) {
        EXPECT_EQ(f.title, device.GetDisplayName());
        f.text[6] = QStringLiteral("5678");
        f.mode = 4;
        return ok;
    });
    ASSERT_TRUE(device.EditSettings());
    ASSERT_EQ(device.functions(), (std::vector<int>{13, 14}));
    const auto written = device.sent[1].as<zt684_settings_t>();
    EXPECT_STREQ(written.gsm_pin, "5678");
    EXPECT_EQ(written.modem_port_mode, 4);
    // Mode 4 is one of the two modes that set this option. The handler chose it in place of the
    // mode 1 that was read.
    EXPECT_EQ(written.option117, 1);
    EXPECT_EQ(written.flag, 0);
    ok = false;
    device.sent.clear();
    EXPECT_FALSE(device.EditSettings());
    EXPECT_EQ(device.functions(), std::vector<int>{13});
    zt684_settings_dialog.clear();

    device.sent.clear();
    device.replies[2] = device_test::reply(zt684_value_t{6840});
    zt684_serial_dialog.set([](QWidget *, zt684_serial_form_t &f) {
        EXPECT_EQ(f.serial, 6840);
        f.serial = 6841;
        return true;
    });
    ASSERT_TRUE(device.EditSerialNumber());
    ASSERT_EQ(device.functions(), (std::vector<int>{2, 3}));
    EXPECT_EQ(device.sent[1].as<zt684_value_t>().value, 6841u);
    zt684_serial_dialog.clear();

    device.sent.clear();
    zt684_calibration_t st62{};
    // The tail holds 1 to 20, so each value tells its own position.
    for (int i = 0; i < 20; ++i)
        st62.tail[i] = uint8_t(i + 1);
    device.replies[15] = device_test::reply(st62);
    zt684_calibration_dialog.set([](QWidget *, zt684_st62_form_t &f) {
        f.record.tail[19] = 0xEE;
        return true;
    });
    ASSERT_TRUE(device.CalibrateST62());
    ASSERT_EQ(device.functions(), (std::vector<int>{15, 16}));
    // The record written is another type than the one read and holds just six bytes. They are
    // tail[14] to tail[19], that is 15 to 19 and the 0xEE put in by the dialog.
    const auto cal = device.sent[1].as<zt684_st62_calibration_t>();
    EXPECT_EQ(std::vector<int>(cal.bytes, cal.bytes + 6),
              (std::vector<int>{15, 16, 17, 18, 19, 0xEE}));
    zt684_calibration_dialog.clear();

    device.sent.clear();
    int shown = 0;
    // The status uses the same read, function 15, and its dialog gets the form as const, so
    // nothing is written back. The value 1 is the first byte of the tail set up above.
    zt684_st62_info_dialog.set([&](QWidget *, const zt684_st62_form_t &f) {
        shown = f.record.tail[0];
        return true;
    });
    ASSERT_TRUE(device.ShowST62Status());
    EXPECT_EQ(device.functions(), std::vector<int>{15});
    EXPECT_EQ(shown, 1);
    zt684_st62_info_dialog.clear();
}

// The ZT684's logged data: the cached data out of communication; with the automatic reading
// off the direct read (an empty memory: 1354, nothing opens); with it on the database brought
// up to date unless nothing is left, then the cached data. The series of nine type-3 modules.
TEST(Zt68xDevices, ZT684LoggedDataDecisionAndSeries)
{
    device_test::offline_site<'M'> s({{1, "ZT684"}});
    const std::string image = "FDB image of the station";
    // Both requests go out as function 19 with five words, and only the words differ. The cases
    // therefore compare the whole request, because the function number alone could not tell the
    // direct read from the database update.
    const std::string direct = device_test::framed(zt68x_bytes({0, 0, 0, 2147483647u, 0}));
    const std::string database = device_test::framed(zt68x_bytes({1, 0, 1, 0, 0}));
    // The state is looked at before the station flag: a clear flag gives the message when
    // communicating, but the cached data in state 5. With automatic reading on, a count of 50 with
    // progress 500 sends one database request, while a count of 0 or the all-read progress sends
    // none. An empty memory gives result 0 here, against 1 on the ZT681.
    struct decision_case {
        const char *what;
        int32_t state;
        uint8_t station_ok, auto_read;
        uint32_t log_count;
        uint16_t progress;
        std::string reply;
        int result;
        std::vector<std::string> requests; // function 19's
        std::vector<unsigned> boxes;
        int opened;
    } cases[] = {
        {"station not ready", 0, 0, 0, 0, 0, "", 0, {}, {vqxw::IDS_ZT684_NO_STATION}, 0},
        {"automatic reading off", 0, 1, 0, 0, 0, device_test::framed(image), 1, {direct}, {}, 2},
        {"empty memory", 0, 1, 0, 0, 0, device_test::framed(""), 0, {direct},
         {vqxw::IDS_DEVICE_LOG_EMPTY}, 0},
        {"reading behind", 0, 1, 1, 50, 500, "", 1, {database}, {}, 1},
        {"memory empty", 0, 1, 1, 0, 500, "", 1, {}, {}, 1},
        {"all read", 0, 1, 1, 50, VQXS_ZT684_ALL_READ, "", 1, {}, {}, 1},
        // The record kept from before (a record only comes with a working state).
        {"out of communication", 5, 0, 0, 0, 0, "", 1, {}, {}, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        device_test::scripted<CDeviceZT684> device(s.library[1], &s.site);
        zt684_device_data_t d{};
        d.station_ok = c.station_ok;
        d.auto_read = c.auto_read;
        d.log_count = c.log_count;
        d.read_progress = c.progress;
        // Each type-3 module gives eight series, so the nine modules give the 72 names expected
        // below, from T0 of the first to T7 of the last.
        for (auto &m : d.module)
            m.type = 3;
        zt68x_record(s.library[1], d, c.state);
        device.replies[19] = device_test::raw(c.reply);
        zt68x_opened opened;
        vqxw::message_box_script boxes({vqxw::IDOK});
        EXPECT_EQ(device.ExecuteCommand(DEVICE_CMD_REPORT_24H, 0, 0), c.result);
        std::vector<std::string> requests;
        for (const auto &call : device.sent) {
            // Any other function in the list would mean that the decision uses more than the
            // record and function 19, for example a question about the communication settings.
            EXPECT_EQ(call.function, 19);
            requests.push_back(call.request);
        }
        EXPECT_EQ(requests, c.requests);
        const auto shown = boxes.boxes();
        ASSERT_EQ(shown.size(), c.boxes.size()) << device_test::boxes(boxes);
        for (size_t i = 0; i < shown.size(); ++i)
            EXPECT_EQ(shown[i].text, vqxw::load_string(c.boxes[i]));
        ASSERT_EQ(opened.windows.size(), c.opened == 0 ? 0u : 1u);
        // No window was opened in these cases, so there is nothing for the checks below to read.
        if (c.opened == 0)
            continue;
        const device_log_open_t &w = opened.windows[0];
        EXPECT_EQ(w.kind, 2);
        EXPECT_EQ(w.option, 7);
        ASSERT_EQ(w.series.size(), 72u);
        EXPECT_EQ(w.series[0], "Zaklad/MZT684/?/T0 AVG");
        EXPECT_EQ(w.series[71], "Zaklad/MZT684/?/T7 AVG");
        if (c.opened == 2) {
            EXPECT_EQ(opened.images[0], image);
            EXPECT_EQ(w.title.toStdString(), "MZT684: bezpośredni odczyt z pamięci rejestracji");
        } else {
            EXPECT_TRUE(w.image_path.isEmpty());
        }
    }

    // The series by module type, in module order with the input's name.
    struct series_case {
        uint32_t type;
        std::vector<std::string> suffixes;
    } types[] = {
        {0, {}},
        {1, {"RAIN"}},
        {2, {"RH AVG", "T AVG"}},
        {3, {"T0 AVG", "T1 AVG", "T2 AVG", "T3 AVG", "T4 AVG", "T5 AVG", "T6 AVG", "T7 AVG"}},
        {4, {"RH AVG", "T AVG", "P AVG"}},
        {5, {"P0 AVG", "P1 AVG"}},
        {6, {"V AVG", "DIR AVG"}},
        {7, {"S AVG", "TS"}},
        {8, {"S1 AVG", "S2 AVG"}},
        {9, {"P AVG"}},
        {10, {"V AVG"}},
        {11, {"P AVG", "C AVG", "RH AVG", "T AVG"}},
        {12, {"SNOW"}},
        {13, {}},
        {0xFFFFFFFFu, {}},
    };
    for (const auto &t : types) {
        zt684_device_data_t d{};
        // The type under test sits in module 2, named c, and a rain gauge in module 4, named e.
        // The rain gauge's path must still come last, so an unknown type such as 13 adds nothing
        // and does not end the walk. The modules left at type 0 add nothing either.
        d.module[2].type = t.type;
        d.module[4].type = 1;
        std::vector<std::string> expected;
        for (const auto &suffix : t.suffixes)
            expected.push_back("S/D/c/" + suffix);
        expected.push_back("S/D/e/RAIN");
        EXPECT_EQ(Zt684VariablePaths("S", "D", d, {"a", "b", "c", "d", "e"}), expected) << t.type;
    }
}

// The firmware: the chosen file's bytes and one zero byte as the engine's framed request, with
// the site dialog replaced by the station's; an empty file is sent as the zero byte alone; a
// cancelled choice sends nothing. The dialog's steps: each code's text, the bar at 7418's
// value, every other code the site dialog's.
TEST(Zt68xDevices, ZT684FirmwareRequestAndSteps)
{
    device_test::offline_site<'M'> s({{1, "ZT684"}});
    device_test::scripted<CDeviceZT684> device(s.library[1], &s.site);
    zt68x_record(s.library[1], zt684_device_data_t{});
    vqx_test::temp_dir dir("zt684-fw-");
    const std::string path = (dir.path() / "stacja.fw").string();
    const std::string empty = (dir.path() / "pusty.fw").string();
    {
        // The explicit length of 10 keeps the zero byte inside the data, where a plain C string
        // would end. The stream is a temporary, so the file is flushed and closed at the end of
        // the statement, before the device reads it.
        std::ofstream(path, std::ios::binary) << std::string("S1130100\0\x01", 10);
        // Opening the file for output is enough to create it with no content.
        std::ofstream(empty, std::ios::binary);
    }
    std::string chosen;
    QString title, filter;
    // The chooser reads the chosen path by reference, so each run below only changes that
    // variable. An empty path stands for a cancelled choice.
    DeviceSetFileChooser([&](QWidget *, const QString &t, const QString &f) {
        title = t;
        filter = f;
        return QString::fromStdString(chosen);
    });
    chosen = path;
    ASSERT_TRUE(device.LoadFirmware());
    EXPECT_EQ(title.toStdString(), "Ładowanie programu: wybierz plik");
    EXPECT_TRUE(filter.contains(QStringLiteral("*.fw")));
    ASSERT_EQ(device.functions(), std::vector<int>{9});
    // Ten bytes of the file and the added zero make 11. The inner zero and the bytes after it must
    // arrive too.
    EXPECT_EQ(device.sent[0].request, device_test::framed(std::string("S1130100\0\x01\0", 11)));
    EXPECT_FALSE(device.sent[0].codec);
    device.sent.clear();
    chosen = empty;
    ASSERT_TRUE(device.LoadFirmware());
    EXPECT_EQ(device.sent[0].request, device_test::framed(std::string(1, '\0')));
    device.sent.clear();
    chosen.clear();
    EXPECT_FALSE(device.LoadFirmware());
    EXPECT_TRUE(device.sent.empty());
    // The chooser refers to local strings of this test, so it is taken out as soon as the last
    // choice is made.
    DeviceSetFileChooser(nullptr);

    // The index is the code less 7410, so 7414 finds the fifth text. The null at index 8 keeps the
    // place of 7418, which has no text.
    const char *texts[] = {
        "Odczyt pliku z danymi do programowania ...", "Zerowanie pamięci FLASH ...",
        "Pamięć FLASH wyzerowana", "Błąd zerowania pamięci FLASH", "Kasowanie pamięci FLASH ...",
        "Pamięć FLASH skasowana", "Błąd kasowania pamięci FLASH", "Programowanie pamięci FLASH ...",
        nullptr, "Błąd programowania pamięci FLASH", "Weryfikacja pamięci FLASH ...",
        "Pamięć FLASH zaprogramowana poprawnie", "Błąd weryfikacji pamięci FLASH",
    };
    for (int code = 7410; code <= 7422; ++code) {
        progress_record_t r;
        progress_record_build(&r, PROGRESS_KIND_STATUS, code, 0, nullptr);
        const progress_show_t step = Zt684FirmwareStep(r);
        // The record was built without data here, so there is no percentage to show. Going on to
        // the next code also keeps the null entry out of the comparison.
        if (code == 7418) {
            EXPECT_EQ(step.what, PROGRESS_SHOW_NOTHING); // no percentage came with it
            continue;
        }
        EXPECT_EQ(step.what, PROGRESS_SHOW_STATUS) << code;
        EXPECT_EQ(vqxw::load_string(step.string_id).toStdString(), texts[code - 7410]) << code;
    }
    // The percentage is held between 0 and 100: 250 is shown as 100 and -5 as 0.
    struct bar_case {
        int32_t value;
        int position;
    } bars[] = {{0, 0}, {67, 67}, {100, 100}, {250, 100}, {-5, 0}};
    for (const auto &b : bars) {
        progress_record_t r;
        progress_record_build(&r, PROGRESS_KIND_STATUS, 7418, 4, &b.value);
        const progress_show_t step = Zt684FirmwareStep(r);
        EXPECT_EQ(step.what, PROGRESS_SHOW_BAR);
        EXPECT_EQ(step.position, b.position);
    }
    // The codes 7409 and 7423 lie just outside the range on either side, and 1004 is far from it.
    for (int code : {7409, 7423, 1004}) {
        progress_record_t r;
        progress_record_build(&r, PROGRESS_KIND_STATUS, code, 0, nullptr);
        EXPECT_EQ(Zt684FirmwareStep(r).what, PROGRESS_SHOW_NOTHING) << code;
    }

    // The dialog itself: a step's text in its status line, the bar at the percentage.
    struct zt68x_progress : CProgressZT684 {
        using CProgressZT684::CProgressZT684;
        // Lets the test run the update itself right after a code is delivered, instead of
        // depending on the event loop to do it.
        void Update() { OnProgressUpdate(); }
    } dialog(&s.window);
    dialog.InitWindow();
    dialog.OnProgress(0, PROGRESS_KIND_STATUS, 7414, 0, nullptr);
    dialog.Update();
    EXPECT_EQ(dialog.StatusLine().toStdString(), "Kasowanie pamięci FLASH ...");
    const int32_t percent = 42;
    dialog.OnProgress(0, PROGRESS_KIND_STATUS, 7418, 4, &percent);
    dialog.Update();
    EXPECT_TRUE(dialog.BarShown());
    // The percentage moves only the bar; the status line keeps the text of the last step that had
    // one.
    EXPECT_EQ(dialog.StatusLine().toStdString(), "Kasowanie pamięci FLASH ...");
}

// The restart, the rain gauge's reset, the erase and the clock ask first; No sends nothing.
TEST(Zt68xDevices, ZT684QuestionsAndClock)
{
    device_test::offline_site<'M'> s({{1, "ZT684"}});
    device_test::scripted<CDeviceZT684> device(s.library[1], &s.site);
    zt684_device_data_t d{};
    d.station_ok = 1;
    // This model carries the clock flag in its own data record, while the ZT681 has to be asked
    // with function 100. The clock's question below depends on it.
    d.auto_clock = 1;
    zt68x_record(s.library[1], d);
    struct question_case {
        const char *what;
        std::function<bool()> run;
        int function;
        std::string question;
    } cases[] = {
        {"restart", [&] { return device.Restart(); }, 8, "Czy na pewno zrestartować stację meteo?"},
        {"rain gauge", [&] { return device.ResetRainGauge(); }, 12,
         "Czy na pewno wyzerować licznik deszczomierza?"},
        {"erase", [&] { return device.EraseMemory(); }, 21,
         "Czy na pewno skasować pamięć rejestracji?"},
        {"clock", [&] { return device.SetClock(); }, 11,
         vqxw::format_string(vqxw::IDS_DEVICE_CLOCK_AUTO_SYNC, device.GetName()).toStdString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The calls are cleared for each question, so the check after No is not disturbed by the
        // one sent in the case before.
        device.sent.clear();
        {
            vqxw::message_box_script boxes({vqxw::IDNO});
            EXPECT_FALSE(c.run());
            EXPECT_TRUE(device.sent.empty());
            ASSERT_EQ(boxes.boxes().size(), 1u);
            EXPECT_EQ(boxes.boxes()[0].text.toStdString(), c.question);
        }
        vqxw::message_box_script boxes({vqxw::IDYES});
        EXPECT_TRUE(c.run());
        // Exactly one call is expected. For the clock this means function 11 alone, with no
        // question to the controller in front of it.
        EXPECT_EQ(device.functions(), std::vector<int>{c.function});
    }
}

TEST(Zt68xDevices, FactoryRows)
{
    // The models have to be registered before the devices are created, as creation picks the class
    // for each device by its model.
    DeviceRegisterZT681();
    DeviceRegisterZT684();
    device_test::offline_site<'M'> s({{1, "ZT681"}, {2, "ZT684"}});
    s.parts.MenuOf(s.site)->CreateDevices();
    // The cast gives null both for a device that was not created and for one of another class, so
    // one check covers the two.
    EXPECT_NE(dynamic_cast<CDeviceZT681 *>(FindDevice(s.site, 1, false)), nullptr);
    EXPECT_NE(dynamic_cast<CDeviceZT684 *>(FindDevice(s.site, 2, false)), nullptr);
    // The registration outlives the site made in this test, so it is undone here to leave nothing
    // behind for other tests in the same process.
    DeviceUnregisterZT681();
    DeviceUnregisterZT684();
}
