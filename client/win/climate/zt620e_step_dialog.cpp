// The ZT620E work-cycle step dialog (zt620e_step_dialog.h).
#include "climate/zt620e_step_dialog.h"

#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>

#include <mutex>

#include "climate/climate_string_ids.h"
#include "device/device_host.h"
#include "ui/message_box.h"
#include "ui/strings.h"
#include "ui_zt620e_step_dialog.h"

namespace {

std::mutex g_step_chooser_lock;
zt620e_step_file_chooser_t g_step_chooser;

QString zt620e_step_choose(QWidget *parent, const QString &title, const QString &folder, const QString &filter)
{
    zt620e_step_file_chooser_t chooser;
    {
        std::lock_guard<std::mutex> hold(g_step_chooser_lock);
        chooser = g_step_chooser;
    }
    if (chooser)
        return chooser(parent, title, folder, filter);
    // The open dialog gives an existing file only.
    return QFileDialog::getOpenFileName(parent, title, folder, filter);
}

} // namespace

void Zt620eSetStepFileChooser(zt620e_step_file_chooser_t chooser)
{
    std::lock_guard<std::mutex> hold(g_step_chooser_lock);
    g_step_chooser = std::move(chooser);
}

QString Zt620eStepStartFolder(bool separate_data, const QString &data_dir)
{
    if (!separate_data || data_dir.isEmpty())
        return QString();
    return data_dir + QStringLiteral("/settings");
}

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

void CDialogZT620ESchedulerItem::DoDataExchange(vqxw::data_exchange &dx)
{
    dx.text(form_->id2024, m_duration, kMinDuration, kMaxDuration);
    dx.text(form_->id2422, m_file);
}

void CDialogZT620ESchedulerItem::OnChooseFile()
{
    if (!UpdateData(true))
        return;
    const QString path = zt620e_step_choose(this, vqxw::load_string(vqxw::IDS_ZT620E_STEP_CHOOSE_TITLE),
                                            m_startFolder, vqxw::load_string(vqxw::IDS_ZT620E_SET_FILTER));
    if (path.isEmpty())
        return;
    m_file = path;
    form_->id2422->setText(m_file);
}

void CDialogZT620ESchedulerItem::OnOK()
{
    if (!UpdateData(true))
        return;
    if (m_file.isEmpty()) {
        vqxw::message_box(this, vqxw::load_string(vqxw::IDS_ZT620E_STEP_NO_FILE), QString(),
                          vqxw::MB_OK | vqxw::MB_ICONERROR);
        return;
    }
    EndDialog(vqxw::IDOK);
}

#include "moc_zt620e_step_dialog.cpp"
