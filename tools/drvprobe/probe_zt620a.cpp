// drvprobe's ZT620A and ZT620B rows: every request of the two drivers by its word, after the
// controller's bus address.
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "drvprobe.h"
#include "common/sys/error.h"
#include "zt620/zt620a.h"

namespace {

struct probe_zt620a_records {
    uint32_t address = 0;
    uint32_t time = 0;
    zt62x_outside_air_t air{0, 0};
    zt62x_ident_t ident{};
    zt62x_flash_error_t flash{};
    zt62x_firmware_t firmware{};
    std::vector<uint8_t> image;
    zt620a_state_t state{};
    zt620a_settings_t settings{};
    zt620a_log_request_t log_request{};
    zt620a_log_answer_t log{};
    uint8_t memory_buffer[4096]{};
    zt620a_memory_t memory{};
    vqxs_zt62x_gas_set_t gas{};
    ~probe_zt620a_records() { delete[] log.records; }
};

const char k_probe_zt620a_usage[] =
    "  ADDRESS (0-99), then one of:\n"
    "  cmd229 | boot | ident | clock | set-clock SECONDS|now | firmware FILE (65536 bytes)\n"
    "  (zt620a only:) state | settings | rewrite-settings (reads, then writes the same)\n"
    "  (zt620a only:) clock-set SECONDS|now (its own clock order, with the year)\n"
    "  log FROM [TO [SELECTOR]] | erase-log | outside-air RH T (tenths) | init | memory\n"
    "  gas INTERNAL INT_CO2 EXTERNAL EXT_CO2\n";

int probe_zt620a_parse(int count, char **words, drvprobe_request_t *request, std::string *error) {
    if (count < 2) {
        *error = "an address and a request expected";
        return SYS_ERROR_INVALID_PARAMETER;
    }
    auto rec = std::make_shared<probe_zt620a_records>();
    int64_t a = 0, b = 0, c = 0, d = 0;
    auto number = [&](int i, int64_t min, int64_t max, int64_t *v) {
        return i < count && drvprobe_number(words[i], min, max, v, error);
    };
    if (!number(0, 0, 99, &a)) return SYS_ERROR_INVALID_PARAMETER;
    rec->address = uint32_t(a);
    request->open_param = &rec->address;
    request->records = rec;
    const std::string verb = words[1];
    const int n = count - 2; // words after the verb
    probe_zt620a_records &r = *rec;
    const struct simple {
        const char *word;
        dev_driver_request_t made;
    } simples[] = {
        {"cmd229", dev_request_make<zt62x_cmd229_request>()},
        {"boot", dev_request_make<zt62x_boot_ident_request>(&r.ident)},
        {"ident", dev_request_make<zt62x_ident_request>(&r.ident)},
        {"clock", dev_request_make<zt62x_clock_get_request>(&r.time)},
        {"state", dev_request_make<zt620a_state_request>(&r.state)},
        {"settings", dev_request_make<zt620a_settings_read_request>(&r.settings)},
        {"erase-log", dev_request_make<zt620a_log_erase_request>()},
        {"init", dev_request_make<zt620a_init_request>()},
        {"memory", dev_request_make<zt620a_memory_request>(&r.memory)},
    };
    rec->memory = zt620a_memory_t{rec->memory_buffer, sizeof rec->memory_buffer, 0};
    for (const simple &s : simples) {
        if (verb != s.word || n != 0) continue;
        drvprobe_request_set(request, s.made);
        return 0;
    }
    if ((verb == "set-clock" || verb == "clock-set") && n == 1) {
        if (strcmp(words[2], "now") == 0) {
            rec->time = uint32_t(time(nullptr));
        } else if (number(2, 0, 0xFFFFFFFELL, &b)) {
            rec->time = uint32_t(b);
        } else {
            return SYS_ERROR_INVALID_PARAMETER;
        }
        // set-clock is the common order (month to second), clock-set the ZT620A's with the year.
        drvprobe_request_set(request, verb == "set-clock"
                                          ? dev_request_make<zt62x_clock_set_request>(&rec->time)
                                          : dev_request_make<zt620a_clock_set_request>(&rec->time));
    } else if (verb == "rewrite-settings" && n == 0) {
        drvprobe_request_set(request, dev_request_make<zt620a_settings_write_request>(&rec->settings));
        request->notice = "the settings are read first and written back unchanged";
    } else if (verb == "log" && n >= 1 && n <= 3) {
        if (!number(2, 0, 0xFFFFFFFFLL, &b)) return SYS_ERROR_INVALID_PARAMETER;
        c = 0x7FFFFFFF;
        d = 2;
        if (n >= 2 && !number(3, 0, 0xFFFFFFFFLL, &c)) return SYS_ERROR_INVALID_PARAMETER;
        if (n == 3 && !number(4, 0, 0xFFFF, &d)) return SYS_ERROR_INVALID_PARAMETER;
        rec->log_request = zt620a_log_request_t{uint32_t(b), uint32_t(c), uint16_t(d)};
        drvprobe_request_set(request,
                             dev_request_make<zt620a_log_read_request>(&rec->log_request, &rec->log));
    } else if (verb == "outside-air" && n == 2) {
        if (!number(2, -32768, 32767, &b) || !number(3, -32768, 32767, &c))
            return SYS_ERROR_INVALID_PARAMETER;
        rec->air = zt62x_outside_air_t{int16_t(b), int16_t(c)};
        drvprobe_request_set(request, dev_request_make<zt620a_outside_air_request>(&rec->air));
    } else if (verb == "gas" && n == 4) {
        int64_t e = 0;
        if (!number(2, 0, 1, &b) || !number(3, -32768, 32767, &c) || !number(4, 0, 1, &d) ||
            !number(5, -32768, 32767, &e)) {
            return SYS_ERROR_INVALID_PARAMETER;
        }
        rec->gas = vqxs_zt62x_gas_set_t{uint32_t(b), int16_t(c), 0, uint32_t(d), int16_t(e), 0};
        drvprobe_request_set(request, dev_request_make<zt620a_gas_set_request>(&rec->gas));
    } else if (verb == "firmware" && n == 1) {
        FILE *f = fopen(words[2], "rb");
        if (f == nullptr) {
            *error = std::string("cannot read ") + words[2];
            return SYS_ERROR_INVALID_PARAMETER;
        }
        uint8_t buf[4096];
        size_t got;
        while ((got = fread(buf, 1, sizeof buf, f)) > 0) rec->image.insert(rec->image.end(), buf, buf + got);
        fclose(f);
        // The driver refuses any other length before sending anything.
        rec->firmware = zt62x_firmware_t{rec->image.data(), uint32_t(rec->image.size())};
        drvprobe_request_set(request,
                             dev_request_make<zt62x_firmware_request>(&rec->firmware, &rec->flash));
    } else {
        *error = "unknown request: " + verb;
        return SYS_ERROR_INVALID_PARAMETER;
    }
    return 0;
}

// The ZT620B, and the family's common descriptor, have only the common requests: their rows
// refuse the ZT620A's own words.
int probe_zt620b_parse(int count, char **words, drvprobe_request_t *request, std::string *error) {
    const int r = probe_zt620a_parse(count, words, request, error);
    if (r != 0 || request->code <= ZT62X_REQ_IDENT) return r;
    *error = std::string("the ZT620B has no request ") + words[1];
    return SYS_ERROR_INVALID_PARAMETER;
}

// The blocks' layout comes from the identification; rewrite-settings reads the record first.
int probe_zt620a_prepare(void *context, drvprobe_request_t *request) {
    const uint32_t code = request->code;
    if (code != ZT620A_REQ_STATE && code != ZT620A_REQ_SETTINGS_READ && code != ZT620A_REQ_SETTINGS_WRITE) return 0;
    auto *rec = static_cast<probe_zt620a_records *>(request->records.get());
    int r = dev_request_run<zt620a_ident_request>(dev_zt620a_driver, context, &rec->ident);
    if (r != 0 || code != ZT620A_REQ_SETTINGS_WRITE) return r;
    return dev_request_run<zt620a_settings_read_request>(dev_zt620a_driver, context, &rec->settings);
}

void probe_zt620a_print(const drvprobe_request_t *request, FILE *out) {
    const auto *rec = static_cast<const probe_zt620a_records *>(request->records.get());
    switch (request->code) {
    case ZT62X_REQ_BOOT_IDENT:
    case ZT62X_REQ_IDENT: {
        const zt62x_ident_t &i = rec->ident;
        fprintf(out, "rom %u.%u %02u.%02u.%04u\n", i.rom_major, i.rom_minor, i.rom_day, i.rom_month, i.rom_year);
        if (request->code == ZT62X_REQ_IDENT) {
            fprintf(out, "application state %u model %c flash %u.%02u %02u.%02u.%04u layout %u\n", i.app_state,
                    i.model != 0 ? i.model : '-', i.flash_major, i.flash_minor, i.flash_day, i.flash_month,
                    i.flash_year, i.layout);
        }
        break;
    }
    case ZT62X_REQ_CLOCK_GET: {
        const time_t t = time_t(rec->time);
        struct tm tm {};
        gmtime_r(&t, &tm);
        char text[32];
        strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &tm);
        fprintf(out, "clock %s (%u)\n", text, rec->time);
        break;
    }
    case ZT62X_REQ_FIRMWARE: fprintf(out, "result value %u byte 0x%02x\n", rec->flash.value, rec->flash.byte); break;
    case ZT620A_REQ_STATE: {
        const zt620a_state_t &s = rec->state;
        static const char *const names[12] = {"rh", "t_air", "t_wet", "t_compost", "t_compost1", "t_compost2",
                                              "t_compost3", "t_compost4", "t_heater", "t_cooler", "co2", "value_11"};
        fprintf(out, "clock %u alarms 0x%04x analog_out %d log %d..%d newest %u\n", s.clock, uint16_t(s.alarms),
                s.analog_out, s.log_first, s.log_last, s.log_newest);
        for (int i = 0; i < 12; i++) {
            if (s.valid[i] != 0) fprintf(out, "%s %d\n", names[i], s.values[i]);
        }
        fprintf(out, "outputs heating %u cooling %u humidifying %u drying %u steam %u ventilation %u air %u\n",
                s.heating, s.cooling, s.humidifying, s.drying, s.steam, s.ventilation, s.fresh_air);
        break;
    }
    case ZT620A_REQ_SETTINGS_READ:
        fprintf(out, "layout %u hw_f 0x%06x phase %u %u %u ...\n", rec->settings.layout, rec->settings.hw_f,
                rec->settings.phase[0], rec->settings.phase[1], rec->settings.phase[2]);
        break;
    case ZT620A_REQ_LOG_READ:
        fprintf(out, "records %u\n", rec->log.record_count);
        for (unsigned i = 0; rec->log.records != nullptr && i < rec->log.record_count; i++) {
            const zt620a_log_record_t &r = rec->log.records[i];
            fprintf(out, "%u skip %u phase %u rh %d t_air %d t_compost %d co2 %d\n", r.time, r.skip, r.phase, r.rh,
                    r.t_air, r.t_compost, r.co2);
        }
        break;
    case ZT620A_REQ_MEMORY:
        fprintf(out, "%s\n", drvprobe_hex(rec->memory.buffer, rec->memory.length).c_str());
        break;
    default: fprintf(out, "done\n"); break;
    }
}

} // namespace

extern const drvprobe_row_t drvprobe_row_zt620a;
extern const drvprobe_row_t drvprobe_row_zt620b;
extern const drvprobe_row_t drvprobe_row_zt62x;
const drvprobe_row_t drvprobe_row_zt620a = {"zt620a", &dev_zt620a_driver, k_probe_zt620a_usage, probe_zt620a_parse,
                                            probe_zt620a_prepare, probe_zt620a_print};
const drvprobe_row_t drvprobe_row_zt620b = {"zt620b", &dev_zt620b_driver, k_probe_zt620a_usage, probe_zt620b_parse,
                                            nullptr, probe_zt620a_print};
const drvprobe_row_t drvprobe_row_zt62x = {"zt62x", &dev_zt62x_driver, k_probe_zt620a_usage, probe_zt620b_parse,
                                           nullptr, probe_zt620a_print};
