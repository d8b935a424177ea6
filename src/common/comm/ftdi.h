// FTDI devices in the manner of the chip maker's D2XX interface: a table of the functions the
// "usb:" transport calls, served by our own layer over libftdi1 (loaded at run time,
// "libftdi1.so.2"), and the device record ftd2xx_t that uses them.
//
// An ftd2xx_t is owned by its channel; its critical section guards the device handle, so a
// close from another thread never runs in the middle of a read or write. The layer keeps a
// process-wide table of the devices it has opened (its own mutex, held for a few
// instructions) so that an opened device is skipped by later opens.
#pragma once

#include <cstdint>

#include "common/comm/serial_port.h"
#include "common/comm/usb.h"
#include "common/sys/sync.h"

typedef uint32_t ft_status_t;
typedef void *ft_handle_t;

// Status values of the D2XX functions.
#define FT_OK 0
#define FT_INVALID_HANDLE 1
#define FT_DEVICE_NOT_FOUND 2
#define FT_DEVICE_NOT_OPENED 3
#define FT_IO_ERROR 4
#define FT_INSUFFICIENT_RESOURCES 5
#define FT_INVALID_PARAMETER 6
#define FT_OTHER_ERROR 18
#define FT_DEVICE_LIST_NOT_READY 17

#define FT_OPEN_BY_LOCATION 4
#define FT_PURGE_RX 1
#define FT_PURGE_TX 2
#define FT_BITS_7 7
#define FT_BITS_8 8
#define FT_STOP_BITS_1 0
#define FT_STOP_BITS_2 2
#define FT_PARITY_NONE 0
#define FT_PARITY_ODD 1
#define FT_PARITY_EVEN 2
#define FT_FLOW_NONE 0x0000
#define FT_FLOW_RTS_CTS 0x0100

// One entry of the device information list.
typedef struct ftd2xx_node_t {
    uint32_t flags;
    uint32_t type;
    uint32_t id; // vendor id << 16 | product id
    uint32_t loc_id;
    char serial_number[16];
    char description[64];
    ft_handle_t handle; // set while this process has the device open
} ftd2xx_node_t;

#define FTD2XX_FUNCTION_COUNT 19

typedef struct ftd2xx_api_t {
    ft_status_t (*FT_ListDevices)(void *arg1, void *arg2, uint32_t flags);
    ft_status_t (*FT_CreateDeviceInfoList)(uint32_t *count);
    ft_status_t (*FT_GetDeviceInfoList)(ftd2xx_node_t *nodes, uint32_t *count);
    ft_status_t (*FT_Open)(int index, ft_handle_t *handle);
    ft_status_t (*FT_OpenEx)(void *arg, uint32_t flags, ft_handle_t *handle);
    ft_status_t (*FT_Close)(ft_handle_t h);
    ft_status_t (*FT_Purge)(ft_handle_t h, uint32_t mask);
    ft_status_t (*FT_Read)(ft_handle_t h, void *buf, uint32_t length, uint32_t *done);
    ft_status_t (*FT_Write)(ft_handle_t h, const void *buf, uint32_t length, uint32_t *done);
    ft_status_t (*FT_SetTimeouts)(ft_handle_t h, uint32_t read_ms, uint32_t write_ms);
    ft_status_t (*FT_SetChars)(ft_handle_t h, uint8_t event, uint8_t event_on, uint8_t error,
                               uint8_t error_on);
    ft_status_t (*FT_SetBaudRate)(ft_handle_t h, uint32_t baud);
    ft_status_t (*FT_SetDataCharacteristics)(ft_handle_t h, uint8_t bits, uint8_t stop,
                                             uint8_t parity);
    ft_status_t (*FT_SetFlowControl)(ft_handle_t h, uint16_t flow, uint8_t xon, uint8_t xoff);
    ft_status_t (*FT_SetDtr)(ft_handle_t h);
    ft_status_t (*FT_ClrDtr)(ft_handle_t h);
    ft_status_t (*FT_SetRts)(ft_handle_t h);
    ft_status_t (*FT_ClrRts)(ft_handle_t h);
    ft_status_t (*FT_GetDeviceInfo)(ft_handle_t h, uint32_t *type, uint32_t *id,
                                    char *serial_number, char *description, void *reserved);
} ftd2xx_api_t;

typedef struct ftd2xx_t {
    sys_critical_section_t cs;
    const ftd2xx_api_t *api; // the loaded functions, none when not loaded
    ft_handle_t device;      // none when closed
    uint32_t read_timeout;   // the time-outs last given to the device
    uint32_t write_timeout;
} ftd2xx_t;

int ftd2xx_init(ftd2xx_t *ft);
// Closes the device and unloads; deletes the critical section.
void ftd2xx_destroy(ftd2xx_t *ft);
// 1157 when libftdi1 is missing, 1154 when one of its functions is.
int ftd2xx_load(ftd2xx_t *ft);
// name: description, optionally "/" and the serial number. 2 when no free device matches.
int ftd2xx_open(ftd2xx_t *ft, const char *name);
// Data bits 7 or 8, parity none/even/odd, stop one/two, flow none or RTS/CTS; else 87.
int ftd2xx_apply(ftd2xx_t *ft, const serial_settings_t *s);
// Fewer bytes than asked: 1460 (with *length the count). No device: 0x20000000.
int ftd2xx_read(ftd2xx_t *ft, void *buf, uint32_t *length, uint32_t timeout_ms);
int ftd2xx_write(ftd2xx_t *ft, const void *buf, uint32_t *length, uint32_t timeout_ms);
int ftd2xx_purge(ftd2xx_t *ft);
// Clears DTR and RTS, closes the device and unloads the functions.
int ftd2xx_close(ftd2xx_t *ft);
// Vendor and product id, description and serial number of the open device.
int ftd2xx_info(ftd2xx_t *ft, sys_usb_device_t *out);
// The result code of a D2XX status.
int ftd2xx_status_code(ft_status_t st);

// Test hook: serve the functions from this table instead of libftdi1 (NULL: libftdi1 again),
// or look for libftdi1 under another file name (NULL: the standard one).
void ftd2xx_set_api_for_tests(const ftd2xx_api_t *api);
void ftd2xx_set_library_for_tests(const char *file_name);
