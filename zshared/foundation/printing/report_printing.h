// Printing reports on the machine's printers: the hook the report library
// installs, the parsing of print-options texts ("copies=2, duplex=yes, ..."),
// their translation into printer settings, and the lists of printer names.
#pragma once

#include <cstdint>
#include <map>

#include "zshared/foundation/arrays/array.h"
#include "zshared/foundation/hooks/hooks.h"  // gSendReportToPrinterFunc, installed by the report library
#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/printing/i_zreport.h"
#include "zshared/foundation/printing/print_system.h"
#include "zshared/foundation/strings/string.h"

namespace tqr {

using PrintOptions = std::map<String, String>;

// 0 for a null report; the hook's result under the global engine lock;
// xFeatureError ERR_REPORT_PRINTER when no hook is installed.
int SendReportToPrinter(smart_ptr<zsql::I_ZReport> report, const String& printer, const String& options,
                        unsigned a, unsigned b);

// The report's defaults ("fit-to-page", "landscape", "paper") overridden by the
// key=value pieces of the text; keys in lower case.
PrintOptions ParsePrintOptions(smart_ptr<zsql::I_ZReport> report, const String& options);

// The printer's settings with the options applied, released with free(); null
// when the printer cannot be opened, read or updated.
DEVMODEW* CreatePrinterDevMode(const char16_t* printer, const PrintOptions& options);

String GetDefaultSystemPrinter();

// Every printer's name, the default printer first.
smart_ptr<ArrayOfClasses<String>> GetPrintersNames();

}  // namespace tqr
