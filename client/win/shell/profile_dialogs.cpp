#include "shell/profile_dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

#include "shell/shell_string_ids.h"
#include "ui/message_box.h"
#include "ui/strings.h"
#include "ui_profile_name_dialog.h"
#include "ui_profile_replace_dialog.h"

namespace {

constexpr int kProposalLimit = 1000;

} // namespace

CDialogProfileViewName::CDialogProfileViewName(const QStringList &existing, QWidget *parent)
    : vqxw::dialog(IDD, parent), form_(new Ui::CDialogProfileViewName), existing_(existing)
{
    form_->setupUi(this);
    ConnectButtons();
}

CDialogProfileViewName::~CDialogProfileViewName() = default;

QString CDialogProfileViewName::ProposeName(const QStringList &existing)
{
    const QString base = vqxw::load_string(vqxw::IDS_PROFILE_VIEW_PROPOSAL);
    QString name;
    for (int i = 1; i <= kProposalLimit; ++i) {
        name = base + QString::number(i);
        if (!existing.contains(name, Qt::CaseSensitive))
            break;
    }
    return name;
}

void CDialogProfileViewName::DoDataExchange(vqxw::data_exchange &dx)
{
    dx.text(form_->id1861, m_name);
    bool on = m_default != 0;
    dx.check(form_->id2927, on);
    m_default = on ? 1 : 0;
}

void CDialogProfileViewName::OnInitDialog()
{
    if (m_name.isEmpty())
        m_name = ProposeName(existing_);
    else
        m_checkUnique = 0;
    vqxw::dialog::OnInitDialog();
    form_->id1861->setFocus();
    form_->id1861->selectAll();
}

void CDialogProfileViewName::OnOK()
{
    if (!UpdateData(true))
        return;
    m_name = m_name.trimmed();
    if (m_name.isEmpty()) {
        vqxw::message_box(this, vqxw::load_string(vqxw::IDS_PROFILE_VIEW_NAME_EMPTY), QString(),
                          vqxw::MB_OK | vqxw::MB_ICONWARNING);
        form_->id1861->setFocus();
        return;
    }
    if (m_checkUnique != 0 && existing_.contains(m_name, Qt::CaseSensitive)) {
        vqxw::message_box(this, vqxw::load_string(vqxw::IDS_PROFILE_VIEW_NAME_TAKEN), QString(),
                          vqxw::MB_OK | vqxw::MB_ICONWARNING);
        form_->id1861->setFocus();
        return;
    }
    EndDialog(vqxw::IDOK);
}

CDialogProfileViewReplace::CDialogProfileViewReplace(const QStringList &names, QWidget *parent)
    : vqxw::dialog(IDD, parent), form_(new Ui::CDialogProfileViewReplace), names_(names)
{
    form_->setupUi(this);
    ConnectButtons();
}

CDialogProfileViewReplace::~CDialogProfileViewReplace() = default;

void CDialogProfileViewReplace::OnInitDialog()
{
    form_->id1705->clear();
    form_->id1705->addItems(names_);
    form_->id1705->setCurrentIndex(-1);
    vqxw::dialog::OnInitDialog();
}

void CDialogProfileViewReplace::OnOK()
{
    const QString name = form_->id1705->currentText().trimmed();
    if (name.isEmpty())
        return;
    m_name = name;
    EndDialog(vqxw::IDOK);
}

#include "moc_profile_dialogs.cpp"
