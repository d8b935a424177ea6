/*
 * Converts between a scaled 32-bit integer and the text of an edit field, and checks the result
 * when a dialog saves. The descriptor does the formatting and parsing with integers alone, so no
 * binary fractions creep in; the widget adds the client's decimal separator and the key filter.
 * Setting up the field stores numbers first, and UpdateText then shows them. On saving,
 * DDX_ValueEdit parses the text into the descriptor and only then tests the range.
 */
#include "controls/value_edit.h"

#include <QKeyEvent>
#include <cstdio>
#include <cstring>

#include "controls/format.h"
#include "ui/ddx.h"
#include "ui/string_ids.h"
#include "ui/strings.h"

namespace {

// The largest number of significant digits a 32-bit scaled value can have.
constexpr size_t kScaledValueDigits = 10;

// Callers keep d at 9 or below; 10 to the 10th would overflow 32 bits.
uint32_t scaled_value_pow10(int d) {
    uint32_t p = 1;
    for (int i = 0; i < d; i++) p *= 10;
    return p;
}

} // namespace

std::string scaled_value_descriptor::Format(int32_t v, char separator) const {
    if (show_dashes && v == marker) return "----";
    const char *sign = v < 0 ? "-" : "";
    // Negating in unsigned arithmetic also works for INT32_MIN, whose magnitude 2147483648 does
    // not fit int32_t.
    uint32_t magnitude = v < 0 ? 0u - static_cast<uint32_t>(v) : static_cast<uint32_t>(v);
    char text[32];
    if (decimals > 0 && decimals <= 9) {
        uint32_t scale = scaled_value_pow10(decimals);
        // The sign is printed separately because the whole part may be 0: -5 with one decimal
        // gives "-0.5". The fraction is padded with zeros, so 2105 with two decimals ends in "05".
        snprintf(text, sizeof text, "%s%u%c%0*u", sign, magnitude / scale, separator, decimals,
                 magnitude % scale);
    } else {
        snprintf(text, sizeof text, "%s%u", sign, magnitude);
    }
    return text;
}

bool scaled_value_descriptor::Parse(const std::string &text, char separator) {
    std::string whole, fraction;
    bool negative = false, in_fraction = false;
    for (char c : text) {
        if (c >= '0' && c <= '9')
            (in_fraction ? fraction : whole) += c;
        else if (c == '-')
            negative = true;
        else if (c == separator)
            in_fraction = true;
    }
    // The same limits as in Format, so text is read with the precision it was shown with.
    const size_t d = decimals > 0 && decimals <= 9 ? static_cast<size_t>(decimals) : 0;
    // The scaled digits: the whole part, then exactly d decimals (padded with zeros); the first
    // decimal beyond them rounds the number half up, once.
    std::string digits = whole + fraction.substr(0, d);
    if (fraction.size() < d) digits.append(d - fraction.size(), '0');
    const bool round_up = fraction.size() > d && fraction[d] >= '5';
    // Leading zeros go before the length test, so they cannot make a small number look too long.
    // Text without digits leaves an empty string and parses as 0.
    size_t first = digits.find_first_not_of('0');
    digits = first == std::string::npos ? std::string() : digits.substr(first);
    if (digits.size() > kScaledValueDigits) return false;
    int64_t n = 0;
    for (char c : digits) n = n * 10 + (c - '0');
    // Rounding comes before the sign, so it works on the magnitude: "-2.15" with one decimal
    // becomes -22. It also comes before the range test, since it can push 2147483647 over the
    // limit.
    if (round_up) n++;
    if (negative) n = -n;
    if (n < INT32_MIN || n > INT32_MAX) return false;
    value = static_cast<int32_t>(n);
    return true;
}

// Both ends are measured because a minus sign can make the minimum longer: from -100 to 100 with
// one decimal, "-10.0" needs 5 characters and "10.0" only 4.
int scaled_value_descriptor::MaxTextLength(char separator) const {
    size_t a = Format(min, separator).size(), b = Format(max, separator).size();
    return static_cast<int>(a > b ? a : b);
}

bool value_edit_accepts_char(char32_t c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return false;
    static const char kSwallowed[] = "`~!@#$%^&*()_+|=\\[]{};:'\"/<>?";
    // strchr would match the terminator for 0, and it narrows its argument to char, so U+2026
    // would pass for '&'; both cases are decided before the call.
    return c >= 0x80 || c == 0 || std::strchr(kSwallowed, static_cast<int>(c)) == nullptr;
}

CZT620ValueEdit::CZT620ValueEdit(QWidget *parent) : QLineEdit(parent) {}

void CZT620ValueEdit::InitValue(int decimals, int32_t value, int32_t min, int32_t max,
                                bool show_dashes, int32_t marker) {
    d_.decimals = decimals;
    d_.value = value;
    d_.min = min;
    d_.max = max;
    d_.show_dashes = show_dashes;
    d_.marker = marker;
}

void CZT620ValueEdit::SetRange(int32_t value, int32_t min, int32_t max, int decimals) {
    InitValue(decimals, value, min, max, false, 0);
}

// Rewrites the text from the stored value, so anything typed but not yet parsed is lost.
void CZT620ValueEdit::SetLimits(int32_t min, int32_t max, int decimals) {
    d_.min = min;
    d_.max = max;
    d_.decimals = decimals;
    UpdateText();
}

void CZT620ValueEdit::UpdateText() { setText(QString::fromStdString(FormatValue(d_.value))); }

std::string CZT620ValueEdit::FormatValue(int32_t v) const {
    return d_.Format(v, FormatDecimalSeparator());
}

bool CZT620ValueEdit::ParseText(const std::string &text) {
    return d_.Parse(text, FormatDecimalSeparator());
}

int CZT620ValueEdit::GetMaxTextLength() const { return d_.MaxTextLength(FormatDecimalSeparator()); }

void CZT620ValueEdit::keyPressEvent(QKeyEvent *event) {
    const QString text = event->text();
    // Keys without text, such as the arrows, and control characters such as backspace pass on to
    // QLineEdit.
    if (text.size() == 1 && !value_edit_accepts_char(text.at(0).unicode())) {
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

bool DDX_ValueEdit(vqxw::data_exchange &dx, CZT620ValueEdit *edit) {
    if (dx.failed()) return false;
    edit->setMaxLength(edit->GetMaxTextLength());
    if (!dx.saving()) {
        edit->UpdateText();
        return true;
    }
    const std::string text = edit->text().toStdString();
    // Must come before parsing, which would accept an empty text as 0.
    if (text.empty()) return dx.fail(edit, vqxw::load_string(vqxw::IDS_DDX_NO_VALUE));
    // ParseText has to run first, as InRange tests the value it stores. With limits 0 to 1000 and
    // one decimal, "100.1" becomes 1001 and is refused, though the descriptor keeps it.
    if (!edit->ParseText(text) || !edit->Descriptor().InRange())
        return dx.fail(edit, vqxw::format_text(vqxw::load_string(vqxw::IDS_DDX_OUT_OF_RANGE),
                                               edit->FormatValue(edit->Descriptor().min),
                                               edit->FormatValue(edit->Descriptor().max)));
    return true;
}

#include "moc_value_edit.cpp"
