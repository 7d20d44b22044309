#!/usr/bin/env bash
# Mutation check: makes small changes to one source file, one at a time,
# and reports the ones its tests do not notice. A developer's tool; it
# builds in build-mutants/, never in build/, and puts the file back however
# it ends. Run with --help for the options.
#   scripts/mutants.sh FILE [SUITE] [--max-mutants N] [--max-seconds S] ...
#   scripts/mutants.sh --recent [OPTIONS]   each file of the latest rounds in turn
set -euo pipefail
here="$(dirname "$0")"
if [ "${1:-}" = "--recent" ]; then
    shift
    # The model, the choices, the triggers and their gauges, the single
    # instance, the data folder, the settings lock: each against its own
    # tests (see DEFAULT_SUITES in mutants.py).
    recent=(
        firing/TimerModel.cpp firing/ChangeRule.cpp firing/TimerChoices.cpp firing/ArmedAction.cpp
        firing/LoginArming.cpp firing/TriggerSet.cpp firing/StartPreview.cpp
        firing/QuietTrigger.cpp firing/ActivityGauges.cpp firing/ExitTrigger.cpp firing/IdleTrigger.cpp
        firing/ActionRunner.cpp
        cli/SingleInstance.cpp storage/DataFolder.cpp storage/SettingsFileCheck.cpp storage/IniFileIo_posix.cpp
        platform/linux/PrivateFolder.cpp platform/linux/InstanceLock.cpp platform/linux/MprisPlayback.cpp
        platform/TimeLimits.cpp
    )
    status=0
    for file in "${recent[@]}"; do
        python3 "$here/mutants.py" "$file" "$@" || status=1
    done
    exit $status
fi
exec python3 "$here/mutants.py" "$@"
