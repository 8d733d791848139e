/*
 * stack_probe BYTES OTHER: the stack that allow_netmask(3) states a failing
 * call needs, BYTES, and any other call, OTHER, proven. Each kind of failing
 * call runs on a thread whose stack is 64 KiB filled with a pattern, and the
 * deepest byte it changed is its use; then they run again on a thread of
 * exactly BYTES of stack above a guard page, where more would end the process
 * with SIGSEGV. Run with LD_BIND_NOT=1, every call binds its symbols as the
 * first call of a process does, through the dynamic linker's trampoline, which
 * saves the widest register state that the CPU has (AVX-512's, where it has
 * it).
 */
#define _GNU_SOURCE
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

#include "netmask.h"

static void *nothing(void *unused) {
  return unused;
}

static void *other_calls(void *unused) {
  static char long_text[100000];
  (void)unused;
  memset(long_text, ' ', sizeof long_text - 1);
  memcpy(long_text, "10.1.2.3", 8); /* the rest is never read */
  allow_netmask("10/8", "10.1.2.3");
  allow_netmask("192.168/16", "10.1.2.3");
  allow_netmask("any", "nonsense");
  allow_netmask("010.0x1.2/24", "0xa.1.2.3");
  allow_netmask("10/8", long_text);
  return NULL;
}

static void *failing_calls(void *unused) {
  static char long_text[100000];
  (void)unused;
  memset(long_text, '\n', sizeof long_text - 1);
  allow_netmask("10/x", "10.0.0.1");
  allow_netmask("bad/8", "10.0.0.1");
  allow_netmask("10/8", long_text);
  allow_netmask(NULL, "10.0.0.1");
  return NULL;
}

/* Runs WORK on a thread whose stack is SIZE bytes above a guard page;
 * returns the bytes of it that were changed. */
static size_t run_on_stack(size_t size, void *(*work)(void *)) {
  const size_t page = (size_t)sysconf(_SC_PAGESIZE);
  char *memory = mmap(NULL, size + page, PROT_READ | PROT_WRITE,
                      MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  pthread_attr_t attributes;
  pthread_t thread;
  size_t untouched = 0;
  if (memory == MAP_FAILED) return (size_t)-1;
  mprotect(memory, page, PROT_NONE);
  memset(memory + page, 0xa5, size);
  pthread_attr_init(&attributes);
  pthread_attr_setstack(&attributes, memory + page, size);
  if (pthread_create(&thread, &attributes, work, NULL) != 0) {
    return (size_t)-1;
  }
  pthread_join(thread, NULL);
  while (untouched < size && (unsigned char)memory[page + untouched] == 0xa5) {
    ++untouched;
  }
  munmap(memory, size + page);
  return size - untouched;
}

/* What WORK uses of a stack, beyond what a thread that does nothing uses,
 * held to STATED: measured, then run on exactly that much. */
static int fits(const char *name, void *(*work)(void *), size_t stated) {
  /* A thread's descriptor and its TLS sit at the top of the stack it is
   * given, and its start-up uses some more: what a thread that does nothing
   * uses is not the calls'. */
  const size_t thread_itself = run_on_stack(64 * 1024, nothing);
  const size_t used = run_on_stack(64 * 1024, work) - thread_itself;
  printf("%s used %zu bytes of stack, of the %zu stated\n", name, used, stated);
  if (used > stated) return 0;
  run_on_stack(stated + thread_itself, work);
  return 1;
}

int main(int argc, char **argv) {
  const size_t failing = argc == 3 ? (size_t)strtoul(argv[1], NULL, 10) : 0;
  const size_t other = argc == 3 ? (size_t)strtoul(argv[2], NULL, 10) : 0;
  if (failing == 0 || other == 0) {
    fprintf(stdout, "usage: stack_probe BYTES OTHER\n");
    return 2;
  }
  if (freopen("/dev/null", "w", stderr) == NULL) return 2;
  if (!fits("other calls", other_calls, other)) return 1;
  return fits("failing calls", failing_calls, failing) ? 0 : 1;
}
