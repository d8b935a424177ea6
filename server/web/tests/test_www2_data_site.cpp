// The data interface behind the engine's own router: the engine in a child process on a demo
// site (a ZT652 on the demo channel, a user variable), its web server on free loopback ports,
// read with curl and, after iconv from Windows-1250, jq and xmllint, as scripts read it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/cfg.h"
#include "core/users.h"
#include "support_web_engine.h"

namespace {

const char *const k_password = "haslo123";

// The demo site; with_web_user: the account "ewa" with the web right (login then required).
void write_demo_site(const web_test::home &h, bool with_web_user) {
    cfg_node_t tree;
    cfg_init(&tree);
    const char *rows[][3] = {
        {"site", "name", "Demo"},
        {"user/1", "id", "1"},
        {"user/1", "login", "demo"},
        {"user/1", "rights", "w"},
        {"user_var/1", "name", "Zadana łazienka"},
        {"user_var/1", "info", "x3.1|°C|888.8|6|4|f830|157c|7fff|7fff|7"},
        {"user_var/1", "type", "1"},
        {"device/1", "id", "1"},
        {"device/1", "name", "Czujnik"},
        {"device/1", "type", "ZT652"},
        {"device/1", "path", "demo:k480"},
        {"www2", "enable", "1"},
        {"www2", "port", "0"},
        {"www2", "port_ssl", "0"},
        {"www2", "ssl", "0"},
        {"www2", "address", "127.0.0.1"},
    };
    for (const auto &r : rows)
        EXPECT_EQ(cfg_set_string_at(&tree, r[0], r[1], r[2]), 0);
    char digest[VQXS_PASSWORD_DIGEST_SIZE];
    vqxs_user_password_digest(k_password, digest);
    EXPECT_EQ(cfg_set_string_at(&tree, "user/1", "password", digest), 0);
    if (with_web_user) {
        EXPECT_EQ(cfg_set_string_at(&tree, "user/2", "id", "2"), 0);
        EXPECT_EQ(cfg_set_string_at(&tree, "user/2", "login", "ewa"), 0);
        EXPECT_EQ(cfg_set_string_at(&tree, "user/2", "rights", "e"), 0);
        EXPECT_EQ(cfg_set_string_at(&tree, "user/2", "password", digest), 0);
    }
    EXPECT_EQ(cfg_set_int_at(&tree, "access", "local_port", 0), 0);
    EXPECT_EQ(cfg_set_int_at(&tree, "rlog", "enable", 0), 0);
    EXPECT_EQ(cfg_save(&tree, h.config().c_str()), 0);
    cfg_destroy(&tree);
}

class DataSite {
  public:
    explicit DataSite(bool with_web_user) {
        write_demo_site(home_, with_web_user);
        child_ = std::make_unique<web_test::engine_child>(home_);
    }
    bool ok() const { return child_->ok(); }
    bool advance(uint64_t ms) { return child_->advance(ms); }
    std::string log() const { return child_->log(); }
    std::string url(const std::string &path) const {
        return "http://127.0.0.1:" + std::to_string(child_->http_port()) + path;
    }
    // curl's body through iconv and then the filter (jq or xmllint), as a script pipes it.
    std::string pipe(const std::string &path, const std::vector<std::string> &curl_extra,
                     const std::vector<std::string> &filter) {
        web_test::curl_result r = web_test::curl(home_.root(), with(curl_extra, url(path)));
        std::string utf8, out;
        web_test::run_program({"iconv", "-f", "windows-1250", "-t", "utf-8"}, r.body, &utf8);
        if (filter.empty()) return utf8;
        web_test::run_program(filter, utf8, &out);
        return out;
    }
    std::string jq(const std::string &path, const std::string &expr,
                   const std::vector<std::string> &extra = {}) {
        return pipe(path, extra, {"jq", "-c", expr});
    }
    web_test::curl_result raw(const std::string &path, const std::vector<std::string> &extra = {}) {
        return web_test::curl(home_.root(), with(extra, url(path)));
    }

  private:
    static std::vector<std::string> with(std::vector<std::string> args, const std::string &u) {
        args.push_back(u);
        return args;
    }
    web_test::home home_;
    std::unique_ptr<web_test::engine_child> child_;
};

// "Zadana łazienka" percent-encoded as UTF-8, as curl --data-urlencode sends it.
const char *const k_var = "Zadana%20%C5%82azienka";

TEST(Www2DataSite, LoopbackScriptsSetAndReadWithoutWebUsers) {
    DataSite site(false);
    ASSERT_TRUE(site.ok()) << site.log();
    const std::string set = std::string("/json/set_values.json?var1=") + k_var + "&value1=21,5";
    struct row {
        const char *name;
        std::vector<std::string> extra;
        std::string answer; // jq -c of the whole answer
        const char *value;  // "Zadana łazienka" afterwards
    };
    const row rows[] = {
        {"before any set", {}, "", ""},
        {"a page of another site",
         {"-H", "Sec-Fetch-Site: cross-site"},
         R"({"error":"request from another site refused"})",
         ""},
        {"a page naming another origin",
         {"-H", "Origin: http://evil.example"},
         R"({"error":"request from another site refused"})",
         ""},
        {"a script",
         {},
         R"({"set_values":[{"name":"Zadana łazienka","value":"21,5","unit":"°C","error":"","valid":"1"}]})",
         "21,5"},
    };
    for (const row &r : rows) {
        if (!r.answer.empty()) {
            EXPECT_EQ(site.jq(set, ".", r.extra), r.answer + "\n") << r.name;
        }
        EXPECT_EQ(site.jq("/json/current_data.json",
                          R"(.current_data[]|select(.name=="Zadana łazienka")|.value)"),
                  "\"" + std::string(r.value) + "\"\n")
            << r.name;
    }
    // XML: well-formed, and the Polish name reads back by its code points.
    EXPECT_EQ(site.pipe("/xml/current_data.xml", {}, {"xmllint", "--noout", "-"}), "");
    EXPECT_EQ(site.pipe("/xml/current_data.xml", {},
                        {"xmllint", "--xpath", "string(//var[value='21,5']/@name)", "-"}),
              "Zadana łazienka\n");
    EXPECT_EQ(site.raw("/json/nothing.json").body, "{}");
    EXPECT_EQ(
        site.raw("/json/current_data.json?callback=cb").body.rfind("cb({\"current_data\":", 0), 0u);
}

TEST(Www2DataSite, WebUsersReadWithBasicCredentialsAndSetOnlyWithTheOperateRight) {
    DataSite site(true);
    ASSERT_TRUE(site.ok()) << site.log();
    const std::vector<std::string> ewa = {"-u", std::string("ewa:") + k_password};
    EXPECT_EQ(site.raw("/json/current_data.json").status(), 401);
    EXPECT_EQ(site.jq("/json/current_data.json", ".current_data|map(.name)", ewa),
              "[\"server/Time\",\"Zadana łazienka\"]\n");
    // A web account holds no operate right: nothing is set.
    EXPECT_EQ(site.jq(std::string("/json/set_values.json?var1=") + k_var + "&value1=3", ".", ewa),
              "{\"error\":\"no right to set values\"}\n");
    EXPECT_EQ(site.jq("/json/current_data.json",
                      R"(.current_data[]|select(.name=="Zadana łazienka")|.valid)", ewa),
              "\"0\"\n");
}

} // namespace
