/*
 * Imports a logger memory card from a file: it checks the card's header copies, asks the user to
 * confirm and streams the data to the device in packets. Ztdm9ImportMemoryCard leads the way,
 * taking the best header from Ztdm9ChooseCardHeader and handing the rest to Ztdm9StreamCard inside
 * a progress operation. The stream knows the device and the dialog just through its sink, whose
 * functions send bytes, report progress and tell of a cancel. There are two card formats, with
 * different header layouts and checksums but shared size fields. Nothing is sent before the header
 * is accepted and the user has agreed.
 */
#include "loggers/ztdm9_card_import.h"

#include <QStringList>

#include <atomic>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <new>

#include "common/checksum.h"
#include "controls/format.h"
#include "device/device_generic.h"
#include "device/device_string_ids.h"
#include "loggers/loggers_string_ids.h"
#include "loggers/ztdm9_device.h"
#include "site/progress_dialog.h"
#include "site/progress_wait.h"
#include "site/site_menu.h"
#include "ui/message.h"
#include "ui/message_box.h"
#include "ui/strings.h"

namespace {

constexpr uint8_t kZtdm9CardMagic[4] = {0x64, 0x6C, 0x6F, 0x67}; // "dlog"

bool ztdm9c_magic(const uint8_t *block, size_t at)
{
    return std::memcmp(block + at, kZtdm9CardMagic, 4) == 0;
}

bool ztdm9c_sector_multiple(uint32_t value) { return value % ZTDM9_CARD_BLOCK == 0; }

// The module name of a block: the bytes up to its NUL, which must lie inside the field.
bool ztdm9c_name(const uint8_t *block, size_t at, size_t width, QString *name)
{
    // The search stays within the field, so a name without a NUL makes the header invalid instead
    // of running on into the bytes behind it.
    const void *end = std::memchr(block + at, 0, width);
    if (end == nullptr)
        return false;
    const auto length = static_cast<qsizetype>(static_cast<const uint8_t *>(end) - (block + at));
    *name = QString::fromUtf8(reinterpret_cast<const char *>(block + at), length);
    return true;
}

// What both formats demand of the sizes: a capacity, and bytes in use within it and the file.
bool ztdm9c_sizes_ok(const ztdm9_card_header_t &h, uint32_t data_offset, uint64_t file_size)
{
    // A capacity of 0 is refused here, which also lets the import divide by it later when it works
    // out the share in use.
    if (h.capacity == 0 || h.used > h.capacity)
        return false;
    // A file size of 0 means it is not known and skips this check. The sum is made in 64 bits,
    // because offset and used bytes together could wrap in 32.
    return file_size == 0 || static_cast<uint64_t>(data_offset) + h.used <= file_size;
}

// The copy the format-1 rule takes of two valid ones (0 A, 1 B).
int ztdm9c_choose1(const ztdm9_card_header_t &a, const ztdm9_card_header_t &b)
{
    // The higher sequence wins, and A wins a tie. A sequence of 0 counts as none: A with 0 loses
    // to B with any other. When both are 0 the larger record count decides, so 120 records in A
    // against 118 in B gives A.
    if (a.sequence != 0)
        return a.sequence >= b.sequence ? 0 : 1;
    if (b.sequence != 0)
        return 1;
    return static_cast<int32_t>(a.records) >= static_cast<int32_t>(b.records) ? 0 : 1;
}

// Of two copies, the valid one, or by the rule when both are (-1: neither).
template <class Choose> int ztdm9c_pick(bool a, bool b, Choose both)
{
    // The rule is asked only when both copies are valid, since a copy that failed its checks may
    // hold fields filled in part.
    if (a && b)
        return both();
    if (a)
        return 0;
    return b ? 1 : -1;
}

// Guards the probe below, which may be replaced while an import is being started.
std::mutex g_ztdm9c_probe_lock;
std::function<bool()> g_ztdm9c_probe;

std::function<bool()> ztdm9c_probe()
{
    // Returns a copy made under the lock, so the probe itself is later called without the lock,
    // and replacing it does not disturb an import that already has its copy.
    std::lock_guard<std::mutex> hold(g_ztdm9c_probe_lock);
    return g_ztdm9c_probe;
}

// The texts of a variant.
struct ztdm9c_texts {
    // The two tables below fill these by position. All are plain unsigned ids, so a change of
    // order here would compile and show the wrong texts.
    unsigned filter, confirm, other_name, partial, title, copying, storing;
};
const ztdm9c_texts kZt424CardTexts = {
    vqxw::IDS_ZT424_CARD_FILTER,  vqxw::IDS_ZT424_CARD_CONFIRM, vqxw::IDS_ZT424_CARD_OTHER_NAME,
    vqxw::IDS_ZT424_CARD_PARTIAL, vqxw::IDS_ZT424_CARD_TITLE,   vqxw::IDS_ZT424_CARD_COPYING,
    vqxw::IDS_ZT424_CARD_STORING};
const ztdm9c_texts kZt438CardTexts = {
    vqxw::IDS_ZT438_CARD_FILTER,  vqxw::IDS_ZT438_CARD_CONFIRM, vqxw::IDS_ZT438_CARD_OTHER_NAME,
    vqxw::IDS_ZT438_CARD_PARTIAL, vqxw::IDS_ZT438_CARD_TITLE,   vqxw::IDS_ZT438_CARD_COPYING,
    vqxw::IDS_ZT438_CARD_STORING};

// "Name (*.x)|*.x|...||" as the file dialog's "Name (*.x);;...".
QString ztdm9c_filter(const QString &pairs)
{
    const QStringList parts = pairs.split(QLatin1Char('|'));
    QStringList names;
    // Steps over name and pattern in pairs and keeps the name, which already contains its pattern.
    // "A (*.x)|*.x|B (*.y)|*.y||" becomes "A (*.x);;B (*.y)"; the empty part left by the closing
    // bars is skipped.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
        if (!parts[i].isEmpty())
            names << parts[i];
    return names.join(QStringLiteral(";;"));
}

void ztdm9c_error(unsigned id)
{
    vqxw::message_box(nullptr, vqxw::load_string(id), QString(), vqxw::MB_OK | vqxw::MB_ICONERROR);
}

// The progress dialog of the streaming: the status line by string id and the percentage,
// as the worker reports them (kind 1 and kind 2).
class ztdm9c_progress : public CSiteProgress {
public:
    using CSiteProgress::CSiteProgress;
    // Stores the value and posts a message, so the controls are touched in OnProgressUpdate and
    // not here. A cancel is answered before anything is stored, and a kind other than the two
    // known ones is answered with cancel too.
    int OnProgress(intptr_t, int kind, int value, uint32_t, const void *) override
    {
        if (cancelled_.load())
            return PROGRESS_ANSWER_CANCEL;
        if (kind == PROGRESS_KIND_STATUS)
            status_.store(value);
        else if (kind == PROGRESS_KIND_TRANSFER)
            percent_.store(value);
        else
            return PROGRESS_ANSWER_CANCEL;
        vqxw::post_message(this, vqxw::WM_PROGRESS_UPDATE);
        return 0;
    }

protected:
    // Shows the latest values, so several reports that arrive before one update merge into it
    // without harm.
    void OnProgressUpdate() override
    {
        if (const int id = status_.load(); id > 0)
            SetStatusTextId(static_cast<unsigned>(id));
        if (const int p = percent_.load(); p >= 0)
            SetProgress(p);
    }

private:
    // The starting values mean that nothing has been reported yet: 0 is no status text, and -1
    // leaves 0 free as a real percentage.
    std::atomic<int> status_{0}, percent_{-1};
};

} // namespace

// ---- the header blocks ----

uint32_t Ztdm9CardU32(const uint8_t *b, size_t size, size_t at)
{
    // The offset is compared first, so that size - at cannot wrap below zero. A read that does not
    // fit gives 0, which looks the same as a stored 0.
    if (at > size || size - at < 4)
        return 0;
    // The card holds its numbers with the highest byte first: 00 00 02 00 reads as 512. The casts
    // come before the shifts, so a high first byte does not overflow a signed int.
    return (uint32_t{b[at]} << 24) | (uint32_t{b[at + 1]} << 16) | (uint32_t{b[at + 2]} << 8) |
           uint32_t{b[at + 3]};
}

uint16_t Ztdm9CardU16(const uint8_t *b, size_t size, size_t at)
{
    if (at > size || size - at < 2)
        return 0;
    return static_cast<uint16_t>((b[at] << 8) | b[at + 1]);
}

namespace {

// The fields the two header layouts share, in the same order from at on (8 in the first
// layout, 20 in the second): false when one of the four sizes is not whole sectors (the three
// counts are set by then).
bool ztdm9c_header_fields(const uint8_t *b, size_t at, ztdm9_card_header_t &h)
{
    constexpr size_t n = ZTDM9_CARD_BLOCK;
    h.capacity = Ztdm9CardU32(b, n, at);
    h.records = Ztdm9CardU32(b, n, at + 4);
    h.used = Ztdm9CardU32(b, n, at + 8);
    // The sizes at +12 and +16 are checked but not kept. The later offsets are odd in places,
    // which is why the fields are read byte by byte and not through a struct.
    if (!ztdm9c_sector_multiple(h.capacity) || !ztdm9c_sector_multiple(h.used) ||
        !ztdm9c_sector_multiple(Ztdm9CardU32(b, n, at + 12)) ||
        !ztdm9c_sector_multiple(Ztdm9CardU32(b, n, at + 16)))
        return false;
    h.first_time = Ztdm9CardU32(b, n, at + 26);
    h.first_extra = Ztdm9CardU16(b, n, at + 30);
    h.last_time = Ztdm9CardU32(b, n, at + 33);
    h.last_extra = Ztdm9CardU16(b, n, at + 37);
    h.serial = Ztdm9CardU32(b, n, at + 40);
    return true;
}

} // namespace

// The checksum stands in the last four bytes, at 508, and covers the 508 bytes before it. The name
// field runs from 68 for 436 bytes and so ends at 504, where the sequence begins. valid is set
// after the last check, so a header returned early may carry some fields and must be judged by
// valid alone.
ztdm9_card_header_t Ztdm9CheckCardHeader1(const uint8_t *b, uint64_t file_size)
{
    constexpr size_t n = ZTDM9_CARD_BLOCK;
    ztdm9_card_header_t h;
    if (!ztdm9c_magic(b, 0) || Ztdm9CardU32(b, n, 4) != 1 ||
        Ztdm9CardU32(b, n, 508) != vqx::crc32(508, b))
        return h;
    if (!ztdm9c_header_fields(b, 8, h))
        return h;
    h.sequence = Ztdm9CardU32(b, n, 504);
    if (!ztdm9c_name(b, 68, 436, &h.name) || !ztdm9c_sizes_ok(h, Ztdm9CardHeaderArea(1), file_size))
        return h;
    h.valid = true;
    return h;
}

// Checks what the main and the extra block of the second format share: checksum at 0, length at 4,
// magic at 8 and format number 2 at 12. The checksum covers the length minus its own four bytes.
// That length is the caller's fixed one, compared with the stored one first, so a value from the
// card does not decide how far the checksum reads.
bool Ztdm9CheckCardBlock(const uint8_t *b, uint32_t length)
{
    constexpr size_t n = ZTDM9_CARD_BLOCK;
    return Ztdm9CardU32(b, n, 4) == length && ztdm9c_magic(b, 8) && Ztdm9CardU32(b, n, 12) == 2 &&
           Ztdm9CardU32(b, n, 0) == vqx::crc32(length - 4, b + 4);
}

ztdm9_card_header_t Ztdm9CheckCardHeader2(const uint8_t *b, uint64_t file_size)
{
    constexpr size_t n = ZTDM9_CARD_BLOCK;
    ztdm9_card_header_t h;
    if (!Ztdm9CheckCardBlock(b, ZTDM9_CARD_MAIN2_LENGTH))
        return h;
    h.sequence = Ztdm9CardU32(b, n, 16);
    if (!ztdm9c_header_fields(b, 20, h))
        return h;
    // The name field here is 407 bytes from 80, so it ends at 487. The sequence stands near the
    // front, at 16, and not behind the name as in the first format.
    if (!ztdm9c_name(b, 80, 407, &h.name) || !ztdm9c_sizes_ok(h, Ztdm9CardHeaderArea(2), file_size))
        return h;
    h.valid = true;
    return h;
}

bool Ztdm9CheckCardExtra(const uint8_t *b, int32_t *sequence)
{
    if (!Ztdm9CheckCardBlock(b, ZTDM9_CARD_EXTRA2_LENGTH))
        return false;
    // The sequence is written only for a valid block; otherwise the caller's value stays as it
    // was.
    if (sequence != nullptr)
        *sequence = static_cast<int32_t>(Ztdm9CardU32(b, ZTDM9_CARD_BLOCK, 16));
    return true;
}

// The area must hold two blocks for format 1 and four for the other: main A, main B, extra A,
// extra B. On failure ok stays unset, though the copy numbers may already be filled in.
ztdm9_card_choice_t Ztdm9ChooseCardHeader(int format, const uint8_t *area, uint64_t file_size)
{
    ztdm9_card_choice_t c;
    const char *bytes = reinterpret_cast<const char *>(area);
    if (format == 1) {
        const ztdm9_card_header_t a = Ztdm9CheckCardHeader1(area, file_size);
        const ztdm9_card_header_t b = Ztdm9CheckCardHeader1(area + ZTDM9_CARD_BLOCK, file_size);
        c.header_copy = ztdm9c_pick(a.valid, b.valid, [&] { return ztdm9c_choose1(a, b); });
        if (c.header_copy < 0)
            return c;
        c.header = c.header_copy == 0 ? a : b;
        // The first transfer is the chosen header block with one zero byte behind it. QByteArray
        // copies the bytes, so start does not depend on the area afterwards.
        c.start = QByteArray(bytes + c.header_copy * ZTDM9_CARD_BLOCK, ZTDM9_CARD_BLOCK);
        c.start.append('\0');
        c.data_offset = Ztdm9CardHeaderArea(1);
        c.ok = true;
        return c;
    }
    const ztdm9_card_header_t a = Ztdm9CheckCardHeader2(area, file_size);
    const ztdm9_card_header_t b = Ztdm9CheckCardHeader2(area + ZTDM9_CARD_BLOCK, file_size);
    int32_t ea = 0, eb = 0;
    const bool extra_a = Ztdm9CheckCardExtra(area + 2 * ZTDM9_CARD_BLOCK, &ea);
    const bool extra_b = Ztdm9CheckCardExtra(area + 3 * ZTDM9_CARD_BLOCK, &eb);
    // The main and the extra copies are chosen independently, each by its higher sequence,
    // compared as signed numbers, with A taken on a tie. An import may therefore use main B with
    // extra A.
    c.header_copy = ztdm9c_pick(a.valid, b.valid, [&] {
        return static_cast<int32_t>(a.sequence) >= static_cast<int32_t>(b.sequence) ? 0 : 1;
    });
    c.extra_copy = ztdm9c_pick(extra_a, extra_b, [&] { return ea >= eb ? 0 : 1; });
    if (c.header_copy < 0 || c.extra_copy < 0)
        return c;
    c.header = c.header_copy == 0 ? a : b;
    // Both blocks are cut to their stated lengths and joined without the padding between them.
    // With main copy 1 and extra copy 0 the bytes come from blocks 1 and 2.
    c.start = QByteArray(bytes + c.header_copy * ZTDM9_CARD_BLOCK, ZTDM9_CARD_MAIN2_LENGTH);
    c.start.append(bytes + (2 + c.extra_copy) * ZTDM9_CARD_BLOCK, ZTDM9_CARD_EXTRA2_LENGTH);
    c.data_offset = Ztdm9CardHeaderArea(2);
    c.ok = true;
    return c;
}

// ---- the streaming ----

ztdm9_stream_result Ztdm9StreamCard(std::istream &in, const QByteArray &start, uint32_t used,
                                    const ztdm9_card_sink_t &sink, const ztdm9_card_texts_t &texts,
                                    char *buffer)
{
    // The caller's buffer must hold ZTDM9_CARD_PACKET bytes, and the stream must already stand at
    // the start of the data. A failure returns at once, without the closing empty transfer.
    sink.status(texts.copying);
    if (!sink.send(start.constData(), static_cast<uint32_t>(start.size())))
        return ztdm9_stream_result::failed;
    const uint64_t total = used;
    uint64_t sent = 0;
    bool cancelled = false;
    while (sent < total) {
        const auto n = static_cast<uint32_t>(std::min<uint64_t>(ZTDM9_CARD_PACKET, total - sent));
        in.read(buffer, n);
        // A short read is a failure and the partial packet is not sent.
        if (static_cast<uint64_t>(in.gcount()) != n)
            return ztdm9_stream_result::failed;
        if (!sink.send(buffer, n))
            return ztdm9_stream_result::failed;
        // sent does not yet count the packet that has just gone out. The empty transfer therefore
        // follows a packet that begins at a multiple of kZtdm9CardFlushEvery, and the test for 0
        // keeps it from following the very first one.
        if (sent != 0 && sent % kZtdm9CardFlushEvery == 0) {
            sink.status(texts.storing);
            if (!sink.send(nullptr, 0))
                return ztdm9_stream_result::failed;
            sink.status(texts.copying);
        }
        // Asked once per packet, after it was sent, so a cancel takes effect between packets and
        // not in the middle of one.
        if (sink.cancelled()) {
            cancelled = true;
            break;
        }
        sent += n;
        const bool large = total >= 4294967;
        // Works in thousandths and rounds to whole percent: 1536 of 4096 bytes gives 375, and (375
        // + 5) / 10 is 38. Large totals are counted in units of 1024 bytes.
        const uint64_t s = large ? sent / 1024 : sent, t = large ? total / 1024 : total;
        sink.progress(static_cast<int>((s * 1000 / (t != 0 ? t : 1) + 5) / 10));
    }
    // The closing empty transfer is made after a cancel too, so what was sent up to then is ended
    // in the same way as a complete card.
    sink.status(texts.storing);
    if (!sink.send(nullptr, 0))
        return ztdm9_stream_result::failed;
    return cancelled ? ztdm9_stream_result::cancelled : ztdm9_stream_result::done;
}

// ---- the command ----

void Ztdm9CardImportSetCancelProbe(std::function<bool()> probe)
{
    std::lock_guard<std::mutex> hold(g_ztdm9c_probe_lock);
    g_ztdm9c_probe = std::move(probe);
}

bool Ztdm9ImportMemoryCard(CDeviceZTDM9 &device)
{
    // The device's class alone decides the format. The file is then judged by that format's rules,
    // so a card of the other kind is refused as a bad one.
    const int format = dynamic_cast<CDeviceZT438 *>(&device) != nullptr ? 2 : 1;
    const ztdm9c_texts &t = format == 1 ? kZt424CardTexts : kZt438CardTexts;

    const QString path = DeviceChooseFile(nullptr, vqxw::load_string(vqxw::IDS_ZTDM9_CARD_CHOOSE),
                                          ztdm9c_filter(vqxw::load_string(t.filter)));
    if (path.isEmpty())
        return false;
    std::ifstream file(path.toStdString(), std::ios::binary);
    if (!file) {
        ztdm9c_error(vqxw::IDS_DEVICE_FILE_OPEN_READ);
        return false;
    }
    file.seekg(0, std::ios::end);
    const std::streamoff end = file.tellg();
    file.seekg(0, std::ios::beg);
    const uint32_t area_size = Ztdm9CardHeaderArea(format);
    // Also catches a failed tellg, whose -1 is below the header size. From here on the file size
    // is above 0, so the header checks do compare the used bytes with it.
    if (!file || end < static_cast<std::streamoff>(area_size)) {
        ztdm9c_error(vqxw::IDS_ZTDM9_CARD_BAD);
        return false;
    }
    uint8_t area[2048] = {};
    for (uint32_t at = 0; at < area_size; at += ZTDM9_CARD_BLOCK) {
        file.read(reinterpret_cast<char *>(area + at), ZTDM9_CARD_BLOCK);
        if (file.gcount() != ZTDM9_CARD_BLOCK) {
            ztdm9c_error(vqxw::IDS_DEVICE_FILE_READ);
            return false;
        }
    }
    const ztdm9_card_choice_t choice =
        Ztdm9ChooseCardHeader(format, area, static_cast<uint64_t>(end));
    if (!choice.ok) {
        ztdm9c_error(vqxw::IDS_ZTDM9_CARD_BAD);
        return false;
    }

    const ztdm9_card_header_t &h = choice.header;
    char used[64], capacity[64], share[64], first[256], last[256];
    FormatByteSize(used, h.used, false);
    FormatByteSize(capacity, h.capacity, false);
    // The header checks made capacity a whole, non-zero number of sectors, so the divisor is at
    // least 1. Two of three sectors give 6666, and (6666 + 5) / 10 is 667 tenths of a percent.
    const uint64_t per_ten_thousand =
        static_cast<uint64_t>(h.used / ZTDM9_CARD_BLOCK) * 10000 / (h.capacity / ZTDM9_CARD_BLOCK);
    FormatFixedValue(share, static_cast<int32_t>((per_ten_thousand + 5) / 10), 1, "%", 0);
    FormatDateTimeBuffer(first, h.first_time);
    FormatDateTimeBuffer(last, h.last_time);
    const QString device_name = device.GetName();
    const QString question =
        vqxw::format_string(t.confirm, device_name, h.name, h.serial, h.records, used, capacity,
                            share, first, last);
    if (vqxw::message_box(nullptr, question, QString(), vqxw::MB_YESNO | vqxw::MB_ICONQUESTION) !=
        vqxw::IDYES)
        return false;
    // A card whose name differs from the device's needs a second yes, as its data may belong to
    // another logger.
    if (device_name != h.name &&
        vqxw::message_box(nullptr,
                          vqxw::format_string(t.other_name, h.name, device_name, device_name),
                          QString(), vqxw::MB_YESNO | vqxw::MB_ICONWARNING) != vqxw::IDYES)
        return false;

    std::unique_ptr<char[]> buffer(new (std::nothrow) char[ZTDM9_CARD_PACKET]);
    if (!buffer) {
        ztdm9c_error(vqxw::IDS_ZTDM9_CARD_NO_MEMORY);
        return false;
    }
    file.seekg(choice.data_offset, std::ios::beg);
    // A device let go by its site during the streaming stays alive until the streaming ends;
    // it sends nothing more then.
    if (device.Retired())
        return false;
    CSiteDeviceWaitHold hold(&device);

    // What the operation needs, passed through its single data pointer. Everything but the device
    // lives in this function, so the operation must have ended before the function goes on to free
    // the buffer and close the file.
    struct import_run {
        CDeviceZTDM9 *device;
        std::ifstream *file;
        const ztdm9_card_choice_t *choice;
        const ztdm9c_texts *texts;
        char *buffer;
        std::function<bool()> probe;
        ztdm9_stream_result result = ztdm9_stream_result::failed;
    } run{&device, &file, &choice, &t, buffer.get(), ztdm9c_probe()};
    struct dialog_context {
        CDeviceZTDM9 *device;
        unsigned title, status;
    } dialog_for{&device, t.title, t.copying};

    const int ran = RunQuickOperation(
        [](void *data, const vqxs_host_sink_t *progress) -> int {
            auto *r = static_cast<import_run *>(data);
            bool cancelled = false;
            // Passes a report on and notes a cancel given as the answer. The stream does not see
            // the answer itself; it finds the note when it next asks cancelled().
            auto report = [&](int kind, int value) {
                if (progress != nullptr && progress->callback != nullptr &&
                    progress->callback(progress->user_data, kind, value, 0, nullptr) ==
                        PROGRESS_ANSWER_CANCEL)
                    cancelled = true;
            };
            ztdm9_card_sink_t sink;
            // Tested before each request, so a device let go in the middle of the stream makes the
            // next send fail and ends the import. An empty send goes out as a request with a null
            // pointer and length 0.
            sink.send = [r](const char *bytes, uint32_t length) {
                if (r->device->Retired())
                    return false;
                CDeviceRequest request;
                request.function = ZTDM9_FN_CARD_IMPORT;
                request.request_length = length;
                request.request = length != 0 ? const_cast<char *>(bytes) : nullptr;
                return r->device->RunRequest(&request);
            };
            sink.status = [&](unsigned id) { report(PROGRESS_KIND_STATUS, static_cast<int>(id)); };
            sink.progress = [&](int percent) { report(PROGRESS_KIND_TRANSFER, percent); };
            // Either the dialog's cancel or the probe stops the stream. The probe is the copy
            // taken before the start.
            sink.cancelled = [&] { return cancelled || (r->probe && r->probe()); };
            r->result = Ztdm9StreamCard(*r->file, r->choice->start, r->choice->header.used, sink,
                                        {r->texts->copying, r->texts->storing}, r->buffer);
            // A cancelled stream counts as a success here, since it was closed in order;
            // run.result keeps the difference for the message afterwards.
            return r->result == ztdm9_stream_result::failed ? 0 : 1;
        },
        &run, true,
        [](void *data) -> std::unique_ptr<CDialogProgress> {
            auto *d = static_cast<dialog_context *>(data);
            auto dialog = std::make_unique<ztdm9c_progress>(nullptr);
            dialog->PrepareDeviceRequest(d->device, d->status);
            dialog->SetTitleId(d->title);
            return dialog;
        },
        &dialog_for);
    buffer.reset();
    file.close();
    // A negative result ends the import without the message about a partial copy.
    if (ran < 0)
        return false;
    // Shown for a cancelled as well as a failed stream, because some data may have reached the
    // device in both cases. Only the failed one returns false, so a caller cannot tell a cancelled
    // import from a complete one by the result.
    if (run.result != ztdm9_stream_result::done)
        vqxw::message_box(nullptr, vqxw::load_string(t.partial), QString(), vqxw::MB_OK);
    return run.result != ztdm9_stream_result::failed;
}

// Hooks the import into the device code's ztdm9_memory_card_import, so it has to run before that
// command is used.
void LoggersSetZTDM9CardImport()
{
    ztdm9_memory_card_import.set([](CDeviceZTDM9 &device) { return Ztdm9ImportMemoryCard(device); });
}
