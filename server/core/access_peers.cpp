// What the access points allow one peer address: the admission of a new connection (the total
// cap, the places kept for local clients, the cap per peer address) and the limit of the log
// lines about its connections.
#include <algorithm>

#include "common/sys/time.h"
#include "core/access.h"
#include "core/status.h"

namespace vqxs {

namespace {

// The name of the count shared by the addresses past the table's size.
constexpr const char *others_name = "other addresses";

} // namespace

access_refusal access_admit(const access_limits &limits, const access_census &census, bool network,
                            bool reserve) {
    if (census.total >= limits.max_connections) return access_refusal::full;
    if (!network) return access_refusal::none;
    // At most half of the places are kept, so that a small cap still lets the network in.
    uint32_t kept = reserve ? std::min(limits.local_reserved, limits.max_connections / 2) : 0;
    if (census.total + kept >= limits.max_connections) return access_refusal::reserved;
    if (limits.max_peer_connections != 0 && census.same_peer >= limits.max_peer_connections)
        return access_refusal::peer;
    return access_refusal::none;
}

access_peer_log::access_peer_log(uint32_t lines, uint32_t period_ms, uint32_t table)
    : lines_(lines), period_ms_(period_ms), table_(table) {}

// Takes out the entries whose period is over (every entry when all is set), keeping the counts
// of suppressed lines to be written.
void access_peer_log::sweep(uint64_t now, bool all, std::vector<summary> *out) {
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

void access_peer_log::write(const std::vector<summary> &out) {
    for (const summary &s : out) {
        vqxs_log(SYS_LOG_WARNING, "client <%s>: %u connection messages suppressed in %u s",
                 s.peer.c_str(), s.count, static_cast<unsigned>((s.span_ms + 999) / 1000));
    }
}

bool access_peer_log::admit(const char *peer) {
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
            // Past the table's size, new addresses share one count.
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

void access_peer_log::flush() {
    std::vector<summary> due;
    {
        std::lock_guard<std::mutex> g(mutex_);
        sweep(sys_tick_ms(), true, &due);
    }
    write(due);
}

} // namespace vqxs
