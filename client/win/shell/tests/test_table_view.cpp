// The table view of the controls in the application's child frame: its tool bar, filter box,
// status line, copy, export and printing.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMouseEvent>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QScrollBar>
#include <QStandardPaths>
#include <QToolBar>
#include <algorithm>
#include <csignal>
#include <fstream>
#include <map>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "controls/client_config.h"
#include "controls/table_view.h"
#include "controls/child_frame.h"
#include "ui/command.h"
#include "ui/draw_surface.h"
#include "ui/message_box.h"
#include "ui/resources.h"
#include "client_config_guards.h"

namespace {

void rptc_drain() {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

} // namespace

namespace {

// The tool bar of the table views in these tests: copy and export, print and preview, then the
// filter box's place.
constexpr unsigned kRptcToolBar = 990431;

// A table view in a child frame of an MDI area, set up as a derived view does it.
struct RptcTable {
    QMdiArea area;
    CChildFrame *frame = new CChildFrame;
    CTableView *view = new CTableView;
    explicit RptcTable(std::initializer_list<unsigned> buttons = {CTableView::kCmdCopy, CTableView::kCmdExport, 0,
                                                                  CTableView::kCmdPrint, CTableView::kCmdPreview, 0,
                                                                  CTableView::kCmdFilter}) {
        vqxw::register_tool_bar(kRptcToolBar, buttons);
        area.resize(700, 400);
        view->setWindowTitle(QStringLiteral("Raport zdarzeń"));
        EXPECT_TRUE(frame->Create(view, &area, QRect(0, 0, 650, 350)));
        view->OnInitialUpdate();
        view->CreateFrameToolBar(kRptcToolBar);
        view->CreateFilterBox();
        area.show();
        rptc_drain();
    }
    // The text of each action of the bar that shows, by command id.
    std::map<unsigned, QString> Labels() const {
        std::map<unsigned, QString> out;
        for (QAction *a : view->ToolBar()->actions())
            if (!a->isSeparator() && a->isVisible() && vqxw::action_command(a) != 0) out[vqxw::action_command(a)] = a->text();
        return out;
    }
};

} // namespace

TEST(ReportTableView, FrameToolBarFilterBoxAndStatusLine) {
    RptcTable t;
    ASSERT_NE(t.view->Frame(), nullptr);
    ASSERT_EQ(t.view->ToolBar(), t.frame->ToolBar(0));
    // Each button shows the first line of its command's text; the filter's button gave its place
    // to the box, and the buttons run the view's commands.
    const std::map<unsigned, QString> labels = {{CTableView::kCmdCopy, QStringLiteral("Kopiuj")},
                                                {CTableView::kCmdExport, QStringLiteral("Eksport")},
                                                {CTableView::kCmdPrint, QStringLiteral("Drukuj")},
                                                {CTableView::kCmdPreview, QStringLiteral("Pokaż podgląd wydruku")}};
    EXPECT_EQ(t.Labels(), labels);
    for (QAction *a : t.view->ToolBar()->actions()) {
        if (labels.count(vqxw::action_command(a)) != 0) {
            EXPECT_TRUE(a->isEnabled()) << a->text().toStdString();
        }
    }
    ASSERT_NE(t.view->FilterEdit(), nullptr);
    EXPECT_EQ(t.view->FilterEdit()->parentWidget()->parentWidget(), t.view->ToolBar());
    EXPECT_TRUE(t.view->FilterTimerRunning());
    // The bar lies under the view (bottom-aligned bar style), the status line under the bar.
    EXPECT_GT(t.view->ToolBar()->mapTo(t.frame, QPoint()).y(), t.view->mapTo(t.frame, QPoint()).y());
    t.view->SetStatusText(QStringLiteral("3 wiersze"));
    EXPECT_EQ(t.frame->StatusText(), QStringLiteral("3 wiersze"));
    ASSERT_NE(t.frame->StatusBar(), nullptr);
    // The copy button through the frame's commands.
    t.view->AddColumn(0, "A", HDF_LEFT, 100);
    t.view->AddRow({"x"});
    // An automatic width fits the title in the header's bold font; the free width is the rest.
    t.view->AddColumn(1, "Długi tytuł kolumny", HDF_LEFT, -1);
    CFlatHeaderCtrl *header = t.view->GetReportCtrl().GetHeaderCtrl();
    ASSERT_TRUE(header->font().bold());
    const int automatic = t.view->GetReportCtrl().GetColumnWidth(1);
    EXPECT_EQ(automatic, CFlatHeaderCtrl::kSpacing * 2 +
                             header->fontMetrics().horizontalAdvance(QStringLiteral("Długi tytuł kolumny")));
    EXPECT_EQ(header->sectionSize(1), automatic);
    EXPECT_EQ(t.view->GetFreeWidth(), t.view->GetReportCtrl().viewport()->width() - 100 - automatic);
    QApplication::clipboard()->clear();
    EXPECT_TRUE(t.frame->Commands().run_command(CTableView::kCmdCopy));
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("x;\r\n"));

    // A bar without the filter's button: no box and no timer.
    RptcTable plain({CTableView::kCmdCopy});
    EXPECT_EQ(plain.view->FilterEdit(), nullptr);
    EXPECT_FALSE(plain.view->FilterTimerRunning());
    // A view outside a frame makes no bar.
    CTableView alone;
    alone.OnInitialUpdate();
    alone.CreateFrameToolBar(kRptcToolBar);
    alone.CreateFilterBox();
    EXPECT_EQ(alone.ToolBar(), nullptr);
    EXPECT_EQ(alone.FilterEdit(), nullptr);
}

TEST(ReportTableView, FilterCopyAndExport) {
    // Fields are joined by the client's list separator: ';' here, whatever the locale says.
    RptcSemicolon semicolon;
    RptcTable t;
    CTableView &view = *t.view;
    view.AddColumn(0, "Nazwa", HDF_LEFT, 120);
    view.AddColumn(1, "Opis", HDF_LEFT, 200);
    view.AddRow({"Łódź", "tekst; z \"cudzysłowem\""});
    view.AddRow({"Kraków", "50%"});
    rptc_drain();
    ASSERT_NE(view.FilterEdit(), nullptr);
    // A filter typed in lower case matches in upper case; clearing it shows every row.
    view.FilterEdit()->setText(QStringLiteral("  łódź "));
    view.OnFilterTimer();
    EXPECT_EQ(view.FilterText(), QStringLiteral("ŁÓDŹ"));
    EXPECT_NE(view.GetReportCtrl().GetItemState(1) & RCIS_FILTERED, 0u);
    // Copy: every row, the hidden one too, ';' in a text becomes a blank.
    ASSERT_EQ(view.OnEditCopy(), 0);
    EXPECT_EQ(QApplication::clipboard()->text(),
              QStringLiteral("Łódź;tekst  z \"cudzysłowem\"\r\nKraków;50%\r\n"));
    view.FilterEdit()->clear();
    view.OnFilterTimer();
    EXPECT_EQ(view.GetReportCtrl().GetItemState(1) & RCIS_FILTERED, 0u);

    const std::string dir = std::string(getenv("TMPDIR") != nullptr ? getenv("TMPDIR") : "/tmp") +
                            "/rpttv" + std::to_string(getpid());
    ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
    struct Case {
        const char *name;
        std::string bytes;
    };
    const Case cases[] = {
        {"t.CSV", "\"Nazwa\";\"Opis\"\r\n\"\xA3\xF3\x64\x9F\";\"tekst; z \"\"cudzys\xB3owem\"\"\"\r\n"
                  "\"Krak\xF3w\";\"50%\"\r\n"},
        {"t.txt", "Nazwa;Opis\r\n\xA3\xF3\x64\x9F;tekst; z \"cudzys\xB3owem\"\r\nKrak\xF3w;50%\r\n"},
    };
    for (const Case &c : cases) {
        const std::string path = dir + "/" + c.name;
        view.exportPath = [&path] { return QString::fromStdString(path); };
        ASSERT_EQ(view.OnFileExport(), 0);
        std::ifstream in(path, std::ios::binary);
        std::stringstream got;
        got << in.rdbuf();
        EXPECT_EQ(got.str(), c.bytes) << c.name;
        if (report_export_is_csv(path)) {
            // Python's csv module reads the file back, after iconv from Windows-1250.
            const QString sh = QStandardPaths::findExecutable(QStringLiteral("sh"));
            if (!QStandardPaths::findExecutable(QStringLiteral("python3")).isEmpty() &&
                !QStandardPaths::findExecutable(QStringLiteral("iconv")).isEmpty()) {
                QProcess read;
                read.start(sh, {QStringLiteral("-c"),
                                QStringLiteral("iconv -f CP1250 -t UTF-8 '%1' | python3 -c 'import csv, sys; "
                                               "print(repr(list(csv.reader(sys.stdin, delimiter=\";\"))))'")
                                    .arg(QString::fromStdString(path))});
                ASSERT_TRUE(read.waitForFinished(30000));
                EXPECT_EQ(QString::fromUtf8(read.readAllStandardOutput()).trimmed().toStdString(),
                          "[['Nazwa', 'Opis'], ['Łódź', 'tekst; z \"cudzysłowem\"'], ['Kraków', '50%']]");
            }
        }
        unlink(path.c_str());
    }
    // A disk that fills up (a file size limit stands in for it): message 1191 and no file, not
    // even a partial one.
    {
        struct sigaction ignore = {}, old = {};
        ignore.sa_handler = SIG_IGN;
        sigaction(SIGXFSZ, &ignore, &old);
        struct rlimit limit = {}, saved = {};
        getrlimit(RLIMIT_FSIZE, &saved);
        limit = saved;
        limit.rlim_cur = 16;
        setrlimit(RLIMIT_FSIZE, &limit);
        vqxw::message_box_script full;
        const int message = view.ExportTo(dir + "/full.csv");
        setrlimit(RLIMIT_FSIZE, &saved);
        sigaction(SIGXFSZ, &old, nullptr);
        EXPECT_EQ(message, 1191);
        ASSERT_EQ(full.boxes().size(), 1u);
        EXPECT_EQ(full.boxes()[0].text, QStringLiteral("Błąd zapisu do pliku"));
        QDir left(QString::fromStdString(dir));
        EXPECT_TRUE(left.entryList(QDir::Files | QDir::Hidden).isEmpty())
            << left.entryList(QDir::Files | QDir::Hidden).join(' ').toStdString();
    }
    // A folder that does not exist cannot be opened: message 1190, no file.
    vqxw::message_box_script script;
    EXPECT_EQ(view.ExportTo(dir + "/missing/x.csv"), 1190);
    ASSERT_EQ(script.boxes().size(), 1u);
    EXPECT_EQ(script.boxes()[0].text, QStringLiteral("Błąd otwarcia pliku do zapisu"));
    rmdir(dir.c_str());
}

TEST(ReportTableView, PrintShowsTheFrameTitleInfoLineAndSignature) {
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (pdftotext.isEmpty()) GTEST_SKIP() << "pdftotext is not installed";
    RptcSignature restoreSignature;
    CClientConfig *config = GetClientConfig();
    RptcTable t;
    t.view->AddColumn(0, "Czas", HDF_LEFT, 100);
    t.view->AddColumn(1, "Zdarzenie", HDF_LEFT, 200);
    for (int i = 0; i < 40; ++i) t.view->AddRow({("12:" + std::to_string(10 + i)).c_str(), "alarm"});
    t.view->SetInfoText(QStringLiteral("Dane niepełne"));
    for (const int32_t signature : {1, 0}) {
        config->m_showSignature = signature;
        const QString path = QDir(QDir::tempPath()).filePath(QStringLiteral("rpttvprint%1.pdf").arg(getpid()));
        {
            QPdfWriter writer(path);
            writer.setPageSize(QPageSize(QSizeF(210, 60), QPageSize::Millimeter));
            writer.setPageMargins(QMarginsF(0, 0, 0, 0));
            t.view->PrintTo(writer);
        }
        QProcess run;
        run.start(pdftotext, {QStringLiteral("-layout"), path, QStringLiteral("-")});
        ASSERT_TRUE(run.waitForFinished(30000));
        const QStringList pages = QString::fromUtf8(run.readAllStandardOutput()).split(QChar('\f'), Qt::SkipEmptyParts);
        QFile::remove(path);
        ASSERT_GE(pages.size(), 2);
        for (int p = 0; p < pages.size(); ++p) {
            EXPECT_TRUE(pages[p].contains(QStringLiteral("Raport zdarzeń"))) << p;
            EXPECT_TRUE(pages[p].contains(QStringLiteral("Dane niepełne"))) << p;
            EXPECT_TRUE(pages[p].contains(QStringLiteral("%1/%2").arg(p + 1).arg(pages.size()))) << p;
            EXPECT_EQ(pages[p].contains(QStringLiteral("Data i czas wydruku:")), signature != 0 && p == pages.size() - 1)
                << p << " " << signature;
        }
    }
}

