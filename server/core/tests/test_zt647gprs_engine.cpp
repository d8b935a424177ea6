// The ZT647GPRS recorder end to end: a whole engine whose ZT647GPRS devices listen through the
// GPRS server on a free loopback port (UDP, or TCP with one frame per connection) takes a
// test sender's frames: a frame for a device's serial number becomes its record (decoded with
// the client's codec of the model: serial and arrival), a frame for another serial number
// reaches no device, and after a restart without the device a frame for its serial number
// calls nothing (AddressSanitizer watches for a call into the freed device).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/config.h"
#include "base/gprs.h"
#include "common/sys/time.h"
#include "common/cfg.h"
#include "devices/zt647gprs.h"
#include "engine_site.h"
#include "logger_engine.h"
#include "records/zt647gprs_record.h"

namespace {

std::string zt647eng_frame(uint16_t serial, size_t length) {
    std::string f(length, '\0');
    f[0] = 2;
    f[7] = 7;
    f[8] = 7;
    f[9] = char(serial >> 8);
    f[10] = char(serial & 0xFF);
    for (size_t i = 11; i < length; ++i) f[i] = char(i);
    return f;
}

// One frame to the loopback port: a datagram, or a connection that sends it and closes.
// Sends the frame from the loopback address `from` (the server limits the lines of each
// sender address; the loops that wait for a record send many).
bool zt647eng_send(bool tcp, uint16_t port, const std::string &frame,
                   const char *from = "127.0.0.1") {
    int fd = ::socket(AF_INET, tcp ? SOCK_STREAM : SOCK_DGRAM, 0);
    if (fd < 0) return false;
    sockaddr_in local{};
    local.sin_family = AF_INET;
    if (inet_pton(AF_INET, from, &local.sin_addr) != 1 ||
        ::bind(fd, reinterpret_cast<sockaddr *>(&local), sizeof local) != 0) {
        ::close(fd);
        return false;
    }
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool ok = ::connect(fd, reinterpret_cast<sockaddr *>(&to), sizeof to) == 0 &&
              ::send(fd, frame.data(), frame.size(), 0) == ssize_t(frame.size());
    ::close(fd);
    return ok;
}

TEST(Zt647gprsPath, ListeningPathsOfTheChannelPath) {
    struct row {
        const char *path;
        const char *listen; // nullptr: refused
        uint8_t one_exchange;
    } rows[] = {
        {"gprs_zt647:/24100", "inet:udp//24100", 0},
        {"gprs_zt647:udp/127.0.0.1/4001", "inet:udp/127.0.0.1/4001", 0},
        {"gprs_zt647:tcp/0.0.0.0/4002", "inet:tcp/0.0.0.0/4002", 1},
        {"gprs_zt647:/0", nullptr, 0},
        {"gprs_zt647:/70000", nullptr, 0},
        {"gprs_zt647:tcp/4002", nullptr, 0},
        {"gprs_zt647:/12x", nullptr, 0},
        {"inet:udp//4001", nullptr, 0},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.path);
        char out[VQXS_GPRS_PATH_SIZE] = {};
        uint8_t one = 9;
        bool ok = zt647gprs_listen_path(r.path, out, sizeof out, &one);
        ASSERT_EQ(r.listen != nullptr, ok);
        if (!ok) continue;
        EXPECT_STREQ(r.listen, out);
        EXPECT_EQ(r.one_exchange, one);
    }
}

TEST(Zt647gprsRecord, FrameGivesSerialAndArrivalAndTheRecordRoundTrips) {
    std::string f = zt647eng_frame(0x1234, 60);
    vqxs_zt647gprs_data_t r{};
    ASSERT_EQ(0, vqxs_zt647gprs_frame_decode(reinterpret_cast<const uint8_t *>(f.data()),
                                             uint32_t(f.size()), 1700000000, &r));
    EXPECT_EQ(0x1234, r.panel_serial);
    EXPECT_EQ(1700000000, r.read_time);
    EXPECT_EQ(0, r.t1_present); // the rest of the frame's layout is not known
    for (size_t bad : {size_t(53), size_t(512)}) {
        std::string g = zt647eng_frame(0x1234, bad);
        EXPECT_NE(0, vqxs_zt647gprs_frame_decode(reinterpret_cast<const uint8_t *>(g.data()),
                                                 uint32_t(g.size()), 1, &r));
    }
    std::string marker = f;
    marker[8] = 6;
    EXPECT_NE(0, vqxs_zt647gprs_frame_decode(reinterpret_cast<const uint8_t *>(marker.data()),
                                             uint32_t(marker.size()), 1, &r));

    const vqxc_device_model_t *row = vqxc_device_model_find("ZT647GPRS");
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(64u, row->type);
    EXPECT_EQ(76u, row->size);
    vqxs_zt647gprs_data_t full{};
    full.read_time = -5;
    full.panel_serial = 0xBEEF;
    std::memcpy(full.modem_name, "modem", 5);
    full.t2 = -123;
    full.pressure_present = 1;
    pbuf_t pb;
    pbuf_init(&pb);
    ASSERT_EQ(0, row->codec(&pb, PBUF_MODE_ENCODE, &full, row->version, nullptr));
    ASSERT_EQ(uint32_t(VQXS_ZT647GPRS_WIRE_SIZE), pb.length);
    std::vector<uint8_t> wire(pb.data, pb.data + pb.length);
    vqxs_zt647gprs_data_t back{};
    pbuf_t in;
    pbuf_init(&in);
    ASSERT_EQ(0, pbuf_assign(&in, wire.data(), uint32_t(wire.size())));
    ASSERT_EQ(0, row->codec(&in, PBUF_MODE_DECODE, &back, row->version, nullptr));
    EXPECT_EQ(0, std::memcmp(&back, &full, sizeof full));
    // A short record leaves the one decoded into as it was.
    pbuf_t cut;
    pbuf_init(&cut);
    ASSERT_EQ(0, pbuf_assign(&cut, wire.data(), uint32_t(wire.size() - 1)));
    vqxs_zt647gprs_data_t kept{};
    kept.t1 = 77;
    EXPECT_NE(0, row->codec(&cut, PBUF_MODE_DECODE, &kept, row->version, nullptr));
    EXPECT_EQ(77, kept.t1);
    pbuf_free(&pb);
    pbuf_free(&in);
    pbuf_free(&cut);
}

class Zt647gprsEngine : public logger_engine::fixture, public ::testing::WithParamInterface<bool> {
  protected:
    bool tcp() const { return GetParam(); }
    std::string device_path() override {
        port_ = vqx_test::free_loopback_port(tcp() ? SOCK_STREAM : SOCK_DGRAM);
        if (port_ == 0) return "";
        return std::string("gprs_zt647:") + (tcp() ? "tcp" : "udp") + "/127.0.0.1/" +
               std::to_string(port_);
    }
    void write_config() override {
        const char *rows[][3] = {
            {"site", "name", "Lab"},          {"user/1", "login", "anna"},
            {"user/1", "rights", "s"},        {"device/1", "type", "ZT647GPRS"},
            {"device/1", "name", "Rejestrator"}, {"device/1", "id", "5"},
            {"device/1", "path", path_.c_str()}, {"device/1", "address", "4660"},
            {"device/2", "type", "ZT647GPRS"}, {"device/2", "name", "Drugi"},
            {"device/2", "id", "6"},          {"device/2", "path", path_.c_str()},
            {"device/2", "address", "4661"}, {"device/2", "networks", "10.1.0.0/16, 127.0.0.0/8"},
            {"device/3", "type", "ZT647GPRS"}, {"device/3", "name", "Obcy"},
            {"device/3", "id", "7"},          {"device/3", "path", path_.c_str()},
            {"device/3", "address", "4662"}, {"device/3", "networks", "10.0.0.0/8"},
        };
        engine_test::write_config(home_, rows, {"user/1"});
    }
    // The devices of the site: the first one leaves with the restart.
    std::vector<uint32_t> ids() { return device() != nullptr ? std::vector<uint32_t>{5, 6, 7} : std::vector<uint32_t>{6, 7}; }
    // The record of device id in the site data of both devices: its entry (number, version,
    // status, flags, total length, then the 62-byte record) decoded with the client's codec.
    bool record(uint32_t id, vqxs_zt647gprs_data_t *out) {
        const vqxc_device_model_t *row = vqxc_device_model_find("ZT647GPRS");
        vqx_test::packet rep;
        if (row == nullptr || client_->request(9, 0, engine_test::site_data_request(ids()), &rep) != 0 ||
            vqxs_packet_code(rep.header.parameter) != 0)
            return false;
        const std::string &d = rep.data;
        for (size_t at = 0; at + 20 + VQXS_ZT647GPRS_WIRE_SIZE <= d.size(); ++at) {
            uint32_t head[5];
            std::memcpy(head, d.data() + at, sizeof head);
            if (head[0] != id || head[1] != uint32_t(row->version) || head[2] != 0 ||
                head[4] != 4 + VQXS_ZT647GPRS_WIRE_SIZE)
                continue;
            pbuf_t pb;
            pbuf_init(&pb);
            int rc = pbuf_assign(&pb, d.data() + at + 20, VQXS_ZT647GPRS_WIRE_SIZE);
            if (rc == 0) rc = row->codec(&pb, PBUF_MODE_DECODE, out, row->version, nullptr);
            pbuf_free(&pb);
            return rc == 0;
        }
        return false;
    }
    std::string log_text() {
        return vqx_test::read_file(home_.path(VQXS_PATH_LOG) / "vqxs.log");
    }
};

TEST_P(Zt647gprsEngine, FramesReachTheirDeviceOnlyWhileItRuns) {
    // Both devices registered: the server listens.
    ASSERT_TRUE(vqx_test::wait_until([&] {
        char listen[VQXS_GPRS_PATH_SIZE];
        uint8_t one = 0;
        return zt647gprs_listen_path(path_.c_str(), listen, sizeof listen, &one) &&
               vqxs_gprs_device_count(listen) == 3;
    }));
    const int32_t before = int32_t(sys_time_now());
    vqxs_zt647gprs_data_t r{};
    ASSERT_TRUE(vqx_test::wait_until([&] {
        zt647eng_send(tcp(), port_, zt647eng_frame(4660, 80));
        return record(5, &r) && r.panel_serial == 4660;
    }));
    EXPECT_GE(r.read_time, before);
    EXPECT_LE(r.read_time, int32_t(sys_time_now()));
    EXPECT_EQ(0, r.t1_present);
    EXPECT_EQ(VQXS_DEVICE_STATUS_OK, device()->status);
    // The other device has had none.
    vqxs_zt647gprs_data_t other{};
    vqxs::device *second = srv_->site()->device_manager()->find_device(6);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(VQXS_DEVICE_STATUS_ESTABLISHING, second->status);

    // A device takes frames from its networks only: the loopback sender is outside the third
    // one's, inside the second one's (frames of one sender arrive in order).
    ASSERT_TRUE(zt647eng_send(tcp(), port_, zt647eng_frame(4662, 60)));
    ASSERT_TRUE(vqx_test::wait_until([&] {
        zt647eng_send(tcp(), port_, zt647eng_frame(4661, 60));
        return record(6, &other) && other.panel_serial == 4661;
    }));
    vqxs::device *third = srv_->site()->device_manager()->find_device(7);
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(VQXS_DEVICE_STATUS_ESTABLISHING, third->status);
    EXPECT_TRUE(vqx_test::wait_until([&] {
        return log_text().find("ZT647GPRS (Obcy): 1 frames from senders outside") != std::string::npos;
    }));

    // A frame for a serial number of no device is logged and dropped (sent from an address
    // whose lines the loops above have not used up).
    ASSERT_TRUE(zt647eng_send(tcp(), port_, zt647eng_frame(999, 60), "127.0.0.2"));
    EXPECT_TRUE(vqx_test::wait_until([&] {
        return log_text().find("missing device type:64, sn 999") != std::string::npos;
    }));

    // A restart without the first device: its serial number calls nothing.
    cfg_node_t *tree = vqxs_config_lock(srv_->cfg());
    cfg_node_delete(tree, cfg_find_node(tree, nullptr, "device/1"));
    vqxs_config_unlock(srv_->cfg());
    vqxs_restart_t req{};
    srv_->lock_exclusive();
    EXPECT_NO_THROW(srv_->restart(req));
    srv_->unlock_exclusive();
    ASSERT_EQ(nullptr, device());
    char listen[VQXS_GPRS_PATH_SIZE];
    uint8_t one = 0;
    ASSERT_TRUE(zt647gprs_listen_path(path_.c_str(), listen, sizeof listen, &one));
    ASSERT_TRUE(vqx_test::wait_until([&] { return vqxs_gprs_device_count(listen) == 2; }));
    ASSERT_TRUE(vqx_test::wait_until([&] {
        zt647eng_send(tcp(), port_, zt647eng_frame(4660, 70));
        return log_text().find("missing device type:64, sn 4660") != std::string::npos;
    }));
    other = {};
    ASSERT_TRUE(vqx_test::wait_until([&] {
        zt647eng_send(tcp(), port_, zt647eng_frame(4661, 70));
        return record(6, &other) && other.panel_serial == 4661;
    }));
}

INSTANTIATE_TEST_SUITE_P(Transports, Zt647gprsEngine, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &info) {
                             return std::string(info.param ? "Tcp" : "Udp");
                         });

} // namespace
