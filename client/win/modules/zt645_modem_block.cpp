// The modem settings block of the ZT645 and ZT647.
#include "modules/zt645_modem_block.h"

#include <algorithm>
#include <cstring>

namespace {

bool blank(uint8_t c) { return c == ' ' || c == '\t'; }

// The byte offsets of one model's fields.
struct modem_layout_t {
    int size, sms_count;
    int ip, port, backup_ip, backup_port, attempts;
    int network, sms_alarm, reserved, ppp, udp, gprs, target;
    int apn, login, station, sms;
};

constexpr modem_layout_t kZt645Layout{kZt645ModemSize, kZt645SmsCount, 0, 4, -1, -1, -1, 6, 7, 8,
                                      9, 10, -1, 11, 12, 45, 78, 93};
constexpr modem_layout_t kZt647Layout{kZt647ModemSize, kZt647SmsCount, 0, 4, 6, 10, 12, 14, 15, 16,
                                      17, 18, 19, 20, 21, 54, 87, 102};

const modem_layout_t &layout(bool zt647) { return zt647 ? kZt647Layout : kZt645Layout; }

uint32_t get_ip(const uint8_t *p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

void put_ip(uint8_t *p, uint32_t ip)
{
    p[0] = uint8_t(ip >> 24);
    p[1] = uint8_t(ip >> 16);
    p[2] = uint8_t(ip >> 8);
    p[3] = uint8_t(ip);
}

uint16_t get_u16(const uint8_t *p) { return uint16_t(p[0] | p[1] << 8); }

void put_u16(uint8_t *p, uint16_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

} // namespace

QString Zt645TextField(const uint8_t *field, size_t width)
{
    size_t i = 0;
    while (i < width && blank(field[i]))
        ++i;
    size_t end = i;
    while (end < width && field[end] != 0 && !blank(field[end]))
        ++end;
    return QString::fromLatin1(reinterpret_cast<const char *>(field + i),
                               static_cast<qsizetype>(end - i));
}

void Zt645StoreTextField(uint8_t *field, size_t width, const QString &text)
{
    const QByteArray bytes = text.toLatin1();
    std::memset(field, ' ', width);
    std::memcpy(field, bytes.constData(), std::min(width, static_cast<size_t>(bytes.size())));
}

bool Zt645ModemRead(const QByteArray &block, bool zt647, zt645_modem_fields_t *fields)
{
    const modem_layout_t &l = layout(zt647);
    if (block.size() != l.size)
        return false;
    const auto *b = reinterpret_cast<const uint8_t *>(block.constData());
    zt645_modem_fields_t f;
    f.server_ip = get_ip(b + l.ip);
    f.server_port = get_u16(b + l.port);
    if (zt647) {
        f.backup_ip = get_ip(b + l.backup_ip);
        f.backup_port = get_u16(b + l.backup_port);
        f.max_attempts = get_u16(b + l.attempts);
        f.gprs_enabled = b[l.gprs];
    }
    f.alarm_network = b[l.network] != 0;
    f.alarm_sms = b[l.sms_alarm] != 0;
    f.reserved_flag = b[l.reserved];
    f.ppp_continuous = b[l.ppp] != 0;
    f.protocol_udp = b[l.udp] != 0;
    f.log_target = b[l.target];
    f.apn = Zt645TextField(b + l.apn, kZt645ApnWidth);
    f.pap_login = Zt645TextField(b + l.login, kZt645LoginWidth);
    f.station_name = Zt645TextField(b + l.station, kZt645StationWidth);
    for (int i = 0; i < l.sms_count; ++i)
        f.sms[i] = Zt645TextField(b + l.sms + i * kZt645SmsWidth, kZt645SmsWidth);
    *fields = f;
    return true;
}

void Zt645ModemStore(const zt645_modem_fields_t &f, bool zt647, QByteArray *block)
{
    const modem_layout_t &l = layout(zt647);
    block->resize(l.size, '\0');
    auto *b = reinterpret_cast<uint8_t *>(block->data());
    put_ip(b + l.ip, f.server_ip);
    put_u16(b + l.port, f.server_port);
    if (zt647) {
        put_ip(b + l.backup_ip, f.backup_ip);
        put_u16(b + l.backup_port, f.backup_port);
        put_u16(b + l.attempts, f.max_attempts);
        b[l.gprs] = f.gprs_enabled ? 1 : 0;
    }
    b[l.network] = f.alarm_network ? 1 : 0;
    b[l.sms_alarm] = f.alarm_sms ? 1 : 0;
    b[l.reserved] = f.reserved_flag;
    b[l.ppp] = f.ppp_continuous ? 1 : 0;
    b[l.udp] = f.protocol_udp ? 1 : 0;
    b[l.target] = f.log_target;
    Zt645StoreTextField(b + l.apn, kZt645ApnWidth, f.apn);
    Zt645StoreTextField(b + l.login, kZt645LoginWidth, f.pap_login);
    Zt645StoreTextField(b + l.station, kZt645StationWidth, f.station_name);
    for (int i = 0; i < l.sms_count; ++i)
        Zt645StoreTextField(b + l.sms + i * kZt645SmsWidth, kZt645SmsWidth, f.sms[i]);
}
