#include "zkernel/access/columns/default_index_name.h"

namespace tqr {

String DefaultIndexName(String const& table, String const& field) {
  String name = table;
  name += u"_";
  name += field;
  name += u"_idx";
  return name;
}

}  // namespace tqr
