/*
 * A seccomp filter that lets the calling thread make only the system calls of
 * a failing call: the write (writev too, for a C library that gathers its
 * writes), the changes of the signal mask, the take-back (sigpending too,
 * where there is no sigtimedwait) and the exits. Any other call kills the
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

#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <stddef.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

/* 1 when the filter is in place. */
static int sandbox_this_thread(void) {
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

/* The sandboxed thread's own end, with no call its filter would refuse. */
static void end_sandboxed_thread(void) {
  syscall(SYS_exit, 0);
}
#endif

#endif /* NETMASK_TESTS_SANDBOX_H */
