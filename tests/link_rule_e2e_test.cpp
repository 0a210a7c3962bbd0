// The link rule through the real program: in a sticky folder that anybody
// may write, another user's link is not followed, wherever it stands in a
// chain (the link QV.CFG points to, a link to a folder on the way, an
// absolute link into such a folder), for QV.CFG, for the FOLDER argument and
// for the help folder that HELP names; the run ends on the start-up error
// screen and standard error names the link and why. A link of the running
// user or of the folder's owner is followed. A link planted while the user
// edits does not make the save write through it either. Another user's link
// can be made only by root (lchown), so as another user these tests skip.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/e2e/harness.h"
#include "tests/e2e/sample_run.h"
#include "tests/e2e/program_texts.h"
#include "tests/support/shared_folder.h"

namespace {

using namespace program_texts;
using sample::SaveFirstSet;

constexpr uid_t kOtherUser = 4242;  // a user of no account: the planter of the links
const char* const kNotFound = "Sorry,  can't find QV.CFG";
const char* const kWhy = ": it is another user's link (uid 4242) in a folder that anybody may write\n";

// The folder of a case: share (sticky, anybody may write, root's own) and
// private (root's alone, 0700) holding secret.cfg, a QV.CFG only root may read,
// and HELP with one topic.
struct Layout {
  SharedFolder folder;
  Layout() {
    std::filesystem::create_directories(folder.At("private/HELP"));
    std::filesystem::create_directories(folder.At("share"));
    ::chmod(folder.At("share").c_str(), 01777);
    ::chmod(folder.At("private").c_str(), 0700);
    folder.Write("private/secret.cfg", kCfg);
    folder.Write("private/HELP/SECRET.HLP", "a secret topic\r\n");
  }
  // Makes the link name -> target, owned by owner.
  void Link(const std::string& target, const std::string& name, uid_t owner) const {
    ASSERT_EQ(::symlink(target.c_str(), folder.At(name).c_str()), 0) << name;
    ASSERT_EQ(::lchown(folder.At(name).c_str(), owner, static_cast<gid_t>(-1)), 0) << name;
  }
};

// One chain of links: how it is laid out, what the program is given, and the
// link that the rule refuses (relative to the case's folder).
struct ChainCase {
  const char* what;
  std::vector<std::pair<std::string, std::string>> links;  // name -> target, in that order; the last one is 4242's
  std::vector<std::string> args;
  std::map<std::string, std::string> env;
  std::string refused;  // the link named on standard error
  std::string wayTo;    // what it was on the way to ("" when the path is the link itself)
};

// The cases; "@" in a target stands for the case's folder.
std::vector<ChainCase> ChainCases() {
  return {
      {"QV.CFG -> share/hop, another user's link to a file only root may read",
       {{"share/hop", "../private/secret.cfg"}, {"QV.CFG", "share/hop"}},
       {},
       {},
       "share/hop",
       "QV.CFG"},
      {"QV.CFG -> an absolute path into share (as into /tmp)",
       {{"share/hop", "@/private/secret.cfg"}, {"QV.CFG", "@/share/hop"}},
       {},
       {},
       "share/hop",
       "QV.CFG"},
      {"QV.CFG -> share/dir/secret.cfg, where share/dir is another user's link to the private folder",
       {{"share/dir", "../private"}, {"QV.CFG", "share/dir/secret.cfg"}},
       {},
       {},
       "share/dir",
       "QV.CFG"},
      {"QV.CFG -> hop1 -> share/hop: the third link of the chain",
       {{"share/hop", "../private/secret.cfg"}, {"hop1", "share/hop"}, {"QV.CFG", "hop1"}},
       {},
       {},
       "share/hop",
       "QV.CFG"},
      {"the FOLDER argument is another user's link in share",
       {{"share/dir", "../private"}},
       {"share/dir"},
       {},
       "share/dir",
       ""},
      {"the FOLDER argument goes through another user's link in share",
       {{"share/dir", ".."}},
       {"share/dir/private"},
       {},
       "share/dir",
       "share/dir/private"},
      {"HELP names another user's link in share to a private help folder",
       {{"share/help", "../private/HELP"}},
       {},
       {{"HELP", "@/share/help"}},
       "share/help",
       ""},
  };
}

// s with every "@" replaced by folder.
std::string At(const std::string& s, const std::string& folder) {
  std::string out;
  for (char c : s) out += c == '@' ? folder : std::string(1, c);
  return out;
}

// Prepares a case with the last link owned by owner (the others root's), in
// a folder that also holds a plain QV.CFG where the case reads none.
PtyOptions Prepare(const Layout& layout, const ChainCase& c, uid_t owner) {
  const std::string& path = layout.folder.path;
  bool ownConfig = true;
  for (const auto& [name, target] : c.links) ownConfig = ownConfig && name != "QV.CFG";
  if (ownConfig && c.args.empty()) layout.folder.Write("QV.CFG", kCfg);
  ::symlink("secret.cfg", layout.folder.At("private/QV.CFG").c_str());  // a FOLDER argument reads this one
  for (size_t i = 0; i < c.links.size(); ++i) {
    bool planted = c.links[i].first.rfind("share/", 0) == 0;
    layout.Link(At(c.links[i].second, path), c.links[i].first, planted ? owner : 0);
  }
  PtyOptions o;
  o.folder = path;
  o.args = c.args;
  for (const auto& [name, value] : c.env) o.env[name] = At(value, path);
  o.stderrTerminal = false;
  return o;
}

TEST(LinkRuleE2E, AnotherUsersLinkInAStickyFolderIsRefusedWhereverItStandsInTheChain) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can give a link to another user (lchown)";
  for (const ChainCase& c : ChainCases()) {
    SCOPED_TRACE(c.what);
    Layout layout;
    Pty pty(Prepare(layout, c, kOtherUser));
    ASSERT_TRUE(pty.WaitText(kNotFound)) << pty.ScreenText();
    EXPECT_FALSE(pty.Contains(kTitle));
    pty.Key("x");
    EXPECT_EQ(pty.WaitExit(), 0);
    std::string way = c.wayTo.empty() ? "" : " on the way to " + c.wayTo;
    EXPECT_EQ(pty.StderrText(),
              "qv-color: error 70: cannot follow the link " + layout.folder.At(c.refused) + way + kWhy);
    EXPECT_EQ(layout.folder.Read("private/secret.cfg"), kCfg);
  }
}

TEST(LinkRuleE2E, TheSameChainsAreFollowedWhenTheLinkIsTheFolderOwners) {
  if (::geteuid() != 0) GTEST_SKIP() << "as another user the folders of these cases cannot be laid out";
  for (const ChainCase& c : ChainCases()) {
    SCOPED_TRACE(c.what);
    Layout layout;
    Pty pty(Prepare(layout, c, 0));
    ASSERT_TRUE(pty.WaitText(kTitle)) << pty.ScreenText();
    pty.Key("Esc");
    EXPECT_EQ(pty.WaitExit(), 0);
    EXPECT_EQ(pty.StderrText(), "");
  }
}

TEST(LinkRuleE2E, ALinkPlantedWhileTheUserEditsIsNotFollowedByTheSave) {
  // QV.CFG -> share/hop, at the start another user's plain file there; while
  // the user edits, that user puts a link to the private file in its place.
  if (::geteuid() != 0) GTEST_SKIP() << "only root can give a link to another user (lchown)";
  Layout layout;
  layout.folder.Write("share/hop", kCfg);
  ASSERT_EQ(::chown(layout.folder.At("share/hop").c_str(), kOtherUser, static_cast<gid_t>(-1)), 0);
  layout.Link("share/hop", "QV.CFG", 0);
  Pty pty({.stderrTerminal = false, .folder = layout.folder.path});
  ASSERT_TRUE(pty.WaitText(kTitle)) << pty.ScreenText();
  ASSERT_EQ(::unlink(layout.folder.At("share/hop").c_str()), 0);
  layout.Link("../private/secret.cfg", "share/hop", kOtherUser);
  std::string screen = SaveFirstSet(pty);
  EXPECT_NE(screen.find("An unexpected error occurred. Error Nr:  70"), std::string::npos) << screen;
  EXPECT_EQ(layout.folder.Read("private/secret.cfg"), kCfg);
  std::string stderrText = pty.StderrText();
  EXPECT_EQ(stderrText.rfind("qv-color: error 70: cannot follow the link " + layout.folder.At("share/hop") +
                                 " on the way to QV.CFG" + kWhy,
                             0),
            0u)
      << stderrText;
  EXPECT_FALSE(std::filesystem::exists(layout.folder.At("QV-CFG.BAK")));
}

}  // namespace
