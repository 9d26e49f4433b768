#!/usr/bin/env bash
# Fuzzes the state restore with libFuzzer for a chosen time:
#   bash scripts/fuzz.sh [seconds, default 600] [more libFuzzer options...]
# Builds the "fuzz" preset (clang, ASan + UBSan), starts from the stored inputs (tests/fuzz/corpus,
# tests/fuzz/found) and what earlier runs found (build/fuzz/corpus), and stops at the first crash,
# hang (an input running over 5 s), leak or sanitizer report, which it leaves in build/fuzz/findings.
# To keep what runs found, add the inputs that reach new code to tests/fuzz/found:
#   build/fuzz/tests/fuzz/vulmer_state_fuzzer -merge=1 tests/fuzz/found build/fuzz/corpus
# The StateCorpusReplay test then runs them in every build.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

seconds="${1:-600}"
shift || true
jobs="${VULMER_JOBS:-$(nproc)}"

if ! command -v clang++ >/dev/null; then
    echo "fuzz.sh needs clang with libFuzzer (Debian: apt-get install clang libclang-rt-14-dev)" >&2
    exit 1
fi

cmake --preset fuzz
cmake --build --preset fuzz -j "$jobs"

work="build/fuzz/corpus"
findings="build/fuzz/findings"
mkdir -p "$work" "$findings"

# A state's text is limited to 64 KB; a little more lets the fuzzer cross that bound.
build/fuzz/tests/fuzz/vulmer_state_fuzzer "$work" tests/fuzz/corpus tests/fuzz/found \
    -dict=tests/fuzz/state.dict \
    -max_total_time="$seconds" \
    -max_len=70000 \
    -timeout=5 \
    -rss_limit_mb=2048 \
    -artifact_prefix="$findings/" \
    -print_final_stats=1 \
    "$@"
