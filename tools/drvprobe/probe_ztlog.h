// The open word of the rows of the loggers that report to a server path (ZT512, ZT527, ZT514,
// DEPOT-LOGGER, CARGO-LOGGER): wait=S, the seconds the loggers have to report before the
// request is made.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

#include "common/sys/time.h"
#include "drvprobe.h"

// Reads the leading wait=S words (S at most 3600, the last one counts): the index of the first
// word after them, or -1 with *error set.
inline int probe_ztlog_open_words(int count, char **words, int64_t *wait_s, std::string *error) {
    int i = 0;
    for (; i < count && std::strncmp(words[i], "wait=", 5) == 0; i++)
        if (!drvprobe_number(words[i] + 5, 0, 3600, wait_s, error)) return -1;
    return i;
}

// The rows' prepare: the wait before the request.
inline int probe_ztlog_wait(int64_t wait_s) {
    if (wait_s > 0) sys_sleep(uint32_t(wait_s) * 1000u);
    return 0;
}
