// A POSIX file descriptor owned by one scope.
#pragma once

#include <unistd.h>

#include <utility>

namespace sys {

// Closed on scope exit; -1 holds nothing.
class Descriptor {
  public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Descriptor& operator=(Descriptor&& other) noexcept {
        if (this != &other)
            reset(std::exchange(other.fd_, -1));
        return *this;
    }
    bool ok() const { return fd_ >= 0; }
    int get() const { return fd_; }
    // Holds `fd` from now on, closing what it held.
    void reset(int fd = -1) {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = fd;
    }
    // Hands the descriptor over, to be closed by whoever takes it.
    int release() { return std::exchange(fd_, -1); }
    // Closes now; false, with errno set, when the close reports an error.
    bool close() { return ::close(std::exchange(fd_, -1)) == 0; }

  private:
    int fd_;
};

}  // namespace sys
