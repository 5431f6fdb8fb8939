#pragma once

// The processor paths of the transform engine's kernels. Every kernel is
// built once per path from one source (TESK_PATH_KERNEL), and a call runs the
// copy of the path chosen for the process: the widest the processor has, or
// a narrower one asked for by the environment variable TESK_SIMD (avx512,
// avx2 or baseline), read on the first call. The copies are compiled without
// contracted multiply-adds, so every path gives the same bits.

#include "WideVectors.h"

#include <optional>
#include <string_view>

namespace Fourier {

// Widest first: a path may stand in for any later one.
enum class TPath { Avx512, Avx2, Baseline };

// "avx512", "avx2" or "baseline".
std::string_view PathName(TPath path);
// The widest path this processor runs.
TPath WidestPath();
// The path a value of TESK_SIMD asks for, never wider than `widest`: null or
// empty asks for `widest`; a value that names no path gives nullopt.
std::optional<TPath> PathAskedFor(const char* value, TPath widest);
// The path of this process, chosen on the first call (see above); an unknown
// TESK_SIMD is reported once on stderr and the widest path taken.
TPath KernelPath();

}  // namespace Fourier

#if defined(__x86_64__) && defined(__has_attribute)
#if __has_attribute(target)
#define TESK_PATH_AVX512 __attribute__((target("avx512f")))
#define TESK_PATH_AVX2 __attribute__((target("avx2")))
#endif
#endif

// TESK_PATH_KERNEL(Name, (parameters), (arguments), body): the kernel
// void Name(parameters), whose copy for every path runs `body` (always
// inlined helpers, so each copy is compiled for its path), and which calls
// the copy of KernelPath() with `arguments`. In `body`, PathVectorBytes is
// the width of the path's vector registers, for kernels that work in parts
// of one register each.
#ifdef TESK_PATH_AVX512
#define TESK_PATH_KERNEL(Name, Params, Args, ...)                \
  namespace {                                                   \
  namespace Avx512Path {                                        \
  TESK_PATH_AVX512 void Name Params {                           \
    [[maybe_unused]] constexpr int PathVectorBytes = 64;        \
    __VA_ARGS__;                                                \
  }                                                             \
  }                                                             \
  namespace Avx2Path {                                          \
  TESK_PATH_AVX2 void Name Params {                             \
    [[maybe_unused]] constexpr int PathVectorBytes = 32;        \
    __VA_ARGS__;                                                \
  }                                                             \
  }                                                             \
  namespace BaselinePath {                                      \
  void Name Params {                                            \
    [[maybe_unused]] constexpr int PathVectorBytes = 16;        \
    __VA_ARGS__;                                                \
  }                                                             \
  }                                                             \
  }                                                             \
  void Name Params {                                            \
    switch (KernelPath()) {                                     \
      case TPath::Avx512: return Avx512Path::Name Args;         \
      case TPath::Avx2: return Avx2Path::Name Args;             \
      case TPath::Baseline: break;                              \
    }                                                           \
    BaselinePath::Name Args;                                    \
  }
#else
#define TESK_PATH_KERNEL(Name, Params, Args, ...)         \
  void Name Params {                                     \
    [[maybe_unused]] constexpr int PathVectorBytes = 16; \
    __VA_ARGS__;                                         \
  }
#endif
