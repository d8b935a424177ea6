// The telephone output kind ("phone"): calls each number of the alarm's "number", else of
// "default_number" (split at blanks), 2 s apart, on the telephony line "modem", and plays the
// wave file ("sound", else "default_sound", else a device event's sound file as its class names
// it, else "alarm.wav") once the callee answers.
//
// This system has no telephony lines on Linux: the line does not open and every number is told
// as failed with 0x20000005; "repeat" still repeats the calls. The play after an answer is
// bounded by the pool's run bound through the file's length, as the sound output's.
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "alarms/alarm_out_kind.h"
#include "base/status.h"
#include "common/sys/error.h"
#include "common/sys/phone.h"
#include "common/sys/time.h"

namespace {

// The pause between two calls of one notice.
constexpr uint32_t kAlarmOutPhoneGapMs = 2000;

struct alarm_out_phone : alarm_out_settings {
    std::string modem, default_number, default_sound;
};

std::unique_ptr<alarm_out_settings> alarm_out_read_phone(const cfg_node_t *tree,
                                                         const cfg_node_t *node, std::string *) {
    auto settings = std::make_unique<alarm_out_phone>();
    settings->modem = alarm_out_value(tree, node, "modem");
    settings->default_number = alarm_out_value(tree, node, "default_number");
    settings->default_sound = alarm_out_value(tree, node, "default_sound");
    return settings;
}

struct alarm_out_phone_call {
    vqxs_alarm_out_t *o;
    sys_tapi_line_t *line;
    std::string sound;
};

// The callee answered: the message plays on the line's own wave output.
int alarm_out_phone_answered(void *argument) {
    auto *call = static_cast<alarm_out_phone_call *>(argument);
    if (call->sound.empty()) return VQXS_ALARM_OUT_CONFIG_ERROR;
    char *device = nullptr;
    int rc = sys_tapi_wave_out_name(call->line, &device);
    if (rc != 0) return rc;
    std::string name = device ? device : "";
    free(device);
    return alarm_out_play(call->o, name, call->sound);
}

int alarm_out_deliver_phone(vqxs_alarm_out_t *o, const vqxs_alarm_notice_t *n, int32_t code) {
    const alarm_out_phone &s = o->as<alarm_out_phone>();
    const char *own = alarm_out_own(n, "number");
    std::istringstream in(own ? own : s.default_number);
    std::vector<std::string> numbers;
    for (std::string number; in >> number;)
        numbers.push_back(number);
    if (numbers.empty()) {
        vqxs_log(SYS_LOG_ERROR, "alarm output %u <%s>: no number to call", o->id, o->name.c_str());
        alarm_out_tell(o, n, VQXS_ALARM_OUT_CONFIG_ERROR, "");
        return VQXS_ALARM_OUT_CONFIG_ERROR;
    }
    alarm_out_watch watch(code, o->id, o->name.c_str());
    sys_tapi_line_t line;
    sys_tapi_line_init(&line);
    int opened = sys_tapi_line_open(&line, s.modem.c_str());
    alarm_out_phone_call call{o, &line, alarm_out_sound_file(o, n, "sound", s.default_sound)};
    int first = 0;
    for (size_t i = 0; i < numbers.size(); ++i) {
        if (o->stopping.load()) break;
        if (i > 0) sys_sleep(kAlarmOutPhoneGapMs);
        int rc = opened != 0 ? opened
                             : sys_tapi_call(&line, numbers[i].c_str(), alarm_out_phone_answered,
                                             &call);
        if (rc != 0)
            vqxs_log(SYS_LOG_ERROR, "alarm output %u <%s>: call to %s failed (0x%x)", o->id,
                     o->name.c_str(), numbers[i].c_str(), unsigned(rc));
        alarm_out_tell(o, n, rc, numbers[i]);
        if (rc != 0 && first == 0) first = rc;
    }
    sys_tapi_line_close(&line);
    return first;
}

} // namespace

const alarm_out_kind_t alarm_out_kind_phone = {"phone", alarm_out_read_phone,
                                               alarm_out_deliver_phone};
