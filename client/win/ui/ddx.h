// Dialog data exchange: moves values between a dialog's members and its controls, with range
// checks on the way back.
//
// A dialog makes one data_exchange per transfer: loading (saving = false) writes the values
// into the controls; saving reads the controls and checks them. The first failed check shows
// its warning box, puts the focus on the control, marks the exchange failed and makes every
// later call of the same exchange do nothing; the member of a failed field keeps its value.
//
// Number texts: optional blanks around, an optional sign, decimal digits; a double may use
// '.' or ',' as its decimal separator. An empty field shows "Brak podanej wartości !"; a value
// out of range shows the range box with both limits.
#pragma once

#include <QString>
#include <cstdint>
#include <optional>

class QWidget;
class QLineEdit;
class QAbstractButton;
class QComboBox;

namespace vqxw {

// Text parsers of the exchange (also used on their own): nullopt for text that is not a
// number of that kind or does not fit it.
std::optional<int64_t> ddx_parse_int(const QString &text);
std::optional<uint64_t> ddx_parse_unsigned(const QString &text);
std::optional<double> ddx_parse_double(const QString &text);

class data_exchange {
public:
    data_exchange(QWidget *dialog, bool saving) : dialog_(dialog), saving_(saving) {}

    bool saving() const { return saving_; }
    bool failed() const { return failed_; }

    // Text: a maximum length (characters, -1 none) limits the field and is checked on saving.
    bool text(QLineEdit *edit, QString &value, int max_length = -1);
    bool text(QLineEdit *edit, int &value, int min, int max);
    bool text(QLineEdit *edit, unsigned &value, unsigned min, unsigned max);
    bool text(QLineEdit *edit, double &value, double min, double max);
    bool check(QAbstractButton *button, bool &value);
    // The selected index of a list; -1 for none.
    bool combo_index(QComboBox *combo, int &value);

    // Marks the exchange failed with a warning box (for a dialog's own checks).
    bool fail(QWidget *control, const QString &text);

private:
    bool number_range_fail(QLineEdit *edit, const QString &min, const QString &max);

    QWidget *dialog_;
    bool saving_;
    bool failed_ = false;
};

} // namespace vqxw
