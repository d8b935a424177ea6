#include "srvcfg/site_connection_dialog.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QGroupBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>

#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "srvcfg/config_site_link.h"

#include "srvcfg/srvcfg_string_ids.h"
#include "ui/message_box.h"
#include "ui/password_hash.h"
#include "ui/strings.h"

#include "ui_site_connection_dialog.h"
#include "ui_site_connection_setup_dialog.h"

namespace {

const QString site_conn_tcp = QStringLiteral("tcp:");
const QString site_conn_inet = QStringLiteral("inet:");
const QString site_conn_inet_tcp = QStringLiteral("inet:tcp/");
const QString site_conn_proxy = QStringLiteral("proxy:");

// The group's title in bold, its controls in the dialog's own font.
void site_conn_bold_title(QGroupBox *group)
{
    const QFont normal = group->font();
    for (QWidget *child : group->findChildren<QWidget *>())
        child->setFont(normal);
    QFont bold = normal;
    bold.setBold(true);
    group->setFont(bold);
}

// Overwrites an edit's text in memory before it goes.
void site_conn_wipe(QLineEdit *edit)
{
    QString text = edit->text();
    text.fill(QChar(u'\0'));
    edit->clear();
}

void site_conn_wipe(QString &text)
{
    text.fill(QChar(u'\0'));
    text.clear();
}

// The user rule of both dialogs: the login and password edits while "remember" is chosen.
void site_conn_user_enabling(QRadioButton *remember, QLineEdit *login, QLineEdit *password)
{
    login->setEnabled(remember->isChecked());
    password->setEnabled(remember->isChecked());
}

QRadioButton *site_conn_mode_button(int mode, QRadioButton *manual, QRadioButton *at_start,
                                    QRadioButton *temporary)
{
    switch (mode) {
    case SITE_MODE_AT_START:
        return at_start;
    case SITE_MODE_TEMPORARY:
        return temporary;
    case SITE_MODE_MANUAL:
        return manual;
    default:
        return nullptr;
    }
}

int site_conn_mode_chosen(int before, QRadioButton *manual, QRadioButton *at_start, QRadioButton *temporary)
{
    if (manual->isChecked())
        return SITE_MODE_MANUAL;
    if (at_start->isChecked())
        return SITE_MODE_AT_START;
    if (temporary->isChecked())
        return SITE_MODE_TEMPORARY;
    return before;
}

int site_conn_error_box(QWidget *parent, unsigned message)
{
    return vqxw::message_box(parent, vqxw::load_string(message), QString(), vqxw::MB_OK | vqxw::MB_ICONERROR);
}

} // namespace

// ---- Path rules ----------------------------------------------------------------------------

QString site_connection_placeholder()
{
    // Nine characters nobody types as a password: punctuation and accented capitals.
    return QString::fromUtf8(u8"*ĄĘŚ*ŹŻĆ*");
}

site_connection_address_t site_connection_parse(const QString &path)
{
    site_connection_address_t a;
    if (path.startsWith(site_conn_tcp)) {
        a.kind = SITE_ADDRESS_TCP;
        a.host = path.mid(site_conn_tcp.size()).replace(QLatin1Char('/'), QLatin1Char(':'));
    } else if (path.startsWith(site_conn_inet)) {
        // The rest after "inet:tcp/", whatever the protocol word says.
        a.kind = SITE_ADDRESS_TCP;
        a.host = path.mid(site_conn_inet_tcp.size()).replace(QLatin1Char('/'), QLatin1Char(':'));
    } else if (path.startsWith(site_conn_proxy)) {
        a.kind = SITE_ADDRESS_PROXY;
        const QString rest = path.mid(site_conn_proxy.size());
        const qsizetype first = rest.indexOf(QLatin1Char('/'));
        const qsizetype second = first < 0 ? -1 : rest.indexOf(QLatin1Char('/'), first + 1);
        if (second < 0) {
            a.relay = rest;
        } else {
            a.relay = rest.left(first);
            a.name = rest.mid(first + 1, second - first - 1);
            a.relay_password = rest.mid(second + 1);
        }
    } else if (!path.isEmpty()) {
        a.kind = SITE_ADDRESS_OTHER;
        a.other = path;
    }
    return a;
}

unsigned site_connection_check(const site_connection_address_t &a)
{
    switch (a.kind) {
    case SITE_ADDRESS_TCP: {
        if (a.host.isEmpty())
            return vqxw::IDS_SITE_CONN_NO_TCP_ADDRESS;
        const QString entry = a.host.trimmed();
        if (entry.contains(QLatin1Char(',')) || entry.contains(QLatin1Char(' ')))
            return vqxw::IDS_SITE_CONN_BAD_CHARACTERS;
        return 0;
    }
    case SITE_ADDRESS_PROXY:
        if (a.relay.isEmpty())
            return vqxw::IDS_SITE_CONN_NO_PROXY_ADDRESS;
        if (a.name.isEmpty())
            return vqxw::IDS_SITE_CONN_NO_SERVER_NAME;
        return 0;
    case SITE_ADDRESS_OTHER:
        return a.other.isEmpty() ? vqxw::IDS_SITE_CONN_NO_OTHER_ADDRESS : 0;
    default:
        return vqxw::IDS_SITE_CONN_NO_ADDRESS;
    }
}

QString site_connection_path(const site_connection_address_t &a)
{
    switch (a.kind) {
    case SITE_ADDRESS_TCP: {
        const QString entry = a.host.trimmed();
        const qsizetype colon = entry.indexOf(QLatin1Char(':'));
        if (colon < 0)
            return QStringLiteral("%1tcp/%2").arg(site_conn_inet, entry);
        return QStringLiteral("%1tcp/%2/%3").arg(site_conn_inet, entry.left(colon), entry.mid(colon + 1));
    }
    case SITE_ADDRESS_PROXY:
        return site_conn_proxy + a.relay.trimmed() + QLatin1Char('/') + a.name + QLatin1Char('/') +
               a.relay_password;
    case SITE_ADDRESS_OTHER:
        return a.other;
    default:
        return QString();
    }
}

bool site_connection_login_complete(bool remember, const QString &login, const QString &password_edit)
{
    return !remember || login.isEmpty() == password_edit.isEmpty();
}

std::string site_connection_password(const std::string &stored, const QString &edit)
{
    if (edit.isEmpty())
        return std::string();
    if (edit == site_connection_placeholder())
        return stored;
    QByteArray bytes = edit.toUtf8();
    std::string text(bytes.constData(), static_cast<size_t>(bytes.size()));
    bytes.fill('\0');
    std::string digest = MakePasswordHash(text);
    std::fill(text.begin(), text.end(), '\0');
    return digest;
}

// ---- CDialogConfigSiteConnection ------------------------------------------------------------

CDialogConfigSiteConnection::CDialogConfigSiteConnection(QWidget *parent)
    : vqxw::dialog(IDD, parent), form_(new Ui::CDialogConfigSiteConnection)
{
    form_->setupUi(this);
    ConnectButtons();
    for (QRadioButton *kind : {form_->id1231, form_->id1232, form_->id1233})
        connect(kind, &QRadioButton::toggled, this, [this] { UpdateAddressControls(); });
    for (QRadioButton *user : {form_->id1240, form_->id1241})
        connect(user, &QRadioButton::toggled, this, [this] { UpdateUserControls(); });
    connect(form_->id1239, &QPushButton::clicked, this, [this] { OnRelayList(); });
}

CDialogConfigSiteConnection::~CDialogConfigSiteConnection()
{
    site_conn_wipe(form_->id1243);
    site_conn_wipe(form_->id1237);
}

int CDialogConfigSiteConnection::ChosenKind() const
{
    if (form_->id1231->isChecked())
        return SITE_ADDRESS_TCP;
    if (form_->id1232->isChecked())
        return SITE_ADDRESS_PROXY;
    if (form_->id1233->isChecked())
        return SITE_ADDRESS_OTHER;
    return SITE_ADDRESS_NONE;
}

void CDialogConfigSiteConnection::UpdateAddressControls()
{
    const bool editable = m_addressEditable;
    const int kind = ChosenKind();
    form_->id1247->setEnabled(editable);
    form_->id1234->setEnabled(editable && kind == SITE_ADDRESS_TCP);
    for (QWidget *w : std::initializer_list<QWidget *>{form_->id1235, form_->id1236, form_->id1237,
                                                       form_->relay_label, form_->relay_name_label,
                                                       form_->relay_password_label})
        w->setEnabled(editable && kind == SITE_ADDRESS_PROXY);
    form_->id1238->setEnabled(editable && kind == SITE_ADDRESS_OTHER);
    // The list is read and shown by other layers' code: the button waits for both.
    form_->id1239->setEnabled(editable && kind == SITE_ADDRESS_PROXY && srvcfg_proxy_list_read.available() &&
                              srvcfg_proxy_site_list_dialog.available());
}

namespace {

// The relay list read on a worker thread; the caller's event loop runs until the worker is done.
struct site_conn_list_read_t {
    std::mutex lock;
    QPointer<QEventLoop> loop;
    bool done = false;
    int rc = 0;
    std::string text;
};

} // namespace

void CDialogConfigSiteConnection::OnRelayList()
{
    const QString relay = form_->id1235->text().trimmed();
    if (relay.isEmpty()) {
        Refuse(vqxw::IDS_SITE_CONN_NO_PROXY_ADDRESS, form_->id1235);
        return;
    }
    auto read = std::make_shared<site_conn_list_read_t>();
    QEventLoop loop;
    read->loop = &loop;
    const std::string host = relay.toStdString();
    // The read blocks on the network; the dialog stays drawn but takes no input meanwhile.
    setEnabled(false);
    std::thread worker([read, host] {
        std::string text;
        const int rc = srvcfg_proxy_list_read(host, &text);
        std::lock_guard<std::mutex> hold(read->lock);
        read->rc = rc;
        read->text = std::move(text);
        read->done = true;
        if (QEventLoop *waiting = read->loop.data())
            QMetaObject::invokeMethod(waiting, &QEventLoop::quit, Qt::QueuedConnection);
    });
    {
        std::unique_lock<std::mutex> hold(read->lock);
        if (!read->done) {
            hold.unlock();
            // Ends on the worker's quit (posted after done is set), which this loop receives.
            loop.exec(QEventLoop::ExcludeUserInputEvents);
        }
    }
    worker.join();
    setEnabled(true);
    if (read->rc != 0) {
        site_conn_error_box(this, vqxw::IDS_SITE_CONN_RELAY_LIST_ERROR);
        return;
    }
    srvcfg_proxy_site_list_dialog(this, read->text);
}

void CDialogConfigSiteConnection::UpdateUserControls()
{
    site_conn_user_enabling(form_->id1241, form_->id1242, form_->id1243);
}

void CDialogConfigSiteConnection::OnInitDialog()
{
    for (QGroupBox *g : {form_->id1247, form_->id1248, form_->id1249})
        site_conn_bold_title(g);
    const site_connection_address_t a = site_connection_parse(m_path);
    m_addressKind = a.kind;
    form_->id1234->setText(a.host);
    form_->id1235->setText(a.relay);
    form_->id1236->setText(a.name);
    form_->id1237->setText(a.relay_password);
    form_->id1238->setText(a.other);
    switch (a.kind) {
    case SITE_ADDRESS_TCP:
        form_->id1231->setChecked(true);
        break;
    case SITE_ADDRESS_PROXY:
        form_->id1232->setChecked(true);
        break;
    case SITE_ADDRESS_OTHER:
        form_->id1233->setChecked(true);
        break;
    default:
        break;
    }
    form_->id1242->setText(m_login);
    form_->id1243->setText(m_password.empty() ? QString() : site_connection_placeholder());
    (m_remember != 0 ? form_->id1241 : form_->id1240)->setChecked(true);
    if (QRadioButton *mode = site_conn_mode_button(m_connect, form_->id1244, form_->id1245, form_->id1246))
        mode->setChecked(true);
    UpdateAddressControls();
    UpdateUserControls();
    vqxw::dialog::OnInitDialog();
}

bool CDialogConfigSiteConnection::Refuse(unsigned message, QWidget *field)
{
    site_conn_error_box(this, message);
    if (field != nullptr)
        field->setFocus();
    return false;
}

void CDialogConfigSiteConnection::OnOK()
{
    site_connection_address_t a;
    a.kind = ChosenKind();
    a.host = form_->id1234->text();
    a.relay = form_->id1235->text();
    a.name = form_->id1236->text();
    a.relay_password = form_->id1237->text();
    a.other = form_->id1238->text();
    if (m_addressEditable) {
        if (const unsigned refused = site_connection_check(a); refused != 0) {
            QWidget *field = a.kind == SITE_ADDRESS_TCP     ? static_cast<QWidget *>(form_->id1234)
                             : a.kind == SITE_ADDRESS_OTHER ? form_->id1238
                             : a.kind == SITE_ADDRESS_PROXY
                                 ? (a.relay.isEmpty() ? form_->id1235 : form_->id1236)
                                 : nullptr;
            Refuse(refused, field);
            site_conn_wipe(a.relay_password);
            return;
        }
    }
    const bool remember = form_->id1241->isChecked();
    const QString login = form_->id1242->text();
    if (!site_connection_login_complete(remember, login, form_->id1243->text())) {
        Refuse(vqxw::IDS_SITE_CONN_LOGIN_AND_PASSWORD, login.isEmpty() ? form_->id1242 : form_->id1243);
        site_conn_wipe(a.relay_password);
        return;
    }
    m_password = site_connection_password(m_password, form_->id1243->text());
    m_login = login;
    m_remember = remember ? 1 : 0;
    m_connect = site_conn_mode_chosen(m_connect, form_->id1244, form_->id1245, form_->id1246);
    if (m_addressEditable) {
        m_addressKind = a.kind;
        m_path = site_connection_path(a);
    }
    site_conn_wipe(a.relay_password);
    EndDialog(vqxw::IDOK);
}

void CDialogConfigSiteConnection::OnDestroy()
{
    site_conn_wipe(form_->id1243);
    site_conn_wipe(form_->id1237);
}

// ---- CDialogConfigSiteConnectionSetup ------------------------------------------------------

CDialogConfigSiteConnectionSetup::CDialogConfigSiteConnectionSetup(QWidget *parent)
    : vqxw::dialog(IDD, parent), form_(new Ui::CDialogConfigSiteConnectionSetup)
{
    form_->setupUi(this);
    ConnectButtons();
    for (QRadioButton *user : {form_->id1240, form_->id1241})
        connect(user, &QRadioButton::toggled, this, [this] { UpdateUserControls(); });
}

CDialogConfigSiteConnectionSetup::~CDialogConfigSiteConnectionSetup() { site_conn_wipe(form_->id1243); }

void CDialogConfigSiteConnectionSetup::UpdateUserControls()
{
    site_conn_user_enabling(form_->id1241, form_->id1242, form_->id1243);
}

void CDialogConfigSiteConnectionSetup::OnInitDialog()
{
    for (QGroupBox *g : {form_->id1248, form_->id1249})
        site_conn_bold_title(g);
    form_->id1242->setText(m_login);
    form_->id1243->setText(m_password.empty() ? QString() : site_connection_placeholder());
    (m_remember != 0 ? form_->id1241 : form_->id1240)->setChecked(true);
    if (QRadioButton *mode = site_conn_mode_button(m_connect, form_->id1244, form_->id1245, form_->id1246))
        mode->setChecked(true);
    UpdateUserControls();
    vqxw::dialog::OnInitDialog();
}

void CDialogConfigSiteConnectionSetup::OnOK()
{
    const bool remember = form_->id1241->isChecked();
    const QString login = form_->id1242->text();
    if (!site_connection_login_complete(remember, login, form_->id1243->text())) {
        site_conn_error_box(this, vqxw::IDS_SITE_CONN_LOGIN_AND_PASSWORD);
        (login.isEmpty() ? form_->id1242 : form_->id1243)->setFocus();
        return;
    }
    m_password = site_connection_password(m_password, form_->id1243->text());
    m_login = login;
    m_remember = remember ? 1 : 0;
    m_connect = site_conn_mode_chosen(m_connect, form_->id1244, form_->id1245, form_->id1246);
    EndDialog(vqxw::IDOK);
}

void CDialogConfigSiteConnectionSetup::OnDestroy() { site_conn_wipe(form_->id1243); }

#include "moc_site_connection_dialog.cpp"
