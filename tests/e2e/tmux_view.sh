# Sourced by the tests that drive a command's view in tmux. They set `socket` (tmux's -L name)
# for the server they start; `work` is their scratch folder.

socket=

# Fails the test, showing the pane as it was.
fail() {
  echo "FAIL: $*" >&2
  [ -n "${socket:-}" ] && tmux -L "$socket" capture-pane -p 2>/dev/null >&2 || true
  exit 1
}

# Checks for tmux and makes `work`; both go when the test ends, the tmux server too.
start_work() {
  command -v tmux >/dev/null || fail "tmux is missing (scripts/setup.sh installs it)"
  work=$(mktemp -d)
  trap 'cleanup_work' EXIT
}

cleanup_work() {
  [ -n "$socket" ] && tmux -L "$socket" kill-server 2>/dev/null || true
  rm -rf "$work"
}

# The rows of the view: from its top border to its bottom border, a row that wraps joined
# with the rest of it.
view() {
  tmux -L "$socket" capture-pane -p -J | awk '/┌/ { on = 1; rows = "" } on { rows = rows $0 "\n" }
    /└/ { on = 0; last = rows } END { printf "%s", last }'
}

# WHAT PATTERN: waits up to 30 s for the view to match the extended regular expression.
wait_for_view() {
  for _ in $(seq 300); do
    view | grep -Eq -- "$2" && return 0
    sleep 0.1
  done
  fail "$1: the view never showed /$2/"
}

# WHAT ROWS COLUMNS: the view has ROWS rows (a wrapped one is joined by -J), none wider than
# COLUMNS.
check_box() {
  local rows widest
  rows=$(view)
  [ "$(wc -l <<<"$rows")" = "$2" ] || fail "$1: the view has $(wc -l <<<"$rows") rows, not $2"
  widest=$(LC_ALL=C.UTF-8 wc -L <<<"$rows")
  [ "$widest" = "$3" ] || fail "$1: the view is $widest columns wide at $3"
}

# SECONDS WHAT: waits that long for the command in the pane to have written `$work/status`
# and gives the status it wrote.
wait_for_status() {
  for _ in $(seq $(($1 * 10))); do
    [ -f "$work/status" ] && break
    sleep 0.1
  done
  [ -f "$work/status" ] || fail "$2"
  cat "$work/status"
}
