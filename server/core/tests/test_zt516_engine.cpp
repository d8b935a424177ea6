// The ZT516 radio logger system end to end: a whole engine polls the base-station emulator
// (tests/peers/radio_base_emu) on one end of a socat pty pair with two configured loggers; its
// current-data record (command 9) decodes with the client's codec of the model and lists both
// loggers with their values; the values are variables and logged rows; a logger that falls
// silent raises its missing-logger event (id = its address, parameter 0) and clears it when it
// answers again; the device functions reach the loggers (clock, erase, alarms cleared, one
// logger read at once, the next check at once) and refuse addresses not in the list; a
// logger's memory comes back as a database image that isql-fb opens, with the series the class
// logs (ZT516 function 9, ZT529 function 7), and no temporary file is left.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/byteorder.h"
#include "engine_site.h"
#include "logger_engine.h"
#include "pty_pair.h"
#include "radio/radio_core.h"
#include "radio/radio_frame.h"
#include "radio_base_emu.h"
#include "records/radio_logger_records.h"

namespace {

constexpr uint16_t k_first = 0x21;  // temperature and humidity
constexpr uint16_t k_second = 0x34; // temperature only

// A READ_ALL payload (after the kind byte) of a temperature node.
std::vector<uint8_t> read_all(int16_t t, uint16_t rh) {
    std::vector<uint8_t> p(36, 0);
    p[0] = 1;   // a temperature node
    p[1] = 105; // firmware 1.05
    vqx::put_le16(p.data() + 4, uint16_t(t));
    vqx::put_le16(p.data() + 6, rh);
    return p;
}

// A device function of a table of cases: what it is, its code and its request record.
struct radio_call {
    const char *what;
    uint32_t code;
    vqxc_record_codec_t codec;
    void *record;
};

struct zt516_record {
    vqxc_zt516_data_t data{};
    zt516_record() { list_init(&data.loggers, true); }
    ~zt516_record() { vqxc_zt516_data_free(&data); }
    const uint8_t *entry(uint16_t address) const {
        for (list_node_t *n = list_first(&data.loggers); n != nullptr;
             n = list_node_next(&data.loggers, n)) {
            auto *l = static_cast<const vqxc_zt516_logger_t *>(list_node_data(&data.loggers, n));
            if (vqx::get_le16(l->bytes + 2) == address) return l->bytes;
        }
        return nullptr;
    }
};

class Zt516Engine : public logger_engine::fixture {
  protected:
    std::string device_path() override {
        if (!pty_.ok()) return "";
        base_.long_range = false;
        base_.nodes[k_first].flags = 0x20; // a humidity sensor
        base_.nodes[k_first].read_all = read_all(215, 456);
        base_.nodes[k_second].read_all = read_all(-35, 0);
        emu_ = std::make_unique<radio_base_emu::server>(base_);
        if (emu_->start_rtu(vqx_test::pty_pair::target(pty_.first()), 19200, 'E') != 0) return "";
        return "serial:" + vqx_test::pty_pair::target(pty_.second());
    }
    virtual const char *check_period() { return "1"; }
    virtual const char *auto_read() { return "0"; }
    void write_config() override {
        const char *rows[][3] = {
            {"site", "name", "Lab"},
            {"user/1", "login", "anna"},
            {"user/1", "rights", "s"},
            {"user/2", "login", "olek"},
            {"user/2", "rights", "r"},
            {"device/1", "type", "ZT516"},
            {"device/1", "name", "Radio"},
            {"device/1", "id", "5"},
            {"device/1", "path", path_.c_str()},
            {"device/1", "address1", "33"},
            {"device/1", "address2", "0x34"},
            {"device/1", "check_period", check_period()},
            {"device/1", "auto_log_read", auto_read()},
            {"device/1", "log_run", "1"},
            {"device/1", "log_period", "1"},
        };
        engine_test::write_config(home_, rows, {"user/1", "user/2"});
    }
    void TearDown() override {
        fixture::TearDown();
        emu_.reset();
    }
    bool record(zt516_record *out) {
        return engine_test::site_device_record(*client_, 5, "ZT516", &out->data);
    }
    void set_node(uint16_t address, const std::function<void(radio_base_emu::node &)> &f) {
        std::lock_guard<std::mutex> g(base_.m);
        f(base_.nodes[address]);
    }

    // Exchanges of a radio command with the loggers so far.
    int kinds(int command) { return base_.count(radio_command_kind(command, RADIO_FAMILY_ZT516)); }
    // Each call of the table refused.
    template <size_t N> void expect_refused(const radio_call (&calls)[N]) {
        for (const radio_call &f : calls) {
            SCOPED_TRACE(f.what);
            EXPECT_NE(0u, function(client_.get(), f.code, f.codec, f.record));
        }
    }

    vqx_test::pty_pair pty_;
    radio_base_emu::base base_;
    std::unique_ptr<radio_base_emu::server> emu_;
};

TEST_F(Zt516Engine, LoggersListedPublishedLoggedAndASilentOneRaisesItsAlarm) {
    int32_t t1 = 0, rh1 = 0, t2 = 0;
    ASSERT_TRUE(vqx_test::wait_until(
        [&] {
            return engine_test::var_value(*srv_, "Radio/T33", &t1) &&
                   engine_test::var_value(*srv_, "Radio/RH33", &rh1) &&
                   engine_test::var_value(*srv_, "Radio/T52", &t2);
        },
        std::chrono::seconds(60)));
    EXPECT_EQ(215, t1);
    EXPECT_EQ(456, rh1);
    EXPECT_EQ(-35, t2);
    int32_t rh2 = 0;
    EXPECT_FALSE(engine_test::var_value(*srv_, "Radio/RH52", &rh2)); // no humidity sensor
    EXPECT_NE(std::string::npos, listed().find("Radio"));

    zt516_record r;
    ASSERT_TRUE(record(&r));
    ASSERT_EQ(2u, list_count(&r.data.loggers));
    EXPECT_EQ(1u, r.data.check_period_s);
    EXPECT_EQ(VQXC_RADIO_PROGRESS_NONE, r.data.progress);
    const uint8_t *first = r.entry(k_first);
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(1, vqx::get_le16(first + 0)); // read successfully
    EXPECT_EQ(1, first[20]);                // has temperature
    EXPECT_EQ(1, first[22]);                // has humidity
    EXPECT_EQ(215, int16_t(vqx::get_le16(first + 28)));
    EXPECT_EQ(456, vqx::get_le16(first + 36));
    EXPECT_EQ(1, first[8]);
    EXPECT_EQ(5, first[9]);
    EXPECT_EQ(1, first[414]);
    const uint32_t revision = r.data.revision;
    EXPECT_NE(0u, revision);

    // A changed value changes the list revision.
    set_node(k_second, [](radio_base_emu::node &n) { n.read_all = read_all(-40, 0); });
    ASSERT_TRUE(vqx_test::wait_until(
        [&] {
            return record(&r) && r.entry(k_second) != nullptr &&
                   int16_t(vqx::get_le16(r.entry(k_second) + 28)) == -40;
        },
        std::chrono::seconds(60)));
    EXPECT_NE(revision, r.data.revision);

    // The second logger falls silent: its event is raised with its address and parameter 0,
    // its entry shows no communication; it answers again: the event ends.
    set_node(k_second, [](radio_base_emu::node &n) { n.drop = 1000000; });
    ASSERT_TRUE(vqx_test::wait_until([] { return logger_engine::event_seen(k_second, 0, 1); },
                                     std::chrono::seconds(60)));
    ASSERT_TRUE(record(&r));
    ASSERT_NE(nullptr, r.entry(k_second));
    EXPECT_EQ(0, vqx::get_le16(r.entry(k_second) + 0));
    EXPECT_EQ(0, r.entry(k_second)[414]);
    EXPECT_FALSE(logger_engine::event_seen(k_first, 0, 1));
    set_node(k_second, [](radio_base_emu::node &n) { n.drop = 0; });
    ASSERT_TRUE(vqx_test::wait_until([] { return logger_engine::event_seen(k_second, 0, 0); },
                                     std::chrono::seconds(60)));

    ASSERT_TRUE(vqx_test::wait_until([&] {
        vqxs::device *d = device();
        return d != nullptr && d->last_log_time != 0;
    }));
    stop();
    EXPECT_GT(rows_in(2, "Lab/Radio/T33"), 0);
    EXPECT_GT(rows_in(2, "Lab/Radio/RH33"), 0);
    EXPECT_GT(rows_in(2, "Lab/Radio/T52"), 0);
    EXPECT_EQ(-1, rows_in(2, "Lab/Radio/RH52"));
}

// A long status-check period: only the functions bring fresh values.
class Zt516FunctionsEngine : public Zt516Engine {
  protected:
    const char *check_period() override { return "3600"; }
};

TEST_F(Zt516FunctionsEngine, FunctionsReachTheListedLoggersAndRefuseOthers) {
    ASSERT_TRUE(vqx_test::wait_until(
        [&] { return device() != nullptr && device()->status == VQXS_DEVICE_STATUS_OK; },
        std::chrono::seconds(60)));
    zt516_record r;
    ASSERT_TRUE(record(&r));
    ASSERT_NE(nullptr, r.entry(k_first));
    EXPECT_EQ(215, int16_t(vqx::get_le16(r.entry(k_first) + 28)));

    // 38: this logger read at once.
    set_node(k_first, [](radio_base_emu::node &n) { n.read_all = read_all(230, 456); });
    vqxc_radio_address_t first{k_first};
    ASSERT_EQ(0u, function(client_.get(), 38, vqxc_radio_address_serialize, &first));
    ASSERT_TRUE(record(&r));
    EXPECT_EQ(230, int16_t(vqx::get_le16(r.entry(k_first) + 28)));

    // 1003: the next status check at the next poll.
    set_node(k_second, [](radio_base_emu::node &n) { n.read_all = read_all(-50, 0); });
    ASSERT_EQ(0u, function(client_.get(), 1003, nullptr, nullptr));
    ASSERT_TRUE(vqx_test::wait_until(
        [&] {
            return record(&r) && r.entry(k_second) != nullptr &&
                   int16_t(vqx::get_le16(r.entry(k_second) + 28)) == -50;
        },
        std::chrono::seconds(60)));

    // Clock, erase, alarms cleared, current logger: each reaches the logger or the device.
    const int set_time = kinds(RADIO_CMD_SET_TIME);
    vqxc_zt516_set_time_t now{k_first, -1, 0};
    ASSERT_EQ(0u, function(client_.get(), 3, vqxc_zt516_set_time_serialize, &now));
    EXPECT_GT(kinds(RADIO_CMD_SET_TIME), set_time);
    vqxc_zt516_set_time_t at{k_second, 1767225600, 0};
    ASSERT_EQ(0u, function(client_.get(), 3, vqxc_zt516_set_time_serialize, &at));
    EXPECT_EQ(0u, function(client_.get(), 1002, vqxc_radio_address_serialize, &first));
    // Erase reaches the logger; clearing alarms asks the logger's status (and clears only the
    // alarms the status shows).
    struct reach {
        uint32_t code;
        int command;
    } reaches[] = {{8, RADIO_CMD_GET_LOGGER_STATUS}, {7, RADIO_CMD_CLEAR_LOGGER}};
    for (const reach &f : reaches) {
        SCOPED_TRACE(f.code);
        const int sent = kinds(f.command);
        ASSERT_EQ(0u, function(client_.get(), f.code, vqxc_radio_address_serialize, &first));
        EXPECT_GT(kinds(f.command), sent);
    }

    // The name: written (configure right), read back; the read right alone may not write it.
    vqxc_zt516_name_t name{k_first, "Komora A"};
    ASSERT_EQ(0u, function(client_.get(), 17, vqxc_zt516_name_serialize, &name));
    std::string reply;
    ASSERT_EQ(0u, function(client_.get(), 16, vqxc_radio_address_serialize, &first, &reply));
    vqxc_zt516_name_text_t read_back{};
    {
        pbuf_t pb;
        pbuf_init(&pb);
        ASSERT_EQ(0, pbuf_assign(&pb, reply.data() + 4, uint32_t(reply.size() - 4)));
        EXPECT_EQ(0, vqxc_zt516_name_text_serialize(&pb, PBUF_MODE_DECODE, &read_back, 1, nullptr));
        pbuf_free(&pb);
    }
    EXPECT_STREQ("Komora A", read_back.name);
    auto operator_client = engine_test::logged_in(ports_[0], "olek");
    EXPECT_NE(0u, function(operator_client.get(), 17, vqxc_zt516_name_serialize, &name));

    // Refused before anything is sent: addresses not listed, a time before 2000, and the
    // erase without the operating right.
    const int before = kinds(RADIO_CMD_SET_TIME);
    vqxc_radio_address_t stranger{0x99};
    vqxc_zt516_set_time_t old{k_first, 900000000, 0};
    vqxc_zt516_set_time_t unlisted{0x99, -1, 0};
    const radio_call refusals[] = {
        {"read now", 38, vqxc_radio_address_serialize, &stranger},
        {"erase", 7, vqxc_radio_address_serialize, &stranger},
        {"alarms", 8, vqxc_radio_address_serialize, &stranger},
        {"current", 1002, vqxc_radio_address_serialize, &stranger},
        {"clock read", 4, vqxc_radio_address_serialize, &stranger},
        {"clock unlisted", 3, vqxc_zt516_set_time_serialize, &unlisted},
        {"clock before 2000", 3, vqxc_zt516_set_time_serialize, &old},
    };
    expect_refused(refusals);
    EXPECT_EQ(before, kinds(RADIO_CMD_SET_TIME));
    auto olek = engine_test::logged_in(ports_[0], "olek");
    EXPECT_NE(0u, function(olek.get(), 7, vqxc_radio_address_serialize, &first));
}

// A memory page of the emulator: `count` records 10 minutes apart from `minute` (after 2000),
// temperature 100 + 10 k and, with humidity, 500 + k; with the page checksum of new firmware.
std::array<uint8_t, radio_base_emu::k_page_size> memory_page(uint32_t minute, uint8_t count,
                                                            bool humidity, bool checksum) {
    std::array<uint8_t, radio_base_emu::k_page_size> p{};
    p[0] = humidity ? 0x81 : 0x80;
    p[1] = 10;
    p[2] = uint8_t(minute);
    p[3] = uint8_t(minute >> 8);
    p[4] = uint8_t(minute >> 16);
    p[5] = p[6] = p[7] = count; // old firmware: the count repeated
    const size_t record = humidity ? 4 : 2;
    for (uint32_t k = 0; k < count; ++k) {
        vqx::put_le16(p.data() + 8 + record * k, uint16_t(100 + 10 * k));
        if (humidity) vqx::put_le16(p.data() + 10 + record * k, uint16_t(500 + k));
    }
    if (checksum) vqx::put_le16(p.data() + 6, radio_page_sum(p.data(), count, humidity));
    return p;
}

// The image of a memory-read answer written to a file of the test's home.
std::string image_file(const engine_test::engine_home &home, const std::string &reply) {
    const auto image = home.root() / "image.fdb";
    std::ofstream out(image, std::ios::binary);
    out.write(reply.data() + 4, std::streamsize(reply.size() - 4));
    return image.string();
}

// No temporary image file or folder left in the home.
void no_image_left(const engine_test::engine_home &home, const char *prefix) {
    for (const auto &entry : std::filesystem::recursive_directory_iterator(home.root()))
        EXPECT_EQ(std::string::npos, entry.path().string().find(prefix)) << entry.path();
}

TEST_F(Zt516FunctionsEngine, MemoryOfARangeAsADatabaseImageAndRefusals) {
    // The first logger holds two pages (three and two records with humidity), the second an
    // empty memory.
    set_node(k_first, [](radio_base_emu::node &n) {
        n.pages[0] = memory_page(100, 3, true, false);
        n.pages[1] = memory_page(130, 2, true, false);
        n.logger_status.assign(22, 0); // the answer's length
        n.logger_status[0] = 4; // the command echoed
        n.logger_status[1] = 2; // write page 2
    });
    ASSERT_TRUE(vqx_test::wait_until(
        [&] { return device() != nullptr && device()->status == VQXS_DEVICE_STATUS_OK; },
        std::chrono::seconds(60)));

    vqxc_zt516_memory_request_t all{k_first, 0, 0xFFFFFFFFu, 0};
    std::string reply;
    ASSERT_EQ(0u, function(client_.get(), 9, vqxc_zt516_memory_request_serialize, &all, &reply));
    ASSERT_GT(reply.size(), 4u);
    const std::string image = image_file(home_, reply);
    EXPECT_EQ(5, rows_in(2, "Lab/Radio/T33", "", image));
    EXPECT_EQ(5, rows_in(2, "Lab/Radio/RH33", "", image));
    no_image_left(home_, "zt516_image_");

    // A logger with nothing stored: no bytes.
    vqxc_zt516_memory_request_t second{k_second, 0, 0xFFFFFFFFu, 0};
    ASSERT_EQ(0u, function(client_.get(), 9, vqxc_zt516_memory_request_serialize, &second, &reply));
    EXPECT_EQ(4u, reply.size());

    // Refused before anything is sent: an unlisted logger, a range ending before its start.
    const int pages = kinds(RADIO_CMD_GET_LOGGER_STATUS);
    vqxc_zt516_memory_request_t stranger{0x99, 0, 0xFFFFFFFFu, 0};
    vqxc_zt516_memory_request_t backwards{k_first, 2000000000u, 1000000000u, 0};
    vqxc_radio_address_t unlisted{0x99};
    EXPECT_NE(0u, function(client_.get(), 9, vqxc_zt516_memory_request_serialize, &stranger));
    EXPECT_NE(0u, function(client_.get(), 9, vqxc_zt516_memory_request_serialize, &backwards));
    EXPECT_NE(0u, function(client_.get(), 36, vqxc_radio_address_serialize, &unlisted));
    EXPECT_EQ(pages, kinds(RADIO_CMD_GET_LOGGER_STATUS));
}

// A record answered by a function, decoded by the client's codec (after the length word).
template <class T> bool decoded(const std::string &reply, vqxc_record_codec_t codec, T *out) {
    if (reply.size() < 4) return false;
    pbuf_t pb;
    pbuf_init(&pb);
    bool ok = pbuf_assign(&pb, reply.data() + 4, uint32_t(reply.size() - 4)) == 0 &&
              codec(&pb, PBUF_MODE_DECODE, out, 1, nullptr) == 0;
    pbuf_free(&pb);
    return ok;
}

TEST_F(Zt516FunctionsEngine, DialogFunctionsReachTheRadioAndRefuseWhatItCannotTake) {
    // The first logger's configuration block: thresholds -100/300, 200/800, lock, period 30.
    set_node(k_first, [](radio_base_emu::node &n) {
        const uint16_t words[4] = {uint16_t(-100), 300, 200, 800};
        for (int i = 0; i < 4; ++i)
            vqx::put_le16(n.block.data() + 1 + 2 * i, words[i]);
        n.block[9] = 1;
        n.block[10] = 30;
    });
    ASSERT_TRUE(vqx_test::wait_until(
        [&] { return device() != nullptr && device()->status == VQXS_DEVICE_STATUS_OK; },
        std::chrono::seconds(60)));
    vqxc_radio_address_t first{k_first};

    // 1: the settings block as the dialogs read it.
    std::string reply;
    ASSERT_EQ(0u, function(client_.get(), 1, vqxc_radio_address_serialize, &first, &reply));
    vqxc_zt516_settings_t settings{};
    ASSERT_TRUE(decoded(reply, vqxc_zt516_settings_serialize, &settings));
    EXPECT_EQ(-100, int16_t(vqx::get_le16(settings.bytes + 0)));
    EXPECT_EQ(300, vqx::get_le16(settings.bytes + 2));
    EXPECT_EQ(200, vqx::get_le16(settings.bytes + 4));
    EXPECT_EQ(800, vqx::get_le16(settings.bytes + 6));
    EXPECT_EQ(1, settings.bytes[8]);
    EXPECT_EQ(30, settings.bytes[9]);

    // 2: a new upper threshold written to the logger's block and read back.
    vqxc_zt516_settings_request_t write{k_first, settings};
    vqx::put_le16(write.settings.bytes + 2, 350);
    ASSERT_EQ(0u, function(client_.get(), 2, vqxc_zt516_settings_request_serialize, &write));
    {
        std::lock_guard<std::mutex> g(base_.m);
        EXPECT_EQ(350, vqx::get_le16(base_.nodes[k_first].block.data() + 3));
    }
    ASSERT_EQ(0u, function(client_.get(), 1, vqxc_radio_address_serialize, &first, &reply));
    ASSERT_TRUE(decoded(reply, vqxc_zt516_settings_serialize, &settings));
    EXPECT_EQ(350, vqx::get_le16(settings.bytes + 2));

    // 6: logging switched on.
    vqxc_zt516_log_settings_t logging{k_first, 1, 15};
    ASSERT_EQ(0u, function(client_.get(), 6, vqxc_zt516_log_settings_serialize, &logging));
    {
        std::lock_guard<std::mutex> g(base_.m);
        EXPECT_TRUE(base_.nodes[k_first].logging);
    }

    // 22: the interface's settings; 21: the interface moved to channel 4 (the loggers listen
    // on every channel); 24: its transmit power.
    vqxc_radio_interface_settings_t iface{};
    ASSERT_EQ(0u, function(client_.get(), 22, nullptr, nullptr, &reply));
    ASSERT_TRUE(decoded(reply, vqxc_zt516_interface_settings_serialize, &iface));
    EXPECT_EQ(3, iface.channel);
    EXPECT_EQ(0x0519, iface.address);
    vqxc_radio_channel_request_t move{4, 0, 1, 0, 0};
    ASSERT_EQ(0u, function(client_.get(), 21, vqxc_radio_channel_request_serialize, &move));
    vqxc_zt516_interface_power_t iface_power{192, 0};
    ASSERT_EQ(0u, function(client_.get(), 24, vqxc_zt516_interface_power_serialize, &iface_power));
    {
        std::lock_guard<std::mutex> g(base_.m);
        EXPECT_EQ(4, base_.channel);
        EXPECT_NE(2, base_.power);
    }

    // Functions that reach a logger by radio: the command kind each sends.
    vqxc_radio_signal_request_t signal{k_first, 0};
    vqxc_zt516_power_request_t power{k_first, 96};
    vqxc_zt516_simulator_t simulator{};
    vqx::put_le16(simulator.bytes + 2, 250);
    vqx::put_le16(simulator.bytes + 8, 60);
    vqx::put_le16(simulator.bytes + 10, k_first);
    struct reach {
        const char *what;
        uint32_t code;
        vqxc_record_codec_t codec;
        void *record;
        int command;
    } reaches[] = {
        {"signal table", 18, vqxc_radio_signal_request_serialize, &signal, RADIO_CMD_GET_NOISE},
        {"logger power", 23, vqxc_zt516_power_request_serialize, &power,
         RADIO_CMD_SET_POWER_SETTINGS},
        {"simulator", 37, vqxc_zt516_simulator_serialize, &simulator,
         RADIO_CMD_SET_SIMULATOR_DATA},
    };
    for (const reach &f : reaches) {
        SCOPED_TRACE(f.what);
        const int sent = kinds(f.command);
        ASSERT_EQ(0u, function(client_.get(), f.code, f.codec, f.record, &reply));
        EXPECT_GT(kinds(f.command), sent);
    }
    vqxc_radio_signal_table_t table{};
    ASSERT_EQ(0u,
              function(client_.get(), 18, vqxc_radio_signal_request_serialize, &signal, &reply));
    ASSERT_TRUE(decoded(reply, vqxc_radio_signal_table_serialize, &table));
    EXPECT_EQ(4, table.bytes[0]); // the interface's channel

    // 20: the channel the logger answers on; 33 / 34: the broadcast search finds a logger.
    vqxc_radio_channel_found_t found{};
    ASSERT_EQ(0u, function(client_.get(), 20, vqxc_radio_address_serialize, &first, &reply));
    ASSERT_TRUE(decoded(reply, vqxc_radio_channel_found_serialize, &found));
    EXPECT_EQ(1, found.found);
    vqxc_radio_search_reply_t search{};
    ASSERT_EQ(0u, function(client_.get(), 33, nullptr, nullptr, &reply));
    ASSERT_TRUE(decoded(reply, vqxc_radio_search_reply_serialize, &search));
    const uint16_t answered = vqx::get_le16(search.bytes);
    EXPECT_TRUE(answered == k_first || answered == k_second) << answered;
    EXPECT_EQ(0u, function(client_.get(), 34, nullptr, nullptr));

    // Refused before anything is sent: unlisted loggers, flags outside 0/1, a unit code past
    // the last, channels past 15, power codes the radio does not know; the settings write
    // without the configure right.
    vqxc_zt516_settings_request_t bad_lock{k_first, settings};
    bad_lock.settings.bytes[8] = 2;
    vqxc_zt516_settings_request_t bad_unit{k_first, settings};
    bad_unit.settings.bytes[20] = 35;
    vqxc_zt516_settings_request_t unlisted_settings{0x99, settings};
    vqxc_radio_channel_request_t bad_channel{16, 0, 1, 0, 0};
    vqxc_radio_channel_request_t unlisted_channel{5, 0x99, 0, 0, 0};
    vqxc_zt516_power_request_t bad_power{k_first, 97};
    vqxc_zt516_interface_power_t bad_iface_power{97, 0};
    vqxc_radio_signal_request_t unlisted_signal{0x99, 0};
    vqxc_zt516_simulator_t unlisted_simulator = simulator;
    vqx::put_le16(unlisted_simulator.bytes + 10, 0x99);
    const radio_call refusals[] = {
        {"lock flag", 2, vqxc_zt516_settings_request_serialize, &bad_lock},
        {"unit code", 2, vqxc_zt516_settings_request_serialize, &bad_unit},
        {"settings unlisted", 2, vqxc_zt516_settings_request_serialize, &unlisted_settings},
        {"channel 16", 21, vqxc_radio_channel_request_serialize, &bad_channel},
        {"channel unlisted", 21, vqxc_radio_channel_request_serialize, &unlisted_channel},
        {"power code", 23, vqxc_zt516_power_request_serialize, &bad_power},
        {"interface power code", 24, vqxc_zt516_interface_power_serialize, &bad_iface_power},
        {"signal unlisted", 18, vqxc_radio_signal_request_serialize, &unlisted_signal},
        {"simulator unlisted", 37, vqxc_zt516_simulator_serialize, &unlisted_simulator},
    };
    int writes = 0;
    {
        std::lock_guard<std::mutex> g(base_.m);
        writes = base_.nodes[k_first].block_writes;
    }
    const int power_sent = kinds(RADIO_CMD_SET_POWER_SETTINGS);
    expect_refused(refusals);
    auto olek = engine_test::logged_in(ports_[0], "olek");
    EXPECT_NE(0u, function(olek.get(), 2, vqxc_zt516_settings_request_serialize, &write));
    {
        std::lock_guard<std::mutex> g(base_.m);
        EXPECT_EQ(writes, base_.nodes[k_first].block_writes);
        EXPECT_EQ(4, base_.channel);
    }
    EXPECT_EQ(power_sent, kinds(RADIO_CMD_SET_POWER_SETTINGS));
}

// The memories read automatically: one status check per engine start.
class Zt516AutoReadEngine : public Zt516FunctionsEngine {
  protected:
    const char *auto_read() override { return "1"; }
    std::string device_path() override {
        std::string path = Zt516FunctionsEngine::device_path();
        // The first logger's memory: two pages (three and two records with humidity).
        set_node(k_first, [](radio_base_emu::node &n) {
            n.pages[0] = memory_page(100, 3, true, false);
            n.pages[1] = memory_page(130, 2, true, false);
            n.logger_status.assign(22, 0); // the answer's length
            n.logger_status[0] = 4;        // the command echoed
            n.logger_status[1] = 2;        // write page 2
        });
        return path;
    }
    // The class's file of where each logger stands: the version, then per logger its address
    // and the time of its newest stored record.
    std::string stored_file() {
        return vqx_test::read_file(home_.path(VQXS_PATH_CACHE) / "zt516_5.dat");
    }
    // Waits until the first logger's newest stored record is the one of minute `minute` after
    // 2000.
    bool stored_up_to(uint32_t minute) {
        const uint32_t t = 946684800u + minute * 60u;
        return vqx_test::wait_until(
            [&] {
                const std::string f = stored_file();
                const auto *b = reinterpret_cast<const uint8_t *>(f.data());
                return f.size() == 2u + 8u && vqx::get_le16(b + 2) == k_first &&
                       vqx::get_le32(b + 6) == t;
            },
            std::chrono::seconds(60));
    }
};

TEST_F(Zt516AutoReadEngine, MemoriesGoIntoTheDataCacheAndARestartResumesWithoutDuplicates) {
    ASSERT_TRUE(stored_up_to(140));
    const int first_pages = kinds(RADIO_CMD_READ_PAGE);
    zt516_record r;
    ASSERT_TRUE(vqx_test::wait_until([&] { return record(&r) && r.data.progress == 1000; },
                                     std::chrono::seconds(60)));
    EXPECT_EQ(1, r.data.reading);
    EXPECT_EQ(0, r.data.reading_address);
    // The second logger's polled values logged once its empty memory has been seen. They are
    // logged at a check once a log period has passed since the engine started: the start's own
    // check may end within that period, and the next one is an hour away, so a check is asked
    // for after each poll until the log is in.
    uint32_t asked_at_poll = 0;
    ASSERT_TRUE(vqx_test::wait_until(
        [&] {
            vqxs::device *d = device();
            if (d == nullptr) return false;
            if (d->last_log_time > 946684800u + 160u * 60u) return true;
            if (d->poll_count != asked_at_poll) {
                asked_at_poll = d->poll_count;
                EXPECT_EQ(0u, function(client_.get(), 1003, nullptr, nullptr));
            }
            return false;
        },
        std::chrono::seconds(60)));
    stop();
    EXPECT_EQ(5, rows_in(2, "Lab/Radio/T33"));
    EXPECT_EQ(5, rows_in(2, "Lab/Radio/RH33"));
    // The second logger's memory is empty: its polled values are logged.
    EXPECT_GT(rows_in(2, "Lab/Radio/T52"), 0);

    EXPECT_EQ(2, rows_in(2, "Lab/Radio/T33", "v = 100")); // the first record of each page

    // Two more records on a third page, and the first page's records changed: after the restart
    // only the new records are stored (the first page's stored values stay).
    set_node(k_first, [](radio_base_emu::node &n) {
        for (int k = 0; k < 3; ++k)
            vqx::put_le16(n.pages[0].data() + 8 + 4 * k, 999);
        n.pages[2] = memory_page(150, 2, true, false);
        n.logger_status[1] = 3;
    });
    const int before_restart = kinds(RADIO_CMD_READ_PAGE);
    start();
    ASSERT_TRUE(stored_up_to(160));
    const int second_pages = kinds(RADIO_CMD_READ_PAGE) - before_restart;
    // Resumed after the last stored record: though the memory grew by a page, no more of it is
    // read than at the first start (read from its start: all three pages again).
    EXPECT_LE(second_pages, first_pages);
    stop();
    EXPECT_EQ(7, rows_in(2, "Lab/Radio/T33"));
    EXPECT_EQ(7, rows_in(2, "Lab/Radio/RH33"));
    EXPECT_EQ(0, rows_in(2, "Lab/Radio/T33", "v = 999"));
}

// The long-range ZT529 system on a ZT-531 emulator: two loggers, one named by itself with a "/"
// in its name, the other without a name.
std::vector<uint8_t> read_all_lr(int16_t t, uint16_t rh) {
    std::vector<uint8_t> p(30, 0);
    vqx::put_le16(p.data() + 4, uint16_t(t));
    vqx::put_le16(p.data() + 6, uint16_t(rh));
    p[18] = 0x10; // values with humidity
    return p;
}

struct zt529_record {
    vqxc_zt529_data_t data{};
    zt529_record() { list_init(&data.loggers, true); }
    ~zt529_record() { vqxc_zt529_data_free(&data); }
    const uint8_t *entry(uint16_t address) const {
        for (list_node_t *n = list_first(&data.loggers); n != nullptr;
             n = list_node_next(&data.loggers, n)) {
            auto *l = static_cast<const vqxc_zt529_logger_t *>(list_node_data(&data.loggers, n));
            if (vqx::get_le16(l->bytes + ZT529_L_ADDRESS) == address) return l->bytes;
        }
        return nullptr;
    }
};

class Zt529Engine : public logger_engine::fixture {
  protected:
    std::string device_path() override {
        if (!pty_.ok()) return "";
        base_.long_range = true;
        base_.nodes[k_first].read_all = read_all_lr(185, 612);
        std::memcpy(base_.nodes[k_first].block.data() + 12, "Komora/1", 8);
        base_.nodes[k_second].read_all = read_all_lr(-20, 300);
        emu_ = std::make_unique<radio_base_emu::server>(base_);
        if (emu_->start_rtu(vqx_test::pty_pair::target(pty_.first()), 115200, 'E') != 0) return "";
        return "serial:" + vqx_test::pty_pair::target(pty_.second());
    }
    void write_config() override {
        const char *rows[][3] = {
            {"site", "name", "Lab"},
            {"user/1", "login", "anna"},
            {"user/1", "rights", "s"},
            {"device/1", "type", "ZT529"},
            {"device/1", "name", "Daleki"},
            {"device/1", "id", "5"},
            {"device/1", "path", path_.c_str()},
            {"device/1", "address1", "33"},
            {"device/1", "address7", "52"},
            {"device/1", "check_period", "1"},
            {"device/1", "auto_log_read", auto_read()},
            {"device/1", "log_run", "1"},
            {"device/1", "log_period", "1"},
        };
        engine_test::write_config(home_, rows, {"user/1"});
    }
    void TearDown() override {
        fixture::TearDown();
        emu_.reset();
    }
    virtual const char *auto_read() { return "0"; }
    bool record(zt529_record *out) {
        return engine_test::site_device_record(*client_, 5, "ZT529", &out->data);
    }
    int kinds(int command) { return base_.count(radio_command_kind(command, RADIO_FAMILY_ZT529)); }

    vqx_test::pty_pair pty_;
    radio_base_emu::base base_;
    std::unique_ptr<radio_base_emu::server> emu_;
};

TEST_F(Zt529Engine, LoggersByNamePublishedLoggedAlarmedAndTheirFunctions) {
    int32_t t1 = 0, rh1 = 0, t2 = 0;
    ASSERT_TRUE(vqx_test::wait_until(
        [&] {
            return engine_test::var_value(*srv_, "Daleki/Komora_1/T", &t1) &&
                   engine_test::var_value(*srv_, "Daleki/Komora_1/RH", &rh1) &&
                   engine_test::var_value(*srv_, "Daleki/52/T", &t2);
        },
        std::chrono::seconds(60)));
    EXPECT_EQ(185, t1);
    EXPECT_EQ(612, rh1);
    EXPECT_EQ(-20, t2);
    int32_t by_address = 0;
    EXPECT_FALSE(engine_test::var_value(*srv_, "Daleki/33/T", &by_address)); // named: by name

    zt529_record r;
    ASSERT_TRUE(record(&r));
    ASSERT_EQ(2u, list_count(&r.data.loggers));
    const uint8_t *first = r.entry(k_first);
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(1, vqx::get_le16(first + ZT529_L_STATE));
    EXPECT_EQ(185, int16_t(vqx::get_le16(first + ZT529_L_TEMPERATURE)));
    EXPECT_EQ(612, vqx::get_le16(first + ZT529_L_HUMIDITY));
    EXPECT_EQ(1, first[ZT529_L_HAS_HUMIDITY]);
    EXPECT_STREQ("Komora/1", reinterpret_cast<const char *>(first + ZT529_L_NAME));
    EXPECT_EQ(1, first[ZT529_L_VALID]);

    // Functions: clock now, erase, error flags, the privileged logger; unlisted addresses and
    // times before 2000 refused before anything is sent.
    vqxc_radio_address_t address{k_first};
    const int set_time = kinds(RADIO_CMD_SET_TIME);
    vqxc_zt516_set_time_t now{k_first, -1, 0};
    ASSERT_EQ(0u, function(client_.get(), 1, vqxc_zt516_set_time_serialize, &now));
    EXPECT_GT(kinds(RADIO_CMD_SET_TIME), set_time);
    const int clear = kinds(RADIO_CMD_CLEAR_ALARM);
    ASSERT_EQ(0u, function(client_.get(), 6, vqxc_radio_address_serialize, &address));
    EXPECT_GT(kinds(RADIO_CMD_CLEAR_ALARM), clear);
    EXPECT_EQ(0u, function(client_.get(), 32, vqxc_radio_address_serialize, &address));
    EXPECT_EQ(0u, function(client_.get(), 1003, nullptr, nullptr));
    vqxc_radio_address_t stranger{0x99};
    vqxc_zt516_set_time_t old{k_first, 900000000, 0};
    EXPECT_NE(0u, function(client_.get(), 5, vqxc_radio_address_serialize, &stranger));
    EXPECT_NE(0u, function(client_.get(), 32, vqxc_radio_address_serialize, &stranger));
    const int clock_set = kinds(RADIO_CMD_SET_TIME);
    EXPECT_NE(0u, function(client_.get(), 1, vqxc_zt516_set_time_serialize, &old));
    EXPECT_EQ(clock_set, kinds(RADIO_CMD_SET_TIME));

    // The unnamed logger falls silent: event 1 with its address; it answers: the event ends.
    {
        std::lock_guard<std::mutex> g(base_.m);
        base_.nodes[k_second].drop = 1000000;
    }
    ASSERT_TRUE(vqx_test::wait_until([] { return logger_engine::event_seen(1, k_second, 1); },
                                     std::chrono::seconds(60)));
    {
        std::lock_guard<std::mutex> g(base_.m);
        base_.nodes[k_second].drop = 0;
    }
    ASSERT_TRUE(vqx_test::wait_until([] { return logger_engine::event_seen(1, k_second, 0); },
                                     std::chrono::seconds(60)));
    EXPECT_FALSE(logger_engine::event_seen(1, k_first, 1));

    ASSERT_TRUE(vqx_test::wait_until([&] {
        vqxs::device *d = device();
        return d != nullptr && d->last_log_time != 0;
    }));
    stop();
    EXPECT_GT(rows_in(2, "Lab/Daleki/Komora_1/T"), 0);
    EXPECT_GT(rows_in(2, "Lab/Daleki/Komora_1/RH"), 0);
    EXPECT_GT(rows_in(2, "Lab/Daleki/52/T"), 0);
}

// The named logger's ring before the engine starts: two pages with humidity, the write page 2.
// (Set later, a poll before the change could leave its word on the write page for the search.)
class Zt529MemoryEngine : public Zt529Engine {
  protected:
    std::string device_path() override {
        std::string path = Zt529Engine::device_path();
        std::lock_guard<std::mutex> g(base_.m);
        auto &n = base_.nodes[k_first];
        n.pages[0] = memory_page(100, 4, true, true);
        n.pages[1] = memory_page(140, 4, true, true);
        n.read_all[8] = 2; // write page (payload byte 9)
        n.read_all[9] = 0;
        return path;
    }
};

TEST_F(Zt529MemoryEngine, MemoryOfARangeAsADatabaseImageUnderTheLoggersName) {
    int32_t t = 0;
    ASSERT_TRUE(vqx_test::wait_until(
        [&] { return engine_test::var_value(*srv_, "Daleki/Komora_1/T", &t); },
        std::chrono::seconds(60)));

    // Records from minute 110 to 150: the last three of the first page, the first two of the
    // second.
    const uint32_t epoch = 946684800u;
    vqxc_zt529_memory_request_t range{k_first, epoch + 110u * 60u, epoch + 150u * 60u};
    std::string reply;
    ASSERT_EQ(0u, function(client_.get(), 7, vqxc_zt529_memory_request_serialize, &range, &reply));
    ASSERT_GT(reply.size(), 4u);
    const std::string image = image_file(home_, reply);
    EXPECT_EQ(5, rows_in(2, "Lab/Daleki/Komora_1/T", "", image));
    EXPECT_EQ(5, rows_in(2, "Lab/Daleki/Komora_1/RH", "", image));
    no_image_left(home_, "zt529_image_");

    vqxc_zt529_memory_request_t stranger{0x99, 0, 0xFFFFFFFFu};
    vqxc_zt529_memory_request_t backwards{k_first, 2000000000u, 1000000000u};
    vqxc_radio_address_t unlisted{0x99};
    EXPECT_NE(0u, function(client_.get(), 7, vqxc_zt529_memory_request_serialize, &stranger));
    EXPECT_NE(0u, function(client_.get(), 7, vqxc_zt529_memory_request_serialize, &backwards));
    EXPECT_NE(0u, function(client_.get(), 30, vqxc_radio_address_serialize, &unlisted));
}

// The long-range memories read automatically into the data cache under the logger's name.
class Zt529AutoReadEngine : public Zt529MemoryEngine {
  protected:
    const char *auto_read() override { return "1"; }
};

TEST_F(Zt529AutoReadEngine, MemoriesGoIntoTheDataCacheUnderTheLoggersName) {
    const uint32_t newest = 946684800u + 170u * 60u;
    ASSERT_TRUE(vqx_test::wait_until(
        [&] {
            const std::string f = vqx_test::read_file(home_.path(VQXS_PATH_CACHE) / "zt529_5.dat");
            const auto *b = reinterpret_cast<const uint8_t *>(f.data());
            return f.size() == 2u + 8u && vqx::get_le16(b + 2) == k_first &&
                   vqx::get_le32(b + 6) == newest;
        },
        std::chrono::seconds(60)));
    zt529_record r;
    ASSERT_TRUE(vqx_test::wait_until([&] { return record(&r) && r.data.progress == 1000; }));
    EXPECT_EQ(1, r.data.reading);
    stop();
    EXPECT_EQ(8, rows_in(2, "Lab/Daleki/Komora_1/T"));
    EXPECT_EQ(8, rows_in(2, "Lab/Daleki/Komora_1/RH"));
}

TEST_F(Zt529Engine, DialogFunctionsNameSignalSearchAndRefusals) {
    int32_t t = 0;
    ASSERT_TRUE(vqx_test::wait_until(
        [&] { return engine_test::var_value(*srv_, "Daleki/Komora_1/T", &t); },
        std::chrono::seconds(60)));
    vqxc_radio_address_t second{k_second};

    // 14 then 13: the unnamed logger named, read back; its entry follows at the next check.
    vqxc_zt529_name_t name{k_second, {}};
    std::memcpy(name.name.bytes, "Hala2", 5);
    ASSERT_EQ(0u, function(client_.get(), 14, vqxc_zt529_name_serialize, &name));
    std::string reply;
    ASSERT_EQ(0u, function(client_.get(), 13, vqxc_radio_address_serialize, &second, &reply));
    vqxc_zt529_name_block_t read_back{};
    ASSERT_TRUE(decoded(reply, vqxc_zt529_name_block_serialize, &read_back));
    EXPECT_STREQ("Hala2", reinterpret_cast<const char *>(read_back.bytes));
    zt529_record r;
    ASSERT_TRUE(vqx_test::wait_until(
        [&] {
            return record(&r) && r.entry(k_second) != nullptr &&
                   std::strcmp(reinterpret_cast<const char *>(r.entry(k_second) + ZT529_L_NAME),
                               "Hala2") == 0;
        },
        std::chrono::seconds(60)));
    // Its variables take its new name.
    ASSERT_TRUE(vqx_test::wait_until(
        [&] { return engine_test::var_value(*srv_, "Daleki/Hala2/T", &t); },
        std::chrono::seconds(60)));
    EXPECT_EQ(-20, t);

    // 19: the interface; 15: the signal table; 28 / 29: the search; 31: the simulator.
    vqxc_radio_interface_settings_t iface{};
    ASSERT_EQ(0u, function(client_.get(), 19, nullptr, nullptr, &reply));
    ASSERT_TRUE(decoded(reply, vqxc_zt529_interface_settings_serialize, &iface));
    EXPECT_EQ(3, iface.channel);
    const int noise = kinds(RADIO_CMD_GET_NOISE);
    vqxc_radio_signal_request_t signal{k_second, 0};
    ASSERT_EQ(0u, function(client_.get(), 15, vqxc_radio_signal_request_serialize, &signal));
    EXPECT_GT(kinds(RADIO_CMD_GET_NOISE), noise);
    vqxc_radio_search_reply_t search{};
    ASSERT_EQ(0u, function(client_.get(), 28, nullptr, nullptr, &reply));
    ASSERT_TRUE(decoded(reply, vqxc_radio_search_reply_serialize, &search));
    EXPECT_EQ(0u, function(client_.get(), 29, nullptr, nullptr));
    vqxc_zt529_simulator_t simulator{};
    vqx::put_le16(simulator.bytes + 0, 250);
    vqx::put_le16(simulator.bytes + 4, 60);
    vqx::put_le16(simulator.bytes + 6, k_second);
    const int simulated = kinds(RADIO_CMD_SET_SIMULATOR_DATA);
    ASSERT_EQ(0u, function(client_.get(), 31, vqxc_zt529_simulator_serialize, &simulator));
    EXPECT_GT(kinds(RADIO_CMD_SET_SIMULATOR_DATA), simulated);

    // A name of 21 characters, or one without its end inside the block, and unlisted loggers
    // are refused before anything is sent.
    vqxc_zt529_name_t too_long{k_second, {}};
    std::memset(too_long.name.bytes, 'x', 21);
    vqxc_zt529_name_t unterminated{k_second, {}};
    std::memset(unterminated.name.bytes, 'x', sizeof unterminated.name.bytes);
    vqxc_zt529_name_t unlisted{0x99, name.name};
    vqxc_radio_address_t stranger{0x99};
    int writes = 0;
    {
        std::lock_guard<std::mutex> g(base_.m);
        writes = base_.nodes[k_second].block_writes;
    }
    EXPECT_NE(0u, function(client_.get(), 14, vqxc_zt529_name_serialize, &too_long));
    EXPECT_NE(0u, function(client_.get(), 14, vqxc_zt529_name_serialize, &unterminated));
    EXPECT_NE(0u, function(client_.get(), 14, vqxc_zt529_name_serialize, &unlisted));
    EXPECT_NE(0u, function(client_.get(), 13, vqxc_radio_address_serialize, &stranger));
    EXPECT_NE(0u, function(client_.get(), 17, vqxc_radio_address_serialize, &stranger));
    {
        std::lock_guard<std::mutex> g(base_.m);
        EXPECT_EQ(writes, base_.nodes[k_second].block_writes);
    }
}

} // namespace
