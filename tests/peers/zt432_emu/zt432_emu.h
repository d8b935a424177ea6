// A ZT432 I/O module emulator (with model 434 a ZT434, with 436 a ZT436, with 230 a ZT230, with 826 a ZT826) on the libmodbus slave: identification, current data in data
// formats 1..12 with an input block the test sets, the input readings (function 101), log
// records, settings, clock, calibration, the port-clearing functions, firmware pages, and the
// module's holding and input registers (scaling, calibration, alarm rules, names, relays,
// ADC values) over Modbus in UDP datagrams on a free loopback port.
//
// The module's state is a plain record under its own mutex: tests set it, the slave's thread
// answers from it, and the requests it received are counted by function code.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "modbus_slave.h"

namespace zt432_emu {

struct module {
    std::mutex m;
    int model = 432; // 432, or 434: fixed-length answers, one K480 block, functions 100..102;
                     // or 436: identification object 0x80, command sets 1..3, configuration
    uint8_t protocol = 3;          // ZT436: the command set it speaks
    uint8_t protocol_byte = 0x03;  // ZT436: byte 30 of its identification object
    uint8_t kinds[4] = {0, 0, 0, 0}; // ZT436: input kinds (the inputs follow them)
    uint8_t program_a = 1, program_b = 0; // ZT230, ZT826: bytes 38 and 39 of object 128
    uint32_t description_version = 1;     // ZT826
    std::vector<uint8_t> channel_data;    // ZT826: the five types, then the values
    std::string area = "main";            // ZT826: the settings area it knows by name
    std::vector<uint8_t> block = std::vector<uint8_t>(764, 0); // ZT826: the settings block
    // ZT436: the configuration area; its first 16 bytes are the access text a read or write
    // must present.
    std::vector<uint8_t> config = std::vector<uint8_t>(175, 0);
    uint8_t format = 4;
    uint32_t firmware = 0x01080500; // major first
    uint32_t counter = 7;
    uint32_t clock = 0;
    std::string name = "EMULATED-ZT432";
    // The eight inputs as the module encodes them (kind byte, then the value or reading).
    std::vector<uint8_t> inputs;
    uint8_t marker = 0xFF;                           // data formats 1..3
    std::map<uint32_t, std::vector<uint8_t>> log;    // record number -> bytes after the count
    std::vector<uint8_t> k480_block;                 // ZT434: length byte and the frame's bytes
    std::vector<uint8_t> settings;                   // the last settings written
    std::vector<uint8_t> calibration;                // the last calibration written (function 106)
    std::map<uint16_t, uint16_t> registers;          // holding registers
    std::map<uint16_t, uint16_t> input_registers;    // input registers
    std::vector<std::vector<uint8_t>> pages;         // function 66 writes, as received
    std::map<uint8_t, int> counts;                   // requests by function code
    // The ZT432's password: when set, a settings write whose current password (bytes 25..32)
    // is another is answered 0 and not kept.
    std::string password;

    int count(uint8_t function) {
        std::lock_guard<std::mutex> g(m);
        return counts[function];
    }
    // The current-data answer (count byte first) for the module's data format.
    std::vector<uint8_t> status_answer();
    // The ZT434's current data: 107 bytes (format 1) or 123 (format 2), no count byte.
    std::vector<uint8_t> status_answer_434();
    // The ZT436's status in its command set.
    std::vector<uint8_t> status_answer_436();
};

// One compact K480 reading of a ZT-652 (data format 4 on): the input's kind byte with bit 7
// and sensor type 1, the serial number, humidity and temperature, the status byte.
std::vector<uint8_t> compact_zt652(uint16_t serial, uint16_t humidity, int16_t temperature,
                                   uint8_t status);

class server {
  public:
    explicit server(module &m, uint8_t unit = 1); // identifies as the module's model
    ~server();
    int start_udp(uint16_t port = 0) { return slave_.start_udp(port); }
    int start_rtu(const std::string &device, int baud = 19200, char parity = 'E') {
        return slave_.start_rtu(device, baud, parity);
    }
    uint16_t port() const { return slave_.port(); }
    vqx_test::modbus_slave &slave() { return slave_; }
    // The product code the identification gives ("ZT-432", or another model's).
    void set_product(const std::string &product);

  private:
    bool handle_826(uint8_t function, const uint8_t *data, int length, std::vector<uint8_t> *answer);
    bool handle_230(uint8_t function, const uint8_t *data, int length, std::vector<uint8_t> *answer);
    bool handle_436(uint8_t function, const uint8_t *data, int length, std::vector<uint8_t> *answer);
    bool handle(uint8_t function, const uint8_t *data, int length, std::vector<uint8_t> *answer);
    module &m_;
    vqx_test::modbus_slave slave_;
};

} // namespace zt432_emu
