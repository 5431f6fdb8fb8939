/*
 * Tests how the Fourier engine picks its vector path. PathAskedFor turns an environment value and
 * the widest supported path into the path to use, or nullopt for an unknown name; the result is
 * never wider than the widest. ProcessorRuns asks the compiler's CPU builtins on x86-64, and
 * elsewhere accepts only Baseline.
 */
#include "Fourier.h"
#include "Fourier_Paths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace {

using Fourier::TPath;

bool ProcessorRuns(TPath path) {
#if defined(__x86_64__)
  // __builtin_cpu_init must run before __builtin_cpu_supports is queried.
  __builtin_cpu_init();
  if (path == TPath::Avx512) return __builtin_cpu_supports("avx512f");
  if (path == TPath::Avx2) return __builtin_cpu_supports("avx2");
  return true;
#else
  return path == TPath::Baseline;
#endif
}

TEST(FourierPaths, AskedPathIsNeverWiderThanTheProcessors) {
  struct TCase {
    const char* value;
    TPath widest;
    std::optional<TPath> expected;
  };
  // An unset or empty value gives the widest path. Names must match the lower-case spelling
  // exactly, so upper case, a trailing space or an unknown name give nullopt.
  const TCase cases[] = {
      {nullptr, TPath::Avx512, TPath::Avx512},
      {"", TPath::Avx2, TPath::Avx2},
      {"avx512", TPath::Avx512, TPath::Avx512},
      {"avx2", TPath::Avx512, TPath::Avx2},
      {"baseline", TPath::Avx512, TPath::Baseline},
      {"avx512", TPath::Avx2, TPath::Avx2},
      {"avx512", TPath::Baseline, TPath::Baseline},
      {"avx2", TPath::Baseline, TPath::Baseline},
      {"baseline", TPath::Baseline, TPath::Baseline},
      {"AVX2", TPath::Avx512, std::nullopt},
      {"sse2", TPath::Avx512, std::nullopt},
      {"avx2 ", TPath::Avx512, std::nullopt},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.value ? c.value : "(unset)") + " on " + std::string(Fourier::PathName(c.widest)));
    EXPECT_EQ(Fourier::PathAskedFor(c.value, c.widest), c.expected);
  }
}

TEST(FourierPaths, WidestPathRunsOnThisProcessor) {
  const TPath widest = Fourier::WidestPath();
  EXPECT_TRUE(ProcessorRuns(widest));
  // When the widest path is not AVX-512, the processor must really lack avx512f.
  if (widest != TPath::Avx512) {
    EXPECT_FALSE(ProcessorRuns(TPath::Avx512));
  }
}

// Run by CTest under every value of TESK_SIMD (tests/imaging/CMakeLists.txt)
// and by scripts/test's runs of the whole suite.
TEST(FourierPaths, ActivePathIsTheOneTeskSimdAsksFor) {
  const char* value = std::getenv("TESK_SIMD");
  std::string_view expected = Fourier::PathName(Fourier::WidestPath());
  for (const TPath path : {TPath::Avx512, TPath::Avx2, TPath::Baseline})
    if (value != nullptr && Fourier::PathName(path) == value) {
      // A value naming a path this processor cannot run is skipped rather than failed.
      if (!ProcessorRuns(path)) GTEST_SKIP() << "this processor has no " << value << " path";
      expected = Fourier::PathName(path);
    }
  EXPECT_EQ(Fourier::ActivePath(), expected);
}

}  // namespace
