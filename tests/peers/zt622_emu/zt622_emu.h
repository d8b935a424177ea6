// A ZT622 climate controller for tests: the maker's Modbus functions (identification object
// 128, state read 100 with the blocks of its protocol level, block read and write 101/102 over
// a setup and a configuration image, log clear 104, I/O configuration 105, gas set points 107,
// IO module version 108, name 109, watering data 110/111, function 112) on top of the libmodbus
// slave, whose register map takes the register writes (function 16).
//
// The blocks hold their wire bytes at the level's sizes (zt622_blocks.h); tests change them
// with put8/put16/put32 before the next request. Every request the emulator answers itself is
// recorded as its function code and data. On command the next answers are dropped (the
// slave's silence), cut short (corrupt) or answered by an exception.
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

class zt622_emu : public modbus_slave_peer {
  public:
    // level 1..34; long_identity: the 80-byte object 128 (else the 31-byte form).
    explicit zt622_emu(uint32_t level, bool long_identity = true, uint8_t unit = 1);
    zt622_emu(const zt622_emu &) = delete;
    zt622_emu &operator=(const zt622_emu &) = delete;


    // Block bytes (bit: ZT622_BLOCK_*), big-endian numbers at wire offsets.
    void put8(uint8_t bit, uint32_t offset, uint8_t value);
    void put16(uint8_t bit, uint32_t offset, uint16_t value);
    void put32(uint8_t bit, uint32_t offset, uint32_t value);
    std::vector<uint8_t> block(uint8_t bit);
    // The FD and IO modules of the 80-byte identity (b0, b1, b3, b5 of the component).
    void set_module(bool io, uint8_t b0, uint8_t b1, uint8_t b3, uint8_t b5);
    void set_vendor(const std::string &vendor, const std::string &product);
    // Byte of the setup (1) or configuration (2) image.
    uint8_t image_byte(int block, uint32_t offset);
    void set_image_byte(int block, uint32_t offset, uint8_t value);
    // The watering record's wire bytes (function 110 answer data, prefix included).
    void set_watering(std::vector<uint8_t> wire);
    std::vector<uint8_t> watering_written();
    uint8_t watering_result = 0; // third byte of the function-111 answer from level 33

    // A log record: its time and the function-103 answer after the length prefix (the tagged
    // form from level 22, the fixed layouts below). A read of index i answers the first record
    // whose time is at least i, or no record.
    void add_log(uint32_t time, std::vector<uint8_t> body);
    // A faulty controller: every log read answers the first record, whatever the index.
    void log_stuck(bool on);
    // The tagged form of a record: time, then {tag, value} pairs (bytes for tags 0 and 28..42).
    static std::vector<uint8_t> tagged(uint32_t time, const std::vector<std::pair<uint8_t, int>> &values);

    // The crash record function 106 answers (empty: none), shown by the SOS flag of the
    // controller block until it is cleared; clears counts the clearing requests.
    void set_sos(std::vector<uint8_t> record);
    std::vector<uint8_t> sos();
    int sos_clears();

    // Module programming: what the next status requests of function 65 get, in turn: a state
    // and a percent, or {0x100 + code, 0} for an exception code; then state 255 (done).
    void script_status(std::vector<std::pair<int, int>> answers);
    // The function-65 frames received (sub-function first, after the length prefix).
    std::vector<std::vector<uint8_t>> firmware_frames();

    // The next `count` answers of the emulator's own functions lose their last byte.
    void corrupt(int count = 1);

    struct request {
        uint8_t function;
        std::vector<uint8_t> data;
    };
    std::vector<request> requests();
    // The register writes (function 16) in order: register and value. Writes of the floor
    // valve (11) and the watering pump (12) also set or clear their bits (10, 13) of the
    // second status flags.
    std::vector<std::pair<uint16_t, uint16_t>> register_writes();
    void clear_requests();
    int log_clears();

  private:
    bool handle(uint8_t function, const uint8_t *data, int length, std::vector<uint8_t> *answer);
    void prefixed(std::vector<uint8_t> *answer, const std::vector<uint8_t> &body) const;
    std::vector<uint8_t> identity_object() const;

    uint32_t level_;
    bool long_identity_;
    std::mutex m_;
    std::map<uint8_t, std::vector<uint8_t>> blocks_;
    std::vector<uint8_t> images_[3];
    uint8_t modules_[2][4] = {};
    std::vector<uint8_t> watering_;
    std::vector<uint8_t> watering_written_;
    std::vector<request> requests_;
    std::vector<std::pair<uint16_t, uint16_t>> writes_;
    std::map<uint32_t, std::vector<uint8_t>> log_;
    int corrupt_ = 0;
    int log_clears_ = 0;
    std::vector<uint8_t> sos_;
    std::vector<std::pair<int, int>> status_;
    std::vector<std::vector<uint8_t>> firmware_;
    int sos_clears_ = 0;
    bool log_stuck_ = false;
};

} // namespace vqx_test
