/*
 * Fills a combo box with the configuration's alarm outputs and returns the chosen output's id
 * together with the own-settings flag. OnInitDialog builds the list with its signals blocked;
 * later choices go through OnOutputChosen, which adjusts the own-settings box to the output's
 * type, and UpdateOkText keeps the button's text in step with that box. Nothing is written to the
 * configuration here: OnOK only fills the result members.
 */
#include "alarmcond/alarm_out_add_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QSignalBlocker>

#include <cstring>

#include "alarmcond/alarm_config_texts.h"
#include "alarmcond/alarmcond_string_ids.h"
#include "srvcfg/site_config_tree.h"
#include "ui/message_box.h"
#include "ui/strings.h"
#include "ui_alarm_out_add_dialog.h"

namespace {

// The outputs a periodical report can send: e-mail and SMS.
bool alarmoutadd_report_kind(const char *type)
{
    // An output whose type is not known is left out of a report's list; strcmp must not be given a
    // null pointer.
    if (type == nullptr)
        return false;
    for (const char *k : {"email", "GSM", "ZT424SMS", "ZT438SMS"})
        if (std::strcmp(k, type) == 0)
            return true;
    return false;
}

} // namespace

CDialogConfigAlarmOutAdd::CDialogConfigAlarmOutAdd(QWidget *parent)
    : vqxw::dialog(IDD, parent), form_(new Ui::CDialogConfigAlarmOutAdd)
{
    form_->setupUi(this);
    ConnectButtons();
    connect(form_->id3362, &QComboBox::currentIndexChanged, this, [this] { OnOutputChosen(); });
    connect(form_->id3363, &QCheckBox::toggled, this, [this] { UpdateOkText(); });
}

CDialogConfigAlarmOutAdd::~CDialogConfigAlarmOutAdd() = default;

void CDialogConfigAlarmOutAdd::OnInitDialog()
{
    vqxw::dialog::OnInitDialog();
    QComboBox *list = form_->id3362;
    {
        // The first item added to an empty combo box becomes current. Unblocked, that would run
        // OnOutputChosen for an output nobody chose, which could clear the own-settings box.
        const QSignalBlocker quiet(list);
        list->clear();
        form_->id3363->setChecked(m_ownSettings);
        if (m_config != nullptr) {
            const cfg_node_t *tree = m_config->Tree();
            const bool report = m_kind == "periodical_report";
            cfg_iter_t it;
            if (cfg_children_begin(tree, "alarm/out", &it)) {
                while (auto *out = static_cast<const cfg_node_t *>(cfg_iter_next_item(&it))) {
                    const int id = cfg_get_int(tree, out, "id", 0);
                    if (report &&
                        !alarmoutadd_report_kind(m_config->GetAlarmOutputType(static_cast<unsigned>(id))))
                        continue;
                    const char *name = cfg_get_value(tree, out, "name");
                    list->addItem(QString::fromUtf8(name != nullptr ? name : ""), id);
                }
            }
        }
        // The list keeps its texts sorted, as a sorted combo box does.
        list->model()->sort(0);
        // Nothing is preselected for a new reference, so OnOK can tell that no choice was made.
        list->setCurrentIndex(-1);
        if (m_outputId != 0) {
            // Looked up by the id in the item data, since sorting has moved the rows away from the
            // tree's order.
            list->setCurrentIndex(list->findData(m_outputId));
            list->setEnabled(false); // an existing reference keeps its output
        }
    }
    UpdateOkText();
}

void CDialogConfigAlarmOutAdd::OnOutputChosen()
{
    QComboBox *list = form_->id3362;
    // Stays null when no row is current or there is no configuration.
    const char *type = nullptr;
    if (m_config != nullptr && list->currentIndex() >= 0)
        type = m_config->GetAlarmOutputType(
            static_cast<unsigned>(list->itemData(list->currentIndex()).toInt()));
    if (!AcceptsOutputParams(type)) {
        form_->id3363->setChecked(false);
        form_->id3363->setEnabled(false);
    } else {
        form_->id3363->setEnabled(true);
    }
    UpdateOkText();
}

void CDialogConfigAlarmOutAdd::UpdateOkText()
{
    form_->id1->setText(vqxw::load_string(form_->id3363->isChecked() ? vqxw::IDS_ALARM_OUT_ADD_NEXT
                                                                     : vqxw::IDS_ALARM_OUT_ADD_OK));
}

void CDialogConfigAlarmOutAdd::OnOK()
{
    // The caller reads the results only after IDOK, so the flag can be stored ahead of the check
    // below.
    m_ownSettings = form_->id3363->isChecked();
    QComboBox *list = form_->id3362;
    if (list->currentIndex() < 0) {
        vqxw::message_box(this, vqxw::load_string(vqxw::IDS_ALARM_OUT_NOT_CHOSEN), QString(),
                          vqxw::MB_OK | vqxw::MB_ICONWARNING);
        return;
    }
    // The result is the output's id, not its row: row 0 may well hold id 7.
    m_outputId = list->itemData(list->currentIndex()).toInt();
    EndDialog(vqxw::IDOK);
}

#include "moc_alarm_out_add_dialog.cpp"
