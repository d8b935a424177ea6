/*
 * Lets the operator name a folder in place of one that was not found. The fields set by the caller
 * before DoModal fill the form, OnBrowse may replace the text in the box, and OnOK copies that
 * text to m_folder once it passes its checks.
 */
#include "srvcfg/directory_dialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "controls/controls_string_ids.h"
#include "controls/folder_dialog.h"
#include "srvcfg/config_page_util.h"
#include "srvcfg/srvcfg_string_ids.h"
#include "ui/message_box.h"
#include "ui/strings.h"
#include "ui_directory_dialog.h"

CDialogConfigDirectory::CDialogConfigDirectory(QWidget *parent)
    : vqxw::dialog(IDD, parent), form_(new Ui::CDialogConfigDirectory)
{
    form_->setupUi(this);
    ConnectButtons();
    connect(form_->id6045, &QPushButton::clicked, this, [this] { OnBrowse(); });
}

CDialogConfigDirectory::~CDialogConfigDirectory() = default;

void CDialogConfigDirectory::OnInitDialog()
{
    SrvCfgSetBold(form_->id6040);
    if (!m_title.isEmpty())
        form_->id6040->setText(m_title);
    form_->id6042->setText(m_oldFolder);
    form_->id6044->setText(m_folder);
}

void CDialogConfigDirectory::OnBrowse()
{
    // The chooser starts from the text now in the box, so a path typed by hand counts even before
    // OK.
    CPathDialog chooser(vqxw::load_string(vqxw::IDS_CHOOSE_FOLDER),
                        vqxw::load_string(vqxw::IDS_CURRENT_FOLDER), form_->id6044->text(), this);
    if (chooser.DoModal() == 1)
        form_->id6044->setText(chooser.GetPathName());
}

void CDialogConfigDirectory::OnOK()
{
    const QString folder = form_->id6044->text();
    if (folder.isEmpty()) {
        vqxw::message_box(this, vqxw::load_string(vqxw::IDS_SRVCFG_CHOOSE_FOLDER), QString(),
                          vqxw::MB_OK);
        return;
    }
    // A result other than 0 keeps the dialog open with m_folder unchanged.
    if (CPathDialog::MakeSureFolderExists(folder, this) != 0)
        return;
    m_folder = folder;
    EndDialog(vqxw::IDOK);
}

#include "moc_directory_dialog.cpp"
