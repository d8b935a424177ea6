// The ZT426 driver against the ZT620 bus emulator on a socat pty pair, sharing the line with a
// ZT620A controller: both answer on the same channel, each at its own address.
#include <gtest/gtest.h>

#include "common/sys/error.h"
#include "zt426/zt426.h"
#include "zt620/zt620a.h"
#include "zt620_emu_fixture.h"

namespace zt426_emu_test {

class Zt426Emu : public zt620_test::emu_fixture {
  protected:
    // The emulator, and the module (its own address) and the controller at 12 on its line.
    void start() {
        emu_fixture::start();
        if (HasFatalFailure()) return;
        zt426_ = open_driver(&dev_zt426_driver, 0);
        zt620a_ = open_driver(&dev_zt620a_driver, 12);
    }
    template <class K, class... R> int call(R... records) {
        dev_driver_request_t q = dev_request_make<K>(records...);
        return dev_zt426_driver.call(zt426_, &q);
    }

    void *zt426_ = nullptr;
    void *zt620a_ = nullptr;
};

TEST_F(Zt426Emu, ModuleAndControllerShareTheLine) {
    emu_->add(255, 'Z');
    emu_->add(12, 'A');
    start();
    for (int round = 0; round < 2; round++) {
        zt426_version_t v{};
        ASSERT_EQ(0, call<zt426_version_request>(&v)) << round;
        EXPECT_EQ(5, v.major);
        EXPECT_EQ(0, v.minor);
        EXPECT_EQ(2024, v.year);
        uint16_t serial = 0;
        ASSERT_EQ(0, call<zt426_serial_request>(&serial));
        EXPECT_EQ(1234, serial);
        zt426_reading_t r{};
        ASSERT_EQ(0, call<zt426_reading_request>(&r));
        EXPECT_EQ(1, r.valid);
        EXPECT_EQ(0x1234, r.k.serial);
        EXPECT_EQ(456, r.k.value1);
        EXPECT_EQ(-12, r.k.value2);
        // The controller behind it on the same line.
        zt62x_ident_t id{};
        dev_driver_request_t q = dev_request_make<zt620a_ident_request>(&id);
        ASSERT_EQ(0, dev_zt620a_driver.call(zt620a_, &q)) << round;
        EXPECT_EQ('A', id.model);
    }
    // A module that does not acknowledge: the query fails after its attempts, the cache forgets.
    emu_->set_fault(255, zt620_emu::emu_fault::no_ack, ZT426_ATTEMPTS);
    zt426_reading_t r{};
    EXPECT_EQ(SYS_ERROR_TIMEOUT, call<zt426_reading_request>(&r));
    EXPECT_EQ(0, static_cast<zt426_ctx_t *>(static_cast<zt620_comm_t *>(zt426_))->data_valid);
}

} // namespace zt426_emu_test
