// The client's objects of the ZT624 and ZT626 climate-chamber controllers (type codes 57 and
// 58) over the ZT622's shared roads (zt622_device.h): their command tables, the enabling by the
// device state and the controller's program, the dispatch, the settings and set-up editors of
// zt62x_sheets.h, and the firmware upload that asks whether the file goes into this controller
// (device function 2) or into every controller of the line (function 3): CDialogZT622Firmware.
//
// Threads: user-interface thread; the requests run on the wait dialog's worker.
#pragma once

#include <QString>

#include <memory>

#include "climate/zt622_device.h"
#include "records/zt624_layout.h"
#include "ui/dialog.h"

// Command ids of the ZT624 and the ZT626.
enum : int {
    ZT624_CMD_STATUS = 4401,
    ZT624_CMD_DATA = 4402,
    ZT624_CMD_FIRMWARE = 4404,
    ZT624_CMD_CLOCK = 4405,
    ZT624_CMD_SETTINGS = 4406,
    ZT624_CMD_SETUP = 4407,
    ZT624_CMD_ERASE = 4408,
    ZT626_CMD_STATUS = 5201,
    ZT626_CMD_DATA = 5202,
    ZT626_CMD_FIRMWARE = 5204,
    ZT626_CMD_CLOCK = 5205,
    ZT626_CMD_SETTINGS = 5206,
    ZT626_CMD_SETUP = 5207,
    ZT626_CMD_ERASE = 5208,
};

// Device functions of both models.
enum : int {
    ZT624_FN_CLOCK = 5,
    ZT624_FN_SETUP_READ = 6,
    ZT624_FN_SETUP_WRITE = 7,
    ZT624_FN_SETTINGS_READ = 8,
    ZT624_FN_SETTINGS_WRITE = 9,
    ZT624_FN_LOG = 11,
    ZT624_FN_ERASE = 12,
};

namespace Ui {
class CDialogZT622Firmware;
}

// The firmware-load choice: the file's path shown; "Załaduj program do wybranego regulatora"
// closes with m_all 0, "Załaduj program do wszystkich regulatorów" asks Yes/No (No the default)
// and closes with m_all 1 on Yes; Escape or the close box end with IDCANCEL.
class CDialogZT622Firmware : public vqxw::dialog {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 586;
    static constexpr unsigned IDC_PATH = 2422, IDC_SELECTED = 2543, IDC_ALL = 2544;

    explicit CDialogZT622Firmware(QWidget *parent = nullptr);
    ~CDialogZT622Firmware() override;

    QString m_path;
    int m_all = 0;

protected:
    void OnInitDialog() override;

private:
    void OnLoad(int all);
    std::unique_ptr<Ui::CDialogZT622Firmware> form_;
};

// The firmware upload of the ZT624 and ZT626: the communication check, the file, the choice;
// function 2 or 3 with the file's bytes as they are. Cancel anywhere sends nothing.
bool Zt62xUploadFirmwareChosen(CDeviceGeneric &device);

class CDeviceZT624Family : public CDeviceZT62x {
public:
    // What the models differ in beside their records and editors.
    struct ids_t {
        int base; // 4400 or 5200
        const char *status_view;
        const char *data_view;
        const site_command_row_t *rows;
        // The variable names of a list of the logged-data commands (ListVariables).
        bool (*list_names)(int list, std::vector<const char *> *names);
        // The settings and set-up editors' slots are set.
        bool (*settings_available)();
        bool (*setup_available)();
    };
    CDeviceZT624Family(vqxc::device *device, CSite *site, const zt62x_model_t &model,
                       const ids_t &ids);

    const site_command_row_t *GetCommandTable() const override { return ids_.rows; }
    bool IsCommandEnabled(int command, int argument) const override;
    int ExecuteCommand(int command, int variant, int argument) override;
    void OpenDefaultView() override { ExecuteCommand(ids_.base + 2, 0, 0); }

    bool UploadFirmware() { return Zt62xUploadFirmwareChosen(*this); }
    virtual bool EditSettings() = 0;
    virtual bool EditSetup() = 0;

protected:
    bool ListVariables(int list, std::vector<const char *> *names) const override
    {
        return ids_.list_names(list, names);
    }
    // The settings record of type T (functions 8 and 9) through its editor's slot.
    template <class T, class Sheet> bool EditSettingsOf(Sheet &sheet, CDeviceCodec codec);
    // The set-up record of type T (functions 6 and 7, the controller checked again before the
    // write) through its editor's slot, handed the record's version read by version.
    template <class T, class Sheet, class Version>
    bool EditSetupOf(Sheet &sheet, CDeviceCodec codec, Version &&version);

    ids_t ids_;
};

class CDeviceZT624 : public CDeviceZT624Family {
public:
    CDeviceZT624(vqxc::device *device, CSite *site);
    bool EditSettings() override;
    bool EditSetup() override;
};

class CDeviceZT626 : public CDeviceZT624Family {
public:
    CDeviceZT626(vqxc::device *device, CSite *site);
    bool EditSettings() override;
    bool EditSetup() override;
};
