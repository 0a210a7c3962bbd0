// FollowPath, the walk that follows a path one name at a time: for every
// path the kernel can resolve it ends where realpath ends (links to files and
// folders, relative and absolute, chains, "..", "." and empty names), and it
// fails where the kernel fails, with the kernel's reason (a missing name, a
// dangling link, a loop, a file used as a folder).
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include "files/files.h"
#include "tests/support/temp_folder.h"

namespace {

// A path to follow and the errno the walk must stop with (0: it ends).
struct WalkCase {
  std::string path;
  int hostErrno;
};

// The tree of the cases: folders a/b, files a/b/f and top, and links of
// every kind among them.
void MakeTree() {
  ASSERT_EQ(::mkdir("a", 0755), 0);
  ASSERT_EQ(::mkdir("a/b", 0755), 0);
  WriteFileBytes("a/b/f", "f");
  WriteFileBytes("top", "t");
  const std::vector<std::pair<const char*, const char*>> links = {
      {"a/b/f", "to-f"},           {"a/b", "to-b"},    {"to-b/f", "through-b"},
      {"to-f", "chain"},           {"../top", "a/up"}, {"b/../../top", "a/dots"},
      {"missing", "dangling"},     {"loop2", "loop1"}, {"loop1", "loop2"},
      {"top/x", "file-as-folder"},
  };
  for (const auto& [target, name] : links) ASSERT_EQ(::symlink(target, name), 0) << name;
  std::string here = std::filesystem::current_path().string();
  ASSERT_EQ(::symlink((here + "/a/b/f").c_str(), "absolute"), 0);
}

TEST(FollowPath, EndsWhereTheKernelEndsAndFailsWhereItFails) {
  TempFolder folder;
  MakeTree();
  std::string here = std::filesystem::current_path().string();
  const std::vector<WalkCase> cases = {
      {"top", 0},
      {"a/b/f", 0},
      {"to-f", 0},
      {"to-b", 0},
      {"through-b", 0},
      {"chain", 0},
      {"a/up", 0},
      {"a/dots", 0},
      {"absolute", 0},
      {"to-b/../b/f", 0},
      {"./a//b/./f", 0},
      {"a/b/", 0},
      {".", 0},
      {"..", 0},
      {here + "/chain", 0},
      {"/", 0},
      {"to-b/..", 0},
      {"missing", ENOENT},
      {"dangling", ENOENT},
      {"loop1", ELOOP},
      {"top/x", ENOTDIR},
      {"file-as-folder", ENOTDIR},
      {"a/missing/f", ENOENT},
      {"a/b/f/", ENOTDIR},
      {"to-f/", ENOTDIR},
  };
  for (const WalkCase& c : cases) {
    SCOPED_TRACE(c.path);
    FollowedPath walk;
    FollowPath(c.path, walk);
    EXPECT_EQ(walk.hostErrno, c.hostErrno);
    char* real = ::realpath(c.path.c_str(), nullptr);
    int kernelErrno = real == nullptr ? errno : 0;
    EXPECT_EQ(kernelErrno, c.hostErrno) << "the kernel's answer";
    if (c.hostErrno == 0) {
      ASSERT_GE(walk.fd, 0);
      EXPECT_EQ(walk.real, real);
      struct stat found, named;
      ASSERT_EQ(::fstat(walk.fd, &found), 0);
      ASSERT_EQ(::stat(real, &named), 0);
      EXPECT_EQ(found.st_ino, named.st_ino) << "the descriptor is what the path names";
    } else {
      EXPECT_EQ(walk.fd, -1);
    }
    std::free(real);
  }
}

TEST(FollowPath, TellsWhetherALinkWasFollowed) {
  TempFolder folder;
  MakeTree();
  for (const auto& [path, linked] : std::vector<std::pair<std::string, bool>>{
           {"a/b/f", false}, {"a/../top", false}, {"to-f", true}, {"to-b/f", true}}) {
    FollowedPath walk;
    FollowPath(path, walk);
    EXPECT_EQ(walk.linked, linked) << path;
  }
}

}  // namespace
