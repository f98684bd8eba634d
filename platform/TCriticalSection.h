#pragma once

#include <mutex>

// Mutual exclusion that the holding thread may enter again (each Acquire needs a Release).
class TCriticalSection {
  public:
    TCriticalSection() = default;
    TCriticalSection(const TCriticalSection&) = delete;
    TCriticalSection& operator=(const TCriticalSection&) = delete;

    void Acquire() { mutex_.lock(); }
    void Release() { mutex_.unlock(); }
    bool TryAcquire() { return mutex_.try_lock(); }

    // Holds the section for a scope, so it is released on every path out, exceptions included.
    class Guard {
      public:
        explicit Guard(TCriticalSection& section) : section_(section) { section_.Acquire(); }
        ~Guard() { section_.Release(); }
        Guard(const Guard&) = delete;
        Guard& operator=(const Guard&) = delete;

      private:
        TCriticalSection& section_;
    };

  private:
    std::recursive_mutex mutex_;
};
