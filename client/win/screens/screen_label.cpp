#include "screens/screen_label.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QLayout>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QTimer>
#include <algorithm>
#include <cstring>

vqxw::slot<bool(CSite *, const QString &)> screen_link_open{"screen_link_open"};

QColor LabelColor(colorref_t color)
{
    return QColor(color & 0xff, (color >> 8) & 0xff, (color >> 16) & 0xff);
}

int LabelAlignmentAfter(int present, int bits)
{
    int h = (bits & LABEL_ALIGN_LEFT) ? LABEL_ALIGN_LEFT
            : (bits & LABEL_ALIGN_CENTER) ? LABEL_ALIGN_CENTER
            : (bits & LABEL_ALIGN_RIGHT) ? LABEL_ALIGN_RIGHT
                                         : 0;
    int v = (bits & LABEL_ALIGN_BOTTOM) ? LABEL_ALIGN_BOTTOM
            : (bits & LABEL_ALIGN_VCENTER) ? LABEL_ALIGN_VCENTER
            : (bits & LABEL_ALIGN_TOP) ? LABEL_ALIGN_TOP
                                       : 0;
    if (h == 0) return present | v;
    return h | v;
}

int LabelTextFlags(int alignment, const QString &text)
{
    int flags = (alignment & LABEL_ALIGN_LEFT) ? Qt::AlignLeft
                : (alignment & LABEL_ALIGN_CENTER) ? Qt::AlignHCenter
                : (alignment & LABEL_ALIGN_RIGHT) ? Qt::AlignRight
                                                  : Qt::AlignLeft;
    if (alignment & LABEL_ALIGN_BOTTOM) {
        flags |= Qt::AlignBottom;
    } else if (alignment & LABEL_ALIGN_VCENTER) {
        flags |= Qt::AlignVCenter;
        if (!text.contains(QLatin1Char('\n'))) flags |= Qt::TextSingleLine;
    } else {
        flags |= Qt::AlignTop;
    }
    return flags;
}

int LabelAlignmentOfPlaceholder(int present, Qt::Alignment a)
{
    constexpr int horizontal = LABEL_ALIGN_LEFT | LABEL_ALIGN_CENTER | LABEL_ALIGN_RIGHT;
    constexpr int vertical = LABEL_ALIGN_TOP | LABEL_ALIGN_VCENTER | LABEL_ALIGN_BOTTOM;
    if (a & Qt::AlignHCenter)
        present = (present & ~horizontal) | LABEL_ALIGN_CENTER;
    else if (a & Qt::AlignRight)
        present = (present & ~horizontal) | LABEL_ALIGN_RIGHT;
    if (a & Qt::AlignVCenter) present = (present & ~vertical) | LABEL_ALIGN_VCENTER;
    return present;
}

QFont LabelFontFromRecord(const QFont &base, int height, const char *name, bool italic, int weight)
{
    QFont f = base;
    if (height != 0) f.setPixelSize(std::max(1, std::abs(height)));
    if (name != nullptr && *name != 0) f.setFamily(QString::fromUtf8(name));
    f.setItalic(italic);
    if (weight > 0) f.setWeight(static_cast<QFont::Weight>(std::clamp(weight, 1, 1000)));
    return f;
}

void LabelFontToRecord(const QFont &font, collective_settings_t &s)
{
    int px = font.pixelSize();
    if (px <= 0) px = QFontInfo(font).pixelSize();
    s.font_height = -px;
    ScreenSetText(s.font_name, font.family().toUtf8().constData());
    s.font_italic = font.italic() ? 1 : 0;
    s.font_wieght = static_cast<int>(font.weight());
}

namespace {

// The popup's window: the info background, a one-pixel border, the text at the top left.
class scrlabel_tip_window : public QWidget {
  public:
    explicit scrlabel_tip_window(const CControlToolTip *tip)
        : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                               Qt::WindowDoesNotAcceptFocus | Qt::NoDropShadowWindowHint),
          tip_(tip)
    {
        setAttribute(Qt::WA_ShowWithoutActivating);
        setAttribute(Qt::WA_DeleteOnClose, false);
        setCursor(Qt::ArrowCursor);
        setFont(QApplication::font());
    }

  protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), LabelColor(kToolTipInfoBack));
        p.setPen(Qt::black);
        p.drawRect(0, 0, width() - 1, height() - 1);
        p.setFont(QApplication::font());
        p.drawText(QRect(1, 1, width() - 2, height() - 2), Qt::AlignLeft | Qt::AlignTop, tip_->Text());
    }

  private:
    const CControlToolTip *tip_;
};

tooltip_input_t scrlabel_real_input()
{
    tooltip_input_t in;
    in.cursor = QCursor::pos();
    in.left_down = (QGuiApplication::mouseButtons() & Qt::LeftButton) != 0;
    in.focus = QApplication::focusWidget();
    return in;
}

} // namespace

CControlToolTip::CControlToolTip() : m_input(scrlabel_real_input) {}

CControlToolTip::~CControlToolTip()
{
    Hide();
}

bool CControlToolTip::Show(QWidget *owner)
{
    if (m_window) {
        delete m_window.data();
        m_window = nullptr;
    }
    m_owner = owner;
    auto *w = new scrlabel_tip_window(this);
    m_window = w;
    SetText(m_text);
    if (!m_timer) {
        m_timer = std::make_unique<QTimer>();
        QObject::connect(m_timer.get(), &QTimer::timeout, [this] { Tick(); });
    }
    m_timer->start(kTimerMs);
    return true;
}

void CControlToolTip::Hide()
{
    if (m_timer) m_timer->stop();
    m_owner = nullptr;
    if (m_window) {
        m_window->hide();
        delete m_window.data();
        m_window = nullptr;
    }
}

bool CControlToolTip::TimerActive() const
{
    return m_timer && m_timer->isActive();
}

void CControlToolTip::SetText(const QString &text)
{
    m_text = text.left(kTextMax);
    if (!m_window) return;
    const QFontMetrics fm(QApplication::font());
    const QStringList lines = m_text.split(QLatin1Char('\n'));
    int width = 0;
    for (const QString &line : lines) width = std::max(width, fm.horizontalAdvance(line));
    const int height = fm.height() * static_cast<int>(lines.size());
    m_size = QSize(width + 4, height + 4);
    if (m_window->isVisible()) Place();
}

void CControlToolTip::Place()
{
    if (!m_window) return;
    if (m_text.isEmpty() || !m_owner) {
        m_window->hide();
        return;
    }
    const QPoint at = m_owner->mapToGlobal(QPoint(0, m_owner->height()));
    m_window->setGeometry(QRect(at, m_size));
    m_window->show();
    m_window->raise();
    m_window->repaint();
}

void CControlToolTip::Tick()
{
    if (!m_owner || !m_window) return;
    const tooltip_input_t in = m_input ? m_input() : tooltip_input_t{};
    const QPoint origin = m_owner->mapToGlobal(QPoint(0, 0));
    const bool inside = in.cursor.x() >= origin.x() && in.cursor.x() <= origin.x() + m_owner->width() &&
                        in.cursor.y() >= origin.y() && in.cursor.y() <= origin.y() + m_owner->height();
    const bool button = !m_button_required || in.left_down;
    const bool focus = in.focus != nullptr && in.focus->parentWidget() == m_owner->parentWidget();
    if (inside && button) {
        if (!m_window->isVisible()) {
            if (focus) Place();
            return;
        }
        if (!focus) m_window->hide();
        return;
    }
    if (m_window->isVisible()) m_window->hide();
}

CScreenLabel::CScreenLabel(QWidget *parent) : QWidget(parent), m_font(QApplication::font()) {}

CScreenLabel::~CScreenLabel()
{
    m_tooltip.Hide();
}

CScreenLabel *CScreenLabel::Attach(QLabel *placeholder)
{
    if (placeholder == nullptr) return nullptr;
    QWidget *parent = placeholder->parentWidget();
    auto *label = new CScreenLabel(parent);
    label->setGeometry(placeholder->geometry());
    if (parent != nullptr && parent->layout() != nullptr) {
        if (QLayoutItem *old = parent->layout()->replaceWidget(placeholder, label)) delete old;
    }
    label->m_alignment = LabelAlignmentOfPlaceholder(label->m_alignment, placeholder->alignment());
    label->SetLabelText(placeholder->text());
    const bool shown = !placeholder->isHidden();
    placeholder->hide();
    label->setVisible(shown);
    return label;
}

void CScreenLabel::SetLabelText(const QString &text)
{
    m_text = text;
    m_setting_text = true;
    setWindowTitle(text);
    m_setting_text = false;
    repaint();
}

void CScreenLabel::SetLabelFont(const QFont &font)
{
    m_font = font;
    repaint();
}

void CScreenLabel::SetLabelBkColor(colorref_t color)
{
    m_bk_color = color;
    m_default_bk = false;
    repaint();
}

void CScreenLabel::SetLabelTextColor(colorref_t color)
{
    m_text_color = color;
    m_default_text = false;
    repaint();
}

void CScreenLabel::SetLabelAlignment(int bits)
{
    m_alignment = LabelAlignmentAfter(m_alignment, bits);
    repaint();
}

void CScreenLabel::UpdateMargins()
{
    const int m = (m_border ? 1 : 0) + (m_sunken ? 1 : 0);
    setContentsMargins(m, m, m, m);
}

void CScreenLabel::SetLabelBorder(bool on)
{
    m_border = on;
    UpdateMargins();
    repaint();
}

void CScreenLabel::SetLabelSunken(bool on)
{
    m_sunken = on;
    UpdateMargins();
    repaint();
}

void CScreenLabel::EnableTooltip(bool on)
{
    if (on)
        m_tooltip.Show(this);
    else
        m_tooltip.Hide();
}

QColor CScreenLabel::PaintedBackground() const
{
    return LabelColor(m_default_bk ? kScreenButtonFace : m_bk_color);
}

QColor CScreenLabel::PaintedTextColor() const
{
    return LabelColor(m_default_text ? kLabelWindowText : m_text_color);
}

void CScreenLabel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    QRect outer = rect();
    if (m_border) {
        p.setPen(Qt::black);
        p.drawRect(outer.adjusted(0, 0, -1, -1));
        outer.adjust(1, 1, -1, -1);
    }
    if (m_sunken) {
        // The static edge: shadow above and left, light below and right.
        p.setPen(QColor(160, 160, 160));
        p.drawLine(outer.topLeft(), outer.topRight());
        p.drawLine(outer.topLeft(), outer.bottomLeft());
        p.setPen(Qt::white);
        p.drawLine(outer.bottomLeft(), outer.bottomRight());
        p.drawLine(outer.topRight(), outer.bottomRight());
    }
    const QRect client = contentsRect();
    p.setBackgroundMode(Qt::TransparentMode);
    p.fillRect(client, PaintedBackground());
    p.setFont(m_font);
    p.setPen(PaintedTextColor());
    p.drawText(client, LabelTextFlags(m_alignment, m_text), m_text);
    if (draw_frames) draw_frames(p, width(), height());
}

void CScreenLabel::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::EnabledChange) update();
    // The window text set from outside becomes the label text.
    if (event->type() == QEvent::WindowTitleChange && !m_setting_text) {
        m_text = windowTitle();
        update();
    }
}

void CScreenLabel::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && on_click) on_click();
    QWidget::mousePressEvent(event);
}

CScreenLabel *CCollectiveControlLabel::MakeLabel(QWidget *parent)
{
    auto *label = new CScreenLabel(parent);
    m_label = label;
    SetControlWindow(label);
    const CCollectiveControlType &r = m_record;
    label->setGeometry(r.left, r.top, r.right - r.left, r.bottom - r.top);
    label->draw_frames = [this](QPainter &p, int w, int h) { DrawFrames(p, w, h); };
    label->SetLabelBorder(false);
    label->SetLabelSunken(false);
    label->SetLabelAlignment(LABEL_ALIGN_CENTER | LABEL_ALIGN_VCENTER);
    label->SetLabelText(QString::fromUtf8(r.settings.static_text));
    label->SetTooltipButtonRequired(false);
    // Bound to no variable: never in the no-value state, so no red frame at run time.
    m_no_value = 0;
    return label;
}

bool CCollectiveControlStatic::CreateControl(QWidget *parent, const std::string &, bool, bool new_control)
{
    CScreenLabel *label = MakeLabel(parent);
    if (label == nullptr) return false;
    if (new_control) {
        collective_settings_t &s = m_record.settings;
        ScreenSetText(s.screen, "");
        LabelFontToRecord(label->GetLabelFont(), s);
        s.bk_color = kScreenButtonFace;
        s.text_color = kLabelWindowText;
        s.horz_alignment = LABEL_ALIGN_CENTER;
    } else {
        ApplyRecord();
    }
    return true;
}

void CCollectiveControlStatic::ApplyRecord()
{
    if (!m_label) return;
    const collective_settings_t &s = m_record.settings;
    m_label->SetLabelText(QString::fromUtf8(s.static_text));
    m_label->SetTooltipText(QString::fromUtf8(s.screen));
    m_label->EnableTooltip(s.screen[0] != 0);
    m_label->SetLabelFont(LabelFontFromRecord(m_label->GetLabelFont(), s.font_height, s.font_name,
                                              s.font_italic != 0, s.font_wieght));
    m_label->SetLabelBkColor(s.bk_color);
    m_label->SetLabelTextColor(s.text_color);
    m_label->SetLabelAlignment(s.horz_alignment + LABEL_ALIGN_VCENTER);
}

bool CCollectiveControlHyperlink::CreateControl(QWidget *parent, const std::string &screen_name, bool,
                                                bool new_control)
{
    CScreenLabel *label = MakeLabel(parent);
    if (label == nullptr) return false;
    collective_settings_t &s = m_record.settings;
    m_target = s.screen;
    m_holder = screen_name;
    label->SetLabelTextColor(s.text_color);
    QFont font = LabelFontFromRecord(label->GetLabelFont(), s.font_height, s.font_name, s.font_italic != 0,
                                     s.font_wieght);
    font.setUnderline(true);
    label->SetLabelFont(font);
    label->EnableTooltip(false);
    if (new_control)
        s.bk_color = kScreenButtonFace;
    else
        label->SetLabelBkColor(s.bk_color);
    label->on_click = [this] { OnClick(); };
    return true;
}

void CCollectiveControlHyperlink::OnClick()
{
    if (m_edit_mode || m_target.empty()) return;
    if (CSite *site = GetSite()) screen_link_open(site, QString::fromStdString(m_target));
}

void RegisterScreenLabelControls()
{
    RegisterCollectiveControlClass(COLLECTIVE_CONTROL_TYPE_STATIC,
                                   [] { return std::make_unique<CCollectiveControlStatic>(); });
    RegisterCollectiveControlClass(COLLECTIVE_CONTROL_TYPE_HYPERLINK,
                                   [] { return std::make_unique<CCollectiveControlHyperlink>(); });
}

#include "moc_screen_label.cpp"
