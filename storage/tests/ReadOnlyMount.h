// A folder shown at a second place read-only, as a CD or another office's read-only share shows
// its files: a bind mount of the folder, made read-only. Every write through the second place is
// refused by the system (EROFS), whatever the files' own permissions say; the tests run as root,
// whom permissions do not stop. Where mounting is impossible (no right to mount here), Impossible()
// says why and the caller skips; any other failure is in Failed() and fails the caller.
#pragma once

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace read_only_mount {

class TReadOnlyMount {
 public:
  // Shows `folder` (which must exist) read-only at `at` (made here, removed again).
  TReadOnlyMount(const std::string& folder, const std::string& at) : FAt(at) {
    if (mkdir(at.c_str(), 0755) != 0 && errno != EEXIST) {
      FFailed = "mkdir " + at + ": " + std::strerror(errno);
      return;
    }
    if (mount(folder.c_str(), at.c_str(), nullptr, MS_BIND, nullptr) != 0) {
      const int error = errno;
      if (error == EPERM || error == EACCES)
        FImpossible = "this process may not mount (" + std::string(std::strerror(error)) +
                      "): a folder cannot be shown read-only here";
      else
        FFailed = "mount --bind " + folder + " " + at + ": " + std::strerror(error);
      return;
    }
    FMounted = true;
    if (mount(nullptr, at.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0) {
      const int error = errno;
      if (error == EPERM || error == EACCES)
        FImpossible = "this process may not remount read-only (" + std::string(std::strerror(error)) + ")";
      else
        FFailed = "mount -o remount,ro,bind " + at + ": " + std::strerror(error);
      return;
    }
    // The system itself refuses a write there now.
    const std::string probe = at + "/.write-probe";
    const int fd = open(probe.c_str(), O_WRONLY | O_CREAT, 0644);
    if (fd >= 0) {
      close(fd);
      unlink(probe.c_str());
      FFailed = at + " took a new file although mounted read-only";
    } else if (errno != EROFS) {
      FFailed = "a write under " + at + " was refused with " + std::strerror(errno) + ", not as read-only";
    }
  }
  ~TReadOnlyMount() {
    if (FMounted) umount2(FAt.c_str(), MNT_DETACH);
    rmdir(FAt.c_str());
  }
  TReadOnlyMount(const TReadOnlyMount&) = delete;
  TReadOnlyMount& operator=(const TReadOnlyMount&) = delete;

  const std::string& Impossible() const { return FImpossible; }
  const std::string& Failed() const { return FFailed; }

 private:
  std::string FAt;
  bool FMounted = false;
  std::string FImpossible;
  std::string FFailed;
};

}  // namespace read_only_mount
