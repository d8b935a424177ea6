// The save-folder test's answer (command 50, 1033 bytes: eight 128-byte detail texts, eight
// step codes, the step count) as the site shows it: more than 8 steps show nothing, otherwise
// one text with a separator between the steps, details never read past their 128 bytes.
//
// Input: the answer's bytes (short inputs are padded with zeros).
#include <cstdint>
#include <cstring>

#include "site/site_files.h"
#include "fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz::reader in(data, size);
    uint8_t answer[VQXC_TEST_FOLDER_SIZE];
    in.bytes(answer, sizeof answer);
    QString text;
    const bool shown = SiteSaveFolderText(answer, &text);
    const uint8_t count = answer[VQXC_TEST_FOLDER_SIZE - 1];
    FUZZ_CHECK(shown == (count <= 8));
    if (shown && count > 0) FUZZ_CHECK(text.count(QStringLiteral("\r\n\r\n")) >= count - 1);
    if (shown && count == 0) FUZZ_CHECK(text.isEmpty());
    return 0;
}
