// What the picture tests that draw dialogs in-process share: a dialog runner that shows each
// dialog on the screen and, once it is painted there, hands it to the test's look, then ends
// it with the given answer (cancel unless told); and the showing of a dialog of a scripted run beside that run, not as a second modal loop.
#pragma once

#include <QPoint>
#include <QWindow>

#include <functional>
#include <utility>

#include "picture_support.h"
#include "test_guards.h"
#include "ui/dialog.h"

namespace vqxc_test {

class shown_dialog_look : public vqxw::dialog_runner {
public:
    explicit shown_dialog_look(std::function<void(vqxw::dialog &)> look, int answer = vqxw::IDCANCEL)
        : look_(std::move(look)), answer_(answer)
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
        return answer_;
    }
    int run_qt(QDialog &) override { return 0; }
    bool shown() const { return shown_; }

private:
    std::function<void(vqxw::dialog &)> look_;
    int answer_;
    vqxw::dialog_runner *previous_ = nullptr;
    bool shown_ = false;
};

// Shows the dialog modeless at the point, in front, and waits until it is painted; hides it and
// gives back its modality when it ends.
class shown_beside_script {
public:
    shown_beside_script(vqxw::dialog &d, QPoint at) : d_(d), modal_(d.isModal())
    {
        d_.setModal(false);
        d_.move(at);
        d_.show();
        d_.raise();
        d_.activateWindow();
        exposed_ = picture_serve([this] { return d_.windowHandle() != nullptr && d_.windowHandle()->isExposed(); });
    }
    ~shown_beside_script()
    {
        d_.hide();
        d_.setModal(modal_);
    }
    shown_beside_script(const shown_beside_script &) = delete;
    shown_beside_script &operator=(const shown_beside_script &) = delete;

    bool exposed() const { return exposed_; }

private:
    vqxw::dialog &d_;
    bool modal_;
    bool exposed_ = false;
};

// One dialog of a picture test in the fixed look: show() opens it modally, look gets it once it is
// painted, and the dialog then ends with cancel; the test fails when no dialog came to the look.
inline void picture_look_at_dialog(const std::function<void()> &show, const std::function<void(vqxw::dialog &)> &look)
{
    picture_fixed_look();
    clientwin_test::scripted_dialogs scripted; // the test shows the dialog itself
    bool seen = false;
    shown_dialog_look runner([&](vqxw::dialog &d) {
        seen = true;
        look(d);
    });
    show();
    EXPECT_TRUE(seen);
}

} // namespace vqxc_test
