// The request words the ZT516 and ZT529 rows of drvprobe read alike: the channel change, the
// simulator data and the sleep of the other nodes (both base stations take the ZT516 records).
#pragma once

#include <cstdint>
#include <string>

#include "drvprobe.h"
#include "radio/zt516.h"

// The channel change of "setchannel NODE CHANNEL", "bringnode NODE CHANNEL" and "basechannel
// CHANNEL" (the caller checks the channel); the number of words the request takes.
inline int probe_radio_channel(zt516_channel_change_t &c, const std::string &verb, uint16_t node,
                               int64_t channel) {
    const bool base = verb == "basechannel";
    c.base_itself = base;
    c.node_moves = verb == "bringnode";
    if (base) {
        c.channel = static_cast<uint8_t>(channel);
    } else {
        c.node = node;
        if (c.node_moves)
            c.node_channel = static_cast<uint8_t>(channel);
        else
            c.channel = static_cast<uint8_t>(channel);
    }
    return base ? 1 : 2;
}

// The three values of "simulator NODE A B C" (-32768..32767 each); false with *error set when
// they are not all there or out of range.
inline bool probe_radio_simulator(int count, char **words, int16_t abc[3], std::string *error) {
    if (count != 5) {
        *error = "\"simulator\" takes NODE A B C";
        return false;
    }
    for (int i = 0; i < 3; ++i) {
        int64_t n = 0;
        if (!drvprobe_number(words[i + 2], -32768, 32767, &n, error)) return false;
        abc[i] = static_cast<int16_t>(n);
    }
    return true;
}

// "sleepothers NODE [force] [routes]": each mark at most once, in either order; false with
// *error set for any other word.
inline bool probe_radio_sleep(zt516_sleep_t &sleep, uint16_t node, int count, char **words,
                              std::string *error) {
    sleep.node = node;
    for (int i = 2; i < count; ++i) {
        const std::string w = words[i];
        bool &mark = w == "force" ? sleep.force : sleep.route_mode;
        if ((w != "force" && w != "routes") || mark) {
            *error = "\"sleepothers\" takes NODE [force] [routes], not \"" + w + "\"";
            return false;
        }
        mark = true;
    }
    return true;
}
