// Fuzzes what the restoration dialog reads from files: a blur description of
// the preset section, and the registry store as a whole file, read back for
// every channel.

#include "Getsetregistry.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>

#include <unistd.h>

namespace {

// A configuration folder of this process, made once and removed at the end.
struct TConfigFolder {
  TConfigFolder() {
    std::filesystem::create_directories(Folder / "ZELM");
    setenv("XDG_CONFIG_HOME", Folder.c_str(), 1);
  }
  ~TConfigFolder() {
    std::error_code error;
    std::filesystem::remove_all(Folder, error);
  }
  std::filesystem::path Folder =
      std::filesystem::temp_directory_path() / ("tesk-fuzz-registry-" + std::to_string(getpid()));
};

const std::filesystem::path StoreFile() {
  static const TConfigFolder config;
  return config.Folder / "ZELM" / "VOQ.ini";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  int type = 0;
  float a = 0;
  float b = 0;
  ParseBlurSpec(input, type, a, b);

  std::ofstream(StoreFile(), std::ios::binary | std::ios::trunc).write(input.data(), static_cast<std::streamsize>(size));
  const TRegistrySettings settings;
  for (int channel = 0; channel < 4; ++channel) {
    ReadBlurSettings(settings, channel, type, a, b);
    ReadFilterSettings(settings, channel, type, a, b);
  }
  return 0;
}
