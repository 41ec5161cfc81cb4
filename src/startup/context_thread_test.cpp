/*
 * Tests run_on_own_thread and the naming helpers. Each job records what it sees into the test's
 * locals, which works only because the call joins the thread before it returns. The tests then
 * check three outcomes: a normal end, an escaped exception and a thread that cannot be created.
 */
#include "startup/context_thread.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <stdexcept>

namespace tovi::startup {
namespace {

TEST(ContextThread, RunsTheJobOnANamedThreadWithTheStackAsked) {
  std::string full_name;
  // Sixteen bytes: the 15 characters the kernel keeps, plus the terminating NUL.
  char kernel_name[16] = {};
  std::size_t stack_size = 0;
  pthread_t caller = pthread_self();
  bool other_thread = false;

  auto finished = run_on_own_thread(context_thread_name(), kContextThreadStackSize, [&] {
    full_name = std::string(current_thread_name());
    pthread_getname_np(pthread_self(), kernel_name, sizeof kernel_name);
    pthread_attr_t attributes;
    pthread_getattr_np(pthread_self(), &attributes);
    pthread_attr_getstacksize(&attributes, &stack_size);
    pthread_attr_destroy(&attributes);
    other_thread = !pthread_equal(caller, pthread_self());
  });

  ASSERT_TRUE(finished.ok()) << finished.error();
  EXPECT_TRUE(finished.value());
  EXPECT_TRUE(other_thread);
  EXPECT_EQ(context_thread_name(), "generated shell context creation");
  EXPECT_EQ(context_thread_name().size(), 32u);
  EXPECT_EQ(full_name, "generated shell context creation");
  EXPECT_STREQ(kernel_name, "generated shell");  // the kernel keeps 15 characters
  EXPECT_GE(stack_size, std::size_t{8 * 1024 * 1024});
  // This runs on the test's own thread, whose thread_local name was never set.
  EXPECT_EQ(current_thread_name(), "");
}

TEST(ContextThread, AnEscapingExceptionIsAnAbnormalEnd) {
  auto finished = run_on_own_thread("failing", kContextThreadStackSize, [] { throw std::runtime_error("boom"); });
  ASSERT_TRUE(finished.ok());
  EXPECT_FALSE(finished.value());
}

TEST(ContextThread, AThreadThatCannotStartIsAnError) {
  // No machine gives a thread a stack of a petabyte.
  const std::size_t huge = std::size_t{1} << 50;
  bool ran = false;
  auto finished = run_on_own_thread("huge", huge, [&] { ran = true; });
  ASSERT_FALSE(finished.ok());
  // The MiB figure is the byte count divided by 1024*1024: 2^50 / 2^20 = 2^30 = 1073741824.
  EXPECT_TRUE(finished.error().starts_with("unable to create thread with 1073741824MiB stack: ")) << finished.error();
  EXPECT_FALSE(ran);
}

}  // namespace
}  // namespace tovi::startup
