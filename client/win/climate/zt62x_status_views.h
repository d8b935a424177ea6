// The technical status and live data windows of the ZT622, ZT624 and ZT626 controllers:
//  - CViewZT622Status (device command 3401): the ZT622's status as a two-column report in
//    groups (general, clock, logging memory, RS-485, Ethernet, network, front panel, IO module,
//    K480 inputs), rows made on the first refresh with the device working and removed when the
//    device state is lost or the program state changes; a row is written again only when its
//    part of the record changed;
//  - CViewZT624Data (4402) and CViewZT624Status (4401) on forms 673 and 674;
//  - CViewZT626Data (5202) and CViewZT626Status (5201) on forms 739 and 740.
// The texts come from the presenters of zt62x_status_present.h; the views push them into their
// rows and cells on every data change, under the device lock the base view takes.
//
// Threads: user-interface thread.
#pragma once

#include <QString>

#include <memory>
#include <vector>

#include "climate/zt62x_status_present.h"
#include "controls/value_cell.h"
#include "device/view_device_report.h"

class QWidget;
namespace Ui {
class CViewZT624DataForm;
class CViewZT624StatusForm;
class CViewZT626DataForm;
class CViewZT626StatusForm;
} // namespace Ui
namespace vqxw {
class doc_template_registry;
}

// The value cells of the ZT624 and ZT626 data views: value cells of their own class, with
// nothing beyond the plain cell.
class CDeviceZT624Display : public CStaticTextDisplay {
    Q_OBJECT
public:
    explicit CDeviceZT624Display(QWidget *parent = nullptr) : CStaticTextDisplay(parent) {}
};
class CDeviceZT626Display : public CStaticTextDisplay {
    Q_OBJECT
public:
    explicit CDeviceZT626Display(QWidget *parent = nullptr) : CStaticTextDisplay(parent) {}
};

class CViewZT622Status : public CViewDeviceDataReport {
    Q_OBJECT
public:
    static constexpr int kCommand = 3401;
    explicit CViewZT622Status(CDocDevice &document);
    ~CViewZT622Status() override;

    // The report row of a row number (null while the rows do not exist).
    report_tree_node *Row(int row) const;
    const CZT622StatusReport &State() const { return state_; }
    int RedIndex() const { return red_; }
    // A data change whose refresh cannot take the device lock empties the report (one log line
    // and the error box).
    intptr_t on_message(unsigned msg, uintptr_t wparam, intptr_t lparam) override;

protected:
    bool InitView() override;
    bool UpdateView(bool device_ok) override;

private:
    CZT622StatusReport state_;
    std::vector<report_tree_node *> rows_;
    int red_ = -1;
};

// A form view of the ZT624 or ZT626: its cells found by their control ids ("id<n>"), filled from
// one presenter pass.
class CViewZT62xForm : public CViewDeviceData {
    Q_OBJECT
public:
    CViewZT62xForm(CDocDevice &document, unsigned dialog_id, int command);

    // A cell or label of the form by control id (null: none).
    QWidget *Control(unsigned id) const;
    CStaticTextDisplay *Cell(unsigned id) const;
    // Pushes a pass into the cells; the status line when the pass wrote it.
    bool Apply(const zt62x_form_pass_t &pass);
    // A data change whose refresh cannot take the device lock disables the cells (one log line
    // and the error box).
    intptr_t on_message(unsigned msg, uintptr_t wparam, intptr_t lparam) override;

protected:
    // The form's cells given the system button colours (status forms and probe labels).
    void ButtonFaceCells(const std::vector<unsigned> &ids);
    // The record of the device (null: none).
    const uint8_t *Record(size_t *size) const;
    // The pass of the model's form (the record null when there is none).
    virtual zt62x_form_pass_t Pass(bool device_ok, const uint8_t *rec, size_t size) const = 0;
    bool UpdateView(bool device_ok) override;
};

class CViewZT624Data : public CViewZT62xForm {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 673;
    explicit CViewZT624Data(CDocDevice &document);
    ~CViewZT624Data() override;

protected:
    bool InitView() override;
    zt62x_form_pass_t Pass(bool device_ok, const uint8_t *rec, size_t size) const override
    {
        return Zt624DataPass(device_ok, rec, size);
    }

private:
    std::unique_ptr<Ui::CViewZT624DataForm> form_;
};

class CViewZT624Status : public CViewZT62xForm {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 674;
    explicit CViewZT624Status(CDocDevice &document);
    ~CViewZT624Status() override;

protected:
    bool InitView() override;
    zt62x_form_pass_t Pass(bool device_ok, const uint8_t *rec, size_t size) const override
    {
        return Zt624StatusPass(device_ok, rec, size);
    }

private:
    std::unique_ptr<Ui::CViewZT624StatusForm> form_;
};

class CViewZT626Data : public CViewZT62xForm {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 739;
    explicit CViewZT626Data(CDocDevice &document);
    ~CViewZT626Data() override;

protected:
    bool InitView() override;
    zt62x_form_pass_t Pass(bool device_ok, const uint8_t *rec, size_t size) const override
    {
        return Zt626DataPass(device_ok, rec, size);
    }

private:
    std::unique_ptr<Ui::CViewZT626DataForm> form_;
};

class CViewZT626Status : public CViewZT62xForm {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 740;
    explicit CViewZT626Status(CDocDevice &document);
    ~CViewZT626Status() override;

protected:
    bool InitView() override;
    zt62x_form_pass_t Pass(bool device_ok, const uint8_t *rec, size_t size) const override
    {
        return Zt626StatusPass(device_ok, rec, size);
    }

private:
    std::unique_ptr<Ui::CViewZT626StatusForm> form_;
};

// Gives the five views' templates their factories.
void Zt62xRegisterStatusViews(vqxw::doc_template_registry &templates);
