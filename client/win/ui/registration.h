// The start-up registration of the client's folders. Each folder <f> has one function,
// vqxcwin_register_<f>() in <f>/<f>_register.cpp (written with VQXW_FOLDER_REGISTRATION), that
// registers everything the folder offers the rest of the program: its texts, device model
// factories, view templates, the dialogs and sheets it opens for other folders (their slots,
// ui/slot.h), command actions. A folder registers only its own things.
//
// The table of a program lists those functions in the folders' layer order (VQXCWIN_LAYERS in
// client/win/CMakeLists.txt): the build generates one for each program, vqxcwin with every
// folder, a folder's test program with that folder and the folders it uses. CApp::InitInstance
// runs it before anything else of the windows; every client test program runs the same table
// when its QApplication is made, so tests see what the real program sees.
//
// Threads: user-interface thread, before the first window.
#pragma once

#include <string>
#include <vector>

namespace vqxw {

struct folder_registration_t {
    const char *folder;
    void (*run)();
};

// The program's table, ended by a row with a null folder (generated).
extern const folder_registration_t program_registrations[];

// Runs the table's functions in order, once (later calls do nothing), logging each folder.
void run_registrations();
// The folders whose registration has run, in order.
std::vector<std::string> registered_folders();

} // namespace vqxw

// The definition of a folder's registration function:
//     VQXW_FOLDER_REGISTRATION(device) { DeviceFactoryRegister(...); ... }
#define VQXW_FOLDER_REGISTRATION(folder)                                                      \
    void vqxcwin_register_##folder();                                                          \
    void vqxcwin_register_##folder()
