// CZT620ValueEdit: the numeric field of the climate-controller settings dialogs. It holds a
// value as a scaled integer (215 with one decimal is 21.5), shows it with the client's decimal
// separator, lets through only characters that can belong to a number, reads the typed text
// back into the scaled integer with the field's precision, and refuses values outside its
// range. A field may show a no-value marker as "----".
//
// The rules live in scaled_value_descriptor (no widget): formatting, parsing and the typing
// filter. Parsing takes every digit typed: missing decimals are padded with zeros, extra ones
// are rounded once, half up, from all typed digits (2,149 with one decimal is 2,1), and a number
// that does not fit the 32-bit scaled value is refused like a value out of range.
//
// Threads: the user-interface thread only.
#pragma once

#include <QLineEdit>
#include <cstdint>
#include <string>

namespace vqxw {
class data_exchange;
}

struct scaled_value_descriptor {
    int32_t value = 0;
    int32_t min = INT32_MIN;
    int32_t max = INT32_MAX;
    int32_t marker = 0; // the scaled value that means "no value"
    int decimals = 0;   // 0 to 9
    bool show_dashes = false;

    // v as text with the decimals and the separator; "----" for the marker when dashes are on.
    std::string Format(int32_t v, char separator) const;
    // Reads typed text: digits, '-' anywhere for a negative number, the separator before the
    // decimals; every other character is skipped. False when the number does not fit 32 bits
    // (value untouched); else value holds the parsed number, which may be out of range.
    bool Parse(const std::string &text, char separator);
    bool InRange() const { return value >= min && value <= max; }
    // The longer of the texts of the minimum and of the maximum.
    int MaxTextLength(char separator) const;
};

// False for the characters the field swallows while typing: the Latin letters and the signs
// ` ~ ! @ # $ % ^ & * ( ) _ + | = \ [ ] { } ; : ' " / < > ?
bool value_edit_accepts_char(char32_t c);

class CZT620ValueEdit : public QLineEdit {
    Q_OBJECT
  public:
    explicit CZT620ValueEdit(QWidget *parent = nullptr);

    void InitValue(int decimals, int32_t value, int32_t min, int32_t max, bool show_dashes,
                   int32_t marker);
    void SetRange(int32_t value, int32_t min, int32_t max, int decimals);
    void SetLimits(int32_t min, int32_t max, int decimals);
    void SetValue(int32_t value) { d_.value = value; }
    int32_t GetValue() const { return d_.value; }
    void EnableEdit(bool enable) { setEnabled(enable); }
    void UpdateText();
    std::string FormatValue(int32_t v) const;
    bool ParseText(const std::string &text);
    int GetMaxTextLength() const;
    const scaled_value_descriptor &Descriptor() const { return d_; }

    void InitInt9999(int16_t value) { SetRange(value, 0, 9999, 0); }
    void InitTenths1000(int16_t value) { SetRange(value, 0, 1000, 1); }
    void InitHundredths9999(uint16_t value) { SetRange(value, 0, 9999, 2); }
    void InitPositive9999(uint16_t value) { SetRange(value, 1, 9999, 0); }
    void InitPercent(uint8_t value) { SetRange(value, 0, 100, 0); }
    void InitTenths9999(int16_t value) { SetRange(value, 0, 9999, 1); }

  protected:
    void keyPressEvent(QKeyEvent *event) override;

  private:
    scaled_value_descriptor d_;
};

// Loading shows the value; saving refuses an empty field ("Brak podanej wartości !") and a
// value outside the range or too large for the field (the range message with both limits).
bool DDX_ValueEdit(vqxw::data_exchange &dx, CZT620ValueEdit *edit);
