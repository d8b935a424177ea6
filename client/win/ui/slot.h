// vqxw::slot: a window of a higher folder that a lower folder opens. The slot is declared once
// in the lower folder's header, beside the routine that opens the window (extern there, defined
// in its .cpp with the slot's name), and the folder that builds the window sets it in its
// start-up registration; tests set scripted ones. While a slot is empty, the commands that need
// it are disabled (the menu's, the tool bar's and the warnings' enabling read available(), so
// no user reaches an empty one) and a call answers the result type's empty value (false, 0,
// null). A view whose template has no factory yet is the document templates' case: opening it
// says that the window is not in this build.
//
//     // site/site_config.h (beside CSiteServerConfig::ShowServerInfo, which opens it)
//     extern vqxw::slot<void(QWidget *parent, const site_info_form_t &form)> site_info_dialog;
//     // site/site_config.cpp
//     vqxw::slot<void(QWidget *, const site_info_form_t &)> site_info_dialog{"site_info_dialog"};
//     // the registration of the folder that builds the dialog, <folder>/<folder>_register.cpp
//     site_info_dialog.set([](QWidget *parent, const site_info_form_t &form) { ... });
//
// Threads: set, clear, available and the call from any thread; the call runs the function on
// the caller's thread, outside the slot's lock (a copy of it is taken first).
#pragma once

#include <functional>
#include <mutex>
#include <utility>

namespace vqxw {

template <class Signature> class slot;

template <class Result, class... Args> class slot<Result(Args...)> {
public:
    using function_type = std::function<Result(Args...)>;

    explicit slot(const char *name) : name_(name) {}
    slot(const slot &) = delete;
    slot &operator=(const slot &) = delete;

    // Its name, for logs.
    const char *name() const { return name_; }

    void set(function_type function)
    {
        std::lock_guard<std::mutex> hold(lock_);
        function_ = std::move(function);
    }
    void clear() { set(function_type()); }
    bool available() const
    {
        std::lock_guard<std::mutex> hold(lock_);
        return static_cast<bool>(function_);
    }
    // The function set (empty when none).
    function_type get() const
    {
        std::lock_guard<std::mutex> hold(lock_);
        return function_;
    }

    // The call; an empty slot answers Result() without doing anything.
    Result operator()(Args... args) const
    {
        function_type function = get();
        if (!function)
            return Result();
        return function(std::forward<Args>(args)...);
    }

private:
    const char *name_;
    mutable std::mutex lock_;
    function_type function_;
};

} // namespace vqxw
