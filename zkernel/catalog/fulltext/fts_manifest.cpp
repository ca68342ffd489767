// The manifest's writer and reader (layout in fts_manifest.h) and the
// store's loading of it.
#include "zkernel/catalog/fulltext/fts_manifest.h"

#include <algorithm>
#include <cstdio>
#include <string_view>
#include <utility>

#include "zkernel/base/reporting/kernel_logs.h"
#include "zkernel/catalog/fulltext/fts_embedded_store.h"
#include "zkernel/catalog/fulltext/fts_identifiers.h"
#include "zkernel/faces/schema/i_table_ex.h"
#include "zshared/foundation/errors/error_codes.h"
#include "zshared/foundation/errors/exception.h"

namespace tqr {
namespace {

constexpr uint8_t kMagic[4] = {'Z', 'F', 'T', 'D'};
constexpr uint8_t kVersion = 1;
constexpr uint8_t kRecordFile = 1;
constexpr uint8_t kRecordCatalog = 2;
constexpr std::string_view kCatalogName = "#";
constexpr uint16_t kCatalogSlot = 1;

void PutU16(std::vector<uint8_t>& out, uint16_t value) {
  out.push_back(static_cast<uint8_t>(value));
  out.push_back(static_cast<uint8_t>(value >> 8));
}

void PutU32(std::vector<uint8_t>& out, uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

uint16_t GetU16(std::span<uint8_t const> bytes, size_t at) {
  return static_cast<uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

uint32_t GetU32(std::span<uint8_t const> bytes, size_t at) {
  return static_cast<uint32_t>(bytes[at]) | static_cast<uint32_t>(bytes[at + 1]) << 8 |
         static_cast<uint32_t>(bytes[at + 2]) << 16 | static_cast<uint32_t>(bytes[at + 3]) << 24;
}

std::string Decimal(uint64_t value) {
  return std::to_string(value);
}

// One parse of manifest bytes into a state.
class ManifestParser {
 public:
  ManifestParser(std::span<uint8_t const> bytes, FtsManifestState& state, std::string& detail)
      : mBytes(bytes), mState(state), mDetail(detail) {}

  void Run() {
    mState.mNames.clear();
    mDetail.clear();
    mState.mUsed.reset();
    mState.mFreeSlots.clear();
    mState.mDirty = false;
    if (mBytes.empty()) {
      mState.mNextSlotHint = 1;
      return;
    }
    uint32_t const count = ReadRecordCount();
    mState.mNames.reserve(std::min<size_t>(size_t{count} + 16, 65536));
    uint32_t highest = 0;
    for (uint32_t i = 0; i < count; ++i) {
      size_t const start = mOffset;
      try {
        ParseRecord(highest);
      } catch (xException const&) {
        mDetail =
            "Record=" + Decimal(i) + "/" + Decimal(count) + ", offset=" + Decimal(start) + ": " + mDetail;
        throw;
      }
    }
    if (mOffset != mBytes.size())
      Fail(ERR_INDEX_FTS_MANIFEST_TRAILING_DATA, "Trailing data: parsed=" + Decimal(mOffset) + ", length=" +
                                                     Decimal(mBytes.size()) + ", records=" + Decimal(count));
    mState.mNextSlotHint = highest == 65535 ? 1 : static_cast<uint16_t>(highest + 1);
  }

 private:
  [[noreturn]] void Fail(uint32_t code, std::string detail, String const& parameter = String()) {
    mDetail = std::move(detail);
    if (!parameter.isEmpty()) throw xIndexError(code, parameter.c_str());
    throw xIndexError(code, mDetail);
  }

  size_t Remaining() const { return mBytes.size() - mOffset; }

  uint32_t ReadRecordCount() {
    if (mBytes.size() < 5)
      Fail(ERR_INDEX_FTS_EMB_MANIFEST_INVALID_HEADER,
           "Truncated header: length=" + Decimal(mBytes.size()) + ", required=5");
    if (!std::equal(std::begin(kMagic), std::end(kMagic), mBytes.begin()))
      Fail(ERR_INDEX_FTS_EMB_MANIFEST_INVALID_HEADER, "Magic mismatch at offset=0; expected ZFTD.");
    if (mBytes[4] != kVersion)
      Fail(ERR_INDEX_FTS_EMB_MANIFEST_INVALID_HEADER,
           "Unsupported version at offset=4: actual=" + Decimal(mBytes[4]) + ", expected=1");
    mOffset = 5;
    if (Remaining() < 4)
      Fail(ERR_INDEX_FTS_EMB_MANIFEST_INVALID_HEADER,
           "Truncated record count at offset=5, required=4, remaining=" + Decimal(Remaining()));
    uint32_t const count = GetU32(mBytes, mOffset);
    if (count > kFtsManifestMaxRecords)
      Fail(ERR_INDEX_FTS_EMB_MANIFEST_INVALID_ENTRY_COUNT,
           "Invalid record count=" + Decimal(count) + ", maximum=65535");
    mOffset = kFtsManifestHeaderBytes;
    return count;
  }

  void ParseRecord(uint32_t& highest) {
    if (Remaining() < 1)
      Fail(ERR_INDEX_FTS_EMB_MANIFEST_INVALID_ENTRY, "Truncated record type at offset=" + Decimal(mOffset));
    uint8_t const type = mBytes[mOffset++];
    std::string name;
    uint16_t slot = 0;
    if (type == kRecordFile) {
      if (Remaining() < 2)
        Fail(ERR_INDEX_FTS_EMB_MANIFEST_INVALID_ENTRY, "Truncated slot at offset=" + Decimal(mOffset));
      slot = GetU16(mBytes, mOffset);
      mOffset += 2;
      if (Remaining() < 4)
        Fail(ERR_INDEX_FTS_EMB_MANIFEST_INVALID_ENTRY,
             "Truncated name length at offset=" + Decimal(mOffset) + ", slot=" + Decimal(slot));
      uint32_t const length = GetU32(mBytes, mOffset);
      mOffset += 4;
      if (Remaining() < length)
        Fail(ERR_INDEX_FTS_EMB_MANIFEST_INVALID_ENTRY,
             "Truncated name at offset=" + Decimal(mOffset) + ", slot=" + Decimal(slot) +
                 ", name length=" + Decimal(length) + ", remaining=" + Decimal(Remaining()));
      name.assign(reinterpret_cast<char const*>(mBytes.data() + mOffset), length);
      mOffset += length;
    } else if (type == kRecordCatalog) {
      slot = kCatalogSlot;
      name = kCatalogName;
    } else {
      Fail(ERR_INDEX_FTS_EMB_MANIFEST_INVALID_ENTRY, "Unknown record type=" + Decimal(type));
    }
    if (slot == 0) Fail(ERR_INDEX_FTS_EMB_FILE_INVALID_INDEX, "Record uses reserved manifest slot=0.", u"0");
    if (mState.mUsed.test(slot)) {
      String number;
      number.setUInt(slot);
      Fail(ERR_INDEX_FTS_EMB_FILE_INDEX_EXIST, "Duplicate slot=" + Decimal(slot), number);
    }
    mState.mUsed.set(slot);
    highest = std::max<uint32_t>(highest, slot);
    if (mState.mNames.contains(name))
      Fail(ERR_INDEX_FTS_EMB_FILE_EXIST, "Duplicate name=" + name + ", slot=" + Decimal(slot),
           FtsTextOfUtf8(name));
    mState.mNames.emplace(std::move(name), slot);
  }

  std::span<uint8_t const> mBytes;
  FtsManifestState& mState;
  std::string& mDetail;
  size_t mOffset = 0;
};

}  // namespace

std::string FtsQuotedName(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  out += '"';
  return out;
}

std::string FtsFirstBytesHex(std::span<uint8_t const> bytes) {
  std::string out;
  char pair[4];
  for (size_t i = 0; i < bytes.size() && i < 32; ++i) {
    std::snprintf(pair, sizeof pair, " %02x", bytes[i]);
    out += pair;
  }
  return out;
}

std::vector<uint8_t> MakeFtsManifestData(FtsManifestState const& state) {
  std::vector<std::pair<std::string, uint16_t>> entries(state.mNames.begin(), state.mNames.end());
  // Any order reads back; sorted, the same map always gives the same bytes.
  std::sort(entries.begin(), entries.end());
  std::vector<uint8_t> out;
  out.reserve(entries.size() * 22 + kFtsManifestHeaderBytes);
  out.insert(out.end(), std::begin(kMagic), std::end(kMagic));
  out.push_back(kVersion);
  PutU32(out, static_cast<uint32_t>(entries.size()));
  for (auto const& [name, slot] : entries) {
    if (name == kCatalogName && slot == kCatalogSlot) {
      out.push_back(kRecordCatalog);
      continue;
    }
    out.push_back(kRecordFile);
    PutU16(out, slot);
    PutU32(out, static_cast<uint32_t>(name.size()));
    out.insert(out.end(), name.begin(), name.end());
    if (out.size() > kFtsManifestMaxBytes) break;
  }
  if (out.size() > kFtsManifestMaxBytes) throw xIndexError(ERR_INDEX_FTS_EMB_MANIFEST_TOO_LARGE);
  return out;
}

void ParseFtsManifestData(std::span<uint8_t const> bytes, FtsManifestState& state, std::string& detail) {
  ManifestParser(bytes, state, detail).Run();
}

// ---- the store's side

std::vector<uint8_t> FtsEmbeddedStore::MakeManifestData() const {
  return MakeFtsManifestData(*mState);
}

void FtsEmbeddedStore::ParseManifestData(std::span<uint8_t const> bytes) {
  ParseFtsManifestData(bytes, *mState, mManifestError);
}

std::vector<uint8_t> FtsEmbeddedStore::ReadManifestData() {
  smart_ptr<I_File> file = MakeFile(kManifestSlot);
  if (!file || !file->get_Exists()) return {};
  return ReadOpenManifestData();
}

std::vector<uint8_t> FtsEmbeddedStore::ReadOpenManifestData() {
  smart_ptr<I_FileIterator> iterator = EnsureIterator(kManifestSlot);
  uint64_t const length = iterator->get_File()->get_Length();
  if (length > kFtsManifestMaxBytes) {
    mManifestError = "Manifest length=" + Decimal(length) + ", limit=" + Decimal(kFtsManifestMaxBytes);
    throw xIndexError(ERR_INDEX_FTS_EMB_MANIFEST_TOO_LARGE, mManifestError);
  }
  std::vector<uint8_t> bytes(static_cast<size_t>(length));
  if (bytes.empty()) return bytes;
  iterator->MoveToStart();
  uint32_t const read = iterator->Read(bytes.data(), static_cast<uint32_t>(bytes.size()));
  if (read != bytes.size()) {
    mManifestError = "Short read: requested=" + Decimal(length) + ", read=" + Decimal(read);
    throw xIndexError(ERR_INDEX_FTS_EMB_MANIFEST_READ_ERROR, mManifestError);
  }
  return bytes;
}

void FtsEmbeddedStore::LoadManifest() {
  if (mState->mLoaded) return;
  std::vector<uint8_t> bytes;
  try {
    smart_ptr<I_File> file = MakeFile(kManifestSlot);
    if (file && file->get_Exists()) {
      bytes = ReadManifestData();
      ParseManifestData(bytes);
    }
    mState->mLoaded = true;
  } catch (xException const& error) {
    // Logged, then passed on: the state stays unloaded, so that the next
    // store over it reads the manifest again.
    try {
      std::string text;
      if (I_TableEx const* table = FtsTableOfStorage(mStorage.get()))
        text += "table=" + FtsUtf8OfText(table->get_Name()) + ", tableID=" + std::to_string(table->get_ID()) +
                ", ";
      text += "slot=0, namespace=" + FtsQuotedName(mNamespace) + ", length=" + Decimal(bytes.size()) +
              ", error=" + Decimal(error.get_ErrorCode()) + ", " + mManifestError +
              "; first bytes (hex):" + FtsFirstBytesHex(bytes);
      LogWarning("FTS embedded manifest", FtsTextOfUtf8(text).c_str(), true);
    } catch (...) {  // the warning is best effort: the load's own error is the one that passes
    }
    throw;
  }
}

}  // namespace tqr
