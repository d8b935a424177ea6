// The ZT620A's settings text dump ("*.zts"): a header (site, device, time of writing), a readable
// key line per settings field, and the exact 352-byte settings image in hexadecimal behind its
// MD5 digest. Loading uses only the header and the image; the key lines are for people.
//
// The image is the controller's settings block in its byte positions (little-endian): the
// record version at 0, the phase words at 4-23, the control word at 24, the regulation block at
// 104 (29 16-bit items for record versions 1 and 2, the packed 27 items of the later ones), the
// output, alarm and CO2 blocks from 162 and the phase parameters from 270 to 351.
//
// Pure except WriteSettingsDump and ReadSettingsDump (the file, the message boxes); no locks.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>

#include "zt620/zt620a.h"

class CDeviceGeneric;

inline constexpr int kZt620ASettingsImageSize = 352;

// The record in its image and back (bytes the record does not hold stay 0 / are dropped).
void Zt620ASettingsToImage(const zt620a_settings_t &record, uint8_t image[kZt620ASettingsImageSize]);
zt620a_settings_t Zt620ASettingsFromImage(const uint8_t image[kZt620ASettingsImageSize]);

// The dump's text (LF line ends; the file gets CR LF). Line breaks in the header texts become
// blanks.
QByteArray Zt620ASettingsDumpText(const zt620a_settings_t &record, const QString &site,
                                  const QString &device, const QString &time);

// What a dump's text holds: the header texts and, when it is well formed, the record.
struct zt620_dump_contents_t {
    bool ok = false; // false: not a dump of the required format (message 1193)
    QString site, device, time;
    zt620a_settings_t record{};
};
zt620_dump_contents_t Zt620AParseSettingsDump(const QByteArray &text);

// The dump of the record written to path; false after the message of the failure (1190, 1191,
// 1192).
bool WriteSettingsDump(const zt620a_settings_t &record, CDeviceGeneric &device, const QString &path);
// The dump at path read and checked, the operator asked (2049); true when it is loaded into
// *record. False after the message of the failure (1184, 1181, 1193; a file over 1 MiB is no
// dump) or on No. controller_version: the record version of the controller the dump is for
// (negative: not known); a dump of another version is announced by a warning naming both, and
// the question then defaults to No.
bool ReadSettingsDump(zt620a_settings_t *record, const QString &path, int controller_version = -1);

// The file name offered for a dump of the device's settings on that day
// ("<site>-<device>-YYYY-MM-DD.zts"): the names come from the server, so path separators,
// control characters, ".." and leading dots in them become "_" and the name stays one plain
// file name.
QString Zt620ADumpFileName(const QString &site, const QString &device, int year, int month, int day);
