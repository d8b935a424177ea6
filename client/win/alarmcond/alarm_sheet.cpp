/*
 * Shows and edits the site's alarms on a sheet with an options page, a groups page and one list
 * page per alarm kind. The kind pages share one class and differ by a constant table row that
 * gives their columns, warnings, abilities and test. AlarmSheetRun lets the sheet work on a
 * private copy of the configuration; pages change that copy and raise their modified flags, and
 * the copy goes back to the caller on OK or to the server on apply. The dialogs for single alarms
 * and sets are reached through slots, which the pages check before use.
 */
#include "alarmcond/alarm_sheet.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>

#include <cstring>

#include "alarmcond/alarm_config_texts.h"
#include "alarmcond/alarm_event.h"
#include "alarmcond/alarm_groups.h"
#include "alarmcond/alarmcond_string_ids.h"
#include "controls/report_ctrl.h"
#include "site/site.h"
#include "site/var_link.h"
#include "srvcfg/site_config_tree.h"
#include "ui/message_box.h"
#include "ui/strings.h"
#include "ui_alarm_list_page.h"
#include "ui_alarm_options_page.h"

// The three slots separate the pages from the dialogs they open. A page calls one only after
// available() says yes, and the Can methods report the same answer, so an action without its
// dialog is not offered as possible.
vqxw::slot<int(QWidget *, alarm_event_request_t &)> alarm_event_dialog{"alarm_event_dialog"};
vqxw::slot<int(QWidget *, alarm_event_request_t &)> alarm_event_set_dialog{"alarm_event_set_dialog"};
vqxw::slot<int(QWidget *, alarm_event_request_t &)> alarm_event_set_edit_dialog{
    "alarm_event_set_edit_dialog"};

// ---- Icons ------------------------------------------------------------------------------------

int GetAlarmOutputIcon(const char *type)
{
    // An output without a type gets an icon of its own, while a type that is not in the table
    // gives -1. The comparison is case-sensitive.
    if (type == nullptr || *type == '\0')
        return 11;
    static const struct {
        const char *type;
        int index;
    } icons[] = {
        {"sound", 3},  {"email", 4},  {"phone", 5},     {"GSM", 6},        {"ZT424SMS", 6},
        {"ZT438SMS", 6}, {"ZT416", 7}, {"exec", 8},     {"ZT681", 12},     {"ZT420", 13},
        {"ZT432", 14}, {"ZT821", 15}, {"ASC105", 16},   {"DWK", 17},       {"ZT424DOUT", 18},
        {"ZT438DOUT", 19},
    };
    for (const auto &i : icons)
        if (std::strcmp(i.type, type) == 0)
            return i.index;
    return -1;
}

QImage AlarmSheetImage(int index)
{
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, false);
    switch (index) {
    case kAlarmImageOn: // a green lamp
        p.setPen(QColor(0, 96, 0));
        p.setBrush(QColor(0, 200, 0));
        p.drawEllipse(2, 2, 11, 11);
        break;
    case kAlarmImageOff: // a grey lamp, crossed out in red
        p.setPen(QColor(96, 96, 96));
        p.setBrush(QColor(176, 176, 176));
        p.drawEllipse(2, 2, 11, 11);
        p.setPen(QPen(QColor(220, 0, 0), 2));
        p.drawLine(3, 3, 12, 12);
        break;
    case kAlarmImageError: // a red sign with a white bar
        p.setPen(QColor(128, 0, 0));
        p.setBrush(QColor(220, 0, 0));
        p.drawRect(1, 1, 13, 13);
        p.fillRect(4, 7, 8, 2, Qt::white);
        break;
    default: { // the output kinds and the rest: a coloured square by the index
        // Steps of 37 degrees keep the hues of neighbouring indexes apart: index 3 gives 111,
        // index 4 gives 148, and index 11 gives 407, which wraps to 47.
        const QColor colour = QColor::fromHsv((index * 37) % 360, 160, 200);
        p.setPen(colour.darker(150));
        p.setBrush(colour);
        p.drawRect(2, 3, 11, 9);
        break;
    }
    }
    return image;
}

// ---- Kind pages -------------------------------------------------------------------------------

namespace {

// Chooses the branch in two places, RowTexts for the cells and RunTest for the call to the site. A
// new kind needs a case in both, and a table row below.
enum alarmsheet_test { alarmsheet_test_db, alarmsheet_test_device, alarmsheet_test_general,
                       alarmsheet_test_log, alarmsheet_test_var, alarmsheet_test_report };

constexpr uint32_t alarmsheet_grid = RCS_HGRID | RCS_VGRID;

} // namespace

// What sets one kind page apart from the others. Column 0 is the alarm's name, and the columns
// after it must stand in the order in which RowTexts lists its texts for the same kind, because
// FillList matches them by position only. Entries of columns left at title 0 are unused; the
// variable page fills all eight.
struct CDialogConfigAlarmsKind::kind_row {
    const char *keyword;
    unsigned dialog;
    unsigned caption;
    uint32_t style;
    column_t columns[8];
    unsigned select_warning;
    unsigned changed_warning;
    alarmsheet_test test;
    bool sets;           // "Dodaj zestaw", "Kopiuj zestaw" and the set edit
    bool invalid_prefix; // an invalid alarm's name starts with "Błąd konfiguracji - "
    bool test_one;       // "Testuj jeden"
    bool quiet_fill;     // drawing off while filling
    const char *preset;  // the condition key a new alarm starts from
};

namespace {

using kind_row = CDialogConfigAlarmsKind::kind_row;

const kind_row alarmsheet_report_row{
    "periodical_report", 913, vqxw::IDS_ALARMS_PAGE_REPORT, RCS_SINGLESELECT | alarmsheet_grid,
    {{vqxw::IDS_ALARMS_REPORT_NAME, 270, false},
     {vqxw::IDS_ALARMS_REPORT_INTERVAL, 150, true},
     {vqxw::IDS_ALARMS_REPORT_PARTS, 70, false},
     {vqxw::IDS_ALARMS_OUTPUTS, -1, false}},
    vqxw::IDS_ALARMS_SELECT_REPORT, vqxw::IDS_ALARMS_REPORT_CHANGED, alarmsheet_test_report,
    false, false, false, false, nullptr};
const kind_row alarmsheet_general_row{
    "general", 681, vqxw::IDS_ALARMS_PAGE_GENERAL, RCS_SINGLESELECT | alarmsheet_grid,
    {{vqxw::IDS_ALARMS_GENERAL_NAME, 270, false},
     {vqxw::IDS_ALARMS_GENERAL_EXCEPTIONS, 70, false},
     {vqxw::IDS_ALARMS_OUTPUTS, 290, false},
     {vqxw::IDS_ALARMS_GENERAL_REACTION, -1, false}},
    vqxw::IDS_ALARMS_SELECT_GENERAL, vqxw::IDS_ALARMS_CHANGED, alarmsheet_test_general,
    false, false, true, false, nullptr};
// The kinds with sets (device, var and db) leave out RCS_SINGLESELECT, because editing or copying
// a set needs several selected rows.
const kind_row alarmsheet_device_row{
    "device", 663, vqxw::IDS_ALARMS_PAGE_DEVICE, alarmsheet_grid,
    {{vqxw::IDS_ALARMS_DEVICE_NAME, 200, false},
     {vqxw::IDS_ALARMS_GROUP, 100, false},
     {vqxw::IDS_ALARMS_DEVICE, 140, false},
     {vqxw::IDS_ALARMS_DEVICE_EVENT, 140, false},
     {vqxw::IDS_ALARMS_OUTPUTS, 140, false},
     {vqxw::IDS_ALARMS_REACTION, 100, false},
     {vqxw::IDS_ALARMS_DEVICE_DELAY, -1, false}},
    vqxw::IDS_ALARMS_SELECT_DEVICE, vqxw::IDS_ALARMS_CHANGED, alarmsheet_test_device,
    true, false, false, true, nullptr};
const kind_row alarmsheet_var_row{
    "var", 664, vqxw::IDS_ALARMS_PAGE_VAR, alarmsheet_grid,
    {{vqxw::IDS_ALARMS_VAR_NAME, 220, false},
     {vqxw::IDS_ALARMS_GROUP, 100, false},
     {vqxw::IDS_ALARMS_VAR_VARIABLE, 150, false},
     {vqxw::IDS_ALARMS_VAR_THRESHOLD, 70, true},
     {vqxw::IDS_ALARMS_VAR_HYSTERESIS, 70, true},
     {vqxw::IDS_ALARMS_OUTPUTS, 140, false},
     {vqxw::IDS_ALARMS_REACTION, 80, false},
     {vqxw::IDS_ALARMS_VAR_DELAY, -1, false}},
    vqxw::IDS_ALARMS_SELECT_VAR, vqxw::IDS_ALARMS_CHANGED, alarmsheet_test_var,
    true, true, false, true, "var_name"};
const kind_row alarmsheet_db_row{
    "db", 666, vqxw::IDS_ALARMS_PAGE_DB, alarmsheet_grid,
    {{vqxw::IDS_ALARMS_DB_NAME, 260, false},
     {vqxw::IDS_ALARMS_GROUP, 100, false},
     {vqxw::IDS_ALARMS_DB_VARIABLE, 210, false},
     {vqxw::IDS_ALARMS_DB_INTERVAL, 100, true},
     {vqxw::IDS_ALARMS_OUTPUTS, 140, false},
     {vqxw::IDS_ALARMS_REACTION, -1, false}},
    vqxw::IDS_ALARMS_SELECT_DB, vqxw::IDS_ALARMS_CHANGED, alarmsheet_test_db,
    true, true, false, true, "db_name"};
const kind_row alarmsheet_log_row{
    "log", 665, vqxw::IDS_ALARMS_PAGE_LOG, RCS_SINGLESELECT,
    {{vqxw::IDS_ALARMS_LOG_NAME, 260, false},
     {vqxw::IDS_ALARMS_GROUP, 100, false},
     {vqxw::IDS_ALARMS_LOG_VARIABLE, 210, false},
     {vqxw::IDS_ALARMS_LOG_THRESHOLD, 140, true},
     {vqxw::IDS_ALARMS_OUTPUTS, -1, false}},
    vqxw::IDS_ALARMS_SELECT_LOG, vqxw::IDS_ALARMS_CHANGED, alarmsheet_test_log,
    false, true, false, true, "log_name"};

QString alarmsheet_reaction(int on, int off)
{
    if (on != 0 && off != 0)
        return vqxw::load_string(vqxw::IDS_ALARMS_REACTION_BOTH);
    if (on != 0)
        return vqxw::load_string(vqxw::IDS_ALARMS_REACTION_ON);
    if (off != 0)
        return vqxw::load_string(vqxw::IDS_ALARMS_REACTION_OFF);
    return QString();
}

// Minutes and seconds, with the minutes not wrapped into hours: 90 gives "01:30" and 3600 gives
// "60:00".
QString alarmsheet_delay(int seconds)
{
    const unsigned s = static_cast<unsigned>(seconds);
    return QString::asprintf("%02u:%02u", s / 60, s % 60);
}

QString alarmsheet_var_name(CSite *site, const QString &name)
{
    // Without a site (a configuration edited offline) the name as stored.
    if (site == nullptr)
        return name;
    std::string out;
    const QByteArray utf8 = name.toUtf8();
    GetVarDisplayName(site, utf8.constData(), out, true, false);
    return QString::fromStdString(out);
}

QString alarmsheet_text(const cfg_node_t *tree, const cfg_node_t *alarm, const char *key)
{
    const char *v = cfg_get_value(tree, alarm, key);
    return QString::fromUtf8(v != nullptr ? v : "");
}

} // namespace

CDialogConfigAlarmsKind::CDialogConfigAlarmsKind(const kind_row &row, QWidget *parent)
    : CDialogConfigAlarmsList(row.dialog, row.caption, row.style, parent), kind_(row)
{
    // The test button for a single alarm is shown only where the table row asks for it, which is
    // the general page.
    if (row.test_one)
        form_->id1872->show();
}

CDialogConfigAlarmsKind::~CDialogConfigAlarmsKind() = default;

const char *CDialogConfigAlarmsKind::Keyword() const { return kind_.keyword; }

CDialogConfigAlarmsPeriodicalReport::CDialogConfigAlarmsPeriodicalReport(QWidget *parent)
    : CDialogConfigAlarmsKind(alarmsheet_report_row, parent) {}
CDialogConfigAlarmsGeneral::CDialogConfigAlarmsGeneral(QWidget *parent)
    : CDialogConfigAlarmsKind(alarmsheet_general_row, parent) {}
CDialogConfigAlarmsDevice::CDialogConfigAlarmsDevice(QWidget *parent)
    : CDialogConfigAlarmsKind(alarmsheet_device_row, parent) {}
CDialogConfigAlarmsVar::CDialogConfigAlarmsVar(QWidget *parent)
    : CDialogConfigAlarmsKind(alarmsheet_var_row, parent) {}
CDialogConfigAlarmsDB::CDialogConfigAlarmsDB(QWidget *parent)
    : CDialogConfigAlarmsKind(alarmsheet_db_row, parent) {}
CDialogConfigAlarmsLog::CDialogConfigAlarmsLog(QWidget *parent)
    : CDialogConfigAlarmsKind(alarmsheet_log_row, parent) {}

void CDialogConfigAlarmsKind::DefineColumns()
{
    std::vector<column_t> columns;
    // The columns array has a fixed size, so the entries a kind does not use are zero and are
    // dropped here.
    for (const column_t &c : kind_.columns)
        if (c.title != 0)
            columns.push_back(c);
    SetColumns(columns);
    if (!kind_.sets)
        ShowSetButtons(false);
}

// Gives the cells after the name, and in extra the texts that FillList passes to the filter
// besides the name. The general and report kinds leave extra empty, so only their name is
// filtered. When the condition does not load, the cells taken from it stay empty, while the
// outputs, and the groups where the kind shows them, still appear. m_config must be set, which
// FillList checks before calling.
std::vector<QString> CDialogConfigAlarmsKind::RowTexts(const cfg_node_t *alarm,
                                                       std::vector<QString> *extra) const
{
    const cfg_node_t *tree = m_config->Tree();
    const QString groups = QString::fromStdString(GetAlarmGroupsText(m_config, alarm));
    const QString outputs = QString::fromStdString(GetAlarmOutputsText(m_config, alarm));
    std::vector<QString> texts;
    switch (kind_.test) {
    case alarmsheet_test_db: {
        CAlarmEventDB c;
        const bool loaded = c.Load(tree, alarm);
        const QString variable = loaded ? alarmsheet_var_name(m_site, c.db_name) : QString();
        texts = {groups, variable, loaded ? c.db_interval : QString(), outputs,
                 loaded ? alarmsheet_reaction(c.state_on, c.state_off) : QString()};
        *extra = {variable, groups};
        break;
    }
    case alarmsheet_test_device: {
        CAlarmEventDevice c;
        const bool loaded = c.Load(tree, alarm);
        QString device, event, delay;
        if (loaded) {
            const char *name = m_config->GetDeviceName(static_cast<unsigned>(c.dev_id));
            device = QString::fromUtf8(name != nullptr ? name : "");
            // The text of a device event is made with the site's help; without a site a question
            // mark stands in for it.
            event = m_site != nullptr ? c.GetAlarmText(*m_site) : QStringLiteral("?");
            delay = c.delay == 0 ? QStringLiteral("-") : alarmsheet_delay(c.delay);
        }
        texts = {groups, device, event, outputs,
                 loaded ? alarmsheet_reaction(c.state_on, c.state_off) : QString(), delay};
        *extra = {device, groups};
        break;
    }
    case alarmsheet_test_general: {
        CAlarmEventGeneral c;
        const bool loaded = c.Load(tree, alarm);
        bool any = false;
        // The column only says whether at least one exception is set, not which one.
        for (bool f : c.exceptions)
            any = any || f;
        texts = {loaded && any ? vqxw::load_string(vqxw::IDS_ALARMS_GENERAL_YES) : QString(), outputs,
                 loaded ? alarmsheet_reaction(c.state_on, c.state_off) : QString()};
        break;
    }
    case alarmsheet_test_log: {
        CAlarmEventLog c;
        const bool loaded = c.Load(tree, alarm);
        const QString variable = loaded ? alarmsheet_var_name(m_site, c.log_name) : QString();
        texts = {groups, variable, loaded ? c.log_cond + QStringLiteral(" ") + c.log_value : QString(),
                 outputs};
        *extra = {variable, groups};
        break;
    }
    case alarmsheet_test_var: {
        CAlarmEventVar c;
        const bool loaded = c.Load(tree, alarm);
        const QString variable = loaded ? alarmsheet_var_name(m_site, c.var_name) : QString();
        // A hysteresis is hidden only when its text is exactly "0". A delay of 0 leaves the cell
        // empty here, while the device page shows a dash for it.
        texts = {groups,
                 variable,
                 loaded ? c.var_cond + QStringLiteral(" ") + c.var_value : QString(),
                 loaded && c.var_hysteresis != QStringLiteral("0") ? c.var_hysteresis : QString(),
                 outputs,
                 loaded ? alarmsheet_reaction(c.state_on, c.state_off) : QString(),
                 loaded && c.delay != 0 ? alarmsheet_delay(c.delay) : QString()};
        *extra = {variable, groups};
        break;
    }
    case alarmsheet_test_report: {
        CAlarmEventPeriodicalReport c;
        const bool loaded = c.Load(tree, alarm);
        QString period;
        if (loaded) {
            // An interval takes precedence over the time of day: 12 shows as "12 h". Otherwise the
            // mode picks the prefix, so 9:05 becomes "M1 09:05" for mode 1, "D1 09:05" for mode 2
            // and plain "09:05" for the rest.
            if (c.interval > 0)
                period = QString::asprintf("%d h", c.interval);
            else if (c.time_mode == 1)
                period = QString::asprintf("M1 %02d:%02d", c.time_hour, c.time_min);
            else if (c.time_mode == 2)
                period = QString::asprintf("D1 %02d:%02d", c.time_hour, c.time_min);
            else
                period = QString::asprintf("%02d:%02d", c.time_hour, c.time_min);
        }
        // The parts flags mark what the report leaves out, so the cell is filled when at least one
        // part is excluded and empty for a complete report.
        texts = {period,
                 loaded && (c.parts[0] || c.parts[1]) ? vqxw::load_string(vqxw::IDS_ALARMS_REPORT_YES) : QString(),
                 outputs};
        break;
    }
    }
    return texts;
}

// Rebuilds the list from the "alarm/action" sections of this page's kind. m_errorFlag starts at 0
// on each fill and is raised by an alarm that is not valid; the sheet reads it to decide which
// page to open.
void CDialogConfigAlarmsKind::FillList()
{
    if (kind_.quiet_fill)
        list_->SetRedraw(false);
    list_->DeleteAllItems();
    m_errorFlag = 0;
    if (m_config != nullptr) {
        const cfg_node_t *tree = m_config->Tree();
        cfg_iter_t it;
        if (cfg_children_begin(tree, "alarm/action", &it)) {
            int item = 0;
            while (auto *alarm = static_cast<cfg_node_t *>(cfg_iter_next_item(&it))) {
                const char *type = cfg_get_value(tree, alarm, "type");
                if (type == nullptr || std::strcmp(type, kind_.keyword) != 0)
                    continue;
                const bool valid = cfg_get_int(tree, alarm, "valid", 1) == 1;
                int image = kAlarmImageError;
                // This runs before the filter below, so an invalid alarm that the filter hides
                // still raises the page's error flag.
                if (valid)
                    image = cfg_get_value(tree, alarm, "off") != nullptr ? kAlarmImageOff : kAlarmImageOn;
                else
                    m_errorFlag = 1;
                std::vector<QString> extra;
                const std::vector<QString> texts = RowTexts(alarm, &extra);
                const QString name = AlarmNameText(tree, alarm);
                if (!PassesFilter(name, extra))
                    continue;
                QString shown = name;
                if (!valid && kind_.invalid_prefix)
                    shown = vqxw::load_string(vqxw::IDS_ALARMS_CONFIG_ERROR_NAME) + QStringLiteral(" - ") + name;
                const int row = list_->InsertItem(item++, shown.toUtf8().constData(), image);
                for (size_t i = 0; i < texts.size(); ++i)
                    list_->SetItemText(row, static_cast<int>(i) + 1, texts[i].toStdString());
                // The row holds the address of the section itself, so it is good only while that
                // section stays in the tree.
                list_->SetItemData(row, reinterpret_cast<intptr_t>(alarm));
            }
        }
    }
    // Sorting goes by the text shown in column 0, so on pages with the error prefix the invalid
    // alarms are sorted by that prefix first.
    list_->SortItems(0, true);
    if (kind_.quiet_fill)
        list_->SetRedraw(true);
    list_->viewport()->update();
}

bool CDialogConfigAlarmsKind::CanAdd() const { return alarm_event_dialog.available(); }
bool CDialogConfigAlarmsKind::CanEdit() const
{
    // On a page with sets either dialog is enough, since EditAlarm sends several selected alarms
    // to the set dialog and a single one to the ordinary dialog.
    return alarm_event_dialog.available() || (kind_.sets && alarm_event_set_edit_dialog.available());
}
bool CDialogConfigAlarmsKind::CanAddSet() const
{
    return kind_.sets && alarm_event_set_dialog.available();
}
bool CDialogConfigAlarmsKind::CanCopySet() const
{
    return kind_.sets && alarm_event_set_edit_dialog.available();
}

// The common end of adding, editing and copying. The callers fill in only what differs (the alarm,
// the list of alarms, the preset or the copy flag); kind, site and configuration are set here. The
// page is marked as modified only when the dialog ends with OK, so a cancelled dialog does not
// mark it.
bool CDialogConfigAlarmsKind::RunDialog(const vqxw::slot<int(QWidget *, alarm_event_request_t &)> &dialog,
                                        alarm_event_request_t &request)
{
    if (!dialog.available())
        return false;
    request.kind = kind_.keyword;
    request.site = m_site;
    request.config = m_config;
    if (dialog(this, request) != vqxw::IDOK)
        return false;
    MarkModified();
    return true;
}

bool CDialogConfigAlarmsKind::AddAlarm()
{
    alarm_event_request_t request;
    // A new alarm starts from the condition of the first selected one: on the variable page, with
    // an alarm on some variable selected, the dialog is given that variable's name. Kinds without
    // a preset key, or an empty selection, leave the preset as it is.
    if (kind_.preset != nullptr && m_config != nullptr) {
        const std::vector<cfg_node_t *> selected = SelectedAlarms();
        if (!selected.empty())
            request.preset = alarmsheet_text(m_config->Tree(), selected.front(), kind_.preset);
    }
    return RunDialog(alarm_event_dialog, request);
}

bool CDialogConfigAlarmsKind::AddAlarmSet()
{
    if (!kind_.sets)
        return false;
    alarm_event_request_t request;
    return RunDialog(alarm_event_set_dialog, request);
}

bool CDialogConfigAlarmsKind::EditAlarm()
{
    const std::vector<cfg_node_t *> selected = SelectedAlarms();
    if (selected.empty())
        return false;
    // Several selected alarms are edited together only where the kind has sets; otherwise just the
    // first one is opened.
    if (kind_.sets && selected.size() > 1)
        return EditAlarmsAsSet();
    alarm_event_request_t request;
    request.alarm = selected.front();
    return RunDialog(alarm_event_dialog, request);
}

bool CDialogConfigAlarmsKind::EditAlarmsAsSet()
{
    alarm_event_request_t request;
    request.alarms = SelectedAlarms();
    if (!kind_.sets || request.alarms.empty())
        return false;
    return RunDialog(alarm_event_set_edit_dialog, request);
}

bool CDialogConfigAlarmsKind::CopyAlarmSet()
{
    alarm_event_request_t request;
    request.alarms = SelectedAlarms();
    if (!kind_.sets || request.alarms.empty())
        return false;
    request.copy = true;
    return RunDialog(alarm_event_set_edit_dialog, request);
}

void CDialogConfigAlarmsKind::TestAlarm() { RunTest(true); }

void CDialogConfigAlarmsKind::TestAlarmOne()
{
    if (kind_.test_one)
        RunTest(false);
}

// Both test commands end here, and flag is passed on for the general kind only; the other tests
// take nothing but the name.
void CDialogConfigAlarmsKind::RunTest(bool flag)
{
    const std::vector<cfg_node_t *> selected = SelectedAlarms();
    if (selected.empty()) {
        vqxw::message_box(this, vqxw::load_string(kind_.select_warning), QString(), vqxw::MB_OK | vqxw::MB_ICONWARNING);
        return;
    }
    auto *sheet = dynamic_cast<CDialogConfigAlarms *>(Sheet());
    // The site is given only the alarm's name, so unsent changes in this copy would take no part
    // in the test. Changes on this page or on the options page therefore stop it with a warning.
    if (m_modified != 0 || (sheet != nullptr && sheet->OptionsModified())) {
        vqxw::message_box(this, vqxw::load_string(kind_.changed_warning), QString(), vqxw::MB_OK | vqxw::MB_ICONWARNING);
        return;
    }
    if (m_site == nullptr || m_config == nullptr)
        return;
    const cfg_node_t *tree = m_config->Tree();
    const char *type = cfg_get_value(tree, selected.front(), "type");
    const char *name = cfg_get_value(tree, selected.front(), "alarm_name");
    // The site finds the alarm by its name, so one without a name cannot be tested; the method
    // returns without a message.
    if (type == nullptr || std::strcmp(type, kind_.keyword) != 0 || name == nullptr)
        return;
    CSiteAlarms &alarms = m_site->Alarms();
    int rc = 0;
    switch (kind_.test) {
    case alarmsheet_test_db: rc = alarms.TestAlarmDatabase(name); break;
    case alarmsheet_test_device: rc = alarms.TestAlarmDevice(name); break;
    case alarmsheet_test_general: rc = alarms.TestAlarmList(name, flag); break;
    case alarmsheet_test_log: rc = alarms.TestAlarmLog(name); break;
    case alarmsheet_test_var: rc = alarms.TestAlarmVariable(name); break;
    case alarmsheet_test_report: rc = alarms.TestAlarmPeriodicalReport(name); break;
    }
    if (rc != 0)
        m_site->ShowError(QString());
}

// ---- Options page -----------------------------------------------------------------------------

CDialogConfigAlarmsOptions::CDialogConfigAlarmsOptions(QWidget *parent)
    : vqxw::property_page(IDD, parent), form_(new Ui::CDialogConfigAlarmsOptions)
{
    form_->setupUi(this);
    QFont bold = form_->id2090->font();
    bold.setBold(true);
    form_->id2090->setFont(bold);
    list_ = alarm_list_in_place(this, form_->id2685, IDC_LIST, RCS_SINGLESELECT);
    list_->SetParent([this](CReportModel::notification &n) -> intptr_t {
        // Only a click on the check mark itself in column 1 switches an output; a click elsewhere
        // in the cell does nothing here. The item is turned into a row because ToggleOutput takes
        // rows.
        if (n.code == RCN_CLICK && n.item >= 0 && n.subItem == 1 && (n.hitFlags & RCHT_ONCHECK) != 0)
            ToggleOutput(list_->GetRowFromItem(n.item));
        return 0;
    });
    // clicked fires only for the user's own action, unlike toggled. The setChecked call in
    // OnInitDialog therefore does not write the setting back or mark the page as modified.
    connect(form_->id2691, &QCheckBox::clicked, this, [this](bool on) { OnCreateVars(on); });
}

CDialogConfigAlarmsOptions::~CDialogConfigAlarmsOptions()
{
    // The list goes after this object: no notification may reach it any more.
    list_->SetParent({});
}

void CDialogConfigAlarmsOptions::OnInitDialog()
{
    if (auto *sheet = dynamic_cast<CDialogConfigAlarms *>(Sheet())) {
        list_->SetImageList(&sheet->Images(), nullptr, nullptr);
        // The sheet hands over its configuration before its pages start; this covers a page that
        // has none of its own yet.
        if (m_config == nullptr)
            m_config = sheet->m_config;
    }
    list_->SetItemHeight(list_->GetRowHeight() + 2);
    // Static, because the list is given its address, which must stay valid after this method
    // returns.
    static const char no_items[] = "";
    list_->SetProperty(3, reinterpret_cast<intptr_t>(no_items));
    list_->DeleteAllColumns();
    CReportModel::structSUBITEM output;
    output.width = 240;
    output.title = vqxw::load_string(vqxw::IDS_ALARMS_OPTIONS_OUTPUT).toStdString();
    list_->DefineColumn(0, output);
    list_->ActivateColumn(0, 0);
    CReportModel::structSUBITEM active;
    active.flags = HDF_CENTER | HDF_STRING;
    active.width = 80;
    active.title = vqxw::load_string(vqxw::IDS_ALARMS_ACTIVE).toStdString();
    list_->DefineColumn(1, active);
    list_->ActivateColumn(1, 1);
    vqxw::property_page::OnInitDialog();
    FillList();
    form_->id2691->setChecked(m_config != nullptr &&
                              cfg_get_int_at(m_config->Tree(), "alarm/options", "create_vars", 0) != 0);
}

void CDialogConfigAlarmsOptions::FillList()
{
    list_->DeleteAllItems();
    if (m_config == nullptr)
        return;
    const cfg_node_t *tree = m_config->Tree();
    cfg_iter_t it;
    if (cfg_children_begin(tree, "alarm/out", &it)) {
        int item = 0;
        while (auto *out = static_cast<cfg_node_t *>(cfg_iter_next_item(&it))) {
            const char *name = cfg_get_value(tree, out, "name");
            const int row = list_->InsertItem(item++, name != nullptr ? name : "",
                                              GetAlarmOutputIcon(cfg_get_value(tree, out, "type")));
            // The check mark is the reverse of the stored key: an output is active while "off" is
            // absent, whatever text the key holds.
            list_->SetItemCheck(row, 1, cfg_get_value(tree, out, "off") == nullptr ? 1 : 0);
            list_->SetItemData(row, reinterpret_cast<intptr_t>(out));
        }
    }
    list_->SortItems(0, true);
}

void CDialogConfigAlarmsOptions::ToggleOutput(int row)
{
    if (m_config == nullptr || row < 0 || row >= list_->GetRowCount())
        return;
    const int item = list_->GetItemFromRow(row);
    auto *out = reinterpret_cast<cfg_node_t *>(list_->GetItemData(item));
    CReportModel::structITEMINFO info;
    info.nMask = RCIF_CHECK;
    info.iItem = item;
    info.iSubItem = 1;
    const bool checked = list_->GetItem(info) != 0 && info.iCheck > 0;
    if (checked) {
        // A ticked output is being switched off, so "off" is written; an unticked one gets the key
        // removed. When the write is refused, the method leaves before the check mark changes, so
        // the list still shows what the configuration holds.
        if (cfg_set_string(m_config->Tree(), out, "off", "") != 0)
            return;
    } else {
        cfg_delete_value(m_config->Tree(), out, "off");
    }
    list_->SetItemCheck(item, 1, checked ? 0 : 1);
    m_modified = 1;
    SetModified(true);
}

void CDialogConfigAlarmsOptions::OnCreateVars(bool on)
{
    if (m_config == nullptr)
        return;
    m_config->SetInt("alarm/options", "create_vars", on ? 1 : 0);
    m_modified = 1;
    SetModified(true);
}

void CDialogConfigAlarmsOptions::ClearModified()
{
    m_modified = 0;
    SetModified(false);
}

// ---- Sheet ------------------------------------------------------------------------------------

CDialogConfigAlarms::CDialogConfigAlarms(QWidget *parent)
    : vqxw::property_sheet(IDD, vqxw::load_string(vqxw::IDS_ALARMS_SHEET), parent)
{
    // Images go in from 0 upwards, so an image's place in the list is the number that
    // AlarmSheetImage, GetAlarmOutputIcon and the rows use for it.
    for (int i = 0; i <= kAlarmImageError; ++i)
        images_.add(AlarmSheetImage(i));
    // "Zastosuj" sends the copy (after the exclusive access) instead of the sheet's own apply.
    SetApplyButton(true);
    QPushButton *apply = Button(vqxw::ID_APPLY_NOW);
    QObject::disconnect(apply, &QPushButton::clicked, this, nullptr);
    connect(apply, &QPushButton::clicked, this, [this] { OnApplyAlarms(); });

    options_ = new CDialogConfigAlarmsOptions;
    groups_ = new CDialogConfigAlarmsGroup;
    groups_->m_showTest = 0;
    AddPage(options_);
    // The options page is tab 0, so the page at lists_[n] is tab n + 1. OnInitDialog relies on
    // this order in its index table and in its search for errors, so a page moved or added here
    // must be matched there.
    lists_ = {groups_,
              new CDialogConfigAlarmsPeriodicalReport,
              new CDialogConfigAlarmsGeneral,
              new CDialogConfigAlarmsDevice,
              new CDialogConfigAlarmsVar,
              new CDialogConfigAlarmsDB,
              new CDialogConfigAlarmsLog};
    for (CDialogConfigAlarmsList *page : lists_)
        AddPage(page);
}

CDialogConfigAlarms::~CDialogConfigAlarms() = default;

CDialogConfigAlarmsKind *CDialogConfigAlarms::KindPage(const char *keyword) const
{
    // Pages that are not kind pages fail the cast and are passed over. A null or unknown keyword
    // gives null.
    for (CDialogConfigAlarmsList *page : lists_)
        if (auto *kind = dynamic_cast<CDialogConfigAlarmsKind *>(page))
            if (keyword != nullptr && std::strcmp(kind->Keyword(), keyword) == 0)
                return kind;
    return nullptr;
}

bool CDialogConfigAlarms::AnyPageModified() const
{
    if (options_->m_modified != 0)
        return true;
    for (const CDialogConfigAlarmsList *page : lists_)
        if (page->m_modified != 0)
            return true;
    return false;
}

bool CDialogConfigAlarms::OptionsModified() const { return options_->m_modified != 0; }

void CDialogConfigAlarms::OnInitDialog()
{
    // The pages read their configuration and site while they start, so both are handed over before
    // the base class opens the sheet.
    options_->m_config = m_config;
    for (CDialogConfigAlarmsList *page : lists_) {
        page->m_config = m_config;
        page->m_site = m_site;
    }
    // Tab indexes: 0 options, 1 groups, 2 periodical report, 3 general, 4 device, 5 var, 6 db,
    // 7 log; the initial page numbers 1 to 7 in that order: var, device, db, log, general,
    // periodical report, groups.
    static const int initial_index[] = {-1, 5, 4, 6, 7, 3, 2, 1};
    int chosen = -1;
    if (m_initialPage >= PAGE_VAR && m_initialPage <= PAGE_GROUPS) {
        // The table turns the caller's page number into a tab index: 1 (var) becomes 5 and 2
        // (device) becomes 4. Entry 0 is a filler that the range check keeps out of reach.
        chosen = initial_index[m_initialPage];
        SetStartPage(chosen);
        vqxw::property_sheet::OnInitDialog();
    } else {
        // The first page (groups, device, var, log, db, general, report) whose fill found an
        // alarm with an error; else the options.
        SetStartPage(1);
        vqxw::property_sheet::OnInitDialog();
        for (int index : {1, 4, 5, 7, 6, 3, 2}) {
            // The page is activated before its flag is read, because the flag is set by the page's
            // fill. Tab 4 is looked up as lists_[3], since lists_ leaves out the options page.
            SetActivePage(index);
            if (lists_[static_cast<size_t>(index - 1)]->m_errorFlag != 0) {
                chosen = index;
                break;
            }
        }
        if (chosen < 0)
            chosen = 0;
    }
    // Goes through all the tabs once and activates the chosen one last, so that this is the tab
    // the user sees.
    for (int i = 0; i < GetPageCount(); ++i)
        SetActivePage(i);
    SetActivePage(chosen);
}

// Without a connected site there is nobody to ask, and the answer is yes, so a configuration
// edited offline can still be accepted with OK.
bool CDialogConfigAlarms::AskExclusiveAccess()
{
    if (m_site == nullptr || !m_site->IsConnected())
        return true;
    return m_site->Config().RequestExclusiveAccess(this);
}

void CDialogConfigAlarms::OnOK()
{
    // A refusal leaves the sheet open with its changes. OK itself sends nothing to the server; it
    // only ends the sheet, and AlarmSheetRun then hands the configuration back.
    if (!AskExclusiveAccess())
        return;
    vqxw::property_sheet::OnOK();
}

// Unlike OK, applying needs both a configuration and a site. The modified flags are cleared only
// after the server configuration was written, so after a refusal the pages still count as changed
// and an alarm test stays blocked.
void CDialogConfigAlarms::OnApplyAlarms()
{
    if (m_config == nullptr || m_site == nullptr || !AskExclusiveAccess())
        return;
    if (!m_site->Config().WriteServerConfig(m_config->Tree(), true, false, this))
        return;
    options_->ClearModified();
    for (CDialogConfigAlarmsList *page : lists_)
        page->ClearModified();
}

// Returns true only when the user accepted the sheet and copy holds the result, or nothing was
// modified. Cancelling leaves copy as it was. A page number outside the known range makes the
// sheet look for the first page with an error. The caller must check the return value before
// changed, which is already set to true when copying back fails.
bool AlarmSheetRun(QWidget *parent, CSite &site, cfg_node_t *copy, int page, bool *changed)
{
    if (changed != nullptr)
        *changed = false;
    if (copy == nullptr)
        return false;
    // Declared before the sheet, so it is destroyed after it; the sheet and its pages hold
    // pointers into this configuration.
    CSiteConfig config;
    if (cfg_copy(config.Tree(), copy) != 0)
        return false;
    CDialogConfigAlarms sheet(parent);
    sheet.m_config = &config;
    sheet.m_site = &site;
    sheet.m_initialPage = page;
    if (sheet.DoModal() != vqxw::IDOK)
        return false;
    const bool modified = sheet.AnyPageModified();
    if (changed != nullptr)
        *changed = modified;
    return !modified || cfg_copy(copy, config.Tree()) == 0;
}

#include "moc_alarm_sheet.cpp"
