// Where a test program finds its folders at run time. Every test source sees this header
// (cmake/vqx.cmake passes it with -include), so the paths are not compiled into the objects
// and a checkout in another folder reuses them from the compiler cache.
#pragma once

namespace vqx_test {

// The folder of the running test program: its source folder's build folder.
const char *program_dir();
// The source folder's tests/data, through the link test_data that the build puts beside the
// program.
const char *data_dir();
// A file of the program's folder (another program built there, for example); the text lives as
// long as the process.
const char *beside_program(const char *name);
// A program of the build tree's tests/peers folder (a device emulator or protocol peer), found
// from the build root above the running program; the text lives as long as the process.
const char *peer_program(const char *name);

} // namespace vqx_test

#define VQX_TEST_BINARY_DIR (::vqx_test::program_dir())
#define VQX_TEST_DATA_DIR (::vqx_test::data_dir())
