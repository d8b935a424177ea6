// The texts of the alarmcond folder, one row per string id, each text exactly as the user sees
// it; the ids are in alarmcond_string_ids.h, the folder's registration adds the rows to the lookup.
#include "alarmcond/alarmcond_string_ids.h"
#include "ui/strings.h"

namespace vqxw {

namespace {

const string_row alarmcond_rows[] = {
    // The alarm condition records.
    {IDS_ALARM_NO_COMMUNICATION, u8"Zanik komunikacji"},
};

} // namespace

std::span<const string_row> alarmcond_strings()
{
    return alarmcond_rows;
}

} // namespace vqxw
