// Calibration certificates in a whole engine: certificates a client stores with the record-write
// command (type 18 "calibration") are read again at once and listed by command 45 over the client
// protocol; on the fake clock they run out, the devices in use raise and clear the warnings 5/13
// and 5/12 with their detail texts, and a restart loads them from the main database again. The
// site thread runs the check once an hour.
#include "core/commands/cmd_calibration.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/status.h"
#include "base/warnings.h"
#include "common/cfg.h"
#include "common/pbuf.h"
#include "common/sys/time.h"
#include "common/vqxs_packet.h"
#include "core/access.h"
#include "core/server.h"
#include "core/site.h"
#include "core/users.h"
#include "core/worker.h"
#include "db/vqxdb.h"
#include "devices/calibration.h"
#include "devices/registry.h"
#include "engine_home.h"
#include "vqx_client.h"
#include "vqx_test.h"

namespace {

constexpr int32_t kCalDay = 86400;
// 2024-06-01 00:00:00 UTC.
constexpr int32_t kCalNow = 1717200000;

std::string cal_digest(const char *password) {
    char d[VQXS_PASSWORD_DIGEST_SIZE];
    vqxs_user_password_digest(password, d);
    return d;
}

std::string cal_certificate(int32_t date, const char *type, const char *serial, uint8_t months) {
    vqxs_calibration_record_t r{};
    r.date = date;
    snprintf(r.type, sizeof r.type, "%s", type);
    snprintf(r.serial, sizeof r.serial, "%s", serial);
    snprintf(r.description, sizeof r.description, "wzorcowanie %s", serial);
    r.months = months;
    uint8_t raw[VQXS_CALIBRATION_RECORD_SIZE];
    vqxs_calibration_record_encode(&r, raw);
    return std::string(reinterpret_cast<char *>(raw), sizeof raw);
}

// Command 44's call record appending the certificates to "calibration".
std::string cal_write_request(const std::vector<std::string> &records) {
    pbuf_t body;
    pbuf_init(&body);
    pbuf_put_u32(&body, VQXS_CALIBRATION_RECORD_SIZE);
    pbuf_put_u32(&body, VQXDB_TYPE_CALIBRATION);
    pbuf_put_string(&body, VQXS_CALIBRATION_TABLE);
    pbuf_put_u8(&body, 1); // append
    pbuf_put_u8(&body, 0);
    pbuf_put_u32(&body, static_cast<uint32_t>(records.size()));
    for (const std::string &r : records)
        pbuf_put_blob(&body, r.data(), static_cast<uint32_t>(r.size()));
    pbuf_t whole;
    pbuf_init(&whole);
    pbuf_put_u32(&whole, body.length + 4);
    pbuf_put_bytes(&whole, body.data, body.length);
    std::string out(reinterpret_cast<char *>(whole.data), whole.length);
    pbuf_free(&body);
    pbuf_free(&whole);
    return out;
}

struct cal_cert_row {
    bool valid, expiring;
    int32_t date, expiry;
    std::string type, serial, description;
    uint8_t months;
    uint32_t flags;
};
struct cal_device_row {
    uint32_t id, type, serial, last_touch;
    int32_t expiry;
    bool expiring;
};
struct cal_lists {
    std::vector<cal_cert_row> certs;
    std::vector<cal_device_row> devices;
};

// Command 45's reply read as a client reads it; any short read fails the test.
cal_lists cal_decode(const std::string &bytes) {
    pbuf_t pb;
    pbuf_init(&pb);
    pbuf_assign(&pb, bytes.data(), static_cast<uint32_t>(bytes.size()));
    cal_lists out;
    uint32_t total = 0;
    EXPECT_EQ(pbuf_get_u32(&pb, &total), 0);
    EXPECT_EQ(total, bytes.size());
    auto text = [&pb] {
        char buf[128];
        uint32_t n = sizeof buf;
        EXPECT_EQ(pbuf_get_string_into(&pb, buf, &n), 0);
        return std::string(n ? buf : "");
    };
    int32_t n = 0;
    EXPECT_EQ(pbuf_get_i32(&pb, &n), 0);
    for (int32_t i = 0; i < n && i < 100; ++i) {
        cal_cert_row c{};
        EXPECT_EQ(pbuf_get_bool(&pb, &c.valid), 0);
        EXPECT_EQ(pbuf_get_bool(&pb, &c.expiring), 0);
        EXPECT_EQ(pbuf_get_i32(&pb, &c.date), 0);
        EXPECT_EQ(pbuf_get_i32(&pb, &c.expiry), 0);
        c.type = text();
        c.serial = text();
        c.description = text();
        EXPECT_EQ(pbuf_get_u8(&pb, &c.months), 0);
        EXPECT_EQ(pbuf_get_u32(&pb, &c.flags), 0);
        out.certs.push_back(c);
    }
    EXPECT_EQ(pbuf_get_i32(&pb, &n), 0);
    for (int32_t i = 0; i < n && i < 100; ++i) {
        cal_device_row d{};
        EXPECT_EQ(pbuf_get_u32(&pb, &d.id), 0);
        EXPECT_EQ(pbuf_get_u32(&pb, &d.type), 0);
        EXPECT_EQ(pbuf_get_u32(&pb, &d.serial), 0);
        EXPECT_EQ(pbuf_get_u32(&pb, &d.last_touch), 0);
        EXPECT_EQ(pbuf_get_i32(&pb, &d.expiry), 0);
        EXPECT_EQ(pbuf_get_bool(&pb, &d.expiring), 0);
        out.devices.push_back(d);
    }
    EXPECT_EQ(pb.cursor, pb.length);
    pbuf_free(&pb);
    return out;
}

// Certificates stored by a client over the protocol and listed by command 45, with the rights
// each command needs.
TEST(CalibrationCommands, StoredCertificatesAreListedAtOnce) {
    vqxs_user_delays_reset();
    engine_test::engine_home home;
    {
        cfg_node_t tree;
        cfg_init(&tree);
        const char *values[][3] = {{"user/1", "login", "ola"},
                                   {"user/1", "rights", "r"},
                                   {"user/2", "login", "jan"},
                                   {"user/2", "rights", "w"}};
        for (const auto &v : values)
            ASSERT_EQ(cfg_set_string_at(&tree, v[0], v[1], v[2]), 0);
        for (const char *u : {"user/1", "user/2"})
            ASSERT_EQ(cfg_set_string_at(&tree, u, "password", cal_digest("haslo").c_str()), 0);
        ASSERT_EQ(cfg_set_int_at(&tree, "access", "local_port", 0), 0);
        ASSERT_EQ(cfg_save(&tree, home.path(VQXS_PATH_CONFIG).c_str()), 0);
        cfg_destroy(&tree);
    }
    vqxs::main srv;
    ASSERT_EQ(engine_test::status_of_open(srv, nullptr, home.params(nullptr, nullptr, 1), nullptr),
              0);
    const auto ports = srv.access()->listening_ports();
    ASSERT_FALSE(ports.empty());
    auto connect = [&](const char *user) {
        auto c = std::make_unique<vqx_test::vqx_client>();
        EXPECT_EQ(c->connect("inet:tcp/127.0.0.1/" + std::to_string(ports[0])), 0);
        vqx_test::packet rep;
        EXPECT_EQ(c->login(user, cal_digest("haslo"), &rep), 0);
        return c;
    };
    auto call = [](vqx_test::vqx_client &c, uint32_t command, const std::string &data,
                   std::string *out) {
        vqx_test::packet rep;
        EXPECT_EQ(c.request(command, 0, data, &rep, nullptr), 0);
        if (out != nullptr) *out = rep.data;
        return vqxs_packet_code(rep.header.parameter);
    };

    const int32_t now = static_cast<int32_t>(sys_time_now());
    auto jan = connect("jan");
    std::string reply;
    ASSERT_EQ(call(*jan, 45, "", &reply), 0);
    cal_lists empty = cal_decode(reply);
    EXPECT_TRUE(empty.certs.empty());
    EXPECT_TRUE(empty.devices.empty());

    ASSERT_EQ(call(*jan, 44,
                   cal_write_request({cal_certificate(now - 10 * kCalDay, "ZT-512", "100", 12),
                                      cal_certificate(now - 400 * kCalDay, "ZT-512", "101", 12),
                                      cal_certificate(now - 5 * kCalDay, "ZT-432", "7", 0)}),
                   nullptr),
              0);
    auto ola = connect("ola");
    EXPECT_EQ(call(*ola, 44, cal_write_request({cal_certificate(now, "ZT-512", "1", 1)}), nullptr),
              VQXS_E_ACCESS_DENIED)
        << "writing needs the operate right";
    ASSERT_EQ(call(*ola, 45, "", &reply), 0) << "reading needs the read right only";
    cal_lists lists = cal_decode(reply);
    ASSERT_EQ(lists.certs.size(), 3u);
    struct want {
        const char *type, *serial;
        bool valid;
    } rows[] = {{"ZT-432", "7", false}, {"ZT-512", "100", true}, {"ZT-512", "101", false}};
    for (size_t i = 0; i < std::size(rows); ++i) {
        EXPECT_EQ(lists.certs[i].type, rows[i].type) << i;
        EXPECT_EQ(lists.certs[i].serial, rows[i].serial) << i;
        EXPECT_EQ(lists.certs[i].valid, rows[i].valid) << i;
        EXPECT_FALSE(lists.certs[i].expiring) << i;
        EXPECT_EQ(lists.certs[i].description, std::string("wzorcowanie ") + rows[i].serial);
    }
    EXPECT_EQ(lists.certs[1].expiry, vqxs_calibration_expiry(now - 10 * kCalDay, 12));
    EXPECT_TRUE(lists.devices.empty());
    ola.reset();
    jan.reset();
    srv.close(nullptr);
}

// An engine on the fake clock with a device whose certificate runs out in a week and one
// without any: the warnings follow the hourly check.
class CalibrationEngine : public ::testing::Test {
  protected:
    void SetUp() override {
        sys_fake_clock_install(1000, static_cast<uint32_t>(kCalNow), 0);
        ASSERT_EQ(engine_test::status_of_open(srv_, nullptr, home_.params(), nullptr), 0);
        ASSERT_NE(srv_.calibration(), nullptr);
        ASSERT_EQ(vqxs_device_type_name(84, type84_, sizeof type84_), 0);
    }
    void TearDown() override {
        srv_.close(nullptr);
        sys_fake_clock_remove();
    }

    int call(uint32_t command, const std::string &request, std::string *out = nullptr) {
        pbuf_t req, rep;
        pbuf_init(&req);
        pbuf_init(&rep);
        pbuf_assign(&req, request.data(), static_cast<uint32_t>(request.size()));
        vqxs_call_t cp{};
        cp.command = command;
        cp.request = &req;
        cp.reply = &rep;
        cp.rights = VQXS_RIGHT_READ | VQXS_RIGHT_OPERATE | VQXS_RIGHT_CONFIGURE | VQXS_RIGHT_ADMIN;
        int rc;
        try {
            rc = srv_.call(nullptr, &cp);
        } catch (const vqxs::error &e) {
            rc = e.status();
        }
        if (out != nullptr) *out = std::string(reinterpret_cast<char *>(rep.data), rep.length);
        pbuf_free(&req);
        pbuf_free(&rep);
        return rc;
    }
    cal_lists lists() {
        std::string reply;
        EXPECT_EQ(call(45, "", &reply), 0);
        return cal_decode(reply);
    }
    // State of warning 5/kind (0: absent) and its text.
    int warning(int16_t kind, std::string *text = nullptr) {
        vqxs_warnings_t *list = srv_.site()->warnings();
        EXPECT_EQ(vqxs_warnings_lock(list), 0);
        list_node_t *it = nullptr;
        int state = 0;
        for (const vqxs_warning_t *w = vqxs_warnings_first(list, &it); w != nullptr;
             w = vqxs_warnings_next(list, &it)) {
            if (w->category != VQXS_WARNING_CAT_CALIBRATION || w->kind != kind) continue;
            state = w->state;
            if (text != nullptr) {
                char buf[1024];
                EXPECT_EQ(vqxs_warning_get_text(list, w, buf, sizeof buf), 0);
                *text = buf;
            }
        }
        EXPECT_EQ(vqxs_warnings_unlock(list), 0);
        return state;
    }
    // The devices report, then the clock moves on and the hourly check runs.
    void later(uint32_t seconds) {
        sys_fake_clock_advance(uint64_t{seconds} * 1000);
        for (uint32_t serial : {8u, 9u})
            ASSERT_EQ(vqxs_calibration_touch(srv_.calibration(), serial, 84, serial), 0);
        srv_.calibration()->refresh();
    }

    engine_test::engine_home home_;
    vqxs::main srv_;
    char type84_[32]{};
};

TEST_F(CalibrationEngine, CertificatesRunOutAndTheWarningsFollow) {
    vqx_test::scoped_tz tz("UTC0");
    EXPECT_EQ(warning(VQXS_WARNING_CERT_MISSING), 0) << "nothing to check yet";
    ASSERT_EQ(
        call(44, cal_write_request({cal_certificate(kCalNow - 359 * kCalDay, type84_, "8", 12)})),
        0);
    later(0);
    std::string text;
    EXPECT_EQ(warning(VQXS_WARNING_CERT_MISSING, &text), VQXS_WARNING_WARNING);
    EXPECT_NE(text.find(std::string("Świadectwa(o): ") + type84_ + " nr: 9."), std::string::npos)
        << text;
    EXPECT_EQ(text.find("nr: 8"), std::string::npos) << text;
    EXPECT_EQ(warning(VQXS_WARNING_CERT_EXPIRING, &text), VQXS_WARNING_WARNING);
    EXPECT_NE(text.find(std::string(type84_) + " nr: 8"), std::string::npos) << text;

    cal_lists l = lists();
    ASSERT_EQ(l.certs.size(), 1u);
    EXPECT_TRUE(l.certs[0].valid);
    EXPECT_TRUE(l.certs[0].expiring);
    ASSERT_EQ(l.devices.size(), 2u);
    EXPECT_EQ(l.devices[0].serial, 8u);
    EXPECT_EQ(l.devices[0].expiry, l.certs[0].expiry);
    EXPECT_TRUE(l.devices[0].expiring);
    EXPECT_EQ(l.devices[1].expiry, 0);

    // A week and a day on the certificate has run out: both devices lack one.
    later(8 * kCalDay);
    l = lists();
    EXPECT_FALSE(l.certs[0].valid);
    EXPECT_FALSE(l.certs[0].expiring);
    EXPECT_EQ(warning(VQXS_WARNING_CERT_MISSING, &text), VQXS_WARNING_WARNING);
    EXPECT_NE(text.find(" nr: 8, "), std::string::npos) << text;
    EXPECT_EQ(warning(VQXS_WARNING_CERT_EXPIRING), VQXS_WARNING_ABSENT);

    // New certificates for both: the warnings clear.
    ASSERT_EQ(
        call(44, cal_write_request({cal_certificate(kCalNow + 8 * kCalDay, type84_, "8", 12),
                                    cal_certificate(kCalNow + 8 * kCalDay, type84_, "9", 24)})),
        0);
    later(60);
    EXPECT_EQ(warning(VQXS_WARNING_CERT_MISSING), VQXS_WARNING_ABSENT);
    EXPECT_EQ(warning(VQXS_WARNING_CERT_EXPIRING), VQXS_WARNING_ABSENT);
    l = lists();
    ASSERT_EQ(l.certs.size(), 3u);
    ASSERT_EQ(l.devices.size(), 2u);
    EXPECT_EQ(l.devices[1].expiry, vqxs_calibration_expiry(kCalNow + 8 * kCalDay, 24));

    // A restart makes a new manager that reads the certificates from the database; the
    // devices report again.
    engine_test::restart_with_config restart(srv_, "adm");
    ASSERT_TRUE(srv_.try_lock_exclusive_for(10000));
    try {
        srv_.restart(restart.request);
    } catch (...) {
        ADD_FAILURE() << "restart failed: " << std::hex << vqxs_exception_to_status();
    }
    srv_.unlock_exclusive();
    cfg_destroy(&restart.next);
    l = lists();
    EXPECT_EQ(l.certs.size(), 3u);
    EXPECT_TRUE(l.devices.empty());
}

// The site thread's hourly check, on a server stand-in.
class cal_worker_services : public vqxs::worker_services {
  public:
    int refreshes = 0;
    vqxs::watchdog *wdog() override { return nullptr; }
    vqxs_clients_t *clients() override { return nullptr; }
    bool stopping() override { return false; }
    bool try_lock_exclusive_for(uint32_t) override { return true; }
    void unlock_exclusive() override {}
    void restart(const vqxs_restart_t &) override {}
    void call_restart_callback() override {}
    void calibration_refresh() override {
        ++refreshes;
        throw vqxs::error(VQXS_E_INTERNAL); // ignored by the thread
    }
};

TEST(CalibrationSiteThread, RefreshesOnceAnHour) {
    sys_fake_clock_install(0, static_cast<uint32_t>(kCalNow), 0);
    cal_worker_services services;
    vqxs::main::site_thread thread(services);
    struct step {
        uint32_t advance_sec;
        int refreshes;
    } steps[] = {{0, 0}, {3600, 0}, {1, 1}, {3600, 1}, {1, 2}, {7200, 3}};
    for (const step &s : steps) {
        sys_fake_clock_advance(uint64_t{s.advance_sec} * 1000);
        EXPECT_EQ(thread.run_step(), vqxs::main::site_thread::period_ms);
        EXPECT_EQ(services.refreshes, s.refreshes) << "after " << s.advance_sec;
    }
    sys_fake_clock_remove();
}

} // namespace
