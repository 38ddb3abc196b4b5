#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <new>

namespace KSVodoRoviv {

// A bounded queue between one producing and one consuming thread, allocated
// once. Neither side ever waits for the other: a full queue refuses the item.
template <typename T>
class SpscRing {
 public:
  // False when the memory cannot be had. capacity must be a power of two.
  bool Allocate(size_t capacity) {
    slots_.reset(new (std::nothrow) T[capacity]);
    mask_ = slots_ ? capacity - 1 : 0;
    head_.store(0, std::memory_order_relaxed);
    tail_.store(0, std::memory_order_relaxed);
    return slots_ != nullptr;
  }
  void Release() {
    slots_.reset();
    mask_ = 0;
  }
  bool IsAllocated() const { return slots_ != nullptr; }

  // Producer: the slot to fill, or null when the queue is full; Publish makes it visible.
  T* Reserve() {
    const size_t tail = tail_.load(std::memory_order_relaxed);
    if (!slots_ || tail - head_.load(std::memory_order_acquire) > mask_) return nullptr;
    return &slots_[tail & mask_];
  }
  void Publish() {
    tail_.store(tail_.load(std::memory_order_relaxed) + 1, std::memory_order_release);
  }

  // Consumer: the oldest item, or null when empty; Pop frees its slot.
  T* Front() {
    const size_t head = head_.load(std::memory_order_relaxed);
    if (!slots_ || head == tail_.load(std::memory_order_acquire)) return nullptr;
    return &slots_[head & mask_];
  }
  void Pop() { head_.store(head_.load(std::memory_order_relaxed) + 1, std::memory_order_release); }

 private:
  std::unique_ptr<T[]> slots_;
  size_t mask_ = 0;
  alignas(64) std::atomic<size_t> head_{0};  // next slot to read
  alignas(64) std::atomic<size_t> tail_{0};  // next slot to write
};

}  // namespace KSVodoRoviv
