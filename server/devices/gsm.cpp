// The GSM modem's device class.
#include "devices/gsm.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>

#include "base/config.h"
#include "base/status.h"
#include "base/vqxs.h"
#include "common/cfg.h"
#include "common/sys/error.h"
#include "common/sys/time.h"
#include "db/vqxdb.h"
#include "devices/db_cache.h"
#include "devices/device_class.h"
#include "devices/device_services.h"
#include "devices/device_status.h"
#include "gsm/gsm_modem.h"
#include "gsm/gsm_status.h"
#include "records/gsm_record.h"

namespace {

constexpr uint32_t gsmdev_poll_ms = 1000;
constexpr size_t gsmdev_number_digits = 20; // a number field holds 20 characters

// Power control of the "power" key; the driver's switch methods share the numbers.
constexpr uint32_t gsmdev_power_none = 0;

struct gsmdev_private_t {
    uint32_t status; // the driver stores every request's status word here
    uint32_t power;  // 0 none, 1 cfun, 2 dtr, 3 rts
    char smsc[VQXC_GSM_NUMBER];
    char pin[9];
    uint8_t init_pending;
    uint8_t check_pending;
    uint8_t reset_pending;
    // A request and the reading of the word it left go together: alarm outputs send SMS from
    // their threads while the group polls. Made at configuration, ended at stop.
    std::mutex *exchange;
    vqxc_gsm_data_t data;
};

gsmdev_private_t *gsmdev(vqxs_device_t *device) {
    return static_cast<gsmdev_private_t *>(device->private_data);
}

struct gsmdev_lock {
    explicit gsmdev_lock(vqxs_device_t *device) : device_(device) { vqxs_device_lock(device_); }
    ~gsmdev_lock() { vqxs_device_unlock(device_); }
    gsmdev_lock(const gsmdev_lock &) = delete;
    gsmdev_lock &operator=(const gsmdev_lock &) = delete;
    vqxs_device_t *device_;
};

// One driver request as it is; the status word it left in *word.
int gsmdev_run(vqxs_device_t *device, vqxs_device_request_t *request, uint32_t *word) {
    gsmdev_private_t *p = gsmdev(device);
    std::unique_lock<std::mutex> hold;
    if (p->exchange != nullptr) hold = std::unique_lock<std::mutex>(*p->exchange);
    int rc = vqxs_device_call(device, request);
    gsmdev_lock lock(device);
    *word = p->status;
    return rc;
}

// One driver request of kind K with its records on the template's queue and node.
template <class K, class... Records>
int gsmdev_request(vqxs_device_t *device, const vqxs_device_request_t &base, uint32_t *word,
                   Records... records) {
    vqxs_device_request_t request = base;
    vqxs_device_request_set(&request, dev_request_make<K>(records...));
    return gsmdev_run(device, &request, word);
}

// A number text as the driver takes it: its bytes up to and with its NUL (the last byte of its
// field when there is none before, which the driver refuses).
template <size_t N> dev_bytes<const char> gsmdev_text(const char (&text)[N]) {
    return {text, uint32_t(strnlen(text, N - 1) + 1)};
}

uint32_t gsmdev_power(const char *text) {
    if (text == nullptr) return gsmdev_power_none;
    if (std::strcmp(text, "cfun") == 0) return GSM_POWER_COMMAND;
    if (std::strcmp(text, "dtr") == 0) return GSM_POWER_DTR;
    if (std::strcmp(text, "rts") == 0) return GSM_POWER_RTS;
    return gsmdev_power_none;
}

const char *gsmdev_power_name(uint32_t power) {
    switch (power) {
    case GSM_POWER_COMMAND: return "cfun";
    case GSM_POWER_DTR: return "dtr";
    case GSM_POWER_RTS: return "rts";
    default: return "none";
    }
}

uint32_t gsmdev_modem_type(const char *text) {
    if (text == nullptr) return GSM_MODEM_OTHER;
    if (std::strcmp(text, "wavecom") == 0) return GSM_MODEM_WAVECOM;
    if (std::strcmp(text, "telit") == 0) return GSM_MODEM_TELIT;
    return GSM_MODEM_OTHER;
}

int gsmdev_config(vqxs_device_t *device, vqxs_device_config_t *config) {
    gsmdev_private_t *p = gsmdev(device);
    if (p == nullptr) return VQXS_E_INTERNAL;
    device->data_version = VQXC_GSM_RECORD_VERSION;
    const char *pin = cfg_get_value_at(config->tree, config->section, "pin");
    const char *smsc = cfg_get_value_at(config->tree, config->section, "smsc");
    const uint32_t power =
        gsmdev_power(cfg_get_value_at(config->tree, config->section, "power"));
    const uint32_t type =
        gsmdev_modem_type(cfg_get_value_at(config->tree, config->section, "modem_type"));
    {
        gsmdev_lock lock(device);
        if (p->exchange == nullptr) p->exchange = new (std::nothrow) std::mutex;
        if (p->exchange == nullptr) return VQXS_E_NO_MEMORY;
        std::snprintf(p->pin, sizeof p->pin, "%s", pin != nullptr ? pin : "");
        std::snprintf(p->smsc, sizeof p->smsc, "%s", smsc != nullptr ? smsc : "");
        p->power = power;
        p->init_pending = 1;
        p->reset_pending = 0;
        p->check_pending = 0;
        std::memset(&p->data, 0, sizeof p->data);
    }
    // The PIN itself never reaches a log: only whether there is one.
    vqxs_log(SYS_LOG_NOTICE, "  PIN <%s>", p->pin[0] != '\0' ? "set" : "none");
    vqxs_log(SYS_LOG_NOTICE, "  SMSC <%s>", p->smsc);
    vqxs_log(SYS_LOG_NOTICE, "  power control <%s>", gsmdev_power_name(power));
    gsm_open_param_t open{&p->status, type};
    return vqxs_device_open(device, &open);
}

int gsmdev_stop(vqxs_device_t *device) {
    gsmdev_private_t *p = gsmdev(device);
    if (p == nullptr) return 0;
    delete p->exchange;
    p->exchange = nullptr;
    return 0;
}

// ---- the poll ----

// The engine errors after which the modem is power-cycled first.
bool gsmdev_resets_modem(int rc) {
    return rc == VQXS_E_DEVICE_TIMEOUT || rc == VQXS_E_DEVICE_DATA ||
           rc == VQXS_E_DEVICE_FAILURE || rc == VQXS_E_IO;
}

struct gsmdev_state {
    uint32_t power;
    char pin[9];
    char smsc[VQXC_GSM_NUMBER];
    uint8_t init, check, reset;
};

// Switch on, PIN, identification and SMS centre; the first non-zero word ends it.
int gsmdev_initialise(vqxs_device_t *device, const vqxs_device_request_t &base,
                      gsmdev_state &s, vqxc_gsm_data_t &data, uint32_t *word) {
    int rc = gsmdev_request<gsm_switch_on_request>(device, base, word, &s.power);
    if (rc != 0 || *word != 0) return rc;
    rc = gsmdev_request<gsm_init_request>(device, base, word, &s.pin);
    if (rc != 0) return rc;
    std::snprintf(data.texts[0], VQXC_GSM_TEXT, "%s",
                  *word == 0 ? "READY" : gsm_status_text(*word));
    if (*word != 0) return 0;
    auto id = std::make_unique<gsm_identity_t>();
    rc = gsmdev_request<gsm_identify_request>(device, base, word, id.get());
    if (rc != 0 || *word != 0) return rc;
    std::snprintf(data.texts[1], VQXC_GSM_TEXT, "%s", id->manufacturer);
    std::snprintf(data.texts[2], VQXC_GSM_TEXT, "%s", id->model);
    std::snprintf(data.texts[3], VQXC_GSM_TEXT, "%s", id->revision);
    std::snprintf(data.texts[4], VQXC_GSM_TEXT, "%s", id->serial);
    gsm_smsc_t smsc{};
    rc = gsmdev_request<gsm_smsc_request>(device, base, word, &smsc);
    if (rc != 0 || *word != 0) return rc;
    data.smsc.word = smsc.type;
    std::snprintf(data.smsc.number, sizeof data.smsc.number, "%s", smsc.number);
    // Only a configured centre the modem does not already hold is written.
    if (s.smsc[0] != '\0' && std::strcmp(s.smsc, data.smsc.number) != 0) {
        std::snprintf(data.smsc.number, sizeof data.smsc.number, "%s", s.smsc);
        rc = gsmdev_request<gsm_set_smsc_request>(device, base, word, gsmdev_text(s.smsc));
        if (rc != 0 || *word != 0) return rc;
    }
    s.init = 0;
    s.check = 0;
    return 0;
}

int gsmdev_registration(vqxs_device_t *device, const vqxs_device_request_t &base,
                        vqxc_gsm_data_t &data, uint32_t *word) {
    gsm_net_status_t net{};
    int rc = gsmdev_request<gsm_status_request>(device, base, word, &net);
    if (rc != 0 || *word != 0) return rc;
    const uint32_t before = data.registration.state;
    data.registration.state = net.state;
    data.registration.level = net.level;
    data.registration.bit_errors = net.bit_errors == 255 ? int8_t(-1) : int8_t(net.bit_errors);
    std::snprintf(data.registration.name, sizeof data.registration.name, "%s", net.name);
    if (device->status != VQXS_DEVICE_STATUS_OK || before != net.state) {
        if (net.state == 1 || net.state == 5)
            vqxs_log(SYS_LOG_NOTICE, "GSM <%s> network registered <%s>", device->name, net.name);
        else
            vqxs_log(SYS_LOG_NOTICE, "GSM <%s> no network", device->name);
    }
    return 0;
}

int gsmdev_poll(vqxs_device_t *device, vqxs_device_poll_t *poll, bool *) {
    gsmdev_private_t *p = gsmdev(device);
    poll->interval_ms = device->poll_period != 0 ? device->poll_period : gsmdev_poll_ms;
    gsmdev_state s{};
    auto data = std::make_unique<vqxc_gsm_data_t>();
    {
        gsmdev_lock lock(device);
        s.power = p->power;
        std::memcpy(s.pin, p->pin, sizeof s.pin);
        std::memcpy(s.smsc, p->smsc, sizeof s.smsc);
        s.init = p->init_pending;
        s.check = p->check_pending;
        s.reset = p->reset_pending;
        *data = p->data;
    }
    auto store_flags = [&] {
        gsmdev_lock lock(device);
        p->init_pending = s.init;
        p->check_pending = s.check;
        p->reset_pending = s.reset;
    };
    const vqxs_device_request_t &base = poll->request;
    uint32_t word = 0;
    int rc = 0;
    bool evaluate = false; // go to the status evaluation with word
    bool set_up = false;   // the modem was set up in this poll
    if (s.reset) {
        rc = gsmdev_request<gsm_switch_off_request>(device, base, &word, &s.power);
        if (rc == 0 && word == 0)
            rc = gsmdev_request<gsm_switch_on_request>(device, base, &word, &s.power);
        evaluate = true;
    }
    // At most two rounds: a power cycle that ends with word 0 initialises at once.
    for (int round = 0; round < 2 && rc == 0; ++round) {
        if (evaluate) {
            evaluate = false;
            if ((word & VQXC_GSM_FATAL) == VQXC_GSM_FATAL) {
                s.reset = 1;
                data->status = word;
                store_flags();
                return vqxs_device_comm_error(device, VQXS_E_DEVICE_FAILURE);
            }
            s.reset = 0;
            if (word != 0) {
                s.check = 1;
                s.init = 0;
                break;
            }
            s.init = 1;
        }
        if (s.init) {
            rc = gsmdev_initialise(device, base, s, *data, &word);
            if (rc != 0) break;
            if (word != 0) {
                evaluate = true;
                continue;
            }
            set_up = true;
        }
        if (s.check) {
            gsm_registration_t scratch{};
            rc = gsmdev_request<gsm_registration_request>(device, base, &word, &scratch);
            if (rc == 0 && word != 0) {
                evaluate = true;
                continue;
            }
            break;
        }
        rc = gsmdev_registration(device, base, *data, &word);
        if (rc == 0 && word != 0) {
            evaluate = true;
            continue;
        }
        break;
    }
    if (rc != 0) {
        if (gsmdev_resets_modem(rc)) s.reset = 1;
        store_flags();
        if (rc == VQXS_E_LOCKED) return rc;
        return vqxs_device_comm_error(device, rc);
    }
    if (evaluate) {
        // A fatal word seen in the second round.
        if ((word & VQXC_GSM_FATAL) == VQXC_GSM_FATAL) {
            s.reset = 1;
            store_flags();
            return vqxs_device_comm_error(device, VQXS_E_DEVICE_FAILURE);
        }
        s.reset = 0;
        s.check = 1;
        s.init = 0;
    }
    data->status = word;
    {
        gsmdev_lock lock(device);
        p->data = *data;
        p->init_pending = s.init;
        p->check_pending = s.check;
        p->reset_pending = s.reset;
    }
    vqxs_device_set_comm_time(device, 0, false);
    const int status = vqxs_device_set_status(device, VQXS_DEVICE_STATUS_OK, data.get());
    // SMS that failed while the modem was not set up yet need not wait for their retry time.
    if (set_up && word == 0) vqxs_device_raise_ready(device);
    return status;
}

// ---- SMS ----

void gsmdev_record_sms(vqxs_device_t *device, const vqxc_gsm_sms_t &sms, int32_t begun,
                       int32_t result) {
    vqxc_gsm_sent_t sent{};
    sent.begun = begun;
    sent.sent = result == 0 ? int32_t(sys_time_now()) : 0;
    sent.result = result;
    sent.device_id = device->id;
    std::snprintf(sent.recipient, sizeof sent.recipient, "%s", sms.recipient);
    std::snprintf(sent.text, sizeof sent.text, "%s",
                  (sms.flags & VQXC_GSM_FLAG_8BIT) != 0 ? "8-bit data" : sms.text);
    uint8_t record[VQXC_GSM_SENT_SIZE];
    vqxc_gsm_sent_encode(&sent, record);
    // Each row is one SMS: two equal ones within a second are both kept.
    int rc = vqxs_db_write_occurrence(nullptr, VQXDB_TYPE_SMS, VQXC_GSM_SENT_TABLE,
                                      VQXC_GSM_SENT_SIZE, record);
    if (rc != 0)
        vqxs_log(SYS_LOG_WARNING, "GSM <%s> SMS to <%s> not recorded (%08x)", device->name,
                 sms.recipient, unsigned(rc));
}

// Why the SMS cannot go to the modem as it is, or NULL.
const char *gsmdev_sms_refusal(const vqxc_gsm_sms_t &sms) {
    if ((sms.flags & VQXC_GSM_FLAG_8BIT) != 0 && sms.data_length > VQXC_GSM_SMS_DATA)
        return "8-bit data longer than 160 bytes";
    if (!gsm_number_valid(sms.recipient, gsmdev_number_digits)) return "invalid recipient";
    if (sms.smsc[0] != '\0' && !gsm_number_valid(sms.smsc, gsmdev_number_digits))
        return "invalid SMS centre";
    return nullptr;
}

// The SMS `in` sent with the queue and access of `base`; its status word into *status (when
// given).
int gsmdev_send_sms(vqxs_device_t *device, const vqxc_gsm_sms_t *in, uint32_t *status,
                    const vqxs_device_request_t &base) {
    if (in == nullptr)
        return vqxs_error_set_sys(SYS_LOG_WARNING, VQXS_E_VQXC_DATA, SYS_ERROR_INVALID_PARAMETER,
                                  "GSM <%s>: no SMS", device->name);
    vqxc_gsm_sms_t sms = *in;
    sms.smsc[sizeof sms.smsc - 1] = '\0';
    sms.recipient[sizeof sms.recipient - 1] = '\0';
    sms.text[sizeof sms.text - 1] = '\0';
    if (sms.smsc[0] == '\0') {
        gsmdev_lock lock(device);
        std::memcpy(sms.smsc, gsmdev(device)->smsc, sizeof sms.smsc);
    }
    const int32_t begun = int32_t(sys_time_now());
    const bool eight_bit = (sms.flags & VQXC_GSM_FLAG_8BIT) != 0;
    int rc = 0;
    int32_t result = 0;
    uint32_t word = 0;
    if (const char *why = gsmdev_sms_refusal(sms)) {
        // The driver's own refusal, made before the modem is bothered.
        rc = vqxs_error_set_sys(SYS_LOG_ERROR, VQXS_E_VQXC_DATA, SYS_ERROR_INVALID_PARAMETER,
                                "SMS send error: recipient %s: %s", sms.recipient, why);
        result = -87;
    } else {
        gsm_sms_t out{};
        std::memcpy(out.smsc, sms.smsc, sizeof sms.smsc);
        std::snprintf(out.recipient, sizeof out.recipient, "%s", sms.recipient);
        out.protocol_id = uint8_t(sms.parameter);
        out.coding = uint8_t(sms.flags);
        out.validity = sms.param_byte;
        if (eight_bit) {
            // The driver takes what fits one SMS (140 bytes) and refuses more.
            out.data_length = sms.data_length;
            std::memcpy(out.data, sms.data,
                        sms.data_length < sizeof out.data ? sms.data_length : sizeof out.data);
            if (sms.data_length > sizeof out.data) out.data_length = 0xFF;
        } else {
            std::memcpy(out.text, sms.text, sizeof out.text);
        }
        gsm_sms_result_t answer{};
        rc = gsmdev_request<gsm_send_sms_request>(device, base, &word, &out, &answer);
        word = answer.status != 0 ? answer.status : word;
        if (rc != 0) {
            vqxs_error_set(SYS_LOG_ERROR, rc, "SMS send error");
            result = -rc;
        } else {
            if (status != nullptr) *status = word;
            // The modem took it: the caller hears so before the row is written.
            if (word == 0 && base.callback != nullptr)
                base.callback(base.user, DEV_PROGRESS_DELIVERED, 0, 0, 0);
            if (word != 0) {
                const uint32_t number = gsm_status_number(word);
                rc = vqxs_error_set_sys(
                    SYS_LOG_ERROR, VQXS_E_DEVICE_CODE, int(word),
                    "SMS send error: recipient %s GSM status %x: %s error %u: %s", sms.recipient,
                    unsigned(word), vqxc_gsm_class_name(word), unsigned(number),
                    gsm_status_text(word));
                result = vqxc_gsm_status_result(word);
            }
        }
    }
    if (result == 0 || sms.record != 0) gsmdev_record_sms(device, sms, begun, result);
    vqxs_log(SYS_LOG_NOTICE, "GSM <%s> sending SMS: status <%s> to <%s> via <%s> text <%s>",
             device->name, result == 0 ? "OK" : "failed", sms.recipient, sms.smsc,
             eight_bit ? "8-bit data" : sms.text);
    return rc;
}

// Every request but 13 goes to the driver as it is.
int gsmdev_call(vqxs_device_t *device, vqxs_device_request_t *request) {
    if (request == nullptr) return VQXS_E_INTERNAL;
    if (request->code == VQXC_GSM_FUNC_SMS)
        return gsmdev_send_sms(device, static_cast<const vqxc_gsm_sms_t *>(request->param1),
                               static_cast<uint32_t *>(request->param2), *request);
    uint32_t word = 0;
    vqxs_device_request_t as_given = *request;
    return gsmdev_run(device, &as_given, &word);
}

// Command 13: the SMS record in, the status word out.
int gsmdev_exec_sms(vqxs_device_t *device, const vqxc_gsm_sms_t &in, uint32_t &status,
                    vqxs_device_request_t *request) {
    return gsmdev_send_sms(device, &in, &status, *request);
}

// Command 12's record: the PUK and the new PIN, wiped when the function is done.
struct gsmdev_puk_record : vqxc_gsm_puk_t {
    gsmdev_puk_record() : vqxc_gsm_puk_t{} {}
    ~gsmdev_puk_record() {
        std::memset(static_cast<vqxc_gsm_puk_t *>(this), 0, sizeof(vqxc_gsm_puk_t));
    }
    gsmdev_puk_record(const gsmdev_puk_record &) = delete;
    gsmdev_puk_record &operator=(const gsmdev_puk_record &) = delete;
};

int gsmdev_exec_puk(vqxs_device_t *device, const gsmdev_puk_record &record,
                    vqxs_device_request_t *request) {
    const vqxc_gsm_puk_t *in = &record;
    gsm_puk_t puk{};
    std::snprintf(puk.puk, sizeof puk.puk, "%.*s", int(sizeof in->puk - 1), in->puk);
    std::snprintf(puk.pin, sizeof puk.pin, "%.*s", int(sizeof in->pin - 1), in->pin);
    uint32_t word = 0;
    int rc = gsmdev_request<gsm_puk_request>(device, *request, &word, &puk);
    std::memset(&puk, 0, sizeof puk);
    if (rc != 0) return rc;
    if (word != 0)
        return vqxs_error_set_sys(SYS_LOG_ERROR, VQXS_E_DEVICE_CODE, int(word),
                                  "GSM <%s> PUK entry: GSM status %x: %s", device->name,
                                  unsigned(word), gsm_status_text(word));
    if (device->config != nullptr) {
        cfg_node_t *tree = vqxs_config_lock(device->config);
        rc = cfg_set_string_at(tree, device->section, "pin", in->pin);
        vqxs_config_unlock(device->config);
        if (rc != 0)
            return vqxs_error_set_sys(SYS_LOG_ERROR, VQXS_E_CONFIG_INVALID, rc,
                                      "GSM <%s>: cannot store the new PIN", device->name);
    }
    gsmdev_lock lock(device);
    gsmdev_private_t *p = gsmdev(device);
    std::snprintf(p->pin, sizeof p->pin, "%.*s", int(sizeof in->pin - 1), in->pin);
    p->init_pending = 1;
    p->check_pending = 0;
    return 0;
}

const vqxs_device_command_entry_t gsmdev_commands[] = {
    vqxs_device_function<vqxs_record<gsmdev_puk_record, vqxc_gsm_puk_serialize>, vqxs_no_record,
                         gsmdev_exec_puk>(VQXC_GSM_FUNC_PUK, VQXS_RIGHT_CONFIGURE,
                                          "Wprowadzenie kodu PUK"),
    vqxs_device_function<vqxs_record<vqxc_gsm_sms_t, vqxc_gsm_sms_serialize>,
                         vqxs_record<uint32_t, vqxc_gsm_status_serialize>, gsmdev_exec_sms>(
        VQXC_GSM_FUNC_SMS, VQXS_RIGHT_OPERATE, "Wysyłanie SMS", 1),
    {-1, 0, nullptr, nullptr, nullptr, nullptr, 0},
};

// The driver requests of others (an alarm's SMS through the device).
int gsmdev_query(vqxs_device_t *device, int32_t code, void *arg) {
    if (code != VQXS_QUERY_CALL) return VQXS_E_NOT_SUPPORTED;
    return gsmdev_call(device, static_cast<vqxs_device_request_t *>(arg));
}

const vqxs_device_class_ops_t gsm_device_class = {
    .keyword = "GSM",
    .driver = &dev_gsm_modem_driver,
    .private_size = sizeof(gsmdev_private_t),
    .data_size = VQXC_GSM_RECORD_SIZE,
    .data_serializer = vqxc_gsm_data_serialize,
    .configure = gsmdev_config,
    .poll = gsmdev_poll,
    .stop = gsmdev_stop,
    .functions = gsmdev_commands,
    .query = gsmdev_query,
};

} // namespace

int gsm_device_query(vqxs_device_t *device, int32_t code, void *arg) {
    return vqxs_device_class_query(&gsm_device_class, device, code, arg);
}
