// drvprobe's ZT622 row: every request of the controller driver.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "drvprobe.h"
#include "probe_zt62x.h"
#include "common/sys/error.h"
#include "zt622/zt622.h"

namespace {

struct probe_zt622_records {
    zt622_open_t open{};
    zt622_identity_t identity{};
    zt622_current_t state{};
    uint8_t mask = 0;
    uint8_t byte = 0;
    uint32_t value = 0;
    int32_t value112 = -1;
    zt622_outside_air_t air{};
    zt622_heat_pump_t heat_pump{};
    zt622_name_t name{};
    zt622_component_t component{};
    zt622_group_data_t water{};
    zt622_sections_t sections{};
    zt622_log_entry_t log{};
    vqxs_zt62x_gas_set_t gas{};
    zt622_settings_t settings{};
    std::vector<uint8_t> image;
    std::string keys;
    ztmod_firmware_t firmware{};
};

const char k_probe_zt622_usage[] =
    "  open words (first): unit=N (bus address, default 1); on UDP give inet:udp/HOST[/PORT]\n"
    "  ident                    the identity (level, modules, support state)\n"
    "  state [MASK]             the state blocks (default 0x5f)\n"
    "  time SECONDS             set the clock\n"
    "  outside RH T             outside humidity and temperature (tenths)\n"
    "  log INDEX                the first log record from the index (a time) on\n"
    "  log-clear                clear the log memory\n"
    "  heat-pump A B            the heat-pump register from two demand bytes\n"
    "  reg9 V | reg10 V | valve V | pump V   registers 9, 10, 11, 12\n"
    "  io-version               the IO module's component record\n"
    "  name TEXT                the controller's name (16 characters kept)\n"
    "  water                    the watering record\n"
    "  sections                 the four watering sections\n"
    "  reconcile                the bit pairs of setup byte 235\n"
    "  f112 [V]                 function 112 with an optional value\n"
    "  gas IV EV ICO2 IO2 ECO2 EO2   gas valves and results\n"
    "  settings                 the settings record (level, mode, program number)\n"
    "  sos                      the crash record into a report in the current folder\n"
    "  firmware FILE KEYS       upload an image (KEYS: the keys directory)\n"
    "  firmware-all FILE KEYS   the same to every controller of the line (broadcast)\n";

bool number(char **words, int i, int64_t min, int64_t max, int64_t *out, std::string *error) {
    return drvprobe_number(words[i], min, max, out, error);
}

int probe_zt622_parse(int count, char **words, drvprobe_request_t *request, std::string *error) {
    auto rec = std::make_shared<probe_zt622_records>();
    int i = 0;
    int64_t unit = 1;
    std::string verb;
    const int lead = probe_zt62x_lead(count, words, &unit, &verb, &i, error);
    if (lead != 0) return lead;
    const int left = count - i;
    int64_t a = 0, b = 0;
    auto bad = [&]() {
        if (error->empty()) *error = "unknown or malformed request \"" + verb + "\"";
        return SYS_ERROR_INVALID_PARAMETER;
    };
    if (verb == "ident" && left == 0) {
        drvprobe_request_set(request, dev_request_make<zt622_identify_request>(&rec->identity));
    } else if (verb == "state" && left <= 1) {
        rec->mask = 0x5f;
        if (left == 1) {
            if (!number(words, i, 1, 255, &a, error)) return bad();
            rec->mask = uint8_t(a);
        }
        drvprobe_request_set(request, dev_request_make<zt622_state_request>(&rec->mask, &rec->state));
    } else if (verb == "time" && left == 1) {
        if (!number(words, i, 0, 0xFFFFFFFFll, &a, error)) return bad();
        rec->value = uint32_t(a);
        drvprobe_request_set(request, dev_request_make<zt622_set_time_request>(&rec->value));
    } else if (verb == "outside" && left == 2) {
        if (!number(words, i, -32768, 32767, &a, error) || !number(words, i + 1, -32768, 32767, &b, error))
            return bad();
        rec->air = {int16_t(a), int16_t(b)};
        drvprobe_request_set(request, dev_request_make<zt622_outside_air_request>(&rec->air));
    } else if (verb == "log" && left == 1) {
        if (!number(words, i, 0, 0xFFFFFFFFll, &a, error)) return bad();
        rec->value = uint32_t(a);
        drvprobe_request_set(request, dev_request_make<zt622_log_read_request>(&rec->value, &rec->log));
    } else if (verb == "log-clear" && left == 0) {
        drvprobe_request_set(request, dev_request_make<zt622_log_clear_request>());
    } else if (verb == "heat-pump" && left == 2) {
        if (!number(words, i, 0, 255, &a, error) || !number(words, i + 1, 0, 255, &b, error))
            return bad();
        rec->heat_pump = {uint8_t(a), uint8_t(b)};
        drvprobe_request_set(request, dev_request_make<zt622_heat_pump_request>(&rec->heat_pump));
    } else if ((verb == "reg9" || verb == "reg10" || verb == "valve" || verb == "pump") && left == 1) {
        if (!number(words, i, 0, 255, &a, error)) return bad();
        rec->byte = uint8_t(a);
        if (verb == "reg9")
            drvprobe_request_set(request, dev_request_make<zt622_reg9_request>(&rec->byte));
        else if (verb == "reg10")
            drvprobe_request_set(request, dev_request_make<zt622_reg10_request>(&rec->byte));
        else if (verb == "valve")
            drvprobe_request_set(request, dev_request_make<zt622_valve_request>(&rec->byte));
        else
            drvprobe_request_set(request, dev_request_make<zt622_pump_request>(&rec->byte));
    } else if (verb == "io-version" && left == 0) {
        drvprobe_request_set(request, dev_request_make<zt622_io_version_request>(&rec->component));
    } else if (verb == "name" && left == 1) {
        std::snprintf(rec->name.text, sizeof rec->name.text, "%s", words[i]);
        drvprobe_request_set(request, dev_request_make<zt622_name_request>(&rec->name));
    } else if (verb == "water" && left == 0) {
        drvprobe_request_set(request, dev_request_make<zt622_water_read_request>(&rec->water));
    } else if (verb == "sections" && left == 0) {
        drvprobe_request_set(request, dev_request_make<zt622_sections_request>(&rec->sections));
    } else if (verb == "settings" && left == 0) {
        drvprobe_request_set(request, dev_request_make<zt622_settings_read_request>(&rec->settings));
    } else if (verb == "sos" && left == 0) {
        std::snprintf(rec->open.folder, sizeof rec->open.folder, "%s", ".");
        drvprobe_request_set(request, dev_request_make<zt622_sos_request>());
    } else if ((verb == "firmware" || verb == "firmware-all") && left == 2) {
        if (!probe_zt62x_firmware(words, i, &rec->image, &rec->keys, &rec->firmware, error))
            return bad();
        if (verb == "firmware")
            drvprobe_request_set(request, dev_request_make<zt622_firmware_request>(&rec->firmware));
        else
            drvprobe_request_set(request, dev_request_make<zt622_firmware_all_request>(&rec->firmware));
    } else if (verb == "reconcile" && left == 0) {
        drvprobe_request_set(request, dev_request_make<zt622_reconcile_request>());
    } else if (verb == "f112" && left <= 1) {
        if (left == 1) {
            if (!number(words, i, -1, 0x7FFFFFFFll, &a, error)) return bad();
            rec->value112 = int32_t(a);
        }
        drvprobe_request_set(request, dev_request_make<zt622_f112_request>(&rec->value112));
    } else if (verb == "gas" && left == 6) {
        if (!probe_zt62x_gas(words, i, &rec->gas, error)) return bad();
        drvprobe_request_set(request, dev_request_make<zt622_gas_set_request>(&rec->gas));
    } else {
        return bad();
    }
    rec->open.unit = uint8_t(unit);
    request->open_param = &rec->open;
    request->records = rec;
    return 0;
}

void probe_zt622_print(const drvprobe_request_t *request, FILE *out) {
    const auto *r = static_cast<const probe_zt622_records *>(request->records.get());
    switch (request->code) {
    case ZT622_REQ_IDENTIFY: {
        const zt622_identity_t &id = r->identity;
        fprintf(out, "level %u support %u fd %u/%u io %u/%u\n", unsigned(zt622_identity_level(&id)),
                unsigned(id.support), unsigned(id.fd_present), unsigned(id.fd_active),
                unsigned(id.io_present), unsigned(id.io_active));
        break;
    }
    case ZT622_REQ_STATE: {
        const zt622_status_t &s = r->state.status;
        fprintf(out, "clock %u phase %u log %u..%u\n", unsigned(s.clock), unsigned(s.phase),
                unsigned(s.log_first), unsigned(s.log_last));
        fprintf(out, "room RH %d temp %d CO2 %d\n", int(s.values[4]), int(s.values[5]),
                int(s.values[11]));
        fprintf(out, "name <%s> address %u flags 0x%02x\n", r->state.controller.name,
                unsigned(r->state.controller.address), unsigned(r->state.controller.flags));
        break;
    }
    case ZT622_REQ_LOG_READ: {
        fprintf(out, "type %u time %u\n", unsigned(r->log.type), unsigned(r->log.time));
        zt622_log_point_t points[160];
        const size_t n = zt622_log_points(&r->log, points, 160);
        for (size_t k = 0; k < n; ++k) fprintf(out, "%s = %d\n", points[k].name, int(points[k].value));
        break;
    }
    case ZT622_REQ_IO_VERSION:
        fprintf(out, "version %u.%u.%u\n", unsigned(r->component.version_a[0]),
                unsigned(r->component.version_a[1]), unsigned(r->component.version_a[2]));
        break;
    case ZT622_REQ_SETTINGS_READ:
        fprintf(out, "level %u mode %u program %u\n", unsigned(zt622_settings_u32(&r->settings, 0)),
                unsigned(zt622_settings_u32(&r->settings, ZT622_SET_MODE)),
                unsigned(zt622_settings_u16(&r->settings, ZT622_SET_PROGRAM)));
        break;
    case ZT622_REQ_WATER_READ:
        fprintf(out, "phase %u mode %u command %u owner %u section %u amount %u done %u\n",
                unsigned(r->water.phase), unsigned(r->water.mode), unsigned(r->water.command),
                unsigned(r->water.owner), unsigned(r->water.section), unsigned(r->water.amount),
                unsigned(r->water.done));
        break;
    default:
        fprintf(out, "done\n");
        break;
    }
}

} // namespace

extern const drvprobe_row_t drvprobe_row_zt622 = {
    .name = "zt622",
    .driver = &dev_zt622_driver,
    .usage = k_probe_zt622_usage,
    .parse = probe_zt622_parse,
    .prepare = nullptr,
    .print = probe_zt622_print,
};
