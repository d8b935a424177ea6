// The K480 transmitter family's device classes.
#include "device/k480_device.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/cfg.h"
#include "device/device_factory.h"
#include "device/device_string_ids.h"
#include "device/view_k480_data.h"
#include "records/device_settings.h"
#include "records/k480_record.h"
#include "site/site.h"
#include "site/site_config.h"
#include "site/site_menu.h"
#include "ui/doc_template.h"

// The three slots are defined outside the unnamed namespace because the header declares them
// extern: the code that supplies a dialog fills the same object that is tested here with
// available().
vqxw::slot<bool(QWidget *, k480_zt652_settings_form_t &)> k480_zt652_settings_dialog{
    "k480_zt652_settings_dialog"};
vqxw::slot<bool(QWidget *, k480_zt633_settings_form_t &)> k480_zt633_settings_dialog{
    "k480_zt633_settings_dialog"};
vqxw::slot<bool(QWidget *, k480_setup_form_t &)> k480_setup_dialog{"k480_setup_dialog"};

namespace {

// These lists end in nullptr, which is where OpenData stops walking them. The strings become path
// components of the logged data, so changing one changes which data is opened, and their order is
// the order of the paths.
const char *const kK480NamesD[] = {"D", "komentarz", nullptr};
const char *const kK480NamesT[] = {"T", "komentarz", nullptr};
const char *const kK480NamesT1T2[] = {"T1", "T2", "komentarz", nullptr};
// Shared by the rows of types 12, 14 and 15, so an edit here changes the logged data of all three.
// Other lists below are shared in the same way.
const char *const kK480NamesRHT[] = {"RH", "T", "komentarz", nullptr};
// The longest list: eight temperatures and the comment make nine names, one below the ten that
// OpenData accepts.
const char *const kK480NamesT1to8[] = {"T1", "T2", "T3", "T4", "T5", "T6", "T7", "T8", "komentarz",
                                   nullptr};
const char *const kK480NamesZT658[] = {"T1", "T2", "RH", "T1_res1", "T2_res1", "komentarz", nullptr};
const char *const kK480NamesRHTP[] = {"RH", "T", "P", "komentarz", nullptr};
const char *const kK480NamesP0P1[] = {"P0", "P1", "komentarz", nullptr};
const char *const kK480NamesVDir[] = {"V", "DIR", "komentarz", nullptr};
const char *const kK480NamesZT695[] = {"T0", "T6", "WAT", "RES", "komentarz", nullptr};
const char *const kK480NamesCO2T[] = {"CO2", "T", "komentarz", nullptr};
const char *const kK480NamesS[] = {"S", "komentarz", nullptr};
const char *const kK480NamesU[] = {"U", "komentarz", nullptr};
const char *const kK480NamesPM[] = {"PM2.5", "PM10", "komentarz", nullptr};
const char *const kK480NamesZT665[] = {"T", "RH", "P", "S", "PIR", "komentarz", nullptr};
const char *const kK480NamesPDiff[] = {"P", "P diff", "komentarz", nullptr};
const char *const kK480NamesRT[] = {"R", "T", "komentarz", nullptr};

// The first row must stay the plain K480, because Member() falls back to it for an unknown type
// code. The row of type 0 must stay last, because it ends the table for callers of K480Members().
// A new type needs a row here and one in kK480Makers.
const k480_member_t kK480Members[] = {
    {3, "CViewK480Data", K480_LOGGING_GENERIC, nullptr},
    {7, "CViewZT412DData", K480_LOGGING_GENERIC, kK480NamesD},
    {8, "CViewZT414K480Data", K480_LOGGING_GENERIC, kK480NamesT},
    {9, "CViewZT418K480Data", K480_LOGGING_GENERIC, kK480NamesT1T2},
    {12, "CViewK480ZT643Data", K480_LOGGING_GENERIC, kK480NamesRHT},
    {14, "CViewZT652Data", K480_LOGGING_ZT652, kK480NamesRHT},
    {15, "CViewZT652AData", K480_LOGGING_ZT652, kK480NamesRHT},
    {16, "CViewZT652ATData", K480_LOGGING_GENERIC, kK480NamesT},
    {17, "CViewZT652TData", K480_LOGGING_GENERIC, kK480NamesT},
    {18, "CViewZT652EData", K480_LOGGING_GENERIC, kK480NamesT},
    {19, "CViewZT654Data", K480_LOGGING_GENERIC, kK480NamesT1to8},
    {20, "CViewZT658Data", K480_LOGGING_GENERIC, kK480NamesZT658},
    {21, "CViewZT658TData", K480_LOGGING_GENERIC, kK480NamesZT658},
    {22, "CViewZT661Data", K480_LOGGING_GENERIC, kK480NamesRHTP},
    {23, "CViewZT663Data", K480_LOGGING_GENERIC, kK480NamesP0P1},
    {24, "CViewZT686Data", K480_LOGGING_GENERIC, kK480NamesVDir},
    {26, "CViewZT695Data", K480_LOGGING_GENERIC, kK480NamesZT695},
    {27, "CViewZT698Data", K480_LOGGING_GENERIC, kK480NamesRHTP},
    {28, "CViewZT820K480Data", K480_LOGGING_GENERIC, kK480NamesCO2T},
    {29, "CViewZT824K480Data", K480_LOGGING_GENERIC, kK480NamesCO2T},
    {30, "CViewZT940Data", K480_LOGGING_GENERIC, kK480NamesS},
    {31, "CViewZT941Data", K480_LOGGING_GENERIC, kK480NamesS},
    {32, "CViewZT944Data", K480_LOGGING_GENERIC, kK480NamesS},
    {33, "CViewZT946Data", K480_LOGGING_GENERIC, kK480NamesS},
    {34, "CViewZT948Data", K480_LOGGING_GENERIC, kK480NamesS},
    {35, "CViewZT949Data", K480_LOGGING_GENERIC, kK480NamesU},
    {36, "CViewZT952K480Data", K480_LOGGING_GENERIC, kK480NamesPM},
    {109, "CViewZT665Data", K480_LOGGING_GENERIC, kK480NamesZT665},
    {116, "CViewZT656Data", K480_LOGGING_GENERIC, kK480NamesPDiff},
    {118, "CViewZT318Data", K480_LOGGING_GENERIC, kK480NamesRT},
    {119, "CViewZT633Data", K480_LOGGING_ZT633, kK480NamesT},
    {0, nullptr, K480_LOGGING_GENERIC, nullptr},
};

// One table serves the whole family, so what differs between members is decided from the member's
// row in IsCommandEnabled and ExecuteCommand, not here. The empty row at the end closes the table;
// new rows go before it.
const site_command_row_t kK480Rows[] = {
    DeviceCommandRow(DEVICE_CMD_DATA, vqxw::IDS_DEVICE_CMD_DATA, 266, 0, 1, 1),
    DeviceSeparatorRow(0, 1),
    DeviceCommandRow(K480_CMD_LOGGING, vqxw::IDS_K480_CMD_LOGGING, 267, 1, 1, 0),
    DeviceCommandRow(K480_CMD_SETUP, vqxw::IDS_K480_CMD_SETUP, 171, 0, 0, 0),
    DeviceSeparatorRow(0, 1),
    DEVICE_LOGGED_DATA_ROWS,
    site_command_row_t{},
};

// Defines a member that adds nothing but its own class name, so that DeviceMake has a distinct
// type to construct. Its behaviour comes from the kK480Members row found through GetType(). The
// semicolon is left to the place of use.
#define K480_PLAIN_MEMBER(name)                                                                    \
    class name : public CDeviceK480 {                                                              \
    public:                                                                                        \
        using CDeviceK480::CDeviceK480;                                                            \
    }
K480_PLAIN_MEMBER(CDeviceZT412D);
K480_PLAIN_MEMBER(CDeviceZT414K480);
K480_PLAIN_MEMBER(CDeviceZT418K480);
K480_PLAIN_MEMBER(CDeviceK480ZT643);
K480_PLAIN_MEMBER(CDeviceZT652AT);
K480_PLAIN_MEMBER(CDeviceZT652T);
K480_PLAIN_MEMBER(CDeviceZT652E);
K480_PLAIN_MEMBER(CDeviceZT658);
K480_PLAIN_MEMBER(CDeviceZT658T);
K480_PLAIN_MEMBER(CDeviceZT661);
K480_PLAIN_MEMBER(CDeviceZT663);
K480_PLAIN_MEMBER(CDeviceZT686);
K480_PLAIN_MEMBER(CDeviceZT695);
K480_PLAIN_MEMBER(CDeviceZT698);
K480_PLAIN_MEMBER(CDeviceZT820K480);
K480_PLAIN_MEMBER(CDeviceZT824K480);
K480_PLAIN_MEMBER(CDeviceZT940);
K480_PLAIN_MEMBER(CDeviceZT941);
K480_PLAIN_MEMBER(CDeviceZT944);
K480_PLAIN_MEMBER(CDeviceZT946);
K480_PLAIN_MEMBER(CDeviceZT948);
K480_PLAIN_MEMBER(CDeviceZT949);
K480_PLAIN_MEMBER(CDeviceZT952K480);
K480_PLAIN_MEMBER(CDeviceZT665);
K480_PLAIN_MEMBER(CDeviceZT656);
K480_PLAIN_MEMBER(CDeviceZT318);
#undef K480_PLAIN_MEMBER

// Pairs a type code with the class built for it. The codes have to match kK480Members: a class
// made for a code without a row there would still work, but with the plain K480's view and no
// variable list.
const device_maker_row_t kK480Makers[] = {
    {3, DeviceMake<CDeviceK480>},       {7, DeviceMake<CDeviceZT412D>},
    {8, DeviceMake<CDeviceZT414K480>},  {9, DeviceMake<CDeviceZT418K480>},
    {12, DeviceMake<CDeviceK480ZT643>}, {14, DeviceMake<CDeviceZT652>},
    {15, DeviceMake<CDeviceZT652A>},    {16, DeviceMake<CDeviceZT652AT>},
    {17, DeviceMake<CDeviceZT652T>},    {18, DeviceMake<CDeviceZT652E>},
    {19, DeviceMake<CDeviceZT654>},     {20, DeviceMake<CDeviceZT658>},
    {21, DeviceMake<CDeviceZT658T>},    {22, DeviceMake<CDeviceZT661>},
    {23, DeviceMake<CDeviceZT663>},     {24, DeviceMake<CDeviceZT686>},
    {26, DeviceMake<CDeviceZT695>},     {27, DeviceMake<CDeviceZT698>},
    {28, DeviceMake<CDeviceZT820K480>}, {29, DeviceMake<CDeviceZT824K480>},
    {30, DeviceMake<CDeviceZT940>},     {31, DeviceMake<CDeviceZT941>},
    {32, DeviceMake<CDeviceZT944>},     {33, DeviceMake<CDeviceZT946>},
    {34, DeviceMake<CDeviceZT948>},     {35, DeviceMake<CDeviceZT949>},
    {36, DeviceMake<CDeviceZT952K480>}, {109, DeviceMake<CDeviceZT665>},
    {116, DeviceMake<CDeviceZT656>},    {118, DeviceMake<CDeviceZT318>},
    {119, DeviceMake<CDeviceZT633>},
};

} // namespace

// A linear search that returns the first match. The loop also visits the closing row, so type 0 is
// excluded explicitly; without that test, K480Member(0) would return the closing row with its null
// view class instead of null.
const k480_member_t *K480Member(int type)
{
    for (const k480_member_t &m : kK480Members)
        if (m.type != 0 && m.type == type)
            return &m;
    return nullptr;
}

const k480_member_t *K480Members() { return kK480Members; }

CDeviceK480::CDeviceK480(vqxc::device *device, CSite *site) : CDeviceGeneric(device, site) {}

// Never fails, so callers use the result unchecked: type 119 gives the ZT633 row, while a code
// with no row, such as 13, gives row 0, the plain K480. The reference points into a static table
// and stays valid.
const k480_member_t &CDeviceK480::Member() const
{
    const k480_member_t *m = K480Member(GetType());
    return m != nullptr ? *m : kK480Members[0];
}

const site_command_row_t *CDeviceK480::GetCommandTable() const { return kK480Rows; }

// Ignores the variant, since a member has a single list here; the parameter lets an override
// choose a list by variant. OpenData takes its names from this method, so an override also changes
// what is opened.
const char *const *CDeviceK480::GetVariableNames(int) const { return Member().variables; }

vqxw::doc_template *CDeviceK480::DataTemplate() const
{
    // A device may have no site, a site no menu and a menu no registry; each of these cases ends
    // as a null template, which callers must check.
    vqxw::doc_template_registry *docs =
        site_ != nullptr && site_->Menu() != nullptr ? site_->Menu()->Documents() : nullptr;
    return docs != nullptr ? docs->find_template(QString::fromLatin1(Member().view_class))
                           : nullptr;
}

bool CDeviceK480::IsCommandEnabled(int command, int argument) const
{
    switch (command) {
    case DEVICE_CMD_DATA: {
        const vqxw::doc_template *tpl = DataTemplate();
        // Finding the template is not enough: it can be in the registry before its factories are
        // set, and opening a view takes the document, the view and the frame.
        return tpl != nullptr && tpl->make_document && tpl->make_view && tpl->make_frame;
    }
    case K480_CMD_LOGGING: {
        // Both settings commands talk to the device, so they are offered only while its state is
        // OK. The state is tested before the dialog is looked at.
        if (GetState().code != DEVICE_STATE_OK)
            return false;
        // This choice must match the one in ExecuteCommand, so that the dialog tested here is the
        // one the command will open.
        switch (Member().logging) {
        case K480_LOGGING_ZT652: return k480_zt652_settings_dialog.available();
        case K480_LOGGING_ZT633: return k480_zt633_settings_dialog.available();
        default: return device_log_settings_dialog.available();
        }
    }
    case K480_CMD_SETUP:
        return GetState().code == DEVICE_STATE_OK && k480_setup_dialog.available();
    default:
        return CDeviceGeneric::IsCommandEnabled(command, argument);
    }
}

// Answers 1 when the command was carried out and 0 otherwise. For the settings commands 0 covers a
// missing dialog, a failed read, a cancelled dialog and a failed write alike, so the caller can't
// tell them apart.
int CDeviceK480::ExecuteCommand(int command, int variant, int argument)
{
    switch (command) {
    case DEVICE_CMD_DATA:
        if (vqxw::doc_template *tpl = DataTemplate())
            return OpenView(DEVICE_CMD_DATA, tpl, 0);
        return 0;
    case K480_CMD_LOGGING:
        switch (Member().logging) {
        case K480_LOGGING_ZT652: return EditZT652LoggingSettings() ? 1 : 0;
        case K480_LOGGING_ZT633: return EditZT633LoggingSettings() ? 1 : 0;
        default: return EditLoggingSettings() ? 1 : 0;
        }
    // The browser takes variant 0 whatever was passed in; the graph and the report hand their
    // variant on to GetVariableNames through OpenData.
    case DEVICE_CMD_DATABASE: return OpenData(0, 0, 0);
    case DEVICE_CMD_GRAPH_24H: return OpenData(1, variant, 0);
    case DEVICE_CMD_REPORT_24H: return OpenData(2, variant, 0);
    case K480_CMD_SETUP: return EditSetup() ? 1 : 0;
    default: return CDeviceGeneric::ExecuteCommand(command, variant, argument);
    }
}

// Turns the variable names into full paths, site/device/name, and then adds the comment path of
// each. For site S, device D and the names T1, T2 and komentarz, the list is S/D/T1, S/D/T2,
// S/D/komentarz, then the same three with /komentarz appended: six paths and the closing null.
int CDeviceK480::OpenData(int kind, int variant, int)
{
    const char *const *names = GetVariableNames(variant);
    // Without names the kind is dropped and 0 is passed, so a graph or report request also ends in
    // the browser.
    if (names == nullptr)
        return OpenLogData(-1, nullptr, 0, nullptr, 7) ? 1 : 0;
    const std::string site = site_ != nullptr ? site_->GetName().toStdString() : std::string();
    const std::string device = GetDeviceName();
    // At most 9 names: 18 paths and the null entry.
    std::vector<std::string> paths;
    for (size_t i = 0; names[i] != nullptr && i < 10; ++i)
        paths.push_back(site + "/" + device + "/" + names[i]);
    // The count is taken before the loop because the loop appends to the same vector; testing
    // paths.size() instead would never end.
    const size_t count = paths.size();
    for (size_t i = 0; i < count; ++i)
        paths.push_back(paths[i] + "/komentarz");
    // The pointers are collected only once paths is complete. Another push_back could move the
    // strings and leave earlier c_str() pointers dangling. Both vectors have to live until
    // OpenLogData returns.
    std::vector<const char *> list;
    for (const std::string &p : paths)
        list.push_back(p.c_str());
    list.push_back(nullptr);
    return OpenLogData(-1, nullptr, kind, list.data(), 7) ? 1 : 0;
}

// Reads the record, lets the user edit it and writes it back. Cancelling returns false before
// anything is written.
bool CDeviceK480::EditSetup()
{
    k480_setup_t setup{};
    // The slot is tested first, so the device is not asked for settings that could not be shown.
    if (!k480_setup_dialog.available() ||
        Request<k480_setup_read_function>(true, vqxw::IDS_DEVICE_REQ_READ_SETTINGS, setup) != 1)
        return false;
    k480_setup_form_t form;
    form.title = GetDisplayName();
    form.char_timeout = setup.char_timeout;
    form.packet_timeout = setup.packet_timeout;
    if (!k480_setup_dialog(nullptr, form))
        return false;
    // The record that was read is the one sent back, with just the two timeouts replaced.
    setup.char_timeout = form.char_timeout;
    setup.packet_timeout = form.packet_timeout;
    return Request<k480_setup_write_function>(true, vqxw::IDS_DEVICE_REQ_WRITE_SETTINGS, setup) ==
           1;
}

// The same read, edit and write sequence as EditSetup, but communication is checked before the
// first request. The generic logging fields sit in settings.log, next to the three flags.
bool CDeviceK480::EditZT652LoggingSettings()
{
    if (!k480_zt652_settings_dialog.available() || !CheckCommunication())
        return false;
    zt652_settings_t settings{};
    if (Request<zt652_logging_read_function>(true, vqxw::IDS_DEVICE_REQ_READ_SETTINGS,
                                             settings) != 1)
        return false;
    k480_zt652_settings_form_t form;
    form.title = GetDisplayName();
    form.log_run = settings.log.log_run ? 1 : 0;
    form.log_period = settings.log.log_period;
    form.dew_point = settings.dew_point;
    form.mixing_ratio = settings.mixing_ratio;
    form.enthalpy = settings.enthalpy;
    if (!k480_zt652_settings_dialog(nullptr, form))
        return false;
    settings.log.log_run = form.log_run != 0;
    settings.log.log_period = form.log_period;
    // The form takes the flags as the device sent them, but they go back strictly as 0 or 1: a
    // form value of 2 is written as 1.
    settings.dew_point = form.dew_point != 0 ? 1 : 0;
    settings.mixing_ratio = form.mixing_ratio != 0 ? 1 : 0;
    settings.enthalpy = form.enthalpy != 0 ? 1 : 0;
    return Request<zt652_logging_write_function>(true, vqxw::IDS_DEVICE_REQ_WRITE_SETTINGS,
                                                 settings) == 1;
}

// Uses the generic logging record, but the form offers only the on/off field.
bool CDeviceK480::EditZT633LoggingSettings()
{
    if (!k480_zt633_settings_dialog.available() || !CheckCommunication())
        return false;
    vqxs_device_log_settings_t settings{};
    if (Request<vqxs_device_log_read_function>(true, vqxw::IDS_DEVICE_REQ_READ_SETTINGS,
                                               settings) != 1)
        return false;
    k480_zt633_settings_form_t form;
    form.title = GetDisplayName();
    form.log_run = settings.log_run ? 1 : 0;
    if (!k480_zt633_settings_dialog(nullptr, form))
        return false;
    settings.log_run = form.log_run != 0;
    // Overwrites whatever period was read: a record read with period 60 goes back with 1, even if
    // the user changed nothing and just confirmed the dialog.
    settings.log_period = 1;
    return Request<vqxs_device_log_write_function>(true, vqxw::IDS_DEVICE_REQ_WRITE_SETTINGS,
                                                   settings) == 1;
}

// The value is looked up once, here, so a later change of the configuration is not seen by this
// object. It stays 1 when there is no site, no node with the device's name, or no enable_av in
// that node.
CDeviceZT654::CDeviceZT654(vqxc::device *device, CSite *site) : CDeviceK480(device, site)
{
    if (site == nullptr)
        return;
    const std::string name = GetDeviceName();
    // The lambda borrows name and this, so it has to run before the constructor returns. The
    // configuration pointer is used only inside it.
    site->Config().WithServerConfig([&](const cfg_node_t *config) {
        cfg_iter_t it;
        cfg_children_begin(config, "device", &it);
        while (void *entry = cfg_iter_next_item(&it)) {
            const auto *node = static_cast<const cfg_node_t *>(entry);
            const char *n = cfg_get_value(config, node, "name");
            // A node without a name is skipped, as the null test must come before the comparison.
            // If two nodes carry the same name, the first one decides.
            if (n != nullptr && name == n) {
                enable_av_ = cfg_get_int(config, node, "enable_av", 1);
                return;
            }
        }
    });
}

// Needs both steps: the factory rows let the devices be constructed, and the view registration
// sets the template factories that IsCommandEnabled looks for before it offers the data view.
void DeviceRegisterK480(vqxw::doc_template_registry &templates, std::function<QMdiArea *()> area)
{
    DeviceFactoryRegisterRows(kK480Makers);
    K480RegisterViews(templates, std::move(area));
}

// Undoes only the factory rows, using the same table as the registration; the templates are not
// touched here.
void DeviceUnregisterK480()
{
    DeviceFactoryUnregisterRows(kK480Makers);
}
