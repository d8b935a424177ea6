// dev_camera_driver: network cameras of two models.
//
// Model 0 gives its identity and network settings over SNMP version 1 (a GetRequest of ten
// values under 1.3.6.1.4.1.39165.1, UDP port 161 unless the path names another port) and its
// snapshot at /ISAPI/Streaming/channels/101/picture; model 1 gives its identity as XML at
// /GetDeviceInfo and its snapshot at /GetSnapshot/0. HTTP goes through libcurl.
//
// The channel path is "inet:" host, optionally followed by "/" port or ":" port. The driver
// installs an open hook on the channel that opens it as "inet:udp/<host>/<port>" (a connected
// socket: answers are taken from the camera's address only). The URLs carry "http://" and the
// checked host[:port] only: the user name and password go to libcurl as credentials and never
// into a URL, a log line or an error text. The read community is never logged either.
//
// Requests (dev_driver_request_t.code):
//   CAMERA_GET_INFO (1)      param2 = camera_info_t* filled from the camera
//   CAMERA_TAKE_PICTURE (2)  param2 = char[CAMERA_PATH_SIZE] receiving the picture file's path
//   other codes              87 (and records of other sizes)
// Results: 67 not an "inet:" path or a host that is not a plain host[:port]; 87 bad model;
// 13 an answer that is not what was asked; 1460 (or the channel's error) when the camera does
// not answer over SNMP; 31 an HTTP transfer or the picture file failed; system codes when the
// picture file cannot be made.
//
// Pictures are named "<reference> - <name> - YYYYMMDDThhmmssZ.jpg" in UTC ("none" for an empty
// reference; separators, "..", and control characters in the names become "_"). They are
// written under a temporary name in the same folder and renamed when complete, so a failed
// transfer leaves no partial picture.
//
// Requests arrive one at a time (the comm group's access queue); all state is in the context.
// libcurl's global initialisation runs once per process.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "camera/snmp.h"
#include "common/driver_object.h"
#include "common/driver_request.h"

#define CAMERA_GET_INFO 1
#define CAMERA_TAKE_PICTURE 2

#define CAMERA_PATH_SIZE 260
#define CAMERA_BUFFER_SIZE 576
#define CAMERA_INFO_BUFFER_SIZE 4096
#define CAMERA_SNMP_PORT 161
#define CAMERA_SNMP_ATTEMPTS 5
#define CAMERA_SNMP_TIMEOUT_MS 2000
#define CAMERA_DEFAULT_COMMUNITY "public"
#define CAMERA_CONNECT_TIMEOUT_MS 10000
#define CAMERA_PICTURE_TIMEOUT_MS 60000
#define CAMERA_INFO_TIMEOUT_MS 30000

// What the camera device hands to open. Texts may be NULL (empty). Time-outs of 0 take the
// defaults above.
typedef struct camera_param_t {
    uint32_t model;        // 0 or 1, the device's "model"
    const char *reference; // "ref": the device the pictures refer to
    const char *name;      // the camera device's "name"
    const char *username;  // "username"
    const char *password;  // "password"
    char folder[CAMERA_PATH_SIZE]; // the engine's camera folder; "" is "."
    const char *community;         // "community"; NULL or "" is CAMERA_DEFAULT_COMMUNITY
    uint32_t connect_timeout_ms;   // HTTP connection
    uint32_t picture_timeout_ms;   // whole snapshot transfer
    uint32_t info_timeout_ms;      // whole GetDeviceInfo transfer
} camera_param_t;

// The information record, 104 bytes sent whole to clients. Texts are NUL-terminated.
typedef struct camera_info_t {
    char maker[17];
    char model[17];
    char version[33];
    char serial[11];
    uint8_t pad1[2];
    int32_t clock; // seconds since 1970, -1 when the camera gives none
    uint8_t mac[6];
    uint8_t pad2[2];
    uint8_t ip[4]; // network order
    uint8_t mask[4];
    uint8_t gateway[4];
} camera_info_t;

// The picture file's path, ended within the record.
typedef struct camera_path_t {
    char text[CAMERA_PATH_SIZE];
} camera_path_t;

using camera_info_request = dev_request<CAMERA_GET_INFO, dev_none, camera_info_t>;
using camera_picture_request = dev_request<CAMERA_TAKE_PICTURE, dev_none, camera_path_t>;
static_assert(sizeof(camera_info_t) == 104, "camera information record");
static_assert(offsetof(camera_info_t, clock) == 80 && offsetof(camera_info_t, mac) == 84 &&
                  offsetof(camera_info_t, ip) == 92 && offsetof(camera_info_t, gateway) == 100,
              "camera information offsets");

typedef struct camera_ctx_t {
    char path[CAMERA_PATH_SIZE] = {};
    struct comm_device_t *channel = nullptr;
    uint32_t model = 0;
    char reference[CAMERA_PATH_SIZE] = {};
    char name[CAMERA_PATH_SIZE] = {};
    char username[CAMERA_PATH_SIZE] = {};
    char password[CAMERA_PATH_SIZE] = {};
    char community[SNMP_COMMUNITY_MAX + 1] = {};
    char folder[CAMERA_PATH_SIZE] = {};
    uint32_t connect_timeout_ms = CAMERA_CONNECT_TIMEOUT_MS;
    uint32_t picture_timeout_ms = CAMERA_PICTURE_TIMEOUT_MS;
    uint32_t info_timeout_ms = CAMERA_INFO_TIMEOUT_MS;
    // SNMP exchange: each write and each read, and the attempts (tests shorten them).
    uint32_t snmp_timeout_ms = CAMERA_SNMP_TIMEOUT_MS;
    uint32_t snmp_attempts = CAMERA_SNMP_ATTEMPTS;
    uint8_t request_counter = 0;
    uint8_t request[CAMERA_BUFFER_SIZE] = {};
    uint8_t answer[CAMERA_BUFFER_SIZE] = {};
    std::unique_ptr<snmp_msg_t> request_msg; // made at open: the records are large
    std::unique_ptr<snmp_msg_t> answer_msg;
    char *picture_url = nullptr;
    char *info_url = nullptr;
    void *picture_curl = nullptr; // CURL easy handles
    void *info_curl = nullptr;
    int picture_fd = -1;
    bool picture_write_failed = false;
    bool basic_warned = false;
    char info[CAMERA_INFO_BUFFER_SIZE] = {};
    uint32_t info_count = 0;

    camera_ctx_t() = default;
    camera_ctx_t(const camera_ctx_t &) = delete;
    camera_ctx_t &operator=(const camera_ctx_t &) = delete;
    ~camera_ctx_t(); // what close would end, when it was not called
} camera_ctx_t;

extern const dev_driver_t dev_camera_driver;

int dev_camera_open(void *ctx, const dev_driver_open_t *open);
int dev_camera_close(void *ctx);
int dev_camera_call(void *ctx, dev_driver_request_t *request);
// The channel's open hook: opens "inet:udp/<host>/<port>" for the configured "inet:" path.
int camera_snmp_open_hook(struct comm_device_t *channel, const char *path, void *user);

// The text of <start ...>text</end> (or <start><![CDATA[text]]) in body, cut to size - 1 and
// terminated; false (and out empty) when the start tag or the end is missing.
bool camera_xml_tag_text(const char *body, const char *start_tag, const char *end_tag, char *out,
                         size_t size);
// host[:port] for a URL from the text after "inet:" ("h", "h/p" or "h:p"); false when the host
// is not a plain name, IPv4 or bracketed IPv6 address or the port not 1..65535.
bool camera_url_host(const char *rest, char *out, size_t size);
// A name part of a picture file: separators, ".." and control characters become "_".
void camera_safe_name(const char *in, char *out, size_t size);
