// drvprobe's ZT620C, ZT620D and ZT620E rows: every request of the three controller drivers on
// a ZT620 bus path, the controller chosen by its bus address.
//
// Requests that follow the data layout (state, settings, log) identify the controller first in
// the prepare hook unless layout=N is given; a settings write reads the settings first (the
// ZT620E has no settings read: its fields not given are sent as 0) and changes only the fields
// named on the line.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "drvprobe.h"
#include "common/sys/error.h"
#include "zt620/zt620c.h"
#include "zt620/zt620d.h"
#include "zt620/zt620e.h"

namespace {

enum probe_zt620_model { probe_c, probe_d, probe_e };

struct probe_zt620_edit {
    std::string name;
    int64_t value;
};

struct probe_zt620_records {
    probe_zt620_model model = probe_c;
    uint32_t address = 1;
    int64_t layout = -1; // -1: from the identification
    bool needs_layout = false;
    bool settings_write = false;
    std::vector<probe_zt620_edit> edits;
    zt62x_ident_t ident{};
    uint32_t time = 0;
    zt62x_outside_air_t air{};
    vqxs_zt62x_gas_set_t gas{};
    zt620a_log_request_t range{};
    zt62x_firmware_t firmware{};
    std::vector<uint8_t> image;
    zt62x_flash_error_t flash_error{};
    std::vector<uint8_t> memory;
    zt620a_memory_t memory_request{};
    zt620c_state_t c_state{};
    zt620c_settings_t c_settings{};
    zt620c_log_answer_t c_log{};
    zt620d_state_t d_state{};
    zt620d_settings_t d_settings{};
    zt620d_log_answer_t d_log{};
    zt620e_state_t e_state{};
    zt620e_settings_t e_settings{};
    zt620e_log_answer_t e_log{};
    ~probe_zt620_records() {
        zt620c_log_free(&c_log);
        zt620d_log_free(&d_log);
        zt620e_log_free(&e_log);
    }
};

#define PROBE_ZT620_COMMON_USAGE                                                                   \
    "  open words (first): address=N (bus address 0-99, default 1), layout=N (the data layout\n"   \
    "    the block requests follow; without it the controller is identified first)\n"              \
    "  cmd229 | boot | ident | clock       the common requests\n"                                  \
    "  clock-set SECONDS | clock-set now\n"                                                        \
    "  firmware FILE       programs a 65536-byte image\n"                                          \
    "  state | log-erase\n"                                                                        \
    "  log FROM TO [SELECTOR]   records between two times (seconds since 1970)\n"

const char k_probe_zt620c_usage[] = PROBE_ZT620_COMMON_USAGE
    "  settings | settings-write fN=VALUE...   the 48 fields f1..f48 (read first)\n"
    "  outside-air RH T    tenths of a percent and of a degree\n"
    "  gas INTERNAL EXTERNAL INT_O2 EXT_O2   valves 0/1, O2 in tenths of a percent\n";
const char k_probe_zt620d_usage[] = PROBE_ZT620_COMMON_USAGE
    "  settings | settings-write fN=VALUE...   the 45 fields f1..f45 (read first)\n"
    "  init                device initialisation (takes at least 10 s)\n"
    "  memory [SIZE]       memory block read into SIZE bytes (default 4096)\n";
const char k_probe_zt620e_usage[] = PROBE_ZT620_COMMON_USAGE
    "  settings-write NAME=VALUE...   byteN (1-13), valueN (1-47), flags, groupN (1-20);\n"
    "    fields not given are sent as 0\n";

bool probe_zt620_time(const char *word, uint32_t *time, std::string *error) {
    if (std::strcmp(word, "now") == 0) {
        *time = uint32_t(::time(nullptr));
        return true;
    }
    int64_t v = 0;
    if (!drvprobe_number(word, 0, 0xFFFFFFFELL, &v, error)) return false;
    *time = uint32_t(v);
    return true;
}

// Codes of the model's requests.
struct probe_zt620_codes {
    uint32_t state, settings_read, settings_write, clock_set, log_read, log_erase;
};
const probe_zt620_codes k_probe_codes[] = {
    {ZT620C_REQ_STATE, ZT620C_REQ_SETTINGS_READ, ZT620C_REQ_SETTINGS_WRITE, ZT620C_REQ_CLOCK_SET,
     ZT620C_REQ_LOG_READ, ZT620C_REQ_LOG_ERASE},
    {ZT620D_REQ_STATE, ZT620D_REQ_SETTINGS_READ, ZT620D_REQ_SETTINGS_WRITE, ZT620D_REQ_CLOCK_SET,
     ZT620D_REQ_LOG_READ, ZT620D_REQ_LOG_ERASE},
    {ZT620E_REQ_STATE, 0, ZT620E_REQ_SETTINGS_WRITE, ZT620E_REQ_CLOCK_SET, ZT620E_REQ_LOG_READ,
     ZT620E_REQ_LOG_ERASE},
};

int probe_zt620_parse(probe_zt620_model model, int count, char **words, drvprobe_request_t *request,
                      std::string *error) {
    auto rec = std::make_shared<probe_zt620_records>();
    rec->model = model;
    int i = 0;
    for (; i < count; i++) {
        int64_t v = 0;
        if (std::strncmp(words[i], "address=", 8) == 0) {
            if (!drvprobe_number(words[i] + 8, 0, 99, &v, error))
                return SYS_ERROR_INVALID_PARAMETER;
            rec->address = uint32_t(v);
        } else if (std::strncmp(words[i], "layout=", 7) == 0) {
            if (!drvprobe_number(words[i] + 7, 0, 255, &rec->layout, error))
                return SYS_ERROR_INVALID_PARAMETER;
        } else {
            break;
        }
    }
    if (i >= count) {
        *error = "a request expected after the open words";
        return SYS_ERROR_INVALID_PARAMETER;
    }
    const std::string verb = words[i++];
    const int left = count - i;
    char **args = words + i;
    auto no_args = [&]() {
        if (left == 0) return true;
        *error = "\"" + verb + "\" takes no words";
        return false;
    };
    probe_zt620_records &r = *rec;
    // The model's request, made with its kind's records.
    auto set = [&](dev_driver_request_t c, dev_driver_request_t d, dev_driver_request_t e) {
        drvprobe_request_set(request, model == probe_c ? c : model == probe_d ? d : e);
    };
    if (verb == "cmd229" || verb == "boot" || verb == "ident" || verb == "clock") {
        if (!no_args()) return SYS_ERROR_INVALID_PARAMETER;
        drvprobe_request_set(request,
                             verb == "cmd229"  ? dev_request_make<zt62x_cmd229_request>()
                             : verb == "boot"  ? dev_request_make<zt62x_boot_ident_request>(&r.ident)
                             : verb == "ident" ? dev_request_make<zt62x_ident_request>(&r.ident)
                                               : dev_request_make<zt62x_clock_get_request>(&r.time));
    } else if (verb == "clock-set") {
        if (left != 1 || !probe_zt620_time(args[0], &rec->time, error)) {
            if (error->empty()) *error = "clock-set takes SECONDS or now";
            return SYS_ERROR_INVALID_PARAMETER;
        }
        set(dev_request_make<zt620c_clock_set_request>(&r.time),
            dev_request_make<zt620d_clock_set_request>(&r.time),
            dev_request_make<zt620e_clock_set_request>(&r.time));
    } else if (verb == "firmware") {
        if (left != 1) {
            *error = "firmware takes the image file";
            return SYS_ERROR_INVALID_PARAMETER;
        }
        std::ifstream in(args[0], std::ios::binary);
        if (!in) {
            *error = std::string("cannot read ") + args[0];
            return SYS_ERROR_INVALID_PARAMETER;
        }
        rec->image.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        rec->firmware = {rec->image.data(), uint32_t(rec->image.size())};
        drvprobe_request_set(request,
                             dev_request_make<zt62x_firmware_request>(&r.firmware, &r.flash_error));
    } else if (verb == "state") {
        if (!no_args()) return SYS_ERROR_INVALID_PARAMETER;
        set(dev_request_make<zt620c_state_request>(&r.c_state),
            dev_request_make<zt620d_state_request>(&r.d_state),
            dev_request_make<zt620e_state_request>(&r.e_state));
        rec->needs_layout = true;
    } else if (verb == "settings" && model != probe_e) {
        if (!no_args()) return SYS_ERROR_INVALID_PARAMETER;
        drvprobe_request_set(request,
                             model == probe_c
                                 ? dev_request_make<zt620c_settings_read_request>(&r.c_settings)
                                 : dev_request_make<zt620d_settings_read_request>(&r.d_settings));
        rec->needs_layout = true;
    } else if (verb == "settings-write") {
        for (int k = 0; k < left; ++k) {
            const char *eq = std::strchr(args[k], '=');
            int64_t v = 0;
            if (eq == nullptr || !drvprobe_number(eq + 1, -32768, 0xFFFFFFFFLL, &v, error)) {
                if (error->empty()) *error = "settings-write takes NAME=VALUE words";
                return SYS_ERROR_INVALID_PARAMETER;
            }
            rec->edits.push_back({std::string(args[k], size_t(eq - args[k])), v});
        }
        set(dev_request_make<zt620c_settings_write_request>(&r.c_settings),
            dev_request_make<zt620d_settings_write_request>(&r.d_settings),
            dev_request_make<zt620e_settings_write_request>(&r.e_settings));
        rec->needs_layout = true;
        rec->settings_write = true;
    } else if (verb == "log") {
        int64_t from = 0, to = 0, selector = 0;
        if (left < 2 || left > 3 || !drvprobe_number(args[0], 0, 0xFFFFFFFFLL, &from, error) ||
            !drvprobe_number(args[1], 0, 0xFFFFFFFFLL, &to, error) ||
            (left == 3 && !drvprobe_number(args[2], 0, 0xFFFF, &selector, error))) {
            if (error->empty()) *error = "log takes FROM TO [SELECTOR]";
            return SYS_ERROR_INVALID_PARAMETER;
        }
        rec->range = {uint32_t(from), uint32_t(to), uint16_t(selector)};
        set(dev_request_make<zt620c_log_read_request>(&r.range, &r.c_log),
            dev_request_make<zt620d_log_read_request>(&r.range, &r.d_log),
            dev_request_make<zt620e_log_read_request>(&r.range, &r.e_log));
        rec->needs_layout = model == probe_e;
    } else if (verb == "log-erase") {
        if (!no_args()) return SYS_ERROR_INVALID_PARAMETER;
        set(dev_request_make<zt620c_log_erase_request>(), dev_request_make<zt620d_log_erase_request>(),
            dev_request_make<zt620e_log_erase_request>());
    } else if (verb == "outside-air" && model == probe_c) {
        int64_t rh = 0, t = 0;
        if (left != 2 || !drvprobe_number(args[0], -32768, 32767, &rh, error) ||
            !drvprobe_number(args[1], -32768, 32767, &t, error)) {
            if (error->empty()) *error = "outside-air takes RH T";
            return SYS_ERROR_INVALID_PARAMETER;
        }
        rec->air = zt62x_outside_air_t{int16_t(rh), int16_t(t)};
        drvprobe_request_set(request, dev_request_make<zt620c_outside_air_request>(&r.air));
    } else if (verb == "gas" && model == probe_c) {
        int64_t v[4] = {};
        for (int k = 0; k < 4; ++k)
            if (left != 4 ||
                !drvprobe_number(args[k], k < 2 ? 0 : -32768, k < 2 ? 255 : 32767, &v[k], error)) {
                if (error->empty()) *error = "gas takes INTERNAL EXTERNAL INT_O2 EXT_O2";
                return SYS_ERROR_INVALID_PARAMETER;
            }
        rec->gas.internal = uint32_t(v[0]);
        rec->gas.external = uint32_t(v[1]);
        rec->gas.int_co2 = rec->gas.ext_co2 = -32768;
        rec->gas.int_o2 = int16_t(v[2]);
        rec->gas.ext_o2 = int16_t(v[3]);
        drvprobe_request_set(request, dev_request_make<zt620c_gas_set_request>(&r.gas));
    } else if (verb == "init" && model == probe_d) {
        if (!no_args()) return SYS_ERROR_INVALID_PARAMETER;
        drvprobe_request_set(request, dev_request_make<zt620d_device_init_request>());
    } else if (verb == "memory" && model == probe_d) {
        int64_t size = 4096;
        if (left > 1 || (left == 1 && !drvprobe_number(args[0], 1, 65536, &size, error))) {
            if (error->empty()) *error = "memory takes [SIZE]";
            return SYS_ERROR_INVALID_PARAMETER;
        }
        rec->memory.resize(size_t(size));
        rec->memory_request = {rec->memory.data(), uint32_t(size), 0};
        drvprobe_request_set(request, dev_request_make<zt620d_memory_read_request>(&r.memory_request));
    } else {
        *error = "unknown request \"" + verb + "\"";
        return SYS_ERROR_INVALID_PARAMETER;
    }
    request->open_param = &rec->address;
    request->records = rec;
    return 0;
}

// A settings field named fN, through the model's settings rows.
bool probe_zt620_row_edit(const zt620_setting_row_t *rows, size_t count, void *record,
                          const probe_zt620_edit &e) {
    if (e.name.size() < 2 || e.name[0] != 'f') return false;
    const size_t n = size_t(std::atoi(e.name.c_str() + 1));
    if (n < 1 || n > count) return false;
    auto *p = static_cast<uint8_t *>(record) + rows[n - 1].offset;
    const auto v = uint32_t(e.value);
    if (rows[n - 1].bits == 8)
        *p = uint8_t(v);
    else if (rows[n - 1].bits == 16) {
        const auto w = uint16_t(v);
        std::memcpy(p, &w, 2);
    } else {
        std::memcpy(p, &v, 4);
    }
    return true;
}

bool probe_zt620e_edit(zt620e_settings_t *s, const probe_zt620_edit &e) {
    auto number = [&e](const char *prefix) {
        const size_t n = std::strlen(prefix);
        return e.name.compare(0, n, prefix) == 0 ? std::atoi(e.name.c_str() + n) : 0;
    };
    if (e.name == "flags") {
        s->flags = uint8_t(e.value);
        return true;
    }
    if (int g = number("group"); g >= 1 && g <= 20) {
        s->groups[g - 1] = uint8_t(e.value);
        return true;
    }
    if (int b = number("byte"); b >= 1 && b <= 13) {
        uint8_t *at = b <= 6    ? &s->bytes1_6[b - 1]
                      : b <= 11 ? &s->bytes7_11[b - 7]
                                : &s->bytes12_13[b - 12];
        *at = uint8_t(e.value);
        return true;
    }
    if (int v = number("value"); v >= 1 && v <= 47) {
        const auto w = uint16_t(e.value);
        if (v <= 10)
            s->values1_10[v - 1] = w;
        else if (v <= 13)
            s->values11_13[v - 11] = int16_t(w);
        else if (v <= 16)
            s->values14_16[v - 14] = int16_t(w);
        else
            s->values17_47[v - 17] = int16_t(w);
        return true;
    }
    return false;
}

int probe_zt620_prepare(void *context, drvprobe_request_t *request) {
    auto *rec = static_cast<probe_zt620_records *>(request->records.get());
    auto *c = static_cast<zt620_comm_t *>(context);
    const dev_driver_t *driver = rec->model == probe_c   ? &dev_zt620c_driver
                                 : rec->model == probe_d ? &dev_zt620d_driver
                                                         : &dev_zt620e_driver;
    if (rec->needs_layout) {
        if (rec->layout >= 0) {
            c->layout = uint8_t(rec->layout);
        } else {
            int rc = dev_request_run<zt62x_ident_request>(*driver, context, &rec->ident);
            if (rc != 0) return rc;
        }
    }
    if (!rec->settings_write) return 0;
    if (rec->model != probe_e) {
        int rc = rec->model == probe_c ? dev_request_run<zt620c_settings_read_request>(
                                             *driver, context, &rec->c_settings)
                                       : dev_request_run<zt620d_settings_read_request>(
                                             *driver, context, &rec->d_settings);
        if (rc != 0) return rc;
    }
    for (const probe_zt620_edit &e : rec->edits) {
        const bool ok = rec->model == probe_c
                            ? probe_zt620_row_edit(zt620c_settings_rows, zt620c_settings_row_count,
                                                   &rec->c_settings, e)
                        : rec->model == probe_d
                            ? probe_zt620_row_edit(zt620d_settings_rows, zt620d_settings_row_count,
                                                   &rec->d_settings, e)
                            : probe_zt620e_edit(&rec->e_settings, e);
        if (!ok) {
            std::fprintf(stderr, "no settings field \"%s\"\n", e.name.c_str());
            return SYS_ERROR_INVALID_PARAMETER;
        }
    }
    return 0;
}

void probe_zt620_print_rows(FILE *out, const zt620_setting_row_t *rows, size_t count,
                            const void *record) {
    for (size_t i = 0; i < count; ++i) {
        const auto *p = static_cast<const uint8_t *>(record) + rows[i].offset;
        long v = 0;
        if (rows[i].bits == 8) {
            v = *p;
        } else if (rows[i].bits == 16) {
            int16_t w;
            std::memcpy(&w, p, 2);
            v = w;
        } else {
            uint32_t w;
            std::memcpy(&w, p, 4);
            v = long(w);
        }
        std::fprintf(out, "f%zu=%ld%s", i + 1, v, (i + 1) % 8 == 0 || i + 1 == count ? "\n" : " ");
    }
}

void probe_zt620_print(const drvprobe_request_t *request, FILE *out) {
    const auto *rec = static_cast<const probe_zt620_records *>(request->records.get());
    const probe_zt620_codes &codes = k_probe_codes[rec->model];
    const uint32_t code = request->code;
    if (code == ZT62X_REQ_IDENT || code == ZT62X_REQ_BOOT_IDENT) {
        const zt62x_ident_t &id = rec->ident;
        std::fprintf(out, "ROM %u.%u of %02u.%02u.%04u, application state %u", id.rom_major,
                     id.rom_minor, id.rom_day, id.rom_month, id.rom_year, id.app_state);
        if (code == ZT62X_REQ_IDENT && id.app_state == 0)
            std::fprintf(out, ", model %c, FLASH %u.%u of %02u.%02u.%04u, layout %u", id.model,
                         id.flash_major, id.flash_minor, id.flash_day, id.flash_month,
                         id.flash_year, id.layout);
        std::fprintf(out, "\n");
    } else if (code == ZT62X_REQ_CLOCK_GET) {
        std::fprintf(out, "clock %u\n", rec->time);
    } else if (code == ZT62X_REQ_FIRMWARE) {
        std::fprintf(out, "done (result value %u, byte 0x%02x)\n", rec->flash_error.value,
                     rec->flash_error.byte);
    } else if (code == codes.state && rec->model == probe_c) {
        const zt620c_state_t &s = rec->c_state;
        std::fprintf(out,
                     "clock %u log %d/%d newest %u alarms 0x%04x\n"
                     "ventilation %u %% air %u %% O2 %d (set %d) T set %d\n"
                     "outlet %d %d %d inlet %d %d %d compost %d %d %d %d %d\n"
                     "ZT944 serial %u flags %u%u%u%u digit %u value %d\n",
                     s.clock, s.log_first, s.log_last, s.log_newest, unsigned(uint16_t(s.alarms)),
                     s.ventilation, s.air, s.o2, s.o2_set, s.t_set, s.t_outlet1, s.t_outlet2,
                     s.t_outlet, s.t_inlet1, s.t_inlet2, s.t_inlet, s.t_compost1, s.t_compost2,
                     s.t_compost3, s.t_compost4, s.t_compost, s.zt944.serial, s.zt944.a, s.zt944.b,
                     s.zt944.c, s.zt944.d, s.zt944.range, s.zt944.value);
    } else if (code == codes.state && rec->model == probe_d) {
        const zt620d_state_t &s = rec->d_state;
        std::fprintf(out,
                     "clock %u log %d/%d newest %u alarms 0x%04x humidifying %u %%\n"
                     "RH %d T air %d heater %d cooler %d aux %d %d %d %d\n",
                     s.clock, s.log_first, s.log_last, s.log_newest, unsigned(uint16_t(s.alarms)),
                     s.humidifying, s.rh, s.t_air, s.t_heater, s.t_cooler, s.t_aux1, s.t_aux2,
                     s.t_aux3, s.t_aux4);
    } else if (code == codes.state) {
        const zt620e_state_t &s = rec->e_state;
        std::fprintf(out, "clock %u log %d/%d newest %u flags 0x%02x value 66 %u\n", s.clock,
                     s.log_first, s.log_last, s.log_newest, s.flags, s.value66);
        for (int i = 0; i < 31; ++i)
            std::fprintf(out, "v%d=%d%s", 35 + i, s.values35_65[i], i % 8 == 7 ? "\n" : " ");
        std::fprintf(out, "\n");
    } else if (code == codes.settings_read && rec->model == probe_c) {
        probe_zt620_print_rows(out, zt620c_settings_rows, zt620c_settings_row_count,
                               &rec->c_settings);
    } else if (code == codes.settings_read && rec->model == probe_d) {
        probe_zt620_print_rows(out, zt620d_settings_rows, zt620d_settings_row_count,
                               &rec->d_settings);
    } else if (code == codes.log_read) {
        uint32_t n = rec->model == probe_c   ? rec->c_log.record_count
                     : rec->model == probe_d ? rec->d_log.record_count
                                             : rec->e_log.record_count;
        std::fprintf(out, "%u records\n", n);
        for (uint32_t i = 0; i < n; ++i) {
            if (rec->model == probe_c) {
                const zt620c_log_record_t &r = rec->c_log.records[i];
                std::fprintf(out, "%u skip %u phase %u compost %d O2 %d vent %u air %u\n", r.time,
                             r.skip, r.phase, r.t_compost, r.o2, r.ventilation, r.air);
            } else if (rec->model == probe_d) {
                const zt620d_log_record_t &r = rec->d_log.records[i];
                std::fprintf(out, "%u skip %u RH %d T %d humidifying %u\n", r.time, r.skip, r.rh,
                             r.t_air, r.humidifying);
            } else {
                const zt620e_log_record_t &r = rec->e_log.records[i];
                std::fprintf(out, "%u T in %d RH in %d T out %d RH out %d\n", r.time, r.t_in_dry,
                             r.rh_in, r.t_out_dry, r.rh_out);
            }
        }
    } else if (rec->model == probe_d && code == ZT620D_REQ_MEMORY_READ) {
        std::fprintf(out, "%u bytes: %s\n", rec->memory_request.length,
                     drvprobe_hex(rec->memory.data(), rec->memory_request.length).c_str());
    } else {
        std::fprintf(out, "done\n");
    }
}

} // namespace

extern const drvprobe_row_t drvprobe_row_zt620c = {
    .name = "zt620c",
    .driver = &dev_zt620c_driver,
    .usage = k_probe_zt620c_usage,
    .parse =
        [](int count, char **words, drvprobe_request_t *request, std::string *error) {
            return probe_zt620_parse(probe_c, count, words, request, error);
        },
    .prepare = probe_zt620_prepare,
    .print = probe_zt620_print,
};

extern const drvprobe_row_t drvprobe_row_zt620d = {
    .name = "zt620d",
    .driver = &dev_zt620d_driver,
    .usage = k_probe_zt620d_usage,
    .parse =
        [](int count, char **words, drvprobe_request_t *request, std::string *error) {
            return probe_zt620_parse(probe_d, count, words, request, error);
        },
    .prepare = probe_zt620_prepare,
    .print = probe_zt620_print,
};

extern const drvprobe_row_t drvprobe_row_zt620e = {
    .name = "zt620e",
    .driver = &dev_zt620e_driver,
    .usage = k_probe_zt620e_usage,
    .parse =
        [](int count, char **words, drvprobe_request_t *request, std::string *error) {
            return probe_zt620_parse(probe_e, count, words, request, error);
        },
    .prepare = probe_zt620_prepare,
    .print = probe_zt620_print,
};
