// The libFuzzer start-up shared by every fuzz target binary: the targets that
// write QV.CFG work in the current folder, so each fuzzing run is moved into a
// scratch folder of its own first, removed again at the end. Never part of the
// regression test, which gives each case its own folder.
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

std::string fuzz_main_folder;

// Removes the scratch folder.
void fuzz_main_cleanup() {
  std::error_code ignored;
  if (!fuzz_main_folder.empty()) std::filesystem::remove_all(fuzz_main_folder, ignored);
}

}  // namespace

// libFuzzer calls this once before the first input.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::string pattern = (std::filesystem::temp_directory_path() / "qv-fuzz-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr || ::chdir(pattern.c_str()) != 0) {
    std::perror("qv fuzz: no scratch folder");
    std::abort();
  }
  fuzz_main_folder = pattern;
  std::atexit(fuzz_main_cleanup);
  return 0;
}
