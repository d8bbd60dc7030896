// umo-script with memory that runs out: linked into a copy of the program for the tests, this
// replaces the global operator new so that any single allocation larger than
// UMO_TEST_ALLOCATION_LIMIT bytes throws std::bad_alloc, as it would on a machine without that
// much memory. (Under the address sanitizer an allocation that fails ends the process instead
// of throwing, so the program's own handling could not be seen otherwise.)

#include <cstdlib>
#include <new>

namespace {

std::size_t Limit() {
  static const std::size_t limit = [] {
    const char* text = std::getenv("UMO_TEST_ALLOCATION_LIMIT");
    return text == nullptr ? ~std::size_t{0} : std::strtoull(text, nullptr, 10);
  }();
  return limit;
}

void* Allocate(std::size_t size) {
  if (size > Limit()) throw std::bad_alloc();
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}

void* AllocateOrNull(std::size_t size) noexcept {
  if (size > Limit()) return nullptr;
  return std::malloc(size == 0 ? 1 : size);
}

}  // namespace

void* operator new(std::size_t size) {
  return Allocate(size);
}
void* operator new[](std::size_t size) {
  return Allocate(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return AllocateOrNull(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return AllocateOrNull(size);
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete[](void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
  std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
  std::free(p);
}
