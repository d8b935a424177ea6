// Serial ports over termios2 (arbitrary baud rates through BOTHER), modem lines through the
// TIOCM ioctls and waits through poll on the port and a wake-up eventfd.
#include "common/comm/serial_port.h"

// The kernel's termios2 comes from its own header; glibc's <termios.h> must not be mixed in.
#include <asm/ioctls.h>
#include <asm/termbits.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/ioctl.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "common/sys/error.h"
#include "common/sys/time.h"

namespace fs = std::filesystem;

namespace {

// An access refusal, a port held elsewhere or a port that vanished under us ends the transfer
// as aborted: the owner reopens it later.
int com_error(int err) {
    switch (err) {
    case EACCES:
    case EPERM:
    case EBUSY:
    case EWOULDBLOCK:
    case EIO:
    case ENXIO:
    case ENODEV:
        return SYS_ERROR_IO_DEVICE;
    default:
        return sys_errno_to_code(err);
    }
}

// Modem-line ioctls on a port without lines (a pseudo terminal) answer ENOTTY or EINVAL.
int line_error(int err) {
    if (err == ENOTTY || err == EINVAL) return SYS_ERROR_NOT_SUPPORTED;
    return com_error(err);
}

uint64_t monotonic_ms() {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return uint64_t(ts.tv_sec) * 1000u + uint64_t(ts.tv_nsec) / 1000000u;
}

// Counts one operation in progress for its lifetime; close waits until none is left.
class port_user {
  public:
    explicit port_user(sys_com_t *port) : port_(port) {
        port_->users.fetch_add(1);
        fd_ = port_->closing.load() ? -1 : port_->fd.load();
    }
    ~port_user() {
        port_->users.fetch_sub(1);
        port_->users.notify_all();
    }
    port_user(const port_user &) = delete;
    port_user &operator=(const port_user &) = delete;

    int fd() const { return fd_; }
    // The result of an operation on a port that is closed or closing.
    int closed_code() const {
        return port_->closing.load() ? SYS_ERROR_OPERATION_ABORTED : SYS_ERROR_INVALID_HANDLE;
    }

  private:
    sys_com_t *port_;
    int fd_;
};

// Waits until the port is ready for events or the deadline passes (deadline 0: no limit).
// 0 ready, 1460 time-out, 995 woken by close, 1117 hang-up, else the mapped error.
int wait_port(const sys_com_t *port, int fd, short events, uint64_t deadline) {
    for (;;) {
        int wait_ms = -1;
        if (deadline != 0) {
            uint64_t now = monotonic_ms();
            if (now >= deadline) return SYS_ERROR_TIMEOUT;
            wait_ms = int(std::min<uint64_t>(deadline - now, INT_MAX));
        }
        struct pollfd p[2] = {{fd, events, 0}, {port->wake_fd, POLLIN, 0}};
        int n = poll(p, 2, wait_ms);
        if (n < 0) {
            if (errno == EINTR) continue;
            return com_error(errno);
        }
        if (p[1].revents) return SYS_ERROR_OPERATION_ABORTED;
        if (p[0].revents & events) return 0;
        if (p[0].revents & (POLLHUP | POLLERR | POLLNVAL)) return SYS_ERROR_IO_DEVICE;
    }
}

uint64_t deadline_of(uint32_t timeout_ms) {
    if (timeout_ms == SYS_COM_TIMEOUT_NONE) return 0;
    return monotonic_ms() + timeout_ms;
}

// Standard rates keep their classic code, so every termios user sees them; others go through
// BOTHER with the rate in the speed fields.
tcflag_t baud_code(uint32_t baud) {
    static const struct {
        uint32_t rate;
        tcflag_t code;
    } rates[] = {{50, B50},         {75, B75},         {110, B110},       {134, B134},
                 {150, B150},       {200, B200},       {300, B300},       {600, B600},
                 {1200, B1200},     {1800, B1800},     {2400, B2400},     {4800, B4800},
                 {9600, B9600},     {19200, B19200},   {38400, B38400},   {57600, B57600},
                 {115200, B115200}, {230400, B230400}, {460800, B460800}, {500000, B500000},
                 {576000, B576000}, {921600, B921600}, {1000000, B1000000}};
    for (const auto &r : rates)
        if (r.rate == baud) return r.code;
    return BOTHER;
}

int get_termios(int fd, struct termios2 *t) {
    if (ioctl(fd, TCGETS2, t) != 0) return com_error(errno);
    return 0;
}

int set_lines(int fd, int bits, bool on) {
    if (ioctl(fd, on ? TIOCMBIS : TIOCMBIC, &bits) != 0) return line_error(errno);
    return 0;
}

std::string read_line_file(const fs::path &p) {
    std::ifstream in(p);
    std::string s;
    if (!in || !std::getline(in, s)) return {};
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.pop_back();
    return s;
}

// A description ending in " (COMn)" repeats the port's name; the list shows it once.
std::string strip_port_suffix(std::string d) {
    if (d.size() < 7 || d.back() != ')') return d;
    size_t open = d.rfind(" (COM");
    if (open == std::string::npos) return d;
    size_t digits = open + 5;
    size_t end = d.size() - 1;
    if (digits == end) return d;
    for (size_t i = digits; i < end; i++)
        if (!std::isdigit(static_cast<unsigned char>(d[i]))) return d;
    d.erase(open);
    return d;
}

// The interface text of a USB serial function, else the product text of the device above it.
std::string port_description(const fs::path &tty_dir) {
    std::error_code ec;
    fs::path dev = fs::canonical(tty_dir / "device", ec);
    if (ec) return {};
    std::string d = read_line_file(dev / "interface");
    for (int up = 0; d.empty() && up < 4 && dev.has_parent_path(); up++) {
        dev = dev.parent_path();
        d = read_line_file(dev / "product");
    }
    return strip_port_suffix(d);
}

// Orders names by their text part, then by the number that ends them (ttyS2 before ttyS10).
bool name_less(const std::string &a, const std::string &b) {
    auto split = [](const std::string &s) {
        size_t i = s.size();
        while (i > 0 && std::isdigit(static_cast<unsigned char>(s[i - 1]))) i--;
        unsigned long n = i < s.size() ? std::strtoul(s.c_str() + i, nullptr, 10) : 0;
        return std::make_pair(s.substr(0, i), n);
    };
    auto sa = split(a), sb = split(b);
    if (sa != sb) return sa < sb;
    return a < b;
}

} // namespace

int sys_com_device_path(const char *name, char *buf, size_t size) {
    if (!name || !*name || !buf || size == 0) return SYS_ERROR_INVALID_PARAMETER;
    int n;
    if (strncasecmp(name, "COM", 3) == 0 && std::isdigit(static_cast<unsigned char>(name[3]))) {
        char *end = nullptr;
        unsigned long num = std::strtoul(name + 3, &end, 10);
        if (*end == '\0' && num >= 1 && num <= 1023)
            n = snprintf(buf, size, "/dev/ttyS%lu", num - 1);
        else
            n = snprintf(buf, size, "/dev/%s", name);
    } else if (name[0] == '/') {
        n = snprintf(buf, size, "%s", name);
    } else {
        n = snprintf(buf, size, "/dev/%s", name);
    }
    if (n < 0 || size_t(n) >= size) return SYS_ERROR_INVALID_PARAMETER;
    return 0;
}

void sys_com_init(sys_com_t *port) {
    if (!port) return;
    port->fd.store(-1);
    port->wake_fd = -1;
    port->users.store(0);
    port->closing.store(0);
    port->read_timeout_set = 0;
    port->write_timeout_set = 0;
    port->read_timeout = 0;
    port->write_timeout = 0;
}

int sys_com_open(sys_com_t *port, const char *name) {
    if (!port) return SYS_ERROR_INVALID_PARAMETER;
    if (port->fd.load() >= 0) sys_com_close(port);
    char path[512];
    int rc = sys_com_device_path(name, path, sizeof path);
    if (rc != 0) return SYS_ERROR_FILE_NOT_FOUND;

    int fd = ::open(path, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        int err = errno;
        if (err == ENOENT || err == ENXIO || err == ENODEV || err == ENOTDIR) return SYS_ERROR_FILE_NOT_FOUND;
        return com_error(err);
    }
    struct termios2 t;
    if (!isatty(fd) || ioctl(fd, TCGETS2, &t) != 0) {
        ::close(fd);
        return SYS_ERROR_FILE_NOT_FOUND;
    }
    // TIOCEXCL keeps other openers out, but not a privileged one; the advisory lock also
    // stops a second instance of this system running as root.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        int err = errno;
        ::close(fd);
        return com_error(err);
    }
    ioctl(fd, TIOCEXCL);
    // The port's own time-outs are off (one byte satisfies a read, no inter-byte timer):
    // waits are made with poll, so an empty port answers EAGAIN and a hang-up end of file.
    if (t.c_cc[VMIN] != 1 || t.c_cc[VTIME] != 0) {
        t.c_cc[VMIN] = 1;
        t.c_cc[VTIME] = 0;
        if (ioctl(fd, TCSETS2, &t) != 0) {
            int err = errno;
            ::close(fd);
            return com_error(err);
        }
    }
    int wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wake < 0) {
        int err = errno;
        ::close(fd);
        return com_error(err);
    }
    port->wake_fd = wake;
    port->users.store(0);
    port->closing.store(0);
    port->read_timeout_set = 0;
    port->write_timeout_set = 0;
    port->fd.store(fd);
    return 0;
}

int sys_com_close(sys_com_t *port) {
    if (!port || port->fd.load() < 0) return 0;
    port->closing.store(1);
    uint64_t one = 1;
    if (::write(port->wake_fd, &one, sizeof one) < 0) {
        // An eventfd only refuses a write at its maximum count, which is signalled anyway.
    }
    for (uint32_t n = port->users.load(); n != 0; n = port->users.load()) port->users.wait(n);

    int fd = port->fd.load();
    set_lines(fd, TIOCM_DTR | TIOCM_RTS, false);
    ioctl(fd, TCFLSH, TCIOFLUSH);
    sys_sleep(100);
    ::close(fd);
    ::close(port->wake_fd);
    sys_com_init(port);
    return 0;
}

int sys_com_get_settings(sys_com_t *port, serial_settings_t *out) {
    if (!port || !out) return SYS_ERROR_INVALID_PARAMETER;
    port_user user(port);
    if (user.fd() < 0) return user.closed_code();
    struct termios2 t;
    int rc = get_termios(user.fd(), &t);
    if (rc != 0) return rc;
    serial_settings_t s{};
    s.baud = t.c_ospeed;
    switch (t.c_cflag & CSIZE) {
    case CS5: s.data_bits = SERIAL_DATA_BITS_5; break;
    case CS6: s.data_bits = SERIAL_DATA_BITS_6; break;
    case CS7: s.data_bits = SERIAL_DATA_BITS_7; break;
    default: s.data_bits = SERIAL_DATA_BITS_8; break;
    }
    if (t.c_cflag & CMSPAR) return SYS_ERROR_INVALID_PARAMETER; // mark and space parity
    if (!(t.c_cflag & PARENB))
        s.parity = SERIAL_PARITY_NONE;
    else
        s.parity = (t.c_cflag & PARODD) ? SERIAL_PARITY_ODD : SERIAL_PARITY_EVEN;
    s.stop_bits = (t.c_cflag & CSTOPB) ? SERIAL_STOP_TWO : SERIAL_STOP_ONE;
    // Flow control is "DTR on" plus either RTS on (no handshake) or RTS/CTS handshake. A
    // port without modem lines tells only by its handshake flag.
    int lines = 0;
    bool have_lines = ioctl(user.fd(), TIOCMGET, &lines) == 0;
    bool dtr = have_lines ? (lines & TIOCM_DTR) != 0 : true;
    if ((t.c_cflag & CRTSCTS) && dtr)
        s.flow = SERIAL_FLOW_RTSCTS;
    else if (have_lines && dtr && (lines & TIOCM_RTS) && !(t.c_cflag & CRTSCTS))
        s.flow = SERIAL_FLOW_NONE;
    else
        s.flow = SERIAL_FLOW_LEAVE;
    *out = s;
    return 0;
}

int sys_com_set_settings(sys_com_t *port, const serial_settings_t *settings) {
    if (!port || !settings) return SYS_ERROR_INVALID_PARAMETER;
    const serial_settings_t &s = *settings;
    static const tcflag_t sizes[] = {CS5, CS6, CS7, CS8};
    // A rate of 0 would hang the line up.
    if (s.baud == 0 || s.data_bits > 3 || s.parity > 2 || s.stop_bits > 1 || s.flow > 2)
        return SYS_ERROR_INVALID_PARAMETER;
    port_user user(port);
    if (user.fd() < 0) return user.closed_code();
    struct termios2 t;
    int rc = get_termios(user.fd(), &t);
    if (rc != 0) return rc;

    // Binary transfer: no parity checking, no software flow control, no character
    // replacement or stripping, no echo or line editing; reads are driven by poll (see open).
    t.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF |
                   IXANY | INPCK | IUCLC | IMAXBEL);
    t.c_oflag &= ~OPOST;
    t.c_lflag &= ~(ECHO | ECHONL | ECHOE | ECHOK | ICANON | ISIG | IEXTEN);
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    t.c_cflag |= CLOCAL | CREAD;

    t.c_cflag &= ~(CBAUD | (CBAUD << IBSHIFT));
    t.c_cflag |= baud_code(s.baud) | (baud_code(s.baud) << IBSHIFT);
    t.c_ispeed = s.baud;
    t.c_ospeed = s.baud;
    t.c_cflag = (t.c_cflag & ~CSIZE) | sizes[s.data_bits];
    t.c_cflag &= ~(PARENB | PARODD | CMSPAR);
    if (s.parity == SERIAL_PARITY_EVEN) t.c_cflag |= PARENB;
    if (s.parity == SERIAL_PARITY_ODD) t.c_cflag |= PARENB | PARODD;
    if (s.stop_bits == SERIAL_STOP_TWO)
        t.c_cflag |= CSTOPB;
    else
        t.c_cflag &= ~CSTOPB;
    if (s.flow == SERIAL_FLOW_NONE) t.c_cflag &= ~CRTSCTS;
    if (s.flow == SERIAL_FLOW_RTSCTS) t.c_cflag |= CRTSCTS;

    if (ioctl(user.fd(), TCSETS2, &t) != 0) return com_error(errno);
    // A port without modem lines (a pseudo terminal) takes the line settings all the same.
    int lines = 0;
    if (s.flow == SERIAL_FLOW_NONE) lines = TIOCM_DTR | TIOCM_RTS;
    if (s.flow == SERIAL_FLOW_RTSCTS) lines = TIOCM_DTR;
    if (lines != 0) {
        rc = set_lines(user.fd(), lines, true);
        if (rc != 0 && rc != SYS_ERROR_NOT_SUPPORTED) return rc;
    }
    return 0;
}

int sys_com_set_timeouts(sys_com_t *port, uint32_t read_ms, uint32_t write_ms) {
    if (!port) return SYS_ERROR_INVALID_PARAMETER;
    if (port->read_timeout_set && port->write_timeout_set && port->read_timeout == read_ms &&
        port->write_timeout == write_ms)
        return 0;
    if (write_ms == 0) return SYS_ERROR_INVALID_PARAMETER;
    port->read_timeout = read_ms;
    port->write_timeout = write_ms;
    port->read_timeout_set = 1;
    port->write_timeout_set = 1;
    return 0;
}

int sys_com_read(sys_com_t *port, uint32_t *length, void *buf, uint32_t timeout_ms) {
    if (!port || !length || (!buf && *length != 0)) return SYS_ERROR_INVALID_PARAMETER;
    port_user user(port);
    if (user.fd() < 0) return user.closed_code();
    port->read_timeout = timeout_ms;
    port->read_timeout_set = 1;

    uint8_t *p = static_cast<uint8_t *>(buf);
    uint32_t want = *length, got = 0;
    uint64_t deadline = deadline_of(timeout_ms);
    int rc = 0;
    while (got < want) {
        ssize_t n = ::read(user.fd(), p + got, want - got);
        if (n > 0) {
            got += uint32_t(n);
            continue;
        }
        if (n == 0) { // end of file on a terminal: the line hung up
            rc = SYS_ERROR_IO_DEVICE;
            break;
        }
        if (errno == EINTR) continue;
        if (errno != EAGAIN) {
            rc = com_error(errno);
            break;
        }
        if (timeout_ms == 0) {
            rc = SYS_ERROR_TIMEOUT;
            break;
        }
        rc = wait_port(port, user.fd(), POLLIN, deadline);
        if (rc != 0) break;
    }
    if (rc == 0) return 0;
    if (rc == SYS_ERROR_TIMEOUT) *length = got;
    return rc;
}

int sys_com_write(sys_com_t *port, uint32_t length, const void *buf, uint32_t timeout_ms) {
    if (!port || (!buf && length != 0)) return SYS_ERROR_INVALID_PARAMETER;
    if (timeout_ms == 0) return SYS_ERROR_INVALID_PARAMETER;
    port_user user(port);
    if (user.fd() < 0) return user.closed_code();
    port->write_timeout = timeout_ms;
    port->write_timeout_set = 1;

    const uint8_t *p = static_cast<const uint8_t *>(buf);
    uint32_t done = 0;
    uint64_t deadline = deadline_of(timeout_ms);
    while (done < length) {
        ssize_t n = ::write(user.fd(), p + done, length - done);
        if (n > 0) {
            done += uint32_t(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN) return com_error(errno);
        int rc = wait_port(port, user.fd(), POLLOUT, deadline);
        if (rc != 0) return rc;
    }
    return 0;
}

int sys_com_purge_input(sys_com_t *port) {
    if (!port) return 0;
    port_user user(port);
    if (user.fd() < 0) return 0;
    if (ioctl(user.fd(), TCFLSH, TCIFLUSH) != 0) return com_error(errno);
    return 0;
}

int sys_com_purge_output(sys_com_t *port) {
    if (!port) return 0;
    port_user user(port);
    if (user.fd() < 0) return 0;
    if (ioctl(user.fd(), TCFLSH, TCOFLUSH) != 0) return com_error(errno);
    return 0;
}

int sys_com_lines(sys_com_t *port, int op, int argument, uint8_t *out) {
    if (!port) return SYS_ERROR_INVALID_PARAMETER;
    if (op < SYS_COM_RTS_SET || op > SYS_COM_READ_INPUT) return SYS_ERROR_INVALID_PARAMETER;
    if (op == SYS_COM_READ_INPUT && (argument != 1 || !out)) return SYS_ERROR_INVALID_PARAMETER;
    port_user user(port);
    if (user.fd() < 0) return user.closed_code();
    switch (op) {
    case SYS_COM_RTS_SET: return set_lines(user.fd(), TIOCM_RTS, true);
    case SYS_COM_RTS_CLEAR: return set_lines(user.fd(), TIOCM_RTS, false);
    case SYS_COM_DTR_SET: return set_lines(user.fd(), TIOCM_DTR, true);
    case SYS_COM_DTR_CLEAR: return set_lines(user.fd(), TIOCM_DTR, false);
    default: break;
    }
    int lines = 0;
    if (ioctl(user.fd(), TIOCMGET, &lines) != 0) return line_error(errno);
    *out = (lines & TIOCM_DSR) ? 1 : 0;
    return 0;
}

int sys_com_list_at(const char *class_dir, uint32_t *count, char **text) {
    if (!class_dir || !count || !text) return SYS_ERROR_INVALID_PARAMETER;
    *count = 0;
    *text = nullptr;
    try {
        struct port {
            std::string name, description;
        };
        std::vector<port> ports;
        std::error_code ec;
        for (fs::directory_iterator it(class_dir, ec), end; !ec && it != end; it.increment(ec)) {
            const fs::path dir = it->path();
            std::string name = dir.filename().string();
            // Virtual consoles and pseudo terminals have no driver behind them.
            std::error_code ec2;
            if (!fs::exists(dir / "device" / "driver", ec2)) continue;
            // The 8250 driver registers placeholder ports without a UART (type 0, unknown).
            if (name.rfind("ttyS", 0) == 0) {
                std::string type = read_line_file(dir / "type");
                if (type.empty() || type == "0") continue;
            }
            ports.push_back({name, port_description(dir)});
        }
        std::sort(ports.begin(), ports.end(),
                  [](const port &a, const port &b) { return name_less(a.name, b.name); });
        std::string out;
        for (const port &p : ports) {
            out += p.name;
            if (!p.description.empty()) out += ":" + p.description;
            out += "\n";
        }
        char *s = static_cast<char *>(malloc(out.size() + 1));
        if (!s) return SYS_ERROR_NOT_ENOUGH_MEMORY;
        memcpy(s, out.c_str(), out.size() + 1);
        *text = s;
        *count = uint32_t(ports.size());
        return 0;
    } catch (const std::bad_alloc &) {
        return SYS_ERROR_NOT_ENOUGH_MEMORY;
    } catch (...) {
        return sys_exception_code();
    }
}

int sys_com_list(uint32_t *count, char **text) {
    return sys_com_list_at("/sys/class/tty", count, text);
}
