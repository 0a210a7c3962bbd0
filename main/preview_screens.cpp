// The four preview screens as UTF-8 art, one raw string of 25 lines of 80
// characters each, and their conversion to CP437 on first use. Every line is
// exactly 80 characters wide, trailing blanks included: the region tables
// (main/preview_paint.cpp) depend on the columns.
#include <string_view>

#include "console/cp437.h"
#include "main/preview.h"
#include "main/text.h"

namespace {

// Screen 1: the list of message areas.
constexpr std::string_view kScreen1Art = R"(
┌─Area-Description─────────────┬─Group───┬─Msgs─┬─New───┬─EchoID───────────┬Kb─┐
│ Private netmail/matrix/fido  │ Matrix  │  222 │    10 │ NETMAIL          │381│
│ Messages to you              │ FidoBN  │   27 │     1 │ SAVEAREA         │ 30│
│ Messages from you            │ Save    │   16 │     5 │ YOUWROTE         │ 18│
├─ FidoNet International ──────┼─────────┼──────┼──────────────────────────┼───┤
│ Saved international mail     │ FidoInt │   48 │     0 │ FIDOSAVE         │ 52│
│ Mail reader support echo     │ FidoInt │  443 │    12 │ MAILREAD         │612│
│ International sysop chat     │ FidoInt │ 1207 │    38 │ SYSOP.INT        │977│
├─ Local Discussion ───────────┼─────────┼──────┼───────┼──────────────────┼───┤
│ Local announcements          │ Local   │   14 │     2 │ LOCAL.NEWS       │ 11│
│ Local chatter                │ Local   │   96 │     7 │ LOCAL.CHAT       │ 84│
│ Local file announcements     │ Local   │   33 │ ╔═════════ MAIN ═══════════╕ │
├─ BN Regional Network ────────┼─────────┼──────┼─║     F1 - Border          │─┤
│ BN sysops only               │ BN      │  212 │ ║     F2 - Titles          │ │
│ BN general chat              │ BN      │ 1024 │ ║     F3 - Bottom line     │ │
│ BN technical questions       │ BN      │  388 │ ║     F4 - List text       │ │
│ BN mailer and tosser help    │ BN      │  157 │ ║     F5 - Selection bar   │ │
│ BN programming               │ BN      │  266 │ ║                          │ │
│ BN amateur radio             │ BN      │   74 │ ║    Alt - Background      │ │
│ BN buy and sell              │ BN      │  131 │ ║   PgDn - Next            │ │
│ BN nodelist updates          │ BN      │   22 │ ║   PgUp - Previous        │ │
│ BN file announcements        │ BN      │  509 │ ║    Esc - Done            │ │
│ BN humour and jokes          │ BN      │  645 │ ╙──────────────────────────┘ │
└──────────────────────────────┴─────────┴──────┴───┬───────────────┬──────────┘
 Quorvan │Alt-F=Areafix│Alt-E=Edit│DELete│Enter=Area│Msg 1461,2247Kb│ 13:54:40  
)";

// Screen 2: the message reader.
constexpr std::string_view kScreen2Art = R"(
── Mail reader support echo ──────────QV²──2:201/330.7──────────────────FidoInt─
Msg  :  341      [1-443]                   Snt Loc                              
From : Arne Solberg                        30-Apr-95  12:17  2:203/417.0        
To   : Ingrid Valstad                                                           
Subj : Colors                                                                   
 Very happy :-) ───────────────────────────────────────────────────────MAILREAD─
Hello, Ingrid Valstad!                                                          
                                                                                
TH>> Has anybody found a set of colours that does not                           
TH>> hurt the eyes after midnight? Mine is all cyan.                            
                                                                                
IV> Cyan at 2 a.m. is brave. Try grey text on a bl╔═════════ READ ═══════════╕  
                                                  ║     F1 - Normal text     │  
Grey on blue it is. I set it up last night, with  ║     F2 - Header          │  
yellow headers and the quotes in a soft green.    ║     F3 - Bottom line     │  
                                                  ║     F4 - Quotes          │  
My eyes thank you. The kludge lines are dark grey ║     F8 - High Reverse    │  
                                                  ║    F10 - Kludge Lines    │  
now, so they stay out of the way. Thanks!         ║    Alt - Background      │  
Arne                                              ║   PgDn - Next            │  
SEEN-BY: 201/100 330 203/10                       ║   PgUp - Previous        │  
PATH: 203/417 0 201/100 330                       ║    Esc - Done            │  
                                                  ╙──────────────────────────┘  
                                                                                
F1│E=New│R=Rep│N=Net│Del│L=Lst│S=Fnd│M=Fwd│ NO EXPORT    │ 5-May-1995  14:20:01 
)";

// Screen 3: the message reader with the message list.
constexpr std::string_view kScreen3Art = R"(
── Mail reader support echo ──────────QV²──2:201/330.7──────────────────FidoInt─
Msg  :  363      [1-443]                                                        
From : Arne Solberg                        30-Apr-95  12:17  2:203/417.0        
To   : Ingrid Valstad                                                           
Subj : Colors                                                                   
─ Very happy :-) ──────────────────────────────────────────────────────MAILREAD─
┌──Msg──From────────────────To──────────────────Subject──────────────Date──────┐
│  359  Torben Haldorsen    All                 Colors               28 Apr 95 │
│  360  Ingrid Valstad      Torben Haldorsen    Re: Colors           28 Apr 95 │
│  361  Helga Moen          All                 Colours on mono      29 Apr 95 │
│  362  Torben Haldorsen    Ingrid Valstad      Re: Colors           29 Apr 95 │
│  363  Your Name           Torben Haldorsen    Re╔═════════ READ/LIST ══════╕ │
│  364  Arne Solberg        Helga Moen          Re║     F1 - Normal text     │ │
│  365  Helga Moen          Arne Solberg        Re║     F2 - Header          │ │
│  366  Ingrid Valstad      All                 Bl║     F3 - List text       │ │
│  367  Arne Solberg        Ingrid Valstad      Re║     F4 - Titles          │ │
│  368  Helga Moen          Your Name           Re║     F8 - Your Name       │ │
│  369  Your Name           Helga Moen          Re║     F9 - Selection bar   │ │
│  370  Ingrid Valstad      Arne Solberg        Re║    Alt - Background      │ │
│  371  Torben Haldorsen    All                 Sc║   PgDn - Next            │ │
│  372  Arne Solberg        Torben Haldorsen    Re║   PgUp - Previous        │ │
│  373  Helga Moen          All                 Kl║    Esc - Done            │ │
│  374  Ingrid Valstad      Helga Moen          Re╙──────────────────────────┘ │
│  375  Your Name           Helga Moen          Re: Kludge lines in   5 May 95 │
└──────────────────────────────────────────────────────────────────────────────┘
)";

// Screen 4: the help screen for the message reader's keys.
constexpr std::string_view kScreen4Art = R"(
╒══════════════════════════════════════════════════════════════════════════════╕
│ Message reader keys                                                          ^
│                                                                              ▒
│┌─────────────────┬──────────────────────────────────────────────────────────┐▒
││F1               │ Help system                                              │▒
││F2               │ Select and run external utilities                        │▒
││A, Esc           │ Leave area                                               │▒
││B, Ctrl-R        │ Renumber area                                            │▒
││C, Alt-C         │ Change message or send local message again               │▒
││D, Alt-D, Delete │ Delete message or marked messages                        │▒
││E, Alt-E, Insert │ Enter new message in area                                │■
││F, Alt-F, Ctrl-F │ Find all files in msg/select/╔═════════ HELP ═══════════╕│▒
││G, Alt-G         │ Quote-reply to message (TO-na║     F1 - Normal text     ││▒
││H                │ UU-decode message            ║     F2 - Header          ││▒
││I                │ Kludges and other network inf║     F4 - Menu            ││▒
││J, Alt-J, Alt-O  │ Jump to DOS                  ║     F5 - Selection bar   ││▒
││K, Ctrl-K        │ Toggle kludge information sho║     F6 - Border          ││▒
││L, Alt-L, F9     │ List area, 1 message pr. line║     F7 - Bottom line     ││▒
││M, Alt-M         │ Forward message in another ar║    Alt - Background      ││▒
││N, Alt-N, F5     │ Reply to this message in anot║   PgDn - Next            ││▒
││O, Ctrl-O        │ Temporarily change origin for║   PgUp - Previous        ││▒
││P, Ctrl-S        │ Change attributes of message ║    Esc - Done            ││▒
││Q, R, F4         │ Quote-reply to message (FROM-╙──────────────────────────┘│▒
││S, Alt-S         │ Enter keyword and search/mark messages containing keyword│v
╘═╡ F=Find   N=Next   E=Edit   F1,L=Load   P=Print ╞══╡ 196 ╞════════╡ QV.HLP ╞╛
)";

// A line of the key-help box: the key's name right-aligned in this many
// characters, then " - " and what the key does.
constexpr size_t kKeyNameWidth = 7;
// Matched in full, blanks included. With the seven characters of the key field before it, the
// separator fills offsets 7 to 9 of a box line, so the description starts at offset 10.
constexpr std::string_view kKeyNameSeparator = " - ";

// Splits one screen's art (a line end after the opening quote and after each
// line) into its 25 lines and converts them to CP437.
PreviewScreen preview_screens_convert(std::string_view art) {
  // The array, not the art, sets how many lines are read: the loop below fills its 25 strings in
  // order. Surplus art lines would be dropped and absent ones would become empty strings, both
  // without an error here, so an edit to the art has to keep the line count.
  PreviewScreen screen;
  // The raw string opens with a line end because the art starts on the line below the quote. Left
  // in place, it would yield an empty first line and push every row down by one, out of step with
  // the region tables. The art must not be empty, as remove_prefix may not take more than the view
  // holds.
  art.remove_prefix(1);  // the line end after R"(
  for (std::string& line : screen) {
    // The split is made on the UTF-8 bytes, before conversion. That is sound because a line end
    // byte cannot occur inside a multi-byte UTF-8 character.
    size_t end = art.find('\n');
    // The line end itself is left out of what is converted. After conversion a character takes one
    // byte, so a string index equals the screen column minus 1; in UTF-8 a frame character takes
    // three bytes and such indexing would miss.
    line = Cp437FromUtf8(art.substr(0, end));
    // Steps past the line and its line end. The npos case is for a last line without a line end:
    // npos + 1 wraps to 0, so the view would not move and the same text would be read again for
    // each row still to fill. Emptying the view instead leaves those rows empty.
    art.remove_prefix(end == std::string_view::npos ? art.size() : end + 1);
  }
  return screen;
}

}  // namespace

// The result is shared by the painter and KeyHelpName and is read-only. The conversion is paid for
// once, by whichever of them calls first.
const std::array<PreviewScreen, kPreviewScreenCount>& PreviewScreens() {
  // A function-local static is built when control first reaches it; should a conversion throw, it
  // counts as not built and the next call tries again. The order of the four entries must match
  // RegionTables and kSpareRows, since all three are indexed by screen number minus 1.
  static const std::array<PreviewScreen, kPreviewScreenCount> screens{
      preview_screens_convert(kScreen1Art), preview_screens_convert(kScreen2Art),
      preview_screens_convert(kScreen3Art), preview_screens_convert(kScreen4Art)};
  // The reference stays valid until the program ends, so callers may keep references and views
  // into the lines without copying them.
  return screens;
}

// Finds the name by reading the drawn box rather than a second table, so changing the wording in
// the art changes this result too. The caller must pass a screen from 1 to 4, as the index is not
// range-checked. The slot may be any number: one that the box does not list just finds no row. The
// text returned is in CP437, like the screens.
std::string KeyHelpName(int screen, int slot) {
  const PreviewScreen& lines = PreviewScreens()[static_cast<size_t>(screen - 1)];
  // Slot 10 gives "F10", the spelling the art uses.
  const std::string key = "F" + std::to_string(slot);
  // The box's left side is at column 51 counted from 1, which is index 50. Index 51 is therefore
  // the first character inside the frame, and no adjustment by 1 is needed.
  const size_t inside = static_cast<size_t>(KeyHelpBox.left);  // the column after the box's left side, from 0
  // The columns between the two sides: 78 - 51 - 1 = 26, so neither frame character gets into the
  // text.
  const size_t width = static_cast<size_t>(KeyHelpBox.right - KeyHelpBox.left - 1);
  // Both frame rows are skipped, which leaves rows 13 to 22. The search runs downwards and the
  // first matching row wins.
  for (int row = KeyHelpBox.top + 1; row < KeyHelpBox.bottom; ++row) {
    // A view into the static screen, so nothing is copied per row. Each line must reach at least
    // to the box, because substr throws when its start lies beyond the end of the string.
    std::string_view line = std::string_view(lines[static_cast<size_t>(row - 1)]).substr(inside, width);
    // The whole trimmed field is compared, not a prefix, so slot 1 does not match the "F10" row.
    // Blank rows and the Alt, PgDn, PgUp and Esc rows drop out here as well.
    if (TrimLeft(line.substr(0, kKeyNameWidth)) != key) continue;
    // A row with the right key but no separator directly after the field is passed over. Passing
    // this test also proves that the line has at least 10 characters, so the next substr cannot
    // throw.
    if (line.substr(kKeyNameWidth, kKeyNameSeparator.size()) != kKeyNameSeparator) continue;
    // The remaining 16 characters hold the name padded with blanks up to the frame. For slot 3
    // this gives "Bottom line" on screen 1 but "List text" on screen 3.
    return TrimRight(line.substr(kKeyNameWidth + kKeyNameSeparator.size()));
  }
  // Reached for a slot that the box leaves out, such as slot 3 on screen 4, whose box goes from F2
  // to F4.
  return "";
}
