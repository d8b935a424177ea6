/*
 * Works out folders from the running program's own path and hands them out as C strings. Each
 * folder is found once, on first use, and kept in a static string, so the pointers stay valid.
 */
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
    // A set's elements don't move when others are added, so pointers given out earlier hold; a
    // repeated name gets the same pointer.
    static std::set<std::string> paths;
    std::lock_guard<std::mutex> guard(lock);
    return paths.insert(std::string(program_dir()) + "/" + name).first->c_str();
}

const char *peer_program(const char *name) {
    static const std::string root = [] {
        std::filesystem::path dir = program_dir();
        // The build root is the nearest folder above with the CMake cache; a few levels at most.
        for (int level = 0; level < 8 && !dir.empty(); ++level) {
            std::error_code ec;
            if (std::filesystem::exists(dir / "CMakeCache.txt", ec))
                return dir.string();
            // The file system's root is its own parent, so the climb ends there. If no cache file
            // is found, the program's own folder serves as the root.
            if (dir == dir.parent_path())
                break;
            dir = dir.parent_path();
        }
        return std::string(program_dir());
    }();
    static std::mutex lock;
    static std::set<std::string> paths;
    std::lock_guard<std::mutex> guard(lock);
    return paths.insert(root + "/tests/peers/" + name).first->c_str();
}

} // namespace vqx_test
