#include "zkernel/text/patterns/generators.h"

#include <algorithm>
#include <utility>

#include "zshared/foundation/errors/exception.h"

namespace tqr {

namespace {

uint64_t SumOfMaxLengths(GeneratorList const& generators) {
  uint64_t sum = 0;
  for (auto const& g : generators) sum += g->MaxLength();
  return sum;
}

uint64_t LargestMaxLength(GeneratorList const& generators) {
  uint64_t largest = 0;
  for (auto const& g : generators) largest = std::max<uint64_t>(largest, g->MaxLength());
  return largest;
}

int32_t CheckedMaximum(int32_t minimum, int32_t maximum) {
  if (minimum < 0 || maximum < minimum)
    throw xValueError(ERR_VALUE_INVALID, "A repetition's maximum count is below its minimum count");
  return maximum;
}

}  // namespace

ConstGenerator::ConstGenerator(std::string text) : Generator_Imp(text.size()), mText(std::move(text)) {}

void ConstGenerator::Generate(std::string& output, uint32_t) const {
  output += mText;
}

CharAlternativeGenerator::CharAlternativeGenerator(std::string characters)
    : Generator_Imp(1), mCharacters(std::move(characters)) {
  if (mCharacters.empty()) throw xValueError(ERR_VALUE_INVALID, "A character class without characters");
}

void CharAlternativeGenerator::Generate(std::string& output, uint32_t r) const {
  output += mCharacters[r % mCharacters.size()];
}

RepetitionsGenerator::RepetitionsGenerator(int32_t minimum, int32_t maximum, smart_ptr<I_Generator> inner)
    : Generator_Imp(uint64_t{inner ? inner->MaxLength() : 0u} *
                    static_cast<uint64_t>(CheckedMaximum(minimum, maximum))),
      mMinimum(minimum),
      mMaximum(maximum),
      mInner(std::move(inner)) {}

void RepetitionsGenerator::Generate(std::string& output, uint32_t r) const {
  // An item that never writes anything is not run at all: a repeated empty
  // group costs nothing however high its count.
  if (!mInner || mInner->MaxLength() == 0) return;
  uint32_t const span = static_cast<uint32_t>(mMaximum - mMinimum) + 1;
  uint32_t const count = static_cast<uint32_t>(mMinimum) + r % span;
  for (uint32_t i = 0; i < count; ++i) mInner->Generate(output, r);
}

SeriesOfGeneratorsGenerator::SeriesOfGeneratorsGenerator(GeneratorList generators)
    : Generator_Imp(SumOfMaxLengths(generators)), mGenerators(std::move(generators)) {}

void SeriesOfGeneratorsGenerator::Generate(std::string& output, uint32_t r) const {
  for (auto const& g : mGenerators)
    if (g->MaxLength() != 0) g->Generate(output, r);
}

AlternativeOfGeneratorsGenerator::AlternativeOfGeneratorsGenerator(GeneratorList generators)
    : Generator_Imp(LargestMaxLength(generators)), mGenerators(std::move(generators)) {
  if (mGenerators.empty()) throw xValueError(ERR_VALUE_INVALID, "An alternative without branches");
}

void AlternativeOfGeneratorsGenerator::Generate(std::string& output, uint32_t r) const {
  mGenerators[r % mGenerators.size()]->Generate(output, r);
}

}  // namespace tqr
