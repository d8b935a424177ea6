#include "loggers/zt514_gsm_pages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>

#include <cstring>

#include "loggers/loggers_string_ids.h"
#include "loggers/zt514_device.h"
#include "ui/strings.h"
#include "ui_zt514_gsm_page.h"
#include "ui_zt514_server_page.h"

namespace {

void zt514g_digits_only(QLineEdit *edit)
{
    static const QRegularExpression digits(QStringLiteral("\\d*"));
    edit->setValidator(new QRegularExpressionValidator(digits, edit));
}

} // namespace

// ---- "GSM" ------------------------------------------------------------------------------------

CDialogZT514DevConfigGSM::CDialogZT514DevConfigGSM(CDeviceZT514 &device,
                                                   vqxc_zt514_settings_t *settings,
                                                   const vqxc_zt514_logger_t *record,
                                                   QWidget *parent)
    : CDialogZT514DevConfigPage(IDD, device, settings, record, parent),
      form_(new Ui::CDialogZT514DevConfigGSM)
{
    form_->setupUi(this);
    form_->id1109->setEchoMode(QLineEdit::Password);
    form_->id3396->setEchoMode(QLineEdit::Password);
    zt514g_digits_only(form_->id1109);
    connect(form_->id3392, &QRadioButton::toggled, this, [this] { ModeRule(); });
    connect(form_->id3393, &QRadioButton::toggled, this, [this] { ModeRule(); });
    connect(form_->id3401, &QComboBox::currentIndexChanged, this,
            [this](int index) { OnOperator(index); });
}

CDialogZT514DevConfigGSM::~CDialogZT514DevConfigGSM()
{
    form_->id1109->clear();
    form_->id3396->clear();
}

void CDialogZT514DevConfigGSM::OnInitDialog()
{
    vqxw::property_page::OnInitDialog();
    const vqxc_zt514_settings_t &s = *settings_;
    form_->id1109->setText(Zt514SettingsText(s, VQXC_ZT514_S_PIN, ZT514S_PIN_WIDTH));
    form_->id3394->setText(Zt514SettingsText(s, Zt514TextAt(ZT514S_APN), ZT514S_TEXT_WIDTH));
    form_->id3395->setText(Zt514SettingsText(s, Zt514TextAt(ZT514S_APN_USER), ZT514S_TEXT_WIDTH));
    form_->id3396->setText(
        Zt514SettingsText(s, Zt514TextAt(ZT514S_APN_PASSWORD), ZT514S_TEXT_WIDTH));
    QLineEdit *const numbers[] = {form_->id3397, form_->id1068, form_->id1069, form_->id1070,
                                  form_->id1074};
    for (int i = 0; i < 5; ++i)
        numbers[i]->setText(Zt514SettingsText(s, Zt514NumberAt(i), ZT514S_NUMBER_WIDTH));
    if (UpToSmsTest()) {
        for (QWidget *w : {static_cast<QWidget *>(form_->id1070), static_cast<QWidget *>(form_->sms3),
                           static_cast<QWidget *>(form_->id1074), static_cast<QWidget *>(form_->sms4)})
            w->hide();
    }
    operators_ = Zt514Operators();
    {
        const QSignalBlocker quiet(form_->id3401);
        form_->id3401->clear();
        form_->id3401->addItem(vqxw::load_string(vqxw::IDS_ZT514CFG_NO_CHANGE));
        for (const zt514_operator_t &o : operators_)
            form_->id3401->addItem(o.name);
        form_->id3401->setCurrentIndex(0);
    }
    form_->id3393->setChecked(true);
    ModeRule();
}

void CDialogZT514DevConfigGSM::ModeRule()
{
    const bool automatic = form_->id3392->isChecked();
    form_->id3401->setEnabled(automatic);
    for (QLineEdit *e : {form_->id3394, form_->id3395, form_->id3396, form_->id3397})
        e->setEnabled(!automatic);
}

void CDialogZT514DevConfigGSM::OnOperator(int index)
{
    if (index < 1 || index > static_cast<int>(operators_.size()))
        return;
    const zt514_operator_t &o = operators_[static_cast<size_t>(index - 1)];
    form_->id3397->setText(o.smsc);
    form_->id3394->setText(o.apn);
    form_->id3395->setText(o.user);
    form_->id3396->setText(o.password);
}

bool CDialogZT514DevConfigGSM::OnKillActive()
{
    const QString pin = form_->id1109->text().trimmed();
    if (Zt514PinRefusal(pin) != 0)
        return Refuse(vqxw::load_string(vqxw::IDS_ZT514CFG_PIN));
    const bool old = UpToSmsTest();
    struct field_t {
        QLineEdit *edit;
        int at, width;
        bool shown;
    };
    const field_t fields[] = {
        {form_->id3394, Zt514TextAt(ZT514S_APN), ZT514S_TEXT_WIDTH, true},
        {form_->id3395, Zt514TextAt(ZT514S_APN_USER), ZT514S_TEXT_WIDTH, true},
        {form_->id3396, Zt514TextAt(ZT514S_APN_PASSWORD), ZT514S_TEXT_WIDTH, true},
        {form_->id3397, Zt514NumberAt(ZT514S_SMSC), ZT514S_NUMBER_WIDTH, true},
        {form_->id1068, Zt514NumberAt(ZT514S_SMS1), ZT514S_NUMBER_WIDTH, true},
        {form_->id1069, Zt514NumberAt(ZT514S_SMS1 + 1), ZT514S_NUMBER_WIDTH, true},
        {form_->id1070, Zt514NumberAt(ZT514S_SMS1 + 2), ZT514S_NUMBER_WIDTH, !old},
        {form_->id1074, Zt514NumberAt(ZT514S_SMS1 + 3), ZT514S_NUMBER_WIDTH, !old},
    };
    for (const field_t &f : fields)
        if (f.shown && !FitsOrRefuse(f.edit->text(), f.width, f.edit))
            return false;
    Zt514SetSettingsText(*settings_, VQXC_ZT514_S_PIN, ZT514S_PIN_WIDTH, pin);
    for (const field_t &f : fields)
        Zt514SetSettingsText(*settings_, f.at, f.width, f.shown ? f.edit->text() : QString());
    return true;
}

// ---- "Serwer" ---------------------------------------------------------------------------------

CDialogZT514DevConfigServer::CDialogZT514DevConfigServer(CDeviceZT514 &device,
                                                         vqxc_zt514_settings_t *settings,
                                                         const vqxc_zt514_logger_t *record,
                                                         QWidget *parent)
    : CDialogZT514DevConfigPage(IDD, device, settings, record, parent),
      form_(new Ui::CDialogZT514DevConfigServer)
{
    form_->setupUi(this);
    form_->id3307->setEchoMode(QLineEdit::Password);
    zt514g_digits_only(form_->id3266);
    connect(form_->id2920, &QCheckBox::toggled, this, [this] { ProxyRule(); });
    connect(form_->id3310, &QPushButton::clicked, this, [this] {
        form_->id3402->setText(Zt514RelayHost());
        form_->id3266->setText(QString::fromLatin1(kZt514RelayPort));
    });
}

CDialogZT514DevConfigServer::~CDialogZT514DevConfigServer() { form_->id3307->clear(); }

void CDialogZT514DevConfigServer::OnInitDialog()
{
    vqxw::property_page::OnInitDialog();
    const vqxc_zt514_settings_t &s = *settings_;
    form_->id3402->setText(Zt514SettingsText(s, Zt514TextAt(ZT514S_SERVER), ZT514S_TEXT_WIDTH));
    form_->id3266->setText(Zt514SettingsText(s, Zt514TextAt(ZT514S_PORT), ZT514S_TEXT_WIDTH));
    const bool proxy = s.image[VQXC_ZT514_S_PROXY] != 0 && s.image[ZT514S_PROXY_ON] != 0;
    if (proxy) {
        form_->id3308->setText(Zt514SettingsText(s, VQXC_ZT514_S_ACCOUNT, ZT514S_ACCOUNT_WIDTH));
        form_->id3307->setText(
            Zt514SettingsText(s, VQXC_ZT514_S_PASSWORD, ZT514S_PASSWORD_WIDTH));
    }
    form_->id2920->setChecked(proxy);
    ProxyRule();
}

void CDialogZT514DevConfigServer::ProxyRule()
{
    const bool on = form_->id2920->isChecked();
    form_->id3308->setEnabled(on);
    form_->id3307->setEnabled(on);
}

bool CDialogZT514DevConfigServer::OnKillActive()
{
    const QString address = form_->id3402->text().trimmed();
    const QString port = form_->id3266->text().trimmed();
    const QString account = form_->id3308->text().trimmed();
    const QString password = form_->id3307->text().trimmed();
    const bool proxy = form_->id2920->isChecked();
    if (!FitsOrRefuse(address, ZT514S_TEXT_WIDTH, form_->id3402))
        return false;
    if (const unsigned refusal = Zt514AddressRefusal(address))
        return Refuse(vqxw::load_string(refusal));
    if (const unsigned refusal = Zt514PortRefusal(port))
        return Refuse(vqxw::load_string(refusal));
    if (proxy && (!FitsOrRefuse(account, ZT514S_ACCOUNT_WIDTH, form_->id3308) ||
                  !FitsOrRefuse(password, ZT514S_PASSWORD_WIDTH, form_->id3307)))
        return false;
    vqxc_zt514_settings_t &s = *settings_;
    Zt514SetSettingsText(s, Zt514TextAt(ZT514S_SERVER), ZT514S_TEXT_WIDTH, address);
    Zt514SetSettingsText(s, Zt514TextAt(ZT514S_PORT), ZT514S_TEXT_WIDTH, port);
    if (proxy) {
        Zt514SetSettingsText(s, VQXC_ZT514_S_ACCOUNT, ZT514S_ACCOUNT_WIDTH, account);
        Zt514SetSettingsText(s, VQXC_ZT514_S_PASSWORD, ZT514S_PASSWORD_WIDTH, password);
        s.image[ZT514S_PROXY_ON] = 1;
        s.image[VQXC_ZT514_S_PROXY] = 1;
    } else {
        // The section cleared; its data-present flag set again, as the logger expects.
        std::memset(s.image + VQXC_ZT514_S_PROXY, 0, VQXC_ZT514_S_GSM - VQXC_ZT514_S_PROXY);
        s.image[VQXC_ZT514_S_PROXY] = 1;
        s.image[ZT514S_PROXY_ON] = 0;
    }
    return true;
}
