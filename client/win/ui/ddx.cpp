/*
 * Moves values between variables and controls in the direction set by saving_, and turns typed
 * text into numbers. On saving, a number field passes an empty test, a parser and a range test
 * before its variable is assigned; a refusal at any of them goes through fail(). That sets
 * failed_, which the transfer methods test first, so later fields of the same exchange are neither
 * read nor written. The parsers keep no state and need no exchange.
 */
#include "ui/ddx.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QWidget>
#include <cerrno>
#include <cstdlib>
#include <limits>

#include "ui/message_box.h"
#include "ui/string_ids.h"
#include "ui/strings.h"

namespace vqxw {

namespace {

// The text without surrounding blanks, or nullopt when it holds anything but ASCII.
std::optional<std::string> ddx_ascii(const QString &text)
{
    const QString t = text.trimmed();
    std::string out;
    out.reserve(static_cast<size_t>(t.size()));
    for (QChar c : t) {
        // Digits of other scripts are refused here, so the parsers below can compare plain chars.
        if (c.unicode() >= 128) return std::nullopt;
        out += static_cast<char>(c.unicode());
    }
    return out;
}

bool ddx_digits(const std::string &s, size_t from)
{
    // Having nothing after the sign is a failure, so "" and "-" are not numbers.
    if (from >= s.size()) return false;
    for (size_t i = from; i < s.size(); ++i)
        if (s[i] < '0' || s[i] > '9') return false;
    return true;
}

} // namespace

std::optional<int64_t> ddx_parse_int(const QString &text)
{
    auto s = ddx_ascii(text);
    if (!s) return std::nullopt;
    const size_t from = (!s->empty() && ((*s)[0] == '-' || (*s)[0] == '+')) ? 1 : 0;
    if (!ddx_digits(*s, from)) return std::nullopt;
    // strtoll sets errno only on failure, so it is cleared first; otherwise an old ERANGE would
    // reject a good number. 9223372036854775808, one above the 64-bit maximum, ends as nullopt.
    errno = 0;
    const long long v = std::strtoll(s->c_str(), nullptr, 10);
    if (errno == ERANGE) return std::nullopt;
    return static_cast<int64_t>(v);
}

std::optional<uint64_t> ddx_parse_unsigned(const QString &text)
{
    auto s = ddx_ascii(text);
    if (!s) return std::nullopt;
    // Only a plus is skipped. A minus must fail the digit test, because strtoull would accept "-1"
    // and wrap it to a huge value.
    const size_t from = (!s->empty() && (*s)[0] == '+') ? 1 : 0;
    if (!ddx_digits(*s, from)) return std::nullopt;
    errno = 0;
    const unsigned long long v = std::strtoull(s->c_str() + from, nullptr, 10);
    if (errno == ERANGE) return std::nullopt;
    return static_cast<uint64_t>(v);
}

std::optional<double> ddx_parse_double(const QString &text)
{
    auto s = ddx_ascii(text);
    if (!s) return std::nullopt;
    // sign, digits, one separator, digits; at least one digit
    size_t i = 0;
    if (i < s->size() && ((*s)[i] == '-' || (*s)[i] == '+')) ++i;
    size_t digits = 0;
    bool separator = false;
    // The number is rebuilt with '.' as its separator while it is checked: "-3,5" becomes "-3.5".
    // A second separator or an exponent is refused, so "1,000.5" and "1e5" give nullopt.
    std::string c_text = s->substr(0, i);
    for (; i < s->size(); ++i) {
        const char ch = (*s)[i];
        if (ch >= '0' && ch <= '9') {
            ++digits;
            c_text += ch;
        } else if ((ch == '.' || ch == ',') && !separator) {
            separator = true;
            c_text += '.';
        } else {
            return std::nullopt;
        }
    }
    // At most 300 digits keeps the value below 1e300, within the range of a double, so strtod
    // cannot overflow to infinity. A lone "." has no digit and is refused.
    if (digits == 0 || digits > 300) return std::nullopt;
    return std::strtod(c_text.c_str(), nullptr);
}

bool data_exchange::fail(QWidget *control, const QString &text)
{
    // Set before the box opens, so the exchange already counts as failed while the box is up. The
    // focus is moved only after the call to the box, and a line edit gets its text selected so
    // that typing replaces it.
    failed_ = true;
    message_box(dialog_, text, QString(), MB_OK | MB_ICONWARNING);
    if (control != nullptr) {
        control->setFocus();
        if (auto *edit = qobject_cast<QLineEdit *>(control)) edit->selectAll();
    }
    return false;
}

bool data_exchange::number_range_fail(QLineEdit *edit, const QString &min, const QString &max)
{
    return fail(edit, format_string(IDS_DDX_OUT_OF_RANGE, min, max));
}

bool data_exchange::text(QLineEdit *edit, QString &value, int max_length)
{
    // A null control also returns false, but leaves failed_ alone, so the exchange as a whole can
    // still pass.
    if (failed_ || edit == nullptr) return false;
    if (!saving_) {
        // The limit goes in before the text, so a longer value is cut to it on loading. Saving
        // tests the length again, since a field that was never loaded has no such limit set.
        if (max_length >= 0) edit->setMaxLength(max_length);
        edit->setText(value);
        return true;
    }
    const QString t = edit->text();
    if (max_length >= 0 && t.size() > max_length)
        return fail(edit, format_string(IDS_DDX_TOO_LONG, max_length));
    value = t;
    return true;
}

bool data_exchange::text(QLineEdit *edit, int &value, int min, int max)
{
    if (failed_ || edit == nullptr) return false;
    if (!saving_) {
        edit->setText(QString::number(value));
        return true;
    }
    if (edit->text().trimmed().isEmpty()) return fail(edit, load_string(IDS_DDX_NO_VALUE));
    const auto v = ddx_parse_int(edit->text());
    if (!v) return fail(edit, load_string(IDS_DDX_NOT_INTEGER));
    // The comparison is made in 64 bits, before the cast: 4294967297 is refused as out of range
    // instead of being narrowed to 1.
    if (*v < min || *v > max) return number_range_fail(edit, QString::number(min), QString::number(max));
    value = static_cast<int>(*v);
    return true;
}

bool data_exchange::text(QLineEdit *edit, unsigned &value, unsigned min, unsigned max)
{
    if (failed_ || edit == nullptr) return false;
    if (!saving_) {
        edit->setText(QString::number(value));
        return true;
    }
    if (edit->text().trimmed().isEmpty()) return fail(edit, load_string(IDS_DDX_NO_VALUE));
    // A negative number is a number, only out of range.
    const auto neg = ddx_parse_int(edit->text());
    // Parsed both ways to choose the right message. "-5" fails the unsigned parser but is a
    // negative integer, so it gets the range box; "abc" fails both and gets the box for no
    // integer.
    const auto v = ddx_parse_unsigned(edit->text());
    if (!v && !(neg && *neg < 0)) return fail(edit, load_string(IDS_DDX_NOT_INTEGER));
    if (!v || *v < min || *v > max)
        return number_range_fail(edit, QString::number(min), QString::number(max));
    value = static_cast<unsigned>(*v);
    return true;
}

bool data_exchange::text(QLineEdit *edit, double &value, double min, double max)
{
    if (failed_ || edit == nullptr) return false;
    if (!saving_) {
        // Fifteen significant digits hide binary rounding: 0.1 + 0.2 shows as 0.3.
        edit->setText(QString::number(value, 'g', 15));
        return true;
    }
    if (edit->text().trimmed().isEmpty()) return fail(edit, load_string(IDS_DDX_NO_VALUE));
    const auto v = ddx_parse_double(edit->text());
    if (!v) return fail(edit, load_string(IDS_DDX_NOT_NUMBER));
    if (*v < min || *v > max)
        return number_range_fail(edit, QString::number(min, 'g', 15), QString::number(max, 'g', 15));
    value = *v;
    return true;
}

bool data_exchange::check(QAbstractButton *button, bool &value)
{
    if (failed_ || button == nullptr) return false;
    if (!saving_) button->setChecked(value);
    else value = button->isChecked();
    return true;
}

bool data_exchange::combo_index(QComboBox *combo, int &value)
{
    if (failed_ || combo == nullptr) return false;
    // An index outside the list clears the selection: 5 in a combo of three items becomes -1.
    // Saving then gives -1 back.
    if (!saving_) combo->setCurrentIndex(value >= 0 && value < combo->count() ? value : -1);
    else value = combo->currentIndex();
    return true;
}

} // namespace vqxw
