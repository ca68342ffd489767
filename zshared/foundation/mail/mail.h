// One e-mail message (plain text, or MIME multipart with attachments) and its
// transfer to an SMTP server through libcurl. Nothing throws: send reports by
// its result and keeps libcurl's code for get_mail_error.
//
// Safety: a login is only sent over TLS (the transfer fails when the server
// cannot do TLS), header fields and recipients holding CR, LF or NUL are
// refused before anything is sent, and no .netrc file is consulted.
#pragma once

#include <string>
#include <vector>

namespace tqr {

class Mail {
 public:
  Mail(const char* to, const char* from, const char* serverUrl, int port, bool tls, int timeoutSeconds);
  Mail(const char* to, const char* cc, const char* bcc, const char* from, const char* serverUrl, int port,
       bool tls, int timeoutSeconds);
  virtual ~Mail() = default;
  Mail(const Mail&) = default;
  Mail& operator=(const Mail&) = default;

  void put_AuthInfo(const std::string& user, const std::string& password);
  void put_Subject(const std::string& subject);
  // isFile: body names a file holding the text, deleted after a successful send.
  void put_Body(const std::string& body, bool isFile);
  // data: Base64 text, or (isFile) the path of a file to encode and delete after a successful send.
  // An empty name is shown as "file".
  void put_Attachment(const std::string& data, const std::string& name, bool isFile);

  // True when the server accepted the message.
  bool send();
  // libcurl's text for the last result code.
  std::string get_mail_error() const;
  int get_LastResult() const { return mLastResult; }

  // The domain written after the at sign of message ids.
  static void put_MessageIdDomain(const std::string& domain);
  static std::string get_MessageIdDomain();

 protected:
  std::string get_mail_header() const;
  std::string PrepareBody(bool withHeader) const;
  std::string PrepareAttachments() const;
  // Hands the composed message to the server; sets the last result.
  virtual bool send_Alg(const std::string& message);

  // The recipients of to, cc and bcc in that order, trimmed, empty pieces left out.
  std::vector<std::string> Recipients() const;

 private:
  struct Attachment {
    std::string data;
    std::string name;
    bool isFile = false;
  };

  bool HeaderFieldsAreSafe() const;

  bool mSendable = true;
  std::string mTo;
  std::string mCc;
  std::string mBcc;
  std::string mFrom;
  std::string mServerUrl;
  int mPort = 0;
  bool mTls = false;
  int mTimeout = 0;
  std::string mUser;
  std::string mPassword;
  std::string mSubject;
  std::string mBody;
  bool mBodyIsFile = false;
  std::vector<Attachment> mAttachments;
  int mLastResult = 0;
};

}  // namespace tqr
