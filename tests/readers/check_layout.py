#!/usr/bin/env python3
"""Reads a WAV file with readers no one here wrote and checks that each finds the format the
writer was given: ffprobe (channels, rate, sample format, frames, channel layout), sox's soxi
(encoding, channels, rate, bits, frames, no warning), libsndfile's sndfile-info (channels,
frames, the extensible chunk's mask and valid bits, the fact chunk, no warning) and Python's
wave module where it reads the format.

usage: check_layout.py FILE KEY=VALUE...
  channels=N rate=N frames=N        what every reader must find
  codec=NAME                        ffprobe's codec name (pcm_s16le, pcm_f32le, ...)
  layout=NAME                       ffprobe's channel layout ("5.1", "quad(side)", "unknown")
  sox=ENCODING/BITS | sox=refuses   soxi's encoding and bits, or that sox cannot read the file
                                    (it reads no samples of fewer valid bits than their container)
  mask=0xHEX | mask=none            the extensible chunk's channel mask as sndfile-info shows
                                    it, or no extensible chunk
  valid=N                           the extensible chunk's valid bits
  fact=yes|no                       a fact chunk counting the frames
  wave=yes|no                       whether Python's wave module reads the file (plain PCM only)
  downmix=side-left                 ffmpeg's stereo downmix has the third channel's tone on the
                                    left and silence (below -80 dB) on the right
  downmix=guessed                   the downmix has it equally in both channels (a guessed layout)

Two notes of sndfile-info are no warnings of a fault: "'data' chunk should be an even number of
bytes in length", which it prints for any data of odd length, padded or not (for libsndfile's
own files too), and "(should not be zero)" behind a channel mask of 0, which a stream without
speaker positions is given on purpose.
"""
import array
import math
import os
import re
import subprocess
import sys
import tempfile
import wave

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import readers  # noqa: E402  (the readers no one here wrote)


def check_ffprobe(path, want, problems):
    try:
        stream = readers.ffprobe_json(path, "-show_streams")["streams"][0]
    except readers.ReaderError as error:
        problems.append(str(error))
        return
    found = {
        "channels": str(stream.get("channels")),
        "rate": stream.get("sample_rate"),
        "frames": str(stream.get("duration_ts")),
        "codec": stream.get("codec_name"),
        "layout": stream.get("channel_layout", "unknown"),
    }
    for key, value in found.items():
        if key in want and want[key] != value:
            problems.append(f"ffprobe: {key} is {value}, expected {want[key]}")


def check_soxi(path, want, problems):
    if "sox" not in want:
        return
    answers = {}
    for flag in ("e", "c", "r", "b", "s"):
        if want["sox"] == "refuses":
            try:
                readers.soxi(path, "-" + flag)
                problems.append("soxi reads a file it was expected to refuse")
            except readers.ReaderError:
                pass
            return
        try:
            answers[flag] = readers.soxi(path, "-" + flag, strict=True)  # a warning is a failure
        except readers.ReaderError as error:
            problems.append(str(error))
            return
    encoding, bits = want["sox"].split("/")
    found = (answers["e"], answers["c"], answers["r"], answers["b"], answers["s"])
    expected = (encoding, want["channels"], want["rate"], bits, want["frames"])
    if found != expected:
        problems.append(f"soxi: {found}, expected {expected}")


def check_sndfile(path, want, problems):
    try:
        out = readers.sndfile_info(path)
    except readers.ReaderError as error:
        problems.append(str(error))
        return
    for note in readers.sndfile_warnings(out):
        if not (want.get("mask") == "0x0" and note.endswith("(should not be zero)")):
            problems.append(f"sndfile-info warns: {note}")

    def field(name):
        value = readers.sndfile_field(out, name)
        return value.split()[0] if value else None
    if field("Channels") != want["channels"]:
        problems.append(f"sndfile-info: channels {field('Channels')}, expected {want['channels']}")
    if field("Frames") != want["frames"]:
        problems.append(f"sndfile-info: frames {field('Frames')}, expected {want['frames']}")
    mask = field("Channel Mask")
    if want.get("mask", "none") == "none":
        if mask is not None:
            problems.append(f"sndfile-info: an extensible chunk with mask {mask}")
    elif mask is None or int(mask, 16) != int(want["mask"], 16):
        problems.append(f"sndfile-info: channel mask {mask}, expected {want['mask']}")
    if "valid" in want and field("Valid Bits") != want["valid"]:
        problems.append(f"sndfile-info: valid bits {field('Valid Bits')}, expected {want['valid']}")
    fact = re.search(r"^fact : 4\s*\n\s*frames\s*:\s*(\d+)", out, re.MULTILINE)
    if want.get("fact") == "yes" and (not fact or fact.group(1) != want["frames"]):
        problems.append(f"sndfile-info: no fact chunk of {want['frames']} frames")
    if want.get("fact") == "no" and fact:
        problems.append("sndfile-info: a fact chunk")


def check_wave(path, want, problems):
    if "wave" not in want:
        return
    try:
        with wave.open(path, "rb") as wav:
            found = (str(wav.getnchannels()), str(wav.getframerate()), str(wav.getnframes()))
    except (wave.Error, EOFError) as error:
        if want["wave"] == "yes":
            problems.append(f"Python's wave refuses: {error}")
        return
    if want["wave"] == "no":
        problems.append("Python's wave reads a format it was expected to refuse")
    expected = (want["channels"], want["rate"], want["frames"])
    if found != expected:
        problems.append(f"Python's wave: {found}, expected {expected}")


def level(samples):
    rms = math.sqrt(sum(s * s for s in samples) / max(len(samples), 1))
    return 20 * math.log10(max(rms, 1e-9) / 32768)


def check_downmix(path, want, problems):
    if "downmix" not in want:
        return
    with tempfile.NamedTemporaryFile(suffix=".raw") as raw:
        done = subprocess.run(["ffmpeg", "-v", "error", "-y", "-i", path, "-ac", "2", "-f", "s16le", raw.name],
                              capture_output=True, text=True, timeout=120)
        if done.returncode != 0:
            problems.append(f"ffmpeg's downmix fails: {done.stderr.strip()}")
            return
        samples = array.array("h", raw.read())
    if sys.byteorder != "little":
        samples.byteswap()
    left, right = level(samples[0::2]), level(samples[1::2])
    if want["downmix"] == "side-left" and not (left > -30 and right < -80):
        problems.append(f"downmix: left {left:.1f} dB, right {right:.1f} dB; expected the tone left only")
    if want["downmix"] == "guessed" and not (left > -30 and abs(left - right) < 0.5):
        problems.append(f"downmix: left {left:.1f} dB, right {right:.1f} dB; expected both alike")
    print(f"{path}: downmix left {left:.1f} dB, right {right:.1f} dB")


def main(argv):
    path = argv[1]
    want = dict(argument.split("=", 1) for argument in argv[2:])
    problems = []
    for check in (check_ffprobe, check_soxi, check_sndfile, check_wave, check_downmix):
        check(path, want, problems)
    for problem in problems:
        print(f"{path}: {problem}")
    if not problems:
        print(f"{path}: every reader finds {want}")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
