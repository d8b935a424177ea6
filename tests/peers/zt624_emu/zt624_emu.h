// A ZT624 or ZT626 climate-chamber controller for tests: the maker's Modbus functions
// (identification object 128, state read 100, block read and write 101/102, the ZT626 clock
// 103, logs 104/105 and block 0x10, firmware frames 65) on top of the libmodbus slave, whose
// register map takes the register writes (function 16). The ZT626 answers in sub-frames
// [length, level echo, ...].
//
// Blocks hold their wire bytes; tests change them with put8/put16/put32 before the next request.
// Every request the emulator answers itself is recorded as its function code and data. On
// command the next answers are cut short (corrupt) or carry a status byte (ZT626 block reads
// and writes).
//
// Locks: one mutex guards the model; the slave's thread takes it in its handler, the test
// thread in every setter and getter.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "modbus_slave.h"

namespace vqx_test {

class zt624_emu : public modbus_slave_peer {
  public:
    // model 624 or 626; level: the ZT624's level byte (object byte 30), or the ZT626's
    // reported level with its compatible one (bytes 38 and 39).
    zt624_emu(int model, uint8_t level, uint8_t compatible = 0, uint8_t unit = 1);
    zt624_emu(const zt624_emu &) = delete;
    zt624_emu &operator=(const zt624_emu &) = delete;


    // Bytes of a block (state blocks 1, 2, 4, 8, 0x10; the setup and settings images 2/3 of the
    // ZT624 are blocks 0x102 and 0x103, 4/5 of the ZT626 0x104 and 0x105), big-endian numbers.
    void put8(int block, uint32_t offset, uint8_t value);
    void put16(int block, uint32_t offset, uint16_t value);
    void put32(int block, uint32_t offset, uint32_t value);
    std::vector<uint8_t> block(int block);
    void set_vendor(const std::string &vendor, const std::string &product);

    // ZT626 log records: time and the 36 data bytes after it (time included). A read of index
    // i answers the first record whose time is at least i, else a record of time 0xFFFFFFFF.
    void add_log(uint32_t time, std::vector<uint8_t> data);
    // The ZT626's clock as the last function-103 request set it.
    uint32_t clock();

    // The next `count` answers of the emulator's own functions lose their last byte.
    void corrupt(int count = 1);
    // The status byte of the next ZT626 block read or write answers.
    void set_status(uint8_t status);

    struct request {
        uint8_t function;
        std::vector<uint8_t> data;
    };
    std::vector<request> requests();
    void clear_requests();
    int log_clears();

  private:
    bool handle(uint8_t function, const uint8_t *data, int length, std::vector<uint8_t> *answer);
    bool handle_624(uint8_t function, const uint8_t *data, int length, std::vector<uint8_t> *a);
    bool handle_626(uint8_t function, const uint8_t *data, int length, std::vector<uint8_t> *a);
    std::vector<uint8_t> identity_object() const;
    bool refuse();

    int model_;
    uint8_t level_, compatible_;
    std::mutex m_;
    std::map<int, std::vector<uint8_t>> blocks_;
    std::map<uint32_t, std::vector<uint8_t>> log_;
    std::vector<request> requests_;
    int corrupt_ = 0;
    uint8_t status_ = 0;
    int log_clears_ = 0;
    uint32_t clock_ = 0;
};

} // namespace vqx_test
