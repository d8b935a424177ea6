// drvprobe's ZT529 row: the long-range radio base station ZT-531 and the nodes behind it.
#include <cstdio>
#include <cstring>
#include <string>

#include "drvprobe.h"
#include "common/sys/error.h"
#include "probe_radio.h"
#include "radio/zt529.h"

namespace {

struct probe_zt529_records {
    uint16_t node = 0;
    zt516_node_time_t time{};
    zt516_pages_t pages{};
    zt516_parent_t parent{};
    zt516_noise_request_t noise_request{};
    radio_read_all_lr_t read_all{};
    zt516_time_out_t clock{};
    radio_lr_text_t text{};
    zt529_log_t log{};
    uint16_t quality = 0;
    radio_iface_cfg_t iface{};
    zt516_identity_t identity{};
    radio_noise_scan_t noise{};
    zt516_channel_found_t channel{};
    zt516_found_t found{};
    zt529_logger_settings_t settings{};
    zt529_range_t range{};
    zt529_full_t full{};
    int16_t page = -1;
    zt529_summary_t summary{};
    zt529_text_in_t user_text{};
    zt516_channel_change_t channel_change{};
    uint8_t wake_mode = 0;
    uint16_t pending = 0;
    zt516_sleep_t sleep{};
    zt516_simulator_t simulator{};
    ~probe_zt529_records() { delete[] log.items; }
};

const char k_probe_zt529_usage[] =
    "  readall NODE | time NODE | text NODE | ramlog NODE | quality NODE | noise NODE\n"
    "  findchannel NODE | clearlog NODE | clearerrors NODE | fullread NODE | logsummary NODE\n"
    "  wholelog NODE            all 508 log pages\n"
    "  settext NODE TEXT        the node's user text (at most 20 characters)\n"
    "  settime NODE [SECONDS]   the node's clock (now without SECONDS)\n"
    "  pages NODE FIRST COUNT   log pages FIRST.. (wrapping after 507)\n"
    "  range NODE FROM TO       the log records from FROM to TO (s since 1970, both included)\n"
    "  pageof NODE SECONDS      the log page that holds the time\n"
    "  logsettings NODE SETTING CONFIG FLAGS run|stop\n"
    "                           logger setting byte, configuration byte and flags (0..7),\n"
    "                           then the logger started or stopped\n"
    "  parent NODE PARENT       the node is relayed by PARENT (0: direct)\n"
    "  setchannel NODE CHANNEL  the node moves to CHANNEL (0, 3, 6, 9, 12 or 15)\n"
    "  bringnode NODE CHANNEL   the node, listening on CHANNEL, moves to the base station's\n"
    "  basechannel CHANNEL      the base station moves to CHANNEL\n"
    "  simulator NODE A B C     the node's simulator data A, B, C (-32768..32767)\n"
    "  sleepothers NODE [force] [routes]   the awake nodes (of this run) put to sleep\n"
    "  wakemode NODE | setpending NODE | nextpending | updateroutes | freelog\n"
    "                           the driver's own marks and log items (of this run only)\n"
    "  iface | identity | discover | discoverend | reset   the base station\n";

int probe_zt529_parse(int count, char **words, drvprobe_request_t *request, std::string *error) {
    auto rec = std::make_shared<probe_zt529_records>();
    if (count < 1) {
        *error = "a request expected";
        return SYS_ERROR_INVALID_PARAMETER;
    }
    const std::string verb = words[0];
    int64_t v[3] = {};
    // The numbers that lead the words: only the node before a text or words of their own.
    const bool own_numbers = verb == "settext" || verb == "simulator" || verb == "sleepothers";
    const int numbers = own_numbers ? 1 : 3;
    for (int i = 1; i < count && i <= numbers; ++i)
        if (!drvprobe_number(words[i], 0, 0xFFFFFFFFLL, &v[i - 1], error))
            return SYS_ERROR_INVALID_PARAMETER;
    rec->node = static_cast<uint16_t>(v[0]);
    struct node_verb {
        const char *name;
        dev_driver_request_t made;
    } const node_verbs[] = {
        {"readall", dev_request_make<zt529_read_all_request>(&rec->node, &rec->read_all)},
        {"time", dev_request_make<zt529_get_time_request>(&rec->node, &rec->clock)},
        {"text", dev_request_make<zt529_get_user_text_request>(&rec->node, &rec->text)},
        {"ramlog", dev_request_make<zt529_log_ram_request>(&rec->node, &rec->log)},
        {"quality", dev_request_make<zt529_link_quality_request>(&rec->node, &rec->quality)},
        {"findchannel", dev_request_make<zt529_find_channel_request>(&rec->node, &rec->channel)},
        {"clearlog", dev_request_make<zt529_clear_logger_request>(&rec->node)},
        {"clearerrors", dev_request_make<zt529_clear_errors_request>(&rec->node)},
        {"fullread", dev_request_make<zt529_full_read_request>(&rec->node, &rec->full)},
        {"logsummary", dev_request_make<zt529_logger_summary_request>(&rec->node, &rec->summary)},
        {"wholelog", dev_request_make<zt529_whole_log_request>(&rec->node, &rec->log)},
        {"wakemode", dev_request_make<zt529_get_wake_mode_request>(&rec->node, &rec->wake_mode)},
        {"setpending", dev_request_make<zt529_set_pending_request>(&rec->node)},
    };
    int args = 0;
    bool known = false;
    for (const node_verb &n : node_verbs) {
        if (verb != n.name) continue;
        drvprobe_request_set(request, n.made);
        args = 1;
        known = true;
    }
    if (known) {
    } else if (verb == "settime") {
        rec->time = {rec->node, count > 2 ? static_cast<uint32_t>(v[1]) : 0xFFFFFFFFu};
        drvprobe_request_set(request, dev_request_make<zt529_set_time_request>(&rec->time));
        args = count > 2 ? 2 : 1;
    } else if (verb == "pages") {
        rec->pages = {rec->node, static_cast<uint16_t>(v[1]), static_cast<uint16_t>(v[2]), -1};
        drvprobe_request_set(request,
                             dev_request_make<zt529_log_pages_request>(&rec->pages, &rec->log));
        args = 3;
    } else if (verb == "range") {
        if (count == 4 && v[1] > v[2]) {
            *error = "\"range\" needs FROM not after TO";
            return SYS_ERROR_INVALID_PARAMETER;
        }
        rec->range = {rec->node, static_cast<uint32_t>(v[1]), static_cast<uint32_t>(v[2])};
        drvprobe_request_set(request,
                             dev_request_make<zt529_log_range_request>(&rec->range, &rec->log));
        args = 3;
    } else if (verb == "pageof") {
        rec->time = {rec->node, static_cast<uint32_t>(v[1])};
        drvprobe_request_set(request,
                             dev_request_make<zt529_page_of_time_request>(&rec->time, &rec->page));
        args = 2;
    } else if (verb == "logsettings") {
        // The logger setting and the configuration byte are single bytes, the flags the low
        // three bits of the configuration's second byte.
        if (count != 6) {
            *error = "\"logsettings\" takes NODE SETTING CONFIG FLAGS run|stop";
            return SYS_ERROR_INVALID_PARAMETER;
        }
        int64_t flags = 0;
        if (v[1] > 0xFF || v[2] > 0xFF) {
            *error = "\"logsettings\" needs SETTING and CONFIG in 0..255";
            return SYS_ERROR_INVALID_PARAMETER;
        }
        if (!drvprobe_number(words[4], 0, 7, &flags, error)) return SYS_ERROR_INVALID_PARAMETER;
        const std::string run = words[5];
        if (run != "run" && run != "stop") {
            *error = "\"logsettings\" ends with run or stop, not \"" + run + "\"";
            return SYS_ERROR_INVALID_PARAMETER;
        }
        rec->settings.node = rec->node;
        rec->settings.run = run == "run";
        rec->settings.setting = static_cast<uint8_t>(v[1]);
        rec->settings.cfg = radio_lr_config_t{static_cast<uint8_t>(v[2]), (flags & 1) != 0,
                                              (flags & 2) != 0, (flags & 4) != 0, true};
        drvprobe_request_set(request,
                             dev_request_make<zt529_logger_settings_request>(&rec->settings));
        args = 5;
    } else if (verb == "parent") {
        rec->parent = {rec->node, static_cast<uint16_t>(v[1])};
        drvprobe_request_set(request, dev_request_make<zt529_set_parent_request>(&rec->parent));
        args = 2;
    } else if (verb == "settext") {
        // The text block is 20 bytes; the node keeps no terminating zero, so a text of 20
        // characters fills it and a shorter one is padded with zeros.
        if (count == 3 && strlen(words[2]) > ZT529_TEXT_SIZE) {
            *error = "\"settext\" takes at most " + std::to_string(ZT529_TEXT_SIZE) + " characters";
            return SYS_ERROR_INVALID_PARAMETER;
        }
        rec->user_text.node = rec->node;
        if (count == 3) memcpy(rec->user_text.text, words[2], strlen(words[2]));
        drvprobe_request_set(request,
                             dev_request_make<zt529_set_user_text_request>(&rec->user_text));
        args = 2;
    } else if (verb == "setchannel" || verb == "bringnode" || verb == "basechannel") {
        // The long-range nodes listen on every third channel only; a move to another one
        // would leave the node where no base station reaches it.
        const bool base = verb == "basechannel";
        const int64_t channel = base ? v[0] : v[1];
        if (channel > RADIO_CHANNEL_MAX || channel % 3 != 0) {
            *error = "\"" + verb + "\" needs CHANNEL 0, 3, 6, 9, 12 or 15";
            return SYS_ERROR_INVALID_PARAMETER;
        }
        args = probe_radio_channel(rec->channel_change, verb, rec->node, channel);
        drvprobe_request_set(request,
                             dev_request_make<zt529_set_channel_request>(&rec->channel_change));
    } else if (verb == "simulator") {
        int16_t abc[3] = {};
        if (!probe_radio_simulator(count, words, abc, error)) return SYS_ERROR_INVALID_PARAMETER;
        rec->simulator = {false, abc[0], abc[1], abc[2], 0, rec->node};
        drvprobe_request_set(request, dev_request_make<zt529_simulator_request>(&rec->simulator));
        args = 4;
    } else if (verb == "sleepothers") {
        if (!probe_radio_sleep(rec->sleep, rec->node, count, words, error))
            return SYS_ERROR_INVALID_PARAMETER;
        drvprobe_request_set(request, dev_request_make<zt529_sleep_others_request>(&rec->sleep));
        args = count > 1 ? count - 1 : 1;
    } else if (verb == "nextpending") {
        drvprobe_request_set(request, dev_request_make<zt529_next_pending_request>(&rec->pending));
    } else if (verb == "updateroutes") {
        drvprobe_request_set(request, dev_request_make<zt529_update_routes_request>());
    } else if (verb == "freelog") {
        // One request a run: the log handed back is this run's, empty.
        drvprobe_request_set(request, dev_request_make<zt529_free_log_request>(&rec->log));
    } else if (verb == "noise") {
        rec->noise_request = {rec->node, false};
        drvprobe_request_set(
            request, dev_request_make<zt529_noise_scan_request>(&rec->noise_request, &rec->noise));
        args = 1;
    } else if (verb == "iface") {
        drvprobe_request_set(request, dev_request_make<zt529_iface_config_request>(&rec->iface));
    } else if (verb == "identity") {
        drvprobe_request_set(request, dev_request_make<zt529_identity_request>(&rec->identity));
    } else if (verb == "discover") {
        drvprobe_request_set(request, dev_request_make<zt529_discover_request>(&rec->found));
    } else if (verb == "discoverend") {
        drvprobe_request_set(request, dev_request_make<zt529_discover_end_request>());
    } else if (verb == "reset") {
        drvprobe_request_set(request, dev_request_make<zt529_reset_request>());
    } else {
        *error = "unknown request \"" + verb + "\"";
        return SYS_ERROR_INVALID_PARAMETER;
    }
    if (count != args + 1) {
        *error = "\"" + verb + "\" takes " + std::to_string(args) + " number(s)";
        return SYS_ERROR_INVALID_PARAMETER;
    }
    request->records = rec;
    return 0;
}

void probe_zt529_items(const zt529_log_t &log, FILE *out) {
    fprintf(out, "%u records\n", unsigned(log.count));
    for (uint32_t i = 0; i < log.count; ++i)
        fprintf(out, "  %u %d %d\n", unsigned(log.items[i].time), log.items[i].temperature,
                log.items[i].humidity);
}

void probe_zt529_config(const radio_lr_config_t &cfg, FILE *out) {
    fprintf(out, "setting %u flags %d%d%d", unsigned(cfg.setting), int(cfg.flag_a), int(cfg.flag_b),
            int(cfg.flag_c));
}

void probe_zt529_read_all(const radio_read_all_lr_t &r, FILE *out) {
    fprintf(out, "temperature %d%s humidity %u%s values %u signal %d/%d dBm fill %u clock %u%s\n",
            r.temperature, r.temperature_invalid ? " (invalid)" : "", unsigned(r.humidity),
            r.humidity_invalid ? " (invalid)" : "", unsigned(r.value_count), r.node_signal,
            r.base_signal, unsigned(r.memory_fill), unsigned(r.clock),
            r.low_battery ? " low battery" : "");
}

void probe_zt529_print(const drvprobe_request_t *request, FILE *out) {
    const auto *r = static_cast<const probe_zt529_records *>(request->records.get());
    switch (request->code) {
    case ZT529_READ_ALL:
        probe_zt529_read_all(r->read_all, out);
        break;
    case ZT529_FULL_READ:
        fprintf(out, "\"%s\" ", r->full.text.text);
        probe_zt529_config(r->full.cfg, out);
        fprintf(out, "\n");
        probe_zt529_read_all(r->full.read_all, out);
        break;
    case ZT529_LOGGER_SUMMARY:
        fprintf(out, "node %u logger %s interval %u min ", unsigned(r->summary.node),
                r->summary.running ? "running" : "stopped", unsigned(r->summary.interval));
        probe_zt529_config(r->summary.cfg, out);
        fprintf(out, "\n");
        break;
    case ZT529_PAGE_OF_TIME:
        if (r->page < 0)
            fprintf(out, "empty memory\n");
        else
            fprintf(out, "page %d\n", r->page);
        break;
    case ZT529_GET_TIME:
        fprintf(out, "clock %u word %d\n", unsigned(r->clock.clock), r->clock.word);
        break;
    case ZT529_GET_USER_TEXT:
        fprintf(out, "\"%s\"\n", r->text.text);
        break;
    case ZT529_LOG_RAM:
    case ZT529_LOG_PAGES:
    case ZT529_LOG_RANGE:
    case ZT529_WHOLE_LOG:
        probe_zt529_items(r->log, out);
        break;
    case ZT529_GET_WAKE_MODE:
        fprintf(out, "wake mode %u\n", unsigned(r->wake_mode));
        break;
    case ZT529_NEXT_PENDING:
        if (r->pending == 0)
            fprintf(out, "no node pending\n");
        else
            fprintf(out, "node %u pending\n", unsigned(r->pending));
        break;
    case ZT529_LINK_QUALITY:
        fprintf(out, "link quality %u\n", unsigned(r->quality));
        break;
    case ZT529_FIND_CHANNEL:
        if (r->channel.found)
            fprintf(out, "channel %u\n", unsigned(r->channel.channel));
        else
            fprintf(out, "not found\n");
        break;
    case ZT529_NOISE_SCAN:
        for (int c = 0; c < 16; ++c)
            fprintf(out, "channel %2d: node %d base %d dBm\n", c, r->noise.node[c],
                    r->noise.base[c]);
        break;
    case ZT529_IFACE_CONFIG:
        fprintf(out, "channel %u address %u\n", unsigned(r->iface.channel), unsigned(r->iface.own));
        break;
    case ZT529_IDENTITY:
        fprintf(out, "firmware %u (lowest %u, word %u) channel %u address %u\n",
                unsigned(r->identity.version), unsigned(r->identity.reg1),
                unsigned(r->identity.reg2), unsigned(r->identity.cfg.channel),
                unsigned(r->identity.cfg.own));
        break;
    case ZT529_DISCOVER:
        if (r->found.node == 0)
            fprintf(out, "no node\n");
        else
            fprintf(out, "node %u signal %d/%d dBm\n", unsigned(r->found.node),
                    r->found.node_signal, r->found.base_signal);
        break;
    default:
        fprintf(out, "done\n");
        break;
    }
}

} // namespace

extern const drvprobe_row_t drvprobe_row_zt529 = {
    .name = "zt529",
    .driver = &zt529_driver,
    .usage = k_probe_zt529_usage,
    .parse = probe_zt529_parse,
    .prepare = nullptr,
    .print = probe_zt529_print,
};
