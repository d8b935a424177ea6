// CAMERA: a network camera. Each poll reads the camera's device information (the current
// data) and, when the next image time has come, takes one image into the site's camera
// directory and records it in the data cache (table: the camera's name; texts: its reference
// and an empty one; the file's path). The login is handed to the driver only: the password
// never appears in a log line.
#include <cstdio>
#include <cstring>
#include <string>

#include "base/config.h"
#include "base/status.h"
#include "camera/camera.h"
#include "common/cfg.h"
#include "common/sys/time.h"
#include "devices/db_cache.h"
#include "devices/device_class.h"
#include "devices/device_services.h"
#include "devices/device_status.h"
#include "devices/meter_class.h"
#include "devices/time_source.h"

namespace {

constexpr uint32_t camera_poll_ms = 1000;

struct cameradev_private_t {
    char name[CAMERA_PATH_SIZE + 1];
    char reference[CAMERA_PATH_SIZE + 1];
    camera_info_t info;
    uint32_t period_s;   // seconds between images
    uint64_t next_image; // monotonic seconds
    char folder[CAMERA_PATH_SIZE];
};

cameradev_private_t *cameradev(vqxs_device_t *device) {
    return static_cast<cameradev_private_t *>(device->private_data);
}

class cameradev_lock {
  public:
    explicit cameradev_lock(vqxs_device_t *device) : device_(device) { vqxs_device_lock(device_); }
    ~cameradev_lock() { vqxs_device_unlock(device_); }
    cameradev_lock(const cameradev_lock &) = delete;
    cameradev_lock &operator=(const cameradev_lock &) = delete;

  private:
    vqxs_device_t *device_;
};

std::string cameradev_key(const vqxs_device_config_t *config, const char *key, const char *def) {
    const char *v = cfg_get_value_at(config->tree, config->section, key);
    return v != nullptr ? v : def;
}

int cameradev_config(vqxs_device_t *device, vqxs_device_config_t *config) {
    cameradev_private_t *p = cameradev(device);
    device->data_version = VQXS_METER_RECORD_VERSION;
    int minutes = cfg_get_int_at(config->tree, config->section, "image_period", 0);
    if (minutes <= 0) minutes = 1;
    std::string name = cameradev_key(config, "name", "");
    std::string reference = cameradev_key(config, "ref", "-");
    std::string username = cameradev_key(config, "username", "");
    std::string password = cameradev_key(config, "password", "");
    camera_param_t param{};
    param.model = uint32_t(cfg_get_int_at(config->tree, config->section, "model", 0));
    param.reference = reference.c_str();
    param.name = name.c_str();
    param.username = username.c_str();
    param.password = password.c_str();
    // The site's camera directory: the configuration's paths, taken under their lock.
    if (device->config != nullptr) {
        const vqxs_config_settings_t *settings = vqxs_config_lock_paths(device->config);
        if (settings != nullptr && settings->dir_camera != nullptr)
            std::snprintf(param.folder, sizeof param.folder, "%s", settings->dir_camera);
        vqxs_config_unlock_paths(device->config);
    }
    {
        cameradev_lock lock(device);
        std::snprintf(p->name, sizeof p->name, "%s", name.c_str());
        std::snprintf(p->reference, sizeof p->reference, "%s", reference.c_str());
        std::snprintf(p->folder, sizeof p->folder, "%s",
                      param.folder[0] != '\0' ? param.folder : ".");
        p->period_s = uint32_t(minutes) * 60u;
        p->next_image = sys_tick_sec(); // the first poll takes an image
    }
    return vqxs_device_open(device, &param);
}

// The driver builds the image's path inside the folder from sanitised names; a path outside
// it is never recorded.
bool cameradev_inside(const char *folder, const char *path) {
    size_t n = std::strlen(folder);
    return std::strncmp(path, folder, n) == 0 && path[n] == '/' &&
           std::strstr(path + n, "/../") == nullptr && std::strchr(path + n + 1, '/') == nullptr;
}

int cameradev_poll(vqxs_device_t *device, vqxs_device_poll_t *poll, bool *) {
    cameradev_private_t *p = cameradev(device);
    poll->interval_ms = device->poll_period != 0 ? device->poll_period : camera_poll_ms;
    camera_info_t info{};
    vqxs_device_request_t request = poll->request;
    vqxs_device_request_set(&request, dev_request_make<camera_info_request>(&info));
    int rc = vqxs_device_call(device, &request);
    if (rc != 0) return rc == VQXS_E_LOCKED ? rc : vqxs_device_comm_error(device, rc);

    bool due;
    std::string name, reference, folder;
    {
        cameradev_lock lock(device);
        due = sys_tick_sec() >= p->next_image;
        if (due) p->next_image += p->period_s; // from the last image time, not from now
        name = p->name;
        reference = p->reference;
        folder = p->folder;
    }
    if (due) {
        camera_path_t picture{};
        const char *path = picture.text;
        request = poll->request;
        vqxs_device_request_set(&request, dev_request_make<camera_picture_request>(&picture));
        rc = vqxs_device_call(device, &request);
        if (rc != 0) return rc == VQXS_E_LOCKED ? rc : vqxs_device_comm_error(device, rc);
        if (!cameradev_inside(folder.c_str(), path)) {
            return vqxs_error_set(SYS_LOG_ERROR, VQXS_E_DEVICE_DATA,
                                  "CAMERA (%s): image outside the camera directory", device->name);
        }
        rc = vqxs_db_add_camera_image(vqxs_db_main(), int32_t(vqxs_time_now()), name.c_str(),
                                      reference.c_str(), "", path);
        if (rc != 0)
            vqxs_log(SYS_LOG_WARNING, "CAMERA (%s): image not recorded (0x%x)", device->name,
                     unsigned(rc));
    }
    {
        cameradev_lock lock(device);
        p->info = info;
    }
    vqxs_device_set_comm_time(device, 0, false);
    return vqxs_device_set_status(device, VQXS_DEVICE_STATUS_OK, &info);
}

const vqxs_device_class_ops_t camera_device_class = {
    .keyword = "CAMERA",
    .driver = &dev_camera_driver,
    .private_size = sizeof(cameradev_private_t),
    .data_size = sizeof(camera_info_t),
    .data_serializer = vqxs_camera_data_serialize,
    .configure = cameradev_config,
    .poll = cameradev_poll,
};

} // namespace

int camera_device_query(vqxs_device_t *device, int32_t code, void *arg) {
    return vqxs_device_class_query(&camera_device_class, device, code, arg);
}
