#!/usr/bin/env bash
# Mutation check: makes small changes to one source file, one at a time,
# and reports the ones its tests do not notice. A developer's tool; it
# builds in build-mutants/, never in build/, and puts the file back however
# it ends. Run with --help for the options.
#   scripts/mutants.sh FILE [SUITE] [--max-mutants N] [--max-seconds S] ...
set -euo pipefail
exec python3 "$(dirname "$0")/mutants.py" "$@"
