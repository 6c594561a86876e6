/*
 * Carries messages over a socket, one datagram each: a fixed Head, then UTF-8 text, with at most
 * one file descriptor delivered beside them. Send gathers the parts into a single sendmsg call,
 * and Receive checks the lengths against each other before it fills the caller's message.
 */
#include "platform/system/PlayerLink.h"

#include <sys/socket.h>

#include <cerrno>
#include <cstring>

namespace sys::audio::link {

namespace {
// Travels as raw memory, so both ends must share its layout and byte order. The fields fill 24
// bytes without padding.
struct Head {
    std::uint32_t kind;
    std::uint32_t textBytes;
    std::uint64_t a;
    std::uint64_t b;
};
}  // namespace

bool Send(int socket, Kind kind, std::uint64_t a, std::uint64_t b, const QString& text, int fd) {
    QByteArray bytes = text.toUtf8();
    // Keeps the datagram within the buffer Receive reads into, which holds a Head and kTextMax
    // bytes.
    if (bytes.size() > kTextMax)
        bytes.truncate(kTextMax);
    const Head head{std::uint32_t(kind), std::uint32_t(bytes.size()), a, b};
    iovec parts[2] = {{const_cast<Head*>(&head), sizeof head},
                      {bytes.data(), std::size_t(bytes.size())}};
    msghdr message{};
    message.msg_iov = parts;
    message.msg_iovlen = bytes.isEmpty() ? 1 : 2;
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    if (fd >= 0) {
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        cmsghdr* c = CMSG_FIRSTHDR(&message);
        c->cmsg_level = SOL_SOCKET;
        c->cmsg_type = SCM_RIGHTS;
        c->cmsg_len = CMSG_LEN(sizeof(int));
        // The kernel gives the receiver a duplicate; the caller still owns `fd` and has to close
        // it.
        std::memcpy(CMSG_DATA(c), &fd, sizeof fd);
    }
    ssize_t sent;
    do {
        // A full socket buffer makes the send fail at once instead of blocking, and a closed peer
        // gives an error instead of SIGPIPE.
        sent = ::sendmsg(socket, &message, MSG_NOSIGNAL | MSG_DONTWAIT);
    } while (sent < 0 && errno == EINTR);
    return sent == ssize_t(sizeof head + bytes.size());
}

Got Receive(int socket, Message& out, bool wait) {
    char buffer[sizeof(Head) + kTextMax];
    iovec part{buffer, sizeof buffer};
    msghdr message{};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    // Room for more than one descriptor, so that extra ones are taken (and closed), not left.
    alignas(cmsghdr) char control[CMSG_SPACE(4 * sizeof(int))];
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    ssize_t got;
    do {
        got = ::recvmsg(socket, &message, MSG_CMSG_CLOEXEC | (wait ? 0 : MSG_DONTWAIT));
    } while (got < 0 && errno == EINTR);
    if (got < 0)
        return errno == EAGAIN || errno == EWOULDBLOCK ? Got::Nothing : Got::Closed;
    if (got == 0)
        return Got::Closed;  // the peer closed its end (a datagram of ours is never empty)
    // Descriptors are collected before the message is checked, so those of a refused message are
    // closed on return.
    Descriptor fd;
    for (cmsghdr* c = CMSG_FIRSTHDR(&message); c; c = CMSG_NXTHDR(&message, c)) {
        if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_RIGHTS)
            continue;
        // The length includes the control header: with two descriptors 8 bytes remain after it,
        // and 8 / 4 gives 2.
        const std::size_t count = (c->cmsg_len - CMSG_LEN(0)) / sizeof(int);
        for (std::size_t i = 0; i < count; ++i) {
            int received;
            std::memcpy(&received, CMSG_DATA(c) + i * sizeof(int), sizeof received);
            if (!fd.ok())
                fd.reset(received);
            else
                ::close(received);
        }
    }
    Head head;
    if ((message.msg_flags & (MSG_TRUNC | MSG_CTRUNC)) || std::size_t(got) < sizeof head)
        return Got::Closed;
    std::memcpy(&head, buffer, sizeof head);
    // The stated text length must match what arrived: 30 bytes received leave exactly 6 for the
    // text.
    if (head.textBytes != std::size_t(got) - sizeof head)
        return Got::Closed;
    // `out` is first written here, so it keeps its old content on every other result.
    out.kind = Kind(head.kind);
    out.a = head.a;
    out.b = head.b;
    out.text = QString::fromUtf8(buffer + sizeof head, qsizetype(head.textBytes));
    out.fd = std::move(fd);
    return Got::Message;
}

}  // namespace sys::audio::link
