// How many bytes a value's disk form takes at the start of a buffer, checked
// against the bytes there are. Readers of forms that embed other values (array
// items, variant payloads) ask it before handing the bytes to the value's
// FromBinaryRepresentation, which trusts the length its form states.
#pragma once

#include <cstdint>

namespace tqr {

class I_Value;

// The disk form's size: the stated count plus its prefix for values whose form
// is counted (texts and byte values), otherwise the value's fixed size. 0 when
// the form does not lie inside the available bytes.
uint32_t StoredFormLength(const I_Value& value, const uint8_t* bytes, uint32_t available);

}  // namespace tqr
