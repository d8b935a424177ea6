// The "device:" transport over a driver with two sub-channels, found by a test lookup.
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include "common/comm/comm.h"
#include "common/comm/serial_port.h"
#include "common/sys/time.h"
#include "devices/device_path.h"
#include "fake_channel.h"
#include "modbus/modbus.h"
#include "ztmod/zt432.h"

namespace {

// The parent driver: "COM<n>" echoes writes back on reads; "LOG" has no read or write.
struct devpath_module {
    std::string opened;   // sub-address handed to the last open
    std::string attached; // sub-address handed to the last attach
    std::string echo;
    int detached = 0;
};
struct devpath_port {
    int number = 0;
};

int devpath_t_attach(void *module, void *sub, const char *text) {
    static_cast<devpath_module *>(module)->attached = text;
    if (sub != nullptr) static_cast<devpath_port *>(sub)->number = atoi(text);
    return strcmp(text, "9") == 0 ? 31 : 0;
}
int devpath_t_detach(void *module, void *sub) {
    static_cast<devpath_module *>(module)->detached++;
    return sub != nullptr && static_cast<devpath_port *>(sub)->number == 8 ? 32 : 0;
}
int devpath_t_open(void *module, void *, const char *text) {
    static_cast<devpath_module *>(module)->opened = text;
    return 0;
}
int devpath_t_read(void *module, void *, uint32_t *count, void *buffer, int32_t) {
    auto *m = static_cast<devpath_module *>(module);
    *count = uint32_t(std::min<size_t>(*count, m->echo.size()));
    memcpy(buffer, m->echo.data(), *count);
    m->echo.erase(0, *count);
    return 0;
}
int devpath_t_write(void *module, void *, uint32_t *count, const void *buffer, int32_t) {
    static_cast<devpath_module *>(module)->echo.append(static_cast<const char *>(buffer), *count);
    return 0;
}

const dev_subdriver_t g_devpath_subs[] = {
    {.prefix = "COM",
     .context_size = sizeof(devpath_port),
     .attach = devpath_t_attach,
     .detach = devpath_t_detach,
     .open = devpath_t_open,
     .read = devpath_t_read,
     .write = devpath_t_write},
    {.prefix = "LOG", .open = devpath_t_open},
};
const dev_driver_t g_devpath_driver = {.channel_count = 2, .channels = g_devpath_subs};
const dev_driver_t g_devpath_plain = {};

struct devpath_world {
    devpath_module module;
    uint32_t group_state = 0;
    uint32_t own_state = 0;
    void *zt432 = nullptr;        // a ZT432 module on a network path
    void *zt432_serial = nullptr; // one on a serial line
};

void devpath_t_state(void *user, uint32_t *group, uint32_t *own) {
    auto *w = static_cast<devpath_world *>(user);
    *group = w->group_state;
    *own = w->own_state;
}

int devpath_t_lookup(void *user, const char *name, vqxs_device_path_parent_t *out) {
    auto *w = static_cast<devpath_world *>(user);
    if (strcmp(name, "conv1") == 0)
        *out = {&g_devpath_driver, &w->module, devpath_t_state, w};
    else if (strcmp(name, "plain") == 0)
        *out = {&g_devpath_plain, &w->module, devpath_t_state, w};
    else if (strcmp(name, "zt") == 0 && w->zt432 != nullptr)
        *out = {&dev_zt432_driver, w->zt432, devpath_t_state, w};
    else if (strcmp(name, "ztserial") == 0 && w->zt432_serial != nullptr)
        *out = {&dev_zt432_driver, w->zt432_serial, devpath_t_state, w};
    else
        return 1;
    return 0;
}

class DevicePathTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(comm_device_library_init(), 0);
        ASSERT_EQ(comm_device_register_transport(&comm_transport_device), 0);
        vqxs_device_path_set_lookup(devpath_t_lookup, &world_);
        comm_device_init(&dev_);
    }
    void TearDown() override {
        if (dev_.path != nullptr) comm_device_destroy(&dev_);
        vqxs_device_path_set_lookup(nullptr, nullptr);
        comm_device_library_cleanup();
    }
    devpath_world world_;
    comm_device_t dev_;
};

TEST_F(DevicePathTest, CreateFindsDeviceAndSubChannel) {
    const struct {
        const char *path;
        int result;
    } rows[] = {
        {"device:conv1/COM2", 0},  {"device:conv1/LOG", 0},  {"device:conv1/LPT1", 67},
        {"device:nobody/COM1", 67}, {"device:plain/COM1", 67}, {"device:conv1/COM9", 31},
        {"device:conv1", 67},      {"device:conv1/COM8", 0},
    };
    for (const auto &row : rows) {
        comm_device_t d;
        comm_device_init(&d);
        EXPECT_EQ(row.result, comm_device_create(&d, row.path)) << row.path;
        comm_device_destroy(&d);
    }
}

TEST_F(DevicePathTest, OperationsReachTheSubChannel) {
    ASSERT_EQ(0, comm_device_create(&dev_, "device:conv1/COM2"));
    EXPECT_EQ("2", world_.module.attached);
    ASSERT_EQ(0, comm_device_open(&dev_, "device:conv1/COM2", 0));
    EXPECT_EQ("2", world_.module.opened);
    uint32_t n = 3;
    ASSERT_EQ(0, comm_device_write(&dev_, &n, "abc", 100));
    char buf[8] = {};
    n = sizeof buf;
    ASSERT_EQ(0, comm_device_read(&dev_, &n, buf, 100));
    EXPECT_EQ("abc", std::string(buf, n));

    // The parent busy with its own opening: reads give 1117.
    world_.own_state = 3;
    n = sizeof buf;
    EXPECT_EQ(1117, comm_device_read(&dev_, &n, buf, 100));
    world_.own_state = 0;

    comm_device_close(&dev_);
    comm_device_destroy(&dev_);
    EXPECT_EQ(1, world_.module.detached);
}

TEST_F(DevicePathTest, OpenWaitsForTheParent) {
    const struct {
        uint32_t group, own;
        int result;
    } rows[] = {{5, 0, 1237}, {0, 7, 1237}, {0, 3, 0x2000000a}, {0, 0, 0}};
    for (const auto &row : rows) {
        world_.group_state = row.group;
        world_.own_state = row.own;
        comm_device_t d;
        comm_device_init(&d);
        ASSERT_EQ(0, comm_device_create(&d, "device:conv1/LOG"));
        EXPECT_EQ(row.result, comm_device_open(&d, "device:conv1/LOG", 0))
            << row.group << "/" << row.own;
        // A sub-channel without read or write.
        if (row.result == 0) {
            char buf[4];
            uint32_t n = sizeof buf;
            EXPECT_EQ(120, comm_device_read(&d, &n, buf, 10));
            comm_device_close(&d);
        }
        comm_device_destroy(&d);
    }
}

// What the transport and the module sub-channels answer where something is wrong, as one
// table: each case makes its channel, brings the module into a state, runs one operation.
class DevicePathFailures : public DevicePathTest {
  protected:
    void SetUp() override {
        DevicePathTest::SetUp();
        sys_fake_clock_install(10000, 1700000000, 0);
        ASSERT_EQ(0, comm_register_standard_transports());
        ASSERT_EQ(0, vqx_test::fake_channel_register());
        comm_device_init(&module_channel_);
        ASSERT_EQ(0, comm_device_create(&module_channel_, "fake:module"));
        ASSERT_EQ(0, comm_device_open(&module_channel_, "fake:module", 0));
        open_module(&world_.zt432, "inet:127.0.0.1");
        open_module(&world_.zt432_serial, "serial:/dev/ttyS9");
    }
    void TearDown() override {
        driver_object_destroy(&world_.zt432, &dev_zt432_driver);
        driver_object_destroy(&world_.zt432_serial, &dev_zt432_driver);
        comm_device_destroy(&module_channel_);
        vqx_test::fake_channel_reset();
        sys_fake_clock_remove();
        DevicePathTest::TearDown();
    }
    void open_module(void **ctx, const char *path) {
        ASSERT_EQ(0, driver_object_create(ctx, &dev_zt432_driver));
        dev_driver_open_t o{&module_channel_, path, modbus_open_param(1)};
        ASSERT_EQ(0, dev_zt432_driver.open(*ctx, &o));
    }
    comm_device_t module_channel_;
};

enum class devpath_op { create, open, read, read4, write, flush, control, settings7, reopen, destroy };

TEST_F(DevicePathFailures, EveryFailureHasItsResult) {
    const struct {
        const char *what;
        const char *path;
        uint32_t group, own; // the module's path state and its own status at the operation
        devpath_op op;
        int result;
    } rows[] = {
        {"no module of that name", "device:nobody/COM1", 0, 0, devpath_op::create, 67},
        {"module without sub-channels", "device:plain/COM1", 0, 0, devpath_op::create, 67},
        {"no entry matches", "device:conv1/LPT1", 0, 0, devpath_op::create, 67},
        {"input 9", "device:zt/K480-9", 0, 0, devpath_op::create, 67},
        {"input 0", "device:zt/K480-0", 0, 0, devpath_op::create, 67},
        {"input with trailing text", "device:zt/K480-3x", 0, 0, devpath_op::create, 67},
        {"port 3", "device:zt/PORT3", 0, 0, devpath_op::create, 67},
        {"port of a module on a serial line", "device:ztserial/PORT1", 0, 0, devpath_op::create, 67},
        {"attach refuses", "device:conv1/COM9", 0, 0, devpath_op::create, 31},
        {"module retrying its path", "device:conv1/COM1", 5, 5, devpath_op::open, 1237},
        {"module open, not yet polled", "device:conv1/COM1", 0, 7, devpath_op::open, 1237},
        {"module status not OK at open", "device:conv1/COM1", 0, 8, devpath_op::open, 0x2000000a},
        {"module status not OK at read", "device:conv1/COM1", 0, 8, devpath_op::read, 1117},
        {"module status not OK at write", "device:conv1/COM1", 0, 8, devpath_op::write, 1117},
        {"module status not OK at flush", "device:conv1/COM1", 0, 8, devpath_op::flush, 1117},
        {"module status does not matter to control", "device:zt/PORT1", 0, 8, devpath_op::control, 0},
        {"missing read", "device:conv1/LOG", 0, 0, devpath_op::read, 120},
        {"missing write", "device:conv1/LOG", 0, 0, devpath_op::write, 120},
        {"missing control", "device:conv1/LOG", 0, 0, devpath_op::control, 120},
        {"missing flush", "device:conv1/LOG", 0, 0, devpath_op::flush, 0},
        {"gateway write", "device:zt/K480-3", 0, 0, devpath_op::write, 120},
        {"gateway read of 4 bytes", "device:zt/K480-3", 0, 0, devpath_op::read4, 87},
        {"gateway read without a reading", "device:zt/K480-3", 0, 0, devpath_op::read, 1460},
        {"port opened before the module is identified", "device:zt/PORT1", 0, 0, devpath_op::open, 2},
        {"port settings of 7 data bits", "device:zt/PORT2", 0, 0, devpath_op::settings7, 87},
        {"closed then opened again", "device:conv1/COM1", 0, 0, devpath_op::reopen, 0},
        {"detach's result", "device:conv1/COM8", 0, 0, devpath_op::destroy, 32},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        world_.group_state = 0;
        world_.own_state = 0;
        comm_device_t d;
        comm_device_init(&d);
        if (row.op == devpath_op::create) {
            world_.group_state = row.group;
            world_.own_state = row.own;
            EXPECT_EQ(row.result, comm_device_create(&d, row.path));
            comm_device_destroy(&d);
            continue;
        }
        ASSERT_EQ(0, comm_device_create(&d, row.path));
        const bool opens = row.op != devpath_op::open && row.op != devpath_op::settings7 &&
                           row.op != devpath_op::destroy && row.op != devpath_op::control;
        if (opens) {
            ASSERT_EQ(0, comm_device_open(&d, row.path, 0));
        }
        world_.group_state = row.group;
        world_.own_state = row.own;
        uint8_t buf[8] = {};
        uint32_t n = 1;
        const uint64_t start = sys_tick_ms();
        int rc = -1;
        switch (row.op) {
        case devpath_op::open: rc = comm_device_open(&d, row.path, 0); break;
        case devpath_op::read: rc = comm_device_read(&d, &n, buf, 10); break;
        case devpath_op::read4:
            n = 4;
            rc = comm_device_read(&d, &n, buf, 10);
            break;
        case devpath_op::write: rc = comm_device_write(&d, &n, buf, 10); break;
        case devpath_op::flush: rc = comm_device_flush(&d); break;
        case devpath_op::control: rc = comm_device_control(&d, 555, 0, nullptr); break;
        case devpath_op::settings7: {
            serial_settings_t s{9600, SERIAL_DATA_BITS_7, SERIAL_PARITY_NONE, SERIAL_STOP_ONE, 0};
            rc = comm_device_control(&d, COMM_CTL_SERIAL_DEFAULTS, sizeof s, &s);
            break;
        }
        case devpath_op::reopen:
            // A closed channel refuses with 0x20000000 until it is opened again.
            comm_device_close(&d);
            EXPECT_EQ(0x20000000, comm_device_control(&d, 555, 0, nullptr));
            ASSERT_EQ(0, comm_device_open(&d, row.path, 0));
            ASSERT_EQ(0, comm_device_write(&d, &n, "x", 10));
            n = 1;
            rc = comm_device_read(&d, &n, buf, 10);
            break;
        case devpath_op::destroy: rc = comm_device_destroy(&d); break;
        case devpath_op::create: break;
        }
        EXPECT_EQ(row.result, rc);
        // The gateway paces its timeouts: one every 500 ms.
        if (row.result == 1460) {
            EXPECT_EQ(500u, sys_tick_ms() - start);
        }
        comm_device_destroy(&d);
    }
}

} // namespace
