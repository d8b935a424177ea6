// The ODBC commands over the client protocol: the connection test (28) makes the export layout
// in the database of a data source, and the data-source list (29) shows the sources of a
// scratch unixODBC setup (ODBCINI and ODBCSYSINI point at a folder of the test program).
#include "core/commands/cmd_odbc.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "base/status.h"
#include "common/call_data.h"
#include "common/cfg.h"
#include "common/pbuf.h"
#include "common/vqxs_packet.h"
#include "core/access.h"
#include "core/server.h"
#include "core/users.h"
#include "engine_home.h"
#include "peers.h"
#include "vqx_client.h"
#include "vqx_test.h"

namespace {

std::string cmd_odbc_bytes(pbuf_t *pb) {
    std::string out(reinterpret_cast<char *>(pb->data), pb->length);
    pbuf_free(pb);
    return out;
}

// The request of command 28.
std::string cmd_odbc_request(const std::vector<std::string> &six) {
    call_data_strings6_t rec{};
    for (size_t i = 0; i < 5; i++)
        std::snprintf(rec.string[i], sizeof rec.string[i], "%s", six[i].c_str());
    std::snprintf(rec.last, sizeof rec.last, "%s", six[5].c_str());
    pbuf_t pb;
    pbuf_init(&pb);
    EXPECT_EQ(call_data_encode(&pb, call_data_strings6, &rec), 0);
    return cmd_odbc_bytes(&pb);
}

// An engine with an administrator "adm" and a reading user "ola", and a scratch unixODBC setup
// with the user data source "vqxtest" (a SQLite file) and the system one "vqxsys".
class OdbcCommands : public ::testing::Test {
  protected:
    void SetUp() override {
        vqxs_user_delays_reset();
        // The driver manager reads the folder of its system files once per process: one
        // scratch setup serves every test of the program, its database files made anew.
        static vqx_test::temp_dir scratch("vqx_odbc_ini_");
        ini_dir_ = scratch.path().string();
        file_ = ini_dir_ + "/odbc.db";
        static bool written = false;
        if (!written) {
            std::ofstream(ini_dir_ + "/odbcinst.ini") << "[SQLite3]\nDriver=libsqlite3odbc.so\n";
            std::ofstream(ini_dir_ + "/user.ini")
                << "[vqxtest]\nDescription=Test export\nDriver=SQLite3\nDatabase=" << file_ << "\n";
            std::ofstream(ini_dir_ + "/odbc.ini") << "[vqxsys]\nDescription=System source\nDriver="
                                                     "SQLite3\nDatabase="
                                                  << ini_dir_ << "/sys.db\n";
            written = true;
        }
        std::filesystem::remove(file_);
        setenv("ODBCSYSINI", ini_dir_.c_str(), 1);
        setenv("ODBCINI", (ini_dir_ + "/user.ini").c_str(), 1);
        // The driver manager loads its installer library for reading data sources and unloads
        // it with the last handle, losing the files it keeps read: loaded for good, they stay
        // reachable.
        static void *installer = dlopen("libodbcinst.so.2", RTLD_NOW | RTLD_NODELETE);
        (void)installer;

        const char *values[][3] = {
            {"user/1", "login", "adm"},
            {"user/1", "rights", "a"},
            {"user/2", "login", "ola"},
            {"user/2", "rights", "r"},
        };
        engine_test::write_config(home_, values, {"user/1", "user/2"});
        ports_ = engine_test::open_service(srv_, home_);
        ASSERT_FALSE(ports_.empty());
    }
    void TearDown() override {
        client_.reset();
        srv_.close(nullptr);
    }
    void connect(const char *user) {
        client_ = engine_test::logged_in(ports_[0], user);
        // An ODBC connection test may take long on a busy machine too.
        client_->timeout_ms = 60000;
    }
    int call(uint32_t command, const std::string &data, std::string *out = nullptr) {
        vqx_test::packet rep;
        EXPECT_EQ(client_->request(command, 0, data, &rep), 0);
        if (out != nullptr) *out = rep.data;
        return vqxs_packet_code(rep.header.parameter);
    }
    // The names of the SQLite file's tables, as isql lists them.
    std::vector<std::string> tables() {
        vqx_test::child_process p({"env", "ODBCSYSINI=" + ini_dir_,
                                   "ODBCINI=" + ini_dir_ + "/user.ini", "isql", "vqxtest", "-b",
                                   "-d|"},
                                  true);
        p.write("SELECT name FROM sqlite_master WHERE type='table' ORDER BY name;\n");
        p.close_stdin();
        EXPECT_EQ(p.wait_exit(30000), 0);
        p.wait_for_output("\x01", 100);
        std::vector<std::string> out;
        std::istringstream in(p.output());
        for (std::string line; std::getline(in, line);)
            if (!line.empty()) out.push_back(line);
        return out;
    }

    engine_test::engine_home home_;
    vqxs::main srv_;
    std::vector<uint16_t> ports_;
    std::unique_ptr<vqx_test::vqx_client> client_;
    std::string file_, ini_dir_;
};

TEST_F(OdbcCommands, TestMakesTheExportLayoutAndReportsFailures) {
    connect("adm");
    ASSERT_EQ(call(28, cmd_odbc_request({"vqxtest", "", "", "", "", "t_"})), 0);
    EXPECT_EQ(tables(), (std::vector<std::string>{"t_CURRENT_DATA", "t_INFO", "t_tv"}));

    struct {
        std::string request;
        int status;
    } cases[] = {
        {cmd_odbc_request({"no_such_source", "u", "p", "", "", ""}), VQXS_E_SQL},
        {cmd_odbc_request({"vqxtest", "", "", "", "", "bad prefix"}), VQXS_E_SQL},
        {cmd_odbc_request({"vqxtest", "", "", "", "", std::string(40, 'p')}), VQXS_E_SQL},
        {cmd_odbc_request({"vqxtest", "", "", "", "", ""}).substr(0, 20), VQXS_E_INTERNAL},
        {"", VQXS_E_INTERNAL},
    };
    for (const auto &c : cases)
        EXPECT_EQ(call(28, c.request), c.status) << c.request.size();
}

TEST_F(OdbcCommands, SourcesListsUserAndSystemDataSources) {
    connect("adm");
    std::string reply;
    ASSERT_EQ(call(29, "", &reply), 0);
    pbuf_t pb;
    pbuf_init(&pb);
    ASSERT_EQ(pbuf_assign(&pb, reply.data(), static_cast<uint32_t>(reply.size())), 0);
    pbuf_rewind(&pb);
    call_data_string_pair_list_t rec;
    call_data_string_pair_list_init(&rec);
    ASSERT_EQ(call_data_decode(&pb, call_data_string_pair_list, &rec), 0);
    pbuf_free(&pb);
    std::vector<std::string> got;
    list_node_t *node = list_first(&rec.pairs);
    while (node != nullptr) {
        auto *pair = static_cast<call_data_string_pair_t *>(list_next(&rec.pairs, &node));
        got.push_back(std::string(pair->first) + "=" + pair->second);
    }
    call_data_string_pair_list_destroy(&rec);
    // The description of a source is the name of its driver.
    EXPECT_EQ(got, (std::vector<std::string>{"vqxtest=SQLite3", "vqxsys=SQLite3"}));
}

TEST_F(OdbcCommands, BothNeedTheAdministerRight) {
    connect("ola");
    EXPECT_EQ(call(28, cmd_odbc_request({"vqxtest", "", "", "", "", ""})), VQXS_E_ACCESS_DENIED);
    EXPECT_EQ(call(29, ""), VQXS_E_ACCESS_DENIED);
    EXPECT_TRUE(tables().empty());
}

} // namespace
