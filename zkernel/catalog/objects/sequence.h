// A named 64-bit counter of a database. It hands out numbers from its start
// value in steps of its increment between its minimum and maximum and, when
// cycled, starts over at the start value once the next number would leave
// that range; a sequence that is not cycled refuses instead. Besides its
// stored current value it keeps, in memory only, the value each connection
// last obtained and the value anyone last obtained.
//
// A sequence takes no lock: its callers hold the global engine lock, which
// makes NextValue atomic. Its definition lives in the database's schema
// unless it is temporary; it is a used object (kind 7) of the fields and
// expressions that draw on it, and one marked auto-dropped goes with the
// last of them.
//
// Stored form: an item of kind Sequence below the database's item in the
// system tables, with the attributes SequenceID, SequenceName, SequenceValue
// (the current value), SequenceMinValue, SequenceMaxValue,
// SequenceIncrementValue, SequenceStartValue, SequenceCycled and
// SequenceAutoDropped, numbers as signed decimal text and flags as 0 or 1.
// Writing the current value does not count as a schema change.
#pragma once

#include <atomic>
#include <cstdint>
#include <limits>
#include <unordered_map>

#include "zkernel/catalog/database/schema_objects.h"
#include "zkernel/catalog/schema/consumer.h"
#include "zkernel/catalog/schema/schema_storable.h"

namespace tqr {

class I_DatabaseEx;

inline constexpr int64_t gSequenceDefaultMinValue = 1;
inline constexpr int64_t gSequenceDefaultMaxValue = std::numeric_limits<int64_t>::max() - 1;
inline constexpr int64_t gSequenceDefaultIncrementValue = 1;
inline constexpr bool gSequenceDefaultIsCycled = false;

class Sequence_Imp final : public UnknownJoined<UnknownImpl<Sequence>, Goods_Imp>,
                           public I_SchemaStorable_Impl {
 public:
  static constexpr int32_t kObjectKind = 7;

  struct Definition {
    String name;
    int32_t id = 0;
    bool temporary = false;
    bool autoDropped = false;
    int64_t minimum = gSequenceDefaultMinValue;
    int64_t maximum = gSequenceDefaultMaxValue;
    int64_t increment = gSequenceDefaultIncrementValue;
    bool cycled = gSequenceDefaultIsCycled;
    int64_t start = gSequenceDefaultMinValue;
  };

  // The database checks the name and the values before it makes one; the
  // current value starts at the start value.
  Sequence_Imp(I_DatabaseEx* database, Definition const& definition);
  // The form the schema loader fills: defaults, ID 0, no name.
  explicit Sequence_Imp(I_DatabaseEx* database);

  INTERFACE_ITEM const* GetInterfaceTable() const override;

  // I_NamedSchemaObject.
  String const& get_Name() const override { return mName; }
  int32_t get_ID() const override { return mId; }

  // I_Sequence.
  bool get_IsTemporary() const override { return mTemporary; }
  bool get_IsAutoDropped() const override { return mAutoDropped; }
  int64_t get_MinValue() const override { return mMinimum; }
  int64_t get_MaxValue() const override { return mMaximum; }
  int64_t get_StartValue() const override { return mStart; }
  int64_t get_IncrementValue() const override { return mIncrement; }
  // Refused for a stored sequence of a read-only database (ERR_DB_READ_ONLY),
  // for a malformed name (ERR_SEQUENCE_BAD_NAME) and for a name another
  // sequence has (ERR_SEQUENCE_NAME_NOT_UNIQUE); a change of letter case only
  // changes nothing.
  void put_Name(String const& name) override;
  SequenceLastValue get_CurrVal() const override;
  SequenceLastValue get_CurrValGlobal() const override { return mLastGlobal; }
  // Also read without the engine lock, by a thread that watches another's
  // statement draw numbers.
  int64_t get_CurrentValue() const override { return mCurrent.load(std::memory_order_relaxed); }
  // ERR_SEQUENCE_BAD_VALUE for the extreme 64-bit values and for a value
  // outside start to limit in the increment's direction.
  void put_CurrentValue(int64_t value) override;
  // Unchecked but for a read-only database.
  void RestoreCurrentValue(int64_t value) override;
  bool get_IsCycled() const override { return mCycled; }
  void put_IsCycled(bool cycled) override;
  // Checked first (ERR_SEQUENCE_BAD_INCREMENT_VALUE, ERR_SEQUENCE_BOUNDARY_ERROR,
  // ERR_SEQUENCE_BAD_START_VALUE); the current value restarts at the start.
  void SetParameters(int64_t minimum, int64_t maximum, int64_t increment, int64_t start) override;
  // The current value; ERR_SEQUENCE_LIMIT_REACHED, changing nothing, when the
  // value after it would leave the range (or the 64-bit range) and the
  // sequence is not cycled.
  int64_t NextValue() override;
  void ForgetClient(uint32_t clientId) override { mLastByClient.erase(clientId); }

  // I_Goods.
  int32_t get_ObjectKind() const override { return kObjectKind; }
  String get_Description() const override;
  // An auto-dropped sequence goes when its only user lets go of it.
  void OnConsumerChanged(I_Consumer* consumer) override;

  // I_SchemaStorable_Impl.
  bool get_IsPersistent() const override { return !mTemporary; }

 protected:
  void StoreDefinition() override;
  void LoadDefinition() override;

 private:
  bool Writes_() const { return !mTemporary && get_IsStored(); }
  // A write that moves the database's schema-changes counter, or not.
  void WriteValue_(int32_t attribute, int64_t value, bool counted);
  // The current value, outside any statement's journal.
  void WriteCurrent_(int64_t value);
  int64_t ReadValue_(int32_t attribute) const;

  static constexpr int32_t kValueAttribute = -2003;

  I_DatabaseEx* mDatabase;
  bool mAutoDropped = false;
  String mName;
  int32_t mId = 0;
  bool mTemporary = false;
  int64_t mMinimum = gSequenceDefaultMinValue;
  int64_t mMaximum = gSequenceDefaultMaxValue;
  int64_t mIncrement = gSequenceDefaultIncrementValue;
  bool mCycled = gSequenceDefaultIsCycled;
  int64_t mStart = gSequenceDefaultMinValue;
  std::atomic<int64_t> mCurrent = gSequenceDefaultMinValue;
  SequenceLastValue mLastGlobal;
  std::unordered_map<uint32_t, SequenceLastValue> mLastByClient;
};

}  // namespace tqr
