// The sound player's own side: the program run again as `zephorin --sound-player FD`, holding
// the sound device and every decoder in a process of its own. The window's process starts it,
// watches it and ends it (SoundSystem.cpp).
#pragma once

#include <cstdint>

namespace sys::audio {

// What the player may take of private memory, heap and threads' stacks alike. A decoder's
// allocation past it fails inside the player, whatever the file makes the decoder do.
inline constexpr std::int64_t kPlayerDataMax = std::int64_t(80) << 20;
// The processor time the player may use in all: a long MIDI file takes a few seconds a minute.
inline constexpr int kPlayerCpuSeconds = 600;

// The option the program is run with to be the player.
inline constexpr const char* kPlayerOption = "--sound-player";

// Runs the player on the socket `socket` (its end of the pair) until the window's process
// says quit or goes away. Returns the process's exit code.
int RunPlayer(int socket);
// The entry for `zephorin --sound-player FD`: refuses, with exit code 2, an FD that is no
// socket (a person who typed the option).
int PlayerMain(const char* socketArgument);

}  // namespace sys::audio
