// The process's one audio device: opened at the first sound, shut down once at exit. It owns the
// mixer's music channel (one music at a time) and the channel of the beep.
//
// SDL_mixer (and SDL through it) is loaded only then: a program that never sounds does not pay
// for its start-up and memory. The headers give types and constants only; every call goes
// through the table below.
#pragma once

#include <SDL.h>
#include <SDL_mixer.h>

#include <QString>
#include <cstdint>
#include <functional>

namespace vcl::audio {

// The functions of SDL and SDL_mixer this program calls, looked up when the library is loaded.
#define ZEPHORIN_SDL_FUNCTIONS(X) \
    X(SDL_SetHint)                \
    X(SDL_InitSubSystem)          \
    X(SDL_QuitSubSystem)          \
    X(SDL_Quit)                   \
    X(SDL_GetError)               \
    X(SDL_RWFromFile)             \
    X(Mix_OpenAudioDevice)        \
    X(Mix_QuerySpec)              \
    X(Mix_SetSoundFonts)          \
    X(Mix_HookMusicFinished)      \
    X(Mix_QuickLoad_RAW)          \
    X(Mix_FreeChunk)              \
    X(Mix_PlayChannelTimed)       \
    X(Mix_HaltChannel)            \
    X(Mix_LoadMUS_RW)             \
    X(Mix_FreeMusic)              \
    X(Mix_PlayMusic)              \
    X(Mix_HaltMusic)              \
    X(Mix_CloseAudio)             \
    X(Mix_Quit)

struct Sdl {
#define ZEPHORIN_SDL_POINTER(name) decltype(&::name) name = nullptr;
    ZEPHORIN_SDL_FUNCTIONS(ZEPHORIN_SDL_POINTER)
#undef ZEPHORIN_SDL_POINTER
};

// The loaded functions while the device is open; null before, after the shutdown, or when the
// library or one of its functions is missing (then the device counts as failed).
const Sdl* Api();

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
