// drvprobe: runs one request of one driver on a channel path and prints the answer.
//
//   drvprobe <driver> <path> <word...>
//
// Every driver the tool knows is one row (drvprobe_row_t) in the table of drvprobe_table.cpp;
// a row lives in its own file tools/drvprobe/probe_<driver>.cpp and says how to read the words
// after the path (the driver's open arguments, then the request) and how to print the answer.
// The tool creates the channel and opens it (comm_device_open), makes the driver context
// (driver_object_create), opens the driver with the row's class parameter, runs the prepare
// hook, sends the one request through the descriptor's call, prints the answer and exits with
// the result code (its text on standard error). One thread, no locks.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "common/driver_object.h"

// What a row's parse makes of the words after the path.
struct drvprobe_request_t {
    const char *path = nullptr; // the channel's path, set before the row's parse
    std::string notice;         // what the parse chose on its own, shown on standard error
    // The records of the request and of the open, owned by the request (the row's own type).
    std::shared_ptr<void> records;
    const void *open_param = nullptr; // the class parameter handed to the driver's open
    // The path text handed to the driver's open; NULL: the channel's path. (The Modbus row
    // gives "udp:" for Modbus over UDP on an "inet:udp/..." channel.)
    const char *open_path = nullptr;
    uint32_t code = 0;                // the request code
    void *param1 = nullptr;
    void *param2 = nullptr;
    // Bytes at param1 and param2: a row of a driver with a table of typed requests sets the
    // request with drvprobe_request_set, which takes them from the kind's records.
    uint32_t size1 = 0;
    uint32_t size2 = 0;
};

// Sets the request from one made with dev_request_make (code, records and their sizes).
inline void drvprobe_request_set(drvprobe_request_t *request, const dev_driver_request_t &made) {
    request->code = made.code;
    request->param1 = made.param1;
    request->param2 = made.param2;
    request->size1 = made.size1;
    request->size2 = made.size2;
}

// The record the tool hands to the driver's call.
inline dev_driver_request_t drvprobe_call_record(const drvprobe_request_t &request) {
    dev_driver_request_t call{};
    call.code = request.code;
    call.param1 = request.param1;
    call.param2 = request.param2;
    call.size1 = request.size1;
    call.size2 = request.size2;
    return call;
}

struct drvprobe_row_t {
    const char *name;           // the <driver> word ("modbus")
    const dev_driver_t *driver; // its descriptor
    // Help: the open words and the requests, one a line, each line starting with two spaces.
    const char *usage;
    // Reads words[0..count-1] (after the path) into the request. 0, or 87 with *error saying
    // what was wrong.
    int (*parse)(int count, char **words, drvprobe_request_t *request, std::string *error);
    // Optional: run on the opened driver context before the request (setters of the driver).
    int (*prepare)(void *context, drvprobe_request_t *request);
    // Prints the answer of a successful request readably.
    void (*print)(const drvprobe_request_t *request, FILE *out);
};

// The table: one pointer per driver row, ended by NULL.
extern const drvprobe_row_t *const drvprobe_rows[];

// Helpers for rows: a number in decimal, 0x hex or 0 octal within [min, max]. False with
// *error set when the word is no such number.
bool drvprobe_number(const char *word, int64_t min, int64_t max, int64_t *value,
                     std::string *error);
// Bytes as hexadecimal pairs separated by spaces.
std::string drvprobe_hex(const uint8_t *bytes, size_t length);

// A K480 channel's value (a count of 10^-decimals of the unit) as a reading: "57.5 %".
std::string probe_k480_reading_text(int32_t value, uint8_t decimals, uint8_t unit);
