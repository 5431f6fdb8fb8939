// teskcli channels split|luminosity|swap|merge: the colour channel commands
// of the host's tool bar, each result written as the window the host would
// open, named and commented as the host names it.

#include "ImagingCommands.h"

#include "RGBChan.h"

#include <memory>
#include <string>
#include <vector>

namespace {

// Raised inside ReportFailure checks, so each message is reported under the name of the file that
// failed the check: SNotColour for an input of split, luminosity or swap, and SNotGray for an
// input of merge.
constexpr const char* SNotColour = "The image is not a 24-bit colour image";
constexpr const char* SNotGray = "The image is not an 8-bit gray image";

// Filled by CLI11 from the split subcommand's positionals; because of expected(3, 4) Outputs holds
// three or four names, in the order of the help text OUT_R OUT_G OUT_B [OUT_K].
struct TSplitOptions {
  std::string Input;
  std::vector<std::string> Outputs;  // R, G, B and perhaps K
};

// Shared by luminosity and swap, which each read one image and write one.
struct TOneOptions {
  std::string Input, Output;
};

// Black stays empty unless --black is given, and RunMerge tests emptiness to know whether a fourth
// input was asked for.
struct TMergeOptions {
  std::string Red, Green, Blue, Output, Black;
};

// Writes a channel command's result to `fileName` as the window the host opens.
bool SaveChannelWindow(TBigBitmap& image, const std::string& fileName, const TChannelWindow& window) {
  // The TChannelWindow supplies the caption and comment; SaveNewWindow saves first and prints the
  // JSON line only when the save succeeds.
  return SaveNewWindow(image, {fileName, window.Caption, window.Comment});
}

bool LoadColour(const std::string& fileName, TImageFile& file) {
  // The && keeps the format check from running when loading failed, so file.Bitmap is set whenever
  // it is dereferenced; anything but pf24bit fails under fileName.
  return LoadInput(fileName, file) && ReportFailure(fileName, [&] {
           if (file.Bitmap->GetPixelFormat() != pf24bit) throw Exception(SNotColour);
         });
}

int RunSplit(const TSplitOptions& options) {
  // Output extensions are checked before the input is read, so a name that cannot be written fails
  // without loading anything.
  if (!CheckOutputs(options.Outputs)) return ExitFailure;
  TImageFile file;
  if (!LoadColour(options.Input, file)) return ExitFailure;
  // A black channel comes only with a CMYK picture, which no format that
  // teskcli reads yet can hold.
  if (options.Outputs.size() == 4 &&
      !ReportFailure(options.Input, [] { throw Exception("The image has no black channel"); }))
    return ExitFailure;
  // windows[i] pairs with Outputs[i]: index 0 is red, 1 green, 2 blue.
  const std::vector<TChannelWindow> windows = SplitChannelWindows(WindowTitle(options.Input), false);
  for (int i = 0; i < 3; ++i) {
    TBigBitmap channel;
    // Byte 2 - i of each pixel: red output i = 0 takes byte 2, green takes byte 1, blue takes byte
    // 0, the same layout setchannel's map r→2, g→1, b→0 uses.
    ExtractChannel(*file.Bitmap, channel, 2 - i);
    // A failed save returns at once; channel files already written by earlier passes stay on disk.
    if (!SaveChannelWindow(channel, options.Outputs[i], windows[i])) return ExitFailure;
  }
  return ExitSuccess;
}

int RunLuminosity(const TOneOptions& options) {
  if (!CheckOutputs({options.Output})) return ExitFailure;
  TImageFile file;
  if (!LoadColour(options.Input, file)) return ExitFailure;
  TBigBitmap gray;
  // The gray result is a new bitmap; the loaded colour image is left unchanged.
  LuminosityImage(*file.Bitmap, gray, nullptr, nullptr);
  return SaveChannelWindow(gray, options.Output, LuminosityChannelWindow(WindowTitle(options.Input))) ? ExitSuccess
                                                                                                      : ExitFailure;
}

int RunSwap(const TOneOptions& options) {
  if (!CheckOutputs({options.Output})) return ExitFailure;
  TImageFile file;
  if (!LoadColour(options.Input, file)) return ExitFailure;
  TBigBitmap copy;
  // SwapRBColorChannels takes one bitmap and changes it, so it is given a copy of the loaded
  // image.
  copy.Assign(file.Bitmap.get());
  SwapRBColorChannels(copy);
  return SaveChannelWindow(copy, options.Output, SwappedChannelsWindow(WindowTitle(options.Input))) ? ExitSuccess
                                                                                                   : ExitFailure;
}

int RunMerge(const TMergeOptions& options) {
  if (!CheckOutputs({options.Output})) return ExitFailure;
  // Inputs in the order red, green, blue, then black if given; files[i] is loaded from names[i].
  std::vector<std::string> names = {options.Red, options.Green, options.Blue};
  if (!options.Black.empty()) names.push_back(options.Black);
  // Sized up front so every index of names already has its TImageFile slot.
  std::vector<TImageFile> files(names.size());
  for (size_t i = 0; i < names.size(); ++i) {
    if (!LoadInput(names[i], files[i])) return ExitFailure;
    const TBigBitmap& image = *files[i].Bitmap;
    // Every input is compared with the first; for i = 0 the image is compared with itself, so only
    // its format is really checked.
    const TBigBitmap& first = *files[0].Bitmap;
    if (!ReportFailure(names[i], [&] {
          if (image.GetPixelFormat() != pf8bit) throw Exception(SNotGray);
          // Channels of other sizes would leave part of the picture without
          // them; they are refused rather than merged over the common area.
          if (!SameSize(image, first)) throw Exception(SDifferentSizes);
        }))
      return ExitFailure;
  }
  // With --black, all four inputs are still loaded and checked first, and only then is the failure
  // reported, under the output's name.
  if (!options.Black.empty() &&
      !ReportFailure(options.Output, [] {
        throw Exception("A black channel can be saved only in a TIFF file (not available in teskcli yet)");
      }))
    return ExitFailure;
  TBigBitmap merged;
  // The size comes from the first input; the loop above has refused any input of another size.
  merged.SetPixelFormat(pf24bit);
  merged.SetWidth(files[0].Bitmap->GetWidth());
  merged.SetHeight(files[0].Bitmap->GetHeight());
  // Red goes into byte 2, green into byte 1 and blue into byte 0, the reverse of the extraction in
  // RunSplit.
  for (int i = 0; i < 3; ++i) InsertChannel(merged, *files[i].Bitmap, 2 - i);
  return SaveChannelWindow(merged, options.Output, MergedChannelsWindow(false)) ? ExitSuccess : ExitFailure;
}

}  // namespace

void AddChannelCommands(CLI::App& app, int& status) {
  CLI::App* channels = app.add_subcommand("channels", "Split, merge and swap the colour channels of 24-bit images");
  // Exactly one of split, luminosity, swap or merge must follow "channels".
  channels->require_subcommand(1);

  // Each subcommand's options live in a shared_ptr captured by its callback, so they outlive this
  // function until parsing ends and the callback runs.
  auto split = std::make_shared<TSplitOptions>();
  CLI::App* s = channels->add_subcommand("split", "Write the red, green and blue channels as 8-bit gray images");
  s->add_option("IN", split->Input, "24-bit image")->required();
  // A fourth name is accepted here so that RunSplit can refuse it with its own message.
  s->add_option("OUTPUTS", split->Outputs, "OUT_R OUT_G OUT_B [OUT_K]")->required()->expected(3, 4);
  s->callback([split, &status] { status = RunSplit(*split); });

  auto luminosity = std::make_shared<TOneOptions>();
  CLI::App* l = channels->add_subcommand("luminosity", "Write the luminosity of a 24-bit image as an 8-bit image");
  l->add_option("IN", luminosity->Input, "24-bit image")->required();
  l->add_option("OUT", luminosity->Output, "8-bit image to write")->required();
  l->callback([luminosity, &status] { status = RunLuminosity(*luminosity); });

  auto swap = std::make_shared<TOneOptions>();
  CLI::App* w = channels->add_subcommand("swap", "Exchange the blue and red channels of a 24-bit image");
  w->add_option("IN", swap->Input, "24-bit image")->required();
  w->add_option("OUT", swap->Output, "24-bit image to write")->required();
  w->callback([swap, &status] { status = RunSwap(*swap); });

  auto merge = std::make_shared<TMergeOptions>();
  CLI::App* m = channels->add_subcommand("merge", "Merge three 8-bit images of one size into a 24-bit image");
  m->add_option("R", merge->Red, "Red (or cyan) channel")->required();
  m->add_option("G", merge->Green, "Green (or magenta) channel")->required();
  m->add_option("B", merge->Blue, "Blue (or yellow) channel")->required();
  m->add_option("OUT", merge->Output, "24-bit image to write")->required();
  // Optional; when left out, Black stays empty and merge takes three inputs.
  m->add_option("--black", merge->Black, "Black channel of a CMYK picture");
  m->callback([merge, &status] { status = RunMerge(*merge); });
}
