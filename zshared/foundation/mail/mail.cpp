#include "zshared/foundation/mail/mail.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <mutex>
#include <random>
#include <sstream>

#include "zshared/foundation/encoding/base64.h"

namespace tqr {

namespace {

constexpr const char* kBoundary = "------------000407030207070300090807";

std::mutex gDomainLock;
std::string gDomain = "mail.zarquine.local";

std::string Text(const char* s) {
  return s ? s : "";
}

bool ReadFile(const std::string& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream buf;
  buf << in.rdbuf();
  if (in.bad()) return false;
  out = buf.str();
  return true;
}

// The current time in UTC as "%a, %d %b %Y %H:%M:%S +0000", with English names
// whatever the process locale.
std::string DateText() {
  static constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char text[64];
  std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d +0000", kDays[utc.tm_wday % 7],
                utc.tm_mday, kMonths[utc.tm_mon % 12], utc.tm_year + 1900, utc.tm_hour, utc.tm_min,
                utc.tm_sec);
  return text;
}

std::string MessageId(const std::string& date) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string id;
  for (unsigned char c : date) {
    id += kHex[c >> 4];
    id += kHex[c & 0xF];
  }
  std::random_device device;
  std::mt19937 rng(device());
  std::uniform_int_distribution<int> pick(1, 100000);
  id += std::to_string(pick(rng));
  id += std::to_string(pick(rng));
  return id + "@" + Mail::get_MessageIdDomain();
}

std::string Trim(const std::string& s) {
  const char* ws = " \t";
  size_t b = s.find_first_not_of(ws);
  if (b == std::string::npos) return {};
  return s.substr(b, s.find_last_not_of(ws) - b + 1);
}

bool HasLineBreak(const std::string& s) {
  return s.find_first_of(std::string("\r\n\0", 3)) != std::string::npos;
}

struct Upload {
  const std::string* text;
  size_t pos;
};

size_t ReadMessage(char* buffer, size_t size, size_t count, void* user) {
  auto* up = static_cast<Upload*>(user);
  size_t room = size * count;
  size_t n = std::min(room, up->text->size() - up->pos);
  std::memcpy(buffer, up->text->data() + up->pos, n);
  up->pos += n;
  return n;
}

}  // namespace

Mail::Mail(const char* to, const char* from, const char* serverUrl, int port, bool tls, int timeoutSeconds)
    : Mail(to, "", "", from, serverUrl, port, tls, timeoutSeconds) {}

Mail::Mail(const char* to, const char* cc, const char* bcc, const char* from, const char* serverUrl, int port,
           bool tls, int timeoutSeconds)
    : mTo(Text(to)),
      mCc(Text(cc)),
      mBcc(Text(bcc)),
      mFrom(Text(from)),
      mServerUrl(Text(serverUrl)),
      mPort(port),
      mTls(tls),
      mTimeout(timeoutSeconds) {}

void Mail::put_AuthInfo(const std::string& user, const std::string& password) {
  mUser = user;
  mPassword = password;
}

void Mail::put_Subject(const std::string& subject) {
  mSubject = subject;
}

void Mail::put_Body(const std::string& body, bool isFile) {
  mBody = body;
  mBodyIsFile = isFile;
}

void Mail::put_Attachment(const std::string& data, const std::string& name, bool isFile) {
  mAttachments.push_back({data, name, isFile});
}

void Mail::put_MessageIdDomain(const std::string& domain) {
  std::lock_guard<std::mutex> guard(gDomainLock);
  gDomain = domain;
}

std::string Mail::get_MessageIdDomain() {
  std::lock_guard<std::mutex> guard(gDomainLock);
  return gDomain;
}

std::string Mail::get_mail_header() const {
  const std::string date = DateText();
  std::string h;
  h += "Subject: " + mSubject + "\r\n";
  h += "Return-Path: " + mFrom + "\r\n";
  h += "Message-ID: <" + MessageId(date) + ">\r\n";
  h += "Date: " + date + "\r\n";
  h += "From: " + mFrom + "\r\n";
  h += "X-Mailer: Zarquine Soft\r\n";
  h += "MIME-Version: 1.0\r\n";
  h += "To: " + mTo + "\r\n";
  if (!mCc.empty()) h += "CC: " + mCc + "\r\n";
  if (!mBcc.empty()) h += "BCC: " + mBcc + "\r\n";
  return h;
}

std::string Mail::PrepareBody(bool withHeader) const {
  if (mBody.empty()) return {};
  std::string text;
  if (withHeader) text = "Content-Type: text/plain; charset=us-ascii\r\n\r\n";
  if (!mBodyIsFile) return text + mBody;
  std::string content;
  if (ReadFile(mBody, content)) text += content;
  return text;
}

std::string Mail::PrepareAttachments() const {
  std::string m;
  m += std::string("Content-Type: multipart/mixed;\r\n boundary=\"") + kBoundary + "\"\r\n\r\n";
  m += "This is a multi-part message in MIME format.\r\n";
  m += std::string("--") + kBoundary + "\r\n";
  m += "Content-Type: text/plain; charset=UTF-8; format=flowed\r\n";
  m += "Content-Transfer-Encoding: 8bit\r\n\r\n";
  m += PrepareBody(false);
  m += "\r\n";
  for (const Attachment& a : mAttachments) {
    const std::string name = a.name.empty() ? "file" : a.name;
    m += std::string("\r\n--") + kBoundary + "\r\n";
    m += "Content-Type: application/octet-stream;\r\n name=\"" + name + "\"\r\n";
    m += "Content-Transfer-Encoding: base64\r\n";
    m += "Content-Disposition: attachment;\r\n filename=\"" + name + "\"\r\n\r\n";
    if (a.isFile) {
      std::string content;
      if (ReadFile(a.data, content) && content.size() <= UINT32_MAX)
        m += DataToBase64AsStdString(content.data(), uint32_t(content.size()), true);
    } else {
      m += a.data;
    }
  }
  m += std::string("\r\n--") + kBoundary + "--\r\n";
  return m;
}

std::vector<std::string> Mail::Recipients() const {
  std::vector<std::string> list;
  for (const std::string* field : {&mTo, &mCc, &mBcc}) {
    std::istringstream in(*field);
    std::string piece;
    while (std::getline(in, piece, ',')) {
      piece = Trim(piece);
      if (!piece.empty()) list.push_back(piece);
    }
  }
  return list;
}

bool Mail::HeaderFieldsAreSafe() const {
  for (const std::string* f : {&mTo, &mCc, &mBcc, &mFrom, &mSubject, &mUser, &mPassword})
    if (HasLineBreak(*f)) return false;
  for (const Attachment& a : mAttachments)
    if (HasLineBreak(a.name) || a.name.find('"') != std::string::npos) return false;
  return true;
}

bool Mail::send() {
  if (!mSendable) return false;
  if (!HeaderFieldsAreSafe()) {
    mLastResult = CURLE_BAD_FUNCTION_ARGUMENT;
    return false;
  }
  std::string message = get_mail_header();
  message += mAttachments.empty() ? PrepareBody(true) : PrepareAttachments();
  if (!send_Alg(message)) return false;

  if (mBodyIsFile) {
    std::remove(mBody.c_str());
    mSendable = false;
  }
  for (const Attachment& a : mAttachments) {
    if (a.isFile) {
      std::remove(a.data.c_str());
      mSendable = false;
    }
  }
  return true;
}

bool Mail::send_Alg(const std::string& message) {
  mLastResult = CURLE_SEND_ERROR;
  CURL* curl = curl_easy_init();
  if (!curl) return false;

  curl_slist* recipients = nullptr;
  for (const std::string& r : Recipients()) recipients = curl_slist_append(recipients, r.c_str());

  Upload upload{&message, 0};
  curl_easy_setopt(curl, CURLOPT_URL, mServerUrl.c_str());
  curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
  curl_easy_setopt(curl, CURLOPT_NETRC, long(CURL_NETRC_IGNORED));
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 50L);
  curl_easy_setopt(curl, CURLOPT_MAIL_FROM, mFrom.c_str());
  curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, recipients);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, long(mTimeout));
  curl_easy_setopt(curl, CURLOPT_PORT, long(mPort));
  // A login never goes out in clear: with credentials TLS is required, not merely tried.
  const bool login = !mUser.empty();
  if (mTls || login) {
    curl_easy_setopt(curl, CURLOPT_USE_SSL, long(login ? CURLUSESSL_ALL : CURLUSESSL_TRY));
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(curl, CURLOPT_SSLVERSION, long(CURL_SSLVERSION_DEFAULT));
    curl_easy_setopt(curl, CURLOPT_SSL_SESSIONID_CACHE, 1L);
  }
  if (login) {
    curl_easy_setopt(curl, CURLOPT_USERNAME, mUser.c_str());
    curl_easy_setopt(curl, CURLOPT_PASSWORD, mPassword.c_str());
  }
  curl_easy_setopt(curl, CURLOPT_READFUNCTION, ReadMessage);
  curl_easy_setopt(curl, CURLOPT_READDATA, &upload);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);

  mLastResult = curl_easy_perform(curl);
  curl_easy_cleanup(curl);
  curl_slist_free_all(recipients);
  return mLastResult == CURLE_OK;
}

std::string Mail::get_mail_error() const {
  return curl_easy_strerror(CURLcode(mLastResult));
}

}  // namespace tqr
