// FTDI access: the device record over a D2XX-style function table, and the table's own
// implementation over libftdi1 loaded at run time (only its types come from its header).
#include "common/comm/ftdi.h"

#include <libftdi1/ftdi.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>
#include <vector>

#include "common/sys/error.h"
#include "common/sys/file.h"

namespace {

const char k_library[] = "libftdi1.so.2";
const int k_error_dll_not_found = 1157;
const int k_error_invalid_dll = 1154;

// ---- the D2XX-style functions over libftdi1 -------------------------------------------------

struct ftdi_fns {
    ftdi_context *(*new_)(void);
    void (*free_)(ftdi_context *);
    int (*usb_find_all)(ftdi_context *, ftdi_device_list **, int, int);
    void (*list_free)(ftdi_device_list **);
    int (*usb_get_strings)(ftdi_context *, libusb_device *, char *, int, char *, int, char *,
                           int);
    int (*usb_open_dev)(ftdi_context *, libusb_device *);
    int (*usb_close)(ftdi_context *);
    int (*set_baudrate)(ftdi_context *, int);
    int (*set_line_property)(ftdi_context *, ftdi_bits_type, ftdi_stopbits_type, ftdi_parity_type);
    int (*setflowctrl)(ftdi_context *, int);
    int (*setdtr)(ftdi_context *, int);
    int (*setrts)(ftdi_context *, int);
    int (*read_data)(ftdi_context *, unsigned char *, int);
    int (*write_data)(ftdi_context *, const unsigned char *, int);
    int (*tcioflush)(ftdi_context *);
};

const char *const k_ftdi_names[] = {
    "ftdi_new",          "ftdi_free",         "ftdi_usb_find_all", "ftdi_list_free",
    "ftdi_usb_get_strings", "ftdi_usb_open_dev", "ftdi_usb_close",  "ftdi_set_baudrate",
    "ftdi_set_line_property", "ftdi_setflowctrl", "ftdi_setdtr",     "ftdi_setrts",
    "ftdi_read_data",    "ftdi_write_data",   "ftdi_tcioflush",
};
const int k_ftdi_count = int(sizeof k_ftdi_names / sizeof k_ftdi_names[0]);

struct open_device {
    ftdi_context *ctx;
    uint32_t loc_id;
    uint32_t id;
    std::string serial, description;
    uint32_t read_timeout = 0, write_timeout = 0;
};

// The library and the devices this process has open.
struct layer_state {
    std::mutex lock;
    sys_dll_t dll{nullptr};
    int loads = 0;
    ftdi_fns f{};
    std::vector<ftd2xx_node_t> nodes; // the last device information list
    std::vector<open_device *> open;
};
layer_state &layer() {
    static layer_state s;
    return s;
}

const ftd2xx_api_t *g_test_api = nullptr;
const char *g_library = k_library;

uint64_t now_ms() {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return uint64_t(ts.tv_sec) * 1000u + uint64_t(ts.tv_nsec) / 1000000u;
}

ft_status_t lf_list_devices(void *, void *, uint32_t) { return FT_OTHER_ERROR; }
ft_status_t lf_open(int, ft_handle_t *) { return FT_OTHER_ERROR; }

// Devices are found in bus order; the location is the position in that order, and a device
// counts as open while an open device of this process has its location and serial number.
ft_status_t lf_create_device_info_list(uint32_t *count) {
    layer_state &s = layer();
    std::lock_guard<std::mutex> g(s.lock);
    s.nodes.clear();
    ftdi_context *ctx = s.f.new_();
    if (!ctx) return FT_INSUFFICIENT_RESOURCES;
    ftdi_device_list *list = nullptr;
    int n = s.f.usb_find_all(ctx, &list, 0, 0);
    uint32_t loc = 0;
    for (ftdi_device_list *d = list; n > 0 && d; d = d->next) {
        ftd2xx_node_t node{};
        node.loc_id = ++loc;
        char manufacturer[64], description[64] = "", serial[16] = "";
        s.f.usb_get_strings(ctx, d->dev, manufacturer, sizeof manufacturer, description,
                            sizeof description, serial, sizeof serial);
        snprintf(node.description, sizeof node.description, "%s", description);
        snprintf(node.serial_number, sizeof node.serial_number, "%s", serial);
        node.id = 0x04030000u;
        for (open_device *o : s.open)
            if (o->loc_id == node.loc_id && o->serial == node.serial_number) node.handle = o;
        s.nodes.push_back(node);
    }
    if (list) s.f.list_free(&list);
    s.f.free_(ctx);
    if (n < 0) return FT_IO_ERROR;
    *count = uint32_t(s.nodes.size());
    return FT_OK;
}

ft_status_t lf_get_device_info_list(ftd2xx_node_t *nodes, uint32_t *count) {
    layer_state &s = layer();
    std::lock_guard<std::mutex> g(s.lock);
    uint32_t n = std::min<uint32_t>(*count, uint32_t(s.nodes.size()));
    std::copy_n(s.nodes.begin(), n, nodes);
    *count = n;
    return FT_OK;
}

ft_status_t lf_open_ex(void *arg, uint32_t flags, ft_handle_t *handle) {
    if (flags != FT_OPEN_BY_LOCATION) return FT_INVALID_PARAMETER;
    uint32_t loc = uint32_t(reinterpret_cast<uintptr_t>(arg));
    layer_state &s = layer();
    std::lock_guard<std::mutex> g(s.lock);
    auto node = std::find_if(s.nodes.begin(), s.nodes.end(),
                             [&](const ftd2xx_node_t &n) { return n.loc_id == loc; });
    if (node == s.nodes.end()) return FT_DEVICE_NOT_FOUND;
    ftdi_context *ctx = s.f.new_();
    if (!ctx) return FT_INSUFFICIENT_RESOURCES;
    ftdi_device_list *list = nullptr;
    int n = s.f.usb_find_all(ctx, &list, 0, 0);
    ftdi_device_list *d = list;
    for (uint32_t i = 1; d && i < loc; i++) d = d->next;
    int r = (n > 0 && d) ? s.f.usb_open_dev(ctx, d->dev) : -1;
    if (list) s.f.list_free(&list);
    if (r < 0) {
        s.f.free_(ctx);
        return FT_DEVICE_NOT_OPENED;
    }
    auto *o = new open_device{ctx, loc, node->id, node->serial_number, node->description};
    s.open.push_back(o);
    *handle = o;
    return FT_OK;
}

open_device *dev_of(ft_handle_t h) { return static_cast<open_device *>(h); }
ft_status_t lf_status(int r) { return r < 0 ? FT_IO_ERROR : FT_OK; }

ft_status_t lf_close(ft_handle_t h) {
    if (!h) return FT_INVALID_HANDLE;
    layer_state &s = layer();
    std::lock_guard<std::mutex> g(s.lock);
    open_device *o = dev_of(h);
    s.open.erase(std::remove(s.open.begin(), s.open.end(), o), s.open.end());
    s.f.usb_close(o->ctx);
    s.f.free_(o->ctx);
    delete o;
    return FT_OK;
}

ft_status_t lf_purge(ft_handle_t h, uint32_t) { return lf_status(layer().f.tcioflush(dev_of(h)->ctx)); }

// libftdi hands out what has arrived; the wait up to the time-out is made here.
ft_status_t lf_read(ft_handle_t h, void *buf, uint32_t length, uint32_t *done) {
    open_device *o = dev_of(h);
    uint8_t *p = static_cast<uint8_t *>(buf);
    uint32_t got = 0;
    uint64_t deadline = now_ms() + o->read_timeout;
    while (got < length) {
        int n = layer().f.read_data(o->ctx, p + got, int(length - got));
        if (n < 0) {
            *done = got;
            return FT_IO_ERROR;
        }
        got += uint32_t(n);
        if (got >= length || (o->read_timeout != 0 && now_ms() >= deadline) ||
            o->read_timeout == 0)
            break;
        if (n == 0) {
            struct timespec ts = {0, 1000000};
            nanosleep(&ts, nullptr);
        }
    }
    *done = got;
    return FT_OK;
}

ft_status_t lf_write(ft_handle_t h, const void *buf, uint32_t length, uint32_t *done) {
    int n = layer().f.write_data(dev_of(h)->ctx, static_cast<const unsigned char *>(buf),
                                 int(length));
    *done = n > 0 ? uint32_t(n) : 0;
    return lf_status(n);
}

ft_status_t lf_set_timeouts(ft_handle_t h, uint32_t r, uint32_t w) {
    dev_of(h)->read_timeout = r;
    dev_of(h)->write_timeout = w;
    return FT_OK;
}
ft_status_t lf_set_chars(ft_handle_t, uint8_t, uint8_t, uint8_t, uint8_t) { return FT_OK; }
ft_status_t lf_set_baud(ft_handle_t h, uint32_t b) {
    return lf_status(layer().f.set_baudrate(dev_of(h)->ctx, int(b)));
}
ft_status_t lf_set_data(ft_handle_t h, uint8_t bits, uint8_t stop, uint8_t parity) {
    return lf_status(layer().f.set_line_property(dev_of(h)->ctx, ftdi_bits_type(bits),
                                                 ftdi_stopbits_type(stop),
                                                 ftdi_parity_type(parity)));
}
ft_status_t lf_set_flow(ft_handle_t h, uint16_t flow, uint8_t, uint8_t) {
    return lf_status(layer().f.setflowctrl(dev_of(h)->ctx, flow));
}
ft_status_t lf_set_dtr(ft_handle_t h) { return lf_status(layer().f.setdtr(dev_of(h)->ctx, 1)); }
ft_status_t lf_clr_dtr(ft_handle_t h) { return lf_status(layer().f.setdtr(dev_of(h)->ctx, 0)); }
ft_status_t lf_set_rts(ft_handle_t h) { return lf_status(layer().f.setrts(dev_of(h)->ctx, 1)); }
ft_status_t lf_clr_rts(ft_handle_t h) { return lf_status(layer().f.setrts(dev_of(h)->ctx, 0)); }
ft_status_t lf_get_info(ft_handle_t h, uint32_t *type, uint32_t *id, char *serial, char *desc,
                        void *) {
    open_device *o = dev_of(h);
    if (type) *type = 0;
    if (id) *id = o->id;
    if (serial) snprintf(serial, 16, "%s", o->serial.c_str());
    if (desc) snprintf(desc, 64, "%s", o->description.c_str());
    return FT_OK;
}

const ftd2xx_api_t k_libftdi_api = {
    lf_list_devices, lf_create_device_info_list, lf_get_device_info_list, lf_open, lf_open_ex,
    lf_close,        lf_purge,                   lf_read,                 lf_write,
    lf_set_timeouts, lf_set_chars,               lf_set_baud,             lf_set_data,
    lf_set_flow,     lf_set_dtr,                 lf_clr_dtr,              lf_set_rts,
    lf_clr_rts,      lf_get_info,
};

// Every function of a table must be there, as a loader would require of the library.
bool api_complete(const ftd2xx_api_t *api) {
    void *const *fns = reinterpret_cast<void *const *>(api);
    static_assert(sizeof(ftd2xx_api_t) == FTD2XX_FUNCTION_COUNT * sizeof(void *));
    for (int i = 0; i < FTD2XX_FUNCTION_COUNT; i++)
        if (!fns[i]) return false;
    return true;
}

int load_libftdi() {
    layer_state &s = layer();
    std::lock_guard<std::mutex> g(s.lock);
    if (s.loads > 0) {
        s.loads++;
        return 0;
    }
    if (sys_dll_open(&s.dll, g_library) != 0) return k_error_dll_not_found;
    void *p[k_ftdi_count];
    for (int i = 0; i < k_ftdi_count; i++) {
        if (sys_dll_symbol(&s.dll, k_ftdi_names[i], &p[i]) != 0) {
            sys_dll_close(&s.dll);
            return k_error_invalid_dll;
        }
    }
    memcpy(static_cast<void *>(&s.f), p, sizeof s.f);
    static_assert(sizeof(ftdi_fns) == sizeof p);
    s.loads = 1;
    return 0;
}

void unload_libftdi() {
    layer_state &s = layer();
    std::lock_guard<std::mutex> g(s.lock);
    if (s.loads > 0 && --s.loads == 0) {
        sys_dll_close(&s.dll);
        s.f = ftdi_fns{};
    }
}

void unload(ftd2xx_t *ft) {
    if (!ft->api) return;
    if (ft->api == &k_libftdi_api) unload_libftdi();
    ft->api = nullptr;
}

class cs_guard {
  public:
    explicit cs_guard(ftd2xx_t *ft) : ft_(ft) { sys_critical_section_enter(&ft_->cs); }
    ~cs_guard() { sys_critical_section_leave(&ft_->cs); }
    cs_guard(const cs_guard &) = delete;
    cs_guard &operator=(const cs_guard &) = delete;

  private:
    ftd2xx_t *ft_;
};

// Closes the device under the critical section held by the caller.
void close_device(ftd2xx_t *ft) {
    if (!ft->device) return;
    ft->api->FT_ClrDtr(ft->device);
    ft->api->FT_ClrRts(ft->device);
    ft->api->FT_Close(ft->device);
    ft->device = nullptr;
}

} // namespace

void ftd2xx_set_api_for_tests(const ftd2xx_api_t *api) { g_test_api = api; }
void ftd2xx_set_library_for_tests(const char *file_name) {
    g_library = file_name ? file_name : k_library;
}

int ftd2xx_status_code(ft_status_t st) {
    if (st == 0) return 0;
    if (st == FT_DEVICE_NOT_FOUND) return SYS_ERROR_FILE_NOT_FOUND;
    if (st == FT_IO_ERROR || (st >= 10 && st <= 15)) return SYS_ERROR_IO_DEVICE;
    if (st == FT_INSUFFICIENT_RESOURCES) return SYS_E_RESOURCES;
    if (st >= FT_OTHER_ERROR) return SYS_E_UNKNOWN;
    return SYS_ERROR_INVALID_PARAMETER;
}

int ftd2xx_init(ftd2xx_t *ft) {
    if (!ft) return SYS_ERROR_INVALID_PARAMETER;
    ft->api = nullptr;
    ft->device = nullptr;
    ft->read_timeout = 0;
    ft->write_timeout = 0;
    return sys_critical_section_init(&ft->cs);
}

void ftd2xx_destroy(ftd2xx_t *ft) {
    if (!ft || !ft->cs.initialised) return;
    ftd2xx_close(ft);
    sys_critical_section_destroy(&ft->cs);
}

int ftd2xx_load(ftd2xx_t *ft) {
    if (ft->api) return 0;
    if (g_test_api) {
        if (!api_complete(g_test_api)) return k_error_invalid_dll;
        ft->api = g_test_api;
        return 0;
    }
    int rc = load_libftdi();
    if (rc != 0) return rc;
    ft->api = &k_libftdi_api;
    return 0;
}

int ftd2xx_open(ftd2xx_t *ft, const char *name) {
    int rc = ftd2xx_load(ft);
    if (rc != 0) return rc;
    std::string description = name, serial;
    size_t slash = description.find('/');
    bool has_serial = slash != std::string::npos;
    if (has_serial) {
        serial = description.substr(slash + 1);
        description.erase(slash);
    }
    cs_guard g(ft);
    close_device(ft);
    uint32_t count = 0;
    rc = ftd2xx_status_code(ft->api->FT_CreateDeviceInfoList(&count));
    if (rc != 0) return rc;
    std::vector<ftd2xx_node_t> nodes(count);
    if (count > 0) {
        rc = ftd2xx_status_code(ft->api->FT_GetDeviceInfoList(nodes.data(), &count));
        if (rc != 0) return rc;
        nodes.resize(std::min<size_t>(count, nodes.size()));
    }
    const ftd2xx_node_t *chosen = nullptr;
    for (const ftd2xx_node_t &n : nodes) {
        if (n.handle) continue;
        if (strncmp(n.description, description.c_str(), sizeof n.description) != 0) continue;
        if (has_serial && strncmp(n.serial_number, serial.c_str(), sizeof n.serial_number) != 0)
            continue;
        chosen = &n;
        break;
    }
    if (!chosen) return SYS_ERROR_FILE_NOT_FOUND;
    ft_handle_t h = nullptr;
    rc = ftd2xx_status_code(ft->api->FT_OpenEx(reinterpret_cast<void *>(uintptr_t(chosen->loc_id)),
                                               FT_OPEN_BY_LOCATION, &h));
    if (rc != 0) return rc;
    ft->device = h;
    ft->read_timeout = 0;
    ft->write_timeout = 0;
    ft_status_t st = ft->api->FT_SetTimeouts(h, 0, 0);
    if (st == FT_OK) st = ft->api->FT_SetChars(h, 0, 0, 0, 0);
    if (st == FT_OK) st = ft->api->FT_Purge(h, FT_PURGE_RX | FT_PURGE_TX);
    if (st == FT_OK) st = ft->api->FT_SetDtr(h);
    if (st == FT_OK) st = ft->api->FT_SetRts(h);
    if (st != FT_OK) {
        close_device(ft);
        return ftd2xx_status_code(st);
    }
    return 0;
}

int ftd2xx_apply(ftd2xx_t *ft, const serial_settings_t *s) {
    if (!s) return SYS_ERROR_INVALID_PARAMETER;
    static const uint8_t parity[] = {FT_PARITY_NONE, FT_PARITY_EVEN, FT_PARITY_ODD};
    if (s->data_bits < SERIAL_DATA_BITS_7 || s->data_bits > SERIAL_DATA_BITS_8 || s->parity > 2 ||
        s->stop_bits > 1 || (s->flow != SERIAL_FLOW_NONE && s->flow != SERIAL_FLOW_RTSCTS))
        return SYS_ERROR_INVALID_PARAMETER;
    cs_guard g(ft);
    if (!ft->device) return SYS_E_CLOSING;
    ft_status_t st = ft->api->FT_SetBaudRate(ft->device, s->baud);
    if (st == FT_OK)
        st = ft->api->FT_SetDataCharacteristics(
            ft->device, s->data_bits == SERIAL_DATA_BITS_8 ? FT_BITS_8 : FT_BITS_7,
            s->stop_bits == SERIAL_STOP_TWO ? FT_STOP_BITS_2 : FT_STOP_BITS_1, parity[s->parity]);
    if (st == FT_OK)
        st = ft->api->FT_SetFlowControl(
            ft->device, s->flow == SERIAL_FLOW_RTSCTS ? FT_FLOW_RTS_CTS : FT_FLOW_NONE, 0, 0);
    return ftd2xx_status_code(st);
}

int ftd2xx_read(ftd2xx_t *ft, void *buf, uint32_t *length, uint32_t timeout_ms) {
    cs_guard g(ft);
    if (!ft->device) return SYS_E_CLOSING;
    if (timeout_ms != ft->read_timeout) {
        int rc = ftd2xx_status_code(ft->api->FT_SetTimeouts(ft->device, timeout_ms, ft->write_timeout));
        if (rc != 0) return rc;
        ft->read_timeout = timeout_ms;
    }
    uint32_t done = 0;
    int rc = ftd2xx_status_code(ft->api->FT_Read(ft->device, buf, *length, &done));
    if (rc != 0) return rc;
    bool short_read = done < *length;
    *length = done;
    return short_read ? SYS_ERROR_TIMEOUT : 0;
}

int ftd2xx_write(ftd2xx_t *ft, const void *buf, uint32_t *length, uint32_t timeout_ms) {
    cs_guard g(ft);
    if (!ft->device) return SYS_E_CLOSING;
    if (timeout_ms != ft->write_timeout) {
        int rc = ftd2xx_status_code(ft->api->FT_SetTimeouts(ft->device, ft->read_timeout, timeout_ms));
        if (rc != 0) return rc;
        ft->write_timeout = timeout_ms;
    }
    uint32_t done = 0;
    int rc = ftd2xx_status_code(ft->api->FT_Write(ft->device, buf, *length, &done));
    if (rc != 0) return rc;
    bool short_write = done < *length;
    *length = done;
    return short_write ? SYS_ERROR_TIMEOUT : 0;
}

int ftd2xx_purge(ftd2xx_t *ft) {
    cs_guard g(ft);
    if (!ft->device) return 0;
    return ftd2xx_status_code(ft->api->FT_Purge(ft->device, FT_PURGE_RX | FT_PURGE_TX));
}

int ftd2xx_close(ftd2xx_t *ft) {
    if (!ft || !ft->cs.initialised) return 0;
    cs_guard g(ft);
    close_device(ft);
    unload(ft);
    return 0;
}

int ftd2xx_info(ftd2xx_t *ft, sys_usb_device_t *out) {
    if (!out) return SYS_ERROR_INVALID_PARAMETER;
    cs_guard g(ft);
    if (!ft->device) return SYS_E_CLOSING;
    uint32_t type = 0, id = 0;
    char serial[16] = "", description[64] = "";
    ft_status_t st = ft->api->FT_GetDeviceInfo(ft->device, &type, &id, serial, description, nullptr);
    if (st == FT_DEVICE_LIST_NOT_READY) return SYS_ERROR_IO_DEVICE;
    int rc = ftd2xx_status_code(st);
    if (rc != 0) return rc;
    memset(out, 0, sizeof *out);
    out->vendor_id = uint16_t(id >> 16);
    out->product_id = uint16_t(id & 0xFFFF);
    snprintf(out->product, sizeof out->product, "%.63s", description);
    snprintf(out->serial_number, sizeof out->serial_number, "%.15s", serial);
    return 0;
}
