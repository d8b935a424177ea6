/*
 * Creates, changes and copies alarms on device events, with CAlarmEventDevice as the record
 * between the controls and a configuration section. In the single dialog the chosen device decides
 * the events: OnDeviceChanged rebuilds events_ and the combo box together, and OnOK reads the
 * event back by its position. The new-set dialog shows devices with their events as a tree and
 * keeps the check state in rows_, from which OnOK adds one alarm per checked event. The set-edit
 * dialog first finds out which settings the alarms share and then overwrites just those.
 */
#include "alarmcond/alarm_device_dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QStyle>

#include <algorithm>
#include <string>

#include "alarmcond/alarm_event.h"
#include "alarmcond/alarm_set_common.h"
#include "alarmcond/alarm_sheet.h"
#include "alarmcond/alarmcond_string_ids.h"
#include "controls/report_ctrl.h"
#include "site/site.h"
#include "srvcfg/site_config_tree.h"
#include "ui/message_box.h"
#include "ui_alarm_device_dialog.h"
#include "ui_alarm_device_set_dialog.h"
#include "ui_alarm_device_set_edit_dialog.h"

namespace {

// The delay text: digits only, a number of seconds that fits an int.
bool alarmdevice_delay(const QString &text, int *seconds)
{
    // Failure is reported by the result, so callers show the box themselves.
    if (text.isEmpty())
        return false;
    // toInt alone would accept a sign and surrounding blanks, so "-5", "+5" and " 5" are turned
    // away here.
    for (QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    // Digits alone may still overflow: 2147483647 passes, while for 2147483648 toInt clears ok and
    // the text is refused.
    bool ok = false;
    *seconds = text.toInt(&ok);
    return ok;
}

} // namespace

// ---- One alarm ------------------------------------------------------------------------------

CDialogConfigAlarmEventDevice::CDialogConfigAlarmEventDevice(QWidget *parent)
    : vqxw::dialog(IDD, parent), form_(new Ui::CDialogConfigAlarmEventDevice)
{
    form_->setupUi(this);
    ConnectButtons();
    connect(form_->id2055, &QComboBox::currentIndexChanged, this, [this] { OnDeviceChanged(); });
}

CDialogConfigAlarmEventDevice::~CDialogConfigAlarmEventDevice() = default;

void CDialogConfigAlarmEventDevice::OnInitDialog()
{
    vqxw::dialog::OnInitDialog();
    AlarmEventWire(*this, helper_, "device", m_site, m_config);
    helper_.m_delay = form_->id2023;
    QComboBox *devices = form_->id2055;
    {
        // Filling an empty combo box selects its first entry and would run OnDeviceChanged in the
        // middle of the setup. The block ends the silence before the user can choose.
        const QSignalBlocker quiet(devices);
        devices->clear();
        for (const alarm_event_device_t &d : m_devices)
            devices->addItem(d.name, d.id);
        // No device is preselected for a new alarm, so OnOK insists on a choice.
        devices->setCurrentIndex(-1);
    }
    CAlarmEventDevice record;
    const bool existing = m_alarm != nullptr && m_config != nullptr;
    // For a new alarm the record keeps its defaults; the uses of it below depend on existing.
    if (existing)
        record.Load(m_config->Tree(), m_alarm);
    if (devices->count() == 0) {
        // With no device to offer, the dialog gives up for a new alarm, for a connected site and
        // for an alarm without a valid device id. An existing alarm on device 7 of a site that is
        // not connected still opens, with device 7 as the single entry.
        if (!existing || m_connected || record.dev_id <= 0) {
            vqxw::message_box(this, vqxw::load_string(vqxw::IDS_ALARMDLG_NO_EVENT_DEVICES), QString(),
                              vqxw::MB_OK | vqxw::MB_ICONINFORMATION);
            EndDialog(vqxw::IDCANCEL);
            return;
        }
        // An unknown device gets a blank entry. Its id is still stored with the entry, so findData
        // finds it below.
        const char *name = m_config->GetDeviceName(static_cast<unsigned>(record.dev_id));
        const QSignalBlocker quiet(devices);
        devices->addItem(QString::fromUtf8(name != nullptr ? name : ""), record.dev_id);
    }
    helper_.CreateOutputsList(this);
    helper_.LoadOutputs(m_alarm);
    helper_.FillOutputsList();
    // The default for a new alarm; an existing one replaces it below.
    form_->id2023->setText(QStringLiteral("0"));
    // The events depend on the device, so the list stays disabled until OnDeviceChanged sees one
    // chosen.
    form_->id2036->setEnabled(false);
    if (existing) {
        const cfg_node_t *tree = m_config->Tree();
        {
            const QSignalBlocker quiet(devices);
            // Gives -1 when the alarm's device is not offered; then no device is selected and the
            // event list stays empty.
            devices->setCurrentIndex(devices->findData(record.dev_id));
        }
        form_->id2023->setText(QString::number(record.delay));
        // Called by hand because the signal was blocked. It has to come before the loop, which
        // searches the events_ it fills.
        OnDeviceChanged();
        // Both the id and its parameter must match, as one event id can occur with different
        // parameters. Without a match no event is selected and OnOK asks for one.
        for (size_t i = 0; i < events_.size(); ++i)
            if (events_[i].id == record.dev_alarm_id && events_[i].param == record.dev_alarm_id_param)
                form_->id2036->setCurrentIndex(static_cast<int>(i));
        form_->id2065->setChecked(cfg_get_value(tree, m_alarm, "off") == nullptr);
        form_->id2973->setChecked(record.state_on != 0);
        form_->id2974->setChecked(record.state_off != 0);
        if (const char *name = cfg_get_value(tree, m_alarm, "alarm_name"))
            form_->id2679->setText(QString::fromUtf8(name));
    }
    helper_.EnableControls();
}

// Keeps events_ and the combo box in step: entry i of the list is events_[i], which both
// OnInitDialog and OnOK rely on.
void CDialogConfigAlarmEventDevice::OnDeviceChanged()
{
    QComboBox *list = form_->id2036;
    list->clear();
    events_.clear();
    const int index = form_->id2055->currentIndex();
    list->setEnabled(index >= 0);
    if (index < 0 || m_config == nullptr)
        return;
    const int id = form_->id2055->itemData(index).toInt();
    // A device the configuration does not know offers nothing.
    if (m_config->GetDeviceType(static_cast<unsigned>(id)) == nullptr)
        return;
    // The loss of communication is offered first for every known device, even one that brings no
    // events of its own.
    events_.push_back({-1, 0, vqxw::load_string(vqxw::IDS_ALARM_NO_COMMUNICATION)});
    for (const alarm_event_device_t &d : m_devices)
        if (d.id == id) {
            // Id -1 is already in the list, so the device's own entry with that id is left out.
            // Own events 4, -1 and 9 give -1, 4, 9.
            for (const alarm_event_entry_t &e : d.events)
                if (e.id != -1)
                    events_.push_back(e);
            break;
        }
    for (const alarm_event_entry_t &e : events_)
        list->addItem(e.text);
    // Adding to an empty combo box selects the first entry; this undoes it, so that the user picks
    // the event deliberately.
    list->setCurrentIndex(-1);
}

void CDialogConfigAlarmEventDevice::OnOK()
{
    if (form_->id2055->currentIndex() < 0)
        return AlarmEventError(this, vqxw::IDS_ALARMDLG_CHOOSE_DEVICE);
    const int event = form_->id2036->currentIndex();
    // Also keeps the index valid for events_, which is read with it further down.
    if (event < 0 || event >= static_cast<int>(events_.size()))
        return AlarmEventError(this, vqxw::IDS_ALARMDLG_CHOOSE_EVENT);
    int delay = 0;
    if (!alarmdevice_delay(form_->id2023->text(), &delay))
        return AlarmEventError(this, vqxw::IDS_ALARMEV_VAR_DELAY);
    if (!helper_.CheckStateBoxes() || m_config == nullptr)
        return;
    CAlarmEventDevice record;
    // The id comes from the data stored with the entry, since the entry's position says nothing
    // about the device's id.
    record.dev_id = form_->id2055->currentData().toInt();
    record.dev_alarm_id = events_[event].id;
    record.dev_alarm_id_param = events_[event].param;
    record.state_on = form_->id2973->isChecked() ? 1 : 0;
    record.state_off = form_->id2974->isChecked() ? 1 : 0;
    record.delay = delay;
    // The dialog closes only when the record was saved; otherwise the input stays for another try.
    if (AlarmEventSaveOne(helper_, m_config, m_alarm, form_->id2679->text().trimmed(),
                          [&](cfg_node_t *alarm) { return record.Save(m_config->Tree(), alarm); }))
        EndDialog(vqxw::IDOK);
}

// ---- A new set ------------------------------------------------------------------------------

CDialogConfigAlarmEventDeviceSet::CDialogConfigAlarmEventDeviceSet(QWidget *parent)
    : vqxw::dialog(IDD, parent), form_(new Ui::CDialogConfigAlarmEventDeviceSet)
{
    form_->setupUi(this);
    ConnectButtons();
    // The device rows' and the event rows' images.
    images_.add(AlarmSheetImage(1));
    // The order of the two calls fixes the indexes: this image becomes number 1, which
    // FillEventTree gives to event rows, and the one before it number 0 for devices.
    images_.add(AlarmSheetImage(kAlarmImageOn));
    tree_ = AlarmEventListInPlace(this, form_->place3364, IDC_EVENTS, RCS_SINGLESELECT | RCS_TREE);
    AlarmEventWatchChecks(tree_, [this](int item) { ToggleItem(item); });
    AlarmEventWatchFilter(form_->id3020, this, &filter_, [this] { tree_->FilterItems(filter_.toStdString()); });
}

CDialogConfigAlarmEventDeviceSet::~CDialogConfigAlarmEventDeviceSet()
{
    // The list goes after this object: no notification may reach it any more.
    tree_->SetParent({});
}

void CDialogConfigAlarmEventDeviceSet::OnInitDialog()
{
    vqxw::dialog::OnInitDialog();
    AlarmEventWire(*this, helper_, "device", m_site, m_config);
    helper_.m_delay = form_->id2023;
    tree_->SetImageList(&images_, nullptr, nullptr);
    AlarmEventCheckColumns(tree_, vqxw::IDS_ALARMDLG_DEVICE_EVENT_COLUMN, vqxw::IDS_ALARMDLG_DEVICE_ACTIVE_COLUMN);
    // Comes after the columns are made, because each event row gets its check box in column 1.
    FillEventTree();
    helper_.CreateOutputsList(this);
    helper_.LoadOutputs(nullptr);
    helper_.FillOutputsList();
    form_->id2023->setText(QStringLiteral("0"));
    helper_.EnableControls();
}

void CDialogConfigAlarmEventDeviceSet::FillEventTree()
{
    tree_->DeleteAllItems();
    // The keys are item indexes of the tree just emptied, so they must go with it.
    rows_.clear();
    for (size_t d = 0; d < m_devices.size(); ++d) {
        CReportModel::structITEMINFO info;
        info.nMask = RCIF_TEXT | RCIF_IMAGE | RCIF_PARAM;
        info.iSubItem = 0;
        info.text = m_devices[d].name.toStdString();
        info.iImage = 0;
        // The device id is attached to the device row. Event rows carry no such data, as they are
        // found through rows_.
        info.lParam = m_devices[d].id;
        HTREEITEM root = tree_->InsertTreeItem(info, RCTI_ROOT, RCTI_LAST);
        // A device that could not be inserted is left out together with its events.
        if (root == nullptr)
            continue;
        for (size_t e = 0; e < m_devices[d].events.size(); ++e) {
            CReportModel::structITEMINFO child;
            child.nMask = RCIF_TEXT | RCIF_IMAGE;
            child.iSubItem = 0;
            child.text = m_devices[d].events[e].text.toStdString();
            child.iImage = 1;
            HTREEITEM node = tree_->InsertTreeItem(child, root, RCTI_LAST);
            if (node == nullptr)
                continue;
            const int item = tree_->GetTreeItemIndex(node);
            tree_->SetItemCheck(item, 1, 0);
            // d and e are positions in m_devices, so that vector must not change while the dialog
            // is open. The last value is the check state, which starts cleared.
            rows_[item] = {d, e, 0};
        }
        tree_->Expand(root, 1);
    }
}

void CDialogConfigAlarmEventDeviceSet::ToggleItem(int item)
{
    auto it = rows_.find(item);
    // Device rows are not in rows_, so a click on one changes nothing.
    if (it == rows_.end())
        return;
    // rows_ is what counting and saving read; the box in the tree follows it.
    it->second.checked = it->second.checked != 0 ? 0 : 1;
    tree_->SetItemCheck(item, 1, it->second.checked);
}

bool CDialogConfigAlarmEventDeviceSet::ToggleEvent(int device_id, size_t event)
{
    for (auto &[item, row] : rows_)
        if (m_devices[row.device].id == device_id && row.event == event) {
            ToggleItem(item);
            return true;
        }
    return false;
}

int CDialogConfigAlarmEventDeviceSet::CountCheckedEvents() const
{
    int count = 0;
    // Counts from rows_ rather than from the visible boxes.
    for (const auto &entry : rows_)
        count += entry.second.checked != 0 ? 1 : 0;
    return count;
}

void CDialogConfigAlarmEventDeviceSet::OnOK()
{
    // Tested first, so with nothing checked the user is asked for an event before any remark about
    // the delay.
    if (CountCheckedEvents() == 0)
        return AlarmEventError(this, vqxw::IDS_ALARMEV_NO_EVENT);
    int delay = 0;
    if (!alarmdevice_delay(form_->id2023->text(), &delay))
        return AlarmEventError(this, vqxw::IDS_ALARMEV_VAR_DELAY);
    if (!helper_.CheckStateBoxes() || m_config == nullptr)
        return;
    // Device by device in the tree's order, each device's events in theirs: the items were
    // made in that order.
    for (const auto &[item, row] : rows_) {
        if (row.checked == 0)
            continue;
        // The stored positions lead back to the event, whose id and parameter go into the record.
        // Checking event 1 of the first device and event 0 of the second gives two alarms with the
        // same delay and signalling.
        const alarm_event_entry_t &event = m_devices[row.device].events[row.event];
        CAlarmEventDevice record;
        record.dev_id = m_devices[row.device].id;
        record.dev_alarm_id = event.id;
        record.dev_alarm_id_param = event.param;
        record.state_on = form_->id2973->isChecked() ? 1 : 0;
        record.state_off = form_->id2974->isChecked() ? 1 : 0;
        record.delay = delay;
        // A failure ends the loop with the dialog still open, and the alarms added before it
        // remain.
        if (!AlarmSetAddOne(helper_, m_site, m_config,
                            [&](cfg_node_t *alarm) { return record.Save(m_config->Tree(), alarm); }))
            return;
    }
    EndDialog(vqxw::IDOK);
}

// ---- A set changed or copied ----------------------------------------------------------------

CDialogConfigAlarmEventDeviceSetEdit::CDialogConfigAlarmEventDeviceSetEdit(QWidget *parent)
    : vqxw::dialog(IDD, parent), form_(new Ui::CDialogConfigAlarmEventDeviceSetEdit)
{
    form_->setupUi(this);
    ConnectButtons();
    AlarmSetEditImages(images_);
    list_ = AlarmEventListInPlace(this, form_->place3364, IDC_ALARMS, RCS_SINGLESELECT);
}

CDialogConfigAlarmEventDeviceSetEdit::~CDialogConfigAlarmEventDeviceSetEdit() = default;

void CDialogConfigAlarmEventDeviceSetEdit::OnInitDialog()
{
    vqxw::dialog::OnInitDialog();
    // On false no further setup takes place. The caption id is 0 unless the changes go to copies.
    if (!AlarmSetEditStart(*this, helper_, "device", m_site, m_config, m_alarms,
                           m_copy ? vqxw::IDS_ALARMDLG_DEVICE_SET_COPY_CAPTION : 0, agree_, form_->id1876, list_,
                           &images_))
        return;
    helper_.m_delay = form_->id2023;
    // The helper sees the flag through this pointer, so it must be set before FillAlarmList
    // compares the delays.
    helper_.m_delayFlag = &delay_;
    // The first two columns take 200 and 100; the last one gets what is left after 305.
    AlarmSetColumns(list_, {{vqxw::IDS_ALARMS_DEVICE_NAME, 200},
                            {vqxw::IDS_ALARMS_DEVICE, 100},
                            {vqxw::IDS_ALARMS_DEVICE_EVENT, AlarmSetRestWidth(this, list_, 305)}});
    // The list is for display, as the changes go to all of the set's device alarms.
    list_->setEnabled(false);
    helper_.CreateOutputsList(this);
    FillAlarmList();
}

void CDialogConfigAlarmEventDeviceSetEdit::FillAlarmList()
{
    if (m_config == nullptr)
        return;
    const cfg_node_t *tree = m_config->Tree();
    const cfg_node_t *first = AlarmSetEditFill(
        tree, m_alarms, "device", helper_, agree_, list_, [&](const cfg_node_t *one, const cfg_node_t *alarm, int row) {
            // One alarm whose delay differs from the one it is compared with clears the flag for
            // the whole set, and nothing here sets it again.
            if (!AlarmSetSameText(tree, one, alarm, "delay"))
                delay_ = 0;
            CAlarmEventDevice record;
            record.Load(tree, alarm);
            const char *device = m_config->GetDeviceName(static_cast<unsigned>(cfg_get_int(tree, alarm, "dev_id", 0)));
            list_->SetItemText(row, 1, device != nullptr ? device : "");
            // The event's text needs a site, which GetAlarmText takes by reference, so without one
            // a question mark stands in.
            list_->SetItemText(row, 2, m_site != nullptr ? record.GetAlarmText(*m_site).toStdString() : "?");
        });
    // The delay is shown when the alarms share it. For delays 10 and 30 the field is not filled,
    // as neither number holds for both.
    if (first != nullptr && delay_ != 0)
        form_->id2023->setText(QString::number(cfg_get_int(tree, first, "delay", 0)));
    // Runs after the fill, because the agreement flags it is given are complete only once all
    // alarms have been compared.
    AlarmSetEditShow(tree, first, helper_, agree_, delay_ == 0, form_->id2973, form_->id2974, form_->id2065,
                     form_->id1876);
}

void CDialogConfigAlarmEventDeviceSetEdit::OnOK()
{
    // When the delays differ the field is not applied, so it may be empty.
    if (delay_ != 0 && form_->id2023->text().trimmed().isEmpty())
        return AlarmEventError(this, vqxw::IDS_ALARMEV_VAR_DELAY);
    if (!helper_.CheckStateBoxes())
        return;
    if (ApplyToAlarms())
        EndDialog(vqxw::IDOK);
}

bool CDialogConfigAlarmEventDeviceSetEdit::ApplyToAlarms()
{
    // Only the set's device alarms (those the list shows) are changed.
    return AlarmSetEditApply(helper_, m_site, m_config, m_alarms, "device", m_copy,
                             [this](cfg_node_t *tree, cfg_node_t *alarm) {
                                 CAlarmEventDevice record;
                                 // Loading first keeps the device, the event and each setting the
                                 // alarms do not share; Save then writes the whole record back.
                                 record.Load(tree, alarm);
                                 // When the signalling differs, the two boxes are ignored and each
                                 // alarm keeps its own states.
                                 if (agree_.states != 0) {
                                     record.state_on = form_->id2973->isChecked() ? 1 : 0;
                                     record.state_off = form_->id2974->isChecked() ? 1 : 0;
                                 }
                                 // With delays 10 and 30 the flag is 0, so the alarms keep 10 and
                                 // 30 while other shared settings still change.
                                 if (delay_ != 0)
                                     record.delay = form_->id2023->text().trimmed().toInt();
                                 return record.Save(tree, alarm);
                             });
}

#include "moc_alarm_device_dialogs.cpp"
