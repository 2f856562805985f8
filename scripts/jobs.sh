# Sets `jobs`, the number of parallel build jobs: CAL_JOBS when set and not empty (a whole
# number from 1 to 256), else the cores up to 4, as the machine may be shared. A bad
# CAL_JOBS ends the script with one line on standard error and exit status 2.
set_parallel_jobs() {
  if [ -z "${CAL_JOBS:-}" ]; then
    jobs=$(nproc)
    [ "$jobs" -gt 4 ] && jobs=4
    return 0
  fi
  case "$CAL_JOBS" in
    '' | *[!0-9]*) ;;  # not a whole number
    *)
      if [ ${#CAL_JOBS} -le 3 ] && [ $((10#$CAL_JOBS)) -ge 1 ] && [ $((10#$CAL_JOBS)) -le 256 ]; then
        jobs=$((10#$CAL_JOBS))
        return 0
      fi
      ;;
  esac
  echo "${0##*/}: CAL_JOBS must be a whole number from 1 to 256, not '$CAL_JOBS'" >&2
  exit 2
}
