// The texts of the modules', recorders' and transmitters' settings dialogs, one row per string
// id, each text exactly as the user sees it; the ids are in modules_string_ids.h.
#include "modules/modules_string_ids.h"
#include "ui/strings.h"

namespace vqxw {

namespace {

const string_row modules_rows[] = {
    // The communication settings sheet.
    {IDS_DEVICE_COMM_SETTINGS_CAPTION, u8"Ustawienia komunikacyjne"},
};

} // namespace

std::span<const string_row> modules_strings() { return modules_rows; }

} // namespace vqxw
