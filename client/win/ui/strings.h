// The client's string table: every user text by its string id, Polish as shipped.
//
// Each folder keeps its own texts: its ids in <folder>/<folder>_string_ids.h (constants
// vqxw::IDS_...), its rows {id, u8"text"} in <folder>/<folder>_strings.cpp, and its
// registration (<folder>_register.cpp, ui/registration.h) adds them to the one lookup first
// thing: vqxw::add_strings("<folder>", vqxw::<folder>_strings()). (The ui layer's own ids are
// in ui/string_ids.h: to the build a header ui_<name>.h is a form's.) A text that several
// folders show lives in the lowest of them, the one the others use. A new text is its id line
// in the folder's _string_ids.h and its row in the folder's _strings.cpp.
//
// Ids are one number space for the whole client, each id given once: a registration that
// brings an id already registered (or one id twice) is refused whole, with an error line in
// the log per id, and none of its rows is added. A folder's range:
//   - a text of the windows' resources keeps the resource's number, whatever folder has it
//     (those numbers cannot change);
//   - a text of the client's own, which has no resource number, takes the next free number of
//     its folder's block in 61700-61999, the client's own range: ui 61700-61719, shell
//     61720-61739, site 61740-61799, controls 61800-61819, device 61820-61839, logdata
//     61870-61889, alarmcond 61890-61909, devcfg 61910-61929; a folder that has no block yet
//     takes the next twenty from 61930 and writes
//     it here. (Given before the
//     blocks, and kept: site 61850-61858 and 61861, shell 61860.)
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
#include <vector>

namespace vqxw {

struct string_row {
    unsigned id;
    const char8_t *text;
};

// Adds a folder's rows to the lookup (its registration does); false, and nothing added, when
// the table is refused (see above). `rows` stays alive for the program's life.
bool add_strings(const char *folder, std::span<const string_row> rows);

// Every registered row, the folders' tables in the order they were added, each in its source
// order; the folders whose tables were added, and those refused.
std::vector<string_row> string_table();
std::vector<std::string> string_table_folders();
std::vector<std::string> refused_string_tables();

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
