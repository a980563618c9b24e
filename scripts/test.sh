#!/usr/bin/env bash
# Installs what is needed, builds and runs, stage by stage (each stage builds only the
# targets it runs, in its own tree under build/):
#  1. release: the way users build (GCC, -O2, warnings as errors): libraries, programs,
#     demos and benchmarks, and every benchmark run once on a small input (tests labelled
#     "bench"). The unit tests build and run in the asan tree (building them at -O2 as
#     well took more than half of this tree's compile time), but for those that measure
#     the heap through mallinfo2, which the sanitizers' allocator does not fill in: they
#     skip there and run here (names ending in "MemoryFlat" or holding "MemoryStaysFlat"),
#     their own sources at -O0 against the -O2 libraries;
#  2. tsan: the tests labelled "threads" under ThreadSanitizer (no user interface): the
#     test executables of the code that starts threads (live path, sessions against the
#     simulator, recorders, scanners, schedulers);
#  3. asan: every unit test under AddressSanitizer and UndefinedBehaviorSanitizer, the
#     fuzz harnesses' corpora among them (tests labelled "fuzz": each harness linked with
#     a replay main runs every input of its corpus once; the clang/libFuzzer build for
#     fuzzing sessions is -DTESSARO_FUZZ=ON, see tests/fuzz/README.md); the demos, which
#     no test runs, are built in stage 1 only;
#  4. locale: the asan tree's tests labelled "numbers" once more under LANG=de_DE.UTF-8,
#     so numbers in files, on the wire, in settings and in shown texts cannot start
#     following the locale. "numbers" is every test folder's label but those whose code
#     only computes (numbers in, numbers out, no text): see tessaro_test's NO_NUMBERS in
#     cmake/Tessaro.cmake. Leak checks were made in stage 3 and are off here.
# The sanitizer trees carry line tables only (-g1): enough for every report's file and
# line, at about three quarters of the compile time of full debug information.
# Every unit test thus runs in at least one stage. Exits non-zero on the first
# failure. Compiles go through ccache when it is installed (its cache is CCACHE_DIR, by
# default ccache's own per-user folder). The last line of the output is a ctest summary.
# Every tree is a unity build (TESSARO_UNITY: each library and test executable compiles
# in batches of sources, see cmake/Tessaro.cmake), which roughly thirds the compile time
# of a cold run. TESSARO_JOBS overrides the number of parallel jobs (the tests that
# compute: the program's real-time runs come on top, see run_tests).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash scripts/install-deps.sh

jobs=${TESSARO_JOBS:-$(nproc)}
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1

launcher=()
if command -v ccache >/dev/null; then
  # Paths under the checkout hash relative to it, so another checkout hits the cache too;
  # for the trees with debug information that also needs the working folder left out of
  # the hash (it is then the folder of the checkout that compiled the object first).
  export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  ccache --zero-stats >/dev/null
fi

# The sanitizer trees run each test executable as shards of about this many cases, one
# process per shard (see _tessaro_add_test_shards in cmake/Tessaro.cmake): starting a
# sanitized executable once per case cost more than most cases' own work. The release
# tree keeps one CTest test per case, which its heap measurements select by name.
sharded=(-DTESSARO_TEST_SHARD_SIZE=${TESSARO_TEST_SHARD_SIZE:-16})
line_tables=(-DCMAKE_C_FLAGS_DEBUG=-g1 -DCMAKE_CXX_FLAGS_DEBUG=-g1)

start=$SECONDS
stage() {
  echo "==== $1 (at $((SECONDS - start)) s)"
}
# configure <tree> <options...>: a Ninja tree under build/. Every option a stage relies
# on is set here, each time: a tree configured earlier by another script (scripts/run.sh
# builds build/release without tests) must not leave its choices in the cache. The
# options given after the tree override these.
configure() {
  local tree=$1
  shift
  cmake -S . -B "build/$tree" -G Ninja "${launcher[@]}" -DTESSARO_BUILD_TESTS=ON \
        -DTESSARO_BUILD_BENCH=ON -DTESSARO_BUILD_UI=ON -DTESSARO_FUZZ=OFF -DTESSARO_SANITIZE=OFF \
        -DTESSARO_TSAN=OFF -DTESSARO_UNITY=ON -DTESSARO_TEST_SHARD_SIZE=0 \
        -DTESSARO_TEST_RESOURCES=ON -DTESSARO_TEST_COMPILE_OPTIONS= "$@" >/dev/null
}
# CTest's slots (TESSARO_TEST_RESOURCES in cmake/Tessaro.cmake): one test more than the
# $jobs cores, since a third of the tests' time goes to waiting on a simulator, a timer
# or a child (measured on 2 cores); the program's real-time runs against the simulator,
# which mostly wait on the clock, run beside them, two at a time.
# The release stage's benchmarks and heap measurements take a core each: a heap
# measurement whose instrument's packets pile up while it waits for a core reads high.
mkdir -p build
write_resources() {
  printf '{"version":{"major":1,"minor":0},"local":[{"cpu":[{"id":"0","slots":%d}],"realtime":[{"id":"0","slots":2}]}]}\n' \
      "$2" > "$1"
}
test_slots=$((jobs + 1))
resources="$root/build/ctest-resources.json"
write_resources "$resources" "$test_slots"
measure_resources="$root/build/ctest-resources-measure.json"
write_resources "$measure_resources" "$jobs"
# A stage whose selection holds no test fails instead of passing.
run_tests() {
  ctest --no-tests=error --output-on-failure -j "$((test_slots + 2))" --resource-spec-file "$resources" "$@"
}
run_measurements() {
  ctest --no-tests=error --output-on-failure -j "$((jobs + 2))" --resource-spec-file "$measure_resources" "$@"
}

stage "release: build the libraries, programs and benchmarks"
configure release -DCMAKE_BUILD_TYPE=Release -DTESSARO_TEST_COMPILE_OPTIONS=-O0
# The test executables holding the heap measurements (see the header) and nothing else.
heap_test_executables=(test_app_ui test_plot test_stationary_ui)
cmake --build build/release -j "$jobs" --target tessaro_all_but_tests "${heap_test_executables[@]}"
stage "release: benchmark smoke runs and the heap measurements"
run_measurements --test-dir build/release -L bench
run_measurements --test-dir build/release -R 'MemoryFlat$|MemoryStaysFlat'

stage "tsan: build the threaded tests"
configure tsan -DCMAKE_BUILD_TYPE=Debug -DTESSARO_TSAN=ON -DTESSARO_BUILD_BENCH=OFF \
          -DTESSARO_BUILD_UI=OFF "${sharded[@]}" "${line_tables[@]}"
cmake --build build/tsan -j "$jobs" --target tessaro_threads_tests
stage "tsan: run the tests labelled threads"
run_tests --test-dir build/tsan -L threads

stage "asan: build everything but the benchmarks and the demos"
configure asan -DCMAKE_BUILD_TYPE=Debug -DTESSARO_SANITIZE=ON -DTESSARO_BUILD_BENCH=OFF \
          "${sharded[@]}" "${line_tables[@]}"
cmake --build build/asan -j "$jobs" --target tessaro_all_but_demos
# The cache figures are informative only: a run with nothing left to compile prints none.
if command -v ccache >/dev/null; then ccache --show-stats | grep -iE "hits|misses" | head -3 || true; fi
stage "asan: run every test"
run_tests --test-dir build/asan

stage "locale: the tests labelled numbers under de_DE.UTF-8 (asan tree)"
# An unknown locale would silently fall back to "C" and prove nothing.
if ! locale -a | grep -qix 'de_DE\.utf-\?8'; then
  echo "locale de_DE.UTF-8 is not installed (scripts/install-deps.sh generates it)" >&2
  exit 1
fi
LANG=de_DE.UTF-8 LC_ALL=de_DE.UTF-8 ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 \
    run_tests --test-dir build/asan -L numbers
