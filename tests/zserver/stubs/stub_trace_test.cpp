// The call and error lines of remote calls on the reactor's log: their form,
// the priority mask that lets them through, and texts that stay texts.
#include "zserver/stubs/stub_trace.h"

#include <ace/Log_Msg.h>
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "support/kernel_strings.h"
#include "zshared/foundation/strings/string.h"

namespace tqr {
namespace stub_trace_test {
namespace {

// The log's lines of this thread go to a string, under the process mask
// given; everything is as it was afterwards.
class StCapturedLog {
 public:
  explicit StCapturedLog(u_long mask)
      : mOldMask(ACE_LOG_MSG->priority_mask(ACE_Log_Msg::PROCESS)),
        mOldStream(ACE_LOG_MSG->msg_ostream()),
        mOldFlags(ACE_LOG_MSG->flags()) {
    ACE_LOG_MSG->priority_mask(mask, ACE_Log_Msg::PROCESS);
    ACE_LOG_MSG->msg_ostream(&mOut);
    ACE_LOG_MSG->clr_flags(ACE_Log_Msg::STDERR | ACE_Log_Msg::SYSLOG | ACE_Log_Msg::LOGGER);
    ACE_LOG_MSG->set_flags(ACE_Log_Msg::OSTREAM);
  }
  ~StCapturedLog() {
    ACE_LOG_MSG->clr_flags(ACE_LOG_MSG->flags());
    ACE_LOG_MSG->set_flags(mOldFlags);
    ACE_LOG_MSG->msg_ostream(mOldStream);
    ACE_LOG_MSG->priority_mask(mOldMask, ACE_Log_Msg::PROCESS);
  }
  StCapturedLog(const StCapturedLog&) = delete;
  StCapturedLog& operator=(const StCapturedLog&) = delete;
  std::string Text() const { return mOut.str(); }

 private:
  u_long mOldMask;
  ACE_OSTREAM_TYPE* mOldStream;
  u_long mOldFlags;
  std::ostringstream mOut;
};

bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

TEST(StubTrace, LinesFollowTheProcessMask) {
  test::UseKernelStrings();
  struct Case {
    const char* name;
    u_long mask;
    bool calls;
    bool errors;
  };
  const Case cases[] = {{"notice and error", LM_NOTICE | LM_ERROR, true, true},
                        {"error alone", LM_ERROR, false, true},
                        {"notice alone", LM_NOTICE, true, false},
                        {"nothing", 0, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string call;
    std::string wrong;
    {
      StCapturedLog log(c.mask);
      EXPECT_EQ(IsCallTraceEnabled(), c.calls);
      WriteCallTrace(7, "I_Database", String(u"base"), "put_Mode");
      call = log.Text();
    }
    {
      StCapturedLog log(c.mask);
      WriteWrongRequest(12);
      wrong = log.Text();
    }
    if (c.calls) {
      EXPECT_TRUE(EndsWith(call, "(UID 7) I_Database 'base' put_Mode.\n")) << call;
      EXPECT_NE(call.find(" (TID "), std::string::npos) << call;
    } else {
      EXPECT_EQ(call, "");
    }
    if (c.errors)
      EXPECT_TRUE(EndsWith(wrong, "(UID 12) ERROR: Wrong request\n")) << wrong;
    else
      EXPECT_EQ(wrong, "");
  }
}

TEST(StubTrace, NamesAndTextsCannotSteerTheLine) {
  test::UseKernelStrings();
  StCapturedLog log(LM_NOTICE);
  WriteCallTrace(3, "I_Encryptable", String(u" "), "Encrypt");
  WriteCallTrace(3, "I_Table", String(u"t%s%d%n"), "SqlExecute 'SELECT 100%' ");
  const std::string text = log.Text();
  EXPECT_NE(text.find("(UID 3) I_Encryptable ' ' Encrypt.\n"), std::string::npos) << text;
  EXPECT_TRUE(EndsWith(text, "(UID 3) I_Table 't%s%d%n' SqlExecute 'SELECT 100%' .\n")) << text;
}

}  // namespace
}  // namespace stub_trace_test
}  // namespace tqr
