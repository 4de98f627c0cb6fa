# Body of the installed launcher (scripts/install writes the shebang and `root` above it).
# Starts the version `current` names; when `current` names nothing this script may run (missing,
# a directory, a path that is not "versions/<plain version>" or a version not installed properly),
# it starts `good` instead, else the newest installed version, points `current` at it, and tells
# the client; started so in an update's handover, it gets none of the handover, and the client
# that ran the update sees the new version fail. A version other than the last that ran well
# (`good`) runs on trial: it becomes good once it has said it is up and then run for
# ORVIX_TRIAL_SECONDS (60). Should it end before that, by a crash or by any exit it was not asked
# for, `current` goes back to `good` (when that is missing, unreadable or no longer installed: to
# the newest installed version older than the one on trial, else the newest other, which is good
# from then on), a note for the client is left in `undone`, and that version starts instead.
# The trial counts from "up" alone: a version that never says it is up never becomes good, however
# long it runs, so the updater's own limit for "up" and the trial cannot cross. Nor does it wait
# for "up" forever: a version that has not said it is up ORVIX_UP_LIMIT_SECONDS (60, the updater's
# own limit) after this script started it is ended (TERM, then KILL after a grace) and gone back
# from as from a crash; the updater that started it may be gone by then. A TERM, INT or HUP to
# this script before "up" ends the version and goes back from it too, and then starts nothing.
# The client tells this script through marks in a directory made for each run and named in
# ORVIX_TRIAL_MARKS: "up" once it is up, "quit" when it was asked to quit, each holding its process
# id. The directory is in the user's runtime folder, in memory, so that a full disk stops no watch
# (in the layout when there is no such folder). A version on trial runs in a process group of its
# own, and when it fails, what it started goes with it. This script tells the client it starts in
# ORVIX_LAUNCHER_NOTE: "undone <version>" when it went back from that version (also left in
# `undone`, which a full disk may refuse), "damaged" when `current` named nothing it may run.
# Nothing outside the layout's versions runs, and no link in it is followed.
set -u
PATH=/usr/bin:/bin
plain='^[0-9]{1,6}(\.[0-9]{1,6}){0,3}$'
trial=${ORVIX_TRIAL_SECONDS:-60}
[[ $trial =~ ^[0-9]{1,5}$ ]] || trial=60
up_limit=${ORVIX_UP_LIMIT_SECONDS:-60}
[[ $up_limit =~ ^[0-9]{1,5}$ ]] || up_limit=60
# How long a version, or what it left, has to end once asked before it is killed.
grace=10
unset ORVIX_TRIAL_MARKS ORVIX_LAUNCHER_NOTE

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

# Whether plain version $1 is newer than plain version $2.
newer() {
  local a=$1. b=$2. x y
  while [ -n "$a$b" ]; do
    x=${a%%.*} y=${b%%.*}
    a=${a#*.} b=${b#*.}
    x=$((10#${x:-0})) y=$((10#${y:-0}))
    if ((x != y)); then
      ((x > y))
      return
    fi
  done
  return 1
}

# Where a failed trial goes back to: `good` while it is installed, else the newest installed
# version older than the one on trial (the one it replaced, which the layout keeps), else the
# newest other one.
way_back() {
  local dir v older='' newest=''
  if [ -n "$good" ] && [ "$good" != "$current" ] && binary_of "$good" >/dev/null; then
    printf '%s' "$good"
    return 0
  fi
  for dir in "$root"/versions/*; do
    v=${dir##*/}
    if ! [[ $v =~ $plain ]] || [ "$v" = "$current" ] || ! binary_of "$v" >/dev/null; then
      continue
    fi
    if newer "$current" "$v"; then
      if [ -z "$older" ] || newer "$v" "$older"; then older=$v; fi
    elif [ -z "$newest" ] || newer "$v" "$newest"; then
      newest=$v
    fi
  done
  v=${older:-$newest}
  [ -n "$v" ] || return 1
  printf '%s' "$v"
}

# The newest version installed properly.
newest_installed() {
  local dir v newest=''
  for dir in "$root"/versions/*; do
    v=${dir##*/}
    if [[ $v =~ $plain ]] && binary_of "$v" >/dev/null && { [ -z "$newest" ] || newer "$v" "$newest"; }; then
      newest=$v
    fi
  done
  [ -n "$newest" ] || return 1
  printf '%s' "$newest"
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

# When process $1 started (clock ticks since boot), while it is alive and not a zombie: the kernel
# gives a gone process's id to another one, which started later.
start_of() {
  local stat i
  { IFS= read -r stat <"/proc/$1/stat"; } 2>/dev/null || return 1
  stat=${stat##*) }
  [ "${stat:0:1}" != Z ] || return 1
  # The start is the twentieth field after the name.
  for ((i = 1; i < 20; i++)); do
    stat=${stat#* }
  done
  printf '%s' "${stat%% *}"
}

# Alive and not a zombie.
running() {
  local stat
  { IFS= read -r stat <"/proc/$1/stat"; } 2>/dev/null || return 1
  stat=${stat##*) }
  [ "${stat:0:1}" != Z ]
}

# Hundredths of a second since boot, in `clock`: it neither jumps with the wall clock nor rounds
# to whole seconds.
tick() {
  local up rest
  IFS=' ' read -r up rest </proc/uptime
  clock=$((10#${up%.*} * 100 + 10#${up#*.}))
}

# Waits $1 seconds on a pipe nothing writes to (fd 4): no process is started for it, and a signal
# this script traps is handled at once. Should the pipe be missing, it sleeps.
pause() {
  read -r -t "$1" -u 4 _ 2>/dev/null || (($? > 128)) || sleep "$1"
}

# Waits a moment after a look: a fifth of a second for the first minute from tick $1, then a few
# seconds, as what is awaited cannot come soon.
pace() {
  if ((clock - $1 >= 6000)); then
    pause 5
  else
    pause 0.2
  fi
}

# Whole seconds since the client started.
seconds_on_trial() {
  tick
  printf '%s' "$(((clock - started) / 100))"
}

# Whether a process of the client's group is alive, zombies aside: what it started and left.
group_alive() {
  local f stat state
  kill -0 -- "-$child" 2>/dev/null || return 1
  for f in /proc/[0-9]*/stat; do
    { IFS= read -r stat <"$f"; } 2>/dev/null || continue
    # After the name: state, parent, process group.
    stat=${stat##*) }
    state=${stat%% *}
    stat=${stat#* }
    stat=${stat#* }
    if [ "$state" != Z ] && [ "${stat%% *}" = "$child" ]; then
      return 0
    fi
  done
  return 1
}

# Ends what the client's group still holds (a child deaf to TERM, one holding the updater's
# handover socket): TERM, then KILL once the grace is over.
end_group() {
  local since
  group_alive || return 0
  kill -TERM -- "-$child" 2>/dev/null
  tick
  since=$clock
  while group_alive; do
    tick
    if ((clock - since >= grace * 100)); then
      kill -KILL -- "-$child" 2>/dev/null
      return 0
    fi
    pause 0.2
  done
}

# Removes the marks directories in folder $1 named $2<pid>-… of launchers that were killed.
clear_stale() {
  local dir name
  for dir in "$1/$2"*; do
    name=${dir##*/}
    if [[ ${name#"$2"} =~ ^([0-9]{1,9})- ]] && [ ! -L "$dir" ] && [ -d "$dir" ] \
      && ! running "${BASH_REMATCH[1]}"; then
      rm -rf -- "$dir"
    fi
  done
}

# Whether the child left mark $1: a file of this run's own directory holding the child's id.
marked() {
  local pid=
  [ ! -L "$marks/$1" ] && [ -f "$marks/$1" ] || return 1
  IFS= read -r -n 16 pid <"$marks/$1" || [ -n "$pid" ] || return 1
  [ "$pid" = "$child" ]
}

# The updater's handover (descriptor 3, named by --handover-fd, and --wait-pid) is for the version
# `current` names alone: any other version starts with the agent's own arguments, in `rest`.
rest=()
handover=
predecessor=
predecessor_start=
skip=
for arg in "$@"; do
  if [ "$skip" = --wait-pid ] && [[ $arg =~ ^[0-9]{1,9}$ ]]; then
    predecessor=$arg
    predecessor_start=$(start_of "$arg") || predecessor=
  fi
  if [ -n "$skip" ]; then
    skip=
    continue
  fi
  case "$arg" in
    --handover-fd) skip=$arg handover=1 ;;
    --wait-pid) skip=$arg ;;
    *) rest+=("$arg") ;;
  esac
done

good=$(read_version "$root/good") || good=
if ! current=$(current_version) || ! binary=$(binary_of "$current"); then
  # Nothing `current` names runs: the version that ran well does, else the newest one there is,
  # and `current` names it from now on (a directory in its place stays, and is not run).
  if [ -n "$good" ] && binary=$(binary_of "$good"); then
    current=$good
  elif ! current=$(newest_installed) || ! binary=$(binary_of "$current"); then
    die "no installed version in $root"
  fi
  switch_to "$current" || printf 'orvix-dialer: cannot point current at %s\n' "$current" >&2
  printf 'orvix-dialer: current names no installed version; starting %s\n' "$current" >&2
  if ! { [ $# = 1 ] && { [ "$1" = --version ] || [ "$1" = --self-check ]; }; }; then
    export ORVIX_LAUNCHER_NOTE=damaged
  fi
  # Not the new version an update asked for: the socket closes here, so the client that asked sees
  # it fail and stays, as for a new version that ended before it was up.
  if [ -n "$handover" ]; then
    exec 3<&-
  fi
  exec "$binary" "${rest[@]}"
fi
# Answered by the binary alone: nothing to keep on trial.
if [ $# = 1 ] && { [ "$1" = --version ] || [ "$1" = --self-check ]; }; then
  exec "$binary" "$1"
fi
if [ "$good" = "$current" ] || ! way_back >/dev/null; then
  exec "$binary" "$@"
fi

# The marks of launchers that were killed go with them. This run's go to the runtime folder when
# it is a folder of this user's, else to the layout.
runtime=${XDG_RUNTIME_DIR:-}
marks=
if [[ $runtime == /* ]] && [ ! -L "$runtime" ] && [ -d "$runtime" ] && [ -O "$runtime" ]; then
  clear_stale "$runtime" orvix-dialer-trial-
  marks=$(mktemp -d -- "$runtime/orvix-dialer-trial-$$-XXXXXX") || marks=
fi
clear_stale "$root" .trial-
if [ -z "$marks" ] && ! marks=$(mktemp -d -- "$root/.trial-$$-XXXXXX"); then
  printf 'orvix-dialer: cannot keep version %s on trial; it starts unwatched\n' "$current" >&2
  exec "$binary" "$@"
fi

# On trial. The trap is set before the client starts, so that no signal ends this script and
# leaves the client behind. It sets a flag and passes the signal on, no more: one that ran a
# `read` would end the timeout of the `read` it interrupts.
stopping=0
child=
trap 'stopping=1; [ -z "$child" ] || kill -TERM "$child" 2>/dev/null' TERM INT HUP
tick
started=$clock
# In a process group of its own, so that what it starts can be ended with it; its input as a
# job's without job control has it.
set -m
ORVIX_TRIAL_MARKS=$marks "$binary" "$@" </dev/null &
child=$!
set +m
# A signal that came while the client started.
[ "$stopping" = 0 ] || kill -TERM "$child" 2>/dev/null
# The handover socket stays with the client alone: the updater sees it close when the client ends.
exec 3<&-
# Opened after the client started, so that it stays this script's own.
{ exec 4<> <(:); } 2>/dev/null || exec 4<&-

passed=0
up=
# When this script asked the client to end before it was up (a signal, or not up in time); the
# grace to end counts from then.
ending=
late=
while kill -0 "$child" 2>/dev/null; do
  tick
  if [ -z "$up" ] && [ -z "$ending" ] && marked up; then
    up=$clock
  fi
  if [ -n "$up" ] && ((clock - up >= trial * 100)); then
    passed=1
    if [ "$(current_version)" = "$current" ]; then
      write_note "$root/good" "$current"
    fi
    break
  fi
  if [ -z "$up" ] && [ -z "$ending" ]; then
    if [ "$stopping" = 1 ]; then
      ending=$clock
    elif ((clock - started >= up_limit * 100)); then
      late=1
      ending=$clock
      kill -TERM "$child" 2>/dev/null
    fi
  elif [ -n "$ending" ] && ((clock - ending >= grace * 100)); then
    kill -KILL -- "-$child" 2>/dev/null
  fi
  # Once up, the trial's end is near, as is the end of a client asked to end; before that, not up
  # after a minute, it cannot end soon.
  if [ -n "$up" ] || [ -n "$ending" ]; then
    pause 0.2
  else
    pace "$started"
  fi
done
while :; do
  wait "$child"
  status=$?
  kill -0 "$child" 2>/dev/null || break
done
# Stopped before it said it was up, should the client have ended before a look above.
if [ "$stopping" = 1 ] && [ -z "$up" ] && [ -z "$ending" ] && ! marked up; then
  ending=$clock
fi
# Asked to end here before it was up, the client may well say it was asked to quit: it goes all
# the same.
asked=0
if [ -z "$ending" ] && marked quit; then
  asked=1
fi
rm -rf -- "$marks"
if [ "$passed" = 1 ] || { [ "$stopping" = 1 ] && [ -z "$ending" ]; } \
  || { [ "$status" = 0 ] && [ "$asked" = 1 ]; }; then
  exit "$status"
fi

# Failed early: it crashed, ended without being asked to, was not up in time, or this script was
# stopped before it was up. What it started goes first: a child holding the updater's handover
# socket would keep the client that started this waiting. That client, should it still be there,
# switches back itself: once `current` has moved, nothing is left to do.
end_group
if [ -n "$predecessor" ]; then
  tick
  since=$clock
  while [ "$(current_version)" = "$current" ] && [ "$(start_of "$predecessor")" = "$predecessor_start" ]; do
    tick
    pace "$since"
  done
fi
[ "$(current_version)" = "$current" ] || exit "$status"
# Read again: what the layout holds now is what can still start.
good=$(read_version "$root/good") || good=
if ! back=$(way_back) || ! previous=$(binary_of "$back"); then
  printf 'orvix-dialer: version %s ended (status %s) after %s s; %s, so %s stays\n' \
    "$current" "$status" "$(seconds_on_trial)" \
    "${good:+$good is no longer installed and }no other version is installed" "$current" >&2
  exit "$status"
fi
# A full disk may keep `current` as it is and refuse the note: the version gone back to starts
# all the same, and is told in its environment.
went="switched back to"
if ! switch_to "$back"; then
  went="current could not be switched; starting"
fi
write_note "$root/undone" "$current" || true
# Gone back to in place of a `good` that was lost: what ran before the new version is good again.
if [ "$back" != "$good" ]; then
  write_note "$root/good" "$back" || true
fi
how="status $status"
[ "$status" != 0 ] || how="status 0, not asked to quit"
if [ -n "$late" ]; then
  how="not up within $up_limit s"
elif [ -n "$ending" ]; then
  how="stopped before it was up"
fi
printf 'orvix-dialer: version %s ended (%s) after %s s — %s %s\n' \
  "$current" "$how" "$(seconds_on_trial)" "$went" "$back" >&2
# Stopped: the version gone back to starts with the next start, not now.
[ "$stopping" = 0 ] || exit "$status"
exec 4<&-
export ORVIX_LAUNCHER_NOTE="undone $current"
exec "$previous" "${rest[@]}"
