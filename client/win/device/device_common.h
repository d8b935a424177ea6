// CDeviceCommon: the site-wide pseudo device that the factory adds to a site with climate
// controllers. It has no device of the client library (number 0, type 9990, always working)
// and carries the commands that open the site-wide overview views: software versions, the
// ZT620A, ZT620C, ZT622 and ZT622S site overviews, CO2/O2 measurement, central floor
// humidification and central watering. A command is registered only when the site has a
// device of its kind that the user may see (the versions always); it is enabled once the
// application has the view's document template with its factories.
#pragma once

#include "device/device_generic.h"

// Its commands.
enum : int {
    DEVICE_COMMON_VERSIONS = 101,
    DEVICE_COMMON_ZT620A = 102,
    DEVICE_COMMON_ZT620B = 103, // never registered
    DEVICE_COMMON_ZT620C = 104,
    DEVICE_COMMON_ZT622 = 105,
    DEVICE_COMMON_ZT622S = 106,
    DEVICE_COMMON_CO2 = 107,
    DEVICE_COMMON_FLOOR = 108,
    DEVICE_COMMON_WATERING_PLAN = 109, // no row; opens the watering view
    DEVICE_COMMON_WATERING = 110,
};
constexpr int DEVICE_COMMON_TYPE = 9990;

class CDeviceCommon : public CDeviceGeneric {
public:
    explicit CDeviceCommon(CSite *site);

    int GetType() const override { return DEVICE_COMMON_TYPE; }
    QString GetName() const override { return name_; }
    CDeviceState GetState() const override { return {DEVICE_STATE_OK, 0}; }
    const site_command_row_t *GetCommandTable() const override;
    bool IsCommandEnabled(int command, int argument) const override;
    int ExecuteCommand(int command, int variant, int argument) override;
    // Whether the command's row is registered: a visible device of its kind on the site.
    bool HasCommand(int command) const;
    // The view class a command opens (null: none).
    static const char *ViewClassOf(int command);

private:
    QString name_;
};
