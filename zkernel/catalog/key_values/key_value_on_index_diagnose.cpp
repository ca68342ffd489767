// The diagnose of a store: its key index, its VarChar file and its segment
// file each check themselves; the store checks that no two pairs share the
// first segment of their chains and that none names a segment past the end
// of the segment file. Problems are reported and answered with false;
// nothing is repaired. A file that cannot be read at all is a problem found,
// never a crash.
#include <cstdio>
#include <string>
#include <vector>

#include "zkernel/access/indexes/index_imp.h"
#include "zkernel/access/indexes/index_iterator.h"
#include "zkernel/base/reporting/diagnose_report.h"
#include "zkernel/catalog/fields/fld_binary_ex.h"
#include "zkernel/catalog/key_values/key_value_on_index.h"
#include "zkernel/faces/nodes/node_explain.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/locations/path_policy.h"
#include "zshared/foundation/locks/engine_lock.h"
#include "zshared/foundation/streams/file_stream.h"
#include "zshared/foundation/streams/i_stream.h"
#include "zshared/values/sets/bit_set.h"

namespace tqr {

namespace {

void Say(I_OStream* stream, EVerboseLevel level, std::string const& text) {
  if (stream && level >= kVerbose_VeryHigh) stream->put(text.c_str());
}

void SayFailure(I_OStream* stream, char const* step, xException const& error) {
  if (!stream) return;
  std::string text = "\t(!) ";
  text += step;
  text += " cannot be read: error 0x";
  char code[16];
  std::snprintf(code, sizeof code, "%X", error.get_ErrorCode());
  text += code;
  text += "\n";
  stream->put(text.c_str());
}

// The action of every EXPLAIN entry the diagnose closes.
String const& DiagnoseAction() {
  static String const action(u"Diagnose");
  return action;
}

}  // namespace

bool KeyValue_OnIndex_imp::Diagnose(smart_ptr<I_Location> location, EVerboseLevel level) {
  StGlobalEngineLock lock;
  return Diagnose(std::move(location), level, nullptr);
}

bool KeyValue_OnIndex_imp::Diagnose(I_OStream* stream, EVerboseLevel level) {
  StGlobalEngineLock lock;
  return Diagnose(stream, level, nullptr);
}

bool KeyValue_OnIndex_imp::Diagnose(smart_ptr<I_Location> location, EVerboseLevel level,
                                    Node_Explain* explain) {
  if (!location) return Diagnose(static_cast<I_OStream*>(nullptr), level, explain);
  // The report's path comes from the caller: it may lead only where callers may write.
  CheckCallerPath(location.get());
  smart_ptr<I_File> file = CreateOrOpenTextFile(location);
  smart_ptr<I_IStream> text(CreateTextStreamOnFile(file));
  smart_ptr<I_OStream> stream;
  if (text) stream = static_cast<I_OStream*>(text->QueryInterface(kIID_OStream));
  bool const result = Diagnose(stream.get(), level, explain);
  if (stream) stream->Flush();
  stream = nullptr;
  text = nullptr;
  if (file) file->Close();
  return result;
}

bool KeyValue_OnIndex_imp::Diagnose(I_OStream* stream, EVerboseLevel level, Node_Explain* explain) {
  StExplainStep step(explain, String(u"KeyValue"), mName, DiagnoseAction());
  String title(u"KeyValue: ");
  title += mName;
  DiagnoseReport report(smart_ptr<I_OStream>(stream), level, 2, title);
  bool indexSound = true;
  bool varCharSound = true;
  if (!mIndex || !mVarChar || !mSegments) {
    Say(stream, level, "\t(!) The files of the KeyValue are not made.\n");
    report.mResult = 0;
    return false;
  }
  try {
    StExplainStep indexStep(step.get(), String(u"KeyValue.Index"), mName, DiagnoseAction());
    indexSound = mIndex->Diagnose(stream, level);
  } catch (xException const& error) {
    SayFailure(stream, "The key index", error);
    indexSound = false;
  }
  try {
    StExplainStep varCharStep(step.get(), String(u"KeyValue.VarCharFile"), mName, DiagnoseAction());
    // A header that cannot describe the file would send the file's own walk
    // through pages it does not have.
    if (!VarCharHeaderFits(*mVarChar)) {
      Say(stream, level, "\t(!) The header of the VarChar file does not fit the file.\n");
      varCharSound = false;
    } else {
      varCharSound = mVarChar->Diagnose(stream, level, nullptr, kMaxInlineValue);
    }
  } catch (xException const& error) {
    SayFailure(stream, "The VarChar file", error);
    varCharSound = false;
  }
  bool mapSound = false;
  try {
    mapSound = DiagnoseMap(stream, level);
  } catch (xException const& error) {
    SayFailure(stream, "The map file", error);
  }
  bool segmentsSound = false;
  try {
    StExplainStep segmentStep(step.get(), String(u"KeyValue.SegmentFile"), mName, DiagnoseAction());
    segmentsSound = DiagnoseSegments(stream, level);
  } catch (xException const& error) {
    SayFailure(stream, "The segment file", error);
    segmentsSound = false;
  }
  bool const sound = indexSound && varCharSound && mapSound && segmentsSound;
  report.mResult = sound ? 1 : 0;
  return sound;
}

// The map step: the header read from the file agrees with itself, with the
// bits in use and with what the store holds.
bool KeyValue_OnIndex_imp::DiagnoseMap(I_OStream* stream, EVerboseLevel level) {
  if (!mMap->get_IsOpen() || mMap->get_Length() < kMapHeaderSize) {
    Say(stream, level, "\t(!) The map file has no header.\n");
    return false;
  }
  uint32_t const pairs = mMap->Read_ulong(0);
  uint32_t const last = mMap->Read_ulong(4);
  uint64_t const bits = (mMap->get_Length() - kMapHeaderSize) * 8;
  uint64_t used = 0;
  if (smart_ptr<BitSet> set = bits <= last + uint64_t{7} ? mMap->ReadBits() : nullptr)
    used = set->get_Count();
  if (pairs > last || bits < last || bits > last + uint64_t{7} || used != pairs || pairs != mPairCount ||
      last != mLastRecID || (mIndex->get_IsOpen() && mIndex->get_KeyCount() != pairs)) {
    Say(stream, level,
        "\t(!) The map file holds " + std::to_string(pairs) + " pairs up to record " + std::to_string(last) +
            " with " + std::to_string(used) + " records in use.\n");
    return false;
  }
  return true;
}

// The segment step: false for a chain named twice or a segment past the end,
// then the segment file's own check against the first segments seen.
bool KeyValue_OnIndex_imp::DiagnoseSegments(I_OStream* stream, EVerboseLevel level) {
  auto* index = dynamic_cast<Index_Imp*>(mIndex.get());
  if (!index) return true;
  uint64_t const length = mSegments->get_Length();
  uint32_t const count = length > SegmentFile::kFileHeaderSize
                             ? static_cast<uint32_t>((length - kSegmentSize) / kSegmentSize)
                             : 0;
  smart_ptr<IndexIterator_Imp> walk = index->get_IndexIterator();
  uint32_t recID = mPairCount == 0 ? 0 : walk->First();
  if (recID == 0) return true;
  smart_ptr<I_Value> key = MakeNewKeyHolder();
  smart_ptr<BitSet> seen(new BitSet(count));
  std::vector<uint32_t> firsts;
  bool chainsSound = true;
  // The index gives each record once; more steps than records means damage.
  for (uint64_t steps = 0; recID != 0; recID = walk->Next(nullptr)) {
    if (++steps > uint64_t{mLastRecID} + 1) {
      Say(stream, level, "\t(!) The key index leads round more records than the KeyValue has.\n");
      return false;
    }
    std::vector<char> const record = ReadRecord(recID);
    uint64_t first = 0;
    if (!ParseImageReference(record.data(), static_cast<uint32_t>(record.size()), first) || first == 0)
      continue;
    walk->ReadValue(*key);
    std::string const keyText = KeyToString(key.get()).getBufferUtf8();
    if (first > count) {
      Say(stream, level,
          "First Segment " + std::to_string(first) + " of value for key = \"" + keyText +
              "\" is bigger of the last segment " + std::to_string(count) + "\n");
      return false;
    }
    auto const segment = static_cast<uint32_t>(first);
    if (seen->Include(segment)) {
      chainsSound = false;
      Say(stream, level,
          "\t.Key: \"" + keyText + "\". Segment: " + std::to_string(segment) + ". already in use.\n");
    } else {
      seen->Append(segment);
      firsts.push_back(segment);
    }
  }
  bool const segmentsSound = mSegments->Diagnose(stream, level, firsts);
  return segmentsSound && chainsSound;
}

}  // namespace tqr
