// One collection of a database's schema objects: an array of counted
// references in the order of registration (positions from 1) and, for most
// kinds, a name map beside it. Identifiers are found by scanning in order.
#pragma once

#include <cstdint>
#include <type_traits>

#include "zkernel/catalog/database/name_map.h"
#include "zkernel/catalog/database/schema_objects.h"
#include "zkernel/faces/schema/i_table_ex.h"
#include "zshared/foundation/arrays/array_of_smart_ptrs.h"
#include "zshared/foundation/interfaces/smart_ptr.h"

namespace tqr {

// The name and identifier of an object of any kept kind.
template <class Face>
String SchemaObjectName(Face const* object) {
  if (!object) return String();
  if constexpr (requires { object->get_Name(); }) {
    return object->get_Name();
  } else if constexpr (requires { object->get_TypeName(); }) {
    return object->get_TypeName();
  } else {
    auto const* identity = dynamic_cast<I_SchemaObjectIdentity const*>(object);
    return identity ? identity->get_ObjectName() : String();
  }
}

template <class Face>
int32_t SchemaObjectID(Face const* object) {
  if (!object) return 0;
  if constexpr (std::is_same_v<Face, I_Table>) {
    if (auto const* table = dynamic_cast<I_TableEx const*>(object)) return table->get_ID();
  }
  if constexpr (requires { object->get_ID(); }) {
    return object->get_ID();
  } else {
    auto const* identity = dynamic_cast<I_SchemaObjectIdentity const*>(object);
    return identity ? identity->get_ObjectID() : 0;
  }
}

template <class Face>
class SchemaCollection {
 public:
  using Array = ArrayOfSmartPtrs<smart_ptr<Face>>;

  // `names` may be null (no name map) or shared with another collection.
  SchemaCollection(uint32_t capacity, NameMap* names) : mItems(new Array(capacity)), mNames(names) {}

  Array const* get_Array() const { return mItems.get(); }
  smart_ptr<Array> get_ArrayPtr() const { return mItems; }
  uint32_t size() const { return mItems->get_Count(); }
  NameMap* get_Names() const { return mNames; }

  bool Contains(Face const* object) const {
    for (uint32_t i = 1; i <= size(); ++i)
      if (mItems->get_ItemAt(i).get() == object) return true;
    return false;
  }

  // Appends the object and enters its name, unless it is there already.
  bool Add(smart_ptr<Face> const& object) {
    if (!object || Contains(object.get())) return false;
    mItems->AddItem(object);
    if (mNames) mNames->Add(SchemaObjectName(object.get()), object.get());
    return true;
  }
  // Appends without a name and without the test (indexes).
  void Append(smart_ptr<Face> const& object) {
    if (object) mItems->AddItem(object);
  }
  // Removes the object's current name and the object; false when absent.
  bool Remove(Face const* object) {
    if (!object || !Contains(object)) return false;
    smart_ptr<Face> keep(const_cast<Face*>(object));
    ForgetName_(object);
    mItems->RemoveItem(keep);
    return true;
  }

  // Position from 1; null outside 1..size.
  smart_ptr<Face> At(uint32_t position) const {
    return position >= 1 && position <= size() ? mItems->get_ItemAt(position) : smart_ptr<Face>();
  }
  smart_ptr<Face> ByName(String const& name) const {
    if (!mNames) return {};
    return smart_ptr<Face>(const_cast<Face*>(static_cast<Face const*>(mNames->Find(name))));
  }
  // Only an object of this collection: the name map may be shared.
  smart_ptr<Face> ByNameHere(String const& name) const {
    smart_ptr<Face> found = ByName(name);
    return found && Contains(found.get()) ? found : smart_ptr<Face>();
  }
  smart_ptr<Face> ByID(int32_t id) const {
    for (uint32_t i = 1; i <= size(); ++i)
      if (SchemaObjectID(mItems->get_ItemAt(i).get()) == id) return mItems->get_ItemAt(i);
    return {};
  }

  void Clear() {
    for (uint32_t i = 1; i <= size(); ++i) ForgetName_(mItems->get_ItemAt(i).get());
    mItems->Clear();
  }

 private:
  // Only the object's own entry: another object may bear the name now.
  void ForgetName_(Face const* object) {
    if (!mNames || !object) return;
    String const name = SchemaObjectName(object);
    if (mNames->Find(name) == static_cast<I_Unknown const*>(object)) mNames->Remove(name);
  }

  smart_ptr<Array> mItems;
  NameMap* mNames;
};

}  // namespace tqr
