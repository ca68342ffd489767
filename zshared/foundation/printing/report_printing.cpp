#include "zshared/foundation/printing/report_printing.h"

#include <cmath>
#include <cstdlib>
#include <string>
#include <unordered_map>

#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/locks/engine_lock.h"

namespace tqr {

namespace {

const std::unordered_map<std::string, int16_t>& PaperCodes() {
  static const std::unordered_map<std::string, int16_t> table = {
      {"letter", 1},
      {"letter small", 2},
      {"tabloid", 3},
      {"ledger", 4},
      {"legal", 5},
      {"statement", 6},
      {"executive", 7},
      {"a2", 66},
      {"a3", 8},
      {"a4", 9},
      {"a4 extra", 53},
      {"a4 plus", 60},
      {"a4 small", 10},
      {"a5", 11},
      {"a6", 70},
      {"b4", 12},
      {"b4 (iso)", 42},
      {"b4 (jis)", 12},
      {"b5", 13},
      {"b5 (jis)", 13},
      {"folio", 14},
      {"quarto", 15},
      {"9 x 11", 44},
      {"9x11", 44},
      {"10 x 11", 45},
      {"10x11", 45},
      {"12 x 11", 90},
      {"12x11", 90},
      {"15 x 11", 46},
      {"15x11", 46},
      {"10 x 14", 16},
      {"10x14", 16},
      {"11 x 17", 17},
      {"11x17", 17},
      {"note", 18},
      {"envelope", 36},
      {"envelope monarch", 37},
      {"monarch", 37},
      {"envelope #9", 19},
      {"envelope #10", 20},
      {"envelope #11", 21},
      {"envelope #12", 22},
      {"envelope #14", 23},
      {"envelope dl", 27},
      {"envelope b4", 33},
      {"envelope b5", 34},
      {"envelope b6", 35},
      {"envelope c5", 28},
      {"envelope c3", 29},
      {"envelope c4", 30},
      {"envelope c6", 31},
      {"envelope c65", 32},
      {"envelope invite", 47},
      {"c", 24},
      {"d", 25},
      {"e", 26},
      {"japanese postcard", 43},
      {"fanfold", 39},
      {"letter extra", 50},
      {"legal extra", 51},
      {"tabloid extra", 52},
  };
  return table;
}

const String* Find(const PrintOptions& options, const char* key) {
  auto it = options.find(String(key));
  return it == options.end() ? nullptr : &it->second;
}

bool IsYes(const String& s) {
  return s == "yes";
}

int16_t Tenths(const String& millimetres) {
  return int16_t(std::lround(millimetres.parseDouble() * 10));
}

}  // namespace

int SendReportToPrinter(smart_ptr<zsql::I_ZReport> report, const String& printer, const String& options,
                        unsigned a, unsigned b) {
  if (!report) return 0;
  StGlobalEngineLock guard;
  if (gSendReportToPrinterFunc) return gSendReportToPrinterFunc(report, printer, options, a, b);
  throw xFeatureError(ERR_REPORT_PRINTER,
                      "You need ZReport library to print locally report from Zarquine Server on Windows");
}

PrintOptions ParsePrintOptions(smart_ptr<zsql::I_ZReport> report, const String& text) {
  PrintOptions options;
  if (!report) return options;
  options[String("fit-to-page")] = String("no");
  options[String("landscape")] = String(report->get_PaperOrientationLandscape() ? "yes" : "no");
  options[String("paper")] = report->get_DesignPaperFormat();

  const int length = text.length();
  int start = 0;
  while (start <= length) {
    int comma = text.find(u',', start);
    int end = comma < 0 ? length : comma;
    String piece = text.mid(start, end - start);
    piece.trim();
    int eq = piece.find(u'=');
    if (eq > 0) {
      String key = piece.left(eq);
      key.trim();
      key.toLower();
      String value = piece.mid(eq + 1);
      value.trim();
      options[key] = value;
    }
    if (comma < 0) break;
    start = comma + 1;
  }
  return options;
}

DEVMODEW* CreatePrinterDevMode(const char16_t* printer, const PrintOptions& options) {
  if (!printer) return nullptr;
  const std::u16string name(printer);
  PrintSystem& system = GetPrintSystem();
  auto* dm = static_cast<DEVMODEW*>(std::calloc(1, sizeof(DEVMODEW)));
  if (!dm) return nullptr;
  *dm = DEVMODEW{};
  if (!system.ReadSettings(name, *dm)) {
    std::free(dm);
    return nullptr;
  }

  if (const String* v = Find(options, "color")) dm->dmColor = IsYes(*v) ? 2 : 1;
  if (const String* v = Find(options, "collate")) dm->dmCollate = IsYes(*v) ? 1 : 0;
  if (const String* v = Find(options, "copies")) dm->dmCopies = int16_t(v->parseLLong());
  if (const String* v = Find(options, "landscape")) dm->dmOrientation = IsYes(*v) ? 2 : 1;
  if (const String* v = Find(options, "duplex"))
    dm->dmDuplex = IsYes(*v) ? (dm->dmOrientation == 2 ? 3 : 2) : 1;
  if (const String* v = Find(options, "papersize")) {
    dm->dmPaperSize = int16_t(v->parseLLong());
  } else if (const String* paper = Find(options, "paper")) {
    std::string key = paper->getBufferUtf8();
    for (char& c : key)
      if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    auto it = PaperCodes().find(key);
    if (it != PaperCodes().end() && it->second > 0) dm->dmPaperSize = it->second;
  }
  if (const String* v = Find(options, "paperlength")) {
    dm->dmPaperLength = Tenths(*v);
    dm->dmFields |= DM_PAPERLENGTH;
  }
  if (const String* v = Find(options, "paperwidth")) {
    dm->dmPaperWidth = Tenths(*v);
    dm->dmFields |= DM_PAPERWIDTH;
  }
  if (const String* v = Find(options, "printquality")) dm->dmPrintQuality = int16_t(v->parseLLong());
  if (const String* v = Find(options, "scaling")) dm->dmScale = int16_t(v->parseLLong());
  if (const String* v = Find(options, "papersource")) dm->dmDefaultSource = int16_t(v->parseLLong());

  if (!system.MergeSettings(name, *dm)) {
    std::free(dm);
    return nullptr;
  }
  return dm;
}

String GetDefaultSystemPrinter() {
  std::u16string name;
  if (!GetPrintSystem().GetDefaultPrinter(name)) return String();
  return String(name.c_str());
}

smart_ptr<ArrayOfClasses<String>> GetPrintersNames() {
  smart_ptr<ArrayOfClasses<String>> list(new ArrayOfClasses<String>(10));
  StGlobalEngineLock guard;
  std::u16string defaultName;
  if (!GetPrintSystem().GetDefaultPrinter(defaultName)) defaultName.clear();
  std::vector<std::u16string> names;
  if (!GetPrintSystem().EnumPrinters(names)) return list;
  std::vector<String> ordered;
  for (const std::u16string& n : names) {
    if (!defaultName.empty() && n == defaultName)
      ordered.insert(ordered.begin(), String(n.c_str()));
    else
      ordered.push_back(String(n.c_str()));
  }
  for (String& s : ordered) list->Append(std::move(s));
  return list;
}

}  // namespace tqr
