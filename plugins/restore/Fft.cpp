#include "Fft.h"

#include "Fourier.h"
#include "Workers.h"

#include <cmath>
#include "Workers.h"

#include <new>

namespace {

bool AcceptedSize(int n) { return n >= MinFftSize && n <= MaxFftSize && Fourier::IsPowerOfTwo(n); }

// Rows handed to one worker at least: below this a second thread costs more
// than it saves.
constexpr int64_t MinRowWork = 64 * 1024;

}  // namespace

bool BitReverseTable(std::vector<int32_t>& table, int n) {
  if (!AcceptedSize(n)) return false;
  table = Fourier::BitReversal(n);
  return true;
}

bool TwiddleTable(std::vector<std::complex<double>>& table, int n, int direction) {
  if (n < MinFftSize || n > MaxFftSize || !Fourier::IsPowerOfTwo(n)) return false;
  if (direction != 1 && direction != -1) return false;
  table = Fourier::RecurrenceTwiddles(n, direction);
  table.resize(static_cast<size_t>(n));  // the last entry is never used
  return true;
}

void Fft1D(float* row, const int32_t* bitReverse, const std::complex<double>* twiddles, int n) {
  const Fourier::TPlan<float> plan(n, {bitReverse, static_cast<size_t>(n)},
                                   {twiddles, static_cast<size_t>(n - 1)});
  plan.Line(row);
}

bool Fft2D(TComplex2D& array, int n, int direction, const TShowMessage& show) {
  auto fail = [&] {
    if (show) show(SFftError, "");
    return false;
  };
  if (!AcceptedSize(n) || (direction != 1 && direction != -1)) return fail();
  if (array.Rows() < n || array.FloatsPerRow() < 2 * n) return fail();
  try {
    std::vector<int32_t> reverse;
    std::vector<std::complex<double>> twiddles;
    BitReverseTable(reverse, n);
    TwiddleTable(twiddles, n, direction);
    const Fourier::TPlan<float> plan(n, reverse, twiddles);

    // Rows, then columns with the 1/N on their results, then the
    // transposition; the rows and columns are split between the cores.
    const int workers = Fourier::WorkersFor(int64_t{n} * n, MinRowWork);
    plan.Square(array.Data(), array.FloatsPerRow(), 1.0f / static_cast<float>(n), workers);
  } catch (const std::bad_alloc&) {
    // The tables, the plan and the work space are all allocated before the
    // first row is touched, so the array is still as it was.
    return fail();
  }
  return true;
}

bool SquareFftSize(int nx, int ny) { return nx == ny && AcceptedSize(nx); }

bool Fft2D(TComplex2D& array, int nx, int ny, int direction, const TShowMessage& show) {
  if (SquareFftSize(nx, ny)) return Fft2D(array, nx, direction, show);
  auto fail = [&] {
    if (show) show(SFftError, "");
    return false;
  };
  if (nx < MinFftSize || ny < MinFftSize || !Fourier::IsGoodSize(nx) || !Fourier::IsGoodSize(ny)) return fail();
  if (direction != 1 && direction != -1) return fail();
  if (array.Rows() < ny || array.FloatsPerRow() < 2 * nx) return fail();
  try {
    const float scale = static_cast<float>(1.0 / std::sqrt(static_cast<double>(nx) * static_cast<double>(ny)));
    const int workers = Fourier::WorkersFor(int64_t{nx} * ny, MinRowWork);
    Fourier::Transform2D(array.Data(), nx, ny, array.FloatsPerRow(), direction, scale, workers);
  } catch (const std::bad_alloc&) {
    return fail();
  } catch (const std::length_error&) {
    return fail();
  }
  return true;
}
