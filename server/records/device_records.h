// The device-model table that engine and desktop client share: for every device model (the type
// keyword the server names it by) its type code, the size of its current-data record, the
// record's codec and the highest record version this build decodes. The client picks the
// codec of a device by its model name; a server version above the row's version means the
// client cannot read the record.
//
// Rows are added as the models' classes are built; a model without a row has no current-data
// record in this build. The table is constant; no locks.
#pragma once

#include <cstdint>

#include "common/pbuf.h"

// A record codec: (buffer, mode 0 size / 1 encode / 2 decode, record, version, size
// accumulator) -> 0 or an error; the form of the device framework's serializers.
typedef int (*vqxc_record_codec_t)(pbuf_t *pb, int mode, void *record, int32_t version,
                                   uint32_t *size);

// One row; the table ends with a row whose name is NULL.
typedef struct vqxc_device_model_t {
    const char *name;          // model name as the server's type keyword
    uint32_t type;             // type code
    uint32_t size;             // bytes of the current-data record (0: none)
    vqxc_record_codec_t codec; // NULL: the record is allocated but never filled
    int32_t version;           // highest record version decoded
} vqxc_device_model_t;

extern const vqxc_device_model_t vqxc_device_models[];

// The row of a model name (exact, case-sensitive comparison); NULL when none.
const vqxc_device_model_t *vqxc_device_model_find(const char *name);

// Frees what a current-data record that the codec decoded owns (the item lists of the
// loggers', terminals', register and object records); the record's own block stays with its
// owner. Records without lists own nothing.
void vqxc_device_record_release(vqxc_record_codec_t codec, void *record);
