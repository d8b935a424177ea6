// The diagnostic package: the server log's name by the configuration, the masked copies of the
// configurations, and the package made against an engine child (its archive, both
// configurations without a secret, the logs cut to their tail), with its questions and its end.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "local_time.h"
#include "shell/backup_diagnostics.h"
#include "shell/shell_string_ids.h"
#include "site/site.h"
#include "site/site_menu.h"
#include "site_engine_fixture.h"
#include "ui/message_box.h"
#include "ui/strings.h"
#include "vqx_test.h"
#include "vqxc_server_child.h"

namespace fs = std::filesystem;

namespace {

using vqx_test::command_output;

const char kServerConfig[] = "/log\nout /var/elsewhere/srv.log\n"
                             "/user/1\nlogin adm\npassword SRVPASSWORD1\n"
                             "/alarm/out/mail\nsmtp_password SMTPSECRET2\n"
                             "/modem/1\npin 4711\nrelay proxy:relay.example/5000/RELAYPW3/x\n"
                             "/ssl\nkey_pass KEYSECRET4\n";
const char kClientConfig[] = "/password\npassword_enable 1\nadmin ADMINDIGEST5\n"
                             "/site/1\nname Zaklad\nlogin adm\npassword SITEDIGEST6\n";
const char *const kSecrets[] = {"SRVPASSWORD1", "SMTPSECRET2", "4711", "RELAYPW3",
                                "KEYSECRET4",   "ADMINDIGEST5", "SITEDIGEST6"};

} // namespace

TEST(DiagnosticNames, ServerLogByItsOutValue) {
    struct row {
        const char *out;
        const char *name;
    };
    const row rows[] = {
        {nullptr, "vqxs.log"},   {"", "vqxs.log"},         {"@off", "vqxs.log"},
        {"@stderr", "vqxs.log"}, {"@syslog", "vqxs.log"},  {"@debug", ""},
        {"srv.log", "srv.log"},  {"/var/x/srv.log", "srv.log"}, {"../../etc/passwd", "passwd"},
        {"a/..", "vqxs.log"},
    };
    for (const row &r : rows)
        EXPECT_EQ(diag_server_log_name(r.out), r.name) << (r.out ? r.out : "(none)");
    EXPECT_EQ(diag_dialog_filter(vqxw::load_string(vqxw::IDS_DIAG_ZIP_FILTER)),
              QStringLiteral("Zip file (*.zip);;All Files (*.*)"));
}

// Every secret of both configurations is the placeholder in the copy, the other values stay;
// a text that does not parse gives no copy at all.
TEST(DiagnosticNames, ConfigurationCopiesCarryThePlaceholder) {
    for (const char *text : {kServerConfig, kClientConfig}) {
        std::string masked;
        ASSERT_EQ(diag_mask_config(text, &masked), 0);
        for (const char *secret : kSecrets)
            EXPECT_EQ(masked.find(secret), std::string::npos) << secret << "\n" << masked;
        EXPECT_NE(masked.find("********"), std::string::npos);
        EXPECT_NE(masked.find("adm"), std::string::npos);
    }
    std::string masked = "x";
    EXPECT_NE(diag_mask_config("/a\nk " + std::string(70000, 'v') + "\n", &masked), 0);
    EXPECT_TRUE(masked.empty());
}

namespace {

class DiagnosticEngine : public vqxc_test::engine_suite<DiagnosticEngine> {
  protected:
    DiagnosticEngine() {
        engine_site_use_window(host_);
        fs::create_directories(dir.path() / "etc");
        fs::create_directories(dir.path() / "log");
        std::ofstream(dir.path() / "etc" / "vqxs.cfg") << kServerConfig;
        std::ofstream(dir.path() / "etc" / "vqxc.cfg") << kClientConfig;
        env.zip_path = QString::fromStdString((dir.path() / "pakiet.zip").string());
        env.etc_dir = QString::fromStdString((dir.path() / "etc").string());
        env.client_config = QString::fromStdString((dir.path() / "etc" / "vqxc.cfg").string());
        env.log_dir = QString::fromStdString((dir.path() / "log").string());
        env.support_address = QStringLiteral("serwis@example.com");
        fs::create_directories(dir.path() / "scratch");
        env.scratch_parent = QString::fromStdString((dir.path() / "scratch").string());
        DiagSetMailOpener([this](const QString &mailto) {
            mails.push_back(mailto);
            // While the package is finished: the private folder with the server's archive.
            for (const auto &e : fs::directory_iterator(dir.path() / "scratch")) {
                private_modes.push_back(e.status().permissions() & fs::perms::all);
                private_files.push_back(fs::exists(e.path() / "vqx_1.zip"));
            }
        });
    }
    ~DiagnosticEngine() override {
        DiagSetMailOpener(nullptr);
        if (offline) offline->Release();
        offline.reset();
        engine_site_release(site_, parts_);
    }
    // A second site that is not connected.
    CSite *add_offline() {
        offline = std::make_unique<CSite>();
        offline->SetHost(&host_);
        offline->SetId(2);
        EXPECT_TRUE(offline->Init("Drugi", "Magazyn", "inet:tcp/127.0.0.1/1", nullptr, nullptr,
                                  SITE_CONNECT_MANUAL, true));
        return offline.get();
    }
    std::string list() { return command_output("unzip -l '" + env.zip_path.toStdString() + "'"); }
    std::string entry(const char *name) {
        return command_output("unzip -p '" + env.zip_path.toStdString() + "' " + name);
    }

    engine_site_host host_{"shell-diag-home-"};
    engine_site_ids ids_;
    CSiteMenuParts parts_{ids_};
    std::unique_ptr<CSite> site_;
    std::unique_ptr<CSite> offline;
    vqx_test::temp_dir dir{"shell-diag-"};
    diag_env_t env;
    std::vector<QString> mails;
    std::vector<fs::perms> private_modes;
    std::vector<bool> private_files;
};

} // namespace

// A connected server and the engine inside the client: the package lists the server's archive,
// both configurations and the server's logs, the server log cut to its last 20000000 bytes; no
// secret value is in the configurations; the private folder is gone; the mail program is
// opened to the support address and the last box names the package.
TEST_F(DiagnosticEngine, PackageOfServersConfigurationsAndLogs) {
    site_ = engine_site_connect(*server_, host_, parts_, "adm");
    ASSERT_TRUE(site_->IsConnected());
    {
        std::ofstream log(dir.path() / "log" / "srv.log", std::ios::binary);
        log << "FIRST-LINE\n" << std::string(kDiagLogTail - 10, 'x') << "LAST-LINE\n";
    }
    std::ofstream(dir.path() / "log" / "vqxs_debug.log") << "debug\n";
    env.sites = {site_.get()};
    env.engine_in_client = true;
    vqxw::message_box_script boxes;
    ASSERT_TRUE(app_diagnostic_package(env));
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].type & 0xF0, vqxw::MB_ICONINFORMATION);
    EXPECT_TRUE(boxes.boxes()[0].text.contains(env.zip_path));
    EXPECT_TRUE(boxes.boxes()[0].text.contains(QStringLiteral("serwis@example.com")));
    EXPECT_EQ(mails, (std::vector<QString>{QStringLiteral("mailto:serwis@example.com?subject=VQX")}));
    EXPECT_EQ(private_modes, (std::vector<fs::perms>{fs::perms::owner_all}));
    EXPECT_EQ(private_files, (std::vector<bool>{true}));
    EXPECT_TRUE(fs::is_empty(dir.path() / "scratch")); // the private folder is gone

    const std::string listing = list();
    for (const char *name : {"vqx_1.zip", "vqxs.cfg", "vqxc.cfg", "srv.log", "vqxs_debug.log"})
        EXPECT_NE(listing.find(name), std::string::npos) << name << "\n" << listing;
    EXPECT_NE(listing.find(std::to_string(kDiagLogTail) + "  "), std::string::npos) << listing;
    const std::string log = entry("srv.log");
    EXPECT_EQ(log.size(), kDiagLogTail);
    EXPECT_EQ(log.find("FIRST-LINE"), std::string::npos);
    EXPECT_EQ(log.substr(log.size() - 10), "LAST-LINE\n");
    // The server's own archive is a zip that unzip lists.
    const std::string inner = (dir.path() / "inner.zip").string();
    command_output("unzip -p '" + env.zip_path.toStdString() + "' vqx_1.zip > '" + inner + "'");
    EXPECT_NE(command_output("unzip -l '" + inner + "'").find("vqxs.cfg"), std::string::npos);
    // The server hands an administrator its configuration as stored: the package's copy of
    // the server's archive carries the placeholder there too, and keeps its other entries.
    const std::string inner_cfg = command_output("unzip -p '" + inner + "' vqxs.cfg");
    EXPECT_NE(inner_cfg.find("********"), std::string::npos) << inner_cfg;
    for (const char *secret : kSecrets)
        EXPECT_EQ(inner_cfg.find(secret), std::string::npos) << "vqx_1.zip: " << secret;
    EXPECT_NE(command_output("unzip -l '" + inner + "'").find("vqxs.log"), std::string::npos);
    for (const char *name : {"vqxs.cfg", "vqxc.cfg"}) {
        const std::string text = entry(name);
        EXPECT_NE(text.find("********"), std::string::npos) << name;
        for (const char *secret : kSecrets)
            EXPECT_EQ(text.find(secret), std::string::npos) << name << ": " << secret;
    }
}

// Without the engine inside the client no server log is packed; a site that is not connected
// is asked about, and "no" ends the package without the mail program; a missing server
// configuration ends it with message 59.
TEST_F(DiagnosticEngine, QuestionsAndEnds) {
    site_ = engine_site_connect(*server_, host_, parts_, "adm");
    ASSERT_TRUE(site_->IsConnected());
    CSite *second = add_offline();
    env.sites = {site_.get(), second};
    {
        vqxw::message_box_script boxes{vqxw::IDYES};
        ASSERT_TRUE(app_diagnostic_package(env));
        ASSERT_EQ(boxes.boxes().size(), 2u);
        EXPECT_EQ(boxes.boxes()[0].text,
                  QStringLiteral("Serwer 'Magazyn' jest aktualnie rozłączony. Kontynuować?"));
        const std::string listing = list();
        EXPECT_NE(listing.find("vqx_1.zip"), std::string::npos);
        EXPECT_NE(listing.find("vqxc.cfg"), std::string::npos);
        EXPECT_EQ(listing.find(".log"), std::string::npos) << listing;
    }
    mails.clear();
    {
        vqxw::message_box_script boxes{vqxw::IDNO};
        EXPECT_FALSE(app_diagnostic_package(env));
        EXPECT_EQ(boxes.boxes().size(), 1u);
        EXPECT_TRUE(mails.empty());
    }
    fs::remove(dir.path() / "etc" / "vqxs.cfg");
    env.sites = {};
    {
        vqxw::message_box_script boxes;
        EXPECT_FALSE(app_diagnostic_package(env));
        ASSERT_EQ(boxes.boxes().size(), 1u);
        EXPECT_EQ(boxes.boxes()[0].text, vqxw::load_string(vqxw::IDS_DIAG_ZIP_WRITE_FAILED));
        EXPECT_TRUE(mails.empty());
    }
}

// A log of exactly the tail's size goes in whole, one byte more only its last bytes; the server
// log's name comes from the server configuration ("@debug": none, only the debug log).
TEST(DiagnosticLogs, TailLimitAndLogName) {
    vqx_test::temp_dir dir{"shell-diag-logs-"};
    fs::create_directories(dir.path() / "etc");
    fs::create_directories(dir.path() / "log");
    std::ofstream(dir.path() / "etc" / "vqxc.cfg") << kClientConfig;
    std::ofstream(dir.path() / "log" / "srv.log") << std::string(99, 'a') << "\n";
    std::ofstream(dir.path() / "log" / "vqxs_debug.log") << "FIRST" << std::string(95, 'b') << "\n";
    diag_env_t env;
    env.zip_path = QString::fromStdString((dir.path() / "p.zip").string());
    env.etc_dir = QString::fromStdString((dir.path() / "etc").string());
    env.client_config = QString::fromStdString((dir.path() / "etc" / "vqxc.cfg").string());
    env.log_dir = QString::fromStdString((dir.path() / "log").string());
    env.engine_in_client = true;
    env.log_tail = 100;
    const std::string zip = env.zip_path.toStdString();
    struct row {
        const char *out;
        bool server_log;
    };
    for (const row &r : {row{"srv.log", true}, row{"@debug", false}}) {
        SCOPED_TRACE(r.out);
        std::ofstream(dir.path() / "etc" / "vqxs.cfg") << "/log\nout " << r.out << "\n";
        vqxw::message_box_script boxes;
        ASSERT_TRUE(app_diagnostic_package(env));
        EXPECT_EQ(command_output("unzip -p '" + zip + "' srv.log").size(), r.server_log ? 100u : 0u);
        const std::string debug = command_output("unzip -p '" + zip + "' vqxs_debug.log");
        EXPECT_EQ(debug.size(), 100u);
        EXPECT_EQ(debug.find("FIRST"), std::string::npos);
    }
}
