// The live windows of a ZT622 controller: the current-data view (CViewZT622Data), the ZT622S
// current-data view (CViewZT622SData), the outputs view (CViewZT622IO) and the picture view
// (CViewZT622Screen, the room's RH and temperature over a drawing of the chamber).
//
// CViewZT622Panel is their common part: a form whose controls are named "id<control>" (with
// "label<control>" and "unit<control>" for a value cell's caption and unit), the refresh that
// reads the current-data record under the device lock, asks the view's presenter
// (zt622_view_model.h) for a panel and pushes it into the cells, and the handling of a
// device-lock failure: the cells are disabled and one log line is written, the error is not
// passed on.
//
// Threads: user-interface thread; UpdateView runs under the device lock (the base takes it).
#pragma once

#include <QHash>
#include <QPixmap>
#include <QString>

#include <functional>
#include <initializer_list>
#include <memory>

#include "climate/zt622_view_model.h"
#include "controls/value_cell.h"
#include "device/view_device_data.h"

class CStaticTextDisplay;
class QMdiArea;
namespace Ui {
class CViewZT622DataForm;
class CViewZT622SDataForm;
class CViewZT622IOForm;
class CViewZT622ScreenForm;
} // namespace Ui
namespace vqxw {
class doc_template_registry;
}

// The value cells of the ZT622 views: a value cell with nothing of its own.
class CDeviceZT622Display : public CStaticTextDisplay {
    Q_OBJECT
public:
    using CStaticTextDisplay::CStaticTextDisplay;
};

class CViewZT622Panel : public CViewDeviceData {
    Q_OBJECT
public:
    CViewZT622Panel(CDocDevice &document, unsigned dialog_id);

    // The form's control of an id (null: none), as a value cell (null: not one).
    QWidget *Control(int id) const;
    CStaticTextDisplay *Cell(int id) const;
    // A value cell's caption and unit label (null: none).
    QWidget *Caption(int id) const;
    QWidget *Unit(int id) const;
    // The panel the last refresh showed.
    const zt622_panel &LastPanel() const { return last_; }
    // Refreshes that failed on the device lock, and the log lines written for them.
    unsigned LockFailures() const { return lock_failures_; }
    unsigned LockFailureLogLines() const { return lock_log_lines_; }

    intptr_t on_message(unsigned msg, uintptr_t wparam, intptr_t lparam) override;

protected:
    // After the form is set up: collects its named controls and their texts.
    void BindForm();
    // The label cells: button colours and the normal font.
    void MakeLabelCells(std::initializer_list<int> ids);
    virtual zt622_panel Present(const zt622_view_fields &fields, bool device_ok) const = 0;
    bool UpdateView(bool device_ok) override;
    void Apply(const zt622_panel &panel);

private:
    // The form's controls by their numbers ("id<n>"), and the captions and unit labels by the
    // number of the value cell they go with.
    QHash<int, QWidget *> controls_, captions_, units_;
    QHash<int, CStaticTextDisplay *> cells_;
    QHash<QWidget *, QString> form_texts_;
    zt622_panel last_;
    unsigned lock_failures_ = 0;
    unsigned lock_log_lines_ = 0;
    bool lock_failure_logged_ = false;
};

class CViewZT622Data : public CViewZT622Panel {
    Q_OBJECT
public:
    explicit CViewZT622Data(CDocDevice &document);
    ~CViewZT622Data() override;
    // Command 3479: the controller's alarm and exception explanation.
    void OnShowConditions();

protected:
    bool InitView() override;
    zt622_panel Present(const zt622_view_fields &f, bool ok) const override
    {
        return zt622_data_panel(f, ok);
    }

private:
    std::unique_ptr<Ui::CViewZT622DataForm> form_;
};

class CViewZT622SData : public CViewZT622Panel {
    Q_OBJECT
public:
    explicit CViewZT622SData(CDocDevice &document);
    ~CViewZT622SData() override;
    void OnShowConditions();

protected:
    bool InitView() override;
    zt622_panel Present(const zt622_view_fields &f, bool ok) const override
    {
        return zt622s_data_panel(f, ok);
    }

private:
    std::unique_ptr<Ui::CViewZT622SDataForm> form_;
};

class CViewZT622IO : public CViewZT622Panel {
    Q_OBJECT
public:
    explicit CViewZT622IO(CDocDevice &document);
    ~CViewZT622IO() override;

protected:
    zt622_panel Present(const zt622_view_fields &f, bool ok) const override
    {
        return zt622_io_panel(f, ok);
    }

private:
    std::unique_ptr<Ui::CViewZT622IOForm> form_;
};

class CViewZT622Screen : public CViewZT622Panel {
    Q_OBJECT
public:
    explicit CViewZT622Screen(CDocDevice &document);
    ~CViewZT622Screen() override;

protected:
    bool InitView() override;
    zt622_panel Present(const zt622_view_fields &f, bool ok) const override
    {
        return zt622_screen_panel(f, ok);
    }

private:
    std::unique_ptr<Ui::CViewZT622ScreenForm> form_;
};

// The chamber drawing of the picture view (bitmap 672) at a size.
QPixmap Zt622ChamberPicture(const QSize &size);

// The factories of the four views on their templates in templates (found by view class), and
// the chamber drawing as bitmap 672; area: the MDI area of their frames (empty: the main
// frame's).
void ClimateRegisterZT622Views(vqxw::doc_template_registry &templates,
                               std::function<QMdiArea *()> area = {});
