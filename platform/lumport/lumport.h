// lumport: the message port of the process.  Created at start-up from the
// argument vector and kept until the process ends; it holds a bounded
// message buffer for the process and nothing else of the program uses it.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

class tcplMsgPort {
public:
    // argc/argv: the process's argument vector (argv[0] the program name);
    // buffer_size: the byte limit of queued messages; the three switches
    // select whether the port receives, is local only and is the primary
    // port of the process.
    tcplMsgPort(int argc, char** argv, std::size_t buffer_size, int receive, int remote, int primary);
    ~tcplMsgPort();
    tcplMsgPort(const tcplMsgPort&) = delete;
    tcplMsgPort& operator=(const tcplMsgPort&) = delete;

    const std::string& name() const { return name_; }
    const std::vector<std::string>& arguments() const { return args_; }
    std::size_t buffer_size() const { return buffer_size_; }
    bool receives() const { return receive_ != 0; }
    bool remote() const { return remote_ != 0; }
    bool primary() const { return primary_ != 0; }

    // Queues a message; false (and nothing queued) when it would pass the
    // buffer's byte limit.
    bool post(const std::string& message);
    // Takes the oldest message; false when none is waiting.
    bool take(std::string& message);
    std::size_t pending_bytes() const { return pending_bytes_; }

private:
    std::string name_;
    std::vector<std::string> args_;
    std::size_t buffer_size_;
    int receive_, remote_, primary_;
    std::vector<std::string> queue_;
    std::size_t head_ = 0;
    std::size_t pending_bytes_ = 0;
};
