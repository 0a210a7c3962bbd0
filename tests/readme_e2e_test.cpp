// The picture of the editor in the README is a capture of a real run on the
// sample configuration. This test takes it again and compares; with
// QV_UPDATE_GOLDEN=1 it writes the new capture into the README instead.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/e2e/harness.h"

namespace {

const std::string kReadme = std::string(QV_SOURCE_DIR) + "/README.md";
const std::string kBegin = "<!-- capture: editor -->\n```\n";
const std::string kEnd = "```\n<!-- end of capture -->";

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The editor on the active set of the sample, as the terminal shows it.
std::string CaptureEditor() {
  PtyOptions o;
  o.files["QV.CFG"] = ReadAll(std::string(QV_SOURCE_DIR) + "/examples/QV.CFG");
  Pty pty(o);
  EXPECT_TRUE(pty.WaitText("** Harbour Lights **"));
  pty.Keys({"Down", "Down", "Down", "Enter"});
  EXPECT_TRUE(pty.WaitText("═ MAIN ═"));
  pty.WaitQuiet(100);
  std::string screen = pty.ScreenText();
  pty.Key("Esc");
  EXPECT_TRUE(pty.WaitText("Y/N"));
  pty.Key("n");
  EXPECT_TRUE(pty.WaitText("Current Colors Defined"));
  pty.WaitQuiet(60);
  pty.Key("Esc");
  EXPECT_EQ(pty.WaitExit(), 0);
  return screen;
}

TEST(ReadmeE2E, EditorPictureIsACaptureOfARealRun) {
  std::string readme = ReadAll(kReadme);
  size_t begin = readme.find(kBegin);
  size_t end = readme.find(kEnd);
  ASSERT_NE(begin, std::string::npos) << "README.md has no capture block";
  ASSERT_NE(end, std::string::npos);
  begin += kBegin.size();
  std::string capture = CaptureEditor();
  if (std::getenv("QV_UPDATE_GOLDEN")) {
    readme.replace(begin, end - begin, capture);
    std::ofstream(kReadme, std::ios::binary) << readme;
    return;
  }
  EXPECT_EQ(readme.substr(begin, end - begin), capture)
      << "the README's picture is out of date: run the test with QV_UPDATE_GOLDEN=1";
}

}  // namespace
