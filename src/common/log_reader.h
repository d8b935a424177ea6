// The log reader: turns the text lines of a file log back into entries (time, level, text),
// so that a client can be shown the server's log filtered by level and time.
//
// A line reads "YYYY.MM.DD hh:mm:ss.mmm LVL text" (the text at offset 28) or, without the
// milliseconds, "YYYY.MM.DD hh:mm:ss LVL text" (the text at offset 24). LVL is CRT, ERR, WRN,
// NTC, INF or DBG (levels 2..7); any other line is skipped, as is a line longer than
// LOG_READER_LINE_MAX characters. Only the file named by the log is read (not its ".old").
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/log.h"
#include "common/pbuf.h"

#define LOG_READER_LINE_MAX 512
#define LOG_ENTRY_TEXT_MAX 255

typedef struct log_entry_t {
    int32_t time; // seconds since 1970, from the line's local time
    char *text;   // owned, at most LOG_ENTRY_TEXT_MAX characters
    int32_t level;
    struct log_entry_t *next;
} log_entry_t;

// The entries run from the newest (first) to the oldest.
typedef struct log_list_t {
    int32_t level; // level limit the list was read with
    uint32_t count;
    log_entry_t *first; // owned
} log_list_t;

// A client's read request: when since_start is set the engine's start time replaces start.
typedef struct log_read_request_t {
    int32_t level;
    int32_t start;
    int8_t since_start;
} log_read_request_t;

void log_list_init(log_list_t *list);
void log_list_free(log_list_t *list);

// Adds the lines of a file log whose level is at most level_limit and whose time is at least
// start_time, newest first. Any other sink: 0 and nothing added. The file cannot be opened:
// its system code; out of memory: 8.
int log_file_read(const sys_log_t *log, log_list_t *out, int32_t level_limit, int32_t start_time);

// One line (without its line feed): 0 and the fields when it is a well-formed log line, -1
// otherwise. *text points into line; the text may be empty and is not cut.
int log_line_parse(const char *line, size_t len, int32_t *level, int32_t *time, const char **text,
                   size_t *text_len);

// Field functions of the two records (mode and accumulator as in pbuf.h). Decoding a list
// into a list that holds entries first frees them.
int log_entry_serialize(pbuf_t *pb, int mode, log_read_request_t *request, uint32_t *size);
int log_list_serialize(pbuf_t *pb, int mode, log_list_t *list, uint32_t *size);
