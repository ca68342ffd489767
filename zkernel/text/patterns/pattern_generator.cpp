#include "zkernel/text/patterns/pattern_generator.h"

#include <string>
#include <utility>
#include <vector>

#include "zshared/foundation/encoding/st_conversions.h"
#include "zshared/foundation/errors/exception.h"

namespace tqr {

namespace {

[[noreturn]] void Refuse(char const* why) {
  throw xValueError(ERR_VALUE_INVALID, why);
}

enum class State { kPlain, kEscape, kClass, kRepetition };

struct Group {
  GeneratorList alternatives;
  GeneratorList sequence;
};

class PatternParser {
 public:
  smart_ptr<I_Generator> Parse(std::string_view pattern) {
    mGroups.emplace_back();
    for (char const c : pattern) Step(static_cast<unsigned char>(c));
    if (mStates.size() != 1) Refuse("Finished parsing in an unexpected state");
    if (mGroups.size() != 1) Refuse("A group left open at the end of the pattern");
    EndLiteral();
    return CloseGroup();
  }

 private:
  static smart_ptr<I_Generator> Checked(smart_ptr<I_Generator> generator) {
    if (generator->MaxLength() > kMaxGeneratedLength)
      Refuse("The pattern can produce more than 1048576 characters");
    return generator;
  }

  GeneratorList& Sequence() { return mGroups.back().sequence; }

  void EndLiteral() {
    if (mLiteral.empty()) return;
    Sequence().push_back(Checked(smart_ptr<I_Generator>(new ConstGenerator(std::move(mLiteral)))));
    mLiteral.clear();
  }

  void EndAlternative() {
    Group& group = mGroups.back();
    group.alternatives.push_back(
        Checked(smart_ptr<I_Generator>(new SeriesOfGeneratorsGenerator(std::move(group.sequence)))));
    group.sequence.clear();
  }

  // The innermost group as one alternative generator; the group is dropped.
  smart_ptr<I_Generator> CloseGroup() {
    EndAlternative();
    smart_ptr<I_Generator> closed(
        new AlternativeOfGeneratorsGenerator(std::move(mGroups.back().alternatives)));
    mGroups.pop_back();
    return Checked(closed);
  }

  void AddClassByte(unsigned char b) {
    if (!mRangePending) {
      mClass.push_back(static_cast<char>(b));
      return;
    }
    mRangePending = false;
    unsigned const last = mClass.empty() ? 0u : static_cast<unsigned char>(mClass.back());
    for (unsigned c = last + 1; c <= b; ++c) mClass.push_back(static_cast<char>(c));
  }

  void EndBound() {
    if (mBoundCount < 2) mBounds[mBoundCount] = mNumber;
    ++mBoundCount;
    mNumber = 0;
  }

  void EndRepetition() {
    EndBound();
    uint32_t const minimum = mBounds[0];
    uint32_t const maximum = mBoundCount > 1 ? mBounds[1] : mBounds[0];
    GeneratorList& sequence = Sequence();
    if (sequence.empty()) Refuse("A repetition needs an element before it");
    if (maximum < minimum) Refuse("A repetition's maximum count is below its minimum count");
    sequence.back() = Checked(smart_ptr<I_Generator>(new RepetitionsGenerator(
        static_cast<int32_t>(minimum), static_cast<int32_t>(maximum), std::move(sequence.back()))));
  }

  void StepPlain(unsigned char b) {
    switch (b) {
      case '(':
        EndLiteral();
        if (mGroups.size() > kMaxPatternGroupDepth) Refuse("Groups nested deeper than 100");
        mGroups.emplace_back();
        break;
      case ')': {
        EndLiteral();
        if (mGroups.size() == 1) Refuse("A closing parenthesis without an open group");
        smart_ptr<I_Generator> closed = CloseGroup();
        Sequence().push_back(std::move(closed));
        break;
      }
      case '|':
        EndLiteral();
        EndAlternative();
        break;
      case '[':
        EndLiteral();
        mClass.clear();
        mRangePending = false;
        mStates.push_back(State::kClass);
        break;
      case '{':
        EndLiteral();
        mNumber = 0;
        mBoundCount = 0;
        mBounds[0] = mBounds[1] = 0;
        mStates.push_back(State::kRepetition);
        break;
      case '\\':
        mStates.push_back(State::kEscape);
        break;
      default:
        mLiteral.push_back(static_cast<char>(b));
        break;
    }
  }

  void StepClass(unsigned char b) {
    switch (b) {
      case ']':
        mStates.pop_back();
        if (!mClass.empty()) {
          Sequence().push_back(smart_ptr<I_Generator>(new CharAlternativeGenerator(std::move(mClass))));
          mClass.clear();
        }
        break;
      case '\\':
        mStates.push_back(State::kEscape);
        break;
      case '-':
        mRangePending = true;
        break;
      default:
        AddClassByte(b);
        break;
    }
  }

  void StepRepetition(unsigned char b) {
    if (b >= '0' && b <= '9') {
      mNumber = mNumber * 10 + (b - '0');
      if (mNumber > kMaxGeneratedLength) Refuse("A repetition count above 1048576");
      return;
    }
    if (b == '}') {
      mStates.pop_back();
      EndRepetition();
      return;
    }
    EndBound();
  }

  void Step(unsigned char b) {
    switch (mStates.back()) {
      case State::kPlain:
        StepPlain(b);
        break;
      case State::kEscape:
        mStates.pop_back();
        if (mStates.back() == State::kClass)
          AddClassByte(b);
        else
          mLiteral.push_back(static_cast<char>(b));
        break;
      case State::kClass:
        StepClass(b);
        break;
      case State::kRepetition:
        StepRepetition(b);
        break;
    }
  }

  std::vector<State> mStates{State::kPlain};
  std::vector<Group> mGroups;
  std::string mLiteral;
  std::string mClass;
  bool mRangePending = false;
  uint32_t mNumber = 0;
  uint32_t mBounds[2] = {0, 0};
  uint32_t mBoundCount = 0;
};

}  // namespace

smart_ptr<I_Generator> ParsePatternGenerator(std::string_view pattern) {
  return PatternParser().Parse(pattern);
}

smart_ptr<I_Generator> ParsePatternGenerator(String const& pattern) {
  StFromUTF16 const narrow(pattern, static_cast<char const*>(nullptr));
  return ParsePatternGenerator(std::string_view(narrow.c_str(), static_cast<size_t>(narrow.length())));
}

}  // namespace tqr
