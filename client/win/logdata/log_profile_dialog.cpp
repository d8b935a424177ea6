#include "logdata/log_profile_dialog.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include "controls/client_config.h"
#include "logdata/logdata_string_ids.h"
#include "ui/message_box.h"
#include "ui/strings.h"
#include "ui_log_profile_dialog.h"

CDialogLogDataProfileSave::CDialogLogDataProfileSave(QWidget *parent)
    : vqxw::dialog(IDD, parent), form_(new Ui::CDialogLogDataProfileSave)
{
    form_->setupUi(this);
    ConnectButtons();
    connect(form_->id1081, &QLineEdit::textChanged, this, [this] { UpdateOk(); });
}

CDialogLogDataProfileSave::~CDialogLogDataProfileSave() = default;

void CDialogLogDataProfileSave::DoDataExchange(vqxw::data_exchange &dx) { dx.text(form_->id1081, m_name); }

void CDialogLogDataProfileSave::OnInitDialog()
{
    vqxw::dialog::OnInitDialog();
    UpdateOk();
}

void CDialogLogDataProfileSave::UpdateOk() { form_->id1->setEnabled(!form_->id1081->text().isEmpty()); }

CLogProfileChooser::CLogProfileChooser(log_profile_kind kind, QComboBox *list, QPushButton *remove,
                                       CClientConfig *config)
    : kind_(kind), list_(list), remove_(remove), config_(config)
{
}

int CLogProfileChooser::FindPrefix(const QString &name) const
{
    if (name.isEmpty()) return -1;
    for (int i = 0; i < list_->count(); ++i)
        if (list_->itemText(i).startsWith(name, Qt::CaseInsensitive)) return i;
    return -1;
}

void CLogProfileChooser::AddSorted(const QString &name)
{
    int at = 0;
    while (at < list_->count() && QString::compare(list_->itemText(at), name, Qt::CaseInsensitive) <= 0) ++at;
    list_->insertItem(at, name);
    list_->setCurrentIndex(at);
}

void CLogProfileChooser::Fill(const std::string &site, const QString &current)
{
    current_ = current;
    list_->clear();
    for (const std::string &name : ListLogProfiles(*config_, kind_, site)) {
        const QString text = QString::fromStdString(name);
        int at = 0;
        while (at < list_->count() && QString::compare(list_->itemText(at), text, Qt::CaseInsensitive) <= 0) ++at;
        list_->insertItem(at, text);
    }
    const int found = FindPrefix(current_);
    list_->setCurrentIndex(found);
    if (found >= 0)
        remove_->setEnabled(true);
    else
        ClearProfileSelection();
}

QString CLogProfileChooser::SelectedName() const
{
    return list_->currentIndex() >= 0 ? list_->currentText() : QString();
}

QString CLogProfileChooser::ResultName() const { return SelectedName(); }

bool CLogProfileChooser::LoadSelected(log_profile_t *out)
{
    remove_->setEnabled(list_->currentIndex() >= 0);
    if (list_->currentIndex() < 0) return false;
    const std::string path = FindLogProfile(*config_, kind_, SelectedName().toStdString());
    return !path.empty() && ReadLogProfile(*config_, path, out);
}

void CLogProfileChooser::ClearProfileSelection()
{
    if (list_->currentIndex() >= 0) current_ = list_->currentText();
    list_->setCurrentIndex(-1);
    remove_->setEnabled(false);
}

bool CLogProfileChooser::Save(QWidget *parent, const std::function<log_profile_t()> &content)
{
    CDialogLogDataProfileSave name_dialog(parent);
    name_dialog.m_name = list_->currentIndex() >= 0 ? list_->currentText() : current_;
    if (name_dialog.DoModal() != vqxw::IDOK) return false;
    const QString name = name_dialog.m_name;
    const std::string replaced = FindLogProfile(*config_, kind_, name.toStdString());
    if (!replaced.empty()) {
        const int answer =
            vqxw::message_box(parent, vqxw::format_string(vqxw::IDS_LOG_PROFILE_EXISTS, name), QString(),
                              vqxw::MB_YESNO | vqxw::MB_ICONQUESTION);
        if (answer != vqxw::IDYES) return false;
    }
    log_profile_t profile = content();
    profile.name = name.toStdString();
    const std::time_t now = clock ? clock() : std::time(nullptr);
    if (SaveLogProfile(*config_, kind_, profile, replaced, now, nullptr) != 0) return false;
    config_->Save(false);
    const int listed = replaced.empty() ? -1 : FindPrefix(name);
    if (listed >= 0)
        list_->setCurrentIndex(listed);
    else
        AddSorted(name);
    remove_->setEnabled(true);
    return true;
}

bool CLogProfileChooser::Delete(QWidget *parent)
{
    const int selected = list_->currentIndex();
    if (selected < 0) return false;
    const QString name = list_->itemText(selected);
    if (vqxw::message_box(parent, vqxw::format_string(vqxw::IDS_LOG_PROFILE_DELETE_ASK, name), QString(),
                          vqxw::MB_YESNO | vqxw::MB_ICONQUESTION) != vqxw::IDYES)
        return false;
    if (!DeleteLogProfile(*config_, kind_, name.toStdString())) return false;
    config_->Save(false);
    list_->removeItem(selected);
    list_->setCurrentIndex(-1);
    ClearProfileSelection();
    remove_->setEnabled(false);
    return true;
}

#include "moc_log_profile_dialog.cpp"
