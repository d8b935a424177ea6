// drvprobe's ZT684 row: every request of the weather station driver.
//
//   drvprobe zt684 <path> [mode=N] <request> [values]
//
// The prepare hook asks the station's info first (the settings follow its feature level). A
// settings write reads the settings first and changes only the fields named. A log read is made
// in the prepare hook and printed, the request itself frees the set (request 22); "reading N"
// reads the current data in the prepare hook and turns slot N into its K480 reading (request
// 23). The settings' PIN, passwords and GPRS user are shown only as set or empty.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "drvprobe.h"
#include "common/sys/error.h"
#include "zt7e/zt684.h"

namespace {

struct probe_zt684_edit {
    std::string key, value;
};

struct probe_zt684_records {
    zt684_open_t open{0, 0};
    std::vector<probe_zt684_edit> edits;
    std::string firmware;
    uint16_t word = 0;
    uint32_t dword = 0;
    zt684_clock_t clock{};
    uint8_t six[6] = {};
    zt684_info_t info{};
    zt684_settings_t settings{};
    zt684_calibration_t calibration{};
    zt684_status_t status{};
    zt684_data_t data{};
    zt684_log_range_t range{};
    zt684_log_t set{};
    zt684_log_status_t log_status{};
    uint32_t slot = 0;
    k480_data_t reading{};
    std::string printed; // what the prepare hook read
    ~probe_zt684_records() { free(set.records); }
};

struct probe_zt684_word {
    const char *word;
    uint32_t code;
    int values; // -1: any number of KEY=VALUE words
};

const probe_zt684_word k_probe_zt684_words[] = {
    {"info", ZT684_REQ_INFO, 0},
    {"serial", ZT684_REQ_GET_SERIAL, 0},
    {"set-serial", ZT684_REQ_SET_SERIAL, 1},
    {"clock", ZT684_REQ_GET_CLOCK, 0},
    {"set-clock", ZT684_REQ_SET_CLOCK, 5},
    {"command4", ZT684_REQ_COMMAND4, 0},
    {"command5", ZT684_REQ_COMMAND5, 0},
    {"restart", ZT684_REQ_RESTART, 0},
    {"firmware", ZT684_REQ_FIRMWARE, 1},
    {"time", ZT684_REQ_GET_TIME, 0},
    {"set-time", ZT684_REQ_SET_TIME, 1},
    {"reset-rain", ZT684_REQ_RESET_RAIN, 0},
    {"settings", ZT684_REQ_GET_SETTINGS, 0},
    {"set-settings", ZT684_REQ_SET_SETTINGS, -1},
    {"calibration", ZT684_REQ_GET_CALIBRATION, 0},
    {"set-calibration", ZT684_REQ_SET_CALIBRATION, 1},
    {"status", ZT684_REQ_GET_STATUS, 0},
    {"data", ZT684_REQ_GET_DATA, 0},
    {"log", ZT684_REQ_FREE_LOG, 2},
    {"log-status", ZT684_REQ_GET_LOG_STATUS, 0},
    {"clear-log", ZT684_REQ_CLEAR_LOG, 0},
    {"reading", ZT684_REQ_SLOT_READING, 1},
};

const char *const k_probe_zt684_keys[] = {"id",  "period", "offset", "mode", "pin", "data-password",
                                          "settings-password", "apn", "gprs-user",
                                          "gprs-password", "ip", "port", nullptr};

template <size_t N> void probe_zt684_text(char (&field)[N], const std::string &value) {
    snprintf(field, N, "%s", value.c_str());
}

int probe_zt684_apply(zt684_settings_t *s, const probe_zt684_edit &e) {
    const long v = strtol(e.value.c_str(), nullptr, 10);
    if (e.key == "id") probe_zt684_text(s->station_id, e.value);
    else if (e.key == "period") s->log_period = uint16_t(v);
    else if (e.key == "offset") s->utc_offset = uint8_t(v);
    else if (e.key == "mode") s->registration_mode = uint8_t(v);
    else if (e.key == "pin") probe_zt684_text(s->gsm_pin, e.value);
    else if (e.key == "data-password") probe_zt684_text(s->data_password, e.value);
    else if (e.key == "settings-password") probe_zt684_text(s->settings_password, e.value);
    else if (e.key == "apn") probe_zt684_text(s->gprs_apn, e.value);
    else if (e.key == "gprs-user") probe_zt684_text(s->gprs_user, e.value);
    else if (e.key == "gprs-password") probe_zt684_text(s->gprs_password, e.value);
    else if (e.key == "ip") probe_zt684_text(s->target_ip, e.value);
    else if (e.key == "port") probe_zt684_text(s->target_port, e.value);
    else
        return SYS_ERROR_INVALID_PARAMETER;
    return 0;
}

std::string probe_zt684_slots(const zt684_data_t &d) {
    std::string out;
    char line[96];
    snprintf(line, sizeof line, "time %u end %u\n", d.time, d.end_time);
    out += line;
    for (uint32_t i = 0; i < ZT684_SLOTS; i++) {
        k480_data_t k;
        zt684_slot_reading(&d.slots[i], &k);
        snprintf(line, sizeof line, "  slot %u type %u K480 kind %u\n", i + 1, d.slots[i].type, k.kind);
        out += line;
    }
    return out;
}

int probe_zt684_parse(int count, char **words, drvprobe_request_t *request, std::string *error) {
    auto r = std::make_shared<probe_zt684_records>();
    int i = 0;
    int64_t v = 0;
    if (i < count && strncmp(words[i], "mode=", 5) == 0) {
        if (!drvprobe_number(words[i] + 5, 0, 255, &v, error)) return SYS_ERROR_INVALID_PARAMETER;
        r->open.comm_mode = uint8_t(v);
        i++;
    }
    if (i == count) {
        *error = "a request word expected";
        return SYS_ERROR_INVALID_PARAMETER;
    }
    const probe_zt684_word *w = nullptr;
    for (const auto &k : k_probe_zt684_words)
        if (strcmp(words[i], k.word) == 0) w = &k;
    if (w == nullptr) {
        *error = std::string("unknown request \"") + words[i] + "\"";
        return SYS_ERROR_INVALID_PARAMETER;
    }
    const int values = count - i - 1;
    char **val = words + i + 1;
    if (w->values >= 0 && values != w->values) {
        *error = std::string("\"") + w->word + "\" takes " + std::to_string(w->values) + " values";
        return SYS_ERROR_INVALID_PARAMETER;
    }
    request->code = w->code;
    switch (w->code) {
    case ZT684_REQ_INFO:
        drvprobe_request_set(request, dev_request_make<zt684_info_request>(&r->info));
        break;
    case ZT684_REQ_GET_SERIAL:
        drvprobe_request_set(request, dev_request_make<zt684_get_serial_request>(&r->word));
        break;
    case ZT684_REQ_SET_SERIAL:
        if (!drvprobe_number(val[0], 0, 65535, &v, error)) return SYS_ERROR_INVALID_PARAMETER;
        r->word = uint16_t(v);
        drvprobe_request_set(request, dev_request_make<zt684_set_serial_request>(&r->word));
        break;
    case ZT684_REQ_GET_CLOCK:
        drvprobe_request_set(request, dev_request_make<zt684_get_clock_request>(&r->clock));
        break;
    case ZT684_REQ_SET_CLOCK: {
        const int64_t max[5] = {12, 31, 23, 59, 59};
        uint8_t *field[5] = {&r->clock.month, &r->clock.day, &r->clock.hour, &r->clock.minute,
                             &r->clock.second};
        for (int k = 0; k < 5; k++) {
            if (!drvprobe_number(val[k], k < 2 ? 1 : 0, max[k], &v, error))
                return SYS_ERROR_INVALID_PARAMETER;
            *field[k] = uint8_t(v);
        }
drvprobe_request_set(request, dev_request_make<zt684_set_clock_request>(&r->clock));
        break;
    }
    case ZT684_REQ_FIRMWARE: {
        std::ifstream in(val[0], std::ios::binary);
        if (!in) {
            *error = std::string("cannot read \"") + val[0] + "\"";
            return SYS_ERROR_INVALID_PARAMETER;
        }
        r->firmware.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        drvprobe_request_set(request,
                             dev_request_make<zt684_firmware_request>(dev_bytes<const char>{
                                 r->firmware.c_str(), uint32_t(r->firmware.size() + 1)}));
        break;
    }
    case ZT684_REQ_GET_TIME:
        drvprobe_request_set(request, dev_request_make<zt684_get_time_request>(&r->dword));
        break;
    case ZT684_REQ_SET_TIME:
        if (strcmp(val[0], "now") == 0)
            v = int64_t(time(nullptr));
        else if (!drvprobe_number(val[0], 0, 0xFFFFFFFEll, &v, error))
            return SYS_ERROR_INVALID_PARAMETER;
        r->dword = uint32_t(v);
        drvprobe_request_set(request, dev_request_make<zt684_set_time_request>(&r->dword));
        break;
    case ZT684_REQ_GET_SETTINGS:
        drvprobe_request_set(request, dev_request_make<zt684_get_settings_request>(&r->settings));
        break;
    case ZT684_REQ_SET_SETTINGS:
        if (values == 0) {
            *error = "set-settings takes KEY=VALUE words";
            return SYS_ERROR_INVALID_PARAMETER;
        }
        for (int k = 0; k < values; k++) {
            const char *eq = strchr(val[k], '=');
            bool known = false;
            if (eq != nullptr)
                for (const char *const *key = k_probe_zt684_keys; *key != nullptr; key++)
                    known = known || std::string(val[k], size_t(eq - val[k])) == *key;
            if (!known) {
                *error = std::string("unknown setting \"") + val[k] + "\"";
                return SYS_ERROR_INVALID_PARAMETER;
            }
            r->edits.push_back({std::string(val[k], size_t(eq - val[k])), eq + 1});
        }
drvprobe_request_set(request, dev_request_make<zt684_set_settings_request>(&r->settings));
        break;
    case ZT684_REQ_GET_CALIBRATION:
drvprobe_request_set(request, dev_request_make<zt684_get_calibration_request>(&r->calibration));
        break;
    case ZT684_REQ_SET_CALIBRATION: {
        const std::string hex = val[0];
        if (hex.size() != 12 || hex.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) {
            *error = "set-calibration takes 12 hex digits";
            return SYS_ERROR_INVALID_PARAMETER;
        }
        for (int k = 0; k < 6; k++)
            r->six[k] = uint8_t(strtoul(hex.substr(size_t(2 * k), 2).c_str(), nullptr, 16));
drvprobe_request_set(request, dev_request_make<zt684_set_calibration_request>(&r->six));
        break;
    }
    case ZT684_REQ_GET_STATUS:
drvprobe_request_set(request, dev_request_make<zt684_get_status_request>(&r->status));
        break;
    case ZT684_REQ_GET_DATA:
        drvprobe_request_set(request, dev_request_make<zt684_get_data_request>(&r->data));
        break;
    case ZT684_REQ_FREE_LOG:
        if (!drvprobe_number(val[0], 0, 0x7FFFFFFFll, &v, error))
            return SYS_ERROR_INVALID_PARAMETER;
        r->range.use_from = 1;
        r->range.from = uint32_t(v);
        r->range.use_to = 0;
        if (!drvprobe_number(val[1], 1, 65535, &v, error)) return SYS_ERROR_INVALID_PARAMETER;
        r->range.count = uint16_t(v);
drvprobe_request_set(request, dev_request_make<zt684_free_log_request>(&r->set));
        break;
    case ZT684_REQ_GET_LOG_STATUS:
drvprobe_request_set(request, dev_request_make<zt684_get_log_status_request>(&r->log_status));
        break;
    case ZT684_REQ_SLOT_READING:
        if (!drvprobe_number(val[0], 1, ZT684_SLOTS, &v, error)) return SYS_ERROR_INVALID_PARAMETER;
        r->slot = uint32_t(v);
        // The slot is chosen once the data are read (the prepare hook).
        drvprobe_request_set(request, dev_request_make<zt684_slot_reading_request>(&r->data.slots[0], &r->reading));
        break;
    default:
        break;
    }
    request->open_param = &r->open;
    request->records = r;
    return 0;
}

// A request of kind K on the opened driver.
template <class K, class... R> int probe_zt684_call(void *context, R... records) {
    return dev_request_run<K>(dev_zt684_driver, context, records...);
}

int probe_zt684_prepare(void *context, drvprobe_request_t *request) {
    auto *r = static_cast<probe_zt684_records *>(request->records.get());
    int rc = probe_zt684_call<zt684_info_request>(context, &r->info);
    if (rc != 0) return rc;
    switch (request->code) {
    case ZT684_REQ_SET_SETTINGS:
        if ((rc = probe_zt684_call<zt684_get_settings_request>(context, &r->settings)) != 0)
            return rc;
        for (const probe_zt684_edit &e : r->edits)
            if ((rc = probe_zt684_apply(&r->settings, e)) != 0) return rc;
        return 0;
    case ZT684_REQ_FREE_LOG: {
        if ((rc = probe_zt684_call<zt684_get_log_request>(context, &r->range, &r->set)) != 0) return rc;
        char line[64];
        snprintf(line, sizeof line, "%u records\n", r->set.count);
        r->printed = line;
        for (uint32_t i = 0; i < r->set.count; i++) {
            const zt684_log_record_t &rec = r->set.records[i];
            snprintf(line, sizeof line, "record %u (%s)\n", rec.number,
                     rec.kind == ZT684_LOG_INSTANT ? "instant" : "statistics");
            r->printed += line + probe_zt684_slots(rec.data);
        }
        return 0;
    }
    case ZT684_REQ_SLOT_READING:
        if ((rc = probe_zt684_call<zt684_get_data_request>(context, &r->data)) != 0) return rc;
        request->param1 = &r->data.slots[r->slot - 1];
        return 0;
    default:
        return 0;
    }
}

const char *probe_zt684_secret(const char *text) {
    return text[0] != 0 ? "(set)" : "(empty)";
}

void probe_zt684_print(const drvprobe_request_t *request, FILE *out) {
    const auto *r = static_cast<const probe_zt684_records *>(request->records.get());
    switch (request->code) {
    case ZT684_REQ_INFO:
        fprintf(out, "version %u.%02u of %02u.%02u.%04u serial %u level %u", r->info.major,
                r->info.minor, r->info.day, r->info.month, r->info.year, r->info.serial, r->info.level);
        if (r->info.second_present)
            fprintf(out, " second processor %u.%02u", r->info.second_major, r->info.second_minor);
        fputc('\n', out);
        break;
    case ZT684_REQ_GET_SERIAL:
        fprintf(out, "serial %u\n", unsigned(r->word));
        break;
    case ZT684_REQ_GET_CLOCK:
        fprintf(out, "clock %02u.%02u %02u:%02u:%02u.%02u\n", r->clock.day, r->clock.month,
                r->clock.hour, r->clock.minute, r->clock.second, r->clock.hundredths);
        break;
    case ZT684_REQ_GET_TIME:
        fprintf(out, "station time %u\n", r->dword);
        break;
    case ZT684_REQ_GET_SETTINGS: {
        const zt684_settings_t &s = r->settings;
        fprintf(out, "station \"%s\" period %u s offset %u h mode %u rain calibration %u\n",
                s.station_id, s.log_period, s.utc_offset, s.registration_mode, s.rain_calibration);
        fprintf(out, "pin %s data password %s settings password %s\n", probe_zt684_secret(s.gsm_pin),
                probe_zt684_secret(s.data_password), probe_zt684_secret(s.settings_password));
        fprintf(out, "smsc \"%s\" base \"%s\" service \"%s\"\n", s.smsc, s.base_number,
                s.service_number);
        fprintf(out, "apn \"%s\" user %s password %s target %s:%s\n", s.gprs_apn,
                probe_zt684_secret(s.gprs_user), probe_zt684_secret(s.gprs_password), s.target_ip,
                s.target_port);
        break;
    }
    case ZT684_REQ_GET_CALIBRATION:
        fprintf(out, "calibration value %u\n", unsigned(r->calibration.value));
        break;
    case ZT684_REQ_GET_STATUS:
        fprintf(out, "station \"%s\" time %u newest record %u log %u records in %u bytes\n",
                r->status.station_id, r->status.station_time, r->status.newest_record,
                r->status.log.count, r->status.log.byte_size);
        break;
    case ZT684_REQ_GET_DATA:
        fputs(probe_zt684_slots(r->data).c_str(), out);
        break;
    case ZT684_REQ_FREE_LOG:
        fputs(r->printed.c_str(), out);
        break;
    case ZT684_REQ_GET_LOG_STATUS:
        fprintf(out, "log %u records in %u bytes, first %u last %u\n", r->log_status.count,
                r->log_status.byte_size, r->log_status.first, r->log_status.last);
        break;
    case ZT684_REQ_SLOT_READING:
        fprintf(out, "slot %u K480 kind %u serial %04X\n", r->slot, r->reading.kind,
                unsigned(r->reading.serial));
        break;
    default:
        fprintf(out, "done\n");
        break;
    }
}

} // namespace

extern const drvprobe_row_t drvprobe_row_zt684 = {
    .name = "zt684",
    .driver = &dev_zt684_driver,
    .usage = "  open word (first): mode=N (communication mode, default 0)\n"
             "  info | serial | clock | time | settings | calibration | status | data | log-status\n"
             "  set-serial N | set-clock MONTH DAY HOUR MINUTE SECOND | set-time SECONDS|now\n"
             "  set-settings KEY=VALUE...   id, period, offset, mode, pin, data-password,\n"
             "    settings-password, apn, gprs-user, gprs-password, ip, port (read first)\n"
             "  set-calibration HEX12 | command4 | command5 | restart | reset-rain | clear-log\n"
             "  firmware FILE   S-record file\n"
             "  log FROM COUNT  records from a record number\n"
             "  reading N       slot N of the current data as a K480 reading\n",
    .parse = probe_zt684_parse,
    .prepare = probe_zt684_prepare,
    .print = probe_zt684_print,
};
