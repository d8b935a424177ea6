// The client's string table: every user text by its string id, Polish as shipped.
//
// load_string is the one look-up of a text (a language file may later replace the texts;
// it goes behind this function). An unknown id gives an empty text and one log line.
// format_string / format_text fill a printf-style text (%s %d %i %u %ld %lu %x %X %c %f %%,
// with flags, width and precision) from typed arguments: a QString, a C string (UTF-8),
// std::string, any integer or floating value. A directive without an argument gives nothing;
// an argument of another kind than the directive is shown as its own kind would be (a number
// for %s prints its digits, a text for %d prints the text), so a wrong table row never
// crashes.
#pragma once

#include <QString>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

namespace vqxw {

struct string_row {
    unsigned id;
    const char8_t *text;
};

// The rows of the table in their source order (tests check that ids are unique).
std::span<const string_row> string_table();

QString load_string(unsigned id);

// One argument of a formatted text.
class format_arg {
public:
    format_arg(const QString &s) : v_(s) {}
    format_arg(const char *s) : v_(QString::fromUtf8(s != nullptr ? s : "")) {}
    format_arg(const std::string &s) : v_(QString::fromStdString(s)) {}
    format_arg(std::string_view s) : v_(QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()))) {}
    template <class T, std::enable_if_t<std::is_integral_v<T> && std::is_signed_v<T>, int> = 0>
    format_arg(T n) : v_(static_cast<int64_t>(n))
    {
    }
    template <class T, std::enable_if_t<std::is_integral_v<T> && !std::is_signed_v<T>, int> = 0>
    format_arg(T n) : v_(static_cast<uint64_t>(n))
    {
    }
    template <class T, std::enable_if_t<std::is_enum_v<T>, int> = 0>
    format_arg(T n) : v_(static_cast<int64_t>(n))
    {
    }
    format_arg(double d) : v_(d) {}
    format_arg(float d) : v_(static_cast<double>(d)) {}

    const std::variant<QString, int64_t, uint64_t, double> &value() const { return v_; }

private:
    std::variant<QString, int64_t, uint64_t, double> v_;
};

QString format_text_args(const QString &format, std::span<const format_arg> args);

template <class... A>
QString format_text(const QString &format, const A &...args)
{
    const format_arg list[] = {format_arg(args)..., format_arg(QString())};
    return format_text_args(format, std::span<const format_arg>(list, sizeof...(A)));
}

template <class... A>
QString format_string(unsigned id, const A &...args)
{
    return format_text(load_string(id), args...);
}

} // namespace vqxw
