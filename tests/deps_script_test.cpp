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
  // The packages come from debian/control: the program's own for the program
  // alone, the tests' (<!nocheck>) too for the tests and for the package
  // unless it is built without them.
  if (::geteuid() == 0 && ::access("/usr/bin/setpriv", X_OK) != 0) GTEST_SKIP() << "as root this needs setpriv";
  const std::string program = "g++ make cmake ninja-build pkgconf libncurses-dev libattr1-dev libacl1-dev libxxhash-dev";
  const std::string tests = "libgtest-dev libgmock-dev libvterm-dev ncurses-term screen tmux";
  const std::string deb = "debhelper dpkg-dev fakeroot lintian git";
  struct Case {
    std::string settings, argument, packages;
  } cases[] = {
      {"", "", program},
      {"", "--test", program + " " + tests},
      {"", "--deb", program + " " + tests + " " + deb},
      {"DEB_BUILD_PROFILES=nocheck", "--deb", program + " " + deb},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.settings + " " + c.argument);
    TempFolder folder;
    MakeCommands(folder.path + "/bin");
    fs::permissions(folder.path, fs::perms::others_read | fs::perms::others_exec, fs::perm_options::add);
    const std::string script = std::string(QV_SOURCE_DIR) + "/scripts/deps.sh";
    const std::string asUser =
        ::geteuid() == 0 ? "/usr/bin/setpriv --reuid=nobody --regid=nogroup --clear-groups " : "";
    const std::string command = asUser + "/usr/bin/env -i PATH=" + folder.path + "/bin " + c.settings +
                                " /usr/bin/bash " + script + " " + c.argument + " >" + folder.path + "/out 2>" +
                                folder.path + "/err";
    int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status)) << command;
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(ReadFileBytes(folder.path + "/out"), "") << "nothing on standard output";
    EXPECT_EQ(ReadFileBytes(folder.path + "/err"), "scripts/deps.sh: missing Debian packages: " + c.packages +
                                                       "; as root, run: apt-get install " + c.packages + "\n");
  }
}

}  // namespace
