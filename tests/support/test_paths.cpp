#include "test_paths.h"

#include <filesystem>
#include <mutex>
#include <set>
#include <string>
#include <system_error>

namespace vqx_test {

const char *program_dir() {
    static const std::string dir = [] {
        std::error_code ec;
        std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
        return ec ? std::string(".") : exe.parent_path().string();
    }();
    return dir.c_str();
}

const char *data_dir() {
    static const std::string dir = std::string(program_dir()) + "/test_data";
    return dir.c_str();
}

const char *beside_program(const char *name) {
    static std::mutex lock;
    static std::set<std::string> paths;
    std::lock_guard<std::mutex> guard(lock);
    return paths.insert(std::string(program_dir()) + "/" + name).first->c_str();
}

} // namespace vqx_test
