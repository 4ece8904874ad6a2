#!/usr/bin/env python3
"""Synthesises the game's sounds into assets/sounds/ as 22.05 kHz mono 16-bit WAV files.

    python3 tools/make_sounds.py [OUT_DIR]      (default: assets/sounds next to this folder)

Everything is made from oscillators, plucked strings and filtered noise with a fixed random seed,
so the output is the same on every run. Music and the engine hum are loops: notes that ring past
the end wrap around to the start, so the last sample runs smoothly into the first.
Only the Python standard library is used.
"""

import math
import os
import random
import struct
import sys
import wave

RATE = 22050
TAU = 2.0 * math.pi


# ---- building blocks -----------------------------------------------------------------------

def note_hz(name):
    """'A4' -> 440.0; sharps as 'C#4'."""
    names = {"C": -9, "C#": -8, "D": -7, "D#": -6, "E": -5, "F": -4, "F#": -3, "G": -2,
             "G#": -1, "A": 0, "A#": 1, "B": 2}
    pitch, octave = name[:-1], int(name[-1])
    return 440.0 * 2.0 ** ((names[pitch] + 12 * (octave - 4)) / 12.0)


class Track:
    """A mono buffer of floats; with loop=True, writes past the end wrap to the start."""

    def __init__(self, seconds, loop=False):
        self.n = int(round(seconds * RATE))
        self.data = [0.0] * self.n
        self.loop = loop

    def add(self, start_s, samples, gain=1.0):
        i0 = int(round(start_s * RATE))
        for k, x in enumerate(samples):
            i = i0 + k
            if self.loop:
                i %= self.n
            elif i >= self.n:
                break
            self.data[i] += x * gain

    def normalised(self, peak=0.8):
        top = max(1e-9, max(abs(x) for x in self.data))
        return [x * peak / top for x in self.data]


def envelope(n, attack, release, sustain_s=None):
    """Linear attack, then hold, then a smooth release over the last `release` seconds."""
    a = max(1, int(attack * RATE))
    r = max(1, int(release * RATE))
    out = []
    for i in range(n):
        g = min(1.0, i / a)
        left = n - i
        if left < r:
            g *= 0.5 - 0.5 * math.cos(math.pi * left / r)
        out.append(g)
    return out


def pluck(freq, seconds, brightness=0.5, decay=0.996, rng=None):
    """Karplus-Strong string: a burst of filtered noise ringing in a tuned delay line."""
    rng = rng or random.Random(1)
    period = max(2, int(round(RATE / freq)))
    line = [rng.uniform(-1.0, 1.0) for _ in range(period)]
    # Soften the burst: a darker string for low brightness.
    for _ in range(int(3 * (1.0 - brightness)) + 1):
        line = [(line[i] + line[i - 1]) * 0.5 for i in range(period)]
    out = []
    n = int(seconds * RATE)
    idx = 0
    for _ in range(n):
        nxt = (idx + 1) % period
        value = line[idx]
        line[idx] = decay * 0.5 * (line[idx] + line[nxt])
        out.append(value)
        idx = nxt
    fade = envelope(n, 0.002, 0.03)
    return [x * g for x, g in zip(out, fade)]


def additive(freq, seconds, partials, attack=0.01, release=0.1, vibrato=0.0, decay=None):
    """Sum of (ratio, amplitude[, decay per second]) partials with an envelope."""
    n = int(seconds * RATE)
    env = envelope(n, attack, release)
    out = []
    for i in range(n):
        t = i / RATE
        wobble = 1.0 + vibrato * math.sin(TAU * 5.0 * t)
        x = 0.0
        for p in partials:
            ratio, amp = p[0], p[1]
            fall = math.exp(-p[2] * t) if len(p) > 2 else 1.0
            x += amp * fall * math.sin(TAU * freq * ratio * wobble * t)
        if decay:
            x *= math.exp(-decay * t)
        out.append(x * env[i])
    return out


def noise(seconds, rng, colour=0.0):
    """White noise, darkened by a one-pole low-pass of strength colour (0..0.99)."""
    out, y = [], 0.0
    for _ in range(int(seconds * RATE)):
        y = colour * y + (1.0 - colour) * rng.uniform(-1.0, 1.0)
        out.append(y)
    return out


def highpass(samples, amount=0.9):
    out, prev_x, prev_y = [], 0.0, 0.0
    for x in samples:
        y = amount * (prev_y + x - prev_x)
        out.append(y)
        prev_x, prev_y = x, y
    return out


def write_wav(path, samples):
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        frames = b"".join(struct.pack("<h", int(max(-1.0, min(1.0, x)) * 32767)) for x in samples)
        w.writeframes(frames)


# ---- instruments ---------------------------------------------------------------------------

def pad(freq, seconds):
    # A soft, slightly detuned organ-like chord tone.
    return additive(freq, seconds, [(1.0, 0.6), (1.003, 0.4), (2.0, 0.25), (3.0, 0.1), (4.0, 0.05)],
                    attack=0.25, release=0.6, vibrato=0.002)


def bell(freq, seconds):
    return additive(freq, seconds, [(1.0, 0.7, 2.5), (2.0, 0.35, 4.0), (3.01, 0.2, 6.0),
                                    (4.2, 0.12, 9.0), (5.4, 0.06, 12.0)],
                    attack=0.003, release=0.2)


def bass(freq, seconds):
    return additive(freq, seconds, [(1.0, 0.8, 1.5), (2.0, 0.3, 3.0), (3.0, 0.1, 5.0)],
                    attack=0.005, release=0.08)


def shaker(rng):
    return [x * math.exp(-i / (0.025 * RATE))
            for i, x in enumerate(highpass(noise(0.09, rng), 0.7))]


def kick():
    out, phase = [], 0.0
    for i in range(int(0.25 * RATE)):
        t = i / RATE
        phase += TAU * (50.0 + 90.0 * math.exp(-t * 25.0)) / RATE
        out.append(math.sin(phase) * math.exp(-t * 12.0) * min(1.0, i / 40.0))
    return out


# ---- the sounds ----------------------------------------------------------------------------

def engine_loop():
    """Two seconds of idling diesel: firing pulses on a low hum, loopable."""
    seconds = 2.0
    rng = random.Random(11)
    n = int(seconds * RATE)
    # Every frequency is a whole number of cycles in the loop, so it wraps without a seam.
    firing = 26.0
    rumble = [0.0] * n
    for i in range(n):
        t = i / RATE
        pulse = 0.5 + 0.5 * math.sin(TAU * firing * t)
        pulse = pulse ** 3
        w = TAU * firing * t
        tone = (0.55 * math.sin(w) + 0.35 * math.sin(2 * w + 0.3) + 0.2 * math.sin(3 * w + 1.1)
                + 0.12 * math.sin(5 * w))
        sway = 1.0 + 0.08 * math.sin(TAU * 1.5 * t)
        rumble[i] = tone * (0.6 + 0.4 * pulse) * sway
    # Clatter: dark noise gated by the firing pulses, filtered around the loop so it wraps too.
    raw = [rng.uniform(-1.0, 1.0) for _ in range(n)]
    y = 0.0
    dark = [0.0] * n
    for _ in range(2):
        for i in range(n):
            y = 0.93 * y + 0.07 * raw[i]
            dark[i] = y
    for i in range(n):
        t = i / RATE
        gate = max(0.0, math.sin(TAU * firing * t)) ** 6
        rumble[i] += 2.2 * dark[i] * gate
    track = Track(seconds, loop=True)
    track.data = rumble
    return track.normalised(0.7)


def horn(low, high, seconds):
    """A two-tone air horn: reedy harmonics, a slight pitch bend at the start."""
    n = int(seconds * RATE)
    env = envelope(n, 0.02, 0.12)
    out = []
    phase_a = phase_b = 0.0
    for i in range(n):
        t = i / RATE
        bend = 1.0 - 0.03 * math.exp(-t * 30.0)
        phase_a += TAU * low * bend / RATE
        phase_b += TAU * high * bend / RATE
        x = 0.0
        for k, amp in ((1, 1.0), (2, 0.5), (3, 0.33), (4, 0.2), (5, 0.12), (6, 0.06)):
            x += amp * (math.sin(k * phase_a) + 0.8 * math.sin(k * phase_b))
        out.append(math.tanh(0.6 * x) * env[i])
    return track_from(out).normalised(0.6)


def track_from(samples):
    t = Track(len(samples) / RATE)
    t.data = list(samples)
    return t


def click():
    rng = random.Random(5)
    out = []
    for i in range(int(0.045 * RATE)):
        t = i / RATE
        x = math.sin(TAU * 1800.0 * t) * math.exp(-t * 160.0)
        x += 0.3 * rng.uniform(-1.0, 1.0) * math.exp(-t * 400.0)
        out.append(x)
    return track_from(out).normalised(0.6)


def stop_thud():
    rng = random.Random(9)
    n = int(0.38 * RATE)
    body = []
    phase = 0.0
    for i in range(n):
        t = i / RATE
        f = 45.0 + 80.0 * math.exp(-t * 18.0)
        phase += TAU * f / RATE
        body.append(math.sin(phase) * math.exp(-t * 11.0))
    knock = noise(0.38, rng, 0.85)
    out = [b + 0.9 * k * math.exp(-i / (0.03 * RATE)) for i, (b, k) in enumerate(zip(body, knock))]
    return track_from(out).normalised(0.85)


def win_jingle():
    track = Track(2.4)
    melody = [("C5", 0.0), ("E5", 0.14), ("G5", 0.28), ("C6", 0.42), ("G5", 0.62), ("C6", 0.76)]
    for name, at in melody:
        track.add(at, bell(note_hz(name), 0.9), 0.5)
    for name in ("C5", "E5", "G5", "C6"):
        track.add(1.0, bell(note_hz(name), 1.4), 0.35)
    for name in ("C3", "G3"):
        track.add(1.0, bass(note_hz(name), 1.3), 0.4)
    return track.normalised(0.8)


def menu_music():
    """Ten seconds at 96 beats a minute: four bars of C, Am, F, G with bells over a pad."""
    bpm, bars = 96, 4
    beat = 60.0 / bpm
    track = Track(bars * 4 * beat, loop=True)
    chords = [("C4", "E4", "G4"), ("A3", "C4", "E4"), ("F3", "A3", "C4"), ("G3", "B3", "D4")]
    roots = ["C2", "A1", "F1", "G1"]
    arpeggio = [0, 1, 2, 1, 0, 2, 1, 2]
    tune = [("E5", "D5", "C5", "G4"), ("A4", "C5", "E5", "D5"), ("C5", "A4", "F4", "A4"),
            ("B4", "D5", "G5", "F5")]
    rng = random.Random(3)
    for bar, chord in enumerate(chords):
        t0 = bar * 4 * beat
        for name in chord:
            track.add(t0, pad(note_hz(name), 4 * beat + 0.4), 0.16)
        track.add(t0, bass(note_hz(roots[bar]), 1.8 * beat), 0.5)
        track.add(t0 + 2 * beat, bass(note_hz(roots[bar]) * 1.5, 1.5 * beat), 0.35)
        for step, which in enumerate(arpeggio):
            hz = note_hz(chord[which]) * 2
            track.add(t0 + step * beat / 2, pluck(hz, 1.2, 0.6, 0.995, rng), 0.22)
        for step, name in enumerate(tune[bar]):
            track.add(t0 + step * beat, bell(note_hz(name), 1.0), 0.18)
        for step in range(8):
            track.add(t0 + step * beat / 2 + beat / 4, shaker(rng), 0.06 if step % 2 else 0.04)
    return track.normalised(0.75)


def radio_music(seed, bpm, chords, roots, riff, swing):
    """A bright country loop: boom-chick bass and strummed chords, a plucked lead."""
    beat = 60.0 / bpm
    track = Track(len(chords) * 4 * beat, loop=True)
    rng = random.Random(seed)
    for bar, chord in enumerate(chords):
        t0 = bar * 4 * beat
        root = note_hz(roots[bar])
        for step in range(4):
            at = t0 + step * beat
            if step % 2 == 0:
                bass_hz = root if step == 0 else root * 1.5
                track.add(at, bass(bass_hz, 0.9 * beat), 0.55)
                track.add(at, kick(), 0.35)
            else:
                # The "chick": a quick strum across the chord, low string first.
                for k, name in enumerate(chord):
                    track.add(at + 0.012 * k, pluck(note_hz(name), 0.6, 0.8, 0.99, rng), 0.18)
            track.add(at + beat / 2 + swing * beat, shaker(rng), 0.08)
        for step, name in enumerate(riff[bar]):
            if name:
                track.add(t0 + step * beat / 2, pluck(note_hz(name), 1.0, 0.9, 0.997, rng), 0.3)
    return track.normalised(0.75)


def cricket_chirp(freq, pulses, rng):
    """One chirp: a few quick pulses of a high, slightly buzzing tone."""
    pulse_s, gap_s = 0.018, 0.016
    out = []
    for _ in range(pulses):
        n = int(pulse_s * RATE)
        wobble = rng.uniform(0.995, 1.005)
        for i in range(n):
            t = i / RATE
            shape = math.sin(math.pi * i / n)
            out.append(shape * (math.sin(TAU * freq * wobble * t)
                                + 0.3 * math.sin(TAU * 2 * freq * wobble * t)))
        out.extend([0.0] * int(gap_s * RATE))
    return out


def owl_hoot(freq):
    """A soft two-note hoot with a little vibrato."""
    out = []
    for length, pitch in ((0.28, 1.0), (0.55, 0.94)):
        n = int(length * RATE)
        for i in range(n):
            t = i / RATE
            env = math.sin(math.pi * i / n) ** 2
            wobble = 1.0 + 0.01 * math.sin(TAU * 6.0 * t)
            out.append(env * math.sin(TAU * freq * pitch * wobble * t))
        out.extend([0.0] * int(0.12 * RATE))
    return out


def farm_night():
    """Sixteen seconds of a summer night on the farm, loopable: crickets in three voices, a
    low pad that swells and settles, and an owl far off."""
    seconds = 16.0
    track = Track(seconds, loop=True)
    rng = random.Random(41)
    for voice, (freq, every, gain) in enumerate(((4300, 0.9, 0.09), (3900, 1.3, 0.07),
                                                 (4700, 1.7, 0.05))):
        at = voice * 0.23
        while at < seconds:
            track.add(at, cricket_chirp(freq, rng.choice((2, 3, 3, 4)), rng), gain)
            at += every * rng.uniform(0.8, 1.2)
    for name in ("C3", "G3", "E4"):
        track.add(0.0, additive(note_hz(name), seconds, [(1.0, 0.6), (2.0, 0.15), (3.0, 0.05)],
                                attack=3.0, release=3.0, vibrato=0.001), 0.09)
    track.add(6.3, owl_hoot(410.0), 0.16)
    track.add(7.4, owl_hoot(410.0), 0.12)
    return track.normalised(0.6)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "assets", "sounds")
    os.makedirs(out, exist_ok=True)
    sounds = {
        "engine_loop.wav": engine_loop,
        "horn1.wav": lambda: horn(note_hz("G#4"), note_hz("C5"), 0.7),
        "horn2.wav": lambda: horn(note_hz("D#3"), note_hz("F#3"), 0.95),
        "click.wav": click,
        "stop_thud.wav": stop_thud,
        "win_jingle.wav": win_jingle,
        "menu_music.wav": menu_music,
        "farm_night.wav": farm_night,
        "radio_music1.wav": lambda: radio_music(
            21, 120, [("G3", "B3", "D4"), ("C4", "E4", "G4"), ("D4", "F#4", "A4"),
                      ("G3", "B3", "D4")], ["G2", "C2", "D2", "G2"],
            [("G4", None, "B4", "D5", None, "B4", "A4", None),
             ("C5", None, "E5", None, "G5", "E5", "D5", "C5"),
             ("D5", None, "F#5", None, "A5", "F#5", "E5", "D5"),
             ("B4", "A4", "G4", None, "D4", None, "G4", None)], 0.08),
        "radio_music2.wav": lambda: radio_music(
            33, 112, [("A3", "C4", "E4"), ("F3", "A3", "C4"), ("C4", "E4", "G4"),
                      ("G3", "B3", "D4")], ["A1", "F1", "C2", "G1"],
            [("E5", None, "C5", None, "A4", "C5", "E5", None),
             ("F5", None, "C5", None, "A4", None, "C5", "F5"),
             ("G5", "E5", None, "C5", None, "E5", "G5", None),
             ("D5", None, "B4", None, "G4", "B4", "D5", "B4")], 0.05),
    }
    for name, make in sounds.items():
        samples = make()
        write_wav(os.path.join(out, name), samples)
        print(f"{name}: {len(samples) / RATE:.2f} s")


if __name__ == "__main__":
    main()
