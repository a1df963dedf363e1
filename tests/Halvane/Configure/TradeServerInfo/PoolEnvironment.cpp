// The probes run on the process thread pool, which the shell stops at
// shutdown; the tests do the same. The log registry is made first, so it
// outlives the pool and every record written while the pool winds down.

#include <gtest/gtest.h>
#include <spdlog/spdlog.h>

#include "Include/Thread/ThreadPool.h"

namespace {

class PoolEnvironment : public ::testing::Environment {
public:
    void SetUp() override { spdlog::default_logger(); }
    void TearDown() override { VXThreadPool::getInstance().stop(); }
};

[[maybe_unused]] ::testing::Environment* const kPoolEnvironment =
    ::testing::AddGlobalTestEnvironment(new PoolEnvironment);

}  // namespace
