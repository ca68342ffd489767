// The integer functions that measure a text or search in it. Lengths and
// positions count UTF-16 code units (a character outside the Basic
// Multilingual Plane counts 2); positions start at 1, and 0 means "not
// found". A NULL argument that is read gives NULL.
//
//   class                       display name   arguments
//   ENode_Func_Length           Char_Length    Str                 its length
//   ENode_Func_OctetLength      Octet_Length   arg1                bytes of its UTF-8 form
//   ENode_Func_BitLength        Bit_Length     arg1                8 times that
//   ENode_Func_Locate           Locate         SubStr, Str [, Pos] first match at or after Pos
//   ENode_Func_StrSpn           StrSpn         Str, CharSet        leading run of CharSet's characters
//   ENode_Func_StrcSpn          StrcSpn        Str, CharSet        leading run of other characters
//   ENode_Func_MurMurHash       MurMurHash     Str                 32-bit MurmurHash2A, seed 0
//   ENode_Func_Size             Size           Str                 bytes of a field's value
//   ENode_Func_BinaryLength     Binary_Length  Str                 bytes of any value
//
// The data of a BLOB, Picture, Sound or Movie field is measured for the
// table's current record only: for another record Size and Binary_Length
// refuse with xFeatureError, since reading it would make that record the
// current one and drop a change pending on the current record.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "zkernel/sql/functions/base/result_bases.h"
#include "zkernel/sql/functions/strings/char_buffer.h"
#include "zshared/foundation/hashes/murmur_hash.h"

struct UStringSearch;

namespace tqr {

class ENode_Func_Length final : public ENode_Func_Int {
 public:
  ENode_Func_Length();
  explicit ENode_Func_Length(smart_ptr<I_ENode> text);
  smart_ptr<I_Node> Clone() const override { return new ENode_Func_Length(*this); }
  int64_t get_LLong(uint32_t record) override;

 private:
  ENode_Func_Length(ENode_Func_Length const&) = default;
  CharBuffer mText;
};

// The bytes of the argument's text in UTF-8, the encoding the kernel stores
// and exchanges texts in by default; an argument of raw bytes (a binary or
// BLOB column, a hexadecimal literal) counts its bytes.
class ENode_Func_OctetLength : public ENode_Func_Int {
 public:
  ENode_Func_OctetLength();
  explicit ENode_Func_OctetLength(smart_ptr<I_ENode> text);
  smart_ptr<I_Node> Clone() const override { return new ENode_Func_OctetLength(*this); }
  int64_t get_LLong(uint32_t record) override;

 protected:
  ENode_Func_OctetLength(ENode_Func_OctetLength const&) = default;

 private:
  int64_t RawByteCount(I_ENode& argument, uint32_t record);

  CharBuffer mText;
  // What a binary column's read copies its bytes into.
  std::vector<uint8_t> mScratch;
};

class ENode_Func_BitLength final : public ENode_Func_OctetLength {
 public:
  ENode_Func_BitLength();
  explicit ENode_Func_BitLength(smart_ptr<I_ENode> text);
  smart_ptr<I_Node> Clone() const override { return new ENode_Func_BitLength(*this); }
  int64_t get_LLong(uint32_t record) override;

 private:
  ENode_Func_BitLength(ENode_Func_BitLength const&) = default;
};

// Under the collation of the node's locale when it has one (found at
// preprocessing), else by code units.
class ENode_Func_Locate final : public ENode_Func_Int {
 public:
  ENode_Func_Locate();
  ENode_Func_Locate(smart_ptr<I_ENode> part, smart_ptr<I_ENode> text);
  ~ENode_Func_Locate() override;
  smart_ptr<I_Node> Clone() const override { return new ENode_Func_Locate(*this); }

  int32_t get_SpecialKind() const override { return kSpecial_Locate; }
  int64_t get_LLong(uint32_t record) override;
  // Opens the collated search when the node has a locale with a collator.
  smart_ptr<I_ENode> Preprocess_alg(Environment* environment) override;

 private:
  struct SearchCloser {
    void operator()(UStringSearch* search) const;
  };

  // The copy searches by code units until it is preprocessed.
  ENode_Func_Locate(ENode_Func_Locate const& other);
  int32_t Position(uint32_t record);

  std::unique_ptr<UStringSearch, SearchCloser> mSearch;
  CharBuffer mPart;
  CharBuffer mText;
};

class ENode_Func_StrSpn : public ENode_Func_Int {
 public:
  ENode_Func_StrSpn();
  smart_ptr<I_Node> Clone() const override { return new ENode_Func_StrSpn(*this); }
  int64_t get_LLong(uint32_t record) override;

 protected:
  ENode_Func_StrSpn(ENode_Func_StrSpn const&) = default;
  // Whether the run is of the set's characters (else of the others).
  virtual bool get_SpansSet() const { return true; }

 private:
  CharBuffer mText;
  CharBuffer mSet;
};

class ENode_Func_StrcSpn final : public ENode_Func_StrSpn {
 public:
  ENode_Func_StrcSpn();
  smart_ptr<I_Node> Clone() const override { return new ENode_Func_StrcSpn(*this); }

 protected:
  bool get_SpansSet() const override { return false; }

 private:
  ENode_Func_StrcSpn(ENode_Func_StrcSpn const&) = default;
};

// get_LLong answers the hash unsigned (0 to 4294967295), get_Long the same
// 32 bits signed.
class ENode_Func_MurMurHash final : public ENode_Func_Int {
 public:
  ENode_Func_MurMurHash();
  smart_ptr<I_Node> Clone() const override { return new ENode_Func_MurMurHash(*this); }
  int64_t get_LLong(uint32_t record) override;

 private:
  ENode_Func_MurMurHash(ENode_Func_MurMurHash const& other);
  // Empty between evaluations: computing the hash resets it.
  MurMurHash mHasher;
};

// Of a field reference only (anything else gives NULL); never NULL for a
// field: a NULL Variant or Array value measures 0, a NULL value of a fixed
// size its size.
class ENode_Func_Size final : public ENode_Func_Int {
 public:
  ENode_Func_Size();
  smart_ptr<I_Node> Clone() const override { return new ENode_Func_Size(*this); }
  int64_t get_LLong(uint32_t record) override;

 private:
  ENode_Func_Size(ENode_Func_Size const&) = default;
};

// Numbers, dates and times by the width of their result type (8 or 4);
// other values by the bytes of their value. NULL gives NULL.
class ENode_Func_BinaryLength final : public ENode_Func_Int {
 public:
  ENode_Func_BinaryLength();
  smart_ptr<I_Node> Clone() const override { return new ENode_Func_BinaryLength(*this); }
  int64_t get_LLong(uint32_t record) override;

 private:
  ENode_Func_BinaryLength(ENode_Func_BinaryLength const&) = default;
};

}  // namespace tqr
