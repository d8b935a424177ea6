// The open word of the rows of the loggers that report to a server path (ZT512, ZT527, ZT514,
// DEPOT-LOGGER, CARGO-LOGGER): wait=S, the seconds the loggers have to report before the
// request is made.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "common/sys/error.h"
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

// One request of a row: its word, its request code and its records (either may be NULL).
struct probe_ztlog_verb_t {
    const char *word;
    uint32_t code;
    void *param1;
    void *param2;
    uint32_t size1 = 0; // the records' sizes (a driver with a table of typed requests)
    uint32_t size2 = 0;
};

// The verb of a request made for its kind (dev_request_make).
inline probe_ztlog_verb_t probe_ztlog_verb(const char *word, const dev_driver_request_t &made) {
    return {word, made.code, made.param1, made.param2, made.size1, made.size2};
}

// The open words, then exactly one of the verbs: 0 with the request's code and records set, or
// 87 with *error set.
inline int probe_ztlog_parse(int count, char **words, int64_t *wait_s,
                             const std::vector<probe_ztlog_verb_t> &verbs,
                             drvprobe_request_t *request, std::string *error) {
    const int i = probe_ztlog_open_words(count, words, wait_s, error);
    if (i < 0) return SYS_ERROR_INVALID_PARAMETER;
    if (i + 1 != count) {
        *error = "one request expected after the open words";
        return SYS_ERROR_INVALID_PARAMETER;
    }
    for (const probe_ztlog_verb_t &v : verbs)
        if (std::strcmp(words[i], v.word) == 0) {
            request->code = v.code;
            request->param1 = v.param1;
            request->param2 = v.param2;
            request->size1 = v.size1;
            request->size2 = v.size2;
            return 0;
        }
    *error = std::string("unknown request: \"") + words[i] + "\"";
    return SYS_ERROR_INVALID_PARAMETER;
}

// The rows' prepare: the wait before the request.
inline int probe_ztlog_wait(int64_t wait_s) {
    if (wait_s > 0) sys_sleep(uint32_t(wait_s) * 1000u);
    return 0;
}
