// Module SCREEN: frames in four line kinds with a two-tone relief, and
// display detection.
#pragma once

// Draws a box at (row, col) of height x width (border included) in attr.
void DrawFrame(int row, int col, int height, int width, int style, int attr);

// colorFlag -1 colour, 0 monochrome; screenMode only for a known adapter.
void DetectDisplay(int& colorFlag, int& screenMode, int& videoMemoryKB);
