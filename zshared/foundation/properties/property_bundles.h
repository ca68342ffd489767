// Ready-made option bags: a text export, links on values (single fields or
// arrays of fields), foreign keys and binary links. Each returns a new
// container with its entries in a fixed order.
#pragma once

#include <cstdint>

#include "zshared/foundation/enums/enum_types.h"
#include "zshared/foundation/properties/i_property.h"

namespace tqr {

smart_ptr<I_PropertyContainer> Create_Export_Properties(const String& fieldDelimiter,
                                                        const String& recordDelimiter, bool hasHeader,
                                                        const String& encoding);
smart_ptr<I_PropertyContainer> Create_Export_Properties(const char16_t* fieldDelimiter,
                                                        const char16_t* recordDelimiter, bool hasHeader,
                                                        const char16_t* encoding);
smart_ptr<I_PropertyContainer> Create_Export_PropertiesA(const char* fieldDelimiter,
                                                         const char* recordDelimiter, bool hasHeader,
                                                         const char* encoding);

// key and pointer: fields.
smart_ptr<I_PropertyContainer> Create_Link_On_Value_Properties(smart_ptr<I_Unknown> key,
                                                               smart_ptr<I_Unknown> pointer,
                                                               EOnDeletion onDeletion, EOnUpdate onUpdate);
// keys and pointers: arrays of fields.
smart_ptr<I_PropertyContainer> Create_Link_On_Values_N_Properties(smart_ptr<I_Unknown> keys,
                                                                  smart_ptr<I_Unknown> pointers,
                                                                  EOnDeletion onDeletion, EOnUpdate onUpdate);
// Single fields, or arrays of fields when `arrays` is true.
smart_ptr<I_PropertyContainer> Create_ForeignKey_Properties(smart_ptr<I_Unknown> keys,
                                                            smart_ptr<I_Unknown> pointers,
                                                            EOnDeletion onDeletion, EOnUpdate onUpdate,
                                                            bool arrays);

smart_ptr<I_PropertyContainer> Create_Binary_Link_Properties(smart_ptr<I_Unknown> leftTable,
                                                             smart_ptr<I_Unknown> rightTable,
                                                             uint16_t leftType, uint16_t rightType,
                                                             EOnDeletion onDeletion, EStorageType storageType,
                                                             ELinkStorageKind storageKind);

}  // namespace tqr
