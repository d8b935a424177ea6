// Typed driver requests: how a driver lists its requests and how callers make them.
//
// A driver declares each request once, beside its code, as a kind: the code, the record param1
// points to and the record param2 points to (dev_none: no record; dev_at_least<T>: a record of
// at least sizeof(T) bytes, its length carried by the request; dev_in_out<T>: a request record
// the handler also writes back into, handed to it as T &; dev_optional<T>: a record the caller
// may leave out, handed to the handler as a pointer that is NULL when it was left out):
//
//     #define K480_REQ_READ 1
//     using k480_read_request = dev_request<K480_REQ_READ, dev_none, k480_data_t>;
//
// Its call is one constant table with a row per kind, each naming the handler that takes the
// records typed (the context, then const In & and Out & for the records the kind has, then,
// when the handler wants it, the request itself for its callback, extra word or sizes):
//
//     int k480_read(k480_ctx_t *ctx, k480_data_t &out);
//     constexpr dev_request_row_t k480_rows[] = {
//         dev_requests<k480_ctx_t>::row<k480_read_request, k480_read>(),
//     };
//     constexpr dev_request_table_t k480_requests = dev_request_table("k480", k480_rows);
//     ... .call = [](void *c, dev_driver_request_t *r) { return dev_request_call(&k480_requests, c,
//     r); }
//
// dev_request_call finds the row of the request's code and, before the handler runs, checks
// that the request carries records of the row's sizes (size1/size2) at non-null pointers: a
// code without a row or records of other sizes answer 87 (the sizes logged), so nothing reaches
// the device. A handler whose parameters are not the kind's records does not compile, nor does a
// table with two rows of one code or rows of two context types.
//
// Callers make the request with dev_request_make<kind>(records...): it takes the sizes from the
// records' types, and a record of another type does not compile; dev_request_run<kind> makes it
// and runs a driver's call at once (an outer driver calling its inner one). A record handed on
// as it came from outside (a client's bytes) is made with its real length and checked the same
// way.
//
// No state and no locks: the tables are constant and a handler runs on the caller's thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <tuple>
#include <type_traits>

#include "common/driver_object.h"
#include "common/sys/error.h"

// The record of a request side that has none.
struct dev_none {};

// A record of at least sizeof(T) bytes: T first, then bytes whose length the request carries
// (the handler reads size1 or size2 of the request).
template <class T> struct dev_at_least {};

// A request record the handler also writes into (the caller reads it back after the call).
template <class T> struct dev_in_out {};

// A record the caller may leave out: none (size 0; the handler gets NULL whatever the pointer)
// or exactly sizeof(T) bytes at a non-null pointer. The handler takes it as const T * on the
// request side and T * on the answer side.
template <class T> struct dev_optional {};

// A record of a dev_at_least kind as a caller hands it: where it is and its length in bytes.
template <class T> struct dev_bytes {
    T *data;
    uint32_t size;
};

namespace dev_detail {

// What a kind says of one record: the type a handler sees, the size a request must carry, and
// the argument a caller passes for it.
template <class R> struct record {
    using type = R;
    static constexpr bool present = true;
    static constexpr bool variable = false;
    static constexpr bool optional = false;
    static constexpr uint32_t size = sizeof(R);
    using in_arg = const R *;
    using out_arg = R *;
    using in_ref = const R &; // how a handler takes it as the request record
    using out_ref = R &;      // and as the answer record
    static in_ref in_of(void *param) { return *static_cast<const R *>(param); }
    static out_ref out_of(void *param) { return *static_cast<R *>(param); }
};
template <> struct record<dev_none> {
    using type = dev_none;
    static constexpr bool present = false;
    static constexpr bool variable = false;
    static constexpr bool optional = false;
    static constexpr uint32_t size = 0;
    using in_ref = const dev_none &;
    using out_ref = dev_none &;
    // Never called: a side without a record is not handed to the handler.
    static in_ref in_of(void *param) { return *static_cast<const dev_none *>(param); }
    static out_ref out_of(void *param) { return *static_cast<dev_none *>(param); }
};
template <class T> struct record<dev_at_least<T>> {
    using type = T;
    static constexpr bool present = true;
    static constexpr bool variable = true;
    static constexpr bool optional = false;
    static constexpr uint32_t size = sizeof(T);
    using in_arg = dev_bytes<const T>;
    using out_arg = dev_bytes<T>;
    using in_ref = const T &;
    using out_ref = T &;
    static in_ref in_of(void *param) { return *static_cast<const T *>(param); }
    static out_ref out_of(void *param) { return *static_cast<T *>(param); }
};
template <class T> struct record<dev_in_out<T>> {
    using type = T;
    static constexpr bool present = true;
    static constexpr bool variable = false;
    static constexpr bool optional = false;
    static constexpr uint32_t size = sizeof(T);
    using in_arg = T *;
    using out_arg = T *;
    using in_ref = T &;
    using out_ref = T &;
    static in_ref in_of(void *param) { return *static_cast<T *>(param); }
    static out_ref out_of(void *param) { return *static_cast<T *>(param); }
};
template <class T> struct record<dev_optional<T>> {
    using type = T;
    static constexpr bool present = true;
    static constexpr bool variable = false;
    static constexpr bool optional = true;
    static constexpr uint32_t size = sizeof(T);
    using in_arg = const T *;
    using out_arg = T *;
    using in_ref = const T *;
    using out_ref = T *;
    // The table has checked the side: a size of 0 is a record left out.
    static in_ref in_of(void *param, uint32_t size) {
        return size != 0 ? static_cast<const T *>(param) : nullptr;
    }
    static out_ref out_of(void *param, uint32_t size) {
        return size != 0 ? static_cast<T *>(param) : nullptr;
    }
};

template <class T> void put(void *&param, uint32_t &size, T *record) {
    param = const_cast<std::remove_const_t<T> *>(record);
    size = record != nullptr ? uint32_t(sizeof(T)) : 0;
}
template <class T> void put(void *&param, uint32_t &size, dev_bytes<T> record) {
    param = const_cast<std::remove_const_t<T> *>(record.data);
    size = record.data != nullptr ? record.size : 0;
}

template <class Ctx> inline constexpr char context_tag = 0;

} // namespace dev_detail

// One request kind: its code and the records of param1 (In) and param2 (Out).
template <uint32_t Code, class In = dev_none, class Out = dev_none> struct dev_request {
    static constexpr uint32_t code = Code;
    using in = dev_detail::record<In>;
    using out = dev_detail::record<Out>;
};

// ---- callers ----------------------------------------------------------------------------------

// The request of kind K with its records (only the arguments the kind has records for, in
// order): code, param1/param2 and their sizes; callback, user and extra empty.
template <class K>
requires(!K::in::present && !K::out::present) dev_driver_request_t dev_request_make() {
    dev_driver_request_t r{};
    r.code = K::code;
    return r;
}
template <class K>
requires(K::in::present && !K::out::present) dev_driver_request_t
    dev_request_make(typename K::in::in_arg in) {
    dev_driver_request_t r{};
    r.code = K::code;
    dev_detail::put(r.param1, r.size1, in);
    return r;
}
template <class K>
requires(!K::in::present && K::out::present) dev_driver_request_t
    dev_request_make(typename K::out::out_arg out) {
    dev_driver_request_t r{};
    r.code = K::code;
    dev_detail::put(r.param2, r.size2, out);
    return r;
}
template <class K>
requires(K::in::present &&K::out::present) dev_driver_request_t
    dev_request_make(typename K::in::in_arg in, typename K::out::out_arg out) {
    dev_driver_request_t r{};
    r.code = K::code;
    dev_detail::put(r.param1, r.size1, in);
    dev_detail::put(r.param2, r.size2, out);
    return r;
}

// Makes the request of kind K and runs it through the driver's call with the context: the
// driver's result (87 for a driver without a call).
template <class K, class... A>
int dev_request_run(const dev_driver_t &driver, void *context, A... records) {
    dev_driver_request_t r = dev_request_make<K>(records...);
    return driver.call != nullptr ? driver.call(context, &r) : SYS_ERROR_INVALID_PARAMETER;
}

// ---- drivers ----------------------------------------------------------------------------------

// One row of a driver's request table; made by dev_requests<Ctx>::row.
struct dev_request_row_t {
    uint32_t code;
    uint32_t size1; // bytes of the request record (the least when variable1), 0: none
    uint32_t size2; // bytes of the answer record (the least when variable2), 0: none
    bool variable1;
    bool variable2;
    bool optional1; // the request record may be left out (size 0)
    bool optional2; // the answer record may be left out (size 0)
    const void *context; // the context type the handler takes (one per table)
    int (*run)(void *context, dev_driver_request_t *request); // the handler, records typed
};

// A driver's table: its name (for the log line of a refused request) and its rows.
struct dev_request_table_t {
    const char *name;
    const dev_request_row_t *rows;
    size_t count;
};

namespace dev_detail {

// The parameter list of a handler: Head, then the records a row has; `plain` takes no more,
// `with<R>` takes an R * last.
template <class... A> struct handler_args {
    template <bool Add, class T>
    using then = std::conditional_t<Add, handler_args<A..., T>, handler_args<A...>>;
    using plain = int (*)(A...);
    template <class R> using with = int (*)(A..., R *);
};
template <class Head, bool In, class InRef, bool Out, class OutRef>
using handler_args_of =
    typename handler_args<Head>::template then<In, InRef>::template then<Out, OutRef>;

// A record got by reference stays a reference; one got as a pointer is kept by value.
template <bool Present, class Get> auto arg_if(Get get) {
    if constexpr (Present) return std::tuple<decltype(get())>(get());
    else return std::tuple<>();
}

// Calls Handler with head, the records present (each got from its getter, so an absent one is
// never touched) and the request when the handler takes it.
template <auto Handler, bool In, bool Out, bool WithRequest, class Head, class InGet, class OutGet,
          class R>
int invoke(Head head, InGet in, OutGet out, R *request) {
    return std::apply(Handler, std::tuple_cat(std::forward_as_tuple(head), arg_if<In>(in),
                                              arg_if<Out>(out),
                                              arg_if<WithRequest>([&request]() -> R *& {
                                                  return request;
                                              })));
}

template <class Ctx, class K>
using handler_signature = handler_args_of<Ctx *, K::in::present, typename K::in::in_ref,
                                          K::out::present, typename K::out::out_ref>;

// The record of one side as its handler takes it (the table has checked its size).
template <class Rec> typename Rec::in_ref in_record(void *param, uint32_t size) {
    if constexpr (Rec::optional) return Rec::in_of(param, size);
    else return (void)size, Rec::in_of(param);
}
template <class Rec> typename Rec::out_ref out_record(void *param, uint32_t size) {
    if constexpr (Rec::optional) return Rec::out_of(param, size);
    else return (void)size, Rec::out_of(param);
}

template <class Ctx, class K, auto Handler> int run(void *context, dev_driver_request_t *request) {
    constexpr bool with_request =
        std::is_same_v<decltype(Handler),
                       typename handler_signature<Ctx, K>::template with<dev_driver_request_t>>;
    // The table checked that the records the kind has are there, with the kind's sizes.
    return invoke<Handler, K::in::present, K::out::present, with_request>(
        static_cast<Ctx *>(context),
        [request]() -> typename K::in::in_ref {
            return in_record<typename K::in>(request->param1, request->size1);
        },
        [request]() -> typename K::out::out_ref {
            return out_record<typename K::out>(request->param2, request->size2);
        },
        request);
}

} // namespace dev_detail

// The rows of a driver whose context is Ctx.
template <class Ctx> struct dev_requests {
    // The row of kind K run by Handler: int (Ctx *, [const In &,] [Out &,] [dev_driver_request_t
    // *]); a dev_optional side is taken as a pointer (const In *, Out *).
    template <class K, auto Handler> static constexpr dev_request_row_t row() {
        using S = dev_detail::handler_signature<Ctx, K>;
        static_assert(std::is_same_v<decltype(Handler), typename S::plain> ||
                          std::is_same_v<decltype(Handler),
                                         typename S::template with<dev_driver_request_t>>,
                      "a request handler takes the context, then the kind's records (const In &, "
                      "Out &) and optionally the request");
        return {K::code,
                K::in::size,
                K::out::size,
                K::in::variable,
                K::out::variable,
                K::in::optional,
                K::out::optional,
                &dev_detail::context_tag<Ctx>,
                &dev_detail::run<Ctx, K, Handler>};
    }
};

// The table of a driver's rows; a table with two rows of one code, or rows made for two context
// types, does not compile.
template <size_t N>
consteval dev_request_table_t dev_request_table(const char *name,
                                                const dev_request_row_t (&rows)[N]) {
    for (size_t i = 0; i < N; ++i) {
        if (rows[i].context != rows[0].context) throw "rows of two context types in one table";
        for (size_t j = i + 1; j < N; ++j)
            if (rows[i].code == rows[j].code) throw "two rows of one request code";
    }
    return {name, rows, N};
}

// The row of a code, or NULL.
const dev_request_row_t *dev_request_find(const dev_request_table_t *table, uint32_t code);

// True when the request carries the records of the row: for each side with a record, a pointer
// and its size (at least the size for a variable one; size 0 also for an optional one); for a
// side without, size 0.
bool dev_request_fits(const dev_request_row_t *row, const dev_driver_request_t *request);

// A driver's call: the handler of the request's row once the request fits it. 87 for a NULL
// table or request, a code without a row, and a request that does not fit (logged with the
// table's name, the code and both sizes); otherwise the handler's result.
int dev_request_call(const dev_request_table_t *table, void *context,
                     dev_driver_request_t *request);
