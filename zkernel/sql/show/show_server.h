// The SHOW statements about the process and the server rather than one
// database: DATABASES and PROJECTS (the open ones), CHANNELS, BACKUPS,
// CONNECTIONS, LOGS and LOG, USERS (of the master database), and
// PROCEDURES. Server data comes through the calling connection's client
// handler; a thread without one is a local program.
#pragma once

#include <cstdint>

#include "zkernel/sql/show/node_show.h"

namespace tqr::zsql {

#define TQR_SHOW_PLAIN(Class)                                                       \
  class Class final : public Node_Show {                                            \
   public:                                                                          \
    Class() = default;                                                              \
    smart_ptr<I_Node> Clone() const override { return new Class(*this); }           \
                                                                                    \
   protected:                                                                       \
    void PrintTitle(I_OStream& stream) override;                                    \
    void CreateResult(SqlEnvironment& environment, Node_Explain* explain) override; \
                                                                                    \
   private:                                                                         \
    Class(Class const& other) : I_Unknown(other), Node_Show(other) {}               \
  };

// Every notification channel, and whether the calling client subscribed.
TQR_SHOW_PLAIN(Node_Show_Channels)
// Local mode: xFeatureError "Local mode". The server keeps its backups.
TQR_SHOW_PLAIN(Node_Show_Backups)
// Local mode: xFeatureError "SHOW CONNECTIONS"; not an administrator:
// xConnectionError ERR_CONNECTION_OPERATION_REFUSED.
TQR_SHOW_PLAIN(Node_Show_Connections)
// Local mode and other users than administrators: the columns, no row.
TQR_SHOW_PLAIN(Node_Show_Logs)
// The table "sysuser" of the statement's database: the master database's.
TQR_SHOW_PLAIN(Node_Show_Users)

#undef TQR_SHOW_PLAIN

class Node_Show_Databases : public Node_Show {
 public:
  Node_Show_Databases() = default;
  smart_ptr<I_Node> Clone() const override { return new Node_Show_Databases(*this); }

 protected:
  explicit Node_Show_Databases(bool projects) : mProjects(projects) {}
  Node_Show_Databases(Node_Show_Databases const& other)
      : I_Unknown(other), Node_Show(other), mProjects(other.mProjects) {}
  void PrintTitle(I_OStream& stream) override;
  void CreateResult(SqlEnvironment& environment, Node_Explain* explain) override;

  bool mProjects = false;
};

class Node_Show_Projects final : public Node_Show_Databases {
 public:
  Node_Show_Projects() : Node_Show_Databases(true) {}
  smart_ptr<I_Node> Clone() const override { return new Node_Show_Projects(*this); }

 protected:
  void PrintTitle(I_OStream& stream) override;

 private:
  Node_Show_Projects(Node_Show_Projects const& other) : I_Unknown(other), Node_Show_Databases(other) {}
};

// SHOW [SERVER] LOG chunk [, offset] [FROM START | END] [FOR 'name'].
class Node_Show_Log final : public Node_Show {
 public:
  Node_Show_Log(String name, uint64_t chunk, uint64_t offset, bool fromEnd)
      : mLogName(std::move(name)), mChunk(chunk), mOffset(offset), mFromEnd(fromEnd) {}
  smart_ptr<I_Node> Clone() const override { return new Node_Show_Log(*this); }

  String mLogName;
  uint64_t mChunk;
  uint64_t mOffset;
  bool mFromEnd;

 protected:
  void PrintTitle(I_OStream& stream) override;
  void CreateResult(SqlEnvironment& environment, Node_Explain* explain) override;

 private:
  Node_Show_Log(Node_Show_Log const& other)
      : I_Unknown(other),
        Node_Show(other),
        mLogName(other.mLogName),
        mChunk(other.mChunk),
        mOffset(other.mOffset),
        mFromEnd(other.mFromEnd) {}
};

// SHOW GRANTS [FOR 'user' | CURRENT_USER]: the privileges the master
// database's "sysprivilege" keeps, of one user or of all.
class Node_Show_User_Privileges final : public Node_Show {
 public:
  enum EUser : int32_t { kAllUsers = 0, kNamedUser = 1, kCurrentUser = 2 };
  Node_Show_User_Privileges(EUser user, String name) : mUser(user), mUserName(std::move(name)) {}
  smart_ptr<I_Node> Clone() const override { return new Node_Show_User_Privileges(*this); }

  EUser mUser;
  String mUserName;

 protected:
  void PrintTitle(I_OStream& stream) override;
  void CreateResult(SqlEnvironment& environment, Node_Explain* explain) override;

 private:
  Node_Show_User_Privileges(Node_Show_User_Privileges const& other)
      : I_Unknown(other), Node_Show(other), mUser(other.mUser), mUserName(other.mUserName) {}
};

// The database's stored procedures and functions with their definitions;
// with ALL, first every built-in function and aggregate, then the database's
// own procedures, aggregates and registered functions, with signatures.
class Node_Show_Procedures final : public Node_Show {
 public:
  Node_Show_Procedures(bool all, String database) : mAll(all), mDatabaseName(std::move(database)) {}
  smart_ptr<I_Node> Clone() const override { return new Node_Show_Procedures(*this); }

  bool mAll;
  String mDatabaseName;

 protected:
  void PrintTitle(I_OStream& stream) override;
  void CreateResult(SqlEnvironment& environment, Node_Explain* explain) override;

 private:
  Node_Show_Procedures(Node_Show_Procedures const& other)
      : I_Unknown(other), Node_Show(other), mAll(other.mAll), mDatabaseName(other.mDatabaseName) {}
};

}  // namespace tqr::zsql
