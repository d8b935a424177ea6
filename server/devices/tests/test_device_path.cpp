// The "device:" transport over a driver with two sub-channels, found by a test lookup.
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include "common/comm/comm.h"
#include "devices/device_path.h"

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
int devpath_t_detach(void *module, void *) {
    static_cast<devpath_module *>(module)->detached++;
    return 0;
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
        {"device:conv1", 67},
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

} // namespace
