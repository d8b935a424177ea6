// drvprobe's ZT624 and ZT626 rows: every request of the two controller drivers but the
// setup and settings writes (which take a whole client record).
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "drvprobe.h"
#include "probe_zt62x.h"
#include "common/sys/error.h"
#include "zt624/zt624.h"

namespace {

struct probe_zt624_records {
    uint32_t unit = 1;
    bool zt626 = false;
    zt624_identity_t identity4{};
    zt626_identity_t identity6{};
    zt624_state_t state4{};
    zt626_state_t state6{};
    zt624_setup_t setup4{};
    zt626_setup_t setup6{};
    zt624_settings_t settings4{};
    zt626_settings_t settings6{};
    zt626_log_t log{};
    uint8_t mask = 0;
    uint32_t value = 0;
    zt626_time_t time{};
    zt62x_outside_air_t air{};
    vqxs_zt62x_gas_set_t gas{};
    std::vector<uint8_t> image;
    std::string keys;
    ztmod_firmware_t firmware{};
};

const char k_probe_zt624_usage[] =
    "  open words (first): unit=N (bus address, default 1); on UDP give inet:udp/HOST[/PORT]\n"
    "  ident                    the identity (level, support state)\n"
    "  state [MASK]             the state blocks (default 0x1f on the ZT624, 3 on the ZT626)\n"
    "  time SECONDS             set the clock\n"
    "  setup | settings         the setup or settings record\n"
    "  outside RH T             outside humidity and temperature (tenths)\n"
    "  log INDEX                the first log record from the index (a time) on (ZT626)\n"
    "  log-clear                clear the log memory\n"
    "  gas IV EV ICO2 IO2 ECO2 EO2   gas valves and results\n"
    "  firmware FILE KEYS       upload an image (KEYS: the keys directory)\n"
    "  firmware-all FILE KEYS   the same to every controller of the line (broadcast)\n";

bool probe_zt624_number(char **words, int i, int64_t min, int64_t max, int64_t *out, std::string *error) {
    return drvprobe_number(words[i], min, max, out, error);
}

int probe_zt624_parse(bool zt626, int count, char **words, drvprobe_request_t *request, std::string *error) {
    auto rec = std::make_shared<probe_zt624_records>();
    rec->zt626 = zt626;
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
    auto set = [&](auto made4, auto made6) {
        if (zt626)
            drvprobe_request_set(request, made6);
        else
            drvprobe_request_set(request, made4);
    };
    if (verb == "ident" && left == 0) {
        set(dev_request_make<zt624_identify_request>(&rec->identity4),
            dev_request_make<zt626_identify_request>(&rec->identity6));
    } else if (verb == "state" && left <= 1) {
        rec->mask = zt626 ? 3 : 0x1f;
        if (left == 1) {
            if (!probe_zt624_number(words, i, 0, 255, &a, error)) return bad();
            rec->mask = uint8_t(a);
        }
        set(dev_request_make<zt624_state_request>(&rec->mask, &rec->state4),
            dev_request_make<zt626_state_request>(&rec->mask, &rec->state6));
    } else if (verb == "time" && left == 1) {
        if (!probe_zt624_number(words, i, 0, 0xFFFFFFFFll, &a, error)) return bad();
        rec->value = uint32_t(a);
        rec->time = {uint32_t(a), 500000000u};
        set(dev_request_make<zt624_set_time_request>(&rec->value),
            dev_request_make<zt626_set_time_request>(&rec->time));
    } else if (verb == "setup" && left == 0) {
        set(dev_request_make<zt624_setup_read_request>(&rec->setup4),
            dev_request_make<zt626_setup_read_request>(&rec->setup6));
    } else if (verb == "settings" && left == 0) {
        set(dev_request_make<zt624_settings_read_request>(&rec->settings4),
            dev_request_make<zt626_settings_read_request>(&rec->settings6));
    } else if (verb == "outside" && left == 2) {
        if (!probe_zt624_number(words, i, -32768, 32767, &a, error) || !probe_zt624_number(words, i + 1, -32768, 32767, &b, error))
            return bad();
        rec->air = {int16_t(a), int16_t(b)};
        drvprobe_request_set(request, dev_request_make<zt624_outside_air_request>(&rec->air));
    } else if (verb == "log" && left == 1) {
        if (!probe_zt624_number(words, i, 0, 0xFFFFFFFFll, &a, error)) return bad();
        rec->value = uint32_t(a);
        set(dev_request_make<zt624_log_read_request>(&rec->value),
            dev_request_make<zt626_log_read_request>(&rec->value, &rec->log));
    } else if (verb == "log-clear" && left == 0) {
        drvprobe_request_set(request, dev_request_make<zt624_log_clear_request>());
    } else if (verb == "gas" && left == 6) {
        if (!probe_zt62x_gas(words, i, &rec->gas, error)) return bad();
        drvprobe_request_set(request, dev_request_make<zt624_gas_set_request>(&rec->gas));
    } else if ((verb == "firmware" || verb == "firmware-all") && left == 2) {
        if (!probe_zt62x_firmware(words, i, &rec->image, &rec->keys, &rec->firmware, error))
            return bad();
        if (verb == "firmware")
            drvprobe_request_set(request, dev_request_make<zt624_firmware_request>(&rec->firmware));
        else
            drvprobe_request_set(request, dev_request_make<zt624_firmware_all_request>(&rec->firmware));
    } else {
        return bad();
    }
    rec->unit = uint32_t(unit);
    request->open_param = &rec->unit;
    request->records = rec;
    return 0;
}

int parse_zt624(int count, char **words, drvprobe_request_t *request, std::string *error) {
    return probe_zt624_parse(false, count, words, request, error);
}
int parse_zt626(int count, char **words, drvprobe_request_t *request, std::string *error) {
    return probe_zt624_parse(true, count, words, request, error);
}

void probe_zt624_print(const drvprobe_request_t *request, FILE *out) {
    const auto *r = static_cast<const probe_zt624_records *>(request->records.get());
    switch (request->code) {
    case ZT624_REQ_IDENTIFY:
        if (r->zt626)
            fprintf(out, "level %u/%u used %u support %u\n",
                    unsigned(zt62x_rec_u32(r->identity6.bytes, ZT626_ID_LEVEL)),
                    unsigned(zt62x_rec_u32(r->identity6.bytes, ZT626_ID_COMPATIBLE)),
                    unsigned(zt62x_rec_u32(r->identity6.bytes, ZT626_ID_LEVEL_USED)),
                    unsigned(zt62x_rec_u32(r->identity6.bytes, ZT626_ID_SUPPORT)));
        else
            fprintf(out, "level %u support %u\n", unsigned(r->identity4.bytes[30]),
                    unsigned(r->identity4.bytes[31]));
        break;
    case ZT624_REQ_STATE:
        if (r->zt626)
            fprintf(out, "clock %u log %u..%u\n",
                    unsigned(zt62x_rec_u32(r->state6.bytes, ZT626_ST_CLOCK)),
                    unsigned(zt62x_rec_u32(r->state6.bytes, ZT626_ST_LOG_OLDEST)),
                    unsigned(zt62x_rec_u32(r->state6.bytes, ZT626_ST_LOG_NEWEST)));
        else
            fprintf(out, "clock %u log %u..%u\n",
                    unsigned(zt62x_rec_u32(r->state4.bytes, ZT624_ST_CLOCK)),
                    unsigned(zt62x_rec_u32(r->state4.bytes, ZT624_ST_LOG_OLDEST)),
                    unsigned(zt62x_rec_u32(r->state4.bytes, ZT624_ST_LOG_NEWEST)));
        break;
    case ZT624_REQ_SETTINGS_READ:
        fprintf(out, "level %u\n",
                unsigned(r->zt626 ? zt62x_rec_u32(r->settings6.bytes, 0) : r->settings4.bytes[0]));
        break;
    case ZT624_REQ_SETUP_READ:
        fprintf(out, "level %u\n",
                unsigned(r->zt626 ? zt62x_rec_u32(r->setup6.bytes, 0) : r->setup4.bytes[0]));
        break;
    case ZT624_REQ_LOG_READ:
        fprintf(out, "time %u phase %u\n", unsigned(zt62x_rec_u32(r->log.bytes, ZT626_LOG_TIME)),
                unsigned(zt62x_rec_u32(r->log.bytes, ZT626_LOG_PHASE)));
        break;
    default:
        fprintf(out, "done\n");
        break;
    }
}

} // namespace

extern const drvprobe_row_t drvprobe_row_zt624 = {
    .name = "zt624",
    .driver = &dev_zt624_driver,
    .usage = k_probe_zt624_usage,
    .parse = parse_zt624,
    .prepare = nullptr,
    .print = probe_zt624_print,
};

extern const drvprobe_row_t drvprobe_row_zt626 = {
    .name = "zt626",
    .driver = &dev_zt626_driver,
    .usage = k_probe_zt624_usage,
    .parse = parse_zt626,
    .prepare = nullptr,
    .print = probe_zt624_print,
};
