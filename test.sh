#!/usr/bin/env bash
# Installs what the tests need and runs every check, each step in a build of its own; every build
# treats a warning in KORVEL's own code as an error (KORVEL_WERROR):
#   release  the house style check (tools/format.sh --check), then a gcc Release build of
#            everything; every test, then the plug-in validators (label validate)
#   dsp      the DSP libraries alone, without the framework (KORVEL_DSP_ONLY), and their tests
#            (labels eq, fet, core); the same flags as the release build, so ccache serves most of it
#   asan     clang build with the address and undefined-behaviour sanitizers: the unit and hosting
#            tests, then fuzzing of every input from outside (label fuzz; KORVEL_FUZZ_SECONDS, the
#            step's total, overrides the CMake default)
#   tsan     clang build with the thread sanitizer: the test programs that run threads (labels
#            core, plugin; the many-instances test among them, under a virtual display)
# Arguments go to every ctest run (./test.sh -L eq, ./test.sh -R Shelf). With arguments only the
# release step runs unless KORVEL_STEPS names the steps (KORVEL_STEPS="release tsan" ./test.sh -L plugin).
set -euo pipefail
cd "$(dirname "$0")"

if [ $# -eq 0 ]; then
    steps="${KORVEL_STEPS:-release dsp asan tsan}"
else
    steps="${KORVEL_STEPS:-release}"
fi
jobs=$(nproc)
# Compiler cache entries that do not depend on where the checkout lies, so that a fresh clone
# elsewhere still finds them.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}" CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"

times=()
timed() {
    local name=$1 start=$SECONDS
    shift
    "$@"
    times+=("$(printf '%-22s %5d s' "$name" $((SECONDS - start)))")
}
report_times() {
    [ ${#times[@]} -eq 0 ] && return
    echo "Step times:"
    printf '  %s\n' "${times[@]}"
}
trap report_times EXIT

wants() { [[ " $steps " == *" $1 "* ]]; }

# Sanitizer builds: clang, light optimisation with line tables for readable reports, and only
# the formats and programs their tests use.
sanitizer_configure() {
    local dir=$1
    shift
    local flags="-O1 -gline-tables-only -DNDEBUG"
    CC=clang CXX=clang++ cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_C_FLAGS_RELWITHDEBINFO="$flags" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="$flags" \
        -DKORVEL_FORMATS=VST3 -DKORVEL_BENCH=OFF -DKORVEL_WERROR=ON "$@"
}

release_build() {
    cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DKORVEL_WERROR=ON
    cmake --build build --parallel "$jobs"
}

# The engine must never come to need the plug-in wrapper.
dsp_build() {
    cmake -S . -B build-dsp -DCMAKE_BUILD_TYPE=Release -DKORVEL_DSP_ONLY=ON -DKORVEL_WERROR=ON
    cmake --build build-dsp --parallel "$jobs"
}

asan_build() {
    local fuzz_seconds=-UKORVEL_FUZZ_SECONDS  # back to the default a previous run may have replaced
    [ -n "${KORVEL_FUZZ_SECONDS:-}" ] && fuzz_seconds=-DKORVEL_FUZZ_SECONDS="$KORVEL_FUZZ_SECONDS"
    # The LV2 bundle as well, for its state fuzzer.
    sanitizer_configure build-asan -DKORVEL_SANITIZE=address,undefined -DKORVEL_FUZZ=ON "$fuzz_seconds" \
        -DKORVEL_FORMATS="VST3;LV2"
    cmake --build build-asan --parallel "$jobs"
}

tsan_build() {
    sanitizer_configure build-tsan -DKORVEL_SANITIZE=thread
    cmake --build build-tsan --target korvel_core_tests korvel_plugin_tests korvel_instances_tests --parallel "$jobs"
}

timed "install packages" bash tools/install-deps.sh

if wants release; then
    timed "format check" bash tools/format.sh --check
    timed "release build" release_build
    timed "release tests" ctest --test-dir build --output-on-failure --timeout 900 -LE validate "$@"
    timed "validators" ctest --test-dir build --output-on-failure -L validate "$@"
fi

if wants dsp; then
    timed "dsp-only build" dsp_build
    timed "dsp-only tests" ctest --test-dir build-dsp --output-on-failure "$@"
fi

if wants asan; then
    timed "asan build" asan_build
    export ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1
    timed "asan tests" ctest --test-dir build-asan --output-on-failure --timeout 1800 -LE fuzz "$@"
    timed "fuzzing" ctest --test-dir build-asan --output-on-failure -L fuzz "$@"
fi

if wants tsan; then
    timed "tsan build" tsan_build
    export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1"
    timed "tsan tests" ctest --test-dir build-tsan --output-on-failure --timeout 1800 -L '^(core|plugin)$' "$@"
fi
