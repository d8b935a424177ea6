// The radio logger's channel finder (radio_finder_dialog.h).
#include "loggers/radio_finder_dialog.h"

#include <QLineEdit>
#include <QPushButton>

#include "device/device_generic.h"
#include "loggers/loggers_string_ids.h"
#include "loggers/zt516_device.h"
#include "site/site.h"
#include "ui/message_box.h"
#include "ui/strings.h"
#include "ui_radio_finder_dialog.h"

// Shows the channel of the radio interface beside the one a logger answers on, and can move the
// logger to the interface's channel. Opening the dialog runs a refresh, which sets found_ and
// logger_channel_; the channel change relies on both and does nothing until a search has found the
// logger. Both actions first check the connection, and check it again after some of their
// requests, since it can drop during a wait. The device is held by reference and must outlive the
// dialog.
CDialogZT516Finder::CDialogZT516Finder(CDeviceGeneric &device, uint16_t address,
                                       std::function<bool()> connected,
                                       std::function<std::optional<int>()> logger_state,
                                       const radio_finder_model_t &model, QWidget *parent)
    : vqxw::dialog(model.template_id, parent), device_(device), address_(address),
      connected_(std::move(connected)), logger_state_(std::move(logger_state)), model_(model),
      form_(new Ui::CDialogZT516Finder)
{
    form_->setupUi(this);
    ConnectButtons();
    connect(form_->id2341, &QPushButton::clicked, this, [this] { OnRefresh(); });
    connect(form_->id2342, &QPushButton::clicked, this, [this] { OnChangeChannel(); });
}

CDialogZT516Finder::~CDialogZT516Finder() = default;

void CDialogZT516Finder::OnInitDialog()
{
    // At this point windowTitle() is still the form's own caption, which becomes the end of the
    // new title.
    setWindowTitle(RadioAddressTitle(device_.GetName(), model_.address_format, address_,
                                     windowTitle()));
    vqxw::dialog::OnInitDialog();
    // The search starts with the dialog.
    OnRefresh();
}

// Only a result of 1 counts as success; the callers use the channel in settings only then.
bool CDialogZT516Finder::ReadInterface(vqxc_radio_interface_settings_t *settings, QWidget *parent)
{
    return device_.RequestRecords(false, vqxw::IDS_ZT516_REQ_READ_INTERFACE, model_.interface,
                                  nullptr, 0, settings, sizeof *settings, parent) == 1;
}

void CDialogZT516Finder::OnRefresh()
{
    if (!connected_())
        return EndDialog(vqxw::IDCANCEL);
    // Cleared before anything is asked, so a refresh that ends early cannot leave an older search
    // result usable for a channel change.
    found_ = false;
    vqxc_radio_interface_settings_t iface{};
    form_->id2356->setText(ReadInterface(&iface, this) ? QString::number(iface.channel)
                                                       : QStringLiteral("?"));
    const std::optional<int> state = logger_state_ ? logger_state_() : std::nullopt;
    // Both conditions are needed, the logger's state 1 and a device in order; otherwise the
    // channel is searched. The text is copied as it stands, so a failed interface read shows "?"
    // in both fields. found_ stays false here, as there is nothing to move.
    if (state && *state == 1 && device_.GetState().code == DEVICE_STATE_OK) {
        // It answered in the last poll: it works on the interface's channel.
        form_->id2355->setText(form_->id2356->text());
        return;
    }
    const vqxc_radio_address_t who{address_};
    vqxc_radio_channel_found_t reply{};
    // The search of every channel takes long: its wait offers Cancel (then nothing is found).
    if (device_.RequestRecords(true, model_.find_title, model_.find_channel, &who, sizeof who,
                               &reply, sizeof reply, this) != 1) {
        if (!connected_())
            return EndDialog(vqxw::IDCANCEL);
        // A failed or cancelled request is turned into an empty reply, so it takes the same path
        // as a search that found nothing.
        reply = {};
    }
    logger_channel_ = reply.channel;
    found_ = reply.found != 0;
    if (found_) {
        form_->id2355->setText(QString::number(logger_channel_));
        return;
    }
    vqxw::message_box(this, vqxw::load_string(vqxw::IDS_RADIO_CHANNEL_NOT_FOUND), QString(),
                      vqxw::MB_OK);
    form_->id2355->setText(QStringLiteral("?"));
}

void CDialogZT516Finder::OnChangeChannel()
{
    if (!connected_())
        return EndDialog(vqxw::IDCANCEL);
    vqxc_radio_interface_settings_t iface{};
    // found_ is tested first, so without a found logger no request is sent. The interface is read
    // anew because its channel may differ from the one shown at the last refresh.
    if (!found_ || !ReadInterface(&iface, nullptr))
        return;
    // With the interface on channel 3 and the logger found on 7, the request carries 3 first and 7
    // last; after success logger_channel_ becomes 3.
    const vqxc_radio_channel_request_t request{iface.channel, address_, 0, 1, logger_channel_};
    if (device_.RequestRecords(true, model_.change_title, model_.change_channel, &request,
                               sizeof request, nullptr, 0, this) == 1) {
        if (!connected_())
            return EndDialog(vqxw::IDCANCEL);
        logger_channel_ = iface.channel;
        form_->id2355->setText(QString::number(logger_channel_));
    } else {
        form_->id2355->setText(QStringLiteral("?"));
    }
    // Runs after a failed change too, so the interface's field is brought up to date either way.
    // The poll is asked for only when this read succeeds, and its own result is ignored.
    if (ReadInterface(&iface, nullptr)) {
        form_->id2356->setText(QString::number(iface.channel));
        device_.RequestRecords(false, vqxw::IDS_ZT516_REQ_REFRESH_LIST,
                               {ZT516_FN_POLL_NOW, 0, nullptr, 0, nullptr}, nullptr, 0, nullptr,
                               0);
    }
}

// The call blocks until the dialog closes, which keeps the references to device and model valid. A
// device without a site counts as not connected, so its dialog closes at the first refresh. The
// return value does not tell whether a channel was found or changed.
int RadioRunFinder(CDeviceGeneric &device, uint16_t address,
                   std::function<std::optional<int>()> logger_state,
                   const radio_finder_model_t &model)
{
    CSite *site = device.Site();
    CDialogZT516Finder dialog(device, address,
                              [site] { return site != nullptr && site->IsConnected(); },
                              std::move(logger_state), model);
    dialog.DoModal();
    return 1;
}

#include "moc_radio_finder_dialog.cpp"
