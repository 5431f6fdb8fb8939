// teskcli combine, deviation, paste, logical, bitplane, setchannel and pool:
// the operations on two images that the host offers when one image window is
// dropped onto another, and the pooling with step of the pool plug-in. Each
// writes its result as the new window the host would open and prints that
// window's caption and comment.

#include "ImagingCommands.h"

#include "ElemWise.h"
#include "RGBChan.h"
#include "Stat.h"
#include "geometry.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <map>
#include <memory>
#include <string>

namespace {

// Raised whenever an image is not 8-, 16- or 24-bit, as IsGrayOrColour decides.
constexpr const char* SValidFormats = "This operation is valid only for 8-, 16- 24 (RGB)- bit images.";

// ---------------------------------------------------------------- shared checks

bool HasPixels(const TBigBitmap& image) { return !image.GetEmpty() && image.GetPixelFormat() != pfDevice; }

// Only gray 8- and 16-bit and 24-bit colour pass; 1-bit and every other format fail.
bool IsGrayOrColour(TPixelFormat format) { return format == pf8bit || format == pf16bit || format == pf24bit; }

// Runs `check` and reports what it raises under `fileName`.
bool Check(const std::string& fileName, const std::function<void()>& check) { return ReportFailure(fileName, check); }

// Loads both inputs of a two-image command.
bool LoadPair(const std::string& first, TImageFile& x, const std::string& second, TImageFile& y) {
  // The second file is loaded only if the first succeeded, so at most one load failure is
  // reported.
  return LoadInput(first, x) && LoadInput(second, y);
}

// A number given on the command line as text, read in extended precision.
long double ReadNumber(const std::string& text) { return std::strtold(text.c_str(), nullptr); }

// Accepts finite decimal numbers such as "0.05", "-1" or "1e-3".
const CLI::Validator FiniteNumber(
    [](std::string& text) -> std::string {
      // strtold stores in end the position where parsing stopped; the whole text must be consumed.
      char* end = nullptr;
      const long double value = std::strtold(text.c_str(), &end);
      // Refuses empty text, trailing text ("1.5x" stops at 'x'), leading text, "inf" and "nan",
      // and overflow ("1e5000" gives HUGE_VALL, which is not finite).
      if (text.empty() || end != text.c_str() + text.size() || !std::isfinite(value))
        return "a finite number, e.g. 0.5 or -1";
      // An empty string tells CLI11 the value is accepted.
      return {};
    },
    "NUMBER");

// ---------------------------------------------------------------- combine

struct TCombineOptions {
  std::string X, Y, Output;
  // Restricted to 0 or 1 by CLI::IsMember in AddImagingCommands.
  int Func = 0;
  // Kept as text and parsed by ReadNumber, so the coefficients reach TCombineParams at long double
  // precision; the defaults make function 0 give 1*X + 1*Y + 0 = X + Y.
  std::string A = "1", B = "1", C = "0", D = "0";
};

int RunCombine(const TCombineOptions& options) {
  // Outputs are checked before either input is read.
  if (!CheckOutputs({options.Output})) return ExitFailure;
  TImageFile x, y;
  if (!LoadPair(options.X, x, options.Y, y)) return ExitFailure;
  // Failures of the pair are reported under the second image's name.
  if (!Check(options.Y, [&] {
        // A pair of one format the combination cannot take is refused for
        // that before its sizes are compared.
        const TPixelFormat format = x.Bitmap->GetPixelFormat();
        // Only a pair of equal but unsupported formats fails here (two 1-bit images, say); a pair
        // of differing formats is left to CheckImagePair.
        if (format == y.Bitmap->GetPixelFormat() && !IsGrayOrColour(format)) throw Exception(SValidFormats);
        CheckImagePair(*x.Bitmap, *y.Bitmap);
      }))
    return ExitFailure;

  TCombineParams params;
  // FiniteNumber has already validated each text, so the null end pointer loses nothing.
  params.A = ReadNumber(options.A);
  params.B = ReadNumber(options.B);
  params.C = ReadNumber(options.C);
  params.D = ReadNumber(options.D);
  // Func is 0 or 1, so the narrowing cast keeps its value.
  params.Func = static_cast<uint8_t>(options.Func);
  // Built before the run; for 8- and 16-bit inputs the elapsed milliseconds are appended
  // afterwards, e.g. a 1234 ms run gives the comment plus " 1234".
  std::string comment = CombinationComment(params);

  TBigBitmap result;
  // steady_clock is monotonic, so a change of the system clock during the run cannot distort the
  // time.
  const auto start = std::chrono::steady_clock::now();
  CombineImages(*x.Bitmap, *y.Bitmap, result, nullptr, nullptr, params);
  const auto elapsed = std::chrono::steady_clock::now() - start;
  // The host times 8- and 16-bit combinations only; its 24-bit path runs
  // channel by channel and leaves the time out.
  if (x.Bitmap->GetPixelFormat() != pf24bit)
    comment += " " + std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
  // The caption is fixed; only the comment depends on the parameters and the timing.
  return SaveNewWindow(result, {options.Output, "Image Combination", comment}) ? ExitSuccess : ExitFailure;
}

// ---------------------------------------------------------------- deviation

struct TDeviationOptions {
  std::string X, Y;
  // CLI11 admits brightness, luminosity, red, green or blue here.
  std::string Channel = "brightness";
};

// The channel of a 24-bit image that the deviation compares.
bool ChannelImage(const TBigBitmap& colour, TBigBitmap& gray, const std::string& channel) {
  // Only red, green and blue are looked up; any other name, the default brightness among them,
  // selects TMeasuredChannel::Brightness.
  static const std::map<std::string, TMeasuredChannel> channels = {
      {"red", TMeasuredChannel::Red}, {"green", TMeasuredChannel::Green}, {"blue", TMeasuredChannel::Blue}};
  auto found = channels.find(channel);
  return MeasuredChannelImage(colour, gray, found == channels.end() ? TMeasuredChannel::Brightness : found->second);
}

int RunDeviation(const TDeviationOptions& options) {
  // Deviation writes no image, so there is no output to check; its result is printed as JSON.
  TImageFile x, y;
  if (!LoadPair(options.X, x, options.Y, y)) return ExitFailure;
  // The first image's format chooses between the 24-bit channel path and the direct path.
  const TPixelFormat format = x.Bitmap->GetPixelFormat();
  if (!Check(options.Y, [&] {
        // Checked in order: the pair, then pixel data in both, then the format, and the first
        // failure is the one reported.
        CheckImagePair(*x.Bitmap, *y.Bitmap);
        if (!HasPixels(*x.Bitmap) || !HasPixels(*y.Bitmap)) throw Exception(SNoPixelData);
        if (!IsGrayOrColour(format)) throw Exception(SValidFormats);
      }))
    return ExitFailure;

  TDeviationResult result;
  // A 24-bit pair is compared through one 8-bit image of the chosen channel from each side.
  if (format == pf24bit) {
    TBigBitmap x8, y8;
    ChannelImage(*x.Bitmap, x8, options.Channel);
    ChannelImage(*y.Bitmap, y8, options.Channel);
    ImageDeviation(x8, y8, result, nullptr, nullptr);
  } else {
    ImageDeviation(*x.Bitmap, *y.Bitmap, result, nullptr, nullptr);
  }
  // The same peak feeds both the PSNR number and the texts, so the two agree.
  const int peak = PeakValue(format);
  const TDeviationText text = DeviationText(result, peak);
  nlohmann::ordered_json out;
  out["std"] = static_cast<double>(result.StdDeviation);
  out["max"] = result.MaxDeviation;
  // Equal images give zero deviation; JSON has no infinite number, so the text "infinity" stands
  // in its place.
  if (result.StdDeviation == 0)
    out["psnr"] = "infinity";
  else
    out["psnr"] = static_cast<double>(PeakSignalToNoise(result.StdDeviation, peak));
  out["std_text"] = text.StdDeviation;
  out["max_text"] = text.MaxDeviation;
  out["psnr_text"] = text.PSNR;
  // One JSON object on one line, with keys in the order they were set.
  std::cout << out.dump() << std::endl;
  return ExitSuccess;
}

// ---------------------------------------------------------------- paste

struct TPasteOptions {
  std::string X, Y, Output;
  // Column and row of Y at which X's top-left pixel lands; either may be negative.
  int H = 0, V = 0;
  bool Fit = false;
};

int RunPaste(const TPasteOptions& options) {
  if (!CheckOutputs({options.Output})) return ExitFailure;
  TImageFile x, y;
  if (!LoadPair(options.X, x, options.Y, y)) return ExitFailure;
  const TPixelFormat xFormat = x.Bitmap->GetPixelFormat();
  const TPixelFormat yFormat = y.Bitmap->GetPixelFormat();
  if (!Check(options.Y, [&] {
        // The one mix allowed is an 8-bit X pasted onto a 24-bit Y.
        const bool grayOnColour = xFormat == pf8bit && yFormat == pf24bit;
        if (xFormat != yFormat && !grayOnColour) throw Exception(SDifferentFormat);
        // Only Y's format is tested; X has either the same format or is 8-bit on a 24-bit Y.
        if (!IsGrayOrColour(yFormat)) throw Exception(SValidFormats);
      }))
    return ExitFailure;
  TBigBitmap result;
  // PoolImages runs inside Check, so anything it raises is reported under Y's name rather than
  // ending the program.
  if (!Check(options.Y, [&] {
        PoolImages(*x.Bitmap, *y.Bitmap, result, options.H, options.V, options.Fit, 0, 0, 0, nullptr, nullptr);
      }))
    return ExitFailure;
  // The comment records the offsets H and V given on the command line.
  return SaveNewWindow(result, {options.Output, "Pooling", PoolingComment(options.H, options.V)}) ? ExitSuccess : ExitFailure;
}

// ---------------------------------------------------------------- logical, bitplane, setchannel

struct TPairOptions {
  // Shared by logical, bitplane and setchannel; Choice holds --op for logical and --channel for
  // setchannel, and Plane is read only by bitplane.
  std::string X, Y, Output;
  std::string Choice;  // --op, --channel
  int Plane = 0;
};

// The host's own comment at that moment goes with these windows; from the
// command line there is none, so the comment is empty.
int RunLogical(const TPairOptions& options) {
  // at() never meets an unknown name, since --op is required and checked against these three.
  static const std::map<std::string, TLogicalOperation> operations = {
      {"and", loAnd}, {"or", loOr}, {"xor", loXor}};
  if (!CheckOutputs({options.Output})) return ExitFailure;
  TImageFile x, y;
  if (!LoadPair(options.X, x, options.Y, y)) return ExitFailure;
  // Both images must be 1-bit; this check compares formats only.
  if (!Check(options.Y, [&] {
        if (x.Bitmap->GetPixelFormat() != pf1bit || y.Bitmap->GetPixelFormat() != pf1bit)
          throw Exception("Logical combination needs two 1-bit images");
      }))
    return ExitFailure;
  TBigBitmap result;
  // The result starts as a copy of Y, and X is combined into it.
  CopyPixels(*y.Bitmap, result);
  CombineBitImages(*x.Bitmap, result, operations.at(options.Choice));
  return SaveNewWindow(result, {options.Output, "Logical Combination", ""}) ? ExitSuccess : ExitFailure;
}

int RunBitPlane(const TPairOptions& options) {
  if (!CheckOutputs({options.Output})) return ExitFailure;
  TImageFile x, y;
  if (!LoadPair(options.X, x, options.Y, y)) return ExitFailure;
  if (!Check(options.Y, [&] {
        if (x.Bitmap->GetPixelFormat() != pf1bit || y.Bitmap->GetPixelFormat() != pf8bit)
          throw Exception("A bit plane is set from a 1-bit image into an 8-bit image");
      }))
    return ExitFailure;
  TBigBitmap result;
  CopyPixels(*y.Bitmap, result);
  // Plane is 0 to 7 by CLI::Range, so the mask is one bit from 1 to 128; plane 3 gives 8.
  SetBitPlane(*x.Bitmap, result, nullptr, nullptr, static_cast<uint8_t>(1u << options.Plane));
  return SaveNewWindow(result, {options.Output, "Set Bit Plane", ""}) ? ExitSuccess : ExitFailure;
}

int RunSetChannel(const TPairOptions& options) {
  // Byte offsets of the channels within a 24-bit pixel; "luminosity" is not in the map and takes
  // the luminosity path.
  static const std::map<std::string, int> bytes = {{"r", 2}, {"g", 1}, {"b", 0}};
  if (!CheckOutputs({options.Output})) return ExitFailure;
  TImageFile x, y;
  if (!LoadPair(options.X, x, options.Y, y)) return ExitFailure;
  if (!Check(options.Y, [&] {
        if (x.Bitmap->GetPixelFormat() != pf8bit || y.Bitmap->GetPixelFormat() != pf24bit)
          throw Exception("A channel is set from an 8-bit image into a 24-bit image");
        // Unlike logical and bitplane, setchannel demands that both images be the same size.
        if (!SameSize(*x.Bitmap, *y.Bitmap)) throw Exception(SDifferentSizes);
      }))
    return ExitFailure;
  TBigBitmap result;
  // The copy of Y is the base that InsertChannel overwrites one byte of; the luminosity path gets
  // both inputs and writes into result.
  CopyPixels(*y.Bitmap, result);
  auto found = bytes.find(options.Choice);
  if (found != bytes.end())
    InsertChannel(result, *x.Bitmap, found->second);
  else
    SetLuminosityChannel(*x.Bitmap, *y.Bitmap, result, TStepProc{nullptr}, nullptr);
  return SaveNewWindow(result, {options.Output, "Set as Channel", ""}) ? ExitSuccess : ExitFailure;
}

// ---------------------------------------------------------------- pool

struct TPoolOptions {
  std::string Destination, Source, Output;
  // The steps default to 0; the help text of --row-step and --col-step tells how values below 1
  // are treated.
  int FirstRow = 0, FirstColumn = 0, RowStep = 0, ColumnStep = 0;
};

int RunPool(const TPoolOptions& options) {
  if (!CheckOutputs({options.Output})) return ExitFailure;
  TImageFile d, s;
  // The destination is loaded first, then the source.
  if (!LoadPair(options.Destination, d, options.Source, s)) return ExitFailure;
  // An image without pixels would pass the format check and give an empty
  // result; it is refused instead.
  if (!Check(options.Destination, [&] {
        if (!HasPixels(*d.Bitmap)) throw Exception(SNoPixelData);
      }) ||
      !Check(options.Source, [&] {
        if (!HasPixels(*s.Bitmap)) throw Exception(SNoPixelData);
        // Pooling needs identical formats; unlike paste, there is no gray-on-colour case.
        if (d.Bitmap->GetPixelFormat() != s.Bitmap->GetPixelFormat()) throw Exception(SDifferentFormat);
        if (!IsGrayOrColour(s.Bitmap->GetPixelFormat())) throw Exception(SValidFormats);
      }))
    return ExitFailure;
  TBigBitmap result;
  // The source comes first, then the destination; after the first row and column, the column step
  // is passed before the row step.
  PoolingWithStep(*s.Bitmap, *d.Bitmap, result, options.FirstRow, options.FirstColumn, options.ColumnStep,
                  options.RowStep);
  return SaveNewWindow(result, {options.Output, "By Pooling", "By Pooling"}) ? ExitSuccess : ExitFailure;
}

}  // namespace

// ---------------------------------------------------------------- shared helpers

std::string WindowTitle(const std::string& fileName) {
  // Only '/' separates folders: "a/b/c.png" gives "c.png", a name without a slash is kept whole,
  // and a name ending in '/' gives "".
  const auto slash = fileName.find_last_of('/');
  return slash == std::string::npos ? fileName : fileName.substr(slash + 1);
}

bool CheckOutputs(const std::vector<std::string>& outputs) {
  // The result of ImageFileKindOf is discarded; all that matters is whether it raises. The first
  // output that fails stops the loop, and the outputs after it are not checked.
  for (const auto& output : outputs)
    if (!ReportFailure(output, [&] { ImageFileKindOf(output); })) return false;
  return true;
}

bool LoadInput(const std::string& fileName, TImageFile& file) {
  // On failure the assignment never happens and file stays as it was.
  return ReportFailure(fileName, [&] { file = LoadImageFile(fileName); });
}

bool SaveNewWindow(TBigBitmap& image, const TNewWindow& window) {
  TSaveOptions save;
  save.Comment = window.Comment;
  // The image is saved first, and the JSON line is printed only after the save has succeeded.
  if (!ReportFailure(window.File, [&] { SaveImageFile(image, window.File, save); })) return false;
  nlohmann::ordered_json out;
  out["file"] = window.File;
  out["caption"] = window.Caption;
  out["comment"] = window.Comment;
  // The JSON goes on one line with non-ASCII text unescaped, and bytes that are not valid UTF-8
  // are replaced with U+FFFD rather than raising.
  std::cout << out.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << std::endl;
  return true;
}

// Options live in shared_ptrs captured by the callbacks, which CLI11 runs after parsing and which
// write the exit code into status.
void AddImagingCommands(CLI::App& app, int& status) {
  auto combine = std::make_shared<TCombineOptions>();
  CLI::App* c = app.add_subcommand("combine", "Combine two images of one format and size sample by sample");
  c->add_option("X", combine->X, "First image (the dragged one)")->required();
  c->add_option("Y", combine->Y, "Second image (the target)")->required();
  c->add_option("OUT", combine->Output, "Image to write")->required();
  c->add_option("--func", combine->Func, "0: A*X+B*Y+C, 1: A*X*Y+B*X+C*Y+D")->check(CLI::IsMember({0, 1}));
  // The coefficients are stored as text and validated here, not converted by CLI11.
  c->add_option("--a", combine->A, "A (default 1)")->check(FiniteNumber);
  c->add_option("--b", combine->B, "B (default 1)")->check(FiniteNumber);
  c->add_option("--c", combine->C, "C (default 0)")->check(FiniteNumber);
  c->add_option("--d", combine->D, "D (default 0)")->check(FiniteNumber);
  c->callback([combine, &status] { status = RunCombine(*combine); });

  auto deviation = std::make_shared<TDeviationOptions>();
  CLI::App* d = app.add_subcommand("deviation", "Print the standard and maximum deviation and the PSNR of two images");
  // The help names the positionals A and B; they fill X and Y.
  d->add_option("A", deviation->X, "First image")->required();
  d->add_option("B", deviation->Y, "Second image")->required();
  d->add_option("--channel", deviation->Channel, "Channel of 24-bit images (default brightness)")
      ->check(CLI::IsMember({"brightness", "luminosity", "red", "green", "blue"}));
  d->callback([deviation, &status] { status = RunDeviation(*deviation); });

  auto paste = std::make_shared<TPasteOptions>();
  CLI::App* p = app.add_subcommand("paste", "Paste X onto Y with its top-left pixel at column H, row V of Y");
  p->add_option("X", paste->X, "Image to paste")->required();
  p->add_option("Y", paste->Y, "Image to paste onto")->required();
  p->add_option("OUT", paste->Output, "Image to write")->required();
  p->add_option("--h", paste->H, "Column of Y for X's left edge (may be negative)");
  p->add_option("--v", paste->V, "Row of Y for X's top edge (may be negative)");
  p->add_flag("--fit", paste->Fit, "Stretch the canvas to hold both images");
  p->callback([paste, &status] { status = RunPaste(*paste); });

  auto logical = std::make_shared<TPairOptions>();
  CLI::App* l = app.add_subcommand("logical", "Combine two 1-bit images with AND, OR or XOR");
  l->add_option("X", logical->X, "1-bit image drawn onto Y at (0, 0)")->required();
  l->add_option("Y", logical->Y, "1-bit image")->required();
  l->add_option("OUT", logical->Output, "Image to write")->required();
  // Required and checked, so RunLogical's operations.at always finds the name.
  l->add_option("--op", logical->Choice, "and, or or xor")->required()->check(CLI::IsMember({"and", "or", "xor"}));
  l->callback([logical, &status] { status = RunLogical(*logical); });

  auto bitplane = std::make_shared<TPairOptions>();
  CLI::App* b = app.add_subcommand("bitplane", "Write a 1-bit image into one bit plane of an 8-bit image");
  b->add_option("X", bitplane->X, "1-bit image")->required();
  b->add_option("Y", bitplane->Y, "8-bit image")->required();
  b->add_option("OUT", bitplane->Output, "Image to write")->required();
  // Required and kept within 0 to 7, which keeps the shift in RunBitPlane within one byte.
  b->add_option("--plane", bitplane->Plane, "Bit plane, 0 (lowest) to 7")->required()->check(CLI::Range(0, 7));
  b->callback([bitplane, &status] { status = RunBitPlane(*bitplane); });

  auto channel = std::make_shared<TPairOptions>();
  CLI::App* s = app.add_subcommand("setchannel", "Set an 8-bit image as a channel of a 24-bit image of its size");
  s->add_option("X", channel->X, "8-bit image")->required();
  s->add_option("Y", channel->Y, "24-bit image")->required();
  s->add_option("OUT", channel->Output, "Image to write")->required();
  s->add_option("--channel", channel->Choice, "r, g, b or luminosity")
      ->required()
      ->check(CLI::IsMember({"r", "g", "b", "luminosity"}));
  s->callback([channel, &status] { status = RunSetChannel(*channel); });

  auto pool = std::make_shared<TPoolOptions>();
  CLI::App* o = app.add_subcommand("pool", "Write SRC's pixels into DEST on a stepped grid (pooling with step)");
  o->add_option("DEST", pool->Destination, "Destination image")->required();
  o->add_option("SRC", pool->Source, "Source image, of DEST's format")->required();
  o->add_option("OUT", pool->Output, "Image to write")->required();
  o->add_option("--first-row", pool->FirstRow, "Row of DEST for the first grid row (default 0)");
  o->add_option("--first-col", pool->FirstColumn, "Column of DEST for the first grid column (default 0)");
  o->add_option("--row-step", pool->RowStep, "Rows between grid rows; below 1 counts as 1 (default 0)");
  o->add_option("--col-step", pool->ColumnStep, "Columns between grid columns; below 1 counts as 1 (default 0)");
  o->callback([pool, &status] { status = RunPool(*pool); });

  // The channels group is a sibling subcommand of these on the same app.
  AddChannelCommands(app, status);
}
