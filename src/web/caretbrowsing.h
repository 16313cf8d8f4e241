#pragma once

// Reading a page by arrow keys (caret browsing, see CaretReader): on from the start where a
// screen reader is there to follow the caret.
namespace CaretBrowsing {

// Whether an assistive technology runs on the desktop, as AT-SPI tells it on the session bus
// (org.a11y.Status: IsEnabled or ScreenReaderEnabled). Asked once, at start; an offscreen
// program has no desktop and asks nothing.
bool AssistiveTechnologyRunning();

} // namespace CaretBrowsing
