// The panel recorders ZT643, ZT643v3, ZT674, ZT645 and ZT647 over a scripted device port: a
// site that is not connected, library devices whose current-data records the test codes with
// the models' own codecs, and device objects whose calls answer from a script (records coded
// and decoded by the functions' codecs, raw replies as the engine frames them). The command
// tables, the enabling by state and dialog, the decision between the cached data, the server's
// read and the direct read with the request bytes on the wire, the image handed to the
// logged-data window, the clock, erase and initialisation questions, the settings routines and
// the ZT645's modem and printer checks.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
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
#include "device/zt643_device.h"
#include "device/zt645_device.h"
#include "records/device_records.h"
#include "site/site.h"
#include "site/site_menu.h"
#include "ui/message_box.h"
#include "ui/strings.h"
#include "site_engine_fixture.h"
#include "device_test_support.h"
#include "vqx_test.h"

namespace {

// A raw reply as the engine frames an image record: its total (u32, itself included), then the
// bytes.
device_test::reply_t prec_image(const std::string &bytes)
{
    auto kept = std::make_shared<std::string>(device_test::framed(bytes));
    return [kept](CDeviceRequest *r) {
        r->reply = kept->data();
        r->reply_length = static_cast<uint32_t>(kept->size());
        return true;
    };
}

std::string prec_hex(const std::string &bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// Every dialog of the five models set to answer OK (after its edit, which adds one to a field
// or marks the record) or Cancel as told, counting its runs; taken back at the end.
struct prec_dialogs {
    template <class R> void settings(panel_settings_dialog_t<R> &slot)
    {
        slot.set([this](QWidget *, panel_settings_form_t<R> &f) {
            ++runs;
            first_word = f.first_word;
            title = f.title;
            reinterpret_cast<uint8_t *>(&f.record)[0] ^= 0x5A;
            return ok;
        });
        cleared.push_back([&slot] { slot.clear(); });
    }
    template <class D, class S> void info(panel_info_dialog_t<D, S> &slot)
    {
        slot.set([this](QWidget *, const panel_info_form_t<D, S> &f) {
            ++runs;
            title = f.title;
            info_word = static_cast<int32_t>(f.data.version);
            return true;
        });
        cleared.push_back([&slot] { slot.clear(); });
    }
    void block(panel_block_dialog_t &slot)
    {
        slot.set([this](QWidget *, panel_block_form_t &f) {
            ++runs;
            first_word = f.first_word;
            return ok;
        });
        cleared.push_back([&slot] { slot.clear(); });
    }
    prec_dialogs()
    {
        info(zt643_info_dialog), info(zt643v3_info_dialog), info(zt674_info_dialog);
        info(zt645_info_dialog), info(zt647_info_dialog);
        settings(zt643_log_settings_dialog), settings(zt643v3_log_settings_dialog);
        settings(zt674_log_settings_dialog), settings(zt674_control_dialog);
        settings(zt645_log_settings_dialog), settings(zt647_log_settings_dialog);
        settings(zt645_display_dialog), settings(zt647_display_dialog);
        settings(zt645_pressure_dialog), settings(zt647_pressure_dialog);
        settings(zt645_switch_off_dialog), settings(zt647_switch_off_dialog);
        settings(zt645_modem_alarm_dialog), settings(zt647_modem_alarm_dialog);
        settings(zt645_history_dialog), settings(zt647_history_dialog);
        settings(zt645_alarm_dialog), settings(zt647_alarm_dialog);
        settings(zt645_output_devices_dialog), settings(zt647_battery_dialog);
        settings(zt647_power_dialog);
        block(zt645_modem_dialog), block(zt647_modem_dialog), block(zt645_printer_dialog);
        zt645_pin_dialog.set([this](QWidget *, panel_settings_form_t<zt645_pin_t> &f) {
            ++runs;
            first_word = f.first_word;
            title = f.title;
            pin_given = f.record.pin;
            f.record.pin = 4711;
            return ok;
        });
        zt647_pin_dialog.set(zt645_pin_dialog.get());
        zt645_pap_dialog.set([this](QWidget *, panel_settings_form_t<zt645_pap_t> &f) {
            ++runs;
            first_word = f.first_word;
            title = f.title;
            std::strcpy(f.record.user, "serwis");
            std::strcpy(f.record.password, "Sekret-9");
            f.record.flag = 1;
            return ok;
        });
        zt647_pap_dialog.set(zt645_pap_dialog.get());
        cleared.push_back([] {
            zt645_pin_dialog.clear();
            zt647_pin_dialog.clear();
            zt645_pap_dialog.clear();
            zt647_pap_dialog.clear();
        });
        device_comm_settings_dialog.set([](QWidget *, device_comm_settings_form_t &) { return true; });
        cleared.push_back([] { device_comm_settings_dialog.clear(); });
    }
    ~prec_dialogs()
    {
        for (auto &c : cleared)
            c();
    }
    bool ok = true;
    int runs = 0;
    int32_t first_word = -1, info_word = -1;
    uint32_t pin_given = 1;
    QString title;
    std::vector<std::function<void()>> cleared;
};

// The models with their type, base, view and records.
zt643_data_t prec_zt643_data(uint8_t auto_read, uint16_t position, uint8_t auto_clock = 0)
{
    zt643_data_t d{};
    d.version = 124;
    d.auto_read = auto_read;
    d.log_position = position;
    d.auto_clock = auto_clock;
    return d;
}
zt645_data_t prec_zt645_data(uint8_t auto_read, uint16_t position, uint8_t auto_clock = 0)
{
    zt645_data_t d{};
    d.version = 208;
    d.auto_read = auto_read;
    d.log_position = position;
    d.auto_clock = auto_clock;
    return d;
}

// One device object of each model on one site.
struct prec_models {
    prec_models()
        : s({{1, "ZT643"}, {2, "ZT643v3"}, {3, "ZT674"}, {4, "ZT645"}, {5, "ZT647"}}),
          zt643(s.library[1], &s.site), zt643v3(s.library[2], &s.site),
          zt674(s.library[3], &s.site), zt645(s.library[4], &s.site), zt647(s.library[5], &s.site)
    {
    }
    // The record of every model with the reading flag, position and clock flag.
    void records(uint8_t auto_read, uint16_t position, int32_t state = 0, uint8_t auto_clock = 0)
    {
        device_test::record(s.library[1], prec_zt643_data(auto_read, position, auto_clock), state);
        device_test::record(s.library[2], prec_zt645_data(auto_read, position, auto_clock), state);
        device_test::record(s.library[3], prec_zt643_data(auto_read, position, auto_clock), state);
        device_test::record(s.library[4], prec_zt645_data(auto_read, position, auto_clock), state);
        device_test::record(s.library[5], prec_zt645_data(auto_read, position, auto_clock), state);
    }
    void clear()
    {
        for (auto *calls : {&zt643.sent, &zt643v3.sent, &zt674.sent, &zt645.sent, &zt647.sent})
            calls->clear();
    }
    device_test::offline_site<> s;
    device_test::wire_scripted<CDeviceZT643> zt643;
    device_test::wire_scripted<CDeviceZT643v3> zt643v3;
    device_test::wire_scripted<CDeviceZT674> zt674;
    device_test::wire_scripted<CDeviceZT645> zt645;
    device_test::wire_scripted<CDeviceZT647> zt647;
};

std::vector<int> prec_commands(const CDeviceGeneric &device)
{
    std::vector<int> out;
    for (const site_command_row_t *r = device.GetCommandTable(); r != nullptr; ++r) {
        if (r->command == SITE_COMMAND_TABLE_END)
            break;
        out.push_back(r->command);
    }
    return out;
}

} // namespace

// The tables in their order (0: a separator), their captions and the default row.
TEST(PanelRecorders, CommandTables)
{
    prec_models m;
    const struct {
        const CDeviceGeneric *device;
        std::vector<int> commands;
    } cases[] = {
        {&m.zt643, {2502, 2503, 0, 2504, 2507, 0, 4, 5, 6, 7, 0, 2506, 2509, 0, 2501}},
        {&m.zt643v3, {7702, 7703, 0, 7704, 7707, 0, 4, 5, 6, 7, 0, 7706, 0, 7701}},
        {&m.zt674, {2402, 2403, 0, 2404, 2407, 2408, 0, 4, 5, 6, 7, 0, 2406, 2409, 0, 2401}},
        {&m.zt645,
         {2202, 2203, 0, 2204, 2207, 2208, 2209, 2211, 2212, 2210, 2216, 2217, 2218, 2213, 2214,
          2215, 0, 4, 5, 6, 7, 0, 2206, 0, 2201}},
        {&m.zt647,
         {2302, 2303, 0, 2304, 2307, 2308, 2309, 2311, 2312, 2310, 2317, 2318, 2313, 2314, 2315,
          2316, 0, 4, 5, 6, 7, 0, 2306, 0, 2301}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.device->GetModel());
        EXPECT_EQ(prec_commands(*c.device), c.commands);
        EXPECT_EQ(c.device->GetCommandTable()[0].is_default, 1);
    }
    const struct {
        const CDeviceGeneric *device;
        int command;
        const char *caption;
    } captions[] = {
        {&m.zt643, 2509, "Inicjacja panelu"},
        {&m.zt674, 2408, "Ustawienia progów regulacji"},
        {&m.zt645, 2216, "Opcje urządzeń zewnętrznych"},
        {&m.zt645, 2215, "Opcje drukarki"},
        {&m.zt647, 2315, "Bateria"},
        {&m.zt647, 2316, "Sygnalizacja zaniku zasilania"},
        {&m.zt647, 2313, "Zmiana numeru PIN modemu"},
        {&m.zt645, 2210, "Ustawienia czasu autowyłączania"},
    };
    for (const auto &c : captions) {
        QString caption;
        for (const site_command_row_t *r = c.device->GetCommandTable();
             r->command != SITE_COMMAND_TABLE_END; ++r)
            if (r->command == c.command)
                caption = vqxw::load_string(static_cast<unsigned>(r->caption_id));
        EXPECT_EQ(caption.toStdString(), c.caption) << c.command;
    }
}

// The own numbers by state and dialog: the communication settings while their dialog is there,
// the data view once its template has factories (none here), the routines only while the
// device communicates; 2508 of the ZT643 and 7708 of the ZT643v3 not at all.
TEST(PanelRecorders, EnablingByStateAndDialog)
{
    prec_dialogs dialogs;
    prec_models m;
    const struct {
        const CDeviceGeneric *device;
        int command;
        bool working, stopped;
    } cases[] = {
        {&m.zt643, 2501, true, true},   {&m.zt643, 2502, false, false},
        {&m.zt643, 2503, true, false},  {&m.zt643, 2507, true, false},
        {&m.zt643, 2508, false, false}, {&m.zt643, 2509, true, false},
        {&m.zt643v3, 7707, true, false}, {&m.zt643v3, 7709, false, false},
        {&m.zt674, 2408, true, false},  {&m.zt674, 2409, true, false},
        {&m.zt645, 2218, true, false},  {&m.zt645, 2219, false, false},
        {&m.zt647, 2316, true, false},  {&m.zt647, 2301, true, true},
        {&m.zt647, DEVICE_CMD_DATABASE, true, true},
    };
    for (const bool working : {true, false}) {
        m.records(0, 0, working ? 0 : 3);
        for (const auto &c : cases)
            EXPECT_EQ(c.device->IsCommandEnabled(c.command, 0), working ? c.working : c.stopped)
                << c.device->GetModel() << " " << c.command << (working ? " working" : " stopped");
    }
    // A dialog that is not there disables its command only.
    m.records(0, 0);
    zt674_control_dialog.clear();
    zt647_pin_dialog.clear();
    EXPECT_FALSE(m.zt674.IsCommandEnabled(2408, 0));
    EXPECT_TRUE(m.zt674.IsCommandEnabled(2407, 0));
    EXPECT_FALSE(m.zt647.IsCommandEnabled(2313, 0));
    EXPECT_TRUE(m.zt645.IsCommandEnabled(2213, 0));
}

// The decision of each model between the cached data, the server's read and the direct read,
// with the request bytes on the wire: a device out of communication opens the cached data with
// no call; with the automatic reading on, no position (0xFFFF) sends nothing, a position asks
// the server to read from it (mode 1, direct byte 0) and then the cached data opens; with it
// off the memory is read directly (mode 1, direct byte 1, whole memory); a group header
// (variant -1) does nothing.
TEST(PanelRecorders, LoggedDataDecision)
{
    prec_dialogs dialogs;
    prec_models m;
    device_test::opened_windows opened;
    const struct {
        const char *model;
        CDeviceGeneric *device;
        std::function<std::vector<device_test::call> &()> calls;
        std::function<void(int, device_test::reply_t)> reply;
        int function;
        const char *server_read; // the wire of the server's read from position 0x0203
        const char *direct_read;
    } models[] = {
        {"ZT643", &m.zt643, [&]() -> auto & { return m.zt643.sent; },
         [&](int f, device_test::reply_t r) { m.zt643.replies[f] = r; }, 5,
         "0d000000010302000000000000", "0d000000010000000000000000"},
        {"ZT643v3", &m.zt643v3, [&]() -> auto & { return m.zt643v3.sent; },
         [&](int f, device_test::reply_t r) { m.zt643v3.replies[f] = r; }, 5,
         "0a000000010003020000", "0a000000010100000000"},
        {"ZT674", &m.zt674, [&]() -> auto & { return m.zt674.sent; },
         [&](int f, device_test::reply_t r) { m.zt674.replies[f] = r; }, 5,
         "0e00000001000302000000000000", "0e00000001010000000000000000"},
        {"ZT645", &m.zt645, [&]() -> auto & { return m.zt645.sent; },
         [&](int f, device_test::reply_t r) { m.zt645.replies[f] = r; }, 8, "0a000000010003020000",
         "0a000000010100000000"},
        {"ZT647", &m.zt647, [&]() -> auto & { return m.zt647.sent; },
         [&](int f, device_test::reply_t r) { m.zt647.replies[f] = r; }, 8, "0a000000010003020000",
         "0a000000010100000000"},
    };
    const std::string image = std::string("SQLite format 3\0panel", 21);
    for (const auto &c : models) {
        SCOPED_TRACE(c.model);
        opened.clear();
        {
        vqxw::message_box_script boxes;
        // Out of communication: the cached data, no call.
        m.records(0, 0, 3);
        EXPECT_EQ(c.device->ExecuteCommand(DEVICE_CMD_DATABASE, 0, 0), 1);
        // The server reads it, no position: nothing sent.
        m.records(1, VQXS_PANEL_NO_POSITION);
        EXPECT_EQ(c.device->ExecuteCommand(DEVICE_CMD_GRAPH_24H, 0, 0), 1);
        EXPECT_TRUE(c.calls().empty());
        // From a position.
        m.records(1, 0x0203);
        EXPECT_EQ(c.device->ExecuteCommand(DEVICE_CMD_REPORT_24H, 2, 0), 1);
        ASSERT_EQ(c.calls().size(), 1u);
        EXPECT_EQ(c.calls()[0].function, c.function);
        EXPECT_EQ(prec_hex(c.calls()[0].wire), c.server_read);
        ASSERT_EQ(opened.size(), 3u);
        for (const auto &o : opened)
            EXPECT_TRUE(o.image_path.isEmpty());
        EXPECT_EQ(opened[2].kind, 2);
        // A failed server read opens nothing.
        c.reply(c.function, [](CDeviceRequest *) { return false; });
        EXPECT_EQ(c.device->ExecuteCommand(DEVICE_CMD_DATABASE, 0, 0), 0);
        EXPECT_EQ(opened.size(), 3u);
        // The group header.
        c.calls().clear();
        EXPECT_EQ(c.device->ExecuteCommand(DEVICE_CMD_GRAPH_24H, -1, 0), 1);
        EXPECT_TRUE(c.calls().empty());
        // Directly: the image as a temporary file in the private folder.
        m.records(0, 0x0203);
        c.reply(c.function, prec_image(image));
        EXPECT_EQ(c.device->ExecuteCommand(DEVICE_CMD_DATABASE, 0, 0), 1);
        ASSERT_EQ(c.calls().size(), 1u);
        EXPECT_EQ(prec_hex(c.calls()[0].wire), c.direct_read);
        ASSERT_EQ(opened.size(), 4u);
        const device_log_open_t &direct = opened[3];
        EXPECT_EQ(direct.kind, 0);
        EXPECT_EQ(direct.title.toStdString(),
                  std::string("P") + c.model + ": bezpośredni odczyt z pamięci rejestracji");
        const QString dir = DeviceLogImageDir();
        EXPECT_TRUE(direct.image_path.startsWith(dir + QStringLiteral("/vqx.")))
            << direct.image_path.toStdString();
        EXPECT_TRUE(direct.image_path.endsWith(QStringLiteral(".fdb")));
        struct stat st {};
        ASSERT_EQ(::stat(dir.toUtf8().constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u);
        std::ifstream in(direct.image_path.toStdString(), std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        EXPECT_EQ(bytes.str(), image);
        std::filesystem::remove(direct.image_path.toStdString());
        EXPECT_TRUE(boxes.boxes().empty()) << device_test::boxes(boxes);
        }
        // An empty memory says so and opens nothing.
        c.reply(c.function, prec_image(std::string()));
        {
            vqxw::message_box_script empty({vqxw::IDOK});
            EXPECT_EQ(c.device->ExecuteCommand(DEVICE_CMD_DATABASE, 0, 0), 0);
            ASSERT_EQ(empty.boxes().size(), 1u);
            EXPECT_EQ(empty.boxes()[0].text.toStdString(), "Pamieć rejestracji jest pusta");
        }
        // An answer without its frame is no image.
        c.reply(c.function, [](CDeviceRequest *r) {
            static const char two[] = "ab";
            r->reply = const_cast<char *>(two);
            r->reply_length = 2;
            return true;
        });
        {
            vqxw::message_box_script broken({vqxw::IDOK});
            EXPECT_EQ(c.device->ExecuteCommand(DEVICE_CMD_DATABASE, 0, 0), 0);
            EXPECT_EQ(broken.boxes().size(), 1u);
        }
        EXPECT_EQ(opened.size(), 4u);
        c.calls().clear();
    }
    // The server is not asked while the device reports flag bit 0.
    device_test::record(m.s.library[4], prec_zt645_data(1, 0x0203), 0, 1);
    EXPECT_FALSE(m.zt645.ReadLoggingMemoryNow());
    EXPECT_TRUE(m.zt645.sent.empty());
    device_log_data_opener.clear();
}

// The clock, erase and panel initialisation of each model: the question (No sends nothing),
// then the model's function; the clock record is the computer's time; 1377 with the automatic
// synchronisation on.
TEST(PanelRecorders, ClockEraseAndInitialisation)
{
    prec_dialogs dialogs;
    prec_models m;
    m.records(0, 0, 0, 1);
    const QString erase_text = QStringLiteral(
        "%1: skasowanie pamięci rejestracji spowoduje nieodwracalną utratę danych z pamięci "
        "panelu.\n\nCzy skasować pamięć rejestracji ?");
    const device_test::asked_command cases[] = {
        {"ZT643 erase", [&] { return m.zt643.EraseMemory(); }, [&] { return m.zt643.functions(); },
         9, erase_text.arg(QStringLiteral("PZT643"))},
        {"ZT643v3 erase", [&] { return m.zt643v3.EraseMemory(); },
         [&] { return m.zt643v3.functions(); }, 11, erase_text.arg(QStringLiteral("PZT643v3"))},
        {"ZT674 erase", [&] { return m.zt674.EraseMemory(); }, [&] { return m.zt674.functions(); },
         9, erase_text.arg(QStringLiteral("PZT674"))},
        {"ZT645 erase", [&] { return m.zt645.EraseMemory(); }, [&] { return m.zt645.functions(); },
         14, erase_text.arg(QStringLiteral("PZT645"))},
        {"ZT647 erase", [&] { return m.zt647.EraseMemory(); }, [&] { return m.zt647.functions(); },
         14, erase_text.arg(QStringLiteral("PZT647"))},
        {"ZT643 initialisation", [&] { return m.zt643.InitialisePanel(); },
         [&] { return m.zt643.functions(); }, 10, QStringLiteral("Przeprowadzić inicjację panelu?")},
        {"ZT674 initialisation", [&] { return m.zt674.InitialisePanel(); },
         [&] { return m.zt674.functions(); }, 10, QStringLiteral("Przeprowadzić inicjację panelu?")},
        {"ZT643v3 clock", [&] { return m.zt643v3.SetClock(); },
         [&] { return m.zt643v3.functions(); }, 6,
         vqxw::format_string(vqxw::IDS_DEVICE_CLOCK_AUTO_SYNC, QStringLiteral("PZT643v3"))},
        {"ZT647 clock", [&] { return m.zt647.SetClock(); }, [&] { return m.zt647.functions(); }, 9,
         vqxw::format_string(vqxw::IDS_DEVICE_CLOCK_AUTO_SYNC, QStringLiteral("PZT647"))},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        m.clear();
        device_test::expect_asks_first(c);
    }
    // The clock as seconds since 1970 in the panels' clock record; 1483 without synchronisation.
    m.records(0, 0, 0, 0);
    m.clear();
    vqxw::message_box_script boxes({vqxw::IDYES});
    const uint32_t before = static_cast<uint32_t>(time(nullptr));
    ASSERT_TRUE(m.zt643.SetClock());
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text,
              vqxw::format_string(vqxw::IDS_DEVICE_CLOCK_ASK, QStringLiteral("PZT643")));
    ASSERT_EQ(m.zt643.sent.size(), 1u);
    const std::string &wire = m.zt643.sent[0].wire;
    ASSERT_EQ(wire.size(), 8u);
    uint32_t sent = 0;
    std::memcpy(&sent, wire.data() + 4, 4);
    EXPECT_GE(sent, before);
    EXPECT_LE(sent, before + 5);
    // Out of communication: the check's message and nothing sent.
    m.records(0, 0, 3);
    m.clear();
    vqxw::message_box_script stopped({vqxw::IDOK});
    EXPECT_FALSE(m.zt674.InitialisePanel());
    EXPECT_TRUE(m.zt674.sent.empty());
    ASSERT_EQ(stopped.boxes().size(), 1u);
}

// Every settings routine: the read function, the dialog, the write function on OK with the
// edited record, nothing written on Cancel; the dialogs given the firmware version get it.
TEST(PanelRecorders, SettingsRoutinesReadEditWrite)
{
    prec_dialogs dialogs;
    prec_models m;
    m.records(0, 0);
    m.zt645.replies[31] = device_test::reply(zt645_byte_t{0});
    m.zt647.replies[35] = device_test::reply(zt645_byte_t{0});
    m.zt674.replies[11] =
        device_test::reply(zt674_control_t{2, {10, 20, 30, 40, 5, 6, 70}, {1, 2, 3, 4}});
    m.zt643.replies[7] = device_test::reply(zt643_interval_t{15});
    const struct {
        const char *what;
        CDeviceGeneric *device;
        int command;
        std::function<std::vector<device_test::call> &()> calls;
        std::vector<int> functions; // on OK
        int32_t first_word;        // -1: not given
    } cases[] = {
        {"ZT643 logging", &m.zt643, 2507, [&]() -> auto & { return m.zt643.sent; }, {7, 8}, 0},
        {"ZT643v3 logging", &m.zt643v3, 7707, [&]() -> auto & { return m.zt643v3.sent; }, {7, 8},
         0},
        {"ZT674 logging", &m.zt674, 2407, [&]() -> auto & { return m.zt674.sent; }, {7, 8}, 0},
        {"ZT674 control", &m.zt674, 2408, [&]() -> auto & { return m.zt674.sent; }, {11, 12},
         124},
        {"ZT645 logging", &m.zt645, 2207, [&]() -> auto & { return m.zt645.sent; }, {10, 11},
         208},
        {"ZT645 display", &m.zt645, 2208, [&]() -> auto & { return m.zt645.sent; }, {15, 16}, 0},
        {"ZT645 pressure", &m.zt645, 2209, [&]() -> auto & { return m.zt645.sent; }, {17, 18}, 0},
        {"ZT645 power-off", &m.zt645, 2210, [&]() -> auto & { return m.zt645.sent; }, {29, 30}, 0},
        {"ZT645 modem", &m.zt645, 2211, [&]() -> auto & { return m.zt645.sent; }, {31, 19, 20}, 0},
        {"ZT645 modem alarms", &m.zt645, 2212, [&]() -> auto & { return m.zt645.sent; },
         {31, 21, 22}, 0},
        {"ZT645 PIN", &m.zt645, 2213, [&]() -> auto & { return m.zt645.sent; }, {31, 25}, 0},
        {"ZT645 PAP", &m.zt645, 2214, [&]() -> auto & { return m.zt645.sent; }, {31, 26}, 0},
        {"ZT645 options", &m.zt645, 2216, [&]() -> auto & { return m.zt645.sent; }, {31, 32}, 0},
        {"ZT645 history", &m.zt645, 2217, [&]() -> auto & { return m.zt645.sent; }, {33, 34}, 0},
        {"ZT645 signalling", &m.zt645, 2218, [&]() -> auto & { return m.zt645.sent; }, {23, 24},
         0},
        {"ZT647 logging", &m.zt647, 2307, [&]() -> auto & { return m.zt647.sent; }, {10, 11},
         208},
        {"ZT647 power-off", &m.zt647, 2310, [&]() -> auto & { return m.zt647.sent; }, {33, 34}, 0},
        {"ZT647 modem", &m.zt647, 2311, [&]() -> auto & { return m.zt647.sent; }, {35, 19, 20},
         208},
        {"ZT647 PIN", &m.zt647, 2313, [&]() -> auto & { return m.zt647.sent; }, {35, 29}, 0},
        {"ZT647 PAP", &m.zt647, 2314, [&]() -> auto & { return m.zt647.sent; }, {35, 30}, 0},
        {"ZT647 battery", &m.zt647, 2315, [&]() -> auto & { return m.zt647.sent; }, {25, 26}, 0},
        {"ZT647 power failure", &m.zt647, 2316, [&]() -> auto & { return m.zt647.sent; },
         {27, 28}, 0},
        {"ZT647 history", &m.zt647, 2317, [&]() -> auto & { return m.zt647.sent; }, {37, 38}, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        vqxw::message_box_script boxes;
        for (const bool ok : {false, true}) {
            c.calls().clear();
            dialogs.ok = ok;
            dialogs.first_word = -1;
            const int runs = dialogs.runs;
            EXPECT_EQ(c.device->ExecuteCommand(c.command, 0, 0), ok ? 1 : 0);
            EXPECT_EQ(dialogs.runs, runs + 1);
            std::vector<int> functions;
            for (const device_test::call &call : c.calls())
                functions.push_back(call.function);
            std::vector<int> expected = c.functions;
            if (!ok)
                expected.pop_back();
            EXPECT_EQ(functions, expected);
            EXPECT_EQ(dialogs.first_word, c.first_word);
        }
        EXPECT_TRUE(boxes.boxes().empty()) << device_test::boxes(boxes);
        EXPECT_EQ(dialogs.title.toStdString(), std::string("P") + c.device->GetModel());
    }
    // The edit reaches the device: the ZT674's control record comes back with its first byte
    // changed and every other field as read.
    const std::string &control = m.zt674.sent.back().wire;
    ASSERT_EQ(m.zt674.sent.back().function, 12);
    ASSERT_GE(control.size(), 7u);
    EXPECT_EQ(static_cast<uint8_t>(control[4]), 2 ^ 0x5A);
    EXPECT_EQ(static_cast<uint8_t>(control[6]), 10);
}

// The modem and printer checks of the ZT645: with the option 1 (printer) the modem commands
// show "Brak włączonej obsługi modemu" and send nothing else while the printer options go on;
// with 0 (modem) the printer options show "Brak włączonej obsługi drukarki"; a failed read of
// the option ends the command without a message of its own. The PIN is never read and a
// cancelled PIN writes nothing; the PIN and the PAP texts go as their records.
TEST(PanelRecorders, ModemAndPrinterChecks)
{
    prec_dialogs dialogs;
    prec_models m;
    m.records(0, 0);
    const struct {
        uint8_t option;
        int command;
        bool goes_on;
        const char *message;
    } cases[] = {
        {1, 2211, false, "Brak włączonej obsługi modemu"},
        {1, 2212, false, "Brak włączonej obsługi modemu"},
        {1, 2213, false, "Brak włączonej obsługi modemu"},
        {1, 2214, false, "Brak włączonej obsługi modemu"},
        {1, 2215, true, ""},
        {0, 2215, false, "Brak włączonej obsługi drukarki"},
        {2, 2215, false, "Brak włączonej obsługi drukarki"},
        {2, 2211, false, "Brak włączonej obsługi modemu"},
        {0, 2211, true, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.option) + " " + std::to_string(c.command));
        m.zt645.sent.clear();
        m.zt645.replies[31] = device_test::reply(zt645_byte_t{c.option});
        const int runs = dialogs.runs;
        vqxw::message_box_script boxes({vqxw::IDOK});
        EXPECT_EQ(m.zt645.ExecuteCommand(c.command, 0, 0), c.goes_on ? 1 : 0);
        EXPECT_EQ(dialogs.runs, runs + (c.goes_on ? 1 : 0));
        if (c.goes_on) {
            EXPECT_TRUE(boxes.boxes().empty()) << device_test::boxes(boxes);
            EXPECT_GT(m.zt645.sent.size(), 1u);
        } else {
            ASSERT_EQ(boxes.boxes().size(), 1u);
            EXPECT_EQ(boxes.boxes()[0].text.toStdString(), c.message);
            EXPECT_EQ(m.zt645.functions(), std::vector<int>{31});
        }
    }
    // The printer options get the firmware version.
    m.zt645.replies[31] = device_test::reply(zt645_byte_t{1});
    EXPECT_EQ(m.zt645.ExecuteCommand(2215, 0, 0), 1);
    EXPECT_EQ(dialogs.first_word, 208);
    // The ZT647's check reads its own function 35.
    m.zt647.replies[35] = device_test::reply(zt645_byte_t{1});
    {
        vqxw::message_box_script boxes({vqxw::IDOK});
        EXPECT_EQ(m.zt647.ExecuteCommand(2312, 0, 0), 0);
        EXPECT_EQ(m.zt647.functions(), std::vector<int>{35});
        ASSERT_EQ(boxes.boxes().size(), 1u);
    }
    // A failed read of the option: nothing more is sent, no message of the check.
    m.zt645.sent.clear();
    m.zt645.replies[31] = [](CDeviceRequest *) { return false; };
    {
        vqxw::message_box_script boxes;
        EXPECT_EQ(m.zt645.ExecuteCommand(2213, 0, 0), 0);
        EXPECT_EQ(m.zt645.functions(), std::vector<int>{31});
        EXPECT_TRUE(boxes.boxes().empty()) << device_test::boxes(boxes);
    }

    // The PIN: the dialog starts empty (nothing read), Cancel writes nothing, OK writes the PIN
    // and the form is wiped afterwards; the PAP texts likewise.
    m.zt645.replies[31] = device_test::reply(zt645_byte_t{0});
    m.zt645.sent.clear();
    dialogs.ok = false;
    EXPECT_EQ(m.zt645.ExecuteCommand(2213, 0, 0), 0);
    EXPECT_EQ(dialogs.pin_given, 0u);
    EXPECT_EQ(m.zt645.functions(), std::vector<int>{31});
    dialogs.ok = true;
    m.zt645.sent.clear();
    EXPECT_EQ(m.zt645.ExecuteCommand(2213, 0, 0), 1);
    ASSERT_EQ(m.zt645.functions(), (std::vector<int>{31, 25}));
    EXPECT_EQ(prec_hex(m.zt645.sent[1].wire), "08000000" "67120000");
    m.zt645.sent.clear();
    EXPECT_EQ(m.zt645.ExecuteCommand(2214, 0, 0), 1);
    ASSERT_EQ(m.zt645.functions(), (std::vector<int>{31, 26}));
    const std::string &pap = m.zt645.sent[1].wire;
    ASSERT_EQ(pap.size(), 4u + 33u);
    EXPECT_EQ(pap.substr(4, 7), std::string("serwis\0", 7));
    EXPECT_EQ(pap.substr(20, 9), std::string("Sekret-9\0", 9));
    EXPECT_EQ(static_cast<uint8_t>(pap[36]), 1);
}

// The function texts of the running-operations list by model and number; a number outside the
// model's range leaves the text unchanged.
TEST(PanelRecorders, FunctionTexts)
{
    prec_models m;
    const struct {
        const CDeviceGeneric *device;
        int function;
        const char *text; // "" unchanged
    } cases[] = {
        {&m.zt643, 2, "odczyt czasu"},        {&m.zt643, 5, "odczyt pamięci"},
        {&m.zt643, 6, "zapis czasu"},         {&m.zt643, 10, "zapis danych"},
        {&m.zt643, 9, "kasowanie pamięci"},   {&m.zt643, 11, "oczyszczanie danych"},
        {&m.zt643, 7, "odczyt danych"},       {&m.zt643, 12, ""},
        {&m.zt643v3, 9, "zapis danych"},      {&m.zt643v3, 11, "kasowanie pamięci"},
        {&m.zt643v3, 12, "oczyszczanie danych"}, {&m.zt643v3, 13, ""},
        {&m.zt674, 12, "zapis danych"},       {&m.zt674, 13, "oczyszczanie danych"},
        {&m.zt674, 11, "odczyt danych"},      {&m.zt674, 0, ""},
        {&m.zt645, 8, "odczyt pamięci"},      {&m.zt645, 25, "zapis danych"},
        {&m.zt645, 27, "odczyt danych"},      {&m.zt645, 35, "oczyszczanie danych"},
        {&m.zt645, 36, ""},                   {&m.zt647, 29, "zapis danych"},
        {&m.zt647, 25, "odczyt danych"},      {&m.zt647, 39, "oczyszczanie danych"},
        {&m.zt647, 40, ""},                   {&m.zt647, 14, "kasowanie pamięci"},
    };
    for (const auto &c : cases) {
        QString text;
        c.device->GetFunctionText(c.function, text);
        EXPECT_EQ(text.toStdString(), c.text) << c.device->GetModel() << " " << c.function;
    }
}

// The folder's registration gives the factory rows their classes.
TEST(PanelRecorders, FactoryRows)
{
    device_test::offline_site<> s(
        {{1, "ZT643"}, {2, "ZT643v3"}, {3, "ZT674"}, {4, "ZT645"}, {5, "ZT647"}});
    s.parts.MenuOf(s.site)->CreateDevices();
    EXPECT_NE(dynamic_cast<CDeviceZT643 *>(FindDevice(s.site, 1, false)), nullptr);
    EXPECT_NE(dynamic_cast<CDeviceZT643v3 *>(FindDevice(s.site, 2, false)), nullptr);
    EXPECT_NE(dynamic_cast<CDeviceZT674 *>(FindDevice(s.site, 3, false)), nullptr);
    EXPECT_NE(dynamic_cast<CDeviceZT645 *>(FindDevice(s.site, 4, false)), nullptr);
    EXPECT_NE(dynamic_cast<CDeviceZT647 *>(FindDevice(s.site, 5, false)), nullptr);
}

// No dialog runs with the device lock held: while the information and the settings dialogs
// given values of the record are shown, another thread takes and gives back the lock.
TEST(PanelRecorders, NoDialogRunsUnderTheDeviceLock)
{
    prec_models m;
    m.records(0, 0);
    auto lock_free = [](CDeviceGeneric &device) {
        auto other = std::async(std::launch::async, [&device] {
            device.Lock();
            device.Unlock();
        });
        return other.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    };
    std::vector<bool> free;
    zt674_info_dialog.set([&](QWidget *, const zt643_info_form_t &) {
        free.push_back(lock_free(m.zt674));
        return true;
    });
    zt674_control_dialog.set([&](QWidget *, panel_settings_form_t<zt674_control_t> &) {
        free.push_back(lock_free(m.zt674));
        return false;
    });
    zt647_log_settings_dialog.set([&](QWidget *, panel_settings_form_t<zt645_log_settings_t> &) {
        free.push_back(lock_free(m.zt647));
        return false;
    });
    EXPECT_EQ(m.zt674.ShowInfo(), 1);
    EXPECT_FALSE(m.zt674.EditControl());
    EXPECT_FALSE(m.zt647.EditSettings(2307));
    EXPECT_EQ(free, (std::vector<bool>{true, true, true}));
    zt674_info_dialog.clear();
    zt674_control_dialog.clear();
    zt647_log_settings_dialog.clear();
}
