// Fuzzes the speckle filter's parameter files: the input as a whole ".par"
// file, read for each image kind and for a small and a large image, and as
// one typed number.

#include "SpeckleParameters.h"

#include "plugins/shared/ParFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

namespace {

const std::filesystem::path& ParFileName() {
  static const std::filesystem::path name =
      std::filesystem::temp_directory_path() / ("tesk-fuzz-speckle-" + std::to_string(getpid()) + ".par");
  return name;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  ParameterInteger(input);
  std::ofstream(ParFileName(), std::ios::binary | std::ios::trunc)
      .write(input.data(), static_cast<std::streamsize>(size));
  for (TPixelFormat format : {pf8bit, pf16bit, pf24bit})
    for (int side : {4, 100}) {
      TSpeckleParams params;
      if (LoadSpeckleParameters(ParFileName().string(), format, side, side + 1, params)) {
        for (const TWindowSize& window : {params.Window, params.ChannelWindows[0], params.ChannelWindows[2]})
          if (window.X % 2 == 0 || window.Y % 2 == 0 || window.X < MinWindow || window.X > MaxWindow) std::abort();
      }
    }
  std::filesystem::remove(ParFileName());
  return 0;
}
