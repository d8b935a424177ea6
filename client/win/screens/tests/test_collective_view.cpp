// The runtime screen view without a site: its background (colour, tiled picture, the second
// attempt at a picture), the writes of gauges in control mode with at most one in flight,
// Enter leaving a value field, the tool-tip text and the saved view state.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTemporaryDir>
#include <functional>
#include <vector>

#include "screens/collective_edit.h"
#include "screens/collective_view.h"
#include "screens/screen_picture.h"
#include "ui/message_box.h"

namespace {

// A control that records its writes; a write may run steps of the test meanwhile (as a nested
// event loop would).
class scv_control : public CCollectiveControlEdit {
  public:
    bool WriteValue(double value, int) override
    {
        ++in_flight;
        max_in_flight = std::max(max_in_flight, in_flight);
        written.push_back(value);
        if (during_write) {
            auto f = std::move(during_write);
            during_write = nullptr;
            f();
        }
        --in_flight;
        return true;
    }
    bool IsShowingValue(double value) override { return value == showing; }
    void SetInfo(const std::string &text) { m_info_text = text; }

    std::vector<double> written;
    std::function<void()> during_write;
    int in_flight = 0, max_in_flight = 0;
    double showing = -1;
};

// A screen whose value fields record their writes.
class scv_document : public CCollectiveViewScreen {
  public:
    CCollectiveControl *CreateControl(QWidget *view, const CCollectiveControlType &record, QWidget *focus) override
    {
        auto c = std::make_unique<scv_control>();
        c->Record().CopyFrom(record);
        if (!c->CreateControl(view, screen.name, false, false)) return nullptr;
        c->SetFocusWindow(focus);
        c->GetControlWindow()->show();
        controls.push_back(std::move(c));
        return controls.back().get();
    }
    scv_control *control(size_t i) { return static_cast<scv_control *>(controls.at(i).get()); }
};

CCollectiveControlType scv_record(const char *type, int id, int mode, int left, int top)
{
    CCollectiveControlType r;
    r.control_type = type;
    r.SetDefaults();
    r.control_id = id;
    r.var_control_mode = mode;
    r.left = left, r.top = top, r.right = left + 80, r.bottom = top + 24;
    return r;
}

QRgb scv_pixel(QWidget *w, int x, int y)
{
    return w->grab().toImage().pixel(x, y);
}

} // namespace

TEST(CollectiveView, BackgroundColourOrTiledPicture)
{
    CCollectiveViewScreen colour;
    colour.screen.name = "Ekran 1";
    colour.screen.width = 200, colour.screen.height = 100;
    colour.screen.background_mode = 1;
    colour.screen.color = ScreenRgb(10, 120, 200);
    CViewCollective a(colour);
    a.OnInitialUpdate();
    a.resize(200, 100);
    EXPECT_EQ(QColor(scv_pixel(a.Canvas(), 150, 50)), QColor(10, 120, 200));
    EXPECT_TRUE(a.BackgroundApplied());
    EXPECT_FALSE(a.HasBackgroundPicture());

    // A 3 x 2 picture of two columns of colour, tiled from the screen origin.
    QTemporaryDir dir;
    QImage tile(3, 2, QImage::Format_RGB32);
    tile.fill(QColor(255, 0, 0));
    for (int y = 0; y < 2; ++y) tile.setPixel(2, y, qRgb(0, 0, 255));
    const QString path = dir.filePath(QStringLiteral("tlo.png"));
    ASSERT_TRUE(tile.save(path));
    CCollectiveViewScreen picture;
    picture.screen.width = 60, picture.screen.height = 40;
    picture.screen.background_mode = 0;
    picture.picture_path = path.toStdString();
    CViewCollective b(picture);
    b.OnInitialUpdate();
    b.resize(60, 40);
    const QImage shot = b.Canvas()->grab().toImage();
    for (int x : {0, 1, 3, 4, 30}) EXPECT_EQ(QColor(shot.pixel(x, 5)), QColor(255, 0, 0)) << x;
    for (int x : {2, 5, 32, 59}) EXPECT_EQ(QColor(shot.pixel(x, 7)), QColor(0, 0, 255)) << x;
    EXPECT_TRUE(b.HasBackgroundPicture());
}

TEST(CollectiveView, PictureReadAtTheSecondAttemptOrTheBoxShown)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("pozniej.png"));
    for (bool appears : {true, false}) {
        QFile::remove(path);
        CCollectiveViewScreen doc;
        doc.screen.width = 40, doc.screen.height = 40;
        doc.screen.background_mode = 0;
        doc.picture_path = path.toStdString();
        vqxw::message_box_script boxes({vqxw::IDOK});
        CViewCollective view(doc);
        view.OnInitialUpdate();
        view.ApplyBackground();
        ASSERT_TRUE(view.has_timer(CViewCollective::kTimerPictureRetry));
        EXPECT_EQ(view.timer_period(CViewCollective::kTimerPictureRetry), CViewCollective::kPictureRetryMs);
        if (appears) {
            QImage green(4, 4, QImage::Format_RGB32);
            green.fill(QColor(0, 200, 0));
            ASSERT_TRUE(green.save(path));
        }
        view.on_timer(CViewCollective::kTimerPictureRetry);
        EXPECT_FALSE(view.has_timer(CViewCollective::kTimerPictureRetry));
        EXPECT_EQ(view.HasBackgroundPicture(), appears);
        if (appears) {
            EXPECT_TRUE(boxes.boxes().empty());
            EXPECT_EQ(QColor(scv_pixel(view.Canvas(), 20, 20)), QColor(0, 200, 0));
        } else {
            ASSERT_EQ(boxes.boxes().size(), 1u);
            EXPECT_EQ(boxes.boxes()[0].text, QStringLiteral("Nie można ustawić pliku tła: ") + path);
        }
    }
}

TEST(CollectiveView, GaugeWritesInControlModeOneAtATime)
{
    scv_document doc;
    doc.screen.records.push_back(scv_record(COLLECTIVE_CONTROL_TYPE_KNOB, 1, 1, 0, 0));
    doc.screen.records.push_back(scv_record(COLLECTIVE_CONTROL_TYPE_KNOB, 2, 0, 0, 40));
    doc.screen.records.push_back(scv_record(COLLECTIVE_CONTROL_TYPE_BUTTON, 3, 1, 0, 80));
    doc.screen.records.push_back(scv_record(COLLECTIVE_CONTROL_TYPE_BUTTON, 4, 0, 0, 120));
    CViewCollective view(doc);
    view.OnInitialUpdate();
    ASSERT_EQ(doc.controls.size(), 4u);
    scv_control *knob = doc.control(0);

    // Steps coming while a write is out: only the newest follows it.
    knob->during_write = [&] {
        view.OnGaugeTrack(1, 6, false);
        view.OnGaugeTrack(1, 7, false);
    };
    view.OnGaugeTrack(1, 5, false);
    EXPECT_EQ(knob->written, (std::vector<double>{5, 7}));
    EXPECT_EQ(knob->max_in_flight, 1);
    // A step to the value shown writes nothing; the finish always writes.
    knob->showing = 7;
    view.OnGaugeTrack(1, 7, false);
    EXPECT_EQ(knob->written.size(), 2u);
    view.OnGaugeTrack(1, 7, true);
    EXPECT_EQ(knob->written, (std::vector<double>{5, 7, 7}));
    // Out of control mode and for an unknown id nothing is written.
    view.OnGaugeTrack(2, 3, true);
    view.OnGaugeTrack(99, 3, true);
    EXPECT_TRUE(doc.control(1)->written.empty());

    // The control kinds find the view from their window.
    EXPECT_EQ(CViewCollective::OfControlWindow(knob->GetControlWindow()), &view);
    QWidget loose;
    EXPECT_EQ(CViewCollective::OfControlWindow(&loose), nullptr);

    // A switch writes value_on when it now shows on, else value_off; view mode writes nothing;
    // a knob is not clicked.
    scv_control *sw = doc.control(2);
    sw->showing = sw->Record().settings.value_on;
    view.OnGaugeClick(3);
    sw->showing = -1;
    view.OnGaugeClick(3);
    EXPECT_EQ(sw->written, (std::vector<double>{1, 0}));
    view.OnGaugeClick(4);
    view.OnGaugeClick(1);
    EXPECT_TRUE(doc.control(3)->written.empty());
    EXPECT_EQ(knob->written.size(), 3u);
}

TEST(CollectiveView, EnterLeavesTheValueFieldAndSendsIt)
{
    scv_document doc;
    doc.screen.records.push_back(scv_record(COLLECTIVE_CONTROL_TYPE_EDIT, 1, 1, 10, 10));
    CViewCollective view(doc);
    view.OnInitialUpdate();
    view.show();
    QApplication::setActiveWindow(&view);
    scv_control *field = doc.control(0);
    QWidget *w = field->GetControlWindow();
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(3, 3), QPointF(3, 3), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    ASSERT_TRUE(field->InInputMode());
    w->setFocus();
    static_cast<QLineEdit *>(w)->selectAll();
    QKeyEvent digit(QEvent::KeyPress, Qt::Key_4, Qt::NoModifier, QStringLiteral("4"));
    QApplication::sendEvent(w, &digit);
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(w, &enter);
    EXPECT_FALSE(field->InInputMode());
    EXPECT_FALSE(w->hasFocus());
    EXPECT_EQ(field->written, (std::vector<double>{4}));
}

TEST(CollectiveView, ToolTipTextAndViewState)
{
    scv_document doc;
    doc.screen.name = "Kotłownia";
    doc.screen.records.push_back(scv_record(COLLECTIVE_CONTROL_TYPE_EDIT, 1, 0, 0, 0));
    doc.screen.records.push_back(scv_record(COLLECTIVE_CONTROL_TYPE_STATIC, 2, 0, 0, 40));
    CViewCollective view(doc);
    view.OnInitialUpdate();
    ASSERT_EQ(doc.controls.size(), 2u);
    // The info text of the control, cut to 79 characters; labels give none.
    const std::string long_text = "Nazwa: " + std::string(100, 'x');
    doc.control(0)->SetInfo(long_text);
    doc.control(1)->SetInfo("Nazwa: etykieta");
    EXPECT_EQ(view.ToolTipText(doc.control(0)->GetControlWindow()), QString::fromStdString(long_text.substr(0, 79)));
    doc.control(0)->SetInfo("Nazwa: T1 Jednostka: °C");
    EXPECT_EQ(view.ToolTipText(doc.control(0)->GetControlWindow()), QStringLiteral("Nazwa: T1 Jednostka: °C"));
    EXPECT_EQ(view.ToolTipText(doc.control(1)->GetControlWindow()), QString());
    EXPECT_EQ(view.ToolTipText(&view), QString());

    CProfileView::ProfileWnd record;
    vqxw::send_message(&view, vqxw::WM_SAVE_VIEW_STATE, 0, reinterpret_cast<intptr_t>(&record));
    EXPECT_EQ(record.kind, CProfileView::kScreen);
    EXPECT_EQ(record.name, "Kotłownia");
    EXPECT_EQ(record.keep, 1);
}

TEST(CollectiveView, LargeScreenScrollsWithItsControls)
{
    scv_document doc;
    doc.screen.width = 1200, doc.screen.height = 800;
    doc.screen.records.push_back(scv_record(COLLECTIVE_CONTROL_TYPE_EDIT, 1, 0, 400, 300));
    CViewCollective view(doc);
    view.OnInitialUpdate();
    EXPECT_EQ(view.sizeHint(), QSize(1200, 800));
    view.resize(300, 200);
    view.show();
    QCoreApplication::processEvents();
    QScrollArea *area = view.ScrollArea();
    ASSERT_GT(area->horizontalScrollBar()->maximum(), 0);
    ASSERT_GT(area->verticalScrollBar()->maximum(), 0);
    area->horizontalScrollBar()->setValue(150);
    area->verticalScrollBar()->setValue(120);
    // The canvas (picture and controls on it) moved together.
    EXPECT_EQ(view.Canvas()->pos(), QPoint(-150, -120));
    QWidget *field = doc.control(0)->GetControlWindow();
    EXPECT_EQ(field->mapTo(&view, QPoint(0, 0)), QPoint(400 - 150, 300 - 120));
}
