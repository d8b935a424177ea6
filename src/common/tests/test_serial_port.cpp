// Serial ports on a socat pseudo-terminal pair, and the port list over a made-up sysfs tree.
#include "common/comm/serial_port.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

#include "common/sys/error.h"
#include "common/sys/time.h"
#include "pty_pair.h"

namespace fs = std::filesystem;

namespace {

// Waits (bounded, woken by arrival) until at least n bytes are waiting on the terminal.
bool wait_input(int fd_hint, int n) {
    // With an empty queue each round sleeps in poll for up to 100 ms, so a peer that stays silent
    // costs about ten seconds before the wait gives up. Input that is already queued makes poll
    // return at once, and the next round counts it again.
    for (int i = 0; i < 100; i++) {
        int avail = 0;
        if (ioctl(fd_hint, FIONREAD, &avail) == 0 && avail >= n) return true;
        struct pollfd p = {fd_hint, POLLIN, 0};
        // A negative result from poll, an interrupting signal included, ends the wait as a
        // failure.
        if (poll(&p, 1, 100) < 0) return false;
    }
    return false;
}

// The port under test holds the first end of the pair and the test plays the remote device on the
// second, so bytes written to peer_ arrive as input of port_ and the reverse.
class SerialPortTest : public ::testing::Test {
  protected:
    // A failed ASSERT here skips the test body, but TearDown still runs, which is why peer_ starts
    // at -1 and is checked before it is closed.
    void SetUp() override {
        ASSERT_TRUE(pair_.ok()) << pair_.error();
        sys_com_init(&port_);
        ASSERT_EQ(0, sys_com_open(&port_, pair_.first().c_str()));
        // The peer end is a plain descriptor: the test drives it directly.
        peer_ = ::open(pair_.second().c_str(), O_RDWR | O_NOCTTY);
        ASSERT_GE(peer_, 0);
        struct termios t;
        ASSERT_EQ(0, tcgetattr(peer_, &t));
        // Raw mode passes bytes through unchanged. In the default line mode a read on the peer
        // would wait for a newline, so the five bytes of "hello" would never be delivered, and
        // echo would send the peer's input back to the port.
        cfmakeraw(&t);
        ASSERT_EQ(0, tcsetattr(peer_, TCSANOW, &t));
        // Closing a port waits for the line to settle; under the fake clock it does at once.
        sys_fake_clock_install(1000, 1700000000, 0);
    }
    // The port is closed while the fake clock is still installed, because closing waits for the
    // line to settle. Some tests have closed port_ already; a second close does no harm.
    void TearDown() override {
        sys_com_close(&port_);
        if (peer_ >= 0) ::close(peer_);
        sys_fake_clock_remove();
    }
    // Reads the settings through a second descriptor. They belong to the terminal and not to the
    // descriptor, so this shows what the port really applied, independently of
    // sys_com_get_settings. It needs a plain open() to succeed while port_ holds the line.
    struct termios port_termios() {
        struct termios t {};
        int fd = ::open(pair_.first().c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
        // EXPECT is used because the ASSERT macros return without a value and so only compile in
        // void functions.
        EXPECT_GE(fd, 0);
        EXPECT_EQ(0, tcgetattr(fd, &t));
        ::close(fd);
        return t;
    }

    vqx_test::pty_pair pair_;
    sys_com_t port_;
    int peer_ = -1;
};

TEST_F(SerialPortTest, SettingsAreAppliedToTheLine) {
    // The settings are baud, data bits, parity, stop bits and flow. Data bits are coded as the bit
    // count minus 5, so 3 means CS8; parity 1 is even and 2 is odd; stop code 1 means two stop
    // bits; flow 2 is the RTS/CTS handshake.
    struct row {
        serial_settings_t in;
        speed_t speed;
        tcflag_t size;
        tcflag_t parity; // PARENB / PARODD bits
        bool two_stop;
        bool rtscts;
    } rows[] = {
        {{9600, 3, 2, 0, 0}, B9600, CS8, PARENB | PARODD, false, false},
        {{19200, 2, 1, 1, 2}, B19200, CS7, PARENB, true, true},
        {{115200, 0, 0, 0, 1}, B115200, CS5, 0, false, false},
        {{2400, 1, 0, 1, 1}, B2400, CS6, 0, true, false},
    };
    // Some kernels keep a pseudo terminal at 8 bits without parity whatever is asked; the
    // character format is checked only where the terminal keeps it.
    bool keeps_format = false;
    {
        // The probe asks for 7 bits with parity directly on the terminal. It leaves its change
        // behind, which does not matter because every row below sets the full format again.
        struct termios t = port_termios();
        t.c_cflag = (t.c_cflag & ~CSIZE) | CS7 | PARENB;
        int fd = ::open(pair_.first().c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
        ASSERT_GE(fd, 0);
        bool taken = tcsetattr(fd, TCSANOW, &t) == 0;
        ::close(fd);
        // tcsetattr reports success when it could make at least one of the requested changes, so
        // only reading the settings back tells whether the format was kept.
        t = port_termios();
        keeps_format = taken && (t.c_cflag & CSIZE) == CS7 && (t.c_cflag & PARENB);
    }
    for (const row &r : rows) {
        SCOPED_TRACE(r.in.baud);
        ASSERT_EQ(0, sys_com_set_settings(&port_, &r.in));
        struct termios t = port_termios();
        EXPECT_EQ(r.speed, cfgetospeed(&t));
        if (keeps_format) {
            EXPECT_EQ(r.size, t.c_cflag & CSIZE);
            EXPECT_EQ(r.parity, t.c_cflag & (PARENB | PARODD));
        }
        EXPECT_EQ(r.two_stop, (t.c_cflag & CSTOPB) != 0);
        EXPECT_EQ(r.rtscts, (t.c_cflag & CRTSCTS) != 0);
        // Any of these flags would alter or drop binary data: IXON and IXOFF give the XON and XOFF
        // bytes a meaning, and ICRNL turns a carriage return into a newline.
        EXPECT_EQ(0u, t.c_iflag & (IXON | IXOFF | INPCK | ICRNL));
        EXPECT_EQ(0u, t.c_lflag & (ICANON | ECHO));

        serial_settings_t back{};
        ASSERT_EQ(0, sys_com_get_settings(&port_, &back));
        EXPECT_EQ(r.in.baud, back.baud);
        if (keeps_format) {
            EXPECT_EQ(r.in.data_bits, back.data_bits);
            EXPECT_EQ(r.in.parity, back.parity);
        }
        EXPECT_EQ(r.in.stop_bits, back.stop_bits);
        // A pseudo terminal has no modem lines: only the handshake is seen.
        EXPECT_EQ(r.in.flow == 2 ? 2u : 0u, back.flow);
    }
}

TEST_F(SerialPortTest, NonStandardRateAndBadCodes) {
    // 31250 has no termios B constant, so the exact number must survive both calls instead of
    // being rounded to a neighbouring standard rate.
    serial_settings_t s = {31250, 3, 0, 0, 0};
    ASSERT_EQ(0, sys_com_set_settings(&port_, &s));
    serial_settings_t back{};
    ASSERT_EQ(0, sys_com_get_settings(&port_, &back));
    EXPECT_EQ(31250u, back.baud);

    // Each record has a single bad field, just past its highest valid code, or a zero baud rate in
    // the last one. A refusal can thus be traced to that field.
    const serial_settings_t bad[] = {
        {9600, 4, 0, 0, 0}, {9600, 3, 3, 0, 0}, {9600, 3, 0, 2, 0},
        {9600, 3, 0, 0, 3}, {0, 3, 0, 0, 0},
    };
    for (const auto &b : bad) EXPECT_EQ(SYS_ERROR_INVALID_PARAMETER, sys_com_set_settings(&port_, &b));
    ASSERT_EQ(0, sys_com_get_settings(&port_, &back));
    EXPECT_EQ(31250u, back.baud) << "a refused record must leave the port unchanged";
}

TEST_F(SerialPortTest, MarkParityCannotBeReported) {
    struct termios t = port_termios();
    // CMSPAR makes the parity bit constant. None of the parity codes 0 to 2 describes that, so
    // reading the settings must fail instead of passing it off as even parity.
    t.c_cflag |= PARENB | CMSPAR;
    int fd = ::open(pair_.first().c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(fd, 0);
    bool taken = tcsetattr(fd, TCSANOW, &t) == 0;
    ::close(fd);
    if (!taken || !(port_termios().c_cflag & CMSPAR))
        GTEST_SKIP() << "this kernel keeps no parity on a pseudo terminal";
    serial_settings_t back{};
    EXPECT_EQ(SYS_ERROR_INVALID_PARAMETER, sys_com_get_settings(&port_, &back));
}

TEST_F(SerialPortTest, ReadAndWriteWithTimeouts) {
    ASSERT_EQ(0, sys_com_write(&port_, 5, "hello", 1000));
    char in[16] = {};
    ASSERT_EQ(5, ::read(peer_, in, 5)); // blocking: the bytes are on their way
    EXPECT_EQ(0, memcmp(in, "hello", 5));

    // Nothing there and no time to wait.
    uint32_t len = 10;
    // The length is the wanted count on entry and the received count on return, also after a
    // time-out, so it has to be set again before each read.
    EXPECT_EQ(SYS_ERROR_TIMEOUT, sys_com_read(&port_, &len, in, 0));
    EXPECT_EQ(0u, len);

    // Four of ten bytes arrive: what is there is returned with the time-out.
    ASSERT_EQ(4, ::write(peer_, "abcd", 4));
    // The read below has a zero time-out and would race with the delivery of the bytes without
    // this wait.
    ASSERT_TRUE(wait_input(port_.fd.load(), 4));
    len = 10;
    EXPECT_EQ(SYS_ERROR_TIMEOUT, sys_com_read(&port_, &len, in, 0));
    EXPECT_EQ(4u, len);
    EXPECT_EQ(0, memcmp(in, "abcd", 4));

    // A full read returns as soon as the bytes are there, long before its time-out.
    ASSERT_EQ(3, ::write(peer_, "xyz", 3));
    len = 3;
    EXPECT_EQ(0, sys_com_read(&port_, &len, in, 30000));
    EXPECT_EQ(0, memcmp(in, "xyz", 3));
    len = 3;
    ASSERT_EQ(3, ::write(peer_, "123", 3));
    EXPECT_EQ(0, sys_com_read(&port_, &len, in, SYS_COM_TIMEOUT_NONE));
    EXPECT_EQ(0, memcmp(in, "123", 3));

    // A zero time-out is refused for writing, although a read accepts it as "take what is there".
    // The write value of sys_com_set_timeouts, its last argument, follows the same rule.
    EXPECT_EQ(SYS_ERROR_INVALID_PARAMETER, sys_com_write(&port_, 1, "x", 0));
    EXPECT_EQ(SYS_ERROR_INVALID_PARAMETER, sys_com_set_timeouts(&port_, 100, 0));
    EXPECT_EQ(0, sys_com_set_timeouts(&port_, 100, 200));
    EXPECT_EQ(0, sys_com_set_timeouts(&port_, 0, SYS_COM_TIMEOUT_NONE));
}

TEST_F(SerialPortTest, PurgeDiscardsWaitingInput) {
    ASSERT_EQ(6, ::write(peer_, "stale!", 6));
    // All six bytes must be queued before the purge; any that came later would survive it and be
    // found by the read.
    ASSERT_TRUE(wait_input(port_.fd.load(), 6));
    EXPECT_EQ(0, sys_com_purge_output(&port_));
    EXPECT_EQ(0, sys_com_purge_input(&port_));
    char in[8];
    uint32_t len = 8;
    EXPECT_EQ(SYS_ERROR_TIMEOUT, sys_com_read(&port_, &len, in, 0));
    EXPECT_EQ(0u, len);
}

TEST_F(SerialPortTest, CloseWakesABlockedReadAtOnce) {
    std::atomic<int> result{-1};
    std::thread reader([&] {
        char in[4];
        uint32_t len = sizeof in;
        result = sys_com_read(&port_, &len, in, SYS_COM_TIMEOUT_NONE);
    });
    // Once the read is counted it is either waiting or about to, and the wake-up reaches it
    // in both cases.
    for (int i = 0; i < 1000000 && port_.users.load() == 0; i++) std::this_thread::yield();
    ASSERT_EQ(1u, port_.users.load());
    EXPECT_EQ(0, sys_com_close(&port_));
    reader.join();
    // The peer sends nothing and the read has no time limit, so only the close can have ended it.
    // The result is looked at after the join, when the reader has stored it.
    EXPECT_EQ(SYS_ERROR_OPERATION_ABORTED, result.load());
    EXPECT_EQ(-1, port_.fd.load());
}

TEST_F(SerialPortTest, ModemLinesOnALineWithoutThem) {
    // A pseudo terminal has no modem lines: each request says so instead of pretending.
    for (int op : {SYS_COM_RTS_SET, SYS_COM_RTS_CLEAR, SYS_COM_DTR_SET, SYS_COM_DTR_CLEAR})
        EXPECT_EQ(SYS_ERROR_NOT_SUPPORTED, sys_com_lines(&port_, op, 0, nullptr)) << op;
    uint8_t dsr = 9;
    EXPECT_EQ(SYS_ERROR_NOT_SUPPORTED, sys_com_lines(&port_, SYS_COM_READ_INPUT, 1, &dsr));
    // A bad index or operation gives the parameter error even on this line, so it takes precedence
    // over the missing modem lines.
    EXPECT_EQ(SYS_ERROR_INVALID_PARAMETER, sys_com_lines(&port_, SYS_COM_READ_INPUT, 2, &dsr));
    EXPECT_EQ(SYS_ERROR_INVALID_PARAMETER, sys_com_lines(&port_, 6, 0, &dsr));
    EXPECT_EQ(SYS_ERROR_INVALID_PARAMETER, sys_com_lines(&port_, 0, 0, &dsr));
}

TEST_F(SerialPortTest, PortIsExclusive) {
    sys_com_t second;
    sys_com_init(&second);
    // The refused open must leave the first port's hold intact, and closing that port must release
    // the line for the same record to open.
    EXPECT_EQ(SYS_ERROR_IO_DEVICE, sys_com_open(&second, pair_.first().c_str()));
    sys_com_close(&port_);
    EXPECT_EQ(0, sys_com_open(&second, pair_.first().c_str()));
    sys_com_close(&second);
}

TEST(SerialPortNoDevice, OpenErrorsAndClosedPort) {
    vqx_test::temp_dir dir("vqx_com");
    std::string plain = (dir.path() / "plain").string();
    // The temporary stream is destroyed at the end of the statement, so the file is complete
    // before it is opened as a port.
    std::ofstream(plain) << "x";
    sys_com_t port;
    sys_com_init(&port);
    EXPECT_EQ(SYS_ERROR_FILE_NOT_FOUND, sys_com_open(&port, "/dev/ttyNoSuchPort7"));
    EXPECT_EQ(SYS_ERROR_FILE_NOT_FOUND, sys_com_open(&port, plain.c_str())); // not a terminal
    EXPECT_EQ(SYS_ERROR_FILE_NOT_FOUND, sys_com_open(&port, ""));

    // A closed record: purges do nothing, close is harmless, transfers refuse.
    EXPECT_EQ(0, sys_com_purge_input(&port));
    EXPECT_EQ(0, sys_com_purge_output(&port));
    EXPECT_EQ(0, sys_com_close(&port));
    char b[2];
    uint32_t len = 2;
    EXPECT_EQ(SYS_ERROR_INVALID_HANDLE, sys_com_read(&port, &len, b, 0));
    EXPECT_EQ(SYS_ERROR_INVALID_HANDLE, sys_com_write(&port, 2, b, 10));
}

TEST(SerialPortNames, DevicePathOfAName) {
    // COMn maps to ttyS(n-1) in either letter case, so COM1 is ttyS0. COM0 would give -1 and COM2x
    // has a trailing letter, so both are treated as ordinary names and just get the /dev/ prefix.
    // Absolute paths stay as they are.
    struct {
        const char *name, *path;
    } rows[] = {
        {"COM1", "/dev/ttyS0"},          {"com12", "/dev/ttyS11"},
        {"/dev/ttyUSB0", "/dev/ttyUSB0"}, {"/dev/pts/3", "/dev/pts/3"},
        {"ttyACM1", "/dev/ttyACM1"},      {"COM0", "/dev/COM0"},
        {"COM2x", "/dev/COM2x"},
    };
    for (const auto &r : rows) {
        char buf[64];
        ASSERT_EQ(0, sys_com_device_path(r.name, buf, sizeof buf)) << r.name;
        EXPECT_STREQ(r.path, buf);
    }
    // The path needs 13 bytes with its terminator, so it is refused instead of being cut to fit.
    char small[8];
    EXPECT_EQ(SYS_ERROR_INVALID_PARAMETER, sys_com_device_path("/dev/ttyUSB0", small, sizeof small));
}

// A small copy of /sys/class/tty: real ports, an 8250 placeholder, a console without driver.
TEST(SerialPortList, ListsSerialDevicesInNameOrder) {
    vqx_test::temp_dir root("vqx_sysfs");
    fs::path cls = root.path() / "class";
    fs::path devs = root.path() / "devices";
    fs::path drv = root.path() / "driver";
    fs::create_directories(drv);
    auto write = [](const fs::path &p, const char *text) { std::ofstream(p) << text << "\n"; };
    // Builds one class entry whose "device" link leads to a directory with a "driver" link. A null
    // type leaves the "type" file out, as for the USB ports below.
    auto tty = [&](const char *name, const fs::path &device, const char *type) {
        fs::create_directories(cls / name);
        fs::create_directories(device);
        fs::create_directory_symlink(drv, device / "driver");
        fs::create_directory_symlink(device, cls / name / "device");
        if (type) write(cls / name / "type", type);
    };
    // ttyS10 is created before ttyS2 and expected after it: numbers in names are compared by
    // value, where plain text order would put ttyS10 first.
    tty("ttyS10", devs / "pnp" / "s10", "4");
    tty("ttyS2", devs / "pnp" / "s2", "4");
    // This entry has a device and a driver like the others; its type of 0 is what keeps it off the
    // list.
    tty("ttyS3", devs / "platform" / "s3", "0");
    fs::path usb = devs / "usb1" / "1-1";
    tty("ttyUSB0", usb / "1-1:1.0", nullptr);
    // The product text lies one directory above the port's own device. The "(COM5)" suffix is
    // missing from the expected label.
    write(usb / "product", "USB Serial Port (COM5)");
    fs::path acm = devs / "usb1" / "1-2";
    tty("ttyACM0", acm / "1-2:1.0", nullptr);
    // With both texts present the interface's own one wins, so the label is "Sensor CDC" and not
    // "Sensor".
    write(acm / "1-2:1.0" / "interface", "Sensor CDC");
    write(acm / "product", "Sensor");
    fs::create_directories(cls / "tty1"); // virtual console: no device

    uint32_t count = 0;
    char *text = nullptr;
    ASSERT_EQ(0, sys_com_list_at(cls.c_str(), &count, &text));
    ASSERT_NE(nullptr, text);
    EXPECT_EQ(4u, count);
    // Each port takes one line, with a colon and label only where a description was found.
    EXPECT_STREQ("ttyACM0:Sensor CDC\nttyS2\nttyS10\nttyUSB0:USB Serial Port\n", text);
    free(text);

    // A missing class directory counts as an empty list, not an error. The text is still an
    // allocated string that the caller must free.
    ASSERT_EQ(0, sys_com_list_at((root.path() / "missing").c_str(), &count, &text));
    EXPECT_EQ(0u, count);
    EXPECT_STREQ("", text);
    free(text);
}

} // namespace
