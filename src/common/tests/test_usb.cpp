// The "usb:" transport and the libusb and FTDI layers, over fake function tables (no USB
// device exists where the tests run).
#include "common/comm/usb_transport.h"

#include <gtest/gtest.h>
#include <libusb-1.0/libusb.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/comm/comm.h"
#include "common/sys/error.h"
#include "vqx_test.h"

namespace fs = std::filesystem;

namespace {

// ---- fake libusb ---------------------------------------------------------------------------

struct fake_usb_device {
    uint16_t vid, pid;
    const char *manufacturer, *product, *serial;
    uint8_t bus, address;
    bool denied;
    std::string inbox; // bytes the device will send
    std::string outbox; // bytes written to it
    bool claimed;
};
std::vector<fake_usb_device> g_usb;
int g_usb_open_handles;

fake_usb_device *dev_of(void *p) { return static_cast<fake_usb_device *>(p); }
int f_init(libusb_context **c) {
    *c = nullptr;
    return 0;
}
void f_exit(libusb_context *) {}
const libusb_version *f_version() { return nullptr; }
int f_has_cap(uint32_t) { return 1; }
ssize_t f_list(libusb_context *, libusb_device ***list) {
    auto **l = new libusb_device *[g_usb.size() + 1];
    for (size_t i = 0; i < g_usb.size(); i++) l[i] = reinterpret_cast<libusb_device *>(&g_usb[i]);
    l[g_usb.size()] = nullptr;
    *list = l;
    return ssize_t(g_usb.size());
}
void f_free_list(libusb_device **l, int) { delete[] l; }
uint8_t f_bus(libusb_device *d) { return dev_of(d)->bus; }
uint8_t f_port(libusb_device *) { return 1; }
uint8_t f_addr(libusb_device *d) { return dev_of(d)->address; }
int f_desc(libusb_device *d, libusb_device_descriptor *out) {
    memset(out, 0, sizeof *out);
    out->idVendor = dev_of(d)->vid;
    out->idProduct = dev_of(d)->pid;
    out->iManufacturer = dev_of(d)->manufacturer ? 1 : 0;
    out->iProduct = dev_of(d)->product ? 2 : 0;
    out->iSerialNumber = dev_of(d)->serial ? 3 : 0;
    return 0;
}
int f_open(libusb_device *d, libusb_device_handle **h) {
    if (dev_of(d)->denied) return LIBUSB_ERROR_ACCESS;
    *h = reinterpret_cast<libusb_device_handle *>(d);
    g_usb_open_handles++;
    return 0;
}
void f_close(libusb_device_handle *) { g_usb_open_handles--; }
int f_detach(libusb_device_handle *, int) { return 0; }
int f_config(libusb_device_handle *, int) { return 0; }
int f_claim(libusb_device_handle *h, int) {
    dev_of(h)->claimed = true;
    return 0;
}
int f_release(libusb_device_handle *h, int) {
    dev_of(h)->claimed = false;
    return 0;
}
int f_reset(libusb_device_handle *) { return 0; }
int f_string(libusb_device_handle *h, uint8_t index, unsigned char *data, int length) {
    const char *s = index == 1 ? dev_of(h)->manufacturer
                    : index == 2 ? dev_of(h)->product
                                 : dev_of(h)->serial;
    int n = std::min<int>(int(strlen(s)), length);
    memcpy(data, s, size_t(n));
    return n;
}
int f_bulk(libusb_device_handle *h, unsigned char ep, unsigned char *data, int length, int *done,
           unsigned int) {
    fake_usb_device *d = dev_of(h);
    if (ep & 0x80) {
        if (d->inbox.empty()) {
            *done = 0;
            return LIBUSB_ERROR_TIMEOUT;
        }
        int n = std::min<int>(length, int(d->inbox.size()));
        memcpy(data, d->inbox.data(), size_t(n));
        d->inbox.erase(0, size_t(n));
        *done = n;
        return 0;
    }
    d->outbox.append(reinterpret_cast<char *>(data), size_t(length));
    *done = length;
    return 0;
}

sys_libusb_api_t fake_libusb_api() {
    void *fns[] = {
        (void *)f_init,   (void *)f_exit,   (void *)f_version, (void *)f_has_cap, (void *)f_list,
        (void *)f_free_list, (void *)f_bus, (void *)f_port,    (void *)f_addr,    (void *)f_desc,
        (void *)f_open,   (void *)f_close,  (void *)f_detach,  (void *)f_config,  (void *)f_claim,
        (void *)f_release, (void *)f_reset, (void *)f_string,  (void *)f_bulk,
    };
    static_assert(sizeof fns / sizeof fns[0] == SYS_LIBUSB_FUNCTION_COUNT);
    sys_libusb_api_t api;
    memcpy(api.fn, fns, sizeof fns);
    return api;
}

// ---- fake D2XX ------------------------------------------------------------------------------

struct fake_ft {
    ftd2xx_node_t node;
    bool open;
    uint32_t baud;
    uint8_t bits, stop, parity;
    uint16_t flow;
    std::string inbox, outbox;
};
std::vector<fake_ft> g_ft;
fake_ft *ft_of(ft_handle_t h) { return static_cast<fake_ft *>(h); }
ft_status_t t_list(void *, void *, uint32_t) { return FT_OK; }
ft_status_t t_create(uint32_t *n) {
    *n = uint32_t(g_ft.size());
    return FT_OK;
}
ft_status_t t_get(ftd2xx_node_t *nodes, uint32_t *n) {
    for (size_t i = 0; i < g_ft.size() && i < *n; i++) {
        nodes[i] = g_ft[i].node;
        nodes[i].handle = g_ft[i].open ? &g_ft[i] : nullptr;
    }
    return FT_OK;
}
ft_status_t t_open(int, ft_handle_t *) { return FT_OTHER_ERROR; }
ft_status_t t_open_ex(void *loc, uint32_t, ft_handle_t *h) {
    for (auto &f : g_ft)
        if (f.node.loc_id == uint32_t(reinterpret_cast<uintptr_t>(loc))) {
            f.open = true;
            *h = &f;
            return FT_OK;
        }
    return FT_DEVICE_NOT_FOUND;
}
ft_status_t t_close(ft_handle_t h) {
    ft_of(h)->open = false;
    return FT_OK;
}
ft_status_t t_purge(ft_handle_t, uint32_t) { return FT_OK; }
ft_status_t t_read(ft_handle_t h, void *buf, uint32_t n, uint32_t *done) {
    fake_ft *f = ft_of(h);
    *done = std::min<uint32_t>(n, uint32_t(f->inbox.size()));
    memcpy(buf, f->inbox.data(), *done);
    f->inbox.erase(0, *done);
    return FT_OK;
}
ft_status_t t_write(ft_handle_t h, const void *buf, uint32_t n, uint32_t *done) {
    ft_of(h)->outbox.append(static_cast<const char *>(buf), n);
    *done = n;
    return FT_OK;
}
ft_status_t t_timeouts(ft_handle_t, uint32_t, uint32_t) { return FT_OK; }
ft_status_t t_chars(ft_handle_t, uint8_t, uint8_t, uint8_t, uint8_t) { return FT_OK; }
ft_status_t t_baud(ft_handle_t h, uint32_t b) {
    ft_of(h)->baud = b;
    return FT_OK;
}
ft_status_t t_data(ft_handle_t h, uint8_t bits, uint8_t stop, uint8_t parity) {
    ft_of(h)->bits = bits;
    ft_of(h)->stop = stop;
    ft_of(h)->parity = parity;
    return FT_OK;
}
ft_status_t t_flow(ft_handle_t h, uint16_t flow, uint8_t, uint8_t) {
    ft_of(h)->flow = flow;
    return FT_OK;
}
ft_status_t t_line(ft_handle_t) { return FT_OK; }
ft_status_t t_info(ft_handle_t h, uint32_t *type, uint32_t *id, char *serial, char *desc, void *) {
    *type = 5;
    *id = ft_of(h)->node.id;
    strcpy(serial, ft_of(h)->node.serial_number);
    strcpy(desc, ft_of(h)->node.description);
    return FT_OK;
}
const ftd2xx_api_t k_fake_ft = {t_list,  t_create,   t_get,  t_open,   t_open_ex, t_close, t_purge,
                                t_read,  t_write,    t_timeouts, t_chars, t_baud, t_data,
                                t_flow,  t_line,     t_line, t_line,   t_line,    t_info};

fake_ft ft_device(uint32_t loc, const char *desc, const char *serial) {
    fake_ft f{};
    f.node.loc_id = loc;
    f.node.id = 0x04036001;
    snprintf(f.node.description, sizeof f.node.description, "%s", desc);
    snprintf(f.node.serial_number, sizeof f.node.serial_number, "%s", serial);
    return f;
}

// ---- tests ----------------------------------------------------------------------------------

TEST(UsbLibusbPath, Parsing) {
    usb_libusb_path_t p;
    ASSERT_EQ(0, usb_parse_libusb_path("16c0/05DC/Maker/Logger/SN1/1/0/2/129", &p));
    EXPECT_EQ(0x16c0, p.vendor_id);
    EXPECT_EQ(0x05dc, p.product_id);
    EXPECT_STREQ("Maker", p.manufacturer);
    EXPECT_STREQ("Logger", p.product);
    EXPECT_STREQ("SN1", p.serial_number);
    EXPECT_EQ(1, p.configuration);
    EXPECT_EQ(0, p.interface_number);
    EXPECT_EQ(2, p.out_endpoint);
    EXPECT_EQ(129, p.in_endpoint);
    ASSERT_EQ(0, usb_parse_libusb_path("16c0/05dc////1/0/2/1", &p));
    EXPECT_STREQ("", p.manufacturer);
    const char *bad[] = {
        "16c0/05dc///1/0/2/1",      // a field missing
        "16c0/05dc////1/0/2/1/9",   // one too many
        "16c/05dc////1/0/2/1",      // three hex digits
        "16cg/05dc////1/0/2/1",     // not hex
        "16c0/05dc////x/0/2/1",     // not a number
        "16c0/05dc////1/0/2/",      // empty endpoint
        "16c0/05dc////1/0/2/256",   // endpoint out of range
        "",
    };
    for (const char *b : bad) EXPECT_EQ(67, usb_parse_libusb_path(b, &p)) << b;
}

class UsbChannelTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        comm_device_library_init();
        comm_device_register_transport(&comm_transport_usb);
        sys_libusb_global_init();
    }
    static void TearDownTestSuite() {
        sys_libusb_global_fini();
        comm_device_library_cleanup();
    }
    void SetUp() override {
        comm_device_init(&dev_);
        ASSERT_EQ(0, comm_device_create(&dev_, "usb:"));
        g_usb.clear();
        g_ft.clear();
        g_usb_open_handles = 0;
    }
    void TearDown() override {
        comm_device_destroy(&dev_);
        sys_libusb_set_api_for_tests(nullptr);
        sys_libusb_set_library_for_tests(nullptr);
        ftd2xx_set_api_for_tests(nullptr);
        ftd2xx_set_library_for_tests(nullptr);
    }
    comm_device_t dev_;
};

TEST_F(UsbChannelTest, PathsWithoutAKnownLayerOrWithBadSyntax) {
    struct {
        const char *path;
        int rc;
    } rows[] = {
        {"usb:", 2},
        {"usb:hid/1234", 2},
        {"usb:ftd2xx/DEV", 67},                // no settings
        {"usb:ftd2xx/DEV:9600/9", 67},         // bad settings
        {"usb:libusb/16c0/05dc/1/0/2/1", 67},  // fields missing
    };
    for (const auto &r : rows) EXPECT_EQ(r.rc, comm_device_open(&dev_, r.path, 0)) << r.path;
}

TEST_F(UsbChannelTest, MissingLibrariesGiveTheirCodes) {
    sys_libusb_set_library_for_tests("libvqx-no-such-usb.so.0");
    EXPECT_EQ(SYS_ERROR_MOD_NOT_FOUND,
              comm_device_open(&dev_, "usb:libusb/16c0/05dc////1/0/2/1", 0));
    ftd2xx_set_library_for_tests("libvqx-no-such-ftdi.so.2");
    EXPECT_EQ(1157, comm_device_open(&dev_, "usb:ftd2xx/DEV:9600/8/n/1/none", 0));
    // A library without the functions: libc has none of them.
    ftd2xx_set_library_for_tests("libc.so.6");
    EXPECT_EQ(1154, comm_device_open(&dev_, "usb:ftd2xx/DEV:9600/8/n/1/none", 0));
    ftd2xx_api_t partial = k_fake_ft;
    partial.FT_GetDeviceInfo = nullptr;
    ftd2xx_set_api_for_tests(&partial);
    EXPECT_EQ(1154, comm_device_open(&dev_, "usb:ftd2xx/DEV:9600/8/n/1/none", 0));
}

TEST_F(UsbChannelTest, LibusbOpensTheMatchingDeviceAndTransfers) {
    sys_libusb_api_t api = fake_libusb_api();
    sys_libusb_set_api_for_tests(&api);
    g_usb.push_back({0x16c0, 0x05dc, "Maker", "Logger", "A1", 1, 4, false, "", "", false});
    g_usb.push_back({0x16c0, 0x05dc, "Maker", "Logger", "B2", 1, 5, false, "", "", false});
    g_usb.push_back({0x16c0, 0x05dc, "Maker", "Logger", "C3", 2, 6, true, "", "", false});

    EXPECT_EQ(2, comm_device_open(&dev_, "usb:libusb/16c0/05dc//Logger/C3/1/0/2/1", 0))
        << "a device that refuses access is skipped";
    EXPECT_EQ(2, comm_device_open(&dev_, "usb:libusb/16c0/05dd////1/0/2/1", 0));
    ASSERT_EQ(0, comm_device_open(&dev_, "usb:libusb/16c0/05dc/Maker//B2/1/0/2/1", 0));
    EXPECT_TRUE(g_usb[1].claimed);
    EXPECT_EQ(1, g_usb_open_handles) << "devices that did not match were closed again";

    uint32_t len = 3;
    ASSERT_EQ(0, comm_device_write(&dev_, &len, "abc", 1000));
    EXPECT_EQ("abc", g_usb[1].outbox);
    len = 1;
    EXPECT_EQ(87, comm_device_write(&dev_, &len, "x", COMM_TIMEOUT_INFINITE));
    EXPECT_EQ(0u, len);

    g_usb[1].inbox = "reply";
    char buf[16];
    len = sizeof buf;
    ASSERT_EQ(0, comm_device_read(&dev_, &len, buf, 1200));
    EXPECT_EQ("reply", std::string(buf, len));
    len = sizeof buf;
    EXPECT_EQ(1460, comm_device_read(&dev_, &len, buf, 1200)); // three empty slices
    EXPECT_EQ(0u, len);
    EXPECT_EQ(87, comm_device_control(&dev_, COMM_CTL_USB_INFO, 0, nullptr));

    ASSERT_EQ(0, comm_device_close(&dev_));
    EXPECT_FALSE(g_usb[1].claimed);
    EXPECT_EQ(0, g_usb_open_handles);
}

TEST(UsbLibusbLayer, ListAndClosedRecord) {
    sys_libusb_global_init();
    sys_libusb_api_t api = fake_libusb_api();
    sys_libusb_set_api_for_tests(&api);
    g_usb.clear();
    g_usb.push_back({0x0403, 0x6001, "FTDI", "FT232R", "AB12", 3, 7, false, "", "", false});
    g_usb.push_back({0x1d6b, 0x0002, nullptr, nullptr, nullptr, 3, 1, false, "", "", false});
    g_usb.push_back({0x1234, 0x0001, "X", "Y", "Z", 3, 9, true, "", "", false});
    sys_libusb_t rec;
    ASSERT_EQ(0, sys_libusb_acquire(&rec));
    list_t list;
    ASSERT_EQ(0, sys_libusb_list(&list));
    ASSERT_EQ(2u, list_count(&list)) << "a device that cannot be opened is left out";
    auto *e = static_cast<sys_usb_device_t *>(list_get_at(&list, 0));
    EXPECT_EQ(0x0403, e->vendor_id);
    EXPECT_EQ(3, e->bus_number);
    EXPECT_EQ(7, e->device_address);
    EXPECT_STREQ("FT232R", e->product);
    EXPECT_STREQ("AB12", e->serial_number);
    e = static_cast<sys_usb_device_t *>(list_get_at(&list, 1));
    EXPECT_STREQ("", e->manufacturer);
    sys_usb_list_destroy(&list);

    char buf[4];
    uint32_t len = sizeof buf;
    EXPECT_EQ(SYS_E_CLOSING, sys_libusb_read(&rec, buf, &len, 0));
    sys_libusb_release(&rec);
    sys_libusb_set_api_for_tests(nullptr);
    sys_libusb_global_fini();

    struct {
        int in, out;
    } codes[] = {{0, 0},      {-2, 87},   {-12, 87},   {-11, 8},  {-6, 1237},
                 {-10, 1237}, {-1, 1117}, {-4, 1117},  {-8, 1117}, {-9, 1117},
                 {-7, 1460},  {-5, 2},    {-3, 5},     {-99, int(SYS_E_UNKNOWN)}};
    for (const auto &c : codes) EXPECT_EQ(c.out, sys_libusb_error(c.in)) << c.in;
}

TEST_F(UsbChannelTest, FtdiOpensFreeMatchingDevicesAndAppliesSettings) {
    ftd2xx_set_api_for_tests(&k_fake_ft);
    g_ft.push_back(ft_device(0x11, "DEV", "S1"));
    g_ft.push_back(ft_device(0x12, "DEV", "S2"));
    g_ft.push_back(ft_device(0x13, "OTHER", "S3"));

    ASSERT_EQ(0, comm_device_open(&dev_, "usb:ftd2xx/DEV:9600/7/e/2/rtscts", 0));
    EXPECT_TRUE(g_ft[0].open);
    EXPECT_EQ(9600u, g_ft[0].baud);
    EXPECT_EQ(FT_BITS_7, g_ft[0].bits);
    EXPECT_EQ(FT_PARITY_EVEN, g_ft[0].parity);
    EXPECT_EQ(FT_STOP_BITS_2, g_ft[0].stop);
    EXPECT_EQ(FT_FLOW_RTS_CTS, g_ft[0].flow);

    // A second channel on an identical device takes the one not yet open.
    comm_device_t second;
    comm_device_init(&second);
    ASSERT_EQ(0, comm_device_create(&second, "usb:"));
    ASSERT_EQ(0, comm_device_open(&second, "usb:ftd2xxDEV:19200/8/n/1/none", 0));
    EXPECT_TRUE(g_ft[1].open);
    comm_device_t third;
    comm_device_init(&third);
    ASSERT_EQ(0, comm_device_create(&third, "usb:"));
    EXPECT_EQ(2, comm_device_open(&third, "usb:ftd2xx/DEV:9600", 0));
    EXPECT_EQ(2, comm_device_open(&third, "usb:ftd2xx/OTHER/S9:9600", 0));
    // Six data bits cannot be set: the device is left closed.
    EXPECT_EQ(87, comm_device_open(&third, "usb:ftd2xx/OTHER/S3:9600/6", 0));
    EXPECT_FALSE(g_ft[2].open);
    comm_device_destroy(&third);
    comm_device_destroy(&second);
    EXPECT_FALSE(g_ft[1].open);

    sys_usb_device_t info{};
    ASSERT_EQ(0, comm_device_control(&dev_, COMM_CTL_USB_INFO, sizeof info, &info));
    EXPECT_EQ(0x0403, info.vendor_id);
    EXPECT_EQ(0x6001, info.product_id);
    EXPECT_STREQ("DEV", info.product);
    EXPECT_STREQ("S1", info.serial_number);
    serial_settings_t s{};
    EXPECT_EQ(120, comm_device_control(&dev_, COMM_CTL_SERIAL_GET, sizeof s, &s));
    s = {4800, 3, 0, 0, 1};
    ASSERT_EQ(0, comm_device_control(&dev_, COMM_CTL_SERIAL_APPLY, sizeof s, &s));
    EXPECT_EQ(4800u, g_ft[0].baud);

    uint32_t len = 4;
    ASSERT_EQ(0, comm_device_write(&dev_, &len, "ping", 500));
    EXPECT_EQ("ping", g_ft[0].outbox);
    g_ft[0].inbox = "pong";
    char buf[8];
    len = 4;
    ASSERT_EQ(0, comm_device_read(&dev_, &len, buf, 500));
    EXPECT_EQ("pong", std::string(buf, 4));
    g_ft[0].inbox = "ab";
    len = 4;
    EXPECT_EQ(1460, comm_device_read(&dev_, &len, buf, 500));
    EXPECT_EQ(0u, len);
    ASSERT_EQ(0, comm_device_close(&dev_));
    EXPECT_FALSE(g_ft[0].open);
}

TEST_F(UsbChannelTest, FtdiDefaultsAreTheBaseOfTheSettingsText) {
    ftd2xx_set_api_for_tests(&k_fake_ft);
    g_ft.push_back(ft_device(0x11, "DEV", "S1"));
    // Without a settings record the base is all zero: the text must name the data bits.
    EXPECT_EQ(87, comm_device_open(&dev_, "usb:ftd2xx/DEV:9600", 0));
    ASSERT_EQ(0, comm_device_open(&dev_, "usb:ftd2xx/DEV:1200/8/n/1/none", 0));
    serial_settings_t s = {38400, 3, 2, 0, 1};
    ASSERT_EQ(0, comm_device_control(&dev_, COMM_CTL_SERIAL_DEFAULTS, sizeof s, &s));
    ASSERT_EQ(0, comm_device_close(&dev_));
    ASSERT_EQ(0, comm_device_open(&dev_, "usb:ftd2xx/DEV:", 0));
    EXPECT_EQ(38400u, g_ft[0].baud);
    EXPECT_EQ(FT_PARITY_ODD, g_ft[0].parity);
}

TEST(UsbSysfsList, DevicesWithIdsAndSerials) {
    vqx_test::temp_dir root("vqx_usb");
    auto write = [](const fs::path &p, const char *t) { std::ofstream(p) << t << "\n"; };
    auto device = [&](const char *name, const char *vid, const char *pid, const char *serial) {
        fs::create_directories(root.path() / name);
        if (vid) write(root.path() / name / "idVendor", vid);
        if (pid) write(root.path() / name / "idProduct", pid);
        if (serial) write(root.path() / name / "serial", serial);
    };
    device("1-1", "0403", "6001", "AB12CD");
    device("1-1:1.0", nullptr, nullptr, nullptr); // an interface
    device("1-2", "16c0", "05dc", nullptr);
    device("1-3", "zz", "05dc", nullptr); // unreadable id: skipped
    list_t list;
    ASSERT_EQ(0, sys_usb_list_create_at(root.path().c_str(), &list));
    ASSERT_EQ(2u, list_count(&list));
    auto *a = static_cast<sys_usb_device_t *>(list_get_at(&list, 0));
    EXPECT_EQ(0x0403, a->vendor_id);
    EXPECT_EQ(0x6001, a->product_id);
    EXPECT_STREQ("AB12CD", a->serial_number);
    auto *b = static_cast<sys_usb_device_t *>(list_get_at(&list, 1));
    EXPECT_EQ(0x05dc, b->product_id);
    EXPECT_STREQ("", b->serial_number);
    sys_usb_list_destroy(&list);
}

TEST(FtdiStatus, Codes) {
    struct {
        uint32_t st;
        int rc;
    } rows[] = {{0, 0},     {2, 2},      {4, 1117},  {10, 1117}, {15, 1117},
                {5, int(SYS_E_RESOURCES)}, {18, int(SYS_E_UNKNOWN)}, {40, int(SYS_E_UNKNOWN)},
                {1, 87},    {3, 87},     {16, 87},   {17, 87}};
    for (const auto &r : rows) EXPECT_EQ(r.rc, ftd2xx_status_code(r.st)) << r.st;
}

} // namespace
