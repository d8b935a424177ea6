// The radio route's preceding-device dialog (config_smesh_prev.h).
#include "loggers/config_smesh_prev.h"

#include <QComboBox>
#include <QLabel>

#include "devcfg/device_smesh_page.h"
#include "loggers/loggers_string_ids.h"
#include "ui/strings.h"
#include "ui_config_smesh_prev.h"

CConfigSmeshPrev::CConfigSmeshPrev(QWidget *parent)
    : vqxw::dialog(IDD, parent), form_(new Ui::CConfigSmeshPrev)
{
    form_->setupUi(this);
    ConnectButtons();
}

CConfigSmeshPrev::~CConfigSmeshPrev() = default;

void CConfigSmeshPrev::OnInitDialog()
{
    form_->id2649->setText(vqxw::format_string(vqxw::IDS_SMESH_PREV_CONFIGURED, m_configured));
    QComboBox *list = form_->id2667;
    list->clear();
    list->addItem(vqxw::load_string(vqxw::IDS_SMESH_PREV_INTERFACE), 0);
    int selected = m_preceding == 0 ? 0 : -1;
    for (int address : m_loggers) {
        if (address == m_configured)
            continue;
        list->addItem(vqxw::format_string(vqxw::IDS_SMESH_PREV_LOGGER, address), address);
        if (address == m_preceding && selected < 0)
            selected = list->count() - 1;
    }
    list->setCurrentIndex(selected);
    vqxw::dialog::OnInitDialog();
}

void CConfigSmeshPrev::OnOK()
{
    const int index = form_->id2667->currentIndex();
    if (index < 0)
        return;
    m_preceding = form_->id2667->itemData(index).toInt();
    EndDialog(vqxw::IDOK);
}

void LoggersRegisterSmeshPrev()
{
    DeviceSetRelayDialog([](QWidget *parent, int serial, int *relay,
                            const std::vector<smesh_logger_t> &loggers) {
        CConfigSmeshPrev dialog(parent);
        dialog.m_configured = serial;
        dialog.m_preceding = *relay;
        for (const smesh_logger_t &l : loggers)
            dialog.m_loggers.push_back(l.serial);
        if (dialog.DoModal() != vqxw::IDOK)
            return false;
        *relay = dialog.m_preceding;
        return true;
    });
}

void LoggersUnregisterSmeshPrev() { DeviceSetRelayDialog({}); }

#include "moc_config_smesh_prev.cpp"
