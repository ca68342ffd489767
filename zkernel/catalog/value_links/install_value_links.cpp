#include "zkernel/catalog/value_links/install_value_links.h"

#include <utility>

#include "zkernel/catalog/constraints/constraint_factory.h"
#include "zkernel/catalog/database/i_database_ex.h"
#include "zkernel/catalog/value_links/link_on_values.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/interfaces/interface_ids.h"
#include "zshared/foundation/locks/engine_lock.h"

namespace tqr {

namespace {

bool IsRule(uint32_t rule) {
  return rule >= kLinkAction_SetNull && rule <= kLinkAction_Default;
}

smart_ptr<I_Field> FieldOf(I_PropertyContainer const* properties, const char16_t* name) {
  smart_ptr<I_Property> property = properties ? properties->get_Property(name) : nullptr;
  smart_ptr<I_Unknown> object = property ? property->get_I_Unknown() : nullptr;
  return smart_ptr<I_Field>(object ? static_cast<I_Field*>(object->QueryInterface(kIID_Field)) : nullptr);
}

uint32_t RuleOf(I_PropertyContainer const* properties, const char16_t* name) {
  smart_ptr<I_Property> property = properties ? properties->get_Property(name) : nullptr;
  return property ? static_cast<uint32_t>(property->get_Long()) : kLinkAction_Restrict;
}

}  // namespace

smart_ptr<I_Link> ConstructLinkOnValues(LinkOnValuesDefinition const& definition) {
  if (!IsRule(definition.mOnDeletion))
    throw xLinkError(ERR_LINK_WRONG_ON_DELETE_FLAG, definition.mName.c_str());
  if (!IsRule(definition.mOnUpdate))
    throw xLinkError(ERR_LINK_WRONG_ON_UPDATE_FLAG, definition.mName.c_str());
  if (definition.mKeys.empty() || definition.mKeys.size() != definition.mPtrs.size())
    throw xLinkError(ERR_LINK_ON_VALUES_N_INCONSISTENT_FIELDS_COUNT, definition.mName.c_str());
  const auto onDelete = static_cast<EOnDeletion>(definition.mOnDeletion);
  const auto onUpdate = static_cast<EOnUpdate>(definition.mOnUpdate);
  const bool registered = definition.mFlag != 0;
  if (definition.mKeys.size() == 1) {
    smart_ptr<Link_On_Values> link(new Link_On_Values(definition.mDatabase, definition.mID, definition.mName,
                                                      definition.mKeys.front(), definition.mPtrs.front(),
                                                      onDelete, onUpdate, registered, definition.mTemporary));
    if (registered) link->RegisterWithTables();
    return smart_ptr<I_Link>(static_cast<I_Link*>(link.get()));
  }
  smart_ptr<Link_On_Values_N> link(
      new Link_On_Values_N(definition.mDatabase, definition.mID, definition.mName, definition.mKeys,
                           definition.mPtrs, onDelete, onUpdate, registered, definition.mTemporary));
  if (registered) link->RegisterWithTables();
  return smart_ptr<I_Link>(static_cast<I_Link*>(link.get()));
}

smart_ptr<I_ReferentialLink> MakeForeignKeyLink(I_Database* database, String const& name,
                                                smart_ptr<const I_PropertyContainer> properties,
                                                bool temporary) {
  StGlobalEngineLock lock;
  auto* kernel = database ? static_cast<I_DatabaseEx*>(database->QueryInterface(kIID_DatabaseEx)) : nullptr;
  const int32_t id = kernel ? kernel->GetNextLinkID(temporary) : 0;
  smart_ptr<I_Link> link = MakeLinkOnValues(
      database, FieldOf(properties.get(), u"Key"), FieldOf(properties.get(), u"Ptr"),
      RuleOf(properties.get(), u"OnDeletion"), RuleOf(properties.get(), u"OnUpdate"), 1, temporary, id, name);
  // The database lists the link as any other: it is found, stored and
  // dropped through the database like the links its users make.
  if (kernel && link) kernel->AddLink(link);
  return smart_ptr<I_ReferentialLink>(dynamic_cast<I_ReferentialLink*>(link.get()));
}

void InstallLinksOnValues() {
  StGlobalEngineLock lock;
  LinkConstructors constructors = SetLinkConstructors(LinkConstructors{});
  constructors.mOnValues = &ConstructLinkOnValues;
  SetLinkConstructors(constructors);
  SetForeignKeyLinkMaker(&MakeForeignKeyLink);
}

}  // namespace tqr
