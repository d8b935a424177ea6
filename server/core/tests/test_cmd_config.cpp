// The identity, configuration, log, password and count commands over the client protocol, on a
// service engine with three accounts: "adam" (administer), "olga" (operate) and "ola" (read).
#include "core/commands/cmd_config.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "base/config.h"
#include "base/config_secrets.h"
#include "base/status.h"
#include "common/call_data.h"
#include "common/cfg.h"
#include "common/log_reader.h"
#include "common/pbuf.h"
#include "common/vqxs_packet.h"
#include "core/server.h"
#include "core/site.h"
#include "core/users.h"
#include "core/vars.h"
#include "db/buffered.h"
#include "db/vqxdb.h"
#include "devices/db_cache.h"
#include "engine_home.h"
#include "vqx_client.h"
#include "vqx_test.h"

namespace {

// The bytes of a request built with the packet buffer.
template <class F> std::string cmd_config_request(F &&fill) {
    pbuf_t pb;
    pbuf_init(&pb);
    EXPECT_EQ(fill(&pb), 0);
    std::string out(reinterpret_cast<const char *>(pb.data), pb.length);
    pbuf_free(&pb);
    return out;
}

std::string cmd_config_strings(const std::string &a, const std::string &b) {
    return cmd_config_request([&](pbuf_t *pb) {
        int rc = pbuf_put_string(pb, a.c_str());
        return rc != 0 ? rc : pbuf_put_string(pb, b.c_str());
    });
}

std::string cmd_config_write_request(uint8_t mode, const std::string &text) {
    return cmd_config_request([&](pbuf_t *pb) {
        int rc = pbuf_put_u8(pb, mode);
        return rc != 0 ? rc : pbuf_put_string(pb, text.c_str());
    });
}

// A reply's strings, one after another.
std::vector<std::string> cmd_config_reply_strings(const std::string &data) {
    pbuf_t pb;
    pbuf_init(&pb);
    EXPECT_EQ(pbuf_assign(&pb, data.data(), static_cast<uint32_t>(data.size())), 0);
    std::vector<std::string> out;
    for (int i = 0; i < 16 && pbuf_cursor(&pb) < pb.length; ++i) {
        const char *s = nullptr;
        uint32_t len = 0;
        if (pbuf_get_string_ref(&pb, &s, &len) != 0) break;
        out.emplace_back(s, len);
    }
    pbuf_free(&pb);
    return out;
}

// Seconds since 1970 of a local time.
int32_t cmd_config_local(int year, int month, int day) {
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = 12;
    tm.tm_isdst = -1;
    return static_cast<int32_t>(mktime(&tm));
}

constexpr char cmd_config_smtp_secret[] = "tajne smtp";

class ConfigCommands : public ::testing::Test {
  protected:
    void SetUp() override {
        vqxs_user_delays_reset();
        // Each user's password is the login and "1".
        const std::string adam = engine_test::client_digest("adam1"),
                          olga = engine_test::client_digest("olga1"),
                          ola = engine_test::client_digest("ola1");
        const char *values[][3] = {
            {"user/1", "password", adam.c_str()},
            {"user/2", "password", olga.c_str()},
            {"user/3", "password", ola.c_str()},
            {"user/1", "login", "adam"},
            {"user/1", "rights", "a"},
            {"user/2", "login", "olga"},
            {"user/2", "rights", "w"},
            {"user/3", "login", "ola"},
            {"user/3", "rights", "r"},
            {"alarm/output/1", "type", "email"},
            {"alarm/output/1", "smtp_user", "alarmy"},
            {"alarm/output/1", "smtp_password", cmd_config_smtp_secret},
            {"user_var/1", "name", "zadana"},
            {"user_var/1", "info", "x3.1|C|888.8|6|4|f830|157c|7fff|d7|8"},
            {"user_var/1", "type", "1"},
        };
        engine_test::write_config(home_, values);
        ports_ = engine_test::open_service(srv_, home_);
        ASSERT_FALSE(ports_.empty());
    }
    void TearDown() override {
        clients_.clear();
        srv_.close(nullptr);
    }

    // A new connection, logged in as login (password login + "1") unless login is NULL.
    vqx_test::vqx_client &connect(const char *login) {
        clients_.push_back(std::make_unique<vqx_test::vqx_client>());
        vqx_test::vqx_client &c = *clients_.back();
        EXPECT_EQ(c.connect("inet:tcp/127.0.0.1/" + std::to_string(ports_[0])), 0);
        if (login != nullptr) {
            vqx_test::packet rep;
            EXPECT_EQ(c.login(login, engine_test::client_digest((std::string(login) + "1").c_str()),
                              &rep),
                      0);
            EXPECT_EQ(rep.header.parameter, 0u) << login;
        } else {
            vqx_test::text_reply t;
            EXPECT_EQ(c.text("ver", &t), 0);
        }
        return c;
    }
    void disconnect(vqx_test::vqx_client &c) {
        c.close();
        ASSERT_TRUE(vqx_test::wait_until(
            [&] { return vqxs_clients_count(srv_.clients()) == clients_open() - 1; }));
        for (auto it = clients_.begin(); it != clients_.end(); ++it) {
            if (it->get() == &c) {
                clients_.erase(it);
                break;
            }
        }
    }
    void write_from_the_only_client(uint8_t mode, size_t backups_made);
    uint32_t clients_open() const { return static_cast<uint32_t>(clients_.size()); }

    static int call(vqx_test::vqx_client &c, uint32_t command, const std::string &data,
                    std::string *out = nullptr) {
        vqx_test::packet rep;
        EXPECT_EQ(c.request(command, 0, data, &rep), 0);
        if (out != nullptr) *out = rep.data;
        return vqxs_packet_code(rep.header.parameter);
    }

    std::string stored(const char *path, const char *key) {
        vqxs::config_hold hold(srv_.cfg());
        const char *v = cfg_get_value_at(hold.tree(), path, key);
        return v != nullptr ? v : "<none>";
    }

    engine_test::engine_home home_;
    vqxs::main srv_;
    std::vector<uint16_t> ports_;
    std::vector<std::unique_ptr<vqx_test::vqx_client>> clients_;
};

TEST_F(ConfigCommands, EachCommandNeedsItsRight) {
    vqx_test::vqx_client &nobody = connect(nullptr);
    vqx_test::vqx_client &ola = connect("ola");
    vqx_test::vqx_client &olga = connect("olga");
    struct row {
        vqx_test::vqx_client *who;
        uint32_t command;
        std::string data;
        bool denied;
    };
    const std::string ola_pw = engine_test::client_digest("nowe");
    const row rows[] = {
        {&nobody, 4, "", true},
        {&nobody, 11, "", true},
        {&nobody, 42, cmd_config_strings("ola", ola_pw), true},
        {&nobody, 43, cmd_config_strings("ola", ola_pw), true},
        {&ola, 4, "", false},
        {&ola, 18, "", false},
        {&ola, 23, "", false},
        {&ola, 32, "", false},
        {&ola, 57, "", false},
        {&ola, 11, "", false},
        {&ola, 12, cmd_config_write_request(0, "/a\nb c\n"), true},
        {&olga, 12, cmd_config_write_request(0, "/a\nb c\n"), true},
        {&ola, 21, "", true}, // setting variables needs operate
        {&ola, 43, cmd_config_strings("adam", ola_pw), true},
        // Another user's stored passwords are the administrator's to check.
        {&olga, 42, cmd_config_strings("adam", ola_pw), true},
        {&olga, 42, cmd_config_strings("olga", ola_pw), false},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.command);
        int status = call(*r.who, r.command, r.data);
        EXPECT_EQ(status == VQXS_E_ACCESS_DENIED, r.denied) << std::hex << status;
    }
}

TEST_F(ConfigCommands, IdentityDatabasePathCountsAndMessagesFlag) {
    vqx_test::vqx_client &ola = connect("ola");
    std::string out;
    ASSERT_EQ(call(ola, 4, "", &out), 0);
    auto strings = cmd_config_reply_strings(out);
    ASSERT_EQ(strings.size(), 3u);
    EXPECT_EQ(strings[0], srv_.banner());
    EXPECT_EQ(strings[1], srv_.system_name());
    EXPECT_EQ(strings[2], srv_.hardware());

    ASSERT_EQ(call(ola, 18, "", &out), 0);
    EXPECT_EQ(out, srv_.db_path() + std::string(1, '\0'));
    EXPECT_NE(out.find("cache_fdb.dat"), std::string::npos);

    // A service counts its connections; the second one is not logged in.
    connect(nullptr);
    ASSERT_EQ(call(ola, 32, "", &out), 0);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(static_cast<uint8_t>(out[0]) | static_cast<uint8_t>(out[1]) << 8, 2);

    // Nine device-type counts behind their size.
    ASSERT_EQ(call(ola, 57, "", &out), 0);
    std::string want(40, '\0');
    want[0] = 40;
    EXPECT_EQ(out, want);

    srv_.set_server_messages(true);
    ASSERT_EQ(call(ola, 23, "", &out), 0);
    EXPECT_TRUE(out.empty());
    EXPECT_FALSE(srv_.server_messages());
}

TEST_F(ConfigCommands, ConfigurationSecretsOnlyForAdministrators) {
    std::string text;
    ASSERT_EQ(call(connect("ola"), 11, "", &text), 0);
    auto shown = cmd_config_reply_strings(text);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].find(cmd_config_smtp_secret), std::string::npos);
    EXPECT_EQ(shown[0].find(engine_test::client_digest("adam1")), std::string::npos);
    EXPECT_EQ(shown[0].find("pbkdf2"), std::string::npos);
    EXPECT_NE(shown[0].find("smtp_password " VQXS_CONFIG_SECRET_PLACEHOLDER), std::string::npos);
    EXPECT_NE(shown[0].find("alarmy"), std::string::npos);

    ASSERT_EQ(call(connect("adam"), 11, "", &text), 0);
    auto real = cmd_config_reply_strings(text);
    ASSERT_EQ(real.size(), 1u);
    EXPECT_NE(real[0].find(cmd_config_smtp_secret), std::string::npos);
    EXPECT_NE(real[0].find("login adam"), std::string::npos);
}

TEST_F(ConfigCommands, WriteRefusedWhileAnotherClientIsConnectedOrForAnInvalidMode) {
    vqx_test::vqx_client &adam = connect("adam");
    vqx_test::vqx_client &other = connect(nullptr);
    const std::string text = "/site\nname Nowa\n";
    const std::string name = stored("site", "name");
    EXPECT_EQ(call(adam, 12, cmd_config_write_request(0, text)), VQXS_E_SERVER_ACCESS);
    disconnect(other);

    for (uint8_t mode : {3, 255}) {
        SCOPED_TRACE(mode);
        EXPECT_EQ(call(adam, 12, cmd_config_write_request(mode, text)), VQXS_E_VQXC_DATA);
    }
    // Nothing was changed and the engine still answers.
    EXPECT_EQ(stored("site", "name"), name);
    EXPECT_EQ(call(adam, 4, ""), 0);
    EXPECT_TRUE(srv_.site() != nullptr && srv_.site()->running());

    // A text that does not parse: refused before anything is torn down.
    std::string bad = "/x\nk " + std::string(CFG_TOKEN_SIZE + 1, 'v') + "\n";
    EXPECT_EQ(call(adam, 12, cmd_config_write_request(0, bad)), 0x20000002);
    EXPECT_EQ(call(adam, 4, ""), 0);
}

// The only client writes the configuration it read, with a change of its own; the placeholder
// a reader without the administer bit would have seen keeps the stored secret.
TEST_F(ConfigCommands, WriteFromTheOnlyClientRestartsWithTheNewConfiguration) {
    for (uint8_t mode : {0, 1, 2}) {
        SCOPED_TRACE(mode);
        write_from_the_only_client(mode, static_cast<size_t>(mode) + 1);
    }
}

void ConfigCommands::write_from_the_only_client(uint8_t mode, size_t backups_made) {
    vqx_test::vqx_client &adam = connect("adam");
    std::string out;
    ASSERT_EQ(call(adam, 11, "", &out), 0);
    std::string masked;
    ASSERT_EQ(vqxs_config_mask_secrets_text(cmd_config_reply_strings(out).at(0).c_str(), &masked),
              0);
    masked += "/site\nname Nowa\n";
    const std::string adam_password = stored("user/1", "password");
    const std::string backups = home_.path(VQXS_PATH_BACKUP).string();

    ASSERT_EQ(call(adam, 12, cmd_config_write_request(mode, masked)), 0);
    EXPECT_EQ(stored("site", "name"), "Nowa");
    EXPECT_EQ(stored("alarm/output/1", "smtp_password"), cmd_config_smtp_secret);
    EXPECT_EQ(stored("user/1", "password"), adam_password);
    // The file written through the store carries the same.
    cfg_node_t file;
    cfg_init(&file);
    ASSERT_EQ(cfg_load(&file, home_.path(VQXS_PATH_CONFIG).c_str()), 0);
    EXPECT_STREQ(cfg_get_value_at(&file, "alarm/output/1", "smtp_password"),
                 cmd_config_smtp_secret);
    EXPECT_STREQ(cfg_get_value_at(&file, "site", "name"), "Nowa");
    cfg_destroy(&file);
    // The configuration before the change was backed up.
    size_t folders = 0;
    for (const auto &e : std::filesystem::directory_iterator(backups))
        folders += e.is_directory() && std::filesystem::exists(e.path() / "vqxs.cfg") ? 1 : 0;
    EXPECT_EQ(folders, backups_made);

    // The engine runs on with the same connection, and the stored password still logs in.
    EXPECT_EQ(call(adam, 4, ""), 0);
    EXPECT_TRUE(srv_.site() != nullptr && srv_.site()->running());
    disconnect(adam);
    disconnect(connect("adam"));
}

TEST_F(ConfigCommands, LogLinesByLevelAndTime) {
    const std::string log = (home_.path(VQXS_PATH_LOG) / "vqxs.log").string();
    {
        std::ofstream out(log, std::ios::app);
        ASSERT_TRUE(out.good());
        out << "2019.06.01 12:00:00.000 ERR cmdcfg old error\n"
            << "2021.06.01 12:00:00.000 CRT cmdcfg critical\n"
            << "2021.06.01 12:00:01.000 ERR cmdcfg error\n"
            << "2021.06.01 12:00:02.000 WRN cmdcfg warning\n"
            << "2021.06.01 12:00:03 INF cmdcfg info\n"
            << "2021.06.01 12:00:04.000 XXX cmdcfg not a level\n";
    }
    vqx_test::vqx_client &ola = connect("ola");
    struct row {
        int32_t level;
        int32_t first;
        std::vector<std::string> texts; // newest first
    };
    const int32_t in_2020 = cmd_config_local(2020, 1, 1);
    const row rows[] = {
        {3, in_2020, {"cmdcfg error", "cmdcfg critical"}},
        {6, in_2020, {"cmdcfg info", "cmdcfg warning", "cmdcfg error", "cmdcfg critical"}},
        {3, 0, {"cmdcfg error", "cmdcfg critical", "cmdcfg old error"}},
        {1, 0, {}},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(testing::Message() << "level " << r.level << " first " << r.first);
        log_read_request_t q{r.level, r.first, 0};
        std::string request = cmd_config_request(
            [&](pbuf_t *pb) { return call_data_encode(pb, log_entry_serialize, &q); });
        std::string out;
        ASSERT_EQ(call(ola, 22, request, &out), 0);
        pbuf_t pb;
        pbuf_init(&pb);
        ASSERT_EQ(pbuf_assign(&pb, out.data(), static_cast<uint32_t>(out.size())), 0);
        log_list_t list;
        log_list_init(&list);
        ASSERT_EQ(call_data_decode(&pb, log_list_serialize, &list), 0);
        EXPECT_EQ(list.level, r.level);
        std::vector<std::string> texts;
        for (log_entry_t *e = list.first; e != nullptr; e = e->next) {
            EXPECT_LE(e->level, r.level);
            if (strncmp(e->text, "cmdcfg", 6) == 0) texts.emplace_back(e->text);
        }
        EXPECT_EQ(texts, r.texts);
        log_list_free(&list);
        pbuf_free(&pb);
    }

    // Since the engine's open: the lines dated before it are left out, the engine's own are in.
    log_read_request_t since{7, 0, 1};
    std::string request = cmd_config_request(
        [&](pbuf_t *pb) { return call_data_encode(pb, log_entry_serialize, &since); });
    std::string out;
    ASSERT_EQ(call(ola, 22, request, &out), 0);
    EXPECT_EQ(out.find("cmdcfg old error"), std::string::npos);
    EXPECT_EQ(out.find("cmdcfg critical"), std::string::npos);
    EXPECT_NE(out.find("start <"), std::string::npos);

    // A request whose size field does not match.
    request[0] = static_cast<char>(request[0] + 1);
    EXPECT_EQ(call(ola, 22, request), VQXS_E_SYSTEM);
}

TEST_F(ConfigCommands, SetVariableStoresUserVariablesAndRefusesUnknownOnes) {
    vqx_test::vqx_client &olga = connect("olga");
    auto request = [](const char *name, uint16_t raw, bool valid) {
        uint8_t value[2] = {static_cast<uint8_t>(raw), static_cast<uint8_t>(raw >> 8)};
        call_data_string_blob_bool_t rec{};
        snprintf(rec.string, sizeof rec.string, "%s", name);
        rec.blob = value;
        rec.blob_size = sizeof value;
        rec.flag = valid;
        return cmd_config_request(
            [&](pbuf_t *pb) { return call_data_encode(pb, call_data_string_blob_bool, &rec); });
    };
    ASSERT_EQ(call(olga, 21, request("zadana", 215, true)), 0);
    {
        vqxs_vars_t *vars = srv_.site()->vars();
        ASSERT_EQ(vqxs_var_lock(vars), 0);
        vqxs_var_t *v = vqxs_var_find(vars, "zadana");
        ASSERT_NE(v, nullptr);
        EXPECT_TRUE(v->valid);
        EXPECT_EQ(v->value[0] | v->value[1] << 8, 215);
        vqxs_var_unlock(vars);
    }
    EXPECT_EQ(call(olga, 21, request("brak/zmiennej", 1, true)), VQXS_E_UNKNOWN);
    std::string bad = request("zadana", 1, true);
    bad.pop_back();
    EXPECT_EQ(call(olga, 21, bad), VQXS_E_SYSTEM);
}

TEST_F(ConfigCommands, PasswordSetAndReuseCheck) {
    vqx_test::vqx_client &ola = connect("ola");
    vqx_test::vqx_client &adam = connect("adam");
    const std::string fresh = engine_test::client_digest("swieze");
    const std::string other = engine_test::client_digest("inne");

    // Her own password, then another by the administrator.
    ASSERT_EQ(call(ola, 43, cmd_config_strings("ola", fresh)), 0);
    std::string out;
    struct row {
        vqx_test::vqx_client *who;
        const char *login;
        const std::string *password;
        bool unused;
    };
    const row rows[] = {
        {&ola, "ola", &fresh, false},
        {&ola, "ola", &other, true},
        {&adam, "ola", &fresh, false},
        {&adam, "adam", &fresh, true},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.login);
        ASSERT_EQ(call(*r.who, 42, cmd_config_strings(r.login, *r.password), &out), 0);
        EXPECT_EQ(out, std::string(1, r.unused ? '\1' : '\0'));
    }
    ASSERT_EQ(call(adam, 43, cmd_config_strings("ola", other)), 0);
    ASSERT_EQ(call(ola, 42, cmd_config_strings("ola", other), &out), 0);
    EXPECT_EQ(out, std::string(1, '\0'));

    // Stored in the configuration, and it logs in.
    EXPECT_TRUE(
        vqxs_user_password_matches(stored("user/3", "password").c_str(), other.c_str(), nullptr));
    vqx_test::vqx_client again;
    ASSERT_EQ(again.connect("inet:tcp/127.0.0.1/" + std::to_string(ports_[0])), 0);
    vqx_test::packet rep;
    ASSERT_EQ(again.login("ola", other, &rep), 0);
    EXPECT_EQ(rep.header.parameter, 0u);
}

TEST_F(ConfigCommands, PasswordCommandsTellTheHostTheyRun) {
    engine_test::host_log host;
    vqxs_host_sink_t sink{engine_test::record_event, &host};
    pbuf_t request, reply;
    pbuf_init(&request);
    pbuf_init(&reply);
    ASSERT_EQ(pbuf_put_string(&request, "olga"), 0);
    ASSERT_EQ(pbuf_put_string(&request, engine_test::client_digest("x").c_str()), 0);
    for (uint32_t command : {43u, 42u}) {
        SCOPED_TRACE(command);
        host.events.clear();
        vqxs_call_t cp{};
        cp.command = command;
        cp.request = &request;
        cp.reply = &reply;
        cp.rights = VQXS_RIGHT_ADMIN;
        EXPECT_EQ(srv_.call(&sink, &cp), 0);
        EXPECT_EQ(host.events, (std::vector<int>{VQXS_EVENT_PROGRESS, VQXS_EVENT_WORK_DONE}));
    }
    // Also when the request is refused.
    host.events.clear();
    pbuf_reset(&request, 0);
    vqxs_call_t cp{};
    cp.command = 42;
    cp.request = &request;
    cp.reply = &reply;
    cp.rights = VQXS_RIGHT_ADMIN;
    EXPECT_THROW(srv_.call(&sink, &cp), vqxs::error);
    EXPECT_EQ(host.events, (std::vector<int>{VQXS_EVENT_PROGRESS, VQXS_EVENT_WORK_DONE}));
    pbuf_free(&request);
    pbuf_free(&reply);
}

} // namespace

// The text form of one value as a client writes it: quoted with escapes when it holds a blank,
// quote, backslash or '#', line breaks as _@nl / _@lr.
std::string cmd_config_value_text(const std::string &value) {
    bool quote = value.find_first_of(" \t\"\\#") != std::string::npos;
    std::string out = quote ? "\"" : "";
    for (char c : value) {
        if (c == '\n') {
            out += "_@nl";
        } else if (c == '\r') {
            out += "_@lr";
        } else {
            if (quote && (c == '\\' || c == '"' || c == '#')) out += '\\';
            out += c;
        }
    }
    return quote ? out + "\"" : out;
}

std::string cmd_config_file(const std::filesystem::path &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Whatever configuration a client writes, the engine either stores it and starts again from the
// file it wrote, or refuses it and leaves the file as it was (still running on the one before):
// it never writes a file it cannot start from. Long plain values go into a device's name, which
// every start looks up in the database; values with escapes into a plain key, where only the
// file's reading matters; and two devices the start itself refuses.
TEST_F(ConfigCommands, WrittenConfigurationStartsAgainOrIsRefusedWithTheFileUnchanged) {
    std::string path_like; // backslashes with ordinary letters: written back escaped
    while (path_like.size() < 500)
        path_like += "C:\\dane\\";
    std::string breaks; // line breaks: shorter in the tree than in the text
    while (breaks.size() < 500)
        breaks += "wiersz\r\n";
    struct written {
        const char *what;
        std::string lines; // added to the configuration read
        const char *section, *key;
        std::string value; // of section/key once stored
        bool stored;       // else refused
    };
    auto device_named = [](const char *what, const std::string &name, bool stored) {
        return written{what,
                       "/device/9\ntype CUMULATIVE\nid 9\npath demo:cumulative\nname " +
                           cmd_config_value_text(name) + "\n",
                       "device/9",
                       "name",
                       name,
                       stored};
    };
    auto note = [](const char *what, const std::string &value, bool stored) {
        return written{what,   "/site\nnote " + cmd_config_value_text(value) + "\n",
                       "site", "note",
                       value,  stored};
    };
    const written cases[] = {
        device_named("511 characters", std::string(511, 'v'), true),
        device_named("512 characters", std::string(512, 'v'), false),
        device_named("1000 characters", std::string(1000, 'v'), false),
        device_named("1023 characters", std::string(1023, 'v'), false),
        device_named("2000 characters", std::string(2000, 'v'), false),
        device_named("5000 characters", std::string(5000, 'v'), false),
        note("1000 characters in a plain key", std::string(1000, 'v'), false),
        note("quotes and hashes", std::string(200, '"') + std::string(200, '#'), true),
        note("a path of backslashes", path_like, true),
        note("line breaks", breaks, true),
        note("backslashes and blanks", std::string(250, '\\') + std::string(250, ' '), true),
        {"a device without a name or id", "/device/8\ntype CUMULATIVE\npath demo:cumulative\n",
         "device/8", "type", "CUMULATIVE", false},
        {"a device of no known type", "/device/8\ntype NIEZNANY\nname Obcy\nid 8\npath demo:x\n",
         "device/8", "type", "NIEZNANY", false},
    };
    const std::filesystem::path file = home_.path(VQXS_PATH_CONFIG);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // A database that has logged before holds the table of each device's last log time,
        // which every start asks for the device's name.
        vqxdb_t *db = vqxs_db_main();
        ASSERT_NE(db, nullptr);
        ASSERT_EQ(vqxdb_name_time_set(db, "log", "0000/Inna", 1700000000), 0);
        ASSERT_EQ(vqxdb_buffer_flush(db, "log"), 0);
        vqx_test::vqx_client &adam = connect("adam");
        std::string out;
        ASSERT_EQ(call(adam, 11, "", &out), 0);
        const std::string text = cmd_config_reply_strings(out).at(0) + c.lines;
        const std::string before = cmd_config_file(file);
        const int rc = call(adam, 12, cmd_config_write_request(0, text));
        EXPECT_EQ(rc == 0, c.stored) << std::hex << rc;
        if (rc != 0) {
            EXPECT_EQ(cmd_config_file(file), before);
            EXPECT_EQ(call(adam, 4, ""), 0);
            EXPECT_TRUE(srv_.site() != nullptr && srv_.site()->running());
            disconnect(adam);
            continue;
        }
        EXPECT_EQ(stored(c.section, c.key), c.value);
        // The next start reads what was written.
        disconnect(adam);
        clients_.clear();
        srv_.close(nullptr);
        ports_ = engine_test::open_service(srv_, home_);
        ASSERT_FALSE(ports_.empty());
        EXPECT_EQ(stored(c.section, c.key), c.value);
    }
}
