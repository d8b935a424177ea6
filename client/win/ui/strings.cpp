#include "ui/strings.h"

#include <QHash>
#include <cstdio>
#include <mutex>
#include <set>

#include "common/log.h"
#include "ui/registration.h"

namespace vqxw {

namespace {

// The lookup: every registered folder's rows by id, and the folders' tables in the order they
// came. Written by the registrations (user-interface thread, before the first window), read
// by any thread.
struct strings_lookup {
    std::mutex lock;
    QHash<unsigned, const char8_t *> texts;
    std::vector<std::pair<std::string, std::span<const string_row>>> tables;
    std::vector<std::string> refused;
};

strings_lookup &lookup()
{
    static strings_lookup l;
    return l;
}

// Appends `text` padded to `width` (left-aligned with '-').
void strings_pad(QString &out, const QString &text, int width, bool left)
{
    const qsizetype fill = width > text.size() ? width - text.size() : 0;
    if (!left) out += QString(fill, QLatin1Char(' '));
    out += text;
    if (left) out += QString(fill, QLatin1Char(' '));
}

QString strings_arg_text(const format_arg &a)
{
    return std::visit(
        [](const auto &v) -> QString {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, QString>) return v;
            else return QString::number(v);
        },
        a.value());
}

// Formats one number with the C library's printf: the directive is rebuilt here from its
// flags, width, precision and a conversion of d, u, x, X, o, f, F, e, E, g, G.
QString strings_number(const std::string &flags, int width, int precision, char conv,
                       const format_arg &a)
{
    std::string directive = "%" + flags;
    if (width >= 0) directive += std::to_string(width);
    if (precision >= 0) directive += "." + std::to_string(precision);
    char buf[1200];
    const bool floating = conv == 'f' || conv == 'F' || conv == 'e' || conv == 'E' ||
                          conv == 'g' || conv == 'G';
    const auto &v = a.value();
    if (floating) {
        double d = 0;
        if (auto *p = std::get_if<double>(&v)) d = *p;
        else if (auto *i = std::get_if<int64_t>(&v)) d = static_cast<double>(*i);
        else if (auto *u = std::get_if<uint64_t>(&v)) d = static_cast<double>(*u);
        directive += conv;
        std::snprintf(buf, sizeof buf, directive.c_str(), d);
        return QString::fromLatin1(buf);
    }
    if (const auto *s = std::get_if<QString>(&v)) return *s;
    if (conv == 'd' || conv == 'i') {
        long long n = 0;
        if (auto *i = std::get_if<int64_t>(&v)) n = *i;
        else if (auto *u = std::get_if<uint64_t>(&v)) n = static_cast<long long>(*u);
        else if (auto *p = std::get_if<double>(&v)) n = static_cast<long long>(*p);
        directive += "lld";
        std::snprintf(buf, sizeof buf, directive.c_str(), n);
    } else {
        unsigned long long n = 0;
        if (auto *i = std::get_if<int64_t>(&v)) n = static_cast<unsigned long long>(*i);
        else if (auto *u = std::get_if<uint64_t>(&v)) n = *u;
        else if (auto *p = std::get_if<double>(&v)) n = static_cast<unsigned long long>(static_cast<long long>(*p));
        directive += "ll";
        directive += conv;
        // %u of a negative 32-bit value prints as the C function would with an unsigned int.
        if (std::holds_alternative<int64_t>(v) && std::get<int64_t>(v) < 0 &&
            std::get<int64_t>(v) >= INT32_MIN)
            n &= 0xFFFFFFFFull;
        std::snprintf(buf, sizeof buf, directive.c_str(), n);
    }
    return QString::fromLatin1(buf);
}

} // namespace

bool add_strings(const char *folder, std::span<const string_row> rows)
{
    strings_lookup &l = lookup();
    const std::lock_guard<std::mutex> hold(l.lock);
    std::set<unsigned> seen;
    bool refused = false;
    for (const string_row &row : rows) {
        if (!seen.insert(row.id).second) {
            sys_log_print(nullptr, SYS_LOG_ERROR, "vqxw",
                          "texts of %s refused: string id %u is given twice in them", folder, row.id);
            refused = true;
            continue;
        }
        if (l.texts.contains(row.id)) {
            std::string owner = "?";
            for (const auto &[name, table] : l.tables)
                for (const string_row &other : table)
                    if (other.id == row.id)
                        owner = name;
            sys_log_print(nullptr, SYS_LOG_ERROR, "vqxw",
                          "texts of %s refused: string id %u is a text of %s already", folder,
                          row.id, owner.c_str());
            refused = true;
        }
    }
    if (refused) {
        l.refused.emplace_back(folder);
        return false;
    }
    for (const string_row &row : rows)
        l.texts.insert(row.id, row.text);
    l.tables.emplace_back(folder, rows);
    return true;
}

std::vector<string_row> string_table()
{
    strings_lookup &l = lookup();
    const std::lock_guard<std::mutex> hold(l.lock);
    std::vector<string_row> all;
    for (const auto &[name, table] : l.tables)
        all.insert(all.end(), table.begin(), table.end());
    return all;
}

std::vector<std::string> string_table_folders()
{
    strings_lookup &l = lookup();
    const std::lock_guard<std::mutex> hold(l.lock);
    std::vector<std::string> folders;
    for (const auto &[name, table] : l.tables)
        folders.push_back(name);
    return folders;
}

std::vector<std::string> refused_string_tables()
{
    strings_lookup &l = lookup();
    const std::lock_guard<std::mutex> hold(l.lock);
    return l.refused;
}

QString load_string(unsigned id)
{
    // A program that reads a text before its start-up registrations ran (a tool, a fuzz
    // target) gets them run here; the client and the test programs run them first.
    run_registrations();
    strings_lookup &l = lookup();
    const char8_t *text = nullptr;
    {
        const std::lock_guard<std::mutex> hold(l.lock);
        auto it = l.texts.constFind(id);
        if (it != l.texts.constEnd())
            text = it.value();
    }
    if (text == nullptr) {
        sys_log_print(nullptr, SYS_LOG_WARNING, "vqxw", "no text for string id %u", id);
        return QString();
    }
    return QString::fromUtf8(reinterpret_cast<const char *>(text));
}

QString format_text_args(const QString &format, std::span<const format_arg> args)
{
    // Width and precision are capped: a text asks for no more than this.
    constexpr int max_width = 1000;
    QString out;
    size_t next = 0;
    const qsizetype n = format.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = format[i];
        if (c != QLatin1Char('%')) {
            out += c;
            continue;
        }
        const qsizetype start = i;
        ++i;
        if (i < n && format[i] == QLatin1Char('%')) {
            out += QLatin1Char('%');
            continue;
        }
        std::string flags;
        while (i < n && QStringLiteral("-+ 0#").contains(format[i])) {
            if (flags.size() < 5) flags += static_cast<char>(format[i].unicode());
            ++i;
        }
        auto read_number = [&](int &value) {
            if (i < n && format[i] == QLatin1Char('*')) {
                ++i;
                int64_t w = 0;
                if (next < args.size()) {
                    const auto &v = args[next++].value();
                    if (auto *s = std::get_if<int64_t>(&v)) w = *s;
                    else if (auto *u = std::get_if<uint64_t>(&v)) w = static_cast<int64_t>(std::min<uint64_t>(*u, max_width));
                }
                value = static_cast<int>(std::clamp<int64_t>(w < 0 ? -w : w, 0, max_width));
                return;
            }
            while (i < n && format[i].isDigit() && format[i].unicode() < 128) {
                value = std::min(max_width, (value < 0 ? 0 : value) * 10 + (format[i].unicode() - '0'));
                ++i;
            }
        };
        int width = -1;
        int precision = -1;
        read_number(width);
        if (i < n && format[i] == QLatin1Char('.')) {
            ++i;
            precision = 0;
            read_number(precision);
        }
        while (i < n && QStringLiteral("hlLqjzt").contains(format[i])) ++i;
        if (i >= n) {
            out += format.mid(start); // an unfinished directive stays as it was written
            break;
        }
        const QChar conv = format[i];
        const bool left = flags.find('-') != std::string::npos;
        const format_arg none{QString()};
        const format_arg &arg = next < args.size() ? args[next] : none;
        const bool have = next < args.size();
        switch (conv.unicode()) {
        case 's':
        case 'S': {
            ++next;
            QString text = have ? strings_arg_text(arg) : QString();
            if (precision >= 0 && text.size() > precision) text.truncate(precision);
            strings_pad(out, text, width, left);
            break;
        }
        case 'c':
        case 'C': {
            ++next;
            QString text;
            if (const auto *s = std::get_if<QString>(&arg.value())) text = s->left(1);
            else if (const auto *i64 = std::get_if<int64_t>(&arg.value()))
                text = QChar(static_cast<char16_t>(*i64 & 0xFFFF));
            else if (const auto *u64 = std::get_if<uint64_t>(&arg.value()))
                text = QChar(static_cast<char16_t>(*u64 & 0xFFFF));
            if (!have) text.clear();
            strings_pad(out, text, width, left);
            break;
        }
        case 'd': case 'i': case 'u': case 'x': case 'X': case 'o':
        case 'f': case 'F': case 'e': case 'E': case 'g': case 'G': {
            ++next;
            if (!have) break;
            QString text = strings_number(flags, width, precision,
                                          static_cast<char>(conv.unicode()), arg);
            if (std::holds_alternative<QString>(arg.value())) strings_pad(out, text, width, left);
            else out += text;
            break;
        }
        default:
            // Not a directive we know: kept as written.
            out += format.mid(start, i - start + 1);
            break;
        }
    }
    return out;
}

} // namespace vqxw
