// The process's one audio device: opened at the first sound, shut down once at exit. It owns the
// mixer's music channel (one music at a time), the channel of the beep and every music it
// loaded.
//
// SDL_mixer (and SDL through it) is loaded only then: a program that never sounds does not pay
// for its start-up and memory. Nothing of SDL is seen outside this unit.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>
#include <utility>

namespace sys::audio {

// Opens the device on the first call. A failure is final: every later call answers false.
bool Ready();
// Why the device could not be opened (empty while it could, or before the first try).
QString Error();

// The General MIDI soundfont given to the synthesiser; empty when none is installed.
QString SoundFont();

// A music the device loaded and owns. The handle frees it when it goes; the device's shutdown
// frees whatever is left, after which letting a handle go does nothing.
class Music {
  public:
    Music() noexcept = default;
    ~Music() { reset(); }
    Music(Music&& other) noexcept : id_(std::exchange(other.id_, 0)) {}
    Music& operator=(Music&& other) noexcept;

    explicit operator bool() const noexcept { return id_ != 0; }
    void reset() noexcept;

  private:
    friend Music LoadMusic(const QString& fileName, QString& error);
    friend Music LoadMusic(QByteArray bytes, QString& error);
    friend std::uint64_t StartMusic(const Music& music, std::function<void()> ended);
    explicit Music(std::uint64_t id) noexcept : id_(id) {}

    std::uint64_t id_ = 0;  // the device's number for it; 0 when empty
};

// Loads a sound file, its decoder chosen from the content rather than the name. Opens the device.
// An empty handle when that fails; `error` then says why.
Music LoadMusic(const QString& fileName, QString& error);
// The same for a file's bytes, read whole by the caller; the mixer reads nothing else.
Music LoadMusic(QByteArray bytes, QString& error);

// Starts `music` once from its start on the music channel, replacing what played there.
// `ended` runs later on the user-interface thread when the music plays out; never when it is
// stopped or replaced. Returns the ticket of this playback, or 0 when the mixer refused it.
std::uint64_t StartMusic(const Music& music, std::function<void()> ended);
// Halts the playback of `ticket` if it still holds the channel; its `ended` never runs.
void StopMusic(std::uint64_t ticket) noexcept;
// True while the playback of `ticket` holds the channel and has not ended.
bool MusicPlaying(std::uint64_t ticket);

// One short tone on the beep's own channel; the music channel is left alone.
void Beep();

}  // namespace sys::audio

namespace sys {

// One short beep, mixed on its own channel; silent when there is no sound device.
void PlayBeep();
// Opens the sound device ahead of the first sound; nothing happens when there is none.
void PrepareSound() noexcept;

}  // namespace sys
