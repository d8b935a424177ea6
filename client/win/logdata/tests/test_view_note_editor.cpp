// The note editor over a site of the test: the number and text rules of the grid, the packed
// records, the id drawn past the ids the table has, the checks before a save, what a save sends,
// a stored field the type lost, and the type list and grid after the type buttons.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>

#include <cstring>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "common/cfg.h"
#include "logdata/view_note_editor.h"
#include "picture_support.h"
#include "ui/message_box.h"
#include "ui/strings.h"

namespace {

// A site whose configuration has the note type "Obchód" (id 7) with a text field "Uwagi"
// (pos 0), a number field "Temperatura" (pos 1) and a field at pos 3 that no pos 2 reaches.
class noted_fake_site : public note_editor_site {
public:
    // Builds two note types. The node names 100, 101, a, b and c merely tell the nodes apart; the
    // type's id and a field's place come from the values "id" and "pos". Field c sits at pos 3
    // with nothing at 2, which is the gap the grid test relies on.
    noted_fake_site()
    {
        // The node has to be initialised before the first set(), which adds to it.
        cfg_init(&config_);
        set("note/100/id", "7");
        set("note/100/name", "Obchód");
        set("note/100/note_record/a/name", "Uwagi");
        set("note/100/note_record/a/type", "1");
        set("note/100/note_record/a/pos", "0");
        set("note/100/note_record/b/name", "Temperatura");
        set("note/100/note_record/b/type", "2");
        set("note/100/note_record/b/pos", "1");
        set("note/100/note_record/c/name", "Zgubione");
        set("note/100/note_record/c/pos", "3");
        set("note/101/id", "9");
        set("note/101/name", "Awaria");
    }
    ~noted_fake_site() override { cfg_destroy(&config_); }

    // Splits the path at its last slash: "note/100/note_record/a/pos" becomes the node
    // "note/100/note_record/a" and the string "pos" in it.
    void set(const char *path, const char *value)
    {
        std::string p = path;
        // The path must hold a slash. Without one, rfind gives npos, and npos + 1 wraps to 0, so
        // the whole path would serve as both node and value name.
        const size_t slash = p.rfind('/');
        cfg_node_t *node = cfg_add_node(&config_, nullptr, p.substr(0, slash).c_str());
        cfg_set_string(&config_, node, p.substr(slash + 1).c_str(), value);
    }

    QString SiteName() override { return QStringLiteral("Zaklad"); }
    bool IsConnected() override { return true; }
    // Hands out a copy, so what the view does to its configuration does not reach config_.
    // cfg_copy reports success as 0, which is turned into true here.
    bool ReadConfig(cfg_node_t *out) override { return cfg_copy(out, &config_) == 0; }
    // The number is the device id: open() with device 3 preselects "Piec".
    std::vector<device_t> Devices() override { return {{QStringLiteral("Piec"), 3}, {QStringLiteral("Chłodnia"), 5}}; }
    // Selects by the note's own time t, not by time_from and time_to, with both ends of the range
    // included. Matches are appended and out is not cleared first.
    int ReadNotes(const std::string &table, int32_t from, int32_t to, std::vector<note_editor_note_t> *out,
                  bool *) override
    {
        // operator[] makes an empty entry for an unknown table, so a type without notes reads as
        // an empty list and not as an error.
        for (const auto &n : notes[table])
            if (static_cast<int32_t>(n.t) >= from && static_cast<int32_t>(n.t) <= to) out->push_back(n);
        return 0;
    }
    // A note_id of 0 and an empty key each stand for "no restriction". Thus (500, "") gives all
    // fields of note 500, and (0, "Uwagi") gives the values of that field across the notes.
    int ReadFields(const std::string &table, uint32_t note_id, const std::string &key,
                   std::vector<note_editor_field_t> *out, bool *) override
    {
        for (const auto &f : fields[table])
            if ((note_id == 0 || f.note_id == note_id) && (key.empty() || f.key == key)) out->push_back(f);
        return 0;
    }
    int AddNote(QWidget *, const std::string &table, const note_editor_note_t &note) override
    {
        // Counted before the failure switch, so a refused attempt counts as a send too.
        ++sends;
        if (fail_send) return 1;
        auto &list = notes[table];
        // Saving an id again replaces the note and moves it to the end, so back() is the note
        // saved last and the size stays the same.
        std::erase_if(list, [&](const note_editor_note_t &n) { return n.id == note.id; });
        list.push_back(note);
        return 0;
    }
    // The identity of a field is its note id together with its key. The switch fail_send has no
    // effect here; it stops AddNote alone.
    int AddFields(QWidget *, const std::string &table, const std::vector<note_editor_field_t> &add) override
    {
        auto &list = fields[table];
        for (const auto &f : add) {
            // Erase and append keep the order of the last save: [Uwagi, Temperatura] becomes
            // [Temperatura, Uwagi] after the first field and [Uwagi, Temperatura] again after the
            // second.
            std::erase_if(list, [&](const note_editor_field_t &g) { return g.note_id == f.note_id && g.key == f.key; });
            list.push_back(f);
        }
        return 0;
    }
    // Records the id and leaves the configuration alone, so the type is still there when the view
    // reads it again.
    int DeleteNoteType(QWidget *, uint32_t id) override
    {
        deleted.push_back(id);
        return 0;
    }
    void ClearServerConfigRevision() override { ++revisions_cleared; }
    // Shows nothing, so a box counted in a test does not come from the site.
    void ShowError(QWidget *) override {}
    // Records which type was asked for and answers true without touching the configuration. The
    // add button arrives here with id 0.
    bool EditNoteType(QWidget *, uint32_t id) override
    {
        edited.push_back(id);
        return true;
    }

    // Keyed by the full table name, site and type joined by a slash. Tests fill these maps before
    // open() and read them after a save.
    std::map<std::string, std::vector<note_editor_note_t>> notes;
    std::map<std::string, std::vector<note_editor_field_t>> fields;
    std::vector<uint32_t> deleted, edited;
    int revisions_cleared = 0;
    int sends = 0;
    bool fail_send = false;

private:
    cfg_node_t config_;
};

// The site's name, a slash and the type's name. It has to agree with SiteName() and the configured
// "Obchód", or the seeded notes would lie in a table the view does not read.
const std::string noted_table = "Zaklad/Obchód";

// Holds the site and the view over it. The view is null until open(), and it is declared after the
// site so that it is destroyed first.
struct noted_editor {
    std::shared_ptr<noted_fake_site> site = std::make_shared<noted_fake_site>();
    std::unique_ptr<CViewNoteEditor> view;

    // The defaults open an empty new note. A note id together with its table opens a stored one,
    // which must be in the site's maps beforehand.
    void open(uint32_t note_id = 0, const QString &table = QString(), int device = 0)
    {
        view = std::make_unique<CViewNoteEditor>(site, note_id, table, device);
        view->resize(800, 500);
        view->OnInitialUpdate();
    }
    // Finds a control by its object name, "id" followed by the number. The result is null when the
    // name or the widget class W does not match, and the callers use it unchecked.
    template <class W> W *control(unsigned id) { return view->findChild<W *>(QStringLiteral("id%1").arg(id)); }
    void choose_type(const QString &name)
    {
        // A name that is not in the list makes findText return -1, which leaves no type chosen.
        // The handler is called directly, so the helper does not depend on which combo box signal
        // the view listens to.
        auto *types = control<QComboBox>(CViewNoteEditor::IDC_TYPE);
        types->setCurrentIndex(types->findText(name));
        view->OnTypeChoice();
    }
    // Column 0 holds the field's name and column 1 its value. Fetch the item anew after a change
    // of type, since the grid is then filled again.
    QStandardItem *value(int row) { return view->GridModel()->item(row, 1); }
    QString name(int row) { return view->GridModel()->item(row, 0)->text(); }
    void set_value(int row, const QString &text) { value(row)->setText(text); }
    // Takes seconds since the epoch and puts the full date and time into the two time controls;
    // the date controls are not set here.
    void set_times(qint64 from, qint64 to)
    {
        control<QDateTimeEdit>(CViewNoteEditor::IDC_FROM_TIME)->setDateTime(QDateTime::fromSecsSinceEpoch(from));
        control<QDateTimeEdit>(CViewNoteEditor::IDC_TO_TIME)->setDateTime(QDateTime::fromSecsSinceEpoch(to));
    }
};

} // namespace

// A comma counts as the decimal separator, and outer blanks and trailing zeros go. Text that is no
// number becomes "0", but a blank cell stays blank, so that it can still count as not filled in.
TEST(NoteEditorRules, NumberCellsAreNormalised)
{
    const struct {
        const char *typed;
        const char *stored;
    } cases[] = {
        {"12,50", "12.5"}, {"3", "3"}, {"  7.250 ", "7.25"}, {"abc", "0"}, {"", ""}, {"   ", ""},
        {"-0,5", "-0.5"},  {"1e3", "1000"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(NoteEditorNormalizeNumber(QString::fromUtf8(c.typed)).toStdString(), c.stored) << c.typed;
}

TEST(NoteEditorRules, RecordsRoundTripAndCutOnCharacters)
{
    note_editor_note_t n;
    // The top bit is set, so the round trip also covers ids beyond the signed 32-bit range.
    n.id = 0xDEADBEEF;
    n.name = std::string(40, 'a') + std::string(20, 'x') + "żółw"; // 68 bytes: cut inside "ż..."
    n.t = 1700000000;
    // The three times differ from one another, so a record that mixed up their places would fail
    // the comparisons below.
    n.time_from = 1699990000;
    n.time_to = 1700000001;
    n.device = "Piec";
    uint8_t rec[kNoteRecordSize];
    NoteEditorPackNote(n, rec);
    const note_editor_note_t back = NoteEditorUnpackNote(rec);
    EXPECT_EQ(back.id, n.id);
    EXPECT_EQ(back.t, n.t);
    EXPECT_EQ(back.time_from, n.time_from);
    EXPECT_EQ(back.time_to, n.time_to);
    EXPECT_EQ(back.device, "Piec");
    // At most 63 bytes are kept. The 60 plain letters and the 2-byte "ż" make 62; the next letter
    // needs bytes 63 and 64, so a cut on a whole character ends before it.
    EXPECT_LE(back.name.size(), 63u);
    // fromUtf8 puts a replacement character where a sequence is split, and that encodes to other
    // bytes. Equality after the round trip therefore shows that the cut left whole characters.
    EXPECT_TRUE(QString::fromUtf8(back.name.c_str()).toUtf8().toStdString() == back.name); // no broken character
    EXPECT_EQ(back.name.substr(0, 60), n.name.substr(0, 60));

    // The value of 600 bytes is longer than the record takes; 511 of them come back.
    note_editor_field_t f{42, "Uwagi", std::string(600, 'v')};
    uint8_t frec[kNoteFieldRecordSize];
    NoteEditorPackField(f, frec);
    const note_editor_field_t fb = NoteEditorUnpackField(frec);
    EXPECT_EQ(fb.note_id, 42u);
    EXPECT_EQ(fb.key, "Uwagi");
    EXPECT_EQ(fb.value, std::string(511, 'v'));
}

// 0 is refused even when it is not in the taken set, because it means "no id". With the draws 5,
// 5, 6 and 5 taken, both fives are passed over and 6 is the result.
TEST(NoteEditorRules, NewIdsSkipZeroAndTakenIds)
{
    const struct {
        std::vector<uint32_t> draws;
        std::set<uint32_t> taken;
        uint32_t id;
    } cases[] = {
        {{5}, {}, 5},
        {{0, 5}, {}, 5},
        {{5, 5, 6}, {5}, 6},
        {std::vector<uint32_t>(64, 5), {5}, 0}, // every draw clashes: no id
    };
    for (const auto &c : cases) {
        std::deque<uint32_t> left(c.draws.begin(), c.draws.end());
        auto draw = [&left] {
            // Once the list is used up the source goes on giving 5. In the last case 5 is taken,
            // so the clash lasts however often the function draws, and it has to give up with 0.
            const uint32_t v = left.empty() ? 5 : left.front();
            if (!left.empty()) left.pop_front();
            return v;
        };
        EXPECT_EQ(NoteEditorDrawId(draw, c.taken), c.id);
    }
}

TEST(NoteEditorView, GridFollowsTheTypeAndItsFieldOrder)
{
    noted_editor e;
    // One value occurs twice and one is empty. The options of the field are expected to hold
    // neither the repeat nor the blank.
    e.site->fields[noted_table] = {{1, "Uwagi", "ciepło"}, {2, "Uwagi", "zimno"}, {3, "Uwagi", "ciepło"}, {3, "Uwagi", ""}};
    e.open();
    EXPECT_EQ(e.view->GridModel()->rowCount(), 0);
    auto *types = e.control<QComboBox>(CViewNoteEditor::IDC_TYPE);
    EXPECT_EQ(types->currentIndex(), -1);
    ASSERT_EQ(types->count(), 2);
    EXPECT_EQ(types->itemText(0), QStringLiteral("Awaria")); // sorted
    // There is no loaded note yet that could be overwritten.
    EXPECT_FALSE(e.control<QPushButton>(CViewNoteEditor::IDC_SAVE_OVER)->isEnabled());

    e.choose_type(QStringLiteral("Obchód"));
    EXPECT_EQ(e.view->TableName(), QString::fromStdString(noted_table));
    EXPECT_EQ(e.view->NoteTypeId(), 7u);
    // Positions 0 and 1; the field at 3 is not reached.
    ASSERT_EQ(e.view->GridModel()->rowCount(), 2);
    EXPECT_EQ(e.name(0), QStringLiteral("Uwagi"));
    EXPECT_EQ(e.name(1), QStringLiteral("Temperatura"));
    EXPECT_EQ(e.value(0)->data(CViewNoteEditor::kTypeRole).toInt(), 1);
    EXPECT_EQ(e.value(0)->data(CViewNoteEditor::kOptionsRole).toStringList(),
              (QStringList{QStringLiteral("ciepło"), QStringLiteral("zimno")}));
    EXPECT_FALSE(e.view->GridModel()->item(0, 0)->isEditable());

    // What the cells take.
    e.set_value(1, QStringLiteral("12,50"));
    // The rule works on the model's item, so it holds for text set by code as well as for text
    // from a cell editor.
    EXPECT_EQ(e.value(1)->text(), QStringLiteral("12.5"));
    e.set_value(0, QString(600, QLatin1Char('t')));
    EXPECT_EQ(e.value(0)->text().size(), 511);
}

TEST(NoteEditorView, SaveIsCheckedFirst)
{
    // Each box case has its own message. Without a type the grid has no rows, so the values are
    // blank too; expecting the message about the type fixes the order of these two checks. Equal
    // times are accepted: the start may not be later than the end, but may coincide with it.
    const struct {
        const char *what;
        bool choose;
        const char *value;
        qint64 from, to;
        const char *box; // null: saved
    } cases[] = {
        {"no type", false, "x", 100000, 100000, "Nie wybrano typu notatki"},
        {"every value blank", true, "   ", 100000, 100000, "Nie wypełniono żadnej wartości"},
        {"from after to", true, "x", 100001, 100000, "nie może być większy niż"},
        {"from equal to", true, "x", 100000, 100000, nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        noted_editor e;
        e.open();
        if (c.choose) e.choose_type(QStringLiteral("Obchód"));
        e.control<QLineEdit>(CViewNoteEditor::IDC_DESCRIPTION)->setText(QStringLiteral("opis"));
        // Without a chosen type there is no row, and item() would return null.
        if (e.view->GridModel()->rowCount() > 0) e.set_value(0, QString::fromUtf8(c.value));
        e.set_times(c.from, c.to);
        vqxw::message_box_script boxes;
        e.view->OnSaveNew();
        if (c.box == nullptr) {
            EXPECT_TRUE(boxes.boxes().empty());
            EXPECT_EQ(e.site->sends, 1);
        } else {
            ASSERT_EQ(boxes.boxes().size(), 1u);
            EXPECT_TRUE(boxes.boxes()[0].text.contains(QString::fromUtf8(c.box))) << boxes.boxes()[0].text.toStdString();
            // The mask 0xF0 picks the icon bits out of the message box type, leaving the button
            // bits aside.
            EXPECT_EQ(boxes.boxes()[0].type & 0xF0, vqxw::MB_ICONWARNING);
            EXPECT_EQ(e.site->sends, 0);
        }
    }
}

TEST(NoteEditorView, SaveSendsTheNoteAndEveryRowThenEditsIt)
{
    noted_editor e;
    // Its id is the first one drawn below, which forces a clash.
    e.site->notes[noted_table] = {{77, "starsza", 50, 40, 45, ""}};
    e.open(0, QString(), 3);
    EXPECT_EQ(e.control<QComboBox>(CViewNoteEditor::IDC_DEVICE)->currentText(), QStringLiteral("Piec"));
    e.choose_type(QStringLiteral("Obchód"));
    // One draw for the clash and one for the id. The later saves over the loaded note must not
    // draw again, for the list is empty by then and front() would have nothing to return.
    std::deque<uint32_t> draws{77, 1234};
    e.view->SetIdSource([&draws] {
        const uint32_t v = draws.front();
        draws.pop_front();
        return v;
    });
    e.control<QLineEdit>(CViewNoteEditor::IDC_DESCRIPTION)->setText(QStringLiteral("  obchód rano  "));
    e.set_value(1, QStringLiteral("21,0"));
    e.set_times(1700000000, 1700003600);
    vqxw::message_box_script boxes;
    ASSERT_TRUE(e.view->SaveNote());
    EXPECT_TRUE(boxes.boxes().empty());
    // The drawn 77 is taken: the next draw is the id.
    EXPECT_EQ(e.view->NoteId(), 1234u);
    const auto &notes = e.site->notes[noted_table];
    ASSERT_EQ(notes.size(), 2u);
    // Refers into the site's vector. The next save erases and appends there, so this reference
    // must not be used after it.
    const note_editor_note_t &n = notes.back();
    EXPECT_EQ(n.id, 1234u);
    EXPECT_EQ(n.name, "obchód rano");
    EXPECT_EQ(n.device, "Piec");
    EXPECT_EQ(n.time_from, 1700000000u);
    EXPECT_EQ(n.time_to, 1700003600u);
    // The note's time is set during the save; the view must keep the same value that it sent.
    EXPECT_EQ(e.view->NoteTime(), n.t);
    EXPECT_TRUE(e.view->IsNoteLoaded());
    // Every row, the empty one too.
    const auto &fields = e.site->fields[noted_table];
    ASSERT_EQ(fields.size(), 2u);
    EXPECT_EQ(fields[0].key, "Uwagi");
    EXPECT_EQ(fields[0].value, "");
    EXPECT_EQ(fields[1].key, "Temperatura");
    EXPECT_EQ(fields[1].value, "21");
    EXPECT_FALSE(e.view->HasUnsavedChanges());

    // Over the loaded note: the same id, a changed value.
    e.set_value(1, QStringLiteral("22"));
    EXPECT_TRUE(e.view->HasFieldChanges());
    e.view->OnSaveOver();
    EXPECT_EQ(e.view->NoteId(), 1234u);
    // Still two notes: saving over sends the known id, and the site replaces the entry instead of
    // adding a third.
    EXPECT_EQ(e.site->notes[noted_table].size(), 2u);
    // The fields are sent in row order and each is appended anew, so the last entry is again
    // "Temperatura".
    EXPECT_EQ(e.site->fields[noted_table].back().value, "22");
    EXPECT_TRUE(e.control<QPushButton>(CViewNoteEditor::IDC_SAVE_OVER)->isEnabled());

    // A failed send: the box, the id kept for the attempt.
    e.site->fail_send = true;
    e.view->OnSaveOver();
    // The script has been collecting since before the first save, so a single box also means that
    // the two successful saves showed none.
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text, QStringLiteral("Błąd zapisu notatki"));
    EXPECT_EQ(e.view->NoteId(), 1234u);
}

TEST(NoteEditorView, AnOpenedNoteShowsAFieldItsTypeLost)
{
    noted_editor e;
    e.site->notes[noted_table] = {{500, "stara", 1000, 900, 950, "Chłodnia"}};
    // Note 500 has one field its type knows and one it does not. The "Uwagi" of note 501 must not
    // leak into the opened note, whose first row stays empty.
    e.site->fields[noted_table] = {{500, "Temperatura", "4.5"}, {500, "Dawne pole", "było"}, {501, "Uwagi", "inna"}};
    e.open(500, QString::fromStdString(noted_table));
    ASSERT_TRUE(e.view->IsNoteLoaded());
    EXPECT_EQ(e.control<QLineEdit>(CViewNoteEditor::IDC_DESCRIPTION)->text(), QStringLiteral("stara"));
    EXPECT_EQ(e.control<QComboBox>(CViewNoteEditor::IDC_TYPE)->currentText(), QStringLiteral("Obchód"));
    EXPECT_EQ(e.control<QComboBox>(CViewNoteEditor::IDC_DEVICE)->currentText(), QStringLiteral("Chłodnia"));
    // The date control of the start and the time control of the end are each read for the full
    // moment, so loading has to put date and time into both.
    EXPECT_EQ(e.control<QDateTimeEdit>(CViewNoteEditor::IDC_FROM_DATE)->dateTime().toSecsSinceEpoch(), 900);
    EXPECT_EQ(e.control<QDateTimeEdit>(CViewNoteEditor::IDC_TO_TIME)->dateTime().toSecsSinceEpoch(), 950);
    // Two rows come from the type and a third from the stored field the type does not list. That
    // row follows the others and has type 0.
    ASSERT_EQ(e.view->GridModel()->rowCount(), 3);
    EXPECT_EQ(e.value(0)->text(), QString());
    EXPECT_EQ(e.value(1)->text(), QStringLiteral("4.5"));
    EXPECT_EQ(e.name(2), QStringLiteral("Dawne pole"));
    EXPECT_EQ(e.value(2)->text(), QStringLiteral("było"));
    EXPECT_EQ(e.value(2)->data(CViewNoteEditor::kTypeRole).toInt(), 0);
    EXPECT_TRUE(e.control<QPushButton>(CViewNoteEditor::IDC_SAVE_OVER)->isEnabled());
    // Filling the controls from the stored note must not count as an edit.
    EXPECT_FALSE(e.view->HasUnsavedChanges());
    e.control<QLineEdit>(CViewNoteEditor::IDC_DESCRIPTION)->setText(QStringLiteral("nowa"));
    EXPECT_TRUE(e.view->HasUnsavedChanges());

    // Closing with changes asks; No keeps the editor, Yes lets it close.
    {
        // The answers are used in order, one for each QueryClose().
        vqxw::message_box_script boxes{vqxw::IDNO, vqxw::IDYES};
        EXPECT_FALSE(e.view->QueryClose());
        EXPECT_TRUE(e.view->QueryClose());
        ASSERT_EQ(boxes.boxes().size(), 2u);
        EXPECT_EQ(boxes.boxes()[0].text, QStringLiteral("Nie zapisano zmian. Na pewno zakończyć edycję?"));
    }

    // Clearing returns to a new note with empty values.
    e.view->OnClearData();
    // Id 0 stands for a note not saved yet, which is why saving over is disabled again below.
    EXPECT_EQ(e.view->NoteId(), 0u);
    EXPECT_FALSE(e.view->IsNoteLoaded());
    EXPECT_TRUE(e.view->AreValuesEmpty());
    EXPECT_TRUE(e.control<QLineEdit>(CViewNoteEditor::IDC_DESCRIPTION)->text().isEmpty());
    EXPECT_FALSE(e.control<QPushButton>(CViewNoteEditor::IDC_SAVE_OVER)->isEnabled());
    EXPECT_FALSE(e.view->HasUnsavedChanges());
}

TEST(NoteEditorView, TypeButtonsLeaveNoTypeChosen)
{
    noted_editor e;
    e.open();
    auto *types = e.control<QComboBox>(CViewNoteEditor::IDC_TYPE);
    // ASSERT_EQ returns from the lambda and not from the test; a failure is recorded, but the
    // steps after the call still run.
    auto chosen = [&] {
        e.choose_type(QStringLiteral("Obchód"));
        ASSERT_EQ(e.view->GridModel()->rowCount(), 2);
    };

    chosen();
    e.control<QPushButton>(CViewNoteEditor::IDC_ADD_TYPE)->click();
    chosen();
    e.control<QPushButton>(CViewNoteEditor::IDC_EDIT_TYPE)->click();
    // The add button passes 0 and the edit button the id of the chosen type. Both leave the list
    // without a choice, so the type has to be chosen again before each step.
    EXPECT_EQ(e.site->edited, (std::vector<uint32_t>{0, 7}));
    EXPECT_EQ(types->currentIndex(), -1);
    EXPECT_EQ(e.view->GridModel()->rowCount(), 0);
    // Editing without a chosen type opens nothing.
    e.control<QPushButton>(CViewNoteEditor::IDC_EDIT_TYPE)->click();
    EXPECT_EQ(e.site->edited.size(), 2u);

    chosen();
    {
        // A script of its own for each question, so the box count in the second block starts from
        // zero.
        vqxw::message_box_script boxes{vqxw::IDNO};
        e.view->OnDeleteType();
    }
    EXPECT_TRUE(e.site->deleted.empty());
    {
        vqxw::message_box_script boxes{vqxw::IDYES};
        e.view->OnDeleteType();
        ASSERT_EQ(boxes.boxes().size(), 1u);
        EXPECT_EQ(boxes.boxes()[0].text, QStringLiteral("Na pewno usunąć wybrany typ notatki?"));
    }
    EXPECT_EQ(e.site->deleted, (std::vector<uint32_t>{7}));
    // The revision is cleared once, by the confirmed deletion; the declined one must leave it
    // alone.
    EXPECT_EQ(e.site->revisions_cleared, 1);
    EXPECT_EQ(types->currentIndex(), -1);
    EXPECT_EQ(e.view->GridModel()->rowCount(), 0);
    EXPECT_TRUE(e.view->TableName().isEmpty());
}

// On a virtual X display: the editor with a type chosen, its grid filled and a value cell
// selected ("note_editor_picture.png").
TEST(NoteEditorPicture, GridWithASelectedValue)
{
    if (!vqxc_test::picture_in_process()) GTEST_SKIP() << vqxc_test::picture_skip_reason;
    vqxc_test::picture_fixed_look();
    noted_editor e;
    e.open(0, QString(), 3);
    e.choose_type(QStringLiteral("Obchód"));
    e.control<QLineEdit>(CViewNoteEditor::IDC_DESCRIPTION)->setText(QStringLiteral("Obchód poranny"));
    e.set_value(0, QStringLiteral("Drzwi chłodni domknięte"));
    e.set_value(1, QStringLiteral("4,5"));
    e.view->move(20, 20);
    e.view->show();
    QTableView *grid = e.view->Grid();
    grid->setCurrentIndex(e.view->GridModel()->index(1, 1));
    grid->setFocus();
    ASSERT_TRUE(vqxc_test::picture_serve([&] { return e.view->isVisible() && grid->isVisible(); }));
    const QImage shot = vqxc_test::picture_grab_screen("note_editor_picture.png");
    ASSERT_FALSE(shot.isNull());
    // visualRect() counts from the viewport's corner while the picture is of the screen, so the
    // cell rectangles are moved by the viewport's global position.
    const QPoint origin = grid->viewport()->mapToGlobal(QPoint(0, 0));
    const QRect name0 = grid->visualRect(e.view->GridModel()->index(0, 0)).translated(origin);
    const QRect value1 = grid->visualRect(e.view->GridModel()->index(1, 1)).translated(origin);
    // Starts three row heights down. The two rows fill the first two, so one row of empty ground
    // lies between them and this strip.
    const QRect empty(origin + QPoint(0, grid->rowHeight(0) * 3), QSize(grid->viewport()->width(), grid->rowHeight(0)));
    const QColor highlight = grid->palette().color(QPalette::Active, QPalette::Highlight);
    const auto dark = [](QColor c) { return c.red() < 100 && c.green() < 100 && c.blue() < 100; };
    const auto light = [](QColor c) { return c.red() > 200 && c.green() > 200 && c.blue() > 200; };
    // A field's name is drawn; the selected value lies on the highlight; below the rows nothing.
    EXPECT_GT(vqxc_test::picture_count(shot, name0, dark), 15);
    // A third of the cell is enough, since the text and the edges of the selected cell have other
    // colours.
    EXPECT_GT(vqxc_test::picture_count(shot, value1, [&](QColor c) { return vqxc_test::picture_near(c, highlight, 24); }),
              value1.width() * value1.height() / 3);
    EXPECT_EQ(vqxc_test::picture_count(shot, empty, dark), 0);
    EXPECT_GT(vqxc_test::picture_count(shot, empty, light), empty.width() * empty.height() / 2);
    EXPECT_EQ(e.value(1)->text(), QStringLiteral("4.5"));
}

TEST(NoteEditorView, ButtonsSitBelowTheGridInsideTheView)
{
    noted_editor e;
    e.open();
    e.view->show();
    for (const QSize size : {QSize(900, 600), QSize(300, 300)}) {
        e.view->resize(size);
        // Lets pending layout and resize events run before the positions are read.
        QCoreApplication::processEvents();
        const QRect grid = e.view->Grid()->geometry();
        const QRect close = e.control<QPushButton>(CViewNoteEditor::IDC_CLOSE)->geometry();
        const QRect clear = e.control<QPushButton>(CViewNoteEditor::IDC_CLEAR)->geometry();
        const QRect save = e.control<QPushButton>(CViewNoteEditor::IDC_SAVE_NEW)->geometry();
        const QRect over = e.control<QPushButton>(CViewNoteEditor::IDC_SAVE_OVER)->geometry();
        EXPECT_LT(grid.bottom(), close.top());
        EXPECT_EQ(clear.left(), grid.left());
        EXPECT_LT(clear.right(), save.left());
        EXPECT_LT(save.right(), over.left());
        EXPECT_LT(over.right(), close.left());
        // At 300 pixels just the order of the buttons and their place below the grid are required;
        // the alignment to the edges is checked at the wide size.
        if (size.width() == 900) {
            EXPECT_EQ(close.right(), grid.right()) << close.right() << " " << grid.right();
            // QRect::bottom() is the last row inside the rectangle, hence the - 1. The lower
            // margin equals the left one: with a margin of 10 and a height of 600 the button would
            // end at 589.
            EXPECT_EQ(close.bottom(), size.height() - 1 - grid.left());
        }
    }
}

TEST(NoteEditorView, CellEditorsFollowTheFieldType)
{
    noted_editor e;
    e.site->fields[noted_table] = {{1, "Uwagi", "ciepło"}};
    e.open();
    e.choose_type(QStringLiteral("Obchód"));
    QTableView *grid = e.view->Grid();
    QAbstractItemDelegate *delegate = grid->itemDelegate();
    QStyleOptionViewItem option;
    // The name is not edited; a text value is a combo box of the earlier values, cut at 511.
    const QModelIndex name = e.view->GridModel()->index(0, 0);
    const QModelIndex text = e.view->GridModel()->index(0, 1);
    const QModelIndex number = e.view->GridModel()->index(1, 1);
    EXPECT_FALSE(e.view->GridModel()->flags(name) & Qt::ItemIsEditable);
    // The editor is a child of the viewport but owned here. It is declared after the view's
    // holder, so it is deleted first and leaves its parent before the grid goes.
    std::unique_ptr<QWidget> editor(delegate->createEditor(grid->viewport(), option, text));
    auto *combo = qobject_cast<QComboBox *>(editor.get());
    ASSERT_NE(combo, nullptr);
    ASSERT_EQ(combo->count(), 1);
    EXPECT_EQ(combo->itemText(0), QStringLiteral("ciepło"));
    EXPECT_EQ(combo->lineEdit()->maxLength(), 511);
    combo->setCurrentText(QStringLiteral("ciepło"));
    // Does by hand what the table does when an editor commits, so no key presses or focus are
    // needed.
    delegate->setModelData(combo, e.view->GridModel(), text);
    EXPECT_EQ(e.value(0)->text(), QStringLiteral("ciepło"));
    // A number value is a line edit whose commit is normalised.
    std::unique_ptr<QWidget> line(delegate->createEditor(grid->viewport(), option, number));
    auto *edit = qobject_cast<QLineEdit *>(line.get());
    ASSERT_NE(edit, nullptr);
    // The blanks go, the comma becomes a point and the last zero is dropped: " 0,750 " is stored
    // as "0.75".
    edit->setText(QStringLiteral(" 0,750 "));
    delegate->setModelData(edit, e.view->GridModel(), number);
    EXPECT_EQ(e.value(1)->text(), QStringLiteral("0.75"));
}
