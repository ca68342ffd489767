// StRestoreValue: sets a variable for a scope and gives it back its value on
// every way out, exceptions included: the flags and modes that a nested run
// (an operand, a trigger's body) must see only while it runs.
#pragma once

namespace tqr {

template <class T>
class StRestoreValue {
 public:
  StRestoreValue(T& target, T value) : mTarget(target), mSaved(target) { mTarget = value; }
  ~StRestoreValue() { mTarget = mSaved; }
  StRestoreValue(StRestoreValue const&) = delete;
  StRestoreValue& operator=(StRestoreValue const&) = delete;

 private:
  T& mTarget;
  T mSaved;
};

}  // namespace tqr
