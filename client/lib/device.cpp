// The client device object: identity, current-data record and device function calls.
#include "client/device.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string.h>
#include <system_error>

#include "client/last_error.h"
#include "common/sys/error.h"

namespace {

// The measured size of {u32 size field, record} at a version; 0 on success.
int cldev_measure(vqxc_record_codec_t codec, void *record, int32_t version, uint32_t *total) {
    // In size mode the codec writes nothing and only adds to size, so no buffer is needed. The
    // total includes the 4 bytes of the size field itself: a 40-byte record measures 44.
    uint32_t size = 0;
    uint32_t field = 0;
    int rc = pbuf_field_u32(nullptr, PBUF_MODE_SIZE, &field, &size);
    if (rc == 0) rc = codec(nullptr, PBUF_MODE_SIZE, record, version, &size);
    *total = size;
    return rc;
}

// Picks the functions that travel at the fixed settings version. 104 is not among them and goes at
// the device's data version.
bool cldev_generic_function(int32_t function) {
    return function == 100 || function == 101 || function == 102 || function == 103 ||
           function == 105;
}

} // namespace

namespace vqxc {

device::device(void *site, vqxc_server_t *channel, const cfg_node_t *config, const char *key,
               int id, const char *name, const char *model_name)
    : site_(site), channel_(channel), config_(config), key_(key != nullptr ? key : ""), id_(id),
      name_(name != nullptr ? name : ""), model_name_(model_name != nullptr ? model_name : "") {
    int rc = sys_mutex_init(&lock_);
    if (rc != 0) throw std::system_error(rc, std::system_category(), "device lock");
    pbuf_init(&request_buffer_);
    pbuf_init(&reply_buffer_);
    // A model without a table row keeps record size 0 and no codec: no record is allocated, and
    // update() then stores only state, flags and version.
    const vqxc_device_model_t *row = vqxc_device_model_find(model_name);
    if (row != nullptr) {
        type_code_ = row->type;
        record_size_ = row->size;
        codec_ = row->codec;
        record_version_ = row->version;
    }
    if (record_size_ != 0) {
        record_ = std::calloc(1, record_size_);
        if (record_ == nullptr) {
            // The destructor does not run when a constructor throws, so the mutex made above has
            // to be destroyed here.
            sys_mutex_destroy(&lock_);
            throw std::system_error(SYS_ERROR_NOT_ENOUGH_MEMORY, std::system_category(),
                                    "device record");
        }
    }
}

device::~device() {
    // Must come before the free, because the pointers to those lists are inside the record.
    vqxc_device_record_release(codec_, record_); // the lists a decoded record holds
    std::free(record_);
    // With a channel, the reply buffer is given back through it, so the channel must still exist
    // when the device is destroyed.
    if (channel_ != nullptr)
        vqxc_server_free_reply(channel_, &reply_buffer_);
    else
        pbuf_free(&reply_buffer_);
    pbuf_free(&request_buffer_);
    sys_mutex_destroy(&lock_);
}

void device::lock() {
    int rc = sys_mutex_lock(&lock_);
    if (rc != 0) throw std::system_error(rc, std::system_category(), "device lock");
}

void device::unlock() {
    int rc = sys_mutex_unlock(&lock_);
    if (rc != 0) throw std::system_error(rc, std::system_category(), "device unlock");
}

namespace {

int cldev_buffer_failed(int rc) {
    return vqxc_error(VQXC_E_SYSTEM, rc, "cannot create buffer for device data");
}

int cldev_format_failed(int rc) {
    return vqxc_error(VQXC_E_SYSTEM, rc, "cannot format device data");
}

} // namespace

int device::call(vqxc_device_request_t *req) {
    if (req == nullptr)
        return vqxc_error(VQXC_E_SYSTEM, SYS_ERROR_INVALID_PARAMETER, "no device request");
    // Before the first update() the data version is 0. After an update at version 5, function 103
    // is still coded at 8, while 104 is coded at 5.
    const int32_t version =
        cldev_generic_function(req->function) ? VQXC_DEVICE_SETTINGS_VERSION : data_version_;

    // Request: {u32 total, record} through the codec, raw bytes, or nothing.
    if (req->request_codec != nullptr && req->request_length != 0 && req->request != nullptr) {
        // The size goes in front of the record, so the record is measured first; the same total
        // also sizes the buffer.
        uint32_t total = 0;
        int rc = cldev_measure(req->request_codec, req->request, version, &total);
        if (rc == 0) rc = pbuf_reset(&request_buffer_, total);
        if (rc != 0) return cldev_buffer_failed(rc);
        rc = pbuf_field_u32(&request_buffer_, PBUF_MODE_ENCODE, &total, nullptr);
        if (rc == 0)
            rc = req->request_codec(&request_buffer_, PBUF_MODE_ENCODE, req->request, version,
                                    nullptr);
        if (rc != 0) return cldev_format_failed(rc);
    } else if (req->request_length != 0 && req->request != nullptr) {
        int rc = pbuf_assign(&request_buffer_, req->request, req->request_length);
        if (rc != 0) return cldev_buffer_failed(rc);
    } else {
        pbuf_reset(&request_buffer_, 0);
    }
    pbuf_rewind(&request_buffer_);

    // Releases the answer of the previous call. A pointer handed out by the raw branch at the end
    // is therefore good only until the next call on this device.
    int rc = vqxc_server_free_reply(channel_, &reply_buffer_);
    if (rc != 0) return rc;
    // Only the low 16 bits of the id are sent: 0x10002 would go out as 2.
    rc = vqxc_server_device_call(channel_, req->progress, &request_buffer_, &reply_buffer_,
                                 static_cast<uint32_t>(id_) & 0xFFFFu,
                                 static_cast<uint32_t>(req->function));
    // A request may carry a PIN or a device password: its bytes are not kept past the call.
    if (request_buffer_.data != nullptr && request_buffer_.capacity != 0)
        explicit_bzero(request_buffer_.data, request_buffer_.capacity);
    pbuf_reset(&request_buffer_, 0);
    if (rc != 0) return rc;
    pbuf_rewind(&reply_buffer_);

    if (req->reply_codec != nullptr && req->reply_length != 0 && req->reply != nullptr) {
        uint32_t received = 0;
        rc = pbuf_field_u32(&reply_buffer_, PBUF_MODE_DECODE, &received, nullptr);
        if (rc == 0)
            rc = req->reply_codec(&reply_buffer_, PBUF_MODE_DECODE, req->reply, version, nullptr);
        if (rc != 0) return cldev_format_failed(rc);
        // The decoded record is measured again and must give the size the server announced. If 48
        // was announced and the record measures 44, the two sides disagree on the layout and the
        // call fails, although req->reply has already been written.
        uint32_t total = 0;
        rc = cldev_measure(req->reply_codec, req->reply, version, &total);
        if (rc != 0 || total != received) return vqxc_error_buffer_size(VQXC_E_SYSTEM);
    } else if (req->reply_length != 0 && req->reply != nullptr) {
        // Never read past the answer: a shorter answer is a failure.
        if (reply_buffer_.length < req->reply_length)
            return vqxc_error_buffer_size(VQXC_E_INVALID_DATA);
        std::memcpy(req->reply, reply_buffer_.data, req->reply_length);
    } else {
        // Without a destination the caller gets a view into the reply buffer, not a copy, and must
        // not free it. A reply length of 0 also leads here, even with a codec or pointer set, and
        // req->reply is then replaced.
        req->reply_length = reply_buffer_.length;
        req->reply = reply_buffer_.data;
    }
    return 0;
}

int device::update(int32_t version, int32_t state, int32_t flags, pbuf_t *buffer) {
    lock();
    struct unlocker {
        device *d;
        // Destructors are noexcept by default; without noexcept(false), a throwing unlock() would
        // end the process instead of reaching the caller.
        ~unlocker() noexcept(false) { d->unlock(); }
    } guard{this};
    state_ = state;
    state_flags_ = flags;
    data_version_ = version;
    // With a nonzero state nothing is read from the buffer and the last decoded record stays as it
    // was.
    if (state != 0 || record_size_ == 0 || codec_ == nullptr || record_ == nullptr) return 0;

    uint32_t n = 0;
    // Taken before the size field is read, because n counts from there.
    uint32_t start = pbuf_cursor(buffer);
    int rc = pbuf_get_u32(buffer, &n);
    if (rc != 0) return vqxc_error(VQXC_E_SYSTEM, rc, nullptr);
    // The end the size field gives, checked against the answer before anything is skipped.
    if (n < 4 || n > buffer->length - start)
        return vqxc_error(VQXC_E_INVALID_DATA, SYS_E_INTERNAL, nullptr);
    // Start 100 and n 44 give end 144. The check above subtracts instead of adding, so a huge n
    // cannot wrap around and pass.
    const uint32_t end = start + n;
    // A record newer than this client's codec is skipped whole. Returning 0 with the cursor at its
    // end lets the caller go on with what follows.
    if (version > record_version_) {
        buffer->cursor = end;
        state_ = VQXC_DEVICE_STATE_UNREADABLE;
        return 0;
    }
    rc = codec_(buffer, PBUF_MODE_DECODE, record_, version, nullptr);
    if (rc != 0) {
        // Set on failure too, since the codec decodes in place and may have changed part of the
        // record. The flag means that a decode was tried, not that the record is complete.
        has_data_ = true;
        return vqxc_error(VQXC_E_SYSTEM, rc, nullptr);
    }
    uint32_t total = 0;
    rc = cldev_measure(codec_, record_, version, &total);
    has_data_ = true;
    if (rc != 0 || total != n) {
        // The codec may have stopped short of the end or run past it; the announced size decides
        // where the next entry starts.
        buffer->cursor = end;
        state_ = VQXC_DEVICE_STATE_UNREADABLE;
    }
    return 0;
}

void device::hold_request_flag(unsigned bit) {
    if (bit >= request_holds_.size()) return;
    // Only the first hold sets the bit. With two windows on bit 1 the count is 2 and the word 0x2,
    // and the bit stays until both have released it. Relaxed order is enough because no other data
    // is published through the word.
    if (request_holds_[bit]++ == 0) request_flags_.fetch_or(1u << bit, std::memory_order_relaxed);
}

void device::release_request_flag(unsigned bit) {
    // A release without a hold is ignored; otherwise the 16-bit count would wrap to 65535 and the
    // bit could no longer be cleared properly.
    if (bit >= request_holds_.size() || request_holds_[bit] == 0) return;
    if (--request_holds_[bit] == 0) request_flags_.fetch_and(~(1u << bit), std::memory_order_relaxed);
}

void device::get_state(int32_t *code, int32_t *flags) {
    // Both values are read under one lock, so they come from the same update.
    lock();
    if (code != nullptr) *code = state_;
    if (flags != nullptr) *flags = state_flags_;
    unlock();
}

std::string device::get_input_name(unsigned n) const {
    char key[32];
    std::snprintf(key, sizeof key, "%s%u", "input", n);
    const char *v = config_ != nullptr
                        ? cfg_get_value_v(config_, key, "device", key_.c_str(), nullptr)
                        : nullptr;
    return v != nullptr ? v : "?";
}

bool device::is_input_active(unsigned n) const {
    char key[32];
    std::snprintf(key, sizeof key, "%s%u", "active", n);
    // No configuration counts as active, the same result as a missing key with its default of 1.
    if (config_ == nullptr) return true;
    return cfg_get_int_v(config_, key, 1, "device", key_.c_str(), nullptr) != 0;
}

} // namespace vqxc
