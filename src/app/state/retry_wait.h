#pragma once
// The pause of a background walk after the network failed it: the next item is tried after 5 s,
// then 10, 20 and so on up to a minute, so that an offline window neither fails every item in turn
// nor keeps drawing. Any answer from the server ends the pause. Times are the UI clock's seconds.

namespace vorna {

class RetryWait {
public:
    static constexpr double first_secs = 5.0;
    static constexpr double longest_secs = 60.0;

    // The walk may go on at `now`.
    bool ready(double now) const { return !(now < until_); }
    // Seconds until it may, 0 when it may now.
    double left(double now) const { return ready(now) ? 0.0 : until_ - now; }

    void connection_failed(double now) {
        wait_ = wait_ > 0 ? (wait_ * 2 > longest_secs ? longest_secs : wait_ * 2) : first_secs;
        until_ = now + wait_;
    }
    void answered() {
        wait_ = 0;
        until_ = 0;
    }

private:
    double wait_ = 0;  // the last pause; 0 while the network answers
    double until_ = 0; // no try before this time
};

} // namespace vorna
