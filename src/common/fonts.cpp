/*
 * Builds a new QFont on each call from an ordered family list, so callers can alter theirs freely.
 */
#include "common/fonts.h"

#include <QFontDatabase>
#include <QStringList>

QFont BoldFont()
{
    QFont font;
    font.setFamilies({QStringLiteral("MS Sans Serif"),
                      QFontDatabase::systemFont(QFontDatabase::GeneralFont).family()});
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(8.25);
    font.setWeight(QFont::Bold);
    return font;
}
