#include "common/peer_log.h"

#include <cstdio>

#include "common/log.h"
#include "common/sys/time.h"

namespace sys {

namespace {

// The name of the count shared by the peers past the table's size.
constexpr const char *others_name = "other addresses";

} // namespace

peer_log::peer_log(uint32_t lines, uint32_t period_ms, uint32_t table, const char *subject,
                   const char *kind, sys_peer_log_sink_t sink)
    : lines_(lines), period_ms_(period_ms), table_(table), subject_(subject), kind_(kind),
      sink_(sink) {}

// Takes out the entries whose period is over (every entry when all is set), keeping the counts
// of suppressed lines to be written.
void peer_log::sweep(uint64_t now, bool all, std::vector<summary> *out) {
    for (auto it = peers_.begin(); it != peers_.end();) {
        const entry &e = it->second;
        if (!all && now - e.start_ms < period_ms_) {
            ++it;
            continue;
        }
        if (e.suppressed != 0) out->push_back({it->first, e.suppressed, now - e.start_ms});
        it = peers_.erase(it);
    }
    if (all || now - others_.start_ms >= period_ms_) {
        if (others_.suppressed != 0)
            out->push_back({others_name, others_.suppressed, now - others_.start_ms});
        others_ = entry{now, 0, 0};
    }
    last_sweep_ms_ = now;
}

void peer_log::write(const std::vector<summary> &out) const {
    for (const summary &s : out) {
        char line[512];
        snprintf(line, sizeof line, "%s <%s>: %u %s messages suppressed in %u s", subject_,
                 s.peer.c_str(), s.count, kind_, static_cast<unsigned>((s.span_ms + 999) / 1000));
        if (sink_ != nullptr)
            sink_(SYS_LOG_WARNING, "%s", line);
        else
            sys_log_print(nullptr, SYS_LOG_WARNING, nullptr, "%s", line);
    }
}

bool peer_log::admit(const char *peer) {
    uint64_t now = sys_tick_ms();
    std::vector<summary> due;
    bool pass;
    {
        std::lock_guard<std::mutex> g(mutex_);
        // The periods of other peers are looked at once per period, which also keeps the
        // table to the peers of the last period or two.
        if (now - last_sweep_ms_ >= period_ms_) sweep(now, false, &due);
        std::string key = peer != nullptr ? peer : "";
        auto it = peers_.find(key);
        entry *e;
        if (it != peers_.end()) {
            e = &it->second;
        } else if (peers_.size() < table_) {
            e = &peers_.try_emplace(key, entry{now, 0, 0}).first->second;
        } else {
            // Past the table's size, new peers share one count.
            key = others_name;
            e = &others_;
        }
        if (now - e->start_ms >= period_ms_) {
            if (e->suppressed != 0) due.push_back({key, e->suppressed, now - e->start_ms});
            *e = entry{now, 0, 0};
        }
        pass = e->passed < lines_;
        if (pass)
            ++e->passed;
        else
            ++e->suppressed;
    }
    write(due);
    return pass;
}

void peer_log::flush() {
    std::vector<summary> due;
    {
        std::lock_guard<std::mutex> g(mutex_);
        sweep(sys_tick_ms(), true, &due);
    }
    write(due);
}

} // namespace sys
