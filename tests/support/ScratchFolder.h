#pragma once

// The folder a test works in: fresh and empty, under the system's temporary
// folder, and gone with all it holds when the test is over. Header-only, so
// any test program can take it without linking anything more.

#include <stdlib.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>

struct TScratchFolder {
  // Makes "<prefix>-XXXXXX" (a name no other test or run has) in the system's
  // temporary folder; raises std::runtime_error when it cannot.
  explicit TScratchFolder(const std::string& prefix = "tesk-test") {
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr)
      throw std::runtime_error("cannot make a scratch folder " + pattern + ": " + std::strerror(errno));
    Path = pattern;
  }

  // Removes the folder, first giving its owner back the rights a test may
  // have taken from it or from the folders inside it.
  ~TScratchFolder() {
    namespace fs = std::filesystem;
    std::error_code ignored;
    fs::permissions(Path, fs::perms::owner_all, fs::perm_options::add, ignored);
    for (fs::recursive_directory_iterator it(Path, ignored), end; it != end; it.increment(ignored)) {
      if (it->is_directory(ignored) && !it->is_symlink(ignored))
        fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    }
    fs::remove_all(Path, ignored);
  }

  TScratchFolder(const TScratchFolder&) = delete;
  TScratchFolder& operator=(const TScratchFolder&) = delete;

  std::filesystem::path Path;
};
