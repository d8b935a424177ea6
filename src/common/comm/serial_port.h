// Serial ports: opening a port, its line settings, reads and writes with time-outs, the modem
// control lines and the list of ports present on the machine.
//
// A port record (sys_com_t) is owned by its user (the "serial:" channel context); it owns the
// port's descriptor and a wake-up descriptor, and must not move while open. One reader and
// one writer may run at the same time on different threads (the channel's exchange lock keeps
// it to one of each). sys_com_close may be called from any thread: it wakes a blocked read or
// write at once (they return 995), waits until they have left (an atomic count of the
// operations in progress) and only then releases the descriptors. No lock is taken.
//
// Port names: "COMn" (any case) is the n-th standard port, /dev/ttyS(n-1); a name beginning
// with "/" is a device path taken as it is ("/dev/ttyUSB0", "/dev/pts/3"); any other name is
// looked up in /dev ("ttyACM0").
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

// Line settings record: the record of the serial control codes 100 to 102.
typedef struct serial_settings_t {
    uint32_t baud;      // bits per second
    uint32_t data_bits; // 0 = 5, 1 = 6, 2 = 7, 3 = 8
    uint32_t parity;    // 0 none, 1 even, 2 odd
    uint32_t stop_bits; // 0 one, 1 two
    uint32_t flow;      // 0 leave the line control as it is, 1 DTR and RTS on without
                        // handshake, 2 RTS/CTS handshake (DTR on)
} serial_settings_t;

#define SERIAL_DATA_BITS_5 0
#define SERIAL_DATA_BITS_6 1
#define SERIAL_DATA_BITS_7 2
#define SERIAL_DATA_BITS_8 3
#define SERIAL_PARITY_NONE 0
#define SERIAL_PARITY_EVEN 1
#define SERIAL_PARITY_ODD 2
#define SERIAL_STOP_ONE 0
#define SERIAL_STOP_TWO 1
#define SERIAL_FLOW_LEAVE 0
#define SERIAL_FLOW_NONE 1
#define SERIAL_FLOW_RTSCTS 2

// Time-out values of sys_com_set_timeouts, sys_com_read and sys_com_write (milliseconds).
#define SYS_COM_TIMEOUT_NONE 0xFFFFFFFFu // no limit

// Operations of sys_com_lines.
#define SYS_COM_RTS_SET 1
#define SYS_COM_RTS_CLEAR 2
#define SYS_COM_DTR_SET 3
#define SYS_COM_DTR_CLEAR 4
#define SYS_COM_READ_INPUT 5 // argument 1: DSR

typedef struct sys_com_t {
    std::atomic<int> fd;          // the port, -1 when closed
    int wake_fd;                  // eventfd signalled by close, -1 when closed
    std::atomic<uint32_t> users;  // reads, writes and line calls in progress
    std::atomic<uint8_t> closing; // set by close before it wakes the users
    uint8_t read_timeout_set;     // 0 until a read time-out was given
    uint8_t write_timeout_set;
    uint32_t read_timeout; // the time-outs last given (ms); reads and writes each keep
    uint32_t write_timeout; // their own, so they never touch the other's field
} sys_com_t;

void sys_com_init(sys_com_t *port);
// Opens the port for exclusive use. 2 when the port does not exist or is not a serial device;
// 1117 when another user holds it or access is denied.
int sys_com_open(sys_com_t *port, const char *name);
// Wakes pending reads and writes, clears DTR and RTS, discards pending output and input,
// waits 100 ms for the line to settle and releases the port. Returns 0.
int sys_com_close(sys_com_t *port);

int sys_com_get_settings(sys_com_t *port, serial_settings_t *out);
// An unknown code, or a baud rate of 0, gives 87 without changing the port.
int sys_com_set_settings(sys_com_t *port, const serial_settings_t *settings);

// read 0: return at once with what has arrived; SYS_COM_TIMEOUT_NONE: wait until the buffer is
// full; n: at most n ms in total. write 0 gives 87; SYS_COM_TIMEOUT_NONE: no limit.
int sys_com_set_timeouts(sys_com_t *port, uint32_t read_ms, uint32_t write_ms);

// All bytes: 0. Fewer when the time ran out: *length is the count and the result 1460.
int sys_com_read(sys_com_t *port, uint32_t *length, void *buf, uint32_t timeout_ms);
// 0 once every byte is handed to the port; 1460 when the time ran out first.
int sys_com_write(sys_com_t *port, uint32_t length, const void *buf, uint32_t timeout_ms);

// Discard pending input / output; nothing when the port is not open.
int sys_com_purge_input(sys_com_t *port);
int sys_com_purge_output(sys_com_t *port);

// op SYS_COM_RTS_SET..SYS_COM_DTR_CLEAR sets or clears a line; SYS_COM_READ_INPUT with
// argument 1 stores the DSR input (1 on, 0 off) into *out. Anything else gives 87.
int sys_com_lines(sys_com_t *port, int op, int argument, uint8_t *out);

// The serial ports present, one line each in name order: "<name>:<description>\n", or
// "<name>\n" without a description. *text is malloc'ed (free it with free()); *count is the
// number of lines. 8 when memory runs out.
int sys_com_list(uint32_t *count, char **text);
// The same over another folder laid out like /sys/class/tty (for tests).
int sys_com_list_at(const char *class_dir, uint32_t *count, char **text);

// The device path of a port name (see above) into buf; 87 when it does not fit or is empty.
int sys_com_device_path(const char *name, char *buf, size_t size);
