#!/usr/bin/env python3
"""Generates the server-side stubs from their method tables.

Every file tables/<stem>.stubs is one interface's reviewed method table:

    class <StubClass>
    interface <I_Face>
    generate yes|no
    header <path of the header that declares the face>   (generated tables)
    namespace zsql   (the stubs of the SQL layer's interfaces live in tqr::zsql)
    face <the C++ type of the kernel object>   (when not the interface itself)
    callee <expression>   (what the operations are called on; default mKernel)
    name blank|own|get:<op>|field|hand-written   (what the trace line names;
                      own: get_Name, get:<op>: <op>, field: the field's name)
    include <header>   (more headers the handlers need; may repeat)
    adapter <Class> <header>   (the wrapper over the kernel object, made on
                      the spot as <Class>(*mKernel), for the operations
                      whose kernel signature differs from the table's)
    adapted <operation> ...   (the operations called through the adapter;
                      may repeat)
    <method id> | <operation> | <arguments> | <result> | <kind>

Kinds: generated (the handler is made here), accepted (Dispatch answers true
and does nothing: the proxy answers the id itself), hand-written (Dispatch
calls Handle_<operation>, defined by hand beside the stub), bare (an id
without a body: Dispatch answers true with the bare reply, reads nothing,
calls nothing and writes no trace line). Only the cases that call the
kernel need the stub's kernel object.

The arguments and result of a generated table are wire words separated by
blanks: bool u8 i8 u16 i16 i32 u32 i64 u64 double String cstring (the char
string) key strings (the string array) set (a row set; bareset: the set
it holds, for operations that take or give a bare set) value object:<I_Face>
(an id that must name a live proxy) object0:<I_Face> (the same, but 0 names
no object and the kernel gets none)
i16as:<enumeration> pair (two u32 record ids as one LinkPair) properties
(a property list, into a new container) range rangearray valuearray binds
(the bind values: none for a count of 0) bindrows (rows of them); a result
is one word (value and properties among them) or empty for the bare reply.
A numeric result is cast to its word, so that enumerations and characters
travel as the table says. A result that is a kernel object is a reference: ref:<kind> looks the proxy up in the registry first,
newref:<kind> always asks the factory (operations that create the object),
found writes the registered proxy's id or 0 and makes none;
the kinds are database, table, indexstyle (the id alone), field (the id,
then the field's type code as u32 unless the id is 0), link (the id, then
the link's kind as i16, 1 for no link), keyvalue (the id, then the store's
kind as i16, 0 for no store) and type (the id, then the type's category as
u32, 0 for no type).

For each table with generate yes this writes <stem>_stub.h and <stem>_stub.cpp
(the class, Dispatch and the handlers); for every table it writes an entry of
stub_tables.cpp, the ids of all tables.

    generate_stubs.py --list <tables...>        the stems to generate
    generate_stubs.py --out <folder> <tables...>
"""
import os
import re
import sys

READERS = {
    "bool": "request.get_BoolParam()",
    "u8": "request.get_ByteParam()",
    "i8": "request.get_CharParam()",
    "u16": "request.get_UShortParam()",
    "i16": "request.get_ShortParam()",
    "i32": "request.get_LongParam()",
    "u32": "request.get_ULongParam()",
    "i64": "request.get_LLongParam()",
    "u64": "request.get_ULLongParam()",
    "double": "request.get_DoubleParam()",
    "key": "ReadKeyArgument(request)",
    "strings": "ReadStringsArgument(request)",
    "set": "ReadSetArgument(request)",
    "bareset": "ReadBareSetArgument(request)",
    "value": "ReadValueArgument(request)",
    "properties": "PropertiesArgument(request)",
    "range": "ReadRangeArgument(request)",
    "rangearray": "ReadRangeArrayArgument(request)",
    "valuearray": "ReadValueArrayArgument(request)",
    "binds": "ReadBindValuesArgument(request)",
    "bindrows": "ReadBindRowsArgument(request)",
}
WRITERS = {
    "bool": "put_BoolParam",
    "u8": "put_ByteParam",
    "i8": "put_CharParam",
    "u16": "put_UShortParam",
    "i16": "put_ShortParam",
    "i32": "put_LongParam",
    "u32": "put_ULongParam",
    "i64": "put_LLongParam",
    "u64": "put_ULLongParam",
    "double": "put_DoubleParam",
    "String": "put_StringParam",
}
# Numbers pass through a cast, so that the kernel's enumerations and
# characters travel as the table's word.
CASTS = {"u8": "uint8_t", "i8": "int8_t", "u16": "uint16_t", "i16": "int16_t", "i32": "int32_t",
         "u32": "uint32_t", "i64": "int64_t", "u64": "uint64_t"}
REFERENCES = {
    "database": "WriteReference(reply, ProxyKind::kDatabase, PointerOf(result), {look})",
    "table": "WriteReference(reply, ProxyKind::kTable, PointerOf(result), {look})",
    "indexstyle": "WriteReference(reply, ProxyKind::kIndexStyle, PointerOf(result), {look})",
    "link": "WriteLinkReference(reply, PointerOf(result), {look})",
    "type": "WriteTypeReference(reply, PointerOf(result), {look})",
    "keyvalue": "WriteKeyValueReference(reply, PointerOf(result), {look})",
    "field": "WriteFieldReference(reply, PointerOf(result), {look})",
}
FACE_IDS = {
    "I_Database": 401, "I_Encryptable": 502, "I_Field": 601, "I_IndexStyle": 901, "I_Link": 1001,
    "I_Link2": 1002, "I_Localizable": 1004, "I_KeyValue": 1101, "I_Table": 2001, "I_Type": 2004,
    "zsql::I_Cursor": 303,
}
ID = re.compile(r"^0x[0-9A-F]{8}$")
KINDS = ("generated", "accepted", "hand-written", "bare")


class Table:
    def __init__(self, path):
        self.path = path
        self.stem = os.path.splitext(os.path.basename(path))[0]
        self.settings = {}
        self.rows = []
        self.includes = []
        self.adapted = set()
        self.adapter = None
        with open(path, encoding="utf-8") as f:
            for number, line in enumerate(f, 1):
                line = line.rstrip("\n")
                if not line or line.startswith("#"):
                    continue
                if line.startswith("0x"):
                    cells = [c.strip() for c in line.split("|")]
                    if len(cells) != 5 or not ID.match(cells[0]) or cells[4] not in KINDS:
                        sys.exit(f"{path}:{number}: not a table row")
                    self.rows.append(tuple(cells))
                else:
                    key, _, value = line.partition(" ")
                    if key == "include":
                        self.includes.append(value.strip())
                    elif key == "adapted":
                        self.adapted.update(value.split())
                    elif key == "adapter":
                        self.adapter = value.split()
                        if len(self.adapter) != 2:
                            sys.exit(f"{path}:{number}: adapter <Class> <header>")
                        self.includes.append(self.adapter[1])
                    else:
                        self.settings[key] = value.strip()
        for key in ("class", "interface", "generate"):
            if key not in self.settings:
                sys.exit(f"{path}: no {key}")
        if self.adapted and not self.adapter:
            sys.exit(f"{path}: adapted operations without an adapter")

    @property
    def generated(self):
        return self.settings["generate"] == "yes"


def handler_name(table, row):
    """Handle_<operation>; an overloaded operation adds its method id."""
    ident, op = row[0], row[1]
    if sum(1 for r in table.rows if r[1] == op and r[4] not in ("accepted", "bare")) > 1:
        return f"Handle_{op}_{ident[2:]}"
    return f"Handle_{op}"


def handler(table, row):
    ident, op, args, result, kind = row
    cls, face = table.settings["class"], table.settings["interface"]
    lines = [f"void {cls}::{handler_name(table, row)}(PacketRcv& request, PacketSnd& reply) {{"]
    names = []
    for i, word in enumerate(args.split(), 1):
        name = f"a{i}"
        names.append(name)
        if word in READERS:
            lines.append(f"  const auto {name} = {READERS[word]};")
        elif word == "String":
            lines.append(f"  String {name};")
            lines.append(f"  request.get_StringParam({name});")
        elif word == "cstring":
            lines.append(f"  const CharArg {name}{{std::unique_ptr<char[]>(request.get_NewCharStrParam())}};")
        elif word == "pair":
            lines.append(f"  const uint32_t {name}a = request.get_ULongParam();")
            lines.append(f"  const uint32_t {name}b = request.get_ULongParam();")
            lines.append(f"  const LinkPair {name}{{{name}a, {name}b}};")
        elif word.startswith("i16as:"):
            lines.append(f"  const auto {name} = static_cast<{word[6:]}>(request.get_ShortParam());")
        elif word.startswith("object:") or word.startswith("object0:"):
            target = word.split(":", 1)[1]
            if target not in FACE_IDS:
                sys.exit(f"{table.path}: {op}: no interface id for {target}")
            reader = "ObjectArgument" if word.startswith("object:") else "ObjectOrNoneArgument"
            lines.append(f"  const auto {name} = {reader}<{target}>(request, {FACE_IDS[target]});")
        else:
            sys.exit(f"{table.path}: {op}: unknown argument word {word}")
    lines.append("  if (mConnection->get_IsTracing())")
    lines.append(f'    mConnection->TraceCall("{face}", TraceName(), "{op}");')
    callee = table.settings.get("callee", "mKernel")
    if op in table.adapted:
        call = f"{table.adapter[0]}(*{callee}).{op}({', '.join(names)})"
    else:
        call = f"{callee}->{op}({', '.join(names)})"
    result = result.strip()
    if result.startswith("ref:") or result.startswith("newref:"):
        word, _, kind = result.partition(":")
        if kind not in REFERENCES:
            sys.exit(f"{table.path}: {op}: unknown reference kind {kind}")
        lines.append(f"  const auto result = {call};")
        lines.append("  BeginReply(request, reply);")
        lines.append("  " + REFERENCES[kind].format(look="true" if word == "ref" else "false") + ";")
    elif result == "found":
        lines.append(f"  const auto result = {call};")
        lines.append("  BeginReply(request, reply);")
        lines.append("  reply.put_ObjectParam(result ? mConnection->FindProxy(PointerOf(result)) : 0);")
    elif result == "cstring":
        lines.append(f"  const auto result = {call};")
        lines.append("  BeginReply(request, reply);")
        lines.append("  reply.put_CharStrParam(result, -1);")
    elif result == "bareset":
        lines.append(f"  const auto result = {call};")
        lines.append("  BeginReply(request, reply);")
        lines.append("  WriteBareSet(reply, result);")
    elif result == "set":
        lines.append(f"  const auto result = {call};")
        lines.append("  BeginReply(request, reply);")
        lines.append("  WriteSet(reply, result);")
    elif result in ("value", "properties"):
        lines.append(f"  const auto result = {call};")
        lines.append("  BeginReply(request, reply);")
        lines.append(f"  Write{result.title()}(reply, result);")
    elif result == "strings":
        lines.append(f"  const auto result = {call};")
        lines.append("  BeginReply(request, reply);")
        lines.append("  WriteStrings(reply, result);")
    elif result:
        if result not in WRITERS:
            sys.exit(f"{table.path}: {op}: unknown result word {result}")
        lines.append(f"  const auto result = {call};")
        lines.append("  BeginReply(request, reply);")
        if result in CASTS:
            lines.append(f"  reply.{WRITERS[result]}(static_cast<{CASTS[result]}>(result));")
        else:
            lines.append(f"  reply.{WRITERS[result]}(result);")
    else:
        lines.append(f"  {call};")
        lines.append("  BeginReply(request, reply);")
    lines.append("}")
    return "\n".join(lines)


def banner(table):
    return f"// Made by zserver/stubs/generate_stubs.py from zserver/stubs/tables/{table.stem}.stubs.\n"


def namespaces(table):
    """The namespace lines that open and close a stub's header and source."""
    inner = table.settings.get("namespace")
    if inner is None:
        return "namespace tqr {", "}  // namespace tqr"
    if inner != "zsql":
        sys.exit(f"{table.path}: namespace zsql or none")
    return "namespace tqr::zsql {", "}  // namespace tqr::zsql"


def write_if_changed(path, text):
    if os.path.exists(path):
        with open(path, encoding="utf-8") as f:
            if f.read() == text:
                return
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


def emit_stub(table, out):
    cls = table.settings["class"]
    face = table.settings.get("face", table.settings["interface"])
    name = table.settings.get("name", "blank")
    members = []
    for row in table.rows:
        if row[4] not in ("accepted", "bare"):
            members.append(f"  void {handler_name(table, row)}(PacketRcv& request, PacketSnd& reply);")
    opening, closing = namespaces(table)
    header = banner(table) + f"""#pragma once

#include "zserver/stubs/stub_frame.h"
#include "{table.settings['header']}"

{opening}

class {cls} final : public Stub<{face}> {{
 public:
  {cls}(I_StubConnection* connection, I_Unknown* owner, smart_ptr<{face}> kernel)
      : Stub(connection, owner, std::move(kernel)) {{}}

  bool Dispatch(PacketRcv& request, PacketSnd& reply) override;

{chr(10).join(members)}

 private:
  // What the trace line names the kernel object.
  String TraceName() const;
}};

{closing}
"""
    cases = []
    for row in table.rows:
        ident, op, kind = row[0], row[1], row[4]
        if kind == "accepted":
            cases.append(f"    case {ident}u:  // {op}: answered by the proxy\n      return true;")
        elif kind == "bare":
            cases.append(f"    case {ident}u:  // {op}: no body\n      BeginReply(request, reply);\n      return true;")
        else:
            cases.append(f"    case {ident}u:\n      RequireKernel();\n"
                         f"      {handler_name(table, row)}(request, reply);\n      return true;")
    if name == "blank":
        trace = f"String {cls}::TraceName() const {{\n  return String(u\" \");\n}}\n"
    elif name == "own":
        trace = f"String {cls}::TraceName() const {{\n  return mKernel->get_Name();\n}}\n"
    elif name == "field":
        trace = (f"String {cls}::TraceName() const {{\n"
                 f"  const auto* field = static_cast<const I_Field*>(mKernel->QueryInterface(kIID_Field));\n"
                 f"  return field ? field->get_Name() : String(u\" \");\n}}\n")
    elif name.startswith("get:"):
        callee = table.settings.get("callee", "mKernel")
        trace = f"String {cls}::TraceName() const {{\n  return {callee}->{name[4:]}();\n}}\n"
    else:
        trace = ""
    handlers = "\n\n".join(handler(table, row) for row in table.rows if row[4] == "generated")
    includes = "".join(f'#include "{h}"\n' for h in table.includes)
    source = banner(table) + f"""#include "zserver/stubs/{table.stem}_stub.h"
#include "zshared/foundation/interfaces/interface_ids.h"
#include "zshared/foundation/schema/i_field.h"
{includes}
{opening}

bool {cls}::Dispatch(PacketRcv& request, [[maybe_unused]] PacketSnd& reply) {{
  switch (request.get_MethodID()) {{
{chr(10).join(cases)}
    default:
      return false;
  }}
}}

{trace}
{handlers}

{closing}
"""
    os.makedirs(os.path.join(out, "zserver", "stubs"), exist_ok=True)
    write_if_changed(os.path.join(out, "zserver", "stubs", f"{table.stem}_stub.h"), header)
    write_if_changed(os.path.join(out, "zserver", "stubs", f"{table.stem}_stub.cpp"), source)


def emit_index(tables, out):
    arrays, entries = [], []
    for t in tables:
        ids = ", ".join(f"{r[0]}u" for r in t.rows)
        arrays.append(f"const uint32_t k{t.stem.title().replace('_', '')}Ids[] = {{{ids}}};")
        entries.append(f'    {{"{t.settings["class"]}", "{t.settings["interface"]}", '
                       f"k{t.stem.title().replace('_', '')}Ids, {len(t.rows)}u}},")
    text = f"""// Made by zserver/stubs/generate_stubs.py from every table of zserver/stubs/tables.
#include "zserver/stubs/stub_tables.h"

namespace tqr {{

namespace {{
{chr(10).join(arrays)}
}}  // namespace

const StubTableInfo kStubTables[] = {{
{chr(10).join(entries)}
}};
const uint32_t kStubTableCount = {len(tables)}u;

}}  // namespace tqr
"""
    os.makedirs(os.path.join(out, "zserver", "stubs"), exist_ok=True)
    write_if_changed(os.path.join(out, "zserver", "stubs", "stub_tables.cpp"), text)


def main(argv):
    if len(argv) >= 2 and argv[0] == "--list":
        print(";".join(Table(p).stem for p in sorted(argv[1:]) if Table(p).generated))
        return
    if len(argv) < 3 or argv[0] != "--out":
        sys.exit(__doc__)
    out = argv[1]
    tables = [Table(p) for p in sorted(argv[2:])]
    for t in tables:
        if t.generated:
            emit_stub(t, out)
    emit_index(tables, out)


if __name__ == "__main__":
    main(sys.argv[1:])
