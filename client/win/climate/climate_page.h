// The base of the climate controllers' settings pages: a property page whose value edits
// (CZT620ValueEdit) hold the page's numbers themselves. The opener sets each edit's value and
// limits before the run, the page's exchange shows them and takes them back with their checks
// (an empty field, a value out of its limits), and the opener reads the values after OK; a page
// never shown gives back what it was given. Check boxes and radio buttons hold their state the
// same way: the opener sets them (SetChecked, SetRadioIndex) and reads them back (IsChecked,
// RadioIndex), a radio group named by its buttons in order; an index outside the group checks
// none, and a group left with none checked reads -1, so the opener can keep its field as it was.
//
// A page applies its enabling rules in its OnInitDialog and again on the clicks of the
// buttons they follow (OnClicks). Leaving the page takes its controls back with the value
// edits' checks, then runs the page's own checks (Check), whose first failure shows its error
// box (Refuse) and keeps the page.
//
// Everything here runs on the user-interface thread.
#pragma once

#include <QDateTime>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <utility>

#include "climate/zt620_phase_change.h"
#include "controls/value_edit.h"
#include "ui/message_box.h"
#include "ui/property_sheet.h"

class QAbstractButton;
class QComboBox;
class QDateTimeEdit;

class CClimatePage : public vqxw::property_page {
    Q_OBJECT
  public:
    explicit CClimatePage(unsigned template_id, QWidget *parent = nullptr);

    // The value edit, button or any control of that id on the page (null when it has none).
    CZT620ValueEdit *Edit(unsigned id) const;
    QAbstractButton *Button(unsigned id) const;
    bool IsChecked(unsigned id) const;
    void SetChecked(unsigned id, bool on);
    // The index of the checked button among ids (-1 when none is).
    int RadioIndex(std::initializer_list<unsigned> ids) const;
    void SetRadioIndex(std::initializer_list<unsigned> ids, int index);
    void EnableControls(std::initializer_list<unsigned> ids, bool on);

  protected:
    void DoDataExchange(vqxw::data_exchange &dx) override;
    bool OnKillActive() override;
    // The page's checks after its controls were taken back; false keeps the page.
    virtual bool Check() { return true; }
    // An error box with the text of that string id; false, so a check can return it.
    bool Refuse(unsigned message);
    // The captions of these group boxes (or texts) in bold, their contents as the page's font.
    void SetBoldGroups(std::initializer_list<unsigned> ids);
    // Runs fn on every click of the buttons (a radio button when it becomes the chosen one).
    template <class Fn> void OnClicks(std::initializer_list<unsigned> ids, Fn fn);
    // Two pickers showing one moment: a change in either is copied into the other.
    void PairPickers(QDateTimeEdit *date, QDateTimeEdit *time);
    static void ShowMoment(QDateTimeEdit *date, QDateTimeEdit *time, int64_t moment);

  private:
    void Connect(QAbstractButton *button, std::function<void()> fn);
};

template <class Fn> void CClimatePage::OnClicks(std::initializer_list<unsigned> ids, Fn fn)
{
    for (unsigned id : ids)
        if (QAbstractButton *b = Button(id))
            Connect(b, fn);
}

// A phase change page over m_change: the box 1320 ("Zmień fazę"), the radios 1321 and 1322
// (now, at the set time), the pickers 1323 and 1324 of the moment and the list 1325 of the
// phases. The page's OnInitDialog fills the list and shows m_change, then UpdateEnabling.
class CClimatePhasePage : public CClimatePage {
    Q_OBJECT
  public:
    using CClimatePage::CClimatePage;
    zt620_phase_change m_change;

  protected:
    // After the form is set up: its pickers and list, the clicks that change the enabling.
    void WirePhaseChange(QDateTimeEdit *date, QDateTimeEdit *time, QComboBox *list);
    void UpdateEnabling();
    bool OnApply() override;

  private:
    void TakeControls();
    QDateTimeEdit *time_ = nullptr;
    QComboBox *list_ = nullptr;
};

// The run of a sheet with Fill and Store of its own over a device's record, the sheet made
// already (its start page or other state set): named for the device and filled from the
// record; on OK the record taken back (false: cancelled, the record as it was).
template <class Sheet, class Device, class Record>
bool ClimateRunMadeSheet(Sheet &sheet, Device &device, Record &record)
{
    sheet.SetDisplayName(device.GetDisplayName());
    sheet.Fill(record);
    if (sheet.DoModal() != vqxw::IDOK)
        return false;
    sheet.Store(record);
    return true;
}

// The same with the sheet made of args.
template <class Sheet, class Device, class Record, class... Args>
bool ClimateRunSheet(Device &device, Record &record, Args &&...args)
{
    Sheet sheet(std::forward<Args>(args)...);
    return ClimateRunMadeSheet(sheet, device, record);
}
