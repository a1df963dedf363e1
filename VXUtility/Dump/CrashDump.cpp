/*
 * Turns a fatal signal into a text dump, a log record and the end of the process.
 * installCrashHandlers prepares in normal context what the handler needs later: the data root
 * pointer, the UTC offset, the watchdog time and a loaded unwinder. At a fault onFatalSignal
 * claims g_dumpingThread, passes an ExceptionInfo through ManualExceptionFilter and CreateMiniDump
 * to writeMiniDump, then raises the signal again under its default action. The dump formats its
 * text with SafeText in stack buffers, which cut instead of growing.
 */
#include "VXUtility/Dump/CrashDump.h"

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include <execinfo.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "Include/VXLog.h"
#include "Include/VXTiming.h"

namespace {

// Set once by installCrashHandlers, read by the handler.
const char* g_dataRoot = nullptr;
// Seconds east of UTC, taken at installation because localtime_r may need a lock that the broken
// code holds. It stays 0, giving UTC file names, when the local time cannot be had.
long g_gmtoff = 0;
// Whole seconds for alarm, 1 or more: alarm(0) would cancel the watchdog instead of starting it.
unsigned g_watchdogSeconds = 2;
// Thread id of the thread writing a dump, 0 while none does.
std::atomic<long> g_dumpingThread{0};

// SIGTRAP belongs here because CreateMiniDump raises it when called without information.
constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP};
// Room for the whole handler: the path and line buffers, the backtrace and the logger call all run
// on this stack.
constexpr size_t kAltStackBytes = 256 * 1024;
constexpr size_t kPathBytes = 260;

// Kernel thread ids are positive, so 0 in g_dumpingThread can stand for no thread.
long currentThreadId() { return static_cast<long>(::syscall(SYS_gettid)); }

// Appends text and numbers to a fixed buffer; never allocates, never locks.
class SafeText {
public:
    // Terminates at once, so that c_str() is a valid text before the first append. The buffer
    // stays the caller's and must outlive this object.
    SafeText(char* buf, size_t cap) : m_buf(buf), m_cap(cap) { terminate(); }

    SafeText& str(const char* text) {
        for (; text && *text; ++text) put(*text);
        return *this;
    }
    // Digits come out lowest first and are written backwards, after zeros up to width: udec(7, 2)
    // gives "07". A longer number is not cut to width. The do loop gives 0 its one digit, and 24
    // places hold the 20 digits of the largest 64-bit value.
    SafeText& udec(unsigned long long v, int width = 0) {
        char digits[24];
        int n = 0;
        do {
            digits[n++] = static_cast<char>('0' + v % 10);
            v /= 10;
        } while (v != 0);
        for (int i = n; i < width; ++i) put('0');
        while (n > 0) put(digits[--n]);
        return *this;
    }
    SafeText& dec(long long v) {
        if (v < 0) {
            put('-');
            // Negating in unsigned arithmetic also covers the lowest long long, whose positive
            // counterpart does not fit the signed type.
            return udec(0ull - static_cast<unsigned long long>(v));
        }
        return udec(static_cast<unsigned long long>(v));
    }
    // Writes exactly width digits, highest first: hex(42, 4) shifts by 12, 8, 4 and 0 and gives
    // "0x002a". Digits above width are dropped, and width must not exceed 16, as a larger shift is
    // undefined.
    SafeText& hex(unsigned long long v, int width = 16) {
        static constexpr char kDigits[] = "0123456789abcdef";
        str("0x");
        for (int shift = (width - 1) * 4; shift >= 0; shift -= 4) put(kDigits[(v >> shift) & 0xF]);
        return *this;
    }

    bool complete() const { return !m_cut; }
    const char* c_str() const { return m_buf; }
    size_t size() const { return m_len; }

private:
    void put(char c) {
        // One byte stays reserved for the terminating zero, so 260 bytes hold 259 characters.
        // m_cut stays set, which lets one complete() check a whole chain of appends.
        if (m_len + 1 >= m_cap) {
            m_cut = true;
            return;
        }
        m_buf[m_len++] = c;
        terminate();
    }
    void terminate() {
        if (m_cap > 0) m_buf[m_len] = 0;
    }

    char* m_buf;
    size_t m_cap;
    size_t m_len = 0;
    bool m_cut = false;
};

void writeAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        // An interrupted write is repeated and a partial one goes on with the rest. Any other
        // error gives up without a report.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        data += n;
        size -= static_cast<size_t>(n);
    }
}

void writeText(int fd, const SafeText& text) { writeAll(fd, text.c_str(), text.size()); }
void writeText(int fd, const char* text) { writeAll(fd, text, std::strlen(text)); }

// Creates the folder and its missing parents.
bool makeFolders(const char* folder) {
    char path[kPathBytes];
    const size_t len = std::strlen(folder);
    if (len == 0 || len >= sizeof path) return false;
    std::memcpy(path, folder, len + 1);
    // Starts at 1 so that a leading slash is not cut to an empty path, and runs to len so that the
    // terminating zero ends the last part: "/a/b" makes "/a" at 2 and "/a/b" at 4.
    for (size_t i = 1; i <= len; ++i) {
        if (path[i] != '/' && path[i] != 0) continue;
        const char keep = path[i];
        path[i] = 0;
        if (::mkdir(path, 0755) != 0 && errno != EEXIST) return false;
        path[i] = keep;
    }
    // EEXIST is also reported when a plain file has the name, so the result must be checked to be
    // a folder.
    struct stat st {};
    return ::stat(folder, &st) == 0 && S_ISDIR(st.st_mode);
}

// The executable's file name without folder and extension.
bool programName(char* out, size_t cap) {
    char exe[kPathBytes];
    // readlink writes no terminating zero; the byte held back leaves room for it.
    const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0) return false;
    exe[n] = 0;
    const char* base = std::strrchr(exe, '/');
    base = base ? base + 1 : exe;
    size_t len = std::strlen(base);
    // Only the last extension goes, so "a.b.c" gives "a.b"; a dot in first place belongs to the
    // name.
    if (const char* dot = std::strrchr(base, '.'); dot && dot != base) {
        len = static_cast<size_t>(dot - base);
    }
    if (len == 0 || len >= cap) return false;
    std::memcpy(out, base, len);
    out[len] = 0;
    return true;
}

const char* signalName(int signo) {
    switch (signo) {
        case SIGSEGV: return "SIGSEGV";
        case SIGBUS: return "SIGBUS";
        case SIGFPE: return "SIGFPE";
        case SIGILL: return "SIGILL";
        case SIGABRT: return "SIGABRT";
        case SIGTRAP: return "SIGTRAP";
        default: return "signal";
    }
}

void writeRegisters(int fd, const ucontext_t* uc) {
    char line[128];
    if (!uc) {
        writeText(fd, "registers: not available\n");
        return;
    }
    writeText(fd, "registers:\n");
#if defined(__x86_64__)
    static constexpr struct {
        int reg;
        const char* name;
    } kRegs[] = {{REG_RIP, "rip"}, {REG_RSP, "rsp"}, {REG_RBP, "rbp"}, {REG_RAX, "rax"},
                 {REG_RBX, "rbx"}, {REG_RCX, "rcx"}, {REG_RDX, "rdx"}, {REG_RSI, "rsi"},
                 {REG_RDI, "rdi"}, {REG_R8, "r8"},   {REG_R9, "r9"},   {REG_R10, "r10"},
                 {REG_R11, "r11"}, {REG_R12, "r12"}, {REG_R13, "r13"}, {REG_R14, "r14"},
                 {REG_R15, "r15"}, {REG_EFL, "eflags"}, {REG_ERR, "err"}, {REG_TRAPNO, "trapno"},
                 {REG_CR2, "cr2"}};
    for (const auto& r : kRegs) {
        SafeText t(line, sizeof line);
        const auto value = static_cast<unsigned long long>(uc->uc_mcontext.gregs[r.reg]);
        t.str("  ").str(r.name).str(" ").hex(value).str("\n");
        writeText(fd, t);
    }
#elif defined(__aarch64__)
    for (int i = 0; i < 31; ++i) {
        SafeText t(line, sizeof line);
        t.str("  x").udec(static_cast<unsigned>(i)).str(" ").hex(uc->uc_mcontext.regs[i]).str("\n");
        writeText(fd, t);
    }
    // Three registers share one buffer; their text takes 76 of its 128 bytes.
    SafeText t(line, sizeof line);
    t.str("  sp ").hex(uc->uc_mcontext.sp).str("\n  pc ").hex(uc->uc_mcontext.pc).str("\n  pstate ")
        .hex(uc->uc_mcontext.pstate).str("\n");
    writeText(fd, t);
#else
    writeText(fd, "  not decoded on this architecture\n");
#endif
}

// Files under /proc report no useful size, so the copy goes on until read returns 0.
void copyMaps(int fd) {
    const int maps = ::open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (maps < 0) return;
    char buf[4096];
    for (;;) {
        const ssize_t n = ::read(maps, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        writeAll(fd, buf, static_cast<size_t>(n));
    }
    ::close(maps);
}

// The critical record of a crashed process. The logger takes locks the broken
// code may hold, so the dump is written before and a watchdog ends the process
// should the record never get through.
void criticalRecordInHandler(const char* text) {
    // SIGALRM gets its default action back, because a handler set by the program, or an ignored
    // signal, would keep the alarm from ending the process.
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    ::sigaction(SIGALRM, &dfl, nullptr);
    ::alarm(g_watchdogSeconds);
    VXLOG_CRITICAL(text);
    // Drains the asynchronous queue, so that the record reaches the file.
    spdlog::shutdown();
    ::alarm(0);
}

void onFatalSignal(int signo, siginfo_t* info, void* context) {
    const long self = currentThreadId();
    long expected = 0;
    // The first thread to fault wins the exchange. On failure expected receives the current owner:
    // the thread's own id means a second fault inside its dump, which goes straight to the default
    // action. The owner is never reset, so no second dump starts here.
    if (g_dumpingThread.compare_exchange_strong(expected, self)) {
        ExceptionInfo ei;
        ei.signo = signo;
        ei.info = info;
        ei.context = static_cast<const ucontext_t*>(context);
        ManualExceptionFilter(&ei);
    } else if (expected != self) {
        // Another thread writes the dump and ends the process.
        for (;;) ::pause();
    }
    // End with the same signal: the default action runs once the handler returns.
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    ::sigaction(signo, &dfl, nullptr);
    ::raise(signo);
}

}  // namespace

bool formatDumpPath(char* buf, size_t cap, const char* folder, const char* program, time_t t,
                    long gmtoff) {
    // Civil date of the local day (days since 1970-01-01, proleptic Gregorian).
    const long long local = static_cast<long long>(t) + gmtoff;
    // Division truncates toward zero, so moments before 1970 need the step back: local -1 becomes
    // day -1, second 86399, which is 23:59:59 on 31 December 1969.
    long long days = local / 86400;
    long long secs = local % 86400;
    if (secs < 0) {
        secs += 86400;
        --days;
    }
    // Counts from 1 March of year 0, so that a leap day ends its year, in eras of 146097 days or
    // 400 years. For day 0, z is 719468, era 4, doe 135080, yoe 369, doy 306 and mp 10; that gives
    // day 1, month 1 and, with 1 added for January, year 1970.
    const long long z = days + 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const long long doe = z - era * 146097;
    const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long long mp = (5 * doy + 2) / 153;
    const long long day = doy - (153 * mp + 2) / 5 + 1;
    const long long month = mp < 10 ? mp + 3 : mp - 9;
    const long long year = yoe + era * 400 + (month <= 2 ? 1 : 0);

    SafeText out(buf, cap);
    out.str(folder).str("/").str(program).str("_");
    const auto field = [&out](long long v, int width) {
        out.udec(static_cast<unsigned long long>(v), width);
    };
    field(year, 4);
    field(month, 2);
    field(day, 2);
    field(secs / 3600, 2);
    field(secs / 60 % 60, 2);
    field(secs % 60, 2);
    out.str(".dmp");
    // A cut path is not handed out, as it could name another file.
    if (!out.complete() || cap == 0) {
        if (cap > 0) buf[0] = 0;
        return false;
    }
    return true;
}

bool writeMiniDump(const ExceptionInfo& info, const char* folder) {
    char program[128];
    if (!folder || !programName(program, sizeof program) || !makeFolders(folder)) return false;
    char path[kPathBytes];
    if (!formatDumpPath(path, sizeof path, folder, program, ::time(nullptr), g_gmtoff)) return false;
    // O_TRUNC replaces a dump of the same program and second.
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;

    char line[256];
    {
        SafeText t(line, sizeof line);
        t.str("crash dump of ").str(program).str(" pid ").dec(::getpid()).str(" thread ")
            .dec(currentThreadId()).str("\n");
        writeText(fd, t);
    }
    {
        SafeText t(line, sizeof line);
        t.str("signal ").dec(info.signo).str(" ").str(signalName(info.signo));
        // si_addr shares its storage with other fields of siginfo_t and holds a fault address only
        // for these signals, so an abort prints none.
        const bool fault = info.signo == SIGSEGV || info.signo == SIGBUS ||
                           info.signo == SIGFPE || info.signo == SIGILL;
        if (info.info) t.str(" code ").dec(info.info->si_code);
        if (info.info && fault) {
            t.str(" address ").hex(reinterpret_cast<uintptr_t>(info.info->si_addr));
        }
        t.str("\n");
        writeText(fd, t);
    }
    writeRegisters(fd, info.context);

    writeText(fd, "backtrace:\n");
    void* frames[64];
    // Deeper stacks are cut at 64 frames. The names go straight to the descriptor, since
    // backtrace_symbols would allocate.
    const int n = ::backtrace(frames, 64);
    ::backtrace_symbols_fd(frames, n, fd);

    writeText(fd, "maps:\n");
    copyMaps(fd);
    ::fsync(fd);
    ::close(fd);

    SafeText t(line, sizeof line);
    t.str("crash dump written: ").str(path).str("\n");
    writeText(STDERR_FILENO, t);
    return true;
}

void CreateMiniDump(const ExceptionInfo* info) {
    if (!info) {
        VXLOG_CRITICAL("^_^ 1");
        // The handler takes it from here with a full context.
        ::raise(SIGTRAP);
        return;
    }
    const char* root = g_dataRoot;
    // While the data root is not filled there is no dump, but ManualExceptionFilter still writes
    // its critical record.
    if (!root || !*root) return;
    char folder[kPathBytes];
    SafeText t(folder, sizeof folder);
    t.str(root).str("/Dump");
    if (!t.complete()) return;
    writeMiniDump(*info, folder);
}

int ManualExceptionFilter(const ExceptionInfo* info) {
    if (info) CreateMiniDump(info);
    criticalRecordInHandler("^_^ 2");
    return 1;
}

// An alternate stack belongs to one thread, hence the thread_local flag: each thread calls this
// for itself, and a repeated call maps nothing.
bool installCrashStack() {
    thread_local bool installed = false;
    if (installed) return true;
    void* mem = ::mmap(nullptr, kAltStackBytes, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
    if (mem == MAP_FAILED) {
        VXLOG_ERR("no memory for the crash handler's stack");
        return false;
    }
    stack_t ss{};
    ss.ss_sp = mem;
    ss.ss_size = kAltStackBytes;
    if (::sigaltstack(&ss, nullptr) != 0) {
        VXLOG_ERR("sigaltstack failed: {}", std::strerror(errno));
        ::munmap(mem, kAltStackBytes);
        return false;
    }
    // The stack lives as long as the thread may receive signals.
    installed = true;
    return true;
}

bool installCrashHandlers(const char* dataRoot) {
    g_dataRoot = dataRoot;
    // localtime_r need not read the time zone settings itself, so tzset comes first.
    tzset();
    const time_t now = ::time(nullptr);
    struct tm tm {};
    if (localtime_r(&now, &tm)) g_gmtoff = tm.tm_gmtoff;
    const auto watchdog = TimingProfile::getInstance().crashLogWatchdog.count();
    // Rounds milliseconds up to whole seconds: 1001 gives 2, 2500 gives 3, and 1000 or less gives
    // 1.
    g_watchdogSeconds = watchdog <= 1000 ? 1u : static_cast<unsigned>((watchdog + 999) / 1000);
    // The first backtrace loads the unwinder, which allocates: not in the handler.
    void* frame[1];
    ::backtrace(frame, 1);

    bool ok = installCrashStack();
    struct sigaction sa {};
    sa.sa_sigaction = onFatalSignal;
    sa.sa_flags = SA_SIGINFO | SA_ONSTACK;
    // The empty mask leaves the other fatal signals deliverable, so a different fault inside the
    // dump comes back to onFatalSignal and ends the process.
    sigemptyset(&sa.sa_mask);
    for (int signo : kFatalSignals) {
        if (::sigaction(signo, &sa, nullptr) != 0) {
            VXLOG_ERR("crash handler for signal {} not installed: {}", signo, std::strerror(errno));
            ok = false;
        }
    }
    return ok;
}
