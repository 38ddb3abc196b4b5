// The test allocator (support/allocation_control.h) replaces the throwing
// operator new with one on malloc. The standard library takes its temporary
// buffers (stable_sort) from the nothrow form and hands them back through the
// replaced operator delete, so the nothrow form must come from there too.

#include <new>

void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return ::operator new(size);
  } catch (...) {
    return nullptr;
  }
}

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return ::operator new[](size);
  } catch (...) {
    return nullptr;
  }
}

void operator delete(void* p, const std::nothrow_t&) noexcept { ::operator delete(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { ::operator delete[](p); }
