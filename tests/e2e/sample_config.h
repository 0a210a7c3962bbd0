// The sample configuration of the end-to-end tests: its colour-set lines,
// the lines around them, and the texts of the screens the runs wait for.
#pragma once

#include <string>

inline const std::string kPlain = "% Colors     7  15 112  11  48   7 112  15 112    8  Plain Grey";
inline const std::string kHarbour = "  Colors    30  31 112  27  79  23  48  14 113    8  Harbour Lights";
inline const std::string kGreen = "% Colors    10  14  32   2  47  10  32  15  47    8  Green Screen";
inline const std::string kTail = "; end of schemes\r\nAreafile      AREAS.BBS\r\n";

inline const char* const kTitle = "Current Colors Defined";
inline const char* const kDone = "Done. The old QV.CFG file is renamed to QV-CFG.BAK";
inline const char* const kEditor = "Area-Description";
inline const char* const kNotFound = "Sorry,  can't find QV.CFG";
