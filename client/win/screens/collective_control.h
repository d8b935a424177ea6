// CCollectiveControl: what every live control of a synoptic screen shares, whatever its window:
// the eleven operations the runtime view and the editor call, the variable links of its record,
// the no-value and selection frames, the value-writing rule and the refresh throttle after an
// own write. CreateCollectiveControl turns a record into a live control through the classes the
// control kinds register (RegisterCollectiveControlClass).
//
// Threads: the user-interface thread. The lock guards the links and what is taken from them; it
// is recursive and never held while a dialog is open.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <QPointer>
#include <string>
#include <vector>

#include "screens/screen_model.h"

class QLineEdit;
class QObject;

class CSite;
class CVarLink;
class QImage;
class QPainter;

// The value-writing rule: value scaled by 10^decimals, rounded to the nearest (halves away from
// zero), stored by the type letter into the 5-byte cell (bytes 0-3 little-endian, byte 4 zero):
// 'D' 'T' 's' signed 32 bits, 'b' unsigned and 'c' signed 8 bits, 'w' unsigned and 'x' signed
// 16 bits, 'u' unsigned 32 bits, 'f' the unscaled value as a 32-bit float. false, cell
// untouched, for any other letter, decimals outside 0-9, a value that is not finite or whose
// rounded number lies outside the letter's range.
bool EncodeScreenValue(double value, char type, int decimals, uint8_t *cell);

class CCollectiveControl {
  public:
    CCollectiveControl();
    CCollectiveControl(const CCollectiveControl &) = delete;
    CCollectiveControl &operator=(const CCollectiveControl &) = delete;

    // The eleven operations, in their order.
    virtual void MoveControl(int left, int top, int right, int bottom);
    virtual std::string GetDescription();
    virtual void UpdateValue() {}
    virtual void SetControlRect(int left, int top, int right, int bottom, int scroll_x, int scroll_y);
    virtual bool CreateControl(QWidget *parent, const std::string &screen_name, bool edit_mode, bool new_control);
    // Writes value to the first variable (see EncodeScreenValue); false, nothing written, out of
    // control mode, without a first link, with its site missing or not connected, or when the
    // rule refuses the value.
    virtual bool WriteValue(double value, int flag);
    virtual void Configure() {}
    virtual void SetBackgroundColor(colorref_t color) { (void)color; }
    virtual void SetBackgroundPicture(const QImage *picture) { (void)picture; }
    virtual bool IsShowingValue(double value)
    {
        (void)value;
        return false;
    }
    virtual ~CCollectiveControl();

    void RebuildVarLinks();
    void BuildInfoText();
    void RefreshInfoText();
    void SetRecord(const CCollectiveControlType &record);
    bool GetRecord(CCollectiveControlType *out) const;
    void SetNoValue(int flag);
    void CheckAvailability();
    // Whether the runtime view may refresh the control from its variable: the first link has a
    // current value and, after an own write, two further updates of the variable arrived or 3
    // seconds passed.
    bool CanRefresh();
    void SetEditMode(int flag) { m_edit_mode = flag; }
    void SetSelected(int flag) { m_selected = flag; }
    // The selection frame when selected, the no-value frame when the flag is set outside the
    // editor, over the rectangle of the control's window.
    void DrawFrames(QPainter &painter, int width, int height) const;
    // The width x height part of picture, tiled from the screen origin, under the rectangle at
    // (x, y); a null image without a picture.
    static QImage CopyScreenBackground(const QImage *picture, int x, int y, int width, int height);

    // The throttle's own part: remembers an own write made at the variable's counter, and
    // answers whether the variable at counter may be shown again.
    void NoteOwnWrite(uint32_t counter);
    bool RefreshAllowedAt(uint32_t counter) const;

    void SetSite(CSite *site) { m_site = site; }
    CSite *GetSite() const { return m_site; }
    void SetFocusWindow(QWidget *w) { m_focus_window = w; }
    QWidget *GetFocusWindow() const { return m_focus_window; }
    QWidget *GetControlWindow() const { return m_window; }
    int GetNoValue() const { return m_no_value; }
    const std::string &GetInfoText() const { return m_info_text; }
    CCollectiveControlType &Record() { return m_record; }
    const CCollectiveControlType &Record() const { return m_record; }
    size_t GetLinkCount() const { return m_links.size(); }

  protected:
    // A control class sets its window here in CreateControl.
    void SetControlWindow(QWidget *w) { m_window = w; }
    CVarLink *FirstLink() const { return m_links.empty() ? nullptr : m_links.front().get(); }
    void RepaintNow();

    int m_no_value = 1;
    QWidget *m_focus_window = nullptr;
    mutable std::recursive_mutex m_lock;
    std::string m_unit; // the unit text the info text was built with
    bool m_has_written = false;
    uint32_t m_write_counter = 0;
    uint64_t m_write_time = 0;
    CSite *m_site = nullptr;
    int m_selected = 0;
    int m_edit_mode = 0;
    CCollectiveControlType m_record;
    QPointer<QWidget> m_window; // destroyed with the control
    std::vector<std::unique_ptr<CVarLink>> m_links;
    std::string m_info_text;
};

// Makes a live control of one type. The factory calls it for records of that type name.
using collective_control_maker = std::function<std::unique_ptr<CCollectiveControl>()>;
// Registers the class of one of the nine type names (a later registration replaces an earlier
// one); false for any other name.
bool RegisterCollectiveControlClass(const std::string &type_name, collective_control_maker maker);

// The control of record's type, created as a child of parent: none for a type without a
// registered class or when the control's window cannot be created.
std::unique_ptr<CCollectiveControl> CreateCollectiveControl(CSite *site, QWidget *parent,
                                                            const CCollectiveControlType &record,
                                                            bool edit_mode, bool new_control,
                                                            const std::string &screen_name,
                                                            QWidget *focus_window);

// The focus window of a screen's controls: an edit of no size on canvas (it takes the focus a
// control gives up), its events seen by filter.
QLineEdit *CreateCollectiveFocusBox(QWidget *canvas, QObject *filter);
