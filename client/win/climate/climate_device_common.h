// What the device objects of the climate controllers share over CDeviceGeneric (the ZT620
// family of zt620_device.h, the ZT622, ZT624 and ZT626 of zt622_device.h and zt624_device.h):
// the check of the controller before a command talks to it, the questions and messages, the
// views opened by their class names, the road of a settings record (checked, read, edited,
// checked again where asked, written), the clock, the erasing of the logging memory, the end of
// a growing cycle, the logged data opened by a list of variables, and the dispatch of the
// logged-data commands with the group popup.
//
// Threads: user-interface thread; the requests run on the wait dialog's worker. No lock is held
// across a sheet, a dialog or a request.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstring>
#include <functional>
#include <vector>

#include "device/device_generic.h"

class CDeviceClimate : public CDeviceGeneric {
public:
    CDeviceClimate(vqxc::device *device, CSite *site);

    // The controller communicates and runs its program.
    virtual bool IsProgramRunning() const = 0;
    // The guard of every command that talks to the controller: the communication check, then
    // the program's (message 5124 or 5129).
    bool CheckController();

    // The server's reading of the logging memory brought up to date (false: a request failed).
    virtual bool SyncLoggingMemory() = 0;
    // The logging memory's image for the data viewer: size -1 when the server's data is to
    // open instead.
    virtual bool ReadLoggingMemory(int *size, QByteArray *image) = 0;
    // The logged data of a kind (0 the whole memory, 1 the graph, 2 the report) and a group or
    // list of variables.
    virtual bool OpenLoggedData(int kind, int group) = 0;
    // The end of a growing cycle: the question (formatted with the device's name), the logging
    // memory brought up to date, the server's copy of the database.
    bool EndCycle(unsigned question);

    // The popup of a group head's items at the cursor; tests give their own.
    std::function<bool(CDeviceGeneric &device, int command)> show_group_menu;

protected:
    bool Ask(const QString &text, unsigned icon_and_default);
    void Tell(const QString &text, unsigned icon);
    // The command ran through the view of a class (0 when the template is not there).
    int OpenNamedView(int command, const char *view_class);
    bool HasView(const char *view_class) const;

    // The record of type T checked, read, run through edit and written back; check_again: the
    // controller checked again before the write.
    template <class T, class Edit>
    bool EditRecord(int read_function, int write_function, CDeviceCodec codec, bool check_again,
                    Edit &&edit);
    // The clock set: the controller checked, the time confirmed (auto_sync, read after the
    // check: the controller's clock follows the server's), written with function by codec.
    bool SetClockWith(int function, CDeviceCodec codec, const std::function<bool()> &auto_sync);
    // The logging memory erased after the check and the question (message box icon and default
    // button bits: icon).
    bool EraseLoggingWith(int function, unsigned icon);
    // The logged data of a kind with the series "<site>/<device>/<name>" of names (every
    // variable when names is empty), from ReadLoggingMemory.
    bool OpenLoggedSeries(int kind, const std::vector<const char *> &names);
    // The reading of the logging memory, the 24-hour graph and report (variant -1: the group
    // head's popup, else the group) (handled: *result set).
    bool ExecuteLogCommand(int command, int variant, int *result);
};

template <class T, class Edit>
bool CDeviceClimate::EditRecord(int read_function, int write_function, CDeviceCodec codec,
                                bool check_again, Edit &&edit)
{
    if (!CheckController())
        return false;
    T record;
    std::memset(&record, 0, sizeof record);
    if (!ReadSettingsRecord(read_function, codec, &record))
        return false;
    if (!edit(record))
        return false;
    if (check_again && !CheckController())
        return false;
    return WriteSettingsRecord(write_function, codec, record);
}

// The names of a list of a model's logged-data lists table (rows closed by a null; list 0: all
// variables, no names); false for a list outside 0..Lists. names null: only the check.
template <size_t Lists, size_t Names>
bool ClimateListNames(const char *const (&table)[Lists][Names], int list,
                      std::vector<const char *> *names)
{
    if (list < 0 || list > static_cast<int>(Lists))
        return false;
    if (names == nullptr)
        return true;
    names->clear();
    if (list == 0)
        return true;
    for (const char *const *n = table[list - 1]; *n != nullptr; ++n)
        names->push_back(*n);
    return true;
}
