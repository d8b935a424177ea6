// The server configuration object over configuration texts: the name checks and the order of
// their messages, default alarm names, ids, sections named by the time, look-ups, the device
// delete cascade (outputs, references, tunnels, rings), tunnel renames, groups, logins and
// password age, user variables, aliases and bindings, cached values and the folder check.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "common/cfg.h"
#include "common/password.h"
#include "common/sys/time.h"
#include "controls/controls_string_ids.h"
#include "srvcfg/site_config_tree.h"
#include "srvcfg/srvcfg_string_ids.h"
#include "ui/message_box.h"
#include "ui/password_hash.h"
#include "ui/strings.h"
#include "vqx_test.h"

namespace {

// The fixture for the tests below. gtest builds a new one for each test, so config starts fresh
// per test; within one test load may be called many times, and results read from the tree before a
// load must not be used after it.
class SiteConfigTest : public ::testing::Test {
  protected:
    // The clock, the alarm texts and the folder chooser are set through free functions, not
    // through config, so they would outlive the fixture and reach the next test. They are reset
    // here even for tests that never set them.
    void TearDown() override {
        sys_fake_clock_remove();
        SiteConfigSetAlarmTexts({});
        SiteConfigSetFolderChooser({});
    }

    // Replaces the configuration by a text of the configuration's format.
    void load(const std::string &text) {
        // A parse error fails here with its line and key. ASSERT leaves load alone, not the test
        // that called it, so after a bad text the caller runs on and reports follow-up failures;
        // the first one is the one to read.
        cfg_parse_error_t where{};
        ASSERT_EQ(cfg_parse_text_at(config.Tree(), text.c_str(), &where), 0)
            << "line " << where.line << " " << where.key;
    }
    // The first difference from the configuration of text; empty when they are the same.
    std::string difference(const std::string &text) {
        // The expected text goes into a tree of its own, which must be set up before the parse and
        // destroyed after the compare. The parse is checked with EXPECT because ASSERT cannot be
        // used in a function that returns a value, and so the destroy runs after a failed parse
        // too.
        cfg_node_t expected;
        cfg_init(&expected);
        EXPECT_EQ(cfg_parse_text(&expected, text.c_str()), 0);
        std::string d = cfg_difference(config.Tree(), &expected);
        cfg_destroy(&expected);
        return d;
    }
    std::string value(const char *section, const char *key) {
        const char *v = cfg_get_value_at(config.Tree(), section, key);
        return v != nullptr ? v : "<none>";
    }
    static std::string text_of(const char *v) { return v != nullptr ? v : "<none>"; }
    // The texts of the boxes shown.
    static std::vector<std::string> texts(const vqxw::message_box_script &boxes) {
        std::vector<std::string> out;
        for (const auto &b : boxes.boxes())
            out.push_back(b.text.toStdString());
        return out;
    }
    // Tests compare a box with the string loaded by id, so they check which message was chosen and
    // do not depend on its wording.
    static std::string string_of(unsigned id) { return vqxw::load_string(id).toStdString(); }

    CSiteConfig config;
};

// Pins the wording of a few strings, accents and the double space before "Kontynuować?" included.
// The other tests mostly load their expected text by id, so a changed wording would pass them and
// fail here.
TEST_F(SiteConfigTest, TextsAreTheSystemsOwn) {
    const struct {
        unsigned id;
        const char *text;
    } cases[] = {
        {vqxw::IDS_SRVCFG_NO_NAME, "Nie podano nazwy !"},
        {vqxw::IDS_SRVCFG_ALARM_NAME_TOO_LONG, "Nazwa alarmu nie może być dłuższa niż 63 znaki"},
        {vqxw::IDS_SRVCFG_DELETE_DEVICE_CASCADE,
         "Razem z urządzeniem zostaną usunięte powiązane wyjścia alarmowe i alarmy.  Kontynuować?"},
        {vqxw::IDS_SRVCFG_CONFIG_DATA_ERROR, "Błąd w danych konfiguracyjnych!"},
        {vqxw::IDS_SRVCFG_GENERAL_ALARM, "alarm globalny"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(string_of(c.id), c.text) << c.id;
}

// ---- Names ---------------------------------------------------------------------------------

const char sitecfg_names_text[] = R"(/device/1
name Pompa
path demo:
/device/2
name "x;y"
/device/3
path tcp:1.2.3.4
/alarm/out/5
name Syrena
id 5
/alarm/out/6
name Pompa
/alarm/action/10
alarm_name Przegrzanie
type var
/alarm/action/11
alarm_name "a;b"
/alarm/action/12
type general
)";

// Shows which message wins when a name breaks several rules: no name first, then a name already
// taken, then forbidden characters. The name "a;b" belongs to alarm 11 and holds a forbidden ';',
// and the expected answer is that it exists.
TEST_F(SiteConfigTest, AlarmNameChecksInTheirOrder) {
    load(sitecfg_names_text);
    // This points into the loaded tree, so it is taken after load. Passing it as the edited alarm
    // is what lets "Przegrzanie" keep its own name, while the same name with a null node is
    // refused.
    const cfg_node_t *own = cfg_find_node(config.Tree(), nullptr, "alarm/action/10");
    const std::string max(63, 'n');
    const std::string too_long(64, 'n');
    // Each "ą" takes two bytes in UTF-8, so this name is 126 bytes but 63 characters long. A limit
    // counted in bytes would refuse it.
    std::string polish;
    for (int i = 0; i < 63; ++i)
        polish += "ą";
    // Every row gives the name, the alarm being edited (null for a new one) and the expected
    // message id. The expected return value is derived from the message: 0 means true, anything
    // else false.
    const struct {
        const char *name;
        const cfg_node_t *edited;
        unsigned message; // 0: accepted
    } cases[] = {
        {nullptr, nullptr, vqxw::IDS_SRVCFG_NO_NAME},
        {"", own, vqxw::IDS_SRVCFG_NO_NAME},
        {max.c_str(), nullptr, 0},
        {polish.c_str(), nullptr, 0}, // characters, not bytes
        {too_long.c_str(), nullptr, vqxw::IDS_SRVCFG_ALARM_NAME_TOO_LONG},
        {"Przegrzanie", nullptr, vqxw::IDS_SRVCFG_ALARM_NAME_EXISTS},
        {"Przegrzanie", own, 0},                              // its own name
        {"przegrzanie", nullptr, 0},                          // case-sensitive
        {"a;b", nullptr, vqxw::IDS_SRVCFG_ALARM_NAME_EXISTS}, // taken before unclean
        {"a:b", nullptr, vqxw::IDS_SRVCFG_ALARM_NAME_CHARACTERS},
        {"a|b", nullptr, vqxw::IDS_SRVCFG_ALARM_NAME_CHARACTERS},
        {"a`b", nullptr, vqxw::IDS_SRVCFG_ALARM_NAME_CHARACTERS},
        {"a\"b", nullptr, vqxw::IDS_SRVCFG_ALARM_NAME_CHARACTERS},
        {"a'b", nullptr, vqxw::IDS_SRVCFG_ALARM_NAME_CHARACTERS},
        {"a/b", nullptr, 0},
        {"a\\b", nullptr, 0},
        {"Pompa", nullptr, 0}, // a device's name is no alarm's
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name != nullptr ? c.name : "(null)");
        {
            // First run with the last argument false: the answer must be the same as in the second
            // run, but no box may appear. The inner block ends this recorder before the next one
            // starts.
            vqxw::message_box_script boxes;
            EXPECT_EQ(config.CheckAlarmName(c.name, c.edited, false), c.message == 0);
            EXPECT_TRUE(boxes.boxes().empty());
        }
        vqxw::message_box_script boxes;
        EXPECT_EQ(config.CheckAlarmName(c.name, c.edited, true), c.message == 0);
        const auto shown = boxes.boxes();
        if (c.message == 0) {
            EXPECT_TRUE(shown.empty());
        } else {
            // ASSERT, not EXPECT, because the next lines read shown[0], which would be out of
            // range if no box had come up.
            ASSERT_EQ(shown.size(), 1u);
            EXPECT_EQ(shown[0].text.toStdString(), string_of(c.message));
            // The box type packs several choices into one number. The mask 0xF0 picks out the icon
            // bits, so the check does not depend on which buttons the box has.
            EXPECT_EQ(shown[0].type & 0xF0, vqxw::MB_ICONERROR);
        }
    }
}

// Device names and output names are checked against each other as well as among themselves. The
// name "Pompa" is held by device 1 and by output 6, so it conflicts for both of them: editing
// device 1 still meets output 6, and editing output 6 still meets device 1.
TEST_F(SiteConfigTest, DeviceAndOutputNamesShareOneNameSpace) {
    load(sitecfg_names_text);
    // The path names the section being edited, with or without a leading slash, and that section
    // is left out of the search. "device/4" does not exist, so it excludes nothing. With
    // "device/2" the name "x;y" gets past the duplicate checks and then fails on its ';', which
    // shows that characters are checked last. Unlike alarm names, these may not hold '/' or '\'.
    const struct {
        const char *name;
        const char *path;
        unsigned message;
    } cases[] = {
        {nullptr, nullptr, vqxw::IDS_SRVCFG_NO_NAME},
        {"", "device/1", vqxw::IDS_SRVCFG_NO_NAME},
        {"Nowe", nullptr, 0},
        {"Pompa", nullptr, vqxw::IDS_SRVCFG_DEVICE_NAME_EXISTS}, // a device's before an output's
        {"Pompa", "device/1", vqxw::IDS_SRVCFG_OUTPUT_NAME_EXISTS},
        {"Pompa", "/device/1", vqxw::IDS_SRVCFG_OUTPUT_NAME_EXISTS},
        {"Pompa", "alarm/out/6", vqxw::IDS_SRVCFG_DEVICE_NAME_EXISTS},
        {"Syrena", nullptr, vqxw::IDS_SRVCFG_OUTPUT_NAME_EXISTS},
        {"Syrena", "device/4", vqxw::IDS_SRVCFG_OUTPUT_NAME_EXISTS},
        {"Syrena", "alarm/out/5", 0}, // the entry edited never conflicts with itself
        {"x;y", nullptr, vqxw::IDS_SRVCFG_DEVICE_NAME_EXISTS},
        {"x;y", "device/2", vqxw::IDS_SRVCFG_NAME_CHARACTERS},
        {"a/b", nullptr, vqxw::IDS_SRVCFG_NAME_CHARACTERS},
        {"a\\b", nullptr, vqxw::IDS_SRVCFG_NAME_CHARACTERS},
        {"a|b", nullptr, vqxw::IDS_SRVCFG_NAME_CHARACTERS},
        {"Przegrzanie", nullptr, 0}, // an alarm's name is no device's
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.name != nullptr ? c.name : "(null)") + " at " +
                     (c.path != nullptr ? c.path : "(none)"));
        vqxw::message_box_script boxes;
        EXPECT_EQ(config.CheckDeviceOrOutputName(c.name, c.path, true), c.message == 0);
        const auto shown = texts(boxes);
        if (c.message == 0)
            EXPECT_TRUE(shown.empty());
        else
            EXPECT_EQ(shown, std::vector<std::string>{string_of(c.message)});
        // The same call without messages must give the same answer. This recorder is separate from
        // the one above, so that the box already shown there does not count.
        vqxw::message_box_script quiet;
        EXPECT_EQ(config.CheckDeviceOrOutputName(c.name, c.path, false), c.message == 0);
        EXPECT_TRUE(quiet.boxes().empty());
    }
}

TEST_F(SiteConfigTest, DefaultAlarmNamesAreUniqueAndClean) {
    // The hooks supply texts that the configuration itself does not hold. Both ignore their site
    // argument, which is why MakeAlarmName can be given a null site below.
    site_config_alarm_texts_t hooks;
    hooks.device_alarm_text = [](CSite *, const cfg_node_t *tree, const cfg_node_t *alarm) {
        // An alarm without dev_alarm_id reads as -1 and gets the communication text; with an id it
        // gets the other. Both contain capitals, while the expected names are in lower case, so
        // "ŁĄCZE" must become "łącze", Polish letters included.
        return cfg_get_int(tree, alarm, "dev_alarm_id", -1) == -1 ? std::string("Zanik Komunikacji")
                                                                  : std::string("ŁĄCZE");
    };
    // The ':' is put in on purpose: it is forbidden in alarm names, so the row that uses this hook
    // shows that the finished name has been cleaned ("V:t1" gives "V t1").
    hooks.var_display_name = [](CSite *, const char *name) { return std::string("V:") + name; };
    const std::string long_name(70, 'x');
    // Names are built from the alarm's own keys. For a variable they are the name, a short form of
    // the condition (>= gives wr, <= mr, > w, < m, == stays) and the value with its comma turned
    // into a point. Then come _hist_ and _t_ parts, left out when hysteresis is 0 or unreadable
    // and when the delay is missing or -1. So t1, >=, 12,5, 0 and 30 give "t1_wr_12.5_t_30". A
    // name already taken gets " 2", then " 3".
    const struct {
        const char *alarm; // keys of the alarm section, the config's other alarms come after it
        const char *others;
        bool hooked;
        const char *expected; // nullptr: no name can be made
    } cases[] = {
        {"type var\nvar_name t1\nvar_cond >=\nvar_value 12,5\nvar_hysteresis 0\ndelay 30\n", "",
         false, "t1_wr_12.5_t_30"},
        {"type var\nvar_name t1\nvar_cond >=\nvar_value 12,5\nvar_hysteresis 0\ndelay 30\n",
         "/alarm/action/2\nalarm_name t1_wr_12.5_t_30\n", false, "t1_wr_12.5_t_30 2"},
        {"type var\nvar_name t1\nvar_cond <\nvar_value 3\nvar_hysteresis 5\n", "", false,
         "t1_m_3_hist_5"},
        {"type var\nvar_name t1\nvar_cond ==\nvar_value 3\nvar_hysteresis x\ndelay -1\n", "", false,
         "t1==3"},
        {"type var\nvar_name t1\nvar_cond >\nvar_value 1\nvar_hysteresis 0\n", "", true,
         "V t1_w_1"}, // the display name's ':' becomes a blank
        {"type var\nvar_name dev/t1\nvar_cond <=\nvar_value 1\nvar_hysteresis 0\n", "", false,
         "dev_t1_mr_1"},
        {"type var\nvar_name t1\nvar_cond >\nvar_value 1\n", "", false, nullptr}, // no hysteresis
        {"type device\ndev_id 4\n", "", true, "Pompa zanik komunikacji"},
        {"type device\ndev_id 4\ndev_alarm_id 2\n", "", true, "Pompa łącze"},
        {"type device\ndev_id 4\n", "", false, "Pompa ?"},
        {"type device\ndev_id 9\n", "", true, "zanik komunikacji"}, // no such device
        {"type device\n", "", true, nullptr},
        {"type db\ndb_name baza\ndb_interval 24\n", "", false, "baza odst 24"},
        {"type db\ndb_name baza\n", "", false, nullptr},
        {"type general\n", "", false, "alarm globalny"},
        {"type general\n",
         "/alarm/action/2\nalarm_name \"alarm globalny\"\n/alarm/action/3\n"
         "alarm_name \"alarm globalny 2\"\n",
         false, "alarm globalny 3"},
        {"type log\nlog_name x\n", "", false, nullptr},
        {"", "", false, nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.alarm);
        // Set again for each row, to empty hooks where hooked is false, so that one row's hooks do
        // not carry over to the next.
        SiteConfigSetAlarmTexts(c.hooked ? hooks : site_config_alarm_texts_t{});
        // Every row shares device 4, named Pompa. The keys in c.alarm must come directly after the
        // header of alarm 1 to belong to it; c.others then opens further sections. A dev_id of 9
        // therefore finds no device.
        load(std::string("/device/1\nname Pompa\nid 4\n/alarm/action/1\n") + c.alarm + c.others);
        // Filled beforehand, so that the check for "" below proves that a failed call clears the
        // name and does not merely leave it alone.
        std::string name = "stale";
        const bool made = config.MakeAlarmName(
            nullptr, cfg_find_node(config.Tree(), nullptr, "alarm/action/1"), &name);
        EXPECT_EQ(made, c.expected != nullptr);
        EXPECT_EQ(name, c.expected != nullptr ? c.expected : "");
    }
    // A base of 64 characters or more never makes a name.
    load("/alarm/action/1\ntype db\ndb_name " + long_name + "\ndb_interval 1\n");
    // With 70 letters and " odst 1" the base here is 77 characters long. It is not cut down to
    // fit: the call fails and the name stays empty.
    std::string name;
    EXPECT_FALSE(config.MakeAlarmName(
        nullptr, cfg_find_node(config.Tree(), nullptr, "alarm/action/1"), &name));
    EXPECT_EQ(name, "");
}

// ---- Ids and new sections ------------------------------------------------------------------

TEST_F(SiteConfigTest, NextDeviceIdIsAboveTheHighest) {
    // The next id is the highest device id plus one. With ids 3, 0, 7 and the unreadable "x" the
    // highest is 7, so 8 follows; with no usable id the answer is 1. The row with 2147483647 needs
    // an unsigned result, as 2147483648 does not fit a 32-bit int. Ids outside the device section
    // do not count.
    const struct {
        const char *text;
        unsigned expected;
    } cases[] = {
        {"", 1},
        {"/device/1\nname a\n", 1},
        {"/device/1\nid 3\n/device/2\nid 0\n/device/3\nid 7\n/device/4\nid x\n", 8},
        {"/device/1\nid 2147483647\n", 2147483648u},
        {"/other/1\nid 9\n", 1},
    };
    for (const auto &c : cases) {
        load(c.text);
        EXPECT_EQ(config.NextDeviceId(), c.expected) << c.text;
    }
    // An empty text leaves no device section at all, and the count must then be 0.
    load("");
    EXPECT_EQ(config.CountDevices(), 0);
}

TEST_F(SiteConfigTest, NewSectionsOnTheClockNeverMeet) {
    // A stopped clock makes the section names predictable and puts every add of this test into the
    // same second, which is the case that could produce two equal names.
    sys_fake_clock_install(0, 1700000000, 0);
    load("/device/1700000000\nname a\n/device/1700000002\nname b\n");
    // The name is the current second, or the next number that is free under the parent. Under
    // device 1700000000 is taken, so 1700000001 follows. The parent need not exist, and an empty
    // parent gives a path without a slash.
    const struct {
        const char *parent;
        const char *expected;
    } cases[] = {
        {"device", "device/1700000001"},
        {"/device", "device/1700000001"},
        {"missing", "missing/1700000000"},
        {"", "1700000000"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(config.MakeUniqueSectionPath(c.parent), c.expected);

    // Two adds within one second: two sections.
    for (const char *name : {"c", "d"}) {
        // Asking for a path does not reserve it: the first two rows above get the same answer. The
        // section has to be written before the next path is asked for. Here c takes 1700000001,
        // then d skips that and the existing 1700000002 and gets 1700000003.
        const std::string path = config.MakeUniqueSectionPath("device");
        ASSERT_EQ(config.SetString(path.c_str(), "name", name, true), 0);
    }
    EXPECT_EQ(value("device/1700000001", "name"), "c");
    EXPECT_EQ(value("device/1700000003", "name"), "d");

    // The writes of this object that make sections name them by the same rule.
    ASSERT_TRUE(config.SetVarAlias("v1", "A1"));
    ASSERT_TRUE(config.SetVarAlias("v2", "A2"));
    ASSERT_TRUE(config.AddModifiedVar({"m1", "b1"}));
    ASSERT_TRUE(config.AddModifiedVar({"m2", "b2"}));
    CUserVarDef u1, u2;
    u1.m_name = "u1";
    u2.m_name = "u2";
    ASSERT_TRUE(config.AddUserVar(&u1));
    ASSERT_TRUE(config.AddUserVar(&u2));
    // The whole configuration is compared, so an extra section or key would show up too. It also
    // fixes what a plain user variable writes: type, info and log appear even with their default
    // values, while the function key is absent when there is no function.
    EXPECT_EQ(difference("/device/1700000000\nname a\n/device/1700000001\nname c\n"
                         "/device/1700000002\nname b\n/device/1700000003\nname d\n"
                         "/var/1700000000\nname v1\nalias A1\n/var/1700000001\nname v2\nalias A2\n"
                         "/modified_var/1700000000\nmodified_name m1\nbuddy b1\n"
                         "/modified_var/1700000001\nmodified_name m2\nbuddy b2\n"
                         "/user_var/1700000000\nname u1\ntype 0\ninfo \"\"\nlog 0\n"
                         "/user_var/1700000001\nname u2\ntype 0\ninfo \"\"\nlog 0\n"),
              "");
}

// ---- Look-ups ------------------------------------------------------------------------------

const char sitecfg_lookup_text[] = R"(/device/1
type ZT516
/device/2
name Odbiornik
type ZT516
path tcp:10.0.0.1
id 4
address1 1
address2 2
addressX 3
adres 4
/device/3
name Bramka
type ZT529
id 5
address 1
/device/4
name Czujnik
type ZT652
path device:Odbiornik/ZT652
id 6
/device/5
name Drugi
path device:Odbiornik:2
/device/6
name Obcy
path device:OdbiornikX/ZT652
type ZT652
/device/7
name Odbiornik
type K480
path serial:/dev/ttyUSB0
/alarm/out/1
name Mail
type email
id 11
device_id 0
/alarm/out/2
name Przekaznik
type relay
id 12
device_id 5
/alarm/out/3
type sms
/alarm/action/20
alarm_name Zeta
type var
/alarm/action/21
type var
/alarm/action/22
alarm_name Alfa
type var
/alarm/action/22/out_cfg/1
cfg_id 12
/alarm/action/23
alarm_name Beta
type device
/alarm/action/24
alarm_name Ąbc
type var
/alarm/action/25
alarm_name Gamma
)";

TEST_F(SiteConfigTest, LookUpsSkipSectionsWithoutTheKey) {
    load(sitecfg_lookup_text);
    // Devices 2 and 7 share this name and the first one wins. Device 1 has no name and must be
    // passed over without ending the search.
    const cfg_node_t *receiver = config.FindDevice("Odbiornik");
    ASSERT_NE(receiver, nullptr);
    EXPECT_STREQ(receiver->name, "2");
    // Device names are compared case-sensitively, and a null name finds nothing.
    EXPECT_EQ(config.FindDevice("odbiornik"), nullptr);
    EXPECT_EQ(config.FindDevice(nullptr), nullptr);

    // A missing key and a missing section both give null. A missing id reads as 0, so id 0 finds
    // the first entry without one: "Drugi" among the devices, since device 1 has no name to
    // return, and the sms output among the outputs.
    const struct {
        const char *what;
        const char *got;
        const char *expected;
    } texts[] = {
        {"path of Odbiornik", config.GetDevicePath("Odbiornik"), "tcp:10.0.0.1"},
        {"path of Bramka", config.GetDevicePath("Bramka"), nullptr},
        {"type of Odbiornik", config.GetDeviceTypeByName("Odbiornik"), "ZT516"},
        {"name of 5", config.GetDeviceName(5), "Bramka"},
        {"name of 0", config.GetDeviceName(0), "Drugi"}, // the first named device without id
        {"type of 6", config.GetDeviceType(6), "ZT652"},
        {"type of 99", config.GetDeviceType(99), nullptr},
        {"first ZT516 with a name", config.FindDeviceNameByType("ZT516"), "Odbiornik"},
        {"first K480", config.FindDeviceNameByType("K480"), "Odbiornik"},
        {"alarm 22", config.GetAlarmName(22), "Alfa"},
        {"alarm 21", config.GetAlarmName(21), nullptr},
        {"alarm 99", config.GetAlarmName(99), nullptr},
        {"output 12", config.GetAlarmOutputName(12), "Przekaznik"},
        {"output 12 type", config.GetAlarmOutputType(12), "relay"},
        {"output 0 type", config.GetAlarmOutputType(0), "sms"},
        {"output 13", config.GetAlarmOutputName(13), nullptr},
    };
    for (const auto &t : texts)
        EXPECT_EQ(text_of(t.got), text_of(t.expected)) << t.what;

    // The seven device sections count as 6 because device 1 has no name, yet the count by type
    // includes it. Sensors are the keys beginning with "address", so addressX counts and adres
    // does not, and they are counted for a device of the matching type alone. A tunnel's parent
    // must match as a whole name: neither "Odbiorni" nor the path to OdbiornikX is a match for
    // Odbiornik. Device id 0 is never in use, although output 1 has device_id 0.
    const struct {
        const char *what;
        long long got, expected;
    } numbers[] = {
        {"devices", config.CountDevices(), 6},
        {"ZT516", config.CountDevicesOfType("ZT516"), 2},
        {"ZT652", config.CountDevicesOfType("ZT652"), 2},
        {"ZT516 sensors", config.CountZT516Sensors("Odbiornik"), 3},
        {"ZT516 sensors of a ZT529", config.CountZT516Sensors("Bramka"), 0},
        {"ZT529 sensors", config.CountZT529Sensors("Bramka"), 1},
        {"tunnels through Odbiornik", config.HasTunnelledDevices("Odbiornik"), 1},
        {"tunnels through Odbiornik", config.HasTunnelledDevices("Odbiorni"), 0},
        {"tunnels through Czujnik", config.HasTunnelledDevices("Czujnik"), 0},
        {"ZT652 through Odbiornik", config.HasTunnelledZT652("Odbiornik"), 1},
        {"ZT652 through Bramka", config.HasTunnelledZT652("Bramka"), 0},
        {"device 5 used by an output", config.IsDeviceUsedByAlarmOutput(5), 1},
        {"device 4 used by an output", config.IsDeviceUsedByAlarmOutput(4), 0},
        {"device 0 never used", config.IsDeviceUsedByAlarmOutput(0), 0},
        {"output 12 used", config.IsAlarmOutputUsed(12), 1},
        {"output 11 used", config.IsAlarmOutputUsed(11), 0},
    };
    for (const auto &n : numbers)
        EXPECT_EQ(n.got, n.expected) << n.what;

    // The alarms of a type: unnamed first, then by bytes (so "Ą" after the Latin letters).
    std::vector<CAlarmListItem> list;
    // Alarms 20, 21, 22 and 24 are of this type. Alarm 23 has another type and alarm 25 has none.
    // The unnamed alarm 21 is listed too, with a null name.
    ASSERT_EQ(config.ListAlarmsOfType("var", list), 4);
    // The section name is joined to each alarm's name so that the order can be checked for the
    // unnamed alarm as well. "Ą" starts with a byte above the ASCII range, so a byte comparison
    // puts it after "Zeta".
    std::vector<std::string> order;
    for (const auto &item : list)
        order.push_back(text_of(item.name) + "@" + item.node->name);
    EXPECT_EQ(order, (std::vector<std::string>{"<none>@21", "Alfa@22", "Zeta@20", "Ąbc@24"}));
    // The list is released through the class and comes back empty, so the same vector can be used
    // for the next query.
    CSiteConfig::FreeAlarmList(list);
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(config.ListAlarmsOfType("db", list), 0);
    EXPECT_TRUE(list.empty());
}

// ---- The device delete cascade ---------------------------------------------------------------

// A receiver A (id 1) with an output bound to it, a device alarm, an alarm using that output
// and another; B (id 2) tunnelled through A, with its own output; C tunnelled through B; D
// apart.
const char sitecfg_cascade_text[] = R"(/device/1
name A
id 1
path tcp:10.0.0.1
/device/2
name B
id 2
path device:A/ZT652
/device/3
name C
id 3
path device:B:1
/device/4
name D
id 4
path demo:
/alarm/out/1
name WyjA
id 5
device_id 1
/alarm/out/2
name WyjB
id 7
device_id 2
/alarm/out/3
name Mail
id 6
/alarm/action/10
type device
dev_id 1
/alarm/action/11
type var
var_name x
/alarm/action/11/out_cfg/1
cfg_id 5
/alarm/action/11/out_cfg/2
cfg_id 6
/alarm/action/11/out_cfg/3
cfg_id 7
/alarm/action/12
type device
dev_id 4
/alarm/action/13
type device
dev_id 3
)";

// Deleting a device takes its alarms, the outputs bound to it, the references to those outputs in
// other alarms, and then the devices tunnelled through it by the same steps. A question is asked
// for a device that has bound outputs; one without them goes silently. In the main text A asks, B
// asks, and C, reached through B, does not.
TEST_F(SiteConfigTest, DeviceDeleteCascade) {
    const struct {
        const char *what;
        const char *text;
        const char *device;
        // Replies for the boxes in the order they come up. In the row with four of them the order
        // is A, B, D, C: what lies behind B is handled before A's next child. The No is therefore
        // D's, and D stays with its output while C goes.
        std::vector<int> answers;
        size_t questions;
        // The result tells whether the named device itself was deleted. A No for a device further
        // down keeps that device and everything behind it, and the result is still true.
        bool deleted;
        // Where the last device or output goes, the expected text still names the emptied parent
        // section, as in "/device". In the ring of X and Y the walk comes back to its start and
        // must end there; Z and W, tunnelled elsewhere, stay.
        const char *left; // nullptr: the configuration unchanged
    } cases[] = {
        {"No leaves everything", sitecfg_cascade_text, "A", {vqxw::IDNO}, 1, false, nullptr},
        {"Yes takes outputs, references, tunnels and alarms",
         sitecfg_cascade_text,
         "A",
         {vqxw::IDYES, vqxw::IDYES},
         2,
         true,
         "/device/4\nname D\nid 4\npath demo:\n/alarm/out/3\nname Mail\nid 6\n"
         "/alarm/action/11\ntype var\nvar_name x\n/alarm/action/11/out_cfg/2\ncfg_id 6\n"
         "/alarm/action/12\ntype device\ndev_id 4\n"},
        {"No for a tunnelled device keeps it",
         sitecfg_cascade_text,
         "A",
         {vqxw::IDYES, vqxw::IDNO},
         2,
         true,
         "/device/2\nname B\nid 2\npath device:A/ZT652\n/device/3\nname C\nid 3\npath device:B:1\n"
         "/device/4\nname D\nid 4\npath demo:\n/alarm/out/2\nname WyjB\nid 7\ndevice_id 2\n"
         "/alarm/out/3\nname Mail\nid 6\n"
         "/alarm/action/11\ntype var\nvar_name x\n/alarm/action/11/out_cfg/2\ncfg_id 6\n"
         "/alarm/action/11/out_cfg/3\ncfg_id 7\n/alarm/action/12\ntype device\ndev_id 4\n"
         "/alarm/action/13\ntype device\ndev_id 3\n"},
        {"no output: no question", sitecfg_cascade_text, "D", {}, 0, true, nullptr},
        {"missing device", sitecfg_cascade_text, "E", {}, 0, false, nullptr},
        {"a ring and a device tunnelled through itself",
         "/device/1\nname X\npath device:Y:1\n/device/2\nname Y\npath device:X/2\n"
         "/device/3\nname Z\npath device:Z\n/device/4\nname W\npath device:Z/1\n",
         "X",
         {},
         0,
         true,
         "/device/3\nname Z\npath device:Z\n/device/4\nname W\npath device:Z/1\n"},
        {"a device tunnelled through itself",
         "/device/3\nname Z\npath device:Z\n"
         "/device/4\nname W\npath device:Z/1\n",
         "Z",
         {},
         0,
         true,
         "/device\n"},
        {"questions go device first, then what is behind each tunnelled device in turn",
         "/device/1\nname A\nid 1\n/device/2\nname B\nid 2\npath device:A/1\n"
         "/device/3\nname C\nid 3\npath device:A/2\n/device/4\nname D\nid 4\npath device:B:1\n"
         "/alarm/out/1\nid 11\ndevice_id 1\n/alarm/out/2\nid 12\ndevice_id 2\n"
         "/alarm/out/3\nid 13\ndevice_id 3\n/alarm/out/4\nid 14\ndevice_id 4\n",
         "A",
         {vqxw::IDYES, vqxw::IDYES, vqxw::IDNO, vqxw::IDYES},
         4,
         true,
         "/device/4\nname D\nid 4\npath device:B:1\n/alarm/out/4\nid 14\ndevice_id 4\n"},
        {"an output of the same id bound elsewhere goes too, and asks no more",
         "/device/1\nname A\nid 1\n/device/2\nname B\nid 2\npath device:A/1\n"
         "/alarm/out/1\nid 11\ndevice_id 1\n/alarm/out/2\nid 11\ndevice_id 2\n",
         "A",
         {vqxw::IDYES},
         1,
         true,
         "/device\n/alarm/out\n"},
        {"an output bound without an id still goes",
         "/device/1\nname A\nid 3\n"
         "/alarm/out/1\nname O\ndevice_id 3\n",
         "A",
         {vqxw::IDYES},
         1,
         true,
         "/device\n/alarm/out\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        load(c.text);
        vqxw::message_box_script boxes;
        // The answers must be queued before the call, because each box takes its answer while
        // DeleteDevice is still running.
        for (int a : c.answers)
            boxes.push(a);
        EXPECT_EQ(config.DeleteDevice(c.device), c.deleted);
        const auto shown = boxes.boxes();
        // Too many questions are as wrong as too few. For two outputs sharing id 11, the first Yes
        // removes both, so the second device has no bound output left to ask about.
        ASSERT_EQ(shown.size(), c.questions);
        for (const auto &box : shown) {
            EXPECT_EQ(box.text.toStdString(), string_of(vqxw::IDS_SRVCFG_DELETE_DEVICE_CASCADE));
            // The low four bits of the box type hold the button set and the next four the icon, so
            // the two are masked and checked separately.
            EXPECT_EQ(box.type & 0x0F, vqxw::MB_YESNO);
            EXPECT_EQ(box.type & 0xF0, vqxw::MB_ICONWARNING);
        }
        if (c.left != nullptr) {
            EXPECT_EQ(difference(c.left), "");
        } else if (std::string(c.device) == "D") {
            // Device D has no expected text either, but it is deleted, so it is checked by hand:
            // the device and its alarm 12 are gone and an unrelated device is still there. The
            // remaining rows without a text must leave the configuration as loaded.
            EXPECT_EQ(config.FindDevice("D"), nullptr);
            EXPECT_EQ(value("alarm/action/12", "dev_id"), "<none>"); // its device alarm went
            EXPECT_NE(config.FindDevice("A"), nullptr);
        } else {
            EXPECT_EQ(difference(c.text), "");
        }
    }
}

TEST_F(SiteConfigTest, RenamingATunnelParentRewritesOnlyItsChildren) {
    // The parent's name in a path ends at '/', at ':' or at the end of the text, and all three
    // forms are rewritten. "AB" merely starts with the old name and "tcp:A" is no tunnel, so both
    // stay. The parent's own name key is not touched either: device 1 is still A afterwards.
    load("/device/1\nname A\n/device/2\npath device:A/ZT652\n/device/3\npath device:A:2\n"
         "/device/4\npath device:AB/1\n/device/5\npath device:A\n/device/6\npath tcp:A\n");
    vqxw::message_box_script boxes;
    EXPECT_TRUE(config.RenameTunnelPaths("A", "B"));
    EXPECT_TRUE(boxes.boxes().empty());
    EXPECT_EQ(difference("/device/1\nname A\n/device/2\npath device:B/ZT652\n"
                         "/device/3\npath device:B:2\n/device/4\npath device:AB/1\n"
                         "/device/5\npath device:B\n/device/6\npath tcp:A\n"),
              "");

    // A new path of 512 characters or more is refused with its warning.
    const std::string long_name(499, 'n');
    // "device:" is 7 characters and "/ZT652" is 6, so a name of 499 makes a path of exactly 512,
    // the first length refused. The recorder from above is still in use and was empty until now,
    // so one box in total is expected.
    EXPECT_FALSE(config.RenameTunnelPaths("B", long_name.c_str()));
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text.toStdString(),
              vqxw::format_string(vqxw::IDS_CONFIG_VALUE_TOO_LONG, "device:" + long_name + "/ZT652")
                  .toStdString());
    // The refused path was not written, not even cut short: the old value is still in place.
    EXPECT_EQ(value("device/2", "path"), "device:B/ZT652");
    // One character less gives 511, the longest path accepted. Device 5 has no suffix, so its path
    // is shorter still.
    const std::string fits(498, 'n');
    EXPECT_TRUE(config.RenameTunnelPaths("B", fits.c_str()));
    EXPECT_EQ(value("device/2", "path"), "device:" + fits + "/ZT652");
    EXPECT_EQ(value("device/5", "path"), "device:" + fits);
}

// ---- Outputs and groups --------------------------------------------------------------------

TEST_F(SiteConfigTest, OutputAndGroupRemovals) {
    // Two outputs share id 5 and alarm 1 refers to that id twice, to show that removal does not
    // stop at the first match. Alarm 4 has a group section that holds a plain key and no entries.
    const char text[] = "/alarm/out/1\nid 5\n/alarm/out/2\nid 5\n/alarm/out/3\nid 0\n"
                        "/alarm/out/4\nid 6\n"
                        "/alarm/action/1/out_cfg/1\ncfg_id 5\n/alarm/action/1/out_cfg/2\ncfg_id 5\n"
                        "/alarm/action/1/out_cfg/3\ncfg_id 6\n"
                        "/alarm/action/1/group/1\ngroup_id 7\n"
                        "/alarm/action/2/group/1\ngroup_id 7\n/alarm/action/2/group/2\ngroup_id 8\n"
                        "/alarm/action/3\ntype var\n/alarm/action/4/group\nx 1\n";
    load(text);
    // Removes both outputs with id 5 and both references to them in alarm 1. Output 4 and the
    // reference to id 6 are left alone.
    config.DeleteAlarmOutput(5);
    config.DeleteAlarmOutput(0); // never an output without an id
    // Takes group 7 out of both alarms that list it. In the expected text alarm 1 has no group
    // section left, alarm 2 keeps its entry for group 8, and alarm 4 has lost the group section
    // that had no entries.
    config.RemoveAlarmGroup(7);
    EXPECT_EQ(difference("/alarm/out/3\nid 0\n/alarm/out/4\nid 6\n"
                         "/alarm/action/1/out_cfg/3\ncfg_id 6\n"
                         "/alarm/action/2/group/2\ngroup_id 8\n/alarm/action/3\ntype var\n"
                         "/alarm/action/4\n"),
              "");
    // This removes the references from the alarms. It is the part of an output's removal that
    // deals with the alarms, and it can be called by itself.
    config.RemoveOutputFromAlarms(6);
    EXPECT_EQ(cfg_find_node(config.Tree(), nullptr, "alarm/action/1/out_cfg/3"), nullptr);

    vqxw::message_box_script boxes;
    CSiteConfig::ShowConfigError();
    EXPECT_EQ(texts(boxes),
              std::vector<std::string>{string_of(vqxw::IDS_SRVCFG_CONFIG_DATA_ERROR)});
}

// ---- Users ---------------------------------------------------------------------------------

TEST_F(SiteConfigTest, LoginsAndTheirRights) {
    // Admin's stored password is a salted hash made from the digest of "tajne", while op's is the
    // bare digest. The check has to accept both stored forms, and in both cases the caller passes
    // the digest, not the typed password.
    std::string salted;
    ASSERT_TRUE(password_hash_make(MakePasswordHash("tajne").c_str(), 1000, &salted));
    load("/user/1\nlogin admin\nname Admin\nrights a\npassword " + salted +
         "\n/user/2\nlogin op\nname Op\nrights w\npassword " + MakePasswordHash("op1") +
         "\n/user/3\nlogin zablokowany\nrights n\npassword \"\"\n"
         "/user/4\nlogin zdarzenia\nrights e\n"
         "/user/5\nlogin bez_praw\npassword \"\"\n"
         "/user/6\nname bez_loginu\nrights a\n"
         "/user/7\nlogin serwis\nrights s\n/user/8\nlogin czytelnik\nrights r\n"
         "/user/9\nlogin op\nrights a\npassword \"\"\n");
    // The rights letters become bits that build on each other: r is 1, w is 3, s is 7 and a is 15,
    // so each includes the one before. The e right is the separate bit 16, and n gives 0. A user
    // without a rights key is refused even when the password matches, unlike one with n. A login
    // that matches no user returns true with rights 0, so a caller must look at the rights as well
    // as the result.
    const struct {
        const char *login;
        std::string digest;
        bool ok;
        int rights;
    } cases[] = {
        {"admin", MakePasswordHash("tajne"), true, 15},
        {"admin", MakePasswordHash("Tajne"), false, 0},
        {"admin", "", false, 0},
        {"op", MakePasswordHash("op1"), true, 3}, // an older plain digest; the first "op" decides
        {"op", "", false, 0},
        {"zablokowany", "", true, 0},
        {"zdarzenia", "", true, 16}, // no password key reads as empty
        {"bez_praw", "", false, 0},
        {"serwis", "", true, 7},
        {"czytelnik", "", true, 1},
        {"nikt", "", true, 0},
        {"", "", true, 0}, // users exist: no default administrator
    };
    for (const auto &c : cases) {
        // As long as users exist, the local flag must make no difference, so each row runs with
        // both values.
        for (bool local : {false, true}) {
            // A value that no login can produce: the check against c.rights, 0 for a refused
            // login, proves that the call sets the rights on failure too.
            int rights = -1;
            EXPECT_EQ(config.CheckUserLogin(c.login, c.digest.c_str(), &rights, local), c.ok)
                << c.login;
            EXPECT_EQ(rights, c.rights) << c.login;
        }
    }

    // Without any user section, the empty login is the administrator only for the local file
    // of a stopped local service.
    load("/site\nname x\n");
    // Full rights of 255 need three things together: an empty login, an empty digest and the local
    // flag. Null counts as empty for both texts. If one of the three is missing the rights are 0,
    // and the call still returns true.
    const struct {
        const char *login;
        const char *digest;
        bool local;
        int rights;
    } empty[] = {
        {"", "", true, 255}, {"", "", false, 0},   {nullptr, nullptr, true, 255},
        {"x", "", true, 0},  {"", "abc", true, 0},
    };
    for (const auto &c : empty) {
        int rights = -1;
        EXPECT_TRUE(config.CheckUserLogin(c.login, c.digest, &rights, c.local));
        EXPECT_EQ(rights, c.rights) << (c.login ? c.login : "(null)") << " " << c.local;
    }
}

TEST_F(SiteConfigTest, UserCountsAndIncompleteUsers) {
    // Users 1, 2, 3 and 7 have a login, a name and a password. User 4 has no password, user 5 no
    // name and user 6 no login, so each of these lacks exactly one of the three.
    load("/user/1\nlogin a\nname A\npassword p\nrights a\n/user/2\nlogin e\nname E\npassword p\n"
         "rights e\n/user/3\nlogin w\nname W\npassword p\nrights w\n/user/4\nlogin x\nname X\n"
         "rights r\n/user/5\nlogin y\npassword p\nrights e\n/user/6\nname Z\n"
         "/user/7\nlogin s\nname S\npassword p\nrights s\nid 17\nignore_activity_interval 3\n"
         "ignore_alarm_general 1\n");
    // Both counts are taken before RemoveIncompleteUsers below, which drops three of the users
    // loaded here.
    EXPECT_EQ(config.CountUsers(true), 2);
    EXPECT_EQ(config.CountUsers(false), 4);
    // The id comes back as text, while the two ignore settings are numbers that read as 0 when the
    // key or the user is missing.
    EXPECT_EQ(text_of(config.GetUserId("s")), "17");
    EXPECT_EQ(text_of(config.GetUserName("s")), "S");
    EXPECT_EQ(text_of(config.GetUserPassword("s")), "p");
    EXPECT_EQ(text_of(config.GetUserName("nikt")), "<none>");
    EXPECT_EQ(config.GetUserIgnoreActivityInterval("s"), 3);
    EXPECT_EQ(config.GetUserIgnoreAlarmGeneral("s"), 1);
    EXPECT_EQ(config.GetUserIgnoreAlarmGeneral("a"), 0);
    EXPECT_EQ(config.GetUserIgnoreActivityInterval("nikt"), 0);

    EXPECT_EQ(config.RemoveIncompleteUsers(), 3); // e, w, s remain besides a
    std::vector<std::string> left;
    for (const char *login : {"a", "e", "w", "x", "y", "s"})
        if (config.GetUserName(login) != nullptr) left.push_back(login);
    EXPECT_EQ(left, (std::vector<std::string>{"a", "e", "w", "s"}));
    // User 6 has no login to look it up by, so its removal is checked by its path.
    EXPECT_EQ(cfg_find_node(config.Tree(), nullptr, "user/6"), nullptr);
}

TEST_F(SiteConfigTest, PasswordAge) {
    // All "created" times below are measured from this moment. The limit for 30 days is 1700000000
    // - 30 * 86400 = 1697408000.
    const uint32_t now = 1700000000;
    sys_fake_clock_install(0, now, 0);
    // A password expires once its age is more than the period: at 1697408000 it is exactly 30 days
    // old and still good, one second older and it has expired. A time up to 86400 seconds ahead of
    // the clock is accepted, anything later counts as expired. A missing period behaves like 0,
    // which switches the check off whatever the created time is.
    const struct {
        const char *period;
        const char *created; // nullptr: no "created" key
        bool expired;
    } cases[] = {
        {"0", nullptr, false},                                    // period 0: never
        {"-3", nullptr, false},                                   // below 0: never
        {nullptr, nullptr, false},   {"30", nullptr, true},       // never set
        {"30", "1700000000", false}, {"30", "1697408000", false}, // exactly 30 days: not yet
        {"30", "1697407999", true},  {"1", "1700086400", false},  // a day ahead: tolerated
        {"1", "1700086401", true},                                // more than a day ahead
        {"30", "1700172800", true},                               // two days in the future
        {"0", "1700172800", false},                               // period 0 wins
        {"30", "garbage", true},                                  // reads as 0, long ago
    };
    for (const auto &c : cases) {
        std::string text = "/user/1\nlogin jan\n";
        // The created key has to be added before the "/site" header, since keys belong to the last
        // section opened; after it, it would become a key of the site.
        if (c.created != nullptr) text += std::string("created ") + c.created + "\n";
        if (c.period != nullptr)
            text += std::string("/site\nchange_password_period ") + c.period + "\n";
        load(text);
        EXPECT_EQ(config.IsPasswordExpired("jan"), c.expired)
            << (c.period ? c.period : "-") << " " << (c.created ? c.created : "-");
        // A login that does not exist is never expired, whatever the period says.
        EXPECT_FALSE(config.IsPasswordExpired("nikt"));
    }
}

// ---- Variables -----------------------------------------------------------------------------

TEST_F(SiteConfigTest, UserVariablesRoundTrip) {
    sys_fake_clock_install(0, 1700000000, 0);
    load("/user_var/5\nname istniejaca\ntype 1\ninfo i\nlog 0\n/user_var/6\ntype 2\n");
    CUserVarDef existing;
    // The name is already in the configuration but the type differs. AddUserVar then returns true
    // without writing, so it cannot be used to change a variable.
    existing.m_name = "istniejaca";
    existing.m_type = 4;
    ASSERT_TRUE(config.AddUserVar(&existing));
    EXPECT_EQ(value("user_var/5", "type"), "1"); // nothing written
    EXPECT_FALSE(config.AddUserVar(nullptr));

    // A variable with a function. The formula's operands are kept in a list, and their order
    // matters because each is stored under its index.
    CUserVarDef f;
    f.m_name = "suma";
    f.m_type = 2;
    f.m_function = "X1+X2+X3";
    f.m_functionVars = {"dev/a", "dev/b", "dev/c"};
    f.m_info = "opis";
    f.m_log = 60;
    ASSERT_TRUE(config.AddUserVar(&f));
    // The operands are not stored below the variable. They go into a top-level section whose name
    // is "user_var" joined to the variable's section name, with entries 0, 1 and 2 in list order.
    // Anything that renames or removes the variable's section has to deal with that second section
    // as well.
    EXPECT_EQ(
        difference("/user_var/5\nname istniejaca\ntype 1\ninfo i\nlog 0\n/user_var/6\ntype 2\n"
                   "/user_var/1700000000\nname suma\ntype 2\ninfo opis\nlog 60\n"
                   "function X1+X2+X3\n/user_var1700000000/0\nfunction_var dev/a\n"
                   "/user_var1700000000/1\nfunction_var dev/b\n"
                   "/user_var1700000000/2\nfunction_var dev/c\n"),
        "");

    // LoadUserVar finds the variable by m_name, so the name must be set first; the call fills in
    // the rest.
    CUserVarDef loaded;
    loaded.m_name = "suma";
    config.LoadUserVar(&loaded);
    EXPECT_EQ(loaded.m_type, 2);
    EXPECT_EQ(loaded.m_function, f.m_function);
    EXPECT_EQ(loaded.m_functionVars, f.m_functionVars);
    EXPECT_EQ(loaded.m_info, "opis");
    EXPECT_EQ(loaded.m_log, 60);

    // The load stops at the first missing step.
    const struct {
        // The keys are read in the order type, info, log. Without a type the result is 255, which
        // differs from the 0 a new object writes. Without an info the log is not read, so "log 5"
        // in the second row leaves 0.
        const char *text;
        int type;
        const char *info;
        int log;
    } partial[] = {
        {"name v\n", 255, "", 0},
        {"name v\ntype 1\nlog 5\n", 1, "", 0},
        {"name v\ntype 3\ninfo t\nlog 5\n", 3, "t", 5},
    };
    for (const auto &c : partial) {
        load(std::string("/user_var/1\n") + c.text);
        CUserVarDef d;
        d.m_name = "v";
        config.LoadUserVar(&d);
        EXPECT_EQ(d.m_type, c.type) << c.text;
        EXPECT_EQ(d.m_info, c.info) << c.text;
        EXPECT_EQ(d.m_log, c.log) << c.text;
        EXPECT_TRUE(d.m_function.empty());
    }
    // For a name that is not in the configuration the object is left as it was: the 7 stays and
    // does not become 255.
    CUserVarDef missing;
    missing.m_name = "brak";
    missing.m_type = 7;
    config.LoadUserVar(&missing);
    EXPECT_EQ(missing.m_type, 7);

    // Names in order, unnamed sections skipped; the delete takes the function sections too.
    load("/user_var/1\nname a\n/user_var/2\ntype 1\n/user_var/3\nname c\n/user_var3/0\n"
         "function_var x\n/user_var3/1\nfunction_var y\n");
    // The iterator belongs to the caller and is set up by BeginUserVars. NextUserVarName returns
    // null at the end, so a section without a name must be skipped inside it, or the loop would
    // stop early at section 2.
    cfg_iter_t it;
    ASSERT_TRUE(config.BeginUserVars(&it));
    std::vector<std::string> names;
    while (const char *n = config.NextUserVarName(&it))
        names.emplace_back(n);
    EXPECT_EQ(names, (std::vector<std::string>{"a", "c"}));
    // Section 3 goes together with both operand entries under user_var3. The unknown name in the
    // next call changes nothing.
    config.DeleteUserVar("c");
    config.DeleteUserVar("brak");
    EXPECT_EQ(difference("/user_var/1\nname a\n/user_var/2\ntype 1\n"), "");

    // An over-long info is refused with its warning; the name written before it stays.
    load("");
    CUserVarDef big;
    big.m_name = "duza";
    // At 512 characters the value is one too long, the same limit as for tunnel paths above.
    big.m_info = std::string(512, 'i');
    vqxw::message_box_script boxes;
    EXPECT_FALSE(config.AddUserVar(&big));
    EXPECT_EQ(texts(boxes),
              std::vector<std::string>{
                  vqxw::format_string(vqxw::IDS_CONFIG_VALUE_TOO_LONG, big.m_info).toStdString()});
    // The keys are written one after another and nothing is rolled back, so a false result can
    // leave a partly written section. Its name is the time of the stopped clock, free again since
    // the configuration was emptied.
    EXPECT_EQ(value("user_var/1700000000", "name"), "duza");
}

TEST_F(SiteConfigTest, AliasesAndBindings) {
    sys_fake_clock_install(0, 1700000000, 0);
    load("/var/1\nname t1\nalias stary\n/var/2\nalias sierota\n/modified_var/1\n"
         "modified_name m\nbuddy b\n/modified_var/2\nmodified_name m\nbuddy c\n"
         "/modified_var/3\nmodified_name bez\n");
    // An existing name gets its alias replaced in its own section; an unknown one gets a new
    // section, here the last in the walk below.
    ASSERT_TRUE(config.SetVarAlias("t1", "nowy"));
    ASSERT_TRUE(config.SetVarAlias("t2", "drugi"));
    // Removes the alias but not the section: the walk below still meets t1, now with no alias.
    config.DeleteVarAlias("t1");
    config.DeleteVarAlias("brak");
    cfg_iter_t it;
    ASSERT_TRUE(config.BeginVarAliases(&it));
    std::vector<std::string> walked;
    const char *name = nullptr, *alias = nullptr;
    // The walk visits sections that lack a name or an alias as well, unlike the walk over user
    // variables. A missing part arrives as null, so callers must test both pointers.
    while (config.NextVarAlias(&it, &name, &alias))
        walked.push_back(text_of(name) + "=" + text_of(alias));
    EXPECT_EQ(walked, (std::vector<std::string>{"t1=<none>", "<none>=sierota", "t2=drugi"}));
    {
        vqxw::message_box_script boxes;
        // A refused alias gives false and one warning, as for the other values that are too long.
        EXPECT_FALSE(config.SetVarAlias("t1", std::string(600, 'a').c_str()));
        EXPECT_EQ(boxes.boxes().size(), 1u);
    }

    // The first member is the name to look up and the second receives the buddy. Two sections are
    // named m and the first one, with buddy b, wins.
    CModifiedVarPair pair{"m", ""};
    EXPECT_TRUE(config.GetModifiedVarBuddy(pair));
    EXPECT_EQ(pair.second, "b");
    // A section without a buddy key counts as not found, and the second member keeps what the
    // caller had put there.
    CModifiedVarPair lonely{"bez", "keep"};
    EXPECT_FALSE(config.GetModifiedVarBuddy(lonely));
    EXPECT_EQ(lonely.second, "keep");
    EXPECT_TRUE(config.AddModifiedVar({"m", "z"})); // exists: nothing written
    // Removes both sections named m, not just the first. The binding with another name stays.
    config.DeleteModifiedVar("m");
    EXPECT_EQ(cfg_find_node(config.Tree(), nullptr, "modified_var/1"), nullptr);
    EXPECT_EQ(cfg_find_node(config.Tree(), nullptr, "modified_var/2"), nullptr);
    EXPECT_NE(cfg_find_node(config.Tree(), nullptr, "modified_var/3"), nullptr);
}

// ---- Cached values, revision, calibration ----------------------------------------------------

TEST_F(SiteConfigTest, CachedValuesAndSmallSettings) {
    // Before anything has been loaded the map settings are marked as not valid, while the two
    // constants already have their defaults and can be used.
    CMapSettings map;
    config.GetMapSettings(&map);
    EXPECT_EQ(map.valid, 0);
    EXPECT_DOUBLE_EQ(config.GetGasConstant(), 8.3144621);
    EXPECT_DOUBLE_EQ(config.GetActivationEnergy(), 83.144621);

    // Missing keys give the defaults, and so does a number that cannot be read, as with
    // "gas_constant x". Calibration counts as enabled unless it is switched off. Revision 8 is the
    // current one; 7 or no revision is not.
    const struct {
        const char *text;
        double gas, energy;
        int enabled;
        const char *address;
        int port;
        bool revision, calibration;
    } cases[] = {
        {"", 8.3144621, 83.144621, 0, "", 80, false, true},
        {"/mkt\ngas_constant 8.5\nactivation_energy 90.25\n/map\nserver_enable 1\n"
         "server_address tiles.example\nserver_port 8080\n/version\nrevision 8\n"
         "/calibration\nenable 0\n",
         8.5, 90.25, 1, "tiles.example", 8080, true, false},
        {"/mkt\ngas_constant x\n/version\nrevision 7\n", 8.3144621, 83.144621, 0, "", 80, false,
         true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        load(c.text);
        // Loading a text changes the tree but not the values cached from it, so this call has to
        // follow. The third row expects the defaults back after the second has set 8.5 and 90.25,
        // which shows that old cached values are replaced when a key is missing or unreadable.
        config.LoadCachedValues();
        config.GetMapSettings(&map);
        EXPECT_DOUBLE_EQ(config.GetGasConstant(), c.gas);
        EXPECT_DOUBLE_EQ(config.GetActivationEnergy(), c.energy);
        EXPECT_EQ(map.enabled, c.enabled);
        EXPECT_EQ(map.address, c.address);
        EXPECT_EQ(map.port, c.port);
        EXPECT_EQ(map.valid, 1);
        EXPECT_EQ(config.IsCurrentRevision(), c.revision);
        EXPECT_EQ(config.IsCalibrationEnabled(), c.calibration);
    }
    // Here 0 means success. The last text had no calibration section, so the setting is created,
    // and it takes effect without loading the cached values again.
    EXPECT_EQ(config.SetCalibrationEnabled(1), 0);
    EXPECT_TRUE(config.IsCalibrationEnabled());
    EXPECT_EQ(value("calibration", "enable"), "1");
}

// ---- The folder check ------------------------------------------------------------------------

TEST_F(SiteConfigTest, FolderCheckOnATemporaryTree) {
    // A real folder tree, because the check looks at the disk. The folders gone, gone2 and client
    // are deliberately not created; the others are, so they can serve as valid locations or
    // answers.
    vqx_test::temp_dir tmp{"vqx-sitecfg-"};
    const std::string root = tmp.path().string();
    std::filesystem::create_directories(root + "/logs");
    std::filesystem::create_directories(root + "/archive");
    std::filesystem::create_directories(root + "/chosen");
    const std::string data = root + "/client";

    struct asked {
        unsigned title;
        std::string missing, proposed;
    };
    std::vector<asked> questions;
    std::vector<std::string> answers; // "" cancels
    // The chooser keeps references to the two vectors, which live only as long as this test body.
    // It must not be called after that, so it is cleared further down and again in TearDown.
    SiteConfigSetFolderChooser([&](unsigned title, const std::string &missing,
                                   const std::string &proposed, std::string *chosen) {
        questions.push_back({title, missing, proposed});
        // The question has just been added, so its answer is at index size - 1. An empty answer,
        // or more questions than answers, counts as Cancel.
        if (questions.size() > answers.size() || answers[questions.size() - 1].empty())
            return false;
        *chosen = answers[questions.size() - 1];
        return true;
    });

    // A value with no folder in it, such as "vqxs.log", and one starting with '@' are not checked,
    // even if a slash follows. When a log folder is replaced the file name is kept and no slash is
    // doubled: "chosen/" gives "chosen/vqxs.log". The log is asked about before the archive, and a
    // Cancel for it ends the check with both values unchanged and no second question.
    const struct {
        const char *what;
        std::string text;
        std::vector<std::string> answers;
        bool ok;
        std::vector<unsigned> titles;
        std::string log, archive; // the values after the check
    } cases[] = {
        {"folders exist",
         "/log\nout " + root + "/logs/vqxs.log\n/archive\ndir " + root + "/archive\n",
         {},
         true,
         {},
         root + "/logs/vqxs.log",
         root + "/archive"},
        {"nothing set", "", {}, true, {}, "<none>", "<none>"},
        {"a log to another program", "/log\nout @syslog/x\n", {}, true, {}, "@syslog/x", "<none>"},
        {"a bare file name", "/log\nout vqxs.log\n", {}, true, {}, "vqxs.log", "<none>"},
        {"missing log folder mended",
         "/log\nout " + root + "/gone/vqxs.log\n/archive\ndir " + root + "/gone2\n",
         {root + "/chosen/", root + "/chosen"},
         true,
         {vqxw::IDS_SRVCFG_LOG_FOLDER_MISSING, vqxw::IDS_SRVCFG_ARCHIVE_FOLDER_MISSING},
         root + "/chosen/vqxs.log",
         root + "/chosen"},
        {"Cancel for the log",
         "/log\nout " + root + "/gone/vqxs.log\n/archive\ndir " + root + "/gone2\n",
         {""},
         false,
         {vqxw::IDS_SRVCFG_LOG_FOLDER_MISSING},
         root + "/gone/vqxs.log",
         root + "/gone2"},
        {"Cancel for the archive",
         "/archive\ndir " + root + "/gone2\n",
         {""},
         false,
         {vqxw::IDS_SRVCFG_ARCHIVE_FOLDER_MISSING},
         "<none>",
         root + "/gone2"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        load(c.text);
        // Must be cleared together with the new answers, because the chooser uses the number of
        // questions asked so far to pick the next answer.
        questions.clear();
        answers = c.answers;
        EXPECT_EQ(config.CheckDirectories(data), c.ok);
        std::vector<unsigned> titles;
        for (const auto &q : questions)
            titles.push_back(q.title);
        // Compares which folders were asked about and in what order, so a question too many fails
        // as well.
        EXPECT_EQ(titles, c.titles);
        EXPECT_EQ(value("log", "out"), c.log);
        EXPECT_EQ(value("archive", "dir"), c.archive);
    }
    // What the chooser is shown: the missing folder and the client's own proposal.
    load("/log\nout " + root + "/gone/vqxs.log\n/archive\ndir " + root + "/gone2\n");
    questions.clear();
    answers = {root + "/chosen", root + "/chosen"};
    // The data folder is passed with a trailing slash this time, and the proposals below must
    // still contain a single one.
    ASSERT_TRUE(config.CheckDirectories(data + "/"));
    ASSERT_EQ(questions.size(), 2u);
    // For the log the chooser is given the folder without the file name. The proposals are "log"
    // and "data" under the client's folder, which does not itself exist here.
    EXPECT_EQ(questions[0].missing, root + "/gone");
    EXPECT_EQ(questions[0].proposed, data + "/log");
    EXPECT_EQ(questions[1].missing, root + "/gone2");
    EXPECT_EQ(questions[1].proposed, data + "/data");

    // Without a chooser a missing folder cannot be mended.
    SiteConfigSetFolderChooser({});
    load("/archive\ndir " + root + "/gone2\n");
    // Nobody can be asked, so the result is the same as after a Cancel.
    EXPECT_FALSE(config.CheckDirectories(data));
}

} // namespace
