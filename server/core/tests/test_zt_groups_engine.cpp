// The module and logger classes of the ZTDM9, GPRS, radio and ZT522 groups in one engine: a
// site holds a ZT424 and a ZT438 on two module emulators over UDP, a ZT647GPRS fed by a test
// sender through the GPRS server, a ZT516 and a ZT529 on two base-station emulators and a ZT522
// on its emulator (each on a socat pty pair). The text command "list" shows every device, the
// site data (command 9) decodes with the client's codec of each model, the values are
// variables, and after the stop the logged rows are in the main database.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/byteorder.h"
#include "engine_site.h"
#include "logger_engine.h"
#include "pty_pair.h"
#include "radio_base_emu.h"
#include "records/radio_logger_records.h"
#include "records/zt522_record.h"
#include "records/zt647gprs_record.h"
#include "records/ztdm9_record.h"
#include "zt522_emu.h"
#include "ztdm9_emu.h"

namespace {

using bytes = std::vector<uint8_t>;

// These numbers repeat the "id" rows of write_config(), where they stand as text; change both
// together, or the lookups by id find no device.
constexpr uint32_t k_zt424 = 5, k_zt438 = 6, k_gprs = 7, k_zt516 = 8, k_zt529 = 9, k_zt522 = 10;
const std::vector<uint32_t> k_ids = {k_zt424, k_zt438, k_gprs, k_zt516, k_zt529, k_zt522};
// 4660 is 0x1234. It must equal the "address" row of device/3, and groups_frame() sends it as the
// bytes 0x12, 0x34.
constexpr uint16_t k_gprs_serial = 4660;
// 0x21 is 33 in decimal, the form used in the "address1" rows and in variable names such as
// Radio/T33 and Daleki/33/T.
constexpr uint16_t k_logger = 0x21;

// Appends the highest byte first: 0x01020304 goes in as 1, 2, 3, 4.
void groups_be32(bytes &b, uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) b.push_back(uint8_t(v >> s));
}

// A module whose status carries one input value (tenths of °C on input 1).
std::unique_ptr<ztdm9_emu::module> groups_module(const char *model, uint32_t serial,
                                                 int16_t value) {
    auto m = std::make_unique<ztdm9_emu::module>(model);
    m->serial = serial;
    ztdm9_emu::status_answer a;
    // The blocks must follow in this order: the state word, the fault word, then the input values
    // with their length in front.
    a.mask = 1u | 2u | 0x80000000u;
    groups_be32(a.blocks, 0);
    groups_be32(a.blocks, 0);
    // Input index 0, kind 3, a two-byte length of 2, then the value with its high byte first. The
    // cast to uint16_t keeps a negative value's bits: -42 is 0xFFD6 and goes out as 0xFF, 0xD6.
    bytes values = {0, 3, 0, 2, uint8_t(uint16_t(value) >> 8), uint8_t(value)};
    a.blocks.push_back(0);
    a.blocks.push_back(uint8_t(values.size()));
    a.blocks.insert(a.blocks.end(), values.begin(), values.end());
    m->status = {a};
    return m;
}

// A 60-byte recorder frame with the serial at bytes 9 and 10, high byte first. It is full of zero
// bytes, so its length must come from size(), not from a search for a terminator.
std::string groups_frame(uint16_t serial) {
    std::string f(60, '\0');
    f[0] = 2;
    f[7] = 7;
    f[8] = 7;
    f[9] = char(serial >> 8);
    f[10] = char(serial & 0xFF);
    return f;
}

// True means only that the whole datagram was handed to the socket, not that anyone received it.
// Callers that need it to arrive have to send again.
bool groups_send_udp(uint16_t port, const std::string &frame) {
    int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0) return false;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool ok = ::sendto(fd, frame.data(), frame.size(), 0, reinterpret_cast<sockaddr *>(&to),
                       sizeof to) == ssize_t(frame.size());
    ::close(fd);
    return ok;
}

// A READ_ALL payload of a short-range temperature node and of a long-range logger.
bytes groups_read_all(int16_t t) {
    // The temperature lies at offset 4, low byte first: 187 is 0x00BB, stored as 0xBB, 0x00.
    bytes p(36, 0);
    p[0] = 1;
    p[1] = 105;
    vqx::put_le16(p.data() + 4, uint16_t(t));
    return p;
}
// A shorter payload than the short-range one: 30 bytes, temperature at 4 and humidity at 6, both
// low byte first. -65 is stored as 0xBF, 0xFF.
bytes groups_read_all_lr(int16_t t, uint16_t rh) {
    bytes p(30, 0);
    vqx::put_le16(p.data() + 4, uint16_t(t));
    vqx::put_le16(p.data() + 6, rh);
    p[18] = 0x10;
    return p;
}

// One engine with six devices and their peers. device_path() starts the emulators and fills the
// path members, so it has to run before write_config(), which puts those paths into the device
// rows. An empty path stands for a peer that could not be set up.
class ZtGroupsEngine : public logger_engine::fixture {
  protected:
    // The emulators; the fixture's own path is the ZT424's.
    std::string device_path() override {
        zt424_ = groups_module("ZT-424", 4241, 215);
        zt438_ = groups_module("ZT-438", 4381, -42);
        udp424_ = std::make_unique<ztdm9_emu::udp_server>(*zt424_);
        udp438_ = std::make_unique<ztdm9_emu::udp_server>(*zt438_);
        // Nothing listens on this port yet: the engine itself binds it for the GPRS device, unlike
        // the two UDP ports above, which belong to the emulators.
        gprs_port_ = vqx_test::free_loopback_port(SOCK_DGRAM);
        if (!udp424_->ok() || !udp438_->ok() || gprs_port_ == 0) return "";

        if (!pty516_.ok() || !pty529_.ok() || !pty522_.ok()) return "";
        // The node is in place before start_rtu(), so the emulator has its logger from the first
        // request on.
        base516_.nodes[k_logger].read_all = groups_read_all(187);
        emu516_ = std::make_unique<radio_base_emu::server>(base516_);
        base529_.long_range = true;
        base529_.nodes[k_logger].read_all = groups_read_all_lr(-65, 720);
        emu529_ = std::make_unique<radio_base_emu::server>(base529_);
        // The radio emulators take the first end of their pairs and the engine the second; both
        // sides on one end would never meet.
        if (emu516_->start_rtu(vqx_test::pty_pair::target(pty516_.first()), 19200, 'E') != 0 ||
            emu529_->start_rtu(vqx_test::pty_pair::target(pty529_.first()), 115200, 'E') != 0)
            return "";
        // Here the ends are the other way round: the emulator has the second and path522_ gives
        // the engine the first.
        emu522_ =
            std::make_unique<zt522_test::zt522_emu>(vqx_test::pty_pair::target(pty522_.second()));
        if (!emu522_->ok()) return "";
        {
            // The emulator already exists at this point, so its memory is changed under its lock.
            std::lock_guard<std::mutex> guard(emu522_->lock());
            vqx::put_le16(emu522_->internal.data() + 904, 233); // temperature 1: 23.3 °C
            emu522_->internal[1155] = 0x01;                     // temperature 1 logged
        }
        path424_ = "inet:127.0.0.1/" + std::to_string(udp424_->port());
        path438_ = "inet:127.0.0.1/" + std::to_string(udp438_->port());
        gprs_path_ = "gprs_zt647:udp/127.0.0.1/" + std::to_string(gprs_port_);
        path516_ = "serial:" + vqx_test::pty_pair::target(pty516_.second());
        path529_ = "serial:" + vqx_test::pty_pair::target(pty529_.second());
        path522_ = "serial:" + vqx_test::pty_pair::target(pty522_.first());
        // Only this path goes back to the fixture; the other five reach the configuration through
        // the members.
        return path424_;
    }
    void write_config() override {
        // The rows hold bare pointers into the path strings, so those members must not change
        // until the configuration is written. The GPRS device has no log rows, and the test
        // therefore does not wait for a log from it.
        const char *rows[][3] = {
            {"site", "name", "Lab"},
            {"user/1", "login", "anna"},
            {"user/1", "rights", "s"},
            {"device/1", "type", "ZT424"},
            {"device/1", "name", "M424"},
            {"device/1", "id", "5"},
            {"device/1", "path", path424_.c_str()},
            {"device/1", "log_run", "1"},
            {"device/1", "log_period", "1"},
            {"device/2", "type", "ZT438"},
            {"device/2", "name", "M438"},
            {"device/2", "id", "6"},
            {"device/2", "path", path438_.c_str()},
            {"device/2", "log_run", "1"},
            {"device/2", "log_period", "1"},
            {"device/3", "type", "ZT647GPRS"},
            {"device/3", "name", "Gprs"},
            {"device/3", "id", "7"},
            {"device/3", "path", gprs_path_.c_str()},
            {"device/3", "address", "4660"},
            {"device/4", "type", "ZT516"},
            {"device/4", "name", "Radio"},
            {"device/4", "id", "8"},
            {"device/4", "path", path516_.c_str()},
            {"device/4", "address1", "33"},
            {"device/4", "check_period", "1"},
            {"device/4", "log_run", "1"},
            {"device/4", "log_period", "1"},
            {"device/5", "type", "ZT529"},
            {"device/5", "name", "Daleki"},
            {"device/5", "id", "9"},
            {"device/5", "path", path529_.c_str()},
            {"device/5", "address1", "33"},
            {"device/5", "check_period", "1"},
            {"device/5", "log_run", "1"},
            {"device/5", "log_period", "1"},
            {"device/6", "type", "ZT522"},
            {"device/6", "name", "Drukarka"},
            {"device/6", "id", "10"},
            {"device/6", "path", path522_.c_str()},
            {"device/6", "log_run", "1"},
            {"device/6", "log_period", "1"},
        };
        engine_test::write_config(home_, rows, {"user/1"});
    }
    // The fixture is taken down first, while the emulators can still answer. The resets are
    // harmless on null pointers, so this also works when device_path() gave up halfway.
    void TearDown() override {
        fixture::TearDown();
        udp424_.reset();
        udp438_.reset();
        emu516_.reset();
        emu529_.reset();
        emu522_.reset();
    }
    vqxs::device *device_of(uint32_t id) { return device_with_id(id); }
    // The engine binds the GPRS device's port.
    uint32_t bound_device_id() override { return 7; }
    // A device that is not there yet counts as not running, so this can be polled from the start.
    bool running(uint32_t id) {
        vqxs::device *d = device_of(id);
        return d != nullptr && d->status == VQXS_DEVICE_STATUS_OK;
    }
    // last_log_time stays 0 until the first log, which makes it the sign that something was
    // logged.
    bool logged(uint32_t id) {
        vqxs::device *d = device_of(id);
        return d != nullptr && d->last_log_time != 0;
    }
    // `out` carries no type: it must point to the structure that the codec of `model` fills, for
    // example vqxs_ztdm9_data_t for "ZT424". The request goes out with all of k_ids and `id` picks
    // the record.
    bool record(uint32_t id, const char *model, void *out) {
        return engine_test::site_record_among(*client_, k_ids, id, model, out);
    }

    // Members are destroyed in reverse order, so modules, pty pairs and bases are declared ahead
    // of the servers that use them.
    std::unique_ptr<ztdm9_emu::module> zt424_, zt438_;
    std::unique_ptr<ztdm9_emu::udp_server> udp424_, udp438_;
    uint16_t gprs_port_ = 0;
    vqx_test::pty_pair pty516_, pty529_, pty522_;
    radio_base_emu::base base516_, base529_;
    std::unique_ptr<radio_base_emu::server> emu516_, emu529_;
    std::unique_ptr<zt522_test::zt522_emu> emu522_;
    std::string path424_, path438_, gprs_path_, path516_, path529_, path522_;
};

TEST_F(ZtGroupsEngine, EveryGroupRunsDecodesPublishesAndLogs) {
    // The recorder has data once a frame has come.
    ASSERT_TRUE(vqx_test::wait_until(
        [&] {
            // Sent again on each turn of the wait, because a datagram that comes before the engine
            // has bound the port is lost.
            groups_send_udp(gprs_port_, groups_frame(k_gprs_serial));
            return running(k_gprs);
        },
        std::chrono::seconds(60)));
    ASSERT_TRUE(vqx_test::wait_until(
        [&] {
            for (uint32_t id : k_ids)
                if (!running(id)) return false;
            return true;
        },
        std::chrono::seconds(60)));
    const std::string list = listed();
    for (const char *name : {"M424", "M438", "Gprs", "Radio", "Daleki", "Drukarka"})
        EXPECT_NE(std::string::npos, list.find(name)) << name << "\n" << list;

    // Each record as the client's codec of its model reads it.
    auto zt424 = std::make_unique<vqxs_ztdm9_data_t>();
    auto zt438 = std::make_unique<vqxs_ztdm9_data_t>();
    ASSERT_TRUE(record(k_zt424, "ZT424", zt424.get()));
    ASSERT_TRUE(record(k_zt438, "ZT438", zt438.get()));
    // The two modules differ in serial, so records mixed up between the devices would show here.
    EXPECT_EQ(4241u, ztdm9_rec_u32(zt424.get(), ZTDM9_R_SERIAL));
    EXPECT_EQ(4381u, ztdm9_rec_u32(zt438.get(), ZTDM9_R_SERIAL));
    vqxs_zt647gprs_data_t gprs{};
    ASSERT_TRUE(record(k_gprs, "ZT647GPRS", &gprs));
    EXPECT_EQ(k_gprs_serial, gprs.panel_serial);
    EXPECT_NE(0, gprs.read_time);
    vqxc_zt516_data_t zt516{};
    // The list needs its initial state even if no record is decoded, since vqxc_zt516_data_free()
    // below also runs after a failed read.
    list_init(&zt516.loggers, true);
    vqxc_zt529_data_t zt529{};
    list_init(&zt529.loggers, true);
    // EXPECT rather than ASSERT, so a failed read still gets to the two free calls. If the first
    // read fails the second is skipped and its list stays empty.
    const bool radio = record(k_zt516, "ZT516", &zt516) && record(k_zt529, "ZT529", &zt529);
    EXPECT_TRUE(radio);
    if (radio) {
        ASSERT_EQ(1u, list_count(&zt516.loggers));
        ASSERT_EQ(1u, list_count(&zt529.loggers));
        auto *l516 = static_cast<const vqxc_zt516_logger_t *>(
            list_node_data(&zt516.loggers, list_first(&zt516.loggers)));
        auto *l529 = static_cast<const vqxc_zt529_logger_t *>(
            list_node_data(&zt529.loggers, list_first(&zt529.loggers)));
        // The cast back to int16_t matters for values below zero: the -65 of the next check is
        // stored as 0xFFBF and would otherwise read as 65471.
        EXPECT_EQ(187, int16_t(vqx::get_le16(l516->bytes + 28)));
        EXPECT_EQ(-65, int16_t(vqx::get_le16(l529->bytes + ZT529_L_TEMPERATURE)));
    }
    vqxc_zt516_data_free(&zt516);
    vqxc_zt529_data_free(&zt529);
    zt522_data_t zt522{};
    ASSERT_TRUE(record(k_zt522, "ZT522", &zt522));
    // Index 0 is temperature 1, the 233 written at offset 904 of the emulator's memory.
    EXPECT_EQ(233, zt522.temperature[0]);

    // The values as variables.
    struct var {
        const char *name;
        int32_t value;
    } vars[] = {{"M424/IN1", 215}, {"M438/IN1", -42}, {"Radio/T33", 187},
                {"Daleki/33/T", -65}, {"Daleki/33/RH", 720}, {"Drukarka/T1", 233}};
    for (const var &v : vars) {
        SCOPED_TRACE(v.name);
        int32_t value = 0;
        // Waits only until the variable has a value; the value itself is compared afterwards, so a
        // wrong one fails at once with both numbers instead of running into the timeout.
        ASSERT_TRUE(vqx_test::wait_until([&] { return engine_test::var_value(*srv_, v.name, &value); },
                                         std::chrono::seconds(60)));
        EXPECT_EQ(v.value, value);
    }

    // Rows logged by each class, read back after the stop.
    ASSERT_TRUE(vqx_test::wait_until(
        [&] {
            // k_gprs is left out because logging is not switched on for it.
            for (uint32_t id : {k_zt424, k_zt438, k_zt516, k_zt529, k_zt522})
                if (!logged(id)) return false;
            return true;
        },
        std::chrono::seconds(60)));
    // The device pointers and the engine are done with here; the rows are read from the database
    // only after the stop.
    stop();
    for (const char *series :
         {"Lab/M424/IN1", "Lab/M438/IN1", "Lab/Radio/T33", "Lab/Daleki/33/T", "Lab/Drukarka/T1"}) {
        SCOPED_TRACE(series);
        EXPECT_GT(rows_in(2, series), 0);
    }
}

} // namespace
