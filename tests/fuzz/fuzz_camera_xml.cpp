// The camera's GetDeviceInfo body as the element extractor reads it: any bytes (the driver
// keeps at most 4095 and a NUL), every element the driver looks for, into fields of the sizes
// the driver uses.
//
// Checked: the text is always terminated within its field, an element not found leaves the
// field empty, and nothing is read past the body (an exact-size copy for the sanitizer).
#include <cstdint>
#include <cstring>
#include <vector>

#include "camera/camera.h"
#include "fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > 4095) size = 4095;
    std::vector<char> body(data, data + size);
    body.push_back('\0');
    static const struct {
        const char *start, *end;
        size_t size;
    } elements[] = {
        {"<brand type=\"string\">", "</brand>", 17},
        {"<model type=\"string\">", "</model>", 17},
        {"<hardwareVersion type=\"string\">", "</hardwareVersion>", 33},
        {"<mac type=\"string\">", "</mac>", 18},
    };
    for (const auto &e : elements) {
        std::vector<char> out(e.size + 1, 'Z');
        const bool found = camera_xml_tag_text(body.data(), e.start, e.end, out.data(), e.size);
        FUZZ_CHECK(std::memchr(out.data(), '\0', e.size) != nullptr);
        FUZZ_CHECK(out[e.size] == 'Z');
        if (!found) FUZZ_CHECK(out[0] == '\0');
    }
    return 0;
}
