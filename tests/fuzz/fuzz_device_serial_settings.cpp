// The serial settings of a device's connection path (servers send the paths of their
// configuration): the settings text read into its five choices, built back and read again to
// the same choices; the serial and tunnel paths split into their parts, which build the path
// back; the default settings of the kind the input names.
#include <cstdint>
#include <string>

#include "devcfg/serial_settings.h"
#include "fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string text(reinterpret_cast<const char *>(data), size);

    const serial_settings_t settings = SerialSettingsParse(text);
    for (int part = 0; part < SERIAL_PARTS; part++) {
        const int position = settings.part[static_cast<size_t>(part)];
        FUZZ_CHECK(position >= -1 && position < SerialPartCount(part));
    }
    const std::string built = SerialSettingsFormat(settings);
    FUZZ_CHECK(built.empty() == !SerialSettingsComplete(settings));
    if (!built.empty())
        FUZZ_CHECK(SerialSettingsParse(built) == settings);

    std::string port, rest;
    if (SerialPathSplit(text, &port, &rest))
        FUZZ_CHECK(("serial:" + port + (text.size() > 7 + port.size() ? ":" + rest : std::string())) == text);
    std::string parent, input, tunnel_settings;
    if (SerialTunnelPathSplit(text, &parent, &input, &tunnel_settings)) {
        FUZZ_CHECK(parent.find('/') == std::string::npos);
        FUZZ_CHECK(input.find(':') == std::string::npos);
        const std::string base = SerialTunnelBasePath(text);
        FUZZ_CHECK(text.compare(0, base.size(), base) == 0);
    }

    const int settings_class = SerialDefaultSettingsClass(text, text.c_str());
    FUZZ_CHECK(settings_class >= 0 && settings_class <= 13);
    const serial_settings_t defaults = SerialClassSettings(settings_class);
    FUZZ_CHECK(settings_class == 0 ? !SerialSettingsComplete(defaults) : SerialSettingsComplete(defaults));
    return 0;
}
