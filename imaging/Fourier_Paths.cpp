/*
 * Picks the processor path for the transform kernels once per process. WidestPath probes the
 * processor, and PathAskedFor maps a TESK_SIMD value onto a path no wider than that. KernelPath
 * caches ChosenPath's result in a function-local static, so the environment is read only on the
 * first call. An unrecognised value is reported on stderr, and the widest path is taken.
 */
#include "Fourier_Paths.h"

#include "Fourier.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace Fourier {

namespace {

constexpr TPath Paths[] = {TPath::Avx512, TPath::Avx2, TPath::Baseline};

TPath ChosenPath() {
  const char* value = std::getenv("TESK_SIMD");
  const TPath widest = WidestPath();
  if (const std::optional<TPath> asked = PathAskedFor(value, widest)) return *asked;
  // Reached only for a non-null, non-empty value, since PathAskedFor returns widest for null, so
  // building the string from value is valid.
  const std::string message = "TESK_SIMD=\"" + std::string(value) +
                              "\" names no processor path (avx512, avx2, baseline); the transforms take the " +
                              std::string(PathName(widest)) + " path.\n";
  std::fputs(message.c_str(), stderr);
  return widest;
}

}  // namespace

std::string_view PathName(TPath path) {
  switch (path) {
    case TPath::Avx512: return "avx512";
    case TPath::Avx2: return "avx2";
    case TPath::Baseline: break;
  }
  return "baseline";
}

TPath WidestPath() {
#ifdef TESK_PATH_AVX512
  // Without the target attributes, only baseline kernels are compiled, so no probe is made.
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx512f")) return TPath::Avx512;
  if (__builtin_cpu_supports("avx2")) return TPath::Avx2;
#endif
  return TPath::Baseline;
}

std::optional<TPath> PathAskedFor(const char* value, TPath widest) {
  if (value == nullptr || *value == '\0') return widest;
  // Enum order puts wider paths lower; asking for avx512 when widest is Avx2 yields Avx2.
  for (const TPath path : Paths)
    if (PathName(path) == value) return path < widest ? widest : path;
  return std::nullopt;
}

TPath KernelPath() {
  // Static initialisation runs ChosenPath exactly once, even with concurrent first calls.
  static const TPath path = ChosenPath();
  return path;
}

std::string_view ActivePath() { return PathName(KernelPath()); }

}  // namespace Fourier
