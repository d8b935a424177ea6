// The Wi-Fi diagnostics views on an offline site: the model's class made with requests that
// answer from a script (device_test::scripted), the view's template with the folder's factory.
#pragma once

#include "device/device_factory.h"
#include "loggers/view_wifi_debug.h"
#include "logger_view_bench.h"

namespace wifi_debug_test {

// The scripted class made for the type code while it lives, the model's own again afterwards.
template <class Device> struct scripted_factory {
    explicit scripted_factory(int code) : code_(code)
    {
        DeviceFactoryRegister(code, &DeviceMake<device_test::scripted<Device>>);
    }
    ~scripted_factory() { DeviceFactoryRegister(code_, &DeviceMake<Device>); }
    scripted_factory(const scripted_factory &) = delete;
    scripted_factory &operator=(const scripted_factory &) = delete;
    int code_;
};

// The view of a model's device whose requests answer from a script.
template <class View, class Device> struct view_bench {
    view_bench(int code, const char *type, const char *view_class)
        : factory(code), bench(type, view_class, 800, 500)
    {
        WifiRegisterDebugViews(bench.docs);
        DeviceViewSetTemplate(*bench.template_,
                              [](CDocDevice &doc) -> CViewDeviceData * { return new View(doc); },
                              [this] { return &bench.area; });
    }
    device_test::scripted<Device> *device()
    {
        return dynamic_cast<device_test::scripted<Device> *>(FindDevice(bench.site.site, 1, false));
    }
    scripted_factory<Device> factory;
    logger_view_bench<View> bench;
};

} // namespace wifi_debug_test
