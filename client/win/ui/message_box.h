// The client's message box: a text, a caption, the button set and icon by the usual type
// bits, and the answer as the pressed button's id.
//
// Callable from any thread: a call from another thread than the user-interface thread is
// handed to that thread and waits for the answer. While a message_box_script lives (tests),
// no box is shown: each call is recorded and answered from the script, or with the default
// button's answer when the script has run out.
#pragma once

#include <QString>
#include <initializer_list>
#include <vector>

class QMessageBox;
class QWidget;

namespace vqxw {

// Button sets (low four bits).
constexpr unsigned MB_OK = 0x0;
constexpr unsigned MB_OKCANCEL = 0x1;
constexpr unsigned MB_YESNOCANCEL = 0x3;
constexpr unsigned MB_YESNO = 0x4;
constexpr unsigned MB_RETRYCANCEL = 0x5;
// Icons.
constexpr unsigned MB_ICONERROR = 0x10;
constexpr unsigned MB_ICONQUESTION = 0x20;
constexpr unsigned MB_ICONWARNING = 0x30;
constexpr unsigned MB_ICONINFORMATION = 0x40;
// Default button (the first when none is given).
constexpr unsigned MB_DEFBUTTON2 = 0x100;
constexpr unsigned MB_DEFBUTTON3 = 0x200;

// Answers.
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDRETRY = 4;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

// Shows the box and returns the answer; 0 when no box can be shown (no application). An
// empty caption gives the application's name.
int message_box(QWidget *parent, const QString &text, const QString &caption, unsigned type);

// The answer of the box's default button for `type`.
int message_box_default_answer(unsigned type);

// How a shown box runs until it is answered: the application's waits in the box's own loop
// (QMessageBox::exec). A test that must see real boxes on a screen (a picture of one) sets a
// runner that looks at each box and answers it.
class message_box_runner {
public:
    virtual ~message_box_runner() = default;
    // The box is set up; returns what QMessageBox::exec returns.
    virtual int run(QMessageBox &box) = 0;
};

// The runner of shown boxes; null restores the application's.
void set_message_box_runner(message_box_runner *runner);

class message_box_script {
public:
    struct shown {
        QString text;
        QString caption;
        unsigned type;
    };

    explicit message_box_script(std::initializer_list<int> answers = {});
    ~message_box_script();
    message_box_script(const message_box_script &) = delete;
    message_box_script &operator=(const message_box_script &) = delete;

    // Adds an answer at the end of the script.
    void push(int answer);
    // The boxes asked for so far, in order (any thread's).
    std::vector<shown> boxes() const;
    // The number of scripted answers not used yet.
    size_t left() const;
};

} // namespace vqxw
