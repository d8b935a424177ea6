// The memory-card import of the ZT424 and ZT438 modules over card files Python writes: which
// header copy is taken, the files refused before anything is sent, the packets of function
// 1002 as they reach the scripted request seam (the start packet of 513 or 667 bytes, data
// packets of at most 64 KiB holding the file's data area in order, a flush after each 4 MiB and
// a final flush), the questions, a failed packet and a cancel.
#include <gtest/gtest.h>

#include <QFile>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "device/device_generic.h"
#include "device/device_string_ids.h"
#include "device/tests/device_test_support.h"
#include "loggers/loggers_string_ids.h"
#include "loggers/ztdm9_card_import.h"
#include "loggers/ztdm9_device.h"
#include "ui/message_box.h"
#include "ui/strings.h"
#include "ztdm9_card_files.h"

namespace {

using card_files::copy;
using card_files::layout;

// The header area of a written file.
std::vector<uint8_t> cardt_area(const QString &path, int format)
{
    std::vector<uint8_t> area(Ztdm9CardHeaderArea(format));
    std::ifstream in(path.toStdString(), std::ios::binary);
    in.read(reinterpret_cast<char *>(area.data()), static_cast<std::streamsize>(area.size()));
    EXPECT_EQ(static_cast<size_t>(in.gcount()), area.size());
    return area;
}

std::string cardt_file_bytes(const QString &path, uint64_t at, uint64_t n)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    f.seek(static_cast<qint64>(at));
    return f.read(static_cast<qint64>(n)).toStdString();
}

// A module of the model on an offline site whose file chooser gives path; the packets of
// function 1002 kept as they reach the device.
template <class Model> struct cardt_bench {
    explicit cardt_bench(const char *model) : s({{1, model}}), device(s.library[1], &s.site)
    {
        // The chooser reads path when the import calls it, not when the bench is built, so a test
        // may set or clear path afterwards. It captures this, so a bench must stay where it was
        // constructed.
        DeviceSetFileChooser([this](QWidget *, const QString &t, const QString &f) {
            title = t;
            filter = f;
            return path;
        });
    }
    // Both hooks are set through free functions and would outlive the bench. The chooser points
    // into the bench and a probe may refer to locals of the test, so they are reset here, also
    // when an ASSERT leaves the test early.
    ~cardt_bench()
    {
        DeviceSetFileChooser(nullptr);
        Ztdm9CardImportSetCancelProbe(nullptr);
    }
    std::vector<size_t> lengths() const
    {
        std::vector<size_t> out;
        for (const auto &c : device.sent)
            out.push_back(c.request.size());
        return out;
    }
    // Must stay declared before device, which is built from s.library[1] and the address of s.site
    // and is destroyed first.
    device_test::offline_site<> s;
    device_test::wire_scripted<Model> device;
    QString path, title, filter;
};

// Runs run(bench) on a fresh bench of the model that writes cards of the format (1: ZT424,
// else ZT438).
template <class Run> void cardt_on_bench(int format, Run &&run)
{
    // The two benches are different types, so run has to be a generic callable, instantiated for
    // both. An ASSERT inside run leaves just that callable, and the loop of the calling test goes
    // on with its next case.
    if (format == 1) {
        cardt_bench<CDeviceZT424> b("ZT424");
        run(b);
    } else {
        cardt_bench<CDeviceZT438> b("ZT438");
        run(b);
    }
}

// The starting point that the tests bend. B's sequence is 0, so in format 1 B can't win by it: A's
// is compared unsigned, and two zeros go on to the record counts, where a tie takes A.
layout cardt_layout(int format, uint32_t used, const char *name = "PZT424")
{
    layout s;
    s.format = format;
    // The loop dereferences the optionals unchecked, so a new layout must hold both main copies.
    // Capacity stays above used: 4096 used gives 1048576, and 4194304 used gives 8388608.
    for (std::optional<copy> *c : {&s.a, &s.b}) {
        (*c)->used = used;
        (*c)->capacity = used > (1u << 20) ? used * 2 : 1u << 20;
        (*c)->name = name;
    }
    s.b->seq = 0;
    s.data = used;
    return s;
}

} // namespace

TEST(Ztdm9CardHeader, TheCopyTaken)
{
    QTemporaryDir dir;
    struct choice_case {
        const char *what;
        int format;
        // Wide enough for both readings of the field: 0xFFFFFFFF as a large unsigned number in
        // format 1, and -1 as a signed one in format 2.
        int64_t seq_a, seq_b;
        uint32_t records_a, records_b;
        bool bad_a, bad_b;
        int64_t extra_a, extra_b; // format 2
        bool bad_extra_a;
        int header, extra; // -1: refused
    };
    // Records decide just when both sequences are 0: with 3 against 4, B wins although A has 900
    // records to 10. Format 1 takes 0xFFFFFFFF as higher than 1, while format 2 takes -1 as lower
    // than 0. In format 2 the main and extra copies are chosen apart: mains 5 and 4 give A, extras
    // 1 and 2 give B.
    const std::vector<choice_case> cases = {
        {"B's sequence higher, A more records", 1, 3, 4, 900, 10, false, false, 0, 0, false, 1, -1},
        {"A's sequence not lower", 1, 4, 4, 10, 900, false, false, 0, 0, false, 0, -1},
        {"A unnumbered, B numbered", 1, 0, 1, 900, 10, false, false, 0, 0, false, 1, -1},
        {"both unnumbered, equal records", 1, 0, 0, 10, 10, false, false, 0, 0, false, 0, -1},
        {"both unnumbered, B more records", 1, 0, 0, 10, 11, false, false, 0, 0, false, 1, -1},
        {"A's sequence compared unsigned", 1, 0xFFFFFFFF, 1, 10, 10, false, false, 0, 0, false, 0, -1},
        {"A damaged", 1, 9, 1, 10, 10, true, false, 0, 0, false, 1, -1},
        {"B damaged", 1, 1, 9, 10, 10, false, true, 0, 0, false, 0, -1},
        {"both damaged", 1, 1, 9, 10, 10, true, true, 0, 0, false, -1, -1},
        {"format 2, A higher", 2, 5, 4, 10, 10, false, false, 1, 2, false, 0, 1},
        {"format 2, signed: -1 below 0", 2, -1, 0, 10, 10, false, false, 0, -1, false, 1, 0},
        {"format 2, equal: A", 2, 7, 7, 10, 10, false, false, 3, 3, false, 0, 0},
        {"format 2, extra A damaged", 2, 7, 7, 10, 10, false, false, 9, 3, true, 0, 1},
        {"format 2, main B damaged", 2, 1, 9, 10, 10, false, true, 0, 0, false, 0, 0},
    };
    for (const choice_case &c : cases) {
        SCOPED_TRACE(c.what);
        layout s = cardt_layout(c.format, 4096);
        s.a->seq = c.seq_a, s.b->seq = c.seq_b;
        s.a->records = c.records_a, s.b->records = c.records_b;
        s.a->bad_crc = c.bad_a, s.b->bad_crc = c.bad_b;
        // The serial tells the copies apart in the parsed header, so the test can see which one
        // its fields came from.
        s.a->serial = 1, s.b->serial = 2;
        s.extra_a->seq = c.extra_a, s.extra_b->seq = c.extra_b;
        s.extra_a->bad_crc = c.bad_extra_a;
        const QString path = card_files::write(dir, QStringLiteral("card.DAT"), s);
        ASSERT_FALSE(path.isEmpty());
        const std::vector<uint8_t> area = cardt_area(path, c.format);
        const ztdm9_card_choice_t choice = Ztdm9ChooseCardHeader(c.format, area.data(), QFile(path).size());
        EXPECT_EQ(choice.ok, c.header >= 0);
        if (c.header < 0)
            continue;
        EXPECT_EQ(choice.header_copy, c.header);
        EXPECT_EQ(choice.header.serial, c.header == 0 ? 1u : 2u);
        EXPECT_EQ(choice.header.name, QStringLiteral("PZT424"));
        EXPECT_EQ(choice.header.used, 4096u);
        EXPECT_EQ(choice.header.first_time, 1700000000u);
        EXPECT_EQ(choice.header.last_time, 1700003600u);
        EXPECT_EQ(choice.header.first_extra, 0x1234);
        EXPECT_EQ(choice.header.last_extra, 0x5678);
        // The start packet: the raw bytes of the copies taken.
        const std::string raw(reinterpret_cast<const char *>(area.data()), area.size());
        // Copy A lies at 0 and copy B at 512. The packet is the 512 raw bytes of the copy taken
        // plus a zero byte, 513 together; for B they are bytes 512 to 1023, and the data begins
        // right after them at 1024.
        if (c.format == 1) {
            ASSERT_EQ(choice.start.size(), 513);
            EXPECT_EQ(choice.start.left(512).toStdString(), raw.substr(512 * c.header, 512));
            EXPECT_EQ(choice.start[512], '\0');
            EXPECT_EQ(choice.data_offset, 1024u);
        } else {
            // The extra copies follow the two main blocks, at 1024 and 1536. The packet joins 487
            // bytes of the main copy and 180 of the extra one, 667 together, with no padding
            // between. Header 0 and extra 1 thus give bytes 0 to 486 and 1536 to 1715.
            EXPECT_EQ(choice.extra_copy, c.extra);
            ASSERT_EQ(choice.start.size(), 667);
            EXPECT_EQ(choice.start.left(487).toStdString(), raw.substr(512 * c.header, 487));
            EXPECT_EQ(choice.start.mid(487).toStdString(), raw.substr(1024 + 512 * c.extra, 180));
            EXPECT_EQ(choice.data_offset, 2048u);
        }
    }
}

// Every broken file is refused with its message before the first packet.
TEST(Ztdm9CardImport, BrokenFilesAreRefusedBeforeAnythingIsSent)
{
    QTemporaryDir dir;
    struct broken_case {
        const char *what;
        int format;
        std::function<void(layout &)> change;
        unsigned message;
    };
    // A fault in one copy alone may leave the other to be taken, as "A damaged" shows in the
    // header test, so the same fault goes into A and B. The inner lambda keeps f by value because
    // it outlives this call.
    auto both = [](std::function<void(copy &)> f) {
        return [f](layout &s) {
            f(*s.a);
            f(*s.b);
        };
    };
    // The values around a fault are kept consistent, so that the named rule is the one that
    // refuses. A used of 1000 comes with 1000 data bytes: it fits the file and fails by 1000 % 512
    // = 488. Capacity 0 comes with used 0, so used doesn't exceed it. The truncated files miss the
    // header area of 1024 or 2048 bytes by one byte.
    const std::vector<broken_case> cases = {
        {"1023 bytes", 1, [](layout &s) { s.truncate_to = 1023; s.data = 0; }, vqxw::IDS_ZTDM9_CARD_BAD},
        {"2047 bytes", 2, [](layout &s) { s.truncate_to = 2047; s.data = 0; }, vqxw::IDS_ZTDM9_CARD_BAD},
        {"capacity 0", 1, both([](copy &c) { c.capacity = 0; c.used = 0; }), vqxw::IDS_ZTDM9_CARD_BAD},
        {"capacity 0, format 2", 2, both([](copy &c) { c.capacity = 0; c.used = 0; }), vqxw::IDS_ZTDM9_CARD_BAD},
        {"used beyond capacity", 1, both([](copy &c) { c.capacity = 4096; c.used = 8192; }), vqxw::IDS_ZTDM9_CARD_BAD},
        {"used beyond the file", 1, [](layout &s) { s.data = 4096; s.a->used = s.b->used = 8192; }, vqxw::IDS_ZTDM9_CARD_BAD},
        {"used beyond the file, format 2", 2, [](layout &s) { s.data = 512; s.a->used = s.b->used = 1024; }, vqxw::IDS_ZTDM9_CARD_BAD},
        {"name without its NUL", 1, both([](copy &c) { c.nul = false; }), vqxw::IDS_ZTDM9_CARD_BAD},
        {"name without its NUL, format 2", 2, both([](copy &c) { c.nul = false; }), vqxw::IDS_ZTDM9_CARD_BAD},
        {"bad CRC", 1, both([](copy &c) { c.bad_crc = true; }), vqxw::IDS_ZTDM9_CARD_BAD},
        {"bad CRC, format 2", 2, both([](copy &c) { c.bad_crc = true; }), vqxw::IDS_ZTDM9_CARD_BAD},
        {"version 2 in format 1", 1, both([](copy &c) { c.version = 2; }), vqxw::IDS_ZTDM9_CARD_BAD},
        {"used not whole blocks", 1, [](layout &s) { s.data = 1000; s.a->used = s.b->used = 1000; }, vqxw::IDS_ZTDM9_CARD_BAD},
        {"field 20 not whole blocks", 1, both([](copy &c) { c.f20 = 100; }), vqxw::IDS_ZTDM9_CARD_BAD},
        {"field 32 not whole blocks", 2, both([](copy &c) { c.f20 = 100; }), vqxw::IDS_ZTDM9_CARD_BAD},
        {"main header of the wrong length", 2, both([](copy &c) { c.length = 486; }), vqxw::IDS_ZTDM9_CARD_BAD},
        {"no extra block", 2, [](layout &s) { s.extra_a.reset(); s.extra_b->bad_crc = true; }, vqxw::IDS_ZTDM9_CARD_BAD},
    };
    for (const broken_case &c : cases) {
        SCOPED_TRACE(c.what);
        layout s = cardt_layout(c.format, 4096);
        c.change(s);
        auto run = [&](auto &b) {
            b.path = card_files::write(dir, QStringLiteral("broken.DAT"), s);
            ASSERT_FALSE(b.path.isEmpty());
            // Two yes answers lie ready although one box is expected. If a broken file got past
            // the checks, its questions would be confirmed and its packets would turn up in
            // device.sent.
            vqxw::message_box_script boxes({vqxw::IDYES, vqxw::IDYES});
            EXPECT_FALSE(Ztdm9ImportMemoryCard(b.device));
            EXPECT_TRUE(b.device.sent.empty());
            ASSERT_EQ(boxes.boxes().size(), 1u);
            EXPECT_EQ(boxes.boxes()[0].text, vqxw::load_string(c.message));
            EXPECT_EQ(boxes.boxes()[0].type & 0xF0, vqxw::MB_ICONERROR);
        };
        cardt_on_bench(c.format, run);
    }
    // A file that is not there, and the chooser cancelled.
    cardt_bench<CDeviceZT424> b("ZT424");
    b.path = dir.filePath(QStringLiteral("missing.DAT"));
    {
        vqxw::message_box_script boxes;
        EXPECT_FALSE(Ztdm9ImportMemoryCard(b.device));
        ASSERT_EQ(boxes.boxes().size(), 1u);
        EXPECT_EQ(boxes.boxes()[0].text, vqxw::load_string(vqxw::IDS_DEVICE_FILE_OPEN_READ));
    }
    // An empty path is how the chooser reports a cancel, and it ends the import without a box. The
    // check of device.sent below covers the missing file as well, since nothing cleared it in
    // between.
    b.path.clear();
    vqxw::message_box_script none;
    EXPECT_FALSE(Ztdm9ImportMemoryCard(b.device));
    EXPECT_TRUE(none.boxes().empty());
    EXPECT_TRUE(b.device.sent.empty());
    EXPECT_EQ(b.title, vqxw::load_string(vqxw::IDS_ZTDM9_CARD_CHOOSE));
    EXPECT_EQ(b.filter, QStringLiteral("Plik danych (*.DAT);;Wszystkie pliki (*.*)"));
}

// The packets: start, data of at most 64 KiB in the file's order, a flush after each 4 MiB,
// the final flush.
TEST(Ztdm9CardImport, StreamsTheDataAreaInPacketsWithFlushes)
{
    QTemporaryDir dir;
    constexpr uint32_t MiB4 = 4194304, K64 = 65536;
    struct stream_case {
        int format;
        uint32_t used;
        std::vector<size_t> data_and_flushes; // after the start packet; 0 a flush
    };
    // 64 packets of 65536 bytes make exactly 4194304, and after them a single flush is expected,
    // the final one.
    std::vector<size_t> four(64, K64);
    four.push_back(0);
    // One packet more brings two flushes: the periodic one is expected after the 65th packet, not
    // the 64th, and the final one follows directly.
    std::vector<size_t> four_and_one(65, K64);
    four_and_one.push_back(0);
    four_and_one.push_back(0);
    const std::vector<stream_case> cases = {
        {1, 0, {0}},
        {2, 0, {0}},
        {1, 100 * 1024, {K64, 36 * 1024, 0}},
        {1, MiB4, four},
        {2, MiB4 + K64, four_and_one},
    };
    for (const stream_case &c : cases) {
        SCOPED_TRACE(std::to_string(c.format) + " " + std::to_string(c.used));
        layout s = cardt_layout(c.format, c.used, c.format == 1 ? "PZT424" : "PZT438");
        s.a->seq = 1, s.b->seq = 2; // copy B taken
        auto run = [&](auto &b) {
            b.path = card_files::write(dir, QStringLiteral("card.DAT"), s);
            ASSERT_FALSE(b.path.isEmpty());
            vqxw::message_box_script boxes({vqxw::IDYES});
            EXPECT_TRUE(Ztdm9ImportMemoryCard(b.device));
            EXPECT_EQ(boxes.boxes().size(), 1u) << "only the confirmation";
            std::vector<size_t> expected{c.format == 1 ? 513u : 667u};
            expected.insert(expected.end(), c.data_and_flushes.begin(), c.data_and_flushes.end());
            EXPECT_EQ(b.lengths(), expected);
            std::string data;
            for (const auto &call : b.device.sent) {
                EXPECT_EQ(call.function, ZTDM9_FN_CARD_IMPORT);
                EXPECT_FALSE(call.codec);
                // Picks the data packets by size: the start packet leaves a remainder, 513 % 512 =
                // 1 and 667 % 512 = 155, while data comes in whole blocks, such as 36864 = 72 *
                // 512. Flushes pass the test too but add no bytes.
                if (call.request.size() % 512 == 0)
                    data += call.request;
            }
            ASSERT_EQ(data.size(), c.used);
            // These are spot checks: 4 MiB has 8192 blocks, of which 17 are compared. A packet
            // holds 128 blocks, and the step of 511 moves the checked place within it, 0, 127, 126
            // and so on. The length is asserted first because substr throws when it starts past
            // the end.
            for (uint32_t k = 0; k < c.used / 512; k += 511)
                ASSERT_EQ(data.substr(k * 512, 512), card_files::data_block(k)) << k;
            EXPECT_EQ(b.device.sent[0].request.substr(0, c.format == 1 ? 512 : 487),
                      cardt_file_bytes(b.path, 512, c.format == 1 ? 512 : 487));
            if (c.format == 2) {
                // Expects extra copy B, at 1536, though this test sets sequences for the main
                // copies only; it rests on the sequences the layout gives the extras by itself.
                EXPECT_EQ(b.device.sent[0].request.substr(487), cardt_file_bytes(b.path, 1024 + 512, 180));
            }
        };
        cardt_on_bench(c.format, run);
    }
}

TEST(Ztdm9CardImport, AsksWhatTheCardHoldsAndAboutAnotherName)
{
    QTemporaryDir dir;
    struct ask_case {
        const char *what;
        const char *card_name;
        std::vector<int> answers;
        size_t boxes;
        bool imported;
    };
    // The device is named PZT424. The second question comes when the first is accepted and the
    // names differ, and the comparison heeds case, so "pzt424" counts as another name.
    const std::vector<ask_case> cases = {
        {"same name", "PZT424", {vqxw::IDYES}, 1, true},
        {"declined", "PZT424", {vqxw::IDNO}, 1, false},
        {"another name, accepted", "Kotłownia", {vqxw::IDYES, vqxw::IDYES}, 2, true},
        {"another name, declined", "Kotłownia", {vqxw::IDYES, vqxw::IDNO}, 2, false},
        {"case differs", "pzt424", {vqxw::IDYES, vqxw::IDNO}, 2, false},
    };
    for (const ask_case &c : cases) {
        SCOPED_TRACE(c.what);
        cardt_bench<CDeviceZT424> b("ZT424");
        // 512 KiB used of the 1 MiB capacity that cardt_layout gives is what the question later
        // shows as size 512 and 50 percent full.
        layout s = cardt_layout(1, 512 * 1024, c.card_name);
        s.a->records = s.b->records = 321;
        b.path = card_files::write(dir, QStringLiteral("card.DAT"), s);
        ASSERT_FALSE(b.path.isEmpty());
        vqxw::message_box_script boxes;
        for (int a : c.answers)
            boxes.push(a);
        EXPECT_EQ(Ztdm9ImportMemoryCard(b.device), c.imported);
        EXPECT_EQ(b.device.sent.empty(), !c.imported);
        ASSERT_EQ(boxes.boxes().size(), c.boxes);
        const QString confirm = boxes.boxes()[0].text;
        EXPECT_TRUE(confirm.startsWith(QStringLiteral("Import danych dla urządzenia o nazwie: PZT424\r\n"
                                                      "Dane pochodzą z urządzenia o nazwie: ") +
                                       QString::fromUtf8(c.card_name) + QStringLiteral(", nr seryjny 4242\r\n")))
            << confirm.toStdString();
        EXPECT_TRUE(confirm.contains(QStringLiteral("Ilość rekordów danych: 321, wielkość 512")));
        EXPECT_TRUE(confirm.contains(QStringLiteral("zajęte 50")));
        EXPECT_TRUE(confirm.endsWith(QStringLiteral("\r\n\r\nCzy zaimportować dane?")));
        EXPECT_EQ(boxes.boxes()[0].type, vqxw::MB_YESNO | vqxw::MB_ICONQUESTION);
        if (c.boxes == 2) {
            EXPECT_EQ(boxes.boxes()[1].text,
                      vqxw::format_string(vqxw::IDS_ZT424_CARD_OTHER_NAME, QString::fromUtf8(c.card_name),
                                          QStringLiteral("PZT424"), QStringLiteral("PZT424")));
            EXPECT_EQ(boxes.boxes()[1].type, vqxw::MB_YESNO | vqxw::MB_ICONWARNING);
        }
    }
}

// A failed packet ends the import as a failure at once, with the partial-data notice; a cancel
// still sends the final flush and shows the notice.
TEST(Ztdm9CardImport, AFailedPacketFailsAndACancelFlushes)
{
    QTemporaryDir dir;
    struct end_case {
        const char *what;
        int fail_at;   // the call that fails (1 the start packet), 0 none
        int cancel_after; // data packets before the cancel, 0 none
        bool result;
        std::vector<size_t> lengths;
    };
    // With 3 * 65536 bytes a full run is five calls: the start packet, three data packets and the
    // final flush. So fail_at 3 hits the second data packet and 5 the flush. A failure isn't
    // followed by a flush, whereas the cancel sends one and counts as success.
    const std::vector<end_case> cases = {
        {"start fails", 1, 0, false, {667}},
        {"second data packet fails", 3, 0, false, {667, 65536, 65536}},
        {"final flush fails", 5, 0, false, {667, 65536, 65536, 65536, 0}},
        {"cancelled after two packets", 0, 2, true, {667, 65536, 65536, 0}},
    };
    for (const end_case &c : cases) {
        SCOPED_TRACE(c.what);
        cardt_bench<CDeviceZT438> b("ZT438");
        b.path = card_files::write(dir, QStringLiteral("card.DAT"), cardt_layout(2, 3 * 65536, "PZT438"));
        ASSERT_FALSE(b.path.isEmpty());
        int calls = 0;
        // Failed packets are counted too. A fail_at of 0 never matches, because the first call
        // already makes calls 1.
        b.device.replies[ZTDM9_FN_CARD_IMPORT] = [&](CDeviceRequest *) { return ++calls != c.fail_at; };
        // The probe turns true once calls reaches 3, the start packet and two data packets, so the
        // third data packet isn't sent.
        if (c.cancel_after > 0)
            Ztdm9CardImportSetCancelProbe([&] { return calls >= 1 + c.cancel_after; });
        vqxw::message_box_script boxes({vqxw::IDYES});
        EXPECT_EQ(Ztdm9ImportMemoryCard(b.device), c.result);
        EXPECT_EQ(b.lengths(), c.lengths);
        // The confirmation and then the notice, even if the start packet itself failed. The card
        // bears the device's own name, so no name question comes between.
        ASSERT_EQ(boxes.boxes().size(), 2u);
        EXPECT_EQ(boxes.boxes()[1].text, vqxw::load_string(vqxw::IDS_ZT438_CARD_PARTIAL));
        EXPECT_EQ(boxes.boxes()[1].type, vqxw::MB_OK);
    }
}

// The streaming on its own: the status lines and the percentages as the dialog gets them.
TEST(Ztdm9CardImport, StreamingReportsItsStatusAndProgress)
{
    std::string file(5 * 1048576, '\x5A');
    std::istringstream in(file);
    std::vector<unsigned> statuses;
    std::vector<int> percents;
    std::vector<uint32_t> packets;
    ztdm9_card_sink_t sink;
    sink.send = [&](const char *, uint32_t n) {
        packets.push_back(n);
        return true;
    };
    sink.status = [&](unsigned id) {
        // Repeated ids are folded, so statuses holds just the changes: data, periodic flush, data
        // and final flush come out as 1, 2, 1, 2.
        if (statuses.empty() || statuses.back() != id)
            statuses.push_back(id);
    };
    sink.progress = [&](int p) { percents.push_back(p); };
    sink.cancelled = [] { return false; };
    std::vector<char> buffer(ZTDM9_CARD_PACKET);
    EXPECT_EQ(Ztdm9StreamCard(in, QByteArray(513, 'h'), 5 * 1048576, sink, {1, 2}, buffer.data()),
              ztdm9_stream_result::done);
    EXPECT_EQ(statuses, (std::vector<unsigned>{1, 2, 1, 2}));
    // One report per data packet, cut to whole percent: the first is 100 / 80 = 1.25, so 1, and
    // the 40th is 50.
    ASSERT_EQ(percents.size(), 80u);
    EXPECT_EQ(percents.front(), 1);
    EXPECT_EQ(percents[39], 50);
    EXPECT_EQ(percents.back(), 100);
    EXPECT_EQ(packets.size(), 1u + 80u + 1u + 1u);
    // A file shorter than its header says: the read fails, nothing more is sent.
    std::istringstream short_in(std::string(1000, 'x'));
    packets.clear();
    // The stream has 1000 of the 1024 bytes announced. The start packet has gone out before the
    // short read shows, and neither partial data nor a flush follows.
    EXPECT_EQ(Ztdm9StreamCard(short_in, QByteArray(513, 'h'), 1024, sink, {1, 2}, buffer.data()),
              ztdm9_stream_result::failed);
    EXPECT_EQ(packets, std::vector<uint32_t>{513});
}

TEST(Ztdm9CardImport, TheCommandReachesTheImport)
{
    device_test::offline_site<> s({{1, "ZT424"}, {2, "ZT438"}});
    device_test::wire_scripted<CDeviceZT424> zt424(s.library[1], &s.site);
    device_test::wire_scripted<CDeviceZT438> zt438(s.library[2], &s.site);
    LoggersSetZTDM9CardImport();
    EXPECT_TRUE(zt424.IsCommandEnabled(kZt424Commands.card, 0));
    EXPECT_TRUE(zt438.IsCommandEnabled(kZt438Commands.card, 0));
    // The empty path makes the import end as cancelled, so the command answers 0 without needing a
    // card file.
    DeviceSetFileChooser([](QWidget *, const QString &, const QString &) { return QString(); });
    EXPECT_EQ(zt438.ExecuteCommand(kZt438Commands.card, 0, 0), 0);
    DeviceSetFileChooser(nullptr);
}
