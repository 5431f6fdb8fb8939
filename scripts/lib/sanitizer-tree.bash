# Sourced by scripts/test and scripts/fuzz: the Qt-free tree build-asan/ with
# clang, AddressSanitizer and UndefinedBehaviorSanitizer, and the settings its
# programs run with. Expects ROOT (the repository) and runs from there.

# Paths relative to the repo root make ccache hits independent of where the repo
# was cloned, so CI's fresh clone reuses what a developer's tree already compiled.
export CCACHE_BASEDIR="$ROOT"
export CCACHE_NOHASHDIR=1

# Set before building too: gtest_discover_tests runs each test program at build
# time, and those runs are sanitized as well.
sanitizer_environment() {
  export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
}

SANITIZER_TREE=build-asan
FUZZ_TARGETS_FILE="$SANITIZER_TREE/fuzz-targets.txt"

# Configured on every run: this tree belongs to the scripts, and re-stating its
# options keeps an old tree in step when they change here.
configure_sanitizer_tree() {
  local san_flags="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
  local launcher=()
  if command -v ccache >/dev/null 2>&1; then
    launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  fi
  cmake -S . -B "$SANITIZER_TREE" -G Ninja \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang \
    -DCMAKE_CXX_COMPILER=clang++ \
    ${launcher[@]+"${launcher[@]}"} \
    -DTESK_QT_FREE=ON \
    -DTESK_FUZZ=ON \
    -DTESK_BENCH=OFF \
    -DTESK_TESTS=ON \
    "-DCMAKE_C_FLAGS=$san_flags" \
    "-DCMAKE_CXX_FLAGS=$san_flags" \
    "-DCMAKE_EXE_LINKER_FLAGS=$san_flags" \
    "-DCMAKE_SHARED_LINKER_FLAGS=$san_flags" \
    "-DCMAKE_MODULE_LINKER_FLAGS=$san_flags"
  if [[ ! -f "$FUZZ_TARGETS_FILE" ]]; then
    echo "$FUZZ_TARGETS_FILE was not written; is TESK_FUZZ on in fuzz/CMakeLists.txt's tree?" >&2
    return 1
  fi
}

# Prints "name path-to-executable" for each fuzz target fuzz/CMakeLists.txt
# defines, one a line.
fuzz_targets() {
  grep -v '^[[:space:]]*$' "$FUZZ_TARGETS_FILE"
}
