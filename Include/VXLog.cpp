#include "Include/VXLog.h"

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include <fmt/format.h>

#include "Include/QueuedLogger.h"
#include "Include/VXTiming.h"

namespace vx::log {

namespace {
std::atomic<uint64_t> g_assertCount{0};
constexpr size_t kMaxNameChars = 259;
}  // namespace

namespace {

// Flushes every logger once a period of the timing profile. spdlog's own
// flusher counts whole seconds, which a shortened test profile cannot use.
class Flusher {
public:
    ~Flusher() { stop(); }
    // Runs with this period from now on; the thread is restarted only when
    // the period changed.
    void follow(std::chrono::milliseconds period) {
        std::lock_guard<std::mutex> control(m_control);
        if (m_thread.joinable() && period == m_period) return;
        stop();
        m_period = period;
        if (period <= std::chrono::milliseconds::zero()) return;
        std::lock_guard<std::mutex> guard(m_lock);
        m_stop = false;
        m_thread = std::thread([this, period] {
            std::unique_lock<std::mutex> lock(m_lock);
            while (!m_cv.wait_for(lock, period, [this] { return m_stop; })) {
                lock.unlock();
                spdlog::apply_all([](const std::shared_ptr<spdlog::logger>& l) { l->flush(); });
                lock.lock();
            }
        });
    }

private:
    void stop() {
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_stop = true;
        }
        m_cv.notify_all();
        if (m_thread.joinable()) m_thread.join();
    }

    std::mutex m_control;  // serialises follow()
    std::mutex m_lock;     // m_stop
    std::condition_variable m_cv;
    std::thread m_thread;
    std::chrono::milliseconds m_period{0};
    bool m_stop = true;
};

Flusher& flusher() {
    // The registry outlives the flusher that walks it.
    spdlog::details::registry::instance();
    static Flusher f;
    return f;
}

}  // namespace

void initLogging() {
    flusher().follow(TimingProfile::getInstance().logFlushPeriod);
}

LoggerHolder::LoggerHolder() { initLogging(); }

LoggerHolder::~LoggerHolder() {
    logger.reset();
    error.clear();
}

LoggerHolder& mainHolder() {
    static LoggerHolder holder;
    return holder;
}

bool createLogger(LoggerHolder& holder, const std::string& name, const std::string& folder,
                  bool withLocation) {
    initLogging();
    std::string fileName = fmt::format("{}/{}_%Y%m%d.log", folder, name);
    if (fileName.size() > kMaxNameChars) {
        holder.error = fmt::format("log file name too long: {} characters", fileName.size());
        return false;
    }
    std::string openError;
    auto lg = QueuedLogger::open(name, fileName, openError);
    if (!lg) {
        holder.error = std::move(openError);
        return false;
    }
    try {
        spdlog::initialize_logger(lg);
        lg->set_level(spdlog::level::trace);
        if (withLocation) {
            lg->usePattern("%L %m-%d %H:%M:%S.%e %P-%t %s:%#:%v");
            spdlog::set_default_logger(lg);
        } else {
            lg->usePattern("%L %m-%d %H:%M:%S.%e %P-%t:%v");
        }
        holder.logger = std::move(lg);
        holder.error.clear();
        return true;
    } catch (const std::exception& e) {
        holder.error = e.what();
        return false;
    }
}

std::string qualifiedName(const char* pretty) {
    if (!pretty) return {};
    std::string s(pretty);
    // Cut the parameter list: the first '(' outside template brackets.
    int depth = 0;
    size_t end = s.size();
    for (size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        if (c == '<') ++depth;
        else if (c == '>') --depth;
        else if (c == '(' && depth == 0) {
            end = i;
            break;
        }
    }
    s.resize(end);
    // Cut the return type: the last space outside template brackets.
    depth = 0;
    size_t start = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        if (c == '<') ++depth;
        else if (c == '>') --depth;
        else if (c == ' ' && depth == 0) start = i + 1;
    }
    return s.substr(start);
}

namespace {
// The asynchronous writer keeps only the pointer of the function name, so the
// name must outlive the record: keep one copy per function for the process.
struct NameTable {
    std::mutex mtx;
    std::unordered_set<std::string> names;
};
// Never destroyed: destructors of other statics may still assert at exit.
NameTable& nameTable() {
    static NameTable* table = new NameTable;
    return *table;
}
const char* internName(std::string name) {
    NameTable& t = nameTable();
    std::lock_guard<std::mutex> lock(t.mtx);
    return t.names.insert(std::move(name)).first->c_str();
}
}  // namespace

namespace {
// Records a call site writes in one period before it folds its calls: a few
// failures in a row each keep their record, a paint path's flood does not.
constexpr uint32_t kAssertBurst = 8;
// Each call site's current period and the calls folded since its last record.
struct AssertSite {
    std::chrono::steady_clock::time_point periodStart;
    uint32_t written = 0;  // records in the current period
    uint64_t folded = 0;
};
struct AssertSites {
    std::mutex mtx;
    std::unordered_map<std::string_view, std::unordered_map<int, AssertSite>> byFile;
};
// Never destroyed, like the name table: a static's destructor that asserts
// at exit (the thread pool's) still finds its call site.
AssertSites& assertSites() {
    static AssertSites* sites = new AssertSites;
    return *sites;
}
}  // namespace

void assertRecord(const char* file, int line, const char* func) {
    g_assertCount.fetch_add(1, std::memory_order_relaxed);
    const auto now = std::chrono::steady_clock::now();
    uint64_t folded = 0;
    {
        AssertSites& sites = assertSites();
        std::lock_guard<std::mutex> lock(sites.mtx);
        auto [it, first] = sites.byFile[file ? file : ""].try_emplace(line);
        AssertSite& site = it->second;
        if (first || now - site.periodStart >= TimingProfile::getInstance().assertRecordPeriod) {
            site.periodStart = now;
            site.written = 0;
        }
        if (site.written >= kAssertBurst) {
            ++site.folded;
            return;
        }
        ++site.written;
        folded = site.folded;
        site.folded = 0;
    }
    const char* name = internName(qualifiedName(func));
    auto* lg = spdlog::default_logger_raw();
    if (!lg) return;  // after shutdown
    if (folded == 0)
        lg->log(spdlog::source_loc{file, line, name}, spdlog::level::warn, "assert");
    else
        lg->log(spdlog::source_loc{file, line, name}, spdlog::level::warn, "assert ({} more since the last record)",
                folded);
}

void touchRegistry() {
    spdlog::details::registry::instance();
    nameTable();
}

uint64_t assertCount() { return g_assertCount.load(std::memory_order_relaxed); }

}  // namespace vx::log
