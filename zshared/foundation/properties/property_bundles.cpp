#include "zshared/foundation/properties/property_bundles.h"

#include "zshared/foundation/properties/named_properties.h"
#include "zshared/foundation/properties/property_container.h"

namespace tqr {

namespace {

class Bundle {
 public:
  Bundle() : mContainer(new PropertyContainer()) {}
  Bundle& operator<<(I_Property* property) {
    mContainer->Add(smart_ptr<I_Property>(property));
    return *this;
  }
  smart_ptr<I_PropertyContainer> Get() const { return mContainer; }

 private:
  smart_ptr<I_PropertyContainer> mContainer;
};

}  // namespace

smart_ptr<I_PropertyContainer> Create_Export_Properties(const String& fieldDelimiter,
                                                        const String& recordDelimiter, bool hasHeader,
                                                        const String& encoding) {
  return (Bundle() << new Prop_FieldDelimiter(fieldDelimiter) << new Prop_RecordDelimiter(recordDelimiter)
                   << new Prop_HasColumnHeader(hasHeader) << new Prop_Encoding_Export(encoding))
      .Get();
}

smart_ptr<I_PropertyContainer> Create_Export_Properties(const char16_t* fieldDelimiter,
                                                        const char16_t* recordDelimiter, bool hasHeader,
                                                        const char16_t* encoding) {
  return Create_Export_Properties(internal::PropertyText(fieldDelimiter),
                                  internal::PropertyText(recordDelimiter), hasHeader,
                                  internal::PropertyText(encoding));
}

smart_ptr<I_PropertyContainer> Create_Export_PropertiesA(const char* fieldDelimiter,
                                                         const char* recordDelimiter, bool hasHeader,
                                                         const char* encoding) {
  return Create_Export_Properties(internal::PropertyText(fieldDelimiter),
                                  internal::PropertyText(recordDelimiter), hasHeader,
                                  internal::PropertyText(encoding));
}

smart_ptr<I_PropertyContainer> Create_Link_On_Value_Properties(smart_ptr<I_Unknown> key,
                                                               smart_ptr<I_Unknown> pointer,
                                                               EOnDeletion onDeletion, EOnUpdate onUpdate) {
  return (Bundle() << new Prop_Key(std::move(key)) << new Prop_Ptr(std::move(pointer))
                   << new Prop_OnDeletion(onDeletion) << new Prop_OnUpdate(onUpdate))
      .Get();
}

smart_ptr<I_PropertyContainer> Create_Link_On_Values_N_Properties(smart_ptr<I_Unknown> keys,
                                                                  smart_ptr<I_Unknown> pointers,
                                                                  EOnDeletion onDeletion,
                                                                  EOnUpdate onUpdate) {
  return (Bundle() << new Prop_RDB_Keys(std::move(keys)) << new Prop_RDB_Ptrs(std::move(pointers))
                   << new Prop_OnDeletion(onDeletion) << new Prop_OnUpdate(onUpdate))
      .Get();
}

smart_ptr<I_PropertyContainer> Create_ForeignKey_Properties(smart_ptr<I_Unknown> keys,
                                                            smart_ptr<I_Unknown> pointers,
                                                            EOnDeletion onDeletion, EOnUpdate onUpdate,
                                                            bool arrays) {
  if (arrays)
    return Create_Link_On_Values_N_Properties(std::move(keys), std::move(pointers), onDeletion, onUpdate);
  return Create_Link_On_Value_Properties(std::move(keys), std::move(pointers), onDeletion, onUpdate);
}

smart_ptr<I_PropertyContainer> Create_Binary_Link_Properties(smart_ptr<I_Unknown> leftTable,
                                                             smart_ptr<I_Unknown> rightTable,
                                                             uint16_t leftType, uint16_t rightType,
                                                             EOnDeletion onDeletion, EStorageType storageType,
                                                             ELinkStorageKind storageKind) {
  return (Bundle() << new Prop_LeftTable(std::move(leftTable)) << new Prop_RightTable(std::move(rightTable))
                   << new PropertyLong(String(u"LeftType"), leftType)
                   << new PropertyLong(String(u"RightType"), rightType) << new Prop_OnDeletion(onDeletion)
                   << new PropertyLong(String(u"StorageType"), storageType)
                   << new PropertyLong(String(u"StorageKind"), static_cast<int32_t>(storageKind)))
      .Get();
}

}  // namespace tqr
