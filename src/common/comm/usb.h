// USB devices that are not used as serial ports: the list of devices present (from sysfs),
// and bulk transfers through libusb, loaded at run time ("libusb-1.0.so.0") and shared by all
// open devices.
//
// Process-wide: the library, its functions, the libusb context and the count of device
// records using them, guarded by one lock created by sys_libusb_global_init (engine open) and
// destroyed by sys_libusb_global_fini (engine close); it serialises loading, unloading,
// opening and listing. A device record (sys_libusb_t) is owned by its user; it holds one lock
// per direction, so one read and one write may run at the same time; close takes both, after
// the process-wide lock is no longer needed. Lists hold malloc'ed sys_usb_device_t items and
// own them.
#pragma once

#include <atomic>
#include <cstdint>

#include "common/list.h"
#include "common/sys/sync.h"

#define SYS_USB_TEXT_MAX 127 // text fields: 126 characters and the terminator

typedef struct sys_usb_device_t {
    uint16_t vendor_id;
    uint16_t product_id;
    uint8_t bus_number;     // libusb listing only
    uint8_t device_address; // libusb listing only
    char manufacturer[SYS_USB_TEXT_MAX]; // libusb listing only
    char product[SYS_USB_TEXT_MAX];      // libusb listing only
    char serial_number[SYS_USB_TEXT_MAX];
} sys_usb_device_t;

// The USB devices present with vendor id, product id and serial number (empty when the
// device has none). The list is initialised here and owns its items.
int sys_usb_list_create(list_t *list);
void sys_usb_list_destroy(list_t *list);
// The same over another folder laid out like /sys/bus/usb/devices (for tests).
int sys_usb_list_create_at(const char *devices_dir, list_t *list);

struct libusb_device_handle;

typedef struct sys_libusb_t {
    libusb_device_handle *handle; // none when closed
    uint8_t bus_number;
    uint8_t device_address;
    uint8_t interface_number;
    uint8_t out_endpoint;
    uint8_t in_endpoint; // without the direction bit
    // Set by a close on another thread.
    std::atomic<uint8_t> write_closing;
    std::atomic<uint8_t> read_closing;
    uint8_t counted; // this record counts as a user of the library
    sys_mutex_t write_lock;
    sys_mutex_t read_lock;
} sys_libusb_t;

void sys_libusb_global_init(void);
void sys_libusb_global_fini(void);

// Clears the record, loads and initialises libusb for its first user and counts this one.
// A failure leaves the record released (not counted).
int sys_libusb_acquire(sys_libusb_t *dev);
// Closes the device when open, uncounts; the last user ends libusb and unloads it.
void sys_libusb_release(sys_libusb_t *dev);

// Opens the first device with these ids whose strings equal the texts given (NULL or empty:
// any), resets it, sets the configuration and claims the interface. 2 when none matches.
int sys_libusb_open(sys_libusb_t *dev, uint16_t vendor_id, uint16_t product_id,
                    const char *manufacturer, const char *product, const char *serial_number,
                    int configuration, int interface_number, uint8_t out_endpoint,
                    uint8_t in_endpoint);
// Stops new transfers, waits for running ones, releases the interface, closes the handle.
int sys_libusb_close(sys_libusb_t *dev);
// Bulk IN in slices of at most 500 ms (so a close is noticed within one slice) until data
// arrives or the time-out runs out (1460, *length unchanged). Transfers started after close
// give 0x20000000.
int sys_libusb_read(sys_libusb_t *dev, void *buf, uint32_t *length, uint32_t timeout_ms);
// Bulk OUT; an unlimited time-out (0xFFFFFFFF) gives 87.
int sys_libusb_write(sys_libusb_t *dev, const void *buf, uint32_t *length, uint32_t timeout_ms);
// Every device libusb can open, with all the fields of the entry. Needs the library, that is
// an acquired record somewhere (else 120).
int sys_libusb_list(list_t *list);

// The result code of a libusb result.
int sys_libusb_error(int libusb_result);

// The libusb functions this layer calls, in the order they are looked up.
#define SYS_LIBUSB_FUNCTION_COUNT 19
typedef struct sys_libusb_api_t {
    void *fn[SYS_LIBUSB_FUNCTION_COUNT];
} sys_libusb_api_t;
extern const char *const sys_libusb_function_names[SYS_LIBUSB_FUNCTION_COUNT];

// Test hooks: use this table instead of loading the library (NULL: load it again), or load
// another file name (NULL: the standard one). Set only while no device record is in use.
void sys_libusb_set_api_for_tests(const sys_libusb_api_t *api);
void sys_libusb_set_library_for_tests(const char *file_name);
