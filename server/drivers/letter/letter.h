// The maker's letter-command protocol of its older display panels (ZT643, ZT674), written once:
// a request is a two-character command ("EX", "@4", "GS"), optional data and CR LF; the answer is
// one text line that repeats the command, without a checksum. The driver's differences are its
// command table (request kind -> command) and its answer table (how a line is recognised).
//
// The link (letter_link_t) lives in the driver's context; one request at a time (the channel's
// access queue), no locks.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/driver_object.h"

struct comm_device_t;

#define LETTER_DATA_MAX 1024
#define LETTER_LINE_MAX 1023

// One request kind: its command and whether it carries data.
typedef struct letter_command_t {
    const char *command; // two characters
    bool data;
} letter_command_t;

// One answer recognition rule, tried in table order: the line holds `text` at `offset`.
typedef struct letter_answer_rule_t {
    uint8_t offset;
    const char *text;
    uint8_t kind;
} letter_answer_rule_t;

typedef struct letter_link_t {
    comm_device_t *channel = nullptr;
    const letter_command_t *commands = nullptr; // kind k is row k - 1
    uint32_t command_count = 0;
    const letter_answer_rule_t *rules = nullptr;
    uint32_t rule_count = 0;
    uint32_t attempts = 4;
    uint32_t timeout_ms = 4000;
    uint32_t pause_ms = 3000;
    dev_progress_callback_t callback = nullptr;
    void *user = nullptr;
    bool identified = false; // cleared by every failed attempt
    int trace = 0;
    const char *trace_name = "letter";
    // Receiver.
    uint32_t rx_state = 0;
    uint32_t rx_count = 0;
    char rx_text[LETTER_LINE_MAX + 1] = {};
} letter_link_t;

typedef struct letter_answer_t {
    uint8_t kind = 0;
    uint32_t length = 0;
    char text[LETTER_LINE_MAX + 1] = {};
} letter_answer_t;

// The request kind of a command in the link's table, 0 when it is not there.
uint8_t letter_kind(const letter_link_t *link, const char *command);

// The kind of a line by the link's rules, 0 when none matches.
uint8_t letter_recognise(const letter_link_t *link, const char *text, size_t length);

// Feeds one byte: 1 more, 0 a recognised line in answer, 13 a rejected line (CR not followed by
// LF, fewer than 2 characters, unrecognised). Characters beyond 1023 are dropped.
int letter_rx_byte(letter_link_t *link, letter_answer_t *answer, uint8_t byte);

// Writes command, data and CR LF: 87 with nothing sent for a kind outside the table, data on a
// command without data or data over 1024 characters; else the write's result.
int letter_send(letter_link_t *link, uint8_t kind, const char *data);

// Sends and reads the answer with the link's attempts (one when retry is false): progress report
// of the repetitions, the pause after an invalid answer, 1 s wait and input flush after a failed
// answer, identification forgotten after a failed attempt; an answer of another kind than
// expected is 13. timeout_ms 0: the link's.
int letter_query(letter_link_t *link, uint8_t kind, const char *data, letter_answer_t *answer,
                 uint8_t expected, uint32_t timeout_ms, bool retry);

// True when the line begins with prefix and holds at least min_length characters.
bool letter_starts(const letter_answer_t &answer, const char *prefix, size_t min_length);
// Bit `bit` of the hex digit at i (0 past the end or for another character).
unsigned letter_digit_bit(const letter_answer_t &answer, size_t i, unsigned bit);
// Decimal digit at i of a line (0 for another character or past the end).
unsigned letter_digit(const letter_answer_t *answer, size_t i);
// Two hex digits at i (0 for other characters).
unsigned letter_hex_byte(const letter_answer_t *answer, size_t i);
