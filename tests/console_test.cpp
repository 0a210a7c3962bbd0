// The text console model: printing, wrapping and scrolling, pages, colours,
// the cursor, the timed wait and the argument checks.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <tuple>
#include <utility>

#include "console/console.h"
#include "console/error.h"
#include "console/input.h"
#include "tests/support/error_of.h"
#include "tests/support/script_device.h"
#include "tests/support/table_case.h"

namespace {

// Drives the text console through its free functions and reads the outcome back from the page
// cells, the cursor and the row below. The console and input state lives outside the fixture and
// is shared by all tests, so each case starts from a reset. Input comes from scripted or burst
// devices, so that keys, mouse buttons and wheel notches arrive in a known order. Rows and columns
// passed to the functions count from 1, while the row-below array is indexed from 0.
struct ConsoleTest : ::testing::Test {
  // Built with the fixture, so it exists before SetUp resets the console, and every test gets a
  // device with an empty script.
  ScriptDevice device;
  void SetUp() override { ConsoleReset(); }
};

TEST_F(ConsoleTest, EightyCharactersOnRow25ScrollNothing) {
  MoveCursor(1, 1);
  PrintText("top", false);
  MoveCursor(25, 1);
  PrintText(std::string(80, 'x'), false);
  EXPECT_EQ(RowText(0, 1, 1, 3), "top");
  EXPECT_EQ(RowText(0, 25), std::string(80, 'x'));
  EXPECT_EQ(CursorRow(), 25);
  // Column 81 means that the last cell is filled and the wrap is still pending. Wrapping at once
  // would scroll row 1 away here.
  EXPECT_EQ(CursorColumn(), 81);
}

TEST_F(ConsoleTest, WrapHappensOnlyWhenAFurtherCharacterComes) {
  MoveCursor(3, 1);
  PrintText(std::string(80, 'a'), false);
  EXPECT_EQ(CursorRow(), 3);
  // Only this character carries out the pending wrap: it lands in row 4, column 1, and leaves the
  // cursor in column 2.
  PrintText("b", false);
  EXPECT_EQ(RowText(0, 4, 1, 1), "b");
  EXPECT_EQ(CursorRow(), 4);
  EXPECT_EQ(CursorColumn(), 2);
}

TEST_F(ConsoleTest, TextThatDoesNotFitStartsOnTheNextRow) {
  MoveCursor(5, 75);
  // Ten characters from column 75 would end in column 84, so the text moves to row 6 whole instead
  // of being split at column 80.
  PrintText("0123456789", false);
  EXPECT_EQ(RowText(0, 5, 75, 80), "      ");
  EXPECT_EQ(RowText(0, 6, 1, 10), "0123456789");
  // A text that fits exactly stays on its row.
  MoveCursor(7, 71);
  // From column 71 the last character falls in column 71 + 10 - 1 = 80, the last one that still
  // fits.
  PrintText("0123456789", false);
  EXPECT_EQ(RowText(0, 7, 71, 80), "0123456789");
}

TEST_F(ConsoleTest, LineEndOnRow24ScrollsTheTextWindowOnly) {
  MoveCursor(1, 1);
  PrintText("first", false);
  MoveCursor(2, 1);
  PrintText("second", false);
  MoveCursor(25, 1);
  PrintText("bottom", false);
  MoveCursor(24, 1);
  // The line end on row 24 moves rows 2 to 24 up by one: "second" reaches row 1 and "last" row 23.
  // Row 25 lies outside the scrolled window, and the cursor stays on row 24.
  PrintText("last", true);
  EXPECT_EQ(RowText(0, 1, 1, 6), "second");
  EXPECT_EQ(RowText(0, 23, 1, 4), "last");
  EXPECT_EQ(RowText(0, 24, 1, 4), "    ");
  EXPECT_EQ(RowText(0, 25, 1, 6), "bottom");
  EXPECT_EQ(CursorRow(), 24);
  EXPECT_EQ(CursorColumn(), 1);
}

// SetColor (foreground, background) and the attribute it makes.
TEST_F(ConsoleTest, SetColorArithmetic) {
  // The attribute is the foreground's low four bits, plus 16 times the background's low three
  // bits, plus 128 when the foreground is 16 or more. For {14, 9}: 14 + 16 * (9 & 7) = 30; for
  // {31, 15}: 15 + 112 + 128 = 255.
  const TableCase<std::pair<int, int>, int> cases[] = {
      {{7, 0}, 7}, {{14, 9}, 30}, {{16, 0}, 128}, {{0, 7}, 112}, {{31, 15}, 255}, {{15, 1}, 31},
  };
  for (const auto& c : cases) {
    SetColor(c.input.first, c.input.second);
    ExpectCase(c, int{Console().color});
  }
}

TEST_F(ConsoleTest, ClearScreenBlanksTheDrawingPageInTheCurrentColour) {
  // Draws on page 1 while page 0 is shown, so the checks below can tell the drawing page from the
  // visible one.
  SelectPages(1, 0);
  SetColor(14, 1);
  MoveCursor(9, 9);
  ClearScreen();
  // 14 + 16 * 1 = 30. Row 25 is cleared too, although a scroll leaves it alone.
  EXPECT_EQ(ConsoleCell(1, 25, 80), (Cell{' ', 30}));
  EXPECT_EQ(ConsoleCell(0, 25, 80), (Cell{' ', 7}));
  EXPECT_EQ(CursorRow(), 1);
  EXPECT_EQ(CursorColumn(), 1);
}

TEST_F(ConsoleTest, TextModeRules) {
  SelectPages(0, 1);
  SetTextMode(1);  // already in force: nothing happens
  EXPECT_EQ(Console().shownPage, 1);
  PrintText("x", false);
  SetTextMode(0);
  ClearScreen();
  // Leaving mode 1 and coming back ends with both page numbers at 0 and both pages blank, whereas
  // the repeated call above left page 1 shown.
  SetTextMode(1);
  EXPECT_EQ(Console().drawPage, 0);
  EXPECT_EQ(Console().shownPage, 0);
  for (int p = 0; p < 2; ++p) EXPECT_EQ(RowText(p, 1), std::string(80, ' '));
}

TEST_F(ConsoleTest, CopyPageAndVideoMemory) {
  // Row 3, column 5: its character byte, then its attribute byte.
  WriteVideoByte(kColorSegment, (3 - 1) * kVideoRowBytes + (5 - 1) * 2, 'Q');
  // Only the low byte of the value is stored: 300 - 256 = 44.
  WriteVideoByte(kColorSegment, (3 - 1) * kVideoRowBytes + (5 - 1) * 2 + 1, 300);
  EXPECT_EQ(ConsoleCell(0, 3, 5), (Cell{'Q', 44}));
  CopyPage(0, 1);
  EXPECT_EQ(ConsoleCell(1, 3, 5), (Cell{'Q', 44}));
  EXPECT_EQ(ReadBiosDataByte(kBiosCrtPortByte), kCrtPortColor);
  // The second argument selects a monochrome display, which changes the port byte read from the
  // BIOS data area.
  ConsoleReset(false, true);
  EXPECT_EQ(ReadBiosDataByte(kBiosCrtPortByte), kCrtPortMonochrome);
}

TEST_F(ConsoleTest, BiosCrtPortByteNamesTheControllerOfTheDisplay) {
  // The low byte of the CRT controller's port: 0x3D4 on a colour, 0x3B4 on a monochrome display.
  EXPECT_EQ(kBiosCrtPortByte, 0x63);
  EXPECT_EQ(kCrtPortColor, 0xD4);
  EXPECT_EQ(kCrtPortMonochrome, 0xB4);
  EXPECT_EQ(kColorSegment, 0xB800);
  EXPECT_EQ(kMonochromeSegment, 0xB000);
}

TEST_F(ConsoleTest, MoveCursorScanLines) {
  // An omitted row or column keeps its present value, so the row stays 1 from the reset.
  MoveCursor(std::nullopt, 10, 0, 6, 7);
  EXPECT_EQ(Console().cursor, (CursorState{1, 10, false, 6, 7}));
  // A start line without a stop line sets both to the start, here 3 and 3.
  MoveCursor(std::nullopt, std::nullopt, 1, 3);
  EXPECT_EQ(Console().cursor, (CursorState{1, 10, true, 3, 3}));
  EXPECT_TRUE(CursorIsBlock(CursorState{1, 1, true, 1, 12}));
  EXPECT_FALSE(CursorIsBlock(CursorState{1, 1, true, 11, 12}));
}

// Every out-of-range argument raises the argument error and leaves the state as it was.
TEST_F(ConsoleTest, ArgumentErrorsChangeNothing) {
  struct Case { const char* what; std::function<void()> call;
  } cases[] = {
      {"SelectPages(0, 2)", [] { SelectPages(0, 2); }},
      {"SelectPages(-1, 0)", [] { SelectPages(-1, 0); }},
      {"CopyPage(0, 0)", [] { CopyPage(0, 0); }},
      {"CopyPage(1, 2)", [] { CopyPage(1, 2); }},
      {"SetColor(32, 0)", [] { SetColor(32, 0); }},
      {"SetColor(0, 16)", [] { SetColor(0, 16); }},
      {"SetColor(-1, 0)", [] { SetColor(-1, 0); }},
      {"MoveCursor(26, 1)", [] { MoveCursor(26, 1); }},
      {"MoveCursor(1, 81)", [] { MoveCursor(1, 81); }},
      {"MoveCursor(0, 1)", [] { MoveCursor(0, 1); }},
      {"MoveCursor stop without start", [] { MoveCursor(2, 2, 1, std::nullopt, 7); }},
      {"MoveCursor(start 32)", [] { MoveCursor(2, 2, 1, 32, 7); }},
      {"SetTextMode(2)", [] { SetTextMode(2); }},
      {"SetScreenSize(40, 25)", [] { SetScreenSize(40, 25); }},
      {"PlayTone(350, -1)", [] { PlayTone(350, -1); }},
      {"PlayTone(350, 65536)", [] { PlayTone(350, 65536); }},
      {"WriteVideoByte offset 4000", [] { WriteVideoByte(kColorSegment, 4000, 1); }},
      {"WriteVideoByte segment 0xA000", [] { WriteVideoByte(0xA000, 0, 1); }},
      {"ReadBiosDataByte(256)", [] { ReadBiosDataByte(256); }},
      {"WaitSecondsOrKey(-1)", [] { WaitSecondsOrKey(-1); }},
      {"SetRowBelow attribute 256", [] { SetRowBelow("x", 256); }},
      {"PrintRowBelow column 0", [] { PrintRowBelow(0, "x", 7); }},
      {"PrintRowBelow column 81", [] { PrintRowBelow(81, "x", 7); }},
      {"PrintRowBelow attribute -1", [] { PrintRowBelow(1, "x", -1); }},
  };
  // The reset undoes what the previous case may have left. Colour and cursor then get values other
  // than the defaults, so a refused call that fell back to defaults would show up.
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    ConsoleReset();
    SetColor(3, 1);
    MoveCursor(4, 4);
    // This must be a copy: a reference to the live state would compare it with itself.
    ConsoleState before = Console();
    EXPECT_EQ(ErrorOf(c.call), err::kArgument);
    EXPECT_EQ(Console().cursor, before.cursor);
    EXPECT_EQ(Console().color, before.color);
    EXPECT_EQ(Console().shownPage, before.shownPage);
    EXPECT_EQ(Console().pages, before.pages);
    EXPECT_EQ(Console().rowBelow, before.rowBelow);
  }
}

TEST_F(ConsoleTest, TheRowBelowHoldsItsTextCutAt80AndBlanksAfterIt) {
  const Page pages[2] = {Console().pages[0], Console().pages[1]};
  // These are 82 characters: "x" takes column 80, index 79, and "yz" is dropped.
  SetRowBelow(std::string(79, '-') + "xyz", 0x1E);
  EXPECT_EQ(Console().rowBelow[78], (Cell{'-', 0x1E}));
  EXPECT_EQ(Console().rowBelow[79], (Cell{'x', 0x1E}));
  // The shorter text replaces the whole row, so the old dashes become blanks in the new attribute.
  SetRowBelow("F1", 0x4F);
  EXPECT_EQ(Console().rowBelow[1], (Cell{'1', 0x4F}));
  EXPECT_EQ(Console().rowBelow[2], (Cell{' ', 0x4F}));
  SetRowBelow("");
  for (const Cell& c : Console().rowBelow) EXPECT_EQ(c, Cell{});
  EXPECT_EQ(Console().pages[0], pages[0]) << "no page changes";
  EXPECT_EQ(Console().pages[1], pages[1]);
}

TEST_F(ConsoleTest, PrintRowBelowWritesFromItsColumnCutAt80AndLeavesTheRest) {
  SetRowBelow("abcdef", 0x07);
  // Column 3 is index 2, so "XY" replaces "cd" and the neighbours keep both character and
  // attribute.
  PrintRowBelow(3, "XY", 0x1E);
  EXPECT_EQ(Console().rowBelow[1], (Cell{'b', 0x07}));
  EXPECT_EQ(Console().rowBelow[2], (Cell{'X', 0x1E}));
  EXPECT_EQ(Console().rowBelow[3], (Cell{'Y', 0x1E}));
  EXPECT_EQ(Console().rowBelow[4], (Cell{'e', 0x07}));
  PrintRowBelow(79, "123", 0x4F);
  EXPECT_EQ(Console().rowBelow[78], (Cell{'1', 0x4F}));
  EXPECT_EQ(Console().rowBelow[79], (Cell{'2', 0x4F}));
}

TEST(InputTest, TheWheelsNotchesAddUpUntilTaken) {
  ScriptDevice device;
  ConsoleReset();
  // The notches are summed with their sign: 1 + 1 - 1 + 1 = 2. Taking the sum sets it back to 0.
  device.Wheel(+1).Wheel(+1).Wheel(-1).Wheel(+1);
  for (int i = 0; i < 4; ++i) InputWait(10);
  EXPECT_EQ(InputTakeWheel(), 2);
  EXPECT_EQ(InputTakeWheel(), 0);
  EXPECT_FALSE(InputMousePending()) << "a notch is no button change";
  device.Wheel(-1);
  InputWait(10);
  InputMouseReset();
  EXPECT_EQ(InputTakeWheel(), 0) << "a reset forgets the notches";
}

TEST_F(ConsoleTest, SinglePageDisplayRefusesPage1) {
  // The first argument makes a display with one page, on which page 1 is refused although it is
  // valid otherwise.
  ConsoleReset(true);
  EXPECT_THROW(SelectPages(0, 1), QvError);
  EXPECT_THROW(CopyPage(0, 1), QvError);
}

TEST_F(ConsoleTest, KeyThatEndsTheTimedWaitStaysQueued) {
  // The key comes 500 ms into a wait of 3000 ms. The wait ends there but must leave the key for
  // the next reader.
  device.Pause(500).Keys({'y'});
  WaitSecondsOrKey(3);
  EXPECT_EQ(device.virtualMs, 500);
  EXPECT_TRUE(InputKeyQueued());
  EXPECT_EQ(InputTakeKey(), 'y');
}

TEST_F(ConsoleTest, TimedWaitEndsAfterItsSeconds) {
  // The key is scripted for 10 s, well after the wait of one second, so the time alone has to end
  // it. The checks allow 100 ms either way.
  device.Pause(10000).Keys({'y'});
  WaitSecondsOrKey(1);
  EXPECT_LE(device.virtualMs, 1100);
  EXPECT_GE(device.virtualMs, 900);
  EXPECT_FALSE(InputKeyQueued());
}

TEST_F(ConsoleTest, ToneIsPassedToTheDeviceInMilliseconds) {
  PlayTone(350, 0.5);
  ASSERT_EQ(device.tones.size(), 1u);
  EXPECT_EQ(device.tones[0].first, 350);
  EXPECT_NEAR(device.tones[0].second, 27.5, 0.1);  // half of 1/18.2 s
  PlayTone(440, 18.2);
  ASSERT_EQ(device.tones.size(), 2u);
  EXPECT_NEAR(device.tones[1].second, 1000, 1e-9);  // 18.2 ticks are one second
  Beep();
  EXPECT_EQ(device.bells, 1);
}

TEST(NumberTextTest, LeadingBlankOrMinus) {
  // A number that is not negative gets a blank where the minus would stand, so 7 and -5 are
  // equally wide.
  const TableCase<long, std::string> cases[] = {{7, " 7"}, {0, " 0"}, {-5, "-5"}, {61, " 61"}};
  for (const auto& c : cases) ExpectCase(c, NumberText(c.input));
}

}  // namespace

namespace {

// A device that hands out all its events in one read, as a terminal does
// with a quick double click.
struct BurstDevice : ConsoleDevice {
  std::vector<InputEvent> burst;
  void Present(const Page&, const CursorState&) override {}
  bool ReadInput(std::vector<InputEvent>& out, int) override {
    out.insert(out.end(), burst.begin(), burst.end());
    // Taken before the clear, which empties the list so that the same events are not delivered
    // twice.
    bool got = !burst.empty();
    burst.clear();
    return got;
  }
};

TEST(InputTest, EveryPressAndReleaseOfABurstIsSeenByOnePoll) {
  BurstDevice device;
  ConsoleSetDevice(&device);
  ConsoleReset();
  device.burst = {{InputEvent::MouseDown, 0, 0, 12, 27}, {InputEvent::MouseUp, 0, 0, 12, 27},
                  {InputEvent::MouseDown, 0, 0, 12, 31}, {InputEvent::MouseUp, 0, 0, 12, 31},
                  {InputEvent::Key, 'x'}};
  // Each poll applies one button event, so a quick double click keeps both presses. The fifth poll
  // finds no further event and repeats the last state, released at column 31.
  struct Seen { bool left; int col; } expected[] = {{true, 27}, {false, 27}, {true, 31}, {false, 31}, {false, 31}};
  for (const Seen& e : expected) {
    const MouseButtons& m = InputMouse();
    EXPECT_EQ(m.left, e.left) << "column " << e.col;
    EXPECT_EQ(m.col, e.col);
  }
  EXPECT_FALSE(InputMousePending());
  EXPECT_EQ(InputTakeKey(), 'x');
  device.burst = {{InputEvent::MouseDown, 0, 0, 3, 3}};
  InputWait(0);
  // Asking for a key must not use up the mouse press that the wait has read.
  InputKeyQueued();
  EXPECT_TRUE(InputMousePending());
  InputMouseReset();
  EXPECT_FALSE(InputMouse().left) << "a reset forgets what was waiting";
  // The device is a local object, so it is detached before it goes out of scope; otherwise the
  // console would keep a dangling pointer.
  ConsoleSetDevice(nullptr);
}

}  // namespace

namespace {

TEST_F(ConsoleTest, ACellOutsideThePagesIsTheArgumentError) {
  // The second value is the expected error number, 0 for none. The first two cases are the corners
  // that are still valid; the others step just outside one limit each.
  const TableCase<std::tuple<int, int, int>, int> cases[] = {
      {{0, 1, 1}, 0},  {{1, 25, 80}, 0}, {{2, 1, 1}, err::kArgument}, {{-1, 1, 1}, err::kArgument},
      {{0, 0, 1}, err::kArgument}, {{0, 26, 1}, err::kArgument}, {{0, 1, 0}, err::kArgument},
      {{0, 1, 81}, err::kArgument},
  };
  for (const auto& c : cases) {
    const auto& [page, row, col] = c.input;
    // The init-captures copy the structured bindings, which a lambda cannot capture directly
    // before C++20.
    ExpectCase(c, ErrorOf([&, page = page, row = row, col = col] { ConsoleCell(page, row, col); }));
  }
}

TEST_F(ConsoleTest, ARestoredCursorIsTheSavedOneWhateverCameBetween) {
  MoveCursor(7, 33, kCursorShown, 1, 12);
  const CursorState saved = SaveCursor();
  MoveCursor(20, 2, kCursorHidden);
  // Printing moves the column as well, so the restore has to bring back position, visibility and
  // scan lines together.
  PrintText("moved", false);
  RestoreCursor(saved);
  EXPECT_EQ(CursorRow(), 7);
  EXPECT_EQ(CursorColumn(), 33);
  EXPECT_TRUE(SaveCursor() == saved);
}

}  // namespace
