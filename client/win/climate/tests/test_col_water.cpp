// The watering schedule entry: the ZT622M sections offered and chosen, the last waterings from
// table 30's rows (a name without its terminator), OK's checks as a table (the amount's comma,
// negative repetitions refused as zero ones), the entries with repetitions and sequence numbers
// (a number past 255 refused), and the dialog in new and change mode over a scripted site: the
// entries command 68 gets, a failed write shown with the dialog left open.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDateTime>
#include <QLineEdit>
#include <QTimeEdit>
#include <QTreeWidget>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "climate/climate_string_ids.h"
#include "climate/col_water_dialog.h"
#include "climate/col_water_plan.h"
#include "ui/dialog.h"
#include "ui/message_box.h"
#include "ui/strings.h"

namespace {

using run = vqxw::dialog_script::run;
using W = CDialogColWaterAddSet;

// Two ZT622M controllers (sections 0 and 2 of the first, none of the third) and a ZT622S.
std::vector<col_water_controller> cwt_site()
{
    // The fields are name, device id, type and one flag per section, counted from 0 here and from
    // 1 in the lists. Hala S has its four flags set, so its type 56 alone keeps it out. Pusta has
    // the offered type 55 and no section, which still earns it an all-sections row.
    return {{"Hala A", 11, 55, {1, 0, 1, 0}},
            {"Hala S", 12, 56, {1, 1, 1, 1}},
            {"Hala B", 13, 55, {1, 1, 0, 0}},
            {"Pusta", 14, 55, {0, 0, 0, 0}}};
}

QStringList cwt_texts(const std::vector<water_section_item> &items)
{
    QStringList out;
    for (const water_section_item &i : items)
        out << ColWaterItemText(i);
    return out;
}

// Builds one row of table 30: the name from byte 8 in a field of 81 bytes, the section at 89, the
// kind at 90 and the amount at 94. The name is cut at 81 bytes so that it can't run into the
// section.
std::vector<uint8_t> cwt_done_row(const std::string &name, uint8_t section, uint32_t kind,
                                  uint16_t amount, size_t size = 100)
{
    std::vector<uint8_t> row(100, 0);
    std::memcpy(row.data() + 8, name.data(), std::min<size_t>(name.size(), 81));
    row[89] = section;
    std::memcpy(row.data() + 90, &kind, 4);
    std::memcpy(row.data() + 94, &amount, 2);
    // Cut last, so that the writes above stay inside the full 100 bytes whatever size is asked
    // for. With 95 the row ends after the first of the amount's two bytes.
    row.resize(size);
    return row;
}

} // namespace

TEST(ColWaterPlan, OnlyZt622mSectionsAreOfferedAndAllSectionsReplaceSingleOnes)
{
    std::vector<water_section_item> chosen;
    std::vector<water_section_item> available = ColWaterAvailable(cwt_site(), chosen, "");
    // Controllers keep the site's order, and the all-sections row stands before the single ones.
    // Hala A's flags 1, 0, 1, 0 give sekcja 1 and sekcja 3: a row's number is the flag's index
    // plus one.
    EXPECT_EQ(cwt_texts(available),
              QStringList({"Hala A: wszystko", "Hala A: sekcja 1", "Hala A: sekcja 3",
                           "Hala B: wszystko", "Hala B: sekcja 1", "Hala B: sekcja 2",
                           "Pusta: wszystko"}));
    // The filter in upper case, matched against the upper-cased texts.
    EXPECT_EQ(cwt_texts(ColWaterAvailable(cwt_site(), chosen, "B: SEKCJA")),
              QStringList({"Hala B: sekcja 1", "Hala B: sekcja 2"}));

    ASSERT_TRUE(ColWaterChoose(available, chosen, {"Hala A", 11, 2, false, 0}));
    ASSERT_TRUE(ColWaterChoose(available, chosen, {"Hala B", 13, 0, false, 0}));
    EXPECT_FALSE(ColWaterChoose(available, chosen, {"Hala A", 11, 2, false, 0})) << "twice";
    EXPECT_FALSE(ColWaterChoose(available, chosen, {"Hala S", 12, 0, true, 0})) << "ZT622S";
    // The all-sections item takes the controller's single section out of the chosen list.
    ASSERT_TRUE(ColWaterChoose(available, chosen, {"Hala A", 11, 0, true, 7}));
    // The list held Hala A's section 2, then Hala B's section 0. The first is dropped and the
    // whole-controller item goes to the end, so Hala B now leads. The new item keeps the sequence
    // number 7 it came with.
    EXPECT_EQ(cwt_texts(chosen), QStringList({"Hala B: sekcja 1", "Hala A: wszystko"}));
    EXPECT_EQ(chosen.back().sequence, 7);
    // Section 0 was not chosen singly before; it is refused because the whole controller, which
    // includes it, is already chosen.
    EXPECT_FALSE(ColWaterChoose(available, chosen, {"Hala A", 11, 0, false, 0}));
    // Refilled: nothing of the controller chosen whole, Hala B's other rows.
    EXPECT_EQ(cwt_texts(ColWaterAvailable(cwt_site(), chosen, "")),
              QStringList({"Hala B: wszystko", "Hala B: sekcja 2", "Pusta: wszystko"}));
}

TEST(ColWaterPlan, LastWateringsFromTheDoneRows)
{
    // 81 characters fill bytes 8 to 88 completely. A reader looking for a zero would go on into
    // the section byte, so the field's length has to end the name.
    const std::string long_name(81, 'N'); // no terminator in its field
    const std::vector<std::vector<uint8_t>> rows = {
        cwt_done_row("Hala A", 0, 1, 250),
        cwt_done_row("Hala A", 1, 0, 90),
        cwt_done_row("Hala A", 0, 0, 30), // later: replaces the first
        cwt_done_row(long_name, 3, 1, 1234),
        cwt_done_row("Krótki", 0, 1, 1, 95), // short row: skipped
    };
    const auto last = ColWaterLastWaterings(rows);
    ASSERT_EQ(last.size(), 3u);
    // Keys join the name and the section as stored, counted from 0, unlike the list texts. Kind
    // and amount both come from the later row: 0 and 30 instead of 1 and 250.
    EXPECT_EQ(last.at("Hala A: 0").kind, 0u);
    EXPECT_EQ(last.at("Hala A: 0").amount, 30);
    EXPECT_EQ(last.at("Hala A: 1").amount, 90);
    EXPECT_EQ(last.at(QString::fromStdString(long_name) + ": 3").amount, 1234);
    // Amounts are kept in hundredths, and the separator is passed in. The 5 shows that the
    // fraction is padded to two digits.
    EXPECT_EQ(ColWaterAmountText(1234, ','), "12,34");
    EXPECT_EQ(ColWaterAmountText(5, '.'), "0.05");
}

TEST(ColWaterPlan, OkChecks)
{
    const int64_t now = 1700000000;
    struct check_case {
        const char *what;
        col_water_form form;
        unsigned message;
        col_water_ending ending;
    };
    auto amount = [](const char *text, const char *count = "", const char *period = "") {
        col_water_form f;
        f.chosen = true;
        f.start = 1700000000;
        f.by_amount = true;
        f.amount = text;
        f.count = count;
        f.period = period;
        return f;
    };
    auto duration = [](const char *text) {
        col_water_form f;
        f.chosen = true;
        f.start = 1700000000;
        f.by_duration = true;
        f.duration = text;
        return f;
    };
    // These four forms each change a single field of a passing one, so a message can be traced to
    // one check.
    col_water_form none = amount("1");
    none.chosen = false;
    col_water_form late = amount("1");
    late.start = now + 604801;
    col_water_form seven_days = amount("1");
    seven_days.start = now + 604800;
    col_water_form no_end = amount("1");
    no_end.by_amount = false;
    // Message 0 means accepted, and the ending then holds kind, amount, count and period. Amounts
    // are rounded to hundredths: 12.345 gives 1235. 500,01 would be 50001, one above the largest
    // 50000. The nan row matters because ordered comparisons with NaN are false, so a plain test
    // for too small or too large would let it through.
    const check_case cases[] = {
        {"nothing chosen", none, vqxw::IDS_COL_WATER_NO_DEVICE, {}},
        {"more than 7 days ahead", late, vqxw::IDS_COL_WATER_START_TOO_LATE, {}},
        {"exactly 7 days ahead", seven_days, 0, {1, 100, 0, 0}},
        {"no ending", no_end, vqxw::IDS_COL_WATER_NO_END, {}},
        {"decimal comma", amount("2,5"), 0, {1, 250, 0, 0}},
        {"decimal point", amount(" 12.345 "), 0, {1, 1235, 0, 0}},
        {"500 l/m2", amount("500"), 0, {1, 50000, 0, 0}},
        {"0 l/m2", amount("0"), vqxw::IDS_COL_WATER_AMOUNT_RANGE, {}},
        {"above 500", amount("500,01"), vqxw::IDS_COL_WATER_AMOUNT_RANGE, {}},
        {"not a number", amount("abc"), vqxw::IDS_COL_WATER_AMOUNT_RANGE, {}},
        {"nan", amount("nan"), vqxw::IDS_COL_WATER_AMOUNT_RANGE, {}},
        {"duration 1", duration("1"), 0, {0, 1, 0, 0}},
        {"duration 9999", duration("9999"), 0, {0, 9999, 0, 0}},
        {"duration 0", duration("0"), vqxw::IDS_COL_WATER_DURATION_RANGE, {}},
        {"duration 10000", duration("10000"), vqxw::IDS_COL_WATER_DURATION_RANGE, {}},
        {"two repetitions every 24 h", amount("1", "2", "24"), 0, {1, 100, 2, 24}},
        {"count without period", amount("1", "2", ""), vqxw::IDS_COL_WATER_REPEAT_BAD, {}},
        {"count 0", amount("1", "0", "24"), vqxw::IDS_COL_WATER_REPEAT_BAD, {}},
        {"negative count", amount("1", "-2", "24"), vqxw::IDS_COL_WATER_REPEAT_BAD, {}},
        {"negative period", amount("1", "2", "-24"), vqxw::IDS_COL_WATER_REPEAT_BAD, {}},
        {"count 11", amount("1", "11", "24"), vqxw::IDS_COL_WATER_REPEAT_COUNT, {}},
        {"count 10 every 168 h", amount("1", "10", "168"), 0, {1, 100, 10, 168}},
        {"period 169", amount("1", "1", "169"), vqxw::IDS_COL_WATER_REPEAT_PERIOD, {}},
    };
    for (const check_case &c : cases) {
        SCOPED_TRACE(c.what);
        col_water_ending e;
        EXPECT_EQ(ColWaterCheck(c.form, now, &e), c.message);
        if (c.message != 0)
            continue;
        EXPECT_EQ(e.kind, c.ending.kind);
        EXPECT_EQ(e.amount, c.ending.amount);
        EXPECT_EQ(e.count, c.ending.count);
        EXPECT_EQ(e.period, c.ending.period);
    }
}

TEST(ColWaterPlan, EntriesWithRepetitionsAndSequenceNumbers)
{
    const std::vector<col_water_controller> site = cwt_site();
    auto find = [&site](int id, col_water_controller *out) {
        for (const col_water_controller &c : site)
            if (c.device_id == id)
                return *out = c, true;
        return false;
    };
    const int32_t start = 1700000000;
    const std::vector<water_section_item> chosen = {{"Hala B", 13, 1, false, 0},
                                                    {"Hala A", 11, 0, true, 0},
                                                    {"Pusta", 14, 0, true, 0},
                                                    {"Gone", 99, 0, true, 0}};
    std::vector<vqx_water_plan_entry_t> out;
    // Count 2 means two repetitions after the first start, so three starts 24 hours apart. 5 is
    // the first sequence number, and it runs on through the repetitions: 5 to 13 for the nine
    // entries.
    ASSERT_EQ(ColWaterBuild(chosen, find, start, {1, 250, 2, 24}, false, 5, &out), 0u);
    // Three starts of the three sections (B1, A0, A2); the empty and the missing add nothing.
    ASSERT_EQ(out.size(), 9u);
    // i / 3 is the start and i % 3 the place within it. Entry 4 is on the second start, 86400
    // seconds later, for Hala A's section 0, with sequence number 9.
    for (size_t i = 0; i < out.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(out[i].t, start + int32_t(i / 3) * 86400);
        EXPECT_EQ(out[i].device_id, (i % 3 == 0) ? 13u : 11u);
        const int sections[] = {1, 0, 2};
        EXPECT_EQ(out[i].section_nr, sections[i % 3]);
        EXPECT_EQ(out[i].start_order, 5 + i);
        EXPECT_EQ(out[i].amount_type, 1);
        EXPECT_EQ(out[i].amount, 250);
        EXPECT_EQ(out[i].id, 0u);
        EXPECT_EQ(out[i].status, 0);
    }
    // Change mode: the items' sequences, plus the section for an all-sections item.
    const std::vector<water_section_item> change = {{"Hala B", 13, 1, false, 4},
                                                    {"Hala A", 11, 0, true, 8}};
    // The 0 passed as first number has no part in the result here: Hala B keeps 4, and Hala A's
    // sections 0 and 2 get 8 + 0 and 8 + 2. The vector still holds the nine entries from above, so
    // a size of 3 also shows that the call replaces old content.
    ASSERT_EQ(ColWaterBuild(change, find, start, {0, 60, 0, 0}, true, 0, &out), 0u);
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0].start_order, 4);
    EXPECT_EQ(out[1].start_order, 8);
    EXPECT_EQ(out[2].start_order, 10);

    // The next number after the schedule's entries of that start (planned and running).
    std::vector<vqx_water_plan_entry_t> schedule(3);
    // The entry one second later has the higher number 200 and must not count, since numbers
    // belong to one start. Of 3 and 1 the larger wins, giving 4.
    schedule[0].t = start, schedule[0].start_order = 3;
    schedule[1].t = start + 1, schedule[1].start_order = 200;
    schedule[2].t = start, schedule[2].start_order = 1, schedule[2].status = 2;
    EXPECT_EQ(ColWaterNextSequence(schedule, start), 4);
    // No entry has this start, so numbering begins at 0.
    EXPECT_EQ(ColWaterNextSequence(schedule, start + 2), 0);
    // The next number is then 256, one more than a byte can hold. It must come back unwrapped so
    // that ColWaterBuild can tell a full start from an empty one. This also shows that the entry
    // with status 2 is counted.
    schedule[2].start_order = 255;
    EXPECT_EQ(ColWaterNextSequence(schedule, start), 256);
    // Numbers past 255 would wrap onto entry 0 of that start: refused, nothing built.
    const struct {
        int first;
        unsigned refused;
    } wraps[] = {{256, vqxw::IDS_COL_WATER_SEQUENCE_FULL},
                 {254, vqxw::IDS_COL_WATER_SEQUENCE_FULL},
                 {253, 0}};
    // The three sections need three numbers. From 253 they end at 255 and fit; from 254 the last
    // would be 256, so the whole call is refused, not just the third entry.
    for (const auto &w : wraps) {
        out.clear();
        EXPECT_EQ(ColWaterBuild(chosen, find, start, {1, 250, 0, 0}, false, w.first, &out),
                  w.refused)
            << w.first;
        EXPECT_EQ(out.size(), w.refused ? 0u : 3u) << w.first;
    }
    // A repetition past the signed 32-bit times is refused whole.
    out.clear();
    // The first start still fits, 1800 seconds below the limit, but the repetition an hour later
    // would be 1800 past it. That has to be noticed before the time is narrowed to 32 bits, where
    // it would turn negative.
    EXPECT_EQ(ColWaterBuild(chosen, find, INT32_MAX - 1800, {1, 250, 1, 1}, false, 0, &out),
              vqxw::IDS_COL_WATER_START_TOO_LATE);
    EXPECT_TRUE(out.empty());
}

namespace {

class cwt_host : public CColWaterHost {
public:
    std::vector<col_water_controller> Controllers() override { return cwt_site(); }
    std::vector<vqx_water_plan_entry_t> Schedule() override { return schedule; }
    // Keeps the requested range for the test. The rows are handed over even with a nonzero result,
    // so it is the result that reports a failed read.
    int ReadDoneRows(int32_t from, int32_t to, std::vector<std::vector<uint8_t>> *rows) override
    {
        read_from = from, read_to = to;
        *rows = done;
        return read_result;
    }
    int Send(QWidget *, uint8_t operation,
             const std::vector<vqx_water_plan_entry_t> &entries) override
    {
        sent.push_back({operation, entries});
        return send_result;
    }
    std::vector<vqx_water_plan_entry_t> schedule;
    std::vector<std::vector<uint8_t>> done;
    int read_result = 0, send_result = 0;
    int32_t read_from = 0, read_to = 0;
    std::vector<std::pair<uint8_t, std::vector<vqx_water_plan_entry_t>>> sent;
};

// Selects the rows of a list with these texts.
std::function<void(vqxw::dialog &)> cwt_select(unsigned list, QStringList texts)
{
    // The list id and the texts are captured by copy because the returned function runs later,
    // inside DoModal, when this call's arguments are gone.
    return [list, texts](vqxw::dialog &d) {
        auto *tree = d.Control<QTreeWidget>(list);
        ASSERT_NE(tree, nullptr);
        tree->clearSelection();
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            if (texts.contains(tree->topLevelItem(i)->text(0)))
                tree->topLevelItem(i)->setSelected(true);
    };
}

QStringList cwt_rows(vqxw::dialog &d, unsigned list)
{
    QStringList out;
    auto *tree = d.Control<QTreeWidget>(list);
    for (int i = 0; tree != nullptr && i < tree->topLevelItemCount(); ++i)
        out << tree->topLevelItem(i)->text(0);
    return out;
}

// 10:30:20 local time of a fixed day.
int64_t cwt_now()
{
    // Local time, like the starts the tests expect, so both sides move together with the machine's
    // time zone.
    return QDateTime(QDate(2026, 3, 10), QTime(10, 30, 20)).toSecsSinceEpoch();
}

} // namespace

// The script plays the user while DoModal is open. Its three OK presses meet an empty chosen list,
// a negative count and a complete form, so two message boxes and a single write are expected at
// the end.
TEST(ColWaterDialog, NewEntriesThroughTheListsAndTheSuggestedEnding)
{
    cwt_host host;
    host.done = {cwt_done_row("Hala B", 1, 1, 250)};
    vqx_water_plan_entry_t planned;
    const int64_t start =
        QDateTime(QDate(2026, 3, 11), QTime(6, 0, 0)).toSecsSinceEpoch(); // tomorrow 06:00
    // An entry already planned for the very start the script sets. Its number 6 makes the new
    // entries begin at 7.
    planned.t = int32_t(start);
    planned.start_order = 6;
    host.schedule = {planned};
    vqxw::message_box_script boxes;
    vqxw::dialog_script script{
        run()
            .look([](vqxw::dialog &d) {
                EXPECT_FALSE(d.Control<QWidget>(W::IDC_WARNING)->isVisibleTo(&d));
                EXPECT_FALSE(d.Control<QWidget>(W::IDC_RIGHT)->isEnabled());
                EXPECT_FALSE(d.Control<QWidget>(W::IDC_AMOUNT)->isEnabled());
                EXPECT_FALSE(cwt_rows(d, W::IDC_AVAILABLE).contains("Hala S: wszystko"));
            })
            .press(vqxw::IDOK) // nothing chosen
            // The last watering of Hala B's section 2 suggests its ending on selection.
            .look(cwt_select(W::IDC_AVAILABLE, {"Hala B: sekcja 2", "Hala A: sekcja 3"}))
            .look([](vqxw::dialog &d) {
                EXPECT_TRUE(d.Control<QWidget>(W::IDC_RIGHT)->isEnabled());
                EXPECT_TRUE(d.Control<QAbstractButton>(W::IDC_BY_AMOUNT)->isChecked());
                EXPECT_TRUE(d.Control<QWidget>(W::IDC_AMOUNT)->isEnabled());
            })
            .press(W::IDC_RIGHT)
            // Reordered: Hala B's section first.
            .look(cwt_select(W::IDC_CHOSEN, {"Hala B: sekcja 2"}))
            .press(W::IDC_UP)
            .look([](vqxw::dialog &d) {
                // The order matters beyond looks: sequence numbers follow it, so Hala B gets the
                // lower one at each start.
                EXPECT_EQ(cwt_rows(d, W::IDC_CHOSEN),
                          QStringList({"Hala B: sekcja 2", "Hala A: sekcja 3"}));
            })
            .fill(W::IDC_AMOUNT, "2,5")
            .check(W::IDC_TOMORROW, true)
            .look([](vqxw::dialog &d) {
                d.Control<QTimeEdit>(W::IDC_TIME)->setTime(QTime(6, 0, 0));
            })
            .fill(W::IDC_COUNT, "-1")
            .fill(W::IDC_PERIOD, "24")
            .press(vqxw::IDOK) // negative count
            .fill(W::IDC_COUNT, "2")
            .press(vqxw::IDOK)};
    CDialogColWaterAddSet dialog;
    dialog.m_host = &host;
    dialog.m_clock = cwt_now;
    EXPECT_EQ(dialog.DoModal(), vqxw::IDOK);
    EXPECT_EQ(host.read_from, cwt_now() - 604800);
    EXPECT_EQ(host.read_to, cwt_now() + 86400);
    const auto b = boxes.boxes();
    ASSERT_EQ(b.size(), 2u);
    EXPECT_EQ(b[0].text, vqxw::load_string(vqxw::IDS_COL_WATER_NO_DEVICE));
    EXPECT_EQ(b[1].text, vqxw::load_string(vqxw::IDS_COL_WATER_REPEAT_BAD));
    ASSERT_EQ(host.sent.size(), 1u);
    EXPECT_EQ(host.sent[0].first, VQX_WATER_ADD);
    const auto &entries = host.sent[0].second;
    ASSERT_EQ(entries.size(), 6u);
    for (size_t i = 0; i < entries.size(); ++i) {
        SCOPED_TRACE(i);
        // Two sections at three starts make six entries. Entry 3 is Hala A's section 2 one day
        // later, with number 7 + 3 = 10.
        EXPECT_EQ(entries[i].t, start + int64_t(i / 2) * 86400);
        EXPECT_EQ(entries[i].device_id, i % 2 == 0 ? 13u : 11u);
        EXPECT_EQ(entries[i].section_nr, i % 2 == 0 ? 1 : 2);
        EXPECT_EQ(entries[i].amount_type, 1);
        EXPECT_EQ(entries[i].amount, 250);
        EXPECT_EQ(entries[i].start_order, 7 + i);
    }
}

TEST(ColWaterDialog, ChangeModeChangesOnlyTheEndingAndAFailedWriteStaysOpen)
{
    cwt_host host;
    host.read_result = 1; // no last waterings
    host.send_result = 1;
    const int64_t start = cwt_now() + 3600;
    vqxw::message_box_script boxes;
    vqxw::dialog_script script{
        run()
            .look([](vqxw::dialog &d) {
                EXPECT_TRUE(d.Control<QWidget>(W::IDC_WARNING)->isVisibleTo(&d));
                // Start, lists, order and repetition are locked by the change mode. The amount
                // edit is here for another reason: the entry ends by duration, so the edit
                // belonging to the other radio button is off.
                for (unsigned id : {W::IDC_TIME, W::IDC_AVAILABLE, W::IDC_CHOSEN, W::IDC_RIGHT,
                                    W::IDC_LEFT, W::IDC_FILTER, W::IDC_TODAY, W::IDC_TOMORROW,
                                    W::IDC_COUNT, W::IDC_PERIOD, W::IDC_UP, W::IDC_DOWN,
                                    W::IDC_AMOUNT})
                    EXPECT_FALSE(d.Control<QWidget>(id)->isEnabled()) << id;
                EXPECT_TRUE(d.Control<QAbstractButton>(W::IDC_BY_DURATION)->isChecked());
                EXPECT_TRUE(d.Control<QAbstractButton>(W::IDC_TODAY)->isChecked());
                // A duration is shown as stored, without the hundredths of an amount.
                EXPECT_EQ(d.Control<QLineEdit>(W::IDC_DURATION)->text(), "120");
                EXPECT_EQ(cwt_rows(d, W::IDC_CHOSEN),
                          QStringList({"Hala A: wszystko", "Hala B: sekcja 1"}));
            })
            .fill(W::IDC_DURATION, "300")
            .press(vqxw::IDOK)
            .press(vqxw::IDCANCEL)};
    CDialogColWaterAddSet dialog;
    dialog.m_host = &host;
    dialog.m_clock = cwt_now;
    dialog.m_change = true;
    dialog.m_start = start;
    dialog.m_end_kind = 0;
    dialog.m_amount = 120;
    dialog.m_items = {{"Hala A", 11, 0, true, 3}, {"Hala B", 13, 0, false, 9}};
    // IDCANCEL proves that the failed write left the dialog open: had OK closed it, the result
    // would be IDOK.
    EXPECT_EQ(dialog.DoModal(), vqxw::IDCANCEL);
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text, vqxw::load_string(vqxw::IDS_COL_WATER_WRITE_FAILED));
    ASSERT_EQ(host.sent.size(), 1u);
    EXPECT_EQ(host.sent[0].first, VQX_WATER_CHANGE);
    const auto &e = host.sent[0].second;
    ASSERT_EQ(e.size(), 3u);
    // Hala A's sections 0 and 2 get 3 + 0 and 3 + 2; Hala B's single section keeps its 9.
    const struct {
        uint32_t device;
        uint8_t section, sequence;
    } want[] = {{11, 0, 3}, {11, 2, 5}, {13, 0, 9}};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(e[i].t, start);
        EXPECT_EQ(e[i].device_id, want[i].device);
        EXPECT_EQ(e[i].section_nr, want[i].section);
        EXPECT_EQ(e[i].start_order, want[i].sequence);
        EXPECT_EQ(e[i].amount_type, 0);
        EXPECT_EQ(e[i].amount, 300);
    }
}
