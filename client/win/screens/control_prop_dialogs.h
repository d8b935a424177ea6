// The property dialogs of the screen controls: each edits the settings of its kind in a
// control's record, and all but the analog meter's show a live preview, a real control of the
// same kind driven by the same operations as the screen's controls.
//
// - CDialogCollectiveStaticConfig (384): the text label; the form's static 2394 becomes the
//   preview label.
// - CDialogCollectiveHyperlinkConfig (3183): the screen link, with the target among the other
//   screens of the site.
// - CDialogCollectiveEditConfig (435): the value field, with up to four two-state variables
//   that switch its background.
// - CDialogCollectiveAnalogMeterConfig (383): the meter's range.
// - CDialogCollectiveKnobConfig (627), CDialogCollectiveSlideConfig (628),
//   CDialogCollectiveSwitchConfig (3147): the gauges, over a whole record of their kind. In
//   these three Enter and Escape only move the focus to the dialog: Enter in an edit refreshes
//   the preview instead of closing, Escape does not cancel.
//
// The caller fills the public members, runs DoModal and on IDOK reads them back. Every number
// typed into these dialogs takes "," as well as "." as its decimal point. Colours are Windows RGB
// values (red in the lowest byte); the colour and font dialogs are QColorDialog and QFontDialog.
//
// Threads: the user-interface thread; the value field's dialog reads each site's variables
// table under its lock.
#pragma once

#include <QPointer>
#include <QString>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "screens/screen_model.h"
#include "ui/dialog.h"
#include "ui/message.h"

class CCollectiveControl;
class CCollectiveControlBCGKnob;
class CCollectiveControlBCGLinearGauge;
class CCollectiveControlBCGSwitch;
class CCollectiveControlEdit;
class CColorSelectButton;
class CScreenColorPicker;
class CScreenLabel;
class CSite;
class QComboBox;
class QFont;
class QKeyEvent;
class QPushButton;

namespace Ui {
class CDialogCollectiveStaticConfig;
class CDialogCollectiveHyperlinkConfig;
class CDialogCollectiveEditConfig;
class CDialogCollectiveAnalogMeterConfig;
class CDialogCollectiveKnobConfig;
class CDialogCollectiveSlideConfig;
class CDialogCollectiveSwitchConfig;
} // namespace Ui

// A typed number: blanks trimmed, every "," read as "."; the number the text starts with, 0
// when it does not start like one (or gives no finite number).
double ScreenPropNumber(const QString &text);
// A number as these dialogs show it: one decimal ("12.5").
QString ScreenPropNumberText(double value);
// A switch value as shown: up to six decimals, trailing zeros and point removed, the point
// written as a comma ("1,5", "2").
QString ScreenPropSwitchValueText(double value);
// Whether a switch value text is one: trimmed and with "," as ".", not empty and only digits
// and points.
bool ScreenPropSwitchValueValid(const QString &text);
// The switch style kept without the thumb: the small shapes (1, 3, 5) need it and become their
// large ones (0, 2, 4).
int ScreenPropSwitchStyle(int style, bool show_thumb);

// Asks for a font on current (QFontDialog); false when cancelled.
bool ScreenPropChooseFont(QWidget *parent, const QFont &current, QFont *chosen);

// The text label.
class CDialogCollectiveStaticConfig : public vqxw::window<vqxw::dialog> {
    Q_OBJECT
  public:
    static constexpr unsigned IDD = 384;
    explicit CDialogCollectiveStaticConfig(QWidget *parent = nullptr);
    ~CDialogCollectiveStaticConfig() override;

    // static_text, screen (the tooltip), text_color, bk_color, the font and horz_alignment.
    collective_settings_t m_settings{};

    CScreenLabel *Preview() const { return preview_; }
    intptr_t on_message(unsigned msg, uintptr_t wparam, intptr_t lparam) override;

  protected:
    void OnInitDialog() override;
    void OnOK() override;

  private:
    void ChooseFont();
    std::unique_ptr<Ui::CDialogCollectiveStaticConfig> form_;
    QPointer<CScreenLabel> preview_;
};

// The screen link.
class CDialogCollectiveHyperlinkConfig : public vqxw::window<vqxw::dialog> {
    Q_OBJECT
  public:
    static constexpr unsigned IDD = 3183;
    explicit CDialogCollectiveHyperlinkConfig(QWidget *parent = nullptr);
    ~CDialogCollectiveHyperlinkConfig() override;

    // static_text, screen (the target), text_color, bk_color and the font.
    collective_settings_t m_settings{};
    // The screen that holds the link (never offered) and the site whose screens are offered.
    std::string m_holder_screen;
    CSite *m_site = nullptr;

    CScreenLabel *Preview() const { return preview_; }
    intptr_t on_message(unsigned msg, uintptr_t wparam, intptr_t lparam) override;

  protected:
    void OnInitDialog() override;
    void OnOK() override;

  private:
    void ChooseFont();
    std::unique_ptr<Ui::CDialogCollectiveHyperlinkConfig> form_;
    QPointer<CScreenLabel> preview_;
};

// The value field.
class CDialogCollectiveEditConfig : public vqxw::window<vqxw::dialog> {
    Q_OBJECT
  public:
    static constexpr unsigned IDD = 435;
    static constexpr int kRows = 4;
    explicit CDialogCollectiveEditConfig(QWidget *parent = nullptr);
    ~CDialogCollectiveEditConfig() override;

    // The colours, the font, show_unit and the four alarm flags.
    collective_settings_t m_settings{};
    // The two-state variable of each row as a full name ("<site>/<variable>").
    std::array<std::string, kRows> m_alarm_var;

    CCollectiveControlEdit *Preview() const { return preview_; }
    intptr_t on_message(unsigned msg, uintptr_t wparam, intptr_t lparam) override;
    // Fills row (0-3)'s list again from the sites' variables and its filter.
    void FillRow(int row);
    // The full names row's list offers, in its order.
    const std::vector<std::string> &RowNames(int row) const { return row_names_[static_cast<size_t>(row)]; }

  protected:
    void OnInitDialog() override;
    void OnOK() override;

  private:
    void ChooseFont();
    void EnableRow(int row);
    void FilterChanged(int row);
    std::unique_ptr<Ui::CDialogCollectiveEditConfig> form_;
    std::unique_ptr<CCollectiveControl> preview_holder_;
    CCollectiveControlEdit *preview_ = nullptr;
    std::array<std::vector<std::string>, kRows> row_names_;
    std::array<QString, kRows> row_filter_;
};

// The analog meter's range.
class CDialogCollectiveAnalogMeterConfig : public vqxw::dialog {
    Q_OBJECT
  public:
    static constexpr unsigned IDD = 383;
    explicit CDialogCollectiveAnalogMeterConfig(QWidget *parent = nullptr);
    ~CDialogCollectiveAnalogMeterConfig() override;

    double m_range_min = 0;
    double m_range_max = 100;

  protected:
    void OnInitDialog() override;
    void OnOK() override;

  private:
    std::unique_ptr<Ui::CDialogCollectiveAnalogMeterConfig> form_;
};

// What the three gauge dialogs share: the record, its preview made by the control factory
// over the placeholder, the refresh after the initialisation and the keys that only move the
// focus.
class CDialogCollectiveGaugeBase : public vqxw::window<vqxw::dialog> {
    Q_OBJECT
  public:
    CDialogCollectiveGaugeBase(unsigned template_id, QWidget *parent);
    ~CDialogCollectiveGaugeBase() override;

    // The control's whole record (the caller copies it in).
    CCollectiveControlType m_record;
    // Reads every setting from the controls into m_record and applies it to the preview;
    // nothing before the initialisation has finished.
    void Refresh();
    CCollectiveControl *PreviewControl() const { return preview_.get(); }
    int RefreshCount() const { return refreshes_; }

  protected:
    // Makes the preview over placeholder at size (its layout place taken, the placeholder
    // hidden); false, with the out-of-memory box, when the factory gives none.
    bool MakePreview(QWidget *placeholder, QSize size);
    // OK must not take Enter from the edits.
    static void KeepEnterFromOk(QPushButton *ok);
    // OK: the settings read; closes when the range's low end lies below its high end, else
    // shows the box's text and stays.
    void OkWhenRangeRises(unsigned box);
    virtual void ReadControls() = 0;
    virtual void ApplyPreview() = 0;
    void keyPressEvent(QKeyEvent *event) override;
    void Initialised() { initialised_ = true; }

    std::unique_ptr<CCollectiveControl> preview_;

  private:
    bool initialised_ = false;
    int refreshes_ = 0;
};

class CDialogCollectiveKnobConfig : public CDialogCollectiveGaugeBase {
    Q_OBJECT
  public:
    static constexpr unsigned IDD = 627;
    explicit CDialogCollectiveKnobConfig(QWidget *parent = nullptr);
    ~CDialogCollectiveKnobConfig() override;
    CCollectiveControlBCGKnob *Preview() const;

  protected:
    void OnInitDialog() override;
    void OnOK() override;
    void ReadControls() override;
    void ApplyPreview() override;

  private:
    void EnableBand(int band);
    std::unique_ptr<Ui::CDialogCollectiveKnobConfig> form_;
};

class CDialogCollectiveSlideConfig : public CDialogCollectiveGaugeBase {
    Q_OBJECT
  public:
    static constexpr unsigned IDD = 628;
    explicit CDialogCollectiveSlideConfig(QWidget *parent = nullptr);
    ~CDialogCollectiveSlideConfig() override;
    // Whether the gauge is vertical.
    bool m_vertical = true;
    CCollectiveControlBCGLinearGauge *Preview() const;

  protected:
    void OnInitDialog() override;
    void OnOK() override;
    void ReadControls() override;
    void ApplyPreview() override;

  private:
    std::unique_ptr<Ui::CDialogCollectiveSlideConfig> form_;
};

class CDialogCollectiveSwitchConfig : public CDialogCollectiveGaugeBase {
    Q_OBJECT
  public:
    static constexpr unsigned IDD = 3147;
    static constexpr unsigned kFlipTimer = 1025;
    static constexpr unsigned kFlipMs = 3000;
    explicit CDialogCollectiveSwitchConfig(QWidget *parent = nullptr);
    ~CDialogCollectiveSwitchConfig() override;
    // Whether the control is narrower than high.
    bool m_narrow = false;
    CCollectiveControlBCGSwitch *Preview() const;
    void on_timer(unsigned id) override;

  protected:
    void OnInitDialog() override;
    void OnOK() override;
    void OnDestroy() override;
    void ReadControls() override;
    void ApplyPreview() override;

  private:
    std::unique_ptr<Ui::CDialogCollectiveSwitchConfig> form_;
};
