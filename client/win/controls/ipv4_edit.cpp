/*
 * Converts an IPv4 address between dotted text and a 32-bit word whose top byte is the first
 * octet, and limits the characters the edit field accepts.
 */
#include "controls/ipv4_edit.h"

#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QStringList>

#include <cstring>

#include "controls/format.h"

namespace vqxw {

ipv4_value ipv4_parse(const QString &text)
{
    // The octets gather in word, so a bad text returns this value untouched: valid false, address
    // 0.
    ipv4_value v;
    const QString t = text.trimmed();
    if (t.isEmpty() || t == QStringLiteral("...")) {
        v.valid = v.empty = true;
        return v;
    }
    const QStringList parts = t.split(QLatin1Char('.'));
    if (parts.size() != 4)
        return v;
    uint32_t word = 0;
    for (const QString &p : parts) {
        const QString octet = p.trimmed();
        if (octet.isEmpty() || octet.size() > 3)
            return v;
        // QChar::isDigit also accepts the digits of other scripts, so the upper bound keeps the
        // text to ASCII digits.
        for (QChar c : octet)
            if (!c.isDigit() || c.unicode() > 0x7f)
                return v;
        const unsigned n = octet.toUInt();
        if (n > 255)
            return v;
        word = (word << 8) | n;
    }
    v.valid = true;
    v.address = word;
    return v;
}

QString ipv4_text(uint32_t address)
{
    const uint8_t bytes[4] = {static_cast<uint8_t>(address >> 24), static_cast<uint8_t>(address >> 16),
                              static_cast<uint8_t>(address >> 8), static_cast<uint8_t>(address)};
    char buffer[256];
    std::memset(buffer, 0, sizeof buffer);
    FormatIPv4Address(buffer, bytes, false);
    if (buffer[0] == '\0')
        return QStringLiteral("0.0.0.0");
    return QString::fromLatin1(buffer);
}

ipv4_edit::ipv4_edit(QWidget *parent) : QLineEdit(parent)
{
    // Digits and dots only; the octets' values are checked when the field is read.
    setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9. ]{0,19}")), this));
    setMaxLength(19);
}

} // namespace vqxw

#include "moc_ipv4_edit.cpp"
