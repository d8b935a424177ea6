// The ZT620E's "*.set" files: the image the writer makes (its items in the table's order, the end
// item counted, the slots after it zero), a file read back into the record with the words it does
// not carry left 0, images that are short, empty or name unknown items, the slot limit, the name
// the save dialog offers; and the commands' road (the file chosen, read, written to the controller
// with function 8; nothing sent when the file cannot be read or is not a whole image).
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>

#include <cstring>
#include <fstream>
#include <string>

#include "climate/zt620_device.h"
#include "climate/zt620_settings_file.h"
#include "device/tests/device_test_support.h"
#include "site/site_config.h"
#include "ui/message_box.h"
#include "vqx_test.h"

namespace {

// A record whose every coded byte is its position plus 1 (words little-endian).
zt620e_settings_t setf_record()
{
    uint8_t bytes[128];
    for (int i = 0; i < 128; ++i)
        bytes[i] = static_cast<uint8_t>(i + 1);
    zt620e_settings_t r;
    std::memset(&r, 0, sizeof r);
    pbuf_t pb;
    pbuf_init(&pb);
    EXPECT_EQ(pbuf_assign(&pb, bytes, 128), 0);
    EXPECT_EQ(vqxs_zt620e_settings_serialize(&pb, PBUF_MODE_DECODE, &r, 1, nullptr), 0);
    pbuf_free(&pb);
    return r;
}

std::string setf_bytes(const zt620e_settings_t &record)
{
    zt620e_settings_t copy = record;
    pbuf_t pb;
    pbuf_init(&pb);
    EXPECT_EQ(vqxs_zt620e_settings_serialize(&pb, PBUF_MODE_ENCODE, &copy, 1, nullptr), 0);
    std::string out(reinterpret_cast<const char *>(pb.data), pb.length);
    pbuf_free(&pb);
    return out;
}

uint32_t setf_u32(const QByteArray &image, int at)
{
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v |= uint32_t(static_cast<uint8_t>(image[at + i])) << (8 * i);
    return v;
}

} // namespace

TEST(Zt620SetFile, ImageAndReadBack)
{
    const QByteArray image = CZT620ESetFile::ImageOf(setf_record());
    ASSERT_EQ(image.size(), 794);
    EXPECT_EQ(setf_u32(image, 0), 77u); // 76 items and the end item
    // The first items: 1 (byte 0), then 2 (byte 1), each with its size and presence flag.
    EXPECT_EQ(setf_u32(image, 4), 1u);
    EXPECT_EQ(image[8], 1);
    EXPECT_EQ(image[9], 1);
    EXPECT_EQ(setf_u32(image, 10), 1u);
    EXPECT_EQ(setf_u32(image, 14), 2u);
    // Item 6: record bytes 6-7 as a 16-bit value.
    EXPECT_EQ(setf_u32(image, 4 + 10 * 5), 6u);
    EXPECT_EQ(image[4 + 10 * 5 + 4], 2);
    EXPECT_EQ(setf_u32(image, 4 + 10 * 5 + 6), 7u | 8u << 8);
    // The end item, then zeros.
    EXPECT_EQ(setf_u32(image, 4 + 10 * 76), 0u);
    EXPECT_EQ(image[4 + 10 * 76 + 5], 1);
    EXPECT_EQ(image.mid(4 + 10 * 77), QByteArray(794 - 4 - 10 * 77, '\0'));

    // Read back: every carried byte as it was, the five words not carried 0.
    const std::string back = setf_bytes(CZT620ESetFile::RecordOf(image));
    ASSERT_EQ(back.size(), 128u);
    for (int i = 0; i < 128; ++i) {
        const bool dropped = i == 76 || i == 77 || i == 86 || i == 87 || i == 104 || i == 105 ||
                             i == 114 || i == 115 || i == 124 || i == 125;
        EXPECT_EQ(static_cast<uint8_t>(back[static_cast<size_t>(i)]), dropped ? 0 : i + 1) << i;
    }

    struct read_case {
        const char *what;
        QByteArray image;
        int byte;     // a record byte to look at
        uint8_t value;
    };
    QByteArray unknown = image;
    unknown[4] = 70; // item 1's slot now names an unused number
    QByteArray early_end = image;
    std::memset(early_end.data() + 4 + 10 * 2, 0, 4); // item 3's slot ends the walk
    const read_case reads[] = {
        {"empty", QByteArray(), 0, 0},
        {"short: the first two items", image.left(4 + 20), 1, 2},
        {"short: the third item cut", image.left(4 + 25), 3, 0},
        {"unknown number skipped", unknown, 0, 0},
        {"unknown number, the next kept", unknown, 1, 2},
        {"ended early", early_end, 3, 0},
        {"ended early, before kept", early_end, 1, 2},
    };
    for (const read_case &c : reads) {
        const std::string bytes = setf_bytes(CZT620ESetFile::RecordOf(c.image));
        EXPECT_EQ(static_cast<uint8_t>(bytes[static_cast<size_t>(c.byte)]), c.value) << c.what;
    }
    EXPECT_EQ(setf_bytes(CZT620ESetFile::RecordOf(QByteArray())), std::string(128, '\0'));

    // The slots run out at 79: later items are dropped.
    CZT620ESetFile file;
    for (uint32_t n = 1; n <= 85; ++n)
        file.AddItem(n, 4, 0x01020304u);
    EXPECT_EQ(setf_u32(file.Image(), 0), 79u);
    EXPECT_EQ(file.Image().size(), 794);
    EXPECT_EQ(setf_u32(file.Image(), 4 + 10 * 78), 79u);
    EXPECT_EQ(setf_u32(file.Image(), 4 + 10 * 78 + 6), 0x01020304u);
}

TEST(Zt620SetFile, OfferedName)
{
    zt620e_settings_t r;
    std::memset(&r, 0, sizeof r);
    r.values1_10[1] = 255; // bytes 8-9
    r.values1_10[0] = 900; // bytes 6-7
    EXPECT_EQ(Zt620ESettingsFileName(r), QStringLiteral("T_25.5_RH_90.0.set"));
}

// The files the client writes, byte for byte against a separate writer of the item table
// (tests/data), and the name each would be offered.
TEST(Zt620SetFile, SameBytesAsAnIndependentWriter)
{
    vqx_test::temp_dir dir("zt620-setref-");
    struct ref_case {
        const char *what;
        uint8_t fill;  // every byte, before the changes below
        int step;      // added per position
        uint16_t rh;   // bytes 6-7, kept when 0xFFFF
        uint16_t t;    // bytes 8-9, kept when 0xFFFF
    };
    const ref_case cases[] = {
        {"zero", 0, 0, 0xFFFF, 0xFFFF},
        {"positions", 1, 1, 0xFFFF, 0xFFFF},
        {"high bits", 0xFF, 0, 900, 255},
        {"stripes", 0x5A, 37, 1000, 7},
    };
    for (const ref_case &c : cases) {
        SCOPED_TRACE(c.what);
        uint8_t bytes[128];
        for (int i = 0; i < 128; ++i)
            bytes[i] = static_cast<uint8_t>(c.fill + c.step * i);
        if (c.rh != 0xFFFF)
            bytes[6] = static_cast<uint8_t>(c.rh), bytes[7] = static_cast<uint8_t>(c.rh >> 8);
        if (c.t != 0xFFFF)
            bytes[8] = static_cast<uint8_t>(c.t), bytes[9] = static_cast<uint8_t>(c.t >> 8);
        zt620e_settings_t record;
        std::memset(&record, 0, sizeof record);
        pbuf_t pb;
        pbuf_init(&pb);
        ASSERT_EQ(pbuf_assign(&pb, bytes, 128), 0);
        ASSERT_EQ(vqxs_zt620e_settings_serialize(&pb, PBUF_MODE_DECODE, &record, 1, nullptr), 0);
        pbuf_free(&pb);
        // The writer is handed the record as the codec sends it.
        const std::string coded = setf_bytes(record);
        ASSERT_EQ(coded.size(), 128u);

        const std::string record_path = (dir.path() / "record.bin").string();
        const std::string reference_path = (dir.path() / "reference.set").string();
        const QString client_path = QString::fromStdString((dir.path() / "client.set").string());
        std::ofstream(record_path, std::ios::binary) << coded;
        QProcess writer;
        writer.start(QStringLiteral("/usr/bin/python3"),
                     {QString::fromUtf8(VQX_TEST_DATA_DIR) +
                          QStringLiteral("/zt620_reference_files.py"),
                      QStringLiteral("set"), QString::fromStdString(record_path),
                      QString::fromStdString(reference_path)});
        ASSERT_TRUE(writer.waitForFinished(60000) && writer.exitStatus() == QProcess::NormalExit &&
                    writer.exitCode() == 0)
            << writer.readAllStandardError().toStdString();
        ASSERT_TRUE(CZT620ESetFile::Write(client_path, record));

        QFile reference(QString::fromStdString(reference_path)), client(client_path);
        ASSERT_TRUE(reference.open(QIODevice::ReadOnly) && client.open(QIODevice::ReadOnly));
        const QByteArray want = reference.readAll(), got = client.readAll();
        ASSERT_EQ(want.size(), 794);
        ASSERT_EQ(got.size(), 794);
        for (int i = 0; i < 794; ++i)
            if (got[i] != want[i]) {
                ADD_FAILURE() << "first difference at byte " << i << " (slot " << (i - 4) / 10
                              << ")";
                break;
            }
        EXPECT_EQ(Zt620ESettingsFileName(record).toStdString(),
                  QString::fromUtf8(writer.readAllStandardOutput()).trimmed().toStdString());
        if (c.rh == 900 && c.t == 255) {
            EXPECT_EQ(Zt620ESettingsFileName(record), QStringLiteral("T_25.5_RH_90.0.set"));
        }
    }
}

TEST(Zt620SetFile, CommandsSaveAndLoad)
{
    vqx_test::temp_dir dir("zt620-set-");
    device_test::offline_site<> s{{{1, "ZT620E"}}};
    device_test::scripted<CDeviceZT620E> device(s.library[1], &s.site);
    zt620e_data_t d;
    std::memset(&d, 0, sizeof d);
    d.ident.app_state = 0;
    d.ident.model = 'E';
    d.state.values16_26[0] = 900;
    d.state.values16_26[1] = 255;
    d.state.flags = 0x42;
    d.state.values35_65[9] = 1234; // record bytes 84-85, item 48
    d.state.values35_65[10] = 77;  // record bytes 86-87, not carried
    device_test::record_at(s.library[1], d, device_test::model_version(s.library[1]));
    ASSERT_TRUE(device.IsCommandEnabled(ZT620E_CMD_SAVE_FILE, 0));
    ASSERT_TRUE(device.IsCommandEnabled(ZT620E_CMD_LOAD_FILE, 0));

    const std::string path = (dir.path() / "komora.set").string();
    QString offered;
    SiteSetSaveFileChooser([&](QWidget *, const QString &filter, const QString &suffix) {
        EXPECT_TRUE(filter.contains(QStringLiteral("*.set")));
        EXPECT_EQ(suffix, QStringLiteral("set"));
        return QString::fromStdString(path);
    });
    EXPECT_EQ(device.ExecuteCommand(ZT620E_CMD_SAVE_FILE, 0, 0), 1);
    SiteSetSaveFileChooser(nullptr);
    EXPECT_TRUE(device.sent.empty());
    EXPECT_EQ(QFile(QString::fromStdString(path)).size(), 794);

    // Loaded back by path (the scheduler view's way), no question asked.
    vqxw::message_box_script boxes;
    EXPECT_TRUE(device.LoadSettingsFile(QString::fromStdString(path)));
    ASSERT_EQ(device.functions(), std::vector<int>{8});
    const auto sent = device.sent[0].as<zt620e_settings_t>();
    EXPECT_EQ(sent.flags, 0x42);
    EXPECT_EQ(sent.values1_10[0], 900);
    EXPECT_EQ(sent.values17_47[9], 1234);
    EXPECT_EQ(sent.values17_47[10], 0);
    EXPECT_TRUE(boxes.boxes().empty());

    // Chosen in the open dialog; a file that is not there sends nothing; Cancel neither.
    device.sent.clear();
    std::string chosen = (dir.path() / "brak.set").string();
    DeviceSetFileChooser([&](QWidget *, const QString &title, const QString &) {
        EXPECT_EQ(title, QStringLiteral("Odczyt ustawień: wybierz plik"));
        return QString::fromStdString(chosen);
    });
    EXPECT_EQ(device.ExecuteCommand(ZT620E_CMD_LOAD_FILE, 0, 0), 0);
    EXPECT_EQ(device_test::boxes(boxes), "Błąd otwarcia pliku do odczytu|");
    chosen.clear();
    EXPECT_EQ(device.ExecuteCommand(ZT620E_CMD_LOAD_FILE, 0, 0), 0);
    EXPECT_TRUE(device.sent.empty());
    // A file that is not a whole image the client writes is refused with 1193 and nothing is
    // sent: it would load zeros for every item it lacks.
    zt620e_settings_t zeros;
    std::memset(&zeros, 0, sizeof zeros);
    const QByteArray whole = CZT620ESetFile::ImageOf(zeros);
    QByteArray no_end = whole;
    no_end[4 + 10 * 76 + 5] = 0; // the end item's presence flag
    QByteArray ends_nowhere = whole;
    for (int slot = 0; slot < CZT620ESetFile::kSlots; ++slot)
        if (setf_u32(ends_nowhere, 4 + 10 * slot) == 0)
            ends_nowhere[4 + 10 * slot] = 70; // an unused number instead of the end
    struct refused_case {
        const char *what;
        QByteArray bytes;
    };
    const refused_case refused[] = {
        {"empty", QByteArray()},
        {"793 bytes", whole.left(793)},
        {"795 bytes", whole + QByteArray(1, '\0')},
        {"the items only", whole.left(4 + 10 * 76)},
        {"end item not present", no_end},
        {"no end item", ends_nowhere},
    };
    for (const refused_case &c : refused) {
        SCOPED_TRACE(c.what);
        chosen = (dir.path() / "zly.set").string();
        {
            QFile f(QString::fromStdString(chosen));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(c.bytes);
        }
        vqxw::message_box_script refusal;
        EXPECT_EQ(device.ExecuteCommand(ZT620E_CMD_LOAD_FILE, 0, 0), 0);
        EXPECT_EQ(device_test::boxes(refusal),
                  "Plik nie zawiera ustawień w wymaganym formacie|");
        EXPECT_TRUE(device.sent.empty());
        zt620e_settings_t untouched;
        std::memset(&untouched, 0x5A, sizeof untouched);
        EXPECT_FALSE(CZT620ESetFile::Read(QString::fromStdString(chosen), &untouched));
        EXPECT_EQ(untouched.flags, 0x5A);
    }
    // The whole image loads (a record of zeros written by the client).
    chosen = (dir.path() / "zera.set").string();
    {
        QFile f(QString::fromStdString(chosen));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(whole);
    }
    EXPECT_EQ(device.ExecuteCommand(ZT620E_CMD_LOAD_FILE, 0, 0), 1);
    ASSERT_EQ(device.functions(), std::vector<int>{8});
    EXPECT_EQ(setf_bytes(device.sent[0].as<zt620e_settings_t>()), std::string(128, '\0'));
    DeviceSetFileChooser(nullptr);
}
