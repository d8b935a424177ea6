// CDialogZT620ESchedulerItem: the modal dialog that edits one step of a ZT620E chamber's work
// cycle, its duration in minutes (1 to 60000) and the full path of its settings file (".set").
// The caller (the chamber's scheduler view) sets both values, runs the dialog and, on IDOK,
// reads them back; for a new step both start empty (duration 0, which OK refuses).
//
// The file is only chosen through "Wybierz plik" (the path's field is read-only): the open-file
// dialog (DeviceChooseFileIn) starts in m_startFolder: the data folder's "settings" folder when
// "dir.cfg" named the data folder (DeviceDataSubfolder), else none, where the file dialog starts
// by default. OK refuses a duration out of range and an empty file name.
//
// Everything here runs on the user-interface thread.
#pragma once

#include <QString>
#include <memory>

#include "ui/dialog.h"

namespace Ui {
class CDialogZT620ESchedulerItem;
}

class CDialogZT620ESchedulerItem : public vqxw::dialog {
    Q_OBJECT
  public:
    static constexpr unsigned IDD = 558;
    static constexpr unsigned IDC_DURATION = 2024;
    static constexpr unsigned IDC_FILE = 2422;
    static constexpr unsigned IDC_CHOOSE = 2423;
    static constexpr int kMinDuration = 1, kMaxDuration = 60000;

    explicit CDialogZT620ESchedulerItem(QWidget *parent = nullptr);
    ~CDialogZT620ESchedulerItem() override;

    int m_duration = 0;   // minutes
    QString m_file;       // full path
    QString m_startFolder; // "<data>/settings" under "dir.cfg"; empty: the file dialog's own

  protected:
    void DoDataExchange(vqxw::data_exchange &dx) override;
    void OnOK() override;

  private:
    void OnChooseFile();
    std::unique_ptr<Ui::CDialogZT620ESchedulerItem> form_;
};
