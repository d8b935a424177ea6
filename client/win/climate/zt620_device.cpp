/*
 * Drives the ZT620 controllers, variants A to E: it offers their commands, decides when each may
 * run and carries it out as requests to the controller. CDeviceZT620 does the shared work (clock,
 * log memory, erasing, factory reset, firmware upload) with function numbers from a per-variant
 * record, and the subclasses supply command rows, log groups, views and settings records. In A, C,
 * D and E a command passes ExecuteShared first, then the variant's own switch and last
 * CDeviceGeneric; B goes straight to its switch. Enabling rests on the records the engine already
 * holds, while A, C and D read their settings from the controller before a sheet opens and E takes
 * them out of its current-data record. A settings write sends the whole record back.
 */
#include "climate/zt620_device.h"

#include <QFile>

#include <cmath>
#include <cstring>
#include <vector>

#include "climate/climate_sheets.h"
#include "climate/climate_string_ids.h"
#include "climate/zt620_dialogs.h"
#include "climate/zt620_settings_dump.h"
#include "climate/zt620_settings_file.h"
#include "climate/zt620_fields.h"
#include "common/convert.h"
#include "common/pbuf.h"
#include "controls/controls_string_ids.h"
#include "device/device_factory.h"
#include "device/device_host.h"
#include "device/device_string_ids.h"
#include "device/zt416_device.h"
#include "site/site.h"
#include "site/site_config.h"
#include "site/site_menu.h"
#include "common/sys/time.h"
#include "ui/message_box.h"
#include "ui/strings.h"

// Returns true when the user gave a text and false when the prompt was cancelled. While it is not
// available, IsCommandEnabled keeps the factory command of the ZT620A and ZT620D disabled.
vqxw::slot<bool(QString &typed)> zt620_password_prompt{"zt620_password_prompt"};

namespace {

// Rows of the command tables: T tool bar, P panel, V kept out of the views' list (the row's
// default word), the group word (-1 head, n item n).
site_command_row_t row(int command, unsigned caption, int icon, bool t, bool p, bool v = false,
                       int group = 0)
{
    return DeviceCommandRow(command, caption, icon, t ? 1 : 0, p ? 1 : 0, v ? 1 : 0, group);
}

// The item numbers 1 to 4 of the graph and report rows follow the order of kZt620AGroups, so 3 is
// the CO2 group in both; change the two tables together. GetCommandTable hands out a bare pointer,
// so the empty row at the end is what marks the end of the table.
const site_command_row_t kZt620ARows[] = {
    row(DEVICE_CMD_DATA, vqxw::IDS_DEVICE_CMD_DATA, 266, false, true, true),
    row(DEVICE_CMD_INFO, vqxw::IDS_DEVICE_CMD_INFO, 401, false, false),
    DeviceSeparatorRow(0, 1),
    row(ZT620A_CMD_SETTINGS, vqxw::IDS_ZT620A_CMD_SETTINGS, 267, true, true),
    row(ZT620A_CMD_ADVANCED, vqxw::IDS_ZT620_CMD_ADVANCED, 315, true, true),
    row(ZT620A_CMD_SETUP, vqxw::IDS_ZT620_CMD_SETUP, 314, true, false),
    row(ZT620A_CMD_COMM, vqxw::IDS_K480_CMD_SETUP, 171, true, false),
    row(ZT620A_CMD_CLOCK, vqxw::IDS_ZTP_CMD_CLOCK, 269, false, false),
    row(ZT620A_CMD_TUNING, vqxw::IDS_ZT620A_CMD_TUNING, 315, false, false),
    row(ZT620A_CMD_SAVE_FILE, vqxw::IDS_ZT620_CMD_SAVE_FILE, 260, false, false),
    row(ZT620A_CMD_LOAD_FILE, vqxw::IDS_ZT620_CMD_LOAD_FILE, 260, false, false),
    DeviceSeparatorRow(1, 0),
    row(DEVICE_CMD_GRAPH_24H, vqxw::IDS_DEVICE_CMD_GRAPH_24H, 275, true, true, false, -1),
    row(DEVICE_CMD_GRAPH_24H, vqxw::IDS_ZT620A_GROUP_RH_T, 275, false, true, false, 1),
    row(DEVICE_CMD_GRAPH_24H, vqxw::IDS_ZT620A_GROUP_SUBSTRATE, 275, false, true, false, 2),
    row(DEVICE_CMD_GRAPH_24H, vqxw::IDS_ZT620A_GROUP_CO2, 275, false, true, false, 3),
    row(DEVICE_CMD_GRAPH_24H, vqxw::IDS_ZT620A_GROUP_OUTPUTS, 275, false, true, false, 4),
    row(DEVICE_CMD_REPORT_24H, vqxw::IDS_DEVICE_CMD_REPORT_24H, 313, true, true, false, -1),
    row(DEVICE_CMD_REPORT_24H, vqxw::IDS_ZT620A_GROUP_RH_T, 313, false, true, false, 1),
    row(DEVICE_CMD_REPORT_24H, vqxw::IDS_ZT620A_GROUP_SUBSTRATE, 313, false, true, false, 2),
    row(DEVICE_CMD_REPORT_24H, vqxw::IDS_ZT620A_GROUP_CO2, 313, false, true, false, 3),
    row(DEVICE_CMD_REPORT_24H, vqxw::IDS_ZT620A_GROUP_OUTPUTS, 313, false, true, false, 4),
    row(DEVICE_CMD_DATABASE, vqxw::IDS_DEVICE_CMD_LOG_MEMORY, 263, true, true),
    row(ZT620A_CMD_ERASE, vqxw::IDS_DEVICE_REQ_CLEAR_LOG, 316, true, false),
    DeviceSeparatorRow(),
    row(DEVICE_CMD_ADD_COMMENT, vqxw::IDS_DEVICE_CMD_ADD_COMMENT, 317, true, false),
    row(DEVICE_CMD_END_CYCLE, vqxw::IDS_DEVICE_CMD_END_GROWING, 263, false, false),
    DeviceSeparatorRow(),
    row(ZT620A_CMD_FIRMWARE, vqxw::IDS_ZT684_CMD_FIRMWARE, 260, false, false),
    row(ZT620A_CMD_FACTORY, vqxw::IDS_ZT620_CMD_FACTORY, 260, false, false),
    site_command_row_t{},
};

// Nothing but the end row: the ZT620B lists no command of its own, although its ExecuteCommand
// answers the data and debug commands.
const site_command_row_t kZt620BRows[] = {
    site_command_row_t{},
};

// The item numbers follow kZt620CGroups: inlet and outlet, compost, O2, outputs. There is no
// information row and no factory row; the variant's factory function is 0 as well.
const site_command_row_t kZt620CRows[] = {
    row(DEVICE_CMD_DATA, vqxw::IDS_DEVICE_CMD_DATA, 266, false, true, true),
    DeviceSeparatorRow(0, 1),
    row(ZT620C_CMD_SETTINGS, vqxw::IDS_DEVICE_CMD_SETTINGS, 267, true, true),
    row(ZT620C_CMD_SETUP, vqxw::IDS_ZT620_CMD_SETUP, 314, true, false),
    row(ZT620C_CMD_COMM, vqxw::IDS_K480_CMD_SETUP, 171, true, false),
    row(ZT620C_CMD_CLOCK, vqxw::IDS_ZTP_CMD_CLOCK, 269, false, false),
    DeviceSeparatorRow(1, 0),
    row(DEVICE_CMD_GRAPH_24H, vqxw::IDS_DEVICE_CMD_GRAPH_24H, 275, true, true, false, -1),
    row(DEVICE_CMD_GRAPH_24H, vqxw::IDS_ZT620C_GROUP_INLET, 275, false, true, false, 1),
    row(DEVICE_CMD_GRAPH_24H, vqxw::IDS_ZT620C_GROUP_COMPOST, 275, false, true, false, 2),
    row(DEVICE_CMD_GRAPH_24H, vqxw::IDS_ZT620C_GROUP_O2, 275, false, true, false, 3),
    row(DEVICE_CMD_GRAPH_24H, vqxw::IDS_ZT620C_GROUP_OUTPUTS, 275, false, true, false, 4),
    row(DEVICE_CMD_REPORT_24H, vqxw::IDS_DEVICE_CMD_REPORT_24H, 313, true, true, false, -1),
    row(DEVICE_CMD_REPORT_24H, vqxw::IDS_ZT620C_GROUP_INLET, 313, false, true, false, 1),
    row(DEVICE_CMD_REPORT_24H, vqxw::IDS_ZT620C_GROUP_COMPOST, 313, false, true, false, 2),
    row(DEVICE_CMD_REPORT_24H, vqxw::IDS_ZT620C_GROUP_O2, 313, false, true, false, 3),
    row(DEVICE_CMD_REPORT_24H, vqxw::IDS_ZT620C_GROUP_OUTPUTS, 313, false, true, false, 4),
    row(DEVICE_CMD_DATABASE, vqxw::IDS_DEVICE_CMD_LOG_MEMORY, 263, true, true),
    row(ZT620C_CMD_ERASE, vqxw::IDS_DEVICE_REQ_CLEAR_LOG, 316, true, false),
    DeviceSeparatorRow(),
    row(DEVICE_CMD_ADD_COMMENT, vqxw::IDS_DEVICE_CMD_ADD_COMMENT, 317, true, false),
    row(DEVICE_CMD_END_CYCLE, vqxw::IDS_DEVICE_CMD_END_CYCLE, 263, false, false),
    DeviceSeparatorRow(),
    row(ZT620C_CMD_FIRMWARE, vqxw::IDS_ZT684_CMD_FIRMWARE, 260, false, false),
    site_command_row_t{},
};

// Three groups here, matching the three rows of kZt620DGroups. A fourth item would be refused by
// group_names until the group table grows too.
const site_command_row_t kZt620DRows[] = {
    row(DEVICE_CMD_DATA, vqxw::IDS_DEVICE_CMD_DATA, 266, false, true, true),
    row(DEVICE_CMD_INFO, vqxw::IDS_DEVICE_CMD_INFO, 401, false, false),
    DeviceSeparatorRow(0, 1),
    row(ZT620D_CMD_SETTINGS, vqxw::IDS_DEVICE_CMD_SETTINGS, 267, true, true),
    row(ZT620D_CMD_COMM, vqxw::IDS_K480_CMD_SETUP, 171, true, false),
    row(ZT620D_CMD_CLOCK, vqxw::IDS_ZTP_CMD_CLOCK, 269, false, false),
    DeviceSeparatorRow(1, 0),
    row(DEVICE_CMD_GRAPH_24H, vqxw::IDS_DEVICE_CMD_GRAPH_24H, 275, true, true, false, -1),
    row(DEVICE_CMD_GRAPH_24H, vqxw::IDS_ZT620D_GROUP_RH_T, 275, false, true, false, 1),
    row(DEVICE_CMD_GRAPH_24H, vqxw::IDS_ZT620D_GROUP_MEDIA, 275, false, true, false, 2),
    row(DEVICE_CMD_GRAPH_24H, vqxw::IDS_ZT620D_GROUP_HUMIDIFYING, 275, false, true, false, 3),
    row(DEVICE_CMD_REPORT_24H, vqxw::IDS_DEVICE_CMD_REPORT_24H, 313, true, true, false, -1),
    row(DEVICE_CMD_REPORT_24H, vqxw::IDS_ZT620D_GROUP_RH_T, 313, false, true, false, 1),
    row(DEVICE_CMD_REPORT_24H, vqxw::IDS_ZT620D_GROUP_MEDIA, 313, false, true, false, 2),
    row(DEVICE_CMD_REPORT_24H, vqxw::IDS_ZT620D_GROUP_HUMIDIFYING, 313, false, true, false, 3),
    row(DEVICE_CMD_DATABASE, vqxw::IDS_DEVICE_CMD_LOG_MEMORY, 263, true, true),
    row(ZT620D_CMD_ERASE, vqxw::IDS_DEVICE_REQ_CLEAR_LOG, 316, true, false),
    DeviceSeparatorRow(),
    row(DEVICE_CMD_ADD_COMMENT, vqxw::IDS_DEVICE_CMD_ADD_COMMENT, 317, true, false),
    DeviceSeparatorRow(),
    row(ZT620D_CMD_FIRMWARE, vqxw::IDS_ZT684_CMD_FIRMWARE, 260, false, false),
    row(ZT620D_CMD_FACTORY, vqxw::IDS_ZT620_CMD_FACTORY, 260, false, false),
    site_command_row_t{},
};

// The variant has no graph or report rows, and it uses its own status and data commands in place
// of DEVICE_CMD_DATA, which its ExecuteCommand answers with 0.
const site_command_row_t kZt620ERows[] = {
    row(ZT620E_CMD_STATUS, vqxw::IDS_DEVICE_CMD_STATUS, 268, false, true, true),
    row(ZT620E_CMD_DATA, vqxw::IDS_DEVICE_CMD_DATA, 266, false, true, true),
    row(ZT620E_CMD_SCHEDULER, vqxw::IDS_ZT620E_CMD_SCHEDULER, 269, false, true),
    row(DEVICE_CMD_INFO, vqxw::IDS_DEVICE_CMD_INFO, 401, false, false),
    DeviceSeparatorRow(0, 1),
    row(ZT620E_CMD_SETTINGS, vqxw::IDS_ZT620E_CMD_SETTINGS, 267, true, true),
    row(ZT620E_CMD_PID, vqxw::IDS_ZT620E_CMD_PID, 315, true, true),
    row(ZT620E_CMD_COMM, vqxw::IDS_K480_CMD_SETUP, 171, true, false),
    row(ZT620E_CMD_CLOCK, vqxw::IDS_ZTP_CMD_CLOCK, 269, false, false),
    row(ZT620E_CMD_SAVE_FILE, vqxw::IDS_ZT620_CMD_SAVE_FILE, 260, false, false),
    row(ZT620E_CMD_LOAD_FILE, vqxw::IDS_ZT620_CMD_LOAD_FILE, 260, false, false),
    DeviceSeparatorRow(1, 0),
    row(DEVICE_CMD_DATABASE, vqxw::IDS_DEVICE_CMD_LOG_MEMORY, 263, true, true),
    row(ZT620E_CMD_ERASE, vqxw::IDS_DEVICE_REQ_CLEAR_LOG, 316, true, false),
    row(DEVICE_CMD_ADD_COMMENT, vqxw::IDS_DEVICE_CMD_ADD_COMMENT, 317, true, false),
    DeviceSeparatorRow(),
    row(ZT620E_CMD_FIRMWARE, vqxw::IDS_ZT684_CMD_FIRMWARE, 260, false, false),
    site_command_row_t{},
};

// One row of an alarm table: the id is the mask of a single bit in the controller's alarm word,
// not a running number.
device_alarm_entry_t alarm(uint16_t bit, unsigned caption)
{
    device_alarm_entry_t e;
    e.id = bit;
    e.caption = static_cast<int32_t>(caption);
    e.argument = 0;
    return e;
}

// Closes an alarm table. The tables are passed on as bare pointers, so a table without this row
// would be read past its end.
device_alarm_entry_t alarm_end()
{
    device_alarm_entry_t e;
    e.id = DEVICE_ALARM_END;
    return e;
}

// The bits belong to this variant alone. The same bit can mean something else elsewhere: 0x0004 is
// the wet-bulb temperature here and the heater temperature in kZt620DAlarms.
const device_alarm_entry_t kZt620AAlarms[] = {
    alarm(0x0001, vqxw::IDS_ZT620_ALARM_RH),
    alarm(0x0002, vqxw::IDS_ZT620_ALARM_T_DRY),
    alarm(0x0004, vqxw::IDS_ZT620_ALARM_T_WET),
    alarm(0x0008, vqxw::IDS_ZT620_ALARM_T_SUBSTRATE),
    alarm(0x0010, vqxw::IDS_ZT620_ALARM_T_SUBSTRATE1),
    alarm(0x0020, vqxw::IDS_ZT620_ALARM_T_SUBSTRATE2),
    alarm(0x0040, vqxw::IDS_ZT620_ALARM_T_SUBSTRATE3),
    alarm(0x0080, vqxw::IDS_ZT620_ALARM_T_SUBSTRATE4),
    alarm(0x0100, vqxw::IDS_ZT620_ALARM_T_HEATER),
    alarm(0x0200, vqxw::IDS_ZT620_ALARM_T_COOLER),
    alarm(0x0400, vqxw::IDS_ZT620_ALARM_CO2),
    alarm_end(),
};

// Eight bits instead of eleven: there is no wet-bulb, mean substrate or CO2 alarm, and the
// remaining ones are numbered without gaps, so masks cannot be shared with the ZT620A.
const device_alarm_entry_t kZt620DAlarms[] = {
    alarm(0x0001, vqxw::IDS_ZT620_ALARM_RH),
    alarm(0x0002, vqxw::IDS_ZT620_ALARM_T_DRY),
    alarm(0x0004, vqxw::IDS_ZT620_ALARM_T_HEATER),
    alarm(0x0008, vqxw::IDS_ZT620_ALARM_T_COOLER),
    alarm(0x0010, vqxw::IDS_ZT620_ALARM_T_SUBSTRATE1),
    alarm(0x0020, vqxw::IDS_ZT620_ALARM_T_SUBSTRATE2),
    alarm(0x0040, vqxw::IDS_ZT620_ALARM_T_SUBSTRATE3),
    alarm(0x0080, vqxw::IDS_ZT620_ALARM_T_SUBSTRATE4),
    alarm_end(),
};

// The ZT620E names no alarms, but it still needs a table with an end row.
const device_alarm_entry_t kZt620EAlarms[] = {
    alarm_end(),
};

// The event-text ids by device function, 0: the text stays as it was.
constexpr unsigned R = vqxw::IDS_DEVICE_FN_READ_DATA;
constexpr unsigned RT = vqxw::IDS_ZTP_FN_READ_TIME;
constexpr unsigned RM = vqxw::IDS_ZTP_FN_READ_MEMORY;
constexpr unsigned WT = vqxw::IDS_ZTP_FN_WRITE_TIME;
constexpr unsigned W = vqxw::IDS_DEVICE_FN_WRITE_DATA;
constexpr unsigned EM = vqxw::IDS_ZTP_FN_CLEAR_MEMORY;
constexpr unsigned CL = vqxw::IDS_ZTP_FN_CLEAN_DATA;

// Pairs a device function number with the string shown for it. Functions 1 to 6 are common to the
// family and live in CDeviceZT620::GetFunctionText; from 7 on the numbers differ by variant, for
// example reading the memory is 11 in the ZT620A, 12 in the ZT620B and 10 in the ZT620E.
struct fn_text_t {
    int function;
    unsigned text;
};

// Functions 7 and up of each variant.
const fn_text_t kZt620AFn[] = {{7, R},   {8, R},   {9, W},   {10, WT}, {11, RM}, {12, EM},
                               {13, W},  {14, W},  {15, R},  {16, CL}, {100, W}};
const fn_text_t kZt620BFn[] = {{7, WT}, {8, R},  {9, R},   {10, W}, {11, W},
                               {12, RM}, {13, EM}, {14, R}, {15, W}, {16, W}, {17, CL}};
const fn_text_t kZt620CFn[] = {{7, R},   {8, R},  {9, W},  {10, W},  {11, RM},
                               {12, EM}, {13, W}, {14, R}, {15, CL}};
const fn_text_t kZt620DFn[] = {{7, R},   {8, R},  {9, W},  {10, WT}, {11, RM},
                               {12, EM}, {13, W}, {14, R}, {15, CL}};
const fn_text_t kZt620EFn[] = {{7, R}, {8, W}, {9, W}, {10, RM}, {11, EM}, {12, CL}};

// Looks a function up in a variant's table. On a miss it returns false and leaves the text as it
// was, which lets the caller go on to the base class for the common functions. The array reference
// carries the table's length, so these tables need no end row.
template <size_t N> bool fn_text(const fn_text_t (&table)[N], int function, QString &text)
{
    for (const fn_text_t &t : table)
        if (t.function == function) {
            text = vqxw::load_string(t.text);
            return true;
        }
    return false;
}

// Builds the framed request for reading the log memory. Just the middle field varies:
// ReadLoggingMemory passes 2147483647, the largest signed 32-bit value, and SyncLoggingMemory
// passes 0.
QByteArray zt620_log_request(uint32_t to)
{
    const zt620a_log_request_t request{0, to, 0};
    return DeviceFramedRecord(vqxs_zt620a_log_request_serialize, request);
}

// Makes the wait dialog for a firmware upload. UploadFirmware hands this function to
// RequestBytesShownBy, so that the flash events are turned into texts and bar positions by
// CProgressZT620.
std::unique_ptr<CSiteProgress> zt620_firmware_dialog(QWidget *parent)
{
    return std::make_unique<CProgressZT620>(parent);
}

// The variable names of the groups, "komentarz" closing each as the viewer lists it.
const char *const kZt620AGroups[4][9] = {
    {"T podłoża zadana", "T powietrza zadana", "RH zadana", "T podłoża", "T powietrza", "RH",
     "komentarz", nullptr},
    {"T podłoża zadana", "T podłoża 1", "T podłoża 2", "T podłoża 3", "T podłoża 4", "T podłoża",
     "komentarz", nullptr},
    {"CO2 zadane", "CO2", "komentarz", nullptr},
    {"nawilżanie", "osuszanie", "grzanie", "chłodzenie", "para", "wentylacja", "powietrze",
     "komentarz", nullptr},
};
// Each list ends at its first null pointer. The inner size of 9 is full in the first row, with
// eight names and the null, so one more name there needs a larger size or the end mark is lost.
const char *const kZt620CGroups[4][9] = {
    {"T zadana", "T na wlocie 1", "T na wlocie 2", "T na wlocie", "T na wylocie 1",
     "T na wylocie 2", "T na wylocie", "komentarz", nullptr},
    {"T zadana", "T kompostu 1", "T kompostu 2", "T kompostu 3", "T kompostu 4", "T kompostu",
     "komentarz", nullptr},
    {"O2 zadane", "O2", "komentarz", nullptr},
    {"wentylacja", "powietrze", "komentarz", nullptr},
};
// The inner size of 4 is taken up by the first row, three names and the null; the shorter rows are
// filled with null pointers.
const char *const kZt620DGroups[3][4] = {
    {"T powietrza", "RH", "komentarz", nullptr},
    {"T nagrzewnicy", "T chłodnicy", nullptr},
    {"nawilżanie", nullptr},
};

// Turns a menu item's group number into the variable names of that group. Numbers start at 1, so
// group 1 reads row 0; with the three ZT620D groups, 0 and 4 both return false.
template <size_t Groups, size_t Names>
bool group_names(const char *const (&table)[Groups][Names], int group,
                 std::vector<const char *> *names)
{
    if (group < 1 || group > static_cast<int>(Groups))
        return false;
    // Cleared after the range check, so a refused group leaves the caller's list unchanged and an
    // accepted one replaces it.
    names->clear();
    for (const char *const *n = table[group - 1]; *n != nullptr; ++n)
        names->push_back(*n);
    return true;
}

// Ties the device codes 50 to 54 to the classes of variants A to E. The same rows serve
// registering and unregistering, so both cover the same codes.
const device_maker_row_t kZt620Makers[] = {
    {50, DeviceMake<CDeviceZT620A>}, {51, DeviceMake<CDeviceZT620B>},
    {52, DeviceMake<CDeviceZT620C>}, {53, DeviceMake<CDeviceZT620D>},
    {54, DeviceMake<CDeviceZT620E>},
};

} // namespace

// --- pure helpers --------------------------------------------------------------------------

uint8_t Zt620RomKey(uint8_t rom_major, uint8_t rom_minor)
{
    // Packs the version into one byte, major in the high half and minor in the low half: version
    // 2.2 gives 2 * 16 + 2 = 34 = 0x22. This holds for parts up to 15; a minor of 16 would run
    // into the major digit, so 1.16 would give 0x20.
    return static_cast<uint8_t>((rom_major * 16 + rom_minor) & 0xFF);
}

// Gives the type byte that an image must carry for a controller with this key; CheckFirmwareImage
// compares it with the byte at 0xFFFA.
uint8_t Zt620ExpectedImageType(uint8_t rom_key)
{
    switch (rom_key) {
    case 0x10: return 0x10;
    // The second ROM generation's images carry their own key as their type.
    case 0x22: return 0x22;
    case 0x32: return 0x32;
    case 0x41: return 0x41;
    // ROM versions 5.1 and 5.2 share one image type, so an image of type 0x51 fits both.
    case 0x51:
    case 0x52: return 0x51;
    // Keys not listed expect the bare major version: 0x21 gives 2, and 0x11 gives 1, unlike 0x10,
    // which is listed and gives 0x10.
    default: return static_cast<uint8_t>(rom_key >> 4);
    }
}

// Makes the four texts of the information dialog. Program state 1 means no program is loaded; 0
// and 2 show the program's version when the model is known. In other states the type and program
// texts stay empty, while the ROM and protocol texts are filled in every case.
zt620_info_texts_t Zt620InfoTexts(const zt62x_ident_t &v)
{
    zt620_info_texts_t t;
    t.rom = QString::asprintf("%u.%u / %02u.%02u.%04u", unsigned(v.rom_major),
                              unsigned(v.rom_minor), unsigned(v.rom_day), unsigned(v.rom_month),
                              unsigned(v.rom_year));
    if (v.app_state == 1) {
        t.type = QStringLiteral("ZT-620");
        t.program = vqxw::load_string(vqxw::IDS_ZT620_NO_PROGRAM_LOADED);
    } else if (v.app_state == 0 || v.app_state == 2) {
        if (v.model != 0) {
            // The model byte is a character code: 65 gives "ZT-620 A". A model of 0 is taken as
            // unknown, and then the flash version is not shown either.
            t.type = QStringLiteral("ZT-620 %1").arg(QChar(char16_t(v.model)));
            t.program = QString::asprintf(
                "%u.%u / %02u.%02u.%04u", unsigned(v.flash_major), unsigned(v.flash_minor),
                unsigned(v.flash_day), unsigned(v.flash_month), unsigned(v.flash_year));
        } else {
            t.type = QStringLiteral("ZT-620");
            t.program = vqxw::load_string(vqxw::IDS_ZT620_VERSION_UNKNOWN);
        }
    }
    // Layout 0 stands for no known protocol version and shows as a dash.
    t.protocol = v.layout != 0 ? QString::number(v.layout) : QStringLiteral("-");
    return t;
}

// Builds the question asked before an upload from the version and date bytes near the end of the
// image. It reads up to offset 0xFFF8 without a length check, so the caller must pass a full 64 KB
// image; UploadFirmware does so after the image has been accepted.
QString Zt620FirmwareQuestion(const uint8_t *image)
{
    // The year is stored low byte first: 0xD0 followed by 0x07 gives 0x07D0 = 2000.
    const unsigned year = unsigned(image[0xFFF5]) | unsigned(image[0xFFF6]) << 8;
    return vqxw::format_string(vqxw::IDS_ZT620_Q_FIRMWARE, unsigned(image[0xFFF7]),
                               unsigned(image[0xFFF8]), unsigned(image[0xFFF3]),
                               unsigned(image[0xFFF4]), year);
}

// Picks the settings out of a ZT620E current-data record and lays them out as the record that is
// written to the controller. The two records number their fields differently, so each copy below
// shifts the numbering; the sizes are taken from the destination, and both sides must stay equally
// long.
zt620e_settings_t Zt620ESettingsOf(const zt620e_data_t &d)
{
    const zt620e_state_t &s = d.state;
    zt620e_settings_t r;
    // Clears padding and any field without a source as well, so no leftover memory is sent to the
    // controller.
    std::memset(&r, 0, sizeof r);
    r.bytes1_6[0] = s.byte1;
    // Bytes 2 to 6 go behind byte 1, into places 1 to 5.
    std::memcpy(r.bytes1_6 + 1, s.bytes2_6, 5);
    // Values 16-18, then 20-26 (value 19 is not a setting), then 27-29.
    for (int i = 0; i < 3; ++i)
        r.values1_10[i] = s.values16_26[i];
    // Skips index 3, which is value 19: i = 3 reads index 4 (value 20) and i = 9 reads index 10
    // (value 26).
    for (int i = 3; i < 10; ++i)
        r.values1_10[i] = s.values16_26[i + 1];
    std::memcpy(r.values11_13, s.values27_29, sizeof r.values11_13);
    // The source array starts at byte 7, so offset 17 is byte 24; the five bytes 24 to 28 become
    // the settings' bytes 7 to 11.
    std::memcpy(r.bytes7_11, s.bytes7_28 + 17, 5);
    r.flags = s.flags;
    std::memcpy(r.groups, s.groups, sizeof r.groups);
    std::memcpy(r.values14_16, s.values32_34, sizeof r.values14_16);
    std::memcpy(r.bytes12_13, s.bytes29_30, sizeof r.bytes12_13);
    std::memcpy(r.values17_47, s.values35_65, sizeof r.values17_47);
    return r;
}

// Tells whether a 64 KB image fits a controller with this ROM key. The image is two halves of 32
// KB, each with its own trailer and checksum, and the trailers must agree. The function reads up
// to offset 0xFFFF, so a shorter buffer must never be passed.
bool CDeviceZT620::CheckFirmwareImage(const uint8_t *m, uint8_t rom_key)
{
    // The major version must match the high half of the key: a controller with key 0x32 takes
    // images marked 3.
    if (m[0xFFF9] != (rom_key >> 4))
        return false;
    if (m[0xFFFA] != Zt620ExpectedImageType(rom_key))
        return false;
    // The end mark 55 AA 00 has to stand in the upper half, and below in the lower half at the
    // same place 0x8000 earlier.
    if (m[0xFFFC] != 0x55 || m[0xFFFD] != 0xAA || m[0xFFFE] != 0x00)
        return false;
    if (m[0x7FFC] != 0x55 || m[0x7FFD] != 0xAA || m[0x7FFE] != 0x00)
        return false;
    // Version, type and date bytes must be equal in both halves, which rejects a file put together
    // from halves of two different programs.
    for (int at : {0x7FF9, 0x7FFA, 0x7FFB, 0x7FF7, 0x7FF8, 0x7FF3, 0x7FF4, 0x7FF5, 0x7FF6})
        if (m[at] != m[at + 0x8000])
            return false;
    // The bytes of each half must add up to 0 modulo 256. If all but one add up to 0x37, the last
    // has to be 0xC9, as 0x37 + 0xC9 = 0x100. Checking the halves one by one keeps an error in one
    // from being cancelled by an error in the other.
    for (int half = 0; half < 2; ++half) {
        uint8_t sum = 0;
        for (int i = 0; i < 0x8000; ++i)
            sum = static_cast<uint8_t>(sum + m[half * 0x8000 + i]);
        if (sum != 0)
            return false;
    }
    return true;
}

// --- the wait dialog of the upload ----------------------------------------------------------

progress_show_t Zt620FirmwareStep(const progress_record_t &record)
{
    // Indexed by the event's distance from ZT62X_EV_START, so the order must follow the event
    // numbers exactly and a new event needs its entry at the same place. The 0 holds the place of
    // the progress event, which is answered before the table is read.
    static const unsigned texts[] = {
        vqxw::IDS_ZT620_FLASH_COMPRESSING,       vqxw::IDS_ZT620_FLASH_ZEROING,
        vqxw::IDS_ZT620_FLASH_ZEROED,            vqxw::IDS_ZT620_FLASH_ZERO_FAILED,
        vqxw::IDS_ZT620_FLASH_ERASING,           vqxw::IDS_ZT620_FLASH_ERASED,
        vqxw::IDS_ZT620_FLASH_ERASE_FAILED,      vqxw::IDS_ZT620_FLASH_PROGRAMMING,
        0,                                       vqxw::IDS_ZT620_FLASH_PROGRAM_FAILED_AT,
        vqxw::IDS_ZT620_FLASH_PROGRAM_FAILED,    vqxw::IDS_ZT620_FLASH_VERIFYING,
        vqxw::IDS_ZT620_FLASH_PROGRAMMED,        vqxw::IDS_ZT620_FLASH_VERIFY_FAILED,
        vqxw::IDS_ZT620_FLASH_RESTARTING,
    };
    progress_show_t s;
    // Events outside the flash range and questions are returned as "nothing", which makes
    // OnProgressUpdate pass them to the common dialog. The range check also keeps the table index
    // within bounds.
    if (record.value < ZT62X_EV_START || record.value > ZT62X_EV_RESTARTING ||
        record.kind == PROGRESS_KIND_QUESTION)
        return s;
    if (record.value == ZT62X_EV_PROGRESS) {
        // The event's 32-bit value; a record without its four bytes moves nothing.
        if (!record.has_text || record.length < 4)
            return s;
        // Copied byte by byte because the text buffer need not be aligned for a 32-bit value; the
        // number is taken in the host's byte order.
        int32_t n = 0;
        std::memcpy(&n, record.text, sizeof n);
        s.what = PROGRESS_SHOW_BAR;
        s.position = n;
        return s;
    }
    s.what = PROGRESS_SHOW_STATUS;
    s.string_id = texts[record.value - ZT62X_EV_START];
    return s;
}

CProgressZT620::CProgressZT620(QWidget *parent) : CSiteProgress(parent) {}

// Shows flash events in its own way and leaves everything else to CSiteProgress. The record is
// taken once into a local copy, so the step and the text applied with it come from the same event.
void CProgressZT620::OnProgressUpdate()
{
    const progress_record_t r = held_record();
    const progress_show_t step = Zt620FirmwareStep(r);
    if (step.what == PROGRESS_SHOW_NOTHING) {
        CSiteProgress::OnProgressUpdate();
        return;
    }
    apply_step(step, r);
}

// --- the family's base ---------------------------------------------------------------------

CDeviceZT620::CDeviceZT620(vqxc::device *device, CSite *site, const zt620_variant_t &variant)
    : CDeviceClimate(device, site), variant_(variant)
{
}

// The last stop for function texts: the variants try their own table first and come here on a
// miss. An unknown number leaves the text unchanged, so the caller's earlier text remains.
void CDeviceZT620::GetFunctionText(int function, QString &text) const
{
    switch (function) {
    case 1: case 2: case 6: text = vqxw::load_string(R); break;
    case 3: text = vqxw::load_string(RT); break;
    case 4: text = vqxw::load_string(WT); break;
    case 5: text = vqxw::load_string(W); break;
    default: break;
    }
}

// Copies the identification the engine holds, without asking the controller. It returns false when
// there is none, and several callers zero their record first and go on with the zeros.
bool CDeviceZT620::CopyIdent(zt62x_ident_t *out) const
{
    return ZtPanelRecordCopy(*this, out);
}

// True when the device answers and its program state is 0. A device without an identification
// counts as not running, which disables most commands, while the firmware upload in A, C, D and E
// needs just the OK state.
bool CDeviceZT620::IsProgramRunning() const
{
    if (GetState().code != DEVICE_STATE_OK)
        return false;
    zt62x_ident_t ident;
    return CopyIdent(&ident) && ident.app_state == 0;
}

// Collects the logging state out of any variant's current-data record. The type must have
// auto_log_read, auto_sync_clock, log_position and state.log_last; a variant whose record lacks
// one of them needs its own CopyLogFields, as the ZT620B has.
template <class Data> bool CDeviceZT620::CopyLogFieldsOf(log_fields_t *out) const
{
    Data d;
    if (!ZtPanelRecordCopy(*this, &d))
        return false;
    out->server_logging = d.auto_log_read != 0;
    out->auto_sync = d.auto_sync_clock != 0;
    out->controller_counter = static_cast<uint16_t>(d.state.log_last);
    // The cast brings the position to the counter's width: a log_position of -1, meaning read by
    // hand, becomes 65535.
    out->server_counter = static_cast<uint16_t>(d.log_position);
    return true;
}

// Handles the commands the variants share and returns true when it did, with the outcome in
// *result. The variants call it before their own switch, so a shared command never reaches that
// switch; a case added there for the same command would have no effect.
bool CDeviceZT620::ExecuteShared(int command, int variant, int *result)
{
    // The database is series kind 0, which needs no variable names. The remaining shared commands
    // are decided by ExecuteLogCommand.
    if (command == DEVICE_CMD_DATABASE) {
        *result = OpenLoggedData(0, variant) ? 1 : 0;
        return true;
    }
    return ExecuteLogCommand(command, variant, result);
}

bool CDeviceZT620::ShowInfo()
{
    if (!CheckCommunication())
        return false;
    zt62x_ident_t ident;
    // Zeroed because the result of CopyIdent is not checked. Without an identification the dialog
    // then shows the type "ZT-620", an unknown program version, ROM "0.0 / 00.00.0000" and "-" as
    // the protocol.
    std::memset(&ident, 0, sizeof ident);
    CopyIdent(&ident);
    const zt620_info_texts_t t = Zt620InfoTexts(ident);
    CDialogZT620Info dialog;
    dialog.m_name = GetDisplayName();
    dialog.m_type = t.type;
    dialog.m_rom = t.rom;
    dialog.m_program = t.program;
    dialog.m_protocol = t.protocol;
    dialog.DoModal();
    return true;
}

// The clock record has the ZT620A's layout for every variant that uses this; the function number
// alone differs, 10 in A, C and D and 9 in E. The callback lets SetClockWith ask for the automatic
// synchronisation setting at the moment it needs it.
bool CDeviceZT620::SetClock()
{
    return SetClockWith(variant_.clock_function, vqxs_zt620a_clock_serialize, [this] {
        log_fields_t f;
        CopyLogFields(&f);
        return f.auto_sync;
    });
}

// Reads the whole log memory. On return *size is the image's length, 0 for an empty memory, or -1
// when no image was handed over, which can come with true as well as false. Callers must therefore
// look at both the result and the size.
bool CDeviceZT620::ReadLoggingMemory(int *size, QByteArray *image)
{
    *size = -1;
    image->clear();
    // A controller that fails the check ends the read with true and size -1, not with a failure.
    if (!CheckController())
        return true;
    log_fields_t f;
    CopyLogFields(&f);
    // When the server does the logging, this becomes a synchronisation: the records are not handed
    // to the caller, the image stays empty and the size stays -1.
    if (f.server_logging)
        return SyncLoggingMemory();
    QByteArray reply;
    if (RequestBytes(false, vqxw::IDS_DEVICE_REQ_READ_LOG, variant_.log_function,
                     zt620_log_request(2147483647u), &reply) != 1)
        return false;
    // Separates the log image from the reply; a reply that cannot be taken apart ends the read
    // with size -1.
    if (!TakeLogImage(variant_.log_function, reply, image))
        return false;
    if (image->isEmpty()) {
        // EmptyMemoryEnds decides what an empty memory means: either the user is told and the read
        // stops with false, or the caller gets true with size 0 and goes on.
        if (EmptyMemoryEnds()) {
            Tell(vqxw::load_string(vqxw::IDS_DEVICE_LOG_EMPTY), vqxw::MB_ICONINFORMATION);
            return false;
        }
        *size = 0;
        return true;
    }
    *size = static_cast<int>(image->size());
    return true;
}

// Asks for the records the server does not have yet. Having nothing to do counts as success, so
// true does not mean that a request was sent.
bool CDeviceZT620::SyncLoggingMemory()
{
    if (GetState().code != DEVICE_STATE_OK)
        return false;
    log_fields_t f;
    // Also covers the ZT620B, whose CopyLogFields returns false.
    if (!CopyLogFields(&f) || !f.server_logging)
        return true;
    // Compares for difference, not for less: with 120 records in the controller and 120 on the
    // server nothing is sent, with 120 and 100 a read is requested, and so it is with 5 and 100,
    // when the controller's memory has started anew.
    if (f.controller_counter == 0 || f.controller_counter == f.server_counter)
        return true;
    return RequestBytes(true, vqxw::IDS_DEVICE_REQ_READ_LOG, variant_.log_function,
                        zt620_log_request(0), nullptr) == 1;
}

bool CDeviceZT620::EraseLoggingMemory()
{
    return EraseLoggingWith(variant_.erase_function, vqxw::MB_ICONQUESTION);
}

// Resets the controller after three hurdles: the variant must have a factory function, the typed
// code must match and the user must confirm. Nothing is sent before all three are passed.
bool CDeviceZT620::RestoreFactorySettings()
{
    // The factory function is 0 for B, C and E, so for them this returns before the user is asked
    // anything.
    if (variant_.factory_function == 0 || !CheckController())
        return false;
    QString typed;
    const bool given = zt620_password_prompt(typed);
    const bool matches = typed == QLatin1String(ZT620_FACTORY_CODE);
    // The typed text is compared and forgotten: its buffer is overwritten before anything else.
    typed.fill(QChar(u'\0'));
    // Runs before the cancel check below, so the text is wiped after a cancelled prompt too. The
    // comparison had to come earlier, as afterwards there is nothing left to compare.
    typed.clear();
    if (!given)
        return false;
    if (!matches) {
        Tell(vqxw::load_string(vqxw::IDS_ERR_BAD_PASSWORD), vqxw::MB_ICONERROR);
        return false;
    }
    // The second button is the default, so pressing Enter does not start the reset.
    if (!Ask(vqxw::load_string(vqxw::IDS_ZT620_Q_FACTORY),
             vqxw::MB_ICONWARNING | vqxw::MB_DEFBUTTON2))
        return false;
    return RequestBytes(true, vqxw::IDS_DEVICE_REQ_WRITE_SETTINGS, variant_.factory_function,
                        QByteArray(), nullptr) == 1;
}

// Variants without log groups, here B and E, keep this version; OpenLoggedData then refuses every
// series kind other than 0.
bool CDeviceZT620::GroupVariables(int, std::vector<const char *> *) const { return false; }

// Opens a window on the logged data. Group -1 is the head row of a menu group: it counts as done
// without opening anything, as its items carry the real choices.
bool CDeviceZT620::OpenLoggedData(int kind, int group)
{
    if (group == -1)
        return true;
    std::vector<const char *> names;
    // Kind 0 opens with an empty name list. The other kinds need a valid group, and a group the
    // variant does not know ends here with false.
    if (kind != 0 && !GroupVariables(group, &names))
        return false;
    return OpenLoggedSeries(kind, names);
}

// Finds the image for this controller in a file the user picks and sends it. A file may hold
// several 64 KB images one after another for different ROM versions; the first one that passes
// CheckFirmwareImage is offered.
bool CDeviceZT620::UploadFirmware()
{
    zt62x_ident_t version;
    std::memset(&version, 0, sizeof version);
    // The version is asked from the controller here instead of being taken from the stored
    // identification, as the choice of the image depends on it. If the read fails, no file is
    // asked for.
    if (!ReadSettingsRecord(ZT620_FN_VERSION, vqxs_zt62x_ident_serialize, &version))
        return false;
    const uint8_t key = Zt620RomKey(version.rom_major, version.rom_minor);
    const QString path = DeviceChooseFileIn(nullptr, vqxw::load_string(vqxw::IDS_DEVICE_FIRMWARE_CHOOSE),
                                            vqxw::load_string(vqxw::IDS_ZT620_FIRMWARE_FILTER),
                                            DeviceDataSubfolder(QStringLiteral("firmware")));
    if (path.isEmpty())
        return false;
    QFile file(path);
    // Shows the error and returns false, so that each failing check can leave with a single
    // return.
    auto fail = [this](unsigned text) {
        Tell(vqxw::load_string(text), vqxw::MB_ICONERROR);
        return false;
    };
    if (!file.open(QIODevice::ReadOnly))
        return fail(vqxw::IDS_DEVICE_FILE_OPEN_READ);
    const qint64 size = file.size();
    if (size < 0)
        return fail(vqxw::IDS_ZT620_FILE_INFO_FAILED);
    // The length must be a whole number of images. An empty file passes this test, as 0 leaves no
    // remainder, and is then reported as holding no program at the first read.
    if (size % ZT62X_FIRMWARE_SIZE != 0)
        return fail(vqxw::IDS_ZT620_FILE_BAD_LENGTH);
    // One buffer for all images in turn. ZT62X_FIRMWARE_SIZE must cover offsets up to 0xFFFF, as
    // the check and the question read that far.
    QByteArray image(ZT62X_FIRMWARE_SIZE, '\0');
    // Bounded by the file's images; a file that grows meanwhile ends at its first short read.
    for (qint64 left = size / ZT62X_FIRMWARE_SIZE + 1; left > 0; --left) {
        const qint64 n = file.read(image.data(), ZT62X_FIRMWARE_SIZE);
        // The round beyond the last image ends here: a file with three unsuitable images allows
        // four rounds, and the fourth reads 0 bytes and reports that there is no program for this
        // controller.
        if (n == 0)
            return fail(vqxw::IDS_ZT620_FILE_NO_PROGRAM);
        // Covers both a read error, for which read returns -1, and an image cut short.
        if (n != ZT62X_FIRMWARE_SIZE)
            return fail(vqxw::IDS_ZT620_FILE_READ_FAILED);
        const auto *bytes = reinterpret_cast<const uint8_t *>(image.constData());
        if (!CheckFirmwareImage(bytes, key))
            continue;
        file.close();
        // Declining ends the upload; later images in the file are not offered.
        if (!Ask(Zt620FirmwareQuestion(bytes), vqxw::MB_ICONQUESTION))
            return false;
        return RequestBytesShownBy(zt620_firmware_dialog, false, vqxw::IDS_DEVICE_REQ_FIRMWARE,
                                   ZT620_FN_FIRMWARE, image, nullptr) == 1;
    }
    return fail(vqxw::IDS_ZT620_FILE_NO_PROGRAM);
}

// --- ZT620A --------------------------------------------------------------------------------

namespace {
// The numbers are the functions for setting the clock, reading the log, erasing it and restoring
// the factory settings, in this order; 0 means the variant has no such function. They must agree
// with the controller's own numbering.
const zt620_variant_t kZt620A{'A', 10, 11, 12, 14};
// The ZT620B uses none of the shared log, clock or factory operations, so all its numbers are 0.
const zt620_variant_t kZt620B{'B', 0, 0, 0, 0};
const zt620_variant_t kZt620C{'C', 10, 11, 12, 0};
const zt620_variant_t kZt620D{'D', 10, 11, 12, 13};
// Each number is one lower than in the other variants, so a number cannot be carried over from
// them.
const zt620_variant_t kZt620E{'E', 9, 10, 11, 0};
} // namespace

CDeviceZT620A::CDeviceZT620A(vqxc::device *device, CSite *site)
    : CDeviceZT620(device, site, kZt620A)
{
}

const device_alarm_entry_t *CDeviceZT620A::GetAlarmTable() const { return kZt620AAlarms; }

void CDeviceZT620A::GetFunctionText(int function, QString &text) const
{
    // The variant's own table goes first, and the base adds functions 1 to 6. The other variants
    // resolve their texts the same way.
    if (!fn_text(kZt620AFn, function, text))
        CDeviceZT620::GetFunctionText(function, text);
}

const site_command_row_t *CDeviceZT620A::GetCommandTable() const { return kZt620ARows; }

bool CDeviceZT620A::CopyData(zt620a_data_t *out) const { return ZtPanelRecordCopy(*this, out); }

bool CDeviceZT620A::CopyLogFields(log_fields_t *out) const
{
    return CopyLogFieldsOf<zt620a_data_t>(out);
}

bool CDeviceZT620A::GroupVariables(int group, std::vector<const char *> *names) const
{
    return group_names(kZt620AGroups, group, names);
}

// Commands open up in steps: the current-data view needs just a registered view, information and
// firmware need a device in the OK state, most others a running program, and some also protocol 3
// or later. Commands that open a sheet, prompt or further view are enabled only when that is
// available.
bool CDeviceZT620A::IsCommandEnabled(int command, int argument) const
{
    const bool ok = GetState().code == DEVICE_STATE_OK;
    const bool running = IsProgramRunning();
    zt62x_ident_t ident{};
    // Short-circuits on running, so the identification is copied just when the program runs.
    // Layout 2 leaves factory reset, tuning and the settings files disabled, layout 3 enables
    // them.
    const bool protocol3 = running && CopyIdent(&ident) && ident.layout >= 3;
    switch (command) {
    case DEVICE_CMD_DATA: return HasView("CViewZT620AData");
    case DEVICE_CMD_INFO: return ok;
    // Does not ask for a running program, so a controller whose program is missing can still be
    // given one.
    case ZT620A_CMD_FIRMWARE: return ok;
    case DEVICE_CMD_READ_LOG:
    case ZT620A_CMD_CLOCK:
    case ZT620A_CMD_ERASE: return running;
    case ZT620A_CMD_DEBUG: return running && HasView("CViewZT620Debug");
    case ZT620A_CMD_SETTINGS: return running && zt620_settings_sheet.available();
    case ZT620A_CMD_ADVANCED: return running && zt620_advanced_sheet.available();
    case ZT620A_CMD_SETUP: return running && zt620a_setup_sheet.available();
    case ZT620A_CMD_COMM: return running && device_log_settings_dialog.available();
    case ZT620A_CMD_FACTORY: return protocol3 && zt620_password_prompt.available();
    case ZT620A_CMD_TUNING: return protocol3 && HasView("CViewZT620ATuning");
    case ZT620A_CMD_SAVE_FILE:
    case ZT620A_CMD_LOAD_FILE: return protocol3;
    default: return CDeviceGeneric::IsCommandEnabled(command, argument);
    }
}

// Carries a command out and returns 1 or 0, or what the opened view or base class returns. It does
// not consult IsCommandEnabled, so the methods called here test for themselves what they need.
int CDeviceZT620A::ExecuteCommand(int command, int variant, int argument)
{
    int result = 0;
    if (ExecuteShared(command, variant, &result))
        return result;
    switch (command) {
    case DEVICE_CMD_DATA: return OpenNamedView(command, "CViewZT620AData");
    case DEVICE_CMD_INFO: return ShowInfo() ? 1 : 0;
    case DEVICE_CMD_END_CYCLE: return EndCycle(vqxw::IDS_ZT620A_Q_END_CYCLE) ? 1 : 0;
    case ZT620A_CMD_DEBUG: return OpenNamedView(command, "CViewZT620Debug");
    case ZT620A_CMD_SETTINGS: return EditSettings() ? 1 : 0;
    case ZT620A_CMD_ADVANCED: return EditAdvancedSettings() ? 1 : 0;
    case ZT620A_CMD_SETUP: return EditSetup() ? 1 : 0;
    case ZT620A_CMD_COMM: return EditLoggingSettings() ? 1 : 0;
    case ZT620A_CMD_CLOCK: return SetClock() ? 1 : 0;
    case ZT620A_CMD_ERASE: return EraseLoggingMemory() ? 1 : 0;
    case ZT620A_CMD_FIRMWARE: return UploadFirmware() ? 1 : 0;
    case ZT620A_CMD_FACTORY: return RestoreFactorySettings() ? 1 : 0;
    case ZT620A_CMD_TUNING: return OpenNamedView(command, "CViewZT620ATuning");
    case ZT620A_CMD_SAVE_FILE: return SaveSettingsFile() ? 1 : 0;
    case ZT620A_CMD_LOAD_FILE: return LoadSettingsFile() ? 1 : 0;
    default: return CDeviceGeneric::ExecuteCommand(command, variant, argument);
    }
}

bool CDeviceZT620A::EditSettings()
{
    if (!zt620_settings_sheet.available())
        return false;
    // The sheet returns true to have the record written back and false to drop the changes. The
    // settings, advanced and setup sheets all work on this same record, so each of them writes
    // back the fields of the other two as they were read.
    return EditRecord<zt620a_settings_t>(
        ZT620_FN_SETTINGS_READ, ZT620_FN_SETTINGS_WRITE, vqxs_zt620a_settings_serialize, true,
        [this](zt620a_settings_t &r) { return zt620_settings_sheet(*this, r); });
}

bool CDeviceZT620A::EditAdvancedSettings()
{
    if (!zt620_advanced_sheet.available())
        return false;
    return EditRecord<zt620a_settings_t>(
        ZT620_FN_SETTINGS_READ, ZT620_FN_SETTINGS_WRITE, vqxs_zt620a_settings_serialize, true,
        [this](zt620a_settings_t &r) { return zt620_advanced_sheet(*this, r); });
}

bool CDeviceZT620A::EditSetup()
{
    if (!zt620a_setup_sheet.available())
        return false;
    return EditRecord<zt620a_settings_t>(
        ZT620_FN_SETTINGS_READ, ZT620_FN_SETTINGS_WRITE, vqxs_zt620a_settings_serialize, true,
        [this](zt620a_settings_t &r) {
            // Stays all zero when there is no identification; the sheet then gets ROM version 0
            // and program 0.
            zt62x_ident_t ident{};
            CopyIdent(&ident);
            // Packs the program version so that versions compare as plain numbers: 2.15 gives 2 *
            // 256 + 15 = 527, which is above 2.9 with 521.
            const unsigned program = unsigned(ident.flash_major) * 256 + ident.flash_minor;
            return zt620a_setup_sheet(*this, r, ident.rom_major, program);
        });
}

// Works as a callback with an untyped pointer. The pointer must have been made from a
// CDeviceZT620A pointer, as the cast back does not adjust or check it.
uint16_t CDeviceZT620A::GetRawCO2(void *device)
{
    auto *self = static_cast<CDeviceZT620A *>(device);
    zt620a_data_t d;
    // A null device and a missing record both give 0, which the caller cannot tell from a real
    // reading of 0.
    if (self == nullptr || !self->CopyData(&d))
        return 0;
    return static_cast<uint16_t>(d.state.analog_out);
}

// Requests averages and decodes the answer into *reply. The reply may be used only when the result
// is true; a decode that stops midway can leave it partly filled.
bool CDeviceZT620A::ReadAverages(uint32_t request, zt620a_averages_t *reply)
{
    if (!CheckController())
        return false;
    const zt620a_averages_request_t r{request};
    const QByteArray bytes = DeviceFramedRecord(vqxs_zt620a_averages_request_serialize, r);
    QByteArray answer;
    if (RequestBytes(true, vqxw::IDS_ZT620A_REQ_AVERAGES, ZT620A_FN_AVERAGES, bytes, &answer) != 1)
        return false;
    pbuf_t pb;
    pbuf_init(&pb);
    // The answer is copied into the buffer and rewound so that decoding starts at its first byte.
    bool ok = pbuf_put_bytes(&pb, answer.constData(), static_cast<uint32_t>(answer.size())) == 0;
    pbuf_rewind(&pb);
    // The answer begins with a 32-bit word ahead of the record. It has to be consumed for the
    // decoder to start at the right place, but its value is not used.
    uint32_t total = 0;
    ok = ok && pbuf_get_u32(&pb, &total) == 0 &&
         vqxs_zt620a_averages_serialize(&pb, PBUF_MODE_DECODE, reply, 1, nullptr) == 0;
    // Reached whether or not decoding succeeded, so the buffer is released on both paths.
    pbuf_free(&pb);
    return ok;
}

// Starts the self-tuning and decodes the controller's answer as ReadAverages does. True means that
// an answer arrived and was decoded; whether the controller agreed has to be read from *reply.
bool CDeviceZT620A::BeginSelfTuning(const zt620a_tuning_start_t &request,
                                    zt620a_tuning_answer_t *reply)
{
    if (!CheckController())
        return false;
    const QByteArray bytes = DeviceFramedRecord(vqxs_zt620a_tuning_start_serialize, request);
    QByteArray answer;
    if (RequestBytes(true, vqxw::IDS_DEVICE_REQ_WRITE_SETTINGS, ZT620A_FN_TUNING_BEGIN, bytes,
                     &answer) != 1)
        return false;
    pbuf_t pb;
    pbuf_init(&pb);
    bool ok = pbuf_put_bytes(&pb, answer.constData(), static_cast<uint32_t>(answer.size())) == 0;
    pbuf_rewind(&pb);
    uint32_t total = 0;
    ok = ok && pbuf_get_u32(&pb, &total) == 0 &&
         vqxs_zt620a_tuning_answer_serialize(&pb, PBUF_MODE_DECODE, reply, 1, nullptr) == 0;
    pbuf_free(&pb);
    return ok;
}

// Sends the function without data and expects no answer record, so the result tells just whether
// the request went through.
bool CDeviceZT620A::EndSelfTuning()
{
    if (!CheckController())
        return false;
    return RequestBytes(true, vqxw::IDS_DEVICE_REQ_END_TUNING, ZT620A_FN_TUNING_END, QByteArray(),
                        nullptr) == 1;
}

// The ZT620A views' services over the settings record.

bool CDeviceZT620A::PatchSettings(const std::function<void(zt620a_settings_t &)> &patch)
{
    // Reads the settings, lets the patch change them and writes them back without showing a sheet.
    // Whatever the patch does not touch goes back as it was read.
    return EditRecord<zt620a_settings_t>(ZT620_FN_SETTINGS_READ, ZT620_FN_SETTINGS_WRITE,
                                         vqxs_zt620a_settings_serialize, false,
                                         [&patch](zt620a_settings_t &r) {
                                             // The patch has no way to cancel: the lambda returns
                                             // true even when nothing was changed, so the record
                                             // is written in any case. Arguments must be checked
                                             // before PatchSettings is called, as StorePidSettings
                                             // does.
                                             patch(r);
                                             return true;
                                         });
}

// Reads the CO2 mode and transmitter fields from the controller. Both outputs are set on success
// alone and keep their old contents when the check or the read fails.
bool CDeviceZT620A::GetCO2Mode(uint8_t *mode, uint16_t *tx)
{
    if (!CheckController())
        return false;
    zt620a_settings_t record;
    std::memset(&record, 0, sizeof record);
    if (!ReadSettingsRecord(ZT620_FN_SETTINGS_READ, vqxs_zt620a_settings_serialize, &record))
        return false;
    *mode = static_cast<uint8_t>(zt620_get(record, zt620a_fields::co2_mode));
    *tx = static_cast<uint16_t>(zt620_get(record, zt620a_fields::co2_tx));
    return true;
}

// Stores the manual level of one output: 0 heater, 1 cooler, 2 humidifier, 3 drier, 4 air. It
// changes the level and not the mode; switching between manual and automatic is done by
// SetOutputModes.
bool CDeviceZT620A::SetManualOutput(int loop, int value, bool coupled)
{
    // Limits the level to 0 to 100: -5 becomes 0 and 130 becomes 100.
    const int level = value < 0 ? 0 : value > 100 ? 100 : value;
    return PatchSettings([&](zt620a_settings_t &r) {
        namespace f = zt620a_fields;
        switch (loop) {
        case 0: zt620_set(r, f::man_out_heater, level); break;
        case 1:
            zt620_set(r, f::man_out_cooler, level);
            // Coupled cooler and drier are kept at one level, whichever of the two is set; case 3
            // does the same the other way round.
            if (coupled)
                zt620_set(r, f::man_out_drier, level);
            break;
        case 2: zt620_set(r, f::man_out_humidifier, level); break;
        case 3:
            zt620_set(r, f::man_out_drier, level);
            if (coupled)
                zt620_set(r, f::man_out_cooler, level);
            break;
        case 4: zt620_set(r, f::man_out_air, level); break;
        // An unknown loop changes no field, yet the record is still written back.
        default: break;
        }
    });
}

// Sets mode and manual value for eight outputs in a single write. Both arrays are indexed heater,
// cooler, humidifier, drier, steam, fan, air, pre-heater. Scope 0 changes all of them, any other
// scope just the fan and the air output.
bool CDeviceZT620A::SetOutputModes(int scope, const int manual[8], const int values[8])
{
    namespace f = zt620a_fields;
    namespace b = zt620_mode_bits;
    struct output_t {
        uint32_t auto_bit;
        const zt620_field<zt620a_settings_t> *value;
        bool always; // changed by every scope
    };
    // The position in this table is the index into the caller's arrays, so reordering rows would
    // set the wrong outputs.
    static const output_t outputs[8] = {
        {b::auto_heater, &f::man_out_heater, false},
        {b::auto_cooler, &f::man_out_cooler, false},
        {b::auto_humidifier, &f::man_out_humidifier, false},
        {b::auto_drier, &f::man_out_drier, false},
        {b::auto_steam, &f::man_out_steam, false},
        {b::auto_fan, &f::man_out_fan, true},
        {b::auto_air, &f::man_out_air, true},
        {b::preheater_auto, &f::man_out_preheat, false},
    };
    return PatchSettings([&](zt620a_settings_t &r) {
        for (int i = 0; i < 8; ++i) {
            const output_t &o = outputs[i];
            if (scope != 0 && !o.always)
                continue;
            // A set bit means automatic, so manual clears it. The other bits of the word are kept.
            if (manual[i] != 0)
                r.hw_f &= ~o.auto_bit;
            else
                r.hw_f |= o.auto_bit;
            // The manual value is stored for automatic outputs too.
            zt620_set(r, *o.value, values[i]);
        }
    });
}

bool CDeviceZT620A::StorePidSettings(int loop, double kp, double ti, double td)
{
    // Rounded to the 16-bit word; a term that does not fit it (or is not a number) is refused
    // before anything is read or written, rather than wrapped or held at an end of the word.
    const auto word = [](double v, int32_t *out) {
        // Rounds halves up, so 12.5 gives 13. The range is tested after rounding: -0.4 becomes 0
        // and is accepted, -0.6 becomes -1 and is refused. NaN and infinity fail the finite test.
        const double r = std::floor(v + 0.5);
        if (!std::isfinite(r) || r < 0.0 || r > 65535.0)
            return false;
        *out = static_cast<int32_t>(r);
        return true;
    };
    int32_t kp_word = 0, ti_word = 0, td_word = 0;
    // Loop 4, the CO2 loop, has no ti and td, so those two arguments are neither checked nor
    // stored for it.
    const bool with_times = loop >= 0 && loop <= 3;
    // The gain is kept in hundredths: 2.5 is stored as 250, and the largest that fits is 655.35.
    // The times are stored as whole numbers.
    if (loop >= 0 && loop <= 4 &&
        (!word(kp * 100.0, &kp_word) || (with_times && (!word(ti, &ti_word) || !word(td, &td_word))))) {
        Tell(vqxw::load_string(vqxw::IDS_ZT620_PID_OUT_OF_WORD), vqxw::MB_ICONERROR);
        return false;
    }
    return PatchSettings([&](zt620a_settings_t &r) {
        namespace f = zt620a_fields;
        using field = zt620_field<zt620a_settings_t>;
        struct loop_t {
            const field *kp, *ti, *td;
        };
        // Indexed by loop: temperature up and down, humidity up and down, CO2. Null marks a term
        // the loop does not have.
        static const loop_t loops[5] = {
            {&f::pid_t_kp_up, &f::pid_t_ti_up, &f::pid_t_td_up},
            {&f::pid_t_kp_down, &f::pid_t_ti_down, &f::pid_t_td_down},
            {&f::pid_rh_kp_up, &f::pid_rh_ti_up, &f::pid_rh_td_up},
            {&f::pid_rh_kp_down, &f::pid_rh_ti_down, &f::pid_rh_td_down},
            {&f::pid_co2_kp, nullptr, nullptr},
        };
        // An unknown loop skips the checks above and arrives here; the record is then written back
        // unchanged.
        if (loop < 0 || loop > 4)
            return;
        const loop_t &l = loops[loop];
        zt620_set(r, *l.kp, kp_word);
        if (l.ti != nullptr)
            zt620_set(r, *l.ti, ti_word);
        if (l.td != nullptr)
            zt620_set(r, *l.td, td_word);
    });
}

// The ZT620A's settings text dump.

bool CDeviceZT620A::SaveSettingsFile()
{
    // Saves the settings as the controller holds them now, not as a sheet last showed them. The
    // record is read before the file name is asked for, so a failed read never leads to a file
    // dialog.
    if (!CheckController())
        return false;
    zt620a_settings_t record;
    std::memset(&record, 0, sizeof record);
    if (!ReadSettingsRecord(ZT620_FN_SETTINGS_READ, vqxs_zt620a_settings_serialize, &record))
        return false;
    const uint32_t now = sys_time_now();
    struct tm day {};
    if (sys_localtime(&day, &now) != 0)
        return false;
    // A device without a site gets an empty site name in the proposed file name.
    const QString site = Site() != nullptr ? Site()->GetDisplayName() : QString();
    // struct tm counts years from 1900 and months from 0, hence the corrections: 100 and 0 become
    // 2000 and 1.
    const QString proposed =
        Zt620ADumpFileName(site, GetName(), day.tm_year + 1900, day.tm_mon + 1, day.tm_mday);
    const QString path = DeviceChooseSaveFileIn(
        nullptr, vqxw::load_string(vqxw::IDS_ZT620_SETTINGS_SAVE),
        vqxw::load_string(vqxw::IDS_ZT620_DUMP_FILTER), QStringLiteral("zts"), proposed,
        DeviceDataSubfolder(QStringLiteral("settings")));
    if (path.isEmpty())
        return false;
    return WriteSettingsDump(record, *this, path);
}

// Writes the settings from a text dump to the controller. Each step that fails or is cancelled
// returns before the write, so the controller keeps its settings until a dump has been read
// completely.
bool CDeviceZT620A::LoadSettingsFile()
{
    if (!CheckController())
        return false;
    const QString path = DeviceChooseFileIn(nullptr, vqxw::load_string(vqxw::IDS_ZT620_SETTINGS_OPEN),
                                            vqxw::load_string(vqxw::IDS_ZT620_DUMP_FILTER),
                                            DeviceDataSubfolder(QStringLiteral("settings")));
    if (path.isEmpty())
        return false;
    // The controller's own record first: a dump of another record version is announced.
    zt620a_settings_t record;
    std::memset(&record, 0, sizeof record);
    if (!ReadSettingsRecord(ZT620_FN_SETTINGS_READ, vqxs_zt620a_settings_serialize, &record))
        return false;
    const int controller_version = record.layout;
    // Wiped after the version is taken out, so that none of the controller's own values can mix
    // with those of the dump.
    std::memset(&record, 0, sizeof record);
    if (!ReadSettingsDump(&record, path, controller_version))
        return false;
    return WriteSettingsRecord(ZT620_FN_SETTINGS_WRITE, vqxs_zt620a_settings_serialize, record);
}

// --- ZT620B --------------------------------------------------------------------------------

CDeviceZT620B::CDeviceZT620B(vqxc::device *device, CSite *site)
    : CDeviceZT620(device, site, kZt620B)
{
}

void CDeviceZT620B::GetFunctionText(int function, QString &text) const
{
    if (!fn_text(kZt620BFn, function, text))
        CDeviceZT620::GetFunctionText(function, text);
}

const site_command_row_t *CDeviceZT620B::GetCommandTable() const { return kZt620BRows; }

// Replaces the family's test, since the ZT620B has no zt62x_ident_t here: the program state is
// byte 18 of a raw 19-byte record, and 0 again means running. If the copy fails the program counts
// as not running.
bool CDeviceZT620B::IsProgramRunning() const
{
    if (GetState().code != DEVICE_STATE_OK)
        return false;
    uint8_t head[19];
    return ZtPanelRecordCopy(*this, &head) && head[18] == 0;
}

// Reports no logging state, which makes SyncLoggingMemory finish at once without a request.
bool CDeviceZT620B::CopyLogFields(log_fields_t *) const { return false; }

bool CDeviceZT620B::IsCommandEnabled(int command, int argument) const
{
    switch (command) {
    case ZT620B_CMD_DATA: return HasView("CViewZT620BData");
    case ZT620B_CMD_DEBUG: return IsProgramRunning() && HasView("CViewZT620Debug");
    default: return CDeviceGeneric::IsCommandEnabled(command, argument);
    }
}

// Unlike the other variants this does not call ExecuteShared, so database and log commands go to
// CDeviceGeneric.
int CDeviceZT620B::ExecuteCommand(int command, int variant, int argument)
{
    switch (command) {
    case ZT620B_CMD_DATA: return OpenNamedView(command, "CViewZT620BData");
    case ZT620B_CMD_DEBUG: return OpenNamedView(command, "CViewZT620Debug");
    default: return CDeviceGeneric::ExecuteCommand(command, variant, argument);
    }
}

// --- ZT620C --------------------------------------------------------------------------------

CDeviceZT620C::CDeviceZT620C(vqxc::device *device, CSite *site)
    : CDeviceZT620(device, site, kZt620C)
{
}

void CDeviceZT620C::GetFunctionText(int function, QString &text) const
{
    if (!fn_text(kZt620CFn, function, text))
        CDeviceZT620::GetFunctionText(function, text);
}

const site_command_row_t *CDeviceZT620C::GetCommandTable() const { return kZt620CRows; }

bool CDeviceZT620C::CopyLogFields(log_fields_t *out) const
{
    return CopyLogFieldsOf<zt620c_data_t>(out);
}

bool CDeviceZT620C::GroupVariables(int group, std::vector<const char *> *names) const
{
    return group_names(kZt620CGroups, group, names);
}

// Follows the ZT620A's steps without the protocol test. The communication settings ask just for
// their dialog and do not wait for a running program.
bool CDeviceZT620C::IsCommandEnabled(int command, int argument) const
{
    const bool ok = GetState().code == DEVICE_STATE_OK;
    const bool running = IsProgramRunning();
    switch (command) {
    case DEVICE_CMD_DATA: return HasView("CViewZT620CData");
    case ZT620C_CMD_COMM: return device_log_settings_dialog.available();
    case ZT620C_CMD_FIRMWARE: return ok;
    case DEVICE_CMD_READ_LOG:
    case ZT620C_CMD_CLOCK:
    case ZT620C_CMD_ERASE: return running;
    case ZT620C_CMD_DEBUG: return running && HasView("CViewZT620Debug");
    case ZT620C_CMD_SETTINGS: return running && zt620c_settings_sheet.available();
    case ZT620C_CMD_SETUP: return running && zt620c_setup_sheet.available();
    default: return CDeviceGeneric::IsCommandEnabled(command, argument);
    }
}

int CDeviceZT620C::ExecuteCommand(int command, int variant, int argument)
{
    int result = 0;
    if (ExecuteShared(command, variant, &result))
        return result;
    switch (command) {
    case DEVICE_CMD_DATA: return OpenNamedView(command, "CViewZT620CData");
    case DEVICE_CMD_END_CYCLE: return EndCycle(vqxw::IDS_ZT620C_Q_END_CYCLE) ? 1 : 0;
    case ZT620C_CMD_DEBUG: return OpenNamedView(command, "CViewZT620Debug");
    case ZT620C_CMD_SETTINGS: return EditSettings() ? 1 : 0;
    case ZT620C_CMD_SETUP: return EditSetup() ? 1 : 0;
    case ZT620C_CMD_COMM: return EditLoggingSettings() ? 1 : 0;
    case ZT620C_CMD_CLOCK: return SetClock() ? 1 : 0;
    case ZT620C_CMD_ERASE: return EraseLoggingMemory() ? 1 : 0;
    case ZT620C_CMD_FIRMWARE: return UploadFirmware() ? 1 : 0;
    default: return CDeviceGeneric::ExecuteCommand(command, variant, argument);
    }
}

bool CDeviceZT620C::EditSettings()
{
    if (!zt620c_settings_sheet.available())
        return false;
    return EditRecord<zt620c_settings_t>(
        ZT620_FN_SETTINGS_READ, ZT620_FN_SETTINGS_WRITE, vqxs_zt620c_settings_serialize, false,
        [this](zt620c_settings_t &r) {
            zt62x_ident_t ident{};
            CopyIdent(&ident);
            // The sheet gets the model byte of the identification, which is 0 when there is none.
            return zt620c_settings_sheet(*this, r, ident.model);
        });
}

bool CDeviceZT620C::EditSetup()
{
    if (!zt620c_setup_sheet.available())
        return false;
    return EditRecord<zt620c_settings_t>(
        ZT620_FN_SETTINGS_READ, ZT620_FN_SETTINGS_WRITE, vqxs_zt620c_settings_serialize, false,
        [this](zt620c_settings_t &r) {
            zt62x_ident_t ident{};
            CopyIdent(&ident);
            // The setup sheet gets the ROM's major version and the protocol layout instead of the
            // model.
            return zt620c_setup_sheet(*this, r, ident.rom_major, ident.layout);
        });
}

// --- ZT620D --------------------------------------------------------------------------------

CDeviceZT620D::CDeviceZT620D(vqxc::device *device, CSite *site)
    : CDeviceZT620(device, site, kZt620D)
{
}

const device_alarm_entry_t *CDeviceZT620D::GetAlarmTable() const { return kZt620DAlarms; }

void CDeviceZT620D::GetFunctionText(int function, QString &text) const
{
    if (!fn_text(kZt620DFn, function, text))
        CDeviceZT620::GetFunctionText(function, text);
}

const site_command_row_t *CDeviceZT620D::GetCommandTable() const { return kZt620DRows; }

bool CDeviceZT620D::CopyLogFields(log_fields_t *out) const
{
    return CopyLogFieldsOf<zt620d_data_t>(out);
}

bool CDeviceZT620D::GroupVariables(int group, std::vector<const char *> *names) const
{
    return group_names(kZt620DGroups, group, names);
}

bool CDeviceZT620D::IsCommandEnabled(int command, int argument) const
{
    const bool ok = GetState().code == DEVICE_STATE_OK;
    const bool running = IsProgramRunning();
    switch (command) {
    case DEVICE_CMD_DATA: return HasView("CViewZT620DData");
    case DEVICE_CMD_INFO:
    case ZT620D_CMD_FIRMWARE: return ok;
    case DEVICE_CMD_READ_LOG:
    case DEVICE_CMD_ADD_COMMENT:
        // Both conditions must hold: a running program and the base class's own consent. The
        // ZT620E treats these two commands the same way.
        return running && CDeviceGeneric::IsCommandEnabled(command, argument);
    case ZT620D_CMD_CLOCK:
    case ZT620D_CMD_ERASE: return running;
    case ZT620D_CMD_DEBUG: return running && HasView("CViewZT620Debug");
    case ZT620D_CMD_SETTINGS: return running && zt620d_settings_sheet.available();
    case ZT620D_CMD_COMM: return running && device_log_settings_dialog.available();
    case ZT620D_CMD_FACTORY: return running && zt620_password_prompt.available();
    default: return CDeviceGeneric::IsCommandEnabled(command, argument);
    }
}

int CDeviceZT620D::ExecuteCommand(int command, int variant, int argument)
{
    int result = 0;
    if (ExecuteShared(command, variant, &result))
        return result;
    switch (command) {
    case DEVICE_CMD_DATA: return OpenNamedView(command, "CViewZT620DData");
    case DEVICE_CMD_INFO: return ShowInfo() ? 1 : 0;
    case ZT620D_CMD_DEBUG: return OpenNamedView(command, "CViewZT620Debug");
    case ZT620D_CMD_SETTINGS: return EditSettings() ? 1 : 0;
    case ZT620D_CMD_COMM: return EditLoggingSettings() ? 1 : 0;
    case ZT620D_CMD_CLOCK: return SetClock() ? 1 : 0;
    case ZT620D_CMD_ERASE: return EraseLoggingMemory() ? 1 : 0;
    case ZT620D_CMD_FIRMWARE: return UploadFirmware() ? 1 : 0;
    case ZT620D_CMD_FACTORY: return RestoreFactorySettings() ? 1 : 0;
    default: return CDeviceGeneric::ExecuteCommand(command, variant, argument);
    }
}

bool CDeviceZT620D::EditSettings()
{
    if (!zt620d_settings_sheet.available())
        return false;
    return EditRecord<zt620d_settings_t>(
        ZT620_FN_SETTINGS_READ, ZT620_FN_SETTINGS_WRITE, vqxs_zt620d_settings_serialize, true,
        [this](zt620d_settings_t &r) {
            zt62x_ident_t ident{};
            CopyIdent(&ident);
            // The layout number tells the sheet which protocol version the controller speaks; 0
            // means no identification was there.
            return zt620d_settings_sheet(*this, r, ident.layout);
        });
}

// --- ZT620E --------------------------------------------------------------------------------

CDeviceZT620E::CDeviceZT620E(vqxc::device *device, CSite *site)
    : CDeviceZT620(device, site, kZt620E)
{
}

const device_alarm_entry_t *CDeviceZT620E::GetAlarmTable() const { return kZt620EAlarms; }

void CDeviceZT620E::GetFunctionText(int function, QString &text) const
{
    if (!fn_text(kZt620EFn, function, text))
        CDeviceZT620::GetFunctionText(function, text);
}

const site_command_row_t *CDeviceZT620E::GetCommandTable() const { return kZt620ERows; }

bool CDeviceZT620E::CopyLogFields(log_fields_t *out) const
{
    return CopyLogFieldsOf<zt620e_data_t>(out);
}

// Takes the settings from the last current-data record without a request, so they are as recent as
// that record. Without a record it returns false and leaves *out as it was.
bool CDeviceZT620E::GetSettings(zt620e_settings_t *out) const
{
    zt620e_data_t d;
    if (!ZtPanelRecordCopy(*this, &d))
        return false;
    *out = Zt620ESettingsOf(d);
    return true;
}

// The status, data and scheduler views open without a controller as long as they are registered;
// information and firmware need the OK state, and everything else listed here needs a running
// program.
bool CDeviceZT620E::IsCommandEnabled(int command, int argument) const
{
    const bool ok = GetState().code == DEVICE_STATE_OK;
    const bool running = IsProgramRunning();
    switch (command) {
    case ZT620E_CMD_STATUS: return HasView("CViewZT620EDataStatus");
    case ZT620E_CMD_DATA: return HasView("CViewZT620EDataResults");
    case ZT620E_CMD_SCHEDULER: return HasView("CViewZT620EScheduler");
    case DEVICE_CMD_INFO:
    case ZT620E_CMD_FIRMWARE: return ok;
    case DEVICE_CMD_READ_LOG:
    case DEVICE_CMD_ADD_COMMENT:
        return running && CDeviceGeneric::IsCommandEnabled(command, argument);
    case ZT620E_CMD_CLOCK:
    case ZT620E_CMD_ERASE: return running;
    case ZT620E_CMD_SETTINGS: return running && zt620e_settings_sheet.available();
    case ZT620E_CMD_PID: return running && zt620e_pid_sheet.available();
    case ZT620E_CMD_COMM: return running && device_log_settings_dialog.available();
    case ZT620E_CMD_SAVE_FILE:
    case ZT620E_CMD_LOAD_FILE: return running;
    default: return CDeviceGeneric::IsCommandEnabled(command, argument);
    }
}

int CDeviceZT620E::ExecuteCommand(int command, int variant, int argument)
{
    int result = 0;
    if (ExecuteShared(command, variant, &result))
        return result;
    switch (command) {
    // Answered here so that the command does not fall through to the base class; the ZT620E has
    // its own status and data commands for its two views.
    case DEVICE_CMD_DATA: return 0;
    case DEVICE_CMD_INFO: return ShowInfo() ? 1 : 0;
    case ZT620E_CMD_STATUS: return OpenNamedView(command, "CViewZT620EDataStatus");
    case ZT620E_CMD_DATA: return OpenNamedView(command, "CViewZT620EDataResults");
    case ZT620E_CMD_SCHEDULER: return OpenNamedView(command, "CViewZT620EScheduler");
    case ZT620E_CMD_SETTINGS: return EditSettings() ? 1 : 0;
    case ZT620E_CMD_PID: return EditPidSettings() ? 1 : 0;
    case ZT620E_CMD_COMM: return EditLoggingSettings() ? 1 : 0;
    case ZT620E_CMD_CLOCK: return SetClock() ? 1 : 0;
    case ZT620E_CMD_ERASE: return EraseLoggingMemory() ? 1 : 0;
    case ZT620E_CMD_FIRMWARE: return UploadFirmware() ? 1 : 0;
    case ZT620E_CMD_SAVE_FILE: return SaveSettingsFile() ? 1 : 0;
    case ZT620E_CMD_LOAD_FILE: return LoadSettingsFile() ? 1 : 0;
    default: return CDeviceGeneric::ExecuteCommand(command, variant, argument);
    }
}

// Common path of the settings and PID sheets: copy the settings out of the current data, let the
// sheet edit them, then write the whole record. The sheets differ, but both edit the same record.
bool CDeviceZT620E::EditWith(bool pid)
{
    // Binds a reference to one of the two slots, which works because both have the same type.
    const auto &sheet = pid ? zt620e_pid_sheet : zt620e_settings_sheet;
    if (!sheet.available() || !CheckController())
        return false;
    zt620e_settings_t record;
    if (!GetSettings(&record))
        return false;
    if (!sheet(*this, record))
        return false;
    // Checked a second time because the sheet may have been open for a long while and the device
    // may have gone in the meantime.
    if (!CheckController())
        return false;
    return WriteSettingsRecord(ZT620E_FN_SETTINGS_WRITE, vqxs_zt620e_settings_serialize, record);
}

bool CDeviceZT620E::EditSettings() { return EditWith(false); }

// Proposes a file name from the two main set values: index 1 is the temperature and index 0 the
// humidity. They are values 17 and 16 of the current-data record, as Zt620ESettingsOf copies them.
QString Zt620ESettingsFileName(const zt620e_settings_t &record)
{
    char t[32] = {}, rh[32] = {};
    format_number(t, sizeof t, record.values1_10[1], 1, nullptr, 0);
    format_number(rh, sizeof rh, record.values1_10[0], 1, nullptr, 0);
    return QStringLiteral("T_%1_RH_%2.set").arg(QString::fromUtf8(t), QString::fromUtf8(rh));
}

// Unlike the ZT620A, this saves the settings from the stored current data and does not read them
// from the controller first.
bool CDeviceZT620E::SaveSettingsFile()
{
    if (!CheckController())
        return false;
    zt620e_settings_t record;
    if (!GetSettings(&record))
        return false;
    const QString path =
        DeviceChooseSaveFileIn(nullptr, vqxw::load_string(vqxw::IDS_ZT620_SETTINGS_SAVE),
                               vqxw::load_string(vqxw::IDS_ZT620E_SET_FILTER), QStringLiteral("set"),
                               Zt620ESettingsFileName(record),
                               DeviceDataSubfolder(QStringLiteral("settings")));
    if (path.isEmpty())
        return false;
    return CZT620ESetFile::Write(path, record);
}

// With a path given, the file dialog is skipped; an empty one asks the user. The controller is
// checked before either, so no file is chosen in vain.
bool CDeviceZT620E::LoadSettingsFile(const QString &given)
{
    if (!CheckController())
        return false;
    const QString path =
        !given.isEmpty() ? given
                         : DeviceChooseFileIn(nullptr, vqxw::load_string(vqxw::IDS_ZT620_SETTINGS_OPEN),
                                              vqxw::load_string(vqxw::IDS_ZT620E_SET_FILTER),
                                              DeviceDataSubfolder(QStringLiteral("settings")));
    if (path.isEmpty())
        return false;
    zt620e_settings_t record;
    std::memset(&record, 0, sizeof record);
    if (!CZT620ESetFile::Read(path, &record))
        return false;
    // Reached after a complete read of the file only; the record then replaces all settings of the
    // controller.
    return WriteSettingsRecord(ZT620E_FN_SETTINGS_WRITE, vqxs_zt620e_settings_serialize, record);
}

bool CDeviceZT620E::EditPidSettings() { return EditWith(true); }

// The table has static storage, so its rows stay valid for as long as they are registered.
void ClimateRegisterZT620() { DeviceFactoryRegisterRows(kZt620Makers); }
void ClimateUnregisterZT620() { DeviceFactoryUnregisterRows(kZt620Makers); }
