// The ZTDM9 module classes (ZT424, ZT438) over a scripted device port: a site that is not
// connected, a library device holding a raw module image, the device objects whose calls answer
// from a script. The command tables and their enabling, the requests as they go (firmware with
// its big-endian length, SMS, setup and alarms, clock, erase), the logging memory's three ways,
// the firmware version, the channel names and fault texts, and the shared look-ups.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "device/device_generic.h"
#include "device/device_string_ids.h"
#include "device/tests/device_test_support.h"
#include "loggers/loggers_string_ids.h"
#include "loggers/ztdm9_device.h"
#include "ui/message_box.h"
#include "ui/strings.h"

namespace {

using ztdm9t_zt424 = device_test::wire_scripted<CDeviceZT424>;
using ztdm9t_zt438 = device_test::wire_scripted<CDeviceZT438>;

// A working module image: serial 4242, level 32, firmware 2.5.1 of 2025-03-07.
vqxs_ztdm9_data_t ztdm9t_image()
{
    vqxs_ztdm9_data_t r;
    // The image starts as zeros, so the ports have kind 0, the program field is 0 and the flags
    // are off; a test sets just the fields it is about.
    std::memset(&r, 0, sizeof r);
    ztdm9_rec_put_u32(&r, ZTDM9_R_SERIAL, 4242);
    ztdm9_rec_put_u8(&r, ZTDM9_R_LEVEL_IN_USE, 32);
    // Major, minor, patch and build, then the year with its low byte first, 0x07E9 = 2025, then
    // month and day.
    const uint8_t version[8] = {2, 5, 1, 0, 0xE9, 0x07, 3, 7};
    std::memcpy(r.bytes + ZTDM9_R_FIRMWARE, version, sizeof version);
    return r;
}

// Every slot the module classes open, set for a test's scope and cleared after it.
struct ztdm9t_dialogs {
    ztdm9t_dialogs()
    {
        // The form is copied to setup_seen before byte 0 is changed, so a test sees what the
        // device class handed in, while 0xA5 marks what comes back from the dialog.
        ztdm9_setup_dialog.set([this](CDeviceZTDM9 &, ztdm9_setup_form_t &form) {
            setup_seen = form;
            form.setup.bytes[0] = 0xA5;
            return answer;
        });
        ztdm9_alarms_dialog.set([this](CDeviceZTDM9 &, ztdm9_alarms_form_t &form) {
            alarms_level = form.level;
            aux_first = form.aux.bytes[0];
            form.setup.bytes[1] = 0x5A;
            return answer;
        });
        ztdm9_sms_dialog.set([this](CDeviceZTDM9 &, ztdm9_sms_form_t &form) {
            form = sms;
            return answer;
        });
        ztdm9_memory_card_import.set([](CDeviceZTDM9 &) { return true; });
    }
    // The slots are shared by the whole test program and three of the lambdas hold this, so they
    // must be emptied before the object goes. The enabling test also counts on finding them empty
    // in its case without dialogs.
    ~ztdm9t_dialogs()
    {
        ztdm9_setup_dialog.clear();
        ztdm9_alarms_dialog.clear();
        ztdm9_sms_dialog.clear();
        ztdm9_memory_card_import.clear();
    }
    // Read each time a dialog is called, so a test can turn OK into Cancel between two commands.
    bool answer = true;
    ztdm9_setup_form_t setup_seen;
    uint8_t alarms_level = 0, aux_first = 0;
    ztdm9_sms_form_t sms;
};

// The file the firmware command is given (the chooser answers its path).
struct ztdm9t_firmware_file {
    explicit ztdm9t_firmware_file(const QByteArray &bytes)
    {
        // The file is closed before the chooser is set, so the command reads the full contents,
        // and the QTemporaryDir member deletes it with the object. The chooser holds this, so the
        // object must live until the command has run.
        path = dir.filePath(QStringLiteral("m.fw"));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        DeviceSetFileChooser([this](QWidget *, const QString &, const QString &) { return path; });
    }
    ~ztdm9t_firmware_file() { DeviceSetFileChooser(nullptr); }
    QTemporaryDir dir;
    QString path;
};

std::string ztdm9t_rows(const CDeviceGeneric &device)
{
    std::string out;
    // Flattens the table to one string, so a changed order, id or flag fails a single comparison.
    // "5702 Dane pomiarowe 706 011|" is the id, caption and icon of a row that is not on the tool
    // bar, is in the panel and is the default; "-|" is a separator, a row with command 0. The loop
    // stops at the end marker, which the table must have.
    for (const site_command_row_t *r = device.GetCommandTable();
         r->command != SITE_COMMAND_TABLE_END; ++r) {
        if (r->command == 0) {
            out += "-|";
            continue;
        }
        out += std::to_string(r->command) + " " + vqxw::load_string(r->caption_id).toStdString() +
               " " + std::to_string(r->icon) + " " + std::to_string(r->on_tool_bar) +
               std::to_string(r->in_panel) + std::to_string(r->is_default) + "|";
    }
    return out;
}

std::string ztdm9t_hex(const std::string &bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    // The bytes are taken as unsigned char because a negative char shifted right would index
    // before digits; 0xff gives "ff".
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

} // namespace

TEST(Ztdm9Device, CommandTables)
{
    device_test::offline_site<> s({{1, "ZT424"}, {2, "ZT438"}});
    ztdm9t_zt424 zt424(s.library[1], &s.site);
    ztdm9t_zt438 zt438(s.library[2], &s.site);
    // The rows both models share, with a separator on either side. The firmware command stands
    // after them at the end of both tables, and the ZT424 alone has a row for its inputs.
    const std::string tail = "-|4 Baza danych 263 110|5 Wykres za 24h 275 110|"
                             "6 Raport za 24h 313 110|7 Dodaj komentarz 317 100|-|";
    EXPECT_EQ(ztdm9t_rows(zt424),
              "5702 Dane pomiarowe 706 011|5701 Status 268 010|5703 Wejścia 1..8 266 011|-|"
              "5704 Konfiguracja 314 010|5705 Alarmy 222 110|5707 Ustawienie zegara 269 000|"
              "5708 Wysyłanie SMS 348 000|5709 Kasowanie pamięci rejestracji 263 000|"
              "5712 Import danych z karty pamięci 224 000|" +
                  tail + "5706 Ładowanie programu ... 0 000|");
    EXPECT_EQ(ztdm9t_rows(zt438),
              "6502 Dane pomiarowe 706 011|6501 Status 268 010|-|"
              "6503 Konfiguracja 314 010|6504 Alarmy 222 110|6506 Ustawienie zegara 269 000|"
              "6507 Wysyłanie SMS 348 000|6508 Kasowanie pamięci rejestracji 263 000|"
              "6511 Import danych z karty pamięci 224 000|" +
                  tail + "6505 Ładowanie programu ... 0 000|");
}

// The state, the GSM modem among the first three ports only, and the other folder's windows.
TEST(Ztdm9Device, CommandEnabling)
{
    struct ztdm9t_case {
        const char *what;
        int32_t state;
        // Ports count from 0 here, while the case texts count from 1: {2, 29} is port 3.
        std::vector<std::pair<uint32_t, uint32_t>> port_kinds; // port, kind
        bool dialogs;
        // A command in neither list is not checked in that case. 5710 and 5711 are tested although
        // they are not rows of the command table.
        std::vector<int> on, off; // ZT424 commands
    };
    // State 3 turns off what needs the module itself and keeps 5701 to 5703 and the card import,
    // 5712, which works on a file. Without the dialogs 5704, 5705, 5708 and 5712 go off, as they
    // need their slots filled; 5708 needs a modem besides, at index 0, 1 or 2.
    const std::vector<ztdm9t_case> cases = {
        {"working, no modem", 0, {}, true, {5701, 5702, 5703, 5704, 5705, 5706, 5707, 5709, 5710, 5711, 5712}, {5708}},
        {"modem kind 11 on port 1", 0, {{0, 11}}, true, {5708}, {}},
        {"modem kind 29 on port 3", 0, {{2, 29}}, true, {5708}, {}},
        {"modem on port 4 only", 0, {{3, 11}}, true, {}, {5708}},
        {"not working", 3, {{0, 11}}, true, {5701, 5702, 5703, 5712}, {5704, 5705, 5706, 5707, 5708, 5709, 5710, 5711}},
        {"dialogs not there", 0, {{0, 11}}, false, {5706, 5707, 5709}, {5704, 5705, 5708, 5712}},
    };
    for (const ztdm9t_case &c : cases) {
        SCOPED_TRACE(c.what);
        device_test::offline_site<> s({{1, "ZT424"}});
        ztdm9t_zt424 device(s.library[1], &s.site);
        vqxs_ztdm9_data_t r = ztdm9t_image();
        for (auto [port, kind] : c.port_kinds)
            ztdm9_rec_put_u32(&r, ztdm9_rec_port_status(port) + ZTDM9_PS_KIND, kind);
        device_test::record(s.library[1], r, c.state);
        // The optional lives for one pass of the loop, so its destructor empties the slots again
        // before the next case. Without emplace the slots stay unset.
        std::optional<ztdm9t_dialogs> dialogs;
        if (c.dialogs)
            dialogs.emplace();
        for (int command : c.on)
            EXPECT_TRUE(device.IsCommandEnabled(command, 0)) << command;
        for (int command : c.off)
            EXPECT_FALSE(device.IsCommandEnabled(command, 0)) << command;
    }
}

// Function 3: the file's length, most significant byte first, then its bytes; an empty file
// and one beyond the firmware area are refused with nothing sent.
TEST(Ztdm9Device, FirmwareRequest)
{
    device_test::offline_site<> s({{1, "ZT438"}});
    ztdm9t_zt438 device(s.library[1], &s.site);
    device_test::record(s.library[1], ztdm9t_image());
    {
        ztdm9t_firmware_file file(QByteArray("\x01\x02\xff", 3));
        vqxw::message_box_script boxes;
        EXPECT_EQ(device.ExecuteCommand(6505, 0, 0), 1);
        ASSERT_EQ(device.functions(), std::vector<int>{ZTDM9_FN_FIRMWARE});
        EXPECT_EQ(ztdm9t_hex(device.sent[0].request), "000000030102ff");
        EXPECT_TRUE(boxes.boxes().empty());
    }
    struct ztdm9t_refused {
        const char *what;
        QByteArray bytes;
        QString text;
    };
    // The second file is one byte over the limit: 524288 + 1 = 524289, the number the message
    // names, so a changed ZTDM9_FIRMWARE_MAX needs a new text here.
    const std::vector<ztdm9t_refused> refused = {
        {"empty", QByteArray(), vqxw::load_string(vqxw::IDS_ZTDM9_FIRMWARE_EMPTY)},
        {"beyond the area", QByteArray(ZTDM9_FIRMWARE_MAX + 1, 'x'),
         QString::fromUtf8("Plik firmware ma 524289 bajtów, a urządzenie przyjmuje najwyżej 524288 "
                           "bajtów: nie zostanie wysłany.")},
    };
    for (const ztdm9t_refused &c : refused) {
        SCOPED_TRACE(c.what);
        device.sent.clear();
        ztdm9t_firmware_file file(c.bytes);
        vqxw::message_box_script boxes;
        EXPECT_EQ(device.ExecuteCommand(6505, 0, 0), 0);
        EXPECT_TRUE(device.sent.empty());
        ASSERT_EQ(boxes.boxes().size(), 1u);
        EXPECT_EQ(boxes.boxes()[0].text, c.text);
    }
    // Exactly the area is sent.
    device.sent.clear();
    ztdm9t_firmware_file full(QByteArray(ZTDM9_FIRMWARE_MAX, 'y'));
    EXPECT_EQ(device.ExecuteCommand(6505, 0, 0), 1);
    ASSERT_EQ(device.sent.size(), 1u);
    // The limit itself is allowed. 524288 is 0x00080000, and its four bytes precede the file in
    // the request.
    EXPECT_EQ(device.sent[0].request.size(), ZTDM9_FIRMWARE_MAX + 4);
    EXPECT_EQ(ztdm9t_hex(device.sent[0].request.substr(0, 4)), "00080000");
}

// Function 1003: the request filled by the shared initialiser (state 255, the recipient cut to
// 20 characters, the text to 160, time-out 60 s, flag 1); the reply's status 3 is success, any
// other is told by its text.
TEST(Ztdm9Device, SmsRequestAndReply)
{
    device_test::offline_site<> s({{1, "ZT424"}});
    ztdm9t_zt424 device(s.library[1], &s.site);
    vqxs_ztdm9_data_t r = ztdm9t_image();
    ztdm9_rec_put_u32(&r, ztdm9_rec_port_status(1) + ZTDM9_PS_KIND, ZTDM9_PORT_KIND_GSM);
    device_test::record(s.library[1], r);
    ztdm9t_dialogs dialogs;
    // 24 characters, of which the first 20 must remain; the text below has 170, of which 160 must
    // remain.
    dialogs.sms.recipient = QStringLiteral("+48123456789012345678999");
    dialogs.sms.text = QString(170, QLatin1Char('t'));
    struct ztdm9t_case {
        uint32_t status;
        int result;
        std::string boxes;
    };
    // The command answers 1 for ZTDM9_SMS_SENT alone. A status without a text of its own, such as
    // 77, gets the general one.
    const std::vector<ztdm9t_case> cases = {
        {ZTDM9_SMS_SENT, 1, ""},
        {ZTDM9_SMS_TIMEOUT, 0, "Minął czas oczekiwania|"},
        {77, 0, "Nieznany błąd wysłania SMS|"},
    };
    for (const ztdm9t_case &c : cases) {
        SCOPED_TRACE(c.status);
        device.sent.clear();
        device.replies[ZTDM9_FN_SMS] = device_test::reply(ztdm9_sms_reply_t{c.status, 0});
        vqxw::message_box_script boxes;
        EXPECT_EQ(device.ExecuteCommand(5708, 0, 0), c.result);
        EXPECT_EQ(device_test::boxes(boxes), c.boxes);
        ASSERT_EQ(device.functions(), std::vector<int>{ZTDM9_FN_SMS});
        const std::string &wire = device.sent[0].wire;
        ASSERT_EQ(wire.size(), 4u + VQXS_ZTDM9_SMS_SIZE);
        // Four bytes stand before the structure in wire. Inside it the recipient takes 20
        // characters and a NUL from offset 1, so the text starts at 22; its 160 characters are
        // followed by a NUL at 182, and the time-out stands at 184 and the flag at 188. Reading
        // through c_str also proves the NULs, since an unterminated text would run into the next
        // field.
        const std::string body = wire.substr(4);
        EXPECT_EQ(static_cast<unsigned char>(body[0]), VQXS_ZTDM9_SMS_PENDING);
        EXPECT_EQ(std::string(body.c_str() + 1), "+4812345678901234567");
        EXPECT_EQ(std::string(body.c_str() + 22).size(), 160u);
        EXPECT_EQ(static_cast<unsigned char>(body[184]), VQXS_ZTDM9_SMS_TIMEOUT_S);
        EXPECT_EQ(static_cast<unsigned char>(body[188]), 1);
    }
    // Cancel sends nothing.
    device.sent.clear();
    dialogs.answer = false;
    EXPECT_EQ(device.ExecuteCommand(5708, 0, 0), 0);
    EXPECT_TRUE(device.sent.empty());
}

// Setup: read 10, the dialog given the record's level, serial and state bit 4, written back by
// 11 on OK; alarms: 10 and 12 read, 11 written; Cancel writes nothing.
TEST(Ztdm9Device, SetupAndAlarmsRequests)
{
    device_test::offline_site<> s({{1, "ZT424"}});
    ztdm9t_zt424 device(s.library[1], &s.site);
    vqxs_ztdm9_data_t r = ztdm9t_image();
    ztdm9_rec_put_u32(&r, ZTDM9_R_STATE, 1u << 4);
    device_test::record(s.library[1], r);
    ztdm9t_dialogs dialogs;
    ztdm9_setup_t setup{};
    // Markers in the replies: 7 at byte 100 must survive into the written setup, and 9 in aux must
    // reach the alarms dialog.
    setup.bytes[100] = 7;
    ztdm9_vstr_t aux{};
    aux.bytes[0] = 9;
    device.replies[ZTDM9_FN_SETUP_READ] = device_test::reply(setup);
    device.replies[ZTDM9_FN_AUX_READ] = device_test::reply(aux);

    EXPECT_EQ(device.ExecuteCommand(5704, 0, 0), 1);
    EXPECT_EQ(device.functions(), (std::vector<int>{10, 11}));
    EXPECT_EQ(dialogs.setup_seen.level, 32);
    EXPECT_EQ(dialogs.setup_seen.serial, 4242u);
    EXPECT_TRUE(dialogs.setup_seen.state_flag);
    EXPECT_EQ(dialogs.setup_seen.setup.bytes[100], 7);
    // The write must carry the setup that was read, with the dialog's change in it: 0xA5 comes
    // from the dialog, 7 at byte 100 from the read. Writing a fresh structure would lose the 7.
    const auto written = device.last(11)->as<ztdm9_setup_t>();
    EXPECT_EQ(written.bytes[0], 0xA5);
    EXPECT_EQ(written.bytes[100], 7);

    device.sent.clear();
    EXPECT_EQ(device.ExecuteCommand(5705, 0, 0), 1);
    EXPECT_EQ(device.functions(), (std::vector<int>{10, 12, 11}));
    EXPECT_EQ(dialogs.aux_first, 9);
    EXPECT_EQ(device.last(11)->as<ztdm9_setup_t>().bytes[1], 0x5A);

    dialogs.answer = false;
    for (int command : {5704, 5705}) {
        device.sent.clear();
        EXPECT_EQ(device.ExecuteCommand(command, 0, 0), 0);
        // The reads are sent before the dialog can be cancelled, so the check is for the absence
        // of function 11 and not for an empty list.
        EXPECT_EQ(device.last(11), nullptr) << command;
    }
    // A failed read opens no dialog and writes nothing.
    dialogs.answer = true;
    device.sent.clear();
    // The answer is back on OK, so the missing 11 is due to the failed read. The setup read still
    // succeeds, which shows that one failed read of the two is enough to stop.
    device.replies[ZTDM9_FN_AUX_READ] = [](CDeviceRequest *) { return false; };
    EXPECT_EQ(device.ExecuteCommand(5705, 0, 0), 0);
    EXPECT_EQ(device.functions(), (std::vector<int>{10, 12}));
}

// The clock asks by the automatic-synchronisation flag and sends function 5 without data; the
// erase asks 1601 and sends 7.
TEST(Ztdm9Device, ClockAndEraseAskFirst)
{
    for (uint8_t auto_clock : {0, 1}) {
        SCOPED_TRACE(auto_clock);
        device_test::offline_site<> s({{1, "ZT438"}});
        ztdm9t_zt438 device(s.library[1], &s.site);
        vqxs_ztdm9_data_t r = ztdm9t_image();
        ztdm9_rec_put_u8(&r, ZTDM9_R_AUTO_CLOCK, auto_clock);
        device_test::record(s.library[1], r);
        // The helper gets the action, the functions sent, the function expected and the question's
        // text. Flag 1 gives the text about automatic synchronisation and flag 0 the plain
        // question, both with the device's name.
        device_test::expect_asks_first(
            {"clock", [&] { return device.ExecuteCommand(6506, 0, 0) == 1; },
             [&] { return device.functions(); }, ZTDM9_FN_CLOCK,
             vqxw::format_string(auto_clock != 0 ? vqxw::IDS_DEVICE_CLOCK_AUTO_SYNC
                                                 : vqxw::IDS_DEVICE_CLOCK_ASK,
                                 QStringLiteral("PZT438"))});
        EXPECT_TRUE(device.last(ZTDM9_FN_CLOCK)->request.empty());
        // Without this the clock request would still be in the list when the erase is checked.
        device.sent.clear();
        device_test::expect_asks_first(
            {"erase", [&] { return device.ExecuteCommand(6508, 0, 0) == 1; },
             [&] { return device.functions(); }, ZTDM9_FN_ERASE,
             vqxw::format_string(vqxw::IDS_DEVICE_Q_ERASE_CONCENTRATOR,
                                 QStringLiteral("PZT438"))});
    }
}

// The logging memory: read directly (1001) when the server does not read it, completed by the
// server (1000) when it reads it and is not done, nothing asked when it is done; the site's
// cached data opens in the last two.
TEST(Ztdm9Device, LoggingMemoryThreeWays)
{
    struct ztdm9t_case {
        const char *what;
        int32_t state;
        uint8_t auto_read;
        uint16_t progress;
        bool fails;
        std::vector<int> functions;
        int result;
        bool cached; // the site's cached data opened (else an image, or nothing)
        size_t opened;
    };
    // Of the progress values used with automatic reading, 1000 counts as done and needs no
    // request, while 400 makes the server complete the reading. State 3 asks nothing either and
    // opens the cached data. A failed request, by either function, opens no window.
    const std::vector<ztdm9t_case> cases = {
        {"direct", 0, 0, ZTDM9_PROGRESS_OFF, false, {1001}, 1, false, 1},
        {"direct fails", 0, 0, ZTDM9_PROGRESS_OFF, true, {1001}, 0, false, 0},
        {"server done", 0, 1, 1000, false, {}, 1, true, 1},
        {"server reading", 0, 1, 400, false, {1000}, 1, true, 1},
        {"server reading fails", 0, 1, 400, true, {1000}, 0, false, 0},
        {"not working", 3, 0, 0, false, {}, 1, true, 1},
    };
    for (const ztdm9t_case &c : cases) {
        SCOPED_TRACE(c.what);
        device_test::offline_site<> s({{1, "ZT424"}});
        ztdm9t_zt424 device(s.library[1], &s.site);
        vqxs_ztdm9_data_t r = ztdm9t_image();
        ztdm9_rec_put_u8(&r, ZTDM9_R_AUTO_READ, c.auto_read);
        ztdm9_rec_put_u16(&r, ZTDM9_R_PROGRESS, c.progress);
        device_test::record(s.library[1], r, c.state);
        const std::string image = "image-bytes";
        device.replies[ZTDM9_FN_DIRECT_READ] =
            c.fails ? device_test::reply_t([](CDeviceRequest *) { return false; })
                    : device_test::raw(image);
        // Without fails no reply is scripted for ZTDM9_FN_COMPLETE_READ, so the passing case rests
        // on what the scripted device answers by itself.
        if (c.fails)
            device.replies[ZTDM9_FN_COMPLETE_READ] = [](CDeviceRequest *) { return false; };
        device_test::opened_windows opened;
        vqxw::message_box_script boxes;
        EXPECT_EQ(device.ExecuteCommand(DEVICE_CMD_DATABASE, 0, 0), c.result);
        EXPECT_EQ(device.functions(), c.functions);
        ASSERT_EQ(opened.size(), c.opened);
        if (c.opened == 1) {
            // An empty image path marks the cached data; after a direct read the window gets the
            // path of an image instead.
            EXPECT_EQ(opened[0].image_path.isEmpty(), c.cached);
            EXPECT_EQ(opened[0].option, 7);
        }
    }
    // A group header (argument -1) opens nothing and asks nothing.
    device_test::offline_site<> s({{1, "ZT424"}});
    ztdm9t_zt424 device(s.library[1], &s.site);
    device_test::record(s.library[1], ztdm9t_image());
    device_test::opened_windows opened;
    // The result is still 1, so a group header counts as handled though no window opens.
    EXPECT_EQ(device.ExecuteCommand(DEVICE_CMD_GRAPH_24H, 0, -1), 1);
    EXPECT_TRUE(device.sent.empty());
    EXPECT_TRUE(opened.empty());
}

TEST(Ztdm9Device, FirmwareVersion)
{
    struct ztdm9t_case {
        const char *what;
        int32_t state;
        uint32_t program;
        uint8_t build;
        std::string version; // "" no component
    };
    // The build shows just when it isn't 0: 4 adds -b4. A program field of 1 or state 3 gives an
    // empty list, not an entry with an empty version.
    const std::vector<ztdm9t_case> cases = {
        {"release", 0, 0, 0, "2.5.1 / 2025-03-07"},
        {"numbered build", 0, 0, 4, "2.5.1-b4 / 2025-03-07"},
        {"no program", 0, 1, 0, ""},
        {"not working", 3, 0, 0, ""},
    };
    for (const ztdm9t_case &c : cases) {
        SCOPED_TRACE(c.what);
        device_test::offline_site<> s({{1, "ZT424"}});
        ztdm9t_zt424 device(s.library[1], &s.site);
        vqxs_ztdm9_data_t r = ztdm9t_image();
        ztdm9_rec_put_u32(&r, ZTDM9_R_PROGRAM, c.program);
        r.bytes[ZTDM9_R_FIRMWARE + 3] = c.build;
        device_test::record(s.library[1], r, c.state);
        const std::vector<CDeviceComponentVersion> v = device.GetComponentVersions();
        if (c.version.empty()) {
            EXPECT_TRUE(v.empty());
            continue;
        }
        ASSERT_EQ(v.size(), 1u);
        EXPECT_EQ(v[0].name, QStringLiteral("Firmware"));
        EXPECT_EQ(v[0].version.toStdString(), c.version);
        EXPECT_EQ(v[0].flags, 1);
    }
}

// The channel layouts: main inputs, the internal sensor (and the ZT438's battery), the named
// channels of ports of kind 16 or 20; nothing for other indices or without communication.
TEST(Ztdm9Device, ChannelNames)
{
    device_test::offline_site<> s({{1, "ZT424"}, {2, "ZT438"}});
    ztdm9t_zt424 zt424(s.library[1], &s.site);
    ztdm9t_zt438 zt438(s.library[2], &s.site);
    vqxs_ztdm9_data_t r = ztdm9t_image();
    ztdm9_rec_put_text(&r, ztdm9_rec_input_name(0), ZTDM9_R_NAME_SIZE, "Wlot");
    // The letter ś takes two bytes in UTF-8, so the 16 bytes of the field hold 15 characters, up
    // to the c.
    ztdm9_rec_put_text(&r, ztdm9_rec_input_name(15), ZTDM9_R_NAME_SIZE, "Szesnaste wejście");
    ztdm9_rec_put_u32(&r, ztdm9_rec_port(0), 5);
    // The name is there, but channels of a port of kind 5 are not named, so it must not come out
    // at index 13.
    ztdm9_rec_put_text(&r, ztdm9_rec_port_channel(0, 0), ZTDM9_R_NAME_SIZE, "ukryty");
    ztdm9_rec_put_u32(&r, ztdm9_rec_port(1), 16);
    ztdm9_rec_put_text(&r, ztdm9_rec_port_channel(1, 2), ZTDM9_R_NAME_SIZE, "PM10");
    ztdm9_rec_put_u32(&r, ztdm9_rec_port(5), 20);
    ztdm9_rec_put_text(&r, ztdm9_rec_port_channel(5, 0), ZTDM9_R_NAME_SIZE, "CO2");
    device_test::record(s.library[1], r);
    device_test::record(s.library[2], r);
    struct ztdm9t_case {
        bool zt438;
        int index;
        const char *name; // null: none
    };
    // The port channels come three to a port: the index is 13 + 3 * port + channel on the ZT424
    // and 26 + 3 * port + channel on the ZT438. Port 1, channel 2 is thus 13 + 3 + 2 = 18 or 26 +
    // 3 + 2 = 31, and port 5, channel 0 is 26 + 15 = 41. Index 22 would be port 3 and 44 port 6.
    // An input without a name gives an empty string, whereas a channel that isn't there gives no
    // value.
    const std::vector<ztdm9t_case> cases = {
        {false, 0, "Wlot"}, {false, 1, ""}, {false, 8, nullptr},
        {false, 11, "Czujnik wewnętrzny"}, {false, 12, nullptr},
        {false, 13, nullptr}, // port 0 of kind 5
        {false, 18, "PM10"},  // port 1, channel 2
        {false, 21, nullptr}, // port 2 of kind 0
        {false, 22, nullptr},
        {true, 15, "Szesnaste wejśc"}, // cut to the 16 bytes of its field
        {true, 23, "Czujnik wewnętrzny"}, {true, 24, "Akumulator"}, {true, 25, nullptr},
        {true, 31, "PM10"},   {true, 41, "CO2"},   {true, 44, nullptr},
    };
    for (const ztdm9t_case &c : cases) {
        SCOPED_TRACE(std::to_string(c.index) + (c.zt438 ? " ZT438" : " ZT424"));
        // One operand is cast to the base because the conditional operator finds no common type
        // for two sibling classes.
        CDeviceZTDM9 &device = c.zt438 ? static_cast<CDeviceZTDM9 &>(zt438) : zt424;
        const std::optional<QString> name = device.GetChannelName(c.index);
        ASSERT_EQ(name.has_value(), c.name != nullptr);
        if (c.name != nullptr) {
            EXPECT_EQ(name->toStdString(), c.name);
        }
    }
    // Not communicating: nothing, after the error box.
    device_test::record(s.library[1], r, 3);
    vqxw::message_box_script boxes;
    // Index 11 has a name while the module communicates, so the missing value comes from state 3
    // alone.
    EXPECT_FALSE(zt424.GetChannelName(11).has_value());
    EXPECT_EQ(boxes.boxes().size(), 1u);
}

TEST(Ztdm9Device, FaultTextsAndLookUps)
{
    device_test::offline_site<> s({{1, "ZT424"}, {2, "ZT438"}});
    CDeviceZT424 zt424(s.library[1], &s.site);
    CDeviceZT438 zt438(s.library[2], &s.site);
    struct ztdm9t_fault {
        int index;
        const char *zt424, *zt438;
    };
    // The same bit can mean different things: 13 is the display on the ZT424 and XRAM on the
    // ZT438, and 22 has a text on the ZT438 alone. An index below 0 or past the last text gives an
    // empty string.
    const std::vector<ztdm9t_fault> faults = {
        {0, "OK", "OK"},
        {1, "brak firmware", "brak firmware"},
        {13, "wyświetlacz", "XRAM"},
        {21, "błędny format karty pamięci", "brak komunikacji SB"},
        {22, "", "brak komunikacji FP"},
        {23, "", ""},
        {-1, "", ""},
    };
    for (const ztdm9t_fault &f : faults) {
        EXPECT_EQ(zt424.GetFaultBitText(f.index).toStdString(), f.zt424) << f.index;
        EXPECT_EQ(zt438.GetFaultBitText(f.index).toStdString(), f.zt438) << f.index;
    }

    EXPECT_EQ(GetZTDM9SensorName(2), QStringLiteral("PM2.5"));
    EXPECT_EQ(GetZTDM9SensorUnit(2), QStringLiteral("ug/m3"));
    EXPECT_EQ(GetZTDM9SensorUnit(4), QStringLiteral("ppm"));
    EXPECT_EQ(GetZTDM9SensorName(10), QStringLiteral("O3"));
    EXPECT_EQ(GetZTDM9SensorUnit(10), QStringLiteral("ppb"));
    // The name and the unit are joined, so a kind without an entry must yield the two question
    // marks together.
    for (uint32_t kind : {0u, 11u})
        EXPECT_EQ(GetZTDM9SensorName(kind) + GetZTDM9SensorUnit(kind), QStringLiteral("??"));

    EXPECT_EQ(GetZTDM9SmsStatusTextId(0), vqxw::IDS_SMS_STATE_QUEUE_EMPTY);
    // 10 still has its own text and 11 falls to the unknown one, so the bound is checked on both
    // sides.
    EXPECT_EQ(GetZTDM9SmsStatusTextId(10), vqxw::IDS_SMS_STATE_SENDING);
    EXPECT_EQ(GetZTDM9SmsStatusTextId(11), vqxw::IDS_SMS_STATE_UNKNOWN);

    struct ztdm9t_mode {
        uint32_t revision, mode;
        bool supported;
    };
    // The pairs lie on both sides of a bound: mode 13 is off at revision 6 and on at 7, 16 is off
    // at 15 and on at 16, and 17 is off at 25 and on at 26. Modes 0 and 12 are on at revision 1,
    // and 18 stays off even at 99.
    const std::vector<ztdm9t_mode> modes = {
        {1, 0, true},   {0, 0, false},  {1, 12, true},  {6, 13, false}, {7, 13, true},
        {9, 15, false}, {10, 14, true}, {15, 16, false}, {16, 16, true}, {25, 17, false},
        {26, 17, true}, {99, 18, false},
    };
    for (const ztdm9t_mode &m : modes) {
        EXPECT_EQ(IsZTDM9InputModeSupported(m.revision, m.mode), m.supported)
            << m.revision << "/" << m.mode;
    }
}
