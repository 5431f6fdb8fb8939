// Fuzzes the speckle filter's parameter files: the input as a whole ".par"
// file, read for one image kind and a small or a large image, and as one
// typed number.

#include "FuzzFolder.h"
#include "SpeckleParameters.h"

#include "plugins/shared/ParFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

const std::filesystem::path& ParFileName() {
  static const std::filesystem::path name = std::filesystem::path(FuzzFolder()) / "fuzz.par";
  return name;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  ParameterInteger(input);
  std::ofstream(ParFileName(), std::ios::binary | std::ios::trunc)
      .write(input.data(), static_cast<std::streamsize>(size));
  // One image kind and size per input, picked by its length: every load
  // parses the whole file again, and the kind and size only choose the keys
  // and the limits.
  static const TPixelFormat Formats[] = {pf8bit, pf16bit, pf24bit};
  const TPixelFormat format = Formats[size % 3];
  const int side = size / 3 % 2 == 0 ? 4 : 100;
  TSpeckleParams params;
  if (LoadSpeckleParameters(ParFileName().string(), format, side, side + 1, params)) {
    for (const TWindowSize& window : {params.Window, params.ChannelWindows[0], params.ChannelWindows[2]})
      if (window.X % 2 == 0 || window.Y % 2 == 0 || window.X < MinWindow || window.X > MaxWindow) std::abort();
  }
  std::filesystem::remove(ParFileName());
  return 0;
}
