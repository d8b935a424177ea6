// An engine home for tests that open a whole engine in-process: every directory the open
// parameters name in a temporary folder, the host's record of the events it received, and the
// open's status.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "common/cfg.h"
#include "common/pbuf.h"
#include "common/sys/error.h"
#include "base/config.h"
#include "core/server.h"
#include "core/access.h"
#include "base/status.h"
#include "core/users.h"
#include "base/vqxs.h"
#include "stored_password.h"
#include "vqx_client.h"
#include "vqx_test.h"

namespace engine_test {

// The host's side: the events it received, in order.
struct host_log {
    std::vector<int> events;
    std::vector<std::string> texts; // data of the events that carry a path
};

inline int record_event(void *user, int kind, int event, uint32_t length, const void *data) {
    auto *h = static_cast<host_log *>(user);
    EXPECT_EQ(kind, VQXS_HOST_EVENT_KIND);
    h->events.push_back(event);
    h->texts.push_back(length && data ? std::string(static_cast<const char *>(data)) : "");
    return 0;
}

// An engine home with every directory the open parameters name.
class engine_home {
  public:
    engine_home() : dir_("vqxs_server_") {
        const char *names[VQXS_PATH_COUNT] = {nullptr, "etc",  "lib",    "log",    "cache",
                                              "data",  "keys", "sounds", "backup", "screens",
                                              "spool", "www",  "images", "camera", "locale"};
        texts_[VQXS_PATH_CONFIG] = (dir_.path() / "etc" / "vqxs.cfg").string();
        for (int i = 1; i < VQXS_PATH_COUNT; ++i) {
            texts_[i] = (dir_.path() / names[i]).string();
            std::filesystem::create_directories(texts_[i]);
        }
        for (int i = 0; i < VQXS_PATH_COUNT; ++i)
            ptrs_[i] = texts_[i].c_str();
    }

    // A service's parameters also give its built-in local endpoint a port the system chooses
    // (in the configuration file), so that engines of parallel test runs never meet at the
    // default port. The remote-log receiver, which listens on UDP 514 unless switched off, is
    // switched off in a configuration without an "rlog" section.
    vqxs_open_params_t params(const char *user = nullptr, const char *password = nullptr,
                              uint8_t service = 0) const {
        if (service != 0) set_config_int("access", "local_port", 0);
        switch_off_rlog();
        vqxs_open_params_t p{};
        p.paths = ptrs_;
        p.user = user;
        p.password = password;
        p.service = service;
        return p;
    }
    std::filesystem::path path(int index) const { return texts_[index]; }
    std::filesystem::path root() const { return dir_.path(); }

  private:
    // Adds "rlog"/"enable" 0 to a configuration file without an "rlog" section (made when
    // missing); a file that cannot be read is left as it is, for the open to find.
    void switch_off_rlog() const {
        cfg_node_t tree;
        cfg_init(&tree);
        int rc = cfg_load(&tree, texts_[VQXS_PATH_CONFIG].c_str());
        if ((rc == 0 || rc == SYS_ERROR_FILE_NOT_FOUND) &&
            cfg_find_node(&tree, nullptr, "rlog") == nullptr) {
            EXPECT_EQ(cfg_set_int_at(&tree, "rlog", "enable", 0), 0);
            EXPECT_EQ(cfg_save(&tree, texts_[VQXS_PATH_CONFIG].c_str()), 0);
        }
        cfg_destroy(&tree);
    }
    // Sets one key of the configuration file, which is made when missing.
    void set_config_int(const char *section, const char *key, int value) const {
        cfg_node_t tree;
        cfg_init(&tree);
        int rc = cfg_load(&tree, texts_[VQXS_PATH_CONFIG].c_str());
        EXPECT_TRUE(rc == 0 || rc == SYS_ERROR_FILE_NOT_FOUND) << rc;
        EXPECT_EQ(cfg_set_int_at(&tree, section, key, value), 0);
        EXPECT_EQ(cfg_save(&tree, texts_[VQXS_PATH_CONFIG].c_str()), 0);
        cfg_destroy(&tree);
    }

    vqx_test::temp_dir dir_;
    std::string texts_[VQXS_PATH_COUNT];
    const char *ptrs_[VQXS_PATH_COUNT];
};

inline int status_of_open(vqxs::main &srv, const vqxs_host_sink_t *sink,
                          const vqxs_open_params_t &p, uint8_t *rights) {
    try {
        srv.open(sink, &p, rights);
        return 0;
    } catch (...) {
        return vqxs_exception_to_status();
    }
}

// Runs a command in-process with administrator rights; the reply goes to `reply`. Its status,
// also when the engine refuses by throwing.
inline int admin_call(vqxs::main &srv, uint32_t command, pbuf_t *reply) {
    vqxs_call_t cp{};
    cp.command = command;
    cp.reply = reply;
    cp.rights = VQXS_RIGHT_ADMIN;
    try {
        return srv.call(nullptr, &cp);
    } catch (const vqxs::error &e) {
        return e.status();
    }
}

// A restart of mode 1 with a new configuration, asked by the user `user`: the running engine's
// configuration copied into `next`, for the test to change before the restart.
struct restart_with_config {
    restart_with_config(vqxs::main &srv, const char *user) {
        cfg_init(&next);
        cfg_node_t *tree = vqxs_config_lock(srv.cfg());
        EXPECT_EQ(cfg_copy(&next, tree), 0);
        vqxs_config_unlock(srv.cfg());
        snprintf(who.user, sizeof who.user, "%s", user);
        request.mode = 1;
        request.new_config = &next;
        request.session = &who;
    }
    restart_with_config(const restart_with_config &) = delete;
    restart_with_config &operator=(const restart_with_config &) = delete;
    cfg_node_t next;
    vqxs_session_t who{};
    vqxs_restart_t request{};
};

// A measurement record (time, then a 16-bit value in the 5-byte cell).
inline std::vector<uint8_t> measurement(int32_t t, int16_t v) {
    std::vector<uint8_t> r(9, 0);
    for (int i = 0; i < 4; i++)
        r[i] = static_cast<uint8_t>(static_cast<uint32_t>(t) >> (8 * i));
    r[4] = static_cast<uint8_t>(v & 0xFF);
    r[5] = static_cast<uint8_t>((v >> 8) & 0xFF);
    return r;
}

// The digest of a password as clients send it.
inline std::string client_digest(const char *password) {
    char d[VQXS_PASSWORD_DIGEST_SIZE];
    vqxs_user_password_digest(password, d);
    return d;
}

// Writes the configuration file of home: the rows (section path, key, value), password in its
// stored salted form (vqx_test::stored_password) as the "password" of every section in users,
// the local access point on a port the system chooses, and the remote-log receiver switched off
// unless the rows name its section.
template <size_t N>
void write_config(const engine_home &home, const char *const (&rows)[N][3],
                  std::initializer_list<const char *> users = {}, const char *password = "haslo") {
    cfg_node_t tree;
    cfg_init(&tree);
    for (const auto &r : rows)
        EXPECT_EQ(cfg_set_string_at(&tree, r[0], r[1], r[2]), 0) << r[0] << "/" << r[1];
    for (const char *u : users)
        EXPECT_EQ(cfg_set_string_at(&tree, u, "password",
                                    vqx_test::stored_password(client_digest(password)).c_str()),
                  0);
    EXPECT_EQ(cfg_set_int_at(&tree, "access", "local_port", 0), 0);
    if (cfg_find_node(&tree, nullptr, "rlog") == nullptr) {
        EXPECT_EQ(cfg_set_int_at(&tree, "rlog", "enable", 0), 0);
    }
    EXPECT_EQ(cfg_save(&tree, home.path(VQXS_PATH_CONFIG).c_str()), 0);
    cfg_destroy(&tree);
}

// Opens srv as a service on home's configuration; the ports it listens on (none, with a test
// failure, when the open failed).
inline std::vector<uint16_t> open_service(vqxs::main &srv, const engine_home &home) {
    int rc = status_of_open(srv, nullptr, home.params(nullptr, nullptr, 1), nullptr);
    EXPECT_EQ(rc, 0);
    if (rc != 0) return {};
    std::vector<uint16_t> ports = srv.access()->listening_ports();
    EXPECT_FALSE(ports.empty());
    return ports;
}

// A client connected to the loopback port and logged in as user; the login's answer must be 0.
inline std::unique_ptr<vqx_test::vqx_client> logged_in(uint16_t port, const std::string &user,
                                                       const char *password = "haslo") {
    auto client = std::make_unique<vqx_test::vqx_client>();
    EXPECT_EQ(client->connect("inet:tcp/127.0.0.1/" + std::to_string(port)), 0);
    // The first login of an account stored as a bare digest stores the password in its salted
    // form, which takes a while on a busy machine.
    uint32_t timeout = client->timeout_ms;
    client->timeout_ms = 60000;
    vqx_test::packet reply;
    EXPECT_EQ(client->login(user, client_digest(password), &reply), 0) << user;
    EXPECT_EQ(reply.header.parameter, 0u) << user;
    client->timeout_ms = timeout;
    return client;
}

// Clients of one engine by user name, each logged in at its first use; `call` sends a command
// as that user and gives the answer's code (and its data in *out).
class user_clients {
  public:
    void set_port(uint16_t port) { port_ = port; }
    void clear() { clients_.clear(); }
    vqx_test::vqx_client &as(const std::string &user) {
        for (auto &c : clients_)
            if (c.first == user) return *c.second;
        clients_.emplace_back(user, logged_in(port_, user));
        return *clients_.back().second;
    }
    int call(const std::string &user, uint32_t command, const std::string &data,
             std::string *out = nullptr) {
        vqx_test::packet rep;
        EXPECT_EQ(as(user).request(command, 0, data, &rep), 0);
        if (out != nullptr) *out = rep.data;
        return vqxs_packet_code(rep.header.parameter);
    }

  private:
    uint16_t port_ = 0;
    std::vector<std::pair<std::string, std::unique_ptr<vqx_test::vqx_client>>> clients_;
};

// The engine's log files under home (every "*.log") holding text; their count in *files.
inline std::vector<std::string> logs_holding(const engine_home &home, const std::string &text,
                                             size_t *files) {
    std::vector<std::string> holding;
    *files = 0;
    for (const auto &e : std::filesystem::recursive_directory_iterator(home.root())) {
        if (!e.is_regular_file() || e.path().extension() != ".log") continue;
        ++*files;
        const std::string all = vqx_test::read_file(e.path());
        if (all.find(text) != std::string::npos) holding.push_back(e.path().string());
    }
    return holding;
}

} // namespace engine_test
