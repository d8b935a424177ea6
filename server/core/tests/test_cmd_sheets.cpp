// The report-sheet, note and alarm-test commands over the client protocol, on an engine with
// a reading user restricted to one device, an operating user and an administrator; and the
// fresh-id rule of stored definitions on a configuration store of its own under the fake
// clock.
#include "core/commands/cmd_sheets.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "alarms/alarm_manager.h"
#include "base/config.h"
#include "base/status.h"
#include "common/call_data.h"
#include "common/cfg.h"
#include "common/pbuf.h"
#include "common/sys/time.h"
#include "common/vqxs_packet.h"
#include "config_home.h"
#include "core/access.h"
#include "core/server.h"
#include "core/site.h"
#include "core/users.h"
#include "engine_home.h"
#include "vqx_client.h"
#include "vqx_test.h"

namespace {

std::string sheets_bytes(const pbuf_t &b) {
    return std::string(reinterpret_cast<const char *>(b.data), b.length);
}

// A sized alarm-test request: the name record, or the name-and-flag record.
std::string sheets_alarm_request(const char *name, int flag = -1) {
    pbuf_t b;
    pbuf_init(&b);
    if (flag < 0) {
        call_data_string_t rec{};
        snprintf(rec.string, sizeof rec.string, "%s", name);
        EXPECT_EQ(call_data_encode(&b, call_data_string_b, &rec), 0);
    } else {
        call_data_string_bool_t rec{};
        snprintf(rec.string, sizeof rec.string, "%s", name);
        rec.flag = flag != 0;
        EXPECT_EQ(call_data_encode(&b, call_data_string_bool, &rec), 0);
    }
    std::string out = sheets_bytes(b);
    pbuf_free(&b);
    return out;
}

std::string sheets_u32(uint32_t v) {
    pbuf_t b;
    pbuf_init(&b);
    pbuf_put_u32(&b, v);
    std::string out = sheets_bytes(b);
    pbuf_free(&b);
    return out;
}

// A configuration text as a client sends it: NUL-ended.
std::string sheets_text(const std::string &text) {
    return text + std::string(1, '\0');
}

// The items of a section of a tree: (key value, "name" value) in order.
std::vector<std::pair<std::string, std::string>> sheets_items(cfg_node_t *tree, const char *section,
                                                              const char *key) {
    std::vector<std::pair<std::string, std::string>> out;
    cfg_iter_t it;
    cfg_children_begin(tree, section, &it);
    while (void *item = cfg_iter_next_item(&it)) {
        auto *n = static_cast<cfg_node_t *>(item);
        const char *k = cfg_get_value(tree, n, key);
        const char *name = cfg_get_value(tree, n, "name");
        out.emplace_back(k ? k : "-", name ? name : "-");
    }
    return out;
}

// Users: "ola" reads and sees device 12 only, "olek" operates, "ala" administers.
class SheetCommands : public ::testing::Test {
  protected:
    void SetUp() override {
        vqxs_user_delays_reset();
        const char *values[][3] = {
            {"user/1", "login", "ola"},       {"user/1", "id", "ola"},
            {"user/1", "rights", "r"},        {"user/2", "login", "olek"},
            {"user/2", "id", "olek"},         {"user/2", "rights", "w"},
            {"user/3", "login", "ala"},       {"user/3", "id", "ala"},
            {"user/3", "rights", "a"},        {"dev_rights/1", "user", "ola"},
            {"dev_rights/1", "device", "12"}, {"sheet/1", "id", "70000"},
            {"sheet/1", "name", "Dzienny"},   {"sheet/1/var/1", "var_name", "0000/Piec/T"},
        };
        engine_test::write_config(home_, values, {"user/1", "user/2", "user/3"});
        ports_ = engine_test::open_service(srv_, home_);
        ASSERT_FALSE(ports_.empty());
        users_.set_port(ports_[0]);
    }
    void TearDown() override {
        users_.clear();
        srv_.close(nullptr);
    }
    // A connection logged in as user (one per user, kept).
    vqx_test::vqx_client &as(const std::string &user) { return users_.as(user); }
    int call(const std::string &user, uint32_t command, const std::string &data,
             std::string *out = nullptr) {
        return users_.call(user, command, data, out);
    }
    // The items of a section of the running configuration.
    std::vector<std::pair<std::string, std::string>> stored(const char *section,
                                                            const char *key = "id") {
        cfg_node_t *tree = vqxs_config_lock(srv_.cfg());
        auto out = sheets_items(tree, section, key);
        vqxs_config_unlock(srv_.cfg());
        return out;
    }
    // Command 55's answer parsed back into a tree's sheet items.
    std::vector<std::pair<std::string, std::string>> sheet_reply(const std::string &reply) {
        pbuf_t b;
        pbuf_init(&b);
        EXPECT_EQ(pbuf_assign(&b, reply.data(), static_cast<uint32_t>(reply.size())), 0);
        const char *text = nullptr;
        uint32_t len = 0;
        std::vector<std::pair<std::string, std::string>> out;
        if (pbuf_get_string_ref(&b, &text, &len) == 0) {
            EXPECT_EQ(pbuf_cursor(&b), b.length);
            cfg_node_t tree;
            cfg_init(&tree);
            EXPECT_EQ(cfg_parse_text(&tree, text), 0);
            out = sheets_items(&tree, "sheet", "id");
            cfg_destroy(&tree);
        } else {
            // An empty text travels as the string "" (length 1).
            EXPECT_EQ(reply, sheets_u32(1) + std::string(1, '\0'));
        }
        pbuf_free(&b);
        return out;
    }
    vqxs::alarm_manager *alarms() { return srv_.site()->alarm_manager(); }

    engine_test::engine_home home_;
    vqxs::main srv_;
    std::vector<uint16_t> ports_;
    engine_test::user_clients users_;
};

TEST_F(SheetCommands, EachCommandNeedsItsRight) {
    const std::string sheet = sheets_text("/sheet/1\nid 65536\nname Nowy\n");
    const std::string note = sheets_text("/note/1\nid 0\ntext x\n");
    const std::string def = sheets_text("/note_record_def/1\nname Pomiar\n");
    struct {
        uint32_t command;
        std::string data;
        const char *denied; // a user without the command's right
        const char *allowed;
        int answer; // of the allowed user
    } cases[] = {
        {16, sheets_alarm_request("A"), "olek", "ala", 0},
        {24, sheets_alarm_request("A"), "olek", "ala", 0},
        {33, sheets_alarm_request("A"), "olek", "ala", 0},
        {39, sheets_alarm_request("A", 0), "olek", "ala", 0},
        {46, sheets_alarm_request("A"), "olek", "ala", 0},
        {63, sheets_alarm_request("A"), "olek", "ala", 0},
        {52, sheet, "ola", "olek", 0},
        {53, sheets_u32(1), "ola", "olek", 0},
        {58, note, "ola", "olek", 0},
        {59, sheets_u32(1), "ola", "olek", 0},
        {60, def, "ola", "olek", 0},
        {61, sheets_u32(7) + "Pomiar" + std::string(1, '\0'), "ola", "olek", 0},
        {51, sheet, nullptr, "ola", 0},
        {55, sheets_u32(VQXS_SHEET_ID_NEW), nullptr, "ola", 0},
        // No such info-pack table.
        {56, sheets_u32(5) + sheets_u32(4) + "tab" + std::string(1, '\0'), nullptr, "ala",
         VQXS_E_INTERNAL},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.command);
        if (c.denied != nullptr) {
            EXPECT_EQ(call(c.denied, c.command, c.data), VQXS_E_ACCESS_DENIED);
        }
        EXPECT_EQ(call(c.allowed, c.command, c.data), c.answer);
    }
}

TEST_F(SheetCommands, StoredSheetIsReplacedKeepingItsIdAndDeleted) {
    // A new sheet gets a fresh id near the current time.
    const uint32_t before = sys_time_now();
    ASSERT_EQ(call("olek", 52, sheets_text("/sheet/5\nid 65536\nname Nowy\ntitle T\n")), 0);
    auto items = stored("sheet");
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0], (std::pair<std::string, std::string>{"70000", "Dzienny"}));
    const uint32_t fresh = static_cast<uint32_t>(std::stoul(items[1].first));
    EXPECT_GE(fresh, before - 1);
    EXPECT_LE(fresh, sys_time_now());
    EXPECT_EQ(items[1].second, "Nowy");

    // The stored id again, under another section name and with its "var" list gone: it
    // replaces the stored sheet, whose id stays.
    ASSERT_EQ(call("olek", 52, sheets_text("/sheet/9\nid 70000\nname Tygodniowy\n")), 0);
    items = stored("sheet");
    ASSERT_EQ(items.size(), 2u);
    std::string reply;
    ASSERT_EQ(call("ola", 55, sheets_u32(70000), &reply), 0);
    EXPECT_EQ(sheet_reply(reply),
              (std::vector<std::pair<std::string, std::string>>{{"70000", "Tygodniowy"}}));
    {
        cfg_node_t *tree = vqxs_config_lock(srv_.cfg());
        EXPECT_EQ(cfg_get_value_at(tree, "sheet/1/var/1", "var_name"), nullptr);
        vqxs_config_unlock(srv_.cfg());
    }

    // Deleted by id; a second delete finds nothing and is no error; the file holds it too.
    ASSERT_EQ(call("olek", 53, sheets_u32(70000)), 0);
    EXPECT_EQ(call("olek", 53, sheets_u32(70000)), 0);
    items = stored("sheet");
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].first, std::to_string(fresh));
    cfg_node_t file;
    cfg_init(&file);
    ASSERT_EQ(cfg_load(&file, home_.path(VQXS_PATH_CONFIG).c_str()), 0);
    EXPECT_EQ(sheets_items(&file, "sheet", "id"), items);
    cfg_destroy(&file);

    // Every change left a backup of the configuration files.
    size_t backups = 0;
    for (const auto &e : std::filesystem::directory_iterator(home_.path(VQXS_PATH_BACKUP)))
        backups += e.is_directory() ? 1 : 0;
    EXPECT_EQ(backups, 4u);
}

TEST_F(SheetCommands, NotesAndNoteDefinitionsAreStoredByKey) {
    ASSERT_EQ(call("olek", 58, sheets_text("/note/1\ntext pierwsza\n")), 0); // no id: new
    auto notes = stored("note");
    ASSERT_EQ(notes.size(), 1u);
    const std::string id = notes[0].first;
    EXPECT_NE(id, "0");
    ASSERT_EQ(call("olek", 58, sheets_text("/note/x\nid " + id + "\ntext druga\n")), 0);
    {
        cfg_node_t *tree = vqxs_config_lock(srv_.cfg());
        auto items = sheets_items(tree, "note", "text");
        vqxs_config_unlock(srv_.cfg());
        ASSERT_EQ(items.size(), 1u);
        EXPECT_EQ(items[0].first, "druga");
    }
    ASSERT_EQ(call("olek", 59, sheets_u32(static_cast<uint32_t>(std::stoul(id)))), 0);
    EXPECT_TRUE(stored("note").empty());

    // Definitions by name: the same name replaces, the last item of the text is the one.
    ASSERT_EQ(call("olek", 60, sheets_text("/note_record_def/1\nname Pomiar\nunit C\n")), 0);
    ASSERT_EQ(call("olek", 60,
                   sheets_text("/note_record_def/1\nname Inny\n"
                               "/note_record_def/2\nname Pomiar\nunit K\n")),
              0);
    auto defs = stored("note_record_def", "unit");
    ASSERT_EQ(defs.size(), 1u);
    EXPECT_EQ(defs[0], (std::pair<std::string, std::string>{"K", "Pomiar"}));
    // A definition without a name, and texts without an item, are refused.
    EXPECT_EQ(call("olek", 60, sheets_text("/note_record_def/1\nunit C\n")), VQXS_E_INTERNAL);
    EXPECT_EQ(call("olek", 52, sheets_text("/note/1\nid 5\n")), VQXS_E_INTERNAL);
    EXPECT_EQ(call("olek", 58, ""), VQXS_E_INTERNAL);
    // A token the parser cannot hold answers the parser's code; nothing changed.
    EXPECT_EQ(call("olek", 60, sheets_text("/note_record_def/1\nname " + std::string(2000, 'x'))),
              SYS_E_INTERNAL);
    // A name no definition has deletes nothing; the stored one goes by its name.
    ASSERT_EQ(call("olek", 61, sheets_u32(6) + "Inny." + std::string(1, '\0')), 0);
    EXPECT_EQ(stored("note_record_def").size(), 1u);
    ASSERT_EQ(call("olek", 61, sheets_u32(7) + "Pomiar" + std::string(1, '\0')), 0);
    EXPECT_TRUE(stored("note_record_def").empty());
    // Short delete requests.
    EXPECT_EQ(call("olek", 59, "ab"), VQXS_E_INTERNAL);
    EXPECT_EQ(call("olek", 61, ""), VQXS_E_INTERNAL);
}

TEST_F(SheetCommands, SheetDefinitionByNumber) {
    std::string reply;
    ASSERT_EQ(call("ola", 55, sheets_u32(VQXS_SHEET_ID_NEW), &reply), 0);
    EXPECT_EQ(sheet_reply(reply), (std::vector<std::pair<std::string, std::string>>{
                                      {"65536", VQXS_SHEET_DEFAULT_NAME}}));
    ASSERT_EQ(call("ola", 55, sheets_u32(70000), &reply), 0);
    EXPECT_EQ(sheet_reply(reply),
              (std::vector<std::pair<std::string, std::string>>{{"70000", "Dzienny"}}));
    // Its lists come along.
    EXPECT_NE(reply.find("var_name"), std::string::npos);
    // No stored sheet of that id, and a device "ola" may not see: empty texts.
    for (uint32_t number : {70001u, 65535u, 3u}) {
        SCOPED_TRACE(number);
        ASSERT_EQ(call("ola", 55, sheets_u32(number), &reply), 0);
        EXPECT_TRUE(sheet_reply(reply).empty());
    }
    // A device she may see but the site does not have: nothing to make a sheet of.
    ASSERT_EQ(call("ola", 55, sheets_u32(12), &reply), 0);
    EXPECT_TRUE(sheet_reply(reply).empty());
    EXPECT_EQ(call("ola", 55, "ab"), VQXS_E_INTERNAL);
}

TEST_F(SheetCommands, RenderAndInfoPackChecksComeFirst) {
    struct {
        uint32_t command;
        std::string data;
        int answer;
    } cases[] = {
        {51, sheets_text("/note/1\nid 5\n"), VQXS_E_INTERNAL}, // no sheet
        {51, "", VQXS_E_INTERNAL},
        {51, sheets_text("/sheet/1\nname " + std::string(2000, 'x')), SYS_E_INTERNAL},
        // A variable of a device she may not see.
        {51, sheets_text("/sheet/1\nid 70000\n/sheet/1/var/1\nvar_name 0000/Piec/T\nvar_pos 0\n"),
         VQXS_E_INTERNAL},
        {56, sheets_u32(5), VQXS_E_INTERNAL}, // no table name
        // A table name cut to 80 characters, of no device she may see.
        {56, sheets_u32(5) + sheets_u32(200) + std::string(199, 't') + std::string(1, '\0'),
         VQXS_E_INTERNAL},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.command);
        EXPECT_EQ(call("ola", c.command, c.data), c.answer);
    }
}

TEST_F(SheetCommands, AlarmTestsMarkActionsOfTheirSourceKind) {
    // The marks are looked at before any evaluation takes them: the manager's thread stops.
    alarms()->close();
    auto fill = [this] {
        ASSERT_EQ(vqxs_alarm_manager_lock(alarms()), 0);
        for (auto &list : alarms()->actions) {
            list.clear();
            for (const char *n : {"Awaria", "Inna", "Awaria"}) {
                vqxs_alarm_action_t a{};
                snprintf(a.name, sizeof a.name, "%s", n);
                list.push_back(a);
            }
        }
        alarms()->db_check_stamp = 0;
        ASSERT_EQ(vqxs_alarm_manager_unlock(alarms()), 0);
    };
    struct {
        uint32_t command;
        int kind;
        int flag; // -1: the name record
        const char *name;
        std::vector<int> marked;
    } cases[] = {
        {16, VQXS_ALARM_SOURCE_DEVICE, -1, "Awaria", {1, 0, 0}},
        {24, VQXS_ALARM_SOURCE_VARIABLE, -1, "Inna", {0, 1, 0}},
        {24, VQXS_ALARM_SOURCE_VARIABLE, -1, "Brak", {0, 0, 0}}, // no match: nothing changes
        {63, VQXS_ALARM_SOURCE_LOG, -1, "Awaria", {1, 0, 0}},
        {33, VQXS_ALARM_SOURCE_DATABASE, -1, "Awaria", {1, 0, 0}},
        {39, VQXS_ALARM_SOURCE_GENERAL, 0, "Awaria", {1, 0, 0}},
        {39, VQXS_ALARM_SOURCE_GENERAL, 1, "Awaria", {1, 0, 1}},
        {46, VQXS_ALARM_SOURCE_REPORT, -1, "Awaria", {1, 0, 0}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.command) + " " + c.name + " " + std::to_string(c.flag));
        fill();
        ASSERT_EQ(call("ala", c.command, sheets_alarm_request(c.name, c.flag)), 0);
        ASSERT_EQ(vqxs_alarm_manager_lock(alarms()), 0);
        for (int kind = 0; kind < VQXS_ALARM_SOURCE_COUNT; ++kind) {
            const auto &list = alarms()->actions[kind];
            for (size_t i = 0; i < list.size(); ++i) {
                int want = kind == c.kind ? c.marked[i] : 0;
                EXPECT_EQ(list[i].test_request, want) << "kind " << kind << " item " << i;
                EXPECT_STREQ(list[i].test_user, want ? "ala" : "");
            }
        }
        EXPECT_EQ(alarms()->db_check_stamp,
                  c.kind == VQXS_ALARM_SOURCE_DATABASE ? VQXS_ALARM_DB_CHECK_NOW : 0);
        ASSERT_EQ(vqxs_alarm_manager_unlock(alarms()), 0);
    }

    // A record whose size field does not match, a short one, and the flag record sent to a
    // command that takes the name record.
    std::string bad = sheets_alarm_request("Awaria");
    bad[0] = static_cast<char>(bad[0] + 1);
    for (const std::string &data : {bad, std::string("ab"), sheets_alarm_request("Awaria", 1)}) {
        fill();
        EXPECT_EQ(call("ala", 16, data), VQXS_E_INTERNAL);
        EXPECT_EQ(alarms()->actions[VQXS_ALARM_SOURCE_DEVICE][0].test_request, 0);
    }
}

// Stores straight into a configuration store under the fake clock.
class SheetStore : public ::testing::Test {
  protected:
    void SetUp() override { sys_fake_clock_install(1000000, kNow, 0); }
    void TearDown() override { sys_fake_clock_remove(); }
    int store(int section, const std::string &text, std::string *key) {
        try {
            return vqxs_definition_store(home_.cfg(), section, text.c_str(), key);
        } catch (const vqxs::error &e) {
            return e.status();
        }
    }
    static constexpr uint32_t kNow = 1760000000;
    vqx_test::config_home home_{"vqx_sheets_"};
};

TEST_F(SheetStore, NewItemsInTheSameSecondGetDescendingIds) {
    struct {
        int section;
        const char *text;
        uint32_t expected;
    } cases[] = {
        {VQXS_DEF_SHEET, "/sheet/1\nid 65536\nname A\n", kNow},
        {VQXS_DEF_SHEET, "/sheet/1\nname B\n", kNow - 1}, // a missing id is new too
        {VQXS_DEF_SHEET, "/sheet/1\nid 65536\nname C\n", kNow - 2},
        {VQXS_DEF_NOTE, "/note/1\nid 0\ntext a\n", kNow},
        {VQXS_DEF_NOTE, "/note/1\ntext b\n", kNow - 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        std::string key;
        ASSERT_EQ(store(c.section, c.text, &key), 0);
        EXPECT_EQ(key, std::to_string(c.expected));
    }
    // All kept, each under its own section name although every request used "1".
    cfg_node_t *tree = vqxs_config_lock(home_.cfg());
    auto sheets = sheets_items(tree, "sheet", "id");
    auto notes = sheets_items(tree, "note", "id");
    vqxs_config_unlock(home_.cfg());
    EXPECT_EQ(sheets.size(), 3u);
    EXPECT_EQ(notes.size(), 2u);

    // A second later the freed time is taken again from the top.
    sys_fake_clock_advance(1000);
    std::string key;
    ASSERT_EQ(store(VQXS_DEF_SHEET, "/sheet/1\nname D\n", &key), 0);
    EXPECT_EQ(key, std::to_string(kNow + 1));
    ASSERT_EQ(store(VQXS_DEF_SHEET, "/sheet/1\nname E\n", &key), 0);
    EXPECT_EQ(key, std::to_string(kNow - 3)); // kNow + 1 .. kNow - 2 are taken
}

} // namespace
