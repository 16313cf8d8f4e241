#pragma once

#include <QRect>
#include <QSize>

// Places and sizes are given in twips; 15 twips make one logical pixel.
namespace Twips {

constexpr int PerPixel = 15;

constexpr QSize Size(int width, int height)
{
    return QSize(width / PerPixel, height / PerPixel);
}

constexpr QRect Rect(int left, int top, int width, int height)
{
    return QRect(left / PerPixel, top / PerPixel, width / PerPixel, height / PerPixel);
}

} // namespace Twips
