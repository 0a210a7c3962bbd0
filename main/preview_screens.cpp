// The preview screens' records checked as the program compiles (the art's
// 25 lines of 80 characters, the region tables, the spare rows, the slots each
// key-help box names), their art converted to CP437 on first use, and the
// names that the key-help boxes give the slots.
#include <string_view>

#include "console/cp437.h"
#include "main/preview.h"
#include "main/preview_screens.h"
#include "main/text.h"

namespace {

// A line of the key-help box: the key's name right-aligned in this many
// characters, then " - " and what the key does.
constexpr size_t kKeyNameWidth = 7;
constexpr std::string_view kKeyNameSeparator = " - ";
// The left side of the key-help box on the lines between its top and bottom.
constexpr std::string_view kKeyHelpBoxSide = "║";

// ---- The checks at compile time ----------------------------------------------

// The number of characters of UTF-8 text: every byte but the continuation bytes.
constexpr int preview_screens_width(std::string_view text) {
  int width = 0;
  for (char c : text)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++width;
  return width;
}

// Line row (from 1) of a screen's art; the art opens with a line end and
// ends each line with one.
constexpr std::string_view preview_screens_line(std::string_view art, int row) {
  size_t at = 1;
  for (int r = 1; r < row; ++r) at = art.find('\n', at) + 1;
  return art.substr(at, art.find('\n', at) - at);
}

// True when the art is a line end and then exactly kRows lines of kCols characters.
constexpr bool preview_screens_art_fits(std::string_view art) {
  size_t lineEnds = 0;
  for (char c : art) lineEnds += c == '\n' ? 1 : 0;
  if (art.empty() || art.front() != '\n' || art.back() != '\n' || lineEnds != kRows + 1) return false;
  for (int r = 1; r <= kRows; ++r)
    if (preview_screens_width(preview_screens_line(art, r)) != kCols) return false;
  return true;
}

// True when every row of the table but the last lies inside the screen with
// a slot of 1..10, and the last one is the end row (all five values 99).
constexpr bool preview_screens_regions_fit(RegionTable regions) {
  if (regions.empty()) return false;
  const RegionRow& end = regions.back();
  for (int16_t v : {end.top, end.left, end.bottom, end.right, end.slot})
    if (v != kRegionTableEnd) return false;
  for (const RegionRow& row : regions.first(regions.size() - 1)) {
    if (row.top < 1 || row.top > row.bottom || row.bottom > kRows) return false;
    if (row.left < 1 || row.left > row.right || row.right > kCols) return false;
    if (row.slot < 1 || row.slot > kSlotCount) return false;
  }
  return true;
}

// True when the spare row lies below the first row, above the bottom line and
// outside the key-help box.
constexpr bool preview_screens_spare_row_fits(int row) {
  return row > 1 && row < kRows && (row < KeyHelpBox.top || row > KeyHelpBox.bottom);
}

// The slots that the key-help box of the art names ("F3 - ..."), each line
// with the box's side at its column; a line that places it elsewhere names slot 0.
constexpr SlotSet preview_screens_named_slots(std::string_view art) {
  SlotSet named{};
  for (int r = KeyHelpBox.top + 1; r < KeyHelpBox.bottom; ++r) {
    const std::string_view line = preview_screens_line(art, r);
    const size_t side = line.find(kKeyHelpBoxSide);
    if (side == std::string_view::npos || preview_screens_width(line.substr(0, side)) != KeyHelpBox.left - 1) {
      named.bits = static_cast<uint16_t>(named.bits | 1U);
      continue;
    }
    std::string_view key = line.substr(side + kKeyHelpBoxSide.size(), kKeyNameWidth);
    while (!key.empty() && key.front() == ' ') key.remove_prefix(1);
    if (key.size() < 2 || key.front() != 'F') continue;
    int slot = 0;
    for (char c : key.substr(1)) slot = c >= '0' && c <= '9' ? slot * 10 + (c - '0') : -1;
    if (slot >= 1 && slot <= kSlotCount) named.bits = static_cast<uint16_t>(named.bits | 1U << slot);
  }
  return named;
}

// Each check over all the records.
constexpr bool preview_screens_all(bool (*check)(const PreviewScreenRecord&)) {
  for (const PreviewScreenRecord& screen : kPreviewScreenTable)
    if (!check(screen)) return false;
  return true;
}

static_assert(preview_screens_all([](const PreviewScreenRecord& s) { return preview_screens_art_fits(s.art); }),
              "the art of a preview screen is not 25 lines of 80 characters");
static_assert(preview_screens_all([](const PreviewScreenRecord& s) { return preview_screens_regions_fit(s.regions); }),
              "a region table leaves the screen, names no slot or does not end with its end row");
static_assert(preview_screens_all([](const PreviewScreenRecord& s) {
                return preview_screens_spare_row_fits(s.spareRow);
              }),
              "a spare row lies in the key-help box, on the first row or on the bottom line");
static_assert(preview_screens_all([](const PreviewScreenRecord& s) {
                return preview_screens_named_slots(s.art).bits == s.slots.bits;
              }),
              "a screen accepts other slots than its key-help box names");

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

const std::array<PreviewScreen, kPreviewScreenCount>& PreviewScreens() {
  static const std::array<PreviewScreen, kPreviewScreenCount> screens = [] {
    std::array<PreviewScreen, kPreviewScreenCount> all;
    for (int s = 1; s <= kPreviewScreenCount; ++s)
      all[static_cast<size_t>(s - 1)] = preview_screens_convert(PreviewScreenOf(s).art);
    return all;
  }();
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
