/*
 * Runs the ZT428's settings, information and address dialogs, which the device code reaches
 * through three slots that ModulesSetZT428Dialogs fills. A slot copies the caller's form into a
 * dialog's members, runs it modally and, for the two editable dialogs, copies the results back
 * only after IDOK, so a cancelled dialog leaves the caller's form untouched. The members have to
 * be set before DoModal, because OnInitDialog builds captions, unit texts and initial values from
 * them.
 */
#include "modules/zt428_dialogs.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

#include <climits>

#include "controls/wnd_attr.h"
#include "device/device_string_ids.h"
#include "modules/modules_caption.h"
#include "modules/modules_string_ids.h"
#include "ui/ddx.h"
#include "ui/message_box.h"
#include "ui/strings.h"

#include "ui_zt428_address_dialog.h"
#include "ui_zt428_info_dialog.h"
#include "ui_zt428_settings_dialog.h"

namespace {

// A control that cannot be attached keeps its font, and the dialog opens all the same.
void zt428d_bold(QWidget *control)
{
    CWndAttr attr;
    if (attr.AttachControl(control))
        attr.SetBold(true);
}

} // namespace

// ---- CDialogZT428Settings ----

CDialogZT428Settings::CDialogZT428Settings(QWidget *parent)
    : vqxw::dialog(IDD, parent), form_(new Ui::CDialogZT428Settings)
{
    form_->setupUi(this);
    ConnectButtons();
}

CDialogZT428Settings::~CDialogZT428Settings() = default;

void CDialogZT428Settings::DoDataExchange(vqxw::data_exchange &dx)
{
    // The period is only shown here. Saving it is left to OnOK, because its valid range depends on
    // the unit, while the calibration takes the whole unsigned range through the exchange.
    if (!dx.saving())
        form_->id1075->setText(QString::number(m_period));
    dx.text(form_->id1078, m_calibration, 0u, UINT_MAX);
}

void CDialogZT428Settings::OnInitDialog()
{
    zt428d_bold(form_->id1113);
    zt428d_bold(form_->id1114);
    // m_minutes picks the unit label and the range text here and the range check in OnOK, so the
    // three have to follow the same flag.
    form_->id1077->setText(vqxw::load_string(m_minutes ? vqxw::IDS_ZT428_MIN : vqxw::IDS_ZT428_SEC));
    form_->id1076->setText(
        vqxw::load_string(m_minutes ? vqxw::IDS_ZT428_RANGE_MIN : vqxw::IDS_ZT428_RANGE_SEC));
    setWindowTitle(ModulesCaption(m_prefix, vqxw::load_string(vqxw::IDS_ZT428_SETTINGS_TITLE)));
    vqxw::dialog::OnInitDialog();
}

void CDialogZT428Settings::OnOK()
{
    // The period is checked as typed, before it is narrowed to the converter's 16 bits.
    const auto period = vqxw::ddx_parse_unsigned(form_->id1075->text());
    // Text that does not parse and a number out of range end the same way: the edit gets the focus
    // with its text selected, the range warning appears and the dialog stays open.
    if (!period || !Zt428PeriodValid(*period, m_minutes)) {
        form_->id1075->setFocus();
        form_->id1075->selectAll();
        vqxw::message_box(this, vqxw::load_string(vqxw::IDS_ZT428_PERIOD_RANGE), QString(),
                          vqxw::MB_OK | vqxw::MB_ICONWARNING);
        return;
    }
    if (!UpdateData(true))
        return;
    // Stored only once the calibration has been accepted too, so a refused OK leaves m_period as
    // it was.
    m_period = static_cast<unsigned>(*period);
    EndDialog(vqxw::IDOK);
}

// ---- CDialogZT428Info ----

CDialogZT428Info::CDialogZT428Info(QWidget *parent)
    : vqxw::dialog(IDD, parent), form_(new Ui::CDialogZT428Info)
{
    form_->setupUi(this);
    ConnectButtons();
}

CDialogZT428Info::~CDialogZT428Info() = default;

void CDialogZT428Info::DoDataExchange(vqxw::data_exchange &dx)
{
    if (dx.saving())
        return;
    form_->id1813->setText(m_type);
    form_->id1814->setText(m_version);
    form_->id1815->setText(m_serial);
    form_->id1803->setText(m_address);
}

void CDialogZT428Info::OnInitDialog()
{
    // The form's own caption is read before it is replaced, and becomes the part after the prefix.
    setWindowTitle(ModulesCaption(m_prefix, windowTitle()));
    for (unsigned id : IDC_LABELS)
        zt428d_bold(Control(id));
    vqxw::dialog::OnInitDialog();
}

// ---- CDialogZT428Address ----

CDialogZT428Address::CDialogZT428Address(QWidget *parent)
    : vqxw::dialog(IDD, parent), form_(new Ui::CDialogZT428Address)
{
    form_->setupUi(this);
    ConnectButtons();
}

CDialogZT428Address::~CDialogZT428Address() = default;

void CDialogZT428Address::DoDataExchange(vqxw::data_exchange &dx)
{
    dx.check(form_->id1824, m_update_server);
    // The 1..99 limit is also what lets the slot narrow m_new to uint8_t without loss.
    dx.text(form_->id1823, m_new, 1, 99);
}

void CDialogZT428Address::OnInitDialog()
{
    // Ticked at each opening; the caller's update_config is never read, only written after IDOK.
    m_update_server = true;
    setWindowTitle(ModulesCaption(m_prefix, windowTitle()));
    zt428d_bold(form_->id1822);
    zt428d_bold(form_->label_old);
    form_->id1822->setText(m_current != 0 ? QString::asprintf("%u", unsigned(m_current))
                                          : QStringLiteral("-"));
    // The edit starts from the current address. With a current address of 0 the label shows "-"
    // and the starting value 0 lies outside 1..99, so a new address has to be typed before OK.
    m_new = m_current;
    vqxw::dialog::OnInitDialog();
}

// ---- the slots ----

void ModulesSetZT428Dialogs()
{
    zt428_settings_dialog.set([](QWidget *parent, zt428_settings_form_t &form) {
        CDialogZT428Settings d(parent);
        d.m_prefix = form.title;
        d.m_period = form.period;
        d.m_calibration = form.coefficient;
        // Old firmware counts the period in minutes, other firmware in seconds; the number itself
        // is passed through unconverted both ways.
        d.m_minutes = form.old_firmware;
        if (d.DoModal() != vqxw::IDOK)
            return false;
        form.period = d.m_period;
        form.coefficient = d.m_calibration;
        return true;
    });
    zt428_info_dialog.set([](QWidget *parent, const zt_panel_info_form_t &form) {
        CDialogZT428Info d(parent);
        d.m_prefix = form.title;
        d.m_type = form.type;
        d.m_version = form.version;
        d.m_serial = form.serial;
        d.m_address = form.address;
        // The result is ignored: nothing is edited, so the slot reports true however the dialog
        // was closed.
        d.DoModal();
        return true;
    });
    zt428_address_dialog.set([](QWidget *parent, zt428_address_form_t &form) {
        CDialogZT428Address d(parent);
        d.m_prefix = form.title;
        d.m_current = form.old_address;
        if (d.DoModal() != vqxw::IDOK)
            return false;
        form.new_address = static_cast<uint8_t>(d.m_new);
        form.update_config = d.m_update_server;
        return true;
    });
}
