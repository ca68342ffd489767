#include "zkernel/catalog/objects/sequence.h"

#include <string>

#include "zkernel/base/context/client_context.h"
#include "zkernel/catalog/database/i_database_ex.h"
#include "zkernel/catalog/fields/field_factory.h"
#include "zkernel/catalog/names/name_checks.h"
#include "zkernel/catalog/schema/sys_tables_schema.h"
#include "zkernel/faces/schema/change_journal.h"
#include "zshared/foundation/errors/exception.h"

namespace tqr {
namespace {

// Catalogue IDs of a sequence's attributes.
constexpr int32_t kIdAttribute = -2001;
constexpr int32_t kNameAttribute = -2002;
constexpr int32_t kMinAttribute = -2004;
constexpr int32_t kMaxAttribute = -2005;
constexpr int32_t kStartAttribute = -2006;
constexpr int32_t kIncrementAttribute = -2007;
constexpr int32_t kCycledAttribute = -2008;
constexpr int32_t kAutoDroppedAttribute = -2009;

Schema_OnSysTables* StoreOf(smart_ptr<I_Schema> const& schema) {
  auto* onTables = dynamic_cast<SysTablesSchema*>(schema.get());
  return onTables ? &onTables->get_Store() : nullptr;
}

String Decimal(int64_t value) {
  String text;
  text.setLLong(value);
  return text;
}

}  // namespace

Sequence_Imp::Sequence_Imp(I_DatabaseEx* database, Definition const& definition)
    : mDatabase(database),
      mAutoDropped(definition.autoDropped),
      mName(definition.name),
      mId(definition.id),
      mTemporary(definition.temporary),
      mMinimum(definition.minimum),
      mMaximum(definition.maximum),
      mIncrement(definition.increment),
      mCycled(definition.cycled),
      mStart(definition.start),
      mCurrent(definition.start) {
  put_SchemaKind(ESchemaKind::kSequence);
}

Sequence_Imp::Sequence_Imp(I_DatabaseEx* database) : mDatabase(database) {
  put_SchemaKind(ESchemaKind::kSequence);
}

INTERFACE_ITEM const* Sequence_Imp::GetInterfaceTable() const {
  static INTERFACE_ITEM const kTable[] = {
      {I_Sequence::kInterfaceId, FaceOffset<I_Sequence>(this)},
      {I_SchemaStorable::kInterfaceId, FaceOffset<I_SchemaStorable>(this)},
      {I_Goods::kInterfaceId, FaceOffset<I_Goods>(this)},
      {0, 0}};
  return kTable;
}

String Sequence_Imp::get_Description() const {
  String text(u"sequence '");
  text += mName;
  text += String(u"'");
  return text;
}

// ---- values

SequenceLastValue Sequence_Imp::get_CurrVal() const {
  uint32_t const client = GetClientContext()->ConnectionId;
  if (client == 0) return mLastGlobal;
  auto const found = mLastByClient.find(client);
  return found == mLastByClient.end() ? SequenceLastValue{} : found->second;
}

int64_t Sequence_Imp::NextValue() {
  // A number handed out that the read-only database cannot keep would be
  // handed out again by the next session.
  ThrowIfSchemaReadOnly();
  int64_t const result = get_CurrentValue();
  int64_t next = 0;
  // A sum past the 64-bit range is past the limit too: it must not wrap
  // round to numbers handed out before.
  bool const overflow = __builtin_add_overflow(result, mIncrement, &next);
  if (overflow || next > mMaximum || next < mMinimum) {
    if (!mCycled) throw xSequenceError(ERR_SEQUENCE_LIMIT_REACHED, mName.c_str());
    next = mStart;
  }
  // Stored first: a failed write leaves the sequence as it was.
  WriteCurrent_(next);
  mCurrent.store(next, std::memory_order_relaxed);
  mLastGlobal = SequenceLastValue{false, result};
  if (uint32_t const client = GetClientContext()->ConnectionId; client != 0)
    mLastByClient[client] = SequenceLastValue{false, result};
  return result;
}

void Sequence_Imp::put_CurrentValue(int64_t value) {
  bool const extreme =
      value == std::numeric_limits<int64_t>::max() || value == std::numeric_limits<int64_t>::min();
  bool const inRange =
      mIncrement < 0 ? (mMinimum <= value && value <= mStart) : (mStart <= value && value <= mMaximum);
  if (extreme || !inRange)
    throw xSequenceError(ERR_SEQUENCE_BAD_VALUE, mName.c_str(), Decimal(value).c_str());
  ThrowIfSchemaReadOnly();
  WriteCurrent_(value);
  mCurrent.store(value, std::memory_order_relaxed);
}

void Sequence_Imp::RestoreCurrentValue(int64_t value) {
  ThrowIfSchemaReadOnly();
  WriteCurrent_(value);
  mCurrent.store(value, std::memory_order_relaxed);
}

void Sequence_Imp::put_IsCycled(bool cycled) {
  mCycled = cycled;
  WriteValue_(kCycledAttribute, cycled ? 1 : 0, true);
}

void Sequence_Imp::SetParameters(int64_t minimum, int64_t maximum, int64_t increment, int64_t start) {
  CheckSequenceParameters(mName, minimum, maximum, increment, start);
  WriteValue_(kMinAttribute, minimum, true);
  WriteValue_(kMaxAttribute, maximum, true);
  WriteValue_(kStartAttribute, start, true);
  WriteValue_(kIncrementAttribute, increment, true);
  WriteValue_(kValueAttribute, start, false);
  mMinimum = minimum;
  mMaximum = maximum;
  mIncrement = increment;
  mStart = start;
  mCurrent.store(start, std::memory_order_relaxed);
}

// ---- name

void Sequence_Imp::put_Name(String const& name) {
  ThrowIfSchemaReadOnly();
  if (StringCompare(name, mName, false) == 0) return;
  if (!IsValidSchemaName(name)) throw xSequenceError(ERR_SEQUENCE_BAD_NAME, name.c_str());
  if (mDatabase) CheckSequenceNameIsUnique(*mDatabase, name);
  // The users drop what they compiled against the old name. A check
  // constraint that uses the sequence refuses (ERR_SEQUENCE_IN_USE): asked
  // first, so that a refused rename changes no name.
  WarnAffectedConsumers(String());
  if (Writes_()) WriteSchemaString(CatalogueRowOfAttribute(kNameAttribute), name);
  if (mDatabase) mDatabase->RenameSequence(this, name);
  mName = name;
}

// ---- users

void Sequence_Imp::OnConsumerChanged(I_Consumer* consumer) {
  if (!consumer || !mAutoDropped || get_ConsumerCount() != 1 || get_Consumer(1) != consumer) return;
  // A read-only database keeps the sequence, and so its user keeps it too.
  if (!mDatabase || (!mTemporary && mDatabase->get_IsReadOnly())) return;
  // Dropping may release the database's reference, the last one.
  smart_ptr<Sequence> self(this);
  consumer->OnUsedRemoved(static_cast<I_Goods*>(this), String());
  RemoveConsumer(consumer);
  mDatabase->DropSequence(this);
}

// ---- schema

void Sequence_Imp::WriteValue_(int32_t attribute, int64_t value, bool counted) {
  if (!Writes_()) return;
  Schema_OnSysTables* store = counted ? nullptr : StoreOf(get_SchemaContainer());
  if (store && get_SchemaID() > 0)
    store->PutLLong(static_cast<uint32_t>(get_SchemaID()), CatalogueRowOfAttribute(attribute), value, false);
  else
    WriteSchemaInt(CatalogueRowOfAttribute(attribute), value);
}

void Sequence_Imp::WriteCurrent_(int64_t value) {
  // A number drawn is never given back, as concurrent statements may hold
  // the ones drawn after it: a statement that fails after drawing or
  // setting keeps the counter where it put it, stored as in memory.
  StChangeJournalPaused paused;
  WriteValue_(kValueAttribute, value, false);
}

int64_t Sequence_Imp::ReadValue_(int32_t attribute) const {
  if (Schema_OnSysTables* store = StoreOf(get_SchemaContainer()); store && get_SchemaID() > 0)
    return store->GetLLong(static_cast<uint32_t>(get_SchemaID()), CatalogueRowOfAttribute(attribute));
  return ReadSchemaInt(CatalogueRowOfAttribute(attribute));
}

void Sequence_Imp::StoreDefinition() {
  if (mTemporary) return;
  WriteSchemaInt(CatalogueRowOfAttribute(kIdAttribute), mId);
  WriteSchemaString(CatalogueRowOfAttribute(kNameAttribute), mName);
  WriteValue_(kValueAttribute, get_CurrentValue(), false);
  WriteValue_(kMinAttribute, mMinimum, true);
  WriteValue_(kMaxAttribute, mMaximum, true);
  WriteValue_(kIncrementAttribute, mIncrement, true);
  WriteValue_(kStartAttribute, mStart, true);
  WriteValue_(kCycledAttribute, mCycled ? 1 : 0, true);
  WriteValue_(kAutoDroppedAttribute, mAutoDropped ? 1 : 0, true);
}

void Sequence_Imp::LoadDefinition() {
  mId = static_cast<int32_t>(ReadValue_(kIdAttribute));
  mName = ReadSchemaString(CatalogueRowOfAttribute(kNameAttribute));
  mCurrent.store(ReadValue_(kValueAttribute), std::memory_order_relaxed);
  mMinimum = ReadValue_(kMinAttribute);
  mMaximum = ReadValue_(kMaxAttribute);
  mIncrement = ReadValue_(kIncrementAttribute);
  mStart = ReadValue_(kStartAttribute);
  mCycled = ReadValue_(kCycledAttribute) != 0;
  mAutoDropped = ReadValue_(kAutoDroppedAttribute) != 0;
  // A damaged item gives no sequence rather than one that repeats or never ends.
  if (!IsValidSchemaName(mName)) throw xSequenceError(ERR_SEQUENCE_BAD_NAME, mName.c_str());
  CheckSequenceParameters(mName, mMinimum, mMaximum, mIncrement, mStart);
}

}  // namespace tqr
