/*
 * Keeps a working copy of one alarm's output references between the opening of a dialog and its
 * OK. References with a nonzero "cfg_id" are copied from the configuration into a private tree,
 * shown as list rows that hold the addresses of the private nodes, and changed there by the add,
 * edit and remove handlers. Those changes end by refilling the list, because a row of a deleted
 * node would keep a stale address. Storing goes the other way: it empties the alarm's "out_cfg"
 * and writes the private references back under their names. The comparing methods read the
 * configuration tree instead.
 */
#include "alarmcond/alarm_event_helper.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QLayout>
#include <QStyle>

#include <cstring>
#include <vector>

#include "alarmcond/alarm_action_dialogs.h"
#include "alarmcond/alarm_config_texts.h"
#include "alarmcond/alarm_event.h"
#include "alarmcond/alarm_out_add_dialog.h"
#include "alarmcond/alarmcond_string_ids.h"
#include "controls/report_ctrl.h"
#include "srvcfg/site_config_tree.h"
#include "ui/dialog.h"
#include "ui/message_box.h"
#include "ui/strings.h"

namespace {

// The keys by which two references to one output of a kind compare; null for other kinds.
const char *const *alarmev_compared_keys(const char *kind)
{
    // The closing null ends the loops over these keys. HasOwnParams and SameOutputParams both look
    // only at the keys listed here, so a new own setting of a kind must be added to its list to be
    // noticed by either.
    static const char *const sound[] = {"sound", "repeat", nullptr};
    static const char *const phone[] = {"number", "sound", "repeat", nullptr};
    static const char *const email[] = {"email_recipient", "email_subject", "email_body",
                                        "email_add_default_body", "repeat", nullptr};
    static const char *const sms[] = {"action", "text", "add_default_text", "repeat", nullptr};
    static const char *const exec[] = {"cmd", nullptr};
    // HasOwnParams passes the output type on unchecked, and it may be null; building a std::string
    // from null is undefined behaviour.
    if (kind == nullptr)
        return nullptr;
    const std::string k = kind;
    if (k == "sound")
        return sound;
    if (k == "phone")
        return phone;
    if (k == "email")
        return email;
    if (k == "GSM" || k == "ZT424SMS" || k == "ZT438SMS")
        return sms;
    if (k == "exec")
        return exec;
    // With null the callers' loops do not run: HasOwnParams answers false, and SameOutputParams
    // compares by "cfg_id" alone.
    return nullptr;
}

unsigned alarmev_cfg_id(const cfg_node_t *tree, const cfg_node_t *reference)
{
    // A missing "cfg_id" reads as 0, so such a reference is passed over just like one that stores
    // 0.
    return cfg_get_uint(tree, reference, "cfg_id", 0);
}

// The text of key when present and not empty, else null.
const char *alarmev_text(const cfg_node_t *tree, const cfg_node_t *node, const char *key)
{
    const char *v = cfg_get_value(tree, node, key);
    return v != nullptr && *v != '\0' ? v : nullptr;
}

// A null pointer counts as on, so a dialog needs flags only for the parts it may have to disable.
bool alarmev_flag_on(const int *flag) { return flag == nullptr || *flag != 0; }

// Only ever disables. A control that is already disabled for another reason, such as Edit and
// Remove while no row is selected, is therefore not switched on by a flag that is set.
void alarmev_enable(QWidget *control, bool on)
{
    if (control != nullptr && !on)
        control->setEnabled(false);
}

void alarmev_error(unsigned id)
{
    vqxw::message_box(nullptr, vqxw::load_string(id), QString(), vqxw::MB_OK | vqxw::MB_ICONERROR);
}

} // namespace

bool AlarmEventCopyKeys(const cfg_node_t *from, const cfg_node_t *source, cfg_node_t *to,
                        cfg_node_t *destination)
{
    cfg_iter_t it;
    // A node without values is a successful copy of nothing. When a key is refused further down,
    // the keys copied before it stay in the destination.
    if (!cfg_node_values_begin(from, source, &it))
        return true;
    while (const char *value = cfg_iter_next(&it)) {
        const char *key = cfg_iter_key(&it);
        if (SetNodeStringChecked(to, destination, key, value, true) != 0)
            return false;
    }
    return true;
}

CAlarmEventHelper::CAlarmEventHelper() = default;

CAlarmEventHelper::~CAlarmEventHelper()
{
    // The notification handler set in CreateOutputsList captures this object, so it is taken off
    // before the object goes; the list itself belongs to the dialog's window.
    if (m_list != nullptr)
        m_list->SetParent({});
}

// ---- The outputs list ----------------------------------------------------------------------

void CAlarmEventHelper::CreateOutputsList(QWidget *parent)
{
    if (m_outputsPlace == nullptr || parent == nullptr)
        return;
    auto *list = new CReportCtrl(parent, 0);
    list->setObjectName(vqxw::dialog::ControlName(IDC_OUTPUTS));
    list->setFrameShape(QFrame::StyledPanel);
    list->setFrameShadow(QFrame::Sunken);
    list->setFocusPolicy(Qt::StrongFocus);
    list->setMinimumSize(m_outputsPlace->minimumSize());
    // A child widget that no layout has sized yet has Qt's default width of 100, which says
    // nothing about the final place, so up to that width the minimum size is taken instead.
    const QSize place = m_outputsPlace->size().isValid() && m_outputsPlace->width() > 100
                            ? m_outputsPlace->size()
                            : m_outputsPlace->minimumSize();
    // The list takes the placeholder's place in its layout (found at any depth), or its
    // rectangle in a dialog without layouts.
    QLayout *layout = parent->layout();
    // replaceWidget hands the old layout item to the caller, who must delete it; the placeholder
    // widget itself is not deleted with it and is hidden below. Null means no layout or a
    // placeholder that is not in it, and then the geometry is copied.
    if (QLayoutItem *was = layout != nullptr ? layout->replaceWidget(m_outputsPlace, list) : nullptr)
        delete was;
    else
        list->setGeometry(m_outputsPlace->geometry());
    m_outputsPlace->hide();
    m_list = list;
    list->SetItemHeight(list->GetRowHeight() + 2);
    // Static because the list is given the address as a plain integer; a local array would be gone
    // when this method returns.
    static const char no_items[] = "";
    list->SetProperty(3, reinterpret_cast<intptr_t>(no_items));

    CReportModel::structSUBITEM output;
    output.flags = HDF_LEFT | HDF_STRING;
    output.width = 200;
    output.title = vqxw::load_string(vqxw::IDS_ALARMEV_COLUMN_OUTPUT).toStdString();
    list->DefineColumn(0, output);
    list->ActivateColumn(0, 0);
    CReportModel::structSUBITEM settings;
    settings.flags = HDF_LEFT | HDF_STRING;
    // The second column gets what the first (200), the scroll bar and 5 spare pixels leave, but at
    // least 70. With a place 600 wide and a scroll bar of 17 that is 600 - 17 - 205 = 378; with a
    // place 250 wide the rest is 28, so 70 is used.
    settings.width = std::max(70, place.width() - parent->style()->pixelMetric(QStyle::PM_ScrollBarExtent) - 205);
    settings.title = vqxw::load_string(vqxw::IDS_ALARMEV_COLUMN_SETTINGS).toStdString();
    list->DefineColumn(1, settings);
    list->ActivateColumn(1, 1);

    list->SetParent([this](CReportModel::notification &n) -> intptr_t {
        switch (n.code) {
        case RCN_ITEMCHANGED:
            OnOutputSelChanged();
            break;
        case RCN_DBLCLICK:
            // Double click and keys come from the list, not from the buttons, so a disabled button
            // does not hold them back; the flag has to be asked here.
            if (OutputsEnabled())
                OnEditOutput();
            break;
        case RCN_KEYDOWN:
            if (!OutputsEnabled())
                break;
            if (n.keys == Qt::Key_Insert)
                OnAddOutput();
            else if (n.keys == Qt::Key_Delete)
                OnRemoveOutput();
            break;
        default:
            break;
        }
        return 0;
    });
    // The list is the context object of the three connections, so Qt drops them when the list is
    // destroyed.
    if (m_add != nullptr)
        QObject::connect(m_add, &QAbstractButton::clicked, list, [this] { OnAddOutput(); });
    if (m_edit != nullptr)
        QObject::connect(m_edit, &QAbstractButton::clicked, list, [this] { OnEditOutput(); });
    if (m_remove != nullptr)
        QObject::connect(m_remove, &QAbstractButton::clicked, list, [this] { OnRemoveOutput(); });
}

bool CAlarmEventHelper::LoadOutputs(const cfg_node_t *alarm)
{
    // Cleared before the checks, so that a new alarm (null) starts with no references rather than
    // those of an earlier load.
    cfg_clear(m_private.Tree());
    if (alarm == nullptr || m_config == nullptr)
        return true;
    const cfg_node_t *tree = m_config->Tree();
    const cfg_node_t *references = cfg_find_node(tree, alarm, "out_cfg");
    cfg_iter_t it;
    if (references == nullptr || !cfg_node_children_begin(tree, references, &it))
        return true;
    while (auto *reference = static_cast<const cfg_node_t *>(cfg_iter_next_item(&it))) {
        // A reference left out here is also lost from the alarm on OK, since StoreOutputs deletes
        // all the old references and writes back only the private ones.
        if (alarmev_cfg_id(tree, reference) == 0)
            continue;
        // The reference keeps its name in the private tree, so storing an untouched list gives the
        // same "out_cfg" children again.
        const std::string path = std::string("out_cfg/") + cfg_node_name(tree, reference);
        cfg_node_t *copy = cfg_add_node(m_private.Tree(), nullptr, path.c_str());
        if (copy == nullptr || !AlarmEventCopyKeys(tree, reference, m_private.Tree(), copy))
            return false;
    }
    return true;
}

void CAlarmEventHelper::FillOutputsList()
{
    // Refilling leaves no row selected, so the buttons that act on a selection go off first, even
    // when there is no list.
    if (m_edit != nullptr)
        m_edit->setEnabled(false);
    if (m_remove != nullptr)
        m_remove->setEnabled(false);
    if (m_list == nullptr)
        return;
    m_list->DeleteAllItems();
    const cfg_node_t *tree = m_private.Tree();
    cfg_iter_t it;
    if (!cfg_children_begin(tree, "out_cfg", &it))
        return;
    while (auto *reference = static_cast<const cfg_node_t *>(cfg_iter_next_item(&it))) {
        if (alarmev_cfg_id(tree, reference) == 0)
            continue;
        CReportModel::structITEMINFO row;
        row.nMask = RCIF_TEXT | RCIF_PARAM;
        row.iItem = m_list->GetItemCount();
        row.iSubItem = 0;
        row.text = GetOutputName(reference).toStdString();
        // The row holds the address of the private node, valid only until that node is deleted.
        // Edit and Remove cast it back, so whatever deletes nodes must refill the list before the
        // next use of a row.
        row.lParam = reinterpret_cast<intptr_t>(reference);
        const int item = m_list->InsertItemStruct(row);
        if (item >= 0 && HasOwnParams(reference))
            m_list->SetItemText(item, 1, GetParamsText(reference).toStdString());
    }
}

QString CAlarmEventHelper::GetOutputName(const cfg_node_t *reference) const
{
    const unsigned id = alarmev_cfg_id(m_private.Tree(), reference);
    if (id == 0)
        return vqxw::load_string(vqxw::IDS_ALARMEV_ONLY_LOGGING);
    const char *name = m_config != nullptr ? m_config->GetAlarmOutputName(id) : nullptr;
    // A nonzero id without a name means that the configuration refers to an output it does not
    // have; the user is told, and the row gets an empty name.
    if (name == nullptr) {
        CSiteConfig::ShowConfigError();
        return QString();
    }
    return QString::fromUtf8(name);
}

QString CAlarmEventHelper::GetOutputKind(const cfg_node_t *reference) const
{
    const unsigned id = alarmev_cfg_id(m_private.Tree(), reference);
    if (id == 0)
        return QString();
    const char *type = m_config != nullptr ? m_config->GetAlarmOutputType(id) : nullptr;
    if (type == nullptr) {
        CSiteConfig::ShowConfigError();
        return QString();
    }
    return QString::fromUtf8(type);
}

QString CAlarmEventHelper::GetParamsText(const cfg_node_t *reference) const
{
    const cfg_node_t *tree = m_private.Tree();
    const unsigned id = alarmev_cfg_id(tree, reference);
    if (id == 0 || m_config == nullptr)
        return QString();
    // Unlike GetOutputKind this stays silent about an unknown id, for which GetOutputName has
    // already shown the error while the same row was filled.
    const char *type = m_config->GetAlarmOutputType(id);
    if (type == nullptr)
        return QString();
    const std::string kind = type;
    QStringList parts;
    // Adds a part only for a value with text in it, so an absent and an empty setting both leave
    // no trace in the list.
    auto add = [&](unsigned string_id, const char *key) {
        if (const char *v = alarmev_text(tree, reference, key))
            parts << vqxw::format_string(string_id, QString::fromUtf8(v));
    };
    if (kind == "sound") {
        add(vqxw::IDS_ALARMEV_PARAM_SOUND, "sound");
    } else if (kind == "phone") {
        add(vqxw::IDS_ALARMEV_PARAM_NUMBER, "number");
        add(vqxw::IDS_ALARMEV_PARAM_PHONE_SOUND, "sound");
    } else if (kind == "email") {
        add(vqxw::IDS_ALARMEV_PARAM_RECIPIENT, "email_recipient");
        add(vqxw::IDS_ALARMEV_PARAM_SUBJECT, "email_subject");
        add(vqxw::IDS_ALARMEV_PARAM_BODY, "email_body");
        if (cfg_get_int(tree, reference, "email_add_default_body", 0) > 0)
            parts << vqxw::load_string(vqxw::IDS_ALARMEV_PARAM_DEFAULT_BODY);
    } else if (kind == "GSM" || kind == "ZT424SMS" || kind == "ZT438SMS") {
        if (const char *action = alarmev_text(tree, reference, "action")) {
            QString text = QString::fromUtf8(action);
            // The prefix is dropped for display only: "sms:123" is shown as "123", while the
            // stored value keeps all of it.
            if (text.startsWith(QLatin1String("sms:")))
                text = text.mid(4);
            parts << text;
        }
        add(vqxw::IDS_ALARMEV_PARAM_SMS_TEXT, "text");
        if (cfg_get_int(tree, reference, "add_default_text", 0) > 0)
            parts << vqxw::load_string(vqxw::IDS_ALARMEV_PARAM_DEFAULT_TEXT);
    } else if (kind == "exec") {
        add(vqxw::IDS_ALARMEV_PARAM_CMD, "cmd");
        // Returns before the repeat part below, as "repeat" is not among the settings compared for
        // this kind.
        return parts.join(QStringLiteral(", "));
    } else {
        return QString();
    }
    // Zero, a negative number and a missing value all mean that no repeat part is shown.
    if (const int repeat = cfg_get_int(tree, reference, "repeat", 0); repeat > 0)
        parts << vqxw::format_string(vqxw::IDS_ALARMEV_PARAM_REPEAT, repeat);
    return parts.join(QStringLiteral(", "));
}

bool CAlarmEventHelper::HasOwnParams(const cfg_node_t *reference) const
{
    const cfg_node_t *tree = m_private.Tree();
    const unsigned id = alarmev_cfg_id(tree, reference);
    // Only the low 16 bits decide here: an id of 65536 (0x10000) is not 0 but has no low bits set,
    // so it counts as having no settings.
    if ((id & 0xffffu) == 0 || m_config == nullptr)
        return false;
    for (const char *const *keys = alarmev_compared_keys(m_config->GetAlarmOutputType(id));
         keys != nullptr && *keys != nullptr; ++keys)
        if (cfg_get_value(tree, reference, *keys) != nullptr)
            return true;
    return false;
}

// ---- Editing the references ----------------------------------------------------------------

bool CAlarmEventHelper::OutputsEnabled() const { return m_list != nullptr && alarmev_flag_on(m_outputsFlag); }

void CAlarmEventHelper::OnAddOutput()
{
    if (!OutputsEnabled())
        return;
    CDialogConfigAlarmOutAdd choice(m_list->window());
    choice.m_kind = m_kind;
    choice.m_config = m_config;
    if (choice.DoModal() != vqxw::IDOK)
        return;
    // A null reference makes EditAlarmOutputParams create a new one; up to here the private tree
    // is unchanged, so cancelling the choice needs no undoing.
    EditAlarmOutputParams(choice.m_outputId, choice.m_ownSettings, nullptr);
}

void CAlarmEventHelper::OnEditOutput()
{
    if (!OutputsEnabled())
        return;
    const int item = m_list->GetFirstSelectedItem();
    if (item < 0)
        return;
    const auto *reference = reinterpret_cast<const cfg_node_t *>(m_list->GetItemData(item));
    const unsigned id = alarmev_cfg_id(m_private.Tree(), reference);
    if ((id & 0xffffu) == 0)
        return;
    CDialogConfigAlarmOutAdd choice(m_list->window());
    choice.m_kind = m_kind;
    choice.m_config = m_config;
    choice.m_outputId = static_cast<int>(id);
    // The choice opens with the present state. If the user turns own settings off, the reference
    // is rebuilt without them; if another output is picked, the new id goes under the old
    // reference's name.
    choice.m_ownSettings = HasOwnParams(reference);
    if (choice.DoModal() != vqxw::IDOK)
        return;
    EditAlarmOutputParams(choice.m_outputId, choice.m_ownSettings, reference);
}

void CAlarmEventHelper::OnRemoveOutput()
{
    if (!OutputsEnabled())
        return;
    const int item = m_list->GetFirstSelectedItem();
    if (item < 0)
        return;
    auto *reference = reinterpret_cast<cfg_node_t *>(m_list->GetItemData(item));
    cfg_node_delete(m_private.Tree(), reference);
    // The refill must follow the deletion at once, because the selected row still holds the
    // address of the deleted node.
    FillOutputsList();
}

void CAlarmEventHelper::OnOutputSelChanged()
{
    if (!OutputsEnabled())
        return;
    const bool selected = m_list->GetFirstSelectedItem() >= 0;
    if (m_edit != nullptr)
        m_edit->setEnabled(selected);
    if (m_remove != nullptr)
        m_remove->setEnabled(selected);
}

cfg_node_t *CAlarmEventHelper::RebuildReference(const cfg_node_t *reference)
{
    cfg_node_t *tree = m_private.Tree();
    if (reference != nullptr) {
        // The name is read before the deletion, since it belongs to the node. Deleting and adding
        // again under the same name clears all old values, so that settings of the former output
        // kind do not linger.
        const std::string path = std::string("out_cfg/") + cfg_node_name(tree, reference);
        cfg_node_delete(tree, const_cast<cfg_node_t *>(reference));
        return cfg_add_node(tree, nullptr, path.c_str());
    }
    cfg_node_t *references = cfg_add_node(tree, nullptr, "out_cfg");
    return references != nullptr ? cfg_add_node_unique(tree, references) : nullptr;
}

bool CAlarmEventHelper::EditAlarmOutputParams(int id, bool own, const cfg_node_t *reference)
{
    const char *type = m_config != nullptr ? m_config->GetAlarmOutputType(static_cast<unsigned>(id)) : nullptr;
    if (type == nullptr)
        return false;
    cfg_node_t *tree = m_private.Tree();
    std::vector<alarm_action_key_t> keys;
    // The dialog runs before the rebuild because it is given the old reference, which the rebuild
    // deletes. Its Cancel returns true with the tree untouched: that is no failure. Without own
    // settings the keys stay empty and only "cfg_id" is written.
    if (own && HasAlarmActionDialog(type)) {
        if (RunAlarmActionDialog(type, tree, reference, keys, m_list != nullptr ? m_list->window() : nullptr) !=
            vqxw::IDOK)
            return true;
    }
    cfg_node_t *rebuilt = RebuildReference(reference);
    bool ok = rebuilt != nullptr && cfg_set_int(tree, rebuilt, "cfg_id", id) == 0;
    // Two passes write the text keys first and the integer keys after them, each in the dialog's
    // order: integer A, text B, integer C are stored as B, A, C. After the first refusal nothing
    // more is written.
    for (const bool integers : {false, true})
        for (const alarm_action_key_t &k : keys)
            if (ok && k.integer == integers)
                ok = SetNodeString(tree, rebuilt, k.key.c_str(), QString::fromStdString(k.value), true) == 0;
    // Runs after a failure too, since the old node is gone by now and its row must not survive.
    FillOutputsList();
    return ok;
}

// ---- Checks and storing --------------------------------------------------------------------

bool CAlarmEventHelper::CheckStateBoxes() const
{
    // A dialog that lacks either box has no such choice to make, so the check passes.
    if (m_stateOn == nullptr || m_stateOff == nullptr || m_stateOn->isChecked() || m_stateOff->isChecked())
        return true;
    vqxw::message_box(m_stateOn->window(), vqxw::load_string(vqxw::IDS_ALARMEV_NO_STATE), QString(),
                      vqxw::MB_OK | vqxw::MB_ICONWARNING);
    return false;
}

bool CAlarmEventHelper::StoreAlarmName(cfg_node_t *alarm, const QString &name) const
{
    // With the flag at 0 the name is left as stored and still reported as success, so a set whose
    // names differ keeps them.
    if (!alarmev_flag_on(m_nameFlag))
        return true;
    if (m_config == nullptr || alarm == nullptr)
        return false;
    cfg_node_t *tree = m_config->Tree();
    std::string text = name.trimmed().toStdString();
    // A name is generated only when nothing but white space was entered. If none can be made, the
    // alarm's "type" picks the message, so the dialog must have saved its own record before this
    // call.
    if (text.empty() && !m_config->MakeAlarmName(m_site, alarm, &text)) {
        const char *type = cfg_get_value(tree, alarm, "type");
        alarmev_error(type != nullptr && std::strcmp(type, "periodical_report") == 0
                          ? vqxw::IDS_ALARMEV_REPORT_NAME_NEEDED
                          : vqxw::IDS_ALARMEV_NAME_NEEDED);
        return false;
    }
    if (!m_config->CheckAlarmName(text.c_str(), alarm, true))
        return false;
    return SetNodeString(tree, alarm, "alarm_name", QString::fromStdString(text), true) == 0;
}

bool CAlarmEventHelper::StoreCommon(cfg_node_t *alarm) const
{
    if (m_config == nullptr || alarm == nullptr)
        return false;
    cfg_node_t *tree = m_config->Tree();
    // Being active is stored as the absence of "off": its presence counts, not its value. When the
    // box is missing or its flag is 0, the stored state is left alone.
    if (m_active != nullptr && alarmev_flag_on(m_activeFlag)) {
        if (m_active->isChecked())
            cfg_delete_value(tree, alarm, "off");
        else if (cfg_set_string(tree, alarm, "off", "") != 0)
            return false;
    }
    if (m_list != nullptr && alarmev_flag_on(m_outputsFlag) && !StoreOutputs(alarm))
        return false;
    // Reached only when everything above was stored; after a failure "valid" is still there.
    cfg_delete_value(tree, alarm, "valid");
    return true;
}

// Removes the children but keeps the "out_cfg" node itself.
void CAlarmEventHelper::DeleteAlarmOutputs(cfg_node_t *alarm) const
{
    if (m_config == nullptr || alarm == nullptr)
        return;
    cfg_node_t *tree = m_config->Tree();
    cfg_node_t *references = cfg_find_node(tree, alarm, "out_cfg");
    if (references == nullptr)
        return;
    // The walk starts again after each deletion: a deletion ends a walk's validity.
    for (;;) {
        cfg_iter_t it;
        if (!cfg_node_children_begin(tree, references, &it))
            return;
        auto *reference = static_cast<cfg_node_t *>(cfg_iter_next_item(&it));
        if (reference == nullptr)
            return;
        cfg_node_delete(tree, reference);
    }
}

bool CAlarmEventHelper::StoreOutputs(cfg_node_t *alarm) const
{
    if (m_config == nullptr || alarm == nullptr)
        return false;
    // The old references go first, so that outputs removed in the dialog vanish and the names kept
    // in the private tree are free to be added again. A failure in the copying below does not
    // bring them back.
    DeleteAlarmOutputs(alarm);
    cfg_node_t *tree = m_config->Tree();
    const cfg_node_t *own = m_private.Tree();
    cfg_iter_t it;
    if (!cfg_children_begin(own, "out_cfg", &it))
        return true;
    while (auto *reference = static_cast<const cfg_node_t *>(cfg_iter_next_item(&it))) {
        if (alarmev_cfg_id(own, reference) == 0)
            continue;
        const std::string path = std::string("out_cfg/") + cfg_node_name(own, reference);
        cfg_node_t *copy = cfg_add_node(tree, alarm, path.c_str());
        if (copy == nullptr || !AlarmEventCopyKeys(own, reference, tree, copy))
            return false;
    }
    return true;
}

void CAlarmEventHelper::EnableControls()
{
    // Null controls are passed over, so a dialog need not fill in every pointer.
    alarmev_enable(m_active, alarmev_flag_on(m_activeFlag));
    alarmev_enable(m_delay, alarmev_flag_on(m_delayFlag));
    for (int k = 0; k < kExtraControls; ++k)
        alarmev_enable(m_extra[k], alarmev_flag_on(m_extraFlag[k]));
    for (QWidget *w : m_pair)
        alarmev_enable(w, alarmev_flag_on(m_pairFlag));
    alarmev_enable(m_stateOn, alarmev_flag_on(m_statesFlag));
    alarmev_enable(m_stateOff, alarmev_flag_on(m_statesFlag));
    // Asked through OutputsEnabled, so the buttons also go off when no list was created, whatever
    // the flag says.
    if (!OutputsEnabled()) {
        for (QWidget *w : {static_cast<QWidget *>(m_list), static_cast<QWidget *>(m_add),
                           static_cast<QWidget *>(m_edit), static_cast<QWidget *>(m_remove)})
            alarmev_enable(w, false);
    }
}

int CAlarmEventHelper::CountOutputs(const cfg_node_t *alarm)
{
    // This discards the working references, so a call between LoadOutputs and StoreCommon would
    // lose the user's edits.
    cfg_clear(m_private.Tree());
    if (alarm == nullptr || m_config == nullptr)
        return 0;
    const cfg_node_t *tree = m_config->Tree();
    const cfg_node_t *references = cfg_find_node(tree, alarm, "out_cfg");
    cfg_iter_t it;
    int count = 0;
    if (references != nullptr && cfg_node_children_begin(tree, references, &it))
        while (auto *reference = static_cast<const cfg_node_t *>(cfg_iter_next_item(&it)))
            count += alarmev_cfg_id(tree, reference) != 0 ? 1 : 0;
    return count;
}

bool CAlarmEventHelper::SameOutputParams(const cfg_node_t *a, const cfg_node_t *b) const
{
    if (m_config == nullptr)
        return false;
    const cfg_node_t *tree = m_config->Tree();
    const unsigned id_a = alarmev_cfg_id(tree, a);
    const unsigned id_b = alarmev_cfg_id(tree, b);
    // Different ids settle it before any setting is read, and a reference without an output equals
    // nothing, not even another such reference.
    if ((id_a & 0xffffu) == 0 || (id_b & 0xffffu) == 0 || id_a != id_b)
        return false;
    const char *type = m_config->GetAlarmOutputType(id_a);
    // The ids are equal here; with an unknown type there are no keys to compare, so the equal ids
    // decide.
    if (type == nullptr)
        return true;
    for (const char *const *keys = alarmev_compared_keys(type); keys != nullptr && *keys != nullptr; ++keys) {
        const char *va = cfg_get_value(tree, a, *keys);
        const char *vb = cfg_get_value(tree, b, *keys);
        // Absent and empty are different values, and strcmp runs only when both are present. The
        // comparison is of text: "5" and "05" differ.
        if ((va == nullptr) != (vb == nullptr) || (va != nullptr && std::strcmp(va, vb) != 0))
            return false;
    }
    return true;
}

bool CAlarmEventHelper::SameOutputs(const cfg_node_t *a, const cfg_node_t *b) const
{
    if (m_config == nullptr || a == nullptr || b == nullptr)
        return false;
    const cfg_node_t *tree = m_config->Tree();
    auto children = [tree](const cfg_node_t *alarm) {
        std::vector<const cfg_node_t *> out;
        const cfg_node_t *references = cfg_find_node(tree, alarm, "out_cfg");
        cfg_iter_t it;
        if (references != nullptr && cfg_node_children_begin(tree, references, &it))
            while (auto *r = static_cast<const cfg_node_t *>(cfg_iter_next_item(&it)))
                out.push_back(r);
        return out;
    };
    const std::vector<const cfg_node_t *> of_a = children(a);
    const std::vector<const cfg_node_t *> of_b = children(b);
    // The counts are compared first because the loop below only looks for partners of a's
    // references; extra ones in b would go unnoticed. Order does not matter.
    if (of_a.size() != of_b.size())
        return false;
    for (const cfg_node_t *ra : of_a) {
        bool found = false;
        for (const cfg_node_t *rb : of_b)
            found = found || SameOutputParams(ra, rb);
        if (!found)
            return false;
    }
    return true;
}
