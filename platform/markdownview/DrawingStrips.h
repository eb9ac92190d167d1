#pragma once

// Tall blocks are drawn in strips of at most this many device pixels, and only the strips near
// what the window shows hold an image: one image of a long table or code block would take
// hundreds of MB and exceed a GPU's largest texture (often 8,192 or 16,384 pixels), which then
// shows nothing.
inline constexpr int kStripPixels = 1024;
