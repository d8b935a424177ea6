/*
 * Shows a site variable's value on a knob, linear gauge or switch widget, and turns the operator's
 * moves of that widget into writes. A read runs from UpdateValue into the kind's ShowRead, which
 * clamps the value or compares it with a threshold and sets the no-value mark. A move comes back
 * as a widget callback, passes through the runtime view if there is one, and reaches WriteValue,
 * through the throttle for drags and directly for clicks. shown_ and shown_once_ join the two
 * directions: they spare redundant redraws and repeated drag writes. CreateControl must come
 * first, since the setters find the widget through gauge_.
 */
#include "screens/gauge_controls.h"

#include <QPainter>
#include <QString>

#include <cmath>
#include <mutex>

#include "screens/collective_view.h"
#include "site/var_link.h"

QColor GaugeColorOf(colorref_t color)
{
    return QColor(static_cast<int>(color & 0xFF), static_cast<int>((color >> 8) & 0xFF),
                  static_cast<int>((color >> 16) & 0xFF));
}

CCollectiveGaugeControl::CCollectiveGaugeControl()
    : throttle_([this](double value, bool finish) {
          // Done follows the return of the write and may start the waiting write at once, so this
          // function can be entered again from inside Done.
          WriteDragged(value, finish);
          throttle_.Done();
      })
{
}

bool CCollectiveGaugeControl::CreateControl(QWidget *parent, const std::string &screen_name, bool edit_mode,
                                            bool new_control)
{
    (void)screen_name;
    (void)new_control;
    const CCollectiveControlType &r = m_record;
    CGaugeWidget *gauge = MakeGauge(parent);
    if (gauge == nullptr) return false;
    // gauge_ has to be set before ApplySettings below, because the settings functions reach the
    // widget through it and return early while it is null.
    gauge_ = gauge;
    SetControlWindow(gauge);
    gauge->setGeometry(r.left, r.top, r.right - r.left, r.bottom - r.top);
    gauge->SetGaugeId(r.control_id);
    SetEditMode(edit_mode ? 1 : 0);
    gauge->SetEditMode(edit_mode);
    gauge->SetInteractive(r.var_control_mode == 1);
    // The start needs nothing: the press's value comes as the first track.
    gauge->SetCallbacks({nullptr, [this](int id, double v) { OnGaugeTrack(id, v); },
                         [this](int id, double v) { OnGaugeFinish(id, v); },
                         [this](int id) { OnGaugeClick(id); }});
    gauge->SetPaintOver([this](QPainter &p, int w, int h) { DrawFrames(p, w, h); });
    ApplySettings();
    return true;
}

// The value is copied out under m_lock and the variables lock and shown after both are released,
// so no redraw runs while they are held. A missing link, a failed LockVariables and a failed
// GetValue all end as "no value".
void CCollectiveGaugeControl::UpdateValue()
{
    bool has_value = false;
    double value = 0;
    {
        std::lock_guard<std::recursive_mutex> hold(m_lock);
        CVarLink *link = FirstLink();
        if (link != nullptr && link->LockVariables()) {
            int decimals = 0;
            has_value = link->GetValue(&value, &decimals);
            link->UnlockVariables();
        }
    }
    ShowRead(has_value, value);
}

// A failed write leaves the display as it was. With flag set, a successful one is shown at once
// instead of at the next read; this path does not test Dragging, so shown_ keeps up with a drag.
bool CCollectiveGaugeControl::WriteValue(double value, int flag)
{
    if (!CCollectiveControl::WriteValue(value, flag)) return false;
    if (flag) ShowWritten(value);
    return true;
}

void CCollectiveGaugeControl::OnGaugeTrack(int control_id, double value)
{
    // The view looks the control up by id itself, so the id is compared with the record's only
    // when there is no view.
    if (CViewCollective *view = CViewCollective::OfControlWindow(gauge_)) {
        view->OnGaugeTrack(control_id, value, false);
        return;
    }
    if (control_id == m_record.control_id) TrackStep(value, false);
}

void CCollectiveGaugeControl::OnGaugeFinish(int control_id, double value)
{
    if (CViewCollective *view = CViewCollective::OfControlWindow(gauge_)) {
        view->OnGaugeTrack(control_id, value, true);
        return;
    }
    if (control_id == m_record.control_id) TrackStep(value, true);
}

void CCollectiveGaugeControl::OnGaugeClick(int control_id)
{
    if (CViewCollective *view = CViewCollective::OfControlWindow(gauge_)) {
        view->OnGaugeClick(control_id);
        return;
    }
    if (control_id == m_record.control_id) ClickStep();
}

bool CCollectiveGaugeControl::WritesActions() const
{
    return m_record.var_control_mode == 1 && m_edit_mode == 0;
}

void CCollectiveGaugeControl::TrackStep(double value, bool finish)
{
    if (!WritesActions()) return;
    if (finish)
        throttle_.Finish(value);
    else
        throttle_.Track(value);
}

// If a track wrote 40 and shown_ is now 40, another track of 40 is dropped, but a finish at 40 is
// written again, so the end of a drag does not depend on what was shown before.
void CCollectiveGaugeControl::WriteDragged(double value, bool finish)
{
    if (finish || !IsShowingValue(value)) WriteValue(value, 1);
}

// The picture element goes first, since the plain colour is the background without a picture.
void CCollectiveGaugeControl::SetGaugeBackgroundColor(colorref_t color)
{
    if (!gauge_) return;
    gauge_->RemoveElement(kGaugeBackgroundElement);
    gauge_->SetFill(GaugeColorOf(color));
}

// A null or empty picture leaves the present background untouched. Otherwise the old element is
// removed even when the copied part turns out empty, and the fill colour then remains.
void CCollectiveGaugeControl::SetGaugeBackgroundPicture(const QImage *picture)
{
    if (picture == nullptr || picture->isNull() || !gauge_) return;
    const CCollectiveControlType &r = m_record;
    const QImage under = CopyScreenBackground(picture, r.left, r.top, r.right - r.left, r.bottom - r.top);
    gauge_->RemoveElement(kGaugeBackgroundElement);
    if (!under.isNull()) gauge_->SetImageElement(kGaugeBackgroundElement, under);
    gauge_->update();
}

// The knob.

CGaugeWidget *CCollectiveControlBCGKnob::MakeGauge(QWidget *parent)
{
    return new CGaugeKnob(parent);
}

CGaugeKnob *CCollectiveControlBCGKnob::Knob() const
{
    return static_cast<CGaugeKnob *>(gauge_.data());
}

// A setting outside its accepted range is skipped, so the widget keeps what it had: a range of 50
// to 50 or a theme of 6 changes nothing.
void CCollectiveControlBCGKnob::ApplyKnobSettings()
{
    CGaugeKnob *k = Knob();
    if (k == nullptr) return;
    const collective_settings_t &s = m_record.settings;
    if (GaugeRangeUsable(s.range_min, s.range_max)) k->SetRange(s.range_min, s.range_max);
    if (s.scale_major > 0) k->SetMajorEvery(s.scale_major);
    if (s.scale_minor > 0) k->SetMinorStep(std::fabs(s.scale_minor));
    if (s.color_theme >= 0 && s.color_theme <= 5) k->SetTheme(s.color_theme);
    if (s.pointer_style >= 0 && s.pointer_style <= 2) k->SetPointerStyle(s.pointer_style);
    // Bands are added, not replaced, so without this a second call after the property dialog would
    // stack them on the old ones.
    k->ClearBands();
    for (int i = 0; i < 3; ++i) {
        if (!s.range_color_enable[i]) continue;
        k->AddBand({s.range_color_min[i], s.range_color_max[i], GaugeColorOf(s.range_color_left[i]),
                    GaugeColorOf(s.range_color_right[i])});
    }
    k->update();
}

void CCollectiveControlBCGKnob::ShowRead(bool has_value, double value)
{
    // This comes before the drag test, so a lost value is marked even while the operator holds the
    // knob. The 0 is clamped too: on a range of 10 to 50 the knob goes to 10.
    if (!has_value) {
        SetKnobValue(0, 1);
        return;
    }
    // The operator is moving it.
    if (Dragging()) return;
    SetKnobValue(value, 0);
}

// shown_ takes the clamped value, not the one passed in. On a range of 0 to 100 a value of 120 is
// shown as 100 with no_value raised to 1, and IsShowingValue(120) stays false.
void CCollectiveControlBCGKnob::SetKnobValue(double value, int no_value)
{
    CGaugeKnob *k = Knob();
    const double shown = GaugeShownValue(value, k ? k->Range() : gauge_range_t{}, &no_value);
    SetNoValue(no_value);
    k = Knob(); // SetNoValue may have shown a value meanwhile
    if (k == nullptr) return;
    // Until something has been shown once, the value is set even if it equals the widget's own
    // starting value.
    if (shown == k->Value() && shown_once_) {
        shown_ = shown;
        return;
    }
    k->SetValue(shown);
    shown_ = shown;
    shown_once_ = true;
}

// The linear gauge.

CGaugeWidget *CCollectiveControlBCGLinearGauge::MakeGauge(QWidget *parent)
{
    return new CGaugeLinear(parent);
}

CGaugeLinear *CCollectiveControlBCGLinearGauge::Linear() const
{
    return static_cast<CGaugeLinear *>(gauge_.data());
}

bool CCollectiveControlBCGLinearGauge::CreateControl(QWidget *parent, const std::string &screen_name, bool edit_mode,
                                                     bool new_control)
{
    if (!CCollectiveGaugeControl::CreateControl(parent, screen_name, edit_mode, new_control)) return false;
    const CCollectiveControlType &r = m_record;
    // Higher than wide means vertical; a square control is horizontal. The base has made the
    // widget by now, which SetGaugeVertical needs.
    SetGaugeVertical(r.right - r.left < r.bottom - r.top);
    // A new size sets the orientation again.
    gauge_->SetResized([this] {
        if (CGaugeLinear *l = Linear()) SetGaugeVertical(l->width() < l->height());
    });
    return true;
}

void CCollectiveControlBCGLinearGauge::ApplyGaugeSettings()
{
    CGaugeLinear *l = Linear();
    if (l == nullptr) return;
    const collective_settings_t &s = m_record.settings;
    if (GaugeRangeUsable(s.range_min, s.range_max)) {
        // A reversed scale is given as swapped ends, 0 to 100 becoming SetRange(100, 0). The
        // usable test is made on the record's unswapped ends, which must rise.
        if (s.reverse_scale)
            l->SetRange(s.range_max, s.range_min);
        else
            l->SetRange(s.range_min, s.range_max);
    }
    if (s.scale_major > 0) l->SetMajorEvery(s.scale_major);
    if (s.scale_minor > 0) l->SetMinorStep(std::fabs(s.scale_minor));
    if (s.color_theme >= 0 && s.color_theme <= 5) l->SetTheme(s.color_theme);
    // The value and its fill are set again because both depend on the range and fill settings just
    // changed. shown_once_ is left alone, so a first read is still applied in full.
    l->SetValue(shown_);
    UpdateGaugeFill(shown_);
    l->update();
}

// The fill is drawn as the gauge's single band, so the old one is cleared first, and it stays
// cleared when filling is off or the range is unusable. At 30 on 0 to 100 the band runs from 0 to
// 30, or from 100 to 30 with reverse_filling.
void CCollectiveControlBCGLinearGauge::UpdateGaugeFill(double value)
{
    CGaugeLinear *l = Linear();
    if (l == nullptr) return;
    const collective_settings_t &s = m_record.settings;
    l->ClearBands();
    double from = 0, to = 0;
    if (GaugeFillSpan(value, s.range_min, s.range_max, s.fill_enable != 0, s.reverse_filling != 0, &from, &to))
        l->AddBand({from, to, GaugeColorOf(s.color_fill), QColor(255, 255, 255)});
}

void CCollectiveControlBCGLinearGauge::ShowRead(bool has_value, double value)
{
    if (!has_value) {
        SetGaugeValue(0, 1);
        return;
    }
    if (Dragging()) return;
    SetGaugeValue(value, 0);
}

void CCollectiveControlBCGLinearGauge::SetGaugeValue(double value, int no_value)
{
    CGaugeLinear *l = Linear();
    const double shown = GaugeShownValue(value, l ? l->Range() : gauge_range_t{}, &no_value);
    SetNoValue(no_value);
    // Fetched again for the same reason as in SetKnobValue: the pointer from before SetNoValue may
    // be stale.
    l = Linear();
    if (l == nullptr) return;
    if (shown == l->Value() && shown_once_) {
        shown_ = shown;
        return;
    }
    l->SetValue(shown);
    UpdateGaugeFill(shown);
    l->update();
    shown_ = shown;
    shown_once_ = true;
}

void CCollectiveControlBCGLinearGauge::SetGaugeVertical(bool on)
{
    CGaugeLinear *l = Linear();
    // Resizes that keep the orientation end here, without a repaint.
    if (l == nullptr || l->IsVertical() == on) return;
    l->SetVertical(on);
    l->repaint();
}

// The switch.

CGaugeWidget *CCollectiveControlBCGSwitch::MakeGauge(QWidget *parent)
{
    return new CGaugeSwitch(parent);
}

CGaugeSwitch *CCollectiveControlBCGSwitch::Switch() const
{
    return static_cast<CGaugeSwitch *>(gauge_.data());
}

// shown_ holds the switch's state, 0 or 1, not the variable's value. With a threshold of 0.5 and
// the switch on, 1 and 3 both count as shown.
bool CCollectiveControlBCGSwitch::IsShowingValue(double value)
{
    return static_cast<int>(shown_) == (value >= m_record.settings.value_threshold ? 1 : 0);
}

// The write skips the throttle. When it succeeds, ShowWritten derives the state again from the
// written value and the threshold.
void CCollectiveControlBCGSwitch::ClickStep()
{
    if (!WritesActions()) return;
    const collective_settings_t &s = m_record.settings;
    WriteValue(GetSwitchState() ? s.value_on : s.value_off, 1);
}

void CCollectiveControlBCGSwitch::ApplySwitchSettings()
{
    CGaugeSwitch *w = Switch();
    if (w == nullptr) return;
    const collective_settings_t &s = m_record.settings;
    w->SetLabelsVisible(s.labels_enable != 0);
    w->SetColors(GaugeColorOf(s.color_thumb), GaugeColorOf(s.color_thumb_gradient), GaugeColorOf(s.color_on),
                 GaugeColorOf(s.color_on_gradient), GaugeColorOf(s.color_off), GaugeColorOf(s.color_off_gradient));
    w->SetTexts(QString::fromUtf8(s.name_turn_on), QString::fromUtf8(s.name_turn_off));
    if (s.style >= 0 && s.style <= 5) w->SetStyle(s.style);
    w->SetThumbVisible(s.show_thumb != 0);
    w->update();
}

// Without a value the switch takes the state that 0 gives against the threshold, which is off for
// any threshold above 0. Unlike the knob, a read during a drag still clears the no-value mark.
void CCollectiveControlBCGSwitch::ShowRead(bool has_value, double value)
{
    if (!has_value) {
        SetNoValue(1);
        SetSwitchValue(0);
        return;
    }
    SetNoValue(0);
    if (Dragging()) return;
    SetSwitchValue(value);
}

void CCollectiveControlBCGSwitch::SetSwitchValue(double value)
{
    CGaugeSwitch *w = Switch();
    if (w == nullptr) return;
    const int state = GaugeSwitchState(value, m_record.settings.value_threshold);
    // The comparison is with the widget's own state, not shown_, so a switch turned by a click
    // whose write failed is put back by the next read.
    if (state == w->State() && shown_once_) {
        shown_ = state;
        return;
    }
    w->SetState(state);
    w->repaint();
    shown_ = state;
    shown_once_ = true;
}

int CCollectiveControlBCGSwitch::GetSwitchState() const
{
    CGaugeSwitch *w = Switch();
    return w ? w->State() : 0;
}

// Turns the widget alone; shown_ and shown_once_ keep describing the last value shown.
void CCollectiveControlBCGSwitch::SetSwitchState(int state)
{
    CGaugeSwitch *w = Switch();
    if (w == nullptr) return;
    w->SetState(state);
    w->repaint();
}

// Each factory function makes a new control per call and hands over its ownership.
void RegisterGaugeControls()
{
    RegisterCollectiveControlClass(COLLECTIVE_CONTROL_TYPE_KNOB,
                                   [] { return std::make_unique<CCollectiveControlBCGKnob>(); });
    RegisterCollectiveControlClass(COLLECTIVE_CONTROL_TYPE_SLIDE,
                                   [] { return std::make_unique<CCollectiveControlBCGLinearGauge>(); });
    RegisterCollectiveControlClass(COLLECTIVE_CONTROL_TYPE_BUTTON,
                                   [] { return std::make_unique<CCollectiveControlBCGSwitch>(); });
}
