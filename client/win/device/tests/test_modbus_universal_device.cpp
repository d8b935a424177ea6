// The MODBUS universal device: its entry and group loaders over configuration texts (display
// order, defaults, the single-bit rule, the counts), and the class against a vqxdnt child whose
// MODBUS_UNIVERSAL device reads a libmodbus slave of this process over Modbus TCP: the lists
// taken from the device's node, the command table and its enabling, a register written through
// function 1001, and the logging settings of function 1002 followed by a reload.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/cfg.h"
#include "device/device_factory.h"
#include "device/device_generic.h"
#include "device/modbus_universal_device.h"
#include "mbu_entries.h"
#include "modbus_slave.h"
#include "records/modbus_universal_record.h"
#include "site/site.h"
#include "site/site_menu.h"
#include "ui/message_box.h"
#include "device_engine_fixture.h"
#include "site_engine_fixture.h"
#include "vqx_test.h"
#include "vqxc_server_child.h"

namespace {

// A configuration text parsed, with the groups and entries of its device "M".
struct mbu_loaded_node {
    explicit mbu_loaded_node(const std::string &body)
    {
        cfg_init(&tree);
        list_init(&groups, true);
        list_init(&entries, true);
        const std::string text = "/device/1\nname M\n" + body;
        EXPECT_EQ(cfg_parse_text(&tree, text.c_str()), 0) << text;
        node = DeviceConfigFindNode(&tree, "M");
        EXPECT_NE(node, nullptr);
        DeviceConfigLoadGroups(&tree, node, &groups);
        MbuLoadEntries(&tree, node, &groups, &entries);
    }
    ~mbu_loaded_node()
    {
        list_clear(&entries);
        list_clear(&groups);
        cfg_destroy(&tree);
    }
    std::vector<const mbu_entry_t *> list() const
    {
        std::vector<const mbu_entry_t *> out;
        list_node_t *it = list_first(&entries);
        while (it != nullptr)
            out.push_back(static_cast<const mbu_entry_t *>(list_next(&entries, &it)));
        return out;
    }
    std::string order() const
    {
        std::string out;
        for (const mbu_entry_t *e : list())
            out += std::string(e->name) + "#" + std::to_string(e->index) + " ";
        return out;
    }
    cfg_node_t tree;
    const cfg_node_t *node = nullptr;
    list_t groups, entries;
};

std::string mbu_entries_text(int count)
{
    std::string text = "modbus_record_count " + std::to_string(count) + "\n";
    for (int i = 0; i < count; ++i)
        text += "modbus_name" + std::to_string(i) + " r" + std::to_string(i) + "\n";
    return text;
}

} // namespace

// Grouped entries first by group name, then the others; natural order of names within;
// configuration order for equal keys; a group id that names no group counts as none.
TEST(MbuLoader, DisplayOrder)
{
    const struct {
        const char *config;
        const char *order;
    } cases[] = {
        {"group_count 2\ngroup_name0 B\ngroup_id0 2\ngroup_name1 A\ngroup_id1 1\n"
         "modbus_record_count 4\nmodbus_name0 b\nid_group0 2\nmodbus_name1 a\nid_group1 1\n"
         "modbus_name2 x10\nmodbus_name3 x9\n",
         "a#1 b#0 x9#3 x10#2 "},
        {"group_count 1\ngroup_name0 A\ngroup_id0 1\n"
         "modbus_record_count 3\nmodbus_name0 c\nid_group0 7\nmodbus_name1 d\n"
         "modbus_name2 z\nid_group2 1\n",
         "z#2 c#0 d#1 "},
        // Two groups of the same name are one key; equal names keep their order.
        {"group_count 2\ngroup_name0 G\ngroup_id0 1\ngroup_name1 G\ngroup_id1 2\n"
         "modbus_record_count 4\nmodbus_name0 p\nid_group0 2\nmodbus_name1 p\nid_group1 1\n"
         "modbus_name2 o\nid_group2 2\nmodbus_name3 p\n",
         "o#2 p#0 p#1 p#3 "},
    };
    for (const auto &c : cases) {
        mbu_loaded_node n(c.config);
        EXPECT_EQ(n.order(), c.order) << c.config;
    }
}

// The order equals the walk that puts each new entry in front of the first it sorts before,
// over names and groups chosen to collide often.
TEST(MbuLoader, OrderIsTheInsertionWalk)
{
    const char *names[] = {"x1", "x01", "x10", "a", "A", "", "b2c", "b10c", "x9", "ą"};
    std::string text = "group_count 3\ngroup_name0 K\ngroup_id0 1\ngroup_name1 C\ngroup_id1 2\n"
                       "group_name2 K\ngroup_id2 3\nmodbus_record_count 300\n";
    unsigned seed = 12345;
    for (int i = 0; i < 300; ++i) {
        seed = seed * 1103515245u + 12345u;
        const char *name = names[(seed >> 8) % 10];
        if (*name != 0)
            text += "modbus_name" + std::to_string(i) + " " + name + "\n";
        text += "id_group" + std::to_string(i) + " " + std::to_string((seed >> 16) % 5) + "\n";
    }
    mbu_loaded_node n(text);
    std::vector<mbu_entry_t> walk;
    for (int i = 0; i < 300; ++i) {
        mbu_entry_t e{};
        const std::string key = "modbus_name" + std::to_string(i);
        const char *name = cfg_get_value(&n.tree, n.node, key.c_str());
        std::snprintf(e.name, sizeof e.name, "%s", name != nullptr ? name : "");
        e.id_group = uint16_t(
            cfg_get_int(&n.tree, n.node, ("id_group" + std::to_string(i)).c_str(), 0));
        e.index = uint32_t(i);
        auto at = walk.begin();
        while (at != walk.end() && !MbuEntrySortsBefore(e, *at, &n.groups))
            ++at;
        walk.insert(at, e);
    }
    const auto got = n.list();
    ASSERT_EQ(got.size(), walk.size());
    for (size_t i = 0; i < walk.size(); ++i)
        EXPECT_EQ(got[i]->index, walk[i].index) << "position " << i;
}

// Defaults of missing keys, every key read into its field, texts cut to their fields, and a
// single bit without scaling or filtering whatever the configuration says.
TEST(MbuLoader, FieldsAndDefaults)
{
    const std::string long_name(80, 'n');
    mbu_loaded_node n("modbus_record_count 3\nmodbus_name0 plain\n"
                  "modbus_name1 bit\nbit_number1 3\nscale_enable1 1\nscale_a1 2.5\nscale_b1 1\n"
                  "filter_enable1 1\nfilter_value1 0.5\n"
                  "modbus_name2 " + long_name + "\nmodbus_data_number2 4\nmodbus_reg2 40001\n"
                  "modbus_type2 7\nmodbus_description2 \"Opis rejestru\"\nmodbus_unit2 °C\n"
                  "modbus_unit_type2 t\ndecimal_pos2 1\nscale_enable2 1\nscale_a2 0.1\n"
                  "scale_b2 -2.5\nmodbus_read_only2 0\nrange2 1\nrange_from2 -10.5\n"
                  "range_to2 99\nlog_enable2 1\nid_group2 9\nmodbus_read_code2 2\n"
                  "separate_reading2 1\nfilter_enable2 1\nfilter_value2 0.25\n"
                  // Not the keys of these entries: an index with a leading zero, one past
                  // the count, a base that is no entry key.
                  "modbus_name00 zz\nmodbus_reg01 5\nmodbus_name3 q\nmodbus_names1 q\n");
    const auto e = n.list();
    ASSERT_EQ(e.size(), 3u);
    // The one walk over the node's values gives what looking up every key gives.
    for (const mbu_entry_t *x : e) {
        mbu_entry_t looked_up;
        MbuReadEntry(&n.tree, n.node, x->index, &looked_up);
        EXPECT_EQ(std::memcmp(&looked_up, x, sizeof looked_up), 0) << x->index;
    }
    // Natural order: "bit", "nnn...", "plain".
    const mbu_entry_t &bit = *e[0], &full = *e[1], &plain = *e[2];
    EXPECT_EQ(plain.index, 0u);
    EXPECT_EQ(plain.data_number, 1);
    EXPECT_EQ(plain.read_only, 1);
    EXPECT_EQ(plain.decimal_pos, 3);
    EXPECT_EQ(plain.reg, 0);
    EXPECT_EQ(plain.scale_enable, 0);
    EXPECT_STREQ(plain.unit, "");

    EXPECT_EQ(bit.bit_number, 3);
    EXPECT_EQ(bit.scale_enable, 0);
    EXPECT_EQ(bit.scale_a, 0.0);
    EXPECT_EQ(bit.scale_b, 0.0);
    EXPECT_EQ(bit.filter_enable, 0);
    EXPECT_EQ(bit.filter_value, 0.0);

    EXPECT_EQ(std::string(full.name), long_name.substr(0, 63));
    EXPECT_EQ(full.data_number, 4);
    EXPECT_EQ(full.reg, 40001);
    EXPECT_EQ(full.type, 7);
    EXPECT_STREQ(full.description, "Opis rejestru");
    EXPECT_STREQ(full.unit, "°C");
    EXPECT_STREQ(full.unit_type, "t");
    EXPECT_EQ(full.decimal_pos, 1);
    EXPECT_EQ(full.scale_enable, 1);
    EXPECT_DOUBLE_EQ(full.scale_a, 0.1);
    EXPECT_DOUBLE_EQ(full.scale_b, -2.5);
    EXPECT_EQ(full.read_only, 0);
    EXPECT_EQ(full.range, 1);
    EXPECT_FLOAT_EQ(full.range_from, -10.5f);
    EXPECT_FLOAT_EQ(full.range_to, 99.0f);
    EXPECT_EQ(full.log_enable, 1);
    EXPECT_EQ(full.id_group, 9);
    EXPECT_EQ(full.read_code, 2);
    EXPECT_EQ(full.separate_reading, 1);
    EXPECT_EQ(full.filter_enable, 1);
    EXPECT_DOUBLE_EQ(full.filter_value, 0.25);
}

// The entry and group counts that load, and the logging period.
TEST(MbuLoader, CountsAndLoggingPeriod)
{
    const struct {
        int count;
        size_t loaded;
    } counts[] = {{0, 0}, {-1, 0}, {1, 1}, {5000, 5000}, {5001, 0}};
    for (const auto &c : counts) {
        mbu_loaded_node n(c.count > 0 ? mbu_entries_text(c.count)
                                  : "modbus_record_count " + std::to_string(c.count) + "\n");
        EXPECT_EQ(list_count(&n.entries), c.loaded) << c.count;
    }
    {
        mbu_loaded_node n("group_count 5001\ngroup_name0 A\ngroup_id0 1\n");
        EXPECT_EQ(list_count(&n.groups), 0u);
        mbu_loaded_node m("group_count 2\ngroup_name0 A\ngroup_id0 1\n");
        ASSERT_EQ(list_count(&m.groups), 2u);
        EXPECT_STREQ(DeviceConfigFindGroup(&m.groups, 1)->name, "A");
        EXPECT_STREQ(DeviceConfigFindGroup(&m.groups, 0)->name, "");
        EXPECT_EQ(DeviceConfigFindGroup(&m.groups, 5), nullptr);
    }
    const struct {
        const char *config;
        uint32_t period;
    } periods[] = {{"", 0},
                   {"log_run 0\nlog_period 30\n", 0},
                   {"log_run 1\n", 600},
                   {"log_run 2\nlog_period 30\n", 30},
                   // A period that is no period: logging off, as the BACnet device reads it.
                   {"log_run 1\nlog_period -5\n", 0},
                   {"log_run 1\nlog_period 0\n", 0}};
    for (const auto &p : periods) {
        mbu_loaded_node n(p.config);
        EXPECT_EQ(DeviceConfigLoggingPeriod(&n.tree, n.node), p.period) << p.config;
    }
}

// The write of an entry: the dialog's starting text from the current-data record by value type
// and decimals, and the record written from the dialog's text (a real for a scaled or float
// entry, else 32 bits).
TEST(MbuLoader, WriteValueTextAndRecord)
{
    const struct {
        uint8_t type, decimals, scale, is_float;
        uint32_t raw;
        double value;
        const char *shown;
    } shown[] = {{1, 3, 0, 0, 0x1FF, 0, "255"},   {2, 3, 0, 0, 0xFF, 0, "-1"},
                 {3, 3, 0, 0, 0x1FFFF, 0, "65535"}, {4, 3, 0, 0, 0x8000, 0, "-32768"},
                 {5, 3, 0, 0, 0xFFFFFFFF, 0, "4294967295"}, {6, 3, 0, 0, 0xFFFFFFFE, 0, "-2"},
                 {7, 2, 0, 1, 0, 21.456, "21.46"}, {3, 0, 1, 1, 7, 12.25, "12"}};
    for (const auto &c : shown) {
        mbu_entry_t e{};
        e.index = 4;
        e.type = c.type;
        e.decimal_pos = c.decimals;
        e.scale_enable = c.scale;
        vqxc_mbu_data_t data{};
        list_init(&data.values, true);
        auto *v = static_cast<vqxc_mbu_value_t *>(calloc(1, sizeof(vqxc_mbu_value_t)));
        v->index = 4;
        v->raw = c.raw;
        v->value = c.value;
        v->is_float = c.is_float;
        list_append(&data.values, v);
        EXPECT_EQ(MbuWriteValueText(e, &data).toStdString(), c.shown) << c.shown;
        e.index = 5; // no value of its own
        EXPECT_TRUE(MbuWriteValueText(e, &data).isEmpty());
        vqxc_modbus_universal_data_free(&data);
    }
    const struct {
        uint8_t type, scale;
        const char *text;
        bool ok;
        uint8_t is_float;
        uint32_t raw;
        double value;
    } written[] = {{3, 0, "250", true, 0, 250, 0},        {6, 0, "-2", true, 0, 0xFFFFFFFE, 0},
                   {5, 0, "4294967295", true, 0, 0xFFFFFFFF, 0}, {5, 0, "4294967296", false, 0, 0, 0},
                   {3, 0, "2.5", false, 0, 0, 0},         {7, 0, "-1.25", true, 1, 0, -1.25},
                   {3, 1, "12.5", true, 1, 0, 12.5},      {7, 0, "x", false, 0, 0, 0}};
    for (const auto &c : written) {
        mbu_entry_t e{};
        e.index = 9;
        e.reg = 40;
        e.bit_number = 0;
        e.type = c.type;
        e.scale_enable = c.scale;
        vqxc_mbu_value_t v;
        ASSERT_EQ(MbuBuildWriteValue(e, QString::fromLatin1(c.text), &v), c.ok) << c.text;
        if (!c.ok)
            continue;
        EXPECT_EQ(v.is_float, c.is_float) << c.text;
        EXPECT_EQ(v.raw, c.raw) << c.text;
        EXPECT_EQ(v.value, c.value) << c.text;
        EXPECT_EQ(v.index, 9u);
        EXPECT_EQ(v.reg, 40);
        EXPECT_EQ(v.valid, 1);
    }
}

namespace {

// Device 1 "Rejestry" reads the slave's holding registers 10-13 ("b" and "x9" writable);
// device 2 has 5000 entries and device 3 5001, both on a port that does not exist.
class MbuEngine : public device_engine_suite<MbuEngine> {
public:
    static vqxc_test::server_options options()
    {
        slave_ = new vqx_test::modbus_slave(1);
        for (int reg = 10; reg < 14; ++reg)
            slave_->set_holding(reg, uint16_t(reg * 10));
        EXPECT_EQ(slave_->start_tcp(), 0) << slave_->error();
        const std::string path = "inet:tcp/127.0.0.1/" + std::to_string(slave_->port());
        vqxc_test::server_options o;
        // The register numbers as this build writes them, as the demo site's: no older
        // numbering converted at the start.
        o.rows = {{"version", "revision", "8"},
                  {"site", "name", "Zaklad"},
                  {"device/1", "type", "MODBUS_UNIVERSAL"},
                  {"device/1", "name", "Rejestry"},
                  {"device/1", "id", "1"},
                  {"device/1", "path", path},
                  {"device/1", "modbus_address", "1"},
                  {"device/1", "log_run", "1"},
                  {"device/1", "log_period", "60"},
                  {"device/1", "group_count", "2"},
                  {"device/1", "group_name0", "B"},
                  {"device/1", "group_id0", "2"},
                  {"device/1", "group_name1", "A"},
                  {"device/1", "group_id1", "1"},
                  {"device/1", "modbus_record_count", "4"}};
        const char *names[] = {"b", "a", "x10", "x9"};
        const char *groups[] = {"2", "1", "0", "0"};
        const char *writable[] = {"0", "1", "1", "0"};
        for (int i = 0; i < 4; ++i) {
            const std::string n = std::to_string(i);
            o.rows.push_back({"device/1", "modbus_name" + n, names[i]});
            o.rows.push_back({"device/1", "id_group" + n, groups[i]});
            o.rows.push_back({"device/1", "modbus_reg" + n, std::to_string(10 + i)});
            o.rows.push_back({"device/1", "modbus_read_code" + n, "1"});
            o.rows.push_back({"device/1", "modbus_type" + n, "3"});
            o.rows.push_back({"device/1", "modbus_read_only" + n, writable[i]});
        }
        const struct {
            const char *section, *name, *id;
            int count;
        } big[] = {{"device/2", "Duzy", "2", 5000}, {"device/3", "Za duzy", "3", 5001}};
        for (const auto &b : big) {
            o.rows.push_back({b.section, "type", "MODBUS_UNIVERSAL"});
            o.rows.push_back({b.section, "name", b.name});
            o.rows.push_back({b.section, "id", b.id});
            o.rows.push_back({b.section, "path", "serial:/dev/vqx-no-such-port"});
            o.rows.push_back({b.section, "modbus_record_count", std::to_string(b.count)});
            for (int i = 0; i < b.count; ++i) {
                const std::string n = std::to_string(i);
                o.rows.push_back({b.section, "modbus_name" + n, "r" + n});
                o.rows.push_back({b.section, "modbus_reg" + n, std::to_string(i % 2000)});
            }
        }
        // The demo site's device: the engine's own Modbus/TCP slave serving a formula variable
        // at holding register 100, read back as a float.
        const std::string mbs_port = std::to_string(vqxc_test::free_port());
        const std::vector<std::array<std::string, 3>> demo = {
            {"mbs", "enable", "1"},
            {"mbs", "address", "127.0.0.1"},
            {"mbs", "port", mbs_port},
            {"mbs", "100:f", "Formula"},
            {"user_var/1", "name", "Formula"},
            {"user_var/1", "info", "f||||4|0|0|0|0|0"},
            {"user_var/1", "type", "2"},
            {"user_var/1", "function", "(21.5)*2+MAX((3.1);(4))"},
            {"device/4", "type", "MODBUS_UNIVERSAL"},
            {"device/4", "name", "Modbus"},
            {"device/4", "id", "4"},
            {"device/4", "path", "inet:tcp/127.0.0.1/" + mbs_port},
            {"device/4", "modbus_address", "1"},
            {"device/4", "modbus_float_bytes_order", "2"},
            {"device/4", "log_run", "1"},
            {"device/4", "log_period", "10"},
            {"device/4", "modbus_record_count", "1"},
            {"device/4", "modbus_name0", "Formula"},
            {"device/4", "modbus_reg0", "100"},
            {"device/4", "modbus_read_code0", "0"},
            {"device/4", "modbus_type0", "7"},
            {"device/4", "log_enable0", "1"}};
        o.rows.insert(o.rows.end(), demo.begin(), demo.end());
        return o;
    }
    static void TearDownTestSuite()
    {
        device_engine_suite::TearDownTestSuite();
        delete slave_;
        slave_ = nullptr;
    }

protected:
    MbuEngine() : device_engine_suite("mbu-home-")
    {
        // The constructors as the program gives them: the device folder's registration, which
        // the test program ran at its start, stays for the whole run.
    }
    ~MbuEngine() override
    {
        release();
        modbus_universal_log_dialog.clear();
    }
    CDeviceModbusUniversal *device(int number)
    {
        return dynamic_cast<CDeviceModbusUniversal *>(FindDevice(*site_, number, false));
    }
    CDeviceModbusUniversal *working(int number)
    {
        return device_engine_suite::working<CDeviceModbusUniversal>(number);
    }
    static std::string names(CDeviceModbusUniversal &d)
    {
        std::string out;
        list_node_t *it = list_first(&d.m_entries);
        while (it != nullptr)
            out += std::string(static_cast<const mbu_entry_t *>(list_next(&d.m_entries, &it))->name) +
                   " ";
        return out;
    }

    static inline vqx_test::modbus_slave *slave_ = nullptr;
};

} // namespace

// The class of type 60 with its lists from the device's node, its command table and the
// enabling while it works and while it has no communication.
TEST_F(MbuEngine, ListsFromTheConfigurationAndCommands)
{
    CSite *site = connect();
    ASSERT_TRUE(site->IsConnected());
    CDeviceModbusUniversal *d = working(1);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(names(*d), "a b x9 x10 ");
    ASSERT_EQ(list_count(&d->m_groups), 2u);
    EXPECT_STREQ(static_cast<const mbu_group_t *>(list_first_data(&d->m_groups))->name, "B");
    ASSERT_NE(d->FindGroup(1), nullptr);
    EXPECT_STREQ(d->FindGroup(1)->name, "A");
    EXPECT_EQ(d->m_reload_count, 1u);
    EXPECT_EQ(d->m_log_period, 60u);
    ASSERT_NE(device(2), nullptr);
    EXPECT_EQ(list_count(&device(2)->m_entries), 5000u);
    ASSERT_NE(device(3), nullptr);
    EXPECT_EQ(list_count(&device(3)->m_entries), 0u);
    EXPECT_EQ(device(3)->m_reload_count, 1u);

    std::vector<int> commands;
    for (const site_command_row_t *r = d->GetCommandTable(); r->command != SITE_COMMAND_TABLE_END;
         ++r)
        commands.push_back(r->command);
    EXPECT_EQ(commands, (std::vector<int>{1902, 1904, 0, 5, 6, 7, 0, 1901}));
    EXPECT_EQ(d->GetCommandTable()[0].is_default, 1);

    CDeviceModbusUniversal *lost = device(2);
    ASSERT_TRUE(vqx_test::wait_until([&] {
        const int32_t code = lost->GetState().code;
        return code != DEVICE_STATE_OK && code != VQXC_DEVICE_STATE_NONE;
    }));
    for (CDeviceModbusUniversal *x : {d, lost}) {
        EXPECT_TRUE(x->IsCommandEnabled(DEVICE_CMD_GRAPH_24H, 0));
        EXPECT_TRUE(x->IsCommandEnabled(DEVICE_CMD_REPORT_24H, 0));
        // No template of the data view with factories, no logging dialog in this program.
        EXPECT_FALSE(x->IsCommandEnabled(MBU_CMD_DATA, 0));
        EXPECT_FALSE(x->IsCommandEnabled(MBU_CMD_LOG_SETTINGS, 0));
        EXPECT_EQ(x->ExecuteCommand(MBU_CMD_DATA, 0, 0), 0);
    }
    modbus_universal_log_dialog.set(
        [](QWidget *, const QString &, CDeviceModbusUniversal &, vqxc_mbu_logging_t &) {
            return false;
        });
    EXPECT_TRUE(d->IsCommandEnabled(MBU_CMD_LOG_SETTINGS, 0));
    EXPECT_TRUE(lost->IsCommandEnabled(MBU_CMD_LOG_SETTINGS, 0));
}

// The demo site's device on the engine's own Modbus/TCP slave gets the class through the
// program's registration, works, and lists its one register.
TEST_F(MbuEngine, DemoSiteDeviceOnTheEnginesSlave)
{
    connect();
    CDeviceModbusUniversal *d = working(4);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(names(*d), "Formula ");
    EXPECT_EQ(d->m_log_period, 10u);
    const mbu_entry_t *e = mbu_test_entry(*d, "Formula");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->reg, 100);
    EXPECT_EQ(e->type, 7);
    EXPECT_EQ(e->log_enable, 1);
}

// Function 1001 writes the slave's register; a read-only entry's write is refused with its
// error shown.
TEST_F(MbuEngine, RegisterWrittenThroughTheServer)
{
    connect();
    CDeviceModbusUniversal *d = working(1);
    ASSERT_NE(d, nullptr);
    vqxw::message_box_script boxes;
    const struct {
        const char *name;
        uint32_t raw;
        bool written;
    } cases[] = {{"b", 77, true}, {"x9", 1234, true}, {"a", 5, false}};
    for (const auto &c : cases) {
        const mbu_entry_t *e = mbu_test_entry(*d, c.name);
        ASSERT_NE(e, nullptr) << c.name;
        vqxc_mbu_value_t value{};
        value.reg = e->reg;
        value.index = e->index;
        value.raw = c.raw;
        value.valid = 1;
        const size_t shown = boxes.boxes().size();
        const uint16_t before = slave_->holding(e->reg);
        EXPECT_EQ(d->WriteRegister(value), c.written)
            << c.name << " " << device_test::boxes(boxes);
        EXPECT_EQ(slave_->holding(e->reg), c.written ? c.raw : before) << c.name;
        EXPECT_EQ(boxes.boxes().size() > shown, !c.written) << c.name;
    }
}

// Function 1002 through the dialog: OK writes the flags and the period and the lists are
// reloaded from the server's configuration (also after a failed write); Cancel sends nothing
// and reloads nothing.
TEST_F(MbuEngine, LoggingSettingsReloadTheConfiguration)
{
    connect();
    CDeviceModbusUniversal *d = working(1);
    ASSERT_NE(d, nullptr);
    vqxw::message_box_script boxes;
    QString title;
    uint32_t shown_period = 0;
    bool unknown_index = false;
    modbus_universal_log_dialog.set([&](QWidget *, const QString &t, CDeviceModbusUniversal &dev,
                                        vqxc_mbu_logging_t &request) {
        title = t;
        shown_period = dev.m_log_period;
        list_node_t *it = list_first(&dev.m_entries);
        while (it != nullptr) {
            const auto *e = static_cast<const mbu_entry_t *>(list_next(&dev.m_entries, &it));
            auto *item = static_cast<vqxc_mbu_log_item_t *>(calloc(1, sizeof(vqxc_mbu_log_item_t)));
            item->index = unknown_index ? 999 : e->index;
            item->enable = std::strcmp(e->name, "a") != 0;
            list_append(&request.items, item);
        }
        request.log_period = 120;
        return true;
    });
    const uint32_t before = d->m_reload_count;
    EXPECT_EQ(d->ExecuteCommand(MBU_CMD_LOG_SETTINGS, 0, 0), 1) << device_test::boxes(boxes);
    EXPECT_EQ(title, d->GetDisplayName());
    EXPECT_EQ(shown_period, 60u);
    EXPECT_EQ(d->m_reload_count, before + 1);
    EXPECT_EQ(d->m_log_period, 120u);
    for (const char *name : {"a", "b", "x9", "x10"}) {
        const mbu_entry_t *e = mbu_test_entry(*d, name);
        ASSERT_NE(e, nullptr) << name;
        EXPECT_EQ(e->log_enable, std::strcmp(name, "a") != 0 ? 1 : 0) << name;
    }

    // A write the server refuses: its error, then the reload all the same.
    unknown_index = true;
    const size_t shown = boxes.boxes().size();
    EXPECT_FALSE(d->EditLogSettings());
    EXPECT_GT(boxes.boxes().size(), shown);
    EXPECT_EQ(d->m_reload_count, before + 2);
    EXPECT_EQ(d->m_log_period, 120u);

    // Cancel.
    modbus_universal_log_dialog.set(
        [](QWidget *, const QString &, CDeviceModbusUniversal &, vqxc_mbu_logging_t &request) {
            request.log_period = 5;
            return false;
        });
    EXPECT_FALSE(d->EditLogSettings());
    EXPECT_EQ(d->m_reload_count, before + 2);
    EXPECT_EQ(d->m_log_period, 120u);
}
