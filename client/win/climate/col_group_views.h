// The site's group overviews, opened by the site's pseudo device: CViewColWatering (form
// col_watering_view.ui, dialog 4607) shows the watering state of every ZT622 controller of the
// site, CViewColFloorHum (form col_floor_hum_view.ui, dialog 4595) their central floor
// humidification. Each has one row of cells per controller the user may see (ZT622M and
// ZT622S, in the site's order), made when the view opens and laid out in dialog units; every
// data change fills them from the controllers' current data (col_group_rows.h), each read
// under its device's lock.
//
// A row keeps its controller's device id, not the device object: the object is looked up in
// the site at every refresh, so a row whose controller left the site's list (a configuration
// written) shows nothing new and its cells are disabled.
//
// Threads: user-interface thread.
#pragma once

#include <QString>

#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "controls/value_cell.h"
#include "device/view_device_data.h"
#include "ui/dialog_units.h"

class CDeviceGeneric;
class QLabel;

// The value cells of the overviews (the value cell as it is).
class CColWateringResultDisplay : public CStaticTextDisplay {
    Q_OBJECT
public:
    using CStaticTextDisplay::CStaticTextDisplay;
};
class CColFloorHumResultDisplay : public CStaticTextDisplay {
    Q_OBJECT
public:
    using CStaticTextDisplay::CStaticTextDisplay;
};

// What the two overviews share: the rows, their layout and refresh.
class CColGroupView : public CViewDeviceData {
    Q_OBJECT
public:
    struct row_t {
        int device_id = 0;
        CStaticTextDisplay *name = nullptr;
        std::vector<CStaticTextDisplay *> cells;
    };

    CColGroupView(CDocDevice &document, unsigned dialog_id, int command, unsigned title_id,
                  std::vector<int> cell_x, QWidget *parent = nullptr);
    ~CColGroupView() override;

    const std::vector<row_t> &Rows() const { return rows_; }
    // The set-up without a frame (InitView runs it): rows, size, title, first refresh.
    void Setup();
    // One refresh of every row.
    void Refresh();
    QSize sizeHint() const override;
    intptr_t on_message(unsigned msg, uintptr_t wparam, intptr_t lparam) override;

protected:
    bool InitView() override;
    bool UpdateView(bool device_ok) override;
    // The cell of a row's value column.
    virtual CStaticTextDisplay *MakeCell(QWidget *parent) = 0;
    // Fills a row from its controller's record (null when none could be copied).
    virtual void FillRow(row_t &row, int type, bool ok, const std::vector<uint8_t> &record) = 0;
    // Places the form's headers.
    virtual void PlaceHeaders(const vqxw::dialog_units &du) = 0;

private:
    // The site's ZT622M and ZT622S controllers the user may see, in the site's order.
    void ForEachController(const std::function<void(CDeviceGeneric &)> &take);

    int command_;
    unsigned title_id_;
    std::vector<int> cell_x_;
    std::vector<row_t> rows_;
    bool set_up_ = false;
    bool fitted_ = false;
    int expected_rows_ = 0;
};

namespace Ui {
class CViewColWateringForm;
class CViewColFloorHumForm;
}

class CViewColWatering : public CColGroupView {
    Q_OBJECT
public:
    static constexpr const char *kViewClass = "CViewColWatering";
    static constexpr unsigned IDD = 4607;
    static constexpr int kCommand = 109;
    explicit CViewColWatering(CDocDevice &document, QWidget *parent = nullptr);
    ~CViewColWatering() override;

protected:
    CStaticTextDisplay *MakeCell(QWidget *parent) override;
    void FillRow(row_t &row, int type, bool ok, const std::vector<uint8_t> &record) override;
    void PlaceHeaders(const vqxw::dialog_units &du) override;

private:
    std::unique_ptr<Ui::CViewColWateringForm> form_;
};

class CViewColFloorHum : public CColGroupView {
    Q_OBJECT
public:
    static constexpr const char *kViewClass = "CViewColFloorHum";
    static constexpr unsigned IDD = 4595;
    static constexpr int kCommand = 108;
    explicit CViewColFloorHum(CDocDevice &document, QWidget *parent = nullptr);
    ~CViewColFloorHum() override;

protected:
    CStaticTextDisplay *MakeCell(QWidget *parent) override;
    void FillRow(row_t &row, int type, bool ok, const std::vector<uint8_t> &record) override;
    void PlaceHeaders(const vqxw::dialog_units &du) override;

private:
    std::unique_ptr<Ui::CViewColFloorHumForm> form_;
};
