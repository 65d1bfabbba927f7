# Sourced by the scripts that build packages, so that the same commit gives the same bytes:
# files are made with the umask 022 whatever the caller's is, and SOURCE_DATE_EPOCH, the time
# that the time stamps in the packages take, is exported as the last commit's time unless the
# caller has set it.
umask 022
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  SOURCE_DATE_EPOCH=$(git log -1 --format=%ct 2>/dev/null) || SOURCE_DATE_EPOCH=
  if [ -z "$SOURCE_DATE_EPOCH" ]; then
    echo "$(basename "$0" .sh): no commit to take the time from; set SOURCE_DATE_EPOCH" >&2
    exit 1
  fi
fi
export SOURCE_DATE_EPOCH
