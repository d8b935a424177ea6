// The serial-to-Ethernet converter's class on an "incoming:" gateway on loopback: no converter
// connected is a communication error (and the ports' transfers are aborted), a connected one is
// identified by its address and published through the shared codec; the poll waits 2 s unless
// configured; a Moxa identification travels with its block.
#include "devices/dov2idi.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <string>

#include "base/status.h"
#include "channels.h"
#include "common/cfg.h"
#include "common/comm/comm.h"
#include "common/comm/incoming.h"
#include "common/comm/inet.h"
#include "devices/registry.h"
#include "records/device_records.h"
#include "records/dov2idi_record.h"
#include "support_device_wiring.h"
#include "vqx_test.h"

namespace dov2idi_class_test {

// Plays the converter with a plain loopback socket against a device whose gateway channel is
// "incoming:" on a free port. SetUp starts the transports, fills the configuration, wires the
// device to the gateway and only then opens it; the test connects afterwards and keeps the socket
// in fd_. The queue, request node, tree and gateway are lent to the device by pointer, so TearDown
// closes and destroys the device before it destroys the tree, the node and the queue.
class Dov2idiClass : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(vqx_test::start_channels({&comm_transport_inet, &comm_transport_incoming}));
        port_ = vqx_test::free_loopback_port(SOCK_STREAM);
        ASSERT_NE(port_, 0);
        path_ = "incoming:" + std::to_string(port_);
        ASSERT_EQ(access_queue_init(&queue_), 0);
        ASSERT_EQ(access_request_init(&node_), 0);
        cfg_init(&tree_);
        ASSERT_EQ(cfg_set_string_at(&tree_, "device/1", "port1", "tcp:4001"), 0);
        ASSERT_EQ(0, comm_device_create(&gateway_.dev, path_.c_str()));
        device_ = std::make_unique<vqxs::device>(dov2idi_device_query, 2, nullptr, nullptr,
                                                 nullptr, "Konwerter", "DOV2IDI");
        ASSERT_EQ(vqx_test::device_wire(*device_, wiring(), "DOV2IDI", &tree_, path_.c_str()), 0);
        ASSERT_EQ(0, comm_device_open(&gateway_.dev, nullptr, 0));
    }
    void TearDown() override {
        if (fd_ >= 0) ::close(fd_);
        if (device_ != nullptr) device_->close_driver();
        device_.reset();
        cfg_destroy(&tree_);
        access_request_destroy(&node_);
        access_queue_destroy(&queue_);
    }
    // Built anew for each call from the addresses of fixture members; it owns nothing.
    vqx_test::device_wiring wiring() { return {&gateway_.dev, &queue_, &node_}; }
    int poll(uint32_t *next_ms = nullptr) {
        return vqx_test::device_poll(*device_, wiring(), next_ms);
    }

    uint16_t port_ = 0;
    std::string path_;
    access_queue_t queue_{};
    access_request_t node_{};
    cfg_node_t tree_;
    vqx_test::channel gateway_;
    std::unique_ptr<vqxs::device> device_;
    // -1 means that no converter was connected; TearDown closes only a descriptor of 0 or more.
    int fd_ = -1;
};

TEST_F(Dov2idiClass, ConnectedConverterIsIdentifiedByItsAddress) {
    // The fixture builds its device from dov2idi_device_query directly, so this check ties the
    // registered name to the same class.
    vqxs_device_query_t found = nullptr;
    ASSERT_EQ(vqxs_device_class_resolve("DOV2IDI", &found), 0);
    EXPECT_EQ(found, &dov2idi_device_query);
    EXPECT_EQ(device_->data_version, VQXC_DOV2IDI_RECORD_VERSION);

    // Nobody connected: no answer in time.
    uint32_t next = 0;
    // SetUp configures only port1, so the wait asked for here is the default, 2000 ms.
    EXPECT_EQ(poll(&next), VQXS_E_DEVICE_TIMEOUT);
    EXPECT_EQ(next, 2000u);
    EXPECT_EQ(device_->status, uint32_t(VQXS_DEVICE_STATUS_TIMEOUT));

    bool connected = false;
    uint16_t local = 0;
    fd_ = vqx_test::connect_loopback(SOCK_STREAM, port_, &connected, &local);
    ASSERT_GE(fd_, 0);
    ASSERT_TRUE(connected);
    // A TCP connect can complete on the client's side before the gateway has taken the connection,
    // so the poll is repeated until it succeeds instead of being tried once.
    ASSERT_TRUE(vqx_test::wait_until([&] { return poll() == 0; }));
    EXPECT_EQ(device_->status, 0u);

    const vqxc_device_model_t *row = vqxc_device_model_find("DOV2IDI");
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->type, 1u);
    EXPECT_EQ(row->size, 144u);
    dov2idi_info_t info{};
    // The codec and version come from the shared model table, not from the device, so a table row
    // that disagrees with the class shows up here.
    ASSERT_EQ(vqx_test::device_snapshot_decode(*device_, row->codec, row->version, &info), 0);
    EXPECT_EQ(info.model, 0u);
    EXPECT_EQ(info.incoming, 1);
    EXPECT_EQ(std::string(info.identity), "127.0.0.1:" + std::to_string(local));
}

TEST(Dov2idiRecord, WireFormByModelAndVersion) {
    struct wire_case {
        uint32_t model;
        int32_t version;
        uint32_t size; // encoded bytes
    };
    // model byte; incoming and the text "10.0.0.7:950" (4 + 13); the Moxa block 18 + 2 + 6 + 1
    // + 1 + 31 + 12.
    const wire_case cases[] = {{0, 2, 1 + 1 + 17}, {1, 2, 1 + 1 + 17 + 71}, {1, 1, 1 + 71},
                               {0, 1, 1}};
    // Version 1 carries neither incoming nor the identity: model 0 takes 1 byte there and 19 in
    // version 2, model 1 takes 72 and 90. The Moxa block depends on the model alone.
    for (const wire_case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.model << "/" << c.version);
        dov2idi_info_t in{};
        in.model = c.model;
        in.incoming = 1;
        std::snprintf(in.identity, sizeof in.identity, "10.0.0.7:950");
        // The 18 characters leave no room for a terminating zero, so this field must be compared
        // by length and not as a C string.
        std::memcpy(in.moxa_model, "MOXA NPORT DE-311A", 18); // fills its field
        in.moxa_value = 0xFFFE;
        in.moxa_byte1 = 1;
        in.moxa_byte2 = 2;
        std::memcpy(in.moxa_name, "Hala", 4);
        in.moxa_field3 = 77;
        uint32_t size = 0;
        // One function serves all three modes. The size mode needs no buffer, and its result must
        // equal the length that encoding then really produces.
        ASSERT_EQ(vqxc_dov2idi_data_serialize(nullptr, PBUF_MODE_SIZE, &in, c.version, &size), 0);
        EXPECT_EQ(size, c.size);
        pbuf_t pb;
        pbuf_init(&pb);
        ASSERT_EQ(vqxc_dov2idi_data_serialize(&pb, PBUF_MODE_ENCODE, &in, c.version, nullptr), 0);
        ASSERT_EQ(pb.length, c.size);
        // Decoding reads from the cursor, so it is set back to the first encoded byte.
        pb.cursor = 0;
        dov2idi_info_t out{};
        ASSERT_EQ(vqxc_dov2idi_data_serialize(&pb, PBUF_MODE_DECODE, &out, c.version, nullptr), 0);
        pbuf_free(&pb);
        EXPECT_EQ(out.model, c.model);
        // A version 1 record has no identity to compare, although the input had one.
        if (c.version >= 2) {
            EXPECT_STREQ(out.identity, "10.0.0.7:950");
        }
        if (c.model == 1) {
            EXPECT_EQ(std::memcmp(out.moxa_model, in.moxa_model, 18), 0);
            EXPECT_EQ(out.moxa_value, 0xFFFE);
            EXPECT_EQ(out.moxa_byte1, 1);
            EXPECT_EQ(out.moxa_byte2, 2);
            EXPECT_EQ(out.moxa_field3, 77u);
        }
    }
}

} // namespace dov2idi_class_test
