/*
 * Builds alarm table entries and looks them up by id and parameter. A failed lookup records the
 * pair in the caller's list, so that a later table build can add a row for it.
 */
#include "loggers/logger_device_support.h"

#include <algorithm>
#include <cstring>

device_alarm_entry_t LoggerAlarmEntry(uint16_t id, int32_t caption, int32_t param,
                                      int32_t argument, const QString &name)
{
    device_alarm_entry_t e;
    e.id = id;
    e.caption = caption;
    e.param = param;
    e.argument = argument;
    const QByteArray utf8 = name.toUtf8();
    // Cut on a character boundary within the field, its last byte left zero.
    int n = std::min<int>(int(utf8.size()), int(sizeof e.text) - 1);
    // utf8[n] is the first byte left out: a continuation byte there means a split character, so n
    // steps back until the lead byte is left out too. A name that fits whole skips the loop.
    while (n > 0 && n < utf8.size() && (static_cast<unsigned char>(utf8[n]) & 0xC0) == 0x80)
        --n;
    std::memcpy(e.text, utf8.constData(), size_t(n));
    return e;
}

const device_alarm_entry_t *LoggerFindAlarmOrRemember(const device_alarm_entry_t *table,
                                                      int alarm_id, int32_t param,
                                                      std::vector<logger_absent_alarm_t> &absent,
                                                      bool *added)
{
    if (added != nullptr)
        *added = false;
    for (const device_alarm_entry_t *e = table; e->id != DEVICE_ALARM_END; ++e)
        if (e->id == alarm_id && e->param == param)
            return e;
    // Only a miss gets here, and repeated questions about one pair add it once.
    const logger_absent_alarm_t pair{static_cast<uint16_t>(alarm_id), param};
    if (std::find(absent.begin(), absent.end(), pair) == absent.end()) {
        absent.push_back(pair);
        if (added != nullptr)
            *added = true;
    }
    return nullptr;
}
