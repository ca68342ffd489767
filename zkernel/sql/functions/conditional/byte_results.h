// Conditionals over bytes. When every result a conditional may return holds
// raw bytes (HoldsRawBytes: binary and BLOB columns, hexadecimal literals,
// their queries in parentheses, another such conditional) or is the NULL
// literal, the conditional holds raw bytes too: get_Bytes gives the chosen
// result's bytes as they are, its length is their count and its value type
// a binary one, so that a function of bytes, a comparison and a column made
// or filled from it read the bytes as the result itself gives them. Read
// through its text, a column's bytes would come back as the UTF-16 units of
// their 8-bit text (x'00ff41' as 0000FDFF4100).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "zkernel/faces/nodes/i_enode.h"
#include "zkernel/sql/predicates/comparison/operand_bytes.h"

namespace tqr {

class PropertyContainer;

class ByteResults {
 public:
  // Known once the conditional is prepared; false before.
  bool get_HoldsRawBytes() const { return mHoldsRawBytes; }
  // Whether a result holds bytes that spell no number (a column's), which
  // arithmetic refuses as it refuses the result itself.
  bool get_HoldsBytesWithoutNumber() const { return mWithoutNumber; }
  // Whether a result gives a BLOB's bytes (GivesBlobBytes), which no
  // length bounds.
  bool get_HoldsBlobBytes() const { return mBlobBytes; }
  // The bytes of one result for the record, with its null mark; `slot` 0 or
  // 1 names the scratch they may be copied into.
  ByteRun ReadResultBytes(I_ENode& result, uint32_t record, int slot);
  // The count of the bytes the last get_Bytes gave, so that a reader takes
  // them and their count from one choice.
  int32_t get_KeptCount() const { return static_cast<int32_t>(mKeptCount); }

 protected:
  ByteResults() = default;
  ByteResults(ByteResults const&) = default;
  ~ByteResults() = default;

  // From the results the conditional may return, once they are prepared.
  void SettleByteResults(std::span<I_ENode* const> results);
  // FixedBinary when every result of bytes is one, else VarBinary (a
  // BLOB's data are bytes of no bound); the length is the longest result's.
  uint32_t ByteStorageType(uint32_t* length) const;
  // Keeps a copy of the chosen run and answers it; never null, also for
  // NULL, which would say the node holds no bytes.
  uint8_t const* KeepBytes(ByteRun const& run);

 private:
  bool mHoldsRawBytes = false;
  bool mWithoutNumber = false;
  bool mBlobBytes = false;
  uint32_t mByteType = 0;
  uint32_t mByteLength = 0;
  uint32_t mKeptCount = 0;
  std::vector<uint8_t> mKept;
  // UTF-16 units: a field's bytes are written where its text would go.
  std::vector<char16_t> mScratch[2];
};

}  // namespace tqr
