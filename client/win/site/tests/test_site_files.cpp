// The site operations' pieces without a site: names from a server joined inside a folder, files
// put in place whole, the save-folder test's text, the list answers, the comment records and
// the texts, actions and help topics of the server's warnings.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "site/site_files.h"
#include "site/site_reports.h"
#include "ui/strings.h"
#include "vqx_test.h"

namespace fs = std::filesystem;

namespace {

size_t sitefiles_entries(const fs::path &dir)
{
    size_t n = 0;
    for ([[maybe_unused]] const auto &e : fs::directory_iterator(dir))
        ++n;
    return n;
}

vqxc::warning_entry sitefiles_warning(uint16_t category, uint16_t kind, uint32_t id = 0,
                                      uint32_t sub_id = 0)
{
    vqxc::warning_entry w;
    w.category = category;
    w.kind = kind;
    w.id = id;
    w.sub_id = sub_id;
    return w;
}

} // namespace

// A name is joined only when each of its components is a plain name and the result, links
// resolved, stays inside the folder; subfolders only where the operation allows them.
TEST(SiteFiles, NamesFromTheServerStayInsideTheFolder)
{
    vqx_test::temp_dir dir{"sitefiles-join-"};
    const fs::path folder = dir.path() / "data";
    fs::create_directories(folder / "sub");
    fs::create_symlink(dir.path(), folder / "out");
    const struct {
        const char *name;
        bool subfolders;
        bool joined;
    } cases[] = {
        {"archiwum.fdb", false, true},
        {"sub/x.fdb", false, false},
        {"sub/x.fdb", true, true},
        {"nowy/x.jpg", true, true},
        {"../x.fdb", false, false},
        {"../x.fdb", true, false},
        {"sub/../../x.fdb", true, false},
        {"..", false, false},
        {".ukryty", false, false},
        {"a..b", false, false},
        {"a\\b", false, false},
        {"/etc/passwd", true, false},
        {"a//b", true, false},
        {"a/", true, false},
        {"", false, false},
        {"z\x01.fdb", false, false},
        {"z\x7f.fdb", false, false},
        // A link inside the folder that leads out of it.
        {"out/x.fdb", true, false},
        {"out", false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::string out = "untouched";
        EXPECT_EQ(SiteJoinInside(folder.string(), c.name, c.subfolders, &out), c.joined);
        if (c.joined)
            EXPECT_EQ(out, folder.string() + "/" + c.name);
        else
            EXPECT_EQ(out, "untouched");
    }
}

TEST(SiteFiles, SiteNamesBecomeOneFolderName)
{
    const struct {
        const char *site;
        const char *folder;
    } cases[] = {
        {"Zaklad", "Zaklad"},   {"Hala 2", "Hala 2"}, {"a/b", "a_b"},   {"..", "_."},
        {"../x", "_._x"},        {".x", "_x"},         {"a\\b", "a_b"},  {"", "_"},
        {"a\nb", "a_b"},        {"a..b", "a_.b"},     {"Łódź", "Łódź"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.site);
        const std::string name = SiteFolderName(c.site);
        EXPECT_EQ(name, c.folder);
        std::string out;
        EXPECT_TRUE(SiteJoinInside("/tmp", name, false, &out));
    }
}

// The file is replaced only by a complete write; a failed one leaves the old file and no
// partial file behind.
TEST(SiteFiles, FilesAreReplacedOnlyWhole)
{
    vqx_test::temp_dir dir{"sitefiles-whole-"};
    const fs::path path = dir.path() / "plik.fdb";
    std::ofstream(path) << "stary";
    int code = 0;
    EXPECT_EQ(SiteWriteFileWhole(path.string(),
                                 [](int fd) {
                                     EXPECT_EQ(write(fd, "pol", 3), 3);
                                     return 5;
                                 },
                                 &code),
              SITE_FILE_WRITE_FAILED);
    EXPECT_EQ(code, 5);
    EXPECT_EQ(vqx_test::read_file(path), "stary");
    EXPECT_EQ(sitefiles_entries(dir.path()), 1u);

    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(SiteWriteFileWhole(path.string(),
                                 [](int fd) { return write(fd, "nowy", 4) == 4 ? 0 : 1; }, &code),
              SITE_FILE_WRITTEN);
    EXPECT_EQ(vqx_test::read_file(path), "nowy");
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(sitefiles_entries(dir.path()), 1u);

    EXPECT_EQ(SiteWriteFileWhole((dir.path() / "brak" / "x").string(), [](int) { return 0; },
                                 &code),
              SITE_FILE_NO_TEMP);
}

// The save-folder answer: the steps' texts, "\r\n\r\n" between them, details after ": ";
// more than 8 steps shows nothing.
TEST(SiteFiles, SaveFolderAnswerText)
{
    struct step {
        uint8_t code;
        const char *detail;
    };
    const struct {
        const char *name;
        std::vector<step> steps;
        int count; // -1: the number of steps
        bool shown;
        const char *text;
    } cases[] = {
        {"one step", {{1, ""}}, -1, true, "Test zakończony pomyślnie"},
        {"details",
         {{3, "/mnt/kopie"}, {6, "brak miejsca"}, {1, ""}},
         -1,
         true,
         "Dodatkowy folder zapisu jest dostępny: /mnt/kopie\r\n\r\nBłąd kopiowania pliku: brak "
         "miejsca\r\n\r\nTest zakończony pomyślnie"},
        {"unknown code", {{9, "x"}, {8, ""}}, -1, true,
         ": x\r\n\r\nBłąd usuwania pliku w folderze zapisu"},
        {"no steps", {}, -1, true, ""},
        {"eight steps", std::vector<step>(8, {2, ""}), -1, true, nullptr},
        {"nine steps", {{1, ""}}, 9, false, nullptr},
        {"count 255", {}, 255, false, nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        uint8_t answer[VQXC_TEST_FOLDER_SIZE] = {};
        for (size_t i = 0; i < c.steps.size(); ++i) {
            std::strncpy(reinterpret_cast<char *>(answer + 128 * i), c.steps[i].detail, 127);
            answer[1024 + i] = c.steps[i].code;
        }
        const int count = c.count < 0 ? static_cast<int>(c.steps.size()) : c.count;
        answer[1032] = static_cast<uint8_t>(count);
        QString text = QStringLiteral("untouched");
        EXPECT_EQ(SiteSaveFolderText(answer, &text), c.shown);
        if (!c.shown)
            EXPECT_EQ(text, QStringLiteral("untouched"));
        else if (c.text != nullptr)
            EXPECT_EQ(text.toStdString(), c.text);
        else
            EXPECT_EQ(text.count(QStringLiteral("\r\n\r\n")), 7);
    }
}

// A list answer: the lines ended by "\n" up to the first empty one.
TEST(SiteFiles, ListAnswersAreCutIntoLines)
{
    const struct {
        std::string answer;
        QStringList lines;
    } cases[] = {
        {"a\nb\n\nc\n", {"a", "b"}},
        {"a\nb", {"a"}},
        {"", {}},
        {"\na\n", {}},
        {"jeden\r\ndwa\n", {"jeden\r", "dwa"}},
        {std::string("a\0b\nc\n", 6), {QString::fromUtf8("a\0b", 3), "c"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.answer);
        EXPECT_EQ(SiteSplitListAnswer(c.answer.data(), c.answer.size()), c.lines);
    }
    EXPECT_TRUE(SiteSplitListAnswer(nullptr, 4).isEmpty());
}

// A comment record keeps its time and at most 254 bytes of text, never half a character.
TEST(SiteFiles, CommentRecords)
{
    const QString long_text = QString(253, QLatin1Char('a')) + QStringLiteral("żb");
    const struct {
        QString text;
        QString stored;
    } cases[] = {
        {QStringLiteral("Przegląd pieca"), QStringLiteral("Przegląd pieca")},
        {QString(300, QLatin1Char('x')), QString(254, QLatin1Char('x'))},
        {long_text, QString(253, QLatin1Char('a'))},
        {QString(), QString()},
    };
    for (const auto &c : cases) {
        const site_comment_record_t r = SiteCommentRecord(1741352707u, c.text);
        EXPECT_EQ(SiteCommentTime(r), 1741352707u);
        EXPECT_EQ(SiteCommentText(r), c.stored);
        EXPECT_EQ(r.bytes[SITE_COMMENT_RECORD_SIZE - 1], 0);
    }
}

// The long-operation texts by kind, with the device's name or number for kinds 20 and 24.
TEST(SiteFiles, LongOperationTexts)
{
    site_warning_devices_t devices;
    devices.device_name = [](uint32_t device, QString *name) {
        if (device != 5)
            return false;
        *name = QStringLiteral("Piec");
        return true;
    };
    devices.function_text = [](uint32_t, uint32_t function) {
        return function == 3 ? QStringLiteral("odczyt pamięci") : QString();
    };
    const struct {
        uint16_t kind;
        uint32_t id, sub_id;
        const char *text; // after "Proszę czekać: "
    } cases[] = {
        {0, 0, 0, "Otwieranie bazy danych"},
        {3, 0, 0, "Tworzenie archiwum bazy danych"},
        {19, 0, 0, "Usuwamoe urządzenia"},
        {20, 1, 5, "Piec: sprawdzanie typu"},
        {20, 11, 5, "Piec: zatrzymywanie urządzeń"},
        {20, 12, 7, "dev7: Wywołanie komendy w urządzeniu"},
        {20, 2, 0, ": inicjacja drivera"},
        {21, 0, 0, "Zapis danych do bazy"},
        {24, 3, 5, "Piec:odczyt pamięci"},
        {24, 4, 5, "Piec:obsługa rozkazu"},
        {24, 3, 9, "dev9:obsługa rozkazu"},
        {29, 0, 0, "Tworzenie kopii archiwum"},
        {32, 0, 0, "Usuwanie plików na serwerze"},
        {33, 0, 0, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.kind);
        const QString text = SiteLongOperationText(
            sitefiles_warning(SITE_WARNING_LONG_OPERATION, c.kind, c.id, c.sub_id), devices);
        EXPECT_EQ(text.toStdString(), std::string("Proszę czekać: ") + c.text);
    }
}

// What a warning's action opens, and its help topic, by category and kind.
TEST(SiteFiles, WarningActionsAndHelpTopics)
{
    const struct {
        uint16_t category, kind;
        site_warning_action_kind_t action;
        int page;
        unsigned help;
    } cases[] = {
        {2, 7, SITE_WARNING_ACTION_ALARMS, 3, 666},
        {2, 11, SITE_WARNING_ACTION_ALARMS, 5, 681},
        {2, 17, SITE_WARNING_ACTION_ALARMS, 2, 663},
        {2, 1, SITE_WARNING_ACTION_ALARMS, 0, 406},
        {3, 4, SITE_WARNING_ACTION_MESSAGES, 0, 563},
        {4, 14, SITE_WARNING_ACTION_BASIC, 3, 378},
        {4, 8, SITE_WARNING_ACTION_NONE, 0, 814},
        {4, 10, SITE_WARNING_ACTION_NONE, 0, 815},
        {4, 18, SITE_WARNING_ACTION_NONE, 0, 918},
        {4, 20, SITE_WARNING_ACTION_NONE, 0, 4614},
        {4, 21, SITE_WARNING_ACTION_NONE, 0, 4615},
        {4, 1, SITE_WARNING_ACTION_NONE, 0, 813},
        {5, 0, SITE_WARNING_ACTION_CALIBRATIONS, 0, 810},
        {6, 3, SITE_WARNING_ACTION_NONE, 0, 816},
        {7, 15, SITE_WARNING_ACTION_BASIC, 2, 380},
        {7, 16, SITE_WARNING_ACTION_ADVANCED, 1, 483},
        {7, 1, SITE_WARNING_ACTION_NONE, 0, 813},
        {9, 0, SITE_WARNING_ACTION_NONE, 0, 813},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.category) + "/" + std::to_string(c.kind));
        const vqxc::warning_entry w = sitefiles_warning(c.category, c.kind);
        const site_warning_action_t a = SiteWarningAction(&w);
        EXPECT_EQ(a.kind, c.action);
        EXPECT_EQ(a.page, c.page);
        EXPECT_EQ(SiteWarningHelpContext(&w), 0x20000u + c.help);
    }
    EXPECT_EQ(SiteWarningAction(nullptr).kind, SITE_WARNING_ACTION_NONE);
    EXPECT_EQ(SiteWarningHelpContext(nullptr), 0x20000u + 813);
}
