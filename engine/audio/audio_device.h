#pragma once
// The process's one audio output device (SDL), shared by the mixers of every World that asks for
// it. Opened when the first mixer attaches, closed when the last one leaves. Nothing here names an
// SDL type: the SDL calls stay in audio_device.cpp.

#include <cstdint>
#include <string>

namespace furrow {

class Mixer;

namespace audio_device {

// Adds a mixer to the device, opening it first if needed. False (and the mixer is not attached)
// when no device opens; the reason is logged once per process.
bool attach(Mixer& mixer);
// Removes the mixer; the last one out closes the device. Waits for a running mix to finish.
void detach(Mixer& mixer);
bool isOpen();
// The SDL audio driver in use ("pulseaudio", "alsa", "dummy"), or "" when closed.
std::string driverName();
// Frames the device has asked for since it opened (tests watch it move).
std::int64_t framesMixed();

}  // namespace audio_device
}  // namespace furrow
