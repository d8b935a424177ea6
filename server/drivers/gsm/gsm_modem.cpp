// dev_gsm_modem_driver: AT commands to a GSM modem on a serial channel (see gsm_modem.h).
#include "gsm/gsm_modem.h"

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "common/comm/comm.h"
#include "common/comm/serial_port.h"
#include "common/convert.h"
#include "common/log.h"
#include "common/sys/error.h"
#include "common/sys/time.h"
#include "gsm/gsm_status.h"

namespace {

sys_debug_category_t g_gsm_debug;
[[maybe_unused]] const int g_gsm_category = sys_debug_trace_register(&g_gsm_debug, "gsm");

constexpr int gsm_e_retry = 1237; // the modem asked to be asked again
constexpr uint32_t gsm_write_timeout_ms = 1000;
constexpr uint32_t gsm_default_byte_timeout_ms = 4000;
constexpr uint32_t gsm_attempt_pause_ms = 1000;
constexpr uint32_t gsm_busy_window_ms = 30000;
constexpr uint32_t gsm_busy_pause_ms = 1000;
constexpr uint32_t gsm_pin_timeout_ms = 20000;
constexpr uint32_t gsm_csca_timeout_ms = 10000;
constexpr uint32_t gsm_cmgs_timeout_ms = 90000;
constexpr uint32_t gsm_short_timeout_ms = 500;
constexpr size_t gsm_sms_septets_max = 160; // the user data of one SMS in the default alphabet
// Bounds against a modem that never stops talking: lines of one exchange, bytes of one line.
constexpr uint32_t gsm_exchange_line_limit = 1000;
constexpr uint32_t gsm_line_byte_limit = 65536;
constexpr const char gsm_no_prompt_revision[] = "G208_G_0C.04.12R";

#define GSM_TRACE(...) SYS_LOG_TRACE(g_gsm_debug.number, "gsm", __VA_ARGS__)
#define GSM_INFO(...) sys_log_print(NULL, SYS_LOG_INFO, "gsm", __VA_ARGS__)

gsm_ctx_t *gsm_context(void *ctx) {
    return static_cast<gsm_ctx_t *>(ctx);
}

std::string gsm_trim(const char *text) {
    const char *b = text;
    while (*b == ' ' || *b == '\t') ++b;
    const char *e = b + std::strlen(b);
    while (e > b && (e[-1] == ' ' || e[-1] == '\t')) --e;
    return std::string(b, e);
}

bool gsm_begins(const std::string &text, const char *prefix) {
    return text.compare(0, std::strlen(prefix), prefix) == 0;
}

void gsm_copy(char *out, size_t size, const char *text) {
    sys_strlcpy(out, text, size);
}

// A secret command is logged up to its '=' only.
void gsm_trace_tx(const gsm_ctx_t *c, const char *command) {
    if (!sys_debug_trace_on(g_gsm_debug.number)) return;
    if (c->secret) {
        const char *eq = std::strchr(command, '=');
        const int shown = eq != nullptr ? static_cast<int>(eq - command + 1) : 0;
        sys_log_debug(NULL, "gsm", "tx: %.*s***", shown, command);
    } else {
        sys_log_debug(NULL, "gsm", "tx: %s", command);
    }
}

int gsm_send(gsm_ctx_t *c, const char *command) {
    gsm_trace_tx(c, command);
    const size_t length = std::strlen(command);
    uint32_t count = static_cast<uint32_t>(length);
    int rc = comm_device_write(c->comm, &count, command, gsm_write_timeout_ms);
    if (rc != 0) return rc;
    if (length == 0 || command[length - 1] != 0x1A) {
        count = 1;
        rc = comm_device_write(c->comm, &count, "\r", gsm_write_timeout_ms);
    }
    return rc;
}

// One line into c->line: CR dropped, LF ends it, at most GSM_LINE_MAX characters kept; in prompt
// mode "> " ends it too. "+CMT:" notices are skipped.
int gsm_read_line(gsm_ctx_t *c, uint32_t timeout_ms) {
    if (timeout_ms == 0) timeout_ms = gsm_default_byte_timeout_ms;
    for (uint32_t skipped = 0; skipped < gsm_exchange_line_limit; ++skipped) {
        size_t n = 0;
        c->line[0] = '\0';
        for (uint32_t total = 0;; ++total) {
            if (total >= gsm_line_byte_limit) return SYS_ERROR_INVALID_DATA;
            uint8_t b = 0;
            uint32_t count = 1;
            const int rc = comm_device_read(c->comm, &count, &b, timeout_ms);
            if (rc != 0) return rc;
            if (count == 0) return SYS_ERROR_TIMEOUT;
            if (!c->secret) GSM_TRACE("rx: 0x%02x", b);
            if (b == '\r') continue;
            if (b == '\n') break;
            if (n < GSM_LINE_MAX) {
                c->line[n++] = static_cast<char>(b);
                c->line[n] = '\0';
            }
            if (c->prompt_mode && n >= 2 && c->line[n - 2] == '>' && c->line[n - 1] == ' ') break;
        }
        // The modem's echo of a secret command carries the secret.
        if (!c->secret || std::strstr(c->line, "CPIN=") == nullptr) GSM_TRACE("rx: %s", c->line);
        if (std::strncmp(c->line, "+CMT:", 5) == 0) continue;
        return 0;
    }
    return SYS_ERROR_INVALID_DATA;
}

bool gsm_busy_word(uint32_t word) {
    return word == 0xA00E || word == 0xA203 || word == 0xB13A || word == 0xB203;
}

int gsm_exchange(gsm_ctx_t *c, const char *command, const char *prefix, bool prefix_optional,
                 uint32_t timeout_ms) {
    const uint64_t start = sys_tick_ms();
    c->status = 0;
    c->answer[0] = '\0';
    c->cursor = c->answer;
    int rc = gsm_send(c, command);
    if (rc != 0) return rc;
    const std::string echo = gsm_trim(command);
    bool answered = false;
    for (uint32_t lines = 0; lines < gsm_exchange_line_limit; ++lines) {
        rc = gsm_read_line(c, timeout_ms);
        if (rc != 0) return rc;
        std::string line = c->line;
        if (!(c->prompt_mode && line == "> ")) line = gsm_trim(c->line);
        if (line.empty() || line == echo) continue;
        if (gsm_is_error_line(line.c_str())) {
            c->status = gsm_parse_error(line.c_str(), c->family);
            if (gsm_busy_word(c->status) && sys_tick_ms() - start < gsm_busy_window_ms) {
                sys_sleep(gsm_busy_pause_ms);
                rc = gsm_send(c, command);
                if (rc != 0) return rc;
                answered = false;
                continue;
            }
            if ((c->family == GSM_FAMILY_MOTOROLA_G20 || c->family == GSM_FAMILY_MOTOROLA_G24) &&
                c->status == GSM_WORD_CMS_UNKNOWN)
                return gsm_e_retry;
            return SYS_ERROR_GEN_FAILURE;
        }
        if (prefix != nullptr && !answered) {
            if (gsm_begins(line, prefix)) {
                gsm_copy(c->answer, sizeof c->answer, gsm_trim(line.c_str() + std::strlen(prefix)).c_str());
            } else if (prefix_optional) {
                gsm_copy(c->answer, sizeof c->answer, line.c_str());
            } else {
                c->status = GSM_WORD_UNEXPECTED;
                return SYS_ERROR_INVALID_DATA;
            }
            answered = true;
            if (c->prompt_mode || c->no_final_ok) break;
            continue;
        }
        if (line != "OK") {
            c->status = GSM_WORD_UNEXPECTED;
            return SYS_ERROR_INVALID_DATA;
        }
        c->status = 0;
        c->cursor = c->answer;
        return 0;
    }
    if (!answered || !(c->prompt_mode || c->no_final_ok)) {
        c->status = GSM_WORD_UNEXPECTED;
        return SYS_ERROR_INVALID_DATA;
    }
    c->status = 0;
    c->cursor = c->answer;
    return 0;
}

int gsm_query(gsm_ctx_t *c, const char *command, const char *prefix = nullptr,
              uint32_t timeout_ms = 0, uint32_t attempts = 0, bool prefix_optional = false) {
    return gsm_comm_query(c, command, prefix, prefix_optional, timeout_ms, attempts);
}

// ---- requests ----

int gsm_switch_on(gsm_ctx_t *c, const uint32_t *method) {
    if (method == nullptr) return SYS_ERROR_INVALID_PARAMETER;
    int rc = 0;
    switch (*method) {
    case GSM_POWER_COMMAND: rc = gsm_query(c, "AT+CFUN=1"); break;
    case GSM_POWER_DTR:
        rc = comm_device_control(c->comm, COMM_CTL_DTR_SET, 0, nullptr);
        sys_sleep(c->switch_on_pause_ms);
        break;
    case GSM_POWER_RTS:
        rc = comm_device_control(c->comm, COMM_CTL_RTS_SET, 0, nullptr);
        sys_sleep(c->switch_on_pause_ms);
        break;
    default: break;
    }
    const int flushed = comm_device_flush(c->comm);
    return rc != 0 ? rc : flushed;
}

int gsm_switch_off(gsm_ctx_t *c, const uint32_t *method) {
    if (method == nullptr) return SYS_ERROR_INVALID_PARAMETER;
    int rc = 0;
    switch (*method) {
    case GSM_POWER_COMMAND: rc = gsm_query(c, "AT+CFUN=0", nullptr, 1000, 1); break;
    case GSM_POWER_DTR: rc = comm_device_control(c->comm, COMM_CTL_DTR_CLEAR, 0, nullptr); break;
    case GSM_POWER_RTS: rc = comm_device_control(c->comm, COMM_CTL_RTS_CLEAR, 0, nullptr); break;
    default: return comm_device_flush(c->comm);
    }
    sys_sleep(c->switch_off_pause_ms);
    const int flushed = comm_device_flush(c->comm);
    return rc != 0 ? rc : flushed;
}

void gsm_set_family(gsm_ctx_t *c, gsm_identity_t *id) {
    const std::string maker = id->manufacturer;
    const std::string model = id->model;
    uint32_t family = 0;
    std::string stored = model;
    if (maker == "SIEMENS" && model == "A1") {
        family = GSM_FAMILY_SIEMENS_A1;
    } else if (maker == "SIEMENS" && model == "M1") {
        family = GSM_FAMILY_SIEMENS_M1;
    } else if (maker == "ERICSSON" && model == "6050102") {
        family = GSM_FAMILY_ERICSSON_GM12;
        stored = "GM12 (" + model + ")";
    } else if (gsm_begins(maker, "Motorola")) {
        if (model == "PC Card: Motorola d15") {
            family = GSM_FAMILY_MOTOROLA_D15;
            stored = "D15";
        } else if (model == "L Series") {
            family = GSM_FAMILY_MOTOROLA_G18;
            stored = "G18 (L Series)";
        } else if (model == "\"GSM900\",\"GSM1800\",\"MODEL=G20\"") {
            family = GSM_FAMILY_MOTOROLA_G20;
            stored = "MODEL G20 GSM900/GSM1800";
        } else if (model == "\"GSM1900\",\"GSM850\",\"MODEL=G20\"") {
            family = GSM_FAMILY_MOTOROLA_G20;
            stored = "MODEL G20 GSM1900/GSM850";
        } else if (model == "\"GSM900\",\"GSM1800\",\"MODEL=G24\"") {
            family = GSM_FAMILY_MOTOROLA_G24;
            stored = "MODEL G24 GSM900/GSM1800";
        }
    } else if (maker == "WAVECOM MODEM" || maker == "WAVECOM WIRELESS CPU" ||
               maker == "Sierra Wireless") {
        family = GSM_FAMILY_SIERRA;
    } else if (maker == "Telit") {
        family = GSM_FAMILY_TELIT;
    }
    gsm_copy(id->model, sizeof id->model, stored.c_str());
    c->family = family;
    c->smsc_in_pdu = family != GSM_FAMILY_SIEMENS_M1;
    c->no_prompt = family == GSM_FAMILY_MOTOROLA_G20 &&
                   std::strcmp(id->revision, gsm_no_prompt_revision) == 0;
    if (family == GSM_FAMILY_MOTOROLA_G20) {
        // This modem answers its serial number as: "<15 digits>" after a colon and a blank.
        const char *s = id->serial;
        if (s[0] == ':' && s[1] == ' ') s += 2;
        if (s[0] == '"' && std::strlen(s) == 17 && s[16] == '"') {
            bool digits = true;
            for (int i = 1; i <= 15; ++i)
                if (s[i] < '0' || s[i] > '9') digits = false;
            if (digits) {
                char number[16];
                std::memcpy(number, s + 1, 15);
                number[15] = '\0';
                gsm_copy(id->serial, sizeof id->serial, number);
            }
        }
    }
}

int gsm_identify(gsm_ctx_t *c, gsm_identity_t *id) {
    if (id == nullptr) return SYS_ERROR_INVALID_PARAMETER;
    static const struct {
        const char *command, *prefix;
        size_t offset;
    } items[] = {
        {"AT+CGMI", "+CGMI:", offsetof(gsm_identity_t, manufacturer)},
        {"AT+CGMM", "+CGMM:", offsetof(gsm_identity_t, model)},
        {"AT+CGMR", "+CGMR:", offsetof(gsm_identity_t, revision)},
        {"AT+CGSN", "+CGSN:", offsetof(gsm_identity_t, serial)},
    };
    for (const auto &item : items) {
        // Most modems answer these without the prefix.
        const int rc = gsm_query(c, item.command, item.prefix, 0, 0, true);
        if (rc != 0) return rc;
        gsm_copy(reinterpret_cast<char *>(id) + item.offset, GSM_TEXT_SIZE, c->answer);
    }
    gsm_set_family(c, id);
    return 0;
}

int gsm_card_identity(gsm_ctx_t *c, char *out) {
    if (out == nullptr) return SYS_ERROR_INVALID_PARAMETER;
    if (c->family == GSM_FAMILY_MOTOROLA_D15) {
        gsm_copy(out, GSM_TEXT_SIZE, "-");
        return 0;
    }
    const bool siemens = c->family == GSM_FAMILY_SIEMENS_M1;
    const int rc = siemens ? gsm_query(c, "AT+CXXCID", "+CXXCID:", 0, 0, true)
                           : gsm_query(c, "AT+CIMI", "+CIMI:", 0, 0, true);
    if (rc == 0) gsm_copy(out, GSM_TEXT_SIZE, c->answer);
    return rc;
}

int gsm_registration(gsm_ctx_t *c, gsm_registration_t *out) {
    const int rc = gsm_query(c, "AT+CREG?", "+CREG:");
    if (rc != 0) return rc;
    out->mode = static_cast<uint32_t>(gsm_field_number(&c->cursor));
    out->state = static_cast<uint32_t>(gsm_field_number(&c->cursor));
    return 0;
}

int gsm_signal(gsm_ctx_t *c, gsm_signal_t *out) {
    const int rc = gsm_query(c, "AT+CSQ", "+CSQ:");
    if (rc != 0) return rc;
    const long rssi = gsm_field_number(&c->cursor);
    const long ber = gsm_field_number(&c->cursor);
    out->level = rssi == 99 || rssi < 0 || rssi > 31 ? 0 : static_cast<int8_t>(2 * rssi - 113);
    out->bit_errors = ber == 99 || ber < 0 || ber > 254 ? 255 : static_cast<uint8_t>(ber);
    return 0;
}

int gsm_operator(gsm_ctx_t *c, gsm_operator_t *out) {
    const int rc = gsm_query(c, "AT+COPS?", "+COPS:");
    if (rc != 0) return rc;
    out->mode = static_cast<uint32_t>(gsm_field_number(&c->cursor));
    out->format = static_cast<uint32_t>(gsm_field_number(&c->cursor));
    gsm_field_text(&c->cursor, out->name, sizeof out->name);
    return 0;
}

int gsm_net_status(gsm_ctx_t *c, gsm_net_status_t *out) {
    gsm_registration_t reg{};
    gsm_signal_t sig{};
    gsm_operator_t op{};
    int rc = gsm_registration(c, &reg);
    if (rc == 0) rc = gsm_signal(c, &sig);
    if (rc == 0) rc = gsm_operator(c, &op);
    if (rc != 0) return rc;
    out->state = reg.state;
    out->level = sig.level;
    out->bit_errors = sig.bit_errors;
    gsm_copy(out->name, sizeof out->name, op.name);
    if (out->state != 1 && out->state != 5) {
        out->level = 0;
        out->bit_errors = 0;
        out->name[0] = '\0';
    } else if (out->name[0] == '\0') {
        out->state = 4;
        out->level = 0;
        out->bit_errors = 0;
    }
    return 0;
}

int gsm_smsc(gsm_ctx_t *c, gsm_smsc_t *out) {
    const int rc = gsm_query(c, "AT+CSCA?", "+CSCA:", gsm_csca_timeout_ms);
    if (rc != 0) return rc;
    gsm_field_text(&c->cursor, out->number, sizeof out->number);
    out->type = static_cast<uint32_t>(gsm_field_number(&c->cursor));
    return 0;
}

int gsm_set_smsc(gsm_ctx_t *c, const char *number) {
    if (number == nullptr || number[0] == '\0') {
        GSM_TRACE("skip setting CSCA (number empty)");
        return 0;
    }
    if (!gsm_number_valid(number, 20)) {
        GSM_INFO("SMS centre number refused: only '+' and up to 20 digits");
        return SYS_ERROR_INVALID_PARAMETER;
    }
    const std::string command = std::string("AT+CSCA=\"") + number + "\"";
    return gsm_query(c, command.c_str());
}

// After a PIN or PUK was accepted: the families that need it wait until the modem is ready.
int gsm_wait_ready(gsm_ctx_t *c) {
    switch (c->family) {
    case GSM_FAMILY_MOTOROLA_G20:
        for (int i = 0; i < 10; ++i) {
            sys_sleep(1000);
            const int rc = gsm_query(c, "AT+CPAS?", "+CPAS:", 0, 1);
            if (!(rc != 0 && c->status == GSM_WORD_PIN_REQUIRED)) break;
        }
        break;
    case GSM_FAMILY_SIERRA:
        // Until the SIM has given the modem its SMS centre; bounded, one second apart.
        for (int i = 0; i < 60; ++i) {
            if (i > 0) sys_sleep(1000);
            const int rc = gsm_query(c, "AT+CSCA?", "+CSCA:", gsm_csca_timeout_ms);
            if (!(rc == SYS_ERROR_GEN_FAILURE && c->status == 0x714A)) break;
        }
        break;
    case GSM_FAMILY_TELIT:
        for (int i = 0; i < 10; ++i) {
            sys_sleep(1000);
            const int rc = gsm_query(c, "AT+CIMI", "+CIMI:", 0, 0, true);
            if (!(rc != 0 && c->status != 0)) break;
        }
        break;
    default: break;
    }
    c->status = 0;
    return 0;
}

// The secret commands: the flag keeps their text and echo out of the log.
int gsm_secret_query(gsm_ctx_t *c, const std::string &command) {
    c->secret = 1;
    const int rc = gsm_query(c, command.c_str(), nullptr, gsm_pin_timeout_ms);
    c->secret = 0;
    return rc;
}

int gsm_puk(gsm_ctx_t *c, const gsm_puk_t *puk) {
    if (puk == nullptr || !gsm_code_valid(puk->puk) || !gsm_code_valid(puk->pin)) {
        GSM_INFO("PUK or new PIN refused: 1 to 8 digits expected");
        return SYS_ERROR_INVALID_PARAMETER;
    }
    const int rc = gsm_secret_query(
        c, std::string("AT+CPIN=\"") + puk->puk + "\",\"" + puk->pin + "\"");
    if (rc != 0) {
        if (c->status == GSM_WORD_WRONG_PASSWORD) c->status = GSM_WORD_INVALID_PUK;
        return rc;
    }
    return gsm_wait_ready(c);
}

struct gsm_pin_answer {
    const char *answer;
    const char *log;
    uint32_t word;
};

const gsm_pin_answer gsm_pin_answers[] = {
    {"INSERT CARD", "missing SIM card", 0x600A},
    {"SIM PUK", "SIM PUK required", 0x600C},
    {"SIM PIN2", "SIM PIN2 required", 0x6011},
    {"SIM PUK2", "SIM PUK2 required", 0x6012},
    {"PH-SIM PIN", "PH-SIM PIN required", 0x6005},
    {"PH-SIM PUK", "PH-SIM PUK required", 0x6226},
    {"PH-FSIM PIN", "PH-FSIM PIN required", 0x6006},
    {"PH-FSIM PUK", "PH-FSIM PUK required", 0x6007},
    {"PH-NET PIN", "PH-NET PIN required", 0x6229},
    {"PH-NET PUK", "PH-NET PUK required", 0x622A},
    {"PH-NETSUB PIN", "PH-NETSUB PIN required", 0x602A},
    {"PH-NETSUB PUK", "PH-NETSUB PUK required", 0x602B},
    {"PH-SP PIN", "PH-SP PIN required", 0x602C},
    {"PH-SP PUK", "PH-SP PUK required", 0x602D},
    {"PH-CORP PIN", "PH-CORP PIN required", 0x602E},
    {"PH-CORP PUK", "PH-CORP PUK required", 0x602F},
    {"BLOCKED", "SIM is blocked", GSM_WORD_SIM_BLOCKED},
    {"SIM PERM PUK", "SIM is blocked", GSM_WORD_SIM_BLOCKED},
    {"CHECK CARD", "SIM failure", 0xE00D},
};

int gsm_initialise(gsm_ctx_t *c, const char *pin) {
    if (pin != nullptr && pin[0] != '\0' && !gsm_code_valid(pin)) {
        GSM_INFO("SIM PIN refused: 1 to 8 digits expected");
        return SYS_ERROR_INVALID_PARAMETER;
    }
    GSM_TRACE("querying modem presence");
    if (gsm_query(c, "AT", nullptr, gsm_short_timeout_ms, 1) != 0) {
        sys_sleep(c->presence_pause_ms);
        comm_device_flush(c->comm);
    }
    GSM_TRACE("reset to default modem settings");
    (void)gsm_query(c, "ATZ", nullptr, gsm_short_timeout_ms, 1);
    GSM_TRACE("selecting verbose error messages");
    (void)gsm_query(c, "ATV1", nullptr, gsm_short_timeout_ms, 1);
    GSM_TRACE("turning off command echo");
    int rc = gsm_query(c, "ATE0", nullptr, gsm_short_timeout_ms);
    if (rc != 0) return rc;
    GSM_TRACE("selecting numeric CME error messages");
    rc = gsm_query(c, "AT+CMEE=1");
    if (rc != 0) return rc;
    gsm_identity_t *id = new (std::nothrow) gsm_identity_t;
    if (id == nullptr) return SYS_ERROR_NOT_ENOUGH_MEMORY;
    rc = gsm_identify(c, id);
    delete id;
    if (rc != 0) return rc;

    GSM_TRACE("querying PIN status");
    c->no_final_ok = c->family == GSM_FAMILY_SIERRA;
    rc = gsm_query(c, "AT+CPIN?", "+CPIN:");
    c->no_final_ok = 0;
    if (rc != 0) return rc;
    const std::string state = c->answer;
    if (state == "READY" || state == "SEEM_SUCCESS") {
        GSM_INFO("SIM PIN not needed");
    } else if (state == "SIM PIN" || state == "SEEM BAD CODE") {
        if (pin == nullptr || pin[0] == '\0') {
            GSM_INFO("SIM PIN is required but not supplied");
            c->status = GSM_WORD_PIN_REQUIRED;
            return 0;
        }
        if (c->family == GSM_FAMILY_MOTOROLA_G24) sys_sleep(1000);
        GSM_TRACE("entering PIN");
        rc = gsm_secret_query(c, std::string("AT+CPIN=\"") + pin + "\"");
        if (rc != 0) {
            if (c->status == GSM_WORD_WRONG_PASSWORD) {
                GSM_INFO("SIM PIN is invalid");
                c->status = GSM_WORD_INVALID_PIN;
            }
            return rc;
        }
        GSM_INFO("SIM PIN accepted");
        gsm_wait_ready(c);
    } else {
        for (const gsm_pin_answer &a : gsm_pin_answers) {
            if (state == a.answer) {
                GSM_INFO("%s", a.log);
                c->status = a.word;
                return 0;
            }
        }
        c->status = GSM_WORD_UNEXPECTED;
        return 0;
    }
    GSM_TRACE("selecting SMS PDU mode");
    rc = gsm_query(c, "AT+CMGF=0");
    if (rc != 0) return rc;
    if (c->family == GSM_FAMILY_SIERRA) rc = gsm_query(c, "AT+COPS=3,0");
    return rc;
}

int gsm_send_sms(gsm_ctx_t *c, const gsm_sms_t *sms, gsm_sms_result_t *result) {
    if (sms == nullptr) return SYS_ERROR_INVALID_PARAMETER;
    std::string pdu;
    uint32_t octets = 0;
    int rc = gsm_sms_pdu(sms, c->smsc_in_pdu != 0, &pdu, &octets);
    if (rc != 0) {
        GSM_INFO("SMS refused: a number is not '+' and digits, or the data is too long");
        return rc;
    }
    char command[32];
    std::snprintf(command, sizeof command, "AT+CMGS=%u", octets);
    if (c->no_prompt) {
        rc = gsm_send(c, command);
    } else {
        c->prompt_mode = 1;
        rc = gsm_query(c, command, "> ", 0, 1);
        c->prompt_mode = 0;
    }
    if (rc != 0) return rc;
    pdu += '\x1A';
    rc = gsm_query(c, pdu.c_str(), "+CMGS:", gsm_cmgs_timeout_ms, 1);
    if (result != nullptr) {
        result->status = c->status;
        result->reference = rc == 0 ? static_cast<uint32_t>(gsm_field_number(&c->cursor)) : 0;
    }
    return rc;
}

// ---- request rows ----

int gsm_row_switch_on(gsm_ctx_t *c, const uint32_t &method) { return gsm_switch_on(c, &method); }
int gsm_row_switch_off(gsm_ctx_t *c, const uint32_t &method) { return gsm_switch_off(c, &method); }

// A PIN left out is none; one without its end inside its record is refused unsent.
int gsm_row_init(gsm_ctx_t *c, const gsm_pin_t *pin) {
    if (pin != nullptr && std::memchr(*pin, '\0', sizeof *pin) == nullptr) {
        GSM_INFO("SIM PIN refused: 1 to 8 digits expected");
        return SYS_ERROR_INVALID_PARAMETER;
    }
    return gsm_initialise(c, pin != nullptr ? *pin : nullptr);
}

int gsm_row_identify(gsm_ctx_t *c, gsm_identity_t &out) { return gsm_identify(c, &out); }
int gsm_row_card_id(gsm_ctx_t *c, gsm_text_t &out) { return gsm_card_identity(c, out); }
int gsm_row_registration(gsm_ctx_t *c, gsm_registration_t &out) {
    return gsm_registration(c, &out);
}
int gsm_row_signal(gsm_ctx_t *c, gsm_signal_t &out) { return gsm_signal(c, &out); }
int gsm_row_operator(gsm_ctx_t *c, gsm_operator_t &out) { return gsm_operator(c, &out); }
int gsm_row_status(gsm_ctx_t *c, gsm_net_status_t &out) { return gsm_net_status(c, &out); }
int gsm_row_smsc(gsm_ctx_t *c, gsm_smsc_t &out) { return gsm_smsc(c, &out); }

// The number's text carries its length; its NUL must be its last byte.
int gsm_row_set_smsc(gsm_ctx_t *c, const char &number, dev_driver_request_t *r) {
    if ((&number)[r->size1 - 1] != '\0') {
        GSM_INFO("SMS centre number refused: the text does not end inside its record");
        return SYS_ERROR_INVALID_PARAMETER;
    }
    return gsm_set_smsc(c, &number);
}

// Each code ends inside its field.
int gsm_row_puk(gsm_ctx_t *c, const gsm_puk_t &puk) {
    if (std::memchr(puk.puk, '\0', sizeof puk.puk) == nullptr ||
        std::memchr(puk.pin, '\0', sizeof puk.pin) == nullptr) {
        GSM_INFO("PUK or new PIN refused: 1 to 8 digits expected");
        return SYS_ERROR_INVALID_PARAMETER;
    }
    return gsm_puk(c, &puk);
}

int gsm_row_send_sms(gsm_ctx_t *c, const gsm_sms_t &sms, gsm_sms_result_t *result) {
    return gsm_send_sms(c, &sms, result);
}

using gsm_rows = dev_requests<gsm_ctx_t>;
constexpr dev_request_row_t gsm_request_rows[] = {
    gsm_rows::row<gsm_switch_on_request, gsm_row_switch_on>(),
    gsm_rows::row<gsm_switch_off_request, gsm_row_switch_off>(),
    gsm_rows::row<gsm_init_request, gsm_row_init>(),
    gsm_rows::row<gsm_identify_request, gsm_row_identify>(),
    gsm_rows::row<gsm_card_id_request, gsm_row_card_id>(),
    gsm_rows::row<gsm_registration_request, gsm_row_registration>(),
    gsm_rows::row<gsm_signal_request, gsm_row_signal>(),
    gsm_rows::row<gsm_operator_request, gsm_row_operator>(),
    gsm_rows::row<gsm_status_request, gsm_row_status>(),
    gsm_rows::row<gsm_smsc_request, gsm_row_smsc>(),
    gsm_rows::row<gsm_set_smsc_request, gsm_row_set_smsc>(),
    gsm_rows::row<gsm_puk_request, gsm_row_puk>(),
    gsm_rows::row<gsm_send_sms_request, gsm_row_send_sms>(),
};
constexpr dev_request_table_t gsm_requests = dev_request_table("gsm", gsm_request_rows);

} // namespace

int gsm_comm_query(gsm_ctx_t *c, const char *command, const char *prefix, bool prefix_optional,
                   uint32_t timeout_ms, uint32_t attempts) {
    if (attempts == 0) attempts = c->attempts;
    int rc = 0;
    for (uint32_t attempt = 1; attempt <= attempts; ++attempt) {
        if (attempt > 1) sys_sleep(gsm_attempt_pause_ms);
        GSM_TRACE("gsm_comm_query(): attempt #%u/%u", attempt, c->attempts);
        rc = gsm_exchange(c, command, prefix, prefix_optional, timeout_ms);
        if (rc == SYS_ERROR_INVALID_DATA) {
            GSM_INFO("communication data error");
            sys_sleep(c->data_error_pause_ms);
            const int flushed = comm_device_flush(c->comm);
            if (flushed != 0) {
                rc = flushed;
                break;
            }
            continue;
        }
        if (rc == gsm_e_retry) continue;
        if (rc == SYS_ERROR_TIMEOUT) {
            GSM_INFO("communication timeout");
            const int flushed = comm_device_flush(c->comm);
            if (flushed != 0) {
                rc = flushed;
                break;
            }
            continue;
        }
        break;
    }
    GSM_TRACE("gsm_comm_query(): status %u", c->status);
    if (rc == 0 && c->status != 0) rc = SYS_ERROR_GEN_FAILURE;
    return rc;
}

int gsm_sms_pdu(const gsm_sms_t *sms, bool smsc_in_pdu, std::string *pdu, uint32_t *octets) {
    const std::string smsc(sms->smsc, strnlen(sms->smsc, sizeof sms->smsc));
    const std::string recipient(sms->recipient, strnlen(sms->recipient, sizeof sms->recipient));
    if (!gsm_number_valid(recipient.c_str(), 20)) return SYS_ERROR_INVALID_PARAMETER;
    if (!smsc.empty() && !gsm_number_valid(smsc.c_str(), 20)) return SYS_ERROR_INVALID_PARAMETER;
    std::string head;
    if (smsc_in_pdu) head = smsc.empty() ? "00" : gsm_pdu_address(smsc.c_str(), true);
    const uint8_t first[2] = {0x11, sms->reference};
    std::string body = gsm_hex(first, 2) + gsm_pdu_address(recipient.c_str(), false);
    const uint8_t fields[3] = {sms->protocol_id, sms->coding, sms->validity};
    body += gsm_hex(fields, 3);
    if (sms->coding & GSM_SMS_DCS_8BIT) {
        if (sms->data_length > sizeof sms->data) return SYS_ERROR_INVALID_PARAMETER;
        body += gsm_hex(&sms->data_length, 1) + gsm_hex(sms->data, sms->data_length);
    } else {
        const std::string text(sms->text, strnlen(sms->text, sizeof sms->text));
        const std::string septets = gsm_text_septets(text, gsm_sms_septets_max);
        // The user data length counts septets, the two of an escaped character included.
        const uint8_t length = static_cast<uint8_t>(septets.size());
        const std::string packed = gsm_pack_septets(septets);
        body += gsm_hex(&length, 1) +
                gsm_hex(reinterpret_cast<const uint8_t *>(packed.data()), packed.size());
    }
    *octets = static_cast<uint32_t>(body.size() / 2);
    *pdu = head + body;
    return 0;
}

int gsm_modem_open(void *ctx, const dev_driver_open_t *open) {
    gsm_ctx_t *c = gsm_context(ctx);
    if (open == nullptr) return SYS_ERROR_INVALID_PARAMETER;
    const auto *param = static_cast<const gsm_open_param_t *>(open->param);
    *c = gsm_ctx_t{};
    c->comm = open->comm;
    c->status_place = param != nullptr ? param->status : nullptr;
    const uint32_t type = param != nullptr ? param->modem_type : 0;
    serial_settings_t settings{type == 1 || type == 2 ? 115200u : 9600u, SERIAL_DATA_BITS_8,
                               SERIAL_PARITY_NONE, SERIAL_STOP_ONE, 1};
    sys_log_print(NULL, SYS_LOG_INFO, "gsm", "serial port defaults: %u/8N1", settings.baud);
    if (c->comm != nullptr)
        (void)comm_device_control(c->comm, COMM_CTL_SERIAL_DEFAULTS, sizeof settings, &settings);
    return 0;
}

int gsm_modem_close(void *) {
    return 0;
}

int gsm_modem_call(void *ctx, dev_driver_request_t *request) {
    gsm_ctx_t *c = gsm_context(ctx);
    if (request == nullptr) return SYS_ERROR_INVALID_PARAMETER;
    c->status = 0;
    int rc = c->comm == nullptr ? SYS_ERROR_INVALID_STATE
                                : dev_request_call(&gsm_requests, c, request);
    if (c->status_place != nullptr) *c->status_place = c->status;
    if (rc == SYS_ERROR_GEN_FAILURE && c->status != 0) rc = 0;
    return rc;
}

const dev_driver_t dev_gsm_modem_driver = {
    VQX_CONTEXT(gsm_ctx_t),
    .open = gsm_modem_open,
    .close = gsm_modem_close,
    .call = gsm_modem_call,
};
