// The ZT620E work-cycle step dialog (zt620e_step_dialog.h).
#include "climate/zt620e_step_dialog.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>


#include "climate/climate_string_ids.h"
#include "device/device_generic.h"
#include "device/device_host.h"
#include "ui/message_box.h"
#include "ui/strings.h"
#include "ui_zt620e_step_dialog.h"

CDialogZT620ESchedulerItem::CDialogZT620ESchedulerItem(QWidget *parent)
    : vqxw::dialog(IDD, parent), form_(new Ui::CDialogZT620ESchedulerItem)
{
    form_->setupUi(this);
    m_startFolder = DeviceDataSubfolder(QStringLiteral("settings"));
    // Digits only, as a number edit.
    form_->id2024->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), form_->id2024));
    connect(form_->id2423, &QPushButton::clicked, this, [this] { OnChooseFile(); });
    ConnectButtons();
}

CDialogZT620ESchedulerItem::~CDialogZT620ESchedulerItem() = default;

// Serves both directions: members to fields for showing, fields to members on UpdateData(true).
void CDialogZT620ESchedulerItem::DoDataExchange(vqxw::data_exchange &dx)
{
    // The validator stops letters but lets 0 or 99999 through; the range given here is what
    // refuses them.
    dx.text(form_->id2024, m_duration, kMinDuration, kMaxDuration);
    dx.text(form_->id2422, m_file);
}

void CDialogZT620ESchedulerItem::OnChooseFile()
{
    // Takes the typed duration into m_duration first; one out of range ends here, before the file
    // dialog opens.
    if (!UpdateData(true))
        return;
    const QString path = DeviceChooseFileIn(this, vqxw::load_string(vqxw::IDS_ZT620E_STEP_CHOOSE_TITLE),
                                            vqxw::load_string(vqxw::IDS_ZT620E_SET_FILTER), m_startFolder);
    // No file was chosen, so the earlier path stays in both the member and the field.
    if (path.isEmpty())
        return;
    m_file = path;
    form_->id2422->setText(m_file);
}

void CDialogZT620ESchedulerItem::OnOK()
{
    if (!UpdateData(true))
        return;
    // Checked only once the duration has passed. Returning without EndDialog keeps the dialog open
    // for another try.
    if (m_file.isEmpty()) {
        vqxw::message_box(this, vqxw::load_string(vqxw::IDS_ZT620E_STEP_NO_FILE), QString(),
                          vqxw::MB_OK | vqxw::MB_ICONERROR);
        return;
    }
    EndDialog(vqxw::IDOK);
}

#include "moc_zt620e_step_dialog.cpp"
