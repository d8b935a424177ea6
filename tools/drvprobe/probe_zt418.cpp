// drvprobe's ZT418 row: the regulator's reads (identification, status, measurements,
// registers, channel registers, state, the poll, default pressure, register 176), its switch
// and its writes. The block writes (registers 106-127, the channel registers 32-37/39/40 and
// the PID parameters) send a whole block: the prepare hook reads the block first and changes
// the one register the words name.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "ahex/zt418.h"
#include "common/sys/error.h"
#include "drvprobe.h"

namespace {

// What a block write changes in the block read by the prepare hook.
enum class probe_zt418_block { none, regs, channel, pid };

struct probe_zt418_records {
    zt418_poll_t poll{};
    uint16_t word = 0;
    uint8_t on = 0;
    int32_t setpoints[2] = {0, 0};
    zt418_outputs_t outputs{};
    probe_zt418_block block = probe_zt418_block::none;
    int index = 0;   // of the register in its block
    int channel = 0; // 0 or 1
    int32_t value = 0;
};

// Registers 106-127 in the block's order, and the per-channel registers.
const unsigned k_probe_zt418_regs[ZT418_REGS] = {106, 107, 108, 109, 110, 111, 112, 113,
                                                 114, 121, 115, 122, 116, 123, 117, 124,
                                                 118, 125, 119, 126, 120, 127};
const unsigned k_probe_zt418_channel_regs[ZT418_CHANNEL_REGS] = {0,  1,  6,  7,  8,  32,
                                                                 33, 34, 35, 36, 37, 38};

bool probe_zt418_int(const char *word, int64_t min, int64_t max, int32_t *out,
                     std::string *error) {
    int64_t v = 0;
    if (!drvprobe_number(word, min, max, &v, error)) return false;
    *out = static_cast<int32_t>(v);
    return true;
}

// "register R V", "channel-register C R V", "pid C R V": the block, the register's place in it
// and the value. 87 with *error when a word is wrong.
int probe_zt418_block_write(const std::string &verb, int count, char **words,
                            probe_zt418_records *rec, std::string *error) {
    int32_t reg = 0;
    if (verb == "register") {
        if (count != 3 || !probe_zt418_int(words[1], 106, 127, &reg, error) ||
            !probe_zt418_int(words[2], INT32_MIN, INT32_MAX, &rec->value, error)) {
            if (error->empty()) *error = "register wants a register 106-127 and a value";
            return SYS_ERROR_INVALID_PARAMETER;
        }
        for (int i = 0; i < ZT418_REGS; i++) {
            if (k_probe_zt418_regs[i] == unsigned(reg)) rec->index = i;
        }
        rec->block = probe_zt418_block::regs;
        return 0;
    }
    const bool pid = verb == "pid";
    int32_t channel = 0;
    if (count != 4 || !probe_zt418_int(words[1], 1, 2, &channel, error) ||
        !probe_zt418_int(words[2], 0, 40, &reg, error) ||
        !probe_zt418_int(words[3], INT32_MIN, INT32_MAX, &rec->value, error)) {
        if (error->empty()) *error = verb + " wants a channel 1 or 2, a register and a value";
        return SYS_ERROR_INVALID_PARAMETER;
    }
    rec->channel = channel - 1;
    const bool wanted = pid ? (reg == 1 || (reg >= 6 && reg <= 8))
                            : ((reg >= 32 && reg <= 37) || reg == 39 || reg == 40);
    if (!wanted) {
        *error = pid ? "pid registers are 1, 6, 7 and 8"
                     : "channel registers written are 32-37, 39 and 40";
        return SYS_ERROR_INVALID_PARAMETER;
    }
    rec->index = -1;
    for (int i = 0; i < ZT418_CHANNEL_REGS; i++) {
        if (k_probe_zt418_channel_regs[i] == unsigned(reg)) rec->index = i;
    }
    if (reg == 39 || reg == 40) rec->index = 100 + (reg - 39); // r39_40
    rec->block = pid ? probe_zt418_block::pid : probe_zt418_block::channel;
    return 0;
}

const char k_probe_zt418_usage[] =
    "  info | status | measure | registers | channel | state | poll\n"
    "  pressure | register176 | switch on|off\n"
    "  setpoints SP1 SP2 | outputs R38-1 R38-2 OUT1 OUT2 | pressure-set HPA | register176-set N\n"
    "  register 106..127 VALUE | channel-register 1|2 32..37|39|40 VALUE | pid 1|2 1|6|7|8 VALUE\n";

int probe_zt418_parse(int count, char **words, drvprobe_request_t *request, std::string *error) {
    auto rec = std::make_shared<probe_zt418_records>();
    if (count < 1) {
        *error = "a request expected";
        return SYS_ERROR_INVALID_PARAMETER;
    }
    const std::string verb = words[0];
    const struct verb_row {
        const char *word;
        dev_driver_request_t made;
    } rows[] = {
        {"info", dev_request_make<zt418_info_request>(&rec->poll.ident)},
        {"status", dev_request_make<zt418_status_request>(&rec->poll.status)},
        {"measure", dev_request_make<zt418_measure_request>(&rec->poll.measure)},
        {"registers", dev_request_make<zt418_regs_get_request>(&rec->poll.regs)},
        {"channel", dev_request_make<zt418_channel_get_request>(&rec->poll.channel)},
        {"state", dev_request_make<zt418_state_request>(&rec->poll.state)},
        {"poll", dev_request_make<zt418_poll_request>(&rec->poll)},
        {"pressure", dev_request_make<zt418_pressure_get_request>(&rec->word)},
        {"register176", dev_request_make<zt418_r176_get_request>(&rec->word)},
    };
    for (const verb_row &r : rows) {
        if (verb == r.word && count == 1) drvprobe_request_set(request, r.made);
    }
    if (verb == "switch" && count == 2 &&
        (strcmp(words[1], "on") == 0 || strcmp(words[1], "off") == 0)) {
        rec->on = strcmp(words[1], "on") == 0 ? 1 : 0;
        drvprobe_request_set(request, dev_request_make<zt418_switch_request>(&rec->on));
    }
    if (verb == "setpoints" && count == 3) {
        if (!probe_zt418_int(words[1], INT32_MIN, INT32_MAX, &rec->setpoints[0], error) ||
            !probe_zt418_int(words[2], INT32_MIN, INT32_MAX, &rec->setpoints[1], error)) {
            return SYS_ERROR_INVALID_PARAMETER;
        }
        drvprobe_request_set(request,
                             dev_request_make<zt418_setpoints_set_request>(&rec->setpoints));
    }
    if (verb == "outputs" && count == 5) {
        int32_t r38[2] = {0, 0};
        for (int c = 0; c < 2; c++) {
            if (!probe_zt418_int(words[1 + c], 0, 255, &r38[c], error))
                return SYS_ERROR_INVALID_PARAMETER;
            rec->outputs.r38[c] = static_cast<uint8_t>(r38[c]);
            char *end = nullptr;
            rec->outputs.output[c] = strtod(words[3 + c], &end);
            if (end == words[3 + c] || *end != '\0') {
                *error = std::string("not a number: ") + words[3 + c];
                return SYS_ERROR_INVALID_PARAMETER;
            }
        }
        drvprobe_request_set(request, dev_request_make<zt418_outputs_set_request>(&rec->outputs));
    }
    if ((verb == "pressure-set" || verb == "register176-set") && count == 2) {
        int32_t v = 0;
        if (!probe_zt418_int(words[1], 0, 0xFFFF, &v, error)) return SYS_ERROR_INVALID_PARAMETER;
        rec->word = static_cast<uint16_t>(v);
        drvprobe_request_set(request,
                             verb == "pressure-set"
                                 ? dev_request_make<zt418_pressure_set_request>(&rec->word)
                                 : dev_request_make<zt418_r176_set_request>(&rec->word));
    }
    if (verb == "register" || verb == "channel-register" || verb == "pid") {
        const int r = probe_zt418_block_write(verb, count, words, rec.get(), error);
        if (r != 0) return r;
        drvprobe_request_set(
            request, rec->block == probe_zt418_block::regs
                         ? dev_request_make<zt418_regs_set_request>(&rec->poll.regs)
                     : rec->block == probe_zt418_block::channel
                         ? dev_request_make<zt418_channel_set_request>(&rec->poll.channel)
                         : dev_request_make<zt418_pid_set_request>(&rec->poll.channel));
    }
    if (request->code == 0) {
        *error = "unknown request \"" + verb + "\"";
        return SYS_ERROR_INVALID_PARAMETER;
    }
    request->records = rec;
    return 0;
}

// A block write reads its block first and changes the one register.
int probe_zt418_prepare(void *context, drvprobe_request_t *request) {
    auto *rec = static_cast<probe_zt418_records *>(request->records.get());
    if (rec->block == probe_zt418_block::none) return 0;
    dev_driver_request_t first =
        rec->block == probe_zt418_block::regs
            ? dev_request_make<zt418_regs_get_request>(&rec->poll.regs)
            : dev_request_make<zt418_channel_get_request>(&rec->poll.channel);
    const int r = dev_zt418_driver.call(context, &first);
    if (r != 0) return r;
    if (rec->block == probe_zt418_block::regs) {
        rec->poll.regs.values[rec->index] = rec->value;
    } else if (rec->index >= 100) {
        rec->poll.channel.r39_40[rec->channel][rec->index - 100] = rec->value;
    } else {
        rec->poll.channel.values[rec->index][rec->channel] = rec->value;
    }
    return 0;
}

void probe_zt418_print(const drvprobe_request_t *request, FILE *out) {
    const auto *rec = static_cast<const probe_zt418_records *>(request->records.get());
    const zt418_poll_t &p = rec->poll;
    const uint32_t code = request->code;
    if (code == ZT418_REQ_INFO || code == ZT418_REQ_POLL) {
        fprintf(out, "firmware %d.%02d model %u variant %u stamp 0x%04X\n",
                int(p.ident.firmware / 100), int(p.ident.firmware % 100), unsigned(p.ident.model),
                unsigned(p.ident.variant), unsigned(p.ident.stamp));
    }
    if (code == ZT418_REQ_STATUS || code == ZT418_REQ_POLL) {
        fprintf(out, "present T1 %u T2 %u diff %u RH %u SP1 %u SP2 %u made %02u/%d\n",
                unsigned(p.status.t1), unsigned(p.status.t2), unsigned(p.status.diff),
                unsigned(p.status.rh), unsigned(p.status.sp1), unsigned(p.status.sp2),
                unsigned(p.status.month), int(p.status.year));
    }
    if (code == ZT418_REQ_MEASURE || code == ZT418_REQ_POLL) {
        if (p.measure.valid == 0) {
            fprintf(out, "measurements not yet received (asked)\n");
        } else {
            fprintf(out, "T1 %.2f T2 %.2f diff %.2f RH %.2f errors %u%u%u%u\n", p.measure.t1 / 100.0,
                    p.measure.t2 / 100.0, p.measure.diff / 100.0, p.measure.rh / 100.0,
                    unsigned(p.measure.error1), unsigned(p.measure.error2),
                    unsigned(p.measure.error_diff), unsigned(p.measure.error_rh));
        }
    }
    if (code == ZT418_REQ_REGS_GET || code == ZT418_REQ_POLL) {
        for (int i = 0; i < ZT418_REGS; i++) {
            if (p.regs.valid[i]) {
                fprintf(out, "register %u: %d\n", k_probe_zt418_regs[i], int(p.regs.values[i]));
            }
        }
    }
    if (code == ZT418_REQ_CHANNEL_GET || code == ZT418_REQ_POLL) {
        for (int i = 0; i < ZT418_CHANNEL_REGS; i++) {
            if (p.channel.valid[i][0] || p.channel.valid[i][1]) {
                fprintf(out, "register %u: %d / %d\n", k_probe_zt418_channel_regs[i],
                        int(p.channel.values[i][0]),
                        int(p.channel.values[i][1]));
            }
        }
    }
    if (code == ZT418_REQ_STATE || code == ZT418_REQ_POLL) {
        fprintf(out, "state %u%u%u%u %u%s\n", unsigned(p.state.bits[0]), unsigned(p.state.bits[1]),
                unsigned(p.state.bits[2]), unsigned(p.state.bits[3]), unsigned(p.state.bit7_0),
                p.state.valid ? "" : " (not yet received)");
    }
    if (code == ZT418_REQ_PRESSURE_GET) fprintf(out, "%u hPa\n", unsigned(rec->word));
    if (code == ZT418_REQ_R176_GET) fprintf(out, "%u\n", unsigned(rec->word));
    if (code == ZT418_REQ_SWITCH || code == ZT418_REQ_SETPOINTS_SET ||
        code == ZT418_REQ_OUTPUTS_SET || code == ZT418_REQ_PRESSURE_SET ||
        code == ZT418_REQ_R176_SET || code == ZT418_REQ_REGS_SET ||
        code == ZT418_REQ_CHANNEL_SET || code == ZT418_REQ_PID_SET) {
        fprintf(out, "done\n");
    }
}

} // namespace

extern const drvprobe_row_t drvprobe_row_zt418 = {
    .name = "zt418",
    .driver = &dev_zt418_driver,
    .usage = k_probe_zt418_usage,
    .parse = probe_zt418_parse,
    .prepare = probe_zt418_prepare,
    .print = probe_zt418_print,
};
