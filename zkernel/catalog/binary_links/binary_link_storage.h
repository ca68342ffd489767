// Where a binary link keeps its pairs. Every linked pair (l, r) is stored
// twice: on the left side under l and on the right side under r. A side
// whose records link at most one partner (the opposite side is of type
// "one") keeps a column; a side whose records may link many keeps an index.
//
// Each side lives in one embedded file of a database volume, named by the
// link's ID as owner and the kind word 4 | part << 16 (MakeInternalName(ID,
// 4, part)): part 0 the left index, 1 the right index, 2 the left column, 3
// the right column. A system link's files go to volume 0, a temporary link's
// to volume 4, any other link's to volume 1. A link in memory gets a new
// memory file for each side, so its pairs live only as long as the object.
//
// Column layout (one u32 item per record of the side's own table, in the
// byte order of the volume: little-endian, or big-endian in a swapped one):
//   offset (x - 1) * 4   u32   the RecID of own record x's partner in the
//                              other table; 0 when x has no partner
// There is no header. An item beyond the end of the file reads as 0; writing
// item x into a shorter file first extends it with zero bytes to exactly
// x * 4 bytes, so the file ends with the item of the highest record ever
// linked.
//
// Index layout: the paged index of kind 3 (not unique; see index_imp.h) with
// ULong keys and no field. One entry per pair: the key is the RecID of the
// side's own record, the indexed RecID its partner in the other table. The
// ordered side of an ordered link keeps the same entries in an index of
// kind 8 (index_not_unique.h), whose lists keep the order they were given.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "zkernel/access/indexes/i_index.h"
#include "zkernel/storage/files/logical_file.h"
#include "zshared/foundation/enums/enum_types.h"
#include "zshared/foundation/files/i_file.h"
#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/strings/string.h"
#include "zshared/values/core/i_value.h"
#include "zshared/values/sets/bit_set.h"
#include "zshared/values/sets/i_set.h"

namespace tqr {

class DbStorage;

// The parts of a binary link's files (the high half of the kind word).
enum EBinaryLinkFilePart : uint16_t {
  kBinaryLinkLeftIndex = 0,
  kBinaryLinkRightIndex = 1,
  kBinaryLinkLeftColumn = 2,
  kBinaryLinkRightColumn = 3,
};

// The file class of binary links (the low half of the kind word).
inline constexpr uint16_t kBinaryLinkFileClass = 4;

// The internal name of a file of a link inside its volume.
uint64_t BinaryLinkFileName(int32_t linkId, uint16_t part);

// Where a link's files go.
struct BinaryLinkFilePlace {
  // Null: a link of no database (its files live in memory).
  DbStorage* mStorage = nullptr;
  // The link's own storage type; the default takes the database storage's.
  EStorageType mType = kStorage_Default;
  int32_t mLinkId = 0;
  bool mSystem = false;
  bool mTemporary = false;
};

// A new (closed) file object for the part; null when the storage type gives
// no file (a type other than the default, disk or memory, or a disk link
// whose volume is missing).
smart_ptr<I_File> MakeBinaryLinkFile(BinaryLinkFilePlace const& place, uint16_t part);

// The storage of one side. "own" records are those of the side's table,
// "partners" those of the other table. The callers hold the engine lock.
class BinaryLinkSide {
 public:
  virtual ~BinaryLinkSide() = default;

  virtual bool get_Exists() const = 0;
  virtual bool get_IsOpen() const = 0;
  virtual uint64_t get_Size() const = 0;
  virtual void Create() = 0;
  virtual void Open() = 0;
  virtual void Close() = 0;
  virtual void Flush() = 0;
  // Closes the side when open and deletes its file.
  virtual void ThrowOut() = 0;

  // The partners of own record x, sets sized by `partnerCount` (the other
  // table's physical record count), in stored order on an ordered index;
  // null when none.
  virtual smart_ptr<I_Set> Partners(uint32_t x, uint32_t partnerCount) = 0;
  virtual uint32_t Count(uint32_t x) = 0;
  // Whether own record x is linked with partner y.
  virtual bool Holds(uint32_t x, uint32_t y) = 0;
  virtual void Add(uint32_t x, uint32_t y) = 0;
  virtual void Remove(uint32_t x, uint32_t y) = 0;
  // Every partner referenced from any own record, within 1..partnerCount;
  // null when none.
  virtual smart_ptr<BitSet> All(uint32_t partnerCount) = 0;
  // Every own record that has a partner, within 1..ownCount; null when none.
  virtual smart_ptr<BitSet> Owners(uint32_t ownCount) = 0;
  // The highest own record with a partner; 0 when none.
  virtual uint32_t MaxOwnRecID() = 0;
  // The number of pairs held.
  virtual uint32_t get_PairCount() = 0;
};

// The column of a side whose records have at most one partner.
class LinkColumn final : public BinaryLinkSide {
 public:
  explicit LinkColumn(smart_ptr<I_File> file);
  ~LinkColumn() override;

  bool get_Exists() const override { return mFile->get_Exists(); }
  bool get_IsOpen() const override { return mFile->get_IsOpen(); }
  uint64_t get_Size() const override { return mFile->get_IsOpen() ? mFile->get_Size() : 0; }
  void Create() override { mFile->Create(); }
  void Open() override { mFile->Open(); }
  void Close() override { mFile->Close(); }
  void Flush() override { mFile->Flush(); }
  void ThrowOut() override;

  smart_ptr<I_Set> Partners(uint32_t x, uint32_t partnerCount) override;
  uint32_t Count(uint32_t x) override { return Item(x) != 0 ? 1 : 0; }
  bool Holds(uint32_t x, uint32_t y) override { return y != 0 && Item(x) == y; }
  void Add(uint32_t x, uint32_t y) override { put_Item(x, y); }
  void Remove(uint32_t x, uint32_t) override { put_Item(x, 0); }
  smart_ptr<BitSet> All(uint32_t partnerCount) override;
  smart_ptr<BitSet> Owners(uint32_t ownCount) override;
  uint32_t MaxOwnRecID() override;
  uint32_t get_PairCount() override;

  // Item x: the partner of own record x, 0 when none or beyond the file.
  uint32_t Item(uint32_t x);
  // Grows the file with zero bytes to x * 4 bytes first when shorter.
  void put_Item(uint32_t x, uint32_t partner);
  I_LogicalFile& get_File() const { return *mFile; }

 private:
  // Calls `visit(x, item)` for every non-zero item, in record order.
  template <class Visit>
  void ForEachItem(Visit visit);

  smart_ptr<LogicalFile_Imp> mFile;
};

// The index of a side whose records may have many partners.
class LinkIndex final : public BinaryLinkSide {
 public:
  // `kind` is an EIndexKind: 3, 8 for the ordered links, 2 for the layout
  // an older version kept (unique, read only to convert it).
  LinkIndex(smart_ptr<I_File> file, String const& name, int32_t kind);
  ~LinkIndex() override;

  bool get_Exists() const override { return mIndex->get_LogicalFile()->get_Exists(); }
  bool get_IsOpen() const override { return mIndex->get_IsOpen(); }
  uint64_t get_Size() const override { return mIndex->get_IsOpen() ? mIndex->get_Size() : 0; }
  void Create() override { mIndex->get_LogicalFile()->Create(); }
  void Open() override { mIndex->Open(); }
  void Close() override { mIndex->Close(); }
  void Flush() override { mIndex->get_LogicalFile()->Flush(); }
  void ThrowOut() override;

  smart_ptr<I_Set> Partners(uint32_t x, uint32_t partnerCount) override;
  uint32_t Count(uint32_t x) override;
  bool Holds(uint32_t x, uint32_t y) override;
  void Add(uint32_t x, uint32_t y) override;
  void Remove(uint32_t x, uint32_t y) override;
  smart_ptr<BitSet> All(uint32_t partnerCount) override;
  smart_ptr<BitSet> Owners(uint32_t ownCount) override;
  uint32_t MaxOwnRecID() override;
  uint32_t get_PairCount() override { return mIndex->get_KeyCount(); }

  I_Index& get_Index() const { return *mIndex; }
  String const& get_Name() const { return mIndex->get_IndexFileName(); }
  bool get_IsOrdered() const { return mOrdered; }
  // Makes `partners` the complete list of own record x, in that order (none
  // drops x); only an ordered index takes it.
  void put_Order(uint32_t x, std::vector<uint32_t> const& partners);
  // Every entry as (key, indexed RecID), in key order.
  void ForEachEntry(std::function<void(uint32_t, uint32_t)> const& visit);

 private:
  I_Value& Key(uint32_t x);

  smart_ptr<I_Index> mIndex;
  bool mOrdered;
  // The reusable key value of the index operations.
  smart_ptr<I_Value> mKey;
};

// The name of a link's index: "binary_link_left_" or "binary_link_right_"
// followed by the ID in unsigned decimal.
String BinaryLinkIndexName(bool left, int32_t id);

}  // namespace tqr
