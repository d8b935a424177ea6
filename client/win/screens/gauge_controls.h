// The knob, linear gauge and switch controls of a synoptic screen: one site variable shown on
// one of the screen's own gauges (gauge_widgets.h) and, in control mode, set by the operator
// moving it. The record's settings become the gauge's (Apply*Settings).
//
// The operator's actions reach the control as the gauge's start, track, finish and click
// callbacks carrying the record's control_id. On a runtime screen view they go on to the view
// (CViewCollective::OnGaugeTrack, OnGaugeClick), which finds the control of that id and lets it
// write (TrackStep, ClickStep); a control on any other parent writes through the same steps
// itself. A switch writes the value of its new state, a knob or gauge the dragged value unless
// it already shows it, and the value at the finish always. A drag keeps at most one write in
// flight (CGaugeWriteThrottle): the newest value goes out when the write returns.
//
// Threads: the user-interface thread; the variable is read under the site's variables lock.
#pragma once

#include <QPointer>

#include "screens/collective_control.h"
#include "screens/gauge_scale.h"
#include "screens/gauge_widgets.h"

// A record colour as the gauges take it.
QColor GaugeColorOf(colorref_t color);

// What the three share: the shown value, the value-shown-once flag, the read of the variable,
// the gauge's callbacks and the throttle of a drag's writes.
class CCollectiveGaugeControl : public CCollectiveControl {
  public:
    CCollectiveGaugeControl();

    bool CreateControl(QWidget *parent, const std::string &screen_name, bool edit_mode, bool new_control) override;
    void UpdateValue() override;
    bool WriteValue(double value, int flag) override;

    // The gauge's callbacks: to the runtime view that holds the control, else (the control's
    // own control_id only) to the steps below.
    void OnGaugeTrack(int control_id, double value);
    void OnGaugeFinish(int control_id, double value);
    void OnGaugeClick(int control_id);

    // Whether the operator's actions write: control mode, outside the editor.
    bool WritesActions() const;
    // A step of the operator's drag: through the throttle, written unless the control shows the
    // value already; the finish's value always. Nothing when the actions do not write.
    void TrackStep(double value, bool finish);
    // A click: the switch writes its new state's value; the other kinds are not clicked.
    virtual void ClickStep() {}

    CGaugeWidget *Gauge() const { return gauge_; }
    const CGaugeWriteThrottle &WriteThrottle() const { return throttle_; }
    double ShownValue() const { return shown_; }
    bool ShownOnce() const { return shown_once_; }

  protected:
    virtual CGaugeWidget *MakeGauge(QWidget *parent) = 0;
    virtual void ApplySettings() = 0;
    // The value read, or none (has_value false).
    virtual void ShowRead(bool has_value, double value) = 0;
    virtual void ShowWritten(double value) = 0;
    // One write of the throttle.
    void WriteDragged(double value, bool finish);
    // The knob's and the switch's background: the screen's picture under the control as the
    // element kGaugeBackgroundElement, or a plain colour without it.
    void SetGaugeBackgroundColor(colorref_t color);
    void SetGaugeBackgroundPicture(const QImage *picture);
    bool Dragging() const { return gauge_ && gauge_->IsDragging(); }

    QPointer<CGaugeWidget> gauge_;
    double shown_ = 0;
    bool shown_once_ = false;
    CGaugeWriteThrottle throttle_;
};

class CCollectiveControlBCGKnob : public CCollectiveGaugeControl {
  public:
    // The property dialog over the record; on OK its settings are stored and applied again.
    void Configure() override;
    bool IsShowingValue(double value) override { return value == shown_; }
    void SetBackgroundColor(colorref_t color) override { SetGaugeBackgroundColor(color); }
    void SetBackgroundPicture(const QImage *picture) override { SetGaugeBackgroundPicture(picture); }

    void ApplyKnobSettings();
    // Shows value, clamped into the range (then with the no-value frame).
    void SetKnobValue(double value, int no_value);
    CGaugeKnob *Knob() const;

  protected:
    CGaugeWidget *MakeGauge(QWidget *parent) override;
    void ApplySettings() override { ApplyKnobSettings(); }
    void ShowRead(bool has_value, double value) override;
    void ShowWritten(double value) override { SetKnobValue(value, 0); }
};

class CCollectiveControlBCGLinearGauge : public CCollectiveGaugeControl {
  public:
    // The property dialog over the record; on OK its settings are stored and applied again.
    void Configure() override;
    bool CreateControl(QWidget *parent, const std::string &screen_name, bool edit_mode, bool new_control) override;
    bool IsShowingValue(double value) override { return value == shown_; }

    void ApplyGaugeSettings();
    void UpdateGaugeFill(double value);
    void SetGaugeValue(double value, int no_value);
    void SetGaugeVertical(bool on);
    CGaugeLinear *Linear() const;

  protected:
    CGaugeWidget *MakeGauge(QWidget *parent) override;
    void ApplySettings() override { ApplyGaugeSettings(); }
    void ShowRead(bool has_value, double value) override;
    void ShowWritten(double value) override { SetGaugeValue(value, 0); }
};

class CCollectiveControlBCGSwitch : public CCollectiveGaugeControl {
  public:
    // The property dialog over the record; on OK its settings are stored and applied again.
    void Configure() override;
    bool IsShowingValue(double value) override;
    void SetBackgroundColor(colorref_t color) override { SetGaugeBackgroundColor(color); }
    void SetBackgroundPicture(const QImage *picture) override { SetGaugeBackgroundPicture(picture); }
    // Writes value_on when the switch is on now (the operator's click turned it), else value_off.
    void ClickStep() override;

    void ApplySwitchSettings();
    void SetSwitchValue(double value);
    // The switch's present state; 0 without a switch.
    int GetSwitchState() const;
    void SetSwitchState(int state);
    CGaugeSwitch *Switch() const;

  protected:
    CGaugeWidget *MakeGauge(QWidget *parent) override;
    void ApplySettings() override { ApplySwitchSettings(); }
    void ShowRead(bool has_value, double value) override;
    void ShowWritten(double value) override { SetSwitchValue(value); }
};

// The three classes in the control factory.
void RegisterGaugeControls();
