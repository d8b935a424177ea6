#include "climate/zt620_settings_file.h"

#include <QFile>

#include <cstring>

#include "climate/climate_string_ids.h"
#include "common/pbuf.h"
#include "controls/controls_string_ids.h"
#include "device/device_string_ids.h"
#include "ui/message_box.h"
#include "ui/strings.h"

namespace {

constexpr int kRecordSize = 128;

// Item numbers and the record bytes they carry, in the writer's order.
struct set_item_t {
    uint32_t number;
    int offset;
    uint8_t size;
};
const set_item_t kItems[] = {
    {1, 0, 1},    {2, 1, 1},    {3, 3, 1},    {4, 4, 1},    {5, 5, 1},    {6, 6, 2},
    {7, 8, 2},    {8, 10, 2},   {9, 24, 2},   {10, 14, 2},  {11, 16, 2},  {12, 18, 2},
    {13, 20, 2},  {14, 26, 2},  {15, 28, 2},  {16, 32, 1},  {17, 33, 1},  {18, 34, 1},
    {19, 35, 1},  {20, 36, 1},  {21, 37, 1},  {22, 38, 1},  {23, 39, 1},  {24, 40, 1},
    {74, 41, 1},  {25, 42, 1},  {26, 43, 1},  {27, 44, 1},  {75, 45, 1},  {28, 46, 1},
    {29, 47, 1},  {30, 48, 1},  {76, 49, 1},  {31, 50, 1},  {32, 51, 1},  {33, 52, 1},
    {77, 53, 1},  {34, 54, 1},  {35, 55, 1},  {36, 56, 1},  {78, 57, 1},  {37, 58, 2},
    {38, 60, 2},  {39, 62, 2},  {40, 66, 2},  {41, 68, 2},  {42, 70, 2},  {43, 72, 2},
    {44, 74, 2},  {45, 78, 2},  {46, 80, 2},  {47, 82, 2},  {48, 84, 2},  {49, 88, 2},
    {50, 90, 2},  {51, 92, 2},  {52, 94, 2},  {53, 96, 2},  {54, 98, 2},  {55, 100, 2},
    {56, 102, 2}, {57, 106, 2}, {58, 108, 2}, {59, 110, 2}, {60, 112, 2}, {61, 116, 2},
    {62, 118, 2}, {63, 120, 2}, {64, 122, 2}, {65, 126, 2}, {66, 22, 2},  {67, 30, 2},
    {68, 2, 1},   {69, 12, 2},  {72, 64, 1},  {73, 65, 1},
};
static_assert(sizeof kItems / sizeof kItems[0] < CZT620ESetFile::kSlots,
              "the items and their end item fit the file's slots");

void put_le32(char *p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

uint32_t get_le32(const char *p)
{
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v |= uint32_t(static_cast<uint8_t>(p[i])) << (8 * i);
    return v;
}

// The record in its coded form (the byte positions of the items) and back.
bool record_bytes(const zt620e_settings_t &record, uint8_t *out)
{
    zt620e_settings_t copy = record;
    pbuf_t pb;
    pbuf_init(&pb);
    const bool ok = vqxs_zt620e_settings_serialize(&pb, PBUF_MODE_ENCODE, &copy, 1, nullptr) == 0 &&
                    pb.length == kRecordSize;
    if (ok)
        std::memcpy(out, pb.data, kRecordSize);
    pbuf_free(&pb);
    return ok;
}

zt620e_settings_t record_from_bytes(const uint8_t *bytes)
{
    zt620e_settings_t record;
    std::memset(&record, 0, sizeof record);
    pbuf_t pb;
    pbuf_init(&pb);
    if (pbuf_assign(&pb, bytes, kRecordSize) == 0)
        vqxs_zt620e_settings_serialize(&pb, PBUF_MODE_DECODE, &record, 1, nullptr);
    pbuf_free(&pb);
    return record;
}

void tell(unsigned text)
{
    vqxw::message_box(nullptr, vqxw::load_string(text), QString(),
                      vqxw::MB_OK | vqxw::MB_ICONERROR);
}

} // namespace

CZT620ESetFile::CZT620ESetFile() : image_(kImageSize, '\0') {}

void CZT620ESetFile::AddItem(uint32_t number, uint8_t size, uint32_t value)
{
    if (count_ >= static_cast<uint32_t>(kSlots))
        return;
    char *slot = image_.data() + 4 + 10 * count_;
    put_le32(slot, number);
    slot[4] = static_cast<char>(size);
    slot[5] = 1;
    std::memset(slot + 6, 0, 4);
    if (size == 1 || size == 2 || size == 4)
        for (int i = 0; i < size; ++i)
            slot[6 + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    ++count_;
    put_le32(image_.data(), count_);
}

QByteArray CZT620ESetFile::ImageOf(const zt620e_settings_t &record)
{
    uint8_t bytes[kRecordSize] = {};
    record_bytes(record, bytes);
    CZT620ESetFile file;
    for (const set_item_t &item : kItems) {
        uint32_t value = bytes[item.offset];
        if (item.size == 2)
            value |= uint32_t(bytes[item.offset + 1]) << 8;
        file.AddItem(item.number, item.size, value);
    }
    file.AddItem(0, 0, 0);
    return file.Image();
}

zt620e_settings_t CZT620ESetFile::RecordOf(const QByteArray &image)
{
    uint8_t bytes[kRecordSize] = {};
    for (int slot = 0; slot < kSlots; ++slot) {
        const qsizetype at = 4 + 10 * qsizetype(slot);
        if (at + 10 > image.size())
            break;
        const char *p = image.constData() + at;
        const uint32_t number = get_le32(p);
        if (number == 0)
            break;
        for (const set_item_t &item : kItems) {
            if (item.number != number)
                continue;
            bytes[item.offset] = static_cast<uint8_t>(p[6]);
            if (item.size == 2)
                bytes[item.offset + 1] = static_cast<uint8_t>(p[7]);
            break;
        }
    }
    return record_from_bytes(bytes);
}

bool CZT620ESetFile::IsWholeImage(const QByteArray &image)
{
    if (image.size() != kImageSize)
        return false;
    for (int slot = 0; slot < kSlots; ++slot) {
        const char *p = image.constData() + 4 + 10 * slot;
        if (get_le32(p) == 0)
            return p[5] == 1; // the end item is present, as every item written is
    }
    return false;
}

bool CZT620ESetFile::Write(const QString &path, const zt620e_settings_t &record)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        tell(vqxw::IDS_DEVICE_FILE_OPEN_WRITE);
        return false;
    }
    const QByteArray image = ImageOf(record);
    if (file.write(image) != image.size()) {
        file.close();
        tell(vqxw::IDS_SITE_CONFIG_REPORT_WRITE_ERROR);
        return false;
    }
    if (!file.flush()) {
        tell(vqxw::IDS_DEVICE_FILE_CLOSE);
        return false;
    }
    file.close();
    return true;
}

bool CZT620ESetFile::Read(const QString &path, zt620e_settings_t *record)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        tell(vqxw::IDS_DEVICE_FILE_OPEN_READ);
        return false;
    }
    const QByteArray image = file.read(kImageSize + 1);
    if (file.error() != QFileDevice::NoError) {
        file.close();
        tell(vqxw::IDS_DEVICE_FILE_READ);
        return false;
    }
    file.close();
    // A short, empty or longer file, or one without its end item, is not a settings file: it
    // would send a record of zeros for every item it lacks.
    if (!IsWholeImage(image)) {
        tell(vqxw::IDS_ZT620_DUMP_FORMAT);
        return false;
    }
    *record = RecordOf(image);
    return true;
}
