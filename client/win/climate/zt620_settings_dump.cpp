/*
 * Turns a settings record into a text dump and back. Both ways go through a fixed byte image of
 * the record, laid out by dump_walk, so writing and reading cannot disagree on positions. The text
 * holds name lines, readable key lines and a "#data:" block with an MD5 digest and the image in
 * hex; loading takes the record from that block alone and passes over the key lines.
 * WriteSettingsDump and ReadSettingsDump put files and message boxes around the text functions,
 * and the reader also asks the user before it reports success.
 */
#include "climate/zt620_settings_dump.h"

#include <QFile>

#include <cstdio>
#include <cstring>
#include <string>
#include <type_traits>

#include "climate/climate_string_ids.h"
#include "common/convert.h"
#include "common/sys/time.h"
#include "controls/controls_string_ids.h"
#include "controls/format.h"
#include "device/device_generic.h"
#include "device/device_string_ids.h"
#include "site/site.h"
#include "ui/message_box.h"
#include "ui/strings.h"

namespace {

constexpr int kDumpDigestSize = static_cast<int>(md5_digest_size);
// Written behind "#data:" to open the block; the parser refuses a block opened with another
// number, so a change here makes dumps already written unreadable.
constexpr unsigned kDumpDataFormat = 2;
constexpr int kDumpChunkLength = 79; // the reader's line buffer, its terminator left out

// One walk over the record's members and their image positions, both ways.
struct dump_image_walk {
    // Not owned; it must reach past the last position dump_walk touches, 351.
    uint8_t *image;
    // True copies members into the image, false fills members from it.
    bool to_image;

    // Stores the low width bytes, lowest first, whatever the byte order of the machine. The
    // unsigned type keeps a negative 16-bit value from spreading into higher bits: -5 becomes
    // 0xFFFB, is stored as FB FF and comes back as -5. A member wider than its width loses the
    // upper part: 0x0123 at width 1 returns as 0x23. Width may be 4 at most, the size of v.
    template <class T> void at(int offset, int width, T &member)
    {
        using U = std::make_unsigned_t<T>;
        if (to_image) {
            const uint32_t v = static_cast<U>(member);
            for (int i = 0; i < width; ++i)
                image[offset + i] = static_cast<uint8_t>((v >> (8 * i)) & 0xFFu);
        } else {
            uint32_t v = 0;
            for (int i = 0; i < width; ++i)
                v |= uint32_t(image[offset + i]) << (8 * i);
            member = static_cast<T>(static_cast<U>(v));
        }
    }
    // The count comes from the member's array type, so lengthening an array in the record makes
    // its run grow into the positions that follow.
    template <class T, size_t N> void run(int offset, int width, T (&members)[N])
    {
        for (size_t i = 0; i < N; ++i)
            at(offset + static_cast<int>(i) * width, width, members[i]);
    }
};

// The packed regulation block of record versions 3 on: 8-bit items 0, 1, 6, 11, 12, 17 and 22,
// the others 16-bit on even positions.
constexpr bool kDumpNarrowItem[27] = {true,  true,  false, false, false, false, true,  false, false,
                                  false, false, true,  true,  false, false, false, false, true,
                                  false, false, false, false, true,  false, false, false, false};

// The single description of the image, used in both directions. A moved position or width changes
// the meaning of dumps already written, while their digest still matches.
void dump_walk(dump_image_walk &w, zt620a_settings_t &s)
{
    // Has to come before the regulation block: when reading, the branch on s.layout below needs
    // the value just taken from the image.
    w.at(0, 1, s.layout);
    w.at(1, 1, s.mark1);
    w.at(4, 4, s.hw_a);
    w.at(8, 4, s.hw_b);
    w.at(12, 4, s.hw_c);
    w.at(16, 4, s.hw_d);
    w.at(20, 4, s.hw_e);
    w.at(24, 4, s.hw_f);
    w.at(28, 1, s.gen_a);
    w.at(30, 2, s.gen_b);
    w.at(32, 1, s.gen_c);
    w.at(33, 1, s.gen_d);
    w.run(36, 4, s.inputs);
    w.run(64, 4, s.relay_no);
    w.run(84, 4, s.relay_inv);
    if (s.layout == 1 || s.layout == 2) {
        w.run(104, 2, s.phase);
    } else {
        int at = 104;
        for (int k = 0; k < 27; ++k) {
            if (kDumpNarrowItem[k]) {
                w.at(at, 1, s.phase[k]);
                at += 1;
            } else {
                // Moves an odd position up to the next even one before a 16-bit item. Items 0 and
                // 1 take 104 and 105, items 2 to 5 take 106 to 113, item 6 takes 114; item 7 would
                // start at 115 and goes to 116. The last item ends at 153, short of the next
                // member at 162.
                at += at & 1;
                w.at(at, 2, s.phase[k]);
                at += 2;
            }
        }
    }
    w.at(162, 1, s.mark2);
    w.run(163, 1, s.blk2_a);
    w.run(177, 1, s.blk2_b);
    w.run(181, 1, s.blk2_c);
    w.at(189, 1, s.blk2_d);
    w.run(190, 2, s.blk2_e);
    w.run(204, 2, s.blk2_f);
    w.run(216, 2, s.blk2_g);
    w.run(220, 1, s.blk2_h);
    w.run(226, 2, s.blk2_i);
    w.run(230, 2, s.blk2_j);
    // Widths alternate in this array, so its elements are placed one by one; the 16-bit ones sit
    // on even positions, which leaves byte 251 unused.
    w.at(250, 1, s.blk2_k[0]);
    w.at(252, 2, s.blk2_k[1]);
    w.at(254, 1, s.blk2_k[2]);
    w.at(256, 2, s.blk2_k[3]);
    w.at(258, 1, s.blk2_k[4]);
    w.at(259, 1, s.blk2_k[5]);
    w.at(260, 1, s.blk2_k[6]);
    w.at(262, 2, s.blk2_l);
    w.at(264, 1, s.blk2_m);
    w.run(266, 2, s.blk2_n);
    w.at(270, 1, s.mark3);
    w.run(271, 1, s.blk3_a);
    w.run(274, 2, s.blk3_b);
    w.run(284, 1, s.blk3_c);
    w.at(286, 2, s.blk3_d);
    w.at(288, 1, s.blk3_e);
    w.run(290, 2, s.blk3_f);
    w.run(308, 1, s.blk3_g);
    w.run(312, 2, s.blk3_h);
    w.at(318, 1, s.blk3_i);
    w.run(320, 2, s.blk3_j);
    w.run(328, 1, s.blk3_k);
    w.run(330, 2, s.blk3_l);
    w.at(344, 1, s.blk3_m);
    w.run(346, 2, s.blk3_n);
    w.at(350, 1, s.blk3_o);
    w.at(351, 1, s.mark4);
}

// The key lines: runs of fields of one width, one after the other from an image position.
struct dump_key_run {
    const char *keys; // blank-separated
    int offset;
    // Also the step between keys, so a field of another width or a gap in the image needs an entry
    // of its own.
    int width; // 1, 2 or 4 bytes; the next key at offset + width
    // Changes only how the number is printed; the image bytes are the same either way.
    bool is_signed;
};
// Sets both the names and the order of the readable lines. The number of keys in an entry decides
// how many fields are read: four keys at 106 with width 2 cover 106, 108, 110 and 112. Nothing
// ties an entry to dump_walk at compile time, so a position changed there has to be changed here
// by hand.
const dump_key_run kDumpKeys[] = {
    {"phase phase_change_time phase_change subphase subphase_off_time", 4, 4, false},
    // The control word, whole, under its three keys.
    {"control_mode_1", 24, 4, false},
    {"control_mode", 24, 4, false},
    {"control_mode", 24, 4, false},
    {"t_config", 28, 1, false},
    {"log_period", 30, 2, false},
    {"alarm_delay alarm_min_duration", 32, 1, false},
    {"relay_1_mode relay_2_mode relay_3_mode relay_4_mode relay_5_mode relay_6_mode relay_7_mode",
     36, 4, false},
    {"vout_1_mode vout_2_mode vout_3_mode vout_4_mode vout_5_mode", 64, 4, false},
    {"vout_1_range vout_2_range vout_3_range vout_4_range vout_5_range", 84, 4, false},
    {"pid_thr_time pid_rh_thr_up", 104, 1, false},
    {"pid_rh_kp_up pid_rh_ti_up pid_rh_td_up pid_rh_b_up", 106, 2, false},
    {"pid_rh_thr_down", 114, 1, false},
    {"pid_rh_kp_down pid_rh_ti_down pid_rh_td_down pid_rh_b_down", 116, 2, false},
    {"pid_rh_thr_last pid_t_thr_up", 124, 1, false},
    {"pid_t_kp_up pid_t_ti_up pid_t_td_up pid_t_b_up", 126, 2, false},
    {"pid_t_thr_down", 134, 1, false},
    {"pid_t_kp_down pid_t_ti_down pid_t_td_down pid_t_b_down", 136, 2, false},
    {"pid_t_thr_last", 144, 1, false},
    {"pid_co2_kp pid_co2_ti", 146, 2, false},
    {"co2_cal_a co2_cal_b", 150, 2, true},
    {"humidifier_min humidifier_max drier_min drier_max heater_min heater_max cooler_min "
     "cooler_max steam_min steam_max fan_min fan_max air_min air_max",
     163, 1, false},
    {"man_out_humidifier man_out_drier man_out_heater man_out_cooler man_out_steam man_out_fan "
     "man_out_air man_out_preheat",
     181, 1, false},
    {"pwm_period_humidifier pwm_period_drier pwm_period_heater pwm_period_cooler "
     "pwm_period_steam pwm_period_preheat",
     190, 2, false},
    {"alarm_rh_up alarm_rh_down alarm_t_air_up alarm_t_air_down alarm_t_compost_up "
     "alarm_t_compost_down alarm_co2_up alarm_co2_down",
     204, 2, true},
    {"co2_mode co2_dir co2_meter co2_source co2_ext_source", 220, 1, false},
    {"co2_measure_time co2_tx", 226, 2, false},
    {"co2_delta preheat_t_on preheat_t_off cooler_t_set", 230, 2, true},
    {"ac_t_min_close ac_t_min_open ac_t_min_fan rh_max_delta_for_fan", 242, 2, true},
    {"fan_delta_from_rh", 250, 1, false},
    {"tc_max_for_fan", 252, 2, true},
    {"fan_delta_from_tc", 254, 1, false},
    {"tc_max_for_rh", 256, 2, true},
    {"fan_delta_from_air rh_coeff_from_tc ext_param_hist", 258, 1, false},
    {"heater_off_delay", 262, 2, false},
    {"air_inlet_mode", 264, 1, false},
    {"air_rh_delta air_t_delta", 266, 2, true},
    {"phase_0_fan_set phase_0_air_set phase_1_flags", 271, 1, false},
    {"phase_1_rh_set phase_1_t_compost_set phase_1_t_air_set phase_1_t_air_min "
     "phase_1_t_air_max",
     274, 2, true},
    {"phase_1_t_coeff phase_1_fan_set", 284, 1, false},
    {"phase_1_co2_set", 286, 2, true},
    {"phase_2_flags", 288, 1, false},
    {"phase_2_rh_set phase_2_rh_step phase_2_rh_stop phase_2_t_set phase_2_t_step "
     "phase_2_t_stop phase_2_t_air_set phase_2_t_air_min phase_2_t_air_max",
     290, 2, true},
    {"phase_2_t_coeff phase_2_fan_set phase_2_fan_step phase_2_fan_stop", 308, 1, false},
    {"phase_2_co2_set phase_2_co2_step phase_2_co2_stop", 312, 2, true},
    {"phase_3_flags", 318, 1, false},
    {"phase_3_rh_set phase_3_t_set phase_3_t_min phase_3_t_max", 320, 2, true},
    {"phase_3_t_coeff phase_3_fan_set", 328, 1, false},
    {"phase_3_co2_set", 330, 2, true},
    {"phase_4_t_air_step_up phase_4_t_air_max phase_4_t_compost_set phase_4_t_compost_time "
     "phase_4_t_air_step_down phase_4_t_air_min",
     332, 2, true},
    {"phase_4_fan_set", 344, 1, false},
    {"watering_t_delta watering_rh_delta", 346, 2, true},
    {"watering_fan", 350, 1, false},
};

QByteArray dump_key_line(const std::string &key, const uint8_t *image, const dump_key_run &run, int index)
{
    // The third key of a run at 230 with width 2 is read at 234.
    const int at = run.offset + index * run.width;
    uint32_t v = 0;
    for (int i = 0; i < run.width; ++i)
        v |= uint32_t(image[at + i]) << (8 * i);
    char value[16];
    // Narrowing to the field's own width first brings the sign back: 0xFFFB prints as -5 and not
    // as 65531. A 4-byte field prints unsigned whatever is_signed says.
    if (run.is_signed && run.width == 2)
        std::snprintf(value, sizeof value, "%d", int(int16_t(uint16_t(v))));
    else if (run.is_signed && run.width == 1)
        std::snprintf(value, sizeof value, "%d", int(int8_t(uint8_t(v))));
    else
        std::snprintf(value, sizeof value, "%u", unsigned(v));
    return QByteArray::fromStdString(key) + ": " + value + "\n";
}

QByteArray dump_hex_line(const uint8_t *bytes, int count)
{
    QByteArray out;
    char pair[3];
    for (int i = 0; i < count; ++i) {
        // The leading zero matters, as the parser takes two characters for each byte: 5 has to be
        // "05".
        std::snprintf(pair, sizeof pair, "%02x", unsigned(bytes[i]));
        out += pair;
    }
    return out + "\n";
}

void dump_tell(unsigned text)
{
    vqxw::message_box(nullptr, vqxw::load_string(text), QString(),
                      vqxw::MB_OK | vqxw::MB_ICONERROR);
}

// "#data:" and the decimal number behind it (false: no digits follow).
bool dump_data_mark(const QByteArray &chunk, unsigned long *number)
{
    static const QByteArray mark("#data:");
    if (!chunk.startsWith(mark))
        return false;
    // At least one digit must follow the mark; reading stops at the first other character, so
    // "#data:2x" gives 2. Without digits the chunk is handled like any other text.
    qsizetype i = mark.size();
    if (i >= chunk.size() || chunk[i] < '0' || chunk[i] > '9')
        return false;
    unsigned long v = 0;
    for (; i < chunk.size() && chunk[i] >= '0' && chunk[i] <= '9'; ++i) {
        v = v * 10 + static_cast<unsigned long>(chunk[i] - '0');
        if (v > 0xFFFFFFFFul)
            v = 0xFFFFFFFFul; // any big number is just "another number"
    }
    *number = v;
    return true;
}

} // namespace

void Zt620ASettingsToImage(const zt620a_settings_t &record, uint8_t image[kZt620ASettingsImageSize])
{
    // dump_walk leaves gaps, such as bytes 2, 3 and 29. Zeroing them first makes equal records
    // give equal images and so equal digests.
    std::memset(image, 0, kZt620ASettingsImageSize);
    // dump_walk takes a record it may change, because it serves both directions; the copy lets the
    // caller's stay const.
    zt620a_settings_t copy = record;
    dump_image_walk w{image, true};
    dump_walk(w, copy);
}

zt620a_settings_t Zt620ASettingsFromImage(const uint8_t image[kZt620ASettingsImageSize])
{
    zt620a_settings_t record;
    // Clears padding and whatever the walk does not set, so the result depends on the image alone.
    std::memset(&record, 0, sizeof record);
    // The walk's pointer is not const, so it gets a copy even though this direction only reads.
    uint8_t copy[kZt620ASettingsImageSize];
    std::memcpy(copy, image, sizeof copy);
    dump_image_walk w{copy, false};
    dump_walk(w, record);
    return record;
}

QByteArray Zt620ASettingsDumpText(const zt620a_settings_t &record, const QString &site,
                                  const QString &device, const QString &time)
{
    uint8_t image[kZt620ASettingsImageSize];
    Zt620ASettingsToImage(record, image);
    uint8_t digest[kDumpDigestSize];
    // Covers the image only: names, time and key lines can be edited in the file without making
    // the dump fail to load.
    md5_digest(digest, image, sizeof image);

    // A line break inside a name would start a line of its own.
    const auto one_line = [](const QString &text) {
        QByteArray b = text.toUtf8();
        b.replace('\r', ' ');
        b.replace('\n', ' ');
        return b;
    };
    QByteArray out;
    out += "#site:" + one_line(site) + "\n";
    out += "#device:" + one_line(device) + "\n";
    out += "#time:" + one_line(time) + "\n";
    out += "\n";
    for (const dump_key_run &run : kDumpKeys) {
        const std::string keys(run.keys);
        size_t from = 0;
        // index counts the keys of this run and so picks the field. For "co2_cal_a co2_cal_b" at
        // 150 the first key reads 150 and the second, from text position 10, reads 152; from then
        // becomes 20, past the 19 characters, and the loop ends. Keys need exactly one blank
        // between them: a second one would make an empty key that takes up a field.
        for (int index = 0; from < keys.size(); ++index) {
            size_t to = keys.find(' ', from);
            if (to == std::string::npos)
                to = keys.size();
            out += dump_key_line(keys.substr(from, to - from), image, run, index);
            from = to + 1;
        }
    }
    out += "#data:" + QByteArray::number(kDumpDataFormat) + "\n";
    // The digest goes first, where the parser expects it: 16 bytes, one line of 32 characters.
    out += dump_hex_line(digest, kDumpDigestSize);
    // Each line takes a full 16 bytes, so the image size has to be a multiple of 16; otherwise the
    // last line would read past the end.
    for (int at = 0; at < kZt620ASettingsImageSize; at += 16)
        out += dump_hex_line(image + at, 16);
    out += "#data:0\n";
    return out;
}

// Sets ok only after the block is complete and its digest matches. On a failure the names and time
// found so far may still be filled in, so callers have to look at ok first.
zt620_dump_contents_t Zt620AParseSettingsDump(const QByteArray &text)
{
    zt620_dump_contents_t out;
    // The digest followed by the image, in the order of the hex lines.
    uint8_t bytes[kDumpDigestSize + kZt620ASettingsImageSize] = {};
    int filled = 0;
    bool in_data = false;
    bool ended = false;
    bool bad = false;

    qsizetype from = 0;
    // Stops at the closing mark, so text behind it is not looked at.
    while (!ended && !bad && from < text.size()) {
        qsizetype end = text.indexOf('\n', from);
        const qsizetype next = end < 0 ? text.size() : end + 1;
        if (end < 0)
            end = text.size();
        QByteArray line = text.mid(from, end - from);
        if (line.endsWith('\r'))
            line.chop(1);
        from = next;
        // The line in the reader's chunks (a line longer than a chunk goes on in the next one).
        qsizetype at = 0;
        // A line of 100 characters is handled as 79 and then 21, each judged by its own beginning.
        // A site name therefore keeps at most 73 bytes, what is left of 79 after "#site:". A hex
        // line can hold 78 characters at most, since a full chunk of 79 is odd and gets refused.
        do {
            const QByteArray chunk = line.mid(at, kDumpChunkLength);
            at += kDumpChunkLength;
            unsigned long number = 0;
            if (dump_data_mark(chunk, &number)) {
                // 0 closes the block only when all its bytes have come. A 0 before the block or
                // too early in it, a second opening mark and any other number make the whole text
                // bad.
                if (number == 0 && in_data && filled == kDumpDigestSize + kZt620ASettingsImageSize)
                    ended = true;
                else if (number == kDumpDataFormat && !in_data)
                    in_data = true;
                else
                    bad = true;
            } else if (chunk.startsWith("#site:")) {
                out.site = QString::fromUtf8(chunk.mid(6));
            } else if (chunk.startsWith("#device:")) {
                out.device = QString::fromUtf8(chunk.mid(8));
            } else if (chunk.startsWith("#time:")) {
                out.time = QString::fromUtf8(chunk.mid(6));
            } else if (in_data && !chunk.isEmpty()) {
                if (chunk.size() % 2 != 0) {
                    bad = true;
                    break;
                }
                for (qsizetype i = 0; i < chunk.size(); i += 2) {
                    uint8_t b = 0;
                    // The check for a full buffer comes before the store below, so one byte too
                    // many is refused and not written past the end.
                    if (!hex_pair_to_byte(chunk[i], chunk[i + 1], &b) ||
                        filled == kDumpDigestSize + kZt620ASettingsImageSize) {
                        bad = true;
                        break;
                    }
                    bytes[filled++] = b;
                }
            }
        } while (!ended && !bad && at < line.size());
    }
    // The closing mark is not asked for here: a text that ends just before "#data:0" passes if all
    // bytes are there and the digest agrees.
    if (bad || !in_data || filled != kDumpDigestSize + kZt620ASettingsImageSize)
        return out;
    uint8_t digest[kDumpDigestSize];
    md5_digest(digest, bytes + kDumpDigestSize, kZt620ASettingsImageSize);
    if (std::memcmp(digest, bytes, kDumpDigestSize) != 0)
        return out;
    out.record = Zt620ASettingsFromImage(bytes + kDumpDigestSize);
    out.ok = true;
    return out;
}

bool WriteSettingsDump(const zt620a_settings_t &record, CDeviceGeneric &device, const QString &path)
{
    QFile file(path);
    // Opened without the Text flag, since the line ends are made below and Windows would otherwise
    // add a second CR. An existing file is emptied at this point, so a later failure does not
    // bring its old content back.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        dump_tell(vqxw::IDS_DEVICE_FILE_OPEN_WRITE);
        return false;
    }
    std::string time;
    FormatDateTime(time, sys_time_now());
    const QString site = device.Site() != nullptr ? device.Site()->GetDisplayName() : QString();
    // The controller's settings files end their lines with CR LF on every system.
    QByteArray text =
        Zt620ASettingsDumpText(record, site, device.GetName(), QString::fromStdString(time));
    // Works on the finished text, where "\n" occurs only as a line end because the names had their
    // breaks replaced.
    text.replace("\n", "\r\n");
    if (file.write(text) != text.size()) {
        file.close();
        dump_tell(vqxw::IDS_SITE_CONFIG_REPORT_WRITE_ERROR);
        return false;
    }
    // QFile buffers its output, and close() does not report a failed flush; without this step a
    // full disk could pass as success.
    if (!file.flush()) {
        dump_tell(vqxw::IDS_DEVICE_FILE_CLOSE);
        return false;
    }
    file.close();
    return true;
}

namespace {

// One name of a dump's file name, made harmless: separators, characters a file name cannot
// hold and control characters become "_", as do leading dots and every "..".
QString dump_name_part(QString text)
{
    for (QChar &c : text)
        if (QStringLiteral("/\\:*?\"<>|").contains(c) || c.unicode() < 0x20 || c.unicode() == 0x7F)
            c = QLatin1Char('_');
    // Runs after the separators are replaced and before the leading dots: "../a" becomes ".._a"
    // and then "__a", while "..." becomes "_.".
    text.replace(QStringLiteral(".."), QStringLiteral("_"));
    for (QChar &c : text) {
        if (c != QLatin1Char('.'))
            break;
        c = QLatin1Char('_');
    }
    return text;
}

} // namespace

QString Zt620ADumpFileName(const QString &site, const QString &device, int year, int month, int day)
{
    // Site "Hala 1", device "K/2" and 7 March 2024 give "Hala 1-K_2-2024-03-07.zts"; the padded
    // year, month and day let the files of one device sort by date.
    return QStringLiteral("%1-%2-%3-%4-%5.zts")
        .arg(dump_name_part(site), dump_name_part(device))
        .arg(year, 4, 10, QLatin1Char('0'))
        .arg(month, 2, 10, QLatin1Char('0'))
        .arg(day, 2, 10, QLatin1Char('0'));
}

// True only when the dump is valid and the user answers yes. *record is filled before the
// question, so after a no the caller gets false along with a changed record; on earlier failures
// it is untouched. A negative controller_version skips the version comparison.
bool ReadSettingsDump(zt620a_settings_t *record, const QString &path, int controller_version)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        dump_tell(vqxw::IDS_DEVICE_FILE_OPEN_READ);
        return false;
    }
    // A dump is a few kilobytes; a file far past that is not one (and is not read whole).
    constexpr qint64 kMostRead = 1 << 20;
    // Asking for one byte over the limit shows that a file is too long without reading the rest:
    // 1048577 bytes back means over the limit.
    const QByteArray text = file.read(kMostRead + 1);
    if (file.error() != QFileDevice::NoError) {
        file.close();
        dump_tell(vqxw::IDS_DEVICE_FILE_READ);
        return false;
    }
    file.close();
    // A text over the limit is not parsed and leaves by the same error box as a malformed one.
    // This relies on fresh dump contents having ok false.
    const zt620_dump_contents_t dump =
        text.size() > kMostRead ? zt620_dump_contents_t{} : Zt620AParseSettingsDump(text);
    if (!dump.ok) {
        dump_tell(vqxw::IDS_ZT620_DUMP_FORMAT);
        return false;
    }
    *record = dump.record;
    // The record goes out with its own version: one that is not the controller's is said first.
    const bool other_version =
        controller_version >= 0 && int(dump.record.layout) != controller_version;
    // Only a warning: a version 3 dump for a version 2 controller can still be loaded if the user
    // confirms.
    if (other_version)
        vqxw::message_box(nullptr,
                          vqxw::format_string(vqxw::IDS_ZT620_DUMP_OTHER_VERSION,
                                              unsigned(dump.record.layout), unsigned(controller_version)),
                          QString(), vqxw::MB_OK | vqxw::MB_ICONWARNING);
    const QString question =
        vqxw::format_string(vqxw::IDS_ZT620_DUMP_Q_LOAD, path, dump.time, dump.site, dump.device);
    // With another version the second button, No, is preselected, so pressing Enter does not load
    // the dump.
    const unsigned type = vqxw::MB_YESNO | vqxw::MB_ICONQUESTION |
                          (other_version ? vqxw::MB_DEFBUTTON2 : 0u);
    return vqxw::message_box(nullptr, question, QString(), type) == vqxw::IDYES;
}
