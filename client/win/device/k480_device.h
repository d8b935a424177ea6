// The K480 transmitter family: CDeviceK480 and its members, one small class per type code.
// Every member has the same command table (data view, logging settings, communication
// settings, database, 24-hour graph and report, comment), the same enabling (the settings only
// while the device works and their dialog is in this build, the data view once its template
// has its factories) and opens its logged data restricted to its own variables. A member is
// told apart by its row of the family's table: type code, data-view class, which logging
// settings command 100 edits and the list of its variable names.
//
// The settings dialogs are other folders' windows, reached through the slots below; while one
// is empty its command is disabled and the routine refuses.
//
// DeviceRegisterK480 gives the factory rows of the family their constructors and the family's
// data-view templates their factories.
//
// Threads: user-interface thread (as CDeviceGeneric).
#pragma once

#include <QString>

#include <cstdint>
#include <functional>

#include "device/device_generic.h"
#include "ui/slot.h"

class QMdiArea;
namespace vqxw {
class doc_template_registry;
}

// What command 100 of a member edits.
enum k480_logging_t : uint8_t {
    K480_LOGGING_GENERIC, // functions 102/103 through the generic logging-settings dialog
    K480_LOGGING_ZT652,   // functions 1002/1003: the generic record and three flags
    K480_LOGGING_ZT633,   // functions 102/103, the second field always written as 1
};

// One member of the family.
struct k480_member_t {
    int type;
    const char *view_class;
    k480_logging_t logging;
    // Null-terminated; null for the plain K480 (its logged data opens in the browser).
    const char *const *variables;
};
// The row of a type code (null: not a member).
const k480_member_t *K480Member(int type);
// Every member's row, in table order, ended by a row of type 0.
const k480_member_t *K480Members();

// The forms of the settings dialogs.
struct k480_zt652_settings_form_t {
    QString title;
    uint8_t log_run = 0;
    uint32_t log_period = 0;
    uint8_t dew_point = 0, mixing_ratio = 0, enthalpy = 0;
};
struct k480_zt633_settings_form_t {
    QString title;
    uint8_t log_run = 0;
};
struct k480_setup_form_t {
    QString title;
    uint32_t char_timeout = 0, packet_timeout = 0;
};
// true: OK, the form holds the edited values.
extern vqxw::slot<bool(QWidget *parent, k480_zt652_settings_form_t &form)> k480_zt652_settings_dialog;
extern vqxw::slot<bool(QWidget *parent, k480_zt633_settings_form_t &form)> k480_zt633_settings_dialog;
extern vqxw::slot<bool(QWidget *parent, k480_setup_form_t &form)> k480_setup_dialog;

// Command numbers of the family's own commands.
enum : int {
    K480_CMD_LOGGING = 100,
    K480_CMD_SETUP = 101,
};

class CDeviceK480 : public CDeviceGeneric {
public:
    CDeviceK480(vqxc::device *device, CSite *site);

    const site_command_row_t *GetCommandTable() const override;
    bool IsCommandEnabled(int command, int argument) const override;
    int ExecuteCommand(int command, int variant, int argument) override;
    void OpenDefaultView() override { ExecuteCommand(DEVICE_CMD_DATA, 0, 0); }
    // Kind 0 browser, 1 graph, 2 report of the member's variables (the browser of the site's
    // data without a variable list for a member without names).
    virtual int OpenData(int kind, int variant, int argument);
    // The member's variable names, null-terminated (null: none).
    virtual const char *const *GetVariableNames(int variant) const;

    // The member's row (the plain K480's for a type code that is not a member).
    const k480_member_t &Member() const;
    // The template of the member's data view in the site's registry (null: none).
    vqxw::doc_template *DataTemplate() const;

    // Command 101: the set-up (functions 1000/1001).
    bool EditSetup();
    // Command 100 of the ZT652 and ZT652A (1002/1003) and of the ZT633 (102/103).
    bool EditZT652LoggingSettings();
    bool EditZT633LoggingSettings();
};

// Members with something of their own; the others are CDeviceK480 subclasses that only name
// their class.
class CDeviceZT652 : public CDeviceK480 {
public:
    using CDeviceK480::CDeviceK480;
    bool EditLoggingSettings() { return EditZT652LoggingSettings(); }
};
class CDeviceZT652A : public CDeviceZT652 {
public:
    using CDeviceZT652::CDeviceZT652;
};
class CDeviceZT633 : public CDeviceK480 {
public:
    using CDeviceK480::CDeviceK480;
    bool EditLoggingSettings() { return EditZT633LoggingSettings(); }
};
// Reads "enable_av" (default 1) of its node of the site's server configuration once.
class CDeviceZT654 : public CDeviceK480 {
public:
    CDeviceZT654(vqxc::device *device, CSite *site);
    int GetEnableAv() const { return enable_av_; }

private:
    int32_t enable_av_ = 1;
};

// The factory rows' constructors of the family and its data views' factories on a registry of
// templates (each found by its view class: the application's, given by the device folder's
// registration, or a test's); area: the MDI area of the views' frames (empty: the host's).
void DeviceRegisterK480(vqxw::doc_template_registry &templates,
                        std::function<QMdiArea *()> area = {});
// Takes the factory rows' constructors back.
void DeviceUnregisterK480();
