// Fuzzes what the restoration dialog reads from files: a blur description of
// the preset section, and the registry store as a whole file, read back for
// one channel.

#include "FuzzFolder.h"
#include "Getsetregistry.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace {

// The registry store's file, in a configuration folder inside the fuzz folder.
const std::filesystem::path& StoreFile() {
  static const std::filesystem::path file = [] {
    const std::filesystem::path config = std::filesystem::path(FuzzFolder()) / "config";
    std::filesystem::create_directories(config / "ZELM");
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    return config / "ZELM" / "VOQ.ini";
  }();
  return file;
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
  // One channel per input, picked by its length: the channels differ only in
  // their value names, and every value read opens and parses the whole file
  // again, which fuzz_ini already covers.
  const int channel = static_cast<int>(size % 4);
  ReadBlurSettings(settings, channel, type, a, b);
  ReadFilterSettings(settings, channel, type, a, b);
  return 0;
}
