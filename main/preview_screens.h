// The four preview screens as data, one record a screen: the art of the
// screen (UTF-8, one raw string of 25 lines of 80 characters, trailing blanks
// included), its region table, the row a terminal of 24 rows leaves out and the
// slots whose keys it accepts. Constant expressions, so that the editor's key
// table takes each screen's slots from here and the shapes of the screens are
// checked as the program compiles (main/preview_screens.cpp). A new screen is a
// new record here and a larger kPreviewScreenCount.
#pragma once

#include <array>
#include <string_view>

#include "main/preview.h"

namespace preview_data {

// Screen 1: the list of message areas.
inline constexpr std::string_view kScreen1Art = R"(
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
inline constexpr std::string_view kScreen2Art = R"(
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
inline constexpr std::string_view kScreen3Art = R"(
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
inline constexpr std::string_view kScreen4Art = R"(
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

inline constexpr RegionRow kRegionsEnd{kRegionTableEnd, kRegionTableEnd, kRegionTableEnd, kRegionTableEnd,
                                       kRegionTableEnd};

// Screen 1, the area list: headings and group titles in slot 2, the area
// rows in slot 4, the selected area (row 7) in slot 5, the bottom line in
// slot 3. Frame lines and dividers keep slot 1.
// The tables are laid out by hand, a row of the screen a line.
// clang-format off
inline constexpr RegionRow kScreen1Regions[] = {
    {1, 3, 1, 6, 2},      {1, 8, 1, 18, 2},     {1, 34, 1, 38, 2},    {1, 44, 1, 47, 2},
    {1, 51, 1, 53, 2},    {1, 59, 1, 64, 2},    {1, 77, 1, 78, 2},
    {2, 2, 4, 31, 4},     {2, 33, 4, 41, 4},    {2, 43, 4, 48, 4},    {2, 50, 4, 56, 4},
    {2, 58, 4, 75, 4},    {2, 77, 4, 79, 4},
    {5, 3, 5, 25, 2},
    {6, 2, 8, 31, 4},     {6, 33, 8, 41, 4},    {6, 43, 8, 48, 4},    {6, 50, 8, 56, 4},
    {6, 58, 8, 75, 4},    {6, 77, 8, 79, 4},
    {7, 2, 7, 31, 5},     {7, 33, 7, 41, 5},    {7, 43, 7, 48, 5},    {7, 50, 7, 56, 5},
    {7, 58, 7, 75, 5},    {7, 77, 7, 79, 5},
    {9, 3, 9, 20, 2},
    {10, 2, 12, 31, 4},   {10, 33, 12, 41, 4},  {10, 43, 12, 48, 4},  {10, 50, 12, 56, 4},
    {10, 58, 12, 75, 4},  {10, 77, 12, 79, 4},
    {13, 3, 13, 23, 2},
    {14, 2, 23, 31, 4},   {14, 33, 23, 41, 4},  {14, 43, 23, 48, 4},  {14, 50, 23, 56, 4},
    {14, 58, 23, 75, 4},  {14, 77, 23, 79, 4},
    {25, 1, 25, 80, 3},
    kRegionsEnd,
};

// Screen 2, the message reader: header fields in slot 2, title, separator,
// quotes and reply in slot 4, kludge lines in slot 10, the bottom line in
// slot 3 with " NO EXPORT " in slot 8.
inline constexpr RegionRow kScreen2Regions[] = {
    {1, 3, 1, 28, 4},   {1, 39, 1, 41, 2},  {1, 44, 1, 54, 2},  {1, 73, 1, 79, 2},
    {2, 8, 2, 11, 2},   {2, 44, 2, 80, 2},  {3, 8, 5, 41, 2},   {5, 42, 5, 77, 2},
    {6, 1, 6, 16, 4},   {6, 72, 6, 79, 2},  {9, 1, 10, 80, 4},  {12, 1, 12, 80, 4},
    {21, 1, 22, 27, 10},
    {25, 1, 25, 80, 3}, {25, 44, 25, 57, 8},
    kRegionsEnd,
};

// Screen 3, the reader with the message list: the header as on screen 2, the
// list in slot 3, the selection bar (message 362) in slot 9 and the user's
// own name in slot 8.
inline constexpr RegionRow kScreen3Regions[] = {
    {1, 3, 1, 28, 4},   {1, 39, 1, 41, 2},  {1, 44, 1, 54, 2},  {1, 73, 1, 79, 2},
    {2, 8, 2, 11, 2},   {2, 44, 2, 80, 2},  {3, 8, 5, 41, 2},   {5, 42, 5, 77, 2},
    {6, 1, 6, 16, 4},   {6, 72, 6, 79, 2},
    {7, 1, 25, 80, 3},  {11, 2, 11, 79, 9},
    {12, 9, 12, 28, 8}, {17, 29, 17, 48, 8}, {18, 9, 18, 28, 8}, {24, 9, 24, 28, 8},
    kRegionsEnd,
};

// Screen 4, the help screen: frames in slot 6, the title in slot 2, the key
// column in slot 4, the command legend and its fields in slot 7, the
// selection bar (row 9) in slot 5. The description column keeps slot 1.
inline constexpr RegionRow kScreen4Regions[] = {
    {1, 1, 1, 80, 6},    {2, 1, 2, 1, 6},     {2, 3, 2, 21, 2},    {2, 80, 2, 80, 6},
    {3, 1, 3, 1, 6},     {3, 2, 3, 79, 1},    {3, 80, 3, 80, 6},
    {4, 1, 25, 2, 6},    {4, 2, 4, 80, 6},
    {5, 3, 24, 19, 4},   {5, 20, 24, 20, 6},
    {25, 3, 25, 3, 6},   {25, 4, 25, 51, 7},  {25, 52, 25, 55, 6}, {25, 56, 25, 60, 7},
    {25, 61, 25, 70, 6}, {25, 71, 25, 78, 7},
    {5, 79, 25, 80, 6},  {9, 2, 9, 79, 5},
    kRegionsEnd,
};
// clang-format on

}  // namespace preview_data

// The screens in order, screen 1 first: the art, the region table, the spare
// row and the slots whose keys the screen accepts.
// clang-format off
inline constexpr PreviewScreenRecord kPreviewScreenTable[] = {
    {preview_data::kScreen1Art, RegionTable(preview_data::kScreen1Regions), 11, {1, 2, 3, 4, 5}},
    {preview_data::kScreen2Art, RegionTable(preview_data::kScreen2Regions),  8, {1, 2, 3, 4, 8, 10}},
    {preview_data::kScreen3Art, RegionTable(preview_data::kScreen3Regions),  9, {1, 2, 3, 4, 8, 9}},
    {preview_data::kScreen4Art, RegionTable(preview_data::kScreen4Regions),  7, {1, 2, 4, 5, 6, 7}},
};
// clang-format on
static_assert(std::size(kPreviewScreenTable) == kPreviewScreenCount, "one record for each preview screen");

// The record of screen 1..kPreviewScreenCount.
constexpr const PreviewScreenRecord& PreviewScreenOf(int screen) { return kPreviewScreenTable[screen - 1]; }
