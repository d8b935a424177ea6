// The phase and subphase change rules (zt620_phase_change.h).
#include "climate/zt620_phase_change.h"

void zt620_phase_change::Open(int64_t now)
{
    // The moment alone tells whether a change is ordered; without one the list starts at the
    // current phase and the picker at now.
    requested = change_time != 0;
    when = requested ? 1 : 0;
    picked = requested ? int64_t(change_time) : now;
    chosen = int(requested ? change : phase);
}

void zt620_phase_change::Confirm()
{
    if (!requested) {
        change_time = 0;
        change = 0;
        return;
    }
    // Done at once: the choice becomes the phase, and an ordered change is dropped so that it
    // cannot follow later.
    if (when == 0) {
        if (chosen >= 0)
            phase = uint32_t(chosen);
        change_time = 0;
        change = 0;
        return;
    }
    change_time = uint32_t(picked);
    if (chosen >= 0)
        change = uint32_t(chosen);
}

void zt620_subphase_change::Open(int64_t now)
{
    requested = subphase != 0;
    chosen = int(subphase);
    picked = subphase != 0 ? int64_t(off_time) : now;
}

void zt620_subphase_change::Confirm()
{
    if (!requested)
        return;
    subphase = uint32_t(chosen);
    // Choice 0 clears the moment too.
    off_time = chosen != 0 ? uint32_t(picked) : 0;
}
