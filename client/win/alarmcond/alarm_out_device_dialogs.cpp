/*
 * Edits alarm outputs that act on a device, with three kinds of form: a device with an optional
 * relay number, a device with one action out of a table, and the ZT420 with its buzzer and relay
 * switches. In each, CanStart fills the device combo or reports that there is no device,
 * OnInitDialog loads the stored keys, CheckKind refuses incomplete input and WriteKeys stores the
 * keys through Put. CheckKind has to pass before WriteKeys, which relies on a valid choice and,
 * for the ZT420, on the members CheckKind filled. Most device classes only pass their texts and
 * tables to a shared base; the ZT424 class also changes model and type at run time.
 */
#include "alarmcond/alarm_out_device_dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>

#include "alarmcond/alarmcond_string_ids.h"
#include "srvcfg/site_config_tree.h"
#include "srvcfg/srvcfg_string_ids.h"
#include "ui/message_box.h"
#include "ui/strings.h"
#include "ui_alarm_out_action.h"
#include "ui_alarm_out_device.h"
#include "ui_alarm_out_zt420.h"

namespace {

using alarmout_action = CDialogConfigAlarmOutAction::action_t;

// The keyword is what is stored and compared on loading, the text is only shown; changing a
// keyword would leave outputs already stored with it without a ticked button. The dialog keeps
// just a span of the table, so the table must outlive it.
const alarmout_action alarmout_zt416_actions[] = {
    {"relay:on", "włączenie przekaźnika/brzęczyka"},
    {"relay:on:c", "włączenie przekaźnika z możliwym odroczeniem"},
    {"relay:off", "wyłączenie przekaźnika"},
    {"buzzer:on", "włączenie brzęczyka"},
    {"buzzer:on:c", "włączenie brzęczyka z możliwym odroczeniem"},
    {"buzzer:off", "wyłączenie brzęczyka"},
};

// Each "on" is followed by its "off", which the two-column layout puts side by side.
const alarmout_action alarmout_zt432_actions[] = {
    {"r1a:on", "port 1, przekaźnik 1 - włączenie"}, {"r1a:off", "port 1, przekaźnik 1 - wyłączenie"},
    {"r1b:on", "port 1, przekaźnik 2 - włączenie"}, {"r1b:off", "port 1, przekaźnik 2 - wyłączenie"},
    {"r2a:on", "port 2, przekaźnik 1 - włączenie"}, {"r2a:off", "port 2, przekaźnik 1 - wyłączenie"},
    {"r2b:on", "port 2, przekaźnik 2 - włączenie"}, {"r2b:off", "port 2, przekaźnik 2 - wyłączenie"},
};

// The order counts: the digital outputs and modules #1 to #3 must fill the first 16 places (2
// outputs x 2 actions + 3 modules x 2 relays x 2 actions), because the ZT424 hides every button
// from index 16 on.
const alarmout_action alarmout_dout_actions[] = {
    {"dout1:on", "wyjście cyfrowe #1 - włączenie"},   {"dout1:off", "wyjście cyfrowe #1 - wyłączenie"},
    {"dout2:on", "wyjście cyfrowe #2 - włączenie"},   {"dout2:off", "wyjście cyfrowe #2 - wyłączenie"},
    {"r1a:on", "moduł #1 przekaźnik #1 - włączenie"}, {"r1a:off", "moduł #1 przekaźnik #1 - wyłączenie"},
    {"r1b:on", "moduł #1 przekaźnik #2 - włączenie"}, {"r1b:off", "moduł #1 przekaźnik #2 - wyłączenie"},
    {"r2a:on", "moduł #2 przekaźnik #1 - włączenie"}, {"r2a:off", "moduł #2 przekaźnik #1 - wyłączenie"},
    {"r2b:on", "moduł #2 przekaźnik #2 - włączenie"}, {"r2b:off", "moduł #2 przekaźnik #2 - wyłączenie"},
    {"r3a:on", "moduł #3 przekaźnik #1 - włączenie"}, {"r3a:off", "moduł #3 przekaźnik #1 - wyłączenie"},
    {"r3b:on", "moduł #3 przekaźnik #2 - włączenie"}, {"r3b:off", "moduł #3 przekaźnik #2 - wyłączenie"},
    {"r4a:on", "moduł #4 przekaźnik #1 - włączenie"}, {"r4a:off", "moduł #4 przekaźnik #1 - wyłączenie"},
    {"r4b:on", "moduł #4 przekaźnik #2 - włączenie"}, {"r4b:off", "moduł #4 przekaźnik #2 - wyłączenie"},
    {"r5a:on", "moduł #5 przekaźnik #1 - włączenie"}, {"r5a:off", "moduł #5 przekaźnik #1 - wyłączenie"},
    {"r5b:on", "moduł #5 przekaźnik #2 - włączenie"}, {"r5b:off", "moduł #5 przekaźnik #2 - wyłączenie"},
    {"r6a:on", "moduł #6 przekaźnik #1 - włączenie"}, {"r6a:off", "moduł #6 przekaźnik #1 - wyłączenie"},
    {"r6b:on", "moduł #6 przekaźnik #2 - włączenie"}, {"r6b:off", "moduł #6 przekaźnik #2 - wyłączenie"},
};
// The ZT424 has the relay modules #1 to #3 only: the first 16 actions.
constexpr int alarmout_zt424_actions = 16;

void alarmout_device_digits(QLineEdit *edit)
{
    // The pattern also matches an empty text, so the range checks are left to CheckKind. The edit
    // is the validator's parent and deletes it.
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
}

int alarmout_device_int(const QString &text)
{
    return ConfigTextToInt(text.toUtf8().constData());
}

} // namespace

// Turns seconds into the stored units of 10 seconds, rounded to the nearest unit, or gives -1 when
// the result is outside 0 to 255 units.
int AlarmOutPostponeUnits(int seconds)
{
    // 1 to 9 seconds go up to 10, since plain rounding would make 1 to 4 seconds 0, which means no
    // postponement. Otherwise 14 gives 10, 15 gives 20, 2554 gives 2550 (255 units), and 2555
    // gives 2560, which is refused.
    const int s = seconds >= 1 && seconds <= 9 ? 10 : (seconds + 5) / 10 * 10;
    if (s < 0 || s > 2550)
        return -1;
    return s / 10;
}

// ---- Device choice alone, and the ZT821's relay -----------------------------------------------

CDialogConfigAlarmOutDevice::CDialogConfigAlarmOutDevice(const alarm_out_device_form_t &form, QWidget *parent)
    : CDialogConfigAlarmOut(form.template_id, parent), form_(new Ui::CDialogConfigAlarmOutDevice), m_form(form)
{
    form_->setupUi(this);
    ConnectButtons();
    setWindowTitle(QString::fromUtf8(form.caption));
}

CDialogConfigAlarmOutDevice::~CDialogConfigAlarmOutDevice() = default;

bool CDialogConfigAlarmOutDevice::CanStart()
{
    // The combo is filled here and not in OnInitDialog, so that a site without a matching device
    // gets the message instead of an empty form.
    if (FillDeviceCombo(form_->id2019, m_form.model))
        return true;
    Error(m_form.no_device, nullptr);
    return false;
}

void CDialogConfigAlarmOutDevice::OnInitDialog()
{
    form_->id1782->setText(GetName());
    // One form serves the kinds with and without a relay; the label and the combo are hidden
    // together.
    form_->label2020->setVisible(HasRelay());
    form_->id2020->setVisible(HasRelay());
    form_->id2020->clear();
    if (HasRelay()) {
        for (unsigned i = 1; i <= 8; ++i)
            form_->id2020->addItem(vqxw::format_string(vqxw::IDS_RELAY_ENTRY, i));
        // Relays count from 1 and rows from 0: a stored 3 selects row 2. A value outside 1 to 8
        // selects nothing, and CheckKind then asks for a relay.
        const int output = Int(server_cfg::kAlarmOutOutput);
        form_->id2020->setCurrentIndex(output > 0 && output <= 8 ? output - 1 : -1);
    }
}

bool CDialogConfigAlarmOutDevice::CheckKind()
{
    if (GetSelectedDeviceId(form_->id2019) == 0)
        return Error(m_form.choose_device, form_->id2019), false;
    // The relay is checked only where it is shown; elsewhere the combo is empty and its index is
    // always -1.
    if (HasRelay() && form_->id2020->currentIndex() < 0)
        return Error(vqxw::IDS_ALARMOUT_CHOOSE_RELAY, form_->id2020), false;
    return true;
}

bool CDialogConfigAlarmOutDevice::WriteKeys()
{
    using namespace server_cfg;
    // The chain stops at the first Put that fails and reports false; keys put before it are not
    // taken back here.
    if (!Put(kAlarmOutType, QString::fromUtf8(m_form.type)) ||
        !Put(kAlarmOutDeviceId, static_cast<int>(GetSelectedDeviceId(form_->id2019))) ||
        !Put(kAlarmOutName, m_name))
        return false;
    // Reverses the loading: row 2 is stored as 3. CheckKind has ruled out -1, which would be
    // stored as 0.
    return !HasRelay() || Put(kAlarmOutOutput, form_->id2020->currentIndex() + 1);
}

CDialogConfigAlarmOutZT681::CDialogConfigAlarmOutZT681(QWidget *parent)
    : CDialogConfigAlarmOutDevice({IDD, "wyjście alarmowe - ZT-681 - brzęczyk/przekaźnik", "ZT681", "ZT681",
                                   vqxw::IDS_ALARMOUT_NO_ZT681, vqxw::IDS_ALARMOUT_CHOOSE_ZT681},
                                  parent)
{
}

CDialogConfigAlarmOutASC105::CDialogConfigAlarmOutASC105(QWidget *parent)
    : CDialogConfigAlarmOutDevice({IDD, "wyjście alarmowe - ASC 105", "ASC105", "ASC105",
                                   vqxw::IDS_ALARMOUT_NO_ASC105, vqxw::IDS_ALARMOUT_CHOOSE_ASC105},
                                  parent)
{
}

CDialogConfigAlarmOutDWK::CDialogConfigAlarmOutDWK(QWidget *parent)
    : CDialogConfigAlarmOutDevice({IDD, "wyjście alarmowe - DWK", "DWK", "DWK", vqxw::IDS_ALARMOUT_NO_DWK,
                                   vqxw::IDS_ALARMOUT_CHOOSE_DWK},
                                  parent)
{
}

CDialogConfigAlarmOutZT821::CDialogConfigAlarmOutZT821(QWidget *parent)
    : CDialogConfigAlarmOutDevice({IDD, "wyjście alarmowe - ZT-821 - brzęczyk/przekaźnik", "ZT821", "ZT821",
                                   vqxw::IDS_ALARMOUT_NO_ZT821, vqxw::IDS_ALARMOUT_CHOOSE_ZT821},
                                  parent)
{
}

// ---- Action choice ----------------------------------------------------------------------------

CDialogConfigAlarmOutAction::CDialogConfigAlarmOutAction(const alarm_out_device_form_t &form,
                                                         std::span<const action_t> actions, bool pulse,
                                                         QWidget *parent)
    : CDialogConfigAlarmOut(form.template_id, parent), form_(new Ui::CDialogConfigAlarmOutAction), m_form(form),
      m_actions(actions), m_pulse(pulse)
{
    form_->setupUi(this);
    ConnectButtons();
    setWindowTitle(QString::fromUtf8(form.caption));
    auto *grid = qobject_cast<QGridLayout *>(form_->actions->layout());
    // Two columns of buttons (on and off side by side) where the actions come in pairs.
    const int columns = actions.size() > 6 ? 2 : 1;
    // Button i stands for actions[i]; loading, saving and the ZT424's hiding all use this shared
    // index, so no button may be skipped or reordered.
    for (size_t i = 0; i < actions.size(); ++i) {
        auto *b = new QRadioButton(QString::fromUtf8(actions[i].text), form_->actions);
        // Form 407 names its buttons after consecutive control ids from 2012; on the other forms
        // they are "action0", "action1" and so on.
        b->setObjectName(form.template_id == 407 ? dialog::ControlName(2012 + static_cast<unsigned>(i))
                                                 : QStringLiteral("action%1").arg(i));
        b->setFont(font());
        // With two columns, action 5 lands in row 2, column 1; with one column, in row 5.
        grid->addWidget(b, static_cast<int>(i) / columns, static_cast<int>(i) % columns);
        buttons_.push_back(b);
    }
    form_->id3125->setVisible(pulse);
    form_->id3124->setVisible(pulse);
    alarmout_device_digits(form_->id3124);
    // Unticking pulsing also drops the typed interval, so ticking it again starts from an empty
    // field.
    connect(form_->id3125, &QCheckBox::toggled, this, [this](bool on) {
        form_->id3124->setEnabled(on);
        if (!on)
            form_->id3124->clear();
    });
}

CDialogConfigAlarmOutAction::~CDialogConfigAlarmOutAction() = default;

void CDialogConfigAlarmOutAction::ShowNoDevice()
{
    // Kept apart from CanStart so that a derived dialog can put the device's model into the
    // message.
    Error(m_form.no_device, nullptr);
}

void CDialogConfigAlarmOutAction::ShowChooseDevice()
{
    Error(m_form.choose_device, form_->id2019);
}

bool CDialogConfigAlarmOutAction::CanStart()
{
    if (FillDeviceCombo(form_->id2019, m_form.model))
        return true;
    ShowNoDevice();
    return false;
}

void CDialogConfigAlarmOutAction::OnInitDialog()
{
    form_->id1782->setText(GetName());
    const QString action = Text(server_cfg::kAlarmOutAction);
    // Qt does not let the checked button of an auto-exclusive group be unchecked, so exclusivity
    // is lifted for the moment of clearing.
    for (QRadioButton *b : buttons_)
        b->setAutoExclusive(false), b->setChecked(false), b->setAutoExclusive(true);
    // An empty or unknown keyword ticks nothing, and CheckKind then demands a choice.
    for (size_t i = 0; i < m_actions.size(); ++i)
        if (action == QString::fromUtf8(m_actions[i].keyword))
            buttons_[i]->setChecked(true);
    if (m_pulse) {
        const bool on = Int(server_cfg::kAlarmOutPulseMode) != 0;
        // The toggled handler is kept out while loading; the enabled state and the text are
        // therefore set by hand below.
        const QSignalBlocker block(form_->id3125);
        form_->id3125->setChecked(on);
        form_->id3124->setEnabled(on);
        form_->id3124->setText(on ? QString::number(Int(server_cfg::kAlarmOutPulseInterval)) : QString());
    }
}

bool CDialogConfigAlarmOutAction::CheckKind()
{
    if (GetSelectedDeviceId(form_->id2019) == 0)
        return ShowChooseDevice(), false;
    bool chosen = false;
    // A hidden button does not count as a choice: a stored "r5a:on" ticks button 20, but on a
    // ZT424 that button is hidden and the user must choose again. isHidden is used because
    // isVisible would also depend on the parent being shown.
    for (QRadioButton *b : buttons_)
        chosen = chosen || (b->isChecked() && !b->isHidden());
    if (!chosen)
        return Error(vqxw::IDS_ALARMOUT_CHOOSE_ACTION, buttons_.empty() ? nullptr : buttons_[0]), false;
    if (m_pulse && form_->id3125->isChecked()) {
        const QString text = form_->id3124->text();
        const int interval = alarmout_device_int(text);
        // Both ends are allowed: 1 and 120 pass, 0 and 121 are refused.
        if (text.isEmpty() || interval < 1 || interval > 120)
            return Error(vqxw::IDS_ALARMOUT_PULSE_RANGE, form_->id3124), false;
    }
    return true;
}

bool CDialogConfigAlarmOutAction::WriteKeys()
{
    using namespace server_cfg;
    QString action;
    // Uses the same test as CheckKind, so a ticked but hidden action is not written. The buttons
    // exclude each other, so at most one matches.
    for (size_t i = 0; i < m_actions.size(); ++i)
        if (buttons_[i]->isChecked() && !buttons_[i]->isHidden())
            action = QString::fromUtf8(m_actions[i].keyword);
    if (!Put(kAlarmOutType, QString::fromUtf8(m_form.type)) ||
        !Put(kAlarmOutDeviceId, static_cast<int>(GetSelectedDeviceId(form_->id2019))) ||
        !Put(kAlarmOutName, m_name) || !Put(kAlarmOutAction, action))
        return false;
    // Kinds without pulsing leave the two pulse keys untouched.
    if (!m_pulse)
        return true;
    // With pulsing off the interval is written as 0, so no earlier interval stays behind in the
    // configuration.
    const bool on = form_->id3125->isChecked();
    return Put(kAlarmOutPulseMode, on ? 1 : 0) &&
           Put(kAlarmOutPulseInterval, on ? alarmout_device_int(form_->id3124->text()) : 0);
}

CDialogConfigAlarmOutZT416::CDialogConfigAlarmOutZT416(QWidget *parent)
    : CDialogConfigAlarmOutAction({IDD, "wyjście alarmowe - ZT-416 - brzęczyk/przekaźnik", "ZT416", "ZT416",
                                   vqxw::IDS_ALARMOUT_NO_ZT416, vqxw::IDS_ALARMOUT_CHOOSE_ZT416},
                                  alarmout_zt416_actions, false, parent)
{
}

CDialogConfigAlarmOutZT432::CDialogConfigAlarmOutZT432(QWidget *parent)
    : CDialogConfigAlarmOutAction({IDD, "wyjście alarmowe - ZT-432", "ZT432", "ZT432", vqxw::IDS_ALARMOUT_NO_ZT432,
                                   vqxw::IDS_ALARMOUT_CHOOSE_ZT432},
                                  alarmout_zt432_actions, true, parent)
{
    // Replaces the caption the shared form gives the pulse box.
    form_->id3125->setText(QStringLiteral("Pulsowanie przekaźnika co [s]"));
}

CDialogConfigAlarmOutZT424::CDialogConfigAlarmOutZT424(QWidget *parent)
    : CDialogConfigAlarmOutAction({IDD, "", "ZT424", "ZT424DOUT", 0, 0}, alarmout_dout_actions, true, parent),
      CAlarmOutDeviceKind("ZT424", "ZT424DOUT")
{
}

void CDialogConfigAlarmOutZT424::DeviceKindChanged()
{
    // CanStart and WriteKeys read model and type only from m_form, so a change of kind must be
    // carried over here before the device combo is filled.
    m_form.model = m_model.c_str();
    m_form.type = m_type.c_str();
}

void CDialogConfigAlarmOutZT424::OnInitDialog()
{
    // The base loads and ticks the stored action first; the hiding below then decides whether that
    // action still counts.
    CDialogConfigAlarmOutAction::OnInitDialog();
    setWindowTitle(vqxw::format_string(vqxw::IDS_ALARMOUT_DOUT_CAPTION, m_model));
    // The ZT424 has three relay modules: the buttons of modules #4 to #6 are hidden.
    const bool zt424 = m_model == "ZT424";
    // 28 actions less the first 16 leaves 12 buttons, hidden for the ZT424 and shown for any other
    // model.
    for (size_t i = alarmout_zt424_actions; i < buttons_.size(); ++i)
        buttons_[i]->setHidden(zt424);
}

void CDialogConfigAlarmOutZT424::ShowNoDevice()
{
    // One text serves every model, with the model's name filled in; the message ids given to the
    // base are 0 and must not be used.
    Error(vqxw::IDS_ALARMOUT_NO_DOUT_DEVICE, nullptr, QString::fromStdString(m_model));
}

void CDialogConfigAlarmOutZT424::ShowChooseDevice()
{
    Error(vqxw::IDS_ALARMOUT_CHOOSE_DOUT_DEVICE, form_->id2019, QString::fromStdString(m_model));
}

// ---- ZT420 ------------------------------------------------------------------------------------

CDialogConfigAlarmOutZT420::CDialogConfigAlarmOutZT420(QWidget *parent)
    : CDialogConfigAlarmOut(IDD, parent), form_(new Ui::CDialogConfigAlarmOutZT420)
{
    form_->setupUi(this);
    ConnectButtons();
    alarmout_device_digits(form_->id2460);
    alarmout_device_digits(form_->id2463);
    // Any of the four boxes can change what is enabled, so each recomputes both rows.
    for (QCheckBox *b : {form_->id2458, form_->id2459, form_->id2461, form_->id2462})
        connect(b, &QCheckBox::toggled, this, [this] { UpdateSwitches(); });
}

CDialogConfigAlarmOutZT420::~CDialogConfigAlarmOutZT420() = default;

void CDialogConfigAlarmOutZT420::UpdateSwitches()
{
    struct row {
        QCheckBox *on, *postpone;
        QLineEdit *seconds;
        QLabel *label;
    };
    for (const row &r : {row{form_->id2458, form_->id2459, form_->id2460, form_->label2460},
                         row{form_->id2461, form_->id2462, form_->id2463, form_->label2463}}) {
        // A postponement makes no sense without its switch, so it is unticked first; the enabling
        // below reads the new state. The blocker keeps this change from calling UpdateSwitches
        // again from within itself.
        if (!r.on->isChecked() && r.postpone->isChecked()) {
            const QSignalBlocker block(r.postpone);
            r.postpone->setChecked(false);
        }
        r.postpone->setEnabled(r.on->isChecked());
        r.seconds->setEnabled(r.postpone->isChecked());
        r.label->setEnabled(r.postpone->isChecked());
    }
}

bool CDialogConfigAlarmOutZT420::CanStart()
{
    if (FillDeviceCombo(form_->id2019, "ZT420"))
        return true;
    Error(vqxw::IDS_ALARMOUT_NO_ZT420, nullptr);
    return false;
}

void CDialogConfigAlarmOutZT420::OnInitDialog()
{
    using namespace server_cfg;
    form_->id1782->setText(GetName());
    const int buzzer_postpone = Int(kAlarmOutBuzzerPostpone);
    const int relay_postpone = Int(kAlarmOutRelayPostpone);
    // The buzzer and relay boxes must be ticked before their postpone boxes: each change runs
    // UpdateSwitches, which would untick a postpone box whose switch is still off.
    form_->id2458->setChecked(Int(kAlarmOutBuzzer) != 0);
    form_->id2461->setChecked(Int(kAlarmOutRelay) != 0);
    form_->id2459->setChecked(buzzer_postpone != 0);
    form_->id2462->setChecked(relay_postpone != 0);
    // Stored units are shown as seconds: 12 becomes 120. A stored 0 means no postponement and
    // leaves the field empty.
    form_->id2460->setText(buzzer_postpone != 0 ? QString::number(buzzer_postpone * 10) : QString());
    form_->id2463->setText(relay_postpone != 0 ? QString::number(relay_postpone * 10) : QString());
    // Needed when nothing is stored: no box changes then, no toggled signal comes, and the
    // dependent fields would keep the form's own state.
    UpdateSwitches();
}

bool CDialogConfigAlarmOutZT420::CheckKind()
{
    if (GetSelectedDeviceId(form_->id2019) == 0)
        return Error(vqxw::IDS_ALARMOUT_CHOOSE_ZT420, form_->id2019), false;
    struct row {
        QCheckBox *on, *postpone;
        QLineEdit *seconds;
        int *value, *units;
    };
    // The results go straight into the members WriteKeys stores. Both are reset first, so an
    // unticked row gives 0 and 0 even after an earlier refused OK had set them.
    for (const row &r : {row{form_->id2458, form_->id2459, form_->id2460, &buzzer_, &buzzer_postpone_},
                         row{form_->id2461, form_->id2462, form_->id2463, &relay_, &relay_postpone_}}) {
        *r.value = r.on->isChecked() ? 1 : 0;
        *r.units = 0;
        if (r.on->isChecked() && r.postpone->isChecked()) {
            // 25 seconds become 3 units, so the dialog shows 30 when it is opened again.
            const int units = AlarmOutPostponeUnits(alarmout_device_int(r.seconds->text()));
            if (units < 0)
                return Error(vqxw::IDS_ALARMOUT_POSTPONE_RANGE, r.seconds), false;
            *r.units = units;
        }
    }
    return true;
}

bool CDialogConfigAlarmOutZT420::WriteKeys()
{
    using namespace server_cfg;
    // Stores the values CheckKind left in the members, not the controls' texts, so the rounding is
    // done in one place.
    return Put(kAlarmOutType, QStringLiteral("ZT420")) &&
           Put(kAlarmOutDeviceId, static_cast<int>(GetSelectedDeviceId(form_->id2019))) &&
           Put(kAlarmOutName, m_name) && Put(kAlarmOutBuzzer, buzzer_) && Put(kAlarmOutBuzzerPostpone, buzzer_postpone_) &&
           Put(kAlarmOutRelay, relay_) && Put(kAlarmOutRelayPostpone, relay_postpone_);
}

#include "moc_alarm_out_device_dialogs.cpp"
