// CViewZT522Service: the service readings of a ZT522 logger (command 6202): the supply, battery
// and processor voltages, the battery, internal and printer-head temperatures, the battery's
// last test voltage, the internal humidity (a logger with the humidity sensor) and the radio
// level (a logger with the radio module), each in tenths as "<whole><separator><tenth> ".
// The battery temperature shows in alarm colours while its measurement fails. Saved view
// layouts name it by the generic data-view command.
//
// The cells are CStaticTextDisplay widgets named "id<control id>" (2095-2103), each with its
// label and unit beside it, made in code on a grid.
//
// Threads: user-interface thread; UpdateView runs under the device lock (the base takes it).
#pragma once

#include <QString>

#include <functional>
#include <map>

#include "device/view_device_data.h"

class CStaticTextDisplay;
class QMdiArea;
namespace vqxw {
class doc_template_registry;
}

class CViewZT522Service : public CViewDeviceData {
    Q_OBJECT
public:
    explicit CViewZT522Service(CDocDevice &document);
    ~CViewZT522Service() override;

    // The cell of a control id (null: none).
    CStaticTextDisplay *Cell(int id) const;
    // "-" for a negative value, the whole part, the separator, the tenth and a space.
    static QString FormatTenths(int value, char separator);

protected:
    bool InitView() override;
    bool UpdateView(bool device_ok) override;

private:
    std::map<int, CStaticTextDisplay *> cells_;
};

// The service view's template factory.
void LoggersRegisterZT522ServiceView(vqxw::doc_template_registry &templates,
                                     std::function<QMdiArea *()> area = {});
