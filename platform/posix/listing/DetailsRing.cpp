// SPDX-License-Identifier: GPL-3.0-or-later
// Details of a batch through io_uring: one statx request per entry, as many in flight as the
// ring holds, completed by the kernel side by side.
#include <fcntl.h>
#include <liburing.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <vector>

#include "platform/posix/listing/EntryDetails.h"

namespace tandrel {

namespace {

constexpr std::uint64_t kNoFollowBit = 1;
constexpr std::size_t kWaitFor = 16;

class RingReader : public DetailsReader {
 public:
  explicit RingReader(unsigned depth) : depth_(depth) {}
  ~RingReader() override {
    if (broken_) {
      // Requests may still be in the kernel's hands: their buffers stay where they are.
      new std::vector<struct statx>(std::move(buffers_));
    }
    if (open_) ::io_uring_queue_exit(&ring_);
  }
  RingReader(const RingReader&) = delete;
  RingReader& operator=(const RingReader&) = delete;

  bool Open(unsigned workers) {
    if (::io_uring_queue_init(depth_, &ring_, 0) != 0) return false;
    struct io_uring_probe* probe = ::io_uring_get_probe_ring(&ring_);
    const bool statx = probe && ::io_uring_opcode_supported(probe, IORING_OP_STATX);
    if (probe) ::io_uring_free_probe(probe);
    open_ = true;
    if (!statx) return false;
    // The kernel's own pool runs the requests; a slow file system needs more of them waiting.
    unsigned limits[2] = {workers, 0};
    ::io_uring_register_iowq_max_workers(&ring_, limits);
    return true;
  }

  void Start(int dirFd, EntryBatch& batch) override {
    batch_ = &batch;
    dirFd_ = dirFd;
    if (broken_) return;
    if (buffers_.size() < batch.slots.size()) buffers_.resize(batch.slots.size());
    next_ = 0;
    inFlight_ = 0;
    settled_ = 0;
    Submit();
  }

  void Finish(int dirFd, EntryBatch& batch) override {
    const std::size_t n = batch.slots.size();
    while (!broken_ && settled_ < n) {
      // Several completions a wake-up, but never more than the kernel holds.
      const std::size_t held = inFlight_ - ::io_uring_sq_ready(&ring_);
      const auto want = static_cast<unsigned>(std::clamp<std::size_t>(held, 1, kWaitFor));
      struct io_uring_cqe* cqe = nullptr;
      const int waited = ::io_uring_wait_cqe_nr(&ring_, &cqe, want);
      if (waited == -EINTR || waited == -EAGAIN) continue;
      if (waited != 0) {
        broken_ = true;
        break;
      }
      unsigned head, seen = 0;
      io_uring_for_each_cqe(&ring_, head, cqe) {
        Complete(cqe->user_data, cqe->res);
        ++seen;
      }
      ::io_uring_cq_advance(&ring_, seen);
      Submit();
    }
    if (broken_) {
      // The ring stopped answering: the rest of the batch is read here, one at a time.
      for (EntrySlot& slot : batch.slots)
        if (slot.outcome == DetailsOutcome::Pending) ReadDetailsNow(dirFd, batch.NameOf(slot), slot);
    }
    batch_ = nullptr;
  }

 private:
  bool Queue(std::size_t index, bool noFollow) {
    struct io_uring_sqe* sqe = ::io_uring_get_sqe(&ring_);
    if (!sqe) return false;
    const EntrySlot& slot = batch_->slots[index];
    ::io_uring_prep_statx(sqe, dirFd_, batch_->NameOf(slot),
                          (noFollow ? AT_SYMLINK_NOFOLLOW : 0) | AT_STATX_SYNC_AS_STAT,
                          DetailsMask(), &buffers_[index]);
    ::io_uring_sqe_set_data64(sqe, (static_cast<std::uint64_t>(index) << 1) |
                                       (noFollow ? kNoFollowBit : 0));
    ++inFlight_;
    return true;
  }

  void Complete(std::uint64_t data, int result) {
    --inFlight_;
    const std::size_t index = static_cast<std::size_t>(data >> 1);
    const bool noFollow = (data & kNoFollowBit) != 0;
    EntrySlot& slot = batch_->slots[index];
    if (result == -ECANCELED || result == -EAGAIN || result == -EINTR) {
      // The ring, not the file system, gave up on the request: read the entry here.
      ReadDetailsNow(dirFd_, batch_->NameOf(slot), slot);
      ++settled_;
      return;
    }
    const int fail = noFollow ? slot.failNoFollow : slot.failFollow;
    const int error = fail != 0 ? fail : result < 0 ? -result : 0;
    if (error != 0 && !noFollow) {
      // A link that leads nowhere is described by the link itself, as in a read of its own.
      retries_.push_back(index);
      return;
    }
    SettleDetails(slot, error, buffers_[index]);
    ++settled_;
  }

  // Hands the kernel what fits: second reads first, then the batch's next entries.
  void Submit() {
    while (!retries_.empty() && inFlight_ < depth_ && Queue(retries_.back(), true))
      retries_.pop_back();
    while (next_ < batch_->slots.size() && inFlight_ < depth_ && Queue(next_, false)) ++next_;
    int submitted;
    do submitted = ::io_uring_submit(&ring_);
    while (submitted == -EINTR);
    if (submitted >= 0) return;
    // Busy: the completions of what the kernel already holds make room, if it holds any.
    if ((submitted == -EAGAIN || submitted == -EBUSY) && inFlight_ > ::io_uring_sq_ready(&ring_))
      return;
    broken_ = true;
  }

  struct io_uring ring_ {};
  unsigned depth_;
  std::vector<struct statx> buffers_;
  std::vector<std::size_t> retries_;
  EntryBatch* batch_ = nullptr;
  int dirFd_ = -1;
  std::size_t next_ = 0;
  std::size_t inFlight_ = 0;
  std::size_t settled_ = 0;
  bool open_ = false;
  bool broken_ = false;
};

}  // namespace

bool RingAvailable() {
  static const bool available = [] {
    RingReader probe(2);
    return probe.Open(1);
  }();
  return available;
}

std::unique_ptr<DetailsReader> MakeRingReader(unsigned depth, unsigned workers, bool failSetup) {
  if (failSetup || !RingAvailable()) return nullptr;
  auto reader = std::make_unique<RingReader>(depth);
  if (!reader->Open(workers)) return nullptr;
  return reader;
}

}  // namespace tandrel
