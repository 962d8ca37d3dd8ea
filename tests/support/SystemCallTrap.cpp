#include "SystemCallTrap.h"

#if defined(__linux__) && defined(__x86_64__)

    #include <linux/audit.h>
    #include <linux/filter.h>
    #include <linux/seccomp.h>
    #include <signal.h>
    #include <sys/prctl.h>
    #include <sys/syscall.h>
    #include <ucontext.h>
    #include <unistd.h>

    #include <atomic>
    #include <cerrno>
    #include <cstddef>
    #include <cstdint>
    #include <cstring>
    #include <utility>

// The handler runs inside whatever the thread was doing, the sanitizer runtimes' own system
// calls included: it must not call into them, so it is built without their instrumentation.
    #if defined(__clang__) && __has_attribute(disable_sanitizer_instrumentation)
        #define KORVEL_UNINSTRUMENTED __attribute__ ((disable_sanitizer_instrumentation))
    #elif defined(__clang__)
        #define KORVEL_UNINSTRUMENTED __attribute__ ((no_sanitize ("address", "thread", "undefined")))
    #else
        #define KORVEL_UNINSTRUMENTED
    #endif

// korvel_syscall6 makes a system call from the one place the filter allows; korvel_sigreturn
// ends the handler (the kernel's sigaction needs a restorer of its own, as the C library's
// sigaction is intercepted by the thread sanitizer, which would wrap the handler).
extern "C"
{
    long korvel_syscall6 (long number, long a1, long a2, long a3, long a4, long a5, long a6);
    extern const char korvel_syscall6_return[];
    void korvel_sigreturn();
}

asm(R"(
    .text
    .globl korvel_syscall6
    .hidden korvel_syscall6
    .type korvel_syscall6, @function
korvel_syscall6:
    movq %rdi, %rax
    movq %rsi, %rdi
    movq %rdx, %rsi
    movq %rcx, %rdx
    movq %r8, %r10
    movq %r9, %r8
    movq 8(%rsp), %r9
    syscall
    .globl korvel_syscall6_return
    .hidden korvel_syscall6_return
korvel_syscall6_return:
    ret
    .size korvel_syscall6, . - korvel_syscall6

    .globl korvel_sigreturn
    .hidden korvel_sigreturn
    .type korvel_sigreturn, @function
korvel_sigreturn:
    movq $15, %rax
    syscall
    hlt
    .size korvel_sigreturn, . - korvel_sigreturn
)");

namespace
{
[[gnu::tls_model ("initial-exec")]] thread_local bool installed = false;
[[gnu::tls_model ("initial-exec")]] thread_local bool recording = false;
[[gnu::tls_model ("initial-exec")]] thread_local korvel::test::SystemCallRecord record;

constexpr uint64_t bit (int signal) { return uint64_t { 1 } << (signal - 1); }

// rt_sigprocmask inside the handler would be undone by the return from it: the mask the return
// restores is changed instead. SIGSYS stays deliverable, as a blocked one ends the process.
KORVEL_UNINSTRUMENTED long changeMask (ucontext_t& context, long how, const uint64_t* set, uint64_t* old, long size)
{
    if (size != (long) sizeof (uint64_t))
        return -EINVAL;
    auto* mask = reinterpret_cast<uint64_t*> (&context.uc_sigmask);
    const uint64_t before = *mask;
    if (set != nullptr)
    {
        uint64_t after = before;
        if (how == SIG_BLOCK)
            after |= *set;
        else if (how == SIG_UNBLOCK)
            after &= ~*set;
        else if (how == SIG_SETMASK)
            after = *set;
        else
            return -EINVAL;
        *mask = after & ~(bit (SIGSYS) | bit (SIGKILL) | bit (SIGSTOP));
    }
    if (old != nullptr)
        *old = before;
    return 0;
}

KORVEL_UNINSTRUMENTED void onSystemCall (int, siginfo_t* info, void* raw)
{
    auto& context = *static_cast<ucontext_t*> (raw);
    auto* r = context.uc_mcontext.gregs;
    const long number = info->si_syscall;
    if (recording)
    {
        if ((size_t) record.count < record.numbers.size())
            record.numbers[(size_t) record.count] = number;
        ++record.count;
    }
    long result = 0;
    switch (number)
    {
        case SYS_rt_sigprocmask:
            result = changeMask (context, r[REG_RDI], reinterpret_cast<const uint64_t*> (r[REG_RSI]),
                                 reinterpret_cast<uint64_t*> (r[REG_RDX]), r[REG_R10]);
            break;
        // A new thread or process would start inside this handler: refused (glibc then reports
        // that it could not create it).
        case SYS_clone:
        case SYS_clone3:
        case SYS_fork:
        case SYS_vfork:
            result = -ENOSYS;
            break;
        default:
            result = korvel_syscall6 (number, r[REG_RDI], r[REG_RSI], r[REG_RDX], r[REG_R10], r[REG_R8], r[REG_R9]);
    }
    r[REG_RAX] = result;
}

// The kernel's own sigaction record.
struct KernelSigaction
{
    void (*handler) (int, siginfo_t*, void*);
    unsigned long flags;
    void (*restorer)();
    uint64_t mask;
};

bool installHandler()
{
    static std::atomic<bool> done { false };
    if (done.load())
        return true;
    constexpr unsigned long restorerFlag = 0x04000000; // SA_RESTORER
    KernelSigaction action { onSystemCall, SA_SIGINFO | SA_NODEFER | restorerFlag, korvel_sigreturn, 0 };
    if (syscall (SYS_rt_sigaction, SIGSYS, &action, nullptr, sizeof (uint64_t)) != 0)
        return false;
    done.store (true);
    return true;
}

std::string failure (const char* what) { return std::string (what) + ": " + std::strerror (errno); }
} // namespace

namespace korvel::test
{
std::string installSystemCallTrap()
{
    if (installed)
        return {};
    if (! installHandler())
        return failure ("rt_sigaction");

    // Allowed: the handler's return, and calls from korvel_syscall6. Every other call traps.
    const auto ip = reinterpret_cast<uint64_t> (korvel_syscall6_return);
    const auto low = (uint32_t) ip, high = (uint32_t) (ip >> 32);
    constexpr uint32_t ipAt = offsetof (seccomp_data, instruction_pointer);
    // clang-format off
    sock_filter program[] {
        BPF_STMT (BPF_LD | BPF_W | BPF_ABS, offsetof (seccomp_data, arch)),
        BPF_JUMP (BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 1, 0),
        BPF_STMT (BPF_RET | BPF_K, SECCOMP_RET_TRAP),
        BPF_STMT (BPF_LD | BPF_W | BPF_ABS, offsetof (seccomp_data, nr)),
        BPF_JUMP (BPF_JMP | BPF_JEQ | BPF_K, SYS_rt_sigreturn, 0, 1),
        BPF_STMT (BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT (BPF_LD | BPF_W | BPF_ABS, ipAt + 4),
        BPF_JUMP (BPF_JMP | BPF_JEQ | BPF_K, high, 0, 3),
        BPF_STMT (BPF_LD | BPF_W | BPF_ABS, ipAt),
        BPF_JUMP (BPF_JMP | BPF_JEQ | BPF_K, low, 0, 1),
        BPF_STMT (BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT (BPF_RET | BPF_K, SECCOMP_RET_TRAP),
    };
    // clang-format on
    const sock_fprog filter { (unsigned short) std::size (program), program };
    if (prctl (PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0)
        return failure ("PR_SET_NO_NEW_PRIVS");
    // Without SECCOMP_FILTER_FLAG_TSYNC: this thread only.
    if (syscall (SYS_seccomp, SECCOMP_SET_MODE_FILTER, 0, &filter) != 0)
        return failure ("seccomp");
    installed = true;
    return {};
}

bool systemCallTrapInstalled() noexcept { return installed; }

void beginRecordingSystemCalls() noexcept
{
    record = {};
    recording = true;
}

SystemCallRecord endRecordingSystemCalls() noexcept
{
    recording = false;
    return record;
}
} // namespace korvel::test

#else

namespace korvel::test
{
std::string installSystemCallTrap() { return "the system-call trap needs x86-64 Linux"; }
bool systemCallTrapInstalled() noexcept { return false; }
void beginRecordingSystemCalls() noexcept {}
SystemCallRecord endRecordingSystemCalls() noexcept { return {}; }
} // namespace korvel::test

#endif

namespace korvel::test
{
std::string systemCallName (long number)
{
#if defined(__linux__) && defined(__x86_64__)
    // clang-format off
    static constexpr std::pair<long, const char*> names[] {
        { SYS_read, "read" }, { SYS_write, "write" }, { SYS_openat, "openat" }, { SYS_close, "close" },
        { SYS_mmap, "mmap" }, { SYS_munmap, "munmap" }, { SYS_mprotect, "mprotect" }, { SYS_madvise, "madvise" },
        { SYS_mremap, "mremap" }, { SYS_brk, "brk" }, { SYS_futex, "futex" }, { SYS_sched_yield, "sched_yield" },
        { SYS_nanosleep, "nanosleep" }, { SYS_clock_nanosleep, "clock_nanosleep" }, { SYS_clock_gettime, "clock_gettime" },
        { SYS_gettimeofday, "gettimeofday" }, { SYS_getpid, "getpid" }, { SYS_gettid, "gettid" }, { SYS_tgkill, "tgkill" },
        { SYS_ioctl, "ioctl" }, { SYS_poll, "poll" }, { SYS_ppoll, "ppoll" }, { SYS_rt_sigprocmask, "rt_sigprocmask" },
        { SYS_rt_sigaction, "rt_sigaction" }, { SYS_getrandom, "getrandom" }, { SYS_sched_getaffinity, "sched_getaffinity" },
        { SYS_clone, "clone" }, { SYS_clone3, "clone3" }, { SYS_exit, "exit" }, { SYS_prctl, "prctl" },
        { SYS_fstat, "fstat" }, { SYS_newfstatat, "newfstatat" }, { SYS_lseek, "lseek" }, { SYS_writev, "writev" },
    };
    // clang-format on
    for (const auto& [n, name] : names)
        if (n == number)
            return name;
#endif
    return "system call " + std::to_string (number);
}
} // namespace korvel::test
