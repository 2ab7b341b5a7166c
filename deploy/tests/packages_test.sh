#!/usr/bin/env bash
# Builds the two Debian packages from the build tree, installs them with dpkg, checks their
# files and validators, starts the installed server the way its unit does (an unprivileged user,
# no display, the unit's environment, options file and limits) and the installed game as an
# ordinary player with an empty home on a private X server, sees the server count the player,
# moves the server to another port through its options file, rotates its log, runs it as the
# unit's hardening allows it to (the system calls it makes, its capabilities, no writable code),
# scores the unit with `systemd-analyze security`, finds an operator's `systemctl disable` kept
# through a reinstallation, then purges both packages and finds the file system as it was.
#
#   packages_test.sh <build dir> <screenshot file>
# Runs in a network namespace of its own, so the server's fixed port is free. Exit 77: skipped.
set -euo pipefail

build=$1 screenshot=$2
skip() { echo "SKIPPED: $*"; exit 77; }

if [ -z "${FIAR_PACKAGES_TEST_INSIDE:-}" ]; then
  [ "$(id -u)" -eq 0 ] || skip "installing packages needs root"
  for tool in cpack dpkg desktop-file-validate appstreamcli systemd-analyze Xvfb xdotool \
              import setpriv prlimit unshare nsenter ss logrotate strace pgrep deb-systemd-helper; do
    command -v "$tool" >/dev/null || skip "$tool is not installed (scripts/setup.sh lists it)"
  done
  unshare -n true 2>/dev/null || skip "no network namespace can be made here"
  if dpkg-query -W five-in-a-row five-in-a-row-server >/dev/null 2>&1; then
    skip "the packages are installed on this machine already; the test would remove them"
  fi
  # The machine's namespace stays at hand on descriptor 9 for the X server (see below).
  exec 9</proc/self/ns/net
  exec env FIAR_PACKAGES_TEST_INSIDE=1 unshare -n "$0" "$@"
fi

ip link set lo up
work=$(mktemp -d /tmp/fiar-packages-XXXXXX)
chmod 755 "$work"
server_uid=61184 player_uid=61185  # like the user systemd's DynamicUser= makes up
server_pid="" game_pid="" x_pid=""
log=/var/log/five-in-a-row/Log.txt

fail() { echo "FAILED: $*" >&2; exit 1; }
cleanup() {
  for pid in $game_pid $server_pid $x_pid; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  dpkg --purge five-in-a-row five-in-a-row-server >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT

# Names only: what the packages leave behind, not what other programs change in files. Of
# /var/log only what is ours, since a running system's journals come and go.
snapshot() {
  { find /usr /etc /var/lib/dpkg/info -xdev; find /var/log -name '*five-in-a-row*'; } 2>/dev/null | sort
}
snapshot >"$work/before"

# ---- build and install -----------------------------------------------------------------------
cmake --build "$build" --target board_client match_server Chronicle >/dev/null || fail "build failed"
(cd "$build" && cpack -G DEB -B "$work/dist" >/dev/null 2>&1) || fail "cpack failed"
debs=("$work"/dist/*.deb)
[ ${#debs[@]} -eq 2 ] || fail "expected two packages, got: ${debs[*]}"
for deb in "${debs[@]}"; do
  dpkg-deb -f "$deb" Depends | grep -q 'libqt6widgets6' || fail "$deb: no library dependencies"
  dpkg-deb -f "$deb" Version | grep -qx '[0-9][0-9.]*' || fail "$deb: no version"
done
dpkg -i "${debs[@]}" >/dev/null || fail "dpkg -i failed"

# ---- files and validators --------------------------------------------------------------------
server_dir=/usr/libexec/five-in-a-row
unit=/usr/lib/systemd/system/five-in-a-row-server.service
defaults=/etc/default/five-in-a-row-server
for file in /usr/bin/board_client $server_dir/match_server $server_dir/libChronicle.so \
            $server_dir/libmatch_server_window.so $unit $defaults \
            /usr/share/applications/org.fiar.FiveInARow.desktop \
            /usr/share/metainfo/org.fiar.FiveInARow.metainfo.xml \
            /etc/xdg/five-in-a-row/SConfig.ini; do
  [ -f "$file" ] || fail "$file is not installed"
done
[ "$(readlink $server_dir/Log.txt)" = $log ] || fail "Log.txt beside the server is no link to $log"
[ "$(readlink -f /usr/bin/match_server)" = $server_dir/match_server ] || fail "no match_server in /usr/bin"
for size in 16 22 24 32 48 64 128 256; do
  icon=/usr/share/icons/hicolor/${size}x${size}/apps/org.fiar.FiveInARow.png
  [ "$(identify -format '%wx%h' "$icon")" = "${size}x${size}" ] || fail "$icon is not ${size}x${size}"
done
dpkg-query -W -f='${Conffiles}' five-in-a-row | grep -q /etc/xdg/five-in-a-row/SConfig.ini ||
  fail "the game's default settings are no conffile"
dpkg-query -W -f='${Conffiles}' five-in-a-row-server | grep -q $defaults ||
  fail "the server's options file is no conffile"
desktop-file-validate /usr/share/applications/org.fiar.FiveInARow.desktop || fail "desktop entry"
appstreamcli validate --no-net /usr/share/metainfo/org.fiar.FiveInARow.metainfo.xml >/dev/null ||
  fail "AppStream data: $(appstreamcli validate --no-net /usr/share/metainfo/*.xml)"
systemd-analyze verify $unit || fail "systemd-analyze verify $unit"
# Exposure 0 (locked down) to 10 (wide open); the network stays open, so it cannot be 0.
exposure=$(systemd-analyze security --offline=true $unit 2>/dev/null |
           sed -n 's/.*Overall exposure level for .*: \([0-9.]*\) .*/\1/p')
echo "systemd-analyze security: $exposure"
awk -v e="$exposure" 'BEGIN { exit !(e != "" && e <= 2.5) }' || fail "the unit's exposure is $exposure, above 2.5"
logrotate -d /etc/logrotate.d/five-in-a-row-server >"$work/logrotate-d.out" 2>&1 ||
  fail "logrotate -d refuses the package's file: $(cat "$work/logrotate-d.out")"
! grep -qi error "$work/logrotate-d.out" || fail "logrotate -d: $(cat "$work/logrotate-d.out")"
# Enabled on the first installation, as Debian's own services are.
wants=/etc/systemd/system/multi-user.target.wants/five-in-a-row-server.service
[ -L $wants ] || fail "the first installation did not enable the service"

# Where systemd runs, the package has started the service: it must be up. It is stopped then,
# so that the run below is the only writer of the log.
if [ -d /run/systemd/system ]; then
  for _ in $(seq 50); do systemctl -q is-active five-in-a-row-server && break; sleep 0.1; done
  systemctl -q is-active five-in-a-row-server || fail "the service did not start: $(systemctl status five-in-a-row-server)"
  systemctl stop five-in-a-row-server
fi

# ---- the server as its unit starts it ----------------------------------------------------------
unit_value() { sed -n "s/^$1=//p" $unit; }
for setting in DynamicUser=yes Restart=on-failure NoNewPrivileges=yes ProtectSystem=strict \
               ProtectHome=yes PrivateTmp=yes LogsDirectory=five-in-a-row; do
  grep -qx "$setting" $unit || fail "the unit lacks $setting"
done
[ "$(unit_value LimitNOFILE)" -ge 20000 ] || fail "LimitNOFILE below tens of thousands"
[ "$(unit_value EnvironmentFile)" = "-$defaults" ] || fail "the unit does not read $defaults"
# What LogsDirectory= makes: the log directory, owned by the service's user.
install -d -o $server_uid -g $server_uid /var/log/five-in-a-row
# The unit's descriptor limit, unless this machine's hard limit (a container's) is lower.
descriptors=$(unit_value LimitNOFILE)
[ "$(ulimit -Hn)" = unlimited ] || [ "$(ulimit -Hn)" -ge "$descriptors" ] || descriptors=$(ulimit -Hn)
# ExecStart with the options file's variables split into words, as systemd does.
start_as_unit() {
  local command
  command=$(set -a && . $defaults && eval "printf '%s\n' $(unit_value ExecStart)")
  mapfile -t command <<<"$command"
  prlimit --nofile="$descriptors" -- \
    setpriv --reuid=$server_uid --regid=$server_uid --clear-groups --no-new-privs \
    env -i PATH=/usr/bin:/bin "${command[@]}" >"$work/server.out" 2>&1 &
  server_pid=$!
}
# The sockets of the network the server runs in: the test's own, or the service's.
server_net=()
listens_on() { "${server_net[@]}" ss -Hltn "src ${2:-0.0.0.0}:$1" | grep -q .; }
wait_listening() {
  for _ in $(seq 100); do listens_on "$@" && break; sleep 0.1; done
  listens_on "$@" || fail "the server does not listen on $*: $(cat "$work/server.out")"
}
start_as_unit
wait_listening 19730

# ---- the game as an ordinary player with an empty home ---------------------------------------
install -d -o $player_uid -g $player_uid "$work/home"
# In the machine's namespace, where every test's X server is: an X server chooses its display by
# the socket names it can take, and names taken in another namespace are not seen from this one.
nsenter --net=/proc/self/fd/9 Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp \
  3>"$work/display" 2>/dev/null &
x_pid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
display=:$(cat "$work/display")
setpriv --reuid=$player_uid --regid=$player_uid --clear-groups \
  env -i PATH=/usr/bin:/bin HOME="$work/home" DISPLAY="$display" board_client \
  >"$work/game.out" 2>&1 &
game_pid=$!
online_one=$(printf '\xB5\xB1\xC7\xB0\xD4\xDA\xCF\xDF\xC8\xCB\xCA\xFD\xA3\xBA1 \xC8\xCB')  # 当前在线人数：1 人
for _ in $(seq 150); do grep -qaF "$online_one" $log 2>/dev/null && break; sleep 0.1; done
grep -qaF "$online_one" $log || fail "the server logged no player in $log: $(cat "$work/game.out")"
window=""
for _ in $(seq 100); do
  window=$(DISPLAY=$display xdotool search --onlyvisible --class board_client 2>/dev/null | head -1) || true
  [ -n "$window" ] && break
  sleep 0.1
done
[ -n "$window" ] || fail "no game window"
DISPLAY=$display xdotool getwindowname "$window" | grep -q '^五子棋' || fail "the window is not the game's"
sleep 1  # the board paints after the window maps
DISPLAY=$display import -window root "$screenshot"

config="$work/home/.config/five-in-a-row"
cmp -s "$config/SConfig.ini" /etc/xdg/five-in-a-row/SConfig.ini ||
  fail "the player's SConfig.ini is not the packaged default"
[ -s "$config/背景2.png" ] || fail "no background picture in $config"
[ "$(stat -c %a "$config")" = 700 ] || fail "$config is not private"
[ ! -e /usr/bin/SConfig.ini ] && [ ! -e "/usr/bin/背景2.png" ] || fail "the game wrote beside itself"
kill "$game_pid" "$server_pid"
wait "$game_pid" "$server_pid" 2>/dev/null || true
game_pid="" server_pid=""

# The operator moves the service to another port in its options file, and a restart takes it.
sed -i 's/^FIAR_SERVER_OPTIONS=.*/FIAR_SERVER_OPTIONS="--port 19731 --listen 127.0.0.1"/' $defaults
if [ -d /run/systemd/system ]; then
  systemctl restart five-in-a-row-server
  server_net=(nsenter -t "$(systemctl show -P MainPID five-in-a-row-server)" -n)
else
  start_as_unit
fi
wait_listening 19731 127.0.0.1
! listens_on 19731 || fail "the server listens on every address, not on 127.0.0.1 only"
! listens_on 19730 || fail "the server still listens on 19730"
# The installed game finds the moved service when told where (its own SConfig.ini still says
# 19730, and is left as it is).
players_before=$(grep -caF "$online_one" $log)
run_game() {
  "${server_net[@]}" setpriv --reuid=$player_uid --regid=$player_uid --clear-groups \
    env -i PATH=/usr/bin:/bin HOME="$work/home" DISPLAY="$display" board_client "$@" \
    >"$work/game.out" 2>&1 &
  game_pid=$!
}
run_game --server 127.0.0.1:19731
for _ in $(seq 150); do [ "$(grep -caF "$online_one" $log)" -gt "$players_before" ] && break; sleep 0.1; done
[ "$(grep -caF "$online_one" $log)" -gt "$players_before" ] ||
  fail "the game did not reach the server on 19731: $(cat "$work/game.out")"
cmp -s "$config/SConfig.ini" /etc/xdg/five-in-a-row/SConfig.ini || fail "the game rewrote SConfig.ini"
# The server counts the player at accept; the game notes the server once it learns it connected.
for _ in $(seq 100); do grep -q '127.0.0.1:19731' "$config/board_client.ini" 2>/dev/null && break; sleep 0.1; done
grep -q '127.0.0.1:19731' "$config/board_client.ini" || fail "the game did not remember the server"
kill "$game_pid"; wait "$game_pid" 2>/dev/null || true; game_pid=""
if [ -d /run/systemd/system ]; then
  systemctl stop five-in-a-row-server
else
  kill "$server_pid"; wait "$server_pid" 2>/dev/null || true; server_pid=""
fi

# ---- the log rotated under a running server ---------------------------------------------------
# The writer opens, appends and closes for every entry: after a rotation the next entry makes a
# new Log.txt, and the old one keeps what came before, whole.
sed -i 's/^FIAR_SERVER_OPTIONS=.*/FIAR_SERVER_OPTIONS=""/' $defaults
start_as_unit
wait_listening 19730
logrotate -f -s "$work/logrotate.state" /etc/logrotate.d/five-in-a-row-server ||
  fail "logrotate could not rotate the log"
[ -f $log.1 ] && [ ! -e $log ] || fail "the log was not rotated: $(ls -l /var/log/five-in-a-row)"
exec 3<>/dev/tcp/127.0.0.1/19730
for _ in $(seq 50); do grep -qaF "$online_one" $log 2>/dev/null && break; sleep 0.1; done
grep -qaF "$online_one" $log || fail "no new Log.txt after the rotation"
[ "$(stat -c %u $log)" = $server_uid ] || fail "the new Log.txt is not the service's user's"
grep -qaF "$online_one" $log.1 || fail "the rotated log lost its entries"
exec 3<&-
kill "$server_pid"; wait "$server_pid" 2>/dev/null || true; server_pid=""

# ---- the server as the unit's hardening lets it run -------------------------------------------
# This machine runs no systemd, so the unit's sandbox cannot be started. What can be checked: the
# server, without any capability, plays a game under strace; every system call it made is one
# the unit's filter lets through, and it never asked for memory both writable and executable.
expand_filter() {  # every system call of a group, nested groups expanded
  systemd-analyze syscall-filter "$1" | sed -n 's/^ \+\([@a-z0-9_-]\+\)$/\1/p' |
    while read -r name; do case $name in @*) expand_filter "$name" </dev/null;; *) echo "$name";; esac; done
}
expand_filter @system-service | sort -u >"$work/allowed"
{ expand_filter @privileged; expand_filter @resources; } | sort -u >"$work/denied"
comm -23 "$work/allowed" "$work/denied" >"$work/filter"
(
  command=$(set -a && . $defaults && eval "printf '%s\n' $(unit_value ExecStart)")
  mapfile -t command <<<"$command"
  exec prlimit --nofile="$descriptors" -- strace -f -qq -o "$work/calls" \
    setpriv --reuid=$server_uid --regid=$server_uid --clear-groups --no-new-privs \
    --bounding-set=-all --inh-caps=-all env -i PATH=/usr/bin:/bin "${command[@]}"
) >"$work/server.out" 2>&1 &
server_pid=$!
wait_listening 19730
exec 3<>/dev/tcp/127.0.0.1/19730 4<>/dev/tcp/127.0.0.1/19730
printf 'NC:w:OK' >&3; sleep 0.2; printf 'NC:b:OK' >&4
timeout 5 head -c 10 <&4 >/dev/null || true  # ST:黑色:假
printf 'XQ:400:400' >&3
answer=$(timeout 5 head -c 12 <&4) || true
[ "$answer" = "DSXQ:400:400" ] || fail "no game under strace without capabilities: '$answer'"
exec 3<&- 4<&-
sleep 0.3
# The server is strace's child; strace ends with it.
kill "$(pgrep -P "$server_pid")"; wait "$server_pid" 2>/dev/null || true; server_pid=""
# The calls after setpriv's own exec of the server.
sed -n '/execve("[^"]*match_server"/,$p' "$work/calls" |
  sed -n 's/^[0-9]\+ \+\([a-z0-9_]\+\)(.*/\1/p' | sort -u >"$work/made"
[ -s "$work/made" ] || fail "strace saw no system call of the server"
outside=$(comm -23 "$work/made" "$work/filter" | tr '\n' ' ')
[ -z "$outside" ] || fail "the server made calls the unit's filter refuses: $outside"
! grep -E 'mprotect\(.*PROT_EXEC|mmap\(NULL.*PROT_WRITE\|PROT_EXEC' "$work/calls" ||
  fail "the server asked for writable code, which MemoryDenyWriteExecute= refuses"

# An operator who starts the server by hand without a display needs to know nothing either.
setpriv --reuid=$server_uid --regid=$server_uid --clear-groups env -i PATH=/usr/bin:/bin match_server \
  >"$work/by-hand.out" 2>&1 &
server_pid=$!
for _ in $(seq 100); do ss -Hltn 'sport = :19730' | grep -q . && break; sleep 0.1; done
ss -Hltn 'sport = :19730' | grep -q . || fail "match_server without a display: $(cat "$work/by-hand.out")"
kill "$server_pid"; wait "$server_pid" 2>/dev/null || true; server_pid=""

# ---- an operator's choice survives a reinstallation ---------------------------------------------
systemctl disable five-in-a-row-server.service >/dev/null 2>&1 || fail "systemctl disable failed"
[ ! -e $wants ] || fail "systemctl disable left $wants"
server_deb=$(ls "$work"/dist/five-in-a-row-server_*.deb)
dpkg -i "$server_deb" >/dev/null || fail "reinstalling the server failed"
[ ! -e $wants ] || fail "the reinstallation enabled the service the operator had disabled"

# ---- remove without a trace -------------------------------------------------------------------
dpkg --purge five-in-a-row five-in-a-row-server >/dev/null || fail "dpkg --purge failed"
snapshot >"$work/after"
diff "$work/before" "$work/after" || fail "the packages left the files above behind"
echo "installed, validated, connected and removed without a trace"
