// EscapeControlBytes, the one escape of the lines left in the shell: every
// byte a terminal could take for a control comes out as `ls -b` writes it,
// printable ASCII and well-formed UTF-8 characters stay as they are.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "terminal/shellline.h"

namespace {

struct EscapeCase {
  std::string text;
  std::string shown;
};

TEST(ShellLine, ControlBytesAreEscapedAsLsShowsThem) {
  const std::vector<EscapeCase> cases = {
      {"plain /srv/fido QV.CFG ~!@#$%^&*()\\", "plain /srv/fido QV.CFG ~!@#$%^&*()\\"},
      {"/x\x1b]2;TITLE\a", "/x\\033]2;TITLE\\a"},
      {"\x1b[2J\x1b[H", "\\033[2J\\033[H"},
      {"tab\there\nnew\rcr\b\v\f", "tab\\there\\nnew\\rcr\\b\\v\\f"},
      {std::string("nul\0in", 6), "nul\\000in"},
      {"\x01\x1f\x7f", "\\001\\037\\177"},
      {"caf\xc3\xa9 \xe2\x94\x80 \xf0\x9f\x98\x80", "caf\xc3\xa9 \xe2\x94\x80 \xf0\x9f\x98\x80"},  // é ─ 😀
      {"\xc2\x9b"
       "2J",
       "\\302\\2332J"},                            // U+009B, the C1 CSI in UTF-8
      {"\xc2\x85\xc2\xa0", "\\302\\205\xc2\xa0"},  // NEL is a control, NBSP is not
      {"\x9b"
       "2J",
       "\\2332J"},                             // a lone C1 byte, CSI to an 8-bit terminal
      {"cp437 \x82\xdb", "cp437 \\202\\333"},  // bytes that are no UTF-8
      {"\xe2\x94", "\\342\\224"},              // a cut character
      {"\xc0\xaf \xed\xa0\x80 \xf4\x90\x80\x80", "\\300\\257 \\355\\240\\200 \\364\\220\\200\\200"},
  };
  for (const EscapeCase& c : cases) EXPECT_EQ(EscapeControlBytes(c.text), c.shown) << c.shown;
}

TEST(ShellLine, AnEscapedTextHasNoControlLeftAndEscapesNoMoreTheSecondTime) {
  std::string every;
  for (int b = 0; b < 256; ++b) every += static_cast<char>(b);
  std::string shown = EscapeControlBytes(every);
  for (char c : shown) {
    auto byte = static_cast<unsigned char>(c);
    EXPECT_TRUE(byte >= 0x20 && byte < 0x7f) << static_cast<int>(byte);
  }
  EXPECT_EQ(EscapeControlBytes(shown), shown);
}

}  // namespace
