#include "Fourier.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <numbers>
#include <random>
#include <stdexcept>
#include <vector>

namespace {

using Fourier::TPlan;

std::vector<std::complex<double>> NaiveDft(const std::vector<std::complex<double>>& x, int sign) {
  const size_t n = x.size();
  std::vector<std::complex<double>> out(n);
  for (size_t f = 0; f < n; ++f) {
    std::complex<double> sum = 0;
    for (size_t i = 0; i < n; ++i)
      sum += x[i] * std::polar(1.0, sign * 2 * std::numbers::pi * static_cast<double>((i * f) % n) / double(n));
    out[f] = sum;
  }
  return out;
}

std::vector<std::complex<double>> RandomLine(int n, unsigned seed) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> value(-1, 1);
  std::vector<std::complex<double>> line(static_cast<size_t>(n));
  for (auto& x : line) x = {value(random), value(random)};
  return line;
}

TEST(FourierTables, BitReversalOf16) {
  EXPECT_EQ(Fourier::BitReversal(16),
            (std::vector<int32_t>{0, 8, 4, 12, 2, 10, 6, 14, 1, 9, 5, 13, 3, 11, 7, 15}));
  EXPECT_EQ(Fourier::BitReversal(2), (std::vector<int32_t>{0, 1}));
}

TEST(FourierTables, TwiddlesFollowTheStagesInOrder) {
  for (int sign : {1, -1}) {
    const auto table = Fourier::RecurrenceTwiddles(16, sign);
    ASSERT_EQ(table.size(), 15u);
    size_t at = 0;
    for (int m = 1; m < 16; m *= 2)
      for (int k = 0; k < m; ++k, ++at) {
        const auto expected = std::polar(1.0, sign * std::numbers::pi * k / m);
        EXPECT_NEAR(table[at].real(), expected.real(), 1e-15) << "m " << m << " k " << k;
        EXPECT_NEAR(table[at].imag(), expected.imag(), 1e-15) << "m " << m << " k " << k;
      }
    // The first entry of every stage is exactly 1.
    EXPECT_EQ(table[0], std::complex<double>(1, 0));
    EXPECT_EQ(table[3], std::complex<double>(1, 0));
  }
}

TEST(FourierPlan, DoubleLinesMatchTheDefinition) {
  for (int n : {2, 4, 8, 16, 64, 512}) {
    for (int sign : {1, -1}) {
      const auto input = RandomLine(n, static_cast<unsigned>(n));
      const auto expected = NaiveDft(input, sign);
      std::vector<double> line;
      for (auto x : input) line.insert(line.end(), {x.real(), x.imag()});
      TPlan<double>(n, sign).Line(line.data());
      for (int f = 0; f < n; ++f) {
        EXPECT_NEAR(line[2 * f], expected[f].real(), 1e-12 * n) << "n " << n << " sign " << sign << " f " << f;
        EXPECT_NEAR(line[2 * f + 1], expected[f].imag(), 1e-12 * n) << "n " << n << " sign " << sign << " f " << f;
      }
    }
  }
}

TEST(FourierPlan, FloatLinesStayWithinFloatRounding) {
  const int n = 1024;
  const auto input = RandomLine(n, 7);
  std::vector<float> line;
  std::vector<std::complex<double>> rounded;
  for (auto x : input) {
    line.insert(line.end(), {float(x.real()), float(x.imag())});
    rounded.emplace_back(float(x.real()), float(x.imag()));
  }
  const auto expected = NaiveDft(rounded, 1);
  TPlan<float>(n, 1).Line(line.data());
  double worst = 0;
  for (int f = 0; f < n; ++f) worst = std::max(worst, std::abs(std::complex<double>(line[2 * f], line[2 * f + 1]) - expected[f]));
  // Ten stages of float rounding on values of size about sqrt(n).
  EXPECT_LT(worst, 1e-4);
}

// A batch with a stride and a scale gives what the lines one by one give,
// scaled afterwards in float.
TEST(FourierPlan, BatchWithStrideAndScaleEqualsSingleLines) {
  const int n = 64;
  const int count = 21;  // a whole group of lanes and a part group
  const std::ptrdiff_t stride = 2 * n + 6;
  std::vector<float> batch(static_cast<size_t>(stride * count), -7.0f);
  std::mt19937 random(3);
  std::uniform_real_distribution<float> value(-100, 100);
  for (int l = 0; l < count; ++l)
    for (int i = 0; i < 2 * n; ++i) batch[static_cast<size_t>(l * stride + i)] = value(random);
  std::vector<float> single = batch;
  const TPlan<float> plan(n, -1);
  plan.Lines(batch.data(), count, stride, 0.25f);
  for (int l = 0; l < count; ++l) {
    float* line = single.data() + l * stride;
    plan.Line(line);
    for (int i = 0; i < 2 * n; ++i) line[i] *= 0.25f;
  }
  EXPECT_EQ(batch, single);  // the gap between lines stays -7 as well
}

}  // namespace

namespace {

// The plain iterative transform of float arrays, one stage after the other,
// in float arithmetic with the twiddles rounded to float: the engine must give
// exactly these values.
std::vector<float> StageByStage(std::vector<float> x, int n, int sign) {
  const auto reverse = Fourier::BitReversal(n);
  const auto twiddles = Fourier::RecurrenceTwiddles(n, sign);
  for (int i = 1; i < n; ++i) {
    const int j = reverse[static_cast<size_t>(i)];
    if (i > j) {
      std::swap(x[2 * i], x[2 * j]);
      std::swap(x[2 * i + 1], x[2 * j + 1]);
    }
  }
  size_t next = 0;
  for (int m = 1; m < n; m *= 2)
    for (int k = 0; k < m; ++k) {
      const float wr = static_cast<float>(twiddles[next].real());
      const float wi = static_cast<float>(twiddles[next++].imag());
      for (int p = k; p < n; p += 2 * m) {
        const float br = x[2 * (p + m)];
        const float bi = x[2 * (p + m) + 1];
        const float tr = wr * br - wi * bi;
        const float ti = wr * bi + wi * br;
        const float ar = x[2 * p];
        const float ai = x[2 * p + 1];
        x[2 * (p + m)] = ar - tr;
        x[2 * (p + m) + 1] = ai - ti;
        x[2 * p] = ar + tr;
        x[2 * p + 1] = ai + ti;
      }
    }
  return x;
}

TEST(FourierPlan, FloatLinesEqualTheStageByStageTransform) {
  std::mt19937 random(17);
  std::uniform_real_distribution<float> value(-1000, 1000);
  for (int n = 2; n <= 2048; n *= 2) {
    for (int sign : {1, -1}) {
      // Nineteen lines: one full group of lanes and a part group.
      const int count = 19;
      std::vector<float> batch(static_cast<size_t>(2 * n * count));
      for (auto& v : batch) v = value(random);
      std::vector<float> expected;
      for (int l = 0; l < count; ++l) {
        const auto line = StageByStage({batch.begin() + 2 * n * l, batch.begin() + 2 * n * (l + 1)}, n, sign);
        expected.insert(expected.end(), line.begin(), line.end());
      }
      TPlan<float>(n, sign).Lines(batch.data(), count, 2 * n);
      ASSERT_EQ(batch, expected) << "n " << n << " sign " << sign;
    }
  }
}

// Signed zeros, infinities, not-a-numbers, subnormals and values near the
// largest float: the same bits as the stage-by-stage transform (any NaN for
// a NaN), whatever the arithmetic each butterfly is done in.
TEST(FourierPlan, SpecialValuesGiveTheStageByStageBits) {
  const float specials[] = {0.0f, -0.0f, 1.0f, -1.0f, 1e-45f, -1e-40f, 3e38f, -3e38f,
                            std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                            std::numeric_limits<float>::quiet_NaN(), 0.5f};
  std::mt19937 random(23);
  std::uniform_int_distribution<size_t> pick(0, std::size(specials) - 1);
  std::bernoulli_distribution zero(0.7);  // mostly zeros, so that zeros meet zeros
  for (int n : {2, 4, 8, 32, 64}) {
    for (int sign : {1, -1}) {
      const int count = 16;
      std::vector<float> batch(static_cast<size_t>(2 * n * count));
      for (auto& v : batch) v = zero(random) ? (random() % 2 ? 0.0f : -0.0f) : specials[pick(random)];
      std::vector<float> expected;
      for (int l = 0; l < count; ++l) {
        const auto line = StageByStage({batch.begin() + 2 * n * l, batch.begin() + 2 * n * (l + 1)}, n, sign);
        expected.insert(expected.end(), line.begin(), line.end());
      }
      TPlan<float>(n, sign).Lines(batch.data(), count, 2 * n);
      for (size_t i = 0; i < batch.size(); ++i) {
        if (std::isnan(expected[i])) {
          ASSERT_TRUE(std::isnan(batch[i])) << "n " << n << " at " << i;
          continue;
        }
        ASSERT_EQ(std::bit_cast<uint32_t>(batch[i]), std::bit_cast<uint32_t>(expected[i]))
            << "n " << n << " sign " << sign << " at " << i << ": " << batch[i] << " for " << expected[i];
      }
    }
  }
}

// Two products that cancel exactly: with the twiddle (c, c) of stage 4 and
// the element (v, v), c·v − c·v is 0 when each product is rounded on its
// own, but about ±7e-19 when one of them is fused into the subtraction.
// Every kernel the processor may pick must give the plain 0.
TEST(FourierPlan, ProductsAreRoundedBeforeTheyAreSubtracted) {
  const int n = 8;
  const float v = 1.0f + std::numeric_limits<float>::epsilon();
  const int count = 16;  // a whole group of lanes
  std::vector<float> batch(static_cast<size_t>(2 * n * count), 0.0f);
  for (int l = 0; l < count; ++l) {
    batch[static_cast<size_t>(2 * n * l + 2)] = v;
    batch[static_cast<size_t>(2 * n * l + 3)] = v;
  }
  const std::vector<float> expected = StageByStage({batch.begin(), batch.begin() + 2 * n}, n, 1);
  ASSERT_EQ(expected[2], 0.0f);
  TPlan<float>(n, 1).Lines(batch.data(), count, 2 * n);
  for (int l = 0; l < count; ++l)
    ASSERT_EQ(std::vector<float>(batch.begin() + 2 * n * l, batch.begin() + 2 * n * (l + 1)), expected) << l;
}

// `count` values of T, uniform in −range … range.
template <typename T>
std::vector<T> RandomValues(size_t count, unsigned seed, T range = 1) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<T> value(-range, range);
  std::vector<T> data(count);
  for (auto& v : data) v = value(random);
  return data;
}

std::vector<float> RandomFloats(size_t count, unsigned seed) { return RandomValues<float>(count, seed, 1000); }

// Column c of an array with rows `stride` floats apart, and back.
std::vector<float> Column(const std::vector<float>& data, int n, std::ptrdiff_t stride, int c) {
  std::vector<float> column(static_cast<size_t>(2 * n));
  for (int i = 0; i < n; ++i) {
    column[static_cast<size_t>(2 * i)] = data[static_cast<size_t>(i * stride + 2 * c)];
    column[static_cast<size_t>(2 * i + 1)] = data[static_cast<size_t>(i * stride + 2 * c + 1)];
  }
  return column;
}

void PutColumn(std::vector<float>& data, std::ptrdiff_t stride, int c, const std::vector<float>& column) {
  for (size_t i = 0; i < column.size() / 2; ++i) {
    data[i * static_cast<size_t>(stride) + 2 * static_cast<size_t>(c)] = column[2 * i];
    data[i * static_cast<size_t>(stride) + 2 * static_cast<size_t>(c) + 1] = column[2 * i + 1];
  }
}

struct TColumnCase {
  int N;
  int Count;  // columns transformed, from column 1 on
  int Sign;
};

// An array of Count + 3 columns of random values, and the plan and work
// space for its columns.
class FourierColumnsTest : public ::testing::TestWithParam<TColumnCase> {
 protected:
  const int n = GetParam().N;
  const int count = GetParam().Count;
  const int sign = GetParam().Sign;
  const std::ptrdiff_t stride = 2 * (count + 3);
  const std::vector<float> original = RandomFloats(static_cast<size_t>(stride * n), 5);
  std::vector<float> data = original;
  const TPlan<float> plan{n, sign};
  std::vector<float> scratch = std::vector<float>(plan.ScratchSize());

  // The line's transform done plainly: stage by stage for a power of two,
  // otherwise the plan's own transform of the line alone (checked against
  // the definition by FourierMixedTest).
  std::vector<float> Reference(std::vector<float> line) const {
    if (Fourier::IsPowerOfTwo(n)) return StageByStage(line, n, sign);
    plan.Line(line.data());
    return line;
  }
};

// Every transformed column equals the stage-by-stage transform of that
// column times the scale; the columns left and right of them stay as they
// were. The counts give part groups, whole groups and more columns than one
// visit to a row takes.
TEST_P(FourierColumnsTest, EachColumnEqualsTheStageByStageTransform) {
  plan.Columns(data.data() + 2, count, stride, 0.5f, scratch.data());
  std::vector<float> expected = original;
  for (int c = 1; c <= count; ++c) {
    std::vector<float> column = Reference(Column(original, n, stride, c));
    for (auto& v : column) v *= 0.5f;
    PutColumn(expected, stride, c, column);
  }
  EXPECT_EQ(data, expected);
}

// The same columns with their results as rows of real and imaginary parts:
// the array stays as it was.
TEST_P(FourierColumnsTest, ColumnsToRowsGiveTheSameValuesAsRows) {
  std::vector<std::vector<float>> re(static_cast<size_t>(count), std::vector<float>(static_cast<size_t>(n)));
  std::vector<std::vector<float>> im = re;
  std::vector<float*> reRows, imRows;
  for (int c = 0; c < count; ++c) {
    reRows.push_back(re[static_cast<size_t>(c)].data());
    imRows.push_back(im[static_cast<size_t>(c)].data());
  }
  plan.ColumnsToRows(data.data() + 2, count, stride, 0.5f, reRows.data(), imRows.data(), scratch.data());
  EXPECT_EQ(data, original);
  for (int c = 0; c < count; ++c) {
    const std::vector<float> column = Reference(Column(original, n, stride, c + 1));
    for (int i = 0; i < n; ++i) {
      ASSERT_EQ(re[static_cast<size_t>(c)][static_cast<size_t>(i)], column[2 * static_cast<size_t>(i)] * 0.5f);
      ASSERT_EQ(im[static_cast<size_t>(c)][static_cast<size_t>(i)], column[2 * static_cast<size_t>(i) + 1] * 0.5f);
    }
  }
}

// Lines given as rows of real and imaginary parts, their results put into
// columns; the columns left and right of them stay as they were.
TEST_P(FourierColumnsTest, RowsToColumnsGiveTheSameValuesAsLines) {
  std::vector<std::vector<float>> lines;
  std::vector<const float*> reRows, imRows;
  std::vector<float> expected = original;
  for (int c = 0; c < count; ++c) {
    lines.push_back(RandomFloats(2 * static_cast<size_t>(n), 100 + static_cast<unsigned>(c)));
    std::vector<float> column = Reference(lines.back());
    for (auto& v : column) v *= 0.5f;
    PutColumn(expected, stride, c + 1, column);
  }
  // Real parts in the first half of each vector, imaginary ones in the second.
  std::vector<std::vector<float>> split;
  for (const auto& line : lines) {
    std::vector<float> parts(line.size());
    for (int i = 0; i < n; ++i) {
      parts[static_cast<size_t>(i)] = line[2 * static_cast<size_t>(i)];
      parts[static_cast<size_t>(n + i)] = line[2 * static_cast<size_t>(i) + 1];
    }
    split.push_back(parts);
  }
  for (const auto& parts : split) {
    reRows.push_back(parts.data());
    imRows.push_back(parts.data() + n);
  }
  plan.RowsToColumns(reRows.data(), imRows.data(), count, data.data() + 2, stride, 0.5f, scratch.data());
  EXPECT_EQ(data, expected);
}

INSTANTIATE_TEST_SUITE_P(Sizes, FourierColumnsTest,
                         ::testing::Values(TColumnCase{2, 3, 1}, TColumnCase{8, 16, -1}, TColumnCase{16, 21, 1},
                                           TColumnCase{512, 150, -1}, TColumnCase{4096, 40, 1},
                                           TColumnCase{6, 5, 1}, TColumnCase{360, 21, -1},
                                           TColumnCase{1536, 150, 1}));

// The 2-D transform of the plan: the same values as every row, then every
// column with the scale, then the transposition, each step done plainly one
// line after another, whatever the number of workers.
TEST(FourierPlan, SquareEqualsRowsColumnsAndTransposition) {
  // Even and odd numbers of stages, and sides below one batch of lines.
  for (int n : {2, 8, 16, 32, 128, 512, 1024}) {
    const std::ptrdiff_t stride = 2 * n + 32;
    const std::vector<float> original = RandomFloats(static_cast<size_t>(stride * n), 9);
    const float scale = 1.0f / static_cast<float>(n);
    std::vector<float> expected = original;
    for (int r = 0; r < n; ++r) {
      const auto row = StageByStage({expected.begin() + r * stride, expected.begin() + r * stride + 2 * n}, n, 1);
      std::copy(row.begin(), row.end(), expected.begin() + r * stride);
    }
    for (int c = 0; c < n; ++c) {
      std::vector<float> column = StageByStage(Column(expected, n, stride, c), n, 1);
      for (auto& v : column) v *= scale;
      PutColumn(expected, stride, c, column);
    }
    for (int r = 0; r < n; ++r)
      for (int c = r + 1; c < n; ++c)
        for (int part = 0; part < 2; ++part)
          std::swap(expected[static_cast<size_t>(r * stride + 2 * c + part)],
                    expected[static_cast<size_t>(c * stride + 2 * r + part)]);
    const TPlan<float> plan(n, 1);
    for (int parts : {1, 2, 3, 8}) {
      std::vector<float> data = original;
      plan.Square(data.data(), stride, scale, parts);
      ASSERT_EQ(data, expected) << "n " << n << " parts " << parts;
    }
  }
}

}  // namespace

namespace {

// The definition in double, every twiddle exp(sign · 2πi · j / n) from one
// table made in long double: O(n²), for lines of any length.
std::vector<std::complex<double>> TableDft(const std::vector<std::complex<double>>& x, int sign) {
  const size_t n = x.size();
  std::vector<std::complex<double>> w(n), out(n);
  for (size_t j = 0; j < n; ++j) {
    const long double angle = sign * 2 * std::numbers::pi_v<long double> * static_cast<long double>(j) / n;
    w[j] = {static_cast<double>(std::cos(angle)), static_cast<double>(std::sin(angle))};
  }
  for (size_t f = 0; f < n; ++f) {
    std::complex<double> sum = 0;
    for (size_t i = 0, at = 0; i < n; ++i, at = (at + f) % n) sum += x[i] * w[at];
    out[f] = sum;
  }
  return out;
}

template <typename T>
std::vector<std::complex<double>> Complexes(const T* pairs, size_t count, std::ptrdiff_t step = 2) {
  std::vector<std::complex<double>> values(count);
  for (size_t i = 0; i < count; ++i) values[i] = {double(pairs[i * step]), double(pairs[i * step + 1])};
  return values;
}

// Root mean square of the errors over that of the exact values.
double RelativeRms(const std::vector<std::complex<double>>& values, const std::vector<std::complex<double>>& exact) {
  double error = 0, size = 0;
  for (size_t i = 0; i < exact.size(); ++i) {
    error += std::norm(values[i] - exact[i]);
    size += std::norm(exact[i]);
  }
  return std::sqrt(error / size);
}

struct TSizeCase {
  int64_t N;
  bool Good;
  int64_t Next;  // GoodSize(N)
};

TEST(FourierSizes, GoodSizesAreProductsOfTwoThreeAndFive) {
  const TSizeCase cases[] = {{-3, false, 1},   {0, false, 1},         {1, true, 1},
                             {7, false, 8},    {11, false, 12},       {97, false, 100},
                             {1025, false, 1080}, {4000, true, 4000}, {6001, false, 6075},
                             {6144, true, 6144}, {(1 << 30) - 1, false, 1 << 30}, {1 << 30, true, 1 << 30}};
  for (const auto& c : cases) {
    EXPECT_EQ(Fourier::IsGoodSize(c.N), c.Good) << c.N;
    EXPECT_EQ(Fourier::GoodSize(c.N), c.Next) << c.N;
  }
  EXPECT_THROW(Fourier::GoodSize((int64_t{1} << 30) + 1), std::length_error);
  for (int n : {0, 1, 7, 14, 49})
    EXPECT_THROW(TPlan<float>(n, 1), std::invalid_argument) << n;
}

TEST(FourierSizes, StagesAndTheirInputOrder) {
  EXPECT_EQ(Fourier::MixedRadices(360), (std::vector<int>{8, 5, 3, 3}));
  EXPECT_EQ(Fourier::MixedRadices(6144), (std::vector<int>{8, 8, 8, 3, 4}));
  EXPECT_EQ(Fourier::MixedRadices(48), (std::vector<int>{3, 4, 4}));
  EXPECT_EQ(Fourier::MixedRadices(6), (std::vector<int>{3, 2}));
  const int twos[] = {2, 2, 2, 2};
  EXPECT_EQ(Fourier::DigitReversal(twos), Fourier::BitReversal(16));
  // Element e of 6 goes to place (e mod 2) · 3 + e / 2.
  const int threeTwo[] = {3, 2};
  EXPECT_EQ(Fourier::DigitReversal(threeTwo), (std::vector<int32_t>{0, 2, 4, 1, 3, 5}));
}

// Lines of every mixed size against the definition, both signs: float
// within a relative RMS error of 1e-6, double of 1e-13. Nineteen lines with
// gaps between them: a whole group of lanes and a part group.
class FourierMixedTest : public ::testing::TestWithParam<int> {};

TEST_P(FourierMixedTest, FloatLinesMatchTheDefinition) {
  const int n = GetParam();
  const int count = 19;
  const std::ptrdiff_t stride = 2 * n + 6;
  for (int sign : {1, -1}) {
    const std::vector<float> original = RandomValues<float>(static_cast<size_t>(stride * count), 31);
    std::vector<float> batch = original;
    TPlan<float>(n, sign).Lines(batch.data(), count, stride);
    for (int l : {0, 7, count - 1}) {
      const auto exact = TableDft(Complexes(original.data() + l * stride, static_cast<size_t>(n)), sign);
      EXPECT_LE(RelativeRms(Complexes(batch.data() + l * stride, static_cast<size_t>(n)), exact), 1e-6)
          << "n " << n << " sign " << sign << " line " << l;
    }
    for (int l = 0; l < count; ++l)
      for (std::ptrdiff_t i = 2 * n; i < stride; ++i)
        ASSERT_EQ(batch[static_cast<size_t>(l * stride + i)], original[static_cast<size_t>(l * stride + i)]);
  }
}

TEST_P(FourierMixedTest, DoubleLinesMatchTheDefinition) {
  const int n = GetParam();
  for (int sign : {1, -1}) {
    std::vector<double> line = RandomValues<double>(2 * static_cast<size_t>(n), 37);
    const auto exact = TableDft(Complexes(line.data(), static_cast<size_t>(n)), sign);
    TPlan<double>(n, sign).Line(line.data());
    EXPECT_LE(RelativeRms(Complexes(line.data(), static_cast<size_t>(n)), exact), 1e-13) << "n " << n;
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, FourierMixedTest,
                         ::testing::Values(3, 5, 6, 10, 12, 15, 20, 45, 48, 96, 360, 405, 1536, 2250, 6144));

struct TArrayCase {
  int Nx, Ny;
};

// The rows of ny × nx values `stride` apart, as complex values.
template <typename T>
std::vector<std::complex<double>> Row(const std::vector<T>& data, std::ptrdiff_t stride, int nx, int r) {
  return Complexes(data.data() + r * stride, static_cast<size_t>(nx));
}

// The 2-D transform against the definition done separably: the transform
// of every row, then of every column, scaled. Rows wider than the values
// keep what lies beyond them.
TEST(FourierTransform2D, MatchesTheDefinition) {
  for (const auto [nx, ny] : {TArrayCase{96, 360}, TArrayCase{10, 12}, TArrayCase{16, 6}, TArrayCase{8, 32}}) {
    for (int sign : {1, -1}) {
      const std::ptrdiff_t stride = 2 * nx + 10;
      const std::vector<float> original = RandomValues<float>(static_cast<size_t>(stride * ny), 41);
      std::vector<std::vector<std::complex<double>>> rows;
      for (int r = 0; r < ny; ++r) rows.push_back(TableDft(Row(original, stride, nx, r), sign));
      const double scale = 1.0 / ny;
      std::vector<float> data = original;
      Fourier::Transform2D(data.data(), nx, ny, stride, sign, static_cast<float>(scale), 2);
      std::vector<std::complex<double>> values, exact;
      for (int c = 0; c < nx; ++c) {
        std::vector<std::complex<double>> column;
        for (int r = 0; r < ny; ++r) column.push_back(rows[static_cast<size_t>(r)][static_cast<size_t>(c)]);
        for (const auto& x : TableDft(column, sign)) exact.push_back(x * scale);
        const auto got = Complexes(data.data() + 2 * c, static_cast<size_t>(ny), stride);
        values.insert(values.end(), got.begin(), got.end());
      }
      EXPECT_LE(RelativeRms(values, exact), 1e-6) << nx << " × " << ny << " sign " << sign;
      for (int r = 0; r < ny; ++r)
        for (std::ptrdiff_t i = 2 * nx; i < stride; ++i)
          ASSERT_EQ(data[static_cast<size_t>(r * stride + i)], original[static_cast<size_t>(r * stride + i)]);
    }
  }
}

// Single precision throughout against the engine's double transform (itself
// checked against the definition above): the forward transform and the pair
// forward then inverse within a relative RMS error of 2e-7 · log2 of the
// larger side, on a square of the restoration's own plans and on arrays of
// mixed sizes.
TEST(FourierTransform2D, FloatPairStaysWithinItsErrorBound) {
  for (const auto [nx, ny] : {TArrayCase{512, 512}, TArrayCase{480, 360}, TArrayCase{1536, 1024}}) {
    const std::ptrdiff_t stride = 2 * nx;
    const std::vector<float> original = RandomValues<float>(static_cast<size_t>(stride * ny), 47, 255.0f);
    std::vector<double> exact(original.begin(), original.end());
    const double scale = 1.0 / std::sqrt(double(nx) * double(ny));
    Fourier::Transform2D(exact.data(), nx, ny, stride, -1, scale, 2);
    std::vector<float> data = original;
    if (nx == ny) {
      // The restoration's square arrays: rows, columns, then the transposition.
      TPlan<float>(nx, -1).Square(data.data(), stride, float(scale), 2);
      for (int r = 0; r < ny; ++r)
        for (int c = r + 1; c < nx; ++c)
          std::swap_ranges(data.begin() + r * stride + 2 * c, data.begin() + r * stride + 2 * c + 2,
                           data.begin() + c * stride + 2 * r);
    } else {
      Fourier::Transform2D(data.data(), nx, ny, stride, -1, float(scale), 2);
    }
    const double bound = 2e-7 * Fourier::Log2(std::max(nx, ny));
    const size_t count = size_t(nx) * size_t(ny);
    const auto all = [count](const auto& values) { return Complexes(values.data(), count); };
    const double forward = RelativeRms(all(data), all(exact));
    EXPECT_LE(forward, bound) << nx << " × " << ny;
    Fourier::Transform2D(data.data(), nx, ny, stride, 1, float(scale), 2);
    const double pair = RelativeRms(all(data), all(std::vector<double>(original.begin(), original.end())));
    EXPECT_LE(pair, bound) << nx << " × " << ny;
    char figures[64];
    std::snprintf(figures, sizeof figures, "%.3g forward, %.3g pair", forward, pair);
    RecordProperty(std::to_string(nx) + "x" + std::to_string(ny), figures);
  }
}

// Rows, then columns with the scale, each done by the plans one after the
// other: the same bits whatever the number of workers, for arrays wider and
// taller than one batch, part groups of rows and sides below one group.
TEST(FourierTransform2D, SameValuesAsRowsThenColumnsWhateverTheWorkers) {
  for (const auto [nx, ny] : {TArrayCase{48, 360}, TArrayCase{360, 50}, TArrayCase{64, 32}, TArrayCase{6, 10},
                              TArrayCase{1536, 20}}) {
    const std::ptrdiff_t stride = 2 * nx + 4;
    const std::vector<float> original = RandomFloats(static_cast<size_t>(stride * ny), 43);
    const TPlan<float> rows(nx, -1), columns(ny, -1);
    std::vector<float> expected = original;
    std::vector<float> scratch(std::max(rows.ScratchSize(), columns.ScratchSize()));
    rows.Lines(expected.data(), ny, stride, 1.0f, scratch.data());
    columns.Columns(expected.data(), nx, stride, 0.25f, scratch.data());
    for (int parts : {1, 2, 3, 8}) {
      std::vector<float> data = original;
      Fourier::Transform2D(data.data(), nx, ny, stride, -1, 0.25f, parts);
      ASSERT_EQ(data, expected) << nx << " × " << ny << " parts " << parts;
    }
  }
}

// A photograph's size with its margin: forward and back again gives the
// array within float accuracy.
TEST(FourierTransform2D, LargeArrayComesBackFromForwardAndInverse) {
  const int nx = 6144, ny = 4096;
  const std::ptrdiff_t stride = 2 * nx;
  const std::vector<float> original = RandomValues<float>(static_cast<size_t>(stride * ny), 47);
  std::vector<float> data = original;
  Fourier::Transform2D(data.data(), nx, ny, stride, -1, 1.0f, 2);
  Fourier::Transform2D(data.data(), nx, ny, stride, 1, 1.0f / (float(nx) * float(ny)), 2);
  double error = 0, size = 0;
  for (size_t i = 0; i < data.size(); ++i) {
    error += (double(data[i]) - original[i]) * (double(data[i]) - original[i]);
    size += double(original[i]) * original[i];
  }
  EXPECT_LE(std::sqrt(error / size), 1e-6);
}

}  // namespace

namespace {

// Two real lines packed into one complex transform, separated, must give
// values 0 … n/2 of each line's own transform; those with their mirrored
// conjugates, joined again and transformed back, give both lines.
class FourierRealPairTest : public ::testing::TestWithParam<int> {};

TEST_P(FourierRealPairTest, SeparateAndJoinMatchTheDefinition) {
  const int n = GetParam();
  std::mt19937 random(static_cast<unsigned>(n));
  std::uniform_real_distribution<double> value(-1, 1);
  std::vector<std::complex<double>> x(static_cast<size_t>(n)), y(static_cast<size_t>(n));
  std::vector<double> packed(2 * static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    x[static_cast<size_t>(i)] = value(random);
    y[static_cast<size_t>(i)] = value(random);
    packed[2 * static_cast<size_t>(i)] = x[static_cast<size_t>(i)].real();
    packed[2 * static_cast<size_t>(i) + 1] = y[static_cast<size_t>(i)].real();
  }
  if (n > 1) TPlan<double>(n, +1).Line(packed.data());
  std::vector<double> first(2 * static_cast<size_t>(n), 7.0), second(2 * static_cast<size_t>(n), 7.0);
  Fourier::SeparateRealPair(packed.data(), first.data(), second.data(), n);
  const auto expectedX = NaiveDft(x, +1);
  const auto expectedY = NaiveDft(y, +1);
  for (int l = 0; l <= n / 2; ++l) {
    EXPECT_NEAR(first[2 * l], expectedX[l].real(), 1e-9 * n) << l;
    EXPECT_NEAR(first[2 * l + 1], expectedX[l].imag(), 1e-9 * n) << l;
    EXPECT_NEAR(second[2 * l], expectedY[l].real(), 1e-9 * n) << l;
    EXPECT_NEAR(second[2 * l + 1], expectedY[l].imag(), 1e-9 * n) << l;
  }
  for (int l = n / 2 + 1; l < n; ++l) {
    EXPECT_EQ(first[2 * l], 7.0) << "written past n/2: " << l;
    first[2 * l] = first[2 * (n - l)];
    first[2 * l + 1] = -first[2 * (n - l) + 1];
    second[2 * l] = second[2 * (n - l)];
    second[2 * l + 1] = -second[2 * (n - l) + 1];
  }
  Fourier::JoinRealPair(first.data(), second.data(), n);
  if (n > 1) TPlan<double>(n, -1).Line(first.data());
  for (int i = 0; i < n; ++i) {
    EXPECT_NEAR(first[2 * i] / n, x[static_cast<size_t>(i)].real(), 1e-12 * n) << i;
    EXPECT_NEAR(first[2 * i + 1] / n, y[static_cast<size_t>(i)].real(), 1e-12 * n) << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, FourierRealPairTest, ::testing::Values(1, 2, 4, 16, 64));

uintptr_t Address(const void* p) { return reinterpret_cast<uintptr_t>(p); }

// The array given back last serves the next request it can hold, whatever
// that asks for; one too small for a request is let go, one too large is
// never kept, and of two given back the larger stays.
TEST(FourierArrays, LastArrayGivenBackServesTheNextThatFits) {
  auto first = Fourier::AllocateArray<float>(1000);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(Address(first.get()) % 64, 0u);
  const float* kept = first.get();
  first.reset();
  auto smaller = Fourier::AllocateArray<double>(100);
  EXPECT_EQ(static_cast<const void*>(smaller.get()), kept);
  auto meanwhile = Fourier::AllocateArray<double>(100);
  EXPECT_NE(static_cast<const void*>(meanwhile.get()), kept);

  // Of the two given back, the one of 1000 floats stays.
  meanwhile.reset();
  smaller.reset();
  auto again = Fourier::AllocateArray<float>(1000);
  EXPECT_EQ(again.get(), kept);
  again.reset();

  // Too small for twice as much: that request gets an array of its own,
  // which is kept in turn.
  auto larger = Fourier::AllocateArray<float>(2000);
  const float* second = larger.get();
  larger.reset();
  EXPECT_EQ(Fourier::AllocateArray<float>(2000).get(), second);

  const size_t huge = size_t{80} << 20;
  auto large = Fourier::AllocateArray<uint8_t>(huge);
  ASSERT_NE(large, nullptr);
  EXPECT_EQ(Address(large.get()) % (size_t{2} << 20), 0u);
  const uint8_t* notKept = large.get();
  large.reset();
  EXPECT_NE(Fourier::AllocateArray<uint8_t>(1024).get(), notKept);
}

}  // namespace
