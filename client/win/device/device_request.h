// The device requests of the desktop client as typed kinds: a request is named by its kind
// (common/driver_request.h's dev_request<code, In, Out>, declared beside the records in
// server/records, as records/device_settings.h does for the built-in functions), which gives
// the function, both records' types and sizes; the codec of each record is the one of its type
// (the records' vqxs_device_record_codec). CDeviceGeneric::Request<kind> takes the records
// typed; a record of another type does not compile.
//
// Under the typed call is one erased call with the kind's row (DeviceRequestRow<kind>): the
// function, the sizes and codecs of both records. The records handed with a row are checked
// against it before anything is sent (DeviceRequestFits); a record of another size is refused.
//
// Requests whose function is the model's and whose records are bytes as they are (firmware
// images, logging-memory reads) go through CDeviceGeneric::RequestBytes instead.
//
// Pure: no state, no locks.
#pragma once

#include <cstdint>
#include <type_traits>

#include "client/device.h"
#include "common/driver_request.h"
#include "records/device_settings.h"

// The record of one device request: the client library's device call record (function,
// request and reply records with their lengths and codecs, the progress callback set by the
// wait dialog's worker).
using CDeviceRequest = vqxc_device_request_t;
using CDeviceCodec = vqxc_record_codec_t;

// What a request kind says of its records: the function, then the size of each record (0:
// none) and the codec that writes the request or reads the reply.
struct device_request_row_t {
    int32_t function = 0;
    uint32_t request_size = 0;
    CDeviceCodec request_codec = nullptr;
    uint32_t reply_size = 0;
    CDeviceCodec reply_codec = nullptr;
};

namespace device_detail {

template <class R> constexpr CDeviceCodec codec_of()
{
    if constexpr (R::present)
        return vqxs_device_record_codec<typename R::type>::codec;
    else
        return nullptr;
}

} // namespace device_detail

// The row of kind K. A client's record is coded whole: a kind of a variable, optional or
// written-back record does not compile here.
template <class K> constexpr device_request_row_t DeviceRequestRow()
{
    static_assert(!K::in::variable && !K::out::variable && !K::in::optional &&
                      !K::out::optional &&
                      std::is_same_v<typename K::in::in_ref, const typename K::in::type &>,
                  "a device request's records have the fixed sizes of their types");
    return {static_cast<int32_t>(K::code), K::in::size, device_detail::codec_of<typename K::in>(),
            K::out::size, device_detail::codec_of<typename K::out>()};
}

// The row of a request that sends record T and has no reply (DeviceRequestIn), or sends
// nothing and reads record T back (DeviceRequestOut), for a function and codec of the model's
// own.
template <class T> device_request_row_t DeviceRequestIn(int function, CDeviceCodec codec)
{
    return {function, sizeof(T), codec, 0, nullptr};
}
template <class T> device_request_row_t DeviceRequestOut(int function, CDeviceCodec codec)
{
    return {function, 0, nullptr, sizeof(T), codec};
}

// True when the records fit the row: for each side, its size is the row's, with a record at a
// non-null pointer when the row has one.
bool DeviceRequestFits(const device_request_row_t &row, const void *request,
                       uint32_t request_size, const void *reply, uint32_t reply_size);
