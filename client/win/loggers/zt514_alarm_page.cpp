/*
 * Moves the alarm settings of the eight inputs and of the whole logger between the sheet's shared
 * settings image and the page's controls. OnInitDialog fills the controls, OnSetActive decides
 * which of them can be edited, and OnKillActive checks and stores them. Input i's four controls
 * are found through InputIds, and its type in the record copy decides whether they are shown and
 * how a threshold is converted. Both delays are stored as one byte in which 0 stands for an
 * unticked box.
 */
#include "loggers/zt514_alarm_page.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>

#include "loggers/loggers_string_ids.h"
#include "loggers/zt514_device.h"
#include "loggers/zt514_settings.h"
#include "ui/strings.h"
#include "ui_zt514_alarm_page.h"

CDialogZT514DevConfigAlarm::input_ids CDialogZT514DevConfigAlarm::InputIds(int input)
{
    // The first input's unit and low edit are in the other order than the others'.
    if (input == 0)
        return {3407, 3408, 3409, 3410};
    // Input 1 gives check 3411, high 3412, low 3414 and unit 3413; input 7 ends at 3438, one below
    // the input-delay box.
    const unsigned b = 4u * static_cast<unsigned>(input);
    return {3407 + b, 3408 + b, 3410 + b, 3409 + b};
}

CDialogZT514DevConfigAlarm::CDialogZT514DevConfigAlarm(CDeviceZT514 &device,
                                                       vqxc_zt514_settings_t *settings,
                                                       const vqxc_zt514_logger_t *record,
                                                       QWidget *parent)
    : CDialogZT514DevConfigPage(IDD, device, settings, record, parent),
      form_(new Ui::CDialogZT514DevConfigAlarm)
{
    form_->setupUi(this);
    // setupUi must have run first, because it creates the boxes connected here.
    connect(form_->id3439, &QCheckBox::toggled, this, [this] { EnableDelays(); });
    connect(form_->id3286, &QCheckBox::toggled, this, [this] { EnableDelays(); });
}

// Defaulted here, where the form's class is complete: the header only forward-declares it, and
// unique_ptr needs the full type to delete it.
CDialogZT514DevConfigAlarm::~CDialogZT514DevConfigAlarm() = default;

void CDialogZT514DevConfigAlarm::OnInitDialog()
{
    vqxw::property_page::OnInitDialog();
    const uint8_t *s = settings_->image;
    for (int i = 0; i < 8; ++i) {
        const input_ids ids = InputIds(i);
        const uint8_t type = record_->kinds[i];
        QWidget *const controls[] = {Control(ids.check), Control(ids.high), Control(ids.low),
                                     Control(ids.unit)};
        // Type 0 means that the position has no input; the same test in the other two methods
        // passes over its hidden controls.
        if (type == 0) {
            for (QWidget *w : controls)
                w->hide();
            continue;
        }
        for (const bool high : {false, true}) {
            shown_[i][high] =
                Zt514ThresholdText(*record_, type, Zt514Threshold(*settings_, high, i));
            Control<QLineEdit>(high ? ids.high : ids.low)->setText(shown_[i][high]);
        }
        Control<QLabel>(ids.unit)->setText(Zt514ThresholdUnit(type));
        auto *box = Control<QCheckBox>(ids.check);
        box->setText(Zt514InputName(*record_, i, false, false));
        box->setChecked(s[ZT514S_SIGNAL + i] != 0);
    }
    form_->id3440->setText(QString::number(s[ZT514S_INPUT_DELAY]));
    // The box has no byte of its own: a stored delay of 0 shows it unticked, a delay of 5 shows it
    // ticked.
    form_->id3439->setChecked(s[ZT514S_INPUT_DELAY] != 0);
    form_->id3288->setChecked(s[ZT514S_POWER_SIGNAL] != 0);
    form_->id3289->setChecked(s[ZT514S_SMS] != 0);
    form_->id3290->setChecked(s[ZT514S_SMS + 1] != 0);
    if (UpToSmsTest()) {
        form_->id3291->hide();
        form_->id3292->hide();
    } else {
        form_->id3291->setChecked(s[ZT514S_SMS + 2] != 0);
        form_->id3292->setChecked(s[ZT514S_SMS + 3] != 0);
    }
    form_->id3287->setText(QString::number(s[ZT514S_POWER_DELAY]));
    form_->id3286->setChecked(s[ZT514S_POWER_DELAY] != 0);
    // toggled is emitted only on a change, so a box that was already in the stored state has not
    // yet set its edit.
    EnableDelays();
}

void CDialogZT514DevConfigAlarm::EnableDelays()
{
    form_->id3440->setEnabled(form_->id3439->isChecked());
    form_->id3287->setEnabled(form_->id3286->isChecked());
}

bool CDialogZT514DevConfigAlarm::OnSetActive()
{
    // The inputs measured are chosen on the inputs page; an unknown type stays read-only.
    for (int i = 0; i < 8; ++i) {
        const uint8_t type = record_->kinds[i];
        if (type == 0)
            continue;
        const input_ids ids = InputIds(i);
        // Read here and not in OnInitDialog, since the inputs page writes these flags to the
        // shared image when it is left, which may be after this page was filled.
        const bool on = settings_->image[ZT514S_ACTIVE + i] != 0;
        Control(ids.check)->setEnabled(on);
        Control(ids.high)->setEnabled(on && type <= 11);
        Control(ids.low)->setEnabled(on && type <= 11);
        Control(ids.unit)->setEnabled(on);
    }
    return true;
}

bool CDialogZT514DevConfigAlarm::OnKillActive()
{
    uint8_t *s = settings_->image;
    for (int i = 0; i < 8; ++i) {
        const uint8_t type = record_->kinds[i];
        if (type == 0)
            continue;
        const input_ids ids = InputIds(i);
        if (type <= 11) {
            for (const bool high : {false, true}) {
                auto *edit = Control<QLineEdit>(high ? ids.high : ids.low);
                if (edit->text() == shown_[i][high])
                    continue;
                const zt514_threshold_t t = Zt514ThresholdCode(*record_, type, edit->text());
                if (!t.ok) {
                    edit->setFocus();
                    // Some refusals carry a value to be filled into their text; an argument of 0
                    // means that the message has none.
                    return Refuse(t.argument != 0 ? vqxw::format_string(t.message, t.argument)
                                                  : vqxw::load_string(t.message));
                }
                Zt514SetThreshold(*settings_, high, i, t.code);
            }
        }
        s[ZT514S_SIGNAL + i] = Control<QCheckBox>(ids.check)->isChecked() ? 1 : 0;
    }
    // Stays 0 when the box is unticked: the edit's text is then not checked and the byte stores
    // "off". 255 is the most the byte can hold.
    long long delay = 0;
    if (form_->id3439->isChecked()) {
        if (!Zt514WholeNumber(form_->id3440->text(), &delay) || delay < 1 || delay > 255)
            return Refuse(vqxw::load_string(vqxw::IDS_ZT514CFG_INPUT_DELAY));
    }
    s[ZT514S_INPUT_DELAY] = static_cast<uint8_t>(delay);
    s[ZT514S_POWER_SIGNAL] = form_->id3288->isChecked() ? 1 : 0;
    s[ZT514S_SMS] = form_->id3289->isChecked() ? 1 : 0;
    s[ZT514S_SMS + 1] = form_->id3290->isChecked() ? 1 : 0;
    const bool old = UpToSmsTest();
    // On firmware up to 1.0.4 the hidden boxes' targets are stored as 0, whatever the image held.
    s[ZT514S_SMS + 2] = !old && form_->id3291->isChecked() ? 1 : 0;
    s[ZT514S_SMS + 3] = !old && form_->id3292->isChecked() ? 1 : 0;
    long long power = 0;
    if (form_->id3286->isChecked()) {
        if (!Zt514WholeNumber(form_->id3287->text(), &power) || power < 1 || power > 255)
            return Refuse(vqxw::load_string(vqxw::IDS_ZT514CFG_POWER_DELAY));
    }
    s[ZT514S_POWER_DELAY] = static_cast<uint8_t>(power);
    return true;
}
