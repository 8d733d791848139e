// Counts the heap allocations made inside allow_netmask, on every path. The
// C library's allocator is replaced by thin wrappers that count and pass on
// to glibc's own entry points, so allocations made for the library inside
// libc (by stdio, say) are counted too. Sanitizers replace the allocator
// themselves, so there this test is skipped.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <sstream>
#include <string>

#include "netmask.h"
#include "netmask.hpp"
#include "stderr_capture.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define NETMASK_COUNTS_ALLOCATIONS 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || \
    __has_feature(memory_sanitizer)
#define NETMASK_COUNTS_ALLOCATIONS 0
#endif
#endif
#if !defined(NETMASK_COUNTS_ALLOCATIONS) && defined(__GLIBC__)
#define NETMASK_COUNTS_ALLOCATIONS 1
#endif

#if NETMASK_COUNTS_ALLOCATIONS
namespace {
thread_local bool counting = false;
thread_local long allocations = 0;

void count() {
  if (counting) ++allocations;
}
}  // namespace

extern "C" {
void *__libc_malloc(std::size_t size);
void *__libc_calloc(std::size_t count, std::size_t size);
void *__libc_realloc(void *memory, std::size_t size);
void *__libc_memalign(std::size_t alignment, std::size_t size);
void __libc_free(void *memory);

void *malloc(std::size_t size) {
  count();
  return __libc_malloc(size);
}
void *calloc(std::size_t n, std::size_t size) {
  count();
  return __libc_calloc(n, size);
}
void *realloc(void *memory, std::size_t size) {
  count();
  return __libc_realloc(memory, size);
}
void *memalign(std::size_t alignment, std::size_t size) {
  count();
  return __libc_memalign(alignment, size);
}
void *aligned_alloc(std::size_t alignment, std::size_t size) {
  count();
  return __libc_memalign(alignment, size);
}
int posix_memalign(void **memory, std::size_t alignment, std::size_t size) {
  count();
  *memory = __libc_memalign(alignment, size);
  return *memory == nullptr ? ENOMEM : 0;
}
void *valloc(std::size_t size) {
  count();
  return __libc_memalign(4096, size);
}
void *pvalloc(std::size_t size) {
  count();
  return __libc_memalign(4096, (size + 4095) & ~std::size_t{4095});
}
void free(void *memory) {
  __libc_free(memory);
}
}

// operator new and its forms are counted at the door, and take their memory
// from glibc directly, so that the same allocation is not counted twice.
void *operator new(std::size_t size) {
  count();
  void *memory = __libc_malloc(size == 0 ? 1 : size);
  if (memory == nullptr) throw std::bad_alloc();
  return memory;
}
void *operator new[](std::size_t size) {
  return operator new(size);
}
void operator delete(void *memory) noexcept {
  std::free(memory);
}
void operator delete[](void *memory) noexcept {
  std::free(memory);
}
void operator delete(void *memory, std::size_t) noexcept {
  std::free(memory);
}
void operator delete[](void *memory, std::size_t) noexcept {
  std::free(memory);
}
#endif

namespace {

#if NETMASK_COUNTS_ALLOCATIONS
template <typename Call>
long allocations_in(Call call) {
  allocations = 0;
  counting = true;
  call();
  counting = false;
  return allocations;
}

// Sends stderr to /dev/null for the test, so that lines cost nothing to keep.
class QuietStderr : public ::testing::Test {
  netmask_test::QuietStderr quiet_;
};

// Called through volatile pointers, which no optimiser can see through: a
// compiler may remove a malloc that is freed at once (clang does), and the
// counter would then seem to miss it.
void *(*volatile opaque_malloc)(std::size_t) = std::malloc;
void (*volatile opaque_free)(void *) = std::free;
char *(*volatile opaque_strdup)(const char *) = strdup;

struct Counted {
  int value;
};
Counted *(*volatile opaque_new)() = [] { return new Counted{1}; };
void (*volatile opaque_delete)(Counted *) = [](Counted *counted) {
  delete counted;
};

TEST_F(QuietStderr, CountsWhatTheTestItselfAllocates) {
  EXPECT_EQ(allocations_in([] { opaque_free(opaque_malloc(16)); }), 1);
  EXPECT_EQ(allocations_in([] { opaque_delete(opaque_new()); }), 1);
  // An allocation made inside libc, which is what stdio would make.
  EXPECT_EQ(allocations_in([] { opaque_free(opaque_strdup("x")); }), 1);
}

TEST_F(QuietStderr, AllowNetmaskAllocatesNothingOnAnyPath) {
  const std::string long_text(1 << 20, 'x');
  const std::string long_address = "10.1.2.3 " + long_text;
  const struct {
    const char *mask;
    const char *address;
    const char *path;
  } calls[] = {
      {"any", "nonsense", "keyword, length 0"},
      {"none", "0.0.0.0", "keyword, match"},
      {"10.0.0.0/0", nullptr, "length 0"},
      {"192.168/16", "192.168.4.7", "completion, match"},
      {"10.0.0.1", "10.0.0.2", "host, miss"},
      {"10/x", "10.0.0.1", "prefix length line"},
      {"bad/8", "10.0.0.1", "mask line"},
      {"10/8", "nonsense\n", "address line, quoted"},
      {nullptr, "10.0.0.1", "null mask"},
      {"10/8", nullptr, "null address"},
      {"10/8", long_text.c_str(), "long address line"},
      {"10/8", long_address.c_str(), "long address, match"},
      {long_text.c_str(), "10.0.0.1", "long network, cut"},
  };
  for (const auto &call : calls) {
    SCOPED_TRACE(call.path);
    EXPECT_EQ(allocations_in([&] { allow_netmask(call.mask, call.address); }),
              0);
  }
}
// Reading may allocate; an answer of the companion may not, on any path.
TEST_F(QuietStderr, CompanionAnswersAllocateNothing) {
  std::istringstream file("10/8\nbad/8\n192.168/16\n10/0x8\n");
  const netmask::ListReading list = netmask::read_list(file, "allow.rules");
  const netmask::Rule rule = netmask::read_rule("192.168/16").rule();
  sockaddr_in peer{};
  peer.sin_family = AF_INET;
  const std::string long_text(1 << 20, 'x');
  const auto address = netmask::Ipv4::from_host_order(0xC0A80407);
  EXPECT_EQ(allocations_in([&] {
              rule.allows(address);
              rule.allows(peer);
              rule.allows(reinterpret_cast<const sockaddr *>(&peer));
              rule.allows("192.168.4.7");
              rule.allows(long_text);
              list.list.first_allowing("192.168.4.7");
              list.list.first_allowing(long_text.c_str());
              list.list.first_allowing(peer);
            }),
            0);
}
#else
TEST(Allocations, NeedGlibcWithoutSanitizers) {
  GTEST_SKIP() << "allocations are counted only on glibc without sanitizers";
}
#endif

}  // namespace
