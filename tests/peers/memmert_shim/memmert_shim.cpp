// A stand-in for the Memmert appliance library: CreateDevice, GetValue and SetValue record
// their calls ("Name(arguments)", one a line) and answer from what the test set through the
// extra functions memmert_shim_* of the same loaded library.
#include <map>
#include <string>

namespace {

std::string g_log;
std::map<std::string, std::string> g_values;
std::map<std::string, bool> g_absent;
std::string g_create = "";
bool g_create_absent = false;
std::string g_set_answer = "";

} // namespace

extern "C" {

const char *memmert_shim_log(void) { return g_log.c_str(); }
void memmert_shim_reset(void) {
    g_log.clear();
    g_values.clear();
    g_absent.clear();
    g_create = "";
    g_create_absent = false;
    g_set_answer = "";
}
// value NULL: GetValue answers absent for the name.
void memmert_shim_value(const char *name, const char *value) {
    g_absent[name] = value == nullptr;
    if (value != nullptr) g_values[name] = value;
}
void memmert_shim_create(const char *result) {
    g_create_absent = result == nullptr;
    g_create = result != nullptr ? result : "";
}
void memmert_shim_set_answer(const char *text) { g_set_answer = text; }

const char *CreateDevice(void *, const char *address, const char *user, const char *password) {
    g_log += std::string("CreateDevice(") + address + "," + user + "," + password + ")\n";
    return g_create_absent ? nullptr : g_create.c_str();
}
const char *GetValue(void *, const char *name) {
    g_log += std::string("GetValue(") + name + ")\n";
    if (g_absent[name]) return nullptr;
    return g_values[name].c_str();
}
const char *SetValue(void *, const char *name, const char *value) {
    g_log += std::string("SetValue(") + name + "," + value + ")\n";
    g_values[name] = value;
    return g_set_answer.c_str();
}

} // extern "C"
