// The camera pictures pane over a data file's camera table (the pictures in a folder of the
// test's): a restored window profile resolves its range by its kind; and on a virtual X
// display the pane shows its cameras, the picture times and the picture, kept in proportion
// between bars of the pane's ground.
#include <gtest/gtest.h>

#include <QImage>
#include <QMdiArea>
#include <QSlider>

#include <filesystem>
#include <string>
#include <vector>

#include "controls/report_ctrl.h"
#include "data_file_write.h"
#include "db/vqxdb.h"
#include "logdata/camera_pictures.h"
#include "logdata/view_camera_image.h"
#include "logdata_pane_host.h"
#include "picture_support.h"
#include "ui/dialog.h"
#include "ui/message_box.h"
#include "vqx_test.h"

namespace {

// Stands for the data file's site: the host's answers only pass it on.
alignas(16) char camview_site_mark[16];
CSite *camview_site() { return reinterpret_cast<CSite *>(camview_site_mark); }

class CameraPaneFile : public logdata_test::pane_file_test {
protected:
    CameraPaneFile() : pane_file_test("camview-") {}

    vqx_test::temp_dir pictures{"camview-pictures-"};
    int32_t newest = 0;

    // The camera table "Kamera1" with pictures an hour and half an hour old, the newest a
    // picture of two halves (red, blue) twice as wide as high.
    void SetUp() override
    {
        newest = static_cast<int32_t>(time(nullptr)) - 1800;
        QImage picture(200, 100, QImage::Format_RGB32);
        picture.fill(Qt::red);
        for (int y = 0; y < 100; ++y)
            for (int x = 100; x < 200; ++x) picture.setPixelColor(x, y, Qt::blue);
        ASSERT_TRUE(picture.save(QString::fromStdString((pictures.path() / "obraz.png").string()), "PNG"));
        ASSERT_TRUE(clientwin_test::write_data_file(file, [&](vqxdb_t *db) {
            vqxdb_table_t *t = nullptr;
            if (vqxdb_table_open(db, &t, VQXDB_TYPE_IMAGE, "Kamera1", nullptr) != 0) return false;
            const std::vector<uint8_t> older = CameraRecordBytes(newest - 1800, "Kamera1", "C:\\VQX\\Camera\\stary.png");
            const std::vector<uint8_t> last = CameraRecordBytes(newest, "Kamera1", "C:\\VQX\\Camera\\obraz.png");
            return vqxdb_table_append(db, t, older.data()) == 0 && vqxdb_table_append(db, t, last.data()) == 0;
        }));
        logdata_host_t host;
        const std::string folder = pictures.path().string();
        host.camera_folder = [folder](CSite *) { return folder; };
        logdata_test::install_pane_templates(area, docs, CViewLogDataCameraImage::kViewClass,
                                             LogDataSetCameraImageTemplate, std::move(host));
    }

    // The pane opened by the document's opener on the cameras, its range confirmed.
    CViewLogDataCameraImage *open_pane(const QStringList &cameras = {QStringLiteral("Kamera1")}, int mode = 0)
    {
        CDocLogData *d = open_file_document();
        if (d == nullptr) return nullptr;
        d->SetSite(camview_site());
        vqxw::dialog_script range{vqxw::dialog_script::run().press(vqxw::IDOK)};
        if (!d->OpenCameraImages(cameras, mode)) return nullptr;
        for (QWidget *v : d->views())
            if (auto *pane = qobject_cast<CViewLogDataCameraImage *>(v)) return pane;
        return nullptr;
    }
};

TEST_F(CameraPaneFile, RestoredProfileRangeByItsKind)
{
    vqxw::message_box_script boxes;
    CViewLogDataCameraImage *view = open_pane();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->CameraNames(), (std::vector<std::string>{"Kamera1"}));
    EXPECT_EQ(view->m_current, newest);
    EXPECT_EQ(view->ShownName(), "obraz.png");
    // The reference of a restored range is the newest picture's time.
    struct {
        int kind;
        int32_t stored_from;
        int32_t from, to; // expected
    } const cases[] = {
        {0, 100, 100, newest},
        {3, 100, 100, newest},
        {4, 100, newest - 3600, newest},
        {8, 100, newest - 7 * 24 * 3600, newest},
        {10, 100, newest - 28 * 24 * 3600, newest},
        {14, 100, 100, newest},
        // A stored start after the reference: the range keeps one second.
        {14, newest + 10, newest + 10, newest + 11},
        // Other kinds keep the stored range.
        {2, 100, 100, 200},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.kind);
        CProfileView::ProfileWnd record;
        record.kind = CProfileView::kCameraImages;
        record.timeSpan = c.kind;
        record.timeMin = static_cast<uint32_t>(c.stored_from);
        record.timeMax = 200;
        record.time = 150;
        record.camera = "Kamera1";
        record.showAll = 0;
        record.cameras = {"Kamera1"};
        view->ApplyViewState(record);
        EXPECT_EQ(view->m_from, c.from);
        EXPECT_EQ(view->m_to, c.to);
        EXPECT_EQ(view->m_current, 150);
        EXPECT_FALSE(view->m_all_cameras);
        EXPECT_EQ(view->m_filter, (std::vector<std::string>{"Kamera1"}));
    }
    EXPECT_TRUE(boxes.boxes().empty());
}

// The cameras listed by the filter, names compared exactly; the browser's mode 1 lists them all.
TEST_F(CameraPaneFile, CamerasOfTheFilterOnly)
{
    vqxw::message_box_script boxes;
    struct {
        QStringList cameras;
        int mode;
        std::vector<std::string> listed;
    } const cases[] = {
        {{QStringLiteral("Kamera1")}, 0, {"Kamera1"}},
        {{QStringLiteral("kamera1")}, 0, {}},
        {{QStringLiteral("kamera1")}, 1, {"Kamera1"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.cameras.join(',').toStdString() + " " + std::to_string(c.mode));
        CViewLogDataCameraImage *view = open_pane(c.cameras, c.mode);
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->CameraNames(), c.listed);
        EXPECT_EQ(view->RecordCount(), c.listed.empty() ? 0u : 2u);
        EXPECT_EQ(view->Picture().isNull(), c.listed.empty());
        docs.close_all_documents(false);
    }
    EXPECT_TRUE(boxes.boxes().empty());
}

class CameraPanePicture : public CameraPaneFile {};

TEST_F(CameraPanePicture, PictureShownInProportion)
{
    if (!vqxc_test::picture_in_process()) GTEST_SKIP() << vqxc_test::picture_skip_reason;
    vqxc_test::picture_fixed_look();
    vqxw::message_box_script boxes;
    area.setGeometry(0, 0, 900, 640);
    area.show();
    CViewLogDataCameraImage *view = open_pane();
    ASSERT_NE(view, nullptr);
    QWidget *frame = view->Document().frame_of(view);
    ASSERT_NE(frame, nullptr);
    frame->setGeometry(10, 10, 820, 560);
    ASSERT_TRUE(vqxc_test::picture_serve([&] { return view->isVisible() && !view->Picture().isNull(); }));
    const QImage shot = vqxc_test::picture_grab_screen("camera_pane_picture.png");
    ASSERT_FALSE(shot.isNull());
    const QRect area_rect = view->PictureArea();
    const QPoint middle = view->mapToGlobal(area_rect.center());
    const auto red = [](QColor c) { return c.red() > 200 && c.green() < 60 && c.blue() < 60; };
    const auto blue = [](QColor c) { return c.blue() > 200 && c.red() < 60 && c.green() < 60; };
    const QPoint left = middle - QPoint(area_rect.width() / 4, 0);
    const QPoint right = middle + QPoint(area_rect.width() / 4, 0);
    EXPECT_TRUE(red(shot.pixelColor(left))) << shot.pixelColor(left).name().toStdString();
    EXPECT_TRUE(blue(shot.pixelColor(right))) << shot.pixelColor(right).name().toStdString();
    // The picture keeps its 2:1 shape: above it, the pane's ground.
    const QRect target = CameraPictureTarget(area_rect, 200, 100, true);
    ASSERT_GT(target.top(), 10);
    const QPoint ground = view->mapToGlobal(QPoint(area_rect.center().x() - area_rect.width() / 4, target.top() / 2));
    EXPECT_FALSE(red(shot.pixelColor(ground))) << shot.pixelColor(ground).name().toStdString();
    EXPECT_FALSE(blue(shot.pixelColor(ground))) << shot.pixelColor(ground).name().toStdString();
    // The camera and the two picture times, each drawn with its text; the newest selected, in
    // the highlight.
    const auto drawn = [](QColor c) { return c.lightness() < 100 || c.saturation() > 80; };
    CReportCtrl *cameras = view->CameraList();
    ASSERT_TRUE(cameras->isVisible());
    const QRect camera_row(cameras->viewport()->mapToGlobal(QPoint(0, cameras->ListTop())),
                           QSize(cameras->viewport()->width(), cameras->GetRowHeight()));
    EXPECT_GT(vqxc_test::picture_count(shot, camera_row, drawn), 20);
    CReportCtrl *times = view->PictureList();
    ASSERT_EQ(times->GetItemCount(), 2);
    EXPECT_EQ(times->GetFirstSelectedItem(), 1);
    for (int row = 0; row < 2; ++row) {
        const QRect r(times->viewport()->mapToGlobal(QPoint(0, times->ListTop() + row * times->GetRowHeight())),
                      QSize(times->viewport()->width(), times->GetRowHeight()));
        EXPECT_GT(vqxc_test::picture_count(shot, r, drawn), 20) << row;
    }
    ASSERT_TRUE(view->Slider()->isVisible());
    EXPECT_EQ(view->Slider()->value(), kCameraSliderRange);
    EXPECT_TRUE(boxes.boxes().empty());
}

} // namespace
