#!/usr/bin/env python3
"""Loads a tape on an emulated Amstrad CPC 464 twice, once from a reference and once from the WAV
that `zarvel convert` writes, and compares what each load leaves: the WAV must reach the same
screen and the same RAM.

    cpc_load.py ZARVEL TAPE --rompath DIR [--reference cdt|tape2wav] [--presses N]
                [--capture-at SECONDS] [--ignore FROM-TO ...] [--min-played FRACTION]
                [--silence-data | --open-last-pulse]

The emulator is Debian's MAME (`cpc464`, the machine's own ROM from --rompath), run headless and
flat out with a Lua script: it types RUN" and ENTER, starts the cassette, presses a key for
"Press PLAY then any key", and watches the tape: the load is over once the motor has been off, or
the tape at its end, for SETTLE_FRAMES. The screen's pixels and the 64 KiB of RAM are read at the
end of that stretch, or --capture-at SECONDS into it (for a program that soon goes on to draw
things at random); from the WAV also for some frames either side of that moment, since the tape
stops at a slightly other moment from the WAV and a program that animates may be read a frame or
so ahead or behind (see WINDOW_FRAMES).

The reference (--reference) is MAME's own reading of the CDT file (cdt, the default), or the WAV
that tape2wav (fuse-emulator-utils) writes of it (tape2wav), for tapes that MAME's CDT reader does
not load.

--presses N presses space N more times, each once the tape has been quiet for SETTLE_FRAMES, for
a program that waits at a title or instructions screen before it loads its next part.

--ignore FROM-TO or ADDRESS (hexadecimal, inclusive) leaves a stretch of RAM out of the
comparison, for a program's stack or state that depends on the frame the load ended in; the
firmware's variables and stack (FIRMWARE_AREA) are always left out. --ignore-pixels X0-X1,Y0-Y1
leaves a rectangle of the screen out, for a colour change timed to the raster, which lands a few
pixels apart when the program runs at another point of the frame.

--min-played FRACTION: the reference's tape must have played at least this fraction of the
tape's length (default 0.5), so that a reference that never got far does not pass by comparing
two failed loads.

--silence-data silences a stretch in the middle of the longest run of data pulses of the WAV;
--open-last-pulse takes away the WAV's closing edge (the short stretch after its last level
change), leaving its last pulse open. Either WAV must fail to load.

ZARVEL_CPC_SCREENS=FOLDER keeps both screens there as .png files, to look at.

Exit status: 0 passed, 1 failed, 77 skipped (MAME, the ROM or tape2wav is not there; under CI,
where the set-up script installs them, their absence fails instead).
"""

import argparse
import array
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import zlib
from dataclasses import dataclass

from emulated_load import Failure, convert, edges, missing_status, read_wav, write_wav

MAME = "/usr/games/mame"
SYSTEM = "cpc464"
FRAME_RATE = 50.08  # the 464's frames per second
TYPE_AT, PLAY_AT = 2.0, 4.0  # seconds after power-on: the ROM has shown "Ready" by 2 s
# Frames the motor may run without counting as playing: spherical's game, once loaded, switches
# the motor on for one frame in every two or three, measured. A block's pilot tone alone runs
# the motor for over a second.
MOTOR_BLIP_FRAMES = 12
# Frames the tape must be quiet (motor off, or tape at its end) before the load counts as over
# and the screen and RAM are read. The firmware turns the motor off between blocks for well
# under a second, but some loaders stop it for longer while they unpack a part: measured,
# adidas_tiebreak for 6.5 s, enterprise for 9 s.
SETTLE_FRAMES = 750
# The WAV's end and MAME's rendering of the CDT differ by some milliseconds over a tape, so the
# load ends at a slightly other moment: the WAV's screens are read this many frames either side.
WINDOW_FRAMES = 25
RAM_SIZE = 0x10000
# The firmware's variables and its stack, which differ between two good loads.
FIRMWARE_AREA = (0xB100, 0xBFFF)
MARK = "ZARVEL-CPC"  # starts the lines the Lua script prints, to tell them from MAME's own


class Mismatch(Failure):
    """The WAV did not load to the reference's state."""


@dataclass
class Capture:
    offset: int  # frames after the moment of comparison
    ram: bytes
    pixels: bytes


@dataclass
class Load:
    captures: dict  # offset -> Capture
    width: int
    height: int
    played_seconds: float  # time the tape moved under a running motor
    quiet_at: float  # emulated seconds: the tape went quiet for good
    seconds: float  # wall-clock time of the run

    def at(self, offset):
        return self.captures[offset]


LUA = """
local machine = manager.machine
local cassette = machine.cassettes[":cassette"]
local keyboard = machine.natkeyboard
local ram = emu.item(machine.devices[":ram"].items["0/m_pointer"])
local screen = machine.screens[":screen"]
local out = "@OUT@"
local presses = @PRESSES@
local stage = 0
local frame = 0
local quiet_from = nil
local played = 0
local function report(...) print("@MARK@ " .. string.format(...)) end
local motor_run = 0
local size = ""
emu.register_frame_done(function()
  frame = frame + 1
  local now = machine.time:as_double()
  if stage == 0 then
    if now >= @TYPE_AT@ then keyboard:post('RUN"\\n'); stage = 1 end
    return
  end
  if stage == 1 then
    if now >= @PLAY_AT@ then cassette:play(); keyboard:post(" "); stage = 2 end
    return
  end
  local at_end = cassette.position >= cassette.length
  if cassette.motor_state then motor_run = motor_run + 1 else motor_run = 0 end
  if cassette.motor_state and not at_end then played = played + 1 end
  -- Quiet: the motor off, or on no longer than a program that scans the keyboard through the
  -- same port switches it, or the tape at its end.
  local quiet = motor_run <= @MOTOR_BLIP@ or at_end
  if now > @LIMIT@ then
    report("limit %.1f %s %.3f %.3f", now, tostring(quiet), cassette.position, cassette.length)
    io.stdout:flush()
    os.exit(3)
  end
  if not quiet then
    quiet_from = nil
    return
  end
  if quiet_from == nil then quiet_from = frame end
  local since = frame - quiet_from
  if presses > 0 then
    if since >= @SETTLE@ then
      keyboard:post(" ")
      presses = presses - 1
      report("pressed %.3f", now)
      quiet_from = nil
    end
    return
  end
  -- Captured while the quiet may yet end: a later quiet stretch writes them again.
  local offset = since - @CAPTURE@
  if offset >= -@WINDOW@ and offset <= @WINDOW@ then
    local pixels, width, height = screen:pixels()
    local file = io.open(string.format("%s/%d.bin", out, offset), "wb")
    file:write(ram:read_block(0, @RAM_SIZE@), pixels)
    file:close()
    size = string.format("%d %d", width, height)
  end
  if since >= @SETTLE@ and offset >= @WINDOW@ then
    report("done %d %s %.6f", played, size, now - (since / @FRAME_RATE@))
    io.stdout:flush()
    os.exit(0)
  end
end)
"""


def lua_script(out, presses, limit, window, settle, capture):
    values = {"OUT": out, "PRESSES": presses, "LIMIT": f"{limit:.1f}", "WINDOW": window,
              "SETTLE": settle, "CAPTURE": capture, "MOTOR_BLIP": MOTOR_BLIP_FRAMES,
              "TYPE_AT": TYPE_AT, "PLAY_AT": PLAY_AT, "RAM_SIZE": RAM_SIZE,
              "FRAME_RATE": FRAME_RATE, "MARK": MARK}
    script = LUA
    for key, value in values.items():
        script = script.replace(f"@{key}@", str(value))
    return script


def run_mame(tape, rompath, work, presses, settle, capture, limit, window=0):
    """Loads `tape` and returns the Load with the captures from `window` frames before to
    `window` frames after the moment of comparison, or raises Failure."""
    os.makedirs(work, exist_ok=True)
    out = os.path.join(work, "captures")
    os.makedirs(out, exist_ok=True)
    script = os.path.join(work, "load.lua")
    with open(script, "w") as file:
        file.write(lua_script(out, presses, limit, window, settle, capture))
    command = [MAME, SYSTEM, "-noreadconfig", "-rompath", rompath, "-video", "none", "-sound",
               "none", "-nothrottle", "-skip_gameinfo", "-nomouse", "-cfg_directory", work,
               "-nvram_directory", work, "-snapshot_directory", work, "-cass", tape,
               "-autoboot_script", script, "-autoboot_delay", "0"]
    env = dict(os.environ, HOME=work, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy")
    # MAME runs several times faster than the machine; the limit in the script ends a load that
    # never settles first. A shared, busy machine gets a wide margin.
    timeout = 120 + limit * 2
    started = time.monotonic()
    try:
        done = subprocess.run(command, cwd=work, env=env, stdin=subprocess.DEVNULL,
                              capture_output=True, text=True, timeout=timeout)
    except subprocess.TimeoutExpired:
        raise Failure(f"MAME did not finish within {timeout:.0f} s")
    seconds = time.monotonic() - started
    reports = [line.split()[1:] for line in done.stdout.splitlines() if line.startswith(MARK)]
    if done.returncode == 3 and reports and reports[-1][0] == "limit":
        _, at, quiet, position, length = reports[-1]
        state = "at rest" if quiet == "true" else "still playing"
        raise Mismatch(f"the load did not settle within {float(at):.0f} s of emulation (the tape "
                      f"{state} at {float(position):.1f} s of {float(length):.1f} s)")
    if done.returncode != 0 or not reports or reports[-1][0] != "done":
        raise Failure(f"MAME ended with status {done.returncode} without a result:\n"
                      + (done.stdout + done.stderr)[-2000:])
    played, width, height, quiet_at = reports[-1][1:]
    width, height = int(width), int(height)
    captures = {}
    for offset in range(-window, window + 1):
        with open(os.path.join(out, f"{offset}.bin"), "rb") as file:
            data = file.read()
        if len(data) != RAM_SIZE + 4 * width * height:
            raise Failure("MAME wrote an incomplete capture")
        captures[offset] = Capture(offset, data[:RAM_SIZE], data[RAM_SIZE:])
    return Load(captures=captures, width=width, height=height,
                played_seconds=int(played) / FRAME_RATE, quiet_at=float(quiet_at),
                seconds=seconds)


def parse_range(text):
    """FROM-TO, or one address: hexadecimal, inclusive."""
    try:
        parts = [int(part, 16) for part in text.split("-")]
    except ValueError:
        parts = []
    if len(parts) not in (1, 2):
        raise argparse.ArgumentTypeError(f"{text} is not an address or a range FROM-TO in hex")
    first, last = parts[0], parts[-1]
    if not 0 <= first <= last < RAM_SIZE:
        raise argparse.ArgumentTypeError(f"{text} is not a range of RAM addresses")
    return first, last


def parse_box(text):
    """X0-X1,Y0-Y1: a rectangle of pixels, inclusive."""
    try:
        (x0, x1), (y0, y1) = ([int(n) for n in part.split("-")] for part in text.split(","))
    except ValueError:
        raise argparse.ArgumentTypeError(f"{text} is not a rectangle X0-X1,Y0-Y1")
    return x0, x1, y0, y1


def blank_pixels(load, boxes):
    """Sets the pixels inside `boxes` to zero in every capture of `load`."""
    for capture in load.captures.values():
        pixels = bytearray(capture.pixels)
        for x0, x1, y0, y1 in boxes:
            for y in range(y0, min(y1, load.height - 1) + 1):
                start = 4 * (y * load.width + x0)
                end = 4 * (y * load.width + min(x1, load.width - 1) + 1)
                pixels[start:end] = bytes(end - start)
        capture.pixels = bytes(pixels)


def compared_stretches(ignored):
    """The inclusive stretches of RAM compared: all but the firmware's area and `ignored`."""
    left_out = sorted([FIRMWARE_AREA, *ignored])
    kept, start = [], 0
    for first, last in left_out:
        if first > start:
            kept.append((start, first - 1))
        start = max(start, last + 1)
    if start < RAM_SIZE:
        kept.append((start, RAM_SIZE - 1))
    return kept


def ram_differences(kept, ours, theirs):
    """The addresses compared whose bytes differ."""
    return [i for first, last in kept for i in range(first, last + 1) if ours[i] != theirs[i]]


def same_ram(kept, ours, theirs):
    return all(ours[first:last + 1] == theirs[first:last + 1] for first, last in kept)


def stretches(addresses):
    """Addresses as inclusive runs, for a message."""
    runs = []
    for address in addresses:
        if runs and runs[-1][1] + 1 == address:
            runs[-1][1] = address
        else:
            runs.append([address, address])
    return ", ".join(f"{first:04X}-{last:04X}" if first != last else f"{first:04X}"
                     for first, last in runs[:32]) + (", ..." if len(runs) > 32 else "")


def compare(name, reference, from_wav, ignored):
    """Raises Mismatch unless the WAV left the reference's screen and RAM at one of the moments
    around the moment of comparison. Returns the offsets that matched."""
    wanted = reference.at(0)
    kept = compared_stretches(ignored)
    matched = [capture.offset for capture in from_wav.captures.values()
               if capture.pixels == wanted.pixels and same_ram(kept, capture.ram, wanted.ram)]
    if matched:
        return sorted(matched)
    wanted_pixels = array.array("I", wanted.pixels)

    def differing_pixels(capture):
        return [i for i, (a, b) in enumerate(zip(array.array("I", capture.pixels), wanted_pixels))
                if a != b]

    def distance(capture):
        return (len(differing_pixels(capture)),
                len(ram_differences(kept, capture.ram, wanted.ram)))

    best = min(from_wav.captures.values(), key=distance)
    pixels = differing_pixels(best)
    differing = ram_differences(kept, best.ram, wanted.ram)
    problems = []
    if pixels:
        xs = [i % reference.width for i in pixels]
        ys = [i // reference.width for i in pixels]
        problems.append(f"{len(pixels)} of {len(wanted_pixels)} pixels differ, within x "
                        f"{min(xs)}-{max(xs)}, y {min(ys)}-{max(ys)}")
    if differing:
        problems.append(f"{len(differing)} RAM bytes differ ({stretches(differing)}; first "
                        + ", ".join(f"{at:04X}: {best.ram[at]:02X} for {wanted.ram[at]:02X}"
                                    for at in differing[:4]) + ")")
    raise Mismatch(f"{name}: from the WAV, at best ({best.offset:+d} frames): "
                   + "; ".join(problems))


def png(path, width, height, pixels):
    """Writes MAME's 32-bit pixels (blue, green, red, unused in memory order) as an RGB PNG."""
    rows = bytearray()
    for y in range(height):
        row = pixels[4 * width * y:4 * width * (y + 1)]
        rows.append(0)
        for x in range(0, len(row), 4):
            rows += bytes((row[x + 2], row[x + 1], row[x]))

    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data
                + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))

    with open(path, "wb") as file:
        file.write(b"\x89PNG\r\n\x1a\n"
                   + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
                   + chunk(b"IDAT", zlib.compress(bytes(rows))) + chunk(b"IEND", b""))


def save_screens(name, reference, from_wav):
    folder = os.environ.get("ZARVEL_CPC_SCREENS")
    if folder:
        os.makedirs(folder, exist_ok=True)
        for source, load in (("reference", reference), ("wav", from_wav)):
            png(os.path.join(folder, f"{name}.{source}.png"), load.width, load.height,
                load.at(0).pixels)


def silence_data(path):
    """Silences 50 ms in the middle of the data of the longest block of the WAV at `path`: the
    longest run of pulses up to 1 ms apart (every loader here) is a pilot tone of even pulses,
    then the data. Returns the sample where the silence starts."""
    params, samples = read_wav(path)
    longest = params.framerate // 1000
    found = edges(samples)
    best_start, best_end, start = 0, 0, 0
    for i in range(1, len(found)):
        if found[i] - found[i - 1] > longest:
            start = i
        elif i - start > best_end - best_start:
            best_start, best_end = start, i
    pilot = found[best_start + 1] - found[best_start]
    data = next((i for i in range(best_start + 1, best_end)
                 if abs(found[i + 1] - found[i] - pilot) > 1 + pilot // 4), best_end)
    stretch = params.framerate // 20
    if found[best_end] - found[data] < 4 * stretch:
        raise Failure(f"{path} has no data block to damage")
    at = (found[data] + found[best_end]) // 2
    samples[at:at + stretch] = array.array("h", bytes(2 * stretch))
    write_wav(path, params, samples)
    return at


def open_last_pulse(path):
    """Cuts the WAV at `path` at its last level change, so that its last pulse is never ended,
    and returns how many samples were cut: the closing edge's stretch, which must be short."""
    params, samples = read_wav(path)
    found = edges(samples)
    if not found:
        raise Failure(f"{path} has no edge")
    cut = len(samples) - found[-1]
    if cut > params.framerate // 500:
        raise Failure(f"{path} ends {cut} samples after its last edge: not a closing edge")
    write_wav(path, params, samples[:found[-1]])
    return cut


def describe(source, load):
    return (f"  {source}: {load.seconds:.1f} s, tape played {load.played_seconds:.1f} s, "
            f"quiet for good from {load.quiet_at:.1f} s of emulation")


def missing_tools(rompath, reference):
    missing = []
    if not os.access(MAME, os.X_OK):
        missing.append(f"{MAME} (package mame)")
    if not os.path.isdir(os.path.join(rompath, SYSTEM)):
        missing.append(f"the {SYSTEM} ROM set in {rompath}")
    if reference == "tape2wav" and not shutil.which("tape2wav"):
        missing.append("tape2wav (package fuse-emulator-utils)")
    return missing


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("zarvel")
    parser.add_argument("tape")
    parser.add_argument("--rompath", required=True)
    parser.add_argument("--reference", choices=("cdt", "tape2wav"), default="cdt")
    parser.add_argument("--presses", type=int, default=0)
    parser.add_argument("--ignore", type=parse_range, action="append", default=[])
    parser.add_argument("--ignore-pixels", type=parse_box, action="append", default=[])
    parser.add_argument("--min-played", type=float, default=0.5)
    parser.add_argument("--capture-at", type=float)
    damage = parser.add_mutually_exclusive_group()
    damage.add_argument("--silence-data", action="store_true")
    damage.add_argument("--open-last-pulse", action="store_true")
    args = parser.parse_args()
    name = os.path.basename(args.tape)
    damaged = args.silence_data or args.open_last_pulse

    missing = missing_tools(args.rompath, args.reference)
    if missing:
        return missing_status(
            name, f"{' and '.join(missing)} missing; bash scripts/setup.sh installs MAME")

    with tempfile.TemporaryDirectory(prefix="zarvel-cpc-") as work:
        wav = os.path.join(work, "signal.wav")
        try:
            rate, tape_seconds = convert(args.zarvel, args.tape, wav)
        except Failure as failure:
            print(f"FAIL {failure}")
            return 1
        # Generous: the typing, the whole tape, the settling after each key, then half as much
        # again for a loader that stops and starts the tape.
        settle = SETTLE_FRAMES
        capture = settle if args.capture_at is None else round(args.capture_at * FRAME_RATE)
        window = min(WINDOW_FRAMES, capture)
        limit = (PLAY_AT + tape_seconds + (args.presses + 1) * settle / FRAME_RATE) * 1.5
        try:
            reference_tape = os.path.abspath(args.tape)
            if args.reference == "tape2wav":
                reference_tape = os.path.join(work, "reference.wav")
                written = subprocess.run(["tape2wav", "-r", "44100", args.tape, reference_tape],
                                         capture_output=True, text=True)
                if written.returncode != 0:
                    raise Failure(f"{name}: tape2wav failed: {written.stderr.strip()}")
            reference = run_mame(reference_tape, args.rompath, os.path.join(work, "reference"),
                                 args.presses, settle, capture, limit)
            print(describe(f"reference ({args.reference})", reference))
            if reference.played_seconds < args.min_played * tape_seconds:
                raise Failure(f"{name}: the reference played only {reference.played_seconds:.1f} "
                              f"s of {tape_seconds:.1f} s of tape")
            if args.silence_data:
                at = silence_data(wav)
                print(f"  50 ms of the WAV silenced from {at / rate:.4f} s")
            if args.open_last_pulse:
                cut = open_last_pulse(wav)
                print(f"  the WAV's last {cut} samples cut, from its last edge on")
        except Failure as failure:
            print(f"FAIL {failure}")
            return 1
        try:
            from_wav = run_mame(wav, args.rompath, os.path.join(work, "wav"), args.presses,
                                settle, capture, limit, window)
            print(describe("WAV", from_wav))
            save_screens(name, reference, from_wav)
            for load in (reference, from_wav):
                blank_pixels(load, args.ignore_pixels)
            matched = compare(name, reference, from_wav, args.ignore)
            print(f"  the WAV's screen and RAM are the reference's at {len(matched)} of "
                  f"{2 * window + 1} moments, from {matched[0]:+d} to {matched[-1]:+d} "
                  "frames")
        except Failure as failure:
            if damaged:
                print(f"PASS {name}: the damaged WAV fails as it must: {failure}")
                return 0
            print(f"FAIL {failure}")
            return 1
        if damaged:
            print(f"FAIL {name}: the damaged WAV loaded to the reference's screen and RAM")
            return 1
        print(f"PASS {name}: the WAV loads to the reference's screen and RAM")
        return 0


if __name__ == "__main__":
    sys.exit(main())
