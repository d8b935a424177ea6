// The filter dialog's check list, the data-file information record and its list, and the
// comment editor with its length rule.
#include <gtest/gtest.h>

#include <cstring>

#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>

#include <functional>
#include <algorithm>
#include <map>
#include <string>

#include "controls/client_config.h"
#include "controls/format.h"
#include "controls/report_ctrl.h"
#include "logdata/log_file_info.h"
#include "logdata/log_filter_dialog.h"
#include "ui/dialog.h"
#include "ui/message_box.h"
#include "ui/strings.h"

namespace {

// Turns the list into strings such as "Alarm-" or "kocioł+" so that order, text and check state
// can be compared in one go. The text is looked up by item, so the row is mapped through
// GetItemFromRow first, while RowChecked takes the row itself.
QStringList filter_rows(CDialogLogDataFilter &d)
{
    QStringList rows;
    for (int row = 0; row < d.List()->GetRowCount(); ++row)
        rows << QString::fromStdString(d.List()->GetItemText(d.List()->GetItemFromRow(row), 1)) +
                    (d.RowChecked(row) ? "+" : "-");
    return rows;
}

// Sends a real left click to the check box of a row, so the list's own mouse handling is exercised
// instead of ToggleRow. The list must be laid out beforehand, or the rectangle is empty. The
// helper returns void because ASSERT_FALSE needs that, and a failed assert leaves only this
// helper, not the calling test.
void filter_click_check(CDialogLogDataFilter &d, int row)
{
    CReportCtrl *list = d.List();
    const QRect check = list->GetSubItemRect(list->GetItemFromRow(row), 0, 2);
    ASSERT_FALSE(check.isEmpty());
    const QPointF at = QRectF(check).center();
    // The events go to the viewport, since the centre of the check rectangle is used as a position
    // in its coordinates.
    QWidget *w = list->viewport();
    QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &press);
    // Qt reports the buttons still held after the event, so the release carries NoButton where the
    // press carries LeftButton.
    QMouseEvent release(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &release);
}

} // namespace

TEST(LogFilterDialog, ChecksGoBackIntoTheMapOnOkOnly)
{
    // The 5 shows how a flag other than 0 or 1 is treated: it is displayed as checked and comes
    // back as 1 after OK, even with no edit, but stays 5 after Cancel.
    const std::map<QString, int> start = {{"zbiornik", 1}, {"Alarm", 0}, {"kocioł", 5}};
    struct filter_case {
        const char *name;
        std::function<void(CDialogLogDataFilter &)> act;
        unsigned press;
        std::map<QString, int> after;
    };
    const filter_case cases[] = {
        {"unchanged", [](CDialogLogDataFilter &) {}, vqxw::IDOK, {{"zbiornik", 1}, {"Alarm", 0}, {"kocioł", 1}}},
        {"all checked", [](CDialogLogDataFilter &) {}, CDialogLogDataFilter::IDC_CHECK_ALL, {{"zbiornik", 1}, {"Alarm", 1}, {"kocioł", 1}}},
        {"all cleared", [](CDialogLogDataFilter &) {}, CDialogLogDataFilter::IDC_UNCHECK_ALL, {{"zbiornik", 0}, {"Alarm", 0}, {"kocioł", 0}}},
        {"a click on the first row's check", [](CDialogLogDataFilter &d) { filter_click_check(d, 0); }, vqxw::IDOK,
         {{"zbiornik", 1}, {"Alarm", 1}, {"kocioł", 1}}},
        {"cancelled", [](CDialogLogDataFilter &d) { d.ToggleRow(1); }, vqxw::IDCANCEL, start},
    };
    for (const filter_case &c : cases) {
        SCOPED_TRACE(c.name);
        // The dialog writes through the m_map pointer, so each case works on its own copy and
        // start stays intact for the next one.
        std::map<QString, int> values = start;
        CDialogLogDataFilter dialog;
        dialog.m_map = &values;
        dialog.m_title = QStringLiteral("Urządzenie");
        QStringList shown;
        QString title, show_title;
        vqxw::dialog_script::run user;
        // This step runs inside DoModal, before the scripted button presses. The rows are captured
        // ahead of c.act, so the expected list is the same in every case.
        user.look([&](vqxw::dialog &d) {
            auto &f = static_cast<CDialogLogDataFilter &>(d);
            shown = filter_rows(f);
            title = QString::fromStdString(f.List()->GetColumnTitle(1));
            show_title = QString::fromStdString(f.List()->GetColumnTitle(0));
            // Laid out (not modal, off the screen) for the click to find the check box.
            f.setWindowModality(Qt::NonModal);
            f.setAttribute(Qt::WA_DontShowOnScreen);
            f.resize(500, 400);
            f.show();
            // Lets the pending show and layout events be handled, so that the check rectangle
            // exists when c.act clicks on it.
            QCoreApplication::processEvents();
            c.act(f);
            f.hide();
        });
        // The check-all and uncheck-all buttons do not end the dialog, so they are pressed first
        // and OK follows to store the result. For the other cases the press is itself the closing
        // button.
        if (c.press != vqxw::IDOK && c.press != vqxw::IDCANCEL) user.press(c.press);
        user.press(c.press == vqxw::IDCANCEL ? vqxw::IDCANCEL : vqxw::IDOK);
        vqxw::dialog_script script{user};
        dialog.DoModal();
        // Sorted by the value, the checks as the map's flags.
        EXPECT_EQ(shown, (QStringList{"Alarm-", "kocioł+", "zbiornik+"}));
        EXPECT_EQ(title, QStringLiteral("Urządzenie"));
        EXPECT_EQ(show_title, QStringLiteral("Pokaż"));
        EXPECT_EQ(values, c.after);
    }
    // No values: an empty list, and OK changes nothing.
    std::map<QString, int> none;
    CDialogLogDataFilter dialog;
    dialog.m_map = &none;
    vqxw::dialog_script script{vqxw::dialog_script::run().press(vqxw::IDOK)};
    EXPECT_EQ(dialog.DoModal(), vqxw::IDOK);
    EXPECT_EQ(dialog.List()->GetRowCount(), 0);
    EXPECT_TRUE(none.empty());
}

TEST(LogFileInfo, RecordAndRows)
{
    // Zeroed first because the memcpy below copies the name without its terminator; the zero bytes
    // left in path end the string.
    DataFileInfo all{};
    all.flags = 0xFF;
    const std::string name = "/dane/kotłownia.fdb";
    std::memcpy(all.path, name.data(), name.size());
    // 1572864 / 1048576 is 1.5, hence "1,5 MB" below with a comma as the decimal sign.
    all.size = 1572864;
    all.created = 1700000000;
    all.modified = 1700003600;
    all.checksums = 1;
    // The field is unsigned, but the version row shows it as signed: 0xFFFFFFFD must read as -3.
    all.generation = static_cast<uint32_t>(-3);
    all.marker = 1;
    // The layer's bytes, read back by the dialog's decoder.
    uint8_t bytes[VQXDB_FILE_INFO_SIZE];
    vqxdb_file_info_encode(&all, bytes);
    EXPECT_EQ(bytes[0], 0xFF);
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(&bytes[4])), name);
    // The time is stored low byte first: 1700003600 is 0x6553FF10, so the bytes are 10 FF 53 65.
    // The top byte is widened to uint32_t before the shift to keep it out of the sign bit of an
    // int.
    EXPECT_EQ(bytes[276] | bytes[277] << 8 | bytes[278] << 16 | uint32_t{bytes[279]} << 24, all.modified);
    DataFileInfo back;
    ASSERT_TRUE(DataFileInfoFromBytes(bytes, &back));
    EXPECT_EQ(std::string(back.path), name);
    EXPECT_EQ(static_cast<int32_t>(back.generation), -3);
    EXPECT_EQ(back.modified, all.modified);
    // A span of 299 bytes is too short for a record and must be refused.
    EXPECT_FALSE(DataFileInfoFromBytes(std::span<const uint8_t>(bytes, 299), &back));

    const auto texts = [](const DataFileInfo &info, char decimal) {
        QStringList out;
        for (const auto &[caption, value] : DataFileInfoRows(info, decimal)) out << vqxw::load_string(caption) + "=" + value;
        return out;
    };
    // The expected dates come from FormatDateTime, so no fixed date text is written into the test.
    std::string created, modified;
    FormatDateTime(created, all.created);
    FormatDateTime(modified, all.modified);
    // The bits of a checksum method (0x10) and a cipher (0x20) have no field: no row.
    EXPECT_EQ(texts(all, ','), (QStringList{
                                   QStringLiteral("Nazwa pliku=/dane/kotłownia.fdb"),
                                   QStringLiteral("Wielkość pliku=1,5 MB"),
                                   QStringLiteral("Wersja=-3"),
                                   QStringLiteral("Weryfikacja nieautoryzowanych zmian=Tak"),
                                   QStringLiteral("Data utworzenia=") + QString::fromStdString(created),
                                   QStringLiteral("Data modyfikacji=") + QString::fromStdString(modified),
                               }));
    struct row_case {
        const char *name;
        uint32_t flags;
        uint32_t size;
        uint8_t checksums, marker;
        QStringList rows;
    };
    // The flags choose which rows appear, and a marker of 0 suppresses them all, even with flags
    // 0xFF. Sizes are cut to one decimal, not rounded: 0xFFFFFFFF bytes is 4095.999 MB and gives
    // 4095.9, and 104857 bytes is just below 0.1 MB and gives 0.0.
    const row_case cases[] = {
        {"only the name", 0x01, 0, 0, 1, {QStringLiteral("Nazwa pliku=/dane/kotłownia.fdb")}},
        {"not valid", 0xFF, 0, 0, 0, {}},
        {"no verification", 0x40, 0, 0, 1, {"Weryfikacja nieautoryzowanych zmian=Nie"}},
        {"4 GB less a byte", 0x02, 0xFFFFFFFFu, 0, 1, {QStringLiteral("Wielkość pliku=4095.9 MB")}},
        {"under a tenth", 0x02, 104857, 0, 1, {QStringLiteral("Wielkość pliku=0.0 MB")}},
    };
    for (const row_case &c : cases) {
        DataFileInfo info = all;
        info.flags = c.flags;
        info.size = c.size;
        info.checksums = c.checksums;
        info.marker = c.marker;
        EXPECT_EQ(texts(info, '.'), c.rows) << c.name;
    }
    // A path that fills its 260 bytes is the whole name.
    DataFileInfo full = all;
    full.flags = 0x01;
    // No terminator is left in path, so the row text has to be bounded by the array size; reading
    // up to a zero byte would run on into the following fields.
    std::memset(full.path, 'A', sizeof full.path);
    EXPECT_EQ(texts(full, '.'), QStringList{QStringLiteral("Nazwa pliku=") + QString(260, 'A')});

    // The dialog lists the rows under "Informacje".
    CDialogLogDataInfo dialog;
    // The dialog is given a pointer, so the record has to outlive it.
    dialog.m_info = &all;
    vqxw::dialog_script script{vqxw::dialog_script::run().press(vqxw::IDOK)};
    dialog.DoModal();
    EXPECT_EQ(dialog.List()->GetRowCount(), 6);
    EXPECT_EQ(dialog.List()->GetColumnTitle(0), "Informacje");
    EXPECT_EQ(dialog.List()->GetItemText(0, 1), name);
    EXPECT_EQ(dialog.List()->GetItemText(5, 0), "Data modyfikacji");
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Informacje o pliku rejestracji danych"));
}

TEST(LogCommentModifyDialog, LengthRuleAndDelete)
{
    struct comment_case {
        const char *name;
        QString typed;
        bool remove;
        bool accepted;
        QString text;
    };
    // The limits apply to the trimmed text, and ticking delete does not lift them: an empty text
    // is refused even then.
    const comment_case cases[] = {
        {"254 characters", QString(254, QLatin1Char('a')), false, true, QString(254, QLatin1Char('a'))},
        {"255 characters", QString(255, QLatin1Char('a')), false, false, QString()},
        {"trimmed", QStringLiteral("  nowy tekst \n"), false, true, QStringLiteral("nowy tekst")},
        {"blanks only", QStringLiteral("   \n "), false, false, QString()},
        {"deleted", QStringLiteral("stary"), true, true, QStringLiteral("stary")},
        {"deleted but empty", QString(), true, false, QString()},
        // The record holds bytes: 128 two-byte letters are 256 bytes.
        {"too long in bytes", QString(128, QChar(0x0142)), false, false, QString()},
    };
    for (const comment_case &c : cases) {
        SCOPED_TRACE(c.name);
        CDialogLogCommentModify dialog;
        dialog.m_table = QStringLiteral("Kocioł - komentarz");
        dialog.m_text = QStringLiteral("stary");
        QString shown_table, shown_text;
        bool edit_on_ticked = true;
        // The steps run in order. The first look sees the initial text before fill replaces it,
        // and fill comes before the tick because ticking disables the editor. The last Cancel
        // matters only when OK is refused: the dialog then stays open and needs it to end DoModal.
        vqxw::dialog_script::run user;
        user.look([&](vqxw::dialog &d) {
                shown_table = d.Control<QLabel>(CDialogLogCommentModify::IDC_TABLE)->text();
                shown_text = d.Control<QPlainTextEdit>(CDialogLogCommentModify::IDC_TEXT)->toPlainText();
            })
            .fill(CDialogLogCommentModify::IDC_TEXT, c.typed)
            .check(CDialogLogCommentModify::IDC_DELETE, c.remove)
            .look([&](vqxw::dialog &d) {
                edit_on_ticked = d.Control<QPlainTextEdit>(CDialogLogCommentModify::IDC_TEXT)->isEnabled();
            })
            .press(vqxw::IDOK)
            .press(vqxw::IDCANCEL);
        vqxw::dialog_script script{user};
        vqxw::message_box_script boxes;
        const int result = dialog.DoModal();
        EXPECT_EQ(shown_table, QStringLiteral("Kocioł - komentarz"));
        EXPECT_EQ(shown_text, QStringLiteral("stary"));
        EXPECT_EQ(edit_on_ticked, !c.remove);
        EXPECT_EQ(result, c.accepted ? vqxw::IDOK : vqxw::IDCANCEL);
        if (c.accepted) {
            EXPECT_TRUE(boxes.boxes().empty());
            EXPECT_EQ(dialog.m_text, c.text);
            EXPECT_EQ(dialog.m_delete, c.remove);
        } else {
            // An assert, not an expectation, because the next line indexes the first box.
            ASSERT_EQ(boxes.boxes().size(), 1u);
            // One message serves both ends of the rule, blank text as well as text that is too
            // long.
            EXPECT_EQ(boxes.boxes()[0].text, QStringLiteral("Komentarz powinien zawierać od 1 do 254 znaków"));
            // OK was turned down once, and the Cancel after it closed the dialog.
            EXPECT_EQ(script.dialogs()[0].refused, 1);
        }
    }
}
