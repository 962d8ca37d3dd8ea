#!/usr/bin/env bash
# Runs one public plug-in validator on a built bundle. Exits 77 (reported by ctest as skipped)
# when a program it needs is missing, after saying which.
#   validate.sh conformance       VST3_VALIDATOR BUNDLE.vst3
#   validate.sh host-checker-vst3 CHECKER VST3_VALIDATOR XVFB_RUN BUNDLE.vst3
#   validate.sh host-checker-lv2  CHECKER XVFB_RUN BUNDLE.lv2 URI
# The checker opens the editor too, on a virtual display. With KORVEL_RANDOMISED_RUNS=N the
# host checker runs N times instead, each in a new process with its tests in a random order,
# as a host's quality check may run them.
set -euo pipefail

skip_unless_found() {
    local what=$1 path=$2
    if [[ -z "$path" || "$path" == *NOTFOUND || ! -x "$path" ]]; then
        echo "SKIPPED: $what not found (looked in ../shared/validators/bin beside the source tree and on PATH)"
        exit 77
    fi
}

# Runs the host checker once, or KORVEL_RANDOMISED_RUNS times in a random order.
run_checker() {
    local runs=${KORVEL_RANDOMISED_RUNS:-0}
    if [ "$runs" -eq 0 ]; then
        "$@"
        return
    fi
    for run in $(seq "$runs"); do
        echo "=== randomised run $run of $runs"
        "$@" --randomise
    done
}

kind=$1
shift
case "$kind" in
    conformance)
        skip_unless_found vst3-validator "$1"
        exec "$1" "$(realpath "$2")"
        ;;
    host-checker-vst3)
        skip_unless_found pluginval "$1"
        skip_unless_found vst3-validator "$2"
        skip_unless_found "xvfb-run (for the editor tests)" "$3"
        run_checker "$3" -a "$1" --strictness-level 10 --vst3validator "$2" --validate "$(realpath "$4")"
        ;;
    host-checker-lv2)
        skip_unless_found pluginval "$1"
        skip_unless_found "xvfb-run (for the editor tests)" "$2"
        # The framework's LV2 host only looks in ~/.lv2 and the system folders, so the bundle
        # goes into a home of its own.
        home=$(mktemp -d)
        trap 'rm -rf "$home"' EXIT
        mkdir -p "$home/.lv2"
        cp -R "$(realpath "$3")" "$home/.lv2/"
        extra=()
        if [ "${KORVEL_RANDOMISED_RUNS:-0}" -gt 0 ]; then
            # The framework's LV2 host learns a plug-in's parameter values only from what the
            # plug-in sends while processing. In a random order the state-restoration check can
            # come before any processing and then reads back the values the host itself set, with
            # or without a restore. The hosting tests check the LV2 restore with processing.
            echo "Plugin state restoration" >"$home/disabled-tests"
            extra=(--disabled-tests "$home/disabled-tests")
        fi
        HOME=$home run_checker "$2" -a "$1" --strictness-level 10 "${extra[@]}" --validate "$4"
        ;;
    *)
        echo "unknown validator: $kind" >&2
        exit 2
        ;;
esac
