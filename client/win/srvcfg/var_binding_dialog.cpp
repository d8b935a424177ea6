/*
 * Collects a pair of variable names from two combo boxes. Run prepares the choices before the
 * dialog opens, OnInitDialog shows them, and OnOK copies the texts back into m_pair. The caller
 * sets m_site, m_config, m_addMode and m_pair before calling Run.
 */
#include "srvcfg/var_binding_dialog.h"

#include <QComboBox>
#include <QLineEdit>

#include "srvcfg/srvcfg_string_ids.h"
#include "ui/message_box.h"
#include "ui/strings.h"
#include "ui_var_binding_dialog.h"

namespace {

void binding_fill(QComboBox *box, const std::vector<std::string> &items, int selected)
{
    box->clear();
    for (const std::string &item : items)
        box->addItem(QString::fromStdString(item));
    box->setCurrentIndex(selected);
    // A negative index means no preselection; the edit text is emptied too, so that OnOK does not
    // pick up a leftover name.
    if (selected < 0)
        box->setEditText(QString());
}

} // namespace

CDialogConfigModifiedVarsEdit::CDialogConfigModifiedVarsEdit(QWidget *parent)
    : vqxw::dialog(IDD, parent), form_(new Ui::CDialogConfigModifiedVarsEdit)
{
    form_->setupUi(this);
    ConnectButtons();
}

CDialogConfigModifiedVarsEdit::~CDialogConfigModifiedVarsEdit() = default;

int CDialogConfigModifiedVarsEdit::Run()
{
    std::vector<srvcfg_site_var_t> vars;
    const bool table = SrvCfgSiteVariables(m_site, &vars);
    // A failed table read is passed on as null, which keeps it distinct from a table that was read
    // but has no variables.
    choices_ = SrvCfgBindingChoices(*m_config, table ? &vars : nullptr, m_addMode, m_pair.first,
                                    m_pair.second);
    if (choices_.controlled.empty()) {
        vqxw::message_box(this, vqxw::load_string(vqxw::IDS_SRVCFG_ALL_BOUND), QString(),
                          vqxw::MB_OK);
        return vqxw::IDCANCEL;
    }
    return DoModal();
}

void CDialogConfigModifiedVarsEdit::OnInitDialog()
{
    vqxw::dialog::OnInitDialog();
    binding_fill(form_->id4771, choices_.controlled, choices_.controlled_selected);
    binding_fill(form_->id4773, choices_.feeding, choices_.feeding_selected);
}

void CDialogConfigModifiedVarsEdit::OnOK()
{
    m_pair.first = form_->id4771->currentText().toStdString();
    m_pair.second = form_->id4773->currentText().toStdString();
    EndDialog(vqxw::IDOK);
}
