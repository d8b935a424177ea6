// GSM loggers end to end: an engine with a ZT514 device on a "udps:" path, two emulated loggers
// reporting to it (tests/peers/zt_logger --model 514). "list" shows the device, a logger above
// its threshold raises the per-input alarm with its number as parameter, the samples are in the
// data cache under the inputs' series and the loggers in the class's cache file with where their
// samples stood; after a restart the same memory reported again adds no record; function 4
// answers a logger's stored samples as a database image.
#include <sys/socket.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/status.h"
#include "channels.h"
#include "common/pbuf.h"
#include "common/vqxs_packet.h"
#include "core/server.h"
#include "core/services.h"
#include "core/site.h"
#include "db/tablelist.h"
#include "db/vqxdb.h"
#include "devices/device_manager.h"
#include "devices/device_status.h"
#include "devices/zt514.h"
#include "engine_home.h"
#include "logger_engine.h"
#include "peers.h"
#include "records/device_records.h"
#include "records/zt512_record.h"
#include "records/zt514_record.h"
#include "vqx_client.h"
#include "vqx_test.h"
#include "ztdp/zt514.h"

namespace {

class Zt514Engine : public logger_engine::fixture {
  protected:
    void write_config() override {
        const char *rows[][3] = {
            {"site", "name", "Lab"},
            {"user/1", "login", "anna"},
            {"user/1", "rights", "s"},
            {"device/1", "type", "ZT514"},
            {"device/1", "name", "Gsm"},
            {"device/1", "id", "5"},
            {"device/1", "path", path_.c_str()},
        };
        engine_test::write_config(home_, rows, {"user/1"});
    }
    // Runs the emulator's loggers 41 and 42 once, with the same memory every time (and the
    // SMS given in their modems).
    std::string run_loggers(const std::vector<std::string> &sms = {}) {
        std::vector<std::string> args = {"zt_logger", "--model",  "514",
                                         "--udp",     "127.0.0.1:" + std::to_string(port_),
                                         "--logger",  "41",       "--logger",
                                         "42",        "--pages",  "2",
                                         "--start",   "1790000000"};
        for (const std::string &m : sms) {
            args.push_back("--sms");
            args.push_back(m);
        }
        return run_peer(args);
    }
    // A device function of the device (command 8): its answer's code.
    uint32_t function(uint32_t code, vqxc_record_codec_t codec, void *record) {
        return fixture::function(client_.get(), code, codec, record);
    }
    // The device's current-data record from the site data (command 9), decoded with the shared
    // codec of its model; the raw answer in *raw.
    bool site_record(vqxc_zt514_data_t *out, std::string *raw) {
        const vqxc_device_model_t *row = vqxc_device_model_find("ZT514");
        if (row == nullptr || row->codec == nullptr) return false;
        return fixture::site_record(out, row->codec, 1, raw);
    }
    // The loggers the class's cache file holds, with the time of the newest sample taken.
    std::vector<std::pair<uint16_t, int32_t>> saved_loggers() {
        const std::string bytes = vqx_test::read_file(home_.path(VQXS_PATH_CACHE) / "zt514_5.dat");
        std::vector<std::pair<uint16_t, int32_t>> found;
        if (bytes.size() < 2 || (bytes.size() - 2) % sizeof(zt514_data_t) != 0) return found;
        for (size_t at = 2; at < bytes.size(); at += sizeof(zt514_data_t)) {
            zt514_data_t d;
            std::memcpy(&d, bytes.data() + at, sizeof d);
            int32_t taken = 0;
            std::memcpy(&taken, d.model_block, 4);
            found.emplace_back(d.serial, taken);
            // The secrets never reach the file: a logger whose user data have come holds the
            // placeholder, one saved before they came holds nothing yet.
            for (const char *secret : {d.server2, d.user.code})
                EXPECT_TRUE(secret[0] == '\0' || std::strcmp(secret, ZT514_SECRET_PLACEHOLDER) == 0)
                    << secret;
        }
        return found;
    }
    // Rows of a series (or of a table of another type) in the main database (-1: no such
    // table).
    int rows_of(const std::string &series, int type = 2) { return rows_in(type, series); }
};

TEST_F(Zt514Engine, LoggersReportStoreAlarmAndComeBackAfterARestart) {
    ASSERT_NE(device(), nullptr);
    EXPECT_EQ(listed(), "5;0;Gsm;ZT514;" + path_ + "\n");

    std::string output = run_loggers();
    EXPECT_NE(output.find("close 41"), std::string::npos) << output;
    EXPECT_NE(output.find("close 42"), std::string::npos) << output;
    // Both loggers saved with their samples taken.
    ASSERT_TRUE(vqx_test::wait_until([&] {
        auto saved = saved_loggers();
        return saved.size() == 2 && saved[0].second != 0 && saved[1].second != 0;
    })) << output;
    // Input 1 above its threshold: alarm 10 of each logger, the logger number its parameter.
    ASSERT_TRUE(vqx_test::wait_until([&] { return logger_engine::event_seen(10, 42, 1); }));
    EXPECT_TRUE(logger_engine::event_seen(10, 41, 1));
    EXPECT_FALSE(logger_engine::event_seen(2, 41, 1));
    char text[128] = {};
    vqxs_device_event_text_t request{};
    request.event = 10;
    request.param = 41;
    request.state = 1;
    request.buffer = text;
    request.size = sizeof text;
    EXPECT_EQ(vqxs_device_query(device(), VQXS_QUERY_EVENT_TEXT, &request), 0);
    EXPECT_STREQ(text, "Logger 41: T - próg górny");

    stop();
    // 60 + 30 samples in the pages and the two of the partial page.
    EXPECT_EQ(rows_of("Lab/Gsm/Logger 41/T"), 92);
    EXPECT_EQ(rows_of("Lab/Gsm/Logger 41/RH"), 92);
    EXPECT_EQ(rows_of("Lab/Gsm/Logger 42/T"), 92);

    // After a restart the loggers come back from the cache file; the same memory reported
    // again adds nothing.
    start();
    auto before = saved_loggers();
    output = run_loggers();
    EXPECT_NE(output.find("close 42"), std::string::npos) << output;
    uint32_t polls = device()->poll_count;
    ASSERT_TRUE(vqx_test::wait_until([&] { return device()->poll_count >= polls + 3; }));
    auto after = saved_loggers();
    ASSERT_EQ(after.size(), 2u);
    EXPECT_EQ(after[0].second, before[0].second);
    EXPECT_EQ(after[1].second, before[1].second);
    stop();
    EXPECT_EQ(rows_of("Lab/Gsm/Logger 41/T"), 92);
    EXPECT_EQ(rows_of("Lab/Gsm/Logger 42/RH"), 92);
}

// Function 4: a logger's stored samples as the image of a database file, which the database
// library opens with the logger's series and no other logger's; nothing of it stays in the
// data directory. A number the device does not list is refused.
TEST_F(Zt514Engine, MemoryReadAnswersTheLoggersSeriesAsADatabaseImage) {
    ASSERT_NE(device(), nullptr);
    std::string output = run_loggers();
    ASSERT_TRUE(vqx_test::wait_until([&] {
        auto saved = saved_loggers();
        return saved.size() == 2 && saved[0].second != 0 && saved[1].second != 0;
    })) << output;

    // The poll that saved the loggers lists them for the functions a moment later.
    uint16_t serial = 41;
    std::string reply;
    ASSERT_TRUE(vqx_test::wait_until([&] {
        reply.clear();
        return fixture::function(client_.get(), ZT514_DEV_READ_MEMORY,
                                 vqxc_zt512_logger_request_serialize, &serial, &reply) == 0u;
    }));
    ASSERT_FALSE(reply.empty());
    const std::filesystem::path image = home_.root() / "image41.fdb";
    {
        std::ofstream file(image, std::ios::binary);
        file.write(reply.data(), std::streamsize(reply.size()));
    }
    vqxdb_t db;
    vqxdb_init(&db);
    ASSERT_EQ(vqxdb_open(&db, ("fdb:" + image.string()).c_str(), 0, nullptr, 0), 0);
    auto rows = [&](const char *name) {
        vqxdb_table_t *t = vqxdb_table_find(&db, VQXDB_TYPE_DATA, name);
        if (t == nullptr) return -1;
        uint32_t n = 0;
        EXPECT_EQ(vqxdb_table_count_range(&db, t, 0, 0x7FFFFFFF, &n), 0);
        return int(n);
    };
    // 60 + 30 samples in the pages and the two of the partial page, per input.
    EXPECT_EQ(rows("Lab/Gsm/Logger 41/T"), 92);
    EXPECT_EQ(rows("Lab/Gsm/Logger 41/RH"), 92);
    EXPECT_EQ(rows("Lab/Gsm/Logger 42/T"), -1);
    vqxdb_close(&db);
    for (const auto &entry : std::filesystem::directory_iterator(home_.path(VQXS_PATH_CACHE)))
        EXPECT_EQ(entry.path().filename().string().rfind("zt514_image_", 0), std::string::npos)
            << entry.path();

    serial = 43;
    EXPECT_EQ(function(ZT514_DEV_READ_MEMORY, vqxc_zt512_logger_request_serialize, &serial),
              uint32_t(VQXS_E_DEVICE_DATA));
}

TEST_F(Zt514Engine, CurrentDataShowsTheLoggersWithoutTheirSecrets) {
    ASSERT_NE(device(), nullptr);
    run_loggers();
    vqxc_zt514_data_t data{};
    list_init(&data.loggers, true);
    std::string raw;
    // The peer is done once it has sent, while the engine may still be taking the last
    // logger's frames in: wait until both loggers have reported, not only been listed.
    ASSERT_TRUE(vqx_test::wait_until([&] {
        vqxc_zt514_data_free(&data);
        data = {};
        list_init(&data.loggers, true);
        if (!site_record(&data, &raw) || list_count(&data.loggers) != 2) return false;
        list_node_t *at = list_first(&data.loggers);
        while (at != nullptr) {
            auto *l = static_cast<vqxc_zt514_logger_t *>(list_next(&data.loggers, &at));
            if (l->valid == 0 || l->last_contact == 0 || l->texts[0][0] == '\0' || l->pin[0] == '\0')
                return false;
        }
        return true;
    }));
    EXPECT_EQ(data.direct, 0);
    EXPECT_NE(data.revision, 0u);
    std::vector<uint16_t> serials;
    list_node_t *node = list_first(&data.loggers);
    while (node != nullptr) {
        auto *l = static_cast<vqxc_zt514_logger_t *>(list_next(&data.loggers, &node));
        serials.push_back(l->serial);
        EXPECT_EQ(l->kinds[0], 1) << l->serial; // input 1 temperature, input 2 humidity
        EXPECT_EQ(l->kinds[1], 3) << l->serial;
        EXPECT_EQ(l->alarm_hi[0], 1) << l->serial;
        EXPECT_EQ(l->values[0], 215) << l->serial;
        EXPECT_EQ(l->interval, 600) << l->serial;
        EXPECT_EQ(l->link_level, 73) << l->serial;
        EXPECT_EQ(l->failed_gsm, 2) << l->serial;
        EXPECT_EQ(l->valid, 1) << l->serial;
        EXPECT_EQ(l->hidden, 0) << l->serial;
        EXPECT_NE(l->last_contact, 0u) << l->serial;
        // The logger's APN is shown; its PIN and APN password only as the placeholder.
        EXPECT_STREQ(l->texts[0], "internet") << l->serial;
        EXPECT_STREQ(l->pin, ZT514_SECRET_PLACEHOLDER) << l->serial;
        EXPECT_STREQ(l->texts[2], ZT514_SECRET_PLACEHOLDER) << l->serial;
        EXPECT_STREQ(l->proxy_password, ZT514_SECRET_PLACEHOLDER) << l->serial;
        // No settings wait for the logger.
        EXPECT_EQ(l->pending[VQXC_ZT514_SETTINGS_SIZE + VQXC_ZT514_P_SETTINGS], 0) << l->serial;
    }
    EXPECT_EQ(serials, (std::vector<uint16_t>{41, 42}));
    // The logger's own PIN and APN password appear nowhere in the answer.
    EXPECT_EQ(raw.find("1234"), std::string::npos);
    EXPECT_EQ(raw.find("apnpw"), std::string::npos);
    vqxc_zt514_data_free(&data);
}

TEST_F(Zt514Engine, ReceivedSmsAreStoredOnceAndFlaggedUntilAnOperatorClearsThem) {
    ASSERT_NE(device(), nullptr);
    run_loggers({"+48600100200:Alarm T1"});
    // The logger's new-SMS flag reaches the clients' record and stays set.
    auto new_sms = [&](uint16_t serial) {
        vqxc_zt514_data_t data{};
        list_init(&data.loggers, true);
        std::string raw;
        int flag = -1;
        if (site_record(&data, &raw)) {
            list_node_t *node = list_first(&data.loggers);
            while (node != nullptr) {
                auto *l = static_cast<vqxc_zt514_logger_t *>(list_next(&data.loggers, &node));
                if (l->serial == serial) flag = l->new_sms;
            }
        }
        vqxc_zt514_data_free(&data);
        return flag;
    };
    ASSERT_TRUE(vqx_test::wait_until([&] { return new_sms(41) == 1 && new_sms(42) == 1; }));
    // Function 16 clears it for the logger named.
    uint16_t serial = 41;
    EXPECT_EQ(function(ZT514_REQ_SMS_TAKEN, vqxc_zt512_logger_request_serialize, &serial), 0u);
    ASSERT_TRUE(vqx_test::wait_until([&] { return new_sms(41) == 0; }));
    EXPECT_EQ(new_sms(42), 1);
    // The same message read again at the next contact is not stored twice.
    run_loggers({"+48600100200:Alarm T1"});
    uint32_t polls = device()->poll_count;
    ASSERT_TRUE(vqx_test::wait_until([&] { return device()->poll_count >= polls + 3; }));
    stop();
    EXPECT_EQ(rows_of("Lab/Gsm/Logger 41/SMS", VQXDB_TYPE_TEXT), 1);
    EXPECT_EQ(rows_of("Lab/Gsm/Logger 42/SMS", VQXDB_TYPE_TEXT), 1);
}

TEST_F(Zt514Engine, FunctionsReachTheLoggersOrdersAndRefuseWhatIsNoOperatorCode) {
    ASSERT_NE(device(), nullptr);
    run_loggers();
    ASSERT_TRUE(vqx_test::wait_until([&] { return saved_loggers().size() == 2; }));
    // An operator code goes to the logger's modem as text: only the characters of such codes.
    vqxc_zt514_ussd_t code{};
    code.serial = 41;
    std::strcpy(code.code, "*101#;ATD112;");
    // The driver's 87 reaches the client as the engine's system error.
    EXPECT_EQ(function(ZT514_REQ_OPERATOR, vqxc_zt514_ussd_serialize, &code),
              uint32_t(VQXS_E_SYSTEM));
    std::strcpy(code.code, "*101#");
    EXPECT_EQ(function(ZT514_REQ_OPERATOR, vqxc_zt514_ussd_serialize, &code), 0u);
    // The settings wait for the logger's next contact; a logger the device does not know is 13.
    vqxc_zt514_settings_t settings{};
    settings.image[VQXC_ZT514_S_SERIAL] = 41;
    settings.image[VQXC_ZT514_S_CHANGES + 7] = 1;
    EXPECT_EQ(function(ZT514_REQ_SETTINGS, vqxc_zt514_settings_serialize, &settings), 0u);
    settings.image[VQXC_ZT514_S_SERIAL] = 43;
    EXPECT_EQ(function(ZT514_REQ_SETTINGS, vqxc_zt514_settings_serialize, &settings),
              uint32_t(VQXS_E_DEVICE_DATA));
    // Both orders are carried out at the logger's next contact.
    std::string output = run_loggers();
    EXPECT_NE(output.find("rx 41 write config"), std::string::npos) << output;
    EXPECT_NE(output.find("rx 41 operator *101#"), std::string::npos) << output;
    EXPECT_EQ(output.find("rx 42 operator"), std::string::npos) << output;
}

} // namespace
