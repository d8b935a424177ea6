// The real application object started once offscreen against an engine child whose starting
// configuration holds the demo site "Zaklad": a user variable "T", a MODBUS controller
// "Sterownik" with two writable registers in the group "Kotłownia", a radio receiver serving
// logger 1234, a ZT821 relay module, a named-input logger and an address-only module. Each test
// reaches one kind of window only through the program's own menus, commands and buttons, as an
// operator would: the site menu's "Konfiguracja zaawansowana" and "Konfiguracja podstawowa",
// their pages' buttons, the device list's "Edytuj", the site's configuration report and the main
// menu's "Kreator konfiguracji". Every window is checked to be the one expected and to show an
// item of the site's data (its variables, devices, groups, keys), then left with "Anuluj" (the
// engine's configuration stays as it was); the report and the profile export are written and
// their files read. The mushroom-house page comes last: it is reached only on a server of this
// computer, so the wizard's new server runs in the client. Under Xvfb (opwinapp_picture) each
// window is grabbed beside its script ("opwin_*.png" beside the test program) and checked to
// hold its text drawn.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QWindow>
#include <QToolButton>

#include <filesystem>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "alarmcond/alarm_action_dialogs.h"
#include "alarmcond/alarm_db_dialogs.h"
#include "alarmcond/alarm_device_dialogs.h"
#include "alarmcond/alarm_event_helper.h"
#include "alarmcond/alarm_event_var.h"
#include "alarmcond/alarm_general_dialog.h"
#include "alarmcond/alarm_log_dialog.h"
#include "alarmcond/alarm_out_add_dialog.h"
#include "alarmcond/alarm_report_dialog.h"
#include "alarmcond/alarm_sheet.h"
#include "controls/child_frame.h"
#include "controls/report_ctrl.h"
#include "devcfg/device_cumulative.h"
#include "devcfg/device_input_pages.h"
#include "devcfg/device_list_page.h"
#include "devcfg/device_modbus_page.h"
#include "devcfg/device_settings_pages.h"
#include "devcfg/device_sheet.h"
#include "devcfg/device_smesh_page.h"
#include "devcfg/modbus_dialog_windows.h"
#include "loggers/view_zt514_list.h"
#include "loggers/zt514_device.h"
#include "screens/collective_edit.h"
#include "screens/collective_view.h"
#include "screens/screen_docs.h"
#include "shell/app.h"
#include "shell/config_wizard.h"
#include "shell/config_wizard_mushroom.h"
#include "shell/config_wizard_profiles.h"
#include "shell/config_wizard_setup.h"
#include "shell/main_frame.h"
#include "shell/panel_tree.h"
#include "shell/shell_command_ids.h"
#include "client/inprocess.h"
#include "common/cfg.h"
#include "controls/config_tree.h"
#include "site/site.h"
#include "site/site_config.h"
#include "site/site_menu.h"
#include "site/var_link.h"
#include "srvcfg/advanced_sheet.h"
#include "srvcfg/config_vars_pages.h"
#include "srvcfg/mbs_page.h"
#include "srvcfg/odbc_page.h"
#include "srvcfg/site_sheet.h"
#include "srvcfg/srvcfg_string_ids.h"
#include "srvcfg/user_var_wizard.h"
#include "srvcfg/var_alias_dialog.h"
#include "srvcfg/var_binding_dialog.h"
#include "alarmcond/view_active_alarms.h"
#include "screens/collective_editor.h"
#include "screens/tests/screen_test_files.h"
#include "sitedlg/alarm_active_dialogs.h"
#include "sitedlg/tests/site_users_read.h"
#include "ui/message_box.h"
#include "ui/property_sheet.h"
#include "ui/strings.h"
#include "client/commands.h"
#include "db/table_types.h"
#include "logdata/log_notes.h"
#include "logdata/view_log_data.h"
#include "logdata/view_log_notes.h"
#include "site/site_note_types.h"
#include "sitedlg/note_def_dialog.h"
#include "sitedlg/note_item_dialog.h"
#include "app_engine_start.h"
#include "picture_support.h"
#include "shown_dialog_look.h"
#include "vqx_test.h"
#include "vqxc_server_child.h"
#include "logdata/view_note_editor.h"
#include "screens/screen_dialogs.h"
#include "screens/screen_list.h"
#include "screens/var_choice_dialogs.h"
#include "logdata/report_sheet.h"
#include "site/site_report_sheets.h"
#include "db/vqxdb.h"
#include "logdata/log_document.h"
#include "logdata/view_log_data.h"
#include "logdata/view_report_event.h"
#include "sitedlg/view_system_report.h"
#include "controls/client_config.h"
#include "controls/profile_view.h"
#include "controls/value_cell.h"
#include "site/vars_grid.h"
#include "site/view_vars.h"
#include "site/site_string_ids.h"
#include <QTableWidget>
#include "client/commands.h"
#include "controls/app_warning.h"
#include "sitedlg/calibration_add_dialog.h"
#include "sitedlg/calibration_dialog.h"
#include "sitedlg/log_messages_dialog.h"
#include "sitedlg/site_disconnect_dialog.h"
#include "sitedlg/site_users_dialog.h"
#include "sitedlg/sitedlg_string_ids.h"
#include <QToolBar>
#include "logdata/log_report_dialog.h"
#include "logdata/view_report_var.h"
#include "screens/screen_model.h"
#include "ui/command.h"
#include "logdata/view_camera_image.h"
#include "loggers/view_wifi_logger_list.h"
#include "loggers/zt512_device.h"
#include "loggers/view_zt516_data.h"
#include "loggers/view_zt512_status.h"
#include "channels.h"
#include <sys/socket.h>
#include "logdata/log_info_pack_dialog.h"
#include "logdata/view_info_pack.h"
#include "logdata/view_log_graph.h"
#include "logdata/report_sheet.h"
#include "info_pack_records.h"
#include "data_file_write.h"
#include "logdata/log_map_dialog.h"
#include "logdata/view_log_map.h"
#include "device/device_string_ids.h"
#include "loggers/view_zt522_data.h"
#include "loggers/zt522_device.h"
#include "loggers/cargo_logger_device.h"
#include "loggers/depot_logger_device.h"
#include "loggers/view_cargo_shipments.h"
#include "loggers/receiver_device.h"
#include "loggers/view_receiver_units.h"
#include "loggers/view_depot_logger_data.h"
#include "loggers/view_zt516lr_data.h"
#include "loggers/view_zt516lr_status.h"
#include "loggers/zt516lr_device.h"
#include "loggers/zt516_device.h"
#include "loggers/zt516_ext_data_dialog.h"
#include "loggers/zt516_power_dialogs.h"
#include "pty_pair.h"
#include "radio_base_emu.h"
#include "shown_dialog_look.h"
#include "loggers/view_zt514_status.h"
#include "loggers/zt514_config_sheet.h"
#include "loggers/zt514_ussd_dialog.h"
#include "test_paths.h"
#include "device/single_view_devices.h"
#include "loggers/view_cargo_terminals.h"
#include "loggers/view_depot_logger_status.h"
#include "loggers/view_receiver_status.h"
#include "loggers/view_vgb_single.h"
#include "loggers/view_zt505_data.h"
// The radio network's dialogs and the route's preceding-device dialog.
#include "loggers/config_smesh_prev.h"
#include "loggers/radio_broadcast_dialog.h"
#include "loggers/radio_finder_dialog.h"
#include "loggers/zt516_device.h"
#include "loggers/view_zt522_service.h"
#include "loggers/zt522_dialogs.h"
#include "loggers/ztdm9_card_import.h"
#include "loggers/ztdm9_device.h"
#include "opwin_zt522_peer.h"
#include "device/device_factory.h"
#include "controls/format.h"
#include "ztdm9_card_files.h"
// The ZT527 logger status tree and the Wi-Fi diagnostics view.
#include "loggers/view_wifi_debug.h"
#include "loggers/view_zt527_status.h"
#include "loggers/zt527_device.h"
#include "opwin_direct_logger.h"
#include "loggers/logger_settings_sheet.h"
#include "loggers/wifi_config_sheet.h"
#include "loggers/zt512_family.h"
#include "loggers/wifi_firmware_dialog.h"
#include "loggers/zt527_device.h"
#include "loggers/zt527_settings_sheet.h"
#include "test_paths.h"
#include "loggers/loggers_string_ids.h"
#include "loggers/zt516_log_settings_dialog.h"
#include "loggers/zt516_settings_dialog.h"
#include "loggers/wifi_firmware_dialog.h"
// The ZT620 controllers on their bus emulator: their device objects and dialogs.
#include "climate/col_group_pages.h"
#include "climate/col_water_dialog.h"
#include "climate/climate_sheets.h"
#include "climate/climate_string_ids.h"
#include "climate/climate_device_common.h"
#include "climate/zt620_device.h"
#include "climate/zt620_dialogs.h"
#include "opwin_zt620_peer.h"
// The ZT620A settings sheet and the ZT620C sheets.
#include "climate/zt620_settings_sheet.h"
#include "climate/zt620c_sheets.h"
// The ZT620A advanced settings sheet and the ZT620D settings sheet.
#include "climate/zt620_advanced_sheet.h"
#include "climate/zt620d_settings_sheet.h"
// The ZT620A set-up sheet.
#include "climate/zt620a_setup_sheet.h"
// The ZT620E settings and PID sheets.
#include "climate/zt620e_sheets.h"
// The ZT620A settings text dump's files.
#include <QTemporaryDir>
// The ZT622 settings sheet, reached by the ZT622 device objects through its slot.
#include "climate/zt622_floor_hum_dialog.h"
#include "climate/zt622_settings_sheet.h"
#include "records/zt622_layout.h"
#include <cstring>
// The ZT622 advanced settings sheet, reached through its editor slot.
#include "climate/zt622_advanced_sheet.h"
#include "climate/zt62x_sheets.h"
// The ZT622, ZT622S, ZT624 and ZT626 controllers on their emulators: their device objects,
// the state dialog and the firmware-load choice.
#include "climate/zt622_cond_dialog.h"
#include "climate/zt622_device.h"
#include "climate/zt624_device.h"
#include "opwin_zt62x_peer.h"
#include "device/device_common.h"
#include "device/view_update_report.h"
#include <fstream>
// The watering schedule and the watering and floor humidification group overviews.
#include "climate/col_group_views.h"
#include "climate/col_water_schedule_view.h"
#include "controls/value_cell.h"
// The ZT622 and ZT622S current-data, outputs and picture views.
#include "climate/zt622_view_model.h"
#include "climate/zt622_views.h"
// The ZT620A-D data views and the ZT620 debug view.
#include "climate/zt620_data_views.h"
// The ZT622 status report and the ZT624 and ZT626 data and status views.
#include "climate/zt62x_status_views.h"
#include "climate/zt620e_scheduler.h"
#include "climate/zt620e_views.h"
#include "controls/format.h"
// The ZT620A self-tuning view.
#include "climate/zt620a_tuning_view.h"
#include "device/view_helpers.h"
#include <QTabWidget>
// The site overviews of the ZT620A, ZT620C, ZT622 and ZT622S controllers.
#include "climate/zt620a_site_view.h"
#include "climate/zt620c_site_view.h"
#include "climate/zt622_site_view.h"
#include "climate/co2_site_view.h"
// The ZT432 configuration sheet, on the module's emulator.
#include "device/zt432_device.h"
#include "modules/zt432_config_sheet.h"
#include "opwin_zt432_peer.h"
// The ZT432 alarms and the ZT434 configuration dialogs, on the modules' emulator.
#include "device/zt432_device.h"
#include "modules/zt432_alarms_dialog.h"
#include "modules/zt434_config_dialog.h"
#include "opwin_zt43x_peer.h"
// The ZT420 logger's logging dialog and the ZT416's signalling dialog, each device on the
// modules' Modbus emulator on a pty pair.
#include "device/zt416_device.h"
#include "device/zt420_device.h"
#include "modules/zt420_dialogs.h"
#include "pty_pair.h"
#include "zt432_emu.h"

namespace {

struct opwin_zt42x_peer {
    vqx_test::pty_pair pty;
    zt432_emu::module module;
    std::unique_ptr<zt432_emu::server> server;
};

// The ZT420 (model 420, a ZT652 on input 1, logging every 75 minutes) or the ZT416 (model
// 416, buzzer on with postponement, relay on without), made on first use and kept for the
// program's run; the engine's path ("serial:/dev/vqx-none" when socat could not run).
inline std::string opwin_zt42x_path(bool zt420)
{
    static opwin_zt42x_peer peers[2];
    opwin_zt42x_peer &p = peers[zt420 ? 0 : 1];
    if (!p.server && p.pty.ok()) {
        if (zt420) {
            p.module.model = 420;
            p.module.input_registers[0] = 0x0420, p.module.input_registers[1] = 0x0104;
            p.module.input_registers[2] = 4242, p.module.input_registers[104] = 1;
            p.module.registers[2000] = 75;
        } else {
            p.module.model = 416;
            p.module.input_registers[0] = 0x0416, p.module.input_registers[1] = 0x4105;
            p.module.input_registers[2] = 1234;
            p.module.registers[6] = 1, p.module.registers[7] = 2;
        }
        p.server = std::make_unique<zt432_emu::server>(p.module);
        if (p.server->start_rtu(vqx_test::pty_pair::target(p.pty.first()), 19200, 'E') != 0)
            return "serial:/dev/vqx-none";
    }
    return p.server ? "serial:" + vqx_test::pty_pair::target(p.pty.second()) : std::string("serial:/dev/vqx-none");
}

} // namespace
// The ZT418 and ZT428 dialogs, their devices on the emulators.
#include "ahex_emu.h"
#include "device/zt416_device.h"
#include "device/zt428_device.h"
#include "modules/zt418_dialogs.h"
#include "modules/zt428_dialogs.h"
#include "zt7e_emu.h"

// A ZT418 regulator (kind 2) on the hex-line emulator and a ZT428 converter on the 0x7E
// emulator, each on its own pty pair served for the whole run.
inline std::string opwin_zt418_path()
{
    static vqx_test::pty_pair pair;
    static ahex_emu::emu_server server;
    static const bool started = [] {
        server.use_regulator();
        server.set_pace(10);
        server.with_regulator([](ahex_emu::emu_regulator &r) { r.model_byte = 0; });
        return pair.ok() && server.start_tty(pair.first());
    }();
    EXPECT_TRUE(started);
    return "serial:" + pair.second();
}
inline std::string opwin_zt428_path()
{
    static vqx_test::pty_pair pair;
    static zt7e_emu::zt428_module module;
    static zt7e_emu::server server{module};
    static const bool started = pair.ok() && server.start_tty(pair.first());
    EXPECT_TRUE(started);
    return "serial:" + pair.second();
}
// The ZT645 recorder on its panel emulator: its logging settings dialog.
#include <QCheckBox>

#include "ahex_emu.h"
#include "device/zt645_device.h"
#include "modules/zt645_settings_dialogs.h"
// The ZT645 panel recorder on its emulator: its information and panel display dialogs.
#include "ahex_emu.h"
#include "device/zt645_device.h"
// The communication settings sheet and the display boards' settings.
#include "device/single_view_devices.h"
#include "device/zt428_device.h"
#include "modules/comm_settings_sheet.h"
#include "modules/display_dialogs.h"

namespace {

namespace fs = std::filesystem;
using namespace clientwin_test;
using run = vqxw::dialog_script::run;
using look_t = std::function<void(vqxw::dialog &)>;

// Every text a window shows: its labels, edits, buttons, lists' items and tables' cells.
QStringList opwin_texts(QWidget *w)
{
    QStringList out;
    for (QWidget *c : w->findChildren<QWidget *>()) {
        if (auto *l = qobject_cast<QLabel *>(c)) out << l->text();
        if (auto *e = qobject_cast<QLineEdit *>(c)) out << e->text();
        if (auto *b = qobject_cast<QAbstractButton *>(c)) out << b->text();
        if (auto *box = qobject_cast<QComboBox *>(c))
            for (int i = 0; i < box->count(); ++i) out << box->itemText(i);
        if (auto *tree = qobject_cast<QTreeWidget *>(c)) {
            for (QTreeWidgetItemIterator it(tree); *it; ++it)
                for (int col = 0; col < tree->columnCount(); ++col) out << (*it)->text(col);
        }
        if (auto *report = qobject_cast<CReportCtrl *>(c))
            for (int row = 0; row < report->GetRowCount(); ++row)
                for (int col = 0; col < report->GetColumnCount(); ++col)
                    out << QString::fromStdString(report->GetItemText(report->GetItemFromRow(row), col));
    }
    return out;
}

// Whether the window shows marker as one of its texts (a list's item, a field, a label).
bool opwin_shows(QWidget *w, const QString &marker) { return opwin_texts(w).contains(marker); }

// The sheet turned to the page of form id.
look_t opwin_page(unsigned id)
{
    return [id](vqxw::dialog &d) {
        auto &s = static_cast<vqxw::property_sheet &>(d);
        const int at = s.FindPage(id);
        ASSERT_GE(at, 0) << id;
        ASSERT_TRUE(s.SetActivePage(at)) << id;
    };
}

// The button of the sheet's page in front clicked (pages share button ids: the sheet's own
// search could find another page's button).
look_t opwin_click(unsigned id)
{
    return [id](vqxw::dialog &d) {
        vqxw::property_page *page = static_cast<vqxw::property_sheet &>(d).GetActivePage();
        ASSERT_NE(page, nullptr);
        auto *button = page->Control<QAbstractButton>(id);
        ASSERT_NE(button, nullptr) << id;
        ASSERT_TRUE(button->isEnabled()) << id;
        button->click();
    };
}

// The radio button of the wizard's page in front chosen (the pages share radio ids).
look_t opwin_wizard_radio(unsigned id)
{
    return [id](vqxw::dialog &d) {
        CNewWizPage *page = static_cast<CDialogConfigWizard &>(d).GetActivePage();
        ASSERT_NE(page, nullptr);
        auto *radio = page->Control<QAbstractButton>(id);
        ASSERT_NE(radio, nullptr) << page->Id() << " " << id;
        ASSERT_TRUE(radio->isEnabled()) << page->Id() << " " << id;
        radio->click();
    };
}

// The menu entry of the command, as the user opens its menu and chooses it.
bool opwin_menu(CApp &app, unsigned id)
{
    QAction *action = app.MainFrame()->CommandAction(static_cast<int>(id));
    if (action == nullptr) return false;
    for (QObject *owner : action->associatedObjects())
        if (auto *menu = qobject_cast<QMenu *>(owner)) emit menu->aboutToShow();
    if (!action->isEnabled()) return false;
    action->trigger();
    return true;
}

// Under Xvfb: the dialog shown beside its script, the screen grabbed as name (beside the test
// program, for a person to look at) and checked to hold the dialog's text drawn (dark pixels of
// its labels and lists). Nothing without a picture display.
void opwin_shot(vqxw::dialog &d, const std::string &name)
{
    if (!vqxc_test::picture_in_process()) return;
    const vqxc_test::shown_beside_script shown(d, QPoint(40, 40));
    EXPECT_TRUE(shown.exposed()) << name;
    const QImage shot = vqxc_test::picture_grab_screen(name.c_str());
    ASSERT_FALSE(shot.isNull()) << name;
    const QRect on_screen = QRect(d.mapToGlobal(QPoint(0, 0)), d.size()).intersected(shot.rect());
    const int ink = vqxc_test::picture_count(shot, on_screen, [](QColor c) { return c.lightness() < 100; });
    EXPECT_GT(ink, 300) << name;
}

// One window reached: its template id, its class, whether it showed the marker.
struct opwin_seen {
    unsigned id = 0;
    bool marked = false;
    QStringList texts;
};

// A look that records the dialog and whether it shows marker.
look_t opwin_record(opwin_seen *seen, const QString &marker)
{
    return [seen, marker](vqxw::dialog &d) {
        seen->id = d.TemplateId();
        seen->texts = opwin_texts(&d);
        seen->marked = opwin_shows(&d, marker);
        opwin_shot(d, "opwin_" + std::to_string(seen->id) + ".png");
    };
}

// The engine's user-screen directory, for the suite.
const fs::path &opwin_screens_dir()
{
    static vqx_test::temp_dir dir("opwin-screens-");
    return dir.path();
}

// The server's copy of "Ekran 1": one value field on the site's "T", on its own colour.
void opwin_screen_one(CCollectiveScreen &screen, const std::string &site)
{
    screen.name = "Ekran 1";
    screen.version = 7;
    screen.background_mode = 1;
    screen.color = ScreenRgb(200, 220, 240);
    CCollectiveControlType field;
    field.control_type = COLLECTIVE_CONTROL_TYPE_EDIT;
    field.SetDefaults();
    field.control_id = 1;
    field.AddVarName(site + "/T");
    screen.records.push_back(field);
}

// Stores the screen as the first server's "Ekran 1" in the engine's user-screen directory.
void opwin_save_screen_one(const CCollectiveScreen &screen)
{
    screen_test_save_folder(opwin_screens_dir() / "1" / "Ekran 1", screen);
}

// Selects the browser's page of the table type; rows: its list.
void opwin_browser_page(CViewLogData &browser, int32_t type, CReportCtrl *&rows)
{
    const int page = browser.Browser().PageIndex(type);
    ASSERT_GE(page, 0);
    browser.SelectPage(page);
    rows = browser.PageList(page);
    ASSERT_NE(rows, nullptr);
}

// Closes the frame the window stands in (a frame left open stays over the windows the next
// tests grab).
void opwin_close_frame_of(QWidget *window)
{
    for (QWidget *w = window->parentWidget(); w != nullptr; w = w->parentWidget())
        if (dynamic_cast<CChildFrame *>(w) != nullptr) {
            w->close();
            return;
        }
}

// Rebuilds the panel and opens its last entry the test picks, as a double click does; null
// when the panel has none.
template <class Pick>
QTreeWidgetItem *opwin_open_panel_entry(CPanelTree &panel, Pick pick)
{
    panel.Rebuild();
    QTreeWidgetItem *entry = nullptr;
    for (QTreeWidgetItemIterator it(panel.Tree()); *it; ++it)
        if (const panel_item_t *rec = panel.Record(*it); rec != nullptr && pick(*rec, *it)) entry = *it;
    if (entry != nullptr) {
        panel.Tree()->setCurrentItem(entry);
        panel.RunSelected();
    }
    return entry;
}

class AppOperatorWindows : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (vqxc_test::picture_in_process()) vqxc_test::picture_fixed_look();
        vqxc_test::server_options options;
        options.rows = {
            {"site", "name", "Zaklad"},
            {"site", "alias", "Zaklad"},
            {"user_var/1", "name", "T"},
            {"user_var/1", "info", "x3.1|C|888.8|6|4|f830|157c|7fff|d7|0"},
            {"user_var/1", "type", "1"},
            // Logged every second: the history of the variable report.
            {"user_var/1", "log", "1"},
            // The accounts' ids and names: the screen editor's users dialog lists them.
            {"user/1", "id", "1"},
            {"user/1", "name", "Ola Nowak"},
            {"user/2", "id", "2"},
            {"user/2", "name", "Administrator"},
            // The controller: two holding registers of one group.
            {"device/1", "id", "1"},
            {"device/1", "name", "Sterownik"},
            {"device/1", "type", "MODBUS_UNIVERSAL"},
            {"device/1", "path", "inet:127.0.0.1/9"},
            {"device/1", "modbus_address", "17"},
            {"device/1", "modbus_record_count", "2"},
            {"device/1", "modbus_name0", "T1"},
            {"device/1", "modbus_reg0", "0"},
            {"device/1", "modbus_read_code0", "3"},
            {"device/1", "modbus_type0", "4"},
            {"device/1", "id_group0", "1"},
            {"device/1", "modbus_read_only0", "0"},
            {"device/1", "modbus_name1", "T2"},
            {"device/1", "modbus_reg1", "1"},
            {"device/1", "modbus_read_code1", "3"},
            {"device/1", "modbus_type1", "4"},
            {"device/1", "id_group1", "1"},
            {"device/1", "modbus_read_only1", "0"},
            {"device/1", "group_count", "1"},
            {"device/1", "group_name0", "Kotłownia"},
            {"device/1", "group_id0", "1"},
            {"device/2", "id", "2"},
            {"device/2", "name", "Odbiornik"},
            {"device/2", "type", "ZT516"},
            {"device/2", "path", "serial:/dev/vqx-none"},
            {"device/2", "address0", "1234"}, // the logger it serves, sending to it directly
            {"device/2", "prev0", "0"},
            {"device/3", "id", "3"},
            {"device/3", "name", "Przekaznik"},
            {"device/3", "type", "ZT821"},
            {"device/3", "path", "serial:/dev/vqx-none"},
            {"device/4", "id", "4"},
            {"device/4", "name", "Wejscia"},
            {"device/4", "type", "ZT416"},
            {"device/4", "path", "serial:/dev/vqx-none"},
            {"device/4", "input1", "Piec"},
            {"device/5", "id", "5"},
            {"device/5", "name", "Modul"},
            {"device/5", "type", "ZT432"},
            {"device/5", "path", "inet:127.0.0.1/9"},
            {"device/5", "address", "23"},
            // An alarm of the active alarms window: T above 25.
            {"alarm/action/40", "type", "var"},
            {"alarm/action/40", "alarm_name", "Piec"},
            {"alarm/action/40", "var_name", "T"},
            {"alarm/action/40", "var_cond", ">"},
            {"alarm/action/40", "var_value", "25"},
            {"alarm/action/40", "var_hysteresis", "0"},
            // One user screen, its file written by the test that opens it.
            {"site", "dir_collective", opwin_screens_dir().string()},
            {"collective_screen/1", "name", "Ekran 1"},
            {"collective_screen/1", "version", "7"},
            // An e-mail output the alarm dialogs' outputs list offers.
            {"alarm/out/1", "id", "1"},
            {"alarm/out/1", "name", "Poczta"},
            {"alarm/out/1", "type", "email"},
            {"alarm/out/1", "mode", "smtp"},
            {"alarm/out/1", "smtp_host", "127.0.0.1"},
            // A vehicle's position, logged every second: the map of the database browser.
            {"user_var/22", "name", "LAT"},
            {"user_var/22", "info", "x3.1|deg|888.8|42|4|f830|157c|7fff|d7|4"},
            {"user_var/22", "type", "1"},
            {"user_var/22", "log", "1"},
            {"user_var/23", "name", "LON"},
            {"user_var/23", "info", "x3.1|deg|888.8|43|4|f830|157c|7fff|d7|4"},
            {"user_var/23", "type", "1"},
            {"user_var/23", "log", "1"},
            // A Wi-Fi logger panel on a loopback port no logger reports to.
            {"device/6", "id", "6"},
            {"device/6", "name", "Panel WiFi"},
            {"device/6", "type", "ZT512"},
            {"device/6", "path", "udps:127.0.0.1/" + std::to_string(vqx_test::free_loopback_port(SOCK_DGRAM))},
            // A GSM logger on a direct line that is not there: its list view opens empty.
            {"device/14", "id", "14"},
            {"device/14", "name", "Stacje GSM"},
            {"device/14", "type", "ZT514"},
            {"device/14", "path", "serial:/dev/vqx-none"},
            // A ZT522 logger on a line that is not there: its data view opens with its cells off.
            {"device/15", "id", "15"},
            {"device/15", "name", "Drukarka ZT522"},
            {"device/15", "type", "ZT522"},
            {"device/15", "path", "serial:/dev/vqx-none"},
            // A storage logger and a shipment terminals' device on loopback ports nothing
            // reports to: their views open without data.
            {"device/16", "id", "16"},
            {"device/16", "name", "Magazyn"},
            {"device/16", "type", "DEPOT-LOGGER"},
            {"device/16", "path", "udps:127.0.0.1/" + std::to_string(vqx_test::free_loopback_port(SOCK_DGRAM))},
            {"device/17", "id", "17"},
            {"device/17", "name", "Ladunki"},
            {"device/17", "type", "CARGO-LOGGER"},
            {"device/17", "path", "udps:127.0.0.1/" + std::to_string(vqx_test::free_loopback_port(SOCK_DGRAM))},
            // A receiver of transport units on a loopback port no unit reports to.
            {"device/18", "id", "18"},
            {"device/18", "name", "Odbiornik VQA"},
            {"device/18", "type", "VQA"},
            {"device/18", "path", "udps:127.0.0.1/" + std::to_string(vqx_test::free_loopback_port(SOCK_DGRAM))},
            // The long-range radio network whose interface is not there: its configured logger.
            {"device/36", "id", "36"},
            {"device/36", "name", "Daleki"},
            {"device/36", "type", "ZT529"},
            {"device/36", "path", "serial:/dev/vqx-none"},
            {"device/36", "address0", "4321"},
            {"device/36", "prev0", "0"},
            // A radio network on its base-station emulator (a pty the emulator serves for the
            // whole run): a temperature and humidity logger (33) and one with a 0-10 V input
            // (52); its commands open the network's dialogs.
            {"device/40", "id", "40"},
            {"device/40", "name", "Siec radiowa"},
            {"device/40", "type", "ZT516"},
            {"device/40", "path", [] {
                 static vqx_test::pty_pair pair;
                 static radio_base_emu::base base;
                 static const bool nodes = [] {
                     std::vector<uint8_t> payload(36, 0);
                     payload[0] = 1;
                     payload[1] = 115;
                     payload[4] = 215, payload[6] = 0xC8, payload[7] = 0x01;
                     base.nodes[33].flags = 0x20;
                     base.nodes[33].firmware = 115;
                     base.nodes[33].read_all = payload;
                     payload[0] = 2;
                     base.nodes[52].sensor_kind = 2;
                     base.nodes[52].firmware = 115;
                     base.nodes[52].read_all = payload;
                     return true;
                 }();
                 static radio_base_emu::server server(base);
                 static const bool started =
                     nodes && pair.ok() &&
                     server.start_rtu(vqx_test::pty_pair::target(pair.first()), 19200, 'E') == 0;
                 EXPECT_TRUE(started);
                 return "serial:" + vqx_test::pty_pair::target(pair.second());
             }()},
            {"device/40", "address1", "33"},
            {"device/40", "address2", "52"},
            {"device/40", "check_period", "1"},
            {"device/40", "auto_log_read", "0"},
            // GSM loggers on a loopback port the test's logger emulator reports to.
            {"device/34", "id", "34"},
            {"device/34", "name", "Stacje polowe"},
            {"device/34", "type", "ZT514"},
            {"device/34", "path", "udps:127.0.0.1/" + std::to_string(vqx_test::free_loopback_port(SOCK_DGRAM))},
            // The status trees, the unit window and the terminals list: a VOYAGE-LOGGER-B
            // receiver on a loopback port no unit reports to, and a ZT505 sensor no reading
            // reaches.
            {"device/42", "id", "42"},
            {"device/42", "name", "Odbiornik VGB"},
            {"device/42", "type", "VOYAGE-LOGGER-B"},
            {"device/42", "path", "udps:127.0.0.1/" + std::to_string(vqx_test::free_loopback_port(SOCK_DGRAM))},
            {"device/43", "id", "43"},
            {"device/43", "name", "Czujnik BLE"},
            {"device/43", "type", "ZT505"},
            {"device/43", "path", "ble:"},
            {"device/43", "sn", "0050A101"},
            // A radio network on a line that is not there, configured with two loggers (the
            // first reached through the second): its dialogs open on the connected site.
            {"device/38", "id", "38"},
            {"device/38", "name", "Siec bez linii"},
            {"device/38", "type", "ZT516"},
            {"device/38", "path", "serial:/dev/vqx-none"},
            {"device/38", "address0", "5"},
            {"device/38", "prev0", "9"},
            {"device/38", "address1", "9"},
            {"device/38", "prev1", "0"},
            // A ZT522 logger on the test's emulator (a pty pair) and a ZT424 module nobody answers.
            {"device/46", "id", "46"},
            {"device/46", "name", "Drukarka serwisowa"},
            {"device/46", "type", "ZT522"},
            {"device/46", "path", opwin_zt522_path()},
            {"device/47", "id", "47"},
            {"device/47", "name", "Modul kart"},
            {"device/47", "type", "ZT424"},
            {"device/47", "path", "udps:127.0.0.1/" + std::to_string(vqx_test::free_loopback_port(SOCK_DGRAM))},
            // A ZT527 Wi-Fi logger on a direct line (opwin_direct_logger.h): the engine on one end
            // of a pty pair, the logger emulator put on the other by the test that wants it.
            {"device/33", "id", "33"},
            {"device/33", "name", "Rejestrator ZT527"},
            {"device/33", "type", "ZT527"},
            {"device/33", "path", opwin_direct_logger::path()},
            // A Wi-Fi logger panel an emulated logger reports to: its logger settings sheet.
            {"device/30", "id", "30"},
            {"device/30", "name", "Panel ustawien"},
            {"device/30", "type", "ZT512"},
            {"device/30", "path", "udps:127.0.0.1/" + std::to_string(vqx_test::free_loopback_port(SOCK_DGRAM))},
            // A ZT527 system no logger reports to: its logger settings sheet's opener.
            {"device/31", "id", "31"},
            {"device/31", "name", "System ustawien"},
            {"device/31", "type", "ZT527"},
            {"device/31", "path", "udps:127.0.0.1/" + std::to_string(vqx_test::free_loopback_port(SOCK_DGRAM))},
            // A ZT527 logger with an old Wi-Fi module on its own direct line: its firmware dialog.
            {"device/48", "id", "48"},
            {"device/48", "name", "Rejestrator starego modulu"},
            {"device/48", "type", "ZT527"},
            {"device/48", "path", opwin_old_module_logger::path()},
            // The ZT620 controllers A to E on one bus served by the emulator (opwin_zt620_peer.h).
            {"device/49", "id", "49"},
            {"device/49", "name", "Hala ZT620A"},
            {"device/49", "type", "ZT620A"},
            {"device/49", "path", opwin_zt620_path()},
            {"device/49", "address", "1"},
            {"device/50", "id", "50"},
            {"device/50", "name", "Hala ZT620B"},
            {"device/50", "type", "ZT620B"},
            {"device/50", "path", opwin_zt620_path()},
            {"device/50", "address", "5"},
            {"device/51", "id", "51"},
            {"device/51", "name", "Tunel ZT620C"},
            {"device/51", "type", "ZT620C"},
            {"device/51", "path", opwin_zt620_path()},
            {"device/51", "address", "2"},
            {"device/52", "id", "52"},
            {"device/52", "name", "Nawilzanie ZT620D"},
            {"device/52", "type", "ZT620D"},
            {"device/52", "path", opwin_zt620_path()},
            {"device/52", "address", "3"},
            {"device/53", "id", "53"},
            {"device/53", "name", "Komora ZT620E"},
            {"device/53", "type", "ZT620E"},
            {"device/53", "path", opwin_zt620_path()},
            {"device/53", "address", "4"},
            // The ZT622 (M and S), ZT624 and ZT626 controllers on their emulators.
            {"device/57", "id", "57"},
            {"device/57", "name", "Hala ZT622M"},
            {"device/57", "type", "ZT622"},
            {"device/57", "path", opwin_zt62x_path(opwin_zt62x().m)},
            {"device/57", "address", "1"},
            {"device/58", "id", "58"},
            {"device/58", "name", "Hala ZT622S"},
            {"device/58", "type", "ZT622S"},
            {"device/58", "path", opwin_zt62x_path(opwin_zt62x().s)},
            {"device/58", "address", "1"},
            {"device/59", "id", "59"},
            {"device/59", "name", "Komora ZT624"},
            {"device/59", "type", "ZT624"},
            {"device/59", "path", opwin_zt62x_path(opwin_zt62x().z624)},
            {"device/59", "address", "3"},
            {"device/60", "id", "60"},
            {"device/60", "name", "Komora ZT626"},
            {"device/60", "type", "ZT626"},
            {"device/60", "path", opwin_zt62x_path(opwin_zt62x().z626)},
            {"device/60", "address", "4"},
            // The ZT432 I/O module on its emulator (opwin_zt432_peer.h).
            {"device/61", "id", "61"},
            {"device/61", "name", "Koncentrator ZT432"},
            {"device/61", "type", "ZT432"},
            {"device/61", "path", opwin_zt432_path()},
            // A ZT432 and a ZT434 on the modules' emulator (opwin_zt43x_peer.h).
            {"device/63", "id", "63"},
            {"device/63", "name", "Koncentrator alarmow"},
            {"device/63", "type", "ZT432"},
            {"device/63", "path", opwin_zt43x_path(false)},
            {"device/64", "id", "64"},
            {"device/64", "name", "Przetwornik ZT434"},
            {"device/64", "type", "ZT434"},
            {"device/64", "path", opwin_zt43x_path(true)},
            // The ZT420 logger and the ZT416 panel on the modules' emulator: their dialogs.
            {"device/65", "id", "65"},
            {"device/65", "name", "Rejestrator ZT420"},
            {"device/65", "type", "ZT420"},
            {"device/65", "path", opwin_zt42x_path(true)},
            {"device/66", "id", "66"},
            {"device/66", "name", "Panel ZT416"},
            {"device/66", "type", "ZT416"},
            {"device/66", "path", opwin_zt42x_path(false)},
            // The ZT418 regulator and the ZT428 converter on their emulators: their dialogs.
            {"device/67", "id", "67"},
            {"device/67", "name", "Regulator ZT418"},
            {"device/67", "type", "ZT418"},
            {"device/67", "path", opwin_zt418_path()},
            {"device/67", "poll_period", "200"},
            {"device/68", "id", "68"},
            {"device/68", "name", "Deszczomierz ZT428"},
            {"device/68", "type", "ZT428"},
            {"device/68", "path", opwin_zt428_path()},
            {"device/68", "auto_sync_clock", "0"},
            // A ZT645 panel recorder on the ASCII-hex panel emulator (a pty the emulator serves
            // for the whole run): its logging settings dialog.
            {"device/69", "id", "69"},
            {"device/69", "name", "Panel ZT645"},
            {"device/69", "type", "ZT645"},
            {"device/69", "path", [] {
                 static vqx_test::pty_pair pair;
                 static ahex_emu::emu_server server;
                 server.with_panel([](ahex_emu::emu_panel &p) {
                     p.model = "0645";
                     p.clock = static_cast<uint32_t>(time(nullptr)) - 946684800u;
                     p.pages.assign(4, std::vector<uint8_t>(256, 0xFF));
                 });
                 static const bool started = pair.ok() && server.start_tty(pair.first());
                 EXPECT_TRUE(started);
                 return "serial:" + pair.second();
             }()},
            {"device/69", "auto_log_read", "0"},
            {"device/69", "auto_sync_clock", "0"},
            // The ZT645 panel recorder on its ASCII-hex emulator over a pty pair, firmware 2.05.
            {"device/71", "id", "71"},
            {"device/71", "name", "Panel ZT645 serwis"},
            {"device/71", "type", "ZT645"},
            {"device/71", "path", [] {
                 static vqx_test::pty_pair pair;
                 static ahex_emu::emu_server server;
                 server.with_panel([](ahex_emu::emu_panel &p) {
                     p.model = "0645";
                     p.fw_major = 2;
                     p.fw_minor = 5;
                     p.clock = static_cast<uint32_t>(time(nullptr)) - 946684800u;
                     p.pages.assign(8, std::vector<uint8_t>(256, 0xFF));
                 });
                 const bool ok = pair.ok() && server.start_tty(pair.first());
                 return ok ? "serial:" + pair.second() : std::string("serial:/dev/vqx-none");
             }()},
            {"device/71", "auto_log_read", "0"},
            {"device/71", "auto_sync_clock", "0"},
            // The communication settings sheet's and the display board's devices: a ZT428 at a
            // dead port, a ZT140 board on a pty the engine only writes to.
            {"device/75", "id", "75"},
            {"device/75", "name", "Przetwornik"},
            {"device/75", "type", "ZT428"},
            {"device/75", "path", "serial:/dev/vqx-none"},
            {"device/76", "id", "76"},
            {"device/76", "name", "Tablica"},
            {"device/76", "type", "ZT140"},
            {"device/76", "path", [] {
                 static vqx_test::pty_pair pair;
                 return "serial:" + vqx_test::pty_pair::target(pair.first());
             }()},
            {"device/76", "var1", "T"},
        };
        start_ = std::make_unique<app_engine_start>("clapp-opwin-", options);
        start_->Start();
        started_ = !::testing::Test::HasFatalFailure() && start_->site != nullptr;
    }
    static void TearDownTestSuite() { start_.reset(); }

    void SetUp() override
    {
        ASSERT_TRUE(started_) << (start_ ? start_->server.output() : std::string());
        ASSERT_TRUE(app_engine_wait([] { return start_->site->IsConnected(true); })) << start_->server.output();
        // The site opened its start views when it connected (the overviews of its climate
        // controllers): counted once, then closed, so that every test finds the main frame's
        // area as an operator who closed them.
        if (!start_views_closed_) {
            start_views_closed_ = true;
            for (QMdiSubWindow *sub : App().MainFrame()->MdiArea()->subWindowList()) {
                if (auto *frame = qobject_cast<CChildFrame *>(sub); frame != nullptr && frame->View() != nullptr)
                    start_views_ << frame->View()->objectName();
                sub->close();
            }
            QCoreApplication::processEvents();
        }
    }

    static CApp &App() { return *start_->app; }
    static inline bool start_views_closed_ = false;
    static inline QStringList start_views_;
    static CSite &Site() { return *start_->site; }

    // What a sheet opened by a device's menu command showed before it was cancelled: its
    // caption, page count and active page (`more` looks at the rest), the dialogs run and the
    // texts of the boxes shown.
    struct cancelled_sheet {
        QString title;
        int pages = 0, shown = -1;
        std::vector<vqxw::dialog_script::shown> dialogs;
        std::string boxes;
    };
    static cancelled_sheet CancelSheet(const char *device, int command,
                                       const std::function<void(vqxw::dialog &)> &more = {})
    {
        cancelled_sheet seen;
        const int id = DeviceCommandId(QString::fromUtf8(device), command);
        EXPECT_NE(id, 0) << device << " " << command;
        if (id == 0) return seen;
        run user;
        user.look([&](vqxw::dialog &d) {
                auto &sheet = static_cast<vqxw::property_sheet &>(d);
                seen.title = d.windowTitle();
                seen.pages = sheet.GetPageCount();
                seen.shown = sheet.GetActiveIndex();
                std::string shot = std::string("opwin_sheet_") + device + "_" + std::to_string(command) + ".png";
                std::replace(shot.begin(), shot.end(), ' ', '_');
                opwin_shot(d, shot);
                if (more) more(d);
            })
            .press(vqxw::IDCANCEL);
        vqxw::dialog_script script{user};
        vqxw::message_box_script boxes;
        EXPECT_TRUE(App().MainFrame()->OnCommand(id));
        for (const auto &b : boxes.boxes()) seen.boxes += b.text.toStdString() + "|";
        seen.dialogs = script.dialogs();
        return seen;
    }

    // A climate controller's sheet opened from its menu once the controller's program runs, and
    // cancelled: one dialog, answered Cancel, no box shown.
    static cancelled_sheet CancelRunningSheet(const char *device, int command)
    {
        auto *controller = dynamic_cast<CDeviceClimate *>(FindDeviceByName(Site(), device));
        EXPECT_NE(controller, nullptr) << device;
        if (controller == nullptr) return {};
        EXPECT_TRUE(app_engine_wait([&] { return controller->IsProgramRunning(); }))
            << start_->server.output();
        cancelled_sheet seen = CancelSheet(device, command);
        EXPECT_EQ(seen.dialogs.size(), 1u) << seen.boxes;
        for (const auto &d : seen.dialogs) {
            EXPECT_EQ(d.result, vqxw::IDCANCEL);
            EXPECT_FALSE(d.unanswered);
        }
        EXPECT_TRUE(seen.boxes.empty()) << seen.boxes;
        return seen;
    }

    // The site command run with the runs given (the first the command's own sheet); every
    // dialog run answered, no message box shown unless boxes is given.
    static std::vector<vqxw::dialog_script::shown> Command(int site_command, std::vector<run> runs,
                                                           std::vector<QString> *boxes_shown = nullptr)
    {
        const int id = app_engine_site_command_id(Site(), site_command);
        EXPECT_NE(id, 0) << site_command;
        vqxw::dialog_script script;
        for (run &r : runs) script.push(std::move(r));
        vqxw::message_box_script boxes;
        EXPECT_TRUE(App().MainFrame()->OnCommand(id));
        EXPECT_EQ(script.left(), 0u);
        for (const auto &shown : script.dialogs()) {
            EXPECT_FALSE(shown.unanswered) << shown.dialog.toStdString();
            EXPECT_TRUE(shown.missing.isEmpty()) << shown.dialog.toStdString() << " "
                                                 << shown.missing.join(',').toStdString();
        }
        for (const auto &b : boxes.boxes()) {
            if (boxes_shown != nullptr)
                boxes_shown->push_back(b.text);
            else
                ADD_FAILURE() << b.text.toStdString();
        }
        return script.dialogs();
    }

    // The device list of the basic sheet with the device's row selected.
    static look_t DeviceRow(const char *name)
    {
        return [name](vqxw::dialog &d) {
            auto &s = static_cast<vqxw::property_sheet &>(d);
            const int at = s.FindPage(CDialogConfigSiteDevices::IDD);
            ASSERT_GE(at, 0);
            ASSERT_TRUE(s.SetActivePage(at));
            auto *page = dynamic_cast<CDialogConfigSiteDevices *>(s.GetPage(at));
            ASSERT_NE(page, nullptr);
            CReportCtrl *list = page->List();
            int found = -1;
            for (int item = 0; item < list->GetItemCount(); item++)
                if (list->GetItemText(item, 0) == name) found = list->GetRowFromItem(item);
            ASSERT_GE(found, 0) << name;
            list->SelectItems(found, found, true, false, false, true);
        };
    }

    // The variable "T" at 30.0 (in tenths of a degree) raises the alarm "Piec"; the command id
    // then opens the site's active alarms window, the only one, answered in view.
    static void OpenActiveAlarms(int id, CViewActiveAlarms *&view)
    {
        const uint8_t hot[VQXC_VARIABLE_VALUE_SIZE] = {300 & 0xff, 300 >> 8, 0, 0, 0};
        ASSERT_EQ(Site().Screens().SetVariable("T", hot, true), 0) << start_->server.output();
        ASSERT_TRUE(App().MainFrame()->OnCommand(id));
        const QList<CViewActiveAlarms *> views = App().MainFrame()->findChildren<CViewActiveAlarms *>();
        ASSERT_EQ(views.size(), 1);
        view = views.front();
    }

    // A view profile of one window added to the client's configuration and opened from the
    // navigation panel's profile entry (null when the entry is not there); RemoveProfile takes
    // it out of the configuration again.
    static QTreeWidgetItem *OpenProfile(const char *name, const CProfileView::ProfileWnd &window)
    {
        auto profile = std::make_unique<CProfileView>();
        profile->m_name = name;
        profile->m_windows.push_back(window);
        GetClientConfig()->m_profiles.push_back(std::move(profile));
        auto *panel = dynamic_cast<CPanelTree *>(App().MainFrame()->Panel());
        if (panel == nullptr) return nullptr;
        const QString wanted = QString::fromUtf8(name);
        return opwin_open_panel_entry(*panel, [&wanted](const panel_item_t &rec, QTreeWidgetItem *item) {
            return rec.kind == PANEL_PROFILE && item->data(0, Qt::UserRole).toString() == wanted;
        });
    }
    static void RemoveProfile(const char *name)
    {
        auto &profiles = GetClientConfig()->m_profiles;
        for (auto it = profiles.begin(); it != profiles.end(); ++it)
            if ((*it)->m_name == name) {
                profiles.erase(it);
                return;
            }
    }

    // "Baza danych" from the site's menu: the site's browser (browser), once its page of the
    // table type lists a row whose name contains name, with that row selected; its "Raport"
    // button (report), enabled.
    static void OpenBrowserRow(int32_t type, const QString &name, CViewLogData *&browser, QToolButton *&report)
    {
        const int id = app_engine_site_command_id(Site(), SITE_CMD_DATABASE);
        ASSERT_NE(id, 0);
        ASSERT_TRUE(App().MainFrame()->OnCommand(id));
        int page = -1, row = -1;
        ASSERT_TRUE(app_engine_wait([&] {
            const QList<CViewLogData *> views = App().MainFrame()->findChildren<CViewLogData *>();
            if (views.isEmpty()) return false;
            browser = views.front();
            browser->Refresh();
            page = browser->Browser().PageIndex(type);
            if (page < 0) return false;
            browser->SelectPage(page);
            CReportCtrl *list = browser->PageList(page);
            for (int r = 0; list != nullptr && r < list->GetRowCount(); ++r)
                if (QString::fromStdString(list->GetItemText(list->GetItemFromRow(r), 0)).contains(name))
                    row = r;
            return row >= 0;
        })) << start_->server.output();
        CReportCtrl *list = browser->PageList(page);
        list->SelectItems(row, row, true, false, false, true);
        browser->UpdateCommands();
        report = browser->CommandButton(CViewLogData::kCmdReport);
        ASSERT_TRUE(report != nullptr && report->isEnabled());
    }

    // The id of the site menu's item that runs the command on a device keep accepts (0: none).
    template <class Keep> static int MenuCommandId(int command, Keep keep)
    {
        CSiteMenu *menu = Site().Menu();
        EXPECT_NE(menu, nullptr);
        if (menu == nullptr) return 0;
        int id = 0;
        std::lock_guard<std::recursive_mutex> hold(menu->MenuLock());
        for (const auto &item : menu->Devices()) {
            if (!keep(item->device.get())) continue;
            for (int candidate : item->ids) {
                const CSiteMapItem *record = menu->FindMenuItem(candidate);
                if (record != nullptr && record->command == command) id = candidate;
            }
        }
        return id;
    }

    // The id of the site menu's item that runs the command on the device of that name (0:
    // none); the device, when Device is given, of that class.
    template <class Device = void> static int DeviceCommandId(const QString &device, int command)
    {
        return MenuCommandId(command, [&](auto *d) {
            if (d == nullptr || d->GetName() != device) return false;
            if constexpr (!std::is_void_v<Device>) {
                EXPECT_NE(dynamic_cast<Device *>(d), nullptr) << device.toStdString();
            }
            return true;
        });
    }

    // The id of the site menu's item that runs the command on the site's pseudo device (0:
    // none); the pseudo device in common when given.
    static int CommonCommandId(int command, CDeviceCommon **common = nullptr)
    {
        return MenuCommandId(command, [&](auto *d) {
            auto *pseudo = dynamic_cast<CDeviceCommon *>(d);
            if (pseudo != nullptr && common != nullptr) *common = pseudo;
            return pseudo != nullptr;
        });
    }

    static inline std::unique_ptr<app_engine_start> start_;
    static inline bool started_ = false;
};

// ---- The advanced sheet ---------------------------------------------------------------------

TEST_F(AppOperatorWindows, TheUserVariablesAddLeadsThroughTheWizardToTheFunctionStep)
{
    int type_page = 0, function_page = 0;
    QString full_name;
    bool t_listed = false;
    run sheet;
    sheet.look(opwin_page(CConfigVarsUser::IDD))
        .look([&](vqxw::dialog &d) { t_listed = opwin_shows(&d, QStringLiteral("T")); })
        .look(opwin_click(CConfigVarsPage::IDC_ADD))
        .press(vqxw::IDCANCEL);
    run wiz;
    wiz.look([&](vqxw::dialog &d) { type_page = static_cast<CNewWizDialog &>(d).GetActivePage()->Id(); })
        .fill(CDialogConfigVarWizardStepType::IDC_NAME, QStringLiteral("Suma"))
        .check(CDialogConfigVarWizardStepType::kRadio[1], true) // a function
        .look([&](vqxw::dialog &d) {
            full_name = d.Control<QLabel>(CDialogConfigVarWizardStepType::IDC_FULL_NAME)->text();
        })
        .press(vqxw::ID_WIZNEXT)
        .look([&](vqxw::dialog &d) {
            function_page = static_cast<CNewWizDialog &>(d).GetActivePage()->Id();
            opwin_shot(d, "opwin_user_var_function.png");
        })
        .press(vqxw::IDCANCEL);
    const auto shown = Command(SITE_CMD_CONFIG_ADVANCED, {sheet, wiz});
    ASSERT_EQ(shown.size(), 2u);
    // In the order they closed: the inner one first.
    EXPECT_EQ(shown[0].template_id, CDialogConfigVarWizard::IDD);
    EXPECT_EQ(shown[1].template_id, CDialogConfigSiteAdvanced::IDD);
    EXPECT_TRUE(t_listed);
    EXPECT_EQ(type_page, CDialogConfigVarWizardStepType::IDD);
    EXPECT_EQ(function_page, CDialogConfigVarWizardStepFunction::IDD);
    EXPECT_TRUE(full_name.contains(QStringLiteral("Suma"))) << full_name.toStdString();
}

// The central floor humidification and watering pages of the climate folder, in the advanced
// sheet with their section's values (the demo site's configuration has neither section: the
// defaults).
TEST_F(AppOperatorWindows, TheCentralGroupPagesShowTheirSectionsInTheAdvancedSheet)
{
    QString floor_min, floor_title, watering_block, watering_title;
    bool watering_enable_fixed = false;
    run sheet;
    sheet.look(opwin_page(CDialogConfigSiteColFloorHum::IDD))
        .look([&](vqxw::dialog &d) {
            vqxw::property_page *page = static_cast<vqxw::property_sheet &>(d).GetActivePage();
            ASSERT_NE(page, nullptr);
            floor_title = page->windowTitle();
            floor_min = page->Control<QLineEdit>(CDialogConfigSiteColFloorHum::IDC_MIN_TIME)->text();
            opwin_shot(d, "opwin_col_floor_hum_page.png");
        })
        .look(opwin_page(CDialogConfigSiteColWatering::IDD))
        .look([&](vqxw::dialog &d) {
            vqxw::property_page *page = static_cast<vqxw::property_sheet &>(d).GetActivePage();
            ASSERT_NE(page, nullptr);
            watering_title = page->windowTitle();
            watering_block = page->Control<QLineEdit>(CDialogConfigSiteColWatering::IDC_BLOCK_TIME)->text();
            watering_enable_fixed = !page->Control(CDialogConfigSiteColWatering::IDC_ENABLE)->isEnabled();
            opwin_shot(d, "opwin_col_watering_page.png");
        })
        .press(vqxw::IDCANCEL);
    const auto shown = Command(SITE_CMD_CONFIG_ADVANCED, {sheet});
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].template_id, CDialogConfigSiteAdvanced::IDD);
    EXPECT_EQ(floor_title, QStringLiteral("Centralne nawilżanie posadzkowe ZT-622"));
    EXPECT_EQ(floor_min, QStringLiteral("10"));
    EXPECT_EQ(watering_title, QStringLiteral("Centralne podlewanie ZT-622"));
    EXPECT_EQ(watering_block, QStringLiteral("10"));
    EXPECT_TRUE(watering_enable_fixed);
}

TEST_F(AppOperatorWindows, TheAliasesAddOpensTheAliasDialogOnTheSiteVariables)
{
    opwin_seen alias;
    run sheet;
    sheet.look(opwin_page(CConfigVarsAlias::IDD)).look(opwin_click(CConfigVarsPage::IDC_ADD)).press(vqxw::IDCANCEL);
    run dialog;
    dialog.look(opwin_record(&alias, QStringLiteral("Sterownik/T1"))).press(vqxw::IDCANCEL);
    const auto shown = Command(SITE_CMD_CONFIG_ADVANCED, {sheet, dialog});
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].template_id, CDialogConfigVarAlias::IDD);
    EXPECT_TRUE(alias.marked) << alias.texts.join('|').toStdString();
}

TEST_F(AppOperatorWindows, TheBindingsAddOpensTheBindingDialogOnAWritableVariable)
{
    opwin_seen binding;
    run sheet;
    sheet.look(opwin_page(CConfigVarsModified::IDD)).look(opwin_click(CConfigVarsPage::IDC_ADD)).press(vqxw::IDCANCEL);
    run dialog;
    dialog.look(opwin_record(&binding, QStringLiteral("Sterownik/T1"))).press(vqxw::IDCANCEL);
    std::vector<QString> boxes;
    const auto shown = Command(SITE_CMD_CONFIG_ADVANCED, {sheet, dialog}, &boxes);
    // The controller's registers are writable: the dialog opens, not the box that all are bound.
    for (const QString &b : boxes) ADD_FAILURE() << b.toStdString();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].template_id, CDialogConfigModifiedVarsEdit::IDD);
    EXPECT_TRUE(binding.marked) << binding.texts.join('|').toStdString();
}

TEST_F(AppOperatorWindows, TheModbusTcpPageOpensItsBindingDialogAndTheBulkAdd)
{
    opwin_seen reg, bulk;
    run sheet;
    sheet.look(opwin_page(CDialogConfigSiteMBS::IDD))
        .check(CDialogConfigSiteMBS::IDC_ENABLE, true)
        .look(opwin_click(CDialogConfigSiteMBS::IDC_ADD))
        .look(opwin_click(CDialogConfigSiteMBS::IDC_BULK))
        .press(vqxw::IDCANCEL);
    run one;
    one.look(opwin_record(&reg, QStringLiteral("Sterownik/T1"))).press(vqxw::IDCANCEL);
    run many;
    many.look(opwin_record(&bulk, QStringLiteral("Sterownik/T1"))).press(vqxw::IDCANCEL);
    const auto shown = Command(SITE_CMD_CONFIG_ADVANCED, {sheet, one, many});
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0].template_id, CDialogConfigMBSReg::IDD);
    EXPECT_EQ(shown[1].template_id, CDialogConfigMBSVars::IDD);
    EXPECT_TRUE(reg.marked) << reg.texts.join('|').toStdString();
    EXPECT_TRUE(bulk.marked) << bulk.texts.join('|').toStdString();
}

TEST_F(AppOperatorWindows, TheOdbcPageOpensTheVariableChoice)
{
    opwin_seen vars;
    run sheet;
    sheet.look(opwin_page(CDialogConfigSiteODBC::IDD))
        .check(CDialogConfigSiteODBC::IDC_ENABLE, true)
        .look(opwin_click(CDialogConfigSiteODBC::IDC_VARIABLES))
        .press(vqxw::IDCANCEL);
    run dialog;
    dialog.check(CDialogConfigODBCVars::IDC_ALL, false).look(opwin_record(&vars, QStringLiteral("Sterownik/T1"))).press(vqxw::IDCANCEL);
    const auto shown = Command(SITE_CMD_CONFIG_ADVANCED, {sheet, dialog});
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].template_id, CDialogConfigODBCVars::IDD);
    EXPECT_TRUE(vars.marked) << vars.texts.join('|').toStdString();
}

TEST_F(AppOperatorWindows, TheSwitchedMeasurementsPageOpensItsSetDialog)
{
    opwin_seen set;
    run sheet;
    sheet.look(opwin_page(CDialogConfigSiteCumulativeDevices::IDD)).look(opwin_click(1330)).press(vqxw::IDCANCEL);
    run dialog;
    dialog.look(opwin_record(&set, QStringLiteral("Przekaznik"))).press(vqxw::IDCANCEL);
    const auto shown = Command(SITE_CMD_CONFIG_ADVANCED, {sheet, dialog});
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].template_id, CDialogConfigCumulativeDevicesSelection::IDD);
    EXPECT_TRUE(set.marked) << set.texts.join('|').toStdString();
}

// ---- The device sheet -----------------------------------------------------------------------

TEST_F(AppOperatorWindows, TheModbusPageOpensTheRegisterEditorItsGroupsCalculatorAndTheSetEditor)
{
    opwin_seen editor, groups, calc, set;
    std::vector<std::string> rows;
    run basic;
    basic.look(DeviceRow("Sterownik")).look(opwin_click(CDialogConfigSiteDevices::IDC_EDIT)).press(vqxw::IDCANCEL);
    run device;
    device
        .look([&](vqxw::dialog &d) {
            auto &s = static_cast<vqxw::property_sheet &>(d);
            const int at = s.FindPage(CDialogConfigDeviceModbus::IDD);
            ASSERT_GE(at, 0);
            ASSERT_TRUE(s.SetActivePage(at));
            auto *page = dynamic_cast<CDialogConfigDeviceModbus *>(s.GetPage(at));
            ASSERT_NE(page, nullptr);
            CReportCtrl *list = page->List();
            for (int row = 0; row < list->GetRowCount(); row++)
                rows.push_back(list->GetItemText(list->GetItemFromRow(row), 0));
        })
        .look(opwin_click(CDialogConfigDeviceModbus::IDC_ADD))
        .look([&](vqxw::dialog &d) {
            // The two registers selected (the group's row is not a register).
            auto &s = static_cast<vqxw::property_sheet &>(d);
            auto *page = dynamic_cast<CDialogConfigDeviceModbus *>(s.GetPage(s.GetActiveIndex()));
            ASSERT_NE(page, nullptr);
            CReportCtrl *list = page->List();
            list->ClearSelection();
            for (int row = 0; row < list->GetRowCount(); row++) {
                const std::string text = list->GetItemText(list->GetItemFromRow(row), 0);
                if (text == "T1" || text == "T2") list->SelectItems(row, row, true, true, false, true);
            }
        })
        .look(opwin_click(CDialogConfigDeviceModbus::IDC_EDIT))
        .press(vqxw::IDCANCEL);
    run reg;
    reg.look(opwin_record(&editor, QStringLiteral("Kotłownia")))
        .press(CModbusUniversalEditDlg::IDC_GROUPS)
        .check(CModbusUniversalEditDlg::IDC_SCALE, true) // the calculator works on the scaling
        .press(CModbusUniversalEditDlg::IDC_CALC)
        .press(vqxw::IDCANCEL);
    run group;
    group.look(opwin_record(&groups, QStringLiteral("Kotłownia"))).press(vqxw::IDCANCEL);
    run calculator;
    calculator.look(opwin_record(&calc, QString())).press(vqxw::IDCANCEL);
    run set_editor;
    set_editor.look(opwin_record(&set, QStringLiteral("T2"))).press(vqxw::IDCANCEL);
    const auto shown = Command(SITE_CMD_CONFIG_BASIC, {basic, device, reg, group, calculator, set_editor});
    std::vector<unsigned> ids;
    for (const auto &s : shown) ids.push_back(s.template_id);
    // In the order they closed: the inner ones first.
    EXPECT_EQ(ids, (std::vector<unsigned>{CDialogConfigDeviceModbusGroup::IDD, CModbusUniversalCalcHelpDlg::IDD,
                                          CModbusUniversalEditDlg::IDD, CModbusUniversalEditSetDlg::IDD,
                                          CDialogConfigDevice::IDD, CDialogConfigSite::IDD}))
        << ::testing::PrintToString(ids);
    EXPECT_EQ(rows, (std::vector<std::string>{"Kotłownia", "T1", "T2"}));
    EXPECT_TRUE(editor.marked) << editor.texts.join('|').toStdString();
    EXPECT_TRUE(groups.marked) << groups.texts.join('|').toStdString();
    EXPECT_EQ(calc.id, CModbusUniversalCalcHelpDlg::IDD);
    EXPECT_TRUE(set.marked) << set.texts.join('|').toStdString();
}

// The receiver page, a named-input page and an address page: each device's sheet from the
// device list's "Edytuj", turned to its model page, which shows the device's keys.
TEST_F(AppOperatorWindows, TheDeviceListOpensTheModelPagesOfItsDevices)
{
    const struct {
        const char *device;
        unsigned page;
        const char *marker; // a text of the page from the device's keys; null: none looked for
    } cases[] = {
        {"Odbiornik", CDialogConfigDeviceZT516::IDD, "1234"},
        {"Wejscia", CDialogConfigDeviceZT416::IDD, "Piec"},
        {"Modul", CDialogConfigDeviceZT432::IDD, "23"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.device);
        bool found = false;
        QStringList texts;
        run basic;
        basic.look(DeviceRow(c.device)).look(opwin_click(CDialogConfigSiteDevices::IDC_EDIT)).press(vqxw::IDCANCEL);
        run device;
        device
            .look([&](vqxw::dialog &d) {
                auto &s = static_cast<vqxw::property_sheet &>(d);
                const int at = s.FindPage(c.page);
                ASSERT_GE(at, 0) << c.page;
                ASSERT_TRUE(s.SetActivePage(at));
                found = true;
                texts = opwin_texts(s.GetPage(at));
                opwin_shot(d, "opwin_page_" + std::to_string(c.page) + ".png");
            })
            .press(vqxw::IDCANCEL);
        const auto shown = Command(SITE_CMD_CONFIG_BASIC, {basic, device});
        ASSERT_EQ(shown.size(), 2u);
        EXPECT_EQ(shown[0].template_id, CDialogConfigDevice::IDD);
        EXPECT_TRUE(found);
        if (c.marker != nullptr) {
            bool shown_marker = false;
            for (const QString &t : texts) shown_marker = shown_marker || t.contains(QString::fromUtf8(c.marker));
            EXPECT_TRUE(shown_marker) << texts.join('|').toStdString();
        }
    }
}

// ---- The configuration report ---------------------------------------------------------------

TEST_F(AppOperatorWindows, TheConfigurationReportIsWrittenToTheChosenFile)
{
    const fs::path file = start_->dir.path() / "raport.txt";
    QString filter;
    SiteSetSaveFileChooser([&](QWidget *, const QString &f, const QString &) {
        filter = f;
        return QString::fromStdString(file.string());
    });
    Command(SITE_CMD_CONFIG_REPORT, {});
    SiteSetSaveFileChooser({});
    EXPECT_TRUE(filter.startsWith(QStringLiteral("TXT"))) << filter.toStdString();
    ASSERT_TRUE(fs::exists(file));
    const std::string text = vqx_test::read_file(file);
    EXPECT_EQ(text.substr(0, text.find("\r\n")), "Raport konfiguracji programu VQX");
    EXPECT_NE(text.find("Nazwa serwera: Zaklad"), std::string::npos) << text;
    EXPECT_NE(text.find("Sterownik"), std::string::npos) << text;
}

// ---- The configuration wizard ---------------------------------------------------------------

TEST_F(AppOperatorWindows, TheWizardExportsTheProfilesToTheTypedFile)
{
    const fs::path file = start_->dir.path() / "profile.cfg";
    int page = 0, next_page = 0;
    QString title;
    run wizard;
    wizard.check(CDialogConfigWizardStepAction::kRadio[CONFIG_WIZARD_PROFILES_EXPORT], true)
        .press(CDialogConfigWizard::IDC_NEXT)
        .look([&](vqxw::dialog &d) {
            CNewWizPage *p = static_cast<CDialogConfigWizard &>(d).GetActivePage();
            page = p->Id();
            title = p->Control<QLabel>(CDialogConfigWizardStepProfiles::IDC_TITLE)->text();
            opwin_shot(d, "opwin_wizard_profiles_export.png");
        })
        .fill(CDialogConfigWizardStepProfiles::IDC_PATH, QString::fromStdString(file.string()))
        .press(CDialogConfigWizard::IDC_NEXT)
        .look([&](vqxw::dialog &d) { next_page = static_cast<CDialogConfigWizard &>(d).GetActivePage()->Id(); })
        .press(vqxw::IDCANCEL);
    vqxw::dialog_script script{wizard};
    vqxw::message_box_script boxes;
    ASSERT_TRUE(opwin_menu(App(), vqxw::ID_CONFIG_WIZARD));
    EXPECT_EQ(script.left(), 0u);
    for (const auto &b : boxes.boxes()) ADD_FAILURE() << b.text.toStdString();
    EXPECT_EQ(page, CONFIG_WIZARD_PAGE_PROFILES_EXPORT);
    EXPECT_FALSE(title.isEmpty());
    EXPECT_NE(next_page, CONFIG_WIZARD_PAGE_PROFILES_EXPORT);
    // The profile file holds the client's profile sections and never its server list.
    ASSERT_TRUE(fs::exists(file));
    const std::string text = vqx_test::read_file(file);
    EXPECT_EQ(text.find(start_->server.local_path()), std::string::npos) << text;
}

TEST_F(AppOperatorWindows, TheWizardLeadsTheMushroomHouseToItsDevicesPage)
{
    // The mushroom house is set up on a server of this computer: the wizard starts one in the
    // client (its engine library, its configuration file closing the listening port).
    {
        cfg_node_t engine;
        cfg_init(&engine);
        cfg_set_int_at(&engine, "access", "local_port", 0);
        ASSERT_EQ(cfg_save(&engine, App().ServerConfigPath().toStdString().c_str()), 0);
        cfg_destroy(&engine);
    }
    vqxc_engine_library_set((fs::path(vqx_test::program_dir()) / VQXC_TEST_ENGINE).string().c_str());
    struct engine_reset {
        ~engine_reset() { vqxc_engine_library_set(nullptr); }
    } reset;
    std::vector<int> pages;
    auto page = [&](vqxw::dialog &d) {
        CNewWizPage *p = static_cast<CDialogConfigWizard &>(d).GetActivePage();
        pages.push_back(p != nullptr ? p->Id() : 0);
    };
    QStringList texts;
    bool count_shown = false, zt652_shown = false;
    run wizard;
    wizard.check(CDialogConfigWizardStepAction::kRadio[CONFIG_WIZARD_ADD_SERVER], true)
        .press(CDialogConfigWizard::IDC_NEXT)
        .look(page)
        .look(opwin_wizard_radio(CDialogConfigWizardStepType::kRadio[CONFIG_WIZARD_SETUP_MUSHROOM]))
        .press(CDialogConfigWizard::IDC_NEXT)
        .look(page)
        .look(opwin_wizard_radio(CDialogConfigWizardStepServer::kRadio[CONFIG_WIZARD_KIND_IN_CLIENT]))
        .press(CDialogConfigWizard::IDC_NEXT)
        .look(page)
        .press(CDialogConfigWizard::IDC_NEXT)
        .look(page)
        .press(CDialogConfigWizard::IDC_NEXT)
        .look(page)
        .look([&](vqxw::dialog &d) {
            CNewWizPage *p = static_cast<CDialogConfigWizard &>(d).GetActivePage();
            texts = opwin_texts(p);
            count_shown = p->Control<QWidget>(CDialogConfigWizardStepMushroomDevices::IDC_COUNT) != nullptr;
            zt652_shown = p->Control<QWidget>(CDialogConfigWizardStepMushroomDevices::IDC_ZT652) != nullptr;
            opwin_shot(d, "opwin_wizard_mushroom.png");
        })
        .press(vqxw::IDCANCEL);
    vqxw::dialog_script script{wizard};
    vqxw::message_box_script boxes;
    ASSERT_TRUE(opwin_menu(App(), vqxw::ID_CONFIG_WIZARD));
    EXPECT_EQ(script.left(), 0u);
    for (const auto &b : boxes.boxes()) ADD_FAILURE() << b.text.toStdString();
    EXPECT_EQ(pages, (std::vector<int>{CONFIG_WIZARD_PAGE_TYPE, CONFIG_WIZARD_PAGE_SERVER,
                                       CONFIG_WIZARD_PAGE_SERVER_SUMMARY, CONFIG_WIZARD_PAGE_SERVER_GENERAL,
                                       CONFIG_WIZARD_PAGE_MUSHROOM_DEVICES}));
    EXPECT_TRUE(count_shown);
    EXPECT_TRUE(zt652_shown);
    EXPECT_TRUE(texts.contains(QStringLiteral("ZT652")) || texts.join('|').contains(QStringLiteral("ZT-652")) ||
                texts.join('|').contains(QStringLiteral("652")))
        << texts.join('|').toStdString();
}

TEST_F(AppOperatorWindows, TheScreenEntryOfTheSiteOpensTheRuntimeScreen)
{
    // The server's copy of "Ekran 1": a value field on the site's "T" on the screen's colour.
    CCollectiveScreen screen;
    opwin_screen_one(screen, Site().GetName().toStdString());
    ASSERT_NO_FATAL_FAILURE(opwin_save_screen_one(screen));

    // The panel lists the site's screen; the operator opens its entry.
    auto *panel = dynamic_cast<CPanelTree *>(App().MainFrame()->Panel());
    ASSERT_NE(panel, nullptr);
    panel->Rebuild();
    QTreeWidgetItem *item = panel->ScreenItem(&Site(), QStringLiteral("Ekran 1"));
    ASSERT_NE(item, nullptr);
    panel->Tree()->setCurrentItem(item);
    {
        vqxw::message_box_script boxes;
        panel->RunSelected();
        for (const auto &b : boxes.boxes()) ADD_FAILURE() << b.text.toStdString();
    }
    const std::vector<CViewCollective *> views = app_engine_views<CViewCollective>(App());
    ASSERT_EQ(views.size(), 1u);
    CViewCollective *view = views[0];
    EXPECT_EQ(view->Document().ViewScreenName(), "Ekran 1");
    EXPECT_TRUE(view->Ready());
    // Its value field shows the variable's value (T given one first: it starts without).
    {
        CVarLink t;
        t.SetName(GetSiteList(), (Site().GetName().toStdString() + "/T").c_str());
        uint8_t cell[5];
        ASSERT_TRUE(EncodeScreenValue(21.5, 'x', 1, cell));
        ASSERT_TRUE(t.SetValue(cell, true));
    }
    auto *doc = dynamic_cast<CDocCollective *>(App().Templates().find_document(
        QStringLiteral("%1:Ekran 1").arg(Site().GetId())));
    ASSERT_NE(doc, nullptr);
    ASSERT_EQ(doc->Controls().size(), 1u);
    auto *edit = dynamic_cast<CCollectiveControlEdit *>(doc->Controls()[0].get());
    ASSERT_NE(edit, nullptr);
    EXPECT_TRUE(app_engine_wait([&] {
        vqxw::send_message(view, vqxw::WM_DATA_CHANGED);
        const QString text = edit->Widget()->text();
        return text == QStringLiteral("21.5") || text == QStringLiteral("21,5");
    })) << edit->Widget()->text().toStdString();
    if (vqxc_test::picture_in_process()) {
        const QImage shot = vqxc_test::picture_grab_screen("opwin_screen.png");
        EXPECT_FALSE(shot.isNull());
    }
    App().Templates().close_document(doc);
}

} // namespace

// ---- The alarm sheet ------------------------------------------------------------------------

TEST_F(AppOperatorWindows, TheVariableAlarmsAddOpensTheVariableAlarmDialog)
{
    opwin_seen var;
    run sheet;
    sheet.look([](vqxw::dialog &d) {
             auto &s = static_cast<CDialogConfigAlarms &>(d);
             CDialogConfigAlarmsKind *page = s.KindPage("var");
             ASSERT_NE(page, nullptr);
             for (int at = 0; at < s.GetPageCount(); ++at)
                 if (s.GetPage(at) == page) {
                     ASSERT_TRUE(s.SetActivePage(at));
                 }
             auto *add = page->Control<QAbstractButton>(CDialogConfigAlarmsList::IDC_ADD);
             ASSERT_TRUE(add != nullptr && add->isEnabled());
             add->click();
         })
        .press(vqxw::IDCANCEL);
    run dialog;
    // The site's variable "T" is offered.
    dialog.look(opwin_record(&var, QStringLiteral("T"))).press(vqxw::IDCANCEL);
    const auto shown = Command(SITE_CMD_ALARMS, {sheet, dialog});
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].template_id, CDialogConfigAlarmEventVar::IDD);
    EXPECT_EQ(shown[1].template_id, CDialogConfigAlarms::IDD);
    EXPECT_TRUE(var.marked) << var.texts.join('|').toStdString();
}
// ---- The active alarms window ---------------------------------------------------------------

// The site menu's "Aktywne alarmy" opens the site's active alarms window, which lists the alarm
// the variable raised in red; choosing it again brings the same window forward.
TEST_F(AppOperatorWindows, TheSiteMenuOpensTheActiveAlarmsWindow)
{
    const int id = app_engine_site_command_id(Site(), SITE_CMD_ACTIVE_ALARMS);
    ASSERT_NE(id, 0);
    vqxw::message_box_script boxes;
    CViewActiveAlarms *view = nullptr;
    ASSERT_NO_FATAL_FAILURE(OpenActiveAlarms(id, view));
    EXPECT_TRUE(view->IsInitialised());
    EXPECT_EQ(view->Site(), &Site());
    EXPECT_EQ(view->List().GetActiveColumnCount(), AA_COLUMNS);
    EXPECT_GE(view->RebuildCount(), 1);
    ASSERT_TRUE(app_engine_wait([&] {
        view->on_message(vqxw::WM_DATA_CHANGED, 0, 0);
        for (int item = 0; item < view->List().GetItemCount(); ++item)
            if (view->List().GetItemText(item, AA_COL_NAME) == "Piec" &&
                view->List().GetItemText(item, AA_COL_INFO) == "Aktywny")
                return true;
        return false;
    })) << start_->server.output();
    QWidget *frame = view->parentWidget();
    while (frame != nullptr && dynamic_cast<CChildFrame *>(frame) == nullptr) frame = frame->parentWidget();
    ASSERT_NE(frame, nullptr);
    // The application's list holds more than one site: the title names this one.
    EXPECT_EQ(frame->windowTitle(), Site().GetDisplayName() + QStringLiteral(" - Aktywne alarmy"));
    if (vqxc_test::picture_in_process()) {
        frame->showMaximized();
        const QImage shot = vqxc_test::picture_grab_screen("opwin_active_alarms.png");
        ASSERT_FALSE(shot.isNull());
        const CReportCtrl &list = view->List();
        const QRect row = list.GetItemRect(0);
        const QRect on_screen(list.viewport()->mapToGlobal(row.topLeft()), row.size());
        EXPECT_GT(vqxc_test::picture_count(shot, on_screen.intersected(shot.rect()),
                                           [](QColor c) { return vqxc_test::picture_near(c, QColor(255, 0, 0), 40); }),
                  20);
    }
    ASSERT_TRUE(App().MainFrame()->OnCommand(id));
    EXPECT_EQ(App().MainFrame()->findChildren<CViewActiveAlarms *>().size(), 1);
    for (const auto &b : boxes.boxes()) ADD_FAILURE() << b.text.toStdString();
    frame->close();
}


// ---- The alarm sheet's other dialogs --------------------------------------------------------

namespace {

// The sheet's page of kind turned to the front, the alarm named select chosen in its list (none
// for null), then the page's button clicked.
look_t opwin_alarm_page(const char *kind, const char *select, unsigned button)
{
    return [=](vqxw::dialog &d) {
        auto &s = static_cast<CDialogConfigAlarms &>(d);
        CDialogConfigAlarmsKind *page = s.KindPage(kind);
        ASSERT_NE(page, nullptr) << kind;
        for (int at = 0; at < s.GetPageCount(); ++at)
            if (s.GetPage(at) == page) {
                ASSERT_TRUE(s.SetActivePage(at)) << kind;
            }
        CReportCtrl *list = page->List();
        list->ClearSelection();
        if (select != nullptr) {
            int found = -1;
            for (int row = 0; row < list->GetRowCount(); ++row)
                if (list->GetItemText(list->GetItemFromRow(row), 0) == select) found = row;
            ASSERT_GE(found, 0) << kind << " " << select;
            list->SelectItems(found, found, true, false, false, true);
        }
        auto *b = page->Control<QAbstractButton>(button);
        ASSERT_TRUE(b != nullptr && b->isEnabled()) << kind << " " << button;
        b->click();
    };
}

} // namespace

// One sheet run: each page's "Dodaj" (the variable page's set buttons instead: "Dodaj zestaw",
// and "Kopiuj zestaw" on the site's alarm "Piec"), every dialog cancelled; then the variable
// alarm dialog's outputs list gets the site's e-mail output with settings of its own, whose
// dialog is cancelled too. Each dialog shows an item of the site's data.
TEST_F(AppOperatorWindows, TheAlarmSheetPagesOpenTheirAlarmDialogs)
{
    // A dialog whose own lists hold nothing of the demo site (no report sheet, no device with
    // recent data, no history table) shows the site's e-mail output through its outputs "Dodaj".
    const struct {
        const char *kind;
        const char *select;
        unsigned button;
        unsigned dialog;
        const char *marker; // null: looked for in the output choice
        unsigned combo;     // a drop-down list set to marker before the look (0: none)
    } cases[] = {
        {"periodical_report", nullptr, CDialogConfigAlarmsList::IDC_ADD, CDialogConfigAlarmEventPeriodicalReport::IDD,
         nullptr, 0},
        {"general", nullptr, CDialogConfigAlarmsList::IDC_ADD, CDialogConfigAlarmEventGeneral::IDD, "Błąd kalibracji", 0},
        {"device", nullptr, CDialogConfigAlarmsList::IDC_ADD, CDialogConfigAlarmEventDevice::IDD, "Sterownik", 2055},
        {"db", nullptr, CDialogConfigAlarmsList::IDC_ADD, CDialogConfigAlarmEventDB::IDD, nullptr, 0},
        {"log", nullptr, CDialogConfigAlarmsList::IDC_ADD, CDialogConfigAlarmEventLog::IDD, nullptr, 0},
        {"var", nullptr, CDialogConfigAlarmsList::IDC_ADD_SET, CDialogConfigAlarmEventVarSet::IDD, "T", 0},
        {"var", "Piec", CDialogConfigAlarmsList::IDC_COPY_SET, CDialogConfigAlarmEventVarSetEdit::IDD, "25", 0},
    };
    constexpr size_t kCases = std::size(cases);
    constexpr unsigned kOutputsAdd = 3361; // the outputs list's "Dodaj" in every alarm dialog
    opwin_seen seen[kCases + 2];
    bool offered[kCases] = {};
    std::vector<unsigned> expected;
    run sheet;
    std::vector<run> runs(1);
    for (size_t i = 0; i < kCases; ++i) {
        const bool via_outputs = cases[i].marker == nullptr;
        sheet.look(opwin_alarm_page(cases[i].kind, cases[i].select, cases[i].button));
        run r;
        if (cases[i].combo != 0)
            r.look([&c = cases[i]](vqxw::dialog &d) {
                auto *box = d.Control<QComboBox>(c.combo);
                ASSERT_NE(box, nullptr) << c.kind;
                box->setCurrentIndex(box->findText(QString::fromUtf8(c.marker)));
            });
        r.look(opwin_record(&seen[i], via_outputs ? QString() : QString::fromUtf8(cases[i].marker)));
        if (via_outputs) r.press(kOutputsAdd);
        r.press(vqxw::IDCANCEL);
        runs.push_back(r);
        if (via_outputs) {
            run choice;
            choice.look([&offered, i](vqxw::dialog &d) { offered[i] = opwin_shows(&d, QStringLiteral("Poczta")); })
                .press(vqxw::IDCANCEL);
            runs.push_back(choice);
            expected.push_back(CDialogConfigAlarmOutAdd::IDD);
        } else {
            offered[i] = true;
        }
        expected.push_back(cases[i].dialog);
    }
    // The outputs list: "Dodaj" offers the site's outputs; the e-mail output with its own settings.
    sheet.look(opwin_alarm_page("var", nullptr, CDialogConfigAlarmsList::IDC_ADD)).press(vqxw::IDCANCEL);
    runs[0] = sheet;
    run var;
    var.press(kOutputsAdd).press(vqxw::IDCANCEL);
    run choice;
    choice
        .look([&](vqxw::dialog &d) {
            auto *box = d.Control<QComboBox>(CDialogConfigAlarmOutAdd::IDC_OUTPUT);
            ASSERT_NE(box, nullptr);
            box->setCurrentIndex(box->findText(QStringLiteral("Poczta")));
        })
        .look(opwin_record(&seen[kCases], QStringLiteral("Poczta")))
        .check(CDialogConfigAlarmOutAdd::IDC_OWN_SETTINGS, true)
        .press(vqxw::IDOK);
    run own;
    own.look(opwin_record(&seen[kCases + 1], QString())).press(vqxw::IDCANCEL);
    runs.push_back(var);
    runs.push_back(choice);
    runs.push_back(own);
    const auto shown = Command(SITE_CMD_ALARMS, runs);
    std::vector<unsigned> ids;
    for (const auto &s : shown) ids.push_back(s.template_id);
    // In the order they closed: the output choice and the output's own settings before the
    // variable alarm dialog, the sheet last.
    expected.insert(expected.end(), {CDialogConfigAlarmOutAdd::IDD, CDialogConfigAlarmActionEmail::IDD,
                                     CDialogConfigAlarmEventVar::IDD, CDialogConfigAlarms::IDD});
    EXPECT_EQ(ids, expected) << ::testing::PrintToString(ids);
    for (size_t i = 0; i < kCases; ++i) {
        EXPECT_TRUE(cases[i].marker == nullptr || seen[i].marked)
            << cases[i].kind << ": " << seen[i].texts.join('|').toStdString();
        EXPECT_TRUE(offered[i]) << cases[i].kind;
    }
    EXPECT_TRUE(seen[kCases].marked) << seen[kCases].texts.join('|').toStdString();
    EXPECT_EQ(seen[kCases + 1].id, CDialogConfigAlarmActionEmail::IDD);
}

// ---- The active alarms window's dialogs -----------------------------------------------------

// The site's alarm "Piec" chosen in the active alarms window: "Odraczaj" opens the deferment
// dialog and "Wyłącz" the comment dialog listing the alarm; both cancelled, so the alarm stays
// as it was.
TEST_F(AppOperatorWindows, TheActiveAlarmsWindowOpensTheDefermentAndCommentDialogs)
{
    const int id = app_engine_site_command_id(Site(), SITE_CMD_ACTIVE_ALARMS);
    ASSERT_NE(id, 0);
    vqxw::message_box_script boxes;
    CViewActiveAlarms *view = nullptr;
    ASSERT_NO_FATAL_FAILURE(OpenActiveAlarms(id, view));
    int row = -1;
    ASSERT_TRUE(app_engine_wait([&] {
        view->on_message(vqxw::WM_DATA_CHANGED, 0, 0);
        row = -1;
        for (int r = 0; r < view->List().GetRowCount(); ++r) {
            const int item = view->List().GetItemFromRow(r);
            if (view->List().GetItemText(item, AA_COL_NAME) == "Piec" &&
                view->List().GetItemText(item, AA_COL_INFO) == "Aktywny")
                row = r;
        }
        return row >= 0;
    })) << start_->server.output();
    view->List().SelectItems(row, row, true, false, false, true);
    view->UpdateSelection();
    opwin_seen deferment, comment;
    run defer;
    defer.look(opwin_record(&deferment, QString())).press(vqxw::IDCANCEL);
    run off;
    QString listed;
    off.look(opwin_record(&comment, QString()))
        .look([&](vqxw::dialog &d) {
            auto *alarms = d.Control<QPlainTextEdit>(CDialogAlarmActiveComment::IDC_ALARMS);
            ASSERT_NE(alarms, nullptr);
            listed = alarms->toPlainText();
        })
        .press(vqxw::IDCANCEL);
    vqxw::dialog_script script;
    script.push(defer);
    script.push(off);
    for (unsigned button : {CViewActiveAlarms::IDC_DEFER, CViewActiveAlarms::IDC_SWITCH_OFF}) {
        QPushButton *b = view->Button(button);
        ASSERT_TRUE(b != nullptr && b->isEnabled()) << button;
        b->click();
    }
    EXPECT_EQ(script.left(), 0u);
    std::vector<unsigned> ids;
    for (const auto &s : script.dialogs()) {
        ids.push_back(s.template_id);
        EXPECT_FALSE(s.unanswered) << s.dialog.toStdString();
        EXPECT_TRUE(s.missing.isEmpty()) << s.missing.join(',').toStdString();
    }
    EXPECT_EQ(ids, (std::vector<unsigned>{CDialogAlarmActiveDeferment::IDD, CDialogAlarmActiveComment::IDD}));
    EXPECT_TRUE(listed.contains(QStringLiteral("Piec"))) << listed.toStdString();
    EXPECT_EQ(deferment.id, CDialogAlarmActiveDeferment::IDD);
    for (const auto &b : boxes.boxes()) ADD_FAILURE() << b.text.toStdString();
    QWidget *frame = view->parentWidget();
    while (frame != nullptr && dynamic_cast<CChildFrame *>(frame) == nullptr) frame = frame->parentWidget();
    ASSERT_NE(frame, nullptr);
    frame->close();
}

// ---- The note editor ------------------------------------------------------------------------

// The site menu's "Dodaj notatkę" opens the note editor of the site: a new note, no type chosen,
// the site's devices offered; closed without a value it asks nothing.
TEST_F(AppOperatorWindows, TheSiteMenuOpensTheNoteEditor)
{
    const int id = app_engine_site_command_id(Site(), SITE_CMD_ADD_NOTE);
    ASSERT_NE(id, 0);
    vqxw::message_box_script boxes;
    ASSERT_TRUE(App().MainFrame()->OnCommand(id));
    const auto editors = App().MainFrame()->findChildren<CViewNoteEditor *>();
    ASSERT_EQ(editors.size(), 1);
    CViewNoteEditor *view = editors.front();
    EXPECT_EQ(view->NoteId(), 0u);
    EXPECT_TRUE(view->TableName().isEmpty());
    auto *devices = view->findChild<QComboBox *>(QStringLiteral("id%1").arg(CViewNoteEditor::IDC_DEVICE));
    ASSERT_NE(devices, nullptr);
    EXPECT_GE(devices->findText(QStringLiteral("Sterownik")), 1);
    EXPECT_EQ(devices->currentIndex(), 0);
    QWidget *frame = view->parentWidget();
    while (frame != nullptr && dynamic_cast<CChildFrame *>(frame) == nullptr) frame = frame->parentWidget();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("Dodawanie notatek"));
    if (vqxc_test::picture_in_process()) {
        frame->showMaximized();
        const QImage shot = vqxc_test::picture_grab_screen("opwin_note_editor.png");
        ASSERT_FALSE(shot.isNull());
        const QRect combo(devices->mapToGlobal(QPoint(0, 0)), devices->size());
        EXPECT_GT(vqxc_test::picture_count(shot, combo.intersected(shot.rect()),
                                           [](QColor c) { return c.red() > 200 && c.green() > 200 && c.blue() > 200; }),
                  50);
    }
    frame->close();
    for (const auto &b : boxes.boxes()) ADD_FAILURE() << b.text.toStdString();
}
// The function step's "Dodaj" opens the parameter variable dialog on the next free parameter,
// offering the site's user variable "T" and the controller's registers.
TEST_F(AppOperatorWindows, TheFunctionStepAddOpensTheParameterVariableDialog)
{
    QString parameter;
    std::vector<QString> listed;
    run sheet;
    sheet.look(opwin_page(CConfigVarsUser::IDD)).look(opwin_click(CConfigVarsPage::IDC_ADD)).press(vqxw::IDCANCEL);
    run wiz;
    wiz.fill(CDialogConfigVarWizardStepType::IDC_NAME, QStringLiteral("Suma"))
        .check(CDialogConfigVarWizardStepType::kRadio[1], true)
        .press(vqxw::ID_WIZNEXT)
        .look([](vqxw::dialog &d) {
            auto *add = d.Control<QAbstractButton>(CDialogConfigVarWizardStepFunction::IDC_ADD);
            ASSERT_NE(add, nullptr);
            ASSERT_TRUE(add->isEnabled());
            add->click();
        })
        .press(vqxw::IDCANCEL);
    run choice;
    choice
        .look([&](vqxw::dialog &d) {
            parameter = d.Control<QComboBox>(CDialogCollectiveFunctionAdd::IDC_PARAMETER)->currentText();
            auto *list = d.Control<QComboBox>(CDialogCollectiveFunctionAdd::IDC_VARIABLE);
            for (int r = 0; r < list->count(); ++r)
                listed.push_back(list->itemText(r));
            opwin_shot(d, "opwin_function_add.png");
        })
        .press(vqxw::IDCANCEL);
    const auto shown = Command(SITE_CMD_CONFIG_ADVANCED, {sheet, wiz, choice});
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0].template_id, CDialogCollectiveFunctionAdd::IDD);
    EXPECT_EQ(parameter, QStringLiteral("X1"));
    auto has = [&](const QString &text) {
        return std::any_of(listed.begin(), listed.end(), [&](const QString &l) { return l.contains(text); });
    };
    EXPECT_TRUE(has(QStringLiteral("T"))) << listed.size();
    EXPECT_TRUE(has(QStringLiteral("T1"))) << listed.size();
}

// A screen folder left under "<data>/controls" is offered after the connection (the check the
// site runs once connected): its variable names the demo site, which the dialog chooses and
// locks; the screen lands on the server for this user and the folder goes.
TEST_F(AppOperatorWindows, AFoundScreenFolderIsOfferedAndImported)
{
    const fs::path folder = fs::path(App().DataDirectory().toStdString()) / "controls" / "Znaleziony";
    {
        CCollectiveScreen found;
        found.name = "Znaleziony";
        found.records.push_back(screen_test_label(1, "Zaklad/T"));
        ASSERT_NO_FATAL_FAILURE(screen_test_save_folder(folder, found));
    }
    QString label, server;
    bool servers_on = true;
    run import;
    import
        .look([&](vqxw::dialog &d) {
            label = d.Control<QLabel>(CDialogCollectiveImport::IDC_LABEL)->text();
            auto *list = d.Control<QComboBox>(CDialogCollectiveImport::IDC_SERVER);
            server = list->currentText();
            servers_on = list->isEnabled();
            opwin_shot(d, "opwin_screen_import.png");
        })
        .fill(CDialogCollectiveImport::IDC_NAME, QStringLiteral("Z importu"))
        .press(vqxw::IDOK);
    vqxw::dialog_script script({import});
    vqxw::message_box_script boxes;
    App().CheckControlsFolder();
    ASSERT_TRUE(app_engine_wait([&] { return !script.dialogs().empty(); }));
    EXPECT_EQ(script.dialogs()[0].template_id, CDialogCollectiveImport::IDD);
    EXPECT_EQ(script.dialogs()[0].result, vqxw::IDOK);
    for (const auto &b : boxes.boxes()) ADD_FAILURE() << b.text.toStdString();
    EXPECT_TRUE(label.endsWith(QStringLiteral("Znaleziony"))) << label.toStdString();
    EXPECT_EQ(server, Site().GetCaption(false));
    EXPECT_FALSE(servers_on);
    EXPECT_FALSE(fs::exists(folder));
    std::vector<std::string> names;
    ScreenListOf(Site()).GetNames(names);
    EXPECT_NE(std::find(names.begin(), names.end(), "Z importu"), names.end());
}

// The site menu's "Raporty PDF": the template list; "Nowy" opens the engine's new template in
// the template dialog, stored under a name; the list then shows it, and the site's stored
// templates hold it under the engine's id.
TEST_F(AppOperatorWindows, TheSiteMenuOpensTheReportTemplates)
{
    QStringList before, after, sheet_pages;
    QString new_name;
    run list, sheet;
    list.look([&](vqxw::dialog &d) {
            auto *rows = d.Control<QTreeWidget>(CDialogSiteSheet::IDC_LIST);
            for (int i = 0; i < rows->topLevelItemCount(); ++i) before << rows->topLevelItem(i)->text(0);
        })
        .press(CDialogSiteSheet::IDC_NEW)
        .look([&](vqxw::dialog &d) {
            auto *rows = d.Control<QTreeWidget>(CDialogSiteSheet::IDC_LIST);
            for (int i = 0; i < rows->topLevelItemCount(); ++i) after << rows->topLevelItem(i)->text(0);
            if (!vqxc_test::picture_in_process() || rows->topLevelItemCount() == 0) return;
            // On the display: the list with the stored template's row drawn with its name.
            d.setWindowModality(Qt::NonModal);
            d.move(40, 40);
            d.show();
            QImage shot, previous;
            ASSERT_TRUE(vqxc_test::picture_serve([&] {
                previous = shot;
                shot = vqxc_test::picture_grab_screen("opwin_report_templates.png");
                return d.isVisible() && !shot.isNull() && shot == previous;
            }));
            const QRect row(rows->viewport()->mapToGlobal(rows->visualItemRect(rows->topLevelItem(0)).topLeft()),
                            rows->visualItemRect(rows->topLevelItem(0)).size());
            EXPECT_GT(vqxc_test::picture_count(shot, row.intersected(shot.rect()),
                                               [](QColor c) { return c.red() < 90 && c.green() < 90 && c.blue() < 90; }),
                      15);
            d.hide();
        })
        .press(vqxw::IDOK);
    sheet.look([&](vqxw::dialog &d) {
             new_name = d.Control<QLineEdit>(CDialogSiteSheetInfo::IDC_NAME)->text();
             for (CSheetPage *page : static_cast<CDialogSheet &>(d).Sheet()->Pages()) sheet_pages << page->Caption();
         })
        .fill(CDialogSiteSheetInfo::IDC_NAME, QStringLiteral("Raport operatora"))
        .press(CDialogSheet::IDC_SAVE)
        .press(vqxw::IDOK);
    const auto shown = Command(SITE_CMD_PDF_REPORTS, {list, sheet});
    ASSERT_EQ(shown.size(), 2u);
    // In the order they closed: the template dialog inside the list.
    EXPECT_EQ(shown[0].template_id, CDialogSheet::IDD);
    EXPECT_EQ(shown[1].template_id, CDialogSiteSheet::IDD);
    EXPECT_EQ(new_name, QStringLiteral("Nowy raport")) << "the engine's new template";
    EXPECT_EQ(sheet_pages, (QStringList{QStringLiteral("Dokument PDF"), QStringLiteral("Czas"), QStringLiteral("Nazwy"),
                                        QStringLiteral("Zmienne"), QStringLiteral("Wykresy"), QStringLiteral("Logo")}));
    EXPECT_FALSE(before.contains(QStringLiteral("Raport operatora")));
    EXPECT_TRUE(after.contains(QStringLiteral("Raport operatora"))) << after.join(',').toStdString();

    // The stored template goes again, so the suite's other tests see the site as it was.
    auto server = SiteReportSheetServer(Site(), nullptr);
    cfg_node_t config;
    cfg_init(&config);
    server->ClearConfigRevision();
    ASSERT_TRUE(server->ReadConfig(&config));
    uint32_t id = 0;
    cfg_iter_t iter;
    cfg_children_begin(&config, "sheet", &iter);
    while (auto *s = static_cast<const cfg_node_t *>(cfg_iter_next_item(&iter)))
        if (std::string(cfg_get_string(&config, s, "name", "")) == "Raport operatora") id = cfg_get_uint(&config, s, "id", 0);
    cfg_destroy(&config);
    EXPECT_GT(id, 0xFFFFu);
    EXPECT_NE(id, kSheetNewId);
    server->ClearConfigRevision();
    EXPECT_EQ(server->DeleteSheet(id), 0) << start_->server.output();
}

// The notes view: a note type "Obchód" with the field "Wilgotność" made in the site's note type
// dialog and a note of it written to the server (the demo site holds no notes); the site menu's
// "Baza danych" opens the site's browser, whose "Notatki" page lists the type's table and opens
// it with "Raport": the view lists the note with its field.
TEST_F(AppOperatorWindows, TheDatabaseBrowserOpensTheNotesViewOfANoteTable)
{
    vqxw::message_box_script boxes;
    {
        run user;
        user.press(CDialogSiteNoteEdit::IDC_NEW_ITEM)
            .look([](vqxw::dialog &d) {
                auto *tree = d.Control<QTreeWidget>(CDialogSiteNoteEdit::IDC_AVAILABLE);
                ASSERT_NE(tree, nullptr);
                for (int i = 0; i < tree->topLevelItemCount(); ++i)
                    if (tree->topLevelItem(i)->text(0) == QStringLiteral("Wilgotność")) tree->topLevelItem(i)->setSelected(true);
            })
            .press(CDialogSiteNoteEdit::IDC_ADD)
            .fill(CDialogSiteNoteEdit::IDC_NAME, QStringLiteral("Obchód"))
            .press(vqxw::IDOK);
        run item;
        item.fill(CDialogNotesRecordAdd::IDC_NAME, QStringLiteral("Wilgotność"))
            .check(CDialogNotesRecordAdd::IDC_NUMBER, true)
            .press(vqxw::IDOK);
        vqxw::dialog_script script{user, item};
        ASSERT_EQ(SiteEditNoteType(Site(), nullptr, 0), vqxw::IDOK) << start_->server.output();
    }
    const std::string table = Site().GetName().toStdString() + "/Obchód";
    const int32_t now = static_cast<int32_t>(time(nullptr));
    vqxdb_note_t note;
    note.id = 515;
    note.name = "Obchód kotłowni";
    note.t = now;
    note.time_from = now - 600;
    note.time_to = now - 60;
    note.device = "Sterownik";
    const std::vector<uint8_t> record = NoteToBytes(note);
    // Written by another client: the server tells the site's session of the new data.
    vqx_test::temp_dir keys("opwin-notes-keys-");
    vqxc_server_t other;
    vqxc_server_init(&other, nullptr);
    const std::string digest = vqxc_test::password_digest("haslo");
    ASSERT_EQ(vqxc_server_create_remote(&other, nullptr, start_->server.local_path().c_str(), "adm",
                                        digest.c_str(), keys.path().c_str(), "Zaklad"),
              0)
        << start_->server.output();
    const std::vector<uint8_t> field = NoteEntityToBytes({515, "Wilgotność", "61"});
    const int note_written = vqxc_cmd_add_record(&other, nullptr, VQXDB_TYPE_NOTE, table.c_str(), true, false,
                                                 kNoteRecordSize, record.data(), 1);
    const int field_written = vqxc_cmd_add_record(&other, nullptr, VQXDB_TYPE_NOTE_ENTITY, table.c_str(), true,
                                                  false, kNoteFieldRecordSize, field.data(), 1);
    vqxc_server_close(&other, nullptr);
    vqxc_server_destroy(&other, nullptr);
    ASSERT_EQ(note_written, 0) << start_->server.output();
    ASSERT_EQ(field_written, 0) << start_->server.output();
    // The site's catalogue of the server's tables read now rather than at its next periodic
    // reading.
    ASSERT_EQ(Site().exchange().get_cache_index(Site(), nullptr, true), 0) << start_->server.output();

    // "Baza danych": the site's browser, its "Notatki" page once the server lists the table.
    CViewLogData *browser = nullptr;
    QToolButton *report = nullptr;
    ASSERT_NO_FATAL_FAILURE(OpenBrowserRow(VQXDB_TYPE_NOTE, QStringLiteral("Obchód"), browser, report));
    report->click();
    const QList<CViewLogDataNote *> notes = App().MainFrame()->findChildren<CViewLogDataNote *>();
    ASSERT_EQ(notes.size(), 1);
    CViewLogDataNote *view = notes.front();
    EXPECT_EQ(view->TableName(), table);
    EXPECT_EQ(view->windowTitle(), QStringLiteral("Notatki: Obchód"));
    ASSERT_TRUE(app_engine_wait([&] { return view->List().GetItemCount() == 1; })) << start_->server.output();
    EXPECT_EQ(view->List().GetItemText(0, 1), "Obchód kotłowni");
    EXPECT_EQ(view->List().GetItemText(0, 4), "Sterownik");
    EXPECT_EQ(view->List().GetItemText(0, CViewLogDataNote::kFieldColumn), "61");
    EXPECT_EQ(view->Details().GetItemText(0, 2), "61");
    EXPECT_GE(view->DeviceBox()->findText(QStringLiteral("Sterownik")), 0) << view->DeviceBox()->count();
    QWidget *frame = view->parentWidget();
    while (frame != nullptr && dynamic_cast<CChildFrame *>(frame) == nullptr) frame = frame->parentWidget();
    ASSERT_NE(frame, nullptr);
    if (vqxc_test::picture_in_process()) {
        frame->showMaximized();
        const QImage shot = vqxc_test::picture_grab_screen("opwin_notes.png");
        ASSERT_FALSE(shot.isNull());
        const QRect rows(view->List().viewport()->mapToGlobal(QPoint(0, 0)),
                         QSize(view->List().viewport()->width(), view->List().GetRowHeight()));
        EXPECT_GT(vqxc_test::picture_count(shot, rows.intersected(shot.rect()),
                                           [](QColor c) { return c.saturation() > 80; }),
                  100);
    }
    for (const auto &b : boxes.boxes()) ADD_FAILURE() << b.text.toStdString();
    frame->close();
    opwin_close_frame_of(browser);
}

TEST_F(AppOperatorWindows, TheSiteMenuEditsTheScreenInTheScreenEditor)
{
    // The server's copy of "Ekran 1": a value field on the site's "T".
    CCollectiveScreen screen;
    opwin_screen_one(screen, Site().GetName().toStdString());
    ASSERT_NO_FATAL_FAILURE(opwin_save_screen_one(screen));

    // The site menu's "edit screen" entry of "Ekran 1" opens the editor on it.
    int id = 0;
    ASSERT_NE(Site().Menu(), nullptr);
    {
        std::lock_guard<std::recursive_mutex> hold(Site().Menu()->MenuLock());
        for (int entry : Site().Menu()->ScreenMenuIds())
            if (const CSiteMapItem *item = Site().Menu()->FindMenuItem(entry);
                item != nullptr && item->command == SITE_CMD_EDIT_SCREEN && item->text == QStringLiteral("Ekran 1"))
                id = entry;
    }
    ASSERT_NE(id, 0);
    vqxw::message_box_script boxes;
    ASSERT_TRUE(App().MainFrame()->OnCommand(id));
    const QList<CViewCollectiveEditor *> views = App().MainFrame()->findChildren<CViewCollectiveEditor *>();
    ASSERT_EQ(views.size(), 1);
    CViewCollectiveEditor *view = views[0];
    ASSERT_NE(view->Frame(), nullptr);
    EXPECT_EQ(view->Frame()->windowTitle(), QString::fromUtf8(u8"Edytor ekranów użytkownika - Ekran 1"));
    ASSERT_EQ(view->Document().Controls().size(), 1u);
    const CCollectiveControlType &r = view->Document().Controls()[0]->Record();
    EXPECT_EQ(r.control_type, COLLECTIVE_CONTROL_TYPE_EDIT);
    EXPECT_EQ(r.var_names, std::vector<std::string>{Site().GetName().toStdString() + "/T"});
    EXPECT_EQ(CViewCollectiveEditor::ControlRect(*view->Document().Controls()[0]),
              (screen_edit_rect{r.left, r.top, r.right, r.bottom}));
    EXPECT_EQ(view->Frame()->StatusText(), QStringLiteral("Rozmiar okna: %1x%2").arg(screen.width).arg(screen.height));
    if (vqxc_test::picture_in_process()) {
        const QImage shot = vqxc_test::picture_grab_screen("opwin_screen_editor.png");
        EXPECT_FALSE(shot.isNull());
    }
    for (const auto &b : boxes.boxes()) ADD_FAILURE() << b.text.toStdString();
    App().Templates().close_document(&view->Document());
}

// The site menu's "Baza danych", the server's events table on the reports page and "Raport": the
// time range confirmed, the event report lists the engine's start event. (The engine writes the
// remote logins' table from its buffers two minutes after a login or at its stop: the report of
// the test's own logins is AppLogData's, whose engine is restarted for it.)
TEST_F(AppOperatorWindows, EventReportOfTheServersEvents)
{
    CViewLogData *browser = app_engine_open_cache_browser(App(), Site());
    ASSERT_NE(browser, nullptr);
    CReportCtrl *rows = nullptr;
    ASSERT_NO_FATAL_FAILURE(opwin_browser_page(*browser, VQXDB_TYPE_SITE_EVENT, rows));
    int row = -1;
    ASSERT_TRUE(app_engine_wait([&] {
        browser->Refresh();
        row = app_engine_row(rows, "site_event");
        return row >= 0;
    })) << rows->GetRowCount() << " rows";
    rows->SelectItem(row, false);
    ASSERT_TRUE(browser->CommandEnabled(CViewLogData::kCmdReport));
    vqxw::message_box_script boxes;
    vqxw::dialog_script range{run().press(vqxw::IDOK)};
    browser->RunCommand(CViewLogData::kCmdReport);
    ASSERT_EQ(range.dialogs().size(), 1u);
    const std::vector<CViewLogDataReportEvent *> views = app_engine_views<CViewLogDataReportEvent>(App());
    ASSERT_EQ(views.size(), 1u);
    CViewLogDataReportEvent *view = views.front();
    EXPECT_EQ(view->m_type, VQXDB_TYPE_SITE_EVENT);
    EXPECT_EQ(view->GetReportCtrl().GetColumnCount(), 2);
    const QStringList texts = opwin_texts(view);
    EXPECT_FALSE(texts.filter(QStringLiteral("start serwera")).isEmpty())
        << texts.join(QStringLiteral(" | ")).toStdString();
    EXPECT_GE(view->RecordCount(), 1u);
    EXPECT_TRUE(view->Status().contains(QStringLiteral("rekordów"))) << view->Status().toStdString();
    for (const auto &b : boxes.boxes()) ADD_FAILURE() << b.text.toStdString();
    QWidget *frame = view->Document().frame_of(view);
    ASSERT_NE(frame, nullptr);
    EXPECT_FALSE(frame->isMinimized());
    EXPECT_GE(frame->width(), 250) << frame->width() << "x" << frame->height();
    EXPECT_GE(frame->height(), 200) << frame->width() << "x" << frame->height();
    if (vqxc_test::picture_in_process()) {
        ASSERT_TRUE(vqxc_test::picture_serve([&] { return view->isVisible(); }));
        EXPECT_FALSE(vqxc_test::picture_grab_screen("opwin_event_report.png").isNull());
    }
    frame->close();
    opwin_close_frame_of(browser); // the browser goes too
}

// The main menu's "Raport działania systemu" opens the one system report window, which lists
// the demo site's warnings under its name; the site's warning of missing database alarms
// offers "Napraw", which opens the alarm sheet (cancelled here).
TEST_F(AppOperatorWindows, TheMainMenuOpensTheSystemReportWhoseFixOpensTheAlarmSheet)
{
    vqxw::message_box_script boxes;
    ASSERT_TRUE(opwin_menu(App(), vqxw::ID_SYSTEM_REPORT));
    const QList<CViewSystemReport *> views = App().MainFrame()->findChildren<CViewSystemReport *>();
    ASSERT_EQ(views.size(), 1);
    CViewSystemReport *view = views.front();
    EXPECT_TRUE(view->IsInitialised());
    // The database alarm warning (category 2, kind 7) of the site, which has no such alarm.
    const std::string place = Site().GetDisplayName().toStdString();
    const std::string title = vqxw::load_string(19).toStdString();
    int item = -1;
    ASSERT_TRUE(app_engine_wait([&] {
        view->on_message(vqxw::WM_DATA_CHANGED, 0, 0);
        for (int i = 0; i < view->List().GetItemCount(); ++i)
            if (view->List().GetItemText(i, 2) == place && view->List().GetItemText(i, 3) == title) item = i;
        return item >= 0;
    })) << start_->server.output();
    EXPECT_EQ(view->SummaryLevel() == 2 || view->SummaryLevel() == 3, true) << view->SummaryLevel();
    view->List().SelectItem(item, false);
    view->UpdateTexts();
    EXPECT_FALSE(view->Solution()->text().isEmpty());
    QPushButton *fix = view->Button(CViewSystemReport::IDC_FIX);
    ASSERT_TRUE(fix != nullptr && fix->isEnabled());
    if (vqxc_test::picture_in_process()) {
        QWidget *frame = view->parentWidget();
        while (frame != nullptr && dynamic_cast<CChildFrame *>(frame) == nullptr) frame = frame->parentWidget();
        ASSERT_NE(frame, nullptr);
        frame->showMaximized();
        const QImage shot = vqxc_test::picture_grab_screen("opwin_system_report.png");
        ASSERT_FALSE(shot.isNull());
        const QRect summary(view->Summary()->mapToGlobal(QPoint(0, 0)), view->Summary()->size());
        EXPECT_GT(vqxc_test::picture_count(shot, summary.intersected(shot.rect()),
                                           [](QColor c) { return vqxc_test::picture_near(c, QColor(255, 0, 0), 40); }),
                  20);
    }

    opwin_seen sheet;
    run cancel;
    cancel.look(opwin_record(&sheet, QStringLiteral("Piec"))).press(vqxw::IDCANCEL);
    vqxw::dialog_script script;
    script.push(cancel);
    fix->click();
    QCoreApplication::sendPostedEvents(view);
    EXPECT_EQ(script.left(), 0u);
    EXPECT_EQ(sheet.id, CDialogConfigAlarms::IDD);
    for (const auto &s : script.dialogs()) EXPECT_FALSE(s.unanswered) << s.dialog.toStdString();
    for (const auto &b : boxes.boxes()) ADD_FAILURE() << b.text.toStdString();

    // The command again brings the same window forward.
    ASSERT_TRUE(opwin_menu(App(), vqxw::ID_SYSTEM_REPORT));
    EXPECT_EQ(App().MainFrame()->findChildren<CViewSystemReport *>().size(), 1);
    QWidget *frame = view->parentWidget();
    while (frame != nullptr && dynamic_cast<CChildFrame *>(frame) == nullptr) frame = frame->parentWidget();
    ASSERT_NE(frame, nullptr);
    frame->close();
}

// ---- The variable views ---------------------------------------------------------------------

namespace {

// The site's "T" given a value, so that the windows have one to show.
void opwin_set_t(CSite &site, double value)
{
    CVarLink t;
    t.SetName(GetSiteList(), (site.GetName().toStdString() + "/T").c_str());
    uint8_t cell[5];
    ASSERT_TRUE(EncodeScreenValue(value, 'x', 1, cell));
    ASSERT_TRUE(t.SetValue(cell, true));
    ASSERT_TRUE(app_engine_wait([&] { return t.IsUpToDate(); }));
}

QWidget *opwin_frame_of(QWidget *view)
{
    QWidget *frame = view->parentWidget();
    while (frame != nullptr && dynamic_cast<CChildFrame *>(frame) == nullptr) frame = frame->parentWidget();
    return frame;
}

// The last open window of the class View that keep accepts (every one without keep); null when
// none.
template <class View> View *opwin_view(const std::function<bool(View *)> &keep = nullptr)
{
    View *found = nullptr;
    for (QWidget *w : QApplication::allWidgets())
        if (auto *v = dynamic_cast<View *>(w); v != nullptr && (!keep || keep(v))) found = v;
    return found;
}

// Waits until shown holds, the view refreshed from its device before each look.
template <class Shown> bool opwin_wait_shown(QWidget *view, Shown shown)
{
    return app_engine_wait([&] {
        vqxw::send_message(view, vqxw::WM_DATA_CHANGED);
        return shown();
    });
}

// In a picture run, grabs the screen into name (false: not a picture run).
bool opwin_grab(const char *name)
{
    if (!vqxc_test::picture_in_process()) return false;
    const QImage shot = vqxc_test::picture_grab_screen(name);
    EXPECT_FALSE(shot.isNull()) << name;
    return true;
}

// In a picture run, shows the view's frame and grabs the screen into name once it is up.
bool opwin_grab_frame(QWidget *frame, const char *name)
{
    if (!vqxc_test::picture_in_process()) return false;
    EXPECT_NE(frame, nullptr) << name;
    if (frame == nullptr) return false;
    frame->show();
    vqxc_test::picture_serve([&] { return frame->isVisible(); });
    return opwin_grab(name);
}

} // namespace

// The navigation panel's "all variables" entry of the site opens the variables view: the site's
// variables in the grid grouped by origin, "T" among the users' with its value, and the filter
// typed in the view narrows the grid to it at the next tick.
TEST_F(AppOperatorWindows, TheNavigationPanelOpensTheVariablesView)
{
    ASSERT_NO_FATAL_FAILURE(opwin_set_t(Site(), 23.5));
    auto *panel = dynamic_cast<CPanelTree *>(App().MainFrame()->Panel());
    ASSERT_NE(panel, nullptr);
    vqxw::message_box_script boxes;
    QTreeWidgetItem *entry = opwin_open_panel_entry(*panel, [](const panel_item_t &rec, QTreeWidgetItem *) {
        return rec.kind == PANEL_ALL_VARIABLES && rec.site == &Site();
    });
    ASSERT_NE(entry, nullptr);
    const std::vector<CViewVars *> views = app_engine_views<CViewVars>(App());
    ASSERT_EQ(views.size(), 1u);
    CViewVars *view = views[0];
    QWidget *frame = opwin_frame_of(view);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->windowTitle(), entry->text(0));
    CGridVarsCtrl &grid = *view->Grid();
    EXPECT_TRUE(app_engine_wait([&] {
        vqxw::send_message(view, vqxw::WM_DATA_CHANGED);
        for (const auto &[number, row] : grid.Rows())
            if (row.cells[0] == QStringLiteral("T") && row.cells[1].trimmed().startsWith(QStringLiteral("23")))
                return true;
        return false;
    })) << opwin_texts(view).join('|').toStdString();
    EXPECT_TRUE(opwin_shows(view, vqxw::load_string(vqxw::IDS_VARS_GRID_USER)));
    view->findChild<QLineEdit *>(QStringLiteral("id3615"))->setText(QStringLiteral("t1"));
    view->on_timer(CViewVars::kFilterTimer);
    for (const auto &[number, row] : grid.Rows())
        EXPECT_TRUE(row.cells[0].toUpper().contains(QStringLiteral("T1"))) << row.cells[0].toStdString();
    if (vqxc_test::picture_in_process()) {
        view->findChild<QLineEdit *>(QStringLiteral("id3615"))->clear();
        view->on_timer(CViewVars::kFilterTimer);
        grid.expandAll();
        // The whole area, in front of the site's start views (its controllers' overviews).
        auto *sub = static_cast<QMdiSubWindow *>(frame);
        if (QMdiArea *area = sub->mdiArea()) {
            sub->showNormal();
            sub->setGeometry(QRect(QPoint(0, 0), area->viewport()->size()));
            area->setActiveSubWindow(sub);
        }
        sub->raise();
        const QImage shot = vqxc_test::picture_grab_screen("opwin_variables.png");
        ASSERT_FALSE(shot.isNull());
        const QRect g(grid.viewport()->mapToGlobal(QPoint(0, 0)), grid.viewport()->size());
        EXPECT_GT(vqxc_test::picture_count(shot, g.intersected(shot.rect()),
                                           [](QColor c) { return c.lightness() < 90; }),
                  100);
    }
    frame->close();
    for (const auto &b : boxes.boxes()) ADD_FAILURE() << b.text.toStdString();
}

// A view profile saved with the window of the site's "T" opens it again from the navigation
// panel's profile entry: its full name and its value in the preferred unit.
TEST_F(AppOperatorWindows, AViewProfileOpensTheVariableView)
{
    ASSERT_NO_FATAL_FAILURE(opwin_set_t(Site(), 19.5));
    CProfileView::ProfileWnd window;
    window.kind = CProfileView::kVariable;
    window.name = Site().GetName().toStdString() + "/T";
    window.left = 10;
    window.top = 10;
    window.right = 400;
    window.bottom = 160;
    window.showCmd = 1;
    vqxw::message_box_script boxes;
    QTreeWidgetItem *entry = OpenProfile("Zmienna T", window);
    ASSERT_NE(entry, nullptr);
    const std::vector<CViewVar *> views = app_engine_views<CViewVar>(App());
    ASSERT_EQ(views.size(), 1u);
    CViewVar *view = views[0];
    EXPECT_TRUE(app_engine_wait([&] {
        vqxw::send_message(view, vqxw::WM_DATA_CHANGED);
        const std::string value = view->ValueCell()->State().Text();
        return value.rfind("19.5", 0) == 0 || value.rfind("19,5", 0) == 0;
    })) << view->ValueCell()->State().Text();
    EXPECT_EQ(view->NameCell()->State().Text().find('T') != std::string::npos, true)
        << view->NameCell()->State().Text();
    QWidget *frame = opwin_frame_of(view);
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(frame->windowTitle().startsWith(QStringLiteral("Zmienna: "))) << frame->windowTitle().toStdString();
    // Saved again, the window names the same variable.
    CProfileView::ProfileWnd record;
    vqxw::send_message(view, vqxw::WM_SAVE_VIEW_STATE, 0, reinterpret_cast<intptr_t>(&record));
    EXPECT_EQ(record.keep, 1);
    EXPECT_EQ(record.name, window.name);
    if (vqxc_test::picture_in_process()) {
        const QImage shot = vqxc_test::picture_grab_screen("opwin_variable.png");
        ASSERT_FALSE(shot.isNull());
        const QRect cell(view->ValueCell()->mapToGlobal(QPoint(0, 0)), view->ValueCell()->size());
        EXPECT_GT(vqxc_test::picture_count(shot, cell.intersected(shot.rect()),
                                           [](QColor c) { return c.red() > 180 && c.green() > 180 && c.blue() < 90; }),
                  10);
    }
    frame->close();
    RemoveProfile("Zmienna T");
    for (const auto &b : boxes.boxes()) ADD_FAILURE() << b.text.toStdString();
}

// The site menu's "Komunikaty": the server's messages of this session down to information, as
// the engine logged them.
TEST_F(AppOperatorWindows, TheSiteMenuOpensTheServerMessages)
{
    int rows = 0;
    QStringList texts;
    const auto shown = Command(SITE_CMD_MESSAGES,
                               {run()
                                    .look([&](vqxw::dialog &d) {
                                        d.Control<QComboBox>(CDialogLogMessages::IDC_LEVEL)->setCurrentIndex(4);
                                        auto *list = d.Control<QTableWidget>(CDialogLogMessages::IDC_LIST);
                                        rows = list->rowCount();
                                        for (int r = 0; r < rows; r++)
                                            texts << (list->item(r, 0) != nullptr ? list->item(r, 0)->text() : QString());
                                        opwin_shot(d, "opwin_563.png");
                                    })
                                    .press(vqxw::IDOK)});
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].template_id, CDialogLogMessages::IDD);
    EXPECT_GT(rows, 0);
    EXPECT_TRUE(texts.contains(QStringLiteral("Informacja"))) << texts.join('|').toStdString();
}

// The site menu's "Aktywni użytkownicy": the users logged in to the engine, the site's own login
// among them with the time of its login.
TEST_F(AppOperatorWindows, TheSiteMenuOpensTheLoggedInUsers)
{
    std::vector<std::string> users;
    const auto shown = Command(SITE_CMD_ACTIVE_USERS,
                               {run()
                                    .look([&](vqxw::dialog &d) {
                                        ASSERT_NO_FATAL_FAILURE(site_users_read(d, users));
                                        opwin_shot(d, "opwin_430.png");
                                    })
                                    .press(vqxw::IDOK)});
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].template_id, CDialogSiteUserList::IDD);
    EXPECT_NE(std::find(users.begin(), users.end(), Site().GetLoggedLogin().toStdString()), users.end())
        << ::testing::PrintToString(users);
}

// Another administrator asks the users to disconnect (command 37): the site warns of it, the
// warning's action opens the notice with the countdown and the requesting user, and its abort
// (command 38) ends the request, which takes the warning away.
TEST_F(AppOperatorWindows, ADisconnectionRequestWarnsAndItsNoticeAborts)
{
    vqx_test::temp_dir keys("opwin-keys-");
    vqxc_server_t other;
    vqxc_server_init(&other, nullptr);
    const std::string digest = vqxc_test::password_digest("haslo");
    ASSERT_EQ(vqxc_server_create_remote(&other, nullptr, start_->server.local_path().c_str(), "adm", digest.c_str(),
                                        keys.path().c_str(), "Zaklad"),
              0);
    struct release_t {
        vqxc_server_t *ch;
        ~release_t()
        {
            vqxc_cmd_disconnect_session(ch, nullptr); // the lease never outlives the test
            vqxc_server_close(ch, nullptr);
            vqxc_server_destroy(ch, nullptr);
        }
    } release{&other};
    ASSERT_EQ(vqxc_cmd_disconnect_users(&other, nullptr), 0);
    const auto warning = [] {
        for (const CAppWarning::Entry &e : GetAppWarning()->Snapshot())
            if (e.site == &Site() && e.category == APP_WARNING_DISCONNECT) return e.id;
        return 0u;
    };
    ASSERT_TRUE(app_engine_wait([&] { return warning() != 0; }));
    QString text, holder;
    vqxw::dialog_script script{run()
                                   .look([&](vqxw::dialog &d) {
                                       text = d.Control<QLabel>(CDialogSiteDisconnect::IDC_TEXT)->text();
                                       holder = d.Control<QLineEdit>(CDialogSiteDisconnect::IDC_HOLDER)->text();
                                       opwin_shot(d, "opwin_651.png");
                                   })
                                   .press(CDialogSiteDisconnect::IDC_ABORT)
                                   .press(vqxw::IDOK)};
    vqxw::message_box_script boxes;
    ASSERT_TRUE(GetAppWarning()->Show(warning(), false));
    ASSERT_TRUE(app_engine_wait([&] { return !script.dialogs().empty(); }));
    EXPECT_EQ(script.dialogs()[0].template_id, CDialogSiteDisconnect::IDD);
    EXPECT_TRUE(text.startsWith(QStringLiteral("Uwaga! Za "))) << text.toStdString();
    EXPECT_TRUE(text.contains(Site().GetDisplayName())) << text.toStdString();
    EXPECT_EQ(holder, QStringLiteral("adm"));
    EXPECT_TRUE(app_engine_wait([&] { return SiteDisconnectSnapshot(Site()).state == 2; }));
    EXPECT_TRUE(app_engine_wait([&] { return warning() == 0; })) << "the warning goes with the request";
    for (const auto &b : boxes.boxes())
        ADD_FAILURE() << b.text.toStdString();
}

// The site menu's "Wzorcowania": the certificates list; a certificate added through "Dodaj"
// shows in it as the server lists it, and is deleted again ("Usuń", Yes) so that the engine
// keeps its state; "Zamknij" with the box as it was writes nothing.
TEST_F(AppOperatorWindows, TheSiteMenuOpensTheCalibrationCertificates)
{
    opwin_seen seen;
    std::vector<std::string> after_delete;
    std::vector<QString> boxes;
    const auto shown = Command(
        SITE_CMD_CALIBRATIONS,
        {run()
             .press(CDialogSiteCal::IDC_ADD)
             .look(opwin_record(&seen, QStringLiteral("Kalibracja kotłowni")))
             .look([](vqxw::dialog &d) {
                 auto *list = d.Control<CReportCtrl>(QStringLiteral("id3245"));
                 ASSERT_NE(list, nullptr);
                 ASSERT_EQ(list->GetItemCount(), 1);
                 list->SelectItem(0, false);
             })
             .press(CDialogSiteCal::IDC_DELETE)
             .look([&](vqxw::dialog &d) {
                 auto *list = d.Control<CReportCtrl>(QStringLiteral("id3245"));
                 for (int item = 0; item < list->GetItemCount(); item++)
                     after_delete.push_back(list->GetItemText(item, 4));
             })
             .press(vqxw::IDOK),
         run()
             .look([](vqxw::dialog &d) {
                 auto *type = d.Control<QComboBox>(CDialogSiteCalAdd::IDC_TYPE);
                 type->setCurrentIndex(type->findText(QStringLiteral("ZT-505")));
             })
             .fill(CDialogSiteCalAdd::IDC_SERIAL, QStringLiteral("1234"))
             .fill(CDialogSiteCalAdd::IDC_DESCRIPTION, QStringLiteral("Kalibracja kotłowni"))
             .press(vqxw::IDOK)},
        &boxes);
    ASSERT_EQ(shown.size(), 2u); // in the order they ended: the certificate, then the list
    EXPECT_EQ(shown[0].template_id, CDialogSiteCalAdd::IDD);
    EXPECT_EQ(shown[1].template_id, CDialogSiteCal::IDD);
    EXPECT_EQ(shown[1].result, vqxw::IDOK);
    EXPECT_EQ(seen.id, CDialogSiteCal::IDD);
    EXPECT_TRUE(seen.marked) << seen.texts.join('|').toStdString();
    EXPECT_TRUE(seen.texts.contains(QStringLiteral("ZT-505")));
    EXPECT_TRUE(after_delete.empty());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], vqxw::load_string(vqxw::IDS_SITECAL_DELETE_ASK));
}
// The site menu's "Baza danych", the logged "T" on the history page, "Raport" and "Pokaż": the
// variable report lists the value the site set.
TEST_F(AppOperatorWindows, TheDatabaseBrowserOpensTheVariableReportOfALoggedVariable)
{
    // 30.0: the value the active alarms' tests raise the alarm with, so the engine stays as found.
    const uint8_t hot[VQXC_VARIABLE_VALUE_SIZE] = {300 & 0xff, 300 >> 8, 0, 0, 0};
    ASSERT_EQ(Site().Screens().SetVariable("T", hot, true), 0) << start_->server.output();
    auto logged_t = [] {
        for (const std::string &name : Site().LogData().GetTableNames(VQXDB_TYPE_DATA, ""))
            if (name == "T" || (name.size() > 2 && name.compare(name.size() - 2, 2, "/T") == 0)) return name;
        return std::string();
    };
    std::string table;
    ASSERT_TRUE(app_engine_wait([&] {
        table = logged_t();
        return !table.empty() && app_engine_history_holds(Site(), table, 1);
    })) << start_->server.output();
    // Two more readings: at least one of them is taken after the value was set.
    const auto now = static_cast<int32_t>(sys_time_now());
    vqxc_cache_result_t got;
    ASSERT_EQ(Site().LogData().GetCacheTableData(VQXDB_TYPE_DATA, table.c_str(), now - 3600, now + 3600,
                                                 VQXDB_DATA_RECORD_SIZE, &got),
              0);
    ASSERT_TRUE(app_engine_wait([&] { return app_engine_history_holds(Site(), table, got.count + 2); }))
        << start_->server.output();

    CViewLogData *browser = app_engine_open_cache_browser(App(), Site());
    ASSERT_NE(browser, nullptr);
    CReportCtrl *rows = nullptr;
    ASSERT_NO_FATAL_FAILURE(opwin_browser_page(*browser, VQXDB_TYPE_DATA, rows));
    const std::string shown = table.substr(table.rfind('/') == std::string::npos ? 0 : table.rfind('/') + 1);
    int row = -1;
    ASSERT_TRUE(app_engine_wait([&] {
        browser->Refresh();
        row = -1;
        for (int r = 0; r < rows->GetRowCount(); ++r) {
            const std::string text = rows->GetItemText(rows->GetItemFromRow(r), 0);
            if (text == table || text == shown) row = r;
        }
        return row >= 0;
    })) << rows->GetRowCount() << " rows";
    rows->SelectItem(rows->GetItemFromRow(row), false);
    ASSERT_TRUE(browser->CommandEnabled(CViewLogData::kCmdReport));
    vqxw::message_box_script boxes;
    QStringList chosen;
    vqxw::dialog_script settings{run()
                                     .look([&](vqxw::dialog &d) {
                                         auto *list = d.Control<QTreeWidget>(CDialogLogDataReport::IDC_SELECTED);
                                         for (int i = 0; list != nullptr && i < list->topLevelItemCount(); ++i)
                                             chosen << list->topLevelItem(i)->text(0);
                                         opwin_shot(d, "opwin_var_report_settings.png");
                                     })
                                     .press(vqxw::IDOK)};
    browser->CommandButton(CViewLogData::kCmdReport)->click();
    ASSERT_EQ(settings.dialogs().size(), 1u);
    EXPECT_EQ(settings.dialogs()[0].template_id, CDialogLogDataReport::IDD);
    ASSERT_EQ(chosen.size(), 1) << chosen.join(QStringLiteral(", ")).toStdString();
    EXPECT_TRUE(chosen[0].endsWith(QString::fromStdString(shown))) << chosen[0].toStdString();
    const std::vector<CViewLogDataReportVar *> views = app_engine_views<CViewLogDataReportVar>(App());
    ASSERT_EQ(views.size(), 1u);
    CViewLogDataReportVar *view = views.front();
    ASSERT_FALSE(view->Series().empty());
    EXPECT_EQ(view->Series()[0].name, table);
    EXPECT_EQ(view->Series()[0].type, VQXDB_TYPE_DATA);
    CReportCtrl &report = view->GetReportCtrl();
    EXPECT_EQ(report.GetColumnTitle(0), "Czas i data");
    EXPECT_EQ(report.GetColumnTitle(1), table + " [°C]");
    // The range ends at the newest reading the dialog knew of: not every reading counted above.
    ASSERT_GE(view->Rows(), 1u);
    bool set_value = false;
    for (uint32_t r = 0; r < view->Rows(); ++r)
        if (view->GetItemText(static_cast<int>(r), 1) == "30.0") set_value = true;
    EXPECT_TRUE(set_value) << view->GetItemText(static_cast<int>(view->Rows()) - 1, 1);
    EXPECT_TRUE(view->StatusText().startsWith(QStringLiteral("Dane od "))) << view->StatusText().toStdString();
    QWidget *frame = view->Document().frame_of(view);
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(frame->windowTitle().endsWith(QString::fromUtf8(" - raport z historii pomiarów")))
        << frame->windowTitle().toStdString();
    if (const QImage shot = app_engine_shot(view, QStringLiteral("opwin_var_report.png")); !shot.isNull()) {
        const QRect cells(report.viewport()->mapToGlobal(QPoint(0, 0)), report.viewport()->size());
        EXPECT_GT(vqxc_test::picture_count(shot, cells.intersected(shot.rect()),
                                           [](QColor c) { return c.lightness() < 100; }),
                  100);
    }
    for (const auto &b : boxes.boxes()) ADD_FAILURE() << b.text.toStdString();
    frame->close();
    QWidget *browser_frame = browser->Document().frame_of(browser);
    if (browser_frame != nullptr) browser_frame->close();
}

// The screen editor's own tool bar buttons: the name, size and users dialogs show the screen's
// name, size and the site's users; a rename and a new size reach the screen the server keeps,
// and the screen then goes back to its first name and size.
TEST_F(AppOperatorWindows, TheScreenEditorsNameSizeAndUsersDialogsReachTheSavedScreen)
{
    CCollectiveScreen screen;
    opwin_screen_one(screen, Site().GetName().toStdString());
    ASSERT_NO_FATAL_FAILURE(opwin_save_screen_one(screen));
    const fs::path screens = opwin_screens_dir() / "1";
    auto edit_entry = [](const QString &name) {
        std::lock_guard<std::recursive_mutex> hold(Site().Menu()->MenuLock());
        for (int entry : Site().Menu()->ScreenMenuIds())
            if (const CSiteMapItem *item = Site().Menu()->FindMenuItem(entry);
                item != nullptr && item->command == SITE_CMD_EDIT_SCREEN && item->text == name)
                return entry;
        return 0;
    };
    ASSERT_NE(Site().Menu(), nullptr);
    const int id = edit_entry(QStringLiteral("Ekran 1"));
    ASSERT_NE(id, 0);
    vqxw::message_box_script boxes;
    ASSERT_TRUE(App().MainFrame()->OnCommand(id));
    const QList<CViewCollectiveEditor *> views = App().MainFrame()->findChildren<CViewCollectiveEditor *>();
    ASSERT_EQ(views.size(), 1);
    CViewCollectiveEditor *view = views[0];
    CChildFrame *frame = view->Frame();
    ASSERT_NE(frame, nullptr);
    ASSERT_FALSE(Site().GetLoggedLogin().isEmpty());
    // A button of the editor's tool bars clicked as the user does.
    auto click = [frame](unsigned command) {
        frame->Commands().update_tool_bars();
        for (QToolBar *bar : frame->findChildren<QToolBar *>())
            for (QAction *action : bar->actions())
                if (!action->isSeparator() && vqxw::action_command(action) == command) {
                    if (!action->isEnabled()) return false;
                    action->trigger();
                    return true;
                }
        return false;
    };
    // Rename and resize, then save; name and size given, the dialogs' looks recorded.
    int shown_width = screen.width;
    auto rename_resize_save = [&](const char *from, const char *to, int width, int height) {
        opwin_seen name_seen, size_seen;
        {
            vqxw::dialog_script script{run()
                                           .look(opwin_record(&name_seen, QString::fromUtf8(from)))
                                           .fill(CDialogCollectiveScreenAdd::IDC_NAME, QString::fromUtf8(to))
                                           .press(vqxw::IDOK),
                                       run()
                                           .look(opwin_record(&size_seen, QString::number(shown_width)))
                                           .fill(CDialogCollectiveScreenSize::IDC_WIDTH, QString::number(width))
                                           .fill(CDialogCollectiveScreenSize::IDC_HEIGHT, QString::number(height))
                                           .press(vqxw::IDOK)};
            ASSERT_TRUE(click(CViewCollectiveEditor::kCmdRename));
            ASSERT_TRUE(click(CViewCollectiveEditor::kCmdSizeButton));
            ASSERT_EQ(script.left(), 0u);
        }
        EXPECT_EQ(name_seen.id, CDialogCollectiveScreenAdd::IDD);
        EXPECT_TRUE(name_seen.marked) << name_seen.texts.join(QStringLiteral(" | ")).toStdString();
        EXPECT_EQ(size_seen.id, CDialogCollectiveScreenSize::IDD);
        EXPECT_TRUE(size_seen.marked) << size_seen.texts.join(QStringLiteral(" | ")).toStdString();
        EXPECT_EQ(frame->windowTitle(), QString::fromUtf8(u8"Edytor ekranów użytkownika - ") + QString::fromUtf8(to));
        EXPECT_EQ(frame->StatusText(), QStringLiteral("Rozmiar okna: %1x%2").arg(width).arg(height));
        ASSERT_TRUE(click(CViewCollectiveEditor::kCmdSave));
        for (const auto &b : boxes.boxes()) ADD_FAILURE() << b.text.toStdString();
        CCollectiveScreen saved;
        ASSERT_TRUE(CCollectiveScreen::LoadConfig((screens / to / "screen.cfg").string().c_str(), saved, {}))
            << (screens / to).string();
        EXPECT_EQ(saved.width, width);
        EXPECT_EQ(saved.height, height);
        ASSERT_EQ(saved.records.size(), 1u);
        EXPECT_EQ(saved.records[0].var_names, screen.records[0].var_names);
        EXPECT_FALSE(fs::exists(screens / from)) << from;
        EXPECT_NE(edit_entry(QString::fromUtf8(to)), 0) << to;
        shown_width = width;
    };
    rename_resize_save("Ekran 1", "Ekran 2", 640, 480);
    if (HasFatalFailure()) return;

    // The users: the site's own login marked as the current one, the other account beside it;
    // nothing changed.
    opwin_seen users_seen;
    {
        vqxw::dialog_script script{run()
                                       .look([&](vqxw::dialog &d) {
                                           opwin_record(&users_seen, QString())(d);
                                           auto &users = static_cast<CDialogCollectiveScreenUsers &>(d);
                                           QStringList logins;
                                           for (int r = 0; r < users.RowCount(); ++r) logins << users.RowText(r, 0);
                                           EXPECT_EQ(logins.filter(Site().GetLoggedLogin() + QStringLiteral(" (")).size(), 1)
                                               << logins.join(QStringLiteral(", ")).toStdString();
                                           EXPECT_TRUE(logins.contains(QStringLiteral("ola")))
                                               << logins.join(QStringLiteral(", ")).toStdString();
                                       })
                                       .press(vqxw::IDCANCEL)};
        ASSERT_TRUE(click(CViewCollectiveEditor::kCmdUsers));
        ASSERT_EQ(script.left(), 0u);
    }
    EXPECT_EQ(users_seen.id, CDialogCollectiveScreenUsers::IDD);

    rename_resize_save("Ekran 2", "Ekran 1", screen.width, screen.height);
    for (const auto &b : boxes.boxes()) ADD_FAILURE() << b.text.toStdString();
    App().Templates().close_document(&view->Document());
}


// ---- The camera pictures pane ---------------------------------------------------------------

// A view profile saved with the site's camera pictures window opens it again from the
// navigation panel's profile entry: the record's camera, filter and picture time taken (the
// range by its kind from the newest picture, or now, since the demo site keeps no camera
// tables), its tool bar's "Zachowaj proporcje" pressed and released, and saved again it gives
// the same record.
TEST_F(AppOperatorWindows, AViewProfileOpensTheCameraPicturesPane)
{
    CProfileView::ProfileWnd window;
    window.kind = CProfileView::kCameraImages;
    window.site = Site().GetName().toStdString();
    window.camera = "Kamera1";
    window.showAll = 0;
    window.cameras = {"Kamera1"};
    window.timeSpan = 8;
    window.time = 1700000000;
    window.left = 10;
    window.top = 10;
    window.right = 700;
    window.bottom = 500;
    window.showCmd = 1;
    vqxw::message_box_script boxes;
    QTreeWidgetItem *entry = OpenProfile("Kamery hali", window);
    ASSERT_NE(entry, nullptr);
    const std::vector<CViewLogDataCameraImage *> views = app_engine_views<CViewLogDataCameraImage>(App());
    ASSERT_EQ(views.size(), 1u);
    CViewLogDataCameraImage *view = views[0];
    EXPECT_EQ(view->m_camera, "Kamera1");
    EXPECT_FALSE(view->m_all_cameras);
    EXPECT_EQ(view->m_kind, 8);
    EXPECT_EQ(view->m_to - view->m_from, 7 * 24 * 3600);
    EXPECT_TRUE(view->CameraNames().empty());
    QWidget *frame = opwin_frame_of(view);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("Kamery"));
    QStringList buttons;
    QAction *keep = nullptr;
    for (QToolBar *bar : frame->findChildren<QToolBar *>())
        for (QAction *action : bar->actions()) {
            if (action->isSeparator()) continue;
            buttons << action->text();
            if (action->text() == QStringLiteral("Zachowaj proporcje")) keep = action;
        }
    EXPECT_EQ(buttons, (QStringList{QStringLiteral("Ustawienia"), QStringLiteral("Zachowaj proporcje")}));
    // "Zachowaj proporcje" shown pressed while the pane keeps them; a click lets the picture
    // fill its area.
    ASSERT_NE(keep, nullptr);
    EXPECT_TRUE(keep->isChecked());
    keep->trigger();
    EXPECT_FALSE(view->m_keep_proportions);
    EXPECT_FALSE(keep->isChecked());
    CProfileView::ProfileWnd record;
    vqxw::send_message(view, vqxw::WM_SAVE_VIEW_STATE, 0, reinterpret_cast<intptr_t>(&record));
    EXPECT_EQ(record.keep, 1);
    EXPECT_EQ(record.kind, CProfileView::kCameraImages);
    EXPECT_EQ(record.camera, "Kamera1");
    EXPECT_EQ(record.cameras, window.cameras);
    EXPECT_EQ(record.showAll, 0);
    if (vqxc_test::picture_in_process()) {
        const QImage shot = app_engine_shot(view, QStringLiteral("opwin_camera_pane.png"));
        EXPECT_FALSE(shot.isNull());
    }
    frame->close();
    RemoveProfile("Kamery hali");
}

// The Wi-Fi logger panel's data command, as its device menu offers it, opens its logger list
// (the panel's class and the list's template registered by the loggers folder at start-up).
TEST_F(AppOperatorWindows, TheWiFiLoggerPanelsDataCommandOpensItsLoggerList)
{
    const int id = DeviceCommandId<CDeviceZT512>(QStringLiteral("Panel WiFi"), ZT512_CMD_DATA);
    ASSERT_NE(id, 0);
    vqxw::message_box_script boxes;
    ASSERT_TRUE(App().MainFrame()->OnCommand(id));
    const QList<CViewZT512Data *> views = App().MainFrame()->findChildren<CViewZT512Data *>();
    ASSERT_EQ(views.size(), 1);
    CViewZT512Data *view = views.front();
    vqxw::send_message(view, vqxw::WM_DATA_CHANGED);
    // No logger has reported: an empty list with its columns and the count of none.
    EXPECT_EQ(view->List()->GetItemCount(), 0);
    EXPECT_EQ(view->List()->GetActiveColumnCount(), 6);
    EXPECT_EQ(view->CountCell()->State().Text(), "Połączone urządzenia: 0 z 0");
    EXPECT_EQ(view->SelectedCell()->State().Text(), "Nie wybrano żadnego rejestratora");
    EXPECT_TRUE(boxes.boxes().empty());
    if (vqxc_test::picture_in_process()) {
        view->Frame()->show();
        vqxc_test::picture_grab_screen("opwin_zt512_logger_list.png");
    }
    view->Frame()->close();
}

// The navigation panel's "Dane" entry of the GSM logger device opens its logger list: the
// columns of the list, no logger (the device's line is not there), and the count of a direct
// link (one logger, none connected) in its alarm colours.
TEST_F(AppOperatorWindows, TheNavigationPanelOpensTheGsmLoggerList)
{
    auto *panel = dynamic_cast<CPanelTree *>(App().MainFrame()->Panel());
    ASSERT_NE(panel, nullptr);
    vqxw::message_box_script boxes;
    QTreeWidgetItem *entry = opwin_open_panel_entry(*panel, [](const panel_item_t &rec, QTreeWidgetItem *) {
        if (rec.kind != PANEL_COMMAND || rec.site != &Site()) return false;
        std::lock_guard<std::recursive_mutex> hold(Site().Menu()->MenuLock());
        const CSiteMapItem *record = Site().Menu()->FindMenuItem(rec.number);
        return record != nullptr && record->device != nullptr && record->command == ZT514_CMD_DATA &&
               record->device->GetName() == QStringLiteral("Stacje GSM");
    });
    ASSERT_NE(entry, nullptr);
    const std::vector<CViewZT514Data *> views = app_engine_views<CViewZT514Data>(App());
    ASSERT_EQ(views.size(), 1u);
    CViewZT514Data *view = views[0];
    QWidget *frame = opwin_frame_of(view);
    ASSERT_NE(frame, nullptr);
    vqxw::send_message(view, vqxw::WM_DATA_CHANGED);
    CReportCtrl &list = *view->List();
    ASSERT_EQ(list.GetColumnCount(), 6);
    EXPECT_EQ(list.GetColumnTitle(0), "Nazwa");
    EXPECT_EQ(list.GetColumnTitle(5), "Uwagi");
    EXPECT_EQ(list.GetItemCount(), 0);
    EXPECT_EQ(view->ConnectedDisplay()->State().Text(), "Połączone urządzenia: 0 z 1");
    EXPECT_TRUE(view->ConnectedDisplay()->State().Alarm());
    EXPECT_EQ(view->SelectedDisplay()->State().Text(), "Nie wybrano żadnego rejestratora");
    if (vqxc_test::picture_in_process()) {
        frame->showMaximized();
        const QImage shot = vqxc_test::picture_grab_screen("opwin_zt514_list.png");
        ASSERT_FALSE(shot.isNull());
        CStaticTextDisplay *count = view->ConnectedDisplay();
        const QRect g(count->mapToGlobal(QPoint(0, 0)), count->size());
        EXPECT_GT(vqxc_test::picture_count(shot, g.intersected(shot.rect()),
                                           [](QColor c) { return c.red() > 200 && c.green() < 60; }),
                  20);
    }
    frame->close();
    for (const auto &b : boxes.boxes()) ADD_FAILURE() << b.text.toStdString();
}

// The navigation panel's "Dane" entry under the radio receiver "Odbiornik" opens the radio
// network's data view: the logger the receiver is configured to serve (1234) is listed, not
// heard (its port does not exist), and the footer says that there is no communication.
TEST_F(AppOperatorWindows, TheNavigationPanelOpensTheRadioNetworkDataView)
{
    auto *panel = dynamic_cast<CPanelTree *>(App().MainFrame()->Panel());
    ASSERT_NE(panel, nullptr);
    vqxw::message_box_script boxes;
    QTreeWidgetItem *entry =
        opwin_open_panel_entry(*panel, [](const panel_item_t &rec, QTreeWidgetItem *item) {
            return rec.kind == PANEL_COMMAND && rec.site == &Site() && item->parent() != nullptr &&
                   item->parent()->text(0) == QStringLiteral("Odbiornik") &&
                   rec.caption == QStringLiteral("Dane");
        });
    ASSERT_NE(entry, nullptr);
    const std::vector<CViewZT516Data *> views = app_engine_views<CViewZT516Data>(App());
    ASSERT_EQ(views.size(), 1u);
    CViewZT516Data *view = views[0];
    EXPECT_TRUE(app_engine_wait([&] {
        vqxw::send_message(view, vqxw::WM_DATA_CHANGED);
        return view->Report()->GetItemCount() == 1 && view->ItemAddress(0) == 1234;
    })) << opwin_texts(view).join('|').toStdString();
    EXPECT_TRUE(view->FooterText()->text().startsWith(QStringLiteral("Brak komunikacji")))
        << view->FooterText()->text().toStdString();
    EXPECT_FALSE(view->RefreshAllButton()->isEnabled());
    if (vqxc_test::picture_in_process()) {
        QWidget *frame = opwin_frame_of(view);
        ASSERT_NE(frame, nullptr);
        frame->showMaximized();
        const QImage shot = vqxc_test::picture_grab_screen("opwin_zt516_data.png");
        ASSERT_FALSE(shot.isNull());
        const QRect r(view->Report()->mapToGlobal(QPoint(0, 0)), view->Report()->size());
        EXPECT_GT(vqxc_test::picture_count(shot, r.intersected(shot.rect()),
                                           [](QColor c) { return c.lightness() < 90; }),
                  50);
    }
    opwin_close_frame_of(view);
    for (const auto &b : boxes.boxes()) ADD_FAILURE() << b.text.toStdString();
}

// An info pack written to the server by another client: the database browser's "Zestawy /
// Przesyłki" page opens the selection dialog of the pack table, whose pack opens the info-pack
// view with its report; its PDF command asks the server for the pack's sheet and shows it in
// the sheet dialog.
TEST_F(AppOperatorWindows, TheDatabaseBrowserOpensTheInfoPackViewThroughItsSelectionDialog)
{
    vqxw::message_box_script boxes;
    const std::string table = Site().GetName().toStdString() + "/kursy";
    const int32_t now = static_cast<int32_t>(time(nullptr));
    const std::vector<uint8_t> pack = clientwin_test::info_pack_record(7, 3, now - 3600, now - 60);
    const std::vector<std::vector<uint8_t>> entities = {
        clientwin_test::info_pack_entry_record(now - 3600, 7, "cargo_name", "Leki"),
        clientwin_test::info_pack_entry_record(now - 3600, 7, "car", "KR7"),
        clientwin_test::info_pack_entry_record(now - 3600, 7, "input_alarm_lo0", "2")};
    // Only the engine's loggers write info packs: the test writes them into the engine's cache
    // file while the engine is stopped, then the site connects again.
    std::string cache;
    {
        std::error_code ec;
        for (const auto &e : std::filesystem::recursive_directory_iterator(start_->server.dir(), ec))
            if (e.path().filename() == "cache_fdb.dat") cache = e.path().string();
    }
    ASSERT_FALSE(cache.empty()) << start_->server.output();
    Site().Disconnect(true);
    start_->server.stop();
    const bool seeded = clientwin_test::write_data_file(cache, [&](vqxdb_t *db) {
        vqxdb_table_t *p = nullptr, *e = nullptr;
        bool ok = vqxdb_table_open(db, &p, VQXDB_TYPE_INFO_PACK, table.c_str(), nullptr) == 0;
        ok = ok && vqxdb_table_open(db, &e, VQXDB_TYPE_PACK, table.c_str(), nullptr) == 0;
        ok = ok && vqxdb_table_append(db, p, pack.data()) == 0;
        for (const auto &r : entities) ok = ok && vqxdb_table_append(db, e, r.data()) == 0;
        return ok;
    });
    ASSERT_TRUE(start_->server.start()) << start_->server.output();
    ASSERT_TRUE(seeded);
    ASSERT_TRUE(Site().Connect(false)) << start_->server.output();
    ASSERT_TRUE(app_engine_wait([] { return Site().IsConnected(true); })) << start_->server.output();
    ASSERT_EQ(Site().exchange().get_cache_index(Site(), nullptr, true), 0) << start_->server.output();

    // "Baza danych": the browser's info-pack page once the server lists the table.
    CViewLogData *browser = nullptr;
    QToolButton *report = nullptr;
    ASSERT_NO_FATAL_FAILURE(OpenBrowserRow(VQXDB_TYPE_INFO_PACK, QStringLiteral("kursy"), browser, report));
    QStringList listed;
    {
        run choose;
        choose.look([&listed](vqxw::dialog &d) {
                  CReportCtrl &packs = static_cast<CDialogLogDataInfoPackSettings &>(d).List();
                  for (int r = 0; r < packs.GetRowCount(); ++r)
                      listed << QString::fromStdString(packs.GetItemText(packs.GetItemFromRow(r), 2));
                  packs.SelectItem(0, false);
                  opwin_shot(d, "opwin_infopack_dialog.png");
              })
            .press(vqxw::IDOK);
        vqxw::dialog_script script{choose};
        report->click();
        ASSERT_EQ(script.dialogs().size(), 1u);
        EXPECT_EQ(script.dialogs()[0].template_id, CDialogLogDataInfoPackSettings::IDD);
        EXPECT_EQ(script.dialogs()[0].result, vqxw::IDOK);
    }
    EXPECT_EQ(listed, QStringList{QStringLiteral("Samochód: KR7")});
    const QList<CViewLogDataInfoPack *> views = App().MainFrame()->findChildren<CViewLogDataInfoPack *>();
    ASSERT_EQ(views.size(), 1);
    CViewLogDataInfoPack *view = views.front();
    EXPECT_EQ(view->Key().table, table);
    EXPECT_EQ(view->Key().pack, 7u);
    EXPECT_EQ(view->ReportLines(), (QStringList{QStringLiteral("Podstawowe informacje\t"),
                                                QStringLiteral("  Przesyłka:\tLeki"), QStringLiteral("  Samochód:\tKR7"),
                                                QStringLiteral("Alarmy\t"), QStringLiteral("  Próg dolny alarmu:\t2")}));
    if (vqxc_test::picture_in_process()) {
        QWidget *frame = view->parentWidget();
        while (frame != nullptr && dynamic_cast<CChildFrame *>(frame) == nullptr) frame = frame->parentWidget();
        ASSERT_NE(frame, nullptr);
        frame->showMaximized();
        const QImage shot = vqxc_test::picture_grab_screen("opwin_infopack.png");
        ASSERT_FALSE(shot.isNull());
        // The report's texts drawn on its white background.
        const QRect rows(view->Report().viewport()->mapToGlobal(QPoint(0, 0)), view->Report().viewport()->size());
        EXPECT_GT(vqxc_test::picture_count(shot, rows.intersected(shot.rect()), [](QColor c) { return c.lightness() < 100; }),
                  300);
        EXPECT_GT(vqxc_test::picture_count(shot, rows.intersected(shot.rect()), [](QColor c) { return c == Qt::white; }),
                  1000);
    }
    // "Raport PDF": the server's sheet of the pack in the sheet dialog.
    ASSERT_TRUE(view->CanMakePdf());
    {
        vqxw::dialog_script script{run().press(vqxw::IDCANCEL)};
        view->OnPdf();
        ASSERT_EQ(script.dialogs().size(), 1u) << start_->server.output();
        EXPECT_EQ(script.dialogs()[0].template_id, CDialogSheet::IDD);
    }
    // "Pokaż wykres": a graph pane of the pack, whose chart reads the pack's series itself.
    view->OnShowGraph();
    const QList<CViewLogDataGraph *> graphs = App().MainFrame()->findChildren<CViewLogDataGraph *>();
    ASSERT_EQ(graphs.size(), 1);
    EXPECT_EQ(graphs.front()->Chart().m_packTable, table);
    EXPECT_EQ(graphs.front()->Chart().m_packId, 7);
    opwin_close_frame_of(graphs.front());
    for (const auto &b : boxes.boxes()) ADD_FAILURE() << b.text.toStdString();
    opwin_close_frame_of(view);
    opwin_close_frame_of(browser);
}

// The database browser's "Mapa" over the logged position: the map settings dialog with the
// latitude and longitude chosen, then the map pane on the tiles of the data folder's
// "map/local" (written by the test around the position at every zoom level).
TEST_F(AppOperatorWindows, TheDatabaseBrowserOpensTheMapOfTheLoggedPosition)
{
    const uint8_t north[VQXC_VARIABLE_VALUE_SIZE] = {521 & 0xff, 521 >> 8, 0, 0, 0};
    const uint8_t east[VQXC_VARIABLE_VALUE_SIZE] = {210 & 0xff, 210 >> 8, 0, 0, 0};
    ASSERT_EQ(Site().Screens().SetVariable("LAT", north, true), 0) << start_->server.output();
    ASSERT_EQ(Site().Screens().SetVariable("LON", east, true), 0) << start_->server.output();
    auto logged = [](const char *variable) {
        const std::string tail = std::string("/") + variable;
        for (const std::string &name : Site().LogData().GetTableNames(VQXDB_TYPE_DATA, ""))
            if (name == variable || (name.size() > tail.size() && name.compare(name.size() - tail.size(), tail.size(), tail) == 0))
                return name;
        return std::string();
    };
    std::string lat_table, lon_table;
    ASSERT_TRUE(app_engine_wait([&] {
        lat_table = logged("LAT");
        lon_table = logged("LON");
        return !lat_table.empty() && !lon_table.empty() && app_engine_history_holds(Site(), lat_table, 2) &&
               app_engine_history_holds(Site(), lon_table, 2);
    })) << start_->server.output();

    // A cache document left by an earlier window (its frames closed, not it) would take the
    // browser's command without showing a browser: the map's browser is a new one.
    std::vector<vqxw::document *> stale;
    App().Templates().for_each_document([&](vqxw::document &d) {
        if (dynamic_cast<CDocLogDataCache *>(&d) != nullptr) stale.push_back(&d);
    });
    for (vqxw::document *d : stale) App().Templates().close_document(d);
    CViewLogData *browser = app_engine_open_cache_browser(App(), Site());
    ASSERT_NE(browser, nullptr);
    CReportCtrl *rows = nullptr;
    ASSERT_NO_FATAL_FAILURE(opwin_browser_page(*browser, VQXDB_TYPE_DATA, rows));
    const auto shown = [](const std::string &table) {
        return table.substr(table.rfind('/') == std::string::npos ? 0 : table.rfind('/') + 1);
    };
    int lat_row = -1, lon_row = -1;
    ASSERT_TRUE(app_engine_wait([&] {
        browser->Refresh();
        lat_row = lon_row = -1;
        for (int r = 0; r < rows->GetRowCount(); ++r) {
            const std::string text = rows->GetItemText(rows->GetItemFromRow(r), 0);
            if (text == lat_table || text == shown(lat_table)) lat_row = r;
            if (text == lon_table || text == shown(lon_table)) lon_row = r;
        }
        return lat_row >= 0 && lon_row >= 0;
    })) << rows->GetRowCount() << " rows";
    rows->SelectItem(rows->GetItemFromRow(lat_row), false);
    rows->SelectItem(rows->GetItemFromRow(lon_row), true);
    ASSERT_TRUE(browser->CommandEnabled(CViewLogData::kCmdMap));
    // No tiles yet: the map files are missing, and no dialog opens.
    {
        vqxw::message_box_script missing;
        vqxw::dialog_script none;
        browser->CommandButton(CViewLogData::kCmdMap)->click();
        EXPECT_TRUE(none.dialogs().empty());
        ASSERT_EQ(missing.boxes().size(), 1u);
        EXPECT_EQ(missing.boxes()[0].text, vqxw::load_string(vqxw::IDS_DEVICE_MAP_NOT_INSTALLED));
        EXPECT_TRUE(app_engine_views<CViewLogDataMap>(App()).empty());
    }
    constexpr double lat = 52.1, lon = 21.0;
    const fs::path local = fs::path(App().DataDir().toStdString()) / "map" / "local";
    QImage tile(256, 256, QImage::Format_RGB32);
    tile.fill(QColor(180, 220, 240));
    for (int z = 4; z <= 15; ++z) {
        const double n = std::ldexp(1.0, z);
        const int x = static_cast<int>((lon + 180.0) / 360.0 * n);
        const double r = lat * M_PI / 180.0;
        const int y = static_cast<int>((1.0 - std::log(std::tan(r) + 1.0 / std::cos(r)) / M_PI) / 2.0 * n);
        for (int dx = -1; dx <= 1; ++dx)
            for (int dy = -1; dy <= 1; ++dy) {
                const fs::path folder = local / std::to_string(z) / std::to_string(x + dx);
                fs::create_directories(folder);
                ASSERT_TRUE(tile.save(QString::fromStdString((folder / (std::to_string(y + dy) + ".png")).string())));
            }
    }
    vqxw::message_box_script boxes;
    QStringList chosen;
    vqxw::dialog_script settings{run()
                                     .look([&](vqxw::dialog &d) {
                                         auto *list = d.Control<QTreeWidget>(CDialogLogDataMap::IDC_SELECTED);
                                         for (int i = 0; list != nullptr && i < list->topLevelItemCount(); ++i)
                                             chosen << list->topLevelItem(i)->text(0);
                                         opwin_shot(d, "opwin_map_settings.png");
                                     })
                                     .press(vqxw::IDOK)};
    browser->CommandButton(CViewLogData::kCmdMap)->click();
    ASSERT_EQ(settings.dialogs().size(), 1u);
    EXPECT_EQ(settings.dialogs()[0].template_id, CDialogLogDataMap::IDD);
    EXPECT_EQ(chosen.size(), 2) << chosen.join(QStringLiteral(", ")).toStdString();
    const std::vector<CViewLogDataMap *> views = app_engine_views<CViewLogDataMap>(App());
    ASSERT_EQ(views.size(), 1u);
    CViewLogDataMap *view = views.front();
    const CMapCtrl &map = view->Map();
    EXPECT_TRUE(map.IsCreated());
    std::vector<std::string> series;
    for (const CMapSeries *s : map.m_series.Series()) series.push_back(s->name);
    EXPECT_EQ(series.size(), 2u);
    EXPECT_NE(map.m_series.FindLatitude(), nullptr);
    EXPECT_NE(map.m_series.FindLongitude(), nullptr);
    QWidget *frame = view->Document().frame_of(view);
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(frame->windowTitle().endsWith(QStringLiteral(" - mapa"))) << frame->windowTitle().toStdString();
    // The tiles come from the local folder on the map's tile worker: the map's own picture shows
    // their colour beside the position once they are in (the frame given the whole area first).
    const QColor tile_colour(180, 220, 240);
    // The main window takes the geometry the screenshot below gives it first, so that the map
    // has its final size (and its tiles) before the picture is taken.
    if (QScreen *screen = QGuiApplication::primaryScreen(); screen != nullptr && vqxc_test::picture_in_process())
        App().MainFrame()->setGeometry(screen->availableGeometry());
    frame->showMaximized();
    ASSERT_TRUE(app_engine_wait([&] {
        QCoreApplication::processEvents();
        const QImage picture = view->Map().grab().toImage();
        return picture.width() > 200 && picture.height() > 200 &&
               picture.pixelColor(picture.width() / 2 + 60, picture.height() / 2 + 60) == tile_colour;
    })) << view->Map().TileSource().cache_folder << " download " << view->Map().TileSource().download << " zoom "
        << view->Map().Zoom() << " at " << view->Map().Center().lon << " " << view->Map().Center().lat << " size "
        << view->Map().width() << "x" << view->Map().height() << " pending " << view->Map().PendingTiles();
    // The browser's frame closed (its document stays with the map): the map's frame is the one
    // in front for its picture.
    opwin_close_frame_of(browser);
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
    if (const QImage shot = app_engine_shot(view, QStringLiteral("opwin_map.png")); !shot.isNull()) {
        const QRect area(view->mapToGlobal(QPoint(0, 0)), view->size());
        EXPECT_GT(vqxc_test::picture_count(shot, area.intersected(shot.rect()),
                                           [&](QColor c) { return c == tile_colour; }),
                  1000);
    }
    for (const auto &b : boxes.boxes()) ADD_FAILURE() << b.text.toStdString();
    // The map and the browser are views of the one cache document.
    App().Templates().close_document(&view->Document());
}

// The ZT522 logger's "Status" command of the site menu opens its data view: the logger is not
// reached (its line is not there), so the identity and measurement cells are off and the
// status line is the device state's.
TEST_F(AppOperatorWindows, TheZt522StatusCommandOpensItsDataView)
{
    const int id = DeviceCommandId<CDeviceZT522>(QStringLiteral("Drukarka ZT522"), ZT522_CMD_DATA);
    ASSERT_NE(id, 0);
    vqxw::message_box_script boxes;
    ASSERT_TRUE(App().MainFrame()->OnCommand(id));
    const QList<CViewZT522Data *> views = App().MainFrame()->findChildren<CViewZT522Data *>();
    ASSERT_EQ(views.size(), 1);
    CViewZT522Data *view = views.front();
    vqxw::send_message(view, vqxw::WM_DATA_CHANGED);
    EXPECT_TRUE(view->Cell(2079)->State().Disabled());
    EXPECT_TRUE(view->Cell(2083)->State().Disabled());
    EXPECT_TRUE(view->StatusText().isEmpty());
    EXPECT_FALSE(view->Frame()->StatusLineText().isEmpty());
    EXPECT_TRUE(boxes.boxes().empty());
    if (vqxc_test::picture_in_process()) {
        view->Frame()->show();
        vqxc_test::picture_grab_screen("opwin_zt522_data_view.png");
    }
    view->Frame()->close();
}

// The Wi-Fi logger panel's status command, as its device menu offers it, opens the loggers'
// status tree (its template given its factory by the loggers folder at start-up); with no
// logger reported the tree is empty and waits to be built.
TEST_F(AppOperatorWindows, TheWiFiLoggerPanelsStatusCommandOpensTheStatusTree)
{
    const int id = DeviceCommandId(QStringLiteral("Panel WiFi"), ZT512_CMD_STATUS);
    ASSERT_NE(id, 0);
    vqxw::message_box_script boxes;
    ASSERT_TRUE(App().MainFrame()->OnCommand(id));
    const QList<CViewZT512Status *> views = App().MainFrame()->findChildren<CViewZT512Status *>();
    ASSERT_EQ(views.size(), 1);
    CViewZT512Status *view = views.front();
    vqxw::send_message(view, vqxw::WM_DATA_CHANGED);
    ASSERT_NE(view->Report(), nullptr);
    EXPECT_EQ(view->Report()->GetItemCount(), 0);
    EXPECT_FALSE(view->TreeBuilt());
    EXPECT_EQ(view->Report()->GetColumnCount(), 2);
    for (const auto &b : boxes.boxes()) ADD_FAILURE() << b.text.toStdString();
    if (vqxc_test::picture_in_process()) {
        view->Frame()->show();
        vqxc_test::picture_grab_screen("opwin_zt512_status_tree.png");
    }
    view->Frame()->close();
}

// The storage logger's and the shipment terminals' default commands, as their device menus
// offer them, open the DEPOT-LOGGER data view and the CARGO-LOGGER shipments view (the classes
// and the views' templates registered by the loggers folder at start-up).
TEST_F(AppOperatorWindows, TheStorageAndShipmentLoggersCommandsOpenTheirViews)
{
    vqxw::message_box_script boxes;
    const int depot = DeviceCommandId(QStringLiteral("Magazyn"), DEPOT_CMD_DATA);
    ASSERT_NE(depot, 0);
    ASSERT_TRUE(App().MainFrame()->OnCommand(depot));
    const std::vector<CViewDepotLoggerData *> depots = app_engine_views<CViewDepotLoggerData>(App());
    ASSERT_EQ(depots.size(), 1u);
    vqxw::send_message(depots[0], vqxw::WM_DATA_CHANGED);
    // No logger has reported: no sensor's line.
    for (int s = 0; s < 15; ++s) EXPECT_TRUE(depots[0]->LabelCell(s)->isHidden()) << s;

    const int cargo = DeviceCommandId(QStringLiteral("Ladunki"), CARGO_CMD_SHIPMENTS);
    ASSERT_NE(cargo, 0);
    ASSERT_TRUE(App().MainFrame()->OnCommand(cargo));
    const std::vector<CViewCargoLoggerData *> cargos = app_engine_views<CViewCargoLoggerData>(App());
    ASSERT_EQ(cargos.size(), 1u);
    vqxw::send_message(cargos[0], vqxw::WM_DATA_CHANGED);
    EXPECT_EQ(cargos[0]->List()->GetColumnCount(), 6);
    EXPECT_EQ(cargos[0]->List()->GetColumnTitle(0), "Nazwa przesyłki");
    EXPECT_EQ(cargos[0]->List()->GetItemCount(), 0);
    EXPECT_EQ(cargos[0]->StatusLine()->text().toStdString(), "Nie wybrano żadnej przesyłki");
    if (vqxc_test::picture_in_process()) {
        opwin_frame_of(depots[0])->showMaximized();
        vqxc_test::picture_grab_screen("opwin_depot_data.png");
        opwin_frame_of(cargos[0])->showMaximized();
        vqxc_test::picture_grab_screen("opwin_cargo_shipments.png");
    }
    for (const auto &b : boxes.boxes()) ADD_FAILURE() << b.text.toStdString();
    opwin_frame_of(depots[0])->close();
    opwin_frame_of(cargos[0])->close();
}

// The receiver's "Dane" command of the site's device menu opens its unit list: the four
// columns, no unit (none has reported) and the text of no selection; its command table holds
// the unit commands and the removal.
TEST_F(AppOperatorWindows, TheReceiversDataCommandOpensItsUnitList)
{
    const int id = DeviceCommandId<CDeviceVQA>(QStringLiteral("Odbiornik VQA"), VQA_CMD_DATA);
    ASSERT_NE(id, 0);
    vqxw::message_box_script boxes;
    ASSERT_TRUE(App().MainFrame()->OnCommand(id));
    const std::vector<CViewVQAData *> views = app_engine_views<CViewVQAData>(App());
    ASSERT_EQ(views.size(), 1u);
    CViewVQAData *view = views[0];
    QWidget *frame = opwin_frame_of(view);
    ASSERT_NE(frame, nullptr);
    vqxw::send_message(view, vqxw::WM_DATA_CHANGED);
    CReportCtrl &list = *view->List();
    ASSERT_EQ(list.GetColumnCount(), 4);
    EXPECT_EQ(list.GetColumnTitle(0), "Nazwa");
    EXPECT_EQ(list.GetColumnTitle(1), "Wartości");
    EXPECT_EQ(list.GetColumnTitle(2), "Komunikacja");
    EXPECT_EQ(list.GetColumnTitle(3), "Uwagi");
    EXPECT_EQ(list.GetItemCount(), 0);
    EXPECT_EQ(view->SelectedDisplay()->State().Text(), "Nie wybrano żadnego urządzenia");
    if (vqxc_test::picture_in_process()) {
        frame->showMaximized();
        vqxc_test::picture_grab_screen("opwin_receiver_unit_list.png");
    }
    frame->close();
    for (const auto &b : boxes.boxes()) ADD_FAILURE() << b.text.toStdString();
}

// The long-range radio network's "Dane" and "Status" commands, as its device menu offers them,
// open its data view and its status tree (the class and the views' factories registered by the
// loggers folder at start-up); its configured logger, not heard, has its row and its group.
TEST_F(AppOperatorWindows, TheLongRangeRadioNetworksCommandsOpenItsDataViewAndStatusTree)
{
    vqxw::message_box_script boxes;
    const int data = DeviceCommandId<CDeviceZT516LR>(QStringLiteral("Daleki"), ZT516LR_CMD_DATA);
    ASSERT_NE(data, 0);
    ASSERT_TRUE(App().MainFrame()->OnCommand(data));
    const std::vector<CViewZT516LRData *> views = app_engine_views<CViewZT516LRData>(App());
    ASSERT_EQ(views.size(), 1u);
    CViewZT516LRData *view = views[0];
    EXPECT_TRUE(app_engine_wait([&] {
        vqxw::send_message(view, vqxw::WM_DATA_CHANGED);
        return view->Report()->GetItemCount() == 1 && view->ItemAddress(0) == 4321;
    })) << opwin_texts(view).join('|').toStdString();
    EXPECT_EQ(view->Report()->GetItemText(0, ZT516LR_COL_NAME), "VU-529 adres 4321");
    EXPECT_EQ(view->Report()->GetColumnTitle(ZT516LR_COL_ADDRESS), "Adres");
    EXPECT_FALSE(view->RefreshAllButton()->isEnabled());

    const int status = DeviceCommandId<CDeviceZT516LR>(QStringLiteral("Daleki"), ZT516LR_CMD_STATUS);
    ASSERT_NE(status, 0);
    ASSERT_TRUE(App().MainFrame()->OnCommand(status));
    const std::vector<CViewZT516LRStatus *> trees = app_engine_views<CViewZT516LRStatus>(App());
    ASSERT_EQ(trees.size(), 1u);
    CViewZT516LRStatus *tree = trees[0];
    EXPECT_TRUE(app_engine_wait([&] {
        vqxw::send_message(tree, vqxw::WM_DATA_CHANGED);
        return tree->FindGroup(4321) != nullptr;
    }));
    ASSERT_NE(tree->Report(), nullptr);
    EXPECT_EQ(tree->Report()->GetColumnCount(), 2);
    if (vqxc_test::picture_in_process()) {
        // Each window raised at a size that shows its rows.
        for (QWidget *window : {static_cast<QWidget *>(view), static_cast<QWidget *>(tree)}) {
            QWidget *frame = opwin_frame_of(window);
            ASSERT_NE(frame, nullptr);
            frame->setGeometry(20, 20, 900, 560);
            frame->show();
            frame->raise();
            QCoreApplication::processEvents();
            vqxc_test::picture_grab_screen(window == view ? "opwin_zt516lr_data.png"
                                                          : "opwin_zt516lr_status.png");
        }
    }
    for (const auto &b : boxes.boxes()) ADD_FAILURE() << b.text.toStdString();
    opwin_close_frame_of(view);
    opwin_close_frame_of(tree);
}

// The radio network's commands of the site's device menu open its dialogs against the engine and
// the base-station emulator: the minute counter, the logger's and the interface's transmit power,
// the interface channel (its signal table), the network's channel change, the value simulator and
// the input scaling of the logger with a 0-10 V input; the data view's double click opens the
// logger's extended-data window. Each dialog is looked at and cancelled (the channel dialogs
// closed), so nothing is written. (The interface information is read with a function whose
// layout the engine does not serve; its dialog is tested on the scripted request seam.)
TEST_F(AppOperatorWindows, TheRadioNetworksCommandsOpenItsDialogs)
{
    const QString name = QStringLiteral("Siec radiowa");
    CDeviceZT516 *radio = nullptr;
    const auto answering = [&](uint16_t address) {
        radio->Lock();
        const uint8_t *l = radio->FindLogger(address);
        const bool ok = l != nullptr && Zt516I16(l, ZT516_L_STATE) == 1;
        radio->Unlock();
        return ok;
    };
    ASSERT_TRUE(app_engine_wait([&] {
        CSiteMenu *menu = Site().Menu();
        std::lock_guard<std::recursive_mutex> hold(menu->MenuLock());
        for (const auto &item : menu->Devices())
            if (item->device != nullptr && item->device->GetName() == name)
                radio = dynamic_cast<CDeviceZT516 *>(item->device.get());
        return radio != nullptr && radio->GetState().code == DEVICE_STATE_OK && answering(33) &&
               answering(52);
    })) << start_->server.output();
    vqxw::message_box_script boxes;
    struct opened {
        const char *what;
        uint16_t logger;
        int command;
        unsigned idd;
        QString title;
        const char *picture;
    };
    const opened dialogs[] = {
        {"minute counter", 33, ZT516_CMD_CLOCK_COUNTER, 616, "Siec radiowa adres 33 - Licznik minut", "opwin_zt516_clock_counter.png"},
        {"logger power", 33, ZT516_CMD_POWER, 619, "Siec radiowa adres 33 - Ustawienia zaawansowane", "opwin_zt516_power.png"},
        {"interface power", 33, ZT516_CMD_INTERFACE_POWER, 608, "Siec radiowa - Interfejs: Ustawienia", "opwin_zt516_interface_power.png"},
        {"interface channel", 33, ZT516_CMD_INTERFACE_CHANNEL, 612, "Siec radiowa - Interfejs: Zmiana kanału", "opwin_zt516_interface_channel.png"},
        {"network channel", 33, ZT516_CMD_NOISE, 610, "Siec radiowa adres 33 - Zmiana kanału rejestratorów", "opwin_zt516_noise.png"},
        {"simulator", 33, ZT516_CMD_SIMULATOR, 917, "Siec radiowa adres 33 - Symulator wartości", "opwin_zt516_simulator.png"},
        {"input scaling", 52, ZT516_CMD_VOLTAGE, 3160, "Siec radiowa adres 52 - Skalowanie napięcia", "opwin_zt516_voltage.png"},
    };
    for (const opened &o : dialogs) {
        SCOPED_TRACE(o.what);
        ASSERT_TRUE(radio->SelectLogger(o.logger, true, false));
        const int id = DeviceCommandId<CDeviceZT516>(name, o.command);
        ASSERT_NE(id, 0);
        QString title;
        QStringList rows;
        vqxw::dialog_script script{vqxw::dialog_script::run()
                                       .look([&](vqxw::dialog &d) {
                                           title = d.windowTitle();
                                           if (auto *list = d.Control<QTreeWidget>(2354))
                                               for (int i = 0; i < list->topLevelItemCount(); ++i)
                                                   rows << list->topLevelItem(i)->text(1);
                                           if (vqxc_test::picture_in_process()) {
                                               vqxc_test::shown_beside_script shown(d, QPoint(40, 40));
                                               EXPECT_TRUE(shown.exposed());
                                               vqxc_test::picture_grab_screen(o.picture);
                                           }
                                       })
                                       .press(vqxw::IDCANCEL)};
        ASSERT_TRUE(App().MainFrame()->OnCommand(id));
        ASSERT_EQ(script.dialogs().size(), 1u);
        EXPECT_EQ(script.dialogs()[0].template_id, o.idd);
        EXPECT_EQ(title, o.title);
        if (o.idd == 612 || o.idd == 610) {
            EXPECT_EQ(rows.size(), 16);
            EXPECT_FALSE(rows.contains(QStringLiteral("brak danych"))) << rows.join('|').toStdString();
        }
    }

    // The data view's double click on logger 33: its extended-data window, then closed.
    ASSERT_TRUE(radio->SelectLogger(33, true, false));
    const int data = DeviceCommandId<CDeviceZT516>(name, ZT516_CMD_DATA);
    ASSERT_NE(data, 0);
    ASSERT_TRUE(App().MainFrame()->OnCommand(data));
    CViewZT516Data *view = nullptr;
    ASSERT_TRUE(app_engine_wait([&] {
        for (CViewZT516Data *v : app_engine_views<CViewZT516Data>(App()))
            if (v->Device() == radio) view = v;
        if (view == nullptr) return false;
        vqxw::send_message(view, vqxw::WM_DATA_CHANGED);
        return view->Report()->GetItemCount() == 2;
    }));
    const int row = view->ItemAddress(0) == 33 ? 0 : 1;
    view->OnItemClick(row, true);
    ASSERT_TRUE(view->ExtWindowOpen());
    auto *window = view->findChild<CDialogZT516DataExt *>();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->Cell(ZT516_EXT_ADDRESS)->State().Text(), "33");
    if (vqxc_test::picture_in_process()) {
        window->move(60, 60);
        window->raise();
        EXPECT_TRUE(vqxc_test::picture_serve([&] { return window->isVisible(); }));
        vqxc_test::picture_grab_screen("opwin_zt516_ext_data.png");
    }
    window->findChild<QPushButton *>(QStringLiteral("id1"))->click();
    EXPECT_TRUE(app_engine_wait([&] {
        QCoreApplication::processEvents();
        return !view->ExtWindowOpen();
    }));
    opwin_close_frame_of(view);
    for (const auto &b : boxes.boxes()) ADD_FAILURE() << b.text.toStdString();
}

// The GSM loggers' device, once the test's emulated logger 41 has reported: its menu's "Status"
// opens the status tree with the logger's group, "Ustawienia" the logger's settings sheet and
// "Kody operatora" the operator-code dialog (both cancelled: nothing is written).
TEST_F(AppOperatorWindows, TheGsmLoggersStatusSettingsAndOperatorCodeOpenFromTheirCommands)
{
    const std::string path = Site().Config().GetConfigValue("device/34", "path");
    const std::string prefix = "udps:127.0.0.1/";
    ASSERT_EQ(path.rfind(prefix, 0), 0u) << path;
    CDeviceZT514 *device = nullptr;
    {
        std::lock_guard<std::recursive_mutex> hold(Site().Menu()->MenuLock());
        for (const auto &item : Site().Menu()->Devices())
            if (item->device != nullptr && item->device->GetName() == QStringLiteral("Stacje polowe"))
                device = dynamic_cast<CDeviceZT514 *>(item->device.get());
    }
    ASSERT_NE(device, nullptr);
    vqx_test::child_process emulator({vqx_test::peer_program("zt_logger"), "--model", "514", "--udp",
                                      "127.0.0.1:" + path.substr(prefix.size()), "--logger", "41",
                                      "--pages", "1", "--awake", "1", "--start", "1790000000"},
                                     true);
    ASSERT_TRUE(emulator.ok());
    ASSERT_TRUE(emulator.wait_for_output("done\n", 60000)) << emulator.output();
    ASSERT_TRUE(app_engine_wait([&] { return device->IsLoggerReady(41); })) << emulator.output();
    device->SetSelectedLogger(41);
    vqxw::message_box_script boxes;

    const int status = DeviceCommandId<CDeviceZT514>(QStringLiteral("Stacje polowe"), ZT514_CMD_STATUS);
    ASSERT_NE(status, 0);
    ASSERT_TRUE(App().MainFrame()->OnCommand(status));
    const QList<CViewZT514Status *> views = App().MainFrame()->findChildren<CViewZT514Status *>();
    ASSERT_EQ(views.size(), 1);
    CViewZT514Status *view = views.front();
    vqxw::send_message(view, vqxw::WM_DATA_CHANGED);
    ASSERT_NE(view->FindGroup(41), nullptr);
    EXPECT_EQ(view->Report()->Name(view->FindGroup(41)), "Logger 41 (wybrany)");
    if (vqxc_test::picture_in_process()) {
        view->Frame()->show();
        view->Frame()->setGeometry(0, 0, 760, 640);
        view->Frame()->raise();
        EXPECT_TRUE(vqxc_test::picture_serve([&] { return view->isVisible() && view->Report()->isVisible(); }));
        vqxc_test::picture_grab_screen("opwin_zt514_status.png");
    }
    opwin_close_frame_of(view);

    QString title;
    int pages = 0;
    {
        vqxw::dialog_script script{vqxw::dialog_script::run().look([&](vqxw::dialog &d) {
            title = d.windowTitle();
            pages = static_cast<vqxw::property_sheet &>(d).GetPageCount();
        }).press(vqxw::IDCANCEL)};
        const int settings = DeviceCommandId<CDeviceZT514>(QStringLiteral("Stacje polowe"), ZT514_CMD_SETTINGS);
        ASSERT_NE(settings, 0);
        ASSERT_TRUE(App().MainFrame()->OnCommand(settings));
        ASSERT_EQ(script.dialogs().size(), 1u);
        EXPECT_EQ(script.dialogs()[0].dialog, QStringLiteral("CDialogZT514DevConfig"));
    }
    EXPECT_EQ(title, QStringLiteral("Logger 41 - Ustawienia"));
    EXPECT_EQ(pages, 7);
    {
        vqxw::dialog_script script{vqxw::dialog_script::run().press(vqxw::IDCANCEL)};
        const int code = DeviceCommandId<CDeviceZT514>(QStringLiteral("Stacje polowe"), ZT514_CMD_OPERATOR_CODE);
        ASSERT_NE(code, 0);
        ASSERT_TRUE(App().MainFrame()->OnCommand(code));
        ASSERT_EQ(script.dialogs().size(), 1u);
        EXPECT_EQ(script.dialogs()[0].dialog, QStringLiteral("CDialogZT514USSD"));
    }
    EXPECT_TRUE(boxes.boxes().empty());
    EXPECT_FALSE(device->IsSettingsWritePending(nullptr, 41));
}

// The receivers' and the storage logger's "Status" commands, the VOYAGE-LOGGER-B's unit window,
// the shipment device's "Terminale" and the ZT505's "Dane", as the devices' menus offer them,
// open the status trees, the unit window, the terminals list and the reading view (their
// templates given their factories by the loggers folder at start-up). Nothing has reported:
// the trees are empty, the lists have no rows, the unit window says the unit is not connected.
TEST_F(AppOperatorWindows, TheReceiversStorageShipmentAndZt505CommandsOpenTheirStatusViews)
{
    vqxw::message_box_script boxes;
    const auto open = [&](const char *device, int command) {
        const int id = DeviceCommandId(QString::fromUtf8(device), command);
        EXPECT_NE(id, 0) << device << " " << command;
        return id != 0 && App().MainFrame()->OnCommand(id);
    };
    ASSERT_TRUE(open("Odbiornik VQA", VQA_CMD_STATUS));
    ASSERT_TRUE(open("Odbiornik VGB", VGB_CMD_STATUS));
    ASSERT_TRUE(open("Magazyn", DEPOT_CMD_STATUS));
    const std::vector<CViewVQAStatus *> vqa = app_engine_views<CViewVQAStatus>(App());
    const std::vector<CViewVGBStatus *> vgb = app_engine_views<CViewVGBStatus>(App());
    const std::vector<CViewDepotLoggerStatus *> depot = app_engine_views<CViewDepotLoggerStatus>(App());
    ASSERT_EQ(vqa.size(), 1u);
    ASSERT_EQ(vgb.size(), 1u);
    ASSERT_EQ(depot.size(), 1u);
    std::vector<CViewDeviceDataReport *> trees{vqa[0], vgb[0], depot[0]};
    for (CViewDeviceDataReport *tree : trees) {
        vqxw::send_message(tree, vqxw::WM_DATA_CHANGED);
        ASSERT_NE(tree->Report(), nullptr);
        EXPECT_EQ(tree->Report()->GetColumnCount(), 2);
        EXPECT_EQ(tree->Report()->GetItemCount(), 0);
    }
    EXPECT_FALSE(vgb[0]->TreeBuilt());
    EXPECT_FALSE(depot[0]->TreeBuilt());

    ASSERT_TRUE(open("Odbiornik VGB", VGB_CMD_SINGLE));
    const std::vector<CViewVGBSingleData *> single = app_engine_views<CViewVGBSingleData>(App());
    ASSERT_EQ(single.size(), 1u);
    vqxw::send_message(single[0], vqxw::WM_DATA_CHANGED);
    EXPECT_EQ(single[0]->Unit(), 0u);
    EXPECT_EQ(single[0]->Table()->GetItemCount(), 0);
    EXPECT_EQ(single[0]->Frame()->StatusLineText().toStdString(), "Urządzenie nie podłączone!");

    ASSERT_TRUE(open("Ladunki", CARGO_CMD_TERMINALS));
    const std::vector<CViewCargoLoggerPL *> terminals = app_engine_views<CViewCargoLoggerPL>(App());
    ASSERT_EQ(terminals.size(), 1u);
    vqxw::send_message(terminals[0], vqxw::WM_DATA_CHANGED);
    ASSERT_EQ(terminals[0]->List()->GetColumnCount(), 3);
    EXPECT_EQ(terminals[0]->List()->GetColumnTitle(1), "Komunikacja");
    EXPECT_EQ(terminals[0]->List()->GetItemCount(), 0);
    EXPECT_EQ(terminals[0]->StatusText().toStdString(), "Nie wybrano żadnego urządzenia");

    ASSERT_TRUE(open("Czujnik BLE", ZT505_CMD_DATA));
    const std::vector<CViewZT505Data *> zt505 = app_engine_views<CViewZT505Data>(App());
    ASSERT_EQ(zt505.size(), 1u);
    vqxw::send_message(zt505[0], vqxw::WM_DATA_CHANGED);
    ASSERT_NE(zt505[0]->Cell(CViewZT505Data::kId), nullptr);

    if (vqxc_test::picture_in_process()) {
        const std::vector<std::pair<QWidget *, const char *>> shots{
            {vqa[0], "opwin_vqa_status.png"},        {vgb[0], "opwin_vgb_status.png"},
            {depot[0], "opwin_depot_status.png"},    {single[0], "opwin_vgb_single.png"},
            {terminals[0], "opwin_cargo_terminals.png"}, {zt505[0], "opwin_zt505_data.png"},
        };
        for (const auto &[view, file] : shots) {
            QWidget *frame = opwin_frame_of(view);
            frame->showMaximized();
            frame->raise();
            vqxc_test::picture_grab_screen(file);
        }
    }
    for (const auto &b : boxes.boxes()) ADD_FAILURE() << b.text.toStdString();
    for (QWidget *view : std::vector<QWidget *>{vqa[0], vgb[0], depot[0], single[0], terminals[0], zt505[0]})
        opwin_close_frame_of(view);
}

// The radio network's dialogs in the real program: its per-logger commands are in the device's
// menu with their dialogs registered; on a line that is not there the configuration and the log
// settings stop at the communication check, while the broadcast search and the finder open on
// the connected site (their requests refused by the engine, each refusal shown). The route's
// preceding-device dialog opens from the radio receiver page of the device list ("Edytuj" on
// the served logger 1234): the interface first, never the logger itself.
TEST_F(AppOperatorWindows, TheRadioNetworkOpensItsSearchFinderAndRouteDialogs)
{
    for (int command : {ZT516_CMD_SETTINGS, ZT516_CMD_LOG_SETTINGS, ZT516_CMD_FINDER})
        EXPECT_NE(DeviceCommandId<CDeviceZT516>(QStringLiteral("Siec bez linii"), command), 0) << command;
    const zt516_dialogs_t &dialogs = Zt516Dialogs();
    ASSERT_TRUE(dialogs.settings && dialogs.log_settings && dialogs.broadcast && dialogs.finder);
    auto *radio = dynamic_cast<CDeviceZT516 *>(FindDevice(Site(), 38, false));
    ASSERT_NE(radio, nullptr);
    {
        vqxw::message_box_script boxes;
        vqxw::dialog_script script;
        EXPECT_EQ(dialogs.settings(*radio), 0);
        EXPECT_EQ(dialogs.log_settings(*radio), 0);
        EXPECT_TRUE(script.dialogs().empty());
        EXPECT_EQ(boxes.boxes().size(), 2u);
    }
    {
        vqxw::message_box_script boxes;
        QString finder_interface;
        bool refresh_enabled = false;
        vqxw::dialog_script script{
            run().press(CDialogZT516Broadcast::IDC_REFRESH)
                .look([&](vqxw::dialog &d) {
                    refresh_enabled = d.Control<QPushButton>(CDialogZT516Broadcast::IDC_REFRESH)->isEnabled();
                    opwin_shot(d, "opwin_radio_broadcast.png");
                })
                .press(vqxw::IDOK),
            run().look([&](vqxw::dialog &d) {
                     finder_interface = d.Control<QLineEdit>(CDialogZT516Finder::IDC_INTERFACE_CHANNEL)->text();
                     opwin_shot(d, "opwin_radio_finder.png");
                 })
                .press(vqxw::IDOK)};
        EXPECT_EQ(dialogs.broadcast(*radio), 1);
        EXPECT_EQ(dialogs.finder(*radio), 1);
        ASSERT_EQ(script.dialogs().size(), 2u);
        EXPECT_EQ(script.dialogs()[0].template_id, 683u);
        EXPECT_EQ(script.dialogs()[1].template_id, 614u);
        for (const auto &shown : script.dialogs()) EXPECT_FALSE(shown.unanswered);
        // The search ended on the engine's refusal: the button is back.
        EXPECT_TRUE(refresh_enabled);
        EXPECT_EQ(finder_interface, QStringLiteral("?"));
        EXPECT_FALSE(boxes.boxes().empty());
    }
    QStringList offered;
    run basic;
    basic.look(DeviceRow("Odbiornik")).look(opwin_click(CDialogConfigSiteDevices::IDC_EDIT)).press(vqxw::IDCANCEL);
    run device;
    device
        .look([&](vqxw::dialog &d) {
            auto &s = static_cast<vqxw::property_sheet &>(d);
            const int at = s.FindPage(CDialogConfigDeviceZT516::IDD);
            ASSERT_GE(at, 0);
            ASSERT_TRUE(s.SetActivePage(at));
            auto *page = dynamic_cast<CDialogConfigDeviceZT516 *>(s.GetPage(at));
            ASSERT_NE(page, nullptr);
            CReportCtrl *list = page->List();
            int item = -1;
            for (int i = 0; i < list->GetItemCount(); ++i)
                if (list->GetItemData(i) == 1234) item = i;
            ASSERT_GE(item, 0);
            list->SelectItem(item, false);
            page->Control<QAbstractButton>(1321u)->click();
        })
        .press(vqxw::IDCANCEL);
    run relay;
    relay
        .look([&](vqxw::dialog &d) {
            auto *combo = d.Control<QComboBox>(CConfigSmeshPrev::IDC_PRECEDING);
            for (int i = 0; i < combo->count(); ++i) offered << combo->itemText(i);
            opwin_shot(d, "opwin_smesh_prev.png");
        })
        .press(vqxw::IDCANCEL);
    const auto shown = Command(SITE_CMD_CONFIG_BASIC, {basic, device, relay});
    // The relay dialog ran inside the device sheet, so it ended first.
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0].template_id, CConfigSmeshPrev::IDD);
    ASSERT_FALSE(offered.isEmpty());
    EXPECT_EQ(offered.front(), QStringLiteral("Interfejs DO-519"));
    EXPECT_FALSE(offered.contains(QStringLiteral("Rejestrator nr 1234")));
}

// The ZT522 logger on its emulator, through its device menu: the service view with the
// logger's readings, and its five settings dialogs (each cancelled: nothing written); the ZT424
// module's memory-card import reached through its command, as far as its question of what the
// card holds (answered No: nothing sent).
TEST_F(AppOperatorWindows, TheZt522WindowsAndTheCardImportOpenFromTheirCommands)
{
    ASSERT_NE(opwin_zt522().logger, nullptr) << opwin_zt522().pty.error();
    auto *logger = dynamic_cast<CDeviceZT522 *>(FindDevice(Site(), 46, false));
    ASSERT_NE(logger, nullptr);
    ASSERT_TRUE(vqx_test::wait_until([&] {
        zt522_data_t r;
        return logger->GetState().code == DEVICE_STATE_OK && logger->CopyRecord(&r) && r.serial == 5220;
    })) << start_->server.output();

    const int service = DeviceCommandId<CDeviceZT522>(QStringLiteral("Drukarka serwisowa"), ZT522_CMD_SERVICE);
    ASSERT_NE(service, 0);
    {
        vqxw::message_box_script boxes;
        ASSERT_TRUE(App().MainFrame()->OnCommand(service));
        const std::vector<CViewZT522Service *> views = app_engine_views<CViewZT522Service>(App());
        ASSERT_EQ(views.size(), 1u);
        CViewZT522Service *view = views[0];
        vqxw::send_message(view, vqxw::WM_DATA_CHANGED);
        const char separator = FormatDecimalSeparator();
        EXPECT_EQ(view->Cell(2095)->State().Text(), std::string("12") + separator + "0 ");
        EXPECT_EQ(view->Cell(2102)->State().Text(), std::string("12") + separator + "7 ");
        EXPECT_FALSE(view->Cell(2102)->State().Disabled());
        EXPECT_TRUE(view->Cell(2103)->State().Disabled()) << "no radio module";
        if (vqxc_test::picture_in_process()) {
            // Earlier tests leave the area's windows maximized: this one in its own size.
            QWidget *frame = opwin_frame_of(view);
            frame->showNormal();
            frame->adjustSize();
            for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
            vqxc_test::picture_grab_screen("opwin_zt522_service_view.png");
        }
        view->Frame()->close();
        for (const auto &b : boxes.boxes()) ADD_FAILURE() << b.text.toStdString();
    }

    struct dialog_case {
        int command;
        const char *dialog;
    };
    const std::vector<dialog_case> dialogs = {
        {ZT522_CMD_ALARMS, "CDialogZT522Alarms"},
        {ZT522_CMD_DESCRIPTIONS, "CDialogZT522Desc"},
        {ZT522_CMD_SETTINGS, "CDialogZT522Settings"},
        {ZT522_CMD_NAME, "CDialogZT522Name"},
        {ZT522_CMD_START, "CDialogZT522LogSettings"},
    };
    for (const dialog_case &c : dialogs) {
        SCOPED_TRACE(c.dialog);
        const int id = DeviceCommandId<CDeviceZT522>(QStringLiteral("Drukarka serwisowa"), c.command);
        ASSERT_NE(id, 0);
        QString caption;
        vqxw::dialog_script script{run().look([&](vqxw::dialog &d) { caption = d.windowTitle(); }).press(vqxw::IDCANCEL)};
        // The questions on the way (a logging that runs, the memory to erase, the clock): Yes,
        // then No to the clock.
        vqxw::message_box_script boxes({vqxw::IDYES, vqxw::IDYES, vqxw::IDNO});
        App().MainFrame()->OnCommand(id);
        std::string asked;
        for (const auto &b : boxes.boxes()) asked += b.text.toStdString() + "|";
        ASSERT_EQ(script.dialogs().size(), 1u) << asked;
        EXPECT_EQ(script.dialogs()[0].dialog, QString::fromLatin1(c.dialog));
        EXPECT_EQ(script.dialogs()[0].result, vqxw::IDCANCEL);
        EXPECT_TRUE(caption.startsWith(QStringLiteral("Drukarka serwisowa - "))) << caption.toStdString();
    }

    // The module's card import: the card Python wrote, the question of what it holds.
    QTemporaryDir dir;
    card_files::layout card;
    card.format = 1;
    card.a->name = card.b->name = "Modul kart";
    card.a->used = card.b->used = card.data = 4096;
    const QString path = card_files::write(dir, QStringLiteral("karta.DAT"), card);
    ASSERT_FALSE(path.isEmpty());
    DeviceSetFileChooser([&](QWidget *, const QString &, const QString &) { return path; });
    const int import = DeviceCommandId<CDeviceZT424>(QStringLiteral("Modul kart"), kZt424Commands.card);
    ASSERT_NE(import, 0);
    vqxw::message_box_script boxes({vqxw::IDNO});
    App().MainFrame()->OnCommand(import);
    DeviceSetFileChooser(nullptr);
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_TRUE(boxes.boxes()[0].text.startsWith(QStringLiteral("Import danych dla urządzenia o nazwie: Modul kart")))
        << boxes.boxes()[0].text.toStdString();
}

// The ZT527 logger on its direct line: the status command opens the status tree with the
// logger's group; its row selected, the diagnostics command is offered and opens the Wi-Fi
// diagnostics view, whose refresh reads the module's network test through the engine.
TEST_F(AppOperatorWindows, TheZt527StatusAndDiagnosticsCommandsOpenTheirViews)
{
    const int status = DeviceCommandId<CDeviceZT527>(QStringLiteral("Rejestrator ZT527"), ZT527_CMD_STATUS);
    const int diagnostics = DeviceCommandId(QStringLiteral("Rejestrator ZT527"), ZT527_CMD_DIAGNOSTICS);
    ASSERT_NE(status, 0);
    ASSERT_NE(diagnostics, 0);
    auto *device = dynamic_cast<CDeviceZT527 *>(FindDeviceByName(Site(), "Rejestrator ZT527"));
    ASSERT_NE(device, nullptr);
    ASSERT_TRUE(opwin_direct_logger::start(33));
    // The logger reports on the line.
    ASSERT_TRUE(app_engine_wait([&] { return device->IsLoggerReady(33); })) << [&] {
        device->Lock();
        const vqxc_zt527_logger_t *l = device->FindLogger(33);
        const std::string what = "state " + std::to_string(device->GetState().code) + ", direct " +
                                 std::to_string(device->IsDirectConnection()) + ", logger " +
                                 (l != nullptr ? "link " + std::to_string(l->block[ZT527_B_STATE]) : std::string("none"));
        device->Unlock();
        return what;
    }();
    vqxw::message_box_script boxes;
    ASSERT_TRUE(App().MainFrame()->OnCommand(status));
    const std::vector<CViewZT527Status *> trees = app_engine_views<CViewZT527Status>(App());
    ASSERT_EQ(trees.size(), 1u);
    CViewZT527Status *tree = trees[0];
    ASSERT_TRUE(app_engine_wait([&] {
        vqxw::send_message(tree, vqxw::WM_DATA_CHANGED);
        return tree->FindGroup(33) != nullptr;
    }));
    // The operator picks the logger's row: the diagnostics are offered.
    CDataReportCtrl *rc = tree->Report();
    rc->SelectItems(0, 0, true, false, false, true);
    tree->OnSelectionChanged();
    EXPECT_EQ(device->GetSelectedLogger(), 33);
    ASSERT_TRUE(device->IsCommandEnabled(ZT527_CMD_DIAGNOSTICS, 0));
    ASSERT_TRUE(App().MainFrame()->OnCommand(diagnostics));
    const std::vector<CViewZT527WifiDebug *> debugs = app_engine_views<CViewZT527WifiDebug>(App());
    ASSERT_EQ(debugs.size(), 1u);
    CViewZT527WifiDebug *debug = debugs[0];
    vqxw::send_message(debug, vqxw::WM_DATA_CHANGED);
    EXPECT_EQ(debug->Label()->text(), "Ostatnie połączenie: OK");
    debug->RefreshButton()->click();
    const QString analysis = debug->Edit()->toPlainText();
    EXPECT_TRUE(analysis.startsWith(QStringLiteral("Czas: "))) << analysis.toStdString();
    EXPECT_GT(debug->Tree()->GetItemCount(), 0);
    if (vqxc_test::picture_in_process()) {
        opwin_frame_of(tree)->showMaximized();
        vqxc_test::picture_grab_screen("opwin_zt527_status_tree.png");
        opwin_frame_of(debug)->showMaximized();
        vqxc_test::picture_grab_screen("opwin_wifi_debug.png");
    }
    for (const auto &b : boxes.boxes()) ADD_FAILURE() << b.text.toStdString();
    opwin_close_frame_of(debug);
    opwin_close_frame_of(tree);
}

// The settings command of a ZT512 panel, with a logger the emulator (tests/peers/zt_logger)
// reported on the panel's loopback port selected: the program's menu command opens the logger
// settings sheet on that logger with its five pages; Cancel closes it and nothing is written.
TEST_F(AppOperatorWindows, TheWiFiPanelsSettingsCommandOpensTheLoggerSettingsSheet)
{
    CDeviceZT512 *panel = nullptr;
    {
        std::lock_guard<std::recursive_mutex> hold(Site().Menu()->MenuLock());
        for (const auto &item : Site().Menu()->Devices())
            if (item->device != nullptr && item->device->GetName() == QStringLiteral("Panel ustawien"))
                panel = dynamic_cast<CDeviceZT512 *>(item->device.get());
    }
    ASSERT_NE(panel, nullptr);
    std::string path;
    Site().Config().WithServerConfig([&](const cfg_node_t *config) { path = Zt512DevicePath(config, "Panel ustawien"); });
    const std::string port = path.substr(path.rfind('/') + 1);
    ASSERT_FALSE(port.empty()) << path;
    vqx_test::child_process emulator({vqx_test::peer_program("zt_logger"), "--udp", "127.0.0.1:" + port, "--model",
                                      "512", "--pages", "1", "--report-every", "300", "--logger", "41", "--logger",
                                      "42"},
                                     true);
    ASSERT_TRUE(emulator.ok());
    ASSERT_TRUE(emulator.wait_for_output("done\n", 60000)) << emulator.output();
    ASSERT_TRUE(app_engine_wait([&] { return panel->IsLoggerReady(42); })) << start_->server.output();
    panel->SetSelectedLogger(42);
    const int id = DeviceCommandId<CDeviceZT512>(QStringLiteral("Panel ustawien"), ZT512_CMD_SETTINGS);
    ASSERT_NE(id, 0);
    QStringList tabs;
    QString title;
    std::vector<std::string> rows;
    run user;
    user.look([&](vqxw::dialog &d) {
            auto &sheet = static_cast<vqxw::property_sheet &>(d);
            title = d.windowTitle();
            for (int i = 0; i < sheet.GetPageCount(); ++i) tabs << sheet.GetPage(i)->windowTitle();
            if (auto *devices = dynamic_cast<CDialogZT512DevConfigDevices *>(sheet.GetPage(0)))
                for (int i = 0; i < devices->List()->GetItemCount(); ++i) rows.push_back(devices->List()->GetItemText(i, 0));
            if (vqxc_test::picture_in_process()) {
                d.setWindowModality(Qt::NonModal);
                d.show();
                vqxc_test::picture_serve([&] { return d.isVisible(); });
                vqxc_test::picture_grab_screen("opwin_zt512_settings_sheet.png");
                d.hide();
            }
        })
        .press(vqxw::IDCANCEL);
    vqxw::dialog_script script{user};
    vqxw::message_box_script boxes;
    ASSERT_TRUE(App().MainFrame()->OnCommand(id));
    ASSERT_EQ(script.dialogs().size(), 1u);
    EXPECT_EQ(script.dialogs()[0].result, vqxw::IDCANCEL);
    EXPECT_EQ(title, QStringLiteral("Logger 42 - Ustawienia"));
    EXPECT_EQ(tabs, (QStringList{"Wybór rejestratorów", "Rejestracja danych", "Nazwa rejestratora", "Alarmy",
                                 "Połączenie"}));
    EXPECT_EQ(rows, (std::vector<std::string>{"Logger 41", "Logger 42"}));
    EXPECT_TRUE(boxes.boxes().empty());
}

// The Wi-Fi module's configuration sheet the loggers folder registers, for the ZT512 panel: its
// command needs a panel on a direct link with a working logger, which this set-up has only for
// the ZT527 (opened from its menu below), so the program's registered opener is driven on the
// panel "Panel ustawien" with a module block as a read would give it; the sheet shows its three
// pages over the block and Cancel hands nothing back.
TEST_F(AppOperatorWindows, TheWiFiModuleConfigurationSheetIsRegisteredAndOpens)
{
    ASSERT_TRUE(zt512_wifi_config_sheet.available());
    CDeviceGeneric *panel = nullptr;
    {
        std::lock_guard<std::recursive_mutex> hold(Site().Menu()->MenuLock());
        for (const auto &item : Site().Menu()->Devices())
            if (item->device != nullptr && item->device->GetName() == QStringLiteral("Panel ustawien"))
                panel = dynamic_cast<CDeviceGeneric *>(item->device.get());
    }
    ASSERT_NE(panel, nullptr);
    zt512_wifi_form_t form;
    form.logger.serial = 42;
    wifi_block_set_u32(form.wifi, WIFI_IP, 0xC0A8010Au);
    wifi_block_set_text(form.wifi, WIFI_SSID, 64, QStringLiteral("Zaklad"));
    wifi_block_set_u16(form.wifi, WIFI_VERSION, 481);
    QStringList tabs;
    QString ip;
    run user;
    user.look([&](vqxw::dialog &d) {
            auto &sheet = static_cast<vqxw::property_sheet &>(d);
            for (int i = 0; i < sheet.GetPageCount(); ++i) tabs << sheet.GetPage(i)->windowTitle();
            ip = sheet.GetPage(0)->Control<QLineEdit>(CDialogZT512ConfigNet::IDC_IP)->text();
            if (vqxc_test::picture_in_process()) {
                d.setWindowModality(Qt::NonModal);
                d.show();
                vqxc_test::picture_serve([&] { return d.isVisible(); });
                vqxc_test::picture_grab_screen("opwin_zt512_wifi_config.png");
                d.hide();
            }
        })
        .press(vqxw::IDCANCEL);
    vqxw::dialog_script script{user};
    vqxw::message_box_script boxes;
    EXPECT_FALSE(zt512_wifi_config_sheet(*panel, form));
    ASSERT_EQ(script.dialogs().size(), 1u);
    EXPECT_EQ(tabs, (QStringList{"Ustawienia sieciowe", "Punkt dostępu WIFI", "Informacje"}));
    EXPECT_EQ(ip, QStringLiteral("192.168.1.10"));
    EXPECT_TRUE(boxes.boxes().empty());
}

// The Wi-Fi module's firmware dialog and the ZT527 logger settings sheet the loggers folder
// registers, over blocks the emulated ZT527 on its direct line does not give (an old module,
// where the emulated one is current and its firmware command only says so; a logger with a
// rain input): the program's
// registered openers are driven on the panel "Panel ustawien" (the dialog with an old module's
// block, closed at once) and on the ZT527 system "System ustawien" with a logger of a
// temperature and a rain input (the sheet's pages by its inputs, cancelled).
TEST_F(AppOperatorWindows, TheWiFiFirmwareDialogAndTheZt527SheetAreRegisteredAndOpen)
{
    ASSERT_TRUE(zt512_firmware_dialog.available());
    ASSERT_TRUE(zt527_settings_sheet.available());
    ASSERT_TRUE(zt527_wifi_config_sheet.available());
    ASSERT_TRUE(zt527_firmware_dialog.available());
    const auto device_named = [](const QString &name) -> CDeviceGeneric * {
        std::lock_guard<std::recursive_mutex> hold(Site().Menu()->MenuLock());
        for (const auto &item : Site().Menu()->Devices())
            if (item->device != nullptr && item->device->GetName() == name)
                return dynamic_cast<CDeviceGeneric *>(item->device.get());
        return nullptr;
    };
    CDeviceGeneric *panel = device_named(QStringLiteral("Panel ustawien"));
    ASSERT_NE(panel, nullptr);
    vqxc_zt512_wifi_t block{};
    wifi_block_set_u16(block, WIFI_VERSION, 400);
    QString title, version;
    run firmware;
    firmware.look([&](vqxw::dialog &d) {
            title = d.windowTitle();
            version = d.Control<QLabel>(CDialogZT512Firmware::IDC_VERSION)->text();
            if (vqxc_test::picture_in_process()) {
                d.setWindowModality(Qt::NonModal);
                d.show();
                vqxc_test::picture_serve([&] { return d.isVisible(); });
                vqxc_test::picture_grab_screen("opwin_zt512_wifi_firmware.png");
                d.hide();
            }
        })
        .press(vqxw::IDOK);
    {
        vqxw::dialog_script script{firmware};
        vqxw::message_box_script boxes;
        zt512_firmware_dialog(*panel, 42, block);
        ASSERT_EQ(script.dialogs().size(), 1u);
        EXPECT_TRUE(boxes.boxes().empty());
    }
    EXPECT_TRUE(title.endsWith(QStringLiteral(" - ZT-512: Aktualizacja firmware WiFi"))) << title.toStdString();
    EXPECT_EQ(version, QStringLiteral("4.00"));

    // The ZT527 sheet on a logger of a temperature and a rain input.
    zt527_settings_form_t form;
    form.logger.block[0] = 31;
    form.logger.block[ZT527_B_KIND] = 1;
    form.logger.block[ZT527_B_KIND + 1] = 9;
    form.logger.block[ZT527_B_CH_ON] = form.logger.block[ZT527_B_CH_ON + 1] = 1;
    form.settings = Zt527ExtractSettings(form.logger, false);
    QStringList tabs;
    run sheet;
    sheet.look([&](vqxw::dialog &d) {
            auto &s = static_cast<vqxw::property_sheet &>(d);
            for (int i = 0; i < s.GetPageCount(); ++i) tabs << s.GetPage(i)->windowTitle();
            if (vqxc_test::picture_in_process()) {
                s.SetActivePage(s.FindPage(CDialogZT527DevConfigAlarm::IDD));
                d.setWindowModality(Qt::NonModal);
                d.show();
                vqxc_test::picture_serve([&] { return d.isVisible(); });
                vqxc_test::picture_grab_screen("opwin_zt527_settings_sheet.png");
                d.hide();
            }
        })
        .press(vqxw::IDCANCEL);
    CDeviceGeneric *system = device_named(QStringLiteral("System ustawien"));
    ASSERT_NE(dynamic_cast<CDeviceZT527 *>(system), nullptr);
    vqxw::dialog_script script{sheet};
    vqxw::message_box_script boxes;
    EXPECT_FALSE(zt527_settings_sheet(*system, form));
    ASSERT_EQ(script.dialogs().size(), 1u);
    EXPECT_EQ(script.dialogs()[0].result, vqxw::IDCANCEL);
    EXPECT_EQ(tabs, (QStringList{"Wejścia", "Rejestracja danych", "Nazwa rejestratora", "Alarmy", "Deszczomierz",
                                 "Połączenie"}));
    EXPECT_TRUE(boxes.boxes().empty());
}

// The radio network's logger configuration and log settings from the device's menu on the
// network whose base station answers (logger 33, temperature and humidity, selected): the
// configuration shows the settings record and name the engine read from the logger (its
// thresholds and period as the base station's empty memory gives them, the humidity fields
// open, the period in minutes for its version), the log settings its logging state and period
// after the clock check (the emulator's clock is far off; the question is answered No). Each
// dialog is cancelled, so nothing is written.
TEST_F(AppOperatorWindows, TheRadioNetworksSettingsAndLogSettingsCommandsOpenTheirDialogs)
{
    const QString name = QStringLiteral("Siec radiowa");
    CDeviceZT516 *radio = nullptr;
    ASSERT_TRUE(app_engine_wait([&] {
        CSiteMenu *menu = Site().Menu();
        std::lock_guard<std::recursive_mutex> hold(menu->MenuLock());
        for (const auto &item : menu->Devices())
            if (item->device != nullptr && item->device->GetName() == name)
                radio = dynamic_cast<CDeviceZT516 *>(item->device.get());
        if (radio == nullptr || radio->GetState().code != DEVICE_STATE_OK) return false;
        radio->Lock();
        const uint8_t *l = radio->FindLogger(33);
        const bool ok = l != nullptr && Zt516I16(l, ZT516_L_STATE) == 1;
        radio->Unlock();
        return ok;
    })) << start_->server.output();
    // What a dialog shows of the logger: the texts of its fields (an edit's text with "+" when
    // it may be edited, a check box's state), in the order of the ids.
    const auto shown = [](vqxw::dialog &d, std::initializer_list<unsigned> ids) {
        QStringList texts;
        for (unsigned id : ids) {
            QWidget *w = d.Control(id);
            if (auto *x = qobject_cast<QLineEdit *>(w)) texts << x->text() + (x->isEnabled() ? "+" : "");
            else if (auto *x = qobject_cast<QPlainTextEdit *>(w)) texts << x->toPlainText();
            else if (auto *x = qobject_cast<QAbstractButton *>(w)) texts << (x->isChecked() ? "on" : "off");
            else if (auto *x = qobject_cast<QLabel *>(w)) texts << x->text();
            else texts << QStringLiteral("(none)");
        }
        return texts;
    };
    using S = CDialogZT516Settings;
    using L = CDialogZT516LogSettings;
    struct opened {
        const char *what;
        int command;
        unsigned idd;
        QString title;
        std::initializer_list<unsigned> fields;
        QStringList texts;
        size_t questions;
        const char *picture;
    };
    const opened dialogs[] = {
        {"configuration", ZT516_CMD_SETTINGS, S::IDD, "Siec radiowa adres 33 - Konfiguracja rejestratora",
         {S::IDC_THRESHOLDS, S::IDC_MIN, S::IDC_MAX, S::IDC_RH_MIN, S::IDC_RH_MAX, S::IDC_PERIOD, S::IDC_NAME,
          S::IDC_NAME_LEFT},
         {"Progi alarmu temperatury:", "0.0 +", "0.0 +", "0.0 +", "0.0 +", "0+", "",
          "Liczba znaków możliwych do wpisania: 245"},
         0, "opwin_zt516_settings.png"},
        {"log settings", ZT516_CMD_LOG_SETTINGS, L::IDD, "Siec radiowa adres 33 - Ustawienia rejestracji",
         {L::IDC_LOGGING, L::IDC_PERIOD}, {"off", "0"}, 1, "opwin_zt516_log_settings.png"},
    };
    for (const opened &o : dialogs) {
        SCOPED_TRACE(o.what);
        ASSERT_TRUE(radio->SelectLogger(33, true, false));
        ASSERT_TRUE(radio->IsCommandEnabled(o.command, 0));
        const int id = DeviceCommandId<CDeviceZT516>(name, o.command);
        ASSERT_NE(id, 0);
        QString title;
        QStringList texts;
        vqxw::dialog_script script{vqxw::dialog_script::run()
                                       .look([&](vqxw::dialog &d) {
                                           title = d.windowTitle();
                                           texts = shown(d, o.fields);
                                           opwin_shot(d, o.picture);
                                       })
                                       .press(vqxw::IDCANCEL)};
        vqxw::message_box_script boxes({vqxw::IDNO});
        ASSERT_TRUE(App().MainFrame()->OnCommand(id));
        std::string asked;
        for (const auto &b : boxes.boxes()) asked += b.text.toStdString() + "|";
        ASSERT_EQ(script.dialogs().size(), 1u) << asked;
        EXPECT_EQ(script.dialogs()[0].template_id, o.idd);
        EXPECT_EQ(script.dialogs()[0].result, vqxw::IDCANCEL);
        EXPECT_EQ(title, o.title);
        EXPECT_EQ(texts, o.texts) << texts.join('|').toStdString();
        ASSERT_EQ(boxes.boxes().size(), o.questions) << asked;
        if (o.questions != 0) {
            EXPECT_TRUE(boxes.boxes()[0].text.startsWith(QStringLiteral("Różnica czasu wskazań zegara"))) << asked;
        }
    }
}

// The ZT527 logger on its direct line, once it has reported: the device's menu offers the
// Wi-Fi module's configuration, the logger's settings and the module's firmware update. The
// sheets open over what the engine read from the logger and its module and are cancelled; the
// module already runs the current firmware, which the firmware command says instead of
// offering an update. Nothing is written.
TEST_F(AppOperatorWindows, TheZt527WifiSettingsAndFirmwareCommandsOpenFromTheMenu)
{
    const QString name = QStringLiteral("Rejestrator ZT527");
    auto *device = dynamic_cast<CDeviceZT527 *>(FindDeviceByName(Site(), "Rejestrator ZT527"));
    ASSERT_NE(device, nullptr);
    ASSERT_TRUE(opwin_direct_logger::start(33));
    ASSERT_TRUE(app_engine_wait([&] { return device->IsLoggerReady(33); }));
    ASSERT_TRUE(device->IsDirectConnection());
    device->SetSelectedLogger(33);

    // The module's page shows the address and network the module reported in its text mode.
    struct sheet_case {
        const char *what;
        int command;
        QString title;
        QStringList tabs;
        QString ip, ssid;
        const char *picture;
    };
    const sheet_case sheets[] = {
        {"Wi-Fi module", ZT527_CMD_WIFI_CONFIG, "Logger 33 - Konfiguracja modułu WIFI",
         {"Ustawienia sieciowe", "Punkt dostępu WIFI", "Informacje"}, "127.0.0.1", "Store",
         "opwin_zt527_wifi_config_menu.png"},
        {"logger settings", ZT527_CMD_SETTINGS, "Logger 33 - Ustawienia",
         {"Wejścia", "Rejestracja danych", "Nazwa rejestratora", "Alarmy", "Połączenie"}, "", "",
         "opwin_zt527_settings_menu.png"},
    };
    for (const sheet_case &c : sheets) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(device->IsCommandEnabled(c.command, 0));
        const int id = DeviceCommandId<CDeviceZT527>(name, c.command);
        ASSERT_NE(id, 0);
        QString title;
        QStringList tabs;
        QString ip, ssid;
        run user;
        user.look([&](vqxw::dialog &d) {
                auto &sheet = static_cast<vqxw::property_sheet &>(d);
                title = d.windowTitle();
                for (int i = 0; i < sheet.GetPageCount(); ++i) tabs << sheet.GetPage(i)->windowTitle();
                if (auto *edit = sheet.GetPage(0)->Control<QLineEdit>(CDialogZT512ConfigNet::IDC_IP)) ip = edit->text();
                if (sheet.GetPageCount() > 1) {
                    sheet.SetActivePage(1);
                    if (auto *edit = sheet.GetPage(1)->Control<QLineEdit>(CDialogZT512ConfigWlan::IDC_SSID))
                        ssid = edit->text();
                    sheet.SetActivePage(0);
                }
                if (vqxc_test::picture_in_process()) {
                    d.setWindowModality(Qt::NonModal);
                    d.show();
                    vqxc_test::picture_serve([&] { return d.isVisible(); });
                    vqxc_test::picture_grab_screen(c.picture);
                    d.hide();
                }
            })
            .press(vqxw::IDCANCEL);
        vqxw::dialog_script script{user};
        vqxw::message_box_script boxes;
        ASSERT_TRUE(App().MainFrame()->OnCommand(id));
        std::string asked;
        for (const auto &b : boxes.boxes()) asked += b.text.toStdString() + "|";
        ASSERT_EQ(script.dialogs().size(), 1u) << asked;
        EXPECT_EQ(script.dialogs()[0].result, vqxw::IDCANCEL);
        EXPECT_EQ(title, c.title);
        EXPECT_EQ(tabs, c.tabs);
        EXPECT_EQ(ip, c.ip);
        EXPECT_EQ(ssid, c.ssid);
        EXPECT_TRUE(boxes.boxes().empty()) << asked;
    }

    ASSERT_TRUE(device->IsCommandEnabled(ZT527_CMD_FIRMWARE, 0));
    const int firmware = DeviceCommandId<CDeviceZT527>(name, ZT527_CMD_FIRMWARE);
    ASSERT_NE(firmware, 0);
    vqxw::dialog_script script;
    vqxw::message_box_script boxes;
    ASSERT_TRUE(App().MainFrame()->OnCommand(firmware));
    EXPECT_TRUE(script.dialogs().empty());
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text, vqxw::load_string(vqxw::IDS_ZT512_WIFI_CURRENT));
    EXPECT_FALSE(device->IsSettingsWritePending(33));
}

// A ZT527 logger whose Wi-Fi module is old: its firmware command opens the update dialog with the
// module's version, closed without starting an update.
TEST_F(AppOperatorWindows, TheZt527FirmwareDialogOfAnOldModuleOpensFromTheMenu)
{
    const QString name = QStringLiteral("Rejestrator starego modulu");
    auto *device = dynamic_cast<CDeviceZT527 *>(FindDeviceByName(Site(), "Rejestrator starego modulu"));
    ASSERT_NE(device, nullptr);
    ASSERT_TRUE(opwin_old_module_logger::start(34));
    ASSERT_TRUE(app_engine_wait([&] { return device->IsLoggerReady(34); }));
    ASSERT_TRUE(device->IsDirectConnection());
    device->SetSelectedLogger(34);
    ASSERT_TRUE(device->IsCommandEnabled(ZT527_CMD_FIRMWARE, 0));
    const int firmware = DeviceCommandId<CDeviceZT527>(name, ZT527_CMD_FIRMWARE);
    ASSERT_NE(firmware, 0);
    QString title, serial, version;
    run user;
    user.look([&](vqxw::dialog &d) {
            title = d.windowTitle();
            if (auto *shown = d.findChild<QWidget *>(QStringLiteral("id%1").arg(CDialogZT512Firmware::IDC_SERIAL)))
                serial = shown->property("text").toString();
            if (auto *shown = d.findChild<QWidget *>(QStringLiteral("id%1").arg(CDialogZT512Firmware::IDC_VERSION)))
                version = shown->property("text").toString();
        })
        .press(vqxw::IDCANCEL);
    vqxw::dialog_script script{user};
    vqxw::message_box_script boxes;
    ASSERT_TRUE(App().MainFrame()->OnCommand(firmware));
    std::string asked;
    for (const auto &b : boxes.boxes()) asked += b.text.toStdString() + "|";
    ASSERT_EQ(script.dialogs().size(), 1u) << asked;
    EXPECT_EQ(script.dialogs()[0].result, vqxw::IDCANCEL);
    EXPECT_TRUE(title.endsWith(QStringLiteral(" - ") + vqxw::load_string(vqxw::IDS_WIFI_FW_CAPTION_527))) << title.toStdString();
    EXPECT_EQ(serial, QStringLiteral("34"));
    EXPECT_EQ(version, QStringLiteral("4.00"));
    EXPECT_TRUE(boxes.boxes().empty()) << asked;
    EXPECT_FALSE(device->IsSettingsWritePending(34));
}

// The ZT620 controllers on the bus emulator: each is made of its own class, and the information
// dialog of the A, D and E opens from the device's menu with the controller's type and program
// version, closed again.
TEST_F(AppOperatorWindows, TheZt620InformationDialogOpensFromTheMenu)
{
    EXPECT_NE(dynamic_cast<CDeviceZT620A *>(FindDeviceByName(Site(), "Hala ZT620A")), nullptr);
    EXPECT_NE(dynamic_cast<CDeviceZT620B *>(FindDeviceByName(Site(), "Hala ZT620B")), nullptr);
    EXPECT_NE(dynamic_cast<CDeviceZT620C *>(FindDeviceByName(Site(), "Tunel ZT620C")), nullptr);
    struct info_case {
        const char *name;
        const char *type;
    };
    const info_case cases[] = {
        {"Hala ZT620A", "ZT-620 A"},
        {"Nawilzanie ZT620D", "ZT-620 D"},
        {"Komora ZT620E", "ZT-620 E"},
    };
    for (const info_case &c : cases) {
        SCOPED_TRACE(c.name);
        auto *device = dynamic_cast<CDeviceZT620 *>(FindDeviceByName(Site(), c.name));
        ASSERT_NE(device, nullptr);
        ASSERT_TRUE(app_engine_wait([&] { return device->IsProgramRunning(); }))
            << start_->server.output();
        const int id = DeviceCommandId(QString::fromUtf8(c.name), DEVICE_CMD_INFO);
        ASSERT_NE(id, 0);
        QString title, type, program;
        run user;
        user.look([&](vqxw::dialog &d) {
                title = d.windowTitle();
                type = d.Control<QLabel>(CDialogZT620Info::IDC_TYPE)->text();
                program = d.Control<QLabel>(CDialogZT620Info::IDC_PROGRAM)->text();
            })
            .press(vqxw::IDOK);
        vqxw::dialog_script script{user};
        vqxw::message_box_script boxes;
        ASSERT_TRUE(App().MainFrame()->OnCommand(id));
        std::string asked;
        for (const auto &b : boxes.boxes()) asked += b.text.toStdString() + "|";
        ASSERT_EQ(script.dialogs().size(), 1u) << asked;
        EXPECT_EQ(script.dialogs()[0].template_id, CDialogZT620Info::IDD);
        EXPECT_EQ(script.left(), 0u);
        EXPECT_TRUE(title.endsWith(QStringLiteral(" - Informacje"))) << title.toStdString();
        EXPECT_EQ(type.toStdString(), c.type);
        EXPECT_FALSE(program.isEmpty());
        EXPECT_TRUE(boxes.boxes().empty()) << asked;
    }
}

// The ZT620 settings commands against the engine and the emulated controllers: each reads its
// record, hands it to its sheet (a test function in the sheet's slot for the scope, the slot's
// own function put back after) and writes the record back; the ZT620E's record comes from the
// poll. Cancel in the sheet sends no write. The program upload reads the controller's version
// before the file is asked for.
TEST_F(AppOperatorWindows, TheZt620SettingsCommandsReadAndWriteTheControllers)
{
    std::vector<std::string> opened;
    bool answer = true;
    const auto settings = zt620_settings_sheet.get();
    const auto advanced = zt620_advanced_sheet.get();
    const auto setup = zt620a_setup_sheet.get();
    const auto c_settings = zt620c_settings_sheet.get();
    const auto c_setup = zt620c_setup_sheet.get();
    const auto d_settings = zt620d_settings_sheet.get();
    const auto e_settings = zt620e_settings_sheet.get();
    const auto e_pid = zt620e_pid_sheet.get();
    zt620_settings_sheet.set([&](CDeviceGeneric &, zt620a_settings_t &r) {
        opened.push_back("A " + std::to_string(r.layout));
        return answer;
    });
    zt620_advanced_sheet.set([&](CDeviceGeneric &, zt620a_settings_t &) {
        opened.push_back("A advanced");
        return answer;
    });
    zt620a_setup_sheet.set([&](CDeviceGeneric &, zt620a_settings_t &, unsigned, unsigned) {
        opened.push_back("A setup");
        return answer;
    });
    zt620c_settings_sheet.set([&](CDeviceGeneric &, zt620c_settings_t &, uint8_t) {
        opened.push_back("C");
        return answer;
    });
    zt620c_setup_sheet.set([&](CDeviceGeneric &, zt620c_settings_t &, uint8_t, uint8_t) {
        opened.push_back("C setup");
        return answer;
    });
    zt620d_settings_sheet.set([&](CDeviceGeneric &, zt620d_settings_t &, uint8_t) {
        opened.push_back("D");
        return answer;
    });
    zt620e_settings_sheet.set([&](CDeviceGeneric &, zt620e_settings_t &) {
        opened.push_back("E");
        return answer;
    });
    zt620e_pid_sheet.set([&](CDeviceGeneric &, zt620e_settings_t &) {
        opened.push_back("E pid");
        return answer;
    });
    struct road_case {
        const char *device;
        int command;
        const char *sheet;
    };
    const road_case cases[] = {
        {"Hala ZT620A", ZT620A_CMD_SETTINGS, "A 8"},
        {"Hala ZT620A", ZT620A_CMD_ADVANCED, "A advanced"},
        {"Hala ZT620A", ZT620A_CMD_SETUP, "A setup"},
        {"Tunel ZT620C", ZT620C_CMD_SETTINGS, "C"},
        {"Tunel ZT620C", ZT620C_CMD_SETUP, "C setup"},
        {"Nawilzanie ZT620D", ZT620D_CMD_SETTINGS, "D"},
        {"Komora ZT620E", ZT620E_CMD_SETTINGS, "E"},
        {"Komora ZT620E", ZT620E_CMD_PID, "E pid"},
    };
    for (bool ok : {true, false}) {
        answer = ok;
        for (const road_case &c : cases) {
            SCOPED_TRACE(std::string(c.device) + " " + std::to_string(c.command) + (ok ? "" : " cancelled"));
            auto *device = dynamic_cast<CDeviceZT620 *>(FindDeviceByName(Site(), c.device));
            ASSERT_NE(device, nullptr);
            ASSERT_TRUE(app_engine_wait([&] { return device->IsProgramRunning(); }));
            ASSERT_TRUE(device->IsCommandEnabled(c.command, 0));
            opened.clear();
            vqxw::message_box_script boxes;
            EXPECT_EQ(device->ExecuteCommand(c.command, 0, 0), ok ? 1 : 0);
            EXPECT_EQ(opened, std::vector<std::string>{c.sheet});
            std::string asked;
            for (const auto &b : boxes.boxes()) asked += b.text.toStdString() + "|";
            EXPECT_TRUE(boxes.boxes().empty()) << asked;
        }
    }
    zt620_settings_sheet.set(settings);
    zt620_advanced_sheet.set(advanced);
    zt620a_setup_sheet.set(setup);
    zt620c_settings_sheet.set(c_settings);
    zt620c_setup_sheet.set(c_setup);
    zt620d_settings_sheet.set(d_settings);
    zt620e_settings_sheet.set(e_settings);
    zt620e_pid_sheet.set(e_pid);

    // The upload asks the controller's version first; Cancel in the file dialog ends it.
    auto *a = dynamic_cast<CDeviceZT620A *>(FindDeviceByName(Site(), "Hala ZT620A"));
    ASSERT_NE(a, nullptr);
    bool asked_file = false;
    DeviceSetFileChooser([&](QWidget *, const QString &, const QString &) {
        asked_file = true;
        return QString();
    });
    vqxw::message_box_script boxes;
    EXPECT_EQ(a->ExecuteCommand(ZT620A_CMD_FIRMWARE, 0, 0), 0);
    DeviceSetFileChooser(nullptr);
    EXPECT_TRUE(asked_file);
    EXPECT_TRUE(boxes.boxes().empty());
}

// The ZT620A's advanced settings sheet and the ZT620D's settings sheet open from the device's
// menu on the record read from the emulated controller, with their captions and pages, and are
// cancelled: nothing is asked and nothing written.
TEST_F(AppOperatorWindows, TheZt620AdvancedAndZt620dSheetsOpenFromTheMenuAndCancel)
{
    struct sheet_case {
        const char *name;
        int command;
        unsigned sheet;
        const char *title;
        int min_pages;
    };
    const sheet_case cases[] = {
        {"Hala ZT620A", ZT620A_CMD_ADVANCED, CDialogZT620SettingsAdvanced::IDD, " - Ustawienia zaawansowane", 5},
        {"Nawilzanie ZT620D", ZT620D_CMD_SETTINGS, CDialogZT620DSettings::IDD, " - Ustawienia", 3},
    };
    for (const sheet_case &c : cases) {
        SCOPED_TRACE(c.name);
        const cancelled_sheet seen = CancelRunningSheet(c.name, c.command);
        ASSERT_EQ(seen.dialogs.size(), 1u);
        EXPECT_EQ(seen.dialogs[0].template_id, c.sheet);
        EXPECT_TRUE(seen.title.endsWith(QString::fromUtf8(c.title))) << seen.title.toStdString();
        EXPECT_GE(seen.pages, c.min_pages);
    }
}

// The settings sheets open from the ZT620 controllers' menus on the bus emulator: the record read
// from the controller fills them, they show their pages on the page of the current phase with
// the device's name in the caption, and Cancel closes them with nothing written.
TEST_F(AppOperatorWindows, TheZt620SettingsSheetsOpenFromTheMenuAndCancel)
{
    const struct {
        const char *device;
        int command;
        unsigned sheet;
        const char *title;
        int pages;
        int start; // the emulated controllers are in phase 0
    } cases[] = {
        {"Hala ZT620A", ZT620A_CMD_SETTINGS, vqxw::IDS_ZT620_SETTINGS_TITLE, " - Ustawienia podstawowe", 8, 2},
        {"Tunel ZT620C", ZT620C_CMD_SETTINGS, vqxw::IDS_ZT620C_SETTINGS_TITLE, " - Ustawienia", 7, 1},
        {"Tunel ZT620C", ZT620C_CMD_SETUP, vqxw::IDS_ZT620C_SETUP_TITLE, " - Ustawienia sprzętowe", 3, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.title);
        const cancelled_sheet seen = CancelRunningSheet(c.device, c.command);
        ASSERT_EQ(seen.dialogs.size(), 1u);
        EXPECT_EQ(seen.dialogs[0].template_id, c.sheet);
        EXPECT_EQ(seen.title, FindDeviceByName(Site(), c.device)->GetDisplayName() + QString::fromUtf8(c.title));
        EXPECT_EQ(seen.pages, c.pages);
        EXPECT_EQ(seen.shown, c.start);
    }
}

// The ZT620A set-up sheet opens from the device's menu on the record read from the emulated
// controller, with the device's name in its caption, its five pages (the current layouts' CO2
// page with the device's CO2 reader) and the relay functions of the controller's program, and
// Cancel closes it with nothing asked.
TEST_F(AppOperatorWindows, TheZt620aSetupSheetOpensFromTheMenuAndCancels)
{
    auto *device = dynamic_cast<CDeviceZT620A *>(FindDeviceByName(Site(), "Hala ZT620A"));
    ASSERT_NE(device, nullptr);
    ASSERT_TRUE(app_engine_wait([&] { return device->IsProgramRunning(); })) << start_->server.output();
    int functions = -1;
    bool current_co2 = false, calibration_reader = false;
    const cancelled_sheet seen = CancelSheet("Hala ZT620A", ZT620A_CMD_SETUP, [&](vqxw::dialog &d) {
        auto &sheet = dynamic_cast<CDialogZT620Setup &>(d);
        current_co2 = sheet.CO2Page() != nullptr;
        calibration_reader = current_co2 && sheet.CO2Page()->m_reader != nullptr &&
                             sheet.CO2Page()->m_reader_argument == device;
        // Made without leaving the first page: the emulated controller's zeroed record has a
        // logging period below the edit's limits.
        ASSERT_NE(sheet.MakePage(CDialogZT620Setup::PAGE_RELAYS), nullptr);
        functions = sheet.RelaysPage()->Control<QComboBox>(CDialogZT620SetupRelays::kLists[1])->count();
    });
    ASSERT_EQ(seen.dialogs.size(), 1u) << seen.boxes;
    EXPECT_EQ(seen.dialogs[0].template_id, vqxw::IDS_ZT620C_SETUP_TITLE);
    EXPECT_EQ(seen.dialogs[0].result, vqxw::IDCANCEL);
    EXPECT_FALSE(seen.dialogs[0].unanswered);
    EXPECT_EQ(seen.title, device->GetDisplayName() + QStringLiteral(" - Ustawienia sprzętowe"));
    EXPECT_EQ(seen.pages, 5);
    EXPECT_EQ(seen.shown, CDialogZT620Setup::PAGE_GENERIC);
    EXPECT_TRUE(current_co2);
    EXPECT_TRUE(calibration_reader);
    zt62x_ident_t ident{};
    ASSERT_TRUE(device->CopyIdent(&ident));
    EXPECT_EQ(functions, CDialogZT620SetupRelays::OfferedFunctions(unsigned(ident.flash_major) * 256 + ident.flash_minor));
    EXPECT_TRUE(seen.boxes.empty()) << seen.boxes;
}

// The ZT620E's settings and PID sheets open from its menu on the bus emulator, filled from the
// last poll: all their pages, the first one shown, the caption alone as the title; Cancel closes
// them with nothing written and no box.
TEST_F(AppOperatorWindows, TheZt620eSheetsOpenFromTheMenuAndCancel)
{
    const struct {
        int command;
        unsigned sheet;
        const char *title;
        int pages;
    } cases[] = {
        {ZT620E_CMD_SETTINGS, CDialogZT620ESettings::IDD, "Ustawienia", CDialogZT620ESettings::PAGE_COUNT},
        {ZT620E_CMD_PID, CDialogZT620ESettingsPID::IDD, "Nastawy PID", CDialogZT620ESettingsPID::PAGE_COUNT},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.title);
        const cancelled_sheet seen = CancelRunningSheet("Komora ZT620E", c.command);
        ASSERT_EQ(seen.dialogs.size(), 1u);
        EXPECT_EQ(seen.dialogs[0].template_id, c.sheet);
        EXPECT_EQ(seen.title, QString::fromUtf8(c.title));
        EXPECT_EQ(seen.pages, c.pages);
        EXPECT_EQ(seen.shown, 0);
    }
}

// The ZT620A's settings text dump against the engine and the emulated controller: the record
// read is saved to a file, the file loads back into the controller once the question is
// answered Yes; the site view's CO2 service reads the same record.
TEST_F(AppOperatorWindows, TheZt620aSettingsDumpSavesAndLoadsBack)
{
    auto *a = dynamic_cast<CDeviceZT620A *>(FindDeviceByName(Site(), "Hala ZT620A"));
    ASSERT_NE(a, nullptr);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("hala.zts"));
    SiteSetSaveFileChooser([&](QWidget *, const QString &, const QString &) { return path; });
    DeviceSetFileChooser([&](QWidget *, const QString &, const QString &) { return path; });
    {
        vqxw::message_box_script boxes{vqxw::IDYES};
        EXPECT_EQ(a->ExecuteCommand(ZT620A_CMD_SAVE_FILE, 0, 0), 1);
        EXPECT_TRUE(QFile::exists(path));
        EXPECT_EQ(a->ExecuteCommand(ZT620A_CMD_LOAD_FILE, 0, 0), 1);
        ASSERT_EQ(boxes.boxes().size(), 1u);
        EXPECT_TRUE(boxes.boxes()[0].text.contains(QStringLiteral("Hala ZT620A")))
            << boxes.boxes()[0].text.toStdString();
        uint8_t mode = 0;
        uint16_t tx = 0;
        EXPECT_TRUE(a->GetCO2Mode(&mode, &tx));
    }
    SiteSetSaveFileChooser({});
    DeviceSetFileChooser({});
}

// The ZT622 settings sheet is registered by the real program's start-up: the slot the ZT622
// device objects call opens the sheet on the page of the record's phase, with the device's name
// in its caption and the M variant's nine pages, and Cancel leaves the record as read and asks
// for no forced start.
TEST_F(AppOperatorWindows, TheZt622SettingsSheetIsRegisteredAndOpens)
{
    ASSERT_TRUE(zt622_settings_sheet.available());
    CDeviceGeneric *device = FindDeviceByName(Site(), "Hala ZT620A");
    ASSERT_NE(device, nullptr);
    zt622_settings_t r{};
    zt62x_put_i32(r.bytes, ZT622_S_VERSION, 34);
    zt62x_put_i32(r.bytes, ZT622_S_PHASE, 3);
    zt62x_put_i32(r.bytes, ZT622_S_PHASE_CHANGE_TIME, -1);
    zt62x_put_i32(r.bytes, ZT622_S_SUBPHASE_OFF_TIME, -1);
    const zt622_settings_t before = r;
    QString title, tab;
    int pages = 0, shown = -1;
    run user;
    user.look([&](vqxw::dialog &d) {
            auto &sheet = static_cast<vqxw::property_sheet &>(d);
            title = d.windowTitle();
            pages = sheet.GetPageCount();
            shown = sheet.GetActiveIndex();
            tab = sheet.GetActivePage()->windowTitle();
        })
        .press(vqxw::IDCANCEL);
    vqxw::dialog_script script{user};
    vqxw::message_box_script boxes;
    zt622_forced_start start{true, 5};
    EXPECT_FALSE(zt622_settings_sheet(*device, r, false, start));
    ASSERT_EQ(script.dialogs().size(), 1u);
    EXPECT_EQ(script.dialogs()[0].template_id, CDialogZT622Settings::IDD);
    EXPECT_EQ(title, device->GetDisplayName() + QStringLiteral(" - Ustawienia podstawowe"));
    EXPECT_EQ(pages, 9);
    EXPECT_EQ(shown, 5);
    EXPECT_EQ(tab, QStringLiteral("Faza 3: plonowanie"));
    EXPECT_TRUE(boxes.boxes().empty());
    EXPECT_EQ(std::memcmp(r.bytes, before.bytes, sizeof r.bytes), 0);
    EXPECT_FALSE(start.requested);
}

// The ZT622 advanced settings sheet as the real program's registration sets its editor slot,
// run for a device of the demo site over a version-34 record: its caption and eight pages,
// Cancel leaving the record alone, OK changing only bit 7 of the option word (the device has no
// ZT622 current data: no output rows but the four always shown).
TEST_F(AppOperatorWindows, TheZt622AdvancedSheetOpensThroughItsSlot)
{
    ASSERT_TRUE(static_cast<bool>(zt622_advanced_sheet.get()));
    CDeviceGeneric *device = FindDeviceByName(Site(), "Hala ZT620A");
    ASSERT_NE(device, nullptr);
    zt622_settings_t record{};
    zt62x_put_i32(record.bytes, ZT622_S_VERSION, 34);
    for (uint32_t at = ZT622_S_HUMID_MIN; at <= ZT622_S_AUX_EXCHANGER_MANUAL; at++)
        record.bytes[at] = 40;
    for (bool ok : {false, true}) {
        SCOPED_TRACE(ok ? "OK" : "Cancel");
        zt622_settings_t edited = record;
        QString caption;
        int pages = 0;
        run user;
        user.look([&](vqxw::dialog &d) {
                caption = d.windowTitle();
                pages = dynamic_cast<vqxw::property_sheet &>(d).GetPageCount();
            })
            .press(ok ? vqxw::IDOK : vqxw::IDCANCEL);
        vqxw::dialog_script script{user};
        vqxw::message_box_script boxes;
        EXPECT_EQ(zt622_advanced_sheet(*device, edited), ok);
        EXPECT_TRUE(caption.endsWith(QStringLiteral(" - Ustawienia zaawansowane"))) << caption.toStdString();
        EXPECT_EQ(pages, 8);
        EXPECT_TRUE(boxes.boxes().empty());
        zt622_settings_t expected = record;
        if (ok)
            zt622_set_flag(expected.bytes, ZT622_FLAG_ADV_STORED, true);
        EXPECT_EQ(std::memcmp(edited.bytes, expected.bytes, sizeof expected.bytes), 0);
    }
}

// The ZT622, ZT622S, ZT624 and ZT626 controllers on their emulators: the factory made their
// classes, their programs run, the ZT622 reports its components, its state command opens the
// state dialog with the room humidity's alarm row, and the ZT624's and ZT626's firmware
// commands show the load choice with the file picked; Escape there sends nothing.
TEST_F(AppOperatorWindows, TheZt62xControllersStateAndFirmwareChoiceOpenFromTheMenu)
{
    auto *m = dynamic_cast<CDeviceZT622M *>(FindDeviceByName(Site(), "Hala ZT622M"));
    auto *s = dynamic_cast<CDeviceZT622S *>(FindDeviceByName(Site(), "Hala ZT622S"));
    auto *z4 = dynamic_cast<CDeviceZT624 *>(FindDeviceByName(Site(), "Komora ZT624"));
    auto *z6 = dynamic_cast<CDeviceZT626 *>(FindDeviceByName(Site(), "Komora ZT626"));
    ASSERT_NE(m, nullptr);
    ASSERT_NE(s, nullptr);
    ASSERT_NE(z4, nullptr);
    ASSERT_NE(z6, nullptr);
    for (CDeviceZT62x *d : std::initializer_list<CDeviceZT62x *>{m, s, z4, z6}) {
        SCOPED_TRACE(d->GetName().toStdString());
        ASSERT_TRUE(app_engine_wait([&] { return d->IsProgramRunning(); }))
            << start_->server.output();
    }
    // The components the controller's identity names, the main program first.
    const std::vector<CDeviceComponentVersion> versions = m->GetComponentVersions();
    ASSERT_FALSE(versions.empty());
    EXPECT_EQ(versions[0].name, QStringLiteral("Firmware"));
    EXPECT_TRUE(versions[0].version.contains(QStringLiteral(" / "))) << versions[0].version.toStdString();
    // The software-versions window of the site's pseudo device lists them under the ZT622.
    {
        const int id = CommonCommandId(DEVICE_COMMON_VERSIONS);
        ASSERT_NE(id, 0);
        App().MainFrame()->OnCommand(id);
        CViewUpdateReport *view = opwin_view<CViewUpdateReport>();
        ASSERT_NE(view, nullptr);
        CReportCtrl &report = view->GetReportCtrl();
        std::vector<std::string> components;
        bool named = false;
        for (int row = 0; row < report.GetItemCount(); ++row) {
            const int item = report.GetItemFromRow(row);
            if (report.GetItemText(item, 0) == "Hala ZT622M") named = true;
            else if (!report.GetItemText(item, 0).empty()) named = false;
            if (named) components.push_back(report.GetItemText(item, 2));
        }
        ASSERT_FALSE(components.empty());
        EXPECT_EQ(components[0], "Firmware");
        opwin_close_frame_of(view);
    }

    // The state dialog from the menu.
    {
        const int id = DeviceCommandId(QStringLiteral("Hala ZT622M"), ZT622_CMD_STATE);
        ASSERT_NE(id, 0);
        QString title;
        std::vector<std::string> sources;
        run user;
        user.look([&](vqxw::dialog &d) {
                title = d.windowTitle();
                CReportCtrl *list = static_cast<CDialogZT622Cond &>(d).List();
                for (int i = 0; i < list->GetItemCount(); ++i)
                    sources.push_back(list->GetItemText(i, 1));
            })
            .press(vqxw::IDOK);
        vqxw::dialog_script script{user};
        vqxw::message_box_script boxes;
        ASSERT_TRUE(App().MainFrame()->OnCommand(id));
        std::string asked;
        for (const auto &b : boxes.boxes()) asked += b.text.toStdString() + "|";
        ASSERT_EQ(script.dialogs().size(), 1u) << asked;
        EXPECT_EQ(script.dialogs()[0].template_id, CDialogZT622Cond::IDD);
        EXPECT_EQ(script.left(), 0u);
        EXPECT_TRUE(title.endsWith(QStringLiteral("Hala ZT622M - stan regulatora"))) << title.toStdString();
        ASSERT_FALSE(sources.empty());
        EXPECT_EQ(sources[0], "Wilgotność powietrza");
        EXPECT_TRUE(boxes.boxes().empty()) << asked;
    }

    // The firmware-load choice of the ZT624 and the ZT626, cancelled.
    vqx_test::temp_dir dir("opwin-zt62x-fw-");
    const std::string file = (dir.path() / "program.fw").string();
    {
        std::ofstream out(file, std::ios::binary);
        out << "firmware bytes";
    }
    DeviceSetFileChooser([&](QWidget *, const QString &, const QString &) {
        return QString::fromStdString(file);
    });
    struct choice_case {
        const char *name;
        int command;
    };
    const choice_case cases[] = {{"Komora ZT624", ZT624_CMD_FIRMWARE}, {"Komora ZT626", ZT626_CMD_FIRMWARE}};
    for (const choice_case &c : cases) {
        SCOPED_TRACE(c.name);
        const int id = DeviceCommandId(QString::fromUtf8(c.name), c.command);
        ASSERT_NE(id, 0);
        QString path;
        run user;
        user.look([&](vqxw::dialog &d) { path = d.Control<QLabel>(CDialogZT622Firmware::IDC_PATH)->text(); })
            .press(vqxw::IDCANCEL);
        vqxw::dialog_script script{user};
        vqxw::message_box_script boxes;
        ASSERT_TRUE(App().MainFrame()->OnCommand(id));
        std::string asked;
        for (const auto &b : boxes.boxes()) asked += b.text.toStdString() + "|";
        ASSERT_EQ(script.dialogs().size(), 1u) << asked;
        EXPECT_EQ(script.dialogs()[0].template_id, CDialogZT622Firmware::IDD);
        EXPECT_EQ(script.dialogs()[0].result, vqxw::IDCANCEL);
        EXPECT_EQ(path.toStdString(), file);
        EXPECT_TRUE(boxes.boxes().empty()) << asked;
    }
    DeviceSetFileChooser(nullptr);
}

// The ZT622's, ZT622S's, ZT624's and ZT626's settings, advanced and set-up sheets open from the
// controllers' menus on their emulators with the record just read, and cancel: the caption
// names the device (after the site's name when the device's display name carries it), the pages the record's version gives are there, nothing is asked.
TEST_F(AppOperatorWindows, TheZt62xSheetsOpenFromTheMenuAndCancel)
{
    struct sheet_case {
        const char *device;
        int command;
        int min_pages;
    };
    const sheet_case cases[] = {
        {"Hala ZT622M", ZT622_CMD_SETTINGS, 5}, {"Hala ZT622M", ZT622_CMD_ADVANCED, 4},
        {"Hala ZT622M", ZT622_CMD_SETUP, 10},   {"Hala ZT622S", ZT622_CMD_SETTINGS, 2},
        {"Komora ZT624", ZT624_CMD_SETTINGS, 9}, {"Komora ZT624", ZT624_CMD_SETUP, 7},
        {"Komora ZT626", ZT626_CMD_SETTINGS, 8}, {"Komora ZT626", ZT626_CMD_SETUP, 6},
    };
    for (const sheet_case &c : cases) {
        SCOPED_TRACE(std::string(c.device) + " " + std::to_string(c.command));
        const cancelled_sheet seen = CancelRunningSheet(c.device, c.command);
        EXPECT_TRUE(seen.title.contains(QString::fromUtf8(c.device) + QStringLiteral(" - ")))
            << seen.title.toStdString();
        EXPECT_GE(seen.pages, c.min_pages);
    }
}

// The ZT622's floor humidification dialog opens from its menu with the record just read and
// cancels: nothing is asked, nothing written.
TEST_F(AppOperatorWindows, TheZt622FloorHumidificationOpensFromTheMenuAndCancels)
{
    auto *device = dynamic_cast<CDeviceZT62x *>(FindDeviceByName(Site(), "Hala ZT622M"));
    ASSERT_NE(device, nullptr);
    ASSERT_TRUE(app_engine_wait([&] { return device->IsProgramRunning(); })) << start_->server.output();
    const int id = DeviceCommandId(QStringLiteral("Hala ZT622M"), ZT622_CMD_FLOOR_HUM);
    ASSERT_NE(id, 0);
    run user;
    user.look([](vqxw::dialog &d) { opwin_shot(d, "opwin_zt622_floor_hum.png"); }).press(vqxw::IDCANCEL);
    vqxw::dialog_script script{user};
    vqxw::message_box_script boxes;
    EXPECT_TRUE(App().MainFrame()->OnCommand(id));
    ASSERT_EQ(script.dialogs().size(), 1u);
    EXPECT_EQ(script.dialogs()[0].template_id, CDialogZT622FloorHum::IDD);
    EXPECT_EQ(script.dialogs()[0].result, vqxw::IDCANCEL);
    EXPECT_TRUE(boxes.boxes().empty());
}

// The ZT622M's status report and the ZT624's and ZT626's data and status views open from the
// controllers' menus on their emulators and show the controller's type and state.
TEST_F(AppOperatorWindows, TheZt62xStatusAndDataViewsOpenFromTheMenu)
{
    struct view_case {
        const char *name;
        int command;
        const char *picture;
    };
    const view_case cases[] = {
        {"Hala ZT622M", ZT622_CMD_STATUS, "opwin_zt622_status.png"},
        {"Komora ZT624", ZT624_CMD_DATA, "opwin_zt624_data.png"},
        {"Komora ZT624", ZT624_CMD_STATUS, "opwin_zt624_status.png"},
        {"Komora ZT626", ZT626_CMD_DATA, "opwin_zt626_data.png"},
        {"Komora ZT626", ZT626_CMD_STATUS, "opwin_zt626_status.png"},
    };
    for (const view_case &c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.command));
        auto *device = dynamic_cast<CDeviceZT62x *>(FindDeviceByName(Site(), c.name));
        ASSERT_NE(device, nullptr);
        ASSERT_TRUE(app_engine_wait([&] { return device->IsProgramRunning(); })) << start_->server.output();
        const int id = DeviceCommandId(QString::fromUtf8(c.name), c.command);
        ASSERT_NE(id, 0);
        vqxw::message_box_script boxes;
        ASSERT_TRUE(App().MainFrame()->OnCommand(id));
        CViewDeviceData *view = opwin_view<CViewDeviceData>(
            [&](CViewDeviceData *v) { return v->Device() == device && v->viewParam == c.command; });
        ASSERT_NE(view, nullptr);
        // The type from the controller's identity, once the view has refreshed with it.
        const auto type = [&]() -> QString {
            if (auto *report = dynamic_cast<CViewZT622Status *>(view))
                return report->Row(ZT622ST_TYPE) != nullptr
                           ? report->Report()->Value(report->Row(ZT622ST_TYPE))
                           : QString();
            if (auto *form = dynamic_cast<CViewZT62xForm *>(view)) {
                if (form->Cell(1813) != nullptr)
                    return QString::fromStdString(form->Cell(1813)->State().Text());
                // A data view: its phase cell.
                return form->Cell(2537) != nullptr && !form->Cell(2537)->State().Disabled()
                           ? QStringLiteral("ZT-")
                           : QString();
            }
            return QString();
        };
        EXPECT_TRUE(app_engine_wait([&] { return type().startsWith(QStringLiteral("ZT-")); }))
            << type().toStdString();
        opwin_grab_frame(view->Frame(), c.picture);
        EXPECT_TRUE(boxes.boxes().empty());
        opwin_close_frame_of(view);
    }
}

// The site overviews of the ZT620A, ZT620C, ZT622 and ZT622S controllers open from the commands of the site's
// pseudo device, each with one column for the site's one controller of its type showing the
// emulator's values, and close again.
TEST_F(AppOperatorWindows, TheSiteOverviewsOpenFromTheSitesPseudoDevice)
{
    struct overview_case {
        int command;
        const char *device;
        int value_cell;
        const char *shot;
        const char *title;
        const char *view_class;
    };
    const overview_case cases[] = {
        {DEVICE_COMMON_ZT620A, "Hala ZT620A", ZT620A_SITE_PHASE, "opwin_zt620a_site.png", " - ZT-620",
         CViewZT620ASite::kViewClass},
        {DEVICE_COMMON_ZT620C, "Tunel ZT620C", ZT620C_SITE_PHASE, "opwin_zt620c_site.png", " - ZT-620C",
         CViewZT620CSite::kViewClass},
        {DEVICE_COMMON_ZT622, "Hala ZT622M", ZT622_SITE_RH, "opwin_zt622_site.png", " - ZT-622",
         CViewZT622Site::kViewClass},
        {DEVICE_COMMON_ZT622S, "Hala ZT622S", ZT622S_SITE_RH, "opwin_zt622s_site.png", " - ZT-622S",
         CViewZT622SSite::kViewClass},
    };
    for (const overview_case &c : cases) {
        SCOPED_TRACE(c.device);
        auto *device = dynamic_cast<CDeviceClimate *>(FindDeviceByName(Site(), c.device));
        ASSERT_NE(device, nullptr);
        ASSERT_TRUE(app_engine_wait([&] { return device->IsProgramRunning(); }))
            << start_->server.output();
        const int id = CommonCommandId(c.command);
        ASSERT_NE(id, 0);
        vqxw::command_ui ui(static_cast<unsigned>(id));
        ASSERT_TRUE(Site().OnUpdateCommand(id, ui));
        EXPECT_TRUE(ui.enabled().value_or(false));
        // The site's start may have opened it already: the command opens it or brings it to the
        // front.
        App().MainFrame()->OnCommand(id);
        CViewSiteColumns *view = opwin_view<CViewSiteColumns>(
            [&](CViewSiteColumns *v) { return v->objectName() == QLatin1String(c.view_class); });
        ASSERT_NE(view, nullptr);
        ASSERT_EQ(view->ColumnCount(), 1);
        EXPECT_EQ(view->Column(0).device, device->GetId());
        EXPECT_EQ(view->Column(0).cells[0]->State().Text(), c.device);
        CStaticTextDisplay *cell = view->Column(0).cells[static_cast<size_t>(c.value_cell)];
        EXPECT_TRUE(opwin_wait_shown(view, [&] { return !cell->State().Disabled() && !cell->State().Text().empty(); }))
            << cell->State().Text();
        EXPECT_TRUE(view->windowTitle().endsWith(QString::fromUtf8(c.title)))
            << view->windowTitle().toStdString();
        opwin_grab(c.shot);
        opwin_close_frame_of(view);
    }
}

// ---- The ZT620E's status, results and work-cycle windows -------------------------------------

// "Komora ZT620E"'s menu opens its status and results views, which show the emulator's clock
// and phase and the ZT652's reading as the engine polled them, and its work-cycle scheduler with
// its columns; closing each window closes its frame.
TEST_F(AppOperatorWindows, TheZt620eMenuOpensItsStatusResultsAndSchedulerWindows)
{
    const QString name = QStringLiteral("Komora ZT620E");
    auto *device = dynamic_cast<CDeviceZT620E *>(FindDeviceByName(Site(), "Komora ZT620E"));
    ASSERT_NE(device, nullptr);
    ASSERT_TRUE(app_engine_wait([&] { return device->GetState().code == DEVICE_STATE_OK && device->IsProgramRunning(); }));
    const int status = DeviceCommandId<CDeviceZT620E>(name, ZT620E_CMD_STATUS);
    const int results = DeviceCommandId<CDeviceZT620E>(name, ZT620E_CMD_DATA);
    const int scheduler = DeviceCommandId<CDeviceZT620E>(name, ZT620E_CMD_SCHEDULER);
    ASSERT_NE(status, 0);
    ASSERT_NE(results, 0);
    ASSERT_NE(scheduler, 0);
    vqxw::message_box_script boxes;

    ASSERT_TRUE(App().MainFrame()->OnCommand(status));
    const std::vector<CViewZT620EDataStatus *> statuses = app_engine_views<CViewZT620EDataStatus>(App());
    ASSERT_EQ(statuses.size(), 1u);
    CViewZT620EDataStatus *status_view = statuses[0];
    // The emulator's clock as the record carries it, and the phase.
    const auto record_fields = [&] {
        zt620e_data_t d;
        std::memset(&d, 0, sizeof d);
        device->Lock();
        const bool ok = device->LibraryDevice()->record() != nullptr &&
                        device->LibraryDevice()->record_size() >= sizeof d;
        if (ok)
            std::memcpy(static_cast<void *>(&d), device->LibraryDevice()->record(), sizeof d);
        device->Unlock();
        return Zt620EViewFieldsOf(d);
    };
    ASSERT_TRUE(opwin_wait_shown(status_view, [&] {
        std::string time;
        FormatDateTime(time, record_fields().time);
        return record_fields().time != 0 && status_view->Cell(1000)->State().Text() == time + " " &&
               !status_view->Cell(1047)->State().Text().empty();
    })) << status_view->Cell(1000)->State().Text();
    EXPECT_FALSE(status_view->Cell(1000)->State().Disabled());
    EXPECT_EQ(status_view->Frame()->windowTitle(), device->GetDisplayName());

    ASSERT_TRUE(App().MainFrame()->OnCommand(results));
    const std::vector<CViewZT620EDataResults *> all_results = app_engine_views<CViewZT620EDataResults>(App());
    ASSERT_EQ(all_results.size(), 1u);
    CViewZT620EDataResults *results_view = all_results[0];
    ASSERT_TRUE(opwin_wait_shown(results_view, [&] {
        return results_view->Cell(1011)->State().Text() ==
               CDeviceZT620EDisplay::MeasurementText(record_fields().zt652_temp).toStdString();
    })) << results_view->Cell(1011)->State().Text();

    ASSERT_TRUE(App().MainFrame()->OnCommand(scheduler));
    CViewZT620EScheduler *scheduler_view = opwin_view<CViewZT620EScheduler>();
    ASSERT_NE(scheduler_view, nullptr);
    EXPECT_EQ(scheduler_view->GetReportCtrl().GetActiveColumnCount(), 3);
    EXPECT_EQ(scheduler_view->Title().toStdString(), "Cykl pracy komory");
    ASSERT_NE(scheduler_view->ToolBar(), nullptr);
    scheduler_view->SetSteps({{15, QStringLiteral("komora.set")}, {30, QStringLiteral("suszenie.set")}});

    if (vqxc_test::picture_in_process()) {
        opwin_frame_of(status_view)->showMaximized();
        vqxc_test::picture_grab_screen("opwin_zt620e_status.png");
        opwin_frame_of(results_view)->showMaximized();
        vqxc_test::picture_grab_screen("opwin_zt620e_results.png");
        if (QWidget *frame = dynamic_cast<QWidget *>(scheduler_view->Frame())) frame->showMaximized();
        vqxc_test::picture_grab_screen("opwin_zt620e_scheduler.png");
    }
    for (const auto &b : boxes.boxes()) ADD_FAILURE() << b.text.toStdString();
    opwin_close_frame_of(scheduler_view);
    opwin_close_frame_of(results_view);
    opwin_close_frame_of(status_view);
}

// The ZT620A's self-tuning command opens its view on the emulated controller (its data layout 8
// has the protocol the command needs): the title, the two pages, Start ready and Stop not, the
// controller's state in the status line; the frame closes at once while no run is going.
TEST_F(AppOperatorWindows, TheZt620aSelfTuningViewOpensFromTheMenu)
{
    auto *device = dynamic_cast<CDeviceZT620A *>(FindDeviceByName(Site(), "Hala ZT620A"));
    ASSERT_NE(device, nullptr);
    ASSERT_TRUE(app_engine_wait([&] { return device->IsCommandEnabled(ZT620A_CMD_TUNING, 0); }))
        << start_->server.output();
    const int id = DeviceCommandId(QStringLiteral("Hala ZT620A"), ZT620A_CMD_TUNING);
    ASSERT_NE(id, 0);
    vqxw::message_box_script boxes;
    ASSERT_TRUE(App().MainFrame()->OnCommand(id));
    const auto views = App().MainFrame()->findChildren<CViewZT620ATuning *>();
    ASSERT_EQ(views.size(), 1);
    CViewZT620ATuning *view = views.front();
    EXPECT_EQ(view->Sheet()->count(), 2);
    EXPECT_TRUE(view->Button(CViewZT620ATuning::IDC_START)->isEnabled());
    EXPECT_FALSE(view->Button(CViewZT620ATuning::IDC_STOP)->isEnabled());
    ASSERT_NE(view->Frame(), nullptr);
    EXPECT_TRUE(view->Frame()->windowTitle().startsWith(device->GetDisplayName() +
                                                        QStringLiteral(" - samostrojenie")))
        << view->Frame()->windowTitle().toStdString();
    // The status line is the controller's state as the device views write it.
    view->on_message(vqxw::WM_DATA_CHANGED, 0, 0);
    EXPECT_FALSE(view->Frame()->StatusLineText().isEmpty());
    EXPECT_EQ(view->Frame()->StatusLineText(), DeviceStatusLine(device->GetState()).text);
    if (vqxc_test::picture_in_process()) {
        view->Frame()->showMaximized();
        const QImage shot = vqxc_test::picture_grab_screen("opwin_zt620a_tuning.png");
        ASSERT_FALSE(shot.isNull());
        QWidget *start = view->Button(CViewZT620ATuning::IDC_START);
        const QRect on_screen = QRect(start->mapToGlobal(QPoint(0, 0)), start->size()).intersected(shot.rect());
        EXPECT_GT(vqxc_test::picture_count(shot, on_screen, [](QColor c) { return c.lightness() < 100; }), 10);
    }
    opwin_close_frame_of(view);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(App().MainFrame()->findChildren<CViewZT620ATuning *>().empty());
    EXPECT_TRUE(boxes.boxes().empty());
}

// The CO2/O2 overview opens from the site's pseudo device with a row per listed controller
// (the ZT620C is not listed), the ZT620A's row showing the emulator's CO2 once it answers.
TEST_F(AppOperatorWindows, TheCo2OverviewOpensFromTheSitesPseudoDevice)
{
    auto *a = dynamic_cast<CDeviceClimate *>(FindDeviceByName(Site(), "Hala ZT620A"));
    ASSERT_NE(a, nullptr);
    ASSERT_TRUE(app_engine_wait([&] { return a->IsProgramRunning(); })) << start_->server.output();
    const int id = CommonCommandId(DEVICE_COMMON_CO2);
    ASSERT_NE(id, 0);
    App().MainFrame()->OnCommand(id);
    CViewCO2Site *view = opwin_view<CViewCO2Site>();
    ASSERT_NE(view, nullptr);
    int row = -1;
    for (int r = 0; r < view->RowCount(); ++r) {
        EXPECT_NE(view->Row(r).device, FindDeviceByName(Site(), "Tunel ZT620C")->GetId());
        if (view->Row(r).kind == 0 && view->Row(r).device == a->GetId()) row = r;
    }
    ASSERT_GE(row, 0);
    CStaticTextDisplay *co2 = view->Row(row).cells[CO2_SITE_CO2];
    EXPECT_TRUE(opwin_wait_shown(view, [&] { return !co2->State().Disabled() && !co2->State().Text().empty(); }))
        << co2->State().Text();
    EXPECT_TRUE(view->windowTitle().endsWith(QStringLiteral(" - pomiar CO2/O2"))) << view->windowTitle().toStdString();
    opwin_grab("opwin_co2_site.png");
    opwin_close_frame_of(view);
}
// The ZT620 controllers' data views and the debug view open from their devices' menus (the
// ZT620B's, which has no menu rows, as the default view the site's start opens; the debug view,
// without a menu row, through the device object's command) against
// the engine and the bus emulator: the emulator's readings shown (RH 65.5 % of the ZT620A, O2
// 18.7 % of the ZT620C, RH 51.2 % of the ZT620D), the ZT620B's cells blank (the engine reads nothing from it),
// the debug view with the connection's state; each frame closed again.
TEST_F(AppOperatorWindows, TheZt620DataViewsOpenFromTheDevicesMenus)
{
    struct view_case {
        const char *device;
        int command;
        int cell;         // 0: no cell checked
        const char *shown; // a part of the cell's text
        const char *status;
        const char *shot;
    };
    const view_case cases[] = {
        {"Hala ZT620A", DEVICE_CMD_DATA, 1165, "65", nullptr, "opwin_zt620a_data.png"},
        {"Hala ZT620B", ZT620B_CMD_DATA, 0, nullptr, nullptr, "opwin_zt620b_data.png"},
        {"Tunel ZT620C", DEVICE_CMD_DATA, 1867, "18", nullptr, "opwin_zt620c_data.png"},
        {"Nawilzanie ZT620D", DEVICE_CMD_DATA, 1165, "51", nullptr, "opwin_zt620d_data.png"},
        {"Hala ZT620A", ZT620A_CMD_DEBUG, 0, nullptr, "Połączenie: OK", "opwin_zt620_debug.png"},
    };
    for (const view_case &c : cases) {
        SCOPED_TRACE(std::string(c.device) + " " + std::to_string(c.command));
        auto *device = dynamic_cast<CDeviceZT620 *>(FindDeviceByName(Site(), c.device));
        ASSERT_NE(device, nullptr);
        if (c.command != ZT620B_CMD_DATA) {
            ASSERT_TRUE(app_engine_wait([&] { return device->IsProgramRunning(); }))
                << start_->server.output();
        }
        vqxw::message_box_script boxes;
        if (c.command == ZT620B_CMD_DATA) {
            // The ZT620B has no menu rows: its view is the default one the site's start opens.
            device->OpenDefaultView();
        } else if (c.command == ZT620A_CMD_DEBUG) {
            // The debug command has no menu row either: the device object's own dispatch.
            EXPECT_EQ(DeviceCommandId(QString::fromUtf8(c.device), c.command), 0);
            device->ExecuteCommand(c.command, 0, 0);
        } else {
            const int id = DeviceCommandId(QString::fromUtf8(c.device), c.command);
            ASSERT_NE(id, 0);
            ASSERT_TRUE(App().MainFrame()->OnCommand(id));
        }
        CViewZT620Base *view = nullptr;
        for (CViewZT620Base *v : App().MainFrame()->findChildren<CViewZT620Base *>())
            if (v->Device() == static_cast<CDeviceGeneric *>(device) && v->viewParam == c.command)
                view = v;
        ASSERT_NE(view, nullptr);
        vqxw::send_message(view, vqxw::WM_DATA_CHANGED);
        if (c.cell != 0) {
            auto *cell = dynamic_cast<CStaticTextDisplay *>(view->Control(c.cell));
            ASSERT_NE(cell, nullptr);
            EXPECT_TRUE(cell->isEnabled());
            EXPECT_NE(cell->State().Text().find(c.shown), std::string::npos) << cell->State().Text();
        }
        if (c.status != nullptr) {
            EXPECT_EQ(view->Frame()->StatusLineText().toStdString(), c.status);
        }
        if (c.command == ZT620A_CMD_DEBUG) {
            // The command again brings the open view forward: still one view of the device.
            device->ExecuteCommand(c.command, 0, 0);
            int views = 0;
            for (CViewZT620Debug *v : App().MainFrame()->findChildren<CViewZT620Debug *>())
                views += v->Device() == static_cast<CDeviceGeneric *>(device) ? 1 : 0;
            EXPECT_EQ(views, 1);
        }
        if (c.command == ZT620B_CMD_DATA) {
            // The engine reads nothing from a ZT620B: every cell blank, the line not empty.
            for (int cell : Zt620BViewCellIds())
                EXPECT_FALSE(view->Control(cell)->isEnabled()) << cell;
            EXPECT_FALSE(view->Frame()->StatusLineText().isEmpty());
        }
        EXPECT_TRUE(boxes.boxes().empty());
        opwin_grab_frame(view->Frame(), c.shot);
        opwin_close_frame_of(view);
    }
}


// The site, holding ZT620A, ZT620B, ZT620C and ZT622 controllers and no default view profile,
// opened the overviews of the ZT620A, ZT620C and ZT622 controllers as its start views when it
// connected.
TEST_F(AppOperatorWindows, TheSiteOpenedItsControllersOverviewsAtTheStart)
{
    for (const char *view : {"CViewZT620ASite", "CViewZT620CSite", "CViewZT622Site"})
        EXPECT_TRUE(start_views_.contains(QLatin1String(view))) << view << ": " << start_views_.join('|').toStdString();
}
// The ZT622M's data and outputs views and the ZT622S's data view open from the controllers'
// menus on their emulators, the ZT622M's picture view from its device command: each is its own kind of window and shows the room
// temperature its emulator's status block holds (the outputs view its relays, none configured:
// their cells are off).
TEST_F(AppOperatorWindows, TheZt622ViewsOpenFromTheirMenus)
{
    constexpr uint32_t room_t_wire = 45 + 2 * 5; // the sixth of the status block's values
    opwin_zt62x().m->put16(ZT622_BLOCK_STATUS, room_t_wire, 215);
    opwin_zt62x().s->put16(ZT622_BLOCK_STATUS, room_t_wire, 187);
    struct {
        const char *device;
        int command;
        const char *view_class;
        int cell;
        int16_t value; // 0: the cell is off
        const char *shot;
    } const cases[] = {
        {"Hala ZT622M", ZT622_CMD_DATA, "CViewZT622Data", 3321, 215, "opwin_zt622_data.png"},
        {"Hala ZT622M", ZT622_CMD_IO, "CViewZT622IO", 2616, 0, "opwin_zt622_io.png"},
        {"Hala ZT622M", ZT622_CMD_SCREEN, "CViewZT622Screen", 3321, 215, "opwin_zt622_screen.png"},
        {"Hala ZT622S", ZT622_CMD_DATA, "CViewZT622SData", 3321, 187, "opwin_zt622s_data.png"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.view_class);
        auto *device = dynamic_cast<CDeviceZT62x *>(FindDeviceByName(Site(), c.device));
        ASSERT_NE(device, nullptr);
        ASSERT_TRUE(app_engine_wait([&] { return device->IsProgramRunning(); })) << start_->server.output();
        vqxw::message_box_script boxes;
        if (c.command == ZT622_CMD_SCREEN) {
            // Not in the device's menu table: the M device's own command opens it.
            device->ExecuteCommand(c.command, 0, 0);
        } else {
            const int id = DeviceCommandId(QString::fromUtf8(c.device), c.command);
            ASSERT_NE(id, 0);
            ASSERT_TRUE(App().MainFrame()->OnCommand(id));
        }
        CViewZT622Panel *view = nullptr;
        for (CViewZT622Panel *v : App().MainFrame()->findChildren<CViewZT622Panel *>())
            if (QLatin1String(v->metaObject()->className()) == QLatin1String(c.view_class) &&
                v->Device() == device)
                view = v;
        ASSERT_NE(view, nullptr);
        ASSERT_NE(view->Cell(c.cell), nullptr);
        const std::string want = c.value != 0 ? zt622_value_text(c.value, 1) : std::string();
        EXPECT_TRUE(opwin_wait_shown(view, [&] {
            const CStaticTextDisplayState &s = view->Cell(c.cell)->State();
            return c.value != 0 ? !s.Disabled() && s.Text() == want : s.Disabled();
        })) << view->Cell(c.cell)->State().Text();
        EXPECT_EQ(view->windowTitle(), device->GetDisplayName());
        EXPECT_TRUE(boxes.boxes().empty());
        opwin_grab_frame(view->Frame(), c.shot);
        opwin_close_frame_of(view);
    }
}

// The site's pseudo device opens the central floor humidification overview and the watering
// schedule from its menu and the watering overview as its command: each titled with the site,
// the overviews with a row per ZT622 controller, the schedule with the group's state and its
// hour grid of the ZT622M.
TEST_F(AppOperatorWindows, ThePseudoDeviceOpensTheWateringScheduleAndTheGroupOverviews)
{
    auto *m = dynamic_cast<CDeviceZT62x *>(FindDeviceByName(Site(), "Hala ZT622M"));
    ASSERT_NE(m, nullptr);
    ASSERT_TRUE(app_engine_wait([&] { return m->IsProgramRunning(); })) << start_->server.output();
    CDeviceCommon *common = nullptr;
    const int floor_id = CommonCommandId(DEVICE_COMMON_FLOOR, &common);
    const int schedule_id = CommonCommandId(DEVICE_COMMON_WATERING);
    ASSERT_NE(common, nullptr);
    ASSERT_NE(floor_id, 0);
    ASSERT_NE(schedule_id, 0);
    const auto names = [](const CColGroupView &view) {
        std::vector<std::string> out;
        for (const CColGroupView::row_t &row : view.Rows()) out.push_back(row.name->State().Text());
        return out;
    };
    const std::vector<std::string> zt622s{"Hala ZT622M", "Hala ZT622S"};

    // Floor humidification from the menu.
    ASSERT_TRUE(App().MainFrame()->OnCommand(floor_id));
    CViewColFloorHum *floor = opwin_view<CViewColFloorHum>();
    ASSERT_NE(floor, nullptr);
    EXPECT_EQ(floor->windowTitle(),
              Site().GetDisplayName() + QString::fromUtf8(u8" - centralne nawilżanie posadzkowe"));
    EXPECT_EQ(names(*floor), zt622s);
    ASSERT_EQ(floor->Rows().size(), 2u);
    EXPECT_EQ(floor->Rows()[0].cells.size(), 5u);
    EXPECT_GE(floor->height(), floor->Rows().back().name->geometry().bottom());
    EXPECT_TRUE(floor->Rows()[0].name->isVisible());
    EXPECT_TRUE(floor->Rows()[0].cells[4]->isVisible());
    opwin_grab("opwin_col_floor_hum.png");
    opwin_close_frame_of(floor);

    // The watering overview has no menu entry: the pseudo device's command.
    ASSERT_TRUE(common->IsCommandEnabled(DEVICE_COMMON_WATERING_PLAN, 0));
    common->ExecuteCommand(DEVICE_COMMON_WATERING_PLAN, 0, 0);
    CViewColWatering *watering = opwin_view<CViewColWatering>();
    ASSERT_NE(watering, nullptr);
    EXPECT_EQ(watering->windowTitle(), Site().GetDisplayName() + QStringLiteral(" - centralne podlewanie"));
    EXPECT_EQ(names(*watering), zt622s);
    ASSERT_EQ(watering->Rows().size(), 2u);
    EXPECT_EQ(watering->Rows()[0].cells.size(), 6u);
    // The frame fitted to the rows.
    EXPECT_GE(watering->height(), watering->Rows().back().name->geometry().bottom());
    if (opwin_grab("opwin_col_watering.png")) {
        EXPECT_GE(watering->height(), watering->Rows().back().name->geometry().bottom());
    }
    opwin_close_frame_of(watering);

    // The schedule from the menu: the group's state and the ZT622M's row of the hour grid.
    ASSERT_TRUE(App().MainFrame()->OnCommand(schedule_id));
    CViewColWateringSchedule *schedule = opwin_view<CViewColWateringSchedule>();
    ASSERT_NE(schedule, nullptr);
    EXPECT_EQ(schedule->windowTitle(), Site().GetDisplayName() + QStringLiteral(" - centralne podlewanie"));
    EXPECT_TRUE(app_engine_wait([&] {
        QApplication::processEvents();
        return !schedule->StateCell()->State().Text().empty();
    }));
    EXPECT_EQ(schedule->StateCell()->State().Text(), QString::fromUtf8(u8" gotowość").toStdString());
    ASSERT_EQ(schedule->Grid()->GetItemCount(), 1);
    EXPECT_EQ(schedule->Grid()->GetItemText(0, 0), "Hala ZT622M");
    opwin_grab("opwin_col_watering_schedule.png");
    // Its add button opens the watering entry dialog on the site's ZT622M sections; cancelled.
    QStringList offered;
    unsigned entry_id = 0;
    run entry;
    entry.look([&](vqxw::dialog &d) {
            entry_id = d.TemplateId();
            auto *tree = d.Control<QTreeWidget>(CDialogColWaterAddSet::IDC_AVAILABLE);
            for (int i = 0; tree != nullptr && i < tree->topLevelItemCount(); ++i)
                offered << tree->topLevelItem(i)->text(0);
            opwin_shot(d, "opwin_col_water_entry.png");
        })
        .press(vqxw::IDCANCEL);
    {
        vqxw::dialog_script script{entry};
        vqxw::message_box_script boxes;
        schedule->OnAdd();
        EXPECT_EQ(script.left(), 0u);
        for (const auto &b : boxes.boxes()) ADD_FAILURE() << b.text.toStdString();
    }
    EXPECT_EQ(entry_id, CDialogColWaterAddSet::IDD);
    EXPECT_TRUE(offered.contains(QStringLiteral("Hala ZT622M: wszystko"))) << offered.join('|').toStdString();
    EXPECT_FALSE(offered.contains(QStringLiteral("Hala ZT622S: wszystko"))) << "a ZT622S has no watering";
    opwin_close_frame_of(schedule);
}

// The ZT432 on its emulator: its "Konfiguracja" command opens the configuration sheet with the
// module's name on the general page; cancelled, nothing is written to the module.
TEST_F(AppOperatorWindows, Zt432ConfigurationSheet)
{
    ASSERT_TRUE(started_);
    auto *module = dynamic_cast<CDeviceZT432 *>(FindDeviceByName(Site(), "Koncentrator ZT432"));
    ASSERT_NE(module, nullptr);
    ASSERT_TRUE(app_engine_wait([&] {
        return module->GetVersion() == 9 && module->IsCommandEnabled(ZT432_CMD_CONFIG, 0);
    })) << start_->server.output();
    const int id = DeviceCommandId<CDeviceZT432>(QStringLiteral("Koncentrator ZT432"), ZT432_CMD_CONFIG);
    ASSERT_NE(id, 0);
    const int writes = opwin_zt432().module.count(0x68);
    QString title, name, period;
    int pages = 0;
    run user;
    user.look([&](vqxw::dialog &d) {
            auto &sheet = static_cast<vqxw::property_sheet &>(d);
            title = d.windowTitle();
            pages = sheet.GetPageCount();
            d.Control<QLineEdit>(CDialogZT432ConfigPassword::IDC_PASSWORD)->setText(QStringLiteral("tajne"));
            EXPECT_TRUE(sheet.SetActivePage(CDialogZT432Config::PAGE_GENERIC));
            name = d.Control<QLineEdit>(CDialogZT432ConfigGeneric::IDC_NAME)->text();
            period = d.Control<QLineEdit>(CDialogZT432ConfigGeneric::IDC_PERIOD)->text();
            opwin_shot(d, "opwin_zt432_config.png");
        })
        .press(vqxw::IDCANCEL);
    {
        vqxw::dialog_script script{user};
        vqxw::message_box_script boxes;
        EXPECT_TRUE(App().MainFrame()->OnCommand(id));
        EXPECT_EQ(script.left(), 0u);
        ASSERT_EQ(script.dialogs().size(), 1u);
        EXPECT_EQ(script.dialogs()[0].result, vqxw::IDCANCEL);
        EXPECT_FALSE(script.dialogs()[0].unanswered);
        for (const auto &b : boxes.boxes()) ADD_FAILURE() << b.text.toStdString();
    }
    EXPECT_EQ(title.toStdString(), module->GetDisplayName().toStdString() + " - konfiguracja");
    EXPECT_EQ(pages, 6);
    EXPECT_EQ(name.toStdString(), "EMULATED-ZT432");
    EXPECT_EQ(period.toStdString(), "0");
    EXPECT_EQ(opwin_zt432().module.count(0x68), writes);
}
// The ZT432's "Alarmy" and the ZT434's configuration from their menu commands on the modules'
// emulator: each dialog shows what the module holds and is cancelled; nothing is written.
TEST_F(AppOperatorWindows, TheZt432AlarmsAndTheZt434ConfigurationOpenFromTheirMenus)
{
    auto *zt432 = dynamic_cast<CDeviceZT432 *>(FindDeviceByName(Site(), "Koncentrator alarmow"));
    auto *zt434 = dynamic_cast<CDeviceZT434 *>(FindDeviceByName(Site(), "Przetwornik ZT434"));
    ASSERT_NE(zt432, nullptr);
    ASSERT_NE(zt434, nullptr);
    ASSERT_TRUE(app_engine_wait([&] {
        QApplication::processEvents();
        return zt432->GetVersion() == 6 && zt432->IsCommandEnabled(ZT432_CMD_ALARMS, 0) &&
               zt434->IsCommandEnabled(ZT434_CMD_CONFIG, 0);
    })) << start_->server.output();
    const int alarm_writes = opwin_zt43x().zt432.count(0x10);
    const int config_writes = opwin_zt43x().zt434.count(0x65);

    const int alarms_id = DeviceCommandId<CDeviceZT432>(QStringLiteral("Koncentrator alarmow"), ZT432_CMD_ALARMS);
    ASSERT_NE(alarms_id, 0);
    QString alarms_title, first_input;
    run alarms;
    alarms.look([&](vqxw::dialog &d) {
            alarms_title = d.windowTitle();
            if (auto *combo = d.Control<QComboBox>(CDialogZT432Alarms::IDC_INPUT[0]); combo != nullptr)
                first_input = combo->itemText(0);
            opwin_shot(d, "opwin_zt432_alarms.png");
        })
        .press(vqxw::IDCANCEL);
    {
        vqxw::dialog_script script{alarms};
        vqxw::message_box_script boxes;
        App().MainFrame()->OnCommand(alarms_id);
        EXPECT_EQ(script.left(), 0u);
        for (const auto &b : boxes.boxes()) ADD_FAILURE() << b.text.toStdString();
    }
    EXPECT_EQ(alarms_title, zt432->GetDisplayName() + QStringLiteral(" - Alarmy"));
    EXPECT_TRUE(alarms_title.contains(QStringLiteral("Koncentrator alarmow"))) << alarms_title.toStdString();
    EXPECT_EQ(first_input.toStdString(), "wejście 1");

    const int config_id = DeviceCommandId<CDeviceZT434>(QStringLiteral("Przetwornik ZT434"), ZT434_CMD_CONFIG);
    ASSERT_NE(config_id, 0);
    QString config_title, name;
    run config;
    config.look([&](vqxw::dialog &d) {
            config_title = d.windowTitle();
            if (auto *edit = d.Control<QLineEdit>(CDialogZT434Config::IDC_NAME); edit != nullptr)
                name = edit->text();
            opwin_shot(d, "opwin_zt434_config.png");
        })
        .press(vqxw::IDCANCEL);
    {
        vqxw::dialog_script script{config};
        vqxw::message_box_script boxes;
        App().MainFrame()->OnCommand(config_id);
        EXPECT_EQ(script.left(), 0u);
        for (const auto &b : boxes.boxes()) ADD_FAILURE() << b.text.toStdString();
    }
    EXPECT_EQ(config_title, zt434->GetDisplayName() + QStringLiteral(" - konfiguracja"));
    EXPECT_EQ(name.toStdString(), "EMULATED-ZT432"); // the emulator's name for its modules
    EXPECT_EQ(opwin_zt43x().zt432.count(0x10), alarm_writes);
    EXPECT_EQ(opwin_zt43x().zt434.count(0x65), config_writes);
}
// The ZT420's logging dialog and its ZT652 page, and the ZT416's signalling dialog, through
// the devices' menu commands on the engine's emulated devices: the values read shown, grabbed,
// cancelled (nothing written).
TEST_F(AppOperatorWindows, Zt420LoggingAndZt416SignallingDialogs)
{
    auto *zt420 = dynamic_cast<CDeviceZT420 *>(FindDeviceByName(Site(), "Rejestrator ZT420"));
    auto *zt416 = dynamic_cast<CDeviceZT416 *>(FindDeviceByName(Site(), "Panel ZT416"));
    ASSERT_NE(zt420, nullptr);
    ASSERT_NE(zt416, nullptr);
    ASSERT_TRUE(app_engine_wait([&] {
        return zt420->GetState().code == DEVICE_STATE_OK && zt416->GetState().code == DEVICE_STATE_OK;
    })) << start_->server.output();

    const int logging = DeviceCommandId<CDeviceZT420>(QStringLiteral("Rejestrator ZT420"), ZT420_CMD_LOG_SETTINGS);
    ASSERT_NE(logging, 0);
    QString title, hours, minutes, sensor, page_title;
    bool logging_on = false;
    run main;
    main.look([&](vqxw::dialog &d) {
            title = d.windowTitle();
            hours = d.Control<QLineEdit>(CDialogZT420LogDataSettings::IDC_HOURS)->text();
            minutes = d.Control<QLineEdit>(CDialogZT420LogDataSettings::IDC_MINUTES)->text();
            logging_on = d.Control<QAbstractButton>(CDialogZT420LogDataSettings::IDC_LOGGING)->isChecked();
            sensor = d.Control<QComboBox>(CDialogZT420LogDataSettings::IDC_LIST[0])->currentText();
            opwin_shot(d, "opwin_zt420_logging.png");
        })
        .press(CDialogZT420LogDataSettings::IDC_CONFIG[0])
        .press(vqxw::IDCANCEL);
    run page;
    page.look([&](vqxw::dialog &d) {
            page_title = d.windowTitle();
            opwin_shot(d, "opwin_zt420_logging_zt652.png");
        })
        .press(vqxw::IDCANCEL);
    {
        vqxw::dialog_script script{main, page};
        vqxw::message_box_script boxes;
        App().MainFrame()->OnCommand(logging);
        EXPECT_EQ(script.left(), 0u);
        for (const auto &b : boxes.boxes()) ADD_FAILURE() << b.text.toStdString();
        ASSERT_EQ(script.dialogs().size(), 2u);
        EXPECT_EQ(script.dialogs()[0].template_id, 541u);
        EXPECT_EQ(script.dialogs()[1].template_id, CDialogZT420LogDataSettings::IDD);
    }
    // The display name (with the site's name once the site list shows more than one).
    EXPECT_EQ(title, zt420->GetDisplayName() + QStringLiteral(" - Ustawienia rejestracji"));
    EXPECT_TRUE(title.contains(QStringLiteral("Rejestrator ZT420 - "))) << title.toStdString();
    EXPECT_TRUE(logging_on);
    EXPECT_EQ(hours, QStringLiteral("1"));
    EXPECT_EQ(minutes, QStringLiteral("15"));
    EXPECT_EQ(sensor, QStringLiteral("ZT-652"));
    EXPECT_EQ(page_title, QString::fromUtf8(u8"Ustawienia rejestracji dla wejścia ZT-652"));

    const int signalling = DeviceCommandId<CDeviceZT416>(QStringLiteral("Panel ZT416"), ZT416_CMD_ALARMS);
    ASSERT_NE(signalling, 0);
    bool buzzer = false, relay = false;
    run user;
    user.look([&](vqxw::dialog &d) {
            title = d.windowTitle();
            buzzer = d.Control<QAbstractButton>(1128)->isChecked();
            relay = d.Control<QAbstractButton>(1132)->isChecked();
            opwin_shot(d, "opwin_zt416_signalling.png");
        })
        .press(vqxw::IDCANCEL);
    {
        vqxw::dialog_script script{user};
        vqxw::message_box_script boxes;
        App().MainFrame()->OnCommand(signalling);
        EXPECT_EQ(script.left(), 0u);
        for (const auto &b : boxes.boxes()) ADD_FAILURE() << b.text.toStdString();
    }
    EXPECT_EQ(title, zt416->GetDisplayName() + QStringLiteral(" - Alarmy"));
    EXPECT_TRUE(title.endsWith(QStringLiteral("Panel ZT416 - Alarmy"))) << title.toStdString();
    EXPECT_TRUE(buzzer);
    EXPECT_TRUE(relay);
}
// The ZT418 regulator's and the ZT428 converter's dialogs through the site menu's commands: the
// track choice, then each kind of dialog showing a value of the device, grabbed and cancelled
// (nothing written); the information dialogs closed.
TEST_F(AppOperatorWindows, Zt418AndZt428DialogsFromTheirMenus)
{
    auto *zt418 = dynamic_cast<CDeviceZT418 *>(FindDeviceByName(Site(), "Regulator ZT418"));
    auto *zt428 = dynamic_cast<CDeviceZT428 *>(FindDeviceByName(Site(), "Deszczomierz ZT428"));
    ASSERT_NE(zt418, nullptr);
    ASSERT_NE(zt428, nullptr);
    ASSERT_TRUE(app_engine_wait([&] {
        int mode = 0;
        int32_t firmware = 0;
        zt418->GetMode(&mode, &firmware);
        return zt418->GetState().code == DEVICE_STATE_OK && mode == 2 &&
               zt428->GetState().code == DEVICE_STATE_OK;
    })) << start_->server.output();

    struct opened {
        const char *device;
        int command;
        bool track;   // the track choice first
        unsigned idd; // the dialog shown
        unsigned control; // an edit or text to read (0: the window title)
        const char *shown; // what it shows (a part of it)
        const char *shot;
    };
    const opened cases[] = {
        {"Regulator ZT418", ZT418_CMD_PID, true, CDialogZT418PID::IDD, CDialogZT418PID::IDC_KP, ".", "opwin_zt418_pid.png"},
        {"Regulator ZT418", ZT418_CMD_PARAMS, true, CDialogZT418ParamT::IDD, 0, "Regulator ZT418 - Parametry regulacji", "opwin_zt418_param_t.png"},
        {"Regulator ZT418", ZT418_CMD_CV, true, CDialogZT418CV::IDD, CDialogZT418CV::IDC_CV, ".", "opwin_zt418_cv.png"},
        {"Regulator ZT418", ZT418_CMD_SP, false, CDialogZT418SPValue::IDD, CDialogZT418SPValue::IDC_SP1, ".", "opwin_zt418_sp.png"},
        {"Regulator ZT418", ZT418_CMD_PRESSURE, false, CDialogZT418PressDefault::IDD, CDialogZT418PressDefault::IDC_PRESSURE, "", "opwin_zt418_pressure.png"},
        {"Regulator ZT418", ZT418_CMD_INFO, false, CDialogZT418Info::IDD, CDialogZT418Info::IDC_TEXT, "Typ: sterownik temperatury", "opwin_zt418_info.png"},
        {"Deszczomierz ZT428", ZT428_CMD_SETTINGS, false, CDialogZT428Settings::IDD, CDialogZT428Settings::IDC_PERIOD, "600", "opwin_zt428_settings.png"},
        {"Deszczomierz ZT428", ZT428_CMD_INFO, false, CDialogZT428Info::IDD, CDialogZT428Info::IDC_VERSION, "1.13 / 2011.03.14", "opwin_zt428_info.png"},
        {"Deszczomierz ZT428", ZT428_CMD_ADDRESS, false, CDialogZT428Address::IDD, CDialogZT428Address::IDC_CURRENT, "-", "opwin_zt428_address.png"},
    };
    for (const opened &c : cases) {
        SCOPED_TRACE(c.shot);
        const int id = c.command >= ZT418_CMD_DATA ? DeviceCommandId<CDeviceZT418>(QString::fromUtf8(c.device), c.command)
                                                   : DeviceCommandId<CDeviceZT428>(QString::fromUtf8(c.device), c.command);
        ASSERT_NE(id, 0);
        QString shown;
        run dialog;
        dialog.look([&](vqxw::dialog &d) {
                  if (c.control == 0)
                      shown = d.windowTitle();
                  else if (auto *edit = d.Control<QLineEdit>(c.control))
                      shown = edit->text();
                  else if (auto *label = d.Control<QLabel>(c.control))
                      shown = label->text();
                  opwin_shot(d, c.shot);
              })
            .press(vqxw::IDCANCEL);
        vqxw::dialog_script script;
        if (c.track)
            script.push(run().check(CDialogZT418Canal::IDC_TRACK_B, true).press(vqxw::IDOK));
        script.push(dialog);
        vqxw::message_box_script boxes;
        EXPECT_TRUE(App().MainFrame()->OnCommand(id));
        for (const auto &b : boxes.boxes())
            ADD_FAILURE() << b.text.toStdString();
        ASSERT_EQ(script.dialogs().size(), c.track ? 2u : 1u);
        EXPECT_EQ(script.dialogs().back().template_id, c.idd);
        EXPECT_FALSE(script.dialogs().back().unanswered);
        EXPECT_TRUE(shown.contains(QString::fromUtf8(c.shown))) << shown.toStdString();
        if (c.command == ZT418_CMD_PRESSURE) {
            EXPECT_GE(shown.toInt(), 690) << shown.toStdString();
        }
    }
}
// The ZT645's logging settings command, from the site's menu against the recorder on its
// emulator: the dialog shows the logging interval the panel holds and is cancelled.
TEST_F(AppOperatorWindows, TheZt645LoggingSettingsDialogOpensFromTheMenu)
{
    auto *device = dynamic_cast<CDeviceZT645 *>(FindDeviceByName(Site(), "Panel ZT645"));
    ASSERT_NE(device, nullptr);
    const int command = int(ZT645_CMD_BASE) + int(PANEL_CMD_LOG_SETTINGS);
    ASSERT_TRUE(app_engine_wait([&] { return device->IsCommandEnabled(command, 0); }))
        << start_->server.output();
    const int id = DeviceCommandId<CDeviceZT645>(QStringLiteral("Panel ZT645"), command);
    ASSERT_NE(id, 0);
    QString title, minutes;
    bool logging = false;
    run user;
    user.look([&](vqxw::dialog &d) {
            title = d.windowTitle();
            minutes = d.Control<QLineEdit>(CDialogZT645LogDataSettings::IDC_MINUTES)->text();
            logging = d.Control<QCheckBox>(CDialogZT645LogDataSettings::IDC_LOG)->isChecked();
            if (vqxc_test::picture_in_process()) {
                d.setWindowModality(Qt::NonModal);
                d.show();
                vqxc_test::picture_serve([&] { return d.isVisible(); });
                vqxc_test::picture_grab_screen("opwin_zt645_log_settings.png");
                d.hide();
            }
        })
        .press(vqxw::IDCANCEL);
    vqxw::dialog_script script{user};
    vqxw::message_box_script boxes;
    ASSERT_TRUE(App().MainFrame()->OnCommand(id));
    std::string asked;
    for (const auto &b : boxes.boxes()) asked += b.text.toStdString() + "|";
    ASSERT_EQ(script.dialogs().size(), 1u) << asked;
    EXPECT_EQ(script.dialogs()[0].template_id, CDialogZT645LogDataSettings::IDD);
    EXPECT_EQ(script.dialogs()[0].result, vqxw::IDCANCEL);
    // The display name (with the site's name when the application lists more than one site).
    EXPECT_TRUE(title.endsWith(QStringLiteral("Panel ZT645 - Ustawienia rejestracji")))
        << title.toStdString();
    // The emulator's interval of 10 minutes.
    EXPECT_TRUE(logging);
    EXPECT_EQ(minutes.toStdString(), "10");
    EXPECT_TRUE(boxes.boxes().empty()) << asked;
}
// The ZT645 panel recorder on its emulator, through its device menu: the information dialog
// shows the panel's firmware version (its hundredths with two digits) and serial number, the
// panel display dialog one radio of each of its four groups; both grabbed, the settings dialog
// cancelled (nothing written).
TEST_F(AppOperatorWindows, TheZt645InformationAndDisplayDialogsOpenFromTheirCommands)
{
    auto *panel = dynamic_cast<CDeviceZT645 *>(FindDevice(Site(), 71, false));
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(vqx_test::wait_until([&] { return panel->GetState().code == DEVICE_STATE_OK; }))
        << start_->server.output();
    const QString name = QStringLiteral("Panel ZT645 serwis");
    const int info = DeviceCommandId<CDeviceZT645>(name, int{ZT645_CMD_BASE} + int{PANEL_CMD_INFO});
    const int display = DeviceCommandId<CDeviceZT645>(name, int{ZT645_CMD_BASE} + int{PANEL_CMD_DISPLAY});
    ASSERT_NE(info, 0);
    ASSERT_NE(display, 0);
    std::string version, serial, info_title, display_title;
    unsigned info_id = 0, display_id = 0;
    int ticked = 0;
    run shows_info;
    shows_info
        .look([&](vqxw::dialog &d) {
            info_id = d.TemplateId();
            version = d.Control<QLabel>(1814)->text().toStdString();
            serial = d.Control<QLabel>(1815)->text().toStdString();
            info_title = d.windowTitle().toStdString();
            opwin_shot(d, "opwin_zt645_info.png");
        })
        .press(vqxw::IDOK);
    run shows_display;
    shows_display
        .look([&](vqxw::dialog &d) {
            display_id = d.TemplateId();
            display_title = d.windowTitle().toStdString();
            for (unsigned id : {1087u, 1090u, 1091u, 1092u, 1093u, 1088u, 1089u, 1086u, 1083u, 1085u, 1084u})
                if (auto *b = d.Control<QAbstractButton>(id); b != nullptr && b->isChecked()) ++ticked;
            opwin_shot(d, "opwin_zt645_display.png");
        })
        .press(vqxw::IDCANCEL);
    {
        vqxw::dialog_script script{shows_info, shows_display};
        vqxw::message_box_script boxes;
        ASSERT_TRUE(App().MainFrame()->OnCommand(info));
        ASSERT_TRUE(App().MainFrame()->OnCommand(display));
        EXPECT_EQ(script.left(), 0u);
        for (const auto &b : boxes.boxes()) ADD_FAILURE() << b.text.toStdString();
    }
    EXPECT_EQ(info_id, 437u);
    EXPECT_EQ(version, "2.05");
    EXPECT_EQ(serial, std::to_string(0x1234));
    // The display name: the device's, with the site's before it when the options ask for it.
    const std::string shown_name = panel->GetDisplayName().toStdString();
    EXPECT_EQ(info_title, shown_name + " - Informacje");
    EXPECT_EQ(display_id, 441u);
    EXPECT_EQ(display_title, shown_name + " - Ustawienia flag wyświetlania panelu");
    EXPECT_EQ(ticked, 4);
}
// ---- The communication settings sheet and the display boards ---------------------------------

// The ZT428's "Ustawienia komunikacyjne" opens the communication settings sheet with the
// engine's settings of the device (read with function 100 whether the device answers or not);
// cancelled, nothing written.
TEST_F(AppOperatorWindows, TheConverterOpensTheCommunicationSettingsSheet)
{
    bool general_ticked = false;
    const cancelled_sheet seen = CancelSheet("Przetwornik", ZT428_CMD_COMM, [&](vqxw::dialog &d) {
        for (unsigned id : {1127u, 1128u, 1129u})
            general_ticked = general_ticked || d.findChild<QAbstractButton *>(vqxw::dialog::ControlName(id))->isChecked();
    });
    auto *converter = dynamic_cast<CDeviceGeneric *>(FindDeviceByName(Site(), "Przetwornik"));
    ASSERT_NE(converter, nullptr);
    EXPECT_EQ(seen.title, converter->GetDisplayName() + QStringLiteral(" - Ustawienia komunikacyjne"));
    EXPECT_GE(seen.pages, 1);
    EXPECT_EQ(seen.shown, 0);
    EXPECT_TRUE(general_ticked);
    ASSERT_EQ(seen.dialogs.size(), 1u) << seen.boxes;
    EXPECT_EQ(seen.dialogs[0].template_id, CDialogDeviceSettingsComm::IDD);
    EXPECT_EQ(seen.dialogs[0].result, vqxw::IDCANCEL);
    EXPECT_TRUE(seen.boxes.empty()) << seen.boxes;
}

// The ZT140 board's settings command opens its settings dialog with the list the engine holds
// ("T"); cancelled, nothing written.
TEST_F(AppOperatorWindows, TheBoardOpensItsDisplaySettings)
{
    auto *board = dynamic_cast<CDeviceZT140 *>(FindDeviceByName(Site(), "Tablica"));
    ASSERT_NE(board, nullptr);
    ASSERT_TRUE(app_engine_wait([&] { return board->GetState().code == DEVICE_STATE_OK; }))
        << start_->server.output();
    const int id = DeviceCommandId<CDeviceZT140>(QStringLiteral("Tablica"), ZT140_CMD_SETTINGS);
    ASSERT_NE(id, 0);
    QStringList rows;
    QString title;
    unsigned shown_id = 0;
    run user;
    user.look([&](vqxw::dialog &d) {
            shown_id = d.TemplateId();
            title = d.windowTitle();
            auto *list = d.findChild<QTreeWidget *>(QStringLiteral("id2399"));
            for (int i = 0; list != nullptr && i < list->topLevelItemCount(); ++i)
                rows << list->topLevelItem(i)->text(0);
            opwin_shot(d, "opwin_zt140_settings.png");
        })
        .press(vqxw::IDCANCEL);
    vqxw::dialog_script script{user};
    vqxw::message_box_script boxes;
    EXPECT_TRUE(App().MainFrame()->OnCommand(id));
    for (const auto &b : boxes.boxes()) ADD_FAILURE() << b.text.toStdString();
    EXPECT_EQ(script.left(), 0u);
    EXPECT_EQ(shown_id, CDialogZT140Settings::IDD);
    EXPECT_EQ(title, board->GetDisplayName() + QStringLiteral(" - Ustawienia wyświetlania"));
    EXPECT_EQ(rows, QStringList{QStringLiteral("T")});
}
