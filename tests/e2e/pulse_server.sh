# Sourced by the end-to-end scripts that play or record through a real sound server: a
# throwaway PulseAudio daemon whose only sink is a null sink, in a private runtime folder under
# the script's work folder, and a tmux server to give `play` a terminal. Defines `fail`; checks
# `zarvel` (the program under test, set before) and the tools, exiting with 77 (skipped) when
# one is missing, except under CI where that fails. Sets `work`, `sink`, `rate` (44100 unless
# set before), `tmux_socket`; `start_pulse_server` starts the daemon, `stop_pulse_server` stops
# it by its process id; `start_recording` and `stop_recording` record the sink's monitor.
# Everything goes when the script exits.
# Expects errexit to be on.

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

[ -x "${zarvel:?set zarvel before sourcing pulse_server.sh}" ] ||
  fail "$zarvel is not an executable"
for tool in pulseaudio pactl parec paplay tmux python3; do
  command -v "$tool" >/dev/null && continue
  [ -n "${CI:-}" ] && fail "$tool is missing (scripts/setup.sh installs it)"
  echo "$tool is missing (scripts/setup.sh installs it): skipped"
  exit 77
done

rate=${rate:-44100}

work=$(mktemp -d)
sink=zarvel_null
export HOME=$work/home XDG_RUNTIME_DIR=$work/run
mkdir -p "$HOME" && mkdir -m 700 "$XDG_RUNTIME_DIR"
export PULSE_SERVER=unix:$XDG_RUNTIME_DIR/pulse/native
tmux_socket=zarvel-e2e-$$
cleanup_pids=()

cleanup() {
  # Nothing here may fail the script: errexit holds inside the trap too.
  local pid
  for pid in "${cleanup_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  tmux -L "$tmux_socket" kill-server 2>/dev/null || true
  stop_pulse_server
  # A sound server on its way out may still be writing below $HOME: one more try, and what
  # is left then does not fail the test.
  rm -rf "$work" 2>/dev/null || { sleep 0.5; rm -rf "$work"; } || true
}
trap cleanup EXIT

# RATE: the sink's sample rate.
start_pulse_server() {
  pulseaudio -n --daemonize=yes --exit-idle-time=-1 --log-target=file:"$work/pulse.log" \
    -L module-native-protocol-unix \
    -L "module-null-sink sink_name=$sink rate=$1 format=float32le norewinds=1" \
    2>"$work/pulse.err" || fail "pulseaudio did not start: $(cat "$work/pulse.err")"
  for _ in $(seq 50); do
    pactl info >/dev/null 2>&1 && break
    sleep 0.1
  done
  pactl set-default-sink "$sink" || fail "the server does not answer"
}

stop_pulse_server() {
  local pid_file=$XDG_RUNTIME_DIR/pulse/pid pid
  [ -f "$pid_file" ] || return 0
  pid=$(cat "$pid_file")
  kill "$pid" 2>/dev/null || true
  for _ in $(seq 50); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  rm -f "$pid_file"
}

# RATE FILE: records what the sink plays, as 32-bit floats, into FILE until stop_recording.
start_recording() {
  parec -d "$sink.monitor" --format=float32le --channels=1 --rate="$1" >"$2" &
  recording_pid=$!
  cleanup_pids+=("$recording_pid")
  sleep 0.3
}

# Lets the end of the sound reach the recording first.
stop_recording() {
  sleep 0.5
  kill "$recording_pid"
  wait "$recording_pid" 2>/dev/null || true
}

# FILE: starts `zarvel play ...` (the rest of the arguments) in a tmux session, through the
# server; its exit status goes to FILE.
play_in_tmux() {
  local status_file=$1 command=
  shift
  printf -v command '%q ' "$@"
  tmux -L "$tmux_socket" new-session -d -x 132 -y 40 \
    "SDL_AUDIODRIVER=pulseaudio $command; echo \$? >'$status_file'"
}

# FILE WHAT: waits up to 30 s for FILE to appear; fails with the screen shown and WHAT.
wait_for_file() {
  for _ in $(seq 300); do
    [ -f "$1" ] && return 0
    sleep 0.1
  done
  tmux -L "$tmux_socket" capture-pane -p 2>/dev/null || true
  fail "$2"
}
