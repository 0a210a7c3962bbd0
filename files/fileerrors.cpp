// The one table that maps host errors onto the program's error numbers, and
// the raising of a host error with what failed.
#include <cerrno>
#include <string>

#include "console/error.h"
#include "files/files.h"
#include "files/files_impl.h"
#include "files/workfolder.h"

namespace {

// One row of the host error table.
struct HostErrorRow {
  int hostErrno;
  int number;
};

// Host errors and the error numbers they stand for. ENOENT is 53 here; a
// missing folder turns it into 76 (see HostErrorNumber). Anything else is
// kOtherFileError.
constexpr HostErrorRow kHostErrors[] = {
    {ENOENT, err::kFileNotFound},      {EACCES, err::kPermissionDenied}, {EPERM, err::kPermissionDenied},
    {ENOSPC, err::kDiskFull},          {EFBIG, err::kDiskFull},          {EDQUOT, err::kDiskFull},
    {EMFILE, err::kTooManyFiles},      {ENFILE, err::kTooManyFiles},     {ENAMETOOLONG, err::kBadFileName},
    {EINVAL, err::kBadFileName},       {EILSEQ, err::kBadFileName},      {EIO, err::kDeviceIo},
    {EXDEV, err::kRenameAcrossDisks},  {EEXIST, err::kFileExists},       {ENOMEM, err::kOutOfMemory},
    {ENXIO, err::kDiskNotReady},       {ENODEV, err::kDiskNotReady},     {ENOMEDIUM, err::kDiskNotReady},
    {EMEDIUMTYPE, err::kMediaError},   {EISDIR, err::kPathAccess},       {ENOTDIR, err::kPathAccess},
    {EROFS, err::kPathAccess},         {ELOOP, err::kPathAccess},        {EBUSY, err::kPathAccess},
    {ETXTBSY, err::kPathAccess},       {ENOTEMPTY, err::kPathAccess},    {EBADF, err::kPathAccess},
};

}  // namespace

int HostErrorNumber(int hostErrno, const std::string& path) {
  for (const HostErrorRow& row : kHostErrors) {
    if (row.hostErrno != hostErrno) continue;
    if (hostErrno == ENOENT && !path.empty() && !FileExists(FolderOf(path))) return err::kPathNotFound;
    return row.number;
  }
  return kOtherFileError;
}

void RaiseHostError(int hostErrno, std::string_view what, const std::string& path) {
  RaiseError(HostErrorNumber(hostErrno, path),
             std::string(what) + " " + ShownPath(path) + ": " + HostReason(hostErrno));
}
