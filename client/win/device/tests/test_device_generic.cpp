// The device objects of a site: the factory's classes by type code, the device list in natural
// order, the state texts and generic commands, and device requests through the wait dialog
// against a vqxdnt child on loopback with K480-family devices on "demo:" paths.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QTimer>
#include <QWidget>

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "client/last_error.h"
#include "client/site_exchange.h"
#include "common/sys/time.h"
#include "db/record.h"
#include "db/table_types.h"
#include "db/tablelist.h"
#include "db/vqxdb.h"
#include "device/device_common.h"
#include "device/device_factory.h"
#include "device/device_generic.h"
#include "device/device_host.h"
#include "logdata/log_document.h"
#include "controls/client_config.h"
#include "records/device_settings.h"
#include "records/device_types.h"
#include "site/progress_dialog.h"
#include "site/site.h"
#include "site/site_menu.h"
#include "ui/doc_template.h"
#include "ui/message.h"
#include "ui/message_box.h"
#include "device/device_string_ids.h"
#include "ui/strings.h"
#include "device_engine_fixture.h"
#include "site_engine_fixture.h"
#include "device_test_support.h"
#include "local_time.h"
#include "log_document_fakes.h"
#include "vqx_test.h"
#include "vqxc_server_child.h"

namespace {

// A model class of the tests: knows the text of one device error code.
class test_device_model : public CDeviceGeneric {
public:
    using CDeviceGeneric::CDeviceGeneric;
    bool GetErrorText(int code, QString &text) const override
    {
        if (code != 5)
            return false;
        text = QStringLiteral("Odmowa dostępu do portu");
        return true;
    }
};

class DeviceEngine : public device_engine_suite<DeviceEngine> {
public:
    static vqxc_test::server_options options()
    {
        vqxc_test::server_options o;
        o.rows = {{"device/1", "type", "ZT652"},    {"device/1", "name", "Czujnik 10"},
                  {"device/1", "id", "5"},          {"device/1", "path", "demo:k480"},
                  {"device/1", "log_run", "1"},     {"device/1", "log_period", "2"},
                  {"device/2", "type", "ZT661"},    {"device/2", "name", "alarm/Czujnik 1"},
                  {"device/2", "id", "6"},          {"device/2", "path", "demo:k481"},
                  {"device/3", "type", "ZT652"},    {"device/3", "name", "Czujnik 9"},
                  {"device/3", "id", "7"},          {"device/3", "path", "demo:k482"},
                  {"map", "server_enable", "1"},    {"map", "server_address", "mapy.local"}};
        return o;
    }

protected:
    DeviceEngine() : device_engine_suite("device-home-") {}
    ~DeviceEngine() override
    {
        release();
        DeviceFactoryRegister(22, nullptr);
    }
    std::vector<CDeviceGeneric *> devices()
    {
        std::vector<CDeviceGeneric *> out;
        std::lock_guard<std::recursive_mutex> hold(site_->Menu()->MenuLock());
        for (const auto &item : site_->Menu()->Devices())
            out.push_back(dynamic_cast<CDeviceGeneric *>(item->device.get()));
        return out;
    }
    // Connected, the device of that id once the poll has read its state (null: none).
    CDeviceGeneric *polled_device(int id)
    {
        CSite *site = connect();
        if (site == nullptr || !site->IsConnected())
            return nullptr;
        CDeviceGeneric *device = FindDevice(*site, id, false);
        return device != nullptr && polled(device) ? device : nullptr;
    }
    // Waits until the poll has read the device's state from the server.
    static bool polled(CDeviceGeneric *device)
    {
        return vqx_test::wait_until([&] { return device->GetState().code == DEVICE_STATE_OK; });
    }
};

} // namespace

// Every code of the shared type table has its factory row under the same model name; the codes
// the table gives no class of its own get CDeviceGeneric.
TEST(DeviceFactory, RowsByTypeCode)
{
    for (const auto &type : vqx_device_types) {
        const device_factory_row_t &row = DeviceFactoryRow(static_cast<int>(type.number));
        EXPECT_EQ(row.code, static_cast<int>(type.number));
        EXPECT_STREQ(row.model, type.keyword) << type.number;
    }
    const struct {
        int code;
        const char *class_name;
    } cases[] = {
        {0, "CDeviceGeneric"},     {1, "CDeviceDov2idi"},    {10, "CDeviceZT516"},
        {25, "CDeviceGeneric"},    {49, "CDeviceZT691"},     {55, "CDeviceZT622M"},
        {56, "CDeviceZT622S"},     {68, "CDeviceGeneric"},   {99, "CDeviceZT516LR"},
        {104, "CDeviceZT643v3"},   {105, "CDeviceGeneric"},  {106, "CDeviceGeneric"},
        {107, "CDeviceGeneric"},   {108, "CDeviceGeneric"},  {119, "CDeviceZT633"},
        {122, "CDeviceCPower50"},  {123, "CDeviceGeneric"},  {-1, "CDeviceGeneric"},
    };
    for (const auto &c : cases)
        EXPECT_STREQ(DeviceFactoryRow(c.code).class_name, c.class_name) << c.code;
    for (int code = 1; code <= 122; ++code)
        EXPECT_EQ(DeviceFactoryRow(code).code, code) << "no row for " << code;
}

TEST(DeviceGeneric, StateTexts)
{
    const struct {
        int32_t code, flags;
        const char *text;
    } cases[] = {
        {0, 0, "Połączenie: OK"},
        {0, DEVICE_FLAG_CONFIG_ERROR, "Błąd w konfiguracji urządzenia"},
        {0, DEVICE_FLAG_MALFUNCTION, "Problem z działaniem urządzenia, sprawdź status"},
        {0, DEVICE_FLAG_CONFIG_ERROR | DEVICE_FLAG_MALFUNCTION, "Błąd w konfiguracji urządzenia"},
        {1, 0, "Błędna ścieżka do urządzenia!"},
        {8, DEVICE_FLAG_MALFUNCTION, "Brak połączenia !"},
        {17, 0, "Urządzenie poza zasięgiem!"},
        {20, 0, "Brak autoryzacji - odmowa dostępu"},
        {21, 0, "Status nieznany"},
        {12, 0, "Status nieznany: 12"},
        {18, 0, "Status nieznany: 18"},
        {400, 0, "Status nieznany: 400"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(DeviceStateText({c.code, c.flags}).toStdString(), c.text) << c.code;
}

// A device object over a client library device that the poll has not read yet.
TEST(DeviceGeneric, CommandsAndAlarmsBeforeThePoll)
{
    vqxc::device library(nullptr, nullptr, nullptr, "1", 3, "Piec", "ZT652");
    CDeviceGeneric device(&library, nullptr);
    EXPECT_EQ(device.GetState().code, VQXC_DEVICE_STATE_NONE);
    EXPECT_EQ(device.GetId(), 3);
    EXPECT_EQ(device.GetName(), QStringLiteral("Piec"));
    EXPECT_EQ(device.GetType(), 14);
    EXPECT_EQ(device.Index(), 1);
    EXPECT_EQ(device.GetDisplayName(), QStringLiteral("Piec"));
    EXPECT_EQ(device.GetCommandCaption(1, 0), QStringLiteral("?"));
    EXPECT_EQ(device.GetCommandTable(), nullptr);
    // 1 and 4-16 enabled, 2 never, 3 only with a working device; the commands of windows no
    // part registered yet are disabled (the finished waterings' report is the folder's own).
    const struct {
        int command;
        bool enabled;
    } cases[] = {{1, true},  {2, false},  {3, false}, {4, true},  {6, true},  {7, false},
                 {8, true},  {9, true},   {14, false}, {16, true},  {17, false}, {0, false}};
    for (const auto &c : cases)
        EXPECT_EQ(device.IsCommandEnabled(c.command, 0), c.enabled) << c.command;
    device_add_comment_window.set([](CDeviceGeneric &, int) { return 1; });
    EXPECT_TRUE(device.IsCommandEnabled(DEVICE_CMD_ADD_COMMENT, 0));
    EXPECT_EQ(device.ExecuteCommand(DEVICE_CMD_ADD_COMMENT, 0, 0), 1);
    device_add_comment_window.clear();
    EXPECT_EQ(device.ExecuteCommand(DEVICE_CMD_ADD_COMMENT, 0, 0), 0);
    EXPECT_EQ(device.ExecuteCommand(42, 0, 0), 0);

    EXPECT_EQ(device.GetAlarmDescriptor(0, 0, nullptr), nullptr);
    {
        vqxw::message_box_script boxes({vqxw::IDOK});
        EXPECT_FALSE(device.CheckCommunication());
        ASSERT_EQ(boxes.boxes().size(), 1u);
        EXPECT_EQ(boxes.boxes()[0].text.toStdString(),
                  "Piec: brak poprawnej komunikacji z urządzeniem");
    }
}

TEST(DeviceGeneric, AlarmTableAndTexts)
{
    static const device_alarm_entry_t table[] = {
        {1, static_cast<int32_t>(vqxw::IDS_DEVICE_STATE_OK), 0, -1, ""},
        {2, static_cast<int32_t>(vqxw::IDS_DEVICE_STATE_OTHER), 7, 12, ""},
        {3, 0, 9, -1, "Próg górny"},
        {DEVICE_ALARM_END, 0, 0, -1, ""},
    };
    struct model : CDeviceGeneric {
        using CDeviceGeneric::CDeviceGeneric;
        const device_alarm_entry_t *GetAlarmTable() const override { return table; }
    } device(nullptr, nullptr);
    EXPECT_EQ(device.GetId(), 0);
    EXPECT_FALSE(device.HasLibraryDevice());
    EXPECT_EQ(device.GetAlarmDescriptor(2, 0, nullptr), &table[2]);
    EXPECT_EQ(device.GetAlarmDescriptor(3, 0, nullptr), nullptr);
    EXPECT_EQ(device.GetAlarmDescriptor(4, 0, nullptr), nullptr);
    EXPECT_EQ(device.GetAlarmDescriptor(-1, 0, nullptr), nullptr);
    EXPECT_EQ(CDeviceGeneric::GetAlarmEntryText(nullptr), QStringLiteral("?"));
    EXPECT_EQ(CDeviceGeneric::GetAlarmEntryText(&table[0]).toStdString(), "Połączenie: OK");
    EXPECT_EQ(CDeviceGeneric::GetAlarmEntryText(&table[1]).toStdString(), "Status nieznany: 12");
    EXPECT_EQ(CDeviceGeneric::GetAlarmEntryText(&table[2]).toStdString(), "Próg górny");
}

// The factory makes one object per device: the registered class of its code, else a plain
// CDeviceGeneric; the list is in natural order with "alarm/" names last.
TEST_F(DeviceEngine, DeviceListInNaturalOrder)
{
    DeviceFactoryRegister(22, [](vqxc::device *d, CSite *s) -> CDeviceGeneric * {
        return new test_device_model(d, s);
    });
    CSite *site = connect();
    ASSERT_TRUE(site->IsConnected());
    const std::vector<CDeviceGeneric *> list = devices();
    ASSERT_EQ(list.size(), 3u);
    std::vector<std::string> names;
    for (CDeviceGeneric *d : list) {
        ASSERT_NE(d, nullptr);
        names.push_back(d->GetDeviceName());
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Czujnik 9", "Czujnik 10", "alarm/Czujnik 1"}));
    EXPECT_NE(dynamic_cast<test_device_model *>(list[2]), nullptr);
    EXPECT_EQ(dynamic_cast<test_device_model *>(list[0]), nullptr);
    EXPECT_EQ(list[0]->GetType(), 14);

    // Creation numbers follow the server's device order; ids are the configured numbers.
    EXPECT_EQ(FindDevice(*site, 1, true)->GetId(), 5);
    EXPECT_EQ(FindDevice(*site, 3, true)->GetId(), 7);
    EXPECT_EQ(FindDevice(*site, 7, false), list[0]);
    EXPECT_EQ(FindDevice(*site, 3, false), nullptr);
    EXPECT_EQ(FindDeviceByName(*site, "alarm/Czujnik 1"), list[2]);
    EXPECT_EQ(FindDeviceByName(*site, "czujnik 9"), nullptr);

    ASSERT_TRUE(polled(list[0]));
    EXPECT_TRUE(list[0]->IsCommandEnabled(DEVICE_CMD_READ_LOG, 0));
    EXPECT_EQ(DeviceStateText(list[0]->GetState()).toStdString(), "Połączenie: OK");
}

// The settings dialogs read with functions 100 and 102 and write with 101 and 103; a new read
// shows what was written.
TEST_F(DeviceEngine, SettingsThroughRequests)
{
    CSite *site = connect();
    ASSERT_TRUE(site->IsConnected());
    // The suite's engine is shared: the settings are written to "Czujnik 9", so that the logger
    // of "Czujnik 10" keeps its 2 s period for the tests that wait for its stored records (at
    // 120 s its next record may come minutes later).
    CDeviceGeneric *device = FindDevice(*site, 7, false);
    ASSERT_NE(device, nullptr);
    ASSERT_TRUE(polled(device));

    std::vector<device_comm_settings_form_t> comm_seen;
    std::vector<device_log_settings_form_t> log_seen;
    device_comm_settings_dialog.set([&](QWidget *, device_comm_settings_form_t &form) {
        comm_seen.push_back(form);
        form.poll_period = 7000;
        form.auto_sync_clock = 3; // "as the server decides"
        form.auto_log_read = 1;
        return true;
    });
    device_log_settings_dialog.set([&](QWidget *, device_log_settings_form_t &form) {
        log_seen.push_back(form);
        form.log_run = 1;
        form.log_period = 120;
        return true;
    });
    vqxw::message_box_script boxes;
    EXPECT_TRUE(device->EditCommSettings()) << device_test::boxes(boxes);
    EXPECT_TRUE(device->EditLoggingSettings()) << device_test::boxes(boxes);

    // A plain read at format version 8 shows the written values.
    vqxs_device_comm_settings_t comm{};
    const vqxs_device_comm_ask_t ask{1};
    EXPECT_EQ(device->Request<vqxs_device_comm_read_function>(
                  false, vqxw::IDS_DEVICE_REQ_READ_SETTINGS, ask, comm),
              1)
        << device_test::boxes(boxes);
    EXPECT_EQ(comm.poll_period, 7000u);
    EXPECT_EQ(comm.auto_sync_clock, -1);
    EXPECT_EQ(comm.auto_log_read, 1);
    vqxs_device_log_settings_t log{};
    EXPECT_EQ(device->Request<vqxs_device_log_read_function>(
                  false, vqxw::IDS_DEVICE_REQ_READ_SETTINGS, log),
              1);
    EXPECT_TRUE(log.log_run);
    EXPECT_EQ(log.log_period, 120u);

    // The second pass shows the first one's values, 255 as the dialog's last choice.
    EXPECT_TRUE(device->EditCommSettings());
    ASSERT_EQ(comm_seen.size(), 2u);
    EXPECT_EQ(comm_seen[1].poll_period, 7000u);
    EXPECT_EQ(comm_seen[1].auto_sync_clock, 3);
    EXPECT_EQ(comm_seen[1].title, QStringLiteral("Czujnik 9"));
    EXPECT_FALSE(comm_seen[1].second_page); // a ZT652 has no second page
    ASSERT_EQ(log_seen.size(), 1u);
    EXPECT_TRUE(boxes.boxes().empty()) << device_test::boxes(boxes);

    // Cancel writes nothing.
    device_comm_settings_dialog.set([](QWidget *, device_comm_settings_form_t &form) {
        form.poll_period = 1;
        return false;
    });
    EXPECT_FALSE(device->EditCommSettings());
    comm = {};
    EXPECT_EQ(device->Request<vqxs_device_comm_read_function>(
                  false, vqxw::IDS_DEVICE_REQ_READ_SETTINGS, ask, comm),
              1);
    EXPECT_EQ(comm.poll_period, 7000u);
    device_comm_settings_dialog.clear();
    device_log_settings_dialog.clear();
    EXPECT_FALSE(device->EditCommSettings());
}

// Failures are shown once: a reply of the wrong size by the site's error box, a raw reply
// without a buffer comes back as the device's reply bytes.
TEST_F(DeviceEngine, RequestFailuresAndRawReplies)
{
    CSite *site = connect();
    ASSERT_TRUE(site->IsConnected());
    CDeviceGeneric *device = FindDevice(*site, 5, false);
    ASSERT_NE(device, nullptr);
    ASSERT_TRUE(polled(device));

    {
        vqxw::message_box_script boxes({vqxw::IDOK});
        // A row of one signed byte for the reply of the communication settings.
        device_request_row_t row;
        row.function = DEVICE_FN_COMM_READ;
        row.reply_size = 1;
        row.reply_codec = [](pbuf_t *pb, int mode, void *r, int32_t, uint32_t *size) {
            return pbuf_field_i8(pb, mode, static_cast<int8_t *>(r), size);
        };
        int8_t first = 0;
        EXPECT_EQ(device->RequestRecords(false, vqxw::IDS_DEVICE_REQ_READ_SETTINGS, row, nullptr,
                                         0, &first, 1),
                  0);
        ASSERT_EQ(boxes.boxes().size(), 1u);
        EXPECT_NE(boxes.boxes()[0].text.indexOf(QStringLiteral("invalid buffer size")), -1)
            << device_test::boxes(boxes);
    }

    // Raw: the record's coded bytes, {u32 size, three bytes, u32 period}.
    struct raw_reader : CDeviceGeneric {
        using CDeviceGeneric::CDeviceGeneric;
        bool RunRequest(CDeviceRequest *request) override
        {
            const bool ok = CDeviceGeneric::RunRequest(request);
            if (ok)
                bytes.assign(static_cast<const uint8_t *>(request->reply),
                             static_cast<const uint8_t *>(request->reply) + request->reply_length);
            return ok;
        }
        std::vector<uint8_t> bytes;
    } raw(device->LibraryDevice(), site);
    vqxw::message_box_script boxes;
    EXPECT_EQ(raw.RequestBytes(false, vqxw::IDS_DEVICE_REQ_READ_SETTINGS, DEVICE_FN_COMM_READ,
                               QByteArray(), nullptr),
              1)
        << device_test::boxes(boxes);
    ASSERT_EQ(raw.bytes.size(), 11u);
    EXPECT_EQ(raw.bytes[0], 11u); // the size counts itself
    EXPECT_TRUE(boxes.boxes().empty());
}

// Records that do not fit their kind's row are refused before anything is sent: the call never
// reaches the worker, the site's error box tells of it once. Records of the kind's sizes go
// through with the row's function and codecs.
TEST_F(DeviceEngine, RequestRecordsOfOtherSizesAreRefusedBeforeSending)
{
    CSite *site = connect();
    ASSERT_TRUE(site->IsConnected());
    CDeviceGeneric *device = FindDevice(*site, 5, false);
    ASSERT_NE(device, nullptr);

    struct request_catcher : CDeviceGeneric {
        using CDeviceGeneric::CDeviceGeneric;
        bool RunRequest(CDeviceRequest *request) override
        {
            seen.push_back(*request);
            return true;
        }
        std::vector<CDeviceRequest> seen;
    } catcher(device->LibraryDevice(), site);

    const device_request_row_t comm_read = DeviceRequestRow<vqxs_device_comm_read_function>();
    const device_request_row_t log_write = DeviceRequestRow<vqxs_device_log_write_function>();
    const device_request_row_t db_copy = DeviceRequestRow<vqxs_device_db_copy_function>();
    constexpr uint32_t kAsk = sizeof(vqxs_device_comm_ask_t);
    constexpr uint32_t kComm = sizeof(vqxs_device_comm_settings_t);
    constexpr uint32_t kLog = sizeof(vqxs_device_log_settings_t);
    alignas(8) uint8_t in[32] = {1};
    alignas(8) uint8_t out[32] = {};
    struct request_case {
        const char *what;
        device_request_row_t row;
        const void *request;
        uint32_t request_size;
        void *reply;
        uint32_t reply_size;
        bool sent;
    };
    const request_case cases[] = {
        {"both records of the kind's sizes", comm_read, in, kAsk, out, kComm, true},
        {"no records for a kind without", db_copy, nullptr, 0, nullptr, 0, true},
        {"a request record one byte short", log_write, in, kLog - 1, nullptr, 0, false},
        {"a request record one byte long", log_write, in, kLog + 1, nullptr, 0, false},
        {"a reply record of another size", comm_read, in, kAsk, out, kComm / 2, false},
        {"a reply record the kind has not", log_write, in, kLog, out, kLog, false},
        {"a request record the kind has not", db_copy, in, 1, nullptr, 0, false},
        {"the request record's size without the record", comm_read, nullptr, kAsk, out, kComm,
         false},
        {"the reply record's size without the record", comm_read, in, kAsk, nullptr, kComm, false},
        {"no records for a kind with two", comm_read, nullptr, 0, nullptr, 0, false},
    };
    for (const request_case &c : cases) {
        SCOPED_TRACE(c.what);
        catcher.seen.clear();
        vqxw::message_box_script boxes({vqxw::IDOK});
        EXPECT_EQ(catcher.RequestRecords(false, vqxw::IDS_DEVICE_REQ_READ_SETTINGS, c.row,
                                         c.request, c.request_size, c.reply, c.reply_size),
                  c.sent ? 1 : 0);
        if (!c.sent) {
            EXPECT_TRUE(catcher.seen.empty());
            ASSERT_EQ(boxes.boxes().size(), 1u) << device_test::boxes(boxes);
            EXPECT_NE(boxes.boxes()[0].text.indexOf(
                          QStringLiteral("device function %1: records of other sizes")
                              .arg(c.row.function)),
                      -1)
                << device_test::boxes(boxes);
            continue;
        }
        EXPECT_TRUE(boxes.boxes().empty()) << device_test::boxes(boxes);
        ASSERT_EQ(catcher.seen.size(), 1u);
        const CDeviceRequest &sent = catcher.seen[0];
        EXPECT_EQ(sent.function, c.row.function);
        EXPECT_EQ(sent.request, c.request);
        EXPECT_EQ(sent.request_length, c.request_size);
        EXPECT_EQ(sent.request_codec, c.row.request_codec);
        EXPECT_EQ(sent.reply, c.reply);
        EXPECT_EQ(sent.reply_length, c.reply_size);
        EXPECT_EQ(sent.reply_codec, c.row.reply_codec);
    }
}

namespace {

// A model whose call on the worker waits until the test has let the object go.
struct waiting_model : CDeviceGeneric {
    using CDeviceGeneric::CDeviceGeneric;
    ~waiting_model() override { ++gone; }
    bool RunRequest(CDeviceRequest *request) override
    {
        started = true;
        vqx_test::wait_until([] { return let_go.load(); });
        name = GetDeviceName(); // the object's own members, after it was let go
        return CDeviceGeneric::RunRequest(request);
    }
    std::string name;
    static inline std::atomic<bool> started{false}, let_go{false};
    static inline std::atomic<int> gone{0};
};

} // namespace

// A device let go while its own wait dialog runs (here: the site's menus cleared from the
// dialog's event loop while the call is on the worker) stays alive until the wait ended: the
// call finishes on a live object, the request answers 0 without a box, a further request asks
// nothing, and the object goes once the event loop runs again.
TEST_F(DeviceEngine, DeviceLetGoDuringItsWaitLivesUntilTheWaitEnds)
{
    // The model's flags start afresh on every run of the test (--gtest_repeat).
    waiting_model::started = false;
    waiting_model::let_go = false;
    waiting_model::gone = 0;
    DeviceFactoryRegister(22, [](vqxc::device *d, CSite *s) -> CDeviceGeneric * {
        return new waiting_model(d, s);
    });
    CSite *site = connect();
    ASSERT_TRUE(site->IsConnected());
    auto *device = dynamic_cast<waiting_model *>(FindDevice(*site, 6, false));
    ASSERT_NE(device, nullptr);
    ASSERT_TRUE(polled(device));

    QTimer::singleShot(0, [site] {
        vqx_test::wait_until([] { return waiting_model::started.load(); });
        site->Menu()->ClearMenus();
        waiting_model::let_go = true;
    });
    vqxw::message_box_script boxes;
    const QByteArray ask(1, '\1');
    EXPECT_EQ(device->RequestBytes(false, vqxw::IDS_DEVICE_REQ_READ_SETTINGS, DEVICE_FN_COMM_READ,
                                   ask, nullptr),
              0);
    EXPECT_TRUE(waiting_model::let_go.load());
    EXPECT_EQ(waiting_model::gone.load(), 0);
    EXPECT_EQ(device->name, "alarm/Czujnik 1");
    EXPECT_TRUE(device->Retired());
    EXPECT_EQ(device->RequestBytes(false, vqxw::IDS_DEVICE_REQ_READ_SETTINGS, DEVICE_FN_COMM_READ,
                                   ask, nullptr),
              -1);
    EXPECT_TRUE(boxes.boxes().empty()) << device_test::boxes(boxes);
    // The other devices were deleted at once; this one once the event loop ran.
    EXPECT_EQ(CSiteMenuDevice::RetiredCount(), 1u);
    EXPECT_TRUE(vqx_test::wait_until([] {
        QCoreApplication::processEvents();
        return waiting_model::gone.load() == 1;
    }));
    EXPECT_EQ(CSiteMenuDevice::RetiredCount(), 0u);
}

// A server report the server cannot build (an info pack it does not have) fails before any
// file is asked for, written or opened; the refusal comes back at once and is shown once.
TEST_F(DeviceEngine, ServerReportTheServerRefuses)
{
    CSite *site = connect();
    ASSERT_TRUE(site->IsConnected());
    CDeviceGeneric *device = FindDevice(*site, 5, false);
    ASSERT_NE(device, nullptr);
    int chosen = 0, opened = 0;
    SiteSetSaveFileChooser([&](QWidget *, const QString &, const QString &) {
        ++chosen;
        return QString();
    });
    DeviceSetFileOpener([&](const QString &) { return ++opened > 0; });
    vqxw::message_box_script boxes({vqxw::IDOK});
    EXPECT_FALSE(device->PrintServerReport("from=1&to=2", 3));
    SiteSetSaveFileChooser({});
    DeviceSetFileOpener({});
    EXPECT_EQ(boxes.boxes().size(), 1u) << device_test::boxes(boxes);
    EXPECT_EQ(chosen, 0);
    EXPECT_EQ(opened, 0);
    EXPECT_EQ(site->channel()->repeats, 0u);
    EXPECT_TRUE(site->IsConnected());
}

namespace {

// The engine's cache file in the child's folder (empty: not found).
std::string engine_cache_file(const std::filesystem::path &dir)
{
    std::error_code ec;
    for (const auto &e : std::filesystem::recursive_directory_iterator(dir, ec))
        if (e.path().filename() == "cache_fdb.dat")
            return e.path().string();
    return {};
}

// Writes the info packs (id, start; open: no end) into the info-pack table of the cache file.
bool seed_info_packs(const std::string &file, const char *table,
                     std::initializer_list<std::pair<int, int32_t>> packs)
{
    vqxdb_global_init();
    vqxdb_t db;
    vqxdb_init(&db);
    vqxdb_open_options_t options;
    vqxdb_open_options_init(&options);
    if (vqxdb_open(&db, ("fdb:" + file).c_str(), 0, &options, 0) != 0)
        return false;
    bool ok = vqxdb_lock(&db, true) == 0;
    vqxdb_table_t *t = nullptr;
    ok = ok && vqxdb_table_open(&db, &t, VQXDB_TYPE_INFO_PACK, table, nullptr) == 0;
    for (const auto &pack : packs) {
        std::vector<uint8_t> r(static_cast<size_t>(vqxdb_type_row(VQXDB_TYPE_INFO_PACK)->size));
        ok = ok &&
             vqxdb_record_encode(VQXDB_TYPE_INFO_PACK, r.data(), r.size(),
                                 {{"id", pack.first},
                                  {"type", 3},
                                  {"time_from", pack.second},
                                  {"time_to", int64_t{0}}}) == 0 &&
             vqxdb_table_append(&db, t, r.data()) == 0;
    }
    vqxdb_unlock(&db);
    return vqxdb_close(&db) == 0 && ok;
}

// An engine of its own whose cache holds an info pack of the device "Czujnik 10".
class DeviceReportEngine : public device_engine_suite<DeviceReportEngine> {
public:
    static vqxc_test::server_options options()
    {
        vqxc_test::server_options o;
        o.rows = {{"device/1", "type", "ZT652"},
                  {"device/1", "name", "Czujnik 10"},
                  {"device/1", "id", "5"},
                  {"device/1", "path", "demo:k480"}};
        return o;
    }

protected:
    DeviceReportEngine() : device_engine_suite("device-report-home-") {}
};

} // namespace

// The server report of an info pack: the engine builds the sheet (56) and renders it (51); the
// chosen file is replaced whole by the PDF, which is then opened, and no box is shown.
TEST_F(DeviceReportEngine, ServerReportReplacesTheChosenFileByThePdf)
{
    const std::string cache = engine_cache_file(server_->dir());
    ASSERT_FALSE(cache.empty()) << server_->output();
    server_->stop();
    const int32_t start = static_cast<int32_t>(time(nullptr)) - 3600;
    ASSERT_TRUE(seed_info_packs(cache, "Zaklad/Czujnik 10", {{7, start}}));
    ASSERT_TRUE(server_->start()) << server_->output();

    site_ = engine_site_connect(*server_, host_, parts_, "adm");
    ASSERT_TRUE(site_->IsConnected());
    CDeviceGeneric *device = FindDevice(*site_, 5, false);
    ASSERT_NE(device, nullptr);

    vqx_test::temp_dir dir{"device-report-"};
    const std::filesystem::path file = dir.path() / "raport.pdf";
    {
        std::ofstream(file) << "stary raport, dłuższy niż nic";
    }
    int chosen = 0;
    std::vector<QString> opened;
    SiteSetSaveFileChooser([&](QWidget *, const QString &filter, const QString &extension) {
        ++chosen;
        EXPECT_EQ(filter.toStdString(), "PDF file (*.pdf)");
        EXPECT_EQ(extension.toStdString(), "pdf");
        return QString::fromStdString(file.string());
    });
    DeviceSetFileOpener([&](const QString &path) {
        opened.push_back(path);
        return true;
    });
    vqxw::message_box_script boxes({vqxw::IDOK});
    const bool printed = device->PrintServerReport("Zaklad/Czujnik 10", 7);
    SiteSetSaveFileChooser({});
    DeviceSetFileOpener({});
    ASSERT_TRUE(printed) << device_test::boxes(boxes) << server_->output();
    EXPECT_TRUE(boxes.boxes().empty()) << device_test::boxes(boxes);
    EXPECT_EQ(chosen, 1);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].toStdString(), file.string());

    std::ifstream in(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes.rfind("%PDF-", 0), 0u) << bytes.substr(0, 40);
    EXPECT_EQ(bytes.find("stary raport"), std::string::npos);
    int status = -1;
    const std::string info = vqx_test::command_output("pdfinfo '" + file.string() + "' 2>&1", &status);
    EXPECT_EQ(status, 0) << info;
    EXPECT_NE(info.find("Pages:"), std::string::npos) << info;
    // Nothing but the report is left in the folder.
    size_t entries = 0;
    for ([[maybe_unused]] const auto &e : std::filesystem::directory_iterator(dir.path()))
        ++entries;
    EXPECT_EQ(entries, 1u);
}

// How a failed call is shown: silently for the aborted, closing and cancelled device calls;
// the device's own text of a device error code as "<name>, empty line, text"; every other
// failure (and a device code without a text) by the site's error box.
TEST(DeviceGeneric, RequestFailuresAreShownOnce)
{
    vqxc::device library(nullptr, nullptr, nullptr, "1", 3, "Piec", "ZT652");
    test_device_model device(&library, nullptr);
    const struct {
        int code, detail;
        const char *box; // null: no box
    } cases[] = {
        {VQXC_E_SERVER, 24, nullptr},
        {VQXC_E_BUSY, 32, nullptr},
        {VQXC_E_SERVER, 33, nullptr},
        {VQXC_E_DEVICE, 5, "Piec\r\n\r\nOdmowa dostępu do portu"},
        {VQXC_E_DEVICE, 6, "site"},
        {VQXC_E_SERVER, 25, "site"},
        {VQXC_E_IO, 24, "site"},
    };
    for (const auto &c : cases) {
        vqxw::message_box_script boxes({vqxw::IDOK});
        int site_boxes = 0;
        device.ShowRequestError(c.code, c.detail, [&] { ++site_boxes; });
        if (c.box == nullptr) {
            EXPECT_TRUE(boxes.boxes().empty()) << c.code << "/" << c.detail;
            EXPECT_EQ(site_boxes, 0);
        } else if (std::string(c.box) == "site") {
            EXPECT_TRUE(boxes.boxes().empty()) << c.code << "/" << c.detail;
            EXPECT_EQ(site_boxes, 1) << c.code << "/" << c.detail;
        } else {
            ASSERT_EQ(boxes.boxes().size(), 1u) << c.code << "/" << c.detail;
            EXPECT_EQ(boxes.boxes()[0].text.toStdString(), c.box);
            EXPECT_EQ(site_boxes, 0);
        }
    }
}

namespace {

// A site (not connected) whose client library devices the test writes: number and model.
struct scripted_site {
    explicit scripted_site(std::initializer_list<std::pair<int, const char *>> devices)
    {
        site.SetParts(&parts);
        EXPECT_TRUE(site.Init("Zaklad", "Hala", "local_internal:", "", "", SITE_CONNECT_MANUAL,
                              false));
        auto &map = dynamic_cast<vqxc::table_exchange &>(site.exchange()).device_map();
        for (const auto &[number, model] : devices)
            map[static_cast<uint16_t>(number)] = std::make_unique<vqxc::device>(
                nullptr, nullptr, nullptr, "x", number, (std::string("U") + model).c_str(), model);
        parts.MenuOf(site)->CreateDevices();
    }
    ~scripted_site() { parts.Forget(site); }
    std::vector<std::string> names()
    {
        std::vector<std::string> out;
        std::lock_guard<std::recursive_mutex> hold(site.Menu()->MenuLock());
        for (const auto &item : site.Menu()->Devices())
            out.push_back(item->device->GetName().toStdString());
        return out;
    }
    // The commands registered for the pseudo device.
    std::vector<int> common_commands()
    {
        std::vector<int> out;
        std::lock_guard<std::recursive_mutex> hold(site.Menu()->MenuLock());
        for (const auto &item : site.Menu()->Devices())
            if (dynamic_cast<CDeviceCommon *>(item->device.get()) != nullptr)
                for (int id : item->ids)
                    out.push_back(site.Menu()->FindMenuItem(id)->command);
        return out;
    }
    CSite site;
    device_engine_ids<> ids;
    CSiteMenuParts parts{ids};
};

} // namespace

// The pseudo device comes with the ZT620A, ZT620B, ZT620C, ZT622 and ZT622S controllers only,
// after the devices, with the commands of the controllers present.
TEST(DeviceFactory, SiteOverviewWithControllers)
{
    {
        scripted_site s({{1, "ZT620D"}, {2, "ZT620E"}, {3, "ZT652"}});
        EXPECT_EQ(s.names(), (std::vector<std::string>{"UZT620D", "UZT620E", "UZT652"}));
        EXPECT_TRUE(s.common_commands().empty());
    }
    {
        scripted_site s({{1, "ZT620D"}, {2, "ZT620A"}});
        EXPECT_EQ(s.names(), (std::vector<std::string>{"UZT620A", "UZT620D", "ekran zbiorczy"}));
        EXPECT_EQ(s.common_commands(),
                  (std::vector<int>{DEVICE_COMMON_VERSIONS, DEVICE_COMMON_ZT620A, DEVICE_COMMON_CO2,
                                    DEVICE_CMD_OTHER}));
    }
    {
        scripted_site s({{4, "ZT620C"}});
        EXPECT_EQ(s.common_commands(),
                  (std::vector<int>{DEVICE_COMMON_VERSIONS, DEVICE_COMMON_ZT620C, DEVICE_COMMON_CO2,
                                    DEVICE_CMD_OTHER}));
        CDeviceCommon *common = nullptr;
        {
            std::lock_guard<std::recursive_mutex> hold(s.site.Menu()->MenuLock());
            common = dynamic_cast<CDeviceCommon *>(s.site.Menu()->Devices().back()->device.get());
        }
        ASSERT_NE(common, nullptr);
        EXPECT_EQ(common->GetId(), 0);
        EXPECT_EQ(common->GetType(), DEVICE_COMMON_TYPE);
        EXPECT_EQ(common->GetState().code, DEVICE_STATE_OK);
        // No view templates in this program yet: the overview commands are disabled.
        EXPECT_FALSE(common->IsCommandEnabled(DEVICE_COMMON_ZT620C, 0));
        EXPECT_EQ(common->ExecuteCommand(DEVICE_COMMON_ZT620C, 0, 0), 0);
        EXPECT_FALSE(common->HasCommand(DEVICE_COMMON_ZT620B));
    }
}

// The clock question names the device; Yes gives the computer's time, No nothing.
TEST(DeviceGeneric, ConfirmSetClock)
{
    vqxc::device library(nullptr, nullptr, nullptr, "1", 3, "Piec", "ZT652");
    CDeviceGeneric device(&library, nullptr);
    sys_fake_clock_install(0, 1700000000, 250);
    const struct {
        bool auto_sync;
        int answer;
        const char *starts;
    } cases[] = {
        {false, vqxw::IDYES, "Urządzenie: Piec\n\nCzy na pewno"},
        {true, vqxw::IDYES, "Piec: aktualnie włączony jest tryb automatycznej"},
        {false, vqxw::IDNO, "Urządzenie: Piec"},
    };
    for (const auto &c : cases) {
        vqxw::message_box_script boxes({c.answer});
        uint32_t now = 0;
        sys_timestamp_t now_ms{};
        EXPECT_EQ(device.ConfirmSetClock(c.auto_sync, &now, &now_ms), c.answer == vqxw::IDYES);
        ASSERT_EQ(boxes.boxes().size(), 1u);
        EXPECT_TRUE(boxes.boxes()[0].text.startsWith(QString::fromUtf8(c.starts)))
            << boxes.boxes()[0].text.toStdString();
        EXPECT_EQ(now, c.answer == vqxw::IDYES ? 1700000000u : 0u);
        EXPECT_EQ(now_ms.ms, c.answer == vqxw::IDYES ? 250u : 0u);
    }
    vqxw::message_box_script boxes({vqxw::IDYES});
    EXPECT_TRUE(device.ConfirmSetClock(false, nullptr, nullptr));
    sys_fake_clock_remove();
}

// The firmware upload sends the chosen file behind its length (4 bytes, most significant
// first) through the caller's function; a file that cannot be opened or a cancelled choice
// sends nothing.
TEST_F(DeviceEngine, FirmwareUploadSendsLengthAndBytes)
{
    CSite *site = connect();
    ASSERT_TRUE(site->IsConnected());
    CDeviceGeneric *device = FindDevice(*site, 5, false);
    ASSERT_NE(device, nullptr);
    ASSERT_TRUE(polled(device));

    struct request_catcher : CDeviceGeneric {
        using CDeviceGeneric::CDeviceGeneric;
        bool RunRequest(CDeviceRequest *request) override
        {
            functions.push_back(request->function);
            bytes.assign(static_cast<const uint8_t *>(request->request),
                         static_cast<const uint8_t *>(request->request) + request->request_length);
            return request->reply == nullptr && request->reply_length == 0;
        }
        std::vector<int> functions;
        std::vector<uint8_t> bytes;
    } catcher(device->LibraryDevice(), site);

    vqx_test::temp_dir dir("firmware-");
    const std::string path = (dir.path() / "zt.fw").string();
    std::vector<uint8_t> image(300);
    for (size_t i = 0; i < image.size(); ++i)
        image[i] = static_cast<uint8_t>(i * 7);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char *>(image.data()), static_cast<std::streamsize>(image.size()));

    QString chosen = QString::fromStdString(path);
    std::vector<QString> titles;
    DeviceSetFileChooser([&](QWidget *, const QString &title, const QString &filter) {
        titles.push_back(title + QLatin1Char('|') + filter);
        return chosen;
    });
    vqxw::message_box_script boxes({vqxw::IDOK, vqxw::IDOK});
    EXPECT_TRUE(catcher.UploadFirmwareSized(1001));
    ASSERT_EQ(catcher.functions, (std::vector<int>{1001}));
    ASSERT_EQ(catcher.bytes.size(), 304u);
    EXPECT_EQ((std::vector<uint8_t>(catcher.bytes.begin(), catcher.bytes.begin() + 4)),
              (std::vector<uint8_t>{0, 0, 1, 44}));
    EXPECT_TRUE(std::equal(image.begin(), image.end(), catcher.bytes.begin() + 4));
    ASSERT_EQ(titles.size(), 1u);
    EXPECT_EQ(titles[0].toStdString(),
              "Ładowanie programu: wybierz plik|Plik firmware (*.fw);;Wszystkie pliki (*.*)");
    EXPECT_TRUE(boxes.boxes().empty());

    // The plain upload: function 2, the bytes as they are.
    EXPECT_TRUE(catcher.UploadFirmware());
    ASSERT_EQ(catcher.functions, (std::vector<int>{1001, DEVICE_FN_FIRMWARE}));
    EXPECT_EQ(catcher.bytes, image);
    catcher.functions.pop_back();

    // The first word of the current-data record, under the device lock.
    const int32_t first_word = [&] {
        int32_t w = 0;
        device->Lock();
        if (device->LibraryDevice()->record_size() >= 4)
            std::memcpy(&w, device->LibraryDevice()->record(), 4);
        device->Unlock();
        return w;
    }();
    EXPECT_EQ(catcher.GetFirstDataWord(), first_word);

    chosen = QString::fromStdString((dir.path() / "brak.fw").string());
    EXPECT_FALSE(catcher.UploadFirmwareSized(1001));
    chosen.clear();
    EXPECT_FALSE(catcher.UploadFirmwareSized(1001));
    EXPECT_EQ(catcher.functions.size(), 1u);
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text.toStdString(), "Błąd otwarcia pliku do odczytu");
    DeviceSetFileChooser(nullptr);
}

// Logged data: an empty memory is said so; the site's cached data goes to the logged-data part
// with the device's own series prefix; an image of the logging memory is written to the
// client's private folder under a name of its own and removed again when nothing opened it.
TEST_F(DeviceEngine, LoggedDataAndMemoryImages)
{
    CSite *site = connect();
    ASSERT_TRUE(site->IsConnected());
    CDeviceGeneric *device = FindDevice(*site, 5, false);
    ASSERT_NE(device, nullptr);

    std::vector<device_log_open_t> opened;
    std::vector<std::string> contents;
    bool accept = true;
    device_engine_record_opens(&opened, &contents, &accept, false);

    {
        vqxw::message_box_script boxes({vqxw::IDOK});
        EXPECT_TRUE(device->OpenLogData(0, nullptr, 0, nullptr, 0));
        ASSERT_EQ(boxes.boxes().size(), 1u);
        EXPECT_EQ(boxes.boxes()[0].text.toStdString(), "Pamieć rejestracji jest pusta");
    }
    EXPECT_TRUE(opened.empty());

    // The group header of OpenData does nothing; a variant opens the cached data.
    EXPECT_EQ(device->OpenData(1, -1, 0), 1);
    EXPECT_TRUE(opened.empty());
    EXPECT_EQ(device->OpenData(2, 0, 0), 1);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_TRUE(opened[0].image_path.isEmpty());
    EXPECT_EQ(opened[0].kind, 2);
    EXPECT_EQ(opened[0].option, 7);
    EXPECT_EQ(opened[0].series,
              (std::vector<std::string>{site->GetName().toStdString() + "/Czujnik 10/"}));
    const char *const series[] = {"a/b/", "a/c/", nullptr};
    EXPECT_TRUE(device->OpenLogData(-1, nullptr, 1, series, 3));
    EXPECT_EQ(opened.back().series, (std::vector<std::string>{"a/b/", "a/c/"}));

    // Two images within one second: two files in the private folder, each with its bytes.
    const std::string image = std::string("\x01\x02memory\x00image", 14);
    EXPECT_TRUE(device->OpenLogData(static_cast<int>(image.size()), image.data(), 0, nullptr, 0));
    EXPECT_TRUE(device->OpenLogData(static_cast<int>(image.size()), image.data(), 0, nullptr, 0));
    ASSERT_EQ(opened.size(), 4u);
    const QString first = opened[2].image_path, second = opened[3].image_path;
    EXPECT_NE(first, second);
    EXPECT_EQ(contents[2], image);
    EXPECT_EQ(contents[3], image);
    EXPECT_EQ(opened[2].title.toStdString(), "Czujnik 10: bezpośredni odczyt z pamięci rejestracji");
    const QString dir = DeviceLogImageDir();
    EXPECT_TRUE(first.startsWith(dir + QStringLiteral("/vqx."))) << first.toStdString();
    EXPECT_TRUE(first.endsWith(QStringLiteral(".fdb")));
    struct stat st {};
    ASSERT_EQ(stat(dir.toLocal8Bit().constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // The opened documents own their files.
    EXPECT_TRUE(QFile::exists(first));
    QFile::remove(first);
    QFile::remove(second);

    // An image nobody opened is not left behind.
    accept = false;
    EXPECT_TRUE(device->OpenLogData(static_cast<int>(image.size()), image.data(), 0, nullptr, 0));
    EXPECT_FALSE(QFile::exists(opened.back().image_path));
    device_log_data_opener.clear();
}

// A model with a logging memory: the direct read's raw reply, less the engine's length, is the
// image that opens; when the server reads the memory the cached data opens after the model's
// step; a running automatic read is interrupted only when the user agrees; a device that does
// not communicate opens the
// cached data without asking it.
TEST_F(DeviceEngine, LoggingMemoryImageAsTheModelSays)
{
    CDeviceGeneric *device = polled_device(5);
    ASSERT_NE(device, nullptr);
    CSite *site = site_.get();
    std::vector<device_log_open_t> opened;
    std::vector<std::string> contents;
    bool accept = true;
    device_engine_record_opens(&opened, &contents, &accept, true);
    device_log_reader_t reader = DEVICE_LOG_READ_DIRECT;
    uint32_t record_size = 0;
    int server_steps = 0;
    device_log_memory_t memory;
    memory.mode = [&](const uint8_t *, uint32_t size) {
        record_size = size;
        return reader;
    };
    memory.function = DEVICE_FN_LOG_READ; // its raw reply stands for the memory's image
    memory.when_server_reads = [&](CDeviceGeneric &) {
        ++server_steps;
        return true;
    };

    vqxw::message_box_script boxes({vqxw::IDNO});
    EXPECT_EQ(device->OpenDataFromMemory(0, -1, memory), 1);
    EXPECT_TRUE(opened.empty());
    EXPECT_EQ(device->OpenDataFromMemory(0, 0, memory), 1);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_GT(record_size, 0u);
    EXPECT_FALSE(opened[0].image_path.isEmpty());
    // The coded logging settings behind the length the engine frames every record with
    // ({u32 size, byte, u32 period}): the byte and the period.
    ASSERT_EQ(contents[0].size(), 5u);

    reader = DEVICE_LOG_READ_BY_SERVER;
    EXPECT_EQ(device->OpenDataFromMemory(1, 0, memory), 1);
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_TRUE(opened[1].image_path.isEmpty());
    EXPECT_EQ(opened[1].kind, 1);
    EXPECT_EQ(server_steps, 1);

    reader = DEVICE_LOG_READ_ASK;
    EXPECT_EQ(device->OpenDataFromMemory(0, 0, memory), 0);
    EXPECT_EQ(opened.size(), 2u);
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_TRUE(boxes.boxes()[0].text.startsWith(
        QStringLiteral("Czujnik 10: aktualnie trwa automatyczny odczyt")));

    // No state from the server yet: the cached data, without a read.
    vqxc::device quiet(nullptr, nullptr, nullptr, "1", 3, "Piec", "ZT652");
    CDeviceGeneric silent(&quiet, site);
    int size = 0;
    QByteArray image("x");
    EXPECT_TRUE(silent.ReadLogMemoryImage(memory, &size, &image));
    EXPECT_EQ(size, -1);
    EXPECT_TRUE(image.isEmpty());
    device_log_data_opener.clear();
}

// Data counts as recent for 48 hours: at the bound still, one second later no longer.
TEST(DeviceRecentData, FortyEightHoursIsTheBound)
{
    const int64_t now = 1760000000;
    const struct {
        int64_t newest;
        bool recent;
    } cases[] = {
        {now, true},
        {now - DEVICE_RECENT_DATA_SECONDS, true},
        {now - DEVICE_RECENT_DATA_SECONDS - 1, false},
        {0, false}, // no data known
    };
    for (const auto &c : cases)
        EXPECT_EQ(DeviceDataIsRecent(c.newest, now), c.recent) << c.newest;
}

// The newest time of a device's measurement tables and its alarm-parameter names come from the
// site's cache catalogue; a device the user may not read has no recent data to show.
TEST_F(DeviceEngine, RecentDataAndAlarmParamsFromTheCacheCatalogue)
{
    struct rights_parts : CSiteMenuParts {
        using CSiteMenuParts::CSiteMenuParts;
        bool CheckDeviceRights(CSite &, uint32_t device, uint32_t input, uint8_t kind) override
        {
            asked.push_back({device, input, kind});
            return device != hidden;
        }
        uint32_t hidden = 0;
        std::vector<std::array<uint32_t, 3>> asked;
    } parts{ids_};
    std::unique_ptr<CSite> site = engine_site_connect(*server_, host_, parts, "adm");
    ASSERT_TRUE(site->IsConnected());
    CDeviceGeneric *sensor = nullptr;
    {
        std::lock_guard<std::recursive_mutex> hold(site->Menu()->MenuLock());
        for (const auto &item : site->Menu()->Devices())
            if (item->device->GetName() == QStringLiteral("Czujnik 10"))
                sensor = dynamic_cast<CDeviceGeneric *>(item->device.get());
    }
    ASSERT_NE(sensor, nullptr);
    // The demo device logs every 2 s; its tables reach the server's index, which the poll
    // copies into the site's cache catalogue. A catalogue read before the first records were
    // stored is read again when the server reports a change of its cache, or at the latest 29 s
    // later: the wait covers that.
    ASSERT_TRUE(vqx_test::wait_until([&] { return sensor->GetNewestDataTime() > 0; },
                                     std::chrono::seconds(60)))
        << server_->output();
    EXPECT_LE(std::abs(static_cast<int64_t>(sensor->GetNewestDataTime()) -
                       static_cast<int64_t>(sys_time_now())),
              3600);
    EXPECT_TRUE(sensor->HasRecentData());
    const std::string table = site->name() + "/Czujnik 10/T";
    EXPECT_TRUE(site->LogData().HasCatalogueTable(VQXDB_TYPE_DATA, table.c_str()));
    EXPECT_FALSE(site->LogData().HasCatalogueTable(VQXDB_TYPE_DATA, (table + "X").c_str()));
    EXPECT_FALSE(site->LogData().HasCatalogueTable(VQXDB_TYPE_DATA + 1, table.c_str()));
    ASSERT_FALSE(parts.asked.empty());
    EXPECT_EQ(parts.asked.back(), (std::array<uint32_t, 3>{5, 0, 0}));
    parts.hidden = 5;
    EXPECT_FALSE(sensor->HasRecentData());

    // A model with alarm parameters: a name found once fills the cache from the device's
    // tables and variables, so the others are answered without asking the model again.
    struct param_model : CDeviceGeneric {
        using CDeviceGeneric::CDeviceGeneric;
        bool HasAlarmParams() const override { return true; }
        bool FindAlarmParam(const char *name, int *param) override
        {
            found.push_back(name);
            return ParseAlarmParam(name, param);
        }
        bool ParseAlarmParam(const char *text, int *param) override
        {
            static const std::map<std::string, int> numbers = {
                {"Czujnik 10/T", 1}, {"Czujnik 10/RH", 2}, {"Czujnik 10/X", 9}};
            auto it = numbers.find(text);
            if (it == numbers.end())
                return false;
            *param = it->second;
            return true;
        }
        std::vector<std::string> found;
    } model(sensor->LibraryDevice(), site.get());
    int param = 0;
    EXPECT_TRUE(model.FindAlarmParamCached("Czujnik 10/X", &param));
    EXPECT_EQ(param, 9);
    EXPECT_TRUE(model.FindAlarmParamCached("Czujnik 10/RH", &param));
    EXPECT_EQ(param, 2);
    EXPECT_TRUE(model.FindAlarmParamCached("Czujnik 10/T", &param));
    EXPECT_EQ(param, 1);
    EXPECT_FALSE(model.FindAlarmParamCached("Czujnik 10/Y", &param));
    EXPECT_EQ(model.found, (std::vector<std::string>{"Czujnik 10/X", "Czujnik 10/Y"}));

    // A Wi-Fi logger system asks the server for the logger's serial-number records: a cached
    // name answers at once, a logger without records gives none.
    struct logger_model : CDeviceGeneric {
        using CDeviceGeneric::CDeviceGeneric;
        int GetType() const override { return 90; }
        bool HasAlarmParams() const override { return true; }
        bool ParseAlarmParam(const char *text, int *param) override
        {
            if (std::string(text) != "Czujnik 10/T")
                return false;
            *param = 4;
            return true;
        }
    } logger(sensor->LibraryDevice(), site.get());
    logger.RefreshAlarmParamCache();
    EXPECT_TRUE(logger.FindLoggerAlarmParam("Czujnik 10/T", &param));
    EXPECT_EQ(param, 4);
    EXPECT_FALSE(logger.FindLoggerAlarmParam("Czujnik 10/L1/T", &param));
    engine_site_release(site, parts);
}

namespace {

// The info-pack windows of the tests. A view tells its class and, once its document's opener
// gave it a pack (as the viewer's panes are given theirs), that pack.
class info_pack_view : public QWidget, public CLogDataView {
public:
    explicit info_pack_view(const char *view_class) : view_class_(view_class) {}
    const char *LogViewClass() const override { return view_class_; }
    bool GetInfoPackKey(log_info_pack_key_t *key) const override
    {
        if (!shows)
            return false;
        *key = key_;
        return true;
    }
    bool shows = false;
    log_info_pack_key_t key_;

private:
    const char *view_class_;
};

struct info_pack_call {
    std::string opener; // "map" or "list"
    CDocLogData *doc;
    QString path;
    std::string table;
    uint32_t pack;
};

// A document whose info-pack openers are recorded; the map opener answers *map_answer.
template <class Base>
class info_pack_document : public fake_log_document<Base> {
public:
    info_pack_document(std::vector<info_pack_call> *calls, const bool *map_answer)
        : calls_(calls), map_answer_(map_answer)
    {
    }
    // Any path opens: the device's routing is followed here, not the data (the image's bytes
    // are no database, and the test binds the cache documents to their site itself).
    bool on_open_document(const QString &) override { return true; }
    bool OpenInfoPackMap(const std::string &table, uint32_t pack) override
    {
        opened("map", table, pack);
        return *map_answer_;
    }
    bool OpenInfoPackList(const std::string &table, uint32_t pack) override
    {
        opened("list", table, pack);
        return true;
    }

private:
    void opened(const char *opener, const std::string &table, uint32_t pack)
    {
        calls_->push_back({opener, this, this->path_name(), table, pack});
        for (QWidget *view : this->views()) {
            if (auto *shown = dynamic_cast<info_pack_view *>(view)) {
                shown->shows = true;
                shown->key_ = {table, pack};
                break;
            }
        }
    }
    std::vector<info_pack_call> *calls_;
    const bool *map_answer_;
};

size_t log_image_count()
{
    std::error_code ec;
    size_t n = 0;
    for (auto it = std::filesystem::directory_iterator(DeviceLogImageDir().toStdString(), ec);
         !ec && it != std::filesystem::directory_iterator(); ++it)
        ++n;
    return n;
}

} // namespace

// An info pack opens on the site's document that shows it (the map's or the report's), else on
// a new one of "<site id>:" through its template; an image of the logging memory opens through
// the data-file template as a temporary file of this site, closed again with message 3995 when
// the route's map does not open. Templates without their windows open nothing and leave no
// image behind.
TEST_F(DeviceEngine, InfoPacksOpenOnTheDocumentThatShowsThem)
{
    vqxw::doc_template_registry docs;
    device_engine_doc_ids menu_host;
    menu_host.docs = &docs;
    CSiteMenuParts parts{menu_host};
    std::unique_ptr<CSite> site = engine_site_connect(*server_, host_, parts, "adm");
    ASSERT_TRUE(site->IsConnected());
    CDeviceGeneric *device = FindDevice(*site, 5, false);
    ASSERT_NE(device, nullptr);
    ASSERT_TRUE(DeviceMapAvailable(site.get(), DeviceDataDir())); // the server's map server

    auto add = [&](const char *document_class, const char *view_class) {
        vqxw::doc_template t;
        t.document_class = QString::fromLatin1(document_class);
        t.view_class = QString::fromLatin1(view_class);
        return docs.add(std::move(t));
    };
    vqxw::doc_template *list_tpl = add(CDocLogDataCache::kClassName, "CViewLogDataInfoPack");
    vqxw::doc_template *map_tpl = add(CDocLogDataCache::kClassName, "CViewLogDataMap");
    vqxw::doc_template *file_tpl = add(CDocLogDataFDB::kClassName, "CViewLogData");
    const std::string image = std::string("\x05pack\x00image", 11);
    const int image_size = static_cast<int>(image.size());

    // The windows are not there yet: nothing opens, the image goes.
    std::vector<info_pack_call> calls;
    bool map_answer = true;
    const size_t images_before = log_image_count();
    {
        vqxw::message_box_script boxes;
        EXPECT_TRUE(device->OpenInfoPackData(-1, nullptr, DEVICE_INFO_PACK_LIST, "Trasy", 7));
        EXPECT_TRUE(device->OpenInfoPackData(-1, nullptr, DEVICE_INFO_PACK_MAP, "Trasy", 7));
        EXPECT_TRUE(device->OpenInfoPackData(image_size, image.data(), DEVICE_INFO_PACK_LIST, "Trasy", 7));
        EXPECT_TRUE(boxes.boxes().empty());
    }
    EXPECT_EQ(docs.document_count(), 0u);
    EXPECT_EQ(log_image_count(), images_before);

    for (vqxw::doc_template *tpl : {list_tpl, map_tpl, file_tpl}) {
        const bool file = tpl == file_tpl;
        tpl->make_document = [&, file]() -> std::unique_ptr<vqxw::document> {
            if (file)
                return std::make_unique<info_pack_document<CDocLogDataFDB>>(&calls, &map_answer);
            return std::make_unique<info_pack_document<CDocLogDataCache>>(&calls, &map_answer);
        };
        const char *view_class = tpl == map_tpl ? "CViewLogDataMap" : "CViewLogDataInfoPack";
        tpl->make_view = [view_class](vqxw::document &) { return new info_pack_view(view_class); };
        tpl->make_frame = [](vqxw::document &, QWidget *view) { return view; };
    }
    const auto bind = [&](vqxw::doc_template *tpl) {
        // The cache documents bind to their site by their path.
        for (vqxw::document *doc : tpl->documents())
            if (auto *log = dynamic_cast<CDocLogData *>(doc); log->GetSite() == nullptr)
                log->SetSite(site.get());
    };

    // The site's cached data: a new document for a pack, the same one for it again, another
    // for another pack; the map's documents apart from the report's.
    struct step {
        int kind;
        uint32_t pack;
        size_t list_docs, map_docs;
        bool same_as_first;
    };
    const step steps[] = {
        {DEVICE_INFO_PACK_LIST, 7, 1, 0, true},
        {DEVICE_INFO_PACK_LIST, 7, 1, 0, true},
        {DEVICE_INFO_PACK_LIST, 8, 2, 0, false},
        {DEVICE_INFO_PACK_MAP, 7, 2, 1, false},
        {DEVICE_INFO_PACK_MAP, 7, 2, 1, false},
    };
    CDocLogData *first = nullptr;
    for (const step &st : steps) {
        SCOPED_TRACE(testing::Message() << "kind " << st.kind << " pack " << st.pack);
        const size_t before = calls.size();
        EXPECT_TRUE(device->OpenInfoPackData(-1, nullptr, st.kind, "Trasy", st.pack));
        bind(list_tpl);
        bind(map_tpl);
        ASSERT_EQ(calls.size(), before + 1);
        const info_pack_call &call = calls.back();
        EXPECT_EQ(call.opener, st.kind == DEVICE_INFO_PACK_MAP ? "map" : "list");
        EXPECT_EQ(call.table, "Trasy");
        EXPECT_EQ(call.pack, st.pack);
        EXPECT_EQ(call.path, QStringLiteral("%1:").arg(site->GetId()));
        if (first == nullptr)
            first = call.doc;
        EXPECT_EQ(call.doc == first, st.same_as_first);
        EXPECT_EQ(list_tpl->documents().size(), st.list_docs);
        EXPECT_EQ(map_tpl->documents().size(), st.map_docs);
    }
    EXPECT_EQ(site->LogData().FindMapDocument("Trasy", 7), calls.back().doc);

    // An image as a report: a temporary file of this site under the device's title, removed
    // when the document closes.
    EXPECT_TRUE(device->OpenInfoPackData(image_size, image.data(), DEVICE_INFO_PACK_LIST, "Trasy", 9));
    ASSERT_EQ(file_tpl->documents().size(), 1u);
    auto *file = dynamic_cast<CDocLogDataFDB *>(file_tpl->documents().front());
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(calls.back().doc, file);
    EXPECT_EQ(calls.back().opener, "list");
    EXPECT_TRUE(file->IsTemporary());
    EXPECT_EQ(file->GetSite(), site.get());
    EXPECT_EQ(file->title().toStdString(), "Czujnik 10: bezpośredni odczyt z pamięci rejestracji");
    const QString file_path = file->path_name();
    EXPECT_TRUE(file_path.startsWith(DeviceLogImageDir() + QStringLiteral("/vqx.")));
    {
        std::ifstream in(file_path.toStdString(), std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()),
                  image);
    }
    docs.close_document(file);
    EXPECT_FALSE(QFile::exists(file_path));

    // An image whose route's map does not open: its document closes again, 3995 is said.
    map_answer = false;
    {
        vqxw::message_box_script boxes({vqxw::IDOK});
        EXPECT_TRUE(device->OpenInfoPackData(image_size, image.data(), DEVICE_INFO_PACK_MAP, "Trasy", 9));
        ASSERT_EQ(boxes.boxes().size(), 1u);
        EXPECT_EQ(boxes.boxes()[0].text.toStdString(), "Nie można otworzyć mapy dla wybranej trasy");
    }
    EXPECT_EQ(calls.back().opener, "map");
    EXPECT_TRUE(file_tpl->documents().empty());
    EXPECT_FALSE(QFile::exists(calls.back().path));
    // The cached data's map that does not open keeps its document.
    const size_t maps = map_tpl->documents().size();
    EXPECT_TRUE(device->OpenInfoPackData(-1, nullptr, DEVICE_INFO_PACK_MAP, "Trasy", 7));
    EXPECT_EQ(map_tpl->documents().size(), maps);
    EXPECT_EQ(log_image_count(), images_before);

    docs.close_all_documents(false);
    engine_site_release(site, parts);
}

// The kinds of an info pack: only the map and the report; the map needs map tiles; an empty
// memory is said so; a device without a site opens nothing.
TEST(DeviceGeneric, InfoPackKindsAndMapTiles)
{
    GetClientConfig()->SetMapSettings(ClientMapSettings{}); // not valid: no tiles
    vqxc::device library(nullptr, nullptr, nullptr, "1", 3, "Piec", "ZT652");
    CDeviceGeneric device(&library, nullptr);
    struct row {
        int kind, size;
        bool result;
        const char *box;
    };
    const row rows[] = {
        {DEVICE_INFO_PACK_MAP, -1, false, "Pliki map nie są zainstalowane."},
        {DEVICE_INFO_PACK_MAP, 0, false, "Pliki map nie są zainstalowane."},
        {3, -1, false, nullptr},
        {0, 0, false, nullptr},
        {6, -1, false, nullptr},
        {DEVICE_INFO_PACK_LIST, 0, true, "Pamieć rejestracji jest pusta"},
        {DEVICE_INFO_PACK_LIST, -1, true, nullptr},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(testing::Message() << "kind " << r.kind << " size " << r.size);
        vqxw::message_box_script boxes({vqxw::IDOK});
        EXPECT_EQ(device.OpenInfoPackData(r.size, nullptr, r.kind, "Trasy", 1), r.result);
        ASSERT_EQ(boxes.boxes().size(), r.box != nullptr ? 1u : 0u);
        if (r.box != nullptr) {
            EXPECT_TRUE(boxes.boxes()[0].text.startsWith(QString::fromUtf8(r.box)))
                << boxes.boxes()[0].text.toStdString();
        }
    }
}

// Map tiles: settings that are not valid have none; a map server needs an address of more
// than 2 characters; without one, the data directory's "map/local" folder must hold an entry.
TEST(MapTiles, ServerAddressOrLocalFolder)
{
    vqx_test::temp_dir data("maptiles-");
    const QString dir = QString::fromStdString(data.path().string());
    struct row {
        const char *what;
        int valid, enabled;
        const char *address;
        int folder; // 0 none, 1 empty, 2 a hidden entry
        bool tiles;
    };
    const row rows[] = {
        {"not valid", 0, 1, "mapy.local", 2, false},
        {"server", 1, 1, "abc", 0, true},
        {"server address too short", 1, 1, "ab", 2, false},
        {"no folder", 1, 0, "mapy.local", 0, false},
        {"empty folder", 1, 0, "", 1, false},
        {"folder with an entry", 1, 0, "", 2, true},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.what);
        std::filesystem::remove_all(data.path() / "map");
        if (r.folder > 0)
            std::filesystem::create_directories(data.path() / "map" / "local");
        if (r.folder > 1)
            std::ofstream(data.path() / "map" / "local" / ".tiles") << "x";
        ClientMapSettings map;
        map.valid = r.valid;
        map.enabled = r.enabled;
        map.address = r.address;
        EXPECT_EQ(MapTilesAvailable(map, dir), r.tiles);
    }
}

namespace {

struct event_report_call {
    CDocLogData *doc;
    QString path;
    std::string table;
    int32_t type;
    QString filter;
};

// A cache document whose event-report opener is recorded.
class event_report_document : public fake_log_document<CDocLogDataCache> {
public:
    explicit event_report_document(std::vector<event_report_call> *calls) : calls_(calls) {}
    bool on_open_document(const QString &) override { return true; }
    bool OpenEventReport(const std::string &table, int32_t type, const QString &extra) override
    {
        calls_->push_back({this, path_name(), table, type, extra});
        return true;
    }

private:
    std::vector<event_report_call> *calls_;
};

} // namespace

// The finished waterings: the event report of the finished-watering table of the site's cache,
// filtered by the device's name, opened on the site's logged-data document (made when none is
// open, the open one again after); a device without a site or a site without the browser's
// template opens nothing.
TEST_F(DeviceEngine, FinishedWateringsOpenTheEventReportOfTheDevice)
{
    {
        vqxc::device library(nullptr, nullptr, nullptr, "1", 3, "Zawor", "ZT652");
        CDeviceGeneric lone(&library, nullptr);
        EXPECT_TRUE(lone.IsCommandEnabled(DEVICE_CMD_WATERING, 0));
        EXPECT_EQ(lone.ExecuteCommand(DEVICE_CMD_WATERING, 0, 0), 0);
    }
    vqxw::doc_template_registry docs;
    device_engine_doc_ids menu_host;
    menu_host.docs = &docs;
    CSiteMenuParts parts{menu_host};
    std::unique_ptr<CSite> site = engine_site_connect(*server_, host_, parts, "adm");
    ASSERT_TRUE(site->IsConnected());
    CDeviceGeneric *device = FindDevice(*site, 5, false);
    ASSERT_NE(device, nullptr);
    EXPECT_TRUE(device->IsCommandEnabled(DEVICE_CMD_WATERING, 0));
    {
        vqxw::message_box_script boxes;
        EXPECT_EQ(device->ExecuteCommand(DEVICE_CMD_WATERING, 0, 0), 0);
        EXPECT_TRUE(boxes.boxes().empty());
    }

    std::vector<event_report_call> calls;
    vqxw::doc_template t;
    t.document_class = QString::fromLatin1(CDocLogDataCache::kClassName);
    t.view_class = QStringLiteral("CViewLogData");
    t.make_document = [&calls] { return std::make_unique<event_report_document>(&calls); };
    t.make_view = [](vqxw::document &) { return new QWidget; };
    t.make_frame = [](vqxw::document &, QWidget *view) { return view; };
    vqxw::doc_template *tpl = docs.add(std::move(t));
    for (size_t n = 1; n <= 2; ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(device->ExecuteCommand(DEVICE_CMD_WATERING, 0, 0), 1);
        ASSERT_EQ(calls.size(), n);
        EXPECT_EQ(calls.back().table, "Zakonczone podlewanie");
        EXPECT_EQ(calls.back().type, VQXDB_TYPE_WATERING_DONE);
        EXPECT_EQ(calls.back().filter, device->GetName());
        EXPECT_EQ(calls.back().path, QStringLiteral("%1:").arg(site->GetId()));
        EXPECT_EQ(tpl->documents().size(), 1u);
        EXPECT_EQ(calls.back().doc, calls.front().doc);
    }
    docs.close_all_documents(false);
    engine_site_release(site, parts);
}
