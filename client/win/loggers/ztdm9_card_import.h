// The memory-card import of the ZTDM9 modules (the command "Import danych z karty pamięci" of
// the ZT424 and ZT438): the user picks a card file, the client checks its header blocks, asks
// what it holds and streams its data area to the server with device function 1002 (a start
// packet, 64 KiB data packets, a flush packet after each 4 MiB and at the end), behind one
// progress dialog.
//
// Card files: ZT424 cards are format 1 (two 512-byte header copies, then the data area), ZT438
// cards format 2 (two main-header copies, two extra-block copies, then the data area); numbers
// big-endian, each copy checked by its CRC-32. The fields are read by explicit accessors, each
// within its block; the server gets the file's raw bytes.
//
// What is refused besides what the format demands: a copy whose capacity is 0, whose bytes in
// use exceed its capacity or the file, or whose module name has no NUL inside its field, is not
// valid (the file is refused when no copy is); a failed packet ends the import as a failure, with
// the partial-data notice.
//
// Threads: the command on the user-interface thread; the streaming on the progress dialog's
// worker, which alone reads the file and sends; the dialog's cancel is read after each packet.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <istream>

class CDeviceZTDM9;

enum : int {
    ZTDM9_FN_CARD_IMPORT = 1002,
    ZTDM9_CARD_BLOCK = 512,
    ZTDM9_CARD_MAIN2_LENGTH = 487,
    ZTDM9_CARD_EXTRA2_LENGTH = 180,
    ZTDM9_CARD_PACKET = 65536,
};
constexpr uint64_t kZtdm9CardFlushEvery = 4194304; // 4 MiB

// ---- the header blocks ----

// A big-endian field of a block (zero when it does not lie inside the block).
uint32_t Ztdm9CardU32(const uint8_t *block, size_t size, size_t at);
uint16_t Ztdm9CardU16(const uint8_t *block, size_t size, size_t at);

// What the client reads of a header copy, in host order.
struct ztdm9_card_header_t {
    bool valid = false;
    uint32_t capacity = 0, records = 0, used = 0;
    uint32_t first_time = 0, last_time = 0;
    uint16_t first_extra = 0, last_extra = 0;
    uint32_t serial = 0;
    uint32_t sequence = 0; // format 2: a signed number
    QString name;
};

// One copy of a format-1 header (512 bytes); one main header or extra block of format 2 (512
// bytes each). file_size bounds the bytes in use (0: not checked).
ztdm9_card_header_t Ztdm9CheckCardHeader1(const uint8_t *block, uint64_t file_size);
ztdm9_card_header_t Ztdm9CheckCardHeader2(const uint8_t *block, uint64_t file_size);
bool Ztdm9CheckCardExtra(const uint8_t *block, int32_t *sequence);
// The format-2 common part: length, magic, version 2 and the CRC.
bool Ztdm9CheckCardBlock(const uint8_t *block, uint32_t length);

// The header area of a file (format 1: 1024 bytes, format 2: 2048) read into the copies the
// import uses: the header chosen, the start packet (format 1: the chosen copy and a padding byte,
// 513 bytes; format 2: 487 bytes of the chosen main header and 180 of the chosen extra block, 667
// bytes), where the data area starts. ok false: no valid copy.
struct ztdm9_card_choice_t {
    bool ok = false;
    int header_copy = -1, extra_copy = -1; // 0 copy A, 1 copy B
    ztdm9_card_header_t header;
    QByteArray start;
    uint32_t data_offset = 0;
};
ztdm9_card_choice_t Ztdm9ChooseCardHeader(int format, const uint8_t *area, uint64_t file_size);
// The size of a format's header area.
constexpr uint32_t Ztdm9CardHeaderArea(int format) { return format == 1 ? 1024u : 2048u; }

// ---- the streaming ----

// What the streaming reaches: send one packet (false: failed), the status line (its string
// id), the percentage, and whether the user has cancelled.
struct ztdm9_card_sink_t {
    std::function<bool(const char *bytes, uint32_t length)> send;
    std::function<void(unsigned status_id)> status;
    std::function<void(int percent)> progress;
    std::function<bool()> cancelled;
};
struct ztdm9_card_texts_t {
    unsigned copying, storing;
};
enum class ztdm9_stream_result { done, cancelled, failed };
// The start packet, the used bytes of the data area from in (positioned at the data area) in
// packets of at most 64 KiB through buffer, a flush after each 4 MiB sent, then the final flush
// (also after a cancel). A failed packet or a short read ends it as failed at once.
ztdm9_stream_result Ztdm9StreamCard(std::istream &in, const QByteArray &start, uint32_t used,
                                    const ztdm9_card_sink_t &sink, const ztdm9_card_texts_t &texts,
                                    char *buffer);

// The whole command of a ZT424 (format 1) or ZT438 (format 2) module: true when the data went
// to the server (also after a cancel, which shows the partial-data notice), false when the user
// gave up before, the file was refused or a packet failed.
bool Ztdm9ImportMemoryCard(CDeviceZTDM9 &device);
// Tests: a cancel read in place of the progress dialog's (null: the dialog's).
void Ztdm9CardImportSetCancelProbe(std::function<bool()> probe);

// The module's command set to this import (the folder's registration calls it).
void LoggersSetZTDM9CardImport();
