// The DWK driver against a two-board emulator on a socat pty: it checks each line's XOR check
// and acknowledges "\A00\OK" (or "\A00\ER" for a wrong check), over a real serial channel.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/comm/comm.h"
#include "display/display.h"
#include "pty_pair.h"

namespace {

// Plays both boards at one end of a pseudo-terminal while the test drives the real driver at the
// other. A thread collects bytes up to a carriage return, compares the check, stores the line and
// answers it. The test reads the stored lines under a mutex. A line is stored before it is
// acknowledged, so once the driver's call has succeeded its lines are there to read.
class dwk_boards {
  public:
    // If the terminal or the pipe cannot be opened, no thread starts and ok() is false.
    explicit dwk_boards(const std::string &tty) {
        fd_ = open(tty.c_str(), O_RDWR | O_NOCTTY);
        if (fd_ < 0 || pipe(stop_) != 0) return;
        termios t{};
        tcgetattr(fd_, &t);
        // Without raw mode the terminal could echo input and turn carriage returns into newlines,
        // and no line would ever end.
        cfmakeraw(&t);
        tcsetattr(fd_, TCSANOW, &t);
        thread_ = std::thread([this] { run(); });
    }
    ~dwk_boards() {
        if (thread_.joinable()) {
            (void)!write(stop_[1], "x", 1);
            // Joined before the descriptors are closed, because the thread still polls and reads
            // them.
            thread_.join();
        }
        for (int fd : {fd_, stop_[0], stop_[1]})
            if (fd >= 0) close(fd);
    }
    bool ok() const { return thread_.joinable(); }
    std::vector<std::string> lines() {
        std::lock_guard<std::mutex> guard(m_);
        return lines_;
    }

  private:
    void run() {
        // Kept across reads, since one read may end in the middle of a line or bring several.
        std::string line;
        // Bounded: the thread ends when the stop pipe is written.
        for (int round = 0; round < 100000; ++round) {
            pollfd p[2] = {{fd_, POLLIN, 0}, {stop_[0], POLLIN, 0}};
            // Ten seconds without input also end the thread.
            if (poll(p, 2, 10000) <= 0 || (p[1].revents & POLLIN) != 0) return;
            char in[256];
            const ssize_t n = read(fd_, in, sizeof in);
            if (n <= 0) return;
            for (ssize_t i = 0; i < n; ++i) {
                if (in[i] != '\r') {
                    line += in[i];
                    continue;
                }
                // The last two characters are the XOR of the others, in upper-case hexadecimal.
                bool good = line.size() > 2;
                if (good) {
                    uint8_t x = 0;
                    // Written as k + 2 so that the unsigned size is never reduced below zero.
                    for (size_t k = 0; k + 2 < line.size(); ++k) x ^= uint8_t(line[k]);
                    char hex[3];
                    snprintf(hex, sizeof hex, "%02X", x);
                    good = line.compare(line.size() - 2, 2, hex) == 0;
                }
                {
                    std::lock_guard<std::mutex> guard(m_);
                    // Lines with a wrong check are stored too, without their last two characters.
                    lines_.push_back(line.substr(0, line.size() >= 2 ? line.size() - 2 : 0));
                }
                const char *ack = good ? "\\A00\\OK\r" : "\\A00\\ER\r";
                (void)!write(fd_, ack, 8);
                line.clear();
            }
        }
    }
    int fd_ = -1;
    int stop_[2] = {-1, -1};
    std::mutex m_;
    std::vector<std::string> lines_;
    std::thread thread_;
};

TEST(DwkBoards, ShowAValueOnBothBoardsOverASerialLine) {
    // Declared before the emulator, so it is destroyed after it.
    vqx_test::pty_pair pty;
    ASSERT_TRUE(pty.ok()) << pty.error();
    dwk_boards boards(vqx_test::pty_pair::target(pty.second()));
    ASSERT_TRUE(boards.ok());
    comm_device_library_init();
    comm_register_standard_transports();
    const std::string path = "serial:" + vqx_test::pty_pair::target(pty.first());
    comm_device_t dev;
    comm_device_init(&dev);
    void *ctx = nullptr;
    ASSERT_EQ(comm_device_create(&dev, path.c_str()), 0);
    ASSERT_EQ(comm_device_open(&dev, path.c_str(), 0), 0);
    ASSERT_EQ(driver_object_create(&ctx, &dev_dwk_driver), 0);
    const dwk_param_t two{1};
    dev_driver_open_t o{&dev, path.c_str(), &two};
    ASSERT_EQ(dev_dwk_driver.open(ctx, &o), 0);
    dwk_value_t v{};
    strcpy(v.shown, "x");
    strcpy(v.label, "Temperatura");
    strcpy(v.value, "21.5");
    strcpy(v.unit, "°C");
    v.font = 3;
    v.effect = 0;
    dev_driver_request_t r = dev_request_make<dwk_value_request>(&v);
    EXPECT_EQ(dev_dwk_driver.call(ctx, &r), 0);
    const std::vector<std::string> lines = boards.lines();
    ASSERT_EQ(lines.size(), 2u);
    // 12 characters of codes, 11 of label and 4 for the unit with its spaces make 27; the fallback
    // text behind them is not compared.
    EXPECT_EQ(lines[0].substr(0, 27), "\\A01\\F03\\E00Temperatura 'C "); // the degree sign in ASCII
    EXPECT_EQ(lines[1], "\\A02\\F03\\E0221.5 ");
    driver_object_destroy(&ctx, &dev_dwk_driver);
    comm_device_destroy(&dev);
    comm_device_library_cleanup();
}

} // namespace
