#pragma once
// The stream a worker serves one request from: the request's bytes as the waiting room
// gathered them (nothing more is read from the client), and the reply written to the socket
// within the reply deadline.

#include <httplib.h>

#include <chrono>
#include <string>

namespace qor::backend {

class BufferedRequestStream : public httplib::Stream {
public:
    using Clock = std::chrono::steady_clock;

    BufferedRequestStream(int fd, std::string bytes, Clock::time_point reply_deadline);

    bool is_readable() const override;
    bool is_writable() const override;
    ssize_t read(char* ptr, size_t size) override;
    ssize_t write(const char* ptr, size_t size) override;
    void get_remote_ip_and_port(std::string& ip, int& port) const override;
    void get_local_ip_and_port(std::string& ip, int& port) const override;
    int socket() const override { return fd_; }

    // The bytes the request did not use: the start of a pipelined next request.
    std::string leftover() const { return bytes_.substr(consumed_); }

private:
    // Waits until the socket takes data or the deadline passes.
    bool wait_writable() const;

    int fd_;
    std::string bytes_;
    std::size_t consumed_ = 0;
    Clock::time_point reply_deadline_;
};

}  // namespace qor::backend
