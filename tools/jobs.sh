# Sourced by tools/test.sh and tools/run-sample.sh: $jobs is JOBS, or every core without it. A
# JOBS that is not a number of jobs stops the command before it installs or builds anything.
jobs=${JOBS:-$(nproc)}
if ! [[ "$jobs" =~ ^[1-9][0-9]*$ ]]; then
  echo "$(basename "$0"): JOBS must be a number of jobs from 1, not '$jobs'" >&2
  exit 2
fi
