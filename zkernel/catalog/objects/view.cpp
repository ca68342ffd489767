#include "zkernel/catalog/objects/view.h"

#include <string>
#include <string_view>

#include "zkernel/catalog/database/i_database_ex.h"
#include "zkernel/catalog/fields/field_factory.h"
#include "zkernel/catalog/names/name_checks.h"
#include "zkernel/faces/schema/trigger_kinds.h"
#include "zshared/foundation/errors/exception.h"

namespace tqr {
namespace {

// Catalogue IDs of a view's attributes.
constexpr int32_t kIdAttribute = -1601;
constexpr int32_t kNameAttribute = -1602;
constexpr int32_t kTextAttribute = -1603;

// The kind a trigger is registered under among the used objects.
constexpr int32_t kTriggerKind = 4;

bool IsBlank(char16_t unit) {
  return unit == u'\t' || unit == u'\n' || unit == u' ';
}

// Letters a to z only, so that every position stays where it was.
std::u16string AsciiUpper(std::u16string_view text) {
  std::u16string upper(text);
  for (char16_t& unit : upper)
    if (unit >= u'a' && unit <= u'z') unit = static_cast<char16_t>(unit - u'a' + u'A');
  return upper;
}

I_Goods* GoodsOf(I_Unknown* object) {
  return object ? static_cast<I_Goods*>(object->QueryInterface(I_Goods::kInterfaceId)) : nullptr;
}

}  // namespace

String MakeCreateViewText(String const& text) {
  std::u16string_view const original = text.view();
  std::u16string const upper = AsciiUpper(original);
  std::u16string result(original);
  constexpr size_t kAlter = 5;
  for (size_t p = upper.find(u"ALTER"); p != std::u16string::npos; p = upper.find(u"ALTER", p + kAlter)) {
    size_t const v = upper.find(u"VIEW", p + kAlter);
    if (v == std::u16string::npos || v <= p + kAlter) continue;
    if (p > 0 && !IsBlank(upper[p - 1])) continue;
    bool blanks = true;
    for (size_t i = p + kAlter; i < v && blanks; ++i) blanks = IsBlank(upper[i]);
    if (!blanks) continue;
    // Each "CREATE" before this one moved the rest of the text one unit on.
    result.replace(p + (result.size() - original.size()), kAlter, u"CREATE");
  }
  return String(result.data(), static_cast<int>(result.size()));
}

View::View(I_DatabaseEx* database, int32_t id, String const& name, String const& text, bool temporary)
    : mDatabase(database), mId(id), mName(name), mText(MakeCreateViewText(text)), mTemporary(temporary) {
  put_SchemaKind(ESchemaKind::kView);
}

View::View(I_DatabaseEx* database) : mDatabase(database) {
  put_SchemaKind(ESchemaKind::kView);
}

View::~View() {
  if (mMaterialized && mDatabase) {
    try {
      mDatabase->DropTable(std::move(mMaterialized));
    } catch (xException const&) {  // a view that goes has nobody to tell; the table's files stay behind
    }
  }
}

INTERFACE_ITEM const* View::GetInterfaceTable() const {
  static INTERFACE_ITEM const kTable[] = {
      {I_Goods::kInterfaceId, FaceOffset<I_Goods>(this)},
      {I_Consumer::kInterfaceId, FaceOffset<I_Consumer>(this)},
      {I_SchemaStorable::kInterfaceId, FaceOffset<I_SchemaStorable>(this)},
      {kIID_ForeignPlugin, FaceOffset<I_ForeignPlugin>(this)},
      {I_View::kInterfaceId, FaceOffset<I_View>(this)},
      {0, 0}};
  return kTable;
}

String View::get_Description() const {
  String text(u"view '");
  text += mName;
  text += String(u"'");
  return text;
}

// ---- name and text

void View::put_Name(String const& name) {
  ThrowIfSchemaReadOnly();
  bool const caseSensitive = mDatabase && mDatabase->get_IdentsCaseSensitive();
  if (StringCompare(name, mName, caseSensitive) == 0) return;
  if (!IsValidSchemaName(name)) throw xViewError(ERR_VIEW_BAD_NAME, name.c_str());
  if (mDatabase) CheckViewNameIsUnique(*mDatabase, name);
  if (Writes_()) WriteSchemaString(CatalogueRowOfAttribute(kNameAttribute), name);
  if (mDatabase) mDatabase->RenameView(this, name);
  mName = name;
  NotifyGoods();
}

void View::put_Text(String const& text) {
  ThrowIfSchemaReadOnly();
  String const created = MakeCreateViewText(text);
  // The select node stays until the next compilation replaces it.
  mColumnNames = nullptr;
  put_MaterializedTable(nullptr);
  mCompiled = nullptr;
  mText = created;
  if (Writes_()) WriteSchemaString(CatalogueRowOfAttribute(kTextAttribute), mText);
  // Whatever was compiled against the old query is stale.
  WarnAffectedConsumers(String());
}

// ---- compiled query

smart_ptr<I_SqlNode> View::get_SqlNode() {
  mStatistics.Increment(0);
  return mCompiled;
}

void View::put_SqlNode(smart_ptr<I_SqlNode> node) {
  put_MaterializedTable(nullptr);
  mCompiled = std::move(node);
  if (mCompiled) return;
  mSelectNode = nullptr;
  // The next compilation registers what the query reads then; a query that
  // no longer compiles must not keep its tables from being dropped.
  DropUsed(kQueryUse);
  WarnAffectedConsumers(String());
}

void View::put_MaterializedTable(smart_ptr<I_Table> table) {
  if (mMaterialized) {
    smart_ptr<I_Table> old = std::move(mMaterialized);
    if (mDatabase) mDatabase->DropTable(old);
  }
  mMaterialized = std::move(table);
}

// ---- triggers

uint32_t View::get_TriggerCount() const {
  return (mInsertTrigger ? 1u : 0u) + (mUpdateTrigger ? 1u : 0u) + (mDeleteTrigger ? 1u : 0u);
}

smart_ptr<I_Trigger> View::get_Trigger(uint16_t event) const {
  switch (event) {
    case kTriggerEvent_Insert:
      return smart_ptr<I_Trigger>(mInsertTrigger);
    case kTriggerEvent_Delete:
      return smart_ptr<I_Trigger>(mDeleteTrigger);
    case kTriggerEvent_Update:
      return smart_ptr<I_Trigger>(mUpdateTrigger);
    default:
      return {};
  }
}

void View::CheckTrigger(I_Trigger const& trigger) const {
  String const& name = trigger.get_Name();
  switch (trigger.get_TriggeredTime()) {
    case kTriggeredTime_Unknown:
      throw xTriggerError(ERR_TRIGGER_TIME, name.c_str(), u"Unknown");
    case kTriggeredTime_Before:
      throw xTriggerError(ERR_TRIGGER_TIME, name.c_str(), u"Before");
    case kTriggeredTime_After:
      throw xTriggerError(ERR_TRIGGER_TIME, name.c_str(), u"After");
    case kTriggeredTime_InsteadOf:
      break;
    default:
      return;
  }
  uint16_t const events = trigger.get_TriggeredEvents();
  struct Slot {
    uint16_t event;
    I_Trigger const* holder;
    char16_t const* word;
  };
  for (Slot const& slot : {Slot{kTriggerEvent_Insert, mInsertTrigger, u"InsertInsteadOf"},
                           Slot{kTriggerEvent_Update, mUpdateTrigger, u"UpdateInsteadOf"},
                           Slot{kTriggerEvent_Delete, mDeleteTrigger, u"DeleteInsteadOf"}})
    if ((events & slot.event) && slot.holder)
      throw xTriggerError(ERR_TRIGGER_EXISTS, name.c_str(), slot.word, mName.c_str());
  CheckTriggerEvents(events, kEventsUnsupportedByTablesAndViews, name);
}

void View::PutTriggerSlots_(I_Trigger* trigger, uint16_t events) {
  if (events & kTriggerEvent_Insert) mInsertTrigger = trigger;
  if (events & kTriggerEvent_Update) mUpdateTrigger = trigger;
  if (events & kTriggerEvent_Delete) mDeleteTrigger = trigger;
}

void View::AddTrigger(I_Trigger& trigger) {
  PutTriggerSlots_(&trigger, trigger.get_TriggeredEvents());
  RegisterUsed(smart_ptr<I_Unknown>(&trigger), kTriggerKind);
}

void View::RemoveTrigger(I_Trigger& trigger) {
  PutTriggerSlots_(nullptr, trigger.get_TriggeredEvents());
  // Held while it is forgotten: the view's registration may be its last reference.
  smart_ptr<I_Trigger> keep(&trigger);
  OnUsedRemoved(&trigger, String());
  if (I_Goods* goods = GoodsOf(&trigger)) goods->RemoveConsumer(this);
}

// ---- schema

void View::StoreDefinition() {
  if (mTemporary) return;
  WriteSchemaInt(CatalogueRowOfAttribute(kIdAttribute), mId);
  WriteSchemaString(CatalogueRowOfAttribute(kNameAttribute), mName);
  WriteSchemaString(CatalogueRowOfAttribute(kTextAttribute), mText);
}

void View::LoadDefinition() {
  mId = ReadSchemaInt(CatalogueRowOfAttribute(kIdAttribute));
  mName = ReadSchemaString(CatalogueRowOfAttribute(kNameAttribute));
  // As stored: the text was rewritten when it was made.
  mText = ReadSchemaString(CatalogueRowOfAttribute(kTextAttribute));
  if (!IsValidSchemaName(mName)) throw xViewError(ERR_VIEW_BAD_NAME, mName.c_str());
}

}  // namespace tqr
