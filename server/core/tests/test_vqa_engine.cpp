// The mobile-app loggers' receivers end to end, for both models (VQA and VOYAGE-LOGGER-B): an
// engine with the receiver device on a "udps:" path, two emulated loggers reporting to it
// (tests/peers/zt_logger/voyage.py). "list" shows the device, the current-data record decoded
// with the shared codec lists both units with their link state and last contact, a logger's
// low alarm is a device event with its serial, each log read is an info pack with its keys in
// the unit's table and its samples and positions are in the unit's series, the units with their
// reading positions are in the class's cache file, function 2 answers a database image that
// opens, function 6 hides a unit; after a restart the units come back from the cache file and
// nothing is read twice. And one logger through the relay on a "proxy:" path.
#include <sys/socket.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "../../drivers/ztdp/tests/ztlog_test_relay.h"
#include "common/byteorder.h"
#include "devices/vqa.h"
#include "logger_engine.h"
#include "records/receiver_record.h"
#include "ztdp/vqa.h"

namespace {

struct vqaeng_model {
    const char *type;
    const char *emulator;
    const vqa_model_t *model;
    vqxc_record_codec_t codec;
    const char *cache_file;
    const char *type_item;
};

const vqaeng_model kVqaEngModels[] = {
    {"VQA", "vqa", &vqa_model_vqa, vqxc_vqa_data_serialize, "vqa_5.dat", "VQX-ANDROID"},
    {"VOYAGE-LOGGER-B", "vgb", &vqa_model_vgb, vqxc_vgb_data_serialize, "vgb_5.dat", "VGB"},
};

size_t vqaeng_count(const std::string &text, const std::string &needle) {
    size_t n = 0;
    for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1))
        n++;
    return n;
}

class VqaEngine : public logger_engine::fixture,
                  public ::testing::WithParamInterface<vqaeng_model> {
  protected:
    void write_config() override {
        const char *rows[][3] = {
            {"site", "name", "Lab"},
            {"user/1", "login", "anna"},
            {"user/1", "rights", "s"},
            {"device/1", "type", GetParam().type},
            {"device/1", "name", "Rx"},
            {"device/1", "id", "5"},
            {"device/1", "path", path_.c_str()},
        };
        engine_test::write_config(home_, rows, {"user/1"});
    }
    const vqa_unit_layout_t &L() const { return *GetParam().model->unit; }
    std::string run_loggers(std::vector<std::string> extra, uint16_t port = 0) {
        std::vector<std::string> argv = {"voyage", "--model", GetParam().emulator, "--udp",
                                         "127.0.0.1:" + std::to_string(port ? port : port_),
                                         "--awake", "1.5", "--start", std::to_string(start_)};
        argv.insert(argv.end(), extra.begin(), extra.end());
        return run_peer(argv);
    }
    // The units of the current-data record (command 9, decoded with the shared codec).
    std::vector<std::vector<uint8_t>> site_units(uint32_t *packs = nullptr) {
        std::vector<std::vector<uint8_t>> units;
        vqxc_receiver_data_t data{};
        list_init(&data.units, true);
        if (site_record(&data, GetParam().codec)) {
            list_node_t *node = list_first(&data.units);
            while (node != nullptr) {
                auto *u = static_cast<const uint8_t *>(list_next(&data.units, &node));
                units.emplace_back(u, u + L().size);
            }
            EXPECT_NE(data.server_keeps_data, 0);
            if (packs != nullptr) *packs = data.pack_revision;
        }
        vqxc_receiver_data_free(&data);
        return units;
    }
    // The units of the class's cache file with the last log their stored reports reach.
    std::vector<std::pair<uint32_t, uint32_t>> saved_units() {
        const std::string bytes =
            vqx_test::read_file(home_.path(VQXS_PATH_CACHE) / GetParam().cache_file);
        std::vector<std::pair<uint32_t, uint32_t>> found;
        if (bytes.size() < 2 || (bytes.size() - 2) % L().size != 0) return found;
        for (size_t at = 2; at < bytes.size(); at += L().size) {
            const auto *u = reinterpret_cast<const uint8_t *>(bytes.data() + at);
            vqa_positions_t pos{};
            uint8_t hidden = 0;
            vqa_positions_get(GetParam().model, u + L().class_block, &pos, &hidden);
            found.emplace_back(vqx::get_le32(u), pos.last_log);
        }
        return found;
    }
    uint32_t function(uint32_t code, uint32_t serial, std::string *reply) {
        receiver_unit_request_t unit{serial};
        return fixture::function(client_.get(), code, vqxc_receiver_unit_serialize, &unit, reply);
    }

    uint32_t start_ = uint32_t(time(nullptr)) - 600;
};

TEST_P(VqaEngine, UnitsReportsAndPositionsAreStoredAndComeBackAfterARestart) {
    const vqa_model_t *m = GetParam().model;
    EXPECT_EQ(listed(), "5;0;Rx;" + std::string(GetParam().type) + ";" + path_ + "\n");

    std::string output = run_loggers({"--logger", "31", "--logger", "32", "--low-alarm"});
    EXPECT_NE(output.find("close 31"), std::string::npos) << output;
    EXPECT_NE(output.find("close 32"), std::string::npos) << output;
    // Both units saved with the positions of their stored reports (logs 1 and 2), then
    // published (the same poll saves first).
    ASSERT_TRUE(vqx_test::wait_until([&] {
        auto saved = saved_units();
        return saved.size() == 2 && saved[0].second == 2 && saved[1].second == 2;
    })) << output;
    uint32_t packs = 0;
    std::vector<std::vector<uint8_t>> units;
    ASSERT_TRUE(vqx_test::wait_until([&] {
        units = site_units(&packs);
        return units.size() == 2 && packs != 0;
    }));
    EXPECT_EQ(vqx::get_le32(units[0].data()), 31u);
    EXPECT_EQ(vqx::get_le32(units[1].data()), 32u);
    EXPECT_EQ(units[0][L().class_block + vqa_positions_end(m)], 2); // communicating
    EXPECT_STREQ(reinterpret_cast<const char *>(units[0].data() + L().dev_name), "VQ 31");
    EXPECT_NE(vqx::get_le32(units[0].data() + L().last_activity), 0u);
    EXPECT_EQ(units[0][L().kind], 1);
    EXPECT_NE(packs, 0u);
    // The low alarm of input 1 of both loggers: event 2, the serial the parameter.
    ASSERT_TRUE(vqx_test::wait_until([&] { return logger_engine::event_seen(2, 32, 1); }));
    EXPECT_TRUE(logger_engine::event_seen(2, 31, 1));
    EXPECT_FALSE(logger_engine::event_seen(1, 31, 1));

    // Function 2: unit 31's stored data as a database image that opens, its temporary folder
    // gone; function 6: the unit is shown removed.
    std::string reply;
    ASSERT_EQ(function(VQA_DEV_READ_MEMORY, 31, &reply), 0u);
    ASSERT_GT(reply.size(), 4u);
    const auto image = home_.root() / "image31.fdb";
    {
        std::ofstream file(image, std::ios::binary);
        file.write(reply.data() + 4, std::streamsize(reply.size() - 4));
    }
    EXPECT_EQ(rows_in(2, "Lab/Rx/31/T", "", image.string()), 8);
    EXPECT_EQ(rows_in(2, "Lab/Rx/32/T", "", image.string()), -1);
    EXPECT_EQ(rows_in(23, "Lab/Rx/31", "", image.string()), 2);
    for (const auto &entry : std::filesystem::directory_iterator(home_.path(VQXS_PATH_CACHE)))
        EXPECT_EQ(entry.path().filename().string().find("_image_"), std::string::npos)
            << entry.path();
    ASSERT_EQ(function(VQA_DEV_REMOVE, 32, nullptr), 0u);
    ASSERT_TRUE(vqx_test::wait_until([&] {
        auto u = site_units();
        return u.size() == 2 && u[1][L().hidden] == 1 && u[0][L().hidden] == 0;
    }));

    stop();
    // Two logs per unit, eight keys each; log 1's five and log 2's three records per input,
    // a position every two minutes.
    EXPECT_EQ(rows_in(23, "Lab/Rx/31"), 2);
    EXPECT_EQ(rows_in(24, "Lab/Rx/31"), 16);
    EXPECT_EQ(rows_in(2, "Lab/Rx/31/T"), 8);
    EXPECT_EQ(rows_in(2, "Lab/Rx/32/RH"), 8);
    EXPECT_EQ(rows_in(2, "Lab/Rx/31/LAT"), 5);
    EXPECT_EQ(rows_in(2, "Lab/Rx/31/LON"), 5);
    const int packs_table = table_id(24, "Lab/Rx/31");
    ASSERT_GE(packs_table, 0);
    const std::string keys = isql("SELECT '<' || TRIM(key_col) || '=' || TRIM(data_col) || '>' FROM table" +
                                  std::to_string(packs_table) + ";");
    for (const char *entry : {"<device_id=31>", "<report_id=1>", "<report_id=2>", "<car=Trip 1>",
                              "<route=Driver>", "<device_name=VQ 31>"})
        EXPECT_NE(keys.find(entry), std::string::npos) << entry << "\n" << keys;

    // After a restart the units are listed from the cache file before they report; a unit
    // whose logs did not change is not read again (its current log's metadata only).
    start();
    ASSERT_TRUE(vqx_test::wait_until([&] { return site_units().size() == 2; }));
    output = run_loggers({"--logger", "31"});
    EXPECT_NE(output.find("close 31"), std::string::npos) << output;
    EXPECT_EQ(vqaeng_count(output, "rx 31 " + std::to_string(m->t_metadata) + " "), 1u) << output;
    EXPECT_EQ(vqaeng_count(output, "rx 31 " + std::to_string(m->t_report) + " "), 0u) << output;
    stop();
    EXPECT_EQ(rows_in(2, "Lab/Rx/31/T"), 8);
    EXPECT_EQ(rows_in(23, "Lab/Rx/31"), 2);
}

INSTANTIATE_TEST_SUITE_P(Models, VqaEngine, ::testing::ValuesIn(kVqaEngModels),
                         [](const auto &info) { return std::string(info.param.emulator); });

// The receiver on a "proxy:" path: the logger reports to the relay, the relay's tunnel brings
// its datagrams and takes the answers addressed to it.
class VqaRelayEngine : public VqaEngine {
  protected:
    std::string device_path() override {
        relay_ = std::make_unique<ztlog_test::logger_relay>(GetParam().type_item);
        relay_->answer_greeting = true;
        return "proxy:127.0.0.1/" + std::to_string(relay_->tunnel_port()) +
               "/pw/user/7/first/second";
    }
    void TearDown() override {
        VqaEngine::TearDown();
        relay_.reset();
    }
    std::unique_ptr<ztlog_test::logger_relay> relay_;
};

TEST_P(VqaRelayEngine, ALoggerBehindTheRelayIsStored) {
    // The device's channel is up once the relay answered its greeting.
    ASSERT_TRUE(vqx_test::wait_until([&] {
        vqxs::device *d = device();
        return d != nullptr && d->status == VQXS_DEVICE_STATUS_OK;
    }));
    const std::string output = run_loggers({"--logger", "41"}, relay_->logger_port());
    EXPECT_NE(output.find("close 41"), std::string::npos) << output;
    EXPECT_GT(relay_->targets_seen.load(), 0);
    ASSERT_TRUE(vqx_test::wait_until([&] {
        auto saved = saved_units();
        return saved.size() == 1 && saved[0].first == 41 && saved[0].second == 2;
    }));
    stop();
    EXPECT_EQ(rows_in(23, "Lab/Rx/41"), 2);
    EXPECT_EQ(rows_in(2, "Lab/Rx/41/T"), 8);
}

INSTANTIATE_TEST_SUITE_P(Models, VqaRelayEngine, ::testing::ValuesIn(kVqaEngModels),
                         [](const auto &info) { return std::string(info.param.emulator); });

} // namespace
