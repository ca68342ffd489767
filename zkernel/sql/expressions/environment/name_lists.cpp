#include "zkernel/sql/expressions/environment/name_lists.h"

#include "zkernel/faces/nodes/node_print.h"
#include "zshared/foundation/streams/i_stream.h"

namespace tqr {

namespace {

void PrintNames(I_OStream& stream, std::vector<String> const& names) {
  for (String const& name : names) PrintNodeText(stream, name);
}

}  // namespace

void Name_List::Print(I_OStream& stream) {
  PrintLabel(stream);
  stream.IndentRight();
  PrintNames(stream, mNames);
  stream.IndentLeft();
}

template <class Kind>
void Name_ListOf<Kind>::PrintLabel(I_OStream& stream) const {
  PrintNodeText(stream, Kind::kLabel);
}

template class Name_ListOf<ColumnName_List>;
template class Name_ListOf<TableName_List>;
template class Name_ListOf<LinkName_List>;
template class Name_ListOf<VariableName_List>;
template class Name_ListOf<ViewName_List>;
template class Name_ListOf<PropertyName_List>;
template class Name_ListOf<ErrorCodeName_List>;

void IndexColumn_List::Print(I_OStream& stream) {
  PrintNodeText(stream, "IndexColumn_List and LengthList");
  stream.IndentRight();
  PrintNames(stream, mNames);
  for (uint32_t length : mLengths) {
    stream.WriteIndent();
    stream.put(length);
    stream.put('\n');
  }
  stream.IndentLeft();
}

}  // namespace tqr
