// What a failing file step says for the line left in the shell: the step, the
// file as the user knows it (in the folder given on the command line, or the
// current one) and the system's reason, for host errors that cannot be
// brought about from outside (a full disk, a device error) through the fault
// seam; and how names are shown before and after a folder is entered.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>

#include "console/error.h"
#include "files/files.h"
#include "tests/support/file_helpers.h"
#include "files/workfolder.h"
#include "tests/support/file_faults.h"
#include "tests/support/table_case.h"
#include "tests/support/temp_folder.h"

namespace {

// The number and the detail of the failure that action raises.
struct Raised {
  int number = 0;
  std::string detail;
  bool operator==(const Raised&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Raised& r) { return out << r.number << " \"" << r.detail << "\""; }

Raised RaisedBy(const std::function<void()>& action) {
  try {
    action();
  } catch (const QvError& e) {
    return {e.number, e.detail};
  }
  return {};
}

struct FailureDetailTest : ::testing::Test {
  TempFolder folder;
  void SetUp() override {
    std::filesystem::create_directory("fido");
    WriteFileBytes("fido/QV.CFG", "  Colors     7\r\n");
  }
  void TearDown() override {
    ClearFileFaults();
    ResetWorkFolder();
  }
};

// One injected host error in one step, and what it raises.
struct FaultCase {
  const char* what;
  FileStep step;
  int hostErrno;
  void (*action)();
};
std::ostream& operator<<(std::ostream& out, const FaultCase& c) { return out << c.what; }

TEST_F(FailureDetailTest, EachStepNamesItsFileAndTheSystemsReason) {
  EnterWorkFolder("fido");
  const TableCase<FaultCase, Raised> cases[] = {
      {{"open", FileStep::Open, EACCES, [] { InputFile f; OpenForReading(f, "QV.CFG"); }},
       {err::kPermissionDenied, "cannot read fido/QV.CFG: Permission denied"}},
      {{"read", FileStep::Read, EIO, [] { InputFile f; OpenForReading(f, "QV.CFG"); ReadLine(f); }},
       {err::kDeviceIo, "cannot read fido/QV.CFG: Input/output error"}},
      {{"create", FileStep::Create, ENOSPC, [] { OutputFile f; CreateForWriting(f, "QV.CFG"); }},
       {err::kDiskFull, "cannot create fido/QV.CFG: No space left on device"}},
      {{"temporary file", FileStep::Unnamed, EACCES,
        [] { InputFile like; OpenForReading(like, "QV.CFG"); OutputFile f; CreateTempLike(f, ".", "QV.CFG", like, "QV.CFG"); }},
       {err::kPermissionDenied, "cannot create a file in fido: Permission denied"}},
      {{"write", FileStep::Write, ENOSPC,
        [] { OutputFile f; CreateForWriting(f, "OUT"); WriteLine(f, "x"); CloseFile(f); }},
       {err::kDiskFull, "cannot write fido/OUT: No space left on device"}},
      {{"sync", FileStep::Sync, EIO, [] { OutputFile f; CreateForWriting(f, "OUT"); SyncFile(f); }},
       {err::kDeviceIo, "cannot write fido/OUT: Input/output error"}},
      {{"rename", FileStep::Rename, EXDEV, [] { RenameFile("QV.CFG", "/elsewhere/QV.CFG"); }},
       {err::kRenameAcrossDisks, "cannot rename fido/QV.CFG to /elsewhere/QV.CFG: Invalid cross-device link"}},
      {{"delete", FileStep::Delete, EROFS, [] { DeleteFile("QV.CFG"); }},
       {err::kPathAccess, "cannot delete fido/QV.CFG: Read-only file system"}},
      {{"lock", FileStep::Lock, EBADF, [] { InputFile f; OpenForReading(f, "QV.CFG"); LockFile(f, 0); }},
       {err::kPathAccess, "cannot lock fido/QV.CFG: Bad file descriptor"}},
  };
  for (const auto& c : cases) {
    ClearFileFaults();
    InjectFileFault(c.input.step, 0, c.input.hostErrno);
    ExpectCase(c, RaisedBy(c.input.action));
  }
}

TEST_F(FailureDetailTest, NamesAreShownInTheFolderEnteredOrAsTheyStand) {
  const std::string here = std::filesystem::current_path().string();
  const TableCase<std::string, std::string> before[] = {
      {"QV.CFG", "QV.CFG"}, {".", here}, {"/srv/fido/QV.CFG", "/srv/fido/QV.CFG"}};
  for (const auto& c : before) ExpectCase(c, ShownPath(c.input));
  EnterWorkFolder("fido/");
  EXPECT_EQ(std::filesystem::current_path().string(), here + "/fido");
  const TableCase<std::string, std::string> after[] = {
      {"QV.CFG", "fido/QV.CFG"}, {".", "fido/"}, {"/srv/fido/QV.CFG", "/srv/fido/QV.CFG"}};
  for (const auto& c : after) ExpectCase(c, ShownPath(c.input));
}

TEST_F(FailureDetailTest, AFolderThatCannotBeEnteredNamesItself) {
  const TableCase<std::string, Raised> cases[] = {
      {"nowhere", {err::kPathNotFound, "cannot open the folder nowhere: No such file or directory"}},
      {"fido/QV.CFG", {err::kPathAccess, "cannot open the folder fido/QV.CFG: Not a directory"}},
  };
  const std::string here = std::filesystem::current_path().string();
  for (const auto& c : cases) {
    ExpectCase(c, RaisedBy([&] { EnterWorkFolder(c.input); }));
    EXPECT_EQ(std::filesystem::current_path().string(), here) << "the folder stays the same";
  }
}

}  // namespace
