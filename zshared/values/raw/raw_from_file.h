// Whole disk files read into new raw byte values (Picture, FixedBinary,
// VarBinary) or into hexadecimal text. A file that opens read-only is in use
// elsewhere: xOSFileError ERR_OS_FILE_BUSY naming the file. Files of 4 GiB or more
// are beyond these functions.
#pragma once

#include <cstdint>

#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/strings/string.h"
#include "zshared/values/core/i_value.h"

namespace tqr {

class I_Disk_Location;

smart_ptr<I_Value> Picture_FromFile_ToValue(smart_ptr<I_Disk_Location> location, uint64_t& length);
smart_ptr<I_Value> Binary_FromFile_ToValue(smart_ptr<I_Disk_Location> location, uint64_t& length);
smart_ptr<I_Value> Varbinary_FromFile_ToValue(smart_ptr<I_Disk_Location> location, uint64_t& length);
// The file's bytes as a hex dump without text column or indentation.
String Binary_FromFile_ToString(smart_ptr<I_Disk_Location> location);

}  // namespace tqr
