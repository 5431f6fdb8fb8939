#pragma once

// The restoration's parameters, free of Qt: the 27 fields of the dialog (nine
// per channel column) with their labels, initial texts, lists and the words of
// their error boxes; the blur and filter models with the fields they read;
// and the "name[:a[xb]]" texts of teskcli. The dialog, teskcli and the tests
// all read this one table.

#include "Ir_restore_Run.h"
#include "Ir_stuff.h"

#include "Biggraphics/Errors.h"

#include <cstdint>
#include <string>
#include <vector>

// The parameters of a channel column, in the order of the pages.
enum TParam : uint8_t {
  prGaussianS,
  prDefocusR,
  prMotionWidth,
  prBoxWidth,
  prBoxHeight,
  prWienerAlpha,
  prTikhonovAlpha,
  prTikhonovBeta,
  prInverseAlpha,
  ParamCount
};

enum class TFieldList : uint8_t { Sizes, Alphas, WienerAlphas, Betas };

struct TParamSpec {
  const char* Suffix;  // the name's end after side and channel letter: "GA" in ComBBRGA
  bool Filter;         // on the filter side
  int Page;            // the page it is on
  const char* Label;
  const char* Default;
  TFieldList List;
  const char* TextBegin;
  const char* Caption;
};

extern const TParamSpec ParamSpecs[ParamCount];

// "ComBBRGA", "ComBFBTB", … for column 0 … 2 (R, G, B).
std::string FieldName(int column, TParam param);
// The initial text; the blue Tikhonov alpha differs from red and green.
std::string DefaultText(int column, TParam param);
// The error box's caption; the blue Wiener alpha's differs from red and green.
std::string CaptionOf(int column, TParam param);
std::vector<std::string> ListOf(TFieldList list);
// "The Parameter Radius:\n\nabc\n\nis not defined properly."
std::string FieldErrorText(TParam param, const std::string& text);

// A blur or filter model: its type code (its page + 1), its name in teskcli
// and the fields it reads (none, A, or A and B).
struct TModelSpec {
  const char* Name;
  uint8_t Code;
  int Count;
  TParam Params[2];
};

extern const TModelSpec BlurModels[5];
extern const TModelSpec FilterModels[4];

// The model of a type code, or null for a code outside the table.
const TModelSpec* BlurModel(int type);
const TModelSpec* FilterModel(int type);

// What a blur field means in pixels, the units users think in:
// S = π·σ/√2 (σ of the Gaussian), R is the disc's radius (its diameter
// 2R + 1 with the one-pixel edge), a motion width W draws a line of W + 1
// pixels, a box side likewise. Each is field = pixels · Scale + Offset.
struct TPixelUnit {
  TParam Param;
  const char* CliName;  // the blur's name in pixels in teskcli: "gaussian-sigma"
  double Scale;
  double Offset;
};

extern const TPixelUnit PixelUnits[4];

// The unit of a blur field, or null for a filter field.
const TPixelUnit* PixelUnitOf(TParam param);
// The field's value in pixels, and back.
double FieldToPixels(TParam param, double value);
double PixelsToField(TParam param, double pixels);
// The words shown beside a blur field: "σ = 2.00 px", "⌀ 13 px",
// "length 11 px", "11 px wide", "9 px high"; empty for a filter field and
// for a text that is not a number.
std::string PixelMeaning(TParam param, const std::string& text);

// The reach of a channel's blur in pixels: 3σ of the Gaussian, the disc's
// radius, the motion line's length, the box's longer side; 0 for none.
double BlurReach(const TChannelParams& p);

// The margin, in pixels on each side, that the blurs of the channels a
// restoration of `format` uses need: at least MinRestoreMargin, and the
// largest BlurReach rounded up.
int RestoreMargin(const TChannelSet& params, TPixelFormat format);

// The check of a field's value beyond being a number: S, R > 0; a motion
// width, box side, alpha or beta ≥ 0; a blur reaching further than the
// image's longer side (`side`; 0 skips this check) is refused. Returns the
// box's text ("The Parameter Sigma:\n\n0\n\nmust be greater than 0.") or
// an empty text when the value is usable.
std::string RangeErrorText(TParam param, const std::string& text, float value, int side);

// The columns' values when the store holds nothing for a channel: a
// Gaussian of σ = 1 px with Tikhonov α = 0.03, β = 1e-9, the mix that
// improved the most test images.
inline constexpr float FirstRunS = 2.22f;
inline constexpr float FirstRunAlpha = 0.03f;
inline constexpr float FirstRunBeta = 1e-9f;

// Reads "name[:a[xb]]" ("gaussian:2", "rectangular:4x8", "tikhonov:1e-4x1e-8")
// into a type code and its parameters. Raises Exception naming an unknown
// model ("Unknown blur model: blurry"), a parameter given to a model that
// takes none, and, in the words of the red column's field box, a parameter
// that is missing, not a number or out of range (RangeErrorText without the
// image). Blurs may also be given in pixels: "gaussian-sigma:2",
// "defocus-diameter:13", "motion-length:11", "rectangular-size:5x9".
// `texts` receives the parameters as typed.
void ParseBlurSpecText(const std::string& spec, uint8_t& type, float& a, float& b, std::string* texts = nullptr);
void ParseFilterSpecText(const std::string& spec, uint8_t& type, float& a, float& b, std::string* texts = nullptr);

// The error box's words for a field of column `column` (0 … 2) as one
// Exception.
class EParamError : public Exception {
 public:
  EParamError(int column, TParam param, const std::string& text);
  int Column;
  TParam Param;
  std::string Text;     // the box's text
  std::string Caption;  // the box's caption
};

// Checks a channel's blur against the image's longer side: raises
// EParamError for a blur reaching further than the image. `texts` are the
// blur's parameters as typed.
void CheckBlurReach(const TChannelParams& p, const std::string* texts, int column, int side);

// A box as one line: "CAPTION: TEXT" with the box's line breaks folded into
// single blanks.
std::string OneLine(const std::string& text, const std::string& caption);
