// drvprobe's GSM modem row: initialisation, identification, network state, SMS centre and SMS.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "drvprobe.h"
#include "common/sys/error.h"
#include "gsm/gsm_modem.h"
#include "gsm/gsm_status.h"

namespace {

struct probe_gsm_records {
    uint32_t status = 0;
    gsm_open_param_t open{&status, GSM_MODEM_OTHER};
    std::string text; // SMS-centre number
    gsm_pin_t pin{};
    uint32_t method = 0;
    std::unique_ptr<gsm_identity_t> identity = std::make_unique<gsm_identity_t>();
    std::unique_ptr<char[]> card = std::make_unique<char[]>(GSM_TEXT_SIZE);
    gsm_registration_t registration{};
    gsm_signal_t signal{};
    gsm_operator_t op{};
    gsm_net_status_t net{};
    gsm_smsc_t smsc{};
    gsm_puk_t puk{};
    gsm_sms_t sms{};
    gsm_sms_result_t sent{};
};

const char k_probe_gsm_usage[] =
    "  open words (first): type=wavecom|telit|other (wavecom and telit run at 115200 baud)\n"
    "  on METHOD | off METHOD            (METHOD 1 command, 2 DTR, 3 RTS)\n"
    "  init [PIN]                        presence, echo off, identification, PIN, PDU mode\n"
    "  identify | card-id | registration | signal | operator | status\n"
    "  smsc | set-smsc NUMBER | puk PUK NEW-PIN\n"
    "  sms NUMBER TEXT...                one SMS in PDU mode\n";

int probe_gsm_parse(int count, char **words, drvprobe_request_t *request, std::string *error) {
    auto rec = std::make_shared<probe_gsm_records>();
    int i = 0;
    for (; i < count && std::strncmp(words[i], "type=", 5) == 0; i++) {
        const std::string type = words[i] + 5;
        rec->open.modem_type = type == "wavecom" ? GSM_MODEM_WAVECOM
                               : type == "telit" ? GSM_MODEM_TELIT
                                                 : GSM_MODEM_OTHER;
    }
    if (i >= count) {
        *error = "a request expected after the open words";
        return SYS_ERROR_INVALID_PARAMETER;
    }
    const std::string verb = words[i++];
    const int left = count - i;
    if (verb == "on" || verb == "off") {
        int64_t method = 0;
        if (left != 1 || !drvprobe_number(words[i], 1, 3, &method, error)) {
            if (error->empty()) *error = verb + " METHOD expected";
            return SYS_ERROR_INVALID_PARAMETER;
        }
        rec->method = static_cast<uint32_t>(method);
        drvprobe_request_set(request, verb == "on"
                                          ? dev_request_make<gsm_switch_on_request>(&rec->method)
                                          : dev_request_make<gsm_switch_off_request>(&rec->method));
    } else if (verb == "init" && left <= 1) {
        // A PIN too long for its record fills it without its end: the driver refuses it.
        if (left == 1)
            std::memcpy(rec->pin, words[i], std::min(std::strlen(words[i]) + 1, sizeof rec->pin));
        drvprobe_request_set(request, dev_request_make<gsm_init_request>(&rec->pin));
    } else if (verb == "set-smsc" && left == 1) {
        rec->text = words[i];
        drvprobe_request_set(request, dev_request_make<gsm_set_smsc_request>(dev_bytes<const char>{
                                          rec->text.c_str(), uint32_t(rec->text.size() + 1)}));
    } else if (verb == "puk" && left == 2) {
        std::snprintf(rec->puk.puk, sizeof rec->puk.puk, "%s", words[i]);
        std::snprintf(rec->puk.pin, sizeof rec->puk.pin, "%s", words[i + 1]);
        drvprobe_request_set(request, dev_request_make<gsm_puk_request>(&rec->puk));
    } else if (verb == "sms" && left >= 2) {
        std::snprintf(rec->sms.recipient, sizeof rec->sms.recipient, "%s", words[i]);
        std::string text;
        for (int k = i + 1; k < count; k++)
            text += (k > i + 1 ? " " : "") + std::string(words[k]);
        std::snprintf(rec->sms.text, sizeof rec->sms.text, "%s", text.c_str());
        rec->sms.validity = 0xA7; // one day
        drvprobe_request_set(request,
                             dev_request_make<gsm_send_sms_request>(&rec->sms, &rec->sent));
    } else if (left == 0 && verb == "identify") {
        drvprobe_request_set(request, dev_request_make<gsm_identify_request>(rec->identity.get()));
    } else if (left == 0 && verb == "card-id") {
        drvprobe_request_set(request, dev_request_make<gsm_card_id_request>(
                                          reinterpret_cast<gsm_text_t *>(rec->card.get())));
    } else if (left == 0 && verb == "registration") {
        drvprobe_request_set(request,
                             dev_request_make<gsm_registration_request>(&rec->registration));
    } else if (left == 0 && verb == "signal") {
        drvprobe_request_set(request, dev_request_make<gsm_signal_request>(&rec->signal));
    } else if (left == 0 && verb == "operator") {
        drvprobe_request_set(request, dev_request_make<gsm_operator_request>(&rec->op));
    } else if (left == 0 && verb == "status") {
        drvprobe_request_set(request, dev_request_make<gsm_status_request>(&rec->net));
    } else if (left == 0 && verb == "smsc") {
        drvprobe_request_set(request, dev_request_make<gsm_smsc_request>(&rec->smsc));
    } else {
        *error = "unknown request or wrong words \"" + verb + "\"";
        return SYS_ERROR_INVALID_PARAMETER;
    }
    request->open_param = &rec->open;
    request->records = rec;
    return 0;
}

void probe_gsm_print(const drvprobe_request_t *request, FILE *out) {
    const auto *rec = static_cast<const probe_gsm_records *>(request->records.get());
    switch (request->code) {
    case GSM_REQ_IDENTIFY:
        fprintf(out, "manufacturer %s\nmodel %s\nrevision %s\nserial %s\n",
                rec->identity->manufacturer, rec->identity->model, rec->identity->revision,
                rec->identity->serial);
        break;
    case GSM_REQ_CARD_ID: fprintf(out, "card %s\n", rec->card.get()); break;
    case GSM_REQ_REGISTRATION:
        fprintf(out, "registration %u,%u\n", unsigned(rec->registration.mode),
                unsigned(rec->registration.state));
        break;
    case GSM_REQ_SIGNAL:
        fprintf(out, "level %d dBm, bit errors %u\n", int(rec->signal.level),
                unsigned(rec->signal.bit_errors));
        break;
    case GSM_REQ_OPERATOR:
        fprintf(out, "operator %u,%u \"%s\"\n", unsigned(rec->op.mode), unsigned(rec->op.format),
                rec->op.name);
        break;
    case GSM_REQ_STATUS:
        fprintf(out, "state %u, level %d dBm, bit errors %u, operator \"%s\"\n",
                unsigned(rec->net.state), int(rec->net.level), unsigned(rec->net.bit_errors),
                rec->net.name);
        break;
    case GSM_REQ_SMSC:
        fprintf(out, "SMS centre %s (type %u)\n", rec->smsc.number, unsigned(rec->smsc.type));
        break;
    case GSM_REQ_SEND_SMS: fprintf(out, "message reference %u\n", unsigned(rec->sent.reference)); break;
    default: break;
    }
    fprintf(out, "status 0x%04X %s\n", unsigned(rec->status),
            rec->status == 0 ? "OK" : gsm_status_text(rec->status));
}

} // namespace

extern const drvprobe_row_t drvprobe_row_gsm = {
    .name = "gsm",
    .driver = &dev_gsm_modem_driver,
    .usage = k_probe_gsm_usage,
    .parse = probe_gsm_parse,
    .prepare = nullptr,
    .print = probe_gsm_print,
};
