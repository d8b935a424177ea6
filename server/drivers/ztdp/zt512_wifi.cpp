// The ZT512 logger's Wi-Fi module: its text commands on the logger's channel, command mode,
// the configuration read and write, the network test and the firmware update.
//
// Every sequence runs under the single client's lock (the caller holds it), so polls wait.
#include <arpa/inet.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "common/comm/comm.h"
#include "common/log.h"
#include "common/sys/service.h"
#include "common/sys/time.h"
#include "ztdp/zt512.h"

namespace {

sys_debug_category_t g_zt512_wifi_debug;
[[maybe_unused]] const int g_zt512_wifi_category =
    sys_debug_trace_register(&g_zt512_wifi_debug, "zt512_wifi");

#define ZT512_WIFI_TRACE(...) SYS_LOG_TRACE(g_zt512_wifi_debug.number, "zt512", __VA_ARGS__)

constexpr uint32_t k_zt512_wifi_rx_max = 4093;
constexpr uint32_t k_zt512_wifi_set_ms = 1500;
constexpr uint32_t k_zt512_wifi_set_attempts = 5;
// The system ping's output kept, characters.
constexpr size_t k_zt512_ping_max = 1023;

comm_device_t *zt512_wifi_channel(zt512_ctx_t *ctx, zt512_client_t *c) {
    return ctx->mode == ZTLOG_MODE_INCOMING ? c->link->comm : ctx->comm;
}

bool zt512_wifi_update_command(uint32_t number) {
    return number == WIFLY_FTP_UPDATE || number == WIFLY_FTP_CUPDATE;
}

// The module's answer: bytes until it is complete (or, collecting, until a read times out).
int zt512_wifi_receive(zt512_ctx_t *ctx, zt512_client_t *c, comm_device_t *comm,
                       uint32_t number, uint32_t timeout_ms, bool collect, const char *end_text,
                       std::string *answer) {
    answer->clear();
    const uint64_t started = sys_tick_ms();
    const uint64_t limit = zt512_wifi_update_command(number) ? 300000 : 40000;
    uint32_t later_ms = number == WIFLY_LOOKUP ? 5000 : zt512_wifi_update_command(number) ? 15000 : 250;
    for (;;) {
        if (sys_tick_ms() - started > limit) return ZT512_E_TIMEOUT;
        uint8_t byte = 0;
        uint32_t one = 1;
        uint32_t wait = answer->empty() || collect ? (timeout_ms ? timeout_ms : 500) : later_ms;
        int rc = comm_device_read(comm, &one, &byte, wait);
        if (rc != 0 || one == 0) {
            if (collect && answer->size() > 2) break;
            if (!answer->empty())
                ZT512_WIFI_TRACE("sn: %u, blad danych, len: %u", unsigned(c->data.serial),
                                 unsigned(answer->size()));
            return answer->empty() ? ZT512_E_TIMEOUT : ZT512_E_DATA;
        }
        answer->push_back(char(byte));
        if (answer->size() > k_zt512_wifi_rx_max) {
            comm_device_flush(comm);
            return ZT512_E_DATA;
        }
        if (!collect && wifly_answer_complete(answer->data(), answer->size(), end_text)) break;
    }
    (void)ctx;
    if (answer->find("\nERR:") != std::string::npos) return ZT512_E_DATA;
    return wifly_check_answer(number, answer->data(), answer->size(), &c->wifi, c->ftp_address,
                              &ctx->accounts);
}

// A "set" command with the usual time-out and attempts.
int zt512_set(zt512_ctx_t *ctx, zt512_client_t *c, uint32_t number, const char *argument) {
    return zt512_module_query(ctx, c, number, argument, k_zt512_wifi_set_ms,
                              k_zt512_wifi_set_attempts, false, nullptr, nullptr);
}

int zt512_close_exchange(zt512_ctx_t *ctx, zt512_client_t *c) {
    int rc = zt512_module_query(ctx, c, WIFLY_EXIT, nullptr, 5000, 3, false, nullptr, nullptr);
    int mode = zt512_module_mode(ctx, c, 1, 0);
    return rc != 0 ? rc : mode;
}

// Brings a module that does not answer back: its serial speed set again, saved, rebooted.
void zt512_module_recovery(zt512_ctx_t *ctx, zt512_client_t *c) {
    int rc = zt512_module_mode(ctx, c, 1, 0);
    if (rc == 0) {
        sys_sleep(1000);
        rc = zt512_module_mode(ctx, c, 7, 0);
    }
    if (rc == 0) {
        sys_sleep(1000);
        rc = zt512_module_mode(ctx, c, 2, 0);
    }
    if (rc == 0) rc = zt512_module_query(ctx, c, WIFLY_ENTER, nullptr, 1500, 5, false, nullptr,
                                         nullptr);
    if (rc == 0) rc = zt512_module_query(ctx, c, 31, "115200", 1500, 5, false, nullptr, nullptr);
    if (rc == 0) rc = zt512_module_query(ctx, c, 43, nullptr, 1500, 5, false, nullptr, nullptr);
    if (rc == 0) zt512_module_query(ctx, c, 44, nullptr, 1500, 5, false, nullptr, nullptr);
    zt512_module_mode(ctx, c, 1, 0);
    zt512_module_mode(ctx, c, 6, 0);
}

std::string zt512_dotted(uint32_t a) {
    char t[20];
    std::snprintf(t, sizeof t, "%u.%u.%u.%u", a >> 24, (a >> 16) & 0xFF, (a >> 8) & 0xFF,
                  a & 0xFF);
    return t;
}

} // namespace

int zt512_module_query(zt512_ctx_t *ctx, zt512_client_t *c, uint32_t number,
                       const char *argument, uint32_t timeout_ms, uint32_t attempts,
                       bool collect, const char *end_text, std::string *answer) {
    char text[WIFLY_COMMAND_MAX + 2], logged[WIFLY_COMMAND_MAX + 2];
    // A texts' blanks were replaced by the replace character, which passes the check.
    int rc = wifly_format_command_replaced(text, sizeof text, number, argument, &ctx->accounts,
                                           c->replace_char, false);
    if (rc != 0) return rc;
    wifly_format_command_replaced(logged, sizeof logged, number, argument, &ctx->accounts,
                                  c->replace_char, true);
    comm_device_t *comm = zt512_wifi_channel(ctx, c);
    if (!comm) return ZT512_E_NO_CLIENT;
    if (attempts == 0) attempts = ctx->attempts;
    std::string local;
    std::string *got = answer ? answer : &local;
    rc = ZT512_E_TIMEOUT;
    for (uint32_t attempt = 0; attempt < attempts; ++attempt) {
        if (attempt > 0) {
            c->data.repeat_count++;
            if (number != WIFLY_EXIT && number != WIFLY_JOIN && ctx->request) {
                int p = dev_driver_progress(ctx->request,
                                            -int((attempt * 1000 / attempts + 5) / 10));
                if (p != 0) return p;
            }
        }
        c->data.query_count++;
        ZT512_WIFI_TRACE("sn: %u, dane cmd, tx: %s", unsigned(c->data.serial), logged);
        comm_device_flush(comm);
        uint32_t count = uint32_t(std::strlen(text));
        rc = comm_device_write(comm, &count, text, timeout_ms ? timeout_ms : 500);
        if (rc != 0) return rc;
        if (zt512_wifi_update_command(number)) sys_sleep(10000);
        rc = zt512_wifi_receive(ctx, c, comm, number, timeout_ms, collect, end_text, got);
        if (rc == 0) return 0;
    }
    return rc;
}

int zt512_enter_cmd_mode(zt512_ctx_t *ctx, zt512_client_t *c) {
    if (zt512_module_query(ctx, c, WIFLY_VER, nullptr, 500, 1, false, nullptr, nullptr) == 0)
        return 0; // already in command mode
    int rc = 0;
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (attempt == 2) zt512_module_recovery(ctx, c);
        sys_sleep(500);
        c->module_put_cmd = 0;
        rc = zt512_module_mode(ctx, c, 1, 0);
        if (rc != 0) continue;
        sys_sleep(500);
        rc = zt512_module_mode(ctx, c, 2, 0);
        if (rc != 0) continue;
        sys_sleep(1000);
        rc = zt512_module_query(ctx, c, WIFLY_ENTER, nullptr, 5000, 1, false, nullptr, nullptr);
        sys_sleep(500);
        if (rc == 0) break;
    }
    return rc;
}

int zt512_read_wifi_config(zt512_ctx_t *ctx, zt512_client_t *c, wifly_config_t *out,
                           bool with_mode_switch) {
    int rc = with_mode_switch ? zt512_enter_cmd_mode(ctx, c) : 0;
    if (rc == 0)
        rc = zt512_module_query(ctx, c, WIFLY_GET_EVERYTHING, nullptr, 5000, 5, false, nullptr,
                                nullptr);
    if (rc == 0)
        rc = zt512_module_query(ctx, c, WIFLY_GET_MAC, nullptr, 5000, 5, false, nullptr, nullptr);
    if (rc == 0 && out) *out = c->wifi;
    if (with_mode_switch) zt512_close_exchange(ctx, c);
    return rc;
}

int zt512_write_wifi_config(zt512_ctx_t *ctx, zt512_client_t *c, const wifly_config_t *cfg,
                            uint32_t *step, uint32_t steps) {
    // What a client's configuration puts into commands is checked whole before anything is
    // sent: a cut or garbled host name or key strands the logger.
    for (const char *arg : {cfg->ssid, cfg->key, cfg->host_name})
        if (strnlen(arg, 256) >= 256 || wifly_check_argument(arg, ctx->model->argument_max) != 0)
            return WIFLY_E_ARGUMENT;
    auto progress = [&] { return zt512_progress(ctx, (*step)++, steps); };
    int rc = zt512_enter_cmd_mode(ctx, c);
    // The commands in order; the first failure ends the sequence.
    auto set = [&](uint32_t number, const std::string &argument) {
        if (rc != 0) return;
        int p = progress();
        if (p != 0) {
            rc = p;
            return;
        }
        rc = zt512_set(ctx, c, number, argument.empty() ? nullptr : argument.c_str());
    };
    if (cfg->dhcp) {
        set(5, "0.0.0.0");
        set(7, "0.0.0.0");
        set(8, "255.255.255.0");
        set(6, "0.0.0.0");
        set(33, "3");
    } else {
        set(33, "0");
        set(5, zt512_dotted(cfg->ip));
        set(7, zt512_dotted(cfg->gateway));
        set(8, zt512_dotted(cfg->netmask));
        set(6, zt512_dotted(cfg->dns));
    }
    if (cfg->host_name[0]) {
        set(10, "0");
        set(11, cfg->host_name);
    } else {
        set(11, "0");
        set(10, zt512_dotted(cfg->host_address));
    }
    set(12, std::to_string(cfg->host_port));
    if (rc == 0) c->replace_char = wifly_choose_replace_char(cfg->ssid, cfg->key);
    char code[8];
    std::snprintf(code, sizeof code, "0x%02X", unsigned(c->replace_char));
    set(WIFLY_SET_OPT_REPLACE, code);
    char ssid[sizeof(cfg->ssid)], key[sizeof(cfg->key)];
    wifly_replace_blanks(ssid, sizeof ssid, cfg->ssid, c->replace_char);
    wifly_replace_blanks(key, sizeof key, cfg->key, c->replace_char);
    set(WIFLY_SET_WLAN_SSID, ssid);
    set(20, std::to_string(cfg->ext_antenna));
    if (key[0]) {
        if (std::strlen(key) == 26) { // a WEP key is written as a key and as a pass phrase
            set(WIFLY_SET_WLAN_KEY, key);
            set(43, "");
            set(WIFLY_SET_WLAN_KEY, key);
        }
        set(WIFLY_SET_WLAN_PHRASE, key);
        set(43, "");
        if (rc == 0) sys_sleep(1000);
        set(WIFLY_SET_WLAN_PHRASE, key);
    }
    set(21, cfg->rate_flag == 0 ? "12" : "0");
    const struct {
        uint32_t number;
        const char *argument;
    } fixed[] = {
        {18, "0x1FFF"}, {19, nullptr}, {23, "0x50"}, {39, "0"}, {55, "10000"}, {22, "0"},
        {24, "0"},      {25, "0x20"},  {26, "0"},    {27, "0"}, {28, "1"},     {29, "0"},
        {30, "0x01"},   {31, "115200"}, {32, "0x00"}, {38, "1"}, {43, nullptr}, {44, nullptr},
    };
    for (const auto &f : fixed)
        set(f.number, f.number == 19 ? std::to_string(cfg->channel)
                                     : std::string(f.argument ? f.argument : ""));
    if (rc == 0) rc = zt512_enter_cmd_mode(ctx, c);
    if (rc == 0) {
        for (int attempt = 0; attempt < 3; ++attempt) {
            std::string answer;
            int q = zt512_module_query(ctx, c, WIFLY_JOIN, nullptr, 2000, 5, true, nullptr,
                                       &answer);
            bool joined = !answer.empty() && answer.find("ERR:") == std::string::npos &&
                          (q == 0 || attempt == 2);
            if (joined) {
                for (int i = 0; i < 10; ++i) {
                    sys_sleep(1000);
                    progress();
                }
                break;
            }
        }
    }
    progress();
    zt512_module_query(ctx, c, WIFLY_EXIT, nullptr, 5000, 3, false, nullptr, nullptr);
    progress();
    zt512_module_mode(ctx, c, 1, 0);
    sys_sleep(500);
    progress();
    zt512_module_mode(ctx, c, 2, 0);
    sys_sleep(1000);
    progress();
    zt512_module_mode(ctx, c, 1, 0);
    return rc;
}

int zt512_network_test(zt512_ctx_t *ctx, zt512_client_t *c, zt512_net_test_t *out) {
    *out = zt512_net_test_t();
    uint32_t step = 0;
    const uint32_t steps = 12;
    auto progress = [&] { zt512_progress(ctx, step++, steps); };
    auto keep = [&](uint32_t number, uint32_t timeout, bool collect, std::string *answer) {
        sys_sleep(200);
        int rc = zt512_module_query(ctx, c, number, nullptr, timeout, 3, collect, nullptr, answer);
        progress();
        return rc;
    };
    zt512_enter_cmd_mode(ctx, c);
    progress();
    zt512_read_wifi_config(ctx, c, nullptr, false);
    progress();
    for (int attempt = 0; attempt < 2; ++attempt) {
        std::string answer;
        keep(WIFLY_JOIN, 2000, true, &answer);
        out->join = answer;
        if (!answer.empty() && answer.find("ERR:") == std::string::npos) {
            sys_sleep(4000);
            break;
        }
    }
    keep(49, 2000, false, &out->get_ip);
    char up[16] = "", ip[40] = "";
    wifly_find_value(out->get_ip.c_str(), "IF", up, sizeof up);
    wifly_find_value(out->get_ip.c_str(), "IP", ip, sizeof ip);
    const bool link_up = std::strncmp(up, "UP", 2) == 0;
    if (link_up && wifly_version_is_old(&c->wifi)) {
        std::string dropped;
        keep(47, 2000, true, &dropped);
        keep(47, 2000, true, &out->ping_g);
        keep(48, 2000, true, &dropped);
        keep(48, 2000, true, &out->ping_h);
    }
    keep(52, 2000, false, &out->get_wlan);
    keep(54, 3000, true, &out->scan);
    keep(53, 2000, false, &out->show_net);
    if (link_up && ip[0] && std::strncmp(ip, "0.", 2) != 0) {
        if (char *colon = std::strchr(ip, ':')) *colon = '\0';
        // The module's answer names the address; it is used only as a dotted IPv4 address,
        // and handed to ping as one argument, never through a shell.
        in_addr parsed{};
        if (inet_pton(AF_INET, ip, &parsed) == 1) {
            std::string output;
            int exit_code = 0;
            if (sys_service_query({"ping", "-c", "3", "-W", "2", ip}, true, &output,
                                  &exit_code) == 0)
                out->system_ping = output.substr(0, k_zt512_ping_max);
        }
    }
    progress();
    zt512_close_exchange(ctx, c);
    return 0;
}

int zt512_update_firmware(zt512_ctx_t *ctx, zt512_client_t *c, zt512_fw_update_t *out) {
    ZT512_WIFI_TRACE("update_firmware");
    out->success = 0;
    std::string log;
    uint32_t step = 0;
    const uint32_t steps = 226;
    auto line = [&](const std::string &text) {
        if (log.size() + text.size() < 2048) log += text;
    };
    // Look-up and update exchanges append their command text (the FTP password masked), the
    // answer and blank lines.
    auto exchange = [&](uint32_t number, const char *argument, uint32_t timeout,
                        uint32_t attempts, const char *end_text) {
        std::string answer;
        zt512_progress(ctx, step++, steps);
        int rc = zt512_module_query(ctx, c, number, argument, timeout, attempts, false, end_text,
                                    &answer);
        char shown[WIFLY_COMMAND_MAX + 2];
        wifly_format_command_for_log(shown, sizeof shown, number, argument, &ctx->accounts);
        line(std::string(shown) + "\r\n" + answer + "\r\n\r\n");
        return rc;
    };
    auto set = [&](uint32_t number, const char *argument, uint32_t timeout = 1500) {
        zt512_progress(ctx, step++, steps);
        return zt512_module_query(ctx, c, number, argument, timeout, 5, false, nullptr, nullptr);
    };
    auto enter = [&] {
        line("Ustawienie trybu CMD\r\n\r\n");
        return zt512_enter_cmd_mode(ctx, c);
    };
    auto write_config = [&](const wifly_config_t &cfg) {
        line("Zapis konfiguracji WiFi\r\n\r\n");
        return zt512_write_wifi_config(ctx, c, &cfg, &step, steps);
    };
    int rc = enter();
    line("Odczyt konfiguracji WiFi\r\n\r\n");
    wifly_config_t cfg{};
    if (rc == 0) rc = zt512_read_wifi_config(ctx, c, &cfg, false);
    bool done = false;
    const bool current = rc == 0 && cfg.version == 481;
    if (current) {
        line("Firmware jest aktualny\r\n");
        done = true;
    }
    if (rc == 0 && !done) {
        rc = enter();
        line("Ustalenie adresu IP serwera FTP\r\n\r\n");
        if (rc == 0 && exchange(WIFLY_LOOKUP, nullptr, 5000, 5, nullptr) != 0) {
            line("Blad przy probie pobrania adresu IP serwera FTP\r\nPrawdopodobnie blad ustawien "
                 "Wifi, serwera DNS lub blad sieci\r\n");
            rc = ZT512_E_DATA;
        }
    }
    const char *ftp = c->ftp_address;
    if (rc == 0 && !done && cfg.version == 232) {
        line("Aktualizacja firmware do 4.00\r\n\r\n");
        if (rc == 0) rc = set(34, ftp);
        if (rc == 0) rc = set(WIFLY_SET_FTP_USER, nullptr);
        if (rc == 0) rc = set(WIFLY_SET_FTP_PASS, nullptr);
        if (rc == 0) rc = set(43, nullptr);
        if (rc == 0) rc = set(44, nullptr, 10000);
        if (rc == 0) rc = zt512_enter_cmd_mode(ctx, c);
        if (rc == 0) rc = exchange(WIFLY_FTP_UPDATE, "wifly3-400.img", 20000, 1, "FTP OK");
        if (rc == 0) sys_sleep(3000);
        if (rc == 0) rc = zt512_enter_cmd_mode(ctx, c);
        if (rc == 0) rc = set(44, nullptr, 10000);
        if (rc == 0) rc = zt512_enter_cmd_mode(ctx, c);
        if (rc == 0) rc = set(40, "", 20000);
        if (rc == 0) rc = enter();
        if (rc == 0) rc = write_config(cfg);
        done = true;
    }
    if (rc == 0 && !done && wifly_version_is_4xx(&cfg)) {
        if (!wifly_version_is_48x(&cfg)) {
            line("Aktualizacja firmware do 4.75i\r\n\r\n");
            if (rc == 0) rc = set(40, "", 20000);
            if (rc == 0) rc = write_config(cfg);
            if (rc == 0) rc = enter();
            if (rc == 0) rc = set(34, ftp);
            if (rc == 0) rc = set(WIFLY_SET_FTP_USER, nullptr);
            if (rc == 0) rc = set(WIFLY_SET_FTP_PASS, nullptr);
            if (rc == 0)
                rc = exchange(WIFLY_FTP_UPDATE, "wifly3-475-r1955i.img", 20000, 1, "FTP OK");
            if (rc == 0) sys_sleep(1000);
            if (rc == 0) rc = set(44, nullptr, 10000);
            if (rc == 0) rc = enter();
            if (rc == 0) rc = write_config(cfg);
        }
        if (rc == 0 && (cfg.version <= 480 || cfg.version == 482)) {
            rc = enter();
            line("Aktualizacja firmware do 4.81\r\n\r\n");
            if (rc == 0) rc = exchange(WIFLY_FTP_CUPDATE, "wifly3-481.mif", 20000, 1, "*Reboot*");
            if (rc == 0) sys_sleep(3000);
            if (rc == 0) rc = enter();
            if (rc == 0) rc = write_config(cfg);
        }
    }
    if (rc == 0) {
        if (!current) line("Aktualizacja zakonczona\r\n");
        out->success = 1;
    } else {
        line("BlaD\r\n");
    }
    out->log = log;
    zt512_module_mode(ctx, c, 1, 0);
    return 0;
}
