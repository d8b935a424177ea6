// Replay driver of the fuzz targets in the normal build: feeds every file given, and every
// file below every folder given (in name order), to LLVMFuzzerTestOneInput once. Each input
// is handed over in an allocation of exactly its size, so the sanitizers see a read past its
// end. A crash ends the program through the sanitizer or the failed check; otherwise it
// prints the count and exits 0. No inputs at all is a failure: an empty or missing corpus
// would otherwise pass unnoticed.
//
// A program that holds several targets (VQX_FUZZ_TABLE) takes the target's name first:
//   fuzz_replay <target> <corpus folder or input file>...
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#ifdef VQX_FUZZ_TABLE
#include <cstring>

#include "replay_table.h"
#else
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);
#endif

namespace {

using one_input_fn = int (*)(const uint8_t *data, size_t size);

bool run_file(one_input_fn one_input, const std::filesystem::path &path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "replay: cannot read %s\n", path.c_str());
        return false;
    }
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto copy = std::make_unique<uint8_t[]>(bytes.size());
    std::copy(bytes.begin(), bytes.end(), copy.get());
    one_input(copy.get(), bytes.size());
    return true;
}

} // namespace

int main(int argc, char **argv) {
#ifdef VQX_FUZZ_TABLE
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <target> <corpus folder or input file>...\n", argv[0]);
        return 2;
    }
    one_input_fn one_input = nullptr;
    for (const vqx_fuzz_target *t = vqx_fuzz_targets; t->name; t++)
        if (std::strcmp(t->name, argv[1]) == 0) one_input = t->one_input;
    if (!one_input) {
        std::fprintf(stderr, "replay: no fuzz target %s in this program\n", argv[1]);
        return 2;
    }
    const int first = 2;
#else
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <corpus folder or input file>...\n", argv[0]);
        return 2;
    }
    one_input_fn one_input = LLVMFuzzerTestOneInput;
    const int first = 1;
#endif
    std::vector<std::filesystem::path> files;
    for (int i = first; i < argc; i++) {
        std::filesystem::path arg(argv[i]);
        std::error_code ec;
        if (std::filesystem::is_directory(arg, ec)) {
            for (auto it = std::filesystem::recursive_directory_iterator(arg, ec);
                 !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
                if (it->is_regular_file()) files.push_back(it->path());
            if (ec) {
                std::fprintf(stderr, "replay: cannot list %s: %s\n", argv[i], ec.message().c_str());
                return 1;
            }
        } else {
            files.push_back(arg);
        }
    }
    std::sort(files.begin(), files.end());
    size_t done = 0;
    for (const auto &f : files) {
        if (!run_file(one_input, f)) return 1;
        done++;
    }
    std::printf("replayed %zu inputs\n", done);
    return done > 0 ? 0 : 1;
}
