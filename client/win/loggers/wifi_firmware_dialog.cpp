/*
 * Runs the dialog that asks the server to update a Wi-Fi module's firmware and then checks what
 * became of the module's settings. The two functions at the end cast the device to its model and
 * open the dialog modally. Each public constructor hands the private one a form id, the logger's
 * name and a call that starts the update, so the rest needs only CDeviceGeneric. The block passed
 * in is kept as the state before the update. OnUpdate starts the update, reads the block again,
 * compares it with the kept one and then shows the version and the log.
 */
#include "loggers/wifi_firmware_dialog.h"

#include <QFont>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include <cstring>

#include "loggers/loggers_string_ids.h"
#include "loggers/wifi_config_sheet.h"
#include "ui/message_box.h"
#include "ui/strings.h"
#include "ui_wifi_firmware_dialog.h"

namespace {

// The version is held in hundredths: 412 gives "4.12" and 405 gives "4.05".
QString wfd_version(const vqxc_zt512_wifi_t &w)
{
    const int version = wifi_block_u16(w, WIFI_VERSION);
    return QString::asprintf("%d.%02d", version / 100, version % 100);
}

} // namespace

CDialogZT512Firmware::CDialogZT512Firmware(CDeviceGeneric &device, unsigned template_id, QString name,
                                           std::function<bool(QWidget *, vqxc_zt512_fw_reply_t *)> start, int logger,
                                           const vqxc_zt512_wifi_t &wifi, QWidget *parent)
    : vqxw::dialog(template_id, parent), form_(new Ui::CDialogZT512Firmware), device_(device), name_(std::move(name)),
      start_(std::move(start)), logger_(logger), wifi_(wifi)
{
    form_->setupUi(this);
    // Taken before OnInitDialog puts the logger's name in front of it.
    caption_ = windowTitle();
    ConnectButtons();
    for (QLabel *label : {form_->id2303, form_->id2306}) {
        QFont bold = label->font();
        bold.setBold(true);
        label->setFont(bold);
    }
    connect(form_->id3479, &QPushButton::clicked, this, [this] { OnUpdate(); });
}

CDialogZT512Firmware::CDialogZT512Firmware(CDeviceZT512 &device, int logger, const vqxc_zt512_wifi_t &wifi,
                                           QWidget *parent)
    : CDialogZT512Firmware(device, IDD, device.GetLoggerName(nullptr, logger),
                           [&device](QWidget *p, vqxc_zt512_fw_reply_t *r) { return device.StartServerFirmwareUpdate(p, r); },
                           logger, wifi, parent)
{
}

CDialogZT512Firmware::CDialogZT512Firmware(CDeviceZT527 &device, int logger, const vqxc_zt512_wifi_t &wifi,
                                           QWidget *parent)
    : CDialogZT512Firmware(device, 3177, device.GetLoggerName(nullptr, logger),
                           [&device](QWidget *p, vqxc_zt512_fw_reply_t *r) { return device.StartServerFirmwareUpdate(p, r); },
                           logger, wifi, parent)
{
    // Replaces the form's own title, which the delegated constructor has stored; OnInitDialog
    // builds the window title from this one.
    caption_ = vqxw::load_string(vqxw::IDS_WIFI_FW_CAPTION_527);
}

CDialogZT512Firmware::~CDialogZT512Firmware() = default;

void CDialogZT512Firmware::OnInitDialog()
{
    vqxw::dialog::OnInitDialog();
    setWindowTitle(name_ + QStringLiteral(" - ") + caption_);
    form_->id2303->setText(QString::number(logger_));
    form_->id2306->setText(wfd_version(wifi_));
}

void CDialogZT512Firmware::OnUpdate()
{
    auto reply = std::make_unique<vqxc_zt512_fw_reply_t>();
    // For the ZT512 the result is true also when the user declined; the reply is then still zeroed
    // and the log stays empty.
    if (!start_(this, reply.get())) {
        vqxw::message_box(this, vqxw::load_string(vqxw::IDS_WIFI_FW_READ_ERROR), QString(), vqxw::MB_OK);
        return;
    }
    vqxc_zt512_wifi_t now{};
    if (!device_.ReadSettingsRecord(ZT512_FN_WIFI_READ, vqxc_zt512_wifi_serialize, &now)) {
        // Nothing is compared with a block that was not read, nor written back.
        vqxw::message_box(this, vqxw::load_string(vqxw::IDS_WIFI_FW_READ_ERROR), QString(), vqxw::MB_OK);
    } else {
        // Only the 64 bytes from WIFI_SSID decide, as other parts of the block, such as the
        // version, may rightly differ after an update. The whole kept block is written back.
        if (std::memcmp(now.block + WIFI_SSID, wifi_.block + WIFI_SSID, 64) != 0 &&
            !device_.WriteSettingsRecord(ZT512_FN_WIFI_WRITE, vqxc_zt512_wifi_serialize, wifi_))
            vqxw::message_box(this, vqxw::load_string(vqxw::IDS_WIFI_FW_RESTORE_ERROR), QString(),
                              vqxw::MB_OK | vqxw::MB_ICONERROR);
        // Shown even when the write above failed. wifi_ stays as it was, so another update is
        // again compared with the first block.
        form_->id2306->setText(wfd_version(now));
    }
    // fromUtf8 reads up to a terminator, which a completely filled log would not have.
    reply->log[sizeof reply->log - 1] = '\0';
    form_->id3503->setPlainText(QString::fromUtf8(reply->log));
}

void Zt512RunFirmwareDialog(CDeviceGeneric &device, int logger, const vqxc_zt512_wifi_t &wifi)
{
    auto *panel = dynamic_cast<CDeviceZT512 *>(&device);
    if (panel == nullptr)
        return;
    CDialogZT512Firmware dialog(*panel, logger, wifi);
    dialog.DoModal();
}

void Zt527RunFirmwareDialog(CDeviceGeneric &device, int logger, const vqxc_zt512_wifi_t &wifi)
{
    auto *system = dynamic_cast<CDeviceZT527 *>(&device);
    if (system == nullptr)
        return;
    CDialogZT512Firmware dialog(*system, logger, wifi);
    dialog.DoModal();
}

#include "moc_wifi_firmware_dialog.cpp"
