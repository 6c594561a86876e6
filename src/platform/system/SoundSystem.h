// The program's sound, played by a process of its own: the sound player (SoundPlayer.h), the
// program run again, which holds the device and every decoder under limits of its own. This
// side starts it when a sound is first wanted, hands it the files as open descriptors, watches
// it, and ends it once nothing is loaded, nothing sounds and nothing is held. A player that
// crashes, hangs or is ended by its limits takes its loads and its playback with it: a playback
// it held is reported lost, and the next request starts a new player.
//
// Nothing of SDL is loaded in this process.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <utility>

#include "platform/system/Descriptor.h"

namespace sys::audio {

// How long a load may take before the player is taken for hung, when the sound is wanted now
// and when it is loaded ahead.
inline constexpr int kLoadNowMs = 900;
inline constexpr int kLoadAheadMs = 5000;

// Starts the player, if none runs, and waits for its device. A device that does not open is
// final: every later call answers false. A player that failed is started again.
bool Ready();
// Why there is no sound (empty while there is, or before the first try).
QString Error();

// The General MIDI soundfont the player gave the synthesiser; empty when none is installed.
QString SoundFont();

// The program the player runs as: this executable unless set (tests set the real program).
void SetPlayerProgram(const QString& path);
// The running player's process id; 0 while none runs.
qint64 PlayerId();

// A music the player loaded. The handle frees it when it goes; a handle of a player that has
// gone holds nothing.
class Music {
  public:
    Music() noexcept = default;
    ~Music() { reset(); }
    Music(Music&& other) noexcept
        : id_(std::exchange(other.id_, 0)), player_(std::exchange(other.player_, 0)) {}
    Music& operator=(Music&& other) noexcept;

    explicit operator bool() const noexcept;
    void reset() noexcept;

  private:
    friend Music LoadMusic(Descriptor file, bool whole, QString& error, int waitMs);
    friend std::uint64_t StartMusic(const Music& music, std::function<void()> ended,
                                    std::function<void(const QString&)> lost);
    Music(std::uint64_t id, std::uint64_t player) noexcept : id_(id), player_(player) {}

    std::uint64_t id_ = 0;      // the music's number; 0 when empty
    std::uint64_t player_ = 0;  // which player holds it
};

// Hands the checked file open at `file` to the player, its decoder chosen from the content:
// read whole by the player (`whole`, with a cap), or streamed from the descriptor. The player
// never opens the file's name. Waits up to `waitMs` for the answer; an empty handle when the
// load fails or takes longer, and `error` then says why.
Music LoadMusic(Descriptor file, bool whole, QString& error, int waitMs = kLoadNowMs);

// Starts `music` once from its start on the music channel, replacing what played there.
// `ended` runs later on this thread when the music plays out; `lost`, with why, when the player
// fails meanwhile or the music played out without a sound (when `lost` is given); neither when
// it is stopped or replaced. Returns the ticket of this playback,
// or 0 when the player refused it.
std::uint64_t StartMusic(const Music& music, std::function<void()> ended,
                         std::function<void(const QString&)> lost = {});
// Halts the playback of `ticket` if it still holds the channel; its `ended` never runs.
void StopMusic(std::uint64_t ticket) noexcept;
// True while the playback of `ticket` holds the channel and has not ended.
bool MusicPlaying(std::uint64_t ticket);

// One short tone on the beep's own channel; the music channel is left alone.
void Beep();

// Ends the player now; a playback it held is lost with `why`. Not counted as its failure.
void EndPlayer(const QString& why);

}  // namespace sys::audio

namespace sys {

// One short beep, mixed on its own channel; silent when there is no sound device.
void PlayBeep();
// Starts the player and its device ahead of the first sound, and keeps it for the next minute
// and a half; nothing happens when there is no device.
void PrepareSound() noexcept;

}  // namespace sys
