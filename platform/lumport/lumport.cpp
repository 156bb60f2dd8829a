// The process's message port: a bounded buffer of messages, posted and
// taken in order.
#include "platform/lumport/lumport.h"

// Queues messages under a byte limit: post appends, take moves out the entry at head_, and both
// keep pending_bytes_ equal to the bytes still waiting.
tcplMsgPort::tcplMsgPort(int argc, char** argv, std::size_t buffer_size, int receive, int remote, int primary)
    : buffer_size_(buffer_size), receive_(receive), remote_(remote), primary_(primary) {
    for (int i = 0; argv && i < argc; ++i) args_.emplace_back(argv[i] ? argv[i] : "");
    name_ = args_.empty() ? std::string("quarn") : args_.front();
}

tcplMsgPort::~tcplMsgPort() = default;

bool tcplMsgPort::post(const std::string& message) {
    // Compared by subtraction so the sum cannot wrap; the first test keeps that subtraction from
    // going below zero.
    if (message.size() > buffer_size_ || pending_bytes_ > buffer_size_ - message.size()) return false;
    queue_.push_back(message);
    pending_bytes_ += message.size();
    return true;
}

bool tcplMsgPort::take(std::string& message) {
    if (head_ >= queue_.size()) return false;
    message = std::move(queue_[head_++]);
    pending_bytes_ -= message.size();
    if (head_ == queue_.size()) {
        queue_.clear();
        head_ = 0;
    }
    return true;
}
