// The ZT620A's settings text dump: the record's image positions, the text the writer makes
// (keys, digest, image) and the reader's checks over damaged and foreign texts; the file
// functions' messages and question; the device's save and load commands over a scripted port.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "climate/climate_string_ids.h"
#include "climate/zt620_device.h"
#include "climate/zt620_fields.h"
#include "climate/zt620_settings_dump.h"
#include "controls/controls_string_ids.h"
#include "device/device_string_ids.h"
#include "device/tests/device_test_support.h"
#include "site/site_config.h"
#include "ui/message_box.h"
#include "ui/strings.h"

namespace {

namespace f = zt620a_fields;

// Fills one record with a different recognisable value in many of its fields, so a field coded at
// the wrong offset shows up as a wrong number. The tests rely on these exact values (3 for the
// phase, 10874895 for the control word, 55 for the last key line), so changing one here means
// changing the expectations too.
zt620a_settings_t dump_record(uint8_t layout = 8)
{
    zt620a_settings_t r;
    // The whole struct is cleared, padding included, because the tests compare records with
    // memcmp. A leftover stack byte between fields would fail a round trip that was correct.
    std::memset(&r, 0, sizeof r);
    r.layout = layout;
    r.hw_a = 3;
    r.hw_f = 0x00A5F00Fu;
    r.gen_b = 10;
    r.inputs[6] = 0x01020304u;
    r.relay_inv[4] = 77;
    // From layout 3 on, slots 0, 1, 6, 11, 12, 17 and 22 take a single byte in the image, so they
    // get 10 + k (slot 22 holds 32). The others are 16-bit and get 1000 + k, which needs both
    // bytes: slot 2 holds 1002.
    for (int k = 0; k < 27; ++k)
        r.phase[k] = static_cast<uint16_t>(layout >= 3 && (k == 0 || k == 1 || k == 6 || k == 11 ||
                                                          k == 12 || k == 17 || k == 22)
                                               ? 10 + k
                                               : 1000 + k);
    // Words 27 and 28 are filled just for the old layouts. With layout 8 they stay 0, and the
    // round trip expects them to come back as 0.
    if (layout < 3) {
        r.phase[27] = 1027;
        r.phase[28] = 1028;
    }
    r.mark2 = 0x22;
    zt620_set(r, f::man_out_cooler, 42);
    zt620_set(r, f::co2_mode, 2);
    zt620_set(r, f::co2_tx, 2000);
    zt620_set(r, f::rh_deviation_fan, 9);
    // A negative value checks the sign on both sides: the image holds 0xFFD8 and the key line
    // reads -40.
    zt620_set(r, f::t_compost_limit, -40);
    zt620_set(r, f::ext_param_hist, 6);
    zt620_set(r, f::heater_off_delay, 900);
    // 60000 does not fit a signed 16-bit value, so its key line reads 60000 - 65536 = -5536, while
    // the image and the record read back keep 60000.
    zt620_set(r, f::phase4_cook_time, 60000);
    zt620_set(r, f::watering_fan, 55);
    r.mark4 = 0x44;
    return r;
}

// Puts a value of width bytes together with the lowest byte first: D8 FF at 252 gives 0xFFD8.
// Nothing is sign-extended, so negative fields are compared by their unsigned pattern. The width
// may be at most 4, and at + width must stay inside the image.
uint32_t image_at(const uint8_t *image, int at, int width)
{
    uint32_t v = 0;
    for (int i = 0; i < width; ++i)
        v |= uint32_t(image[at + i]) << (8 * i);
    return v;
}

// Cuts a text at each LF, leaving a CR in its line if there is one. The empty piece after the
// final LF is dropped so that back() is the last real line; empty lines further up are kept and
// keep their index.
std::vector<std::string> lines_of(const QByteArray &text)
{
    std::vector<std::string> out;
    for (const QByteArray &l : text.split('\n'))
        out.push_back(l.toStdString());
    if (!out.empty() && out.back().empty())
        out.pop_back();
    return out;
}

// The reverse of lines_of, with a choice of line end. The end is added after the last line as
// well, so an edited text closes the way a written dump does.
QByteArray join(const std::vector<std::string> &lines, const char *end = "\n")
{
    QByteArray out;
    for (const std::string &l : lines)
        out += QByteArray::fromStdString(l) + end;
    return out;
}

// The index of the "#data:2" line.
size_t data_line(const std::vector<std::string> &lines)
{
    // Gives lines.size() when the line is absent, so callers assert that the result is below the
    // size before they index with it.
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i] == "#data:2")
            return i;
    return lines.size();
}

} // namespace

// Where the named fields stand in the image (the positions the key lines and other programs
// reading a dump rely on), and the image back to the same record.
TEST(Zt620SettingsDump, ImagePositionsAndBack)
{
    const zt620a_settings_t r = dump_record();
    uint8_t image[kZt620ASettingsImageSize];
    Zt620ASettingsToImage(r, image);
    // Offset and width are in bytes, and value is the unsigned number image_at should give.
    struct at_t {
        const char *what;
        int offset, width;
        uint32_t value;
    } cases[] = {
        {"record version", 0, 1, 8},
        {"phase", 4, 4, 3},
        {"control word", 24, 4, 0x00A5F00Fu},
        {"log period", 30, 2, 10},
        {"relay 7", 60, 4, 0x01020304u},
        {"vout 5 range", 100, 4, 77},
        {"pid_thr_time", 104, 1, 10},
        {"pid_rh_thr_up", 105, 1, 11},
        {"pid_rh_kp_up", 106, 2, 1002},
        {"pid_rh_thr_down", 114, 1, 16},
        {"pid_rh_kp_down", 116, 2, 1007},
        {"pid_t_thr_up", 125, 1, 22},
        {"pid_t_kp_up", 126, 2, 1013},
        {"pid_t_kp_down", 136, 2, 1018},
        {"pid_t_thr_last", 144, 1, 32},
        {"pid_co2_kp", 146, 2, 1023},
        {"co2_cal_b", 152, 2, 1026},
        {"man_out_cooler", 184, 1, 42},
        {"co2_mode", 220, 1, 2},
        {"co2_tx", 228, 2, 2000},
        {"fan_delta_from_rh", 250, 1, 9},
        {"tc_max_for_fan", 252, 2, 0xFFD8},
        {"ext_param_hist", 260, 1, 6},
        {"heater_off_delay", 262, 2, 900},
        {"phase_4_t_compost_time", 338, 2, 60000},
        {"watering_fan", 350, 1, 55},
        {"last byte", 351, 1, 0x44},
    };
    for (const at_t &c : cases)
        EXPECT_EQ(image_at(image, c.offset, c.width), c.value) << c.what;

    // Layouts 1 and 2 keep the phase values as plain words and 8 packs some into bytes, so both
    // forms go through the round trip. The memcmp also requires the reader to leave padding and
    // unused words at 0.
    for (uint8_t layout : {uint8_t(1), uint8_t(2), uint8_t(8)}) {
        const zt620a_settings_t in = dump_record(layout);
        Zt620ASettingsToImage(in, image);
        const zt620a_settings_t back = Zt620ASettingsFromImage(image);
        EXPECT_EQ(std::memcmp(&back, &in, sizeof in), 0) << "layout " << int(layout);
    }
    // The old layouts keep 29 plain words at 104.
    Zt620ASettingsToImage(dump_record(1), image);
    // Word 28 is the last of the 29, at 104 + 56 = 160, and dump_record gave it 1028.
    EXPECT_EQ(image_at(image, 104 + 2 * 28, 2), 1028u);
}

TEST(Zt620SettingsDump, TextLayout)
{
    const QByteArray text = Zt620ASettingsDumpText(dump_record(), QStringLiteral("Hala A"),
                                                   QStringLiteral("Komora 1"),
                                                   QStringLiteral("2026.12.29 10:11:12"));
    const std::vector<std::string> lines = lines_of(text);
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[0], "#site:Hala A");
    EXPECT_EQ(lines[1], "#device:Komora 1");
    EXPECT_EQ(lines[2], "#time:2026.12.29 10:11:12");
    EXPECT_EQ(lines[3], "");
    const size_t data = data_line(lines);
    ASSERT_LT(data, lines.size());
    // Four lines stand before the keys: site, device, time and an empty one.
    EXPECT_EQ(data - 4, 164u); // one key line a field
    // After the "#data:2" line come one digest line, 22 image lines of 16 bytes each (352 bytes)
    // and the end mark.
    EXPECT_EQ(lines.size(), data + 1 + 1 + 22 + 1);
    EXPECT_EQ(lines.back(), "#data:0");
    EXPECT_EQ(lines[4], "phase: 3");
    EXPECT_EQ(lines[data - 1], "watering_fan: 55");
    // Looks at the key lines alone, from 4 up to the data line, so a header or an image line
    // cannot satisfy a check by chance.
    const auto has = [&](const std::string &line) {
        for (size_t i = 4; i < data; ++i)
            if (lines[i] == line)
                return true;
        return false;
    };
    EXPECT_TRUE(has("phase_4_t_compost_time: -5536")); // a signed key over an unsigned word
    EXPECT_TRUE(has("tc_max_for_fan: -40"));
    EXPECT_TRUE(has("co2_tx: 2000"));
    EXPECT_TRUE(has("control_mode: 10874895"));
    // Covers the digest and the 22 image lines together: an MD5 and 16 image bytes both take 32
    // hex digits.
    for (size_t i = data + 1; i < data + 24; ++i) {
        EXPECT_EQ(lines[i].size(), 32u) << i;
        EXPECT_EQ(lines[i].find_first_not_of("0123456789abcdef"), std::string::npos) << i;
    }

    const zt620_dump_contents_t back = Zt620AParseSettingsDump(text);
    ASSERT_TRUE(back.ok);
    EXPECT_EQ(back.site, QStringLiteral("Hala A"));
    EXPECT_EQ(back.device, QStringLiteral("Komora 1"));
    EXPECT_EQ(back.time, QStringLiteral("2026.12.29 10:11:12"));
    const zt620a_settings_t want = dump_record();
    EXPECT_EQ(std::memcmp(&back.record, &want, sizeof want), 0);
    EXPECT_EQ(zt620_get(back.record, f::phase4_cook_time), 60000);

    // A name with a line break stays on its header line.
    const zt620_dump_contents_t odd = Zt620AParseSettingsDump(Zt620ASettingsDumpText(
        dump_record(), QStringLiteral("A\n#data:3"), QStringLiteral("B\r\nC"), QString()));
    ASSERT_TRUE(odd.ok);
    // The line break became a space. Left as it was, the rest of the name would stand as a line of
    // its own, "#data:3", which the reader refuses as a data format.
    EXPECT_EQ(odd.site, QStringLiteral("A #data:3"));
    // CR and LF are replaced one by one, hence two spaces.
    EXPECT_EQ(odd.device, QStringLiteral("B  C"));
}

// Texts the reader takes and texts it refuses, each made from a good dump.
TEST(Zt620SettingsDump, ReaderChecks)
{
    const std::vector<std::string> good = lines_of(Zt620ASettingsDumpText(
        dump_record(), QStringLiteral("S"), QStringLiteral("D"), QStringLiteral("T")));
    const size_t data = data_line(good);
    ASSERT_LT(data, good.size());
    // Skips the "#data:2" line and the digest line after it.
    const size_t first_image = data + 2;
    using edit_t = std::function<void(std::vector<std::string> &)>;
    // Each edit changes a fresh copy of the good lines, and accepted is the reader's expected
    // verdict. Edits that insert or erase shift the later indexes, so data and first_image hold
    // for the unedited text.
    struct case_t {
        const char *what;
        edit_t edit;
        bool accepted;
    } cases[] = {
        {"as written", [](auto &) {}, true},
        {"no end mark", [](auto &l) { l.pop_back(); }, true},
        {"key lines edited", [](auto &l) { l[4] = "phase: 99"; l[5] = "anything"; }, true},
        {"upper-case digits",
         [&](auto &l) {
             for (char &c : l[first_image])
                 c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
         },
         true},
        {"header inside the data",
         [&](auto &l) { l.insert(l.begin() + long(first_image), "#site:elsewhere"); }, true},
        {"empty lines inside the data",
         [&](auto &l) { l.insert(l.begin() + long(first_image), ""); }, true},
        {"a line in two halves",
         [&](auto &l) {
             // Copied first, because the next statement overwrites the line that both halves come
             // from.
             const std::string line = l[first_image];
             l[first_image] = line.substr(0, 16);
             l.insert(l.begin() + long(first_image) + 1, line.substr(16));
         },
         true},
        {"one digit changed",
         [&](auto &l) { l[first_image + 3][5] = l[first_image + 3][5] == '0' ? '1' : '0'; },
         false},
        {"digest changed", [&](auto &l) { l[data + 1][0] = l[data + 1][0] == 'a' ? 'b' : 'a'; },
         false},
        {"353 record bytes", [&](auto &l) { l[l.size() - 2] += "00"; }, false},
        {"a record line missing", [&](auto &l) { l.erase(l.begin() + long(first_image) + 4); },
         false},
        {"end mark before the record ends",
         [&](auto &l) { l.insert(l.begin() + long(first_image) + 4, "#data:0"); }, false},
        {"data format 3", [&](auto &l) { l[data] = "#data:3"; }, false},
        {"second start", [&](auto &l) { l.insert(l.begin() + long(first_image), "#data:2"); },
         false},
        {"odd number of digits", [&](auto &l) { l[first_image].pop_back(); }, false},
        {"not a digit", [&](auto &l) { l[first_image][7] = 'g'; }, false},
        {"no data section", [&](auto &l) { l.resize(data); }, false},
        {"a 79-character line cut in the middle of a pair",
         [&](auto &l) {
             // 79 characters of digits: the reader's chunk ends after an odd count.
             l[first_image] += l[first_image + 1].substr(0, 15) + "0";
             l.erase(l.begin() + long(first_image) + 1);
         },
         false},
    };
    // Each text is tried with LF and with CR LF ends, and the verdict must be the same for both.
    for (const case_t &c : cases) {
        std::vector<std::string> lines = good;
        c.edit(lines);
        EXPECT_EQ(Zt620AParseSettingsDump(join(lines)).ok, c.accepted) << c.what;
        EXPECT_EQ(Zt620AParseSettingsDump(join(lines, "\r\n")).ok, c.accepted) << c.what;
    }
    EXPECT_FALSE(Zt620AParseSettingsDump(QByteArray()).ok);
    // One run of 5000 bytes without a line break, none of them ASCII.
    EXPECT_FALSE(Zt620AParseSettingsDump(QByteArray(5000, '\xff')).ok);
}

// The file functions: the question on a good file, the messages of a missing, a foreign and an
// unwritable one.
TEST(Zt620SettingsDump, FilesAndMessages)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString good = dir.filePath(QStringLiteral("good.zts"));
    {
        QFile file(good);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Text));
        file.write(Zt620ASettingsDumpText(dump_record(), QStringLiteral("Hala"),
                                          QStringLiteral("K1"), QStringLiteral("dziś")));
    }
    const QString foreign = dir.filePath(QStringLiteral("foreign.zts"));
    {
        QFile file(foreign);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Has the right start line, so the refusal has to come from what follows it.
        file.write("#data:2\nnot a dump\n");
    }
    // A good dump followed by more than a dump could ever hold.
    const QString huge = dir.filePath(QStringLiteral("huge.zts"));
    {
        QFile file(huge);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(Zt620ASettingsDumpText(dump_record(), QStringLiteral("Hala"),
                                          QStringLiteral("K1"), QStringLiteral("dziś")));
        // One MiB of empty lines. Empty lines alone do not make a dump bad, as ReaderChecks shows,
        // so here it is the sheer length that is refused.
        file.write(QByteArray(1 << 20, '\n'));
    }
    // The answer is what the scripted box returns. The error cases answer IDOK, and their message
    // is the text expected in the box; with message 0 the load question is expected instead.
    struct case_t {
        const char *what;
        QString path;
        int answer;
        bool loaded;
        unsigned message; // 0: the question
    } cases[] = {
        {"yes", good, vqxw::IDYES, true, 0},
        {"no", good, vqxw::IDNO, false, 0},
        {"missing", dir.filePath(QStringLiteral("none.zts")), vqxw::IDOK, false,
         vqxw::IDS_DEVICE_FILE_OPEN_READ},
        {"foreign", foreign, vqxw::IDOK, false, vqxw::IDS_ZT620_DUMP_FORMAT},
        {"huge", huge, vqxw::IDOK, false, vqxw::IDS_ZT620_DUMP_FORMAT},
    };
    for (const case_t &c : cases) {
        vqxw::message_box_script boxes{c.answer};
        zt620a_settings_t got;
        std::memset(&got, 0, sizeof got);
        EXPECT_EQ(ReadSettingsDump(&got, c.path), c.loaded) << c.what;
        const auto shown = boxes.boxes();
        // One box exactly, the question or an error. It is an ASSERT because shown[0] is read
        // next.
        ASSERT_EQ(shown.size(), 1u) << c.what;
        if (c.message != 0) {
            EXPECT_EQ(shown[0].text, vqxw::load_string(c.message)) << c.what;
            EXPECT_NE(shown[0].type & vqxw::MB_ICONERROR, 0u) << c.what;
        } else {
            EXPECT_EQ(shown[0].text,
                      vqxw::format_string(vqxw::IDS_ZT620_DUMP_Q_LOAD, c.path,
                                          QStringLiteral("dziś"), QStringLiteral("Hala"),
                                          QStringLiteral("K1")))
                << c.what;
            // Checked for "no" as well: the record is already filled in when the question is
            // asked. A caller must therefore go by the returned bool and not by whether the record
            // changed.
            EXPECT_EQ(got.hw_f, 0x00A5F00Fu) << c.what;
        }
    }
    // Nowhere to write.
    device_test::offline_site<> s{{{1, "ZT620A"}}};
    device_test::scripted<CDeviceZT620A> a{s.library[1], &s.site};
    vqxw::message_box_script boxes;
    // The missing folders are not created; the call returns false and shows one message.
    EXPECT_FALSE(WriteSettingsDump(dump_record(), a,
                                   dir.filePath(QStringLiteral("no/such/folder/x.zts"))));
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text, vqxw::load_string(vqxw::IDS_DEVICE_FILE_OPEN_WRITE));
}

// A dump the client writes, taken apart by the shell's own tools: the image lines between
// "#data:2" and "#data:0" joined and turned back into bytes by xxd must give the digest line's
// MD5 and the record's image.
TEST(Zt620SettingsDump, ImageAndDigestCheckedByTheShell)
{
    // The exit status is 0 only if both tools are found; otherwise the test is skipped, not
    // failed.
    if (std::system("command -v xxd >/dev/null 2>&1 && command -v md5sum >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "xxd and md5sum are needed (Debian packages xxd and coreutils)";
    // $1 the dump, $2 where the bytes go; prints the digest line, the MD5 of the bytes and how
    // many lines end in CR LF and in LF alone.
    static const char kTakeApart[] = R"SH(
set -e
lines=$(tr -d '\r' < "$1" | sed -n '/^#data:2$/,/^#data:0$/p' | sed '1,2d;$d')
printf '%s' "$lines" | tr -d '\n' | xxd -r -p > "$2"
digest=$(tr -d '\r' < "$1" | sed -n '/^#data:2$/{n;p;q;}')
sum=$(md5sum < "$2" | cut -d' ' -f1)
crlf=$(grep -c "$(printf '\r')\$" "$1" || true)
all=$(wc -l < "$1")
echo "$digest $sum $crlf $all"
)SH";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    device_test::offline_site<> s{{{1, "ZT620A"}}};
    device_test::scripted<CDeviceZT620A> a{s.library[1], &s.site};
    zt620a_settings_t zero;
    std::memset(&zero, 0, sizeof zero);
    zt620a_settings_t full = dump_record(8);
    // The highest value for a 16-bit word, also put in the slots that have a single byte in the
    // current layout.
    for (uint16_t &w : full.phase)
        w = 0xFFFF;
    struct shell_case {
        const char *what;
        zt620a_settings_t record;
    };
    const shell_case cases[] = {
        {"current layout", dump_record(8)},
        {"old layout", dump_record(2)},
        {"all zero", zero},
        {"words at their top", full},
    };
    for (const shell_case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = dir.filePath(QStringLiteral("dump.zts"));
        const QString bytes = dir.filePath(QStringLiteral("image.bin"));
        vqxw::message_box_script boxes;
        ASSERT_TRUE(WriteSettingsDump(c.record, a, path));
        EXPECT_TRUE(boxes.boxes().empty());
        QProcess sh;
        // After "-c" and the script, the next argument becomes $0, so "sh" fills that place and
        // the dump's path and the output path arrive as $1 and $2.
        sh.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QString::fromLatin1(kTakeApart),
                                             QStringLiteral("sh"), path, bytes});
        // The order matters: the exit code means something only after the process has finished and
        // ended normally.
        ASSERT_TRUE(sh.waitForFinished(60000) && sh.exitStatus() == QProcess::NormalExit &&
                    sh.exitCode() == 0)
            << sh.readAllStandardError().toStdString();
        // simplified() removes the final line break, so the split gives the script's four fields:
        // digest line, computed MD5, count of CR LF lines, count of all lines. An empty digest
        // would leave three and stop at the next check.
        const QStringList out =
            QString::fromLatin1(sh.readAllStandardOutput()).simplified().split(QLatin1Char(' '));
        ASSERT_EQ(out.size(), 4) << out.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(out[0].size(), 32);
        EXPECT_EQ(out[0].toStdString(), out[1].toStdString());
        EXPECT_EQ(out[2], out[3]) << "every line ends in CR LF";
        QFile back(bytes);
        ASSERT_TRUE(back.open(QIODevice::ReadOnly));
        uint8_t image[kZt620ASettingsImageSize];
        // The expected bytes come from the client's own converter, so this proves that the text
        // carries the image intact. That the fields stand at the right offsets is proved by
        // ImagePositionsAndBack.
        Zt620ASettingsToImage(c.record, image);
        EXPECT_TRUE(back.readAll() ==
                    QByteArray(reinterpret_cast<const char *>(image), kZt620ASettingsImageSize));
    }
}

// The file name offered for a dump, from the site's and the device's names as the server gives
// them: whatever they hold, the name is one plain file inside the folder it is offered in.
TEST(Zt620SettingsDump, OfferedNameStaysInItsFolder)
{
    struct name_case {
        const char *site, *device, *name;
    };
    // Slashes, backslashes and control characters each become "_", and so does a pair of dots:
    // "../x" gives "__x", and "..." gives "_." with the third dot left over. A leading dot is
    // replaced too, while a single dot inside a name ("K.1") stays. Empty names leave just the
    // dashes.
    const name_case cases[] = {
        {"Hala", "K1", "Hala-K1-2026-03-07.zts"},
        {"../x", "K1", "__x-K1-2026-03-07.zts"},
        {"a/b", "c\\d", "a_b-c_d-2026-03-07.zts"},
        {".hidden", "..", "_hidden-_-2026-03-07.zts"},
        {"...", "K.1", "_.-K.1-2026-03-07.zts"},
        {"a\tb\nc", "d\x7f" "e", "a_b_c-d_e-2026-03-07.zts"},
        {"Zakład", "Komora 2", "Zakład-Komora 2-2026-03-07.zts"},
        {"", "", "--2026-03-07.zts"},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Resolved once up front, so that a temporary folder reached through a symbolic link or a path
    // with ".." in it compares equal to the parent taken below.
    const QString folder = QDir(dir.path()).canonicalPath();
    for (const name_case &c : cases) {
        const QString name = Zt620ADumpFileName(QString::fromUtf8(c.site), QString::fromUtf8(c.device),
                                                2026, 3, 7);
        EXPECT_EQ(name.toStdString(), c.name) << c.site << " / " << c.device;
        EXPECT_FALSE(name.contains(QLatin1Char('/')) || name.contains(QStringLiteral("..")) ||
                     name.startsWith(QLatin1Char('.')))
            << name.toStdString();
        // cleanPath folds any ".." step, so a name that climbed out of the folder would show a
        // different parent in the next check.
        const QString path = QDir::cleanPath(folder + QLatin1Char('/') + name);
        EXPECT_EQ(QFileInfo(path).absolutePath(), folder) << name.toStdString();
    }
}
