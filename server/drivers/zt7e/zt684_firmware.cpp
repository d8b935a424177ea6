#include "zt7e/zt684_firmware.h"

#include <cstring>

#include "common/sys/error.h"

namespace {

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

bool hex_pair(const char *p, uint8_t *out) {
    const int h = hex_digit(p[0]), l = hex_digit(p[1]);
    if (h < 0 || l < 0) return false;
    *out = uint8_t(h << 4 | l);
    return true;
}

// One line (without its end): 0, 1 for the S9 line, or 1006.
int line(const char *p, size_t n, uint8_t *image) {
    if (n < 4 || p[0] != 'S') return SYS_ERROR_FILE_INVALID;
    const char type = p[1];
    size_t address_size = 0;
    switch (type) {
    case '0':
        return 0;
    case '1':
    case '9':
        address_size = 2;
        break;
    case '2':
        address_size = 3;
        break;
    case '3':
        address_size = 4;
        break;
    default:
        return SYS_ERROR_FILE_INVALID;
    }
    uint8_t count = 0;
    if (!hex_pair(p + 2, &count)) return SYS_ERROR_FILE_INVALID;
    // The count covers the address, the data and the checksum, and nothing follows them.
    if (count < address_size + 1 || n != 4 + 2 * size_t(count)) return SYS_ERROR_FILE_INVALID;
    uint8_t bytes[255];
    uint8_t sum = count;
    for (size_t i = 0; i < count; i++) {
        if (!hex_pair(p + 4 + 2 * i, &bytes[i])) return SYS_ERROR_FILE_INVALID;
        sum = uint8_t(sum + bytes[i]);
    }
    if (sum != 0xFF) return SYS_ERROR_FILE_INVALID;
    if (type == '9') return 1;
    uint32_t address = 0;
    for (size_t i = 0; i < address_size; i++)
        address = address << 8 | bytes[i];
    uint32_t offset = 0;
    if (zt684_srec_offset(address, &offset) != 0) return SYS_ERROR_FILE_INVALID;
    const size_t data = count - address_size - 1;
    if (data > ZT684_IMAGE_SIZE - offset) return SYS_ERROR_FILE_INVALID;
    memcpy(image + offset, bytes + address_size, data);
    return 0;
}

uint8_t sum8(const uint8_t *p, size_t n) {
    uint8_t s = 0;
    for (size_t i = 0; i < n; i++)
        s = uint8_t(s + p[i]);
    return s;
}

} // namespace

int zt684_srec_offset(uint32_t address, uint32_t *offset) {
    if (address & (1u << 19)) return SYS_ERROR_FILE_INVALID;
    const uint32_t select = (address >> 15) & 0x1F;
    uint32_t bank;
    if (select == 0)
        bank = 0;
    else if (select == 1 || select == 3)
        bank = 1;
    else if (select % 2 == 1 && select <= 15)
        bank = (select - 1) / 2;
    else
        return SYS_ERROR_FILE_INVALID;
    *offset = bank * ZT684_BANK_SIZE + (address & 0x7FFF);
    return 0;
}

int zt684_srec_image(const char *text, size_t size, uint8_t *image) {
    memset(image, 0xFF, ZT684_IMAGE_SIZE);
    if (text == nullptr || size == 0) return SYS_ERROR_FILE_INVALID;
    bool end = false;
    size_t at = 0;
    while (at < size && !end) {
        if (text[at] == '\r' || text[at] == '\n') {
            at++;
            continue;
        }
        size_t n = 0;
        while (at + n < size && text[at + n] != '\r' && text[at + n] != '\n')
            n++;
        if (n > ZT684_SREC_LINE_MAX) return SYS_ERROR_FILE_INVALID;
        const int r = line(text + at, n, image);
        if (r == 1)
            end = true;
        else if (r != 0)
            return r;
        at += n;
    }
    if (!end) return SYS_ERROR_FILE_INVALID;
    if (image[0x7FF5] != 0x55 || image[0x7FF6] != 0xAA || image[0x7FF7] != 0x00)
        return SYS_ERROR_FILE_INVALID;
    for (uint32_t bank = 7; bank >= 1; bank--)
        image[0x7FF8 + bank] = sum8(image + bank * ZT684_BANK_SIZE, ZT684_BANK_SIZE);
    image[0x7FF8] = 0;
    image[0x7FF8] = uint8_t(0x100 - sum8(image, ZT684_BANK_SIZE));
    return 0;
}

uint32_t zt684_image_blocks(const uint8_t *image) {
    uint32_t n = 0;
    for (uint32_t at = 0; at < ZT684_IMAGE_SIZE; at += ZT684_BLOCK) {
        for (uint32_t i = 0; i < ZT684_BLOCK; i++) {
            if (image[at + i] != 0xFF) {
                n++;
                break;
            }
        }
    }
    return n;
}
