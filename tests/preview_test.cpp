// The preview screens as data: four screens of 25 lines of 80 CP437
// characters, the rows and key-help boxes that the screens must show as they
// are, and the column grids that the region tables rely on.
#include <gtest/gtest.h>

#include <string>

#include "console/cp437.h"
#include "main/preview.h"

namespace {

struct QuotedRow {
  int screen;
  int row;
  const char* utf8;
};

// Rows quoted for the preview screens, as UTF-8: {screen, row, text}.
const QuotedRow kQuotedRows[] = {
    {1, 1, "┌─Area-Description─────────────┬─Group───┬─Msgs─┬─New───┬─EchoID───────────┬Kb─┐"},
    {1, 2, "│ Private netmail/matrix/fido  │ Matrix  │  222 │    10 │ NETMAIL          │381│"},
    {1, 3, "│ Messages to you              │ FidoBN  │   27 │     1 │ SAVEAREA         │ 30│"},
    {1, 4, "│ Messages from you            │ Save    │   16 │     5 │ YOUWROTE         │ 18│"},
    {1, 24, "└──────────────────────────────┴─────────┴──────┴───┬───────────────┬──────────┘"},
    {1, 25, " Quorvan │Alt-F=Areafix│Alt-E=Edit│DELete│Enter=Area│Msg 1461,2247Kb│ 13:54:40  "},
    {2, 2, "Msg  :  341      [1-443]                   Snt Loc                              "},
    {2, 5, "Subj : Colors                                                                   "},
    {2, 13, "                                                  ║     F1 - Normal text     │  "},
    {2, 23, "                                                  ╙──────────────────────────┘  "},
    {2, 25, "F1│E=New│R=Rep│N=Net│Del│L=Lst│S=Fnd│M=Fwd│ NO EXPORT    │ 5-May-1995  14:20:01 "},
    {3, 2, "Msg  :  363      [1-443]                                                        "},
    {3, 7, "┌──Msg──From────────────────To──────────────────Subject──────────────Date──────┐"},
    {3, 25, "└──────────────────────────────────────────────────────────────────────────────┘"},
    {4, 1, "╒══════════════════════════════════════════════════════════════════════════════╕"},
    {4, 2, "│ Message reader keys                                                          ^"},
    {4, 3, "│                                                                              ▒"},
    {4, 4, "│┌─────────────────┬──────────────────────────────────────────────────────────┐▒"},
    {4, 5, "││F1               │ Help system                                              │▒"},
    {4, 6, "││F2               │ Select and run external utilities                        │▒"},
    {4, 7, "││A, Esc           │ Leave area                                               │▒"},
    {4, 8, "││B, Ctrl-R        │ Renumber area                                            │▒"},
    {4, 9, "││C, Alt-C         │ Change message or send local message again               │▒"},
    {4, 10, "││D, Alt-D, Delete │ Delete message or marked messages                        │▒"},
    {4, 11, "││E, Alt-E, Insert │ Enter new message in area                                │■"},
    {4, 12, "││F, Alt-F, Ctrl-F │ Find all files in msg/select/╔═════════ HELP ═══════════╕│▒"},
    {4, 13, "││G, Alt-G         │ Quote-reply to message (TO-na║     F1 - Normal text     ││▒"},
    {4, 14, "││H                │ UU-decode message            ║     F2 - Header          ││▒"},
    {4, 15, "││I                │ Kludges and other network inf║     F4 - Menu            ││▒"},
    {4, 16, "││J, Alt-J, Alt-O  │ Jump to DOS                  ║     F5 - Selection bar   ││▒"},
    {4, 17, "││K, Ctrl-K        │ Toggle kludge information sho║     F6 - Border          ││▒"},
    {4, 18, "││L, Alt-L, F9     │ List area, 1 message pr. line║     F7 - Bottom line     ││▒"},
    {4, 19, "││M, Alt-M         │ Forward message in another ar║    Alt - Background      ││▒"},
    {4, 20, "││N, Alt-N, F5     │ Reply to this message in anot║   PgDn - Next            ││▒"},
    {4, 21, "││O, Ctrl-O        │ Temporarily change origin for║   PgUp - Previous        ││▒"},
    {4, 22, "││P, Ctrl-S        │ Change attributes of message ║    Esc - Done            ││▒"},
    {4, 23, "││Q, R, F4         │ Quote-reply to message (FROM-╙──────────────────────────┘│▒"},
    {4, 24, "││S, Alt-S         │ Enter keyword and search/mark messages containing keyword│v"},
    {4, 25, "╘═╡ F=Find   N=Next   E=Edit   F1,L=Load   P=Print ╞══╡ 196 ╞════════╡ QV.HLP ╞╛"},
};

// The key-help box of each screen, columns 51 to 78 of rows 12 to 23.
const char* const kKeyHelpBoxes[4][12] = {
    {
        "╔═════════ MAIN ═══════════╕",
        "║     F1 - Border          │",
        "║     F2 - Titles          │",
        "║     F3 - Bottom line     │",
        "║     F4 - List text       │",
        "║     F5 - Selection bar   │",
        "║                          │",
        "║    Alt - Background      │",
        "║   PgDn - Next            │",
        "║   PgUp - Previous        │",
        "║    Esc - Done            │",
        "╙──────────────────────────┘",
    },
    {
        "╔═════════ READ ═══════════╕",
        "║     F1 - Normal text     │",
        "║     F2 - Header          │",
        "║     F3 - Bottom line     │",
        "║     F4 - Quotes          │",
        "║     F8 - High Reverse    │",
        "║    F10 - Kludge Lines    │",
        "║    Alt - Background      │",
        "║   PgDn - Next            │",
        "║   PgUp - Previous        │",
        "║    Esc - Done            │",
        "╙──────────────────────────┘",
    },
    {
        "╔═════════ READ/LIST ══════╕",
        "║     F1 - Normal text     │",
        "║     F2 - Header          │",
        "║     F3 - List text       │",
        "║     F4 - Titles          │",
        "║     F8 - Your Name       │",
        "║     F9 - Selection bar   │",
        "║    Alt - Background      │",
        "║   PgDn - Next            │",
        "║   PgUp - Previous        │",
        "║    Esc - Done            │",
        "╙──────────────────────────┘",
    },
    {
        "╔═════════ HELP ═══════════╕",
        "║     F1 - Normal text     │",
        "║     F2 - Header          │",
        "║     F4 - Menu            │",
        "║     F5 - Selection bar   │",
        "║     F6 - Border          │",
        "║     F7 - Bottom line     │",
        "║    Alt - Background      │",
        "║   PgDn - Next            │",
        "║   PgUp - Previous        │",
        "║    Esc - Done            │",
        "╙──────────────────────────┘",
    },
};

// Columns from..to (from 1) of a row of a screen, in CP437.
std::string Cols(int screen, int row, int from, int to) {
  return PreviewScreens()[screen - 1][row - 1].substr(from - 1, to - from + 1);
}

TEST(PreviewScreens, EachScreenIs25LinesOf80Characters) {
  for (int s = 1; s <= kPreviewScreenCount; ++s)
    for (int r = 1; r <= 25; ++r)
      EXPECT_EQ(PreviewScreens()[s - 1][r - 1].size(), 80u) << "screen " << s << " row " << r;
}

TEST(PreviewScreens, QuotedRowsStandByteForByte) {
  for (const QuotedRow& q : kQuotedRows)
    EXPECT_EQ(PreviewScreens()[q.screen - 1][q.row - 1], Cp437FromUtf8(q.utf8))
        << "screen " << q.screen << " row " << q.row;
}

TEST(PreviewScreens, KeyHelpBoxStandsAtRows12To23Columns51To78) {
  for (int s = 1; s <= kPreviewScreenCount; ++s)
    for (int r = 12; r <= 23; ++r)
      EXPECT_EQ(Cols(s, r, 51, 78), Cp437FromUtf8(kKeyHelpBoxes[s - 1][r - 12]))
          << "screen " << s << " row " << r;
}

// A fixed piece of a described row: {screen, row, column, text as UTF-8}.
struct Fragment {
  int screen;
  int row;
  int col;
  const char* utf8;
};

const Fragment kFragments[] = {
    // Screen 1: group separators.
    {1, 5, 1, "├─ "},
    {1, 5, 25, " ──────┼─────────┼──────┼──────────────────────────┼───┤"},
    {1, 9, 1, "├─ "},
    {1, 9, 20, " ───────────┼─────────┼──────┼───────┼──────────────────┼───┤"},
    {1, 13, 1, "├─ "},
    {1, 13, 23, " ────────┼─────────┼──────┼─"},
    {1, 13, 79, "─┤"},
    // Screen 1: the blank beside the key-help box and the right frame.
    {1, 12, 50, " "},
    {1, 12, 79, " │"},
    // Screens 2 and 3: the header line.
    {2, 1, 1, "── "},
    {2, 1, 28, " ──────────QV²──"},
    {2, 1, 55, "──────────────────FidoInt─"},
    {3, 1, 1, "── "},
    {3, 1, 28, " ──────────QV²──"},
    {3, 1, 55, "──────────────────FidoInt─"},
    // Screen 2: the message header and separator.
    {2, 3, 1, "From : "},
    {2, 3, 44, "30-Apr-95  12:17  "},
    {2, 3, 73, "        "},
    {2, 4, 1, "To   : "},
    {2, 6, 1, " Very happy :-) ───────────────────────────────────────────────────────"},
    {2, 6, 80, "─"},
    {2, 8, 1, "                                                                                "},
    {2, 11, 1, "                                                                                "},
    {2, 24, 1, "                                                                                "},
    {2, 21, 1, "SEEN-BY: "},
    {2, 21, 28, "                       "},
    {2, 22, 1, "PATH: "},
    {2, 22, 28, "                       "},
    // Screen 3: the same header, its separator and the message list.
    {3, 3, 1, "From : "},
    {3, 3, 44, "30-Apr-95  12:17  "},
    {3, 6, 1, "─ Very happy :-) ──────────────────────────────────────────────────────"},
    {3, 6, 80, "─"},
    {3, 12, 9, "Your Name           "},
    {3, 18, 9, "Your Name           "},
    {3, 24, 9, "Your Name           "},
    {3, 17, 29, "Your Name           "},
};

TEST(PreviewScreens, DescribedRowsKeepTheirFixedColumns) {
  for (const Fragment& f : kFragments) {
    std::string want = Cp437FromUtf8(f.utf8);
    EXPECT_EQ(Cols(f.screen, f.row, f.col, f.col + int(want.size()) - 1), want)
        << "screen " << f.screen << " row " << f.row << " column " << f.col;
  }
}

// True when text is blanks, then at least one digit, up to its end.
bool RightAligned(const std::string& text) {
  size_t digits = text.find_first_not_of(' ');
  return digits != std::string::npos && text.find_first_not_of("0123456789", digits) == std::string::npos;
}

TEST(PreviewScreens, AreaRowsOfScreen1KeepTheColumnGrid) {
  const std::string bar = Cp437FromUtf8("│");
  for (int r : {2, 3, 4, 6, 7, 8, 10, 11}) {
    for (int c : {1, 32, 42, 49, 57, 76, 80}) EXPECT_EQ(Cols(1, r, c, c), bar) << "row " << r << " column " << c;
    for (int c : {2, 33, 48, 56, 58}) EXPECT_EQ(Cols(1, r, c, c), " ") << "row " << r << " column " << c;
    EXPECT_TRUE(RightAligned(Cols(1, r, 43, 47))) << "messages, row " << r;
    EXPECT_TRUE(RightAligned(Cols(1, r, 50, 55))) << "new messages, row " << r;
    EXPECT_TRUE(RightAligned(Cols(1, r, 77, 79))) << "size, row " << r;
  }
  for (int r : {12, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23}) {
    for (int c : {1, 32, 42, 49, 80}) EXPECT_EQ(Cols(1, r, c, c), bar) << "row " << r << " column " << c;
    for (int c : {2, 33, 48, 50, 79}) EXPECT_EQ(Cols(1, r, c, c), " ") << "row " << r << " column " << c;
    EXPECT_TRUE(RightAligned(Cols(1, r, 43, 47))) << "messages, row " << r;
  }
  for (int r = 14; r <= 23; ++r) EXPECT_EQ(Cols(1, r, 33, 41), " BN      ") << "group, row " << r;
}

TEST(PreviewScreens, GroupTitlesOfScreen1HaveTheirWidths) {
  struct Title { int row, from, to; };
  for (Title t : {Title{5, 4, 24}, Title{9, 4, 19}, Title{13, 4, 22}}) {
    std::string title = Cols(1, t.row, t.from, t.to);
    EXPECT_NE(title.front(), ' ') << "row " << t.row;
    EXPECT_NE(title.back(), ' ') << "row " << t.row;
    EXPECT_EQ(title.find('\xC4'), std::string::npos) << "row " << t.row;
  }
}

TEST(PreviewScreens, MessageListOfScreen3Numbers359To375) {
  const std::string bar = Cp437FromUtf8("│");
  for (int r = 8; r <= 24; ++r) {
    EXPECT_EQ(Cols(3, r, 1, 8), bar + "  " + std::to_string(351 + r) + "  ") << "row " << r;
    EXPECT_EQ(Cols(3, r, 79, 80), " " + bar) << "row " << r;
    if (r >= 12 && r <= 23) continue;  // the key-help box covers the subject's rest and the date
    EXPECT_EQ(Cols(3, r, 69, 69), " ") << "row " << r;
    std::string date = Cols(3, r, 70, 78);
    EXPECT_TRUE(date.ends_with(" 95") && date[2] == ' ' && date[6] == ' ') << "row " << r << ": " << date;
  }
}

TEST(PreviewScreens, ScreensTwoAndThreeShareTheirHeader) {
  for (int r : {1, 3, 4, 5}) EXPECT_EQ(PreviewScreens()[1][r - 1], PreviewScreens()[2][r - 1]) << "row " << r;
}

TEST(PreviewScreens, DemoAddressesAndTagsHaveTheirWidths) {
  // The network address of row 1 and of the sender, and the echo tag of row 6.
  for (int s : {2, 3}) {
    EXPECT_EQ(Cols(s, 1, 44, 54).find_first_of(" \xC4"), std::string::npos) << "screen " << s;
    EXPECT_EQ(Cols(s, 3, 62, 72).find(' '), std::string::npos) << "screen " << s;
    EXPECT_EQ(Cols(s, 6, 72, 79).find_first_of(" \xC4"), std::string::npos) << "screen " << s;
  }
  EXPECT_NE(Cols(2, 7, 22, 22), " ");  // the greeting is 22 characters wide
  EXPECT_EQ(Cols(2, 7, 23, 80), std::string(58, ' '));
  EXPECT_NE(Cols(2, 21, 27, 27), " ");  // kludge lines fill columns 1 to 27
  EXPECT_NE(Cols(2, 22, 27, 27), " ");
  for (int r : {9, 10}) EXPECT_EQ(Cols(2, r, 3, 5), ">> ") << "row " << r;
  EXPECT_EQ(Cols(2, 12, 3, 4), "> ");
  for (int r : {16, 18}) EXPECT_EQ(Cols(2, r, 1, 50), std::string(50, ' ')) << "row " << r;
}

}  // namespace
