// Mail: message composition, the send protocol around the transfer (file
// deletion, refusal of unsafe fields), and real transfers to a small SMTP
// responder on the loopback interface.
#include "zshared/foundation/mail/mail.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "support/temp_folder.h"

namespace tqr {
namespace {

namespace fs = std::filesystem;

// Captures the composed message instead of sending it.
class CapturingMail : public Mail {
 public:
  using Mail::Mail;
  using Mail::Recipients;
  int transfers = 0;
  bool succeed = true;
  std::string message;

 protected:
  bool send_Alg(const std::string& m) override {
    ++transfers;
    message = m;
    return succeed;
  }
};

// A folder of this process's own: several runs of the program may share the
// test folder.
fs::path TempDir() {
  static const test::TempFolder folder;
  return folder.path();
}

fs::path WriteFile(const std::string& name, const std::string& content) {
  fs::path p = TempDir() / name;
  std::ofstream(p, std::ios::binary) << content;
  return p;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0, end;
  while ((end = text.find("\r\n", start)) != std::string::npos) {
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

TEST(Mail, HeaderOnlyMessage) {
  CapturingMail plain("a@x.org", "me@x.org", "smtp://127.0.0.1", 25, false, 5);
  plain.put_Subject("Hi");
  ASSERT_TRUE(plain.send());
  std::vector<std::string> lines = Lines(plain.message);
  ASSERT_EQ(lines.size(), 8u);
  EXPECT_EQ(lines[0], "Subject: Hi");
  EXPECT_EQ(lines[1], "Return-Path: me@x.org");
  EXPECT_EQ(lines[4], "From: me@x.org");
  EXPECT_EQ(lines[5], "X-Mailer: Zarquine Soft");
  EXPECT_EQ(lines[6], "MIME-Version: 1.0");
  EXPECT_EQ(lines[7], "To: a@x.org");

  // Date: "%a, %d %b %Y %H:%M:%S +0000" with English names.
  ASSERT_EQ(lines[3].rfind("Date: ", 0), 0u);
  const std::string date = lines[3].substr(6);
  std::tm tm{};
  const char* rest = strptime(date.c_str(), "%a, %d %b %Y %H:%M:%S", &tm);
  ASSERT_NE(rest, nullptr);
  EXPECT_STREQ(rest, " +0000");
  EXPECT_EQ(date.size(), 31u);
  // Message id: the date's bytes in lower-case hex, two numbers, the domain.
  std::string hex;
  for (unsigned char c : date) {
    char two[3];
    std::snprintf(two, sizeof two, "%02x", c);
    hex += two;
  }
  const std::string prefix = "Message-ID: <" + hex;
  ASSERT_EQ(lines[2].rfind(prefix, 0), 0u);
  std::string tail = lines[2].substr(prefix.size());
  size_t at = tail.find('@');
  ASSERT_NE(at, std::string::npos);
  EXPECT_GE(at, 2u);
  EXPECT_LE(at, 12u);
  EXPECT_EQ(tail.find_first_not_of("0123456789"), at);
  EXPECT_EQ(tail.substr(at + 1), Mail::get_MessageIdDomain() + ">");

  CapturingMail copies("a@x.org", "c@x.org", "b@x.org", "me@x.org", "smtp://127.0.0.1", 25, false, 5);
  ASSERT_TRUE(copies.send());
  lines = Lines(copies.message);
  ASSERT_EQ(lines.size(), 10u);
  EXPECT_EQ(lines[8], "CC: c@x.org");
  EXPECT_EQ(lines[9], "BCC: b@x.org");
}

TEST(Mail, PlainBodyFromTextAndFile) {
  CapturingMail text("a@x.org", "me@x.org", "smtp://h", 25, false, 5);
  text.put_Body("Hello\r\nthere", false);
  ASSERT_TRUE(text.send());
  EXPECT_NE(
      text.message.find("To: a@x.org\r\nContent-Type: text/plain; charset=us-ascii\r\n\r\nHello\r\nthere"),
      std::string::npos);
  EXPECT_EQ(text.message.substr(text.message.size() - 5), "there");

  fs::path body = WriteFile("body.txt", "line one\nlast line\n");
  CapturingMail file("a@x.org", "me@x.org", "smtp://h", 25, false, 5);
  file.put_Body(body.string(), true);
  ASSERT_TRUE(file.send());
  EXPECT_EQ(file.message.substr(file.message.size() - 19), "line one\nlast line\n");
  // The body file is gone and the mail cannot go out again without it.
  EXPECT_FALSE(fs::exists(body));
  EXPECT_FALSE(file.send());
  EXPECT_EQ(file.transfers, 1);
}

TEST(Mail, FilesStayWhenTheTransferFails) {
  fs::path body = WriteFile("kept.txt", "x");
  CapturingMail m("a@x.org", "me@x.org", "smtp://h", 25, false, 5);
  m.put_Body(body.string(), true);
  m.succeed = false;
  EXPECT_FALSE(m.send());
  EXPECT_TRUE(fs::exists(body));
  m.succeed = true;
  EXPECT_TRUE(m.send());  // still sendable after a failure
  EXPECT_FALSE(fs::exists(body));
}

TEST(Mail, MultipartWithAttachments) {
  std::string bytes(58, '\0');
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = char(i * 5);
  fs::path file = WriteFile("att.bin", bytes);

  CapturingMail m("a@x.org", "me@x.org", "smtp://h", 25, false, 5);
  m.put_Body("Body text", false);
  m.put_Attachment("QUJD", "", false);
  m.put_Attachment(file.string(), "data.bin", true);
  m.put_Attachment(TempDir().string() + "/missing.bin", "gone.bin", true);
  ASSERT_TRUE(m.send());
  const std::string& msg = m.message;

  const std::string boundary = "--------------000407030207070300090807";
  EXPECT_NE(
      msg.find("Content-Type: multipart/mixed;\r\n boundary=\"------------000407030207070300090807\"\r\n\r\n"
               "This is a multi-part message in MIME format.\r\n" +
               boundary +
               "\r\n"
               "Content-Type: text/plain; charset=UTF-8; format=flowed\r\n"
               "Content-Transfer-Encoding: 8bit\r\n\r\nBody text\r\n"),
      std::string::npos);
  EXPECT_NE(msg.find("\r\n" + boundary +
                     "\r\nContent-Type: application/octet-stream;\r\n name=\"file\"\r\n"
                     "Content-Transfer-Encoding: base64\r\nContent-Disposition: attachment;\r\n"
                     " filename=\"file\"\r\n\r\nQUJD\r\n" +
                     boundary + "\r\n"),
            std::string::npos);
  // 58 bytes: 76 characters, CR LF, then four more.
  size_t at = msg.find("filename=\"data.bin\"\r\n\r\n");
  ASSERT_NE(at, std::string::npos);
  std::string encoded = msg.substr(at + 23, 76 + 2 + 4);
  EXPECT_EQ(encoded.substr(76, 2), "\r\n");
  EXPECT_EQ(encoded.substr(80, 2), "==");
  // An unreadable file leaves its part empty; the message still ends with the closing boundary.
  EXPECT_NE(msg.find("filename=\"gone.bin\"\r\n\r\n\r\n" + boundary + "--\r\n"), std::string::npos);
  EXPECT_EQ(msg.substr(msg.size() - boundary.size() - 4), boundary + "--\r\n");
  EXPECT_FALSE(fs::exists(file));
  EXPECT_FALSE(m.send());
}

TEST(Mail, RecipientsAreSplitAndTrimmed) {
  CapturingMail m("a@x.org, b@x.org ,", "", " c@x.org", "me@x.org", "smtp://h", 25, false, 5);
  EXPECT_EQ(m.Recipients(), (std::vector<std::string>{"a@x.org", "b@x.org", "c@x.org"}));
}

TEST(Mail, FieldsWithLineBreaksAreRefused) {
  struct Case {
    const char* name;
    std::function<void(Mail&)> spoil;
  };
  const std::vector<Case> cases = {
      {"subject", [](Mail& m) { m.put_Subject("Hi\r\nBcc: victim@x.org"); }},
      {"attachment name", [](Mail& m) { m.put_Attachment("QQ==", "a\nContent-Type: text/html", false); }},
      {"quote in name", [](Mail& m) { m.put_Attachment("QQ==", "a\"b", false); }},
      {"to", [](Mail& m) { m = CapturingMail("a@x.org\r\nX: y", "me@x.org", "smtp://h", 25, false, 5); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CapturingMail m("a@x.org", "me@x.org", "smtp://h", 25, false, 5);
    c.spoil(m);
    EXPECT_FALSE(m.send());
    EXPECT_EQ(m.transfers, 0);
    EXPECT_FALSE(m.get_mail_error().empty());
  }
}

// A one-connection SMTP server on 127.0.0.1 that accepts everything it is sent
// and offers no extension (in particular no STARTTLS).
class SmtpResponder {
 public:
  SmtpResponder() {
    mListen = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(mListen, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    getsockname(mListen, reinterpret_cast<sockaddr*>(&addr), &len);
    mPort = ntohs(addr.sin_port);
    listen(mListen, 1);
    mThread = std::thread([this] { Serve(); });
  }
  ~SmtpResponder() { finish(); }
  // Ends the conversation; commands and data may be read afterwards.
  void finish() {
    if (!mThread.joinable()) return;
    shutdown(mListen, SHUT_RDWR);
    close(mListen);
    mThread.join();
  }
  int port() const { return mPort; }
  std::vector<std::string> commands;
  std::string data;

 private:
  void Serve() {
    int c = accept(mListen, nullptr, nullptr);
    if (c < 0) return;
    timeval tv{5, 0};
    setsockopt(c, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    Say(c, "220 localhost ready\r\n");
    std::string buf;
    bool inData = false;
    char chunk[4096];
    for (;;) {
      ssize_t n = recv(c, chunk, sizeof chunk, 0);
      if (n <= 0) break;
      buf.append(chunk, size_t(n));
      size_t eol;
      while (!buf.empty()) {
        if (inData) {
          size_t end = buf.find("\r\n.\r\n");
          if (end == std::string::npos) break;
          data = buf.substr(0, end + 2);
          buf.erase(0, end + 5);
          inData = false;
          Say(c, "250 queued\r\n");
          continue;
        }
        if ((eol = buf.find("\r\n")) == std::string::npos) break;
        std::string line = buf.substr(0, eol);
        buf.erase(0, eol + 2);
        commands.push_back(line);
        if (line.rfind("EHLO", 0) == 0)
          Say(c, "250-localhost\r\n250 SIZE 1000000\r\n");
        else if (line == "DATA") {
          Say(c, "354 go on\r\n");
          inData = true;
        } else if (line == "QUIT") {
          Say(c, "221 bye\r\n");
          close(c);
          return;
        } else
          Say(c, "250 ok\r\n");
      }
    }
    close(c);
  }
  static void Say(int c, const std::string& s) { ::send(c, s.data(), s.size(), MSG_NOSIGNAL); }

  int mListen = -1;
  int mPort = 0;
  std::thread mThread;
};

TEST(Mail, SendsToAnSmtpServer) {
  SmtpResponder server;
  Mail m("a@x.org, b@x.org", "me@x.org", "smtp://127.0.0.1", server.port(), true, 10);
  m.put_Subject("Greetings");
  m.put_Body("Hello\r\n.hidden dot\r\n", false);
  ASSERT_TRUE(m.send()) << m.get_mail_error();
  EXPECT_EQ(m.get_LastResult(), 0);
  server.finish();
  // TLS was only asked for, the server offers none, and no login is given: the mail goes out.
  std::vector<std::string> rcpt;
  for (const std::string& c : server.commands)
    if (c.rfind("RCPT TO:", 0) == 0) rcpt.push_back(c);
  EXPECT_EQ(rcpt, (std::vector<std::string>{"RCPT TO:<a@x.org>", "RCPT TO:<b@x.org>"}));
  EXPECT_NE(server.data.find("Subject: Greetings\r\n"), std::string::npos);
  EXPECT_NE(server.data.find("\r\n..hidden dot\r\n"), std::string::npos);  // dot-stuffed on the wire
}

TEST(Mail, LoginIsNeverSentWithoutTls) {
  SmtpResponder server;
  Mail m("a@x.org", "me@x.org", "smtp://127.0.0.1", server.port(), false, 10);
  m.put_AuthInfo("user", "secret");
  EXPECT_FALSE(m.send());
  EXPECT_NE(m.get_LastResult(), 0);
  server.finish();
  for (const std::string& c : server.commands) {
    EXPECT_EQ(c.find("AUTH"), std::string::npos);
    EXPECT_EQ(c.rfind("MAIL", 0), std::string::npos);
  }
}

TEST(Mail, UnreachableServerReportsCurlText) {
  Mail m("a@x.org", "me@x.org", "smtp://127.0.0.1", 1, false, 5);
  EXPECT_FALSE(m.send());
  EXPECT_EQ(m.get_LastResult(), 7);  // could not connect
  EXPECT_FALSE(m.get_mail_error().empty());
}

}  // namespace
}  // namespace tqr
