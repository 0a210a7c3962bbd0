// The line-entry field's state for one call, shared by LineEntryField and its
// redraw step RedrawLineEntry.
#pragma once

#include <string>

struct LineEntryState {
  std::string text;         // exactly width characters
  int width = 1;
  int pos = 1;              // cursor position in text, 1..width
  bool insert = false;
  int visibleWidth = 1;     // the screen columns of the field
  int first = 1, last = 1;  // positions of text in the first and last column
  int startColumn = 1;      // the screen column of the field's first character
  bool mask = false;
  int normalStart = 11, normalStop = 12;  // the cursor's scan lines in overwrite mode
  int start = 11;           // the current start scan line
};
