// The conditions by which a link on values of several fields finds records:
// the fields of one side equal to a tuple of values, pair by pair, or all
// holding a value. They are ordinary expression trees of the kernel's
// comparison, connective and IS NULL nodes over field references, evaluated
// over the side's table by the search (ResolveWhere).
#pragma once

#include <vector>

#include "zkernel/catalog/value_links/value_side.h"
#include "zkernel/faces/nodes/i_enode.h"

namespace tqr {

// G_1 = v_1 AND ... AND G_n = v_n for the fields G of `target` and the values
// v (one comparison alone for one field). A NULL value gives a NULL constant,
// which the equality node then judges. `source` is the side the values were
// read from: a value of a type no constant can hold throws xFieldError
// ERR_FIELD_WRONG_TYPE with that side's field name and the type's name.
smart_ptr<I_ENode> MakeEqualValuesCondition(ValueSide const& target, ValueSide const& source,
                                            ValueTuple const& values);

// G_1 IS NOT NULL AND ... AND G_n IS NOT NULL over the fields of `side`.
smart_ptr<I_ENode> MakeNotNullsCondition(ValueSide const& side);

// The records of `target`'s table for which the equality condition of the
// values holds (ResolveWhere); a tuple that mixes NULL and values finds
// nothing without a search. Binary parts compare byte for byte. Null when
// none.
smart_ptr<I_Set> FindByCondition(ValueSide const& target, ValueSide const& source, ValueTuple const& values);
// The records of the side's table for which the IS NOT NULL condition holds.
smart_ptr<I_Set> FindNotNullsByCondition(ValueSide const& side);

}  // namespace tqr
