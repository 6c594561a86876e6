// What the window's process and its sound player say to each other, over a socket pair of
// datagrams: one message a datagram, a file's descriptor riding along with a load.
#pragma once

#include <QString>
#include <cstdint>

#include "platform/system/Descriptor.h"

namespace sys::audio::link {

enum class Kind : std::uint32_t {
    // To the player.
    Load = 1,  // a: the music's number; b: 1 to read it whole; the file's descriptor rides along
    Free,      // a: the music's number
    Play,      // a: the music's number; b: the playback's ticket
    Stop,      // a: the ticket
    Beep,
    Quit,
    // From the player.
    Hello = 100,  // a: 1 when the device opened; text: the soundfont, or why it did not open
    Loaded,       // a: the music's number; b: 1 when loaded; text: why not
    Started,      // a: the ticket; b: 1 when it plays; text: why not
    Ended,        // a: the ticket, played out; b: 1 when it was heard, 0 when not a sound came
    Alive,        // a: how many rounds the mixer has mixed; b: 1 once the music playing was heard;
                  // sent every kAliveMs
};

// How often the player says it is alive, whether or not it plays.
inline constexpr int kAliveMs = 200;
// The longest text a message carries, in bytes of UTF-8.
inline constexpr int kTextMax = 1024;

struct Message {
    Kind kind{};
    std::uint64_t a = 0;
    std::uint64_t b = 0;
    QString text;
    Descriptor fd;  // a load's file; empty otherwise
};

// Sends one message and, when `fd` is not -1, a copy of that descriptor with it. Never raises
// SIGPIPE. False with errno set when the message did not go (EAGAIN: the peer reads no more).
bool Send(int socket, Kind kind, std::uint64_t a = 0, std::uint64_t b = 0, const QString& text = {},
          int fd = -1);

enum class Got { Message, Nothing, Closed };
// Takes one message if one is waiting (`wait` false) or waits for one. Closed when the peer has
// gone, or sent what is no message of ours.
Got Receive(int socket, Message& out, bool wait);

}  // namespace sys::audio::link
