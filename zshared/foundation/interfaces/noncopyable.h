// Mix-in for classes whose objects must never be copied.
#pragma once

namespace tqr {

class noncopyable {
 public:
  noncopyable() = default;
  virtual ~noncopyable() = default;
  noncopyable(noncopyable const&) = delete;
  noncopyable& operator=(noncopyable const&) = delete;
};

}  // namespace tqr
