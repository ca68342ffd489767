#include "zkernel/catalog/binary_links/binary_link_imp.h"

#include <utility>
#include <vector>

#include "zkernel/base/reporting/kernel_logs.h"
#include "zkernel/catalog/binary_links/binary_link_with_order.h"
#include "zkernel/catalog/binary_links/install_binary_links.h"
#include "zkernel/catalog/binary_links/link_key_values.h"
#include "zkernel/catalog/database/i_database_ex.h"
#include "zkernel/catalog/links/link_conversion.h"
#include "zkernel/catalog/links/link_faces.h"
#include "zkernel/catalog/links/link_factory.h"
#include "zkernel/catalog/tables/table.h"
#include "zkernel/faces/schema/change_journal.h"
#include "zkernel/faces/schema/i_table_ex.h"
#include "zkernel/storage/volumes/db_storage.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/interfaces/interface_ids.h"
#include "zshared/foundation/locks/engine_lock.h"
#include "zshared/values/rowsets/row_set.h"
#include "zshared/values/sets/array_set.h"

namespace tqr {

namespace {

I_TableEx* TableExOf(I_Table* table) {
  return table ? static_cast<I_TableEx*>(table->QueryInterface(I_TableEx::kInterfaceId)) : nullptr;
}

String Decimal(uint32_t value) {
  String text;
  text.setULLong(value);
  return text;
}

smart_ptr<I_RowSet> RowSetOf(smart_ptr<I_Set> set) {
  if (!set || set->get_IsEmpty()) return nullptr;
  return MakeNewRowSet(std::move(set));
}

template <class SetFace>
std::vector<uint32_t> ItemsOf(SetFace const* set) {
  std::vector<uint32_t> items;
  if (!set) return items;
  smart_ptr<I_SetIterator> walk = set->MakeNewIterator();
  if (!walk) return items;
  for (bool more = walk->First(); more; more = walk->Next()) items.push_back(**walk);
  return items;
}

bool IsRule(uint32_t rule) {
  return rule >= kOnDelete_SetNull && rule <= kOnDelete_Default;
}

}  // namespace

// ---- construction

Binary_Link_Imp::Binary_Link_Imp(BinaryLinkSettings const& settings)
    : UnknownJoined(settings.mDatabase, settings.mID, settings.mName,
                    static_cast<EOnDeletion>(settings.mOnDelete), kOnUpdate_SetNull, true,
                    settings.mTemporary),
      mLeftTable(TableExOf(settings.mLeft)),
      mRightTable(TableExOf(settings.mRight)),
      mOwner(mLeftTable),
      mLeftType(settings.mLeftType),
      mRightType(settings.mRightType),
      mOrdered(settings.mWithOrder),
      mStorageType(settings.mStorageType),
      mStorageKind(settings.mStorageKind) {
  if (!mLeftTable || !mRightTable)
    TQR_THROW_INTERNAL(ERR_INTERNAL_INVALID_PARAMETER, "Binary_Link_Imp: a table is missing");
  DetectRelationType(mLeftType, mRightType);
  StGlobalEngineLock engine;
  if (IsRule(settings.mOnDelete)) {
    if (settings.mOnDelete == kOnDelete_Cascade && mLeftType == kLinkSide_Many &&
        mRightType == kLinkSide_Many)
      throw xLinkError(ERR_LINK_WRONG_ON_DELETE_FLAG, get_LinkName().c_str());
    Link_Imp::put_OnDelete(static_cast<EOnDeletion>(settings.mOnDelete));
  }
  // A link is static when both its tables are; the tables do not tell yet,
  // so the link is not.
  put_IsStatic(false);
}

Binary_Link_Imp::~Binary_Link_Imp() = default;

INTERFACE_ITEM const* Binary_Link_Imp::GetInterfaceTable() const {
  static INTERFACE_ITEM const kTable[] = {{kIID_Link, FaceOffset<I_Link>(this)},
                                          {kIID_Link2, FaceOffset<I_Link2>(this)},
                                          {I_Consumer::kInterfaceId, FaceOffset<I_Consumer>(this)},
                                          {kIID_SchemaStorable, FaceOffset<I_SchemaStorable>(this)},
                                          {kIID_ForeignPlugin, FaceOffset<I_ForeignPlugin>(this)},
                                          {I_Storage::kInterfaceId, FaceOffset<I_Storage>(this)},
                                          {0, 0}};
  return kTable;
}

uint32_t Binary_Link_Imp::DetectRelationType(uint16_t leftType, uint16_t rightType) {
  auto valid = [](uint16_t type) { return type == kLinkSide_One || type == kLinkSide_Many; };
  if (!valid(leftType) || !valid(rightType))
    TQR_THROW_INTERNAL(ERR_INTERNAL_ERROR, "tqr::Binary_Link_Imp::DetectRelationType");
  if (leftType == kLinkSide_One && rightType == kLinkSide_One) return 0;
  if (leftType == kLinkSide_Many && rightType == kLinkSide_Many) return 2;
  return 1;
}

// ---- storage life

bool Binary_Link_Imp::KeepsColumn(Side side) const {
  return TypeOf(side == Side::kLeft ? Side::kRight : Side::kLeft) == kLinkSide_One;
}

int32_t Binary_Link_Imp::IndexKindOf(bool) const {
  return kIndexKind_NonUnique;
}

smart_ptr<I_File> Binary_Link_Imp::MakeFile(Side side, uint16_t part) const {
  I_DatabaseEx* database = TableOf(side)->get_DatabaseEx();
  BinaryLinkFilePlace const place{database ? database->get_Storage() : nullptr, mStorageType, get_ID(),
                                  mStorageKind == 1, get_IsTemporary()};
  return MakeBinaryLinkFile(place, part);
}

std::unique_ptr<BinaryLinkSide> Binary_Link_Imp::MakeSide(Side side) {
  bool const left = side == Side::kLeft;
  if (KeepsColumn(side)) {
    smart_ptr<I_File> file = MakeFile(side, left ? kBinaryLinkLeftColumn : kBinaryLinkRightColumn);
    if (!file) throw xInsufficientError(ERR_INSUFFICIENT_RESOURCES);
    return std::make_unique<LinkColumn>(std::move(file));
  }
  smart_ptr<I_File> file = MakeFile(side, left ? kBinaryLinkLeftIndex : kBinaryLinkRightIndex);
  if (!file) throw xInsufficientError(ERR_INSUFFICIENT_RESOURCES);
  I_DatabaseEx* database = TableOf(side)->get_DatabaseEx();
  int32_t const id = database ? database->GetNextIndexID(get_IsTemporary()) : 0;
  return std::make_unique<LinkIndex>(std::move(file), BinaryLinkIndexName(left, id), IndexKindOf(left));
}

void Binary_Link_Imp::InitStorage() {
  if (!mLeftSide) mLeftSide = MakeSide(Side::kLeft);
  if (!mRightSide) mRightSide = MakeSide(Side::kRight);
  if (mRegisteredWithTables) return;
  RegisterWithTables();
  mRegisteredWithTables = true;
}

void Binary_Link_Imp::RegisterWithTables() {
  // The tables keep a reference: hold one here so that the count cannot
  // fall to 0 while they take theirs.
  smart_ptr<I_Link> self(static_cast<I_ReferentialLink*>(this));
  mLeftTable->AddLink(self);
  if (mRightTable != mLeftTable) mRightTable->AddLink(self);
}

void Binary_Link_Imp::Create() {
  StGlobalEngineLock engine;
  InitStorage();
  mLeftSide->Create();
  mRightSide->Create();
}

void Binary_Link_Imp::Open() {
  StGlobalEngineLock engine;
  // A side closed with its database named files of the volume as it was
  // then: it is made again over the files of the open volume.
  if (mLeftSide && !mLeftSide->get_IsOpen()) mLeftSide = MakeSide(Side::kLeft);
  if (mRightSide && !mRightSide->get_IsOpen()) mRightSide = MakeSide(Side::kRight);
  if (!mLeftSide && !mRightSide) InitStorage();
  for (BinaryLinkSide* side : {mLeftSide.get(), mRightSide.get()}) {
    if (!side || side->get_IsOpen()) continue;
    if (side->get_Exists())
      side->Open();
    else
      side->Create();
  }
}

void Binary_Link_Imp::Close() {
  StGlobalEngineLock engine;
  for (BinaryLinkSide* side : {mLeftSide.get(), mRightSide.get()})
    if (side && side->get_IsOpen()) side->Close();
  for (smart_ptr<I_KeyValue> const& store : mKeyValues.get_Items())
    if (I_KeyValueEx* face = KeyValueExOf(store.get()); face && face->get_IsOpen()) face->Close();
}

void Binary_Link_Imp::Flush() {
  StGlobalEngineLock engine;
  for (BinaryLinkSide* side : {mLeftSide.get(), mRightSide.get()})
    if (side && side->get_IsOpen()) side->Flush();
  for (smart_ptr<I_KeyValue> const& store : mKeyValues.get_Items())
    if (I_KeyValueEx* face = KeyValueExOf(store.get()); face && face->get_IsOpen()) face->Flush();
}

void Binary_Link_Imp::ThrowOut() {
  StGlobalEngineLock engine;
  // The stores go with the link, files and definitions.
  DropAllKeyValues();
  if (get_IsOpen()) Close();
  for (std::unique_ptr<BinaryLinkSide>* side : {&mLeftSide, &mRightSide}) {
    if (!*side) continue;
    (*side)->ThrowOut();
    side->reset();
  }
}

bool Binary_Link_Imp::get_IsOpen() const {
  StGlobalEngineLock engine;
  return mLeftSide && mRightSide && mLeftSide->get_IsOpen() && mRightSide->get_IsOpen();
}

void Binary_Link_Imp::CheckOpen() const {
  if (mLeftSide && mRightSide && mLeftSide->get_IsOpen() && mRightSide->get_IsOpen()) return;
  throw xOSFileError(ERR_OS_FILE_NOT_OPEN, get_LinkName().c_str());
}

void Binary_Link_Imp::CheckWritable() const {
  CheckDatabaseIsOpen();
  smart_ptr<I_Database> database = get_Database();
  if (database && database->get_IsReadOnly()) throw xDBError(ERR_DB_READ_ONLY);
}

// ---- accessors

bool Binary_Link_Imp::get_IsSystem() const {
  StGlobalEngineLock engine;
  return mStorageKind == 1;
}

uint16_t Binary_Link_Imp::get_LeftType() const {
  StGlobalEngineLock engine;
  return mLeftType;
}

uint16_t Binary_Link_Imp::get_RightType() const {
  StGlobalEngineLock engine;
  return mRightType;
}

smart_ptr<I_Table> Binary_Link_Imp::get_Table(uint32_t side) const {
  StGlobalEngineLock engine;
  if (side == 1) return smart_ptr<I_Table>(mLeftTable);
  if (side == 2) return smart_ptr<I_Table>(mRightTable);
  return nullptr;
}

smart_ptr<I_Table> Binary_Link_Imp::get_Owner() const {
  StGlobalEngineLock engine;
  return smart_ptr<I_Table>(mOwner);
}

void Binary_Link_Imp::put_Owner(I_Table* table) {
  StGlobalEngineLock engine;
  I_TableEx* owner = TableExOf(table);
  if (table && owner != mLeftTable && owner != mRightTable)
    throw xLinkError(ERR_LINK_WRONG_OWNER, table->get_Name().c_str(), get_LinkName().c_str());
  if (!get_IsTemporary()) CheckWritable();
  CheckSchemaWritable();
  mOwner = owner;
  RecordAttribute(kLinkAttr_LinkOwner, owner ? owner->get_ID() : 0);
}

void Binary_Link_Imp::put_OnDelete(EOnDeletion rule) {
  StGlobalEngineLock engine;
  if (!IsRule(static_cast<uint32_t>(rule))) return;
  if (rule == kOnDelete_Cascade && DetectRelationType(mLeftType, mRightType) == 2)
    throw xLinkError(ERR_LINK_WRONG_ON_DELETE_FLAG, get_LinkName().c_str());
  Link_Imp::put_OnDelete(rule);
}

uint64_t Binary_Link_Imp::get_OwnDataSize() const {
  StGlobalEngineLock engine;
  return (mLeftSide ? mLeftSide->get_Size() : 0) + (mRightSide ? mRightSide->get_Size() : 0);
}

void Binary_Link_Imp::Compact() {
  StGlobalEngineLock engine;
}

void Binary_Link_Imp::Defragment() {
  StGlobalEngineLock engine;
}

void Binary_Link_Imp::Repair() {
  StGlobalEngineLock engine;
}

String Binary_Link_Imp::get_ConsumerName() const {
  String name("Binary link '");
  name += get_LinkName();
  name += "'";
  return name;
}

void Binary_Link_Imp::AddGoods(I_Unknown* goods) {
  AddGoodsObject(goods);
}

void Binary_Link_Imp::RemoveGoods(I_Unknown* goods) {
  RemoveGoodsObject(goods);
}

void Binary_Link_Imp::FlushLink(bool flushTables) {
  StGlobalEngineLock engine;
  if (flushTables) {
    mLeftTable->Flush();
    if (mRightTable != mLeftTable) mRightTable->Flush();
  }
  Flush();
  CountStatistic(Link_Statistics::kFlush);
}

// ---- counts and searches

uint32_t Binary_Link_Imp::PartnerCount(Side side) const {
  return TableOf(side == Side::kLeft ? Side::kRight : Side::kLeft)->get_PhysicalRecordCount();
}

std::vector<uint32_t> Binary_Link_Imp::PartnersOf(Side side, uint32_t x) {
  smart_ptr<I_Set> partners = StorageOf(side).Partners(x, PartnerCount(side));
  return ItemsOf(partners.get());
}

uint32_t Binary_Link_Imp::get_Count() const {
  StGlobalEngineLock engine;
  if (!mLeftSide || !mRightSide || !mLeftSide->get_IsOpen() || !mRightSide->get_IsOpen()) return 0;
  // An index holds one entry per pair; without one, the left column does.
  if (!KeepsColumn(Side::kLeft)) return mLeftSide->get_PairCount();
  if (!KeepsColumn(Side::kRight)) return mRightSide->get_PairCount();
  return mLeftSide->get_PairCount();
}

bool Binary_Link_Imp::get_IsLinked(LinkPair const& pair) {
  StGlobalEngineLock engine;
  uint32_t const l = pair[0];
  uint32_t const r = pair[1];
  if (l == 0 || r == 0) return false;
  CheckOpen();
  bool const leftColumn = KeepsColumn(Side::kLeft);
  bool const rightColumn = KeepsColumn(Side::kRight);
  if (leftColumn && rightColumn) return mLeftSide->Holds(l, r) && mRightSide->Holds(r, l);
  if (leftColumn) return mLeftSide->Holds(l, r);
  return mRightSide->Holds(r, l);
}

uint32_t Binary_Link_Imp::CountLinkedFrom1ToMany(uint32_t left) {
  StGlobalEngineLock engine;
  CheckOpen();
  return mLeftSide->Count(left);
}

uint32_t Binary_Link_Imp::CountLinkedFromManyTo1(uint32_t right) {
  StGlobalEngineLock engine;
  CheckOpen();
  return mRightSide->Count(right);
}

smart_ptr<I_RowSet> Binary_Link_Imp::FindLinkedFrom1ToMany(uint32_t left) {
  StGlobalEngineLock engine;
  CheckOpen();
  return RowSetOf(mLeftSide->Partners(left, PartnerCount(Side::kLeft)));
}

smart_ptr<I_RowSet> Binary_Link_Imp::FindLinkedFromManyTo1(uint32_t right) {
  StGlobalEngineLock engine;
  CheckOpen();
  return RowSetOf(mRightSide->Partners(right, PartnerCount(Side::kRight)));
}

smart_ptr<I_RowSet> Binary_Link_Imp::FindAllLinkedInManyTable() {
  StGlobalEngineLock engine;
  CheckOpen();
  return RowSetOf(mLeftSide->All(PartnerCount(Side::kLeft)));
}

smart_ptr<I_RowSet> Binary_Link_Imp::FindAllLinkedIn1Table() {
  StGlobalEngineLock engine;
  CheckOpen();
  return RowSetOf(mRightSide->All(PartnerCount(Side::kRight)));
}

uint32_t Binary_Link_Imp::get_MaxLeftRecID() {
  StGlobalEngineLock engine;
  CheckOpen();
  return mLeftSide->MaxOwnRecID();
}

uint32_t Binary_Link_Imp::get_MaxRightRecID() {
  StGlobalEngineLock engine;
  CheckOpen();
  return mRightSide->MaxOwnRecID();
}

// ---- linking and unlinking

void Binary_Link_Imp::ThrowWrongTable(I_Table const* table) const {
  throw xLinkError(ERR_LINK_WRONG_TABLE, table ? table->get_Name().c_str() : u"", get_LinkName().c_str());
}

void Binary_Link_Imp::ThrowNotLinked(uint32_t left, uint32_t right) const {
  throw xLinkError(ERR_LINKED_RECORDS_NOT_LINKED, get_LinkName().c_str(), Decimal(left).c_str(),
                   Decimal(right).c_str());
}

bool Binary_Link_Imp::IsMyTable(I_Table const* table, Side side) const {
  if (!table) return false;
  I_TableEx const* mine = TableOf(side);
  return table == static_cast<I_Table const*>(mine) ||
         table->QueryInterface(I_TableEx::kInterfaceId) == static_cast<void const*>(mine);
}

void Binary_Link_Imp::LinkRecords(LinkPair const& pair) {
  StGlobalEngineLock engine;
  CheckWritable();
  DoLinkRecords(pair, true, true, true);
}

void Binary_Link_Imp::DoLinkRecords(LinkPair const& pair, bool checkLeft, bool checkRight,
                                    bool checkNotLinked) {
  StGlobalEngineLock engine;
  CheckOpen();
  if (checkLeft) mLeftTable->CheckRecordExists(pair[0]);
  if (checkRight) mRightTable->CheckRecordExists(pair[1]);
  if (checkNotLinked && get_IsLinked(pair))
    throw xLinkError(ERR_LINKED_RECORDS_ALREADY_LINKED, get_LinkName().c_str(), Decimal(pair[0]).c_str(),
                     Decimal(pair[1]).c_str());
  WithLinkTriggers(pair, true, [&] { WritePair(pair[0], pair[1]); });
}

void Binary_Link_Imp::WritePair(uint32_t left, uint32_t right) {
  if (left == 0 || right == 0) TQR_THROW_INTERNAL(ERR_INTERNAL_INVALID_PARAMETER, "Binary_Link::WritePair");
  struct Write {
    Side side;
    uint32_t own;
    uint32_t partner;
  };
  Write const writes[] = {{Side::kLeft, left, right}, {Side::kRight, right, left}};
  // A side of type one refuses a second partner: its opposite keeps a
  // column, whose item is taken already.
  for (Write const& write : writes)
    if (KeepsColumn(write.side) && StorageOf(write.side).Count(write.own) != 0)
      throw xLinkError(ERR_LINK_POWER_VIOLATION, get_LinkName().c_str(), Decimal(write.own).c_str());
  std::vector<Write> done;
  try {
    for (bool columns : {true, false})
      for (Write const& write : writes) {
        if (KeepsColumn(write.side) != columns) continue;
        StorageOf(write.side).Add(write.own, write.partner);
        done.push_back(write);
      }
  } catch (xException const& error) {
    // The pair is linked on both sides or on neither.
    for (auto undo = done.rbegin(); undo != done.rend(); ++undo)
      StorageOf(undo->side).Remove(undo->own, undo->partner);
    if (error.get_ErrorCode() != ERR_INDEX_UNIQUE_VIOLATION) throw;
    uint32_t const manySide = mLeftType == kLinkSide_Many ? left : right;
    throw xLinkError(ERR_LINK_POWER_VIOLATION, get_LinkName().c_str(), Decimal(manySide).c_str());
  }
  if (ChangeJournal* journal = ChangeJournal::Current())
    journal->Note(get_Database().get(), [link = smart_ptr<Binary_Link_Imp>(this), left, right] {
      StGlobalEngineLock engine;
      // A link dropped since (one the statement made) has no pairs left.
      if (!link->get_IsOpen() || !link->get_IsLinked(LinkPair{left, right})) return;
      link->mLeftSide->Remove(left, right);
      link->mRightSide->Remove(right, left);
    });
}

void Binary_Link_Imp::NotePairGoing(uint32_t left, uint32_t right) {
  if (ChangeJournal* journal = ChangeJournal::Current())
    journal->Note(get_Database().get(), [link = smart_ptr<Binary_Link_Imp>(this), left, right] {
      StGlobalEngineLock engine;
      if (!link->get_IsOpen() || link->get_IsLinked(LinkPair{left, right})) return;
      if (!link->mLeftTable->get_RecordExists(left) || !link->mRightTable->get_RecordExists(right)) return;
      link->WritePair(left, right);
    });
}

void Binary_Link_Imp::UnlinkRecords(LinkPair const& pair) {
  StGlobalEngineLock engine;
  CheckWritable();
  if (!get_IsLinked(pair)) ThrowNotLinked(pair[0], pair[1]);
  WithLinkTriggers(pair, false, [&] {
    NotePairGoing(pair[0], pair[1]);
    mLeftSide->Remove(pair[0], pair[1]);
    mRightSide->Remove(pair[1], pair[0]);
    mKeyValues.DeleteByOwnerKey({pair[0], pair[1]});
  });
}

void Binary_Link_Imp::UnlinkRecords(uint32_t recID, I_Table* table, ERecursionDirection) {
  StGlobalEngineLock engine;
  if (!table) TQR_THROW_INTERNAL(ERR_INTERNAL_INVALID_PARAMETER, "Binary_Link::UnlinkRecords");
  Side side = Side::kLeft;
  if (IsMyTable(table, Side::kLeft))
    side = Side::kLeft;
  else if (IsMyTable(table, Side::kRight))
    side = Side::kRight;
  else
    ThrowWrongTable(table);
  CheckOpen();
  // A one-to-one link asks for a partner to unlink.
  if (DetectRelationType(mLeftType, mRightType) == 0 && StorageOf(side).Count(recID) == 0)
    side == Side::kLeft ? ThrowNotLinked(recID, 0) : ThrowNotLinked(0, recID);
  UnlinkAll(side, recID);
}

void Binary_Link_Imp::UnlinkAll(Side side, uint32_t x) {
  CheckOpen();
  for (uint32_t partner : PartnersOf(side, x))
    UnlinkRecords(side == Side::kLeft ? LinkPair{x, partner} : LinkPair{partner, x});
}

void Binary_Link_Imp::CopyLinksFrom(I_Link* link) {
  StGlobalEngineLock engine;
  I_LinkEx* source = LinkExOf(link);
  if (!source) throw xLinkError(ERR_LINK_CONVERT);
  smart_ptr<I_Table> left = source->get_Table(1);
  smart_ptr<I_Table> right = source->get_Table(2);
  if (!IsMyTable(left.get(), Side::kLeft) || !IsMyTable(right.get(), Side::kRight))
    throw xLinkError(ERR_LINK_CONVERT_DIFFERENT_TABLES);
  CheckOpen();
  if (get_Count() != 0) throw xLinkError(ERR_LINK_CONVERT_TARGET_LINK_NOT_EMPTY);
  ConvertLinkToBinaryLink(*link, *this);
}

void Binary_Link_Imp::CopyLinksFrom(I_Link* first, I_Link* second) {
  StGlobalEngineLock engine;
  if (!LinkExOf(first) || !LinkExOf(second)) throw xLinkError(ERR_LINK_CONVERT);
  CheckLinkConcatenation(*first, *second, *this);
  CheckOpen();
  ConcatenateLinks(*first, *second, *this);
}

// ---- deletion rules

void Binary_Link_Imp::DeleteTableRecord(I_TableEx* table, uint32_t recID) {
  if (!table->get_RecordExists(recID)) return;
  if (auto* native = dynamic_cast<Table*>(table)) {
    native->DeleteRecord(recID);
    return;
  }
  if (!table->put_RecID(recID))
    throw xTableError(ERR_TABLE_RECORD_NOT_FOUND, Decimal(recID).c_str(), table->get_Name().c_str());
  table->DeleteRecord();
}

void Binary_Link_Imp::OnDeleteRecord(Side side, uint32_t x) {
  uint32_t const rule = static_cast<uint32_t>(get_OnDelete());
  if (!IsRule(rule)) return;
  I_TableEx* own = TableOf(side);
  if (rule == kOnDelete_Cascade) {
    if (!mOwner) throw xLinkError(ERR_LINK_WRONG_OWNER);
    if (DetectRelationType(mLeftType, mRightType) == 2)
      throw xLinkError(ERR_LINK_RESTRICT_VIOLATION, get_LinkName().c_str());
    std::vector<uint32_t> const partners = PartnersOf(side, x);
    UnlinkAll(side, x);
    if (mOwner != own) return;
    I_TableEx* other = TableOf(side == Side::kLeft ? Side::kRight : Side::kLeft);
    for (uint32_t partner : partners) DeleteTableRecord(other, partner);
    return;
  }
  if (rule == kOnDelete_Restrict) {
    if (!mOwner || (mOwner == own && StorageOf(side).Count(x) != 0))
      throw xLinkError(ERR_LINK_RESTRICT_VIOLATION, get_LinkName().c_str());
  }
  UnlinkAll(side, x);
}

void Binary_Link_Imp::OnDeleteLeftRecord(uint32_t left) {
  OnDeleteRecord(Side::kLeft, left);
}

void Binary_Link_Imp::OnDeleteRightRecord(uint32_t right) {
  OnDeleteRecord(Side::kRight, right);
}

void Binary_Link_Imp::DeleteLinkedRecords(uint32_t recID, I_Table* table, bool, ERecursionDirection) {
  StGlobalEngineLock engine;
  if (!table) TQR_THROW_INTERNAL(ERR_INTERNAL_INVALID_PARAMETER, "inTable == nullptr");
  CheckOpen();
  if (get_IsSelfLink()) {
    if (!IsMyTable(table, Side::kLeft)) ThrowWrongTable(table);
    // The rule runs from the record's own side only (on the other it could
    // cascade to the record's parent), but the record leaves both: a pair
    // kept would link whatever record takes its id next.
    if (mLeftType == kLinkSide_One) {
      OnDeleteLeftRecord(recID);
      UnlinkAll(Side::kRight, recID);
    } else if (mRightType == kLinkSide_One) {
      OnDeleteRightRecord(recID);
      UnlinkAll(Side::kLeft, recID);
    } else {
      OnDeleteRightRecord(recID);
      OnDeleteLeftRecord(recID);
    }
    return;
  }
  if (IsMyTable(table, Side::kLeft)) {
    OnDeleteLeftRecord(recID);
  } else if (IsMyTable(table, Side::kRight)) {
    OnDeleteRightRecord(recID);
  } else {
    ThrowWrongTable(table);
  }
}

bool Binary_Link_Imp::IsDeletionAllowed(Side side, uint32_t x) {
  return !(mOwner == TableOf(side) && get_OnDelete() == kOnDelete_Restrict && StorageOf(side).Count(x) != 0);
}

bool Binary_Link_Imp::IsLeftDeletionAllowed(uint32_t left) {
  return IsDeletionAllowed(Side::kLeft, left);
}

bool Binary_Link_Imp::IsRightDeletionAllowed(uint32_t right) {
  return IsDeletionAllowed(Side::kRight, right);
}

bool Binary_Link_Imp::IsDeletionAllowedFor(I_Table* table, uint32_t recID, ERecursionDirection direction) {
  StGlobalEngineLock engine;
  if (!table) TQR_THROW_INTERNAL(ERR_INTERNAL_INVALID_PARAMETER, "Binary_Link::IsDeletionAllowedFor");
  CheckOpen();
  if (get_IsSelfLink()) {
    if (!IsMyTable(table, Side::kLeft)) return true;
    // Asked of the side whose rule DeleteLinkedRecords runs: the ONE side.
    if (mLeftType != kLinkSide_One && mRightType == kLinkSide_One) return IsRightDeletionAllowed(recID);
    return direction != 0 ? IsRightDeletionAllowed(recID) : IsLeftDeletionAllowed(recID);
  }
  if (IsMyTable(table, Side::kLeft)) return IsLeftDeletionAllowed(recID);
  if (IsMyTable(table, Side::kRight)) return IsRightDeletionAllowed(recID);
  return true;
}

bool Binary_Link_Imp::IsUpdateAllowedFor(I_Table* table, uint32_t, ERecursionDirection) {
  StGlobalEngineLock engine;
  if (!table) TQR_THROW_INTERNAL(ERR_INTERNAL_INVALID_PARAMETER, "Binary_Link::IsUpdateAllowedFor");
  return true;
}

void Binary_Link_Imp::UpdateLinkedRecords(uint32_t, I_Table* table, bool, ERecursionDirection) {
  StGlobalEngineLock engine;
  if (!table) TQR_THROW_INTERNAL(ERR_INTERNAL_INVALID_PARAMETER, "Binary_Link::UpdateLinkedRecords");
}

void Binary_Link_Imp::DeleteAllLinkedRecords(I_Table* table, bool, ERecursionDirection) {
  StGlobalEngineLock engine;
  if (!table) TQR_THROW_INTERNAL(ERR_INTERNAL_INVALID_PARAMETER, "inTableA != nullptr");
  Side side = Side::kLeft;
  if (IsMyTable(table, Side::kLeft))
    side = Side::kLeft;
  else if (IsMyTable(table, Side::kRight))
    side = Side::kRight;
  else
    ThrowWrongTable(table);
  CheckOpen();
  uint32_t const rule = static_cast<uint32_t>(get_OnDelete());
  I_TableEx* own = TableOf(side);
  I_TableEx* other = TableOf(side == Side::kLeft ? Side::kRight : Side::kLeft);
  if (rule == kOnDelete_Restrict) {
    if (!mOwner || (mOwner == own && StorageOf(side).All(PartnerCount(side))))
      throw xLinkError(ERR_LINK_RESTRICT_VIOLATION, get_LinkName().c_str());
  }
  std::vector<uint32_t> const partners = ItemsOf(StorageOf(side).All(PartnerCount(side)).get());
  if (ChangeJournal::Current()) {
    // Every pair, by the records of the other side that have partners here.
    Side const otherSide = side == Side::kLeft ? Side::kRight : Side::kLeft;
    for (uint32_t y : partners)
      for (uint32_t x : PartnersOf(otherSide, y))
        side == Side::kLeft ? NotePairGoing(x, y) : NotePairGoing(y, x);
  }
  // The pairs go first, so that deleting the partners finds nothing of this
  // link left to act on.
  for (BinaryLinkSide* storage : {mLeftSide.get(), mRightSide.get()}) {
    storage->ThrowOut();
    storage->Create();
  }
  mKeyValues.DeleteAllPairs();
  // As for one record: only the owner's records take their partners along;
  // emptying the other table leaves the owner's records standing.
  if (rule == kOnDelete_Cascade && mOwner == own)
    for (uint32_t partner : partners) DeleteTableRecord(other, partner);
}

// ---- schema

void Binary_Link_Imp::StoreDefinition() {
  Link2Ex_Imp::StoreDefinition();
  if (!get_IsPersistent()) return;
  if (mOrdered) WriteSchemaInt(kLinkAttr_LinkType, kLink_BinaryWithOrderLink);
  WriteSchemaInt(kLinkAttr_LeftTable, mLeftTable->get_ID());
  WriteSchemaInt(kLinkAttr_RightTable, mRightTable->get_ID());
  WriteSchemaInt(kLinkAttr_LeftType, mLeftType);
  WriteSchemaInt(kLinkAttr_RightType, mRightType);
  WriteSchemaInt(kLinkAttr_StorageType, mStorageType);
  WriteSchemaInt(kLinkAttr_LinkOwner, mOwner ? mOwner->get_ID() : 0);
  WriteSchemaInt(kLinkAttr_System, mStorageKind == 1 ? 1 : 0);
}

void Binary_Link_Imp::LoadDefinition() {
  Link2Ex_Imp::LoadDefinition();
  // A link is made with the update rule SET NULL; one that ALTER LINK
  // changed keeps the stored rule. A rule outside 1 to 4 is no rule and
  // leaves the default.
  bool stored = false;
  int32_t const onUpdate = ReadSchemaInt(kLinkAttr_UpdateControl, &stored);
  if (stored && IsRule(static_cast<uint32_t>(onUpdate)))
    put_OnUpdateAsGiven(static_cast<EOnUpdate>(onUpdate));
  int32_t const ownerId = ReadSchemaInt(kLinkAttr_LinkOwner);
  mOwner = nullptr;
  if (ownerId != 0) {
    if (mLeftTable->get_ID() == ownerId)
      mOwner = mLeftTable;
    else if (mRightTable->get_ID() == ownerId)
      mOwner = mRightTable;
  }
  if (get_IsStatic()) CheckTwoTableDefinition();
  Open();
  LoadKeyValues();
}

// ---- conversion of the older layout

void Binary_Link_Imp::ConvertOldIndexes() {
  StGlobalEngineLock engine;
  InitStorage();
  for (Side side : {Side::kLeft, Side::kRight}) {
    if (!KeepsColumn(side)) continue;
    bool const left = side == Side::kLeft;
    smart_ptr<I_File> file = MakeFile(side, left ? kBinaryLinkLeftIndex : kBinaryLinkRightIndex);
    if (!file) throw xInsufficientError(ERR_INSUFFICIENT_RESOURCES);
    // The old index was unique where the opposite side is of type one.
    LinkIndex old(std::move(file), BinaryLinkIndexName(left, 0), kIndexKind_Unique);
    if (!old.get_Exists()) continue;
    old.Open();
    BinaryLinkSide& column = StorageOf(side);
    if (!column.get_IsOpen()) column.get_Exists() ? column.Open() : column.Create();
    uint32_t const ownCount = TableOf(side)->get_PhysicalRecordCount();
    uint32_t const partnerCount = PartnerCount(side);
    old.ForEachEntry([&](uint32_t own, uint32_t partner) {
      // A damaged file must not grow the column to any size it names.
      if (own == 0 || own > ownCount || partner == 0 || partner > partnerCount)
        throw xIndexError(ERR_INDEX_CORRUPTED, old.get_Name().c_str());
      column.Add(own, partner);
    });
    old.Close();
    old.ThrowOut();
  }
}

// ---- the classes

namespace {

BinaryLinkSettings WithTypes(BinaryLinkSettings settings, uint16_t left, uint16_t right) {
  settings.mLeftType = left;
  settings.mRightType = right;
  return settings;
}

}  // namespace

Binary_Link_11::Binary_Link_11(BinaryLinkSettings settings)
    : Binary_Link_Imp(WithTypes(std::move(settings), kLinkSide_One, kLinkSide_One)) {}

Binary_Link_1M::Binary_Link_1M(BinaryLinkSettings settings)
    : Binary_Link_Imp(WithTypes(std::move(settings), kLinkSide_One, kLinkSide_Many)) {}

Binary_Link_M1::Binary_Link_M1(BinaryLinkSettings settings)
    : Binary_Link_Imp(WithTypes(std::move(settings), kLinkSide_Many, kLinkSide_One)) {}

Binary_Link_MM::Binary_Link_MM(BinaryLinkSettings settings)
    : Binary_Link_Imp(WithTypes(std::move(settings), kLinkSide_Many, kLinkSide_Many)) {}

smart_ptr<I_RowSet> Binary_Link_MM::FindExclusivelyLinked(uint32_t recID, I_Table* a, I_Table* b,
                                                          ERecursionDirection) {
  StGlobalEngineLock engine;
  if (!a || !b) TQR_THROW_INTERNAL(ERR_INTERNAL_INVALID_PARAMETER, "Binary_Link::FindExclusivelyLinked");
  CountStatistic(Link_Statistics::kFindExclusivelyLinked);
  ELinkDirection const direction = GetDirection(a, b);
  if (direction != kLinkDirection_LeftToRight && direction != kLinkDirection_RightToLeft)
    throw xLinkError(ERR_LINK_WRONG_TABLE, b->get_Name().c_str(), get_LinkName().c_str());
  bool const fromLeft = direction == kLinkDirection_LeftToRight;
  smart_ptr<I_RowSet> partners = fromLeft ? FindLinkedFrom1ToMany(recID) : FindLinkedFromManyTo1(recID);
  BinaryLinkSide& to = fromLeft ? *get_RightStorage() : *get_LeftStorage();
  smart_ptr<ArraySet> found(new ArraySet());
  for (uint32_t partner : ItemsOf(partners.get()))
    if (to.Count(partner) == 1) found->Append(partner);
  return RowSetOf(found);
}

void Binary_Link_MM::DoLinkRecordToSet(uint32_t left, smart_ptr<I_RowSet> rights, bool checkLeft,
                                       bool checkRight, bool checkNotLinked) {
  StGlobalEngineLock engine;
  smart_ptr<I_Table> leftTable = get_Table(1);
  smart_ptr<I_Table> rightTable = get_Table(2);
  if (checkLeft) TableExOf(leftTable.get())->CheckRecordExists(left);
  std::vector<uint32_t> const items = ItemsOf(rights.get());
  for (uint32_t right : items) {
    if (checkRight) TableExOf(rightTable.get())->CheckRecordExists(right);
    if (checkNotLinked && get_IsLinked({left, right}))
      throw xLinkError(ERR_LINKED_RECORDS_ALREADY_LINKED, get_LinkName().c_str(), Decimal(left).c_str(),
                       Decimal(right).c_str());
  }
  for (uint32_t right : items) DoLinkRecords({left, right}, false, false, false);
}

void Binary_Link_MM::LinkRecords_SetToRec(smart_ptr<I_RowSet>, uint32_t) {
  throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "LinkRecords_SetToRec of a many-to-many link");
}

smart_ptr<I_Link> FindLinkByName(ArrayOfLinks const& links, String const& name) {
  uint32_t const count = links.get_Count();
  bool exact = false;
  if (count > 0) {
    I_LinkEx const* first = LinkExOf(links.get_ItemAt(1).get());
    smart_ptr<I_Database> database = first ? first->get_Database() : nullptr;
    auto const* kernel =
        database ? static_cast<I_DatabaseEx const*>(database->QueryInterface(I_DatabaseEx::kInterfaceId))
                 : nullptr;
    exact = kernel && kernel->get_IdentsCaseSensitive();
  }
  for (uint32_t i = 1; i <= count; ++i) {
    smart_ptr<I_Link> const& link = links.get_ItemAt(i);
    if (link && StringCompare(LinkNameOf(*link), name, exact) == 0) return link;
  }
  if (gWarningsMode.Get() != 0) {
    String text(u"No link with name ");
    text += name;
    LogWarning("Get Link", text.c_str());
  }
  return nullptr;
}

smart_ptr<Binary_Link_Imp> MakeBinaryLinkObject(BinaryLinkSettings const& settings) {
  bool const ordered = settings.mWithOrder;
  switch (Binary_Link_Imp::DetectRelationType(settings.mLeftType, settings.mRightType)) {
    case 0:
      if (ordered) throw xLinkError(ERR_LINK_WITH_ORDER_CANNOT_BE_11, settings.mName.c_str());
      return smart_ptr<Binary_Link_Imp>(new Binary_Link_11(settings));
    case 1:
      if (settings.mLeftType == kLinkSide_One)
        return ordered ? smart_ptr<Binary_Link_Imp>(new Binary_Link_1M_WithOrder(settings))
                       : smart_ptr<Binary_Link_Imp>(new Binary_Link_1M(settings));
      return ordered ? smart_ptr<Binary_Link_Imp>(new Binary_Link_M1_WithOrder(settings))
                     : smart_ptr<Binary_Link_Imp>(new Binary_Link_M1(settings));
    default:
      return ordered ? smart_ptr<Binary_Link_Imp>(new Binary_Link_MM_WithOrder(settings))
                     : smart_ptr<Binary_Link_Imp>(new Binary_Link_MM(settings));
  }
}

namespace {

smart_ptr<I_Link> ConstructBinaryLink(BinaryLinkDefinition const& definition) {
  BinaryLinkSettings settings;
  settings.mDatabase = definition.mDatabase;
  settings.mID = definition.mID;
  settings.mName = definition.mName;
  settings.mLeft = definition.mLeft.get();
  settings.mRight = definition.mRight.get();
  settings.mOnDelete = definition.mOnDeletion;
  settings.mStorageType = static_cast<EStorageType>(definition.mStorageType);
  settings.mTemporary = definition.mTemporary;
  settings.mStorageKind = definition.mStorageKind;
  EBinaryLinkClass const linkClass = definition.mClass;
  bool const leftOne =
      linkClass == kBinary_Link_11 || linkClass == kBinary_Link_1M || linkClass == kBinary_Link_1M_WithOrder;
  bool const rightOne =
      linkClass == kBinary_Link_11 || linkClass == kBinary_Link_M1 || linkClass == kBinary_Link_M1_WithOrder;
  settings.mWithOrder = linkClass == kBinary_Link_1M_WithOrder || linkClass == kBinary_Link_M1_WithOrder ||
                        linkClass == kBinary_Link_MM_WithOrder;
  settings.mLeftType = leftOne ? kLinkSide_One : kLinkSide_Many;
  settings.mRightType = rightOne ? kLinkSide_One : kLinkSide_Many;
  smart_ptr<Binary_Link_Imp> link = MakeBinaryLinkObject(settings);
  return smart_ptr<I_Link>(static_cast<I_ReferentialLink*>(link.get()));
}

}  // namespace

void InstallBinaryLinkConstructor() {
  StGlobalEngineLock engine;
  LinkConstructors constructors = SetLinkConstructors({});
  constructors.mBinary = &ConstructBinaryLink;
  SetLinkConstructors(constructors);
  InstallLinkKeyValues();
}

}  // namespace tqr
