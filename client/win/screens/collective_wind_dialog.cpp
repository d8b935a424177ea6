/*
 * Moves the two wind rose flags between the dialog's members and its form, in both directions
 * through one method.
 */
#include "screens/collective_wind_dialog.h"

#include <QCheckBox>
#include <QRadioButton>

#include "ui/ddx.h"
#include "ui_collective_wind_dialog.h"

CDialogCollectiveWindConfig::CDialogCollectiveWindConfig(QWidget *parent)
    : vqxw::dialog(IDD, parent), form_(new Ui::CDialogCollectiveWindConfig)
{
    form_->setupUi(this);
    ConnectButtons();
}

CDialogCollectiveWindConfig::~CDialogCollectiveWindConfig() = default;

void CDialogCollectiveWindConfig::DoDataExchange(vqxw::data_exchange &dx)
{
    // Both radio buttons derive from one flag: m_show_inverted 1 checks 3242 and clears 3241.
    // Saving reads 3242 alone.
    bool to = m_show_inverted != 0, from = !to, value = m_show_value != 0;
    dx.check(form_->id3241, from);
    dx.check(form_->id3242, to);
    dx.check(form_->id3243, value);
    if (dx.saving()) {
        m_show_inverted = form_->id3242->isChecked() ? 1 : 0;
        m_show_value = value ? 1 : 0;
    }
}

#include "moc_collective_wind_dialog.cpp"
