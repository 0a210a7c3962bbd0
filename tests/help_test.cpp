// ShowHelp on a temporary folder of help files: the list, the topics, the
// messages, the topic flag, names with a path in them, and the screen, cursor
// position and cursor shape put back on return.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/keycodes.h"
#include "toolkit/toolkit.h"
#include "tests/support/script_device.h"
#include "tests/support/table_case.h"
#include "tests/support/temp_folder.h"

namespace {

// A script device that keeps the shown page each time the program waits.
struct CaptureDevice : ScriptDevice {
  // One page per blocking read, in order, so waits[i] is the screen on which the i-th awaited key
  // is answered. It keeps growing until a test clears it.
  std::vector<Page> waits;
  bool ReadInput(std::vector<InputEvent>& out, int timeoutMs) override {
    // A read with timeout 0 only polls and is not recorded. The copy is taken before the key is
    // handed over, so it shows the screen before that key acts.
    if (timeoutMs != 0) waits.push_back(Console().pages[Console().shownPage]);
    return ScriptDevice::ReadInput(out, timeoutMs);
  }
};

// The rows of a page joined by line ends.
std::string PageText(const Page& page) {
  // The characters are raw code page bytes, not UTF-8, so searches through this text should stay
  // with ASCII.
  std::string s;
  for (int r = 0; r < kRows; ++r) {
    for (int c = 0; c < kCols; ++c) s += static_cast<char>(page[r * kCols + c].ch);
    s += '\n';
  }
  return s;
}

// Each row ends in a line end, so a text that runs over two rows is not found.
bool Shows(const Page& page, const std::string& text) { return PageText(page).find(text) != std::string::npos; }

struct HelpTest : ::testing::Test {
  CaptureDevice device;
  TempFolder folder;  // the test runs inside it
  std::string help = folder.path + "/topics";
  Page before{};
  const CursorState cursor{7, 33, true, 1, 12};

  void SetUp() override {
    ConsoleReset();
    for (int r = 1; r <= kRows; ++r) PrintAt(r, 1, std::string(80, static_cast<char>('A' + r)), 30);
    RestoreCursor(cursor);
    before = Console().pages[0];
    std::filesystem::create_directory(help);
    ::setenv("HELP", help.c_str(), 1);
    InstalledHelpFolders().clear();  // what the machine has installed plays no part
  }
  void TearDown() override { ::unsetenv("HELP"); }

  // The checks are EXPECTs, so the caller's own checks still run after a failure. Callers pass -1
  // with a topic to open it directly; the defaults start at the list.
  void Run(int topicFlag = 0, const std::string& topic = "") {
    ShowHelp(0, "", topicFlag, topic);
    EXPECT_TRUE(Console().pages[0] == before) << "the screen under the viewer is restored";
    EXPECT_EQ(Console().cursor, cursor) << "the cursor position and shape are restored";
    EXPECT_TRUE(device.script.empty()) << "every scripted key was read";
  }
};

// The current folder holds only topics, so there is no HELP folder to fall back on either.
TEST_F(HelpTest, NoFilesGiveTheMessage) {
  WriteFileBytes(help + "/README.TXT", "not a help file\r\n");
  std::filesystem::create_directory(help + "/SUB.HLP");  // a folder is no help file
  device.Keys({'x'});
  Run();
  // An ASSERT, since the lines below index into waits.
  ASSERT_EQ(device.waits.size(), 1u);
  EXPECT_TRUE(Shows(device.waits[0], "There are no Help files currently available"));
  EXPECT_TRUE(Shows(device.waits[0], "Press any key to continue "));
}

TEST_F(HelpTest, TheInstalledFoldersComeAfterTheOthersInTheirOrder) {
  // HELP's folder and the folder HELP beside QV.CFG hold nothing: the first
  // installed folder that holds a help file is listed.
  const std::string empty = folder.path + "/installed-empty", second = folder.path + "/installed";
  std::filesystem::create_directory(empty);
  std::filesystem::create_directory(second);
  WriteFileBytes(second + "/INSTALL.HLP", "installed topic\r\n");
  InstalledHelpFolders() = {folder.path + "/not-there", empty, second};
  device.Keys({key::kEsc});
  Run();
  ASSERT_EQ(device.waits.size(), 1u);
  EXPECT_TRUE(Shows(device.waits[0], " INSTALL ")) << "the second installed folder's topic";
}

TEST_F(HelpTest, TwoFilesListedAndShown) {
  // The two listed files differ in the case of name and extension and in their line ends. colors
  // comes before KEYS although K sorts before c in byte order, so the list ignores case.
  WriteFileBytes(help + "/KEYS.HLP", "Keys topic\r\n\tindented\r\nlast line without an end");
  WriteFileBytes(help + "/colors.hlp", "Colours topic\nsecond line\n");
  WriteFileBytes(help + "/OTHER.TXT", "not listed\r\n");
  // Enter on the first (colors), Esc back, Down, Enter on KEYS, Esc, Esc out.
  device.Keys({key::kEnter, key::kEsc, key::kDown, key::kEnter, key::kEsc, key::kEsc});
  Run();
  // The waits are: 0 the list, 1 colors, 2 the list, 3 the list after Down, 4 KEYS, 5 the list.
  ASSERT_EQ(device.waits.size(), 6u);
  const Page& list = device.waits[0];
  EXPECT_TRUE(Shows(list, "Information is available on the following topics"));
  EXPECT_TRUE(Shows(list, "Highlight topic name then press <RETURN>"));
  EXPECT_TRUE(Shows(list, " colors "));
  EXPECT_TRUE(Shows(list, " KEYS "));
  EXPECT_FALSE(Shows(list, "OTHER"));
  EXPECT_TRUE(Shows(device.waits[1], "Colours topic"));
  EXPECT_TRUE(Shows(device.waits[1], "second line"));
  // Compares whole pages, not just their text.
  EXPECT_TRUE(device.waits[2] == list) << "Esc goes back to the list";
  EXPECT_TRUE(Shows(device.waits[4], "Keys topic"));
  EXPECT_TRUE(Shows(device.waits[4], "        indented")) << "tabs expanded";
  EXPECT_TRUE(Shows(device.waits[4], "last line without an end"));
}

TEST_F(HelpTest, TheHighlightFollowsTheArrowsAndStopsAtTheEnds) {
  for (const char* name : {"A.HLP", "B.HLP", "C.HLP"}) WriteFileBytes(help + "/" + name, name);
  device.Keys({key::kUp, key::kDown, key::kDown, key::kDown, key::kPgUp, key::kPgDn, key::kEnter, key::kEsc, key::kEsc});
  Run();
  ASSERT_EQ(device.waits.size(), 9u);
  // Enter is answered on waits[6], so waits[7] is the opened topic. Each file contains its own
  // name, which tells which one was opened.
  EXPECT_TRUE(Shows(device.waits[7], "C.HLP")) << "the last topic after PgDn";
}

TEST_F(HelpTest, AnUnreadableFileGivesTheMessageAndTheListAgain) {
  // The link's target does not exist, so the name is listed but opening it fails. BROKEN sorts
  // before GOOD, so Enter picks it without moving.
  std::filesystem::create_symlink(help + "/nowhere", help + "/BROKEN.HLP");
  WriteFileBytes(help + "/GOOD.HLP", "fine\r\n");
  device.Keys({key::kEnter, ' ', key::kEsc});
  Run();
  ASSERT_EQ(device.waits.size(), 3u);
  EXPECT_TRUE(Shows(device.waits[0], " BROKEN "));
  EXPECT_TRUE(Shows(device.waits[1], "Can't read selected Help topic"));
  EXPECT_TRUE(Shows(device.waits[1], "Press any key to continue "));
  EXPECT_TRUE(device.waits[2] == device.waits[0]);
}

TEST_F(HelpTest, TopicFlagOpensTheTopicAtOnceIgnoringCase) {
  WriteFileBytes(help + "/QVCOLOR.HLP", "The program's keys\r\n");
  // One Esc is enough: a topic opened by the flag returns to the caller, not to the list.
  device.Keys({key::kEsc});
  Run(-1, "qvcolor");
  ASSERT_EQ(device.waits.size(), 1u);
  EXPECT_TRUE(Shows(device.waits[0], "The program's keys"));
}

TEST_F(HelpTest, TopicOfMoreThanEightCharactersGivesTheList) {
  WriteFileBytes(help + "/QVCOLOR.HLP", "The program's keys\r\n");
  device.Keys({key::kEsc});
  // Nine characters, one over the limit, although the name starts like an existing topic.
  Run(-1, "QVCOLOR12");
  ASSERT_EQ(device.waits.size(), 1u);
  EXPECT_TRUE(Shows(device.waits[0], "Highlight topic name then press <RETURN>"));
}

TEST_F(HelpTest, ATopicWithAPathInItIsNeverOpened) {
  WriteFileBytes(folder.path + "/OUT.HLP", "outside the help folder\r\n");
  std::filesystem::create_directory(help + "/sub");
  WriteFileBytes(help + "/sub/IN.HLP", "in a folder below\r\n");
  // Each topic has six characters, so the length limit does not stop it. The first two lead to
  // files that exist, so the message can't come from a missing file.
  for (const char* topic : {"../OUT", "sub/IN", "/tmp/X"}) {
    // waits would otherwise still hold the page of the previous topic.
    device.waits.clear();
    device.Keys({' '});
    Run(-1, topic);
    ASSERT_EQ(device.waits.size(), 1u) << topic;
    EXPECT_TRUE(Shows(device.waits[0], "Can't read selected Help topic")) << topic;
    EXPECT_FALSE(Shows(device.waits[0], "outside")) << topic;
  }
}

TEST_F(HelpTest, WithoutTheVariableTheHelpFolderUnderTheCurrentOne) {
  ::unsetenv("HELP");
  // A relative path: it lands in the test's own temporary folder.
  std::filesystem::create_directory("HELP");
  WriteFileBytes("HELP/LOCAL.HLP", "local topic\r\n");
  device.Keys({key::kEnter, key::kEsc, key::kEsc});
  Run();
  ASSERT_EQ(device.waits.size(), 3u);
  EXPECT_TRUE(Shows(device.waits[1], "local topic"));
}

// The topic window's text: 73 columns from column 4 of rows 3 on.
std::string TopicRow(const Page& page, int row) {
  std::string s;
  // Rows and columns count from 1, the page index from 0: with 80 columns, row 3, column 4 is
  // index 2 * 80 + 3 = 163.
  for (int c = 4; c < 4 + 73; ++c) s += static_cast<char>(page[(row - 1) * kCols + c - 1].ch);
  // For a blank row the search gives npos, and npos + 1 wraps to 0, so the whole string is erased.
  return s.erase(s.find_last_not_of(' ') + 1);
}

// A line of a help file, and what the case is about.
struct WideLine {
  const char* name;
  std::string line;
};

// Names the case in a failure message.
std::ostream& operator<<(std::ostream& os, const WideLine& w) { return os << '"' << w.name << '"'; }

TEST_F(HelpTest, LinesWiderThanTheWindowAreWrappedWithNothingLost) {
  // Two such words with a blank take 81 columns, too many for 73, while one fits.
  const std::string word(40, 'w');
  // 80 characters split into 73 and 7.
  const std::string solid(80, 's');
  // Each line, followed by a line "next", with the first rows of the topic window it gives.
  const TableCase<WideLine, std::vector<std::string>> cases[] = {
      {{"at the last blank that fits", word + " " + word}, {word, word}},
      {{"keeping the indent", "    " + word + " " + word}, {"    " + word, "    " + word}},
      {{"no blank: cut at the width", solid}, {solid.substr(0, 73), solid.substr(73)}},
      {{"trailing blanks only: no extra row", word + std::string(50, ' ')}, {word, "next"}},
      {{"exactly the width: one row", std::string(73, 'e')}, {std::string(73, 'e'), "next"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input.name);
    device.waits.clear();
    WriteFileBytes(help + "/WIDE.HLP", c.input.line + "\r\nnext\r\n");
    device.Keys({key::kEsc});
    Run(-1, "WIDE");
    ASSERT_EQ(device.waits.size(), 1u);
    std::vector<std::string> rows;
    // Reads just as many rows as expected. Where "next" is the second, it proves that no blank row
    // was put in between.
    for (size_t i = 0; i < c.expected.size(); ++i) rows.push_back(TopicRow(device.waits[0], 3 + static_cast<int>(i)));
    ExpectCase(c, rows);
  }
}

TEST_F(HelpTest, AVariableNamingAFolderWithoutHelpFilesFallsBackToTheHelpFolder) {
  std::filesystem::create_directory("HELP");
  WriteFileBytes("HELP/LOCAL.HLP", "local topic\r\n");
  device.Keys({key::kEsc});
  // SetUp has pointed the variable at an existing folder without files, so this differs from the
  // variable not being set.
  Run();
  ASSERT_EQ(device.waits.size(), 1u);
  EXPECT_TRUE(Shows(device.waits[0], " LOCAL ")) << "the HELP variable's folder is empty";
}

TEST_F(HelpTest, AnotherUsersLinkInAStickyFolderIsNeitherListedFromNorRead) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can give a link to another user (lchown)";
  constexpr uid_t kOtherUser = 4242;
  // A secret only root may read, and a sticky folder anybody may write: the
  // current one (where HELP beside QV.CFG is looked for) and HELP's own.
  std::filesystem::create_directories("private/HELP");
  ASSERT_EQ(::chmod("private", 0700), 0);
  WriteFileBytes("private/HELP/SECRET.HLP", "the secret topic\r\n");
  ASSERT_EQ(::chmod(".", 01777), 0);
  ASSERT_EQ(::chmod(help.c_str(), 01777), 0);
  const std::pair<std::string, std::string> links[] = {{"private/HELP", "HELP"},
                                                       {folder.path + "/private/HELP/SECRET.HLP", help + "/LEAK.HLP"}};
  for (const auto& [target, name] : links) {
    ASSERT_EQ(::symlink(target.c_str(), name.c_str()), 0);
    ASSERT_EQ(::lchown(name.c_str(), kOtherUser, static_cast<gid_t>(-1)), 0);
  }
  device.Keys({' '});
  Run(-1, "LEAK");
  ASSERT_EQ(device.waits.size(), 1u);
  EXPECT_TRUE(Shows(device.waits[0], "Can't read selected Help topic")) << PageText(device.waits[0]);
  device.waits.clear();
  ::unsetenv("HELP");  // only the HELP folder beside QV.CFG, the link, holds a file
  device.Keys({' '});
  ShowHelp(0, "", -1, "SECRET");
  for (const Page& page : device.waits) EXPECT_FALSE(Shows(page, "the secret topic")) << PageText(page);
}

TEST_F(HelpTest, TheShippedHelpFileExplainsTheStandInKeys) {
  ::setenv("HELP", QV_SOURCE_DIR "/examples/HELP", 1);
  device.Keys({key::kPgDn, key::kPgDn, key::kPgDn, key::kPgDn, key::kEsc});
  Run(-1, "QVCOLOR");
  std::string all;
  // The texts may be on any screen of the topic, so all the captured pages are searched as one.
  for (const Page& page : device.waits) all += PageText(page);
  EXPECT_NE(all.find("acts as F1"), std::string::npos);
  EXPECT_NE(all.find("Alt+F1"), std::string::npos);
}

}  // namespace
