// CConfigAlarmOutHelper: the part every dialog that defines an alarm output ("alarm/out/<n>")
// shares: the configuration it edits and the section of the output being edited, the device
// choice of the outputs that are a device's relay, buzzer, digital output or display, and the
// output's present name. The dialogs derive from it beside their dialog base and set both
// members before they run.
//
// The user-interface thread.
#pragma once

#include <QString>
#include <string>

class CSiteConfig;
class QComboBox;

class CConfigAlarmOutHelper {
  public:
    // The configuration copy (not owned) and the output's section path ("alarm/out/<n>";
    // empty for a new output).
    CSiteConfig *m_config = nullptr;
    std::string m_outputPath;

    // Adds every "device" section whose "type" is type: its "name", with its "id" (default 0)
    // as item data. Then, for an existing output, selects the entry whose id is the output's
    // "device_id" (default 0); for a new one, the only entry when there is exactly one. true
    // when at least one device was added.
    bool FillDeviceCombo(QComboBox *combo, const char *type) const;
    // The output's "name"; empty for a new output or when it has none.
    QString GetName() const;
    // The item data of the selected entry; 0 when nothing is selected or it is not above 0.
    static int GetSelectedDeviceId(const QComboBox *combo);
};
