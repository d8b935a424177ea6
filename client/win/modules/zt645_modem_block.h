// The modem settings of the ZT645 and ZT647 recorders (device functions 19 / 20). The engine
// hands the block over as the bytes the panel answered; this is its layout, read into one set
// of fields for both models and written back in place.
//
// Wire (little-endian): ZT645 (157 bytes) server address (4 bytes, first octet first), port
// u16, alarms over the network, alarms by SMS, a reserved flag, PPP continuous, UDP, the
// logging target (0 modem, 1 memory, 2 both), APN (33), PAP login (33), station name (15),
// four SMS numbers of 16 bytes (the SMS centre first). ZT647 (198 bytes): server address and
// port, backup address and port, the attempt count u16, the five flags, the GPRS permission
// byte, the logging target, the same three texts and six SMS numbers.
//
// The texts are space-padded, with no terminator when full: a field reads as its first word,
// never beyond its width.
//
// Pure: no locks, no widgets.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

constexpr int kZt645ModemSize = 157;
constexpr int kZt647ModemSize = 198;
constexpr int kZt645SmsCount = 4;
constexpr int kZt647SmsCount = 6;
constexpr int kZt645SmsWidth = 16;
constexpr int kZt645ApnWidth = 33;
constexpr int kZt645LoginWidth = 33;
constexpr int kZt645StationWidth = 15;

struct zt645_modem_fields_t {
    bool alarm_network = false;
    bool alarm_sms = false;
    uint8_t log_target = 0;
    bool protocol_udp = false;
    bool ppp_continuous = false;
    uint8_t reserved_flag = 0; // passed back as read
    uint8_t gprs_enabled = 0;  // ZT647
    QString sms[kZt647SmsCount];
    uint32_t server_ip = 0; // first octet most significant
    uint16_t server_port = 0;
    uint32_t backup_ip = 0; // ZT647
    uint16_t backup_port = 0;
    uint16_t max_attempts = 0;
    QString apn, pap_login, station_name;
};

// The first word of a space-padded field of width bytes: leading blanks skipped, then the
// characters up to the first blank, a zero byte or the field's end.
QString Zt645TextField(const uint8_t *field, size_t width);
// The text written into a field: its bytes followed by spaces, cut to width.
void Zt645StoreTextField(uint8_t *field, size_t width, const QString &text);

// The block's fields; false (fields untouched) when the block is not the model's size.
bool Zt645ModemRead(const QByteArray &block, bool zt647, zt645_modem_fields_t *fields);
// Writes the fields into block (brought to the model's size; bytes without a field kept).
void Zt645ModemStore(const zt645_modem_fields_t &fields, bool zt647, QByteArray *block);
