#include "zshared/foundation/properties/property.h"

#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/packets/i_packet_rcv.h"
#include "zshared/foundation/packets/i_packet_snd.h"
#include "zshared/foundation/properties/named_properties.h"
#include "zshared/foundation/properties/property_container.h"

namespace tqr {

namespace {

[[noreturn]] void Unsupported(const char* operation) {
  ThrowInternalError(ERR_INTERNAL_FUNC_MUST_NOT_BE_CALLED, __FILE__, operation, __LINE__, operation);
}

}  // namespace

// ---- the base refuses every accessor ----

bool Property_Imp::get_Boolean() const {
  Unsupported("Property_Imp::get_Boolean");
}
void Property_Imp::put_Boolean(bool) {
  Unsupported("Property_Imp::put_Boolean");
}
int32_t Property_Imp::get_Long() const {
  Unsupported("Property_Imp::get_Long");
}
void Property_Imp::put_Long(int32_t) {
  Unsupported("Property_Imp::put_Long");
}
const String& Property_Imp::get_String() const {
  Unsupported("Property_Imp::get_String");
}
void Property_Imp::put_String(const String&) {
  Unsupported("Property_Imp::put_String");
}
void Property_Imp::put_String(const char16_t*) {
  Unsupported("Property_Imp::put_String");
}
smart_ptr<I_Unknown> Property_Imp::get_I_Unknown() const {
  Unsupported("Property_Imp::get_I_Unknown");
}
void Property_Imp::put_I_Unknown(smart_ptr<I_Unknown>) {
  Unsupported("Property_Imp::put_I_Unknown");
}
smart_ptr<I_PropertyContainer> Property_Imp::get_Collection() const {
  Unsupported("Property_Imp::get_Collection");
}
void Property_Imp::put_Collection(smart_ptr<I_PropertyContainer>) {
  Unsupported("Property_Imp::put_Collection");
}

const INTERFACE_ITEM* SerializableProperty::GetInterfaceTable() const {
  static const INTERFACE_ITEM kTable[] = {{kIID_I_Property, FaceOffset<I_Property>(this)},
                                          {kIID_I_Serializable, FaceOffset<I_Serializable>(this)},
                                          {0, 0}};
  return kTable;
}

// ---- boolean ----

smart_ptr<I_Property> PropertyBoolean::Clone() const {
  return smart_ptr<I_Property>(new PropertyBoolean(get_Name(), mValue));
}

const String& PropertyBoolean::get_String() const {
  static const String* const kTrue = new String(u"1");
  static const String* const kFalse = new String(u"0");
  return mValue ? *kTrue : *kFalse;
}

void PropertyBoolean::From(I_PacketRcv* packet, bool) {
  mValue = packet->get_ByteParam() != 0;
}
void PropertyBoolean::To(I_PacketSnd* packet, bool) const {
  packet->put_ByteParam(mValue ? 1 : 0);
}

// ---- integer ----

smart_ptr<I_Property> PropertyLong::Clone() const {
  return smart_ptr<I_Property>(new PropertyLong(get_Name(), mValue));
}
void PropertyLong::From(I_PacketRcv* packet, bool) {
  mValue = packet->get_LongParam();
}
void PropertyLong::To(I_PacketSnd* packet, bool) const {
  packet->put_LongParam(mValue);
}

// ---- string ----

smart_ptr<I_Property> PropertyString::Clone() const {
  return smart_ptr<I_Property>(new PropertyString(get_Name(), mValue));
}

void PropertyString::put_String(const char16_t* value) {
  if (value) mValue = String(value);
}

void PropertyString::From(I_PacketRcv* packet, bool) {
  packet->get_StringParam(mValue);
}
void PropertyString::To(I_PacketSnd* packet, bool) const {
  packet->put_StringParam(mValue);
}

// ---- object ----

smart_ptr<I_Property> PropertyIUnknown::Clone() const {
  return smart_ptr<I_Property>(new PropertyIUnknown(get_Name(), mValue));
}

// ---- collection ----

PropertyCollection::~PropertyCollection() {
  try {
    if (mContainer) mContainer->Clear();
  } catch (...) {
    // A destructor must not throw; the entries are released with the container.
  }
}

const INTERFACE_ITEM* PropertyCollection::GetInterfaceTable() const {
  static const INTERFACE_ITEM kTable[] = {{kIID_I_Property, FaceOffset<I_Property>(this)}, {0, 0}};
  return kTable;
}

smart_ptr<I_Property> PropertyCollection::Clone() const {
  smart_ptr<I_Property> copy(new PropertyCollection(get_Name()));
  if (mContainer) copy->put_Collection(mContainer);
  return copy;
}

smart_ptr<I_Unknown> PropertyCollection::get_I_Unknown() const {
  return smart_ptr<I_Unknown>(mContainer.get());
}

void PropertyCollection::put_I_Unknown(smart_ptr<I_Unknown> value) {
  auto* container =
      value ? static_cast<I_PropertyContainer*>(value->QueryInterface(kIID_I_PropertyContainer)) : nullptr;
  put_Collection(smart_ptr<I_PropertyContainer>(container));
}

void PropertyCollection::put_Collection(smart_ptr<I_PropertyContainer> value) {
  if (!mContainer) mContainer = smart_ptr<I_PropertyContainer>(new PropertyContainer());
  // Collect first: the source may be this very container.
  std::vector<smart_ptr<I_Property>> entries;
  for (uint32_t i = 1; value && i <= value->get_Count(); ++i) entries.push_back(value->get_Property(i));
  mContainer->Clear();
  for (auto& entry : entries) mContainer->Add(entry);
}

void PropertyCollection::To(I_PacketSnd* packet, bool) const {
  packet->put_ShortParam(kPropCollection);
}

// ---- factory ----

I_Property* CreateProperty(PROPERTY_TYPE type, const String& name) {
  switch (type) {
    case kPropBoolean:
      return new PropertyBoolean(name);
    case kPropLong:
      return new PropertyLong(name);
    case kPropString:
      return new PropertyString(name);
    case kPropCollection:
      return new PropertyCollection(name);
    case kPropIUnknown:
      return new PropertyIUnknown(name);
    case kPropMethod:
      return new Prop_Method(name, 1);
    default:
      return nullptr;
  }
}

I_Property* CreateProperty(PROPERTY_TYPE type, const char16_t* name) {
  return CreateProperty(type, name ? String(name) : String(u""));
}

}  // namespace tqr
