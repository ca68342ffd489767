// Helpers over the fields of a table: making fields with their properties
// (the kernel builds its own system tables with them), the name check, the
// fields a dump writes, the changed fields of an update through a joined
// table and the loading of a base record into them, and reading a table's
// columns once (into the page cache).
#pragma once

#include <cstdint>

#include "zkernel/faces/schema/i_record.h"
#include "zshared/foundation/enums/enum_types.h"
#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/schema/i_field.h"
#include "zshared/foundation/schema/i_table.h"
#include "zshared/foundation/strings/string.h"
#include "zshared/values/sets/bit_set.h"

namespace tqr {

class I_TableEx;

// Each hands its properties, the type, name, table and flags to the field
// factory; a method text is passed only when not empty.
smart_ptr<I_Field> MakeNumericField(I_Table* table, const String& name, uint32_t type, uint16_t flags,
                                    const String& methodText = String());
smart_ptr<I_Field> MakeVarCharField(I_Table* table, const String& name, uint32_t maxLength, uint16_t flags,
                                    const String& methodText = String());
smart_ptr<I_Field> MakeTextField(I_Table* table, const String& name, uint32_t segmentSize, uint16_t flags,
                                 const String& methodText = String());
smart_ptr<I_Field> MakeObjectPtrField(I_Table* table, const String& name, I_Table* target,
                                      EOnDeletion onDeletion, uint16_t flags);

// Throws xFieldError ERR_FIELD_NAME_NOT_UNIQUE with the name when a field of
// `fields` bears it (without regard to case).
void CheckFieldNameIsUnique(ArrayOfFields const& fields, const String& name);

// The fields that are not temporary, in table order; sorted by name when
// the dump order in effect is kSorted.
smart_ptr<ArrayOfFields> GetDumpFields(I_TableEx const& table);

// The positions (from 1) of the dirty fields, or null when none qualifies.
// For an update, a stored field whose value equals the record's stored one
// loses its dirty mark and is left out; with `strict`, such a field must
// have been prepared for update, else xFieldError
// ERR_FIELD_VALUE_NOT_PREPARED_FOR_UPDATE names it.
smart_ptr<BitSet> CollectChangedFields(I_TableEx& table, bool forUpdate, bool strict);

// Every field at a position of `positions` reads `record` into its value.
void LoadRecordIntoFields(BitSet const& positions, uint32_t record, I_TableEx& table);

// Appends every item of `list` that is not null to `container`, in order.
template <class Container, class List>
void AddAllToContainer(Container& container, List const& list) {
  for (uint32_t i = 1; i <= list.get_Count(); ++i)
    if (auto const& item = list.get_ItemAt(i)) container.AddItem(item);
}

// Reads every value of every field, field after field, and discards them:
// the table's column data pass through the page cache once. Takes the
// global engine lock.
void LoadVertical_Table(I_TableEx& table);

}  // namespace tqr
