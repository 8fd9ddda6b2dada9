"""Pulse trains as the end-to-end sound tests compare them: the runs of high, low and silent
samples of a WAV file that `zarvel convert` wrote and of a recording of the sound server's
sink (32-bit floats). Silence before and after the tape is the server's, not the tape's, and
is left out."""

import array
import wave


def merged(run_list):
    """Runs with neighbours of one level joined."""
    out = []
    for level, length in run_list:
        if out and out[-1][0] == level:
            out[-1][1] += length
        else:
            out.append([level, length])
    return out


def runs(levels):
    out = merged((level, 1) for level in levels)
    while out and out[0][0] == 0:
        out.pop(0)
    while out and out[-1][0] == 0:
        out.pop()
    return out


def level(x, high):
    return 1 if x > high / 2 else -1 if x < -high / 2 else 0


def wav_runs(path):
    """The runs of a mono 16-bit WAV file, and its number of samples."""
    with wave.open(path) as w:
        assert w.getnchannels() == 1 and w.getsampwidth() == 2, "convert wrote an unexpected WAV"
        pcm = array.array("h", w.readframes(w.getnframes()))
    return runs(level(x, 32767) for x in pcm), len(pcm)


def recorded_runs(path):
    """The runs of a recording, and its number of samples."""
    samples = array.array("f")
    with open(path, "rb") as f:
        samples.frombytes(f.read())
    return runs(level(x, 1.0) for x in samples), len(samples)


def difference(expected, heard):
    """Where two trains first differ, or None when they are the same."""
    if heard == expected:
        return None
    for i, (e, h) in enumerate(zip(expected, heard)):
        if e != h:
            return f"run {i} differs: expected {e}, heard {h}"
    return f"{len(expected)} runs expected, {len(heard)} heard"
