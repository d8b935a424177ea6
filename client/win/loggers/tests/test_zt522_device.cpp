// The ZT522 logger class over a scripted device port (a site that is not connected, the record
// coded by the shared codec, calls answered from a script and kept as they go on the wire), and
// its data view on an offline site. The logging states and the enabling they drive, the event
// texts, the requests' bytes of functions 4-7, 10, 12, 14 and 15, the settings writes' questions
// and refusals (nothing written), the name, the start's clock question at 59 and 60 s, the
// logging memory; the view's cells, colours and status line.
#include <gtest/gtest.h>

#include <QGroupBox>
#include <QLabel>
#include <QMdiArea>
#include <QRegularExpression>

#include <cstring>
#include <string>
#include <vector>

#include "controls/child_frame.h"
#include "controls/client_config.h"
#include "controls/status_bar.h"
#include "controls/format.h"
#include "controls/value_cell.h"
#include "device/device_document.h"
#include "device/device_generic.h"
#include "device/device_string_ids.h"
#include "device/tests/device_test_support.h"
#include "loggers/loggers_string_ids.h"
#include "loggers/view_zt522_data.h"
#include "loggers/zt522_device.h"
#include "site/site_documents.h"
#include "site/site_menu.h"
#include "ui/doc_template.h"
#include "ui/message.h"
#include "ui/message_box.h"
#include "ui/strings.h"
#include "picture_support.h"
#include "logger_view_bench.h"

namespace {

using zt522t_device = device_test::wire_scripted<CDeviceZT522>;

constexpr uint32_t kZt522tNow = 1800000000;

// A logger with an empty memory and nothing pending, its clock in step, every channel and input
// enabled.
zt522_data_t zt522t_record()
{
    zt522_data_t r;
    std::memset(&r, 0, sizeof r);
    r.version[0] = 3, r.version[1] = 2, r.version[2] = 1;
    r.serial = 1234;
    r.memory_empty = 1;
    r.device_time = kZt522tNow;
    r.log_interval = 15;
    r.measure_period = 10;
    r.buzzer = 1;
    for (int i = 0; i < ZT522_CHANNELS; ++i) {
        r.temperature_enabled[i] = 1;
        r.input_enabled[i] = 1;
        r.temperature[i] = static_cast<int16_t>(200 + i);
        r.low[i] = -100;
        r.high[i] = 300;
    }
    r.read_progress = 255;
    r.power_flags[0] = 1;
    std::snprintf(reinterpret_cast<char *>(r.name.bytes + 2), 200, "%s", "Chłodnia 2");
    return r;
}

// The logging states: memory empty, running, pending.
enum class zt522t_state { empty, data, pending, running };
void zt522t_set(zt522_data_t &r, zt522t_state s)
{
    r.memory_empty = s == zt522t_state::empty || s == zt522t_state::pending ? 1 : 0;
    r.logging_pending = s == zt522t_state::pending ? 1 : 0;
    r.logging_running = s == zt522t_state::running ? 1 : 0;
    if (s == zt522t_state::running)
        r.memory_empty = 0;
}

// Every dialog slot of the class, set for the scope: OK (or Cancel) and what was shown.
struct zt522t_dialogs {
    zt522t_dialogs()
    {
        zt522_alarms_dialog.set([this](CDeviceZT522 &, zt522_alarms_rec_t &a) {
            ++opened;
            a.high[3] = 555;
            return answer;
        });
        zt522_descriptions_dialog.set([this](CDeviceZT522 &, zt522_desc_t &d) {
            ++opened;
            std::memcpy(d.input[0], "Drzwi   ", 9);
            return answer;
        });
        zt522_settings_dialog.set([this](CDeviceZT522 &, zt522_settings_rec_t &s) {
            ++opened;
            s.measure_period = 30;
            return answer;
        });
        zt522_name_dialog.set([this](CDeviceZT522 &, zt522_name_form_t &f) {
            ++opened;
            name_seen = f;
            f.name = QStringLiteral("Nowa");
            return answer;
        });
        zt522_log_settings_dialog.set([this](CDeviceZT522 &, zt522_log_settings_t &s) {
            ++opened;
            s.interval = 5;
            return answer;
        });
    }
    ~zt522t_dialogs()
    {
        zt522_alarms_dialog.clear();
        zt522_descriptions_dialog.clear();
        zt522_settings_dialog.clear();
        zt522_name_dialog.clear();
        zt522_log_settings_dialog.clear();
    }
    bool answer = true;
    int opened = 0;
    zt522_name_form_t name_seen;
};

std::string zt522t_hex(const std::string &bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

struct zt522t_bench {
    zt522t_bench() : device(s.library[1], &s.site) { device.now = [] { return kZt522tNow; }; }
    void publish(const zt522_data_t &r, int32_t state = 0)
    {
        device_test::record(s.library[1], r, state);
    }
    device_test::offline_site<> s{{{1, "ZT522"}}};
    zt522t_device device;
};

} // namespace

TEST(Zt522Device, LoggingStatesDriveTheCommands)
{
    struct zt522t_case {
        zt522t_state state;
        int32_t device_state;
        int logging;
        bool start, stop, erase, erase_name;
    };
    const std::vector<zt522t_case> cases = {
        {zt522t_state::empty, 0, ZT522_LOG_EMPTY, true, false, false, true},
        {zt522t_state::data, 0, ZT522_LOG_DATA, true, false, true, true},
        {zt522t_state::pending, 0, ZT522_LOG_DATA, true, false, true, true},
        {zt522t_state::running, 0, ZT522_LOG_RUNNING, false, true, true, false},
        {zt522t_state::running, 3, ZT522_LOG_RUNNING, false, false, false, false},
    };
    zt522t_dialogs dialogs;
    for (const zt522t_case &c : cases) {
        SCOPED_TRACE(static_cast<int>(c.state) * 10 + c.device_state);
        zt522t_bench b;
        zt522_data_t r = zt522t_record();
        zt522t_set(r, c.state);
        b.publish(r, c.device_state);
        if (c.device_state == 0) {
            EXPECT_EQ(b.device.GetLoggingState(), c.logging);
            EXPECT_EQ(b.device.IsLoggingActive(),
                      c.state == zt522t_state::pending || c.state == zt522t_state::running);
        }
        EXPECT_EQ(b.device.IsCommandEnabled(ZT522_CMD_START, 0), c.start);
        EXPECT_EQ(b.device.IsCommandEnabled(ZT522_CMD_STOP, 0), c.stop);
        EXPECT_EQ(b.device.IsCommandEnabled(ZT522_CMD_ERASE, 0), c.erase);
        EXPECT_EQ(b.device.IsCommandEnabled(ZT522_CMD_ERASE_NAME, 0), c.erase_name);
        EXPECT_TRUE(b.device.IsCommandEnabled(ZT522_CMD_DATA, 0));
        for (int command : {ZT522_CMD_SERVICE, ZT522_CMD_ALARMS, ZT522_CMD_NAME, ZT522_CMD_CLOCK,
                            ZT522_CMD_SETTINGS, ZT522_CMD_DESCRIPTIONS})
            EXPECT_EQ(b.device.IsCommandEnabled(command, 0), c.device_state == 0) << command;
    }
    // Without the other folder's dialogs their commands are off.
    zt522_alarms_dialog.clear();
    zt522t_bench b;
    b.publish(zt522t_record());
    EXPECT_FALSE(b.device.IsCommandEnabled(ZT522_CMD_ALARMS, 0));
    EXPECT_TRUE(b.device.IsCommandEnabled(ZT522_CMD_SETTINGS, 0));
}

TEST(Zt522Device, CommandTableAndEventTexts)
{
    zt522t_bench b;
    std::vector<int> commands;
    for (const site_command_row_t *r = b.device.GetCommandTable();
         r->command != SITE_COMMAND_TABLE_END; ++r)
        commands.push_back(r->command);
    EXPECT_EQ(commands, (std::vector<int>{6201, 6202, 0, 6209, 6210, 0, 4, 5, 6, 7, 0, 6211, 0,
                                          6206, 6207, 6208, 6213, 6203, 0, 6212}));
    const std::vector<std::pair<int, const char *>> texts = {
        {1, "odczyt danych"},  {9, "odczyt danych"},   {4, "zapis czasu"},
        {10, "odczyt pamięci"}, {11, "kasowanie pamięci"}, {3, "zapis danych"},
        {13, "zapis danych"},  {14, "-"},              {15, "-"},
    };
    for (const auto &[function, text] : texts) {
        QString t = QStringLiteral("-");
        b.device.GetFunctionText(function, t);
        EXPECT_EQ(t.toStdString(), text) << function;
    }
}

// The bytes of every write as they go on the wire (total length, then the record in the codec's
// order).
TEST(Zt522Device, RequestBytes)
{
    zt522t_dialogs dialogs;
    zt522t_bench b;
    zt522_data_t r = zt522t_record();
    r.overwrite = 1;
    r.printer_flags[2] = 1;
    r.input_active_open[3] = 1;
    r.temperature_alarm_enabled[0] = 1;
    r.input_alarm_enabled[1] = 1;
    std::memcpy(r.descriptions.temperature[0], "Komora", 7);
    b.publish(r);
    vqxw::message_box_script boxes({vqxw::IDYES, vqxw::IDYES, vqxw::IDYES});
    b.device.replies[ZT522_FN_NAME_READ] = device_test::reply([] {
        zt522_name_t n{};
        n.bytes[0] = 0x12, n.bytes[1] = 0x34;
        std::memcpy(n.bytes + 2, "Stara nazwa", 11);
        return n;
    }());
    EXPECT_EQ(b.device.ExecuteCommand(ZT522_CMD_SETTINGS, 0, 0), 1);
    EXPECT_EQ(b.device.ExecuteCommand(ZT522_CMD_ALARMS, 0, 0), 1);
    EXPECT_EQ(b.device.ExecuteCommand(ZT522_CMD_DESCRIPTIONS, 0, 0), 1);
    EXPECT_EQ(b.device.ExecuteCommand(ZT522_CMD_NAME, 0, 0), 1);
    EXPECT_EQ(b.device.ExecuteCommand(ZT522_CMD_CLOCK, 0, 0), 1);
    EXPECT_EQ(b.device.ExecuteCommand(ZT522_CMD_START, 0, 0), 1);
    EXPECT_EQ(b.device.functions(), (std::vector<int>{5, 6, 7, 14, 15, 4, 12}));
    // Settings: overwrite, buzzer, sync, keypad, period 30, printer x4, bold x2, then per channel
    // its measurement, its input and the input's active-when-open flag.
    EXPECT_EQ(zt522t_hex(b.device.last(5)->wire),
              "1b000000" "01" "01" "00" "00" "1e" "00000100" "0000" "010100" "010100" "010100"
              "010101");
    // Alarms: enables x4, inputs x4, then the thresholds of the codec's order.
    const std::string alarms = zt522t_hex(b.device.last(6)->wire);
    EXPECT_EQ(alarms.substr(0, 8), "1c000000");
    EXPECT_EQ(b.device.last(6)->as<zt522_alarms_rec_t>().high[3], 555);
    EXPECT_EQ(b.device.last(6)->as<zt522_alarms_rec_t>().temperature_alarm_enabled[0], 1);
    EXPECT_EQ(b.device.last(6)->wire.size(), 4u + 24u);
    EXPECT_EQ(b.device.last(7)->wire.size(), 4u + ZT522_DESC_SIZE);
    const auto desc = b.device.last(7)->as<zt522_desc_t>();
    EXPECT_STREQ(desc.input[0], "Drzwi   ");
    EXPECT_STREQ(desc.temperature[0], "Komora");
    // The name: the two leading bytes kept, the new name from byte 2, zeros after it.
    const auto name = b.device.last(15)->as<zt522_name_t>();
    EXPECT_EQ(name.bytes[0], 0x12);
    EXPECT_EQ(name.bytes[1], 0x34);
    EXPECT_STREQ(reinterpret_cast<const char *>(name.bytes + 2), "Nowa");
    EXPECT_EQ(name.bytes[10], 0);
    EXPECT_EQ(dialogs.name_seen.name, QStringLiteral("Stara nazwa"));
    EXPECT_EQ(dialogs.name_seen.serial, 1234u);
    EXPECT_EQ(dialogs.name_seen.limit, 254);
    // The clock: the computer's time; the start: interval 5 and the record's three flags.
    EXPECT_EQ(zt522t_hex(b.device.last(4)->wire), "08000000" "00d2496b");
    EXPECT_EQ(zt522t_hex(b.device.last(12)->wire), "08000000" "05" "01" "01" "00");
    EXPECT_TRUE(b.device.last(14)->request.empty());

    // The memory read asked of the server: function 10 with {1, 0, 0}.
    b.device.sent.clear();
    r.auto_read = 1;
    r.read_state = 0;
    b.publish(r);
    EXPECT_TRUE(b.device.ReadLoggingMemoryNow());
    ASSERT_EQ(b.device.functions(), std::vector<int>{ZT522_FN_READ_LOG});
    EXPECT_EQ(zt522t_hex(b.device.sent[0].wire), "09000000" "01" "0000" "0000");
}

// The write pattern: state 1 writes at once; state 2 asks the command's question and erases
// first; a running logging asks 2902 and then refuses with 732. Nothing is written on Cancel,
// No, or a refusal.
TEST(Zt522Device, SettingsWritesAskAndRefuse)
{
    struct zt522t_command {
        int command, function;
        unsigned question;
    };
    const std::vector<zt522t_command> commands = {
        {ZT522_CMD_ALARMS, ZT522_FN_ALARMS, vqxw::IDS_ZT522_Q_ALARMS},
        {ZT522_CMD_DESCRIPTIONS, ZT522_FN_DESCRIPTIONS, vqxw::IDS_ZT522_Q_DESCRIPTIONS},
        {ZT522_CMD_SETTINGS, ZT522_FN_SETTINGS, vqxw::IDS_ZT522_Q_SETTINGS},
    };
    struct zt522t_case {
        const char *what;
        zt522t_state state;
        std::vector<int> answers;
        bool dialog_ok;
        int opened;
        std::vector<unsigned> boxes; // 0: the command's question
        bool written, erased;
    };
    const std::vector<zt522t_case> cases = {
        {"empty", zt522t_state::empty, {}, true, 1, {}, true, false},
        {"empty, cancelled", zt522t_state::empty, {}, false, 1, {}, false, false},
        {"data, yes", zt522t_state::data, {vqxw::IDYES}, true, 1, {0}, true, true},
        {"data, no", zt522t_state::data, {vqxw::IDNO}, true, 1, {0}, false, false},
        {"pending, yes (memory empty)", zt522t_state::pending, {vqxw::IDYES}, true, 1, {0}, true,
         false},
        {"running, continue", zt522t_state::running, {vqxw::IDYES}, true, 1,
         {vqxw::IDS_ZT522_Q_LOGGING_RUNS, vqxw::IDS_ZT522_NO_WRITE_WHILE_LOGGING}, false, false},
        {"running, no", zt522t_state::running, {vqxw::IDNO}, true, 0,
         {vqxw::IDS_ZT522_Q_LOGGING_RUNS}, false, false},
    };
    for (const zt522t_command &cmd : commands) {
        for (const zt522t_case &c : cases) {
            SCOPED_TRACE(std::to_string(cmd.command) + " " + c.what);
            zt522t_dialogs dialogs;
            dialogs.answer = c.dialog_ok;
            zt522t_bench b;
            zt522_data_t r = zt522t_record();
            zt522t_set(r, c.state);
            b.publish(r);
            vqxw::message_box_script boxes;
            for (int a : c.answers)
                boxes.push(a);
            b.device.ExecuteCommand(cmd.command, 0, 0);
            EXPECT_EQ(dialogs.opened, c.opened);
            std::vector<QString> expected;
            for (unsigned id : c.boxes)
                expected.push_back(vqxw::load_string(id == 0 ? cmd.question : id));
            std::vector<QString> shown;
            for (const auto &box : boxes.boxes())
                shown.push_back(box.text);
            EXPECT_EQ(shown, expected);
            EXPECT_EQ(b.device.last(cmd.function) != nullptr, c.written);
            EXPECT_EQ(b.device.last(ZT522_FN_ERASE) != nullptr, c.erased);
            if (c.erased) {
                EXPECT_EQ(b.device.functions(), (std::vector<int>{ZT522_FN_ERASE, cmd.function}));
            }
        }
    }
}

// The name needs an empty memory (the dialog still opens, then 707); erasing the name asks 708.
TEST(Zt522Device, NameNeedsEmptyMemory)
{
    zt522t_dialogs dialogs;
    zt522t_bench b;
    zt522_data_t r = zt522t_record();
    zt522t_set(r, zt522t_state::data);
    b.publish(r);
    {
        vqxw::message_box_script boxes;
        EXPECT_EQ(b.device.ExecuteCommand(ZT522_CMD_NAME, 0, 0), 0);
        EXPECT_EQ(dialogs.opened, 1);
        EXPECT_EQ(device_test::boxes(boxes),
                  vqxw::load_string(vqxw::IDS_ZT522_NAME_NEEDS_EMPTY).toStdString() + "|");
        EXPECT_EQ(b.device.functions(), std::vector<int>{ZT522_FN_NAME_READ});
        vqxw::message_box_script again;
        EXPECT_EQ(b.device.ExecuteCommand(ZT522_CMD_ERASE_NAME, 0, 0), 0);
        EXPECT_EQ(b.device.last(ZT522_FN_NAME_WRITE), nullptr);
    }
    zt522t_set(r, zt522t_state::empty);
    b.publish(r);
    b.device.sent.clear();
    device_test::expect_asks_first({"erase name",
                                    [&] { return b.device.ExecuteCommand(ZT522_CMD_ERASE_NAME, 0, 0) == 1; },
                                    [&] { return b.device.functions(); }, ZT522_FN_NAME_WRITE,
                                    vqxw::load_string(vqxw::IDS_ZT522_Q_ERASE_NAME)});
    const auto zero = b.device.last(ZT522_FN_NAME_WRITE)->as<zt522_name_t>();
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(zero.bytes), sizeof zero.bytes),
              std::string(ZT522_NAME_SIZE, '\0'));
}

// Starting: a running logging refuses; data in the memory asks 715 and erases; a clock 60 s or
// more off asks 716 (59 s does not).
TEST(Zt522Device, StartLogging)
{
    struct zt522t_case {
        const char *what;
        zt522t_state state;
        int64_t clock_offset;
        std::vector<int> answers;
        std::vector<unsigned> boxes;
        std::vector<int> functions;
    };
    const std::vector<zt522t_case> cases = {
        {"59 s behind", zt522t_state::empty, -59, {}, {}, {12}},
        {"60 s behind, set", zt522t_state::empty, -60, {vqxw::IDYES},
         {vqxw::IDS_ZT522_Q_CLOCK_DIFFERS}, {4, 12}},
        {"60 s ahead, not set", zt522t_state::empty, 60, {vqxw::IDNO},
         {vqxw::IDS_ZT522_Q_CLOCK_DIFFERS}, {12}},
        {"data, erased", zt522t_state::data, 0, {vqxw::IDYES}, {vqxw::IDS_ZT522_Q_START},
         {11, 12}},
        {"data, kept", zt522t_state::data, 0, {vqxw::IDNO}, {vqxw::IDS_ZT522_Q_START}, {}},
        {"running", zt522t_state::running, 0, {}, {vqxw::IDS_ZT522_START_NEEDS_STOP}, {}},
    };
    for (const zt522t_case &c : cases) {
        SCOPED_TRACE(c.what);
        zt522t_dialogs dialogs;
        zt522t_bench b;
        zt522_data_t r = zt522t_record();
        zt522t_set(r, c.state);
        r.device_time = static_cast<uint32_t>(kZt522tNow + c.clock_offset);
        b.publish(r);
        vqxw::message_box_script boxes;
        for (int a : c.answers)
            boxes.push(a);
        b.device.StartLogging();
        std::string expected;
        for (unsigned id : c.boxes)
            expected += vqxw::load_string(id).toStdString() + "|";
        EXPECT_EQ(device_test::boxes(boxes), expected);
        EXPECT_EQ(b.device.functions(), c.functions);
    }
}

// Stopping and erasing by the logging state.
TEST(Zt522Device, StopAndErase)
{
    struct zt522t_case {
        const char *what;
        int command;
        zt522t_state state;
        unsigned box;
        int function; // 0: none sent even on Yes
    };
    const std::vector<zt522t_case> cases = {
        {"stop running", ZT522_CMD_STOP, zt522t_state::running, vqxw::IDS_ZT522_Q_STOP,
         ZT522_FN_STOP},
        {"stop nothing", ZT522_CMD_STOP, zt522t_state::data, vqxw::IDS_ZT522_NOTHING_TO_STOP, 0},
        {"erase pending", ZT522_CMD_ERASE, zt522t_state::pending, vqxw::IDS_ZT522_Q_ERASE_ACTIVE,
         ZT522_FN_ERASE},
        {"erase data", ZT522_CMD_ERASE, zt522t_state::data, vqxw::IDS_ZT522_Q_ERASE,
         ZT522_FN_ERASE},
        {"erase running", ZT522_CMD_ERASE, zt522t_state::running,
         vqxw::IDS_ZT522_ERASE_NEEDS_STOP, 0},
    };
    for (const zt522t_case &c : cases) {
        SCOPED_TRACE(c.what);
        zt522t_bench b;
        zt522_data_t r = zt522t_record();
        zt522t_set(r, c.state);
        b.publish(r);
        if (c.function != 0) {
            device_test::expect_asks_first({c.what,
                                            [&] { return b.device.ExecuteCommand(c.command, 0, 0) == 1; },
                                            [&] { return b.device.functions(); }, c.function,
                                            vqxw::load_string(c.box)});
            continue;
        }
        vqxw::message_box_script boxes({vqxw::IDYES});
        EXPECT_EQ(b.device.ExecuteCommand(c.command, 0, 0), 0);
        EXPECT_EQ(device_test::boxes(boxes), vqxw::load_string(c.box).toStdString() + "|");
        EXPECT_TRUE(b.device.sent.empty());
    }
}

// The logging memory: read directly when the server does not read it (an empty image tells
// 1354 and opens nothing); else the server's reading asked (not when it has nothing to read)
// and the site's cached data opened.
TEST(Zt522Device, LoggingMemory)
{
    struct zt522t_case {
        const char *what;
        uint8_t auto_read;
        uint16_t read_state;
        std::string image;
        std::vector<int> functions;
        size_t opened;
        bool cached;
        std::string boxes;
    };
    const std::vector<zt522t_case> cases = {
        {"direct", 0, 0, "LOG", {10}, 1, false, ""},
        {"direct, empty", 0, 0, "", {10}, 0, false, "Pamieć rejestracji jest pusta|"},
        {"server", 1, 0, "", {10}, 1, true, ""},
        {"server, nothing to read", 1, 65535, "", {}, 1, true, ""},
    };
    for (const zt522t_case &c : cases) {
        SCOPED_TRACE(c.what);
        zt522t_bench b;
        zt522_data_t r = zt522t_record();
        r.auto_read = c.auto_read;
        r.read_state = c.read_state;
        b.publish(r);
        if (c.auto_read == 0)
            b.device.replies[ZT522_FN_READ_LOG] = device_test::raw(device_test::framed(c.image));
        device_test::opened_windows opened;
        vqxw::message_box_script boxes;
        b.device.ExecuteCommand(DEVICE_CMD_DATABASE, 0, 0);
        EXPECT_EQ(b.device.functions(), c.functions);
        EXPECT_EQ(device_test::boxes(boxes), c.boxes);
        ASSERT_EQ(opened.size(), c.opened);
        if (c.opened == 1) {
            EXPECT_EQ(opened[0].image_path.isEmpty(), c.cached);
        }
    }
}

// ---- the data view ----------------------------------------------------------------------------

namespace {

struct zt522t_view_bench : logger_view_bench<CViewZT522Data> {
    zt522t_view_bench() : logger_view_bench("ZT522", "CViewZT522Data", 900, 700, 1)
    {
        LoggersRegisterZT522Views(docs, [this] { return &area; });
    }
    void show(const zt522_data_t &r, CViewZT522Data *view, int32_t state = 0)
    {
        device_test::record(site.library[1], r, state);
        vqxw::send_message(view, vqxw::WM_DATA_CHANGED);
    }
    std::string text(CViewZT522Data *view, int id) { return view->Cell(id)->State().Text(); }
};

} // namespace

TEST(Zt522DataView, CellsOfTheRecord)
{
    zt522t_view_bench b;
    CViewZT522Data *view = b.open();
    ASSERT_NE(view, nullptr);
    zt522_data_t r = zt522t_record();
    zt522t_set(r, zt522t_state::running);
    r.overwrite = 1;
    r.memory_fill = 125;
    // Channel 1 below its low threshold, 2 with a measurement error, 3 above, 4 off.
    r.temperature_alarm_enabled[0] = r.temperature_alarm_enabled[1] = 1;
    r.temperature_alarm_enabled[2] = 1;
    r.temperature[0] = -150;
    r.measurement_error[1] = 1;
    r.temperature[1] = -500;
    r.temperature[2] = 301;
    r.temperature_enabled[3] = 0;
    // Input 1 active when closed, closed (state 0), empty texts, alarm enabled and recorded;
    // input 2 its own texts, open, active when open; input 3 off.
    r.input_alarm_enabled[0] = 1;
    r.input_alarm[0] = 1;
    r.input_state[1] = 1;
    r.input_active_open[1] = 1;
    std::memcpy(r.descriptions.input[1], " Drzwi  ", 9);
    std::memcpy(r.descriptions.active[1], "OTW", 4);
    std::memcpy(r.descriptions.inactive[1], "ZAM", 4);
    std::memcpy(r.descriptions.temperature[0], "Komora", 7);
    r.input_enabled[2] = 0;
    b.show(r, view);

    EXPECT_EQ(b.text(view, 2079), "1234");
    EXPECT_EQ(b.text(view, 2080), "1.2.3");
    EXPECT_EQ(b.text(view, 2081), "Chłodnia 2");
    EXPECT_EQ(b.text(view, 2107), "Zasilanie z zewnętrznego źródła");
    EXPECT_FALSE(view->Cell(2107)->State().Alarm());
    EXPECT_EQ(b.text(view, 2108), "trwa rejestracja");
    EXPECT_EQ(view->Group(2116)->title(), QStringLiteral("Aktualna rejestracja"));
    EXPECT_TRUE(view->Group(2116)->isEnabled());
    EXPECT_EQ(b.text(view, 2111), "NADPISYWANIE ");
    EXPECT_EQ(b.text(view, 2112), "15");
    EXPECT_EQ(b.text(view, 2110), "12.5");

    EXPECT_EQ(view->Label(2131)->text(), QStringLiteral("Komora"));
    EXPECT_EQ(view->Label(2132)->text(), QStringLiteral("Temperatura 2"));
    EXPECT_TRUE(view->Cell(2084)->State().Alarm());  // channel 1 low
    EXPECT_FALSE(view->Cell(2085)->State().Alarm());
    EXPECT_EQ(b.text(view, 2086), "BŁ.POM.");
    EXPECT_TRUE(view->Cell(2086)->State().Alarm());
    EXPECT_FALSE(view->Cell(2087)->State().Alarm()); // no threshold alarm with an error
    EXPECT_FALSE(view->Cell(2088)->State().Alarm());
    EXPECT_TRUE(view->Cell(2091)->State().Alarm());  // channel 3 high
    EXPECT_TRUE(view->Cell(2092)->State().Disabled());
    EXPECT_TRUE(view->Cell(2093)->State().Disabled());

    EXPECT_EQ(b.text(view, 2148), "Otwarty");
    EXPECT_EQ(b.text(view, 2140), "Zamknięty");
    EXPECT_TRUE(view->Cell(2140)->State().Alarm());
    EXPECT_EQ(view->Label(2124)->text(), QStringLiteral("Drzwi"));
    EXPECT_EQ(b.text(view, 2149), "OTW");
    EXPECT_TRUE(view->Cell(2141)->State().Disabled()); // its alarm not enabled
    EXPECT_TRUE(view->Cell(2150)->State().Disabled());
    EXPECT_EQ(view->Label(2125)->text(), QStringLiteral("Wejście 3"));

    // Logging state 1: the group greyed out under "Ostatnia rejestracja".
    zt522t_set(r, zt522t_state::empty);
    b.show(r, view);
    EXPECT_EQ(b.text(view, 2108), "rejestracja wyłączona");
    EXPECT_TRUE(view->Cell(2108)->State().Alarm());
    EXPECT_EQ(view->Group(2116)->title(), QStringLiteral("Ostatnia rejestracja"));
    EXPECT_FALSE(view->Group(2116)->isEnabled());
    EXPECT_TRUE(view->Cell(2110)->State().Disabled());

    // Power: the first rule that applies.
    struct zt522t_power {
        std::vector<int> flags; // external, battery, charging, no battery
        const char *text;
        bool alarm;
    };
    const std::vector<zt522t_power> power = {
        {{1, 1, 1, 1}, "Brak akumulatora", true},
        {{1, 1, 1, 0}, "Trwa ładowanie", true},
        {{1, 1, 0, 0}, "Zasilanie z zewnętrznego źródła", false},
        {{0, 1, 0, 0}, "Zasilanie z akumulatora", true},
        {{0, 0, 0, 0}, "ok", false},
    };
    for (const zt522t_power &p : power) {
        for (int i = 0; i < 4; ++i)
            r.power_flags[i] = static_cast<uint8_t>(p.flags[static_cast<size_t>(i)]);
        b.show(r, view);
        EXPECT_EQ(b.text(view, 2107), p.text);
        EXPECT_EQ(view->Cell(2107)->State().Alarm(), p.alarm) << p.text;
    }
    // Not working: the cells off.
    b.show(r, view, 3);
    EXPECT_TRUE(view->Cell(2083)->State().Disabled());
    EXPECT_TRUE(view->Cell(2079)->State().Disabled());
}

// The status line: the notices in their order (the buzzer only when it is enabled and not
// blocked), then the reading progress: 40, then 100 once, then nothing.
TEST(Zt522DataView, StatusLine)
{
    zt522t_view_bench b;
    CViewZT522Data *view = b.open();
    ASSERT_NE(view, nullptr);
    zt522_data_t r = zt522t_record();
    b.show(r, view);
    EXPECT_TRUE(view->StatusText().isEmpty()); // the base writes the device state

    struct zt522t_case {
        uint8_t progress;
        std::vector<int> faults; // battery T, clock, FLASH0, FLASH1, buzzer, EEPROM
        uint8_t block, buzzer;
        const char *text;
        bool error;
    };
    const std::vector<zt522t_case> cases = {
        {40, {0, 0, 0, 0, 0, 0}, 0, 1, "Automatyczny odczyt pamięci rejestracji: 40%", false},
        {255, {0, 0, 0, 0, 0, 0}, 0, 1, "Automatyczny odczyt pamięci rejestracji: 100%", false},
        {255, {0, 0, 0, 0, 0, 0}, 0, 1, "", false},
        {255, {1, 1, 0, 0, 1, 1}, 0, 1,
         "Błąd pomiaru temperatury akumulatora.  Błąd ustawień zegara.  Buzer jest aktywny.  "
         "Błąd odczytu/zapisu z EEPROM.  ",
         true},
        {255, {0, 0, 1, 1, 1, 0}, 1, 1,
         "Błąd kalibracji w segmencie FLASH0.  Błąd kalibracji w segmencie FLASH1.  ", true},
        {255, {0, 0, 0, 0, 1, 0}, 0, 0, "", false},
    };
    for (const zt522t_case &c : cases) {
        SCOPED_TRACE(c.text);
        r.read_progress = c.progress;
        for (int i = 0; i < 6; ++i)
            r.fault_flags[i] = static_cast<uint8_t>(c.faults[static_cast<size_t>(i)]);
        r.state_flags[2] = c.block;
        r.buzzer = c.buzzer;
        b.show(r, view);
        EXPECT_EQ(view->StatusText().toStdString(), c.text);
        EXPECT_EQ(view->StatusIsError(), c.error);
    }
}

class Zt522DataPicture : public ::testing::Test {};

// Under Xvfb: the data view of a running logger whose second channel cannot be measured and
// whose clock is not set: "BŁ.POM." white on red, the clock cell in alarm colours, the notices
// in red in the status line.
TEST_F(Zt522DataPicture, FaultNotice)
{
    if (!vqxc_test::picture_in_process())
        GTEST_SKIP() << vqxc_test::picture_skip_reason;
    vqxc_test::picture_fixed_look();
    zt522t_view_bench b;
    b.area.setGeometry(0, 0, 760, 720);
    b.area.show();
    CViewZT522Data *view = b.open();
    ASSERT_NE(view, nullptr);
    view->Frame()->setGeometry(5, 5, 740, 700);
    zt522_data_t r = zt522t_record();
    zt522t_set(r, zt522t_state::running);
    r.measurement_error[1] = 1;
    r.fault_flags[1] = 1;
    r.temperature_alarm_enabled[0] = 1;
    b.show(r, view);
    ASSERT_EQ(view->StatusText().toStdString(), "Błąd ustawień zegara.  ");
    ASSERT_TRUE(vqxc_test::picture_serve([&] { return view->isVisible(); }));
    const QImage shot = vqxc_test::picture_grab_screen("zt522_data_view.png");
    ASSERT_FALSE(shot.isNull());

    const auto on_screen = [](QWidget *w) {
        return QRect(w->mapToGlobal(QPoint(0, 0)), w->size()).adjusted(2, 2, -2, -2);
    };
    const auto red = [](QColor c) { return vqxc_test::picture_near(c, QColor(255, 0, 0), 10); };
    const auto white = [](QColor c) { return vqxc_test::picture_near(c, QColor(255, 255, 255), 10); };
    const QRect error = on_screen(view->Cell(2086));
    ASSERT_GT(error.width() * error.height(), 50);
    EXPECT_GT(vqxc_test::picture_count(shot, error, red), error.width() * error.height() / 2);
    EXPECT_GT(vqxc_test::picture_count(shot, error, white), 5);
    // A channel without an error keeps the cell's normal look (no red).
    EXPECT_EQ(vqxc_test::picture_count(shot, on_screen(view->Cell(2083)), red), 0);
    const QRect clock = on_screen(view->Cell(2109));
    EXPECT_GT(vqxc_test::picture_count(shot, clock, red), clock.width() * clock.height() / 2);
    ASSERT_NE(view->Frame()->ColorStatusBar(), nullptr);
    const QRect status = on_screen(view->Frame()->ColorStatusBar());
    EXPECT_GT(vqxc_test::picture_count(shot, status, red), 20) << "the notice in red";
}

// A name cell 330 pixels wide wraps the name at 60 characters a line; the tip holds it unwrapped
// with its CR LF pairs as three spaces.
TEST(Zt522DataView, NameWrapsByTheCellWidth)
{
    zt522t_view_bench b;
    CViewZT522Data *view = b.open();
    ASSERT_NE(view, nullptr);
    view->Cell(2081)->setFixedWidth(330);
    zt522_data_t r = zt522t_record();
    const std::string name = std::string(70, 'a') + "\r\nb";
    std::memset(r.name.bytes + 2, 0, ZT522_NAME_SIZE - 2);
    std::memcpy(r.name.bytes + 2, name.data(), name.size());
    b.show(r, view);
    const QString shown = QString::fromStdString(b.text(view, 2081));
    const QStringList lines = shown.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")),
                                          Qt::SkipEmptyParts);
    ASSERT_GE(lines.size(), 2);
    EXPECT_EQ(lines[0].size(), 60);
    EXPECT_EQ(view->Cell(2081)->State().CurrentTip(),
              QStringLiteral("Nazwa: ") + QString(70, QLatin1Char('a')) + QStringLiteral("   b"));
}
