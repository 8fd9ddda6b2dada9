#!/usr/bin/env bash
# The play view in tmux at 40x12, 80x24 and 160x40 (SDL's dummy audio driver): a CPC level
# tape, followed, stops at its first block; then space plays it, space pauses it, the
# terminal is resized while paused, f seeks to near the end, and the tape plays out. At each
# of these moments the view must show the state, the block number and the block's and the
# tape's times, and no row may wrap.
# Usage: play_view_widths.sh PATH_TO_ZARVEL TAPE   (TAPE: lemmings_l01.cdt)
set -euo pipefail

zarvel=${1:?usage: $0 PATH_TO_ZARVEL TAPE}
tape=${2:?usage: $0 PATH_TO_ZARVEL TAPE}

# shellcheck source=tmux_view.sh
. "$(dirname "$0")/tmux_view.sh"

[ -x "$zarvel" ] || fail "$zarvel is not an executable"
[ -f "$tape" ] || { echo "no tape $tape: skipped"; exit 77; }
start_work

# WHAT COLUMNS MARK BLOCK: the view shows MARK and BLOCK, the block's and the tape's elapsed
# time with its length (or remaining time), and no row of the pane is wider than COLUMNS.
check_view() {
  local what=$1 columns=$2 mark=$3 block=$4 rows
  rows=$(view)
  [ -n "$rows" ] || fail "$what: no view"
  grep -Fq -- "$mark" <<<"$rows" || fail "$what: no \"$mark\" in the view"
  grep -Fq -- "$block" <<<"$rows" || fail "$what: no block number $block in the view"
  if grep -q 'T: ' <<<"$rows"; then
    grep -Eq 'B: +[0-9]+m [0-9]{2}s [0-9]{3}ms +/ +[0-9]+m' <<<"$rows" || fail "$what: no block times"
    grep -Eq 'T: +[0-9]+m [0-9]{2}s [0-9]{3}ms +/ +[0-9]+m' <<<"$rows" || fail "$what: no tape times"
  else
    grep -Eq '(B|Block) [0-9]+:[0-9]{2}\.[0-9]( of |/)[0-9]+:[0-9]{2}\.[0-9]' <<<"$rows" ||
      fail "$what: no block times"
    grep -Eq '(T|Tape) [0-9]+:[0-9]{2}\.[0-9]( of |/)[0-9]+:[0-9]{2}\.[0-9]' <<<"$rows" ||
      fail "$what: no tape times"
  fi
  # The box's six rows, none wider than the terminal. Text printed above the view before a
  # resize is the terminal's to rewrap.
  check_box "$what" 6 "$columns"
  echo "ok: $what"
}

for size in 40x12 80x24 160x40; do
  columns=${size%x*} rows=${size#*x}
  socket=zarvel-widths-$$-$columns
  rm -f "$work/status"
  printf -v command '%q ' "$zarvel" play --follow-flow "$tape"
  tmux -L "$socket" new-session -d -x "$columns" -y "$rows" \
    "SDL_AUDIODRIVER=dummy LC_ALL=C.UTF-8 $command; echo \$? >'$work/status'; sleep 600"
  tmux -L "$socket" set-option -g window-size manual

  wait_for_view "$size start" 'STOP BLOCK 001'
  check_view "$size at the stop block" "$columns" '** STOP BLOCK 001 **' '/004'

  # The stop view already shows the next block's number: only the state tells that space
  # has been taken.
  tmux -L "$socket" send-keys ' '
  wait_for_view "$size after space" 'Playing'
  if [ "$columns" -lt 110 ]; then
    check_view "$size playing" "$columns" 'Playing' '/004'
  else
    check_view "$size playing" "$columns" 'Playing block' '/004'
  fi

  tmux -L "$socket" send-keys ' '
  wait_for_view "$size after space" 'PAUSED'
  check_view "$size paused" "$columns" '** PAUSED **' '/004'

  # Resized while paused: drawn again at once at the new width.
  wider=$((columns + 17))
  tmux -L "$socket" resize-window -x "$wider" -y "$rows"
  sleep 1
  check_view "$size paused, resized to $wider columns" "$wider" '** PAUSED **' '/004'
  tmux -L "$socket" resize-window -x "$columns" -y "$rows"
  sleep 1
  check_view "$size paused, resized back" "$columns" '** PAUSED **' '/004'

  # Near the end, then to the end: the clocks stop there.
  tmux -L "$socket" send-keys f f ' '
  status=$(wait_for_status 30 "$size: play did not end within 30 s of the seek")
  [ "$status" = 0 ] || fail "$size: play exited with status $status"
  check_view "$size at the end" "$columns" '** END **' '/004'
  view | grep -Eq '(T:  0m [0-9]{2}s [0-9]{3}ms  /  0m 00s 000ms|(T|Tape) ([0-9:.]+)( of |/)\3)' ||
    fail "$size: the tape's clock is not at its end"
  tmux -L "$socket" kill-server
done
echo "the view keeps its state, block number and times at every width"
