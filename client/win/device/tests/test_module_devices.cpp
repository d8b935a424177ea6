// The classes of the I/O modules, meters, displays, BACnet device and air-flow calibration
// station over client library devices whose state and current-data record the test writes and
// a scripted device port (the classes' SendRecords and SendBytes): the class of each type code,
// the command tables and their enabling, the settings routines' read, dialog and write, the
// BACnet object list and names, and the station's routines, watch and tab rules.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QtEndian>

#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/cfg.h"
#include "common/pbuf.h"
#include "device/bacnet_device.h"
#include "device/cal_aero_device.h"
#include "device/device_factory.h"
#include "device/device_string_ids.h"
#include "device/display_device.h"
#include "device/io_module_device.h"
#include "records/device_records.h"
#include "ui/message_box.h"
#include "ui/strings.h"

namespace module_devices_test {

// Writes the device's state, with its current-data record as it is now (state 0).
void set_state(vqxc::device &device, int32_t state)
{
    pbuf_t pb;
    pbuf_init(&pb);
    if (state == 0) {
        const vqxc_device_model_t *model = vqxc_device_model_find(device.model_name().c_str());
        ASSERT_NE(model, nullptr);
        uint32_t size = 4;
        ASSERT_EQ(model->codec(nullptr, PBUF_MODE_SIZE, device.record(), model->version, &size),
                  0);
        ASSERT_EQ(pbuf_put_u32(&pb, size), 0);
        ASSERT_EQ(model->codec(&pb, PBUF_MODE_ENCODE, device.record(), model->version, nullptr),
                  0);
        pbuf_rewind(&pb);
        ASSERT_EQ(device.update(model->version, 0, 0, &pb), 0);
    } else {
        ASSERT_EQ(device.update(1, state, 0, &pb), 0);
    }
    pbuf_free(&pb);
}

// What the scripted port saw of one request.
struct sent_t {
    int function;
    QByteArray bytes; // raw requests; typed: the record's bytes as the codec writes them
};

QByteArray encoded(const device_request_row_t &row, const void *request)
{
    if (request == nullptr || row.request_codec == nullptr)
        return {};
    pbuf_t pb;
    pbuf_init(&pb);
    QByteArray out;
    if (row.request_codec(&pb, PBUF_MODE_ENCODE, const_cast<void *>(request), 1, nullptr) == 0)
        out = QByteArray(reinterpret_cast<const char *>(pb.data), static_cast<int>(pb.length));
    pbuf_free(&pb);
    return out;
}

// A class with the scripted device port: requests are kept; the answer is 1 unless a
// function is to fail; typed replies are filled by fill, raw ones from replies.
template <class T> class scripted : public T {
public:
    using T::T;
    int SendRecords(unsigned, const device_request_row_t &row, const void *request, uint32_t,
                    void *reply, uint32_t) override
    {
        sent.push_back({row.function, encoded(row, request)});
        if (on_send)
            on_send(row.function, request);
        if (failing == row.function)
            return 0;
        if (reply != nullptr && fill)
            fill(row.function, reply);
        return 1;
    }
    // Raw requests and replies are framed records (DeviceRecordBytes): the port keeps the
    // records and frames its replies.
    int SendBytes(unsigned, int function, const QByteArray &request, QByteArray *reply) override
    {
        QByteArray record;
        EXPECT_TRUE(request.isEmpty() || DeviceRecordOf(request, &record)) << function;
        sent.push_back({function, record});
        if (failing == function)
            return 0;
        if (reply != nullptr)
            *reply = DeviceRecordBytes(replies[function]);
        return 1;
    }
    std::vector<int> functions() const
    {
        std::vector<int> out;
        for (const sent_t &s : sent)
            out.push_back(s.function);
        return out;
    }
    std::vector<sent_t> sent;
    int failing = 0;
    std::function<void(int, void *)> fill;
    std::function<void(int, const void *)> on_send;
    std::map<int, QByteArray> replies;
};

// One device of a model on no site, of its factory class or scripted.
struct model_device {
    explicit model_device(const char *model)
        : library(std::make_unique<vqxc::device>(nullptr, nullptr, nullptr, "1", 1, "Stanowisko",
                                                 model))
    {
    }
    std::unique_ptr<vqxc::device> library;
};

class ModuleDevices : public ::testing::Test {
protected:
    ModuleDevices() { DeviceRegisterModules(); }
    ~ModuleDevices() override
    {
        DeviceUnregisterModules();
        device_log_settings_dialog.clear();
        device_comm_settings_dialog.clear();
        asc105_settings_dialog.clear();
        dwk_settings_dialog.clear();
        cpower50_settings_dialog.clear();
        bacnet_log_dialog.clear();
        cal_aero_value_dialog.clear();
    }
};

std::vector<int> commands_of(const site_command_row_t *rows)
{
    std::vector<int> out;
    for (; rows->command != SITE_COMMAND_TABLE_END; ++rows)
        out.push_back(rows->command);
    return out;
}

// Each type code's class and command table; what is enabled while it works and while it has
// lost communication, with the other folders' dialogs in the build (their slots set) and no
// view factories yet (every view command disabled, and running it opens nothing).
TEST_F(ModuleDevices, ClassesTablesAndEnabling)
{
    device_log_settings_dialog.set([](QWidget *, device_log_settings_form_t &) { return false; });
    device_comm_settings_dialog.set([](QWidget *, device_comm_settings_form_t &) { return false; });
    asc105_settings_dialog.set([](QWidget *, CSite *, QByteArray &) { return false; });
    dwk_settings_dialog.set([](QWidget *, CSite *, QByteArray &) { return false; });
    cpower50_settings_dialog.set([](QWidget *, CSite *, vqxc_cpower50_settings_t &) { return false; });
    bacnet_log_dialog.set([](QWidget *, const CDeviceBacnet &, vqxc_bacnet_logging_t &) { return false; });

    struct row_t {
        const char *model;
        int type;
        std::function<bool(CDeviceGeneric *)> is_class;
        std::vector<int> commands;
        int view;
        std::vector<int> working; // enabled while working (view commands excepted)
        std::vector<int> lost;    // enabled after the communication is lost
    };
    auto is = [](auto *tag) {
        using C = std::remove_pointer_t<decltype(tag)>;
        return [](CDeviceGeneric *d) { return dynamic_cast<C *>(d) != nullptr; };
    };
    const row_t rows[] = {
        {"ADAM4017", 66, is((CDeviceADAM4017 *)nullptr), {2701, 0, 2702, 2703}, 2701, {2702, 2703},
         {2702, 2703}},
        {"ASC105", 76, is((CDeviceASC105 *)nullptr), {3801, 0, 3802}, 3801, {3802}, {3802}},
        {"BACNET", 120, is((CDeviceBacnet *)nullptr), {8502, 8504, 0, 5, 6, 7, 0, 8501}, 8502,
         {8504, 5, 6, 8501}, {8504, 5, 6, 8501}},
        {"CAL_AERO", 86, is((CDeviceCalAero *)nullptr), {5601}, 5601, {}, {}},
        {"CAMERA", 113, is((CDeviceCamera *)nullptr), {7901, 14}, 7901, {}, {}},
        {"CO2A", 89, is((CDeviceCO2A *)nullptr), {6001, 0, 6002}, 6001, {6002}, {6002}},
        {"CPOWER50", 122, is((CDeviceCPower50 *)nullptr), {8701, 0, 8702}, 8701, {8702}, {}},
        {"CS450", 82, is((CDeviceCS450 *)nullptr), {5001, 0, 5003, 0, 4, 5, 6, 7}, 5001,
         {5003, 5, 6}, {5003, 5, 6}},
        {"CUMULATIVE", 77, is((CDeviceCumulative *)nullptr), {4201, 0, 4, 5, 6, 7, 0, 4203}, 4201,
         {4203, 5, 6}, {4203, 5, 6}},
        {"DWK", 81, is((CDeviceDWK *)nullptr), {4901, 0, 4902}, 4901, {4902}, {4902}},
        {"DOV2IDI", 1, is((CDeviceDov2idi *)nullptr), {2001}, 2001, {}, {}},
        {"FLOW", 117, is((CDeviceFlow *)nullptr), {8301, 0, 8302}, 8301, {8302}, {8302}},
    };
    for (const row_t &r : rows) {
        SCOPED_TRACE(r.model);
        model_device d(r.model);
        ASSERT_EQ(static_cast<int>(d.library->type_code()), r.type);
        std::unique_ptr<CDeviceGeneric> device = DeviceFactoryCreate(d.library.get(), nullptr);
        ASSERT_TRUE(r.is_class(device.get()));
        EXPECT_EQ(commands_of(device->GetCommandTable()), r.commands);
        for (int state : {0, 5}) {
            set_state(*d.library, state);
            const std::vector<int> &expected = state == 0 ? r.working : r.lost;
            for (int c : {2702, 2703, 3802, 8501, 8504, 5, 6, 6002, 8702, 5003, 4203, 4902, 8302}) {
                if (std::find(r.commands.begin(), r.commands.end(), c) == r.commands.end())
                    continue;
                EXPECT_EQ(device->IsCommandEnabled(c, 0),
                          std::find(expected.begin(), expected.end(), c) != expected.end())
                    << "command " << c << " state " << state;
            }
            EXPECT_FALSE(device->IsCommandEnabled(r.view, 0));
            EXPECT_EQ(device->ExecuteCommand(r.view, 0, 0), 0);
        }
    }
}

// The dialogs' commands are disabled while their dialogs are not in the build; the commands
// whose task is not settled answer done; the CPOWER50 names its functions.
TEST_F(ModuleDevices, DisabledWithoutDialogsAndPlainAnswers)
{
    const std::pair<const char *, int> rows[] = {
        {"ADAM4017", 2702}, {"ASC105", 3802}, {"BACNET", 8504}, {"BACNET", 8501},
        {"CO2A", 6002},     {"CPOWER50", 8702}, {"DWK", 4902},  {"FLOW", 8302},
    };
    for (const auto &[model, command] : rows) {
        model_device d(model);
        set_state(*d.library, 0);
        std::unique_ptr<CDeviceGeneric> device = DeviceFactoryCreate(d.library.get(), nullptr);
        EXPECT_FALSE(device->IsCommandEnabled(command, 0)) << model << " " << command;
        EXPECT_EQ(device->ExecuteCommand(command, 0, 0), 0) << model << " " << command;
    }
    for (const auto &[model, command] : {std::pair<const char *, int>{"ADAM4017", 2703},
                                         {"CS450", 5002}}) {
        model_device d(model);
        std::unique_ptr<CDeviceGeneric> device = DeviceFactoryCreate(d.library.get(), nullptr);
        EXPECT_EQ(device->ExecuteCommand(command, 0, 0), 1) << model;
    }
    model_device d("CPOWER50");
    std::unique_ptr<CDeviceGeneric> device = DeviceFactoryCreate(d.library.get(), nullptr);
    const std::pair<int, const char *> texts[] = {
        {1, "odczyt danych"}, {1001, "odczyt danych"}, {1002, "zapis danych"}, {7, "bez zmian"}};
    for (const auto &[function, text] : texts) {
        QString t = QStringLiteral("bez zmian");
        device->GetFunctionText(function, t);
        EXPECT_EQ(t.toStdString(), text) << function;
    }
}

// The settings routines: read, the dialog, the write of what the dialog left; nothing written
// on Cancel; nothing asked while the device does not communicate (message 5124).
TEST_F(ModuleDevices, SettingsRoutines)
{
    bool ok = true;
    asc105_settings_dialog.set([&](QWidget *, CSite *, QByteArray &list) {
        list.append("+");
        return ok;
    });
    dwk_settings_dialog.set([&](QWidget *, CSite *, QByteArray &list) {
        list.append("+");
        return ok;
    });
    cpower50_settings_dialog.set([&](QWidget *, CSite *, vqxc_cpower50_settings_t &s) {
        EXPECT_STREQ(s.names[VQXC_CPOWER50_ROAD], "droga/T");
        std::strcpy(s.names[VQXC_CPOWER50_SNOW], "droga/snieg");
        return ok;
    });
    struct row_t {
        const char *model;
        int command, read, write;
        std::function<CDeviceModelBase *(vqxc::device *)> make;
        // The write's bytes as expected.
        std::function<bool(const QByteArray &)> written;
    };
    const QByteArray list("\x01\x00" "abc", 5);
    auto cpower50_written = [](const QByteArray &b) {
        return b.size() == VQXC_CPOWER50_SETTINGS_SIZE &&
               std::strcmp(b.constData() + VQXC_CPOWER50_SNOW * VQXC_CPOWER50_NAME,
                           "droga/snieg") == 0 &&
               std::strcmp(b.constData() + VQXC_CPOWER50_ROAD * VQXC_CPOWER50_NAME, "droga/T") ==
                   0;
    };
    const row_t rows[] = {
        {"ASC105", 3802, 1002, 1001,
         [](vqxc::device *d) { return new scripted<CDeviceASC105>(d, nullptr); },
         [&](const QByteArray &b) { return b == list + "+"; }},
        {"DWK", 4902, 1002, 1001,
         [](vqxc::device *d) { return new scripted<CDeviceDWK>(d, nullptr); },
         [&](const QByteArray &b) { return b == list + "+"; }},
        {"CPOWER50", 8702, 1001, 1002,
         [](vqxc::device *d) { return new scripted<CDeviceCPower50>(d, nullptr); },
         cpower50_written},
    };
    for (const row_t &r : rows) {
        for (int pass = 0; pass < 3; ++pass) {
            SCOPED_TRACE(std::string(r.model) + " pass " + std::to_string(pass));
            ok = pass == 0;
            model_device d(r.model);
            set_state(*d.library, pass == 2 ? 5 : 0);
            std::unique_ptr<CDeviceModelBase> device(r.make(d.library.get()));
            // Each scripted class keeps its own port.
            std::vector<sent_t> *sent = nullptr;
            if (auto *a = dynamic_cast<scripted<CDeviceASC105> *>(device.get())) {
                a->replies[1002] = list;
                sent = &a->sent;
            } else if (auto *w = dynamic_cast<scripted<CDeviceDWK> *>(device.get())) {
                w->replies[1002] = list;
                sent = &w->sent;
            } else if (auto *c = dynamic_cast<scripted<CDeviceCPower50> *>(device.get())) {
                c->fill = [](int, void *reply) {
                    std::strcpy(static_cast<vqxc_cpower50_settings_t *>(reply)
                                    ->names[VQXC_CPOWER50_ROAD],
                                "droga/T");
                };
                sent = &c->sent;
            }
            ASSERT_NE(sent, nullptr);
            vqxw::message_box_script boxes({vqxw::IDOK});
            const int result = device->ExecuteCommand(r.command, 0, 0);
            if (pass == 2) {
                EXPECT_EQ(result, 0);
                EXPECT_TRUE(sent->empty());
                ASSERT_EQ(boxes.boxes().size(), 1u);
                EXPECT_TRUE(boxes.boxes()[0].text.contains(
                    QStringLiteral("brak poprawnej komunikacji")));
                continue;
            }
            EXPECT_TRUE(boxes.boxes().empty());
            EXPECT_EQ(result, pass == 0 ? 1 : 0);
            ASSERT_EQ(sent->size(), pass == 0 ? 2u : 1u);
            EXPECT_EQ((*sent)[0].function, r.read);
            if (pass == 0) {
                EXPECT_EQ((*sent)[1].function, r.write);
                EXPECT_TRUE(r.written((*sent)[1].bytes));
            }
        }
    }
}

// The configured objects of a BACnet device's section: read-only kept only for types 2 and 5,
// the first of two objects with the same id and type, objects with a group first by group
// name, counts outside 1 to 5000 ignored, the logging period only while "log_run" is on.
TEST_F(ModuleDevices, BacnetConfiguredObjects)
{
    struct row_t {
        const char *name;
        std::string section;
        std::vector<std::pair<uint32_t, uint8_t>> objects; // id and type in list order
        std::vector<bool> read_only;
        uint32_t log_period;
        size_t groups;
    };
    const std::string head = "/device/1\nname B1\n";
    const row_t rows[] = {
        {"read-only by type",
         head + "bacnet_record_count 4\nid0 1\ntype0 3\nbacnet_read_only0 0\nid1 2\ntype1 2\n"
                "bacnet_read_only1 0\nid2 3\ntype2 5\nid3 4\ntype3 5\nbacnet_read_only3 0\n",
         {{1, 3}, {2, 2}, {3, 5}, {4, 5}}, {true, false, true, false}, 0, 0},
        {"duplicates keep the first",
         head + "bacnet_record_count 3\nid0 7\ntype0 2\nbacnet_read_only0 0\nid1 7\ntype1 2\n"
                "id2 7\ntype2 1\n",
         {{7, 2}, {7, 1}}, {false, true}, 0, 0},
        {"grouped first by group name",
         head + "group_count 2\ngroup_name0 Zeta\ngroup_id0 5\ngroup_name1 Alfa\ngroup_id1 6\n"
                "bacnet_record_count 4\nid0 1\nid1 2\nid_group1 5\nid2 3\nid_group2 6\n"
                "id3 4\nid_group3 9\n",
         {{3, 0}, {2, 0}, {1, 0}, {4, 0}}, {true, true, true, true}, 0, 2},
        {"count above 5000", head + "bacnet_record_count 5001\nid0 1\n", {}, {}, 0, 0},
        {"count 0", head + "bacnet_record_count 0\nid0 1\n", {}, {}, 0, 0},
        {"log_run 0", head + "log_run 0\nlog_period 60\n", {}, {}, 0, 0},
        {"log_run 1", head + "log_run 1\nlog_period 60\n", {}, {}, 60, 0},
        {"log_run default period", head + "log_run 1\n", {}, {}, 600, 0},
    };
    for (const row_t &r : rows) {
        SCOPED_TRACE(r.name);
        cfg_node_t tree;
        cfg_init(&tree);
        ASSERT_EQ(cfg_parse_text(&tree, r.section.c_str()), 0);
        const cfg_node_t *node = DeviceConfigFindNode(&tree, "B1");
        ASSERT_NE(node, nullptr);
        list_t groups, config;
        list_init(&groups, true);
        list_init(&config, true);
        DeviceConfigLoadGroups(&tree, node, &groups);
        BacnetLoadObjects(&tree, node, &groups, &config);
        std::vector<std::pair<uint32_t, uint8_t>> objects;
        std::vector<bool> read_only;
        list_node_t *at = list_first(&config);
        while (at != nullptr) {
            const auto &o = *static_cast<const bacnet_object_t *>(list_next(&config, &at));
            objects.emplace_back(o.id, o.type);
            read_only.push_back(o.read_only);
        }
        EXPECT_EQ(objects, r.objects);
        EXPECT_EQ(read_only, r.read_only);
        EXPECT_EQ(DeviceConfigLoggingPeriod(&tree, node), r.log_period);
        EXPECT_EQ(list_count(&groups), r.groups);
        EXPECT_EQ(DeviceConfigFindNode(&tree, "B2"), nullptr);
        list_clear(&config);
        list_clear(&groups);
        cfg_destroy(&tree);
    }
}

// The names are read again only when the change counter moved; the names, descriptions and
// units come bounded from the entry of the same id and type. A value is written with 1001; the
// logging dialog's list is written with 1002 (nothing on Cancel).
TEST_F(ModuleDevices, BacnetNamesValuesAndLogging)
{
    model_device d("BACNET");
    scripted<CDeviceBacnet> device(d.library.get(), nullptr);
    EXPECT_EQ(device.ReloadCount(), 0u); // no site: nothing loaded
    device.fill = [](int function, void *reply) {
        ASSERT_EQ(function, VQXC_BACNET_FUNC_OBJECTS);
        auto *objects = static_cast<vqxc_bacnet_objects_t *>(reply);
        auto *info = static_cast<vqxc_bacnet_object_info_t *>(
            calloc(1, sizeof(vqxc_bacnet_object_info_t)));
        info->instance = 9;
        info->type = 2;
        std::strcpy(info->name, "Temperatura");
        std::memset(info->unit, 'C', sizeof info->unit); // no end inside the field
        list_append(&objects->objects, info);
    };
    set_state(*d.library, 0);
    EXPECT_TRUE(device.RefreshNames());
    EXPECT_TRUE(device.RefreshNames()); // the same counter: nothing asked
    EXPECT_EQ(device.functions(), std::vector<int>{VQXC_BACNET_FUNC_OBJECTS});
    d.library->lock();
    static_cast<vqxc_bacnet_data_t *>(d.library->record())->change_counter = 3;
    d.library->unlock();
    device.failing = VQXC_BACNET_FUNC_OBJECTS;
    EXPECT_FALSE(device.RefreshNames());
    device.failing = 0;
    EXPECT_TRUE(device.RefreshNames());
    EXPECT_EQ(device.sent.size(), 3u);

    vqxc_bacnet_value_t value{};
    value.instance = 9;
    value.type = 2;
    value.value = 21.5;
    EXPECT_TRUE(device.WriteValue(value));
    EXPECT_EQ(device.sent.back().function, VQXC_BACNET_FUNC_WRITE);
    EXPECT_FALSE(device.sent.back().bytes.isEmpty());

    bool ok = false;
    uint32_t items = 0;
    bacnet_log_dialog.set([&](QWidget *, const CDeviceBacnet &shown, vqxc_bacnet_logging_t &list) {
        EXPECT_EQ(list_count(&list.items), 0u);
        EXPECT_TRUE(shown.GetDisplayName().contains(QStringLiteral("Stanowisko")));
        auto *item = static_cast<vqxc_bacnet_log_item_t *>(calloc(1, sizeof(vqxc_bacnet_log_item_t)));
        item->enable = 1;
        item->instance = 9;
        list_append(&list.items, item);
        list.log_period = 120;
        return ok;
    });
    device.on_send = [&](int function, const void *request) {
        if (function == VQXC_BACNET_FUNC_LOGGING)
            items = list_count(&static_cast<const vqxc_bacnet_logging_t *>(request)->items);
    };
    const size_t before = device.sent.size();
    EXPECT_FALSE(device.EditLogSettings());
    EXPECT_EQ(device.sent.size(), before);
    ok = true;
    EXPECT_TRUE(device.EditLogSettings());
    EXPECT_EQ(device.sent.back().function, VQXC_BACNET_FUNC_LOGGING);
    EXPECT_EQ(items, 1u);
}

// The station's record as the client reads it.
cal_aero_data_t *station_record(vqxc::device &d) { return static_cast<cal_aero_data_t *>(d.record()); }

uint8_t byte_at(const QByteArray &b, int i) { return static_cast<uint8_t>(b.at(i)); }
uint32_t u32_at(const QByteArray &b, int i)
{
    return qFromLittleEndian<uint32_t>(reinterpret_cast<const uchar *>(b.constData()) + i);
}

class CalAeroStation : public ModuleDevices {
protected:
    CalAeroStation() : d_("CAL_AERO"), device_(d_.library.get(), nullptr)
    {
        edit([](cal_aero_data_t &r) { r.flow_mode = 4; });
    }
    void edit(const std::function<void(cal_aero_data_t &)> &change)
    {
        d_.library->lock();
        change(*station_record(*d_.library));
        d_.library->unlock();
        set_state(*d_.library, 0);
    }
    model_device d_;
    scripted<CDeviceCalAero> device_;
};

// 1002 and 1009 carry one more than the larger of the class's counter and the station's.
TEST_F(CalAeroStation, SequenceCounters)
{
    struct row_t {
        uint32_t reported;
        uint32_t expected;
    };
    const row_t rows[] = {{0, 1}, {10, 11}, {3, 12}, {12, 13}};
    for (const row_t &r : rows) {
        edit([&](cal_aero_data_t &s) {
            s.mode_counter = r.reported;
            s.tx.counter = r.reported;
        });
        device_.sent.clear();
        ASSERT_TRUE(device_.SetFlowMode(2));
        ASSERT_TRUE(device_.SetCalibrationMode(3));
        ASSERT_EQ(device_.sent.size(), 2u);
        EXPECT_EQ(device_.sent[0].function, 1002);
        EXPECT_EQ(device_.sent[1].function, 1009);
        for (const sent_t &s : device_.sent) {
            ASSERT_EQ(s.bytes.size(), 5);
            EXPECT_EQ(u32_at(s.bytes, 1), r.expected) << "reported " << r.reported;
        }
        EXPECT_EQ(byte_at(device_.sent[0].bytes, 0), 2);
        EXPECT_EQ(byte_at(device_.sent[1].bytes, 0), 3);
        EXPECT_EQ(device_.FlowSequence(), r.expected);
        EXPECT_EQ(device_.CalibrationSequence(), r.expected);
    }
}

// The routines that need the mode's pressure zeroed refuse with the mode's message; mode 4 and
// a zeroed pressure pass.
TEST_F(CalAeroStation, ZeroedPressure)
{
    struct row_t {
        int mode;
        bool zeroed;
        const char *message; // null: sent
    };
    const row_t rows[] = {
        {1, false, "Ciśnienie w rurce Pitota nie zostało wyzerowane"},
        {2, false, "Ciśnienie w przepustnicy nie zostało wyzerowane"},
        {3, false, "Ciśnienie dyszy nie zostało wyzerowane"},
        {1, true, nullptr},
        {3, true, nullptr},
        {4, false, nullptr},
    };
    const std::vector<std::pair<int, std::function<bool()>>> routines = {
        {1001, [&] { return device_.AddPoint(); }},
        {1007, [&] { return device_.AddCalibrationPoint(2); }},
        {1016, [&] { return device_.AddMatrixPoint(1); }},
    };
    for (const row_t &r : rows) {
        edit([&](cal_aero_data_t &s) {
            s.flow_mode = static_cast<uint8_t>(r.mode);
            s.pitot_zero.valid = s.orifice_zero.valid = s.nozzle_zero.valid = r.zeroed ? 1 : 0;
        });
        for (const auto &[function, run] : routines) {
            SCOPED_TRACE("mode " + std::to_string(r.mode) + " function " +
                         std::to_string(function));
            device_.sent.clear();
            vqxw::message_box_script boxes({vqxw::IDOK});
            EXPECT_EQ(run(), r.message == nullptr);
            if (r.message != nullptr) {
                EXPECT_TRUE(device_.sent.empty());
                ASSERT_EQ(boxes.boxes().size(), 1u);
                EXPECT_EQ(boxes.boxes()[0].text.toStdString(), r.message);
            } else {
                EXPECT_EQ(device_.functions(), std::vector<int>{function});
                EXPECT_TRUE(boxes.boxes().empty());
            }
        }
    }
}

// The value dialogs: their ranges and starting values; the fan refused without a message while
// busy; a negative manual flow sent as 0; the manual flow outside mode 4 or cancelled sends
// nothing and says so.
TEST_F(CalAeroStation, ValueDialogs)
{
    edit([](cal_aero_data_t &s) {
        s.pressure = 101325;
        s.kfactor = 250;
        s.fan.frequency = 123;
        s.reference[3] = 777;
    });
    std::vector<cal_aero_value_form_t> asked;
    int32_t answer = 0;
    bool ok = true;
    cal_aero_value_dialog.set([&](QWidget *, cal_aero_value_form_t &form) {
        asked.push_back(form);
        form.value = answer;
        return ok;
    });
    answer = 100000;
    EXPECT_TRUE(device_.ChangePressure());
    answer = 300;
    EXPECT_TRUE(device_.ChangeKFactor());
    answer = 450;
    EXPECT_TRUE(device_.ChangeFanSpeed());
    answer = -5;
    bool cancelled = true;
    EXPECT_TRUE(device_.ChangeManualFlow(&cancelled));
    EXPECT_FALSE(cancelled);
    ASSERT_EQ(asked.size(), 4u);
    struct expect_t {
        bool ranged;
        int32_t min, max, decimals, value;
    };
    const expect_t forms[] = {
        {true, 95000, 105000, 2, 101325}, {false, 0, 0, 2, 250}, {true, 1, 600, 1, 123},
        {true, 0, 5000, 2, 777}};
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(asked[i].ranged, forms[i].ranged);
        if (forms[i].ranged) {
            EXPECT_EQ(asked[i].min, forms[i].min);
            EXPECT_EQ(asked[i].max, forms[i].max);
        }
        EXPECT_EQ(asked[i].decimals, forms[i].decimals);
        EXPECT_EQ(asked[i].value, forms[i].value);
    }
    EXPECT_EQ(device_.functions(), (std::vector<int>{1011, 1012, 1013, 1020}));
    EXPECT_EQ(u32_at(device_.sent[0].bytes, 0), 100000u);
    EXPECT_EQ(u32_at(device_.sent[1].bytes, 0), 300u);
    EXPECT_EQ(device_.sent[2].bytes, QByteArray("\xc2\x01", 2));
    EXPECT_EQ(u32_at(device_.sent[3].bytes, 0), 0u);

    // Busy: the fan's routines are refused without a message or a dialog.
    edit([](cal_aero_data_t &s) { s.fan_error = 1; });
    asked.clear();
    device_.sent.clear();
    vqxw::message_box_script boxes;
    EXPECT_FALSE(device_.ChangeFanSpeed());
    EXPECT_FALSE(device_.FanMode(1));
    EXPECT_TRUE(asked.empty());
    EXPECT_TRUE(device_.sent.empty());
    EXPECT_TRUE(boxes.boxes().empty());

    // Mode 2: cancellation reported, nothing asked or sent; mode 4 cancelled likewise.
    edit([](cal_aero_data_t &s) { s.flow_mode = 2; });
    cancelled = false;
    EXPECT_TRUE(device_.ChangeManualFlow(&cancelled));
    EXPECT_TRUE(cancelled);
    EXPECT_TRUE(asked.empty());
    edit([](cal_aero_data_t &s) { s.flow_mode = 4; });
    ok = false;
    cancelled = false;
    EXPECT_TRUE(device_.ChangeManualFlow(&cancelled));
    EXPECT_TRUE(cancelled);
    EXPECT_TRUE(device_.sent.empty());
}

// After the manual flow the watch compares every step and ends when the station reports the
// value, or after 15,000 ms (30 steps of 500 ms); each end calls the routine's callback once.
TEST_F(CalAeroStation, WatchAfterManualFlow)
{
    cal_aero_value_dialog.set([](QWidget *, cal_aero_value_form_t &form) {
        form.value = 1500;
        return true;
    });
    for (bool reported : {true, false}) {
        SCOPED_TRACE(reported ? "reported" : "never reported");
        int done = 0;
        bool cancelled = true;
        ASSERT_TRUE(device_.ChangeManualFlow(&cancelled, [&] { ++done; }));
        EXPECT_FALSE(cancelled);
        EXPECT_TRUE(device_.Watching());
        int steps = 0;
        while (device_.Watching() && steps < 100) {
            if (reported && steps == 3)
                edit([](cal_aero_data_t &s) { s.reference[3] = 1500; });
            device_.WatchStep();
            ++steps;
        }
        EXPECT_EQ(steps, reported ? 4 : CAL_AERO_WAIT_LIMIT_MS / CAL_AERO_WAIT_STEP_MS);
        EXPECT_EQ(done, 1);
        edit([](cal_aero_data_t &s) { s.reference[3] = 0; });
    }
}

} // namespace module_devices_test
