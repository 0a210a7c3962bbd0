// Module SCREEN: frames in four line kinds with a two-tone relief, and
// display detection.
#pragma once

// A frame style number is a line kind plus kLineKinds for each step of relief:
// styles 1-4 are the line kinds alone, 5-8 with relief 1, ... 17-20 with relief 4.
constexpr int kLineKinds = 4;
constexpr int kLineSingle = 1;        // single lines
constexpr int kLineDouble = 2;        // double lines
constexpr int kLineSingleAcross = 3;  // single lines across, double down
constexpr int kLineDoubleAcross = 4;  // double lines across, single down
// The reliefs: the two sides re-drawn in the brighter attribute.
constexpr int kReliefNone = 0;
constexpr int kReliefTopLeft = 1;
constexpr int kReliefBottomRight = 2;
constexpr int kReliefTopRight = 3;
constexpr int kReliefBottomLeft = 4;

// The style number of a line kind with a relief.
constexpr int FrameStyle(int lineKind, int relief) { return relief * kLineKinds + lineKind; }

// Single lines lit from the top left (style 5), and lit from the bottom right (style 9).
constexpr int kStyleRaised = FrameStyle(kLineSingle, kReliefTopLeft);
constexpr int kStyleSunken = FrameStyle(kLineSingle, kReliefBottomRight);

// Draws a box at (row, col) of height x width (border included) in attr.
void DrawFrame(int row, int col, int height, int width, int style, int attr);

// colorFlag -1 colour, 0 monochrome; screenMode only for a known adapter.
void DetectDisplay(int& colorFlag, int& screenMode, int& videoMemoryKB);
