// What the access points allow one peer address: the admission of a new connection (the total
// cap, the places kept for local clients, the cap per peer address). The limit of the log lines
// about its connections is common/peer_log.h's.
#include <algorithm>

#include "base/status.h"
#include "common/sys/time.h"
#include "core/access.h"

namespace vqxs {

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

} // namespace vqxs
