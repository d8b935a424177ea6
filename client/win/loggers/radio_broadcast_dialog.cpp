// The radio network's broadcast search (radio_broadcast_dialog.h).
#include "loggers/radio_broadcast_dialog.h"

#include <QFont>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QtEndian>

#include "device/device_generic.h"
#include "loggers/loggers_string_ids.h"
#include "records/radio_logger_records.h"
#include "site/site.h"
#include "ui/strings.h"
#include "ui_radio_broadcast_dialog.h"

CDialogZT516Broadcast::CDialogZT516Broadcast(CDeviceGeneric &device,
                                             std::function<bool()> connected,
                                             const radio_search_model_t &model, QWidget *parent)
    : vqxw::dialog(model.template_id, parent), device_(device), connected_(std::move(connected)),
      model_(model), form_(new Ui::CDialogZT516Broadcast)
{
    form_->setupUi(this);
    ConnectButtons();
    connect(form_->id2341, &QPushButton::clicked, this, [this] { OnRefresh(); });
}

CDialogZT516Broadcast::~CDialogZT516Broadcast() = default;

QTableWidget *CDialogZT516Broadcast::List() const { return form_->id2807; }

void CDialogZT516Broadcast::OnInitDialog()
{
    QTableWidget *list = form_->id2807;
    QHeaderView *header = list->horizontalHeader();
    QFont bold = header->font();
    bold.setBold(true);
    header->setFont(bold);
    header->setSectionsClickable(false);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    list->setHorizontalHeaderLabels({vqxw::load_string(vqxw::IDS_RADIO_SEARCH_ADDRESS),
                                     vqxw::load_string(vqxw::IDS_RADIO_SEARCH_LEVELS)});
    SizeColumns();
    setWindowTitle(device_.GetName() + QStringLiteral(" - ") + windowTitle());
    vqxw::dialog::OnInitDialog();
}

void CDialogZT516Broadcast::SizeColumns()
{
    // A quarter and three quarters of the list's width, less 20 pixels.
    QTableWidget *list = form_->id2807;
    const int w = list->viewport()->width();
    list->setColumnWidth(0, (w - 20) / 4);
    list->setColumnWidth(1, 3 * ((w - 20) / 4));
}

void CDialogZT516Broadcast::showEvent(QShowEvent *event)
{
    vqxw::dialog::showEvent(event);
    SizeColumns();
}

void CDialogZT516Broadcast::InsertAnswer(int address, int logger_level, int base_level)
{
    QTableWidget *list = form_->id2807;
    std::vector<int> addresses;
    for (int r = 0; r < list->rowCount(); ++r)
        addresses.push_back(list->item(r, 0)->text().toInt());
    const int row = RadioSearchRowFor(addresses, address);
    list->insertRow(row);
    list->setItem(row, 0, new QTableWidgetItem(QString::number(address)));
    list->setItem(row, 1, new QTableWidgetItem(QStringLiteral("%1/%2").arg(logger_level).arg(base_level)));
}

int RadioSearchRowFor(const std::vector<int> &addresses, int address)
{
    int row = 0;
    while (row < static_cast<int>(addresses.size()) && addresses[size_t(row)] <= address)
        ++row;
    return row;
}

void CDialogZT516Broadcast::CancelSearch()
{
    if (!connected_())
        return;
    device_.RequestRecords(false, vqxw::IDS_RADIO_REQ_SEARCH_END,
                           {model_.cancel_function, 0, nullptr, 0, nullptr}, nullptr, 0, nullptr,
                           0, this);
}

void CDialogZT516Broadcast::Close(int result)
{
    CancelSearch();
    EndDialog(result);
}

void CDialogZT516Broadcast::OnOK() { Close(vqxw::IDOK); }
void CDialogZT516Broadcast::OnCancel() { Close(vqxw::IDCANCEL); }

void CDialogZT516Broadcast::OnRefresh()
{
    form_->id2341->setEnabled(false);
    form_->id2807->setRowCount(0);
    CancelSearch();
    if (!connected_())
        return Close(vqxw::IDCANCEL);
    const device_request_row_t row{model_.search_function, 0, nullptr,
                                   sizeof(vqxc_radio_search_reply_t),
                                   vqxc_radio_search_reply_serialize};
    for (int answers = 0;; ++answers) {
        if (answers == kRadioSearchMaxAnswers) {
            // The server may hold more: the search is ended in the devices here.
            CancelSearch();
            break;
        }
        vqxc_radio_search_reply_t reply{};
        if (device_.RequestRecords(true, vqxw::IDS_RADIO_REQ_SEARCH, row, nullptr, 0, &reply,
                                   sizeof reply, this) != 1) {
            // A failed or cancelled request: the search stops (the dialog closes when the site
            // went away).
            if (!connected_())
                return Close(vqxw::IDCANCEL);
            break;
        }
        const uint16_t address = qFromLittleEndian<uint16_t>(reply.bytes);
        if (address == 0)
            break;
        InsertAnswer(address, qFromLittleEndian<int16_t>(reply.bytes + 2),
                     qFromLittleEndian<int16_t>(reply.bytes + 4));
        if (!connected_())
            return Close(vqxw::IDCANCEL);
    }
    form_->id2341->setEnabled(true);
}

int RadioRunBroadcast(CDeviceGeneric &device, const radio_search_model_t &model)
{
    CSite *site = device.Site();
    CDialogZT516Broadcast dialog(device, [site] { return site != nullptr && site->IsConnected(); },
                                 model);
    dialog.DoModal();
    return 1;
}

#include "moc_radio_broadcast_dialog.cpp"
