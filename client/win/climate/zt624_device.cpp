/*
 * Runs the commands of the ZT624 and ZT626 controllers through one family class, with a set of
 * tables for each model: command rows, series names, record offsets and an ids entry that ties
 * them together. A command is recognised by its distance from the model's base number, first in
 * IsCommandEnabled and then in ExecuteCommand, and CDeviceGeneric gets what neither knows.
 * Settings and setup pass through two templates that join a sheet, a record type and its codec for
 * EditRecord. The firmware choice stands apart: it picks a file, asks for one controller or the
 * whole line, and sends the request.
 */
#include "climate/zt624_device.h"

#include <QLabel>
#include <QPushButton>

#include <cstring>

#include "climate/climate_string_ids.h"
#include "climate/zt62x_sheets.h"
#include "device/device_string_ids.h"
#include "records/zt624_record.h"
#include "ui/message_box.h"
#include "ui/strings.h"
#include "ui_zt622_firmware_dialog.h"

namespace {

// Turns the three switches into the 1 or 0 that DeviceCommandRow takes. The group tells apart rows
// that share one command number; rows without groups leave it at 0.
site_command_row_t zt624_row(int command, unsigned caption, int icon, bool t, bool p, bool v = false,
                       int group = 0)
{
    return DeviceCommandRow(command, caption, icon, t ? 1 : 0, p ? 1 : 0, v ? 1 : 0, group);
}

// The graph and report commands stand here five times each: group -1 for the row with the general
// caption, then 1 to 4 for the single groups. The empty row at the end marks the end of the table,
// as the ids entry gives no row count.
const site_command_row_t kZt624Rows[] = {
    zt624_row(ZT624_CMD_STATUS, vqxw::IDS_DEVICE_CMD_STATUS, 268, false, true, true),
    zt624_row(ZT624_CMD_DATA, vqxw::IDS_DEVICE_CMD_DATA, 266, false, true, true),
    DeviceSeparatorRow(),
    zt624_row(ZT624_CMD_SETTINGS, vqxw::IDS_ZT620A_CMD_SETTINGS, 267, true, true),
    zt624_row(ZT624_CMD_SETUP, vqxw::IDS_ZT620_CMD_SETUP, 314, true, true),
    DeviceSeparatorRow(),
    zt624_row(ZT624_CMD_CLOCK, vqxw::IDS_ZTP_CMD_CLOCK, 269, false, false),
    DeviceSeparatorRow(),
    zt624_row(DEVICE_CMD_GRAPH_24H, vqxw::IDS_DEVICE_CMD_GRAPH_24H, 275, true, true, false, -1),
    zt624_row(DEVICE_CMD_GRAPH_24H, vqxw::IDS_ZT620A_GROUP_RH_T, 275, false, true, false, 1),
    zt624_row(DEVICE_CMD_GRAPH_24H, vqxw::IDS_ZT620A_GROUP_SUBSTRATE, 275, false, true, false, 2),
    zt624_row(DEVICE_CMD_GRAPH_24H, vqxw::IDS_ZT620A_GROUP_CO2, 275, false, true, false, 3),
    zt624_row(DEVICE_CMD_GRAPH_24H, vqxw::IDS_ZT620A_GROUP_OUTPUTS, 275, false, true, false, 4),
    zt624_row(DEVICE_CMD_REPORT_24H, vqxw::IDS_DEVICE_CMD_REPORT_24H, 313, true, true, false, -1),
    zt624_row(DEVICE_CMD_REPORT_24H, vqxw::IDS_ZT620A_GROUP_RH_T, 313, false, true, false, 1),
    zt624_row(DEVICE_CMD_REPORT_24H, vqxw::IDS_ZT620A_GROUP_SUBSTRATE, 313, false, true, false, 2),
    zt624_row(DEVICE_CMD_REPORT_24H, vqxw::IDS_ZT620A_GROUP_CO2, 313, false, true, false, 3),
    zt624_row(DEVICE_CMD_REPORT_24H, vqxw::IDS_ZT620A_GROUP_OUTPUTS, 313, false, true, false, 4),
    zt624_row(DEVICE_CMD_DATABASE, vqxw::IDS_DEVICE_CMD_LOG_MEMORY, 263, true, true),
    zt624_row(ZT624_CMD_ERASE, vqxw::IDS_DEVICE_REQ_CLEAR_LOG, 263, false, false),
    DeviceSeparatorRow(),
    zt624_row(DEVICE_CMD_ADD_COMMENT, vqxw::IDS_DEVICE_CMD_ADD_COMMENT, 317, true, false),
    zt624_row(DEVICE_CMD_END_CYCLE, vqxw::IDS_DEVICE_CMD_END_GROWING, 263, false, false),
    DeviceSeparatorRow(),
    zt624_row(ZT624_CMD_FIRMWARE, vqxw::IDS_DEVICE_REQ_FIRMWARE, 0, false, false),
    site_command_row_t{},
};

// Built like the ZT624 table, but with two graph and report groups. The outputs are therefore
// group 2 here and group 4 there, so a group number means nothing without its model.
const site_command_row_t kZt626Rows[] = {
    zt624_row(ZT626_CMD_STATUS, vqxw::IDS_DEVICE_CMD_STATUS, 268, false, true, true),
    zt624_row(ZT626_CMD_DATA, vqxw::IDS_DEVICE_CMD_DATA, 266, false, true, true),
    DeviceSeparatorRow(),
    zt624_row(ZT626_CMD_SETTINGS, vqxw::IDS_ZT620A_CMD_SETTINGS, 267, true, true),
    zt624_row(ZT626_CMD_SETUP, vqxw::IDS_ZT620_CMD_SETUP, 314, true, true),
    DeviceSeparatorRow(),
    zt624_row(ZT626_CMD_CLOCK, vqxw::IDS_ZTP_CMD_CLOCK, 269, false, false),
    DeviceSeparatorRow(),
    zt624_row(DEVICE_CMD_GRAPH_24H, vqxw::IDS_DEVICE_CMD_GRAPH_24H, 275, true, true, false, -1),
    zt624_row(DEVICE_CMD_GRAPH_24H, vqxw::IDS_ZT620A_GROUP_RH_T, 275, false, true, false, 1),
    zt624_row(DEVICE_CMD_GRAPH_24H, vqxw::IDS_ZT620A_GROUP_OUTPUTS, 275, false, true, false, 2),
    zt624_row(DEVICE_CMD_REPORT_24H, vqxw::IDS_DEVICE_CMD_REPORT_24H, 313, true, true, false, -1),
    zt624_row(DEVICE_CMD_REPORT_24H, vqxw::IDS_ZT620A_GROUP_RH_T, 313, false, true, false, 1),
    zt624_row(DEVICE_CMD_REPORT_24H, vqxw::IDS_ZT620A_GROUP_OUTPUTS, 313, false, true, false, 2),
    zt624_row(DEVICE_CMD_DATABASE, vqxw::IDS_DEVICE_CMD_LOG_MEMORY, 263, true, true),
    zt624_row(ZT626_CMD_ERASE, vqxw::IDS_DEVICE_REQ_CLEAR_LOG, 263, false, false),
    DeviceSeparatorRow(),
    zt624_row(DEVICE_CMD_ADD_COMMENT, vqxw::IDS_DEVICE_CMD_ADD_COMMENT, 317, true, false),
    zt624_row(DEVICE_CMD_END_CYCLE, vqxw::IDS_DEVICE_CMD_END_GROWING, 263, false, false),
    DeviceSeparatorRow(),
    zt624_row(ZT626_CMD_FIRMWARE, vqxw::IDS_DEVICE_REQ_FIRMWARE, 0, false, false),
    site_command_row_t{},
};

// The four lists follow the order of groups 1 to 4 in the rows above; keep both in step. A null
// ends each list. The last one fills all 12 places with ten outputs, the comment and the null, so
// another name there needs a wider array.
const char *const kZt624Lists[4][12] = {
    {"RH zadana", "RH", "T powietrza zadana", "T powietrza", "T podłoża zadana", "T podłoża",
     "komentarz", nullptr},
    {"T podłoża zadana", "T podłoża", "T podłoża 1", "T podłoża 2", "T podłoża 3", "T podłoża 4",
     "T podłoża 5", "T podłoża 6", "komentarz", nullptr},
    {"CO2 zadane", "CO2", "komentarz", nullptr},
    {"nawilżanie", "osuszanie", "grzanie", "chłodzenie", "para", "wentylacja główna",
     "dopływ powietrza", "dod.wym.ciepła", "nagrzewnica wstępna", "wentylacja wyciągowa",
     "komentarz", nullptr},
};

// Two lists for the two groups of this model. The first already uses all 7 places, its null
// included.
const char *const kZt626Lists[2][7] = {
    {"T produktu średnia", "T produktu zadana", "RH powietrza", "RH zadana", "dopływ powietrza",
     "komentarz", nullptr},
    {"dopływ powietrza", "chłodzenie", "grzanie", "nawilżanie", "komentarz", nullptr},
};

// The values are matched by position, so their order must follow the members of zt62x_model_t.
// Swapping two offsets would still compile and make the shared code read the wrong bytes.
const zt62x_model_t kZt624Model{ZT624_FN_LOG,
                                ZT624_FN_ERASE,
                                ZT624_FN_CLOCK,
                                ZT624_D_SIZE,
                                ZT624_D_PROGRAM_FAULT,
                                1,
                                ZT624_D_LOGMEM_AUTO_READ,
                                ZT624_D_CLOCK_AUTO_SYNC,
                                ZT624_D_LOGMEM_READ_PROGRESS};
// The log, erase and clock functions are those of the ZT624; the record size and the offsets are
// this model's own, because its current-data record is laid out differently.
const zt62x_model_t kZt626Model{ZT624_FN_LOG,
                                ZT624_FN_ERASE,
                                ZT624_FN_CLOCK,
                                ZT626_D_SIZE,
                                ZT626_D_PROGRAM_FAULT,
                                4,
                                ZT626_D_LOGMEM_AUTO_READ,
                                ZT626_D_CLOCK_AUTO_SYNC,
                                ZT626_D_LOGMEM_READ_PROGRESS};

// The tables of the two models have different dimensions, [4][12] and [2][7]. These wrappers give
// both the same signature, so that one member of ids_t can hold either.
bool zt624_list_names(int list, std::vector<const char *> *names)
{
    return ClimateListNames(kZt624Lists, list, names);
}
bool zt626_list_names(int list, std::vector<const char *> *names)
{
    return ClimateListNames(kZt626Lists, list, names);
}

// With base 4400 the family's own commands are 4401 to 4408. The two lambdas ask the sheet at each
// call, so a sheet that becomes available later is noticed without rebuilding this entry.
const CDeviceZT624Family::ids_t kZt624Ids{
    4400,
    "CViewZT624Status",
    "CViewZT624Data",
    kZt624Rows,
    zt624_list_names,
    [] { return zt624_settings_sheet.available(); },
    [] { return zt624_setup_sheet.available(); },
};
// The same offsets count from 5200 here: settings are 5206 where the ZT624 has 4406.
const CDeviceZT624Family::ids_t kZt626Ids{
    5200,
    "CViewZT626Status",
    "CViewZT626Data",
    kZt626Rows,
    zt626_list_names,
    [] { return zt626_settings_sheet.available(); },
    [] { return zt626_setup_sheet.available(); },
};

} // namespace

// --- the firmware-load choice ----------------------------------------------------------------

CDialogZT622Firmware::CDialogZT622Firmware(QWidget *parent)
    : vqxw::dialog(IDD, parent), form_(new Ui::CDialogZT622Firmware)
{
    form_->setupUi(this);
    // Both buttons end in OnLoad, with 0 for this controller and 1 for every controller of the
    // line.
    connect(form_->id2543, &QPushButton::clicked, this, [this] { OnLoad(0); });
    connect(form_->id2544, &QPushButton::clicked, this, [this] { OnLoad(1); });
}

CDialogZT622Firmware::~CDialogZT622Firmware() = default;

void CDialogZT622Firmware::OnInitDialog()
{
    // The path is read only here, so the caller has to set m_path before DoModal.
    form_->id2422->setText(m_path);
    vqxw::dialog::OnInitDialog();
    form_->id2543->setFocus();
}

// Answering No returns without closing: the dialog stays open, m_all is unchanged, and the user
// can still pick the single controller or cancel.
void CDialogZT622Firmware::OnLoad(int all)
{
    // Loading every controller of the line is asked again, No the default.
    if (all != 0 &&
        vqxw::message_box(this, vqxw::load_string(vqxw::IDS_ZT622_Q_FIRMWARE_ALL), windowTitle(),
                          vqxw::MB_YESNO | vqxw::MB_ICONQUESTION | vqxw::MB_DEFBUTTON2) !=
            vqxw::IDYES)
        return;
    // Stored before OnOK, because the caller reads m_all once DoModal has returned.
    m_all = all;
    OnOK();
}

// The steps go from check to file to choice to request, and each can end the upload before
// anything is sent. False thus also stands for a cancelled dialog, not just for a failed request.
bool Zt62xUploadFirmwareChosen(CDeviceGeneric &device)
{
    if (!device.CheckCommunication())
        return false;
    QByteArray file;
    QString path;
    if (!Zt62xReadFirmwareFile(&file, &path))
        return false;
    CDialogZT622Firmware choice;
    choice.m_path = path;
    if (choice.DoModal() != vqxw::IDOK)
        return false;
    // The choice changes only the function number; the same file bytes are sent either way.
    const int function = choice.m_all != 0 ? ZT622_FN_FIRMWARE_ALL : ZT622_FN_FIRMWARE;
    return device.RequestBytes(true, vqxw::IDS_DEVICE_REQ_FIRMWARE, function, file, nullptr) == 1;
}

// --- the ZT624 and ZT626 -----------------------------------------------------------------------

CDeviceZT624Family::CDeviceZT624Family(vqxc::device *device, CSite *site,
                                       const zt62x_model_t &model, const ids_t &ids)
    : CDeviceZT62x(device, site, model), ids_(ids)
{
}

// Compares with the base plus an offset, so one chain serves both models: for the ZT626, 5207 is b
// + 7 and asks for its own setup sheet. Unknown commands go to the base class with their argument.
bool CDeviceZT624Family::IsCommandEnabled(int command, int argument) const
{
    const int b = ids_.base;
    if (command == b + 1)
        return HasView(ids_.status_view);
    if (command == b + 2)
        return HasView(ids_.data_view);
    if (command == b + 3)
        return true;
    // Firmware loading asks for a device state of OK but not for a running program, unlike the
    // clock, log, settings and setup commands below.
    if (command == b + 4)
        return GetState().code == DEVICE_STATE_OK;
    if (command == DEVICE_CMD_READ_LOG || command == b + 5 || command == b + 8)
        return IsProgramRunning();
    // Settings and setup need a sheet as well as a running program; without one the command stays
    // disabled.
    if (command == b + 6)
        return IsProgramRunning() && ids_.settings_available();
    if (command == b + 7)
        return IsProgramRunning() && ids_.setup_available();
    return CDeviceGeneric::IsCommandEnabled(command, argument);
}

// Does not ask IsCommandEnabled itself, so a caller should do that first. The bool results become
// 1 or 0, while the view commands hand on what OpenNamedView returns.
int CDeviceZT624Family::ExecuteCommand(int command, int variant, int argument)
{
    int result = 0;
    // The shared commands come first. True means that the command was dealt with, and its outcome,
    // which may be 0, is in result.
    if (ExecuteShared(command, variant, &result))
        return result;
    const int b = ids_.base;
    if (command == b + 1)
        return OpenNamedView(command, ids_.status_view);
    if (command == b + 2)
        return OpenNamedView(command, ids_.data_view);
    if (command == b + 4)
        return UploadFirmware() ? 1 : 0;
    if (command == b + 5)
        return SetClock() ? 1 : 0;
    // EditSettings and EditSetup are supplied by the model's class, which is how one command
    // offset reaches different sheets and record types.
    if (command == b + 6)
        return EditSettings() ? 1 : 0;
    if (command == b + 7)
        return EditSetup() ? 1 : 0;
    if (command == b + 8)
        return EraseLoggingMemory() ? 1 : 0;
    return CDeviceGeneric::ExecuteCommand(command, variant, argument);
}

// The record type is named by the caller, as no argument reveals it. Being defined in this source
// file, the template can be used only by the model classes below. The sheet is tested again here
// because the command can arrive without the enabled check.
template <class T, class Sheet>
bool CDeviceZT624Family::EditSettingsOf(Sheet &sheet, CDeviceCodec codec)
{
    if (!sheet.available())
        return false;
    // Both models use the ZT624 read and write functions; the record type and the codec make the
    // difference. The lambda holds the sheet by reference, so the sheet must outlive the edit.
    return EditRecord<T>(ZT624_FN_SETTINGS_READ, ZT624_FN_SETTINGS_WRITE, codec, false,
                         [this, &sheet](T &r) { return sheet(*this, r); });
}

template <class T, class Sheet, class Version>
bool CDeviceZT624Family::EditSetupOf(Sheet &sheet, CDeviceCodec codec, Version &&version)
{
    if (!sheet.available())
        return false;
    // The version is taken from the record inside the lambda, when EditRecord hands it over, and
    // not beforehand. The sheet thus gets the version that belongs to the very record it shows.
    return EditRecord<T>(ZT624_FN_SETUP_READ, ZT624_FN_SETUP_WRITE, codec, true,
                         [this, &sheet, &version](T &r) { return sheet(*this, r, version(r)); });
}

CDeviceZT624::CDeviceZT624(vqxc::device *device, CSite *site)
    : CDeviceZT624Family(device, site, kZt624Model, kZt624Ids)
{
}

bool CDeviceZT624::EditSettings()
{
    return EditSettingsOf<zt624_settings_t>(zt624_settings_sheet, vqxs_zt624_settings_serialize);
}

bool CDeviceZT624::EditSetup()
{
    // The record type, the sheet and the codec must belong to the same model. The lambda supplies
    // the one thing EditSetupOf cannot know, where the version stands in this record.
    return EditSetupOf<zt624_setup_t>(zt624_setup_sheet, vqxs_zt624_setup_serialize,
                                      [](const zt624_setup_t &r) -> uint32_t {
                                          return zt62x_u8(r.bytes, ZT624_U_VERSION);
                                      });
}

CDeviceZT626::CDeviceZT626(vqxc::device *device, CSite *site)
    : CDeviceZT624Family(device, site, kZt626Model, kZt626Ids)
{
}

bool CDeviceZT626::EditSettings()
{
    return EditSettingsOf<zt626_settings_t>(zt626_settings_sheet, vqxs_zt626_settings_serialize);
}

bool CDeviceZT626::EditSetup()
{
    return EditSetupOf<zt626_setup_t>(zt626_setup_sheet, vqxs_zt626_setup_serialize,
                                      [](const zt626_setup_t &r) -> uint32_t {
                                          // The version is read as 32 bits here but as a single
                                          // byte in the ZT624 setup. Both readers return uint32_t,
                                          // so the sheets are called in the same way.
                                          return zt62x_u32(r.bytes, ZT626_U_VERSION);
                                      });
}

#include "moc_zt624_device.cpp"
