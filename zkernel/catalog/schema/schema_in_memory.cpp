#include "zkernel/catalog/schema/schema_in_memory.h"

#include "zkernel/catalog/schema/schema_storable.h"

namespace tqr {

INTERFACE_ITEM const* Schema_InMemory::GetInterfaceTable() const {
  static INTERFACE_ITEM const table[] = {{1, FaceOffset<I_Schema>(this)}, {0, 0}};
  return table;
}

bool Schema_InMemory::get_IsReadOnly() const {
  return mReadOnly || (mDatabase && mDatabase->get_IsReadOnly());
}

String Schema_InMemory::CodeKey(uint32_t code) {
  String key(u"\u0001");
  key << code;
  return key;
}

String const* Schema_InMemory::Find(int32_t schemaId, String const& key) const {
  if (schemaId == 0) return nullptr;
  auto it = mValues.find(Key(schemaId, key));
  return it == mValues.end() ? nullptr : &it->second;
}

void Schema_InMemory::Put(I_SchemaStorable_Impl& object, String const& key, String const& text) {
  if (object.get_SchemaID() == 0) object.put_SchemaID(mNextId++);
  mValues[Key(object.get_SchemaID(), key)] = text;
}

int32_t Schema_InMemory::ReadInt(int32_t schemaId, String const& property, bool* found) const {
  String const* text = Find(schemaId, property);
  if (found) *found = text != nullptr;
  return text ? text->parseInt() : 0;
}

int32_t Schema_InMemory::ReadInt(I_SchemaStorable_Impl const& object, String const& property,
                                 bool* found) const {
  return ReadInt(object.get_SchemaID(), property, found);
}

int64_t Schema_InMemory::ReadInt64(I_SchemaStorable_Impl const& object, String const& property,
                                   int64_t fallback) const {
  String const* text = Find(object.get_SchemaID(), property);
  return text ? text->parseLLong() : fallback;
}

String Schema_InMemory::ReadString(I_SchemaStorable_Impl const& object, String const& property) const {
  String const* text = Find(object.get_SchemaID(), property);
  return text ? *text : String();
}

String Schema_InMemory::ReadLongText(I_SchemaStorable_Impl const& object, String const& property) const {
  return ReadString(object, property);
}

int32_t Schema_InMemory::ReadInt(I_SchemaStorable_Impl const& object, uint32_t code, bool* found) const {
  return ReadInt(object.get_SchemaID(), CodeKey(code), found);
}

String Schema_InMemory::ReadString(I_SchemaStorable_Impl const& object, uint32_t code) const {
  return ReadString(object, CodeKey(code));
}

void Schema_InMemory::WriteString(I_SchemaStorable_Impl& object, String const& property, String const* text,
                                  bool) {
  // No text clears the property.
  if (!text) {
    DeleteStoredProperty(object, property);
    return;
  }
  Put(object, property, *text);
}

void Schema_InMemory::WriteInt(I_SchemaStorable_Impl& object, String const& property, int64_t value, bool) {
  String text;
  text << value;
  Put(object, property, text);
}

void Schema_InMemory::WriteLongText(I_SchemaStorable_Impl& object, String const& property, String const& text,
                                    bool) {
  Put(object, property, text);
}

void Schema_InMemory::WriteString(I_SchemaStorable_Impl& object, uint32_t code, String const& text) {
  Put(object, CodeKey(code), text);
}

void Schema_InMemory::WriteInt(I_SchemaStorable_Impl& object, uint32_t code, int64_t value) {
  String text;
  text << value;
  Put(object, CodeKey(code), text);
}

void Schema_InMemory::DeleteStoredProperty(I_SchemaStorable_Impl& object, String const& property) {
  if (object.get_SchemaID() != 0) mValues.erase(Key(object.get_SchemaID(), property));
}

void Schema_InMemory::RemoveDefinition(I_SchemaStorable_Impl& object) {
  int32_t const id = object.get_SchemaID();
  if (id == 0) return;
  mValues.erase(mValues.lower_bound(Key(id, String())), mValues.lower_bound(Key(id + 1, String())));
  object.put_SchemaID(0);
}

size_t Schema_InMemory::get_RecordCount() const {
  size_t count = 0;
  int32_t last = 0;
  for (auto const& entry : mValues)
    if (entry.first.first != last) {
      last = entry.first.first;
      ++count;
    }
  return count;
}

}  // namespace tqr
