// A device class as one constant row of named functions, as a driver is a dev_driver_t, and the
// typed rows of the device functions clients call.
//
// A model fills a vqxs_device_class_ops_t with designated initializers (its driver, records and
// counts, then the functions it has: configure, poll, log, publish, write_value, stop,
// comm_stop), lists its device functions, and its query function (the registry row's) hands
// the row to vqxs_device_class_query, which answers the class query codes from it:
//
//     const vqxs_device_class_ops_t k480_device_class = {
//         .keyword = "K480", .match = k480_device_is_family, .driver = &dev_k480_driver, ...,
//         .configure = k480dev_config, .poll = k480dev_poll, .log = k480dev_log, ...,
//         .functions = k480dev_functions};
//     int k480_device_query(vqxs_device_t *d, int32_t code, void *arg) {
//         return vqxs_device_class_query(&k480_device_class, d, code, arg);
//     }
//
// What a code answers: MATCH the row's match function (none: the keyword exactly); DESCRIPTOR
// the row's driver, record sizes, serializer and counts; CONFIG configure (none: the driver
// opened without parameter); POLL poll, then, when the poll says it read new values and a
// server-side log is due (vqxs_device_log_due), log with the log's time, the poll's result
// first and the log's after it; VARS publish; WRITE_VALUE write_value; COMMAND the row's
// functions (then the built-in ones, vqxs_device_command); STOP and COMM_STOP their function
// or 0; any other code `query`. A code without its function answers 0x30000025, which gives
// the device framework's default where it has one (the driver call, the built-in functions).
//
// Device functions are rows of a vqxs_device_command_entry_t table made typed:
//
//     vqxs_device_function<vqxs_record<k480_setup_t, k480_setup_serialize>, vqxs_no_record,
//                          k480_write_settings>(K480_FUNC_WRITE_SETUP, VQXS_RIGHT_CONFIGURE,
//                                               "Zapis ustawień")
//
// names the request and answer records with the codecs that read them from the client and
// write them for it; the framework checks the caller's rights (the session's, never the
// client's bytes) before anything, makes the records, reads the request record (a record that
// does not decode, or whose length is not the one the client gave, is refused before the
// handler runs) and hands the handler the records typed: int (device, [const] In &, Out &,
// request) with the records the row has and, optionally, the request last (its user-event
// record, queue and access request). vqxs_device_driver_function<kind, codecs> makes the row
// of a function that is one driver request of that kind (common/driver_request.h): the
// decoded client record goes to the driver with the kind's sizes, which the driver's table
// checks again. A handler whose parameters are not the row's records does not compile.
//
// No state and no locks of its own: the rows are constant; the functions run on the threads
// and under the locks the device framework gives each query.
#pragma once

#include <cstdint>
#include <type_traits>

#include "common/driver_request.h"
#include "devices/device.h"

struct vqxs_vars_t;

// ---- the class row ------------------------------------------------------------------------------

typedef struct vqxs_device_class_ops_t {
    const char *keyword = nullptr;             // the registry row's keyword
    bool (*match)(const char *type) = nullptr; // NULL: the keyword exactly
    // The descriptor.
    const dev_driver_t *driver = nullptr;
    uint32_t private_size = 0; // bytes of the private record (zeroed, plain data)
    uint32_t data_size = 0;    // bytes of the current-data record
    vqxs_record_serializer_t data_serializer = nullptr;
    // The record is plain bytes (no pointers): an unchanged record is not encoded again.
    bool data_flat = false;
    uint32_t input_count = 0;
    uint32_t var_count = 0;
    // Reads the class's keys and opens the driver (the caller holds the configuration lock).
    int (*configure)(vqxs_device_t *device, vqxs_device_config_t *config) = nullptr;
    // One poll; sets *read when it read the values a due server-side log writes.
    int (*poll)(vqxs_device_t *device, vqxs_device_poll_t *poll, bool *read) = nullptr;
    // Writes the measurements of one due server-side log at `time` (through
    // vqxs_device_write_log_data and the engine's one write path). NULL: the class logs in its
    // poll, or not at all.
    int (*log)(vqxs_device_t *device, uint32_t time) = nullptr;
    int (*publish)(vqxs_device_t *device, vqxs_vars_t *vars) = nullptr;
    int (*write_value)(vqxs_device_t *device, const vqxs_device_write_value_t *value) = nullptr;
    int (*stop)(vqxs_device_t *device) = nullptr;      // NULL: 0
    int (*comm_stop)(vqxs_device_t *device) = nullptr; // NULL: 0
    // The class's device functions, ending with code -1 (NULL: the built-in ones only).
    const vqxs_device_command_entry_t *functions = nullptr;
    // The codes of no member above (event texts, inputs, the climate collectives' codes).
    int (*query)(vqxs_device_t *device, int32_t code, void *arg) = nullptr;
} vqxs_device_class_ops_t;

// The answer of the row to one query code (above).
int vqxs_device_class_query(const vqxs_device_class_ops_t *ops, vqxs_device_t *device, int32_t code,
                            void *arg);

// ---- typed device functions ---------------------------------------------------------------------

// One side of a device function: the record type and the codec that reads it from the client's
// bytes (request) or writes it for the client (answer). The codec works on a T, or on the C
// record T derives from as its only base without members of its own (a record that needs its
// lists made and freed is such a T with a constructor and destructor).
namespace vqxs_detail {
template <vqxs_record_serializer_t Codec> struct codec_given : std::true_type {};
template <> struct codec_given<nullptr> : std::false_type {};
} // namespace vqxs_detail

template <class T, vqxs_record_serializer_t Codec> struct vqxs_record {
    static_assert(vqxs_detail::codec_given<Codec>::value,
                  "a client's record is read and written by its codec");
    using type = T;
    static constexpr bool present = true;
    static constexpr vqxs_record_serializer_t codec = Codec;
};
// A side without a record.
struct vqxs_no_record {
    using type = dev_none;
    static constexpr bool present = false;
    static constexpr vqxs_record_serializer_t codec = nullptr;
};

// Runs a typed row with the records its record maker made (for the rows' makers; answers the
// engine code of anything thrown).
int vqxs_device_function_run(vqxs_device_t *device, vqxs_device_command_t *command,
                             const vqxs_device_command_entry_t *entry, void *input_record,
                             void *output_record);

namespace vqxs_detail {

template <class In, class Out, bool ConstIn>
using function_signature = dev_detail::handler_args_of<
    vqxs_device_t *, In::present,
    std::conditional_t<ConstIn, const typename In::type &, typename In::type &>, Out::present,
    typename Out::type &>;

template <class In, class Out, auto Handler, bool ConstIn>
constexpr bool function_handler_is =
    std::is_same_v<decltype(Handler), typename function_signature<In, Out, ConstIn>::plain> ||
    std::is_same_v<decltype(Handler), typename function_signature<In, Out, ConstIn>::template with<
                                          vqxs_device_request_t>>;

template <class In, class Out, auto Handler>
constexpr bool function_handler_fits = function_handler_is<In, Out, Handler, true> ||
                                       function_handler_is<In, Out, Handler, false>;

template <class In, class Out, auto Handler>
int function_execute(vqxs_device_t *device, vqxs_device_request_t *request) {
    using I = typename In::type;
    using O = typename Out::type;
    constexpr bool with_request =
        std::is_same_v<decltype(Handler),
                       typename function_signature<In, Out, true>::template with<
                           vqxs_device_request_t>> ||
        std::is_same_v<decltype(Handler), typename function_signature<In, Out, false>::template with<
                                              vqxs_device_request_t>>;
    // The row's record maker made the records the row has; run_command read the request record.
    return dev_detail::invoke<Handler, In::present, Out::present, with_request>(
        device, [request]() -> I & { return *static_cast<I *>(request->param1); },
        [request]() -> O & { return *static_cast<O *>(request->param2); }, request);
}

template <class In, class Out>
int function_records(vqxs_device_t *device, vqxs_device_command_t *command,
                     const vqxs_device_command_entry_t *entry) {
    typename In::type in{};
    typename Out::type out{};
    return vqxs_device_function_run(device, command, entry, In::present ? &in : nullptr,
                                    Out::present ? &out : nullptr);
}

template <class In> constexpr uint32_t record_size() {
    return In::present ? uint32_t(sizeof(typename In::type)) : 0;
}

} // namespace vqxs_detail

// The row of a device function run by Handler with typed records (In, Out: vqxs_record<T,
// codec> or vqxs_no_record).
template <class In, class Out, auto Handler>
constexpr vqxs_device_command_entry_t
vqxs_device_function(int32_t code, uint8_t rights, const char *event_text, uint8_t no_event = 0) {
    static_assert(vqxs_detail::function_handler_fits<In, Out, Handler>,
                  "a device function's handler takes the device, then the row's records "
                  "([const] In &, Out &) and optionally the request");
    vqxs_device_command_entry_t row{code,
                                    rights,
                                    In::codec,
                                    Out::codec,
                                    &vqxs_detail::function_execute<In, Out, Handler>,
                                    event_text,
                                    no_event};
    row.input_size = vqxs_detail::record_size<In>();
    row.output_size = vqxs_detail::record_size<Out>();
    row.records = &vqxs_detail::function_records<In, Out>;
    return row;
}

// The row of a device function that is one driver request of kind K: its code is the kind's,
// the client's record (read by InCodec into the kind's request record) goes to the driver with
// the kind's sizes, and the driver's answer record is written for the client by OutCodec.
template <class K, vqxs_record_serializer_t InCodec, vqxs_record_serializer_t OutCodec>
constexpr vqxs_device_command_entry_t
vqxs_device_driver_function(uint8_t rights, const char *event_text, uint8_t no_event = 0) {
    static_assert(!K::in::variable && !K::out::variable,
                  "a client's record has the fixed size of its codec's record");
    static_assert(K::in::present == vqxs_detail::codec_given<InCodec>::value &&
                      K::out::present == vqxs_detail::codec_given<OutCodec>::value,
                  "each record of the driver request is read or written by a codec");
    using In = std::conditional_t<K::in::present, vqxs_record<typename K::in::type, InCodec>,
                                  vqxs_no_record>;
    using Out = std::conditional_t<K::out::present, vqxs_record<typename K::out::type, OutCodec>,
                                   vqxs_no_record>;
    vqxs_device_command_entry_t row{int32_t(K::code), rights,     InCodec, OutCodec,
                                    nullptr,          event_text, no_event};
    row.input_size = K::in::size;
    row.output_size = K::out::size;
    row.records = &vqxs_detail::function_records<In, Out>;
    return row;
}

// ---- driver requests of a class ----------------------------------------------------------------

// One driver request made on `base` (a poll's or a function's request: its queue, access
// request, callback and priority) with its own code and records: the device's call's result.
inline int vqxs_device_call_on(vqxs_device_t *device, const vqxs_device_request_t &base,
                               uint32_t code, void *param1, void *param2) {
    vqxs_device_request_t r = base;
    r.code = code;
    r.param1 = param1;
    r.param2 = param2;
    return vqxs_device_call(device, &r);
}

// The same with a typed request: kind K (common/driver_request.h) with its records, the sizes
// the kind's; a record of another type does not compile.
template <class K, class... Records>
int vqxs_device_call_on(vqxs_device_t *device, const vqxs_device_request_t &base,
                        Records... records) {
    vqxs_device_request_t r = base;
    vqxs_device_request_set(&r, dev_request_make<K>(records...));
    return vqxs_device_call(device, &r);
}

// The driver's call at once, outside the access queue (as vqxs_device_call_direct), with a
// typed request of kind K and its records.
template <class K, class... Records>
int vqxs_device_call_direct(vqxs_device_t *device, Records... records) {
    if (device == nullptr || device->driver == nullptr || device->driver->call == nullptr)
        return vqxs_device_call_direct(device, K::code, nullptr, nullptr); // reports it
    dev_driver_request_t r = dev_request_make<K>(records...);
    return device->driver->call(device->driver_ctx, &r);
}

