// The rules of the phase change and subphase pages of the ZT620 settings sheets, without
// widgets: what a page shows when it opens, which of its controls are enabled, and what OK
// makes of the record's phase (or subphase) and its ordered change.
//
// A change ordered for later is kept as a moment (seconds since 1970, UTC) and a target; 0 as
// the moment means none. The pages' pickers show local time; the moment they hold is stored.
#pragma once

#include <cstdint>

// The phase change: the record's values and the page's choices.
struct zt620_phase_change {
    // From the record.
    uint32_t phase = 0;
    uint32_t change_time = 0; // 0: no change ordered
    uint32_t change = 0;
    // The page ("Zmień fazę", the list position, 0 now / 1 at the set time, the picked moment).
    bool requested = false;
    int chosen = -1;
    int when = 0;
    int64_t picked = 0;

    // The page's state when it opens; now is the present moment for the pickers.
    void Open(int64_t now);
    // The radios and the list; the pickers.
    bool ChoicesEnabled() const { return requested; }
    bool PickersEnabled() const { return requested && when == 1; }
    // OK on a page that was shown: the record's values from the choices. A change asked for
    // with no list position keeps the phase (or the ordered target) it had.
    void Confirm();
};

// The subphase change: the record's values and the page's choices.
struct zt620_subphase_change {
    uint32_t subphase = 0;
    uint32_t off_time = 0; // 0: none
    bool requested = false;
    int chosen = 0; // 0 none, 1 drying after watering, 2 gassing
    int64_t picked = 0;

    void Open(int64_t now);
    bool ChoicesEnabled() const { return requested; }
    bool PickersEnabled() const { return requested && chosen != 0; }
    // The drying-after-watering edits.
    bool DryingEnabled() const { return requested && chosen == 1; }
    void Confirm();
};
