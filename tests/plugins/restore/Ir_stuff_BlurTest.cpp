/*
 * Checks the blur transfer functions on an N × N complex array held as 2N by N floats. The shape
 * test fills H with a model and requires H(0,0) = 1 and every imaginary part 0. It then inverts H
 * with Fft2D, scales the result so the origin is 1, and compares each sample with an expected
 * profile in row and column distances. Further tests cover radius zero, the refusal of an 8-point
 * array with the FFT error message, and the Gaussian's formula, its underflow and its lower size
 * limit.
 */
#include "Fft.h"
#include "Ir_stuff.h"

#include "RestoreTestImages.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

namespace {

// The drawn point-spread function behind a transfer function: the inverse
// transform of H, divided by its value at the origin.
PComplex2D DrawnShape(const TComplex2D& h, int n) {
  PComplex2D psf = MakeArray(n, [&](int r, int k) { return At(h, r, k); });
  EXPECT_TRUE(Fft2D(*psf, n, -1, nullptr));
  const float origin = psf->Row(0)[0];
  // Dividing by the origin sample makes the centre 1, so the expected profiles need no allowance
  // for the total weight of the shape.
  ScaleComplex2D(*psf, 1.0f / origin, 2 * n, n);
  return psf;
}

// One unit of linear edge beyond the half-size, as a formula of the test.
double Edge(double distance, double half) {
  // For example, with half 2.5, distance 2 gives 1, distance 3 gives 1 − 0.5 = 0.5 and distance 4
  // gives 0.
  return distance <= half ? 1.0 : distance < half + 1 ? 1 - (distance - half) : 0.0;
}

struct TShapeCase {
  const char* Label;
  std::function<bool(TComplex2D&, int)> Make;
  std::function<double(int u, int v)> Expected;  // u row distance, v column distance
};

// Lets gtest print a failing case by its label.
std::ostream& operator<<(std::ostream& out, const TShapeCase& c) { return out << c.Label; }

class BlurShapeTest : public ::testing::TestWithParam<TShapeCase> {};

TEST_P(BlurShapeTest, DrawsTheModelAroundTheOrigin) {
  const int n = 64;
  PComplex2D h = AllocComplex2D(2 * n, n);
  ASSERT_TRUE(GetParam().Make(*h, n));
  EXPECT_FLOAT_EQ(At(*h, 0, 0).real(), 1.0f);
  for (int r = 0; r < n; ++r)
    for (int k = 0; k < n; ++k) ASSERT_EQ(At(*h, r, k).imag(), 0.0f);
  PComplex2D psf = DrawnShape(*h, n);
  for (int r = 0; r < n; ++r)
    for (int k = 0; k < n; ++k)
      ASSERT_NEAR(At(*psf, r, k).real(), GetParam().Expected(GridDistance(r, n), GridDistance(k, n)), 2e-4)
          << "row " << r << " column " << k;
}

// RectangularTransfer takes width then height: Box4x8 reaches column distance 2 and row distance
// 4, so the width bounds v and the height bounds u.
const TShapeCase ShapeCases[] = {
    {"DefocusRadius6",
     [](TComplex2D& h, int n) { return DefocusTransfer(h, 6.0, n, nullptr); },
     [](int u, int v) { return Edge(static_cast<float>(std::sqrt(double(u * u + v * v))), 6.0); }},
    // Eleven elements of row 0 (distances 0 … 5), nothing else.
    {"Motion10", [](TComplex2D& h, int n) { return MotionTransfer(h, 10.0f, n, nullptr); },
     [](int u, int v) { return u == 0 && v <= 5 ? 1.0 : 0.0; }},
    // Five columns (distances 0 … 2) by nine rows (0 … 4), nothing partial.
    {"Box4x8", [](TComplex2D& h, int n) { return RectangularTransfer(h, 4.0f, 8.0f, n, nullptr); },
     [](int u, int v) { return u <= 4 && v <= 2 ? 1.0 : 0.0; }},
    // Width 5: columns at distance 3 carry half; height 3: rows at 2 too.
    {"Box5x3", [](TComplex2D& h, int n) { return RectangularTransfer(h, 5.0f, 3.0f, n, nullptr); },
     [](int u, int v) { return Edge(u, 1.5) * Edge(v, 2.5); }},
    {"Motion7", [](TComplex2D& h, int n) { return MotionTransfer(h, 7.0f, n, nullptr); },
     [](int u, int v) { return u == 0 ? Edge(v, 3.5) : 0.0; }},
};

INSTANTIATE_TEST_SUITE_P(Models, BlurShapeTest, ::testing::ValuesIn(ShapeCases),
                         [](const auto& info) { return std::string(info.param.Label); });

TEST(DefocusTransfer, RadiusZeroIsIdentical) {
  const int n = 32;
  PComplex2D h = AllocComplex2D(2 * n, n);
  // A radius of zero must leave H at 1 everywhere, so every frequency passes unchanged.
  ASSERT_TRUE(DefocusTransfer(*h, 0.0, n, nullptr));
  for (int r = 0; r < n; ++r)
    for (int k = 0; k < n; ++k) ASSERT_NEAR(At(*h, r, k).real(), 1.0f, 1e-6f) << r << "," << k;
}

TEST(DefocusTransfer, RefusedTransformShowsItsMessage) {
  PComplex2D h = AllocComplex2D(16, 8);
  TMessages messages;
  // All three builders refuse n = 8, and each one reports exactly one message through the sink.
  EXPECT_FALSE(DefocusTransfer(*h, 6.0, 8, messages.Sink()));
  EXPECT_FALSE(MotionTransfer(*h, 6.0f, 8, messages.Sink()));
  EXPECT_FALSE(RectangularTransfer(*h, 6.0f, 2.0f, 8, messages.Sink()));
  ASSERT_EQ(messages.Shown.size(), 3u);
  EXPECT_EQ(messages.Shown[2].first, SFftError);
}

TEST(GaussianTransfer, FollowsTheFormula) {
  const int n = 256;
  PComplex2D h = AllocComplex2D(2 * n, n);
  const double s = 1.0;
  // The value passed is n·0.5/s = 128. With s = 1, sample (0, 64) has q = 4096, and 4·4096/256² =
  // 0.25, which gives exp(−0.25).
  ASSERT_TRUE(GaussianTransfer(*h, n * 0.5 / s, n));
  EXPECT_EQ(At(*h, 0, 0), std::complex<float>(1.0f, 0.0f));
  EXPECT_FLOAT_EQ(At(*h, 0, 64).real(), static_cast<float>(std::exp(-0.25)));
  EXPECT_FLOAT_EQ(At(*h, 64, 0).real(), static_cast<float>(std::exp(-0.25)));
  for (int r : {0, 1, 5, 127, 128, 129, 200, 255})
    for (int k : {0, 3, 64, 128, 250}) {
      const double q = GridDistance(r, n) * GridDistance(r, n) + GridDistance(k, n) * GridDistance(k, n);
      EXPECT_FLOAT_EQ(At(*h, r, k).real(), static_cast<float>(std::exp(-4 * s * s * q / (n * n)))) << r << "," << k;
      EXPECT_EQ(At(*h, r, k).imag(), 0.0f);
    }
}

TEST(GaussianTransfer, UnderflowGivesZero) {
  const int n = 64;
  PComplex2D h = AllocComplex2D(2 * n, n);
  ASSERT_TRUE(GaussianTransfer(*h, 0.5, n));  // exp(−4 · 32²·2) is far below a float
  EXPECT_EQ(At(*h, 32, 32).real(), 0.0f);
  EXPECT_EQ(At(*h, 0, 0).real(), 1.0f);
}

TEST(GaussianTransfer, RefusesBelow16) {
  PComplex2D h = AllocComplex2D(16, 8);
  EXPECT_FALSE(GaussianTransfer(*h, 4.0, 8));
}

}  // namespace
