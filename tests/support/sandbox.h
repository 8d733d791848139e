/*
 * A seccomp filter that lets the calling thread make only the system calls of
 * a failing call: the write (writev too, for a C library that gathers its
 * writes), the changes of the signal mask, the take-back (sigpending, the
 * marker queued at the thread, sigtimedwait, and the signal given back; or,
 * where there is no sigtimedwait, the signal raised at the thread,
 * sigpending and sigwait) and the exits. Any other call kills the
 * process with SIGSYS. A filter is its thread's, so the test's other threads
 * go on unfiltered. C, for the C check on musl as well as the C++ suites.
 */
#ifndef NETMASK_TESTS_SANDBOX_H
#define NETMASK_TESTS_SANDBOX_H

/* A sanitizer's interceptors make system calls of their own. */
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define NETMASK_TEST_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define NETMASK_TEST_SANITIZED 1
#endif
#endif

#if defined(__linux__) && (defined(__x86_64__) || defined(__i386__)) && \
    !defined(NETMASK_TEST_SANITIZED)
#define NETMASK_TEST_SANDBOX 1

#if defined(__has_include)
#if __has_include(<linux/seccomp.h>)
#define NETMASK_TEST_KERNEL_HEADERS 1
#endif
#endif

#ifdef NETMASK_TEST_KERNEL_HEADERS
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#else
/* musl's compiler sees no kernel headers: the few of their names used here,
 * with the kernel's values. */
#include <stdint.h>
struct sock_filter {
  uint16_t code;
  uint8_t jt;
  uint8_t jf;
  uint32_t k;
};
struct sock_fprog {
  unsigned short len;
  struct sock_filter *filter;
};
struct seccomp_data {
  int nr;
  uint32_t arch;
};
#define BPF_LD 0x00
#define BPF_JMP 0x05
#define BPF_RET 0x06
#define BPF_W 0x00
#define BPF_ABS 0x20
#define BPF_JEQ 0x10
#define BPF_K 0x00
#define BPF_STMT(code, k) \
  { (uint16_t)(code), 0, 0, k }
#define BPF_JUMP(code, k, jt, jf) \
  { (uint16_t)(code), jt, jf, k }
#define SECCOMP_SET_MODE_FILTER 1
#define SECCOMP_RET_KILL_PROCESS 0x80000000U
#define SECCOMP_RET_ALLOW 0x7fff0000U
#define AUDIT_ARCH_X86_64 0xc000003eU
#define AUDIT_ARCH_I386 0x40000003U
#endif
#include <pthread.h>
#include <signal.h>
#include <stddef.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

/* 1 when the filter is in place. */
static inline int sandbox_this_thread(void) {
#if defined(__x86_64__)
  const unsigned native_arch = AUDIT_ARCH_X86_64;
#else
  const unsigned native_arch = AUDIT_ARCH_I386;
#endif
  static const long allowed[] = {
      SYS_write,
      SYS_writev,
      SYS_rt_sigprocmask,
      SYS_rt_sigtimedwait,
      SYS_rt_sigpending,
      /* the marker queued at the thread, and a signal given back */
      SYS_getpid,
      SYS_gettid,
      SYS_rt_tgsigqueueinfo,
      SYS_kill,
      /* the take-back by sigwait: its signal raised at the thread */
      SYS_tgkill,
#ifdef SYS_rt_sigtimedwait_time64
      SYS_rt_sigtimedwait_time64,
#endif
      SYS_exit,
      SYS_exit_group,
  };
  enum { count = sizeof allowed / sizeof allowed[0] };
  struct sock_filter program[4 + 2 * count + 1];
  struct sock_fprog filter;
  size_t used = 0;
  size_t i;
  const struct sock_filter head[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, arch)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, native_arch, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, nr)),
  };
  for (i = 0; i < 4; ++i) program[used++] = head[i];
  for (i = 0; i < count; ++i) {
    const struct sock_filter test =
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, (unsigned)allowed[i], 0, 1);
    const struct sock_filter allow =
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW);
    program[used++] = test;
    program[used++] = allow;
  }
  {
    const struct sock_filter kill =
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS);
    program[used++] = kill;
  }
  filter.len = (unsigned short)used;
  filter.filter = program;
  return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
         syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, 0, &filter) == 0;
}

/* Where the sandboxed thread stops, with no call its filter would refuse:
 * it says it is done on the descriptor DONE, then waits for a signal that
 * never comes, until the process ends. A thread can't end itself under the
 * filter: the C library's pthread_exit makes calls of its own, and one that
 * ends by the bare system call is never seen as ended by musl's join. */
static inline void park_sandboxed_thread(int done) {
  sigset_t never;
  sigemptyset(&never);
  sigaddset(&never, SIGURG);
  pthread_sigmask(SIG_BLOCK, &never, NULL);
  if (write(done, "", 1) != 1) return;
  for (;;) sigtimedwait(&never, NULL, NULL);
}
#endif

#endif /* NETMASK_TESTS_SANDBOX_H */
