#!/usr/bin/env bash
# The test suite under the sanitizers, each in a build directory of its own:
#   build-asan: everything with AddressSanitizer + UndefinedBehaviorSanitizer, whole ctest run
#               but the long CPC loads: there zarvel only converts, as in the short ones, and
#               the emulator's minutes would be spent twice in CI;
#   build-tsan: everything with ThreadSanitizer, the tests that run threads (audio output,
#               source queue, player, the play command on SDL's dummy driver, the convert test
#               that feeds a FIFO, the batch convert with its workers and progress line,
#               record's view on SDL's dummy capture, whose samples come on SDL's thread). Not
#               the PulseAudio capture test: SDL's pulseaudio driver and libpulse, built
#               without the sanitizer, race inside themselves (a hot-plug thread, a lock-free
#               ring buffer) and would be reported; our own code on SDL's audio thread is
#               covered by the dummy-driver tests.
# Any sanitizer report fails its test, and so the script.
#   scripts/sanitize.sh [asan|tsan]   (both when not given)
set -euo pipefail
cd "$(dirname "$0")/.."
which="${1:-all}"
bash scripts/setup.sh

# Test names (ctest regex) that exercise more than one thread.
threaded='^(SourceQueue|AudioOutput|AudioOutputDeathTest|DeviceRenderer|PlayerOnSourceQueue|PlayerTest|PlayCommand|ConvertCommand\.WritesIntoDevicesAndFifos|ConvertBatch|record_view$)'

configure() {  # DIR FLAGS
  cmake -S . -B "$1" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZARVEL_BUILD_BENCH=OFF \
    -DCMAKE_CXX_FLAGS="$2 -fno-omit-frame-pointer" \
    -DCMAKE_EXE_LINKER_FLAGS="$2" >/dev/null
  cmake --build "$1" -j2
}

if [ "$which" = all ] || [ "$which" = asan ]; then
  configure build-asan "-fsanitize=address,undefined -fno-sanitize-recover=all"
  ASAN_OPTIONS=detect_leaks=1:detect_stack_use_after_return=1:strict_string_checks=1 \
  LSAN_OPTIONS=suppressions=$PWD/scripts/lsan-suppressions.txt:print_suppressions=0 \
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir build-asan --output-on-failure -j2 -LE cpc_long
fi

if [ "$which" = all ] || [ "$which" = tsan ]; then
  configure build-tsan "-fsanitize=thread"
  TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
    ctest --test-dir build-tsan --output-on-failure -j2 -R "$threaded" --no-tests=error
fi
