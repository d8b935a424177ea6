// The main database at engine start when its file cannot be opened as a database: whatever
// the damage, the file is moved aside and a new one made; a file another process holds is left
// where it is and the start stops.
#include "devices/db_cache.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "base/status.h"
#include "common/log.h"
#include "db/fdb/fdb.h"
#include "db/vqxdb.h"
#include "peers.h"
#include "vqx_test.h"

namespace fs = std::filesystem;
using vqx_test::read_file;

namespace {

constexpr size_t kPage = 8192; // the page size of a new file

void write_bytes(const fs::path &p, const std::string &bytes) {
    fs::create_directories(p.parent_path());
    FILE *f = fopen(p.c_str(), "wb");
    ASSERT_NE(f, nullptr) << p;
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
}

class DamagedCacheFile : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(vqxdb_global_init(), 0);
        vqxs_db_cache_init(&cache_);
        sys_log_init(&log_);
        ASSERT_EQ(sys_log_open(&log_, (dir_.path() / "main.log").c_str(), nullptr), 0);
        sys_log_set_level(&log_, SYS_LOG_INFO);
        vqxs_status_set_logs(&log_, nullptr);
    }
    void TearDown() override {
        vqxs_db_reset(&db_);
        vqxdb_global_done();
        vqxs_status_set_logs(nullptr, nullptr);
        sys_log_close(&log_);
    }

    // The bytes of a new, healthy database file.
    std::string healthy_file() {
        std::string file = (dir_.path() / "healthy" / "cache.fdb").string();
        vqxdb_t db;
        vqxdb_init(&db);
        EXPECT_EQ(vqxdb_open(&db, ("fdb:" + file).c_str(), 0, nullptr, 0), 0);
        vqxdb_close(&db);
        return read_file(file);
    }

    // The files of a folder moved aside by the rotation.
    static std::vector<fs::path> moved_aside(const fs::path &folder) {
        std::vector<fs::path> out;
        for (const auto &e : fs::directory_iterator(folder))
            if (std::regex_match(e.path().filename().string(),
                                 std::regex("cache_[0-9]{6}-[0-9]{6}\\.dat")))
                out.push_back(e.path());
        return out;
    }

    vqx_test::temp_dir dir_{"vqxs_db_damaged_"};
    vqxs_db_cache_t cache_;
    vqxdb_t &db_ = cache_.db;
    sys_log_t log_;
};

TEST_F(DamagedCacheFile, IsMovedAsideAndANewFileMadeWhateverTheDamage) {
    std::string good = healthy_file();
    ASSERT_GT(good.size(), 4 * kPage);
    // The header's next transaction number (offset 36) beyond the transaction inventory the
    // file holds: the engine cannot find the inventory page of the next transaction.
    std::string no_tip = good;
    uint32_t next = 0x00FFFFF0;
    memcpy(no_tip.data() + 36, &next, 4);
    struct Case {
        const char *name;
        std::string content;
    } cases[] = {
        {"empty", ""},
        {"cut short after its header", good.substr(0, kPage)},
        {"cut short", good.substr(0, 3 * kPage)},
        {"not a database", std::string(20000, '\x5a')},
        {"without its transaction inventory", no_tip},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        fs::path folder = dir_.path() / ("data" + std::to_string(n++));
        fs::path file = folder / VQXS_DB_CACHE_FILE;
        write_bytes(file, c.content);
        ASSERT_EQ(vqxs_db_cache_open(&cache_, nullptr, file.c_str(), false), 0);
        EXPECT_NE(db_.ops, nullptr);
        vqxs_db_close(&db_);
        std::vector<fs::path> moved = moved_aside(folder);
        ASSERT_EQ(moved.size(), 1u);
        EXPECT_TRUE(read_file(moved[0]) == c.content) << "the damaged file is kept as it was";
        // The new file is a database of its own.
        vqxdb_t again;
        vqxdb_init(&again);
        EXPECT_EQ(vqxdb_open(&again, ("fdb:" + file.string()).c_str(), 0, nullptr, 0), 0);
        vqxdb_close(&again);
        vqxs_db_reset(&db_);
    }
    std::string log = read_file(dir_.path() / "main.log");
    for (const char *line :
         {"cannot be opened as a database", "damaged cache file", "created anew"}) {
        size_t count = 0;
        for (size_t pos = 0; (pos = log.find(line, pos)) != std::string::npos; pos++)
            count++;
        EXPECT_EQ(count, std::size(cases)) << line << "\n" << log;
    }
}

// A file in use by another process is a healthy database: the start stops, the file stays.
TEST_F(DamagedCacheFile, AFileAnotherProcessHoldsIsLeftInPlace) {
    std::string good = healthy_file();
    fs::path folder = dir_.path() / "data";
    fs::path file = folder / VQXS_DB_CACHE_FILE;
    write_bytes(file, good);
    vqx_test::child_process isql(
        {"isql-fb", "-user", "vqx", "-password", vqxdb_fdb_default_password(), file.string()},
        true);
    ASSERT_TRUE(isql.ok());
    ASSERT_TRUE(isql.write("SELECT COUNT(*) FROM tables;\n"));
    ASSERT_TRUE(isql.wait_for_output("COUNT", 20000)) << isql.output();

    EXPECT_EQ(vqxs_db_cache_open(&cache_, nullptr, file.c_str(), false), VQXS_E_DATA_FILE);
    EXPECT_EQ(db_.ops, nullptr);
    EXPECT_TRUE(moved_aside(folder).empty());
    EXPECT_TRUE(fs::exists(file));

    isql.write("QUIT;\n");
    isql.close_stdin();
    EXPECT_EQ(isql.wait_exit(20000), 0);
    // Once the other process has let go, the file opens as it was.
    ASSERT_EQ(vqxs_db_cache_open(&cache_, nullptr, file.c_str(), false), 0);
    EXPECT_TRUE(moved_aside(folder).empty());
}

} // namespace
