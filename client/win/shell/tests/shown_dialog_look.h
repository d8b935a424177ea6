// A dialog runner for the picture tests that draw dialogs in-process: it shows each dialog on
// the screen and, once it is painted there, hands it to the test's look, then cancels it.
#pragma once

#include <QWindow>

#include <functional>
#include <utility>

#include "picture_support.h"
#include "ui/dialog.h"

namespace vqxc_test {

class shown_dialog_look : public vqxw::dialog_runner {
public:
    explicit shown_dialog_look(std::function<void(vqxw::dialog &)> look) : look_(std::move(look))
    {
        previous_ = vqxw::dialog_runner_in_use();
        vqxw::set_dialog_runner(this);
    }
    ~shown_dialog_look() override { vqxw::set_dialog_runner(previous_); }
    shown_dialog_look(const shown_dialog_look &) = delete;
    shown_dialog_look &operator=(const shown_dialog_look &) = delete;

    int run(vqxw::dialog &d) override
    {
        d.move(40, 40);
        d.show();
        shown_ = picture_serve([&d] { return d.windowHandle() != nullptr && d.windowHandle()->isExposed(); });
        if (shown_)
            look_(d);
        d.hide();
        return vqxw::IDCANCEL;
    }
    int run_qt(QDialog &) override { return 0; }
    bool shown() const { return shown_; }

private:
    std::function<void(vqxw::dialog &)> look_;
    vqxw::dialog_runner *previous_ = nullptr;
    bool shown_ = false;
};

} // namespace vqxc_test
