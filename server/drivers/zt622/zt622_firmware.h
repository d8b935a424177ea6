// The ZT622's firmware images: the checks of a main controller image and of an FD or IO module
// image, and the upload (requests 2 and 3 of the driver).
#pragma once

#include <cstdint>

#include "common/driver_object.h"
#include "ztmod/firmware.h"

struct zt622_ctx_t;
struct zt622_identity_t;

// The identification the upload starts with (the driver's cached one).
int zt622_identify_for_firmware(zt622_ctx_t *ctx, zt622_identity_t &out);

// 0 with the image's length, or 1006: the signature, the length (at least the whole 8-byte
// blocks the CRC covers must be there) or the CRC does not hold.
int zt622_main_image_check(const uint8_t *image, uint32_t size, const uint32_t key[4],
                           const uint8_t signature[4], uint32_t *length);
int zt622_module_image_check(const uint8_t *image, uint32_t size, const uint32_t key[4],
                             const uint8_t check[16], uint32_t max_length, uint32_t *length);

// A main controller image of the family (ZT622, ZT624, ZT626) over a Modbus context: the
// family's key and finish frame and the model's signature file read from the keys directory,
// the image checked, then the prepare frame, 128-byte chunks from 0x4000 as stored and the
// finish frame of function 65 (a one-byte length prefix with short_prefix, else two), addressed
// or broadcast with 200 ms pauses. 0, 50 for a missing key file (one log line, nothing sent),
// 1006 for an image that fails its checks (nothing sent), or the exchange's error.
int zt62x_main_image_upload(void *modbus, bool short_prefix, const ztmod_firmware_t &fw,
                            const char *signature_file, dev_driver_request_t *request,
                            bool broadcast);

// The upload: 0, 50 for a missing key file (one log line, nothing sent), 0x20000007 for a module
// the controller has not, 1006 for an image that fails its checks (nothing sent), 13 for a
// module that failed to program, 1460 when it did not finish in 120 s.
int zt622_firmware_upload(zt622_ctx_t *ctx, const ztmod_firmware_t &fw,
                          dev_driver_request_t *request);
