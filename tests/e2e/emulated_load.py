"""What the loading tests on emulated machines share: the WAV they load, read and damaged
sample by sample, zarvel's conversion of the tape, and the rule for tools that are missing
(a skip, but a failure under CI, where setup installs them)."""

import array
import os
import subprocess
import sys
import wave

SKIP = 77


class Failure(Exception):
    pass


def missing_status(name, message):
    """Prints why the test cannot run and returns its status: a skip, or a failure under CI."""
    if os.environ.get("CI"):
        print(f"FAIL {name}: {message}")
        return 1
    print(f"SKIP {name}: {message}")
    return SKIP


def convert(zarvel, tape, wav):
    """Converts `tape` to `wav` and returns its sample rate and length in seconds."""
    converted = subprocess.run([zarvel, "convert", tape, "-o", wav], capture_output=True,
                               text=True)
    if converted.returncode != 0:
        raise Failure(f"{os.path.basename(tape)}: zarvel convert failed: "
                      f"{converted.stderr.strip()}")
    with wave.open(wav, "rb") as signal:
        rate = signal.getframerate()
        return rate, signal.getnframes() / rate


def read_wav(path):
    with wave.open(path, "rb") as signal:
        params = signal.getparams()
        samples = array.array("h", signal.readframes(signal.getnframes()))
    if params.sampwidth != 2 or params.nchannels != 1 or sys.byteorder != "little":
        raise Failure(f"{path} is not the mono 16-bit WAV expected")
    return params, samples


def write_wav(path, params, samples):
    with wave.open(path, "wb") as signal:
        signal.setparams(params)
        signal.writeframes(samples.tobytes())


def edges(samples):
    """Where the level changes, as a loader reads it: high above zero, low otherwise."""
    return [i for i in range(1, len(samples)) if (samples[i] > 0) != (samples[i - 1] > 0)]
