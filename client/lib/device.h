// The client's mirror of one server device: its identity (number, name, model, type code), the
// last current-data record the server sent with its state, and the device function calls
// (command 8) through the site's channel. The record is decoded with the same per-model codec
// the engine encodes it with, taken by model name from the shared device-model table
// (records/device_records.h).
//
// Ownership: the device owns its record, its request and reply buffers; the site (owner), the
// channel and the configuration tree are the site's and outlive the device.
//
// Locks: the device lock (recursive) guards state, flags, version and record against the poll
// thread; views take it through lock()/unlock() while they read the record. call() does not
// take it: it uses the device's own buffers, and the channel lets one call through at a time;
// two calls on one device must not overlap.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <string>

#include "client/server_channel.h"
#include "common/cfg.h"
#include "common/pbuf.h"
#include "common/sys/sync.h"
#include "records/device_records.h"

// State codes the client sets itself.
#define VQXC_DEVICE_STATE_UNREADABLE                                                               \
    19                            // the client cannot read the record (too old, or a size mismatch)
#define VQXC_DEVICE_STATE_NONE 21 // no state received yet

// The generic settings functions are always exchanged at this record version.
#define VQXC_DEVICE_SETTINGS_VERSION 8

// Progress callback of a device call (the host sink of the channel).
typedef struct vqxc_device_request_t {
    int32_t function = 0;
    uint32_t request_length = 0;   // bytes of the request record or of raw request bytes
    void *request = nullptr;       // request record or raw bytes
    uint32_t reply_length = 0;     // in/out
    void *reply = nullptr;         // in/out: the reply record, the caller's buffer, or (out) a
                                   // pointer into the device's reply buffer
    vqxc_record_codec_t request_codec = nullptr;
    vqxc_record_codec_t reply_codec = nullptr;
    const vqxs_host_sink_t *progress = nullptr;
} vqxc_device_request_t;

namespace vqxc {

class device {
  public:
    // site: the owning site (opaque here); channel: where calls go; config: the site's copy of
    // the server configuration (may be NULL); key: the device's section name below "device".
    // Throws std::system_error when the lock cannot be made.
    device(void *site, vqxc_server_t *channel, const cfg_node_t *config, const char *key, int id,
           const char *name, const char *model_name);
    ~device();
    device(const device &) = delete;
    device &operator=(const device &) = delete;

    // One device function call; 0 or the error (recorded in the thread's last error).
    int call(vqxc_device_request_t *request);
    // The site-data entry of this device: buffer at the device's record. Nonzero ends the
    // decoding of the answer.
    int update(int32_t version, int32_t state, int32_t flags, pbuf_t *buffer);
    void get_state(int32_t *code, int32_t *flags);
    // "input<n>" of the device's section, or "?".
    std::string get_input_name(unsigned n) const;
    // "active<n>" of the device's section (default 1) is not 0.
    bool is_input_active(unsigned n) const;

    // For views: hold the lock while reading record().
    void lock();
    void unlock();

    void *site() const { return site_; }
    int id() const { return id_; }
    const std::string &name() const { return name_; }
    const std::string &model_name() const { return model_name_; }
    uint32_t type_code() const { return type_code_; }
    uint32_t record_size() const { return record_size_; }
    void *record() { return record_; }
    int32_t data_version() const { return data_version_; }
    int32_t record_version() const { return record_version_; }
    bool has_data() const { return has_data_; }
    // The word the site sends for this device in every site-data request, so that the server
    // reads what open windows show beyond the basic record: bit n is set while at least one
    // window holds it (bit 0 the status views of the ZT622, ZT624 and ZT626, bit 1 their data
    // views, bit 2 the ZT622 outputs view). The holds are the user-interface thread's; the
    // word is read by the poll thread.
    uint32_t request_flags() const { return request_flags_.load(std::memory_order_relaxed); }
    void hold_request_flag(unsigned bit);
    void release_request_flag(unsigned bit);

  private:
    sys_mutex_t lock_{};
    pbuf_t request_buffer_{};
    pbuf_t reply_buffer_{};
    void *site_;
    vqxc_server_t *channel_;
    const cfg_node_t *config_;
    std::string key_;
    int id_;
    std::string name_;
    uint32_t type_code_ = 0;
    uint32_t record_size_ = 0;
    void *record_ = nullptr;
    vqxc_record_codec_t codec_ = nullptr;
    int32_t data_version_ = 0;
    int32_t record_version_ = 1;
    std::string model_name_;
    int32_t state_ = VQXC_DEVICE_STATE_NONE;
    int32_t state_flags_ = 0;
    bool has_data_ = false;
    std::atomic<uint32_t> request_flags_{0};
    std::array<uint16_t, 32> request_holds_{};
};

} // namespace vqxc
