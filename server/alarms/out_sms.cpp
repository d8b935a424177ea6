#include "alarms/out_sms.h"

#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "alarms/alarm_out_kind.h"
#include "base/status.h"
#include "common/sys/error.h"
#include "common/sys/time.h"
#include "records/gsm_record.h"
#include "records/ztdm9_record.h"
#include "ztdp/ztdm9.h"

bool vqxs_alarm_sms_number_valid(const std::string &number) {
    if (number.empty() || number.size() > VQXS_ALARM_SMS_NUMBER_MAX) return false;
    for (char c : number)
        if (!(c >= '0' && c <= '9') && c != '+' && c != '#' && c != '*') return false;
    return true;
}

int vqxs_alarm_sms_numbers(const char *action, std::vector<std::string> *numbers,
                           std::vector<std::string> *refused) {
    if (numbers) numbers->clear();
    if (refused) refused->clear();
    if (!action || strncmp(action, "sms:", 4) != 0) return SYS_ERROR_INVALID_PARAMETER;
    std::istringstream in(action + 4);
    for (std::string number; in >> number;) {
        auto *into = vqxs_alarm_sms_number_valid(number) ? numbers : refused;
        if (into) into->push_back(number);
    }
    return 0;
}

namespace {

struct alarm_out_sms : alarm_out_settings {
    std::string default_action;
    uint32_t max_count = 0; // per VQXS_ALARM_SMS_WINDOW_MS; 0 no limit
    // Worker only: the ticks of the messages handed to the device within the window.
    std::deque<uint64_t> sent_ticks;
    bool device_flagged = false; // the missing or foreign device was logged
};

std::unique_ptr<alarm_out_settings> alarm_out_read_sms(const cfg_node_t *tree,
                                                       const cfg_node_t *node, std::string *) {
    auto settings = std::make_unique<alarm_out_sms>();
    settings->default_action = alarm_out_value(tree, node, "default_action");
    long max = cfg_get_int(tree, node, "send_max_count", 0);
    settings->max_count = max <= 0 ? 0 : max > 20 ? 20 : uint32_t(max);
    return settings;
}

// The SMS of a notice: its own text, or the generated description (a device event's as its
// class words it for SMS, else the notice's), cut to 160 bytes.
std::string alarm_out_sms_text(vqxs_alarm_out_t *o, const vqxs_alarm_notice_t *n) {
    std::string generated = alarm_out_event_text(o, n, VQXS_ALARM_TEXT_SMS);
    if (generated.empty()) generated = n->text;
    return alarm_out_cut(alarm_out_message(n, "text", "add_default_text", "\n", generated),
                         VQXS_ALARM_SMS_TEXT_MAX);
}

// True when one more message fits the output's limit now; counts it when it does.
bool alarm_out_sms_take(alarm_out_sms &s) {
    if (s.max_count == 0) return true;
    uint64_t now = sys_tick_ms();
    while (!s.sent_ticks.empty() && now - s.sent_ticks.front() >= VQXS_ALARM_SMS_WINDOW_MS)
        s.sent_ticks.pop_front();
    if (s.sent_ticks.size() >= s.max_count) return false;
    s.sent_ticks.push_back(now);
    return true;
}

// One SMS through the GSM modem device: request 13 and its status word. The modem's "+CMGS"
// confirms message index of the notice before the class writes its row.
int alarm_out_send_gsm(vqxs_alarm_out_t *o, const vqxs_alarm_notice_t *n, uint32_t index,
                       const std::string &number, const std::string &text) {
    vqxc_gsm_sms_t sms{};
    alarm_out_copy(sms.recipient, sizeof sms.recipient, number.c_str());
    alarm_out_copy(sms.text, sizeof sms.text, text.c_str());
    sms.record = 1; // a failed SMS is recorded in "Wyslane SMS" too
    uint32_t word = 0;
    int rc = alarm_out_device_send(o, n, index, VQXC_GSM_FUNC_SMS, &sms, sizeof sms, &word,
                                   sizeof word);
    if (rc != 0 && rc != VQXS_E_INTERNAL && rc != SYS_E_INVALID_DEVICE)
        vqxs_log(SYS_LOG_ERROR, "alarm output %u <%s>: SMS to %s failed (0x%x, status word 0x%x)",
                 o->id, o->name.c_str(), number.c_str(), unsigned(rc), unsigned(word));
    return rc;
}

// One SMS through a ZT424 or ZT438 module: device function 1003 of the module's class hands
// it over (state 255) and follows it until its state is final, at most twice the time-out, and
// answers that state (its own failure when it never became final). Only state 3 is sent.
int alarm_out_send_ztdm9(vqxs_alarm_out_t *o, const vqxs_alarm_notice_t *n, uint32_t index,
                         const std::string &number, const std::string &text) {
    vqxs_ztdm9_sms_t sms{};
    vqxs_ztdm9_sms_init(&sms, number.c_str(), text.c_str(), 0);
    ztdm9_sms_reply_t reply{};
    int rc = alarm_out_device_call(o, VQXS_ALARM_ZTDM9_SMS_CALL, &sms, sizeof sms, &reply,
                                   sizeof reply);
    if (rc != 0) {
        if (rc != VQXS_E_INTERNAL && rc != SYS_E_INVALID_DEVICE)
            vqxs_log(SYS_LOG_ERROR, "alarm output %u <%s>: SMS to %s not sent (0x%x)", o->id,
                     o->name.c_str(), number.c_str(), unsigned(rc));
        return rc;
    }
    if (reply.status == VQXS_ALARM_ZTDM9_SENT) {
        alarm_out_confirm(o, n, index);
        return 0;
    }
    vqxs_log(SYS_LOG_ERROR, "alarm output %u <%s>: SMS to %s failed: %s (state %u)", o->id,
             o->name.c_str(), number.c_str(), ztdm9_sms_state_name(reply.status),
             unsigned(reply.status));
    return VQXS_E_DEVICE_CODE;
}

using alarm_out_sms_send = int (*)(vqxs_alarm_out_t *, const vqxs_alarm_notice_t *, uint32_t,
                                   const std::string &, const std::string &);

int alarm_out_deliver_sms(vqxs_alarm_out_t *o, const vqxs_alarm_notice_t *n, int32_t code,
                          alarm_out_sms_send send) {
    alarm_out_sms &s = o->as<alarm_out_sms>();
    const char *own = alarm_out_own(n, "action");
    std::string action = own ? own : s.default_action;
    std::vector<std::string> numbers, refused;
    if (vqxs_alarm_sms_numbers(action.c_str(), &numbers, &refused) != 0) {
        vqxs_log(SYS_LOG_ERROR, "alarm output %u <%s>: action \"%s\" is no \"sms:\" list", o->id,
                 o->name.c_str(), action.c_str());
        alarm_out_tell(o, n, VQXS_ALARM_OUT_CONFIG_ERROR, action);
        return VQXS_ALARM_OUT_CONFIG_ERROR;
    }
    int first = 0;
    for (const std::string &number : refused) {
        vqxs_log(SYS_LOG_ERROR,
                 "alarm output %u <%s>: number \"%s\" refused (digits, +, # and * only)", o->id,
                 o->name.c_str(), number.c_str());
        alarm_out_tell(o, n, SYS_ERROR_INVALID_PARAMETER, number);
    }
    // A refused number stays refused: only the numbers that may be sent to make the status,
    // so that a retry does not repeat the messages of the others for it.
    if (numbers.empty()) {
        vqxs_log(SYS_LOG_ERROR, "alarm output %u <%s>: no number to send to", o->id,
                 o->name.c_str());
        alarm_out_tell(o, n, VQXS_ALARM_OUT_CONFIG_ERROR, action);
        return VQXS_ALARM_OUT_CONFIG_ERROR;
    }
    std::string text = alarm_out_sms_text(o, n);
    alarm_out_watch watch(code, o->id, o->name.c_str());
    for (uint32_t index = 0; index < numbers.size(); ++index) {
        const std::string &number = numbers[index];
        if (o->stopping.load()) {
            // The pool closes: the numbers left are not done, whatever the others gave.
            if (first == 0) first = SYS_E_CANCELLED;
            break;
        }
        // Sent before a restart: this number has its message already.
        if (index < 32 && (n->delivered_mask & (1u << index)) != 0) continue;
        int rc;
        if (!alarm_out_sms_take(s)) {
            vqxs_log(SYS_LOG_WARNING,
                     "alarm output %u <%s>: SMS to %s not sent: %u messages in 2 minutes reached",
                     o->id, o->name.c_str(), number.c_str(), s.max_count);
            rc = SYS_ERROR_BUSY;
        } else {
            rc = send(o, n, index, number, text);
            if ((rc == VQXS_E_INTERNAL || rc == SYS_E_INVALID_DEVICE) && !s.device_flagged) {
                s.device_flagged = true;
                vqxs_log(SYS_LOG_ERROR, "alarm output %u <%s>: %s %d", o->id, o->name.c_str(),
                         rc == VQXS_E_INTERNAL ? "no device of id" : "not a device of its type: id",
                         o->device_id);
            } else if (rc == 0) {
                vqxs_log(SYS_LOG_INFO, "alarm output %u <%s>: SMS sent to %s", o->id,
                         o->name.c_str(), number.c_str());
            }
        }
        alarm_out_tell(o, n, rc, number);
        if (rc != 0 && first == 0) first = rc;
    }
    return first;
}

int alarm_out_deliver_gsm(vqxs_alarm_out_t *o, const vqxs_alarm_notice_t *n, int32_t code) {
    return alarm_out_deliver_sms(o, n, code, alarm_out_send_gsm);
}

int alarm_out_deliver_ztdm9(vqxs_alarm_out_t *o, const vqxs_alarm_notice_t *n, int32_t code) {
    return alarm_out_deliver_sms(o, n, code, alarm_out_send_ztdm9);
}

} // namespace

const alarm_out_kind_t alarm_out_kind_gsm = {"GSM", alarm_out_read_sms, alarm_out_deliver_gsm};
const alarm_out_kind_t alarm_out_kind_zt424sms = {
    "ZT424SMS", alarm_out_read_sms, alarm_out_deliver_ztdm9, false, nullptr, "ZT424"};
const alarm_out_kind_t alarm_out_kind_zt438sms = {
    "ZT438SMS", alarm_out_read_sms, alarm_out_deliver_ztdm9, false, nullptr, "ZT438"};
