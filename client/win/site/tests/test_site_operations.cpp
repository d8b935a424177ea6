// The site's operations against a real server (vqxdnt as a child on loopback ports chosen
// free): archive copies and camera files (commands 19 and 20) with the camera pictures pane
// over them, the PDF of a report sheet (55 and 51), the save-folder test (50), the list query
// (17) and comments of the logged data (44).
// Dialogs, message boxes, the save-file dialog and the file opener are scripted.
#include <gtest/gtest.h>

#include <QComboBox>

#include <filesystem>
#include <fstream>
#include <functional>
#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "client/last_error.h"
#include "client/site_exchange.h"
#include "common/sys/sync.h"
#include "common/sys/time.h"
#include "db/fdb/fdb.h"
#include "db/vqxdb.h"
#include "isql.h"
#include "local_time.h"
#include "site/site.h"
#include "site/site_alarm_actions.h"
#include "site/site_files.h"
#include "site/site_menu.h"
#include "site/site_reports.h"
#include "sitedlg/alarm_active_dialogs.h"
#include "ui/message_box.h"
#include "site/site_string_ids.h"
#include "ui/strings.h"
#include "site_engine_fixture.h"
#include "vqx_test.h"
#include "vqxc_server_child.h"
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include "controls/report_ctrl.h"
#include "site/site_config.h"
#include "sitedlg/log_messages_dialog.h"
#include "sitedlg/site_users_dialog.h"
#include "sitedlg/tests/site_users_read.h"
#include "sitedlg/site_disconnect_dialog.h"
#include "ui/dialog.h"
#include <QCoreApplication>
#include <QImage>
#include <QMdiArea>
#include <QSlider>
#include "data_file_write.h"
#include "logdata/camera_pictures.h"
#include "logdata/log_document.h"
#include "logdata/logdata_host.h"
#include "logdata/view_camera_image.h"
#include "site/site_documents.h"
#include "site/site_logdata_host.h"
#include "ui/doc_template.h"

namespace fs = std::filesystem;

namespace {

// The engine's archive and camera folders (they outlive the suite's child).
const fs::path &siteops_archive()
{
    static vqx_test::temp_dir dir{"siteops-archive-"};
    return dir.path();
}

const fs::path &siteops_camera()
{
    static vqx_test::temp_dir dir{"siteops-camera-"};
    return dir.path();
}

std::string siteops_pattern(size_t size, char seed)
{
    std::string out(size, '\0');
    for (size_t i = 0; i < size; ++i)
        out[i] = static_cast<char>(seed + i * 7 % 251);
    return out;
}

void siteops_write(const fs::path &path, const std::string &bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

size_t siteops_entries(const fs::path &dir)
{
    size_t n = 0;
    std::error_code ec;
    for ([[maybe_unused]] const auto &e : fs::directory_iterator(dir, ec))
        ++n;
    return n;
}

std::string siteops_boxes(const vqxw::message_box_script &boxes)
{
    std::string out;
    for (const auto &b : boxes.boxes())
        out += b.text.toStdString() + "|";
    return out;
}

vqxc_archive_file_t siteops_entry(const char *name, uint32_t marker = 1)
{
    vqxc_archive_file_t e{};
    e.size = marker;
    std::strncpy(e.name, name, sizeof e.name - 1);
    return e;
}

// A site whose n-th record write that adds is refused, as a server that fails would.
class siteops_site : public CSite {
public:
    int WriteLogRecord(const char *table, bool append, bool remove,
                       const site_comment_record_t &record) override
    {
        writes.push_back({append, remove, SiteCommentText(record)});
        if (append && ++appends == refuse_append)
            return vqxc_error(VQXC_E_SERVER, 0, "write refused for the test");
        return CSite::WriteLogRecord(table, append, remove, record);
    }
    struct write {
        bool append, remove;
        QString text;
    };
    std::vector<write> writes;
    int appends = 0;
    int refuse_append = 0;
};

class SiteOperationsEngine : public vqxc_test::engine_suite<SiteOperationsEngine> {
public:
    static vqxc_test::server_options options()
    {
        vqxc_test::server_options o;
        o.rows = {{"site", "name", "Zaklad"},
                  {"archive", "dir", siteops_archive().string()},
                  {"site", "dir_camera", siteops_camera().string()},
                  {"sheet/1", "id", "70000"},
                  {"sheet/1", "name", "Raport"},
                  {"sheet/1", "title", "Raport zmiany nocnej"}};
        return o;
    }

protected:
    SiteOperationsEngine() { engine_site_use_window(host_); }
    ~SiteOperationsEngine() override
    {
        site_archive_copy_dialog.clear();
        site_add_comment_dialog.clear();
        site_modify_comment_dialog.clear();
        SiteSetSaveFileChooser({});
        SiteSetFileOpener({});
        release();
    }
    void connect()
    {
        auto site = std::make_unique<siteops_site>();
        site->SetHost(&host_);
        site->SetParts(&parts_);
        site->SetId(1);
        const std::string digest = vqxc_test::password_digest("haslo");
        ASSERT_TRUE(site->Init("Zaklad", "Hala", server_->local_path().c_str(), "adm",
                               digest.c_str(), SITE_CONNECT_MANUAL, false));
        vqxw::message_box_script boxes;
        ASSERT_TRUE(site->Connect(false)) << siteops_boxes(boxes) << server_->output();
        site_ = std::move(site);
    }
    void release()
    {
        std::unique_ptr<CSite> base(site_.release());
        engine_site_release(base, parts_);
    }
    fs::path data_dir() const { return host_.paths[VQXS_PATH_DATA]; }

    engine_site_host host_{"siteops-home-"};
    // The document templates the site's windows open from (the camera pane's test sets them).
    engine_site_documents<> ids_;
    CSiteMenuParts parts_{ids_};
    std::unique_ptr<siteops_site> site_;
};

} // namespace

// The archive list and copy: an empty archive says so; the dialog gets the server's files and
// an unticked one is not copied; an existing local file is replaced only after Yes; without
// the dialog the operation does nothing.
TEST_F(SiteOperationsEngine, ArchiveCopyOfTheTickedFiles)
{
    for (const auto &e : fs::directory_iterator(siteops_archive()))
        fs::remove_all(e.path());
    connect();
    std::vector<std::string> listed;
    site_archive_copy_dialog.set([&](QWidget *, CSite &, std::vector<vqxc_archive_file_t> &files) {
        listed.clear();
        for (auto &f : files) {
            listed.emplace_back(f.name);
            if (listed.back() == "b.fdb") f.size = 0;
        }
        return true;
    });
    {
        vqxw::message_box_script boxes;
        EXPECT_TRUE(site_->Files().ArchiveFileTransfer());
        ASSERT_EQ(boxes.boxes().size(), 1u) << siteops_boxes(boxes);
        EXPECT_EQ(boxes.boxes()[0].text, vqxw::load_string(vqxw::IDS_SITE_ARCHIVE_EMPTY));
        EXPECT_TRUE(listed.empty());
    }
    const std::string a = siteops_pattern(1500000, 'a');
    siteops_write(siteops_archive() / "a.fdb", a);
    siteops_write(siteops_archive() / "b.fdb", "bbb");
    siteops_write(data_dir() / "a.fdb", "stary");
    const std::string local = (data_dir() / "a.fdb").string();
    {
        vqxw::message_box_script boxes({vqxw::IDNO});
        EXPECT_TRUE(site_->Files().ArchiveFileTransfer()) << siteops_boxes(boxes);
        EXPECT_EQ(listed, (std::vector<std::string>{"a.fdb", "b.fdb"}));
        ASSERT_EQ(boxes.boxes().size(), 1u) << siteops_boxes(boxes);
        EXPECT_EQ(boxes.boxes()[0].text,
                  vqxw::format_string(vqxw::IDS_SITE_FILE_EXISTS_ASK,
                                      QString::fromStdString(local)));
        EXPECT_EQ(vqx_test::read_file(local), "stary");
    }
    {
        vqxw::message_box_script boxes({vqxw::IDYES});
        EXPECT_TRUE(site_->Files().ArchiveFileTransfer()) << siteops_boxes(boxes);
        EXPECT_EQ(boxes.boxes().size(), 1u) << siteops_boxes(boxes);
    }
    int status = -1;
    vqx_test::command_output("cmp '" + local + "' '" + (siteops_archive() / "a.fdb").string() + "'",
                             &status);
    EXPECT_EQ(status, 0);
    EXPECT_FALSE(fs::exists(data_dir() / "b.fdb"));
    EXPECT_EQ(siteops_entries(data_dir()), 1u);

    // The site menu's archive command runs the same transfer.
    CSiteMenu *menu = parts_.MenuOf(*site_);
    ASSERT_NE(menu, nullptr);
    int archive_id = 0;
    for (int id : menu->SiteMenuIds()) {
        const CSiteMapItem *item = menu->FindMenuItem(id);
        if (item != nullptr && item->command == SITE_CMD_ARCHIVE_TRANSFER)
            archive_id = id;
    }
    ASSERT_NE(archive_id, 0);
    listed.clear();
    {
        vqxw::message_box_script boxes({vqxw::IDNO});
        EXPECT_TRUE(site_->OnCommand(archive_id));
        EXPECT_EQ(listed.size(), 2u) << siteops_boxes(boxes);
    }

    site_archive_copy_dialog.clear();
    vqxw::message_box_script boxes;
    EXPECT_FALSE(site_->Files().ArchiveFileTransfer());
    EXPECT_TRUE(boxes.boxes().empty());
}

// A copy that fails keeps the old local file and leaves nothing beside it; names of a server
// answer that would leave the data folder are refused before anything is written.
TEST_F(SiteOperationsEngine, FailedCopiesAndRefusedNamesWriteNothing)
{
    connect();
    siteops_write(data_dir() / "brak.fdb", "stary");
    {
        vqxw::message_box_script boxes({vqxw::IDYES, vqxw::IDOK});
        EXPECT_FALSE(site_->Files().CopyArchiveFiles({siteops_entry("brak.fdb")}));
        // The question, then the site's error box.
        EXPECT_EQ(boxes.boxes().size(), 2u) << siteops_boxes(boxes);
        EXPECT_EQ(vqx_test::read_file(data_dir() / "brak.fdb"), "stary");
        EXPECT_EQ(siteops_entries(data_dir()), 1u);
    }
    siteops_write(siteops_archive() / "dobry.fdb", "dobry");
    for (const char *name : {"../ucieczka.fdb", "sub/x.fdb", "..", ".ukryty.fdb", "a\\b.fdb"}) {
        SCOPED_TRACE(name);
        vqxw::message_box_script boxes;
        // The entry after the refused one is not copied either: the copy stops there.
        EXPECT_FALSE(
            site_->Files().CopyArchiveFiles({siteops_entry(name), siteops_entry("dobry.fdb")}));
        ASSERT_EQ(boxes.boxes().size(), 1u) << siteops_boxes(boxes);
        EXPECT_TRUE(
            boxes.boxes()[0].text.startsWith(QStringLiteral("Serwer podał niedozwoloną")));
    }
    EXPECT_FALSE(fs::exists(data_dir().parent_path() / "ucieczka.fdb"));
    EXPECT_FALSE(fs::exists(data_dir() / "dobry.fdb"));
    EXPECT_EQ(siteops_entries(data_dir()), 1u);
    // An unticked entry is passed over.
    vqxw::message_box_script boxes;
    EXPECT_TRUE(site_->Files().CopyArchiveFiles(
        {siteops_entry("../ucieczka.fdb", 0), siteops_entry("dobry.fdb")}));
    EXPECT_EQ(vqx_test::read_file(data_dir() / "dobry.fdb"), "dobry");
}

// A camera picture lands in the site's camera folder as the engine holds it; other folders,
// names leaving the folder and a failed download write nothing.
TEST_F(SiteOperationsEngine, CameraFileIntoTheSiteCameraFolder)
{
    connect();
    const std::string picture = siteops_pattern(70000, 'j');
    siteops_write(siteops_camera() / "kamera1.jpg", picture);
    const fs::path folder = fs::path(host_.paths[VQXS_PATH_CAMERA]) / "Zaklad";
    EXPECT_EQ(site_->Files().GetCameraFolder(), folder.string());
    ASSERT_TRUE(site_->Files().DownloadServerFile(1, "kamera1.jpg")) << server_->output();
    int status = -1;
    vqx_test::command_output("cmp '" + (folder / "kamera1.jpg").string() + "' '" +
                                 (siteops_camera() / "kamera1.jpg").string() + "'",
                             &status);
    EXPECT_EQ(status, 0);

    siteops_write(folder / "brak.jpg", "stary");
    vqxw::message_box_script boxes;
    EXPECT_FALSE(site_->Files().DownloadServerFile(1, "brak.jpg"));
    EXPECT_EQ(vqx_test::read_file(folder / "brak.jpg"), "stary");
    EXPECT_FALSE(site_->Files().DownloadServerFile(0, "kamera1.jpg"));
    EXPECT_FALSE(site_->Files().DownloadServerFile(1, "../kamera1.jpg"));
    EXPECT_FALSE(site_->Files().DownloadServerFile(1, "a/../../kamera1.jpg"));
    EXPECT_FALSE(site_->Files().DownloadServerFile(1, nullptr));
    EXPECT_FALSE(fs::exists(folder.parent_path() / "kamera1.jpg"));
    EXPECT_EQ(siteops_entries(folder), 2u);
    EXPECT_TRUE(boxes.boxes().empty()) << siteops_boxes(boxes);

    site_->Disconnect(false);
    EXPECT_FALSE(site_->Files().DownloadServerFile(1, "kamera1.jpg"));
}

// The report sheet's PDF replaces the chosen file and is opened; a sheet the server cannot
// render shows the error box and leaves the old file as it was.
TEST_F(SiteOperationsEngine, ReportSheetPdfBesideAnOldFile)
{
    connect();
    vqx_test::temp_dir dir{"siteops-pdf-"};
    const fs::path file = dir.path() / "raport.pdf";
    siteops_write(file, "stary raport");
    std::vector<QString> offered, opened;
    SiteSetSaveFileChooser([&](QWidget *, const QString &filter, const QString &suffix) {
        EXPECT_EQ(filter.toStdString(), "PDF file (*.pdf)");
        EXPECT_EQ(suffix.toStdString(), "pdf");
        offered.push_back(filter);
        return QString::fromStdString(file.string());
    });
    SiteSetFileOpener([&](const QString &path) {
        opened.push_back(path);
        return true;
    });
    {
        vqxw::message_box_script boxes;
        site_->Reports().MakeSheetReport(70000);
        EXPECT_TRUE(boxes.boxes().empty()) << siteops_boxes(boxes) << server_->output();
    }
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].toStdString(), file.string());
    const std::string text = vqx_test::command_output("pdftotext '" + file.string() + "' -");
    EXPECT_NE(text.find("Raport zmiany nocnej"), std::string::npos) << text;
    EXPECT_EQ(siteops_entries(dir.path()), 1u);

    siteops_write(file, "stary raport");
    {
        vqxw::message_box_script boxes({vqxw::IDOK});
        site_->Reports().MakeSheetReport(70099);
        EXPECT_EQ(boxes.boxes().size(), 1u) << siteops_boxes(boxes);
    }
    EXPECT_EQ(offered.size(), 2u);
    EXPECT_EQ(opened.size(), 1u);
    EXPECT_EQ(vqx_test::read_file(file), "stary raport");
    EXPECT_EQ(siteops_entries(dir.path()), 1u);

    // Saved, but nothing opens PDF files here: a box says so and where the file is.
    SiteSetFileOpener([&](const QString &path) {
        opened.push_back(path);
        return false;
    });
    {
        vqxw::message_box_script boxes({vqxw::IDOK});
        site_->Reports().MakeSheetReport(70000);
        ASSERT_EQ(boxes.boxes().size(), 1u) << siteops_boxes(boxes);
        EXPECT_EQ(boxes.boxes()[0].text,
                  QStringLiteral("Plik został zapisany:\n%1\n\nNie udało się go otworzyć: w systemie "
                                 "brak programu do przeglądania plików tego rodzaju.")
                      .arg(QString::fromStdString(file.string())));
    }
    EXPECT_EQ(opened.size(), 2u);
    EXPECT_NE(vqx_test::read_file(file), "stary raport");
}

// The save dialog starts in the folder of the last file it gave while that folder is there,
// else in the documents folder, else at home; never in the program's working folder.
TEST(SiteSaveFile, StartsInTheLastFolderOrTheDocuments)
{
    vqx_test::temp_dir dir{"siteops-start-"};
    const QString root = QString::fromStdString(dir.path().string());
    fs::create_directories(dir.path() / "ostatni");
    fs::create_directories(dir.path() / "Dokumenty");
    const QString last = root + "/ostatni", documents = root + "/Dokumenty", home = root;
    struct start_case {
        const char *name;
        QString last, documents, proposed, want;
    };
    const start_case cases[] = {
        {"the last folder", last, documents, "VQX_1.pdf", last + "/VQX_1.pdf"},
        {"none used yet", QString(), documents, "VQX_1.pdf", documents + "/VQX_1.pdf"},
        {"the last folder is gone", root + "/usuniety", documents, "a.pdf", documents + "/a.pdf"},
        {"no documents folder", QString(), root + "/brak", "a.pdf", home + "/a.pdf"},
        {"no name proposed", last, documents, QString(), last},
    };
    for (const start_case &c : cases)
        EXPECT_EQ(SiteSaveStartPath(c.last, c.documents, home, c.proposed).toStdString(),
                  c.want.toStdString())
            << c.name;

    // The folder of the file a dialog gave is where the next one starts.
    SiteSetSaveFileChooser([&](QWidget *, const QString &, const QString &) {
        return last + "/raport.pdf";
    });
    EXPECT_EQ(SiteChooseSaveFile(nullptr, QStringLiteral("PDF file (*.pdf)"), QStringLiteral("pdf"),
                                 QStringLiteral("VQX_1.pdf")),
              last + "/raport.pdf");
    SiteSetSaveFileChooser({});
    EXPECT_EQ(SiteSaveFileStart(QStringLiteral("VQX_2.pdf")), last + "/VQX_2.pdf");
}

// The save-folder test shows the server's steps as one information text; the list query cuts
// the server's answer into lines, and a list the server does not know shows the error box;
// the ODBC test gives the server's refusal of a data source it does not have.
TEST_F(SiteOperationsEngine, SaveFolderTestAndListQuery)
{
    connect();
    uint8_t answer[VQXC_TEST_FOLDER_SIZE] = {};
    ASSERT_EQ(vqxc_cmd_test_folder(site_->channel(), nullptr, answer), 0) << server_->output();
    QString expected;
    ASSERT_TRUE(SiteSaveFolderText(answer, &expected));
    EXPECT_FALSE(expected.isEmpty());
    {
        vqxw::message_box_script boxes;
        EXPECT_TRUE(site_->Files().TestSaveFolder());
        ASSERT_EQ(boxes.boxes().size(), 1u);
        EXPECT_EQ(boxes.boxes()[0].text, expected);
        EXPECT_EQ(boxes.boxes()[0].type & 0xF0, vqxw::MB_ICONINFORMATION);
    }
    QStringList lines{QStringLiteral("stare")};
    {
        vqxw::message_box_script boxes;
        EXPECT_TRUE(site_->Config().QueryTextList(3, 0, "", lines, nullptr, false));
        EXPECT_EQ(lines, QStringList{QStringLiteral("smtp")});
        EXPECT_TRUE(boxes.boxes().empty());
    }
    vqxw::message_box_script boxes({vqxw::IDOK});
    EXPECT_FALSE(site_->Config().QueryTextList(99, 0, "", lines, nullptr, false));
    EXPECT_TRUE(lines.isEmpty());
    EXPECT_EQ(boxes.boxes().size(), 1u);
    // The ODBC test answers the server's result, without a box.
    const char *settings[6] = {"brak-zrodla", "u", "p", "db", "ws", "pre_"};
    EXPECT_EQ(site_->Config().TestOdbc(settings), VQXC_E_SERVER);
    EXPECT_EQ(boxes.boxes().size(), 1u);
}

// A comment added through the dialog (its target preselected, its time kept) and changed (the
// old time, the new text); a change whose new record the server refuses writes the old one
// back and says so. The engine's database file holds the one comment at the end.
TEST_F(SiteOperationsEngine, CommentsAddedChangedAndKeptOnARefusedWrite)
{
    connect();
    const int32_t when = static_cast<int32_t>(sys_time_now()) - 600;
    std::vector<site_comment_form_t> seen;
    QString next_text;
    bool next_remove = false;
    const auto dialog = [&](QWidget *, CSite &, site_comment_form_t &form) {
        seen.push_back(form);
        form.text = next_text;
        form.remove = next_remove;
        return true;
    };
    site_add_comment_dialog.set(dialog);
    site_modify_comment_dialog.set(dialog);
    const auto stored = [&](const std::string &table) {
        vqxc_cache_result_t out;
        EXPECT_EQ(site_->LogData().GetCacheTableData(SITE_COMMENT_TABLE_TYPE, table.c_str(),
                                                     when - 10, when + 10, SITE_COMMENT_RECORD_SIZE,
                                                     &out),
                  0);
        std::vector<std::pair<uint32_t, QString>> rows;
        for (uint32_t i = 0; i < out.count; ++i) {
            site_comment_record_t r;
            std::memcpy(r.bytes, out.records.data() + size_t{i} * out.record_size,
                        SITE_COMMENT_RECORD_SIZE);
            rows.emplace_back(SiteCommentTime(r), SiteCommentText(r));
        }
        return rows;
    };
    using rows_t = std::vector<std::pair<uint32_t, QString>>;

    QString target = QStringLiteral("Piec/uwagi");
    next_text = QStringLiteral("Przegląd pieca");
    {
        vqxw::message_box_script boxes;
        ASSERT_TRUE(site_->Reports().AddComment(5, &target, when))
            << siteops_boxes(boxes) << server_->output();
    }
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].device, 5u);
    EXPECT_EQ(seen[0].target, QStringLiteral("Piec/uwagi"));
    EXPECT_EQ(seen[0].time, when);
    EXPECT_EQ(target, QStringLiteral("Zaklad/Piec/uwagi"));
    const std::string table = target.toStdString();
    EXPECT_EQ(stored(table), (rows_t{{when, QStringLiteral("Przegląd pieca")}}));

    // Changing only the text keeps the time.
    next_text = QStringLiteral("Przegląd pieca i kotła");
    {
        vqxw::message_box_script boxes;
        EXPECT_TRUE(site_->Reports().ModifyComment(
            target, SiteCommentRecord(when, QStringLiteral("Przegląd pieca"))))
            << siteops_boxes(boxes);
        EXPECT_TRUE(boxes.boxes().empty()) << siteops_boxes(boxes);
    }
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].target, QStringLiteral("Piec/uwagi"));
    EXPECT_EQ(seen[1].text, QStringLiteral("Przegląd pieca"));
    EXPECT_EQ(stored(table), (rows_t{{when, QStringLiteral("Przegląd pieca i kotła")}}));

    // The server refuses the new record: the old one is written back, then message 3746.
    site_->writes.clear();
    site_->appends = 0;
    site_->refuse_append = 1;
    next_text = QStringLiteral("nie zapisze się");
    {
        vqxw::message_box_script boxes({vqxw::IDOK, vqxw::IDOK});
        EXPECT_FALSE(site_->Reports().ModifyComment(
            target, SiteCommentRecord(when, QStringLiteral("Przegląd pieca i kotła"))));
        ASSERT_EQ(boxes.boxes().size(), 2u) << siteops_boxes(boxes);
        EXPECT_EQ(boxes.boxes()[1].text, vqxw::load_string(vqxw::IDS_SITE_COMMENT_WRITE_ERROR));
    }
    ASSERT_EQ(site_->writes.size(), 3u);
    EXPECT_TRUE(site_->writes[0].remove);
    EXPECT_EQ(site_->writes[2].text, QStringLiteral("Przegląd pieca i kotła"));
    EXPECT_EQ(stored(table), (rows_t{{when, QStringLiteral("Przegląd pieca i kotła")}}));
    site_->refuse_append = 0;

    // As the engine's database file holds it.
    release();
    const std::string file = [&] {
        std::error_code ec;
        for (const auto &e : fs::recursive_directory_iterator(server_->dir(), ec))
            if (e.path().filename() == "cache_fdb.dat")
                return e.path().string();
        return std::string();
    }();
    ASSERT_FALSE(file.empty());
    server_->stop();
    const std::string work = host_.dir.path().string();
    std::string out = vqx_test::isql(file,
                                     "SELECT 'ID=' || id || '|' FROM tables WHERE type = 17 AND "
                                     "name = '" + table + "';",
                                     work, vqxdb_fdb_default_password());
    std::smatch m;
    const bool found = std::regex_search(out, m, std::regex("ID=([0-9]+)\\|"));
    if (found)
        out = vqx_test::isql(file, "SELECT 'N=' || COUNT(*) || '|' FROM table" + m[1].str() + ";",
                             work, vqxdb_fdb_default_password());
    ASSERT_TRUE(server_->start()) << server_->output();
    ASSERT_TRUE(found) << out;
    EXPECT_NE(out.find("N=1|"), std::string::npos) << out;
}


// The users logged in to the server (command 13) in their dialog, and the server's messages
// (command 22) read with the level the user picks and acknowledged (command 23) without a
// reload, through the dialogs the site registers.
TEST_F(SiteOperationsEngine, UsersListAndServerMessages)
{
    SiteSetServerDialogs();
    connect();
    std::vector<std::string> users;
    {
        vqxw::dialog_script script{vqxw::dialog_script::run()
                                       .look([&](vqxw::dialog &d) { site_users_read(d, users); })
                                       .press(vqxw::IDOK)};
        vqxw::message_box_script boxes;
        EXPECT_TRUE(site_->Config().ShowUserList(nullptr));
        ASSERT_EQ(script.dialogs().size(), 1u);
        EXPECT_EQ(script.dialogs()[0].template_id, CDialogSiteUserList::IDD);
        EXPECT_TRUE(boxes.boxes().empty());
    }
    // The site and the suite's two channels.
    EXPECT_EQ(std::count(users.begin(), users.end(), "adm"), 2) << ::testing::PrintToString(users);
    EXPECT_EQ(std::count(users.begin(), users.end(), "ola"), 1) << ::testing::PrintToString(users);

    std::vector<int> counts;
    std::vector<QString> first_texts;
    const auto note = [&](vqxw::dialog &d) {
        auto *list = d.Control<QTableWidget>(CDialogLogMessages::IDC_LIST);
        counts.push_back(list->rowCount());
        first_texts.push_back(list->rowCount() > 0 && list->item(0, 2) != nullptr ? list->item(0, 2)->text() : QString());
    };
    vqxw::dialog_script script{vqxw::dialog_script::run()
                                   .look(note)
                                   .look([](vqxw::dialog &d) {
                                       // "Informacje": everything down to information.
                                       d.Control<QComboBox>(CDialogLogMessages::IDC_LEVEL)->setCurrentIndex(4);
                                   })
                                   .look(note)
                                   .press(CDialogLogMessages::IDC_ACK)
                                   .look(note)
                                   .press(CDialogLogMessages::IDC_REFRESH)
                                   .look(note)
                                   .press(vqxw::IDOK)};
    vqxw::message_box_script boxes;
    EXPECT_TRUE(site_->Config().ShowServerMessages());
    ASSERT_EQ(script.dialogs().size(), 1u);
    for (const auto &b : boxes.boxes())
        ADD_FAILURE() << b.text.toStdString();
    ASSERT_EQ(counts.size(), 4u);
    EXPECT_GE(counts[1], counts[0]);
    EXPECT_GT(counts[1], 0) << "the engine logs its start at the information level";
    EXPECT_EQ(counts[2], counts[1]) << "acknowledging does not reload";
    EXPECT_EQ(first_texts[2], first_texts[1]);
    EXPECT_GE(counts[3], 0);
}

// The notice of a disconnection another user asked for: the countdown the poll thread reads
// from the server, its abort (command 38) and the release as the server reports it then.
TEST_F(SiteOperationsEngine, DisconnectionNoticeWithAbort)
{
    SiteSetServerDialogs();
    auto site = std::make_unique<siteops_site>();
    site->SetHost(&host_);
    site->SetParts(&parts_);
    site->SetId(1);
    const std::string digest = vqxc_test::password_digest("haslo");
    ASSERT_TRUE(site->Init("Zaklad", "Hala", server_->local_path().c_str(), "ola", digest.c_str(),
                           SITE_CONNECT_MANUAL, false));
    {
        vqxw::message_box_script boxes;
        ASSERT_TRUE(site->Connect(false)) << siteops_boxes(boxes);
    }
    site_ = std::move(site);
    ASSERT_EQ(vqxc_cmd_disconnect_users(&admin_, nullptr), 0);
    ASSERT_TRUE(vqx_test::wait_until([&] { return SiteDisconnectSnapshot(*site_).state == 1; }));
    const site_disconnect_snapshot_t before = SiteDisconnectSnapshot(*site_);
    EXPECT_FALSE(before.others);
    EXPECT_EQ(before.holder, QStringLiteral("adm"));
    EXPECT_GT(before.seconds, 0);

    QString text, holder;
    bool abort_enabled = false;
    vqxw::dialog_script script{vqxw::dialog_script::run()
                                   .look([&](vqxw::dialog &d) {
                                       text = d.Control<QLabel>(CDialogSiteDisconnect::IDC_TEXT)->text();
                                       holder = d.Control<QLineEdit>(CDialogSiteDisconnect::IDC_HOLDER)->text();
                                       abort_enabled = d.Control<QWidget>(CDialogSiteDisconnect::IDC_ABORT)->isEnabled();
                                   })
                                   .press(CDialogSiteDisconnect::IDC_ABORT)
                                   .press(vqxw::IDOK)};
    vqxw::message_box_script boxes;
    site_->OfferDisconnect();
    ASSERT_EQ(script.dialogs().size(), 1u);
    EXPECT_EQ(script.dialogs()[0].template_id, CDialogSiteDisconnect::IDD);
    EXPECT_EQ(script.dialogs()[0].refused, 1) << "the abort leaves the notice open";
    EXPECT_EQ(script.dialogs()[0].result, vqxw::IDOK);
    EXPECT_TRUE(text.startsWith(QStringLiteral("Uwaga! Za "))) << text.toStdString();
    EXPECT_TRUE(text.endsWith(QStringLiteral(" sekund nastąpi rozłączenie z serwerem ") + site_->GetDisplayName() +
                              QStringLiteral(".")))
        << text.toStdString();
    EXPECT_EQ(holder, QStringLiteral("adm"));
    EXPECT_TRUE(abort_enabled);
    for (const auto &b : boxes.boxes())
        ADD_FAILURE() << b.text.toStdString();
    // The server released the lease on the site's word: the notice says who aborted it.
    const bool released = vqx_test::wait_until([&] { return SiteDisconnectSnapshot(*site_).state == 2; });
    if (!released)
        vqxc_cmd_disconnect_session(&admin_, nullptr);
    ASSERT_TRUE(released);
    EXPECT_EQ(SiteDisconnectSnapshot(*site_).releaser, QStringLiteral("ola"));
    bool enabled = true;
    EXPECT_EQ(CDialogSiteDisconnect::NoticeText(SiteDisconnectSnapshot(*site_), site_->GetDisplayName(), &enabled),
              QStringLiteral("Rozłączanie serwera %1 zostało przerwane przez użytkownika ola.").arg(site_->GetDisplayName()));
    EXPECT_FALSE(enabled);
    // No countdown any more: no notice.
    site_->OfferDisconnect();
    EXPECT_EQ(script.dialogs().size(), 1u);
}

namespace {

// A site of an engine with a variable alarm ("Piec": the user variable "T" above 25).
class SiteAlarmsEngine : public engine_site_suite<SiteAlarmsEngine> {
public:
    static vqxc_test::server_options options()
    {
        vqxc_test::server_options o;
        o.rows = engine_site_rows_with_t({{"alarm/action/42", "type", "var"},
                                          {"alarm/action/42", "alarm_name", "Piec"},
                                          {"alarm/action/42", "var_name", "T"},
                                          {"alarm/action/42", "var_cond", ">"},
                                          {"alarm/action/42", "var_value", "25"},
                                          {"alarm/action/42", "var_hysteresis", "0"}});
        return o;
    }

protected:
    SiteAlarmsEngine() : engine_site_suite("sitealarms-home-") {}

    // The active alarms the site's table holds, walked as the active-alarm views walk it.
    std::vector<vqx_alarm_active_rec_t> active()
    {
        std::vector<vqx_alarm_active_rec_t> out;
        EXPECT_EQ(site_->Alarms().LockActiveAlarms(), 0);
        site_active_alarm_iter_t it;
        for (const vqx_alarm_active_rec_t *a = site_->Alarms().FirstActiveAlarm(it); a != nullptr;
             a = site_->Alarms().NextActiveAlarm(it))
            out.push_back(*a);
        EXPECT_EQ(site_->Alarms().UnlockActiveAlarms(), 0);
        return out;
    }
};

} // namespace

// An alarm of the engine deferred (31), terminated (34) and removed (30) through the site; a
// refused command shows the error box. The six output tests reach the engine's alarm
// manager without a dialog or a box.
TEST_F(SiteAlarmsEngine, ActiveAlarmCommandsAndOutputTests)
{
    site_ = engine_site_connect(*server_, host_, parts_, "adm");
    ASSERT_TRUE(site_->IsConnected());
    // 30.0 in tenths of a degree.
    const uint8_t hot[VQXC_VARIABLE_VALUE_SIZE] = {300 & 0xff, 300 >> 8, 0, 0, 0};
    ASSERT_EQ(site_->Screens().SetVariable("T", hot, true), 0) << server_->output();
    ASSERT_TRUE(vqx_test::wait_until([&] {
        for (const auto &a : active())
            if (std::string(a.name) == "Piec")
                return true;
        return false;
    })) << server_->output();
    uint32_t id = 0;
    for (const auto &a : active())
        if (std::string(a.name) == "Piec")
            id = a.id;
    ASSERT_NE(id, 0u);
    EXPECT_TRUE(site_->Alarms().AnyAlarmOn());
    // The poll took note of the new alarm (its warning): nothing new is left to acknowledge.
    EXPECT_TRUE(vqx_test::wait_until([&] { return !site_->Alarms().HasNewAlarms(); }));
    EXPECT_NE(site_->Alarms().GetActiveAlarmsRevision(), 0u);
    vqx_alarm_action_rec_t action{};
    ASSERT_TRUE(site_->Alarms().FindAlarmAction("Piec", &action));
    EXPECT_EQ(action.id, 42u);
    EXPECT_FALSE(site_->Alarms().FindAlarmAction("Brak", &action));
    EXPECT_NE(site_->Alarms().GetAlarmActionsRevision(), 0u);
    ASSERT_EQ(site_->Alarms().LockAlarmActions(), 0);
    site_alarm_action_iter_t actions;
    size_t action_count = 0;
    for (const vqx_alarm_action_rec_t *a = site_->Alarms().FirstAlarmAction(actions); a != nullptr;
         a = site_->Alarms().NextAlarmAction(actions))
        ++action_count;
    EXPECT_EQ(site_->Alarms().UnlockAlarmActions(), 0);
    EXPECT_EQ(action_count, 1u);

    vqxw::message_box_script boxes;
    site_alarm_request_t request;
    request.alarms = {id};
    request.seconds = 600;
    request.comment = QStringLiteral("Sprawdzone przez zmianę");
    EXPECT_TRUE(site_->Alarms().AlarmDefer(request)) << server_->output();
    ASSERT_TRUE(vqx_test::wait_until([&] {
        for (const auto &a : active())
            if (a.id == id)
                return a.postpone_end > 0 && std::string(a.comment) == "Sprawdzone przez zmianę";
        return false;
    })) << server_->output();
    EXPECT_TRUE(site_->Alarms().AlarmDisable(request)) << server_->output();
    EXPECT_TRUE(site_->Alarms().AlarmRemove(request)) << server_->output();
    EXPECT_TRUE(boxes.boxes().empty()) << siteops_boxes(boxes);

    const struct {
        const char *name;
        std::function<int()> run;
    } tests[] = {
        {"device", [&] { return site_->Alarms().TestAlarmDevice("Piec"); }},
        {"variable", [&] { return site_->Alarms().TestAlarmVariable("Piec"); }},
        {"database", [&] { return site_->Alarms().TestAlarmDatabase("Piec"); }},
        {"list", [&] { return site_->Alarms().TestAlarmList("Piec", true); }},
        {"periodical report", [&] { return site_->Alarms().TestAlarmPeriodicalReport("Piec"); }},
        {"log", [&] { return site_->Alarms().TestAlarmLog("Piec"); }},
    };
    for (const auto &t : tests) {
        SCOPED_TRACE(t.name);
        EXPECT_EQ(t.run(), 0) << server_->output();
    }
    EXPECT_TRUE(boxes.boxes().empty()) << siteops_boxes(boxes);

    // An alarm the engine does not have.
    vqxw::message_box_script refused({vqxw::IDOK});
    request.alarms = {id + 1000};
    EXPECT_FALSE(site_->Alarms().AlarmDefer(request));
    EXPECT_EQ(refused.boxes().size(), 1u);
}

// The operator's actions on the engine's active alarm, through their dialogs and the site's
// sender: deferred for "10 minut", switched off with a comment of 499 characters once one of
// 500 was refused, then removed; the buttons follow the entry's state on the way.
TEST_F(SiteAlarmsEngine, OperatorActionsThroughTheirDialogs)
{
    site_ = engine_site_connect(*server_, host_, parts_, "adm");
    ASSERT_TRUE(site_->IsConnected());
    // A fresh alarm: the variable falls below the threshold and rises above it again. The
    // engine evaluates its alarms in rounds of at most half a second and an alarm switched off
    // by hand (the suite's other test) comes back only after a round saw the condition end, so
    // the value stays 1.2 s in each phase until a round has seen both.
    const uint8_t cold[VQXC_VARIABLE_VALUE_SIZE] = {200, 0, 0, 0, 0};
    const uint8_t hot[VQXC_VARIABLE_VALUE_SIZE] = {300 & 0xff, 300 >> 8, 0, 0, 0};
    auto piec_on = [&](uint32_t *id) {
        for (const auto &a : active())
            if (std::string(a.name) == "Piec" && a.state == ALARM_ACTIVE_ON) {
                *id = a.id;
                return true;
            }
        return false;
    };
    uint32_t id = 0;
    const auto start = std::chrono::steady_clock::now();
    int written = -1; // 0 cold, 1 hot
    ASSERT_TRUE(vqx_test::wait_until(
        [&] {
            if (written == 1 && piec_on(&id))
                return true;
            const int phase = static_cast<int>((std::chrono::steady_clock::now() - start) /
                                               std::chrono::milliseconds(1200)) % 2;
            if (phase != written) {
                EXPECT_EQ(site_->Screens().SetVariable("T", phase == 1 ? hot : cold, true), 0);
                written = phase;
            }
            return false;
        },
        std::chrono::seconds(30)))
        << server_->output();
    auto entry = [&]() -> std::optional<vqx_alarm_active_rec_t> {
        return SiteActiveAlarmRows(site_->Alarms(), {id}).front().entry;
    };
    CSiteAlarmSender sender(site_->Alarms());
    vqxw::message_box_script boxes;

    std::vector<active_alarm_row_t> rows = SiteActiveAlarmRows(site_->Alarms(), {id});
    alarm_action_buttons_t buttons = AlarmActionButtons(rows, 1, 1);
    EXPECT_TRUE(buttons.defer);
    EXPECT_TRUE(buttons.switch_off);
    EXPECT_FALSE(buttons.remove);
    {
        vqxw::dialog_script script{vqxw::dialog_script::run()
                                       .check(CDialogAlarmActiveDeferment::IDC_ENABLED, true)
                                       .look([](vqxw::dialog &d) {
                                           d.Control<QComboBox>(CDialogAlarmActiveDeferment::IDC_DURATION)
                                               ->setCurrentIndex(DEFER_10_MIN);
                                       })
                                       .fill(CDialogAlarmActiveDeferment::IDC_COMMENT, QStringLiteral("Odroczone"))
                                       .press(vqxw::IDOK)};
        const std::time_t sent = std::time(nullptr);
        EXPECT_TRUE(AlarmActionDefer(nullptr, &sender, rows)) << server_->output();
        ASSERT_TRUE(vqx_test::wait_until([&] {
            const auto e = entry();
            return e && e->state == ALARM_ACTIVE_ON_DEFERRED && std::string(e->comment) == "Odroczone";
        })) << server_->output();
        const auto e = entry();
        EXPECT_GE(e->postpone_end, sent + 590);
        EXPECT_LE(e->postpone_end, std::time(nullptr) + 610);
    }
    rows = SiteActiveAlarmRows(site_->Alarms(), {id});
    EXPECT_TRUE(AlarmActionButtons(rows, 1, 1).switch_off);
    {
        const QString comment(499, QChar(u'k'));
        vqxw::message_box_script refused({vqxw::IDOK});
        vqxw::dialog_script script{vqxw::dialog_script::run()
                                       .fill(CDialogAlarmActiveComment::IDC_COMMENT, QString(500, QChar(u'k')))
                                       .press(vqxw::IDOK)
                                       .fill(CDialogAlarmActiveComment::IDC_COMMENT, comment)
                                       .press(vqxw::IDOK)};
        EXPECT_TRUE(AlarmActionSwitchOff(nullptr, &sender, rows)) << server_->output();
        ASSERT_EQ(script.dialogs().size(), 1u);
        EXPECT_EQ(script.dialogs()[0].refused, 1);
        EXPECT_EQ(refused.boxes().size(), 1u);
        ASSERT_TRUE(vqx_test::wait_until([&] {
            const auto e = entry();
            return e && e->state == ALARM_ACTIVE_SWITCHED_OFF;
        })) << server_->output();
        EXPECT_EQ(QString::fromUtf8(entry()->comment), comment);
    }
    rows = SiteActiveAlarmRows(site_->Alarms(), {id});
    buttons = AlarmActionButtons(rows, 1, 0);
    EXPECT_TRUE(buttons.remove);
    EXPECT_FALSE(buttons.defer);
    EXPECT_TRUE(buttons.remove_finished);
    {
        vqxw::dialog_script script{vqxw::dialog_script::run()
                                       .fill(CDialogAlarmActiveComment::IDC_COMMENT, QStringLiteral("Usunięte"))
                                       .press(vqxw::IDOK)};
        EXPECT_TRUE(AlarmActionRemove(nullptr, &sender, rows)) << server_->output();
        ASSERT_TRUE(vqx_test::wait_until([&] { return !entry(); })) << server_->output();
    }
    EXPECT_TRUE(boxes.boxes().empty()) << siteops_boxes(boxes);
}

// Which warnings of the server have an action a site runs (the test form answers without
// running it), and the long-operation text of a site without devices names the number.
TEST(SiteWarnings, ActionsASiteRunsAndTextsWithoutDevices)
{
    CSite site;
    const struct {
        uint16_t category, kind;
        bool action;
    } cases[] = {
        {2, 7, true},  {2, 0, true},  {4, 14, true}, {4, 8, false}, {7, 15, true},
        {7, 16, true}, {7, 1, false}, {9, 0, false},
        // The server's messages and the calibration certificates: while their dialogs are
        // registered (below).
        {3, 0, false}, {5, 0, false},
    };
    {
        // The folders' registrations give the messages dialog: taken away for this table.
        const auto messages_registered = site_messages_dialog.get();
        const auto calibrations_registered = site_calibrations_dialog.get();
        site_messages_dialog.clear();
        site_calibrations_dialog.clear();
        for (const auto &c : cases) {
            vqxc::warning_entry w;
            w.category = c.category;
            w.kind = c.kind;
            EXPECT_EQ(site.RunWarningAction(&w, true), c.action) << c.category << "/" << c.kind;
        }
        site_messages_dialog.set(messages_registered);
        site_calibrations_dialog.set(calibrations_registered);
    }
    {
        const auto messages_before = site_messages_dialog.get();
        const auto calibrations_before = site_calibrations_dialog.get();
        int shown = 0;
        site_messages_dialog.set([&](QWidget *, CSite &) { ++shown; });
        site_calibrations_dialog.set([](QWidget *, CSite &, int *, bool *) { return false; });
        vqxc::warning_entry messages;
        messages.category = 3;
        vqxc::warning_entry calibrations;
        calibrations.category = 5;
        EXPECT_TRUE(site.RunWarningAction(&messages, true));
        EXPECT_TRUE(site.RunWarningAction(&calibrations, true));
        EXPECT_EQ(shown, 0);
        EXPECT_TRUE(site.RunWarningAction(&messages, false));
        EXPECT_EQ(shown, 1);
        site_messages_dialog.set(messages_before);
        site_calibrations_dialog.set(calibrations_before);
    }
    EXPECT_FALSE(site.RunWarningAction(nullptr, true));
    vqxc::warning_entry w;
    w.category = SITE_WARNING_LONG_OPERATION;
    w.kind = 20;
    w.id = 3;
    w.sub_id = 12;
    QString text;
    site.GetLongOperationText(w, text);
    EXPECT_EQ(text.toStdString(), "Proszę czekać: dev12: dodawanie obsługi");
    // No main frame: no help is asked for.
    site.ShowWarningHelp(&w);
}

// ---- The camera pictures pane ----------------------------------------------------------------

namespace {

CSite *siteops_camera_site = nullptr;

// The engine's main database file in the child's folder (empty: not found).
std::string siteops_cache_file(const fs::path &dir)
{
    std::error_code ec;
    for (const auto &e : fs::recursive_directory_iterator(dir, ec))
        if (e.path().filename() == "cache_fdb.dat") return e.path().string();
    return {};
}

// A picture of one colour as a PNG file.
void siteops_picture(const fs::path &path, QColor colour)
{
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(colour);
    ASSERT_TRUE(image.save(QString::fromStdString(path.string()), "PNG")) << path;
}

// The camera tables written into the stopped engine's database: {table, {time, path}...}.
using siteops_camera_rows = std::vector<std::pair<std::string, std::vector<std::pair<int32_t, std::string>>>>;
bool siteops_seed_cameras(const std::string &file, const siteops_camera_rows &tables)
{
    return clientwin_test::write_data_file(file, [&](vqxdb_t *db) {
        bool ok = true;
        for (const auto &[name, records] : tables) {
            vqxdb_table_t *t = nullptr;
            ok = ok && vqxdb_table_open(db, &t, VQXDB_TYPE_IMAGE, name.c_str(), nullptr) == 0;
            for (const auto &[time, path] : records) {
                const std::vector<uint8_t> r = CameraRecordBytes(time, name, path);
                ok = ok && vqxdb_table_append(db, t, r.data()) == 0;
            }
        }
        return ok;
    });
}

bool siteops_same_file(const fs::path &a, const fs::path &b)
{
    int status = -1;
    vqx_test::command_output("cmp '" + a.string() + "' '" + b.string() + "'", &status);
    return status == 0;
}

} // namespace

// The camera pictures pane of the site's cache, opened by the site's opener: the engine's two
// camera tables listed, the newest picture of the first fetched from the engine's camera folder
// and shown, the loader bringing the others newest first (each file as the engine has it); the
// record paths that lead out of the camera folder (a relative climb, an absolute path, a drive)
// are refused and nothing is written outside it; a picture the engine does not have stays
// pending with its first wait; the slider at 5000 over 1000, 1600 and 2000 picks 1600. The
// document's opener asks the range and lists only the cameras it was given.
TEST_F(SiteOperationsEngine, CameraPaneFetchesTheNewestPicturesAndRefusesPathsLeavingItsFolder)
{
    const std::string cache = siteops_cache_file(server_->dir());
    ASSERT_FALSE(cache.empty()) << server_->output();
    const int32_t now = static_cast<int32_t>(sys_time_now());
    const struct {
        const char *file;
        QColor colour;
    } pictures[] = {{"kam_a.png", Qt::red}, {"kam_b.png", Qt::green}, {"kam_c.png", Qt::blue}};
    for (const auto &p : pictures) ASSERT_NO_FATAL_FAILURE(siteops_picture(siteops_camera() / p.file, p.colour));
    siteops_write(siteops_camera().parent_path() / "ucieczka.png", "poza");
    const int32_t base = now - 5000;
    server_->stop();
    ASSERT_TRUE(siteops_seed_cameras(
        cache, {{"Kamera1",
                 {{now - 600, "C:\\VQX\\Camera\\..\\..\\ucieczka.png"},
                  {now - 500, "/srv/camera/.."},
                  {now - 450, "D:\\Inne\\ucieczka.png"},
                  {now - 400, "C:\\VQX\\Camera\\brak.png"},
                  {now - 300, (siteops_camera() / "kam_a.png").string()},
                  {now - 200, (siteops_camera() / "kam_b.png").string()},
                  {now - 100, (siteops_camera() / "kam_c.png").string()}}},
                {"Kamera2",
                 {{base + 1000, "C:\\VQX\\Camera\\kam_a.png"},
                  {base + 1600, "C:\\VQX\\Camera\\kam_b.png"},
                  {base + 2000, "C:\\VQX\\Camera\\kam_c.png"}}}}));
    ASSERT_TRUE(server_->start()) << server_->output();
    connect();
    ASSERT_TRUE(site_->IsConnected());
    ASSERT_EQ(site_->exchange().get_cache_index(*site_, nullptr, true), 0) << server_->output();
    siteops_camera_site = site_.get();
    SiteDocumentsSetSites([] { return std::vector<CSite *>{siteops_camera_site}; });
    SiteSetLogDataHost();
    QMdiArea area;
    LogDataSetMdiArea([&area] { return &area; });
    vqxw::doc_template_registry docs;
    {
        vqxw::doc_template t;
        t.document_class = CDocLogDataCache::kClassName;
        t.view_class = CViewLogDataCameraImage::kViewClass;
        docs.add(std::move(t));
    }
    LogDataSetCameraImageTemplate(docs);
    ids_.docs = &docs;
    struct cleanup {
        vqxw::doc_template_registry &docs;
        engine_site_documents<> &ids;
        ~cleanup()
        {
            docs.close_all_documents(false);
            ids.docs = nullptr;
            LogDataSetPaneOpener(CViewLogDataCameraImage::kViewClass, nullptr);
            LogDataSetMdiArea(nullptr);
            LogDataSetHost({});
            SiteDocumentsSetSites(nullptr);
            siteops_camera_site = nullptr;
        }
    } end{docs, ids_};
    vqxw::message_box_script boxes;
    vqxw::document *doc = docs.open_document(docs.templates().front().get(), QStringLiteral("1:"));
    ASSERT_NE(doc, nullptr);
    ASSERT_EQ(doc->views().size(), 1u);
    auto *view = qobject_cast<CViewLogDataCameraImage *>(doc->views().front());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->CameraNames(), (std::vector<std::string>{"Kamera1", "Kamera2"}));
    EXPECT_EQ(view->m_camera, "Kamera1");
    ASSERT_EQ(view->RecordCount(), 7u);
    EXPECT_EQ(view->m_current, now - 100);
    EXPECT_EQ(view->Slider()->value(), kCameraSliderRange);

    const fs::path folder = fs::path(host_.paths[VQXS_PATH_CAMERA]) / "Zaklad";
    ASSERT_EQ(view->LocalPath("kam_c.png"), (folder / "kam_c.png").string());
    // The newest comes first and is shown once it is there.
    ASSERT_TRUE(vqx_test::wait_until([&] {
        QCoreApplication::processEvents();
        return !view->Picture().isNull();
    })) << server_->output();
    EXPECT_EQ(view->ShownName(), "kam_c.png");
    EXPECT_EQ(view->Picture().pixelColor(10, 10), QColor(Qt::blue));
    EXPECT_EQ(view->Loader().Pending(), "");
    ASSERT_TRUE(vqx_test::wait_until([&] {
        return fs::exists(folder / "kam_a.png") && fs::exists(folder / "kam_b.png");
    }));
    view->StopLoader();
    for (const auto &p : pictures)
        EXPECT_TRUE(siteops_same_file(folder / p.file, siteops_camera() / p.file)) << p.file;

    // Newest first, one picture a pass: the files taken away and the list read again.
    for (const auto &p : pictures) fs::remove(folder / p.file);
    view->LoadPictureList();
    std::vector<std::string> order;
    for (int pass = 0; pass < 20 && order.size() < 3; ++pass) {
        view->Loader().RunPass();
        for (const auto &p : pictures)
            if (fs::exists(folder / p.file) && std::find(order.begin(), order.end(), p.file) == order.end())
                order.push_back(p.file);
    }
    EXPECT_EQ(order, (std::vector<std::string>{"kam_c.png", "kam_b.png", "kam_a.png"}));

    // The records leading out of the folder: refused before the site is asked, never pending,
    // the pane's background shown; nothing written beside the folder or its parent.
    struct {
        int32_t time;
    } const refused[] = {{now - 600}, {now - 500}, {now - 450}};
    for (const auto &r : refused) {
        SCOPED_TRACE(r.time);
        view->SelectPictureAt(r.time);
        EXPECT_EQ(view->m_current, r.time);
        EXPECT_TRUE(view->Picture().isNull());
        EXPECT_EQ(view->Loader().Pending(), "");
        for (int pass = 0; pass < 5; ++pass) view->Loader().RunPass();
    }
    EXPECT_FALSE(fs::exists(folder.parent_path() / "ucieczka.png"));
    EXPECT_FALSE(fs::exists(folder.parent_path().parent_path() / "ucieczka.png"));
    EXPECT_EQ(siteops_entries(folder), 3u);

    // A picture the engine lacks stays pending, asked again of the engine only once its wait
    // is over, each wait twice the last (on the loader's clock, the test's own here); once the
    // engine has it, the next try brings it and shows it.
    int64_t clock_ms = 5000000;
    view->Loader().SetClock([&clock_ms] { return clock_ms; });
    view->SelectPictureAt(now - 400);
    EXPECT_EQ(view->Loader().Pending(), "brak.png");
    for (int pass = 0; pass < 20; ++pass) view->Loader().RunPass();
    EXPECT_EQ(view->Loader().Pending(), "brak.png");
    EXPECT_EQ(view->Loader().PendingWaitMs(), CCameraLoader::kFirstRetryMs);
    for (const int64_t next : {2000, 4000, 8000}) {
        const int64_t wait = view->Loader().PendingWaitMs();
        clock_ms += wait - 1;
        for (int pass = 0; pass < 5; ++pass) EXPECT_GT(view->Loader().RunPass(), 0);
        EXPECT_EQ(view->Loader().PendingWaitMs(), wait);
        clock_ms += 1;
        view->Loader().RunPass();
        EXPECT_EQ(view->Loader().PendingWaitMs(), next);
        EXPECT_EQ(view->Loader().Pending(), "brak.png");
    }
    EXPECT_FALSE(fs::exists(folder / "brak.png"));
    EXPECT_EQ(siteops_entries(folder), 3u);
    ASSERT_NO_FATAL_FAILURE(siteops_picture(siteops_camera() / "brak.png", Qt::yellow));
    clock_ms += view->Loader().PendingWaitMs();
    view->Loader().RunPass();
    EXPECT_EQ(view->Loader().Pending(), "");
    EXPECT_TRUE(siteops_same_file(folder / "brak.png", siteops_camera() / "brak.png"));
    EXPECT_EQ(view->ShownName(), "brak.png");
    EXPECT_EQ(view->Picture().pixelColor(10, 10), QColor(Qt::yellow));
    fs::remove(siteops_camera() / "brak.png");
    fs::remove(folder / "brak.png");

    // The second camera chosen in its list; the slider at 5000 picks the picture at 1600.
    CReportCtrl *cameras = view->CameraList();
    ASSERT_EQ(cameras->GetItemCount(), 2);
    cameras->SelectItems(1, 1, true, false, false, true);
    EXPECT_EQ(view->m_camera, "Kamera2");
    EXPECT_EQ(view->m_current, base + 2000);
    ASSERT_EQ(view->RecordCount(), 3u);
    view->Slider()->setValue(5000);
    EXPECT_EQ(view->m_current, base + 1600);
    EXPECT_EQ(view->ShownName(), "kam_b.png");
    EXPECT_EQ(view->Picture().pixelColor(10, 10), QColor(Qt::green));
    EXPECT_EQ(view->PictureList()->GetItemData(view->PictureList()->GetFirstSelectedItem()), 1);

    // The document's opener: the range asked (OK on its preset "za ostatnie 7 dni"), only the
    // camera given listed.
    auto *log_doc = dynamic_cast<CDocLogData *>(doc);
    ASSERT_NE(log_doc, nullptr);
    {
        vqxw::dialog_script range{vqxw::dialog_script::run().press(vqxw::IDOK)};
        ASSERT_TRUE(log_doc->OpenCameraImages({QStringLiteral("Kamera2")}, 0));
        ASSERT_EQ(range.dialogs().size(), 1u);
    }
    ASSERT_EQ(doc->views().size(), 2u);
    auto *second = qobject_cast<CViewLogDataCameraImage *>(doc->views().back());
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->m_kind, 8);
    EXPECT_EQ(second->CameraNames(), (std::vector<std::string>{"Kamera2"}));
    EXPECT_EQ(second->m_current, base + 2000);
    // Its window profile keeps the filter and the picture's time.
    CProfileView::ProfileWnd saved;
    second->CaptureViewState(saved);
    EXPECT_EQ(saved.kind, CProfileView::kCameraImages);
    EXPECT_EQ(saved.showAll, 0);
    EXPECT_EQ(saved.cameras, (std::vector<std::string>{"Kamera2"}));
    EXPECT_EQ(saved.camera, "Kamera2");
    EXPECT_EQ(saved.time, static_cast<uint32_t>(base + 2000));
    EXPECT_TRUE(boxes.boxes().empty()) << siteops_boxes(boxes);
}
