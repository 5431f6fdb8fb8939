#pragma once

// The table of the dialog's 27 parameter fields: where each sits, its label,
// initial text and list, and the words of its error box.

#include "Ir_restore.h"

#include <QString>
#include <QStringList>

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
QString FieldName(int column, TParam param);
// The initial text; the blue Tikhonov alpha differs from red and green.
QString DefaultText(int column, TParam param);
// The error box's caption; the blue Wiener alpha's differs from red and green.
QString CaptionOf(int column, TParam param);
QStringList ListOf(TFieldList list);
// "The Parameter Radius:\n\nabc\n\nis not defined properly."
QString FieldErrorText(TParam param, const QString& text);
