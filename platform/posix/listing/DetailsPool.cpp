// SPDX-License-Identifier: GPL-3.0-or-later
// Details of a batch by a small pool of threads: the threads and the searching thread take the
// batch's entries a few at a time until none is left. One pool serves the whole process, and
// its threads stay between searches.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/posix/listing/DetailsChoice.h"
#include "platform/posix/listing/EntryDetails.h"

namespace tandrel {

namespace {

constexpr std::uint32_t kTake = 8;  // entries taken at once: few, so no thread is left with many
// How long a thread that has finished its part of a batch keeps looking for the next one before
// it sleeps. The next batch of a large folder comes within this; a thread put to sleep and woken
// for each batch is woken late on a busy machine, and the searching thread does its part.
constexpr std::chrono::microseconds kLinger{200};

void CpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#elif defined(__aarch64__)
  asm volatile("yield");
#endif
}

struct Job {
  int dirFd = -1;
  EntryBatch* batch = nullptr;
  std::uint32_t count = 0;
  std::atomic<std::uint32_t> next{0};
  std::atomic<std::uint32_t> done{0};
  std::atomic<unsigned> seats{0};  // threads of the pool that may still join

  // Reads entries until none is left to take, through `fd` (the folder).
  void Work(int fd) {
    for (;;) {
      const std::uint32_t first = next.fetch_add(kTake, std::memory_order_relaxed);
      if (first >= count) return;
      const std::uint32_t end = std::min(count, first + kTake);
      for (std::uint32_t i = first; i < end; ++i) {
        EntrySlot& slot = batch->slots[i];
        ReadDetailsNow(fd, batch->NameOf(slot), slot);
      }
      if (done.fetch_add(end - first, std::memory_order_acq_rel) + (end - first) == count)
        done.notify_all();
    }
  }
  // The same on a thread of the pool, through a descriptor of the folder of its own: a read
  // through a descriptor that threads share takes a reference to it in the kernel, and two
  // processors taking turns at that one count cost more than the reads themselves. Entries are
  // left to take only while the search waits for them, with its folder open; a thread that
  // comes later opens nothing.
  void WorkApart() {
    if (next.load(std::memory_order_relaxed) >= count) return;
    const int own = ::openat(dirFd, ".", O_PATH | O_DIRECTORY | O_CLOEXEC);
    Work(own >= 0 ? own : dirFd);
    if (own >= 0) ::close(own);
  }
  bool Complete() const { return done.load(std::memory_order_acquire) == count; }
};

class Pool {
 public:
  // The pool of this process; a child made by fork starts a pool of its own, since the
  // threads of its parent do not exist in it.
  static Pool& Get() {
    static std::mutex guard;
    static Pool* pool = nullptr;
    const std::lock_guard<std::mutex> lock(guard);
    if (!pool || pool->owner_ != ::getpid()) pool = new Pool();  // lives as long as the process
    return *pool;
  }

  // Offers the job to `workers` threads; false when they are busy with another search's batch
  // or cannot start.
  bool Post(const std::shared_ptr<Job>& job, unsigned workers) {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      if (job_ && !job_->Complete()) return false;
      while (threads_ < workers && Spawn(threads_)) ++threads_;
      if (threads_ == 0) return false;
      job->seats.store(std::min(workers, threads_), std::memory_order_relaxed);
      job_ = job;
      generation_.fetch_add(1, std::memory_order_release);
    }
    wake_.notify_all();
    return true;
  }

 private:
  Pool() : owner_(::getpid()), lingering_(UsableProcessors() - 1) {}

  bool Spawn(unsigned index) {
    try {
      // Only threads that have a processor of their own keep looking; more would take turns
      // with the searching thread.
      const bool linger = index < lingering_;
      std::thread([this, linger] { Run(linger); }).detach();
      return true;
    } catch (const std::system_error&) {
      return false;
    }
  }

  void Run(bool linger) {
    std::uint64_t seen = 0;
    for (;;) {
      if (linger) {
        const auto until = std::chrono::steady_clock::now() + kLinger;
        while (generation_.load(std::memory_order_acquire) == seen &&
               std::chrono::steady_clock::now() < until)
          CpuRelax();
      }
      std::shared_ptr<Job> job;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        wake_.wait(lock, [&] { return generation_.load(std::memory_order_relaxed) != seen; });
        seen = generation_.load(std::memory_order_relaxed);
        job = job_;
      }
      unsigned seats = job->seats.load(std::memory_order_relaxed);
      while (seats > 0 && !job->seats.compare_exchange_weak(seats, seats - 1)) {
      }
      if (seats > 0) job->WorkApart();
    }
  }

  pid_t owner_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::shared_ptr<Job> job_;
  std::atomic<std::uint64_t> generation_{0};  // changed (under mutex_) for every job
  unsigned threads_ = 0;
  unsigned lingering_;  // threads, counted from the first, that look for work before sleeping
};

class ThreadReader : public DetailsReader {
 public:
  ThreadReader(unsigned workers, bool failStart) : workers_(failStart ? 0 : workers) {}

  void Start(int dirFd, EntryBatch& batch) override {
    job_ = std::make_shared<Job>();
    job_->dirFd = dirFd;
    job_->batch = &batch;
    job_->count = static_cast<std::uint32_t>(batch.slots.size());
    if (workers_ > 0) Pool::Get().Post(job_, workers_);
  }

  void Finish(int, EntryBatch&) override {
    // Without the pool's threads (busy, or none could start) this reads the whole batch.
    job_->Work(job_->dirFd);
    for (std::uint32_t done; (done = job_->done.load(std::memory_order_acquire)) != job_->count;)
      job_->done.wait(done, std::memory_order_acquire);
    job_.reset();
  }

 private:
  unsigned workers_;
  std::shared_ptr<Job> job_;
};

}  // namespace

std::unique_ptr<DetailsReader> MakeThreadReader(unsigned workers, bool failStart) {
  return std::make_unique<ThreadReader>(workers, failStart);
}

}  // namespace tandrel
