# Body of the installed launcher (scripts/install writes the shebang and `root` above it).
# Starts the version `current` names. A version the updater has just switched to runs on trial
# until it has run for ORVIX_TRIAL_SECONDS (60): should it exit abnormally before, `current` goes
# back to the last version that ran well (`good`) if that is still installed, a note for the
# client is left in `undone`, and that version starts instead. Nothing outside the layout runs,
# and no link in it is followed.
set -u
PATH=/usr/bin:/bin
plain='^[0-9]{1,6}(\.[0-9]{1,6}){0,3}$'
trial=${ORVIX_TRIAL_SECONDS:-60}
[[ $trial =~ ^[0-9]{1,5}$ ]] || trial=60

die() {
  printf 'orvix-dialer: %s\n' "$1" >&2
  exit 127
}

# The version `current` names: only "versions/<plain version>", read as text, never followed.
current_version() {
  local target
  target=$(readlink -- "$root/current") || return 1
  [[ $target == versions/* ]] || return 1
  target=${target#versions/}
  [[ $target =~ $plain ]] || return 1
  printf '%s' "$target"
}

# A version's binary, when each step of its path is a real directory or file of the layout.
binary_of() {
  local dir=$root/versions/$1
  [ ! -L "$root/versions" ] && [ -d "$root/versions" ] || return 1
  [ ! -L "$dir" ] && [ -d "$dir" ] && [ ! -L "$dir/bin" ] && [ -d "$dir/bin" ] || return 1
  [ ! -L "$dir/bin/orvix-dialer" ] && [ -f "$dir/bin/orvix-dialer" ] && [ -x "$dir/bin/orvix-dialer" ] \
    || return 1
  printf '%s' "$dir/bin/orvix-dialer"
}

# A plain version from a small file of the layout's own.
read_version() {
  local v=
  [ ! -L "$1" ] && [ -f "$1" ] || return 1
  IFS= read -r -n 32 v <"$1" || [ -n "$v" ] || return 1
  [[ $v =~ $plain ]] || return 1
  printf '%s' "$v"
}

# Written to a new file and renamed over the name: never through a link planted there.
write_note() {
  local tmp
  tmp=$(mktemp -- "$root/.note-XXXXXX") || return 1
  if printf '%s\n' "$2" >"$tmp" && mv -fT -- "$tmp" "$1"; then
    return 0
  fi
  rm -f -- "$tmp"
  return 1
}

# A new link renamed over `current`: readers see the old or the new one, never none.
switch_to() {
  local dir ok=1
  dir=$(mktemp -d -- "$root/.switch-XXXXXX") || return 1
  if ln -s -- "versions/$1" "$dir/current" && mv -fT -- "$dir/current" "$root/current"; then
    ok=0
  fi
  rm -rf -- "$dir"
  return "$ok"
}

# Alive and not a zombie.
running() {
  local stat
  { IFS= read -r stat <"/proc/$1/stat"; } 2>/dev/null || return 1
  stat=${stat##*) }
  [ "${stat:0:1}" != Z ]
}

current=$(current_version) || die "no installed version in $root"
binary=$(binary_of "$current") || die "version $current is not installed properly"
good=$(read_version "$root/good") || good=
previous=
if [ -n "$good" ] && [ "$good" != "$current" ]; then
  previous=$(binary_of "$good") || previous=
fi
if [ -z "$previous" ]; then
  exec "$binary" "$@"
fi

# On trial. The updater's handover is for the new version only; the one switched back to starts
# afresh with the rest of the arguments, once the client that started this one has gone.
rest=()
predecessor=
skip=
for arg in "$@"; do
  if [ "$skip" = --wait-pid ] && [[ $arg =~ ^[0-9]{1,9}$ ]]; then
    predecessor=$arg
  fi
  if [ -n "$skip" ]; then
    skip=
    continue
  fi
  case "$arg" in
    --handover-fd | --wait-pid) skip=$arg ;;
    *) rest+=("$arg") ;;
  esac
done

start=$SECONDS
"$binary" "$@" &
child=$!
# The handover socket stays with the client alone: the updater sees it close when the client ends.
exec 3<&-
stopping=0
trap 'stopping=1; kill -TERM "$child" 2>/dev/null' TERM INT HUP

passed=0
while kill -0 "$child" 2>/dev/null; do
  if ((SECONDS - start >= trial)); then
    passed=1
    if [ "$(current_version)" = "$current" ]; then
      write_note "$root/good" "$current"
    fi
    break
  fi
  sleep 0.2
done
while :; do
  wait "$child"
  status=$?
  kill -0 "$child" 2>/dev/null || break
done
if [ "$passed" = 1 ] || [ "$status" = 0 ] || [ "$stopping" = 1 ]; then
  exit "$status"
fi

# Failed early. A client that is still there (the one that started this) switches back itself.
if [ -n "$predecessor" ]; then
  while running "$predecessor"; do
    sleep 0.2
  done
fi
[ "$(current_version)" = "$current" ] || exit "$status"
# Removed while this one ran: switching to it would leave nothing that starts.
if ! previous=$(binary_of "$good"); then
  printf 'orvix-dialer: version %s ended (status %s) after %s s; %s is no longer installed, so %s stays\n' \
    "$current" "$status" "$((SECONDS - start))" "$good" "$current" >&2
  exit "$status"
fi
switch_to "$good" || die "version $current failed and $good could not be restored"
write_note "$root/undone" "$current" || true
printf 'orvix-dialer: version %s ended (status %s) after %s s — switched back to %s\n' \
  "$current" "$status" "$((SECONDS - start))" "$good" >&2
exec "$previous" "${rest[@]}"
