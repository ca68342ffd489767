// Making, dropping and reloading the database's sequences, stored procedures
// and views: the name and the read-only state checked before anything is
// made, the object listed and entered in the schema unless temporary; at
// open, every stored one made again (a damaged item skipped with a warning)
// and the ID counters continued above every stored ID.
#include <algorithm>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "zkernel/base/context/client_context.h"
#include "zkernel/base/reporting/kernel_logs.h"
#include "zkernel/catalog/database/database_imp.h"
#include "zkernel/catalog/database/function_registry.h"
#include "zkernel/catalog/database/schema_notices.h"
#include "zkernel/catalog/fields/field_factory.h"
#include "zkernel/catalog/names/name_checks.h"
#include "zkernel/catalog/objects/sequence.h"
#include "zkernel/catalog/objects/stored_procedure.h"
#include "zkernel/catalog/objects/view.h"
#include "zkernel/catalog/schema/sys_tables_schema.h"
#include "zkernel/sql/functions/builtin_functions.h"
#include "zshared/foundation/errors/exception.h"

namespace tqr {
namespace {

I_SchemaStorable_Impl* SchemaFace(I_Unknown* object) {
  auto* face = object ? static_cast<I_SchemaStorable*>(object->QueryInterface(I_SchemaStorable::kInterfaceId))
                      : nullptr;
  return dynamic_cast<I_SchemaStorable_Impl*>(face);
}

I_Goods* GoodsFace(I_Unknown* object) {
  return object ? static_cast<I_Goods*>(object->QueryInterface(I_Goods::kInterfaceId)) : nullptr;
}

// "Drop view v" while the warnings log is on, else empty: nothing is logged.
String DropReason(char16_t const* what, String const& name) {
  if (gWarningsMode.Get() == 0) return String();
  String reason(what);
  reason += name;
  return reason;
}

}  // namespace

// ---- sequences

smart_ptr<Sequence> Database_imp::CreateSequence(String const& name, bool autoDropped, bool temporary,
                                                 int64_t minimum, int64_t maximum, int64_t increment,
                                                 bool cycled, int64_t start) {
  StGlobalEngineLock lock;
  // Everything in a database in memory is temporary.
  temporary = temporary || mStorageType == kStorage_RAM;
  if (!temporary) ThrowIfReadOnly_();
  if (!name.isEmpty()) {
    if (!IsValidSchemaName(name)) throw xSequenceError(ERR_SEQUENCE_BAD_NAME, name.c_str());
    CheckSequenceNameIsUnique(*this, name);
  }
  Sequence_Imp::Definition definition;
  definition.id = GetNextSequenceID(temporary);
  definition.name = name.isEmpty() ? MakeUniqueSequenceName(*this, definition.id) : name;
  CheckSequenceParameters(definition.name, minimum, maximum, increment, start);
  definition.temporary = temporary;
  definition.autoDropped = autoDropped;
  definition.minimum = minimum;
  definition.maximum = maximum;
  definition.increment = increment;
  definition.cycled = cycled;
  definition.start = start;
  smart_ptr<Sequence_Imp> made(new Sequence_Imp(this, definition));
  made->put_SchemaParent(this);
  smart_ptr<Sequence> sequence(made.get());
  mSequences.Add(sequence);
  if (!temporary) made->SaveToSchema(0, 0);
  return sequence;
}

void Database_imp::DropSequence(Sequence* sequence) {
  StGlobalEngineLock lock;
  if (!sequence || !mSequences.Contains(sequence)) return;
  if (!sequence->get_IsTemporary()) ThrowIfReadOnly_();
  smart_ptr<Sequence> keep(sequence);
  // A check constraint that uses the sequence refuses here, before anything goes.
  if (I_Goods* users = GoodsFace(sequence))
    users->WarnAffectedConsumers(DropReason(u"Drop sequence ", sequence->get_Name()));
  if (I_SchemaStorable_Impl* stored = SchemaFace(sequence); stored && mSchema && !sequence->get_IsTemporary())
    mSchema->RemoveDefinition(*stored);
  // A temporary one has no definition whose removal counts: counted here,
  // as for a temporary table, so that statements prepared with it are
  // prepared again instead of drawing from it.
  if (mSchema && sequence->get_IsTemporary()) mSchema->IncrementChangeCounter();
  mSequences.Remove(sequence);
}

// ---- stored procedures

smart_ptr<I_StoredProcedure> Database_imp::CreateStoredProcedure(String const& name, String const& text,
                                                                 smart_ptr<I_SqlNode> compiled,
                                                                 SP_Language language) {
  StGlobalEngineLock lock;
  if (!IsValidSchemaName(name)) throw xStoredProcedureError(ERR_SP_BAD_NAME, name.c_str());
  ThrowIfReadOnly_();
  CheckStoredProcedureNameIsUnique(this, name);
  smart_ptr<StoredProcedure> made(
      new StoredProcedure(this, GetNextProcedureID(), name, text, std::move(compiled), language));
  made->put_SchemaParent(this);
  smart_ptr<I_StoredProcedure> procedure(made.get());
  mProcedures.Add(procedure);
  if (mStorageType != kStorage_RAM) made->SaveToSchema(0, 0);
  mStatistics->Increment(Db_Statistics::kCreateStoredProcedure);
  PostSchemaChange(kCreateActionType, kSPObjectType, name);
  return procedure;
}

void Database_imp::DropStoredProcedure(I_StoredProcedure* procedure) {
  StGlobalEngineLock lock;
  if (!procedure || !mProcedures.Contains(procedure)) return;
  ThrowIfReadOnly_();
  smart_ptr<I_StoredProcedure> keep(procedure);
  String const name = procedure->get_Name();
  if (I_Goods* users = GoodsFace(procedure))
    users->WarnAffectedConsumers(DropReason(u"Drop procedure ", name));
  if (I_SchemaStorable_Impl* stored = SchemaFace(procedure); stored && mSchema)
    mSchema->RemoveDefinition(*stored);
  mProcedures.Remove(procedure);
  mStatistics->Increment(Db_Statistics::kDropStoredProcedure);
  PostSchemaChange(kDeleteActionType, kSPObjectType, name);
}

// ---- views

smart_ptr<I_View> Database_imp::CreateView(String const& name, String const& text, bool temporary) {
  StGlobalEngineLock lock;
  if (!IsValidSchemaName(name)) throw xViewError(ERR_VIEW_BAD_NAME, name.c_str());
  temporary = temporary || mStorageType == kStorage_RAM;
  if (!temporary) ThrowIfReadOnly_();
  CheckViewNameIsUnique(*this, name);
  smart_ptr<View> made(new View(this, GetNextViewID(), name, text, temporary));
  made->put_SchemaParent(this);
  smart_ptr<I_View> view(made.get());
  mViews.Add(view);
  if (!temporary) made->SaveToSchema(0, 0);
  mStatistics->Increment(Db_Statistics::kCreateView);
  PostSchemaChange(kCreateActionType, kViewObjectType, name);
  return view;
}

void Database_imp::DropView(I_View* view) {
  StGlobalEngineLock lock;
  if (!view || !mViews.Contains(view)) return;
  if (!view->get_IsTemporary()) ThrowIfReadOnly_();
  smart_ptr<I_View> keep(view);
  String const name = view->get_Name();
  if (I_Goods* users = GoodsFace(view)) users->WarnAffectedConsumers(DropReason(u"Drop view ", name));
  // Its instead-of triggers go with it.
  std::vector<smart_ptr<I_Trigger>> attached;
  for (uint16_t event : {kTriggerEvent_Insert, kTriggerEvent_Update, kTriggerEvent_Delete})
    attached.push_back(view->get_Trigger(event));
  DropTriggers_(attached);
  if (I_SchemaStorable_Impl* stored = SchemaFace(view); stored && mSchema && !view->get_IsTemporary())
    mSchema->RemoveDefinition(*stored);
  mViews.Remove(view);
  mStatistics->Increment(Db_Statistics::kDropView);
  PostSchemaChange(kDeleteActionType, kViewObjectType, name);
}

// ---- loading at open

void Database_imp::LoadStoredSchemaObjects_() {
  auto* onTables = dynamic_cast<SysTablesSchema*>(mSchema.get());
  if (!onTables) return;
  Schema_OnSysTables const& store = onTables->get_Store();
  // Loads one kind; each item is made by `make`, given its schema id, and
  // listed by `add`. The kind's ID counter continues above every stored ID.
  auto loadKind = [&](ESchemaKind kind, ECounter counter, auto make, auto add) {
    SchemaIdCounter ids;
    if (mNextIds[counter] > 1) ids.Reserve(static_cast<uint64_t>(mNextIds[counter] - 1));
    LoadChildrenOfKind(
        store, kDatabaseItem, kind,
        [&](uint32_t child) {
          auto object = make();
          object->put_SchemaParent(this);
          object->put_SchemaID(static_cast<int32_t>(child));
          object->LoadFromSchema();
          add(object);
        },
        &ids, WarnSkippedItem);
    uint64_t const next = std::min<uint64_t>(ids.get_Next(), std::numeric_limits<int32_t>::max());
    mNextIds[counter] = std::max(mNextIds[counter], static_cast<int32_t>(next));
  };
  loadKind(
      ESchemaKind::kSequence, kSequence, [this] { return smart_ptr<Sequence_Imp>(new Sequence_Imp(this)); },
      [this](smart_ptr<Sequence_Imp> const& made) {
        if (mSequences.ByNameHere(made->get_Name()))
          throw xSequenceError(ERR_SEQUENCE_NAME_NOT_UNIQUE, made->get_Name().c_str());
        mSequences.Add(smart_ptr<Sequence>(made.get()));
      });
  loadKind(
      ESchemaKind::kProcedure, kProcedure,
      [this] { return smart_ptr<StoredProcedure>(new StoredProcedure(this)); },
      [this](smart_ptr<StoredProcedure> const& made) {
        if (mProcedures.ByNameHere(made->get_Name()))
          throw xStoredProcedureError(ERR_SP_NAME_NOT_UNIQUE, made->get_Name().c_str());
        mProcedures.Add(smart_ptr<I_StoredProcedure>(made.get()));
        // A stored function is callable by name before any statement is
        // prepared; its preparation comes once everything is loaded.
        if (made->get_IsUDF())
          RegisterFunc(made->get_Name(), GetUserFunctionCreator(I_ENode::kResult_NULL), mFuncMap);
      });
  // The stored records come in the order of their slots, and a dropped
  // procedure's slot goes to the next one made, while the open database
  // lists procedures in the order they were made, which their IDs keep: a
  // function dropped and made again must not move back to its old place
  // when the database opens again.
  std::vector<smart_ptr<I_StoredProcedure>> loaded;
  for (uint32_t i = 1; i <= mProcedures.size(); ++i) loaded.push_back(mProcedures.At(i));
  std::stable_sort(loaded.begin(), loaded.end(),
                   [](smart_ptr<I_StoredProcedure> const& one, smart_ptr<I_StoredProcedure> const& two) {
                     return one->get_ID() < two->get_ID();
                   });
  mProcedures.Clear();
  for (smart_ptr<I_StoredProcedure> const& procedure : loaded) mProcedures.Add(procedure);
  loadKind(
      ESchemaKind::kView, kView, [this] { return smart_ptr<View>(new View(this)); },
      [this](smart_ptr<View> const& made) {
        if (mViews.ByNameHere(made->get_Name()))
          throw xViewError(ERR_VIEW_NAME_NOT_UNIQUE, made->get_Name().c_str());
        mViews.Add(smart_ptr<I_View>(made.get()));
      });
}

void Database_imp::PrepareStoredBodies_() {
  // Walked over copies: a preparation runs in the database's SQL, which may
  // look its objects up and list them anew.
  std::vector<smart_ptr<I_StoredProcedure>> procedures;
  for (uint32_t i = 1; i <= mProcedures.size(); ++i) procedures.push_back(mProcedures.At(i));
  std::vector<smart_ptr<I_Trigger>> triggers;
  for (uint32_t i = 1; i <= mTriggers.size(); ++i) triggers.push_back(mTriggers.At(i));
  // The preparations make this database current; a statement of another one
  // that opened it goes on in its own.
  struct StCurrentDb {
    I_Database* saved = GetCurrentDb();
    ~StCurrentDb() { SetCurrentDb(saved); }
  } const current;
  if (pUDF_Prepare)
    for (smart_ptr<I_StoredProcedure> const& procedure : procedures) {
      if (!procedure) continue;
      try {
        pUDF_Prepare(*this, *procedure);
      } catch (xException const&) {
        // Its first call compiles it again and reports what fails.
        if (gWarningsMode.Get() == 0) continue;
        String text = procedure->get_Name();
        text << String(u" - not valid  in ") << get_Name() << String(u".");
        LogWarning("Stored procedure", text.getBufferUtf8(), true);
      }
    }
  for (smart_ptr<I_Trigger> const& trigger : triggers)
    if (trigger) trigger->CompileLoaded();
}

}  // namespace tqr
