// GoogleTest's Notification (a helper for its own thread tests) needs
// std::mutex, which MinGW's "win32" thread model lacks. gtest takes this one
// instead (GTEST_HAS_NOTIFICATION_); nothing in the contract waits on it.
#pragma once

#include <atomic>

namespace testing {
namespace internal {

class Notification {
public:
    void Notify() { notified_ = true; }
    void WaitForNotification() {
        while (!notified_) {
        }
    }

private:
    std::atomic<bool> notified_{false};
};

}  // namespace internal
}  // namespace testing
