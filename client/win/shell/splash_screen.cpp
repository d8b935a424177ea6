// The splash screen: the picture, its texts and its timer.
#include "shell/splash_screen.h"

#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPointer>
#include <QScreen>

#include <cmath>

#include "shell/shell_string_ids.h"
#include "ui/resources.h"
#include "ui/strings.h"

namespace {

// Both variables are shared by the static methods, which expect an order: Enable(true) and
// SplashRegisterPicture first, then Show. The flag starts false, so Show makes nothing until it is
// set.
bool g_enabled = false;
// A QPointer goes null when the widget is destroyed, also when its parent window deletes it, so
// Current() does not return a dangling pointer.
QPointer<CSplashScreen> g_current;

// The maker's web address, the third line.
const char kSplashAddress[] = "www.vqx.example";

constexpr int kPictureWidth = 480;
constexpr int kPictureHeight = 250;

// Sizes are in pixels, not points, so the texts keep to Compose's fixed pixel layout whatever the
// screen's DPI.
QFont splash_font(int pixels, bool bold)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

} // namespace

void CSplashScreen::Enable(bool on) { g_enabled = on; }
bool CSplashScreen::IsEnabled() { return g_enabled; }
CSplashScreen *CSplashScreen::Current() { return g_current.data(); }

QString CSplashScreen::VersionLine(const app_version_t &version)
{
    if (version.build != 0)
        return vqxw::format_string(vqxw::IDS_SPLASH_VERSION3, version.major, version.minor,
                                   version.build);
    return vqxw::format_string(vqxw::IDS_SPLASH_VERSION2, version.major, version.minor);
}

void CSplashScreen::SplashRegisterPicture()
{
    // A picture already registered wins, which also makes a second call harmless.
    if (!vqxw::load_bitmap(kPictureId).isNull())
        return;
    // A quiet picture of our own: a blue band over a light field, a wave of readings.
    QPixmap picture(kPictureWidth, kPictureHeight);
    QPainter p(&picture);
    QLinearGradient sky(0, 0, 0, kPictureHeight);
    sky.setColorAt(0.0, QColor(0x1f, 0x4e, 0x8c));
    sky.setColorAt(0.6, QColor(0x6f, 0xa8, 0xdc));
    sky.setColorAt(1.0, QColor(0xee, 0xf4, 0xfa));
    p.fillRect(picture.rect(), sky);
    p.setRenderHint(QPainter::Antialiasing);
    QPen wave(QColor(0xff, 0xff, 0xff, 0xb0), 3);
    p.setPen(wave);
    // The curve is 0 at x = 0, so this start point lies on it. The wave stays within 110 ± 30,
    // clear of the texts that begin at 166; at x = 70 it is near y = 84.
    QPointF last(0, 110);
    for (int x = 10; x <= kPictureWidth; x += 10) {
        const QPointF next(x, 110 - 30 * std::sin(x / 45.0) * std::cos(x / 130.0));
        p.drawLine(last, next);
        last = next;
    }
    p.end();
    vqxw::register_bitmap(kPictureId, picture);
}

bool CSplashScreen::Show(QWidget *frame)
{
    if (!g_enabled || g_current)
        return false;
    const QPixmap picture = vqxw::load_bitmap(kPictureId);
    if (picture.isNull())
        return false;
    // No owner keeps the pointer for deletion: WA_DeleteOnClose frees the splash when it closes.
    g_current = new CSplashScreen(frame, picture);
    g_current->show();
    // Paints at once instead of waiting for the event loop, which may not run while the program is
    // still starting.
    g_current->repaint();
    return true;
}

CSplashScreen::CSplashScreen(QWidget *frame, const QPixmap &picture)
    : vqxw::window<QWidget>(frame != nullptr ? frame->window() : nullptr,
                            Qt::SplashScreen | Qt::FramelessWindowHint),
      picture_(picture), version_(VersionLine(g_app_version)),
      notice_(vqxw::load_string(vqxw::IDS_SPLASH_NOTICE)), frame_(frame)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setCursor(Qt::ArrowCursor);
    // Must precede the centring, which reads width() and height(). With a 480 x 250 picture on a
    // 1920 x 1080 area at 0,0 the corner is (719, 414).
    setFixedSize(picture_.size());
    // Centred on the screen.
    if (QScreen *screen = frame != nullptr && frame->screen() != nullptr
                              ? frame->screen()
                              : QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.center() - QPoint(width() / 2, height() / 2));
    }
    set_timer(kCloseTimer, kShowMs);
}

CSplashScreen::~CSplashScreen()
{
    // The comparison leaves the pointer alone if it refers to another splash.
    if (g_current == this)
        g_current = nullptr;
}

void CSplashScreen::on_timer(unsigned id)
{
    if (id != kCloseTimer)
        return;
    kill_timer(kCloseTimer);
    if (frame_ != nullptr)
        frame_->update();
    // Deletion follows from the event loop, so until then Current() still returns this splash and
    // Show refuses another.
    close();
}

QPixmap CSplashScreen::Compose() const
{
    // Drawing detaches this copy, so picture_ stays free of text and each repaint starts from the
    // plain picture.
    QPixmap out = picture_;
    QPainter p(&out);
    p.setPen(Qt::white);
    p.setFont(splash_font(22, true));
    p.drawText(QRect(0, 166, out.width(), 30), Qt::AlignHCenter | Qt::AlignTop, version_);
    p.setFont(splash_font(13, false));
    p.drawText(QRect(15, 190, out.width() - 30, 30), Qt::AlignLeft | Qt::AlignTop, notice_);
    p.setFont(splash_font(13, true));
    p.drawText(QRect(15, 217, out.width() - 30, 20), Qt::AlignLeft | Qt::AlignTop,
               QString::fromLatin1(kSplashAddress));
    return out;
}

void CSplashScreen::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.drawPixmap(0, 0, Compose());
}

#include "moc_splash_screen.cpp"
