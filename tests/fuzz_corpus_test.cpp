// Replays the seed corpus and the saved findings of every fuzz target
// (fuzz/corpus/<target>/) through the target's function, each file in a child
// process in a fresh folder, so that a file that makes a target fail or crash
// is named.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/temp_folder.h"

int FuzzReadBlock(const uint8_t* data, size_t size);
int FuzzLoadColorSet(const uint8_t* data, size_t size);
int FuzzSaveRoundTrip(const uint8_t* data, size_t size);
int FuzzKeyDecoder(const uint8_t* data, size_t size);

namespace {

using FuzzTarget = int (*)(const uint8_t*, size_t);

// The corpus files of target, sorted.
std::vector<std::string> CorpusFiles(const std::string& target) {
  std::vector<std::string> files;
  for (const auto& e : std::filesystem::directory_iterator(std::string(QV_SOURCE_DIR) + "/fuzz/corpus/" + target))
    if (e.is_regular_file()) files.push_back(e.path().string());
  std::sort(files.begin(), files.end());
  return files;
}

// Runs fn on the bytes of file in a child process in a fresh folder; its wait status.
int ReplayInChild(FuzzTarget fn, const std::string& file) {
  std::string bytes = ReadFileBytes(file);
  pid_t pid = fork();
  if (pid == 0) {
    {
      TempFolder folder;
      fn(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    }
    _exit(0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return status;
}

struct CorpusCase {
  const char* target;
  FuzzTarget fn;
};
const CorpusCase kTargets[] = {
    {"read_block", FuzzReadBlock},
    {"load_colorset", FuzzLoadColorSet},
    {"save_roundtrip", FuzzSaveRoundTrip},
    {"key_decoder", FuzzKeyDecoder},
};

void PrintTo(const CorpusCase& c, std::ostream* os) { *os << c.target; }

struct FuzzCorpus : ::testing::TestWithParam<CorpusCase> {};

TEST_P(FuzzCorpus, EveryFileReplaysCleanly) {
  const CorpusCase& c = GetParam();
  std::vector<std::string> files = CorpusFiles(c.target);
  ASSERT_FALSE(files.empty()) << "no corpus for " << c.target;
  for (const std::string& file : files) {
    int status = ReplayInChild(c.fn, file);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << c.target << " fails on " << file << " (wait status " << status << ")";
  }
}

INSTANTIATE_TEST_SUITE_P(Targets, FuzzCorpus, ::testing::ValuesIn(kTargets),
                         [](const auto& info) { return std::string(info.param.target); });

}  // namespace
