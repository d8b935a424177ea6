// drvprobe's ZT428 row: every request of the rain-gauge module driver.
//
//   drvprobe zt428 <path> [address=N] [factor=N] <request> [value]
//
// The rain factor (request 15) is set in the prepare hook when factor=N is given. A log read is
// made in the prepare hook and printed; the request itself then frees the set (request 17),
// taking the records off the module (command 15, firmware 1.13 and later) only for "log-take".
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>

#include "drvprobe.h"
#include "common/sys/error.h"
#include "zt7e/zt428.h"

namespace {

struct probe_zt428_records {
    uint32_t address = 0;
    int64_t factor = -1;
    bool log = false;
    uint8_t stored = 0;
    uint8_t byte = 0;
    uint16_t word = 0;
    uint32_t dword = 0;
    zt428_info_t info{};
    zt428_slot_t slots[ZT428_CHANNELS]{};
    zt428_log_t set{};
    std::string printed; // what the prepare hook read
    ~probe_zt428_records() { free(set.records); }
};

struct probe_zt428_word {
    const char *word;
    uint32_t code;
    int value; // 0 none, 1 byte, 2 16-bit, 3 32-bit, 4 a time or "now"
    bool out;
};

const probe_zt428_word k_probe_zt428_words[] = {
    {"address", ZT428_REQ_GET_ADDRESS, 0, true},  {"set-address", ZT428_REQ_SET_ADDRESS, 1, false},
    {"info", ZT428_REQ_INFO, 0, true},            {"config", ZT428_REQ_SET_CONFIG, 2, false},
    {"serial", ZT428_REQ_GET_SERIAL, 0, true},    {"set-serial", ZT428_REQ_SET_SERIAL, 2, false},
    {"time", ZT428_REQ_GET_TIME, 0, true},        {"set-time", ZT428_REQ_SET_TIME, 4, false},
    {"period", ZT428_REQ_GET_PERIOD, 0, true},    {"set-period", ZT428_REQ_SET_PERIOD, 2, false},
    {"data", ZT428_REQ_GET_DATA, 0, true},        {"reset-rain", ZT428_REQ_RESET_RAIN, 0, false},
    {"factor", ZT428_REQ_GET_FACTOR, 0, true},    {"clear-log", ZT428_REQ_CLEAR_LOG, 0, false},
    {"log", ZT428_REQ_FREE_LOG, 0, false},        {"log-take", ZT428_REQ_FREE_LOG, 0, false},
};

std::string probe_zt428_slot(uint32_t ch, const zt428_slot_t &s) {
    char line[160];
    if (s.state == ZT428_SLOT_COUNTER)
        snprintf(line, sizeof line, "  channel %u rain %u\n", ch, s.rain.counter);
    else if (s.state == ZT428_SLOT_READING)
        snprintf(line, sizeof line, "  channel %u K480 kind %u serial %04X\n", ch,
                 s.reading.kind, unsigned(s.reading.serial));
    else
        snprintf(line, sizeof line, "  channel %u none\n", ch);
    return line;
}

int probe_zt428_parse(int count, char **words, drvprobe_request_t *request, std::string *error) {
    auto r = std::make_shared<probe_zt428_records>();
    int i = 0;
    for (; i < count; i++) {
        int64_t v = 0;
        if (strncmp(words[i], "address=", 8) == 0) {
            if (!drvprobe_number(words[i] + 8, 0, 255, &v, error))
                return SYS_ERROR_INVALID_PARAMETER;
            r->address = uint32_t(v);
        } else if (strncmp(words[i], "factor=", 7) == 0) {
            if (!drvprobe_number(words[i] + 7, 0, 0xFFFFFFFFll, &r->factor, error))
                return SYS_ERROR_INVALID_PARAMETER;
        } else {
            break;
        }
    }
    if (i == count) {
        *error = "a request word expected";
        return SYS_ERROR_INVALID_PARAMETER;
    }
    const probe_zt428_word *w = nullptr;
    for (const auto &k : k_probe_zt428_words)
        if (strcmp(words[i], k.word) == 0) w = &k;
    if (w == nullptr) {
        *error = std::string("unknown request \"") + words[i] + "\"";
        return SYS_ERROR_INVALID_PARAMETER;
    }
    if ((w->value != 0) != (count - i == 2)) {
        *error = std::string("\"") + w->word + (w->value != 0 ? "\" takes one value" : "\" takes no value");
        return SYS_ERROR_INVALID_PARAMETER;
    }
    request->code = w->code;
    if (w->value != 0) {
        const char *word = words[i + 1];
        int64_t v = 0;
        if (w->value == 4 && strcmp(word, "now") == 0)
            v = int64_t(time(nullptr));
        else if (!drvprobe_number(word, 0, w->value == 1 ? 255 : w->value == 2 ? 65535 : 0xFFFFFFFFll, &v, error))
            return SYS_ERROR_INVALID_PARAMETER;
        r->byte = uint8_t(v);
        r->word = uint16_t(v);
        r->dword = uint32_t(v);
    }
    switch (w->code) {
    case ZT428_REQ_GET_ADDRESS:
        drvprobe_request_set(request, dev_request_make<zt428_get_address_request>(&r->byte));
        break;
    case ZT428_REQ_SET_ADDRESS:
        drvprobe_request_set(request, dev_request_make<zt428_set_address_request>(&r->byte));
        break;
    case ZT428_REQ_INFO:
        drvprobe_request_set(request, dev_request_make<zt428_info_request>(&r->info));
        break;
    case ZT428_REQ_SET_CONFIG:
        drvprobe_request_set(request, dev_request_make<zt428_set_config_request>(&r->word));
        break;
    case ZT428_REQ_GET_SERIAL:
        drvprobe_request_set(request, dev_request_make<zt428_get_serial_request>(&r->word));
        break;
    case ZT428_REQ_SET_SERIAL:
        drvprobe_request_set(request, dev_request_make<zt428_set_serial_request>(&r->word));
        break;
    case ZT428_REQ_GET_TIME:
        drvprobe_request_set(request, dev_request_make<zt428_get_time_request>(&r->dword));
        break;
    case ZT428_REQ_SET_TIME:
        drvprobe_request_set(request, dev_request_make<zt428_set_time_request>(&r->dword));
        break;
    case ZT428_REQ_GET_PERIOD:
        drvprobe_request_set(request, dev_request_make<zt428_get_period_request>(&r->word));
        break;
    case ZT428_REQ_SET_PERIOD:
        drvprobe_request_set(request, dev_request_make<zt428_set_period_request>(&r->word));
        break;
    case ZT428_REQ_GET_DATA:
        drvprobe_request_set(request, dev_request_make<zt428_get_data_request>(&r->slots));
        break;
    case ZT428_REQ_GET_FACTOR:
        drvprobe_request_set(request, dev_request_make<zt428_get_factor_request>(&r->dword));
        break;
    case ZT428_REQ_FREE_LOG:
        r->log = true;
        r->stored = strcmp(w->word, "log-take") == 0;
        drvprobe_request_set(request,
                             dev_request_make<zt428_free_log_request>(&r->stored, &r->set));
        break;
    default: // requests without records
        break;
    }
    request->open_param = &r->address;
    request->records = r;
    return 0;
}

int probe_zt428_prepare(void *context, drvprobe_request_t *request) {
    auto *r = static_cast<probe_zt428_records *>(request->records.get());
    if (r->factor >= 0) {
        uint32_t f = uint32_t(r->factor);
        const int rc = dev_request_run<zt428_set_factor_request>(dev_zt428_driver, context, &f);
        if (rc != 0) return rc;
    }
    if (!r->log) return 0;
    const int rc = dev_request_run<zt428_get_log_request>(dev_zt428_driver, context, &r->set);
    if (rc != 0) return rc;
    char line[64];
    snprintf(line, sizeof line, "%u records\n", unsigned(r->set.count));
    r->printed = line;
    for (uint32_t i = 0; i < r->set.count; i++) {
        snprintf(line, sizeof line, "record %u time %u\n", i, r->set.records[i].time);
        r->printed += line;
        for (uint32_t ch = 0; ch < ZT428_CHANNELS; ch++)
            r->printed += probe_zt428_slot(ch, r->set.records[i].slots[ch]);
    }
    return 0;
}

void probe_zt428_print(const drvprobe_request_t *request, FILE *out) {
    const auto *r = static_cast<const probe_zt428_records *>(request->records.get());
    switch (request->code) {
    case ZT428_REQ_GET_ADDRESS:
        fprintf(out, "address %u\n", unsigned(r->byte));
        break;
    case ZT428_REQ_INFO:
        fprintf(out, "version %u.%02u of %02u.%02u.%04u serial %u word %u\n", r->info.major,
                r->info.minor, r->info.day, r->info.month, r->info.year, r->info.serial,
                r->info.word);
        break;
    case ZT428_REQ_GET_SERIAL:
        fprintf(out, "serial %u\n", unsigned(r->word));
        break;
    case ZT428_REQ_GET_PERIOD:
        fprintf(out, "log period %u\n", unsigned(r->word));
        break;
    case ZT428_REQ_GET_TIME:
        fprintf(out, "time %u\n", r->dword);
        break;
    case ZT428_REQ_GET_FACTOR:
        fprintf(out, "rain factor %u\n", r->dword);
        break;
    case ZT428_REQ_GET_DATA:
        for (uint32_t ch = 0; ch < ZT428_CHANNELS; ch++)
            fputs(probe_zt428_slot(ch, r->slots[ch]).c_str(), out);
        break;
    case ZT428_REQ_FREE_LOG:
        fputs(r->printed.c_str(), out);
        if (r->stored) fputs("taken off the module\n", out);
        break;
    default:
        fprintf(out, "done\n");
        break;
    }
}

} // namespace

extern const drvprobe_row_t drvprobe_row_zt428 = {
    .name = "zt428",
    .driver = &dev_zt428_driver,
    .usage = "  open words (first): address=N (default 0), factor=N (rain factor, set first)\n"
             "  info | serial | address | time | period | data | factor\n"
             "  set-address N | config SN | set-serial SN | set-time SECONDS|now | set-period N\n"
             "  reset-rain | clear-log\n"
             "  log | log-take   the log read and printed; log-take then takes it off the module\n",
    .parse = probe_zt428_parse,
    .prepare = probe_zt428_prepare,
    .print = probe_zt428_print,
};
