/*
 * Checks the rules for folder names and paths, the creation of missing folders, the dialog built
 * on both, and two small controls: menu item sizes and a progress bar with text. Folders are
 * really created, but under a temporary directory. Message boxes are answered from a script
 * prepared beforehand, which also records their texts, so a test can compare what was asked with
 * what happened on disk.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "controls/folder_dialog.h"
#include "controls/text_progress.h"
#include "ui/message_box.h"
#include "vqx_test.h"

namespace fs = std::filesystem;

TEST(CtlFolderRules, NamesAndPaths) {
    struct NameCase {
        const char *name;
        bool valid;
    };
    const NameCase names[] = {{"dane", true},  {"dane 2026", true}, {".ukryty", true},
                              {"a.", true},    {"zażółć", true},    {"", false},
                              {".", false},    {"..", false},       {"a/b", false},
                              {"a\tb", false}, {"a\nb", false},     {"\x7f", false}};
    // Refused are the empty name, the two dot entries, and names holding a slash or a control
    // character, 0x7f included. Hidden names, a trailing dot, spaces and non-ASCII letters pass.
    for (const NameCase &c : names) EXPECT_EQ(IsFolderNameValid(c.name), c.valid) << c.name;
    EXPECT_FALSE(IsFolderNameValid(nullptr));

    struct PathCase {
        const char *path;
        int code;
    };
    const PathCase paths[] = {{"/", 0},         {"/tmp", 0},      {"/a/b/c", 0},
                              {"a/b", 1},       {"", 1},          {"/a//b", 1},
                              {"/a/b/", 1},     {"/a/../b", 1},   {"/a/./b", 1},
                              {"C:\\dane", 1},  {"/a/\x01", 1}};
    // With true the path is only checked: 0 means well formed, 1 malformed. It must start with a
    // slash, and no part may be empty, "." or "..", which also rules out a trailing slash; "/"
    // alone is accepted.
    for (const PathCase &c : paths) EXPECT_EQ(CreateFolderPath(c.path, true), c.code) << c.path;
    EXPECT_EQ(CreateFolderPath(nullptr, true), 1);
}

TEST(CtlFolderRules, MissingFoldersAreCreatedOneLevelAtATimeAfterOneQuestion) {
    vqx_test::temp_dir dir("ctl-folder-");
    const std::string target = (dir.path() / "new" / "sub").string();
    // Checking creates nothing.
    EXPECT_EQ(CreateFolderPath(target.c_str(), true), 0);
    EXPECT_FALSE(fs::exists(dir.path() / "new"));
    {
        vqxw::message_box_script boxes{vqxw::IDNO};
        // The result tells the outcomes apart: -1 when the user declines, 0 when the folder exists
        // or was made, 1 for a malformed path, 2 when creation fails.
        EXPECT_EQ(MakeSurePathExists(target.c_str(), nullptr), -1);
        EXPECT_FALSE(fs::exists(dir.path() / "new"));
    }
    {
        vqxw::message_box_script boxes{vqxw::IDYES};
        EXPECT_EQ(MakeSurePathExists(target.c_str(), nullptr), 0);
        ASSERT_EQ(boxes.boxes().size(), 1u);
        EXPECT_EQ(boxes.boxes()[0].text.toStdString(),
                  "Katalog:\n\n" + target + "\n\nnie istnieje. Czy chcesz go utworzyć ?");
        EXPECT_TRUE(fs::is_directory(target));
    }
    {
        // Existing: no question.
        vqxw::message_box_script boxes;
        EXPECT_EQ(MakeSurePathExists(target.c_str(), nullptr), 0);
        EXPECT_TRUE(boxes.boxes().empty());
    }
    {
        vqxw::message_box_script boxes{vqxw::IDOK};
        // The path is refused for its ".." part although target exists by now, so the one box
        // shown is the complaint about the name, not the offer to create.
        const std::string bad = target + "/../x";
        EXPECT_EQ(MakeSurePathExists(bad.c_str(), nullptr), 1);
        ASSERT_EQ(boxes.boxes().size(), 1u);
        EXPECT_EQ(boxes.boxes()[0].text.toStdString(),
                  "Nazwa katalogu:\n\n" + bad + "\n\nnie jest prawidłowa. Podaj poprawną nazwę.");
    }
    {
        // A file where a folder should be: it cannot be created.
        const fs::path file = dir.path() / "plik";
        { std::ofstream(file) << "x"; }
        // The path is well formed, so the question comes first and is answered Yes; only then does
        // creation fail, which brings the second box.
        const std::string blocked = (file / "sub").string();
        vqxw::message_box_script boxes{vqxw::IDYES, vqxw::IDOK};
        EXPECT_EQ(MakeSurePathExists(blocked.c_str(), nullptr), 2);
        ASSERT_EQ(boxes.boxes().size(), 2u);
        EXPECT_EQ(boxes.boxes()[1].text.toStdString(),
                  "Katalog:\n\n" + blocked + "\n\nnie może zostać utworzony.");
    }
}

TEST(CtlFolderDialog, OkFollowsTheTypedPathAndStaysOpenOnRefusal) {
    vqx_test::temp_dir dir("ctl-folder-dlg-");
    CPathDialog dialog(QStringLiteral("Katalog"), QStringLiteral("Wybierz katalog"),
                       QString::fromStdString(dir.path().string()));
    EXPECT_EQ(dialog.Edit()->text().toStdString(), dir.path().string());
    dialog.Edit()->setText(QString());
    EXPECT_FALSE(dialog.OkButton()->isEnabled());
    dialog.Edit()->setText(QStringLiteral("wzgledna"));
    // Only an empty field disables OK. A relative path leaves it enabled and is refused later, in
    // accept.
    EXPECT_TRUE(dialog.OkButton()->isEnabled());
    {
        vqxw::message_box_script boxes{vqxw::IDOK};
        dialog.accept();
        // Rejected is also the result of a QDialog that has not finished, so this shows that
        // accept did not go through; the box count shows that the user was told why.
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
        EXPECT_EQ(boxes.boxes().size(), 1u);
    }
    const QString made = QString::fromStdString((dir.path() / "nowy").string());
    dialog.Edit()->setText(made);
    // The script must be in place before accept, which asks whether to create the missing folder.
    vqxw::message_box_script boxes{vqxw::IDYES};
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.GetPathName(), made);
    EXPECT_TRUE(fs::is_directory(made.toStdString()));
}

TEST(CtlFolderDialog, RunsThroughTheScriptedRunner) {
    vqx_test::temp_dir dir("ctl-folder-run-");
    const std::string made = (dir.path() / "nowy").string();
    using run = vqxw::dialog_script::run;
    const struct {
        const char *label;
        run steps;
        std::vector<int> answers; // to the boxes shown
        int result;
        // 1 for the relative path: OK leaves the dialog open there, so the steps need a Cancel to
        // end it.
        int refused;
        std::string path; // "" for the start folder
    } cases[] = {
        {"the start folder", run().press(vqxw::IDOK), {}, 1, 0, ""},
        {"a new folder, created", run().fill(CPathDialog::kPathEdit, QString::fromStdString(made)).press(vqxw::IDOK),
         {vqxw::IDYES}, 1, 0, made},
        {"a relative path refused, then Cancel",
         run().fill(CPathDialog::kPathEdit, QStringLiteral("wzgledna")).press(vqxw::IDOK).press(vqxw::IDCANCEL),
         {vqxw::IDOK}, -1, 1, ""},
        {"Cancel", run().press(vqxw::IDCANCEL), {}, -1, 0, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        // Both scripts are new for each case and are set up before DoModal, so that no answer or
        // count carries over from the case before.
        vqxw::message_box_script boxes;
        for (int answer : c.answers) boxes.push(answer);
        vqxw::dialog_script script{c.steps};
        CPathDialog dialog(QStringLiteral("Katalog"), QStringLiteral("Wybierz katalog"),
                           QString::fromStdString(dir.path().string()));
        // DoModal gives 1 for an accepted path and -1 for Cancel, unlike QDialog, whose Rejected
        // is 0.
        EXPECT_EQ(dialog.DoModal(), c.result);
        ASSERT_EQ(script.dialogs().size(), 1u);
        EXPECT_EQ(script.dialogs()[0].refused, c.refused);
        EXPECT_TRUE(script.dialogs()[0].missing.isEmpty());
        // Equal counts mean that each box had its answer and no prepared answer was left over.
        EXPECT_EQ(boxes.boxes().size(), c.answers.size());
        if (c.result == 1) {
            EXPECT_EQ(dialog.GetPathName().toStdString(), c.path.empty() ? dir.path().string() : c.path);
        }
    }
    EXPECT_TRUE(fs::is_directory(made));
}

TEST(CtlMenuXL, ItemSizes) {
    struct Case {
        const char *text;
        int width;
    };
    // The widths fit 11 per character plus 20, with a minimum of 50: "abc" gives 33 + 20 = 53, the
    // 13 characters of "Kopiuj wykres" give 163, and "ab" would give 42 but is raised to 50.
    const Case cases[] = {{"", 50}, {"ab", 50}, {"abc", 53}, {"Kopiuj wykres", 163}};
    for (const Case &c : cases) {
        EXPECT_EQ(MenuXLItemSize(QString::fromUtf8(c.text)), QSize(c.width, 30)) << c.text;
    }
    CMenuXL menu;
    EXPECT_EQ(menu.font().pixelSize(), 20);
}

TEST(CtlTextProgress, PercentOrLabelInTwoColoursAndABoldFont) {
    QWidget parent;
    CTextProgressCtrl bar(&parent);
    bar.resize(300, 24);
    bar.SetPos(33);
    EXPECT_EQ(bar.ShownText(), QStringLiteral("33%"));
    bar.SetShowText(false);
    EXPECT_EQ(bar.ShownText(), QString());
    bar.SetShowText(true);
    bar.SetRange(0, 200);
    bar.SetPos(199);
    // 199 of 200 is 99.5 percent; the fraction is dropped, so 100% does not appear before the end.
    EXPECT_EQ(bar.ShownText(), QStringLiteral("99%"));
    EXPECT_FALSE(bar.font().bold());
    // A label takes the place of the percentage and makes the font bold.
    bar.SetWindowText(QStringLiteral("Odczyt"));
    EXPECT_TRUE(bar.font().bold());
    EXPECT_EQ(bar.ShownText(), QStringLiteral("Odczyt"));
    // An empty label brings the percentage back, which the pixel check below relies on.
    bar.SetWindowText(QString());
    bar.SetRange(0, 100);
    bar.SetPos(33);
    bar.SetBarColor(0x800000);      // dark blue bar
    bar.SetBkColor(0xFFFFFF);       // white rest
    bar.SetTextColor(0x0000FF);     // red text over the rest
    bar.SetBarTextColor(0x00FFFF);  // yellow text over the bar
    const QImage image = bar.grab().toImage();
    // At 33 percent of 300 pixels the bar ends at 99, so x = 5 lies inside it and x = 295 beyond
    // it, both well away from the centred text.
    EXPECT_EQ(image.pixelColor(5, 12), QColor(0, 0, 128));
    EXPECT_EQ(image.pixelColor(295, 12), QColor(255, 255, 255));
    int red = 0;
    for (int x = 0; x < 300; x++)
        for (int y = 0; y < 24; y++) {
            // Smoothed glyph edges blend with the background, so near-red is counted instead of
            // exact red. White and yellow fail on green and the dark blue bar fails on red, so
            // only the text can match.
            const QColor c = image.pixelColor(x, y);
            if (c.red() > 200 && c.green() < 80 && c.blue() < 80) red++;
        }
    // "33%" is centred, right of the bar's end (at 99 pixels): drawn in the text colour.
    EXPECT_GT(red, 0);
}
