/*
 * Makes the one folder per process where fuzz targets keep their files. MakeFuzzFolder tries each
 * base in order and returns the first name that mkdtemp creates. FuzzFolder builds that name once,
 * aborts if no base works, points TMPDIR at it, skips the sync of safely written files, and
 * registers an exit handler that deletes the whole tree.
 */
#include "FuzzFolder.h"

#include "platform/SafeFileTesting.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

std::string MakeFuzzFolder(const std::vector<std::string>& bases) {
  for (const std::string& base : bases) {
    std::error_code error;
    if (base.empty() || !std::filesystem::is_directory(base, error)) continue;
    std::string pattern = base + "/tesk-fuzz-XXXXXX";
    // mkdtemp replaces the six X's in place, so on success `pattern` itself holds the new folder's
    // name.
    if (::mkdtemp(pattern.data()) != nullptr) return pattern;
  }
  return {};
}

const std::string& FuzzFolder() {
  // Never destroyed, so the exit handler still has the name.
  static const std::string* const folder = [] {
    std::error_code error;
    // On error this is an empty string, which MakeFuzzFolder skips.
    const std::string system = std::filesystem::temp_directory_path(error).string();
    auto* made = new std::string(MakeFuzzFolder({"/dev/shm", system, "/tmp"}));
    if (made->empty()) {
      std::fprintf(stderr, "fuzz: no folder for temporary files in /dev/shm, %s or /tmp\n", system.c_str());
      std::abort();
    }
    ::setenv("TMPDIR", made->c_str(), 1);
    SkipSafeFileSync(true);
    std::atexit([] {
      std::error_code ignored;
      // Calling FuzzFolder here only returns the stored name, because the setup lambda has already
      // run.
      std::filesystem::remove_all(FuzzFolder(), ignored);
    });
    return made;
  }();
  return *folder;
}
