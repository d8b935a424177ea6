// The sound output kind ("sound"): plays a wave file of the sounds directory on a playback
// device of the server at each notification.
//
// Keys: "device" (the ALSA playback name as command 17's list 0 gives it, such as "null" or
// "default"; empty: the default playback), "default_sound", "repeat". Per-alarm keys: "sound",
// "repeat". The file is the alarm's "sound", else "default_sound", else the device event's
// sound file (its class's text of kind 5), else "alarm.wav"; a file
// missing from the directory falls back to "alarm.wav". A file longer than the pool's run
// bound is not played (the play would hold the output's worker past it).
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "alarms/alarm_out_kind.h"
#include "base/status.h"
#include "common/sys/error.h"
#include "common/sys/sound.h"

namespace {

constexpr const char *kAlarmOutSoundLastResort = "alarm.wav";

struct alarm_out_sound : alarm_out_settings {
    std::string device, default_sound;
};

bool alarm_out_sound_name_ok(const std::string &name) {
    return !name.empty() && name.find('/') == std::string::npos &&
           name.find('\\') == std::string::npos && name.find("..") == std::string::npos;
}

std::unique_ptr<alarm_out_settings> alarm_out_read_sound(const cfg_node_t *tree,
                                                         const cfg_node_t *node, std::string *) {
    auto settings = std::make_unique<alarm_out_sound>();
    settings->device = alarm_out_value(tree, node, "device");
    settings->default_sound = alarm_out_value(tree, node, "default_sound");
    return settings;
}

int alarm_out_deliver_sound(vqxs_alarm_out_t *o, const vqxs_alarm_notice_t *n, int32_t code) {
    const alarm_out_sound &s = o->as<alarm_out_sound>();
    std::string name = alarm_out_sound_file(o, n, "sound", s.default_sound);
    if (name.empty()) {
        alarm_out_tell(o, n, VQXS_ALARM_OUT_CONFIG_ERROR, "");
        return VQXS_ALARM_OUT_CONFIG_ERROR;
    }
    alarm_out_watch watch(code, o->id, o->name.c_str());
    int rc = alarm_out_play(o, s.device, name);
    alarm_out_tell(o, n, rc, name);
    return rc;
}

} // namespace

int alarm_out_play(vqxs_alarm_out_t *o, const std::string &device, const std::string &name) {
    std::string path = (std::filesystem::path(o->pool->sounds_dir) / name).string();
    sys_wave_format_t format{};
    int rc = sys_wave_parse_file(path.c_str(), &format);
    if (rc != 0) {
        vqxs_log(SYS_LOG_ERROR, "alarm output %u <%s>: %s cannot be played (%d)", o->id,
                 o->name.c_str(), path.c_str(), rc);
        return rc;
    }
    uint64_t length_ms = format.avg_bytes_per_sec > 0
                             ? uint64_t(format.data_size) * 1000 / format.avg_bytes_per_sec
                             : 0;
    if (length_ms > o->pool->options.run_timeout_ms) {
        vqxs_log(SYS_LOG_ERROR,
                 "alarm output %u <%s>: %s plays %llu ms, longer than %u ms; not played", o->id,
                 o->name.c_str(), name.c_str(), static_cast<unsigned long long>(length_ms),
                 o->pool->options.run_timeout_ms);
        return SYS_ERROR_TIMEOUT;
    }
    sys_wave_t wave;
    sys_wave_init(&wave);
    rc = sys_wave_open(&wave, device.c_str());
    if (rc == 0) rc = sys_wave_play(&wave, path.c_str());
    sys_wave_close(&wave);
    if (rc != 0)
        vqxs_log(SYS_LOG_ERROR, "alarm output %u <%s>: %s not played on \"%s\" (0x%x)", o->id,
                 o->name.c_str(), name.c_str(), device.c_str(), unsigned(rc));
    else
        vqxs_log(SYS_LOG_INFO, "alarm output %u <%s>: %s played on \"%s\"", o->id,
                 o->name.c_str(), name.c_str(), device.c_str());
    return rc;
}

std::string alarm_out_sound_file(vqxs_alarm_out_t *o, const vqxs_alarm_notice_t *n,
                                 const char *own_key, const std::string &fallback) {
    const char *own = alarm_out_own(n, own_key);
    // Without a default, a device event's own sound file.
    std::string event =
        own || !fallback.empty() ? "" : alarm_out_event_text(o, n, VQXS_ALARM_TEXT_SOUND);
    std::string name = own                 ? std::string(own)
                       : !fallback.empty() ? fallback
                       : !event.empty()    ? event
                                           : std::string(kAlarmOutSoundLastResort);
    if (!alarm_out_sound_name_ok(name)) {
        vqxs_log(SYS_LOG_ERROR, "alarm output %u <%s>: sound \"%s\" is not a file name of the "
                 "sounds directory; refused", o->id, o->name.c_str(), name.c_str());
        return "";
    }
    std::error_code ec;
    if (!std::filesystem::is_regular_file(std::filesystem::path(o->pool->sounds_dir) / name, ec) &&
        name != kAlarmOutSoundLastResort) {
        vqxs_log(SYS_LOG_WARNING, "alarm output %u <%s>: sound %s missing, %s played instead",
                 o->id, o->name.c_str(), name.c_str(), kAlarmOutSoundLastResort);
        name = kAlarmOutSoundLastResort;
    }
    return name;
}

const alarm_out_kind_t alarm_out_kind_sound = {"sound", alarm_out_read_sound,
                                               alarm_out_deliver_sound};
