// zcli's interactive console on a pseudo-terminal: the line editor's keys,
// multi-line statements, the history, Ctrl-C while typing and while a
// statement runs, and the terminal's modes afterwards.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "support/pseudo_terminal.h"
#include "support/temp_folder.h"

namespace tqr::test {
namespace {

using namespace std::chrono_literals;

constexpr char const* kPrompt = "zcli> ";
constexpr char const* kMore = "   -> ";
constexpr char const* kUp = "\x1b[A";
constexpr char const* kDown = "\x1b[B";
constexpr char const* kLeft = "\x1b[D";
constexpr char const* kRight = "\x1b[C";
constexpr char const* kHome = "\x1b[H";
constexpr char const* kEnd = "\x1b[F";
constexpr char const* kDelete = "\x1b[3~";

class Console : public testing::Test {
 protected:
  Console()
      : mTerminal(ZCLI_PROGRAM, {"--database=db.zdb", "--create=true", "--format=csv"}, {}, mFolder.path()) {}

  // Waits for the fresh prompt, then types the keys.
  void atPrompt(std::string const& keys) {
    ASSERT_TRUE(mTerminal.waitFor(kPrompt)) << mTerminal.output();
    mTerminal.type(keys);
  }
  void expectShown(std::string const& text) {
    EXPECT_TRUE(mTerminal.waitFor(text)) << text << "\n--- screen:\n" << mTerminal.output();
  }
  void leave() {
    atPrompt("exit\r");
    EXPECT_EQ(mTerminal.waitExit(), 0) << mTerminal.output();
  }

  TempFolder mFolder;
  PseudoTerminal mTerminal;
};

TEST_F(Console, AStatementOverSeveralLinesRunsOnce) {
  atPrompt("SELECT 1 AS a,\r");
  ASSERT_TRUE(mTerminal.waitFor(kMore)) << mTerminal.output();
  mTerminal.type("2 AS b\r");
  ASSERT_TRUE(mTerminal.waitFor(kMore)) << mTerminal.output();
  mTerminal.type(";\r");
  expectShown("a,b\r\n1,2\r\n");
  leave();
}

TEST_F(Console, ShiftEnterInTheLineStartsAContinuationLine) {
  // Alt+Enter, the CSI u report and the xterm report all stand for Shift+Enter.
  for (std::string shiftEnter : {"\x1b\r", "\x1b[13;2u", "\x1b[27;2;13~"}) {
    SCOPED_TRACE(shiftEnter.substr(1));
    atPrompt("SELECT 3 AS c," + shiftEnter);
    expectShown(std::string("\r\n") + kMore);
    mTerminal.type("4 AS d;\r");
    expectShown("c,d\r\n3,4\r\n");
  }
  leave();
}

TEST_F(Console, UpAndDownRecallStatementsAndTheTypedLine) {
  atPrompt("SELECT 11 AS x;\r");
  expectShown("x\r\n11\r\n");
  atPrompt(std::string("SELECT 5") + kUp);
  expectShown("SELECT 11 AS x;");
  mTerminal.type(kDown);
  mTerminal.type(" AS y;\r");
  expectShown("y\r\n5\r\n");
  atPrompt(std::string(kUp) + kUp + "\r");  // the older of the two
  expectShown("x\r\n11\r\n");
  leave();
}

TEST_F(Console, CursorKeysEditInsideTheLine) {
  atPrompt(std::string("ELECT 7 AS hh;") + kHome + "S" + kEnd + kLeft + kLeft + kDelete + ";\r");
  expectShown("h\r\n7\r\n");
  // Backspace takes a character outside the basic plane in one step.
  atPrompt(
      "SELECT 'a\xF0\x9F\x98\x80\x7f"
      "b' AS e;\r");
  expectShown("e\r\nab\r\n");
  leave();
}

// Typed at the end, the text is written as it comes; a cursor key redraws.
TEST_F(Console, RedrawShowsThePromptAndPutsTheCursorAfterTheText) {
  atPrompt("ab");
  expectShown("ab");
  mTerminal.type(kLeft);
  expectShown("\r\x1b[Jzcli> ab\r\x1b[7C");
  mTerminal.type(kEnd);
  expectShown("\r\x1b[Jzcli> ab\r\x1b[8C");
  mTerminal.type("\x03");
  leave();
}

// The terminal is 80 columns wide: a longer line takes two of its rows, and
// a redraw goes back to the first of them instead of repeating the prompt.
TEST_F(Console, ALineLongerThanTheTerminalIsRedrawnFromItsFirstRow) {
  std::string const text = "SELECT '" + std::string(80, 'x') + "' AS w;";
  atPrompt(text);
  expectShown(text);
  mTerminal.type(kHome);
  expectShown("\r\x1b[1A\x1b[Jzcli> " + text + "\x1b[1A\r\x1b[6C");
  mTerminal.type(kEnd);
  expectShown("\r\x1b[Jzcli> " + text + "\r\x1b[21C");  // 6 + 95 characters: row 2, column 21
  mTerminal.type("\r");
  expectShown("w\r\n" + std::string(80, 'x') + "\r\n");
  leave();
}

// Every redraw writes the whole line: a pasted statement is drawn once the
// keys that wait have been read, not after each of them.
TEST_F(Console, APastedStatementIsDrawnOnceItsKeysAreRead) {
  std::string const value(3000, 'p');
  std::string const text = "SELECT '" + value + "' AS pasted;";
  ASSERT_TRUE(mTerminal.waitFor(kPrompt)) << mTerminal.output();
  size_t const before = mTerminal.output().size();
  mTerminal.type(text + "\r");
  expectShown("pasted\r\n" + value + "\r\n");
  EXPECT_LT(mTerminal.output().size() - before, 20 * text.size()) << "the line was drawn after every key";
  leave();
}

// A long paste reaches the console in pieces, with pauses between them: each
// piece is written once, not the whole line again after every pause.
TEST_F(Console, APasteInPiecesIsWrittenOnce) {
  std::string value;
  std::vector<std::string> pieces;
  for (int piece = 0; piece < 200; ++piece) {
    pieces.push_back(std::string(1000, 'q') + "<" + std::to_string(piece) + ">");
    value += pieces.back();
  }
  pieces.front() = "SELECT '" + pieces.front();
  pieces.back() += "' AS pasted;";
  ASSERT_TRUE(mTerminal.waitFor(kPrompt)) << mTerminal.output();
  size_t const before = mTerminal.output().size();
  for (std::string const& piece : pieces) {
    mTerminal.type(piece);
    // Shown once the console has read the piece and found no more input.
    ASSERT_TRUE(mTerminal.waitFor(piece.substr(piece.size() - 20))) << piece.substr(piece.size() - 20);
  }
  size_t const echoed = mTerminal.output().size() - before;
  mTerminal.type("\r");
  expectShown("pasted\r\n" + value + "\r\n");
  EXPECT_LT(echoed, 2 * value.size()) << "the line was written again after pauses";
  leave();
}

// Keys that arrive together are read together: what follows the end of a
// line, or a Ctrl-C, is the start of the next line, also when the line
// before runs a statement first.
TEST_F(Console, KeysAfterTheEndOfALineStartTheNextOne) {
  struct Case {
    char const* name;
    std::string keys;
    std::vector<std::string> shown;
  } const cases[] = {
      {"two statements", "SELECT 1 AS a;\rSELECT 2 AS b;\r", {"a\r\n1\r\n", "b\r\n2\r\n"}},
      {"a continuation line and keys",
       std::string("SELECT 3 AS c,\r4 AS d") + kLeft + kEnd + ";\r",
       {"c,d\r\n3,4\r\n"}},
      {"ctrl-c then a statement", "SELECT 5 AS e\x03SELECT 6 AS f;\r", {"f\r\n6\r\n"}},
      {"a statement then ctrl-c",
       "SELECT 7 AS g;\rSELECT 8 AS h\x03SELECT 9 AS i;\r",
       {"g\r\n7\r\n", "i\r\n9\r\n"}},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    atPrompt(c.keys);
    for (std::string const& shown : c.shown) expectShown(shown);
  }
  for (char const* dropped : {"e\r\n5", "h\r\n8"})
    EXPECT_EQ(mTerminal.output().find(dropped), std::string::npos) << dropped << " ran";
  leave();
}

// A line that holds bytes that are no UTF-8 text (a terminal that sends
// Latin-1's é as the one byte E9, a broken character) or a NUL is refused
// whole: the statement never runs changed. The line shows where the bytes
// stand, and a broken character loses no key after it.
TEST_F(Console, ALineOfBytesThatAreNoTextIsRefused) {
  struct Case {
    char const* name;
    std::string keys;
    std::string shown;
    std::string told;
  } const cases[] = {
      {"latin-1 byte",
       "SELECT 'a\xE9"
       "b' AS v;\r",
       "a\xEF\xBF\xBD"
       "b' AS v;",
       "zcli: the line holds bytes that are no UTF-8 text"},
      {"broken character", "SELECT 'c\xC3' AS v;\r", "c\xEF\xBF\xBD' AS v;",
       "zcli: the line holds bytes that are no UTF-8 text"},
      {"nul", std::string("SELECT 'a\0b' AS v;\r", 19), "a^@b' AS v;",
       "zcli: the line holds a NUL character"},
      {"second line of a statement", "SELECT 1 AS u,\r'\xFF' AS v;\r", "\xEF\xBF\xBD' AS v;",
       "zcli: the line holds bytes that are no UTF-8 text"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    atPrompt(c.keys);
    expectShown(c.shown);
    expectShown(c.told);
  }
  atPrompt("SELECT 2 AS w;\r");
  expectShown("w\r\n2\r\n");
  EXPECT_EQ(mTerminal.output().find("v\r\n"), std::string::npos) << "a refused statement ran";
  leave();
}

// A control character typed or pasted is part of the statement, as a tab
// is: a text keeps it, and the line shows it as ^A.
TEST_F(Console, AControlCharacterIsPartOfTheStatement) {
  atPrompt(
      "SELECT LENGTH('a\x01"
      "b') AS n, 'x\x1Fy' AS c;\r");
  expectShown("a^Ab') AS n, 'x^_y' AS c;");
  // The result on the terminal shows it as the statement does.
  expectShown("n,c\r\n3,x^_y\r\n");
  leave();
}

// Man, ZWJ, woman, ZWJ, girl: one emoji that terminals draw in two cells.
constexpr char const* kFamily = "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7";

// An emoji joined of several by ZWJ, one made emoji by its presentation
// selector, a keycap and a flag are each one character of two cells: the
// cursor crosses each with one key and stands where the terminal draws it,
// where counted by code points it stood cells away and took keys to cross.
TEST_F(Console, TheCursorCrossesEmojiOfSeveralCodePointsAtOnce) {
  struct Case {
    char const* name;
    std::string emoji;
  } const cases[] = {
      {"joined_by_zwj", kFamily},
      {"made_emoji_by_a_selector", "\xE2\x9D\xA4\xEF\xB8\x8F"},
      {"keycap", "1\xEF\xB8\x8F\xE2\x83\xA3"},
      {"skin_tone", "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD"},
      {"flag", "\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    std::string const line = "SELECT '" + c.emoji + "b' AS e;";
    atPrompt(line);
    expectShown(line);
    // The cursor at each key: 6 cells of prompt and 8 of text before the
    // emoji, 2 of the emoji.
    struct Step {
      std::string keys;
      size_t column;
    } const steps[] = {
        {kHome, 6},
        {std::string(kRight) + kRight + kRight + kRight + kRight + kRight + kRight + kRight, 14},
        {kRight, 16},
        {kRight, 17},
        {kLeft, 16},
        {kLeft, 14}};
    for (Step const& step : steps) {
      mTerminal.type(step.keys);
      expectShown("\r\x1b[Jzcli> " + line + "\r\x1b[" + std::to_string(step.column) + "C");
    }
    mTerminal.type(kDelete);
    expectShown("\r\x1b[Jzcli> SELECT 'b' AS e;\r\x1b[14C");
    mTerminal.type("x\r");
    expectShown("e\r\nxb\r\n");
  }
  leave();
}

// A control character of the C1 range, which a terminal may act on, is
// shown as the table shows it (\u0085), where the line wrote it raw; the
// statement and its CSV result keep it as it is.
TEST_F(Console, AControlCharacterOfTheC1RangeIsShownInLetters) {
  atPrompt(
      "SELECT 'a\xC2\x9B"
      "b' AS c;\r");
  expectShown("'a\\u009Bb' AS c;");
  expectShown("c\r\na\\u009Bb\r\n");
  leave();
}

// On a terminal of one column a wide character would run past its edge: a
// stand-in of one cell shows it, and the statement keeps the character.
TEST_F(Console, AWideCharacterOnATerminalOfOneColumnStandsIn) {
  ASSERT_TRUE(mTerminal.waitFor(kPrompt)) << mTerminal.output();
  mTerminal.setWidth(1);
  std::this_thread::sleep_for(100ms);
  mTerminal.type("SELECT '\xE4\xB8\xAD' AS w;");
  expectShown("'\xEF\xBF\xBD' AS w;");
  mTerminal.type("\r");
  expectShown("w\r\n\xE4\xB8\xAD\r\n");
  EXPECT_EQ(mTerminal.output().find("'\xE4\xB8\xAD'"), std::string::npos) << "drawn past the edge";
  mTerminal.setWidth(80);
  leave();
}

// A line ends a statement only with a semicolon of its own: one inside a
// text, a quoted name or a comment goes on into the next line.
TEST_F(Console, ASemicolonInsideATextOrACommentEndsNoStatement) {
  struct Case {
    char const* name;
    std::string first;
    std::string second;
    std::string shown;
  } const cases[] = {
      {"line comment", "SELECT 1 -- one;\r", "+ 1 AS n;\r", "n\r\n2\r\n"},
      {"text", "SELECT LENGTH('a;\r", "b') AS n;\r", "n\r\n4\r\n"},
      {"block comment", "SELECT 3 /* c;\r", "*/ AS n;\r", "n\r\n3\r\n"},
      {"quoted name", "SELECT 5 AS \"x;\r", "y\";\r", "\"x;\r\ny\"\r\n5\r\n"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    atPrompt(c.first);
    ASSERT_TRUE(mTerminal.waitFor(kMore)) << mTerminal.output();
    mTerminal.type(c.second);
    expectShown(c.shown);
  }
  leave();
}

// A comment after the last semicolon of a line holds no statement open: the
// statement runs at once, alone.
TEST_F(Console, ACommentAfterTheLastSemicolonEndsTheStatement) {
  atPrompt("SELECT 1 AS a; -- done\r");
  expectShown("a\r\n1\r\n");
  atPrompt("SELECT 2 AS b; /* c */\r");
  expectShown("b\r\n2\r\n");
  leave();
}

// On SQLite a line ends its statement as SQLite reads its texts: a
// backslash is no escape there, and a trigger's body goes on to its END.
TEST(ConsoleSqlite, ALineEndsAStatementAsSqliteReadsIt) {
  TempFolder folder;
  PseudoTerminal terminal(ZCLI_PROGRAM,
                          {"--database=db.sqlite", "--engine=sqlite", "--create=true", "--format=csv"}, {},
                          folder.path());
  ASSERT_TRUE(terminal.waitFor(kPrompt)) << terminal.output();
  terminal.type("SELECT 'C:\\' AS path;\r");
  ASSERT_TRUE(terminal.waitFor("path\r\nC:\\\r\n")) << terminal.output();
  ASSERT_TRUE(terminal.waitFor(kPrompt)) << terminal.output();
  terminal.type("CREATE TABLE t (a INTEGER); CREATE TRIGGER d AFTER INSERT ON t BEGIN\r");
  ASSERT_TRUE(terminal.waitFor(kMore)) << terminal.output();
  terminal.type("UPDATE t SET a = a * 2;\r");
  ASSERT_TRUE(terminal.waitFor(kMore)) << terminal.output();
  terminal.type("END;\r");
  ASSERT_TRUE(terminal.waitFor(kPrompt)) << terminal.output();
  terminal.type("INSERT INTO t VALUES (21); SELECT a FROM t;\r");
  EXPECT_TRUE(terminal.waitFor("a\r\n42\r\n")) << terminal.output();
  ASSERT_TRUE(terminal.waitFor(kPrompt)) << terminal.output();
  terminal.type("SELECT 7 AS n; -- done\r");
  EXPECT_TRUE(terminal.waitFor("n\r\n7\r\n")) << terminal.output();
  terminal.type("exit\r");
  EXPECT_EQ(terminal.waitExit(), 0) << terminal.output();
}

// A statement over lines ends where its engine ends it, whatever its
// lines before held: semicolons inside texts, quoted names, comments and a
// trigger's body end nothing, the first one after them ends it. Each case
// is pasted whole, its lines read one after the other.
struct SplitCase {
  char const* name;
  std::string keys;
  std::string shown;
};

void PasteEach(std::vector<std::string> const& arguments, std::vector<SplitCase> const& cases) {
  TempFolder folder;
  PseudoTerminal terminal(ZCLI_PROGRAM, arguments, {}, folder.path());
  for (SplitCase const& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(terminal.waitFor(kPrompt)) << terminal.output();
    terminal.type(c.keys);
    ASSERT_TRUE(terminal.waitFor(c.shown)) << c.shown << "\n--- screen:\n" << terminal.output();
  }
  ASSERT_TRUE(terminal.waitFor(kPrompt)) << terminal.output();
  terminal.type("exit\r");
  EXPECT_EQ(terminal.waitExit(), 0) << terminal.output();
  EXPECT_EQ(terminal.output().find("zcli: "), std::string::npos) << terminal.output();
}

TEST(ConsoleSplit, AStatementEndsWhereTheNativeEngineEndsIt) {
  PasteEach(
      {"--database=db.zdb", "--create=true", "--format=csv"},
      {
          {"text over lines", "SELECT LENGTH('a;\r;b;') AS m;\r", "m\r\n6\r\n"},
          {"doubled quotes", "SELECT LENGTH('it''s;\r'';') AS q;\r", "q\r\n8\r\n"},
          {"dollar text with a nested tag", "SELECT LENGTH($a$x;\r$b$y;\r$b$z;$a$) AS d;\r", "d\r\n14\r\n"},
          {"dollar text with a dollar sign", "SELECT LENGTH($$u;\r$ v;\rw$$) AS v;\r", "v\r\n9\r\n"},
          {"block comment", "SELECT 3 /* c;\r; */ AS c;\r", "c\r\n3\r\n"},
          {"line comment", "SELECT 4 -- e;\rAS e;\r", "e\r\n4\r\n"},
          {"quoted names", "SELECT 5 AS \"f;g\",\r6 AS `h;`;\r", "f;g,h;\r\n5,6\r\n"},
          {"comment after the semicolon", "SELECT 9 AS k; /* l;\rm */\r", "k\r\n9\r\n"},
          {"statement after the semicolon", "SELECT 10 AS n; SELECT\r11 AS o;\r", "o\r\n11\r\n"},
      });
}

TEST(ConsoleSplit, AStatementEndsWhereSqliteEndsIt) {
  PasteEach(
      {"--database=db.sqlite", "--engine=sqlite", "--create=true", "--format=csv"},
      {
          {"trigger body",
           "CREATE TABLE t (a INTEGER);\rCREATE TABLE log (x INTEGER);\r"
           "CREATE TEMP TRIGGER tr AFTER INSERT ON t BEGIN\rINSERT INTO log VALUES (new.a);\r"
           "INSERT INTO log VALUES (new.a * 10);\rEND;\rINSERT INTO t VALUES (2);\r"
           "SELECT SUM(x) AS s FROM log;\r",
           "s\r\n22\r\n"},
          {"text over lines", "SELECT LENGTH('a;\r;b;') AS m;\r", "m\r\n6\r\n"},
          {"bracketed name", "SELECT LENGTH([c;\rd]) AS n FROM (SELECT 'xyz' AS [c;\rd]);\r", "n\r\n3\r\n"},
          {"block comment", "SELECT 4 /* e;\r; */ AS e;\r", "e\r\n4\r\n"},
          {"line comment", "SELECT 5 -- f;\rAS f;\r", "f\r\n5\r\n"},
          {"two semicolons", "SELECT 6 AS g;;\r", "g\r\n6\r\n"},
          {"comment after the semicolon", "SELECT 7 AS h; /* i;\rj */\r", "h\r\n7\r\n"},
      });
}

// A tab is a character of the statement, typed or in a pasted script: a
// text keeps it and the words it parts stay apart.
TEST_F(Console, ATabIsPartOfTheStatement) {
  atPrompt("SELECT\tLENGTH('a\tb') AS n,\t'c\td' AS w;\r");
  expectShown("n,w\r\n3,c\td\r\n");
  leave();
}

// ESC [ starts a sequence that only its own bytes continue: a key that
// cannot belong to it, such as Enter, is still that key.
TEST_F(Console, AnUnfinishedEscapeSequenceLosesNoKeyAfterIt) {
  atPrompt("SELECT 4 AS q;\x1b[\r");
  expectShown("q\r\n4\r\n");
  atPrompt("SELECT 5\x1b[1;\r");
  ASSERT_TRUE(mTerminal.waitFor(kMore)) << mTerminal.output();
  mTerminal.type("AS r;\r");
  expectShown("r\r\n5\r\n");
  leave();
}

TEST_F(Console, CtrlCWhileTypingDropsTheStatement) {
  atPrompt("SELECT 99 AS z,\r");
  ASSERT_TRUE(mTerminal.waitFor(kMore));
  mTerminal.type("100 AS zz\x03");
  atPrompt("SELECT 3 AS w;\r");
  expectShown("w\r\n3\r\n");
  EXPECT_EQ(mTerminal.output().find("z,zz"), std::string::npos) << "the dropped statement ran";
  leave();
}

TEST_F(Console, CtrlDEndsOnlyAnEmptyLine) {
  atPrompt("SELECT 8 AS k\x04;\r");
  expectShown("k\r\n8\r\n");
  atPrompt("\x04");
  EXPECT_EQ(mTerminal.waitExit(), 0) << mTerminal.output();
}

TEST_F(Console, CtrlCCancelsARunningStatementAndTheConsoleGoesOn) {
  auto start = std::chrono::steady_clock::now();
  atPrompt("SELECT sleep(60) AS s;\r");
  std::this_thread::sleep_for(1500ms);
  mTerminal.type("\x03");
  expectShown("zcli: 0x");
  atPrompt("SELECT 4 AS v;\r");
  expectShown("v\r\n4\r\n");
  EXPECT_LT(std::chrono::steady_clock::now() - start, 50s) << "the statement ran to its end";
  leave();
}

// No editor reads while a statement runs: what is typed meanwhile waits for
// the next prompt, unechoed and whole, where the terminal's line mode cut
// a line at 4,095 bytes.
TEST_F(Console, ALineTypedWhileAStatementRunsReachesTheNextPromptWhole) {
  atPrompt("SELECT sleep(3) AS s;\r");
  ASSERT_TRUE(mTerminal.waitFor("AS s;")) << mTerminal.output();
  std::this_thread::sleep_for(500ms);
  EXPECT_EQ(mTerminal.modes().c_lflag & (ICANON | ECHO), 0u) << "the terminal reads lines itself";
  EXPECT_NE(mTerminal.modes().c_lflag & ISIG, 0u) << "Ctrl-C could not cancel the statement";
  std::string const value(6000, 't');
  mTerminal.type("SELECT '" + value + "' AS typed;\r");
  expectShown("typed\r\n" + value + "\r\n");
  leave();
}

// The engine has finished the query by the time its rows are shown and has
// nothing left to cancel: the rows stop instead, in the console and in a
// command. The terminal holds back a row it is not read, so the Ctrl-C
// comes in the first rows.
// n(x) holding 0 to 9.
constexpr char const* kTens =
    "CREATE TABLE n (x LONG); INSERT INTO n VALUES (0), (1), (2), (3), (4), (5), (6), (7), (8), (9)";

// db.zdb in the folder with kTens's table, made by a command.
void MakeTens(TempFolder const& folder) {
  PseudoTerminal made(ZCLI_PROGRAM, {"--database=db.zdb", "--create=true", std::string("--command=") + kTens},
                      {}, folder.path());
  ASSERT_EQ(made.waitExit(), 0) << made.output();
}

constexpr char const* kManyRows =
    "SELECT a.x, b.x, c.x, d.x, e.x FROM n a CROSS JOIN n b CROSS JOIN n c CROSS JOIN n d CROSS JOIN n e";

TEST_F(Console, CtrlCWhileAResultIsShownStopsItsRows) {
  atPrompt(std::string(kTens) + ";\r");
  atPrompt(std::string(kManyRows) + ";\r");
  ASSERT_TRUE(mTerminal.waitFor("0,0,0,0,1\r\n")) << mTerminal.output();
  mTerminal.type("\x03");
  expectShown("zcli: 0x57501");
  EXPECT_EQ(mTerminal.output().find("9,9,9,9,9"), std::string::npos) << "every row was shown";
  atPrompt("SELECT 4 AS v;\r");
  expectShown("v\r\n4\r\n");
  leave();
}

TEST(ConsoleCommand, CtrlCWhileACommandsResultIsShownExits130) {
  TempFolder folder;
  ASSERT_NO_FATAL_FAILURE(MakeTens(folder));
  PseudoTerminal terminal(ZCLI_PROGRAM,
                          {"--database=db.zdb", "--format=csv", std::string("--command=") + kManyRows}, {},
                          folder.path());
  ASSERT_TRUE(terminal.waitFor("0,0,0,0,1\r\n")) << terminal.output();
  terminal.type("\x03");
  EXPECT_EQ(terminal.waitExit(), 130) << terminal.output();
  EXPECT_NE(terminal.output().find("zcli: 0x57501"), std::string::npos) << terminal.output();
  EXPECT_EQ(terminal.output().find("9,9,9,9,9"), std::string::npos) << "every row was shown";
}

TEST_F(Console, TheTerminalModesAreRestoredOnEveryWayOut) {
  atPrompt("SELECT 1;");
  termios raw = mTerminal.modes();
  EXPECT_EQ(raw.c_lflag & (ICANON | ECHO | ISIG), 0u) << "editing in raw mode";
  mTerminal.type("\r");
  atPrompt("exit\r");
  ASSERT_EQ(mTerminal.waitExit(), 0);
  termios after = mTerminal.modes();
  EXPECT_EQ(after.c_lflag & (ICANON | ECHO | ISIG), tcflag_t{ICANON | ECHO | ISIG});
}

// An engine that does not stop at once must not leave the tool unstoppable:
// a second Ctrl-C during the same statement ends it.
TEST_F(Console, ASecondCtrlCInOneStatementEndsTheProgram) {
  for (int attempt = 0; attempt < 3; ++attempt) {
    atPrompt("SELECT sleep(60) AS s;\r");
    std::this_thread::sleep_for(1500ms);
    mTerminal.type("\x03");
    std::this_thread::sleep_for(20ms);
    mTerminal.type("\x03");
    // The first press may have stopped the statement before the second came:
    // the console then goes on, and the two presses are tried again.
    if (mTerminal.waitFor("zcli: interrupted", 5s)) {
      EXPECT_EQ(mTerminal.waitExit(), 130) << mTerminal.output();
      EXPECT_EQ(mTerminal.modes().c_lflag & (ICANON | ECHO), tcflag_t{ICANON | ECHO}) << "modes not restored";
      return;
    }
  }
  ADD_FAILURE() << "the second Ctrl-C never ended the program:\n" << mTerminal.output();
}

TEST(ConsolePager, AForcedPagerShowsTheResultAndAQuittingPagerHarmsNothing) {
  TempFolder folder;
  PseudoTerminal paged(
      ZCLI_PROGRAM,
      {"--database=db.zdb", "--create=true", "--format=csv", "--pager=on", "--command=SELECT 1 AS a"},
      {{"PAGER", "sed s/^/P:/"}}, folder.path());
  EXPECT_EQ(paged.waitExit(), 0) << paged.output();
  EXPECT_NE(paged.output().find("P:a\r\nP:1\r\n"), std::string::npos) << paged.output();
  // More than a pipe holds, so that writes meet the closed pipe.
  PseudoTerminal quitting(
      ZCLI_PROGRAM,
      {"--database=db.zdb", "--format=csv", "--pager=on", "--command=SELECT repeat('x', 1000000) AS a"},
      {{"PAGER", "true"}}, folder.path());
  EXPECT_EQ(quitting.waitExit(), 0) << quitting.output();
}

// The terminal sends Ctrl-C to the pager and to zcli alike: pressed while
// the pager shows the result (less stops a search with it), it is the
// pager's key, and pressed twice it must not end zcli once the pager is done.
TEST(ConsolePager, CtrlCInThePagerIsThePagers) {
  TempFolder folder;
  PseudoTerminal paged(
      ZCLI_PROGRAM,
      {"--database=db.zdb", "--create=true", "--format=csv", "--pager=on", "--command=SELECT 1 AS a"},
      {{"PAGER", "sh -c \"trap '' INT; sed s/^/P:/; sleep 2\""}}, folder.path());
  ASSERT_TRUE(paged.waitFor("P:1\r\n")) << paged.output();
  paged.type("\x03");
  std::this_thread::sleep_for(100ms);
  paged.type("\x03");
  EXPECT_EQ(paged.waitExit(), 0) << paged.output();
  EXPECT_EQ(paged.output().find("zcli:"), std::string::npos) << paged.output();
}

// A pager quit before the end of a long result ends that result's rows: the
// console is back at its prompt, and a Ctrl-C pressed then, as for a
// console that seems to hang, finds no statement left to cancel.
TEST(ConsolePager, AQuitPagerEndsTheRowsOfItsResult) {
  TempFolder folder;
  ASSERT_NO_FATAL_FAILURE(MakeTens(folder));
  PseudoTerminal terminal(ZCLI_PROGRAM, {"--database=db.zdb", "--format=csv", "--pager=on"},
                          {{"PAGER", "head -n 2; echo pager-done"}}, folder.path());
  ASSERT_TRUE(terminal.waitFor(kPrompt)) << terminal.output();
  terminal.type(std::string(kManyRows) + ";\r");
  ASSERT_TRUE(terminal.waitFor("pager-done\r\n")) << terminal.output();
  // The shell that ran the pager closes its end of the pipe as it ends.
  std::this_thread::sleep_for(300ms);
  terminal.type("\x03");
  ASSERT_TRUE(terminal.waitFor(kPrompt)) << terminal.output();
  terminal.type("SELECT 4 AS v;\r");
  EXPECT_TRUE(terminal.waitFor("v\r\n4\r\n")) << terminal.output();
  EXPECT_EQ(terminal.output().find("zcli:"), std::string::npos) << "rows went on after the pager quit";
  terminal.type("exit\r");
  EXPECT_EQ(terminal.waitExit(), 0) << terminal.output();
}

// The pager is chosen for whatever a statement gives back: a session whose
// one statement was cancelled has used the option, and no warning says
// otherwise.
TEST(ConsolePager, ACancelledStatementHasUsedThePagerOption) {
  TempFolder folder;
  PseudoTerminal terminal(ZCLI_PROGRAM, {"--database=db.zdb", "--create=true", "--format=csv", "--pager=on"},
                          {{"PAGER", "cat"}}, folder.path());
  ASSERT_TRUE(terminal.waitFor(kPrompt)) << terminal.output();
  terminal.type("SELECT sleep(60) AS s;\r");
  std::this_thread::sleep_for(1500ms);
  terminal.type("\x03");
  ASSERT_TRUE(terminal.waitFor("zcli: 0x")) << terminal.output();
  ASSERT_TRUE(terminal.waitFor(kPrompt)) << terminal.output();
  terminal.type("exit\r");
  EXPECT_EQ(terminal.waitExit(), 0) << terminal.output();
  EXPECT_EQ(terminal.output().find("was provided but not used"), std::string::npos) << terminal.output();
}

// A pager that cannot be found would swallow the result: it stays on the terminal.
TEST(ConsolePager, AMissingPagerLeavesTheResultOnTheTerminal) {
  TempFolder folder;
  for (char const* pager : {"no-such-pager-program", "/no/such/folder/pager -R"}) {
    SCOPED_TRACE(pager);
    PseudoTerminal paged(
        ZCLI_PROGRAM,
        {"--database=db.zdb", "--create=true", "--format=csv", "--pager=on", "--command=SELECT 41 AS a"},
        {{"PAGER", pager}}, folder.path());
    EXPECT_EQ(paged.waitExit(), 0) << paged.output();
    EXPECT_NE(paged.output().find("a\r\n41\r\n"), std::string::npos) << paged.output();
  }
}

// A pager that exits with a failure may have shown nothing of the result:
// the user is told, where the result went away without a word.
TEST(ConsolePager, AFailingPagerIsTold) {
  TempFolder folder;
  struct Case {
    char const* pager;
    char const* told;
  } const cases[] = {
      {"false", "zcli: pager 'false' exited with status 1\r\n"},
      {"cat >/dev/null; exit 3", "zcli: pager 'cat >/dev/null; exit 3' exited with status 3\r\n"}};
  for (Case const& c : cases) {
    SCOPED_TRACE(c.pager);
    PseudoTerminal paged(
        ZCLI_PROGRAM,
        {"--database=db.zdb", "--create=true", "--format=csv", "--pager=on", "--command=SELECT 41 AS a"},
        {{"PAGER", c.pager}}, folder.path());
    EXPECT_EQ(paged.waitExit(), 0) << paged.output();
    EXPECT_NE(paged.output().find(c.told), std::string::npos) << paged.output();
  }
}

// The pager's programs meet a closed pipe as programs do: they end
// quietly, without "Broken pipe" (zcli's own writes ignore the signal).
TEST(ConsolePager, APagersProgramsEndQuietlyAtAClosedPipe) {
  TempFolder folder;
  PseudoTerminal paged(
      ZCLI_PROGRAM,
      {"--database=db.zdb", "--create=true", "--format=csv", "--pager=on", "--command=SELECT 1 AS a"},
      {{"PAGER", "sh -c '(yes | head -n 1; cat) | sed s/^/P:/'"}}, folder.path());
  EXPECT_EQ(paged.waitExit(), 0) << paged.output();
  EXPECT_NE(paged.output().find("P:y\r\nP:a\r\nP:1\r\n"), std::string::npos) << paged.output();
  EXPECT_EQ(paged.output().find("Broken pipe"), std::string::npos) << paged.output();
}

// A terminal that names itself dumb moves no cursor: the line is read in
// the terminal's own modes and no sequence of the editor reaches it.
TEST(ConsoleDumb, ADumbTerminalGetsNoCursorSequences) {
  TempFolder folder;
  PseudoTerminal terminal(ZCLI_PROGRAM, {"--database=db.zdb", "--create=true", "--format=csv"},
                          {{"TERM", "dumb"}}, folder.path());
  ASSERT_TRUE(terminal.waitFor(kPrompt)) << terminal.output();
  terminal.type("SELECT 1 AS a,\r");
  ASSERT_TRUE(terminal.waitFor(kMore)) << terminal.output();
  std::string const value(100, 'w');
  terminal.type("'" + value + "' AS b;\r");
  EXPECT_TRUE(terminal.waitFor("a,b\r\n1," + value + "\r\n")) << terminal.output();
  ASSERT_TRUE(terminal.waitFor(kPrompt)) << terminal.output();
  terminal.type("exit\r");
  EXPECT_EQ(terminal.waitExit(), 0) << terminal.output();
  EXPECT_EQ(terminal.output().find('\x1b'), std::string::npos) << terminal.output();
}

// Where the line is not edited in place (a dumb terminal, a standard
// output that goes to a file), it is read as the terminal's line mode
// reads it, without that mode's limit: a line of 6,000 bytes reads whole,
// where it lost all after its 4,095th byte. Its keys are echoed, and
// Backspace, the kill key (Ctrl-U) and Ctrl-C take back what they take.
TEST(ConsolePlain, ALongLineReadsWholeAndKeysTakeBackTheirText) {
  std::string const value(6000, 'w');
  struct Case {
    char const* name;
    std::string program;
    std::vector<std::string> arguments;
    Environment environment;
  } const cases[] = {
      {"dumb terminal",
       ZCLI_PROGRAM,
       {"--database=db.zdb", "--create=true", "--format=csv"},
       {{"TERM", "dumb"}}},
      {"output to a file",
       "/bin/sh",
       {"-c",
        std::string("exec '") + ZCLI_PROGRAM + "' --database=db.zdb --create=true --format=csv >out.csv"},
       {}},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    PseudoTerminal terminal(c.program, c.arguments, c.environment, folder.path());
    // Typed before zcli reads, the keys would meet the terminal's own line mode.
    for (int wait = 0; wait < 400 && (terminal.modes().c_lflag & ICANON) != 0; ++wait)
      std::this_thread::sleep_for(50ms);
    ASSERT_EQ(terminal.modes().c_lflag & ICANON, 0u) << "zcli never read a line";
    // What the statements print, on the terminal or in the file.
    auto printed = [&] {
      std::string shown = terminal.output();
      if (c.program != ZCLI_PROGRAM) {
        std::vector<unsigned char> const written = ReadBytes(folder.path() + "/out.csv");
        shown.assign(written.begin(), written.end());
      }
      std::erase(shown, '\r');
      return shown;
    };
    auto waitPrinted = [&](std::string const& result) {
      for (int wait = 0; wait < 400 && printed().find(result) == std::string::npos; ++wait) {
        terminal.waitFor("\x01", 50ms);  // reads what the terminal shows meanwhile
      }
      return printed().find(result) != std::string::npos;
    };
    terminal.type("SELECT '" + value + "' AS big;\r");
    EXPECT_TRUE(terminal.waitFor(value + "' AS big;")) << "not echoed: " << terminal.output().substr(0, 200);
    EXPECT_TRUE(waitPrinted("big\n" + value + "\n")) << printed().substr(0, 300);
    terminal.type(
        "SELECT 'ab\x7f"
        "c' AS erased;\r");
    EXPECT_TRUE(terminal.waitFor("'ab\b \bc' AS erased;")) << terminal.output();
    EXPECT_TRUE(waitPrinted("erased\nac\n")) << printed();
    // Backspace takes the last emoji of a joined one: the rest is drawn again.
    terminal.type("SELECT 'x" + std::string(kFamily) + "\x7f' AS joined;\r");
    EXPECT_TRUE(
        terminal.waitFor(std::string(kFamily) +
                         "\b \b\b \b\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D' AS joined;"))
        << terminal.output();
    EXPECT_TRUE(waitPrinted("joined\nx\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\n"))
        << printed();
    terminal.type("SELECT 'gone\x15SELECT 3 AS killed;\r");
    EXPECT_TRUE(waitPrinted("killed\n3\n")) << printed();
    terminal.type("SELECT 'dropped\x03SELECT 4 AS four;\r");
    EXPECT_TRUE(waitPrinted("four\n4\n")) << printed();
    terminal.type("exit\r");
    EXPECT_EQ(terminal.waitExit(), 0) << terminal.output();
    EXPECT_EQ(printed().find("zcli: 0x"), std::string::npos) << printed();
  }
}

TEST(ConsoleEnd, ATerminationWhileEditingRestoresTheModes) {
  TempFolder folder;
  PseudoTerminal terminal(ZCLI_PROGRAM, {"--database=db.zdb", "--create=true"}, {}, folder.path());
  ASSERT_TRUE(terminal.waitFor(kPrompt)) << terminal.output();
  std::this_thread::sleep_for(200ms);
  ::kill(terminal.pid(), SIGTERM);
  EXPECT_EQ(terminal.waitExit(), 128 + SIGTERM);
  EXPECT_NE(terminal.modes().c_lflag & ICANON, 0u);
  EXPECT_NE(terminal.modes().c_lflag & ECHO, 0u);
}

// A console that ends without closing its database (the terminal hangs up,
// the process is killed) keeps what its finished statements changed.
TEST(ConsoleEnd, WhatTheStatementsChangedOutlivesAKilledConsole) {
  TempFolder folder;
  {
    PseudoTerminal terminal(ZCLI_PROGRAM, {"--database=db.zdb", "--create=true", "--format=csv"}, {},
                            folder.path());
    for (std::string statement : {"CREATE TABLE k(x INTEGER);", "INSERT INTO k VALUES(41);",
                                  "INSERT INTO k VALUES(42);", "SELECT COUNT(*) AS n FROM k;"}) {
      ASSERT_TRUE(terminal.waitFor(kPrompt)) << terminal.output();
      terminal.type(statement + "\r");
    }
    ASSERT_TRUE(terminal.waitFor("n\r\n2\r\n")) << terminal.output();
    ASSERT_TRUE(terminal.waitFor(kPrompt)) << terminal.output();
    ::kill(terminal.pid(), SIGKILL);
    terminal.waitExit();
  }
  PseudoTerminal reader(ZCLI_PROGRAM, {"--database=db.zdb", "--format=csv", "--command=SELECT x FROM k"}, {},
                        folder.path());
  EXPECT_EQ(reader.waitExit(), 0) << reader.output();
  EXPECT_NE(reader.output().find("x\r\n41\r\n42\r\n"), std::string::npos) << reader.output();
}

// With standard input a terminal, an empty command names no source: the console opens.
TEST(ConsoleCommand, AnEmptyCommandOnATerminalOpensTheConsole) {
  TempFolder folder;
  PseudoTerminal terminal(ZCLI_PROGRAM, {"--database=db.zdb", "--create=true", "--command="}, {},
                          folder.path());
  ASSERT_TRUE(terminal.waitFor(kPrompt)) << terminal.output();
  terminal.type("quit\r");
  EXPECT_EQ(terminal.waitExit(), 0) << terminal.output();
}

TEST(ConsoleCommand, ACommandCancelledByCtrlCExits130) {
  TempFolder folder;
  PseudoTerminal terminal(ZCLI_PROGRAM, {"--database=db.zdb", "--create=true", "--command=SELECT sleep(60)"},
                          {}, folder.path());
  std::this_thread::sleep_for(2000ms);
  terminal.type("\x03");
  EXPECT_EQ(terminal.waitExit(30s), 130) << terminal.output();
  EXPECT_NE(terminal.output().find("zcli: 0x"), std::string::npos) << terminal.output();
}

TEST(ConsoleCommand, SecretsLeaveTheProcessList) {
  TempFolder folder;
  PseudoTerminal terminal(
      ZCLI_PROGRAM, {"--database=db.zdb", "--create=true", "--data-key=hunter2", "--command=SELECT sleep(3)"},
      {}, folder.path());
  std::this_thread::sleep_for(1500ms);
  std::vector<unsigned char> cmdline = ReadBytes("/proc/" + std::to_string(terminal.pid()) + "/cmdline");
  std::string shown(cmdline.begin(), cmdline.end());
  EXPECT_NE(shown.find("--data-key="), std::string::npos) << "read too early";
  EXPECT_EQ(shown.find("hunter2"), std::string::npos);
  EXPECT_EQ(terminal.waitExit(30s), 0) << terminal.output();
}

}  // namespace
}  // namespace tqr::test
