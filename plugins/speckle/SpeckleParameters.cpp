/*
 * Keeps window sizes and iteration counts within what an image allows, and loads the dialog's
 * window edits from a parameter file. LoadSpeckleParameters picks the section by pixel format and
 * reads only the edits that apply: 7 and 8 for gray images, 1 to 8 for colour ones. It writes each
 * number it finds through EditValue into the matching window, then runs CheckParams, so loaded
 * values and kept values alike end up in range.
 */
#include "SpeckleParameters.h"

#include "plugins/shared/ParFile.h"

#include <algorithm>
#include <vector>

namespace {

// The window side that edit `SpinEditN` holds.
int& EditValue(TSpeckleParams& params, int spinEdit) {
  const int index = spinEdit - 1;
  // Edits 1 to 6 fall on the channel windows in pairs and 7 and 8 on the single window, with the
  // odd edit giving X and the even one Y; edit 4, for example, gives index 3 and so
  // ChannelWindows[1].Y.
  TWindowSize& window = index < 6 ? params.ChannelWindows[index / 2] : params.Window;
  return index % 2 == 0 ? window.X : window.Y;
}

}  // namespace

int WindowMaximum(int imageSide) {
  // An image side of 8 gives 7, and a side of 2 gives max(3, 1) = 3, so a window can be wider than
  // a very small image.
  if (imageSide > 10) return MaxWindow;
  return std::max(MinWindow, imageSide % 2 == 1 ? imageSide : imageSide - 1);
}

int CheckedWindow(int value, int maximum) {
  // Values of 3 or less return at once; 4 becomes 3 in the next step, and 12 with a maximum of 11
  // becomes 11, then stays there.
  if (value <= MinWindow) return MinWindow;
  if (value % 2 == 0) value -= 1;
  return std::min(std::max(value, MinWindow), maximum);
}

void CheckParams(TSpeckleParams& params, int width, int height) {
  auto check = [&](TWindowSize& window) {
    window.X = CheckedWindow(window.X, WindowMaximum(width));
    window.Y = CheckedWindow(window.Y, WindowMaximum(height));
  };
  check(params.Window);
  for (TWindowSize& window : params.ChannelWindows) check(window);
  params.Iterations = std::clamp(params.Iterations, 1, MaxIterations);
}

std::string SpeckleSection(TPixelFormat format) {
  switch (format) {
    case pf8bit: return "GammaMAPFilter8";
    case pf16bit: return "GammaMAPFilter16";
    case pf24bit: return "GammaMAPFilter24";
    default: return "";
  }
}

std::string SpeckleKey(int spinEdit) { return "SpinEdit" + std::to_string(spinEdit) + "_Value"; }

bool LoadSpeckleParameters(const std::string& fileName, TPixelFormat format, int width, int height,
                           TSpeckleParams& params) {
  const std::string section = SpeckleSection(format);
  if (section.empty()) return false;
  const int firstEdit = format == pf24bit ? 1 : 7;
  std::vector<std::string> keys;
  for (int edit = firstEdit; edit <= 8; ++edit) keys.push_back(SpeckleKey(edit));
  const auto values = ReadParameterFile(fileName, section, keys);
  if (!values) return false;
  for (int edit = firstEdit; edit <= 8; ++edit) {
    const auto found = values->find(SpeckleKey(edit));
    if (found == values->end()) continue;
    if (const std::optional<int> value = ParameterInteger(found->second)) EditValue(params, edit) = *value;
  }
  CheckParams(params, width, height);
  return true;
}
