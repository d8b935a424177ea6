// The ZT620E's settings file ("*.set"): a binary image of 794 bytes, an item count (u32, the
// end item counted) and 79 item slots of 10 bytes each (u32 item number, size code 1/2/4,
// presence flag 1, four value bytes zero-padded above the size), all little-endian. The items
// carry the bytes of the 128-byte settings record (zt620e_settings_t in its coded form) by the
// numbers of a fixed table, written in the table's order and closed by item 0. Record words the
// settings sheets do not edit (bytes 76, 86, 104, 114 and 124) are not carried.
//
// Reading walks the slots in order until item 0 and stores each known number's value; it
// ignores the count and the size codes and skips unknown numbers. A file that is not exactly
// the image's 794 bytes, or has no end item, is refused (message 1193): it is not one the
// client wrote, and would send zeros for every item it lacks.
//
// Pure except Write and Read (the file); no locks.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>

#include "records/zt620e_record.h"

class CZT620ESetFile {
public:
    static constexpr int kSlots = 79;
    static constexpr int kImageSize = 4 + 10 * kSlots;

    CZT620ESetFile();

    // The next slot (nothing when all are used): its low 1, 2 or 4 bytes of the value (another
    // size code stores none).
    void AddItem(uint32_t number, uint8_t size, uint32_t value);
    const QByteArray &Image() const { return image_; }

    // The image of a record: its items, then the end item.
    static QByteArray ImageOf(const zt620e_settings_t &record);
    // The record of an image (of any length up to the full one).
    static zt620e_settings_t RecordOf(const QByteArray &image);
    // Whether an image is a whole file: exactly kImageSize bytes with its end item.
    static bool IsWholeImage(const QByteArray &image);

    // The file written or read; false after the message of the failure (1190, 1191, 1192;
    // 1184, 1181, 1193).
    static bool Write(const QString &path, const zt620e_settings_t &record);
    static bool Read(const QString &path, zt620e_settings_t *record);

private:
    QByteArray image_;
    uint32_t count_ = 0;
};
