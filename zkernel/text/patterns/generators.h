// Random text generators: the tree that a generator pattern (see
// pattern_generator.h) parses into. Each node appends 8-bit text to an
// output for one unsigned number r, which drives every choice in the tree:
// a character class picks its character r mod its size, a repetition
// repeats its item min + r mod (max - min + 1) times with the same r, an
// alternative takes its branch r mod its branch count. So one r always gives
// one text, and a class repeated by a repetition repeats one character.
// Nodes are immutable once made; their longest output is computed at
// construction and saturates at 0xFFFFFFFF.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "zshared/foundation/interfaces/interface_ids.h"
#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/interfaces/unknown.h"

namespace tqr {

class I_Generator : public I_Unknown {
 public:
  virtual void Generate(std::string& output, uint32_t r) const = 0;
  // The longest text the node can produce.
  virtual uint32_t MaxLength() const = 0;
};

using GeneratorList = std::vector<smart_ptr<I_Generator>>;

// The fixed parts shared by every generator class: the interface table and
// the longest output.
class Generator_Imp : public UnknownImpl<I_Generator> {
 public:
  INTERFACE_ITEM const* GetInterfaceTable() const override {
    static INTERFACE_ITEM const table[] = {{kIID_Generator, FaceOffset<I_Generator>(this)}, {0, 0}};
    return table;
  }
  uint32_t MaxLength() const override { return mMaxLength; }

 protected:
  explicit Generator_Imp(uint64_t maxLength)
      : mMaxLength(maxLength > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(maxLength)) {}

 private:
  uint32_t mMaxLength;
};

class ConstGenerator final : public Generator_Imp {
 public:
  explicit ConstGenerator(std::string text);
  void Generate(std::string& output, uint32_t r) const override;

 private:
  std::string mText;
};

class CharAlternativeGenerator final : public Generator_Imp {
 public:
  // The characters in the order written, repeats kept; an empty set is refused (xValueError).
  explicit CharAlternativeGenerator(std::string characters);
  void Generate(std::string& output, uint32_t r) const override;

 private:
  std::string mCharacters;
};

class RepetitionsGenerator final : public Generator_Imp {
 public:
  // A negative minimum, or a maximum below the minimum, is refused (xValueError).
  RepetitionsGenerator(int32_t minimum, int32_t maximum, smart_ptr<I_Generator> inner);
  void Generate(std::string& output, uint32_t r) const override;

 private:
  int32_t mMinimum;
  int32_t mMaximum;
  smart_ptr<I_Generator> mInner;
};

class SeriesOfGeneratorsGenerator final : public Generator_Imp {
 public:
  explicit SeriesOfGeneratorsGenerator(GeneratorList generators);
  void Generate(std::string& output, uint32_t r) const override;

 private:
  GeneratorList mGenerators;
};

class AlternativeOfGeneratorsGenerator final : public Generator_Imp {
 public:
  // At least one branch (xValueError otherwise).
  explicit AlternativeOfGeneratorsGenerator(GeneratorList generators);
  void Generate(std::string& output, uint32_t r) const override;

 private:
  GeneratorList mGenerators;
};

}  // namespace tqr
