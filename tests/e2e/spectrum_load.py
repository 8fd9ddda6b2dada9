#!/usr/bin/env python3
"""Loads a tape on an emulated 48K Spectrum twice, once from the TZX file and once from the WAV
that `zarvel convert` writes, and compares the screens: the WAV must load to the same screen.

    spectrum_load.py ZARVEL TAPE [--expect-text TEXT]
    spectrum_load.py ZARVEL TAPE --remove-data-edge

The emulator is Debian's Fuse (fuse-emulator-sdl) with the free OpenSE ROM (opense-basic), run
headless and flat out, with the ROM traps off so that every bit goes through the ROM's own
edge-timing loader and the signal is judged as a real machine would judge it. A script for
Fuse's debugger types LOAD "", follows the tape, and a fixed number of frames after the tape has
stopped for good prints the system variables and the 6912 bytes of screen memory; from the WAV
also for some frames either side of that moment, since a program that animates may run a few
frames ahead or behind (see WINDOW_FRAMES).

--expect-text also looks for TEXT drawn on the screen in the ROM's font, so that a tape that
loads to the same screen both ways is also seen to have run its program.

--remove-data-edge takes one edge out of the middle of the longest data block of the WAV (the
pulses on both sides of it merge into one) and expects that load to fail: it shows that the
comparison catches a single missing edge.

ZARVEL_SPECTRUM_SCREENS=FOLDER keeps both screens there as .scr files, to look at.

Exit status: 0 passed, 1 failed, 77 skipped (Fuse or the ROM is not installed; under CI, where
the set-up script installs them, their absence fails instead).
"""

import argparse
import array
import os
import shutil
import subprocess
import sys
import tempfile
import time
from dataclasses import dataclass
from xml.sax.saxutils import escape

from emulated_load import Failure, convert, edges, missing_status, read_wav, write_wav

ROM = "/usr/share/spectrum-roms/opense.rom"

FRAME_SECONDS = 69888 / 3_500_000  # a 48K frame: 69888 T-states of the 3.5 MHz clock
KEYS_FROM_FRAME = 150  # the ROM has finished its start-up by then
KEY_GAP_FRAMES = 5
# LOAD "" then ENTER, as the editor takes them from LAST-K: the LOAD token, two quotes, ENTER.
KEYS = [0xEF, 0x22, 0x22, 0x0D]
# Frames after the tape stopped for good (no play since) before the screen is read: time for a
# program to draw its first screen after the last block.
SETTLE_FRAMES = 250
# Fuse plays a WAV on a slightly other clock than a TZX file (79 T-states a sample, not 79.37)
# and stops the two kinds of tape at other moments after the last block, so a program that
# animates after loading may be read a few frames ahead or behind from the WAV (colorprint48's
# matches at 3 to 7 frames ahead): the WAV's screens are read this many frames either side.
WINDOW_FRAMES = 25
SCREEN, SCREEN_SIZE = 0x4000, 6912
LAST_K, ERR_NR, FLAGS, CHARS = 23560, 23610, 23611, 23606
ERR_LOADING = 0x9A  # ERR_NR after the ROM's "Loading error"
MARK = 0x5A17  # printed before the results, so that Fuse's own output is told apart


@dataclass
class Screen:
    offset: int  # frames after the tape stopped for good
    err_nr: int
    memory: bytes


@dataclass
class Load:
    screens: list  # of Screen, by offset
    chars: int
    last_stop: int  # frame the tape stopped for good
    played_frames: int  # frames the tape was playing
    seconds: float  # wall-clock time of the run

    def at(self, offset):
        return next(screen for screen in self.screens if screen.offset == offset)


class Mismatch(Failure):
    """The WAV loaded to another screen than the TZX."""


def debugger_script(limit_frames, window):
    """Fuse debugger commands. Each breakpoint's list ends in `continue` or `exit`: one without
    would halt the emulator for good."""
    lines = ["set $playing 0", "set $stopped 0", "set $since 0", "set $played 0"]
    number = 0

    def breakpoint(spec, commands):
        nonlocal number
        number += 1
        lines.extend([spec, f"commands {number}", *commands, "end"])

    breakpoint("break event tape:play",
               ["set $playing 1", "set $since spectrum:frames", "continue"])
    breakpoint("break event tape:stop",
               ["set $playing 0", "set $stopped spectrum:frames",
                "set $played $played + spectrum:frames - $since", "continue"])
    for i, key in enumerate(KEYS):
        frame = KEYS_FROM_FRAME + i * KEY_GAP_FRAMES
        breakpoint(f"break time 100 if spectrum:frames == {frame}",
                   [f"set {LAST_K} {key}", f"set {FLAGS} [{FLAGS}] | 32", "continue"])
    # The screen four bytes to a number (the debugger computes in 32 bits): parsing the
    # commands is most of the cost.
    dump = [f"print {MARK}", "print $stopped", "print spectrum:frames - $stopped",
            f"print [{ERR_NR}]", f"print [{CHARS}] + 256 * [{CHARS + 1}]", "print $played"]
    dump += ["print " + " + ".join(f"{1 << (8 * k)} * [{SCREEN + i + k}]" for k in range(4))
             for i in range(0, SCREEN_SIZE, 4)]
    after_stop = "$playing == 0 && $stopped != 0 && spectrum:frames"
    breakpoint(f"break time 200 if {after_stop} >= $stopped + {SETTLE_FRAMES - window} && "
               f"spectrum:frames <= $stopped + {SETTLE_FRAMES + window}",
               dump + ["continue"])
    breakpoint(f"break time 300 if {after_stop} == $stopped + {SETTLE_FRAMES + window}",
               [f"print {MARK + 2}", "exit 0"])
    breakpoint(f"break time 300 if spectrum:frames == {limit_frames}",
               [f"print {MARK + 1}", "print $playing", "print $stopped", "exit 3"])
    return "\n".join(lines)


def run_fuse(tape, limit_frames, work, window=0):
    """Loads `tape` and returns the Load with the screens from `window` frames before to
    `window` frames after the moment of comparison, or raises Failure."""
    home = os.path.join(work, "home")
    os.makedirs(home, exist_ok=True)
    # The script is too long for a command line: Fuse reads it from its settings file.
    with open(os.path.join(home, ".fuserc"), "w") as settings:
        settings.write('<?xml version="1.0"?>\n<settings>\n  <debuggercommand>'
                       + escape(debugger_script(limit_frames, window))
                       + "</debuggercommand>\n</settings>\n")
    env = dict(os.environ, HOME=home, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy")
    command = ["fuse-sdl", "--machine", "48", "--rom-48", ROM, "--no-sound",
               "--no-confirm-actions", "--no-autosave-settings", "--no-auto-load", "--no-traps",
               "--no-accelerate-loader", "--detect-loader", "--speed", "100000",
               "--tape", tape]
    # Fuse answers SIGTERM with a dialog box that nobody can close here, so a run that overruns
    # is ended with SIGKILL; the frame limit in the script normally ends it first.
    timeout = 120 + limit_frames * FRAME_SECONDS
    started = time.monotonic()
    try:
        done = subprocess.run(command, env=env, stdin=subprocess.DEVNULL, capture_output=True,
                              text=True, timeout=timeout)
    except subprocess.TimeoutExpired:
        raise Failure(f"Fuse did not finish within {timeout:.0f} s")
    seconds = time.monotonic() - started
    values = []
    for line in done.stdout.splitlines():
        try:
            values.append(int(line.strip(), 0))
        except ValueError:
            pass
    marks = [i for i, value in enumerate(values) if value in (MARK, MARK + 1, MARK + 2)]
    if done.returncode == 3 and marks and values[marks[-1]] == MARK + 1:
        playing, stopped = values[marks[-1] + 1:marks[-1] + 3]
        state = "still playing" if playing else (
            f"stopped at frame {stopped}" if stopped else "never played")
        raise Failure(f"the tape did not stop for good within {limit_frames} frames "
                      f"(it was {state})")
    if done.returncode != 0 or not marks or values[marks[-1]] != MARK + 2:
        raise Failure(f"Fuse ended with status {done.returncode} without a screen:\n"
                      + done.stderr[-2000:])
    dumps = [values[at + 1:end] for at, end in zip(marks, marks[1:]) if values[at] == MARK]
    header = 5
    if not dumps or any(len(dump) != header + SCREEN_SIZE // 4 for dump in dumps):
        raise Failure("Fuse printed the screens incompletely")
    last_stop = dumps[-1][0]
    # A stop within the window that the tape played on from leaves screens of its own.
    screens = [Screen(offset=dump[1] - SETTLE_FRAMES, err_nr=dump[2],
                      memory=array.array("I", dump[header:]).tobytes())
               for dump in dumps if dump[0] == last_stop]
    return Load(screens=screens, chars=dumps[-1][3], last_stop=last_stop,
                played_frames=dumps[-1][4], seconds=seconds)


def cell_offset(row, column, line):
    """Offset in screen memory of pixel line `line` of the character cell at (row, column)."""
    return ((row & 0x18) << 8) + ((row & 7) << 5) + (line << 8) + column


def find_text(chars, memory, text):
    """(row, column) where `text` is drawn in the ROM's font, or None."""
    with open(ROM, "rb") as rom:
        font = rom.read()
    glyphs = []
    for char in text.encode("ascii"):
        at = chars + 8 * char
        if at + 8 > len(font):
            return None
        glyphs.append(font[at:at + 8])
    for row in range(24):
        for column in range(32 - len(glyphs) + 1):
            if all(bytes(memory[cell_offset(row, column + i, line)] for line in range(8))
                   == glyph for i, glyph in enumerate(glyphs)):
                return row, column
    return None


def remove_data_edge(path):
    """Takes out the edge in the middle of the longest run of data pulses of the WAV at `path`
    (the samples after it change sign, so the two pulses around it become one) and returns the
    sample it was at."""
    params, samples = read_wav(path)
    # Pulse lengths in samples that a data bit's half can have (a 0 bit's pulse lasts 855
    # T-states, a 1 bit's 1710), kept apart from the pilot's 2168.
    shortest = round(855 * params.framerate / 3_500_000 * 0.75)
    longest = round(1710 * params.framerate / 3_500_000 * 1.15)
    found = edges(samples)
    best_start, best_end, start = 0, 0, 0
    for i in range(1, len(found)):
        if not shortest <= found[i] - found[i - 1] <= longest:
            start = i
        elif i - start > best_end - best_start:
            best_start, best_end = start, i
    if best_end - best_start < 64:
        raise Failure(f"{path} has no data block to damage")
    edge = found[(best_start + best_end) // 2]
    for i in range(edge, len(samples)):
        samples[i] = max(-32767, -samples[i])
    write_wav(path, params, samples)
    return edge


def compare(name, from_tzx, from_wav):
    """Raises Failure unless the WAV loaded to the TZX's screen, without an error, at one of
    the moments around the moment of comparison. Returns the offsets that matched."""
    wanted = from_tzx.at(0)
    matched = [screen.offset for screen in from_wav.screens
               if screen.memory == wanted.memory and screen.err_nr == wanted.err_nr]
    if matched:
        return matched
    screen = from_wav.at(0)
    problems = []
    if screen.err_nr == ERR_LOADING and wanted.err_nr != ERR_LOADING:
        problems.append(f"the ROM reported a loading error (ERR_NR {ERR_LOADING})")
    elif screen.err_nr != wanted.err_nr:
        problems.append(f"ERR_NR is {screen.err_nr}, from the TZX {wanted.err_nr}")
    differing = [i for i in range(SCREEN_SIZE) if screen.memory[i] != wanted.memory[i]]
    if differing:
        closest = min(sum(a != b for a, b in zip(other.memory, wanted.memory))
                      for other in from_wav.screens)
        problems.append(f"{len(differing)} of {SCREEN_SIZE} screen bytes differ, the first at "
                        f"0x{SCREEN + differing[0]:04X} (at best {closest} within "
                        f"{WINDOW_FRAMES} frames of that moment)")
    raise Mismatch(f"{name}: from the WAV, " + "; ".join(problems))


def save_screens(name, from_tzx, from_wav):
    """Keeps both screens as .scr files (the 6912 bytes) in $ZARVEL_SPECTRUM_SCREENS, if set."""
    folder = os.environ.get("ZARVEL_SPECTRUM_SCREENS")
    if folder:
        os.makedirs(folder, exist_ok=True)
        for source, load in (("tzx", from_tzx), ("wav", from_wav)):
            with open(os.path.join(folder, f"{name}.{source}.scr"), "wb") as screen:
                screen.write(load.at(0).memory)


def describe(source, load):
    return (f"  {source}: {load.seconds:.1f} s, tape played {load.played_frames} frames, "
            f"stopped for good at frame {load.last_stop}, ERR_NR {load.at(0).err_nr}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("zarvel")
    parser.add_argument("tape")
    parser.add_argument("--expect-text")
    parser.add_argument("--remove-data-edge", action="store_true")
    args = parser.parse_args()
    name = os.path.basename(args.tape)

    missing = [what for what, there in (("fuse-sdl (package fuse-emulator-sdl)",
                                          shutil.which("fuse-sdl")),
                                         (f"{ROM} (package opense-basic)", os.path.exists(ROM)))
               if not there]
    if missing:
        return missing_status(
            name, f"{' and '.join(missing)} {'is' if len(missing) == 1 else 'are'} not "
            "installed; bash scripts/setup.sh installs what is missing")

    with tempfile.TemporaryDirectory(prefix="zarvel-spectrum-") as work:
        wav = os.path.join(work, "signal.wav")
        try:
            rate, tape_seconds = convert(args.zarvel, args.tape, wav)
        except Failure as failure:
            print(f"FAIL {failure}")
            return 1
        # Generous: the keys, the whole tape at its own speed, the settling, then half as much
        # again for a loader that stops and starts the tape.
        limit = int((KEYS_FROM_FRAME + SETTLE_FRAMES + tape_seconds / FRAME_SECONDS) * 1.5)
        try:
            from_tzx = run_fuse(os.path.abspath(args.tape), limit, os.path.join(work, "tzx"))
            print(describe("TZX", from_tzx))
            # A tape that never reached the loader would give equal screens both ways.
            if from_tzx.played_frames * FRAME_SECONDS < 0.5 * tape_seconds:
                raise Failure(f"{name}: from the TZX the tape played only "
                              f"{from_tzx.played_frames} frames of {tape_seconds:.1f} s")
            if args.expect_text and not find_text(from_tzx.chars, from_tzx.at(0).memory,
                                                  args.expect_text):
                raise Failure(f"{name}: from the TZX, \"{args.expect_text}\" is not on the "
                              "screen")
            if args.remove_data_edge:
                at = remove_data_edge(wav)
                print(f"  one data edge taken out of the WAV at {at / rate:.4f} s")
        except Failure as failure:
            print(f"FAIL {failure}")
            return 1
        try:
            from_wav = run_fuse(wav, limit, os.path.join(work, "wav"), WINDOW_FRAMES)
            print(describe("WAV", from_wav))
            save_screens(name, from_tzx, from_wav)
            matched = compare(name, from_tzx, from_wav)
            print(f"  the WAV's screen is the TZX's at {len(matched)} of {2 * WINDOW_FRAMES + 1} "
                  f"moments, from {matched[0]:+d} to {matched[-1]:+d} frames")
            if args.expect_text:
                where = find_text(from_wav.chars, from_wav.at(0).memory, args.expect_text)
                if not where:
                    raise Failure(f"{name}: from the WAV, \"{args.expect_text}\" is not on "
                                  "the screen")
                print(f"  \"{args.expect_text}\" is on the screen at row {where[0]}, "
                      f"column {where[1]}")
        except Failure as failure:
            if args.remove_data_edge and isinstance(failure, Mismatch):
                print(f"PASS {name}: the WAV with one data edge taken out fails as it must: "
                      f"{failure}")
                return 0
            print(f"FAIL {failure}")
            return 1
        if args.remove_data_edge:
            print(f"FAIL {name}: the WAV with one data edge taken out loaded to the TZX's screen")
            return 1
        print(f"PASS {name}: the WAV loads to the TZX's screen")
        return 0


if __name__ == "__main__":
    sys.exit(main())
