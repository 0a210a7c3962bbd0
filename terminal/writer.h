// The screen writer: it keeps the picture that the terminal shows and turns a
// wanted picture into the bytes that make the terminal show it, sending only
// the difference: cheapest cursor moves, one SGR per change of the look
// holding only what changed, unchanged gaps rewritten where that is cheaper
// than moving over them. Pure: no I/O; the back end writes what it returns.
//
// The back end's part, in order: TermStringsLoad and TermCanAddress; after
// setlocale, OutputCharsetForLocale and OutputCharsetUseLineDrawing with the
// entry's acsc and smacs; Setup; write Enter() and keep Leave(rows) for every
// end. For each present: ComposePicture with the rows the console changed,
// then write Update(picture, cursor) in one write. Invalidate on a resize, a
// resume and Ctrl-L.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>
#include <deque>

#include "console/device.h"
#include "terminal/render.h"
#include "terminal/terminfo.h"

// Colour numbers of a terminal cell besides the ANSI colours 0..255.
constexpr int16_t kColorDefault = -1;  // the terminal's own colour (no colours, or cleared without bce)
constexpr int16_t kColorAny = -2;      // not visible (the text colour of a blank): any colour will do

// What one terminal cell shows. Two cells compare equal when they look the
// same to a user: a blank carries kColorAny for its invisible text colour.
struct TermCell {
  enum Flag : uint8_t {
    kBold = 1,
    kBlink = 2,
    kReverse = 4,
    kUnderline = 8,
    kLineDraw = 16,  // glyph is a line-drawing letter (acsc), drawn from the terminal's set
    kAnyBold = 32,   // bold or not cannot be seen (a blank): either will do
  };
  static constexpr uint8_t kVideo = kBold | kBlink | kReverse | kUnderline;
  static constexpr uint32_t kGlyphMost = 0xFFFFFF;  // a code point (up to 0x10FFFF) fits below, with room for a mark
  // Glyph and flags share the first four bytes: a cell is eight, compared
  // and copied as one word (a screen of them, twice, stays in the first cache).
  uint32_t glyph : 24 = ' ';  // a Unicode code point (UTF-8), a byte of the charset, or an acsc letter
  uint32_t flags : 8 = 0;
  int16_t fg = kColorAny;      // ANSI colour, kColorDefault or kColorAny
  int16_t bg = kColorDefault;  // ANSI colour or kColorDefault (kColorAny for a reversed blank)
  // All of the cell as one word; its look alone (colours and flags) as another.
  uint64_t Word() const { return std::bit_cast<uint64_t>(*this); }
  uint64_t Look() const { return Word() & ~uint64_t{kGlyphMost}; }
  bool operator==(const TermCell& o) const { return Word() == o.Word(); }
};
static_assert(sizeof(TermCell) == sizeof(uint64_t));
static_assert(std::endian::native == std::endian::little, "Look() takes the glyph from the word's low bits");

// The terminal cell of a glyph in a look, for a terminal with `colors`
// colours (0: none, the colours are the terminal's own); a blank's invisible
// colour becomes kColorAny and a bold that only its text would show is dropped.
TermCell TermCellOf(const Glyph& glyph, const CellLook& look, int colors);

// Where the 80 x 25 page goes on the terminal: at offset (top, left), rows and
// columns from 0, with page row droppedRow (1..25, 0 none) left out.
struct ScreenLayout {
  int termRows = 0, termCols = 0, top = 0, left = 0, droppedRow = 0;
  bool operator==(const ScreenLayout&) const = default;
};

// A terminal picture, row-major, with what it was composed for.
struct Picture {
  int rows = 0, cols = 0;
  std::vector<TermCell> cells;
  ScreenLayout layout;
  int colors = -1;
  OutputCharset charset;
  // The cell at (row, col), both from 1.
  TermCell& At(int row, int col) { return cells[static_cast<size_t>((row - 1) * cols + (col - 1))]; }
  const TermCell& At(int row, int col) const { return cells[static_cast<size_t>((row - 1) * cols + (col - 1))]; }
};

// Makes picture rows x cols, every cell a blank in the look of attribute 7.
void PictureReset(Picture& picture, int rows, int cols, int colors);
// Writes printable ASCII text in the look of attribute 7 from (row, col) on, cut at the right edge.
void PictureText(Picture& picture, int row, int col, std::string_view ascii, int colors);

// Turns rows of the console page into the terminal picture laid out as
// `layout`. Bit r-1 of rowMask set: page row r changed; the other rows keep
// what picture holds. A picture of another layout, colour depth or charset is
// made anew (every row, the cells outside the page blank in attribute 7's look).
void ComposePicture(const Page& page, const ScreenLayout& layout, const OutputCharset& cs, int colors, uint32_t rowMask,
                    Picture& picture);
// Turns kCols console cells into terminal row termRow of the picture, from
// column left + 1 on, cut at its edges, as ComposePicture turns a page row
// (the row under the page on a terminal taller than it).
void ComposeRow(const Cell* cells, int termRow, int left, const OutputCharset& cs, int colors, Picture& picture);

// The terminal cursor, in terminal coordinates from 1.
struct TermCursor {
  int row = 1, col = 1;
  bool visible = true;
  bool block = false;  // block (insert) or underline shape
  bool operator==(const TermCursor&) const = default;
};

// Expanded moves by their parameter, made when first needed. A deque: growing
// it keeps the strings already made in place, so the moves of one update can
// hold on to them.
using MoveCache = std::deque<std::string>;

// Keeps what the terminal shows and sends only the difference.
struct ScreenWriter {
  // Takes the entry's strings and the charset. newlineKeepsColumn: the output
  // is raw (no ONLCR), so a line feed moves straight down.
  void Setup(const TermStrings& strings, const OutputCharset& cs, bool newlineKeepsColumn = false);
  // The bytes that make the terminal show `wanted` with `cursor`; afterwards
  // the writer holds `wanted` as the terminal's picture.
  std::string Update(const Picture& wanted, const TermCursor& cursor);
  // The terminal's picture is unknown (start, resize, resume, Ctrl-L): the
  // next Update clears and redraws everything.
  void Invalidate();
  // The start of the full-screen mode (smcup, enacs); the writer forgets what the terminal shows.
  std::string Enter();
  // The end: attributes off, the cursor on a blank last row of termRows
  // (when given), the normal cursor in the terminal's default shape, the
  // main charset, rmcup.
  // Depends on the entry only, so it can be made once and written from a signal handler.
  std::string Leave(int termRows = 0) const;

  // The terminal's cursor as the writer knows it.
  enum class Place : uint8_t {
    Known,   // at (row, col)
    Margin,  // on row, at the right edge after writing the last column (pending wrap)
    Unknown,
  };
  struct Pen {
    int16_t fg = kColorDefault, bg = kColorDefault;
    uint8_t flags = 0;  // TermCell video flags
  };

 private:
  struct Where {
    int row = 0, col = 0;
    Place place = Place::Unknown;
  };
  // Simulated or real output state while an update is built.
  struct Out {
    Pen pen;
    bool penKnown = false;
    int acs = -1;  // line-drawing set on (1), off (0), not known (-1)
    Where at;
  };

  void DeriveSgr();
  const std::string& Param(MoveCache& cache, const std::string& cap, int n);
  std::string Cup(int row, int col) const;
  int CupCost(int row, int col) const;
  // The ways of reaching a cell, in the order they are weighed; None: no move needed or none possible.
  enum class MoveWay : uint8_t { Relative, FromReturn, Address, FromHome, Absolute, None };
  struct MoveChoice {
    MoveWay way = MoveWay::None;
    int cost = 0;
  };
  struct MoveMemo;
  // kept: the place of the table of choices that holds it, nullptr when none does.
  MoveChoice CheapestMove(const Where& from, int row, int col, bool beforeGlyph, MoveMemo** kept = nullptr);
  int MoveCost(const Where& from, int row, int col, bool beforeGlyph);
  int EmitMove(const Where& from, int row, int col, bool beforeGlyph, std::string& out);
  int MoveTo(Out& st, int row, int col, bool beforeGlyph, std::string* out);
  void EmitSteps(int fromRow, int fromCol, int row, int col, std::string& out);
  // A piece of a cursor move: a string sent `times` times.
  struct MovePiece {
    const std::string* s = nullptr;
    int times = 0;
    int Cost() const { return s ? static_cast<int>(s->size()) * times : 0; }
  };
  bool CheaperStep(const std::string& one, MoveCache& cache, const std::string& counted, int d, MovePiece& piece);
  bool VerticalMove(int fromRow, int row, bool atColumnOne, MovePiece& piece);
  bool HorizontalMove(int fromCol, int col, MovePiece& piece);
  // The tables of costs by parameter.
  enum CostTable : uint8_t { Cuf, Cub, Cud, CudNoLineFeed, Cuu, Hpa, Vpa, Ech, Rep, kCostTables };
  static constexpr int kCostTableSize = 256;
  int StepCost(CostTable kept, const std::string& one, MoveCache& cache, const std::string& counted, int n);
  int ParamCost(CostTable kept, MoveCache& cache, const std::string& cap, int n);
  int ParamCostOf(CostTable kept, MoveCache& cache, const std::string& cap, int n);
  int KeptCost(CostTable t, int n) const;
  int HorizontalCost(int fromCol, int col);
  int HorizontalCostMade(int fromCol, int col);
  CostTable DownTable(bool atColumnOne) const;
  int VerticalCost(int fromRow, int row, bool atColumnOne);
  int VerticalCostMade(int fromRow, int row, bool atColumnOne);
  // What a cell asks of the pen: the attributes a reset must set, those wanted
  // (bold kept where it cannot be seen), which colours matter and change, and
  // the pen a reset leaves.
  struct SgrGoal {
    uint8_t resetFlags = 0, wantFlags = 0;
    bool fgCare = false, bgCare = false, fgChange = false, bgChange = false;
    Pen resetPen;
  };
  enum class Channel : uint8_t { Fg, Bg };
  static void SgrGoalOf(const Out& st, const TermCell& want, SgrGoal& g);
  static bool PenFits(const Out& st, const TermCell& want);
  const std::string& ColorParam(Channel channel, int16_t colour, std::string& spare) const;
  bool SgrSteps(const Out& st, const TermCell& want, const SgrGoal& g, std::string& seq) const;
  void SgrFromReset(const Out& st, const SgrGoal& g, std::string& seq) const;
  const std::string& Sgr(const Out& st, const TermCell& want, Pen& after, bool& reset);
  // Writes one cell at the cursor; row: the wanted cells of its row, where a
  // glyph after a blank on the same ground may be looked for (nullptr: none
  // looked for), whose text colour an SGR sent for the blank can set as well.
  int Put(Out& st, const TermCell& cell, int col, std::string* out, const TermCell* row = nullptr);
  int PutAny(Out& st, const TermCell& cell, int col, std::string* out, const TermCell* row);
  // Whether an erase gives the wanted cell: a blank with no video attribute,
  // on a background the entry's erase fills with (any with bce, else the default).
  bool Erasable(const TermCell& c) const;
  // Moves to (row, col), sets the pen for `blank` and sends the erase `seq`.
  int Erase(Out& st, int row, int col, const TermCell& blank, const std::string& seq, std::string* out);
  // The first glyph after the blank at column c that stands on the same ground, nullptr when none.
  static const TermCell* NextText(const TermCell* want, int c, int cols);
  // Where the cursor stands after glyphs were written up to lastCol.
  void AfterGlyphs(Out& st, int row, int lastCol) const;
  // One row being written: its cells wanted and held, where the pass stops,
  // where its bytes go (nullptr: only counted), and what it found on the way.
  struct RowPass {
    Out& st;
    int r = 0;
    const TermCell* want = nullptr;
    TermCell* have = nullptr;
    int cols = 0, tailFrom = 0;
    std::string* out = nullptr;
    int total = 0;
    int wrapsAt = 0;              // the column reached by a wrap still to come
    int plainUntil = 0;           // columns before this: a run already weighed for an erase or a repeat
    int runFrom = 0, runEnd = 0;  // the last run of alike cells found: columns runFrom to before runEnd
    bool skipCorner = false, cornerByMargins = false, cornerByInsert = false;
    const std::string* insertOne = nullptr;  // the insert of one blank, empty when none
  };
  void Send(RowPass& pass, const std::string& s);
  void PutCell(RowPass& pass, int col);
  void RowCornerWays(RowPass& pass);
  void WriteCornerByInsert(RowPass& pass);
  void WriteCornerByMargins(RowPass& pass, int c);
  int BridgeCost(const RowPass& pass, int c, int from, int lead, int best);
  int BridgeFrom(const RowPass& pass, int c);
  void ReachColumn(RowPass& pass, int c, bool corner);
  bool EraseRun(RowPass& pass, int& c, int run);
  bool RepeatRun(RowPass& pass, int& c, int run);
  int WriteChangedRun(RowPass& pass, int c);
  int WritePlainStretch(RowPass& pass, int c);
  // How many cells from c on (before tailFrom) look the same as c.
  static int AlikeRun(RowPass& pass, int c);
  // Writes the changed cells of row r from column fromCol to before tailFrom; returns the bytes.
  int WriteRow(Out& st, int r, const TermCell* want, TermCell* have, int cols, int fromCol, int tailFrom,
               std::string* out);
  // What an update changes besides the tables: kept aside while a redraw is weighed.
  struct Held {
    Picture shown;
    bool valid;
    Out state;
    int visible, shape;
  };
  size_t RedrawFloor(const Picture& wanted) const;
  size_t ChangedRows(const Picture& wanted) const;
  // Update without the comparison against a clear and a redraw.
  std::string UpdateRows(const Picture& wanted, const TermCursor& cursor);
  int ChangedTail(const TermCell* want, const TermCell* have, int cols) const;
  void UpdateRow(int r, const TermCell* want, TermCell* have, int cols, std::vector<TermCell>& trial, std::string& out);
  void FullClear(const Picture& wanted, std::string& out);
  void ParkingPlace(int& row, int& col) const;
  void PlaceCursor(const TermCursor& cursor, std::string& out);

  TermStrings strings_;
  bool utf8_ = true;
  bool keepsColumn_ = false;
  char acsByte_[128] = {};
  // The SGR of this terminal: combined ECMA-48 parameters where its strings allow.
  bool ecma_ = false;
  bool offCodes_ = false;                         // 22, 24, 25, 27 turn single attributes off
  std::string resetPrefix_, resetSuffix_;         // what sgr0 sends around its CSI m
  bool resetSwitchesCharset_ = false;             // sgr0 also selects the main charset
  bool aroundIsRmacs_ = false;                    // ... and what it sends around its CSI m is just that
  std::vector<std::string> fgParam_, bgParam_;    // ECMA parameters of colours 0..15
  std::vector<std::string> fgString_, bgString_;  // the entry's strings for colours 0..15
  // The moves of this terminal, by their parameter.
  MoveCache cuf_, cub_, cuu_, cud_, hpa_, vpa_, ech_, ich_, repCount_;
  // The repeat of the last glyph, CSI n b, where the entry's rep is that form.
  bool hasRep_ = false;
  bool cupPlain_ = false;       // cup is CSI row;col H, counted from 1
  bool cudIsLineFeed_ = false;  // cud1 is a line feed, which may also return the carriage
  // What the ways of a move start with: the bytes of cr and home (0: none), and whether there is a cup, an hpa and vpa.
  struct WayCosts {
    int cr = 0, home = 0;
    bool cup = false, absolute = false;
  };
  WayCosts wayCost_;
  std::string repCap_;
  // The bytes of the moves, erases and repeats by their parameter, one byte
  // a place: 0 not worked out yet, else as writer_kept_cost keeps them.
  std::array<std::array<uint8_t, kCostTableSize>, kCostTables> paramCost_{};

  Picture shown_;
  bool valid_ = false;
  bool firstPaint_ = true;  // the next update paints a terminal the writer knows nothing of
  Out state_;
  int visible_ = -1;       // cursor shown (1), hidden (0), not known (-1)
  int shape_ = -1;         // the shape last set, -1 not known
  std::string restBytes_;  // the rest of a row after its changed trailing blanks, while weighed against an erase
  std::string sgrSteps_, sgrReset_;  // the two SGR candidates of a cell
  // The SGRs worked out, by pen, wanted look and character set: a table
  // of 2^kSgrMemoBits places, each holding the last key that fell there.
  static constexpr int kSgrMemoBits = 8;
  struct SgrMemo {
    uint64_t key = ~uint64_t{0};
    std::string seq;
    Pen after;
    bool reset = false;
  };
  void SgrWorkOut(const Out& st, const TermCell& want, const SgrGoal& g, SgrMemo& memo);
  std::vector<SgrMemo> sgrMemo_;  // made by Setup
  // The cheapest ways of moves worked out, by the screen's size, the two places and
  // whether a glyph follows: a table like the SGRs'.
  static constexpr int kMoveMemoBits = 10;
  // The bytes of a move made are kept beside its choice, where they fit.
  static constexpr uint8_t kMoveBytesMost = 14, kMoveBytesNotKept = 0xFF;
  struct MoveMemo {
    uint64_t key = ~uint64_t{0};
    MoveChoice choice;
    uint8_t size = kMoveBytesNotKept;
    char bytes[kMoveBytesMost] = {};
  };
  MoveChoice WeighMoves(const Where& from, int row, int col);
  std::vector<MoveMemo> moveMemo_;  // made by Setup where the address is not counted, else after the first paint
  // Else the last move weighed, by its places and the screen's size.
  struct LastMove {
    Where from;
    int row = 0, col = 0, rows = -1, cols = -1;
    MoveChoice choice;
  };
  LastMove lastMove_;
};
