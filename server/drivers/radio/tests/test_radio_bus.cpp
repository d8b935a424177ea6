// Two base stations on one radio channel, each on a line of its own, driven from two threads:
// their exchanges never overlap, because every transaction holds the bus lock of the radio
// channel. The lines are a test transport that answers the base-station reset (function 70) and
// counts the exchanges in progress across both lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "common/comm/comm.h"
#include "common/sys/sync.h"
#include "common/sys/time.h"
#include "modbus/modbus.h"
#include "radio/radio_core.h"

namespace {

std::atomic<int> g_rb_inside{0};
std::atomic<int> g_rb_most{0};

struct rb_line_t {
    std::vector<uint8_t> pending; // the answer still to be read
};

int rb_open(void *, const char *) {
    return 0;
}

int rb_write(void *ctx, uint32_t *length, const void *, uint32_t, comm_param *) {
    auto *line = static_cast<rb_line_t *>(ctx);
    const int now = ++g_rb_inside;
    int most = g_rb_most.load();
    while (now > most && !g_rb_most.compare_exchange_weak(most, now)) {
    }
    // Give the other thread every chance to come in while this exchange is open.
    for (int i = 0; i < 200; ++i)
        std::this_thread::yield();
    // The reset's answer: unit 0, function 70, 0x01 and the CRC.
    uint8_t a[5] = {0x00, 0x46, 0x01, 0, 0};
    const uint16_t crc = modbus_crc16(0xFFFF, a, 3);
    a[3] = static_cast<uint8_t>(crc >> 8);
    a[4] = static_cast<uint8_t>(crc);
    line->pending.assign(a, a + sizeof a);
    (void)length; // all of it written
    return 0;
}

int rb_read(void *ctx, uint32_t *length, void *buf, uint32_t, comm_param *) {
    auto *line = static_cast<rb_line_t *>(ctx);
    const uint32_t n = std::min<uint32_t>(*length, static_cast<uint32_t>(line->pending.size()));
    std::memcpy(buf, line->pending.data(), n);
    line->pending.erase(line->pending.begin(), line->pending.begin() + n);
    if (line->pending.empty() && n > 0) --g_rb_inside;
    *length = n;
    return n == 0 ? SYS_ERROR_TIMEOUT : 0;
}

const comm_transport_t k_rb_transport = {
    .prefix = "radiobus:",
    VQX_CONTEXT(rb_line_t),
    .open = rb_open,
    .read_ex = rb_read,
    .write_ex = rb_write,
};

class RadioBus : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        comm_device_library_init();
        comm_device_register_transport(&k_rb_transport);
    }
    static void TearDownTestSuite() { comm_device_library_cleanup(); }
};

TEST_F(RadioBus, TwoBaseStationsOnOneRadioChannelNeverOverlap) {
    sys_fake_clock_install(1000000, 1800000000, 0);
    sys_mutex_t bus;
    sys_mutex_clear(&bus);
    ASSERT_EQ(0, sys_mutex_init(&bus));
    comm_device_set_bus_mutex(&bus, 7);
    comm_device_t dev[2];
    radio_ctx_t ctx[2];
    const char *paths[2] = {"radiobus:a", "radiobus:b"};
    for (int i = 0; i < 2; ++i) {
        comm_device_init(&dev[i]);
        ASSERT_EQ(0, comm_device_create(&dev[i], paths[i]));
        ASSERT_EQ(0, comm_device_open(&dev[i], paths[i], 0));
        std::memset(&ctx[i], 0, sizeof ctx[i]);
        ASSERT_EQ(0, radio_core_init(&ctx[i], RADIO_FAMILY_ZT516));
        const dev_driver_open_t o{&dev[i], paths[i], nullptr};
        ASSERT_EQ(0, radio_core_open(&ctx[i], &o));
        int32_t gap = 0;
        ASSERT_EQ(
            0, dev_request_run<modbus_set_frame_gap_request>(modbus_driver, ctx[i].modbus, &gap));
        // Both configured on radio channel 7.
        ctx[i].cfg_valid = true;
        ctx[i].cfg.channel = 7;
    }
    g_rb_inside = 0;
    g_rb_most = 0;
    std::thread other([&] {
        for (int k = 0; k < 300; ++k)
            radio_iface_reset(&ctx[1]);
    });
    for (int k = 0; k < 300; ++k)
        radio_iface_reset(&ctx[0]);
    other.join();
    EXPECT_EQ(g_rb_most.load(), 1);
    EXPECT_EQ(g_rb_inside.load(), 0);
    for (int i = 0; i < 2; ++i) {
        radio_core_fini(&ctx[i]);
        comm_device_destroy(&dev[i]);
    }
    comm_device_set_bus_mutex(nullptr, 7);
    sys_mutex_destroy(&bus);
    sys_fake_clock_remove();
}

} // namespace
