// Who may see the login page's list of logged-in users: sessions put straight into the object,
// asked about by requests that civetweb serves on a free loopback port.
#include <gtest/gtest.h>

#include <civetweb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/vqxs.h"
#include "core/users.h"
#include "web/www2.h"
#include "web/www2_internal.h"

namespace {

class Www2Sessions : public ::testing::Test {
  protected:
    void SetUp() override {
        vqxs_www2_init(&www_);
        add("0123456789abcdef0123456789abcdef", "root", VQXS_RIGHT_ADMIN | VQXS_RIGHT_WEB);
        add("11111111111111111111111111111111", "ewa", VQXS_RIGHT_WEB);
        add("22222222222222222222222222222222", "olek",
            VQXS_RIGHT_READ | VQXS_RIGHT_OPERATE | VQXS_RIGHT_WEB);
        // Login not required: a session without a user name, whatever its rights byte says.
        add("33333333333333333333333333333333", "", 255);
        mg_callbacks callbacks{};
        callbacks.begin_request = [](mg_connection *conn) {
            auto *self = static_cast<Www2Sessions *>(mg_get_request_info(conn)->user_data);
            const char *text = vqxs_www2_may_list_sessions(&self->www_, conn) ? "yes" : "no";
            mg_printf(conn,
                      "HTTP/1.1 200 OK\r\nContent-Length: %zu\r\nConnection: close\r\n\r\n%s",
                      strlen(text), text);
            return 1;
        };
        const char *options[] = {"listening_ports", "127.0.0.1:0", "num_threads", "2", nullptr};
        ctx_ = mg_start(&callbacks, this, options);
        ASSERT_NE(ctx_, nullptr);
        mg_server_port ports[2]{};
        ASSERT_GE(mg_get_server_ports(ctx_, 2, ports), 1);
        base_ = "http://127.0.0.1:" + std::to_string(ports[0].port);
    }
    void TearDown() override {
        if (ctx_ != nullptr) mg_stop(ctx_);
        vqxs_www2_end_sessions(&www_);
    }

    void add(const char *id, const char *user, uint8_t rights) {
        auto *s = static_cast<vqxs_www2_session_t *>(calloc(1, sizeof(vqxs_www2_session_t)));
        ASSERT_NE(s, nullptr);
        snprintf(s->id, sizeof s->id, "%s", id);
        snprintf(s->user, sizeof s->user, "%s", user);
        snprintf(s->address, sizeof s->address, "127.0.0.1");
        s->rights = rights;
        s->expiry = 0; // never ends by itself
        s->next = www_.sessions;
        www_.sessions = s;
    }

    // The answer to a request carrying the cookie header (none when empty).
    std::string ask(const std::string &cookie) {
        std::string command = "curl -s --max-time 30 ";
        if (!cookie.empty()) command += "-H 'Cookie: " + cookie + "' ";
        command += "'" + base_ + "/login.html'";
        std::string out;
        FILE *p = popen(command.c_str(), "r");
        if (p == nullptr) return out;
        char buf[256];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0)
            out.append(buf, n);
        pclose(p);
        return out;
    }

    vqxs_www2_t www_{};
    mg_context *ctx_ = nullptr;
    std::string base_;
};

TEST_F(Www2Sessions, OnlyAnAdministratorsSessionSeesTheList) {
    struct Case {
        const char *cookie;
        const char *answer;
    } cases[] = {
        {"session=0123456789abcdef0123456789abcdef", "yes"},
        {"user=root; session=0123456789abcdef0123456789abcdef", "yes"},
        {"session=11111111111111111111111111111111", "no"}, // web right only
        {"session=22222222222222222222222222222222", "no"}, // operate, no administer
        {"session=33333333333333333333333333333333", "no"}, // no user name
        {"session=0123456789abcdef0123456789abcde0", "no"}, // no such session
        {"session=0123456789abcdef0123456789abcde", "no"},  // too short
        {"user=root", "no"},
        {"", "no"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ask(c.cookie), c.answer) << c.cookie;
}

} // namespace
