#pragma once

// A small file system for tests of a full disk: a tmpfs of a given size
// mounted in a mount namespace of the test's own, so that the mount is seen
// only by this process and its children and goes with them, however they end.
// Needs the right to mount (root, or a user namespace that grants it); the
// caller skips when Mount says why it cannot. Header-only.

#include <sched.h>
#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

struct TSmallDisk {
  // Mounts a tmpfs of `size` ("16m") on `folder` (made if missing). Returns
  // an empty text on success, else why it cannot (for GTEST_SKIP).
  std::string Mount(const std::filesystem::path& folder, const std::string& size) {
    if (!PrivateMounts()) return std::string("no mount namespace of our own: ") + std::strerror(errno);
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    const std::string options = "size=" + size + ",mode=0777";
    if (::mount("tmpfs", folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0)
      return std::string("cannot mount a tmpfs: ") + std::strerror(errno);
    Folder = folder;
    return {};
  }

  // Unmounts at once even when a file is still open there.
  ~TSmallDisk() {
    if (!Folder.empty()) ::umount2(Folder.c_str(), MNT_DETACH);
  }

  std::filesystem::path Folder;

 private:
  // The process leaves the system's mount namespace once; mounts made after
  // that never reach other processes.
  static bool PrivateMounts() {
    static const bool done = ::unshare(CLONE_NEWNS) == 0 &&
                             ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    return done;
  }
};
