#!/usr/bin/env bash
# What an open, idle desktop window costs: starts the app headless (its own
# Xvfb, a private session bus, private XDG folders), opens the window on a
# page through the intent command, lets it settle, then counts over a window
# of seconds the CPU ticks (utime+stime of /proc/<pid>/stat) and the wakeups
# (voluntary+nonvoluntary context switches summed over /proc/<pid>/task/*),
# with the wakeups per thread name.
#
#   bench/idle-window.sh BINARY PAGE [SECONDS] [SETTLE] [CPUS]
#   bench/idle-window.sh build/default/App/quillmere cpu 60 15 6,7
#
# PAGE is what `quillmere intent page` takes (overview, cpu, memory, disk...);
# "none" measures the app with its window closed (with no tray on the display
# the app opens its window at start, the Overview); "tray" starts lxqt-panel
# with only its status notifier tray first and measures the app in it, its
# window never opened; "xfce-tray" the same in xfce4-panel's notification
# area; "htop" measures Debian's htop
# in a pseudo terminal of its own as a baseline (BINARY is then ignored).
# CPUS pins the measured program with taskset. Everything it starts is ended
# by its pid.
set -euo pipefail

binary=${1:?binary}
page=${2:?page}
seconds=${3:-60}
settle=${4:-15}
cpus=${5:-}

work=$(mktemp -d /tmp/idle-window.XXXXXX)
pids=()
cleanup() {
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
        kill "${pids[i]}" 2>/dev/null || true
        wait "${pids[i]}" 2>/dev/null || true
    done
    rm -rf "$work"
}
trap cleanup EXIT

pin=()
if [[ -n $cpus ]]; then
    pin=(taskset -c "$cpus")
fi

# Counts of one process: "ticks" then "tid comm switches" lines.
snapshot() {
    local pid=$1
    awk '{ sub(/^.*\) /, ""); print "ticks", $12 + $13 }' "/proc/$pid/stat"
    for task in /proc/"$pid"/task/*; do
        local tid=${task##*/}
        local comm
        comm=$(tr ' ' '_' <"$task/comm" 2>/dev/null) || continue
        awk -v tid="$tid" -v comm="$comm" \
            '/^(non)?voluntary_ctxt_switches/ { n += $2 } END { print tid, comm, n }' \
            "$task/status" 2>/dev/null || true
    done
}

measure() {
    local pid=$1 label=$2
    sleep "$settle"
    snapshot "$pid" >"$work/before"
    sleep "$seconds"
    snapshot "$pid" >"$work/after"
    awk -v label="$label" -v seconds="$seconds" '
        FNR == NR { if ($1 == "ticks") t0 = $2; else { s0[$1] = $3 } next }
        $1 == "ticks" { t1 = $2; next }
        { d = $3 - ($1 in s0 ? s0[$1] : 0); total += d; byName[$2] += d; threads[$2]++ }
        END {
            scale = 60 / seconds
            printf "%s: %d ticks/min, %d wakeups/min\n", label, (t1 - t0) * scale, total * scale
            for (n in byName) printf "  %-24s %3d threads %8d wakeups/min\n", n, threads[n], byName[n] * scale | "sort -k3 -nr"
        }' "$work/before" "$work/after"
}

if [[ $page == htop ]]; then
    export HOME=$work TERM=xterm-256color
    # A pseudo terminal of its own; htop redraws every 1.5 s by default.
    # Its input is a pipe that stays open and silent, as a terminal no one
    # types into.
    mkfifo "$work/input"
    script -qfc "${pin[*]} htop" /dev/null >/dev/null 2>&1 <"$work/input" &
    pids+=($!)
    exec 3>"$work/input"
    sleep 2
    # This run's htop, not another one on the machine: the one under its
    # script.
    session=$(ps -o sid= -p "$(pgrep -P "${pids[0]}" | head -1)" | tr -d ' ')
    htop_pid=$(pgrep -x htop -s "$session" | head -1)
    measure "$htop_pid" "htop"
    exit 0
fi

display=$((200 + RANDOM % 500))
Xvfb ":$display" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
cat >"$work/bus.conf" <<EOF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path=$work/bus</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
EOF
dbus-daemon --config-file="$work/bus.conf" --nofork >/dev/null 2>&1 &
pids+=($!)
mkdir -p "$work"/{config/Quillmere,data,cache,state,runtime}
chmod 700 "$work/runtime"
printf '[General]\nhistory.enabled=true\n' >"$work/config/Quillmere/Quillmere.ini"
for _ in $(seq 50); do
    [[ -S $work/bus && -S /tmp/.X11-unix/X$display ]] && break
    sleep 0.1
done

export HOME=$work XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data
export XDG_CACHE_HOME=$work/cache XDG_STATE_HOME=$work/state XDG_RUNTIME_DIR=$work/runtime
export DBUS_SESSION_BUS_ADDRESS=unix:path=$work/bus DBUS_SYSTEM_BUS_ADDRESS=unix:path=$work/nobus
export DISPLAY=:$display QT_QPA_PLATFORM=xcb LANG=C.UTF-8 QUILLMERE_LOG_LEVEL=info

if [[ $page == tray ]]; then
    # One panel along the top holding only its status notifier tray.
    mkdir -p "$work/config/lxqt"
    printf '[General]\npanels=panel1\n\n[panel1]\nalignment=0\nposition=Top\npanelSize=32\niconSize=22\nlineCount=1\nplugins=statusnotifier\n\n[statusnotifier]\ntype=statusnotifier\n' \
        >"$work/config/lxqt/panel.conf"
    XDG_CURRENT_DESKTOP=LXQt lxqt-panel >"$work/panel.log" 2>&1 &
    pids+=($!)
    for _ in $(seq 100); do
        dbus-send --session --print-reply --dest=org.freedesktop.DBus / \
            org.freedesktop.DBus.NameHasOwner string:org.kde.StatusNotifierWatcher 2>/dev/null |
            grep -q true && break
        sleep 0.1
    done
fi

if [[ $page == xfce-tray ]]; then
    # One Xfce panel along the top with only its notification area, which
    # also watches StatusNotifier items; xfconfd serves its configuration.
    channels=$work/config/xfce4/xfconf/xfce-perchannel-xml
    mkdir -p "$channels"
    cat >"$channels/xfce4-panel.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<channel name="xfce4-panel" version="1.0">
  <property name="configver" type="int" value="2"/>
  <property name="panels" type="array">
    <value type="int" value="1"/>
    <property name="panel-1" type="empty">
      <property name="position" type="string" value="p=6;x=640;y=16"/>
      <property name="length" type="uint" value="100"/>
      <property name="position-locked" type="bool" value="true"/>
      <property name="size" type="uint" value="32"/>
      <property name="plugin-ids" type="array">
        <value type="int" value="1"/>
      </property>
    </property>
  </property>
  <property name="plugins" type="empty">
    <property name="plugin-1" type="string" value="systray"/>
  </property>
</channel>
XML
    /usr/lib/x86_64-linux-gnu/xfce4/xfconf/xfconfd >"$work/xfconfd.log" 2>&1 &
    pids+=($!)
    XDG_CURRENT_DESKTOP=XFCE xfce4-panel --disable-wm-check >"$work/panel.log" 2>&1 &
    pids+=($!)
    for _ in $(seq 200); do
        dbus-send --session --print-reply --dest=org.freedesktop.DBus / \
            org.freedesktop.DBus.NameHasOwner string:org.kde.StatusNotifierWatcher 2>/dev/null |
            grep -q true && break
        sleep 0.1
    done
fi

"${pin[@]}" "$binary" >"$work/log" 2>&1 &
app=$!
pids+=($app)
for _ in $(seq 300); do
    grep -q "Quillmere launched" "$work/log" && break
    sleep 0.1
done
grep -q "Quillmere launched" "$work/log" || { cat "$work/log" >&2; exit 1; }
if [[ $page != none && $page != tray && $page != xfce-tray ]]; then
    "$binary" intent page "$page" >/dev/null
fi
measure "$app" "$page"
