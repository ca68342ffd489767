#include "zkernel/access/indexes/index_kinds.h"

#include "zkernel/access/indexes/index_byte.h"
#include "zkernel/access/indexes/index_hash.h"
#include "zkernel/access/indexes/index_not_unique.h"
#include "zkernel/access/indexes/index_string.h"
#include "zkernel/access/indexes/index_unique.h"

namespace tqr {

smart_ptr<I_Index> MakeIndexOfKind(IndexCreation const& creation) {
  if (!creation.mKeyModel || !creation.mFile) return nullptr;
  switch (creation.mKind) {
    case kIndexKind_Byte:
      return smart_ptr<I_Index>(new Index_Byte(creation.mKeyModel, creation.mField, creation.mFile, 0,
                                               creation.mName, creation.mOption));
    case kIndexKind_Unique:
      return smart_ptr<I_Index>(new Index_Unique(creation.mKeyModel, creation.mField, creation.mFile, 0,
                                                 creation.mName, creation.mOption));
    case kIndexKind_NonUnique:
      return smart_ptr<I_Index>(new Index_NotUnique(creation.mKeyModel, creation.mField, creation.mFile, 0,
                                                    creation.mName, creation.mOption));
    case kIndexKind_Hash:
      return smart_ptr<I_Index>(new Index_Hash(creation.mKeyModel, creation.mField, creation.mFile, 0,
                                               creation.mName, creation.mOption, false));
    case kIndexKind_UniqueHash:
      return smart_ptr<I_Index>(new Index_Hash(creation.mKeyModel, creation.mField, creation.mFile, 0,
                                               creation.mName, creation.mOption, true));
    case kIndexKind_NonUniqueWithOrder:
      return smart_ptr<I_Index>(new Index_NotUnique_WithOrder(
          creation.mKeyModel, creation.mField, creation.mFile, 0, creation.mName, creation.mOption));
    case kIndexKind_String:
    case kIndexKind_UniqueString:
      return smart_ptr<I_Index>(new Index_String(
          creation.mKeyModel, creation.mField, creation.mFile, 0, creation.mName, creation.mOption,
          creation.mKind == kIndexKind_UniqueString, creation.mOptions, creation.mStyle, creation.mLocale));
    default:
      return nullptr;
  }
}

}  // namespace tqr
