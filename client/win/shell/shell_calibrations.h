// The calibration certificates dialog of a site (CDialogSiteCal), given to the site's
// operation: its lists read and its records written behind the site's wait dialog, the devices'
// model names and names from the site's device list, the kinds that take certificates from the
// device-kind table, and its help topic through the site.
#pragma once

class QWidget;
class CSite;

// The dialog on the site with the caller's checking switch (*enable; *changed after OK).
bool ShellEditCalibrations(QWidget *parent, CSite &site, int *enable, bool *changed);
