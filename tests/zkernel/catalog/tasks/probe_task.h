// A multi-threaded task whose body the test gives; it records its runs and
// the thread it ran on, and carries its creator's client context as every
// multi-threaded task's Run does.
#pragma once

#include <atomic>
#include <functional>
#include <thread>
#include <utility>

#include "zkernel/base/context/client_context.h"
#include "zkernel/catalog/tasks/kernel_task.h"

namespace tqr::test {

class ProbeTask : public Task_MT {
 public:
  using Body = std::function<void(ProbeTask&)>;

  ProbeTask(char16_t const* name, smart_ptr<ResourceMonitor> monitor, Body body = {})
      : Task_MT(String(name), std::move(monitor)), mBody(std::move(body)) {}

  void Run() override {
    SetClientContext();
    struct ClearContext {
      ~ClearContext() { ClearCurrentClientContext(); }
    } clear;
    ranOn = std::this_thread::get_id();
    ++runs;
    if (mBody) mBody(*this);
  }

  std::atomic<int> runs{0};
  std::thread::id ranOn;

 private:
  Body mBody;
};

}  // namespace tqr::test
