// The three small enumerations that describe a trigger (the events that fire
// it, when it runs relative to the event, the kind of object it is defined
// on), the texts that the catalogue statements print for them, and the check
// that refuses events an object kind does not support; how a column reference
// of a trigger body reads (NEW or OLD), and the sets of fields a body reads
// so, which a trigger keeps for the object that fires it.
#pragma once

#include <cstdint>
#include <vector>

#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/interfaces/interface_ids.h"
#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/interfaces/unknown.h"
#include "zshared/foundation/schema/i_database.h"
#include "zshared/foundation/schema/i_table.h"
#include "zshared/foundation/strings/string.h"
#include "zshared/values/sets/array_set.h"

namespace tqr {

class I_DatabaseEx;
class I_FieldEx;
class I_Link;
class I_Value;
class I_View;

// A set of bits.
enum TriggeredEvents : uint16_t {
  kTriggerEvent_None = 0,
  kTriggerEvent_Insert = 0x0001,
  kTriggerEvent_Delete = 0x0002,
  kTriggerEvent_Update = 0x0004,
  kTriggerEvent_DB_StartUp = 0x0008,
  kTriggerEvent_DB_Shutdown = 0x0010,
  kTriggerEvent_DB_Logon = 0x0020,
  kTriggerEvent_DB_Logoff = 0x0040,
  kTriggerEvent_DDL_Alter = 0x0080,
  kTriggerEvent_DDL_Create = 0x0100,
  kTriggerEvent_DDL_Drop = 0x0200,
  kTriggerEvent_DDL_Grant = 0x0400,
  kTriggerEvent_Link = 0x0800,
  kTriggerEvent_UnLink = 0x1000,
};
// Every event bit; tables and views allow insert, delete and update only.
inline constexpr uint16_t kAllTriggerEvents = 0x1FFF;
inline constexpr uint16_t kEventsUnsupportedByTablesAndViews = 0x1FF8;

enum TriggeredTime : int32_t {
  kTriggeredTime_Unknown = 0,
  kTriggeredTime_Before = 1,
  kTriggeredTime_After = 2,
  kTriggeredTime_InsteadOf = 3,
};

enum TriggeringObjectType : int32_t {
  kTriggeringObject_Unknown = 0,
  kTriggeringObject_Table = 1,
  kTriggeringObject_View = 2,
  kTriggeringObject_Database = 3,
  kTriggeringObject_Link = 4,
};

// How a column reference reads inside a trigger body.
enum ETriggerReferencing : int32_t {
  kTriggerReferencing_None = 0,
  kTriggerReferencing_New = 1,
  kTriggerReferencing_Old = 2,
};

// What the trigger texts read of a trigger, and what the objects it is
// defined on ask of it when they fire it.
class I_Trigger : public I_Unknown {
 public:
  static constexpr uint32_t kInterfaceId = kIID_Trigger;

  virtual String const& get_Name() const = 0;
  virtual TriggeredTime get_TriggeredTime() const = 0;
  virtual uint16_t get_TriggeredEvents() const = 0;
  virtual TriggeringObjectType get_TriggeringObjectType() const = 0;
  // The object it is defined on, as its object type says; null otherwise.
  virtual smart_ptr<I_Table> get_Table() const = 0;
  virtual smart_ptr<I_Database> get_Database() const = 0;
  virtual String get_ViewName() const = 0;
  virtual String get_LinkName() const = 0;
  // The owner whose NEW and OLD a row trigger's body reads: as the three
  // above tell it, or, once the body has dropped or replaced the trigger,
  // as they told it for the firing under way, so that the rest of the body
  // still reads the row it fires for.
  virtual TriggeringObjectType get_FiringObjectType() const { return get_TriggeringObjectType(); }
  virtual smart_ptr<I_Table> get_FiringTable() const { return get_Table(); }
  virtual String get_FiringLinkName() const { return get_LinkName(); }

  // ---- firing. A row-level trigger fires once per record with the
  // record's id, a statement-level one once per operation with 0. The
  // object fires it under the engine lock; what the body throws stops the
  // operation where it stands. A trigger without a body refuses to fire.
  virtual bool get_IsForEachRow() const { return false; }
  // With `prepare` the body readies what it reads before it runs.
  virtual void Fire(uint32_t /*recID*/, bool /*prepare*/) {
    throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Fire of this trigger");
  }
  // An inactive trigger fires as a no-op; the object switches its triggers
  // off and on around bulk loads.
  virtual bool get_IsActive() const { return true; }
  virtual void put_IsActive(bool /*active*/) {
    throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "put_IsActive of this trigger");
  }

  // ---- the fields the body reads as NEW or OLD, by their 16-bit numbers,
  // told while the body is prepared, so that their values are kept for it
  // (TriggerFieldReferences keeps the two sets). A trigger that keeps none
  // refuses: its body would read values nobody kept.
  virtual void AddFieldReference(uint16_t /*fieldId*/, ETriggerReferencing /*kind*/) {
    throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "NEW or OLD fields of this trigger");
  }
  // The set of the kind; null for other kinds and for a trigger that keeps none.
  virtual ArraySet const* get_FieldReferences(ETriggerReferencing /*kind*/) const { return nullptr; }
  // The value of the field as NEW or OLD that the innermost firing under way
  // kept when its body began: a change of the table in the body (or in a
  // trigger it fires) loads other records into the field, and the body still
  // reads its own. Null where the body reads the field as it stands.
  virtual I_Value const* get_FiringValue(I_FieldEx const& /*field*/, ETriggerReferencing /*kind*/) const {
    return nullptr;
  }
  // Readies the body without running it, so that the object firing it can
  // learn the fields it reads before it fires (then with prepare false).
  virtual void Prepare() {}
  // Once the database that loaded the trigger is open: compiles the body,
  // so that what it reads knows the trigger uses it, as it did before the
  // database closed (the relation is not stored). A body that does not
  // compile now is left to its first firing, which reports what fails.
  virtual void CompileLoaded() {}
  // The positions in the trigger's table of the fields the body reads as
  // NEW or OLD, ascending; known once the body is prepared. This form maps
  // the kept field numbers through `get_Table`; empty without a table.
  virtual std::vector<uint16_t> GetUsedFields(ETriggerReferencing kind) const;

  // ---- set-up, by the database that makes the trigger: its settings, then
  // its owner. Each setter refuses a trigger stored in a read-only schema
  // (ERR_DB_READ_ONLY) and writes what it changes to the schema when the
  // trigger is stored. An owner setter attaches the trigger to its owner,
  // which checks it first and may refuse it (ERR_TRIGGER_TIME,
  // ERR_TRIGGER_ACTION, ERR_TRIGGER_EXISTS), and detaches it from the one
  // before; null detaches it. A trigger that cannot be set up refuses every
  // setter (xFeatureError ERR_FEATURE_NOT_SUPPORTED naming it).
  virtual void put_Events(uint16_t events);
  // The trigger's whole definition as its statement gives it.
  virtual void put_Text(String const& text);
  virtual void put_ActionTime(TriggeredTime time);
  virtual void put_ForEachRow(bool forEachRow);
  // Stored, unlike the run switch of put_IsActive.
  virtual void put_Enabled(bool enabled);
  virtual void put_Table(smart_ptr<I_Table> table);
  virtual void put_View(smart_ptr<I_View> view);
  virtual void put_Link(smart_ptr<I_Link> link);
  // One of the database's own triggers: the database checks it and gives it
  // the slot of its event.
  virtual void put_OwnerDatabase(smart_ptr<I_DatabaseEx> database);
};

// The NEW and OLD field sets of a trigger: each number once, in the order
// first told. A trigger clears them when it drops its compiled body.
class TriggerFieldReferences {
 public:
  // A kind other than NEW or OLD is a fault of the caller: xInternalError.
  void Add(uint16_t fieldId, ETriggerReferencing kind);
  // The set of NEW or OLD fields, maybe empty; null for any other kind.
  ArraySet const* get_Set(ETriggerReferencing kind) const;
  void Clear();

 private:
  ArraySet mNew;
  ArraySet mOld;
};

// One event bit's text, with its trailing space; "Unknown" for 0 and the
// empty text for anything that is not one event bit.
String TriggerEventToString(uint16_t event);
// The texts of every bit in ascending order, run together; "Unknown" for none.
String TriggerEventsToString(smart_ptr<I_Trigger> const& trigger);
String TriggeredTimeToString(smart_ptr<I_Trigger> const& trigger);
String TriggeringObjectTypeToString(smart_ptr<I_Trigger> const& trigger);
// The name of the object it is defined on; "Unknown" for type 0.
String TriggeringObjectName(smart_ptr<I_Trigger> const& trigger);

// Throws xTriggerError ERR_TRIGGER_ACTION with the trigger's name and the
// text of the lowest event bit that is both in `events` and `unsupported`;
// otherwise returns the intersection of the two.
uint16_t CheckTriggerEvents(uint16_t events, uint16_t unsupported, String const& triggerName);

}  // namespace tqr
