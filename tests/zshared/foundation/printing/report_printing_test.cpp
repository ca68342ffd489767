// Report printing: the print hook, print-options parsing, printer settings
// made from options, and the printer list, over a fake print system.
#include "zshared/foundation/printing/report_printing.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "support/kernel_strings.h"
#include "zshared/foundation/errors/exception.h"

namespace tqr {
namespace {

class FakeReport : public UnknownImpl<zsql::I_ZReport> {
 public:
  FakeReport(const char* paper, bool landscape) : mPaper(paper), mLandscape(landscape) {}
  String get_DesignPaperFormat() const override { return String(mPaper); }
  bool get_PaperOrientationLandscape() const override { return mLandscape; }
  const INTERFACE_ITEM* GetInterfaceTable() const override {
    static const INTERFACE_ITEM table[] = {{1, 0}, {0, 0}};
    return table;
  }

 private:
  const char* mPaper;
  bool mLandscape;
};

class FakePrintSystem : public PrintSystem {
 public:
  std::u16string defaultPrinter;
  std::vector<std::u16string> printers;
  bool enumFails = false;
  bool mergeFails = false;
  DEVMODEW current;
  DEVMODEW merged;

  bool GetDefaultPrinter(std::u16string& name) override {
    name = defaultPrinter;
    return !name.empty();
  }
  bool EnumPrinters(std::vector<std::u16string>& names) override {
    names = printers;
    return !enumFails;
  }
  bool ReadSettings(const std::u16string& printer, DEVMODEW& s) override {
    if (std::find(printers.begin(), printers.end(), printer) == printers.end()) return false;
    s = current;
    return true;
  }
  bool MergeSettings(const std::u16string&, DEVMODEW& s) override {
    merged = s;
    return !mergeFails;
  }
};

class ReportPrinting : public ::testing::Test {
 protected:
  void SetUp() override {
    system.printers = {u"Alpha", u"Office", u"Zeta"};
    previous = SetPrintSystem(&system);
  }
  void TearDown() override {
    SetPrintSystem(previous);
    gSendReportToPrinterFunc = nullptr;
  }

  // The settings made for options given as a text, on printer "Office".
  DEVMODEW SettingsFor(const char* text, bool reportLandscape = false) {
    smart_ptr<zsql::I_ZReport> report(new FakeReport("Letter", reportLandscape));
    PrintOptions options = ParsePrintOptions(report, String(text));
    std::unique_ptr<DEVMODEW, void (*)(void*)> dm(CreatePrinterDevMode(u"Office", options), std::free);
    EXPECT_TRUE(dm);
    return dm ? *dm : DEVMODEW{};
  }

  FakePrintSystem system;
  PrintSystem* previous = nullptr;
};

std::string Utf8(const String& s) {
  return s.getBufferUtf8();
}

TEST_F(ReportPrinting, ParseOptions) {
  smart_ptr<zsql::I_ZReport> report(new FakeReport("A4", true));
  PrintOptions options = ParsePrintOptions(report, String(", Copies = 2 ,duplex=yes,,=x, bad ,Paper=Legal,"));
  std::map<std::string, std::string> seen;
  for (auto& [k, v] : options) seen[Utf8(k)] = Utf8(v);
  EXPECT_EQ(seen, (std::map<std::string, std::string>{{"copies", "2"},
                                                      {"duplex", "yes"},
                                                      {"fit-to-page", "no"},
                                                      {"landscape", "yes"},
                                                      {"paper", "Legal"}}));
  EXPECT_TRUE(ParsePrintOptions(nullptr, String("copies=2")).empty());
}

TEST_F(ReportPrinting, SettingsFromOptions) {
  struct Case {
    const char* text;
    bool reportLandscape;
    std::function<void(const DEVMODEW&)> check;
  };
  const std::vector<Case> cases = {
      {"paper=a4", false, [](const DEVMODEW& d) { EXPECT_EQ(d.dmPaperSize, 9); }},
      {"paper=A4", false, [](const DEVMODEW& d) { EXPECT_EQ(d.dmPaperSize, 9); }},
      {"paper=Envelope #10", false, [](const DEVMODEW& d) { EXPECT_EQ(d.dmPaperSize, 20); }},
      {"paper=Papyrus", false, [](const DEVMODEW& d) { EXPECT_EQ(d.dmPaperSize, 77); }},
      {"paper=a4, papersize=5", false, [](const DEVMODEW& d) { EXPECT_EQ(d.dmPaperSize, 5); }},
      {"duplex=yes, landscape=yes", false, [](const DEVMODEW& d) { EXPECT_EQ(d.dmDuplex, 3); }},
      {"duplex=yes, landscape=no", false, [](const DEVMODEW& d) { EXPECT_EQ(d.dmDuplex, 2); }},
      {"duplex=yes", true, [](const DEVMODEW& d) { EXPECT_EQ(d.dmDuplex, 3); }},
      {"duplex=YES", false, [](const DEVMODEW& d) { EXPECT_EQ(d.dmDuplex, 1); }},
      {"paperlength=297.04, paperwidth=210", false,
       [](const DEVMODEW& d) {
         EXPECT_EQ(d.dmPaperLength, 2970);
         EXPECT_EQ(d.dmPaperWidth, 2100);
         EXPECT_EQ(d.dmFields, 0x100u | DM_PAPERLENGTH | DM_PAPERWIDTH);
       }},
      {"color=yes, collate=yes, copies=3, printquality=600, scaling=80, papersource=7", false,
       [](const DEVMODEW& d) {
         EXPECT_EQ(d.dmColor, 2);
         EXPECT_EQ(d.dmCollate, 1);
         EXPECT_EQ(d.dmCopies, 3);
         EXPECT_EQ(d.dmPrintQuality, 600);
         EXPECT_EQ(d.dmScale, 80);
         EXPECT_EQ(d.dmDefaultSource, 7);
         EXPECT_EQ(d.dmFields, 0x100u);
       }},
  };
  system.current.dmPaperSize = 77;
  system.current.dmFields = 0x100;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    c.check(SettingsFor(c.text, c.reportLandscape));
  }
}

TEST_F(ReportPrinting, SettingsFailures) {
  PrintOptions none;
  EXPECT_EQ(CreatePrinterDevMode(nullptr, none), nullptr);
  EXPECT_EQ(CreatePrinterDevMode(u"Nowhere", none), nullptr);
  system.mergeFails = true;
  EXPECT_EQ(CreatePrinterDevMode(u"Office", none), nullptr);
}

TEST_F(ReportPrinting, DefaultPrinterComesFirst) {
  system.defaultPrinter = u"Office";
  auto names = GetPrintersNames();
  ASSERT_EQ(names->get_Count(), 3u);
  EXPECT_EQ(Utf8(names->get_ItemAt(1)), "Office");
  EXPECT_EQ(Utf8(names->get_ItemAt(2)), "Alpha");
  EXPECT_EQ(Utf8(names->get_ItemAt(3)), "Zeta");
  EXPECT_EQ(Utf8(GetDefaultSystemPrinter()), "Office");

  system.enumFails = true;
  EXPECT_EQ(GetPrintersNames()->get_Count(), 0u);
}

TEST_F(ReportPrinting, NoPrintSystemMeansNoPrinters) {
  SetPrintSystem(nullptr);
  EXPECT_EQ(GetPrintersNames()->get_Count(), 0u);
  EXPECT_TRUE(GetDefaultSystemPrinter().isEmpty());
  EXPECT_EQ(CreatePrinterDevMode(u"Office", PrintOptions{}), nullptr);
}

int gHookCalls = 0;
int Hook(smart_ptr<zsql::I_ZReport> report, const String& printer, const String& options, unsigned a,
         unsigned b) {
  ++gHookCalls;
  EXPECT_EQ(report->get_RefsCount(), 3u);  // the caller's, the by-value argument's, this call's
  EXPECT_EQ(printer, "Office");
  EXPECT_EQ(options, "copies=2");
  return int(a * 10 + b);
}

TEST_F(ReportPrinting, SendGoesThroughTheHook) {
  EXPECT_EQ(SendReportToPrinter(nullptr, String("Office"), String(""), 1, 2), 0);
  smart_ptr<zsql::I_ZReport> report(new FakeReport("A4", false));
  try {
    SendReportToPrinter(report, String("Office"), String("copies=2"), 1, 2);
    FAIL();
  } catch (const xFeatureError& e) {
    EXPECT_EQ(e.get_ErrorCode(), ERR_REPORT_PRINTER);
    EXPECT_EQ(Utf8(e.get_Param(1)),
              "You need ZReport library to print locally report from Zarquine Server on Windows");
  }
  gSendReportToPrinterFunc = Hook;
  gHookCalls = 0;
  EXPECT_EQ(SendReportToPrinter(report, String("Office"), String("copies=2"), 4, 2), 42);
  EXPECT_EQ(gHookCalls, 1);
}

}  // namespace
}  // namespace tqr
