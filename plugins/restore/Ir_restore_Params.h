#pragma once

// The restoration's parameters, free of Qt: the 27 fields of the dialog (nine
// per channel column) with their labels, initial texts, lists and the words of
// their error boxes; the blur and filter models with the fields they read;
// and the "name[:a[xb]]" texts of teskcli. The dialog, teskcli and the tests
// all read this one table.

#include "Ir_stuff.h"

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

enum class TFieldList : uint8_t { Sizes, Alphas, Betas };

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

// Reads "name[:a[xb]]" ("gaussian:2", "rectangular:4x8", "tikhonov:1e-4x1e-8")
// into a type code and its parameters. Raises Exception naming an unknown
// model ("Unknown blur model: blurry"), a parameter given to a model that
// takes none, and, in the words of the red column's field box, a parameter
// that is missing or not a number.
void ParseBlurSpecText(const std::string& spec, uint8_t& type, float& a, float& b);
void ParseFilterSpecText(const std::string& spec, uint8_t& type, float& a, float& b);

// A box as one line: "CAPTION: TEXT" with the box's line breaks folded into
// single blanks.
std::string OneLine(const std::string& text, const std::string& caption);
