#pragma once

#include <QByteArray>

// Reading a page by arrow keys: the engine's caret in the page's text (caret browsing), which a
// screen reader follows line by line, word by word and letter by letter.
namespace CaretBrowsing {

// Whether an assistive technology runs on the desktop, as AT-SPI tells it on the session bus
// (org.a11y.Status: IsEnabled or ScreenReaderEnabled). Asked once, at start; an offscreen
// program has no desktop and asks nothing.
bool AssistiveTechnologyRunning();

// The engine's switch that gives every page the caret; empty when the caret is not wanted.
// The engine reads it once, at its start.
QByteArray Switch();

// Whether the pages have the caret; known once Switch() has been asked.
bool On();

} // namespace CaretBrowsing
