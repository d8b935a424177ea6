// drvprobe's ZT516 row: the radio base station DO-519 and the nodes behind it.
#include <cstdio>
#include <cstring>
#include <string>

#include "drvprobe.h"
#include "common/sys/error.h"
#include "probe_radio.h"
#include "radio/zt516.h"

namespace {

struct probe_zt516_records {
    uint16_t node = 0;
    zt516_node_time_t time{};
    zt516_pages_t pages{};
    zt516_parent_t parent{};
    zt516_noise_request_t noise_request{};
    zt516_status_t status{};
    radio_read_all_t read_all{};
    zt516_time_out_t clock{};
    radio_eeprom_cfg_t cfg{};
    char text[RADIO_USER_TEXT_SIZE] = {};
    radio_logger_status_t logger{};
    radio_log_t log{};
    uint16_t quality = 0;
    radio_iface_cfg_t iface{};
    zt516_identity_t identity{};
    radio_noise_scan_t noise{};
    zt516_channel_found_t channel{};
    zt516_found_t found{};
    zt516_logger_settings_t settings{};
    zt516_range_t range{};
    zt516_full_t full{};
    int16_t page = -1;
    zt516_user_text_t user_text{};
    zt516_node_power_t node_power{};
    uint8_t iface_power = 0;
    zt516_channel_change_t channel_change{};
    uint8_t wake_mode = 0;
    uint16_t pending = 0;
    zt516_node_cfg_t node_cfg{};
    zt516_sleep_t sleep{};
    zt516_simulator_t simulator{};
    ~probe_zt516_records() { delete[] log.items; }
};

const char k_probe_zt516_usage[] =
    "  status NODE | readall NODE | time NODE | cfg NODE | text NODE | logstatus NODE\n"
    "  quality NODE | noise NODE | findchannel NODE | clearalarm NODE | clearlog NODE\n"
    "  fullread NODE | wholelog NODE   (wholelog: all 508 log pages)\n"
    "  settext NODE TEXT        the node's user text (at most 244 characters, 234 on analog\n"
    "                           nodes)\n"
    "  nodepower NODE POWER     a node's power setting (0..255)\n"
    "  ifacepower POWER         the base station's power setting (0..255)\n"
    "  settime NODE [SECONDS]   the node's clock (now without SECONDS)\n"
    "  pages NODE FIRST COUNT   log pages FIRST.. (wrapping after 507)\n"
    "  range NODE FROM TO       the log records from FROM to TO (s since 1970, both included)\n"
    "  logsince NODE            the log records from the logger's earliest time on\n"
    "  pageof NODE SECONDS      the log page that holds the time\n"
    "  logsettings NODE SETTING run|stop\n"
    "                           logger setting byte, then the logger started or stopped\n"
    "  parent NODE PARENT       the node is relayed by PARENT (0: direct)\n"
    "  setchannel NODE CHANNEL  the node moves to CHANNEL (0..15)\n"
    "  bringnode NODE CHANNEL   the node, listening on CHANNEL, moves to the base station's\n"
    "  basechannel CHANNEL      the base station moves to CHANNEL\n"
    "  setcfg NODE W0 W1 W2 W3 FLAG BYTE10   the configuration block's words (0..65535), flag\n"
    "                           (0/1) and byte 10 (0..255); an analog node's scaling is kept\n"
    "  simulator NODE A B C     the node's simulator data A, B, C (-32768..32767)\n"
    "  sleepothers NODE [force] [routes]   the awake nodes (of this run) put to sleep\n"
    "  wakemode NODE | setpending NODE | clearlatch NODE | nextpending | updateroutes\n"
    "                           the driver's own marks (of this run only)\n"
    "  iface | identity | discover | discoverend | reset   the base station\n";

int probe_zt516_parse(int count, char **words, drvprobe_request_t *request, std::string *error) {
    auto rec = std::make_shared<probe_zt516_records>();
    if (count < 1) {
        *error = "a request expected";
        return SYS_ERROR_INVALID_PARAMETER;
    }
    const std::string verb = words[0];
    int64_t v[3] = {};
    // The numbers that lead the words; "logsettings" ends with run or stop.
    const bool own_numbers = verb == "settext" || verb == "simulator" || verb == "sleepothers";
    const int numbers = verb == "logsettings" ? 2 : own_numbers ? 1 : 3;
    for (int i = 1; i < count && i <= numbers; ++i)
        if (!drvprobe_number(words[i], 0, 0xFFFFFFFFLL, &v[i - 1], error))
            return SYS_ERROR_INVALID_PARAMETER;
    rec->node = static_cast<uint16_t>(v[0]);
    struct node_verb {
        const char *name;
        dev_driver_request_t made;
    } const node_verbs[] = {
        {"status", dev_request_make<zt516_get_status_request>(&rec->node, &rec->status)},
        {"readall", dev_request_make<zt516_read_all_request>(&rec->node, &rec->read_all)},
        {"time", dev_request_make<zt516_get_time_request>(&rec->node, &rec->clock)},
        {"cfg", dev_request_make<zt516_get_cfg_request>(&rec->node, &rec->cfg)},
        {"text", dev_request_make<zt516_get_user_text_request>(&rec->node, &rec->text)},
        {"logstatus", dev_request_make<zt516_logger_status_request>(&rec->node, &rec->logger)},
        {"quality", dev_request_make<zt516_link_quality_request>(&rec->node, &rec->quality)},
        {"findchannel", dev_request_make<zt516_find_channel_request>(&rec->node, &rec->channel)},
        {"clearalarm", dev_request_make<zt516_clear_alarm_request>(&rec->node)},
        {"clearlog", dev_request_make<zt516_clear_logger_request>(&rec->node)},
        {"fullread", dev_request_make<zt516_full_read_request>(&rec->node, &rec->full)},
        {"wholelog", dev_request_make<zt516_whole_log_request>(&rec->node, &rec->log)},
        {"wakemode", dev_request_make<zt516_get_wake_mode_request>(&rec->node, &rec->wake_mode)},
        {"setpending", dev_request_make<zt516_set_pending_request>(&rec->node)},
        {"clearlatch", dev_request_make<zt516_clear_latch_request>(&rec->node)},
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
        rec->time = {rec->node, count > 2 ? static_cast<uint32_t>(v[1]) : 0};
        drvprobe_request_set(request, dev_request_make<zt516_set_time_request>(&rec->time));
        args = count > 2 ? 2 : 1;
    } else if (verb == "pages") {
        rec->pages = {rec->node, static_cast<uint16_t>(v[1]), static_cast<uint16_t>(v[2]), -1};
        drvprobe_request_set(request,
                             dev_request_make<zt516_log_pages_request>(&rec->pages, &rec->log));
        args = 3;
    } else if (verb == "range" || verb == "logsince") {
        const bool since = verb == "logsince";
        if (!since && count == 4 && v[1] > v[2]) {
            *error = "\"range\" needs FROM not after TO";
            return SYS_ERROR_INVALID_PARAMETER;
        }
        rec->range = {rec->node, static_cast<uint32_t>(v[1]), static_cast<uint32_t>(v[2]), since};
        drvprobe_request_set(request,
                             dev_request_make<zt516_log_range_request>(&rec->range, &rec->log));
        args = since ? 1 : 3;
    } else if (verb == "pageof") {
        rec->time = {rec->node, static_cast<uint32_t>(v[1])};
        drvprobe_request_set(request,
                             dev_request_make<zt516_page_of_time_request>(&rec->time, &rec->page));
        args = 2;
    } else if (verb == "logsettings") {
        // The logger setting is the single byte at block address 0.
        if (count != 4) {
            *error = "\"logsettings\" takes NODE SETTING run|stop";
            return SYS_ERROR_INVALID_PARAMETER;
        }
        int64_t setting = 0;
        if (!drvprobe_number(words[2], 0, 0xFF, &setting, error))
            return SYS_ERROR_INVALID_PARAMETER;
        const std::string run = words[3];
        if (run != "run" && run != "stop") {
            *error = "\"logsettings\" ends with run or stop, not \"" + run + "\"";
            return SYS_ERROR_INVALID_PARAMETER;
        }
        rec->settings = {rec->node, run == "run", static_cast<uint8_t>(setting)};
        drvprobe_request_set(request,
                             dev_request_make<zt516_logger_settings_request>(&rec->settings));
        args = 3;
    } else if (verb == "settext") {
        // A node's block holds 256 bytes: the configuration (11 bytes, 21 on analog nodes), the
        // text and its terminating zero. The driver refuses what does not fit an analog node.
        if (count == 3 && strlen(words[2]) > 244) {
            *error = "\"settext\" takes at most 244 characters";
            return SYS_ERROR_INVALID_PARAMETER;
        }
        rec->user_text.node = rec->node;
        if (count == 3) snprintf(rec->user_text.text, sizeof rec->user_text.text, "%s", words[2]);
        drvprobe_request_set(request,
                             dev_request_make<zt516_set_user_text_request>(&rec->user_text));
        args = 2;
    } else if (verb == "nodepower" || verb == "ifacepower") {
        const bool node = verb == "nodepower";
        const int64_t power = node ? v[1] : v[0];
        if (power > 0xFF) {
            *error = "\"" + verb + "\" needs POWER in 0..255";
            return SYS_ERROR_INVALID_PARAMETER;
        }
        if (node) {
            rec->node_power = {rec->node, static_cast<uint8_t>(power)};
            drvprobe_request_set(request,
                                 dev_request_make<zt516_set_node_power_request>(&rec->node_power));
        } else {
            rec->iface_power = static_cast<uint8_t>(power);
            drvprobe_request_set(
                request, dev_request_make<zt516_set_iface_power_request>(&rec->iface_power));
        }
        args = node ? 2 : 1;
    } else if (verb == "setchannel" || verb == "bringnode" || verb == "basechannel") {
        const bool base = verb == "basechannel";
        const int64_t channel = base ? v[0] : v[1];
        if (channel > RADIO_CHANNEL_MAX) {
            *error = "\"" + verb + "\" needs CHANNEL in 0.." + std::to_string(RADIO_CHANNEL_MAX);
            return SYS_ERROR_INVALID_PARAMETER;
        }
        args = probe_radio_channel(rec->channel_change, verb, rec->node, channel);
        drvprobe_request_set(request,
                             dev_request_make<zt516_set_channel_request>(&rec->channel_change));
    } else if (verb == "setcfg") {
        if (count != 8) {
            *error = "\"setcfg\" takes NODE W0 W1 W2 W3 FLAG BYTE10";
            return SYS_ERROR_INVALID_PARAMETER;
        }
        radio_eeprom_cfg_t &cfg = rec->node_cfg.cfg;
        const int64_t max[6] = {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 1, 0xFF};
        int64_t n[6] = {};
        for (int i = 0; i < 6; ++i)
            if (!drvprobe_number(words[i + 2], 0, max[i], &n[i], error))
                return SYS_ERROR_INVALID_PARAMETER;
        for (int i = 0; i < 4; ++i)
            cfg.words[i] = static_cast<uint16_t>(n[i]);
        cfg.flag = n[4] != 0;
        cfg.byte10 = static_cast<uint8_t>(n[5]);
        rec->node_cfg.node = rec->node;
        drvprobe_request_set(request, dev_request_make<zt516_set_cfg_request>(&rec->node_cfg));
        args = 7;
    } else if (verb == "simulator") {
        int16_t abc[3] = {};
        if (!probe_radio_simulator(count, words, abc, error)) return SYS_ERROR_INVALID_PARAMETER;
        rec->simulator = {false, abc[0], 0, abc[1], abc[2], rec->node};
        drvprobe_request_set(request, dev_request_make<zt516_simulator_request>(&rec->simulator));
        args = 4;
    } else if (verb == "sleepothers") {
        if (!probe_radio_sleep(rec->sleep, rec->node, count, words, error))
            return SYS_ERROR_INVALID_PARAMETER;
        drvprobe_request_set(request, dev_request_make<zt516_sleep_others_request>(&rec->sleep));
        args = count > 1 ? count - 1 : 1;
    } else if (verb == "nextpending") {
        drvprobe_request_set(request, dev_request_make<zt516_next_pending_request>(&rec->pending));
    } else if (verb == "updateroutes") {
        drvprobe_request_set(request, dev_request_make<zt516_update_routes_request>());
    } else if (verb == "parent") {
        rec->parent = {rec->node, static_cast<uint16_t>(v[1])};
        drvprobe_request_set(request, dev_request_make<zt516_set_parent_request>(&rec->parent));
        args = 2;
    } else if (verb == "noise") {
        rec->noise_request = {rec->node, false};
        drvprobe_request_set(
            request, dev_request_make<zt516_noise_scan_request>(&rec->noise_request, &rec->noise));
        args = 1;
    } else if (verb == "iface") {
        drvprobe_request_set(request, dev_request_make<zt516_iface_config_request>(&rec->iface));
    } else if (verb == "identity") {
        drvprobe_request_set(request, dev_request_make<zt516_identity_request>(&rec->identity));
    } else if (verb == "discover") {
        drvprobe_request_set(request, dev_request_make<zt516_discover_request>(&rec->found));
    } else if (verb == "discoverend") {
        drvprobe_request_set(request, dev_request_make<zt516_discover_end_request>());
    } else if (verb == "reset") {
        drvprobe_request_set(request, dev_request_make<zt516_reset_request>());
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

void probe_zt516_print(const drvprobe_request_t *request, FILE *out) {
    const auto *r = static_cast<const probe_zt516_records *>(request->records.get());
    switch (request->code) {
    case ZT516_GET_STATUS:
        fprintf(out, "node %u firmware %u.%u id %u flags 0x%02x signal %d/%d dBm\n",
                unsigned(r->status.node), unsigned(r->status.major), unsigned(r->status.minor),
                unsigned(r->status.identifier), unsigned(r->status.flags), r->status.node_signal,
                r->status.base_signal);
        break;
    case ZT516_READ_ALL:
        fprintf(out, "node %u temperature %d%s humidity %u%s analog %d signal %d/%d dBm clock %u\n",
                unsigned(r->read_all.node), r->read_all.temperature,
                r->read_all.temperature_invalid ? " (invalid)" : "", unsigned(r->read_all.humidity),
                r->read_all.humidity_invalid ? " (invalid)" : "", r->read_all.analog_value,
                r->read_all.node_signal, r->read_all.base_signal, unsigned(r->read_all.clock));
        break;
    case ZT516_GET_TIME:
        fprintf(out, "clock %u word %d\n", unsigned(r->clock.clock), r->clock.word);
        break;
    case ZT516_GET_CFG:
        fprintf(out, "words %u %u %u %u flag %d byte10 %u\n", unsigned(r->cfg.words[0]),
                unsigned(r->cfg.words[1]), unsigned(r->cfg.words[2]), unsigned(r->cfg.words[3]),
                int(r->cfg.flag), unsigned(r->cfg.byte10));
        break;
    case ZT516_GET_USER_TEXT:
        fprintf(out, "\"%s\"\n", r->text);
        break;
    case ZT516_LOGGER_STATUS:
        fprintf(out, "write page %d wrapped %d running %d\n", r->logger.write_page,
                int(r->logger.wrapped), int(r->logger.flags1_7[1]));
        break;
    case ZT516_GET_WAKE_MODE:
        fprintf(out, "wake mode %u\n", unsigned(r->wake_mode));
        break;
    case ZT516_NEXT_PENDING:
        if (r->pending == 0)
            fprintf(out, "no node pending\n");
        else
            fprintf(out, "node %u pending\n", unsigned(r->pending));
        break;
    case ZT516_LINK_QUALITY:
        fprintf(out, "link quality %u\n", unsigned(r->quality));
        break;
    case ZT516_FIND_CHANNEL:
        if (r->channel.found)
            fprintf(out, "channel %u\n", unsigned(r->channel.channel));
        else
            fprintf(out, "not found\n");
        break;
    case ZT516_PAGE_OF_TIME:
        if (r->page < 0)
            fprintf(out, "empty memory\n");
        else
            fprintf(out, "page %d\n", r->page);
        break;
    case ZT516_FULL_READ:
        if (r->full.text_valid) fprintf(out, "\"%s\"\n", r->full.text);
        fprintf(out, "temperature %d%s humidity %u%s analog %d signal %d/%d dBm clock %u\n",
                r->full.read_all.temperature,
                r->full.read_all.temperature_invalid ? " (invalid)" : "",
                unsigned(r->full.read_all.humidity),
                r->full.read_all.humidity_invalid ? " (invalid)" : "",
                r->full.read_all.analog_value, r->full.read_all.node_signal,
                r->full.read_all.base_signal, unsigned(r->full.read_all.clock));
        if (r->full.logger_valid)
            fprintf(out, "write page %d wrapped %d running %d\n", r->full.logger.write_page,
                    int(r->full.logger.wrapped), int(r->full.logger.flags1_7[1]));
        break;
    case ZT516_LOG_PAGES:
    case ZT516_LOG_RANGE:
    case ZT516_WHOLE_LOG:
        fprintf(out, "%u records\n", unsigned(r->log.count));
        for (uint32_t i = 0; i < r->log.count; ++i)
            fprintf(out, "  %u %d %d\n", unsigned(r->log.items[i].time),
                    r->log.items[i].temperature, r->log.items[i].humidity);
        break;
    case ZT516_NOISE_SCAN:
        for (int c = 0; c < 16; ++c)
            fprintf(out, "channel %2d: node %d base %d dBm\n", c, r->noise.node[c],
                    r->noise.base[c]);
        break;
    case ZT516_IFACE_CONFIG:
        fprintf(out, "channel %u address %u power %u\n", unsigned(r->iface.channel),
                unsigned(r->iface.own), unsigned(r->iface.power));
        break;
    case ZT516_IDENTITY:
        fprintf(out, "firmware %u (lowest %u, word %u) channel %u address %u\n",
                unsigned(r->identity.version), unsigned(r->identity.reg1),
                unsigned(r->identity.reg2), unsigned(r->identity.cfg.channel),
                unsigned(r->identity.cfg.own));
        break;
    case ZT516_DISCOVER:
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

extern const drvprobe_row_t drvprobe_row_zt516 = {
    .name = "zt516",
    .driver = &zt516_driver,
    .usage = k_probe_zt516_usage,
    .parse = probe_zt516_parse,
    .prepare = nullptr,
    .print = probe_zt516_print,
};
