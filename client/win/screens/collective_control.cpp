/*
 * Implements the common behaviour of the screen controls and the factory that builds them from
 * records. The factory looks up a maker by kind, fills in the record, lets the class create its
 * window, then builds the variable links, info text and first value in that order. Links, unit
 * text and write bookkeeping are shared under one recursive mutex, because locked methods such as
 * WriteValue and CanRefresh call others that lock again. Values go out through WriteValue, which
 * encodes them and notes the write, and that note holds back refreshes in CanRefresh for a while.
 */
#include "screens/collective_control.h"

#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QWidget>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>

#include "common/sys/time.h"
#include "screens/screens_string_ids.h"
#include "site/site.h"
#include "site/site_list.h"
#include "site/var_link.h"
#include "ui/strings.h"

std::string ScreenDefaultName()
{
    // The number is the constant 1, so repeated calls give the same name; a caller that needs
    // distinct names has to see to that itself.
    return vqxw::format_string(vqxw::IDS_SCREEN_DEFAULT_NAME, 1).toStdString();
}

// The site is the part of a record's first variable name before the first slash:
// "plant/pump/speed" gives "plant". Names without a slash and sites not in the list are passed
// over, and the first match in record order wins. Null means no list or no match.
CSite *CCollectiveScreen::FindSite(CSiteList *sites) const
{
    if (sites == nullptr) return nullptr;
    for (const auto &r : records) {
        std::string first = r.GetVarName(0);
        size_t slash = first.find('/');
        if (slash == std::string::npos) continue;
        if (CSite *site = sites->FindByName(QString::fromStdString(first.substr(0, slash)))) return site;
    }
    return nullptr;
}

bool EncodeScreenValue(double value, char type, int decimals, uint8_t *cell)
{
    if (cell == nullptr || !std::isfinite(value)) return false;
    // The bytes are put together here and copied to cell after the last check, so a refusal leaves
    // the caller's cell as it was.
    uint8_t out[5] = {};
    if (type == 'f') {
        // The range is tested before the cast, since converting a double beyond float's range is
        // undefined. This branch comes before the decimals check, so decimals play no part for
        // 'f'.
        if (std::fabs(value) > std::numeric_limits<float>::max()) return false;
        float f = static_cast<float>(value);
        memcpy(out, &f, sizeof f);
        memcpy(cell, out, sizeof out);
        return true;
    }
    if (decimals < 0 || decimals > 9) return false;
    double lo, hi;
    switch (type) {
    case 'D': case 'T': case 's': lo = INT32_MIN, hi = INT32_MAX; break;
    case 'b': lo = 0, hi = UINT8_MAX; break;
    case 'c': lo = INT8_MIN, hi = INT8_MAX; break;
    case 'w': lo = 0, hi = UINT16_MAX; break;
    case 'x': lo = INT16_MIN, hi = INT16_MAX; break;
    case 'u': lo = 0, hi = UINT32_MAX; break;
    default: return false;
    }
    double scaled = value;
    for (int d = 0; d < decimals; ++d) scaled *= 10;
    // std::round rounds halves away from zero.
    double rounded = std::round(scaled);
    // The range applies to the scaled and rounded number: 255.5 with type 'b' and no decimals
    // rounds to 256 and is refused. Scaling that overflows to infinity fails here too, before the
    // integer cast, which would be undefined for it.
    if (!(rounded >= lo && rounded <= hi)) return false;
    int64_t n = static_cast<int64_t>(rounded);
    uint32_t bits = static_cast<uint32_t>(n); // two's complement of the signed letters
    // Example: -2.5 with type 'x' and one decimal becomes -25, bits FFFFFFE7, bytes E7 FF FF FF;
    // the memset for two-byte letters then leaves E7 FF 00 00 00.
    for (int i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(bits >> (8 * i));
    if (type == 'b' || type == 'c') memset(out + 1, 0, 3);
    if (type == 'w' || type == 'x') memset(out + 2, 0, 2);
    memcpy(cell, out, sizeof out);
    return true;
}

CCollectiveControl::CCollectiveControl() = default;

CCollectiveControl::~CCollectiveControl()
{
    // m_window is a QPointer: if the parent widget has already destroyed the window it reads as
    // null, and deleting null does nothing.
    delete m_window;
}

void CCollectiveControl::RepaintNow()
{
    // repaint() paints before it returns, unlike update(), so a caller must have stored its new
    // state first.
    if (m_window) m_window->repaint();
}

void CCollectiveControl::MoveControl(int left, int top, int right, int bottom)
{
    if (!m_window) return;
    // right and bottom are edges and not sizes: left 10 and right 110 make a window 100 wide. The
    // record is left untouched; SetControlRect is the one that stores a new position.
    m_window->setGeometry(left, top, right - left, bottom - top);
    m_window->update();
}

std::string CCollectiveControl::GetDescription()
{
    using namespace vqxw;
    unsigned kind_id = 0;
    switch (m_record.Kind()) {
    case collective_kind::kStatic: kind_id = IDS_SCREEN_KIND_STATIC; break;
    case collective_kind::kHyperlink: kind_id = IDS_SCREEN_KIND_HYPERLINK; break;
    case collective_kind::kAnalogMeter: kind_id = IDS_SCREEN_KIND_ANALOG_METER; break;
    case collective_kind::kKnob: kind_id = IDS_SCREEN_KIND_KNOB; break;
    case collective_kind::kSlide: kind_id = IDS_SCREEN_KIND_SLIDE; break;
    case collective_kind::kButton: kind_id = IDS_SCREEN_KIND_BUTTON; break;
    case collective_kind::kEdit: kind_id = IDS_SCREEN_KIND_EDIT; break;
    case collective_kind::kGraph: kind_id = IDS_SCREEN_KIND_GRAPH; break;
    case collective_kind::kWind: kind_id = IDS_SCREEN_KIND_WIND; break;
    case collective_kind::kOther: break;
    }
    // A kind without a string of its own leaves the type part empty instead of failing.
    QString kind = kind_id ? load_string(kind_id) : QString();
    const CCollectiveControlType &r = m_record;
    int w = r.right - r.left, h = r.bottom - r.top;
    QString text;
    size_t count = r.GetVarCount();
    if (count == 0) {
        text = format_text(QStringLiteral("%s: %s, %s: %dx%d, %s: %d:%d"), load_string(IDS_SCREEN_DESC_TYPE), kind,
                           load_string(IDS_SCREEN_DESC_SIZE), w, h, load_string(IDS_SCREEN_DESC_POSITION), r.left, r.top);
    } else {
        // With several variables just the first is named, followed by "..." and under the plural
        // label.
        QString format = count == 1 ? QStringLiteral("%s: %s, %s: %s, %s: %dx%d, %s: %d:%d")
                                    : QStringLiteral("%s: %s, %s: %s..., %s: %dx%d, %s: %d:%d");
        text = format_text(format, load_string(IDS_SCREEN_DESC_TYPE), kind,
                           load_string(count == 1 ? IDS_SCREEN_DESC_VARIABLE : IDS_SCREEN_DESC_VARIABLES),
                           r.GetVarFullDisplayName(0), load_string(IDS_SCREEN_DESC_SIZE), w, h,
                           load_string(IDS_SCREEN_DESC_POSITION), r.left, r.top);
    }
    return text.toStdString();
}

// The record keeps the position on the unscrolled screen, while the window gets it less the scroll
// offset: left 200 with scroll_x 50 stores 200 and places the window at 150.
void CCollectiveControl::SetControlRect(int left, int top, int right, int bottom, int scroll_x, int scroll_y)
{
    m_record.left = left;
    m_record.top = top;
    m_record.right = right;
    m_record.bottom = bottom;
    MoveControl(left - scroll_x, top - scroll_y, right - scroll_x, bottom - scroll_y);
    RepaintNow();
}

bool CCollectiveControl::CreateControl(QWidget *parent, const std::string &screen_name, bool edit_mode, bool new_control)
{
    (void)parent;
    (void)screen_name;
    (void)edit_mode;
    (void)new_control;
    // The factory takes false as failure, so a class that does not override this never yields a
    // control.
    return false;
}

bool CCollectiveControl::WriteValue(double value, int flag)
{
    if (m_record.var_control_mode != 1) return false;
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    CVarLink *link = FirstLink();
    if (link == nullptr) return false;
    CSite *site = link->GetSite();
    if (site == nullptr || !site->IsConnected()) return false;
    char type = 0;
    int decimals = 0;
    if (!link->GetFormatCode(&type, &decimals)) return false;
    uint8_t cell[5];
    if (!EncodeScreenValue(value, type, decimals, cell)) return false;
    // The change count is taken before SetValue, so an update raised by the write itself already
    // counts towards the two that RefreshAllowedAt waits for. NoteOwnWrite locks m_lock a second
    // time, which a non-recursive mutex would not allow.
    NoteOwnWrite(link->GetChangeCount());
    link->SetValue(cell, flag != 0);
    return true;
}

void CCollectiveControl::RebuildVarLinks()
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    // Pointers obtained from FirstLink earlier dangle after this. The new links follow the order
    // of var_names, so the first name becomes the link that is read and written.
    m_links.clear();
    for (const auto &name : m_record.var_names) {
        auto link = std::make_unique<CVarLink>();
        link->SetName(VarNamesSiteList(), name.c_str());
        m_links.push_back(std::move(link));
    }
}

void CCollectiveControl::BuildInfoText()
{
    CVarLink *link = FirstLink();
    if (link == nullptr) return;
    std::string unit;
    {
        std::lock_guard<std::recursive_mutex> hold(m_lock);
        // The unit is copied while the lock is held, so the link's pointer is not used after
        // release; a null unit counts as empty. m_unit remembers it for the comparison in
        // RefreshInfoText.
        const char *u = link->GetUnit();
        unit = u ? u : "";
        m_unit = unit;
    }
    std::string name = m_record.GetVarFullDisplayName(0);
    QString text = unit.empty() ? vqxw::format_string(vqxw::IDS_SCREEN_INFO_NAME, name)
                                : vqxw::format_string(vqxw::IDS_SCREEN_INFO_NAME_UNIT, name, unit);
    m_info_text = text.toStdString();
}

void CCollectiveControl::RefreshInfoText()
{
    CVarLink *link = FirstLink();
    if (link == nullptr) return;
    bool changed;
    {
        std::lock_guard<std::recursive_mutex> hold(m_lock);
        const char *u = link->GetUnit();
        // One operand is a std::string, so this compares the characters and not the pointers.
        changed = (u ? u : "") != m_unit;
    }
    if (changed) BuildInfoText();
}

void CCollectiveControl::SetRecord(const CCollectiveControlType &record)
{
    // The order matters: the links are made from the record's names, the info text needs the first
    // link for its unit, and UpdateValue reads through the links. The window is not moved here.
    m_record.CopyFrom(record);
    RebuildVarLinks();
    BuildInfoText();
    UpdateValue();
}

bool CCollectiveControl::GetRecord(CCollectiveControlType *out) const
{
    if (out == nullptr) return false;
    out->CopyFrom(m_record);
    return true;
}

void CCollectiveControl::SetNoValue(int flag)
{
    if (flag == m_no_value) return;
    // The flag is stored before UpdateValue because overrides of it call SetNoValue again; the
    // nested call with the same flag returns at the check above, which ends the recursion.
    m_no_value = flag;
    UpdateValue();
    RepaintNow();
}

void CCollectiveControl::CheckAvailability()
{
    // The change goes one way: a control that shows a value can lose it here, while getting it
    // back is up to UpdateValue. Static, hyperlink and graph controls are left alone.
    if (m_no_value != 0) return;
    switch (m_record.Kind()) {
    case collective_kind::kStatic:
    case collective_kind::kHyperlink:
    case collective_kind::kGraph:
        return;
    default:
        break;
    }
    bool available;
    {
        std::lock_guard<std::recursive_mutex> hold(m_lock);
        CVarLink *link = FirstLink();
        available = link != nullptr && link->IsAvailable();
    }
    if (!available) SetNoValue(1);
}

void CCollectiveControl::NoteOwnWrite(uint32_t counter)
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    m_has_written = true;
    m_write_counter = counter;
    m_write_time = sys_tick_sec();
}

bool CCollectiveControl::RefreshAllowedAt(uint32_t counter) const
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    if (!m_has_written) return true;
    // Unsigned difference: a counter that wraps still counts its updates.
    if (counter - m_write_counter >= 2 && counter - m_write_counter < 0x80000000u) return true;
    // A write noted at second 100 holds refreshes back until second 103, unless enough updates
    // arrive earlier.
    return sys_tick_sec() >= m_write_time + 3;
}

bool CCollectiveControl::CanRefresh()
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    CVarLink *link = FirstLink();
    if (link == nullptr) return false;
    double value;
    int decimals;
    // The number is thrown away; what matters is whether the link has one at all.
    if (!link->GetValue(&value, &decimals)) return false;
    return RefreshAllowedAt(link->GetChangeCount());
}

namespace {

// Axis-parallel line from (x1, y1) towards (x2, y2), the end point left out as the platform's
// line drawing does.
void collective_line(QPainter &p, int x1, int y1, int x2, int y2)
{
    if (x1 == x2) {
        if (y2 == y1) return;
        // Qt paints the end pixel as well, so the end is pulled back by one towards the start: (0,
        // 0) to (10, 0) covers pixels 0 to 9.
        p.drawLine(x1, y1, x2, y2 > y1 ? y2 - 1 : y2 + 1);
    } else {
        p.drawLine(x1, y1, x2 > x1 ? x2 - 1 : x2 + 1, y2);
    }
}

} // namespace

void CCollectiveControl::DrawFrames(QPainter &p, int width, int height) const
{
    const int left = 0, top = 0, right = width, bottom = height;
    p.save();
    // The gaps of the dotted lines let the control's picture show through instead of being filled
    // with a background colour.
    p.setBackgroundMode(Qt::TransparentMode);
    if (m_selected) {
        // The system's button-shadow and active-caption colours.
        p.setPen(QPen(QColor(160, 160, 160), 1, Qt::DotLine));
        // Four dotted lines per side make a band. On three sides the start shifts by one pixel
        // from line to line, which staggers the dots; the corner squares are filled afterwards and
        // cover the line ends.
        for (int i = 0; i < 4; ++i) {
            collective_line(p, left + i, top + i, right - 5, top + i);
            collective_line(p, right - i - 1, top - i + 5, right - i - 1, bottom - 1);
            collective_line(p, left + i, top + i, left + i, bottom);
            collective_line(p, left - i + 5, bottom - i - 1, right - 1, bottom - i - 1);
        }
        const QColor caption(153, 180, 209);
        p.fillRect(left, top, 6, 6, caption);
        p.fillRect(right - 6, top, 6, 6, caption);
        p.fillRect(left, bottom - 6, 6, 6, caption);
        p.fillRect(right - 6, bottom - 6, 6, 6, caption);
    }
    // Drawn after the selection frame, so red lies on top where both apply. In the editor a
    // missing value is not marked.
    if (m_no_value && !m_edit_mode) {
        p.setPen(QPen(Qt::red, 1, Qt::DotLine));
        for (int i = 0; i < 4; ++i) {
            collective_line(p, left, top + i, right - 1, top + i);
            collective_line(p, right - i - 1, top + 5, right - i - 1, bottom - 1);
            collective_line(p, left + i, top + 5, left + i, bottom);
            collective_line(p, left + 5, bottom - i - 1, right - 1, bottom - i - 1);
        }
        p.fillRect(left, top, 5, 5, Qt::red);
        p.fillRect(right - 5, top, 5, 5, Qt::red);
        p.fillRect(left, bottom - 5, 5, 5, Qt::red);
        p.fillRect(right - 5, bottom - 5, 5, 5, Qt::red);
    }
    p.restore();
}

QImage CCollectiveControl::CopyScreenBackground(const QImage *picture, int x, int y, int width, int height)
{
    if (picture == nullptr || picture->isNull() || width <= 0 || height <= 0) return QImage();
    const int pw = picture->width(), ph = picture->height();
    QImage out(width, height, picture->format());
    if (out.isNull()) return QImage();
    QPainter p(&out);
    // The new image starts uninitialised, so the pixels are copied over it, alpha included, rather
    // than blended with it.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    // The remainder of a negative number is negative in C++; adding m brings it into range: for v
    // = -3 and m = 100 the result is 97.
    auto wrap = [](int v, int m) { return ((v % m) + m) % m; };
    for (int dy = 0; dy < height;) {
        int r = wrap(y + dy, ph);
        int band_h = std::min(ph - r, height - dy);
        for (int dx = 0; dx < width;) {
            int c = wrap(x + dx, pw);
            // Example: a picture 100 wide, x = 250 and width = 180 gives bands of 50 (from column
            // 50), 100 and 30. The column is always below pw, so each band is at least one pixel
            // wide and the loop ends.
            int band_w = std::min(pw - c, width - dx);
            p.drawImage(dx, dy, *picture, c, r, band_w, band_h);
            dx += band_w;
        }
        dy += band_h;
    }
    return out;
}

namespace {

std::map<collective_kind, collective_control_maker> &collective_makers()
{
    // Created at the first call, so a registration works however early it runs during start-up.
    static std::map<collective_kind, collective_control_maker> makers;
    return makers;
}

} // namespace

bool RegisterCollectiveControlClass(const std::string &type_name, collective_control_maker maker)
{
    collective_kind kind = CollectiveKindOf(type_name);
    // Empty makers are kept out, so the factory can call what it finds without testing it.
    if (kind == collective_kind::kOther || !maker) return false;
    collective_makers()[kind] = std::move(maker);
    return true;
}

QLineEdit *CreateCollectiveFocusBox(QWidget *canvas, QObject *filter)
{
    // The canvas owns the box as its Qt parent; installEventFilter does not take ownership of the
    // filter.
    auto *box = new QLineEdit(canvas);
    box->setGeometry(0, 0, 0, 0);
    box->setFrame(true);
    box->installEventFilter(filter);
    return box;
}

std::unique_ptr<CCollectiveControl> CreateCollectiveControl(CSite *site, QWidget *parent,
                                                            const CCollectiveControlType &record,
                                                            bool edit_mode, bool new_control,
                                                            const std::string &screen_name,
                                                            QWidget *focus_window)
{
    auto it = collective_makers().find(record.Kind());
    if (it == collective_makers().end()) return nullptr;
    std::unique_ptr<CCollectiveControl> control = it->second();
    if (!control) return nullptr;
    control->SetSite(site);
    control->SetEditMode(edit_mode ? 1 : 0);
    // The edit mode and the record have to be in place before CreateControl, which takes the
    // window's position and the settings from them. If it fails, the unique_ptr destroys the
    // half-made control together with any window it had set.
    control->Record().CopyFrom(record);
    if (!control->CreateControl(parent, screen_name, edit_mode, new_control)) return nullptr;
    // A new control starts without links, so BuildInfoText below returns early and UpdateValue
    // finds no variable to read.
    if (!new_control) control->RebuildVarLinks();
    control->SetFocusWindow(focus_window);
    if (QWidget *w = control->GetControlWindow()) w->show();
    const CCollectiveControlType &r = control->Record();
    control->MoveControl(r.left, r.top, r.right, r.bottom);
    control->BuildInfoText();
    control->UpdateValue();
    return control;
}
