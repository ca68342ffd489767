// The link factories: they read a link's definition from its properties,
// refuse definitions that cannot work, choose the link class and have it
// constructed. Every check runs before anything is constructed, so a refused
// link leaves nothing behind. The callers hold the global engine lock.
//
// The link classes themselves live with the links; they are reached through
// the constructors installed here (SetLinkConstructors). Without one, a link
// that passed its checks is refused with xFeatureError
// ERR_FEATURE_NOT_SUPPORTED naming the class.
#pragma once

#include <cstdint>
#include <vector>

#include "zshared/foundation/enums/enum_types.h"
#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/properties/i_property.h"
#include "zshared/foundation/schema/i_database.h"
#include "zshared/foundation/schema/i_field.h"
#include "zshared/foundation/schema/i_schema_objects.h"
#include "zshared/foundation/schema/i_table.h"
#include "zshared/foundation/strings/string.h"

namespace tqr {

// Referential actions ("OnDeletion", "OnUpdate"); a definition without one gets Restrict.
enum ELinkAction : uint32_t {
  kLinkAction_SetNull = 1,
  kLinkAction_Cascade = 2,
  kLinkAction_Restrict = 3,
  kLinkAction_Default = 4
};

// The binary link classes, by the types of the two sides and the order.
enum EBinaryLinkClass : int32_t {
  kBinary_Link_11,
  kBinary_Link_1M,
  kBinary_Link_M1,
  kBinary_Link_MM,
  kBinary_Link_1M_WithOrder,
  kBinary_Link_M1_WithOrder,
  kBinary_Link_MM_WithOrder
};

struct BinaryLinkDefinition {
  EBinaryLinkClass mClass = kBinary_Link_MM;
  I_Database* mDatabase = nullptr;
  int32_t mID = 0;
  String mName;
  smart_ptr<I_Table> mLeft;
  smart_ptr<I_Table> mRight;
  uint32_t mOnDeletion = kLinkAction_Restrict;
  int32_t mStorageType = 0;
  bool mTemporary = false;
  uint32_t mStorageKind = 0;
};

// A link on values over one pair of fields, or over as many key fields as
// pointer fields (more than one pair: the compound link).
struct LinkOnValuesDefinition {
  I_Database* mDatabase = nullptr;
  int32_t mID = 0;
  String mName;
  std::vector<smart_ptr<I_Field>> mKeys;
  std::vector<smart_ptr<I_Field>> mPtrs;
  uint32_t mOnDeletion = kLinkAction_Restrict;
  uint32_t mOnUpdate = kLinkAction_Restrict;
  uint32_t mFlag = 0;
  bool mTemporary = false;
};

struct LinkOnPredicateDefinition {
  I_Database* mDatabase = nullptr;
  int32_t mID = 0;
  String mName;
  // The predicate as the SQL layer hands it over.
  smart_ptr<I_Unknown> mPredicate;
};

struct LinkConstructors {
  smart_ptr<I_Link> (*mBinary)(BinaryLinkDefinition const&) = nullptr;
  smart_ptr<I_Link> (*mOnValues)(LinkOnValuesDefinition const&) = nullptr;
  smart_ptr<I_Link> (*mOnPredicate)(LinkOnPredicateDefinition const&) = nullptr;
};

// Installs the constructors and answers those they replace.
LinkConstructors SetLinkConstructors(LinkConstructors constructors);

// What a database answers while it loads its schema: the checks that the
// stored schema has passed already are skipped then. A database object that
// does not offer it is never loading.
class I_SchemaLoadingState {
 public:
  virtual bool get_IsLoadingSchema() const = 0;

 protected:
  ~I_SchemaLoadingState() = default;
};

// Kinds (ELinkKind) 0, 2, 3 and 5; null for the others.
smart_ptr<I_Link> MakeLinkOfKind(int32_t id, const String& name, I_Database* database, int32_t kind,
                                 smart_ptr<I_PropertyContainer> properties, uint32_t flag, bool temporary);

// The "MainTable" creates an indexed ObjectPtr field named like the link with
// the same properties; the result is its link face. Null without "MainTable".
smart_ptr<I_Link> MakeObjectPtrLink(const String& name, I_Database* database,
                                    smart_ptr<I_PropertyContainer> properties);

smart_ptr<I_Link> MakeBinaryLink(const String& name, int32_t id, I_Database* database,
                                 smart_ptr<I_PropertyContainer> properties, bool temporary, bool withOrder);

// From "Key" and "Ptr", or "Keys" and "Ptrs" (arrays of fields of one length).
smart_ptr<I_Link> MakeRdbLink(I_Database* database, smart_ptr<I_PropertyContainer> properties, uint32_t flag,
                              bool temporary, int32_t id, const String& name);

smart_ptr<I_Link> MakeLinkOnValues(I_Database* database, smart_ptr<I_Field> key, smart_ptr<I_Field> ptr,
                                   uint32_t onDeletion, uint32_t onUpdate, uint32_t flag, bool temporary,
                                   int32_t id, const String& name);

smart_ptr<I_Link> MakeLinkOnValues_N(I_Database* database, std::vector<smart_ptr<I_Field>> const& keys,
                                     std::vector<smart_ptr<I_Field>> const& ptrs, uint32_t onDeletion,
                                     uint32_t onUpdate, uint32_t flag, bool temporary, int32_t id,
                                     const String& name);

smart_ptr<I_Link> MakeLinkOnPredicate(I_Database* database, smart_ptr<I_Unknown> predicate, int32_t id,
                                      const String& name);

// The checks a pair of fields passes before a link on values joins them;
// `skipTypeCheck` leaves out the comparison of their types and sizes. When
// the pointer field's table holds records, every non-NULL pointer value must
// be a value of the key field (xLinkError
// ERR_LINK_NO_KEY_VALUE_FOUND_RECORDS_COULD_NOT_BE_LINKED naming the pointer
// field, the record and the key field). `ptrIndexed` false leaves out the
// pointer field's index, for a trial before the index is made.
void CheckLinkOnValuesFields(uint32_t onDeletion, uint32_t onUpdate, I_Field* key, I_Field* ptr,
                             bool skipTypeCheck, bool ptrIndexed = true);

// Throws xLinkError ERR_LINK_BAD_NAME for a name that is not valid and
// ERR_LINK_NAME_NOT_UNIQUE when a table or link of the database has it.
void CheckLinkName(I_Database* database, const String& name);

// The id and name of a new temporary link: the database's next temporary
// link id, and "_LNK_" with the id's digits (appended again while a table or
// link has the name), checked by CheckLinkName unless the database is
// loading its schema. `maker` names the caller in the error for a database
// without a kernel face.
struct TemporaryLinkIdentity {
  int32_t mID;
  String mName;
};
TemporaryLinkIdentity NewTemporaryLinkIdentity(I_Database* database, const char16_t* maker);

// The first of `pointers` (in their order) that is not among `keys`, or -1:
// the keys are sorted once, each run of equal pointers is looked up once.
int64_t FindFirstUnmatchedPointer(std::vector<uint32_t> keys, std::vector<uint32_t> const& pointers);

}  // namespace tqr
