// The VOYAGE-LOGGER-B receiver device class: the receiver class of vqa.cpp with the
// VOYAGE-LOGGER-B's row (60 inputs, its driver, its cache file "vgb_<device id>.dat").
#include "devices/vqa.h"

#include "records/receiver_record.h"

const vqadev_row_t vqadev_vgb = {"VOYAGE-LOGGER-B", &vqa_model_vgb, &dev_vgb_driver, "vgb",
                                 vqxc_vgb_data_serialize};

int vgb_device_query(vqxs_device_t *device, int32_t code, void *arg) {
    return vqxs_device_class_query(&vgb_device_class, device, code, arg);
}
