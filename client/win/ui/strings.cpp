#include "ui/strings.h"

#include <QHash>
#include <cstdio>

#include "common/log.h"
#include "ui/string_ids.h"

namespace vqxw {

namespace {

// One row per string id, the text exactly as the user sees it. Each module keeps its rows in
// its own section.
const string_row strings_rows[] = {
    // ui: dialog data exchange
    {IDS_DDX_NO_VALUE, u8"Brak podanej wartości !"},
    {IDS_DDX_OUT_OF_RANGE, u8"Wprowadzona liczba jest poza dopuszczalnym zakresem.\n\nWprowadź liczbę z zakresu %s do %s"},
    {IDS_DDX_NOT_INTEGER, u8"Wprowadź liczbę całkowitą."},
    {IDS_DDX_NOT_NUMBER, u8"Wprowadź liczbę."},
    {IDS_DDX_TOO_LONG, u8"Wprowadź nie więcej niż %u znaków."},
    {IDS_DOC_NO_VIEW, u8"Okno \"%s\" nie jest dostępne w tej wersji programu."},

    // shell: child frame

    // shell: main frame

    // shell: application and local service
    {IDS_APP_TITLE, u8"TOVRAN VQX"},
    {IDS_APP_DATE_ERROR, u8"Błąd przy obsłudze aktualnej daty. Należy sprawdzić, czy data systemowa jest poprawna."},
    {IDS_APP_DATE_2038, u8"Obecna wersja programu VQX jest wspierana do 19.01.2038. Należy zaktualizować program VQX."},
    {IDS_APP_RUNNING, u8"Program VQX jest już uruchomiony w innym oknie lub na koncie innego użytkownika."},
    {IDS_APP_TITLE_VERSION, u8"TOVRAN VQX %u, wersja %s"},
    {IDS_APP_TITLE_YEAR, u8"TOVRAN VQX %u"},
    {IDS_SERVICE_START_ERROR, u8"Wystąpił błąd w trakcie uruchamiania usługi systemowej"},
    {IDS_SERVICE_STOP_ERROR, u8"Wystąpił błąd w trakcie odinstalowywania usługi systemowej"},

    // shell: configuration file and warnings

    // shell: error box, workers; site: progress dialog; controls

};

const QHash<unsigned, const char8_t *> &strings_index()
{
    static const QHash<unsigned, const char8_t *> index = [] {
        QHash<unsigned, const char8_t *> h;
        for (const auto &row : strings_rows) h.insert(row.id, row.text);
        return h;
    }();
    return index;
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

// Formats one number with the C library's printf (the spec is ours: flags, width, precision
// and a conversion of d, u, x, X, o, f, F, e, E, g, G).
QString strings_number(const std::string &flags, int width, int precision, char conv,
                       const format_arg &a)
{
    std::string spec = "%" + flags;
    if (width >= 0) spec += std::to_string(width);
    if (precision >= 0) spec += "." + std::to_string(precision);
    char buf[1200];
    const bool floating = conv == 'f' || conv == 'F' || conv == 'e' || conv == 'E' ||
                          conv == 'g' || conv == 'G';
    const auto &v = a.value();
    if (floating) {
        double d = 0;
        if (auto *p = std::get_if<double>(&v)) d = *p;
        else if (auto *i = std::get_if<int64_t>(&v)) d = static_cast<double>(*i);
        else if (auto *u = std::get_if<uint64_t>(&v)) d = static_cast<double>(*u);
        spec += conv;
        std::snprintf(buf, sizeof buf, spec.c_str(), d);
        return QString::fromLatin1(buf);
    }
    if (const auto *s = std::get_if<QString>(&v)) return *s;
    if (conv == 'd' || conv == 'i') {
        long long n = 0;
        if (auto *i = std::get_if<int64_t>(&v)) n = *i;
        else if (auto *u = std::get_if<uint64_t>(&v)) n = static_cast<long long>(*u);
        else if (auto *p = std::get_if<double>(&v)) n = static_cast<long long>(*p);
        spec += "lld";
        std::snprintf(buf, sizeof buf, spec.c_str(), n);
    } else {
        unsigned long long n = 0;
        if (auto *i = std::get_if<int64_t>(&v)) n = static_cast<unsigned long long>(*i);
        else if (auto *u = std::get_if<uint64_t>(&v)) n = *u;
        else if (auto *p = std::get_if<double>(&v)) n = static_cast<unsigned long long>(static_cast<long long>(*p));
        spec += "ll";
        spec += conv;
        // %u of a negative 32-bit value prints as the C function would with an unsigned int.
        if (std::holds_alternative<int64_t>(v) && std::get<int64_t>(v) < 0 &&
            std::get<int64_t>(v) >= INT32_MIN)
            n &= 0xFFFFFFFFull;
        std::snprintf(buf, sizeof buf, spec.c_str(), n);
    }
    return QString::fromLatin1(buf);
}

} // namespace

std::span<const string_row> string_table()
{
    return strings_rows;
}

QString load_string(unsigned id)
{
    const auto &index = strings_index();
    auto it = index.find(id);
    if (it == index.end()) {
        sys_log_print(nullptr, SYS_LOG_WARNING, "vqxw", "no text for string id %u", id);
        return QString();
    }
    return QString::fromUtf8(reinterpret_cast<const char *>(it.value()));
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
