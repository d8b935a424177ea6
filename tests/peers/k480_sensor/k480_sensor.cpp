// K480 sensor emulator: writes a sensor's answer frames on a terminal (one end of a pty pair)
// at the bus's line settings, 300 baud 7N1, as the test script on standard input says.
//
//   k480_sensor <terminal>
//
// One command a line; each is answered on standard output with one line ("ok", "got <hex>" or
// "error <text>") once its bytes are written (drained) or read:
//   send <kind> <serial> [<value>...] [noise] [bad-parity] [bad-checksum]
//        formats a reading of that kind (flags clear, the values in the order of the kind's
//        value fields) and writes its frame; "noise" puts three noise bytes before it,
//        "bad-parity" clears the parity mark of a data byte, "bad-checksum" alters the checksum
//   hex <bytes>      writes the bytes as given (hexadecimal pairs)
//   silence          writes nothing
//   read <count>     reads that many bytes from the terminal (5 s at most) and reports them
//   quit             ends the program
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "k480/k480_frame.h"

namespace {

int k480s_open(const char *path) {
    const int fd = ::open(path, O_RDWR | O_NOCTTY);
    if (fd < 0) return -1;
    termios t{};
    if (tcgetattr(fd, &t) == 0) {
        cfmakeraw(&t);
        cfsetispeed(&t, B300);
        cfsetospeed(&t, B300);
        t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB | CRTSCTS);
        t.c_cflag |= CS7 | CLOCAL | CREAD;
        tcsetattr(fd, TCSANOW, &t);
    }
    return fd;
}

bool k480s_write(int fd, const std::vector<uint8_t> &bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    tcdrain(fd);
    return true;
}

// The values of a reading in the order of its kind's value fields.
void k480s_fill(k480_data_t &d, const std::vector<long> &v) {
    auto at = [&](size_t i) { return i < v.size() ? v[i] : 0L; };
    switch (d.kind) {
    case 2: d.k2.value = static_cast<int16_t>(at(0)); d.k2.a = 1; break;
    case 18: d.k18.value = static_cast<uint16_t>(at(0)); d.k18.a = 1; break;
    case 3: d.k3.temperature = static_cast<int32_t>(at(0)); break;
    case 4: d.k4.temperature1 = static_cast<int32_t>(at(0)); d.k4.temperature2 = static_cast<int32_t>(at(1)); break;
    case 5: case 6: case 24:
        d.k5.value1 = static_cast<uint16_t>(at(0)); d.k5.value2 = static_cast<int32_t>(at(1)); d.k5.c = 1; break;
    case 7: d.k7.temperature = static_cast<int16_t>(at(0)); break;
    case 8: d.k8.temperature = static_cast<int32_t>(at(0)); break;
    case 9:
        d.k9.six_char = 0;
        for (size_t i = 0; i < 8; ++i) d.k9.value[i] = static_cast<int16_t>(at(i));
        d.k9.avg_value = static_cast<int16_t>(at(8));
        break;
    case 10:
        d.k10.pressure = static_cast<uint16_t>(at(0)); d.k10.humidity = static_cast<uint16_t>(at(1));
        d.k10.temperature = static_cast<int16_t>(at(2)); break;
    case 11: d.k11.value = static_cast<int16_t>(at(0)); d.k11.a = d.k11.c = 1; break;
    case 12: d.k12.direction = static_cast<uint16_t>(at(0)); d.k12.speed = static_cast<uint16_t>(at(1)); break;
    case 13:
        d.k13.value1 = static_cast<uint16_t>(at(0)); d.k13.value2 = static_cast<int16_t>(at(1));
        d.k13.value3 = static_cast<int16_t>(at(2)); d.k13.value4 = static_cast<int16_t>(at(3));
        d.k13.value5 = static_cast<int16_t>(at(4)); d.k13.value6 = static_cast<int16_t>(at(5)); break;
    case 14:
        d.k14.value1 = static_cast<uint16_t>(at(0)); d.k14.value2 = static_cast<uint16_t>(at(1));
        d.k14.value3 = static_cast<int16_t>(at(2)); d.k14.value4 = static_cast<int16_t>(at(3)); break;
    case 15: case 28:
        d.k15.value1 = static_cast<int16_t>(at(0)); d.k15.value2 = static_cast<uint16_t>(at(1));
        if (d.kind == 28) d.k28.value3 = static_cast<uint32_t>(at(2));
        break;
    case 16: case 17: d.k16.value1 = static_cast<int16_t>(at(0)); d.k16.value2 = static_cast<int16_t>(at(1)); break;
    case 19: d.k19.value1 = static_cast<int16_t>(at(0)); d.k19.value2 = static_cast<int16_t>(at(1)); d.k19.a = 1; break;
    case 20: d.k20.value = static_cast<int16_t>(at(0)); break;
    case 21: d.k21.value = static_cast<uint16_t>(at(0)); break;
    case 22: d.k22.value = static_cast<int16_t>(at(0)); break;
    case 23: d.k23.value = static_cast<int16_t>(at(0)); break;
    case 25: d.k25.temperature = static_cast<int32_t>(at(0)); d.k25.a = 1; break;
    case 26: case 27:
        d.k26.value1 = static_cast<int32_t>(at(0)); d.k26.value2 = static_cast<int32_t>(at(1));
        if (d.kind == 26) d.k26.value3 = static_cast<uint16_t>(at(2));
        else d.k27.d = 1;
        break;
    case 29:
        d.k29.status = 0x20; d.k29.value1 = static_cast<uint16_t>(at(0));
        d.k29.value2 = static_cast<uint16_t>(at(1)); d.k29.value3 = static_cast<uint16_t>(at(2)); break;
    case 30:
        d.k30.value1 = static_cast<uint16_t>(at(0)); d.k30.value2 = static_cast<uint16_t>(at(1));
        d.k30.value3 = static_cast<uint16_t>(at(2)); d.k30.value4 = static_cast<uint32_t>(at(3)); break;
    case 31: d.k31.value1 = static_cast<uint16_t>(at(0)); d.k31.value2 = static_cast<uint16_t>(at(1)); break;
    case 32: d.k32.status = 0x20; d.k32.value1 = static_cast<int32_t>(at(0)); d.k32.value2 = static_cast<int16_t>(at(1)); break;
    case 33:
        d.k33.value = static_cast<uint16_t>(at(0));
        d.k33.threshold1 = d.k33.threshold2 = 370;
        break;
    default: break;
    }
}

std::string k480s_send(int fd, std::istringstream &in) {
    long kind = 0, serial = 0;
    if (!(in >> kind >> serial)) return "error usage: send <kind> <serial> [<value>...]";
    std::vector<long> values;
    bool noise = false, bad_parity = false, bad_checksum = false;
    std::string word;
    while (in >> word) {
        if (word == "noise") noise = true;
        else if (word == "bad-parity") bad_parity = true;
        else if (word == "bad-checksum") bad_checksum = true;
        else values.push_back(std::strtol(word.c_str(), nullptr, 10));
    }
    k480_data_t d;
    std::memset(&d, 0, sizeof d);
    d.kind = static_cast<uint32_t>(kind);
    d.serial = static_cast<uint16_t>(serial);
    k480s_fill(d, values);
    uint8_t frame[K480_FRAME_MAX];
    const size_t n = k480_data_to_frame(&d, frame);
    std::vector<uint8_t> out;
    if (noise) out = {0x7F, 0x55, 0x2A};
    out.insert(out.end(), frame, frame + n);
    const size_t base = noise ? 3 : 0;
    if (bad_parity && n > 6) out[base + 5] ^= 0x40;
    if (bad_checksum && n > 4) out[base + n - 2] = static_cast<uint8_t>(k480_parity_byte(out[base + n - 2] + 1));
    return k480s_write(fd, out) ? "ok" : "error write";
}

std::string k480s_hex_bytes(int fd, std::istringstream &in) {
    std::string hex, all;
    while (in >> hex) all += hex;
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i + 1 < all.size(); i += 2)
        bytes.push_back(static_cast<uint8_t>(std::strtoul(all.substr(i, 2).c_str(), nullptr, 16)));
    return k480s_write(fd, bytes) ? "ok" : "error write";
}

std::string k480s_read(int fd, std::istringstream &in) {
    size_t count = 0;
    in >> count;
    std::string got;
    char tmp[4];
    for (size_t i = 0; i < count; ++i) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 5000) <= 0) return "error time-out after " + std::to_string(i) + " bytes";
        uint8_t b = 0;
        if (::read(fd, &b, 1) != 1) return "error read";
        snprintf(tmp, sizeof tmp, "%02x", b);
        got += tmp;
    }
    return "got " + got;
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: k480_sensor <terminal>\n");
        return 2;
    }
    const int fd = k480s_open(argv[1]);
    if (fd < 0) {
        std::printf("error open %s\n", argv[1]);
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream in(line);
        std::string command;
        in >> command;
        std::string reply;
        if (command == "send") reply = k480s_send(fd, in);
        else if (command == "hex") reply = k480s_hex_bytes(fd, in);
        else if (command == "silence") reply = "ok";
        else if (command == "read") reply = k480s_read(fd, in);
        else if (command == "quit") break;
        else reply = "error unknown command";
        std::printf("%s\n", reply.c_str());
        std::fflush(stdout);
    }
    ::close(fd);
    return 0;
}
