#include "zshared/values/conversion/type_converter.h"

namespace tqr {

TypeConverter::TypeConverter(uint32_t sourceType, uint32_t targetType)
    : mConverter(get_Convertor(sourceType, targetType)) {
  if (!mConverter) ThrowNotConvertible(sourceType, targetType);
}

}  // namespace tqr
