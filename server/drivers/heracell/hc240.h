// dev_hc240_driver: the HERAcell 240 CO2 incubator on a 9600 baud line.
//
// The incubator answers ASCII queries of one data block each: "?:AAAA:00::cc" CR asks for block
// AAAA, "!:AAAA:LL:data:cc" CR answers, cc being 0xFF XOR every byte before it in two lower-case
// hexadecimal digits. One reading is five blocks: the six status words (2000), the temperatures
// (2010), CO2 (2020), O2 (2030) and the water level (204a). Values are fixed-point fields
// "dddd.dd" read as hundredths.
//
// Request 1 (hc240_read_request: the answer record hc240_data_t) reads them in that order and
// stops at the first error, keeping the blocks read before it; other codes and records of
// another size give 87 before anything is sent. Each query gets 3 attempts (a flush
// and a 2 s pause before a repeat); an answer whose header is not the block's is 13 at once.
// Requests come one at a time (the comm group's access queue); no state but the channel.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/driver_object.h"
#include "common/driver_request.h"

#define HC240_READ 1

typedef struct hc240_data_t {
    uint64_t status1;
    uint32_t status2;
    uint32_t status5;
    uint32_t status3;
    uint32_t status4;
    uint32_t status6;
    char status_text[6][16]; // status 1 to 6 as the incubator sent them
    uint8_t pad1[4];
    int32_t temperature_set; // hundredths of a degree C
    int32_t temperature;
    int32_t temperature_reference;
    uint8_t temperature_invalid[3]; // negative or above 199.00
    uint8_t pad2;
    int32_t co2_set; // hundredths of a percent
    int32_t co2;
    uint8_t co2_invalid[2]; // negative or above 100.00
    uint8_t pad3[2];
    int32_t o2_set;
    int32_t o2;
    uint8_t o2_invalid[2];
    uint8_t pad4[2];
    int32_t water_level;
    uint8_t water_invalid; // negative or above 100
    uint8_t pad5[3];
} hc240_data_t;
static_assert(sizeof(hc240_data_t) == 176, "HERAcell 240 record");

// The one request: a reading of the five blocks.
using hc240_read_request = dev_request<HC240_READ, dev_none, hc240_data_t>;

typedef struct hc240_ctx_t {
    struct comm_device_t *comm = nullptr;
} hc240_ctx_t;

extern const dev_driver_t dev_hc240_driver;

int dev_hc240_open(void *ctx, const dev_driver_open_t *open);
int dev_hc240_close(void *ctx);
int dev_hc240_call(void *ctx, dev_driver_request_t *request);

// The checksum of the bytes: 0xFF XOR each of them.
uint8_t hc240_checksum(const uint8_t *p, size_t n);
// The query of a block address ("2010"): "?:2010:00::c3" CR.
size_t hc240_query_frame(const char *address, char *out, size_t size);
// Checks an answer's length and checksum: 0 or 13.
int hc240_answer_check(const uint8_t *answer, size_t length);
// Decodes block i (0..4 in the reading order) of a checked answer into the record: 0, or 13
// when the answer does not begin with the block's header or has the wrong length.
int hc240_block_decode(unsigned block, const uint8_t *answer, size_t length, hc240_data_t *data);
