/*
 * Checks how blur and filter spec texts are parsed into a type code and one or two numbers, which
 * error text a bad number produces, and the captions, defaults and field names of the parameter
 * table, where column 2 differs from columns 0 and 1.
 */
#include "Ir_restore_Params.h"

#include "Biggraphics/Errors.h"

#include <gtest/gtest.h>

namespace {

// One parse case: Filter picks ParseFilterSpecText over ParseBlurSpecText, and A and B are the
// expected numbers, with B 0 when the text holds one number.
struct TSpecCase {
  const char* Text;
  bool Filter;
  uint8_t Type;
  float A;
  float B;
};

// Prints the text, so gtest names a failing case by its input.
std::ostream& operator<<(std::ostream& out, const TSpecCase& c) { return out << c.Text; }

class SpecTextTest : public ::testing::TestWithParam<TSpecCase> {};

// The names of teskcli, in any case, with one or two numbers.
TEST_P(SpecTextTest, ReadsTypeAndNumbers) {
  const TSpecCase& c = GetParam();
  uint8_t type = 0;
  // a and b start at -1, so a parser that leaves them unset fails against the expected 0 of a
  // one-number text.
  float a = -1;
  float b = -1;
  if (c.Filter)
    ParseFilterSpecText(c.Text, type, a, b);
  else
    ParseBlurSpecText(c.Text, type, a, b);
  EXPECT_EQ(type, c.Type);
  // For the identical case only the type is compared, since its text carries no numbers.
  if (c.Type != btIdentical) {
    EXPECT_FLOAT_EQ(a, c.A);
    EXPECT_FLOAT_EQ(b, c.B);
  }
}

INSTANTIATE_TEST_SUITE_P(Texts, SpecTextTest,
                         ::testing::Values(TSpecCase{"identical", false, btIdentical, 0, 0},
                                           TSpecCase{"Gaussian:2.5", false, btGaussian, 2.5f, 0},
                                           TSpecCase{"rectangular:4X8", false, btRectangular, 4, 8},
                                           TSpecCase{"motion:10", false, btMotion, 10, 0},
                                           TSpecCase{"tikhonov:1e-4x1e-8", true, ftTikhonov, 1e-4f, 1e-8f},
                                           TSpecCase{"WIENER:1e-3", true, ftWiener, 1e-3f, 0}));

// A bad number is reported in the words of the red column's field.
TEST(SpecText, BadNumberUsesTheFieldsWords) {
  uint8_t type = 0;
  float a = 0;
  float b = 0;
  try {
    ParseFilterSpecText("wiener:x", type, a, b);
    // Reached only if no Exception was thrown.
    FAIL();
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(),
                 "Error: Wiener Filter Definition and Calculation: The Parameter Alpha: x is not defined properly.");
  }
}

// The blue column differs from red and green in two places only.
TEST(ParamTable, BlueColumnRule) {
  // Columns 0 and 1 must agree, and column 2 has its own caption and Tikhonov default.
  for (int column = 0; column < 3; ++column) {
    EXPECT_EQ(CaptionOf(column, prWienerAlpha), column == 2 ? "Error: Filter Definition and Calculation"
                                                             : "Error: Wiener Filter Definition and Calculation");
    EXPECT_EQ(DefaultText(column, prTikhonovAlpha), column == 2 ? "1e-1" : "1e-4");
  }
  EXPECT_EQ(FieldName(2, prTikhonovBeta), "ComBFBTB");
  EXPECT_EQ(FieldName(0, prGaussianS), "ComBBRGA");
}

}  // namespace
