// scripts/deps.sh for a user who is not root and has no sudo: one line that
// names the missing packages and root's command, exit status 1, and no
// attempt to install. The script runs with a PATH of its own where no
// package counts as installed and there is no sudo.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

// A folder of commands: a dpkg-query that knows no package, and the few
// real tools the script needs (no sudo, no apt-get among them).
void MakeCommands(const fs::path& bin) {
  fs::create_directories(bin);
  {
    std::ofstream fake(bin / "dpkg-query");
    fake << "#!/bin/sh\nexit 1\n";
  }
  fs::permissions(bin / "dpkg-query", fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                          fs::perms::others_read | fs::perms::others_exec);
  for (const char* tool : {"grep", "id", "bash"}) fs::create_symlink(fs::path("/usr/bin") / tool, bin / tool);
}

TEST(DepsScript, WithoutRootOrSudoItNamesThePackagesAndRootsCommand) {
  if (::geteuid() == 0 && ::access("/usr/bin/setpriv", X_OK) != 0) GTEST_SKIP() << "as root this needs setpriv";
  TempFolder folder;
  MakeCommands(folder.path + "/bin");
  fs::permissions(folder.path, fs::perms::others_read | fs::perms::others_exec, fs::perm_options::add);
  const std::string script = std::string(QV_SOURCE_DIR) + "/scripts/deps.sh";
  const std::string asUser = ::geteuid() == 0 ? "/usr/bin/setpriv --reuid=nobody --regid=nogroup --clear-groups " : "";
  const std::string command = asUser + "/usr/bin/env -i PATH=" + folder.path + "/bin /usr/bin/bash " + script +
                              " --deb >" + folder.path + "/out 2>" + folder.path + "/err";
  int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status)) << command;
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_EQ(ReadFileBytes(folder.path + "/out"), "") << "nothing on standard output";
  const std::string line = ReadFileBytes(folder.path + "/err");
  EXPECT_EQ(line.find("scripts/deps.sh: missing Debian packages: cmake ninja-build g++"), 0u) << line;
  EXPECT_NE(line.find("lintian git; as root, run: apt-get install cmake ninja-build g++"), std::string::npos) << line;
  EXPECT_EQ(line.find('\n'), line.size() - 1) << "one line";
}

}  // namespace
