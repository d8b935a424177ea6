// The panel recorders' plain settings slots: a dialog with the form's title and a copy of its
// record, the record handed back only after OK.
//
// Threads: user-interface thread.
#pragma once

#include <QWidget>

#include "device/zt643_device.h"
#include "ui/dialog.h"

// Title: the dialog's member that takes the form's title.
template <class Dialog, class Record, auto Title = &Dialog::m_title>
bool ModulesEditPanelSettings(QWidget *parent, panel_settings_form_t<Record> &form)
{
    Dialog d(parent);
    d.*Title = form.title;
    d.m_record = form.record;
    if (d.DoModal() != vqxw::IDOK)
        return false;
    form.record = d.m_record;
    return true;
}
