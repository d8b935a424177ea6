// A remote site's cache database that the database layer cannot open: whatever is wrong with
// the file, it is set aside beside itself with its content as it was, the default log names
// both files, and the site goes on with a new, empty cache.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "client/site_data.h"
#include "common/log.h"
#include "vqx_test.h"

namespace fs = std::filesystem;

namespace {

std::string cache_damaged_read(const fs::path &path, size_t limit = SIZE_MAX) {
    std::ifstream in(path, std::ios::binary);
    std::string out;
    char c;
    while (out.size() < limit && in.get(c))
        out += c;
    return out;
}

void cache_damaged_write(const fs::path &path, const std::string &bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// The default log into a file of the test's folder while the fixture lives.
class SiteCacheDamaged : public ::testing::Test {
  protected:
    void SetUp() override {
        sys_log_init(&log_);
        ASSERT_EQ(sys_log_open(&log_, (dir_.path() / "client.log").c_str(), nullptr), 0);
        sys_log_set_level(&log_, SYS_LOG_DEBUG);
        sys_log_set_default_first(&log_);
    }
    void TearDown() override {
        sys_log_set_default_first(nullptr);
        sys_log_close(&log_);
    }
    // A remote site's cache record below the test's folder.
    void prepare(vqxc_site_data_t *d) {
        ASSERT_EQ(vqxc_site_data_create(d), 0);
        d->site_name = "Zaklad";
        d->cache_dir = (dir_.path() / "cache").string();
        d->user_name = "ola";
    }
    std::string logged() { return cache_damaged_read(dir_.path() / "client.log"); }

    vqx_test::temp_dir dir_{"vqxc-cache-damaged-"};
    sys_log_t log_;
};

// How a cache file is spoilt; good is the content of a cache the database layer made.
struct cache_damage {
    const char *name;
    void (*spoil)(const fs::path &file, const std::string &good);
};

const cache_damage cache_damages[] = {
    {"empty", [](const fs::path &f, const std::string &) { cache_damaged_write(f, ""); }},
    {"random bytes",
     [](const fs::path &f, const std::string &) {
         std::mt19937 gen(92);
         std::string bytes(64 * 1024, '\0');
         for (char &c : bytes)
             c = static_cast<char>(gen());
         cache_damaged_write(f, bytes);
     }},
    {"cut to its first pages",
     [](const fs::path &f, const std::string &good) {
         cache_damaged_write(f, good.substr(0, std::min<size_t>(good.size() / 4, 8192)));
     }},
    {"bytes of its header flipped",
     [](const fs::path &f, const std::string &good) {
         std::string bytes = good;
         for (size_t i = 0; i < 64 && i < bytes.size(); ++i)
             bytes[i] = static_cast<char>(~bytes[i]);
         cache_damaged_write(f, bytes);
     }},
    {"8 GiB of nothing (sparse)",
     [](const fs::path &f, const std::string &) {
         fs::remove(f);
         int fd = ::open(f.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
         ASSERT_GE(fd, 0);
         EXPECT_EQ(ftruncate(fd, off_t(8) << 30), 0);
         ::close(fd);
     }},
};

TEST_F(SiteCacheDamaged, ADamagedCacheIsSetAsideLoggedAndMadeAgain) {
    for (const cache_damage &c : cache_damages) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir_.path() / "cache");
        vqxc_site_data_t d;
        prepare(&d);
        // A cache as a first start leaves it.
        ASSERT_EQ(vqxc_site_open_cache(&d), 0);
        EXPECT_TRUE(d.cache_set_aside.empty());
        const fs::path file = d.cache_path.substr(4);
        ASSERT_EQ(vqxc_site_close_cache(&d), 0);
        const std::string good = cache_damaged_read(file);
        ASSERT_FALSE(good.empty());

        c.spoil(file, good);
        const uintmax_t spoilt_size = fs::file_size(file);
        const std::string spoilt = cache_damaged_read(file, 1 << 20);
        ASSERT_EQ(vqxc_site_open_cache(&d), 0);
        EXPECT_TRUE(vqxc_site_cache_is_open(&d));

        // The damaged file beside the new one, as it was.
        const fs::path aside = d.cache_set_aside;
        EXPECT_EQ(aside.string().rfind(file.string() + ".damaged-", 0), 0u) << aside;
        ASSERT_TRUE(fs::exists(aside));
        EXPECT_EQ(fs::file_size(aside), spoilt_size);
        EXPECT_EQ(cache_damaged_read(aside, 1 << 20), spoilt);
        // Named in the log, both of them.
        EXPECT_NE(logged().find("cache database " + file.string() + " is damaged; kept as " +
                                aside.string()),
                  std::string::npos)
            << logged();

        // The new cache is a database of its own, which opens again as it is.
        ASSERT_EQ(vqxc_site_close_cache(&d), 0);
        EXPECT_TRUE(fs::exists(file));
        ASSERT_EQ(vqxc_site_open_cache(&d), 0);
        EXPECT_TRUE(d.cache_set_aside.empty());
        vqxc_site_data_destroy(&d);
        fs::remove(aside);
    }
}

} // namespace
