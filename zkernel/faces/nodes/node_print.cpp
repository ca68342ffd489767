#include "zkernel/faces/nodes/node_print.h"

#include "zshared/foundation/streams/i_stream.h"

namespace tqr {

void PrintNodeText(I_OStream& stream, String const& text) {
  if (text.isEmpty()) return;
  stream.WriteIndent();
  stream.put(text.c_str(), text.length());
  stream.put('\n');
}

void PrintNodeText(I_OStream& stream, char const* text) {
  if (text == nullptr || *text == '\0') return;
  stream.WriteIndent();
  stream.put(text);
  stream.put('\n');
}

void PrintNodeValue(I_OStream& stream, int64_t number, char const* name) {
  stream.WriteIndent();
  stream.put(name);
  stream.put(" = ");
  stream.put(number);
  stream.put('\n');
}

void PrintNodeValueIfSet(I_OStream& stream, int64_t number, char const* name) {
  if (number != 0) PrintNodeValue(stream, number, name);
}

}  // namespace tqr
