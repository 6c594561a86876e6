// The process's one audio device: opened at the first sound, shut down once at exit. It owns the
// mixer's music channel (one music at a time) and the channel of the beep.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>

struct _Mix_Music;

namespace vcl::audio {

// Opens the device on the first call. A failure is final: every later call answers false.
bool Ready();
// Why the device could not be opened (empty while it could, or before the first try).
QString Error();

// The General MIDI soundfont given to the synthesiser; empty when none is installed.
QString SoundFont();

// Starts `music` once from its start on the music channel, replacing what played there.
// `ended` runs later on the user-interface thread when the music plays out; never when it is
// stopped or replaced. Returns the ticket of this playback, or 0 when the mixer refused it.
std::uint64_t StartMusic(_Mix_Music* music, std::function<void()> ended);
// Halts the playback of `ticket` if it still holds the channel; its `ended` never runs.
void StopMusic(std::uint64_t ticket) noexcept;
// True while the playback of `ticket` holds the channel and has not ended.
bool MusicPlaying(std::uint64_t ticket);

// One short tone on the beep's own channel; the music channel is left alone.
void Beep();

}  // namespace vcl::audio
