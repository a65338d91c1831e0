#pragma once
// A FIFO for tests of opens that must never wait for its other end (POSIX only).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

// While it lives, it watches over a FIFO: if the test is still at work after a few seconds, it
// opens both of the FIFO's ends, so that an open that waits for the other end comes back (and
// the test fails on Needed()) instead of hanging.
class FifoRescue {
public:
    explicit FifoRescue(std::string path)
        : path_(std::move(path)), watch_([this] {
              std::unique_lock<std::mutex> lock(mutex_);
              if (released_.wait_for(lock, std::chrono::seconds(3), [this] { return done_; })) {
                  return;
              }
              needed_ = true;
              descriptor_ = open(path_.c_str(), O_RDWR | O_NONBLOCK);
          }) {}
    ~FifoRescue() {
        Stop();
        if (descriptor_ >= 0) close(descriptor_);
    }
    FifoRescue(const FifoRescue&) = delete;
    FifoRescue& operator=(const FifoRescue&) = delete;

    // Whether something waited for the FIFO until the rescue opened its ends.
    bool Needed() {
        Stop();
        return needed_;
    }

private:
    void Stop() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            done_ = true;
        }
        released_.notify_all();
        if (watch_.joinable()) watch_.join();
    }

    std::string path_;
    std::mutex mutex_;
    std::condition_variable released_;
    bool done_ = false;
    bool needed_ = false;
    int descriptor_ = -1;
    std::thread watch_;
};

// Makes a FIFO at `path`; false when the system does not.
inline bool MakeFifo(const std::string& path) { return mkfifo(path.c_str(), 0644) == 0; }
