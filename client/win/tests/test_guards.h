// What every test of the client's windows runs under (support_qapp.cpp, and
// support_shell_guard.cpp in the programs that link the shell):
// - the local service's runner in use is a stand-in: no service manager answers "running",
//   and a launch fails the test (no test starts programs with administrator rights);
// - a modal window or a menu shown for the user to answer fails the test and is refused at
//   once (rejected, closed) instead of waiting for nobody. The wait dialog, which ends with its
//   operation, is let through. Dialogs that a vqxw::dialog_script runs are never shown; a
//   test that plays the user's part on a shown window itself says so with a scripted_dialogs
//   for as long as it does.
#pragma once

namespace clientwin_test {

class scripted_dialogs {
public:
    scripted_dialogs();
    ~scripted_dialogs();
    scripted_dialogs(const scripted_dialogs &) = delete;
    scripted_dialogs &operator=(const scripted_dialogs &) = delete;
};

// The number of windows the guard refused so far (for the guard's own test).
int refused_windows();

} // namespace clientwin_test
