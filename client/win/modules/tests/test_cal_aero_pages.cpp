// The calibration station's tab pages over a scripted station (its record made by the shared
// codec, its requests kept): the list texts and enable rules of the two-point, multi-point and
// reference-measurement tabs, the requests their buttons send, the write answer's message, the
// reference measurement's file (read back by Python's csv after iconv), and the correction
// table's parser, refresh, paste and write.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtEndian>
#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>

#include <cstring>
#include <string>
#include <vector>

#include "controls/client_config.h"
#include "controls/value_cell.h"
#include "device/cal_aero_device.h"
#include "device/device_generic.h"
#include "modules/cal_aero_pages.h"
#include "modules/modules_string_ids.h"
#include "records/device_records.h"
#include "ui/message_box.h"
#include "ui/strings.h"
#include "cal_aero_test_station.h"
#include "picture_support.h"

namespace {

// A page's control by its id (objectName "id<id>").
struct form_of {
    QWidget *page;
    template <class T> T *get(int id) const
    {
        // EXPECT rather than ASSERT, because an ASSERT cannot be used in a function that returns a
        // value.
        T *w = page->findChild<T *>(QStringLiteral("id%1").arg(id));
        EXPECT_NE(w, nullptr) << id;
        return w;
    }
};

std::vector<QString> calaero_box_texts(const vqxw::message_box_script &script)
{
    std::vector<QString> out;
    for (const auto &b : script.boxes())
        out.push_back(b.text);
    return out;
}

// The row must exist. The result has one text for each column, so an empty cell counts as "" and a
// missing column makes the comparison fail.
QStringList row_texts(QTreeWidget *list, int row)
{
    QStringList out;
    for (int c = 0; c < list->columnCount(); ++c)
        out.push_back(list->topLevelItem(row)->text(c));
    return out;
}

// A ZT702 ready for calibration in the Pitot tube's mode, its zero taken.
cal_aero_data_t ready_record()
{
    // Speeds are in hundredths, the temperature in tenths: 1485 reads 14.85 and 215 reads 21.5.
    // Flow mode 1 goes with reference[0]. Tests start from this record and spoil one field at a
    // time, so each enable rule is seen by itself.
    cal_aero_data_t r{};
    r.kind = 'F';
    r.tx.complete = 1;
    r.tx.voltage = 1234;
    r.tx.voltage_valid = 1;
    r.tx.factor_valid = 1;
    r.tx.air_flow = 1485;
    r.tx.air_flow_valid = 1;
    r.tx.temperature1 = 215;
    r.tx.cal_factor.factor1 = 1.25f;
    r.tx.cal_factor.factor2 = 2.5f;
    r.tx.cal_factor.factor3 = 21.5f;
    r.flow_mode = 1;
    r.reference[0] = 1500;
    r.pitot_zero.valid = 1;
    return r;
}

// Runs the pages without a server: Put feeds library_ through the real codec, station_ hands that
// record to the pages and keeps what they send in sent, and the tests compare both sides. The
// separators belong to the process-wide client options, so they are saved, fixed to known values
// and restored.
class CalAeroPages : public ::testing::Test {
protected:
    CalAeroPages()
        : library_(nullptr, nullptr, nullptr, "x", 1, "Stanowisko", "CAL_AERO"),
          station_(&library_, nullptr)
    {
        CClientConfig *cfg = GetClientConfig();
        saved_dec_ = cfg->m_decSeparatorOption;
        saved_list_ = cfg->m_listSeparatorOption;
        cfg->SetDecimalSeparator('.');
        cfg->SetListSeparator(';');
    }
    ~CalAeroPages() override
    {
        // Besides the separators, the two process-wide hooks are emptied, since the lambdas set by
        // the tests refer to locals that no longer exist.
        GetClientConfig()->SetDecimalSeparator(saved_dec_);
        GetClientConfig()->SetListSeparator(saved_list_);
        cal_aero_value_dialog.clear();
        DeviceSetSaveFileChooserIn({});
    }
    // The record as the poll puts it, with a state code; the copy the pages are given (the
    // record decoded by the codec, as the tab control hands it on).
    const cal_aero_data_t &Put(const cal_aero_data_t &record, int32_t state = 0)
    {
        // The codec and its version come from the model table, so the record passes through the
        // same coding as a real station's and a field the codec does not carry would be missing
        // from what the page gets.
        const vqxc_device_model_t *row = vqxc_device_model_find("CAL_AERO");
        EXPECT_NE(row, nullptr);
        // The codec takes a pointer it may write through, so it works on a copy and the caller's
        // record stays as it was.
        auto copy = std::make_unique<cal_aero_data_t>(record);
        // The count starts at 4, the width of the length word that is put in front of the encoded
        // record below.
        uint32_t size = 4;
        EXPECT_EQ(row->codec(nullptr, PBUF_MODE_SIZE, copy.get(), row->version, &size), 0);
        pbuf_t pb;
        pbuf_init(&pb);
        pbuf_put_u32(&pb, size);
        EXPECT_EQ(row->codec(&pb, PBUF_MODE_ENCODE, copy.get(), row->version, nullptr), 0);
        // Encoding leaves the position at the end; update has to read from the start.
        pbuf_rewind(&pb);
        EXPECT_EQ(library_.update(row->version, state, 0, &pb), 0);
        pbuf_free(&pb);
        library_.lock();
        // The pages get this decoded copy, not the caller's record. The reference returned is to
        // the single decoded_, so the next Put overwrites what an earlier result refers to.
        std::memcpy(static_cast<void *>(&decoded_), library_.record(), sizeof decoded_);
        library_.unlock();
        return decoded_;
    }
    std::vector<int> Functions() const
    {
        // The whole history since the last sent.clear(), in order. Comparing it as a list catches
        // an extra or swapped request as well as a missing one.
        std::vector<int> out;
        for (const cal_aero_sent_t &s : station_.sent)
            out.push_back(s.function);
        return out;
    }

    // Must precede station_, which is built with its address, and so also outlives it.
    vqxc::device library_;
    cal_aero_scripted_station station_;
    cal_aero_data_t decoded_{};
    char saved_dec_ = 0, saved_list_ = 0;
};

} // namespace

// The texts of list cells: magnitudes without a sign where the station keeps speeds, signed
// differences, voltages and temperatures of a point.
TEST(CalAeroTexts, ValuesAndPoints)
{
    // The value is an integer with the given number of decimals implied. The small negatives
    // matter because -5 / 100 is 0 in integer division, so the sign of "-0.05" cannot come from
    // the whole part. INT32_MIN has no positive counterpart in 32 bits; the 64-bit parameter
    // leaves room for its magnitude.
    struct fixed_case {
        int64_t value;
        int decimals;
        bool sign;
        const char *text;
    } cases[] = {
        {1500, 2, false, "15.00"}, {-15, 2, true, "-0.15"}, {-15, 2, false, "0.15"},
        {-5, 2, true, "-0.05"},    {10500, 3, true, "10.500"}, {7, 3, true, "0.007"},
        {INT32_MIN, 2, true, "-21474836.48"},
    };
    for (const fixed_case &c : cases)
        EXPECT_EQ(CalAeroFixedText(c.value, c.decimals, c.sign), QString::fromLatin1(c.text))
            << c.value;

    // The row index counts from 0 and the first column from 1. The others are hundredths: 1485 -
    // 1500 = -15 gives "-0.15", and 3 gives "0.03".
    cal_aero_point_t p{1500, 1485, -15, 3};
    EXPECT_EQ(CalAeroWizardRow(0, p), (QStringList{"1", "15.00", "14.85", "-0.15", "0.03"}));

    // Three scales in one entry: 1234 in hundredths, 2045 in thousandths, 215 in tenths. The
    // 101300 has no cell. The flag blanks only the temperature, while an entry that is not valid
    // blanks all three.
    cal_aero_entry_t e{1234, 2045, 215, 101300, 1};
    EXPECT_EQ(CalAeroPointTexts(e, true), (QStringList{"12.34", "2.045", "21.5"}));
    EXPECT_EQ(CalAeroPointTexts(e, false), (QStringList{"12.34", "2.045", ""}));
    e.valid = 0;
    EXPECT_EQ(CalAeroPointTexts(e, true), (QStringList{"", "", ""}));
}

// The write answer's flags as sentences in order; the table tab's own version sentence.
TEST(CalAeroTexts, WriteErrors)
{
    // Six zero flags and an empty answer both give no text, and the pages take an empty text as
    // nothing to report.
    EXPECT_TRUE(CalAeroWriteErrorText(QByteArray(6, '\0'), false).isEmpty());
    EXPECT_TRUE(CalAeroWriteErrorText(QByteArray(), false).isEmpty());
    // The length is given because the flags contain zero bytes, at which a plain string would end.
    // Flags 0, 1 and 4 are set, so three sentences are expected in that order, each ending in a
    // space.
    const QByteArray flags("\x01\x01\x00\x00\x01\x00", 6);
    EXPECT_EQ(CalAeroWriteErrorText(flags, false),
              QString::fromUtf8(u8"Typ miernika się nie zgadza. Wersja miernika się nie "
                                u8"zgadza. Błąd zasilania. "));
    EXPECT_EQ(CalAeroWriteErrorText(flags, true),
              QString::fromUtf8(u8"Typ miernika się nie zgadza. Wersja miernika się nie "
                                u8"zgada. Błąd zasilania. "));
    EXPECT_EQ(CalAeroWriteErrorText(QByteArray("\0\0\0\0\0\x01", 6), false),
              QString::fromUtf8(u8"Wystąpił nieznany błąd. "));
}

// The proposed file name by the probe's kind and letters; a letter unfit for a file name is
// left out.
TEST(CalAeroTexts, WizardFileName)
{
    // The version byte is split into its decimal digits, 21 to v2_1, the year gets 2000 added, and
    // the month is padded to 03. The second letter counts only when has_variant2 is set, so the
    // 'x' in the third case is dropped. Space, slash, colon, newline and zero are left out, while
    // '.' and '-' stay. An unknown kind gives "?".
    struct name_case {
        int16_t kind;
        uint8_t variant, variant2, has_variant2;
        const char *name;
    } cases[] = {
        {'F', 'A', 0, 0, "ZT-702A_nr123_v2_1_kal2024_03"},
        {'F', 'A', 'B', 1, "ZT-702AB_nr123_v2_1_kal2024_03"},
        {'d', 'C', 'x', 0, "ZT-704C_nr123_v2_1_kal2024_03"},
        {'W', ' ', 0, 0, "ZT-54X_nr_sondy123_v2_1_kal2024_03"},
        {'W', 'S', 0, 0, "ZT-54XS_nr_sondy123_v2_1_kal2024_03"},
        {'F', '/', ':', 1, "ZT-702_nr123_v2_1_kal2024_03"},
        {'F', 0, '\n', 1, "ZT-702_nr123_v2_1_kal2024_03"},
        {'d', '.', '-', 1, "ZT-704.-_nr123_v2_1_kal2024_03"},
        {0, 'A', 0, 0, "?"},
    };
    for (const name_case &c : cases) {
        cal_aero_data_t r{};
        r.kind = c.kind;
        r.tx.id_number = 123;
        r.tx.version[0] = c.variant;
        r.tx.version[1] = 21;
        r.tx.version[2] = c.variant2;
        r.tx.version[3] = c.has_variant2;
        r.tx.cal_year = 24;
        r.tx.cal_month = 3;
        EXPECT_EQ(CalAeroWizardFileName(r), QString::fromLatin1(c.name)) << c.name;
    }
}

// The file's text: the separator inside a cell becomes the decimal one, CP1250, CR LF.
TEST(CalAeroTexts, WizardCsv)
{
    // With ';' between the cells, the cell "1;5" would split in two, so it is written as "1,5".
    // The letter ó becomes the single byte F3. A row is written with the cells it has, here three
    // under five headings.
    EXPECT_EQ(CalAeroWizardCsv({{"1", "1;5", QString::fromUtf8(u8"ó")}}, ';', ','),
              QByteArray("Lp;Vw;Vm;deltaV;UV\r\n1;1,5;\xf3\r\n"));
    // Without points the heading line is still written.
    EXPECT_EQ(CalAeroWizardCsv({}, '\t', '.'), QByteArray("Lp\tVw\tVm\tdeltaV\tUV\r\n"));
}

// The parser of a pasted table: the dialog's example, separators and commas, and what fails
// (too few lines, vm not increasing, values the table cannot hold); a failure leaves the table.
TEST(CalAeroTexts, ParseTable)
{
    // The first number of a line goes to vm, the second to vw, both rounded to hundredths:
    // "10,5;20" gives 1050 and 2000, -0.005 gives -1 and 0.0049 gives 0. Lines without numbers are
    // skipped, a third number is ignored, and "7x" counts as 7. Equal neighbours in vm fail just
    // as falling ones do, and so do 1e300, nan, and row counts of 0 and 13.
    struct parse_case {
        const char *text;
        int rows;
        bool three;
        bool ok;
        std::vector<int32_t> vm, vw;
    } cases[] = {
        {"10 20\n30 40\n50 60\n70 80", 4, false, true, {1000, 3000, 5000, 7000},
         {2000, 4000, 6000, 8000}},
        {"10,5;20\r\n30 40\n50 60\n70 80\n", 4, false, true, {1050, 3000, 5000, 7000},
         {2000, 4000, 6000, 8000}},
        {"  1\t\t2  \nhead er\n3:4\n5/6\n7\\-8", 4, true, true, {1000, 3000, 5000, 7000},
         {2000, 4000, 6000, -8000}},
        {"-0.005 0.0049\n1 1", 2, false, true, {-1, 100}, {0, 100}},
        {"10 20\n30 40\n50 60", 4, false, false, {}, {}},
        {"10 20\n10 40\n50 60\n70 80", 4, false, false, {}, {}},
        {"30 20\n10 40\n50 60\n70 80", 4, false, false, {}, {}},
        {"1e300 1\n2 2", 2, false, false, {}, {}},
        {"nan 1\n2 2", 2, false, false, {}, {}},
        {"10 20", 0, false, false, {}, {}},
        {"10 20", 13, false, false, {}, {}},
        {"", 4, false, false, {}, {}},
        {"1 2 3\n4 5\n6 7x\n8 9", 4, false, true, {100, 400, 600, 800}, {200, 500, 700, 900}},
    };
    for (const parse_case &c : cases) {
        flow_cal_table_t table{};
        // The 77 marks the table, so a parser that wrote some rows before it failed would be
        // caught by the comparison of bytes.
        table.x[0] = 77;
        table.count = 4;
        const flow_cal_table_t before = table;
        const bool ok = CalAeroParseTable(QString::fromLatin1(c.text), c.rows, c.three, &table);
        EXPECT_EQ(ok, c.ok) << c.text;
        if (!c.ok) {
            EXPECT_EQ(CalAeroTableBytes(table), CalAeroTableBytes(before)) << c.text;
            // The expected columns are empty for a failing case, so there is nothing more to
            // compare.
            continue;
        }
        EXPECT_EQ(table.valid, 1) << c.text;
        for (size_t i = 0; i < c.vm.size(); ++i) {
            // The table stores its values unsigned; the cast brings back negative ones such as
            // -8000.
            EXPECT_EQ(static_cast<int32_t>(table.x[i]), c.vm[i]) << c.text << " row " << i;
            EXPECT_EQ(static_cast<int32_t>(table.y[i]), c.vw[i]) << c.text << " row " << i;
        }
    }
}

// The two-point tab: its cells and rows, the enable rules, and the requests of its buttons
// with the write answer's message.
TEST_F(CalAeroPages, TwoPointTab)
{
    CDialogCalAeroCal page(nullptr, &station_);
    form_of f{&page};
    // Before the first UpdateData the page has no record to judge by, so the buttons start
    // disabled.
    EXPECT_FALSE(f.get<QPushButton>(3112)->isEnabled());
    EXPECT_FALSE(f.get<QPushButton>(3111)->isEnabled());

    cal_aero_data_t r = ready_record();
    page.UpdateData(true, Put(r), 0);
    EXPECT_EQ(f.get<CStaticTextDisplay>(3114)->State().Text(), " 1.2");
    EXPECT_EQ(f.get<CStaticTextDisplay>(3116)->State().Text(), " 21.5");
    EXPECT_FALSE(f.get<CStaticTextDisplay>(3114)->State().Disabled());
    EXPECT_EQ(row_texts(f.get<QTreeWidget>(1700), 0), (QStringList{"", "", ""}));

    // Each case spoils one condition of the ready record. Adding the zero point needs a raw
    // reading, an ok state and no pending request; the second point also needs a speed above 0, a
    // suitable flow mode and the factor. Clearing needs a point, and writing needs both.
    struct enable_case {
        const char *what;
        bool ok;
        int pending;
        std::function<void(cal_aero_data_t &)> change;
        bool add1, add2, clear, write;
    } cases[] = {
        {"ready", true, 0, [](cal_aero_data_t &) {}, true, true, false, false},
        {"pending", true, 1, [](cal_aero_data_t &) {}, false, false, false, false},
        {"not ok", false, 0, [](cal_aero_data_t &) {}, false, false, false, false},
        {"no reading", true, 0, [](cal_aero_data_t &x) { x.tx.voltage_valid = 0; }, false, false,
         false, false},
        {"speed 0", true, 0, [](cal_aero_data_t &x) { x.reference[0] = 0; }, true, false, false,
         false},
        {"mode 5", true, 0, [](cal_aero_data_t &x) { x.flow_mode = 5; }, true, false, false,
         false},
        {"no factor", true, 0, [](cal_aero_data_t &x) { x.tx.factor_valid = 0; }, true, false,
         false, false},
        {"point 1", true, 0, [](cal_aero_data_t &x) { x.zero_ref = {0, 1100, 0, 0, 1}; }, true,
         true, true, false},
        {"both", true, 0,
         [](cal_aero_data_t &x) {
             x.zero_ref = {0, 1100, 0, 0, 1};
             x.flow_ref = {1500, 2200, 215, 101300, 1};
         },
         true, true, true, true},
    };
    for (const enable_case &c : cases) {
        // A fresh record for every case, so a change made by one does not leak into the next.
        cal_aero_data_t x = ready_record();
        c.change(x);
        page.UpdateData(c.ok, Put(x), c.pending);
        EXPECT_EQ(f.get<QPushButton>(3112)->isEnabled(), c.add1) << c.what;
        EXPECT_EQ(f.get<QPushButton>(3113)->isEnabled(), c.add2) << c.what;
        EXPECT_EQ(f.get<QPushButton>(2435)->isEnabled(), c.clear) << c.what;
        EXPECT_EQ(f.get<QPushButton>(3111)->isEnabled(), c.write) << c.what;
    }
    // The page still shows the last case, the one with both points. The zero point has no
    // temperature cell text even though its entry is valid; the second point shows 215 as 21.5.
    EXPECT_EQ(row_texts(f.get<QTreeWidget>(1700), 0), (QStringList{"0.00", "1.100", ""}));
    EXPECT_EQ(row_texts(f.get<QTreeWidget>(1700), 1), (QStringList{"15.00", "2.200", "21.5"}));

    // The buttons: point 1, point 2 (no value asked outside the manual mode), clear, write.
    page.OnClicked(3112);
    // OnClicked is called directly, so a button's enabled state plays no part here. The station's
    // record is still the one of the last case, in flow mode 1, where no speed is asked for.
    page.OnClicked(3113);
    page.OnClicked(2435);
    {
        vqxw::message_box_script boxes{vqxw::IDOK};
        // Only flag 2 is set, so the box should hold the serial number's sentence and no other.
        station_.answer = QByteArray("\0\0\x01\0\0\0", 6);
        page.OnClicked(3111);
        ASSERT_EQ(calaero_box_texts(boxes).size(), 1u);
        EXPECT_EQ(boxes.boxes()[0].text,
                  QString::fromUtf8(u8"Numer seryjny miernika się nie zgadza. "));
        EXPECT_EQ(boxes.boxes()[0].type & vqxw::MB_ICONERROR, vqxw::MB_ICONERROR);
    }
    // Both points use function 1007 and differ only in the byte sent, 1 or 2; 1008 clears and 1010
    // writes.
    ASSERT_EQ(Functions(), (std::vector<int>{1007, 1007, 1008, 1010}));
    EXPECT_EQ(station_.sent[0].bytes, QByteArray("\x01", 1));
    EXPECT_EQ(station_.sent[1].bytes, QByteArray("\x02", 1));

    // A clean answer shows nothing; the manual mode asks its value first, a cancel adds
    // nothing; a missing zero reading refuses with its message.
    station_.sent.clear();
    station_.answer = QByteArray(6, '\0');
    {
        vqxw::message_box_script boxes;
        page.OnClicked(3111);
        EXPECT_TRUE(calaero_box_texts(boxes).empty());
    }
    cal_aero_data_t manual = ready_record();
    // In mode 4 the speed is reference[3], which starts at 700 while the dialog asks for 800. The
    // difference is what makes the wait below observable.
    manual.flow_mode = 4;
    manual.reference[3] = 700;
    Put(manual);
    int asked = 0;
    bool accept = false;
    cal_aero_value_dialog.set([&](QWidget *, cal_aero_value_form_t &form) {
        ++asked;
        form.value = 800;
        return accept;
    });
    // The first click is refused by the dialog and sends nothing. The second is accepted and sends
    // only the speed, 1020.
    page.OnClicked(3113);
    accept = true;
    page.OnClicked(3113);
    EXPECT_EQ(asked, 2);
    // The point waits until the station reports the new speed.
    EXPECT_EQ(Functions(), (std::vector<int>{1010, 1020}));
    station_.WatchStep();
    EXPECT_EQ(Functions(), (std::vector<int>{1010, 1020}));
    // The earlier step found 700 and sent nothing. With 800 reported, the next step sends the
    // held-back 1007 and ends the watch; a point sent sooner would be taken at the old speed.
    manual.reference[3] = 800;
    Put(manual);
    station_.WatchStep();
    EXPECT_FALSE(station_.Watching());
    EXPECT_EQ(Functions(), (std::vector<int>{1010, 1020, 1007}));
    cal_aero_data_t unzeroed = ready_record();
    unzeroed.pitot_zero.valid = 0;
    Put(unzeroed);
    {
        vqxw::message_box_script boxes{vqxw::IDOK};
        page.OnClicked(3112);
        EXPECT_EQ(calaero_box_texts(boxes),
                  (std::vector<QString>{vqxw::load_string(
                      vqxw::IDS_MODULES_CAL_AERO_PITOT_NOT_ZEROED)}));
    }
    // Still the three requests from before: the refusal comes ahead of any sending.
    EXPECT_EQ(Functions().size(), 3u);
}

// The multi-point tab: the list refilled only on a new revision, its limits (50 rows, 3 rows
// with a valid zero point), the row a removal names, the U0 flag of the write.
TEST_F(CalAeroPages, MultiPointTab)
{
    CDialogCalAeroCalMatrix page(nullptr, &station_);
    form_of f{&page};
    EXPECT_FALSE(f.get<QPushButton>(3286)->isEnabled());

    // Entry i gets speed i * 100, voltage 1000 + i and temperature 200 + i, so every row is
    // distinct: row 2 reads 2.00, 1.002 and 20.2. The counter is the list's revision, which the
    // caller has to change for the page to refill its list.
    auto with_entries = [](int count, bool first_valid, uint32_t counter) {
        cal_aero_data_t r = ready_record();
        r.tx.cal_factor.factor4 = 0.5f;
        r.tx.cal_factor.has_factor4 = 1;
        r.tx.cal_factor.value_b = 10132;
        r.tx.cal_factor.extended = 1;
        r.entries.counter = counter;
        r.entries.count = static_cast<uint16_t>(count);
        for (int i = 0; i < count; ++i)
            r.entries.items[i] = {static_cast<uint32_t>(i * 100), static_cast<uint32_t>(1000 + i),
                                  200 + i, 101300, 1};
        // Only the first entry, the zero point, can be made invalid; the count is checked first
        // because an empty list has none.
        if (count > 0 && !first_valid)
            r.entries.items[0].valid = 0;
        return r;
    };
    page.UpdateData(true, Put(with_entries(3, true, 1)), 0);
    EXPECT_EQ(f.get<CStaticTextDisplay>(3118)->State().Text(), " 0.500");
    EXPECT_EQ(f.get<CStaticTextDisplay>(3119)->State().Text(), " 1013.2 hPa");
    EXPECT_EQ(f.get<CStaticTextDisplay>(3114)->State().Text(), " 1.250");
    ASSERT_EQ(f.get<QTreeWidget>(1700)->topLevelItemCount(), 3);
    EXPECT_EQ(row_texts(f.get<QTreeWidget>(1700), 2), (QStringList{"2.00", "1.002", "20.2"}));
    EXPECT_TRUE(f.get<QPushButton>(3111)->isEnabled());
    EXPECT_TRUE(f.get<QPushButton>(1703)->isEnabled());
    // Removal needs a selected row, and nothing is selected yet.
    EXPECT_FALSE(f.get<QPushButton>(3287)->isEnabled());

    // The edges of each rule: at 50 rows no more can be added, at 49 one still can; 2 rows are too
    // few to write; 3 with an invalid zero point are not enough either; an empty list has nothing
    // to clear.
    struct limit_case {
        int count;
        bool first_valid;
        bool next, write, clear;
    } cases[] = {
        {50, true, false, true, true}, {49, true, true, true, true}, {2, true, true, false, true},
        {3, false, true, false, true}, {0, true, true, false, false},
    };
    uint32_t counter = 2;
    for (const limit_case &c : cases) {
        // Each case takes a new revision, since otherwise the list would keep the rows of the case
        // before.
        page.UpdateData(true, Put(with_entries(c.count, c.first_valid, counter++)), 0);
        EXPECT_EQ(f.get<QTreeWidget>(1700)->topLevelItemCount(), c.count);
        EXPECT_EQ(f.get<QPushButton>(1703)->isEnabled(), c.next) << c.count;
        EXPECT_EQ(f.get<QPushButton>(3111)->isEnabled(), c.write) << c.count;
        EXPECT_EQ(f.get<QPushButton>(3288)->isEnabled(), c.clear) << c.count;
    }
    // The same revision leaves the list as shown.
    page.UpdateData(true, Put(with_entries(4, true, counter - 1)), 0);
    // The record now has 4 entries, but its revision is that of the last case, which had none, so
    // the list stays empty.
    EXPECT_EQ(f.get<QTreeWidget>(1700)->topLevelItemCount(), 0);

    // Row 0 removed: the station invalidates it, the row stays with empty cells.
    page.UpdateData(true, Put(with_entries(4, true, 20)), 0);
    f.get<QTreeWidget>(1700)->topLevelItem(0)->setSelected(true);
    EXPECT_TRUE(f.get<QPushButton>(3287)->isEnabled());
    // The request has to be sent before the next refresh, because the row it names is taken from
    // the list's selection.
    page.OnClicked(3287);
    page.UpdateData(true, Put(with_entries(4, false, 21)), 0);
    EXPECT_EQ(row_texts(f.get<QTreeWidget>(1700), 0), (QStringList{"", "", ""}));
    EXPECT_FALSE(f.get<QPushButton>(3287)->isEnabled());
    EXPECT_FALSE(f.get<QPushButton>(3111)->isEnabled());

    page.OnClicked(3286);
    page.OnClicked(1703);
    page.OnClicked(3288);
    // The same write is sent with the box checked and then cleared, so the two 1019 requests
    // should differ only in their byte.
    f.get<QCheckBox>(3307)->setChecked(true);
    page.OnClicked(3111);
    f.get<QCheckBox>(3307)->setChecked(false);
    page.OnClicked(3111);
    ASSERT_EQ(Functions(), (std::vector<int>{1018, 1016, 1016, 1017, 1019, 1019}));
    // The removal carries the row's index, 0. Function 1016 carries 0 for the zero point and 1 for
    // a further one, and 1019 carries the state of the U0 box, 1 and then 0.
    EXPECT_EQ(station_.sent[0].bytes, QByteArray("\x00", 1));
    EXPECT_EQ(station_.sent[1].bytes, QByteArray("\x00", 1));
    EXPECT_EQ(station_.sent[2].bytes, QByteArray("\x01", 1));
    EXPECT_EQ(station_.sent[4].bytes, QByteArray("\x01", 1));
    EXPECT_EQ(station_.sent[5].bytes, QByteArray("\x00", 1));
}

// The reference-measurement tab: the probe's speed and the add button by its hold state, the
// rows, the buttons' requests, and the file written in Windows-1250 that Python's csv reads.
TEST_F(CalAeroPages, ReferenceTab)
{
    CDialogCalAeroWz page(nullptr, &station_);
    form_of f{&page};
    cal_aero_data_t r = ready_record();
    r.points.counter = 1;
    r.points.count = 2;
    r.points.items[0] = {1500, 1485, -15, 3};
    r.points.items[1] = {2000, 2010, 10, 0};
    page.UpdateData(true, Put(r), 0);
    // The cell's text starts with a blank, so the number is found at position 1.
    EXPECT_EQ(f.get<CStaticTextDisplay>(2408)->State().Text().find("14.85"), 1u) << f.get<CStaticTextDisplay>(2408)->State().Text();
    EXPECT_TRUE(f.get<QPushButton>(1702)->isEnabled());
    EXPECT_TRUE(f.get<QPushButton>(1875)->isEnabled());
    ASSERT_EQ(f.get<QTreeWidget>(1700)->topLevelItemCount(), 2);
    EXPECT_EQ(row_texts(f.get<QTreeWidget>(1700), 1), (QStringList{"2", "20.00", "20.10", "0.10", "0.00"}));

    // The speed is unusable only while status[5] is set and status[4] is not; with both set it
    // shows again. A pending request is a separate matter: it disables the button but leaves the
    // speed in the cell.
    struct hold_case {
        uint8_t hold, released;
        int pending;
        bool usable, add;
    } cases[] = {{1, 0, 0, false, false}, {1, 1, 0, true, true}, {0, 0, 0, true, true},
                 {0, 0, 1, true, false}};
    for (const hold_case &c : cases) {
        cal_aero_data_t x = r;
        x.tx.status[5] = c.hold;
        x.tx.status[4] = c.released;
        page.UpdateData(true, Put(x), c.pending);
        EXPECT_EQ(f.get<CStaticTextDisplay>(2408)->State().Text().empty(), !c.usable) << int(c.hold) << int(c.released);
        EXPECT_EQ(f.get<CStaticTextDisplay>(2408)->State().Disabled(), !c.usable);
        EXPECT_EQ(f.get<QPushButton>(1702)->isEnabled(), c.add);
    }

    // Selected after the loop of refreshes and just before the clicks; removing then sends the
    // row's index, 1, with function 1004.
    f.get<QTreeWidget>(1700)->topLevelItem(1)->setSelected(true);
    page.OnClicked(1702);
    page.OnClicked(2434);
    page.OnClicked(2435);
    ASSERT_EQ(Functions(), (std::vector<int>{1001, 1004, 1005}));
    EXPECT_EQ(station_.sent[1].bytes, QByteArray("\x01", 1));

    // The file: the name proposed, the separators of the client's options.
    r.tx.id_number = 123;
    r.tx.version[0] = 'A';
    r.tx.version[1] = 21;
    r.tx.cal_year = 24;
    r.tx.cal_month = 3;
    // Only the station's record changes here, with no UpdateData after it, so the name proposed
    // below must come from the record at the time of saving.
    Put(r);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QString proposed;
    QString target = dir.filePath(QStringLiteral("pomiar.csv"));
    // The chooser returns target through a reference, so changing that variable later steers the
    // following saves: first to a folder that does not exist, then to an empty path.
    DeviceSetSaveFileChooserIn([&](QWidget *, const QString &, const QString &, const QString &,
                                   const QString &name, const QString &) {
        proposed = name;
        return target;
    });
    GetClientConfig()->SetDecimalSeparator(',');
    ASSERT_TRUE(page.SaveCsv());
    EXPECT_EQ(proposed, "ZT-702A_nr123_v2_1_kal2024_03");
    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    file.close();
    const char sep = GetClientConfig()->GetListSeparator();
    // The expected texts below assume that the list separator differs from the decimal comma just
    // set.
    ASSERT_NE(sep, ',');
    EXPECT_TRUE(bytes.startsWith(QByteArray("Lp") + sep + "Vw" + sep + "Vm" + sep + "deltaV" +
                                 sep + "UV\r\n"))
        << bytes.constData();
    // Three line ends: the heading and two points.
    EXPECT_EQ(bytes.count("\r\n"), 3);

    // Read back by Python's csv after iconv from Windows-1250.
    QProcess python;
    // The separator is passed as the second argument, so the script follows the client's option
    // instead of fixing one. check=True turns bytes that iconv cannot convert into a nonzero exit
    // code.
    const QString script = QStringLiteral(
        "import csv,subprocess,sys\n"
        "t=subprocess.run(['iconv','-f','CP1250','-t','UTF-8',sys.argv[1]],check=True,"
        "capture_output=True).stdout.decode()\n"
        "rows=list(csv.reader(t.splitlines(),delimiter=sys.argv[2]))\n"
        "print('|'.join(','.join(r) for r in rows))\n");
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"), script, target, QString(QLatin1Char(sep))});
    ASSERT_TRUE(python.waitForFinished(30000));
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().constData();
    EXPECT_EQ(QString::fromUtf8(python.readAllStandardOutput()).trimmed(),
              "Lp,Vw,Vm,deltaV,UV|1,15.00,14.85,-0.15,0.03|2,20.00,20.10,0.10,0.00");

    // A file that cannot be made: message 1190, nothing left behind.
    target = dir.filePath(QStringLiteral("no/such/folder/x.csv"));
    {
        vqxw::message_box_script boxes{vqxw::IDOK};
        EXPECT_FALSE(page.SaveCsv());
        ASSERT_EQ(calaero_box_texts(boxes).size(), 1u);
        EXPECT_EQ(boxes.boxes()[0].text, vqxw::load_string(1190));
    }
    // The file of the first save is the only one in the folder, so the failed save left no partial
    // file there.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"pomiar.csv"});
    // Cancelled: nothing.
    target.clear();
    EXPECT_FALSE(page.SaveCsv());
}

// The correction-table tab: rows and decimals by the probe, the table held after the first
// fill, a paste committed only when it parses, the write of function 1021 and its answer.
TEST_F(CalAeroPages, TableTab)
{
    CDialogCalAeroCalTable page(nullptr, &station_);
    form_of f{&page};
    EXPECT_FALSE(f.get<QPushButton>(3111)->isEnabled());
    // Without a record the page already lays out four rows, but writing stays disabled.
    EXPECT_EQ(f.get<QTreeWidget>(1700)->topLevelItemCount(), 4);

    // Without a valid table the kind decides: 4 rows for 'F', 12 rows with three decimals for 'd'
    // and 'W'. With one, its count decides, and 200 is cut to 12. The label has a text for 4 and
    // 12 rows and stays empty for 6.
    struct rows_case {
        int16_t kind;
        uint8_t valid, count, twelve;
        int rows;
        bool three;
        const char8_t *label;
    } cases[] = {
        {'F', 0, 0, 0, 4, false, u8"Tabela zawiera 4 punkty"},
        {'d', 0, 0, 0, 12, true, u8"Tabela zawiera 12 punktów"},
        {'W', 0, 0, 0, 12, true, u8"Tabela zawiera 12 punktów"},
        {'W', 1, 6, 0, 6, false, u8""},
        {'W', 1, 200, 0, 12, false, u8"Tabela zawiera 12 punktów"},
    };
    for (const rows_case &c : cases) {
        // A new page for each case, because a page keeps the table it took first and would not
        // follow the next record.
        CDialogCalAeroCalTable p(nullptr, &station_);
        cal_aero_data_t r = ready_record();
        r.kind = c.kind;
        r.tx.cal_table.valid = c.valid;
        r.tx.cal_table.count = c.count;
        r.tx.cal_table.twelve = c.twelve;
        p.UpdateData(true, Put(r), 0);
        EXPECT_EQ(p.Rows(), c.rows) << c.kind << " " << int(c.count);
        EXPECT_EQ(p.ThreeDecimals(), c.three);
        EXPECT_EQ(form_of{&p}.get<QLabel>(1877)->text(), QString::fromUtf8(reinterpret_cast<const char *>(c.label)));
    }

    // A ZT702's 4-point table: shown, held, the difference label hidden.
    cal_aero_data_t r = ready_record();
    flow_cal_table_t &t = r.tx.cal_table;
    // These three fields are not shown as rows. They get recognisable values so that the bytes
    // sent can prove that they went through paste and write unchanged.
    t.value_a = 0x1234;
    t.letter = 'F';
    t.status_flag = 9;
    t.count = 4;
    t.valid = 1;
    for (int i = 0; i < 4; ++i) {
        t.x[i] = static_cast<uint32_t>(100 * (i + 1));
        t.y[i] = static_cast<uint32_t>(110 * (i + 1));
    }
    // A negative value kept in an unsigned field; the list has to show it as -0.05, not as a huge
    // number.
    t.x[0] = static_cast<uint32_t>(-5);
    page.UpdateData(true, Put(r), 0);
    EXPECT_TRUE(page.Held());
    EXPECT_TRUE(f.get<QPushButton>(3111)->isEnabled());
    EXPECT_EQ(row_texts(f.get<QTreeWidget>(1700), 0), (QStringList{"1", "-0.05", "1.10"}));
    EXPECT_TRUE(f.get<QLabel>(1876)->isHidden());

    // A failing paste keeps the table; the example pasted from the clipboard replaces it.
    f.get<QPlainTextEdit>(3404)->setPlainText(QStringLiteral("10 20\n30 40\n50 60"));
    {
        vqxw::message_box_script boxes{vqxw::IDOK};
        // This button takes the text from the edit field, while 3406 below takes it from the
        // clipboard. Three lines for a table of four rows cannot parse.
        page.OnClicked(3405);
        EXPECT_EQ(calaero_box_texts(boxes),
                  (std::vector<QString>{QString::fromUtf8(u8"Nieprawidłowy format danych")}));
    }
    // decoded_ is the record put last, so equal bytes mean that the failed paste changed nothing
    // at all, hidden fields included.
    EXPECT_EQ(CalAeroTableBytes(page.Edited()), CalAeroTableBytes(decoded_.tx.cal_table));
    EXPECT_EQ(row_texts(f.get<QTreeWidget>(1700), 0), (QStringList{"1", "-0.05", "1.10"}));
    QGuiApplication::clipboard()->setText(QStringLiteral("10,5;20\n30 40\n50 60\n70 80"));
    page.OnClicked(3406);
    EXPECT_EQ(row_texts(f.get<QTreeWidget>(1700), 0), (QStringList{"1", "10.50", "20.00"}));
    EXPECT_EQ(row_texts(f.get<QTreeWidget>(1700), 3), (QStringList{"4", "70.00", "80.00"}));
    EXPECT_FALSE(f.get<QLabel>(1876)->isHidden());
    // A refresh keeps the edited table.
    page.UpdateData(true, Put(r), 0);
    // The record put again still has -0.05 in row 0; the page must not take it while it holds an
    // edited table, or the user's input would be lost.
    EXPECT_EQ(row_texts(f.get<QTreeWidget>(1700), 0), (QStringList{"1", "10.50", "20.00"}));

    // Written: the 104 bytes with the carried bytes kept; an answer with a flag keeps it held.
    station_.answer = QByteArray("\0\x01\0\0\0\0", 6);
    {
        vqxw::message_box_script boxes{vqxw::IDOK};
        page.OnClicked(3111);
        EXPECT_EQ(calaero_box_texts(boxes),
                  (std::vector<QString>{QString::fromUtf8(u8"Wersja miernika się nie zgada. ")}));
    }
    // A flagged answer means that the table was not accepted, so the edit is kept and can be sent
    // again.
    EXPECT_TRUE(page.Held());
    ASSERT_EQ(Functions(), (std::vector<int>{1021}));
    const QByteArray sent = station_.sent[0].bytes;
    // The layout is little-endian: 4 bytes of head, twelve 32-bit vw values from 4, twelve vm
    // values from 52, and 4 closing bytes from 100, so 4 + 48 + 48 + 4 = 104. The vw column comes
    // first, although it is second in the list and in the pasted text.
    ASSERT_EQ(sent.size(), 104);
    EXPECT_EQ(qFromLittleEndian<uint16_t>(sent.constData()), 0x1234);
    EXPECT_EQ(sent[2], 'F');
    EXPECT_EQ(qFromLittleEndian<int32_t>(sent.constData() + 4), 2000);   // vw[0]
    EXPECT_EQ(qFromLittleEndian<int32_t>(sent.constData() + 52), 1050);  // vm[0]
    // After the columns come the row count and, at 102 and 103, the status flag carried over from
    // the device and the valid mark.
    EXPECT_EQ(sent[100], 4);
    EXPECT_EQ(sent[102], 9);
    EXPECT_EQ(sent[103], 1);
    station_.answer = QByteArray(6, '\0');
    page.OnClicked(3111);
    // Six zero flags are a clean answer, which ends the hold.
    EXPECT_FALSE(page.Held());

    // Reset: the device copy again; a write right after it changes nothing.
    page.OnClicked(2435);
    // The scripted station does not change its record on a write, so the reset brings back the
    // table put at the start.
    EXPECT_EQ(row_texts(f.get<QTreeWidget>(1700), 0), (QStringList{"1", "-0.05", "1.10"}));
    EXPECT_TRUE(f.get<QLabel>(1876)->isHidden());
    {
        vqxw::message_box_script boxes{vqxw::IDOK};
        page.OnClicked(3111);
        EXPECT_EQ(calaero_box_texts(boxes),
                  (std::vector<QString>{QString::fromUtf8(u8"Nic nie zostało zmienione")}));
    }
    // The refused write sent nothing: only the flagged and the clean write are in the list.
    EXPECT_EQ(Functions().size(), 2u);
}

// On a virtual X display: the station's tab control on the two-point tab with both points,
// the value cell of the PT100 voltage yellow on black, the rows' texts drawn.
class CalAeroTabsPicture : public CalAeroPages {
protected:
    // The page slots are process-wide and filled by the test, so they are emptied even when it
    // ends early.
    ~CalAeroTabsPicture() override
    {
        for (auto *slot : {&cal_aero_wizard_page, &cal_aero_cal_page, &cal_aero_matrix_page,
                           &cal_aero_table_page})
            slot->clear();
    }
};

TEST_F(CalAeroTabsPicture, TwoPointTabWithPoints)
{
    if (!vqxc_test::picture_in_process())
        GTEST_SKIP() << vqxc_test::picture_skip_reason;
    // The look is fixed before any widget is made, because the pixel checks below depend on
    // colours and sizes.
    vqxc_test::picture_fixed_look();
    // The slots are filled before the tab control exists, so that it can make its pages from them.
    cal_aero_wizard_page.set(&CalAeroMakeWizardPage);
    cal_aero_cal_page.set(&CalAeroMakeCalPage);
    cal_aero_matrix_page.set(&CalAeroMakeMatrixPage);
    cal_aero_table_page.set(&CalAeroMakeTablePage);
    cal_aero_data_t r = ready_record();
    r.zero_ref = {0, 1100, 0, 0, 1};
    r.flow_ref = {1500, 2200, 215, 101300, 1};
    // Refers to the fixture's decoded_; it stays right only as long as no other Put comes before
    // OnDeviceData.
    const cal_aero_data_t &shown = Put(r);
    CCalAeroTabCtrl ctrl;
    ctrl.setGeometry(40, 40, 700, 380);
    ctrl.Attach(&station_);
    ctrl.show();
    ctrl.SelectCalibration(1);
    ASSERT_EQ(ctrl.Selected(), 1);
    ctrl.OnDeviceData(true, shown, 0);
    // A shown window appears on screen only once events are served, so the test waits for the page
    // before it measures anything.
    ASSERT_TRUE(vqxc_test::picture_serve([&] { return ctrl.Page(1)->isVisible(); }));
    form_of f{ctrl.Page(1)};
    EXPECT_EQ(row_texts(f.get<QTreeWidget>(1700), 1), (QStringList{"15.00", "2.200", "21.5"}));
    EXPECT_TRUE(f.get<QPushButton>(3111)->isEnabled());

    // The grab covers the screen, so rectangles in a widget's coordinates are moved to screen
    // coordinates first.
    const auto global = [](QWidget *w, QRect rect) {
        return QRect(w->mapToGlobal(rect.topLeft()), rect.size());
    };
    CStaticTextDisplay *cell = f.get<CStaticTextDisplay>(3117);
    // Two pixels are taken off each side to keep the cell's border out of the count.
    const QRect cell_rect = global(cell, cell->rect()).adjusted(2, 2, -2, -2);
    QTreeWidget *list = f.get<QTreeWidget>(1700);
    // An item's rectangle is relative to the list's viewport, not to the list, so the viewport
    // does the mapping.
    const QRect row_rect = global(list->viewport(), list->visualItemRect(list->topLevelItem(1)));
    // The colours are tested by ranges, not exact values, because the smoothed edges of letters
    // mix text and background.
    const auto black = [](QColor c) { return c.red() < 40 && c.green() < 40 && c.blue() < 40; };
    const auto yellow = [](QColor c) { return c.red() > 180 && c.green() > 180 && c.blue() < 90; };
    const auto dark = [](QColor c) { return c.lightness() < 110; };
    QImage shot;
    // Counts as drawn when more than half of the cell is black and the row has over 20 dark
    // pixels, enough for its text. The null check comes first, as shot is empty until the first
    // grab.
    const auto drawn = [&] {
        return !shot.isNull() &&
               vqxc_test::picture_count(shot, cell_rect, black) >
                   cell_rect.width() * cell_rect.height() / 2 &&
               vqxc_test::picture_count(shot, row_rect, dark) > 20;
    };
    // Grabs again until the picture is complete, since painting may lag behind show(). The result
    // is not used here; the checks after it tell a missing grab from an incomplete picture.
    vqxc_test::picture_serve([&] {
        shot = vqxc_test::picture_grab_screen("calaero_tabs_picture.png");
        return drawn();
    });
    ASSERT_FALSE(shot.isNull());
    EXPECT_TRUE(drawn());
    EXPECT_GT(vqxc_test::picture_count(shot, cell_rect, yellow), 10);
}
